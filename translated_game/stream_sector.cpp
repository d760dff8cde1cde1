// The movie stream's work for one sector: the sector-ready handler (deferred while the
// decoder's output DMA is busy; the drive's data-side event polled; a sector the ring has no
// free slot for, or a drive status that forbids it, not read; the stream header moved into
// the write slot's record and examined: the start-frame wait, the stream's identifier and
// channel, the order of sectors within a frame, the end of the range and the room left
// before the ring's last slot, with the wrap to slot 0; an accepted sector's data started
// into its data slot, the frame's last with channel 3's interrupt so that the frame
// completion follows it), the word copy it uses for a memory image of sectors, and the DMA
// channel start that waits for the drive's data.
#include "runtime/core/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/stream_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kResult = 32;   // the data side's 8 result bytes
constexpr u32 kRaw = 40;      // the sector's raw address bytes
constexpr u32 kFrame = kStreamHandlerFrame;

u32 shifted_one(u32 amount)
{
    return 1u << (amount & 31);  // as sllv takes its amount
}

} // namespace

// A word register written through its pointer word (the word's high half, the value's
// instructions).
#define STREAM_PUT32(ptr, value, value_instructions)                                                       \
        RUN(1);                                                                                            \
        r[V1] = LOAD32(ptr);                                                                               \
        RUN(value_instructions);                                                                           \
        STORE32(r[V1], value)
#define STREAM_PUT8(ptr, value)                                                                            \
        RUN(1);                                                                                            \
        r[V1] = LOAD32(ptr);                                                                               \
        RUN(1);                                                                                            \
        STORE8(r[V1], value)

// A channel 3 transfer through the DMA start: the control value and interrupt flag in the
// argument words, the seventh word 0; channel 3, `address`, no block count, `words` a block
// (eight instructions, back at `resume`).
#define STREAM_DMA(address, words, control, flag, resume)                                                  \
        STORE32(r[SP] + 16, control);                                                                      \
        STORE32(r[SP] + 20, flag);                                                                         \
        STORE32(r[SP] + 24, 0);                                                                            \
        RUN(5);                                                                                            \
        r[A0] = kCdDmaChannel;                                                                             \
        r[A1] = address;                                                                                   \
        r[A2] = 0;                                                                                         \
        r[A3] = words;                                                                                     \
        CALL(kStreamDmaStart, resume)

// The frame being assembled given up: the assembly idle, its slots so far freed, the write
// slot back at its first, the record's slot freed (back at `resume` from the clear).
#define STREAM_DISCARD_FRAME(resume)                                                                       \
        RUN(1);                                                                                            \
        STORE32(kStreamCurFrame, 0);                                                                       \
        STORE16(kStreamNextSector, 0);                                                                     \
        r[A0] = LOAD32(kStreamFrameSlot);                                                                  \
        r[A1] = LOAD32(kStreamWriteSlot);                                                                  \
        RUN(3);                                                                                            \
        r[A1] -= r[A0];                                                                                    \
        CALL(kStreamClearRecords, resume);                                                                 \
    RESUME(resume)                                                                                         \
        RUN(1);                                                                                            \
        r[V0] = LOAD32(kStreamFrameSlot);                                                                  \
        RUN(1);                                                                                            \
        STORE32(kStreamWriteSlot, r[V0]);                                                                  \
        STORE16(r[S0] + kStreamStatus, kSlotFree)

// The range over: the start-frame wait again, the end callback if there is one (called at
// `call`), the outcome `code` for the common tail (from `after`).
#define STREAM_RANGE_ENDS(call, after, code)                                                               \
        STORE32(kStreamWaitStart, 1);                                                                      \
        r[V0] = LOAD32(kStreamEndCallback);                                                                \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] == 0, after);                                                                        \
    RESUME(call)                                                                                           \
        RUN(2);                                                                                            \
        CALL(r[V0], after);                                                                                \
    RESUME(after)                                                                                          \
        RUN(2);                                                                                            \
        r[A3] = code;                                                                                      \
        GOTO(0x800D1D2C)

// The memory image's sector at its index, plus `offset` bytes (v0 the image, v1 the index).
#define STREAM_MEM_SECTOR(offset) (r[V0] + kStreamSectorBytes * r[V1] + (offset))

