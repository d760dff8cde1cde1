// Guest addresses of the game library's CD code: the drive engine (its interrupt handler with
// the five cause handlers, the command issue and its two waits, the CD-audio volume write)
// and the library's entry points above it (commands with retries, state, callbacks and
// message level, name lookups, the wait forwarders, start-up, reset, audio mix, transfer and
// the conversions between sector numbers and disc positions); the engine's variables,
// tables and messages in the game image, and the routines of the library's read layer and of
// the interrupt manager that they call by address (whose own names come from its headers).
// Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/kit/guest_values.h"
#include "runtime/platform/psx_types.h"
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
using kit::kCdEventClass;
inline constexpr u32 kCdEventSyncSpec = 0x20;
inline constexpr u32 kCdEventReadySpec = 0x40;
inline constexpr u32 kCdDmaChannel = 3;

// ---- Drive commands the library issues itself ----
inline constexpr u32 kCdCmdGetStat = 1;
inline constexpr u32 kCdCmdSetloc = 2;
inline constexpr u32 kCdCmdSetmode = 14;

// ---- The drive's start-up, its interrupt-time driver and the read layer's transfers ----
// The flush: every pending response acknowledged, the states idle, index 0, no request.
#define GAME_ENTRY_kCdDriveReset GAME_AT(800D0434)
inline constexpr u32 kCdDriveReset = GAME_ENTRY(kCdDriveReset);
#define GAME_ENTRY_kCdAudioPathSetUp GAME_AT(800D0514)
inline constexpr u32 kCdAudioPathSetUp = GAME_ENTRY(kCdAudioPathSetUp);   // v0 = 0
#define GAME_ENTRY_kCdLightReset GAME_AT(800D0608)
inline constexpr u32 kCdLightReset = GAME_ENTRY(kCdLightReset);       // the hook-up alone
#define GAME_ENTRY_kCdFullReset GAME_AT(800D0658)
inline constexpr u32 kCdFullReset = GAME_ENTRY(kCdFullReset);        // v0 = 0 started, -1 not
// The wait for the end of a DMA channel 3 transfer (a0 mode: 0 waits, else tests once;
// v0 = 0 idle, 1 busy, -1 timed out): one body entered at its start, its loop head, its
// time-out's second half, the result's clear and its test.
#define GAME_ENTRY_kCdDmaWaitBody GAME_AT(800D0844)
inline constexpr u32 kCdDmaWaitBody = GAME_ENTRY(kCdDmaWaitBody);
#define GAME_ENTRY_kCdDmaWaitPass GAME_AT(800D08A4)
inline constexpr u32 kCdDmaWaitPass = GAME_ENTRY(kCdDmaWaitPass);
#define GAME_ENTRY_kCdDmaWaitTimeOut GAME_AT(800D0944)
inline constexpr u32 kCdDmaWaitTimeOut = GAME_ENTRY(kCdDmaWaitTimeOut);
#define GAME_ENTRY_kCdDmaWaitGoOn GAME_AT(800D095C)
inline constexpr u32 kCdDmaWaitGoOn = GAME_ENTRY(kCdDmaWaitGoOn);
#define GAME_ENTRY_kCdDmaWaitTest GAME_AT(800D0960)
inline constexpr u32 kCdDmaWaitTest = GAME_ENTRY(kCdDmaWaitTest);
inline constexpr u32 kCdDmaWaitFrame = 48;             // s0-s3 from +24, ra +40
#define GAME_ENTRY_kCdSectorTransfer GAME_AT(800D09B0)
inline constexpr u32 kCdSectorTransfer = GAME_ENTRY(kCdSectorTransfer);   // a0 destination, a1 words; v0 = 0
#define GAME_ENTRY_kCdSetSettingWord GAME_AT(800D0AB0)
inline constexpr u32 kCdSetSettingWord = GAME_ENTRY(kCdSetSettingWord);   // a0 the value
// The multi-sector read: its data callback (a0 event kind, a1 the result bytes), its
// (re)start (a0 non-zero a restart; v0 the sectors to come or -1), its request (a0 sectors,
// a1 destination, a2 drive mode; v0 1 started, 0 not) and its sync (a0 mode: 0 blocks, else
// one pass; a1 8 result bytes or 0; v0 the sectors to come, 0 done, -1 timed out).
#define GAME_ENTRY_kCdReadData GAME_AT(800D0BA0)
inline constexpr u32 kCdReadData = GAME_ENTRY(kCdReadData);
inline constexpr u32 kCdReadDataFrame = 48;            // 12-byte header +16, s0 +32, s1 +36, ra +40
#define GAME_ENTRY_kCdReadStart GAME_AT(800D0DC4)
inline constexpr u32 kCdReadStart = GAME_ENTRY(kCdReadStart);
#define GAME_ENTRY_kCdReadRequest GAME_AT(800D0F9C)
inline constexpr u32 kCdReadRequest = GAME_ENTRY(kCdReadRequest);
#define GAME_ENTRY_kCdReadSync GAME_AT(800D10A4)
inline constexpr u32 kCdReadSync = GAME_ENTRY(kCdReadSync);
// Its words.
inline constexpr u32 kCdReadTotal = 0x800DA370;
inline constexpr u32 kCdReadBase = 0x800DA374;
inline constexpr u32 kCdReadDest = 0x800DA378;
inline constexpr u32 kCdReadMode = 0x800DA37C;
inline constexpr u32 kCdReadSectorWords = 0x800DA380;  // 512, 585 or 582
inline constexpr u32 kCdReadRemaining = 0x800DA384;    // negative: a restart is due
inline constexpr u32 kCdReadLastTime = 0x800DA388;
inline constexpr u32 kCdReadStartTime = 0x800DA38C;
inline constexpr u32 kCdReadNextSector = 0x800DA390;
inline constexpr u32 kCdReadSavedSync = 0x800DA394;
inline constexpr u32 kCdReadSavedReady = 0x800DA398;
inline constexpr u32 kCdReadTimeLimit = 1200;          // vertical syncs from the request
inline constexpr u32 kCdReadStallLimit = 60;           // vertical syncs without a data event
inline constexpr u32 kCdReadWholeSector = 0x20;        // the mode bit the read always sets
inline constexpr u32 kCdReadHeaderText = 0x800C068C;   // puts: a sector not the one expected
inline constexpr u32 kCdReadShellText = 0x800C06A4;    // puts: the shell open
inline constexpr u32 kCdReadRestartText = 0x800C06BC;  // puts: a restart
inline constexpr u32 kCdCmdReadN = 6;
inline constexpr u32 kCdCmdPause = 9;
#define GAME_ENTRY_kCdInterruptDriver GAME_AT(800D0AC0)
inline constexpr u32 kCdInterruptDriver = GAME_ENTRY(kCdInterruptDriver);
inline constexpr u32 kCdInterruptDriverFrame = 32;     // s0 +16, s1 +20, ra +24
#define GAME_ENTRY_kCdSetReadCallback GAME_AT(800D1170)
inline constexpr u32 kCdSetReadCallback = GAME_ENTRY(kCdSetReadCallback);  // a0 callback; v0 the previous
inline constexpr u32 kCdReadCallback = 0x800DA36C;
inline constexpr u32 kCdSettingWord = 0x800DA308;      // written, never read

