// Guest addresses of the BIOS's reset, start-up and program frame: the reset vector and
// start-up, the start and terminate routines with their hooks and start-up lists, the main
// program, its exit path and expansion-port hooks, the boot configuration record, and the
// registers, RAM words and ROM texts they use. Shared by the routines and their tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi {

// ---- Routines (run addresses) ----
inline constexpr u32 kResetVector = 0xBFC00000;
inline constexpr u32 kStartup = 0xBFC001AC;          // memory control, kernel copy, stack
inline constexpr u32 kStartRoutine = 0xBFC0912C;     // hooks, debug text, lists, main, exit
inline constexpr u32 kTerminate = 0xBFC09108;
inline constexpr u32 kRunWriter = 0xBFC09198;        // the routine after the start routine
inline constexpr u32 kBiosMain = 0xBFC00144;
inline constexpr u32 kAfterMain = 0xBFC0019C;        // clears the word the word at 0x4B88 names
inline constexpr u32 kExitPath = 0xBFC00084;
inline constexpr u32 kBootEntry = 0xBFC07390;        // builds the two paths, enters the boot
inline constexpr u32 kBootConfigSet = 0xBFC073E0;
inline constexpr u32 kBootConfigGet = 0xBFC073F8;
inline constexpr u32 kReturnAtOnce = 0xBFC07424;
inline constexpr u32 kPreBootHook = 0xBFC0742C;
inline constexpr u32 kPostBootHook = 0xBFC07484;
inline constexpr u32 kBootSequence = 0xBFC06C7C;

// Hooks that return at once, in the order the start routine calls them.
inline constexpr u32 kStartHook1 = 0xBFC08370;
inline constexpr u32 kStartHook2 = 0xBFC08398;
inline constexpr u32 kStartHook3 = 0xBFC08330;
inline constexpr u32 kStartHook4 = 0xBFC08378;       // after the start-up lists
inline constexpr u32 kStartHook5 = 0xBFC083A0;
inline constexpr u32 kStartHook6 = 0xBFC08380;
inline constexpr u32 kStartHook7 = 0xBFC083A8;
inline constexpr u32 kTerminateHook = 0xBFC08388;
inline constexpr u32 kRunnerTail = 0xBFC083B0;       // the start-up list runner's tail jump
inline constexpr u32 kStartupListRunner = 0xBFC083B8;
inline constexpr u32 kDebugText = 0xBFC08338;        // a NUL-terminated text to the debug port
inline constexpr u32 kDebugByte = 0xBFC08360;
inline constexpr u32 kHaltLoop = 0xBFC08390;

// ---- ROM data ----
// The start-up routine lists: list 1 is empty, list 2 the one word at 0xBFC00080.
inline constexpr u32 kStartupList1 = 0xBFC00080;
inline constexpr u32 kStartupList1End = 0xBFC00080;
inline constexpr u32 kStartupList2 = 0xBFC00080;
inline constexpr u32 kStartupList2End = 0xBFC00084;
// The table of further exit functions: empty in this image.
inline constexpr u32 kExitTable = 0xBFC00084;
inline constexpr u32 kExitTableEnd = 0xBFC00084;
inline constexpr u32 kStartText = 0xBFC09F4C;        // the start routine's debug-port text
inline constexpr u32 kBootDevice = 0xBFC09C1C;       // both paths start with it
inline constexpr u32 kConfigFileName = 0xBFC09C24;   // path A: the boot configuration file
inline constexpr u32 kDefaultExeName = 0xBFC09C34;   // path B: the default executable
inline constexpr u32 kExpansionId = 0xBFC09C40;      // what an expansion-port hook must carry
// The first reset instruction (lui t0, 0x0013); the hooks compare the word there with
// 0xBFC00000 and run only on an image that holds that value.
inline constexpr u32 kResetFirstWord = 0x3C080013;