// ---- The sector-ready handler: s0 the write slot's record, s1 its data slot, t1 the
// sector's index, t2 the data's control value, a3 the outcome code the common tail stores
// (0 for none) ----
GAME_ROUTINE(kStreamSectorReady, 482, 0x800D1670, 0x800D1684, 0x800D16A4, 0x800D16B8, 0x800D16C8, 0x800D16D4, 0x800D16E8,
             0x800D16F0, 0x800D171C, 0x800D1724, 0x800D179C, 0x800D17F4, 0x800D1808, 0x800D1828, 0x800D1830,
             0x800D1858, 0x800D1864, 0x800D1878, 0x800D18D0, 0x800D18E0, 0x800D18F0, 0x800D18FC, 0x800D1904,
             0x800D1914, 0x800D1930, 0x800D1948, 0x800D195C, 0x800D196C, 0x800D198C, 0x800D19A8, 0x800D19B0,
             0x800D19D4, 0x800D19E0, 0x800D1A00, 0x800D1A2C, 0x800D1A34, 0x800D1A3C, 0x800D1A5C, 0x800D1A70,
             0x800D1A8C, 0x800D1A94, 0x800D1A9C, 0x800D1AB4, 0x800D1AC0, 0x800D1B18, 0x800D1B28, 0x800D1B74,
             0x800D1BA0, 0x800D1BBC, 0x800D1BD0, 0x800D1BE8, 0x800D1C08, 0x800D1C1C, 0x800D1C40, 0x800D1C60,
             0x800D1C70, 0x800D1C94, 0x800D1CA8, 0x800D1CC8, 0x800D1D00, 0x800D1D10, 0x800D1D18, 0x800D1D2C,
             0x800D1D40, 0x800D1D4C, 0x800D1D54, 0x800D1D64, 0x800D1D78, 0x800D1D7C, 0x800D1D88, 0x800D1D98,
             0x800D1DA8, 0x800D1DB0, 0x800D1DCC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + 56, r[RA]);
        STORE32(r[SP] + 52, r[S1]);
        STORE32(r[SP] + 48, r[S0]);
        // A frame's last sector still in flight: nothing.
        RUN(1);
        r[V1] = LOAD32(kStreamLastPending);
        RUN(3);
        GOTO_IF(r[V1] == 1, 0x800D1D18);
    RESUME(0x800D1670)
        // Deferred while the decoder's output transfer runs.
        RUN(1);
        r[V0] = LOAD32(kStreamDecoderSync);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D16B8);
    RESUME(0x800D1684)
        RUN(1);
        r[V0] = LOAD32(kStreamDma1ControlPtr);
        RUN(1);
        r[V0] = LOAD32(r[V0]);
        RUN(4);
        GOTO_IF((r[V0] & kCdDmaBusy) == 0, 0x800D16B8);
    RESUME(0x800D16A4)
        RUN(2);
        STORE32(kStreamDeferred, 1);
        RUN(2);
        r[A3] = kStreamDeferredCode;  // in the jump's delay slot
        GOTO(0x800D1D2C);
    RESUME(0x800D16B8)
        // The data side's event and its result bytes.
        RUN(4);
        r[A0] = 1;
        r[A1] = r[SP] + kResult;
        CALL(kCdReadyWaitEntry, 0x800D16C8);
    RESUME(0x800D16C8)
        RUN(3);
        GOTO_IF(r[V0] == 5, 0x800D1D18);
    RESUME(0x800D16D4)
        r[V0] = LOAD8U(r[SP] + kResult);
        RUN(4);
        GOTO_IF((r[V0] & kStreamStatusNoRead) == 0, 0x800D16F0);
    RESUME(0x800D16E8)
        RUN(2);
        r[A3] = kStreamStatusBitCode;
        GOTO(0x800D1D4C);
    RESUME(0x800D16F0)
        // The write slot's record must be free.
        RUN(1);
        r[V1] = LOAD32(kStreamWriteSlot);
        r[V0] = LOAD32(kStreamRingBase);
        RUN(2);
        r[S0] = r[V0] + kStreamRecordBytes * r[V1];
        RUN(1);
        STORE32(kStreamCurRecord, r[S0]);
        r[T0] = LOAD16U(r[S0] + kStreamStatus);
        RUN(3);
        GOTO_IF(r[T0] == kSlotFree, 0x800D1724);
    RESUME(0x800D171C)
        RUN(2);
        r[A3] = kStreamRingFullCode;
        GOTO(0x800D1D2C);
    RESUME(0x800D1724)
        // The sector's data asked for; the bus and the common delay for the transfers.
        STREAM_PUT8(kStreamReg0Ptr, 0);
        STREAM_PUT8(kStreamReg3Ptr, 0);
        STREAM_PUT8(kStreamReg0Ptr, 0);
        STREAM_PUT8(kStreamReg3Ptr, 0x80);
        STREAM_PUT32(kStreamBusConfigPtr, kCdBusConfigTransfer, 2);
        STREAM_PUT32(kStreamComDelayPtr, kCdDelayTransfer, 1);
        RUN(1);
        r[V0] = LOAD32(kStreamDataOnly);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800D17F4);
    RESUME(0x800D179C)
        // Whole sectors: the raw address's four bytes kept, the subheader's eight dropped.
        RUN(1);
        r[V1] = LOAD32(kStreamReg2Ptr);
