/*
 * Holds the table of function pointers through which the GPU, the renderers and the interpreter
 * ask about widescreen, with start values that change nothing. The start entries are lambdas
 * without captures, so they convert to plain function pointers and keep no state. Interpreter
 * entries work out the ordinary MIPS result themselves, and value entries hand back their input.
 */
#include "runtime/gpu/ws_hooks.h"

#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"

namespace {

// The low 16 bits of an instruction word as a signed immediate: 0xFFFF becomes 0xFFFFFFFF, so
// adding it subtracts 1, while 0x7FFF stays 32767.
inline u32 sext16(u32 word)
{
    return u32(i32(i16(word & 0xFFFF)));
}

// Widescreen off: what the engine answers while its mode is 0.
constexpr WsHooks s_inert = {
    .present_native_43 = [] { return 0; },
    .precise_nclip_enabled = [] { return 0; },
    .note_gte_project = [](int) {},
    .bg_phase_note = [](u8) {},
    .prim_is_tagged = [] { return 0; },
    .tagged_anchor = [](i32*) { return 0; },
    .disp_w =
        [] {
            GpuDisplayInfo info;
            gpu_get_display_info(&info);
            return info.width;
        },
    .disp_x = [] { return 0; },
    .nw_offset = [] { return 0; },
    .nw_hud_shift = [](int, int) { return 0; },
    .nw_hud_shift_vertices = [](i32*) {},
    // No wide surface is drawn into.
    .nw_sync_target = [] { gr_wide_disable_target(); },
    .nw_backdrop_stretch_quad = [](i32*, i32*) {},
    .sprt_fixed_transform = [](i32*, i32, i32) { return 0; },
    .auto_ui_transform_quad = [](i32*, i32*) {},
    .auto_ui_transform_rect = [](i32*, i32, i32*, i32) { return 0; },
    .local_viewport_layout =
        [](int* base_x, int* half_w, int* wide_w, int* extra) {
            // A caller may pass null for outputs it does not want; the others are set to 0, so
            // none is left unset.
            int* const outs[] = {base_x, half_w, wide_w, extra};
            for (int* p : outs)
                if (p)
                    *p = 0;
            return 0;
        },
    .local_viewport_draw_target = [](i32*) { return 0; },
    .display_viewport_draw_target = [](i32*) { return 0; },
    .prim_in_backdrop = [] { return 0; },
    .nw_flat_backdrop_enabled = [] { return 0; },
    .dbg_gate_frame_snapshot = [] {},
    .interp_backdrop_step = [](CPUState*, u32, u32) { return 0; },
    .interp_sub = [](CPUState*, u32, u32, u32 rs_v, u32 rt_v) { return rs_v - rt_v; },
    .interp_slt = [](CPUState*, u32, u32, u32 r) { return r; },
    .interp_sltu = [](u32, u32, u32 r) { return r; },
    .interp_bltz = [](u32, u32 rs_v) { return i32(rs_v) < 0; },
    .interp_addi = [](u32, u32 word, u32 rs_v) { return rs_v + sext16(word); },
    .interp_slti = [](CPUState*, u32, u32 word, u32 rs_v) { return i32(rs_v) < i32(sext16(word)) ? 1u : 0u; },
    .interp_sltiu = [](u32, u32 word, u32 rs_v) { return rs_v < sext16(word) ? 1u : 0u; },
    .interp_lui = [](u32, u32 word) { return word << 16; },
    .interp_lw = [](u32, u32 value) { return value; },
    .interp_sh = [](u32, u32 value) { return value; },
    .backdrop_x = [](int x) { return x; },
    .x_margin = [] { return 0; },
    .sprite_tag = [](CPUState*) {},
    .backdrop_value = [](u32 base, int, i32) { return base; },
    .player_x_bound = [](int value) { return value; },
    .depth_bound = [](i32 z) { return int(z); },
    .plane_nx = [](int nx) { return nx; },
    .xclip_bound = [](int bound) { return bound; },
    .cull_keep_result = [](int vanilla, int) { return vanilla; },
    .aspect_cone_result = [](u32, int vanilla, u32, int, int, int) { return vanilla; },
    .angle_widen = [](u32 angle) { return angle; },
};

} // namespace

// constinit demands a value known at compile time, so the table is filled before dynamic
// initialisers in other files can call through it.
constinit WsHooks g_ws_hooks = s_inert;

// Returned by value: a caller may change entries in its copy, or assign it to g_ws_hooks to undo
// replacements, and s_inert stays as it is.
WsHooks ws_hooks_inert()
{
    return s_inert;
}
