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
BIOS_ROUTINE(VireZAZI, 000012BC, 55, 0x12D8, 0x12E4, 0x12F8, 0x12FC, 0x130C, 0x1314, not_taken(0x1320), 0x1328,
             0x1330, not_taken(0x1340), 0x1344, 0x134C, 0x1354)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 24, r[A0]);
        RUN(1);
        r[S0] = 0;
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(1);
    RESUME(0x12D8)
        RUN(3);
        GOTO_IF(r[V0] == kCdIdle, 0x130C);
    RESUME(0x12E4)
        RUN(5);
        GOTO_IF(r[V0] == kCdMarkerReadNEvents, 0x12FC);
    RESUME(0x12F8)
        RUN(1);
        GOTO_IF(r[V0] != kCdMarkerReadSEvents, 0x1344);
    RESUME(0x12FC)
        // A read without DMA runs on in the background once it has been acknowledged.
        r[T0] = LOAD32(kCdReadStarted);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0x1344);
    RESUME(0x130C)
        r[T0] = LOAD8U(kCdIndex);
        RUN(1);
    RESUME(0x1314)
        RUN(3);
        GOTO_IF((r[T0] & kCdParamFifoReady) == 0, 0x1344);
    NOT_TAKEN(0x1320)
        RUN(2);
    RESUME(0x1328)
        RUN(2);
        CALL(kCdWithdrawCommandEvents, 0x1330);
    RESUME(0x1330)
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(3);
        GOTO_IF(!event_read(r[V0]), 0x1354);
    NOT_TAKEN(0x1340)
        STORE32(kCdBackgroundCommand, r[V0]);
        GOTO(0x1354);
    RESUME(0x1344)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
    RESUME(0x134C)
        RUN(2);
        r[V0] = 0;
        r[SP] += 24;
        RETURN();
    RESUME(0x1354)
        r[A0] = LOAD32(r[SP] + 24);
        STORE8(kCdIndex, 0);
#define CD_SEEK_PARAMETER(i)                                                                                   \
    r[T0] = LOAD8U(r[A0] + (i));                                                                               \
    STORE8(kCdPort2, r[T0]);
        REPEAT(3, CD_SEEK_PARAMETER)
#undef CD_SEEK_PARAMETER
        RUN(1);
        STORE8(kCdPort1, kCdSetloc);
        RUN(1);
        STORE32(kCdCurrentCommand, kCdMarkerSetlocSeekL);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[V0] = 1;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Get status (a0 = address of the result byte): Getstat; the status byte arrives with
// the acknowledge, then event 0x20. The address is stored after the command is written; a0
// is kept in the caller's slot in the withdrawal's delay slot. ----
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001398, 23, 0x13B8, 0x13C0, 0x13E4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(4);
        // v0 = 0 in the branch's delay slot, on both paths.
        const bool busy = r[V0] != kCdIdle;
        r[V0] = 0;
        GOTO_IF(busy, 0x13E4);
    RESUME(0x13B8)
        JAL(kCdWithdrawAllEvents, OP(sw, A0, SP, 24));
    RESUME(0x13C0)
        RUN(1);
        r[V0] = 1;
        STORE8(kCdIndex, 0);
        RUN(1);
        STORE32(kCdCurrentCommand, kCdGetstat);
        STORE8(kCdPort1, kCdGetstat);
        r[A0] = LOAD32(r[SP] + 24);
        RUN(2);
        STORE32(kCdStatusResultAddress, r[A0]);
    RESUME(0x13E4)
        OP(lw, RA, SP, 20);
        OP(lw, S0, SP, 16);
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001398, BFC1F38C, BFC1F3B8)

