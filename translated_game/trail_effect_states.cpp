// The trail's states 1-6: the staged leader of subtype 0 (its start delay and idle loop, the
// play that drops one-shots and starts the sixteen-record trail, the slide to x 336), the
// follower that takes its predecessor's last frame, the leaders of subtypes 4, 5 and 8 that
// run to a target, settle for four frames and finish with in-use 2, and the one-shot. Drawing
// is the kind routine's.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/trail_and_kind34_addresses.h"

using namespace kit;
using namespace game;

// The settle of a leader that has arrived: counted only while in-use is exactly 1, in-use 2
// when the count runs out. From its first block to the exit's.
#define TRAIL_SETTLE(count, finish, exit)                                                                      \
    r[V1] = LOAD8U(r[S0] + kObjInUse);                                                                         \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V1] != 1, exit);                                                                                 \
    RESUME(count)                                                                                              \
    r[V0] = LOAD8U(r[S0] + kFxTrailCountdown);                                                                   \
    RUN(1);                                                                                                    \
    r[V0] = (r[V0] - 1) & 0xFF;                                                                                \
    STORE8(r[S0] + kFxTrailCountdown, r[V0]);                                                                    \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] != 0, exit);                                                                                 \
    RESUME(finish)                                                                                             \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjInUse, kFxTrailFinished)

// State 1: the frame kept before the step, then the sub-state's handler (unbounded).
GAME_ROUTINE(kFxTrailLeader, 16, 0x8012DDBC)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjFrame);
        r[V1] = LOAD8U(r[A0] + kObjSubState);
        STORE8(r[A0] + kFxTrailPrevFrame, r[V0]);
        RUN(4);
        r[V0] = LOAD32(kFxTrailSubStates + 4 * r[V1]);
        RUN(2);
        CALL(r[V0], 0x8012DDBC);
    RESUME(0x8012DDBC)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Sub-state 0: the first frame held for the start delay, then the idle animation, which at
// its tag-3 frame starts again or, with the start signal there, hands over to the play.
GAME_ROUTINE(kFxTrailIdle, 34, 0x8012DDE8, 0x8012DDF8, 0x8012DE00, 0x8012DE10, 0x8012DE20, 0x8012DE34, 0x8012DE40)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kFxTrailCountdown);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012DDF8);
    RESUME(0x8012DDE8)
        RUN(1);
        STORE8(r[S0] + kFxTrailCountdown, r[V0] - 1);
        RUN(2);
        GOTO(0x8012DE40);
    RESUME(0x8012DDF8)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012DE00)
        r[V1] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V1] != kFxTrailIdleLoopTag, 0x8012DE40);
    RESUME(0x8012DE10)
        r[V0] = LOAD8U(r[S0] + kFxTrailSignal);
        RUN(3);
        GOTO_IF(r[V0] != kFxTrailStartSignal, 0x8012DE34);
    RESUME(0x8012DE20)
        STORE8(r[S0] + kFxTrailSignal, 0);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(2);
        GOTO(0x8012DE40);
    RESUME(0x8012DE34)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSet, 0x8012DE40);
    RESUME(0x8012DE40)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: the colour a tag-1 frame asked for last update, the step, the tag kept in
