// Sprite tags. Native overlay code calls the tag hook at the entry of the game's sprite
// routines with the sprite's primitive in a0; the hook records the primitive's guest
// address and an anchor x read from the game's own variable. When the GPU draws a
// primitive from a tagged address within two frames, the primitive is a HUD element with
// that anchor. The tags are also evidence of gameplay for the 4:3 decision.
#include "runtime/machine/cpu_state.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"

namespace {

struct WsTag {
    u32 addr;  // guest address & 0x1FFFFC; 0 = empty
    u32 frame;
    i32 anchor;
};

constexpr u32 kTagSlots = 4096;
constexpr u32 kTagProbes = 8;
constexpr u32 kTagFreshFrames = 2;
// A tag this old may give its slot to another address.
constexpr u32 kTagReusableAge = 3;
constexpr u32 kTagAddrMask = 0x1FFFFC;

WsTag ws_tags[kTagSlots];

WsTag& probe(u32 addr, u32 p)
{
    return ws_tags[((addr >> 2) + p) & (kTagSlots - 1)];
}

// The fresh tag of addr, or null. Address 0 is never tagged (it marks an empty slot).
const WsTag* fresh_tag(u32 addr)
{
    if (addr == 0)
        return nullptr;
    for (u32 p = 0; p < kTagProbes; ++p) {
        const WsTag& t = probe(addr, p);
        if (t.addr == addr && ws_within(t.frame, kTagFreshFrames))
            return &t;
    }
    return nullptr;
}

// The slot a new tag of addr goes to: its own or an empty one, else the last reusable one
// after the home slot, else the home slot.
WsTag& tag_slot(u32 addr)
{
    for (u32 p = 0; p < kTagProbes; ++p) {
        WsTag& t = probe(addr, p);
        if (t.addr == addr || t.addr == 0)
            return t;
    }
    WsTag* reusable = nullptr;
    for (u32 p = 1; p < kTagProbes; ++p) {
        WsTag& t = probe(addr, p);
        if (ws_now() - t.frame >= kTagReusableAge)
            reusable = &t;
    }
    return reusable ? *reusable : probe(addr, 0);
}

} // namespace

// ---- Sprite tags ----

void psx_ws_sprite_tag(CPUState* ctx)
{
    if (!ctx || g_ws.mode == 0 || g_ws.anchor_addr == 0)
        return;
    const u32 addr = ctx->gpr[kRegA0] & kTagAddrMask;
    if (addr == 0)
        return;
    const i32 anchor = i16(ctx->read_half(g_ws.anchor_addr));
    tag_slot(addr) = WsTag{addr, ws_now(), anchor};
    g_ws.last_tag_stamp = ws_now();
}

bool ws_tag_lookup(i32* anchor)
{
    const u32 src = ws_current_src();
    if (src == kWsNoSource)
        return false;
    // The packet header of a linked-list packet, then the command's own first word.
    const WsTag* t = fresh_tag((src - 4) & kTagAddrMask);
    if (!t)
        t = fresh_tag(src & kTagAddrMask);
    if (t && anchor)
        *anchor = t->anchor;
    return t != nullptr;
}

int psx_ws_prim_is_tagged()
{
    return g_ws.mode != 0 && ws_tag_lookup(nullptr) ? 1 : 0;
}

int ws_tagged_anchor(i32* anchor)
{
    i32 a = 0;
    if (!ws_squash_active() || !ws_tag_lookup(&a))
        return 0;
    if (anchor)
        *anchor = a;
    return 1;
}

