// Controller objects of the effect pool that draw nothing: the timed spawner (kind 103), which
// places an object at its position every 193 frames while it stays near the screen; the
// blackout and restore (kind 111), which fades the scene to black, hides tile layer 1 and moves
// one flagged object aside, and once told to, flashes back and undoes it; and the scripted
// stage sequence (kind 113), which takes the controls at the camera's limit, drives the player,
// loads a CD file and hands over through its step byte, then drives the player to the screen's
// middle and passes it to its top state 4.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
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
        OPEN_OBJECT_FRAME();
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
        OPEN_OBJECT_FRAME();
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
        OPEN_OBJECT_FRAME();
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
        OPEN_OBJECT_FRAME();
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

// Sequence state 0: the step byte cleared and a main-pool object of kind 78 placed at (6912,
// 3168); on to state 1. A full pool leaves the state as it is, so that the next frame asks
// again. 24-byte frame, s0 at +16.
GAME_ROUTINE(kStageSequenceStart, 37, 0x80133A34, not_taken(0x80133A3C), label(0x80133A74))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        STORE8(kSequenceStep, 0);
        RUN(2);
        CALL(kObjAlloc, 0x80133A34);
    RESUME(0x80133A34)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80133A74);
    NOT_TAKEN(0x80133A3C)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kSequencePlacedKind);
        RUN(1);
        STORE32(r[V0] + kObjX, kSequencePlacedX);
        RUN(2);
        STORE32(r[V0] + kObjY, kSequencePlacedY);
        STORE8(r[V0] + kObjParam, 0);
        STORE8(r[V0] + kObjState, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
    LABEL(0x80133A74)
        RUN(9);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sequence state 1: the sub-state's entry from the jump table (5 or more: the exit). Sub-state
// 0 waits for the camera at layer 0's limit +20 and no transition hold, then takes the
// controls, starts music 58 and drives the player to x 6736; 1 waits for that x and the music,
// then starts CD request 137; 2 polls it, then hands over (step 1); 3 waits for step 2, then
// music 59; 4 waits for the music, then lets go (step 3) and goes on to state 2. 24-byte
// frame, s0 at +16, closed by the common exit.
GAME_ALIAS_BODY(kStageSequenceState1, 120,
                (kStageSequenceSub0, kStageSequenceSub0Hold, kStageSequenceSub1, kStageSequenceSub2,
                 kStageSequenceSub3, kStageSequenceSub4, kStageSequenceExit),
                not_taken(0x80133ACC), not_taken(0x80133B20), 0x80133B3C, 0x80133B48, not_taken(0x80133B68),
                not_taken(0x80133B74), 0x80133BA4, not_taken(0x80133BCC), 0x80133BD4, not_taken(0x80133BDC),
                label(0x80133BE8), not_taken(0x80133C0C), 0x80133C14, not_taken(0x80133C30), 0x80133C5C)
{
    ALIAS_BODY_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] >= 5, kStageSequenceExit);
    NOT_TAKEN(0x80133ACC)
        RUN(4);
        r[V0] = LOAD32(kSequenceSubTable + 4 * r[V0]);
        RUN(3);
        JUMP(r[V0]);
    ALIAS_ENTRY(kStageSequenceSub0)
        r[V0] = LOAD16S(kLayerRecord0 + kLayerX);
        r[V1] = LOAD16S(kLayerRecord0 + 20);
        RUN(8);
        GOTO_IF(r[V0] != r[V1], kStageSequenceExit);
    ALIAS_ENTRY(kStageSequenceSub0Hold)
        r[V0] = LOAD8U(kTransitionHold);
        RUN(2);
        GOTO_IF(r[V0] != 0, kStageSequenceExit);
    NOT_TAKEN(0x80133B20)
        RUN(1);
        r[V0] = 1;
        STORE8(kVariantCycleLock, r[V0]);
        STORE8(kStartLock, r[V0]);
        STORE8(kExitRequest, r[V0]);
        STORE8(kPlayerRecord + kPlayerHoldB, r[V0]);
        RUN(2);
        r[A0] = kSequenceMusicIn;
        CALL(kBgmRequest, 0x80133B3C);
    RESUME(0x80133B3C)
        RUN(3);
        r[A0] = kSequenceTargetX;
        r[A1] = kSequenceForceFlags;
        CALL(kPlayerForceState, 0x80133B48);
    RESUME(0x80133B48)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(2);
        GOTO(kStageSequenceExit);
    ALIAS_ENTRY(kStageSequenceSub1)
        r[V0] = LOAD16S(kPlayerRecord + kObjXPixel);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) < kSequenceTargetX, kStageSequenceExit);
    NOT_TAKEN(0x80133B68)
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        GOTO_IF(r[V0] != 0, kStageSequenceExit);
    NOT_TAKEN(0x80133B74)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE8(r[S0] + kSequenceCdBusy, 1);
        RUN(2);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(2);
        STORE32(kCdImageTargets, kTitleChunkParams);
        RUN(2);
        r[A0] = kSequenceCdFile;
        CALL(kCdRequestStart, 0x80133BA4);
    RESUME(0x80133BA4)
        RUN(7);
        GOTO(kStageSequenceExit);
    ALIAS_ENTRY(kStageSequenceSub2)
        r[V0] = LOAD8U(r[S0] + kSequenceCdBusy);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80133BE8);
    NOT_TAKEN(0x80133BCC)
        RUN(2);
        CALL(kCdRequestDone, 0x80133BD4);
    RESUME(0x80133BD4)
        RUN(2);
        GOTO_IF(r[V0] == 0, kStageSequenceExit);
    NOT_TAKEN(0x80133BDC)
        STORE8(r[S0] + kSequenceCdBusy, 0);
        RUN(2);
        GOTO(kStageSequenceExit);
    LABEL(0x80133BE8)
        STORE8(kSequenceStep, 1);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        RUN(2);
        GOTO(kStageSequenceExit);
    ALIAS_ENTRY(kStageSequenceSub3)
        r[V0] = LOAD8U(kSequenceStep);
        RUN(3);
        GOTO_IF(r[V0] != 2, kStageSequenceExit);
    NOT_TAKEN(0x80133C0C)
        RUN(2);
        r[A0] = kSequenceMusicOn;
        CALL(kBgmRequest, 0x80133C14);
    RESUME(0x80133C14)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 4);
        RUN(2);
        GOTO(kStageSequenceExit);
    ALIAS_ENTRY(kStageSequenceSub4)
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        GOTO_IF(r[V0] != 0, kStageSequenceExit);
    NOT_TAKEN(0x80133C30)
        RUN(1);
        STORE8(kSequenceStep, 3);
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(kVariantCycleLock, 0);
        STORE8(kStartLock, 0);
        STORE8(kPlayerRecord + kPlayerHoldB, 0);
        STORE8(kExitRequest, 0);
        RUN(2);
        CALL(kPlayerRelease, 0x80133C5C);
    RESUME(0x80133C5C)
        RUN(6);
    ALIAS_ENTRY(kStageSequenceExit)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sequence state 2: sub-state 0 waits for step 4, then music 25 and the player driven to the
