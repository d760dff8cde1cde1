// The runtime menu drawn into a finished game frame of 32-bit pixels, without a GPU or a
// font library: dimmed frame, centred panel with an accent frame, title row, a scrolling
// list of sections or items, a hint line and the confirmation. Text uses a built-in 5 x 7
// font scaled by a whole unit, so the panel keeps its look on any frame size.
#include <cstdio>
#include <cstring>

#include "launcher/runtime_ui_internal.h"

namespace {

// Glyph bits: row r (0 = top, 7 rows) in bits 5r..5r+4, the leftmost of the row's five
// columns in the row's bit 4.
constexpr uint64_t kFallback = 0x100420A2Eull; // a question mark for the codes without a glyph

// Codes 32-95 (space to underscore); lower-case letters use the capitals.
constexpr uint64_t kFont[64] = {
    0x000000000ull, // space
    0x100421084ull, // !
    kFallback, // double quote
    0x295F57D4Aull, // #
    kFallback, // $
    0x0E6820B38ull, // %
    kFallback, // &
    0x000002084ull, // '
    0x088842082ull, // (
    0x208210888ull, // )
    kFallback, // *
    0x0084F9080ull, // +
    0x208C00000ull, // ,
    0x0000F8000ull, // -
    0x318000000ull, // .
    0x020820820ull, // /
    0x3A39ACE2Eull, // 0
    0x388421184ull, // 1
    0x7D041062Eull, // 2
    0x3A211105Full, // 3
    0x085F928C2ull, // 4
    0x3A210FA1Full, // 5
    0x3A31F4106ull, // 6
    0x21082083Full, // 7
    0x3A317462Eull, // 8
    0x30417C62Eull, // 9
    0x018C03180ull, // :
    kFallback, // ;
    0x088882082ull, // <
    0x001F07C00ull, // =
    0x208208888ull, // >
    0x10041062Eull, // ?
    kFallback, // @
    0x4631FC62Eull, // A
    0x7A31F463Eull, // B
    0x3A308422Eull, // C
    0x72518C65Cull, // D
    0x7E10F421Full, // E
    0x4210F421Full, // F
    0x3E31BC22Eull, // G
    0x4631FC631ull, // H
    0x38842108Eull, // I
    0x324210847ull, // J
    0x4654C5251ull, // K
    0x7E1084210ull, // L
    0x4631AD771ull, // M
    0x4633AE631ull, // N
    0x3A318C62Eull, // O
    0x4210F463Eull, // P
    0x36558C62Eull, // Q
    0x4654F463Eull, // R
    0x78217420Full, // S
    0x10842109Full, // T
    0x3A318C631ull, // U
    0x11518C631ull, // V
    0x2AB5AC631ull, // W
    0x462A22A31ull, // X
    0x108454631ull, // Y
    0x7E082083Full, // Z
    0x39084210Eull, // [
    kFallback, // backslash
    0x38421084Eull, // ]
    kFallback, // ^
    0x7C0000000ull, // _
};

struct Surface {
    uint32_t* pixels;
    int w, h, pitch;
    uint32_t* row(int y) const
    {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
    }
};

// x / 255 for 0 <= x <= 255 * 255, without a division (the same sum works lane by lane).
inline uint32_t div255(uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

void rect(const Surface& s, int x, int y, int rw, int rh, uint32_t rgb, int alpha)
{
    int x1 = x + rw, y1 = y + rh;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x1 > s.w)
        x1 = s.w;
    if (y1 > s.h)
        y1 = s.h;
    if (x >= x1 || y >= y1)
        return;
    const uint32_t solid = 0xFF000000u | (rgb & 0xFFFFFFu);
    const uint32_t a = uint32_t(alpha), keep = 255 - a;
    // Red and blue blend side by side in one word (each lane stays below 65536); the new
    // colour's share is added ready-made.
    const uint32_t add_rb = a * (rgb & 0x00FF00FFu), add_g = a * ((rgb >> 8) & 0xFF);
    for (int yy = y; yy < y1; ++yy) {
        uint32_t* p = s.row(yy) + x;
        const int n = x1 - x;
        if (alpha >= 255) {
            for (int i = 0; i < n; ++i)
                p[i] = solid;
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const uint32_t old = p[i];
            const uint32_t rb = add_rb + keep * (old & 0x00FF00FFu);
            const uint32_t g = add_g + keep * ((old >> 8) & 0xFF);
            const uint32_t rb255 = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            p[i] = 0xFF000000u | rb255 | (div255(g) << 8);
        }
    }
}

uint64_t glyph_of(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 32 && c <= 95)
        return kFont[c - 32];
    return kFallback;
}

int text_width(const char* text, int u)
{
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
        if (*p < 128)
            ++n;
    return 6 * u * n;
}

void draw_text(const Surface& s, int x, int y, int u, uint32_t rgb, const char* text, int right)
{
    if (!text)
        return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p >= 128)
            continue;
        if (x + 5 * u > right)
            return;
        const uint64_t bits = glyph_of(*p);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (bits >> (5 * r + (4 - c)) & 1)
                    rect(s, x + c * u, y + r * u, u, u, rgb, 255);
        x += 6 * u;
    }
}

