// The display side of the GPU: the GP1 control port, GPUSTAT and GPUREAD, the
// vertical blank's GPU part, the display description, 24-bit display
// rows, display pixel reads through the CRT colour tables, and the split-screen detector.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "runtime/gpu/color_lut.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/machine/event_ring_codes.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/machine_hooks.h"

namespace {

constexpr u32 kHresWidth[4] = {256, 320, 512, 640};
constexpr u32 kHresClocks[4] = {10, 8, 5, 4};

// The vertical constants of a video standard.
struct VideoStandard {
    // first_line and end_line bound the picture as a half-open range, and centre is in the units
    // of start + end: 16 + 256 = 272 for NTSC.
    u32 first_line, end_line, field_height, frame_height, centre;
};
constexpr VideoStandard kNtsc = {16, 256, 240, 480, 272};
constexpr VideoStandard kPal = {20, 308, 288, 576, 326};

// Display width from the horizontal range and resolution; raw is the value before the
// 640-pixel limit.
u32 display_width(const GpuState& g, u32* raw)
{
    const u32 nominal = g.hres2 ? 368 : kHresWidth[g.hres1 & 3];
    const u32 clocks = g.hres2 ? 7 : kHresClocks[g.hres1 & 3];
    // An empty or reversed range gives no width, so the mode's nominal one stands in.
    if (g.h_display_x1 >= g.h_display_x2) {
        *raw = nominal;
        return nominal;
    }
    // Rounds to the nearest multiple of 4: a range of 2560 clocks at 8 per pixel gives 320, and at
    // 7 per pixel 365, which becomes 364.
    u32 w = ((g.h_display_x2 - g.h_display_x1) / clocks + 2) & ~3u;
    if (w == 0)
        w = 4;
    *raw = w;
    return std::min<u32>(w, 640);
}

// Visible range of the vertical display range clipped to the standard's picture lines.
struct VisibleRange {
    u32 start, end;
};
VisibleRange clip_vertical(const GpuState& g, const VideoStandard& s)
{
    VisibleRange r;
    r.start = std::min(std::max(g.v_display_y1, s.first_line), s.end_line);
    r.end = g.v_display_y2 < s.first_line ? s.first_line : std::min(g.v_display_y2, s.end_line);
    return r;
}

// Byte k of a VRAM row, the way 24-bit pictures are laid out.
inline u8 vram_row_byte(const u16* row, u32 k)
{
    return u8(row[k >> 1] >> ((k & 1) * 8));
}

// The environment is read once, on the first call; without a valid name, kind keeps the caller's
// value.
bool screen_env_kind(u32* kind)
{
    static const struct Cached {
        bool valid;
        u32 kind;
    } cached = [] {
        Cached c{false, 0};
        const char* name = host_env_text("PSX_SCREEN");
        c.valid = name && screen_kind_from_name(name, &c.kind);
        return c;
    }();
    if (cached.valid)
        *kind = cached.kind;
    return cached.valid;
}

void build_screen_lut(GpuState& g)
{
    // Set before the outcome is known, so a kind of 0 or a failed creation is not tried again for
    // each pixel; gpu_set_screen_kind clears it when the kind changes.
    g.screen_lut_init = 1;
    color_lut_destroy(g.screen_lut);
    g.screen_lut = nullptr;
    u32 kind = g.screen_kind_cfg;
    screen_env_kind(&kind);
    if (kind == 0)
        return;
    const ColorLutRequest request{kind, -1.0, 0};
    g.screen_lut = color_lut_create(&request);
    if (g.screen_lut && color_lut_is_passthrough(g.screen_lut)) {
        color_lut_destroy(g.screen_lut);
        g.screen_lut = nullptr;
    }
}

bool pollhack_vblank_enabled()
{
    static const bool on = host_env_flag_starts_with_1("PSX_POLLHACK_VBLANK");
    return on;
}

// Keeps up to four distinct x positions, oldest first. A repeat does not move to the end, and a
// fifth shifts the first out: 0, 320, 512, 640 and then 256 leave 320, 512, 640, 256.
void note_display_buffer(GpuState& g, u32 x)
{
    for (u32 i = 0; i < g.ws_fb_n; ++i)
        if (g.ws_fb_base[i] == x)
            return;
    if (g.ws_fb_n < 4) {
        g.ws_fb_base[g.ws_fb_n++] = x;
        return;
    }
    std::memmove(g.ws_fb_base, g.ws_fb_base + 1, 3 * sizeof(u32));
    g.ws_fb_base[3] = x;
}

void gp1_display_range_v(GpuState& g, u32 word)
{
    const u32 y1 = word & 0x3FF, y2 = (word >> 10) & 0x3FF;
    const bool d24 = g.display_depth & 1;
    if (y1 < y2) {
        // A changed height in 24-bit mode, say 240 lines to 224, empties the upload extent and
        // arms three holds, which gpu_depth24_present_hold_tick counts down.
        if (d24 && g.d24_prev_disp_h != 0 && g.d24_prev_disp_h != y2 - y1) {
            g.d24_upload_x1 = 0;
            g.d24_present_hold = 3;
        }
        g.d24_prev_disp_h = y2 - y1;
    } else if (d24 && g.d24_prev_disp_h != 0) {
        // An empty range restarts the extent too but leaves the remembered height, so the next
        // real range is still compared with the last non-empty one.
        g.d24_upload_x1 = 0;
        g.d24_present_hold = 3;
    }
    g.v_display_y1 = y1;
    g.v_display_y2 = y2;
}

void gp1_display_mode(GpuState& g, u32 word)
{
    g.hres1 = word & 3;
    g.vres = (word >> 2) & 1;
    g.video_mode = (word >> 3) & 1;
    const u32 depth = (word >> 4) & 1;
    // The upload extent does not carry over from one colour depth to the other; this test must run
    // before the new depth is stored.
    if (depth != g.display_depth)
        g.d24_upload_x1 = 0;
    g.display_depth = depth;
    g.vertical_interlace = (word >> 5) & 1;
    // gpu_vblank_tick updates the field only while interlace is on, so without this the last field
    // would stay in GPUSTAT.
    if (!g.vertical_interlace)
        g.interlace_field = 0;
    g.reverse_flag = (word >> 7) & 1;
    g.hres2 = (word >> 6) & 1;
}

// Each listed index loads the latch that GPUREAD answers while no VRAM read runs; the unlisted
// ones leave it as it was.
void gp1_info(GpuState& g, u32 word)
{
    switch (word & 0xF) {
    case 2:
        g.gpuread_latch = g.texture_window_value;
        break;
    case 3:
        // Left takes the low 10 bits and top the next: left 5 and top 16 give 16389.
        g.gpuread_latch = (g.draw_area_top << 10) + g.draw_area_left;
        break;
    case 4:
        g.gpuread_latch = (g.draw_area_bottom << 10) + g.draw_area_right;
        break;
    case 5:
        // Both offsets are signed and packed as 11-bit two's complement: x -1 and y 0 give 0x7FF,
        // x 0 and y -1 give 0x3FF800.
        g.gpuread_latch = ((u32(g.draw_offset_y) << 11) & 0x3FF800) + (u32(g.draw_offset_x) & 0x7FF);
        break;
    case 7:
        g.gpuread_latch = 2;  // GPU version
        break;
    case 8:
        g.gpuread_latch = 0;
        break;
    default:
        break;
    }
}

} // namespace

