// Guest addresses of the memory-card file system: its ROM routines, the routines it calls,
// its per-port words in kernel RAM and the card's frame layout. Shared by the bodies and the
// tests. A port index is the unit divided by 16, rounded toward zero.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"

namespace virezazi::cardfs {

// ---- Routines of the card file system (ROM run addresses) ----
inline constexpr u32 kSetChecksum = 0xBFC0039C;
inline constexpr u32 kChecksumOk = 0xBFC003C4;
inline constexpr u32 kFreeBadChain = 0xBFC003F8;
inline constexpr u32 kCardFormat = 0xBFC006C8;
inline constexpr u32 kLoadDirectory = 0xBFC00894;
inline constexpr u32 kFsInit = 0xBFC00C48;
inline constexpr u32 kMarkIs52 = 0xBFC00514;      // predicates of the directory write passes
inline constexpr u32 kMarkIs51 = 0xBFC00520;
inline constexpr u32 kWriteDirPass = 0xBFC00D60;  // a0 unit, a1 context, a2 predicate, a3 marks
inline constexpr u32 kWriteDirectory = 0xBFC0175C;
inline constexpr u32 kFindEntry = 0xBFC01A84;
inline constexpr u32 kSetAutoFormat = 0xBFC017C0;
inline constexpr u32 kCheckHeader = 0xBFC01830;
inline constexpr u32 kCardOpen = 0xBFC01BC4;

// ---- Routines it calls ----
// The zero fill (kGuardedClear: a0 address, a1 length), the block copy (kBlockCopy: a0
// destination, a1 source, a2 length), the completion reset and waits (kCardReset,
// kCardWaitDone: 1 ended, 0 an event flag; kCardWaitOutcome: 0 ended, 1-4 the event flag),
// the context save and long jump (kSaveRegisters, kRestoreRegisters) and the debug print
// are named in the library and service headers.
using virezazi::kBlockCopy;
using virezazi::kCardReset;
using virezazi::kCardWaitDone;
using virezazi::kCardWaitOutcome;
using virezazi::kDebugPrint;
using virezazi::kGuardedClear;
using virezazi::kRestoreRegisters;
using virezazi::kSaveRegisters;
using virezazi::kB0Vector;
inline constexpr u32 kB0WriteSector = kernel_calls::bios_card_write_sector.number;
inline constexpr u32 kB0ReadSector = kernel_calls::bios_card_read_sector.number;
inline constexpr u32 kB0AllowNew = kernel_calls::bios_card_allow_new.number;
using virezazi::kC0Vector;
inline constexpr u32 kC0SetFindMode = kernel_calls::bios_card_set_find_mode.number;
inline constexpr u32 kC0GetFindMode = kernel_calls::bios_card_get_find_mode.number;

// ---- Kernel RAM ----
inline constexpr u32 kAutoFormat = 0x4BA0;
inline constexpr u32 kPortState = 0x4BA4;          // + 4 x port
inline constexpr u32 kIoDone = kernel::kCardIoDone;
inline constexpr u32 kBrokenList = 0x4C88;         // + 80 x port, 20 words
inline constexpr u32 kFrameBuffer = 0x4D28;        // + 128 x port
inline constexpr u32 kDirectoryCache = 0x4E28;     // + 480 x port, 15 entries of 32 bytes
inline constexpr u32 kEventFlags = kernel::kCardOutcomes;  // 4 words
inline constexpr u32 kLastMatchIndex = 0x51F0;

// ---- File descriptors (the device layer's file_descriptor) and the card's open modes ----
using devlayer::kErrBusy;
using devlayer::kErrExists;
using devlayer::kErrNoFile;
using devlayer::kErrNoRoom;
using devlayer::kFdError;
using devlayer::kFdNumber;
using devlayer::kFdPosition;
using devlayer::kFdSize;
using devlayer::kFdStart;
using devlayer::kFdUnit;
inline constexpr u32 kModeCreate = 0x200;
inline constexpr u32 kModeNoCheck = 0x8000;

// ---- Frames and directory entries ----
inline constexpr u32 kFrameBytes = 128;
inline constexpr u32 kChecksumByte = 127;
inline constexpr u32 kEntries = 15;
inline constexpr u32 kEntryBytes = 32;
inline constexpr u32 kPortCacheBytes = kEntries * kEntryBytes;
inline constexpr u32 kBrokenEntries = 20;
inline constexpr u32 kBlockBytes = 8192;
inline constexpr u32 kFirstDirectoryFrame = 1;
inline constexpr u32 kFirstBrokenFrame = 16;
inline constexpr u32 kWriteTestFrame = 63;
inline constexpr u32 kEntryState = 0;
inline constexpr u32 kEntrySize = 4;
inline constexpr u32 kEntryNext = 8;
inline constexpr u32 kEntryName = 10;
inline constexpr u32 kNameBytes = 20;              // what a create writes of the name

inline constexpr u32 kStateFirst = 0x51;
inline constexpr u32 kStateMiddle = 0x52;
inline constexpr u32 kStateLast = 0x53;
inline constexpr u32 kStateFree = 0xA0;
inline constexpr u32 kStateDeletedFirst = 0xA1;
inline constexpr u32 kKindInUse = 0x50;
inline constexpr u32 kKindFree = 0xA0;

inline constexpr u32 port_of(u32 unit)
{
    const i32 u = static_cast<i32>(unit);
    return static_cast<u32>((u < 0 ? u + 15 : u) >> 4);
}
inline constexpr u32 entry_address(u32 port, u32 entry)
{
    return kDirectoryCache + kPortCacheBytes * port + kEntryBytes * entry;
}


// ---- Format, relocation, status, completion steps, asynchronous load, events, traps ----
inline constexpr u32 kRelocateSector = 0xBFC0052C;  // a0 unit, a1 failed frame, a2 its data
inline constexpr u32 kStartStatus = 0xBFC00CFC;
inline constexpr u32 kFinishOp = 0xBFC00E98;        // a0 port, a1 spec
inline constexpr u32 kIoEndHandler = 0xBFC00EE0;
inline constexpr u32 kCloseStep = 0xBFC00F8C;       // state 7
inline constexpr u32 kFinishStep = 0xBFC00FB0;      // state 1
inline constexpr u32 kReadStep = 0xBFC00FB8;        // state 2
inline constexpr u32 kFrameTail = 0xBFC010A4;       // t1 = read, then the shared transfer
inline constexpr u32 kFrameTransfer = 0xBFC010A8;   // t1 = B0 number, a1 frame, a2 buffer
inline constexpr u32 kWriteStepEntry = 0xBFC010C4;  // state 3
inline constexpr u32 kWriteStep = 0xBFC010D0;
inline constexpr u32 kHandlerReturn = 0xBFC01124;
inline constexpr u32 kNextSectorWrite = 0xBFC01154;
inline constexpr u32 kLoadStepRoutine = 0xBFC011E0;  // state 4
inline constexpr u32 kHandlerFinish = 0xBFC0127C;   // a1 = spec
inline constexpr u32 kHandlerError = 0xBFC01300;
inline constexpr u32 kHandlerErrorFlag = 0xBFC01308;
inline constexpr u32 kLoadReadTail = 0xBFC01530;    // a1 = frame
inline constexpr u32 kCardHalt = 0xBFC0153C;
inline constexpr u32 kErrorHandler = 0xBFC01570;
inline constexpr u32 kTimeoutHandler = 0xBFC015E0;
inline constexpr u32 kNewCardHandler = 0xBFC01650;
inline constexpr u32 kStartLoad = 0xBFC016C0;
inline constexpr u32 kCardClose = 0xBFC017D0;
inline constexpr u32 kDeviceFormat = 0xBFC019B4;
inline constexpr u32 kUnsupportedA = 0xBFC01A44;
inline constexpr u32 kUnsupportedB = 0xBFC02554;
inline constexpr u32 kFileSector = 0xBFC02594;      // a0 port, a1 first block, a2 sector index
inline constexpr u32 kReplacementFrame = 0xBFC025EC; // a0 port, a1 sector: 36 + k or -1
inline constexpr u32 kStateTable = 0xBFC09FAC;       // a step routine per port state, 9 words
inline constexpr u32 kB0DeliverEvent = kernel_calls::DeliverEvent.number;
inline constexpr u32 kB0RequestStatus = kernel_calls::bios_card_request_status.number;
inline constexpr u32 kB0EventPort = kernel_calls::bios_card_event_port.number;

inline constexpr u32 kOpDescriptor = 0x4BAC;       // + 4 x port, each of these
inline constexpr u32 kOpBuffer = 0x4BB4;
inline constexpr u32 kOpSector = 0x4BBC;
inline constexpr u32 kOpRemaining = 0x4BC4;
inline constexpr u32 kOpIndex = 0x4BCC;
inline constexpr u32 kLoadCount = 0x4C78;
inline constexpr u32 kLoadStep = 0x4C80;
inline constexpr u32 kErrorFlag = kEventFlags;        // the driver reported an error
inline constexpr u32 kTimeoutFlag = kEventFlags + 4;
inline constexpr u32 kNewCardFlag = kEventFlags + 8;
inline constexpr u32 kSwEventClass = 0xF4000001;
inline constexpr u32 kSpecDone = 0x0004;
inline constexpr u32 kSpecTimeout = 0x0100;
inline constexpr u32 kSpecNewCard = 0x2000;
inline constexpr u32 kSpecError = 0x8000;
inline constexpr u32 kFirstReplacementFrame = 36;
inline constexpr u32 kHaltMarker = 0x1F802081;

// The completion handler's frame (the steps run in it): the reference counters of the
// asynchronous load at +16, the ten saved registers from +80.
inline constexpr u32 kHandlerFrame = 120;
inline constexpr u32 kHandlerCounters = 16;
inline constexpr u32 kHandlerSaves = 80;       // s0-s7, fp, ra

} // namespace virezazi::cardfs
