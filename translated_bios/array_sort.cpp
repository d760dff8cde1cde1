// The array sort: a shell sort in place over n elements of w bytes with the caller's
// comparison routine, called as a guest call with (lower, higher) element addresses; a
// result above 0 exchanges the two, byte by byte. Gaps h x w from 1, 4, 13, 40, ... taken
// from large to small, so the last pass is a plain insertion sort.
//
// Registers: s0 base, s1 w, s2 the comparison routine, s3 n x w, s4 the gap in bytes, s5 the
// position i, s6 p and s7 q = p - gap; the two addresses of a comparison stay at +16 and +20
// of the 64-byte frame (s0-s7 at +28.., ra at +60) across the call. The frame's sp step sits
// in the delay slot of the first test, so a count below 2 leaves through the last return
// with nothing stored.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

BIOS_ROUTINE(VireZAZI, 1FC08478, 88, 0xBFC08484, 0xBFC084B4, 0xBFC084C4, 0xBFC084C8, 0xBFC084D4, 0xBFC084E4,
             not_taken(0xBFC084F0), 0xBFC084FC, 0xBFC08504, label(0xBFC0850C), label(0xBFC08518), not_taken(0xBFC08528),
             0xBFC08530, 0xBFC08540, 0xBFC08550, 0xBFC08558, 0xBFC08564, 0xBFC0856C, 0xBFC08570, not_taken(0xBFC0857C),
             0xBFC08580, 0xBFC08584, label(0xBFC0858C), 0xBFC08590, 0xBFC08598, label(0xBFC085AC), 0xBFC085B4,
             0xBFC085C0, 0xBFC085C4, 0xBFC085D0)
{
    ROUTINE_BEGIN
        RUN(3);
        const bool few = r[A1] < 2;
        r[V0] = few ? 1 : 0;
        r[SP] -= 64;  // in the delay slot of the test
        GOTO_IF(few, 0xBFC085D0);
    RESUME(0xBFC08484)
        STORE32(r[SP] + 28, r[S0]);
        STORE32(r[SP] + 32, r[S1]);
        STORE32(r[SP] + 36, r[S2]);
        STORE32(r[SP] + 40, r[S3]);
        STORE32(r[SP] + 44, r[S4]);
        STORE32(r[SP] + 48, r[S5]);
        STORE32(r[SP] + 52, r[S6]);
        STORE32(r[SP] + 56, r[S7]);
        STORE32(r[SP] + 60, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A2];
        r[S2] = r[A3];
    RESUME(0xBFC084B4)
        RUN(4);
        r[V0] = r[A1] - 1;
        r[T0] = 3;
        GOTO_IF(r[S1] == 0, 0xBFC085AC);
    RESUME(0xBFC084C4)
        DIVU(r[V0], r[T0]);
    RESUME(0xBFC084C8)
        // The first gap: h = 3h + 1 while h < (n - 1) / 3.
        r[V1] = MFLO();
        RUN(2);
        r[S4] = 1;
        GOTO(0xBFC084E4);
    RESUME(0xBFC084D4)
        RUN(4);
        r[S4] = 3 * r[S4] + 1;
    RESUME(0xBFC084E4)
        RUN(3);
        r[T1] = r[S4] < r[V1] ? 1 : 0;
        GOTO_IF(r[T1] != 0, 0xBFC084D4);
    NOT_TAKEN(0xBFC084F0)
        MULTU(r[S4], r[S1]);
        r[S4] = MFLO();
        RUN(1);
    RESUME(0xBFC084FC)
        MULTU(r[A1], r[S1]);
        r[S3] = MFLO();
    RESUME(0xBFC08504)
        // A pass with gap s4; none left when it is 0.
        RUN(2);
        r[S5] = r[S4];
        GOTO_IF(r[S4] == 0, 0xBFC085AC);
    LABEL(0xBFC0850C)
        RUN(3);
        const bool inside = r[S5] < r[S3];
        r[S6] = r[S0] + r[S5];
        GOTO_IF(!inside, 0xBFC08598);
    LABEL(0xBFC08518)
        // Down the gap's chain while p - base >= gap.
        RUN(4);
        const bool below = r[S6] - r[S0] < r[S4];
        r[S7] = r[S6] - r[S4];
        GOTO_IF(below, 0xBFC08590);
    NOT_TAKEN(0xBFC08528)
        STORE32(r[SP] + 16, r[S7]);
        STORE32(r[SP] + 20, r[S6]);
    RESUME(0xBFC08530)
        RUN(4);
        r[A0] = r[S7];
        r[A1] = r[S6];
        CALL(r[S2], 0xBFC08540);
    RESUME(0xBFC08540)
        r[S7] = LOAD32(r[SP] + 16);
        r[S6] = LOAD32(r[SP] + 20);
        RUN(2);
        const bool in_order = static_cast<i32>(r[V0]) <= 0;
        r[T0] = 0;
        GOTO_IF(in_order, 0xBFC08590);
    RESUME(0xBFC08550)
        // The exchange, one byte at a time in ascending order.
        RUN(2);
        r[T1] = r[S7] + r[T0];
        r[T3] = r[S6] + r[T0];
    RESUME(0xBFC08558)
        r[T2] = LOAD8S(r[T1]);
        r[T4] = LOAD8S(r[T3]);
        RUN(1);
    RESUME(0xBFC08564)
        STORE8(r[T1], r[T4]);
        STORE8(r[T3], r[T2]);
    RESUME(0xBFC0856C)
        RUN(1);
        r[T0] += 1;
    RESUME(0xBFC08570)
        RUN(3);
        r[T5] = r[T0] < r[S1] ? 1 : 0;
        GOTO_IF(r[T5] != 0, 0xBFC08550);
    NOT_TAKEN(0xBFC0857C)
        RUN(1);
    RESUME(0xBFC08580)
        RUN(1);
        r[S6] = r[S7];
    RESUME(0xBFC08584)
        RUN(2);
        GOTO(0xBFC08518);
    LABEL(0xBFC0858C)
        // The word after the jump's delay slot: no path runs it.
        RUN(1);
    RESUME(0xBFC08590)
        RUN(2);
        r[S5] += r[S1];
        GOTO(0xBFC0850C);
    RESUME(0xBFC08598)
        // The next gap: (gap - w) / 3, read from LO in the jump's delay slot.
        RUN(2);
        r[T0] = r[S4] - r[S1];
        r[T1] = 3;
        DIVU(r[T0], r[T1]);
        RUN(1);
        r[S4] = MFLO();
        GOTO(0xBFC08504);
    LABEL(0xBFC085AC)
        r[RA] = LOAD32(r[SP] + 60);
        r[S0] = LOAD32(r[SP] + 28);
    RESUME(0xBFC085B4)
        r[S1] = LOAD32(r[SP] + 32);
        r[S2] = LOAD32(r[SP] + 36);
        r[S3] = LOAD32(r[SP] + 40);
    RESUME(0xBFC085C0)
        r[S4] = LOAD32(r[SP] + 44);
    RESUME(0xBFC085C4)
        r[S5] = LOAD32(r[SP] + 48);
        r[S6] = LOAD32(r[SP] + 52);
        r[S7] = LOAD32(r[SP] + 56);
    RESUME(0xBFC085D0)
        RUN(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}
