// The kernel's GPU services: a GP1 control word, the GPU status, the wait until the GPU and
// its DMA channel are idle, one GP0 word or a list of them, a rectangle uploaded to VRAM word
// by word or by DMA, a linked-list DMA of drawing packets, the reset of the command path, and
// the time-out report the waits call (one printed line, then the reset). Every polling pass
// ends a block, so interrupts are taken while a routine waits.
#include "translated_bios/routine_set.h"
#include "translated_bios/service_addresses.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr u32 kIo = 0x1F800000;  // the base the routines build, left in v0 by several

// GP0's position and size words of a rectangle.
constexpr u32 corner(u32 x, u32 y)
{
    return (y << 16) | (x & 0xFFFF);
}

} // namespace

// GP1 = a0.
BIOS_ROUTINE(VireZAZI, 1FC05190, 4)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = kIo;
        STORE32(kGp1, r[A0]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// The reset of the command path: channel 2 stopped, DMA direction off, the interrupt
// acknowledged, the command buffer reset.
BIOS_ROUTINE(VireZAZI, 1FC051A0, 11)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = kIo;
        STORE32(kDma2Chcr, kChcrStoppedList);
        RUN(1);
        STORE32(kGp1, kGp1DmaOff);
        RUN(1);
        STORE32(kGp1, kGp1AckInterrupt);
        RUN(1);
        STORE32(kGp1, kGp1ResetBuffer);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The time-out report: the format with the wait's name and GPUSTAT as read now, then on to
// the reset, which returns to this routine's caller.
BIOS_ROUTINE(VireZAZI, 1FC051CC, 11, 0xBFC051EC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        r[A1] = r[A0];
        r[A2] = LOAD32(kGp1);
        RUN(4);
        r[A0] = kGpuTimeoutFormat;
        CALL(kPrintFrontEnd, 0xBFC051EC);
    RESUME(0xBFC051EC)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        JUMP(kGpuResetPath);
    ROUTINE_END
}

// Upload word by word: the wait for GPUSTAT bit 26 (reported after 0x00100001 polls, then
// after every 2^32), the copy command with its position and size, then (w x h) / 2 words
// from the source, back to back. s0 = x, s1 = the I/O base, s2 = source, s3 = bit 26,
// t0 = the polls left.
BIOS_ROUTINE(VireZAZI, 1FC051F8, 59, 0xBFC05228, 0xBFC05238, 0xBFC05240, 0xBFC05268, 0xBFC0526C,
             0xBFC05280, 0xBFC052B4, 0xBFC052C8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[RA]);
        r[S2] = LOAD32(r[SP] + 48 + 16);
        RUN(5);
        r[S0] = r[A0];
        r[S1] = kIo;
        r[S3] = kGpuStatCommandReady;
        r[T0] = kGpuUploadFirstPolls;
    RESUME(0xBFC05228)
        r[T1] = LOAD32(r[S1] + 0x1814);
        RUN(3);
        GOTO_IF((r[T1] & r[S3]) != 0, 0xBFC05240);
    RESUME(0xBFC05238)
        // Polls left: the next poll, at no charge of its own; none: the report.
        const bool again = r[T0] != 0;
        if (!again)
            RUN(2);
        if (again)
            r[T0] -= 1;
        GOTO_EITHER(again, 0xBFC05228, 0xBFC05280);
    RESUME(0xBFC05240)
        RUN(1);
        STORE32(kGp0, kGp0CopyToVram);
        RUN(3);
        STORE32(kGp0, corner(r[S0], r[A1]));
        RUN(2);
        STORE32(kGp0, corner(r[A2], r[A3]));
        RUN(1);
        r[T2] = (r[A2] * r[A3]) >> 1;
    RESUME(0xBFC05268)
        RUN(1);
        GOTO_IF(r[T2] == 0, 0xBFC052C8);
    RESUME(0xBFC0526C)
        r[T3] = LOAD32(r[S2]);
        STORE32(kGp0, r[T3]);
        RUN(3);
        r[S2] += 4;
        r[T2] -= 1;
        GOTO(0xBFC05268);
    RESUME(0xBFC05280)
        STORE32(r[SP] + 48 + 4, r[A1]);
        STORE32(r[SP] + 48 + 8, r[A2]);
        STORE32(r[SP] + 48 + 12, r[A3]);
        RUN(10);
        r[A0] = kGpuUploadWaitName;
        CALL(kGpuTimeoutReport, 0xBFC052B4);
    RESUME(0xBFC052B4)
        r[A1] = LOAD32(r[SP] + 48 + 4);
        r[A2] = LOAD32(r[SP] + 48 + 8);
        r[A3] = LOAD32(r[SP] + 48 + 12);
        RUN(2);
        r[A0] = r[S0];
        r[T0] = 0xFFFFFFFF;
        GOTO(0xBFC05228);
    RESUME(0xBFC052C8)
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        r[S3] = LOAD32(r[SP] + 28);
        r[RA] = LOAD32(r[SP] + 32);
        RUN(2);
        r[SP] += 48;
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// GPUSTAT.
BIOS_ROUTINE(VireZAZI, 1FC052E4, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kGp1);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The idle wait: with DMA direction off, GPUSTAT bit 28; else channel 2's busy bit to clear,
// then GPUSTAT bit 26 without limit and the direction switched off. 0x10000001 polls
// before a time-out is reported and -1 returned. t1 = the polls left. Both time-outs share
// the one report call (each sets its text in a0), so the report always returns to
// 0xBFC0535C.
BIOS_ROUTINE(VireZAZI, 1FC052F4, 52, 0xBFC05310, 0xBFC05314, 0xBFC0532C, 0xBFC05338, 0xBFC05344, 0xBFC05350,
             0xBFC0535C, 0xBFC05368, 0xBFC05380, 0xBFC05388, 0xBFC05390, 0xBFC053A0, 0xBFC053B0, 0xBFC053B4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        r[T0] = LOAD32(kGp1);
        RUN(4);
        r[T1] = kGpuIdlePolls;
        GOTO_IF((r[T0] & kGpuStatDmaDirection) != 0, 0xBFC05368);
    RESUME(0xBFC05310)
        RUN(1);
    RESUME(0xBFC05314)
        // Ready: the return; polls left: the next poll; else on into the report.
        r[T0] = LOAD32(kGp1);
        RUN(5);
        r[T1] -= 1;  // in the branch's delay slot
        GOTO_IF((r[T0] & kGpuStatDmaReady) != 0, 0xBFC053B0);
    RESUME(0xBFC0532C)
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC05314);
    RESUME(0xBFC05338)
        RUN(3);
        r[A0] = kGpuIdleWaitName;  // the low half in the delay slot of the jump
        GOTO(0xBFC05350);
    RESUME(0xBFC05344)
        // The time-out of the wait for the DMA channel comes here.
        RUN(3);
        r[A0] = kGpuDmaWaitName;
    RESUME(0xBFC05350)
        RUN(3);
        CALL(kGpuTimeoutReport, 0xBFC0535C);
    RESUME(0xBFC0535C)
        RUN(3);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC053B4);
    RESUME(0xBFC05368)
        // Idle: the wait for the command path; polls left: the next poll; else the report.
        r[T0] = LOAD32(kDma2Chcr);
        RUN(5);
        r[T1] -= 1;  // in the branch's delay slot
        GOTO_IF((r[T0] & kChcrBusy) == 0, 0xBFC05390);
    RESUME(0xBFC05380)
        RUN(2);
        GOTO_IF(r[T1] != 0, 0xBFC05368);
    RESUME(0xBFC05388)
        RUN(2);
        GOTO(0xBFC05344);
    RESUME(0xBFC05390)
        r[T0] = LOAD32(kGp1);
        RUN(3);
        GOTO_IF((r[T0] & kGpuStatCommandReady) == 0, 0xBFC05390);
    RESUME(0xBFC053A0)
        RUN(2);
        STORE32(kGp1, kGp1DmaOff);
        RUN(1);
        r[V0] = 0;
        GOTO(0xBFC053B4);
    RESUME(0xBFC053B0)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC053B4)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Upload by DMA: the idle wait (its result unused), the copy command (x read back as the
// stored a0's low half-word), DMA direction CPU to GP0, channel 2 enabled, then blocks of
// 16 words, one per 32 pixels, started without waiting for them.
BIOS_ROUTINE(VireZAZI, 1FC053C4, 44, 0xBFC053E0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 24, r[A0]);
        STORE32(r[SP] + 28, r[A1]);
        STORE32(r[SP] + 32, r[A2]);
        STORE32(r[SP] + 36, r[A3]);
        RUN(1);
        CALL(kGpuIdleWait, 0xBFC053E0);
    RESUME(0xBFC053E0)
        RUN(1);
        STORE32(kGp0, kGp0CopyToVram);
        r[T0] = LOAD16U(r[SP] + 24);
        r[T1] = LOAD32(r[SP] + 28);
        RUN(2);
        STORE32(kGp0, (r[T1] << 16) | r[T0]);
        r[T2] = LOAD32(r[SP] + 32);
        r[T3] = LOAD32(r[SP] + 36);
        RUN(3);
        STORE32(kGp0, corner(r[T2], r[T3]));
        RUN(2);
        STORE32(kGp1, kGp1DmaToGp0);
        r[T0] = LOAD32(kDmaDpcr);
        RUN(1);
        STORE32(kDmaDpcr, r[T0] | kDpcrGpuEnable);
        r[T0] = LOAD32(r[SP] + 24 + 16);
        STORE32(kDma2Madr, r[T0]);
        RUN(4);
        STORE32(kDma2Bcr, (((r[T2] * r[T3]) >> 5) << 16) | 0x10);
        RUN(2);
        STORE32(kDma2Chcr, kChcrStartBlock);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(7);
        r[SP] += 24;
        r[V0] = kIo;
        RETURN();
    ROUTINE_END
}

