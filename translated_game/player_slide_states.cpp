// The slide: the per-frame handler (the sub-state, then the turn, jump and fall tests), the
// start in the low posture with animation 16, the launch on the first frame whose parameter
// is 0 (3 pixels a frame, or 4 with stage flag 15 and a dust cloud behind, 8 pixels forward
// at once, sound 3), the 30-frame slide that a wall ends at once and a low ceiling keeps
// going, and the getting up with animation 17, from which another slide may start.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kSlideSpeed = 0x30000, kFastSlideSpeed = 0x40000;
constexpr u8 kSlideTime = 30, kDustTime = 12, kRiseEffectsAtLeast = 30;
constexpr u8 kAnimSlide = 16, kAnimGetUp = 17, kSoundSlide = 3;
constexpr u8 kSubLaunch = 1, kSubSliding = 2, kSubGettingUp = 3;
constexpr i32 kDustBehind = 24, kDustBelow = 22;
constexpr u8 kDustParam = 128, kDustBank = 9, kDustByte56 = 62, kDustPaletteOffset = 11;
constexpr u8 kWallContact = kContactPushedLeft | kContactPushedRight;

} // namespace

// player_slide: the sub-state of +3, the turn test, the jump test unless down is held or the
// ceiling is low, the fall test.
GAME_ROUTINE(kPlayerSlide, 33, 0x8010CAFC, 0x8010CB04, not_taken(0x8010CB18), not_taken(0x8010CB28),
             0x8010CB30, 0x8010CB38)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_SUBSTATE_CALL(S0, kPlayerSlideSubstates, 0x8010CAFC);
    RESUME(0x8010CAFC)
        PLAYER_CALL(kPlayerSlideTurn, 0x8010CB04);
    RESUME(0x8010CB04)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(4);
        GOTO_IF((r[V0] & kPadDown) != 0, 0x8010CB30);
    NOT_TAKEN(0x8010CB18)
        r[V0] = LOAD8U(r[S0] + kPlayerLowCeiling);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010CB30);
    NOT_TAKEN(0x8010CB28)
        PLAYER_CALL(kPlayerTryJump, 0x8010CB30);
    RESUME(0x8010CB30)
        PLAYER_CALL(kPlayerTryFall, 0x8010CB38);
    RESUME(0x8010CB38)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_slide_start: the wind-up sub-state in the low posture, the animation lock and its
// countdown cleared, animation 16.
GAME_ROUTINE(kPlayerSlideStart, 13, 0x8010CB70)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = kSubLaunch;
        STORE8(r[A0] + kPlayerSubState, r[V0]);
        STORE8(r[A0] + kPlayerLowPosture, r[V0]);
        STORE8(r[A0] + kPlayerAnimLockCount, 0);
        STORE8(r[A0] + kPlayerAnimLock, 0);
        RUN(2);
        r[A1] = kAnimSlide;
        CALL(kObjAnimSet, 0x8010CB70);
    RESUME(0x8010CB70)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_slide_launch: the wind-up runs while the frame parameter is non-zero; then the
