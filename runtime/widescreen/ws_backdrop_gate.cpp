// Which primitives the renderers stretch across the wide surface as backdrop. A game draws
// its backdrop to cover exactly its 4:3 screen; stretched, it covers the wide one. Both
// renderers ask for every primitive while backdrop stretching is on. The answer is the
// background phase (what a frame draws before its first Gouraud-shaded polygon), textured
// polygons as screen edges, or, for diagnosis, a selection made through the debug
// commands.
#include <algorithm>

#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/gpu/ws_render_services.h"

// The lowest and highest command address tested this frame.
u32 bdg_src_frame = u32(-1);
u32 g_bdg_src_lo = 0, g_bdg_src_hi = 0;

namespace {

bool textured_polygon(u8 op)
{
    return op >= 0x20 && op < 0x40 && (op & 0x04) != 0;
}

bool textured(u8 op)
{
    return textured_polygon(op) || (op >= 0x64 && op < 0x68);
}

void note_source(u32 src)
{
    if (src == kWsNoSource)
        return;
    if (bdg_src_frame != ws_now()) {
        bdg_src_frame = ws_now();
        g_bdg_src_lo = g_bdg_src_hi = src;
        return;
    }
    g_bdg_src_lo = std::min(g_bdg_src_lo, src);
    g_bdg_src_hi = std::max(g_bdg_src_hi, src);
}

int diagnostic_selection(u32 src, u8 op)
{
    const u32* words = g_gpu.gp0_cmd_buf;
    const bool known = g_ws.mode != 0 && src != kWsNoSource;
    const bool tagged = known && ws_tag_lookup(nullptr);
    bool match = false;
    switch (g_dbg_mode) {
    case 1: {
        const u32 p = src & kPhysMask;
        match = src != kWsNoSource && g_dbg_lo < g_dbg_hi && p >= g_dbg_lo && p <= g_dbg_hi;
        break;
    }
    case 2:
        match = textured(op) && (words[2] >> 16) == g_dbg_clut;
        break;
    case 3:
        match = textured(op) && ((words[4] >> 16) & 0x1FF) == (g_dbg_clut & 0x1FFu);
        break;
    case 4:
        match = tagged;
        break;
    case 5:
        match = textured(op) && !tagged;
        break;
    case 6:
        match = textured(op);
        break;
    case 7:
        match = true;
        break;
    case 8:
        match = !textured(op);
        break;
    default:
        break;
    }
    if (!match)
        return 0;
    ws_dbg_note_match(tagged);
    return 1;
}

} // namespace

int psx_ws_prim_in_backdrop()
{
    const u32 src = ws_current_src();
    const u8 op = ws_current_opcode();
    note_source(src);
    if (g_dbg_mode != 0)
        return diagnostic_selection(src, op);
    if (g_ws.nw_textured_edges && textured_polygon(op))
        return 2;
    ws_bg_phase_new_frame();
    if (g_ws.nw_phase_backdrop)
        return g_ws.bg_phase_over ? 0 : 1;
    if (g_ws.bg_phase_over || g_ws.mode == 0 || src == kWsNoSource)
        return 0;
    return ws_tag_lookup(nullptr) ? 1 : 0;
}
