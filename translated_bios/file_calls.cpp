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
BIOS_ROUTINE(VireZAZI, 1FC046C0, 52, 0xBFC046D8, 0xBFC046F0, 0xBFC04700, 0xBFC0470C, 0xBFC04720, 0xBFC04754,
             0xBFC04774, 0xBFC0477C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 40;
        k.store32(r[SP] + 24, r[S0]);
        k.store32(r[SP] + 28, r[RA]);
        k.store32(r[SP] + 40, r[A0]);
        k.run(1);
        k.store32(r[SP] + 44, r[A1]);
        CALL(kAllocDescriptor, 0xBFC046D8);
    RESUME(0xBFC046D8)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] != 0)
            GOTO(0xBFC046F0);
        k.run(1);
        k.store32(kLastFileError, kErrNoDescriptor);
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC0477C);
    RESUME(0xBFC046F0)
        r[A0] = k.load32(r[SP] + 40);
        k.run(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC04700);
    RESUME(0xBFC04700)
        k.run(3);
        if (r[V0] != 0xFFFFFFFF)
            GOTO(0xBFC04720);
    RESUME(0xBFC0470C)
        k.run(1);
        k.store32(kLastFileError, kErrNoDevice);
        k.store32(r[S0] + kFdMode, 0);
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC0477C);
    // Mode, unit, device, the device's flags; then its open with (record, file part, mode).
    RESUME(0xBFC04720)
        r[T1] = k.load32(r[SP] + 44);
        r[T2] = k.load32(r[SP] + 20);
        r[T3] = k.load32(r[SP] + 16);
        k.store32(r[S0] + kFdMode, r[T1]);
        k.store32(r[S0] + kFdUnit, r[T2]);
        k.store32(r[S0] + kFdDevice, r[T3]);
        r[T4] = k.load32(r[T3] + kDevFlags);
        r[T5] = k.load32(r[T3] + kOpOpen);
        k.store32(r[S0] + kFdDeviceFlags, r[T4]);
        k.run(4);
        r[A0] = r[S0];
        r[A1] = r[V0];
        r[A2] = r[T1];
        CALL(r[T5], 0xBFC04754);
    RESUME(0xBFC04754)
        k.run(2);
        if (r[V0] == 0)
            GOTO(0xBFC04774);
        r[T0] = k.load32(r[S0] + kFdError);
        k.run(1);
        k.store32(kLastFileError, r[T0]);
        k.store32(r[S0] + kFdMode, 0);
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC0477C);
    RESUME(0xBFC04774)
        k.store32(r[S0] + kFdPosition, 0);
        r[V0] = k.load32(r[S0] + kFdNumber);
    RESUME(0xBFC0477C)
        r[S0] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// ---- a0 = descriptor, a1 = offset, a2 = whence (0 set, 1 move, 2 stay): the position ----
