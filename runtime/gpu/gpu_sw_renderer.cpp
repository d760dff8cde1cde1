// Software back end: drawing state, the high-resolution buffer, VRAM fills, copies and
// transfers, display output, and the table itself. The primitives are in the rasteriser's
// sources (gpu_sw_draw.cpp, gpu_sw_shaded_triangles.cpp, gpu_sw_textured_triangles.cpp,
// gpu_sw_rects.cpp, gpu_sw_texel_fetch.cpp), the wide surfaces in gpu_sw_wide.cpp.
#include "runtime/gpu/gpu_sw_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_internal.h"
#include "runtime/gpu/gpu_vram_dirty.h"

namespace sw {

// The one drawing state. The setters below store into it, and the VRAM and display functions take
// the VRAM pointer, scale and mask bits from it instead of from arguments, so a call's result
// depends on the setters that ran before it.
RasterState g_state;

} // namespace sw

using namespace sw;

namespace {

// The copy's high-resolution rows: S rows of up to 1024·S pixels, kept for the run so a
// copy allocates nothing.
uint16_t s_copy_block[4 * kGpuVramWidth * 4];

// The mask wraps any y, negative ones included, so callers may pass y + n without reducing it
// first: row 512 is row 0 and row -1 is row 511. Columns are not wrapped here; the caller masks x
// or splits the run.
inline uint16_t* vram_row(int y)
{
    return g_state.vram + size_t(y & kWrapY) * kGpuVramWidth;
}

// Unlike vram_row this does not wrap: y counts high-resolution rows and must already be below
// hr_h, which is why callers whose rows can run past the end take the remainder first. The buffer
// must exist.
inline uint16_t* hr_row(int y)
{
    return g_state.hr + size_t(y) * size_t(g_state.hr_w);
}

// Fills the S x S block of VRAM pixel (x, y) in the high-resolution buffer.
inline void hr_fill_block(int x, int y, uint16_t value)
{
    const int s = g_state.scale;
    for (int j = 0; j < s; ++j) {
        uint16_t* row = hr_row((y * s + j) % g_state.hr_h);
        for (int l = 0; l < s; ++l)
            row[(x * s + l) % g_state.hr_w] = value;
    }
}

// Rebuilds the whole high-resolution buffer from VRAM: one widened row, copied S times.
void hr_rebuild_from_vram()
{
    const int s = g_state.scale;
    for (int y = 0; y < kGpuVramHeight; ++y) {
        const uint16_t* src = vram_row(y);
        // Each native row y owns the rows y·S to y·S + S - 1. At S = 2, VRAM pixel (3, 5) lands in
        // columns 6 and 7 of rows 10 and 11.
        uint16_t* first = hr_row(y * s);
        for (int x = 0; x < kGpuVramWidth; ++x)
            for (int l = 0; l < s; ++l)
                first[x * s + l] = src[x];
        for (int j = 1; j < s; ++j)
            std::memcpy(hr_row(y * s + j), first, size_t(g_state.hr_w) * sizeof(uint16_t));
    }
}

// Converts n VRAM pixels into host pixels.
inline void convert_row(uint32_t* out, const uint16_t* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = sw_argb_from_15(in[i]);
}

// The pitch is in bytes, so the step is made on a byte pointer; adding it to the uint32_t pointer
// would move four times too far.
inline uint32_t* dst_row(uint32_t* dst, int pitch, int row)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(row) * size_t(pitch));
}

} // namespace

// ---------------------------------------------------------------------------------------
// State

