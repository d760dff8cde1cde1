// The CD-ROM driver's thread side: the four calls that start a command and return at once
// (seek, get status, read, set mode; v0 = 1 when the command was written, 0 when the
// driver was busy, the count bad or the parameter FIFO not ready), and the controller's
// start-up, which resets the driver, sends Init and polls for the driver's report of it.
// The calls keep their arguments in the caller's slots of a 24-byte frame (s0 +16, ra
// +20; s0 = 0 is the base of the driver variables) across the call of a withdraw routine.
// The interrupt side finishes every command and reports it with events.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr bool event_read(u32 c)
{
    return c == kCdMarkerReadNEvents || c == kCdMarkerReadSEvents;
}

// Words per sector from a read's mode word: bit 4 wins over bit 5.
constexpr u32 sector_words(u32 mode)
{
    return (mode & 0x10) ? 582 : (mode & 0x20) ? 585 : 512;
}

} // namespace

// ---- Seek (a0 = address of BCD minute, second, frame): Setloc, then SeekL on its
// acknowledge. A read without DMA that has been acknowledged runs on in the background. ----
BIOS_ROUTINE(VireZAZI, 000012BC, 55, 0x1300, 0x1310, 0x1328, 0x1330, 0x1348)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 24, r[A0]);
        k.run(1);
        r[S0] = 0;
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(3);
        if (r[V0] == kCdIdle)
            GOTO(0x1300);
        k.run(4);
        if (!event_read(r[V0]))
            GOTO(0x1310);
        r[T0] = k.load32(kCdReadStarted);
        k.run(3);
        if (r[T0] == 0)
            GOTO(0x1310);
    RESUME(0x1300)
        r[T0] = k.load8u(kCdIndex);
        k.run(3);
        if ((r[T0] & kCdParamFifoReady) != 0)
            GOTO(0x1328);
    RESUME(0x1310)
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(3);
        r[V0] = 0;
        r[SP] += 24;
        RETURN();
    RESUME(0x1328)
        k.run(2);
        CALL(kCdWithdrawCommandEvents, 0x1330);
    RESUME(0x1330)
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(4);
        if (!event_read(r[V0]))
            GOTO(0x1348);
        k.store32(kCdBackgroundCommand, r[V0]);
    RESUME(0x1348)
        r[A0] = k.load32(r[SP] + 24);
        k.store8(kCdIndex, 0);
        for (u32 i = 0; i < 3; ++i) {
            r[T0] = k.load8u(r[A0] + i);
            k.store8(kCdPort2, r[T0]);
        }
        k.run(1);
        k.store8(kCdPort1, kCdSetloc);
        k.run(1);
        k.store32(kCdCurrentCommand, kCdMarkerSetlocSeekL);
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(3);
        r[V0] = 1;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Get status (a0 = address of the result byte): Getstat; the status byte arrives with
// the acknowledge, then event 0x20. The address is stored after the command is written. ----
BIOS_ROUTINE(VireZAZI, 00001398, 23, 0x13C0, 0x13E8)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 24, r[A0]);
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(3);
        if (r[V0] != kCdIdle)
            GOTO(0x13E8);
        k.run(2);
        CALL(kCdWithdrawAllEvents, 0x13C0);
    RESUME(0x13C0)
        k.run(1);
        r[V0] = 1;
        k.store8(kCdIndex, 0);
        k.store32(kCdCurrentCommand, kCdGetstat);
        k.store8(kCdPort1, kCdGetstat);
        r[A0] = k.load32(r[SP] + 24);
        k.store32(kCdStatusResultAddress, r[A0]);
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        RETURN();
    RESUME(0x13E8)
        k.run(3);
        r[V0] = 0;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Read (a0 = sector count, a1 = buffer, a2 = mode word): Setmode, whose acknowledge
// sends ReadN or ReadS; each sector then arrives by DMA. The six read variables take their
// new values before the FIFO test, and keep them when the call refuses there. ----
BIOS_ROUTINE(VireZAZI, 000013F4, 10)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 24, r[A0]);
        k.store32(r[SP] + 28, r[A1]);
        k.store32(r[SP] + 32, r[A2]);
        k.run(1);
        r[S0] = 0;
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(2);
        if (r[V0] != kCdIdle)
            JUMP(0x14B4);
        FALL_THROUGH(0x141C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000141C, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        if (static_cast<i32>(r[A0]) <= 0)
            JUMP(0x14B4);
        FALL_THROUGH(0x1424);
    ROUTINE_END
}

