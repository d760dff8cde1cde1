// The extending anchor line (second-pool kind 11): it shoots out from the player's attach
// point the way the player faced at launch, 8 pixels further a frame for 12 frames, then pulls
// back and goes; a tile of attribute 14 met by the four probes round its tip holds the tip at
// that tile's centre and hands the anchor point to the player. Eight third-pool links refer
// back to it; the player's line byte ends it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"
#include "translated_game/tile_map_addresses.h"
#include "translated_game/second_pool_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The step along the line the way it faces: any flip bit is to the right.
constexpr u32 line_step(u32 flip)
{
    return flip != 0 ? kAnchorLineStep : 0u - kAnchorLineStep;
}

// The probes' x offset: 12 to the right, 4 to the left.
constexpr u32 probe_dx(u32 flip)
{
    return flip != 0 ? 12 : 0u - 4;
}

// The centre of the 16-pixel tile a probe met.
constexpr u32 tile_centre(u32 at, u32 offset)
{
    return ((at + offset) & 0x1FF0) + 8;
}

// The reciprocal the count's division by 3 multiplies by (the high word, shifted by 1).
constexpr u32 kThirdMultiplier = 0xAAAAAAAB;

} // namespace

// State 0: the set-up, the tip at 16 pixels, and the eight links while the third pool has
// room; the launch sound only when all eight were made.
GAME_ROUTINE(kAnchorLineSetUp, 61, 0x80118DA0, 0x80118DA8, label(0x80118DB4), 0x80118DBC, not_taken(0x80118DC4),
             not_taken(0x80118DE8), 0x80118DF0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kAnchorLinePalette);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kAnchorLineLayer);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kAnchorLineHitbox);
        STORE8(r[S0] + kAnchorLinePhase, 0);
        STORE8(r[S0] + kAnchorLineCount, 0);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kAnchorLineKind);
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAnchorLineAnimOut;
        CALL(kObjAnimSet, 0x80118DA0);
    RESUME(0x80118DA0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kAnchorLineTip, 0x80118DA8);
    RESUME(0x80118DA8)
        RUN(1);
        STORE8(r[S0] + kAnchorLineLinkCount, kAnchorLineLinks);
        RUN(1);
        r[S1] = 0;
    LABEL(0x80118DB4)
        RUN(2);
        CALL(kObjAllocP3, 0x80118DBC);
    RESUME(0x80118DBC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80118DF0);
    NOT_TAKEN(0x80118DC4)
        STORE8(r[V0] + kObjParam, r[S1]);
        RUN(1);
        STORE8(r[V0] + kObjInUse, kAnchorLineLinkInUse);
        RUN(1);
        STORE8(r[V0] + kObjKind, kAnchorLineLinkKind);
        STORE32(r[V0] + kAnchorLineLinkOwner, r[S0]);
        RUN(3);
        r[S1] += 1;
        GOTO_IF(r[S1] < kAnchorLineLinks, 0x80118DB4);
    NOT_TAKEN(0x80118DE8)
        RUN(2);
        r[A0] = kAnchorLineSfx;
        CALL(kSfxPlay, 0x80118DF0);
    RESUME(0x80118DF0)
        RUN(4);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 1: the animation stepped; no line wanted: gone. Anchored: a second step, the attach
