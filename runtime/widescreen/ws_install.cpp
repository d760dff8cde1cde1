/*
 * Stores the addresses of widescreen functions in two global records, g_ws_hooks and
 * g_device_ports, so that code holding those records can call them through pointers. It is a
 * single run of plain assignments with no branches, and it calls none of the functions it
 * installs.
 */
#include "runtime/widescreen/ws_install.h"

#include "runtime/gpu/ws_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_interp.h"

// Running it again stores the same pointers, and the order of the assignments does not matter.
// Record members that are not assigned here keep the value they had.
void widescreen_install_hooks()
{
    WsHooks& h = g_ws_hooks;
    h.present_native_43 = gpu_ws_present_native_43;
    h.precise_nclip_enabled = gpu_ws_precise_nclip_enabled;
    h.note_gte_project = psx_ws_note_gte_project;
    h.bg_phase_note = ws_bg_phase_note;
    h.prim_is_tagged = psx_ws_prim_is_tagged;
    h.tagged_anchor = ws_tagged_anchor;
    h.disp_w = ws_disp_w;
    h.disp_x = ws_disp_x;
    h.nw_offset = ws_nw_offset;
    h.nw_hud_shift = ws_nw_hud_shift;
    h.nw_hud_shift_vertices = ws_nw_hud_shift_vertices;
    h.nw_sync_target = ws_nw_sync_target;
    h.nw_backdrop_stretch_quad = ws_nw_backdrop_stretch_quad;
    h.sprt_fixed_transform = ws_sprt_fixed_transform;
    h.auto_ui_transform_quad = ws_auto_ui_transform_quad;
    h.auto_ui_transform_rect = ws_auto_ui_transform_rect;
    h.local_viewport_layout = ws_local_viewport_layout;
    h.local_viewport_draw_target = ws_local_viewport_draw_target;
    h.display_viewport_draw_target = ws_display_viewport_draw_target;
    h.prim_in_backdrop = psx_ws_prim_in_backdrop;
    h.nw_flat_backdrop_enabled = gpu_ws_nw_flat_backdrop_enabled;
    h.dbg_gate_frame_snapshot = psx_ws_dbg_gate_frame_snapshot;
    // The interp_ hooks take the ws_interp functions, which stand in for whole instructions.
    h.interp_backdrop_step = ws_interp::ws_backdrop_step;
    h.interp_sub = ws_interp::ws_sub;
    h.interp_slt = ws_interp::ws_slt;
    h.interp_sltu = ws_interp::ws_sltu;
    h.interp_bltz = ws_interp::ws_bltz;
    h.interp_addi = ws_interp::ws_addi;
    h.interp_slti = ws_interp::ws_slti;
    h.interp_sltiu = ws_interp::ws_sltiu;
    h.interp_lui = ws_interp::ws_lui;
    h.interp_lw = ws_interp::ws_lw;
    h.interp_sh = ws_interp::ws_sh;
    // ws_interp.cpp calls several of these functions by name, for example psx_ws_x_margin in
    // ws_sub, so pointing a hook elsewhere does not change what the interpreter substitutions use.
    h.backdrop_x = psx_ws_backdrop_x;
    h.x_margin = psx_ws_x_margin;
    h.sprite_tag = psx_ws_sprite_tag;
    h.backdrop_value = psx_ws_backdrop_value;
    h.player_x_bound = psx_ws_player_x_bound;
    h.depth_bound = psx_ws_depth_bound;
    h.plane_nx = psx_ws_plane_nx;
    h.xclip_bound = psx_ws_xclip_bound;
    h.cull_keep_result = psx_ws_cull_keep_result;
    h.aspect_cone_result = psx_ws_aspect_cone_result;
    h.angle_widen = psx_ws_angle_widen;

    PsxDevicePorts& p = g_device_ports;
    p.gpu_ws_begin_linked_list = gpu_ws_begin_linked_list;
    p.gpu_ws_end_linked_list = gpu_ws_end_linked_list;
    p.gpu_ws_prepass_linked_list = gpu_ws_prepass_linked_list;
    p.gpu_ws_restore_linked_list_rank = gpu_ws_restore_linked_list_rank;
}