#define RAW_BYTE(i)                                                                                        \
        r[V0] = LOAD8U(r[V1]);                                                                             \
        RUN(1);                                                                                            \
        STORE8(r[SP] + kRaw + (i), r[V0]);
        REPEAT(4, RAW_BYTE)
#undef RAW_BYTE
#define DROPPED_BYTE(i) r[V0] = LOAD8U(r[V1]);
        REPEAT(8, DROPPED_BYTE)
#undef DROPPED_BYTE
    RESUME(0x800D17F4)
        // The stream header into the record: copied from a memory image, else by channel 3.
        RUN(1);
        r[V0] = LOAD32(kStreamMemSource);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1830);
    RESUME(0x800D1808)
        RUN(1);
        r[V1] = LOAD32(kStreamMemIndex);
        RUN(6);
        r[A0] = r[S0];
        r[A1] = STREAM_MEM_SECTOR(0);
        r[A2] = kStreamHeaderWords;
        r[A3] = 0;
        CALL(kStreamWordCopy, 0x800D1828);
    RESUME(0x800D1828)
        RUN(2);
        GOTO(0x800D1858);
    RESUME(0x800D1830)
        RUN(2);
        STREAM_DMA(r[S0], kStreamHeaderWords, kCdDmaStartToMemory, 0, 0x800D1858);
    RESUME(0x800D1858)
        // Until channel 3 is idle (no bound: the controller ends every transfer).
        RUN(1);
        r[V1] = LOAD32(kStreamDma3ControlPtr);
        RUN(1);
    RESUME(0x800D1864)
        r[V0] = LOAD32(r[V1]);
        RUN(4);
        GOTO_IF((r[V0] & kCdDmaBusy) != 0, 0x800D1864);
    RESUME(0x800D1878)
        // The raw address into the record's last four bytes; the bus and delay idle.
#define RAW_TO_RECORD(i)                                                                                   \
        r[V0] = LOAD8U(r[SP] + kRaw + (i));                                                                \
        STORE8(r[S0] + kStreamRawAddress + (i), r[V0]);
        REPEAT(4, RAW_TO_RECORD)
