// The resident kernel's CD-ROM driver, its common side: the routines that withdraw the
// driver's events before a new command, the recovery Init, the return of a background
// command, the controller's interrupt flags and enables, and the driver's two handler
// records' routines: the CD-ROM interrupt's verifier (which dispatches on the response type
// through the ROM's table) and the DMA interrupt's (which counts finished sector
// transfers), each with its acknowledge handler, and the exits the type routines share.
//
// The controller is reached only through the bus: before each register write the driver
// selects the register bank at the index port. A type routine runs in the 32-byte frame the
// CD-ROM verifier builds (ra +28, s1 +24, s0 +20) and leaves through the handler exit.
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

// ---- Withdrawing events (B0:20h with class 0xF0000003, s1 = 0xF0000000, s0 = 0xB0) ----

// The frame of both withdraw routines: 32 bytes, ra +28, s1 +24, s0 +20.
BIOS_ROUTINE(VireZAZI, 000006F8, 5)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 20, r[S0]);
        RUN(1);
        r[S1] = 0xF0000000;
        FALL_THROUGH(0x70C);
    ROUTINE_END
}

// One withdrawal: a0 = s1 | 3, a1 = spec, t1 = 0x20 in the call's delay slot.
#define CD_WITHDRAW(spec, ret)                                                                                 \
    RUN(4);                                                                                                    \
    r[A0] = r[S1] | 3;                                                                                         \
    r[A1] = spec;                                                                                              \
    r[T1] = kUndeliverEventCall;                                                                               \
    CALL(r[S0], ret)

// The last withdrawal is a tail call: the frame is released and the service returns to the
// routine's caller.
#define CD_WITHDRAW_TAIL(spec)                                                                                 \
    RUN(4);                                                                                                    \
    r[A0] = r[S1] | 3;                                                                                         \
    r[A1] = spec;                                                                                              \
    r[T1] = kUndeliverEventCall;                                                                               \
    r[T2] = r[S0];                                                                                             \
    r[RA] = LOAD32(r[SP] + 28);                                                                                \
    r[S1] = LOAD32(r[SP] + 24);                                                                                \
    r[S0] = LOAD32(r[SP] + 20);                                                                                \
    RUN(2);                                                                                                    \
    r[SP] += 32;                                                                                               \
    JUMP(r[T2])

// The seek call's withdrawal: 0x20, 0x80, 0x8000, 0x100, 0x200 (0x10 and 0x40 stay).
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 0000070C, 26, 0x720, 0x730, 0x740, 0x750)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S0] = kB0Vector;
        CD_WITHDRAW(kCdEventDone, 0x720);
    RESUME(0x720)
        CD_WITHDRAW(kCdEventDataEnd, 0x730);
    RESUME(0x730)
        CD_WITHDRAW(kCdEventFailed, 0x740);
    RESUME(0x740)
        CD_WITHDRAW(kCdEventWithdrawnOnly, 0x750);
    RESUME(0x750)
        CD_WITHDRAW_TAIL(kCdEventUnexpected);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 0000070C, BFC1E6F4, BFC1E704, BFC1E714)

// Every event of the driver: 0x40, 0x10, 0x20, 0x80, 0x8000, 0x100, then 0x200 as the tail
// call, which the two pieces after this body finish.
BIOS_ROUTINE(VireZAZI, 00000774, 35, 0x79C, 0x7AC, 0x7BC, 0x7CC, 0x7DC, 0x7EC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 20, r[S0]);
        RUN(2);
        r[S1] = 0xF0000000;
        r[S0] = kB0Vector;
        CD_WITHDRAW(kCdEventData, 0x79C);
    RESUME(0x79C)
        CD_WITHDRAW(kCdEventDmaDone, 0x7AC);
    RESUME(0x7AC)
        CD_WITHDRAW(kCdEventDone, 0x7BC);
    RESUME(0x7BC)
        CD_WITHDRAW(kCdEventDataEnd, 0x7CC);
    RESUME(0x7CC)
        CD_WITHDRAW(kCdEventFailed, 0x7DC);
    RESUME(0x7DC)
        CD_WITHDRAW(kCdEventWithdrawnOnly, 0x7EC);
    RESUME(0x7EC)
        RUN(4);
        r[A0] = r[S1] | 3;
        r[A1] = kCdEventUnexpected;
        r[T1] = kUndeliverEventCall;
        r[T2] = r[S0];
        r[RA] = LOAD32(r[SP] + 28);
        FALL_THROUGH(0x800);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000800, 2)
{
    ROUTINE_BEGIN
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        FALL_THROUGH(0x808);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000808, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] += 32;
        JUMP(r[T2]);
    ROUTINE_END
}

// ---- Recovery Init and the background command ----

