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
        k.addiu(T2, ZERO, 0xA0);
        JR(T2, k.addiu(T1, ZERO, 0x3F));
    ROUTINE_END
}

// The spin delay: the count kept in the caller's first frame word, loaded twice and stored
// back decremented until the loaded value was 0 (count + 1 passes); its time is the
// memory's, not a clock's.
BIOS_ROUTINE(VireZAZI, 00002B20, 15, 0x2B3C, 0x2B54)
{
    ROUTINE_BEGIN
        k.sw(A0, SP, 0);
        k.nop();
        k.nop();
        k.nop();
        k.nop();
        k.nop();
        k.nop();
    RESUME(0x2B3C)
        k.lw(V0, SP, 0);
        k.lw(V1, SP, 0);
        k.nop();
        k.addiu(V1, V1, -1);
        BRANCH(k.bne(V0, ZERO), 0x2B3C, k.sw(V1, SP, 0));
    RESUME(0x2B54)
        JR(RA, k.nop());
    ROUTINE_END
}

// The vertical-blank check of the pad node: 1 when the vertical blank is enabled in I_MASK
// and pending in I_STAT, else 0; nothing acknowledged.
BIOS_ROUTINE(VireZAZI, 0000371C, 11, 0x3734, 0x3740)
{
    ROUTINE_BEGIN
        k.run(1);
        r[V1] = kIoBaseKseg1;
        r[V0] = k.load32(kIMask);
        k.run(2);
        if ((r[V0] & 1) == 0) {
            k.run(1);
            r[V0] = 0;
            GOTO(0x3740);
        }
        k.run(2);
    RESUME(0x3734)
        r[V0] = k.load32(kIStat);
        k.run(2);
        r[V0] &= 1;
    RESUME(0x3740)
        k.run(2);
        RETURN();
    ROUTINE_END
}

// The exchange's failure exit, entered by a jump with a0 = port and the exchange's caller in
// ra: the port's input buffer marked unanswered, the port's select line pulsed for a short
// delay when asked, the port released.
BIOS_ROUTINE(VireZAZI, 00003748, 30, 0x3778, 0x3784, 0x3788, 0x3798, 0x37B0)
{
    ROUTINE_BEGIN
        k.run(3);
        r[T0] = kPadInBuffer + (r[A0] << 2);
        r[T0] = k.load32(r[T0]);
        k.run(1);
        k.store8(r[T0], 0xFF);
        r[V0] = k.load32(kPadFailPulse);
        k.run(2);
        if (r[V0] == 0) {
            k.run(1);
            GOTO(0x37B0);
        }
        k.run(2);
        r[SP] -= 24;
        k.store32(r[SP] + 20, r[RA]);
    RESUME(0x3778)
        k.run(3);
        r[V0] = kCtrlSelect;
        if (r[A0] == 0)
            GOTO(0x3788);
    RESUME(0x3784)
        k.run(1);
        r[V0] = kCtrlSecondPort | kCtrlSelect;
    RESUME(0x3788)
        k.store16(kSioCtrl, r[V0]);
        k.run(3);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3798);
    RESUME(0x3798)
        k.store16(kSioCtrl, 0);
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 24;
        RETURN();
    RESUME(0x37B0)
        k.store16(kSioCtrl, 0);
        k.run(2);
        RETURN();
    ROUTINE_END
}

// The port reset: reset, baud reload, mode, then the port idle, each port's select line
// pulsed in turn with a delay after each step; the card driver's allow-new flag cleared.
BIOS_ROUTINE(VireZAZI, 000037C0, 20, 0x37F8, 0x3808)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.run(2);
        r[S0] = kIoBase;
        k.store16(kSioCtrl, kCtrlReset);
        k.run(1);
        k.store16(kSioBaud, kBaudReload);
        k.run(1);
        k.store16(kSioMode, kMode8Bits);
        k.store16(kSioCtrl, 0);
        k.run(3);
        r[A0] = 10;
        CALL(kSpinDelay, 0x37F8);
    RESUME(0x37F8)
        k.run(1);
        k.store16(kSioCtrl, kCtrlSelect);
        k.run(2);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3808);
    RESUME(0x3808)
        k.run(1);
        k.store16(kSioCtrl, kCtrlSecondPort | kCtrlSelect);
        FALL_THROUGH(0x3810);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003810, 9, 0x3818)
{
    ROUTINE_BEGIN
        k.run(2);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3818);
    RESUME(0x3818)
        k.store16(kSioCtrl, 0);
        k.store32(kCardAllowNewFlag, 0);
        r[RA] = k.load32(r[SP] + 20);
        r[S0] = k.load32(r[SP] + 16);
        k.run(1);
        r[V0] = 0;
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- The exchange with the controller on one port ----

