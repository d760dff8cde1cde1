// Guest addresses of the options screen, the front sequence's runner and its states (set-up,
// mode, message wait, menu, leave and notice) and the purchase screen: their entries and the
// entries inside them, the options record and the front sequence record's further fields,
// the handler tables, the shop's item table and the numbers the screens pass. The single
// place for these: the routines, their rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- The options screen ----
// `options_seq_run` is kOptionScreen (game_mode_addresses.h).
#define GAME_ENTRY_kOptionsEnter GAME_AT(8011DD30)
inline constexpr u32 kOptionsEnter = GAME_ENTRY(kOptionsEnter);  // `options_enter`, state 0
#define GAME_ENTRY_kOptionsInput GAME_AT(8011DDF8)
inline constexpr u32 kOptionsInput = GAME_ENTRY(kOptionsInput);  // `options_input`, state 1
#define GAME_ENTRY_kOptionsLeave GAME_AT(8011DF38)
inline constexpr u32 kOptionsLeave = GAME_ENTRY(kOptionsLeave);  // `options_leave`, state 2
#define GAME_ENTRY_kOptionsLeaveReturn GAME_AT(8011DFAC)
inline constexpr u32 kOptionsLeaveReturn = GAME_ENTRY(kOptionsLeaveReturn);  // its frame released, back to ra
#define GAME_ENTRY_kOptionButtonAssign GAME_AT(8011DFB8)
// `option_button_assign`: a0 the record, a1 the buttons
inline constexpr u32 kOptionButtonAssign = GAME_ENTRY(kOptionButtonAssign);
#define GAME_ENTRY_kOptionButtonSwap GAME_AT(8011E034)
// v0 the cursor, v1 the block, a1 the holder i, a2 its entry's address, a3 the button
inline constexpr u32 kOptionButtonSwap = GAME_ENTRY(kOptionButtonSwap);

// `options_seq`: state, sub-state, cursor, done flag.
inline constexpr u32 kOptionsSeq = 0x801585B4;
inline constexpr u32 kOptionsState = 0, kOptionsSubState = 1, kOptionsCursor = 2, kOptionsDone = 3;
inline constexpr u32 kOptionsSeqHandlers = 0x801505E4;  // `options_seq_handlers`: three words
inline constexpr u32 kOptionsStates = 3;
// The menu's entries: 0-5 the button entries, 6 the sound output, 7 the way out.
inline constexpr u8 kOptionsLastEntry = 7, kOptionsSoundEntry = 6;
inline constexpr u32 kOptionSearched = 7;  // `option_buttons` entries searched for a button
inline constexpr u32 kOptionsCursorKind = 36;  // the effect that shows the cursor
inline constexpr u8 kOptionsEnterMode = 2, kOptionsLeaveMode = 3;
inline constexpr u16 kOptionsToggleButtons = 0xA040;  // Left, Right or Cross
inline constexpr u16 kOptionsAssignable = 0x00FF;     // the buttons of the pad word's low byte
inline constexpr u32 kSoundLeave = 56, kSoundOptionChange = 63;
// Sound 20 for a cursor move is kSoundCursor (game_mode_addresses.h).

