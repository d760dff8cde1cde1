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
             0xBFC084FC, 0xBFC08504, label(0xBFC0850C), label(0xBFC08518), 0xBFC08530, 0xBFC08540, 0xBFC08550,
             0xBFC08558, 0xBFC08564, 0xBFC0856C, 0xBFC08570, 0xBFC08580, 0xBFC08584, 0xBFC08590, 0xBFC08598,
             label(0xBFC085AC), 0xBFC085B4, 0xBFC085C0, 0xBFC085C4, 0xBFC085D0)
{
    ROUTINE_BEGIN
        k.run(3);
        {
            const bool few = r[A1] < 2;
            r[V0] = few ? 1 : 0;
            r[SP] -= 64;
            if (few)
                GOTO(0xBFC085D0);
        }
    RESUME(0xBFC08484)
        k.store32(r[SP] + 28, r[S0]);
        k.store32(r[SP] + 32, r[S1]);
        k.store32(r[SP] + 36, r[S2]);
        k.store32(r[SP] + 40, r[S3]);
        k.store32(r[SP] + 44, r[S4]);
        k.store32(r[SP] + 48, r[S5]);
        k.store32(r[SP] + 52, r[S6]);
        k.store32(r[SP] + 56, r[S7]);
        k.store32(r[SP] + 60, r[RA]);
        k.run(3);
        r[S0] = r[A0];
        r[S1] = r[A2];
        r[S2] = r[A3];
    RESUME(0xBFC084B4)
        k.run(4);
        r[V0] = r[A1] - 1;
        r[T0] = 3;
        if (r[S1] == 0)
            GOTO(0xBFC085AC);
    RESUME(0xBFC084C4)
        k.run(1);
        ctx->lo = r[V0] / r[T0];
        ctx->hi = r[V0] % r[T0];
    RESUME(0xBFC084C8)
        // The first gap: h = 3h + 1 while h < (n - 1) / 3.
        k.run(3);
        r[V1] = ctx->lo;
        r[S4] = 1;
        GOTO(0xBFC084E4);
    RESUME(0xBFC084D4)
        k.run(4);
        r[S4] = 3 * r[S4] + 1;
    RESUME(0xBFC084E4)
        k.run(3);
        r[T1] = r[S4] < r[V1] ? 1 : 0;
        if (r[T1] != 0)
            GOTO(0xBFC084D4);
        k.run(3);
        r[S4] *= r[S1];
        ctx->lo = r[S4];
    RESUME(0xBFC084FC)
        k.run(2);
        r[S3] = r[A1] * r[S1];
        ctx->lo = r[S3];
    RESUME(0xBFC08504)
        // A pass with gap s4; none left when it is 0.
        k.run(2);
        r[S5] = r[S4];
        if (r[S4] == 0)
            GOTO(0xBFC085AC);
    LABEL(0xBFC0850C)
        k.run(3);
        {
            const bool inside = r[S5] < r[S3];
            r[S6] = r[S0] + r[S5];
            if (!inside)
                GOTO(0xBFC08598);
        }
    LABEL(0xBFC08518)
        // Down the gap's chain while p - base >= gap.
        k.run(4);
        {
            const bool below = r[S6] - r[S0] < r[S4];
            r[S7] = r[S6] - r[S4];
            if (below)
                GOTO(0xBFC08590);
        }
        k.store32(r[SP] + 16, r[S7]);
        k.store32(r[SP] + 20, r[S6]);
    RESUME(0xBFC08530)
        k.run(4);
        r[A0] = r[S7];
        r[A1] = r[S6];
        CALL(r[S2], 0xBFC08540);
    RESUME(0xBFC08540)
        r[S7] = k.load32(r[SP] + 16);
        r[S6] = k.load32(r[SP] + 20);
        k.run(2);
        {
            const bool in_order = static_cast<i32>(r[V0]) <= 0;
            r[T0] = 0;
            if (in_order)
                GOTO(0xBFC08590);
        }
    RESUME(0xBFC08550)
        // The exchange, one byte at a time in ascending order.
        k.run(2);
        r[T1] = r[S7] + r[T0];
        r[T3] = r[S6] + r[T0];
    RESUME(0xBFC08558)
        r[T2] = k.load8s(r[T1]);
        r[T4] = k.load8s(r[T3]);
        k.run(1);
    RESUME(0xBFC08564)
        k.store8(r[T1], r[T4]);
        k.store8(r[T3], r[T2]);
    RESUME(0xBFC0856C)
        k.run(1);
        r[T0] += 1;
    RESUME(0xBFC08570)
        k.run(3);
        r[T5] = r[T0] < r[S1] ? 1 : 0;
        if (r[T5] != 0)
            GOTO(0xBFC08550);
        k.run(1);
    RESUME(0xBFC08580)
        k.run(1);
        r[S6] = r[S7];
    RESUME(0xBFC08584)
        k.run(2);
        GOTO(0xBFC08518);
    RESUME(0xBFC08590)
        k.run(2);
        r[S5] += r[S1];
        GOTO(0xBFC0850C);
    RESUME(0xBFC08598)
        // The next gap: (gap - w) / 3.
        k.run(5);
        r[T0] = r[S4] - r[S1];
        r[T1] = 3;
        ctx->lo = r[T0] / 3;
        ctx->hi = r[T0] % 3;
        r[S4] = ctx->lo;
        GOTO(0xBFC08504);
    LABEL(0xBFC085AC)
        r[RA] = k.load32(r[SP] + 60);
        r[S0] = k.load32(r[SP] + 28);
    RESUME(0xBFC085B4)
        r[S1] = k.load32(r[SP] + 32);
        r[S2] = k.load32(r[SP] + 36);
        r[S3] = k.load32(r[SP] + 40);
    RESUME(0xBFC085C0)
        r[S4] = k.load32(r[SP] + 44);
    RESUME(0xBFC085C4)
        r[S5] = k.load32(r[SP] + 48);
        r[S6] = k.load32(r[SP] + 52);
        r[S7] = k.load32(r[SP] + 56);
    RESUME(0xBFC085D0)
        k.run(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}