// s0 = the record; offset and whence wait in the caller's home words, t1 = the whence.
BIOS_ROUTINE(VireZAZI, 1FC04790, 44, 0xBFC047A8, 0xBFC047C0, 0xBFC047C8, 0xBFC047E4, 0xBFC047F8, 0xBFC04804,
             0xBFC04810, 0xBFC04820, 0xBFC04828, 0xBFC04830)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 36, r[A1]);
        k.run(1);
        k.store32(r[SP] + 40, r[A2]);
        CALL(kDescriptorByNumber, 0xBFC047A8);
    RESUME(0xBFC047A8)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] == 0)
            GOTO(0xBFC047C0);
        r[T0] = k.load32(r[V0] + kFdMode);
        k.run(2);
        r[T1] = k.load32(r[SP] + 40);
        if (r[T0] != 0)
            GOTO(0xBFC047C8);
    RESUME(0xBFC047C0)
        k.run(2);
        r[T0] = kErrBadDescriptor;
        GOTO(0xBFC04828);
    RESUME(0xBFC047C8)
        k.run(7);
        if (r[T1] == 0)
            GOTO(0xBFC04804);
        if (r[T1] == 1)
            GOTO(0xBFC04810);
        if (r[T1] == 2)
            GOTO(0xBFC04820);
    // Any other whence: the message with the offset and the whence, error 22 in both places.
    RESUME(0xBFC047E4)
        r[A1] = k.load32(r[SP] + 36);
        k.run(4);
        r[A2] = r[T1];
        r[A0] = kBadWhenceFormat;
        CALL(kPrintForwarder, 0xBFC047F8);
    RESUME(0xBFC047F8)
        k.run(2);
        r[T0] = kErrInvalid;
        k.store32(r[S0] + kFdError, kErrInvalid);
        GOTO(0xBFC04828);
    RESUME(0xBFC04804)
        r[T3] = k.load32(r[SP] + 36);
        k.run(1);
        k.store32(r[S0] + kFdPosition, r[T3]);
        GOTO(0xBFC04820);
    RESUME(0xBFC04810)
        r[T3] = k.load32(r[S0] + kFdPosition);
        r[T4] = k.load32(r[SP] + 36);
        k.run(1);
        k.store32(r[S0] + kFdPosition, r[T3] + r[T4]);
    RESUME(0xBFC04820)
        k.run(1);
        r[V0] = k.load32(r[S0] + kFdPosition);
        GOTO(0xBFC04830);
    RESUME(0xBFC04828)
        k.store32(kLastFileError, r[T0]);
        k.run(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC04830)
        r[S0] = k.load32(r[SP] + 16);
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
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
#define DEVICE_TRANSFER_BODY(stream_op, direction, GOT, BAD, POLL, POLLED, STREAM, STREAMED, XFER, BLOCK,       \
                             UNALIGNED, UNALRET, ALIGNED, GO, MOVED, NOTPOS, COPYERR, FAIL, RET)                \
    ROUTINE_BEGIN                                                                                              \
        k.run(1);                                                                                              \
        r[SP] -= 32;                                                                                           \
        k.store32(r[SP] + 16, r[S0]);                                                                          \
        k.store32(r[SP] + 20, r[RA]);                                                                          \
        k.store32(r[SP] + 36, r[A1]);                                                                          \
        k.run(1);                                                                                              \
        k.store32(r[SP] + 40, r[A2]);                                                                          \
        CALL(kDescriptorByNumber, GOT);                                                                        \
    RESUME(GOT)                                                                                                \
        k.run(2);                                                                                              \
        r[S0] = r[V0];                                                                                         \
        if (r[V0] == 0)                                                                                        \
            GOTO(BAD);                                                                                         \
        r[T0] = k.load32(r[V0] + kFdMode);                                                                     \
        k.run(3);                                                                                              \
        if (r[T0] != 0)                                                                                        \
            GOTO(POLL);                                                                                        \
    RESUME(BAD)                                                                                                \
        k.run(2);                                                                                              \
        r[T0] = kErrBadDescriptor;                                                                             \
        GOTO(FAIL);                                                                                            \
    RESUME(POLL)                                                                                               \
        k.run(2);                                                                                              \
        CALL(kPollFlaggedDescriptors, POLLED);                                                                 \
    RESUME(POLLED)                                                                                             \
        r[T1] = k.load32(r[S0] + kFdDeviceFlags);                                                              \
        r[T2] = k.load32(r[S0] + kFdDevice);                                                                   \
        k.run(3);                                                                                              \
        if ((r[T1] & kDevFlagStream) == 0)                                                                     \
            GOTO(XFER);                                                                                        \
    RESUME(STREAM)                                                                                             \
        r[A1] = k.load32(r[SP] + 36);                                                                          \
        r[T3] = k.load32(r[T2] + (stream_op));                                                                 \
        r[A2] = k.load32(r[SP] + 40);                                                                          \
        k.run(2);                                                                                              \
        r[A0] = r[S0];                                                                                         \
        CALL(r[T3], STREAMED);                                                                                 \
    RESUME(STREAMED)                                                                                           \
        k.run(2);                                                                                              \
        if (static_cast<i32>(r[V0]) >= 0)                                                                      \
            GOTO(RET);                                                                                         \
        k.run(2);                                                                                              \
        GOTO(COPYERR);                                                                                         \
    RESUME(XFER)                                                                                               \
        r[T4] = k.load32(r[SP] + 36);                                                                          \
        r[T5] = k.load32(r[SP] + 40);                                                                          \
        k.store32(r[S0] + kFdBuffer, r[T4]);                                                                   \
        k.store32(r[S0] + kFdCount, r[T5]);                                                                    \
        r[T6] = k.load32(r[T2] + kDevFlags);                                                                   \
        k.run(3);                                                                                              \
        if ((r[T6] & kDevFlagBlock) == 0)                                                                      \
            GOTO(GO);                                                                                          \
    RESUME(BLOCK)                                                                                              \
        r[T7] = k.load32(r[T2] + kDevBlockSize);                                                               \
        r[T8] = k.load32(r[S0] + kFdPosition);                                                                 \
        k.run(2);                                                                                              \
        if (r[T7] == 0)                                                                                        \
            k.brk(0x1C00);                                                                                     \
        k.run(4);                                                                                              \
        r[T9] = r[T8] % r[T7];                                                                                 \
        if (r[T9] == 0)                                                                                        \
            GOTO(ALIGNED);                                                                                     \
    RESUME(UNALIGNED)                                                                                          \
        k.run(3);                                                                                              \
        r[A0] = kUnalignedFormat;                                                                              \
        CALL(kPrintForwarder, UNALRET);                                                                             \
    RESUME(UNALRET)                                                                                            \
        k.run(2);                                                                                              \
        r[V0] = 0xFFFFFFFF;                                                                                    \
        GOTO(RET);                                                                                             \
    RESUME(ALIGNED)                                                                                            \
        k.run(3);                                                                                              \
        r[T5] = r[T5] / r[T7];                                                                                 \
        k.store32(r[S0] + kFdCount, r[T5]);                                                                    \
    RESUME(GO)                                                                                                 \
        r[T3] = k.load32(r[T2] + kOpTransfer);                                                                 \
        k.run(3);                                                                                              \
        r[A0] = r[S0];                                                                                         \
        r[A1] = (direction);                                                                                   \
        CALL(r[T3], MOVED);                                                                                    \
    RESUME(MOVED)                                                                                              \
        k.run(2);                                                                                              \
        if (static_cast<i32>(r[V0]) <= 0)                                                                      \
            GOTO(NOTPOS);                                                                                      \
        r[T0] = k.load32(r[S0] + kFdPosition);                                                                 \
        k.run(1);                                                                                              \
        k.store32(r[S0] + kFdPosition, r[T0] + r[V0]);                                                         \
        GOTO(RET);                                                                                             \
    RESUME(NOTPOS)                                                                                             \
        k.run(2);                                                                                              \
        if (r[V0] == 0)                                                                                        \
            GOTO(RET);                                                                                         \
    /* A failure: the device's reason becomes the call's; its answer is returned. */                           \
    RESUME(COPYERR)                                                                                            \
        r[T0] = k.load32(r[S0] + kFdError);                                                                    \
        k.run(1);                                                                                              \
        k.store32(kLastFileError, r[T0]);                                                                      \
        k.run(2);                                                                                              \
        GOTO(RET);                                                                                             \
    RESUME(FAIL)                                                                                               \
        k.store32(kLastFileError, r[T0]);                                                                      \
        k.run(1);                                                                                              \
        r[V0] = 0xFFFFFFFF;                                                                                    \
    RESUME(RET)                                                                                                \
        r[S0] = k.load32(r[SP] + 16);                                                                          \
        r[RA] = k.load32(r[SP] + 20);                                                                          \
        k.run(2);                                                                                              \
        r[SP] += 32;                                                                                           \
        RETURN();                                                                                              \
    ROUTINE_END

