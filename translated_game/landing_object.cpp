// The landing object: the metered object's last state. It drifts right a pixel a frame,
// bobbing and shedding kind-0 effects, until past the camera origin + 272, hovers 60 frames,
// drops under gravity and on landing leaves a standing copy (kind 92, parameter 8), throws
// effect group 64, hides the meters and bounces; it lands again, plays its landing to the
// end and drives messages 30 to 33 on the message engine and the script cue; from message
// 32's end a shower of kind-92 records (every 20 runs, every 10 once message 33 has ended);
// 120 runs later a fade to white over 63 runs and the scene-end flag. It is never freed.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/landing_scene_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/screen_transition_addresses.h"
#include "translated_game/thrown_object_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kAnimDrift = 50, kAnimTouchdown = 62, kAnimBounce = 57, kAnimLandAgain = 58;
constexpr u8 kAnimTalk = 59, kAnimCue = 60;
constexpr u32 kSfxLand = 491, kSfxLandAgain = 492, kSfxShower = 495, kSfxChime = 496;
constexpr u8 kGroupLanding = 64;
constexpr u32 kCrossAt = 272;
constexpr u8 kHoverRuns = 60, kPauseRuns = 20, kMsg31Runs = 10, kCueRuns = 30, kShowerRuns = 120;
constexpr u32 kFallGravity = 0x4000;
constexpr u32 kBounceGravity = 0x3000, kBounceVy = 0x27A49, kBounceVx = 0u - 0x18000;
constexpr u32 kBounceBack = 8, kBounceUp = 32;
constexpr u8 kCopyParam = 8, kPropParam = 13, kShowerParam = 20;
constexpr u8 kChimeAfter = 40, kShowerSoundEvery = 26;
constexpr u8 kWhiteLevel = 32;
constexpr u16 kShowerHold = 120;

} // namespace

// Per frame: the sub-state's handler, then the visibility.
GAME_ROUTINE(kLanderUpdate, 20, 0x801276C8, 0x801276D0)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjSubState, kLanderSubStates, 0x801276C8);
    RESUME(0x801276C8)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x801276D0);
    RESUME(0x801276D0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 0: facing, its box, the drifting picture.
GAME_ROUTINE(kLanderStart, 15, 0x80127710)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjSubState, 1);
        RUN(1);
        STORE8(r[A0] + kObjFlip, kFlipX);
        RUN(2);
        STORE32(r[A0] + kObjProbeBox, kLanderBox);
        RUN(2);
        r[A1] = kAnimDrift;
        CALL(kObjAnimSet, 0x80127710);
    RESUME(0x80127710)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Sub-state 1: a pixel right a frame until strictly past the camera origin + 272.
GAME_ROUTINE(kLanderCross, 30, 0x80127734, 0x8012773C, 0x80127744, not_taken(0x80127770), label(0x80127784))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127734);
    RESUME(0x80127734)
        THROWN_CALL(kLanderBob, 0, 0x8012773C);
    RESUME(0x8012773C)
        THROWN_CALL(kLanderShed, 0, 0x80127744);
    RESUME(0x80127744)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        r[V0] = sext16(r[V0] + 1);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V1] = LOAD16S(kCameraX);
        RUN(7);
        GOTO_IF(!signed_less(r[V1] + kCrossAt, r[V0]), 0x80127784);
    NOT_TAKEN(0x80127770)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE8(r[S0] + kLanderCountdown, kHoverRuns);
        STORE8(r[S0] + kObjFlip, 0);
    LABEL(0x80127784)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 2: 60 runs, then the fall set up.