// point follows the player and the tip stays on the anchor. Free: the reach counts out to 12
// and back to 0 (gone then, the player's line byte cleared), the tip placed, the links' count
// set and the probes run.
GAME_ROUTINE(kAnchorLineRun, 84, 0x80118E30, not_taken(0x80118E40), 0x80118E48, label(0x80118E50),
             not_taken(0x80118E5C), 0x80118E64, 0x80118E6C, label(0x80118E9C), not_taken(0x80118EA8),
             label(0x80118EC4), not_taken(0x80118ED0), 0x80118ED8, label(0x80118EE4), label(0x80118EEC),
             0x80118EF4, 0x80118F1C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjAnimStep, 0x80118E30);
    RESUME(0x80118E30)
        RUN(1);
        r[V0] = LOAD8U(kPlayerLineControl);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118E50);
    NOT_TAKEN(0x80118E40)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80118E48);
    RESUME(0x80118E48)
        RUN(2);
        GOTO(0x80118F1C);
    LABEL(0x80118E50)
        r[V0] = LOAD8U(r[S0] + kAnchorLineAnchored);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80118E9C);
    NOT_TAKEN(0x80118E5C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80118E64);
    RESUME(0x80118E64)
        RUN(2);
        r[A0] = r[S0];
        CALL(kAttachToPlayerFrame, 0x80118E6C);
    RESUME(0x80118E6C)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S0] + kAnchorLineAttachX, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kAnchorLineAttachY, r[V0]);
        RUN(1);
        r[V0] = LOAD16U(kPlayerLineAnchorX);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(kPlayerLineAnchorY);
        STORE16(r[S0] + kObjYPixel, r[V0]);
        RUN(1);
        STORE8(r[S0] + kAnchorLineLinkCount, kAnchorLineLinks);
        RUN(1);
        GOTO(0x80118F1C);
    LABEL(0x80118E9C)
        r[V0] = LOAD8U(r[S0] + kAnchorLinePhase);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118EC4);
    NOT_TAKEN(0x80118EA8)
        r[V0] = LOAD8U(r[S0] + kAnchorLineCount);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kAnchorLineCount, r[V0]);
        RUN(2);
        STORE8_OR_RUN(r[V0] >= kAnchorLineReach, r[S0] + kAnchorLinePhase, 1);
        RUN(1);
        GOTO(0x80118EEC);
    LABEL(0x80118EC4)
        r[V0] = LOAD8U(r[S0] + kAnchorLineCount);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80118EE4);
    NOT_TAKEN(0x80118ED0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80118ED8);
    RESUME(0x80118ED8)
        RUN(1);
        STORE8(kPlayerLineControl, 0);
        RUN(1);
        GOTO(0x80118F1C);
    LABEL(0x80118EE4)
        RUN(1);
        STORE8(r[S0] + kAnchorLineCount, r[V0] - 1);
    LABEL(0x80118EEC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kAnchorLineTip, 0x80118EF4);
    RESUME(0x80118EF4)
        r[V0] = LOAD8U(r[S0] + kAnchorLineCount);
        RUN(2);
        MULTU(r[V0], kThirdMultiplier);
        r[V1] = MFHI();
        RUN(2);
        STORE8(r[S0] + kAnchorLineLinkCount, (r[V1] >> 1) + 4);
        RUN(2);
        r[A0] = r[S0];
        CALL(kAnchorLineProbe, 0x80118F1C);
    RESUME(0x80118F1C)
        RUN(14);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A hit outcome: an effect at the contact point, back to running hit-tested, phase() (a store
// or nothing: a function-like macro's name, so that its position comes in the body's order),
// and the running state's work in the same call.
#define LINE_HIT(phase, spawned, ran)                                                                      \
    ROUTINE_BEGIN                                                                                          \
        OPEN_FRAME(24, 1);                                                                                 \
        RUN(1);                                                                                            \
        r[S0] = r[A0];                                                                                     \
        RUN(2);                                                                                            \
        r[A1] = 0;                                                                                         \
        CALL(kObjSpawnChild, spawned);                                                                     \
    RESUME(spawned)                                                                                        \
        RUN(1);                                                                                            \
        STORE8(r[S0] + kObjState, 1);                                                                      \
        phase() STORE8(r[S0] + kObjHitLock, 0);                                                              \
        RUN(2);                                                                                            \
        r[A0] = r[S0];                                                                                     \
        CALL(kAnchorLineRun, ran);                                                                         \
    RESUME(ran)                                                                                            \
        CLOSE_FRAME(24, 1);                                                                                \
    ROUTINE_END

#define LINE_RETRACTS() STORE8(r[S0] + kAnchorLinePhase, 1);
#define LINE_KEEPS_PHASE()

// States 2 and 3: retracting at once.
GAME_ROUTINE(kAnchorLineHitBack, 17, 0x80118F80, 0x80118F98)
{
    LINE_HIT(LINE_RETRACTS, 0x80118F80, 0x80118F98)
}

// State 4: the phase kept: a line that destroyed what it struck goes on.
GAME_ROUTINE(kAnchorLineHitOn, 16, 0x80118FC4, 0x80118FD8)
{
    LINE_HIT(LINE_KEEPS_PHASE, 0x80118FC4, 0x80118FD8)
}

// The tip: the attach point (kept in the low halves of +20 and +24) plus the reach's
// (count + 2) steps of 8 pixels the way the line faces.
GAME_ROUTINE(kAnchorLineTip, 27, 0x80119004)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kAttachToPlayerFrame, 0x80119004);
    RESUME(0x80119004)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S0] + kAnchorLineAttachX, r[V0]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kAnchorLineAttachY, r[V1]);
        r[A1] = LOAD8U(r[S0] + kObjFlip);
        r[A2] = LOAD8U(r[S0] + kAnchorLineCount);
        RUN(6);
        STORE16(r[S0] + kObjXPixel, r[V0] + line_step(r[A1]) * (r[A2] + 2));
        RUN(3);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The tile attribute at the tip moved by (s1, s2), returning to `ret`.
