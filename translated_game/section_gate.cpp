// The section gate: a stage object the player passes from left to right into the next
// section. While it waits (and the player faces a way) it holds the player out like a solid
// block; on contact it opens, holds the player, locks both camera x limits on itself, walks
// the player forward two pixels a frame until the camera has scrolled to the lock, closes
// behind the player, loads the next section's camera limits and lets the player go (unless
// its parameter's bit 7 keeps the state the walk forced). Its parameter picks its look, the
// two stage lists and the limit set. Freed with its link cleared once off screen.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kSectionGateLayer = 9, kSectionGatePalette = 1;
constexpr u8 kAnimShut = 0, kAnimOpening = 1, kAnimClosing = 2;
constexpr u32 kSfxTouch = 73, kSfxOpen = 74, kSfxPassed = 75;
constexpr u32 kWalkStep = 0x20000;
constexpr u32 kLockBack = 16;
constexpr u8 kLockExceptParam = 147;
constexpr u32 kForcedState = 64;
constexpr u32 kWideSlot = kBankVramSlotTable + 2 * kGateBankWide;
constexpr u32 kPlainSlot = kBankVramSlotTable + 2 * kGateBankPlain;
constexpr u32 kLimitMin = kLayerRecord0 + kLayerTargetXMax;  // +18
constexpr u32 kLimitMax = kLayerRecord0 + kLayerTargetXMin;  // +20

} // namespace

// Per frame: its state's routine, the visibility, freed off screen.
GAME_ROUTINE(kSectionGateUpdate, 27, 0x80129274, 0x8012927C, 0x80129284, 0x80129290, 0x80129298)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjState, kGateStates, 0x80129274);
    RESUME(0x80129274)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8012927C);
    RESUME(0x8012927C)
        THROWN_CALL(kObjOnScreen, 0, 0x80129284);
    RESUME(0x80129284)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80129298);
    RESUME(0x80129290)
        THROWN_CALL(kObjFreeClearLink, 0, 0x80129298);
    RESUME(0x80129298)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the wide look for parameters 5, 134, 145, 23, 152, 25 and 155 (tested in that
// order), the plain one otherwise; its layer, palette, facing and box, the shut picture; idle
// at once when it lies left of the player.
GAME_ROUTINE(kSectionGateInit, 28, 0x801292D0, 0x801292D8, 0x801292E0, 0x801292E8, 0x801292F0, 0x801292F8,
             0x80129300, 0x80129318)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        JUMP_IF(r[V0] == 5, kSectionGateInitWide);
    RESUME(0x801292D0)
        RUN(2);
        JUMP_IF(r[V0] == 134, kSectionGateInitWide);
    RESUME(0x801292D8)
        RUN(2);
        JUMP_IF(r[V0] == 145, kSectionGateInitWide);
    RESUME(0x801292E0)
        RUN(2);
        JUMP_IF(r[V0] == 23, kSectionGateInitWide);
    RESUME(0x801292E8)
        RUN(2);
        JUMP_IF(r[V0] == 152, kSectionGateInitWide);
    RESUME(0x801292F0)
        RUN(2);
        JUMP_IF(r[V0] == 25, kSectionGateInitWide);
    RESUME(0x801292F8)
        RUN(2);
        JUMP_IF(r[V0] == 155, kSectionGateInitWide);
    RESUME(0x80129300)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kGateBankPlain);
        r[V0] = LOAD16U(kPlainSlot);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kSectionGateLayer);
        RUN(1);
    RESUME(0x80129318)
        STORE8(r[S0] + kObjPalette, kSectionGatePalette);
        FALL_THROUGH(kSectionGateInitPlain);
    ROUTINE_END
}

// The plain look's way on to the slot's store.
GAME_ROUTINE(kSectionGateInitPlain, 4)
{
    ROUTINE_BEGIN
        RUN(4);
        JUMP(0x80129358);
    ROUTINE_END
}

// The wide look; both looks store their slot at 0x80129358.
GAME_ROUTINE(kSectionGateInitWide, 12, 0x80129358)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kGateBankWide);
        r[V0] = LOAD16U(kWideSlot);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kSectionGateLayer);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kSectionGatePalette);
        RUN(4);
    RESUME(0x80129358)
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        FALL_THROUGH(kSectionGateInitTail);
    ROUTINE_END
}

