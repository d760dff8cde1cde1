// The message window's frame moved along one of the game's paths: seven steps, one a frame,
// with the size index changing half-way on the shorter paths, the frame shown or hidden at
// the end by the path's parity, and the text origin placed from where the frame stopped.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"

using namespace kit;
using namespace game;

namespace {

// the next coordinate: the step added, the target taken once it is reached or passed (a zero
// step jumps to a target at or beyond it and stays short of one behind it)
constexpr u32 stepped(u32 at, u32 step, u32 target)
{
    const i32 next = static_cast<i16>(at + step);
    const i32 to = static_cast<i16>(target);
    if (static_cast<i16>(step) > 0 ? next >= to : to >= next)
        return to;
    return next;
}

} // namespace

// Command 0x13 p, a0 window at the operand: the grid cleared, the path set, on a near path
// a step a frame until the seventh; the origin from the frame. s0 the window; 24-byte
// frame, s0 at +0x10, ra at +0x14.
GAME_ROUTINE(kMessageFrameMove, 52, 0x8010421C, 0x80104230, not_taken(0x8010423C), label(0x80104244), 0x8010424C,
             not_taken(0x80104254), 0x8010425C, label(0x80104264), not_taken(0x80104270), label(0x80104278),
             label(0x80104280), label(0x80104288))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 0x10, r[S0]);
        STORE32(r[SP] + 0x14, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        CALL(kMessageLinesClear, 0x8010421C);
    RESUME(0x8010421C)
        r[V0] = LOAD32(r[S0] + kWindowText);
        r[V0] = LOAD8U(r[V0] + 1);
        STORE8(kMessageFrame + kFramePath, r[V0]);
        RUN(2);
        r[A0] = kMessageFrame;
        CALL(kFramePathSet, 0x80104230);
    RESUME(0x80104230)
        r[V0] = LOAD8U(kMessageFrame + kFramePath);
        RUN(2);
        GOTO_IF(r[V0] >= kFarPaths, 0x80104280);
    NOT_TAKEN(0x8010423C)
        STORE8(kMessageFrame + kFrameShown, 1);
        RUN(1);
    LABEL(0x80104244)
        RUN(2);
        r[A0] = kMessageFrame;
        CALL(kFramePathStep, 0x8010424C);
    RESUME(0x8010424C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80104264);
    NOT_TAKEN(0x80104254)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x8010425C);
    RESUME(0x8010425C)
        RUN(2);
        GOTO(0x80104244);
    LABEL(0x80104264)
        r[V0] = LOAD8U(kMessageFrame + kFramePath);
        RUN(2);
        GOTO_IF((r[V0] & 1) == 0, 0x80104278);
    NOT_TAKEN(0x80104270)
        STORE8(kMessageFrame + kFrameShown, 0);
        RUN(1);
        GOTO(0x80104288);
    LABEL(0x80104278)
        STORE8(kMessageFrame + kFrameShape, 0);
        RUN(1);
        GOTO(0x80104288);
    LABEL(0x80104280)
        STORE8(kMessageFrame + kFrameShown, 0);
        RUN(1);
    LABEL(0x80104288)
        r[V0] = LOAD16U(kMessageFrame + kFrameCentreX);
        r[V1] = LOAD16U(kMessageFrame + kFrameCentreY);
        RUN(2);
        STORE16(r[S0] + kWindowX, r[V0] - kOriginLeft);
        STORE16(r[S0] + kWindowY, r[V1] - kOriginUp);
        r[RA] = LOAD32(r[SP] + 0x14);
        r[S0] = LOAD32(r[SP] + 0x10);
        RUN(12);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 frame: the path's entry and way (an odd near path runs back from B to A), the start,
// the target and a sixth of the distance as the step (truncated toward zero).
GAME_ROUTINE(kFramePathSet, 75)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kFramePath);
        RUN(10);
        r[T0] = kFramePaths + 8 * (r[V0] < kFarPaths ? r[V0] / 2 : r[V0] - 16);
        r[T5] = r[V0] < kFarPaths && (r[V0] & 1) != 0 ? 4 : 0;  // the start's offset in the entry
        r[T1] = LOAD16S(r[T0] + r[T5]);
        r[T2] = LOAD16S(r[T0] + r[T5] + 2);
        r[T3] = LOAD16S(r[T0] + (r[T5] ^ 4));
        r[T4] = LOAD16S(r[T0] + (r[T5] ^ 4) + 2);
        RUN(24);
        STORE16(r[A0] + kFrameCentreX, r[T1]);
        STORE16(r[A0] + kFrameCentreY, r[T2]);
        STORE16(r[A0] + kFrameTargetX, r[T3]);
        STORE16(r[A0] + kFrameTargetY, r[T4]);
        STORE8(r[A0] + kFrameSteps, 0);
        r[T6] = 6;
        DIV(r[T3] - r[T1], r[T6]);
        r[V1] = MFLO();
        STORE16(r[A0] + kFrameStepX, r[V1]);
        DIV(r[T4] - r[T2], r[T6]);
        r[V1] = MFLO();
        STORE16(r[A0] + kFrameStepY, r[V1]);
        RUN(25);
        RETURN();
    ROUTINE_END
}

// a0 frame: one step; v0 1 after the seventh.
GAME_ROUTINE(kFramePathStep, 80)
{
    ROUTINE_BEGIN
        r[T0] = LOAD16S(r[A0] + kFrameCentreX);
        r[T1] = LOAD16S(r[A0] + kFrameCentreY);
        r[T2] = LOAD16S(r[A0] + kFrameTargetX);
        r[T3] = LOAD16S(r[A0] + kFrameTargetY);
        r[T4] = LOAD16S(r[A0] + kFrameStepX);
        r[T5] = LOAD16S(r[A0] + kFrameStepY);
        r[T6] = LOAD8U(r[A0] + kFramePath);
        r[T7] = LOAD8U(r[A0] + kFrameSteps);
        RUN(50);
        r[T0] = stepped(r[T0], r[T4], r[T2]);
        r[T1] = stepped(r[T1], r[T5], r[T3]);
        // opening paths shrink from size 2 to 1 after three steps, closing ones grow
        if (r[T6] >= 16)
            r[T8] = 0;
        else if ((r[T6] & 1) == 0)
            r[T8] = r[T7] < 3 ? 2 : 1;
        else
            r[T8] = r[T7] < 3 ? 1 : 2;
        STORE16(r[A0] + kFrameCentreX, r[T0]);
        STORE16(r[A0] + kFrameCentreY, r[T1]);
        STORE8(r[A0] + kFrameShape, r[T8]);
        r[T7] = (r[T7] + 1) & 0xFF;
        STORE8(r[A0] + kFrameSteps, r[T7]);
        RUN(18);
        r[V0] = r[T7] >= kFrameMoveSteps ? 1 : 0;
        RETURN();
    ROUTINE_END
}
