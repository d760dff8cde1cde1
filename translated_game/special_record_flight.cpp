// The special record's kinds 2 and 3 (states 4 and 5): it enters at a side of the view
// (state 4 from the left moving right, state 5 from the right moving left) 4 pixels a frame,
// bobbing 44 to 52 pixels below the view's top; after its entrance it paces between 16 and
// 304 pixels into the view, turning at each end, and drops objects (state 4 a second-pool
// kind 18 every 10 frames, state 5 a fourth-pool record every 20) while a counter shown in
// two digits runs down from 40 (a step every 30 frames in state 4, every 10 in state 5); at
// 0 it flies on out of the view and is gone. The leave signal sends it to state 6; 61
// frames in a row out of sight free it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/special_record_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The pacing picture is set only when a turn ends, so the first leg after the entrance goes on
// with the animation that kAnimFlyIn started.
constexpr u8 kAnimFlyIn = 4, kAnimPace = 3, kAnimLeave = 5, kAnimTurn = 6;
constexpr u8 kSfxEntrance = 76;
// Speeds are in 1/65536 pixel: 0x00040000 is 4 * 65536, and 0xFFFC0000 is the same amount negative
// in two's complement, so negating one gives the other at a turn.
constexpr u32 kSpeedRight = 0x00040000, kSpeedLeft = 0xFFFC0000;
// Offsets from the camera's x. The first wraps as an unsigned value, but only the low 16 bits of
// the sum are stored: with the camera at 5 the stored word is 0xFFF5, which the signed loads read
// as -11.
constexpr u32 kEnterRight = 0u - 16, kEnterLeft = 336;
// Both tests are strict: at exactly 16 or 304 pixels into the view it still flies on, and the turn
// starts once it is beyond that.
constexpr u32 kTurnNear = 16, kTurnFar = 304;
// Counted in pacing frames that move; frames spent turning leave the drop countdown as it is.
constexpr u8 kDropRightEvery = 10, kDropLeftEvery = 20;
// Reload values for the counter's period. With the counter starting at 40, state 4 needs 40 * 30 =
// 1200 pacing frames to reach 0.
constexpr u8 kCountRightEvery = 30, kCountLeftEvery = 10;
constexpr u32 kBobBase = 44;
constexpr u32 kDropBlocked = 48;  // a tile attribute from which nothing is dropped
constexpr u32 kWeightRows = 4;

// The weight row by the counter: 31 and more row 0, 21-30 row 1, 11-20 row 2, 0-10 row 3.
constexpr u32 kRowFrom[kWeightRows - 1] = {31, 21, 11};

} // namespace

// ---- State 4's runner: one guest routine of four entries in one frame ----

// Its step, the bob and the layer carry; while still in use the sprite refresh, whose delay
// slot is an entry of its own.
GAME_ROUTINE(kSpecialFlyRightRun, 23, 0x8011BB4C, 0x8011BB54, 0x8011BB5C, 0x8011BB6C)
{
    // The stack frame opened here is closed in kSpecialFlyRightReturn, so each way out of this
    // routine and of the ones that continue it has to end there.
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        // A step that writes kObjSubState chooses the step of the next frame, since the dispatch
        // happens once a frame, ahead of everything else.
        THROWN_DISPATCH(kObjSubState, kSpecialFlyRightSteps, 0x8011BB4C);
    RESUME(0x8011BB4C)
        THROWN_CALL(kSpecialBob, 0, 0x8011BB54);
    RESUME(0x8011BB54)
        THROWN_CALL(kObjFollowLayer0, 0, 0x8011BB5C);
    // Read again after the step because step 3 may just have freed the record; a freed record must
    // not get a sprite refresh or an out of sight tally.
    RESUME(0x8011BB5C)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        JUMP_IF(r[V0] == 0, kSpecialFlyRightReturn);
    RESUME(0x8011BB6C)
        RUN(2);
        // The call's return address, 0x8011BB74, has no RESUME here: the frame goes on in
        // kSpecialFlyRightAfterRefresh, with the record still in s0.
        r[A0] = r[S0];
        CALL(kObjSpriteRefresh, 0x8011BB74);
    ROUTINE_END
}

