// The movie-stream ring's routines: the start (the drive's mode, with bit 0x100 the sector
// size and the two stream callbacks, then the read), the data-side callback into the sector
// handler, the reset (the slot counters, every record's first word, the assembly state),
// the stop (both callbacks removed and the data request cleared inside a critical section),
// the frame completion (its first record marked complete, its position and number kept, the
// frame slot moved on, the frame callback), the position query, the parameters with the
// range store, the take and release of whole frames by the slot-status protocol, and the
// records' clear.
#include "runtime/core/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/one_call_routine.h"
#include "translated_game/stream_addresses.h"

using namespace kit;
using namespace game;

namespace {

u32 record_at(u32 base, u32 slot)
{
    return base + kStreamRecordBytes * slot;
}

} // namespace

// ---- Start: a0 the mode word; s0 it, its low byte the mode command's parameter at sp+24 ----
GAME_ROUTINE(kStreamStart, 30, 0x800D11AC, 0x800D11B8, 0x800D11D4, 0x800D11E0, 0x800D11F0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S0] = r[A0];
        STORE8(r[SP] + 24, r[A0]);
        RUN(4);
        r[A0] = kCdCmdSetmode;
        r[A1] = r[SP] + 24;
        r[A2] = 0;
        CALL(kCdRetry, 0x800D11AC);
    RESUME(0x800D11AC)
        RUN(3);
        GOTO_IF((r[S0] & kStreamModeSectors) == 0, 0x800D11E0);
    RESUME(0x800D11B8)
        // 2048-byte sectors unless the mode asks for whole ones; the frame completion on
        // channel 3, the data callback in the data side's slot.
        RUN(3);
        STORE32(kStreamDataOnly, (r[S0] & kStreamModeWholeSector) == 0 ? 1u : 0u);
        RUN(3);
        r[A0] = kStreamFrameDone;
        CALL(kCdSetDmaCallback, 0x800D11D4);
    RESUME(0x800D11D4)
        RUN(3);
        r[A0] = kStreamDataReady;
        CALL(kCdSetReadyCallback, 0x800D11E0);
    RESUME(0x800D11E0)
        RUN(4);
        r[A0] = kStreamCmdReadS;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kCdRetry, 0x800D11F0);
    RESUME(0x800D11F0)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- The data-side callback: the drive library's arguments unused ----
FORWARDER(kStreamDataReady, 0x800D122C, kStreamSectorReady)

// ---- Reset ----
GAME_ROUTINE(kStreamReset, 18, 0x800D1268)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE32(kStreamReadSlot, 0);
        STORE32(kStreamFrameSlot, 0);
        STORE32(kStreamWriteSlot, 0);
        STORE32(kStreamLastPending, 0);
        RUN(1);
        r[A1] = LOAD32(kStreamRingCount);
        RUN(2);
        r[A0] = 0;
        CALL(kStreamClearRecords, 0x800D1268);
    RESUME(0x800D1268)
        RUN(1);
        STORE32(kStreamDeferred, 0);
        STORE16(kStreamNextSector, 0);
        STORE32(kStreamCurFrame, 0);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Stop: no stream callback and no data request, in one critical section ----
GAME_ROUTINE(kStreamStop, 22, 0x800D12AC, 0x800D12B4, 0x800D12BC, 0x800D12E4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        CALL(kEnterCriticalSection, 0x800D12AC);
    RESUME(0x800D12AC)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetDmaCallback, 0x800D12B4);
    RESUME(0x800D12B4)
        RUN(2);
        r[A0] = 0;
        CALL(kCdSetReadyCallback, 0x800D12BC);
    RESUME(0x800D12BC)
        RUN(1);
        r[V0] = LOAD32(kStreamStopReg0Ptr);
        RUN(1);
        STORE8(r[V0], 0);
        RUN(1);
        r[V0] = LOAD32(kStreamStopReg3Ptr);
        RUN(1);
        STORE8(r[V0], 0);
        RUN(2);
        CALL(kLeaveCriticalSection, 0x800D12E4);
    RESUME(0x800D12E4)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Frame completion: v1 the first record of the frame ----
