// On-screen display.
#include "runtime/host_input/host_osd.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/host_input/host_input_clock.h"
#include "runtime/host_input/host_input_services.h"
#include "runtime/host_input/host_osd_font.h"
#include "runtime/host_input/host_osd_overlays.h"
#include "runtime/platform/psx_types.h"

namespace {

// The transient message. Its flag is not cleared when the time runs out but by the next call that
// asks live() about it, so s_active can still be 1 for a message that is already over.
char s_msg[OSD_TEXT_MAX + 1];
int s_active = 0;
u32 s_expire_ms = 0;
char s_status_msg[OSD_TEXT_MAX + 1];
int s_status_active = 0;
int s_vol_active = 0;
u32 s_vol_expire_ms = 0;
int s_vol_pct = 0;

// Shared by the message and the status line. A kept text has at most 63 characters, which makes an
// image (8 * 63 + 4) * 2 = 1016 pixels wide, inside the 1032 reserved for each of the 24 rows.
u32 s_img[OSD_TEXT_IMAGE_MAX_WIDTH * OSD_TEXT_IMAGE_HEIGHT];
int s_img_w = 0;
int s_img_h = 0;
u32 s_vol_img[OSD_VOLUME_WIDTH * OSD_VOLUME_HEIGHT];
constexpr int s_vol_w = OSD_VOLUME_WIDTH;
constexpr int s_vol_h = OSD_VOLUME_HEIGHT;
int s_img_dirty = 1;
int s_status_dirty = 1;
int s_vol_dirty = 1;
// Set when an overlay goes away, so that one more present is asked for and its last picture is
// wiped off the frame. Reset once a present has happened with no overlay active, or when a new
// message, notice or status takes over.
int s_needs_clear = 0;

// The notice: its lines as glyph codes, its image, made again when the notice changes.
std::vector<std::vector<int>> s_notice_lines;
// Sized to fit each notice, so showing another one may move the pixels: a pointer handed out by
// host_osd_image does not outlive that.
std::vector<u32> s_notice_img;
int s_notice_w = 0;
int s_notice_h = 0;
int s_notice_active = 0;
u32 s_notice_expire_ms = 0;

// The text image holds either the message or the status line; this says which.
enum class ImageHolds { nothing, message, status };
// Needed beside the dirty flags: a message that covers the status line overwrites its pixels
// without changing its text, and only this tells that the status must be drawn again afterwards.
ImageHolds s_img_holds = ImageHolds::nothing;

// Screen pixels per font pixel for message and status text; the notice is drawn without it.
constexpr int kGlyphScale = 2;
constexpr int kBorder = 4;
constexpr int kBarFrame = 4;

// A streaming texture kept from frame to frame. It can be reused only for the same renderer and
// the same image size, which are therefore kept with it.
struct CachedTexture {
    SDL_Texture* texture = nullptr;
    SDL_Renderer* owner = nullptr;
    int width = 0;
    int height = 0;
};

CachedTexture s_text_texture, s_volume_texture, s_rewind_texture, s_menu_texture;

// Cuts by bytes, not characters, so a UTF-8 sequence may lose its tail; glyph_codes then draws the
// broken rest as one '?'. `out` must hold OSD_TEXT_MAX + 1 bytes.
size_t store_text(char* out, const char* text)
{
    size_t n = std::min(std::strlen(text), size_t(OSD_TEXT_MAX));
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

// The sum may wrap around with the 32-bit tick counter, so an expiry is tested through
// host_input_ticks_passed and not with a plain comparison.
u32 expiry(i32 duration_ms)
{
    return host_input_ticks() + u32(duration_ms > 0 ? duration_ms : OSD_DEFAULT_DURATION_MS);
}

// The glyphs of a text: one per character. A UTF-8 sequence is one character; the font
// has ASCII only, so the dashes (U+2010-2015, U+2212) are drawn as '-' and every other
// character outside 32-126 (a broken sequence too) as '?'.
size_t glyph_codes(const char* text, int* out, size_t capacity)
{
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && n < capacity) {
        const unsigned lead = *p++;
        if (lead < 0x80) {
            // Each code stored here is within 32-126. The rasterizers rely on that, as they index
            // FONT8X8 with it unchecked; a tab, for example, becomes '?'.
            out[n++] = lead < FONT8X8_FIRST || lead > FONT8X8_LAST ? '?' : int(lead);
            continue;
        }
        // The number of continuation bytes the lead byte announces. A stray continuation byte or
        // an invalid lead gives 0 and ends up as a single '?'.
        const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
        // Keeps the payload bits of the lead byte. For the en dash E2 80 93, extra is 2 and the
        // mask 0x0F, which leaves 2; the two following bytes make it 0x80 and then 0x2013.
        u32 code = lead & (0x3F >> extra);
        int got = 0;
        // The terminating zero is not a continuation byte, so a sequence cut off at the end of the
        // text stops here and is not read past its end.
        while (got < extra && (*p & 0xC0) == 0x80) {
            code = (code << 6) | (*p++ & 0x3F);
            ++got;
        }
        const bool dash = extra > 0 && got == extra && ((code >= 0x2010 && code <= 0x2015) || code == 0x2212);
        out[n++] = dash ? '-' : '?';
    }
    return n;
}

// Five characters make an image (8 * 5 + 4) * 2 = 88 pixels wide. The glyphs take 16 pixels each
// from x = 4, which leaves 4 background pixels at either side; vertically 4 + 16 + 4 fills the 24
// rows.
void rasterize_text(const char* text)
{
    int codes[OSD_TEXT_MAX + 1];
    const size_t n = glyph_codes(text, codes, OSD_TEXT_MAX + 1);
    s_img_w = int(8 * n + kBorder) * kGlyphScale;
    s_img_h = OSD_TEXT_IMAGE_HEIGHT;
    // Rows are packed at the current width, not at the maximum, so the whole area is filled anew
    // for each text.
    std::fill_n(s_img, size_t(s_img_w) * size_t(s_img_h), OSD_BACKGROUND);
    for (size_t i = 0; i < n; ++i) {
        const u8* glyph = FONT8X8[codes[i] - FONT8X8_FIRST];
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!(glyph[row] & (1u << bit)))
                    continue;
                int x = 16 * int(i) + kBorder + kGlyphScale * bit;
                int y = kBorder + kGlyphScale * row;
                for (int dy = 0; dy < kGlyphScale; ++dy)
                    for (int dx = 0; dx < kGlyphScale; ++dx)
                        s_img[size_t(y + dy) * size_t(s_img_w) + size_t(x + dx)] = OSD_INK;
            }
        }
    }
    // Cleared for a status text too. A message is still redrawn after that, because s_img_holds no
    // longer says message.
    s_img_dirty = 0;
}

