// Game functions written with the kit, the way every translated game function is: the
// declaration beside the code, then the steps block by block.
#include "tests/runtime/core/kit_routines.h"

#include "runtime/core/translated_kit.h"
#include "tests/runtime/core/test_bios.h"

using namespace kit;
using namespace kitgame;

// fib(n): n < 2 gives n (through the C0 copy service), else fib(n - 1) + fib(n - 2).
GAME_ROUTINE(800C1000, 30, kFibAfterLog, kFibBase, kFibAfterCopy, kFibRecurse, kFibAfterFirst, kFibAfterSecond,
             kFibReturn)
{
    ROUTINE_BEGIN
        k.addiu(SP, SP, -16);
        // The frame holds ra, s0 and s1 because every call below overwrites ra, and each recursion
        // level reuses s0 for its n and s1 for its first result.
        k.sw(RA, SP, 12);
        k.sw(S0, SP, 8);
        k.sw(S1, SP, 4);
        k.move(S0, A0);
        // t1 carries the function number to the BIOS vector; a0 still holds n, so the log call
        // needs no argument set up.
        k.addiu(T1, ZERO, testbios::kLogCall);
        JAL(0xA0, k.nop());  // log(n)
    RESUME(0x800C1020)
        k.slti(T0, S0, 2);
        // The comparison is signed, so a negative n also takes the base case; t0 is 0 from n = 2
        // up, which branches to the recursion.
        BRANCH(k.beq(T0, ZERO), 0x800C1044, k.nop());
    RESUME(0x800C102C)
        k.move(A0, S0);
        k.addiu(T1, ZERO, testbios::kCopyCall);
        JAL(0xC0, k.nop());  // v0 = copy(n)
    RESUME(0x800C103C)
        B(0x800C1064, k.nop());
    RESUME(0x800C1044)
        k.addiu(A0, S0, -1);
        JAL(kFib, k.nop());
    // The first result moves to s1 because the second call overwrites v0.
    RESUME(0x800C1050)
        k.move(S1, V0);
        k.addiu(A0, S0, -2);
        JAL(kFib, k.nop());
    RESUME(0x800C1060)
        k.addu(V0, S1, V0);
    RESUME(0x800C1064)
        k.lw(S1, SP, 4);
        k.lw(S0, SP, 8);
        k.lw(RA, SP, 12);
        JR(RA, k.addiu(SP, SP, 16));
    ROUTINE_END
}

// The main thread: a0 rounds of log(0x1000 | round), change_thread(B).
GAME_ROUTINE(800C2000, 19, 0x800C2010, 0x800C2020, 0x800C2030, 0x800C203C)
{
    ROUTINE_BEGIN
        k.addiu(SP, SP, -8);
        k.sw(RA, SP, 4);
        k.sw(S0, SP, 0);
        k.move(S0, A0);
    RESUME(0x800C2010)
        k.ori(A0, S0, 0x1000);
        k.addiu(T1, ZERO, testbios::kLogCall);
        JAL(0xA0, k.nop());
    RESUME(0x800C2020)
        k.addiu(A0, ZERO, testbios::kTcbB);
        k.addiu(T1, ZERO, testbios::kChangeThreadCall);
        JAL(0xB0, k.nop());
    RESUME(0x800C2030)
        k.addiu(S0, S0, -1);
        // The test comes after the round, so a0 = 3 logs 0x1003, 0x1002, 0x1001, and a0 = 0 still
        // runs one round.
        BRANCH(k.bgtz(S0), 0x800C2010, k.nop());
    RESUME(0x800C203C)
        k.lw(S0, SP, 0);
        k.lw(RA, SP, 4);
        JR(RA, k.addiu(SP, SP, 8));
    ROUTINE_END
}

// The worker thread: log(0x2000 | round); when rounds remain, change_thread(A) and again.
// Its own return address is kept in s1 (the calls overwrite ra).
GAME_ROUTINE(800C2100, 17, 0x800C2108, 0x800C2118, 0x800C2124, 0x800C2134, 0x800C213C)
{
    ROUTINE_BEGIN
        k.move(S0, A0);
        k.move(S1, RA);
    RESUME(0x800C2108)
        k.ori(A0, S0, 0x2000);
        k.addiu(T1, ZERO, testbios::kLogCall);
        JAL(0xA0, k.nop());
    RESUME(0x800C2118)
        k.addiu(S0, S0, -1);
        // The last round leaves before change_thread: a0 = 2 logs 0x2002, switches, logs 0x2001
        // and returns through s1.
        BRANCH(k.blez(S0), 0x800C213C, k.nop());
    RESUME(0x800C2124)
        k.addiu(A0, ZERO, testbios::kTcbA);
        k.addiu(T1, ZERO, testbios::kChangeThreadCall);
        JAL(0xB0, k.nop());
    RESUME(0x800C2134)
        B(0x800C2108, k.nop());
    RESUME(0x800C213C)
        JR(S1, k.nop());
    ROUTINE_END
}

// One straight run of eight instructions with no resume point inside; it returns v0 = 6, from 1
// and five increments.
GAME_ROUTINE(800C3008, 8)
{
    ROUTINE_BEGIN
        k.addiu(V0, ZERO, 1);
        k.addiu(V0, V0, 1);
        k.addiu(V0, V0, 1);
        k.addiu(V0, V0, 1);
        k.addiu(V0, V0, 1);
        k.addiu(V0, V0, 1);
        JR(RA, k.nop());
    ROUTINE_END
}

// Charges 4, 2 and 2 instructions in three blocks, so the resume points lie 0x10 and 0x18 past the
// entry; no result register is set.
GAME_ROUTINE(800C3100, 8, kSliceProbeSecond, kSliceProbeThird)
{
    ROUTINE_BEGIN
        k.run(4);
    RESUME(0x800C3110)
        k.run(2);
    RESUME(0x800C3118)
        JR(RA, k.nop());
    ROUTINE_END
}

// Ends without a jump: two instructions lead straight to 0x800C4008, whose return uses the ra this
// routine was entered with.
GAME_ROUTINE(800C4000, 2)
{
    ROUTINE_BEGIN
        k.addiu(V0, ZERO, 5);
        k.addiu(V1, ZERO, 1);
        FALL_THROUGH(0x800C4008);
    ROUTINE_END
}

// Replaces v1 but leaves v0 alone, so arriving from 0x800C4000 gives v0 = 5 and v1 = 7.
GAME_ROUTINE(800C4008, 3)
{
    ROUTINE_BEGIN
        k.addiu(V1, ZERO, 7);
        JR(RA, k.nop());
    ROUTINE_END
}

// Calls change_thread with the address 0xC0 above the word stored at kProcess.
GAME_ROUTINE(800C5000, 9, 0x800C501C)
{
    ROUTINE_BEGIN
        k.addiu(T0, ZERO, testbios::kProcess);
        k.lw(A0, T0, 0);
        // Fills the load delay slot: a0 is not ready for the instruction right after the lw.
        k.nop();
        k.addiu(A0, A0, 0xC0);
        k.addiu(T1, ZERO, testbios::kChangeThreadCall);
        JAL(0xB0, k.nop());
    RESUME(0x800C501C)
        JR(RA, k.nop());
    ROUTINE_END
}
