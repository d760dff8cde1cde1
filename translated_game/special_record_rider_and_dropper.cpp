// The special record's kinds 0 and 1 once landed. Kind 0 (state 2) plays its appearance and
// waits to be touched; while the player's timed mode runs it rides on the player, drawn
// from the player's own picture, and when the mode ends it drops back 8 pixels lower in its
// own picture and leaves. Kind 1 (state 3) faces the player and either plays its long
// animation or, one time in four, its short one; after the long one it drops a fourth-pool
// record (sound 29) and waits 20 frames; both end through animation 2 into the leave state.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/special_record_steps.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kAnimAppear = 7, kAnimRideOff = 8, kAnimLong = 15, kAnimDropped = 16;
constexpr u8 kAnimShort = 19, kAnimShortOdd = 20, kAnimEnd = 2;
constexpr u8 kSfxDrop = 29;
constexpr u8 kReadyFrames = 5, kAfterDropFrames = 20;
constexpr u32 kRideOffDrop = 8;

} // namespace

// ---- State 2 (kind 0) ----

// Its step, then the visibility while it is still in use.
GAME_ROUTINE(kSpecialRideRun, 24, 0x8011B50C, 0x8011B51C, 0x8011B524)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjSubState, kSpecialRideSteps, 0x8011B50C);
    RESUME(0x8011B50C)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B524);
    RESUME(0x8011B51C)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011B524);
    RESUME(0x8011B524)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 0: the appearance starts.
GAME_ROUTINE(kSpecialRideStart, 17, 0x8011B558, 0x8011B560, 0x8011B568)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        THROWN_CALL(kObjAnimSet, kAnimAppear, 0x8011B558);
    RESUME(0x8011B558)
        THROWN_CALL(kObjSpriteRefresh, 0, 0x8011B560);
    RESUME(0x8011B560)
        THROWN_CALL(kSpecialFallCheck, 0, 0x8011B568);
    RESUME(0x8011B568)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 1: at the appearance's end it may be touched (contact byte 1).
GAME_ROUTINE(kSpecialRideReady, 21, 0x8011B590, 0x8011B5A0, 0x8011B5AC, 0x8011B5B4, 0x8011B5BC)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011B590);
    RESUME(0x8011B590)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011B5AC);
    RESUME(0x8011B5A0)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kObjByte4, 1);
    RESUME(0x8011B5AC)
        THROWN_CALL(kObjSpriteRefresh, 0, 0x8011B5B4);
    RESUME(0x8011B5B4)
        THROWN_CALL(kSpecialFallCheck, 0, 0x8011B5BC);
    RESUME(0x8011B5BC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 2: leaves when the player's timed mode is ending or the leave signal is up (before
// the ride test); the timed mode running puts it on the player in this same frame; off the
// widened view it is freed.
GAME_ROUTINE(kSpecialRideWait, 52, 0x8011B5EC, 0x8011B600, 0x8011B618, 0x8011B62C, 0x8011B654, 0x8011B65C,
             0x8011B664, 0x8011B66C, 0x8011B674, 0x8011B67C, 0x8011B684, 0x8011B68C)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(kPlayerTimedEndByte);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011B600);
    RESUME(0x8011B5EC)
        RUN(1);
        r[V0] = LOAD8U(kExitRequest);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B618);
    RESUME(0x8011B600)
        RUN(1);
        SPECIAL_TO_LEAVE();
        RUN(1);
        GOTO(0x8011B68C);
    RESUME(0x8011B618)
        r[V0] = LOAD8U(kPlayerAltLifeByte);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8011B664);
    RESUME(0x8011B62C)
        // Onto the player: its picture from the player's slot in bank 0 on the last list.
        STORE8(r[S0] + kObjSubState, 3);
        STORE8(r[S0] + kObjByte4, 0);
        STORE8(r[S0] + kObjAnimBank, 0);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kSpecialRideDrawList);
        r[V0] = LOAD16U(kPlayerVramSlot);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        THROWN_CALL(kSpecialRideOn, 0, 0x8011B654);
    RESUME(0x8011B654)
        THROWN_CALL(kKindFlagClear, 0, 0x8011B65C);
    RESUME(0x8011B65C)
        RUN(2);
        GOTO(0x8011B68C);
    RESUME(0x8011B664)
        THROWN_CALL(kObjOnScreen, 0, 0x8011B66C);
    RESUME(0x8011B66C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011B684);
    RESUME(0x8011B674)
        THROWN_CALL(kObjFree, 0, 0x8011B67C);
    RESUME(0x8011B67C)
        RUN(2);
        GOTO(0x8011B68C);
    RESUME(0x8011B684)
        THROWN_CALL(kSpecialFallCheck, 0, 0x8011B68C);
    RESUME(0x8011B68C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 3: on the player (its facing, its frame less one, its position) while the timed mode
// runs; when it ends, its own picture again, 8 pixels lower, and the ride-off animation.
GAME_ROUTINE(kSpecialRideOn, 46, 0x8011B708, 0x8011B73C, 0x8011B744)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(kPlayerFlipByte);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        r[V0] = LOAD16U(kPlayerFrameHalf);
        RUN(3);
        STORE16(r[S0] + kObjFrame, (r[V0] & 0x7FFF) - 1);
        r[V0] = LOAD16U(kPlayerXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(kPlayerYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0]);
        r[V0] = LOAD8U(kPlayerAltLifeByte);
        RUN(7);
        GOTO_IF(r[V0] != 0, 0x8011B744);
    RESUME(0x8011B708)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 4);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kSpecialBank);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kSpecialDrawList);
        r[V0] = LOAD16U(kSpecialBankSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + kRideOffDrop);
        THROWN_CALL(kObjAnimSet, kAnimRideOff, 0x8011B73C);
    RESUME(0x8011B73C)
        THROWN_CALL(kObjSpriteReload, 0, 0x8011B744);
    RESUME(0x8011B744)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 4: at the ride-off's end, the leave state.