// Init with no busy or FIFO test; the failed command is reported when the Init completes,
// with the error bytes 1 and 0x80.
BIOS_ROUTINE(VireZAZI, 000008F8, 20, label(0x934))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(kCdIndex, 0);
        RUN(1);
        STORE8(kCdPort1, kCdCommandInit);
        RUN(1);
        STORE32(kCdCurrentCommand, kCdMarkerRecoveryInit);
        RUN(1);
        STORE32(kCdBackgroundCommand, kCdIdle);
        RUN(1);
        STORE8(kCdErrorStatus, 1);
        RUN(1);
        STORE8(kCdErrorCode, 0x80);
        STORE32(kCdRecoveryPending, 1);
        RUN(2);
        RETURN();
    LABEL(0x934)  // the range's words after the return: no path runs them
        RUN(5);
        RETURN();
    ROUTINE_END
}

// The background command becomes current, then the tail call DeliverEvent(class, 0x20).
BIOS_ROUTINE(VireZAZI, 00000948, 12, label(0x970))
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(kCdBackgroundCommand);
        RUN(1);
        STORE32(kCdCurrentCommand, r[V0]);
        STORE32(kCdBackgroundCommand, kCdIdle);
        RUN(6);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDone;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        JUMP(kB0Vector);
    LABEL(0x970)  // the range's words after the jump: no path runs them
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- The DMA interrupt ----

// Declines (v0 = 0) unless the DMA line is enabled and pending; acknowledges channel 3 in
// DICR (the enables kept, no other flag written), counts one finished transfer and
// delivers 0x10 when none is outstanding any more. The count goes below zero when no read
// runs; nothing is delivered then.
BIOS_ROUTINE(VireZAZI, 00000978, 39, 0x990, 0x9A4, 0x9D8, 0x9F8, 0xA08, 0xA0C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = LOAD32(kIMaskUncached);
        RUN(4);
        GOTO_IF((r[T0] & kIrqDmaBit) == 0, 0xA08);
    RESUME(0x990)
        r[T0] = LOAD32(kIStatUncached);
        RUN(4);
        GOTO_IF((r[T0] & kIrqDmaBit) == 0, 0xA08);
    RESUME(0x9A4)
        RUN(1);
        r[T1] = LOAD32(kDicr);
        RUN(5);
        r[T1] = (r[T1] & kDicrKept) | kDicrAckChannel3;
        STORE32(kDicr, r[T1]);
        r[V0] = LOAD32(kCdDmaRemaining);
        RUN(1);
        r[V0] -= 1;
        STORE32(kCdDmaRemaining, r[V0]);
        RUN(2);
        // v0 = 1 in the test's delay slot, the answer of both ways.
        const bool outstanding = r[V0] != 0;
        r[V0] = 1;
        GOTO_IF(outstanding, 0xA0C);
    RESUME(0x9D8)
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(6);
        r[A0] = kCdEventClass;
        r[A1] = kCdEventDmaDone;
        r[T2] = kB0Vector;
        r[T1] = kDeliverEventCall;
        CALL(kB0Vector, 0x9F8);
    RESUME(0x9F8)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        r[V0] = 1;
        GOTO(0xA0C);
    RESUME(0xA08)
        RUN(1);
        r[V0] = 0;
    RESUME(0xA0C)
        JR(RA, OP(nop));
    ROUTINE_END
}

// ---- The acknowledge handlers ----
// With the driver's flag set: acknowledge the line in I_STAT and end the exception through
// B0:17h, which resumes the interrupted context and never returns here. With it clear:
// v0 = 0 and the chain walk goes on to the next record.
#define CD_ACK_HANDLER(flag, ack_word, frame, resume)                                                          \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            r[T0] = LOAD32(flag);                                                                              \
            RUN(2);                                                                                            \
            BRANCH(OP(beq, T0, ZERO), resume, OP(move, V0, ZERO));                                             \
        RESUME(frame)                                                                                          \
            RUN(1);                                                                                            \
            r[SP] -= 24;                                                                                       \
            STORE32(r[SP] + 20, r[RA]);                                                                        \
            RUN(2);                                                                                            \
            r[T0] = ack_word;                                                                                  \
            STORE32(kIStatUncached, r[T0]);                                                                    \
            RUN(3);                                                                                            \
            r[T2] = kB0Vector;                                                                                 \
            r[T1] = kReturnFromExceptionCall;                                                                  \
            CALL(kB0Vector, resume);                                                                           \
        RESUME(resume)                                                                                         \
            JR(RA, OP(nop));                                                                                   \
        ROUTINE_END                                                                                            \
    }

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000A14, 15, 0xA28, 0xA48)
CD_ACK_HANDLER(kCdIrqAckFlags, ~kIrqCdBit, 0xA28, 0xA48)
RESUME_ENTRIES(VireZAZI, 00000A14, BFC1EA1C)

BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000A50, 15, 0xA64, 0xA84)
CD_ACK_HANDLER(kCdIrqAckFlags + 4, ~kIrqDmaBit, 0xA64, 0xA84)
RESUME_ENTRIES(VireZAZI, 00000A50, BFC1EA58)

// ---- The CD-ROM interrupt ----

