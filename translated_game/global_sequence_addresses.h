// Guest addresses of the global sequence (`seq_state_run` is kGameOver of game_mode_addresses.h,
// its state byte kSceneSubstate and the top-level state it ends with kSceneState of
// scene_addresses.h), its three-entry menu, the two-entry title menu (kBetweenStages), the
// menu screen objects and their drawing, the card menu's start from the menus, the post-movie
// sequence (kEndingSequence) with its timed shows, waits and end, the progress reset, and the
// three-state object dispatcher. The single place for these: the routines, their rows and
// their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- The global sequence ----
// `seq_state_run` (kGameOver) falls through into its body with at = kSeqStoreBase, through
// which the body's first store reaches `seq_state` (as the post-movie end's clearing does).
inline constexpr u32 kSeqStoreBase = 0x801D0000;
#define GAME_ENTRY_kGameOverBody GAME_AT(801213E4)
inline constexpr u32 kGameOverBody = GAME_ENTRY(kGameOverBody);
inline constexpr u32 kGameOverLoop = 0x80121400;        // once a frame: the state's handler
inline constexpr u32 kGameOverAfterHandler = 0x80121428;
inline constexpr u32 kGameOverAfterSleep = 0x80121430;
inline constexpr u32 kSeqStateHandlers = 0x801508FC;    // `seq_state_handlers`: 4 routine words
inline constexpr u32 kSeqStates = 4;
inline constexpr u32 kSeqFrame = 0x801585D0;            // `seq_frame`: byte
inline constexpr u32 kMenuSelect = 0x801585CC;          // `menu_select`: byte
// kLivesFloorFlag (save_file_addresses.h) decides the lives byte (kStageVars + kLives) the
// sequence packs.
inline constexpr u8 kSeqLivesWithFlag = 4, kSeqLivesWithoutFlag = 2;

// The three-entry menu: its states and what entry 0 sets.
#define GAME_ENTRY_kMenu3Setup GAME_AT(8012148C)
inline constexpr u32 kMenu3Setup = GAME_ENTRY(kMenu3Setup);            // state 0
#define GAME_ENTRY_kMenu3Input GAME_AT(801215F0)
inline constexpr u32 kMenu3Input = GAME_ENTRY(kMenu3Input);            // state 1
#define GAME_ENTRY_kMenu3InputDown GAME_AT(80121650)
inline constexpr u32 kMenu3InputDown = GAME_ENTRY(kMenu3InputDown);    // v1 the selection, s0 the old one
#define GAME_ENTRY_kMenu3InputSound GAME_AT(80121664)
inline constexpr u32 kMenu3InputSound = GAME_ENTRY(kMenu3InputSound);  // s0 the old selection
#define GAME_ENTRY_kMenu3InputDraw GAME_AT(80121680)
inline constexpr u32 kMenu3InputDraw = GAME_ENTRY(kMenu3InputDraw);
#define GAME_ENTRY_kCardMenuStart GAME_AT(801216F8)
inline constexpr u32 kCardMenuStart = GAME_ENTRY(kCardMenuStart);      // state 2, and the title menu's entry 0
#define GAME_ENTRY_kCardMenuStartPalette GAME_AT(80121788)
inline constexpr u32 kCardMenuStartPalette = GAME_ENTRY(kCardMenuStartPalette);  // a0 the source palette
#define GAME_ENTRY_kMenu3Leave GAME_AT(801217D0)
inline constexpr u32 kMenu3Leave = GAME_ENTRY(kMenu3Leave);            // state 3
#define GAME_ENTRY_kMenu3LeaveEnd GAME_AT(801217E8)
inline constexpr u32 kMenu3LeaveEnd = GAME_ENTRY(kMenu3LeaveEnd);
#define GAME_ENTRY_kMenu3LeaveDraw GAME_AT(801218A8)
inline constexpr u32 kMenu3LeaveDraw = GAME_ENTRY(kMenu3LeaveDraw);
inline constexpr u32 kMenu3Items = 0x801508C4;          // `menu3_items`: 5 entries
inline constexpr u32 kMenu2Items = 0x801508E4;          // `menu2_items`: 4 entries
inline constexpr u32 kMenuItemBytes = 6;                // u16 frame, x, y
inline constexpr u32 kMenu3ItemCount = 5, kMenu2ItemCount = 4;
inline constexpr u32 kMenu3Objects = 6, kMenu2Objects = 5;  // `menu_draw`'s counts
inline constexpr u32 kMenu3CardEntry = 2;
inline constexpr u32 kMenu3LeaveFrames = 31;            // `seq_frame` the end waits for
inline constexpr u8 kTopStateEntry0 = 3, kTopStateOther = 2;
inline constexpr u32 kSoundMenuMove = 20, kSoundMenuConfirm = 63, kSoundMenuSecond = 56;
// What entry 0 sets before play goes on: `stage_vars` (kStageVars) +5 from kSecondPartAreas
// by the stage unless +8 is 0, +6 and +7, and the eight bytes from +12.
inline constexpr u32 kSeqClearedCount = 8;