#undef RAW_TO_RECORD
        STREAM_PUT32(kStreamBusConfigPtr, kStreamBusConfigIdle, 2);
        STREAM_PUT32(kStreamComDelayPtr, kCdDelayIdle, 1);
        // The start-frame wait.
        RUN(1);
        r[V0] = LOAD32(kStreamWaitStart);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x800D1904);
    RESUME(0x800D18D0)
        r[V0] = LOAD32(kStreamStartFrame);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1904);
    RESUME(0x800D18E0)
        r[V1] = LOAD16U(r[S0] + kStreamFrameNumber);
        RUN(3);
        GOTO_IF(r[V1] == r[V0], 0x800D18FC);
    RESUME(0x800D18F0)
        STORE16(r[S0] + kStreamStatus, kSlotFree);
        RUN(2);
        r[A3] = 0;
        GOTO(0x800D1D2C);
    RESUME(0x800D18FC)
        RUN(1);
        STORE32(kStreamWaitStart, 0);
    RESUME(0x800D1904)
        // The stream's identifier and channel.
        r[V0] = LOAD16U(r[S0] + kStreamStatus);
        RUN(3);
        GOTO_IF(r[V0] != kStreamIdentifier, 0x800D1D64);
    RESUME(0x800D1914)
        r[V0] = LOAD16U(r[S0] + kStreamChannelHalf);
        RUN(1);
        r[V1] = LOAD32(kStreamChannel);
        RUN(4);
        GOTO_IF(((r[V0] >> 10) & 31) != r[V1], 0x800D1D64);
    RESUME(0x800D1930)
        // The order: the index expected next, and the frame being assembled if any.
        r[T1] = LOAD16U(r[S0] + kStreamSectorIndex);
        RUN(1);
        r[V1] = LOAD16S(kStreamNextSector);
        RUN(3);
        GOTO_IF(r[T1] != r[V1], 0x800D196C);
    RESUME(0x800D1948)
        RUN(1);
        r[V1] = LOAD32(kStreamCurFrame);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x800D19A8);
    RESUME(0x800D195C)
        r[V0] = LOAD16U(r[S0] + kStreamFrameNumber);
        RUN(3);
        GOTO_IF(r[V0] == r[V1], 0x800D19A8);
    RESUME(0x800D196C)
        // Out of order: the partial frame's slots freed, the write slot back at its first.
        STREAM_DISCARD_FRAME(0x800D198C);
        RUN(2);
        r[A3] = kStreamOutOfOrderCode;
        GOTO(0x800D1D2C);
    RESUME(0x800D19A8)
        RUN(2);
        GOTO_IF(r[T1] != 0, 0x800D1DB0);
    RESUME(0x800D19B0)
        // A frame's first sector: its number kept; the end of the range.
        RUN(1);
        STORE16(kStreamNextSector, 0);
        r[V0] = LOAD16U(r[S0] + kStreamFrameNumber);
        RUN(1);
        STORE32(kStreamCurFrame, r[V0]);
        r[V1] = LOAD32(kStreamEndFrame);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x800D1A3C);
    RESUME(0x800D19D4)
        RUN(3);
        GOTO_IF(r[V0] < r[V1], 0x800D1A3C);
    RESUME(0x800D19E0)
        STREAM_DISCARD_FRAME(0x800D1A00);
        RUN(1);
        STREAM_RANGE_ENDS(0x800D1A2C, 0x800D1A34, kStreamRangeEndCode);
    RESUME(0x800D1A3C)
        // The room before the ring's last slot (unsigned).
        RUN(1);
        r[V0] = LOAD32(kStreamRingCount);
        r[V1] = LOAD32(kStreamWriteSlot);
        r[T0] = LOAD16U(r[S0] + kStreamSectorCount);
        RUN(4);
        GOTO(0x800D1D88);
    RESUME(0x800D1A5C)
        RUN(1);
        r[V1] = LOAD32(kStreamEndFrame);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x800D1A9C);
    RESUME(0x800D1A70)
        // No end frame: a wrap marker ends the pass.
        RUN(1);
        STORE16(r[S0] + kStreamStatus, kSlotWrap);
        STREAM_RANGE_ENDS(0x800D1A8C, 0x800D1A94, kStreamPassEndCode);
    RESUME(0x800D1A9C)
        // Slot 0 taken: the sector dropped.
        RUN(1);
        r[V0] = LOAD32(kStreamRingBase);
        r[V1] = LOAD16S(r[V0] + kStreamStatus);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x800D1AC0);
    RESUME(0x800D1AB4)
        STORE16(r[S0] + kStreamStatus, kSlotFree);
        RUN(2);
        r[A3] = kStreamNoRoomCode;
        GOTO(0x800D1D2C);
    RESUME(0x800D1AC0)
        // The frame moved to slot 0: a wrap marker here, the header copied there (the marker
        // with it), slot 0 the record from now on.
        RUN(1);
        STORE16(r[S0] + kStreamStatus, kSlotWrap);
#define HEADER_WORD(i)                                                                                     \
        r[T0] = LOAD32(r[S0] + 4 * (i));                                                                   \
        STORE32(r[V0] + 4 * (i), r[T0]);
        REPEAT(8, HEADER_WORD)
