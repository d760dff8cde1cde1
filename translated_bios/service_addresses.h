// Guest addresses of the BIOS's service routines: GPU access, memory-card requests and the
// SIO driver's flags, the expansion-port serial line and the TTY device over it, and the
// two formatted prints (the engine with its conversion handlers, the compact debug-port
// print), with the kernel words, registers and ROM data they use. Shared by the routines
// and their tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/io_registers.h"  // the I/O registers several areas drive
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi {

// ---- Formatted print (the front end and its byte output belong to the device layer) ----
inline constexpr u32 kPrintFrontEnd = 0xBFC04F64;
inline constexpr u32 kPrintOutputByBytes = 0xBFC04668;

// ---- GPU services ----
inline constexpr u32 kGpuWriteGp1 = 0xBFC05190;
inline constexpr u32 kGpuResetPath = 0xBFC051A0;
inline constexpr u32 kGpuTimeoutReport = 0xBFC051CC;
inline constexpr u32 kGpuUploadWords = 0xBFC051F8;
inline constexpr u32 kGpuStatus = 0xBFC052E4;
inline constexpr u32 kGpuIdleWait = 0xBFC052F4;
inline constexpr u32 kGpuUploadDma = 0xBFC053C4;
inline constexpr u32 kGpuSendWord = 0xBFC05474;
inline constexpr u32 kGpuSendList = 0xBFC054A0;
inline constexpr u32 kGpuLinkedList = 0xBFC054F4;
inline constexpr u32 kDma2Madr = 0x1F8010A0;
inline constexpr u32 kDma2Bcr = 0x1F8010A4;
inline constexpr u32 kDma2Chcr = 0x1F8010A8;
inline constexpr u32 kDmaDpcr = 0x1F8010F0;
inline constexpr u32 kDmaDicr = 0x1F8010F4;
inline constexpr u32 kGpuStatCommandReady = 0x04000000;
inline constexpr u32 kGpuStatDmaReady = 0x10000000;
inline constexpr u32 kGpuStatDmaDirection = 0x60000000;
inline constexpr u32 kChcrBusy = 0x01000000;
inline constexpr u32 kChcrStoppedList = 0x00000401;
inline constexpr u32 kChcrStartBlock = 0x01000201;
inline constexpr u32 kChcrStartList = 0x01000401;
inline constexpr u32 kDpcrGpuEnable = 0x800;
inline constexpr u32 kGp1DmaOff = 0x04000000;
inline constexpr u32 kGp1DmaToGp0 = 0x04000002;
inline constexpr u32 kGp1AckInterrupt = 0x02000000;
inline constexpr u32 kGp1ResetBuffer = 0x01000000;
inline constexpr u32 kGp0CopyToVram = 0xA0000000;
inline constexpr u32 kGpuTimeoutFormat = 0xBFC097B4;
inline constexpr u32 kGpuUploadWaitName = 0xBFC097CC;
inline constexpr u32 kGpuIdleWaitName = 0xBFC097D4;
inline constexpr u32 kGpuDmaWaitName = 0xBFC097E4;
inline constexpr u32 kGpuListFormat1 = 0xBFC097F4;
inline constexpr u32 kGpuListFormat2 = 0xBFC09800;
inline constexpr u32 kGpuListFormat3 = 0xBFC09808;
inline constexpr u32 kGpuIdlePolls = 0x10000001;
inline constexpr u32 kGpuUploadFirstPolls = 0x00100000;  // counted down to 0: 0x00100001 polls

// ---- Memory-card requests, completion waits, driver flags ----
inline constexpr u32 kCardRead = 0xBFC07760;
inline constexpr u32 kCardWrite = 0xBFC07808;
inline constexpr u32 kCardInfo = 0xBFC078B0;
inline constexpr u32 kCardServedChannel = 0xBFC07944;
inline constexpr u32 kCardReset = 0xBFC07578;
inline constexpr u32 kCardWaitDone = 0xBFC07604;
inline constexpr u32 kCardWaitOutcome = 0xBFC0767C;
inline constexpr u32 kCardExceptionSnippet = 0xBFC076F4;  // copied to 0x281C by the SIO driver
inline constexpr u32 kCardSnippetTarget = kernel::kCardDataPhaseHook;
inline constexpr u32 kFlagAef4Set = 0xBFC07704;
inline constexpr u32 kFlagAef0Set = 0xBFC07714;
inline constexpr u32 kFlagAeecSet = 0xBFC07724;
inline constexpr u32 kFlagAee8Set = 0xBFC07734;
inline constexpr u32 kFlagAee8Clear = 0xBFC07744;
inline constexpr u32 kFlag4c44Set = 0xBFC07750;
inline constexpr u32 kCardDone = kernel::kCardIoDone;
inline constexpr u32 kCardOutcome0 = kernel::kCardOutcomes;  // outcome words 0-3, four apart
inline constexpr u32 kCardSectorSlot = kernel::kCardSector;
inline constexpr u32 kCardChannelSlot = kernel::kCardPortCode;
inline constexpr u32 kCardRoutineSlot = kernel::kCardStepFn;
inline constexpr u32 kCardBufferSlot = kernel::kCardBuffer;
inline constexpr u32 kCardDriverFlag = kernel::kCardAllowNewFlag;
inline constexpr u32 kCardRequestWord = kernel::kCardState;
inline constexpr u32 kCardPortState = kernel::kCardStatus;
inline constexpr u32 kCardServedPort = kernel::kCardReportPort;
inline constexpr u32 kSioFlagAee8 = kernel::kPadPollFlag;
inline constexpr u32 kSioFlagAeec = kernel::kPadOutMode;
inline constexpr u32 kSioFlagAef0 = kernel::kPadFailPulse;
inline constexpr u32 kSioFlagAef4 = kernel::kAckSuppress;
inline constexpr u32 kSioReadSector = kernel::kCardReadDispatch;
inline constexpr u32 kSioWriteSector = kernel::kCardWriteDispatch;
inline constexpr u32 kSioCardInfo = kernel::kCardInfoDispatch;
inline constexpr u32 kCardLastSector = 0x400;
inline constexpr u32 kCardEventClass = 0xF4000001;
inline constexpr u32 kCardEventSpecs[4] = {0x0004, 0x0080, 0x2000, 0x0100};

// ---- Expansion-port serial line ----
inline constexpr u32 kUartStartup = 0xBFC07968;
inline constexpr u32 kConsoleOpen = 0xBFC079C8;
inline constexpr u32 kUartPoll = 0xBFC07A24;
inline constexpr u32 kUartDataWord = 0xB050;     // holds the status and data block's address
inline constexpr u32 kUartControlWord = 0xB04C;  // holds the control block's address
inline constexpr u32 kUartData = 0x1F802000;
inline constexpr u32 kUartControl = 0x1F802030;
inline constexpr u32 kUartReceived = 0x10;
inline constexpr u32 kUartTransmitReady = 0x08;
inline constexpr u32 kPostRegisterKseg1 = 0xBF802041;
inline constexpr u32 kRomFirstByte = 0xBFC00000;

// ---- TTY device ----
inline constexpr u32 kTtyTransfer = 0xBFC07A74;
inline constexpr u32 kTtyControl = 0xBFC07CA4;
inline constexpr u32 kTtyInstallA = 0xBFC07D94;
inline constexpr u32 kTtyInstallB = 0xBFC07DA8;
inline constexpr u32 kTtyRecordA = 0xBFC0A3D0;  // what 0xBFC07D94 installs
inline constexpr u32 kTtyRecordB = 0xBFC0A380;  // what 0xBFC07DA8 installs
inline constexpr u32 kTtyAbortMessage = 0xBFC09D08;
inline constexpr u32 kTtyRing = 0xAF40;
inline constexpr u32 kTtyRingPointerA = 0xAF44;
inline constexpr u32 kTtyRingPointerB = 0xAF48;
inline constexpr u32 kTtyRingData = 0xAF4C;
inline constexpr u32 kRingPut = kernel_calls::bios_ring_put.number;  // C0:15h
inline constexpr u32 kTtyScan = kernel_calls::bios_tty_scan.number;  // C0:16h
inline constexpr u32 kRingTake = kernel_calls::bios_ring_take.number;  // C0:17h
inline constexpr u32 kIoAbort = kernel_calls::bios_kernel_io_abort.number;  // C0:19h
inline constexpr u32 kAddDevice = kernel_calls::bios_add_device.number;  // B0:47h
inline constexpr u32 kTtyResetRing = 0x7402;
inline constexpr u32 kTtyDrain = 0x6602;
inline constexpr u32 kTtyHold = 0x7401;
inline constexpr u32 kTtyOpen = 0x7403;
inline constexpr u32 kErrorBadRequest = 22;
inline constexpr u32 kErrorBadDescriptor = 6;
// Passes of the transmitter-ready wait before a byte is given up. Nothing answers in
// expansion region 2 on this machine, so every byte written is given up; each pass offers
// the kernel its TTY scan, and a small bound keeps a guest that prints a lot from losing
// frames to the wait.
inline constexpr u32 kTtyTransmitPasses = 16;

// ---- Formatted-output engine and handlers ----
inline constexpr u32 kFormatEngine = 0xBFC088F0;
inline constexpr u32 kFormatUnlisted = 0xBFC08C58;
inline constexpr u32 kFormatInteger = 0xBFC08C9C;
inline constexpr u32 kFormatPadding = 0xBFC08E3C;
inline constexpr u32 kFormatSkip8 = 0xBFC08F38;
inline constexpr u32 kFormatCount = 0xBFC08F4C;
inline constexpr u32 kFormatPercent = 0xBFC08F64;
inline constexpr u32 kFormatCharacter = 0xBFC08F80;
inline constexpr u32 kFormatString = 0xBFC08FD4;
inline constexpr u32 kFormatEscaped = 0xBFC09028;
inline constexpr u32 kFormatJumpTable = 0xBFC1E244;
inline constexpr u32 kFormatSpaces = 0xBFC1E278;
inline constexpr u32 kFormatTable = 0xBFC1E2B0;
inline constexpr u32 kFormatRecords = 22;
inline constexpr u32 kFormatRecordBytes = 24;
inline constexpr u32 kFormatHandlers = 13;
inline constexpr u32 kFormatHighRom = 0xBFC20000;  // kept in the frame beside the tables
inline constexpr u32 kPercentByte = 0xBFC09F00;
inline constexpr u32 kNullStringText = 0xBFC09EF8;
inline constexpr u32 kFormatFrame = 184;
inline constexpr u32 kFormatWidthMax = 90;
inline constexpr u32 kFormatPrecisionMax = 60;
inline constexpr u32 kFormatSpacesMax = 52;

// ---- Compact debug-port print ----
inline constexpr u32 kDebugRun = 0xBFC09198;
inline constexpr u32 kDebugBytePointer = 0xBFC091E0;
inline constexpr u32 kDebugPrint = 0xBFC091EC;
inline constexpr u32 kDebugDigits = 0xBFC1E4C0;
inline constexpr u32 kDebugHexZero = 0xBFC09F1C;
inline constexpr u32 kDebugFill = 0xBFC09F84;
inline constexpr u32 kDebugMinus = 0xBFC09F88;
inline constexpr u32 kDebugPointerPrefix = 0xBFC09F8C;
inline constexpr u32 kDebugUnlistedMessage = 0xBFC09F90;
inline constexpr u32 kDebugUnlistedBytes = 22;
inline constexpr u32 kDebugUnlistedEnd = 0xBFC09FA8;

} // namespace virezazi
