// The third pool's trail (kind 2) and slide-in pieces (kind 3). The trail's head takes the
// followed object's position and shows its way of travel, each segment the position the
// record ahead of it had saved, and the whole trail goes once its live count reads 0. The 51
// pieces stand relative to the camera: each waits for the game-mode task and its own delay,
// slides in from the right 16 pixels a frame for 20 frames, plays its animation, holds until
// the signal byte reads 3, then drifts off at random and is freed outside the screen.
#include "runtime/kit/translated_kit.h"
#include "translated_game/attack_object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/third_pool_steps.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

// ---- The trail ----

GAME_ROUTINE(kTrailFrame, 22, 0x8011A614, 0x8011A61C, 0x8011A624, 0x8011A648)
{
    GATED_STATE_FRAME(kVariantLiveCount1, kTrailStates, 0x8011A614, 0x8011A61C, 0x8011A624, 0x8011A648)
}

// State 0: the head (subtypes 0 and 1) on layer 3, a segment on layer 4; bank 9 with its
// palette byte + 2, unflipped, the subtype's animation; the new state's routine in this frame.
GAME_ROUTINE(kTrailSetUp, 46, 0x8011A67C, 0x8011A688, 0x8011A694, 0x8011A6D8, 0x8011A6FC)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        GOTO_IF(r[V0] >= kTrailHeadSubtypes, 0x8011A688);
    RESUME(0x8011A67C)
        RUN(3);
        r[V0] = 1;
        r[V1] = kTrailHeadLayer;
        GOTO(0x8011A694);
    RESUME(0x8011A688)
        RUN(3);
        r[V0] = 2;
        r[V1] = kTrailSegmentLayer;
    RESUME(0x8011A694)
        STORE8(r[S0] + kObjState, r[V0]);
        STORE8(r[S0] + kObjDrawLayer, r[V1]);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjFlip, 0);
        r[V0] = LOAD8U(kBankPalette9);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + kTrailPaletteAdd);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A1] = LOAD8U(kTrailAnims + r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8011A6D8);
    RESUME(0x8011A6D8)
        RUN(3);
        THROWN_DISPATCH(kObjState, kTrailStates, 0x8011A6FC);
    RESUME(0x8011A6FC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1, the head: on the followed object; standing where it had been saved it is neither
// animated nor drawn, else it faces its way of travel and is drawn on odd frames only.
GAME_ROUTINE(kTrailHead, 44, 0x8011A748, 0x8011A75C, 0x8011A77C, 0x8011A780, 0x8011A78C, 0x8011A7A4, 0x8011A7AC)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V1] = LOAD32(r[S0] + kTrailFollowed);
        r[A1] = LOAD16S(r[V1] + kObjXPixel);
        r[A2] = LOAD16S(r[V1] + kObjYPixel);
        STORE16(r[S0] + kObjXPixel, r[A1]);
        STORE16(r[S0] + kObjYPixel, r[A2]);
        r[A3] = LOAD16S(r[S0] + kObjPrevX);
        r[T0] = LOAD16S(r[S0] + kObjPrevY);
        RUN(3);
        GOTO_IF(r[A3] != r[A1], 0x8011A75C);
    RESUME(0x8011A748)
        RUN(5);
        GOTO_IF(r[T0] == r[A2], 0x8011A7AC);
    RESUME(0x8011A75C)
        RUN(8);
        r[V0] = signed_less(r[A3], r[A1]) ? kFlipX : 0;
        r[V1] = signed_less(r[T0], r[A2]) ? 1 : 0;
        GOTO_IF(r[V1] == 0, 0x8011A780);
    RESUME(0x8011A77C)
        RUN(1);
        r[V0] |= kFlipY;
    RESUME(0x8011A780)
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8011A78C);
    RESUME(0x8011A78C)
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(4);
        GOTO_IF((r[V0] & 1) == 0, 0x8011A7AC);
    RESUME(0x8011A7A4)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011A7AC);
    RESUME(0x8011A7AC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2, a segment: on the position the record ahead saved; never animated.
GAME_ROUTINE(kTrailSegment, 14, 0x8011A7E8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V1] = LOAD32(r[A0] + kTrailFollowed);
        r[V0] = LOAD16U(r[V1] + kObjPrevX);
        r[A1] = LOAD16U(r[V1] + kObjPrevY);
        STORE16(r[A0] + kObjXPixel, r[V0]);
        STORE16(r[A0] + kObjYPixel, r[A1]);
        RUN(3);
        CALL(kObjVisibleUpdate, 0x8011A7E8);
    RESUME(0x8011A7E8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// ---- The slide-in pieces ----

// A 16.16 word's whole pixels by an arithmetic shift; the frame routine raises a negative word
// by 0xFFFF first, so that the division by 65536 rounds toward zero.
constexpr u32 whole_pixels(u32 word)
{
    return static_cast<u32>(static_cast<i32>(word) >> 16);
}

// Every frame: the state's routine; unless that freed it, the piece at the camera plus its
// relative position, then its visibility.
GAME_ROUTINE(kSlideInPieceFrame, 44, 0x8011A82C, 0x8011A83C, 0x8011A84C, 0x8011A858, 0x8011A870, 0x8011A878,
             0x8011A894)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjState, kSlideInStates, 0x8011A82C);
    RESUME(0x8011A82C)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011A894);
    RESUME(0x8011A83C)
        r[V0] = LOAD32(r[S0] + kSlideInRelX);
        r[V1] = LOAD16U(kCameraX);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011A858);
    RESUME(0x8011A84C)
        RUN(3);
        r[V0] += 0xFFFF;
    RESUME(0x8011A858)
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V1] + whole_pixels(r[V0]));
        r[V0] = LOAD32(r[S0] + kSlideInRelY);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011A878);
    RESUME(0x8011A870)
        RUN(2);
        r[V0] += 0xFFFF;
    RESUME(0x8011A878)
        RUN(2);
        r[V1] = LOAD16U(kCameraY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V1] + whole_pixels(r[V0]));
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8011A894);
    RESUME(0x8011A894)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: bank 2, layer 0 below subtype 32 and 1 from it, animation 19, the start 385 + x
