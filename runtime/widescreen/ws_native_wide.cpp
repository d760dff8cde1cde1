// The native-wide surface. In native-wide mode the game keeps drawing its 4:3 picture into
// VRAM and the renderer draws every primitive a second time into a wide surface that
// shadows the display buffer being drawn. Here: which display buffer that is (it follows
// the game's double buffering through the drawing area) and how wide its surface is, the
// split-screen local viewport, the stretch of full-screen backdrops across the surface,
// the backdrop x sites, and HUD elements moved out to the wide edges.
#include <algorithm>

#include "runtime/gpu/gpu_render.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/gpu/ws_render_services.h"

// The switches (set once at start-up, the tag-rect switch by the diagnostics) are members
// of g_ws.

// ---- What the interpreter writes at backdrop sites ----
u32 g_ws_backdrop_lo = 0;
u32 g_ws_backdrop_hi = 0;
i32 g_ws_bd_from_interp = 0;

namespace {

// How close to the picture's edges a quad must reach to count as a full-screen backdrop,
// and how tall it must be.
constexpr i32 kBackdropEdgeSlack = 24;
constexpr i32 kBackdropMinHeight = 64;

struct LocalLayout {
    bool applies;
    int base, half, wide;
};

LocalLayout local_layout()
{
    LocalLayout l{};
    l.applies = ws_local_viewport_layout(&l.base, &l.half, &l.wide, nullptr) != 0;
    return l;
}

bool overlaps_draw_area(i64 x, i64 y, i64 w, i64 h)
{
    const GpuState& g = g_gpu;
    return i64(g.draw_area_left) < x + w && i64(g.draw_area_right) >= x && i64(g.draw_area_top) < y + h &&
           i64(g.draw_area_bottom) >= y;
}

// Halves of the rounding term take the sign of the numerator: (n +- d/2) / d, truncating.
i64 div_round(i64 numerator, i64 denominator)
{
    const i64 half = denominator / 2;
    return (numerator + (numerator >= 0 ? half : -half)) / denominator;
}

// x stretched about centre from width w to width w + 2 * extra.
i32 stretch_about(i64 x, i64 centre, i64 w, i64 extra)
{
    return i32(centre + div_round((x - centre) * (w + 2 * extra), w));
}

} // namespace

// ---- Setters ----

void gpu_ws_set_nw_backdrop(int on)
{
    g_ws.nw_backdrop = on != 0;
}

void gpu_ws_set_nw_flat_backdrop(int on)
{
    g_ws.nw_flat_backdrop = on != 0;
}

void gpu_ws_set_nw_phase_backdrop(int on)
{
    g_ws.nw_phase_backdrop = on != 0;
}

void gpu_ws_set_nw_hud_corners(int on)
{
    g_ws.nw_hud_corners = on != 0;
}

int gpu_ws_set_nw_hud_tag_rects(int on)
{
    g_ws.nw_hud_tag_rects = on != 0;
    return g_ws.nw_hud_tag_rects;
}

void gpu_ws_set_nw_textured_edges(int on, int percent)
{
    g_ws.nw_textured_edges = on != 0;
    g_ws_tex_edge_pct = percent;
}

void gpu_ws_set_nw_left_hud_packet_range(u32 lo, u32 hi)
{
    g_ws.nw_left_hud_packet_lo = lo & kPhysMask;
    g_ws.nw_left_hud_packet_hi = hi & kPhysMask;
}

int gpu_ws_nw_flat_backdrop_enabled()
{
    return g_ws.nw_flat_backdrop;
}

// ---- The wide target ----

int ws_local_viewport_draw_target(i32* out)
{
    const LocalLayout l = local_layout();
    if (!l.applies)
        return 0;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    if (!overlaps_draw_area(l.base, info.display_y, l.half, info.height))
        return 0;
    if (out)
        *out = l.base;
    return 1;
}

int ws_display_viewport_draw_target(i32* out)
{
    if (!ws_native_wide_active())
        return 0;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    if (info.disabled || info.depth24 || info.width <= 0 || info.height <= 0)
        return 0;
    if (!overlaps_draw_area(info.display_x, info.display_y, info.width, info.height))
        return 0;
    if (out)
        *out = info.display_x;
    return 1;
}