GAME_ROUTINE(kSpecialRideOff, 20, 0x8011B76C, 0x8011B77C, 0x8011B78C, 0x8011B794)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011B76C);
    RESUME(0x8011B76C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011B78C);
    RESUME(0x8011B77C)
        SPECIAL_TO_LEAVE();
    RESUME(0x8011B78C)
        THROWN_CALL(kObjSpriteRefresh, 0, 0x8011B794);
    RESUME(0x8011B794)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- State 3 (kind 1) ----

// Its step; while still in use the sprite and visibility (freed out of sight), then the
// fall check and the leave signal.
GAME_ROUTINE(kSpecialDropperRun, 45, 0x8011B7DC, 0x8011B7EC, 0x8011B7F4, 0x8011B7FC, 0x8011B80C, 0x8011B814,
             0x8011B81C, 0x8011B824, 0x8011B838, 0x8011B848)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjSubState, kSpecialDropperSteps, 0x8011B7DC);
    RESUME(0x8011B7DC)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B848);
    RESUME(0x8011B7EC)
        THROWN_CALL(kObjSpriteRefresh, 0, 0x8011B7F4);
    RESUME(0x8011B7F4)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011B7FC);
    RESUME(0x8011B7FC)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011B81C);
    RESUME(0x8011B80C)
        THROWN_CALL(kObjFree, 0, 0x8011B814);
    RESUME(0x8011B814)
        RUN(2);
        GOTO(0x8011B848);
    RESUME(0x8011B81C)
        THROWN_CALL(kSpecialFallCheck, 0, 0x8011B824);
    RESUME(0x8011B824)
        RUN(1);
        r[V0] = LOAD8U(kExitRequest);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011B848);
    RESUME(0x8011B838)
        SPECIAL_TO_LEAVE();
    RESUME(0x8011B848)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 0: facing the player; one time in four (the random value's low four bits below 4)
// the short animation, 19 or 20 by a second random value's low bit, else the long one.
GAME_ROUTINE(kSpecialDropperStart, 33, 0x8011B870, 0x8011B878, 0x8011B888, 0x8011B890, 0x8011B89C, 0x8011B8A8,
             0x8011B8B0, 0x8011B8B8, 0x8011B8C4, 0x8011B8CC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjFacePlayer, 0x8011B870);
    RESUME(0x8011B870)
        RUN(2);
        CALL(kRngNext, 0x8011B878);
    RESUME(0x8011B878)
        RUN(4);
        GOTO_IF((r[V0] & 15) >= 4, 0x8011B8B8);
    RESUME(0x8011B888)
        THROWN_CALL(kKindFlagClear, 0, 0x8011B890);
    RESUME(0x8011B890)
        STORE8(r[S0] + kObjSubState, 5);
        RUN(2);
        CALL(kRngNext, 0x8011B89C);
    RESUME(0x8011B89C)
        RUN(3);
        GOTO_IF((r[V0] & 1) == 0, 0x8011B8B0);
    RESUME(0x8011B8A8)
        RUN(2);
        r[A1] = kAnimShortOdd;
        GOTO(0x8011B8C4);
    RESUME(0x8011B8B0)
        RUN(2);
        r[A1] = kAnimShort;
        GOTO(0x8011B8C4);
    RESUME(0x8011B8B8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(1);
        r[A1] = kAnimLong;
    RESUME(0x8011B8C4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8011B8CC);
    RESUME(0x8011B8CC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 1: at the long animation's end, five frames to the drop.
GAME_ROUTINE(kSpecialDropperReady, 17, 0x8011B8F4, 0x8011B904, 0x8011B910)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011B8F4);
    RESUME(0x8011B8F4)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011B910);
    RESUME(0x8011B904)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kSpecialCountdown, kReadyFrames);
    RESUME(0x8011B910)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Step 2, one guest routine of four entries in one frame (s0 the record, s1 the dropped
// record): the countdown to the drop, then 20 frames to animation 16.
GAME_ROUTINE(kSpecialDropperDrop, 12, 0x8011B94C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(4);
        JUMP_IF(r[V0] != 0, kSpecialDropperDropAfter);
    RESUME(0x8011B94C)
        r[V0] = LOAD8U(r[S0] + kSpecialCountdown);
        RUN(1);
        FALL_THROUGH(kSpecialDropperDropWait);
    ROUTINE_END
}

// The drop once the countdown reaches 0: the kind's flag cleared, a fourth-pool record of
// kind 0 at the record's position 8 pixels up, one of four subtypes (0, 2, 4, 6), facing
// byte 2 for a record facing left and 1 otherwise, and sound 29; a full pool drops nothing.
GAME_ROUTINE(kSpecialDropperDropWait, 39, 0x8011B96C, 0x8011B974, 0x8011B97C, 0x8011B988, 0x8011B994, 0x8011B9C8,
             0x8011B9D0, 0x8011B9D4, 0x8011B9DC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kSpecialCountdown, r[V0]);
        RUN(4);
        JUMP_IF(r[V0] != 0, kSpecialDropperDropReturn);
    RESUME(0x8011B96C)
        THROWN_CALL(kKindFlagClear, 0, 0x8011B974);
    RESUME(0x8011B974)
        RUN(2);
        CALL(kObjAllocP4, 0x8011B97C);
    RESUME(0x8011B97C)
        RUN(1);
        r[S1] = r[V0];
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011B9DC);
    RESUME(0x8011B988)
        RUN(3);
        CALL(kRngNext, 0x8011B994);
    RESUME(0x8011B994)
        RUN(1);
        STORE8(r[S1] + kObjInUse, 1);
        STORE8(r[S1] + kObjKind, 0);
        RUN(1);
        STORE8(r[S1] + kObjParam, r[V0] & 6);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S1] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S1] + kObjYPixel, r[V0] - 8);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011B9D0);
    RESUME(0x8011B9C8)
        STORE8(r[S1] + kObjByte4, 2);
        RUN(1);
        GOTO(0x8011B9D4);
    RESUME(0x8011B9D0)
        STORE8(r[S1] + kObjByte4, 1);
    RESUME(0x8011B9D4)
        RUN(2);
        r[A0] = kSfxDrop;
        CALL(kSfxPlay, 0x8011B9DC);
    RESUME(0x8011B9DC)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(1);
        STORE8(r[S0] + kSpecialCountdown, kAfterDropFrames);
        RUN(1);
        JUMP(kSpecialDropperDropReturn);
    ROUTINE_END
}

