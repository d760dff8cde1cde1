// Guest addresses of the save file and its steps: the card records the card menu's save and
// load steps share (the file descriptor, the listing's result, the 1,024-byte file image),
// the 52-byte progress entry and the game variables it carries, the entry routines, the
// fresh file header, the save-set check and repair, and the entries of the code module the
// card screens call. The single place for these: the routines, their rows and their tests
// read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- The card records ----
// `card_file_desc`: name, buffer, size (also the count a complete read or write gives).
inline constexpr u32 kCardFileDesc = 0x801585B8;
inline constexpr u32 kCardFileDescSize = kCardFileDesc + 8;
// `card_dir_result`: found (u16), file count (u16), total bytes (u32).
inline constexpr u32 kCardDirResult = 0x801585C4;
inline constexpr u32 kCardDirFound = kCardDirResult + 0;
inline constexpr u32 kCardDirFiles = kCardDirResult + 2;
inline constexpr u32 kCardDirBytes = kCardDirResult + 4;
// A card counts as full from this many files on, or above this many bytes in all.
inline constexpr u32 kCardFullFiles = 15;
inline constexpr u32 kCardRoomBytes = 0x1C000;
inline constexpr u32 kCardFileName = 0x80150848;  // `card_file_name`, in the game's data

// `save_image`: the whole save file; the three primary entries at +512, their backups at +668.
inline constexpr u32 kSaveImage = 0x80060000;
inline constexpr u32 kSaveImageBytes = 1024;
inline constexpr u32 kSaveHeaderBytes = 512;
inline constexpr u32 kSaveSlots = 3;
inline constexpr u32 kSavePrimaries = kSaveImage + 512;
inline constexpr u32 kSaveBackups = kSaveImage + 668;
inline constexpr u32 kSaveBackupOffset = kSaveBackups - kSavePrimaries;  // 156

// ---- The progress entry ----
// `save_entry`: the check word, then 50 data bytes.
inline constexpr u32 kSaveEntryBytes = 52;
inline constexpr u32 kSaveEntryCheckWord = 0;
inline constexpr u32 kSaveEntryData = 2;
inline constexpr u32 kSaveEntryDataBytes = 50;
inline constexpr u32 kSaveCheckMask = 0x7FFF;
inline constexpr u16 kSaveEntryLost = 0x8000;  // a primary whose backup is damaged too
inline constexpr u32 kSaveEntryWork = 0x801507E0;   // `save_entry_work`
inline constexpr u32 kSaveEntryBlank = 0x80150814;  // `save_entry_blank`
// Its fields and the game variables they carry.
inline constexpr u32 kEntryProgressLevel = 2;  // `progress_level`, 0x801C336C
inline constexpr u32 kEntryStage = 3;          // the stage number, 0x801C336E
inline constexpr u32 kEntryLives = 4;          // 0x801C3370, saved as at least 2 (4 with the flag)
inline constexpr u32 kEntrySoundMode = 5;      // `sound_mode_flag`
inline constexpr u32 kEntryStageMarks = 6;     // byte 0 of the ten stage records
inline constexpr u32 kEntryStageMarkCount = 10;
inline constexpr u32 kEntryOptions = 16;       // the seven `option_buttons`
inline constexpr u32 kEntryProgress = 30;      // the 20 bytes from `progress_record`
inline constexpr u32 kEntryProgressBytes = 20;
inline constexpr u32 kEntryPendingNotice = 50;  // `pending_notice`
inline constexpr u32 kPendingNotice = 0x80170555;
inline constexpr u32 kLivesFloorFlag = 0x801C3348;  // `item_flags` + 8
inline constexpr u8 kLivesFloor = 2, kLivesFloorWithFlag = 4;
inline constexpr u32 kStageMarkRestored = 3;  // byte 3 of an available stage record on restore
inline constexpr u8 kStageMarkRestoredValue = 40;

#define GAME_ENTRY_kSaveEntryCheck GAME_AT(80120D80)
inline constexpr u32 kSaveEntryCheck = GAME_ENTRY(kSaveEntryCheck);  // `save_entry_check`: v0 1 damaged
#define GAME_ENTRY_kSaveEntryBuild GAME_AT(80120DC0)
inline constexpr u32 kSaveEntryBuild = GAME_ENTRY(kSaveEntryBuild);      // `save_entry_build`
#define GAME_ENTRY_kSaveEntryRestore GAME_AT(80120F34)
inline constexpr u32 kSaveEntryRestore = GAME_ENTRY(kSaveEntryRestore);  // `save_entry_restore`
#define GAME_ENTRY_kSaveEntryStoreOptions GAME_AT(8012107C)
inline constexpr u32 kSaveEntryStoreOptions = GAME_ENTRY(kSaveEntryStoreOptions);  // `save_entry_store_options`
// `options_init` is kOptionsInit (game_main_addresses.h).

