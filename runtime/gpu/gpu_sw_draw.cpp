// Software rasteriser: the drawing operations of flat and Gouraud triangles, rectangles and
// lines, and the wide surfaces' tiles (those of textured triangles are in
// gpu_sw_textured_triangles.cpp). Each draws its primitive into up to three targets: VRAM at
// native resolution (always), the high-resolution buffer (S > 1) and the current wide
// surface (gpu_sw_passes.h). The pixel rules are the same in every target: clip, mask check,
// source colour, semi-transparency, store with the set-mask bit (gpu_sw_raster_steps.h).
// Colours stay 5 bits per channel and nothing is dithered.
//
// This file is compiled without FP contraction: the float interpolation of texture
// coordinates and colours must give the same bits in every build, because VRAM drawn
// here is what savestates, screenshots and machines in lockstep compare. Vectorised loops are fine
// (the same IEEE operations lane by lane); fused or reassociated arithmetic is not.

#include "runtime/gpu/gpu_sw_passes.h"

namespace {

void rect_limits_axis(int axis, int a, int b)
{
    int lo = std::min(a, b), hi = std::max(a, b);
    if (b > a && lo < hi)
        --hi;
    else if (b < a && lo < hi)
        ++lo;
    store_limits(axis, lo, hi);
}

void set_rect_limits(int ua, int ub, int va, int vb)
{
    if (!g_state.texture_filter)
        return;
    rect_limits_axis(0, ua, ub);
    rect_limits_axis(1, va, vb);
}

} // namespace

void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color)
{
    if (!g_state.vram)
        return;
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    raster_flat_triangle(vram_target(), x0, y0, x1, y1, x2, y2, color);
    if (hires_pass()) {
        const PassVerts p = hires_verts(xs, ys);
        raster_flat_triangle(hires_target(), p.x[0], p.y[0], p.x[1], p.y[1], p.x[2], p.y[2], color);
    }
    if (wide_pass()) {
        const PassVerts p = wide_verts(xs, ys);
        raster_flat_triangle(wide_target(), p.x[0], p.y[0], p.x[1], p.y[1], p.x[2], p.y[2], color);
    }
    clear_triangle_extras();
}

void sw_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2)
{
    if (!g_state.vram)
        return;
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    raster_gouraud_triangle(vram_target(), x0, y0, c0, x1, y1, c1, x2, y2, c2);
    if (hires_pass()) {
        const PassVerts p = hires_verts(xs, ys);
        raster_gouraud_triangle(hires_target(), p.x[0], p.y[0], c0, p.x[1], p.y[1], c1, p.x[2], p.y[2], c2);
    }
    if (wide_pass()) {
        const PassVerts p = wide_verts(xs, ys);
        raster_gouraud_triangle(wide_target(), p.x[0], p.y[0], c0, p.x[1], p.y[1], c1, p.x[2], p.y[2], c2);
    }
    clear_triangle_extras();
}

namespace {

// The stretched span [x0', x1') of a rectangle from x of width w, in native columns.
void stretched_span(const Stretch& st, int x, int w, int& sx0, int& sx1)
{
    sx0 = st.apply(x);
    sx1 = st.apply(x + w);
}

} // namespace

void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t color)
{
    if (!g_state.vram)
        return;
    raster_flat_rect(vram_target(), x, y, w, h, color);
    const int s = g_state.scale;
    if (hires_pass())
        raster_flat_rect(hires_target(), s * x, s * y, s * w, s * h, color);
    if (wide_pass()) {
        const SwRasterTarget t = wide_target();
        const int base = g_state.wide_cur_base, margin = g_state.wide_off;
        const int display = g_state.wide_w - 2 * margin;
        if (x <= base && display >= 1 && int64_t(x) + w - base >= display) {
            raster_flat_rect(t, 0, s * y, s * g_state.wide_w, s * h, color);
        } else {
            const Stretch st = backdrop_stretch();
            if (st.on) {
                int sx0, sx1;
                stretched_span(st, x, w, sx0, sx1);
                raster_flat_rect(t, s * (margin - base + sx0), s * y, s * (sx1 - sx0), s * h, color);
            } else {
                raster_flat_rect(t, s * (x + margin - base), s * y, s * w, s * h, color);
            }
        }
    }
}