void sw_renderer_init(uint16_t* vram)
{
    // Only the pointer is kept, so the array must outlive its use here. The scale, the
    // high-resolution buffer and the perspective count are left as they are; the scale has its own
    // call.
    g_state.vram = vram;
    g_state.tw_mask_x = g_state.tw_mask_y = g_state.tw_off_x = g_state.tw_off_y = 0;
    g_state.clip_x1 = 0;
    g_state.clip_y1 = 0;
    // The drawing area's corners are inclusive, hence the - 1: the default covers all of VRAM.
    g_state.clip_x2 = kGpuVramWidth - 1;
    g_state.clip_y2 = kGpuVramHeight - 1;
    g_state.semi_trans_enabled = 0;
    g_state.semi_trans_mode = 0;
    g_state.mask_set_bit = 0;
    g_state.mask_check_bit = 0;
    // 16 is what sw_set_color_modulation stores for a channel value of 128 (128 >> 3).
    g_state.mod_r = g_state.mod_g = g_state.mod_b = 16;
    g_state.raw_texture = 0;
    g_state.texture_filter = 0;
}

// Afterwards the high-resolution buffer exists exactly when the scale is above 1. The VRAM and
// display functions rely on that pairing when they test hr and then use scale, hr_w and hr_h.
void sw_renderer_set_scale(int scale)
{
    std::free(g_state.hr);
    g_state.hr = nullptr;
    wide_free_all();
    // Values out of range are clamped, not refused: 0 gives 1 and 8 gives 4. s_copy_block is sized
    // for 4, so a higher limit would need a larger block too.
    g_state.scale = std::clamp(scale, 1, 4);
    // Native dimensions are set first, so they already hold at scale 1 and when the allocation
    // below fails.
    g_state.hr_w = kGpuVramWidth;
    g_state.hr_h = kGpuVramHeight;
    if (g_state.scale > 1) {
        // At scale 4 this is 4096 x 2048 pixels of two bytes, 16 MiB.
        auto* buffer = static_cast<uint16_t*>(
            std::calloc(size_t(kGpuVramWidth) * g_state.scale * kGpuVramHeight * g_state.scale, sizeof(uint16_t)));
        if (buffer) {
            g_state.hr = buffer;
            g_state.hr_w = kGpuVramWidth * g_state.scale;
            g_state.hr_h = kGpuVramHeight * g_state.scale;
        } else {
            // Without memory the renderer carries on at native resolution. Callers learn of it
            // from sw_renderer_scale, since this function returns nothing.
            g_state.scale = 1;
        }
    }
}

int sw_renderer_scale()
{
    return g_state.scale;
}

void sw_set_texture_filter(int mode)
{
    g_state.texture_filter = mode != 0;
}

int sw_texture_filter()
{
    return g_state.texture_filter ? 1 : 0;
}

void sw_set_semi_transparency(int enabled, int mode)
{
    g_state.semi_trans_enabled = enabled != 0;
    // Only the low two bits count, so the stored mode is always 0 to 3.
    g_state.semi_trans_mode = mode & 3;
}

void sw_set_mask_bits(int set_mask, int check_mask)
{
    g_state.mask_set_bit = set_mask != 0;
    g_state.mask_check_bit = check_mask != 0;
}

// The word packs four 5-bit fields from bit 0 up: mask x, mask y, offset x, offset y. For example
// 0xC21 gives masks 1 and 1, offset x 3 and offset y 0. Bits 20 and above are ignored.
void sw_set_texture_window(uint32_t window)
{
    g_state.tw_mask_x = uint8_t(window & 31);
    g_state.tw_mask_y = uint8_t((window >> 5) & 31);
    g_state.tw_off_x = uint8_t((window >> 10) & 31);
    g_state.tw_off_y = uint8_t((window >> 15) & 31);
}

void sw_set_color_modulation(int r, int g, int b, int raw)
{
    // Eight bits become five, so the low three are lost: 128 to 135 all store 16, and 255 stores
    // 31. The & 255 drops higher bits rather than saturating, so 256 stores 0.
    g_state.mod_r = uint8_t((r & 255) >> 3);
    g_state.mod_g = uint8_t((g & 255) >> 3);
    g_state.mod_b = uint8_t((b & 255) >> 3);
    g_state.raw_texture = raw != 0;
}