GAME_ROUTINE(kSectionGateInitTail, 15, 0x80129374, 0x8012937C, 0x80129380)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjFlip, 0);
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kGateBox);
        THROWN_CALL(kObjAnimSet, kAnimShut, 0x80129374);
    RESUME(0x80129374)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD16S(kPlayerRecord + kObjXPixel);
    RESUME(0x8012937C)
        RUN(1);
        r[V0] = signed_less(r[V0], r[V1]) ? 1 : 0;
    RESUME(0x80129380)
        STORE8(r[S0] + kObjState, r[V0] != 0 ? 5 : 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: the frame opened in its own word, then the wait.
GAME_ROUTINE(kSectionGateWait, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        FALL_THROUGH(kSectionGateWaitTest);
    ROUTINE_END
}

// Held out while the player faces a way; the contact opens it.
GAME_ROUTINE(kSectionGateWaitTest, 16, 0x801293AC, 0x801293C4, 0x801293D0, 0x801293D8)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x801293AC);
    RESUME(0x801293AC)
        RUN(1);
        r[V0] = LOAD8U(kPlayerRecord + kObjFlip);
        RUN(4);
        JUMP_IF(r[V0] == 0, kSectionGateWaitExit);
    RESUME(0x801293C4)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        r[A2] = 0;
        CALL(kSolidInteract, 0x801293D0);
    RESUME(0x801293D0)
        RUN(2);
        JUMP_IF(r[V0] == 0, kSectionGateWaitExit);
    RESUME(0x801293D8)
        RUN(1);
        FALL_THROUGH(kSectionGateWaitTouch);
    ROUTINE_END
}

// Touched: opening, the gate's flag, the player's hit reset and hold.
GAME_ROUTINE(kSectionGateWaitTouch, 16, 0x801293E8, 0x80129404, 0x8012940C, 0x80129414)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjState, 2);
        THROWN_CALL(kObjAnimSet, kAnimOpening, 0x801293E8);
    RESUME(0x801293E8)
        RUN(2);
        STORE8(kGateTransitFlag, 1);
        r[V0] = LOAD8U(kPlayerRecord + kPlayerByte103);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012940C);
    RESUME(0x80129404)
        RUN(2);
        CALL(kPlayerReleaseHold, 0x8012940C);
    RESUME(0x8012940C)
        RUN(2);
        CALL(kPlayerSetHold, 0x80129414);
    RESUME(0x80129414)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        FALL_THROUGH(kSectionGateWaitList);
    ROUTINE_END
}

// Its opening list, every spawned record freed, sound 73.
GAME_ROUTINE(kSectionGateWaitList, 11, 0x80129438, 0x80129440)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = LOAD16U(kGateLists + 4 * (r[V0] & 0x7F));
        RUN(2);
        RUN(2);
        CALL(kStageListApplyOrigin, 0x80129438);
    RESUME(0x80129438)
        RUN(2);
        CALL(kObjPurgeMain, 0x80129440);
    RESUME(0x80129440)
        RUN(2);
        r[A0] = kSfxTouch;
        CALL(kSfxPlay, 0x80129448);
    ROUTINE_END
}

