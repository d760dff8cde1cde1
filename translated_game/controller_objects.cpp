// Controller objects of the effect pool that draw nothing: the timed spawner (kind 103), which
// places an object at its position every 193 frames while it stays near the screen; the
// blackout and restore (kind 111), which fades the scene to black, hides tile layer 1 and moves
// one flagged object aside, and once told to, flashes back and undoes it; and the state
// dispatcher of the scripted stage sequence (kind 113).
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/controller_object_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {

// A fade level as the fade routines take it: a signed byte in a word.
constexpr u32 signed_level(u32 v)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i8>(v & 0xFF)));
}

} // namespace

// The timed spawner: set up on its first call; the timer counted down, or at 0 a main-pool
// object of kind 56 at the spawner's whole position (parameter 1 on every third), the timer
// set again; freed once off screen. A full pool leaves the timer at 0. 24-byte frame, s0 at
// +16.
GAME_ROUTINE(kTimedSpawner, 67, not_taken(0x80133618), label(0x8013362C), not_taken(0x80133638), label(0x80133648),
             0x80133650, not_taken(0x80133658), not_taken(0x801336A8), label(0x801336AC), 0x801336B4,
             not_taken(0x801336C0), 0x801336C8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8013362C);
    NOT_TAKEN(0x80133618)
        RUN(1);
        STORE8(r[S0] + kSpawnerTimer, kSpawnerFrames);
        STORE8(r[S0] + kSpawnerCounter, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
    LABEL(0x8013362C)
        r[V0] = LOAD8U(r[S0] + kSpawnerTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80133648);
    NOT_TAKEN(0x80133638)
        RUN(1);
        STORE8(r[S0] + kSpawnerTimer, r[V0] - 1);
        RUN(2);
        GOTO(0x801336AC);
    LABEL(0x80133648)
        RUN(2);
        CALL(kObjAlloc, 0x80133650);
    RESUME(0x80133650)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801336AC);
    NOT_TAKEN(0x80133658)
        RUN(1);
        STORE8(r[S0] + kSpawnerTimer, kSpawnerFrames);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kSpawnerPlacedKind);
        r[V1] = LOAD8U(r[S0] + kSpawnerCounter);
        RUN(2);
        STORE8(r[V0] + kObjParam, (r[V1] >> 1) & 1);
        r[V1] = LOAD32(r[S0] + kObjX);
        STORE32(r[V0] + kObjX, r[V1]);
        r[V1] = LOAD32(r[S0] + kObjY);
        STORE32(r[V0] + kObjY, r[V1]);
        r[V1] = LOAD8U(r[S0] + kSpawnerCounter);
        RUN(1);
        r[V1] = (r[V1] + 1) & 0xFF;
        STORE8(r[S0] + kSpawnerCounter, r[V1]);
        RUN(3);
        GOTO_IF(r[V1] < 3, 0x801336AC);
    NOT_TAKEN(0x801336A8)
        STORE8(r[S0] + kSpawnerCounter, 0);
    LABEL(0x801336AC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjOnScreen, 0x801336B4);
    RESUME(0x801336B4)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x801336C8);
    NOT_TAKEN(0x801336C0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x801336C8);
    RESUME(0x801336C8)
        RUN(11);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kBlackoutRun, 15, 0x80133734)
{
    DISPATCH_BY(kObjState, kBlackoutStateTable, 0x80133734)
}