// ---- Read (a0 = sector count, a1 = buffer, a2 = mode word): Setmode, whose acknowledge
// sends ReadN or ReadS; each sector then arrives by DMA. The six read variables take their
// new values before the FIFO test, and keep them when the call refuses there. A busy
// driver (0x1410) and a count of 0 or less (0x1414, v0 = 0 from the test's delay slot)
// refuse through the frame's release at 0x141C; the arguments go to the caller's slots
// after the count test, a2 in the withdrawal's delay slot. ----
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 000013F4, 10, 0x1410, 0x1414)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(3);
        JUMP_IF(r[V0] == kCdIdle, 0x1424);
    RESUME(0x1410)
        OP(move, V0, ZERO);
    RESUME(0x1414)
        OP(lw, RA, SP, 20);
        OP(lw, S0, SP, 16);
        FALL_THROUGH(0x141C);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 000013F4, BFC1F3E4, BFC1F3E8)

BIOS_ROUTINE(VireZAZI, 0000141C, 2)
{
    ROUTINE_BEGIN
        JR(RA, OP(addiu, SP, SP, 24));
    ROUTINE_END
}

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001424, 4, 0x142C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0;
        JUMP_IF(static_cast<i32>(r[A0]) <= 0, 0x1414);
    RESUME(0x142C)
        OP(sw, A0, SP, 24);
        OP(sw, A1, SP, 28);
        FALL_THROUGH(0x1434);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00001424, BFC1F400)

// The words per sector in t1: 582 for mode bit 0x10, else 585 for bit 0x20, else 512.
BIOS_ROUTINE(VireZAZI, 00001434, 37, 0x143C, 0x1454, 0x1460, 0x1464, not_taken(0x1490), 0x14AC)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(r[SP] + 32, r[A2]);
        CALL(kCdWithdrawAllEvents, 0x143C);
    RESUME(0x143C)
        r[A2] = LOAD32(r[SP] + 32);
        RUN(5);
        r[T1] = 582;
        GOTO_IF((r[A2] & 0x10) != 0, 0x1464);
    RESUME(0x1454)
        RUN(3);
        r[T1] = 512;
        GOTO_IF((r[A2] & 0x20) == 0, 0x1464);
    RESUME(0x1460)
        RUN(1);
        r[T1] = 585;
    RESUME(0x1464)
        STORE32(kCdReadStarted, 0);
        STORE32(kCdSectorWords, r[T1]);
        r[A0] = LOAD32(r[SP] + 24);
        STORE32(kCdSectorsToStart, r[A0]);
        STORE32(kCdDmaRemaining, r[A0]);
        r[A1] = LOAD32(r[SP] + 28);
        STORE32(kCdDmaAddress, r[A1]);
        STORE32(kCdReadMode, r[A2]);
        r[T1] = LOAD8U(kCdIndex);
        RUN(2);
        GOTO_IF((r[T1] & kCdParamFifoReady) == 0, 0x14AC);
    NOT_TAKEN(0x1490)
        STORE32(kCdCurrentCommand, kCdMarkerSetmodeDma);
        STORE8(kCdIndex, 0);
        STORE8(kCdPort2, r[A2] & 0xFF);
        STORE8(kCdPort1, kCdSetmode);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[V0] = 1;
        r[SP] += 24;
        RETURN();
    RESUME(0x14AC)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[V0] = 0;
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Set mode (a0 = mode word): Setmode alone, idle with event 0x20 on its acknowledge.
// The mode word is kept even when the FIFO test refuses; a0 goes to the caller's slot in
// the withdrawal's delay slot. ----
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 000014C8, 29, 0x14E4, 0x14E8, 0x14F8, 0x1500, 0x1524)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        r[V0] = LOAD32(kCdCurrentCommand);
        RUN(3);
        GOTO_IF(r[V0] == kCdIdle, 0x14F8);
    RESUME(0x14E4)
        OP(move, V0, ZERO);
    RESUME(0x14E8)
        OP(lw, RA, SP, 20);
        OP(lw, S0, SP, 16);
        JR(RA, OP(addiu, SP, SP, 24));
    RESUME(0x14F8)
        JAL(kCdWithdrawAllEvents, OP(sw, A0, SP, 24));
    RESUME(0x1500)
        r[A0] = LOAD32(r[SP] + 24);
        STORE32(kCdReadMode, r[A0]);
        r[T0] = LOAD8U(kCdIndex);
        RUN(6);
        GOTO_IF((r[T0] & kCdParamFifoReady) == 0, 0x14E4);
    RESUME(0x1524)
        STORE8(kCdIndex, 0);
        STORE8(kCdPort2, r[A0] & 0xFF);
        STORE32(kCdCurrentCommand, kCdSetmode);
        STORE8(kCdPort1, kCdSetmode);
        RUN(2);
        r[V0] = 1;
        GOTO(0x14E8);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 000014C8, BFC1F4BC, BFC1F4CC)