#undef HEADER_WORD
        RUN(1);
        STORE32(kStreamWriteSlot, 0);
        STORE32(kStreamCurRecord, r[V0]);
        RUN(1);
        r[S0] = r[V0];
    RESUME(0x800D1B18)
        RUN(1);
        r[V0] = LOAD32(kStreamWriteSlot);
        RUN(1);
        STORE32(kStreamFrameSlot, r[V0]);
    RESUME(0x800D1B28)
        // Accepted: the next index, the data slot, the transfer's set-up.
        RUN(1);
        STORE32(kStreamEvent, kStreamAcceptedCode);
        r[V0] = LOAD16U(kStreamNextSector);
        RUN(1);
        STORE16(kStreamNextSector, r[V0] + 1);
        r[V0] = LOAD32(kStreamRingBase);
        r[V1] = LOAD32(kStreamRingCount);
        r[T0] = LOAD32(kStreamWriteSlot);
        RUN(6);
        r[S1] = r[V0] + kStreamRecordBytes * r[V1] + kStreamSlotBytes * r[T0];
        STORE32(kStreamCurData, r[S1]);
        r[V0] = LOAD32(kStreamDecoderSync);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1BA0);
    RESUME(0x800D1B74)
        STREAM_PUT32(kStreamBusConfigPtr, kCdBusConfigTransfer, 2);
        STREAM_PUT32(kStreamComDelayPtr, kCdDelayTransfer, 1);
        RUN(2);
        r[T2] = kCdDmaStartToMemory;  // in the jump's delay slot
        GOTO(0x800D1BBC);
    RESUME(0x800D1BA0)
        STREAM_PUT32(kStreamBusConfigPtr, kStreamBusConfigPlain, 2);
        RUN(2);
        r[T2] = kStreamControlPlain;
    RESUME(0x800D1BBC)
        r[T0] = LOAD16U(r[S0] + kStreamSectorCount);
        RUN(4);
        GOTO_IF(r[T1] != r[T0] - 1, 0x800D1C60);
    RESUME(0x800D1BD0)
        // The frame's last sector: with channel 3's interrupt; the assembly idle again.
        RUN(1);
        STORE32(kStreamLastPending, 1);
        r[V0] = LOAD32(kStreamMemSource);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1C1C);
    RESUME(0x800D1BE8)
        r[V1] = LOAD32(kStreamMemIndex);
        RUN(7);
        r[A0] = r[S1];
        r[A1] = STREAM_MEM_SECTOR(kStreamRecordBytes);
        r[A2] = kStreamSlotWords;
        r[A3] = 1;
        CALL(kStreamWordCopy, 0x800D1C08);
    RESUME(0x800D1C08)
        r[V0] = LOAD32(kStreamMemIndex);
        RUN(1);
        STORE32(kStreamMemIndex, r[V0] + 1);
        RUN(2);
        GOTO(0x800D1C40);
    RESUME(0x800D1C1C)
        RUN(1);
        STREAM_DMA(r[S1], kStreamSlotWords, r[T2], 1, 0x800D1C40);
    RESUME(0x800D1C40)
        RUN(1);
        STORE16(kStreamNextSector, 0);
        STORE32(kStreamCurFrame, 0);
        r[V0] = LOAD32(kStreamNextChannel);
        RUN(1);
        STORE32(kStreamChannel, r[V0]);
        RUN(2);
        GOTO(0x800D1CC8);
    RESUME(0x800D1C60)
        r[V0] = LOAD32(kStreamMemSource);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1CA8);
    RESUME(0x800D1C70)
        RUN(1);
        r[V1] = LOAD32(kStreamMemIndex);
        RUN(7);
        r[A0] = r[S1];
        r[A1] = STREAM_MEM_SECTOR(kStreamRecordBytes);
        r[A2] = kStreamSlotWords;
        r[A3] = 0;
        CALL(kStreamWordCopy, 0x800D1C94);
    RESUME(0x800D1C94)
        r[V0] = LOAD32(kStreamMemIndex);
        RUN(1);
        STORE32(kStreamMemIndex, r[V0] + 1);
        RUN(2);
        GOTO(0x800D1CC8);
    RESUME(0x800D1CA8)
        STREAM_DMA(r[S1], kStreamSlotWords, r[T2], 0, 0x800D1CC8);
    RESUME(0x800D1CC8)
        // The transfer not waited for: the delay idle, the sector stored, the write slot on.
        STREAM_PUT32(kStreamComDelayPtr, kCdDelayIdle, 1);
        r[V0] = LOAD32(kStreamCurRecord);
        RUN(1);
        STORE16(r[V0] + kStreamStatus, kSlotStored);
        r[V0] = LOAD32(kStreamWriteSlot);
        RUN(1);
        STORE32(kStreamWriteSlot, r[V0] + 1);
        r[V0] = LOAD32(kStreamMemSource);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1D18);
    RESUME(0x800D1D00)
        r[V0] = LOAD32(kStreamLastPending);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1D18);
    RESUME(0x800D1D10)
        RUN(2);
        CALL(kStreamFrameDone, 0x800D1D18);
    RESUME(0x800D1D18)
        r[RA] = LOAD32(r[SP] + 56);
        r[S1] = LOAD32(r[SP] + 52);
        r[S0] = LOAD32(r[SP] + 48);
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    RESUME(0x800D1D2C)
        // The common tail: the memory image's index on, then the code unless there is none.
        RUN(1);
        r[V0] = LOAD32(kStreamMemSource);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1D4C);
    RESUME(0x800D1D40)
        r[V0] = LOAD32(kStreamMemIndex);
        RUN(1);
        STORE32(kStreamMemIndex, r[V0] + 1);
    RESUME(0x800D1D4C)
        RUN(2);
        GOTO_IF(r[A3] == 0, 0x800D1D18);
    RESUME(0x800D1D54)
        RUN(1);
        STORE32(kStreamEvent, r[A3]);
        RUN(2);
        GOTO(0x800D1D18);
    RESUME(0x800D1D64)
        // Not this stream's sector: the memory image from its start, the slot freed.
        RUN(1);
        r[V0] = LOAD32(kStreamMemSource);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D1D7C);
    RESUME(0x800D1D78)
        STORE32(kStreamMemIndex, 0);
    RESUME(0x800D1D7C)
        STORE16(r[S0] + kStreamStatus, kSlotFree);
        RUN(2);
        r[A3] = kStreamNotOursCode;
        GOTO(0x800D1D54);
    RESUME(0x800D1D88)
        // A frame of no sectors or of more than the slots before the ring's last is dropped
        // whole (its sector 0 here, the rest out of order), wherever it would go: slot 0 too
        // leaves it no room, and its sectors would be written past the ring.
        RUN(4);
        GOTO_IF(r[T0] == 0 || r[T0] >= r[V0], 0x800D1AB4);
    RESUME(0x800D1D98)
        RUN(4);
        GOTO_IF(!(r[V0] - r[V1] - 1 < r[T0]), 0x800D1B18);
    RESUME(0x800D1DA8)
        RUN(2);
        GOTO(0x800D1A5C);
    RESUME(0x800D1DB0)
        // A frame's later sector is taken only before the ring's last slot: one that would go
        // there (its frame's sectors said more than its first did) discards the frame.
        RUN(1);
        r[V0] = LOAD32(kStreamRingCount);
        r[V1] = LOAD32(kStreamWriteSlot);
        RUN(4);
        GOTO_IF(r[V1] + 1 >= r[V0], 0x800D196C);
    RESUME(0x800D1DCC)
        RUN(2);
        GOTO(0x800D1B28);
    ROUTINE_END
}