int sw_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2)
{
    g_state.precise_x16[0] = x0;
    g_state.precise_y16[0] = y0;
    g_state.precise_x16[1] = x1;
    g_state.precise_y16[1] = y1;
    g_state.precise_x16[2] = x2;
    g_state.precise_y16[2] = y2;
    // The coordinates are stored even when valid is 0; this flag alone says whether they may be
    // used.
    g_state.precise_valid = valid != 0;
    return g_state.precise_valid;
}

int sw_set_perspective_triangle(int enabled, float q0, float q1, float q2)
{
    g_state.perspective_q[0] = q0;
    g_state.perspective_q[1] = q1;
    g_state.perspective_q[2] = q2;
    // All three weights must be above zero. One zero, negative or NaN weight fails its comparison
    // and turns perspective off for the whole triangle, and such a triangle is not counted.
    if (enabled && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f) {
        g_state.perspective_valid = 1;
        ++g_state.perspective_triangles;
    } else {
        g_state.perspective_valid = 0;
    }
    return g_state.perspective_valid;
}

int sw_perspective_triangle_count()
{
    return g_state.perspective_triangles;
}

void sw_set_draw_area(int x1, int y1, int x2, int y2)
{
    // Each corner is clamped by itself and the two are not put in order, so x1 may stay greater
    // than x2. sw_get_draw_area hands back these clamped values, not the ones passed in.
    g_state.clip_x1 = std::clamp(x1, 0, kGpuVramWidth - 1);
    g_state.clip_y1 = std::clamp(y1, 0, kGpuVramHeight - 1);
    g_state.clip_x2 = std::clamp(x2, 0, kGpuVramWidth - 1);
    g_state.clip_y2 = std::clamp(y2, 0, kGpuVramHeight - 1);
}

void sw_get_draw_area(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    // A null pointer skips that value, so a caller can ask for only some of the edges.
    if (x1)
        *x1 = g_state.clip_x1;
    if (y1)
        *y1 = g_state.clip_y1;
    if (x2)
        *x2 = g_state.clip_x2;
    if (y2)
        *y2 = g_state.clip_y2;
}

// The GPU adds the drawing offset to every vertex before it calls the table.
void sw_set_draw_offset(int, int) {}

// ---------------------------------------------------------------------------------------
// VRAM

void sw_fill_rect(int x, int y, int w, int h, uint16_t color)
{
    if (!g_state.vram || w <= 0 || h <= 0)
        return;
    // The origin is wrapped before the sizes are split, because the distances to the right and
    // bottom edges below need x and y inside VRAM.
    x &= kWrapX;
    y &= kWrapY;
    // A fill wider or taller than VRAM only paints the same pixels again.
    w = std::min(w, kGpuVramWidth);
    h = std::min(h, kGpuVramHeight);
    // Rows down to VRAM's last and then from its first, each from x to column 1023 and then
    // from column 0.
    const int first = std::min(w, kGpuVramWidth - x);
    // With x = 1000, w = 100, y = 500 and h = 20, first is 24 and top is 12: 24 columns from 1000
    // and 76 from column 0, on rows 500 to 511 and then on rows 0 to 7. Without a wrap the second
    // pair has zero rows. The mask bits and the drawing area are not consulted.
    const int top = std::min(h, kGpuVramHeight - y);
    for (const auto& [row, rows] : {std::pair{y, top}, std::pair{0, h - top}}) {
        fill_runs(vram_row(row) + x, kGpuVramWidth, rows, first, color);
        fill_runs(vram_row(row), kGpuVramWidth, rows, w - first, color);
    }
    // Each path here that changes VRAM also marks the rows it changed; a new one must do the same.
    gpu_vram_dirty_mark_rect(x, y, w, h);
    if (g_state.hr) {
        const int s = g_state.scale;
        const int col0 = x * s, cols = w * s;
        // The same split in high-resolution columns: head pixels up to the right edge, the rest
        // from column 0. Rows wrap through the remainder by hr_h.
        const int head = std::min(cols, g_state.hr_w - col0);
        for (int r = y * s; r < (y + h) * s; ++r) {
            uint16_t* row = hr_row(r % g_state.hr_h);
            fill_runs(row + col0, 0, 1, head, color);
            fill_runs(row, 0, 1, cols - head, color);
        }
    }
}