// One GP0 word after the idle wait; v0 is still the wait's result.
BIOS_ROUTINE(VireZAZI, 1FC05474, 11, 0xBFC05484)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 24, r[A0]);
        RUN(1);
        CALL(kGpuIdleWait, 0xBFC05484);
    RESUME(0xBFC05484)
        r[A0] = LOAD32(r[SP] + 24);
        RUN(1);
        STORE32(kGp0, r[A0]);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// A list of GP0 words after the idle wait, back to back (the count unsigned).
BIOS_ROUTINE(VireZAZI, 1FC054A0, 21, 0xBFC054B8, 0xBFC054CC, 0xBFC054D4, 0xBFC054E8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 24, r[A0]);
        STORE32(r[SP] + 28, r[A1]);
        RUN(2);
        CALL(kGpuIdleWait, 0xBFC054B8);
    RESUME(0xBFC054B8)
        // v0 = the I/O base the GP0 stores use (the result, of no meaning).
        r[A1] = LOAD32(r[SP] + 28);
        r[A0] = LOAD32(r[SP] + 24);
        RUN(3);
        r[V0] = kIo;
    RESUME(0xBFC054CC)
        // The loop tests the count first, so a count of 0 sends nothing.
        RUN(2);
        GOTO_IF(r[A1] == 0, 0xBFC054E8);
    RESUME(0xBFC054D4)
        r[T0] = LOAD32(r[A0]);
        STORE32(kGp0, r[T0]);
        RUN(3);
        r[A0] += 4;
        r[A1] -= 1;  // in the delay slot of the jump
        GOTO(0xBFC054CC);
    RESUME(0xBFC054E8)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The linked-list start: a line printed with the packet's address, the idle wait, DMA