// Declines unless the CD-ROM line is enabled and pending; reads the interrupt flags (bank
// 1), acknowledges the response type bits and then the further flags, each followed by
// four word stores to address 0 (time for the controller to take the acknowledge), and
// goes to the type routine the ROM's table names for types 1-5 in the 32-byte frame. Other
// types are acknowledged and dropped (v0 = 1).
// A decline returns through the driver's common return at 0x12B4, v0 = 0 set on the way.
// Four word stores to address 0 after an acknowledge.
#define CD_ACK_PAUSE(i) STORE32(0, 0);
BIOS_ROUTINE(VireZAZI, 00000A8C, 60, 0xAA4, 0xAB8, 0xADC, 0xAF8, 0xB0C, 0xB38, not_taken(0xB54), 0xB58)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = LOAD32(kIMaskUncached);
        RUN(4);
        const bool masked = (r[T0] & kIrqCdBit) == 0;
        if (masked)
            r[V0] = 0;
        JUMP_IF(masked, kCdReturn);
    RESUME(0xAA4)
        r[T0] = LOAD32(kIStatUncached);
        RUN(4);
        const bool idle = (r[T0] & kIrqCdBit) == 0;
        if (idle)
            r[V0] = 0;
        JUMP_IF(idle, kCdReturn);
    RESUME(0xAB8)
        RUN(2);
        r[A0] = 0x1F800000;
        r[V1] = 0;
        STORE8(kCdIndex, 1);
        r[T1] = LOAD8U(kCdPort3);
        STORE8(kCdLastIrqFlags, r[T1]);
        RUN(4);
        GOTO_IF((r[T1] & 7) == 0, 0xAF8);
    RESUME(0xADC)
        STORE8(kCdIndex, 1);
        RUN(1);
        STORE8(kCdPort3, 7);
        REPEAT(4, CD_ACK_PAUSE)
    RESUME(0xAF8)
        r[T1] = LOAD8U(kCdLastIrqFlags);
        RUN(4);
        GOTO_IF((r[T1] & 0x18) == 0, 0xB38);
    RESUME(0xB0C)
        STORE8(kCdIndex, 1);
        STORE8(kCdPort3, r[T1] & 0x18);
        REPEAT(4, CD_ACK_PAUSE)
        RUN(5);
    RESUME(0xB38)
        r[T1] = LOAD8U(kCdLastIrqFlags);
        RUN(6);
        r[T1] = ((r[T1] & 7) - 1) & 0xFF;
        JUMP_IF(r[T1] >= 5, kCdExitOne);
    NOT_TAKEN(0xB54)
        RUN(1);
    RESUME(0xB58)
        RUN(1);
        r[T2] = LOAD32(kCdResponseTypeTable + 4 * r[T1]);
        RUN(2);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 20, r[S0]);
        RUN(2);
        JUMP(r[T2]);
    ROUTINE_END
}
#undef CD_ACK_PAUSE

// ---- Common exits of the type routines ----

// The handler exit: ra, s1, s0 back, the frame released, v0 = 1, return to the chain walk.
BIOS_ROUTINE(VireZAZI, 00000C00, 1)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 28);
        FALL_THROUGH(0xC04);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000C04, 1)
{
    ROUTINE_BEGIN
        r[S1] = LOAD32(r[SP] + 24);
        FALL_THROUGH(0xC08);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000C08, 3)
{
    ROUTINE_BEGIN
        r[S0] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        r[V0] = 1;
        FALL_THROUGH(0xC14);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000C14, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        RETURN();
    ROUTINE_END
}

// Deliver and exit: from 0xC24 with event 0x40, from 0xC28 with t1 = 7 already set, from
// 0xC2C with t1 and a1 the caller's; DeliverEvent returns to 0xC3C, which goes to the exit.
// The call's delay slot (0xC38, a0 |= 3) is a body of its own, which this one carries out
// without charging it.
BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00000C24, 5, 0xC28, 0xC2C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[T1] = kDeliverEventCall;
    RESUME(0xC28)
        RUN(1);
        r[A1] = kCdEventData;
    RESUME(0xC2C)
        RUN(3);
        r[T2] = kB0Vector;
        r[A0] = kCdEventClass;
        r[RA] = 0xC3C;
        JUMP(kB0Vector);
    ROUTINE_END
}
RESUME_ENTRIES(VireZAZI, 00000C24, BFC1EBFC, BFC1EC00)

// The call's delay slot on its own: a0 = 0xF0000003.
BIOS_ROUTINE(VireZAZI, 00000C38, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] |= 3;
        FALL_THROUGH(0xC3C);
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00000C3C, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        JUMP(kCdHandlerExit);
    ROUTINE_END
}

// ---- Controller interrupt flags and enables (bank 1) ----

// All five flags acknowledged, then four word stores to address 0 (0, 1, 2, 3).
BIOS_ROUTINE(VireZAZI, 0000153C, 15)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(kCdIndex, 1);
        RUN(1);
        STORE8(kCdPort3, 0x1F);
#define CD_RESET_PAUSE(i)                                                                                      \
    RUN(1);                                                                                                    \
    STORE32(0, (i));
        REPEAT(4, CD_RESET_PAUSE)
#undef CD_RESET_PAUSE
        RUN(2);
        RETURN();
    ROUTINE_END
}

BIOS_ROUTINE(VireZAZI, 00001578, 7)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(kCdIndex, 1);
        RUN(1);
        STORE8(kCdPort2, 0x1F);
        RUN(2);
        RETURN();
    ROUTINE_END
}
