// What the renderers' wide pass asks of the widescreen engine: whether the primitive now
// being drawn belongs to the frame's backdrop, and the backdrop-stretch settings that the
// debug commands change. The widescreen engine defines them (ws_backdrop_gate.cpp,
// ws_backdrop_settings.cpp, ws_sprite_tags.cpp, ws_native_wide.cpp).
#pragma once

// 0 not backdrop, 1 backdrop, 2 textured edge, for the GP0 command being executed.
int psx_ws_prim_in_backdrop();

// Backdrop stretching allowed (initially 1).
extern int g_ws_bd_stretch_on;
// Fixed stretch in percent; 0 or less stretches by wide width / display width (initially 0).
extern int g_ws_bd_stretch_pct;

// ---- Read by the OpenGL back end only ----------------------------------------------------
// 1: a textured primitive's backdrop gate is psx_ws_prim_in_backdrop's answer; 0: the back
// end's own test of its x range against the display columns (initially 1).
extern int g_ws_bd_phase_mode;
// Slack in pixels of that own test (initially 24).
extern int g_ws_bd_phase_thresh;
// Edge-stretch percentage of textured edges (0, or 100-400; initially 0).
extern int g_ws_tex_edge_pct;
// Whether the GP0 command being executed is a tagged HUD element.
int psx_ws_prim_is_tagged();
// Whether flat (untextured) backdrop primitives are stretched too.
int gpu_ws_nw_flat_backdrop_enabled();
// Publishes the engine's per-frame gate counters; once per presented frame.
void psx_ws_dbg_gate_frame_snapshot();