BIOS_ROUTINE(VireZAZI, 1FC04840, 77, 0xBFC04858, 0xBFC04870, 0xBFC04878, 0xBFC04880, 0xBFC04894, 0xBFC048A8,
             0xBFC048B8, 0xBFC048D8, 0xBFC048F8, 0xBFC04904, 0xBFC0490C, 0xBFC0491C, 0xBFC0492C, 0xBFC04940,
             0xBFC04948, 0xBFC0495C, 0xBFC04964)
{
    DEVICE_TRANSFER_BODY(kOpStreamRead, 1, 0xBFC04858, 0xBFC04870, 0xBFC04878, 0xBFC04880, 0xBFC04894,
                         0xBFC048A8, 0xBFC048B8, 0xBFC048D8, 0xBFC048F8, 0xBFC04904, 0xBFC0490C, 0xBFC0491C,
                         0xBFC0492C, 0xBFC04940, 0xBFC04948, 0xBFC0495C, 0xBFC04964)
}

BIOS_ROUTINE(VireZAZI, 1FC04974, 77, 0xBFC0498C, 0xBFC049A4, 0xBFC049AC, 0xBFC049B4, 0xBFC049C8, 0xBFC049DC,
             0xBFC049EC, 0xBFC04A0C, 0xBFC04A2C, 0xBFC04A38, 0xBFC04A40, 0xBFC04A50, 0xBFC04A60, 0xBFC04A74,
             0xBFC04A7C, 0xBFC04A90, 0xBFC04A98)
{
    DEVICE_TRANSFER_BODY(kOpStreamWrite, 2, 0xBFC0498C, 0xBFC049A4, 0xBFC049AC, 0xBFC049B4, 0xBFC049C8,
                         0xBFC049DC, 0xBFC049EC, 0xBFC04A0C, 0xBFC04A2C, 0xBFC04A38, 0xBFC04A40, 0xBFC04A50,
                         0xBFC04A60, 0xBFC04A74, 0xBFC04A7C, 0xBFC04A90, 0xBFC04A98)
}