// ---- Controller start-up (A0:95h): v0 = 1 when the driver reported the Init completed,
// 0 when it failed or 30,000 polls passed. The driver's reset runs with interrupts off;
// the poll's back-edge is where the CD-ROM interrupt gets in. v1 holds the status read,
// t0 the polls left. ----
BIOS_ROUTINE(VireZAZI, 00001594, 84, 0x1658, 0x1660, 0x16AC, 0x16BC, 0x16C4, 0x16D0, 0x16D4, label(0x16E0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(kCdInitStatus, 0);
        STORE32(kCdRecoveryPending, 0);
        RUN(3);
        r[A0] = 1;
        SYSCALL();
        // CD-ROM and DMA lines masked and acknowledged, each bit on its own.
        RUN(1);
        r[T0] = LOAD32(kIMaskUncached);
        RUN(3);
        STORE32(kIMaskUncached, r[T0] & ~kIrqCdBit);
        r[T0] = LOAD32(kIMaskUncached);
        RUN(3);
        STORE32(kIMaskUncached, r[T0] & ~kIrqDmaBit);
        r[T0] = LOAD32(kIStatUncached);
        RUN(3);
        STORE32(kIStatUncached, r[T0] & ~kIrqCdBit);
        r[T0] = LOAD32(kIStatUncached);
        RUN(3);
        STORE32(kIStatUncached, r[T0] & ~kIrqDmaBit);
        RUN(1);
        STORE32(kCdIrqAckFlags, 1);
        STORE32(kCdIrqAckFlags + 4, 1);
        RUN(2);
        STORE32(kDpcr, 0x9099);
        r[T0] = LOAD32(kDicr);
        RUN(6);
        STORE32(kDicr, (r[T0] & kDicrKept) | kDicrAckChannel3);
        RUN(1);
        STORE32(kCdBackgroundCommand, kCdIdle);
        RUN(1);
        STORE32(kCdCurrentCommand, kCdMarkerStartupInit);
        STORE32(kCdReadStarted, 0);
        RUN(1);
        CALL(kCdResetIrqFlags, 0x1658);
    RESUME(0x1658)
        RUN(2);
        CALL(kCdEnableIrqs, 0x1660);
    RESUME(0x1660)
        r[T0] = LOAD32(kIStatUncached);
        RUN(3);
        STORE32(kIStatUncached, r[T0] & ~kIrqCdBit);
        r[T0] = LOAD32(kIMaskUncached);
        RUN(2);
        STORE32(kIMaskUncached, r[T0] | kIrqCdBit);
        r[T0] = LOAD32(kIMaskUncached);
        RUN(1);
        STORE32(kIMaskUncached, r[T0] | kIrqDmaBit);
        RUN(1);
        r[A0] = 2;
        SYSCALL();
        RUN(1);
        r[A0] = 0x1F800000;
        STORE8(kCdIndex, 0);
        RUN(1);
        STORE8(kCdPort1, kCdCommandInit);
        RUN(1);
        r[T0] = kCdInitPolls;
    RESUME(0x16AC)
        r[V1] = LOAD32(kCdInitStatus);
        RUN(3);
        GOTO_IF(r[V1] == 2, 0x16D0);
    RESUME(0x16BC)
        RUN(2);
        r[V0] = 1;
        GOTO_IF(r[V1] == 1, 0x16D4);
    RESUME(0x16C4)
        RUN(3);
        r[T0] -= 1;
        GOTO_IF(r[T0] != 0, 0x16AC);
    RESUME(0x16D0)
        RUN(1);
        r[V0] = 0;
    RESUME(0x16D4)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0x16E0)  // the range's word after the return: never run
        RUN(1);
        RETURN();
    ROUTINE_END
}