GAME_ROUTINE(kLanderHover, 27, 0x801277AC, 0x801277B4, 0x801277BC, not_taken(0x801277D4), label(0x801277F0))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x801277AC);
    RESUME(0x801277AC)
        THROWN_CALL(kLanderBob, 0, 0x801277B4);
    RESUME(0x801277B4)
        THROWN_CALL(kLanderShed, 0, 0x801277BC);
    RESUME(0x801277BC)
        r[V0] = LOAD8U(r[S0] + kLanderCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kLanderCountdown, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801277F0);
    NOT_TAKEN(0x801277D4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(2);
        STORE32(r[S0] + kObjAy, kFallGravity);
    LABEL(0x801277F0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 3: the fall; on landing the picture and sound of the landing, the effect group,
// a record at its own place, the meters hidden, the standing copy and the bounce.
GAME_ROUTINE(kLanderFallLand, 96, 0x8012781C, 0x80127824, 0x8012782C, 0x80127834, not_taken(0x80127848), 0x80127858,
             0x80127864, 0x80127870, 0x80127880, 0x801278AC, not_taken(0x801278B4), label(0x80127920), 0x80127928,
             label(0x80127970))
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjAnimStep, 0, 0x8012781C);
    RESUME(0x8012781C)
        THROWN_CALL(kLanderShed, 0, 0x80127824);
    RESUME(0x80127824)
        THROWN_CALL(kObjMoveGravity, 0, 0x8012782C);
    RESUME(0x8012782C)
        THROWN_CALL(kObjMapCollide, 0, 0x80127834);
    RESUME(0x80127834)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(4);
        GOTO_IF((r[V0] & 0x80) == 0, 0x80127970);
    NOT_TAKEN(0x80127848)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 4);
        THROWN_CALL(kObjAnimSet, kAnimTouchdown, 0x80127858);
    RESUME(0x80127858)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxLand, 0x80127864);
    RESUME(0x80127864)
        RUN(1);
        THROWN_CALL(kFxSpawnGroup, kGroupLanding, 0x80127870);
    RESUME(0x80127870)
        RUN(2);
        r[A2] = 0;
        THROWN_CALL(kLanderSpawnProp15, 0, 0x80127880);
    RESUME(0x80127880)
        RUN(1);
        STORE8(kHudLifeSwitch, 0);
        RUN(2);
        STORE8(kPlayerRecord + kPlayerSelectTimer, 1);
        RUN(1);
        STORE8(kSelectedVariant, 0);
        RUN(1);
        STORE32(kHudTarget, 0);
        THROWN_CALL(kObjAllocAfter, 0, 0x801278AC);
    RESUME(0x801278AC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80127920);
    NOT_TAKEN(0x801278B4)
        // The standing copy: the landing picture's first frame where the lander landed.
        RUN(1);
        STORE8(r[V0] + kObjKind, kShowerKind);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjParam, kCopyParam);
        r[V1] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[V0] + kObjPalette, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[V0] + kObjFlip, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjDrawLayer);
        RUN(1);
        STORE8(r[V0] + kObjDrawLayer, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(1);
        STORE8(r[V0] + kObjAnimBank, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjFrame);
        RUN(1);
        STORE16(r[V0] + kObjFrame, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1]);
    LABEL(0x80127920)
        THROWN_CALL(kObjAnimSet, kAnimBounce, 0x80127928);
    RESUME(0x80127928)
        // The bounce: a lighter gravity, up and back, 8 pixels back and 32 up at once.
        RUN(3);
        STORE32(r[S0] + kObjProbeBox, kLanderBounceBox);
        RUN(1);
        STORE32(r[S0] + kObjAy, kBounceGravity);
        RUN(2);
        STORE32(r[S0] + kObjVy, kBounceVy);
        RUN(2);
        STORE32(r[S0] + kObjVx, kBounceVx);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] - kBounceBack);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] - kBounceUp);
    LABEL(0x80127970)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 4: the bounce's arc, unstepped, until it lands again.
GAME_ROUTINE(kLanderBounceLand, 24, 0x80127998, 0x801279A0, not_taken(0x801279B4), 0x801279C4, 0x801279D0)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjMoveGravity, 0x80127998);
    RESUME(0x80127998)
        THROWN_CALL(kObjMapCollide, 0, 0x801279A0);
    RESUME(0x801279A0)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(4);
        GOTO_IF((r[V0] & 0x80) == 0, 0x801279D0);
    NOT_TAKEN(0x801279B4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 5);
        THROWN_CALL(kObjAnimSet, kAnimLandAgain, 0x801279C4);
    RESUME(0x801279C4)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxLandAgain, 0x801279D0);
    RESUME(0x801279D0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 5: the landing played to its end frame.
GAME_ROUTINE(kLanderLandAnimEnd, 17, 0x801279F8, not_taken(0x80127A08), label(0x80127A14))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x801279F8);
    RESUME(0x801279F8)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x80127A14);
    NOT_TAKEN(0x80127A08)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 6);
        STORE8(r[S0] + kLanderCountdown, kPauseRuns);
    LABEL(0x80127A14)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 6: 20 runs, then message 30 with the meters hidden; the last store and the
