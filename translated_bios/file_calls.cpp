// The BIOS's file calls: open, seek, read, write, close and control on a descriptor
// number, rename and erase on names. Each validates the descriptor or resolves the name
// into device, unit and file part, fills the descriptor the device works on, calls the
// device's operation through its word in the device record, and turns the answer into the
// call's result and the error word.
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi;
using namespace virezazi::devlayer;

// ---- a0 = path, a1 = mode: the descriptor number, or -1 ----
// s0 = the record; path and mode wait in the caller's home words, the parsed device and
// unit at sp + 16 and sp + 20.
BIOS_ROUTINE(VireZAZI, 1FC046C0, 52, 0xBFC046D8, 0xBFC046E0, 0xBFC046F0, 0xBFC04700, 0xBFC0470C, 0xBFC0471C,
             0xBFC04750, 0xBFC04758, 0xBFC04764, 0xBFC04770, 0xBFC04774, 0xBFC04778, label(0xBFC04788))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 40, r[A0]);
        RUN(1);
        STORE32(r[SP] + 44, r[A1]);
        CALL(kAllocDescriptor, 0xBFC046D8);
    RESUME(0xBFC046D8)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] != 0, 0xBFC046F0);
    RESUME(0xBFC046E0)
        RUN(1);
        STORE32(kLastFileError, kErrNoDescriptor);
        RUN(2);
        GOTO(0xBFC04774);
    RESUME(0xBFC046F0)
        r[A0] = LOAD32(r[SP] + 40);
        RUN(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC04700);
    RESUME(0xBFC04700)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFF, 0xBFC0471C);
    RESUME(0xBFC0470C)
        RUN(1);
        STORE32(kLastFileError, kErrNoDevice);
        RUN(2);
        GOTO(0xBFC04770);
    // Mode, unit, device, the device's flags; then its open with (record, file part, mode).
    RESUME(0xBFC0471C)
        r[T1] = LOAD32(r[SP] + 44);
        r[T2] = LOAD32(r[SP] + 20);
        r[T3] = LOAD32(r[SP] + 16);
        STORE32(r[S0] + kFdMode, r[T1]);
        STORE32(r[S0] + kFdUnit, r[T2]);
        STORE32(r[S0] + kFdDevice, r[T3]);
        r[T4] = LOAD32(r[T3] + kDevFlags);
        r[T5] = LOAD32(r[T3] + kOpOpen);
        STORE32(r[S0] + kFdDeviceFlags, r[T4]);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[V0];
        r[A2] = r[T1];
        CALL(r[T5], 0xBFC04750);
    RESUME(0xBFC04750)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC04764);
    RESUME(0xBFC04758)  // opened: the position 0 only now, the number in the jump's delay slot
        STORE32(r[S0] + kFdPosition, 0);
        RUN(1);
        r[V0] = LOAD32(r[S0] + kFdNumber);
        GOTO(0xBFC04778);
    // The failures share their tails: the device's reason, the record freed, -1.
    RESUME(0xBFC04764)
        r[T0] = LOAD32(r[S0] + kFdError);
        RUN(1);
        STORE32(kLastFileError, r[T0]);
    RESUME(0xBFC04770)
        STORE32(r[S0] + kFdMode, 0);
    RESUME(0xBFC04774)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC04778)
        r[S0] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 40;
        RETURN();
    LABEL(0xBFC04788)
        // The words after the return's delay slot: no path runs them.
        RUN(2);
        FALL_THROUGH(0xBFC04790);
    ROUTINE_END
}

