// The TTY device over the expansion-port serial line: its transfer routine (a read drains
// the line into the console ring and takes bytes from the ring; a write sends each byte once
// the transmitter is ready), its control routine (ring reset, drain, output hold, open) and
// the two installers that hand a ROM device record to B0:47h.
//
// Nothing is attached to the line on this machine: the bus answers 0 to every read in
// expansion region 2, so the transmitter never reports ready and the write's wait, which
// has no bound of its own, would hold the guest for ever. The wait here gives a byte up
// after a set number of passes (each pass still offers the kernel its TTY scan) and goes on
// with the next; every byte written, sent or given up, is kept on the host and logged by
// line (tty_line_log.h).
//
// Transfer: s0 = descriptor, s1 = count, s2 = operation, s3 = the byte being written,
// s4 = passes of the transmitter wait for it.
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"
#include "translated_bios/service_addresses.h"
#include "translated_bios/tty_line_log.h"

using namespace kit;
using namespace virezazi;

namespace {

constexpr u32 kFlags = 0;
constexpr u32 kTransfer = 8;
constexpr u32 kCount = 12;
constexpr u32 kError = 24;
constexpr u32 kNonBlocking = 0x4;
constexpr u32 kWritable = 0x2;
constexpr u32 kHoldOutput = 0x2;

} // namespace