// ---- GP1 --------------------------------------------------------------------------------

void gpu_write_gp1(u32 word)
{
    const HostShareScope share(HostShare::gpu);
    GpuState& g = g_gpu;
    const u32 cmd = (word >> GP1_COMMAND_SHIFT) & GP1_COMMAND_MASK;
    switch (cmd) {
    case 0x00:
        gpu_reset_state(0);
        break;
    case 0x01:
        // Drops a half-collected command and the rest of a CPU-to-VRAM transfer, so the next GP0
        // word is read as a command.
        g.gp0_state = GP0_WAIT_COMMAND;
        g.gp0_words_collected = 0;
        g.gp0_words_needed = 0;
        g.vram_write_remaining = 0;
        break;
    case 0x02:
        g.irq1_flag = 0;
        break;
    case 0x03:
        // Tests the old display_disabled, so it must come before the store below: margins are
        // cleared only when the display goes from on to off.
        if ((word & 1) && !g.display_disabled && g_ws.clear_reveal && g_ws.mode == 2 && g.ws_fb_n > 0)
            for (u32 i = 0; i < g.ws_fb_n && i < 4; ++i)
                gr_wide_clear_margins(int(g.ws_fb_base[i]), 0, 512, 0, 3);
        g.display_disabled = word & 1;
        break;
    case 0x04:
        g.dma_direction = word & 3;
        break;
    case 0x05:
        g.display_area_x = word & 0x3FF;
        g.display_area_y = (word >> 10) & 0x1FF;
        note_display_buffer(g, g.display_area_x);
        break;
    case 0x06:
        g.h_display_x1 = word & 0xFFF;
        g.h_display_x2 = (word >> 12) & 0xFFF;
        break;
    case 0x07:
        gp1_display_range_v(g, word);
        break;
    case 0x08:
        gp1_display_mode(g, word);
        break;
    default:
        if (cmd >= 0x10 && cmd <= 0x1F) {
            gp1_info(g, word);
            break;
        }
        // 09-0F and 20-3F: words from guest data that the GPU ignores.
        ++g.gp1_stray_count;
        PSX_LOG_ERROR_ONCE("GPU GP1 unknown command 0x%02X (word 0x%08X) ignored; later stray words are only counted",
                           cmd, word);
        break;
    }
}