// ---- a0 = descriptor, a1 = offset, a2 = whence (0 set, 1 move, 2 stay): the position ----
// s0 = the record; offset and whence wait in the caller's home words, t1 = the whence.
BIOS_ROUTINE(VireZAZI, 1FC04790, 44, 0xBFC047A8, 0xBFC047B0, 0xBFC047C0, 0xBFC047C8, 0xBFC047D0,
             0xBFC047D8, 0xBFC047E4, 0xBFC047F8, 0xBFC04804, 0xBFC04810, 0xBFC04820, 0xBFC04828, 0xBFC04830)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 36, r[A1]);
        RUN(1);
        STORE32(r[SP] + 40, r[A2]);
        CALL(kDescriptorByNumber, 0xBFC047A8);
    RESUME(0xBFC047A8)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] == 0, 0xBFC047C0);
    RESUME(0xBFC047B0)
        r[T0] = LOAD32(r[V0] + kFdMode);
        RUN(2);
        r[T1] = LOAD32(r[SP] + 40);
        GOTO_IF(r[T0] != 0, 0xBFC047C8);
    RESUME(0xBFC047C0)
        RUN(2);
        r[T0] = kErrBadDescriptor;
        GOTO(0xBFC04828);
    RESUME(0xBFC047C8)
        // beqz t1; li t2, 1 / beq t1, t2; nop / li t2, 2; beq t1, t2; nop.
        RUN(2);
        GOTO_IF(r[T1] == 0, 0xBFC04804);
    RESUME(0xBFC047D0)
        RUN(2);
        GOTO_IF(r[T1] == 1, 0xBFC04810);
    RESUME(0xBFC047D8)
        RUN(3);
        GOTO_IF(r[T1] == 2, 0xBFC04820);
    // Any other whence: the message with the offset and the whence, error 22 in both places.
    RESUME(0xBFC047E4)
        r[A1] = LOAD32(r[SP] + 36);
        RUN(4);
        r[A2] = r[T1];
        r[A0] = kBadWhenceFormat;
        CALL(kPrintForwarder, 0xBFC047F8);
    RESUME(0xBFC047F8)
        RUN(2);
        r[T0] = kErrInvalid;
        STORE32(r[S0] + kFdError, kErrInvalid);
        GOTO(0xBFC04828);
    RESUME(0xBFC04804)
        r[T3] = LOAD32(r[SP] + 36);
        RUN(1);
        STORE32(r[S0] + kFdPosition, r[T3]);
        GOTO(0xBFC04820);
    RESUME(0xBFC04810)
        r[T3] = LOAD32(r[S0] + kFdPosition);
        r[T4] = LOAD32(r[SP] + 36);
        RUN(1);
        STORE32(r[S0] + kFdPosition, r[T3] + r[T4]);
    RESUME(0xBFC04820)
        RUN(1);
        r[V0] = LOAD32(r[S0] + kFdPosition);
        GOTO(0xBFC04830);
    RESUME(0xBFC04828)
        STORE32(kLastFileError, r[T0]);
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC04830)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- Read and write: a0 = descriptor, a1 = buffer, a2 = length ----
// One body for both, with the stream operation's word and the transfer direction: the
// poll sweep, then a stream device's stream operation (the position left alone), or the
// transfer with buffer and count in the record, whole blocks on a block device whose
// position must be a multiple of its block size. s0 = the record, t2 = its device; buffer
// and length wait in the caller's home words.
#define DEVICE_TRANSFER_BODY(stream_op, direction, GOT, GOTNT, BAD, POLL, POLLED, STREAM, STREAMED, STREAMNT, XFER, \
                             BLOCK, ZERO, DIVIDED, UNALIGNED, UNALRET, ALIGNED, GO, MOVED, MOVEDNT, NOTPOS, COPYERR,   \
                             FAIL, RET)                                                                        \
    ROUTINE_BEGIN                                                                                              \
        RUN(1);                                                                                                \
        r[SP] -= 32;                                                                                           \
        STORE32(r[SP] + 16, r[S0]);                                                                            \
        STORE32(r[SP] + 20, r[RA]);                                                                            \
        STORE32(r[SP] + 36, r[A1]);                                                                            \
        RUN(1);                                                                                                \
        STORE32(r[SP] + 40, r[A2]);                                                                            \
        CALL(kDescriptorByNumber, GOT);                                                                        \
    RESUME(GOT)                                                                                                \
        RUN(2);                                                                                                \
        r[S0] = r[V0];                                                                                         \
        GOTO_IF(r[V0] == 0, BAD);                                                                              \
    RESUME(GOTNT)                                                                                           \
        r[T0] = LOAD32(r[V0] + kFdMode);                                                                       \
        RUN(3);                                                                                                \
        GOTO_IF(r[T0] != 0, POLL);                                                                             \
    RESUME(BAD)                                                                                                \
        RUN(2);                                                                                                \
        r[T0] = kErrBadDescriptor;                                                                             \
        GOTO(FAIL);                                                                                            \
    RESUME(POLL)                                                                                               \
        RUN(2);                                                                                                \
        CALL(kPollFlaggedDescriptors, POLLED);                                                                 \
    RESUME(POLLED)                                                                                             \
        r[T1] = LOAD32(r[S0] + kFdDeviceFlags);                                                                \
        r[T2] = LOAD32(r[S0] + kFdDevice);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF((r[T1] & kDevFlagStream) == 0, XFER);                                                          \
    RESUME(STREAM)                                                                                             \
        r[A1] = LOAD32(r[SP] + 36);                                                                            \
        r[T3] = LOAD32(r[T2] + (stream_op));                                                                   \
        r[A2] = LOAD32(r[SP] + 40);                                                                            \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(r[T3], STREAMED);                                                                                 \
    RESUME(STREAMED)                                                                                           \
        RUN(2);                                                                                                \
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, RET);                                                            \
    RESUME(STREAMNT)                                                                                        \
        RUN(2);                                                                                                \
        GOTO(COPYERR);                                                                                         \
    RESUME(XFER)                                                                                               \
        r[T4] = LOAD32(r[SP] + 36);                                                                            \
        r[T5] = LOAD32(r[SP] + 40);                                                                            \
        STORE32(r[S0] + kFdBuffer, r[T4]);                                                                     \
        STORE32(r[S0] + kFdCount, r[T5]);                                                                      \
        r[T6] = LOAD32(r[T2] + kDevFlags);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF((r[T6] & kDevFlagBlock) == 0, GO);                                                             \
    /* position % block size, divu in the delay slot of the test that skips the break; the */                  \
    /* break's own block stops the machine and has no resume entry. */                                         \
    RESUME(BLOCK)                                                                                              \
        r[T7] = LOAD32(r[T2] + kDevBlockSize);                                                                 \
        r[T8] = LOAD32(r[S0] + kFdPosition);                                                                   \
        RUN(1);                                                                                                \
        DIVU(r[T8], r[T7]);                                                                                    \
        GOTO_IF(r[T7] != 0, DIVIDED);                                                                          \
    NOT_TAKEN(ZERO)                                                                                            \
        BREAK(0x1C00);                                                                                         \
        LEAVE_AS_IS();                                                                                         \
    RESUME(DIVIDED)                                                                                             \
        r[T9] = MFHI();                                                                                        \
        RUN(2);                                                                                                \
        GOTO_IF(r[T9] == 0, ALIGNED);                                                                          \
    RESUME(UNALIGNED)                                                                                          \
        RUN(3);                                                                                                \
        r[A0] = kUnalignedFormat;                                                                              \
        CALL(kPrintForwarder, UNALRET);                                                                        \
    RESUME(UNALRET)                                                                                            \
        RUN(2);                                                                                                \
        r[V0] = 0xFFFFFFFF;                                                                                    \
        GOTO(RET);                                                                                             \
    /* The count in blocks. */                                                                                 \
    RESUME(ALIGNED)                                                                                            \
        DIVU(r[T5], r[T7]);                                                                                    \
        RUN(1);                                                                                                \
        r[T5] = MFLO();                                                                                        \
        STORE32(r[S0] + kFdCount, r[T5]);                                                                      \
    RESUME(GO)                                                                                                 \
        r[T3] = LOAD32(r[T2] + kOpTransfer);                                                                   \
        RUN(3);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        r[A1] = (direction);                                                                                   \
        CALL(r[T3], MOVED);                                                                                    \
    RESUME(MOVED)                                                                                              \
        RUN(2);                                                                                                \
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, NOTPOS);                                                         \
    RESUME(MOVEDNT)                                                                                         \
        r[T0] = LOAD32(r[S0] + kFdPosition);                                                                   \
        RUN(1);                                                                                                \
        STORE32(r[S0] + kFdPosition, r[T0] + r[V0]);                                                           \
        GOTO(RET);                                                                                             \
    RESUME(NOTPOS)                                                                                             \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] == 0, RET);                                                                              \
    /* A failure: the device's reason becomes the call's; its answer is returned. */                           \
    RESUME(COPYERR)                                                                                            \
        r[T0] = LOAD32(r[S0] + kFdError);                                                                      \
        RUN(1);                                                                                                \
        STORE32(kLastFileError, r[T0]);                                                                        \
        RUN(2);                                                                                                \
        GOTO(RET);                                                                                             \
    RESUME(FAIL)                                                                                               \
        STORE32(kLastFileError, r[T0]);                                                                        \
        RUN(1);                                                                                                \
        r[V0] = 0xFFFFFFFF;                                                                                    \
    RESUME(RET)                                                                                                \
        r[S0] = LOAD32(r[SP] + 16);                                                                            \
        r[RA] = LOAD32(r[SP] + 20);                                                                            \
        RUN(2);                                                                                                \
        r[SP] += 32;                                                                                           \
        RETURN();                                                                                              \
    ROUTINE_END

