// Guest addresses of the movie-stream ring and its routines: the ring's parameters, reset,
// start and stop, the take and release of whole frames, the frame completion, the position
// query, the sector-ready handler with its word copy, and the DMA channel start it moves
// each sector with; the stream library's globals and register pointer words in the game
// image, and the slot record's layout. Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/timing_addresses.h"

namespace game {

// ---- The routines ----
#define GAME_ENTRY_kStreamStart GAME_AT(800D1188)
inline constexpr u32 kStreamStart = GAME_ENTRY(kStreamStart);         // a0 mode word; v0 the read command's result
#define GAME_ENTRY_kStreamDataReady GAME_AT(800D121C)
inline constexpr u32 kStreamDataReady = GAME_ENTRY(kStreamDataReady);     // the data-side callback
#define GAME_ENTRY_kStreamStop GAME_AT(800D129C)
inline constexpr u32 kStreamStop = GAME_ENTRY(kStreamStop);
#define GAME_ENTRY_kStreamFrameDone GAME_AT(800D12F4)
inline constexpr u32 kStreamFrameDone = GAME_ENTRY(kStreamFrameDone);     // DMA channel 3's completion callback
#define GAME_ENTRY_kStreamPosition GAME_AT(800D1384)
inline constexpr u32 kStreamPosition = GAME_ENTRY(kStreamPosition);      // a0 4-byte position; v0 the frame's number or -1
#define GAME_ENTRY_kStreamParameters GAME_AT(800D13E4)
inline constexpr u32 kStreamParameters = GAME_ENTRY(kStreamParameters);    // a0 mode, a1 start, a2 end, a3 frame callback, sp+16 end callback
#define GAME_ENTRY_kStreamRelease GAME_AT(800D146C)
inline constexpr u32 kStreamRelease = GAME_ENTRY(kStreamRelease);       // a0 a taken frame's data; v0 0 released, 1 not
#define GAME_ENTRY_kStreamClearRecords GAME_AT(800D1528)
inline constexpr u32 kStreamClearRecords = GAME_ENTRY(kStreamClearRecords);  // a0 first slot, a1 count
#define GAME_ENTRY_kStreamTake GAME_AT(800D1568)
inline constexpr u32 kStreamTake = GAME_ENTRY(kStreamTake);          // a0, a1 where the data's and the record's addresses go; v0 0 or 1
#define GAME_ENTRY_kStreamSetRange GAME_AT(800D162C)
inline constexpr u32 kStreamSetRange = GAME_ENTRY(kStreamSetRange);      // a0 wait flag, a1 start frame, a2 end frame
#define GAME_ENTRY_kStreamSectorReady GAME_AT(800D164C)
inline constexpr u32 kStreamSectorReady = GAME_ENTRY(kStreamSectorReady);
inline constexpr u32 kStreamHandlerFrame = 64;          // sp+16..24 the DMA start's arguments, result +32, raw address +40, s0 +48, s1 +52, ra +56
#define GAME_ENTRY_kStreamWordCopy GAME_AT(800D1FBC)
inline constexpr u32 kStreamWordCopy = GAME_ENTRY(kStreamWordCopy);      // a0 destination, a1 source, a2 words
#define GAME_ENTRY_kStreamDmaStart GAME_AT(800D1FF0)
inline constexpr u32 kStreamDmaStart = GAME_ENTRY(kStreamDmaStart);      // a0 channel, a1 address, a2 blocks, a3 block words, sp+16 control, sp+20 interrupt flag
inline constexpr u32 kStreamDmaStartFrame = 48;         // s0-s4 from +20, ra +40
inline constexpr u32 kStreamDmaBusySpins = 0x10000;     // further reads of a busy channel before the message

// ---- The ring ----
inline constexpr u32 kStreamRecordBytes = 32;
inline constexpr u32 kStreamSlotBytes = 2016;
inline constexpr u32 kStreamSlotWords = 504;
inline constexpr u32 kStreamHeaderWords = 8;
inline constexpr u32 kStreamSectorBytes = 2048;
// The slot record.
inline constexpr u32 kStreamStatus = 0;       // u16; the stream identifier on the disc
inline constexpr u32 kStreamChannelHalf = 2;  // u16, the channel in bits 10-14
inline constexpr u32 kStreamSectorIndex = 4;  // u16
inline constexpr u32 kStreamSectorCount = 6;  // u16
inline constexpr u32 kStreamFrameNumber = 8;  // u32, its low half compared
inline constexpr u32 kStreamRawAddress = 28;  // 4 bytes
inline constexpr u32 kStreamIdentifier = 0x0160;
// The slot status.
inline constexpr u32 kSlotFree = 0;
inline constexpr u32 kSlotWrap = 1;
inline constexpr u32 kSlotFrame = 2;
inline constexpr u32 kSlotStored = 3;
inline constexpr u32 kSlotTaken = 4;

// ---- The stream library's globals ----
inline constexpr u32 kStreamWriteSlot = 0x800F6C34;
inline constexpr u32 kStreamFrameSlot = 0x800F6C38;
inline constexpr u32 kStreamReadSlot = 0x800F6C3C;
inline constexpr u32 kStreamCurRecord = 0x800F0D6C;
inline constexpr u32 kStreamCurData = 0x800F74D8;
inline constexpr u32 kStreamNextSector = 0x800F52E0;  // u16
inline constexpr u32 kStreamCurFrame = 0x800F52C8;
inline constexpr u32 kStreamChannel = 0x800F53E0;
inline constexpr u32 kStreamNextChannel = 0x800F53BC;
inline constexpr u32 kStreamLastPending = 0x800F53E8;
inline constexpr u32 kStreamDeferred = 0x800F5334;
inline constexpr u32 kStreamMemSource = 0x800F74C8;
inline constexpr u32 kStreamMemIndex = 0x800F5428;
inline constexpr u32 kStreamWaitStart = 0x800F74D4;
inline constexpr u32 kStreamStartFrame = 0x800F53C0;
inline constexpr u32 kStreamEndFrame = 0x800F74D0;
inline constexpr u32 kStreamDecoderSync = 0x800F52E4;
inline constexpr u32 kStreamFrameCallback = 0x800F52EC;
inline constexpr u32 kStreamEndCallback = 0x800F52F0;
inline constexpr u32 kStreamDataOnly = 0x800F52E8;
inline constexpr u32 kStreamLastPos = 0x800F0D64;     // 4 bytes
inline constexpr u32 kStreamLastFrame = 0x800F0D68;
inline constexpr u32 kStreamEvent = 0x800DA464;
// The outcome codes of a sector event.
inline constexpr u32 kStreamDeferredCode = 1;
inline constexpr u32 kStreamStatusBitCode = 3;
inline constexpr u32 kStreamRingFullCode = 4;
inline constexpr u32 kStreamNotOursCode = 5;
inline constexpr u32 kStreamOutOfOrderCode = 6;
inline constexpr u32 kStreamRangeEndCode = 7;
inline constexpr u32 kStreamPassEndCode = 8;
inline constexpr u32 kStreamNoRoomCode = 9;
inline constexpr u32 kStreamAcceptedCode = 10;

// ---- Their register pointer words (game image) ----
inline constexpr u32 kStreamStopReg0Ptr = 0x800DA3AC;
inline constexpr u32 kStreamStopReg3Ptr = 0x800DA3B8;
inline constexpr u32 kStreamReg0Ptr = 0x800DA41C;
inline constexpr u32 kStreamReg2Ptr = 0x800DA424;     // the data FIFO when read
inline constexpr u32 kStreamReg3Ptr = 0x800DA428;
inline constexpr u32 kStreamBusConfigPtr = 0x800DA42C;
inline constexpr u32 kStreamComDelayPtr = 0x800DA430;
inline constexpr u32 kStreamDmaControlPtr = 0x800DA434;
inline constexpr u32 kStreamDmaIntrPtr = 0x800DA438;
inline constexpr u32 kStreamDma1ControlPtr = 0x800DA43C;
inline constexpr u32 kStreamDma3ControlPtr = 0x800DA44C;

// ---- Values ----
inline constexpr u32 kStreamModeSectors = 0x100;       // the start's mode: the callbacks installed
inline constexpr u32 kStreamModeWholeSector = 0x20;
inline constexpr u32 kStreamCmdReadS = 0x1B;
inline constexpr u32 kStreamStatusNoRead = 0x04;       // the drive status bit that turns a sector away
inline constexpr u32 kStreamBusConfigIdle = 0x00020843;
inline constexpr u32 kStreamBusConfigPlain = 0x21020843;
inline constexpr u32 kStreamControlPlain = 0x11400100;
inline constexpr u32 kStreamDmaBusyFormat = 0x800C06D0;  // printf: the control word
inline constexpr u32 kDmaChannelBase = 0x1F801080;     // + 16 x channel: address, block, control

} // namespace game
