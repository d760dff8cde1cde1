// Guest addresses the scene handlers, the stage set-up and the message engine share: the
// screen-effect record, the scene variables of both scene machines, the stage variables, the
// stage-select screen's sub-mode record, the progress record and item flags, and the message
// records. Each area adds its own fields in its block below; the routines, their rows and
// their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/machine/psx_types.h"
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
inline constexpr u32 kSubmodeStepDone = 0x800FF920;              // the cycle step's return; sub-mode 0's way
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
inline constexpr u32 kMessageTask = 0x80103830;                            // the task body slot 2 is armed with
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
inline constexpr u32 kSelectChunkTable = 0x80137850;   // into `cd_chunk_table`
inline constexpr u32 kSelectChunkParams = 0x801378A8;  // into `cd_chunk_params`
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

} // namespace game