// ---- GPUSTAT and GPUREAD ----------------------------------------------------------------

namespace {

// GPUSTAT's bits from the drawing fields and the display mode's, one field at a time.
u32 gpustat_fields(const GpuState& g)
{
    // Only texpage_x is masked here; the other fields must already fit their bits, or they would
    // spill into a neighbour's.
    return (g.texpage_x & GPUSTAT_TEXPAGE_X) | (g.texpage_y << GPUSTAT_TEXPAGE_Y_SHIFT) |
           (g.semi_transparency << GPUSTAT_SEMI_SHIFT) | (g.texpage_colors << GPUSTAT_COLORS_SHIFT) |
           (g.dither_enabled << GPUSTAT_DITHER_SHIFT) | (g.draw_to_display << GPUSTAT_DRAW_TO_DISPLAY_SHIFT) |
           (g.set_mask_bit << GPUSTAT_SET_MASK_SHIFT) | (g.check_mask_bit << GPUSTAT_CHECK_MASK_SHIFT) |
           (g.reverse_flag << GPUSTAT_REVERSE_SHIFT) | (g.texture_disable << GPUSTAT_TEXTURE_DISABLE_SHIFT) |
           (g.hres2 << GPUSTAT_HRES2_SHIFT) | (g.hres1 << GPUSTAT_HRES1_SHIFT) | (g.vres << GPUSTAT_VRES_SHIFT) |
           (g.video_mode << GPUSTAT_VIDEO_MODE_SHIFT) | (g.display_depth << GPUSTAT_DEPTH24_SHIFT) |
           (g.vertical_interlace << GPUSTAT_INTERLACE_SHIFT) |
           (g.display_disabled << GPUSTAT_DISPLAY_DISABLED_SHIFT);
}

// The same bits eight fields at a time: the drawing fields from texpage_x and the display
// mode's from hres1 lie in a row each, and a variable shift per lane (a count of 32 clears
// the lane of the field that has no bit) does the scalar shifts lane by lane.
#define GPUSTAT_AT(field, k, first) (offsetof(GpuState, field) == offsetof(GpuState, first) + 4 * (k))
// gpustat_fields_avx2 loads these fields as one block, so moving one in GpuState must stop the
// build instead of scrambling GPUSTAT.
static_assert(GPUSTAT_AT(texpage_y, 1, texpage_x) && GPUSTAT_AT(semi_transparency, 2, texpage_x) &&
              GPUSTAT_AT(texpage_colors, 3, texpage_x) && GPUSTAT_AT(dither_enabled, 4, texpage_x) &&
              GPUSTAT_AT(draw_to_display, 5, texpage_x) && GPUSTAT_AT(texture_disable, 6, texpage_x) &&
              GPUSTAT_AT(set_mask_bit, 8, texpage_x) && GPUSTAT_AT(check_mask_bit, 9, texpage_x));
static_assert(GPUSTAT_AT(vres, 1, hres1) && GPUSTAT_AT(video_mode, 2, hres1) && GPUSTAT_AT(display_depth, 3, hres1) &&
              GPUSTAT_AT(vertical_interlace, 4, hres1) && GPUSTAT_AT(hres2, 5, hres1) &&
              GPUSTAT_AT(reverse_flag, 6, hres1) && GPUSTAT_AT(display_disabled, 7, hres1));
#undef GPUSTAT_AT

[[gnu::target("avx2"), gnu::always_inline]] inline u32 gpustat_fields_avx2(const GpuState& g)
{
    const __m256i drawing = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&g.texpage_x));
    const __m256i mode = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&g.hres1));
    // The two mask fields lie past the eight of the first load; this reads just those 8 bytes and
    // zeroes the upper lanes.
    const __m128i masks = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&g.set_mask_bit));
    const __m256i drawing_bits = _mm256_sllv_epi32(
        _mm256_and_si256(drawing, _mm256_setr_epi32(int(GPUSTAT_TEXPAGE_X), -1, -1, -1, -1, -1, -1, -1)),
        _mm256_setr_epi32(0, GPUSTAT_TEXPAGE_Y_SHIFT, GPUSTAT_SEMI_SHIFT, GPUSTAT_COLORS_SHIFT, GPUSTAT_DITHER_SHIFT,
                          GPUSTAT_DRAW_TO_DISPLAY_SHIFT, GPUSTAT_TEXTURE_DISABLE_SHIFT, 32));
    const __m256i mode_bits =
        _mm256_sllv_epi32(mode, _mm256_setr_epi32(GPUSTAT_HRES1_SHIFT, GPUSTAT_VRES_SHIFT, GPUSTAT_VIDEO_MODE_SHIFT,
                                                  GPUSTAT_DEPTH24_SHIFT, GPUSTAT_INTERLACE_SHIFT, GPUSTAT_HRES2_SHIFT,
                                                  GPUSTAT_REVERSE_SHIFT, GPUSTAT_DISPLAY_DISABLED_SHIFT));
    const __m128i mask_bits = _mm_sllv_epi32(masks, _mm_setr_epi32(GPUSTAT_SET_MASK_SHIFT, GPUSTAT_CHECK_MASK_SHIFT, 32, 32));
    const __m256i both = _mm256_or_si256(drawing_bits, mode_bits);
    // Folds eight lanes to four, then two, then one by OR; the order of lanes no longer matters,
    // since each field already sits at its bit.
    __m128i v = _mm_or_si128(_mm_or_si128(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1)), mask_bits);
    v = _mm_or_si128(v, _mm_unpackhi_epi64(v, v));
    v = _mm_or_si128(v, _mm_srli_epi64(v, 32));
    return u32(_mm_cvtsi128_si32(v));
}

