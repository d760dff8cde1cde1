// The CD-ROM side of the BIOS brought up and down: the kernel driver's two interrupt
// records linked into the priority-0 chain, the five CD events the synchronous routines
// poll opened and enabled, the drive started and the disc mounted at boot, all of it closed
// again when the driver is removed; the CD-ROM and memory-card devices installed from their
// ROM templates; and two accessors of the driver's words.
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cdfs;

// The memory-card device: its ROM template handed to B0:47h as a tail call.
BIOS_ROUTINE(VireZAZI, 1FC02DD8, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[A0] = kCardDeviceTemplate;
        r[T2] = kB0;
        r[T1] = kB0AddDevice;
        JUMP(kB0);
    ROUTINE_END
}

// The CD-ROM device, the same way.
BIOS_ROUTINE(VireZAZI, 1FC030BC, 5)
{
    ROUTINE_BEGIN
        RUN(5);
        r[A0] = kCdDeviceTemplate;
        r[T2] = kB0;
        r[T1] = kB0AddDevice;
        JUMP(kB0);
    ROUTINE_END
}

// The driver's removal: inside a critical section (left entered, the caller's to leave) the
// five events are closed before the interrupt records leave the chain, so no interrupt
// finds a record whose events are gone. A0:A3h is a tail call and its result is ours.
#define CLOSE_NEXT(handle, ret)                                                                                \
    r[A0] = LOAD32(handle);                                                                                    \
    RUN(3);                                                                                                    \
    r[T2] = kB0;                                                                                               \
    r[T1] = kCallCloseEvent;                                                                                   \
    CALL(kB0, ret);

BIOS_ROUTINE(VireZAZI, 1FC02DEC, 33, 0xBFC02E18, 0xBFC02E28, 0xBFC02E38, 0xBFC02E48, 0xBFC02E58)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[A0] = 1;
        SYSCALL();
        RUN(3);
        CLOSE_NEXT(kHandleDmaDone, 0xBFC02E18)
    RESUME(0xBFC02E18)
        CLOSE_NEXT(kHandleDone, 0xBFC02E28)
    RESUME(0xBFC02E28)
        CLOSE_NEXT(kHandleData, 0xBFC02E38)
    RESUME(0xBFC02E38)
        CLOSE_NEXT(kHandleDataEnd, 0xBFC02E48)
    RESUME(0xBFC02E48)
        CLOSE_NEXT(kHandleFailed, 0xBFC02E58)
    RESUME(0xBFC02E58)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 24;
        r[T2] = kA0;
        r[T1] = kCallDequeueCdHandlers;
        JUMP(kA0);
    ROUTINE_END
}
#undef CLOSE_NEXT

// The event set-up: the records linked (A0:A2h), the five events opened in the order the
// driver's specs rise and their handles kept, then enabled in the same order; the critical
// section is left whatever it was before, and the current directory is emptied.
#define OPEN_EVENT(spec, ret)                                                                                  \
    r[A0] = kCdEventClass;                                                                                     \
    r[A1] = (spec);                                                                                            \
    r[A2] = kEventModeWaited;                                                                                  \
    r[A3] = 0;                                                                                                 \
    r[T2] = kB0;                                                                                               \
    r[T1] = kCallOpenEvent;                                                                                    \
    CALL(kB0, ret);
#define KEEP_AND_OPEN(handle, spec, ret)                                                                       \
    RUN(1);                                                                                                    \
    STORE32(handle, r[V0]);                                                                                    \
    RUN(7);                                                                                                    \
    OPEN_EVENT(spec, ret)
#define ENABLE_EVENT(handle, ret)                                                                              \
    RUN(1);                                                                                                    \
    r[A0] = LOAD32(handle);                                                                                    \
    RUN(3);                                                                                                    \
    r[T2] = kB0;                                                                                               \
    r[T1] = kCallEnableEvent;                                                                                  \
    CALL(kB0, ret);

BIOS_ROUTINE(VireZAZI, 1FC02E70, 82, 0xBFC02E84, 0xBFC02EA4, 0xBFC02EC8, 0xBFC02EEC, 0xBFC02F10, 0xBFC02F34,
             0xBFC02F4C, 0xBFC02F60, 0xBFC02F74, 0xBFC02F88, 0xBFC02F9C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[T2] = kA0;
        r[T1] = kCallEnqueueCdHandlers;
        CALL(kA0, 0xBFC02E84);
    RESUME(0xBFC02E84)
        RUN(8);
        OPEN_EVENT(0x10, 0xBFC02EA4)
    RESUME(0xBFC02EA4)
        KEEP_AND_OPEN(kHandleDmaDone, 0x20, 0xBFC02EC8)
    RESUME(0xBFC02EC8)
        KEEP_AND_OPEN(kHandleDone, 0x40, 0xBFC02EEC)
    RESUME(0xBFC02EEC)
        KEEP_AND_OPEN(kHandleData, 0x80, 0xBFC02F10)
    RESUME(0xBFC02F10)
        KEEP_AND_OPEN(kHandleDataEnd, 0x8000, 0xBFC02F34)
    RESUME(0xBFC02F34)
        STORE32(kHandleFailed, r[V0]);
        ENABLE_EVENT(kHandleDmaDone, 0xBFC02F4C)
    RESUME(0xBFC02F4C)
        ENABLE_EVENT(kHandleDone, 0xBFC02F60)
    RESUME(0xBFC02F60)
        ENABLE_EVENT(kHandleData, 0xBFC02F74)
    RESUME(0xBFC02F74)
        ENABLE_EVENT(kHandleDataEnd, 0xBFC02F88)
    RESUME(0xBFC02F88)
        ENABLE_EVENT(kHandleFailed, 0xBFC02F9C)
    RESUME(0xBFC02F9C)
        RUN(1);
        r[A0] = 2;
        SYSCALL();
        RUN(1);
        STORE8(kCurrentDirectory, 0);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}
