// The card file system's handler of the driver's I/O-end report, and the steps it runs for
// the port's pending operation: the completion word for synchronous waiters, then a jump
// through the ROM's state table to the step, which starts the next sector of a read or
// write, closes a write with a status request, or finishes the operation (the port back to
// idle, then the file system's event). Every step ends the handler: through the handler's
// return, the shared finish (with the event code in a1) or, for a read's last sector, the
// descriptor's event as a tail call.
//
// Step contract, set up by the handler: s0 = port, s1 = 4 x port, s2 = the pending
// transfer's descriptor, s3 = the state words, s4 = the unit, s5 = 0, s6 = the descriptor
// words, v1 = 4 x state; the handler's 120-byte frame holds the ten saved registers.
//
// A sector the file's chain cannot give (the chain ends, or a link read from the card
// points anywhere) ends the transfer as a failed start: the driver is never asked for a
// frame outside the file's blocks.
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
// The first card frame of file data and the frames after it.
constexpr u32 kDataFrame = 64;
constexpr u32 kDataFrames = 1024 - kDataFrame;

bool outside_the_files(u32 sector) { return sector - kDataFrame >= kDataFrames; }
} // namespace

#define HANDLER_RESTORE()                                                                                      \
    r[S0] = LOAD32(r[SP] + kHandlerSaves + 0);                                                                 \
    r[S1] = LOAD32(r[SP] + kHandlerSaves + 4);                                                                 \
    r[S2] = LOAD32(r[SP] + kHandlerSaves + 8);                                                                 \
    r[S3] = LOAD32(r[SP] + kHandlerSaves + 12);                                                                \
    r[S4] = LOAD32(r[SP] + kHandlerSaves + 16);                                                                \
    r[S5] = LOAD32(r[SP] + kHandlerSaves + 20);                                                                \
    r[S6] = LOAD32(r[SP] + kHandlerSaves + 24);                                                                \
    r[S7] = LOAD32(r[SP] + kHandlerSaves + 28);                                                                \
    r[FP] = LOAD32(r[SP] + kHandlerSaves + 32);                                                                \
    r[RA] = LOAD32(r[SP] + kHandlerSaves + 36)

// A per-port word of the pending transfer moved on by `by` (load, delay, add, store).
#define ADVANCE_WORD(address, by)                                                                              \
    {                                                                                                          \
        const u32 word_ = (address);                                                                           \
        r[T0] = LOAD32(word_);                                                                                 \
        RUN(2);                                                                                                \
        r[T0] += (by);                                                                                         \
        STORE32(word_, r[T0]);                                                                                 \
    }

// a0 = port, a1 = event code: the port back to idle (state, load step, load count), then the
// file system's event with that code, as a tail call whose result is returned.
BIOS_ROUTINE(VireZAZI, 1FC00E98, 18, label(0xBFC00EBC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = 4 * r[A0];
        STORE32(kPortState + r[T0], 0);
        STORE32(kLoadStep + r[T0], 0);
        STORE32(kLoadCount + r[T0], 0);
        RUN(5);
        r[A0] = kSwEventClass;
        r[T2] = kB0Vector;
        r[T1] = kB0DeliverEvent;
        JUMP(kB0Vector);
    LABEL(0xBFC00EBC)
        // The words after the jump's delay slot up to the next routine: no path runs them.
        RUN(9);
        RETURN();
    ROUTINE_END
}

// The I/O-end report: the completion word set for either port, then the step of the
// reported port's state (a state of 9 or more is the error ending).
BIOS_ROUTINE(VireZAZI, 1FC00EE0, 43, 0xBFC00F28, 0xBFC00F34, 0xBFC00F38, not_taken(0xBFC00F64), label(0xBFC00F6C), 0xBFC00F70,
             label(0xBFC00F88))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kHandlerFrame;
        STORE32(r[SP] + kHandlerSaves + 36, r[RA]);
        STORE32(r[SP] + kHandlerSaves + 32, r[FP]);
        STORE32(r[SP] + kHandlerSaves + 28, r[S7]);
        STORE32(r[SP] + kHandlerSaves + 24, r[S6]);
        STORE32(r[SP] + kHandlerSaves + 20, r[S5]);
        STORE32(r[SP] + kHandlerSaves + 16, r[S4]);
        STORE32(r[SP] + kHandlerSaves + 12, r[S3]);
        STORE32(r[SP] + kHandlerSaves + 8, r[S2]);
        STORE32(r[SP] + kHandlerSaves + 4, r[S1]);
        STORE32(r[SP] + kHandlerSaves + 0, r[S0]);
        RUN(1);
        r[T0] = 1;
        STORE32(kIoDone, r[T0]);
        RUN(5);
        r[S3] = kPortState;
        r[S6] = kOpDescriptor;
        r[T2] = kB0Vector;
        r[T1] = kB0EventPort;
        CALL(kB0Vector, 0xBFC00F28);
    RESUME(0xBFC00F28)
        RUN(3);
        r[S4] = r[V0];
        r[T0] = r[V0];
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0xBFC00F38);
    RESUME(0xBFC00F34)
        RUN(1);
        r[T0] = r[V0] + 15;
    RESUME(0xBFC00F38)
        RUN(3);
        r[S0] = static_cast<u32>(static_cast<i32>(r[T0]) >> 4);
        r[S1] = 4 * r[S0];
        r[S2] = LOAD32(r[S6] + r[S1]);
        RUN(1);
        r[T2] = LOAD32(r[S3] + r[S1]);
        RUN(5);
        r[S5] = 0;
        r[V1] = 4 * r[T2];
        GOTO_IF(r[T2] < 9, 0xBFC00F70);
    NOT_TAKEN(0xBFC00F64)
        RUN(2);
        JUMP(kHandlerError);
    LABEL(0xBFC00F6C)
        // The word after the jump's delay slot: no path runs it.
        RUN(1);
    RESUME(0xBFC00F70)  // the state's step from the ROM's table
        RUN(2);
        r[T0] = LOAD32(kStateTable + r[V1]);
        RUN(3);
        JUMP(r[T0]);
    LABEL(0xBFC00F88)
        // The word after the jump's delay slot: no path runs it.
        RUN(1);
        RETURN();
    ROUTINE_END
}

