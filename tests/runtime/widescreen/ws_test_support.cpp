/*
 * Puts the engine's process-wide settings back to known values through its own setters, and
 * through direct writes where a setting is a plain global. A test can then switch on just what it
 * needs, whatever ran before it.
 */
#include "tests/runtime/widescreen/ws_test_support.h"

#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/widescreen/ws_install.h"

namespace ws_test {

void reset_engine()
{
    widescreen_install_hooks();
    gpu_ws_configure(4, 3, 0, 0, 0);
    gpu_ws_set_full_2d(0);
    gpu_ws_set_gte_game_mode(0);
    gpu_ws_set_clear_reveal(0);
    gpu_ws_set_auto_ui_squash(0);
    gpu_ws_set_margin_override(-1);
    gpu_ws_set_cull_guard_pixels(0);
    gpu_ws_set_activation_guard_pixels(0);
    gpu_ws_set_auto_hooks(0, 0);
    gpu_ws_set_explicit_cull_sites(nullptr, 0, nullptr, 0, nullptr, 0);
    gpu_ws_set_slti_lower_cull_sites(nullptr, 0);
    gpu_ws_set_negsub_cull_sites(nullptr, 0);
    gpu_ws_set_vxrange_cull_sites(nullptr, 0);
    gpu_ws_set_depth_cull_sites(nullptr, 0);
    gpu_ws_set_plane_nx_sites(nullptr, 0);
    gpu_ws_set_xclip_load_sites(nullptr, 0);
    gpu_ws_set_cull_keep_sites(nullptr, nullptr, nullptr, 0);
    gpu_ws_set_signed_x_bound_sites(nullptr, nullptr, 0);
    psx_ws_set_backdrop_sites(nullptr, 0);
    const i32 widths[] = {320, 321}, heights[] = {224, 241};
    gpu_ws_set_cull_imms(widths, 2, heights, 2);
    gpu_ws_set_aspect_cone(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0,
                           nullptr, nullptr, nullptr);
    gpu_ws_set_angle_sites(nullptr, nullptr, 0);
    gpu_ws_set_gameplay_state_gate(0, nullptr, 0);
    // These fields are written directly because gpu_ws_set_local_viewport can also change the
    // renderer's wide target.
    g_ws.local_viewport_cfg = 0;
    g_ws.local_viewport_slot = 0;
    g_ws.force_2d_env = -1;
    gpu_ws_set_nw_backdrop(0);
    gpu_ws_set_nw_flat_backdrop(0);
    gpu_ws_set_nw_phase_backdrop(0);
    gpu_ws_set_nw_hud_corners(0);
    gpu_ws_set_nw_hud_tag_rects(0);
    gpu_ws_set_nw_textured_edges(0, 0);
    gpu_ws_set_nw_left_hud_packet_range(0, 0);
    // The selection is plain global state that a test can leave set; a leftover mode would go on
    // deciding which primitives count as backdrop.
    g_dbg_mode = 0;
    g_dbg_lo = g_dbg_hi = 0;
    g_dbg_clut = 0;
    gpu_ws_bg2d_configure(i32(0x800971F8), i32(0x800A21B8), i32(0x800CD338), i32(0x8008EC10), 64, 3, 84, 1000);
    gpu_ws_bg2d_set_parent_links(1);
    gpu_ws_qmv6_set_freshfix(1);
}

} // namespace ws_test
