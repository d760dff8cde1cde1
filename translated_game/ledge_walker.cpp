// The ledge walker's sub-states (state 1 of the walker kind): a wait, a walk toward the player
// at a pixel a frame that stops short of a ledge, a volley on the tagged frames of its firing
// animation (a shot of the walker kind with spawn byte 128 and a flash beside it, with a
// sound), and a turn about at the ledge with a walk back. The countdowns act on the value
// they read, so a count set to N ends on the run after the N-th.
//
// The routines lie back to back (the shot spawn and the ledge probe further on), each range
// running to the next routine's entry; s0 holds the walker across calls, s1 the new shot.
#include "runtime/kit/translated_kit.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/enemy_kind_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// Sub-state 0: on to the wait.
GAME_ROUTINE(kLedgeWalkerBegin, 3)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(r[A0] + kObjSubState, 1);
        RETURN();
    ROUTINE_END
}

// Sub-state 1: standing with animation 0 for 31 runs, then the walk.
GAME_ROUTINE(kLedgeWalkerWait, 26, not_taken(0x801234E8), 0x80123500, not_taken(0x80123514), label(0x80123520))
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjByte3, 0x80123500);
    NOT_TAKEN(0x801234E8)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, kWalkerWaitFrames);
        THROWN_CALL(kObjAnimSet, 0, 0x80123500);
    RESUME(0x80123500)
        ENEMY_COUNT(kObjCountdown, 0x80123520);
    NOT_TAKEN(0x80123514)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x80123520)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2: facing the player, a pixel a frame for 61 runs with the step sound, the ground
// probed ahead after every run but the last; then the volley.
GAME_ROUTINE(kLedgeWalkerWalk, 54, not_taken(0x80123550), 0x80123564, 0x80123598, not_taken(0x801235AC), 0x801235B8,
             0x801235C0, 0x801235C8, not_taken(0x801235DC), label(0x801235EC), 0x801235F4)
{
    ROUTINE_BEGIN
        ENEMY_OPEN_UNLESS_SET(kObjByte3, 0x80123598);
    NOT_TAKEN(0x80123550)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        THROWN_CALL(kObjFacePlayer, 0, 0x80123564);
    RESUME(0x80123564)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE32(r[S0] + kObjVx, r[V0] != 0 ? kWalkerSpeed : 0u - kWalkerSpeed);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, kWalkerWalkFrames);
        RUN(1);
        STORE8(r[S0] + kObjStepSound, 1);
        RUN(2);
        THROWN_CALL(kObjAnimSet, 0, 0x80123598);
    RESUME(0x80123598)
        ENEMY_COUNT(kObjStepSound, 0x801235B8);
    NOT_TAKEN(0x801235AC)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxWalkerStep, 0x801235B8);
    RESUME(0x801235B8)
        THROWN_CALL(kObjMove, 0, 0x801235C0);
    RESUME(0x801235C0)
        THROWN_CALL(kObjAnimStep, 0, 0x801235C8);
    RESUME(0x801235C8)
        ENEMY_COUNT(kObjCountdown, 0x801235EC);
    NOT_TAKEN(0x801235DC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        GOTO(0x801235F4);
    LABEL(0x801235EC)
        THROWN_CALL(kLedgeWalkerLedgeCheck, 0, 0x801235F4);
    RESUME(0x801235F4)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: facing the player, animation 1 stepped with a shot on every tagged run; at its
// end-marked frame back to sub-state 0.
GAME_ROUTINE(kLedgeWalkerFire, 29, not_taken(0x80123624), 0x80123638, 0x80123644, 0x8012364C, 0x80123654,
             not_taken(0x80123660), label(0x8012366C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kObjByte3);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x80123644);
    NOT_TAKEN(0x80123624)
        RUN(1);
        STORE8(r[S0] + kObjFirstShot, 1);
        STORE8(r[S0] + kObjByte3, 1);
        THROWN_CALL(kObjFacePlayer, 0, 0x80123638);
    RESUME(0x80123638)
        RUN(1);
        THROWN_CALL(kObjAnimSet, 1, 0x80123644);
    RESUME(0x80123644)
        THROWN_CALL(kObjAnimStep, 0, 0x8012364C);
    RESUME(0x8012364C)
        THROWN_CALL(kLedgeWalkerShotSpawn, 0, 0x80123654);
    RESUME(0x80123654)
        ENEMY_UNLESS_ANIM_END(0x8012366C);
    NOT_TAKEN(0x80123660)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x8012366C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 4: 31 runs standing, the turn about, 62 runs walking back with the step sound and
// no probe; then the wait.
GAME_ROUTINE(kLedgeWalkerTurn, 63, not_taken(0x80123698), 0x801236B8, not_taken(0x801236CC), not_taken(0x801236D8),
             label(0x80123710), label(0x80123720), not_taken(0x8012372C), not_taken(0x80123740), 0x80123758, 0x80123760,
             0x80123768)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kObjByte3);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x801236B8);
    NOT_TAKEN(0x80123698)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        STORE8(r[S0] + kObjStepSound, 1);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, kWalkerWaitFrames);
        RUN(1);
        THROWN_CALL(kObjAnimSet, 0, 0x801236B8);
    RESUME(0x801236B8)
        ENEMY_COUNT(kObjCountdown, 0x80123720);
    NOT_TAKEN(0x801236CC)
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80123710);
    NOT_TAKEN(0x801236D8)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        r[V0] ^= kFlipX;
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(3);
        STORE32(r[S0] + kObjVx, r[V0] == 0 ? 0u - kWalkerSpeed : kWalkerSpeed);
        RUN(1);
        STORE8(r[S0] + kObjCountdown, kWalkerBackFrames);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE8(r[S0] + kObjByte4, 1);
        RUN(2);
        GOTO(0x80123720);
    LABEL(0x80123710)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjByte4, 0);
    LABEL(0x80123720)
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80123768);
    NOT_TAKEN(0x8012372C)
        ENEMY_COUNT(kObjStepSound, 0x80123758);
    NOT_TAKEN(0x80123740)
        RUN(4);
        THROWN_CALL(kSfxPlayPanned, kSfxWalkerStep, 0x80123758);
    RESUME(0x80123758)
        THROWN_CALL(kObjMove, 0, 0x80123760);
    RESUME(0x80123760)
        THROWN_CALL(kObjAnimStep, 0, 0x80123768);
    RESUME(0x80123768)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A shot of the volley on a tagged run (32-byte frame: s0 the walker, s1 the shot): beside