void ws_nw_sync_target()
{
    if (g_ws.mode != 2 || gpu_ws_present_native_43()) {
        gr_wide_disable_target();
        return;
    }
    const LocalLayout l = local_layout();
    const int offset = ws_nw_offset();
    gr_wide_configure(l.applies ? l.wide : ws_disp_w() + 2 * offset, offset);
    i32 base = 0;
    if (ws_local_viewport_draw_target(&base)) {
        gr_wide_set_target(base);
        return;
    }
    if (!g_ws.local_viewport_cfg) {
        if (ws_display_viewport_draw_target(&base)) {
            gr_wide_set_target(base);
            return;
        }
        // A buffer the game has displayed before is a wide target while it is drawn.
        const GpuState& g = g_gpu;
        for (u32 i = 0; i < g.ws_fb_n && i < 4; ++i) {
            if (g.ws_fb_base[i] == g.draw_area_left) {
                gr_wide_set_target(int(g.ws_fb_base[i]));
                return;
            }
        }
    }
    gr_wide_disable_target();
}

void gpu_ws_set_local_viewport(int enable, int local_slot)
{
    g_ws.local_viewport_cfg = enable != 0;
    g_ws.local_viewport_slot = local_slot == 1;
    ws_nw_sync_target();
}

int ws_nw_present_width()
{
    const LocalLayout l = local_layout();
    if (l.applies)
        return l.wide;
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    return (info.width ? info.width : 320) + 2 * ws_nw_offset();
}

// ---- Backdrops ----

void ws_nw_backdrop_stretch_quad(i32 xs[4], i32 ys[4])
{
    const int o = ws_nw_offset();
    if (o <= 0)
        return;
    const LocalLayout l = local_layout();
    const i64 base = l.applies ? l.base : 0;
    const i64 w = l.applies ? l.half : ws_hud_reference_width();
    if (w <= 0)
        return;
    const auto [x_lo, x_hi] = std::minmax_element(xs, xs + 4);
    const auto [y_lo, y_hi] = std::minmax_element(ys, ys + 4);
    const i32 x0 = *x_lo, x1 = *x_hi, y0 = *y_lo, y1 = *y_hi;
    if (x0 > base + kBackdropEdgeSlack || x1 < base + w - kBackdropEdgeSlack || y1 - y0 < kBackdropMinHeight)
        return;
    // Every corner must sit at a corner of the box: a quad that only spans the screen (a
    // slanted strip, a diamond) is not a backdrop.
    for (int k = 0; k < 4; ++k) {
        const bool at_side = xs[k] - x0 <= kBackdropEdgeSlack || x1 - xs[k] <= kBackdropEdgeSlack;
        const bool at_end = ys[k] - y0 <= kBackdropEdgeSlack || y1 - ys[k] <= kBackdropEdgeSlack;
        if (!at_side || !at_end)
            return;
    }
    const i64 centre = base + w / 2;
    for (int k = 0; k < 4; ++k)
        xs[k] = stretch_about(xs[k], centre, w, o);
}

int psx_ws_backdrop_x(int x)
{
    const i64 v = i16(x);
    const int w = ws_disp_w();
    if (w <= 0)
        return x;
    const i64 base = ws_local_base_x();
    if (ws_native_wide_active())
        return stretch_about(v, base + w / 2, w, ws_nw_offset());
    if (ws_squash_active()) {
        // Squashed about the centre, as the 3D world is.
        const i64 c = base + w / 2;
        return i32(c + div_round((v - c) * g_ws.xnum, g_ws.xden));
    }
    return x;
}

// ---- HUD shift ----

int ws_nw_hud_shift(int x, int width)
{
    if (!ws_native_wide_active() || !ws_aspect_wider_than_43())
        return 0;
    const int g = ws_nw_offset();
    if (g <= 0)
        return 0;
    const u32 src = ws_current_src();
    const u32 lo = g_ws.nw_left_hud_packet_lo, hi = g_ws.nw_left_hud_packet_hi;
    const bool in_hud_packets = src != kWsNoSource && lo < hi && lo <= (src & kPhysMask) && (src & kPhysMask) < hi;
    if (!in_hud_packets && !g_ws.nw_hud_corners)
        return 0;
    if (g_ws.anchor_addr != 0 && !g_ws.nw_hud_tag_rects && psx_ws_prim_is_tagged())
        return 0;
    const LocalLayout l = local_layout();
    const i64 left = l.applies ? i64(x) - l.base : x;
    const i64 d = ws_hud_reference_width();
    const i64 c = 6 * left + 3 * i64(width);
    if (c < 2 * d)
        return -g;
    if (c > 4 * d)
        return g;
    return 0;
}

void ws_nw_hud_shift_vertices(i32 xs[3])
{
    if (!ws_native_wide_active())
        return;
    const auto [lo, hi] = std::minmax_element(xs, xs + 3);
    const int s = ws_nw_hud_shift(*lo, *hi - *lo);
    if (s != 0)
        for (int k = 0; k < 3; ++k)
            xs[k] += s;
}