// and 95 + y pixels from the camera by the subtype's offset bytes, its delay.
GAME_ROUTINE(kSlideInPieceSetUp, 53, 0x8011A8F0, 0x8011A8F8, 0x8011A8FC, 0x8011A908)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kSlideInBank);
        RUN(1);
        r[V0] = LOAD8U(kBankPalette2);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot2);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] >= kSlideInUpperLayerFrom, 0x8011A8F8);
    RESUME(0x8011A8F0)
        RUN(2);
        r[V1] = 0;
        GOTO(0x8011A8FC);
    RESUME(0x8011A8F8)
        RUN(1);
        r[V1] = 1;
    RESUME(0x8011A8FC)
        STORE8(r[S0] + kObjDrawLayer, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kSlideInAnimSlide;
        CALL(kObjAnimSet, 0x8011A908);
    RESUME(0x8011A908)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] = LOAD8U(kSlideInOffsets + 2 * r[V1]);
        RUN(4);
        STORE32(r[S0] + kSlideInRelX, (r[V0] << 16) + kSlideInStartX);
        r[V0] = LOAD8U(kSlideInOffsets + 2 * r[V1] + 1);
        RUN(4);
        STORE32(r[S0] + kSlideInRelY, (r[V0] << 16) + kSlideInStartY);
        RUN(5);
        r[V0] = LOAD8U(kSlideInDelays + r[V1]);
        RUN(1);
        STORE8(r[S0] + kSlideInCountdown, r[V0]);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: held while the game-mode task runs; then its delay counted down (0 wraps: 256
// frames), after which it slides at -16 pixels a frame for 20 frames.
GAME_ROUTINE(kSlideInPieceWait, 21, 0x8011A990, 0x8011A9B0, 0x8011A9C8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011A9C8);
    RESUME(0x8011A990)
        r[V0] = LOAD8U(r[A0] + kSlideInCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kSlideInCountdown, r[V0]);
        RUN(4);
        GOTO_IF(r[V0] != 0, 0x8011A9C8);
    RESUME(0x8011A9B0)
        RUN(1);
        STORE8(r[A0] + kObjState, 2);
        STORE32(r[A0] + kSlideInStepX, kSlideInSpeed);
        STORE32(r[A0] + kSlideInStepY, 0);
        RUN(1);
        STORE8(r[A0] + kSlideInCountdown, kSlideInSlideFrames);
    RESUME(0x8011A9C8)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 2: animated; sliding while its count runs, then waiting for the end of a pass of the
// animation, when animation 20 starts (and the last piece's sound).
GAME_ROUTINE(kSlideInPieceSlide, 35, 0x8011A9E4, 0x8011A9F4, 0x8011A9FC, 0x8011AA10, 0x8011AA20, 0x8011AA30,
             0x8011AA40, 0x8011AA48)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x8011A9E4);
    RESUME(0x8011A9E4)
        r[V0] = LOAD8U(r[S0] + kSlideInCountdown);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011AA10);
    RESUME(0x8011A9F4)
        THROWN_CALL(kObjMoveAccelX, 0, 0x8011A9FC);
    RESUME(0x8011A9FC)
        r[V0] = LOAD8U(r[S0] + kSlideInCountdown);
        RUN(1);
        STORE8(r[S0] + kSlideInCountdown, r[V0] - 1);
        RUN(2);
        GOTO(0x8011AA48);
    RESUME(0x8011AA10)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011AA48);
    RESUME(0x8011AA20)
        RUN(1);
        STORE8(r[S0] + kObjState, 3);
        THROWN_CALL(kObjAnimSet, kSlideInAnimShow, 0x8011AA30);
    RESUME(0x8011AA30)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != kSlideInLastSubtype, 0x8011AA48);
    RESUME(0x8011AA40)
        RUN(2);
        r[A0] = kSlideInSfx;
        CALL(kSfxPlay, 0x8011AA48);
    RESUME(0x8011AA48)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: frozen, its animation too, until the signal byte reads 3; then at the end of a
