// What the renderers' wide pass asks of the widescreen engine: whether the primitive now
// being drawn belongs to the frame's backdrop, and the backdrop-stretch settings that the
// debug commands change. The widescreen engine defines them.
#pragma once

// 0 not backdrop, 1 backdrop, 2 textured edge, for the GP0 command being executed.
int psx_ws_prim_in_backdrop();

// Backdrop stretching allowed (initially 1).
extern int g_ws_bd_stretch_on;
// Fixed stretch in percent; 0 or less stretches by wide width / display width (initially 0).
extern int g_ws_bd_stretch_pct;
