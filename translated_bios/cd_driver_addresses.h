// Guest addresses of the resident kernel's CD-ROM driver: its variables in kernel RAM, the
// controller and DMA registers it drives, its events, command codes and markers, and the
// entries of its routines. Shared by the routines and their tests.
#pragma once

#include "runtime/kit/guest_values.h"
#include "runtime/platform/psx_types.h"
#include "translated_bios/io_registers.h"  // the I/O registers several areas drive
#include "translated_bios/boot_addresses.h"  // the memory-control registers
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi {

// ---- Interrupt handler chains ----
inline constexpr u32 kIrqChainsWord = kernel::kChainTableWord;  // address of the four 8-byte chain entries
inline constexpr u32 kIrqChainEntryBytes = 8;
inline constexpr u32 kIrqRecordNext = 0;
inline constexpr u32 kIrqRecordHandler = 4;
inline constexpr u32 kIrqRecordVerifier = 8;
inline constexpr u32 kEnqueueIrqHandler = kernel::kQueueInsert;  // C0:02h
inline constexpr u32 kDequeueIrqHandler = kernel::kQueueRemove;  // C0:03h

// ---- Driver variables ----
inline constexpr u32 kCdPlayReport = 0x4BE8;
inline constexpr u32 kCdIrqAckFlags = 0x5ED8;      // [0] CD-ROM, [1] DMA
inline constexpr u32 kCdLastIrqFlags = 0x5EE0;     // byte
inline constexpr u32 kCdFirstTrack = 0x5EE1;       // byte
inline constexpr u32 kCdLastTrack = 0x5EE2;        // byte
inline constexpr u32 kCdTocTrack = 0x5EE3;         // byte
inline constexpr u32 kCdTrackTableEnd = 0x80;      // the track table (from 0) ends below the vectors
inline constexpr u32 kCdInitStatus = 0x5EE4;
inline constexpr u32 kCdRecoveryPending = 0x5EE8;
inline constexpr u32 kCdErrorCode = 0x5EEC;        // byte
inline constexpr u32 kCdErrorStatus = 0x5EED;      // byte
inline constexpr u32 kCdReadMode = 0x5EF0;
inline constexpr u32 kCdDmaAddress = 0x5EF4;
inline constexpr u32 kCdDmaRemaining = 0x5EF8;
inline constexpr u32 kCdSectorsToStart = 0x5EFC;
inline constexpr u32 kCdStatusResultAddress = 0x5F00;
inline constexpr u32 kCdSectorWords = 0x5F04;
inline constexpr u32 kCdReadStarted = 0x5F08;
inline constexpr u32 kCdBackgroundCommand = 0x5F0C;
inline constexpr u32 kCdCurrentCommand = 0x5F10;
inline constexpr u32 kCdIrqRecordDma = 0x5EB8;
inline constexpr u32 kCdIrqRecordIo = 0x5EC8;

// ---- Registers (the index register is io_registers.h's) ----
inline constexpr u32 kCdPort1 = 0x1F801801;        // bank 0 write: command; read: response FIFO
inline constexpr u32 kCdPort2 = 0x1F801802;        // bank 0: parameter; bank 1: interrupt enable
inline constexpr u32 kCdPort3 = 0x1F801803;        // bank 0: request; bank 1: flags / acknowledge
inline constexpr u32 kCdParamFifoReady = 0x10;     // status register bit
inline constexpr u32 kIStatUncached = 0xBF801070;
inline constexpr u32 kIMaskUncached = 0xBF801074;
inline constexpr u32 kIrqCdBit = 0x4;
inline constexpr u32 kIrqDmaBit = 0x8;
inline constexpr u32 kDicr = 0x1F8010F4;
inline constexpr u32 kDicrKept = 0x00FFFFFF;
inline constexpr u32 kDicrAckChannel3 = 0x88000000;

// ---- Events (class 0xF0000003) ----
using kit::kCdEventClass;
inline constexpr u32 kCdEventDmaDone = 0x10;
inline constexpr u32 kCdEventDone = 0x20;
inline constexpr u32 kCdEventData = 0x40;
inline constexpr u32 kCdEventDataEnd = 0x80;
inline constexpr u32 kCdEventWithdrawnOnly = 0x100;
inline constexpr u32 kCdEventUnexpected = 0x200;
inline constexpr u32 kCdEventFailed = 0x8000;
inline constexpr u32 kDeliverEventCall = kernel_calls::DeliverEvent.number;  // B0:07h
inline constexpr u32 kUndeliverEventCall = kernel_calls::bios_undeliver_event.number;  // B0:20h
inline constexpr u32 kReturnFromExceptionCall = kernel_calls::bios_return_from_exception.number;  // B0:17h

// ---- Command codes and markers ----
inline constexpr u32 kCdIdle = 0xFFFF;
inline constexpr u32 kCdCommandInit = 0x0A;
inline constexpr u32 kCdMarkerStartupInit = 0xCCC;
inline constexpr u32 kCdMarkerRecoveryInit = 0xDDD;

// ---- Response-type table (ROM): the five type routines ----
inline constexpr u32 kCdResponseTypeTable = 0xBFC0A070;

// ---- Routines ----
inline constexpr u32 kCdWithdrawCommandEvents = 0x6F8;
inline constexpr u32 kCdWithdrawAllEvents = 0x774;
inline constexpr u32 kCdStartRecoveryInit = 0x8F8;
inline constexpr u32 kCdResumeBackground = 0x948;
inline constexpr u32 kCdDmaVerifier = 0x978;
inline constexpr u32 kCdIoAckHandler = 0xA14;
inline constexpr u32 kCdDmaAckHandler = 0xA50;
inline constexpr u32 kCdIoVerifier = 0xA8C;
inline constexpr u32 kCdDataReadyHandler = 0xB7C;
inline constexpr u32 kCdHandlerExit = 0xC00;
inline constexpr u32 kCdDeliverAndExit = 0xC24;     // t1 = 7, a1 = 0x40
inline constexpr u32 kCdDeliverAndExitA1 = 0xC2C;   // t1 and a1 set by the caller
inline constexpr u32 kCdCompleteHandler = 0xCC0;
inline constexpr u32 kCdAcknowledgeHandler = 0xDF0;
inline constexpr u32 kCdDataEndHandler = 0x1128;
inline constexpr u32 kCdErrorHandler = 0x121C;
inline constexpr u32 kCdExitOne = 0x12B0;           // v0 = 1, return
inline constexpr u32 kCdReturn = 0x12B4;            // return (v0 as it stands)
inline constexpr u32 kCdResetIrqFlags = 0x153C;
inline constexpr u32 kCdEnableIrqs = 0x1578;

} // namespace virezazi