// ---- The front sequence ----
// `front_seq_run` is kSequenceRun (game_mode_addresses.h); `front_seq_record` kFrontSeqRecord
// with its state, cursor, layout and return-state fields (sequence_addresses.h).
#define GAME_ENTRY_kFrontSetup GAME_AT(8011E150)
inline constexpr u32 kFrontSetup = GAME_ENTRY(kFrontSetup);  // `front_setup`, state 0
#define GAME_ENTRY_kFrontRunChoice GAME_AT(8011E348)
inline constexpr u32 kFrontRunChoice = GAME_ENTRY(kFrontRunChoice);  // `front_run_choice`, state 1
#define GAME_ENTRY_kFrontChoicePhaseSet GAME_AT(8011E374)
inline constexpr u32 kFrontChoicePhaseSet = GAME_ENTRY(kFrontChoicePhaseSet);
#define GAME_ENTRY_kFrontChoiceWait GAME_AT(8011E380)
inline constexpr u32 kFrontChoiceWait = GAME_ENTRY(kFrontChoiceWait);
#define GAME_ENTRY_kFrontChoiceNoEntry GAME_AT(8011E3B0)
inline constexpr u32 kFrontChoiceNoEntry = GAME_ENTRY(kFrontChoiceNoEntry);
#define GAME_ENTRY_kFrontChoiceDefault GAME_AT(8011E3B4)
inline constexpr u32 kFrontChoiceDefault = GAME_ENTRY(kFrontChoiceDefault);
#define GAME_ENTRY_kFrontChoiceHigh GAME_AT(8011E3BC)
inline constexpr u32 kFrontChoiceHigh = GAME_ENTRY(kFrontChoiceHigh);
#define GAME_ENTRY_kFrontChoiceMessage GAME_AT(8011E3D8)
inline constexpr u32 kFrontChoiceMessage = GAME_ENTRY(kFrontChoiceMessage);  // entry 0
#define GAME_ENTRY_kFrontChoiceCard GAME_AT(8011E410)
inline constexpr u32 kFrontChoiceCard = GAME_ENTRY(kFrontChoiceCard);  // entry 1
#define GAME_ENTRY_kFrontChoiceOptions GAME_AT(8011E420)
inline constexpr u32 kFrontChoiceOptions = GAME_ENTRY(kFrontChoiceOptions);  // entry 2
#define GAME_ENTRY_kFrontChoiceEnd GAME_AT(8011E430)
inline constexpr u32 kFrontChoiceEnd = GAME_ENTRY(kFrontChoiceEnd);  // entry 3
#define GAME_ENTRY_kFrontChoiceState GAME_AT(8011E43C)
inline constexpr u32 kFrontChoiceState = GAME_ENTRY(kFrontChoiceState);  // v0 the new state
#define GAME_ENTRY_kFrontChoicePhaseClear GAME_AT(8011E440)
inline constexpr u32 kFrontChoicePhaseClear = GAME_ENTRY(kFrontChoicePhaseClear);
#define GAME_ENTRY_kFrontChoiceExit GAME_AT(8011E444)
inline constexpr u32 kFrontChoiceExit = GAME_ENTRY(kFrontChoiceExit);
#define GAME_ENTRY_kFrontMessageWait GAME_AT(8011E458)
inline constexpr u32 kFrontMessageWait = GAME_ENTRY(kFrontMessageWait);  // `front_message_wait`, state 2
#define GAME_ENTRY_kFrontMenu GAME_AT(8011E49C)
inline constexpr u32 kFrontMenu = GAME_ENTRY(kFrontMenu);  // `front_menu`, state 3
#define GAME_ENTRY_kFrontMenuClosed GAME_AT(8011E5B4)
inline constexpr u32 kFrontMenuClosed = GAME_ENTRY(kFrontMenuClosed);
#define GAME_ENTRY_kFrontMenuChosen GAME_AT(8011E5C0)
inline constexpr u32 kFrontMenuChosen = GAME_ENTRY(kFrontMenuChosen);  // v0 the mode
#define GAME_ENTRY_kFrontMenuMove GAME_AT(8011E5D4)
inline constexpr u32 kFrontMenuMove = GAME_ENTRY(kFrontMenuMove);  // v1 pad word, a0 its address
#define GAME_ENTRY_kFrontMenuMoveSound GAME_AT(8011E628)
inline constexpr u32 kFrontMenuMoveSound = GAME_ENTRY(kFrontMenuMoveSound);  // v0 pad word
#define GAME_ENTRY_kFrontMenuExit GAME_AT(8011E640)
inline constexpr u32 kFrontMenuExit = GAME_ENTRY(kFrontMenuExit);
#define GAME_ENTRY_kFrontLeave GAME_AT(8011ECE4)
inline constexpr u32 kFrontLeave = GAME_ENTRY(kFrontLeave);  // `front_leave`, state 5
#define GAME_ENTRY_kFrontLeaveCount GAME_AT(8011ED20)
inline constexpr u32 kFrontLeaveCount = GAME_ENTRY(kFrontLeaveCount);  // v0 the countdown
#define GAME_ENTRY_kFrontLeaveExit GAME_AT(8011ED3C)
inline constexpr u32 kFrontLeaveExit = GAME_ENTRY(kFrontLeaveExit);
#define GAME_ENTRY_kFrontNotice GAME_AT(8011ED50)
inline constexpr u32 kFrontNotice = GAME_ENTRY(kFrontNotice);  // `front_notice`, state 6