// the walker, 25 pixels out at its height for the volley's first, 36 out and 4 up after; a
// flash at the shot; the sound whether or not the flash had a record.
GAME_ROUTINE(kLedgeWalkerShotSpawn, 77, not_taken(0x80123E24), 0x80123E30, not_taken(0x80123E38), not_taken(0x80123E74),
             label(0x80123E94), label(0x80123EB4), 0x80123ED4, not_taken(0x80123EDC), label(0x80123F08), 0x80123F20)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80123F20);
    NOT_TAKEN(0x80123E24)
        RUN(3);
        CALL(kObjAlloc, 0x80123E30);
    RESUME(0x80123E30)
        RUN(2);
        r[S1] = r[V0];
        GOTO_IF(r[S1] == 0, 0x80123F20);
    NOT_TAKEN(0x80123E38)
        RUN(1);
        STORE8(r[S1] + kObjInUse, 1);
        RUN(1);
        STORE8(r[S1] + kObjKind, kWalkerShotKind);
        RUN(1);
        STORE8(r[S1] + kObjParam, kWalkerShotParam);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[S1] + kObjFlip, r[V0]);
        r[V0] = LOAD32(r[S0] + kObjX);
        STORE32(r[S1] + kObjX, r[V0]);
        r[V0] = LOAD32(r[S0] + kObjY);
        STORE32(r[S1] + kObjY, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjFirstShot);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80123E94);
    NOT_TAKEN(0x80123E74)
        r[V0] = LOAD16U(r[S1] + kObjXPixel);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE16(r[S1] + kObjXPixel, r[V1] != 0 ? r[V0] + kWalkerFirstShotAhead : r[V0] - kWalkerFirstShotAhead);
        STORE8(r[S0] + kObjFirstShot, 0);
        RUN(2);
        GOTO(0x80123EB4);
    LABEL(0x80123E94)
        r[V0] = LOAD16U(r[S1] + kObjYPixel);
        RUN(1);
        STORE16(r[S1] + kObjYPixel, r[V0] - kWalkerShotRise);
        r[V0] = LOAD16U(r[S1] + kObjXPixel);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE16(r[S1] + kObjXPixel, r[V1] != 0 ? r[V0] + kWalkerShotAhead : r[V0] - kWalkerShotAhead);
    LABEL(0x80123EB4)
        RUN(8);
        CALL(kObjAllocFx, 0x80123ED4);
    RESUME(0x80123ED4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80123F08);
    NOT_TAKEN(0x80123EDC)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kWalkerFlashKind);
        STORE8(r[V0] + kObjParam, 0);
        r[V1] = LOAD8U(r[S1] + kObjFlip);
        STORE8(r[V0] + kObjFlip, r[V1]);
        r[V1] = LOAD32(r[S1] + kObjX);
        STORE32(r[V0] + kObjX, r[V1]);
        r[V1] = LOAD32(r[S1] + kObjY);
        STORE32(r[V0] + kObjY, r[V1]);
    LABEL(0x80123F08)
        RUN(4);
        THROWN_CALL(kSfxPlayPanned, kSfxWalkerShot, 0x80123F20);
    RESUME(0x80123F20)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The ground ahead: the tile 24 pixels out the way the walker faces and 40 below it; none
// there stops the walk for the turn.
GAME_ROUTINE(kLedgeWalkerLedgeCheck, 28, 0x80123F78, not_taken(0x80123F80), label(0x80123F98))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        r[A1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(9);
        r[A0] = sext16(r[V1] != 0 ? r[V0] + kWalkerLedgeAhead : r[V0] - kWalkerLedgeAhead);
        r[A1] = sext16(r[A1]) + kWalkerLedgeBelow;
        CALL(kMapTileAttr, 0x80123F78);
    RESUME(0x80123F78)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80123F98);
    NOT_TAKEN(0x80123F80)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 4);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjVx, 0);
        STORE8(r[S0] + kObjByte4, 0);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x80123F98)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}