const bool s_gpustat_vectors = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// A guest that spins on GPUSTAT for a vertical blank gets one at every thousandth poll
// when the switch asks.
inline void gpustat_thousandth_poll(GpuState& g)
{
    g.gpustat_poll_count = 0;
    if (pollhack_vblank_enabled()) {
        ++g_pollhack_vblank_count;
        // Flips the bit as gpu_vblank_tick does, but the interlace field and the split-screen ages
        // are left to the real tick.
        g.lcf ^= 1;
        psx_irq_raise(0, 0);
        g_machine_hooks.event_ring_record_aux(kEventFired, kEventSourceVblank, 0xFFFFFFFFu);
    }
}

// The whole status word from the fields' bits.
[[gnu::always_inline]] inline u32 gpustat_value(const GpuState& g, u32 v)
{
    v |= (g.interlace_field << GPUSTAT_INTERLACE_FIELD_SHIFT) | (g.irq1_flag << GPUSTAT_IRQ1_SHIFT);
    if (g.dma_direction != 0)
        v |= GPUSTAT_DMA_REQUEST;
    // The ready bits are set in every answer, so a guest that waits for them goes on at once; the
    // DMA request bit above needs just a nonzero direction.
    v |= GPUSTAT_READY_CMD | GPUSTAT_READY_DMA;
    if (g.vram_read_active)
        v |= GPUSTAT_READY_VRAM_SEND;
    v |= (g.dma_direction & 3) << GPUSTAT_DMA_DIRECTION_SHIFT;
    if (g.lcf)
        v |= GPUSTAT_LCF;
    return v;
}