#undef OPEN_EVENT
#undef KEEP_AND_OPEN
#undef ENABLE_EVENT

// The boot-time start: events and records, the drive's Init until it is accepted, a short
// settling delay counted in a register, then the mount as a tail call: its 1 or 0 is what
// the boot sequence gets.
BIOS_ROUTINE(VireZAZI, 1FC02FB8, 18, 0xBFC02FC8, 0xBFC02FD4, not_taken(0xBFC02FDC), label(0xBFC02FE0),
             label(0xBFC02FE8), label(0xBFC02FF4))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        CALL(kCdEventSetup, 0xBFC02FC8);
    RESUME(0xBFC02FC8)
        RUN(3);
        r[T2] = kA0;
        r[T1] = kCallInitHardware;
        CALL(kA0, 0xBFC02FD4);
    RESUME(0xBFC02FD4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02FC8);
    NOT_TAKEN(0xBFC02FDC)
        RUN(1);
        r[T0] = kStartDelay;
    LABEL(0xBFC02FE0)
        RUN(2);
        const u32 left = r[T0];
        r[T0] = left - 1;
        GOTO_IF(left != 0, 0xBFC02FE0);
    LABEL(0xBFC02FE8)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        JUMP(kDiscMount);
    LABEL(0xBFC02FF4)  // the range's words after the jump: no path runs them
        RUN(3);
        RETURN();
    ROUTINE_END
}

// The two interrupt records filled and linked at priority 0, the controller's first.
BIOS_ROUTINE(VireZAZI, 1FC03D28, 30, 0xBFC03D5C, 0xBFC03D88, label(0xBFC03D94))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        STORE32(kCdIrqRecordIo, 0);
        STORE32(kCdIrqRecordIo + 4, kCdIoAckHandler);
        STORE32(kCdIrqRecordIo + 8, kCdIoVerifier);
        RUN(5);
        r[A0] = 0;
        r[A1] = kCdIrqRecordIo;
        r[T2] = kC0;
        r[T1] = kCallEnqueueIrq;
        CALL(kC0, 0xBFC03D5C);
    RESUME(0xBFC03D5C)
        RUN(3);
        STORE32(kCdIrqRecordDma, 0);
        STORE32(kCdIrqRecordDma + 4, kCdDmaAckHandler);
        STORE32(kCdIrqRecordDma + 8, kCdDmaVerifier);
        RUN(5);
        r[A0] = 0;
        r[A1] = kCdIrqRecordDma;
        r[T2] = kC0;
        r[T1] = kCallEnqueueIrq;
        CALL(kC0, 0xBFC03D88);
    RESUME(0xBFC03D88)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    LABEL(0xBFC03D94)  // the range's words after the return: no path runs them
        RUN(3);
        RETURN();
    ROUTINE_END
}

// Both records out of the chain, in the order they went in; the second removal is a tail
// call whose result is ours.
BIOS_ROUTINE(VireZAZI, 1FC03DA0, 16, 0xBFC03DC0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(6);
        r[A0] = 0;
        r[A1] = kCdIrqRecordIo;
        r[T2] = kC0;
        r[T1] = kCallDequeueIrq;
        CALL(kC0, 0xBFC03DC0);
    RESUME(0xBFC03DC0)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(7);
        r[SP] += 24;
        r[A0] = 0;
        r[A1] = kCdIrqRecordDma;
        r[T2] = kC0;
        r[T1] = kCallDequeueIrq;
        JUMP(kC0);
    ROUTINE_END
}

// The drive's last error response: status byte to a0, error code to a1.
BIOS_ROUTINE(VireZAZI, 1FC03CEC, 8, label(0xBFC03D04))
{
    ROUTINE_BEGIN
        RUN(1);
        r[T6] = LOAD8U(kCdErrorStatus);
        r[T7] = LOAD8U(kCdErrorCode);
        STORE8(r[A0], r[T6]);
        RUN(1);
        STORE8(r[A1], r[T7]);
        RETURN();
    LABEL(0xBFC03D04)  // the range's words after the return: no path runs them
        RUN(2);
        RETURN();
    ROUTINE_END
}

// One of the two acknowledge flags replaced, the previous value returned. Only the two
// flags are reachable: any other index changes nothing and answers 0, where the word
// behind the pair (the driver's own state) would otherwise be overwritten; it takes the
// time of a valid index.
BIOS_ROUTINE(VireZAZI, 1FC03D0C, 7)
{
    ROUTINE_BEGIN
        RUN(3);
        r[T6] = kCdIrqAckFlags + 4 * (r[A0] & 1);
        const bool flag = r[A0] <= 1;
        r[V0] = flag ? LOAD32(r[T6]) : 0;
        if (flag)
            STORE32(r[T6], r[A1]);
        RUN(2);
        RETURN();
    ROUTINE_END
}