// slide's timers, vy 0, the speed by stage flag 15 (fast: the rising effects below the
// surface line, else a dust cloud 24 pixels behind), vx toward the facing and 8 pixels
// forward, sound 3.
GAME_ROUTINE(kPlayerSlideLaunch, 84, 0x8010CB98, not_taken(0x8010CBA4), not_taken(0x8010CBD0),
             not_taken(0x8010CBDC), not_taken(0x8010CBEC), label(0x8010CBFC), 0x8010CC24, not_taken(0x8010CC2C),
             label(0x8010CC60), not_taken(0x8010CC84), label(0x8010CC9C), label(0x8010CCB4), 0x8010CCBC)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kObjAnimStep, 0x8010CB98);
    RESUME(0x8010CB98)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010CCBC);
    NOT_TAKEN(0x8010CBA4)
        RUN(1);
        r[V0] = kSubSliding;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        RUN(1);
        r[V0] = kSlideTime;
        STORE8(r[S0] + kPlayerTimer, r[V0]);
        RUN(1);
        r[V0] = kDustTime;
        STORE8(r[S0] + kPlayerTimer2, r[V0]);
        STORE32(r[S0] + kObjVy, 0);
        r[V0] = LOAD8U(kStageFlagFastSlide);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010CC60);
    NOT_TAKEN(0x8010CBD0)
        r[V0] = LOAD8U(r[S0] + kPlayerBelowSurface);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010CBFC);
    NOT_TAKEN(0x8010CBDC)
        r[V0] = LOAD8U(r[S0] + kPlayerRiseEffects);
        RUN(3);
        GOTO_IF(r[V0] >= kRiseEffectsAtLeast, 0x8010CC60);
    NOT_TAKEN(0x8010CBEC)
        RUN(1);
        r[V0] = kRiseEffectsAtLeast;
        STORE8(r[S0] + kPlayerRiseEffects, r[V0]);
        RUN(2);
        GOTO(0x8010CC60);
    LABEL(0x8010CBFC)
        // The cloud behind the player: left of it facing right, right of it facing left.
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(7);
        r[A0] += r[V0] != 0 ? static_cast<u32>(-kDustBehind) : static_cast<u32>(kDustBehind);
        r[A1] += kDustBelow;
        r[A2] = kDustParam;
        CALL(kFxSpawnXy, 0x8010CC24);
    RESUME(0x8010CC24)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010CC60);
    NOT_TAKEN(0x8010CC2C)
        RUN(1);
        r[V1] = kDustBank;
        STORE8(r[V0] + kObjAnimBank, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        STORE8(r[V0] + kObjFlip, r[V1]);
        RUN(2);
        r[V1] = kDustByte56;
        STORE8(r[V0] + kObjProbeBox, r[V1]);
        r[V1] = LOAD8U(kDustPaletteBase);
        RUN(2);
        STORE8(r[V0] + kObjPalette, r[V1] + kDustPaletteOffset);
    LABEL(0x8010CC60)
        r[V0] = LOAD8U(kStageFlagFastSlide);
        RUN(5);
        r[A1] = r[V0] != 0 ? kFastSlideSpeed : kSlideSpeed;
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x8010CC9C);
    NOT_TAKEN(0x8010CC84)
        STORE32(r[S0] + kObjVx, r[A1]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + 8);
        RUN(2);
        GOTO(0x8010CCB4);
    LABEL(0x8010CC9C)
        RUN(2);
        STORE32(r[S0] + kObjVx, 0u - r[A1]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] - 8);
    LABEL(0x8010CCB4)
        RUN(2);
        r[A0] = kSoundSlide;
        CALL(kSfxPlay, 0x8010CCBC);
    RESUME(0x8010CCBC)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_slide_move: the animation, the move, the target contact and the dust timer; the
// timer +139 counts down while no wall is met; at its end or at a wall the getting up,
// unless the ceiling is low.
GAME_ROUTINE(kPlayerSlideMove, 39, 0x8010CCE8, 0x8010CCF0, 0x8010CCF8, 0x8010CD00, not_taken(0x8010CD10),
             not_taken(0x8010CD24), label(0x8010CD34), not_taken(0x8010CD44), 0x8010CD58)
{
    ROUTINE_BEGIN
        PLAYER_OPEN();
        PLAYER_CALL(kObjAnimStep, 0x8010CCE8);
    RESUME(0x8010CCE8)
        PLAYER_CALL(kObjMove, 0x8010CCF0);
    RESUME(0x8010CCF0)
        PLAYER_CALL(kPlayerTargetContact, 0x8010CCF8);
    RESUME(0x8010CCF8)
        PLAYER_CALL(kPlayerDustTimer, 0x8010CD00);
    RESUME(0x8010CD00)
        r[V0] = LOAD8U(r[S0] + kPlayerTimer);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010CD34);
    NOT_TAKEN(0x8010CD10)
        r[V1] = LOAD8U(r[S0] + kPlayerContact);
        RUN(4);
        GOTO_IF((r[V1] & kWallContact) != 0, 0x8010CD34);
    NOT_TAKEN(0x8010CD24)
        RUN(1);
        STORE8(r[S0] + kPlayerTimer, r[V0] - 1);
        RUN(2);
        GOTO(0x8010CD58);
    LABEL(0x8010CD34)
        r[V0] = LOAD8U(r[S0] + kPlayerLowCeiling);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010CD58);
    NOT_TAKEN(0x8010CD44)
        RUN(1);
        r[V0] = kSubGettingUp;
        STORE8(r[S0] + kPlayerSubState, r[V0]);
        PLAYER_CALL_WITH(kObjAnimSet, kAnimGetUp, 0x8010CD58);
    RESUME(0x8010CD58)
        PLAYER_CLOSE();
    ROUTINE_END
}

// player_slide_end (and its second entry, after the frame's sp is lowered): the getting-up
// animation stepped, standing upright on its last entry, then the slide test.
GAME_ALIAS_BODY(kPlayerSlideEnd, 19, (kPlayerSlideEndBody), 0x8010CD84, not_taken(0x8010CD90), label(0x8010CD9C),
                0x8010CDA4)
{
    ALIAS_BODY_BEGIN
        RUN(1);
        r[SP] -= 24;
    ALIAS_ENTRY(0x8010CD70)
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        PLAYER_CALL(kObjAnimStep, 0x8010CD84);
    RESUME(0x8010CD84)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010CD9C);
    NOT_TAKEN(0x8010CD90)
        STORE8(r[S0] + kPlayerState, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerLowPosture, 0);
    LABEL(0x8010CD9C)
        PLAYER_CALL(kPlayerSlideTest, 0x8010CDA4);
    RESUME(0x8010CDA4)
        PLAYER_CLOSE();
    ROUTINE_END
}