// Their pointer words and the start-up's record (game image).
inline constexpr u32 kCdSpuBasePtr = 0x800DA338;       // the SPU's registers
inline constexpr u32 kCdStateTable = 0x800DA340;       // 6 words, printed by address
inline constexpr u32 kCdBusConfigPtr = 0x800DA358;     // the CD-ROM's delay/size register
inline constexpr u32 kCdDmaControlPtr = 0x800DA35C;    // DPCR
inline constexpr u32 kCdDma3AddressPtr = 0x800DA360;
inline constexpr u32 kCdDma3BlockPtr = 0x800DA364;
inline constexpr u32 kCdDma3ControlPtr = 0x800DA368;
inline constexpr u32 kCdStateTableText = 0x800C0634;   // its last word
// Their messages, printed by address.
inline constexpr u32 kCdStartText = 0x800C0668;        // puts
inline constexpr u32 kCdStartFormat = 0x800C0674;      // printf: the state table's address
inline constexpr u32 kCdDmaWaitName = 0x800C0680;

// The values they give the bus and the DMA controller.
inline constexpr u32 kCdBusConfigTransfer = 0x00020943;
inline constexpr u32 kCdDelayTransfer = 0x1323;        // the common delay while a sector moves
inline constexpr u32 kCdDelayIdle = 0x1325;
inline constexpr u32 kCdDpcrChannel3 = 0x8000;
inline constexpr u32 kCdDmaOneBlock = 0x10000;
inline constexpr u32 kCdDmaStartToMemory = 0x11000000;
inline constexpr u32 kCdDmaBusy = 0x01000000;
inline constexpr u32 kCdDataFifoNotEmpty = 0x40;
// The drive's start-up commands (with GetStat and Setmode below).
inline constexpr u32 kCdCmdInit = 10;
inline constexpr u32 kCdCmdDemute = 12;
inline constexpr u32 kCdCdromLine = 2;                 // the CD-ROM's interrupt line

// ---- The interrupt manager and vertical sync (their own headers name them) ----
inline constexpr u32 kVsyncCount = 0xFFFFFFFF;  // kVsync's a0: v0 = the vertical-blank count

} // namespace game
