// The CD-ROM driver's data-ready side (response type 1): a read with DMA moves the waiting
// sector into the caller's buffer with DMA channel 3 and counts it, sending Pause after the
// last; a read without DMA only announces the sector (event 0x40); while Play, Forward or
// Backward runs the controller's 8-byte report is kept. Anything else is an unexpected
// response (event 0x200). The handler is one guest routine in several pieces (each runs
// its instructions and hands the next guest address to the dispatcher); v0 carries the
// current command and a1 the status byte from one piece to the next.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr bool dma_read(u32 c)
{
    return c == kCdMarkerReadNDma || c == kCdMarkerReadSDma;
}

constexpr bool event_read(u32 c)
{
    return c == kCdMarkerReadNEvents || c == kCdMarkerReadSEvents;
}

} // namespace

// S, then the background command (a read moved aside by a seek still gets its sectors),
// then the current one for ReadN without DMA; the other tests follow in the pieces at
// 0xC18. 0xBE0/0xBE4 deliver 0x200 and exit, 0xBEC delivers 0x40 and exits; 0xBF8 calls
// the transfer and returns to the handler exit.
BIOS_ROUTINE(VireZAZI, 00000B7C, 33, 0xB98, 0xBA0, 0xBA8, 0xBB0, 0xBB4, 0xBC4, 0xBCC, 0xBD4, 0xBE0, 0xBE4, 0xBEC,
             0xBF8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = 0x1F800000;
        r[A1] = LOAD8U(kCdPort1);
        r[V0] = LOAD32(kCdBackgroundCommand);
        RUN(4);
        GOTO_IF(r[V0] == kCdMarkerReadNDma, 0xBF8);
    RESUME(0xB98)
        RUN(2);
        GOTO_IF(r[V0] == kCdMarkerReadSDma, 0xBF8);
    RESUME(0xBA0)
        RUN(2);
        GOTO_IF(r[V0] == kCdMarkerReadNEvents, 0xBEC);
    RESUME(0xBA8)
        RUN(2);
        GOTO_IF(r[V0] == kCdMarkerReadSEvents, 0xBEC);
    RESUME(0xBB0)
        r[V0] = LOAD32(kCdCurrentCommand);
    RESUME(0xBB4)
        RUN(4);
        GOTO_IF(r[V0] == kCdMarkerReadNEvents, 0xBEC);
    RESUME(0xBC4)
        RUN(2);
    RESUME(0xBCC)
        RUN(2);
    RESUME(0xBD4)
        RUN(3);
        JUMP(0xC18);
    RESUME(0xBE0)
        RUN(1);
        r[T1] = kDeliverEventCall;
    RESUME(0xBE4)
        RUN(2);
        r[A1] = kCdEventUnexpected;
        JUMP(kCdDeliverAndExitA1);
    RESUME(0xBEC)
        RUN(3);
        JUMP(kCdDeliverAndExit);
    RESUME(0xBF8)
        RUN(2);
        CALL(kCdStartSectorDma, kCdHandlerExit);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000C18, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = kCdMarkerReadSEvents;
        FALL_THROUGH(0xC1C);
    ROUTINE_END
}

// ReadS without DMA goes on into the delivery of 0x40 right after this piece.
BIOS_ROUTINE(VireZAZI, 00000C1C, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] != r[T0], 0xC40);
        FALL_THROUGH(kCdDeliverAndExit);
    ROUTINE_END
}

// ReadN with DMA, ReadS with DMA (0xBF8: the transfer, then the exit); t2 = v0 - 3 on the
// way for the play test, t1 = 7 for a delivery. The tests' delay slots lie in the next
// pieces; each carries the one its branch needs.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000C40, 3, 0xC44)
{
    ROUTINE_BEGIN
        OP(addiu, T2, V0, -static_cast<i32>(kCdPlay));
    RESUME(0xC44)
        OP(li, V1, kCdMarkerReadNDma);
        // The delay slot is the next piece's first word (0xC4C: t2 = 1 when v0 - 3 is below
        // 3); not taken goes on after it, at 0xC50.
        BRANCH_OUT(OP(beq, V0, V1), kCdSectorDmaCall, DELAY_IN_NEXT(OP(sltiu, T2, T2, 3)));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000C40, BFC1EC18)

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000C4C, 4, 0xC50)
{
    ROUTINE_BEGIN
        OP(sltiu, T2, T2, 3);
    RESUME(0xC50)
        OP(li, V1, kCdMarkerReadSDma);
        BRANCH_OUT(OP(beq, V0, V1), kCdSectorDmaCall, OP(li, T1, kDeliverEventCall));
        FALL_THROUGH(0xC5C);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000C4C, BFC1EC24)

// Play, Forward or Backward (t2 = 1) keeps the report; anything else is unexpected. The
// test's delay slot (0xC60) is the next piece's first word, a no-op, charged here.
BIOS_ROUTINE(VireZAZI, 00000C5C, 1)
{
    ROUTINE_BEGIN
        BRANCH_OUT(OP(beq, T2, ZERO), kCdUnexpectedExit, DELAY_IN_NEXT(OP(nop)));
    ROUTINE_END
}

