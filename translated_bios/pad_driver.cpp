// The controller driver's kernel calls and its vertical-blank routine: set-up of the two
// input buffers and of the driver's queue node, start (port reset, node at the head of
// queue 2, vertical blank enabled, its acknowledge taken from the kernel) and stop, the
// acknowledge hand-over to the game, the output buffers, the button word rebuilt from the
// input buffers, and the routine every vertical blank runs: both controllers read, the
// button word rebuilt, the vertical blank acknowledged, and the memory-card driver's frame
// clock (card events taken back, a transfer timed out or the next request started).
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
constexpr u32 kPadTypeRefused = 0x10000001;
constexpr u32 kPadTypeFirst = 0x20000000;
constexpr u32 kIdDigital = 0x41;
constexpr u32 kIdAnalogStick = 0x23;
constexpr u32 kStickThreshold = 16;
constexpr u32 kVblankAckClear = 0xFFFFFFFE;
constexpr u32 kEventBase = 0xF0000000;
} // namespace

// ---- Kernel calls ----

// B0:5Bh: the previous pad acknowledge flag back, the new one stored.
BIOS_ROUTINE(VireZAZI, 000040A0, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kPadAckFlag);
        RUN(1);
        STORE32(kPadAckFlag, r[A0]);
        RETURN();
    ROUTINE_END
}

// The two output buffers recorded (a0 port 0, a2 port 1); v0 is left at the first word's
// address.
BIOS_ROUTINE(VireZAZI, 000040B0, 5)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = kPadOutBuffer;
        STORE32(kPadOutBuffer, r[A0]);
        RUN(1);
        STORE32(kPadOutBuffer + 4, r[A2]);
        RETURN();
    ROUTINE_END
}

// The input buffers recorded and cleared (a0/a1 port 0 address and length, a2/a3 port 1),
// the button word and output buffers forgotten, the pad node filled, polling on; v0 = 1.
BIOS_ROUTINE(VireZAZI, 000040C4, 61, 0x40F8, not_taken(0x4120), not_taken(0x4128), 0x412C, 0x4134, 0x4138,
             0x4148, 0x4150, 0x4158, 0x415C, 0x416C, label(0x4198))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 40, r[A2]);
        STORE32(r[SP] + 44, r[A3]);
        RUN(7);
        r[S1] = r[A1];
        r[S0] = r[A0];
        r[A0] = kPadBuffersText;
        r[A1] = kPadBuffersArgument;
        CALL(kPrintfStub, 0x40F8);
    RESUME(0x40F8)
        RUN(1);
        STORE32(kButtonWordAddress, 0);
        STORE32(kPadOutBuffer, 0);
        STORE32(kPadOutBuffer + 4, 0);
        STORE32(kPadInBuffer, r[S0]);
        r[A2] = LOAD32(r[SP] + 40);
        RUN(1);
        STORE32(kPadInBuffer + 4, r[A2]);
        RUN(2);
        GOTO_IF(r[S0] == 0, 0x4138);
    NOT_TAKEN(0x4120)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S1]) <= 0, 0x4138);
    NOT_TAKEN(0x4128)
        RUN(1);
        r[V0] = r[S0] + r[S1];
    RESUME(0x412C)
        STORE8(r[S0], 0);
        RUN(1);
        r[S0] += 1;
        GOTO_IF(r[S0] != r[V0], 0x412C);
    RESUME(0x4134)
        RUN(1);
    RESUME(0x4138)
        r[A2] = LOAD32(r[SP] + 40);
        r[A3] = LOAD32(r[SP] + 44);
        RUN(2);
        GOTO_IF(r[A2] == 0, 0x415C);
    RESUME(0x4148)
        RUN(2);
        r[V1] = r[A2] + r[A3];
        GOTO_IF(static_cast<i32>(r[A3]) <= 0, 0x415C);
    RESUME(0x4150)
        STORE8(r[A2], 0);
        RUN(1);
        r[A2] += 1;
    RESUME(0x4158)
        RUN(1);
        GOTO_IF(r[A2] != r[V1], 0x4150);
    RESUME(0x415C)
        RUN(1);
        STORE32(kPadNode, 0);
        RUN(1);
        STORE32(kPadNode + 4, kVblankHandler);
    RESUME(0x416C)
        RUN(1);
        STORE32(kPadNode + 8, kPadVblankCheck);
        STORE32(kPadNode + 12, 0);
        RUN(1);
        STORE32(kPadPollFlag, 1);
        r[RA] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(3);
        r[V0] = 1;
        r[SP] += 32;
        RETURN();
    LABEL(0x4198)  // the range's words after the return: no path runs them
        RUN(8);
        RETURN();
    ROUTINE_END
}

