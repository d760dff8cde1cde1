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
        k.run(5);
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
        k.run(5);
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
    r[A0] = k.load32(handle);                                                                                  \
    k.run(3);                                                                                                  \
    r[T2] = kB0;                                                                                               \
    r[T1] = kCallCloseEvent;                                                                                   \
    CALL(kB0, ret);

BIOS_ROUTINE(VireZAZI, 1FC02DEC, 33, 0xBFC02E18, 0xBFC02E28, 0xBFC02E38, 0xBFC02E48, 0xBFC02E58)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[RA]);
        k.run(1);
        r[A0] = 1;
        SYSCALL();
        k.run(3);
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
        r[RA] = k.load32(r[SP] + 16);
        k.run(5);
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
    k.run(1);                                                                                                  \
    k.store32(handle, r[V0]);                                                                                  \
    k.run(7);                                                                                                  \
    OPEN_EVENT(spec, ret)
#define ENABLE_EVENT(handle, ret)                                                                              \
    k.run(1);                                                                                                  \
    r[A0] = k.load32(handle);                                                                                  \
    k.run(3);                                                                                                  \
    r[T2] = kB0;                                                                                               \
    r[T1] = kCallEnableEvent;                                                                                  \
    CALL(kB0, ret);

BIOS_ROUTINE(VireZAZI, 1FC02E70, 82, 0xBFC02E84, 0xBFC02EA4, 0xBFC02EC8, 0xBFC02EEC, 0xBFC02F10, 0xBFC02F34,
             0xBFC02F4C, 0xBFC02F60, 0xBFC02F74, 0xBFC02F88, 0xBFC02F9C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 48;
        k.store32(r[SP] + 20, r[RA]);
        k.run(3);
        r[T2] = kA0;
        r[T1] = kCallEnqueueCdHandlers;
        CALL(kA0, 0xBFC02E84);
    RESUME(0xBFC02E84)
        k.run(8);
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
        k.store32(kHandleFailed, r[V0]);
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
        k.run(1);
        r[A0] = 2;
        SYSCALL();
        k.run(1);
        k.store8(kCurrentDirectory, 0);
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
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
BIOS_ROUTINE(VireZAZI, 1FC02FB8, 18, 0xBFC02FC8, 0xBFC02FD4, label(0xBFC02FE0), label(0xBFC02FE8))
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[RA]);
        k.run(2);
        CALL(kCdEventSetup, 0xBFC02FC8);
    RESUME(0xBFC02FC8)
        k.run(3);
        r[T2] = kA0;
        r[T1] = kCallInitHardware;
        CALL(kA0, 0xBFC02FD4);
    RESUME(0xBFC02FD4)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC02FC8);
        k.run(1);
        r[T0] = kStartDelay;
    LABEL(0xBFC02FE0)
        k.run(2);
        {
            const u32 left = r[T0];
            r[T0] = left - 1;
            if (left != 0)
                GOTO(0xBFC02FE0);
        }
    LABEL(0xBFC02FE8)
        r[RA] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        JUMP(kDiscMount);
    ROUTINE_END
}

// The two interrupt records filled and linked at priority 0, the controller's first.
BIOS_ROUTINE(VireZAZI, 1FC03D28, 30, 0xBFC03D5C, 0xBFC03D88)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[RA]);
        k.run(3);
        k.store32(kCdIrqRecordIo, 0);
        k.store32(kCdIrqRecordIo + 4, kCdIoAckHandler);
        k.store32(kCdIrqRecordIo + 8, kCdIoVerifier);
        k.run(5);
        r[A0] = 0;
        r[A1] = kCdIrqRecordIo;
        r[T2] = kC0;
        r[T1] = kCallEnqueueIrq;
        CALL(kC0, 0xBFC03D5C);
    RESUME(0xBFC03D5C)
        k.run(3);
        k.store32(kCdIrqRecordDma, 0);
        k.store32(kCdIrqRecordDma + 4, kCdDmaAckHandler);
        k.store32(kCdIrqRecordDma + 8, kCdDmaVerifier);
        k.run(5);
        r[A0] = 0;
        r[A1] = kCdIrqRecordDma;
        r[T2] = kC0;
        r[T1] = kCallEnqueueIrq;
        CALL(kC0, 0xBFC03D88);
    RESUME(0xBFC03D88)
        r[RA] = k.load32(r[SP] + 16);
        k.run(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Both records out of the chain, in the order they went in; the second removal is a tail
// call whose result is ours.
BIOS_ROUTINE(VireZAZI, 1FC03DA0, 16, 0xBFC03DC0)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 24;
        k.store32(r[SP] + 16, r[RA]);
        k.run(6);
        r[A0] = 0;
        r[A1] = kCdIrqRecordIo;
        r[T2] = kC0;
        r[T1] = kCallDequeueIrq;
        CALL(kC0, 0xBFC03DC0);
    RESUME(0xBFC03DC0)
        r[RA] = k.load32(r[SP] + 16);
        k.run(7);
        r[SP] += 24;
        r[A0] = 0;
        r[A1] = kCdIrqRecordDma;
        r[T2] = kC0;
        r[T1] = kCallDequeueIrq;
        JUMP(kC0);
    ROUTINE_END
}

// The drive's last error response: status byte to a0, error code to a1.
BIOS_ROUTINE(VireZAZI, 1FC03CEC, 8)
{
    ROUTINE_BEGIN
        k.run(1);
        r[T6] = k.load8u(kCdErrorStatus);
        r[T7] = k.load8u(kCdErrorCode);
        k.store8(r[A0], r[T6]);
        k.run(1);
        k.store8(r[A1], r[T7]);
        RETURN();
    ROUTINE_END
}

// One of the two acknowledge flags replaced, the previous value returned. Only the two
// flags are reachable: any other index changes nothing and answers 0, where the word
// behind the pair (the driver's own state) would otherwise be overwritten.
BIOS_ROUTINE(VireZAZI, 1FC03D0C, 7)
{
    ROUTINE_BEGIN
        k.run(3);
        r[T6] = kCdIrqAckFlags + 4 * (r[A0] & 1);
        if (r[A0] > 1) {
            r[V0] = 0;
            k.run(2);
            RETURN();
        }
        r[V0] = k.load32(r[T6]);
        k.store32(r[T6], r[A1]);
        k.run(2);
        RETURN();
    ROUTINE_END
}
