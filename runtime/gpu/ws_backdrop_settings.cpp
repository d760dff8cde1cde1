// The backdrop-stretch settings both renderers read; only debug commands change them.
#include "runtime/gpu/ws_render_services.h"

int g_ws_bd_stretch_on = 1;
int g_ws_bd_stretch_pct = 0;
int g_ws_bd_phase_mode = 1;
int g_ws_bd_phase_thresh = 24;
int g_ws_tex_edge_pct = 0;
