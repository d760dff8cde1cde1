// Guest addresses of the intro shell's CD-ROM driver (run addresses), its state words, the
// dispatch tables and names that come with the shell image, and the drive's registers.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/io_registers.h"  // the I/O registers several areas drive
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi::shell {

// ---- Routines and the shared tails handlers jump to ----
inline constexpr u32 kCdReadStart = 0x80030C84;
inline constexpr u32 kCdStart = 0x80030D18;
inline constexpr u32 kCdGaveUp = 0x80030D50;
inline constexpr u32 kCdFound = 0x80030D80;
inline constexpr u32 kCdState15 = 0x80030D98;
inline constexpr u32 kCdRetryTimer = 0x80030E08;   // the poll's step 3
inline constexpr u32 kCdPollReturn = 0x80030E78;
inline constexpr u32 kCdTransferCheck = 0x80030E9C;
inline constexpr u32 kCdGetIdSend = 0x80030EE0;
inline constexpr u32 kCdRestart = 0x80030EEC;      // frame given back, then the start
inline constexpr u32 kCdService = 0x80030F10;
inline constexpr u32 kCdDataReady = 0x80030F84;
inline constexpr u32 kCdStateTail = 0x80030FC8;    // v0 stored as the state
inline constexpr u32 kCdCompleteDispatch = 0x80030FD0;
inline constexpr u32 kCdCompleteState1 = 0x80031014;
inline constexpr u32 kCdCommandTail = 0x80031030;  // v1 written as the command
inline constexpr u32 kCdCompleteState2 = 0x80031038;
inline constexpr u32 kCdGetTnSend = 0x80031048;
inline constexpr u32 kCdCompleteState4 = 0x80031058;
inline constexpr u32 kCdCompleteState9 = 0x80031094;
inline constexpr u32 kCdIdentifyFailed = 0x800310FC;  // state 1 and retry timer 1
inline constexpr u32 kCdWaitTail = 0x80031104;        // v0 stored as the retry timer
inline constexpr u32 kCdRecordCompare = 0x800311B8;
inline constexpr u32 kCdCompleteState13 = 0x80031260;
inline constexpr u32 kCdScanHead = 0x80031280;
inline constexpr u32 kCdScanFinish = 0x80031298;
inline constexpr u32 kCdAckDispatch = 0x800312A0;
inline constexpr u32 kCdOneByte = 0x800312D4;
inline constexpr u32 kCdAckState3 = 0x800312EC;
inline constexpr u32 kCdAckState5 = 0x80031310;
inline constexpr u32 kCdAckState6 = 0x80031344;
inline constexpr u32 kCdReadNSend = 0x80031358;  // v0 stored as the state, then ReadN
inline constexpr u32 kCdAckState10 = 0x80031368;
inline constexpr u32 kCdStop = 0x80031380;
inline constexpr u32 kCdError = 0x80031388;

// ---- State words (the shell's zeroed work area) ----
inline constexpr u32 kCdBase = 0x80040000;
inline constexpr u32 kCdState = 0x80043D8C;
inline constexpr u32 kCdSector = 0x80043D90;   // 2048 bytes
inline constexpr u32 kCdSectorEnd = 0x80044590;
inline constexpr u32 kCdErrors = 0x80044590;
inline constexpr u32 kCdWait = 0x80044594;

// ---- Shell image data ----
inline constexpr u32 kCdTypeTable = 0x800435B4;      // types 1-5
inline constexpr u32 kCdCompleteTable = 0x800435C8;  // states 1-13
inline constexpr u32 kCdAckTable = 0x800435FC;       // states 1-10
inline constexpr u32 kBootName9 = 0x800434E8;        // compared over 9 characters
inline constexpr u32 kBootName12 = 0x800434F4;       // compared over 12 characters

// ---- The drive, DMA channel 3 and the memory control words ----
using virezazi::kCdIndex;
inline constexpr u32 kCdCommand = 0x1F801801;   // index 0; responses when read
inline constexpr u32 kCdResponse = 0x1F801801;
inline constexpr u32 kCdParameter = 0x1F801802;  // index 0
inline constexpr u32 kCdEnable = 0x1F801802;     // index 1
inline constexpr u32 kCdRequest = 0x1F801803;    // index 0
inline constexpr u32 kCdFlags = 0x1F801803;      // index 1
using virezazi::kCdBusDelay;
inline constexpr u32 kCdCommonDelay = 0x1F801020;
inline constexpr u32 kDma3Address = 0x1F8010B0;
inline constexpr u32 kDma3Block = 0x1F8010B4;
inline constexpr u32 kDma3Control = 0x1F8010B8;
inline constexpr u32 kDmaControl = 0x1F8010F0;
inline constexpr u32 kDmaInterrupt = 0x1F8010F4;

// ---- Commands ----
using virezazi::kCdSetloc;
using virezazi::kCdReadN;
using virezazi::kCdPause;
inline constexpr u32 kCdInit = 0x0A;
using virezazi::kCdSetmode;
inline constexpr u32 kCdGetTn = 0x13;
inline constexpr u32 kCdGetId = 0x1A;

// The kernel's bounded string compare (A0:18h).
inline constexpr u32 kKernelCallA0 = kernel_calls::kA0Vector;
inline constexpr u32 kStrncmpCall = kernel_calls::bios_strncmp.number;

} // namespace virezazi::shell