// return are entries of their own.
GAME_ROUTINE(kLanderPauseMsg30, 25, 0x80127A3C, not_taken(0x80127A5C), 0x80127A6C, 0x80127A74)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127A3C);
    RESUME(0x80127A3C)
        r[V0] = LOAD8U(r[S0] + kLanderCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kLanderCountdown, r[V0]);
        RUN(5);
        JUMP_IF(r[V0] != 0, kLanderPauseMsg30Exit);
    NOT_TAKEN(0x80127A5C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 7);
        THROWN_CALL(kObjAnimSet, kAnimTalk, 0x80127A6C);
    RESUME(0x80127A6C)
        RUN(2);
        r[A0] = 30;
        CALL(kMessageTaskStart, 0x80127A74);
    RESUME(0x80127A74)
        RUN(1);
        STORE8(kHudLifeSwitch, 0);
        RUN(1);
        STORE8(kPlayerRecord + kPlayerSelectTimer, 1);
        RUN(2);
        FALL_THROUGH(kLanderPauseMsg30Tail);
    ROUTINE_END
}

GAME_ROUTINE(kLanderPauseMsg30Tail, 1)
{
    ROUTINE_BEGIN
        STORE8(kSelectedVariant, 0);
        FALL_THROUGH(kLanderPauseMsg30Exit);
    ROUTINE_END
}

GAME_ROUTINE(kLanderPauseMsg30Exit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 7: until no message runs.
GAME_ROUTINE(kLanderWaitMsg30, 18, 0x80127AB8, not_taken(0x80127AC8), label(0x80127AD8))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127AB8);
    RESUME(0x80127AB8)
        RUN(1);
        r[V0] = LOAD8U(kMessageStateB);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80127AD8);
    NOT_TAKEN(0x80127AC8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 8);
        RUN(1);
        STORE8(r[S0] + kLanderCountdown, kMsg31Runs);
    LABEL(0x80127AD8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 8: 10 runs to message 31, its end, then the record of parameter 13 (filled and
// left at entries of their own).
GAME_ROUTINE(kLanderMsg31Prop, 37, 0x80127B00, not_taken(0x80127B10), not_taken(0x80127B30), 0x80127B38,
             label(0x80127B40), not_taken(0x80127B50), 0x80127B74)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127B00);
    RESUME(0x80127B00)
        r[V0] = LOAD8U(r[S0] + kLanderCountdown);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80127B40);
    NOT_TAKEN(0x80127B10)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kLanderCountdown, r[V0]);
        RUN(6);
        JUMP_IF(r[V0] != 0, kLanderMsg31PropExit);
    NOT_TAKEN(0x80127B30)
        RUN(2);
        r[A0] = 31;
        CALL(kMessageTaskStart, 0x80127B38);
    RESUME(0x80127B38)
        RUN(2);
        JUMP(kLanderMsg31PropExit);
    LABEL(0x80127B40)
        RUN(1);
        r[V0] = LOAD8U(kMessageStateB);
        RUN(2);
        JUMP_IF(r[V0] != 0, kLanderMsg31PropExit);
    NOT_TAKEN(0x80127B50)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 9);
        RUN(1);
        STORE8(r[S0] + kLanderCountdown, kCueRuns);
        RUN(2);
        STORE8(kScriptCue, 0);
        THROWN_CALL(kObjAllocAfter, 0, 0x80127B74);
    RESUME(0x80127B74)
        RUN(1);
        r[V1] = r[V0];
        RUN(2);
        JUMP_IF(r[V0] == 0, kLanderMsg31PropExit);
        r[V0] = 1;
        FALL_THROUGH(kLanderMsg31PropFill);
    ROUTINE_END
}

// The record of parameter 13: v1 the record, v0 1.
GAME_ROUTINE(kLanderMsg31PropFill, 5)
{
    ROUTINE_BEGIN
        STORE8(r[V1] + kObjInUse, r[V0]);
        RUN(1);
        STORE8(r[V1] + kObjKind, kShowerKind);
        RUN(1);
        STORE8(r[V1] + kObjParam, kPropParam);
        FALL_THROUGH(kLanderMsg31PropExit);
    ROUTINE_END
}

