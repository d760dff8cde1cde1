// The kernel's system tables of threads: the interrupt handler-chain table, the process
// and thread tables with their thread control blocks (TCBs, 192 bytes each), and the thread
// services that open, close and switch guest threads on them. The words at 0x100-0x117 hold
// the tables' addresses and sizes; the process table's word 0 names the running TCB, the
// same record the machine's context switch (system call 3) saves into and restores from.
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

// TCB fields the open writes.
constexpr u32 kTcbSecondStatus = 4;
constexpr u32 kTcbGp = 120;
constexpr u32 kTcbSp = 124;
constexpr u32 kTcbFp = 128;
constexpr u32 kTcbResume = 136;

// B0:00h, allocate kernel memory.
constexpr u32 kAllocate = 0x00;
// System call 3: change thread.
constexpr u32 kChangeThreadCall = 3;

} // namespace

// The handler-chain table: 32 bytes of kernel memory, cleared, its address and size in
// 0x100 and 0x104; v0 = 0x100, or 0 when no memory was given. s0 keeps the block; a 24-byte
// frame (s0 at +16, ra at +20).
BIOS_ROUTINE(VireZAZI, 1FC06A38, 21, 0xBFC06A58, 0xBFC06A60, 0xBFC06A6C, 0xBFC06A7C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.run(5);
        r[A0] = kChainTableBytes;
        r[T2] = kB0Vector;
        r[T1] = kAllocate;
        CALL(kB0Vector, 0xBFC06A58);
    RESUME(0xBFC06A58)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] == 0)
            GOTO(0xBFC06A7C);
    RESUME(0xBFC06A60)
        k.run(3);
        r[A0] = r[V0];
        r[A1] = kChainTableBytes;
        CALL(kGuardedClear, 0xBFC06A6C);
    RESUME(0xBFC06A6C)
        k.store32(kChainTableWord, r[S0]);
        k.run(1);
        r[V0] = kChainTableBytes;
        k.store32(kChainTableSizeWord, r[V0]);
        k.run(1);
        r[V0] = kChainTableWord;
    RESUME(0xBFC06A7C)
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The process and thread tables for p processes (s0) and t threads (s1): the diagnostic
// line, 4p bytes for the processes (s2) and 192t bytes for the TCBs, every process word
// cleared, every TCB free but TCB 0, which runs and is the current one; v0 = 4p + 192t, or
// 0 when memory ran out. A 32-byte frame: s0 +16, s1 +20, s2 +24, ra +28.
BIOS_ROUTINE(VireZAZI, 1FC06728, 60, 0xBFC06750, 0xBFC06764, 0xBFC0676C, 0xBFC0678C, 0xBFC06794, 0xBFC067A0,
             0xBFC067B0, 0xBFC067BC, 0xBFC067C8, 0xBFC067D8, 0xBFC067E4, 0xBFC067EC, 0xBFC06800)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[S1]);
        k.store32(r[SP] + 24, r[S2]);
        k.store32(r[SP] + 28, r[RA]);
        k.run(5);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[A0] = kTablesMessage;
        CALL(kFormattedPrint, 0xBFC06750);
    RESUME(0xBFC06750)
        k.run(1);
        r[A0] = r[S0] << 2;
        k.store32(kProcessTableSizeWord, r[A0]);
        k.run(3);
        r[T2] = kB0Vector;
        r[T1] = kAllocate;
        CALL(kB0Vector, 0xBFC06764);
    RESUME(0xBFC06764)
        k.run(2);
        r[S2] = r[V0];
        if (r[V0] == 0)
            GOTO(0xBFC06800);
    RESUME(0xBFC0676C)
        k.run(3);
        r[V0] = ((r[S1] << 1) + r[S1]) << 6;
        k.store32(kThreadTableSizeWord, r[V0]);
        k.run(4);
        r[A0] = r[V0];
        r[T2] = kB0Vector;
        r[T1] = kAllocate;
        CALL(kB0Vector, 0xBFC0678C);
    RESUME(0xBFC0678C)
        k.run(2);
        r[T0] = 0;
        if (r[V0] == 0)
            GOTO(0xBFC06800);
    RESUME(0xBFC06794)
        // Process words 0 .. p - 1 cleared (a signed count).
        k.run(3);
        {
            const bool more = static_cast<i32>(r[T0]) < static_cast<i32>(r[S0]);
            r[T2] = r[T0] << 2;
            if (!more)
                GOTO(0xBFC067B0);
        }
    RESUME(0xBFC067A0)
        k.run(1);
        r[T2] += r[S2];
        k.store32(r[T2], 0);
        k.run(2);
        r[T0] += 1;
        GOTO(0xBFC06794);
    RESUME(0xBFC067B0)
        k.run(3);
        r[T0] = 0;
        r[T4] = r[V0];
        r[T3] = kTcbFree;
    RESUME(0xBFC067BC)
        // Every TCB free (the rest of each as the allocation left it).
        k.run(3);
        if (static_cast<i32>(r[T0]) >= static_cast<i32>(r[S1]))
            GOTO(0xBFC067D8);
    RESUME(0xBFC067C8)
        k.store32(r[T4], r[T3]);
        k.run(3);
        r[T0] += 1;
        r[T4] += kTcbBytes;
        GOTO(0xBFC067BC);
    RESUME(0xBFC067D8)
        // TCB 0 runs, and is the current one.
        k.run(1);
        r[T3] = kTcbInUse;
        k.store32(r[V0], r[T3]);
        k.store32(r[S2], r[V0]);
    RESUME(0xBFC067E4)
        k.store32(kThreadTableWord, r[V0]);
        k.store32(kProcessTableWord, r[S2]);
    RESUME(0xBFC067EC)
        k.run(5);
        r[V0] = (r[S0] << 2) + (((r[S1] << 1) + r[S1]) << 6);
    RESUME(0xBFC06800)
        r[RA] = k.load32(r[SP] + 28);
        r[S2] = k.load32(r[SP] + 24);
        r[S1] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The first free TCB's index, or -1: the count is the thread table's size / 192. Changes
