// What the libraries below the widescreen engine (runtime/widescreen) call in it: the GPU
// and the GTE per primitive and per projection, the renderers' wide pass, the fallback
// interpreter's substitutions at widened sites (runtime/guest_code/interp.h asks them only
// while g_ws.mode is not 0) and the value functions the native overlays' service table
// hands out. The engine sits above all of them and fills the record at start-up
// (widescreen_install_hooks, runtime/widescreen/ws_install.h); until then every entry
// answers as the engine does while widescreen is off: nothing widened, squashed or tagged,
// the game's own values. Tests fill single entries with their doubles.
#pragma once

#include "runtime/platform/psx_types.h"

struct CPUState;

struct WsHooks {
    // ---- The GPU and the GTE ----
    // The frame is shown at plain 4:3 (menus, movies, 24-bit pictures).
    int (*present_native_43)();
    // NCLIP computes its precise sign and counts fallbacks.
    int (*precise_nclip_enabled)();
    // count (1 for RTPS, 3 for RTPT) vertices projected.
    void (*note_gte_project)(int count);
    // Every GP0 command: the background phase ends with the frame's first Gouraud-shaded
    // polygon, which also stamps g_ws.last_3d_stamp.
    void (*bg_phase_note)(u8 opcode);
    // The GP0 command being executed is a tagged HUD element.
    int (*prim_is_tagged)();
    int (*tagged_anchor)(i32* anchor);
    // The displayed width (the local half in split-screen play) and its left edge.
    int (*disp_w)();
    int (*disp_x)();
    int (*nw_offset)();
    int (*nw_hud_shift)(int x, int width);
    void (*nw_hud_shift_vertices)(i32 xs[3]);
    void (*nw_sync_target)();
    void (*nw_backdrop_stretch_quad)(i32 xs[4], i32 ys[4]);
    // Returns the squashed width, or 0 when it applied nothing.
    int (*sprt_fixed_transform)(i32* x, i32 y, i32 size);
    void (*auto_ui_transform_quad)(i32 xs[4], i32 ys[4]);
    int (*auto_ui_transform_rect)(i32* x, i32 y, i32* w, i32 h);
    int (*local_viewport_layout)(int* base_x, int* half_w, int* wide_w, int* extra);
    int (*local_viewport_draw_target)(i32* out);
    int (*display_viewport_draw_target)(i32* out);

    // ---- The renderers' wide pass ----
    // 0 not backdrop, 1 backdrop, 2 textured edge, for the GP0 command being executed.
    int (*prim_in_backdrop)();
    // Flat (untextured) backdrop primitives are stretched too.
    int (*nw_flat_backdrop_enabled)();
    // Publishes the engine's per-frame gate counters; once per presented frame.
    void (*dbg_gate_frame_snapshot)();

    // ---- The fallback interpreter's substitutions ----
    // Each returns the instruction's result, the game's own at a pc that holds no site.
    // The backdrop step: 1 when it executed the instruction at a backdrop-column site.
    int (*interp_backdrop_step)(CPUState* ctx, u32 pc, u32 word);
    u32 (*interp_sub)(CPUState* ctx, u32 pc, u32 word, u32 rs_v, u32 rt_v);
    u32 (*interp_slt)(CPUState* ctx, u32 pc, u32 word, u32 r);
    u32 (*interp_sltu)(u32 pc, u32 word, u32 r);
    bool (*interp_bltz)(u32 pc, u32 rs_v);
    u32 (*interp_addi)(u32 pc, u32 word, u32 rs_v);
    u32 (*interp_slti)(CPUState* ctx, u32 pc, u32 word, u32 rs_v);
    u32 (*interp_sltiu)(u32 pc, u32 word, u32 rs_v);
    u32 (*interp_lui)(u32 pc, u32 word);
    u32 (*interp_lw)(u32 pc, u32 value);
    u32 (*interp_sh)(u32 pc, u32 value);

    // ---- The native overlays' service table (copied when the loader fills it) ----
    int (*backdrop_x)(int x);
    int (*x_margin)();
    void (*sprite_tag)(CPUState* ctx);
    u32 (*backdrop_value)(u32 base, int wide_side, i32 amount);
    int (*player_x_bound)(int value);
    int (*depth_bound)(i32 z);
    int (*plane_nx)(int nx);
    int (*xclip_bound)(int bound);
    int (*cull_keep_result)(int vanilla, int configured);
    int (*aspect_cone_result)(u32 pc, int vanilla, u32 obj, int x, int z, int y);
    u32 (*angle_widen)(u32 angle);
};

extern WsHooks g_ws_hooks;

// The record as it starts, with the engine absent.
WsHooks ws_hooks_inert();