// The refresh call's delay slot: the record into a0.
GAME_ROUTINE(kSpecialFlyRightSlot, 1)
{
    // Entered here, the refresh is not called; only its argument is loaded before the rest of the
    // frame runs.
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = r[S0];
        FALL_THROUGH(kSpecialFlyRightAfterRefresh);
    ROUTINE_END
}

// After the refresh: the visibility, the leave signal (the frame goes on), the frames in a
// row out of sight.
GAME_ROUTINE(kSpecialFlyRightAfterRefresh, 30, 0x8011BB7C, 0x8011BB90, 0x8011BBA0, 0x8011BBB0, 0x8011BBB8,
             0x8011BBDC)
{
    ROUTINE_BEGIN
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011BB7C);
    RESUME(0x8011BB7C)
        RUN(1);
        r[V0] = LOAD8U(kExitRequest);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011BBA0);
    RESUME(0x8011BB90)
        SPECIAL_TO_LEAVE();
    // The visibility flag was renewed by kObjVisibleUpdate earlier in this same frame, so the
    // tally below judges the position the step has just given.
    RESUME(0x8011BBA0)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011BBB8);
    RESUME(0x8011BBB0)
        STORE8(r[S0] + kSpecialUnseen, 0);
        RUN(1);
        JUMP(kSpecialFlyRightReturn);
    RESUME(0x8011BBB8)
        r[V0] = LOAD8U(r[S0] + kSpecialUnseen);
        RUN(1);
        // The tally is a byte in the record. It is stored before the comparison, so the count
        // survives to the next frame when the limit is not reached yet.
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kSpecialUnseen, r[V0]);
        RUN(6);
        JUMP_IF(r[V0] < kSpecialUnseenMost, kSpecialFlyRightReturn);
    RESUME(0x8011BBDC)
        RUN(1);
        // The switch is separate from the record, so freeing the record does not cover it here;
        // step 3 likewise clears it just before its own free.
        STORE8(kHudCounterSwitch, 0);
        THROWN_CALL(kObjFree, 0, 0x8011BBEC);
    ROUTINE_END
}

