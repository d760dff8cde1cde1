// The guarded gate's per-frame routine and its first three states: the set-up (bank 168,
// layer 9, its box, the closed animation), the opening, and the exit watch. Its parameter
// byte picks the trigger: 0 never, 1 at once, 2 and above the player's contact once no kind-93
// object (its guard) is left in the main pool, any trigger held back while the lock byte its
// creator names is set. Opened, it applies stage list 31 and watches for the player at x 7025
// (parameter 1) or applies list 8 and goes on to the pass sequence (state 3).
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/pickup_steps.h"

using namespace kit;
using namespace game;

// guarded_gate_update: the state routine by +1 (unbounded), then the draw while in use; it is
// never freed here.
GAME_ROUTINE(kGuardedGateUpdate, 24, 0x80129E38, 0x80129E48, 0x80129E50)
{
    ROUTINE_BEGIN
        CALL_STATE_ROUTINE(kGuardedGateStates, 0x80129E38);
    RESUME(0x80129E38)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80129E50);
    RESUME(0x80129E48)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x80129E50)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// guarded_gate_init (state 0): the look in this order, the closed animation, state 1; the
// hitbox word is left alone. 32-byte frame, s0-s1 from +16; s1 holds 1.
GAME_ROUTINE(kGuardedGateInit, 27, 0x80129EB4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kGateBank);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kGateLayer);
        RUN(1);
        r[S1] = kGatePalette;
        STORE8(r[S0] + kObjPalette, r[S1]);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kGuardedGateBox);
        RUN(1);
        r[V0] = LOAD16U(kGateSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        r[A1] = 0;
        CALL(kObjAnimSet, 0x80129EB4);
    RESUME(0x80129EB4)
        STORE8(r[S0] + kObjState, r[S1]);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// guarded_gate_open (state 1). 32-byte frame, s0-s2 from +16: s0 the gate, s1 the trigger
// flag, s2 the lock byte's address read at entry. Sub-state 0 tests the trigger afresh each
// frame; sub-state 1 runs the opening animation.
GAME_ROUTINE(kGuardedGateOpen, 22, 0x80129EF8, 0x80129F08, 0x80129F10, 0x80129F18, 0x80129F20)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[S2] = LOAD32(r[S0] + kGuardedGateLock);
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        r[S1] = 0;
        JUMP_IF(r[V0] != 0, kGuardedGateOpening);
    RESUME(0x80129EF8)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = 1;
        JUMP_IF(r[V0] == 0, kGuardedGateOpenExit);
    RESUME(0x80129F08)
        RUN(2);
        JUMP_IF(r[V0] == r[V1], kGuardedGateTriggered);
    // Parameter 2 and above: no opening while a guard is left in the main pool.
    RESUME(0x80129F10)
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kGuardKind;
    RESUME(0x80129F18)
        RUN(2);
        CALL(kObjListKind, 0x80129F20);
    RESUME(0x80129F20)
        RUN(2);
        JUMP_IF(r[V0] != 0, kGuardedGateLockTest);
        FALL_THROUGH(kGuardedGateContact);
    ROUTINE_END
}

// The player's contact: only with its flip byte set, the gate as a solid (mode 0, the player
// pushed out); touching, on into the trigger.
GAME_ROUTINE(kGuardedGateContact, 9, 0x80129F38, 0x80129F44)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kPlayerFlip);
        RUN(3);
        JUMP_IF(r[V0] == 0, kGuardedGateLockTest);
    RESUME(0x80129F38)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        r[A2] = 0;
        CALL(kSolidInteract, 0x80129F44);
    RESUME(0x80129F44)
        RUN(2);
        JUMP_IF(r[V0] == 0, kGuardedGateLockTest);
        FALL_THROUGH(kGuardedGateTriggered);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGateTriggered, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S1] = 1;
        FALL_THROUGH(kGuardedGateLockTest);
    ROUTINE_END
}

