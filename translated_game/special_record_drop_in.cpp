// The special record's runner, its set-up and its drop-in: it enters at the top of the view
// 40 pixels beside the player, falls 8 pixels a frame until it is armed (the player within
// 48 pixels of its height and nothing ahead of it) and finds ground, plays its landing and
// waits, calls twice and moves on to its kind's state. A record that entered too near a side
// of the view never arms and is freed once it falls out of sight.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/special_record_steps.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kAnimDropIn = 17, kAnimSettled = 2, kAnimCall = 1;
constexpr u8 kSfxEnter = 0, kSfxCall = 55;
constexpr u32 kSideOffset = 40;
constexpr u32 kFallSpeed = 0xFFF80000;  // 8 pixels a frame down the screen
constexpr u32 kArmReach = 48;
constexpr u32 kLandMargin = 32, kLandFar = 288;
constexpr u8 kWaitFrames = 60;

} // namespace

// The runner: the state's routine while the record is in use.
GAME_ROUTINE(kSpecialRecordRun, 22, 0x8011B034, 0x8011B05C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        r[A0] = kSpecialRecord;
        r[V0] = LOAD8U(r[A0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B05C);
    RESUME(0x8011B034)
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(5);
        r[V0] = LOAD32(kSpecialStates + 4 * r[V0]);
        RUN(3);
        CALL(r[V0], 0x8011B05C);
    RESUME(0x8011B05C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The fall check: no ground under the record sends it to the leave state.
GAME_ROUTINE(kSpecialFallCheck, 19, 0x8011C4B4, 0x8011C4C8, 0x8011C4D8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMapCollide, 0x8011C4B4);
    RESUME(0x8011C4B4)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(4);
        GOTO_IF((r[V0] & 0x80) != 0, 0x8011C4D8);
    RESUME(0x8011C4C8)
        SPECIAL_TO_LEAVE();
    RESUME(0x8011C4D8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: bank 25's picture and boxes, the state its kind starts in, facing as the player.
GAME_ROUTINE(kSpecialSetUp, 45, 0x8011B104, 0x8011B10C)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kSpecialBank);
        r[V0] = LOAD8U(r[S0] + kObjKind);
        RUN(2);
        r[V0] = LOAD8U(kSpecialFirstStates + r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0]);
        r[V0] = LOAD16U(kSpecialBankSlot);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kSpecialDrawList);
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kSpecialProbeBox);
        RUN(1);
        STORE32(r[S0] + kObjImageBase, kSpecialImageBase);
        RUN(1);
        STORE8(r[S0] + kObjImageTable, 1);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kSpecialHitbox);
        r[V0] = LOAD8U(kSpecialBankPalette);
        RUN(2);
        STORE8(r[S0] + kObjPalette, r[V0]);
        STORE8(r[S0] + kObjGroundMode, 1);
        STORE8(r[S0] + kSpecialFallThrough, 0);
        r[V0] = LOAD8U(kPlayerFlipByte);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        THROWN_CALL(kObjAnimSet, kAnimDropIn, 0x8011B104);
    RESUME(0x8011B104)
        THROWN_CALL(kObjSpriteReload, 0, 0x8011B10C);
    RESUME(0x8011B10C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: its step, the sprite and the visibility; freed once out of sight.
GAME_ROUTINE(kSpecialDropIn, 28, 0x8011B154, 0x8011B15C, 0x8011B164, 0x8011B174, 0x8011B17C)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjSubState, kSpecialDropInSteps, 0x8011B154);
    RESUME(0x8011B154)
        THROWN_CALL(kObjSpriteRefresh, 0, 0x8011B15C);
    RESUME(0x8011B15C)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011B164);
    RESUME(0x8011B164)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011B17C);
    RESUME(0x8011B174)
        THROWN_CALL(kObjFree, 0, 0x8011B17C);
    RESUME(0x8011B17C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 0: at the top of the view beside the player (the side it faces), falling; it may
// land only when it entered 32 to 288 pixels right of the view's left edge.
GAME_ROUTINE(kSpecialEnter, 53, 0x8011B1B4, 0x8011B1D4, 0x8011B1E4, 0x8011B1F4, 0x8011B224, 0x8011B228, 0x8011B240,
             0x8011B248, 0x8011B250)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
        THROWN_CALL(kObjAnimSet, kAnimDropIn, 0x8011B1B4);
    RESUME(0x8011B1B4)
        RUN(1);
        STORE8(r[S0] + kObjPalette, kSpecialDropInPalette);
        r[V0] = LOAD16U(kCameraY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011B1E4);
    RESUME(0x8011B1D4)
        r[V0] = LOAD16U(kPlayerXPixel);
        RUN(1);
        r[V0] += kSideOffset;
        RUN(2);
        GOTO(0x8011B1F4);
    RESUME(0x8011B1E4)
        r[V0] = LOAD16U(kPlayerXPixel);
        RUN(3);
        r[V0] -= kSideOffset;
    RESUME(0x8011B1F4)
        STORE16(r[S0] + kObjXPixel, r[V0]);
        RUN(1);
        STORE32(r[S0] + kObjVy, kFallSpeed);
        STORE32(r[S0] + kObjVx, 0);
        r[V1] = LOAD16S(kCameraX);
        RUN(5);
        r[V0] = sext16(r[V0]);
        r[T0] = 1;
        RUN(2);
        GOTO_IF(!signed_less(r[V0] - kLandMargin, r[V1]), 0x8011B228);
    RESUME(0x8011B224)
        STORE8(r[S0] + kSpecialFallThrough, r[T0]);
    RESUME(0x8011B228)
        RUN(6);
        GOTO_IF(!signed_less(r[V1], r[V0] - kLandFar), 0x8011B248);
    RESUME(0x8011B240)
        RUN(1);
        STORE8(r[S0] + kSpecialFallThrough, 1);
    RESUME(0x8011B248)
        THROWN_CALL(kSfxPlayPanned, kSfxEnter, 0x8011B250);
    RESUME(0x8011B250)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 1: armed once the player is within 48 pixels of its height and nothing is ahead
// (never when it entered near a side); it falls, and lands on ground once armed.
GAME_ROUTINE(kSpecialFallAndLand, 58, 0x8011B284, 0x8011B2A0, 0x8011B2AC, 0x8011B2BC, 0x8011B2C4, 0x8011B2CC,
             0x8011B2D0, 0x8011B2D8, 0x8011B2E8, 0x8011B2F0, 0x8011B304, 0x8011B318, 0x8011B328, 0x8011B338)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011B2D0);
    RESUME(0x8011B284)
        r[V1] = LOAD16S(kPlayerYPixel);
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(5);
        GOTO_IF(!signed_less(r[V1], r[V0] + kArmReach), 0x8011B2D0);
    RESUME(0x8011B2A0)
        RUN(3);
        GOTO_IF(!signed_less(r[V0] - kArmReach, r[V1]), 0x8011B2D0);
    RESUME(0x8011B2AC)
        r[V0] = LOAD8U(r[S0] + kSpecialFallThrough);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011B2D0);
    RESUME(0x8011B2BC)
        THROWN_CALL(kTileBoxTest, 0, 0x8011B2C4);
    RESUME(0x8011B2C4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011B2D0);
    RESUME(0x8011B2CC)
        STORE8(r[S0] + kObjByte3, 1);
    RESUME(0x8011B2D0)
        THROWN_CALL(kObjMoveY, 0, 0x8011B2D8);
    RESUME(0x8011B2D8)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B338);
    RESUME(0x8011B2E8)
        THROWN_CALL(kObjMapCollide, 0, 0x8011B2F0);
    RESUME(0x8011B2F0)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(4);
        GOTO_IF((r[V0] & 0x80) == 0, 0x8011B338);
    RESUME(0x8011B304)
        // Landed: grounded, facing the player (kind 0 away from it).
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjGroundMode, 0);
        THROWN_CALL(kObjFacePlayer, 0, 0x8011B318);
    RESUME(0x8011B318)
        r[V0] = LOAD8U(r[S0] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011B338);
    RESUME(0x8011B328)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipX);
    RESUME(0x8011B338)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 2: the landing animation; its first marked frame puts back bank 25's palette, its end
