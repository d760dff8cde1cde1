// Guest addresses of the effect pool's controller objects: the door-zone controller (effect
// kind 115) that walks the player from a door into its room and back, its state and sub-state
// tables, the zone table and the support routines it calls; the timed spawner (kind 103), the
// blackout and restore (kind 111) and the scripted stage sequence (kind 113). The single place for these: the
// routines, their rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/screen_transition_addresses.h"  // `fade_set_all`, `fade_set_level`

namespace game {

// ---- The door-zone controller: an effect-pool record of kind 115 ----
inline constexpr u8 kKindDoorZone = 115;
inline constexpr u32 kDoorCountdown = 20;    // byte: frames left before the closing transition
inline constexpr u32 kDoorZoneIndex = 21;    // byte: the zone taken, 0-7
inline constexpr u32 kDoorSavedDisplayB = 22;  // byte: 0x801B298C as the room found it
inline constexpr u32 kDoorSavedDisplayA = 23;  // byte: 0x801B298B
inline constexpr u32 kDoorZoneEntry = 12;    // word: the zone entry taken
inline constexpr u32 kDoorRoomObject = 16;   // word: the room's fourth-pool object

inline constexpr u32 kDoorStateTable = 0x80152780;     // 5 words by +1
inline constexpr u32 kDoorRoomInTable = 0x80152794;    // 3 words by +2 (state 2)
inline constexpr u32 kDoorRoomTable = 0x801527A0;      // 3 words by +2 (state 3)
inline constexpr u32 kDoorReturnTable = 0x801527AC;    // 2 words by +2 (state 4)

// `zone_table`: eight 32-byte entries.
inline constexpr u32 kZoneTable = 0x80152680;
inline constexpr u32 kZoneEntryBytes = 32;
inline constexpr u32 kZoneCount = 8;
inline constexpr u32 kZoneDoorX = 0;         // s16
inline constexpr u32 kZoneTop = 2;           // s16: the zone spans 48 rows down from here
inline constexpr u32 kZoneLayerDepth = 5;    // byte: the room's layer 0 +5
inline constexpr u32 kZoneLayerMode = 6;     // byte: the room's layer 0 x-mode
inline constexpr u32 kZoneLayer1 = 7;        // byte: the room's layer 1 enable
inline constexpr u32 kZoneLayer2 = 8;        // byte: the room's layer 2 enable
inline constexpr u32 kZoneAreas = 9;         // three bytes: the room's area bytes
inline constexpr u32 kZoneRoomX = 12;        // s16: the player in the room
inline constexpr u32 kZoneRoomY = 14;
inline constexpr u32 kZoneCameraX = 16;      // s16: the room's layer 0 +6 and +8
inline constexpr u32 kZoneCameraY = 18;
inline constexpr u32 kZoneLimit20 = 20;      // s16: layer 0 +20 and +28
inline constexpr u32 kZoneLimit18 = 22;      // s16: layer 0 +18 and +26
inline constexpr u32 kZoneLimit24 = 24;      // s16: layer 0 +24 and +32
inline constexpr u32 kZoneLimit22 = 26;      // s16: layer 0 +22 and +30
inline constexpr u32 kZoneDoneList = 28;     // byte: the stage list drawn at a done door
inline constexpr u32 kZoneCdFile = 29;       // byte: the room's CD file
inline constexpr u32 kZoneReturnCameraX = 30;  // s16: layer 0 +6 after the return
inline constexpr i32 kZoneHalfWidth = 24;
inline constexpr i32 kZoneHeight = 48;
inline constexpr i32 kZoneReturnDrop = 24;   // the player comes back this far below the top

// Zone i's room is done once bit i of `kind_flag_bits` (kKindFlagBits) is set; the room's
// area bytes are kStageVars + kStageTileAnimSet onward; the third display is kHudTarget.
inline constexpr u32 kZoneBitTable = 0x80139548;  // eight bytes: 1 << zone
inline constexpr u32 kTransitionHold = 0x801B299E;  // byte: 1 from the room's set-up to its opening

// The player record's bytes the controller holds while it drives the player.
inline constexpr u32 kPlayerHoldA = 70;
inline constexpr u32 kPlayerHoldB = 115;
inline constexpr u32 kPlayerHoldC = 125;
inline constexpr u32 kPlayerArrived = 116;   // set by the scripted stand state at the walk's end

inline constexpr u16 kDoorEnterSound = 287;
inline constexpr u8 kModeOpening = 12;
inline constexpr u8 kModeClosing = 13;
inline constexpr u8 kDoorEnterFrames = 30;
inline constexpr u8 kRoomFaceRight = 0x40;
inline constexpr u32 kDoorMusic = 49;
inline constexpr u8 kRoomObjectKind = 0;      // the room object: fourth pool, kind 0, +7 = 1
inline constexpr u8 kRoomObjectMark = 1;
// The stage area that holds the doors, as the return sets its camera up.
inline constexpr i16 kDoorAreaLimit20 = 1280, kDoorAreaLimit18 = 1456, kDoorAreaBottom = 3584;
// The entering effect: kind 15 at the player, linked to the controller.
inline constexpr u8 kDoorEffectBank = 145, kDoorEffectContact = 9, kDoorEffectLayer = 5;

#define GAME_ENTRY_kDoorZoneRun GAME_AT(80133D98)
inline constexpr u32 kDoorZoneRun = GAME_ENTRY(kDoorZoneRun);            // kind 115: by +1
#define GAME_ENTRY_kDoorZoneStart GAME_AT(80133DD4)
inline constexpr u32 kDoorZoneStart = GAME_ENTRY(kDoorZoneStart);        // state 0
#define GAME_ENTRY_kDoorZoneState1 GAME_AT(80133E58)
inline constexpr u32 kDoorZoneState1 = GAME_ENTRY(kDoorZoneState1);      // state 1
#define GAME_ENTRY_kDoorZoneWatch GAME_AT(80133E98)
inline constexpr u32 kDoorZoneWatch = GAME_ENTRY(kDoorZoneWatch);        // state 1, sub-state 0
#define GAME_ENTRY_kDoorZoneEnter GAME_AT(80133FA8)
inline constexpr u32 kDoorZoneEnter = GAME_ENTRY(kDoorZoneEnter);        // state 1, sub-state 1
#define GAME_ENTRY_kDoorRoomInRun GAME_AT(80134068)
inline constexpr u32 kDoorRoomInRun = GAME_ENTRY(kDoorRoomInRun);        // state 2: by +2
#define GAME_ENTRY_kDoorRoomBlackout GAME_AT(801340A4)
inline constexpr u32 kDoorRoomBlackout = GAME_ENTRY(kDoorRoomBlackout);  // state 2, sub-state 0
#define GAME_ENTRY_kDoorRoomBuild GAME_AT(80134134)
inline constexpr u32 kDoorRoomBuild = GAME_ENTRY(kDoorRoomBuild);        // state 2, sub-state 1
#define GAME_ENTRY_kDoorRoomOpened GAME_AT(801342DC)
inline constexpr u32 kDoorRoomOpened = GAME_ENTRY(kDoorRoomOpened);      // state 2, sub-state 2
#define GAME_ENTRY_kDoorRoomRun GAME_AT(8013435C)
inline constexpr u32 kDoorRoomRun = GAME_ENTRY(kDoorRoomRun);            // state 3: by +2, then the tail
#define GAME_ENTRY_kDoorRoomWait GAME_AT(801343E4)
inline constexpr u32 kDoorRoomWait = GAME_ENTRY(kDoorRoomWait);          // state 3, sub-state 0
#define GAME_ENTRY_kDoorRoomObjectWait GAME_AT(801344B0)
inline constexpr u32 kDoorRoomObjectWait = GAME_ENTRY(kDoorRoomObjectWait);  // state 3, sub-state 1
#define GAME_ENTRY_kDoorRoomLeave GAME_AT(80134524)
inline constexpr u32 kDoorRoomLeave = GAME_ENTRY(kDoorRoomLeave);        // state 3, sub-state 2
#define GAME_ENTRY_kDoorRoomLeaveReturn GAME_AT(8013457C)
inline constexpr u32 kDoorRoomLeaveReturn = GAME_ENTRY(kDoorRoomLeaveReturn);
#define GAME_ENTRY_kDoorReturnRun GAME_AT(80134584)
inline constexpr u32 kDoorReturnRun = GAME_ENTRY(kDoorReturnRun);        // state 4: by +2
#define GAME_ENTRY_kDoorReturn GAME_AT(801345C0)
inline constexpr u32 kDoorReturn = GAME_ENTRY(kDoorReturn);              // state 4, sub-state 0
#define GAME_ENTRY_kDoorReturnDone GAME_AT(8013474C)
inline constexpr u32 kDoorReturnDone = GAME_ENTRY(kDoorReturnDone);      // state 4, sub-state 1
#define GAME_ENTRY_kDoorEffectPlace GAME_AT(801347F4)
inline constexpr u32 kDoorEffectPlace = GAME_ENTRY(kDoorEffectPlace);    // a0 controller, a1 flip flags
#define GAME_ENTRY_kDoorRoomLoad GAME_AT(80134878)
inline constexpr u32 kDoorRoomLoad = GAME_ENTRY(kDoorRoomLoad);          // the room's CD file started
#define GAME_ENTRY_kDoorRoomLoaded GAME_AT(801348C0)
inline constexpr u32 kDoorRoomLoaded = GAME_ENTRY(kDoorRoomLoaded);      // v0 1 once it is in

// ---- The timed spawner: an effect-pool record of kind 103 ----
inline constexpr u8 kKindTimedSpawner = 103;
inline constexpr u32 kSpawnerTimer = 20;    // byte: frames left to the next placement
inline constexpr u32 kSpawnerCounter = 21;  // byte: placements modulo 3
inline constexpr u8 kSpawnerFrames = 192;
inline constexpr u8 kSpawnerPlacedKind = 56;
#define GAME_ENTRY_kTimedSpawner GAME_AT(801335FC)
inline constexpr u32 kTimedSpawner = GAME_ENTRY(kTimedSpawner);

// ---- The blackout and restore: an effect-pool record of kind 111 ----
// Its step byte is 0x801B29A5 (kPhaseEndClear, spawn_addresses.h): 1 once the blackout is
// over, 2 from other code for the restore.
inline constexpr u8 kKindBlackout = 111;
inline constexpr u32 kBlackoutTarget = 12;  // word: the fourth-pool record moved, or 0
inline constexpr u32 kBlackoutLevel = 20;   // byte: the fade level's magnitude, 0-32
inline constexpr u8 kBlackoutTargetKind = 34;
inline constexpr u8 kBlackoutTargetFlag = 0x80;
inline constexpr i32 kBlackoutShift = 32;
inline constexpr u8 kBlackoutSteps = 32;
inline constexpr u32 kBlackoutStateTable = 0x80152664;  // 4 words by +1
#define GAME_ENTRY_kBlackoutRun GAME_AT(80133708)
inline constexpr u32 kBlackoutRun = GAME_ENTRY(kBlackoutRun);
#define GAME_ENTRY_kBlackoutStart GAME_AT(80133744)
inline constexpr u32 kBlackoutStart = GAME_ENTRY(kBlackoutStart);
#define GAME_ENTRY_kBlackoutDarken GAME_AT(801337DC)
inline constexpr u32 kBlackoutDarken = GAME_ENTRY(kBlackoutDarken);
#define GAME_ENTRY_kBlackoutWait GAME_AT(801338C4)
inline constexpr u32 kBlackoutWait = GAME_ENTRY(kBlackoutWait);
#define GAME_ENTRY_kBlackoutRestore GAME_AT(80133914)
inline constexpr u32 kBlackoutRestore = GAME_ENTRY(kBlackoutRestore);

// ---- The scripted stage sequence: an effect-pool record of kind 113 ----
inline constexpr u8 kKindStageSequence = 113;
inline constexpr u32 kStageSequenceStates = 0x80152674;  // 3 words by +1, the fifth word on from 0x80152664
inline constexpr u32 kSequenceStep = 0x801B29A3;       // byte `sequence_step`: 0, 1, 3 here; 2 and 4 from other code
inline constexpr u32 kSequenceSubTable = 0x800F7698;   // 5 jump words by +2 in state 1
inline constexpr u32 kSequenceCdBusy = 22;             // byte: 1 while the CD request is polled
inline constexpr u32 kSequenceWait = 20;               // byte: frames left of the last wait
inline constexpr u8 kSequencePlacedKind = 78;
inline constexpr u32 kSequencePlacedX = 0x1B000000, kSequencePlacedY = 0x0C600000;  // (6912, 3168)
inline constexpr i32 kSequenceTargetX = 6736;
inline constexpr u32 kSequenceCdFile = 137;
inline constexpr u32 kSequenceMusicIn = 58, kSequenceMusicOn = 59, kSequenceMusicOut = 25;
inline constexpr i32 kSequenceScreenMiddle = 160;
inline constexpr u8 kSequenceLastWait = 240;
inline constexpr u32 kSequenceForceFlags = 64;
#define GAME_ENTRY_kStageSequenceRun GAME_AT(801339DC)
inline constexpr u32 kStageSequenceRun = GAME_ENTRY(kStageSequenceRun);
#define GAME_ENTRY_kStageSequenceStart GAME_AT(80133A18)
inline constexpr u32 kStageSequenceStart = GAME_ENTRY(kStageSequenceStart);
#define GAME_ENTRY_kStageSequenceState1 GAME_AT(80133AAC)
inline constexpr u32 kStageSequenceState1 = GAME_ENTRY(kStageSequenceState1);
#define GAME_ENTRY_kStageSequenceState2 GAME_AT(80133C8C)
inline constexpr u32 kStageSequenceState2 = GAME_ENTRY(kStageSequenceState2);
// State 1's entries into its shared body: sub-states 0-4, sub-state 0 from its hold test on,
// and the common exit.
#define GAME_ENTRY_kStageSequenceSub0 GAME_AT(80133AEC)
inline constexpr u32 kStageSequenceSub0 = GAME_ENTRY(kStageSequenceSub0);
#define GAME_ENTRY_kStageSequenceSub0Hold GAME_AT(80133B14)
inline constexpr u32 kStageSequenceSub0Hold = GAME_ENTRY(kStageSequenceSub0Hold);
#define GAME_ENTRY_kStageSequenceSub1 GAME_AT(80133B58)
inline constexpr u32 kStageSequenceSub1 = GAME_ENTRY(kStageSequenceSub1);
#define GAME_ENTRY_kStageSequenceSub2 GAME_AT(80133BC0)
inline constexpr u32 kStageSequenceSub2 = GAME_ENTRY(kStageSequenceSub2);
#define GAME_ENTRY_kStageSequenceSub3 GAME_AT(80133BFC)
inline constexpr u32 kStageSequenceSub3 = GAME_ENTRY(kStageSequenceSub3);
#define GAME_ENTRY_kStageSequenceSub4 GAME_AT(80133C24)
inline constexpr u32 kStageSequenceSub4 = GAME_ENTRY(kStageSequenceSub4);
#define GAME_ENTRY_kStageSequenceExit GAME_AT(80133C74)
inline constexpr u32 kStageSequenceExit = GAME_ENTRY(kStageSequenceExit);
// State 2's end: the hand-over call, its delay slot, the free and the common exit.
#define GAME_ENTRY_kStageSequenceHandOver GAME_AT(80133D74)
inline constexpr u32 kStageSequenceHandOver = GAME_ENTRY(kStageSequenceHandOver);
#define GAME_ENTRY_kStageSequenceHandOverSlot GAME_AT(80133D78)
inline constexpr u32 kStageSequenceHandOverSlot = GAME_ENTRY(kStageSequenceHandOverSlot);
#define GAME_ENTRY_kStageSequenceFree GAME_AT(80133D7C)
inline constexpr u32 kStageSequenceFree = GAME_ENTRY(kStageSequenceFree);
#define GAME_ENTRY_kStageSequenceState2Exit GAME_AT(80133D84)
inline constexpr u32 kStageSequenceState2Exit = GAME_ENTRY(kStageSequenceState2Exit);

// ---- The scene piece: an effect-pool record of kind 11 ----
// The scene bytes it reads and writes are kSceneSubstate (set-up phase), kSceneStep (piece
// phase) and kPendingSceneId (piece 14's spot), game_mode_addresses.h; the bank tables are
// kBankVramSlotTable and kBankPaletteTable, spawn_addresses.h.
inline constexpr u8 kKindScenePiece = 11;
inline constexpr u32 kPieceTable = 0x801527C4;       // 19 entries of 8 bytes by +7
inline constexpr u32 kPieceEntryBytes = 8;
inline constexpr u32 kPieceBank = 0, kPiecePalette = 1, kPiecePicture = 2, kPieceLayer = 3;  // bytes
inline constexpr u32 kPieceX = 4, kPieceY = 6;      // halves: the final place
inline constexpr u32 kPieceSpots = 0x801527B4;       // piece 14's {x, y} halves by kPendingSceneId
inline constexpr u32 kSlideDelays = 0x8015285C;      // bytes, pieces 0-4
inline constexpr u32 kSlideStartX = 0x80152864;      // halves, pieces 0-4
inline constexpr u32 kPieceStateTable = 0x80152870;  // 4 words by +1
inline constexpr u32 kPieceJumpTable = 0x800F76AC;   // 11 jump words by piece - 4
inline constexpr u32 kPieceFinalX = 28;              // word: a sliding piece's final x
inline constexpr u32 kPieceCountdown = 56;           // byte
inline constexpr u32 kSlideVelocity = 0xA0000;       // 10 pixels a frame
inline constexpr u8 kBlinkFrames = 30;
inline constexpr u8 kFullWhite = 255;
#define GAME_ENTRY_kScenePieceRun GAME_AT(801348E4)
inline constexpr u32 kScenePieceRun = GAME_ENTRY(kScenePieceRun);
#define GAME_ENTRY_kScenePieceSetUp GAME_AT(80134944)
inline constexpr u32 kScenePieceSetUp = GAME_ENTRY(kScenePieceSetUp);
#define GAME_ENTRY_kScenePieceSlide GAME_AT(80134AFC)
inline constexpr u32 kScenePieceSlide = GAME_ENTRY(kScenePieceSlide);
#define GAME_ENTRY_kScenePieceAct GAME_AT(80134C2C)
inline constexpr u32 kScenePieceAct = GAME_ENTRY(kScenePieceAct);
#define GAME_ENTRY_kScenePiece4 GAME_AT(80134C78)
inline constexpr u32 kScenePiece4 = GAME_ENTRY(kScenePiece4);
#define GAME_ENTRY_kScenePiece11 GAME_AT(80134CB0)
inline constexpr u32 kScenePiece11 = GAME_ENTRY(kScenePiece11);
#define GAME_ENTRY_kScenePiece6 GAME_AT(80134D5C)
inline constexpr u32 kScenePiece6 = GAME_ENTRY(kScenePiece6);
#define GAME_ENTRY_kScenePiece13 GAME_AT(80134D78)
inline constexpr u32 kScenePiece13 = GAME_ENTRY(kScenePiece13);
#define GAME_ENTRY_kScenePieceBlink GAME_AT(80134D80)
inline constexpr u32 kScenePieceBlink = GAME_ENTRY(kScenePieceBlink);
#define GAME_ENTRY_kScenePiece14 GAME_AT(80134D9C)
inline constexpr u32 kScenePiece14 = GAME_ENTRY(kScenePiece14);
#define GAME_ENTRY_kScenePieceStill GAME_AT(80134E4C)
inline constexpr u32 kScenePieceStill = GAME_ENTRY(kScenePieceStill);
#define GAME_ENTRY_kScenePieceActExit GAME_AT(80134E54)
inline constexpr u32 kScenePieceActExit = GAME_ENTRY(kScenePieceActExit);
#define GAME_ENTRY_kScenePieceIdle GAME_AT(80134E74)
inline constexpr u32 kScenePieceIdle = GAME_ENTRY(kScenePieceIdle);

// ---- from the object behaviours ----
#define GAME_ENTRY_kLinkedEffectSpawn GAME_AT(8012C108)
inline constexpr u32 kLinkedEffectSpawn = GAME_ENTRY(kLinkedEffectSpawn);  // a0 parent, a1 word, a2 a3 offsets, sp+16 sp+20 bytes

} // namespace game
