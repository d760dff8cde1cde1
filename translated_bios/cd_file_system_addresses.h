// Guest addresses of the CD-ROM side of the device layer: the CD event handles and handler
// records the start-up installs, the disc file system's caches (path table, one directory,
// the path being resolved), the CD device's search state, the ROM strings and device
// templates it names, and the entries of its routines. Shared by the routines and their
// tests.
#pragma once

#include "runtime/core/psx_types.h"

namespace virezazi::cdfs {

// ---- CD events (class 0xF0000003), opened and enabled by the event set-up ----
inline constexpr u32 kCdEventClass = 0xF0000003;
inline constexpr u32 kHandleFailed = 0x4BD4;    // spec 0x8000
inline constexpr u32 kHandleDataEnd = 0x4BD8;   // spec 0x80
inline constexpr u32 kHandleData = 0x4BDC;      // spec 0x40
inline constexpr u32 kHandleDone = 0x4BE0;      // spec 0x20
inline constexpr u32 kHandleDmaDone = 0x4BE4;   // spec 0x10
inline constexpr u32 kEventModeWaited = 0x2000;

// ---- Interrupt handler records (the kernel CD driver's handlers and verifiers) ----
inline constexpr u32 kIrqRecordDma = 0x5EB8;
inline constexpr u32 kIrqRecordIo = 0x5EC8;
inline constexpr u32 kIrqAckFlags = 0x5ED8;     // [0] CD controller, [1] DMA
inline constexpr u32 kErrorCode = 0x5EEC;       // byte
inline constexpr u32 kErrorStatus = 0x5EED;     // byte
inline constexpr u32 kIoAckHandler = 0x0A14;
inline constexpr u32 kIoVerifier = 0x0A8C;
inline constexpr u32 kDmaAckHandler = 0x0A50;
inline constexpr u32 kDmaVerifier = 0x0978;

// ---- Disc file system (kernel RAM) ----
inline constexpr u32 kPathBuffer = 0x5208;          // 128 bytes
inline constexpr u32 kPathBufferBytes = 128;
inline constexpr u32 kSearchPattern = 0x5288;       // 21 bytes
inline constexpr u32 kSearchPatternChars = 20;
inline constexpr u32 kSearchDirectory = 0x52A0;
inline constexpr u32 kSearchFresh = 0x52A4;
inline constexpr u32 kLastMatchIndex = 0x52A8;
inline constexpr u32 kDirectoryCache = 0x52AC;      // 40 records of 24 bytes
inline constexpr u32 kDirectoryRecords = 40;
inline constexpr u32 kDirRecordBytes = 24;
inline constexpr u32 kDirRecordExtent = 4;
inline constexpr u32 kDirRecordLength = 8;
inline constexpr u32 kDirRecordName = 12;
inline constexpr u32 kDirectoryCount = 0x566C;
inline constexpr u32 kCachedDirectory = 0x5670;
inline constexpr u32 kPathTableCache = 0x5674;      // 45 records of 44 bytes
inline constexpr u32 kPathTableRecords = 45;
inline constexpr u32 kPathRecordBytes = 44;
inline constexpr u32 kPathRecordNumber = 0;
inline constexpr u32 kPathRecordParent = 4;
inline constexpr u32 kPathRecordExtent = 8;
inline constexpr u32 kPathRecordName = 12;
inline constexpr u32 kPathRecordNameBytes = 32;
inline constexpr u32 kPathTableCount = 0x5E30;
inline constexpr u32 kDiscSignature = 0x5E34;
inline constexpr u32 kCurrentDirectory = 0x5E38;    // 128 bytes
inline constexpr u32 kCurrentDirectoryBytes = 128;
inline constexpr u32 kSectorBuffer = 0x8598;        // 2048 bytes
inline constexpr u32 kSectorBytes = 2048;
inline constexpr u32 kVolumeDescriptorSector = 16;
inline constexpr u32 kDepthBudget = 8;

// ---- ROM strings and device templates ----
inline constexpr u32 kSeparatorText = 0xBFC096F4;
inline constexpr u32 kStandardIdText = 0xBFC096F8;
inline constexpr u32 kVersionSuffixText = 0xBFC09700;
inline constexpr u32 kCdDeviceTemplate = 0xBFC0A020;
inline constexpr u32 kCardDeviceTemplate = 0xBFC09FD0;

// The device layer's records as the CD device sees them: a file descriptor (44 bytes) and a
// device record (80 bytes).
inline constexpr u32 kFdMode = 0;
inline constexpr u32 kFdUnit = 4;
inline constexpr u32 kFdBuffer = 8;
inline constexpr u32 kFdCount = 12;
inline constexpr u32 kFdPosition = 16;
inline constexpr u32 kFdDeviceFlags = 20;
inline constexpr u32 kFdError = 24;
inline constexpr u32 kFdDevice = 28;
inline constexpr u32 kFdSize = 32;
inline constexpr u32 kFdStart = 36;
inline constexpr u32 kFdNumber = 40;
inline constexpr u32 kDevName = 0;
inline constexpr u32 kDevFlags = 4;
inline constexpr u32 kDevBlockSize = 8;
inline constexpr u32 kDevDescription = 12;
inline constexpr u32 kDevOpen = 20;
inline constexpr u32 kDevStreamRead = 36;
inline constexpr u32 kDevFirstFile = 52;
inline constexpr u32 kDevNextFile = 56;
inline constexpr u32 kDevChangeDirectory = 64;
inline constexpr u32 kDeviceRecordBytes = 80;
// The directory entry a search fills.
inline constexpr u32 kEntryName = 0;
inline constexpr u32 kEntryAttributes = 20;
inline constexpr u32 kEntrySize = 24;
inline constexpr u32 kEntryStart = 32;

// Error codes the CD device leaves in a descriptor.
inline constexpr u32 kErrNoFile = 2;
inline constexpr u32 kErrBusy = 16;
inline constexpr u32 kErrInvalid = 22;

// ---- Kernel calls ----
inline constexpr u32 kA0 = 0xA0, kB0 = 0xB0, kC0 = 0xC0;
inline constexpr u32 kCallAsyncSeek = 0x78;        // A0
inline constexpr u32 kCallAsyncGetStatus = 0x7C;   // A0
inline constexpr u32 kCallAsyncRead = 0x7E;        // A0
inline constexpr u32 kCallInitHardware = 0x95;     // A0
inline constexpr u32 kCallSystemError = 0xA1;      // A0
inline constexpr u32 kCallEnqueueCdHandlers = 0xA2;  // A0
inline constexpr u32 kCallDequeueCdHandlers = 0xA3;  // A0
inline constexpr u32 kCallOpenEvent = 0x08;        // B0
inline constexpr u32 kCallCloseEvent = 0x09;       // B0
inline constexpr u32 kCallTestEvent = 0x0B;        // B0
inline constexpr u32 kCallEnableEvent = 0x0C;      // B0
inline constexpr u32 kCallAddDevice = 0x47;        // B0
inline constexpr u32 kCallEnqueueIrq = 0x02;       // C0
inline constexpr u32 kCallDequeueIrq = 0x03;       // C0
inline constexpr u32 kDiscErrorType = 0x44;        // 'D'
inline constexpr u32 kShellOpenBit = 0x10;
inline constexpr u32 kReadModeData = 0x80;
inline constexpr u32 kCommandAttempts = 99999;
inline constexpr u32 kStatusAttempts = 9;
inline constexpr u32 kReadErrorBudget = 10;
inline constexpr u32 kLeadInSectors = 150;
inline constexpr u32 kStartDelay = 0xC34F;

// ---- Routines ----
inline constexpr u32 kAddCardDevice = 0xBFC02DD8;
inline constexpr u32 kRemoveCdDriver = 0xBFC02DEC;
inline constexpr u32 kCdEventSetup = 0xBFC02E70;
inline constexpr u32 kCdStart = 0xBFC02FB8;
inline constexpr u32 kSyncStatus = 0xBFC03000;
inline constexpr u32 kAddCdDevice = 0xBFC030BC;
inline constexpr u32 kStringAppend = 0xBFC030D0;
inline constexpr u32 kPathLookup = 0xBFC0310C;
inline constexpr u32 kDiscMount = 0xBFC03404;
inline constexpr u32 kCdOpen = 0xBFC035B4;
inline constexpr u32 kCdRead = 0xBFC036E0;
inline constexpr u32 kCdNextFile = 0xBFC037F0;
inline constexpr u32 kCdFirstFile = 0xBFC038FC;
inline constexpr u32 kCdChangeDirectory = 0xBFC03A30;
inline constexpr u32 kReadSectors = 0xBFC03A78;
inline constexpr u32 kCopyErrorBytes = 0xBFC03CEC;
inline constexpr u32 kSetIrqAckFlag = 0xBFC03D0C;
inline constexpr u32 kEnqueueCdHandlers = 0xBFC03D28;
inline constexpr u32 kDequeueCdHandlers = 0xBFC03DA0;
inline constexpr u32 kByteCopy = 0xBFC085D8;

} // namespace virezazi::cdfs
