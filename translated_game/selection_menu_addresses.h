// Guest addresses of the selection menu (its record, runner, states and pages, its save areas
// and routine tables), of its screen-object pool and menu objects, and of the three object
// helpers at the start of the band. The routines, their rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"     // layer 0, the camera
#include "translated_game/game_main_addresses.h"  // the pad words, the source palette
#include "translated_game/game_mode_addresses.h"  // `mode_state`, `mode_set`, the runner's entry (kPause)
#include "translated_game/object_addresses.h"     // `obj_record`, the pools, the draw lists
#include "translated_game/player_addresses.h"     // the menu record (kStartSequenceRecord), game bytes

namespace game {

// ---- `selection_menu_record` (kStartSequenceRecord), bytes ----
inline constexpr u32 kMenu = kStartSequenceRecord;
inline constexpr u32 kMenuActive = 0, kMenuState = 1, kMenuSubState = 2, kMenuStep = 3, kMenuPage = 4;
inline constexpr u32 kMenuBusy = 5, kMenuCursor = 6, kMenuPrevCursor = 7, kMenuMessage = 8;
inline constexpr u32 kMenuSelectorA = 9, kMenuSelectorB = 10, kMenuAvailFlag = 11, kMenuListPos = 12;
inline constexpr u32 kMenuHold = 13;
inline constexpr u32 kMenuVramSlot = 0x8017036A;  // half: the VRAM slot the screen objects draw from

// ---- Routine tables (game data) ----
inline constexpr u32 kMenuStateTable = 0x80138D2C;    // by +1: 3 words
inline constexpr u32 kMenuEnterTable = 0x80138D38;    // by +2 of state 0
inline constexpr u32 kMenuRunTable = 0x80138D40;      // by +2 of state 1
inline constexpr u32 kMenuListTable = 0x80138D48;     // by the list cursor, positions 1-4
inline constexpr u32 kMenuSlotStepTable = 0x80138D5C; // by +3 of the slot browser
inline constexpr u32 kMenuLeaveTable = 0x80138D68;    // by +2 of state 2
inline constexpr u32 kScreenStateTable = 0x80138D78;  // by a screen object's +1
inline constexpr u32 kScreenVariantTable = 0x80138D80;  // by a screen object's +7
inline constexpr u32 kScreenIndexTable = 0x80138DBC;  // by a panel's +56
inline constexpr u32 kSlotPaletteOffsets = 0x80138D0B;  // bytes by slot value
inline constexpr u32 kStageAvailRecords = 0x80138D20;   // bytes by stage 1-8: a `menu_avail_table` record

// ---- Game bytes the menu reads and writes ----
inline constexpr u32 kPlayerSelection = kPlayerRecord + 106;  // byte
inline constexpr u32 kPlayerNoFirstChoice = kPlayerRecord + 126;  // byte: refuses choice index 0
inline constexpr u32 kPlayerVisibleByte = kPlayerRecord + kObjVisible;
inline constexpr u32 kMenuAvailTable = kVariantRecords;  // `menu_avail_table`: entry n at + 4 (n - 1)
inline constexpr u32 kMenuFlagCopy = 0x801C3344;         // copied to +11
inline constexpr u32 kSecondFlags = 0x801C334B;          // three bytes
inline constexpr u32 kFourWayFlags = 0x801C3352;         // four bytes
inline constexpr u32 kFourWayAny = 0x8016D300;           // word: four flag bytes
// In a routine's body: slot byte i into slots[i], one load each (REPEAT(8, LOAD_SLOT)).
#define LOAD_SLOT(i) slots[i] = LOAD8U(kSlotBytes + (i));
inline constexpr u32 kFixedChoice = kObjFixed96 + kObjKind;  // the fixed record's +6
inline constexpr u32 kDigitValue = kProgressRecord;  // signed half
inline constexpr u32 kWindowCursorA = 0x801C73F4, kWindowCursorB = 0x801C73F5;
inline constexpr u32 kWindowMode = kScreenClampMode;
inline constexpr u32 kCollisionOff = kExitRiseFlag;

// ---- Save areas ----
inline constexpr u32 kScreenPool = 0x8015600C;  // `screen_pool`: 64 records of 64 bytes, entry 0 the frame
inline constexpr u32 kScreenPoolEnd = 0x8015700C;
inline constexpr u32 kScreenRecordBytes = 64;
inline constexpr u32 kSaveCounts = 0x8015700C;  // 13 bytes
struct WordCopy {
    u32 from, to, words;
};
// The five word arrays the opening saves, in its order.
inline constexpr WordCopy kSavedArrays[] = {{0x8015E2E4, 0x8015701C, 40},
                                            {0x8015E384, 0x801570BC, 32},
                                            {0x8015E404, 0x8015713C, 64},
                                            {0x8015E784, 0x8015723C, 48},
                                            {0x8016D304, 0x801572FC, 32}};
inline constexpr u32 kSaveHudTarget = 0x8015737C, kSaveVisible = 0x80157380, kSaveTimed = 0x80157384;
inline constexpr u32 kSaveStatusA = 0x80157388, kSaveStatusB = 0x8015738C, kSaveFade = 0x80157390;
inline constexpr u32 kPaletteHigh = 0x80159764, kPaletteHighHalves = 256;  // entries 1024-1279
inline constexpr u32 kPaletteLow = 0x80159364, kPaletteLowHalves = 368;    // entries 512-879
inline constexpr u32 kPaletteSaveHigh = 0x8016CA94, kPaletteSaveLow = 0x8016CC94;
inline constexpr u32 kMenuPaletteHigh = 0x801AE040, kMenuPaletteLow = 0x801AE240;

// ---- Target search scratch (nearest_target) ----
inline constexpr u32 kTargetList = 0x80155E8C;      // words
inline constexpr u32 kTargetDistances = 0x80155F8C; // signed halves
inline constexpr u8 kNoTargetDescriptor = 0x80;     // descriptor byte +12 flag

// ---- Routines ----
// nearest_target is kNearestTarget (player_addresses.h).
#define GAME_ENTRY_kPlayerWindowStep GAME_AT(801122AC)
inline constexpr u32 kPlayerWindowStep = GAME_ENTRY(kPlayerWindowStep);
#define GAME_ENTRY_kTileBoxTest GAME_AT(80112480)
inline constexpr u32 kTileBoxTest = GAME_ENTRY(kTileBoxTest);
// The runner is kPause (game_mode_addresses.h).
#define GAME_ENTRY_kMenuEnterDispatch GAME_AT(8011263C)
inline constexpr u32 kMenuEnterDispatch = GAME_ENTRY(kMenuEnterDispatch);
#define GAME_ENTRY_kMenuEntryStep GAME_AT(80112678)
inline constexpr u32 kMenuEntryStep = GAME_ENTRY(kMenuEntryStep);
#define GAME_ENTRY_kMenuOpening GAME_AT(801126F4)
inline constexpr u32 kMenuOpening = GAME_ENTRY(kMenuOpening);
#define GAME_ENTRY_kMenuRunFrame GAME_AT(80112C78)
inline constexpr u32 kMenuRunFrame = GAME_ENTRY(kMenuRunFrame);
#define GAME_ENTRY_kMenuGrid GAME_AT(80112D28)
inline constexpr u32 kMenuGrid = GAME_ENTRY(kMenuGrid);
#define GAME_ENTRY_kMenuList GAME_AT(80112FDC)
inline constexpr u32 kMenuList = GAME_ENTRY(kMenuList);
#define GAME_ENTRY_kMenuListAfterClose GAME_AT(801130A8)
inline constexpr u32 kMenuListAfterClose = GAME_ENTRY(kMenuListAfterClose);
#define GAME_ENTRY_kMenuListDown GAME_AT(801130B4)
inline constexpr u32 kMenuListDown = GAME_ENTRY(kMenuListDown);
#define GAME_ENTRY_kMenuListSound GAME_AT(801130DC)
inline constexpr u32 kMenuListSound = GAME_ENTRY(kMenuListSound);
#define GAME_ENTRY_kMenuListOther GAME_AT(801130EC)
inline constexpr u32 kMenuListOther = GAME_ENTRY(kMenuListOther);
#define GAME_ENTRY_kMenuListPosition GAME_AT(80113170)
inline constexpr u32 kMenuListPosition = GAME_ENTRY(kMenuListPosition);
#define GAME_ENTRY_kMenuListReturn GAME_AT(80113198)
inline constexpr u32 kMenuListReturn = GAME_ENTRY(kMenuListReturn);
#define GAME_ENTRY_kChoiceConfirmed GAME_AT(801131AC)
inline constexpr u32 kChoiceConfirmed = GAME_ENTRY(kChoiceConfirmed);
#define GAME_ENTRY_kChoiceCopied GAME_AT(80113404)
inline constexpr u32 kChoiceCopied = GAME_ENTRY(kChoiceCopied);
#define GAME_ENTRY_kAcceptGate GAME_AT(80113550)
inline constexpr u32 kAcceptGate = GAME_ENTRY(kAcceptGate);
#define GAME_ENTRY_kSlotPosition GAME_AT(80113640)
inline constexpr u32 kSlotPosition = GAME_ENTRY(kSlotPosition);
#define GAME_ENTRY_kSlotOpen GAME_AT(801136DC)
inline constexpr u32 kSlotOpen = GAME_ENTRY(kSlotOpen);
#define GAME_ENTRY_kSlotBrowse GAME_AT(80113798)
inline constexpr u32 kSlotBrowse = GAME_ENTRY(kSlotBrowse);
#define GAME_ENTRY_kSlotBrowseStart GAME_AT(801137C4)
inline constexpr u32 kSlotBrowseStart = GAME_ENTRY(kSlotBrowseStart);
#define GAME_ENTRY_kSlotBrowseClose GAME_AT(801137D0)
inline constexpr u32 kSlotBrowseClose = GAME_ENTRY(kSlotBrowseClose);
#define GAME_ENTRY_kSlotBrowseMove GAME_AT(801137F0)
inline constexpr u32 kSlotBrowseMove = GAME_ENTRY(kSlotBrowseMove);
#define GAME_ENTRY_kSlotBrowseReturn GAME_AT(801138EC)
inline constexpr u32 kSlotBrowseReturn = GAME_ENTRY(kSlotBrowseReturn);
#define GAME_ENTRY_kMenuPanelDone GAME_AT(80113900)
inline constexpr u32 kMenuPanelDone = GAME_ENTRY(kMenuPanelDone);
#define GAME_ENTRY_kMenuPanelStart GAME_AT(80113930)
inline constexpr u32 kMenuPanelStart = GAME_ENTRY(kMenuPanelStart);
#define GAME_ENTRY_kMenuLeaveDispatch GAME_AT(8011395C)
inline constexpr u32 kMenuLeaveDispatch = GAME_ENTRY(kMenuLeaveDispatch);
#define GAME_ENTRY_kMenuLeavePanel GAME_AT(80113998)
inline constexpr u32 kMenuLeavePanel = GAME_ENTRY(kMenuLeavePanel);
#define GAME_ENTRY_kMenuLeaveWait GAME_AT(801139F8)
inline constexpr u32 kMenuLeaveWait = GAME_ENTRY(kMenuLeaveWait);
#define GAME_ENTRY_kMenuRestore GAME_AT(80113A68)
inline constexpr u32 kMenuRestore = GAME_ENTRY(kMenuRestore);
#define GAME_ENTRY_kMenuClose GAME_AT(80113D38)
inline constexpr u32 kMenuClose = GAME_ENTRY(kMenuClose);
#define GAME_ENTRY_kScreenObjsUpdate GAME_AT(80113DA4)
inline constexpr u32 kScreenObjsUpdate = GAME_ENTRY(kScreenObjsUpdate);  // `screen_objs_update`
#define GAME_ENTRY_kObjAllocScreen GAME_AT(80113DFC)
inline constexpr u32 kObjAllocScreen = GAME_ENTRY(kObjAllocScreen);      // `obj_alloc_screen`
#define GAME_ENTRY_kMenuPanelCreate GAME_AT(80113E3C)
inline constexpr u32 kMenuPanelCreate = GAME_ENTRY(kMenuPanelCreate);    // `menu_panel_create`
#define GAME_ENTRY_kMenuCursorStep GAME_AT(80113EC4)
inline constexpr u32 kMenuCursorStep = GAME_ENTRY(kMenuCursorStep);      // `menu_cursor_step`
#define GAME_ENTRY_kScreenObjStep GAME_AT(80113FD0)
inline constexpr u32 kScreenObjStep = GAME_ENTRY(kScreenObjStep);        // `screen_obj_step`
#define GAME_ENTRY_kScreenObjSetup GAME_AT(8011406C)
inline constexpr u32 kScreenObjSetup = GAME_ENTRY(kScreenObjSetup);      // `screen_obj_setup`
#define GAME_ENTRY_kScreenVariantDispatch GAME_AT(801144FC)
inline constexpr u32 kScreenVariantDispatch = GAME_ENTRY(kScreenVariantDispatch);
#define GAME_ENTRY_kScreenIndexDispatch GAME_AT(80114538)
inline constexpr u32 kScreenIndexDispatch = GAME_ENTRY(kScreenIndexDispatch);
#define GAME_ENTRY_kPageContents GAME_AT(80114574)
inline constexpr u32 kPageContents = GAME_ENTRY(kPageContents);
#define GAME_ENTRY_kPageTurn GAME_AT(801145F8)
inline constexpr u32 kPageTurn = GAME_ENTRY(kPageTurn);
#define GAME_ENTRY_kPageToggle GAME_AT(801146A0)
inline constexpr u32 kPageToggle = GAME_ENTRY(kPageToggle);
#define GAME_ENTRY_kPageTab GAME_AT(80114708)
inline constexpr u32 kPageTab = GAME_ENTRY(kPageTab);
#define GAME_ENTRY_kCursorMarkA GAME_AT(801147D8)
inline constexpr u32 kCursorMarkA = GAME_ENTRY(kCursorMarkA);
#define GAME_ENTRY_kBlinkingEntry GAME_AT(80114854)
inline constexpr u32 kBlinkingEntry = GAME_ENTRY(kBlinkingEntry);
#define GAME_ENTRY_kCursorMarkB GAME_AT(80114948)
inline constexpr u32 kCursorMarkB = GAME_ENTRY(kCursorMarkB);
#define GAME_ENTRY_kAnimatedEntry GAME_AT(801149C4)
inline constexpr u32 kAnimatedEntry = GAME_ENTRY(kAnimatedEntry);
#define GAME_ENTRY_kAnimationOnly GAME_AT(80114AD0)
inline constexpr u32 kAnimationOnly = GAME_ENTRY(kAnimationOnly);
#define GAME_ENTRY_kSelectorMarkA GAME_AT(80114AF0)
inline constexpr u32 kSelectorMarkA = GAME_ENTRY(kSelectorMarkA);
#define GAME_ENTRY_kSelectorMarkB GAME_AT(80114B60)
inline constexpr u32 kSelectorMarkB = GAME_ENTRY(kSelectorMarkB);
#define GAME_ENTRY_kSlotMark GAME_AT(80114BD0)
inline constexpr u32 kSlotMark = GAME_ENTRY(kSlotMark);
#define GAME_ENTRY_kDescriptionPanel GAME_AT(80114C3C)
inline constexpr u32 kDescriptionPanel = GAME_ENTRY(kDescriptionPanel);

// Sounds and modes the menu uses.
inline constexpr u32 kMenuCursorSound = 20, kMenuRefuseSound = 57, kMenuPanelSound = 19, kMenuPageSound = 18;
inline constexpr u32 kMenuHighSoundA = 25, kMenuHighSoundB = 26;
inline constexpr u32 kMenuModeOpen = 17, kMenuModeShown = 16;
// The d-pad's and Cross's bits are kPadUp, kPadCross and their kin (player_addresses.h), Start
// kButtonStart (game_mode_addresses.h).
inline constexpr u16 kButtonL1 = 0x0004, kButtonR1 = 0x0008;

} // namespace game