GAME_ROUTINE(kLanderMsg31PropExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 9: the cue, then message 32 and its picture.
GAME_ROUTINE(kLanderCueMsg32, 21, 0x80127BBC, not_taken(0x80127BCC), 0x80127BDC, 0x80127BE8)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127BBC);
    RESUME(0x80127BBC)
        RUN(1);
        r[V0] = LOAD8U(kScriptCue);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80127BE8);
    NOT_TAKEN(0x80127BCC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 10);
        RUN(2);
        r[A0] = 32;
        CALL(kMessageTaskStart, 0x80127BDC);
    RESUME(0x80127BDC)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kAnimCue, 0x80127BE8);
    RESUME(0x80127BE8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 10: until no message runs; the cue cleared.
GAME_ROUTINE(kLanderWaitMsg32, 18, 0x80127C10, not_taken(0x80127C20), label(0x80127C30))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80127C10);
    RESUME(0x80127C10)
        RUN(1);
        r[V0] = LOAD8U(kMessageStateB);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80127C30);
    NOT_TAKEN(0x80127C20)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 11);
        RUN(1);
        STORE8(kScriptCue, 0);
    LABEL(0x80127C30)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 11 (no animation step from here on): the cue starts message 33, whose end
// starts the 120 runs; the shower every 20 runs throughout.
GAME_ROUTINE(kLanderCueMsg33, 36, not_taken(0x80127C64), not_taken(0x80127C74), 0x80127C84, label(0x80127C8C),
             not_taken(0x80127C9C), label(0x80127CB8), 0x80127CC0)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80127C8C);
    NOT_TAKEN(0x80127C64)
        RUN(1);
        r[V0] = LOAD8U(kScriptCue);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80127CB8);
    NOT_TAKEN(0x80127C74)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        r[A0] = 33;
        CALL(kMessageTaskStart, 0x80127C84);
    RESUME(0x80127C84)
        RUN(2);
        GOTO(0x80127CB8);
    LABEL(0x80127C8C)
        RUN(1);
        r[V0] = LOAD8U(kMessageStateB);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80127CB8);
    NOT_TAKEN(0x80127C9C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 12);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        STORE8(r[S0] + kLanderCountdown, kShowerRuns);
        RUN(2);
    LABEL(0x80127CB8)
        THROWN_CALL(kLanderShowerStep, kShowerParam, 0x80127CC0);
    RESUME(0x80127CC0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sound 496 when its count passes 40 (nine instructions, then three for the sound).
#define LANDER_CHIME(skip, sound, ret)                                                                                \
    r[V0] = LOAD8U(r[S0] + kLanderChimeCount);                                                                 \
    RUN(1);                                                                                                    \
    r[V0] = (r[V0] + 1) & 0xFF;                                                                                \
    STORE8(r[S0] + kLanderChimeCount, r[V0]);                                                                  \
    RUN(6);                                                                                                    \
    GOTO_IF(r[V0] <= kChimeAfter, skip);                                                                       \
    NOT_TAKEN(sound)                                                                                           \
        STORE8(r[S0] + kLanderChimeCount, 0);                                                                  \
        RUN(2);                                                                                                \
        r[A0] = kSfxChime;                                                                                     \
        CALL(kSfxPlay, ret);                                                                                   \
    RESUME(ret)

// Sub-state 12: 120 runs of the shower every 10 runs, then the fade reset for the ramp.
GAME_ROUTINE(kLanderShowerCountdown, 38, not_taken(0x80127CFC), 0x80127D1C, 0x80127D28, not_taken(0x80127D4C),
             0x80127D58)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kLanderCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kLanderCountdown, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80127D1C);
    NOT_TAKEN(0x80127CFC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 13);
        STORE8(r[S0] + kLanderFadeLevel, 0);
        RUN(3);
        r[A0] = 0;
        r[A1] = 0;
        RUN(2);
        CALL(kFadeSetAll, 0x80127D1C);
    RESUME(0x80127D1C)
        RUN(1);
        THROWN_CALL(kLanderShowerStep, 10, 0x80127D28);
    RESUME(0x80127D28)
        LANDER_CHIME(0x80127D58, 0x80127D4C, 0x80127D58)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 13: the level one up on every odd run to 32 (then the scene-end flag); the
// shower, the chime and the level on every run.
GAME_ROUTINE(kLanderFadeOut, 48, not_taken(0x80127D8C), not_taken(0x80127DA8), not_taken(0x80127DC0),
             label(0x80127DD4), 0x80127DDC, not_taken(0x80127E00), 0x80127E0C, 0x80127E18)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80127DD4);
    NOT_TAKEN(0x80127D8C)
        r[V0] = LOAD8U(r[S0] + kLanderCountdown);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kLanderCountdown, r[V0]);
        RUN(4);
        GOTO_IF((r[V0] & 1) == 0, 0x80127DD4);
    NOT_TAKEN(0x80127DA8)
        r[V0] = LOAD8U(r[S0] + kLanderFadeLevel);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kLanderFadeLevel, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != kWhiteLevel, 0x80127DD4);
    NOT_TAKEN(0x80127DC0)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        STORE8(kExitDoneFlag, 1);
        RUN(1);
    LABEL(0x80127DD4)
        THROWN_CALL(kLanderShowerStep, 10, 0x80127DDC);
    RESUME(0x80127DDC)
        LANDER_CHIME(0x80127E0C, 0x80127E00, 0x80127E0C)
        r[A0] = LOAD8U(r[S0] + kLanderFadeLevel);
        RUN(2);
        CALL(kFadeSetLevel, 0x80127E18);
    RESUME(0x80127E18)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The bob: its count one on, a pixel down while bit 3 is set, else a pixel up.