// The start: port reset; in a critical section the node moved to the head of queue 2, a
// pending vertical blank acknowledged and the line enabled, the acknowledge taken from the
// kernel's own vertical-blank service.
BIOS_ROUTINE(VireZAZI, 000041B8, 31, 0x41C8, 0x41E0, 0x41EC, 0x421C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        STORE32(r[SP] + 16, r[S0]);
        CALL(kSioReset, 0x41C8);
    RESUME(0x41C8)
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(4);
        r[A0] = 2;
        r[A1] = kPadNode;
        CALL(kQueueRemove, 0x41E0);
    RESUME(0x41E0)
        RUN(3);
        r[A0] = 2;
        r[A1] = kPadNode;
        CALL(kQueueInsert, 0x41EC);
    RESUME(0x41EC)
        RUN(2);
        STORE32(kIStat, kVblankAckClear);
        r[V0] = LOAD32(kIMask);
        RUN(2);
        STORE32(kIMask, r[V0] | 1);
        RUN(4);
        r[A0] = 3;
        r[A1] = 0;
        STORE32(kPadAckFlag, 1);
        CALL(kAckTableSwap, 0x421C);
    RESUME(0x421C)
        RUN(1);
        r[A0] = 2;
        SYSCALL();
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// B0:14h: in a critical section the acknowledge given back to the kernel and the node out of
// queue 2.
BIOS_ROUTINE(VireZAZI, 00004234, 17, 0x4250, 0x4260)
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
        CALL(kAckTableSwap, 0x4250);
    RESUME(0x4250)
        RUN(4);
        r[A0] = 2;
        r[A1] = kPadNode;
        CALL(kQueueRemove, 0x4260);
    RESUME(0x4260)
        RUN(1);
        r[A0] = 2;
        SYSCALL();
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// One input buffer into one halfword of the button word: only a complete answer (status 0)
// of ID 0x41 or 0x23 writes it; the two data bytes swapped, and for 0x23 the two analog
// bytes turned into bits 6 and 7.
BIOS_ROUTINE(VireZAZI, 00004428, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A1]);
        RUN(3);
        JUMP_IF(r[V0] != 0, 0x447C);
        FALL_THROUGH(0x4438);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004438, 2)
{
    ROUTINE_BEGIN
        r[A2] = LOAD8U(r[A1] + 1);
        RUN(1);
        FALL_THROUGH(0x4440);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004440, 34, 0x444C, 0x4454, not_taken(0x4470), 0x4478, 0x447C, 0x4484, 0x449C, 0x44A8, not_taken(0x44B8),
             0x44BC)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = kIdDigital;
        GOTO_IF(r[A2] == kIdDigital, 0x4454);
    RESUME(0x444C)
        RUN(2);
        GOTO_IF(r[A2] != kIdAnalogStick, 0x447C);
    RESUME(0x4454)
        r[V1] = LOAD16U(r[A1] + 2);
        RUN(6);
        r[V0] = (r[V1] >> 8) + (r[V1] << 8);
        GOTO_IF(r[A2] != kIdDigital, 0x4484);
    NOT_TAKEN(0x4470)
        RUN(2);
    RESUME(0x4478)
        STORE16(r[A0], r[V0]);
    RESUME(0x447C)
        RUN(2);
        RETURN();
    RESUME(0x4484)
        RUN(1);
        r[V0] |= 0x07C7;
        STORE16(r[A0], r[V0]);
        r[V1] = LOAD8U(r[A1] + 5);
        RUN(3);
        GOTO_IF(r[V1] <= kStickThreshold, 0x44A8);
    RESUME(0x449C)
        RUN(2);
        STORE16(r[A0], (r[V0] & 0xFFFFFFBF) | 0x0787);
    RESUME(0x44A8)
        r[V1] = LOAD8U(r[A1] + 6);
        RUN(3);
        GOTO_IF(r[V1] <= kStickThreshold, 0x447C);
    NOT_TAKEN(0x44B8)
        r[V0] = LOAD16U(r[A0]);
    RESUME(0x44BC)
        RUN(2);
        STORE16(r[A0], r[V0] & 0xFF7F);
        RETURN();
    ROUTINE_END
}