// The value column of an item row.
const char* value_text(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem& item, char* buf, size_t size)
{
    if (item.kind == TAVRIX_RUNTIME_UI_ACTION)
        return ">";
    int32_t v = 0;
    if (!tavrix_runtime_ui_current_value(ui, &item, &v))
        return "?";
    if (item.kind == TAVRIX_RUNTIME_UI_TOGGLE)
        return v ? "On" : "Off";
    if (item.kind == TAVRIX_RUNTIME_UI_CHOICE && item.choice_labels) {
        const char* name = runtime_ui::choice_name(item, v);
        return name ? name : "?";
    }
    std::snprintf(buf, size, "%d", int(v));
    return buf;
}

} // namespace

extern "C" void tavrix_runtime_ui_render_argb8888(TavrixRuntimeUi* ui, uint32_t* pixels, int w, int h, int pitch)
{
    if (!ui || !ui->open || !pixels || w <= 0 || h <= 0 || pitch < 4 * w)
        return;
    const Surface s{pixels, w, h, pitch};
    const runtime_ui::Palette& pal = runtime_ui::palette_for(ui->config.console_id);
    const int u = h < 224 ? 1 : h / 224;
    const int pw = (244 * u < w - 12 * u) ? 244 * u : w - 12 * u;
    const int x0 = (w - pw) / 2;

    rect(s, 0, 0, w, h, 0x000000, 130);
    if (pw > 0) {
        rect(s, x0, 6 * u, pw, h - 12 * u, pal.panel, 238);
        rect(s, x0, 6 * u, pw, u, pal.accent, 255);
        rect(s, x0, h - 7 * u, pw, u, pal.accent, 255);
        rect(s, x0, 6 * u, u, h - 12 * u, pal.accent, 255);
        rect(s, x0 + pw - u, 6 * u, u, h - 12 * u, pal.accent, 255);

        const int left = x0 + 8 * u, right = x0 + pw - 8 * u;
        const char* title = ui->config.title ? ui->config.title : "Settings";
        draw_text(s, left, 14 * u, u, pal.accent, title, right);
        int shift = 0;
        const char* sub = ui->config.subtitle;
        if (sub && *sub) {
            const int sw = text_width(sub, u);
            int sy = 14 * u;
            if (text_width(title, u) + sw + 4 * u > pw - 16 * u) {
                sy = 24 * u;
                shift = 10 * u;
            }
            int sx = right - sw;
            if (sx < left)
                sx = left;
            draw_text(s, sx, sy, u, pal.dim, sub, right);
        }
        rect(s, left, 30 * u + shift, pw - 16 * u, u, pal.rule, 255);

        const int top = 38 * u + shift;
        int visible = (h - 34 * u - top) / (15 * u);
        if (visible < 1)
            visible = 1;
        const bool items = ui->in_section;
        const size_t count = items ? tavrix_runtime_ui_section_item_count(ui, ui->section) : ui->section_count;
        const size_t sel = items ? ui->item : ui->section;
        const size_t first = sel < size_t(visible) ? 0 : sel - size_t(visible) + 1;
        for (size_t i = first; i < count && i < first + size_t(visible); ++i) {
            const int y = top + int(i - first) * 15 * u;
            const bool chosen = i == sel;
            if (chosen)
                rect(s, x0 + 4 * u, y - 3 * u, pw - 8 * u, 15 * u, pal.highlight, 255);
            if (!items) {
                draw_text(s, left, y, u, chosen ? pal.text : pal.dim, ui->sections[i], x0 + pw - 20 * u);
                draw_text(s, x0 + pw - 13 * u, y, u, chosen ? pal.accent : pal.dim, ">", x0 + pw);
                continue;
            }
            const TavrixRuntimeUiItem* item = tavrix_runtime_ui_section_item(ui, ui->section, i);
            if (!item)
                continue;
            char buf[32];
            const char* value = value_text(ui, *item, buf, sizeof buf);
            const int vx = right - text_width(value, u);
            const bool lit = chosen && tavrix_runtime_ui_item_enabled(ui, item);
            if (item->label)
                draw_text(s, left, y, u, lit ? pal.text : pal.dim, item->label, vx - 8 * u);
            draw_text(s, vx, y, u, lit ? pal.accent : pal.dim, value, right);
        }

        rect(s, left, h - 38 * u, pw - 16 * u, u, pal.rule, 255);
        const char* hint = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
        if (items)
            if (const TavrixRuntimeUiItem* item = runtime_ui::selected(ui); item && item->description &&
                                                                             *item->description)
                hint = item->description;
        draw_text(s, left, h - 31 * u, u, pal.dim, hint, right);

        if (ui->confirm_frames > 0)
            draw_text(s, right - text_width(ui->confirm_text, u), h - 18 * u, u, pal.accent, ui->confirm_text, right);
    }
    if (ui->confirm_frames > 0)
        --ui->confirm_frames;
}