#undef DEVICE_TRANSFER_BODY

// ---- a0 = descriptor: the number, or -1; the record is free afterwards in every case ----
BIOS_ROUTINE(VireZAZI, 1FC04AA8, 33, 0xBFC04ABC, 0xBFC04AD4, 0xBFC04AE4, 0xBFC04AF8, 0xBFC04B0C, 0xBFC04B1C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.run(1);
        k.store32(r[SP] + 32, r[A0]);
        CALL(kDescriptorByNumber, 0xBFC04ABC);
    RESUME(0xBFC04ABC)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] == 0)
            GOTO(0xBFC04AD4);
        r[T0] = k.load32(r[V0] + kFdMode);
        k.run(3);
        if (r[T0] != 0)
            GOTO(0xBFC04AE4);
    RESUME(0xBFC04AD4)
        k.run(1);
        k.store32(kLastFileError, kErrBadDescriptor);
        k.run(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0xBFC04B1C);
    RESUME(0xBFC04AE4)
        r[T2] = k.load32(r[S0] + kFdDevice);
        r[T3] = k.load32(r[T2] + kOpClose);
        k.run(3);
        r[A0] = r[S0];
        CALL(r[T3], 0xBFC04AF8);
    RESUME(0xBFC04AF8)
        k.store32(r[S0] + kFdMode, 0);
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC04B0C);
        k.run(1);
        r[V0] = k.load32(r[SP] + 32);
        GOTO(0xBFC04B1C);
    RESUME(0xBFC04B0C)
        r[T0] = k.load32(r[S0] + kFdError);
        k.run(1);
        k.store32(kLastFileError, r[T0]);
        k.run(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC04B1C)
        r[S0] = k.load32(r[SP] + 16);
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- a0 = descriptor, a1 = command, a2 = argument: 1 done, 0 device failure, -1 bad ----
// Command 0x6601 sets or clears the non-blocking bit itself; any other goes to the device.
BIOS_ROUTINE(VireZAZI, 1FC04C0C, 44, 0xBFC04C24, 0xBFC04C38, 0xBFC04C44, 0xBFC04C58, 0xBFC04C64, 0xBFC04C7C,
             0xBFC04C8C, 0xBFC04CA0, 0xBFC04CA4, 0xBFC04CAC)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 32;
        k.store32(r[SP] + 16, r[S0]);
        k.store32(r[SP] + 20, r[RA]);
        k.store32(r[SP] + 36, r[A1]);
        k.run(1);
        k.store32(r[SP] + 40, r[A2]);
        CALL(kDescriptorByNumber, 0xBFC04C24);
    RESUME(0xBFC04C24)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] == 0)
            GOTO(0xBFC04CA0);
        r[T0] = k.load32(r[V0] + kFdMode);
        k.run(1);
        r[T1] = k.load32(r[SP] + 36);
        if (r[T0] == 0)
            GOTO(0xBFC04CA0);
    RESUME(0xBFC04C38)
        k.run(3);
        if (r[T1] != kControlNonBlocking)
            GOTO(0xBFC04C64);
    RESUME(0xBFC04C44)
        r[T3] = k.load32(r[SP] + 40);
        r[T0] = k.load32(r[S0] + kFdMode);
        k.run(3);
        r[T0] = r[T3] != 0 ? (r[T0] | kModeNonBlocking) : (r[T0] & ~kModeNonBlocking);
    RESUME(0xBFC04C58)
        k.store32(r[S0] + kFdMode, r[T0]);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC04CAC);
    RESUME(0xBFC04C64)
        r[T5] = k.load32(r[S0] + kFdDevice);
        r[A2] = k.load32(r[SP] + 40);
        r[T6] = k.load32(r[T5] + kOpControl);
        k.run(3);
        r[A1] = r[T1];
        r[A0] = r[S0];
        CALL(r[T6], 0xBFC04C7C);
    RESUME(0xBFC04C7C)
        k.run(2);
        if (static_cast<i32>(r[V0]) < 0)
            GOTO(0xBFC04C8C);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC04CAC);
    RESUME(0xBFC04C8C)
        r[T0] = k.load32(r[S0] + kFdError);
        k.run(1);
        k.store32(kLastFileError, r[T0]);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC04CAC);
    RESUME(0xBFC04CA0)
        k.run(1);
        r[T0] = kErrBadDescriptor;
    RESUME(0xBFC04CA4)
        k.store32(kLastFileError, r[T0]);
        k.run(1);
        r[V0] = 0xFFFFFFFF;
    RESUME(0xBFC04CAC)
        r[S0] = k.load32(r[SP] + 16);
        r[RA] = k.load32(r[SP] + 20);
        k.run(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- a0 = old name, a1 = new name: 1 done, 0 failed ----
// Records A (s0) and B (s1) come from two allocations with no mark between, so they are
// the same record; it carries unit and device to the old name's rename and stays free.
// Frame: D1, U1, D2, U2 and the old file part at sp + 16 ... sp + 32; the names wait in
// the caller's home words.
BIOS_ROUTINE(VireZAZI, 1FC04FA4, 78, 0xBFC04FC0, 0xBFC04FD4, 0xBFC04FE8, 0xBFC04FF8, 0xBFC05008, 0xBFC0501C,
             0xBFC0502C, 0xBFC05048, 0xBFC0505C, 0xBFC0508C, 0xBFC050A4, 0xBFC050B8, 0xBFC050C8)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 48;
        k.store32(r[SP] + 36, r[S0]);
        k.store32(r[SP] + 40, r[S1]);
        k.store32(r[SP] + 44, r[RA]);
        k.store32(r[SP] + 48, r[A0]);
        k.run(1);
        k.store32(r[SP] + 52, r[A1]);
        CALL(kAllocDescriptor, 0xBFC04FC0);
    RESUME(0xBFC04FC0)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] == 0)
            GOTO(0xBFC04FE8);
        k.run(3);
        CALL(kAllocDescriptor, 0xBFC04FD4);
    // No B: A's mode is cleared (the clearing block clears "both", here A twice).
    RESUME(0xBFC04FD4)
        k.run(3);
        r[S1] = r[V0];
        r[T0] = kErrNoDescriptor;
        if (r[V0] != 0)
            GOTO(0xBFC04FF8);
        k.run(2);
        r[S1] = r[S0];
        GOTO(0xBFC050B8);
    RESUME(0xBFC04FE8)
        k.run(1);
        k.store32(kLastFileError, kErrNoDescriptor);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC050C8);
    RESUME(0xBFC04FF8)
        r[A0] = k.load32(r[SP] + 48);
        k.run(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC05008);
    RESUME(0xBFC05008)
        k.run(2);
        k.store32(r[SP] + 32, r[V0]);
        if (r[V0] != 0xFFFFFFFF)
            GOTO(0xBFC0501C);
        k.run(2);
        r[T0] = kErrNoDevice;
        GOTO(0xBFC050B8);
    RESUME(0xBFC0501C)
        r[A0] = k.load32(r[SP] + 52);
        k.run(3);
        r[A1] = r[SP] + 24;
        r[A2] = r[SP] + 28;
        CALL(kParseDevicePath, 0xBFC0502C);
    // Only the units are compared, then the new name's device is looked at.
    RESUME(0xBFC0502C)
        r[T1] = k.load32(r[SP] + 20);
        r[T2] = k.load32(r[SP] + 28);
        k.run(3);
        if (r[T1] == r[T2])
            GOTO(0xBFC05048);
        k.run(2);
        r[T0] = kErrCrossUnit;
        GOTO(0xBFC050B8);
    RESUME(0xBFC05048)
        k.run(3);
        if (r[V0] != 0xFFFFFFFF)
            GOTO(0xBFC0505C);
        k.run(2);
        r[T0] = kErrNoDevice;
        GOTO(0xBFC050B8);
    // A: unit U1, device D1; B: unit U1, device D2 (the same record ends with D2). The old
    // name's device renames with (A, old file part, B, new file part).
    RESUME(0xBFC0505C)
        r[T5] = k.load32(r[SP] + 16);
        r[T6] = k.load32(r[SP] + 24);
        k.store32(r[S0] + kFdUnit, r[T1]);
        k.store32(r[S0] + kFdDevice, r[T5]);
        k.store32(r[S1] + kFdUnit, r[T1]);
        k.store32(r[S1] + kFdDevice, r[T6]);
        r[T7] = k.load32(r[T5] + kOpRename);
        r[A1] = k.load32(r[SP] + 32);
        k.run(4);
        r[A3] = r[V0];
        r[A2] = r[S1];
        r[A0] = r[S0];
        CALL(r[T7], 0xBFC0508C);
    RESUME(0xBFC0508C)
        k.store32(r[S0] + kFdMode, 0);
        k.store32(r[S1] + kFdMode, 0);
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC050A4);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC050C8);
    RESUME(0xBFC050A4)
        r[T0] = k.load32(r[S0] + kFdError);
        k.run(1);
        k.store32(kLastFileError, r[T0]);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC050C8);
    // A failure before the device is called: t0 = the code, both mode words cleared.
    RESUME(0xBFC050B8)
        k.store32(kLastFileError, r[T0]);
        k.store32(r[S0] + kFdMode, 0);
        k.store32(r[S1] + kFdMode, 0);
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC050C8)
        r[S0] = k.load32(r[SP] + 36);
        r[S1] = k.load32(r[SP] + 40);
        r[RA] = k.load32(r[SP] + 44);
        k.run(2);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}