// ---- The word copy: a0 destination, a1 source, a2 words (unsigned), a3 unused; v1 the
// words copied ----
GAME_ROUTINE(kStreamWordCopy, 11, 0x800D1FC4, 0x800D1FE0)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = 0;
        GOTO_IF(r[A2] == 0, 0x800D1FE0);
    RESUME(0x800D1FC4)
        r[V0] = LOAD32(r[A1]);
        RUN(2);
        r[V1] += 1;
        r[A1] += 4;
        STORE32(r[A0], r[V0]);
        RUN(3);
        r[A0] += 4;
        GOTO_IF(r[V1] < r[A2], 0x800D1FC4);
    RESUME(0x800D1FE0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- The DMA channel start: a0 channel (s0), a1 address (s1), a2 blocks (s2), a3 block
// words (s3), the control value and the interrupt flag at the caller's sp+16 and sp+20;
// s4 the channel's control register, t2 the further reads of a busy one ----
GAME_ROUTINE(kStreamDmaStart, 86, 0x800D2040, 0x800D2048, 0x800D205C, 0x800D2068, 0x800D2078, 0x800D20A0, 0x800D20A8,
             0x800D20B0, 0x800D2104, 0x800D2118)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kStreamDmaStartFrame;
        STORE32(r[SP] + 40, r[RA]);
        STORE32(r[SP] + 36, r[S4]);
        STORE32(r[SP] + 32, r[S3]);
        STORE32(r[SP] + 28, r[S2]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 20, r[S0]);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        RUN(4);
        r[S4] = kDmaChannelBase + 16 * r[S0] + 8;
        r[V0] = LOAD32(r[S4]);
        RUN(4);
        GOTO_IF((r[V0] & kCdDmaBusy) == 0, 0x800D2078);
    RESUME(0x800D2040)
        // A busy channel read again, 65,536 times at most.
        RUN(2);
        r[T1] = kStreamDmaBusySpins;
        r[T2] = 0;
    RESUME(0x800D2048)
        r[V0] = LOAD32(r[S4]);
        RUN(4);
        r[T2] += 1;
        GOTO_IF((r[V0] & kCdDmaBusy) == 0, 0x800D2078);
    RESUME(0x800D205C)
        RUN(3);
        GOTO_IF(r[T2] < r[T1], 0x800D2048);
    RESUME(0x800D2068)
        // Still busy: the message with the control word, and the channel set up anyway.
        r[A1] = LOAD32(r[S4]);
        RUN(3);
        r[A0] = kStreamDmaBusyFormat;
        CALL(kPrintfStub, 0x800D2078);
    RESUME(0x800D2078)
        // The channel's interrupt enable in DICR's third byte: set by a flag of 1 only.
        RUN(1);
        r[V1] = LOAD32(kStreamDmaIntrPtr);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + 2);
        r[T0] = LOAD8U(r[SP] + kStreamDmaStartFrame + 20);
        RUN(5);
        r[T3] = shifted_one(r[S0]);
        GOTO_IF(r[T0] != 1, 0x800D20A8);
    RESUME(0x800D20A0)
        RUN(2);
        r[V0] |= r[T3];  // in the jump's delay slot
        GOTO(0x800D20B0);
    RESUME(0x800D20A8)
        RUN(2);
        r[V0] &= ~r[T3];
    RESUME(0x800D20B0)
        STORE8(r[V1] + 2, r[V0]);
        r[V0] = LOAD32(r[V1]);
        RUN(1);
        // The channel enabled, its address and block control.
        RUN(1);
        r[V1] = LOAD32(kStreamDmaControlPtr);
        RUN(1);
        r[V0] = LOAD32(r[V1]);
        RUN(4);
        STORE32(r[V1], r[V0] | shifted_one(4 * r[S0] + 3));
        RUN(3);
        r[T0] = kDmaChannelBase + 16 * r[S0];
        STORE32(r[T0], r[S1]);
        RUN(2);
        STORE32(r[T0] + 4, (r[S2] << 16) | r[S3]);
        RUN(1);
        r[V1] = LOAD32(kStreamReg0Ptr);
    RESUME(0x800D2104)
        // Started once the drive's data FIFO has data (no bound: the drive announced it).
        r[V0] = LOAD8U(r[V1]);
        RUN(4);
        GOTO_IF((r[V0] & kCdDataFifoNotEmpty) == 0, 0x800D2104);
    RESUME(0x800D2118)
        r[V0] = LOAD32(r[SP] + kStreamDmaStartFrame + 16);
        RUN(1);
        STORE32(r[S4], r[V0]);
        r[V0] = LOAD32(r[S4]);
        r[RA] = LOAD32(r[SP] + 40);
        r[S4] = LOAD32(r[SP] + 36);
        r[S3] = LOAD32(r[SP] + 32);
        r[S2] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += kStreamDmaStartFrame;
        RETURN();
    ROUTINE_END
}