// B0:15h: the type checked (0x20000000 and 0x20000001 accepted), both input buffers set up
// at their fixed places, the button word's address recorded, the driver started; v0 = 2,
// or 0 for a refused type.
BIOS_ROUTINE(VireZAZI, 000044C8, 55, 0x44F8, 0x4508, 0x451C, 0x452C, 0x453C, 0x4550, 0x455C, 0x4560, 0x4578,
             0x4584, 0x458C, 0x459C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 4, r[A1]);
        STORE32(r[SP] + 8, r[A2]);
        STORE32(r[SP] + 12, r[A3]);
        RUN(4);
        GOTO_IF(r[A0] == kPadTypeRefused, 0x4578);
    RESUME(0x44F8)
        RUN(4);
        GOTO_IF(r[A0] - kPadTypeFirst >= 2, 0x458C);
    RESUME(0x4508)
        RUN(5);
        r[S0] = r[A1];
        r[A0] = kPadStartText;
        CALL(kPrintfStub, 0x451C);
    RESUME(0x451C)
        RUN(4);
        r[A0] = kPort0Input;
        r[A1] = 0xFF;
        r[A2] = kPadInputBytes;
        CALL(kByteFill, 0x452C);
    RESUME(0x452C)
        RUN(4);
        r[A0] = kPort1Input;
        r[A1] = 0xFF;
        r[A2] = kPadInputBytes;
        CALL(kByteFill, 0x453C);
    RESUME(0x453C)
        RUN(5);
        r[A0] = kPort0Input;
        r[A1] = kPadInputBytes;
        r[A2] = kPort1Input;
        r[A3] = kPadInputBytes;
        CALL(kPadInitBuffers, 0x4550);
    RESUME(0x4550)
        RUN(2);
        STORE32(kButtonWordAddress, r[S0]);
        CALL(kPadStart, 0x455C);
    RESUME(0x455C)
        RUN(1);
        r[V0] = 2;
    RESUME(0x4560)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    RESUME(0x4578)
        RUN(3);
        r[A0] = kPadTypeRefusedText;
        CALL(kPrintfStub, 0x4584);
    RESUME(0x4584)
        RUN(2);
        r[V0] = 0;
        GOTO(0x4560);
    RESUME(0x458C)
        RUN(4);
        r[A1] = r[A0];
        r[A0] = kPadTypeUnknownText;
        CALL(kPrintfStub, 0x459C);
    RESUME(0x459C)
        RUN(2);
        r[V0] = 0;
        GOTO(0x4560);
    ROUTINE_END
}

// B0:16h and the vertical blank: the button word set to 0xFFFFFFFF, then port 0 into its low
// half and port 1 into its high half; the word comes back in v0. With no word recorded
// (B0:16h before B0:15h) nothing is stored and 0xFFFFFFFF comes back: a store through the
// empty address would land on guest address 0.
BIOS_ROUTINE(VireZAZI, 000045A4, 18, not_taken(0x45B4), 0x45CC, 0x45DC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A3] = LOAD32(kButtonWordAddress);
        RUN(2);
        const bool none = r[A3] == 0;
        if (none)
            r[V0] = 0xFFFFFFFF;
        RETURN_IF(none);
    NOT_TAKEN(0x45B4)
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(4);
        r[A0] = r[A3];
        r[A1] = kPort0Input;
        STORE32(r[A3], 0xFFFFFFFF);
        CALL(kPadBufferToButtons, 0x45CC);
    RESUME(0x45CC)
        RUN(4);
        r[A0] = r[A3] + 2;
        r[A1] = kPort1Input;
        CALL(kPadBufferToButtons, 0x45DC);
    RESUME(0x45DC)
        r[V0] = LOAD32(r[A3]);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- The vertical-blank routine ----