BIOS_ROUTINE(VireZAZI, 1FC04840, 77, 0xBFC04858, 0xBFC04860, 0xBFC04870, 0xBFC04878, 0xBFC04880, 0xBFC04894,
             0xBFC048A8, 0xBFC048B0, 0xBFC048B8, 0xBFC048D8, not_taken(0xBFC048E8), 0xBFC048EC,
             0xBFC048F8, 0xBFC04904, 0xBFC0490C, 0xBFC0491C, 0xBFC0492C, 0xBFC04934, 0xBFC04940, 0xBFC04948,
             0xBFC0495C, 0xBFC04964)
{
    DEVICE_TRANSFER_BODY(kOpStreamRead, 1, 0xBFC04858, 0xBFC04860, 0xBFC04870, 0xBFC04878, 0xBFC04880, 0xBFC04894,
                         0xBFC048A8, 0xBFC048B0, 0xBFC048B8, 0xBFC048D8, 0xBFC048E8, 0xBFC048EC, 0xBFC048F8,
                         0xBFC04904, 0xBFC0490C, 0xBFC0491C, 0xBFC0492C, 0xBFC04934, 0xBFC04940, 0xBFC04948,
                         0xBFC0495C, 0xBFC04964)
}

BIOS_ROUTINE(VireZAZI, 1FC04974, 77, 0xBFC0498C, 0xBFC04994, 0xBFC049A4, 0xBFC049AC, 0xBFC049B4, 0xBFC049C8,
             0xBFC049DC, 0xBFC049E4, 0xBFC049EC, 0xBFC04A0C, not_taken(0xBFC04A1C), 0xBFC04A20,
             0xBFC04A2C, 0xBFC04A38, 0xBFC04A40, 0xBFC04A50, 0xBFC04A60, 0xBFC04A68, 0xBFC04A74, 0xBFC04A7C,
             0xBFC04A90, 0xBFC04A98)
{
    DEVICE_TRANSFER_BODY(kOpStreamWrite, 2, 0xBFC0498C, 0xBFC04994, 0xBFC049A4, 0xBFC049AC, 0xBFC049B4, 0xBFC049C8,
                         0xBFC049DC, 0xBFC049E4, 0xBFC049EC, 0xBFC04A0C, 0xBFC04A1C, 0xBFC04A20, 0xBFC04A2C,
                         0xBFC04A38, 0xBFC04A40, 0xBFC04A50, 0xBFC04A60, 0xBFC04A68, 0xBFC04A74, 0xBFC04A7C,
                         0xBFC04A90, 0xBFC04A98)
}

