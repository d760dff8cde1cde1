// Guest addresses of the BIOS's library routines (strings and characters, memory blocks,
// the instruction-cache flush and four-word copy, register save and restore, the vector
// templates and the print forwarder, the boot's small support routines) and of the kernel
// call layer they are reached through. Shared by the routines and their tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi {

// ---- Characters and strings (the kernel's small library) ----
inline constexpr u32 kToUpper = 0xBFC05858;
inline constexpr u32 kToLower = 0xBFC05878;
inline constexpr u32 kFindByte = 0xBFC05894;
inline constexpr u32 kAppend = 0xBFC058C8;
inline constexpr u32 kCopy = 0xBFC0590C;
inline constexpr u32 kBoundedCopy = 0xBFC05930;
inline constexpr u32 kFirstOccurrence = 0xBFC0596C;
inline constexpr u32 kLastOccurrence = 0xBFC0599C;
inline constexpr u32 kLength = 0xBFC059CC;
inline constexpr u32 kBoundedAppend = 0xBFC059F4;
inline constexpr u32 kCompare = 0xBFC05A44;
inline constexpr u32 kBoundedCompare = 0xBFC05A68;
inline constexpr u32 kFindSubstring = 0xBFC05AA4;
inline constexpr u32 kSubstringFrame = 24;

// ---- The boot's string routines and support ----
inline constexpr u32 kIsSpace = 0xBFC0699C;
inline constexpr u32 kBootBoundedCompare = 0xBFC069B8;
inline constexpr u32 kBootCopy = 0xBFC06A8C;
inline constexpr u32 kBootAppend = 0xBFC06AA8;
inline constexpr u32 kSpuVolumesOff = 0xBFC069F4;
inline constexpr u32 kBootFailure = 0xBFC06A10;
inline constexpr u32 kHandlerChainSetup = 0xBFC06A38;  // the routine after the failure report
inline constexpr u32 kBootFailureClass = 0x42;          // 'B'
inline constexpr u32 kSpuMainVolumeLeft = 0x1F801D80;
inline constexpr u32 kSpuMainVolumeRight = 0x1F801D82;
inline constexpr u32 kSpuReverbVolumeLeft = 0x1F801D84;
inline constexpr u32 kSpuReverbVolumeRight = 0x1F801D86;

// ---- Memory blocks ----
inline constexpr u32 kBlockCopy = 0xBFC085D8;
inline constexpr u32 kBlockMove = 0xBFC08604;
inline constexpr u32 kBlockCompare = 0xBFC08674;
inline constexpr u32 kBlockFill = 0xBFC086C4;
inline constexpr u32 kFourWordCopy = 0xBFC05AFC;

// ---- Instruction cache ----
inline constexpr u32 kCacheFlush = 0xBFC057F0;
inline constexpr u32 kCacheControl = 0xFFFE0130;
inline constexpr u32 kCacheControlInvalidate = 0x0001E90C;
inline constexpr u32 kCacheControlNormal = 0x0001E988;
inline constexpr u32 kSrIsolateCache = 0x00010000;
inline constexpr u32 kICacheBytes = 0x1000;
inline constexpr u32 kICacheLine = 16;
inline constexpr u32 kICacheGroup = 128;  // eight lines per loop pass

// ---- Register save and restore, vector templates, print forwarder ----
inline constexpr u32 kSaveRegisters = 0xBFC066B0;
inline constexpr u32 kRestoreRegisters = 0xBFC066EC;
// The 48-byte buffer: ra, sp, fp, s0-s7, gp.
inline constexpr u32 kSavedRa = 0;
inline constexpr u32 kSavedSp = 4;
inline constexpr u32 kSavedFp = 8;
inline constexpr u32 kSavedS0 = 12;
inline constexpr u32 kSavedGp = 44;
inline constexpr u32 kSavedBytes = 48;
inline constexpr u32 kExceptionTemplate = 0xBFC06950;  // copied to 0x80
inline constexpr u32 kA0Template = 0xBFC06960;         // to 0xA0
inline constexpr u32 kB0Template = 0xBFC06970;         // to 0xB0
inline constexpr u32 kC0Template = 0xBFC06980;         // to 0xC0
inline constexpr u32 kTemplateBytes = 16;
inline constexpr u32 kPrintForwarder = 0xBFC06990;
inline constexpr u32 kPrintCall = kernel_calls::bios_printf.number;  // A0:3Fh

// ---- The kernel-call layer (resident kernel) ----
inline constexpr u32 kExceptionStub = 0x80;
using kernel_calls::kA0Vector;
using kernel_calls::kB0Vector;
using kernel_calls::kC0Vector;
inline constexpr u32 kExceptionEntry = 0x27AC;
inline constexpr u32 kA0Dispatcher = 0x2A80;
inline constexpr u32 kB0Dispatcher = 0x2AA0;
inline constexpr u32 kC0Dispatcher = 0x2AC0;
inline constexpr u32 kA0Table = 0x200;
inline constexpr u32 kB0Table = 0x49CC;
inline constexpr u32 kC0Table = 0x494C;
inline constexpr u32 kBootFailureCall = kernel_calls::bios_system_error.number;  // A0:A1h

} // namespace virezazi
