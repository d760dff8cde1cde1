// The controller side of the kernel's serial-port-0 driver below the kernel calls: the
// resident stub of the formatted print, the spin delay the port code settles the line
// with, the vertical-blank check of the driver's queue node, the exchange with the
// controller on one port (polled, one byte after the other, each acknowledge awaited for a
// bounded number of I_STAT reads) with its common failure exit, and the port reset.
// The exchange's code is split where the kernel's branches land, so its bodies hand over
// to one another through the pc slot; the registers carry the exchange between them:
//   s0 port, s1 input buffer, s2 select bit, s3 output buffer (moves on by a pair),
//   s4 output mask, s5 end of the data area, s6 data pointer, s7 acknowledge countdown,
//   fp the I/O base, t9 the address of the port's input-buffer word.
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
// Reads of I_STAT an acknowledge is awaited for.
constexpr u32 kAckPolls = 82;
constexpr u32 kAckClear = 0xFFFFFF7F;
constexpr u32 kRxReady = 0x2;
constexpr u32 kTxReady = 0x1;
constexpr u32 kSerialIrq = 0x80;
constexpr u32 kCtrlSelect = 0x2;
constexpr u32 kCtrlExchange = 0x1003;
constexpr u32 kCtrlAcknowledge = 0x10;
constexpr u32 kCtrlReset = 0x40;
constexpr u32 kCtrlSecondPort = 0x2000;
constexpr u32 kBaudReload = 0x88;
constexpr u32 kMode8Bits = 0x0D;
constexpr u32 kFrameBytes = 64;
} // namespace

// The resident stub of A0:3Fh: t2 = 0xA0 and a jump there with t1 = 0x3F in the delay
// slot; the call returns to the stub's caller.
BIOS_ROUTINE(VireZAZI, 00002B14, 3)
{
    ROUTINE_BEGIN
        OP(addiu, T2, ZERO, 0xA0);
        JR(T2, OP(addiu, T1, ZERO, 0x3F));
    ROUTINE_END
}

// The spin delay: the count kept in the caller's first frame word, loaded twice and stored
// back decremented until the loaded value was 0 (count + 1 passes); its time is the
// memory's, not a clock's.
BIOS_ROUTINE(VireZAZI, 00002B20, 15, 0x2B3C, 0x2B54)
{
    ROUTINE_BEGIN
        OP(sw, A0, SP, 0);
        OP(nop);
        OP(nop);
        OP(nop);
        OP(nop);
        OP(nop);
        OP(nop);
    RESUME(0x2B3C)
        OP(lw, V0, SP, 0);
        OP(lw, V1, SP, 0);
        OP(nop);
        OP(addiu, V1, V1, -1);
        BRANCH(OP(bne, V0, ZERO), 0x2B3C, OP(sw, V1, SP, 0));
    RESUME(0x2B54)
        JR(RA, OP(nop));
    ROUTINE_END
}

// The vertical-blank check of the pad node: 1 when the vertical blank is enabled in I_MASK
// and pending in I_STAT, else 0; nothing acknowledged.
BIOS_ROUTINE(VireZAZI, 0000371C, 11, not_taken(0x3730), 0x3734, 0x3740)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = kIoBaseKseg1;
        r[V0] = LOAD32(kIMask);
        RUN(3);
        const bool off = (r[V0] & 1) == 0;
        if (off)
            r[V0] = 0;
        GOTO_IF(off, 0x3740);
    NOT_TAKEN(0x3730)
        RUN(1);
    RESUME(0x3734)
        r[V0] = LOAD32(kIStat);
        RUN(2);
        r[V0] &= 1;
    RESUME(0x3740)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The exchange's failure exit, entered by a jump with a0 = port and the exchange's caller in
// ra: the port's input buffer marked unanswered, the port's select line pulsed for a short
// delay when asked, the port released.
BIOS_ROUTINE(VireZAZI, 00003748, 30, not_taken(0x3770), 0x3778, 0x3784, 0x3788, 0x3798, label(0x37A8), 0x37B0,
             label(0x37BC))
{
    ROUTINE_BEGIN
        RUN(3);
        r[T0] = kPadInBuffer + (r[A0] << 2);
        r[T0] = LOAD32(r[T0]);
        RUN(1);
        STORE8(r[T0], 0xFF);
        r[V0] = LOAD32(kPadFailPulse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x37B0);
    NOT_TAKEN(0x3770)
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
    RESUME(0x3778)
        RUN(3);
        r[V0] = kCtrlSelect;
        GOTO_IF(r[A0] == 0, 0x3788);
    RESUME(0x3784)
        RUN(1);
        r[V0] = kCtrlSecondPort | kCtrlSelect;
    RESUME(0x3788)
        STORE16(kSioCtrl, r[V0]);
        RUN(3);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3798);
    RESUME(0x3798)
        STORE16(kSioCtrl, 0);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0x37A8)  // words after the return: no path runs them
        RUN(2);
        RETURN();
    RESUME(0x37B0)
        STORE16(kSioCtrl, 0);
        RUN(2);
        RETURN();
    LABEL(0x37BC)  // the range's word after the return: no path runs it
        RUN(1);
        RETURN();
    ROUTINE_END
}