// The notice's lines: each of its lines wrapped at blanks to the column limit (a word
// longer than a line is cut), cut to the line limit with a last line of "...".
std::vector<std::vector<int>> wrap_notice(const char* text)
{
    std::vector<std::vector<int>> lines;
    const std::string all(text);
    size_t start = 0;
    // The limit is inclusive, so an empty part after a final line feed counts as a line: "a\n"
    // gives two lines, the second one empty.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(start, end - start);
        // A character takes at least one byte, so the byte count is enough room for the codes; the
        // resize then cuts the vector to the number really made.
        std::vector<int> codes(line.size() + 1);
        codes.resize(glyph_codes(line.c_str(), codes.data(), codes.size()));
        size_t at = 0;
        // Runs at least once, so that an empty line of the text stays as an empty line of the
        // notice.
        do {
            size_t take = std::min(codes.size() - at, size_t(OSD_NOTICE_COLUMNS));
            if (at + take < codes.size()) {
                // Break at the last blank that fits, when there is one.
                size_t blank = take;
                // Starts at the character just after the cut, which exists because more text
                // follows. A word that ends exactly at the column limit therefore stays whole.
                // With 80 characters and a blank at index 70, the first line gets 70 and the
                // second the 9 after the blank.
                while (blank > 0 && codes[at + blank] != ' ')
                    --blank;
                if (blank > 0)
                    take = blank;
            }
            lines.emplace_back(codes.begin() + long(at), codes.begin() + long(at + take));
            at += take;
            // The blanks at a break are dropped, so the next line does not begin with them; those
            // at the start of the text's own lines stay.
            while (at < codes.size() && codes[at] == ' ')
                ++at;
        } while (at < codes.size());
        start = end + 1;
    }
    // A text that wraps to 30 lines keeps its first 27, and the 28th becomes the dots.
    if (lines.size() > size_t(OSD_NOTICE_LINES)) {
        lines.resize(size_t(OSD_NOTICE_LINES));
        lines.back() = {'.', '.', '.'};
    }
    return lines;
}