void sw_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h)
{
    if (!g_state.vram || w <= 0 || h <= 0)
        return;
    // The row buffer holds one VRAM row; a copy wider or taller than VRAM is cut to it.
    w = std::min(w, kGpuVramWidth);
    h = std::min(h, kGpuVramHeight);
    const int s = g_state.scale;
    const bool hires = g_state.hr != nullptr;
    // The mask bit is ORed into each pixel written, so with the setting off a source pixel still
    // keeps its own bit 15.
    const uint16_t set = g_state.mask_set_bit ? kMaskBit : 0;
    uint16_t line[kGpuVramWidth];
    const int block_w = w * s;
    // Rows are copied in ascending order and each is read in full before it is written. A sideways
    // overlap is therefore harmless within a row, but a copy to one row lower reads rows it has
    // just written: from row 0 to row 1, the first row repeats all the way down.
    for (int n = 0; n < h; ++n) {
        const int sy = (src_y + n) & kWrapY;
        const int dy = (dst_y + n) & kWrapY;
        const uint16_t* src_row = vram_row(sy);
        for (int k = 0; k < w; ++k)
            line[k] = src_row[(src_x + k) & kWrapX];
        if (hires) {
            for (int j = 0; j < s; ++j) {
                const uint16_t* hs = hr_row((sy * s + j) % g_state.hr_h);
                // The S rows are packed block_w pixels apart, not at the full buffer width. They
                // must be read before the write loop, which can overwrite the same high-resolution
                // rows.
                uint16_t* block = s_copy_block + size_t(j) * block_w;
                for (int k = 0; k < w; ++k) {
                    const int col = ((src_x + k) & kWrapX) * s;
                    for (int l = 0; l < s; ++l)
                        block[k * s + l] = hs[(col + l) % g_state.hr_w];
                }
            }
        }
        uint16_t* dst_row_ptr = vram_row(dy);
        for (int k = 0; k < w; ++k) {
            const int dx = (dst_x + k) & kWrapX;
            // The check looks at the destination's native pixel only. If that is masked, its whole
            // S x S block is kept too, so both buffers agree on which pixels were skipped.
            if (g_state.mask_check_bit && (dst_row_ptr[dx] & kMaskBit))
                continue;
            dst_row_ptr[dx] = uint16_t(line[k] | set);
            if (hires) {
                for (int j = 0; j < s; ++j) {
                    uint16_t* hd = hr_row(dy * s + j);
                    const uint16_t* block = s_copy_block + size_t(j) * block_w + size_t(k) * s;
                    for (int l = 0; l < s; ++l)
                        hd[dx * s + l] = uint16_t(block[l] | set);
                }
            }
        }
        // The row is noted even if the mask check skipped every pixel in it.
        gpu_vram_dirty_note_row(dy);
    }
}

void sw_vram_write(int x, int y, uint16_t value)
{
    if (!g_state.vram)
        return;
    x &= kWrapX;
    y &= kWrapY;
    // A plain store: neither mask setting applies to single pixels or to uploads.
    vram_row(y)[x] = value;
    gpu_vram_dirty_note_row(y);
    if (g_state.hr)
        hr_fill_block(x, y, value);
}

uint16_t sw_vram_read(int x, int y)
{
    if (!g_state.vram)
        return 0;
    return vram_row(y)[x & kWrapX];
}