// ---- The save set ----
#define GAME_ENTRY_kSaveSetCheck GAME_AT(80121124)
inline constexpr u32 kSaveSetCheck = GAME_ENTRY(kSaveSetCheck);    // `save_set_check`: v0 damage mask
#define GAME_ENTRY_kSaveSetRepair GAME_AT(80121198)
inline constexpr u32 kSaveSetRepair = GAME_ENTRY(kSaveSetRepair);  // `save_set_repair`: v0 mask & 0x38
inline constexpr u32 kSaveSetEntries = 6;
inline constexpr u32 kSaveSetBackupBits = 0x38;

// ---- The fresh file header ----
#define GAME_ENTRY_kSaveImageFresh GAME_AT(80120A7C)
inline constexpr u32 kSaveImageFresh = GAME_ENTRY(kSaveImageFresh);  // `save_image_fresh`
inline constexpr u8 kSaveMagic[4] = {0x73, 0x63, 0x13, 0x01};  // "sc", three icon frames, one block
inline constexpr u32 kSaveTitle = 0x80150858;  // 18 title bytes of the game's data
inline constexpr u32 kSaveTitleAt = 4, kSaveTitleBytes = 18;
inline constexpr u32 kSaveIcon = 0x80150640;   // palette and three icon frames of the game's data
inline constexpr u32 kSaveIconAt = 96, kSaveIconBytes = 416;

// ---- The save and load steps ----
#define GAME_ENTRY_kCardSaveStep GAME_AT(8011F8E8)
inline constexpr u32 kCardSaveStep = GAME_ENTRY(kCardSaveStep);  // `card_save_step`, state 4
#define GAME_ENTRY_kCardSaveBackup GAME_AT(8011FB80)
inline constexpr u32 kCardSaveBackup = GAME_ENTRY(kCardSaveBackup);
#define GAME_ENTRY_kCardSaveBackupOddFirst GAME_AT(8011FBAC)
inline constexpr u32 kCardSaveBackupOddFirst = GAME_ENTRY(kCardSaveBackupOddFirst);
#define GAME_ENTRY_kCardSaveBackupOddSecond GAME_AT(8011FBC8)
inline constexpr u32 kCardSaveBackupOddSecond = GAME_ENTRY(kCardSaveBackupOddSecond);
#define GAME_ENTRY_kCardSaveBackupWords GAME_AT(8011FC00)
inline constexpr u32 kCardSaveBackupWords = GAME_ENTRY(kCardSaveBackupWords);
#define GAME_ENTRY_kCardSaveWrite GAME_AT(8011FC2C)
inline constexpr u32 kCardSaveWrite = GAME_ENTRY(kCardSaveWrite);
#define GAME_ENTRY_kCardSaveExitMessage GAME_AT(8011FC9C)
inline constexpr u32 kCardSaveExitMessage = GAME_ENTRY(kCardSaveExitMessage);
#define GAME_ENTRY_kCardSaveExitDone GAME_AT(8011FCA8)
inline constexpr u32 kCardSaveExitDone = GAME_ENTRY(kCardSaveExitDone);
#define GAME_ENTRY_kCardSaveExitState GAME_AT(8011FCB4)
inline constexpr u32 kCardSaveExitState = GAME_ENTRY(kCardSaveExitState);
#define GAME_ENTRY_kCardSaveExitFormat GAME_AT(8011FCBC)
inline constexpr u32 kCardSaveExitFormat = GAME_ENTRY(kCardSaveExitFormat);
#define GAME_ENTRY_kCardSaveExitV0 GAME_AT(8011FCC0)
inline constexpr u32 kCardSaveExitV0 = GAME_ENTRY(kCardSaveExitV0);
#define GAME_ENTRY_kCardSaveExitError GAME_AT(8011FCC8)
inline constexpr u32 kCardSaveExitError = GAME_ENTRY(kCardSaveExitError);
#define GAME_ENTRY_kCardSavePhaseClear GAME_AT(8011FCD4)
inline constexpr u32 kCardSavePhaseClear = GAME_ENTRY(kCardSavePhaseClear);
#define GAME_ENTRY_kCardSaveLeave GAME_AT(8011FCD8)
inline constexpr u32 kCardSaveLeave = GAME_ENTRY(kCardSaveLeave);
#define GAME_ENTRY_kCardSaveDone GAME_AT(8011FCF8)
inline constexpr u32 kCardSaveDone = GAME_ENTRY(kCardSaveDone);  // `card_save_done`, state 5