// The wait after the drop: at 0, animation 16 in step 3.
GAME_ROUTINE(kSpecialDropperDropAfter, 13, 0x8011BA10)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSpecialCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kSpecialCountdown, r[V0]);
        RUN(4);
        JUMP_IF(r[V0] != 0, kSpecialDropperDropReturn);
    RESUME(0x8011BA10)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 3);
        STORE8(r[S0] + kObjByte3, 0);
        THROWN_CALL(kObjAnimSet, kAnimDropped, 0x8011BA24);
    ROUTINE_END
}

// The step's common return.
GAME_ROUTINE(kSpecialDropperDropReturn, 7)
{
    ROUTINE_BEGIN
        RUN(1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Steps 3 and 5 (the same code twice): at the pass's end, animation 2 in step 4.
#define DROPPER_PASS(step_ret, test_ret, set_ret)                                                              \
    ROUTINE_BEGIN                                                                                              \
        THROWN_OPEN_CALL(kObjAnimStep, step_ret);                                                                      \
    RESUME(step_ret)                                                                                           \
        r[V0] = LOAD16S(r[S0] + kObjFrame);                                                                    \
        RUN(3);                                                                                                \
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, set_ret);                                                        \
    RESUME(test_ret)                                                                                           \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjSubState, 4);                                                                       \
        THROWN_CALL(kObjAnimSet, kAnimEnd, set_ret);                                                           \
    RESUME(set_ret)                                                                                            \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END

GAME_ROUTINE(kSpecialDropperPass, 18, 0x8011BA54, 0x8011BA64, 0x8011BA74)
{
    DROPPER_PASS(0x8011BA54, 0x8011BA64, 0x8011BA74)
}

GAME_ROUTINE(kSpecialDropperPassAlt, 18, 0x8011BAE4, 0x8011BAF4, 0x8011BB04)
{
    DROPPER_PASS(0x8011BAE4, 0x8011BAF4, 0x8011BB04)
}

// Step 4: at animation 2's end, the leave state.
GAME_ROUTINE(kSpecialDropperEnd, 18, 0x8011BA9C, 0x8011BAAC, 0x8011BABC)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011BA9C);
    RESUME(0x8011BA9C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011BABC);
    RESUME(0x8011BAAC)
        SPECIAL_TO_LEAVE();
    RESUME(0x8011BABC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