// Controllers, button word, acknowledge; with the card driver started the card events
// taken back, then a transfer still active timed out, or the port switched and a waiting
// request there started.
BIOS_ROUTINE(VireZAZI, 00003E6C, 101, 0x3E88, 0x3E90, 0x3E98, 0x3EAC, 0x3EB4, 0x3EC8, 0x3ED8, 0x3EE0, 0x3EF4,
             0x3F00, 0x3F0C, 0x3F18, 0x3F24, 0x3F30, not_taken(0x3F44), 0x3F48, 0x3FA4, 0x3FB0, 0x3FC0, 0x3FDC, 0x3FF0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kPadPollFlag);
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S1]);
        RUN(1);
        STORE32(r[SP] + 20, r[S0]);
        GOTO_IF(r[V0] == 0, 0x3E98);
    RESUME(0x3E88)
        RUN(2);
        r[A0] = 0;
        CALL(kPadReadPort, 0x3E90);
    RESUME(0x3E90)
        RUN(2);
        r[A0] = 1;
        CALL(kPadReadPort, 0x3E98);
    RESUME(0x3E98)
        RUN(1);
        r[V0] = LOAD32(kButtonWordAddress);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x3EB4);
    RESUME(0x3EAC)
        RUN(2);
        CALL(kPadGetButtons, 0x3EB4);
    RESUME(0x3EB4)
        RUN(1);
        r[V0] = LOAD32(kAckSuppress);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x3EE0);
    RESUME(0x3EC8)
        r[V0] = LOAD32(kPadAckFlag);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x3EE0);
    RESUME(0x3ED8)
        RUN(1);
        STORE32(kIStat, kVblankAckClear);
    RESUME(0x3EE0)
        RUN(1);
        r[V0] = LOAD32(kCardDriverStarted);
        RUN(3);
        const bool stopped = r[V0] == 0;
        if (!stopped)
            r[S0] = kEventBase;
        GOTO_IF(stopped, 0x3FDC);
    RESUME(0x3EF4)
        RUN(3);
        r[A0] = r[S0] | 0x11;
        r[A1] = kCardSpecDone;
        CALL(kUndeliverEvent, 0x3F00);
    RESUME(0x3F00)
        RUN(3);
        r[A0] = r[S0] | 0x11;
        r[A1] = kCardSpecFailed;
        CALL(kUndeliverEvent, 0x3F0C);
    RESUME(0x3F0C)
        RUN(3);
        r[A0] = r[S0] | 0x11;
        r[A1] = kCardSpecTimeout;
        CALL(kUndeliverEvent, 0x3F18);
    RESUME(0x3F18)
        RUN(3);
        r[A0] = r[S0] | 0x11;
        r[A1] = kCardSpec200;
        CALL(kUndeliverEvent, 0x3F24);
    RESUME(0x3F24)
        RUN(3);
        r[A0] = r[S0] | 0x11;
        r[A1] = kCardSpecNewCard;
        CALL(kUndeliverEvent, 0x3F30);
    RESUME(0x3F30)
        RUN(1);
        r[V0] = LOAD32(kCardActive);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x3FF0);
    NOT_TAKEN(0x3F44)
        RUN(1);
    RESUME(0x3F48)
        // The timeout: the transfer ended, the serial interrupt acknowledged and disabled,
        // the port idle, the status byte 0x11, the hook and the event, the node out of
        // queue 1, then the port reset.
        RUN(1);
        STORE32(kCardActive, 0);
        STORE32(kCardState, 0);
        RUN(2);
        r[S1] = kIoBase;
        STORE32(kIStat, kSerialAckClear);
        r[V0] = LOAD32(kIMask);
        RUN(2);
        STORE32(kIMask, r[V0] & kSerialAckClear);
        STORE16(kSioCtrl, 0);
        STORE32(kCardAllowNewFlag, 0);
        r[V1] = LOAD32(kCardPort);
        RUN(4);
        STORE8(kCardStatus + r[V1], kCardTimedOut);
        STORE32(kCardReportPort, r[V1]);
        RUN(4);
        r[V0] = kA0Trampoline;
        r[A0] = kCardTimedOut;
        r[T1] = kA0CardTimeoutHook;
        CALL(r[V0], 0x3FA4);
    RESUME(0x3FA4)
        RUN(3);
        r[A0] = r[S0] | 0x11;
        r[A1] = kCardSpecTimeout;
        CALL(kDeliverEvent, 0x3FB0);
    RESUME(0x3FB0)
        RUN(4);
        r[A0] = 1;
        r[A1] = kCardNode;
        CALL(kQueueRemove, 0x3FC0);
    RESUME(0x3FC0)
        RUN(1);
        STORE16(kSioCtrl, 0x40);
        RUN(1);
        STORE16(kSioBaud, 0x88);
        RUN(1);
        STORE16(kSioMode, 0x0D);
        STORE16(kSioCtrl, 0);
    RESUME(0x3FDC)
        r[RA] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        RETURN();
    RESUME(0x3FF0)
        // No transfer: the other port is taken; v1 = the new port, v0 its status byte's
        // address.
        RUN(1);
        r[V1] = LOAD32(kCardPort);
        RUN(2);
        r[V1] = 1 - r[V1];
        r[V0] = kCardStatus + r[V1];
        FALL_THROUGH(0x4000);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004000, 1)
{
    ROUTINE_BEGIN
        STORE32(kCardPort, r[V1]);
        FALL_THROUGH(0x4004);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004004, 1)
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(r[V0]);
        FALL_THROUGH(0x4008);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004008, 1)
{
    ROUTINE_BEGIN
        OP(nop);
        FALL_THROUGH(0x400C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000400C, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] &= 1;
        FALL_THROUGH(0x4010);
    ROUTINE_END
}

