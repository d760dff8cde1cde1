// The GP0 command processor: it collects the words of one command, executes it against
// the drawing state, streams CPU-to-VRAM uploads into VRAM and keeps the diagnostic
// counters; the history ring, the transfer histories and the census are gpu_diag.cpp's.
#include "runtime/gpu/gpu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/gpu/gpu_hooks.h"
#include "runtime/gpu/ws_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu_device_row.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"

namespace {

constexpr GpuState power_on_state()
{
    GpuState s{};
    s.gp0_next_source_addr = s.gp0_cmd_source_addr = -1;
    s.gp0_ot_rank = -1;
    s.a0_capture_slot = -1;
    s.c0_capture_slot_fwd = -1;
    s.display_disabled = 1;
    s.split_recent_left_age = s.split_recent_right_age = 255;
    return s;
}

// Staging copy of an upload's rectangle, handed to the renderer once at the commit.
alignas(64) u16 vram_write_pixels[kGpuVramWidth * kGpuVramHeight];

// ---- CPU-to-VRAM data ---------------------------------------------------------------

inline void upload_pixel(GpuState& g, u16 pixel)
{
    const u32 x = (u32(g.vram_write_x) + g.vram_write_col) & 0x3FF;
    const u32 y = (u32(g.vram_write_y) + g.vram_write_row) & 0x1FF;
    if (g.check_mask_bit && (gr_vram_read(int(x), int(y)) & kVramMaskBit))
        return;
    vram[y * kGpuVramWidth + x] = g.set_mask_bit ? u16(pixel | kVramMaskBit) : pixel;
    gpu_vram_dirty_note_row(int(y));
}

// Advances the write position; true when the last row is complete.
inline bool upload_advance(GpuState& g)
{
    if (++g.vram_write_col < g.vram_write_w)
        return false;
    g.vram_write_col = 0;
    return ++g.vram_write_row >= g.vram_write_h;
}

void cpu_to_vram_word(GpuState& g, u32 w)
{
    gpu_diag_a0_word(g, w);
    upload_pixel(g, u16(w));
    if (upload_advance(g)) {
        gp0_commit_cpu_to_vram();
        return;
    }
    upload_pixel(g, u16(w >> 16));
    if (upload_advance(g)) {
        gp0_commit_cpu_to_vram();
        return;
    }
    if (--g.vram_write_remaining == 0)
        gp0_commit_cpu_to_vram();
}

// Upload words that lie within the current row short of its end, up to `count` of them, as
// cpu_to_vram_word would take them one by one: with no mask test, whole pairs of pixels into
// one row of VRAM, the row noted dirty once. Answers how many it took (0: the next word ends
// the row, or pixels are tested against the mask bit, and it goes alone).
u32 upload_row_words(GpuState& g, const u32* words, u32 count)
{
    if (g.check_mask_bit)
        return 0;
    const u32 col = g.vram_write_col, w = g.vram_write_w;
    const u32 n = std::min(count, w > col ? (w - col - 1) / 2 : 0u);
    if (n == 0)
        return 0;
    const u32 y = (u32(g.vram_write_y) + g.vram_write_row) & 0x1FF;
    u16* row = vram + y * kGpuVramWidth;
    const u32 x0 = u32(g.vram_write_x) + col;
    const u16 mask = g.set_mask_bit ? kVramMaskBit : 0;
    const u32 xs = x0 & 0x3FF;
    if (xs + 2 * n <= kGpuVramWidth) {
        // A run that does not wrap at column 1023: the words' halves are the pixels in
        // order, stored with the mask bit four words at a time.
        for (u32 i = 0; i < n && g.a0_capture_slot >= 0; ++i) {
            u32 word;
            std::memcpy(&word, words + i, sizeof word);
            gpu_diag_a0_word(g, word);
        }
        u16* dst = row + xs;
        const u32 mask2 = u32(mask) | u32(mask) << 16;
        const __m128i m = _mm_set1_epi32(int(mask2));
        u32 i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                             _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i)), m));
        for (; i < n; ++i) {
            u32 word;
            std::memcpy(&word, words + i, sizeof word);
            word |= mask2;
            std::memcpy(dst + 2 * i, &word, sizeof word);
        }
    } else {
        for (u32 i = 0; i < n; ++i) {
            u32 word;
            std::memcpy(&word, words + i, sizeof word);
            gpu_diag_a0_word(g, word);
            row[(x0 + 2 * i) & 0x3FF] = u16(word | mask);
            row[(x0 + 2 * i + 1) & 0x3FF] = u16((word >> 16) | mask);
        }
    }
    gpu_vram_dirty_note_row(int(y));
    g.vram_write_col = u16(col + 2 * n);
    g.vram_write_remaining -= n;
    return n;
}

