// Guest addresses of the boot sequence, the boot configuration file and the executable
// loader: the routines, the kernel RAM they fill (configuration text, execution records,
// boot path and argument text, the guard buffer), the ROM texts and defaults they read and
// the kernel calls they make. Shared by the routines and their tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi {

// ---- Routines (run addresses) ----
inline constexpr u32 kHeaderRead = 0xBFC06324;       // header of an open file
inline constexpr u32 kHeaderByName = 0xBFC0637C;
inline constexpr u32 kLoadByName = 0xBFC063E4;       // header and text image
inline constexpr u32 kLoadAndExecute = 0xBFC0648C;
inline constexpr u32 kExecute = 0xBFC06634;          // start a program from its record
inline constexpr u32 kExecuteReturn = 0xBFC06694;    // where a returning program lands
inline constexpr u32 kLoadAndExecuteLoop = 0xBFC065D4;
inline constexpr u32 kConfigKey = 0xBFC06AE4;        // one number key of the configuration
inline constexpr u32 kStartWrapper = 0xBFC06C54;
inline constexpr u32 kShellStart = 0xBFC074DC;
inline constexpr u32 kCdromStart = 0xBFC02FB8;       // device layer
inline constexpr u32 kCdromSetup = 0xBFC02E70;       // device layer
inline constexpr u32 kKernelFill = kernel::kMemoryFill;  // resident kernel: memory fill

// ---- The intro shell ----
inline constexpr u32 kShellRom = 0xBFC0A500;
inline constexpr u32 kShellRun = 0x80030000;
inline constexpr u32 kShellBytesToCopy = 0x13D44;    // up to ROM 0xBFC1E243
inline constexpr u32 kShellChunk = 0x8000;
inline constexpr u32 kShellArgument = 7;

// ---- Kernel RAM ----
inline constexpr u32 kLoaderStackSize = 0x8550;      // saved by the load-and-execute routine
inline constexpr u32 kLoaderStackBase = 0x8554;
inline constexpr u32 kLoaderRecord = 0x8558;         // its execution record
inline constexpr u32 kHeaderBuffer = kernel::kSectorBuffer;  // 2,048 bytes: the last header read
inline constexpr u32 kHeaderBytes = 2048;
inline constexpr u32 kHeaderRecord = 0x85A8;         // byte 0x10 of the header
inline constexpr u32 kRecordBytes = 60;
inline constexpr u32 kConfigText = kernel::kSectorBuffer;  // the configuration file's text (same buffer)
inline constexpr u32 kBootRecord = 0x8D98;           // execution record of the boot executable
inline constexpr u32 kKernelHeap = 0x8DD8;
inline constexpr u32 kKernelHeapBytes = 0x2000;
inline constexpr u32 kBootPath = 0xADD8;             // 128 bytes, NUL-terminated
inline constexpr u32 kBootPathLast = kBootPath + 127;  // where the terminator lands at the latest
using kernel::kGuardBuffer;  // the boot's saved registers, right after the path
inline constexpr u32 kBootArguments = 0x180;         // 128 bytes, NUL-terminated
inline constexpr u32 kBootArgumentsLast = kBootArguments + 127;
inline constexpr u32 kUserRamClear = 0xA0010000;     // the user-RAM clear starts here (uncached)

// Execution record fields.
inline constexpr u32 kRecEntry = 0;
inline constexpr u32 kRecGp = 4;
inline constexpr u32 kRecText = 8;
inline constexpr u32 kRecTextSize = 12;
inline constexpr u32 kRecBss = 24;
inline constexpr u32 kRecBssSize = 28;
inline constexpr u32 kRecStackBase = 32;
inline constexpr u32 kRecStackSize = 36;
inline constexpr u32 kRecSavedSp = 40;
inline constexpr u32 kRecSavedFp = 44;
inline constexpr u32 kRecSavedGp = 48;
inline constexpr u32 kRecSavedRa = 52;
inline constexpr u32 kRecSavedS0 = 56;

// The boot sequence's frame.
inline constexpr u32 kBootFrame = 112;
inline constexpr u32 kBootBanner = 16;               // 65 bytes
inline constexpr u32 kBootConfigFd = 88;
inline constexpr u32 kBootPathASlot = 112;           // the caller's argument slots
inline constexpr u32 kBootPathBSlot = 116;

