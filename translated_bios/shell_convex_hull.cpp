// The intro shell's convex hull of its projected cube corners, for the outline flash: an
// orientation test of three points, an angle comparator around the pivot point, a
// quicksort by that comparator that recurses into the smaller part, and a Graham scan.
// Points are two words with 17 fraction bits; every test works on the integer parts.
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_kit.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

u32 ipart(u32 v)
{
    return sra(v, 17);
}

} // namespace

// The sort's frame: s0-s5 at sp+20 onward, one word each.
#define HULL_SAVE_S(i) STORE32(r[SP] + 20 + 4 * (i), r[S0 + (i)]);

// Orientation of P0 (a0, a1), P1 (a2, a3), P2 (sp+16, sp+20): 0 collinear, otherwise 1
// when (y1-y0)(x2-x1) - (x1-x0)(y2-y1) is positive, else -1. t0 and t1 carry the products.
BIOS_ROUTINE(VireZAZI, 1FC0BC24, 25, 0x80031774, 0x8003177C, 0x80031780)
{
    ROUTINE_BEGIN
        const u32 x2 = ipart(LOAD32(r[SP] + 16));
        const u32 y2 = ipart(LOAD32(r[SP] + 20));
        RUN(10);
        const u32 x0 = ipart(r[A0]), y0 = ipart(r[A1]), x1 = ipart(r[A2]), y1 = ipart(r[A3]);
        r[T0] = SHELL_MUL_LO(y1 - y0, x2 - x1);
        r[T1] = SHELL_MUL_LO(x1 - x0, y2 - y1);
        RUN(4);
        // beq t0, t1 with v0 = t0 - t1 in its delay slot: 0 when they are equal.
        r[V0] = r[T0] - r[T1];
        GOTO_IF(r[T0] == r[T1], 0x80031780);
    RESUME(0x80031774)  // bgtz v0 with v0 = 1 in its delay slot
        RUN(2);
        const bool positive = static_cast<i32>(r[V0]) > 0;
        r[V0] = 1;
        GOTO_IF(positive, 0x80031780);
    RESUME(0x8003177C)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0x80031780)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Angle comparator of the points at a0 (A) and a1 (B) around the pivot: the same address
// is 0; else the orientation of (pivot, A, B); for points in line with the pivot the nearer
// comes first (1 when B is nearer than A, else -1). A and B wait in the caller's slots over
// the orientation call.
BIOS_ROUTINE(VireZAZI, 1FC0BC88, 57, 0x80031790, 0x800317CC, 0x800317D4, 0x80031850, 0x80031854,
             0x80031864)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        GOTO_IF(r[A0] == r[A1], 0x80031864);
    RESUME(0x80031790)
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 32, r[A0]);
        STORE32(r[SP] + 36, r[A1]);
        const u32 pivot = LOAD32(kHullPivot);
        const u32 a = r[A0], b = r[A1];
        r[A0] = LOAD32(pivot);
        r[A1] = LOAD32(pivot + 4);
        r[A2] = LOAD32(a);
        r[A3] = LOAD32(a + 4);
        RUN(1);
        r[T0] = LOAD32(b);
        STORE32(r[SP] + 16, r[T0]);
        r[T0] = LOAD32(b + 4);
        RUN(1);
        STORE32(r[SP] + 20, r[T0]);
        CALL(kOrient, 0x800317CC);
    RESUME(0x800317CC)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80031854);
    RESUME(0x800317D4)
        const u32 a = LOAD32(r[SP] + 32);
        const u32 b = LOAD32(r[SP] + 36);
        const u32 pivot = LOAD32(kHullPivot);
        const u32 px = ipart(LOAD32(pivot)), py = ipart(LOAD32(pivot + 4));
        const u32 ax = ipart(LOAD32(a)), ay = ipart(LOAD32(a + 4));
        const u32 bx = ipart(LOAD32(b)), by = ipart(LOAD32(b + 4));
        RUN(6);
        // One product a statement: the terms of a sum are evaluated in no fixed order.
        const u32 dax = SHELL_MUL_LO(px - ax, px - ax);
        const u32 day = SHELL_MUL_LO(py - ay, py - ay);
        const u32 dbx = SHELL_MUL_LO(px - bx, px - bx);
        const u32 dby = SHELL_MUL_LO(py - by, py - by);
        const u32 da = dax + day, db = dbx + dby;
        RUN(8);
        r[V0] = 1;
        GOTO_IF(static_cast<i32>(db) < static_cast<i32>(da), 0x80031854);
    RESUME(0x80031850)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0x80031854)
        r[RA] = LOAD32(r[SP] + 28);
        RUN(3);
        r[SP] += 32;
        RETURN();
    RESUME(0x80031864)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Quicksort of the a1 points at a0 by the angle comparator. s0 = base, s1 = count,
