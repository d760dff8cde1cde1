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
        k.run(1);
        r[A0] = 0x1F800000;
        r[A1] = k.load8u(kCdPort1);
        r[V0] = k.load32(kCdBackgroundCommand);
        k.run(4);
        if (r[V0] == kCdMarkerReadNDma)
            GOTO(0xBF8);
    RESUME(0xB98)
        k.run(2);
        if (r[V0] == kCdMarkerReadSDma)
            GOTO(0xBF8);
    RESUME(0xBA0)
        k.run(2);
        if (r[V0] == kCdMarkerReadNEvents)
            GOTO(0xBEC);
    RESUME(0xBA8)
        k.run(2);
        if (r[V0] == kCdMarkerReadSEvents)
            GOTO(0xBEC);
    RESUME(0xBB0)
        r[V0] = k.load32(kCdCurrentCommand);
    RESUME(0xBB4)
        k.run(4);
        if (r[V0] == kCdMarkerReadNEvents)
            GOTO(0xBEC);
    RESUME(0xBC4)
        k.run(2);
    RESUME(0xBCC)
        k.run(2);
    RESUME(0xBD4)
        k.run(3);
        JUMP(0xC18);
    RESUME(0xBE0)
        k.run(1);
        r[T1] = kDeliverEventCall;
    RESUME(0xBE4)
        k.run(2);
        r[A1] = kCdEventUnexpected;
        JUMP(kCdDeliverAndExitA1);
    RESUME(0xBEC)
        k.run(3);
        JUMP(kCdDeliverAndExit);
    RESUME(0xBF8)
        k.run(2);
        CALL(kCdStartSectorDma, kCdHandlerExit);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000C18, 1)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T0] = kCdMarkerReadSEvents;
        FALL_THROUGH(0xC1C);
    ROUTINE_END
}

// ReadS without DMA goes on into the delivery of 0x40 right after this piece.
BIOS_ROUTINE(VireZAZI, 00000C1C, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        if (r[V0] != r[T0])
            JUMP(0xC40);
        FALL_THROUGH(kCdDeliverAndExit);
    ROUTINE_END
}

// ReadN with DMA, ReadS with DMA (0xBF8: the transfer, then the exit); t2 = v0 - 3 on the
// way for the play test, t1 = 7 for a delivery. The tests' delay slots lie in the next
// pieces; each carries the one its branch needs.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000C40, 3, 0xC44)
{
    ROUTINE_BEGIN
        k.addiu(T2, V0, -static_cast<i32>(kCdPlay));
    RESUME(0xC44)
        k.li(V1, kCdMarkerReadNDma);
        // The delay slot at 0xC4C: t2 = 1 when v0 - 3 is below 3.
        if (k.beq(V0, V1)) {
            r[T2] = r[T2] < 3 ? 1 : 0;
            JUMP(kCdSectorDmaCall);
        }
        r[T2] = r[T2] < 3 ? 1 : 0;
        JUMP(0xC50);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000C40, BFC1EC18)

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000C4C, 4, 0xC50)
{
    ROUTINE_BEGIN
        k.sltiu(T2, T2, 3);
    RESUME(0xC50)
        k.li(V1, kCdMarkerReadSDma);
        BRANCH_OUT(k.beq(V0, V1), kCdSectorDmaCall, k.li(T1, kDeliverEventCall));
        FALL_THROUGH(0xC5C);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000C4C, BFC1EC24)

// Play, Forward or Backward (t2 = 1) keeps the report; anything else is unexpected. The
// test's delay slot (0xC60) is the next piece's first word, a no-op, not charged here.
BIOS_ROUTINE(VireZAZI, 00000C5C, 1)
{
    ROUTINE_BEGIN
        if (k.beq(T2, ZERO))
            JUMP(kCdUnexpectedExit);
        JUMP(0xC64);
    ROUTINE_END
}

// The report's first byte is S.
BIOS_ROUTINE(VireZAZI, 00000C60, 4, 0xC64)
{
    ROUTINE_BEGIN
        k.nop();
    RESUME(0xC64)
        k.store8(kCdPlayReport, r[A1]);
        k.run(2);
        r[T2] = kCdPlayReport;
        FALL_THROUGH(0xC70);
    ROUTINE_END
}

