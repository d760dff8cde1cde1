// The kernel's dispatcher of exceptions that are not interrupts: the verifier of the
// system-call handler record, run by the chain walk at every exception. It reads the saved
// cause of the current thread (the TCB the process block at 0x108 names): an interrupt
// goes on to the interrupt handlers (0); a system call has its saved pc moved past the
// instruction and is served by the number in its saved a0; anything else is handed to the
// unresolved-exception path. The serving of system calls 1-3, the unresolved path and the
// return of 0 are the kernel code at 0x2000-0x207B, reached by jumps with v0 = the TCB and
// a0 = the process block (system call 1: the saved SR), ra at +20 of the 24-byte frame. t0
// holds the TCB and t5 the call number from one block to the next.
#include "runtime/core/psx_scheduler.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;

namespace {
constexpr u32 kCauseCodeMask = 0x3C;
constexpr u32 kCauseSyscall = 0x20;
constexpr u32 kSavedA0 = kTcbRegs + 4 * 4;
} // namespace

BIOS_ROUTINE(VireZAZI, 00001F6C, 37, not_taken(0x00001F88), 0x1F94, not_taken(0x00001F9C), 0x1FA4,
             not_taken(0x00001FB8), 0x1FC4, 0x1FCC, 0x1FD4, 0x1FDC, 0x1FE8, 0x1FF4, 0x1FFC)
{
    ROUTINE_BEGIN
        r[A0] = LOAD32(kKernelProcess);
        RUN(1);
        r[T0] = LOAD32(r[A0]);
        r[V0] = r[T0];  // the tail (0x2000-0x2078) takes the TCB in v0, the process block in a0
        r[T1] = LOAD32(r[T0] + kTcbCause);
        RUN(3);
        r[T1] &= kCauseCodeMask;
        JUMP_IF(r[T1] == 0, kReturnZero);
    NOT_TAKEN(0x00001F88)
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);  // where the tail's exit for other exceptions reloads it
        RUN(1);
        r[T2] = kCauseSyscall;
    RESUME(0x1F94)
        RUN(2);
        JUMP_IF(r[T1] != r[T2], kUnresolvedException);
    NOT_TAKEN(0x00001F9C)
        r[T3] = LOAD32(r[T0] + kTcbPc);
        RUN(1);
        r[T3] += 4;
    RESUME(0x1FA4)
        STORE32(r[T0] + kTcbPc, r[T3]);
        r[T5] = LOAD32(r[T0] + kSavedA0);
        RUN(3);
        JUMP_IF(r[T5] == 2, kSyscallLeaveCriticalTail);
    NOT_TAKEN(0x00001FB8)
        RUN(3);
        GOTO_IF(r[T5] >= 3, 0x1FDC);
    RESUME(0x1FC4)
        RUN(2);
        GOTO_IF(r[T5] == 0, 0x1FD4);
    RESUME(0x1FCC)
        RUN(2);
        GOTO(0x1FFC);
    RESUME(0x1FD4)
        // The return from exception: it resumes the thread and never comes back.
        RUN(2);
        CALL(kKernelReturnFromException, 0x1FDC);
    RESUME(0x1FDC)
        RUN(3);
        JUMP_IF(r[T5] == 3, kSyscallChangeThreadTail);
        r[A0] = 0xF0000000;
    RESUME(0x1FE8)
        RUN(3);
        r[A0] |= 0x10;
        r[A1] = kHighSyscallSpec;
        CALL(kKernelDeliverEvent, 0x1FF4);
    RESUME(0x1FF4)
        RUN(2);
        GOTO(0x1FD4);
    RESUME(0x1FFC)
        // System call 1: the saved status register in a0, on into its serving at 0x2000.
        r[A0] = LOAD32(r[T0] + kTcbSr);
        FALL_THROUGH(kSyscallEnterCriticalTail);
    ROUTINE_END
}