// direction CPU to GP0, every DMA interrupt off (DICR 0), channel 2 enabled, the packet
// address and a block control of 0, a second line, the start in linked-list mode, and a
// tail jump into a third print (a1 as the second print left it).
BIOS_ROUTINE(VireZAZI, 1FC054F4, 32, 0xBFC05514, 0xBFC0551C, 0xBFC05554)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 16, r[A0]);
        RUN(4);
        r[A1] = r[A0];
        r[A0] = kGpuListFormat1;
        CALL(kPrintFrontEnd, 0xBFC05514);
    RESUME(0xBFC05514)
        RUN(2);
        r[S0] = kIo;
        CALL(kGpuIdleWait, 0xBFC0551C);
    RESUME(0xBFC0551C)
        RUN(2);
        STORE32(kGp1, kGp1DmaToGp0);
        STORE32(kDmaDicr, 0);
        r[T0] = LOAD32(kDmaDpcr);
        RUN(1);
        STORE32(kDmaDpcr, r[T0] | kDpcrGpuEnable);
        r[A1] = LOAD32(r[SP] + 16);
        STORE32(kDma2Madr, r[A1]);
        STORE32(kDma2Bcr, 0);
        RUN(4);
        r[A0] = kGpuListFormat2;
        CALL(kPrintFrontEnd, 0xBFC05554);
    RESUME(0xBFC05554)
        RUN(2);
        STORE32(kDma2Chcr, kChcrStartList);
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        r[A0] = kGpuListFormat3;
        JUMP(kPrintFrontEnd);
    ROUTINE_END
}
