// Guest addresses and record layouts of the BIOS's device layer: the device table and the
// file-descriptor table in kernel RAM with their records, the layer's kernel words, the
// entry points of its routines (file calls, path parsing, device registry, directory
// search, console streams, font lookup), the ROM texts they print and the kernel-call
// numbers they make. Shared by the routines and their tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"

namespace virezazi::devlayer {

// ---- Kernel RAM ----
inline constexpr u32 kDescriptorTableWord = 0x140;      // holds kDescriptorTable
inline constexpr u32 kDescriptorTableSizeWord = 0x144;  // holds kDescriptorTableBytes
inline constexpr u32 kDeviceTableWord = 0x150;          // holds kDeviceTable
inline constexpr u32 kDeviceTableEndWord = 0x154;       // holds kDeviceTableEnd
inline constexpr u32 kLastFileError = 0x4BF0;
inline constexpr u32 kSearchDescriptor = 0x4BF4;
inline constexpr u32 kConsoleKind = 0x4C6C;
inline constexpr u32 kDeviceLayerWord = 0x5F14;
inline constexpr u32 kDeviceTable = 0x5F18;
inline constexpr u32 kDevices = 10;
inline constexpr u32 kDeviceBytes = 80;
inline constexpr u32 kDeviceTableEnd = kDeviceTable + kDevices * kDeviceBytes;  // 0x6238
inline constexpr u32 kDescriptorTable = 0x6238;
inline constexpr u32 kDescriptors = 16;
inline constexpr u32 kDescriptorBytes = 44;
inline constexpr u32 kDescriptorTableBytes = kDescriptors * kDescriptorBytes;  // 0x2C0
inline constexpr u32 kDescriptorTableEnd = kDescriptorTable + kDescriptorTableBytes;
inline constexpr u32 kConsoleColumn = 0x64F8;
inline constexpr u32 kIoAbortContext = kernel::kGuardBuffer;
inline constexpr u32 kBootStatusPort = 0xBF802041;  // expansion region 2, uncached

constexpr u32 descriptor_address(u32 number)
{
    return kDescriptorTable + kDescriptorBytes * number;
}

// ---- device_record (80 bytes) ----
inline constexpr u32 kDevName = 0;
inline constexpr u32 kDevFlags = 4;
inline constexpr u32 kDevBlockSize = 8;
inline constexpr u32 kDevDescription = 12;
inline constexpr u32 kOpInit = 16;
inline constexpr u32 kOpOpen = 20;
inline constexpr u32 kOpTransfer = 24;
inline constexpr u32 kOpClose = 28;
inline constexpr u32 kOpControl = 32;
inline constexpr u32 kOpStreamRead = 36;
inline constexpr u32 kOpStreamWrite = 40;
inline constexpr u32 kOpErase = 44;
inline constexpr u32 kOpFirstFile = 52;
inline constexpr u32 kOpNextFile = 56;
inline constexpr u32 kOpFormat = 60;
inline constexpr u32 kOpChangeDirectory = 64;
inline constexpr u32 kOpRename = 68;
inline constexpr u32 kOpShutdown = 72;
inline constexpr u32 kDevFlagReported = 0x2;  // what the device flag query answers
inline constexpr u32 kDevFlagBlock = 0x4;
inline constexpr u32 kDevFlagStream = 0x10;

// ---- file_descriptor (44 bytes) ----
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
inline constexpr u32 kModeRead = 1;
inline constexpr u32 kModeWrite = 2;
inline constexpr u32 kModeNonBlocking = 0x4;
inline constexpr u32 kModePolled = 0x1000;

// ---- directory_entry (what a device's first/next file fills) ----
inline constexpr u32 kEntryName = 0;
inline constexpr u32 kEntryAttributes = 20;
inline constexpr u32 kEntrySize = 24;
inline constexpr u32 kEntryStart = 32;

// ---- Error codes (errno numbering), as every device leaves them in a descriptor ----
inline constexpr u32 kErrNoFile = 2;
inline constexpr u32 kErrBadDescriptor = 9;
inline constexpr u32 kErrBusy = 16;
inline constexpr u32 kErrExists = 17;
inline constexpr u32 kErrCrossUnit = 18;
inline constexpr u32 kErrNoDevice = 19;
inline constexpr u32 kErrInvalid = 22;
inline constexpr u32 kErrNoDescriptor = 24;
inline constexpr u32 kErrNoRoom = 28;

// ---- Control commands ----
inline constexpr u32 kControlNonBlocking = 0x6601;
inline constexpr u32 kControlPoll = 0x6602;

// ---- Routines ----
inline constexpr u32 kSjisGlyphIndex = 0xBFC03DE0;
inline constexpr u32 kFontGlyphAddress = 0xBFC03E70;
inline constexpr u32 kFirstFile = 0xBFC03F00;
inline constexpr u32 kNextFile = 0xBFC03FB0;
inline constexpr u32 kFormatDevice = 0xBFC03FD4;
inline constexpr u32 kInitDeviceLayer = 0xBFC04080;
inline constexpr u32 kGetDeviceLayerWord = 0xBFC0414C;
inline constexpr u32 kSetDeviceLayerWord = 0xBFC0415C;
inline constexpr u32 kListDevices = 0xBFC04168;
inline constexpr u32 kFindDevice = 0xBFC041D0;
inline constexpr u32 kRemoveDevice = 0xBFC04270;
inline constexpr u32 kDescriptorByNumber = 0xBFC04304;
inline constexpr u32 kIoAbortRoutine = 0xBFC04330;
inline constexpr u32 kFatalIoError = 0xBFC04348;
inline constexpr u32 kAllocDescriptor = 0xBFC04374;
inline constexpr u32 kParseDevicePath = 0xBFC043D0;
inline constexpr u32 kPollFlaggedDescriptors = 0xBFC044D0;
inline constexpr u32 kCloseAllAndExit = 0xBFC04538;
inline constexpr u32 kDescriptorDeviceFlag = 0xBFC0459C;
inline constexpr u32 kAddDeviceRoutine = 0xBFC045E0;
inline constexpr u32 kConsoleWriteBuffer = 0xBFC04668;
inline constexpr u32 kFileOpen = 0xBFC046C0;
inline constexpr u32 kFileSeek = 0xBFC04790;
inline constexpr u32 kFileRead = 0xBFC04840;
inline constexpr u32 kFileWrite = 0xBFC04974;
inline constexpr u32 kFileClose = 0xBFC04AA8;
inline constexpr u32 kOpenStandardStreams = 0xBFC04B2C;
inline constexpr u32 kConsoleSetup = 0xBFC04B84;
inline constexpr u32 kFileControl = 0xBFC04C0C;
inline constexpr u32 kFileGetChar = 0xBFC04CBC;
inline constexpr u32 kFilePutChar = 0xBFC04CF0;
inline constexpr u32 kConsolePutChar = 0xBFC04D1C;
inline constexpr u32 kConsoleGetChar = 0xBFC04DA0;
inline constexpr u32 kConsoleReadLine = 0xBFC04DCC;
inline constexpr u32 kConsolePutString = 0xBFC04F1C;
inline constexpr u32 kConsolePrintf = 0xBFC04F64;
inline constexpr u32 kFileRename = 0xBFC04FA4;
inline constexpr u32 kFileErase = 0xBFC050DC;
// Routines of the boot and service code they call: the print forwarder (loads 0x3F into t1,
// jumps to 0xA0), the long jump (kRestoreRegisters) and the formatter (kFormatEngine), named
// in library_addresses.h and service_addresses.h.
using virezazi::kFormatEngine;
using virezazi::kPrintForwarder;
using virezazi::kRestoreRegisters;

// ---- ROM texts (passed by address) ----
inline constexpr u32 kListFormat = 0xBFC09704;
inline constexpr u32 kNoDeviceFormat = 0xBFC09710;
inline constexpr u32 kKnownDevicesText = 0xBFC09728;
inline constexpr u32 kFatalFormat = 0xBFC0973C;
inline constexpr u32 kFatalText = 0xBFC09754;
inline constexpr u32 kBadWhenceFormat = 0xBFC0976C;
inline constexpr u32 kUnalignedFormat = 0xBFC09780;
inline constexpr u32 kConsolePath = 0xBFC097A0;
inline constexpr u32 kConsoleName = 0xBFC097A8;
inline constexpr u32 kNullText = 0xBFC097AC;
inline constexpr u32 kFatalArgument = 0xBFC09D04;

// ---- ROM font ----
inline constexpr u32 kFontBlock1 = 0xBFC66000;  // codes 0x8140-0x84BE
inline constexpr u32 kFontBlock2 = 0xBFC69D68;  // codes 0x889F-0x9872
inline constexpr u32 kFontRuns = 0xBFC0A1B8;    // rows of (first code, glyph index) halfwords
inline constexpr u32 kGlyphBytes = 30;

// ---- Kernel calls ----
inline constexpr u32 kA0Strcmp = kernel_calls::bios_strcmp.number;
inline constexpr u32 kA0Memcpy = kernel_calls::bios_memcpy.number;
inline constexpr u32 kA0Exit = kernel_calls::bios_exit.number;
using kernel_calls::kA0Printf;
inline constexpr u32 kA0FlushCache = kernel_calls::bios_flush_cache.number;
inline constexpr u32 kA0AddCdDevice = kernel_calls::bios_add_cd_device.number;
inline constexpr u32 kA0AddCardDevice = kernel_calls::bios_add_card_device.number;
inline constexpr u32 kA0AddConsole = kernel_calls::bios_add_console_device.number;
inline constexpr u32 kA0AddAltConsole = kernel_calls::bios_add_alt_console_device.number;
inline constexpr u32 kA0IoAbort = kernel_calls::bios_io_abort.number;
inline constexpr u32 kB0Putchar = kernel_calls::bios_putchar.number;
inline constexpr u32 kB0AddDevice = kernel_calls::bios_add_device.number;

} // namespace virezazi::devlayer
