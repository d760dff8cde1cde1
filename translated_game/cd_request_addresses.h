// Guest addresses of the game's CD request layer: the one request record every disc read
// goes through, its read state and counters, the load queue that carries image tiles and
// sound-bank pieces from the interrupt-time part handlers to the task-time consumer, the
// game's file, handler and bank tables, the code-module tables, and the routines of the
// layer (the read starts, the sector callbacks, the part and slot handlers, completion and
// recovery, module loading). Shared by the routines, their dispatch rows and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- The routines ----
#define GAME_ENTRY_kCdStreamInit GAME_AT(800FB724)
inline constexpr u32 kCdStreamInit = GAME_ENTRY(kCdStreamInit);
#define GAME_ENTRY_kCdFileLoad GAME_AT(800FB7A4)
inline constexpr u32 kCdFileLoad = GAME_ENTRY(kCdFileLoad);                 // a0 file, a1 destination
#define GAME_ENTRY_kCdDirectReadBegin GAME_AT(800FB820)
inline constexpr u32 kCdDirectReadBegin = GAME_ENTRY(kCdDirectReadBegin);   // a0 record
#define GAME_ENTRY_kCdDirectSectorCb GAME_AT(800FB8EC)
inline constexpr u32 kCdDirectSectorCb = GAME_ENTRY(kCdDirectSectorCb);     // a0 interrupt code
#define GAME_ENTRY_kCdRequestStart GAME_AT(800FB9C0)
inline constexpr u32 kCdRequestStart = GAME_ENTRY(kCdRequestStart);         // a0 file
#define GAME_ENTRY_kCdStreamReadBegin GAME_AT(800FBA3C)
inline constexpr u32 kCdStreamReadBegin = GAME_ENTRY(kCdStreamReadBegin);   // a0 record
#define GAME_ENTRY_kCdStreamSectorCb GAME_AT(800FBB18)
inline constexpr u32 kCdStreamSectorCb = GAME_ENTRY(kCdStreamSectorCb);     // a0 interrupt code
#define GAME_ENTRY_kCdPartCopy GAME_AT(800FBD40)
inline constexpr u32 kCdPartCopy = GAME_ENTRY(kCdPartCopy);                 // a0 record
#define GAME_ENTRY_kCdPartImage GAME_AT(800FBD94)
inline constexpr u32 kCdPartImage = GAME_ENTRY(kCdPartImage);
#define GAME_ENTRY_kCdPartBank GAME_AT(800FBF04)
inline constexpr u32 kCdPartBank = GAME_ENTRY(kCdPartBank);
#define GAME_ENTRY_kCdSectorTake GAME_AT(800FC068)
inline constexpr u32 kCdSectorTake = GAME_ENTRY(kCdSectorTake);             // a0 record
#define GAME_ENTRY_kCdDriveStatus GAME_AT(800FC11C)
inline constexpr u32 kCdDriveStatus = GAME_ENTRY(kCdDriveStatus);           // a0 record; v0 status byte
#define GAME_ENTRY_kCdCommandDoneCb GAME_AT(800FC15C)
inline constexpr u32 kCdCommandDoneCb = GAME_ENTRY(kCdCommandDoneCb);       // a0 interrupt code
#define GAME_ENTRY_kCdReadFinish GAME_AT(800FC18C)
inline constexpr u32 kCdReadFinish = GAME_ENTRY(kCdReadFinish);
#define GAME_ENTRY_kCdRequestDone GAME_AT(800FC1E0)
inline constexpr u32 kCdRequestDone = GAME_ENTRY(kCdRequestDone);           // v0 1 finished, 0 not yet
#define GAME_ENTRY_kCdFileLookup GAME_AT(800FC238)
inline constexpr u32 kCdFileLookup = GAME_ENTRY(kCdFileLookup);             // a0 file, a1 record
#define GAME_ENTRY_kCdQueueConsume GAME_AT(800FC274)
inline constexpr u32 kCdQueueConsume = GAME_ENTRY(kCdQueueConsume);         // a0 record
#define GAME_ENTRY_kCdSlotImage GAME_AT(800FC394)
inline constexpr u32 kCdSlotImage = GAME_ENTRY(kCdSlotImage);               // a0 record, a1 parameter, a2 kind word
#define GAME_ENTRY_kCdSlotBank GAME_AT(800FC3FC)
inline constexpr u32 kCdSlotBank = GAME_ENTRY(kCdSlotBank);
#define GAME_ENTRY_kCdSlotCopy GAME_AT(800FC514)
inline constexpr u32 kCdSlotCopy = GAME_ENTRY(kCdSlotCopy);
#define GAME_ENTRY_kCdStreamRecover GAME_AT(800FC51C)
inline constexpr u32 kCdStreamRecover = GAME_ENTRY(kCdStreamRecover);       // a0 record
#define GAME_ENTRY_kModuleLoad GAME_AT(800FC648)
inline constexpr u32 kModuleLoad = GAME_ENTRY(kModuleLoad);                 // a0 module
// CD audio and the stream reset share the record.
#define GAME_ENTRY_kCdAudioPlay GAME_AT(800FC69C)
inline constexpr u32 kCdAudioPlay = GAME_ENTRY(kCdAudioPlay);               // a0 volume (low 8 bits)
#define GAME_ENTRY_kCdAudioReadyCb GAME_AT(800FC844)
inline constexpr u32 kCdAudioReadyCb = GAME_ENTRY(kCdAudioReadyCb);         // a0 interrupt code, a1 result bytes
#define GAME_ENTRY_kCdAudioStop GAME_AT(800FC930)
inline constexpr u32 kCdAudioStop = GAME_ENTRY(kCdAudioStop);
#define GAME_ENTRY_kCdStreamReset GAME_AT(800FC9A0)
inline constexpr u32 kCdStreamReset = GAME_ENTRY(kCdStreamReset);

