// Guest addresses of the kernel services the BIOS keeps in ROM: the system tables and
// thread services, the system information query and memory size, the event control blocks,
// the kernel image with its call vectors and call-table services, the small number, random,
// search, scan, tokenize and sort routines, the string-to-integer conversion and the caller
// inspection with its patch tables and handlers. Shared by the routines and their tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi {

// ---- Kernel words in low RAM ----
using kernel::kChainTableWord;
inline constexpr u32 kChainTableSizeWord = 0x104;
using kernel::kProcessTableWord;
inline constexpr u32 kProcessTableSizeWord = 0x10C;
inline constexpr u32 kThreadTableWord = 0x110;
inline constexpr u32 kThreadTableSizeWord = 0x114;
inline constexpr u32 kEventTableWord = 0x120;
inline constexpr u32 kEventTableSizeWord = 0x124;
using kernel::kMemorySizeWord;  // megabytes
inline constexpr u32 kKernelErrno = 0x4C74;
using kernel::kErrnoPointerWord;
using kernel::kExitRecordPointer;
using kernel::kDefaultExitRecord;
inline constexpr u32 kRandomSeed = 0x8548;
inline constexpr u32 kTokenPosition = 0x854C;
inline constexpr u32 kLetUnknownPass = 0x4C70;         // non-zero: an unknown caller goes on

// ---- Threads ----
inline constexpr u32 kChainTableSetup = 0xBFC06A38;
inline constexpr u32 kThreadTablesSetup = 0xBFC06728;
inline constexpr u32 kFindFreeThread = 0xBFC06834;
inline constexpr u32 kOpenThread = 0xBFC0688C;
inline constexpr u32 kCloseThread = 0xBFC068F8;
inline constexpr u32 kChangeThread = 0xBFC06924;
inline constexpr u32 kChainTableBytes = 32;
inline constexpr u32 kTcbBytes = 192;
inline constexpr u32 kTcbFree = 0x1000;
inline constexpr u32 kTcbInUse = 0x4000;
inline constexpr u32 kThreadHandle = 0xFF000000;
inline constexpr u32 kTablesMessage = 0xBFC09A78;

// ---- System information and memory size ----
inline constexpr u32 kSystemInfo = 0xBFC06220;
inline constexpr u32 kSystemInfoTable = 0xBFC0A2DC;    // 15 answer-routine addresses
inline constexpr u32 kSystemInfoEntries = 15;
inline constexpr u32 kSetMemorySize = 0xBFC062A8;
inline constexpr u32 kAnswerDate = 0xBFC06248;
inline constexpr u32 kAnswerRomText = 0xBFC06254;
inline constexpr u32 kAnswerProcessorId = 0xBFC06260;
inline constexpr u32 kAnswerZero = 0xBFC06270;
inline constexpr u32 kAnswerKilobytes = 0xBFC06278;
inline constexpr u32 kAnswer1024 = 0xBFC06288;
inline constexpr u32 kAnswer512 = 0xBFC06290;
inline constexpr u32 kAnswerOne = 0xBFC06298;
inline constexpr u32 kAnswerThree = 0xBFC062A0;
inline constexpr u32 kBiosDate = 0x20260101;
inline constexpr u32 kRomInfoText = 0xBFC0A318;
inline constexpr u32 kMemoryControl = 0x1F801060;
inline constexpr u32 kMemorySetMessage = 0xBFC09A14;
inline constexpr u32 kMemoryBadMessage = 0xBFC099E8;
inline constexpr u32 kFormattedPrint = 0xBFC04F64;

// ---- Event control blocks ----
inline constexpr u32 kEventTableSetup = 0xBFC05578;
inline constexpr u32 kFindFreeEvent = 0xBFC05600;
inline constexpr u32 kOpenEvent = 0xBFC05648;
inline constexpr u32 kEnableEvent = 0xBFC056B4;
inline constexpr u32 kDisableEvent = 0xBFC056EC;
inline constexpr u32 kCloseEvent = 0xBFC05724;
inline constexpr u32 kTestEvent = 0xBFC0574C;
inline constexpr u32 kWaitEvent = 0xBFC0578C;
inline constexpr u32 kEventTableMessage = 0xBFC09810;
inline constexpr u32 kEvcbBytes = 28;
inline constexpr u32 kEvcbClass = 0;
inline constexpr u32 kEvcbStatus = 4;
inline constexpr u32 kEvcbSpec = 8;
inline constexpr u32 kEvcbMode = 12;
inline constexpr u32 kEvcbHandler = 16;
inline constexpr u32 kEventFree = 0;
inline constexpr u32 kEventDisabled = 0x1000;
inline constexpr u32 kEventEnabled = 0x2000;
inline constexpr u32 kEventDelivered = 0x4000;
inline constexpr u32 kEventHandle = 0xF1000000;