// only v0, v1 and t0-t3 (the open keeps its arguments in a0-a2 across the call).
BIOS_ROUTINE(VireZAZI, 1FC06834, 22, 0xBFC06850, 0xBFC06854, 0xBFC06860, 0xBFC06868, 0xBFC06870, 0xBFC0687C,
             0xBFC06884)
{
    ROUTINE_BEGIN
        r[V1] = k.load32(kThreadTableSizeWord);
        k.run(1);
        r[T0] = kTcbBytes;
        r[T2] = k.load32(kThreadTableWord);
        k.run(4);
        ctx->lo = r[V1] / r[T0];
        ctx->hi = r[V1] % r[T0];
        r[T1] = ctx->lo;
        r[T0] = kTcbFree;
    RESUME(0xBFC06850)
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC06854)
        k.run(2);
        if (r[V0] == r[T1])
            GOTO(0xBFC06884);
        r[T3] = k.load32(r[T2]);
    RESUME(0xBFC06860)
        k.run(2);
    RESUME(0xBFC06868)
        k.run(2);
        if (r[T3] == r[T0])
            GOTO(0xBFC0687C);
    RESUME(0xBFC06870)
        k.run(3);
        r[V0] += 1;
        r[T2] += kTcbBytes;
        GOTO(0xBFC06854);
    RESUME(0xBFC0687C)
        k.run(2);
        RETURN();
    RESUME(0xBFC06884)
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}

// Open: a free TCB in use, its second status 0x1000, sp and fp = a1, the resume address
// a0 and gp a2, in that order; v0 = 0xFF000000 | index, or -1. A 24-byte frame, ra at +20.
BIOS_ROUTINE(VireZAZI, 1FC0688C, 27, 0xBFC0689C, 0xBFC068A8, 0xBFC068E8)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.run(2);
        CALL(kFindFreeThread, 0xBFC0689C);
    RESUME(0xBFC0689C)
        k.run(3);
        r[V1] = 0xFFFFFFFF;
        if (r[V0] == r[V1])
            GOTO(0xBFC068E8);
    RESUME(0xBFC068A8)
        r[T0] = k.load32(kThreadTableWord);
        k.run(5);
        r[T0] += ((r[V0] << 1) + r[V0]) << 6;
        r[V1] = kTcbInUse;
        k.store32(r[T0], r[V1]);
        k.run(1);
        r[V1] = kTcbFree;
        k.store32(r[T0] + kTcbSecondStatus, r[V1]);
        k.store32(r[T0] + kTcbSp, r[A1]);
        k.store32(r[T0] + kTcbFp, r[A1]);
        k.store32(r[T0] + kTcbResume, r[A0]);
        k.store32(r[T0] + kTcbGp, r[A2]);
        k.run(3);
        r[V1] = kThreadHandle;
        r[V0] |= r[V1];
    RESUME(0xBFC068E8)
        r[RA] = k.load32(r[SP] + 20);
        k.run(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Close: the TCB the handle's low 16 bits name is free again; 1. Neither the handle nor the
// thread's state is looked at.
BIOS_ROUTINE(VireZAZI, 1FC068F8, 11)
{
    ROUTINE_BEGIN
        k.run(1);
        r[A0] &= 0xFFFF;
        r[T0] = k.load32(kThreadTableWord);
        k.run(6);
        r[T0] += ((r[A0] << 1) + r[A0]) << 6;
        r[V1] = kTcbFree;
        k.store32(r[T0], r[V1]);
        k.run(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// Switch: system call 3 with a1 = the TCB. The machine's context switch saves the running
// thread (its resume address the caller's ra) and goes on in the target, leaving this body;
// when the thread runs again it is at its ra with v0 = 192 x the index it switched to. A
// switch to the running thread returns here and goes back to ra.
BIOS_ROUTINE(VireZAZI, 1FC06924, 11)
{
    ROUTINE_BEGIN
        k.run(1);
        r[A0] &= 0xFFFF;
        r[T0] = k.load32(kThreadTableWord);
        k.run(5);
        r[V0] = ((r[A0] << 1) + r[A0]) << 6;
        r[A1] = r[T0] + r[V0];
        r[A0] = kChangeThreadCall;
        SYSCALL();
        k.run(3);
        RETURN();
    ROUTINE_END
}
