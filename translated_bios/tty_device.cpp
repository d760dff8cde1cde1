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
// line (tty_line_note.h, tty_line_log.h).
//
// Transfer: s0 = descriptor, s1 = count, s2 = operation, s3 = the byte being written,
// s4 = passes of the transmitter wait for it.
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"
#include "translated_bios/service_addresses.h"
#include "translated_bios/tty_line_note.h"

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
             0xBFC07B08, 0xBFC07B10, 0xBFC07B18, 0xBFC07B2C, 0xBFC07B40, 0xBFC07B48, 0xBFC07B50, 0xBFC07B64, 0xBFC07B68,
             0xBFC07B70, not_taken(0xBFC07B7C), not_taken(0xBFC07B88), 0xBFC07B98, not_taken(0xBFC07BA0), 0xBFC07BAC,
             0xBFC07BB8, not_taken(0xBFC07BC4), 0xBFC07BE0, 0xBFC07BF4, 0xBFC07C04, 0xBFC07C0C, 0xBFC07C20, 0xBFC07C34,
             0xBFC07C50, 0xBFC07C84, 0xBFC07C8C, 0xBFC07C94, 0xBFC07C9C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 28, r[S2]);
        STORE32(r[SP] + 32, r[S3]);
        STORE32(r[SP] + 36, r[S4]);
        STORE32(r[SP] + 40, r[S5]);
        STORE32(r[SP] + 44, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[S2] = r[A1];
        r[S1] = LOAD32(r[S0] + kCount);
        RUN(2);
        GOTO_IF(r[S2] != 1, 0xBFC07B70);
    // ---- Read ----
    RESUME(0xBFC07AA4)
        RUN(3);
        r[V0] = r[S1];
        GOTO_IF(static_cast<i32>(r[S1]) <= 0, 0xBFC07C50);
    RESUME(0xBFC07AB0)
        RUN(2);
        CALL(kUartPoll, 0xBFC07AB8);
    RESUME(0xBFC07AB8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC07B08);
    RESUME(0xBFC07AC0)
        RUN(3);
        r[A0] = kTtyRing;
        r[A1] = r[V0];
        r[T1] = kRingPut;
        CALL(kC0Vector, 0xBFC07ACC);
    RESUME(0xBFC07ACC)
        RUN(12);
        CALL(kUartPoll, 0xBFC07AFC);
    RESUME(0xBFC07AFC)
        RUN(3);
        GOTO_IF(r[V0] != 0, 0xBFC07AC0);
    RESUME(0xBFC07B08)
        r[V1] = LOAD32(r[S0] + kFlags);
        RUN(1);
        GOTO_IF((r[V1] & kNonBlocking) == 0, 0xBFC07B18);
    RESUME(0xBFC07B10)
        // Non-blocking: an empty ring answers 0 at once.
        r[V1] = LOAD32(kTtyRingPointerA);
        r[T0] = LOAD32(kTtyRingPointerB);
        const bool waiting = r[V1] != r[T0];
        if (!waiting)
            r[V0] = 0;
        GOTO_EITHER(waiting, 0xBFC07B48, 0xBFC07C50);
    RESUME(0xBFC07B18)
        r[V1] = LOAD32(kTtyRingPointerA);
        r[T0] = LOAD32(kTtyRingPointerB);
        RUN(3);
        GOTO_IF(r[V1] != r[T0], 0xBFC07B48);
    RESUME(0xBFC07B2C)
        RUN(5);
        r[T1] = kTtyScan;
        CALL(kC0Vector, 0xBFC07B40);
    RESUME(0xBFC07B40)
        RUN(2);
        GOTO(0xBFC07B18);
    RESUME(0xBFC07B48)
        RUN(2);
        r[A0] = kTtyRing;
        r[T1] = kRingTake;
        CALL(kC0Vector, 0xBFC07B50);
    RESUME(0xBFC07B50)
        r[V1] = LOAD32(r[S0] + kTransfer);
        RUN(1);
        STORE32(r[S0] + kTransfer, r[V1] + 1);
        STORE8(r[V1], r[V0]);
        RUN(1);
    RESUME(0xBFC07B64)
        r[V1] = LOAD32(r[S0] + kCount);
    RESUME(0xBFC07B68)
        RUN(1);
        r[S1] = r[V1] - 1;
        STORE32(r[S0] + kCount, r[S1]);
        GOTO(0xBFC07AA4);
    // ---- Write, and the check of the operation ----
    RESUME(0xBFC07B70)
        RUN(3);
        r[A0] = kTtyAbortMessage;
        GOTO_IF(r[S2] != 2, 0xBFC07C84);
    NOT_TAKEN(0xBFC07B7C)
        r[V1] = LOAD32(r[S0] + kFlags);
        RUN(2);
        GOTO_IF((r[V1] & kWritable) == 0, 0xBFC07C84);
    NOT_TAKEN(0xBFC07B88)
        RUN(4);
    RESUME(0xBFC07B98)
        RUN(2);
        r[V0] = r[S1];
        GOTO_IF(static_cast<i32>(r[S1]) <= 0, 0xBFC07C50);
    NOT_TAKEN(0xBFC07BA0)
        r[V1] = LOAD32(r[S0] + kTransfer);
        RUN(1);
        STORE32(r[S0] + kTransfer, r[V1] + 1);
    RESUME(0xBFC07BAC)
        r[S3] = LOAD8S(r[V1]);
        RUN(2);
        r[S4] = 0;
    // The ring may hold output back.
    RESUME(0xBFC07BB8)
        r[V1] = LOAD32(kTtyRing);
        RUN(2);
        GOTO_IF((r[V1] & kHoldOutput) == 0, 0xBFC07BF4);
    NOT_TAKEN(0xBFC07BC4)
        RUN(7);
        r[T1] = kTtyScan;
        CALL(kC0Vector, 0xBFC07BE0);
    RESUME(0xBFC07BE0)
        RUN(5);
        GOTO(0xBFC07BB8);
    // The transmitter-ready wait, bounded.
    RESUME(0xBFC07BF4)
        r[V1] = LOAD32(kUartDataWord);
        r[T0] = LOAD8U(r[V1]);
        RUN(2);
        const bool ready = (r[T0] & kUartTransmitReady) != 0;
        if (!ready)
            r[S4] += 1;
        const bool give_up = !ready && r[S4] >= kTtyTransmitPasses;
        if (give_up)
            tty_line_note(static_cast<u8>(r[S3]), false);
        JUMP_IF(ready || give_up, ready ? 0xBFC07C20 : 0xBFC07C34);
    RESUME(0xBFC07C04)
        RUN(2);
        r[T1] = kTtyScan;
        CALL(kC0Vector, 0xBFC07C0C);
    RESUME(0xBFC07C0C)
        RUN(5);
        GOTO(0xBFC07BF4);
    RESUME(0xBFC07C20)
        STORE8(r[V1] + 2, r[S3]);
        r[T1] = LOAD32(kUartControlWord);
        r[T0] = LOAD8U(r[T1] + 2);
        RUN(1);
        STORE8(r[T1] + 2, r[T0] | 0x10);
        tty_line_note(static_cast<u8>(r[S3]), true);
    RESUME(0xBFC07C34)
        LOAD8S(kRomFirstByte);
        r[V1] = LOAD32(r[S0] + kCount);
        RUN(1);
        r[S1] = r[V1] - 1;
        STORE32(r[S0] + kCount, r[S1]);
        RUN(3);
        GOTO(0xBFC07B98);
    // ---- The common return, v0 the result ----
    RESUME(0xBFC07C50)
        RUN(1);
        r[RA] = LOAD32(r[SP] + 44);
        r[S0] = LOAD32(r[SP] + 20);
        r[S1] = LOAD32(r[SP] + 24);
        r[S2] = LOAD32(r[SP] + 28);
        r[S3] = LOAD32(r[SP] + 32);
        r[S4] = LOAD32(r[SP] + 36);
        r[S5] = LOAD32(r[SP] + 40);
        RUN(5);
        r[SP] += 48;
        RETURN();
    // ---- Abort: the registers back, then C0:19h with the message (a0) ----
    RESUME(0xBFC07C84)
        r[RA] = LOAD32(r[SP] + 44);
        r[S0] = LOAD32(r[SP] + 20);
    RESUME(0xBFC07C8C)
        r[S1] = LOAD32(r[SP] + 24);
        r[S2] = LOAD32(r[SP] + 28);
    RESUME(0xBFC07C94)
        r[S3] = LOAD32(r[SP] + 32);
        r[S4] = LOAD32(r[SP] + 36);
    RESUME(0xBFC07C9C)
        r[S5] = LOAD32(r[SP] + 40);
        RUN(1);
        r[SP] += 48;
        r[T1] = kIoAbort;
        JUMP(kC0Vector);
    ROUTINE_END
}