GAME_ROUTINE(kStreamFrameDone, 33, 0x800D1360, 0x800D1368)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V1] = LOAD32(kStreamFrameSlot);
        r[V0] = LOAD32(kStreamRingBase);
        RUN(2);
        r[V1] = record_at(r[V0], r[V1]);
        RUN(1);
        STORE16(r[V1] + kStreamStatus, kSlotFrame);
        // Its first sector's raw address byte by byte, its frame number's word.
#define COPY_RAW_BYTE(i)                                                                                   \
        r[A0] = LOAD8U(r[V1] + kStreamRawAddress + (i));                                                   \
        STORE8(kStreamLastPos + (i), r[A0]);
        REPEAT(4, COPY_RAW_BYTE)
#undef COPY_RAW_BYTE
        r[V0] = LOAD32(r[V1] + kStreamFrameNumber);
        RUN(1);
        STORE32(kStreamLastFrame, r[V0]);
        r[V0] = LOAD32(kStreamWriteSlot);
        RUN(1);
        STORE32(kStreamFrameSlot, r[V0]);
        r[V0] = LOAD32(kStreamFrameCallback);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1368);
    RESUME(0x800D1360)
        RUN(2);
        CALL(r[V0], 0x800D1368);
    RESUME(0x800D1368)
        STORE32(kStreamLastPending, 0);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Position query: a0 the 4-byte record (s0); v0 the last frame's number, -1 in
// 2048-byte mode ----
GAME_ROUTINE(kStreamPosition, 22, 0x800D13A4, 0x800D13AC, 0x800D13B8, 0x800D13C4, 0x800D13CC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[V0] = LOAD32(kStreamDataOnly);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D13AC);
    RESUME(0x800D13A4)
        RUN(2);
        r[V0] = 0xFFFFFFFF;  // in the jump's delay slot
        GOTO(0x800D13CC);
    RESUME(0x800D13AC)
        // The sector after the last frame's first.
        RUN(3);
        r[A0] = kStreamLastPos;
        CALL(kCdPositionToSector, 0x800D13B8);
    RESUME(0x800D13B8)
        RUN(3);
        r[A0] = r[V0] + 1;
        r[A1] = r[S0];
        CALL(kCdSectorToPosition, 0x800D13C4);
    RESUME(0x800D13C4)
        RUN(1);
        r[V0] = LOAD32(kStreamLastFrame);
    RESUME(0x800D13CC)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// ---- Parameters: a0 mode (s0), a1 start frame, a2 end frame, a3 frame callback (s1), the
// end callback at the caller's sp+16 ----
GAME_ROUTINE(kStreamParameters, 26, 0x800D1408)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A3];
        RUN(3);
        r[A0] = 1;
        CALL(kStreamSetRange, 0x800D1408);
    RESUME(0x800D1408)
        RUN(1);
        STORE32(kStreamMemSource, 0);
        STORE32(kStreamFrameCallback, r[S1]);
        RUN(1);
        STORE32(kStreamDecoderSync, r[S0] & 1);
        STORE32(kStreamChannel, 0);
        STORE32(kStreamNextChannel, 0);
        STORE16(kStreamNextSector, 0);
        STORE32(kStreamCurFrame, 0);
        r[V0] = LOAD32(r[SP] + 32 + 16);
        RUN(1);
        STORE32(kStreamEndCallback, r[V0]);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// ---- Release: a0 a taken frame's data; a1 its slot, a2 the record walked, t2 the slot