// ---- `cd_request_block` ----
inline constexpr u32 kCdRequestBlock = 0x801554F4;
inline constexpr u32 kCdRequestBlockBytes = 216;
inline constexpr u32 kCdrPos = 0;              // 3 BCD bytes
// Non-zero while the read is a direct load (a byte of the record nothing else uses): a poll
// leaves the restart of a failed direct load to its own callback.
inline constexpr u32 kCdrDirectLoad = 3;
inline constexpr u32 kCdrDriveResult = 4;      // 8 bytes
inline constexpr u32 kCdrDest = 12;
inline constexpr u32 kCdrSize = 16;
inline constexpr u32 kCdrRemaining = 20;
inline constexpr u32 kCdrPartKind = 24;
inline constexpr u32 kCdrFileWord2 = 28;
inline constexpr u32 kCdrStartSector = 32;
inline constexpr u32 kCdrSectorsSeen = 36;
inline constexpr u32 kCdrPartCount = 40;
inline constexpr u32 kCdrPartIndex = 44;
inline constexpr u32 kCdrHeaderNext = 48;
inline constexpr u32 kCdrDriveMode = 53;       // byte
inline constexpr u32 kCdrNewPart = 54;         // signed byte
inline constexpr u32 kCdrErrorFlags = 55;      // byte
inline constexpr u32 kCdrQueueTaken = 56;
inline constexpr u32 kCdrQueueAdded = 60;
inline constexpr u32 kCdrQueueKind = 64;       // 16 words
inline constexpr u32 kCdrQueueParam = 128;     // 16 words
inline constexpr u32 kCdrQueueRead = 192;      // signed byte
inline constexpr u32 kCdrQueueWrite = 193;     // signed byte
inline constexpr u32 kCdrQueueBusy = 194;      // signed byte
inline constexpr u32 kCdrRestartCount = 196;
inline constexpr u32 kCdrBankBytes = 200;
inline constexpr u32 kCdrBankPending = 204;    // byte
inline constexpr u32 kCdrBankNumber = 205;     // byte
// Where a direct load began: a restarted load writes from here again, never past the region
// it was given (a word of the record nothing else uses).
inline constexpr u32 kCdrDestStart = 208;
inline constexpr u32 kCdrAudioEnd = 212;
inline constexpr u32 kCdDataMode = 0x80;       // double speed, the data-read mode
inline constexpr u32 kCdAudioMode = 5;         // CD-DA play with position reports