// ---- Polylines ------------------------------------------------------------------------

void polyline_start(GpuState& g, u32 w)
{
    const u8 op = u8(w >> GP0_OPCODE_SHIFT);
    g.polyline_has_prev = 0;
    g.polyline_semi_trans = (w & GP0_SEMI_TRANSPARENT) ? 1 : 0;
    g.polyline_color = g.polyline_prev_c = gpu_bgr555(w);
    gr_set_semi_transparency(int(g.polyline_semi_trans), int(g.semi_transparency));
    ++g.gp0_draw_count;
    g.gp0_state = (w & GP0_POLYLINE_SHADED) ? GP0_POLYLINE_SHADED_STATE : GP0_POLYLINE_MONO;
    ++g.gp0_opcode_count[op];
    gp0_ring_record(&w, 1);
}

inline bool polyline_segment_fits(const GpuState& g, i32 x, i32 y)
{
    return std::abs(x - g.polyline_prev_x) <= 1023 && std::abs(y - g.polyline_prev_y) <= 511;
}

void polyline_word(GpuState& g, u32 w)
{
    if ((w & GP0_POLYLINE_END_MASK) == GP0_POLYLINE_END) {
        g.gp0_state = GP0_WAIT_COMMAND;
        return;
    }
    const bool shaded = g.gp0_state == GP0_POLYLINE_SHADED_STATE;
    if (shaded && g.polyline_has_prev == 1) {
        g.polyline_color = gpu_bgr555(w);
        g.polyline_has_prev = 2;
        return;
    }
    const i32 x = gpu_vertex_x(w) + g.draw_offset_x;
    const i32 y = gpu_vertex_y(w) + g.draw_offset_y;
    if (g.polyline_has_prev != 0 && polyline_segment_fits(g, x, y)) {
        if (shaded)
            gr_draw_shaded_line(g.polyline_prev_x, g.polyline_prev_y, g.polyline_prev_c, x, y,
                                g.polyline_color);
        else
            gr_draw_line(g.polyline_prev_x, g.polyline_prev_y, x, y, g.polyline_color);
    }
    g.polyline_prev_x = x;
    g.polyline_prev_y = y;
    g.polyline_prev_c = g.polyline_color;
    g.polyline_has_prev = 1;
}

void take_command_word(GpuState& g, u32 w)
{
    const u8 op = u8(w >> GP0_OPCODE_SHIFT);
    const int n = gp0_command_word_count(op);
    if (n == 0) {
        // Guest data that is no command (a stray word of a broken packet): the GPU
        // ignores it.
        ++g.gp0_stray_count;
        PSX_LOG_ERROR_ONCE("GPU GP0 unknown command 0x%02X (word 0x%08X) ignored; later stray words are only counted",
                           op, w);
        return;
    }
    if (n < 0) {
        polyline_start(g, w);
        return;
    }
    g.gp0_cmd_buf[0] = w;
    g.gp0_cmd_source_addr = g.gp0_next_source_addr;
    g.gp0_words_collected = 1;
    g.gp0_words_needed = n;
    if (n == 1)
        gp0_execute_command();
    else
        g.gp0_state = GP0_COLLECT;
}

// ---- Widescreen bookkeeping of every command ----------------------------------------

