// The library's vertical-sync routine and its bounded wait. One routine, four modes: the
// frame counter (a0 < 0), the horizontal blanks since the last waiting call (a0 = 1), and
// two waits (a0 = 0: the next vertical blank; a0 = n >= 2: n blanks since the last waiting
// call, and at least one in this call), each a busy poll of `vblank_count`, which the
// vertical-blank layer advances inside the interrupt. Every poll of the counter is bounded:
// the wait counts its passes in its frame, and when the budget runs out it prints the
// time-out text, gives the vertical blank back to the library's dispatcher in the kernel's
// pad driver and root-counter service, and lets its caller go on as if the blank had come.
// In 480-line mode the routine also waits for the GPU's field bit to change, without a bound.
// Beside them, the two small entries between the timing routines and the CD library: the
// video-mode word's setter and reader (0 the 60-Hz set-up, 1 the 50-Hz one, the whole word
// returned) and the movie-stream ring's set-up (its base and slot count stored for the read
// layer, then the layer's stream reset, whose result is returned).
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/timing_addresses.h"

using namespace kit;
using namespace game;

// A register through its pointer word (two instructions with the one between them).
#define READ_THROUGH(pointer) (r[V0] = LOAD32(pointer), RUN(1), LOAD32(r[V0]))

// s0 = the GPU status before the second wait, s1 = the horizontal blanks since the last
// waiting call (16 bits, as at the entry).
GAME_ROUTINE(kVsync, 82, 0x800CDF48, 0x800CDF58, 0x800CDF64, 0x800CDF6C, 0x800CDF84, 0x800CDF8C, 0x800CDF94,
             0x800CDF98, 0x800CDFA0, 0x800CDFC4, 0x800CDFD4, 0x800CDFF4, 0x800CDFF8, 0x800CE010, 0x800CE038)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[V0] = READ_THROUGH(kGpuStatPtr);  // not used: the wait reads it again
        r[V0] = READ_THROUGH(kTimer1Ptr);
        r[V1] = LOAD32(kTimer1Cache);
        RUN(4);
        r[S1] = (r[V0] - r[V1]) & 0xFFFF;
        GOTO_IF(static_cast<i32>(r[A0]) >= 0, 0x800CDF58);
    RESUME(0x800CDF48)
        RUN(1);
        r[V0] = LOAD32(kVblankCount);
        RUN(2);
        GOTO(0x800CE038);
    RESUME(0x800CDF58)
        RUN(3);
        r[V0] = 1;
        GOTO_IF(r[A0] != r[V0], 0x800CDF6C);
    RESUME(0x800CDF64)
        RUN(2);
        r[V0] = r[S1];
        GOTO(0x800CE038);
    RESUME(0x800CDF6C)
        // The first wait: the last waiting call's count (plus a0 - 1 for a0 >= 2), with a
        // budget of 0 (a0 = 0) or a0 - 1.
        RUN(1);
        r[V1] = LOAD32(kVsyncLastCount);
        RUN(4);
        r[A1] = r[A0] - 1;  // in the branch's delay slot
        GOTO_IF(r[A0] != 0, 0x800CDF8C);
    RESUME(0x800CDF84)
        RUN(2);
        r[A1] = 0;
        GOTO(0x800CDF94);
    RESUME(0x800CDF8C)
        RUN(2);
        r[V1] += r[A0] - 1;
    RESUME(0x800CDF94)
        RUN(1);
        r[A0] = r[V1];
    RESUME(0x800CDF98)
        RUN(2);
        CALL(kVsyncWait, 0x800CDFA0);
    RESUME(0x800CDFA0)
        // The second wait: one more blank, a budget of 1.
        RUN(1);
        r[S0] = READ_THROUGH(kGpuStatPtr);
        r[V0] = LOAD32(kVblankCount);
        RUN(2);
        r[A0] = r[V0] + 1;
        RUN(2);
        r[A1] = 1;
        CALL(kVsyncWait, 0x800CDFC4);
    RESUME(0x800CDFC4)
        RUN(4);
        GOTO_IF((r[S0] & kGpuStat480Lines) == 0, 0x800CE010);
    RESUME(0x800CDFD4)
        RUN(1);
        r[V0] = READ_THROUGH(kGpuStatPtr);
        RUN(4);
        GOTO_IF(((r[V0] ^ r[S0]) & kGpuStatField) != 0, 0x800CE010);
    RESUME(0x800CDFF4)
        RUN(1);
    RESUME(0x800CDFF8)
        // Until the field bit differs from the one read before the second wait.
        r[V0] = READ_THROUGH(kGpuStatPtr);
        RUN(3);
        GOTO_IF(((r[V0] ^ r[S0]) & kGpuStatField) == 0, 0x800CDFF8);
    RESUME(0x800CE010)
        RUN(1);
        r[V0] = LOAD32(kVblankCount);
        RUN(1);
        STORE32(kVsyncLastCount, r[V0]);
        r[V0] = READ_THROUGH(kTimer1Ptr);
        STORE32(kTimer1Cache, r[V0]);
        RUN(2);
        r[V0] = r[S1];
    RESUME(0x800CE038)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The bounded wait: a0 = the count to reach (signed), a1 = the budget in units of 32768