// `error_flags` bits.
inline constexpr u32 kCdErrQueueFull = 0x01;
inline constexpr u32 kCdErrReadyCode = 0x02;
inline constexpr u32 kCdErrBankOpen = 0x04;
inline constexpr u32 kCdErrReadyPoll = 0x08;
inline constexpr u32 kCdErrCommand = 0x10;

// The load queue: 16 slot buffers of one sector each; at most 14 sectors unconsumed.
inline constexpr u32 kCdQueueSlots = 16;
inline constexpr u32 kCdSlotBuffers = 0x80011000;
inline constexpr u32 kCdSectorBytes = 2048;
inline constexpr u32 kCdQueueRoom = 15;        // this many unconsumed is full
inline constexpr u32 kCdBankFirstPiece = 0xFFFFFFFF;

// ---- Variables outside the record ----
inline constexpr u32 kCdReadState = 0x801C335C;    // 0 none, 1 running, 2 complete
inline constexpr u32 kCdBytesLoaded = 0x801C3364;
inline constexpr u32 kCdStreamTag = 0x801C3368;
inline constexpr u32 kCdImageX = 0x801554E4;       // `cd_image_cursor`: u16 each
inline constexpr u32 kCdImageY = 0x801554E8;
inline constexpr u32 kCdImageYBase = 0x801554EC;
inline constexpr u32 kCdAudioMix = 0x801554F0;     // 4 bytes
inline constexpr u32 kCdSectorMark = 0x8015CE70;
inline constexpr u32 kCdSectorMarkValue = 0x26000;
inline constexpr u32 kCdCopyTargets = 0x8016D294;  // address of a table of u32 destinations
inline constexpr u32 kCdImageTargets = 0x801B1240; // address of a table of {u16 x, u16 y}
inline constexpr u32 kCdReadRunning = 1;
inline constexpr u32 kCdReadComplete = 2;

// Scratch in low RAM.
inline constexpr u32 kCdHeaderCopy = 0x80010000;
inline constexpr u32 kCdDiscardArea = 0x80010800;

// ---- The game's tables (initialised data) ----
inline constexpr u32 kCdFileTable = 0x80136F7C;    // 12-byte entries: first sector, size, word 2
inline constexpr u32 kCdFileEntryBytes = 12;
inline constexpr u32 kCdPartHandlers = 0x80137600; // by kind >> 8: copy, image, bank
inline constexpr u32 kCdPartKinds = 3;
inline constexpr u32 kCdSlotHandlers = 0x8013760C; // by kind >> 8: copy, image, bank, copy
inline constexpr u32 kCdSlotKinds = 4;
inline constexpr u32 kCdBankRecords = 0x801378D4;  // 16 bytes each
inline constexpr u32 kCdBankRecordBytes = 16;
inline constexpr u32 kCdBankNumberAt = 4;          // address of the game's bank-number halfword
inline constexpr u32 kCdBankHeaderAt = 8;
inline constexpr u32 kCdBankSpuAt = 12;
// The console messages of a recovery whose bank flush failed (-1) or was short (-2).
inline constexpr u32 kCdFlushFailedText = 0x800F75B0;
inline constexpr u32 kCdFlushShortText = 0x800F75C4;

// ---- CD audio ----
inline constexpr u32 kCdAudioState = 0x80162A88;   // byte: 0 stopped, 1 Play issued, 2 playing, 3 paused at the end
inline constexpr u32 kSoundOutputMode = 0x8015B064;  // byte: 0 stereo, else mono
inline constexpr u32 kCdAudioTrackFile = 138;      // the file table's last entry
inline constexpr u32 kCdAudioPlayAttempts = 1000;

// ---- Code modules ----
inline constexpr u32 kModuleFiles = 0x8013761C;    // 15 file numbers
inline constexpr u32 kModuleEntries = 0x80137658;  // 15 entry addresses
inline constexpr u32 kModules = 15;
inline constexpr u32 kModuleCurrent = 0x801C738C;  // byte
inline constexpr u32 kModuleEntry = 0x801C73D0;
inline constexpr u32 kModuleArea = 0x801D8000;

} // namespace game