void sw_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src)
{
    if (!src || !g_state.vram || w <= 0 || h <= 0)
        return;
    // A whole-VRAM upload is one copy, one mark and one rebuild of the high-resolution buffer,
    // rather than work per row.
    if (x == 0 && y == 0 && w == kGpuVramWidth && h == kGpuVramHeight) {
        std::memcpy(g_state.vram, src, size_t(kGpuVramWidth) * kGpuVramHeight * sizeof(uint16_t));
        gpu_vram_dirty_mark_all();
        if (g_state.hr)
            hr_rebuild_from_vram();
        return;
    }
    const int x0 = x & kWrapX, y0 = y & kWrapY;
    // The straight copies below need a rectangle that crosses neither edge once its origin is
    // wrapped. x0 = 1020 with w = 4 still fits; w = 8 does not and takes the pixel loop, which
    // writes columns 1020 to 1023 and then 0 to 3.
    const bool inside = x0 + w <= kGpuVramWidth && y0 + h <= kGpuVramHeight;
    if (!g_state.hr && inside) {
        for (int n = 0; n < h; ++n)
            std::memcpy(vram_row(y0 + n) + x0, src + size_t(n) * size_t(w), size_t(w) * sizeof(uint16_t));
        gpu_vram_dirty_mark_rect(x0, y0, w, h);
        return;
    }
    if (inside) {
        // Same result as the pixel-by-pixel path below: each row once into VRAM, widened
        // once into the first of its S high-resolution rows and copied to the others.
        const int s = g_state.scale;
        for (int n = 0; n < h; ++n) {
            const uint16_t* line = src + size_t(n) * size_t(w);
            std::memcpy(vram_row(y0 + n) + x0, line, size_t(w) * sizeof(uint16_t));
            uint16_t* first = hr_row((y0 + n) * s) + size_t(x0) * s;
            for (int k = 0; k < w; ++k)
                for (int l = 0; l < s; ++l)
                    first[k * s + l] = line[k];
            for (int j = 1; j < s; ++j)
                std::memcpy(hr_row((y0 + n) * s + j) + size_t(x0) * s, first, size_t(w) * s * sizeof(uint16_t));
            gpu_vram_dirty_note_row(y0 + n);
        }
        return;
    }
    for (int n = 0; n < h; ++n) {
        const int row = (y + n) & kWrapY;
        uint16_t* dst = vram_row(row);
        // Source rows are packed w pixels apart with no padding, even where the destination wraps.
        // If the rectangle is larger than VRAM, later source pixels overwrite earlier ones.
        const uint16_t* line = src + size_t(n) * size_t(w);
        for (int k = 0; k < w; ++k) {
            const int col = (x + k) & kWrapX;
            dst[col] = line[k];
            if (g_state.hr)
                hr_fill_block(col, row, line[k]);
        }
        gpu_vram_dirty_note_row(row);
    }
}

// Reads native VRAM alone, so the result does not depend on the internal scale. Output rows are
// packed w pixels apart, the layout sw_vram_transfer_in takes.
void sw_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst)
{
    if (!dst || !g_state.vram || w <= 0 || h <= 0)
        return;
    if (x == 0 && y == 0 && w == kGpuVramWidth && h == kGpuVramHeight) {
        std::memcpy(dst, g_state.vram, size_t(kGpuVramWidth) * kGpuVramHeight * sizeof(uint16_t));
        return;
    }
    const int x0 = x & kWrapX, y0 = y & kWrapY;
    if (x0 + w <= kGpuVramWidth && y0 + h <= kGpuVramHeight) {
        for (int n = 0; n < h; ++n)
            std::memcpy(dst + size_t(n) * size_t(w), vram_row(y0 + n) + x0, size_t(w) * sizeof(uint16_t));
        return;
    }
    for (int n = 0; n < h; ++n) {
        // vram_row wraps the row, so only the column needs a mask in the loop.
        const uint16_t* src = vram_row(y + n);
        uint16_t* line = dst + size_t(n) * size_t(w);
        for (int k = 0; k < w; ++k)
            line[k] = src[(x + k) & kWrapX];
    }
}

