// Inert stand-ins for the modules the GPU calls that are not linked yet: the widescreen
// engine (with what the renderers ask of it), the OpenGL back end, the mod runtime, the
// netplay layer, PGXP and the GTE's precision control. Each
// definition is weak, so the owner's own definition replaces it as soon as the owner is
// linked in; a group is deleted here when its owner lands. They answer as if their
// feature were off: widescreen mode 0 with a 1:1 ratio, no precise vertices, no patches.
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_pgxp_services.h"
#include "runtime/render/gpu_render.h"
#include "runtime/render/ws_render_services.h"

#include <algorithm>

#define PSX_STAND_IN __attribute__((weak))

// ---- Widescreen engine: settings, bookkeeping and queries ----
PSX_STAND_IN int ws_mode = 0;
PSX_STAND_IN int ws_xnum = 1;
PSX_STAND_IN int ws_xden = 1;
PSX_STAND_IN u32 ws_anchor_addr = 0;
PSX_STAND_IN u8 ws_hud_sprt = 0;
PSX_STAND_IN int ws_nw_backdrop = 0;
PSX_STAND_IN int ws_clear_reveal = 0;
PSX_STAND_IN int ws_precise_nclip_cfg = 0;
PSX_STAND_IN u32 ws_last_3d_stamp = 0;
PSX_STAND_IN u32 ws_ovh_frame = 0xFFFFFFFFu;
PSX_STAND_IN u32 ws_ovh_count = 0;
PSX_STAND_IN u32 ws_ovh_prev = 0;
PSX_STAND_IN u32 ws_last_ovh_stamp = 0;
PSX_STAND_IN u32 ws_sust_ovh_stamp = 0;
PSX_STAND_IN u32 s_bg_phase_frame = 0xFFFFFFFFu;
PSX_STAND_IN int s_bg_phase_over = 0;
PSX_STAND_IN u32 s_ws_fmv_frame_cache = 0xFFFFFFFFu;
PSX_STAND_IN int s_ws_fmv_cached = 0;
PSX_STAND_IN int ws_census_on = 1;
PSX_STAND_IN WsCensusRecord* ws_census = nullptr;
PSX_STAND_IN u64 ws_census_seq = 0;

PSX_STAND_IN int gpu_ws_present_native_43() { return 0; }
PSX_STAND_IN int psx_ws_prim_is_tagged() { return 0; }
PSX_STAND_IN int ws_disp_w() { return gpu_display_width_or_320(); }
PSX_STAND_IN int ws_disp_x() { return 0; }
PSX_STAND_IN int ws_nw_offset() { return 0; }
PSX_STAND_IN int ws_nw_hud_shift(int, int) { return 0; }
PSX_STAND_IN void ws_nw_hud_shift_vertices(i32*) {}
PSX_STAND_IN int ws_tagged_anchor(i32*) { return 0; }
PSX_STAND_IN void ws_auto_ui_transform_quad(i32*, i32*) {}
PSX_STAND_IN int ws_auto_ui_transform_rect(i32*, i32, i32*, i32) { return 0; }
PSX_STAND_IN int ws_sprt_fixed_transform(i32*, i32, i32) { return 0; }
PSX_STAND_IN void ws_nw_backdrop_stretch_quad(i32*, i32*) {}
PSX_STAND_IN int ws_local_viewport_layout(int*, int*, int*, int*) { return 0; }
PSX_STAND_IN int ws_local_viewport_draw_target(i32*) { return 0; }
PSX_STAND_IN int ws_display_viewport_draw_target(i32*) { return 0; }
PSX_STAND_IN void ws_nw_sync_target() {}

// A geometric question with one answer whether widescreen is on or off: the four
// vertices are the four distinct corners of their bounding box, in any order.
PSX_STAND_IN int ws_axis_aligned_quad(const i32 xs[4], const i32 ys[4])
{
    const i32 x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const i32 y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    if (x0 == x1 || y0 == y1)
        return 0;
    int seen = 0;
    for (int k = 0; k < 4; ++k) {
        if ((xs[k] != x0 && xs[k] != x1) || (ys[k] != y0 && ys[k] != y1))
            return 0;
        seen |= 1 << ((xs[k] == x1 ? 1 : 0) | (ys[k] == y1 ? 2 : 0));
    }
    return seen == 0xF ? 1 : 0;
}

// What the renderers ask of the widescreen engine.
PSX_STAND_IN int psx_ws_prim_in_backdrop() { return 0; }
PSX_STAND_IN int g_ws_bd_stretch_on = 1;
PSX_STAND_IN int g_ws_bd_stretch_pct = 0;

// ---- OpenGL back end: not available ----
PSX_STAND_IN const GrBackend* gl_backend_get() { return nullptr; }

// ---- Mods, netplay ----
PSX_STAND_IN void mod_runtime_on_vblank() {}
PSX_STAND_IN u32 psx_netplay_rb_sticky_bb_pc() { return 0; }