// screen's middle; 1 waits for the player exactly there and the music, then 240 frames; 2
// counts them and at 0 holds the player, on into the hand-over. Every other way out goes to the
// common exit. 24-byte frame, s0 at +16, closed there.
GAME_ROUTINE(kStageSequenceState2, 58, not_taken(0x80133CAC), not_taken(0x80133CB4), not_taken(0x80133CBC),
             not_taken(0x80133CCC), 0x80133CD4, 0x80133CE8, label(0x80133CF8), not_taken(0x80133D0C),
             not_taken(0x80133D18), label(0x80133D30), not_taken(0x80133D44))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x80133CF8);
    NOT_TAKEN(0x80133CAC)
        RUN(2);
        GOTO_IF(r[V0] == 2, 0x80133D30);
    NOT_TAKEN(0x80133CB4)
        RUN(2);
        JUMP_IF(r[V0] != 0, kStageSequenceState2Exit);
    NOT_TAKEN(0x80133CBC)
        r[V0] = LOAD8U(kSequenceStep);
        RUN(3);
        JUMP_IF(r[V0] != 4, kStageSequenceState2Exit);
    NOT_TAKEN(0x80133CCC)
        RUN(2);
        r[A0] = kSequenceMusicOut;
        CALL(kBgmRequest, 0x80133CD4);
    RESUME(0x80133CD4)
        r[A0] = LOAD16S(kLayerRecord0 + kLayerX);
        RUN(4);
        r[A0] += kSequenceScreenMiddle;
        r[A1] = kSequenceForceFlags;
        CALL(kPlayerForceState, 0x80133CE8);
    RESUME(0x80133CE8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(2);
        JUMP(kStageSequenceState2Exit);
    LABEL(0x80133CF8)
        r[V0] = LOAD16S(kPlayerRecord + kObjXPixel);
        r[V1] = LOAD16S(kLayerRecord0 + kLayerX);
        RUN(3);
        JUMP_IF(r[V0] != r[V1] + kSequenceScreenMiddle, kStageSequenceState2Exit);
    NOT_TAKEN(0x80133D0C)
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        JUMP_IF(r[V0] != 0, kStageSequenceState2Exit);
    NOT_TAKEN(0x80133D18)
        RUN(1);
        STORE8(r[S0] + kSequenceWait, kSequenceLastWait);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(2);
        JUMP(kStageSequenceState2Exit);
    LABEL(0x80133D30)
        r[V0] = LOAD8U(r[S0] + kSequenceWait);
        RUN(1);
        STORE8(r[S0] + kSequenceWait, r[V0] - 1);
        RUN(2);
        JUMP_IF(r[V0] != 0, kStageSequenceState2Exit);
    NOT_TAKEN(0x80133D44)
        RUN(1);
        STORE8(kPlayerRecord + kPlayerHoldB, 1);
        RUN(10);
        FALL_THROUGH(kStageSequenceHandOver);
    ROUTINE_END
}

// The hand-over: the player to its top state 4, the call's delay slot the next routine's word
// and its return the free after it.
GAME_ROUTINE(kStageSequenceHandOver, 1)
{
    ROUTINE_BEGIN
        r[RA] = kStageSequenceFree;
        J_OUT(kPlayerToState4, DELAY_IN_NEXT(OP(nop)));
    ROUTINE_END
}

GAME_ROUTINE(kStageSequenceHandOverSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kStageSequenceFree);
    ROUTINE_END
}

GAME_ROUTINE(kStageSequenceFree, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, kStageSequenceState2Exit);
    ROUTINE_END
}

GAME_ROUTINE(kStageSequenceState2Exit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