// ---- The menu screen objects ----
#define GAME_ENTRY_kMenuDataLoad GAME_AT(80121B00)
inline constexpr u32 kMenuDataLoad = GAME_ENTRY(kMenuDataLoad);
#define GAME_ENTRY_kMenuDraw GAME_AT(80121B78)
inline constexpr u32 kMenuDraw = GAME_ENTRY(kMenuDraw);                // a0 the count of objects
#define GAME_ENTRY_kMenuDrawRow GAME_AT(80121C3C)
inline constexpr u32 kMenuDrawRow = GAME_ENTRY(kMenuDrawRow);          // v0 the row, s1 the count
#define GAME_ENTRY_kMenuDrawNext GAME_AT(80121C5C)
inline constexpr u32 kMenuDrawNext = GAME_ENTRY(kMenuDrawNext);        // s0 the record number
#define GAME_ENTRY_kMenuDrawBlink GAME_AT(80121C70)
inline constexpr u32 kMenuDrawBlink = GAME_ENTRY(kMenuDrawBlink);      // v0 `seq_frame`
#define GAME_ENTRY_kMenuDrawQueue GAME_AT(80121C7C)
inline constexpr u32 kMenuDrawQueue = GAME_ENTRY(kMenuDrawQueue);
#define GAME_ENTRY_kMenuDrawStep GAME_AT(80121C88)
inline constexpr u32 kMenuDrawStep = GAME_ENTRY(kMenuDrawStep);
#define GAME_ENTRY_kMenuDrawFinish GAME_AT(80121C9C)
inline constexpr u32 kMenuDrawFinish = GAME_ENTRY(kMenuDrawFinish);
inline constexpr u32 kMenuRequest = 107;
inline constexpr u32 kMenuLoadFormat = 0x800F764C;      // the byte count's format, in the game's data
inline constexpr u8 kCursorBank = 1, kItemBank = 97;
inline constexpr u32 kCursorAnim = 1;
inline constexpr u16 kCursorX = 88, kCursorTop = 88, kCursorRowStep = 32;
inline constexpr u8 kCursorFlip = 0x40;
inline constexpr u32 kFirstEntryRecord = 3, kBlinkRecord = 2;
inline constexpr u8 kSelectedPaletteStep = 2, kBlinkBit = 0x20;

// ---- The card menu's start ----
inline constexpr u32 kCardScreenRequest = 106;

// ---- The post-movie sequence ----
#define GAME_ENTRY_kPostMovieSetup GAME_AT(80121DFC)
inline constexpr u32 kPostMovieSetup = GAME_ENTRY(kPostMovieSetup);    // state 0
#define GAME_ENTRY_kShowFirst GAME_AT(80121F7C)
inline constexpr u32 kShowFirst = GAME_ENTRY(kShowFirst);              // state 1
#define GAME_ENTRY_kShowSecond GAME_AT(801220E0)
inline constexpr u32 kShowSecond = GAME_ENTRY(kShowSecond);            // state 2
#define GAME_ENTRY_kShowThird GAME_AT(801221B8)
inline constexpr u32 kShowThird = GAME_ENTRY(kShowThird);              // state 3
#define GAME_ENTRY_kPostMovieModeWait GAME_AT(8012236C)
inline constexpr u32 kPostMovieModeWait = GAME_ENTRY(kPostMovieModeWait);  // state 4
#define GAME_ENTRY_kPostMoviePause GAME_AT(80122464)
inline constexpr u32 kPostMoviePause = GAME_ENTRY(kPostMoviePause);    // state 5
#define GAME_ENTRY_kPostMoviePauseOne GAME_AT(80122478)
inline constexpr u32 kPostMoviePauseOne = GAME_ENTRY(kPostMoviePauseOne);      // its start, v0 = 1 loaded
#define GAME_ENTRY_kPostMoviePauseStart GAME_AT(8012247C)
inline constexpr u32 kPostMoviePauseStart = GAME_ENTRY(kPostMoviePauseStart);  // v0 = 1
#define GAME_ENTRY_kPostMoviePauseCount GAME_AT(801224A0)
inline constexpr u32 kPostMoviePauseCount = GAME_ENTRY(kPostMoviePauseCount);
#define GAME_ENTRY_kPostMoviePauseExit GAME_AT(801224F4)
inline constexpr u32 kPostMoviePauseExit = GAME_ENTRY(kPostMoviePauseExit);
#define GAME_ENTRY_kPostMovieEnd GAME_AT(80122608)
inline constexpr u32 kPostMovieEnd = GAME_ENTRY(kPostMovieEnd);        // state 6
#define GAME_ENTRY_kPostMovieEndClear GAME_AT(80122680)
inline constexpr u32 kPostMovieEndClear = GAME_ENTRY(kPostMovieEndClear);  // at = kSeqStoreBase
#define GAME_ENTRY_kPostMovieEndExit GAME_AT(801226D4)
inline constexpr u32 kPostMovieEndExit = GAME_ENTRY(kPostMovieEndExit);
#define GAME_ENTRY_kPostMovieMusicWait GAME_AT(80122504)
inline constexpr u32 kPostMovieMusicWait = GAME_ENTRY(kPostMovieMusicWait);  // state 7
#define GAME_ENTRY_kPostMovieHold GAME_AT(801225B8)
inline constexpr u32 kPostMovieHold = GAME_ENTRY(kPostMovieHold);      // state 8
#define GAME_ENTRY_kFxSpawnKind GAME_AT(801226E8)
inline constexpr u32 kFxSpawnKind = GAME_ENTRY(kFxSpawnKind);          // a0 kind, a1 variant
inline constexpr u32 kEndingLoop = 0x80121CEC;          // the runner's frame: the state's handler
inline constexpr u32 kEndingAfterHandler = 0x80121D0C;
inline constexpr u32 kEndingAfterSleep = 0x80121DD4;

