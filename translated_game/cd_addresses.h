// Guest addresses of the game library's CD code: the drive engine (its interrupt handler with
// the five cause handlers, the command issue and its two waits, the CD-audio volume write)
// and the library's entry points above it (commands with retries, state, callbacks and
// message level, name lookups, the wait forwarders, start-up, reset, audio mix, transfer and
// the conversions between sector numbers and disc positions); the engine's variables,
// tables and messages in the game image, and the routines of the library's read layer and of
// the interrupt manager that they call by address (whose own names come from its headers).
// Shared by the routines and their tests.
#pragma once

#include "runtime/core/game_entries.h"
#include "runtime/core/psx_types.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/timing_addresses.h"

namespace game {

// ---- The drive engine ----
// The interrupt handler: at most one controller interrupt taken per call; v0 = event bits.
#define GAME_ENTRY_kCdIrqHandler GAME_AT(800CF4A0)
inline constexpr u32 kCdIrqHandler = GAME_ENTRY(kCdIrqHandler);
inline constexpr u32 kCdIrqHandlerBytes = 0x578;
// Its cause handlers, reached by a jump through `cd_cause_table` (cause 1-5 in this order).
#define GAME_ENTRY_kCdCauseDataReady GAME_AT(800CF844)
inline constexpr u32 kCdCauseDataReady = GAME_ENTRY(kCdCauseDataReady);
#define GAME_ENTRY_kCdCauseComplete GAME_AT(800CF7F8)
inline constexpr u32 kCdCauseComplete = GAME_ENTRY(kCdCauseComplete);
#define GAME_ENTRY_kCdCauseAcknowledge GAME_AT(800CF6F8)
inline constexpr u32 kCdCauseAcknowledge = GAME_ENTRY(kCdCauseAcknowledge);
#define GAME_ENTRY_kCdCauseDataEnd GAME_AT(800CF8C8)
inline constexpr u32 kCdCauseDataEnd = GAME_ENTRY(kCdCauseDataEnd);
#define GAME_ENTRY_kCdCauseDiskError GAME_AT(800CF950)
inline constexpr u32 kCdCauseDiskError = GAME_ENTRY(kCdCauseDiskError);
inline constexpr u32 kCdIrqFrame = 48;           // ra +40, s1 +36, s0 +32
inline constexpr u32 kCdIrqFrameCause = 16;      // byte
inline constexpr u32 kCdIrqFrameResponse = 24;   // 8 bytes
// Event bits the handler returns.
inline constexpr u32 kCdEventAckFirst = 1;       // acknowledged, a completion to come
inline constexpr u32 kCdEventSync = 2;           // a command event
inline constexpr u32 kCdEventReady = 4;          // a data event

// The completion wait (a0 mode: 0 waits, else looks once; a1 8-byte result or 0).
#define GAME_ENTRY_kCdSyncWait GAME_AT(800CFA18)
inline constexpr u32 kCdSyncWait = GAME_ENTRY(kCdSyncWait);
inline constexpr u32 kCdSyncWaitBytes = 0x280;
inline constexpr u32 kCdSyncWaitFrame = 56;
// The readiness wait (arguments as the completion wait's).
#define GAME_ENTRY_kCdReadyWait GAME_AT(800CFC98)
inline constexpr u32 kCdReadyWait = GAME_ENTRY(kCdReadyWait);
inline constexpr u32 kCdReadyWaitBytes = 0x2CC;
inline constexpr u32 kCdReadyWaitFrame = 64;
// The command issue (a0 command, a1 parameter bytes or 0, a2 8-byte result or 0, a3 no-wait).
#define GAME_ENTRY_kCdIssue GAME_AT(800CFF64)
inline constexpr u32 kCdIssue = GAME_ENTRY(kCdIssue);
inline constexpr u32 kCdIssueBytes = 0x448;
inline constexpr u32 kCdIssueFrame = 80;
inline constexpr u32 kCdIssueMissingParameters = 0xFFFFFFFE;  // v0 -2
// The CD-audio volume write (a0 4-byte volume record).
#define GAME_ENTRY_kCdVolumeWrite GAME_AT(800D03AC)
inline constexpr u32 kCdVolumeWrite = GAME_ENTRY(kCdVolumeWrite);
inline constexpr u32 kCdVolumeWriteBytes = 0x88;

// Every wait gives up after this many vertical blanks, or at a pass whose counter is above
// the pass limit.
inline constexpr u32 kCdWaitBlanks = 960;
inline constexpr u32 kCdWaitPassLimit = 0x3C0000;
// A wait's frame word sp+16: the fifth argument of the time-out message.

// ---- The engine's variables (game image) ----
// `cd_reg_ptrs`: the addresses of the controller's four byte registers, then the common
// delay register's (used by the read layer's reset).
inline constexpr u32 kCdRegPtr0 = 0x800DA324;    // index/status
inline constexpr u32 kCdRegPtr1 = 0x800DA328;    // command/response
inline constexpr u32 kCdRegPtr2 = 0x800DA32C;    // parameter/interrupt enable
inline constexpr u32 kCdRegPtr3 = 0x800DA330;    // request/interrupt flag
inline constexpr u32 kCdDelayRegPtr = 0x800DA334;
inline constexpr u32 kCdSyncState = 0x800DA33C;  // byte: 0 none yet, 2 complete, 3 acknowledged, 5 error
inline constexpr u32 kCdReadyState = 0x800DA33D; // byte: 0 none, 1 data ready, 4 data end, 5 error
inline constexpr u32 kCdEndState = 0x800DA33E;   // byte: 0 none, 4 data end
inline constexpr u32 kCdSyncResult = 0x800F0D40; // 8 bytes each
inline constexpr u32 kCdReadyResult = 0x800F0D48;
inline constexpr u32 kCdEndResult = 0x800F0D50;
inline constexpr u32 kCdResultBytes = 8;
inline constexpr u32 kCdSyncCallback = 0x800DA060;
inline constexpr u32 kCdReadyCallback = 0x800DA064;
inline constexpr u32 kCdDebugLevel = 0x800DA06C;
inline constexpr u32 kCdLastStatus = 0x800DA070;     // word; its low byte is the drive status
inline constexpr u32 kCdLastResponse1 = 0x800DA074;
inline constexpr u32 kCdShellOpenCount = 0x800DA078;
inline constexpr u32 kCdLastSetloc = 0x800DA07C;     // 4 bytes
inline constexpr u32 kCdMode = 0x800DA080;           // byte
inline constexpr u32 kCdCommand = 0x800DA081;        // byte
inline constexpr u32 kCdWaitDeadline = 0x800F0D58;
inline constexpr u32 kCdWaitPolls = 0x800F0D5C;
inline constexpr u32 kCdWaitName = 0x800F0D60;

// Drive status bits.
inline constexpr u32 kCdStatusErrorBits = 0x1D;  // error, seek error, ID error, shell open
inline constexpr u32 kCdStatusShellOpen = 0x10;

// ---- The engine's tables (game image, words) ----
inline constexpr u32 kCdCommandNames = 0x800DA084;     // by command number (32)
inline constexpr u32 kCdStateNames = 0x800DA104;       // by state value (8)
inline constexpr u32 kCdCmdHasComplete = 0x800DA124;   // by command number (32 each)
inline constexpr u32 kCdCmdClearsReady = 0x800DA1A4;
inline constexpr u32 kCdCmdAckStatus = 0x800DA224;
inline constexpr u32 kCdCmdParamCount = 0x800DA2A4;
inline constexpr u32 kCdCmdPositionFirst = 0x800D9FE0;
inline constexpr u32 kCdCommandSlots = 32;
inline constexpr u32 kCdStateSlots = 8;
inline constexpr u32 kCdCauseTable = 0x800C05EC;       // five entries, cause 1-5
inline constexpr u32 kCdCauses = 5;

// ---- Messages (game image), printed by address ----
inline constexpr u32 kCdDiskErrorText = 0x800C05A4;      // puts, cause 5
inline constexpr u32 kCdDiskErrorFormat = 0x800C05B0;    // printf: command name, status, response 1
inline constexpr u32 kCdUnknownCauseText = 0x800C05CC;   // puts
inline constexpr u32 kCdUnknownCauseFormat = 0x800C05E0; // printf: the cause
inline constexpr u32 kCdTimeOutText = 0x800C0578;        // puts
inline constexpr u32 kCdTimeOutFormat = 0x800C0588;      // printf: wait, command, sync and ready state names
inline constexpr u32 kCdSyncWaitName = 0x800C0600;
inline constexpr u32 kCdReadyWaitName = 0x800C0608;
inline constexpr u32 kCdTraceFormat = 0x800C0614;        // printf: command name (debug level 2)
inline constexpr u32 kCdMissingParamsFormat = 0x800C061C;// printf: command name (debug level 1)
inline constexpr u32 kCdIssueName = 0x800C062C;
inline constexpr u32 kCdStartUpFailedText = 0x800C041C;  // printf, after the fifth failed reset
inline constexpr u32 kCdUnknownName = 0x800C0434;        // a name lookup's answer out of range

// ---- The library's entry points ----
// Commands with retries (a0 command, a1 parameter bytes or 0, a2 result buffer or 0):
// v0 = 1 accepted (and, for the last, completed), 0 after four failed attempts.
#define GAME_ENTRY_kCdRetry GAME_AT(800CEEE8)
inline constexpr u32 kCdRetry = GAME_ENTRY(kCdRetry);
#define GAME_ENTRY_kCdRetryNoWait GAME_AT(800CF020)
inline constexpr u32 kCdRetryNoWait = GAME_ENTRY(kCdRetryNoWait);  // no result buffer; returns once written
#define GAME_ENTRY_kCdRetryComplete GAME_AT(800CF14C)
inline constexpr u32 kCdRetryComplete = GAME_ENTRY(kCdRetryComplete);
inline constexpr u32 kCdRetryAttempts = 4;
inline constexpr u32 kCdRetryFrame = 56;
inline constexpr u32 kCdRetryShortFrame = 48;
// State, callbacks, message level.
#define GAME_ENTRY_kCdGetStatus GAME_AT(800CED2C)
inline constexpr u32 kCdGetStatus = GAME_ENTRY(kCdGetStatus);        // v0 = the last drive status byte
#define GAME_ENTRY_kCdGetMode GAME_AT(800CED3C)
inline constexpr u32 kCdGetMode = GAME_ENTRY(kCdGetMode);
#define GAME_ENTRY_kCdGetCommand GAME_AT(800CED4C)
inline constexpr u32 kCdGetCommand = GAME_ENTRY(kCdGetCommand);
#define GAME_ENTRY_kCdGetSetlocAddress GAME_AT(800CED5C)
inline constexpr u32 kCdGetSetlocAddress = GAME_ENTRY(kCdGetSetlocAddress); // v0 = kCdLastSetloc
#define GAME_ENTRY_kCdSetDebugLevel GAME_AT(800CEDF8)
inline constexpr u32 kCdSetDebugLevel = GAME_ENTRY(kCdSetDebugLevel);    // a0 level; v0 the previous
#define GAME_ENTRY_kCdSetSyncCallback GAME_AT(800CEEB8)
inline constexpr u32 kCdSetSyncCallback = GAME_ENTRY(kCdSetSyncCallback);  // a0 callback; v0 the previous
#define GAME_ENTRY_kCdSetReadyCallback GAME_AT(800CEED0)
inline constexpr u32 kCdSetReadyCallback = GAME_ENTRY(kCdSetReadyCallback);
#define GAME_ENTRY_kCdCommandName GAME_AT(800CEE10)
inline constexpr u32 kCdCommandName = GAME_ENTRY(kCdCommandName);      // a0 command; v0 its name
#define GAME_ENTRY_kCdStateName GAME_AT(800CEE44)
inline constexpr u32 kCdStateName = GAME_ENTRY(kCdStateName);        // a0 state; v0 its name
inline constexpr u32 kCdCommandNamesKnown = 28;
inline constexpr u32 kCdStateNamesKnown = 7;
#define GAME_ENTRY_kCdSyncWaitEntry GAME_AT(800CEE78)
inline constexpr u32 kCdSyncWaitEntry = GAME_ENTRY(kCdSyncWaitEntry);    // forwarders to the two waits
#define GAME_ENTRY_kCdReadyWaitEntry GAME_AT(800CEE98)
inline constexpr u32 kCdReadyWaitEntry = GAME_ENTRY(kCdReadyWaitEntry);
// Start-up, default callbacks, reset, audio mix, transfer, positions.
#define GAME_ENTRY_kCdStartUp GAME_AT(800CEC24)
inline constexpr u32 kCdStartUp = GAME_ENTRY(kCdStartUp);          // v0 = 1 started, 0 failed
inline constexpr u32 kCdStartUpResets = 5;
#define GAME_ENTRY_kCdDefaultSyncCallback GAME_AT(800CECB4)
inline constexpr u32 kCdDefaultSyncCallback = GAME_ENTRY(kCdDefaultSyncCallback);
#define GAME_ENTRY_kCdDefaultReadyCallback GAME_AT(800CECDC)
inline constexpr u32 kCdDefaultReadyCallback = GAME_ENTRY(kCdDefaultReadyCallback);
#define GAME_ENTRY_kCdDefaultReadCallback GAME_AT(800CED04)
inline constexpr u32 kCdDefaultReadCallback = GAME_ENTRY(kCdDefaultReadCallback);
#define GAME_ENTRY_kCdReset GAME_AT(800CED6C)
inline constexpr u32 kCdReset = GAME_ENTRY(kCdReset);            // a0 mode 0, 1 (with the audio path) or 2 (light)
inline constexpr u32 kCdResetLight = 2;
inline constexpr u32 kCdResetWithAudio = 1;
#define GAME_ENTRY_kCdInterfaceReset GAME_AT(800CEDD8)
inline constexpr u32 kCdInterfaceReset = GAME_ENTRY(kCdInterfaceReset);   // forwarder
#define GAME_ENTRY_kCdMix GAME_AT(800CF290)
inline constexpr u32 kCdMix = GAME_ENTRY(kCdMix);              // a0 mixing record; v0 = 1
#define GAME_ENTRY_kCdTransfer GAME_AT(800CF2B4)
inline constexpr u32 kCdTransfer = GAME_ENTRY(kCdTransfer);         // a0 destination, a1 words; v0 = 1 done
#define GAME_ENTRY_kCdSetDmaCallback GAME_AT(800CF2D8)
inline constexpr u32 kCdSetDmaCallback = GAME_ENTRY(kCdSetDmaCallback);   // a0 callback of DMA channel 3
#define GAME_ENTRY_kCdDmaWait GAME_AT(800CF2FC)
inline constexpr u32 kCdDmaWait = GAME_ENTRY(kCdDmaWait);          // forwarder, a0 mode
#define GAME_ENTRY_kCdSectorToPosition GAME_AT(800CF31C)
inline constexpr u32 kCdSectorToPosition = GAME_ENTRY(kCdSectorToPosition); // a0 sector, a1 3-byte position; v0 = a1
#define GAME_ENTRY_kCdPositionToSector GAME_AT(800CF420)
inline constexpr u32 kCdPositionToSector = GAME_ENTRY(kCdPositionToSector); // a0 position; v0 = sector
inline constexpr u32 kCdPositionSectorOffset = 150;    // sector 0 lies at 00:02:00
inline constexpr u32 kCdFramesPerSecond = 75;
// The events the default callbacks deliver: (class, spec).
inline constexpr u32 kCdEventClass = 0xF0000003;
inline constexpr u32 kCdEventSyncSpec = 0x20;
inline constexpr u32 kCdEventReadySpec = 0x40;
inline constexpr u32 kCdDmaChannel = 3;

// ---- Drive commands the library issues itself ----
inline constexpr u32 kCdCmdGetStat = 1;
inline constexpr u32 kCdCmdSetloc = 2;
inline constexpr u32 kCdCmdSetmode = 14;

// ---- The read layer's routines (called by address) ----
inline constexpr u32 kCdDriveReset = 0x800D0434;       // after a wait's time-out
inline constexpr u32 kCdAudioPathSetUp = 0x800D0514;
inline constexpr u32 kCdLightReset = 0x800D0608;
inline constexpr u32 kCdFullReset = 0x800D0658;
inline constexpr u32 kCdDmaWaitBody = 0x800D0844;
inline constexpr u32 kCdSectorTransfer = 0x800D09B0;   // a0 destination, a1 words
inline constexpr u32 kCdInterruptDriver = 0x800D0AC0;
inline constexpr u32 kCdSetReadCallback = 0x800D1170;  // a0 callback; v0 the previous
inline constexpr u32 kCdReadCallback = 0x800DA36C;

// ---- The interrupt manager and vertical sync (their own headers name them) ----
inline constexpr u32 kVsyncCount = 0xFFFFFFFF;  // kVsync's a0: v0 = the vertical-blank count

} // namespace game
