// The software rasteriser's passes: the high-resolution and wide targets, the backdrop
// stretch and the triangle vertices of each pass, and the texel limits of the filtered
// fetch, shared by the drawing operations (gpu_sw_draw.cpp) and the textured triangles'
// (gpu_sw_textured_triangles.cpp).
#pragma once

#include "runtime/gpu/gpu_sw_raster_steps.h"

namespace {

SwRasterTarget hires_target()
{
    const int s = g_state.scale;
    return SwRasterTarget{g_state.hr,           g_state.hr_w,         g_state.hr_h,
                          s,              s * g_state.clip_x1,  s * g_state.clip_y1,
                          s * (g_state.clip_x2 + 1) - 1, s * (g_state.clip_y2 + 1) - 1};
}

// The wide pass ignores the drawing area horizontally, so primitives drawn into the
// display buffer reach the margins beside it.
SwRasterTarget wide_target()
{
    const int s = g_state.scale;
    return SwRasterTarget{g_state.wide_cur, g_state.wide_w * s, kGpuVramHeight * s, s, 0, s * g_state.clip_y1,
                          g_state.wide_w * s - 1, s * (g_state.clip_y2 + 1) - 1};
}

inline bool hires_pass()
{
    return g_state.scale > 1 && g_state.hr;
}

inline bool wide_pass()
{
    return g_state.wide_cur != nullptr;
}

// S * p / 65536 of a 16.16 value, rounded half away from zero.
inline int scale_precise(int s, int32_t p)
{
    const int64_t n = int64_t(s) * p;
    return n >= 0 ? int((n + 32768) >> 16) : -int((32768 - n) >> 16);
}

// The backdrop stretch of the wide pass: x -> R(c + (x - c) * f) about the display
// buffer's centre. Asks the widescreen engine only while stretching is allowed.
struct Stretch {
    bool on = false;
    float centre = 0.0f;
    float factor = 1.0f;

    int apply(int x) const { return round_half_away(centre + (float(x) - centre) * factor); }
};

Stretch backdrop_stretch()
{
    Stretch st;
    if (!g_ws_bd_stretch_on || g_state.wide_w <= 0)
        return st;
    if (g_ws_hooks.prim_in_backdrop() == 0)
        return st;
    const int display = g_state.wide_w - 2 * g_state.wide_off;
    if (display <= 0)
        return st;
    st.on = true;
    st.centre = float(g_state.wide_cur_base) + float(display) / 2.0f;
    st.factor = g_ws_bd_stretch_pct > 0 ? float(g_ws_bd_stretch_pct) / 100.0f
                                        : float(g_state.wide_w) / float(display);
    return st;
}

// Target vertices of a triangle in the high-resolution and wide passes.
struct PassVerts {
    int x[3], y[3];
};

PassVerts hires_verts(const int xs[3], const int ys[3])
{
    PassVerts p;
    const int s = g_state.scale;
    for (int i = 0; i < 3; ++i) {
        p.x[i] = g_state.precise_valid ? scale_precise(s, g_state.precise_x16[i]) : s * xs[i];
        p.y[i] = g_state.precise_valid ? scale_precise(s, g_state.precise_y16[i]) : s * ys[i];
    }
    return p;
}

PassVerts wide_verts(const int xs[3], const int ys[3])
{
    PassVerts p = hires_verts(xs, ys);
    const int s = g_state.scale;
    const int shift = g_state.wide_off - g_state.wide_cur_base;
    const Stretch st = backdrop_stretch();
    for (int i = 0; i < 3; ++i) {
        if (g_state.precise_valid)
            p.x[i] = s * shift + scale_precise(s, g_state.precise_x16[i]);
        else if (st.on)
            p.x[i] = s * (shift + st.apply(xs[i]));
        else
            p.x[i] = s * (xs[i] + shift);
    }
    return p;
}

void clear_triangle_extras()
{
    g_state.precise_valid = 0;
    g_state.perspective_valid = 0;
}

// Limits of one axis from (lo, hi): the same 256-texel block keeps them, otherwise the
// whole 0-255 range.
void store_limits(int axis, int lo, int hi)
{
    if ((lo >> 8) == (hi >> 8)) {
        g_state.uv_lim[axis] = lo & 255;
        g_state.uv_lim[axis + 2] = hi & 255;
    } else {
        g_state.uv_lim[axis] = 0;
        g_state.uv_lim[axis + 2] = 255;
    }
}

} // namespace