// ---- Registers ----
inline constexpr u32 kIoBase = 0xBF800000;           // the POST port and interrupt registers from it
inline constexpr u32 kIStatOffset = 0x1070;
inline constexpr u32 kIMaskOffset = 0x1074;
inline constexpr u32 kPostOffset = 0x2041;
inline constexpr u32 kGpuControl = 0x1F801814;
inline constexpr u32 kGpuDisplayOn = 0x03000000;
inline constexpr u32 kSrBootMask = 0xFFFFFBFE;       // interrupt enable and mask bit 10 cleared

// ---- ROM data ----
inline constexpr u32 kDefaultConfig = 0xBFC095F8;    // thread count, event count, stack top
inline constexpr u32 kBannerText = 0xBFC09C14;       // 8 bytes copied into the banner buffer
inline constexpr u32 kBannerFormat = 0xBFC09AA4;
inline constexpr u32 kConfigFormat = 0xBFC09B00;
inline constexpr u32 kPostBootFormat = 0xBFC09B10;
inline constexpr u32 kConfigOpenedFormat = 0xBFC09B24;
inline constexpr u32 kThreadsKey = 0xBFC09B38;
inline constexpr u32 kEventsKey = 0xBFC09B3C;
inline constexpr u32 kStackKey = 0xBFC09B44;
inline constexpr u32 kBootKey = 0xBFC09B4C;          // compared over 4 characters
inline constexpr u32 kBootKeyLength = 4;
inline constexpr u32 kBootLineFormat = 0xBFC09B54;
inline constexpr u32 kArgumentFormat = 0xBFC09B60;
inline constexpr u32 kBootPathFormat = 0xBFC09B70;
inline constexpr u32 kExeInfoFormat = 0xBFC09B84;
inline constexpr u32 kExeStackFormat = 0xBFC09BB0;
inline constexpr u32 kExeStackSetFormat = 0xBFC09BD8;
inline constexpr u32 kExeReturnedFormat = 0xBFC09C04;
inline constexpr u32 kKeyValueFormat = 0xBFC09A84;
inline constexpr u32 kLoadFailedMessage = 0xBFC09A3C;
inline constexpr u32 kFallbackMessage = 0xBFC09A4C;
inline constexpr u32 kGiveUpMessage = 0xBFC09A68;

// ---- Kernel calls ----
inline constexpr u32 kOpenCall = kernel_calls::bios_file_open.number;  // B0
inline constexpr u32 kReadCall = kernel_calls::bios_file_read.number;
inline constexpr u32 kCloseCall = kernel_calls::bios_file_close.number;
inline constexpr u32 kKernelSetupB18 = kernel_calls::bios_set_default_exit.number;  // B0
inline constexpr u32 kKernelSetupC1C = kernel_calls::bios_kernel_setup_c1c.number;  // C0
inline constexpr u32 kKernelSetupC07 = kernel_calls::bios_kernel_setup_c07.number;
inline constexpr u32 kDeviceSetupCall = kernel_calls::bios_init_devices.number;
inline constexpr u32 kHeapSetupCall = kernel_calls::bios_init_kernel_pool.number;
inline constexpr u32 kKernelSetupC01 = kernel_calls::bios_kernel_setup_c01.number;
inline constexpr u32 kKernelSetupC0C = kernel_calls::bios_kernel_setup_c0c.number;
inline constexpr u32 kKernelSetupC00 = kernel_calls::bios_kernel_setup_c00.number;
inline constexpr u32 kOpenRead = 1;

// ---- Boot-failure codes ----
inline constexpr u32 kFailKernel = 0x385;
inline constexpr u32 kFailCdrom = 0x399;
inline constexpr u32 kFailPostBoot = 0x386;
inline constexpr u32 kFailPost9 = 0x387;
inline constexpr u32 kFailNoConfig = 0x391;
inline constexpr u32 kFailConfigOpen = 0x38F;
inline constexpr u32 kFailConfigRead = 0x390;
inline constexpr u32 kFailSecondSetup = 0x388;
inline constexpr u32 kFailBeforeLoad = 0x389;
inline constexpr u32 kFailLoad = 0x38A;
inline constexpr u32 kFailBeforeStart = 0x38B;
inline constexpr u32 kFailReturned = 0x38C;

} // namespace virezazi