// The port reset: reset, baud reload, mode, then the port idle, each port's select line
// pulsed in turn with a delay after each step; the card driver's allow-new flag cleared.
BIOS_ROUTINE(VireZAZI, 000037C0, 20, 0x37F8, 0x3808)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[S0] = kIoBase;
        STORE16(kSioCtrl, kCtrlReset);
        RUN(1);
        STORE16(kSioBaud, kBaudReload);
        RUN(1);
        STORE16(kSioMode, kMode8Bits);
        STORE16(kSioCtrl, 0);
        RUN(3);
        r[A0] = 10;
        CALL(kSpinDelay, 0x37F8);
    RESUME(0x37F8)
        RUN(1);
        STORE16(kSioCtrl, kCtrlSelect);
        RUN(2);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3808);
    RESUME(0x3808)
        RUN(1);
        STORE16(kSioCtrl, kCtrlSecondPort | kCtrlSelect);
        FALL_THROUGH(0x3810);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003810, 9, 0x3818)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3818);
    RESUME(0x3818)
        STORE16(kSioCtrl, 0);
        STORE32(kCardAllowNewFlag, 0);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[V0] = 0;
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- The exchange with the controller on one port ----

// The acknowledge of a byte: control |= 0x10, then I_STAT bit 7 cleared (5 instructions).
#define PAD_ACKNOWLEDGE()                                                                                      \
    r[V0] = LOAD16U(kSioCtrl);                                                                                 \
    RUN(1);                                                                                                    \
    STORE16(kSioCtrl, r[V0] | kCtrlAcknowledge);                                                               \
    RUN(1);                                                                                                    \
    STORE32(kIStat, kAckClear)

// The exchange's frame released: s0-s7, fp and ra back (10 loads), then the two
// instructions of the release and its jump (the caller writes the jump).
#define PAD_RESTORE_SAVED(i) r[S0 + (i)] = LOAD32(r[SP] + 24 + 4 * (i));
#define PAD_RESTORE_FRAME()                                                                                    \
    REPEAT(8, PAD_RESTORE_SAVED)                                                                               \
    r[FP] = LOAD32(r[SP] + 56);                                                                                \
    r[RA] = LOAD32(r[SP] + 60)

