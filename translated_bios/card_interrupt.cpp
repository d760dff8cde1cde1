// The memory-card side of the serial interrupt: the check of the card node (a pending,
// enabled serial interrupt outside a data phase), the data-phase hook the exception entry
// calls before its register save (one sector byte moved per interrupt, then straight back
// from the exception), and the card interrupt step: the port selected, a short wait, one
// step of the transfer through the port's step function, then the serial interrupt re-armed
// or the transfer ended with its status byte, A0 hook and card event.
#include "translated_bios/routine_set.h"
#include "translated_bios/sio_driver_addresses.h"

using namespace kit;
using namespace virezazi::sio;

namespace {
constexpr u32 kSerialIrq = 0x80;
constexpr u32 kKernelPcbWord = 0x108;
constexpr u32 kA0CardDone = 0xA7;
constexpr u32 kA0CardFailed = 0xA8;
constexpr u32 kReadBytes = 127;   // byte 127 is read state 12's
constexpr u32 kWriteBytes = 128;
} // namespace

// 1 when the serial interrupt is enabled and pending and no data phase runs, else 0.
BIOS_ROUTINE(VireZAZI, 000036D8, 17, not_taken(0x36EC), 0x36F0, not_taken(0x3700), 0x3704, 0x3714)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kIMask);
        RUN(2);
        RUN(1);  // the branch's delay slot: v0 = 0
        r[V0] = 0;
        GOTO_IF((r[V1] & kSerialIrq) == 0, 0x3714);
    NOT_TAKEN(0x36EC)
        RUN(1);
    RESUME(0x36F0)
        r[V1] = LOAD32(kIStat);
        RUN(2);
        RUN(1);  // the branch's delay slot: v0 = 0
        r[V0] = 0;
        GOTO_IF((r[V1] & kSerialIrq) == 0, 0x3714);
    NOT_TAKEN(0x3700)
        RUN(1);
    RESUME(0x3704)
        r[V1] = LOAD32(kCardDataPhase);
        RUN(3);
        r[V0] = r[V1] == 0 ? 1 : 0;
    RESUME(0x3714)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The data-phase hook: only at, v0, v1 and k0 are used, the entry has saved them. A plain
