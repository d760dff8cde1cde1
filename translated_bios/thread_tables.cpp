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
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(5);
        r[A0] = kChainTableBytes;
        r[T2] = kB0Vector;
        r[T1] = kAllocate;
        CALL(kB0Vector, 0xBFC06A58);
    RESUME(0xBFC06A58)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] == 0, 0xBFC06A7C);
    RESUME(0xBFC06A60)
        RUN(3);
        r[A0] = r[V0];
        r[A1] = kChainTableBytes;
        CALL(kGuardedClear, 0xBFC06A6C);
    RESUME(0xBFC06A6C)
        STORE32(kChainTableWord, r[S0]);
        RUN(1);
        r[V0] = kChainTableBytes;
        STORE32(kChainTableSizeWord, r[V0]);
        RUN(1);
        r[V0] = kChainTableWord;
    RESUME(0xBFC06A7C)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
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
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(5);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[A0] = kTablesMessage;
        CALL(kFormattedPrint, 0xBFC06750);
    RESUME(0xBFC06750)
        RUN(1);
        r[A0] = r[S0] << 2;
        STORE32(kProcessTableSizeWord, r[A0]);
        RUN(3);
        r[T2] = kB0Vector;
        r[T1] = kAllocate;
        CALL(kB0Vector, 0xBFC06764);
    RESUME(0xBFC06764)
        RUN(2);
        r[S2] = r[V0];
        GOTO_IF(r[V0] == 0, 0xBFC06800);
    RESUME(0xBFC0676C)
        RUN(3);
        r[V0] = ((r[S1] << 1) + r[S1]) << 6;
        STORE32(kThreadTableSizeWord, r[V0]);
        RUN(4);
        r[A0] = r[V0];
        r[T2] = kB0Vector;
        r[T1] = kAllocate;
        CALL(kB0Vector, 0xBFC0678C);
    RESUME(0xBFC0678C)
        RUN(2);
        r[T0] = 0;
        GOTO_IF(r[V0] == 0, 0xBFC06800);
    RESUME(0xBFC06794)
        // Process words 0 .. p - 1 cleared (a signed count).
        RUN(3);
        const bool more = static_cast<i32>(r[T0]) < static_cast<i32>(r[S0]);
        r[T2] = r[T0] << 2;
        GOTO_IF(!more, 0xBFC067B0);
    RESUME(0xBFC067A0)
        RUN(1);
        r[T2] += r[S2];
        STORE32(r[T2], 0);
        RUN(2);
        r[T0] += 1;
        GOTO(0xBFC06794);
    RESUME(0xBFC067B0)
        RUN(3);
        r[T0] = 0;
        r[T4] = r[V0];
        r[T3] = kTcbFree;
    RESUME(0xBFC067BC)
        // Every TCB free (the rest of each as the allocation left it).
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T0]) >= static_cast<i32>(r[S1]), 0xBFC067D8);
    RESUME(0xBFC067C8)
        STORE32(r[T4], r[T3]);
        RUN(3);
        r[T0] += 1;
        r[T4] += kTcbBytes;
        GOTO(0xBFC067BC);
    RESUME(0xBFC067D8)
        // TCB 0 runs, and is the current one.
        RUN(1);
        r[T3] = kTcbInUse;
        STORE32(r[V0], r[T3]);
        STORE32(r[S2], r[V0]);
    RESUME(0xBFC067E4)
        STORE32(kThreadTableWord, r[V0]);
        STORE32(kProcessTableWord, r[S2]);
    RESUME(0xBFC067EC)
        RUN(5);
        r[V0] = (r[S0] << 2) + (((r[S1] << 1) + r[S1]) << 6);
    RESUME(0xBFC06800)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The first free TCB's index, or -1: the count is the thread table's size / 192. Changes
// only v0, v1 and t0-t3 (the open keeps its arguments in a0-a2 across the call).
BIOS_ROUTINE(VireZAZI, 1FC06834, 22, 0xBFC06850, 0xBFC06854, not_taken(0xBFC0685C), 0xBFC06860, 0xBFC06868, 0xBFC06870,
             0xBFC0687C, 0xBFC06884)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(kThreadTableSizeWord);
        RUN(1);
        r[T0] = kTcbBytes;
        r[T2] = LOAD32(kThreadTableWord);
        DIVU(r[V1], r[T0]);
        RUN(1);
        r[T1] = MFLO();
        RUN(1);
        r[T0] = kTcbFree;
    RESUME(0xBFC06850)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC06854)
        RUN(2);
        GOTO_IF(r[V0] == r[T1], 0xBFC06884);
    NOT_TAKEN(0xBFC0685C)
        r[T3] = LOAD32(r[T2]);
    RESUME(0xBFC06860)
        RUN(2);
    RESUME(0xBFC06868)
        RUN(2);
        GOTO_IF(r[T3] == r[T0], 0xBFC0687C);
    RESUME(0xBFC06870)
        RUN(3);
        r[V0] += 1;
        r[T2] += kTcbBytes;
        GOTO(0xBFC06854);
    RESUME(0xBFC0687C)
        RUN(2);
        RETURN();
    RESUME(0xBFC06884)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}

// Open: a free TCB in use, its second status 0x1000, sp and fp = a1, the resume address
// a0 and gp a2, in that order; v0 = 0xFF000000 | index, or -1. A 24-byte frame, ra at +20.
BIOS_ROUTINE(VireZAZI, 1FC0688C, 27, 0xBFC0689C, 0xBFC068A8, 0xBFC068E8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        CALL(kFindFreeThread, 0xBFC0689C);
    RESUME(0xBFC0689C)
        RUN(3);
        r[V1] = 0xFFFFFFFF;
        GOTO_IF(r[V0] == r[V1], 0xBFC068E8);
    RESUME(0xBFC068A8)
        r[T0] = LOAD32(kThreadTableWord);
        RUN(5);
        r[T0] += ((r[V0] << 1) + r[V0]) << 6;
        r[V1] = kTcbInUse;
        STORE32(r[T0], r[V1]);
        RUN(1);
        r[V1] = kTcbFree;
        STORE32(r[T0] + kTcbSecondStatus, r[V1]);
        STORE32(r[T0] + kTcbSp, r[A1]);
        STORE32(r[T0] + kTcbFp, r[A1]);
        STORE32(r[T0] + kTcbResume, r[A0]);
        STORE32(r[T0] + kTcbGp, r[A2]);
        RUN(3);
        r[V1] = kThreadHandle;
        r[V0] |= r[V1];
    RESUME(0xBFC068E8)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Close: the TCB the handle's low 16 bits name is free again; 1. Neither the handle nor the
// thread's state is looked at.
BIOS_ROUTINE(VireZAZI, 1FC068F8, 11)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] &= 0xFFFF;
        r[T0] = LOAD32(kThreadTableWord);
        RUN(6);
        r[T0] += ((r[A0] << 1) + r[A0]) << 6;
        r[V1] = kTcbFree;
        STORE32(r[T0], r[V1]);
        RUN(2);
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
        RUN(1);
        r[A0] &= 0xFFFF;
        r[T0] = LOAD32(kThreadTableWord);
        RUN(5);
        r[V0] = ((r[A0] << 1) + r[A0]) << 6;
        r[A1] = r[T0] + r[V0];
        r[A0] = kChangeThreadCall;
        SYSCALL();
        RUN(3);
        RETURN();
    ROUTINE_END
}