// Steps 1-8 and the send of 0x00: frame, buffer marked, port selected and enabled, 0x01,
// 0x42 with the ID taken, 0x00 sent; each acknowledge awaited in the countdown bodies.
BIOS_ROUTINE(VireZAZI, 00003A4C, 109, 0x3AC4, 0x3AD4, not_taken(0x3AE4), 0x3AE8, 0x3AF0, 0x3B04, 0x3B1C,
             not_taken(0x3B2C), 0x3B38, 0x3B4C, 0x3B5C, 0x3B60, not_taken(0x3B6C), 0x3B74, 0x3B8C, not_taken(0x3B9C),
             0x3BA4, 0x3BB8, 0x3BD0, 0x3BD4, 0x3BD8, not_taken(0x3BE4), 0x3BEC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrameBytes;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 36, r[S3]);
        STORE32(r[SP] + 40, r[S4]);
        STORE32(r[SP] + 44, r[S5]);
        STORE32(r[SP] + 48, r[S6]);
        STORE32(r[SP] + 52, r[S7]);
        STORE32(r[SP] + 56, r[FP]);
        STORE32(r[SP] + 60, r[RA]);
        RUN(4);
        r[S0] = r[A0];
        r[T9] = kPadInBuffer + (r[A0] << 2);
        r[S1] = LOAD32(r[T9]);
        RUN(2);
        r[S2] = (r[A0] * 0x2000) & 0xFFFF;
        RUN(1);
        STORE8(r[S1], 0xFF);
        RUN(2);
        STORE16(kSioCtrl, r[S2] | kCtrlSelect);
        r[S3] = LOAD32(kPadOutBuffer + (r[S0] << 2));
        // With no output buffer the first byte reads as 0 (nothing is loaded).
        r[V0] = r[S3] != 0 ? LOAD8U(r[S3]) : 0;
        RUN(1);
        r[S4] = r[V0] != 0 ? 0xFFFFFFFF : 0;
        LOAD8U(kSioData);
        RUN(3);
        r[A0] = 40;
        CALL(kSpinDelay, 0x3AC4);
    RESUME(0x3AC4)
        RUN(2);
        STORE16(kSioCtrl, r[S2] | kCtrlExchange);
        RUN(1);
        r[FP] = kIoBase;
    RESUME(0x3AD4)
        r[V0] = LOAD16U(kSioStat);
        RUN(3);
        GOTO_IF((r[V0] & kTxReady) == 0, 0x3AD4);
    NOT_TAKEN(0x3AE4)
        RUN(1);
    RESUME(0x3AE8)
        STORE32(kSelectBit, r[S2]);
        RUN(1);
    RESUME(0x3AF0)
        RUN(1);
        STORE8(kSioData, 0x01);
        RUN(3);
        r[A0] = 20;
        CALL(kSpinDelay, 0x3B04);
    RESUME(0x3B04)
        RUN(1);
        PAD_ACKNOWLEDGE();
    RESUME(0x3B1C)
        r[V0] = LOAD16U(kSioStat);
        RUN(3);
        GOTO_IF((r[V0] & kRxReady) == 0, 0x3B1C);
    NOT_TAKEN(0x3B2C)
        RUN(3);
    RESUME(0x3B38)
        LOAD8U(kSioData);
        RUN(4);
        r[A0] = 40;
        CALL(kSpinDelay, 0x3B4C);
    RESUME(0x3B4C)
        RUN(4);
        r[S7] = kAckPolls;
    RESUME(0x3B5C)
        r[V0] = LOAD32(kIStat);
    RESUME(0x3B60)
        RUN(3);
        JUMP_IF((r[V0] & kSerialIrq) == 0, 0x3D9C);
    NOT_TAKEN(0x3B6C)
        STORE8(kSioData, 0x42);
        RUN(1);
        r[A0] = 25;
        CALL(kSpinDelay, 0x3B74);
    RESUME(0x3B74)
        RUN(1);
        PAD_ACKNOWLEDGE();
    RESUME(0x3B8C)
        r[V0] = LOAD16U(kSioStat);
        RUN(3);
        GOTO_IF((r[V0] & kRxReady) == 0, 0x3B8C);
    NOT_TAKEN(0x3B9C)
        RUN(2);
    RESUME(0x3BA4)
        r[V0] = LOAD8U(kSioData);
        RUN(1);
        STORE8(r[S1] + 1, r[V0]);
        RUN(2);
        r[S5] = r[V0] & 0x0F;
    RESUME(0x3BB8)
        RUN(2);
        if (r[S5] == 0)
            r[S5] = 16;
        RUN(4);
        r[S7] = kAckPolls;
    RESUME(0x3BD0)
        RUN(1);
    RESUME(0x3BD4)
        r[V0] = LOAD32(kIStat);
    RESUME(0x3BD8)
        RUN(3);
        JUMP_IF((r[V0] & kSerialIrq) == 0, 0x3DD8);
    NOT_TAKEN(0x3BE4)
        STORE8(kSioData, 0x00);
        RUN(1);
        r[A0] = 20;
        CALL(kSpinDelay, 0x3BEC);
    RESUME(0x3BEC)
        RUN(5);
        FALL_THROUGH(0x3C00);
    ROUTINE_END
}

// The acknowledge of the 0x00, in three bodies: the control register read, bit 4 set, I_STAT.
BIOS_ROUTINE(VireZAZI, 00003C00, 2)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(kSioCtrl);
        RUN(1);
        FALL_THROUGH(0x3C08);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C08, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(kSioCtrl, r[V0] | kCtrlAcknowledge);
        FALL_THROUGH(0x3C10);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C10, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kIStat, kAckClear);
        FALL_THROUGH(0x3C18);
    ROUTINE_END
}

// Wait for the marker byte.
BIOS_ROUTINE(VireZAZI, 00003C18, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(kSioStat);
        RUN(3);
        GOTO_IF((r[V0] & kRxReady) == 0, ENTRY);
        FALL_THROUGH(0x3C28);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C28, 2, 0x3C2C)
{
    ROUTINE_BEGIN
        RUN(1);
    RESUME(0x3C2C)
        r[V0] = LOAD8U(kSioData);
        FALL_THROUGH(0x3C30);
    ROUTINE_END
}