// `post_movie_seq`: 10 bytes.
inline constexpr u32 kPostMovieSeq = 0x801585D4;
inline constexpr u32 kPmState = 0, kPmPhase = 1, kPmFlag = 2, kPmSavedItem = 3;  // bytes
inline constexpr u32 kPmFrames = 4, kPmTimer = 6, kPmSteps = 8;                    // halves
inline constexpr u32 kPostMovieSeqBytes = 10;
inline constexpr u32 kPostMovieHandlers = 0x8015090C;   // `post_movie_seq_handlers`: 9 routine words
inline constexpr u32 kPostMovieStates = 9;
inline constexpr u8 kPmStateEnd = 6, kPmStateMusicWait = 7;
inline constexpr u16 kPmSkipButtons = 0x0880;           // Start or Square
inline constexpr u32 kLayer2Step = 38;                  // half of layer 2: the creep's 0/1 step
inline constexpr u32 kEndingRequest = 104;
inline constexpr u32 kEndingMusicVolume = 127;
inline constexpr u8 kCdAudioPlayingBit = 0x02;          // of kCdAudioState: what state 7 waits for

// `show_block`: five bytes the loaded module's show entry (kModuleShow) reads; `show_step` is
// kFollowerPermission (homing_and_burst_addresses.h), `show_item` kScenePhase and `show_cue`
// kScriptCue (metered_object_addresses.h), `show_subitem` kSequenceStep
// (controller_object_addresses.h).
inline constexpr u32 kShowMode = 0x801B29A4;
inline constexpr u32 kShowItemTable = 0x80150930;       // `show_item_table`: bytes by step
struct ShowTiming {
    u16 steps, first_frames, frames;
    u8 next;
};
inline constexpr ShowTiming kShowFirstTiming{6, 480, 480, 5}, kShowSecondTiming{5, 432, 432, 8};
inline constexpr ShowTiming kShowThirdTiming{22, 480, 360, 4};
inline constexpr u16 kShowFirstFxAt = 360, kShowCueAt = 72;
inline constexpr u8 kShowFxKindFrame = 58, kShowFxKindBurst = 38, kShowFxBurstVariant = 64;
inline constexpr u8 kShowFirstEndStep = 13, kShowFirstItem = 4, kShowThirdItem = 7;
inline constexpr u16 kShowDarkFrom = 18, kShowCueStep = 20;
// The waits.
inline constexpr u16 kModeWaitFrames = 1800, kPauseFrames = 420, kMusicWaitFrames = 168, kHoldFrames = 240;
inline constexpr u16 kModeWaitLayerX = 1024, kModeWaitLayerY = 256;
inline constexpr u32 kPostMovieMode = 3, kPostMovieShowMode = 2;

// `save_entry_reset`: `save_entry_blank` over `save_entry_work` (kSaveEntryBlank, kSaveEntryWork).
#define GAME_ENTRY_kSaveEntryReset GAME_AT(8012130C)
inline constexpr u32 kSaveEntryReset = GAME_ENTRY(kSaveEntryReset);
#define GAME_ENTRY_kSaveEntryResetUnaligned GAME_AT(8012132C)
inline constexpr u32 kSaveEntryResetUnaligned = GAME_ENTRY(kSaveEntryResetUnaligned);  // a0 source, a1 dest, a2 end
#define GAME_ENTRY_kSaveEntryResetUnalignedStores GAME_AT(8012135C)
inline constexpr u32 kSaveEntryResetUnalignedStores = GAME_ENTRY(kSaveEntryResetUnalignedStores);  // t0-t3 loaded
#define GAME_ENTRY_kSaveEntryResetAligned GAME_AT(80121380)
inline constexpr u32 kSaveEntryResetAligned = GAME_ENTRY(kSaveEntryResetAligned);      // a0 source, a1 dest, a2 end
#define GAME_ENTRY_kSaveEntryResetLast GAME_AT(801213AC)
inline constexpr u32 kSaveEntryResetLast = GAME_ENTRY(kSaveEntryResetLast);            // a0 source, a1 dest

// ---- The three-state object dispatcher ----
#define GAME_ENTRY_kObjStateDispatch GAME_AT(80122734)
inline constexpr u32 kObjStateDispatch = GAME_ENTRY(kObjStateDispatch);
inline constexpr u32 kObjStateDispatchAfter = 0x80122760;
inline constexpr u32 kObjStateTable = 0x8015093C;       // `obj_state_table`: 3 routine words

} // namespace game
