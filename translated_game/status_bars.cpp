// The menu screens' bars: the player's life as a bar 16 wide growing up from y = 124, then
// (unless either hide byte is set) the level bars of the shown status entries in two columns
// of five, 2 pixels a level, one of them in the highlight palette. Each bar is one textured
// quad with its image stretched over the bar's length; values over 40 show as 40, a level of
// 0 draws nothing, and entry 0 is always full.
#include "runtime/kit/translated_kit.h"
#include "translated_game/renderer_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kLifeBarClut = 0x78C0;
constexpr u32 kLevelBarClut = 0x78C5;
constexpr u32 kLevelBarHighlightClut = 0x78C6;

} // namespace

// The colour and page words and the four corners of a bar quad at s2 (x left/right, y
// top/bottom, u left/right, v top/bottom), in the store order of the description.
#define BAR_CORNERS(left, right, top, bottom, ul, ur, vt, vb)                                                  \
    STORE16(r[S2] + 0x08, left);                                                                               \
    STORE16(r[S2] + 0x18, left);                                                                               \
    STORE16(r[S2] + 0x10, right);                                                                              \
    STORE16(r[S2] + 0x20, right);                                                                              \
    RUN(4);                                                                                                    \
    STORE16(r[S2] + 0x0A, top);                                                                                \
    STORE16(r[S2] + 0x12, top);                                                                                \
    STORE16(r[S2] + 0x1A, bottom);                                                                             \
    STORE16(r[S2] + 0x22, bottom);                                                                             \
    RUN(2);                                                                                                    \
    STORE8(r[S2] + 0x0C, ul);                                                                                  \
    STORE8(r[S2] + 0x1C, ul);                                                                                  \
    STORE8(r[S2] + 0x14, ur);                                                                                  \
    STORE8(r[S2] + 0x24, ur);                                                                                  \
    RUN(2);                                                                                                    \
    STORE8(r[S2] + 0x0D, vt);                                                                                  \
    STORE8(r[S2] + 0x15, vt);                                                                                  \
    STORE8(r[S2] + 0x1D, vb);                                                                                  \
    STORE8(r[S2] + 0x25, vb)

// s0 the entry index, s1 its level, s2 the packet. 32-byte frame: s0 +0x10, s1 +0x14, s2
// +0x18, ra +0x1C.
GAME_ROUTINE(kStatusBarsDraw, 137, 0x800FA300, 0x800FA3A8, not_taken(0x800FA3B8), not_taken(0x800FA3C8), 0x800FA3CC,
             not_taken(0x800FA3E0), not_taken(0x800FA3E8), label(0x800FA3F0), label(0x800FA404), 0x800FA424,
             0x800FA4D0, label(0x800FA4DC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[S1]);
        STORE32(r[SP] + 0x18, r[S2]);
        STORE32(r[SP] + 0x1C, r[RA]);
        r[V0] = LOAD8S(kFrameIndex);
        RUN(5);
        r[S2] = kLifeBarPacket + kQuadBytes * r[V0];
        RUN(1);
        r[A0] = r[S2];
        CALL(kGpuSetFlatTexturedQuad, 0x800FA300);
    RESUME(0x800FA300)
        r[V0] = LOAD8U(kPlayerLife);
        RUN(4);
        r[V0] = r[V0] > kBarMost ? kBarMost : r[V0];
        PACKET_COLOUR(r[S2], 0x80);
        RUN(1);
        STORE16(r[S2] + 0x0E, kLifeBarClut);
        RUN(1);
        STORE16(r[S2] + 0x16, kBarPage);
        RUN(2);
        BAR_CORNERS(32, 48, 124 - r[V0], 124, 0xE0, 0xF0, 0x80, 0x8F);
        LINK_AT_ENTRY(kEntryOverlay, r[S2], 0x800FA3A8);
    RESUME(0x800FA3A8)
        r[V0] = LOAD8U(kStatusBarHideA);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FA4DC);
    NOT_TAKEN(0x800FA3B8)
        r[V0] = LOAD8U(kStatusBarHideB);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FA4DC);
    NOT_TAKEN(0x800FA3C8)
        RUN(1);
        r[S0] = 0;
    RESUME(0x800FA3CC)
        r[V0] = LOAD8U(kStatusBarEntries + kStatusBarEntryBytes * r[S0]);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x800FA4D0);
    NOT_TAKEN(0x800FA3E0)
        RUN(2);
        GOTO_IF(r[S0] != 0, 0x800FA3F0);
    NOT_TAKEN(0x800FA3E8)
        RUN(2);
        r[S1] = kBarMost;
        GOTO(0x800FA404);
    LABEL(0x800FA3F0)
        r[V0] = LOAD8U(kStatusBarEntries + kStatusBarEntryBytes * r[S0] + 3);
        RUN(4);
        r[S1] = r[V0] > kBarMost ? kBarMost : r[V0];
        GOTO_IF(r[S1] == 0, 0x800FA4D0);
    LABEL(0x800FA404)
        r[V0] = LOAD8S(kFrameIndex);
        RUN(6);
        r[S2] = kLevelBarPackets + 10 * kQuadBytes * r[V0] + kQuadBytes * r[S0];
        RUN(1);
        r[A0] = r[S2];
        CALL(kGpuSetFlatTexturedQuad, 0x800FA424);
    RESUME(0x800FA424)
        PACKET_COLOUR(r[S2], 0x80);
        RUN(4);
        const u32 left = (r[S0] & 1) != 0 ? 218 : 102;
        const u32 top = 93 + 24 * (r[S0] >> 1);
        BAR_CORNERS(left, left + 2 * r[S1], top, top + 16, 0xE0, 0xEF, 0x90, 0xA0);
        r[V0] = LOAD8S(kStatusBarHighlight);
        RUN(4);
        STORE16(r[S2] + 0x0E, r[S0] == r[V0] - 1 ? kLevelBarHighlightClut : kLevelBarClut);
        RUN(1);
        STORE16(r[S2] + 0x16, kBarPage);
        LINK_AT_ENTRY(kEntryObjects, r[S2], 0x800FA4D0);
    RESUME(0x800FA4D0)
        RUN(3);
        r[S0] += 1;
        GOTO_IF(r[S0] < 10, 0x800FA3CC);
    LABEL(0x800FA4DC)
        r[RA] = LOAD32(r[SP] + 0x1C);
        r[S2] = LOAD32(r[SP] + 0x18);
        r[S1] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