namespace {

[[gnu::noinline]] void textured_rect_passes(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x,
                                            uint16_t clut_y, uint16_t tpage)
{
    set_rect_limits(u0, u0 + w, v0, v0 + h);
    raster_vram_textured_rect(x, y, w, h, u0, v0, clut_x, clut_y, tpage);
    const int s = g_state.scale;
    if (hires_pass())
        raster_textured_rect(hires_target(), s * x, s * y, s * w, s * h, u0, v0, clut_x, clut_y, tpage);
    if (wide_pass()) {
        const SwRasterTarget t = wide_target();
        const int shift = g_state.wide_off - g_state.wide_cur_base;
        const Stretch st = backdrop_stretch();
        if (st.on) {
            int sx0, sx1;
            stretched_span(st, x, w, sx0, sx1);
            if (s * (sx1 - sx0) > 0 && s * h > 0)
                raster_textured_rect_scaled(t, s * (shift + sx0), s * y, s * (sx1 - sx0), s * h, u0,
                                            v0, u0 + w, v0 + h, clut_x, clut_y, tpage);
        } else {
            raster_textured_rect(t, s * (x + shift), s * y, s * w, s * h, u0, v0, clut_x, clut_y, tpage);
        }
    }
}

// The commonest draw, into VRAM alone and unfiltered (no limits to set), handed on whole;
// drawing into VRAM changes neither pass. A 16 x 16 one, the commonest of all, goes straight
// to its own tests.
[[gnu::always_inline]] inline void draw_textured_rect(int x, int y, int w, int h, int u0, int v0, uint32_t clut,
                                                      uint16_t tpage)
{
    if (!g_state.texture_filter && !hires_pass() && !wide_pass()) {
        if (w == 16 && h == 16)
            raster_vram_rect16(x, y, u0, v0, clut, tpage);
        else
            raster_vram_textured_rect(x, y, w, h, u0, v0, uint16_t(clut), uint16_t(clut >> 16), tpage);
    } else
        textured_rect_passes(x, y, w, h, u0, v0, uint16_t(clut), uint16_t(clut >> 16), tpage);
}

} // namespace

void sw_draw_textured_rect(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x,
                           uint16_t clut_y, uint16_t tpage)
{
    if (!g_state.vram)
        return;
    draw_textured_rect(x, y, w, h, u0, v0, uint32_t(clut_x) | uint32_t(clut_y) << 16, tpage);
}

void sw_draw_textured_tile(int x, int y, int size, uint32_t state, uint32_t clut, uint32_t page_uv)
{
    // The modulation and blending exactly as sw_set_color_modulation and
    // sw_set_semi_transparency store them, set before the VRAM test as they are.
    // Each colour byte's top five bits, (c & 255) >> 3, all three in one shift.
    const uint32_t mod = (state >> 3) & 0x1F1F1Fu;
    g_state.mod_r = uint8_t(mod);
    g_state.mod_g = uint8_t(mod >> 8);
    g_state.mod_b = uint8_t(mod >> 16);
    g_state.raw_texture = ((state >> 24) & 1) != 0;
    g_state.semi_trans_enabled = ((state >> 25) & 1) != 0;
    g_state.semi_trans_mode = (state >> 26) & 3;
    if (!g_state.vram)
        return;
    const int u0 = int((page_uv >> 16) & 0xFF), v0 = int(page_uv >> 24);
    const uint16_t tpage = uint16_t(page_uv);
    // Then the draw as sw_draw_textured_rect makes it.
    draw_textured_rect(x, y, size, size, u0, v0, clut, tpage);
}