// The common return.
GAME_ROUTINE(kSpecialFlyRightReturn, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- State 5's runner: the same in one piece ----
GAME_ROUTINE(kSpecialFlyLeftRun, 58, 0x8011BF28, 0x8011BF30, 0x8011BF38, 0x8011BF48, 0x8011BF50, 0x8011BF58,
             0x8011BF6C, 0x8011BF7C, 0x8011BF8C, 0x8011BF94, 0x8011BFB8, 0x8011BFC8)
{
    // The order is that of state 4: step, bob, layer, in-use test, refresh, visibility, leave
    // signal, tally. The early exits are jumps to 0x8011BFC8 inside the routine, where the stack
    // frame is closed.
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(3);
        THROWN_DISPATCH(kObjSubState, kSpecialFlyLeftSteps, 0x8011BF28);
    RESUME(0x8011BF28)
        THROWN_CALL(kSpecialBob, 0, 0x8011BF30);
    RESUME(0x8011BF30)
        THROWN_CALL(kObjFollowLayer0, 0, 0x8011BF38);
    // The same guard as in state 4: kSpecialFlyLeave may have freed the record during the
    // dispatch, and then only the closing of the frame is left to do.
    RESUME(0x8011BF38)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011BFC8);
    RESUME(0x8011BF48)
        THROWN_CALL(kObjSpriteRefresh, 0, 0x8011BF50);
    RESUME(0x8011BF50)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x8011BF58);
    RESUME(0x8011BF58)
        RUN(1);
        r[V0] = LOAD8U(kExitRequest);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011BF7C);
    RESUME(0x8011BF6C)
        SPECIAL_TO_LEAVE();
    // Reached whether or not the leave signal was up, so the tally is kept in the frame of the
    // switch to state 6 too.
    RESUME(0x8011BF7C)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011BF94);
    RESUME(0x8011BF8C)
        STORE8(r[S0] + kSpecialUnseen, 0);
        RUN(1);
        GOTO(0x8011BFC8);
    RESUME(0x8011BF94)
        r[V0] = LOAD8U(r[S0] + kSpecialUnseen);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kSpecialUnseen, r[V0]);
        RUN(6);
        GOTO_IF(r[V0] < kSpecialUnseenMost, 0x8011BFC8);
    RESUME(0x8011BFB8)
        RUN(1);
        STORE8(kHudCounterSwitch, 0);
        THROWN_CALL(kObjFree, 0, 0x8011BFC8);
    RESUME(0x8011BFC8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Step 0 of each: at its side of the view, moving in, the entrance sound and picture ----
GAME_ROUTINE(kSpecialFlyRightStart, 28, 0x8011BC14, 0x8011BC50, 0x8011BC5C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        // The record is moved to s0 because the calls below may overwrite a0, while s0 is
        // preserved across calls by the MIPS convention.
        r[S0] = r[A0];
        CALL(kKindFlagClear, 0x8011BC14);
    RESUME(0x8011BC14)
        RUN(1);
        // From the next frame on the dispatch runs kSpecialFlyEnter.
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte4, 0);
        // No vertical speed is needed: kSpecialBob writes the y pixel afresh each frame from the
        // camera.
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        // The flip doubles as the direction of travel: the pacing step reads it to decide which
        // end to test, so it must agree with the sign of the x speed. Set means moving right, 0
        // means moving left.
        STORE8(r[S0] + kObjFlip, kFlipX);
        RUN(1);
        STORE32(r[S0] + kObjVx, kSpeedRight);
        RUN(1);
        // Starting at 1 makes the countdown reach 0 in the first pacing frame, so the first drop
        // comes at once and the later ones at the full interval. The entrance does not touch it.
        STORE8(r[S0] + kSpecialDropRight, 1);
        r[V0] = LOAD16U(kCameraX);
        RUN(1);
        // With the camera at 100 it starts at x 84, 16 pixels left of the view's edge.
        STORE16(r[S0] + kObjXPixel, r[V0] + kEnterRight);
        RUN(2);
        r[A0] = kSfxEntrance;
        CALL(kSfxPlay, 0x8011BC50);
    RESUME(0x8011BC50)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kAnimFlyIn, 0x8011BC5C);
    RESUME(0x8011BC5C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The mirror of kSpecialFlyRightStart: it starts right of the camera (camera 100 gives x 436),
// with flip 0 and a leftward speed, which the pacing step needs as a matching pair. It arms state
// 5's own drop countdown.
GAME_ROUTINE(kSpecialFlyLeftStart, 27, 0x8011BFF0, 0x8011C028, 0x8011C034)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kKindFlagClear, 0x8011BFF0);
    RESUME(0x8011BFF0)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte4, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE32(r[S0] + kObjVx, kSpeedLeft);
        RUN(1);
        // As in state 4, 1 brings the first drop in the first pacing frame.
        STORE8(r[S0] + kSpecialDropLeft, 1);
        r[V0] = LOAD16U(kCameraX);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + kEnterLeft);
        RUN(2);
        r[A0] = kSfxEntrance;
        CALL(kSfxPlay, 0x8011C028);
    RESUME(0x8011C028)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kAnimFlyIn, 0x8011C034);
    RESUME(0x8011C034)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Step 1 of both: the entrance, the counter held at 40 and shown ----
GAME_ROUTINE(kSpecialFlyEnter, 26, 0x8011BC84, 0x8011BC8C, 0x8011BC9C, 0x8011BCA8)
{
    // The entrance lasts as long as its animation, not until some position is reached: a negative
    // kObjFrame after the animation step marks the end.
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011BC84);
    RESUME(0x8011BC84)
        THROWN_CALL(kObjMoveX, 0, 0x8011BC8C);
    RESUME(0x8011BC8C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011BCA8);
    RESUME(0x8011BC9C)
        RUN(1);
        // Takes effect in the next frame; this one still sets the counter and period below, so
        // pacing begins with full values.
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
    RESUME(0x8011BCA8)
        RUN(2);
        // Done in each entrance frame, the last one included, which keeps the display on and the
        // counter at its start until pacing takes over.
        STORE8(kHudCounterSwitch, 1);
        RUN(1);
        STORE8(kHudCounter, kSpecialCounterStart);
        RUN(1);
        // Both states get 30 here. In state 5 the first step down therefore comes in the 30th
        // pacing frame, and only the reloads after it use 10.
        STORE8(r[S0] + kSpecialPeriod, kCountRightEvery);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Step 2: pacing ----
// A turn playing holds it in place (no move, no drop, no turn test); at the turn's end it
// faces and moves the other way in the pacing picture. The counter steps down once its
// period has run out, then reloads it; at 0, with no turn playing, the leaving picture and
// step 3.

