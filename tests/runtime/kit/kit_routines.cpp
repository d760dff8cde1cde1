// Game functions written with the kit, the way every translated game function is: the
// declaration beside the code, then the steps block by block.
#include "tests/runtime/kit/kit_routines.h"

#include "runtime/kit/translated_kit.h"
#include "tests/runtime/core/test_bios.h"

using namespace kit;
using namespace kitgame;

// fib(n): n < 2 gives n (through the C0 copy service), else fib(n - 1) + fib(n - 2).
GAME_ROUTINE(800C1000, 30, kFibAfterLog, kFibBase, kFibAfterCopy, kFibRecurse, kFibAfterFirst, kFibAfterSecond,
             kFibReturn)
{
    // Each call logs before it recurses, so the log holds the call tree in pre-order: fib(3) logs
    // 3, 2, 1, 0, 1 and returns 2.
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -16);
        OP(sw, RA, SP, 12);
        // s0 and s1 carry n and fib(n - 1) across the nested calls, which use the same registers,
        // so every level saves them in its own frame.
        OP(sw, S0, SP, 8);
        OP(sw, S1, SP, 4);
        OP(move, S0, A0);
        OP(addiu, T1, ZERO, testbios::kLogCall);
        JAL(0xA0, OP(nop));  // log(n)
    RESUME(0x800C1020)
        OP(slti, T0, S0, 2);
        // t0 is 1 for n < 2 (signed), so the branch is taken from n = 2 up; a negative n takes the
        // base case too.
        BRANCH(OP(beq, T0, ZERO), 0x800C1044, OP(nop));
    RESUME(0x800C102C)
        OP(move, A0, S0);
        OP(addiu, T1, ZERO, testbios::kCopyCall);
        JAL(0xC0, OP(nop));  // v0 = copy(n)
    RESUME(0x800C103C)
        B(0x800C1064, OP(nop));
    RESUME(0x800C1044)
        OP(addiu, A0, S0, -1);
        JAL(kFib, OP(nop));
    RESUME(0x800C1050)
        OP(move, S1, V0);
        OP(addiu, A0, S0, -2);
        JAL(kFib, OP(nop));
    RESUME(0x800C1060)
        OP(addu, V0, S1, V0);
    RESUME(0x800C1064)
        OP(lw, S1, SP, 4);
        OP(lw, S0, SP, 8);
        OP(lw, RA, SP, 12);
        // The frame is released in the delay slot, after the loads that still address it.
        JR(RA, OP(addiu, SP, SP, 16));
    ROUTINE_END
}

// The main thread: a0 rounds of log(0x1000 | round), change_thread(B).
GAME_ROUTINE(800C2000, 19, 0x800C2010, 0x800C2020, 0x800C2030, 0x800C203C)
{
    ROUTINE_BEGIN
        OP(addiu, SP, SP, -8);
        OP(sw, RA, SP, 4);
        OP(sw, S0, SP, 0);
        OP(move, S0, A0);
    RESUME(0x800C2010)
        OP(ori, A0, S0, 0x1000);
        OP(addiu, T1, ZERO, testbios::kLogCall);
        JAL(0xA0, OP(nop));
    RESUME(0x800C2020)
        OP(addiu, A0, ZERO, testbios::kTcbB);
        OP(addiu, T1, ZERO, testbios::kChangeThreadCall);
        JAL(0xB0, OP(nop));
    RESUME(0x800C2030)
        OP(addiu, S0, S0, -1);
        // The count is tested after the round: a0 = 2 logs 0x1002 then 0x1001, and a0 = 0 still
        // runs one round.
        BRANCH(OP(bgtz, S0), 0x800C2010, OP(nop));
    RESUME(0x800C203C)
        OP(lw, S0, SP, 0);
        OP(lw, RA, SP, 4);
        JR(RA, OP(addiu, SP, SP, 8));
    ROUTINE_END
}

// The worker thread: log(0x2000 | round); when rounds remain, change_thread(A) and again.
// Its own return address is kept in s1 (the calls overwrite ra).
GAME_ROUTINE(800C2100, 17, 0x800C2108, 0x800C2118, 0x800C2124, 0x800C2134, 0x800C213C)
{
    ROUTINE_BEGIN
        OP(move, S0, A0);
        OP(move, S1, RA);
    RESUME(0x800C2108)
        OP(ori, A0, S0, 0x2000);
        OP(addiu, T1, ZERO, testbios::kLogCall);
        JAL(0xA0, OP(nop));
    RESUME(0x800C2118)
        OP(addiu, S0, S0, -1);
        // The last round leaves before the switch: a0 = 2 logs 0x2002, switches, then logs 0x2001
        // once resumed and returns.
        BRANCH(OP(blez, S0), 0x800C213C, OP(nop));
    RESUME(0x800C2124)
        OP(addiu, A0, ZERO, testbios::kTcbA);
        OP(addiu, T1, ZERO, testbios::kChangeThreadCall);
        JAL(0xB0, OP(nop));
    RESUME(0x800C2134)
        B(0x800C2108, OP(nop));
    RESUME(0x800C213C)
        JR(S1, OP(nop));
    ROUTINE_END
}

// The eight words fall into 16-byte cache lines as two, four and two, so one pass touches three
// lines; v0 ends at 6.
GAME_ROUTINE(800C3008, 8)
{
    ROUTINE_BEGIN
        OP(addiu, V0, ZERO, 1);
        OP(addiu, V0, V0, 1);
        OP(addiu, V0, V0, 1);
        OP(addiu, V0, V0, 1);
        OP(addiu, V0, V0, 1);
        OP(addiu, V0, V0, 1);
        JR(RA, OP(nop));
    ROUTINE_END
}

// The counts must match the block addresses: 4 instructions reach 0x800C3110, 2 more reach
// 0x800C3118, and the return with its delay slot makes 8.
GAME_ROUTINE(800C3100, 8, kSliceProbeSecond, kSliceProbeThird)
{
    ROUTINE_BEGIN
        RUN(4);
    RESUME(0x800C3110)
        RUN(2);
    RESUME(0x800C3118)
        JR(RA, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800C4000, 2)
{
    ROUTINE_BEGIN
        OP(addiu, V0, ZERO, 5);
        OP(addiu, V1, ZERO, 1);
        // ra is untouched, so the routine entered here returns straight to this one's caller, with
        // v0 = 5 kept and v1 = 1 replaced by 7.
        FALL_THROUGH(0x800C4008);
    ROUTINE_END
}

GAME_ROUTINE(800C4008, 3)
{
    ROUTINE_BEGIN
        OP(addiu, V1, ZERO, 7);
        JR(RA, OP(nop));
    ROUTINE_END
}

GAME_ROUTINE(800C5000, 9, 0x800C501C)
{
    ROUTINE_BEGIN
        OP(addiu, T0, ZERO, testbios::kProcess);
        OP(lw, A0, T0, 0);
        // Load delay slot: the loaded word is not yet in a0 for the next instruction, so the add
        // must wait one.
        OP(nop);
        OP(addiu, A0, A0, 0xC0);
        OP(addiu, T1, ZERO, testbios::kChangeThreadCall);
        JAL(0xB0, OP(nop));
    RESUME(0x800C501C)
        JR(RA, OP(nop));
    ROUTINE_END
}