// Where AVX2 runs the read ends in one function that makes the whole word, with no call
// inside it for the fields' bits.
[[gnu::target("avx2"), gnu::noinline]] u32 gpustat_value_avx2(const GpuState& g)
{
    return gpustat_value(g, gpustat_fields_avx2(g));
}

inline u32 gpustat_now(const GpuState& g)
{
    return s_gpustat_vectors ? gpustat_value_avx2(g) : gpustat_value(g, gpustat_fields(g));
}

// The thousandth poll's read: the poll's work, then the word as it leaves it.
[[gnu::noinline, gnu::cold]] u32 gpustat_thousandth_read(GpuState& g)
{
    gpustat_thousandth_poll(g);
    return gpustat_now(g);
}

} // namespace

u32 gpu_read_gpustat()
{
    GpuState& g = g_gpu;
    // The count goes from 0 to 999 in 999 reads; the next read takes the cold path and sets it
    // back to 0.
    if (g.gpustat_poll_count + 1 > 999) [[unlikely]]
        return gpustat_thousandth_read(g);
    ++g.gpustat_poll_count;
    return gpustat_now(g);
}

// Answers how many coming reads change nothing but the poll count: at a count of 990, 9 for
// GPUSTAT; for GPUREAD without a transfer, the largest u64 as no limit.
u64 gpu_read_repeats(u32 port)
{
    const GpuState& g = g_gpu;
    if (port == kGpuGp1) {
        // Each read counts a poll; the 1,000th starts the count again (and may raise a
        // vertical blank): the reads before it only count.
        return g.gpustat_poll_count < 999 ? 999 - g.gpustat_poll_count : 0;
    }
    // GPUREAD answers its latch again while no VRAM read is under way.
    return port == kGpuGp0 && !g.vram_read_active ? ~u64{0} : 0;
}

void gpu_reads_repeated(u32 port, u64 n)
{
    // Only reads that count, as gpu_read_repeats promised them.
    if (port == kGpuGp1)
        g_gpu.gpustat_poll_count += static_cast<u32>(n);
}

u32 gpu_read_gpuread()
{
    GpuState& g = g_gpu;
    if (!g.vram_read_active)
        return g.gpuread_latch;
    u32 result = 0;
    // Packs two pixels, the first in the low half. A 3 by 1 read takes two words, and the second
    // has 0 in its high half because the loop breaks when the last row ends.
    for (int i = 0; i < 2; ++i) {
        const int x = int((u32(g.vram_read_x) + g.vram_read_col) & 0x3FF);
        const int y = int((u32(g.vram_read_y) + g.vram_read_row) & 0x1FF);
        result |= u32(gr_vram_read(x, y)) << (16 * i);
        if (++g.vram_read_col >= g.vram_read_w) {
            g.vram_read_col = 0;
            if (++g.vram_read_row >= g.vram_read_h) {
                g.vram_read_active = 0;
                break;
            }
        }
    }
    // Comes after the loop so that, on the last word, vram_read_active is already 0 and the
    // capture slot closes with the word recorded.
    gpu_diag_c0_word(g, result);
    g.gpuread_latch = result;
    return result;
}