// A set lock byte loses the trigger for this frame; without a trigger nothing starts.
GAME_ROUTINE(kGuardedGateLockTest, 6, 0x80129F60)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S2]);
        RUN(3);
        JUMP_IF(r[V0] != 0, kGuardedGateOpenExit);
    RESUME(0x80129F60)
        RUN(2);
        JUMP_IF(r[S1] == 0, kGuardedGateOpenExit);
        FALL_THROUGH(kGuardedGateStartOpening);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGateStartOpening, 5, 0x80129F70)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        r[A1] = 1;
        CALL(kObjAnimSet, 0x80129F70);
    RESUME(0x80129F70)
        RUN(2);
        STORE8(r[S0] + kObjSubState, 1);
        JUMP(kGuardedGateOpenExit);
    ROUTINE_END
}

// The opening animation: sound 74 on every frame whose frame word is 0, and at the end-marked
// frame on to the list and the next state (s1 = 1 in the branch's delay slot, for the test of
// the parameter after it).
GAME_ROUTINE(kGuardedGateOpening, 12, 0x80129F84, 0x80129F94, 0x80129F9C, 0x80129FA0)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80129F84)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80129F9C);
    RESUME(0x80129F94)
        r[A0] = kSfxGateOpening;
        CALL_AT(kSfxPlay, 0x80129F9C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
    RESUME(0x80129FA0)
        RUN(3);
        r[S1] = 1;
        JUMP_IF(!signed_less(r[V0], 0), kGuardedGateOpenExit);
        FALL_THROUGH(kGuardedGateOpened);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGateOpenedSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S1] = 1;
        FALL_THROUGH(kGuardedGateOpened);
    ROUTINE_END
}

// Opened: stage list 31 and the exit watch for parameter 1, else list 8 and the pass sequence,
// the parameter read again for each; the sub-state back to 0.
GAME_ROUTINE(kGuardedGateOpened, 14, 0x80129FBC, 0x80129FC0, 0x80129FC8, 0x80129FD8, 0x80129FDC)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[A0] = kGatePassList;
        GOTO_IF(r[V0] != r[S1], 0x80129FC0);
    RESUME(0x80129FBC)
        RUN(1);
        r[A0] = kGateExitList;
    RESUME(0x80129FC0)
        CALL_AT(kStageListApplyOrigin, 0x80129FC8)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = 3;
        GOTO_IF(r[V0] != r[S1], 0x80129FDC);
    RESUME(0x80129FD8)
        RUN(1);
        r[V1] = 2;
    RESUME(0x80129FDC)
        STORE8(r[S0] + kObjState, r[V1]);
        STORE8(r[S0] + kObjSubState, 0);
        FALL_THROUGH(kGuardedGateOpenExit);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGateOpenExit, 1)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 28);
        FALL_THROUGH(kGuardedGateOpenClose);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGateOpenClose, 6)
{
    ROUTINE_BEGIN
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// guarded_gate_exit_watch (state 2): once, the request byte 128 when the player reaches x 7025.
// A leaf.
GAME_ROUTINE(kGuardedGateExitWatch, 10, 0x8012A010)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjSubState);
        RUN(3);
        JUMP_IF(r[V0] != 0, kGuardedGateExitDone);
    RESUME(0x8012A010)
        RUN(1);
        r[V0] = LOAD16S(kPlayerXPixel);
        RUN(4);
        JUMP_IF(signed_less(r[V0], kGateExitX), kGuardedGateExitDone);
        FALL_THROUGH(kGuardedGateExitRaise);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGateExitRaise, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kExitDoneFlag, kOnceTakenRequest);
        RUN(1);
        STORE8(r[A0] + kObjSubState, 1);
        FALL_THROUGH(kGuardedGateExitDone);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGateExitDone, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- The pass sequence (state 3) ----

// guarded_gate_pass: the sub-state's routine for sub-states 0-2; from 3 on nothing. ra alone
// in a 24-byte frame.
GAME_ROUTINE(kGuardedGatePass, 10, 0x8012A05C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V1] = LOAD8U(r[A0] + kObjSubState);
        RUN(4);
        JUMP_IF(r[V1] >= 3, kGuardedGatePassExit);
    RESUME(0x8012A05C)
        RUN(1);
        r[V0] = LOAD32(kGuardedGatePassStates + 4 * r[V1]);
        RUN(1);
        FALL_THROUGH(kGuardedGatePassCall);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGatePassCall, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        CALL(r[V0], kGuardedGatePassExit);
    ROUTINE_END
}