// The mode word's sector size, kept in t0 no longer than up to the call: it is worked out
// again after it.
BIOS_ROUTINE(VireZAZI, 00001424, 4)
{
    ROUTINE_BEGIN
        k.run(4);
        r[T0] = r[A2] & 0x30;
        FALL_THROUGH(0x1434);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001434, 37, 0x143C, 0x14B4)
{
    ROUTINE_BEGIN
        k.run(2);
        CALL(kCdWithdrawAllEvents, 0x143C);
    RESUME(0x143C)
        r[A2] = k.load32(r[SP] + 32);
        k.run(5);
        r[T0] = sector_words(r[A2]);
        k.store32(kCdReadStarted, 0);
        k.store32(kCdSectorWords, r[T0]);
        r[A0] = k.load32(r[SP] + 24);
        k.store32(kCdSectorsToStart, r[A0]);
        k.store32(kCdDmaRemaining, r[A0]);
        r[A1] = k.load32(r[SP] + 28);
        k.store32(kCdDmaAddress, r[A1]);
        k.store32(kCdReadMode, r[A2]);
        r[T1] = k.load8u(kCdIndex);
        k.run(3);
        if ((r[T1] & kCdParamFifoReady) == 0)
            GOTO(0x14B4);
        k.run(1);
        k.store32(kCdCurrentCommand, kCdMarkerSetmodeDma);
        k.store8(kCdIndex, 0);
        k.run(1);
        k.store8(kCdPort2, r[A2] & 0xFF);
        k.run(1);
        k.store8(kCdPort1, kCdSetmode);
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(3);
        r[V0] = 1;
        r[SP] += 24;
        RETURN();
    RESUME(0x14B4)
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(3);
        r[V0] = 0;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Set mode (a0 = mode word): Setmode alone, idle with event 0x20 on its acknowledge.
// The mode word is kept even when the FIFO test refuses. ----
BIOS_ROUTINE(VireZAZI, 000014C8, 29, 0x1500, 0x152C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 16, r[S0]);
        k.run(1);
        r[S0] = 0;
        r[V0] = k.load32(kCdCurrentCommand);
        k.run(3);
        if (r[V0] != kCdIdle) {
            r[V0] = 0;
            GOTO(0x152C);
        }
        k.store32(r[SP] + 24, r[A0]);
        k.run(5);
        CALL(kCdWithdrawAllEvents, 0x1500);
    RESUME(0x1500)
        r[A0] = k.load32(r[SP] + 24);
        k.store32(kCdReadMode, r[A0]);
        r[T0] = k.load8u(kCdIndex);
        k.run(3);
        r[V0] = 0;
        if ((r[T0] & kCdParamFifoReady) == 0)
            GOTO(0x152C);
        k.store8(kCdIndex, 0);
        k.store8(kCdPort2, r[A0] & 0xFF);
        k.store32(kCdCurrentCommand, kCdSetmode);
        k.store8(kCdPort1, kCdSetmode);
        k.run(1);
        r[V0] = 1;
    RESUME(0x152C)
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Controller start-up (A0:95h): v0 = 1 when the driver reported the Init completed,
// 0 when it failed or 30,000 polls passed. The driver's reset runs with interrupts off;
// the poll's back-edge is where the CD-ROM interrupt gets in. v1 holds the status read,
// t0 the polls left. ----
BIOS_ROUTINE(VireZAZI, 00001594, 84, 0x15AC, 0x1654, 0x165C, 0x1698, 0x16AC, 0x16BC, 0x16C4, 0x16D0, 0x16D4)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
        k.store32(kCdInitStatus, 0);
        k.store32(kCdRecoveryPending, 0);
        k.run(1);
        r[A0] = 1;
        SYSCALL();
    RESUME(0x15AC)
        // CD-ROM and DMA lines masked and acknowledged, each bit on its own.
        k.run(1);
        r[T0] = k.load32(kIMaskUncached);
        k.run(3);
        k.store32(kIMaskUncached, r[T0] & ~kIrqCdBit);
        r[T0] = k.load32(kIMaskUncached);
        k.run(3);
        k.store32(kIMaskUncached, r[T0] & ~kIrqDmaBit);
        r[T0] = k.load32(kIStatUncached);
        k.run(3);
        k.store32(kIStatUncached, r[T0] & ~kIrqCdBit);
        r[T0] = k.load32(kIStatUncached);
        k.run(3);
        k.store32(kIStatUncached, r[T0] & ~kIrqDmaBit);
        k.run(1);
        k.store32(kCdIrqAckFlags, 1);
        k.store32(kCdIrqAckFlags + 4, 1);
        k.run(2);
        k.store32(kDpcr, 0x9099);
        r[T0] = k.load32(kDicr);
        k.run(6);
        k.store32(kDicr, (r[T0] & kDicrKept) | kDicrAckChannel3);
        k.run(1);
        k.store32(kCdBackgroundCommand, kCdIdle);
        k.run(1);
        k.store32(kCdCurrentCommand, kCdMarkerStartupInit);
        k.store32(kCdReadStarted, 0);
        k.run(2);
        CALL(kCdResetIrqFlags, 0x1654);
    RESUME(0x1654)
        k.run(2);
        CALL(kCdEnableIrqs, 0x165C);
    RESUME(0x165C)
        r[T0] = k.load32(kIStatUncached);
        k.run(3);
        k.store32(kIStatUncached, r[T0] & ~kIrqCdBit);
        r[T0] = k.load32(kIMaskUncached);
        k.run(2);
        k.store32(kIMaskUncached, r[T0] | kIrqCdBit);
        r[T0] = k.load32(kIMaskUncached);
        k.run(2);
        k.store32(kIMaskUncached, r[T0] | kIrqDmaBit);
        k.run(1);
        r[A0] = 2;
        SYSCALL();
    RESUME(0x1698)
        k.run(1);
        r[A0] = 0x1F800000;
        k.store8(kCdIndex, 0);
        k.run(1);
        k.store8(kCdPort1, kCdCommandInit);
        k.run(1);
        r[T0] = kCdInitPolls;
    RESUME(0x16AC)
        r[V1] = k.load32(kCdInitStatus);
        k.run(3);
        if (r[V1] == 2)
            GOTO(0x16D0);
    RESUME(0x16BC)
        k.run(2);
        r[V0] = 1;
        if (r[V1] == 1)
            GOTO(0x16D4);
    RESUME(0x16C4)
        k.run(3);
        r[T0] -= 1;
        if (r[T0] != 0)
            GOTO(0x16AC);
    RESUME(0x16D0)
        k.run(1);
        r[V0] = 0;
    RESUME(0x16D4)
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
