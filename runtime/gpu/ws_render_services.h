// What the renderers' wide pass reads of the widescreen engine's settings: the
// backdrop-stretch settings that the debug commands change (defined beside the renderers in
// ws_backdrop_settings.cpp). Whether the primitive now being drawn belongs to the frame's
// backdrop, and the rest the wide pass asks, goes through g_ws_hooks (ws_hooks.h).
#pragma once

// Backdrop stretching allowed (initially 1).
extern int g_ws_bd_stretch_on;
// Fixed stretch in percent; 0 or less stretches by wide width / display width (initially 0).
extern int g_ws_bd_stretch_pct;

// ---- Read by the OpenGL back end only ----------------------------------------------------
// 1: a textured primitive's backdrop gate is the engine's backdrop answer; 0: the back
// end's own test of its x range against the display columns (initially 1).
extern int g_ws_bd_phase_mode;
// Slack in pixels of that own test (initially 24).
extern int g_ws_bd_phase_thresh;
// Edge-stretch percentage of textured edges (0, or 100-400; initially 0).
extern int g_ws_tex_edge_pct;
