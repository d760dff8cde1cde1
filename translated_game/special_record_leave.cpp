// The special record's leave state (state 6): the counter and its display cleared, the
// leaving animation (palette 26 from its first marked frame on, once) with sound 6, then a
// rise of 8 pixels a frame; freed in the frame it is first out of sight.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/special_record_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kAnimLeaving = 18;
constexpr u8 kSfxLeaving = 6;
constexpr u8 kLeavingPalette = 26;
constexpr u32 kRiseSpeed = 0x00080000;

} // namespace

// Its step, then the visibility before the sprite refresh.
GAME_ROUTINE(kSpecialLeaveRun, 28, 0x8011C21C, 0x8011C224, 0x8011C22C, 0x8011C23C, 0x8011C244)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjSubState, kSpecialLeaveSteps, 0x8011C21C);
    RESUME(0x8011C21C)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011C224);
    RESUME(0x8011C224)
        THROWN_CALL(kObjSpriteRefresh, 0, 0x8011C22C);
    RESUME(0x8011C22C)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011C244);
    RESUME(0x8011C23C)
        THROWN_CALL(kObjFree, 0, 0x8011C244);
    RESUME(0x8011C244)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 0.
GAME_ROUTINE(kSpecialLeaveStart, 25, 0x8011C29C, 0x8011C2A8)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
        r[V0] = LOAD8U(kSpecialBankPalette);
        RUN(2);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(1);
        STORE8(kHudCounterSwitch, 0);
        STORE8(kHudCounter, 0);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kAnimLeaving, 0x8011C29C);
    RESUME(0x8011C29C)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxLeaving, 0x8011C2A8);
    RESUME(0x8011C2A8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 1: palette 26 at the first marked frame; at the animation's end the rise is set.
GAME_ROUTINE(kSpecialLeaveAnim, 28, 0x8011C2D0, 0x8011C2E0, 0x8011C2F0, 0x8011C2FC, 0x8011C30C, 0x8011C318)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011C2D0);
    RESUME(0x8011C2D0)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011C2FC);
    RESUME(0x8011C2E0)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011C2FC);
    RESUME(0x8011C2F0)
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kLeavingPalette);
    RESUME(0x8011C2FC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011C318);
    RESUME(0x8011C30C)
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE32(r[S0] + kObjVy, kRiseSpeed);
    RESUME(0x8011C318)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 2: the rise.
GAME_ROUTINE(kSpecialLeaveRise, 8, 0x8011C33C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        CALL(kObjMoveY, 0x8011C33C);
    RESUME(0x8011C33C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