// s2 = i (then the left part's length L), s3 = j, s4 = the pivot element's index, which
// follows it through the swaps. The smaller part is sorted by recursion, the larger one by
// going round again. s5 is saved with the others and never changed.
BIOS_ROUTINE(VireZAZI, 1FC0BD6C, 80, 0x8003189C, 0x800318A8, 0x800318CC, 0x800318D4, 0x800318E4,
             0x800318EC, 0x800318F4, 0x8003191C, 0x80031924, 0x8003192C, 0x80031930, 0x8003193C,
             0x80031950, 0x80031960, 0x80031964, 0x80031970, 0x80031984, 0x8003198C, 0x80031990,
             0x80031998, 0x800319A4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        REPEAT(6, HULL_SAVE_S)
        STORE32(r[SP] + 44, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        GOTO_IF(r[S1] < 2, 0x8003198C);
    RESUME(0x8003189C)  // partition
        RUN(3);
        r[S3] = r[S1] - 1;
        r[S4] = r[S3] >> 1;
        r[S2] = 0;
    RESUME(0x800318A8)  // while cmp(pivot, a[i]) = 1: i + 1
        RUN(4);
        r[A0] = r[S0] + 8 * r[S4];
        r[A1] = r[S0] + 8 * r[S2];
        RUN(5);
        CALL(kCmpAngle, 0x800318CC);
    RESUME(0x800318CC)
        RUN(2);
        const bool again = r[V0] == 1;
        r[S2] += again ? 1 : 0;
        GOTO_IF(again, 0x800318A8);
    RESUME(0x800318D4)  // while cmp(pivot, a[j]) = -1: j - 1
        RUN(4);
        r[A0] = r[S0] + 8 * r[S4];
        r[A1] = r[S0] + 8 * r[S3];
        CALL(kCmpAngle, 0x800318E4);
    RESUME(0x800318E4)
        RUN(2);
        const bool again = r[V0] == 0xFFFFFFFF;
        r[S3] -= again ? 1 : 0;
        GOTO_IF(again, 0x800318D4);
    RESUME(0x800318EC)
        RUN(2);
        GOTO_IF(!(r[S2] < r[S3]), 0x8003193C);
    RESUME(0x800318F4)
        RUN(2);
        r[T0] = r[S0] + 8 * r[S2];
        r[T1] = r[S0] + 8 * r[S3];
        const u32 ix = LOAD32(r[T0]), iy = LOAD32(r[T0] + 4);
        const u32 jx = LOAD32(r[T1]), jy = LOAD32(r[T1] + 4);
        STORE32(r[T0], jx);
        STORE32(r[T0] + 4, jy);
        STORE32(r[T1], ix);
        STORE32(r[T1] + 4, iy);
    RESUME(0x8003191C)
        RUN(2);
        const bool pivot_moved = r[S4] == r[S2];
        r[S4] = pivot_moved ? r[S3] : r[S4];
        GOTO_IF(pivot_moved, 0x8003192C);
    RESUME(0x80031924)
        RUN(2);
        if (r[S4] == r[S3])
            r[S4] = r[S2];
    RESUME(0x8003192C)
        RUN(1);
        r[S2] += 1;
    RESUME(0x80031930)
        RUN(3);
        r[S3] -= 1;
        GOTO(0x800318A8);
    RESUME(0x8003193C)  // L = j + 1 in s2, R = n - L
        RUN(5);
        r[S2] = r[S3] + 1;
        GOTO_IF(!(r[S2] < r[S1] - r[S2]), 0x80031970);
    RESUME(0x80031950)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S2];
        CALL(kSortPoints, 0x80031960);
    RESUME(0x80031960)
        RUN(1);
        r[T0] = r[S2] << 3;
    RESUME(0x80031964)  // on with the right part
        RUN(3);
        r[S0] += r[T0];
        r[S1] -= r[S2];
        GOTO(0x8003189C);
    RESUME(0x80031970)
        RUN(5);
        r[A0] = r[S0] + 8 * r[S2];
        r[A1] = r[S1] - r[S2];
        CALL(kSortPoints, 0x80031984);
    RESUME(0x80031984)  // on with the left part, from the length test
        RUN(2);
        r[S1] = r[S2];
        GOTO_IF(r[S1] >= 2, 0x8003189C);
    RESUME(0x8003198C)
        r[S0] = LOAD32(r[SP] + 20);
    RESUME(0x80031990)
        r[S1] = LOAD32(r[SP] + 24);
        r[S2] = LOAD32(r[SP] + 28);
    RESUME(0x80031998)
        r[S3] = LOAD32(r[SP] + 32);
        r[S4] = LOAD32(r[SP] + 36);
        r[RA] = LOAD32(r[SP] + 44);
    RESUME(0x800319A4)
        RUN(2);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}