BIOS_ROUTINE(VireZAZI, 1FC07A74, 140, 0xBFC07AA4, 0xBFC07AB0, 0xBFC07AB8, 0xBFC07AC0, 0xBFC07ACC, 0xBFC07AFC,
             0xBFC07B08, 0xBFC07B10, 0xBFC07B18, 0xBFC07B2C, 0xBFC07B40, 0xBFC07B48, 0xBFC07B50, 0xBFC07B64,
             0xBFC07B68, 0xBFC07B70, 0xBFC07B98, 0xBFC07BAC, 0xBFC07BB8, 0xBFC07BE0, 0xBFC07BF4, 0xBFC07C04,
             0xBFC07C0C, 0xBFC07C20, 0xBFC07C34, 0xBFC07C50, 0xBFC07C84, 0xBFC07C8C, 0xBFC07C94, 0xBFC07C9C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 48;
        k.store32(r[SP] + 20, r[S0]);
        k.store32(r[SP] + 24, r[S1]);
        k.store32(r[SP] + 28, r[S2]);
        k.store32(r[SP] + 32, r[S3]);
        k.store32(r[SP] + 36, r[S4]);
        k.store32(r[SP] + 40, r[S5]);
        k.store32(r[SP] + 44, r[RA]);
        k.run(1);
        r[S0] = r[A0];
        r[S2] = r[A1];
        r[S1] = k.load32(r[S0] + kCount);
        k.run(2);
        if (r[S2] != 1)
            GOTO(0xBFC07B70);
    // ---- Read ----
    RESUME(0xBFC07AA4)
        k.run(3);
        r[V0] = r[S1];
        if (static_cast<i32>(r[S1]) <= 0)
            GOTO(0xBFC07C50);
    RESUME(0xBFC07AB0)
        k.run(2);
        CALL(kUartPoll, 0xBFC07AB8);
    RESUME(0xBFC07AB8)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC07B08);
    RESUME(0xBFC07AC0)
        k.run(3);
        r[A0] = kTtyRing;
        r[A1] = r[V0];
        r[T1] = kRingPut;
        CALL(kC0Vector, 0xBFC07ACC);
    RESUME(0xBFC07ACC)
        k.run(12);
        CALL(kUartPoll, 0xBFC07AFC);
    RESUME(0xBFC07AFC)
        k.run(3);
        if (r[V0] != 0)
            GOTO(0xBFC07AC0);
    RESUME(0xBFC07B08)
        r[V1] = k.load32(r[S0] + kFlags);
        k.run(1);
        if ((r[V1] & kNonBlocking) == 0)
            GOTO(0xBFC07B18);
    RESUME(0xBFC07B10)
        r[V1] = k.load32(kTtyRingPointerA);
        r[T0] = k.load32(kTtyRingPointerB);
        if (r[V1] != r[T0])
            GOTO(0xBFC07B48);
        r[V0] = 0;
        GOTO(0xBFC07C50);
    RESUME(0xBFC07B18)
        r[V1] = k.load32(kTtyRingPointerA);
        r[T0] = k.load32(kTtyRingPointerB);
        k.run(3);
        if (r[V1] != r[T0])
            GOTO(0xBFC07B48);
    RESUME(0xBFC07B2C)
        k.run(5);
        r[T1] = kTtyScan;
        CALL(kC0Vector, 0xBFC07B40);
    RESUME(0xBFC07B40)
        k.run(2);
        GOTO(0xBFC07B18);
    RESUME(0xBFC07B48)
        k.run(2);
        r[A0] = kTtyRing;
        r[T1] = kRingTake;
        CALL(kC0Vector, 0xBFC07B50);
    RESUME(0xBFC07B50)
        r[V1] = k.load32(r[S0] + kTransfer);
        k.run(1);
        k.store32(r[S0] + kTransfer, r[V1] + 1);
        k.store8(r[V1], r[V0]);
        k.run(1);
    RESUME(0xBFC07B64)
        r[V1] = k.load32(r[S0] + kCount);
    RESUME(0xBFC07B68)
        k.run(1);
        r[S1] = r[V1] - 1;
        k.store32(r[S0] + kCount, r[S1]);
        GOTO(0xBFC07AA4);
    // ---- Write, and the check of the operation ----
    RESUME(0xBFC07B70)
        k.run(3);
        r[A0] = kTtyAbortMessage;
        if (r[S2] != 2)
            GOTO(0xBFC07C84);
        r[V1] = k.load32(r[S0] + kFlags);
        k.run(2);
        if ((r[V1] & kWritable) == 0)
            GOTO(0xBFC07C84);
        k.run(4);
    RESUME(0xBFC07B98)
        k.run(2);
        r[V0] = r[S1];
        if (static_cast<i32>(r[S1]) <= 0)
            GOTO(0xBFC07C50);
        r[V1] = k.load32(r[S0] + kTransfer);
        k.run(1);
        k.store32(r[S0] + kTransfer, r[V1] + 1);
    RESUME(0xBFC07BAC)
        r[S3] = k.load8s(r[V1]);
        k.run(2);
        r[S4] = 0;
    // The ring may hold output back.
    RESUME(0xBFC07BB8)
        r[V1] = k.load32(kTtyRing);
        k.run(2);
        if ((r[V1] & kHoldOutput) == 0)
            GOTO(0xBFC07BF4);
        k.run(7);
        r[T1] = kTtyScan;
        CALL(kC0Vector, 0xBFC07BE0);
    RESUME(0xBFC07BE0)
        k.run(5);
        GOTO(0xBFC07BB8);
    // The transmitter-ready wait, bounded.
    RESUME(0xBFC07BF4)
        r[V1] = k.load32(kUartDataWord);
        r[T0] = k.load8u(r[V1]);
        k.run(2);
        if ((r[T0] & kUartTransmitReady) != 0)
            GOTO(0xBFC07C20);
        r[S4] += 1;
        if (r[S4] >= kTtyTransmitPasses) {
            tty_line_note(static_cast<u8>(r[S3]), false);
            GOTO(0xBFC07C34);
        }
    RESUME(0xBFC07C04)
        k.run(2);
        r[T1] = kTtyScan;
        CALL(kC0Vector, 0xBFC07C0C);
    RESUME(0xBFC07C0C)
        k.run(5);
        GOTO(0xBFC07BF4);
    RESUME(0xBFC07C20)
        k.store8(r[V1] + 2, r[S3]);
        r[T1] = k.load32(kUartControlWord);
        r[T0] = k.load8u(r[T1] + 2);
        k.run(1);
        k.store8(r[T1] + 2, r[T0] | 0x10);
        tty_line_note(static_cast<u8>(r[S3]), true);
    RESUME(0xBFC07C34)
        k.load8s(kRomFirstByte);
        r[V1] = k.load32(r[S0] + kCount);
        k.run(1);
        r[S1] = r[V1] - 1;
        k.store32(r[S0] + kCount, r[S1]);
        k.run(3);
        GOTO(0xBFC07B98);
    // ---- The common return, v0 the result ----
    RESUME(0xBFC07C50)
        k.run(1);
        r[RA] = k.load32(r[SP] + 44);
        r[S0] = k.load32(r[SP] + 20);
        r[S1] = k.load32(r[SP] + 24);
        r[S2] = k.load32(r[SP] + 28);
        r[S3] = k.load32(r[SP] + 32);
        r[S4] = k.load32(r[SP] + 36);
        r[S5] = k.load32(r[SP] + 40);
        k.run(5);
        r[SP] += 48;
        RETURN();
    // ---- Abort: the registers back, then C0:19h with the message (a0) ----
    RESUME(0xBFC07C84)
        r[RA] = k.load32(r[SP] + 44);
        r[S0] = k.load32(r[SP] + 20);
    RESUME(0xBFC07C8C)
        r[S1] = k.load32(r[SP] + 24);
        r[S2] = k.load32(r[SP] + 28);
    RESUME(0xBFC07C94)
        r[S3] = k.load32(r[SP] + 32);
        r[S4] = k.load32(r[SP] + 36);
    RESUME(0xBFC07C9C)
        r[S5] = k.load32(r[SP] + 40);
        k.run(1);
        r[SP] += 48;
        r[T1] = kIoAbort;
        JUMP(kC0Vector);
    ROUTINE_END
}