// polls, counted down in the frame (stored and read back every pass); a pass that takes the
// count to -1 times out.
GAME_ROUTINE(kVsyncWait, 39, 0x800CE074, 0x800CE078, 0x800CE098, 0x800CE0A8, 0x800CE0B0, 0x800CE0BC, 0x800CE0C4,
             0x800CE0DC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kVsyncWaitFrame;
        STORE32(r[SP] + 24, r[RA]);
        RUN(2);
        r[A1] <<= kVsyncWaitPassShift;
        r[V0] = LOAD32(kVblankCount);
        STORE32(r[SP] + kVsyncWaitCount, r[A1]);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= static_cast<i32>(r[A0]), 0x800CE0DC);
    RESUME(0x800CE074)
        RUN(1);
    RESUME(0x800CE078)
        r[V0] = LOAD32(r[SP] + kVsyncWaitCount);
        RUN(1);
        r[V0] -= 1;
        STORE32(r[SP] + kVsyncWaitCount, r[V0]);
        r[V1] = LOAD32(r[SP] + kVsyncWaitCount);
        RUN(4);
        r[V0] = 0xFFFFFFFF;
        GOTO_IF(r[V1] != r[V0], 0x800CE0C4);
    RESUME(0x800CE098)
        RUN(4);
        r[A0] = kVsyncTimeOutText;
        CALL(kPutsStub, 0x800CE0A8);
    RESUME(0x800CE0A8)
        RUN(2);
        r[A0] = 0;
        CALL(kPadChangeClearStub, 0x800CE0B0);
    RESUME(0x800CE0B0)
        RUN(3);
        r[A0] = 3;
        r[A1] = 0;
        CALL(kRcntAcknowledgeStub, 0x800CE0BC);
    RESUME(0x800CE0BC)
        RUN(2);
        GOTO(0x800CE0DC);
    RESUME(0x800CE0C4)
        RUN(1);
        r[V0] = LOAD32(kVblankCount);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) < static_cast<i32>(r[A0]), 0x800CE078);
    RESUME(0x800CE0DC)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += kVsyncWaitFrame;
        RETURN();
    ROUTINE_END
}

// ---- The video-mode word ----

GAME_ROUTINE(kSetVideoMode, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kVideoModeWord);
        RUN(1);
        STORE32(kVideoModeWord, r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kGetVideoMode, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kVideoModeWord);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- The movie-stream ring ----

GAME_ROUTINE(kStreamRingSetUp, 12, 0x800CEC14)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE32(kStreamRingBase, r[A0]);
        RUN(1);
        STORE32(kStreamRingCount, r[A1]);
        RUN(2);
        CALL(kStreamReset, 0x800CEC14);
    RESUME(0x800CEC14)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