void rasterize_notice()
{
    // Starts at 1 so that the image has a width even when each line is empty.
    size_t columns = 1;
    for (const std::vector<int>& line : s_notice_lines)
        columns = std::max(columns, line.size());
    s_notice_w = int(8 * columns) + 2 * kBorder;
    // A line is 8 pixels of glyph and 2 of gap, and the gap below the last line is taken off:
    // three lines give 30 + 8 - 2 = 36, which is 4 + 28 + 4.
    s_notice_h = OSD_NOTICE_LINE_HEIGHT * int(s_notice_lines.size()) + 2 * kBorder - 2;
    s_notice_img.assign(size_t(s_notice_w) * size_t(s_notice_h), OSD_BACKGROUND);
    for (size_t l = 0; l < s_notice_lines.size(); ++l) {
        for (size_t i = 0; i < s_notice_lines[l].size(); ++i) {
            const u8* glyph = FONT8X8[s_notice_lines[l][i] - FONT8X8_FIRST];
            for (int row = 0; row < 8; ++row)
                for (int bit = 0; bit < 8; ++bit)
                    if (glyph[row] & (1u << bit)) {
                        const size_t x = size_t(kBorder) + 8 * i + size_t(bit);
                        const size_t y = size_t(kBorder) + size_t(OSD_NOTICE_LINE_HEIGHT) * l + size_t(row);
                        s_notice_img[y * size_t(s_notice_w) + x] = OSD_INK;
                    }
        }
    }
}

void draw_volume_bar()
{
    std::fill_n(s_vol_img, size_t(s_vol_w * s_vol_h), OSD_BACKGROUND);
    for (int y = 0; y < s_vol_h; ++y)
        for (int x = 0; x < s_vol_w; ++x)
            if (x < kBarFrame || x >= s_vol_w - kBarFrame || y < kBarFrame || y >= s_vol_h - kBarFrame)
                s_vol_img[y * s_vol_w + x] = OSD_FRAME;
    int p = std::clamp(s_vol_pct, 0, 100);
    if (p >= 1) {
        int interior = s_vol_h - 2 * kBarFrame; // 232 rows
        // Rounded to the nearest row: 50 percent fills (232 * 50 + 50) / 100 = 116 rows, 1 percent
        // fills 2. The loop paints them upwards from the bottom frame, rows 120 to 235 for 50
        // percent.
        int filled = (interior * p + 50) / 100;
        for (int y = s_vol_h - kBarFrame - filled; y < s_vol_h - kBarFrame; ++y)
            for (int x = kBarFrame; x < s_vol_w - kBarFrame; ++x)
                s_vol_img[y * s_vol_w + x] = OSD_INK;
    }
    s_vol_dirty = 0;
}

// Whether an overlay is inside its time; an expired one is switched off here and owes a
// clearing present.
bool live(int& active, u32 expire_ms, u32 now)
{
    if (!active)
        return false;
    if (!host_input_ticks_passed(now, expire_ms))
        return true;
    active = 0;
    s_needs_clear = 1;
    return false;
}

bool notice_live(u32 now)
{
    return live(s_notice_active, s_notice_expire_ms, now);
}

bool message_live(u32 now)
{
    return live(s_active, s_expire_ms, now);
}

bool volume_live(u32 now)
{
    return live(s_vol_active, s_vol_expire_ms, now);
}

void draw_image(CachedTexture& cache, SDL_Renderer* renderer, const u32* pixels, int width, int height,
                const SDL_Rect& where)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    if (cache.owner != renderer) {
        // A texture of another renderer is that renderer's to destroy (SDL does it with
        // the renderer); this one needs its own.
        cache = CachedTexture{};
    }
    // The text image changes its width with the text, so its texture is made again whenever the
    // length differs; the volume bar keeps one size and one texture.
    if (!cache.texture || cache.width != width || cache.height != height) {
        if (cache.texture)
            SDL_DestroyTexture(cache.texture);
        cache.texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        cache.owner = renderer;
        cache.width = width;
        cache.height = height;
        // The null texture stays in the cache record, so the next draw tries to create it again.
        if (!cache.texture)
            return;
        SDL_SetTextureBlendMode(cache.texture, SDL_BLENDMODE_BLEND);
    }
    // The pixels are uploaded at each draw, because an image can change while its size stays the
    // same.
    SDL_UpdateTexture(cache.texture, nullptr, pixels, width * int(sizeof(u32)));
    SDL_RenderCopy(renderer, cache.texture, nullptr, &where);
}

} // namespace

