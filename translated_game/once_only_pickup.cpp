// The once-only pickup: each of its four variants owns a flag byte (through the flag table of
// the game's data), and one whose byte is set frees itself on its first frame. Variant 2 waits
// still in the air and can be taken at once; the others are thrown up at 5.75 pixels a frame
// with the speed that carries them, in 48 moves, 160 pixels past the camera's limit, fall and
// can be taken only once they have landed. Taking it sets the byte, asks the stage-play mode
// for its request and plays its sound by position. It is never freed for leaving the screen.
#include "runtime/kit/translated_kit.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/pickup_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// once_pickup_update: the state routine by +1 (unbounded); unless it freed the item, the
// animation and the draw.
GAME_ROUTINE(kOncePickupUpdate, 26, 0x80129918, 0x80129928, 0x80129930, 0x80129938)
{
    ROUTINE_BEGIN
        CALL_STATE_ROUTINE(kOnceStates, 0x80129918);
    RESUME(0x80129918)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80129938);
    RESUME(0x80129928)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80129930)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x80129938)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// once_pickup_init (state 0): the look, the variant's flag byte (the whole parameter byte its
// index), its animation, the placing or the throw, and freed when the byte is already set.
GAME_ROUTINE(kOncePickupInit, 51, 0x801299BC, 0x801299CC, 0x801299D4, 0x801299DC, 0x801299E4, 0x801299FC,
             0x80129A04)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kOnceBank);
        RUN(1);
        r[V0] = LOAD16U(kOnceSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kPickupLayer);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kOnceBox);
        STORE32(r[S0] + kObjProbeBox, kOnceBox);
        RUN(1);
        r[V0] = LOAD8U(kOncePalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[A1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V0] = LOAD32(kOnceFlagTable + 4 * r[A1]);
        RUN(1);
        STORE32(r[S0] + kOnceFlagPtr, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x801299BC);
    RESUME(0x801299BC)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V1] != kOncePlacedVariant, 0x801299DC);
    RESUME(0x801299CC)
        r[A0] = r[S0];
        CALL_AT(kOncePickupPlace, 0x801299D4)
        RUN(2);
        GOTO(0x801299E4);
    RESUME(0x801299DC)
        r[A0] = r[S0];
        CALL_AT(kOncePickupLaunch, 0x801299E4)
        r[V0] = LOAD32(r[S0] + kOnceFlagPtr);
        RUN(1);
        r[V0] = LOAD8U(r[V0]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80129A04);
    RESUME(0x801299FC)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x80129A04)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// once_pickup_launch: thrown up at 5.75 pixels a frame under a quarter pixel of gravity, vx the
// distance to 160 pixels past layer 0's +20, over 48 (signed, toward zero). A leaf.
GAME_ROUTINE(kOncePickupLaunch, 24)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE32(r[A0] + kObjVy, kOnceThrowVy);
        RUN(1);
        STORE32(r[A0] + kObjAy, kPickupGravity);
        RUN(1);
        r[V1] = LOAD16S(kOnceAimLimit);
        r[V0] = LOAD32(r[A0] + kObjX);
        RUN(3);
        r[V1] = ((r[V1] + 160) << 16) - r[V0];
        STORE8(r[A0] + kOnceLanded, 0);
        RUN(1);
        STORE8(r[A0] + kPickupAirborne, 1);
        STORE8(r[A0] + kObjState, 1);
        RUN(1);
        DIV(r[V1], 48);
        RUN(3);
        r[V0] = MFLO();
        STORE32(r[A0] + kObjVx, r[V0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// once_pickup_place: still and takeable at once. A leaf.
GAME_ROUTINE(kOncePickupPlace, 8)
{
    ROUTINE_BEGIN
        STORE32(r[A0] + kObjVx, 0);
        STORE32(r[A0] + kObjVy, 0);
        STORE32(r[A0] + kObjAx, 0);
        STORE32(r[A0] + kObjAy, 0);
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        RUN(1);
        STORE8(r[A0] + kOnceLanded, 1);
        RETURN();
    ROUTINE_END
}

// once_pickup_fall (state 1): the move (gravity while vy is above -5.75 pixels a frame, else
// held at -6 without it), the take once landed, and the landing while it moves down.
GAME_ROUTINE(kOncePickupFall, 36, 0x80129AC0, 0x80129AC8, 0x80129AD0, 0x80129AD8, 0x80129AE8, 0x80129AF0, 0x80129B00,
             0x80129B20)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjVy);
        RUN(5);
        r[V0] = kOnceFallVy;
        GOTO_IF(!signed_less(kOnceFallFloor, r[V1]), 0x80129AD0);
    RESUME(0x80129AC0)
        r[A0] = r[S0];
        CALL_AT(kObjMoveGravity, 0x80129AC8)
        RUN(2);
        GOTO(0x80129AD8);
    RESUME(0x80129AD0)
        RUN(1);
        STORE32(r[S0] + kObjVy, r[V0]);
        r[A0] = r[S0];
        CALL(kObjMove, 0x80129AD8);
    RESUME(0x80129AD8)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        CALL(kHitboxOverlap, 0x80129AE8);
    RESUME(0x80129AE8)
        RUN(2);
        JUMP_IF(r[V0] == 0, kOncePickupLand);
    RESUME(0x80129AF0)
        r[V0] = LOAD8U(r[S0] + kOnceLanded);
        RUN(3);
        JUMP_IF(r[V0] == 0, kOncePickupLand);
    RESUME(0x80129B00)
        r[V0] = LOAD32(r[S0] + kOnceFlagPtr);
        RUN(1);
        STORE8(r[V0], 1);
        RUN(2);
        STORE8(kExitDoneFlag, kOnceTakenRequest);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kSfxOnceTaken;
        CALL(kSfxPlayPanned, 0x80129B20);
    RESUME(0x80129B20)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kOncePickupTaken);
    ROUTINE_END
}

// The free call's delay-slot word entered on its own.
GAME_ROUTINE(kOncePickupFreeSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = r[S0];
        FALL_THROUGH(kOncePickupTaken);
    ROUTINE_END
}

GAME_ROUTINE(kOncePickupTaken, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP(kOncePickupFallExit);
    ROUTINE_END
}

// The landing: only while vy is negative (moving down) the map is asked; on a floor it becomes
// takeable and stops (vx cleared in the host function after).
GAME_ROUTINE(kOncePickupLand, 13, 0x80129B40, 0x80129B48, 0x80129B5C)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        JUMP_IF(!signed_less(r[V0], 0), kOncePickupFallExit);
    RESUME(0x80129B40)
        r[A0] = r[S0];
        CALL_AT(kObjMapCollide, 0x80129B48)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(1);
        r[V1] = 1;
        RUN(3);
        JUMP_IF((r[V0] & kContactFloor) == 0, kOncePickupFallExit);
    RESUME(0x80129B5C)
        STORE8(r[S0] + kOnceLanded, r[V1]);
        STORE32(r[S0] + kObjVy, 0);
        FALL_THROUGH(kOncePickupStop);
    ROUTINE_END
}

GAME_ROUTINE(kOncePickupStop, 1)
{
    ROUTINE_BEGIN
        STORE32(r[S0] + kObjVx, 0);
        FALL_THROUGH(kOncePickupFallExit);
    ROUTINE_END
}

GAME_ROUTINE(kOncePickupFallExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