// State 7, the status request that closed a write has ended: the descriptor's event, its
// position past the last sector, then the finish with 0x0004.
BIOS_ROUTINE(VireZAZI, 1FC00F8C, 9, 0xBFC00FA0)
{
    ROUTINE_BEGIN
        r[A0] = LOAD32(r[S2] + kFdNumber);
        RUN(4);
        r[A1] = kSpecDone;
        r[T2] = kB0Vector;
        r[T1] = kB0DeliverEvent;
        CALL(kB0Vector, 0xBFC00FA0);
    RESUME(0xBFC00FA0)
        ADVANCE_WORD(r[S2] + kFdPosition, kFrameBytes);
        FALL_THROUGH(0xBFC00FB0);
    ROUTINE_END
}

// State 1 (and the tail of the closing step): the finish with 0x0004.
BIOS_ROUTINE(VireZAZI, 1FC00FB0, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A1] = kSpecDone;
        JUMP(kHandlerFinish);
    ROUTINE_END
}

// State 2, a sector of an asynchronous read has arrived. The last one: the finish with
// 0x0004, then the descriptor's event as the handler's tail call (its position is not moved
// for that sector). Otherwise the next sector's read, from its replacement frame when the
// broken-sector list names it. 0xBFC010A4 / 0xBFC010A8 are the frame transfer the other
// steps share: t1 = the B0 number, a1 = the frame, a2 = the buffer; started returns, not
// started is the error ending.
BIOS_ROUTINE(VireZAZI, 1FC00FB8, 67, 0xBFC00FD0, 0xBFC00FDC, 0xBFC0101C, 0xBFC01060, 0xBFC01074, 0xBFC01080,
             0xBFC01084, not_taken(0xBFC0109C), 0xBFC010A4, 0xBFC010A8, 0xBFC010B8, 0xBFC010C0)
{
    ROUTINE_BEGIN
        ADVANCE_WORD(kOpRemaining + r[S1], 0xFFFFFFFFu);
        RUN(2);
        GOTO_IF(r[T0] != 0, 0xBFC0101C);
    RESUME(0xBFC00FD0)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSpecDone;
        CALL(kFinishOp, 0xBFC00FDC);
    RESUME(0xBFC00FDC)
        r[A0] = LOAD32(r[S2] + kFdNumber);
        RUN(1);
        r[A1] = kSpecDone;
        HANDLER_RESTORE();
        RUN(4);
        r[SP] += kHandlerFrame;
        r[T2] = kB0Vector;
        r[T1] = kB0DeliverEvent;
        JUMP(kB0Vector);
    RESUME(0xBFC0101C)
        ADVANCE_WORD(kOpBuffer + r[S1], kFrameBytes);
        ADVANCE_WORD(r[S2] + kFdPosition, kFrameBytes);
        ADVANCE_WORD(kOpIndex + r[S1], 1);
        RUN(1);
        r[A0] = r[S0];
        r[A1] = LOAD32(r[S2] + kFdStart);
        RUN(3);
        r[A2] = r[T0];
        CALL(kFileSector, 0xBFC01060);
    RESUME(0xBFC01060)
        RUN(5);
        r[S7] = r[V0];
        r[A0] = r[S0];
        r[A1] = r[V0];
        CALL(kReplacementFrame, 0xBFC01074);
    RESUME(0xBFC01074)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFFu, 0xBFC01084);
    RESUME(0xBFC01080)
        RUN(1);
        r[V0] = r[S7];
    RESUME(0xBFC01084)
        RUN(1);
        r[A1] = r[V0];
        r[A2] = LOAD32(kOpBuffer + r[S1]);
        RUN(4);
        JUMP_IF(outside_the_files(r[S7]), kHandlerError);
    NOT_TAKEN(0xBFC0109C)  // past the guard on the file's blocks: a check of ours, no resume row
        RUN(2);
        r[T1] = kB0ReadSector;
        GOTO(0xBFC010A8);
    RESUME(0xBFC010A4)
        RUN(1);
        r[T1] = kB0ReadSector;
    RESUME(0xBFC010A8)
        RUN(4);
        r[A0] = r[S4];
        r[T2] = kB0Vector;
        CALL(kB0Vector, 0xBFC010B8);
    RESUME(0xBFC010B8)
        RUN(2);
        JUMP_IF(r[V0] != 0, kHandlerReturn);
    RESUME(0xBFC010C0)
        RUN(1);
        JUMP(kHandlerError);
    ROUTINE_END
}