// ---- Registers ----
inline constexpr u32 kBiosRomDelay = 0x1F801010;
inline constexpr u32 kRamSize = 0x1F801060;
inline constexpr u32 kCommonDelay = 0x1F801020;
inline constexpr u32 kExpansion1Base = 0x1F801000;
inline constexpr u32 kExpansion2Base = 0x1F801004;
inline constexpr u32 kExpansion1Delay = 0x1F801008;
inline constexpr u32 kSpuDelay = 0x1F801014;
inline constexpr u32 kCdromDelay = 0x1F801018;
inline constexpr u32 kExpansion3Delay = 0x1F80100C;
inline constexpr u32 kExpansion2Delay = 0x1F80101C;
inline constexpr u32 kBiosRomDelayValue = 0x0013243F;
inline constexpr u32 kRamSizeValue = 0x00000B88;
inline constexpr u32 kCommonDelayValue = 0x00031125;
inline constexpr u32 kExpansion1BaseValue = 0x1F000000;
inline constexpr u32 kExpansion2BaseValue = 0x1F802000;
inline constexpr u32 kExpansion1DelayValue = 0x0013243F;
inline constexpr u32 kSpuDelayValue = 0x200931E1;
inline constexpr u32 kCdromDelayValue = 0x00020843;
inline constexpr u32 kExpansion3DelayValue = 0x00003022;
inline constexpr u32 kExpansion2DelayValue = 0x00080777;
inline constexpr u32 kPostPort = 0xBF802041;         // byte; kseg1 view of 0x1F802041
inline constexpr u32 kDebugPort = 0x1F802080;        // byte
inline constexpr u32 kDebugPortNext = 0x1F802081;
inline constexpr u32 kPostMainStart = 0x0F;
inline constexpr u32 kPostMainHooked = 0x0E;
inline constexpr u32 kSrCop2Usable = 0x40000000;

// ---- RAM ----
inline constexpr u32 kKernelImageRom = 0xBFC1E4D4;   // the resident kernel's ROM copy
inline constexpr u32 kKernelRam = 0x500;
inline constexpr u32 kKernelRamEnd = kernel::kKernelDataStart;
inline constexpr u32 kKernelDataEnd = 0xB15C;        // the data area 0x4BA0-0xB15B is cleared
inline constexpr u32 kBootStackTop = 0x801FFF00;
inline constexpr u32 kLowWord60 = kernel::kMemorySizeWord;  // 2 after the start-up
inline constexpr u32 kLowWord64 = 0x64;              // 0 after main's start
inline constexpr u32 kLowWord68 = 0x68;              // 0xFF after main's start
inline constexpr u32 kErrnoPointer = kernel::kErrnoPointerWord;
inline constexpr u32 kDeviceSetupArgument = 0x4C68;  // passed to C0:12h by the boot
// The boot configuration record: thread count, event count, stack top.
inline constexpr u32 kBootConfig = 0xAE88;
inline constexpr u32 kBootConfigThreads = kBootConfig + 0;
inline constexpr u32 kBootConfigEvents = kBootConfig + 4;
inline constexpr u32 kBootConfigStack = kBootConfig + 8;
// The exit-handler table: a count byte, function addresses and their arguments.
inline constexpr u32 kExitHandlerCount = 0xB154;
inline constexpr u32 kExitHandlerFunctions = 0xB0D4;
inline constexpr u32 kExitHandlerArguments = 0xB054;
// Expansion region 1: the hooks' identification strings and entry words.
inline constexpr u32 kPreBootHookEntry = 0x1F000080;
inline constexpr u32 kPreBootHookId = 0x1F000084;
inline constexpr u32 kPostBootHookEntry = 0x1F000000;
inline constexpr u32 kPostBootHookId = 0x1F000004;
// The boot entry's frame and its two paths.
inline constexpr u32 kBootEntryFrame = 184;
inline constexpr u32 kBootPathA = 16;                // sp + 16, 80 bytes
inline constexpr u32 kBootPathB = 96;                // sp + 96

} // namespace virezazi
