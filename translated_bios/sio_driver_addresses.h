// Guest addresses of the kernel's serial-port-0 driver (pads and memory cards): its bodies in
// the kernel copy, the kernel words it hands between its runs, the registers it drives and
// the ROM data it reads. The driver's runs share no registers and no stack, so everything
// one run leaves for the next lives at these addresses. Shared by the bodies and the tests.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/io_registers.h"  // the I/O registers several areas drive
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi::sio {

// ---- Bodies (kernel RAM addresses) ----
inline constexpr u32 kPrintfStub = 0x2B14;
inline constexpr u32 kSpinDelay = 0x2B20;
using kernel::kCardReadDispatch;
using kernel::kCardWriteDispatch;
using kernel::kCardInfoDispatch;
inline constexpr u32 kCardGetStatus = 0x350C;
inline constexpr u32 kCardWaitIdle = 0x3524;
using kernel::kCardDataPhaseHook;
inline constexpr u32 kCardIrqCheck = 0x36D8;
inline constexpr u32 kPadVblankCheck = 0x371C;
inline constexpr u32 kPadReadFail = 0x3748;
inline constexpr u32 kSioReset = 0x37C0;
inline constexpr u32 kCardIrqHandler = 0x3834;
inline constexpr u32 kPadReadPort = 0x3A4C;
inline constexpr u32 kVblankHandler = 0x3E6C;
inline constexpr u32 kPadChangeClear = 0x40A0;
using kernel::kPadSetOutputBuffers;
inline constexpr u32 kPadInitBuffers = 0x40C4;
inline constexpr u32 kPadStart = 0x41B8;
inline constexpr u32 kPadStop = 0x4234;
inline constexpr u32 kCardDriverInit = 0x4278;
inline constexpr u32 kCardDriverStart = 0x435C;
inline constexpr u32 kCardDriverStop = 0x43DC;
inline constexpr u32 kPadBufferToButtons = 0x4428;
inline constexpr u32 kPadInitStart = 0x44C8;
inline constexpr u32 kPadGetButtons = 0x45A4;

// ---- Kernel routines the driver calls (other parts of the kernel) ----
inline constexpr u32 kByteFill = kernel::kMemoryFill;
inline constexpr u32 kAckTableSwap = kernel::kRcntChangeClear;  // a0 = index, a1 = value: old word back
using kernel::kQueueInsert;  // a0 = queue, a1 = node, at the head
using kernel::kQueueRemove;  // a0 = queue, a1 = node
using kernel::kDeliverEvent;
using kernel::kUndeliverEvent;
inline constexpr u32 kA0Trampoline = kernel_calls::kA0Vector;
using kernel_calls::kA0Printf;
inline constexpr u32 kA0CardTimeoutHook = kernel_calls::bios_card_timeout_hook.number;
inline constexpr u32 kKernelVblankAck = 0x6508;   // entry 3 of the acknowledge table 0x64FC

// ---- Card request record (per port) and transfer words ----
using kernel::kCardDeviceReady;
using kernel::kCardStepDelay;
using kernel::kCardSector;  // + 4 x port
using kernel::kCardPortCode;  // + 4 x port
using kernel::kCardStepFn;  // + 4 x port
inline constexpr u32 kCardChecksum = 0x4C20;     // + 4 x port
using kernel::kCardBuffer;  // + 4 x port
inline constexpr u32 kCardDataCount = 0x4C30;
inline constexpr u32 kCardChecksumPtr = 0x4C34;
inline constexpr u32 kCardDataPtr = 0x4C38;
inline constexpr u32 kCardStatusPtr = 0x4C3C;
inline constexpr u32 kCardDataPhase = 0x4C40;
using kernel::kCardAllowNewFlag;
using kernel::kCardState;
using kernel::kCardStatus;  // + port, a byte
inline constexpr u32 kCardReported = 0x4C50;
using kernel::kCardReportPort;
inline constexpr u32 kCardPort = 0x4C58;
inline constexpr u32 kCardActive = 0x4C5C;
inline constexpr u32 kSelectBit = 0x4C60;
inline constexpr u32 kCardWriteFlag = 0xAE94;    // + port, a byte
inline constexpr u32 kCardFiller = 0xAE98;       // + port, a byte
inline constexpr u32 kCardDriverInitialised = 0xAEAC;
inline constexpr u32 kCardNode = 0xAEB0;
inline constexpr u32 kCardDriverStarted = 0xAEE4;

// Card status byte values; bit 0 set = idle.
inline constexpr u32 kCardIdle = 0x01;
inline constexpr u32 kCardTimedOut = 0x11;
inline constexpr u32 kCardFailed = 0x21;

// Card events: class and specs.
inline constexpr u32 kCardEventClass = 0xF0000011;
inline constexpr u32 kCardSpecDone = 0x4;
inline constexpr u32 kCardSpecFailed = 0x8000;
inline constexpr u32 kCardSpecTimeout = 0x100;
inline constexpr u32 kCardSpec200 = 0x200;
inline constexpr u32 kCardSpecNewCard = 0x2000;
inline constexpr u32 kCardSpecWriteError = 0x8001;

// ---- Pad words ----
inline constexpr u32 kButtonWordAddress = 0x4C64;
inline constexpr u32 kPadOutBuffer = 0xAEC0;     // + 4 x port
inline constexpr u32 kPadAckFlag = 0xAEC8;
inline constexpr u32 kPadNode = 0xAECC;
inline constexpr u32 kPadInBuffer = 0xAEDC;      // + 4 x port
using kernel::kPadPollFlag;
using kernel::kPadOutMode;
using kernel::kPadFailPulse;
using kernel::kAckSuppress;
inline constexpr u32 kPort1Input = 0xAEF8;
inline constexpr u32 kPort0Input = 0xAF1C;
inline constexpr u32 kPadInputBytes = 34;

// ---- Registers ----
inline constexpr u32 kSioData = 0x1F801040;
inline constexpr u32 kSioStat = 0x1F801044;
inline constexpr u32 kSioMode = 0x1F801048;
inline constexpr u32 kSioCtrl = 0x1F80104A;
inline constexpr u32 kSioBaud = 0x1F80104E;
using virezazi::kIStat;
using virezazi::kIMask;
// Written to the interrupt status: the serial interrupt's bit acknowledged, the others kept.
inline constexpr u32 kSerialAckClear = 0xFFFFFF7F;
inline constexpr u32 kIoBase = 0x1F800000;
inline constexpr u32 kIoBaseKseg1 = 0xBF800000;

// ---- ROM texts the pad set-up prints ----
inline constexpr u32 kPadBuffersText = 0xBFC09B80;
inline constexpr u32 kPadBuffersArgument = 0xBFC09C70;
inline constexpr u32 kPadStartText = 0xBFC09C88;
inline constexpr u32 kPadTypeRefusedText = 0xBFC09CB0;
inline constexpr u32 kPadTypeUnknownText = 0xBFC09CDC;

// ---- ROM jump tables of the card steps ----
inline constexpr u32 kReadStepTable = 0xBFC0A324;
inline constexpr u32 kWriteStepTable = 0xBFC0A358;

} // namespace virezazi::sio

// The acknowledge after a memory-card step's byte (5 instructions, in a body that uses this
// namespace); t2 carries the control value.
#define CARD_ACKNOWLEDGE()                                                                                     \
    r[T2] = LOAD16U(kSioCtrl);                                                                                 \
    RUN(1);                                                                                                    \
    STORE16(kSioCtrl, r[T2] | 0x10);                                                                           \
    RUN(1);                                                                                                    \
    STORE32(kIStat, kSerialAckClear)