// ---- Kernel image, call vectors and call-table services ----
inline constexpr u32 kKernelImageSetup = 0xBFC05E10;
inline constexpr u32 kA0TableFill = 0xBFC05E54;
inline constexpr u32 kInstallCallVectors = 0xBFC05B24;
inline constexpr u32 kInstallExceptionVector = 0xBFC05B64;
inline constexpr u32 kAdjustA0Table = 0xBFC05C14;
inline constexpr u32 kB0TableService = 0xBFC05BB0;
inline constexpr u32 kC0TableService = 0xBFC05BD8;
inline constexpr u32 kSetDefaultExitRecord = 0xBFC05B74;
inline constexpr u32 kSetExitRecord = 0xBFC05B88;
inline constexpr u32 kUnresolvedCall = 0xBFC05C8C;
inline constexpr u32 kUnresolvedLoop = 0xBFC05E08;
inline constexpr u32 kClearErrorWord = 0xBFC05B94;
inline constexpr u32 kReturnZero1 = 0xBFC05B9C;
inline constexpr u32 kReturnZero2 = 0xBFC05E6C;
inline constexpr u32 kReturnVectorAddress = 0xBFC05BA4;
inline constexpr u32 kKernelImageLength = 0xBFC09604;   // ROM word: bytes of the kernel image
inline constexpr u32 kKernelDataLength = 0xBFC09608;    // ROM word: bytes of the data area
using kernel::kKernelDataStart;
inline constexpr u32 kA0TableTemplate = 0x464C;
inline constexpr u32 kA0TableBytes = 0x300;
inline constexpr u32 kCompactPrint = 0xBFC091EC;
inline constexpr u32 kUnresolvedFormats[12] = {0xBFC09830, 0xBFC09860, 0xBFC09894, 0xBFC098BC,
                                               0xBFC098E4, 0xBFC0990C, 0xBFC09934, 0xBFC0995C,
                                               0xBFC09984, 0xBFC099AC, 0xBFC099D4, 0xBFC09670};
inline constexpr u32 kHaltPort = 0x1F802081;

// ---- Numbers, random numbers and searches ----
inline constexpr u32 kDecimalToInteger = 0xBFC05C00;
inline constexpr u32 kDecimalToInteger2 = 0xBFC05C0C;
inline constexpr u32 kHexDigitValue = 0xBFC05E74;
inline constexpr u32 kAbsoluteValue = 0xBFC05EC4;
inline constexpr u32 kDecimalParseWithEnd = 0xBFC05ED4;
inline constexpr u32 kNextRandom = 0xBFC060E4;
inline constexpr u32 kSetRandomSeed = 0xBFC06110;
inline constexpr u32 kLinearSearch = 0xBFC0611C;
inline constexpr u32 kBinarySearch = 0xBFC06180;
inline constexpr u32 kNotADigit = 9999999;

// ---- String scanning, tokenizing and guarded blocks ----
inline constexpr u32 kFirstFromSet = 0xBFC05F08;
inline constexpr u32 kRunInsideSet = 0xBFC05F48;
inline constexpr u32 kRunOutsideSet = 0xBFC05FA8;
inline constexpr u32 kNextToken = 0xBFC06008;
inline constexpr u32 kGuardedCopy = 0xBFC0604C;
inline constexpr u32 kGuardedClear = 0xBFC06084;
inline constexpr u32 kGuardedCompare = 0xBFC060C4;

// ---- Sort and string to integer ----
inline constexpr u32 kArraySort = 0xBFC08478;
inline constexpr u32 kStringToInteger = 0xBFC086E8;
inline constexpr u32 kErrorBadBase = 22;
inline constexpr u32 kErrorRange = 34;

// ---- Caller inspection ----
inline constexpr u32 kCodeHash = 0xBFC07DBC;
inline constexpr u32 kCallerInspection = 0xBFC07E84;
inline constexpr u32 kInspectionStopLoop = 0xBFC08030;
inline constexpr u32 kCPatchTable = 0xBFC0A420;
inline constexpr u32 kCPatchEntries = 8;
inline constexpr u32 kBPatchTable = 0xBFC0A480;
inline constexpr u32 kBPatchEntries = 10;
inline constexpr u32 kCPatchMasks = 0xBFC0A4F8;
inline constexpr u32 kBPatchMasks = 0xBFC0A4FC;
inline constexpr u32 kPatchEntryBytes = 12;
inline constexpr u32 kMatchFormat = 0xBFC09D2C;
inline constexpr u32 kNoMatchFormat = 0xBFC09D6C;
inline constexpr u32 kContinueFormat = 0xBFC09DA0;
inline constexpr u32 kStopFormat = 0xBFC09DC8;
inline constexpr u32 kCacheFlushCall = kernel_calls::bios_flush_cache.number;  // A0:44h
inline constexpr u32 kHashSeed = 0x5810D659;
// The memory-card flag setters and driver routine the handlers use.
inline constexpr u32 kSetFlagAEF4 = 0xBFC07704;
inline constexpr u32 kSetFlagAEF0 = 0xBFC07714;
inline constexpr u32 kSetFlagAEEC = 0xBFC07724;
inline constexpr u32 kSetFlagAEE8 = 0xBFC07734;
inline constexpr u32 kClearFlagAEE8 = 0xBFC07744;
inline constexpr u32 kCardDriverHook = kernel::kPadSetOutputBuffers;
inline constexpr u32 kCardSkipDataStore = kernel::kCardDeviceReady;
inline constexpr u32 kCardRetryCount = kernel::kCardStepDelay;

} // namespace virezazi