// The marker must be 0x5A, else the exchange fails.
BIOS_ROUTINE(VireZAZI, 00003C30, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] != 0x5A, 0x3DA4);
        FALL_THROUGH(0x3C38);
    ROUTINE_END
}

// n halfwords are 2n bytes: the end of the data area, the data pointer at the buffer.
BIOS_ROUTINE(VireZAZI, 00003C38, 2, 0x3C3C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S5] <<= 1;
    RESUME(0x3C3C)
        RUN(1);
        r[S5] += r[S1];
        r[S6] = r[S1];
        FALL_THROUGH(0x3C40);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C40, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S7] = kAckPolls;
        r[FP] = kIoBase;
        FALL_THROUGH(0x3C48);
    ROUTINE_END
}

// The acknowledge wait before the first byte of a pair (its countdown at 0x3DE8).
BIOS_ROUTINE(VireZAZI, 00003C48, 1)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kIStat);
        FALL_THROUGH(0x3C4C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C4C, 5, not_taken(0x3C58), 0x3C5C)
{
    ROUTINE_BEGIN
        RUN(3);
        JUMP_IF((r[V0] & kSerialIrq) == 0, 0x3DE8);
    NOT_TAKEN(0x3C58)
        RUN(1);
    RESUME(0x3C5C)
        RUN(1);
        FALL_THROUGH(0x3C60);
    ROUTINE_END
}

// The pair's first output byte: as stored (masked), or converted to 0/1 at 0x3E00.
BIOS_ROUTINE(VireZAZI, 00003C60, 4)
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kPadOutMode);
        r[V0] = LOAD8U(r[S3] + 1);
        RUN(2);
        const bool convert = r[T0] == 0;
        if (!convert)
            r[V0] &= r[S4];
        JUMP_IF(convert, 0x3E00);
        FALL_THROUGH(0x3C70);
    ROUTINE_END
}

// A pair: the first byte sent and its reply stored (an acknowledge before the reply byte
// fails the exchange), the second sent and its reply stored; after the last pair the
// buffer is marked answered and the port released.
BIOS_ROUTINE(VireZAZI, 00003C70, 75, 0x3C74, 0x3C80, 0x3C94, label(0x3CA4), 0x3CB4, label(0x3CC4), 0x3CC8, 0x3CD8,
             0x3CEC, not_taken(0x3CFC), 0x3D00, 0x3D10, 0x3D1C, 0x3D34, not_taken(0x3D44), 0x3D48, 0x3D58,
             not_taken(0x3D60))
{
    ROUTINE_BEGIN
        STORE8(kSioData, r[V0]);
    RESUME(0x3C74)
        RUN(3);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3C80);
    RESUME(0x3C80)
        PAD_ACKNOWLEDGE();
    RESUME(0x3C94)
        r[V0] = LOAD16U(kSioStat);
        RUN(3);
        JUMP((r[V0] & kRxReady) != 0 ? 0x3CC8 : 0x3E14);
    LABEL(0x3CA4)  // words after the jump: no path runs them
        RUN(4);
        RETURN();
    RESUME(0x3CB4)
        r[V0] = LOAD16U(kSioStat);
        RUN(3);
        JUMP((r[V0] & kRxReady) == 0 ? 0x3CB4 : 0x3DA4);
    LABEL(0x3CC4)  // the word after the jump: no path runs it
        RUN(1);
        RETURN();
    RESUME(0x3CC8)
        r[V0] = LOAD8U(kSioData);
        RUN(1);
        STORE8(r[S6] + 2, r[V0]);
        RUN(1);
    RESUME(0x3CD8)
        RUN(5);
        r[S7] = kAckPolls;
    RESUME(0x3CEC)
        r[V0] = LOAD32(kIStat);
        RUN(3);
        JUMP_IF((r[V0] & kSerialIrq) == 0, 0x3E40);
    NOT_TAKEN(0x3CFC)
        RUN(1);
    RESUME(0x3D00)
        r[T0] = LOAD32(kPadOutMode);
        r[V0] = LOAD8U(r[S3] + 2);
        RUN(2);
        const bool convert = r[T0] == 0;
        if (!convert)
            r[V0] &= r[S4];
        JUMP_IF(convert, 0x3E58);
    RESUME(0x3D10)
        STORE8(kSioData, r[V0]);
        RUN(2);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3D1C);
    RESUME(0x3D1C)
        RUN(1);
        PAD_ACKNOWLEDGE();
    RESUME(0x3D34)
        r[V0] = LOAD16U(kSioStat);
        RUN(3);
        GOTO_IF((r[V0] & kRxReady) == 0, 0x3D34);
    NOT_TAKEN(0x3D44)
        RUN(1);
    RESUME(0x3D48)
        RUN(1);
        r[S6] += 2;
        r[V0] = LOAD8U(kSioData);
        RUN(1);
        STORE8(r[S6] + 1, r[V0]);
    RESUME(0x3D58)
        RUN(2);
        r[S3] += 2;
        JUMP_IF(r[S6] != r[S5], 0x3DF8);
    NOT_TAKEN(0x3D60)
        r[T0] = LOAD32(r[T9]);
        STORE8(r[T0], 0);
        STORE16(kSioCtrl, 0);
        PAD_RESTORE_FRAME();
        RUN(2);
        r[SP] += kFrameBytes;
        RETURN();
    ROUTINE_END
}