// Turn test and counter, shared in shape by both states: the blocks from the turn test on.
#define PACE_TURN_TEST(test, near, near_turn, far, turn, call, counter)                              \
    RESUME(test)                                                                                               \
        r[V0] = LOAD8U(r[S0] + kObjFlip);                                                                      \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, far);                                                                              \
    RESUME(near)                                                                                               \
        r[V0] = LOAD16S(r[S0] + kObjXPixel);                                                                   \
        r[V1] = LOAD16S(kCameraX);                                                                             \
        RUN(5);                                                                                                \
        GOTO_IF(!signed_less(r[V0], r[V1] + kTurnNear), counter);                                              \
    RESUME(near_turn)                                                                                          \
        RUN(2);                                                                                                \
        GOTO(turn);                                                                                            \
    RESUME(far)                                                                                                \
        r[V1] = LOAD16S(kCameraX);                                                                             \
        r[V0] = LOAD16S(r[S0] + kObjXPixel);                                                                   \
        RUN(5);                                                                                                \
        GOTO_IF(!signed_less(r[V1] + kTurnFar, r[V0]), counter);                                               \
    RESUME(turn)                                                                                               \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kObjByte3, 1);                                                                          \
        RUN(1);                                                                                                \
        r[A1] = kAnimTurn;                                                                                     \
    RESUME(call)                                                                                               \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjAnimSet, counter)

// The period is lowered first, and when it reaches 0 the counter goes down in that same frame: a
// period of 30 passes 29 to 1 in 29 frames, and in the 30th the counter drops from 40 to 39 and
// the period is reloaded. A period already at 0 skips the subtraction, so it cannot wrap to 255
// while a counter at 0 waits for a turn to finish. The leaving test reads the counter again, so
// the frame that brings it to 0 can already start step 3.
#define PACE_COUNTER(counter, step, zero, reload, done, busy, leave, ret, every)                               \
    RESUME(counter)                                                                                            \
        r[V0] = LOAD8U(r[S0] + kSpecialPeriod);                                                                \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, zero);                                                                             \
    RESUME(step)                                                                                               \
        RUN(2);                                                                                                \
        r[V0] = (r[V0] - 1) & 0xFF;                                                                            \
        STORE8(r[S0] + kSpecialPeriod, r[V0]);                                                                 \
        RUN(5);                                                                                                \
        GOTO_IF(r[V0] != 0, done);                                                                             \
    RESUME(zero)                                                                                               \
        RUN(1);                                                                                                \
        r[V0] = LOAD8U(kHudCounter);                                                                           \
        RUN(4);                                                                                                \
        GOTO_IF(r[V0] == 0, done);                                                                             \
    RESUME(reload)                                                                                             \
        RUN(1);                                                                                                \
        STORE8(kHudCounter, r[V0] - 1);                                                                        \
        RUN(1);                                                                                                \
        STORE8(r[S0] + kSpecialPeriod, every);                                                                 \
        RUN(2);                                                                                                \
    RESUME(done)                                                                                               \
        RUN(1);                                                                                                \
        r[V0] = LOAD8U(kHudCounter);                                                                           \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, ret);                                                                              \
    RESUME(busy)                                                                                               \
        r[V0] = LOAD8U(r[S0] + kObjByte3);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, ret);                                                                              \
    RESUME(leave)                                                                                              \
        STORE8(r[S0] + kObjSubState, 3);                                                                       \
        STORE8(r[S0] + kObjByte3, 0);                                                                          \
        RUN(1);                                                                                                \
        THROWN_CALL(kObjAnimSet, kAnimLeave, ret);                                                             \
    RESUME(ret)                                                                                                \
        CLOSE_FRAME(24, 1);

// The turn's end: the other way, the pacing picture.
#define PACE_TURN_END()                                                                                        \
    STORE8(r[S0] + kObjByte3, 0);                                                                              \
    r[V0] = LOAD8U(r[S0] + kObjFlip);                                                                          \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipX);                                                                  \
    r[V0] = LOAD32(r[S0] + kObjVx);                                                                            \
    RUN(1);                                                                                                    \
    STORE32(r[S0] + kObjVx, 0u - r[V0]);                                                                       \
    RUN(2);                                                                                                    \
    r[A1] = kAnimPace