// ---- Vertical blank and the host frame ----------------------------------------------------

u64 g_pollhack_vblank_count = 0;
// Values of the last complete frame, published by gpu_vblank_tick; a count of 0 makes the other
// two meaningless zeros.
i32 g_doff_min_last = 0, g_doff_max_last = 0;
u32 g_doff_cnt_last = 0;
namespace {
i32 s_doff_min = 0, s_doff_max = 0;
u32 s_doff_cnt = 0;
} // namespace

void gpu_note_vertical_offset(i32 y)
{
    s_doff_min = s_doff_cnt ? std::min(s_doff_min, y) : y;
    s_doff_max = s_doff_cnt ? std::max(s_doff_max, y) : y;
    ++s_doff_cnt;
}

void gpu_vblank_tick()
{
    const HostShareScope share(HostShare::gpu);
    GpuState& g = g_gpu;
    const u32 old_lcf = g.lcf;
    g.lcf ^= 1;
    if (g.vertical_interlace)
        g.interlace_field = old_lcf & 1;

    const GpuSplitTrace& note = g.split_trace_this;
    // Ages count vertical blanks since the side was last seen and stop at 255, so they do not wrap
    // back to a recent value.
    auto age = [](u8& a, bool seen) {
        if (seen)
            a = 0;
        else if (a != 255)
            ++a;
    };
    // A new display size makes the old ages void; a width of 0 means no drawing area was noted
    // this frame, and then the ages just grow.
    if (note.display_w != 0 &&
        (note.display_w != g.split_recent_display_w || note.display_h != g.split_recent_display_h)) {
        g.split_recent_left_age = g.split_recent_right_age = 255;
        g.split_recent_display_w = note.display_w;
        g.split_recent_display_h = note.display_h;
        if (note.left_seen)
            g.split_recent_left_age = 0;
        if (note.right_seen)
            g.split_recent_right_age = 0;
    } else {
        age(g.split_recent_left_age, note.left_seen != 0);
        age(g.split_recent_right_age, note.right_seen != 0);
    }
    g.split_trace_this = GpuSplitTrace{};
    // Polls are counted between ticks, so the thousandth is reached only when that many reads come
    // without a tick.
    g.gpustat_poll_count = 0;
    g_doff_min_last = s_doff_min;
    g_doff_max_last = s_doff_max;
    g_doff_cnt_last = s_doff_cnt;
    s_doff_min = s_doff_max = 0;
    s_doff_cnt = 0;
}

// ---- Display geometry ---------------------------------------------------------------------

void gpu_get_display_info(GpuDisplayInfo* out)
{
    const GpuState& g = g_gpu;
    GpuDisplayInfo info{};
    info.display_x = i32(g.display_area_x);
    info.display_y = i32(g.display_area_y);
    info.depth24 = i32(g.display_depth & 1);
    info.disabled = i32(g.display_disabled);
    u32 raw;
    info.width = i32(display_width(g, &raw));

    const VideoStandard& s = g.video_mode ? kPal : kNtsc;
    const bool interlaced = g.vres != 0;
    const bool d24 = info.depth24 != 0;
    // An empty range falls back to 240 or 480 lines whatever the video standard, with the offsets
    // left at 0.
    if (g.v_display_y1 >= g.v_display_y2) {
        info.height = info.frame_height = interlaced ? 480 : 240;
        *out = info;
        return;
    }
    const VisibleRange r = clip_vertical(g, s);
    // The range lies wholly outside the picture lines: nothing shows, but a 24-bit display keeps
    // its full frame height.
    if (r.end <= r.start) {
        info.height = 0;
        info.frame_height = d24 ? i32(interlaced ? s.frame_height : s.field_height) : 0;
        *out = info;
        return;
    }
    const i32 scale = interlaced ? 2 : 1;
    const i32 h = i32(r.end - r.start) * scale;
    const i32 above = i32(r.start - s.first_line) * scale;
    // Lines cut off above the picture; 24-bit rows start that far into the source: y1 of 10 under
    // NTSC skips 6, or 12 interlaced.
    const i32 skipped = (g.v_display_y1 < s.first_line ? i32(s.first_line - g.v_display_y1) : 0) * scale;
    info.screen_offset_y = (i32(r.start + r.end) - i32(s.centre)) / 2 * scale;
    if (!d24) {
        // VRAM has 512 rows, so an interlaced PAL picture of 576 lines is cut.
        info.height = info.frame_height = interlaced ? std::min(h, 512) : h;
    } else {
        const i32 frame = i32(interlaced ? s.frame_height : s.field_height);
        info.frame_height = frame;
        info.frame_top = std::min(above, frame);
        info.source_top = skipped;
        info.height = above >= frame ? 0 : std::min(h, frame - info.frame_top);
    }
    *out = info;
}