// ---- a0 = name: 1 erased, 0 failed; the record carries unit and device and stays free ----
BIOS_ROUTINE(VireZAZI, 1FC050DC, 45, 0xBFC050F0, 0xBFC05108, 0xBFC05118, 0xBFC05138, 0xBFC05158, 0xBFC0516C,
             0xBFC0517C)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= 40;
        k.store32(r[SP] + 24, r[S0]);
        k.store32(r[SP] + 28, r[RA]);
        k.run(1);
        k.store32(r[SP] + 40, r[A0]);
        CALL(kAllocDescriptor, 0xBFC050F0);
    RESUME(0xBFC050F0)
        k.run(2);
        r[S0] = r[V0];
        if (r[V0] != 0)
            GOTO(0xBFC05108);
        k.run(1);
        k.store32(kLastFileError, kErrNoDescriptor);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC0517C);
    RESUME(0xBFC05108)
        r[A0] = k.load32(r[SP] + 40);
        k.run(3);
        r[A1] = r[SP] + 16;
        r[A2] = r[SP] + 20;
        CALL(kParseDevicePath, 0xBFC05118);
    RESUME(0xBFC05118)
        k.run(3);
        if (r[V0] != 0xFFFFFFFF)
            GOTO(0xBFC05138);
        k.run(1);
        k.store32(kLastFileError, kErrNoDevice);
        k.store32(r[S0] + kFdMode, 0);
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC0517C);
    RESUME(0xBFC05138)
        r[T1] = k.load32(r[SP] + 20);
        r[T2] = k.load32(r[SP] + 16);
        k.store32(r[S0] + kFdUnit, r[T1]);
        k.store32(r[S0] + kFdDevice, r[T2]);
        r[T3] = k.load32(r[T2] + kOpErase);
        k.run(3);
        r[A1] = r[V0];
        r[A0] = r[S0];
        CALL(r[T3], 0xBFC05158);
    RESUME(0xBFC05158)
        k.store32(r[S0] + kFdMode, 0);
        k.run(2);
        if (r[V0] != 0)
            GOTO(0xBFC0516C);
        k.run(2);
        r[V0] = 1;
        GOTO(0xBFC0517C);
    RESUME(0xBFC0516C)
        r[T0] = k.load32(r[S0] + kFdError);
        k.run(1);
        k.store32(kLastFileError, r[T0]);
        k.run(1);
        r[V0] = 0;
    RESUME(0xBFC0517C)
        r[S0] = k.load32(r[SP] + 24);
        r[RA] = k.load32(r[SP] + 28);
        k.run(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
