// The diagnostic backdrop selection the debug commands set, and its per-frame match
// counts (ws_backdrop_gate.cpp counts; the OpenGL renderer publishes them once per
// presented frame).
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/gpu/ws_render_services.h"

int g_dbg_mode = 0;
u32 g_dbg_lo = 0, g_dbg_hi = 0;
u16 g_dbg_clut = 0;
u32 g_dbg_match_n = 0, g_dbg_match_tagged = 0;

namespace {

// The matches in the frame being drawn.
u32 s_dbg_match_n = 0, s_dbg_match_tagged = 0;

} // namespace

void ws_dbg_note_match(bool tagged)
{
    ++s_dbg_match_n;
    if (tagged)
        ++s_dbg_match_tagged;
}

void psx_ws_dbg_gate_frame_snapshot()
{
    g_dbg_match_n = s_dbg_match_n;
    g_dbg_match_tagged = s_dbg_match_tagged;
    s_dbg_match_n = s_dbg_match_tagged = 0;
}