// Blackout state 0: every layer and the sprites on the faded palette at the neutral level; the
// target the first kind-34 fourth-pool record flagged in +7 (the list walked from its end, v1
// the index, a0 the entry), or 0. 24-byte frame, s0 at +16.
GAME_ROUTINE(kBlackoutStart, 38, 0x8013375C, 0x8013376C, not_taken(0x8013377C), label(0x80133784),
             not_taken(0x80133798), label(0x8013379C), label(0x801337AC))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        r[A0] = 0;
        r[A1] = 0;
        CALL(kFadeSetAll, 0x8013375C);
    RESUME(0x8013375C)
        STORE8(r[S0] + kBlackoutLevel, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kBlackoutTargetKind;
        CALL(kObjListKindP4, 0x8013376C);
    RESUME(0x8013376C)
        STORE32(r[S0] + kBlackoutTarget, 0);
        RUN(3);
        r[V1] = r[V0] - 1;
        GOTO_IF(static_cast<i32>(r[V1]) < 0, 0x801337AC);
    NOT_TAKEN(0x8013377C)
        RUN(2);
        r[A0] = kObjKindList + 4 * r[V1];
    LABEL(0x80133784)
        r[V0] = LOAD32(r[A0]);
        r[A1] = LOAD8U(r[V0] + kObjParam);
        RUN(3);
        GOTO_IF((r[A1] & kBlackoutTargetFlag) == 0, 0x8013379C);
    NOT_TAKEN(0x80133798)
        STORE32(r[S0] + kBlackoutTarget, r[V0]);
    LABEL(0x8013379C)
        RUN(4);
        r[V1] -= 1;
        r[A0] -= 4;
        GOTO_IF(static_cast<i32>(r[V1]) >= 0, 0x80133784);
    LABEL(0x801337AC)
        RUN(6);
        STORE8(r[S0] + kObjState, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Blackout state 1: darkening, one level a frame to -32, where layer 1 goes off and the target
// 32 pixels left; then brightening back to 0, the fade reset and the step byte 1. 24-byte
// frame, s0 at +16.
GAME_ROUTINE(kBlackoutDarken, 58, not_taken(0x801337F8), not_taken(0x80133810), not_taken(0x80133828),
             label(0x80133834), label(0x8013383C), 0x80133850, label(0x80133858), not_taken(0x80133870), 0x80133880,
             label(0x80133888), 0x80133890, label(0x801338A0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80133858);
    NOT_TAKEN(0x801337F8)
        r[V0] = LOAD8U(r[S0] + kBlackoutLevel);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kBlackoutLevel, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] < kBlackoutSteps, 0x8013383C);
    NOT_TAKEN(0x80133810)
        RUN(1);
        STORE8(r[S0] + kBlackoutLevel, kBlackoutSteps);
        STORE8(kLayerRecord1 + kLayerEnable, 0);
        r[V1] = LOAD32(r[S0] + kBlackoutTarget);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80133834);
    NOT_TAKEN(0x80133828)
        r[A0] = LOAD16U(r[V1] + kObjXPixel);
        RUN(1);
        STORE16(r[V1] + kObjXPixel, r[A0] - kBlackoutShift);
    LABEL(0x80133834)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
    LABEL(0x8013383C)
        r[V0] = LOAD8U(r[S0] + kBlackoutLevel);
        RUN(4);
        r[A0] = signed_level(0u - r[V0]);
        CALL(kFadeSetLevel, 0x80133850);
    RESUME(0x80133850)
        RUN(2);
        GOTO(0x801338A0);
    LABEL(0x80133858)
        r[V0] = LOAD8U(r[S0] + kBlackoutLevel);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kBlackoutLevel, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80133888);
    NOT_TAKEN(0x80133870)
        RUN(4);
        r[A0] = signed_level(0u - r[V0]);
        CALL(kFadeSetLevel, 0x80133880);
    RESUME(0x80133880)
        RUN(2);
        GOTO(0x801338A0);
    LABEL(0x80133888)
        RUN(2);
        CALL(kFadeReset, 0x80133890);
    RESUME(0x80133890)
        RUN(1);
        STORE8(kPhaseEndClear, 1);
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
    LABEL(0x801338A0)
        RUN(4);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Blackout state 2: waits for the step byte to read exactly 2, then every layer on the faded
// palette at the neutral level again. 24-byte frame, s0 at +16.
GAME_ROUTINE(kBlackoutWait, 20, not_taken(0x801338E4), 0x801338F4, label(0x80133900))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kPhaseEndClear);
        RUN(3);
        GOTO_IF(r[V0] != 2, 0x80133900);
    NOT_TAKEN(0x801338E4)
        STORE8(r[S0] + kBlackoutLevel, 0);
        RUN(3);
        r[A0] = 0;
        r[A1] = 0;
        CALL(kFadeSetAll, 0x801338F4);
    RESUME(0x801338F4)
        RUN(1);
        STORE8(r[S0] + kObjState, 3);
        STORE8(r[S0] + kObjSubState, 0);
    LABEL(0x80133900)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Blackout state 3: the flash to +32 with layer 1 on and the target back; then one level down
// on the frames whose counter is odd, to the fade reset and the object freed. 24-byte frame,
// s0 at +16.
GAME_ROUTINE(kBlackoutRestore, 50, not_taken(0x80133930), not_taken(0x8013394C), label(0x80133958), 0x8013396C,
             label(0x80133974), not_taken(0x80133988), label(0x80133994), not_taken(0x8013399C), 0x801339A8,
             label(0x801339B0), 0x801339B8, 0x801339C0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80133974);
    NOT_TAKEN(0x80133930)
        RUN(1);
        STORE8(r[S0] + kBlackoutLevel, kBlackoutSteps);
        RUN(1);
        STORE8(kLayerRecord1 + kLayerEnable, 1);
        r[V1] = LOAD32(r[S0] + kBlackoutTarget);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80133958);
    NOT_TAKEN(0x8013394C)
        r[A0] = LOAD16U(r[V1] + kObjXPixel);
        RUN(1);
        STORE16(r[V1] + kObjXPixel, r[A0] + kBlackoutShift);
    LABEL(0x80133958)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(3);
        r[A0] = kBlackoutSteps;
        CALL(kFadeSetLevel, 0x8013396C);
    RESUME(0x8013396C)
        RUN(2);
        GOTO(0x801339C0);
    LABEL(0x80133974)
        r[V0] = LOAD32(kPlayFrameCounter);
        r[V1] = LOAD8U(r[S0] + kBlackoutLevel);
        RUN(3);
        GOTO_IF((r[V0] & 1) == 0, 0x80133994);
    NOT_TAKEN(0x80133988)
        RUN(2);
        r[V1] = (r[V1] - 1) & 0xFF;
        STORE8(r[S0] + kBlackoutLevel, r[V1]);
    LABEL(0x80133994)
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x801339B0);
    NOT_TAKEN(0x8013399C)
        RUN(3);
        r[A0] = signed_level(r[V1]);
        CALL(kFadeSetLevel, 0x801339A8);
    RESUME(0x801339A8)
        RUN(2);
        GOTO(0x801339C0);
    LABEL(0x801339B0)
        RUN(2);
        CALL(kFadeReset, 0x801339B8);
    RESUME(0x801339B8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801339C0);
    RESUME(0x801339C0)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kStageSequenceRun, 15, 0x80133A08)
{
    DISPATCH_BY(kObjState, kStageSequenceStates, 0x80133A08)
}