// return (v0 = 0) lets the exception save go on; a moved byte returns from the exception.
BIOS_ROUTINE(VireZAZI, 00003554, 91, 0x3568, label(0x3570), 0x357C, 0x3590, not_taken(0x35A4), 0x35AC, 0x35B4, not_taken(0x000035C0),
             not_taken(0x000035CC), 0x3620, 0x3628, not_taken(0x00003680), 0x3694, 0x369C, 0x36A4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kCardDataPhase);
        RUN(2);
        RUN(1);  // the branch's delay slot
        GOTO_IF(r[V0] != 0, 0x357C);
    RESUME(0x3568)
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x3570)
        // The words after the return's delay slot: no path runs them.
        RUN(3);
    RESUME(0x357C)
        RUN(1);
        r[V1] = LOAD32(kIStat);
        RUN(2);
        RUN(1);  // the branch's delay slot
        GOTO_IF((r[V1] & kSerialIrq) == 0, 0x3568);
    RESUME(0x3590)
        RUN(1);
        r[V1] = LOAD32(kIMask);
        RUN(2);
        RUN(1);  // the branch's delay slot
        GOTO_IF((r[V1] & kSerialIrq) == 0, 0x3568);
    NOT_TAKEN(0x35A4)
        r[AT] = LOAD32(kCardStatusPtr);
        RUN(1);
    RESUME(0x35AC)
        r[V0] = LOAD8U(r[AT]);
        RUN(1);
    RESUME(0x35B4)
        RUN(3);
        GOTO_IF(r[V0] == 2, 0x3628);
    NOT_TAKEN(0x000035C0)
        RUN(3);
        GOTO_IF(r[V0] != 4, 0x3568);
    NOT_TAKEN(0x000035CC)
        // The write step: the next buffer byte sent.
        r[AT] = LOAD32(kCardDataPtr);
        r[V1] = LOAD8U(r[AT]);
        RUN(1);
        STORE32(kCardDataPtr, r[AT] + 1);
        LOAD8U(kSioData);
        STORE8(kSioData, r[V1]);
        r[V0] = LOAD16U(kSioCtrl);
        RUN(1);
        STORE16(kSioCtrl, r[V0] | 0x10);
        r[AT] = LOAD32(kCardChecksumPtr);
        r[V0] = LOAD32(r[AT]);
        RUN(1);
        STORE32(r[AT], r[V0] ^ r[V1]);
        RUN(1);
        STORE32(kIStat, kSerialAckClear);
        r[V0] = LOAD32(kCardDataCount);
        RUN(1);
        r[V0] += 1;
        STORE32(kCardDataCount, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] < kWriteBytes, 0x3694);
    RESUME(0x3620)
        STORE32(kCardDataPhase, 0);
        RUN(1);
        GOTO(0x3694);
    RESUME(0x3628)
        // The read step: the card's byte stored, a 0x00 clocks out the next.
        r[V1] = LOAD8U(kSioData);
        r[AT] = LOAD32(kCardDataPtr);
        RUN(1);
        STORE8(r[AT], r[V1]);
        RUN(1);
        STORE32(kCardDataPtr, r[AT] + 1);
        STORE8(kSioData, 0);
        r[V0] = LOAD16U(kSioCtrl);
        RUN(1);
        STORE16(kSioCtrl, r[V0] | 0x10);
        r[AT] = LOAD32(kCardChecksumPtr);
        r[V0] = LOAD32(r[AT]);
        RUN(1);
        STORE32(r[AT], r[V0] ^ r[V1]);
        RUN(1);
        STORE32(kIStat, kSerialAckClear);
        r[V0] = LOAD32(kCardDataCount);
        RUN(1);
        r[V0] += 1;
        STORE32(kCardDataCount, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] < kReadBytes, 0x3694);
    NOT_TAKEN(0x00003680)
        STORE32(kCardDataPhase, 0);
        RUN(4);
    RESUME(0x3694)
        // The return from the exception: at, v0, v1 and ra from the current thread's saved
        // registers, on at its saved pc with RFE in the jump's delay slot.
        r[K0] = LOAD32(kKernelPcbWord);
        RUN(1);
    RESUME(0x369C)
        r[K0] = LOAD32(r[K0]);
        RUN(1);
    RESUME(0x36A4)
        r[AT] = LOAD32(r[K0] + 12);
        r[V0] = LOAD32(r[K0] + 16);
        r[V1] = LOAD32(r[K0] + 20);
        r[RA] = LOAD32(r[K0] + 132);
        r[K0] = LOAD32(r[K0] + 136);
        JR(K0, OP(rfe));
    ROUTINE_END
}

// ---- The card interrupt step ----

BIOS_ROUTINE(VireZAZI, 00003834, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        FALL_THROUGH(0x3838);
    ROUTINE_END
}

// The port and its select bit, the registers saved, the control register read.
BIOS_ROUTINE(VireZAZI, 00003838, 14)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S0] = LOAD32(kCardPort);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[RA]);
        RUN(3);
        r[S1] = r[S0] != 0 ? 0x2000 : 0;
        STORE32(kSelectBit, r[S1]);
        RUN(1);
        r[V0] = LOAD16U(kSioCtrl);
        FALL_THROUGH(0x3870);
    ROUTINE_END
}

// Select and acknowledge, the wait, the step; its result tested; a failure's report.
BIOS_ROUTINE(VireZAZI, 00003870, 50, 0x388C, 0x3894, 0x38C0, 0x38C8, not_taken(0x000038D4), 0x38E0, not_taken(0x38F0), 0x38F8, 0x392C)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE16(kSioCtrl, r[V0] | r[S1] | 0x12);
        r[A0] = LOAD32(kCardStepDelay);
        RUN(1);
        r[V1] = 0;
        RUN(2);
        GOTO_IF(r[V1] == r[A0], 0x3894);
    RESUME(0x388C)
        RUN(2);
        r[V1] += 1;
        JUMP(0x3968);
    RESUME(0x3894)
        r[V0] = LOAD32(kCardState);
        RUN(1);
        STORE32(kCardState, r[V0] + 1);
        r[T0] = LOAD32(kCardStepFn + (r[S0] << 2));
        RUN(7);
        r[A1] = kIoBase;
        CALL(r[T0], 0x38C0);
    RESUME(0x38C0)
        RUN(2);
        JUMP_IF(r[V0] == 0, 0x3970);
    RESUME(0x38C8)
        RUN(3);
        JUMP_IF(r[V0] == 1, 0x39AC);
    NOT_TAKEN(0x000038D4)
        STORE32(kCardActive, 0);
        STORE16(kSioCtrl, 0);
        RUN(1);
    RESUME(0x38E0)
        r[V0] = LOAD32(kCardReported);
        RUN(2);
        RUN(1);  // the branch's delay slot
        JUMP_IF(r[V0] != 0, 0x393C);
    NOT_TAKEN(0x38F0)
        STORE32(kCardAllowNewFlag, 0);
        RUN(1);
    RESUME(0x38F8)
        STORE8(kCardStatus + r[S0], kCardFailed);
        STORE32(kCardReportPort, r[S0]);
        RUN(11);
        r[A0] = kCardFailed;
        r[T1] = kA0CardFailed;
        CALL(kA0Trampoline, 0x392C);
    RESUME(0x392C)
        // The event call's jump; its delay slot (a0 completed) is the next body's.
        RUN(3);
        r[A1] = kCardSpecFailed;
        r[A0] = 0xF0000000;
        FALL_THROUGH(0x3938);
    ROUTINE_END
}