#undef DEVICE_TRANSFER_BODY

// ---- a0 = descriptor: the number, or -1; the record is free afterwards in every case ----
BIOS_ROUTINE(VireZAZI, 1FC04AA8, 33, 0xBFC04ABC, 0xBFC04AC4, 0xBFC04AD4, 0xBFC04AE4, 0xBFC04AF8,
             0xBFC04B04, 0xBFC04B0C, 0xBFC04B1C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(1);
        STORE32(r[SP] + 32, r[A0]);
        CALL(kDescriptorByNumber, 0xBFC04ABC);
    RESUME(0xBFC04ABC)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] == 0, 0xBFC04AD4);
    RESUME(0xBFC04AC4)
        r[T0] = LOAD32(r[V0] + kFdMode);
        RUN(3);
        GOTO_IF(r[T0] != 0, 0xBFC04AE4);
    RESUME(0xBFC04AD4)
        RUN(1);
        STORE32(kLastFileError, kErrBadDescriptor);
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC04B1C);
    RESUME(0xBFC04AE4)
        r[T2] = LOAD32(r[S0] + kFdDevice);
        r[T3] = LOAD32(r[T2] + kOpClose);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[T3], 0xBFC04AF8);
    RESUME(0xBFC04AF8)
        STORE32(r[S0] + kFdMode, 0);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC04B0C);
    RESUME(0xBFC04B04)
        RUN(1);
        r[V0] = LOAD32(r[SP] + 32);
        GOTO(0xBFC04B1C);
    RESUME(0xBFC04B0C)
        r[T0] = LOAD32(r[S0] + kFdError);
        RUN(1);
        STORE32(kLastFileError, r[T0]);
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC04B1C)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- a0 = descriptor, a1 = command, a2 = argument: 1 done, 0 device failure, -1 bad ----
// Command 0x6601 sets or clears the non-blocking bit itself; any other goes to the device.
BIOS_ROUTINE(VireZAZI, 1FC04C0C, 44, 0xBFC04C24, 0xBFC04C2C, 0xBFC04C38, 0xBFC04C44, 0xBFC04C58, 0xBFC04C64,
             0xBFC04C7C, 0xBFC04C84, 0xBFC04C8C, 0xBFC04CA0, 0xBFC04CA4, 0xBFC04CAC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 36, r[A1]);
        RUN(1);
        STORE32(r[SP] + 40, r[A2]);
        CALL(kDescriptorByNumber, 0xBFC04C24);
    RESUME(0xBFC04C24)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] == 0, 0xBFC04CA0);
    RESUME(0xBFC04C2C)
        r[T0] = LOAD32(r[V0] + kFdMode);
        RUN(1);
        r[T1] = LOAD32(r[SP] + 36);
        GOTO_IF(r[T0] == 0, 0xBFC04CA0);
    RESUME(0xBFC04C38)
        RUN(3);
        GOTO_IF(r[T1] != kControlNonBlocking, 0xBFC04C64);
    RESUME(0xBFC04C44)
        r[T3] = LOAD32(r[SP] + 40);
        r[T0] = LOAD32(r[S0] + kFdMode);
        RUN(3);
        r[T0] = r[T3] != 0 ? (r[T0] | kModeNonBlocking) : (r[T0] & ~kModeNonBlocking);
    RESUME(0xBFC04C58)
        STORE32(r[S0] + kFdMode, r[T0]);
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC04CAC);
    RESUME(0xBFC04C64)
        r[T5] = LOAD32(r[S0] + kFdDevice);
        r[A2] = LOAD32(r[SP] + 40);
        r[T6] = LOAD32(r[T5] + kOpControl);
        RUN(3);
        r[A1] = r[T1];
        r[A0] = r[S0];
        CALL(r[T6], 0xBFC04C7C);
    RESUME(0xBFC04C7C)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) < 0, 0xBFC04C8C);
    RESUME(0xBFC04C84)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC04CAC);
    RESUME(0xBFC04C8C)
        r[T0] = LOAD32(r[S0] + kFdError);
        RUN(1);
        STORE32(kLastFileError, r[T0]);
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC04CAC);
    RESUME(0xBFC04CA0)
        RUN(1);
        r[T0] = kErrBadDescriptor;
    RESUME(0xBFC04CA4)
        STORE32(kLastFileError, r[T0]);
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC04CAC)
        r[S0] = LOAD32(r[SP] + 16);
        r[RA] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- a0 = old name, a1 = new name: 1 done, 0 failed ----