// Control: 0x7402 empties the ring, 0x6602 drains the line into it (until a received low
// byte of 0), 0x7401 sets or clears bit 0 of the ring's flags, 0x7403 is the open routine;
// anything else leaves error 22 and -1. The drain keeps s0 = the ring, s1 = the value.
BIOS_ROUTINE(VireZAZI, 1FC07CA4, 60, 0xBFC07CB0, 0xBFC07CB8, 0xBFC07CC4, 0xBFC07CDC, 0xBFC07CE4, 0xBFC07CF4,
             0xBFC07D0C, 0xBFC07D18, 0xBFC07D28, 0xBFC07D34, 0xBFC07D3C, 0xBFC07D44, 0xBFC07D4C, 0xBFC07D58,
             0xBFC07D60, 0xBFC07D68, 0xBFC07D78)
{
    ROUTINE_BEGIN
        k.run(3);
        if (r[A1] == kTtyResetRing)
            GOTO(0xBFC07D68);
    RESUME(0xBFC07CB0)
        k.run(2);
        if (!(static_cast<i32>(r[A1]) < static_cast<i32>(kTtyOpen)))
            GOTO(0xBFC07D60);
    RESUME(0xBFC07CB8)
        k.run(3);
        if (r[A1] == kTtyDrain)
            GOTO(0xBFC07CDC);
    RESUME(0xBFC07CC4)
        k.run(3);
        if (r[A1] == kTtyHold)
            GOTO(0xBFC07D78);
        k.run(3);
        GOTO(0xBFC07D4C);
    // ---- 0x6602: drain ----
    RESUME(0xBFC07CDC)
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 28, r[RA]);
    RESUME(0xBFC07CE4)
        k.store32(r[SP] + 20, r[S0]);
        k.store32(r[SP] + 24, r[S1]);
        k.run(2);
        r[S0] = kTtyRing;
    RESUME(0xBFC07CF4)
        k.run(6);
        CALL(kUartPoll, 0xBFC07D0C);
    RESUME(0xBFC07D0C)
        k.run(3);
        r[S1] = sext8(r[V0]);
        if (r[S1] == 0)
            GOTO(0xBFC07D3C);
    RESUME(0xBFC07D18)
        k.run(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[T1] = kRingPut;
        CALL(kC0Vector, 0xBFC07D28);
    RESUME(0xBFC07D28)
        k.run(3);
        CALL(kUartPoll, 0xBFC07D34);
    RESUME(0xBFC07D34)
        k.run(2);
        r[S1] = sext8(r[V0]);
        if (r[S1] != 0)
            GOTO(0xBFC07D18);
    RESUME(0xBFC07D3C)
        r[RA] = k.load32(r[SP] + 28);
        r[S0] = k.load32(r[SP] + 20);
    RESUME(0xBFC07D44)
        r[S1] = k.load32(r[SP] + 24);
        k.run(1);
        r[SP] += 32;
        r[V0] = 0;
        RETURN();
    // ---- Any other code ----
    RESUME(0xBFC07D4C)
        k.run(1);
        k.store32(r[A0] + kError, kErrorBadRequest);
        k.run(1);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    // ---- 0x7403: the open routine, with the descriptor, the code and the argument ----
    RESUME(0xBFC07D58)
        k.run(2);
        r[A1] = kTtyOpen;
        JUMP(kConsoleOpen);
    RESUME(0xBFC07D60)
        k.run(2);
        if (r[A1] == kTtyOpen)
            GOTO(0xBFC07D58);
        GOTO(0xBFC07D4C);
    // ---- 0x7402: the ring emptied ----
    RESUME(0xBFC07D68)
        k.run(1);
        k.store32(kTtyRingPointerB, kTtyRingData);
        k.store32(kTtyRingPointerA, kTtyRingData);
        k.run(1);
        r[V0] = 0;
        RETURN();
    // ---- 0x7401: bit 0 of the ring's flags ----
    RESUME(0xBFC07D78)
        r[V1] = k.load32(kTtyRing);
        k.run(3);
        r[V1] = r[A2] != 0 ? (r[V1] | 1) : (r[V1] & 0xFFFFFFFE);
        k.store32(kTtyRing, r[V1]);
        k.run(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// The installers: a tail jump to B0:47h with a ROM device record.
BIOS_ROUTINE(VireZAZI, 1FC07D94, 5)
{
    ROUTINE_BEGIN
        k.run(5);
        r[A0] = kTtyRecordA;
        r[T2] = kB0Vector;
        r[T1] = kAddDevice;
        JUMP(r[T2]);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC07DA8, 5)
{
    ROUTINE_BEGIN
        k.run(5);
        r[A0] = kTtyRecordB;
        r[T2] = kB0Vector;
        r[T1] = kAddDevice;
        JUMP(r[T2]);
    ROUTINE_END
}