// cleared next, v0 the slot past the frame ----
GAME_ROUTINE(kStreamRelease, 32, 0x800D14AC, 0x800D14C0, 0x800D14D4, 0x800D14E4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kStreamRingCount);
        r[V1] = LOAD32(kStreamRingBase);
        RUN(3);
        r[A0] -= r[V1] + kStreamRecordBytes * r[V0];
        // The byte offset's words by the slot's words, signed.
        RUN(2);
        r[A0] = static_cast<u32>(static_cast<i32>(r[A0]) >> 2);
        r[T0] = kStreamSlotWords;
        DIV(r[A0], r[T0]);
        r[A1] = MFLO();
        RUN(2);
        r[A2] = record_at(r[V1], r[A1]);
        r[V0] = LOAD16S(r[A2] + kStreamStatus);
        RUN(3);
        GOTO_IF(r[V0] != kSlotTaken, 0x800D14E4);
    RESUME(0x800D14AC)
        // Its sectors' records freed; with a count of 0 or less none, and the read slot its
        // own.
        r[V0] = LOAD16S(r[A2] + kStreamSectorCount);
        RUN(4);
        r[V0] += r[A1];
        r[T2] = r[A1];
        GOTO_IF(static_cast<i32>(r[T2]) >= static_cast<i32>(r[V0]), 0x800D14D4);
    RESUME(0x800D14C0)
        RUN(1);
        STORE16(r[A2] + kStreamStatus, kSlotFree);
        RUN(3);
        r[T2] += 1;
        r[A2] += kStreamRecordBytes;
        GOTO_IF(static_cast<i32>(r[T2]) < static_cast<i32>(r[V0]), 0x800D14C0);
    RESUME(0x800D14D4)
        RUN(1);
        STORE32(kStreamReadSlot, r[T2]);
        RUN(2);
        r[V0] = 0;  // in the return's delay slot
        RETURN();
    RESUME(0x800D14E4)
        RUN(2);
        r[V0] = 1;  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// ---- The records' clear: a0 first slot, a1 count (unsigned); a2 the records cleared,
// v1 the next one's offset ----
GAME_ROUTINE(kStreamClearRecords, 14, 0x800D1530, 0x800D1538, 0x800D1558)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[A1] == 0, 0x800D1558);
    RESUME(0x800D1530)
        RUN(2);
        r[V1] = r[A0] * kStreamRecordBytes;
        r[A2] = 0;
    RESUME(0x800D1538)
        // The ring's base read for every record.
        RUN(1);
        r[V0] = LOAD32(kStreamRingBase);
        RUN(2);
        STORE32(r[V0] + r[V1], 0);
        RUN(3);
        r[A2] += 1;
        r[V1] += kStreamRecordBytes;
        GOTO_IF(r[A2] < r[A1], 0x800D1538);
    RESUME(0x800D1558)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- Take: a0, a1 where the data's and the record's addresses go; v0 the base, v1 the read
// slot, t0 its record, t1 the status ----
GAME_ROUTINE(kStreamTake, 36, 0x800D158C, 0x800D15A4, 0x800D15A8, 0x800D15B0, 0x800D15BC, 0x800D15F0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = LOAD32(kStreamReadSlot);
        r[V0] = LOAD32(kStreamRingBase);
        RUN(2);
        r[T0] = record_at(r[V0], r[V1]);
        r[T1] = LOAD16U(r[T0] + kStreamStatus);
        RUN(3);
        GOTO_IF(r[T1] != kSlotWrap, 0x800D15B0);
    RESUME(0x800D158C)
        // A wrap marker: on at slot 0, the marker removed only when the range has an end.
        RUN(1);
        STORE32(kStreamReadSlot, 0);
        r[T2] = LOAD32(kStreamEndFrame);
        RUN(3);
        r[V1] = 0;
        GOTO_IF(r[T2] == 0, 0x800D15A8);
    RESUME(0x800D15A4)
        STORE16(r[T0] + kStreamStatus, kSlotFree);
    RESUME(0x800D15A8)
        RUN(1);
        r[T0] = r[V0];
        r[T1] = LOAD16U(r[T0] + kStreamStatus);
    RESUME(0x800D15B0)
        RUN(3);
        GOTO_IF(r[T1] != kSlotFrame, 0x800D15F0);
    RESUME(0x800D15BC)
        RUN(1);
        STORE16(r[T0] + kStreamStatus, kSlotTaken);
        RUN(1);
        r[T3] = LOAD32(kStreamRingCount);
        RUN(5);
        r[T4] = r[V0] + kStreamRecordBytes * r[T3] + kStreamSlotBytes * r[V1];
        STORE32(r[A0], r[T4]);
        STORE32(r[A1], r[T0]);
        RUN(2);
        r[V0] = 0;  // in the return's delay slot
        RETURN();
    RESUME(0x800D15F0)
        RUN(2);
        r[V0] = 1;  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// ---- The range: a0 the wait flag, a1 the start frame, a2 the end frame ----
GAME_ROUTINE(kStreamSetRange, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(kStreamWaitStart, r[A0]);
        STORE32(kStreamStartFrame, r[A1]);
        STORE32(kStreamEndFrame, r[A2]);
        RUN(2);
        RETURN();
    ROUTINE_END
}