// Records A (s0) and B (s1) come from two allocations with no mark between, so they are
// the same record; it carries unit and device to the old name's rename and stays free.
// Frame: D1, U1, D2, U2 and the old file part at sp + 16 ... sp + 32; the names wait in
// the caller's home words.
BIOS_ROUTINE(VireZAZI, 1FC04FA4, 78, 0xBFC04FC0, 0xBFC04FC8, 0xBFC04FD4, 0xBFC04FE0, 0xBFC04FE8,
             0xBFC04FF8, 0xBFC05008, 0xBFC05014, 0xBFC0501C, 0xBFC0502C, 0xBFC05040, 0xBFC05048,
             0xBFC05054, 0xBFC0505C, 0xBFC0508C, 0xBFC0509C, 0xBFC050A4, 0xBFC050B8, 0xBFC050C4, 0xBFC050C8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 36, r[S0]);
        STORE32(r[SP] + 40, r[S1]);
        STORE32(r[SP] + 44, r[RA]);
        STORE32(r[SP] + 48, r[A0]);
        RUN(1);
        STORE32(r[SP] + 52, r[A1]);
        CALL(kAllocDescriptor, 0xBFC04FC0);
    RESUME(0xBFC04FC0)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] == 0, 0xBFC04FE8);
    RESUME(0xBFC04FC8)
        RUN(3);
        CALL(kAllocDescriptor, 0xBFC04FD4);
    // No B: A's mode is cleared (the clearing block clears "both", here A twice).
    RESUME(0xBFC04FD4)
        RUN(3);
        r[S1] = r[V0];
        r[T0] = kErrNoDescriptor;
        GOTO_IF(r[V0] != 0, 0xBFC04FF8);
    RESUME(0xBFC04FE0)
        RUN(2);
        r[S1] = r[S0];
        GOTO(0xBFC050B8);
    RESUME(0xBFC04FE8)
        RUN(1);
        STORE32(kLastFileError, kErrNoDescriptor);
        RUN(2);
        GOTO(0xBFC050C4);
    RESUME(0xBFC04FF8)
        r[A0] = LOAD32(r[SP] + 48);
        RUN(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC05008);
    RESUME(0xBFC05008)
        RUN(2);
        STORE32(r[SP] + 32, r[V0]);
        GOTO_IF(r[V0] != 0xFFFFFFFF, 0xBFC0501C);
    RESUME(0xBFC05014)
        RUN(2);
        r[T0] = kErrNoDevice;
        GOTO(0xBFC050B8);
    RESUME(0xBFC0501C)
        r[A0] = LOAD32(r[SP] + 52);
        RUN(3);
        r[A1] = r[SP] + 24;
        r[A2] = r[SP] + 28;
        CALL(kParseDevicePath, 0xBFC0502C);
    // Only the units are compared, then the new name's device is looked at.
    RESUME(0xBFC0502C)
        r[T1] = LOAD32(r[SP] + 20);
        r[T2] = LOAD32(r[SP] + 28);
        RUN(3);
        GOTO_IF(r[T1] == r[T2], 0xBFC05048);
    RESUME(0xBFC05040)
        RUN(2);
        r[T0] = kErrCrossUnit;
        GOTO(0xBFC050B8);
    RESUME(0xBFC05048)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFF, 0xBFC0505C);
    RESUME(0xBFC05054)
        RUN(2);
        r[T0] = kErrNoDevice;
        GOTO(0xBFC050B8);
    // A: unit U1, device D1; B: unit U1, device D2 (the same record ends with D2). The old
    // name's device renames with (A, old file part, B, new file part).
    RESUME(0xBFC0505C)
        r[T5] = LOAD32(r[SP] + 16);
        r[T6] = LOAD32(r[SP] + 24);
        STORE32(r[S0] + kFdUnit, r[T1]);
        STORE32(r[S0] + kFdDevice, r[T5]);
        STORE32(r[S1] + kFdUnit, r[T1]);
        STORE32(r[S1] + kFdDevice, r[T6]);
        r[T7] = LOAD32(r[T5] + kOpRename);
        r[A1] = LOAD32(r[SP] + 32);
        RUN(4);
        r[A3] = r[V0];
        r[A2] = r[S1];
        r[A0] = r[S0];
        CALL(r[T7], 0xBFC0508C);
    RESUME(0xBFC0508C)
        STORE32(r[S0] + kFdMode, 0);
        STORE32(r[S1] + kFdMode, 0);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC050A4);
    RESUME(0xBFC0509C)
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC050C8);
    RESUME(0xBFC050A4)
        r[T0] = LOAD32(r[S0] + kFdError);
        RUN(1);
        STORE32(kLastFileError, r[T0]);
        RUN(2);
        GOTO(0xBFC050C4);
    // A failure before the device is called: t0 = the code, both mode words cleared.
    RESUME(0xBFC050B8)
        STORE32(kLastFileError, r[T0]);
        STORE32(r[S0] + kFdMode, 0);
        STORE32(r[S1] + kFdMode, 0);
    RESUME(0xBFC050C4)  // every failure's result
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC050C8)
        r[S0] = LOAD32(r[SP] + 36);
        r[S1] = LOAD32(r[SP] + 40);
        r[RA] = LOAD32(r[SP] + 44);
        RUN(2);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}