void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    if (!g_state.vram)
        return;
    set_rect_limits(u0, u1, v0, v1);
    raster_textured_rect_scaled(vram_target(), x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, tpage);
    const int s = g_state.scale;
    if (hires_pass() && s * w >= 1 && s * h >= 1)
        raster_textured_rect_scaled(hires_target(), s * x, s * y, s * w, s * h, u0, v0, u1, v1,
                                    clut_x, clut_y, tpage);
    if (wide_pass()) {
        const SwRasterTarget t = wide_target();
        const int shift = g_state.wide_off - g_state.wide_cur_base;
        const Stretch st = backdrop_stretch();
        if (st.on) {
            int sx0, sx1;
            stretched_span(st, x, w, sx0, sx1);
            if (s * (sx1 - sx0) > 0 && s * h > 0)
                raster_textured_rect_scaled(t, s * (shift + sx0), s * y, s * (sx1 - sx0), s * h, u0,
                                            v0, u1, v1, clut_x, clut_y, tpage);
        } else {
            raster_textured_rect_scaled(t, s * (x + shift), s * y, s * w, s * h, u0, v0, u1, v1,
                                        clut_x, clut_y, tpage);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Lines

namespace {

// Longer than any line the GPU sends (it drops lines wider than 1023 or taller than 511);
// a longer one is not drawn rather than stepped for billions of points.
constexpr int64_t kMaxLineExtent = 4096;

template <int B, bool C>
void line_point(int x, int y, uint16_t color, uint16_t set, bool hires, bool wide)
{
    if (x >= g_state.clip_x1 && x <= g_state.clip_x2 && y >= g_state.clip_y1 && y <= g_state.clip_y2 && x >= 0 &&
        x < kGpuVramWidth && y >= 0 && y < kGpuVramHeight) {
        if (put_px<B, C>(g_state.vram + size_t(y) * kGpuVramWidth + x, color, set))
            gpu_vram_dirty_note_row(y);
    }
    const int s = g_state.scale;
    if (hires) {
        const SwRasterTarget t = hires_target();
        for (int j = 0; j < s; ++j) {
            const int64_t py = int64_t(s) * y + j;
            if (py < 0 || py >= t.height || py < t.clip_y1 || py > t.clip_y2)
                continue;
            for (int l = 0; l < s; ++l) {
                const int64_t px = int64_t(s) * x + l;
                if (px < 0 || px >= t.width || px < t.clip_x1 || px > t.clip_x2)
                    continue;
                put_px<B, C>(target_row(t, int(py)) + px, color, set);
            }
        }
    }
    if (wide) {
        const SwRasterTarget t = wide_target();
        const int64_t wx = int64_t(s) * (int64_t(x) + g_state.wide_off - g_state.wide_cur_base);
        for (int j = 0; j < s; ++j) {
            const int64_t py = int64_t(s) * y + j;
            if (py < 0 || py >= t.height || py < t.clip_y1 || py > t.clip_y2)
                continue;
            for (int l = 0; l < s; ++l) {
                const int64_t px = wx + l;
                if (px < 0 || px >= t.width)
                    continue;
                put_px<B, C>(target_row(t, int(py)) + px, color, set);
            }
        }
    }
}

// Bresenham from (x0, y0) to (x1, y1), both ends drawn; colour_at(k, n) gives the colour of
// step k of n.
template <class ColourAt>
void draw_line_points(int x0, int y0, int x1, int y1, ColourAt&& colour_at)
{
    if (!g_state.vram)
        return;
    const int64_t dx = x1 > x0 ? int64_t(x1) - x0 : int64_t(x0) - x1;
    const int64_t dy = y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
    if (dx > kMaxLineExtent || dy > kMaxLineExtent)
        return;
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int n = int(std::max<int64_t>({dx, dy, 1}));
    const uint16_t set = set_bit();
    const bool hires = hires_pass(), wide = wide_pass();
    with_pixel_mode([&]<int B, bool C>() {
        int64_t err = dx - dy;
        int x = x0, y = y0;
        for (int k = 0;; ++k) {
            line_point<B, C>(x, y, colour_at(k, n), set, hires, wide);
            if (x == x1 && y == y1)
                break;
            const int64_t e2 = 2 * err;
            if (e2 >= -dy) {
                err -= dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    });
}

} // namespace

void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t color)
{
    draw_line_points(x0, y0, x1, y1, [color](int, int) { return color; });
}

void sw_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1)
{
    const int a[3] = {c0 & 31, (c0 >> 5) & 31, (c0 >> 10) & 31};
    const int d[3] = {(c1 & 31) - a[0], ((c1 >> 5) & 31) - a[1], ((c1 >> 10) & 31) - a[2]};
    draw_line_points(x0, y0, x1, y1, [&](int k, int n) {
        const int r = a[0] + (k * d[0]) / n;
        const int g = a[1] + (k * d[1]) / n;
        const int b = a[2] + (k * d[2]) / n;
        return uint16_t(r | (g << 5) | (b << 10));
    });
}

// ---------------------------------------------------------------------------------------
// Wide tile

void sw_wide_emit_tile(int band_y, int x, int y, int u0, int v0, uint16_t clut_x, uint16_t clut_y,
                       uint16_t tpage, uint32_t rgb, int semi, int mode, int raw)
{
    if (!g_state.wide_cur)
        return;
    g_state.mod_r = uint8_t((rgb >> 3) & 31);
    g_state.mod_g = uint8_t((rgb >> 11) & 31);
    g_state.mod_b = uint8_t((rgb >> 19) & 31);
    g_state.raw_texture = raw != 0;
    g_state.semi_trans_enabled = semi != 0;
    g_state.semi_trans_mode = mode & 3;
    const int s = g_state.scale;
    const SwRasterTarget t{g_state.wide_cur, g_state.wide_w * s, kGpuVramHeight * s, s, 0, s * band_y,
                           g_state.wide_w * s - 1, s * (band_y + 240) - 1};
    raster_textured_rect(t, s * (x + g_state.wide_off - g_state.wide_cur_base), s * y, 16 * s, 16 * s, u0, v0,
                         clut_x, clut_y, tpage);
}