// State 4: a second-pool kind 18 dropped every 10 pacing frames (the countdown reloaded
// before the allocation, so a full pool only loses that drop).
GAME_ROUTINE(kSpecialFlyRightPace, 115, 0x8011BCEC, 0x8011BCFC, 0x8011BD0C, 0x8011BD30, 0x8011BD38, 0x8011BD58,
             0x8011BD60, 0x8011BD6C, 0x8011BD94, 0x8011BDA4, 0x8011BDC0, 0x8011BDC8, 0x8011BDE4, 0x8011BDF0,
             0x8011BDF8, 0x8011BE08, 0x8011BE28, 0x8011BE40, 0x8011BE58, 0x8011BE6C, 0x8011BE7C, 0x8011BE90)
{
    // kObjByte3 is the turn flag: 1 from the start of a turn until its animation ends. The
    // animation is stepped before the flag is looked at, so the end of a turn is noticed in the
    // frame it happens.
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011BCEC);
    RESUME(0x8011BCEC)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011BD30);
    RESUME(0x8011BCFC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        // While the turn is still playing, control goes straight to the counter blocks: time runs
        // down during a turn although the record stands still.
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011BDF8);
    RESUME(0x8011BD0C)
        PACE_TURN_END();
        GOTO(0x8011BDF0);
    RESUME(0x8011BD30)
        THROWN_CALL(kObjMoveX, 0, 0x8011BD38);
    RESUME(0x8011BD38)
        r[V0] = LOAD8U(r[S0] + kSpecialDropRight);
        RUN(2);
        // The countdown is at least 1 on arrival, since it starts at 1 and is reloaded in the
        // frame it reaches 0, so the byte does not wrap.
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kSpecialDropRight, r[V0]);
        RUN(4);
        GOTO_IF(r[V0] != 0, 0x8011BD94);
    RESUME(0x8011BD58)
        STORE8(r[S0] + kSpecialDropRight, kDropRightEvery);
        RUN(1);
        CALL(kObjAllocP2, 0x8011BD60);
    RESUME(0x8011BD60)
        RUN(3);
        // A null result means no record was available; the turn test still has to run, so control
        // goes there and not to the exit.
        GOTO_IF(r[V0] == 0, 0x8011BD94);
    RESUME(0x8011BD6C)
        RUN(1);
        // The new record is in v0 and nothing is called until it is filled, so v0 stays valid; v1
        // serves as the scratch register.
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kSpecialKindDropped);
        STORE8(r[V0] + kObjFlip, 0);
        // The x copied here already includes this frame's move, while y is the value from before
        // this frame's bob, which runs after the step.
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1]);
    // The flip picks the one end it is flying towards. With the camera at 100 and moving right, x
    // 404 flies on and x 408 turns; moving left, 116 flies on and 112 turns. Testing only the end
    // ahead lets it come back from beyond a limit without turning again, and lets state 4 start
    // pacing while still left of the near limit.
    PACE_TURN_TEST(0x8011BD94, 0x8011BDA4, 0x8011BDC0, 0x8011BDC8, 0x8011BDE4, 0x8011BDF0, 0x8011BDF8);
    // A turn started just above has already set the flag, so leaving waits for it; a turn that
    // ended in this frame has cleared it, so the leaving picture can replace the pacing one at
    // once. The speed is kept, and it leaves by whichever side it is facing.
    PACE_COUNTER(0x8011BDF8, 0x8011BE08, 0x8011BE28, 0x8011BE40, 0x8011BE58, 0x8011BE6C, 0x8011BE7C, 0x8011BE90,
                 kCountRightEvery)
    ROUTINE_END
}