// The countdown of the wait before 0x42, and the failure exit: the registers restored and
// the failure routine, which returns to the exchange's caller.
BIOS_ROUTINE(VireZAZI, 00003D9C, 15, 0x3DA4)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S7] -= 1;
        JUMP_IF(r[S7] != 0, 0x3B5C);
    RESUME(0x3DA4)
        RUN(1);
        r[A0] = r[S0];
        PAD_RESTORE_FRAME();
        RUN(2);
        r[SP] += kFrameBytes;
        JUMP(kPadReadFail);
    ROUTINE_END
}

// The countdown of the wait before 0x00.
BIOS_ROUTINE(VireZAZI, 00003DD8, 4, 0x3DE0)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S7] -= 1;
        JUMP_IF(r[S7] != 0, 0x3BD0);
    RESUME(0x3DE0)
        RUN(2);
        JUMP(0x3DA4);
    ROUTINE_END
}

// The countdown of the wait before a pair's first byte, the next pair, the 0/1 conversion of
// a pair's first byte, the early-acknowledge test, the countdown before a pair's second byte.
BIOS_ROUTINE(VireZAZI, 00003DE8, 25, 0x3DF0, 0x3DF8, 0x3E00, 0x3E08, 0x3E14, not_taken(0x3E24), 0x3E28, 0x3E2C,
             label(0x3E34), 0x3E40, 0x3E48)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S7] -= 1;
        JUMP_IF(r[S7] != 0, 0x3C48);
    RESUME(0x3DF0)
        RUN(2);
        JUMP(0x3DA4);
    RESUME(0x3DF8)
        RUN(2);
        r[S7] = kAckPolls;
        JUMP(0x3C48);
    RESUME(0x3E00)
        RUN(2);
        GOTO_IF(r[S4] == 0, 0x3E28);
    RESUME(0x3E08)
        RUN(3);
        r[V0] = r[V0] != 0 ? 1 : 0;
        JUMP(0x3C70);
    RESUME(0x3E14)
        r[T1] = LOAD32(kIStat);
        RUN(3);
        JUMP_IF((r[T1] & kSerialIrq) != 0, 0x3CB4);
    NOT_TAKEN(0x3E24)
        RUN(1);
        JUMP(0x3C94);
    RESUME(0x3E28)
        RUN(1);
        r[V0] = 0;
    RESUME(0x3E2C)
        RUN(2);
        JUMP(0x3C70);
    LABEL(0x3E34)  // words after the jump: no path runs them
        RUN(3);
        RETURN();
    RESUME(0x3E40)
        RUN(2);
        r[S7] -= 1;
        JUMP_IF(r[S7] != 0, 0x3CEC);
    RESUME(0x3E48)
        RUN(1);
        FALL_THROUGH(0x3E4C);
    ROUTINE_END
}

// The end of that countdown (the failure exit), and the 0/1 conversion of a pair's second
// byte.
BIOS_ROUTINE(VireZAZI, 00003E4C, 8, 0x3E50, 0x3E58, 0x3E60)
{
    ROUTINE_BEGIN
        RUN(1);
    RESUME(0x3E50)
        RUN(2);
        JUMP(0x3DA4);
    RESUME(0x3E58)
        RUN(2);
        r[V0] = (r[S4] != 0 && r[V0] != 0) ? 1 : 0;
    RESUME(0x3E60)
        RUN(3);
        JUMP(0x3D10);
    ROUTINE_END
}