// ---------------------------------------------------------------------------------------
// Display output

int sw_render_display(uint32_t* dst, int pitch, int x, int y, int w, int h)
{
    if (!dst || !g_state.vram || w <= 0 || h <= 0 || pitch < 4)
        return 0;
    // Host pixels are four bytes, so pitch / 4 is the most a row can hold: a pitch of 1280 cuts w
    // = 640 to 320. The returned count uses the cut sizes.
    w = std::min({w, kGpuVramWidth, pitch / 4});
    h = std::min(h, kGpuVramHeight);
    const int x0 = x & kWrapX;
    const int head = std::min(w, kGpuVramWidth - x0);
    for (int i = 0; i < h; ++i) {
        const uint16_t* src = vram_row(y + i);
        uint32_t* out = dst_row(dst, pitch, i);
        // A picture that crosses the right edge goes on at column 0 of the same VRAM row. With x0
        // = 1000 and w = 320, head is 24 and the other 296 pixels come from the row's start.
        convert_row(out, src + x0, head);
        convert_row(out + head, src, w - head);
    }
    return w * h;
}

int sw_render_display_hires(uint32_t* dst, int pitch, int x, int y, int w, int h)
{
    // Without a high-resolution buffer the native picture is drawn instead, so the caller must
    // take its size from the result or the scale, not assume w·S x h·S.
    if (!g_state.hr || g_state.scale <= 1)
        return sw_render_display(dst, pitch, x, y, w, h);
    const int s = g_state.scale;
    if (!dst || w <= 0 || h <= 0 || pitch < 4)
        return 0;
    // The pitch limit applies after scaling, so it can cut through a native pixel's block. For 320
    // x 240 at S = 2 with a pitch of 2560, the output is 640 x 480 and the result is 307200.
    const int out_w = std::min(std::min(w, kGpuVramWidth) * s, pitch / 4);
    const int out_h = std::min(h, kGpuVramHeight) * s;
    const int col0 = (x & kWrapX) * s;
    const int head = std::min(out_w, g_state.hr_w - col0);
    const int row0 = (y & kWrapY) * s;
    for (int i = 0; i < out_h; ++i) {
        const uint16_t* src = hr_row((row0 + i) % g_state.hr_h);
        uint32_t* out = dst_row(dst, pitch, i);
        convert_row(out, src + col0, head);
        convert_row(out + head, src, out_w - head);
    }
    return out_w * out_h;
}

// ---------------------------------------------------------------------------------------
// The table

const GrBackend SW_BACKEND = {
    "software",
    sw_renderer_init,
    sw_renderer_set_scale,
    sw_renderer_scale,
    sw_set_texture_filter,
    sw_texture_filter,
    sw_set_semi_transparency,
    sw_set_mask_bits,
    sw_set_texture_window,
    sw_set_color_modulation,
    sw_set_precise_triangle,
    sw_set_perspective_triangle,
    sw_fill_rect,
    sw_copy_rect,
    sw_draw_flat_triangle,
    sw_draw_gouraud_triangle,
    sw_draw_textured_triangle,
    sw_draw_shaded_textured_triangle,
    sw_draw_flat_rect,
    sw_draw_textured_rect,
    sw_draw_textured_rect_scaled,
    sw_draw_line,
    sw_draw_shaded_line,
    sw_render_display,
    sw_render_display_hires,
    sw_vram_write,
    sw_vram_read,
    sw_vram_transfer_in,
    sw_vram_transfer_out,
    sw_set_draw_area,
    sw_get_draw_area,
    sw_set_draw_offset,
    sw_wide_configure,
    sw_wide_set_target,
    sw_wide_disable_target,
    sw_wide_clear,
    sw_wide_clear_margins,
    sw_render_wide_display,
    sw_wide_dump_full,
};
