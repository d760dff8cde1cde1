// Guest addresses of the memory-card menu: its record and handler table, the entries of the
// runner and its state handlers (with the entries they are split at), the probe, cursor and
// prompt routines, the texts, headings and sounds they pass, and the routines of neighbouring
// areas they call.
// The single place for these: the routines, their rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/sequence_addresses.h"

namespace game {

// ---- `card_menu_record` (14 bytes) ----
inline constexpr u32 kCardMenuRecord = 0x801B2968;
inline constexpr u32 kCardState = 0;      // index into `card_menu_handlers`; 255 ends the runner
inline constexpr u32 kCardPhase = 1;      // 0 = texts / waiting, 1 = taking input
inline constexpr u32 kCardShown = 2;      // 1 once the state's texts are up
inline constexpr u32 kCardMessage = 3;    // message page (bits 0-6), bit 7 = back to the slot list
inline constexpr u32 kCardMode = 4;       // 0 = save menu, else load menu
inline constexpr u32 kCardMask = 5;       // bit 0 = port 0 holds a card, bit 1 = port 1
inline constexpr u32 kCardCursor = 6;     // signed
inline constexpr u32 kCardContinue = 7;   // non-zero: the leave state goes on into play
inline constexpr u32 kCardStatus0 = 8;    // probe status of port 0; port 1's at +9
inline constexpr u32 kCardSlot = 10;      // chosen save slot 0-2
inline constexpr u32 kCardPort = 11;      // chosen port plus 1
inline constexpr u32 kCardCountdown = 12; // frame countdown
inline constexpr u32 kCardSound = 13;     // sound effect played at the frame's end, 0 = none
inline constexpr u32 kCardMenuRecordBytes = 14;
inline constexpr u8 kCardMenuEnd = 255;

// `card_menu_handlers`: 22 routine words by state, in the game's data.
inline constexpr u32 kCardMenuHandlers = 0x8015086C;
inline constexpr u32 kCardMenuStates = 22;
inline constexpr u8 kCardStatePortSave = 1, kCardStateSlotsSave = 2, kCardStateConfirmSave = 3,
                    kCardStateSaveStep = 4, kCardStateSaveDone = 5, kCardStateLoadStep = 6,
                    kCardStateEntryChoice = 7, kCardStatePortLoad = 8, kCardStateSlotsLoad = 9,
                    kCardStateConfirmLoad = 10, kCardStateMessage = 11, kCardStateLeave = 14,
                    kCardStateFormatConfirm = 15, kCardStateFormatStep = 16, kCardStateFormatDone = 17,
                    kCardStateNoCardSave = 18, kCardStateNoCardLoad = 19, kCardStateFormatFailed = 20,
                    kCardStateWait = 21;

// ---- The runner and its opening state ----
#define GAME_ENTRY_kCardMenuRun GAME_AT(8011F0A8)
inline constexpr u32 kCardMenuRun = GAME_ENTRY(kCardMenuRun);      // `card_menu_run`: a0 mode
inline constexpr u32 kCardMenuRunLoop = 0x8011F0E8;                // once a frame: the state's handler
inline constexpr u32 kCardMenuRunAfterHandler = 0x8011F108;
inline constexpr u32 kCardMenuRunAfterSleep = 0x8011F158;
#define GAME_ENTRY_kCardMenuOpen GAME_AT(8011F184)
inline constexpr u32 kCardMenuOpen = GAME_ENTRY(kCardMenuOpen);    // state 0
inline constexpr u32 kCardMenuOpenAfterSleep = 0x8011F1E8;
inline constexpr u32 kCardClearedBytes = 2048;                     // from kSaveImage

// ---- The states ----
#define GAME_ENTRY_kCardPortChoice GAME_AT(8011F25C)
inline constexpr u32 kCardPortChoice = GAME_ENTRY(kCardPortChoice);    // `card_port_choice`: states 1, 8
// The port choice's tail, one host function from each address a branch or a return reaches:
// the progress choice's state, the leave's state and sound, the phase cleared and the
// return, the way on to the close, the cursor step, and the close.
#define GAME_ENTRY_kCardPortChoiceProgress GAME_AT(8011F3C0)
inline constexpr u32 kCardPortChoiceProgress = GAME_ENTRY(kCardPortChoiceProgress);
#define GAME_ENTRY_kCardPortChoiceLeave GAME_AT(8011F3C4)
inline constexpr u32 kCardPortChoiceLeave = GAME_ENTRY(kCardPortChoiceLeave);
#define GAME_ENTRY_kCardPortChoiceDone GAME_AT(8011F3D0)
inline constexpr u32 kCardPortChoiceDone = GAME_ENTRY(kCardPortChoiceDone);
#define GAME_ENTRY_kCardPortChoiceExit GAME_AT(8011F3E8)
inline constexpr u32 kCardPortChoiceExit = GAME_ENTRY(kCardPortChoiceExit);
#define GAME_ENTRY_kCardPortChoiceStep GAME_AT(8011F3F0)
inline constexpr u32 kCardPortChoiceStep = GAME_ENTRY(kCardPortChoiceStep);
#define GAME_ENTRY_kCardPortChoiceClose GAME_AT(8011F3FC)
inline constexpr u32 kCardPortChoiceClose = GAME_ENTRY(kCardPortChoiceClose);
#define GAME_ENTRY_kCardSlotList GAME_AT(8011F414)
inline constexpr u32 kCardSlotList = GAME_ENTRY(kCardSlotList);        // `card_slot_list`: states 2, 9
#define GAME_ENTRY_kCardConfirm GAME_AT(8011F634)
inline constexpr u32 kCardConfirm = GAME_ENTRY(kCardConfirm);          // `card_confirm`: states 3, 10
#define GAME_ENTRY_kCardConfirmTexts GAME_AT(8011F67C)
inline constexpr u32 kCardConfirmTexts = GAME_ENTRY(kCardConfirmTexts);
#define GAME_ENTRY_kCardConfirmInput GAME_AT(8011F754)
inline constexpr u32 kCardConfirmInput = GAME_ENTRY(kCardConfirmInput);
#define GAME_ENTRY_kCardConfirmExit GAME_AT(8011F8CC)
inline constexpr u32 kCardConfirmExit = GAME_ENTRY(kCardConfirmExit);
#define GAME_ENTRY_kCardEntryChoice GAME_AT(80120170)
inline constexpr u32 kCardEntryChoice = GAME_ENTRY(kCardEntryChoice);  // `card_entry_choice`: state 7
#define GAME_ENTRY_kCardMenuLeave GAME_AT(80120284)
inline constexpr u32 kCardMenuLeave = GAME_ENTRY(kCardMenuLeave);      // `card_menu_leave`: state 14
#define GAME_ENTRY_kCardMessageState GAME_AT(80120340)
inline constexpr u32 kCardMessageState = GAME_ENTRY(kCardMessageState);  // `card_message_state`: 11-13
#define GAME_ENTRY_kCardFormatConfirm GAME_AT(80120454)
inline constexpr u32 kCardFormatConfirm = GAME_ENTRY(kCardFormatConfirm);  // `card_format_confirm`: 15
#define GAME_ENTRY_kCardFormatStep GAME_AT(80120598)
inline constexpr u32 kCardFormatStep = GAME_ENTRY(kCardFormatStep);    // `card_format_step`: 16
#define GAME_ENTRY_kCardFormatDone GAME_AT(801206C4)
inline constexpr u32 kCardFormatDone = GAME_ENTRY(kCardFormatDone);    // `card_format_done`: 17
#define GAME_ENTRY_kCardFormatDoneShown GAME_AT(80120710)
inline constexpr u32 kCardFormatDoneShown = GAME_ENTRY(kCardFormatDoneShown);
#define GAME_ENTRY_kCardFormatDoneInput GAME_AT(8012071C)
inline constexpr u32 kCardFormatDoneInput = GAME_ENTRY(kCardFormatDoneInput);
#define GAME_ENTRY_kCardFormatDoneExit GAME_AT(80120758)
inline constexpr u32 kCardFormatDoneExit = GAME_ENTRY(kCardFormatDoneExit);
#define GAME_ENTRY_kCardNoCardChoice GAME_AT(8012076C)
inline constexpr u32 kCardNoCardChoice = GAME_ENTRY(kCardNoCardChoice);  // `card_no_card_choice`: 18
#define GAME_ENTRY_kCardNoCardNotice GAME_AT(8012085C)
inline constexpr u32 kCardNoCardNotice = GAME_ENTRY(kCardNoCardNotice);  // `card_no_card_notice`: 19
#define GAME_ENTRY_kCardFormatFailed GAME_AT(80120928)
inline constexpr u32 kCardFormatFailed = GAME_ENTRY(kCardFormatFailed);  // `card_format_failed`: 20
#define GAME_ENTRY_kCardFormatFailedCount GAME_AT(80120984)
inline constexpr u32 kCardFormatFailedCount = GAME_ENTRY(kCardFormatFailedCount);
#define GAME_ENTRY_kCardFormatFailedInput GAME_AT(801209BC)
inline constexpr u32 kCardFormatFailedInput = GAME_ENTRY(kCardFormatFailedInput);
#define GAME_ENTRY_kCardFormatFailedExit GAME_AT(801209F0)
inline constexpr u32 kCardFormatFailedExit = GAME_ENTRY(kCardFormatFailedExit);
#define GAME_ENTRY_kCardMenuWait GAME_AT(80120A04)
inline constexpr u32 kCardMenuWait = GAME_ENTRY(kCardMenuWait);        // `card_menu_wait`: 21

// ---- The port probe ----
#define GAME_ENTRY_kCardProbePorts GAME_AT(80120B2C)
inline constexpr u32 kCardProbePorts = GAME_ENTRY(kCardProbePorts);    // `card_probe_ports`: a0 record, a1 mask
#define GAME_ENTRY_kCardProbePort0 GAME_AT(80120B6C)
inline constexpr u32 kCardProbePort0 = GAME_ENTRY(kCardProbePort0);
#define GAME_ENTRY_kCardProbeAnswer0 GAME_AT(80120B78)
inline constexpr u32 kCardProbeAnswer0 = GAME_ENTRY(kCardProbeAnswer0);
#define GAME_ENTRY_kCardProbeSelect1 GAME_AT(80120BB0)
inline constexpr u32 kCardProbeSelect1 = GAME_ENTRY(kCardProbeSelect1);
#define GAME_ENTRY_kCardProbePort1 GAME_AT(80120BCC)
inline constexpr u32 kCardProbePort1 = GAME_ENTRY(kCardProbePort1);
#define GAME_ENTRY_kCardProbeAnswer1 GAME_AT(80120BDC)
inline constexpr u32 kCardProbeAnswer1 = GAME_ENTRY(kCardProbeAnswer1);
#define GAME_ENTRY_kCardProbeExit GAME_AT(80120C08)
inline constexpr u32 kCardProbeExit = GAME_ENTRY(kCardProbeExit);
inline constexpr u32 kCardProbeTries = 3;

// ---- Cursor and prompt ----
#define GAME_ENTRY_kMenuStartWhenModeIdle GAME_AT(80120C28)
inline constexpr u32 kMenuStartWhenModeIdle = GAME_ENTRY(kMenuStartWhenModeIdle);  // `menu_start_when_mode_idle`
#define GAME_ENTRY_kCardMenuCursorStep GAME_AT(80120C4C)
inline constexpr u32 kCardMenuCursorStep = GAME_ENTRY(kCardMenuCursorStep);    // `menu_cursor_step`: a1 n
#define GAME_ENTRY_kMenuPromptOpen GAME_AT(801212C8)
inline constexpr u32 kMenuPromptOpen = GAME_ENTRY(kMenuPromptOpen);    // `menu_prompt_open`: a1 prompt, a2 kind

// The pad buttons the card menu reads (newly pressed word of pad 1; the buttons' bits are in
// player_addresses.h): Triangle or Cross, Up or Down.
inline constexpr u16 kCardAnswer = 0x0050, kCardUpDown = 0x5000;
inline constexpr u16 kCardAnyButton = 0x09FF;  // every button but the directions
// Sounds: forward, back or leave, refused (and a page opened), the cursor moved.
inline constexpr u8 kCardSoundForward = 63, kCardSoundBack = 56, kCardSoundRefused = 57, kCardSoundCursor = 20;
inline constexpr u8 kCardMessageFrames = 120, kCardStepFrames = 2;
// Game modes the menu starts in the mode task.
inline constexpr u32 kCardOpenMode = 2, kCardLeaveMode = 3;
// The card work of the format step.
inline constexpr u32 kCardDevicePort0 = 0x800F7644, kCardDevicePort1 = 0x800F763C;  // "bu00", "bu10"
inline constexpr u32 kCardFormatTries = 3;
inline constexpr u32 kFormatDeviceStub = kernel_call_stub(kVectorB0, 0x41);  // `bios_format_device`

// The save file's records, the save and load steps and the entry restore are in
// save_file_addresses.h, the tile layers' reset and scroll in sequence_addresses.h, the code
// module's entries beside the save file's. Their names as the menu uses them:
inline constexpr u32 kSaveSlotEntries = kSavePrimaries;  // primary `save_entry` of slot n at + 52 n
inline constexpr u32 kSaveCheckBits = kSaveCheckMask;
inline constexpr u32 kModuleNoRow = kTextNoRow;
inline constexpr u32 kCardPromptText = 19;  // a page's prompt once its countdown has run

} // namespace game