// Word indices of a polygon's vertices (the fourth only for quads).
inline void polygon_vertex_words(u8 op, int idx[4], int* count)
{
    const int t = (op >> 2) & 1, s = (op >> 4) & 1;
    idx[0] = 1;
    idx[1] = 2 + t + s;
    idx[2] = 3 + 2 * (t + s);
    idx[3] = 4 + 3 * (t + s);
    *count = (op & 0x08) ? 4 : 3;
}

} // namespace

void gpu_polygon_x_extent(const GpuState& g, u8 op, i32* xmin, i32* xmax)
{
    int idx[4], n;
    polygon_vertex_words(op, idx, &n);
    i32 lo = gpu_vertex_x(g.gp0_cmd_buf[idx[0]]), hi = lo;
    for (int k = 1; k < n; ++k) {
        const i32 x = gpu_vertex_x(g.gp0_cmd_buf[idx[k]]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    *xmin = lo;
    *xmax = hi;
}

namespace {

void overhang_note(const GpuState& g, u8 op, u32 frame)
{
    i32 xmin, xmax;
    gpu_polygon_x_extent(g, op, &xmin, &xmax);
    if (!(xmin < -24 || xmax > g_ws_hooks.disp_w() + 24))
        return;
    if (g_ws.ovh_frame == frame) {
        ++g_ws.ovh_count;
        if (g_ws.ovh_count > 3 && g_ws.last_ovh_stamp != frame) {
            if (g_ws.last_ovh_stamp + 1 == frame)
                g_ws.sust_ovh_stamp = frame;
            g_ws.last_ovh_stamp = frame;
        }
    } else {
        g_ws.ovh_prev = (g_ws.ovh_frame + 1 == frame) ? g_ws.ovh_count : 0;
        g_ws.ovh_count = 1;
        g_ws.ovh_frame = frame;
    }
}

// ---- Transfers and environment commands ---------------------------------------------

void exec_fill(const GpuState& g)
{
    const u32 w1 = g.gp0_cmd_buf[1], w2 = g.gp0_cmd_buf[2];
    const int x = int(w1 & 0x3F0);
    const int y = int((w1 >> 16) & 0x1FF);
    const int width = int(((w2 & 0x3FF) + 15) & 0x7F0);
    const int height = int((w2 >> 16) & 0x1FF);
    const u16 color = gpu_bgr555(g.gp0_cmd_buf[0]);
    gr_fill_rect(x, y, width, height, color);
    if (!gpu_ws_native_wide())
        return;
    bool target = false;
    for (u32 i = 0; i < g.ws_fb_n && i < 4; ++i)
        target = target || g.ws_fb_base[i] == u32(x);
    i32 local = 0;
    if (!target && g_ws_hooks.local_viewport_draw_target(&local) && local == x)
        target = true;
    if (target)
        gr_wide_clear(x, y, height, color);
}

// The rectangle of a VRAM transfer from its position and size words; a size of 0 is the
// whole width or height.
struct TransferRect {
    u16 x, y, w, h;
};

TransferRect transfer_rect(u32 pos, u32 size)
{
    TransferRect r{u16(pos & 0x3FF), u16((pos >> 16) & 0x1FF), u16(size & 0x3FF), u16((size >> 16) & 0x1FF)};
    if (r.w == 0)
        r.w = 1024;
    if (r.h == 0)
        r.h = 512;
    return r;
}

void exec_copy(const GpuState& g)
{
    const TransferRect src = transfer_rect(g.gp0_cmd_buf[1], g.gp0_cmd_buf[3]);
    const TransferRect dst = transfer_rect(g.gp0_cmd_buf[2], g.gp0_cmd_buf[3]);
    gr_copy_rect(src.x, src.y, dst.x, dst.y, src.w, src.h);
}

void exec_cpu_to_vram_setup(GpuState& g)
{
    const TransferRect r = transfer_rect(g.gp0_cmd_buf[1], g.gp0_cmd_buf[2]);
    g.vram_write_x = r.x;
    g.vram_write_y = r.y;
    g.vram_write_w = r.w;
    g.vram_write_h = r.h;
    gpu_diag_a0_open(g);
    g.vram_write_col = g.vram_write_row = 0;
    g.vram_write_remaining = (u32(g.vram_write_w) * g.vram_write_h + 1) >> 1;
    g.gp0_state = GP0_CPU_TO_VRAM;
}

void exec_vram_to_cpu_setup(GpuState& g)
{
    const TransferRect r = transfer_rect(g.gp0_cmd_buf[1], g.gp0_cmd_buf[2]);
    g.vram_read_x = r.x;
    g.vram_read_y = r.y;
    g.vram_read_w = r.w;
    g.vram_read_h = r.h;
    gpu_diag_c0_open(g);
    g.vram_read_active = 1;
    g.vram_read_col = g.vram_read_row = 0;
}

void exec_environment(GpuState& g, u8 op, u32 w)
{
    switch (op) {
    case 0xE1:
        g.texpage_x = w & E1_TEXPAGE_X;
        g.texpage_y = (w >> E1_TEXPAGE_Y_SHIFT) & 1;
        g.semi_transparency = (w >> E1_SEMI_SHIFT) & 3;
        g.texpage_colors = (w >> E1_COLORS_SHIFT) & 3;
        g.dither_enabled = (w >> E1_DITHER_SHIFT) & 1;
        g.draw_to_display = (w >> E1_DRAW_TO_DISPLAY_SHIFT) & 1;
        g.texture_disable = (w >> E1_TEXTURE_DISABLE_SHIFT) & 1;
        break;
    case 0xE2:
        g.texture_window_value = w & E2_WINDOW_MASK;
        gr_set_texture_window(g.texture_window_value);
        break;
    case 0xE3:
    case 0xE4:
        if (op == 0xE3) {
            g.draw_area_left = w & 0x3FF;
            g.draw_area_top = (w >> 10) & 0x3FF;
        } else {
            g.draw_area_right = w & 0x3FF;
            g.draw_area_bottom = (w >> 10) & 0x3FF;
        }
        split_trace_note_draw_area();
        gr_set_draw_area(int(g.draw_area_left), int(g.draw_area_top), int(g.draw_area_right),
                         int(g.draw_area_bottom));
        g_ws_hooks.nw_sync_target();
        break;
    case 0xE5:
        g.draw_offset_x = gpu_sext11(w);
        g.draw_offset_y = gpu_sext11(w >> 11);
        gpu_note_vertical_offset(g.draw_offset_y);
        gr_set_draw_offset(g.draw_offset_x, g.draw_offset_y);
        break;
    case 0xE6:
        g.set_mask_bit = w & 1;
        g.check_mask_bit = (w >> 1) & 1;
        gr_set_mask_bits(int(g.set_mask_bit), int(g.check_mask_bit));
        break;
    default:
        break;
    }
}

} // namespace

constinit GpuState g_gpu = power_on_state();
alignas(64) u16 vram[kGpuVramWidth * kGpuVramHeight];

GpuState gpu_power_on_state()
{
    return power_on_state();
}

// ---- Word counts ----------------------------------------------------------------------

int gp0_command_word_count(u8 op)
{
    static constexpr auto kTable = [] {
        struct Table {
            i8 n[256];
        } t{};
        for (int op = 0; op < 256; ++op) {
            int n = 1;
            if (op == 0x02)
                n = 3;
            else if (op >= 0x20 && op < 0x40) {
                const int t = (op >> 2) & 1, s = (op >> 4) & 1, quad = (op >> 3) & 1;
                n = 1 + (3 + quad) * (1 + t + s) - s;  // the first colour is the command word
            } else if (op >= 0x40 && op < 0x60) {
                const bool poly = (op & 0x08) != 0, shaded = (op & 0x10) != 0;
                n = poly ? -1 : (shaded ? 4 : 3);
            } else if (op >= 0x60 && op < 0x80) {
                const int size = (op >> 3) & 3, textured = (op >> 2) & 1;
                n = 2 + (size == 0 ? 1 : 0) + textured;
            } else if (op >= 0x80 && op < 0xA0)
                n = 4;
            else if (op >= 0xA0 && op < 0xE0)
                n = 3;
            else if (op >= 0xF0 && op < 0xFF)
                n = 0;
            t.n[op] = i8(n);
        }
        return t;
    }();
    return kTable.n[op];
}

// ---- Lifecycle ------------------------------------------------------------------------

void gpu_init()
{
    gpu_reset_state(1);
}

void gpu_reset_state(int clear_vram)
{
    GpuState& g = g_gpu;
    if (clear_vram) {
        std::memset(vram, 0, sizeof vram);
        gpu_vram_dirty_mark_all();
    }
    gr_init(vram);

    g.gp0_state = GP0_WAIT_COMMAND;
    std::memset(g.gp0_cmd_buf, 0, sizeof g.gp0_cmd_buf);
    g.gp0_words_collected = g.gp0_words_needed = 0;
    g.gp0_next_source_addr = g.gp0_cmd_source_addr = -1;
    g.polyline_color = g.polyline_prev_c = 0;
    g.polyline_prev_x = g.polyline_prev_y = 0;
    g.polyline_semi_trans = g.polyline_has_prev = 0;
    g.vram_write_x = g.vram_write_y = g.vram_write_w = g.vram_write_h = 0;
    g.vram_write_col = g.vram_write_row = 0;
    g.vram_write_remaining = 0;
    g.vram_read_active = 0;
    g.vram_read_x = g.vram_read_y = g.vram_read_w = g.vram_read_h = 0;
    g.vram_read_col = g.vram_read_row = 0;

    g.texpage_x = g.texpage_y = g.semi_transparency = g.texpage_colors = 0;
    g.dither_enabled = g.draw_to_display = g.texture_disable = 0;
    g.texture_window_value = 0;
    g.set_mask_bit = g.check_mask_bit = 0;
    g.draw_area_left = g.draw_area_top = g.draw_area_right = g.draw_area_bottom = 0;
    g.draw_offset_x = g.draw_offset_y = 0;

    g.display_area_x = g.display_area_y = 0;
    g.h_display_x1 = 512;
    g.h_display_x2 = 3072;
    g.v_display_y1 = 16;
    g.v_display_y2 = 256;
    g.hres1 = g.vres = g.video_mode = g.display_depth = g.vertical_interlace = 0;
    g.hres2 = g.reverse_flag = 0;
    g.display_disabled = 1;
    g.irq1_flag = g.dma_direction = g.lcf = g.interlace_field = 0;
    g.gpuread_latch = g.gpustat_poll_count = 0;

    g.split_trace_this = GpuSplitTrace{};
    g.split_recent_display_w = g.split_recent_display_h = 0;
    g.split_recent_left_age = g.split_recent_right_age = 255;

    g.d24_upload_x1 = 0;
    g.d24_present_hold = 0;
    g.d24_prev_disp_h = 0;

    g_ws.fmv_frame_cache = 0xFFFFFFFFu;
    g_ws.fmv_cached = 0;
}

u16* gpu_get_vram()
{
    return vram;
}

// ---- The GP0 port ---------------------------------------------------------------------

void gpu_set_gp0_source(i32 address)
{
    g_gpu.gp0_next_source_addr = address;
}

void gpu_set_gp0_linked_list_node(u32, u32 count)
{
    if (count == 0)
        ++g_gpu.gp0_ot_rank;
}

// What the GPU makes of a list's words rests on more than the words and its own state while
// the widescreen engine shapes primitives (its sprite tags and decisions come from the code
// the CPU runs meanwhile) or the precision layer looks vertices up (from the GTE's work).
int gpu_list_words_read_host_state()
{
    return g_ws.mode != 0 || g_ws.precise_nclip_cfg != 0 || g_gpu.texture_correction_enabled != 0 ||
                   g_gpu_hooks.gte_geometry_correction_enabled() != 0 || pgxp_enabled() != 0
               ? 1
               : 0;
}

namespace {

// One word into the port in its state now (the caller runs in the GPU's share).
[[gnu::always_inline]] inline void gp0_take(GpuState& g, u32 w)
{
    ++g.gp0_write_count;
    g_exec_phase = 4;
    switch (g.gp0_state) {
    case GP0_WAIT_COMMAND:
        take_command_word(g, w);
        break;
    case GP0_COLLECT:
        g.gp0_cmd_buf[g.gp0_words_collected++] = w;
        if (g.gp0_words_collected >= g.gp0_words_needed) {
            g.gp0_state = GP0_WAIT_COMMAND;
            gp0_execute_command();
        }
        break;
    case GP0_CPU_TO_VRAM:
        cpu_to_vram_word(g, w);
        break;
    default:
        polyline_word(g, w);
        break;
    }
}

} // namespace

void gpu_write_gp0(u32 w)
{
    host_share_run(HostShare::gpu, [w] {
        const i32 saved_phase = g_exec_phase;
        gp0_take(g_gpu, w);
        g_exec_phase = saved_phase;
    });
}

void gpu_write_gp0_port(u32 port, u32 word)
{
    i32 source = static_cast<i32>(port);
    if (g_debug_last_store_pc == g_gpu_bios_gp0_copy_loop_pc && debug_cpu_ptr) [[unlikely]]
        source = static_cast<i32>((debug_cpu_ptr->gpr[kRegA0] - 4) & 0x1FFFFC);
    g_gpu.gp0_next_source_addr = source;
    gpu_write_gp0(word);
}

i32 g_gp0_whole_command_spans_enabled = 1;
u64 g_gp0_whole_command_spans = 0;

namespace {

// n words (2 to 16) from src to dst, which do not overlap, in two moves of a fixed size, the
// second ending where the words end: memcpy's call would cost more than the command's
// collection does.
[[gnu::always_inline]] inline void copy_command_words(u32* dst, const u32* src, u32 n)
{
    if (n <= 4) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 2, src + n - 2, 8);
    } else if (n <= 8) {
        std::memcpy(dst, src, 16);
        std::memcpy(dst + n - 4, src + n - 4, 16);
    } else {
        std::memcpy(dst, src, 32);
        std::memcpy(dst + n - 8, src + n - 8, 32);
    }
}

// A span that is one whole command, as a list's nodes mostly are: collected at once and run,
// leaving what its first word taken alone and then the rest would. False (having done
// nothing) for any other span.
[[gnu::always_inline]] inline bool take_whole_command(GpuState& g, u32 address, const u32* words, u32 count)
{
    if (g.gp0_state != GP0_WAIT_COMMAND || count < 2 || !g_gp0_whole_command_spans_enabled)
        return false;
    u32 w0;
    std::memcpy(&w0, words, sizeof w0);
    if (u32(gp0_command_word_count(u8(w0 >> GP0_OPCODE_SHIFT))) != count)
        return false;
    const i32 saved_phase = g_exec_phase;
    g_exec_phase = 4;
    g.gp0_write_count += count;
    static_assert(sizeof g.gp0_cmd_buf / sizeof g.gp0_cmd_buf[0] == 16, "a command's words fit the copy");
    copy_command_words(g.gp0_cmd_buf, words, count);
    g.gp0_cmd_source_addr = static_cast<i32>(address);
    g.gp0_next_source_addr = static_cast<i32>(address + 4 * (count - 1));
    g.gp0_words_collected = g.gp0_words_needed = static_cast<i32>(count);
    ++g_gp0_whole_command_spans;
    gp0_execute_command();
    g_exec_phase = saved_phase;
    return true;
}

// Every span in the GPU's share (the whole command too while the shares are timed).
[[gnu::noinline]] void gp0_words_in_share(u32 address, const u32* words, u32 count)
{
    host_share_run(HostShare::gpu, [=]() __attribute__((always_inline)) {
        GpuState& g = g_gpu;
        if (take_whole_command(g, address, words, count))
            return;
        const i32 saved_phase = g_exec_phase;
        for (u32 i = 0; i < count;) {
            if (g.gp0_state == GP0_CPU_TO_VRAM) {
                // An upload's words within a row, a row at a time.
                if (const u32 n = upload_row_words(g, words + i, count - i)) {
                    g_exec_phase = 4;
                    g.gp0_write_count += n;
                    i += n;
                    g.gp0_next_source_addr = static_cast<i32>(address + 4 * (i - 1));
                    continue;
                }
            }
            if (g.gp0_state == GP0_COLLECT && g.gp0_words_needed > g.gp0_words_collected) {
                // The rest of a command's words, up to its last, at once: nothing runs
                // between them but their collection.
                const u32 n = std::min(count - i, u32(g.gp0_words_needed - g.gp0_words_collected));
                std::memcpy(g.gp0_cmd_buf + g.gp0_words_collected, words + i, sizeof(u32) * n);
                g.gp0_words_collected += static_cast<decltype(g.gp0_words_collected)>(n);
                g.gp0_write_count += n;
                g_exec_phase = 4;
                i += n;
                g.gp0_next_source_addr = static_cast<i32>(address + 4 * (i - 1));
                if (g.gp0_words_collected >= g.gp0_words_needed) {
                    g.gp0_state = GP0_WAIT_COMMAND;
                    gp0_execute_command();
                }
                continue;
            }
            // Read as the word comes (a command before it may be what changed it).
            u32 w;
            std::memcpy(&w, words + i, sizeof w);
            g.gp0_next_source_addr = static_cast<i32>(address + 4 * i);
            gp0_take(g, w);
            ++i;
        }
        g_exec_phase = saved_phase;
    });
}

} // namespace