// The acknowledge of a byte: control |= 0x10, then I_STAT bit 7 cleared (5 instructions).
#define PAD_ACKNOWLEDGE()                                                                                      \
    r[V0] = k.load16u(kSioCtrl);                                                                               \
    k.run(1);                                                                                                  \
    k.store16(kSioCtrl, r[V0] | kCtrlAcknowledge);                                                             \
    k.run(1);                                                                                                  \
    k.store32(kIStat, kAckClear)

// Steps 1-8 and the send of 0x00: frame, buffer marked, port selected and enabled, 0x01,
// 0x42 with the ID taken, 0x00 sent; each acknowledge awaited in the countdown bodies.
BIOS_ROUTINE(VireZAZI, 00003A4C, 109, 0x3AC4, 0x3AD4, 0x3AE8, 0x3AF0, 0x3B04, 0x3B1C, 0x3B38, 0x3B4C,
             0x3B5C, 0x3B60, 0x3B74, 0x3B8C, 0x3BA4, 0x3BB8, 0x3BD0, 0x3BD4, 0x3BD8, 0x3BEC)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= kFrameBytes;
        k.store32(r[SP] + 24, r[S0]);
        k.store32(r[SP] + 28, r[S1]);
        k.store32(r[SP] + 32, r[S2]);
        k.store32(r[SP] + 36, r[S3]);
        k.store32(r[SP] + 40, r[S4]);
        k.store32(r[SP] + 44, r[S5]);
        k.store32(r[SP] + 48, r[S6]);
        k.store32(r[SP] + 52, r[S7]);
        k.store32(r[SP] + 56, r[FP]);
        k.store32(r[SP] + 60, r[RA]);
        k.run(4);
        r[S0] = r[A0];
        r[T9] = kPadInBuffer + (r[A0] << 2);
        r[S1] = k.load32(r[T9]);
        k.run(2);
        r[S2] = (r[A0] * 0x2000) & 0xFFFF;
        k.run(1);
        k.store8(r[S1], 0xFF);
        k.run(2);
        k.store16(kSioCtrl, r[S2] | kCtrlSelect);
        r[S3] = k.load32(kPadOutBuffer + (r[S0] << 2));
        if (r[S3] != 0) {
            r[V0] = k.load8u(r[S3]);
        } else {
            k.run(1);
            r[V0] = 0;
        }
        k.run(1);
        r[S4] = r[V0] != 0 ? 0xFFFFFFFF : 0;
        k.load8u(kSioData);
        k.run(3);
        r[A0] = 40;
        CALL(kSpinDelay, 0x3AC4);
    RESUME(0x3AC4)
        k.run(2);
        k.store16(kSioCtrl, r[S2] | kCtrlExchange);
        k.run(1);
        r[FP] = kIoBase;
    RESUME(0x3AD4)
        r[V0] = k.load16u(kSioStat);
        k.run(2);
        if ((r[V0] & kTxReady) == 0) {
            k.run(1);
            GOTO(0x3AD4);
        }
        k.run(2);
    RESUME(0x3AE8)
        k.store32(kSelectBit, r[S2]);
        k.run(1);
    RESUME(0x3AF0)
        k.run(1);
        k.store8(kSioData, 0x01);
        k.run(3);
        r[A0] = 20;
        CALL(kSpinDelay, 0x3B04);
    RESUME(0x3B04)
        k.run(1);
        PAD_ACKNOWLEDGE();
    RESUME(0x3B1C)
        r[V0] = k.load16u(kSioStat);
        k.run(2);
        if ((r[V0] & kRxReady) == 0) {
            k.run(1);
            GOTO(0x3B1C);
        }
        k.run(4);
    RESUME(0x3B38)
        k.load8u(kSioData);
        k.run(4);
        r[A0] = 40;
        CALL(kSpinDelay, 0x3B4C);
    RESUME(0x3B4C)
        k.run(4);
        r[S7] = kAckPolls;
    RESUME(0x3B5C)
        r[V0] = k.load32(kIStat);
    RESUME(0x3B60)
        k.run(2);
        if ((r[V0] & kSerialIrq) == 0) {
            k.run(1);
            JUMP(0x3D9C);
        }
        k.run(1);
        k.store8(kSioData, 0x42);
        k.run(1);
        r[A0] = 25;
        CALL(kSpinDelay, 0x3B74);
    RESUME(0x3B74)
        k.run(1);
        PAD_ACKNOWLEDGE();
    RESUME(0x3B8C)
        r[V0] = k.load16u(kSioStat);
        k.run(2);
        if ((r[V0] & kRxReady) == 0) {
            k.run(1);
            GOTO(0x3B8C);
        }
        k.run(3);
    RESUME(0x3BA4)
        r[V0] = k.load8u(kSioData);
        k.run(1);
        k.store8(r[S1] + 1, r[V0]);
        k.run(2);
        r[S5] = r[V0] & 0x0F;
    RESUME(0x3BB8)
        k.run(2);
        if (r[S5] == 0)
            r[S5] = 16;
        k.run(4);
        r[S7] = kAckPolls;
    RESUME(0x3BD0)
        k.run(1);
    RESUME(0x3BD4)
        r[V0] = k.load32(kIStat);
    RESUME(0x3BD8)
        k.run(2);
        if ((r[V0] & kSerialIrq) == 0) {
            k.run(1);
            JUMP(0x3DD8);
        }
        k.run(1);
        k.store8(kSioData, 0x00);
        k.run(1);
        r[A0] = 20;
        CALL(kSpinDelay, 0x3BEC);
    RESUME(0x3BEC)
        k.run(5);
        FALL_THROUGH(0x3C00);
    ROUTINE_END
}