int gpu_display_width_or_320()
{
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    return info.width ? info.width : 320;
}

int gpu_display_height_or_240()
{
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    return info.height ? info.height : 240;
}

// ---- 24-bit display -------------------------------------------------------------------------

int gpu_display_is_depth24()
{
    return int(g_gpu.display_depth & 1);
}

int gpu_depth24_rgb_limit(int x, int count)
{
    const GpuState& g = g_gpu;
    if (!(g.display_depth & 1) || count == 0)
        return count;
    const u32 column = u32(x) & 0x3FF;
    if (column >= g.d24_upload_x1)
        return 0;
    // Each column holds 2 bytes and each pixel takes 3: from column 0 with the extent at 480, 960
    // bytes cover 320 pixels.
    const u32 bytes = (g.d24_upload_x1 - column) * 2;
    return bytes >= 3 ? std::min(count, int(bytes / 3)) : 0;
}

void gpu_depth24_upload_span_reset()
{
    g_gpu.d24_upload_x1 = 0;
}

int gpu_depth24_present_hold_tick()
{
    if (g_gpu.d24_present_hold > 0) {
        --g_gpu.d24_present_hold;
        return 1;
    }
    return 0;
}

void gpu_depth24_on_savestate_loaded()
{
    g_gpu.d24_present_hold = 0;
}

void gpu_depth24_present_row(const GpuDisplayInfo* info, int row, u32* out, int count)
{
    if (!info || !out || count <= 0)
        return;
    const u16* line = vram + size_t(u32(info->display_y + row) & 0x1FF) * kGpuVramWidth;
    const u32 base = 2 * (u32(info->display_x) & 0x3FF);
    // The row does not wrap: from column 640 the 768 bytes left give 256 pixels, and the rest of
    // out is filled with opaque black.
    const int n = std::min(count, int((2048 - base) / 3));
    for (int i = 0; i < n; ++i) {
        const u32 k = base + 3 * u32(i);
        out[i] = 0xFF000000u | u32(vram_row_byte(line, k)) << 16 | u32(vram_row_byte(line, k + 1)) << 8 |
                 vram_row_byte(line, k + 2);
    }
    for (int i = std::max(n, 0); i < count; ++i)
        out[i] = 0xFF000000u;
}

// ---- Display pixel reads ---------------------------------------------------------------------

void gpu_display_pixel_rgb(const GpuDisplayInfo* info, int x, int y, u8* r, u8* g_out, u8* b)
{
    GpuState& g = g_gpu;
    u8 rr = 0, gg = 0, bb = 0;
    if (!info) {
        // No display described: black.
    } else if (info->depth24) {
        const u16* line = vram + size_t(u32(info->display_y + y) & 0x1FF) * kGpuVramWidth;
        // The sum is 64-bit so a negative x stays negative, and a pixel is read only when its
        // three bytes lie in the row; the last possible start is byte 2045.
        const i64 k = 2 * i64(u32(info->display_x) & 0x3FF) + 3 * i64(x);
        if (k >= 0 && k + 2 <= 2047) {
            rr = vram_row_byte(line, u32(k));
            gg = vram_row_byte(line, u32(k + 1));
            bb = vram_row_byte(line, u32(k + 2));
        }
    } else {
        const u16 p = vram[size_t(u32(info->display_y + y) & 0x1FF) * kGpuVramWidth +
                           (u32(info->display_x + x) & 0x3FF)];
        if (!g.screen_lut_init)
            build_screen_lut(g);
        if (g.screen_lut) {
            color_lut_map555(g.screen_lut, p, &rr, &gg, &bb);
        } else {
            // Five bits shift to the top of the byte, so full intensity 31 reads as 248.
            rr = u8((p & 0x1F) << 3);
            gg = u8(((p >> 5) & 0x1F) << 3);
            bb = u8(((p >> 10) & 0x1F) << 3);
        }
    }
    if (r)
        *r = rr;
    if (g_out)
        *g_out = gg;
    if (b)
        *b = bb;
}

