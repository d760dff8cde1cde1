// Guest addresses the scene handlers, the stage set-up and the message engine share: the
// screen-effect record, the scene variables of both scene machines, the stage variables, the
// stage-select screen's sub-mode record, the progress record and item flags, and the message
// records. Each area adds its own fields in its block below; the routines, their rows and
// their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/card_menu_addresses.h"  // the card menu the title starts
#include "translated_game/game_main_addresses.h"  // the pad words and the button configuration
#include "translated_game/renderer_addresses.h"  // the message window, frame and line array the renderer draws
#include "translated_game/scene_addresses.h"     // `scene_state` and `scene_substate` (scene_id, play_scene_id)
#include "translated_game/tile_map_addresses.h"  // the block map and the tile blocks the stage lists write

namespace game {

// ---- Scene variables (both scene machines) ----
// `scene_id` is kSceneState and `play_scene_id` kSceneSubstate (scene_addresses.h).
inline constexpr u32 kSceneStep = 0x801D1848;        // `scene_step`: signed byte
inline constexpr u32 kPendingSceneId = 0x801D284C;   // `pending_scene_id`: byte
inline constexpr u32 kSceneTimer = 0x801B2938;       // `scene_timer`: word
inline constexpr u32 kTitleSoundTimer = 0x801B293C;  // `title_sound_timer`: word
inline constexpr u32 kDemoTimer = 0x801B2944;        // `demo_timer`: word

// ---- Screen-effect record ----
inline constexpr u32 kEffectState = 0x8015D224;  // `effect_state`, 12 bytes
inline constexpr u32 kEffectPhase = 0x00;        // byte
inline constexpr u32 kEffectNumber = 0x01;       // byte
inline constexpr u32 kEffectRunning = 0x02;      // byte: `running`
inline constexpr u32 kEffectFrame = 0x08;        // word: frame counter
inline constexpr u32 kEffectWorkA = 0x06;        // half, cleared at the task's start
inline constexpr u32 kEffectWorkB = 0x0A;        // half, cleared at the task's start
inline constexpr u32 kEffectTable = 0x801387F4;  // `effect_table`: 20 routine words by effect number
inline constexpr u32 kEffectCount = 20;
inline constexpr u32 kEffectSlot = 2;            // the task slot transitions run in
#define GAME_ENTRY_kEffectStart GAME_AT(80102E84)
inline constexpr u32 kEffectStart = GAME_ENTRY(kEffectStart);  // `effect_start`: a0 effect number
#define GAME_ENTRY_kEffectTask GAME_AT(80109CB8)
inline constexpr u32 kEffectTask = GAME_ENTRY(kEffectTask);    // `effect_task`: slot 2's entry
inline constexpr u32 kEffectStartArm = 0x80102EAC;          // the kill's return; the idle way
inline constexpr u32 kEffectStartAfterArm = 0x80102EBC;
inline constexpr u32 kEffectTaskLoop = 0x80109CE4;          // once a frame: the routine called
inline constexpr u32 kEffectTaskAfterRoutine = 0x80109D04;
inline constexpr u32 kEffectTaskAfterSleep = 0x80109D18;
inline constexpr u32 kEffectTaskEnded = 0x80109D20;
inline constexpr u32 kEffectTaskAfterExit = 0x80109D2C;     // never reached: the exit does not return

// ---- Stage-select sub-mode record ----
inline constexpr u32 kSubmodeState = 0x8017054C;  // `submode_state`, 15 bytes
inline constexpr u32 kSubmode = 0x00;              // byte: `submode_state.submode`, 0-8
inline constexpr u32 kSubmodeTable = 0x801379D0;   // `submode_table`: 9 handler words
inline constexpr u32 kSubmodeCount = 9;
#define GAME_ENTRY_kSubmodeTaskStep GAME_AT(800FF8C4)
inline constexpr u32 kSubmodeTaskStep = GAME_ENTRY(kSubmodeTaskStep);  // `submode_task_step`
inline constexpr u32 kSubmodeStepAfterHandler = 0x800FF8F4;
inline constexpr u32 kSubmodeStepAfterClear = 0x800FF910;
inline constexpr u32 kSubmodeStepAfterUpdate = 0x800FF918;
inline constexpr u32 kSubmodeStepAfterCycle = 0x800FF920;
inline constexpr u32 kSubmodeStepAfterObjects = 0x800FF928;
inline constexpr u32 kSubmodeStepDone = 0x800FF930;              // the layers' drawing's return; sub-mode 0's way
#define GAME_ENTRY_kFxUpdateAll GAME_AT(8011EF28)
inline constexpr u32 kFxUpdateAll = GAME_ENTRY(kFxUpdateAll);  // `fx_update_all`

// ---- Title effect rows and default layers ----
#define GAME_ENTRY_kFxRowSpawn GAME_AT(800FF75C)
inline constexpr u32 kFxRowSpawn = GAME_ENTRY(kFxRowSpawn);            // `fx_row_spawn`: a0 pair number
#define GAME_ENTRY_kLayersDefaultSet GAME_AT(800FF7F0)
inline constexpr u32 kLayersDefaultSet = GAME_ENTRY(kLayersDefaultSet);  // `layers_default_set`
inline constexpr u32 kFxRowSpawnAfterAlloc = 0x800FF798;
inline constexpr u32 kFxPairTable = 0x80137968;  // `fx_pair_table`: signed byte pairs {first, last}
inline constexpr u8 kFxRowKind = 11;             // the effect objects' kind

// ---- Stage variables ----
inline constexpr u32 kStageVars = 0x801C336C;    // `stage_vars`
inline constexpr u32 kProgressPhase = 0x00;      // byte: `progress_phase`
inline constexpr u32 kProgressCount = 0x01;      // byte: `progress_count`
inline constexpr u32 kStage = 0x02;              // byte: `stage`
inline constexpr u32 kResumeFlag = 0x03;         // byte: `resume_flag`
inline constexpr u32 kLives = 0x04;              // byte: `lives`
inline constexpr u32 kStageArea = 0x05;          // byte: `stage_area`
inline constexpr u32 kStageEntryMark = 0x06;     // byte
inline constexpr u32 kStageReload = 0x07;        // byte: `stage_reload`
inline constexpr u32 kStagePart = 0x08;          // byte: `stage_part`
inline constexpr u32 kStageTileAnimSet = 0x09;   // byte: the area's tile-animation set-up number
inline constexpr u32 kStagePaletteCycleSet = 0x0A;  // byte: its palette-cycle set-up number
inline constexpr u32 kStageLayerSet = 0x0B;      // byte: its layer set-up number
inline constexpr u32 kStagePerStageBytes = 0x0C; // bytes +12..+19

// ---- Progress and item flags ----
inline constexpr u32 kProgressRecord = 0x8016D2F0;  // `progress_record`
inline constexpr u32 kSlotBytes = kProgressRecord + 2;  // its eight slot bytes, 0 = empty
inline constexpr u32 kSlotCount = 8;
inline constexpr u32 kItemFlags = 0x801C3340;       // `item_flags`, 24 bytes (the player's stage flags)
inline constexpr u32 kItemFlagsBytes = 24;

// ---- Message records ----
// `message_window` is kMessageWindow, `message_frame` kMessageFrame and `message_lines`
// kTextGrid (renderer_addresses.h).
inline constexpr u32 kMessageTable = 0x800A0000;  // `message_table`

// ---- The player's buttons ----
#define GAME_ENTRY_kPadToPlayerInput GAME_AT(801019D0)
inline constexpr u32 kPadToPlayerInput = GAME_ENTRY(kPadToPlayerInput);  // `pad_to_player_input`
// `button_config` is kOptionBlock (game_main_addresses.h): 7 masks of pad bits, entry i raising
// logical bit kButtonConfigBits[i].
inline constexpr u16 kButtonConfigBits[] = {0x0080, 0x0010, 0x0040, 0x0020, 0x0004, 0x0008, 0x0800};
inline constexpr u32 kButtonConfigEntries = 7;
inline constexpr u16 kPadDirections = 0xF000;  // passed through unchanged

// ---- Object sprite images ----
#define GAME_ENTRY_kObjSpriteRefresh GAME_AT(80103184)
inline constexpr u32 kObjSpriteRefresh = GAME_ENTRY(kObjSpriteRefresh);  // `obj_sprite_refresh`: a0 record
#define GAME_ENTRY_kObjSpriteReload GAME_AT(80103224)
inline constexpr u32 kObjSpriteReload = GAME_ENTRY(kObjSpriteReload);    // `obj_sprite_reload`: a0 record
inline constexpr u32 kObjSpriteRefreshAfterQueue = 0x8010320C;
inline constexpr u32 kObjSpriteReloadAfterQueue = 0x80103298;
#define GAME_ENTRY_kVramUploadQueue GAME_AT(8010B940)
inline constexpr u32 kVramUploadQueue = GAME_ENTRY(kVramUploadQueue);    // `vram_upload_queue`: a0 data, a1 slot, a2 tiles
inline constexpr u32 kFrameImageTables = 0x8013A428;  // `frame_image_tables`: by image set, bytes by frame index
inline constexpr u32 kImageEntryTables = 0x8013A3F4;  // `image_entry_tables`: by image set, words by image
inline constexpr u32 kFrameIndexMask = 0x0FFF;
inline constexpr u32 kImageOffsetMask = 0x00FFFFFF;    // an entry's offset from `image_base`; its tiles above

// ---- Spawn scans ----
// The table is kSpawnList (object_addresses.h), its allocators reached through
// `obj_alloc_indexed` (kSpawnAllocCall); the camera is layer record 0 (camera_addresses.h).
#define GAME_ENTRY_kSpawnScanScroll GAME_AT(80101ACC)
inline constexpr u32 kSpawnScanScroll = GAME_ENTRY(kSpawnScanScroll);    // `spawn_scan_scroll`
#define GAME_ENTRY_kSpawnScanWindow GAME_AT(80101BF0)
inline constexpr u32 kSpawnScanWindow = GAME_ENTRY(kSpawnScanWindow);    // `spawn_scan_window`
#define GAME_ENTRY_kSpawnScanRect GAME_AT(80101C54)
inline constexpr u32 kSpawnScanRect = GAME_ENTRY(kSpawnScanRect);        // a0 x0, a1 x1, a2 y0, a3 y1; sp+16 dx, sp+20 dy
#define GAME_ENTRY_kSpawnStatesClear GAME_AT(80101DBC)
inline constexpr u32 kSpawnStatesClear = GAME_ENTRY(kSpawnStatesClear);  // `spawn_states_clear`
inline constexpr u32 kSpawnScrollAfterRight = 0x80101B2C, kSpawnScrollAfterLeft = 0x80101B60;
inline constexpr u32 kSpawnScrollAfterDown = 0x80101BAC, kSpawnScrollAfterUp = 0x80101BE0;
inline constexpr u32 kSpawnWindowAfterScan = 0x80101C44;
inline constexpr u32 kSpawnRectAfterAlloc = 0x80101D2C;
inline constexpr u32 kSpawnEntries = 256;
inline constexpr u32 kSpawnState = 0, kSpawnKind = 1, kSpawnParam = 2, kSpawnAllocator = 3;  // bytes
inline constexpr u32 kSpawnX = 4, kSpawnY = 6;                                               // s16
inline constexpr u8 kSpawnAlive = 0x80, kSpawnListEnd = 255;
// The window around the camera's corner, and the depth of a band the camera exposes.
inline constexpr i32 kSpawnLeft = -48, kSpawnRight = 368, kSpawnTop = -48, kSpawnBottom = 288;
inline constexpr i32 kSpawnBand = 32;

// ---- Stage lists and tile writes ----
// The tile blocks are kBlockStore and layer 0's block map kBlockMap (tile_map_addresses.h).
#define GAME_ENTRY_kStageListApplyOrigin GAME_AT(80102ECC)
inline constexpr u32 kStageListApplyOrigin = GAME_ENTRY(kStageListApplyOrigin);  // a0 list
#define GAME_ENTRY_kStageListApply GAME_AT(80102EF4)
inline constexpr u32 kStageListApply = GAME_ENTRY(kStageListApply);              // a0 list, a1 dx, a2 dy
#define GAME_ENTRY_kTileRunHorizontal GAME_AT(80102FDC)
inline constexpr u32 kTileRunHorizontal = GAME_ENTRY(kTileRunHorizontal);        // a0 entry, a1 map, a2 tx, a3 ty
#define GAME_ENTRY_kTileRunVertical GAME_AT(80103088)
inline constexpr u32 kTileRunVertical = GAME_ENTRY(kTileRunVertical);            // the same
#define GAME_ENTRY_kMapTileSet GAME_AT(80103134)
inline constexpr u32 kMapTileSet = GAME_ENTRY(kMapTileSet);                      // a0 x, a1 y, a2 tile
inline constexpr u32 kStageListOriginAfterApply = 0x80102EE4;
inline constexpr u32 kStageListAfterHorizontal = 0x80102FA0, kStageListAfterVertical = 0x80102FB0;
inline constexpr u32 kStageListTable = 0x8013C620;  // `stage_list_table`: by stage, then by list
inline constexpr u32 kTileRunTable = 0x8013C33C;    // `tile_run_table`: tile values by run
inline constexpr u32 kBlockMapTable = 0x80138340;   // `block_map_table`: by flags bits 0-1
inline constexpr u32 kBlockMapLayer1 = 0x8016F334, kBlockMapLayer2 = 0x8016F734;
inline constexpr u32 kListRun = 0, kListFlags = 2, kListCount = 3, kListX = 4, kListY = 6;  // half, byte, byte, s16, s16
inline constexpr u32 kListEntryBytes = 8;
inline constexpr u16 kListEnd = 0xFFFF;
inline constexpr u8 kListHorizontal = 4;  // flags bit 2; bits 0-1 the map

// ---- Message text stream ----
// The window record's fields besides the ones the renderer draws from (kWindowShown is
// `active`, kWindowClut `colour`, kWindowScrollStep, kWindowScrollOn `scroll_lines`,
// kWindowScroll `scroll_offset`, kWindowX, kWindowY: renderer_addresses.h).
inline constexpr u32 kWindowText = 0x00;          // word: the next stream byte
inline constexpr u32 kWindowNumber = 0x05;
inline constexpr u32 kWindowDelay = 0x06;
inline constexpr u32 kWindowCountdown = 0x07;
inline constexpr u32 kWindowPage = 0x08;          // large-glyph flag
inline constexpr u32 kWindowBlink = 0x0A;         // bit 7 the visible phase, bits 0-2 the phase index
inline constexpr u32 kWindowBlinkTimer = 0x0B;
inline constexpr u32 kWindowScrollFrames = 0x0C;
inline constexpr u32 kWindowColumn = 0x10;
inline constexpr u32 kWindowRow = 0x11;
inline constexpr u32 kWindowClick = 0x12;         // s8 sound effect per glyph
inline constexpr u32 kTextGridBytes = 2 * kTextLines * kTextCells;
// The engine trusts the rows it is given: a cell store is made only inside the grid.
constexpr bool in_text_grid(u32 address)
{
    return address - kTextGrid < kTextGridBytes;
}
inline constexpr u32 kBlinkTable = 0x80138350;    // 8 bytes: frames of each blink phase
inline constexpr u32 kCommandTable0 = 0x80138358; // operands 0x00-0x07
inline constexpr u32 kCommandTable1 = 0x80138378; // operands 0x10-0x15
inline constexpr u32 kCommandTable2 = 0x80138390; // operand 0x20
inline constexpr u32 kClickTable = 0x80138394;    // sound effects by command 0x15's operand
inline constexpr u16 kFillerGlyph = 126;
inline constexpr u16 kPromptGlyph = 128;
inline constexpr u16 kFaceButtons = 0x00F0;
#define GAME_ENTRY_kMessagePromptStep GAME_AT(80103A34)
inline constexpr u32 kMessagePromptStep = GAME_ENTRY(kMessagePromptStep);  // a0 window
#define GAME_ENTRY_kMessageTextStep GAME_AT(80103B14)
inline constexpr u32 kMessageTextStep = GAME_ENTRY(kMessageTextStep);      // a0 window; v0 0 glyph, 1 end, 2 prompt, 3 scroll
#define GAME_ENTRY_kMessagePutGlyph GAME_AT(80103D34)
inline constexpr u32 kMessagePutGlyph = GAME_ENTRY(kMessagePutGlyph);      // a0 window, a1 glyph
#define GAME_ENTRY_kMessageCommand GAME_AT(80103E60)
inline constexpr u32 kMessageCommand = GAME_ENTRY(kMessageCommand);        // a0 window at the operand; v0 bytes
#define GAME_ENTRY_kMessageBackspace GAME_AT(80103F14)
inline constexpr u32 kMessageBackspace = GAME_ENTRY(kMessageBackspace);
#define GAME_ENTRY_kMessageScrollSet GAME_AT(80103F60)
inline constexpr u32 kMessageScrollSet = GAME_ENTRY(kMessageScrollSet);    // operands 0x01-0x04
#define GAME_ENTRY_kMessageClearCommand GAME_AT(80103FF8)
inline constexpr u32 kMessageClearCommand = GAME_ENTRY(kMessageClearCommand);
#define GAME_ENTRY_kMessageEndCommand GAME_AT(80104018)
inline constexpr u32 kMessageEndCommand = GAME_ENTRY(kMessageEndCommand);
#define GAME_ENTRY_kMessageFiller GAME_AT(80104024)
inline constexpr u32 kMessageFiller = GAME_ENTRY(kMessageFiller);
#define GAME_ENTRY_kMessagePause GAME_AT(80104090)
inline constexpr u32 kMessagePause = GAME_ENTRY(kMessagePause);
#define GAME_ENTRY_kMessageColour GAME_AT(801040A4)
inline constexpr u32 kMessageColour = GAME_ENTRY(kMessageColour);
#define GAME_ENTRY_kMessageSpeed GAME_AT(801040B8)
inline constexpr u32 kMessageSpeed = GAME_ENTRY(kMessageSpeed);
#define GAME_ENTRY_kMessageSignal GAME_AT(801040D4)
inline constexpr u32 kMessageSignal = GAME_ENTRY(kMessageSignal);
#define GAME_ENTRY_kMessageClick GAME_AT(801040FC)
inline constexpr u32 kMessageClick = GAME_ENTRY(kMessageClick);
#define GAME_ENTRY_kMessageLocate GAME_AT(8010411C)
inline constexpr u32 kMessageLocate = GAME_ENTRY(kMessageLocate);
#define GAME_ENTRY_kMessageLinesClear GAME_AT(801041DC)
inline constexpr u32 kMessageLinesClear = GAME_ENTRY(kMessageLinesClear);
#define GAME_ENTRY_kMessageFrameMove GAME_AT(80104208)
inline constexpr u32 kMessageFrameMove = GAME_ENTRY(kMessageFrameMove);    // operand 0x13
#define GAME_ENTRY_kMessageTaskStart GAME_AT(801037E0)
inline constexpr u32 kMessageTaskStart = GAME_ENTRY(kMessageTaskStart);    // a0 message number
#define GAME_ENTRY_kMessageTask GAME_AT(80103830)
inline constexpr u32 kMessageTask = GAME_ENTRY(kMessageTask);              // the task body slot 2 is armed with
inline constexpr u32 kMessageSlot = 2;
#define GAME_ENTRY_kMessageScrollShift GAME_AT(80103D80)
inline constexpr u32 kMessageScrollShift = GAME_ENTRY(kMessageScrollShift);  // a0 window; v0 3 running, 0 done
inline constexpr u32 kScrolledRows = 6;  // rows 0-5 scroll, rows 6-9 stay
#define GAME_ENTRY_kMessagePrint GAME_AT(80104544)
inline constexpr u32 kMessagePrint = GAME_ENTRY(kMessagePrint);            // a0 table, a1 number, a2 colour, a3 x, sp+16 y; v0 prompt seen
#define GAME_ENTRY_kMessagePrintPromptStep GAME_AT(801046F0)
inline constexpr u32 kMessagePrintPromptStep = GAME_ENTRY(kMessagePrintPromptStep);
#define GAME_ENTRY_kMessageClose GAME_AT(80104768)
inline constexpr u32 kMessageClose = GAME_ENTRY(kMessageClose);
#define GAME_ENTRY_kFramePathSet GAME_AT(801042D8)
inline constexpr u32 kFramePathSet = GAME_ENTRY(kFramePathSet);    // a0 frame record
#define GAME_ENTRY_kFramePathStep GAME_AT(80104404)
inline constexpr u32 kFramePathStep = GAME_ENTRY(kFramePathStep);  // a0 frame record; v0 1 when done
// The frame record's fields besides the drawn ones (kFrameShown `state`, kFrameShape `size`,
// kFrameCentreX, kFrameCentreY: renderer_addresses.h).
inline constexpr u32 kFramePath = 0x01;
inline constexpr u32 kFrameSteps = 0x03;
inline constexpr u32 kFrameTargetX = 0x08;  // s16
inline constexpr u32 kFrameTargetY = 0x0A;
inline constexpr u32 kFrameStepX = 0x0C;
inline constexpr u32 kFrameStepY = 0x0E;
inline constexpr u32 kFramePaths = 0x80138398;  // 8 bytes an entry: A.x, A.y, B.x, B.y
inline constexpr u32 kFrameMoveSteps = 7;
inline constexpr u32 kFarPaths = 32;            // from here the origin is placed, no movement
inline constexpr u32 kOriginLeft = 80, kOriginUp = 26;  // the text's origin from the frame's centre
inline constexpr u8 kPrintPageToggle = 252;  // the immediate printer's large-glyph flag
inline constexpr u8 kPrintPromptMark = 254;

// ---- Message task ----
// The task body's block starts: the calls' returns, the loop's pass and the finish.
inline constexpr u32 kMessageTaskAfterClear = 0x80103854;   // the set-up's grid clear
inline constexpr u32 kMessageTaskLoop = 0x80103918;         // one pass
inline constexpr u32 kMessageTaskAfterStep = 0x80103948;    // the text step
inline constexpr u32 kMessageTaskHeldCheck = 0x8010394C;
inline constexpr u32 kMessageTaskNotPrinting = 0x80103974;
inline constexpr u32 kMessageTaskAfterScroll = 0x80103988;
inline constexpr u32 kMessageTaskWaitCheck = 0x8010398C;
inline constexpr u32 kMessageTaskNotPressed = 0x801039C4;
inline constexpr u32 kMessageTaskBlink = 0x801039D0;
inline constexpr u32 kMessageTaskAfterBlink = 0x801039DC;   // the prompt step's return, the pass's end
inline constexpr u32 kMessageTaskSleepOrFinish = 0x801039F0;
inline constexpr u32 kMessageTaskAfterSleep = 0x80103A04;
inline constexpr u32 kMessageTaskFinish = 0x80103A0C;
inline constexpr u32 kMessageTaskAfterLastClear = 0x80103A18;
inline constexpr u32 kMessageTaskAfterExit = 0x80103A20;    // never reached: the exit ends the thread
inline constexpr u8 kMessageStartDelay = 4;
inline constexpr u8 kMessageStartColour = 12;
// The task's step state, the text step's results.
inline constexpr u32 kStepPrinting = 0, kStepEnded = 1, kStepPrompt = 2, kStepScrolling = 3;

// ---- Stage select ----
// The sub-mode record's fields besides `submode` (the record and its table are above).
inline constexpr u32 kSubmodeStep = 0x01;          // byte: `step`
inline constexpr u32 kSubmodeSubstep = 0x02;       // byte: `substep`
inline constexpr u32 kSubmodeSwapLocked = 0x03;    // byte: `swap_locked`
inline constexpr u32 kSubmodeSelection = 0x04;     // byte: `selection`, the stage code under the cursor
inline constexpr u32 kSubmodeCursor = 0x05;        // signed byte: `cursor`
inline constexpr u32 kSubmodeCursorReturn = 0x06;  // byte: `cursor_return`, where Up leads from 12 and 13
inline constexpr u32 kSubmodePage = 0x07;          // byte: `page`
inline constexpr u32 kSubmodeInputLocked = 0x08;   // byte: `input_locked`
inline constexpr u32 kSubmodeEntryFlags = 0x09;    // byte: `entry_flags`
inline constexpr u32 kSubmodeDelay = 0x0A;         // half: `delay`
inline constexpr u32 kSubmodeTimer = 0x0C;         // byte: `timer`
inline constexpr u32 kSubmodeTimed = 0x0D;         // byte: `timed`
inline constexpr u32 kSubmodeNext = 0x0E;          // byte: `next_submode`
inline constexpr u32 kSubmodeStateBytes = 15;
inline constexpr u8 kEntryFlagLate = 0x08, kEntryFlagEarly = 0x04;  // the entry's variants: to sub-mode 8, to 7

// The game image's tables of the screen.
inline constexpr u32 kSelectionCursorTable = 0x801379B8;  // `selection_cursor_table`: bytes by selection 0-14
inline constexpr u32 kCursorNeighbourTable = 0x80137970;  // `cursor_neighbour_table`: Up, Down, Left, Right by position
inline constexpr u32 kCursorSelectionTable = 0x801379A8;  // `cursor_selection_table`: bytes by position
inline constexpr u32 kSelectionRecordTable = 0x801379C7;  // `selection_record_table`: by selection 1-8
inline constexpr u32 kNeighbourUp = 0, kNeighbourDown = 1, kNeighbourLeft = 2, kNeighbourRight = 3;

// What the entry loads and starts.
inline constexpr u32 kSelectRequest = 114;             // the screen's disc data
inline constexpr u32 kSelectMusic = 0;
inline constexpr u32 kSelectModuleSetUp = 0x801D8EA0;  // code module 0's routine, loaded from the disc
inline constexpr u32 kSelectCycleSequence = 0x8013CB50;
inline constexpr u8 kSelectFxKind = 38, kSelectFxParam = 128;
inline constexpr u32 kSelectOpenEffect = 10, kSelectCloseEffect = 11;
inline constexpr u32 kIntroMusic = 34;                 // requested before sub-mode 4
inline constexpr u32 kLoadedTileBlocks = 0x80190040;   // the tile blocks as the disc data delivers them
inline constexpr u32 kTileBlocksBytes = 0x1E000;
inline constexpr u32 kLoadedPalette = 0x8015A064;      // the palette as delivered
inline constexpr u32 kSourcePaletteBytes = 4096;
#define GAME_ENTRY_kScreenObjectsInit GAME_AT(8011C63C)
inline constexpr u32 kScreenObjectsInit = GAME_ENTRY(kScreenObjectsInit);    // `screen_objects_init`: a0 0 or 1
#define GAME_ENTRY_kScreenObjectsFrame GAME_AT(8011C858)
inline constexpr u32 kScreenObjectsFrame = GAME_ENTRY(kScreenObjectsFrame);  // `screen_objects_frame`
#define GAME_ENTRY_kLayerInit GAME_AT(80100888)
inline constexpr u32 kLayerInit = GAME_ENTRY(kLayerInit);  // `layer_init`: a0 layer record, a1 draw parameter

// The cursor's buttons (the d-pad's are kPadUp and its kin, player_addresses.h) and sounds.
inline constexpr u16 kConfirmButtons = 0x0840;  // Start, Cross
inline constexpr u32 kSfxConfirm = 152, kSfxConfirmSpecial = 229, kSfxCursorMoved = 299;
inline constexpr u8 kSelectionSpecial = 14;  // the choice that also writes `stage`
inline constexpr u8 kLeaveFrames = 48;       // a confirm's wait before the chosen sub-mode

// stage_select_entry (sub-mode 0) and its second half, entered only by falling through.
#define GAME_ENTRY_kStageSelectEntry GAME_AT(800FF948)
inline constexpr u32 kStageSelectEntry = GAME_ENTRY(kStageSelectEntry);
#define GAME_ENTRY_kStageSelectEntryRest GAME_AT(800FFBE4)
inline constexpr u32 kStageSelectEntryRest = GAME_ENTRY(kStageSelectEntryRest);
inline constexpr u32 kEntryAfterPoolsReset = 0x800FF95C;
inline constexpr u32 kEntryAfterScreenInit = 0x800FF984;
inline constexpr u32 kEntryModuleWait = 0x800FF9A0;    // the module's disc wait: the done test
inline constexpr u32 kEntryModuleWaitTest = 0x800FF9A8;
inline constexpr u32 kEntryModuleWaitSleep = 0x800FF9B8;
inline constexpr u32 kEntryModuleWaitNext = 0x800FF9C0;
inline constexpr u32 kEntryRequest = 0x800FF9C8;
inline constexpr u32 kEntryRequestWait = 0x800FF9D0;   // request 114's disc wait
inline constexpr u32 kEntryRequestWaitTest = 0x800FF9D8;
inline constexpr u32 kEntryRequestWaitSleep = 0x800FF9E8;
inline constexpr u32 kEntryRequestWaitNext = 0x800FF9F0;
inline constexpr u32 kEntryLoaded = 0x800FF9F8;
inline constexpr u32 kEntryLoadedSleep = 0x800FFA00;
inline constexpr u32 kEntryMusic = 0x800FFA08;
inline constexpr u32 kEntryMusicWait = 0x800FFA10;     // a loading frame, then `bgm_loading` tested
inline constexpr u32 kEntryMusicWaitSleep = 0x800FFA18;
inline constexpr u32 kEntryMusicWaitTest = 0x800FFA20;
inline constexpr u32 kEntryAfterLayer0 = 0x800FFB78;
inline constexpr u32 kEntryAfterLayer1 = 0x800FFB88;
inline constexpr u32 kEntryAfterLayer2 = 0x800FFB98;
inline constexpr u32 kEntryAfterTileCopy = 0x800FFBB8;
inline constexpr u32 kEntryAfterPaletteCopy = 0x800FFBD0;
inline constexpr u32 kEntryRestAfterCycle = 0x800FFBF8;
inline constexpr u32 kEntryRestAfterModule = 0x800FFC08;
inline constexpr u32 kEntryRestAfterAlloc = 0x800FFC10;
inline constexpr u32 kEntryRestEffect = 0x800FFC2C;

// stage_select_cursor (sub-mode 1), in thirteen stretches that reach one another by jumps and
// falling through; s0 holds the record, s1 the cursor at the start, s2 its neighbour entry
// (after a confirm: the sub-mode chosen), s3 the pad word.
#define GAME_ENTRY_kStageSelectCursor GAME_AT(800FFC50)
inline constexpr u32 kStageSelectCursor = GAME_ENTRY(kStageSelectCursor);
#define GAME_ENTRY_kCursorConfirmChoice GAME_AT(800FFC90)
inline constexpr u32 kCursorConfirmChoice = GAME_ENTRY(kCursorConfirmChoice);
#define GAME_ENTRY_kCursorConfirmSound GAME_AT(800FFD14)
inline constexpr u32 kCursorConfirmSound = GAME_ENTRY(kCursorConfirmSound);
#define GAME_ENTRY_kCursorConfirmInterlude GAME_AT(800FFD18)
inline constexpr u32 kCursorConfirmInterlude = GAME_ENTRY(kCursorConfirmInterlude);
#define GAME_ENTRY_kCursorConfirmStage GAME_AT(800FFD20)
inline constexpr u32 kCursorConfirmStage = GAME_ENTRY(kCursorConfirmStage);
#define GAME_ENTRY_kCursorConfirmStore GAME_AT(800FFD78)
inline constexpr u32 kCursorConfirmStore = GAME_ENTRY(kCursorConfirmStore);
#define GAME_ENTRY_kCursorLeave GAME_AT(800FFD80)
inline constexpr u32 kCursorLeave = GAME_ENTRY(kCursorLeave);
#define GAME_ENTRY_kCursorSwap GAME_AT(800FFDA0)
inline constexpr u32 kCursorSwap = GAME_ENTRY(kCursorSwap);
#define GAME_ENTRY_kCursorMovesEntry GAME_AT(800FFDF0)
inline constexpr u32 kCursorMovesEntry = GAME_ENTRY(kCursorMovesEntry);
#define GAME_ENTRY_kCursorMoves GAME_AT(800FFDF4)
inline constexpr u32 kCursorMoves = GAME_ENTRY(kCursorMoves);
#define GAME_ENTRY_kCursorReturnKeep GAME_AT(800FFF00)
inline constexpr u32 kCursorReturnKeep = GAME_ENTRY(kCursorReturnKeep);
#define GAME_ENTRY_kCursorRefreshLoad GAME_AT(800FFF38)
inline constexpr u32 kCursorRefreshLoad = GAME_ENTRY(kCursorRefreshLoad);
#define GAME_ENTRY_kCursorRefresh GAME_AT(800FFF3C)
inline constexpr u32 kCursorRefresh = GAME_ENTRY(kCursorRefresh);
inline constexpr u32 kCursorAfterSpecialSound = 0x800FFCCC;

// submode_exit (sub-mode 2) and submode_wait_switch (sub-mode 3, fourteen stretches; s0 the record).
#define GAME_ENTRY_kSubmodeExit GAME_AT(800FFF68)
inline constexpr u32 kSubmodeExit = GAME_ENTRY(kSubmodeExit);
inline constexpr u32 kExitAfterEffectStart = 0x800FFF98;
inline constexpr u32 kExitAfterCycleStop = 0x800FFFC8;
#define GAME_ENTRY_kSubmodeWaitSwitch GAME_AT(800FFFF4)
inline constexpr u32 kSubmodeWaitSwitch = GAME_ENTRY(kSubmodeWaitSwitch);
#define GAME_ENTRY_kWaitStepTest GAME_AT(8010000C)
inline constexpr u32 kWaitStepTest = GAME_ENTRY(kWaitStepTest);
#define GAME_ENTRY_kWaitTimedLoad GAME_AT(80100014)
inline constexpr u32 kWaitTimedLoad = GAME_ENTRY(kWaitTimedLoad);
#define GAME_ENTRY_kWaitTimedTest GAME_AT(80100018)
inline constexpr u32 kWaitTimedTest = GAME_ENTRY(kWaitTimedTest);
#define GAME_ENTRY_kWaitEffectTest GAME_AT(80100028)
inline constexpr u32 kWaitEffectTest = GAME_ENTRY(kWaitEffectTest);
#define GAME_ENTRY_kWaitEffectIdle GAME_AT(80100034)
inline constexpr u32 kWaitEffectIdle = GAME_ENTRY(kWaitEffectIdle);
#define GAME_ENTRY_kWaitEffectIdleOn GAME_AT(80100038)
inline constexpr u32 kWaitEffectIdleOn = GAME_ENTRY(kWaitEffectIdleOn);
#define GAME_ENTRY_kWaitTimer GAME_AT(80100040)
inline constexpr u32 kWaitTimer = GAME_ENTRY(kWaitTimer);
#define GAME_ENTRY_kWaitOver GAME_AT(8010006C)
inline constexpr u32 kWaitOver = GAME_ENTRY(kWaitOver);
#define GAME_ENTRY_kWaitCountDown GAME_AT(80100074)
inline constexpr u32 kWaitCountDown = GAME_ENTRY(kWaitCountDown);
#define GAME_ENTRY_kWaitStepReload GAME_AT(80100084)
inline constexpr u32 kWaitStepReload = GAME_ENTRY(kWaitStepReload);
#define GAME_ENTRY_kWaitStepReloadTest GAME_AT(8010008C)
inline constexpr u32 kWaitStepReloadTest = GAME_ENTRY(kWaitStepReloadTest);
#define GAME_ENTRY_kWaitSwitch GAME_AT(80100094)
inline constexpr u32 kWaitSwitch = GAME_ENTRY(kWaitSwitch);
#define GAME_ENTRY_kWaitEpilogue GAME_AT(801000BC)
inline constexpr u32 kWaitEpilogue = GAME_ENTRY(kWaitEpilogue);
// ---- Front-end scenes ----
// `scene_table` is kSceneStateTable and `title_scene_table` kSceneSubstateTable
// (scene_addresses.h); `play_scene_table` follows the title's five words.
inline constexpr u32 kPlaySceneTable = 0x80137944;  // `play_scene_table`: demo_load, demo_watch
// The title's handlers, entries 0-4 of `title_scene_table`.
#define GAME_ENTRY_kTitleSetup GAME_AT(800FEBEC)
inline constexpr u32 kTitleSetup = GAME_ENTRY(kTitleSetup);    // `title_setup`
#define GAME_ENTRY_kTitleScreen GAME_AT(800FED58)
inline constexpr u32 kTitleScreen = GAME_ENTRY(kTitleScreen);  // `title_screen`
#define GAME_ENTRY_kTitleMenu GAME_AT(800FEF94)
inline constexpr u32 kTitleMenu = GAME_ENTRY(kTitleMenu);      // `title_menu`
#define GAME_ENTRY_kTitleLeave GAME_AT(800FF0F4)
inline constexpr u32 kTitleLeave = GAME_ENTRY(kTitleLeave);    // `title_leave`
#define GAME_ENTRY_kTitleOption GAME_AT(800FF148)
inline constexpr u32 kTitleOption = GAME_ENTRY(kTitleOption);  // `title_option`
// Scenes 2-4 of `scene_table` and the demo's two play scenes.
#define GAME_ENTRY_kDemoScene GAME_AT(800FF1FC)
inline constexpr u32 kDemoScene = GAME_ENTRY(kDemoScene);      // `demo_scene`
#define GAME_ENTRY_kDemoLoad GAME_AT(800FF238)
inline constexpr u32 kDemoLoad = GAME_ENTRY(kDemoLoad);        // `demo_load`
#define GAME_ENTRY_kDemoWatch GAME_AT(800FF47C)
inline constexpr u32 kDemoWatch = GAME_ENTRY(kDemoWatch);      // `demo_watch`
#define GAME_ENTRY_kLogoScene GAME_AT(800FF5C0)
inline constexpr u32 kLogoScene = GAME_ENTRY(kLogoScene);      // `logo_scene`
#define GAME_ENTRY_kGameHandover GAME_AT(800FF6E4)
inline constexpr u32 kGameHandover = GAME_ENTRY(kGameHandover);  // `game_handover`
// Their resume points: the return addresses of their calls and the heads of their waits.
inline constexpr u32 kDemoSceneAfterHandler = 0x800FF228;
inline constexpr u32 kDemoLoadAfterScreen = 0x800FF25C;
inline constexpr u32 kDemoLoadCommonPoll = 0x800FF270;
inline constexpr u32 kDemoLoadAfterCommonPoll = 0x800FF278;
inline constexpr u32 kDemoLoadAfterCommonFrame = 0x800FF288;
inline constexpr u32 kDemoLoadAfterCommonSleep = 0x800FF290;
inline constexpr u32 kDemoLoadStagePoll = 0x800FF2D0;
inline constexpr u32 kDemoLoadAfterStagePoll = 0x800FF2D8;
inline constexpr u32 kDemoLoadAfterStageFrame = 0x800FF2E8;
inline constexpr u32 kDemoLoadAfterStageSleep = 0x800FF2F0;
inline constexpr u32 kDemoLoadModulePoll = 0x800FF30C;
inline constexpr u32 kDemoLoadAfterModulePoll = 0x800FF314;
inline constexpr u32 kDemoLoadAfterModuleFrame = 0x800FF324;
inline constexpr u32 kDemoLoadAfterModuleSleep = 0x800FF32C;
inline constexpr u32 kDemoLoadAfterReset = 0x800FF348;
inline constexpr u32 kDemoLoadAfterInit = 0x800FF350;
inline constexpr u32 kDemoLoadAfterArea = 0x800FF358;
inline constexpr u32 kDemoLoadAfterMusic = 0x800FF374;
inline constexpr u32 kDemoLoadAfterTiles = 0x800FF388;
inline constexpr u32 kDemoLoadAfterPalette = 0x800FF39C;
inline constexpr u32 kDemoLoadAfterCycle0 = 0x800FF3A4;
inline constexpr u32 kDemoLoadAfterCycle1 = 0x800FF3B0;
inline constexpr u32 kDemoLoadAfterCycle2 = 0x800FF3BC;
inline constexpr u32 kDemoLoadAfterCycle3 = 0x800FF3C8;
inline constexpr u32 kDemoLoadAfterSpawnClear = 0x800FF3D8;
inline constexpr u32 kDemoLoadAfterSpawnScan = 0x800FF3E0;
inline constexpr u32 kDemoLoadAfterEntries = 0x800FF410;
inline constexpr u32 kDemoLoadAfterEffect = 0x800FF418;
inline constexpr u32 kLogoSceneAfterReset = 0x800FF5E0;
inline constexpr u32 kLogoSceneAfterAnim = 0x800FF620;
inline constexpr u32 kLogoSceneAfterClear = 0x800FF66C;
inline constexpr u32 kLogoSceneAfterVisible = 0x800FF674;
inline constexpr u32 kLogoSceneAfterDraw = 0x800FF67C;
inline constexpr u32 kGameHandoverAfterReset = 0x800FF718;
inline constexpr u32 kGameHandoverAfterChain = 0x800FF72C;
inline constexpr u32 kDemoWatchAfterMusicStop = 0x800FF4AC;
inline constexpr u32 kDemoWatchAfterSoundsStop = 0x800FF4B4;
inline constexpr u32 kDemoWatchAfterRestore = 0x800FF4BC;
inline constexpr u32 kDemoWatchAfterEndMusicStop = 0x800FF51C;
inline constexpr u32 kDemoWatchAfterEndEffect = 0x800FF524;
inline constexpr u32 kDemoWatchAfterPlayback = 0x800FF55C;
inline constexpr u32 kTitleSetupModulePoll = 0x800FEC14;
inline constexpr u32 kTitleSetupAfterModulePoll = 0x800FEC1C;
inline constexpr u32 kTitleSetupRequestPoll = 0x800FEC2C;
inline constexpr u32 kTitleSetupAfterRequestPoll = 0x800FEC34;
inline constexpr u32 kTitleSetupAfterWait = 0x800FEC44;
inline constexpr u32 kTitleSetupAfterSleep = 0x800FEC54;
inline constexpr u32 kTitleSetupAfterMusic = 0x800FEC5C;
inline constexpr u32 kTitleSetupAfterTiles = 0x800FEC70;
inline constexpr u32 kTitleSetupAfterPalette = 0x800FEC84;
inline constexpr u32 kTitleSetupAfterReset = 0x800FEC94;
inline constexpr u32 kTitleSetupAfterLayers = 0x800FECA8;
inline constexpr u32 kTitleSetupAfterRow0 = 0x800FECB0;
inline constexpr u32 kTitleSetupAfterRow1 = 0x800FECC8;
inline constexpr u32 kTitleSetupAfterRow3 = 0x800FECD0;
inline constexpr u32 kTitleSetupAfterEffect = 0x800FED10;
inline constexpr u32 kTitleScreenAfterPressSound = 0x800FEDA0;
inline constexpr u32 kTitleScreenAfterPressRow = 0x800FEDA8;
inline constexpr u32 kTitleScreenAfterTimeout = 0x800FEDE0;
inline constexpr u32 kTitleScreenAfterFlashRow = 0x800FEE18;
inline constexpr u32 kTitleScreenSkip = 0x800FEEA8;
inline constexpr u32 kTitleScreenDone = 0x800FEEF8;
inline constexpr u32 kTitleMenuAfterChoiceSound = 0x800FEFD8;
inline constexpr u32 kTitleMenuAfterMusicStop = 0x800FF010;
inline constexpr u32 kTitleMenuAfterCloseEffect = 0x800FF018;
inline constexpr u32 kTitleMenuDone = 0x800FF090;
inline constexpr u32 kTitleLeaveAfterReset = 0x800FF114;
inline constexpr u32 kTitleOptionAfterCloseEffect = 0x800FF168;
inline constexpr u32 kTitleOptionAfterScreen = 0x800FF1A0;
inline constexpr u32 kTitleOptionAfterOtherScreen = 0x800FF1B0;
inline constexpr u32 kTitleOptionAfterLayers = 0x800FF1B8;
inline constexpr u32 kTitleOptionAfterRow0 = 0x800FF1C0;
inline constexpr u32 kTitleOptionAfterRow1 = 0x800FF1C8;
inline constexpr u32 kTitleOptionAfterRow3 = 0x800FF1D0;
inline constexpr u32 kTitleOptionAfterOpenEffect = 0x800FF1D8;
// Routines of other areas the front end calls by address.
#define GAME_ENTRY_kOptionScreen GAME_AT(8011DC78)
inline constexpr u32 kOptionScreen = GAME_ENTRY(kOptionScreen);  // `options_seq_run`: the option screen of menu item 2
inline constexpr u32 kOptionScreenOther = kCardMenuRun;  // the card menu: a0 its mode (1 load)
#define GAME_ENTRY_kDemoInit GAME_AT(8011D528)
inline constexpr u32 kDemoInit = GAME_ENTRY(kDemoInit);                  // `demo_init`
#define GAME_ENTRY_kDemoPlaybackStep GAME_AT(8011D8E4)
inline constexpr u32 kDemoPlaybackStep = GAME_ENTRY(kDemoPlaybackStep);  // `demo_playback_step`
#define GAME_ENTRY_kDemoStateRestore GAME_AT(8011DB0C)
inline constexpr u32 kDemoStateRestore = GAME_ENTRY(kDemoStateRestore);  // `demo_restore`: the state the demo saved put back
// The title's loads: module 0 and request 106 to these tables; music 16.
inline constexpr u32 kTitleChunkTable = 0x80137850;     // also the demo's stage data
inline constexpr u32 kTitleChunkParams = 0x801378A8;
inline constexpr u32 kTitleModule = 0, kTitleRequest = 106, kTitleMusic = 16, kCommonRequest = 113;
inline constexpr u32 kPaletteLoadBytes = 4096;
inline constexpr u32 kDemoPaletteLoaded = 0x8015B06C;   // source palette entries 928-1007 as the demo loads them
inline constexpr u32 kDemoPaletteEntries = 0x801596A4;
inline constexpr u32 kDemoPaletteBytes = 160;
// Effects and sounds of the title.
inline constexpr u32 kEffectFadeIn = 0, kEffectFadeOut = 1, kEffectOpen = 2, kEffectClose = 3;
inline constexpr u32 kSoundPress = 18, kSoundCursor = 20, kSoundJingle = 157, kSoundChoice = 346;
inline constexpr u32 kTitleSoundAt = 192, kTitleSoundFrames = 256;
inline constexpr u32 kAttractFrames = 1800;             // the title's wait, and a demo's length
inline constexpr u8 kFlashFade = 11;                    // layers 0 and 1 faded, objects tinted
inline constexpr u16 kButtonStart = 0x0800, kButtonsEnter = 0x0840, kButtonUp = 0x1000, kButtonDown = 0x4000;
inline constexpr u16 kButtonsAny = 0x09FF;              // Select, Start and the face and shoulder buttons
// The demo: the next demo's number, and its stage-data request and music by number; the
// pause record whose active byte the demo clears is kStartSequenceRecord (player_addresses.h).
inline constexpr u32 kDemoNumber = 0x80137965;          // byte
inline constexpr u32 kDemoRequests = 0x8013794C;        // 5 words
inline constexpr u32 kDemoMusic = 0x80137960;           // 5 bytes
inline constexpr u32 kDemoCount = 5;
// The logo: the effect pool's first record used as is, bank 144 at the screen's centre.
inline constexpr u8 kLogoBank = 144;
inline constexpr u16 kLogoX = 160, kLogoY = 112;
inline constexpr u32 kLogoFrames = 180;

// ---- Game scenes and stage start ----
// The game scene task of slot 0 and its handlers: `game_scene_table` by `scene_id` (0-5) and,
// from entry 6 on, by `play_scene_id` (the play scenes of game scene 3).
#define GAME_ENTRY_kGameSceneTask GAME_AT(801008C8)
inline constexpr u32 kGameSceneTask = GAME_ENTRY(kGameSceneTask);        // `game_scene_task`
#define GAME_ENTRY_kGameStartScene GAME_AT(80100954)
inline constexpr u32 kGameStartScene = GAME_ENTRY(kGameStartScene);      // `game_start_scene`: scene 0
#define GAME_ENTRY_kSelectEntryScene GAME_AT(80100A20)
inline constexpr u32 kSelectEntryScene = GAME_ENTRY(kSelectEntryScene);  // `select_entry_scene`: scene 1
#define GAME_ENTRY_kSelectScene GAME_AT(80100A34)
inline constexpr u32 kSelectScene = GAME_ENTRY(kSelectScene);            // `select_scene`: scene 2
#define GAME_ENTRY_kStagePlayScene GAME_AT(80100BF8)
inline constexpr u32 kStagePlayScene = GAME_ENTRY(kStagePlayScene);      // `stage_play_scene`: scene 3
#define GAME_ENTRY_kStageStart GAME_AT(80100C34)
inline constexpr u32 kStageStart = GAME_ENTRY(kStageStart);              // `stage_start`: play scene 0
#define GAME_ENTRY_kStageLoad GAME_AT(801014E8)
inline constexpr u32 kStageLoad = GAME_ENTRY(kStageLoad);                // `stage_load`
inline constexpr u32 kGameSceneTable = 0x80137B04;  // `game_scene_table`: 10 routine words
inline constexpr u32 kGameSceneEntries = 10;
inline constexpr u32 kPlaySceneFirst = 6;           // the entry of play scene 0
// Handlers the table holds beyond these (game scenes 4 and 5, play scenes 1-3) and the stage
// set-up routines these call are in the play scenes' block below; the loading screen is
// kScreenObjectsInit and kScreenObjectsFrame, the loaded copies of the tile blocks and the
// palette kLoadedTileBlocks and kLoadedPalette (above).
inline constexpr u32 kGameSceneTaskLoop = 0x801008F8;  // once a frame: the scene's handler
inline constexpr u32 kGameSceneTaskAfterHandler = 0x8010091C;
inline constexpr u32 kGameSceneTaskAfterHook = 0x80100924;
inline constexpr u32 kGameSceneTaskAfterSleep = 0x8010092C;
inline constexpr u32 kGameStartAfterMovie = 0x80100980;
inline constexpr u32 kGameStartAfterLoad = 0x80100988;
inline constexpr u32 kSelectAfterStep = 0x80100A78;
inline constexpr u32 kSelectAfterMovie = 0x80100AA0;
inline constexpr u32 kSelectAfterLoad = 0x80100AA8;
inline constexpr u32 kSelectAfterFlags = 0x80100B30;
inline constexpr u32 kStagePlayAfterHandler = 0x80100C24;
inline constexpr u32 kStageStartAfterReset = 0x80100C54;
inline constexpr u32 kStageStartAfterFlags = 0x80100C5C;
inline constexpr u32 kStageStartAfterArea = 0x80100C90;
inline constexpr u32 kStageStartAfterLoad = 0x80100CAC;     // also the way on without a load
inline constexpr u32 kStageStartAfterMusic = 0x80100CEC;
inline constexpr u32 kStageStartAfterBlocks = 0x80100D04;
inline constexpr u32 kStageStartAfterPalette = 0x80100D1C;
inline constexpr u32 kStageStartAfterCycle = 0x80100D2C;
inline constexpr u32 kStageStartAfterClear = 0x80100D50;
inline constexpr u32 kStageStartAfterScan = 0x80100D58;
inline constexpr u32 kStageStartAfterAlloc = 0x80100D64;
inline constexpr u32 kStageStartAfterEffect = 0x80100DB0;
inline constexpr u32 kStageLoadAfterSecondInit = 0x8010150C;
inline constexpr u32 kStageLoadAfterFirstInit = 0x80101588;
inline constexpr u32 kStageLoadAfterFrame = 0x80101658;
inline constexpr u32 kStageLoadAfterSleep = 0x80101660;
// The progress the game scenes keep.
inline constexpr u32 kProgressRecordBytes = 20;
inline constexpr u32 kStageRecordCount = 16;        // `stage_record`: byte +0 of 4-byte records, kVariantRecords
inline constexpr u32 kStageRecordBytes = 4;
inline constexpr u32 kItemFlagLives2 = 14, kItemFlagLives4 = 8;  // the flags that raise `lives`
inline constexpr u8 kNewGameLives = 2;
inline constexpr u32 kNewGameMovie = 4, kLaterStagesMovie = 5;
inline constexpr u8 kLaterStagesStage = 9;          // the fixed stage of phases 2 and 3
inline constexpr u8 kStageScene = 3;                // `scene_id` of a stage's play
// The stage start's tables, by `stage`.
inline constexpr u32 kStageFirstRequests = 0x80137A24;   // words: the first part's CD request
inline constexpr u32 kStageSecondRequests = 0x80137A5C;  // words: the second part's
inline constexpr u32 kStageYLines = 0x80137A94;          // two s16 by part
inline constexpr u32 kStageFirstMusic = 0x80137AD4;      // bytes
inline constexpr u32 kStageSecondMusic = 0x80137AE4;     // bytes
inline constexpr u32 kStageChunkTable = kTitleChunkTable;  // chunk destinations of the stage data
inline constexpr u32 kCommonChunkTable = 0x80137840;     // request 113's: four of its own, then the stage's
inline constexpr u32 kStageChunkParams = kTitleChunkParams;
inline constexpr u32 kKind3Records = 51;                 // taken from the third pool at every start
inline constexpr u8 kKind3 = 3;
inline constexpr u32 kEffectClearFirst = 3, kEffectClearCount = 3;  // `effect_state` +3..+5
// The loading screen's texts, each printed with `cd_bytes_read`: the second part's, request
// 113's, the first part's, the module's.
inline constexpr u32 kLoadSecondText = 0x800F75E0, kLoadCommonText = 0x800F75F0;
inline constexpr u32 kLoadFirstText = 0x800F7600, kLoadModuleText = 0x800F7610;

// ---- Play scenes and stage set-up ----
// `stage_exit` is kExitDoneFlag, `pause_lock` kStartLock, `pause_record` kStartSequenceRecord and
// the area's entry flag kExitRiseFlag (player_addresses.h); `play_frame_count` is
// kPlayFrameCounter and the layers kLayerRecord0-2 (camera_addresses.h); `obj_camera_x` and
// `obj_camera_y` are kObjViewX and kObjViewY (renderer_addresses.h); `stage_record` is
// kVariantRecords (player_addresses.h), byte +0 of a record the stage's completed mark;
// `cd_chunk_table` is kCdCopyTargets and `cd_chunk_params` kCdImageTargets (cd_request_addresses.h);
// the resource load stores the stage select's pair, kTitleChunkTable and kTitleChunkParams, in them.
#define GAME_ENTRY_kPlayFrame GAME_AT(80100E00)
inline constexpr u32 kPlayFrame = GAME_ENTRY(kPlayFrame);              // play scene 1
#define GAME_ENTRY_kPlayerLostFrame GAME_AT(80100F28)
inline constexpr u32 kPlayerLostFrame = GAME_ENTRY(kPlayerLostFrame);  // play scene 2
#define GAME_ENTRY_kPartClearedFrame GAME_AT(801010B0)
inline constexpr u32 kPartClearedFrame = GAME_ENTRY(kPartClearedFrame);  // play scene 3
#define GAME_ENTRY_kStageFinished GAME_AT(8010123C)
inline constexpr u32 kStageFinished = GAME_ENTRY(kStageFinished);      // game scene 4
#define GAME_ENTRY_kEndingScene GAME_AT(80101460)
inline constexpr u32 kEndingScene = GAME_ENTRY(kEndingScene);          // game scene 5
#define GAME_ENTRY_kPauseRequest GAME_AT(80101488)
inline constexpr u32 kPauseRequest = GAME_ENTRY(kPauseRequest);
#define GAME_ENTRY_kItemFlagsBuild GAME_AT(80101700)
inline constexpr u32 kItemFlagsBuild = GAME_ENTRY(kItemFlagsBuild);
#define GAME_ENTRY_kSceneFrameHook GAME_AT(8010179C)
inline constexpr u32 kSceneFrameHook = GAME_ENTRY(kSceneFrameHook);
#define GAME_ENTRY_kResourceLoadWait GAME_AT(801017A4)
inline constexpr u32 kResourceLoadWait = GAME_ENTRY(kResourceLoadWait);
#define GAME_ENTRY_kAreaSetup GAME_AT(80101814)
inline constexpr u32 kAreaSetup = GAME_ENTRY(kAreaSetup);
#define GAME_ENTRY_kAreaSetupStage GAME_AT(80101838)
inline constexpr u32 kAreaSetupStage = GAME_ENTRY(kAreaSetupStage);    // v1 the stage
// Routines of later issues these call.
#define GAME_ENTRY_kPause GAME_AT(801125AC)
inline constexpr u32 kPause = GAME_ENTRY(kPause);                      // runs the pause to its end
#define GAME_ENTRY_kGameOver GAME_AT(801213C4)
inline constexpr u32 kGameOver = GAME_ENTRY(kGameOver);                // sets `scene_id` itself
#define GAME_ENTRY_kBetweenStages GAME_AT(801218C0)
inline constexpr u32 kBetweenStages = GAME_ENTRY(kBetweenStages);
#define GAME_ENTRY_kEndingSequence GAME_AT(80121CD4)
inline constexpr u32 kEndingSequence = GAME_ENTRY(kEndingSequence);    // never returns
#define GAME_ENTRY_kStageCompletion GAME_AT(8011C944)
inline constexpr u32 kStageCompletion = GAME_ENTRY(kStageCompletion);  // a0 stage - 1
#define GAME_ENTRY_kTileLayerSetup GAME_AT(8011C504)
inline constexpr u32 kTileLayerSetup = GAME_ENTRY(kTileLayerSetup);    // layers 1 and 2 by `stage_vars` +11
// The play frame's tail: the return addresses of its calls in each of the three scenes.
inline constexpr u32 kPlayFrameAfterScan = 0x80100E5C, kPlayFrameAfterClear = 0x80100E64;
inline constexpr u32 kPlayFrameAfterModule = 0x80100E78, kPlayFrameAfterObjects = 0x80100E98;
inline constexpr u32 kPlayFrameAfterLayers = 0x80100EA0, kPlayFrameAfterFinish = 0x80100EA8;
inline constexpr u32 kPlayerLostAfterScan = 0x80101054, kPlayerLostAfterClear = 0x8010105C;
inline constexpr u32 kPlayerLostAfterModule = 0x80101070, kPlayerLostAfterObjects = 0x80101090;
inline constexpr u32 kPlayerLostAfterLayers = 0x80101098, kPlayerLostAfterFinish = 0x801010A0;
inline constexpr u32 kPartClearedAfterScan = 0x801011E0, kPartClearedAfterClear = 0x801011E8;
inline constexpr u32 kPartClearedAfterModule = 0x801011FC, kPartClearedAfterObjects = 0x8010121C;
inline constexpr u32 kPartClearedAfterLayers = 0x80101224, kPartClearedAfterFinish = 0x8010122C;
inline constexpr u32 kPlayFrameAfterRng = 0x80100E20, kPlayFrameAfterPad = 0x80100E28;
inline constexpr u32 kPlayFrameAfterPauseRequest = 0x80100E30, kPlayFrameAfterPause = 0x80100E4C;
inline constexpr u32 kPlayFrameAfterBgmStop = 0x80100EE8;
inline constexpr u32 kPlayerLostAfterEffect = 0x80100F84, kPlayerLostAfterSfxStop = 0x80100FBC;
inline constexpr u32 kPlayerLostAfterGameOver = 0x80101014, kPlayerLostAfterRng = 0x80101034;
inline constexpr u32 kPartClearedAfterEffect = 0x801010E8, kPartClearedAfterBgmStop = 0x801010F0;
inline constexpr u32 kPartClearedAfterSfxStop = 0x801011A0, kPartClearedAfterRng = 0x801011C0;
inline constexpr u32 kStageFinishedAfterFade = 0x80101250, kStageFinishedAfterSequence = 0x80101290;
inline constexpr u32 kStageFinishedAfterMovie = 0x801013D4, kStageFinishedAfterLoad = 0x801013DC;
inline constexpr u32 kStageFinishedAfterScreen = 0x80101440;
inline constexpr u32 kEndingAfterMovie = 0x80101470, kEndingAfterSequence = 0x80101478;
inline constexpr u32 kResourceAfterFirstSleep = 0x801017B4, kResourceAfterStart = 0x801017DC;
inline constexpr u32 kResourceAfterPoll = 0x801017E4, kResourceAfterPollSleep = 0x801017F4;
inline constexpr u32 kResourceAfterLastSleep = 0x80101804;
inline constexpr u32 kAreaSetupAfterTileAnim = 0x801019B8, kAreaSetupAfterLayers = 0x801019C0;
inline constexpr u32 kPauseActive = 0x00, kPauseState = 0x01, kPauseByte2 = 0x02;  // `pause_record` bytes
inline constexpr u16 kStartButton = 0x0800;
inline constexpr u32 kPlayerLostFrames = 120;  // frames of the lost player before effect 1
inline constexpr u32 kPlayerLostEffect = 1, kPartClearedEffect = 15;
inline constexpr u8 kExitSecondPart = 0x80;    // `stage_exit` bit: the stage goes on in its second part
inline constexpr u32 kSecondPartAreas = 0x80137AF4;  // bytes by stage: the second part's first area
inline constexpr u32 kStageRecordIndex = 0x80137B2B; // bytes by stage 1-8: the stage's record index
inline constexpr u32 kLastStage = 13;
inline constexpr u32 kSecondMovie = 6, kEndingMovie = 7;
inline constexpr u32 kResourceRequest = 103;
inline constexpr u32 kStageAreaTable = 0x80138288;   // `stage_area_table`: by stage, then by area
// `area_record`, 24 bytes.
inline constexpr u32 kAreaEntryCount = 0, kAreaDepth = 1, kAreaXMode = 2, kAreaLayer1 = 3, kAreaLayer2 = 4;  // bytes
inline constexpr u32 kAreaTileAnimSet = 5, kAreaPaletteCycleSet = 6, kAreaLayerSet = 7;                    // bytes
inline constexpr u32 kAreaPlayerX = 8, kAreaPlayerY = 10, kAreaCameraX = 12, kAreaCameraY = 14;             // halves
inline constexpr u32 kAreaXLow = 16, kAreaXHigh = 18, kAreaYSecond = 20, kAreaYFirst = 22;                  // halves
inline constexpr u16 kFollowTop = 95, kFollowBottom = 160;  // the camera's vertical follow window
inline constexpr u32 kItemSlots = 2, kItemSlotCount = 8;   // `progress_record` bytes: the item slots
inline constexpr u32 kProgressBytes = 16, kProgressByteCount = 4, kProgressFlags = 18;  // copied into flags 18-21

// ---- Stage intro and later sub-modes ----
// The record's fields are the stage select's (above); the closing effect is kSelectCloseEffect.
inline constexpr u32 kEffectRunningByte = kEffectState + kEffectRunning;

// The stage intro (sub-mode 4): its phase table follows the sub-mode table.
#define GAME_ENTRY_kIntroRun GAME_AT(801000D0)
inline constexpr u32 kIntroRun = GAME_ENTRY(kIntroRun);                // `intro_run`: a0 record
inline constexpr u32 kIntroRunAfterPhase = 0x801000FC;
inline constexpr u32 kIntroPhaseTable = kSubmodeTable + 4 * kSubmodeCount;  // phases 0-3
#define GAME_ENTRY_kIntroBegin GAME_AT(8010010C)
inline constexpr u32 kIntroBegin = GAME_ENTRY(kIntroBegin);            // `intro_begin`
#define GAME_ENTRY_kIntroScrollFlash GAME_AT(80100124)
inline constexpr u32 kIntroScrollFlash = GAME_ENTRY(kIntroScrollFlash);  // `intro_scroll_flash`
#define GAME_ENTRY_kIntroJumpFrame GAME_AT(80100134)
inline constexpr u32 kIntroJumpFrame = GAME_ENTRY(kIntroJumpFrame);  // its jump frame
#define GAME_ENTRY_kIntroFlashFrame GAME_AT(801001C4)
inline constexpr u32 kIntroFlashFrame = GAME_ENTRY(kIntroFlashFrame);  // its flash frame, v1 14
#define GAME_ENTRY_kIntroScrollFlashDone GAME_AT(8010021C)
inline constexpr u32 kIntroScrollFlashDone = GAME_ENTRY(kIntroScrollFlashDone);  // their return
#define GAME_ENTRY_kIntroFadeSetup GAME_AT(80100224)
inline constexpr u32 kIntroFadeSetup = GAME_ENTRY(kIntroFadeSetup);    // `intro_fade_setup`
#define GAME_ENTRY_kIntroFinish GAME_AT(80100278)
inline constexpr u32 kIntroFinish = GAME_ENTRY(kIntroFinish);          // `intro_finish`
inline constexpr u32 kIntroFinishAfterModule = 0x80100350;
#define GAME_ENTRY_kIntroFinishDelayReload GAME_AT(80100368)
inline constexpr u32 kIntroFinishDelayReload = GAME_ENTRY(kIntroFinishDelayReload);
#define GAME_ENTRY_kIntroFinishCountdown GAME_AT(8010036C)
inline constexpr u32 kIntroFinishCountdown = GAME_ENTRY(kIntroFinishCountdown);
inline constexpr u32 kIntroFinishAfterEffect = 0x80100388;
inline constexpr u32 kIntroFinishAfterSound = 0x801003B4;
#define GAME_ENTRY_kIntroFinishEffectWait GAME_AT(801003BC)
inline constexpr u32 kIntroFinishEffectWait = GAME_ENTRY(kIntroFinishEffectWait);
inline constexpr u32 kIntroFinishAfterReset = 0x801003D8;
#define GAME_ENTRY_kIntroFinishDone GAME_AT(801003E8)
inline constexpr u32 kIntroFinishDone = GAME_ENTRY(kIntroFinishDone);
inline constexpr u32 kIntroModuleRoutine = 0x801DA368;  // in code module 0, loaded from the disc
inline constexpr u32 kIntroSoundTable = 0x80137A02;     // `intro_sound_table`: u16 by selection
inline constexpr u32 kIntroJumps = 24;
inline constexpr i32 kIntroJumpStep = 512, kIntroRowEnd = 7936, kIntroRowStart = 256, kIntroRowStep = 256;
inline constexpr u8 kIntroFlashFlags = 14;   // layers 1 and 2 faded, objects tinted
inline constexpr u32 kIntroFlashFrames = 7;
inline constexpr u8 kFadeBright = 255;
inline constexpr i32 kIntroLayer2X = 768, kIntroLayer2Step = 512;
inline constexpr u32 kIntroLayer2Frames = 5, kIntroLayer2Hold = 5;
inline constexpr u8 kIntroFadeStep = 254;     // minus 2 a frame, as a byte
inline constexpr u16 kIntroCountdown = 352, kIntroSoundAt = 304;

// The interlude before the later stages (sub-mode 5) and the layer reset.
#define GAME_ENTRY_kInterludeRun GAME_AT(801003FC)
inline constexpr u32 kInterludeRun = GAME_ENTRY(kInterludeRun);        // `interlude_run`: a0 record
inline constexpr u32 kInterludeRunAfterStep = 0x80100428;
inline constexpr u32 kInterludeTable = 0x80137A14;                     // `interlude_table`: steps 0-3
#define GAME_ENTRY_kInterludeClose GAME_AT(80100438)
inline constexpr u32 kInterludeClose = GAME_ENTRY(kInterludeClose);    // `interlude_close`
inline constexpr u32 kInterludeCloseAfterEffect = 0x80100468, kInterludeCloseAfterReset = 0x8010048C;
#define GAME_ENTRY_kInterludeLoad GAME_AT(801004A8)
inline constexpr u32 kInterludeLoad = GAME_ENTRY(kInterludeLoad);      // `interlude_load`
inline constexpr u32 kInterludeLoadAfterInit = 0x801004E0;
inline constexpr u32 kInterludeLoadWait = 0x801004E8;  // the request's return, the wait's head
inline constexpr u32 kInterludeLoadAfterDone = 0x801004F0;
inline constexpr u32 kInterludeLoadAfterFrame = 0x80100500;
inline constexpr u32 kInterludeLoadAfterSleep = 0x80100508;
inline constexpr u32 kInterludeLoadAfterLastFrame = 0x80100518;
inline constexpr u32 kInterludeLoadAfterLastSleep = 0x80100520;
inline constexpr u32 kInterludeLoadAfterMusic = 0x80100528;
inline constexpr u32 kInterludeLoadAfterBlocks = 0x80100558;
inline constexpr u32 kInterludeLoadAfterPalette = 0x80100574;
inline constexpr u32 kInterludeLoadAfterAlloc = 0x80100588;
inline constexpr u32 kInterludeLoadAfterLayer0 = 0x801005B0;
inline constexpr u32 kInterludeLoadAfterLayer1 = 0x801005C0;
inline constexpr u32 kInterludeLoadAfterEffect = 0x801005C8;
#define GAME_ENTRY_kInterludeScroll GAME_AT(801005FC)
inline constexpr u32 kInterludeScroll = GAME_ENTRY(kInterludeScroll);  // `interlude_scroll`
#define GAME_ENTRY_kInterludeLeave GAME_AT(80100660)
inline constexpr u32 kInterludeLeave = GAME_ENTRY(kInterludeLeave);    // `interlude_leave`
inline constexpr u32 kInterludeLeaveAfterEffect = 0x801006C0;
inline constexpr u32 kInterludeLeaveAfterReset = 0x801006F8, kInterludeLeaveAfterStop = 0x80100700;
inline constexpr u32 kInterludeRequest = 136;
inline constexpr u32 kInterludeMusic = 60;
inline constexpr u8 kInterludeFxKind = 56;
inline constexpr u16 kInterludeFrames = 480;
inline constexpr i32 kInterludeScrollStep = 4, kInterludeScrollEnd = 1024, kInterludeScrollStart = 256;
inline constexpr u8 kInterludeOpenEffect = 12, kInterludeLeaveEffect = 13;
inline constexpr u8 kInterludeFirstStage = 10;
inline constexpr u8 kEntryFlagsKept = 0x0F;
inline constexpr i32 kLayerInitPosition = 256;

// Sub-modes 6 (the scripted sequence), 7 and 8 (the screen's entry variants).
#define GAME_ENTRY_kSequenceSubmode GAME_AT(8010073C)
inline constexpr u32 kSequenceSubmode = GAME_ENTRY(kSequenceSubmode);      // `sequence_submode`
inline constexpr u32 kSequenceSubmodeAfterEffect = 0x80100764, kSequenceSubmodeAfterRun = 0x8010078C;
#define GAME_ENTRY_kSwapEntrySubmode GAME_AT(801007BC)
inline constexpr u32 kSwapEntrySubmode = GAME_ENTRY(kSwapEntrySubmode);    // `swap_entry_submode`
#define GAME_ENTRY_kSwapEntryLockTest GAME_AT(80100804)
inline constexpr u32 kSwapEntryLockTest = GAME_ENTRY(kSwapEntryLockTest);
#define GAME_ENTRY_kSwapEntryCountDown GAME_AT(80100830)
inline constexpr u32 kSwapEntryCountDown = GAME_ENTRY(kSwapEntryCountDown);
#define GAME_ENTRY_kSwapEntryDone GAME_AT(80100840)
inline constexpr u32 kSwapEntryDone = GAME_ENTRY(kSwapEntryDone);
#define GAME_ENTRY_kDelayEntrySubmode GAME_AT(80100848)
inline constexpr u32 kDelayEntrySubmode = GAME_ENTRY(kDelayEntrySubmode);  // `delay_entry_submode`
#define GAME_ENTRY_kSequenceRun GAME_AT(8011E05C)
inline constexpr u32 kSequenceRun = GAME_ENTRY(kSequenceRun);  // the sequence runner: returns once its state is 7
inline constexpr u8 kSequenceStage = 14;
inline constexpr u8 kSwapEntryCursor = 8;
inline constexpr u8 kEntryFlagsVariantCleared = 0x03;

} // namespace game