// The acknowledge of the 0x00, in three bodies: the control register read, bit 4 set, I_STAT.
BIOS_ROUTINE(VireZAZI, 00003C00, 2)
{
    ROUTINE_BEGIN
        r[V0] = k.load16u(kSioCtrl);
        k.run(1);
        FALL_THROUGH(0x3C08);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C08, 2)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store16(kSioCtrl, r[V0] | kCtrlAcknowledge);
        FALL_THROUGH(0x3C10);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C10, 2)
{
    ROUTINE_BEGIN
        k.run(1);
        k.store32(kIStat, kAckClear);
        FALL_THROUGH(0x3C18);
    ROUTINE_END
}

// Wait for the marker byte.
BIOS_ROUTINE(VireZAZI, 00003C18, 4)
{
    ROUTINE_BEGIN
        r[V0] = k.load16u(kSioStat);
        k.run(2);
        if ((r[V0] & kRxReady) == 0) {
            k.run(1);
            GOTO(ENTRY);
        }
        k.run(1);
        FALL_THROUGH(0x3C28);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C28, 2, 0x3C2C)
{
    ROUTINE_BEGIN
        k.run(1);
    RESUME(0x3C2C)
        r[V0] = k.load8u(kSioData);
        FALL_THROUGH(0x3C30);
    ROUTINE_END
}

// The marker must be 0x5A, else the exchange fails.
BIOS_ROUTINE(VireZAZI, 00003C30, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        if (r[V0] != 0x5A)
            JUMP(0x3DA4);
        FALL_THROUGH(0x3C38);
    ROUTINE_END
}

// n halfwords are 2n bytes: the end of the data area, the data pointer at the buffer.
BIOS_ROUTINE(VireZAZI, 00003C38, 2, 0x3C3C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[S5] <<= 1;
    RESUME(0x3C3C)
        k.run(1);
        r[S5] += r[S1];
        r[S6] = r[S1];
        FALL_THROUGH(0x3C40);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C40, 2)
{
    ROUTINE_BEGIN
        k.run(2);
        r[S7] = kAckPolls;
        r[FP] = kIoBase;
        FALL_THROUGH(0x3C48);
    ROUTINE_END
}