// The seven further report bytes, then event 0x40.
BIOS_ROUTINE(VireZAZI, 00000C70, 20)
{
    ROUTINE_BEGIN
        for (u32 i = 1; i < 8; ++i) {
            r[T0] = k.load8u(kCdPort1);
            k.store8(r[T2] + i, r[T0]);
        }
        k.run(2);
        JUMP(kCdDeliverAndExit);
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
        r[V0] = k.load32(kCdSectorsToStart);
        FALL_THROUGH(0x814);
    ROUTINE_END
}

// a0 = the I/O base, t0 = the want-data request for the piece at 0x838.
BIOS_ROUTINE(VireZAZI, 00000814, 2)
{
    ROUTINE_BEGIN
        k.run(2);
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
        {
            const bool counted = k.bne(V0, ZERO);
            k.settle();
            psx_kit_sb(k.ctx, mask(A0), store_pc_of(Flavor::Bios, 0x820), kCdIndex, 0);
            if (counted)
                JUMP(0x828);
        }
        JUMP(0x824);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000820, 6, 0x824, 0x828)
{
    ROUTINE_BEGIN
        k.store8(kCdIndex, 0);
    RESUME(0x824)
        k.store32(kCdSectorsToStart, 0xFFFFFFFF);
    RESUME(0x828)
        (void)k.load8u(kCdIndex);
        k.store8(kCdPort3, 0);
        (void)k.load8u(kCdPort3);
        k.store8(kCdIndex, 0);
        FALL_THROUGH(0x838);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000838, 1)
{
    ROUTINE_BEGIN
        k.store8(kCdPort3, r[T0]);
        FALL_THROUGH(0x83C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000083C, 1)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T1] = kCdBusDelayValue & 0xFFFF0000u;
        FALL_THROUGH(0x840);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000840, 8)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T1] |= kCdBusDelayValue & 0xFFFF;
        k.store32(kCdBusDelay, r[T1]);
        k.run(1);
        r[T2] = kCdCommonDelayValue;
        k.store32(kCommonDelay, r[T2]);
        r[V0] = k.load32(kCdSectorsToStart);
        k.run(1);
        r[V0] -= 1;
        k.store32(kCdSectorsToStart, r[V0]);
        r[T3] = k.load32(kDicr);
        FALL_THROUGH(0x860);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000860, 5)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T3] = (r[T3] & kDicrKept) | kDicrEnableChannel3;
        k.store32(kDicr, r[T3]);
        r[T4] = k.load32(kDpcr);
        k.run(1);
        r[T4] |= kDpcrChannel3;
        k.store32(kDpcr, r[T4]);
        FALL_THROUGH(0x874);
    ROUTINE_END
}

// The channel's address, block and start words, the address moved on by one sector; then,
// when no sector is left to start, Pause (bank 0) and the driver waits for it as 0xFFF.
// v0 = the I/O base from the test's delay slot; v0 = 0 once Pause is sent.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000874, 33, 0x8D8, 0x8F0)
{
    ROUTINE_BEGIN
        r[T5] = k.load32(kCdDmaAddress);
        k.run(1);
        k.store32(kDma3Madr, r[T5]);
        r[T6] = k.load32(kCdSectorWords);
        k.run(3);
        k.store32(kDma3Bcr, 0x00010000 | r[T6]);
        k.run(1);
        k.store32(kDma3Chcr, kDma3StartToRam);
        k.run(3);
        r[T5] += r[T6] << 2;
        k.store32(kCdDmaAddress, r[T5]);
        r[V1] = k.load32(kCdSectorsToStart);
        k.run(8);
        BRANCH(k.bne(V1, ZERO), 0x8F0, k.lui(V0, 0x1F80));
    RESUME(0x8D8)
        k.li(V1, kCdPause);
        k.sb(ZERO, V0, 0x1800);
        k.sb(V1, V0, 0x1801);
        k.move(V0, ZERO);
        k.li(T0, kCdMarkerPauseAfterRead);
        k.sw(T0, ZERO, static_cast<i32>(kCdCurrentCommand));
    RESUME(0x8F0)
        JR(RA, k.nop());
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000874, BFC1E8AC, BFC1E8C4)