// An idle port ends the run; otherwise the request's transfer words are set.
BIOS_ROUTINE(VireZAZI, 00004010, 4, 0x4018)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T1] = r[V1] << 2;
        JUMP_IF(r[T0] != 0, 0x3FDC);
    RESUME(0x4018)
        RUN(1);
        STORE32(kCardDataCount, 0);
        FALL_THROUGH(0x4020);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004020, 4)
{
    ROUTINE_BEGIN
        STORE32(kCardDataPhase, 0);
        RUN(3);
        r[T2] = kCardBuffer + r[T1];
        FALL_THROUGH(0x4030);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004030, 4)
{
    ROUTINE_BEGIN
        r[T2] = LOAD32(r[T2]);
        RUN(2);
        STORE32(kCardDataPtr, r[T2]);
        FALL_THROUGH(0x4040);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00004040, 3)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE32(kCardStatusPtr, kCardStatus + r[V1]);
        FALL_THROUGH(0x404C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 0000404C, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[T4] = kCardChecksum + r[T1];
        r[A1] = kCardNode;
        FALL_THROUGH(0x4060);
    ROUTINE_END
}

// The node put back at the head of queue 1 and the card interrupt step entered directly for
// the first step; it returns to this routine's caller.
BIOS_ROUTINE(VireZAZI, 00004060, 16, 0x406C, 0x4078, label(0x4098))
{
    ROUTINE_BEGIN
        STORE32(kCardChecksumPtr, r[T4]);
        RUN(2);
        r[A0] = 1;
        CALL(kQueueRemove, 0x406C);
    RESUME(0x406C)
        RUN(3);
        r[A0] = 1;
        r[A1] = kCardNode;
        CALL(kQueueInsert, 0x4078);
    RESUME(0x4078)
        r[RA] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        STORE32(kCardState, 0);
        RUN(3);
        r[A0] = 1;
        r[SP] += 32;
        STORE32(kCardReported, 0);
        JUMP(kCardIrqHandler);
    LABEL(0x4098)  // the range's words after the jump: no path runs them
        RUN(2);
        RETURN();
    ROUTINE_END
}