GAME_ROUTINE(kGuardedGatePassExit, 4)
{
    ROUTINE_BEGIN
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// guarded_gate_lock (sub-state 0): once the player is 16 pixels or more left of the gate, the
// player held, the main pool's spawned objects freed, and the view locked on the gate's x.
GAME_ROUTINE(kGuardedGateLockView, 30, 0x8012A0B0, 0x8012A0B8, 0x8012A0C0, 0x8012A0E8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        RUN(1);
        r[V1] = LOAD16S(kPlayerXPixel);
        RUN(4);
        GOTO_IF(signed_less(r[V0] - kGateLockMargin, r[V1]), 0x8012A0E8);
    RESUME(0x8012A0B0)
        CALL_AT(kPlayerSetHold, 0x8012A0B8)
        CALL_AT(kObjPurgeMain, 0x8012A0C0)
        RUN(1);
        STORE8(kCameraMode, 2);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        STORE16(kGateLimitFirst, r[V0]);
        STORE16(kGateLimitSecond, r[V0]);
        RUN(2);
        STORE8(r[S0] + kObjSubState, 1);
    RESUME(0x8012A0E8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// guarded_gate_walk (sub-state 1): the player two pixels on and its animation; when the camera
// x equals the first limit less 16 the view is let go, the gate starts closing, the player is
// released into its scripted state, limit set 113 is loaded and sound 75 plays.
GAME_ROUTINE(kGuardedGateWalk, 39, 0x8012A128, 0x8012A144, 0x8012A154, 0x8012A15C, 0x8012A16C, 0x8012A174, 0x8012A17C,
             0x8012A184)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        r[V0] = LOAD32(kPlayerX);
        RUN(2);
        STORE32(kPlayerX, r[V0] + kGateWalkStep);
        RUN(2);
        CALL(kPlayerAnimTick, 0x8012A128);
    RESUME(0x8012A128)
        RUN(1);
        r[V0] = LOAD16S(kGateLimitFirst);
        RUN(1);
        r[V1] = LOAD16S(kCameraX);
        RUN(3);
        GOTO_IF(r[V0] - kGateLockMargin != r[V1], 0x8012A184);
    RESUME(0x8012A144)
        STORE8(kCameraMode, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 2;
        CALL(kObjAnimSet, 0x8012A154);
    RESUME(0x8012A154)
        CALL_AT(kPlayerRelease, 0x8012A15C)
        RUN(1);
        r[A0] = LOAD16S(kPlayerXPixel);
        RUN(2);
        r[A1] = kGateForcedValue;
        CALL(kPlayerForceState, 0x8012A16C);
    RESUME(0x8012A16C)
        r[A0] = kGateLimitSet;
        CALL_AT(kCameraLimitsSet, 0x8012A174)
        r[A0] = kSfxGateClosing;
        CALL_AT(kSfxPlay, 0x8012A17C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
    RESUME(0x8012A184)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// guarded_gate_close (sub-state 2): at the closing's end-marked frame the closed gate, stage
// list 9, the player released again, and sub-state 3 for good.
GAME_ROUTINE(kGuardedGateClose, 22, 0x8012A1AC, 0x8012A1BC, 0x8012A1C4, 0x8012A1CC, 0x8012A1D4, 0x8012A1DC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x8012A1AC);
    RESUME(0x8012A1AC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012A1DC);
    RESUME(0x8012A1BC)
        r[A0] = r[S0];
        r[A1] = 0;
        CALL_AT(kObjAnimSet, 0x8012A1C4)
        r[A0] = kGateClosedList;
        CALL_AT(kStageListApplyOrigin, 0x8012A1CC)
        CALL_AT(kPlayerRelease, 0x8012A1D4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
    RESUME(0x8012A1DC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