// The report's first byte is S.
BIOS_ROUTINE(VireZAZI, 00000C60, 4, 0xC64)
{
    ROUTINE_BEGIN
        OP(nop);
    RESUME(0xC64)
        STORE8(kCdPlayReport, r[A1]);
        RUN(2);
        r[T2] = kCdPlayReport;
        FALL_THROUGH(0xC70);
    ROUTINE_END
}

// The seven further report bytes, then event 0x40.
BIOS_ROUTINE(VireZAZI, 00000C70, 20, label(0xCB0))
{
    ROUTINE_BEGIN
#define CD_PLAY_REPORT_BYTE(i)                                                                                 \
    r[T0] = LOAD8U(kCdPort1);                                                                                  \
    STORE8(r[T2] + 1 + (i), r[T0]);
        REPEAT(7, CD_PLAY_REPORT_BYTE)
#undef CD_PLAY_REPORT_BYTE
        RUN(2);
        JUMP(kCdDeliverAndExit);
    LABEL(0xCB0)  // the range's words after the jump: never run
        RUN(4);
        RETURN();
    ROUTINE_END
}

// ---- One sector by DMA ----
// The want-data request (after the status and request registers are read and dropped),
// the bus delays, the count of sectors to start, then DICR, DPCR and the channel's
// address, block and start words; the address moves on by one sector. After the last
// sector of a counted read Pause is sent and the driver waits for it as 0xFFF.

BIOS_ROUTINE(VireZAZI, 00000810, 1)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kCdSectorsToStart);
        FALL_THROUGH(0x814);
    ROUTINE_END
}

// a0 = the I/O base, t0 = the want-data request for the piece at 0x838.
BIOS_ROUTINE(VireZAZI, 00000814, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = 0x1F800000;
        r[T0] = kCdWantData;
        FALL_THROUGH(0x81C);
    ROUTINE_END
}

// A count already at 0 becomes -1 first (0x824), so that no Pause follows this transfer;
// the test's delay slot, the bank-0 select at 0x820, runs on both ways.
BIOS_ROUTINE(VireZAZI, 0000081C, 1)
{
    ROUTINE_BEGIN
        BRANCH_OUT(OP(bne, V0, ZERO), 0x828, DELAY_IN_NEXT(OP(sb, ZERO, A0, 0x1800)));
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000820, 6, 0x824, 0x828)
{
    ROUTINE_BEGIN
        STORE8(kCdIndex, 0);
    RESUME(0x824)
        STORE32(kCdSectorsToStart, 0xFFFFFFFF);
    RESUME(0x828)
        (void)LOAD8U(kCdIndex);
        STORE8(kCdPort3, 0);
        (void)LOAD8U(kCdPort3);
        STORE8(kCdIndex, 0);
        FALL_THROUGH(0x838);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000838, 1)
{
    ROUTINE_BEGIN
        STORE8(kCdPort3, r[T0]);
        FALL_THROUGH(0x83C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000083C, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T1] = kCdBusDelayValue & 0xFFFF0000u;
        FALL_THROUGH(0x840);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000840, 8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T1] |= kCdBusDelayValue & 0xFFFF;
        STORE32(kCdBusDelay, r[T1]);
        RUN(1);
        r[T2] = kCdCommonDelayValue;
        STORE32(kCommonDelay, r[T2]);
        r[V0] = LOAD32(kCdSectorsToStart);
        RUN(1);
        r[V0] -= 1;
        STORE32(kCdSectorsToStart, r[V0]);
        r[T3] = LOAD32(kDicr);
        FALL_THROUGH(0x860);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000860, 5)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T3] = (r[T3] & kDicrKept) | kDicrEnableChannel3;
        STORE32(kDicr, r[T3]);
        r[T4] = LOAD32(kDpcr);
        RUN(1);
        r[T4] |= kDpcrChannel3;
        STORE32(kDpcr, r[T4]);
        FALL_THROUGH(0x874);
    ROUTINE_END
}

// The channel's address, block and start words, the address moved on by one sector; then,
// when no sector is left to start, Pause (bank 0) and the driver waits for it as 0xFFF.
// v0 = the I/O base from the test's delay slot; v0 = 0 once Pause is sent.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000874, 33, 0x8D8, 0x8F0)
{
    ROUTINE_BEGIN
        r[T5] = LOAD32(kCdDmaAddress);
        RUN(1);
        STORE32(kDma3Madr, r[T5]);
        r[T6] = LOAD32(kCdSectorWords);
        RUN(3);
        STORE32(kDma3Bcr, 0x00010000 | r[T6]);
        RUN(1);
        STORE32(kDma3Chcr, kDma3StartToRam);
        RUN(3);
        r[T5] += r[T6] << 2;
        STORE32(kCdDmaAddress, r[T5]);
        r[V1] = LOAD32(kCdSectorsToStart);
        RUN(8);
        BRANCH(OP(bne, V1, ZERO), 0x8F0, OP(lui, V0, 0x1F80));
    RESUME(0x8D8)
        OP(li, V1, kCdPause);
        OP(sb, ZERO, V0, 0x1800);
        OP(sb, V1, V0, 0x1801);
        OP(move, V0, ZERO);
        OP(li, T0, kCdMarkerPauseAfterRead);
        OP(sw, T0, ZERO, static_cast<i32>(kCdCurrentCommand));
    RESUME(0x8F0)
        JR(RA, OP(nop));
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000874, BFC1E8AC, BFC1E8C4)