void host_osd_push(const char* text, i32 duration_ms)
{
    if (!text || !*text)
        return;
    store_text(s_msg, text);
    s_expire_ms = expiry(duration_ms);
    s_active = 1;
    // The new message brings presents of its own, and live() will owe a fresh clearing one when it
    // expires.
    s_needs_clear = 0;
    s_img_dirty = 1;
}

void host_osd_show_notice(const char* text, i32 duration_ms)
{
    if (!text || !*text)
        return;
    s_notice_lines = wrap_notice(text);
    // Drawn right away and not on demand like the other images: host_osd_image only hands out what
    // is ready here.
    rasterize_notice();
    s_notice_expire_ms = expiry(duration_ms);
    s_notice_active = 1;
    s_needs_clear = 0;
}

int host_osd_set_status(const char* text)
{
    if (text && *text) {
        size_t n = store_text(s_status_msg, text);
        s_status_active = 1;
        s_status_dirty = 1;
        s_needs_clear = 0;
        return int(n);
    }
    // Remembered before the flag is dropped: a clearing present is owed only when a status line
    // was really on screen.
    int was_active = s_status_active;
    if (was_active)
        s_needs_clear = 1;
    s_status_active = 0;
    s_status_msg[0] = '\0';
    s_status_dirty = 1;
    return was_active;
}

void host_osd_show_volume(i32 percent, i32 duration_ms)
{
    s_vol_pct = std::clamp(percent, 0, 100);
    s_vol_expire_ms = expiry(duration_ms);
    s_vol_active = 1;
    s_vol_dirty = 1;
}

int host_volume_adjust(int step)
{
    // Added in 64 bits so that no step can overflow before the clamp; a volume of 95 with a step
    // of 10 gives 100.
    i64 volume = std::clamp<i64>(i64(host_volume_get()) + step, 0, 100);
    host_volume_set(int(volume));
    host_osd_show_volume(i32(volume), OSD_DEFAULT_DURATION_MS);
    return int(volume);
}

int host_osd_needs_present()
{
    if (g_host_osd_overlays.rewind_needs_present() || g_host_osd_overlays.slot_menu_needs_present())
        return 1;
    u32 now = host_input_ticks();
    if (s_notice_active) {
        // Called for its side effect. A notice that has just run out is switched off and still
        // answers 1 this time, which gives the present that removes it.
        notice_live(now);
        return 1;
    }
    if (s_active) {
        message_live(now); // an expiring message asks for its clearing present here
        return 1;
    }
    if (s_status_active)
        return 1;
    if (s_vol_active) {
        volume_live(now);
        return 1;
    }
    return s_needs_clear;
}

int host_osd_image(const u32** pixels, int* width, int* height)
{
    u32 now = host_input_ticks();
    // Returns before the message is looked at, so the message's own time keeps running behind a
    // notice and may be over when the notice ends.
    if (notice_live(now)) {
        if (pixels)
            *pixels = s_notice_img.data();
        if (width)
            *width = s_notice_w;
        if (height)
            *height = s_notice_h;
        return 1;
    }
    bool shown = false;
    if (message_live(now)) {
        // Redrawn when the text is new or when the status line has used the shared image since.
        if (s_img_dirty || s_img_holds != ImageHolds::message) {
            rasterize_text(s_msg);
            s_img_holds = ImageHolds::message;
        }
        shown = true;
    } else if (s_status_active) {
        if (s_status_dirty || s_img_holds != ImageHolds::status) {
            rasterize_text(s_status_msg);
            s_status_dirty = 0;
            s_img_holds = ImageHolds::status;
        }
        shown = true;
    }
    if (pixels)
        *pixels = shown ? s_img : nullptr;
    if (width)
        *width = shown ? s_img_w : 0;
    if (height)
        *height = shown ? s_img_h : 0;
    return shown ? 1 : 0;
}