// ---- a0 = name: 1 erased, 0 failed; the record carries unit and device and stays free ----
BIOS_ROUTINE(VireZAZI, 1FC050DC, 45, 0xBFC050F0, 0xBFC050F8, 0xBFC05108, 0xBFC05118, 0xBFC05124, 0xBFC05134,
             0xBFC05154, 0xBFC0515C, 0xBFC05168, 0xBFC05174, 0xBFC05178, 0xBFC0517C, label(0xBFC0518C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(1);
        STORE32(r[SP] + 40, r[A0]);
        CALL(kAllocDescriptor, 0xBFC050F0);
    RESUME(0xBFC050F0)
        RUN(2);
        r[S0] = r[V0];
        GOTO_IF(r[V0] != 0, 0xBFC05108);
    RESUME(0xBFC050F8)
        RUN(1);
        STORE32(kLastFileError, kErrNoDescriptor);
        RUN(2);
        GOTO(0xBFC05178);
    RESUME(0xBFC05108)
        r[A0] = LOAD32(r[SP] + 40);
        RUN(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC05118);
    RESUME(0xBFC05118)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFF, 0xBFC05134);
    RESUME(0xBFC05124)
        RUN(1);
        STORE32(kLastFileError, kErrNoDevice);
        RUN(2);
        GOTO(0xBFC05174);
    RESUME(0xBFC05134)
        r[T1] = LOAD32(r[SP] + 20);
        r[T2] = LOAD32(r[SP] + 16);
        STORE32(r[S0] + kFdUnit, r[T1]);
        STORE32(r[S0] + kFdDevice, r[T2]);
        r[T3] = LOAD32(r[T2] + kOpErase);
        RUN(3);
        r[A1] = r[V0];
        r[A0] = r[S0];
        CALL(r[T3], 0xBFC05154);
    RESUME(0xBFC05154)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC05168);
    RESUME(0xBFC0515C)  // erased: the record freed, 1 in the jump's delay slot
        STORE32(r[S0] + kFdMode, 0);
        RUN(2);
        r[V0] = 1;
        GOTO(0xBFC0517C);
    // The failures share their tails: the device's reason, the record freed, 0.
    RESUME(0xBFC05168)
        r[T0] = LOAD32(r[S0] + kFdError);
        RUN(1);
        STORE32(kLastFileError, r[T0]);
    RESUME(0xBFC05174)
        STORE32(r[S0] + kFdMode, 0);
    RESUME(0xBFC05178)
        RUN(1);
        r[V0] = 0;
    RESUME(0xBFC0517C)
        r[S0] = LOAD32(r[SP] + 24);
        r[RA] = LOAD32(r[SP] + 28);
        RUN(2);
        r[SP] += 40;
        RETURN();
    LABEL(0xBFC0518C)
        // The word after the return's delay slot: no path runs it.
        RUN(1);
        FALL_THROUGH(0xBFC05190);
    ROUTINE_END
}