// +58; an event frame drops one one-shot with its sound and clears its event bit, so that
// its later ticks do not repeat it; a tag-2 frame starts the slide and the trail. s1 counts
// the followers 1-16, s2 the record the next one goes behind.
GAME_ROUTINE(kFxTrailPlay, 67, 0x8012DE7C, 0x8012DE90, 0x8012DE98, 0x8012DEB4, 0x8012DEC0, 0x8012DEC8, 0x8012DED8,
             0x8012DEE8, 0x8012DF08, 0x8012DF28, 0x8012DF30, 0x8012DF44)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD8U(r[S0] + kFxTrailSignal);
        RUN(3);
        GOTO_IF(r[V1] != kFxTrailTagColour, 0x8012DE90);
    RESUME(0x8012DE7C)
        r[V0] = LOAD8U(r[S0] + kFxTrailParam);
        RUN(3);
        STORE8(r[S0] + kObjPalette, (kFxTrailColourBase + 2 * r[V0]) & 0xFF);
    RESUME(0x8012DE90)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012DE98)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        STORE8(r[S0] + kFxTrailSignal, r[V0] & ~u32{kFxTrailTagEvent});
        RUN(3);
        GOTO_IF((r[V0] & kFxTrailTagEvent) == 0, 0x8012DED8);
    RESUME(0x8012DEB4)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 3;
        CALL(kFxTrailAppend, 0x8012DEC0);
    RESUME(0x8012DEC0)
        RUN(2);
        r[A0] = kFxTrailOneShotSound;
        CALL(kSfxPlay, 0x8012DEC8);
    RESUME(0x8012DEC8)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        STORE8(r[S0] + kObjFrameParam, r[V0] & ~u32{kFxTrailTagEvent});
    RESUME(0x8012DED8)
        r[V1] = LOAD8U(r[S0] + kFxTrailSignal);
        RUN(3);
        GOTO_IF(r[V1] != kFxTrailTagStart, 0x8012DF44);
    RESUME(0x8012DEE8)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        STORE8(r[S0] + kFxTrailStopped, 0);
        RUN(1);
        STORE32(r[S0] + kObjVx, kFxTrailSlideSpeed);
        STORE32(r[S0] + kObjVy, 0);
        RUN(2);
        r[S1] = 1;
        r[S2] = r[S0];
    // Every fourth follower shown, the last eight a palette step further on.
    RESUME(0x8012DF08)
        RUN(6);
        r[A1] = ((r[S1] & 3) != 0 ? 0x81u : 0x01u) + (r[S1] >= 9 ? 1u : 0u);
        RUN(2);
        r[A0] = r[S2];
        CALL(kFxTrailAppend, 0x8012DF28);
    RESUME(0x8012DF28)
        RUN(2);
        r[S2] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8012DF44);
    RESUME(0x8012DF30)
        r[V1] = LOAD8U(r[S0] + kFxTrailParam);
        STORE8(r[S2] + kFxTrailParam, r[V1]);
        RUN(3);
        const bool more = r[S1] < kFxTrailLength;
        r[S1] += 1;
        GOTO_IF(more, 0x8012DF08);
    RESUME(0x8012DF44)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// Sub-state 2: left until x is at most 336, then placed there and stopped with +58 = 3.