int host_osd_volume_image(const u32** pixels, int* width, int* height)
{
    bool shown = volume_live(host_input_ticks());
    if (shown && s_vol_dirty)
        draw_volume_bar();
    if (pixels)
        *pixels = shown ? s_vol_img : nullptr;
    if (width)
        *width = shown ? s_vol_w : 0;
    if (height)
        *height = shown ? s_vol_h : 0;
    return shown ? 1 : 0;
}

int host_osd_present_done()
{
    // Goes by the flags, not the clock: an overlay past its time still counts until live() has
    // switched it off, so its clearing present is not lost.
    int any = s_notice_active || s_active || s_status_active || s_vol_active;
    if (!any)
        s_needs_clear = 0;
    return any;
}

void host_osd_draw_sdl(SDL_Renderer* renderer)
{
    if (!renderer)
        return;
    int width = 0, height = 0;
    // SDL answers 0 x 0 when no logical size is set; the real output size is used then, and 640 x
    // 480 if that fails too.
    SDL_RenderGetLogicalSize(renderer, &width, &height);
    if (width <= 0 || height <= 0) {
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0) {
            width = 640;
            height = 480;
        }
    }
    int scale = 1, margin = 8;
    // One step of scale per 480 lines, at most 8: a height of 1080 gives scale 2 and margin 16,
    // 2160 gives 4 and 32. Below 480 lines the images keep their own size.
    if (height >= 4320) {
        scale = 8;
        margin = 64;
    } else if (height >= 480) {
        scale = height / 480;
        margin = 8 * scale;
    }

    const u32* pixels = nullptr;
    int w = 0, h = 0;
    if (host_osd_image(&pixels, &w, &h))
        draw_image(s_text_texture, renderer, pixels, w, h, SDL_Rect{margin, margin, w * scale, h * scale});
    if (host_osd_volume_image(&pixels, &w, &h)) {
        // Placed at the right edge and centred vertically. At 1920 x 1080 the bar is 64 x 480, so
        // x is 1840 and y is 300; on a frame too small for it the margin is used instead.
        int x = width - w * scale - margin;
        if (x < 0)
            x = margin;
        int y = (height - h * scale) / 2;
        if (y < 0)
            y = margin;
        draw_image(s_volume_texture, renderer, pixels, w, h, SDL_Rect{x, y, w * scale, h * scale});
    }
    // This draw is itself the clearing present when nothing is active any more. The flags are
    // current, as the two image calls above have just expired what was due.
    if (!s_notice_active && !s_active && !s_status_active && !s_vol_active)
        s_needs_clear = 0;

    if (g_host_osd_overlays.rewind_image(&pixels, &w, &h) && pixels && w > 0 && h > 0) {
        // The strip is scaled as if the frame had 480 lines: a picture 60 high becomes 135 at a
        // height of 1080. Where that would give fewer than 8 rows, the picture's own height is
        // used.
        int strip = i64(height) * h < 3840 ? h : int(i64(height) * h / 480);
        float slide = std::clamp(g_host_osd_overlays.rewind_slide(), 0.0f, 1.0f);
        // The strip rises from below the bottom edge. With 135 rows and a slide of 0.5, y is 1080
        // - 68 = 1012; at 0 it lies wholly outside the frame.
        int y = height - int(float(strip) * slide + 0.5f);
        draw_image(s_rewind_texture, renderer, pixels, w, h, SDL_Rect{0, y, width, strip});
    }
    // Drawn last, so that the menu, stretched over the whole frame, covers the other overlays.
    if (g_host_osd_overlays.slot_menu_image(&pixels, &w, &h) && pixels && w > 0 && h > 0)
        draw_image(s_menu_texture, renderer, pixels, w, h, SDL_Rect{0, 0, width, height});
}

void host_osd_drop_textures()
{
    // The records are reset as well, so a later draw builds new textures and does not touch the
    // destroyed ones.
    for (CachedTexture* cache : {&s_text_texture, &s_volume_texture, &s_rewind_texture, &s_menu_texture}) {
        if (cache->texture)
            SDL_DestroyTexture(cache->texture);
        *cache = CachedTexture{};
    }
}