// The hull of the a1 points at a0 (Graham scan), written from a0 + 64 on; v0 = its vertex
// count. s0 = base, s1 = n, then the stack top. The lowest point (then the leftmost) goes to
// slot 0, the others are sorted by angle round it, only the farthest of each run in line
// with it is kept, and the scan keeps the left turns. Across the orientation calls the
// frame keeps c at sp+24, and k (then the scan's q) in the caller's second argument slot,
// sp+44.
BIOS_ROUTINE(VireZAZI, 1FC0BEAC, 140, 0x800319E4, 0x800319F0, 0x80031A24, 0x80031A2C, 0x80031A30, 0x80031A34,
             0x80031A40, 0x80031A4C, not_taken(0x80031A58), 0x80031A94, 0x80031A9C, 0x80031AA4, 0x80031AB8, 0x80031AC0,
             0x80031ADC, 0x80031AE8, 0x80031AF4, 0x80031AFC, 0x80031B00, 0x80031B0C, 0x80031B3C, 0x80031B44, 0x80031B64,
             0x80031B6C, not_taken(0x80031B8C), 0x80031B9C, 0x80031BA4, 0x80031BC4, 0x80031BC8)
{
    ROUTINE_BEGIN
        // The lowest point: m in t0, its x and y in t2 and t3, the search index in t1.
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 28, r[S0]);
        STORE32(r[SP] + 32, r[S1]);
        STORE32(r[SP] + 36, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        STORE32(kHullPivot, r[S0]);
        r[T2] = LOAD32(r[S0]);
        r[T3] = LOAD32(r[S0] + 4);
        RUN(2);
        r[T0] = 0;
        r[T1] = 1;
        RUN(2);
    RESUME(0x800319E4)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T1]) >= static_cast<i32>(r[S1]), 0x80031A24);
    RESUME(0x800319F0)
        const u32 x = LOAD32(r[S0] + 8 * r[T1]);
        const u32 y = LOAD32(r[S0] + 8 * r[T1] + 4);
        RUN(11);
        const i32 sy = static_cast<i32>(y), by = static_cast<i32>(r[T3]);
        if (sy < by || (sy == by && static_cast<i32>(x) < static_cast<i32>(r[T2]))) {
            r[T0] = r[T1];
            r[T2] = x;
            r[T3] = y;
        }
        r[T1] += 1;
        GOTO(0x800319E4);
    RESUME(0x80031A24)  // swap a[0] and a[m]
        RUN(1);
        r[T4] = r[S0] + 8 * r[T0];
        r[T5] = LOAD32(r[T4]);
    RESUME(0x80031A2C)
        r[T6] = LOAD32(r[T4] + 4);
    RESUME(0x80031A30)
        r[T7] = LOAD32(r[S0]);
    RESUME(0x80031A34)
        r[T8] = LOAD32(r[S0] + 4);
        STORE32(r[S0], r[T5]);
        STORE32(r[S0] + 4, r[T6]);
    RESUME(0x80031A40)
        STORE32(r[T4], r[T7]);
        STORE32(r[T4] + 4, r[T8]);
        RUN(1);
    RESUME(0x80031A4C)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S1]) <= 1, 0x80031A94);
    NOT_TAKEN(0x80031A58)
        r[A0] = r[S0] + 8;
        r[A1] = r[S1] - 1;
        RUN(15);
        CALL(kSortPoints, 0x80031A94);
    RESUME(0x80031A94)  // compaction: c = 1 at sp+24, k = 1 at sp+44
        RUN(1);
        STORE32(r[SP] + 24, 1);
    RESUME(0x80031A9C)
        RUN(1);
        STORE32(r[SP] + 44, 1);
    RESUME(0x80031AA4)
        r[T1] = LOAD32(r[SP] + 44);
        RUN(4);
        r[T0] = r[S0] + 8 * r[T1];
        GOTO_IF(static_cast<i32>(r[T1]) >= static_cast<i32>(r[S1]), 0x80031B3C);
    RESUME(0x80031AB8)  // a[0] as P0; the last k is kept without a test (v0 = 1)
        r[A0] = LOAD32(r[S0]);
        r[A1] = LOAD32(r[S0] + 4);
        r[V0] = 1;
        GOTO_IF(r[T1] == r[S1] - 1, 0x80031ADC);
    RESUME(0x80031AC0)
        r[A2] = LOAD32(r[T0]);
        r[A3] = LOAD32(r[T0] + 4);
        r[T1] = LOAD32(r[T0] + 8);
        r[T2] = LOAD32(r[T0] + 12);
        STORE32(r[SP] + 16, r[T1]);
        RUN(1);
        STORE32(r[SP] + 20, r[T2]);
        CALL(kOrient, 0x80031ADC);
    RESUME(0x80031ADC)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80031B0C);
    RESUME(0x80031AE8)  // keep a[k] as a[c]
        r[T1] = LOAD32(r[SP] + 44);
        r[T2] = LOAD32(r[SP] + 24);
        RUN(1);
        r[T0] = r[S0] + 8 * r[T1];
    RESUME(0x80031AF4)
        r[T3] = LOAD32(r[T0]);
        r[T4] = LOAD32(r[T0] + 4);
    RESUME(0x80031AFC)
        r[T5] = r[S0] + 8 * r[T2];
        STORE32(r[T5], r[T3]);
    RESUME(0x80031B00)
        STORE32(r[T5] + 4, r[T4]);
        RUN(1);
        STORE32(r[SP] + 24, r[T2] + 1);
    RESUME(0x80031B0C)
        r[T1] = LOAD32(r[SP] + 44);
        RUN(1);
        STORE32(r[SP] + 44, r[T1] + 1);
        RUN(9);  // the block's other nine instructions, up to the next start
        GOTO(0x80031AA4);
    RESUME(0x80031B3C)
        r[T2] = LOAD32(r[SP] + 24);
        RUN(1);
        r[V0] = r[T2];
        GOTO_IF(static_cast<i32>(r[T2]) <= 2, 0x80031BC8);
    RESUME(0x80031B44)  // S[0] and S[1] from a[0] and a[1]; a[2] comes in as the first push
        r[T0] = LOAD32(r[S0]);
        STORE32(r[S0] + 64, r[T0]);
        r[T0] = LOAD32(r[S0] + 4);
        STORE32(r[S0] + 68, r[T0]);
        r[T0] = LOAD32(r[S0] + 8);
        STORE32(r[S0] + 72, r[T0]);
        r[T0] = LOAD32(r[S0] + 12);
        RUN(1);
        r[S1] = 1;
    RESUME(0x80031B64)
        STORE32(r[S0] + 76, r[T0]);
        STORE32(r[SP] + 44, 2);  // the push below runs first with q = 2
    RESUME(0x80031B6C)  // push a[q], then the next q: done when q reaches c
        r[T1] = LOAD32(r[SP] + 44);
        RUN(1);
        r[T0] = r[S0] + 8 * r[T1];
        r[T2] = LOAD32(r[T0]);
        r[T3] = LOAD32(r[T0] + 4);
        r[S1] += 1;
        STORE32(r[S0] + 64 + 8 * r[S1], r[T2]);
        STORE32(r[S0] + 68 + 8 * r[S1], r[T3]);
        r[T1] += 1;
        STORE32(r[SP] + 44, r[T1]);
        r[T2] = LOAD32(r[SP] + 24);
        r[V0] = r[S1] + 1;
        GOTO_IF(static_cast<i32>(r[T1]) >= static_cast<i32>(r[T2]), 0x80031BC8);
    NOT_TAKEN(0x80031B8C)
        r[T0] = r[S0] + 8 * r[T1];
        r[T2] = LOAD32(r[T0]);
        r[T3] = LOAD32(r[T0] + 4);
        STORE32(r[SP] + 16, r[T2]);
        STORE32(r[SP] + 20, r[T3]);
    RESUME(0x80031B9C)  // while orient(S[top-1], S[top], q) is not -1: pop
        RUN(2);
    RESUME(0x80031BA4)
        r[T0] = r[S0] + 64 + 8 * r[S1];
        r[A0] = LOAD32(r[T0] - 8);
        r[A1] = LOAD32(r[T0] - 4);
        r[A2] = LOAD32(r[T0]);
        r[A3] = LOAD32(r[T0] + 4);
        RUN(4);
        CALL(kOrient, 0x80031BC4);
    RESUME(0x80031BC4)
        // A left turn pushes q (0x80031B6C); otherwise the top is popped and the turn tested
        // again (0x80031B9C). The block is one instruction with two ways on and no way
        // down into the exit after it.
        RUN(1);
        r[S1] -= r[V0] == 0xFFFFFFFF ? 0 : 1;
        GOTO_EITHER(r[V0] == 0xFFFFFFFF, 0x80031B6C, 0x80031B9C);
    RESUME(0x80031BC8)
        r[S0] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 32);
        r[RA] = LOAD32(r[SP] + 36);
        RUN(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