u32 gpu_display_pixel_argb(const GpuDisplayInfo* info, int x, int y)
{
    u8 r, g, b;
    gpu_display_pixel_rgb(info, x, y, &r, &g, &b);
    return 0xFF000000u | u32(r) << 16 | u32(g) << 8 | b;
}

void gpu_set_screen_kind(u32 kind)
{
    if (kind > 3)
        kind = 0;
    // The old table stays until the next 15-bit pixel read rebuilds it; setting the same kind
    // again rebuilds nothing.
    if (kind != g_gpu.screen_kind_cfg)
        g_gpu.screen_lut_init = 0;
    g_gpu.screen_kind_cfg = kind;
}

// ---- Vertical split-screen detection -----------------------------------------------------------

void split_trace_note_draw_area()
{
    GpuState& g = g_gpu;
    u32 raw;
    const u32 w = display_width(g, &raw);
    u32 hd = 240;
    if (g.v_display_y1 < g.v_display_y2) {
        const VisibleRange r = clip_vertical(g, g.video_mode ? kPal : kNtsc);
        hd = r.end > r.start ? r.end - r.start : 0;
    }
    if (g.vres)
        hd *= 2;
    const u32 h = std::min<u32>(hd, 512);
    // Displays that are 24-bit, too small, of odd width, disabled or past the edge of VRAM leave
    // the note unchanged, as does an empty drawing area.
    if (g.display_depth || raw < 256 || hd < 128 || (w & 1) || g.display_disabled ||
        g.display_area_x + w > 1024 || g.display_area_y + h > 512 ||
        !(g.draw_area_left < g.draw_area_right && g.draw_area_top < g.draw_area_bottom))
        return;
    const i32 dx = i32(g.display_area_x);
    const i32 mid = dx + i32(w / 2);
    const i32 t = raw > 287 ? i32(w >> 5) : 8;
    GpuSplitTrace& note = g.split_trace_this;
    // Sides seen under another size do not count toward this one.
    if (note.display_w != w || note.display_h != h) {
        note.left_seen = note.right_seen = 0;
        note.display_w = u16(w);
        note.display_h = u16(h);
    }
    const i32 left = i32(g.draw_area_left), right = i32(g.draw_area_right);
    // With a 320-wide display at x 0, mid is 160 and t 10: a drawing area of columns 0 to 159
    // counts as the left half and 160 to 319 as the right, while 0 to 319 counts as neither.
    if (left <= dx + t && right >= mid - 1 - t && right <= mid - 1 + t)
        note.left_seen = 1;
    if (left >= mid - t && left <= mid + t && right >= dx + i32(w) - 1 - t)
        note.right_seen = 1;
}

int gpu_last_frame_vertical_split_screen()
{
    // The halves need not be seen in the same frame: ages up to 8 still count, so a game that
    // draws them in alternate frames qualifies.
    return g_gpu.split_recent_left_age <= 8 && g_gpu.split_recent_right_age <= 8 ? 1 : 0;
}

void gpu_vertical_split_debug(int* flag, int* left_age, int* right_age)
{
    if (flag)
        *flag = gpu_last_frame_vertical_split_screen();
    if (left_age)
        *left_age = g_gpu.split_recent_left_age;
    if (right_age)
        *right_age = g_gpu.split_recent_right_age;
}