// The acknowledge wait before the first byte of a pair (its countdown at 0x3DE8).
BIOS_ROUTINE(VireZAZI, 00003C48, 1)
{
    ROUTINE_BEGIN
        r[V0] = k.load32(kIStat);
        FALL_THROUGH(0x3C4C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003C4C, 5, 0x3C5C)
{
    ROUTINE_BEGIN
        k.run(2);
        if ((r[V0] & kSerialIrq) == 0) {
            k.run(1);
            JUMP(0x3DE8);
        }
        k.run(2);
    RESUME(0x3C5C)
        k.run(1);
        FALL_THROUGH(0x3C60);
    ROUTINE_END
}

// The pair's first output byte: as stored (masked), or converted to 0/1 at 0x3E00.
BIOS_ROUTINE(VireZAZI, 00003C60, 4)
{
    ROUTINE_BEGIN
        r[T0] = k.load32(kPadOutMode);
        r[V0] = k.load8u(r[S3] + 1);
        k.run(1);
        if (r[T0] == 0) {
            k.run(1);
            JUMP(0x3E00);
        }
        k.run(1);
        r[V0] &= r[S4];
        FALL_THROUGH(0x3C70);
    ROUTINE_END
}

// A pair: the first byte sent and its reply stored (an acknowledge before the reply byte
// fails the exchange), the second sent and its reply stored; after the last pair the
// buffer is marked answered and the port released.
BIOS_ROUTINE(VireZAZI, 00003C70, 75, 0x3C74, 0x3C80, 0x3C94, 0x3CB4, 0x3CC8, 0x3CD8, 0x3CEC, 0x3D00, 0x3D10,
             0x3D1C, 0x3D34, 0x3D48, 0x3D58)
{
    ROUTINE_BEGIN
        k.store8(kSioData, r[V0]);
    RESUME(0x3C74)
        k.run(3);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3C80);
    RESUME(0x3C80)
        PAD_ACKNOWLEDGE();
    RESUME(0x3C94)
        r[V0] = k.load16u(kSioStat);
        k.run(2);
        if ((r[V0] & kRxReady) != 0) {
            k.run(1);
            GOTO(0x3CC8);
        }
        k.run(1);
        JUMP(0x3E14);
    RESUME(0x3CB4)
        r[V0] = k.load16u(kSioStat);
        k.run(2);
        if ((r[V0] & kRxReady) == 0) {
            k.run(1);
            GOTO(0x3CB4);
        }
        k.run(1);
        JUMP(0x3DA4);
    RESUME(0x3CC8)
        r[V0] = k.load8u(kSioData);
        k.run(1);
        k.store8(r[S6] + 2, r[V0]);
        k.run(1);
    RESUME(0x3CD8)
        k.run(5);
        r[S7] = kAckPolls;
    RESUME(0x3CEC)
        r[V0] = k.load32(kIStat);
        k.run(3);
        if ((r[V0] & kSerialIrq) == 0)
            JUMP(0x3E40);
        k.run(1);
    RESUME(0x3D00)
        r[T0] = k.load32(kPadOutMode);
        r[V0] = k.load8u(r[S3] + 2);
        k.run(1);
        if (r[T0] == 0) {
            k.run(1);
            JUMP(0x3E58);
        }
        k.run(1);
        r[V0] &= r[S4];
    RESUME(0x3D10)
        k.store8(kSioData, r[V0]);
        k.run(2);
        r[A0] = 10;
        CALL(kSpinDelay, 0x3D1C);
    RESUME(0x3D1C)
        k.run(1);
        PAD_ACKNOWLEDGE();
    RESUME(0x3D34)
        r[V0] = k.load16u(kSioStat);
        k.run(2);
        if ((r[V0] & kRxReady) == 0) {
            k.run(1);
            GOTO(0x3D34);
        }
        k.run(2);
    RESUME(0x3D48)
        k.run(1);
        r[S6] += 2;
        r[V0] = k.load8u(kSioData);
        k.run(1);
        k.store8(r[S6] + 1, r[V0]);
    RESUME(0x3D58)
        k.run(2);
        r[S3] += 2;
        if (r[S6] != r[S5])
            JUMP(0x3DF8);
        r[T0] = k.load32(r[T9]);
        k.store8(r[T0], 0);
        k.store16(kSioCtrl, 0);
        r[S0] = k.load32(r[SP] + 24);
        r[S1] = k.load32(r[SP] + 28);
        r[S2] = k.load32(r[SP] + 32);
        r[S3] = k.load32(r[SP] + 36);
        r[S4] = k.load32(r[SP] + 40);
        r[S5] = k.load32(r[SP] + 44);
        r[S6] = k.load32(r[SP] + 48);
        r[S7] = k.load32(r[SP] + 52);
        r[FP] = k.load32(r[SP] + 56);
        r[RA] = k.load32(r[SP] + 60);
        k.run(2);
        r[SP] += kFrameBytes;
        RETURN();
    ROUTINE_END
}