namespace virezazi {

// ---- Sector DMA (channel 3) and memory control ----
inline constexpr u32 kCdBusDelayValue = 0x00020943;
inline constexpr u32 kCdCommonDelayValue = 0x0000132C;  // the drive's setting of the common delay
inline constexpr u32 kDpcrChannel3 = 0x8000;
inline constexpr u32 kDicrEnableChannel3 = 0x00880000;
inline constexpr u32 kDma3Madr = 0x1F8010B0;
inline constexpr u32 kDma3Bcr = 0x1F8010B4;
inline constexpr u32 kDma3Chcr = 0x1F8010B8;
inline constexpr u32 kDma3StartToRam = 0x11000000;
inline constexpr u32 kCdWantData = 0x80;

// ---- Command codes and markers ----
inline constexpr u32 kCdGetstat = 0x01;
inline constexpr u32 kCdPlay = 0x03;
inline constexpr u32 kCdBackward = 0x05;
inline constexpr u32 kCdStop = 0x08;
inline constexpr u32 kCdGetlocL = 0x10;
inline constexpr u32 kCdGetlocP = 0x11;
inline constexpr u32 kCdSetSession = 0x12;
inline constexpr u32 kCdGetTN = 0x13;
inline constexpr u32 kCdGetTD = 0x14;
inline constexpr u32 kCdSeekL = 0x15;
inline constexpr u32 kCdSeekP = 0x16;
inline constexpr u32 kCdGetID = 0x1A;
inline constexpr u32 kCdReadS = 0x1B;
inline constexpr u32 kCdMarkerPauseAfterRead = 0xFFF;
inline constexpr u32 kCdMarkerSessionTrack0 = 0xF14;
inline constexpr u32 kCdMarkerSetlocSeekL = 0xF2;
inline constexpr u32 kCdMarkerSetlocSeekP = 0xE2;
inline constexpr u32 kCdMarkerSetmodeDma = 0xFE;
inline constexpr u32 kCdMarkerSetmodeNoDma = 0xEE;
inline constexpr u32 kCdMarkerReadNDma = 0xF6;
inline constexpr u32 kCdMarkerReadSDma = 0xFB;
inline constexpr u32 kCdMarkerReadNEvents = 0xE6;
inline constexpr u32 kCdMarkerReadSEvents = 0xEB;
inline constexpr u32 kCdMarkerResume = 0x50;
inline constexpr u32 kCdReadModeReadS = 0x100;

// ---- Per-command acknowledge table (ROM), entry C - 1 for C = 0x01-0x19 ----
inline constexpr u32 kCdCommandTable = 0xBFC0A084;
inline constexpr u32 kCdCommandTableEntries = 25;

// ---- More routines ----
inline constexpr u32 kCdStartSectorDma = 0x810;
inline constexpr u32 kCdUnexpectedExit = 0xBE0;     // event 0x200, exit
inline constexpr u32 kCdSectorDmaCall = 0xBF8;      // the transfer, then the exit
inline constexpr u32 kCdIdleAndDone = 0xD08;        // idle, event 0x20
inline constexpr u32 kCdDoneKeepCommand = 0xD10;    // event 0x20, the command stays
inline constexpr u32 kCdStartupInitDone = 0xDA8;
inline constexpr u32 kCdWriteCommandExit = 0xD74;   // command register <- v0, exit
inline constexpr u32 kCdHighCommandTests = 0xD1C;   // the second response's commands from GetTN up
inline constexpr u32 kCdEndBackground = 0xD48;      // Stop, Pause, a seek: a background command ends
inline constexpr u32 kCdSetSessionDone = 0xD80;     // SetSession's GetTD of track 0
inline constexpr u32 kCdGetIDTrap = 0xDC8;
inline constexpr u32 kCdReportFailure = 0xDD4;      // event 0x8000
inline constexpr u32 kCdSendSeek = 0xF00;
inline constexpr u32 kCdHighMarkers = 0xF10;
inline constexpr u32 kCdHighMarkerTests = 0xF0C;   // v1 = 0xF14, then the tests at 0xF10
inline constexpr u32 kCdUnexpectedExitT1 = 0xBE4;  // event 0x200 with t1 = 7 set, exit
inline constexpr u32 kCdAckTrap = 0xF28;
inline constexpr u32 kCdAckReadStarted = 0xF30;
inline constexpr u32 kCdAckGetstat = 0xF40;
inline constexpr u32 kCdAckResume = 0xF50;
inline constexpr u32 kCdAckGetTD = 0xF60;
inline constexpr u32 kCdAckResponseTrap = 0xFF8;
inline constexpr u32 kCdAckGetTN = 0x1008;
inline constexpr u32 kCdRecoveryAndExit = 0x1070;
inline constexpr u32 kCdResumeAndExit = 0x10A8;
inline constexpr u32 kCdReadStartedExit = 0x10B8;
inline constexpr u32 kCdStartRead = 0x10C4;
inline constexpr u32 kCdWriteReadCommand = 0x10F0;
inline constexpr u32 kCdStartReadS = 0x1100;
inline constexpr u32 kCdSessionTrap = 0x111C;
inline constexpr u32 kCdAsyncSeek = 0x12BC;
inline constexpr u32 kCdAsyncGetStatus = 0x1398;
inline constexpr u32 kCdAsyncRead = 0x13F4;
inline constexpr u32 kCdAsyncSetMode = 0x14C8;
inline constexpr u32 kCdInitHardware = 0x1594;

} // namespace virezazi