// State 5: the drop routine every 20 pacing frames (the countdown reloaded after it).
GAME_ROUTINE(kSpecialFlyLeftPace, 104, 0x8011C05C, 0x8011C06C, 0x8011C07C, 0x8011C0A0, 0x8011C0A8, 0x8011C0C8,
             0x8011C0D0, 0x8011C0D8, 0x8011C0E8, 0x8011C104, 0x8011C10C, 0x8011C128, 0x8011C134, 0x8011C13C,
             0x8011C14C, 0x8011C16C, 0x8011C184, 0x8011C19C, 0x8011C1B0, 0x8011C1C0, 0x8011C1D4)
{
    // The same course as kSpecialFlyRightPace, with its own drop countdown, drop routine and
    // counter reload.
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011C05C);
    RESUME(0x8011C05C)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011C0A0);
    RESUME(0x8011C06C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8011C13C);
    RESUME(0x8011C07C)
        PACE_TURN_END();
        GOTO(0x8011C134);
    RESUME(0x8011C0A0)
        THROWN_CALL(kObjMoveX, 0, 0x8011C0A8);
    RESUME(0x8011C0A8)
        r[V0] = LOAD8U(r[S0] + kSpecialDropLeft);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kSpecialDropLeft, r[V0]);
        RUN(4);
        GOTO_IF(r[V0] != 0, 0x8011C0D8);
    // The countdown stands at 0 during this call. kSpecialDrop may return without dropping
    // anything, and the reload still follows, so the next attempt is 20 moving frames away;
    // without the reload the next subtraction would wrap to 255.
    RESUME(0x8011C0C8)
        THROWN_CALL(kSpecialDrop, 0, 0x8011C0D0);
    RESUME(0x8011C0D0)
        RUN(1);
        STORE8(r[S0] + kSpecialDropLeft, kDropLeftEvery);
    // State 5 begins with flip 0, so its first turn is at the near end, whereas state 4 first
    // turns at the far end.
    PACE_TURN_TEST(0x8011C0D8, 0x8011C0E8, 0x8011C104, 0x8011C10C, 0x8011C128, 0x8011C134, 0x8011C13C);
    // With the first period of 30 set by the entrance, the counter reaches 0 after 30 + 39 * 10 =
    // 420 pacing frames.
    PACE_COUNTER(0x8011C13C, 0x8011C14C, 0x8011C16C, 0x8011C184, 0x8011C19C, 0x8011C1B0, 0x8011C1C0, 0x8011C1D4,
                 kCountLeftEvery)
    ROUTINE_END
}