// `front_seq_record`'s further fields.
inline constexpr u32 kSeqPhase = 1, kSeqSubPhase = 2, kSeqMessageFlag = 5, kSeqPage = 6, kSeqCountdown = 7;
inline constexpr u32 kSeqItemId = 8, kSeqPrice = 9, kSeqChoice = 13, kSeqMode = 14, kSeqFirstRun = 15;
inline constexpr u32 kFrontSeqRecordBytes = 16;
inline constexpr u32 kFrontSeqHandlers = 0x80150614;  // `front_seq_handlers`: seven words
inline constexpr u32 kFrontSeqStates = 7;
inline constexpr u8 kFrontSeqEnd = 7;
inline constexpr u8 kFrontMenuState = 3, kFrontShopState = 4, kFrontLeaveState = 5, kFrontNoticeState = 6;
inline constexpr u8 kFrontModeState = 1;
inline constexpr u32 kFrontRequest = 106;  // the screen's data
inline constexpr u32 kFrontMusic = 20;
inline constexpr u8 kFrontFirstMode = 16, kFrontMode = 2, kFrontMenuMode = 3, kFrontLeaveMode = 17;
inline constexpr u32 kFrontPaletteBytes = 4096;
inline constexpr u32 kFrontFirstMessage = 0, kFrontMenuMessage = 1, kFrontNoticeMessageBase = 5;
inline constexpr u32 kSoundFirstMessage = 230, kSoundLeaveHalfway = 232;
inline constexpr u8 kFrontLeaveFrames = 88, kFrontLeaveSoundAt = 64;
inline constexpr u16 kNoticeBits = 3;  // `pending_notice`'s bits that select a notice