// State 3 set, then the write step.
BIOS_ROUTINE(VireZAZI, 1FC010C4, 3)
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = r[S3] + r[S1];
        r[T1] = 3;
        STORE32(r[T0], r[T1]);
        FALL_THROUGH(0xBFC010D0);
    ROUTINE_END
}

// State 3, a sector of an asynchronous write is on the card: the next sector's write, or
// after the last one the status request that closes the write (state 7). When that does not
// start, the error flag and the finish with 0x8000; the port stays idle.
BIOS_ROUTINE(VireZAZI, 1FC010D0, 21, not_taken(0xBFC010E8), 0xBFC010F0, 0xBFC010FC, 0xBFC01104, 0xBFC01118)
{
    ROUTINE_BEGIN
        ADVANCE_WORD(kOpRemaining + r[S1], 0xFFFFFFFFu);
        RUN(2);
        JUMP_IF(r[T0] != 0, kNextSectorWrite);
    NOT_TAKEN(0xBFC010E8)
        STORE32(kIoDone, 0);
        RUN(1);
    RESUME(0xBFC010F0)
        RUN(3);
        r[A0] = r[S4];
        CALL(kStartStatus, 0xBFC010FC);
    RESUME(0xBFC010FC)
        RUN(2);
        r[T0] = 1;
        GOTO_IF(r[V0] != 0, 0xBFC01118);
    RESUME(0xBFC01104)  // the finish returns straight to the handler's return
        RUN(1);
        STORE32(kErrorFlag, r[T0]);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSpecError;
        r[RA] = kHandlerReturn;
        JUMP(kFinishOp);
    RESUME(0xBFC01118)
        RUN(1);
        r[T1] = 7;
        STORE32(kPortState + r[S1], r[T1]);
        RUN(1);
        FALL_THROUGH(0xBFC01124);
    ROUTINE_END
}

// The handler's return: the ten registers back, the frame popped.
BIOS_ROUTINE(VireZAZI, 1FC01124, 12)
{
    ROUTINE_BEGIN
        HANDLER_RESTORE();
        RUN(2);
        r[SP] += kHandlerFrame;
        RETURN();
    ROUTINE_END
}

// The next sector of an asynchronous write: buffer, position and index moved on, the
// sector (or its replacement frame) kept as the port's current frame, then the shared
// frame transfer with B0:4Eh.
BIOS_ROUTINE(VireZAZI, 1FC01154, 35, 0xBFC011A0, 0xBFC011B0, 0xBFC011BC, 0xBFC011C0, not_taken(0xBFC011D4))
{
    ROUTINE_BEGIN
        ADVANCE_WORD(kOpBuffer + r[S1], kFrameBytes);
        ADVANCE_WORD(r[S2] + kFdPosition, kFrameBytes);
        ADVANCE_WORD(kOpIndex + r[S1], 1);
        RUN(1);
        r[A0] = r[S0];
        r[A1] = LOAD32(r[S2] + kFdStart);
        RUN(5);
        r[A2] = r[T0];
        CALL(kFileSector, 0xBFC011A0);
    RESUME(0xBFC011A0)
        RUN(4);
        r[S7] = r[V0];
        r[A0] = r[S0];
        r[A1] = r[V0];
        CALL(kReplacementFrame, 0xBFC011B0);
    RESUME(0xBFC011B0)
        RUN(3);
        GOTO_IF(r[V0] != 0xFFFFFFFFu, 0xBFC011C0);
    RESUME(0xBFC011BC)
        RUN(1);
        r[V0] = r[S7];
    RESUME(0xBFC011C0)
        STORE32(kOpSector + r[S1], r[V0]);
        RUN(4);
        r[A1] = r[V0];
        JUMP_IF(outside_the_files(r[S7]), kHandlerError);
    NOT_TAKEN(0xBFC011D4)  // past the guard on the file's blocks: a check of ours, no resume row
        r[A2] = LOAD32(kOpBuffer + r[S1]);
        RUN(2);
        r[T1] = kB0WriteSector;
        JUMP(kFrameTransfer);
    ROUTINE_END
}