// starts the wait.
GAME_ROUTINE(kSpecialLanding, 35, 0x8011B360, 0x8011B370, 0x8011B380, 0x8011B394, 0x8011B3A4, 0x8011B3B4,
             0x8011B3BC, 0x8011B3C4)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011B360);
    RESUME(0x8011B360)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011B394);
    RESUME(0x8011B370)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B394);
    RESUME(0x8011B380)
        STORE8(r[S0] + kObjByte3, 1);
        r[V0] = LOAD8U(kSpecialBankPalette);
        RUN(2);
        STORE8(r[S0] + kObjPalette, r[V0]);
    RESUME(0x8011B394)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011B3BC);
    RESUME(0x8011B3A4)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        THROWN_CALL(kObjAnimSet, kAnimSettled, 0x8011B3B4);
    RESUME(0x8011B3B4)
        RUN(1);
        STORE8(r[S0] + kSpecialCountdown, kWaitFrames);
    RESUME(0x8011B3BC)
        THROWN_CALL(kSpecialFallCheck, 0, 0x8011B3C4);
    RESUME(0x8011B3C4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 3: 60 frames, then the call (sound 55) facing the player.
GAME_ROUTINE(kSpecialWait, 31, 0x8011B3EC, 0x8011B40C, 0x8011B420, 0x8011B42C, 0x8011B438, 0x8011B440)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011B3EC);
    RESUME(0x8011B3EC)
        r[V0] = LOAD8U(r[S0] + kSpecialCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kSpecialCountdown, r[V0]);
        RUN(4);
        GOTO_IF(r[V0] != 0, 0x8011B438);
    RESUME(0x8011B40C)
        STORE8(r[S0] + kObjSubState, 4);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        THROWN_CALL(kObjFacePlayer, 0, 0x8011B420);
    RESUME(0x8011B420)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kAnimCall, 0x8011B42C);
    RESUME(0x8011B42C)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxCall, 0x8011B438);
    RESUME(0x8011B438)
        THROWN_CALL(kSpecialFallCheck, 0, 0x8011B440);
    RESUME(0x8011B440)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 4: at the call's end a second call; after it the kind's state, kind + 2.
GAME_ROUTINE(kSpecialCallTwice, 33, 0x8011B468, 0x8011B478, 0x8011B488, 0x8011B494, 0x8011B4A0, 0x8011B4A8,
             0x8011B4B0, 0x8011B4C4)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011B468);
    RESUME(0x8011B468)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011B4C4);
    RESUME(0x8011B478)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B4A8);
    RESUME(0x8011B488)
        STORE8(r[S0] + kObjByte3, 0);
        THROWN_CALL(kObjAnimSet, kAnimCall, 0x8011B494);
    RESUME(0x8011B494)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxCall, 0x8011B4A0);
    RESUME(0x8011B4A0)
        RUN(2);
        GOTO(0x8011B4C4);
    RESUME(0x8011B4A8)
        THROWN_CALL(kObjAnimSet, kAnimSettled, 0x8011B4B0);
    RESUME(0x8011B4B0)
        r[V0] = LOAD8U(r[S0] + kObjKind);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0] + 2);
    RESUME(0x8011B4C4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