// Control: 0x7402 empties the ring, 0x6602 drains the line into it (until a received low
// byte of 0), 0x7401 sets or clears bit 0 of the ring's flags, 0x7403 is the open routine;
// anything else leaves error 22 and -1. The drain keeps s0 = the ring, s1 = the value.
BIOS_ROUTINE(VireZAZI, 1FC07CA4, 60, 0xBFC07CB0, 0xBFC07CB8, 0xBFC07CC4, not_taken(0xBFC07CD0), 0xBFC07CDC, 0xBFC07CE4,
             0xBFC07CF4, 0xBFC07D0C, 0xBFC07D18, 0xBFC07D28, 0xBFC07D34, 0xBFC07D3C, 0xBFC07D44, 0xBFC07D4C, 0xBFC07D58,
             0xBFC07D60, 0xBFC07D68, 0xBFC07D78)
{
    ROUTINE_BEGIN
        RUN(3);
        GOTO_IF(r[A1] == kTtyResetRing, 0xBFC07D68);
    RESUME(0xBFC07CB0)
        RUN(2);
        GOTO_IF(!(static_cast<i32>(r[A1]) < static_cast<i32>(kTtyOpen)), 0xBFC07D60);
    RESUME(0xBFC07CB8)
        RUN(3);
        GOTO_IF(r[A1] == kTtyDrain, 0xBFC07CDC);
    RESUME(0xBFC07CC4)
        RUN(3);
        GOTO_IF(r[A1] == kTtyHold, 0xBFC07D78);
    NOT_TAKEN(0xBFC07CD0)
        RUN(3);
        GOTO(0xBFC07D4C);
    // ---- 0x6602: drain ----
    RESUME(0xBFC07CDC)
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
    RESUME(0xBFC07CE4)
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        RUN(2);
        r[S0] = kTtyRing;
    RESUME(0xBFC07CF4)
        RUN(6);
        CALL(kUartPoll, 0xBFC07D0C);
    RESUME(0xBFC07D0C)
        RUN(3);
        r[S1] = sext8(r[V0]);
        GOTO_IF(r[S1] == 0, 0xBFC07D3C);
    RESUME(0xBFC07D18)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[T1] = kRingPut;
        CALL(kC0Vector, 0xBFC07D28);
    RESUME(0xBFC07D28)
        RUN(3);
        CALL(kUartPoll, 0xBFC07D34);
    RESUME(0xBFC07D34)
        RUN(2);
        r[S1] = sext8(r[V0]);
        GOTO_IF(r[S1] != 0, 0xBFC07D18);
    RESUME(0xBFC07D3C)
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 20);
    RESUME(0xBFC07D44)
        r[S1] = LOAD32(r[SP] + 24);
        RUN(1);
        r[SP] += 32;
        r[V0] = 0;
        RETURN();
    // ---- Any other code ----
    RESUME(0xBFC07D4C)
        RUN(1);
        STORE32(r[A0] + kError, kErrorBadRequest);
        RUN(1);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    // ---- 0x7403: the open routine, with the descriptor, the code and the argument ----
    RESUME(0xBFC07D58)
        RUN(2);
        r[A1] = kTtyOpen;
        JUMP(kConsoleOpen);
    RESUME(0xBFC07D60)
        RUN(2);
        GOTO_EITHER(r[A1] == kTtyOpen, 0xBFC07D58, 0xBFC07D4C);
    // ---- 0x7402: the ring emptied ----
    RESUME(0xBFC07D68)
        RUN(1);
        STORE32(kTtyRingPointerB, kTtyRingData);
        STORE32(kTtyRingPointerA, kTtyRingData);
        RUN(1);
        r[V0] = 0;
        RETURN();
    // ---- 0x7401: bit 0 of the ring's flags ----
    RESUME(0xBFC07D78)
        r[V1] = LOAD32(kTtyRing);
        RUN(3);
        r[V1] = r[A2] != 0 ? (r[V1] | 1) : (r[V1] & 0xFFFFFFFE);
        STORE32(kTtyRing, r[V1]);
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// The installers: a tail jump to B0:47h with a ROM device record.
BIOS_ROUTINE(VireZAZI, 1FC07D94, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[A0] = kTtyRecordA;
        r[T2] = kB0Vector;
        r[T1] = kAddDevice;
        JUMP(r[T2]);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 1FC07DA8, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[A0] = kTtyRecordB;
        r[T2] = kB0Vector;
        r[T1] = kAddDevice;
        JUMP(r[T2]);
    ROUTINE_END
}