GAME_ROUTINE(kFxTrailSlide, 25, 0x8012DF7C, 0x8012DF84, 0x8012DF98, 0x8012DFB0)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kFxTrailStopped);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012DFB0);
    RESUME(0x8012DF7C)
        r[A0] = r[S0];
        CALL_AT(kObjMove, 0x8012DF84)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) > kFxTrailSlideStop, 0x8012DFB0);
    RESUME(0x8012DF98)
        RUN(1);
        STORE16(r[S0] + kObjXPixel, kFxTrailSlideStop);
        RUN(1);
        STORE8(r[S0] + kFxTrailSignal, kFxTrailArrived);
        RUN(1);
        STORE8(r[S0] + kFxTrailStopped, 1);
    RESUME(0x8012DFB0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: what the predecessor showed at the start of this frame (its position before its
// move, its frame before its step), while it is in use as exactly 1; freed otherwise.
GAME_ROUTINE(kFxTrailFollow, 24, 0x8012DFEC, 0x8012E00C, 0x8012E014)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjFrame);
        r[V1] = LOAD32(r[A0] + kFxTrailLink);
        STORE8(r[A0] + kFxTrailPrevFrame, r[V0]);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(4);
        GOTO_IF(r[V0] != 1, 0x8012E00C);
    RESUME(0x8012DFEC)
        r[V0] = LOAD16U(r[V1] + kObjPrevX);
        STORE16(r[A0] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[V1] + kObjPrevY);
        STORE16(r[A0] + kObjYPixel, r[V0]);
        r[V0] = LOAD8U(r[V1] + kFxTrailPrevFrame);
        RUN(2);
        STORE16(r[A0] + kObjFrame, r[V0]);
        GOTO(0x8012E014);
    RESUME(0x8012E00C)
        RUN(2);
        CALL(kObjFree, 0x8012E014);
    RESUME(0x8012E014)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 3: left to the target x in +60 (any x at or left of it arrives), then the settle.
GAME_ROUTINE(kFxTrailRunLeft, 38, 0x8012E040, 0x8012E048, 0x8012E05C, 0x8012E078, 0x8012E088, 0x8012E0A0, 0x8012E0A8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012E078);
    RESUME(0x8012E040)
        r[A0] = r[S0];
        CALL_AT(kObjMove, 0x8012E048)
        r[V0] = LOAD16S(r[S0] + kFxTrailLink);
        r[V1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF(signed_less(signed_half(r[V0]), signed_half(r[V1])), 0x8012E0A8);
    RESUME(0x8012E05C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        RUN(1);
        STORE8(r[S0] + kFxTrailCountdown, kFxTrailSettle);
        RUN(2);
        GOTO(0x8012E0A8);
    RESUME(0x8012E078)
        TRAIL_SETTLE(0x8012E088, 0x8012E0A0, 0x8012E0A8);
    RESUME(0x8012E0A8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: freed on the last tick of its end-marked frame (the kind routine then skips the draw).
GAME_ROUTINE(kFxTrailOneShot, 20, 0x8012E0D4, 0x8012E0E0, 0x8012E0F0, 0x8012E0F8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        CALL_AT(kObjAnimStep, 0x8012E0D4)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012E0F8);
    RESUME(0x8012E0E0)
        r[V1] = LOAD8U(r[S0] + kObjFrameTimer);
        RUN(3);
        GOTO_IF(r[V1] != 1, 0x8012E0F8);
    RESUME(0x8012E0F0)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012E0F8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 5: vertically to the target y in +60, arriving on the side its vy heads for (never
// with vy 0), then the settle. a1 the target, v1 y, v0 vy.
GAME_ROUTINE(kFxTrailRise, 48, 0x8012E128, 0x8012E130, 0x8012E144, 0x8012E150, 0x8012E158, 0x8012E160, 0x8012E16C,
             0x8012E188, 0x8012E198, 0x8012E1B0, 0x8012E1B8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012E188);
    RESUME(0x8012E128)
        r[A0] = r[S0];
        CALL_AT(kObjMove, 0x8012E130)
        r[A1] = LOAD16S(r[S0] + kFxTrailLink);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        GOTO_IF(!signed_less(0, r[V0]), 0x8012E158);
    RESUME(0x8012E144)
        RUN(3);
        GOTO_IF(signed_less(r[A1], r[V1]), 0x8012E1B8);
    RESUME(0x8012E150)
        RUN(2);
        GOTO(0x8012E16C);
    RESUME(0x8012E158)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012E1B8);
    RESUME(0x8012E160)
        RUN(3);
        GOTO_IF(signed_less(r[V1], r[A1]), 0x8012E1B8);
    RESUME(0x8012E16C)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE16(r[S0] + kObjYPixel, r[A1]);
        RUN(1);
        STORE8(r[S0] + kFxTrailCountdown, kFxTrailSettle);
        RUN(2);
        GOTO(0x8012E1B8);
    RESUME(0x8012E188)
        TRAIL_SETTLE(0x8012E198, 0x8012E1B0, 0x8012E1B8);
    RESUME(0x8012E1B8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 6: the arc under its accelerations until, heading left, it is at or left of x 416;
// placed there, four frames' settle (with no in-use test), then done.
GAME_ROUTINE(kFxTrailArc, 45, 0x8012E1E8, 0x8012E1F0, 0x8012E200, 0x8012E214, 0x8012E234, 0x8012E240, 0x8012E258,
             0x8012E26C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8012E234);
    RESUME(0x8012E1E8)
        r[A0] = r[S0];
        CALL_AT(kObjMoveAccel, 0x8012E1F0)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012E26C);
    RESUME(0x8012E200)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) > kFxTrailArcStop, 0x8012E26C);
    RESUME(0x8012E214)
        RUN(1);
        STORE16(r[S0] + kObjXPixel, kFxTrailArcStop);
        RUN(1);
        STORE8(r[S0] + kFxTrailCountdown, kFxTrailSettle);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        RUN(2);
        GOTO(0x8012E26C);
    RESUME(0x8012E234)
        RUN(3);
        GOTO_IF(r[V1] != 1, 0x8012E26C);
    RESUME(0x8012E240)
        r[V0] = LOAD8U(r[S0] + kFxTrailCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kFxTrailCountdown, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012E26C);
    RESUME(0x8012E258)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 2);
        RUN(1);
        STORE8(r[S0] + kFxTrailSignal, 1);
        STORE8(r[S0] + kObjInUse, kFxTrailFinished);
    RESUME(0x8012E26C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