// The countdown of the wait before 0x42, and the failure exit: the registers restored and
// the failure routine, which returns to the exchange's caller.
BIOS_ROUTINE(VireZAZI, 00003D9C, 15, 0x3DA4)
{
    ROUTINE_BEGIN
        k.run(2);
        r[S7] -= 1;
        if (r[S7] != 0)
            JUMP(0x3B5C);
    RESUME(0x3DA4)
        k.run(1);
        r[A0] = r[S0];
        r[S0] = k.load32(r[SP] + 24);
        r[S1] = k.load32(r[SP] + 28);
        r[S2] = k.load32(r[SP] + 32);
        r[S3] = k.load32(r[SP] + 36);
        r[S4] = k.load32(r[SP] + 40);
        r[S5] = k.load32(r[SP] + 44);
        r[S6] = k.load32(r[SP] + 48);
        r[S7] = k.load32(r[SP] + 52);
        r[FP] = k.load32(r[SP] + 56);
        r[RA] = k.load32(r[SP] + 60);
        k.run(2);
        r[SP] += kFrameBytes;
        JUMP(kPadReadFail);
    ROUTINE_END
}

// The countdown of the wait before 0x00.
BIOS_ROUTINE(VireZAZI, 00003DD8, 4, 0x3DE0)
{
    ROUTINE_BEGIN
        k.run(2);
        r[S7] -= 1;
        if (r[S7] != 0)
            JUMP(0x3BD0);
    RESUME(0x3DE0)
        k.run(2);
        JUMP(0x3DA4);
    ROUTINE_END
}

// The countdown of the wait before a pair's first byte, the next pair, the 0/1 conversion of
// a pair's first byte, the early-acknowledge test, the countdown before a pair's second byte.
BIOS_ROUTINE(VireZAZI, 00003DE8, 25, 0x3DF0, 0x3DF8, 0x3E00, 0x3E08, 0x3E14, 0x3E28, 0x3E2C, 0x3E40, 0x3E48)
{
    ROUTINE_BEGIN
        k.run(2);
        r[S7] -= 1;
        if (r[S7] != 0)
            JUMP(0x3C48);
    RESUME(0x3DF0)
        k.run(2);
        JUMP(0x3DA4);
    RESUME(0x3DF8)
        k.run(2);
        r[S7] = kAckPolls;
        JUMP(0x3C48);
    RESUME(0x3E00)
        k.run(2);
        if (r[S4] == 0)
            GOTO(0x3E28);
    RESUME(0x3E08)
        k.run(3);
        r[V0] = r[V0] != 0 ? 1 : 0;
        JUMP(0x3C70);
    RESUME(0x3E14)
        r[T1] = k.load32(kIStat);
        k.run(3);
        if ((r[T1] & kSerialIrq) != 0)
            JUMP(0x3CB4);
        k.run(1);
        JUMP(0x3C94);
    RESUME(0x3E28)
        k.run(1);
        r[V0] = 0;
    RESUME(0x3E2C)
        k.run(2);
        JUMP(0x3C70);
    RESUME(0x3E40)
        k.run(2);
        r[S7] -= 1;
        if (r[S7] != 0)
            JUMP(0x3CEC);
    RESUME(0x3E48)
        k.run(1);
        FALL_THROUGH(0x3E4C);
    ROUTINE_END
}

// The end of that countdown (the failure exit), and the 0/1 conversion of a pair's second
// byte.
BIOS_ROUTINE(VireZAZI, 00003E4C, 8, 0x3E50, 0x3E58, 0x3E60)
{
    ROUTINE_BEGIN
        k.run(1);
    RESUME(0x3E50)
        k.run(2);
        JUMP(0x3DA4);
    RESUME(0x3E58)
        k.run(2);
        r[V0] = (r[S4] != 0 && r[V0] != 0) ? 1 : 0;
    RESUME(0x3E60)
        k.run(3);
        JUMP(0x3D10);
    ROUTINE_END
}