namespace virezazi {
// The track table from guest address 0 (3 bytes a track) stops below the exception vector.
inline constexpr u32 kCdTrackTableLastTrack = 42;
}

namespace virezazi {
inline constexpr u32 kCdInitPolls = 30000;
}

namespace virezazi {

// ---- Hardware-interrupt events ----
inline constexpr u32 kHwEventAckFlags = 0x650C;      // 11 words, one per I_STAT bit
inline constexpr u32 kHwEventAckFlagsEnd = 0x6538;
inline constexpr u32 kHwEventRecord = 0x462C;
inline constexpr u32 kHwEventVerifier = 0x16E4;
inline constexpr u32 kInstallHwEventHandler = 0x1CA0;
inline constexpr u32 kSetHwEventAck = 0x1CC8;
inline constexpr u32 kHwEventSpec = 0x1000;

// ---- Root counters ----
inline constexpr u32 kRcntAckFlags = 0x64FC;         // counters 0-2, then the vertical blank
inline constexpr u32 kRcntRecords = 0x45EC;          // 4 x 16 bytes
inline constexpr u32 kRcntMaskTable = 0xBFC0A2CC;
inline constexpr u32 kRcntBase = 0x1F801100;         // + 16 n: count, mode +4, target +8
inline constexpr u32 kRcntEventSpec = 2;
inline constexpr u32 kVblankEventVerifier = 0x1A74;
inline constexpr u32 kRcnt2EventVerifier = 0x1ACC;
inline constexpr u32 kRcnt1EventVerifier = 0x1B24;
inline constexpr u32 kRcnt0EventVerifier = 0x1B7C;
inline constexpr u32 kVblankAckHandler = 0x1BD0;
inline constexpr u32 kRcnt2AckHandler = 0x1C04;
inline constexpr u32 kRcnt1AckHandler = 0x1C38;
inline constexpr u32 kRcnt0AckHandler = 0x1C6C;
inline constexpr u32 kInstallRcntHandlers = 0x1CE0;
using kernel::kRcntChangeClear;  // C0:0Ah
inline constexpr u32 kRcntRead = 0x1DA0;
inline constexpr u32 kRcntConfigure = 0x1DC4;
inline constexpr u32 kRcntIrqEnable = 0x1E24;
inline constexpr u32 kRcntIrqDisable = 0x1E58;
inline constexpr u32 kRcntClear = 0x1E8C;

// ---- Exceptions ----
using kernel::kExceptionCauseDispatch;
inline constexpr u32 kSyscallEnterCriticalTail = 0x2000;
inline constexpr u32 kSyscallLeaveCriticalTail = 0x2024;
inline constexpr u32 kSyscallChangeThreadTail = 0x2038;
inline constexpr u32 kUnresolvedException = 0x2050;
inline constexpr u32 kReturnZero = 0x2074;
inline constexpr u32 kKernelDeliverEvent = kernel::kDeliverEvent;
inline constexpr u32 kKernelReturnFromException = kernel::kReturnFromException;
inline constexpr u32 kExceptionEventClass = 0xF0000010;
inline constexpr u32 kHighSyscallSpec = 0x4000;

// ---- Kernel memory fill ----
inline constexpr u32 kKernelMemoryFill = kernel::kMemoryFill;
inline constexpr u32 kMemoryFillLeadIns = 0x5A8;     // 4 words of the kernel image

} // namespace virezazi