#define PROBE_TILE(ret)                                                                                    \
    r[A0] = sext16(LOAD16U(r[S0] + kObjXPixel));                                                           \
    r[A1] = sext16(LOAD16U(r[S0] + kObjYPixel));                                                           \
    RUN(2);                                                                                                \
    r[A0] += r[S1];                                                                                        \
    r[A1] += r[S2];                                                                                        \
    RUN(2);                                                                                                \
    CALL(kMapTileAttr, ret)

// The probes round the tip, in order (dx, +3), (dx, -3), (dx - 8, -3), (dx - 8, +3): the first
// that meets attribute 14 anchors the line at that tile's centre and tells the player.
GAME_ROUTINE(kAnchorLineProbe, 88, 0x80119094, not_taken(0x801190A0), 0x801190BC, not_taken(0x801190C4),
             0x801190E0, not_taken(0x801190E8), 0x80119104, label(0x8011910C), 0x8011915C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        r[S1] = probe_dx(r[V0]);
        r[S2] = 3;
        PROBE_TILE(0x80119094);
    RESUME(0x80119094)
        RUN(3);
        GOTO_IF(r[V0] == kAnchorAttr, 0x8011910C);
    NOT_TAKEN(0x801190A0)
        RUN(1);
        r[S2] = 0u - 3;
        PROBE_TILE(0x801190BC);
    RESUME(0x801190BC)
        RUN(2);
        GOTO_IF(r[V0] == kAnchorAttr, 0x8011910C);
    NOT_TAKEN(0x801190C4)
        RUN(1);
        r[S1] -= 8;
        PROBE_TILE(0x801190E0);
    RESUME(0x801190E0)
        RUN(2);
        GOTO_IF(r[V0] == kAnchorAttr, 0x8011910C);
    NOT_TAKEN(0x801190E8)
        RUN(1);
        r[S2] = 3;
        PROBE_TILE(0x80119104);
    RESUME(0x80119104)
        RUN(2);
        GOTO_IF(r[V0] != kAnchorAttr, 0x8011915C);
    LABEL(0x8011910C)
        RUN(1);
        STORE8(r[S0] + kAnchorLineAnchored, 1);
        STORE8(r[S0] + kObjHitLock, 1);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(3);
        r[V0] = tile_centre(r[V0], r[S1]);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(3);
        r[V1] = tile_centre(r[V1], r[S2]);
        STORE16(r[S0] + kObjYPixel, r[V1]);
        RUN(1);
        STORE16(kPlayerLineAnchorX, r[V0]);
        STORE16(kPlayerLineAnchorY, r[V1]);
        RUN(1);
        STORE8(kPlayerLineControl, kLineAnchored);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAnchorLineAnimHeld;
        CALL(kObjAnimSet, 0x8011915C);
    RESUME(0x8011915C)
        RUN(16);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