GAME_ROUTINE(kLanderBob, 15, not_taken(0x80127F34), label(0x80127F40), label(0x80127F44))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kLanderBobCount);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[A0] + kLanderBobCount, r[V0]);
        RUN(1);
        r[V1] = LOAD16U(r[A0] + kObjYPixel);
        RUN(2);
        GOTO_IF((r[V0] & 8) == 0, 0x80127F40);
    NOT_TAKEN(0x80127F34)
        RUN(1);
        r[V1] += 1;
        RUN(2);
        GOTO(0x80127F44);
    LABEL(0x80127F40)
        RUN(1);
        r[V1] -= 1;
    LABEL(0x80127F44)
        RUN(1);
        STORE16(r[A0] + kObjYPixel, r[V1]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The shedding: every 8th call a kind-0 effect at x -32..31, y -38..25 from the record (x
// mirrored while it faces right), x's random value first.
GAME_ROUTINE(kLanderShed, 31, not_taken(0x80128020), 0x80128028, 0x80128034, 0x80128054)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kLanderShedCount);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kLanderShedCount, r[V0]);
        RUN(4);
        GOTO_IF((r[V0] & 7) != 0, 0x80128054);
    NOT_TAKEN(0x80128020)
        RUN(2);
        CALL(kRngNext, 0x80128028);
    RESUME(0x80128028)
        RUN(1);
        r[S1] = (r[V0] & 63) - 32;
        RUN(2);
        CALL(kRngNext, 0x80128034);
    RESUME(0x80128034)
        RUN(6);
        r[A0] = r[S0];
        r[A1] = sext16(r[S1]);
        r[A2] = sext16((r[V0] & 63) - 38);
        RUN(2);
        CALL(kFxSpawnOffset, 0x80128054);
    RESUME(0x80128054)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// A kind-92 record of parameter 15 at the lander's whole-pixel position moved by (a1, a2).
GAME_ROUTINE(kLanderSpawnProp15, 32, 0x80128114, not_taken(0x8012811C), label(0x8012814C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S1] = r[A1];
        r[S2] = r[A2];
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAllocAfter, 0x80128114);
    RESUME(0x80128114)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012814C);
    NOT_TAKEN(0x8012811C)
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kShowerKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 15);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[V1] + r[S1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1] + r[S2]);
    LABEL(0x8012814C)
        RUN(2);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// The shower step: a kind-92 record of parameter 20 when the spawn count reaches the period
// (the count reset even when the pool is full), sound 495 every 26 runs, the held word 120.
GAME_ROUTINE(kLanderShowerStep, 43, not_taken(0x801284F0), 0x801284F8, not_taken(0x80128500), label(0x80128514),
             not_taken(0x80128540), 0x80128548)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kLanderBobCount);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kLanderBobCount, r[V0]);
        RUN(6);
        GOTO_IF(r[V0] < (r[A1] & 0xFF), 0x80128514);
    NOT_TAKEN(0x801284F0)
        STORE8(r[S0] + kLanderBobCount, 0);
        RUN(1);
        CALL(kObjAllocAfter, 0x801284F8);
    RESUME(0x801284F8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80128514);
    NOT_TAKEN(0x80128500)
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kShowerKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, kShowerParam);
    LABEL(0x80128514)
        r[V0] = LOAD8U(r[S0] + kLanderShedCount);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kLanderShedCount, r[V0]);
        RUN(8);
        GOTO_IF(r[V0] < kShowerSoundEvery, 0x80128548);
    NOT_TAKEN(0x80128540)
        STORE8(r[S0] + kLanderShedCount, 0);
        RUN(1);
        r[A0] = kSfxShower;
        CALL(kSfxPlay, 0x80128548);
    RESUME(0x80128548)
        RUN(2);
        STORE16(kShowerHoldWord, kShowerHold);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