void gpu_write_gp0_words(u32 address, const u32* words, u32 count)
{
    // The whole command with no frame made for the other spans' work, while the shares'
    // clock is off, as it mostly is.
    if (g_host_shares.on == 0 && take_whole_command(g_gpu, address, words, count)) [[likely]]
        return;
    gp0_words_in_share(address, words, count);
}

namespace {

// A rectangle (0x60-0x7F) by its kind: flat, textured of any size, or of a fixed size.
[[gnu::always_inline]] inline void gp0_exec_rect(u8 op)
{
    if (op < 0x64)
        gp0_exec_flat_rect();
    else if (op < 0x68)
        gp0_exec_textured_rect();
    else
        gp0_exec_fixed_rect(op);
}

// Every command but a rectangle, and a rectangle while the diagnostics record.
[[gnu::noinline]] void gp0_execute_general(GpuState& g, u32 w0, u8 op)
{
    ++g.gp0_opcode_count[op];
    gp0_ring_record(g.gp0_cmd_buf, g.gp0_words_needed);

    const u32 frame = u32(s_frame_count);
    g_ws_hooks.bg_phase_note(op);
    if (op >= 0x20 && op < 0x80) {
        int tagged = -1;
        if (gpu_diag_census_on()) {
            tagged = g_ws_hooks.prim_is_tagged();
            gpu_diag_census(g, op, frame, tagged);
        }
        if (op < 0x40) {
            if (tagged < 0)
                tagged = g_ws_hooks.prim_is_tagged();
            if (!tagged)
                overhang_note(g, op, frame);
        }
    }

    if (op <= 0x01) {
        ++g.gp0_nop_count;
        return;
    }
    if (op == 0x02)
        ++g.gp0_fill_count;
    else if (op >= 0x20 && op < 0x80)
        ++g.gp0_draw_count;
    else if (op >= 0x80 && op < 0xE0)
        ++g.gp0_copy_count;
    else if (op >= 0xE1 && op <= 0xE6)
        ++g.gp0_env_count;

    if (op == 0x02) {
        exec_fill(g);
    } else if (op == 0x1F) {
        ++g.gp0_stray_count;
        PSX_LOG_ERROR_ONCE("GPU GP0 unimplemented command 0x%02X (word 0x%08X) ignored; later stray words are only counted",
                           op, w0);
    } else if (op >= 0x20 && op < 0x40) {
        switch (op & 0x0C) {
        case 0x08:
            if (op & 0x10)
                gp0_exec_shaded_quad();
            else
                gp0_exec_mono_quad();
            break;
        case 0x0C:
            if (op & 0x10)
                gp0_exec_shaded_textured_quad();
            else
                gp0_exec_textured_quad();
            break;
        default:
            gp0_exec_triangle(op);
            break;
        }
    } else if (op >= 0x40 && op < 0x60) {
        if (!(op & 0x08))
            gp0_exec_line(op);
    } else if (op >= 0x60 && op < 0x80) {
        gp0_exec_rect(op);
    } else if (op >= 0x80 && op < 0xA0) {
        exec_copy(g);
    } else if (op >= 0xA0 && op < 0xC0) {
        exec_cpu_to_vram_setup(g);
    } else if (op >= 0xC0 && op < 0xE0) {
        exec_vram_to_cpu_setup(g);
    } else if (op >= 0xE1 && op <= 0xE6) {
        exec_environment(g, op, w0);
    }
    // 03-1E, E0, E7-EF and FF do nothing.
}

} // namespace

