// Backdrop edges widened in the game's own arithmetic. At automatically found backdrop
// sites the interpreter (and native overlay code, through the services table) replaces the
// computed left or right edge of the backdrop's column range by a widened one, so that the
// game streams backdrop columns for the wide surface too. Every widening is noted in a
// ring of the last 512 events for diagnosis.
#include <cstdlib>

#include "runtime/platform/diag_ring.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/widescreen/ws_json_out.h"

// 0 keeps the game's value, positive moves an edge outward by that many pixels, negative
// pushes it to the extreme (debug commands only).
int g_ws_bd_margin = 0;

namespace {

struct WsBackdropEvent {
    u32 f;    // frame
    u32 pc;   // site, 0 when noted by the value function
    u32 o;    // value before widening
    u32 fin;  // final value
    u32 base, dl;
    i32 k;    // 1 left edge, 2 right edge
    i32 wc;   // the site's width constant
    i32 ext, cam, cnt;
};

constexpr u32 kRingEntries = 512;
constexpr u32 kRightEdgeExtreme = 0x7FFF;
// Bytes an event needs in the JSON read-out.
constexpr int kEventJsonRoom = 200;

DiagRing<WsBackdropEvent, kRingEntries> s_bd_ring;

void append(const WsBackdropEvent& e)
{
    s_bd_ring.append(e);
}

} // namespace

int psx_ws_backdrop_preload()
{
    return g_ws.auto_backdrop_on_cfg && ws_native_wide_active() ? 1 : 0;
}

u32 psx_ws_backdrop_value(u32 value, int right_edge, i32 width_const)
{
    // The interpreter sets the flag before each call and notes its own event.
    const bool from_interp = g_ws_bd_from_interp != 0;
    g_ws_bd_from_interp = 0;
    if (!psx_ws_backdrop_preload())
        return value;
    const int m = g_ws_bd_margin;
    u32 result = value;
    if (m < 0)
        result = right_edge ? kRightEdgeExtreme : 0;
    else if (m > 0)
        result = right_edge ? value + u32(m) : value - u32(m);
    if (!from_interp)
        append(WsBackdropEvent{ws_now(), 0, value, result, 0, 0, right_edge ? 2 : 1, std::abs(width_const), 0, 0, 0});
    return result;
}

void psx_ws_backdrop_ring_note(u32 pc, i32 kind, i32 width_const, u32 before, u32 after, i32 ext, i32 cam, u32 cnt,
                               u32 base, u32 dl)
{
    append(WsBackdropEvent{ws_now(), pc, before, after, base, dl, kind, width_const, ext, cam, i32(cnt)});
}

int psx_ws_backdrop_ring_json(char* buf, int size)
{
    WsJsonOut out(buf, size);
    out.add("\"seq\":%u,\"n\":%d,\"ents\":[", u32(s_bd_ring.sequence()), int(s_bd_ring.size()));
    u32 i = 0;
    for (u64 seq = s_bd_ring.oldest(); seq < s_bd_ring.sequence() && out.remaining() >= kEventJsonRoom; ++seq, ++i) {
        const WsBackdropEvent& e = *s_bd_ring.at(seq);
        out.add("%s{\"f\":%u,\"pc\":\"%08x\",\"k\":%d,\"wc\":%d,\"o\":%d,\"fin\":%d,\"ext\":%d,\"cam\":%d,\"cnt\":%d,"
                "\"base\":\"%08x\",\"dl\":\"%08x\"}",
                i ? "," : "", e.f, e.pc, e.k, e.wc, int(i16(e.o)), int(i16(e.fin)), e.ext, e.cam, e.cnt, e.base, e.dl);
    }
    out.add("]");
    return out.length();
}