#define GAME_ENTRY_kCardLoadStep GAME_AT(8011FDB8)
inline constexpr u32 kCardLoadStep = GAME_ENTRY(kCardLoadStep);  // `card_load_step`, state 6
#define GAME_ENTRY_kCardLoadCheck GAME_AT(8011FFCC)
inline constexpr u32 kCardLoadCheck = GAME_ENTRY(kCardLoadCheck);
#define GAME_ENTRY_kCardLoadFinish GAME_AT(801200C8)
inline constexpr u32 kCardLoadFinish = GAME_ENTRY(kCardLoadFinish);
#define GAME_ENTRY_kCardLoadNoCard GAME_AT(801200F8)
inline constexpr u32 kCardLoadNoCard = GAME_ENTRY(kCardLoadNoCard);
#define GAME_ENTRY_kCardLoadExitV1 GAME_AT(8012010C)
inline constexpr u32 kCardLoadExitV1 = GAME_ENTRY(kCardLoadExitV1);
#define GAME_ENTRY_kCardLoadError GAME_AT(80120114)
inline constexpr u32 kCardLoadError = GAME_ENTRY(kCardLoadError);
#define GAME_ENTRY_kCardLoadExitV0 GAME_AT(80120138)
inline constexpr u32 kCardLoadExitV0 = GAME_ENTRY(kCardLoadExitV0);
#define GAME_ENTRY_kCardLoadPhaseClear GAME_AT(8012013C)
inline constexpr u32 kCardLoadPhaseClear = GAME_ENTRY(kCardLoadPhaseClear);
#define GAME_ENTRY_kCardLoadShownClear GAME_AT(80120140)
inline constexpr u32 kCardLoadShownClear = GAME_ENTRY(kCardLoadShownClear);
#define GAME_ENTRY_kCardLoadLeave GAME_AT(80120144)
inline constexpr u32 kCardLoadLeave = GAME_ENTRY(kCardLoadLeave);

// The states the steps lead to and the message pages they leave for the message states.
inline constexpr u8 kStateSaveStep = 4, kStateSaveDone = 5, kStateLoadStep = 6;
inline constexpr u8 kStateSlotsSave = 2, kStateSlotsLoad = 9;
inline constexpr u8 kStateMessage = 11, kStateMessageError = 12, kStateMessageLoad = 13;
inline constexpr u8 kStateLeave = 14, kStateFormatOffer = 15;
inline constexpr u8 kStateNoCardChoice = 18, kStateNoCardNotice = 19;
inline constexpr u8 kMessageCardFull = 10, kMessageWriteFailed = 11, kMessageReadFailed = 12;
inline constexpr u8 kMessageSlotLost = 140;  // page 12, back to the slot list afterwards
inline constexpr u8 kSaveDoneSound = 63;
inline constexpr u32 kCardTries = 3;
inline constexpr u8 kStepCountdown = 2;
inline constexpr u32 kSaveDoneButtons = 0x09FF;  // any button but the directions
// The texts and headings the steps ask the module for.
inline constexpr u32 kHeadingSaving = 3, kHeadingSaved = 4, kHeadingChecking = 5;
inline constexpr u32 kTextPortBase = 6, kTextSlotBase = 10;
inline constexpr u32 kTextNoRow = 255;

// The probe statuses the steps read (memcard_probe's codes).
inline constexpr u8 kProbeReady = 0, kProbeError = 1, kProbeNoCard = 2, kProbeUnformatted = 3, kProbeNoAnswer = 4;
inline constexpr u8 kProbeNewReady = 128, kProbeNewUnformatted = 131;

// ---- The code module loaded from the disc ----
// Module 0's entries at kModuleArea (cd_request_addresses.h) that the card screens and the
// post-movie states call; each only has to take its arguments and return.
inline constexpr u32 kModuleScreenOpen = 0x801D9660;  // no argument: a screen's first frame
inline constexpr u32 kModuleHeading = 0x801D95D8;     // a0 heading
inline constexpr u32 kModuleText = 0x801D96C8;        // a0 text, a1 row (255 none), a2 x, a3 y
inline constexpr u32 kModulePrompt = 0x801D9724;      // a0 and a1 prompt, a2 kind
inline constexpr u32 kModuleEntryShow = 0x801D9770;   // a0 a `save_entry`, a1 1 in the slot list
inline constexpr u32 kModuleShow = 0x801DB88C;        // the five show bytes from 0x801B29A0
// The effect kinds whose routines the module holds.
inline constexpr u32 kModuleEffectKinds[] = {36, 38, 41, 58};
inline constexpr u32 kModuleEffectRoutines[] = {0x801D8FD8, 0x801D9B9C, 0x801DA450, 0x801DB2C4};

} // namespace game