void gp0_execute_command()
{
    GpuState& g = g_gpu;
    const u32 w0 = g.gp0_cmd_buf[0];
    const u8 op = u8(w0 >> GP0_OPCODE_SHIFT);
    // A rectangle, the commonest command, while nothing is recorded: the general path's
    // steps that apply to it, in its order (no ring record or census, and a rectangle takes
    // no overhang note), with no frame made for the rest.
    if ((op & 0xE0) == 0x60 && !g_gpu_diag_recording) [[likely]] {
        ++g.gp0_opcode_count[op];
        g_ws_hooks.bg_phase_note(op);
        ++g.gp0_draw_count;
        gp0_exec_rect(op);
        return;
    }
    gp0_execute_general(g, w0, op);
}

void gp0_commit_cpu_to_vram()
{
    GpuState& g = g_gpu;
    const int x = g.vram_write_x, y = g.vram_write_y, w = g.vram_write_w, h = g.vram_write_h;
    u16* out = vram_write_pixels;
    for (int r = 0; r < h; ++r) {
        const u16* row = vram + size_t((y + r) & 0x1FF) * kGpuVramWidth;
        if (x + w <= kGpuVramWidth) {
            std::memcpy(out, row + x, size_t(w) * sizeof(u16));
            out += w;
        } else {
            for (int c = 0; c < w; ++c)
                *out++ = row[(x + c) & 0x3FF];
        }
    }
    gr_vram_transfer_in(x, y, w, h, vram_write_pixels);
    if (gpu_display_is_depth24() && w >= 256 && g.d24_present_hold <= 0) {
        const u32 edge = u32(std::min(x + w, kGpuVramWidth));
        if (g.d24_upload_x1 < edge)
            g.d24_upload_x1 = edge;
    }
    g.gp0_state = GP0_WAIT_COMMAND;
    g.vram_write_remaining = 0;
    g_gpu_host_hooks.text_xlate_vram_upload(x, y, w, h);
}

namespace {
// The machine's bus and clock reach the GPU through its row of the device table, DMA and
// the interrupt controller through its ports: both filled here whenever this module is part
// of the program.
[[maybe_unused]] const bool s_ports_filled = [] {
    g_device_ports.gpu_read_gpuread = gpu_read_gpuread;
    psx_device_register(gpu_device_row<gpu_read_gpuread, gpu_read_gpustat, gpu_write_gp0_port, gpu_write_gp1,
                                       gpu_read_repeats, gpu_reads_repeated>());
    g_device_ports.gpu_write_gp0 = gpu_write_gp0;
    g_device_ports.gpu_set_gp0_source = gpu_set_gp0_source;
    g_device_ports.gpu_write_gp0_words = gpu_write_gp0_words;
    g_device_ports.gpu_set_gp0_linked_list_node = gpu_set_gp0_linked_list_node;
    g_device_ports.gpu_list_words_read_host_state = gpu_list_words_read_host_state;
    g_device_ports.gpu_vblank_tick = gpu_vblank_tick;
    return true;
}();
} // namespace