// pass animation 19 and a random drift of speed 2048, its relative position kept.
GAME_ROUTINE(kSlideInPieceHold, 41, 0x8011AA84, 0x8011AA8C, 0x8011AA9C, 0x8011AAAC, 0x8011AABC, 0x8011AACC,
             0x8011AAE4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kSlideInSignal);
        RUN(3);
        GOTO_IF(r[V0] != kSlideInSignalDrift, 0x8011AAE4);
    RESUME(0x8011AA84)
        THROWN_CALL(kObjAnimStep, 0, 0x8011AA8C);
    RESUME(0x8011AA8C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011AAE4);
    RESUME(0x8011AA9C)
        RUN(1);
        STORE8(r[S0] + kObjState, 4);
        THROWN_CALL(kObjAnimSet, kSlideInAnimSlide, 0x8011AAAC);
    RESUME(0x8011AAAC)
        r[S1] = LOAD32(r[S0] + kSlideInRelX);
        r[S2] = LOAD32(r[S0] + kSlideInRelY);
        RUN(2);
        CALL(kRngNext, 0x8011AABC);
    RESUME(0x8011AABC)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kSlideInDriftSpeed;
        r[A2] = r[V0] & 0xFF;
        CALL(kObjSetVelocityDir, 0x8011AACC);
    RESUME(0x8011AACC)
        r[V0] = LOAD32(r[S0] + kSlideInRelX);
        r[V1] = LOAD32(r[S0] + kSlideInRelY);
        STORE32(r[S0] + kSlideInStepX, r[V0]);
        STORE32(r[S0] + kSlideInStepY, r[V1]);
        STORE32(r[S0] + kSlideInRelX, r[S1]);
        STORE32(r[S0] + kSlideInRelY, r[S2]);
    RESUME(0x8011AAE4)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 4: outside the screen it is freed (subtype 0 first releasing the player's byte +4);
// inside it drifts and animates.
GAME_ROUTINE(kSlideInPieceDrift, 26, 0x8011AB14, 0x8011AB1C, 0x8011AB2C, 0x8011AB34, 0x8011AB3C, 0x8011AB44,
             0x8011AB4C, 0x8011AB54)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjOnScreen, 0x8011AB14);
    RESUME(0x8011AB14)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011AB44);
    RESUME(0x8011AB1C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011AB34);
    RESUME(0x8011AB2C)
        RUN(1);
        STORE8(kSlideInPlayerRelease, 1);
    RESUME(0x8011AB34)
        THROWN_CALL(kObjFree, 0, 0x8011AB3C);
    RESUME(0x8011AB3C)
        RUN(2);
        GOTO(0x8011AB54);
    RESUME(0x8011AB44)
        THROWN_CALL(kObjMoveAccel, 0, 0x8011AB4C);
    RESUME(0x8011AB4C)
        THROWN_CALL(kObjAnimStep, 0, 0x8011AB54);
    RESUME(0x8011AB54)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