// The failure event, the end words and the node out of queue 1, the interrupt masked; the
// wait's loop test; a continued transfer's interrupt re-armed; the shared restore.
BIOS_ROUTINE(VireZAZI, 00003938, 29, 0x393C, 0x3950, 0x3968, 0x3970, 0x3988, 0x398C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] += 0x11;
        CALL(kDeliverEvent, 0x393C);
    RESUME(0x393C)
        STORE32(kCardState, 0);
        STORE32(kCardReported, 0);
        RUN(3);
        r[A0] = 1;
        r[A1] = kCardNode;
        CALL(kQueueRemove, 0x3950);
    RESUME(0x3950)
        RUN(1);
        STORE32(kIStat, kSerialAckClear);
        r[V0] = LOAD32(kIMask);
        RUN(2);
        STORE32(kIMask, r[V0] & kSerialAckClear);
        GOTO(0x398C);
    RESUME(0x3968)
        // The loop's test: on in the other body at its increment, or at the step once the
        // count is reached.
        RUN(2);
        JUMP(r[V1] != r[A0] ? 0x388Cu : 0x3894u);
    RESUME(0x3970)
        RUN(1);
        STORE32(kIStat, kSerialAckClear);
        r[V0] = LOAD32(kIMask);
        RUN(2);
        STORE32(kIMask, r[V0] | kSerialIrq);
    RESUME(0x3988)
        RUN(1);
    RESUME(0x398C)
        r[RA] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// Success: the transfer ended, the node out, the interrupt masked; unless the step reported
// itself, the status byte, the A0 hook and (as a tail jump) the event.
BIOS_ROUTINE(VireZAZI, 000039AC, 33, 0x39C4, not_taken(0x39EC), 0x39F0, 0x3A20)
{
    ROUTINE_BEGIN
        STORE32(kCardActive, 0);
        STORE16(kSioCtrl, 0);
        STORE32(kCardState, 0);
        RUN(3);
        r[A0] = 1;
        r[A1] = kCardNode;
        CALL(kQueueRemove, 0x39C4);
    RESUME(0x39C4)
        RUN(1);
        r[A0] = kSerialAckClear;
        STORE32(kIStat, kSerialAckClear);
        r[V0] = LOAD32(kIMask);
        RUN(2);
        STORE32(kIMask, r[V0] & kSerialAckClear);
        r[V0] = LOAD32(kCardReported);
        RUN(2);
        RUN(1);  // the branch's delay slot
        JUMP_IF(r[V0] != 0, 0x398C);
    NOT_TAKEN(0x39EC)
        RUN(1);
    RESUME(0x39F0)
        STORE32(kCardAllowNewFlag, 0);
        STORE8(kCardStatus + r[S0], kCardIdle);
        STORE32(kCardReportPort, r[S0]);
        RUN(9);
        r[T1] = kA0CardDone;
        CALL(kA0Trampoline, 0x3A20);
    RESUME(0x3A20)
        r[RA] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        FALL_THROUGH(0x3A30);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00003A30, 7)
{
    ROUTINE_BEGIN
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(5);
        r[A0] = kCardEventClass;
        r[A1] = kCardSpecDone;
        r[SP] += 40;
        JUMP(kDeliverEvent);
    ROUTINE_END
}
