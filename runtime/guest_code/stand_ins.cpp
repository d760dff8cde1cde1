// Stand-ins for the services the RAM-code dispatcher and the interpreter call in modules
// that are not linked yet. Each definition is weak, so the owner's own definition replaces
// it once its module lands; a group is deleted here then.
#include "runtime/core/cpu_state.h"
#include "runtime/guest_code/guest_code_services.h"

#define PSX_STAND_IN __attribute__((weak))

// ---- Native overlays: none loaded ----
PSX_STAND_IN int overlay_fp_enabled() { return 0; }
PSX_STAND_IN int overlay_loader_is_candidate(u32) { return 0; }
PSX_STAND_IN int overlay_loader_dispatch(CPUState*, u32) { return 0; }
PSX_STAND_IN int overlay_loader_call_native(CPUState*, u32) { return 0; }
PSX_STAND_IN void overlay_regs_snap(const CPUState*, OverlayRegSnapshot*) {}
PSX_STAND_IN void overlay_fp_log(u32, const OverlayRegSnapshot*, const CPUState*, int) {}
PSX_STAND_IN u32 g_insn_freeze_addr = 0xFFFFFFFF;
PSX_STAND_IN u32 g_insn_freeze_count = 0;
PSX_STAND_IN u32 g_insn_freeze_nth = 0;
PSX_STAND_IN i32 g_insn_log_frozen = 0;

// ---- Diagnostics and mods ----
PSX_STAND_IN void fntrace_maybe_mark_game_started(CPUState*, u32) {}
PSX_STAND_IN void debug_server_wait_if_paused() {}
PSX_STAND_IN void psx_mod_function_entry(CPUState*, u32) {}

// ---- Widescreen engine: off, so every predicate is 0 and every value unchanged ----
PSX_STAND_IN u32 g_ws_backdrop_lo = 0;
PSX_STAND_IN u32 g_ws_backdrop_hi = 0;
PSX_STAND_IN i32 g_ws_bd_from_interp = 0;
PSX_STAND_IN int psx_ws_x_margin() { return 0; }
PSX_STAND_IN u32 psx_ws_activation_margin() { return 0; }
PSX_STAND_IN int psx_ws_auto_cull_on() { return 0; }
PSX_STAND_IN int psx_ws_backdrop_preload() { return 0; }
PSX_STAND_IN u32 psx_ws_backdrop_value(u32 base, int, i32)
{
    g_ws_bd_from_interp = 0;
    return base;
}
PSX_STAND_IN void psx_ws_backdrop_ring_note(u32, i32, i32, u32, u32, i32, i32, u32, u32, u32) {}
PSX_STAND_IN int psx_ws_backdrop_x(int x) { return x; }
PSX_STAND_IN int psx_ws_angle_site(u32, u32, u32*) { return 0; }
PSX_STAND_IN int psx_ws_aspect_cone_site(CPUState*, u32, u32, u32, int*) { return 0; }
PSX_STAND_IN int psx_ws_cull_keep_site(u32, u32, u32, int*) { return 0; }
PSX_STAND_IN int psx_ws_cull_bltz(u32 v) { return static_cast<i32>(v) < 0 ? 1 : 0; }
PSX_STAND_IN int psx_ws_cull_bltz_at(const u32*, int, int) { return 0; }
PSX_STAND_IN int psx_ws_func_has_screen_cull(const u32*, int) { return 0; }
PSX_STAND_IN int psx_ws_cull_slti(u32 rs, u32 imm) { return static_cast<i32>(rs) < static_cast<i16>(imm) ? 1 : 0; }
PSX_STAND_IN int psx_ws_cull_slti_lower(u32 rs, u32 imm) { return static_cast<i32>(rs) < static_cast<i16>(imm) ? 1 : 0; }
PSX_STAND_IN int psx_ws_cull_sltiu(u32 rs, u32 imm)
{
    return rs < static_cast<u32>(static_cast<i32>(static_cast<i16>(imm))) ? 1 : 0;
}
PSX_STAND_IN int psx_ws_cull_vxrange(u32 rs, u32 imm)
{
    return (rs & 0xFFFF) < static_cast<u32>(static_cast<i32>(static_cast<i16>(imm))) ? 1 : 0;
}
PSX_STAND_IN int psx_ws_depth_bound(i32 simm) { return simm; }
PSX_STAND_IN int psx_ws_is_cull_bias_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_slti_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_slti_lower_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_negsub_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_vxrange_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_depth_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_range_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_plane_nx_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_xclip_load_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_backdrop_site(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_cull_w_imm(u32) { return 0; }
PSX_STAND_IN int psx_ws_is_signed_x_bound_site(u32, u32) { return 0; }
PSX_STAND_IN int psx_ws_plane_nx(int v) { return v; }
PSX_STAND_IN int psx_ws_player_x_bound(int v) { return v; }
PSX_STAND_IN int psx_ws_xclip_bound(int bound) { return bound; }