// ---- The purchase screen ----
#define GAME_ENTRY_kShopRunPhase GAME_AT(8011E654)
inline constexpr u32 kShopRunPhase = GAME_ENTRY(kShopRunPhase);  // `shop_run_phase`, state 4
#define GAME_ENTRY_kShopSetup GAME_AT(8011E690)
inline constexpr u32 kShopSetup = GAME_ENTRY(kShopSetup);  // `shop_setup`, phase 0
#define GAME_ENTRY_kShopSetupDone GAME_AT(8011E7B4)
inline constexpr u32 kShopSetupDone = GAME_ENTRY(kShopSetupDone);  // s3 the record
#define GAME_ENTRY_kShopSelect GAME_AT(8011E7E8)
inline constexpr u32 kShopSelect = GAME_ENTRY(kShopSelect);  // `shop_select`, phase 1
#define GAME_ENTRY_kShopPageOne GAME_AT(8011EA08)
inline constexpr u32 kShopPageOne = GAME_ENTRY(kShopPageOne);
#define GAME_ENTRY_kShopRightStep GAME_AT(8011EA14)
inline constexpr u32 kShopRightStep = GAME_ENTRY(kShopRightStep);  // v0 13, v1 the cursor
#define GAME_ENTRY_kShopMoved GAME_AT(8011EA34)
inline constexpr u32 kShopMoved = GAME_ENTRY(kShopMoved);  // a1 the cursor at the frame's start
#define GAME_ENTRY_kShopMoveSound GAME_AT(8011EA3C)
inline constexpr u32 kShopMoveSound = GAME_ENTRY(kShopMoveSound);  // v0 old cursor, v1 cursor
#define GAME_ENTRY_kShopEntryUpdate GAME_AT(8011EA50)
inline constexpr u32 kShopEntryUpdate = GAME_ENTRY(kShopEntryUpdate);  // at the entry's row, a0 pad word
#define GAME_ENTRY_kShopSelectExit GAME_AT(8011EAB0)
inline constexpr u32 kShopSelectExit = GAME_ENTRY(kShopSelectExit);  // s1 the sound
#define GAME_ENTRY_kShopConfirm GAME_AT(8011EAD8)
inline constexpr u32 kShopConfirm = GAME_ENTRY(kShopConfirm);  // `shop_confirm`, phase 2
#define GAME_ENTRY_kShopAnswer GAME_AT(8011EB58)
inline constexpr u32 kShopAnswer = GAME_ENTRY(kShopAnswer);  // v1 0x801B0000
#define GAME_ENTRY_kShopYes GAME_AT(8011EBB8)
inline constexpr u32 kShopYes = GAME_ENTRY(kShopYes);  // v0 the Cross bit, v1 the pad word
#define GAME_ENTRY_kShopUpTest GAME_AT(8011EC20)
inline constexpr u32 kShopUpTest = GAME_ENTRY(kShopUpTest);  // v0 pad word & Up
#define GAME_ENTRY_kShopUpToYes GAME_AT(8011EC38)
inline constexpr u32 kShopUpToYes = GAME_ENTRY(kShopUpToYes);
#define GAME_ENTRY_kShopDownLoad GAME_AT(8011EC3C)
inline constexpr u32 kShopDownLoad = GAME_ENTRY(kShopDownLoad);
#define GAME_ENTRY_kShopDownTest GAME_AT(8011EC40)
inline constexpr u32 kShopDownTest = GAME_ENTRY(kShopDownTest);  // v0 0x801B0000
#define GAME_ENTRY_kShopConfirmExit GAME_AT(8011EC68)
inline constexpr u32 kShopConfirmExit = GAME_ENTRY(kShopConfirmExit);
#define GAME_ENTRY_kShopPause GAME_AT(8011EC7C)
inline constexpr u32 kShopPause = GAME_ENTRY(kShopPause);  // `shop_pause`, phase 3

inline constexpr u32 kShopPhaseTable = 0x80150630;  // `shop_phase_table`: four words
inline constexpr u32 kShopPhases = 4;
inline constexpr u32 kShopSavedCursor = 12;  // the grid cursor kept over the confirmation
// `shop_item_table`: 18 entries {id, price}; 255 an empty entry.
inline constexpr u32 kShopItemTable = 0x801505F0;
inline constexpr u32 kShopEntries = 18;
inline constexpr u8 kShopNoItem = 255;
inline constexpr u8 kShopLeaveEntry = 5;  // the cursor's first entry, where Cross leaves too
inline constexpr u8 kShopPageOneFrom = 10;
inline constexpr u8 kShopOpenLevel = 3;  // `progress_level` from which page 1 opens
inline constexpr u8 kShopPauseFrames = 48;
inline constexpr u32 kShopMessage = 2, kShopConfirmMessage = 3, kShopPoorMessage = 4, kShopOwnedMessage = 5;
inline constexpr u32 kShopItemMessageBase = 8;
inline constexpr u32 kSoundRefused = 57, kSoundBought = 67, kSoundBoughtSecond = 231;
// `currency_count` is the signed half-word at kProgressRecord, `id_list` kIdList, `progress_level`
// the byte at kStageVars + kProgressPhase (game_mode_addresses.h, sequence_addresses.h).

} // namespace game