// ---- Step 3 of both: flying on out; gone the frame after it was first out of sight ----
GAME_ROUTINE(kSpecialFlyLeave, 20, 0x8011BEB8, 0x8011BEC0, 0x8011BED0, 0x8011BEE0)
{
    // There is no turn test in this step, so the speed kept from pacing carries it past the limits
    // and out of the view.
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjAnimStep, 0x8011BEB8);
    RESUME(0x8011BEB8)
        THROWN_CALL(kObjMoveX, 0, 0x8011BEC0);
    RESUME(0x8011BEC0)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011BEE0);
    RESUME(0x8011BED0)
        RUN(1);
        STORE8(kHudCounterSwitch, 0);
        // Back in the runner, the in-use test then skips the refresh and the tally for this
        // record.
        THROWN_CALL(kObjFree, 0, 0x8011BEE0);
    RESUME(0x8011BEE0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- The bob: 44 pixels below the view's top plus 0..8..0 over 32 phases ----
GAME_ROUTINE(kSpecialBob, 17, 0x8011C370, 0x8011C378)
{
    // Calls nothing, so it needs no stack frame and works directly on the record in a0.
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kSpecialBobPhase);
        RUN(1);
        // The phase wraps from 255 to 0 without a jump in the bob, as 256 is a whole number of
        // 32-phase rounds.
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[A0] + kSpecialBobPhase, r[V0]);
        RUN(4);
        // Each offset lasts two frames. Phases 0 to 15 give 0 to 7; with bit 4 set the value is
        // mirrored, so phases 16 and 17 give 8, 18 gives 7 and 31 gives 1, and phase 32 is back at
        // 0.
        r[V1] = (r[V0] >> 1) & 7;
        RUN(2);
        GOTO_IF((r[V0] & 0x10) == 0, 0x8011C378);
    RESUME(0x8011C370)
        RUN(2);
        r[V1] = 8 - r[V1];
    RESUME(0x8011C378)
        RUN(1);
        r[V0] = LOAD16U(kCameraY);
        RUN(2);
        // Stored outright, not added to the old y, so the record follows the camera vertically.
        // With the camera at 200 and phase 16, y is 200 + 44 + 8 = 252.
        STORE16(r[A0] + kObjYPixel, r[V0] + kBobBase + r[V1]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// ---- The drop of state 5: a fourth-pool record of kind 0 under the record, its subtype by
// the weights of the counter's row (entries tried from 3 down, the index a byte) ----
GAME_ROUTINE(kSpecialDrop, 68, 0x8011C3B4, 0x8011C3C0, 0x8011C3C8, 0x8011C3E0, 0x8011C3E8,
             0x8011C3F0, 0x8011C3F8, 0x8011C400, 0x8011C404, 0x8011C410,
             0x8011C424, 0x8011C448, 0x8011C44C, 0x8011C454, 0x8011C460,
             0x8011C488)
{
    // Both s0 (the record) and s1 (the chosen subtype) have to outlive calls here. The blocked
    // tile and the failed allocation both leave through 0x8011C488, so the stack frame is closed
    // on those paths too.
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(1);
        // The tile is looked up 8 pixels below the record, at the point where the dropped object
        // will appear; the y stored at the end uses the same offset, and the two must change
        // together.
        r[A1] += 8;
        RUN(1);
        CALL(kMapTileAttr, 0x8011C3B4);
    RESUME(0x8011C3B4)
        RUN(3);
        // Any attribute of 48 or more stops the drop. The test comes before the random draw, so a
        // blocked drop uses up no random number.
        GOTO_IF(r[V0] >= kDropBlocked, 0x8011C488);
    RESUME(0x8011C3C0)
        RUN(2);
        CALL(kRngNext, 0x8011C3C8);
    RESUME(0x8011C3C8)
        RUN(1);
        // A draw from 0 to 15, from which the weights are subtracted below.
        r[A1] = r[V0] & 15;
        RUN(1);
        r[V0] = LOAD8U(kHudCounter);
        RUN(3);
        // The row number is put in v1 before each later test, so a taken jump carries it along.
        // Counter 40 gives row 0, 25 row 1, 15 row 2 and 5 row 3.
        GOTO_IF(r[V0] < kRowFrom[0], 0x8011C3E8);
    RESUME(0x8011C3E0)
        RUN(2);
        r[V1] = 0;
        GOTO(0x8011C400);
    RESUME(0x8011C3E8)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] >= kRowFrom[1], 0x8011C400);
    RESUME(0x8011C3F0)
        RUN(2);
        r[V1] = 2;
        GOTO_IF(r[V0] >= kRowFrom[2], 0x8011C400);
    RESUME(0x8011C3F8)
        RUN(2);
        r[V1] = 3;
    RESUME(0x8011C400)
        RUN(1);
        // A row is four one-byte weights, so row 2 starts 8 bytes into the table.
        r[T0] = 4 * r[V1];
    RESUME(0x8011C404)
        RUN(3);
        r[T0] += kSpecialDropWeights;
        r[V1] = 3;
    RESUME(0x8011C410)
        // r -= row[i], i -= 1, until the remainder's low byte is negative.
        RUN(1);
        // With made-up weights of 4, 4, 4, 4 and a draw of 5, entry 3 leaves 1 and entry 2 leaves
        // -3, so entry 2 is chosen. A weight of 0 is never chosen, as it leaves the remainder
        // unchanged. A row must add up to at least 16: otherwise a draw of 15 could pass entry 0,
        // and the index would become 255, outside the row.
        r[V0] = LOAD8U(r[T0] + (r[V1] & 0xFF));
        RUN(3);
        r[A1] -= r[V0];
        r[V1] -= 1;
    RESUME(0x8011C424)
        RUN(9);
        GOTO_IF(static_cast<i8>(r[A1] & 0xFF) >= 0, 0x8011C410);
    RESUME(0x8011C448)
        RUN(1);
        // The index was already lowered once more after the deciding subtraction, so 1 is added
        // back. It goes to s1 because the allocation may overwrite v1.
        r[S1] = r[V1] + 1;
    RESUME(0x8011C44C)
        RUN(2);
        CALL(kObjAllocP4, 0x8011C454);
    RESUME(0x8011C454)
        RUN(3);
        // With no record to be had, the drop is lost although its random number has been drawn.
        GOTO_IF(r[V0] == 0, 0x8011C488);
    RESUME(0x8011C460)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        STORE8(r[V0] + kObjKind, 0);
        // The chosen entry's index, 0 to 3, becomes the new record's subtype.
        STORE8(r[V0] + kObjParam, r[S1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[V1] + 8);
        RUN(1);
    RESUME(0x8011C488)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
