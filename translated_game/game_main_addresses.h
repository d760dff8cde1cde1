// Guest addresses of the game's main loop and its neighbours: the cooperative task scheduler
// on BIOS threads (the four task records and their services), the game's main with its frame
// loop and the root task, the one-time system start-up, the two frame records with the
// vertical-blank callback and its uploads, the soft reset and the drawing-time meter. Shared
// by the routines, their dispatch rows and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/cd_request_addresses.h"  // the CD start-up and reset, `cd_read_state`
#include "translated_game/game_sound_addresses.h"  // the sound start-up and the stops of the restart
#include "translated_game/gpu_addresses.h"  // the library routines the frame code calls
#include "translated_game/gte_addresses.h"  // the GTE start-up
#include "translated_game/interrupt_addresses.h"
#include "translated_game/memory_card_addresses.h"  // the card start-up
#include "translated_game/movie_playback_addresses.h"  // the start-up movie the root task plays
#include "translated_game/object_addresses.h"  // `rng_state` and the seed the root task stores
#include "translated_game/pad_addresses.h"
#include "translated_game/timing_addresses.h"

namespace game {

// ---- Task scheduler ----
#define GAME_ENTRY_kTaskStart GAME_AT(800F7E08)
inline constexpr u32 kTaskStart = GAME_ENTRY(kTaskStart);    // a0 slot, a1 entry
#define GAME_ENTRY_kTaskSleep GAME_AT(800F7ECC)
inline constexpr u32 kTaskSleep = GAME_ENTRY(kTaskSleep);    // a0 frames (low 16 bits)
#define GAME_ENTRY_kTaskExit GAME_AT(800F7F00)
inline constexpr u32 kTaskExit = GAME_ENTRY(kTaskExit);
#define GAME_ENTRY_kTaskKill GAME_AT(800F7F58)
inline constexpr u32 kTaskKill = GAME_ENTRY(kTaskKill);     // a0 slot
#define GAME_ENTRY_kTaskKillAll GAME_AT(800F7FC4)
inline constexpr u32 kTaskKillAll = GAME_ENTRY(kTaskKillAll);
#define GAME_ENTRY_kTaskChain GAME_AT(800F8000)
inline constexpr u32 kTaskChain = GAME_ENTRY(kTaskChain);    // a0 entry
// Where the services go on after their kernel calls.
inline constexpr u32 kTaskStartAfterChain = 0x800F7E78;   // never reached: the chain does not return
inline constexpr u32 kTaskStartAfterEnter = 0x800F7E88;
inline constexpr u32 kTaskStartAfterClose = 0x800F7E94;
inline constexpr u32 kTaskStartArm = 0x800F7E9C;          // the leave's return; the free slot's way
inline constexpr u32 kTaskSleepAfterChange = 0x800F7EF0;  // where a resumed task goes on
inline constexpr u32 kTaskExitAfterEnter = 0x800F7F24;
inline constexpr u32 kTaskExitAfterClose = 0x800F7F30;
inline constexpr u32 kTaskExitAfterLeave = 0x800F7F38;
inline constexpr u32 kTaskExitAfterChange = 0x800F7F44;   // never reached
inline constexpr u32 kTaskKillAfterEnter = 0x800F7F98;
inline constexpr u32 kTaskKillAfterClose = 0x800F7FA4;
inline constexpr u32 kTaskKillDone = 0x800F7FAC;          // the leave's return; the free slot's way
inline constexpr u32 kTaskKillAllAfter0 = 0x800F7FD4;
inline constexpr u32 kTaskKillAllAfter1 = 0x800F7FDC;
inline constexpr u32 kTaskKillAllAfter2 = 0x800F7FE4;
inline constexpr u32 kTaskKillAllAfter3 = 0x800F7FEC;
inline constexpr u32 kTaskChainAfterEnter = 0x800F8018;
inline constexpr u32 kTaskChainAfterClose = 0x800F8030;
inline constexpr u32 kTaskChainAfterLeave = 0x800F8038;
inline constexpr u32 kTaskChainAfterChange = 0x800F8058;  // never reached

// `task_record`: four 80-byte slots from 0x801FC000.
inline constexpr u32 kTaskTable = 0x801FC000;
inline constexpr u32 kTaskRecordBytes = 0x50;
inline constexpr u32 kTaskSlots = 4;
inline constexpr u32 kTaskState = 0x00;         // u16
inline constexpr u32 kTaskWait = 0x02;          // u16
inline constexpr u32 kTaskEntry = 0x04;         // u32
inline constexpr u32 kTaskThread = 0x08;        // u32, the handle OpenThread gave
inline constexpr u32 kTaskStackTop = 0x0C;      // u32
inline constexpr u32 kTaskControlBlock = 0x10;  // u32, written once by the start-up
inline constexpr u32 kTaskGlobalPointer = 0x44; // u32, written by nothing
// `task_current`: the record being served (slot 3's control-block word).
inline constexpr u32 kTaskCurrent = 0x801FC100;
inline constexpr u32 kTaskWalkEnd = 0x801FC140;  // what it holds between walks
inline constexpr u32 kMainThread = 0xFF000000;
// Slot states.
inline constexpr u16 kTaskFree = 0;
inline constexpr u16 kTaskSleeping = 1;
inline constexpr u16 kTaskStartPending = 2;
inline constexpr u16 kTaskEveryFrame = 4;
inline constexpr u16 kTaskRunning = 16;
// The stacks: slot i's top at 0x801FEC00 + 0x400 i.
inline constexpr u32 kTaskStackTop0 = 0x801FEC00;
inline constexpr u32 kTaskStackBytes = 0x400;
// The kernel's pointer to its thread-control-block table, the blocks' size and the saved
// status word the start-up gives the four task threads.
inline constexpr u32 kKernelTcbTableWord = 0x00000110;
inline constexpr u32 kKernelTcbBytes = 0xC0;
inline constexpr u32 kKernelTcbStatus = 0x94;
inline constexpr u32 kTaskThreadStatus = 0x40000404;

// ---- Game main, frame loop and root task ----
#define GAME_ENTRY_kTaskRoot GAME_AT(800F7B8C)
inline constexpr u32 kTaskRoot = GAME_ENTRY(kTaskRoot);
inline constexpr u32 kTaskRootAfterOptions = 0x800F7BC4;
inline constexpr u32 kTaskRootAfterSleep = 0x800F7C30;
inline constexpr u32 kTaskRootAfterMovie = 0x800F7C40;
inline constexpr u32 kTaskRootAfterChain = 0x800F7C60;  // never reached
#define GAME_ENTRY_kGameMain GAME_AT(800F7C6C)
inline constexpr u32 kGameMain = GAME_ENTRY(kGameMain);  // never returns
inline constexpr u32 kMainAfterFirstCall = 0x800F7C84;
inline constexpr u32 kMainAfterStartup = 0x800F7CA8;
inline constexpr u32 kMainAfterTaskStart = 0x800F7CB8;
inline constexpr u32 kMainLoop = 0x800F7CC8;             // one pass per frame
inline constexpr u32 kMainAfterDrawSync = 0x800F7CD0;
inline constexpr u32 kMainAfterVsync = 0x800F7CE4;
inline constexpr u32 kMainAfterResetCheck = 0x800F7CEC;
inline constexpr u32 kMainWalkSlot = 0x800F7CFC;         // the slot walk serves one record
inline constexpr u32 kMainAfterEveryFrameChange = 0x800F7D40;
inline constexpr u32 kMainAfterStartEnter = 0x800F7D50;
inline constexpr u32 kMainAfterOpen = 0x800F7D64;
inline constexpr u32 kMainAfterStartLeave = 0x800F7D70;
inline constexpr u32 kMainAfterStartChange = 0x800F7D84;
inline constexpr u32 kMainWalkNext = 0x800F7DB4;         // a resumed sleeper's return, the next slot
inline constexpr u32 kMainAfterFade = 0x800F7DE4;
inline constexpr u32 kMainAfterLineCount = 0x800F7DEC;

inline constexpr u32 kBootFlag = 0x8015B068;        // byte
inline constexpr u32 kBootFlagPtr = 0x8015B16C;     // u32
inline constexpr u32 kFlipRequest = 0x80171C38;     // byte
inline constexpr u32 kFrameEndLine = 0x801D28F0;    // u16
inline constexpr u32 kOptionBlock = 0x801B28EC;     // 7 x u16
inline constexpr u32 kBootOptionDefaults = 0x80139370;  // 7 x u16
inline constexpr u32 kOptionWords = 7;
// The bytes the root task clears before it hands slot 0 on, in its order (the last is the
// boot sequence's state byte).
inline constexpr u32 kRootClearedBytes[] = {0x801D284C, 0x801D1848, 0x801CF844, 0x801CF840};
inline constexpr u32 kStartupMovieLength = 127;

// Routines of other areas the main loop, the root task and the restart call.
#define GAME_ENTRY_kPaletteFadeApply GAME_AT(8010BA10)
inline constexpr u32 kPaletteFadeApply = GAME_ENTRY(kPaletteFadeApply);  // `palette_fade_apply`
#define GAME_ENTRY_kOptionsInit GAME_AT(801210C4)
inline constexpr u32 kOptionsInit = GAME_ENTRY(kOptionsInit);  // `options_init` (save_entries.cpp)
#define GAME_ENTRY_kSceneTask GAME_AT(800FEA40)
inline constexpr u32 kSceneTask = GAME_ENTRY(kSceneTask);  // `scene_task`, slot 0's task after the root
inline constexpr u32 kMoviePlaying = 0x8015B170;     // byte

// ---- System start-up ----
#define GAME_ENTRY_kSystemStartup GAME_AT(800F806C)
inline constexpr u32 kSystemStartup = GAME_ENTRY(kSystemStartup);
inline constexpr u32 kStartupAfterManager = 0x800F809C;
inline constexpr u32 kStartupAfterGpuReset = 0x800F80A4;
inline constexpr u32 kStartupAfterDebugLevel = 0x800F80AC;
inline constexpr u32 kStartupAfterGte = 0x800F80B4;
inline constexpr u32 kStartupAfterPads = 0x800F80BC;
inline constexpr u32 kStartupAfterCard = 0x800F80C4;
inline constexpr u32 kStartupAfterCd = 0x800F80CC;
inline constexpr u32 kStartupAfterFill = 0x800F80F8;
inline constexpr u32 kStartupAfterFont = 0x800F8104;
inline constexpr u32 kStartupAfterStreamOpen = 0x800F8124;
inline constexpr u32 kStartupAfterStreamSelect = 0x800F812C;
inline constexpr u32 kStartupMarkBuffer = 0x800F8138;    // the timing marks' outer loop
inline constexpr u32 kStartupMark = 0x800F813C;          // one mark
inline constexpr u32 kStartupAfterMarkHeader = 0x800F816C;
inline constexpr u32 kStartupAfterDrawEnv0 = 0x800F81EC;
inline constexpr u32 kStartupAfterDispEnv0 = 0x800F8208;
inline constexpr u32 kStartupAfterClear0 = 0x800F8214;
inline constexpr u32 kStartupAfterDrawEnv1 = 0x800F823C;
inline constexpr u32 kStartupAfterDispEnv1 = 0x800F8258;
inline constexpr u32 kStartupAfterClear1 = 0x800F8264;
inline constexpr u32 kStartupAfterDisplayOn = 0x800F82AC;
inline constexpr u32 kStartupAfterVblankCallback = 0x800F82B8;
inline constexpr u32 kStartupAfterDrawCallback = 0x800F82C4;
inline constexpr u32 kStartupTaskSlot = 0x800F82DC;      // the task slots' loop
inline constexpr u32 kStartupAfterSound = 0x800F8320;
// The VRAM fill of both display buffers, the debug font and text stream.
inline constexpr u32 kStartupFillWidth = 320;
inline constexpr u32 kStartupFillHeight = 480;
inline constexpr u32 kDebugFontX = 320;
inline constexpr u32 kDebugFontY = 256;
inline constexpr u32 kDebugStreamArea[] = {32, 16, 256, 200};
inline constexpr u32 kDebugStreamCharacters = 512;

// ---- Frame records and the vertical-blank callback ----
#define GAME_ENTRY_kVblankCallback GAME_AT(800F84E8)
inline constexpr u32 kVblankCallback = GAME_ENTRY(kVblankCallback);
inline constexpr u32 kVblankAfterDispEnv = 0x800F853C;
inline constexpr u32 kVblankAfterDrawEnv = 0x800F8544;
inline constexpr u32 kVblankAfterPalettes = 0x800F854C;
inline constexpr u32 kVblankAfterUploads = 0x800F8554;
inline constexpr u32 kVblankAfterDraw = 0x800F8588;
inline constexpr u32 kVblankAfterClear = 0x800F85D8;
inline constexpr u32 kVblankSweep = 0x800F85E0;           // no flip, or after it
inline constexpr u32 kVblankSweepVoice = 0x800F85EC;      // one voice of the sweep
inline constexpr u32 kVblankAfterStatus = 0x800F85F8;
inline constexpr u32 kVblankAfterKeyOff = 0x800F8610;     // the next voice
inline constexpr u32 kVblankAfterTick = 0x800F862C;
inline constexpr u32 kVblankAfterPads = 0x800F8634;
#define GAME_ENTRY_kPaletteUpload GAME_AT(800F83AC)
inline constexpr u32 kPaletteUpload = GAME_ENTRY(kPaletteUpload);
inline constexpr u32 kPaletteUploadAfterSource = 0x800F83E0;
inline constexpr u32 kPaletteUploadAfterFaded = 0x800F8414;
#define GAME_ENTRY_kVramUploadFlush GAME_AT(800F8424)
inline constexpr u32 kVramUploadFlush = GAME_ENTRY(kVramUploadFlush);
inline constexpr u32 kVramUploadRequest = 0x800F8460;     // one request
inline constexpr u32 kVramUploadAfterLoad = 0x800F849C;
inline constexpr u32 kVramUploadDone = 0x800F84BC;

// `frame_record`: two of 160 bytes; the drawing environment at +0, the display environment
// at +0x5C, the 12-entry ordering table at +0x70.
inline constexpr u32 kFrameRecord0 = 0x801CF3FC;
inline constexpr u32 kFrameRecord1 = 0x801CF49C;
inline constexpr u32 kFrameRecordBytes = 160;
inline constexpr u32 kFrameDispEnv = 0x5C;
inline constexpr u32 kFrameOrderingTable = 0x70;
inline constexpr u32 kFrameTableEntries = 12;
inline constexpr u32 kFrameBackgroundFlag = 0x18;  // byte of the drawing environment
inline constexpr u32 kFrameBackRed = 0x19;         // then green, blue
inline constexpr u32 kFrameIndex = 0x80162A8C;     // signed byte
inline constexpr u32 kFrameCurrent = 0x80170334;   // u32
inline constexpr u32 kFrameCounter = 0x8016D298;   // u32
inline constexpr u32 kBackRed = 0x801B29A8;
inline constexpr u32 kBackGreen = 0x801B2978;
inline constexpr u32 kBackBlue = 0x801B2964;
inline constexpr u32 kVramUploadList = 0x80171038;  // 256 x 12 bytes
inline constexpr u32 kVramUploadCount = 0x8016D29C; // byte
inline constexpr u32 kVramRequestBytes = 12;        // source +0, x +4, y +6, width +8, height +10
inline constexpr u32 kVoiceBitTable = 0x80139570;   // entry i = 1 << i
inline constexpr u32 kSweptVoices = 23;
inline constexpr u32 kVoiceRunDown = 3;             // keyed on, envelope level 0
// The palettes: the source block to VRAM rows 480-487, the faded one to 488-495.
inline constexpr u32 kPaletteSource = 0x80158F64;
inline constexpr u32 kPaletteFaded = 0x8015D230;
inline constexpr u32 kPaletteSourceY = 480;
inline constexpr u32 kPaletteFadedY = 488;
inline constexpr u32 kPaletteWidth = 256;
inline constexpr u32 kPaletteRows = 8;
// `pad_words`: held, held at the previous blank, newly pressed; pad 2 eight bytes on.
inline constexpr u32 kPad1Held = 0x801B2954;
inline constexpr u32 kPad1Previous = 0x801B2956;
inline constexpr u32 kPad1Pressed = 0x801B2958;
inline constexpr u32 kPad2Held = 0x801B295C;
inline constexpr u32 kPad2Previous = 0x801B295E;
inline constexpr u32 kPad2Pressed = 0x801B2960;

// ---- Soft reset ----
#define GAME_ENTRY_kSoftResetCheck GAME_AT(800F8864)
inline constexpr u32 kSoftResetCheck = GAME_ENTRY(kSoftResetCheck);
inline constexpr u32 kSoftResetAfterRestart = 0x800F888C;
#define GAME_ENTRY_kGameRestart GAME_AT(800F834C)
inline constexpr u32 kGameRestart = GAME_ENTRY(kGameRestart);
inline constexpr u32 kRestartAfterStreamReset = 0x800F8374;
inline constexpr u32 kRestartAfterKillAll = 0x800F837C;
inline constexpr u32 kRestartAfterBgmStop = 0x800F8384;
inline constexpr u32 kRestartAfterSfxStop = 0x800F838C;
inline constexpr u32 kRestartAfterTaskStart = 0x800F839C;
inline constexpr u32 kResetHoldCount = 0x8015E238;  // byte
inline constexpr u32 kResetChord = 0x0900;          // Select + Start
inline constexpr u32 kResetHoldFrames = 120;        // a count above it restarts

// ---- Drawing-time meter ----
#define GAME_ENTRY_kDrawDoneCallback GAME_AT(800F86A8)
inline constexpr u32 kDrawDoneCallback = GAME_ENTRY(kDrawDoneCallback);
inline constexpr u32 kDrawDoneAfterCount = 0x800F86B8;
#define GAME_ENTRY_kTimingMeterDraw GAME_AT(800F86D0)
inline constexpr u32 kTimingMeterDraw = GAME_ENTRY(kTimingMeterDraw);
inline constexpr u32 kMeterAfterMark0 = 0x800F87A4;
inline constexpr u32 kMeterAfterMark1 = 0x800F8844;  // and the switch-off's way out
inline constexpr u32 kTimingMeterOn = 0x8018FC3C;   // byte
inline constexpr u32 kDrawEndLine = 0x801D28F4;     // u16
inline constexpr u32 kTimingMarks = 0x801B125C;     // buffer b, mark k at +40b + 20k
inline constexpr u32 kTimingMarkBytes = 20;
inline constexpr u32 kTimingMarkBufferBytes = 40;
inline constexpr u32 kFrameLines = 262;
inline constexpr u32 kMeterTableEntry = 10;         // linked after entry 10
inline constexpr u8 kMarkColour = 128;

// ---- Routines of the SDK this area calls ----
// The vertical-sync wait (kVsync: a0 0 waits, 1 the line count), the callback manager's
// install and vertical-blank setter (kInstallCallbackManager, kSetVblankCallback), the
// controllers' start and read (kPadStart, kPadRead: v0 1 = pressed), the GPU library's
// routines (gpu_addresses.h) and the GTE's start-up (kGteStartUp, gte_addresses.h) are in
// their areas' headers.
inline constexpr u32 kOpenThreadStub = 0x800D66B4;     // a0 entry, a1 stack, a2 gp; v0 handle
inline constexpr u32 kCloseThreadStub = 0x800D66C4;    // a0 handle
inline constexpr u32 kChangeThreadStub = 0x800D66D4;   // a0 handle

} // namespace game
