// Guest addresses of the CD-ROM side of the device layer: the CD event handles and handler
// records the start-up installs, the disc file system's caches (path table, one directory,
// the path being resolved), the CD device's search state, the ROM strings and device
// templates it names, and the entries of its routines. Shared by the routines and their
// tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share
#include "translated_bios/library_addresses.h"

namespace virezazi::cdfs {

// ---- CD events (the driver's class, cd_driver_addresses.h), opened and enabled by the
// event set-up ----
using virezazi::kCdEventClass;
inline constexpr u32 kHandleFailed = 0x4BD4;    // spec 0x8000
inline constexpr u32 kHandleDataEnd = 0x4BD8;   // spec 0x80
inline constexpr u32 kHandleData = 0x4BDC;      // spec 0x40
inline constexpr u32 kHandleDone = 0x4BE0;      // spec 0x20
inline constexpr u32 kHandleDmaDone = 0x4BE4;   // spec 0x10
inline constexpr u32 kEventModeWaited = 0x2000;

// The interrupt handler records (kCdIrqRecordDma, kCdIrqRecordIo), the driver's acknowledge
// flags and error bytes and its handlers and verifiers are the kernel CD driver's
// (cd_driver_addresses.h).
using virezazi::kCdDmaAckHandler;
using virezazi::kCdDmaVerifier;
using virezazi::kCdErrorCode;
using virezazi::kCdErrorStatus;
using virezazi::kCdIoAckHandler;
using virezazi::kCdIoVerifier;
using virezazi::kCdIrqAckFlags;
using virezazi::kCdIrqRecordDma;
using virezazi::kCdIrqRecordIo;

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
using kernel::kSectorBuffer;  // 2048 bytes
inline constexpr u32 kSectorBytes = 2048;
inline constexpr u32 kVolumeDescriptorSector = 16;
inline constexpr u32 kDepthBudget = 8;

// ---- ROM strings and device templates ----
inline constexpr u32 kSeparatorText = 0xBFC096F4;
inline constexpr u32 kStandardIdText = 0xBFC096F8;
inline constexpr u32 kVersionSuffixText = 0xBFC09700;
inline constexpr u32 kCdDeviceTemplate = 0xBFC0A020;
inline constexpr u32 kCardDeviceTemplate = 0xBFC09FD0;

// The device layer's records (device_layer_addresses.h) as the CD device uses them.
using devlayer::kDevBlockSize;
using devlayer::kDevDescription;
using devlayer::kDevFlags;
using devlayer::kDevName;
using devlayer::kEntryAttributes;
using devlayer::kEntryName;
using devlayer::kEntrySize;
using devlayer::kEntryStart;
using devlayer::kErrBusy;
using devlayer::kErrInvalid;
using devlayer::kErrNoFile;
using devlayer::kFdBuffer;
using devlayer::kFdCount;
using devlayer::kFdDevice;
using devlayer::kFdDeviceFlags;
using devlayer::kFdError;
using devlayer::kFdMode;
using devlayer::kFdNumber;
using devlayer::kFdPosition;
using devlayer::kFdSize;
using devlayer::kFdStart;
using devlayer::kFdUnit;

// ---- Kernel calls ----
inline constexpr u32 kA0 = kernel_calls::kA0Vector, kB0 = kernel_calls::kB0Vector, kC0 = kernel_calls::kC0Vector;
inline constexpr u32 kCallAsyncSeek = kernel_calls::bios_cd_async_seek.number;  // A0
inline constexpr u32 kCallAsyncGetStatus = kernel_calls::bios_cd_async_get_status.number;  // A0
inline constexpr u32 kCallAsyncRead = kernel_calls::bios_cd_async_read.number;  // A0
inline constexpr u32 kCallInitHardware = kernel_calls::bios_cd_init_hardware.number;  // A0
inline constexpr u32 kCallSystemError = kernel_calls::bios_system_error.number;  // A0
inline constexpr u32 kCallEnqueueCdHandlers = kernel_calls::bios_enqueue_cd_handlers.number;  // A0
inline constexpr u32 kCallDequeueCdHandlers = kernel_calls::bios_dequeue_cd_handlers.number;  // A0
inline constexpr u32 kCallOpenEvent = kernel_calls::bios_open_event.number;  // B0
inline constexpr u32 kCallCloseEvent = kernel_calls::bios_close_event.number;  // B0
inline constexpr u32 kCallTestEvent = kernel_calls::bios_test_event.number;  // B0
inline constexpr u32 kCallEnableEvent = kernel_calls::bios_enable_event.number;  // B0
using devlayer::kB0AddDevice;
inline constexpr u32 kCallEnqueueIrq = kernel_calls::bios_enqueue_irq_handler.number;  // C0
inline constexpr u32 kCallDequeueIrq = kernel_calls::bios_dequeue_irq_handler.number;  // C0
inline constexpr u32 kDiscErrorType = 0x44;        // 'D'
inline constexpr u32 kShellOpenBit = 0x10;
inline constexpr u32 kReadModeData = 0x80;
inline constexpr u32 kCommandAttempts = 99999;
inline constexpr u32 kStatusAttempts = 9;
inline constexpr u32 kReadErrorBudget = 10;
inline constexpr u32 kLeadInSectors = 150;
inline constexpr u32 kStartDelay = 0xC34F;

// ---- Routines ----
using virezazi::kBlockCopy;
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

} // namespace virezazi::cdfs
