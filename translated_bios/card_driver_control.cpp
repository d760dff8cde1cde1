// The memory-card driver's kernel calls: the set-up (both queue nodes filled, the card words
// reset with both ports idle, the call of the data-phase hook copied into the kernel's
// exception save and the instruction cache flushed, the pad polling flag stored), the
// start (port reset, the vertical-blank node at the head of queue 2, the line enabled, the
// acknowledge taken from the kernel, the card part of the vertical-blank routine on) and
// the stop (all of that given back but the card words and the patch).
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
constexpr u32 kHookCall = 0xBFC076F4;     // four ROM words: a call of the hook at 0x3554
constexpr u32 kExceptionHookSlot = 0x281C;
constexpr u32 kA0FlushCache = 0x44;
} // namespace

// B0:4Ah (a0 = pad polling flag): v0 = whether the driver had been set up before.
BIOS_ROUTINE(VireZAZI, 00004278, 57, 0x430C, 0x4324, 0x4334, label(0x4358))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(6);
        STORE32(kPadNode, 0);
        RUN(1);
        STORE32(kPadNode + 4, kVblankHandler);
        RUN(1);
        STORE32(kPadNode + 8, kPadVblankCheck);
        RUN(1);
        STORE32(kPadNode + 12, 0);
        RUN(1);
        STORE32(kCardActive, 0);
        RUN(1);
        STORE32(kCardPort, 0);
        RUN(2);
        STORE16(kCardStatus, 0x0101);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        RUN(1);
        STORE32(kCardNode + 4, kCardIrqHandler);
        RUN(1);
        STORE32(kCardNode + 8, kCardIrqCheck);
        RUN(1);
        STORE32(kCardNode, 0);
        RUN(1);
        STORE32(kCardNode + 12, 0);
        RUN(3);
        r[T0] = 0;
    RESUME(0x430C)
        r[T1] = LOAD32(kHookCall + r[T0]);
        RUN(2);
        STORE32(kExceptionHookSlot + r[T0], r[T1]);
        RUN(2);
        r[T0] += 4;
        GOTO_IF(r[T0] != 16, 0x430C);
    RESUME(0x4324)
        RUN(4);
        r[V0] = kA0Trampoline;
        r[T1] = kA0FlushCache;
        CALL(r[V0], 0x4334);
    RESUME(0x4334)
        RUN(1);
        r[V0] = LOAD32(kCardDriverInitialised);
        RUN(1);
        STORE32(kCardDriverInitialised, 1);
        STORE32(kPadPollFlag, r[S0]);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0x4358)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// B0:4Bh: v0 = 1. A pending vertical blank is left as it is.
BIOS_ROUTINE(VireZAZI, 0000435C, 32, 0x436C, 0x4384, 0x4390, 0x43B8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        STORE32(r[SP] + 16, r[S0]);
        CALL(kSioReset, 0x436C);
    RESUME(0x436C)
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(4);
        r[A0] = 2;
        r[A1] = kPadNode;
        CALL(kQueueRemove, 0x4384);
    RESUME(0x4384)
        RUN(3);
        r[A0] = 2;
        r[A1] = kPadNode;
        CALL(kQueueInsert, 0x4390);
    RESUME(0x4390)
        RUN(1);
        r[V0] = LOAD32(kIMask);
        RUN(2);
        STORE32(kIMask, r[V0] | 1);
        RUN(4);
        r[A0] = 3;
        r[A1] = 0;
        STORE32(kPadAckFlag, 1);
        CALL(kAckTableSwap, 0x43B8);
    RESUME(0x43B8)
        RUN(1);
        STORE32(kCardDriverStarted, 1);
        RUN(1);
        r[A0] = 2;
        SYSCALL();
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[V0] = 1;
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The stop; its tail (the critical section left, v0 = 1) is a body of its own.
BIOS_ROUTINE(VireZAZI, 000043DC, 14, 0x43F8, 0x4408)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(3);
        r[A0] = 3;
        r[A1] = 1;
        CALL(kAckTableSwap, 0x43F8);
    RESUME(0x43F8)
        RUN(4);
        r[A0] = 2;
        r[A1] = kPadNode;
        CALL(kQueueRemove, 0x4408);
    RESUME(0x4408)
        RUN(1);
        STORE32(kCardDriverStarted, 0);
        RUN(1);
        r[A0] = 2;
        FALL_THROUGH(0x4414);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004414, 5)
{
    ROUTINE_BEGIN
        SYSCALL();
        r[RA] = LOAD32(r[SP] + 20);
        RUN(1);
        r[V0] = 1;
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
