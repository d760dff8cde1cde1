// The centre drop: thrown up (higher from below the line 120 pixels under layer 0's +22) with
// the sideways speed that brings it to the middle of the screen in 48 or 58 moves, it falls
// with its speed held at about 7 pixels a frame, lands on the map only below that line, and
// waits animated until the player's hitbox touches it, which frees it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// centre_drop_update: the state routine by +1 (unbounded), then the draw while in use.
GAME_ROUTINE(kCentreDropUpdate, 10)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(4);
        r[V0] = kCentreDropStates + 4 * r[V0];
        r[V0] = LOAD32(r[V0]);
        FALL_THROUGH(kCentreDropUpdateCall);
    ROUTINE_END
}

GAME_ROUTINE(kCentreDropUpdateCall, 14, 0x80129BB0, 0x80129BC0, 0x80129BC8)
{
    ROUTINE_BEGIN
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x80129BB0);
    RESUME(0x80129BB0)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80129BC8);
    RESUME(0x80129BC0)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x80129BC8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// centre_drop_launch (state 0): the look, the throw by the line, the aim at the screen's
// middle, the boxes, animation 15 and state 1. a1 carries the flight frames.
GAME_ROUTINE(kCentreDropLaunch, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        FALL_THROUGH(kCentreDropLook);
    ROUTINE_END
}

GAME_ROUTINE(kCentreDropLook, 16)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kPickupVariant6Bank);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kPickupLayer);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kCentreDropPalette);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kPickupGravity);
        RUN(1);
        r[V0] = LOAD16U(kPickupBank6Slot);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        FALL_THROUGH(kCentreDropThrow);
    ROUTINE_END
}

GAME_ROUTINE(kCentreDropThrow, 16, 0x80129C38, 0x80129C48, 0x80129C5C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD16S(kCentreDropLimit);
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], r[V1] + kCentreDropLine), 0x80129C48);
    RESUME(0x80129C38)
        RUN(1);
        r[A1] = kCentreDropHigh;
        RUN(2);
        r[V0] = kCentreDropVyHigh;
        STORE32(r[S0] + kObjVy, r[V0]);
        GOTO(0x80129C5C);
    RESUME(0x80129C48)
        RUN(1);
        r[A1] = kCentreDropLow;
        RUN(2);
        r[V0] = kCentreDropVyLow;
        STORE32(r[S0] + kObjVy, r[V0]);
        RUN(1);
    RESUME(0x80129C5C)
        STORE8(r[S0] + kCentreDropFrames, r[A1]);
        RUN(1);
        FALL_THROUGH(kCentreDropAim);
    ROUTINE_END
}

// The distance to the screen's middle column over the flight frames (signed, toward zero),
// with the divide's guard words, which a count of 48 or 58 never trips.
GAME_ROUTINE(kCentreDropAim, 31, 0x80129C84, 0x80129C88, 0x80129C94, 0x80129C9C, 0x80129CA0, 0x80129CC4)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16S(kCameraX);
        r[V0] = LOAD32(r[S0] + kObjX);
        RUN(2);
        r[V1] = ((r[V1] + 160) << 16) - r[V0];
        RUN(1);
        DIV(r[V1], r[A1]);
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x80129C88);
    RESUME(0x80129C84)
        RUN(1);
    RESUME(0x80129C88)
        RUN(3);
        GOTO_IF(r[A1] != 0xFFFFFFFFu, 0x80129CA0);
    RESUME(0x80129C94)
        RUN(2);
        GOTO_IF(r[V1] != 0x80000000u, 0x80129CA0);
    RESUME(0x80129C9C)
        RUN(1);
    RESUME(0x80129CA0)
        r[V0] = MFLO();
        STORE32(r[S0] + kObjVx, r[V0]);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kCentreDropBox);
        STORE32(r[S0] + kObjProbeBox, kCentreDropBox);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kCentreDropAnim;
        CALL(kObjAnimSet, 0x80129CC4);
    RESUME(0x80129CC4)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// centre_drop_fly (state 1): the gravity move while vy is above -0x6C69E, else vy held at
// -0x7069E and a plain move; the flight frames counted down while vx is not 0 (vx cleared at
// 0); below the line and moving down, the map, whose floor ends the flight; the animation.
GAME_ROUTINE(kCentreDropFly, 55, 0x80129D08, 0x80129D14, 0x80129D1C, 0x80129D24, 0x80129D34, 0x80129D50, 0x80129D54,
             0x80129D64, 0x80129D80, 0x80129D88, 0x80129D9C, 0x80129DA0, 0x80129DA8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjVy);
        RUN(5);
        r[V0] = kCentreDropFallCap;
        GOTO_IF(!signed_less(kCentreDropFallTest, r[V1]), 0x80129D1C);
    RESUME(0x80129D08)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjMoveGravity, 0x80129D14);
    RESUME(0x80129D14)
        RUN(2);
        GOTO(0x80129D24);
    RESUME(0x80129D1C)
        RUN(1);
        STORE32(r[S0] + kObjVy, r[V0]);
        r[A0] = r[S0];
        CALL(kObjMove, 0x80129D24);
    RESUME(0x80129D24)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80129D54);
    RESUME(0x80129D34)
        r[V0] = LOAD8U(r[S0] + kCentreDropFrames);
        RUN(2);
        STORE8(r[S0] + kCentreDropFrames, r[V0] - 1);
        RUN(3);
        GOTO_IF(((r[V0] - 1) & 0xFF) != 0, 0x80129D54);
    RESUME(0x80129D50)
        STORE32(r[S0] + kObjVx, 0);
    RESUME(0x80129D54)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x80129DA0);
    RESUME(0x80129D64)
        RUN(1);
        r[V0] = LOAD16S(kCentreDropLimit);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(4);
        GOTO_IF(!signed_less(r[V0] + kCentreDropLine, r[V1]), 0x80129DA0);
    RESUME(0x80129D80)
        r[A0] = r[S0];
        CALL_AT(kObjMapCollide, 0x80129D88)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(4);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x80129DA0);
    RESUME(0x80129D9C)
        STORE8(r[S0] + kObjState, 2);
    RESUME(0x80129DA0)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80129DA8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// centre_drop_wait (state 2): animated; the player's touch frees it (the player first in the
// hitbox test).
GAME_ROUTINE(kCentreDropWait, 18, 0x80129DD0, 0x80129DE0, 0x80129DE8, 0x80129DF0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x80129DD0);
    RESUME(0x80129DD0)
        RUN(4);
        r[A0] = kPlayerRecord;
        r[A1] = r[S0];
        CALL(kHitboxOverlap, 0x80129DE0);
    RESUME(0x80129DE0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80129DF0);
    RESUME(0x80129DE8)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x80129DF0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