// The wait's close, also its early ways out.
GAME_ROUTINE(kSectionGateWaitExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: sound 74 on every frame whose frame value is 0; at the end-marked frame both camera
// x limits locked on the gate (16 pixels back for parameters below 128 and for 147).
GAME_ROUTINE(kSectionGateOpen, 45, 0x80129470, 0x80129480, 0x80129488, 0x8012948C, 0x80129498, 0x801294BC, 0x801294CC,
             0x801294D8, 0x801294E4, 0x801294FC)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x80129470);
    RESUME(0x80129470)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80129488);
    RESUME(0x80129480)
        RUN(2);
        r[A0] = kSfxOpen;
        CALL(kSfxPlay, 0x80129488);
    RESUME(0x80129488)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
    RESUME(0x8012948C)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x801294FC);
    RESUME(0x80129498)
        RUN(1);
        STORE8(r[S0] + kObjState, 3);
        RUN(2);
        STORE8(kCameraMode, 2);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF((r[V1] & 0x80) == 0, 0x801294CC);
    RESUME(0x801294BC)
        RUN(4);
        GOTO_IF(r[V1] != kLockExceptParam, 0x801294D8);
    RESUME(0x801294CC)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        r[V0] = (r[V0] - kLockBack) & 0xFFFF;
        GOTO(0x801294E4);
    RESUME(0x801294D8)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
    RESUME(0x801294E4)
        RUN(1);
        STORE16(kLimitMin, r[V0]);
        r[V1] = LOAD16U(kLimitMin);
        RUN(1);
        STORE16(kLimitMax, r[V1]);
        RUN(1);
    RESUME(0x801294FC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: the player walked two pixels a frame until the camera reaches the lock; then the
// closing, the player let go and forced on, the next section's limits, sound 75.
GAME_ROUTINE(kSectionGatePass, 46, 0x8012953C, 0x80129558, 0x80129570, 0x80129578, 0x80129588, 0x801295AC, 0x801295B4)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        r[V0] = LOAD32(kPlayerRecord + kObjX);
        RUN(2);
        STORE32(kPlayerRecord + kObjX, r[V0] + kWalkStep);
        RUN(2);
        CALL(kPlayerAnimTick, 0x8012953C);
    RESUME(0x8012953C)
        r[V0] = LOAD16S(kCameraX);
        r[V1] = LOAD16S(kLimitMin);
        RUN(5);
        GOTO_IF(r[V0] != r[V1], 0x801295B4);
    RESUME(0x80129558)
        RUN(1);
        STORE8(r[S0] + kObjState, 4);
        RUN(1);
        STORE8(kCameraMode, 0);
        THROWN_CALL(kObjAnimSet, kAnimClosing, 0x80129570);
    RESUME(0x80129570)
        RUN(2);
        CALL(kPlayerRelease, 0x80129578);
    RESUME(0x80129578)
        RUN(1);
        r[A0] = LOAD16S(kPlayerRecord + kObjXPixel);
        RUN(2);
        r[A1] = kForcedState;
        CALL(kPlayerForceState, 0x80129588);
    RESUME(0x80129588)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[A0] = LOAD16S(kGateLimits + 2 * (r[V0] & 0x7F));
        RUN(2);
        RUN(2);
        CALL(kCameraLimitsSet, 0x801295AC);
    RESUME(0x801295AC)
        RUN(2);
        r[A0] = kSfxPassed;
        CALL(kSfxPlay, 0x801295B4);
    RESUME(0x801295B4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: at the closing's end, idle, its closing list, the gate's flag down, the player let
// go unless bit 7 of the parameter keeps the forced state.
GAME_ROUTINE(kSectionGateClose, 39, 0x801295DC, 0x801295EC, 0x801295FC, 0x80129620, 0x80129634, 0x80129648, 0x80129650)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x801295DC);
    RESUME(0x801295DC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80129650);
    RESUME(0x801295EC)
        RUN(1);
        STORE8(r[S0] + kObjState, 5);
        THROWN_CALL(kObjAnimSet, kAnimShut, 0x801295FC);
    RESUME(0x801295FC)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[A0] = LOAD16U(kGateLists + 4 * (r[V0] & 0x7F) + 2);
        RUN(2);
        RUN(2);
        CALL(kStageListApplyOrigin, 0x80129620);
    RESUME(0x80129620)
        RUN(1);
        STORE8(kGateTransitFlag, 0);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kAnimShut, 0x80129634);
    RESUME(0x80129634)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        GOTO_IF((r[V0] & 0x80) != 0, 0x80129650);
    RESUME(0x80129648)
        RUN(2);
        CALL(kPlayerRelease, 0x80129650);
    RESUME(0x80129650)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 5: the animation alone.
GAME_ROUTINE(kSectionGateIdle, 8, 0x80129674)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        CALL(kObjAnimStep, 0x80129674);
    RESUME(0x80129674)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
