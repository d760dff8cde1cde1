// The area's layer and camera-limit set-up, the screen-object backdrop, the typewriter and its
// kind-32 pieces, the stage-opening sequence and its record, the per-kind flag clear and the
// attract demo's playback: their entries, resume points, records and the game data they read.
// The entries other areas already name (kTileLayerSetup, kScreenObjectsInit,
// kScreenObjectsFrame, kStageCompletion, kDemoInit, kDemoPlaybackStep, kDemoStateRestore:
// game_mode_addresses.h) are used by those names.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/player_addresses.h"       // the stage and item flags, the variant records
#include "translated_game/save_file_addresses.h"    // the RAM the demo buffer shares with the save image
#include "translated_game/special_record_addresses.h"  // the per-kind flag clear's entry

namespace game {

// ---- Area layers and camera limits ----
inline constexpr u32 kAreaLayerTable = 0x8013CB18;    // the area layer records: a word by stage, then by area
// The four bytes fill offsets 0 to 3 and the four halves 4 to 11, so each half sits on an even
// address, as a MIPS half-word load requires. Inserting a byte field among them would break that
// alignment.
inline constexpr u32 kAreaL1Mode = 0, kAreaL2Mode = 1, kAreaL1Depth = 2, kAreaL2Depth = 3;  // bytes
inline constexpr u32 kAreaL1OffsetX = 4, kAreaL1OffsetY = 6, kAreaL2OffsetX = 8, kAreaL2OffsetY = 10;  // halves
inline constexpr u32 kCameraLimitTable = 0x8013E020;  // `camera_limit_table`: four halves a set
// Four halves of 2 bytes make 8, so set n starts at kCameraLimitTable + 8 * n; set 3, for example,
// is at 0x8013E038.
inline constexpr u32 kCameraLimitBytes = 8;
// Names with After are return addresses: a CALL names one as the place to go on, and the RESUME
// with the same name picks the routine up there, as stage_select.cpp does throughout. The value
// must therefore be the exact address that follows the call.
inline constexpr u32 kTileLayerAfterLayer1 = 0x8011C580, kTileLayerAfterLayer2 = 0x8011C5C0;
// Entries come in pairs: a macro named GAME_ENTRY_ plus the constant's name, with the address as
// bare hex digits, and the constant itself, built from GAME_ENTRY with that same name. Rename both
// together, and keep the 0x prefix out of the macro.
#define GAME_ENTRY_kCameraLimitsSet GAME_AT(8011C5D4)
inline constexpr u32 kCameraLimitsSet = GAME_ENTRY(kCameraLimitsSet);  // `camera_limits_set`: a0 set number

// ---- The screen-object backdrop ----
inline constexpr u32 kScreenObjectA = 0x801574E0;     // drawn, never stepped
inline constexpr u32 kScreenObjectB = 0x80157520;
// Only the low byte counts, so an a0 of 256 is the same as 0. The stage-select entry passes 0
// before it runs its loading frames.
inline constexpr u32 kScreenObjectC = 0x80157560;     // shown when the init's a0 low byte is set
// Objects A, B and C stand 64 bytes apart directly below the grid, and the grid's 64 * 64 = 4096
// bytes end at 0x801585A0, which is kSequenceRecord. One more grid record would overwrite the
// stage-opening sequence's state.
inline constexpr u32 kScreenGrid = 0x801575A0;        // 64 records of 64 bytes
inline constexpr u32 kScreenGridCount = 64;
inline constexpr u32 kScreenObjectBytes = 64;
inline constexpr u8 kBackdropBank = 26;
inline constexpr u16 kBackdropVramSlot = 0x1540;
inline constexpr u32 kBackdropEntries = 0x80158F84;   // source palette entries 16-95
// Entries 16 to 95 are 80 colours of 2 bytes each, hence 160. The destination, kBackdropEntries,
// already points at entry 16, so no further offset of 32 bytes is to be added.
inline constexpr u32 kBackdropColourBytes = 160;      // from kDemoPaletteLoaded (0x8015B06C)
inline constexpr u32 kScreenInitAfterA = 0x8011C6B8, kScreenInitAfterB = 0x8011C708;
inline constexpr u32 kScreenInitShowC = 0x8011C71C, kScreenInitAfterC = 0x8011C760;
inline constexpr u32 kScreenInitGrid = 0x8011C768, kScreenInitGridHead = 0x8011C770;
inline constexpr u32 kScreenInitGridBody = 0x8011C774, kScreenInitAfterGridAnim = 0x8011C7DC;
inline constexpr u32 kScreenInitColours = 0x8011C7EC, kScreenInitAfterCopy = 0x8011C824;
inline constexpr u32 kScreenInitAfterClear = 0x8011C834;
inline constexpr u32 kScreenFrameAfterQueueA = 0x8011C878, kScreenFrameAfterStepB = 0x8011C888;
inline constexpr u32 kScreenFrameAfterQueueB = 0x8011C890, kScreenFrameStepC = 0x8011C8A8;
inline constexpr u32 kScreenFrameAfterStepC = 0x8011C8B0, kScreenFrameGrid = 0x8011C8B8;
inline constexpr u32 kScreenFrameGridHead = 0x8011C8C4, kScreenFrameAfterMove = 0x8011C8CC;
inline constexpr u32 kScreenFrameWrap = 0x8011C8E0, kScreenFrameQueue = 0x8011C8E4;
inline constexpr u32 kScreenFrameAfterQueue = 0x8011C8EC, kScreenFrameTail = 0x8011C8F8;
inline constexpr u32 kScreenFrameAfterDraw = 0x8011C920, kScreenFrameAfterClear = 0x8011C928;

// ---- Kind-32 pieces and the typewriters ----
inline constexpr u8 kPieceKind = 32;
// The glyph and progress bytes take 57 and 58; byte 59 stays between them and the half at 60,
// which needs an even address.
inline constexpr u32 kPieceGlyph = 57;                // byte: glyph code
inline constexpr u32 kPieceProgress = 58;             // byte: written by the piece's own routine
inline constexpr u32 kPieceTarget = 60;               // half
inline constexpr u32 kPieceOrigin = 256;              // the sequence draws from (256, 256)
// Offset 4 is also kSeqCounter, while 12, 16 and 18 begin after the word at kSeqPiece (8 to 11).
// Text and sequence fields can thus share one record with the countdown as their only overlap, so
// check both sets of offsets before moving either.
inline constexpr u32 kTextCountdown = 4, kTextCursor = 12, kTextPenX = 16, kTextPenY = 18;
// The end value 0x80 is far beyond the spacing tables, which have room for codes 0 to 27, so it
// must not be used as an index into them.
inline constexpr u8 kGlyphBlank = 26, kGlyphLast = 0x80;
inline constexpr u32 kGlyphAdvance = 14;
// This table and the next are 28 bytes each: 0x80150564 + 28 = 0x80150580, and 28 more reach
// kSeqStateTable at 0x8015059C. Code 5 has its bytes at 0x80150569 and 0x80150585. Both need a
// sign-extending load, since a byte of 0xFE means -2 and would read as 254 unsigned.
inline constexpr u32 kGlyphPreSpacing = 0x80150564;   // signed byte by glyph code
inline constexpr u32 kGlyphPostSpacing = 0x80150580;  // signed byte by glyph code
inline constexpr u8 kTypedGlyphVariant = 5, kFixedGlyphVariant = 4;
inline constexpr u32 kFixedGlyphX = 352;
#define GAME_ENTRY_kFxKind32Spawn GAME_AT(8011D4B8)
inline constexpr u32 kFxKind32Spawn = GAME_ENTRY(kFxKind32Spawn);  // `fx_kind32_spawn`: a0 variant, a1 x, a2 y
inline constexpr u32 kFxKind32SpawnAfterAlloc = 0x8011D4DC, kFxKind32SpawnFill = 0x8011D4E8;
inline constexpr u32 kFxKind32SpawnDone = 0x8011D508;
#define GAME_ENTRY_kTextTypeStep GAME_AT(8011D37C)
inline constexpr u32 kTextTypeStep = GAME_ENTRY(kTextTypeStep);    // `text_type_step`: a0 cursor, a1 frames
#define GAME_ENTRY_kTextTypeRead GAME_AT(8011D3A0)
inline constexpr u32 kTextTypeRead = GAME_ENTRY(kTextTypeRead);
#define GAME_ENTRY_kTextTypeGlyph GAME_AT(8011D400)
inline constexpr u32 kTextTypeGlyph = GAME_ENTRY(kTextTypeGlyph);
// This entry is one instruction after kTextTypeGlyph. stage_select.cpp has the same pattern in
// kCursorRefreshLoad and kCursorRefresh: whoever enters at the later address skips the earlier
// instruction and must already have its result in the register.
#define GAME_ENTRY_kTextTypePrint GAME_AT(8011D404)
inline constexpr u32 kTextTypePrint = GAME_ENTRY(kTextTypePrint);
#define GAME_ENTRY_kTextTypeResult GAME_AT(8011D494)
inline constexpr u32 kTextTypeResult = GAME_ENTRY(kTextTypeResult);
#define GAME_ENTRY_kTextTypeLeave GAME_AT(8011D498)
inline constexpr u32 kTextTypeLeave = GAME_ENTRY(kTextTypeLeave);
inline constexpr u32 kTextTypeFetch = 0x8011D3B4, kTextTypeBlank = 0x8011D3D0, kTextTypeAfterBlank = 0x8011D3F0;
inline constexpr u32 kTextTypeAfterSpawn = 0x8011D43C, kTextTypeFill = 0x8011D448, kTextTypeAdvance = 0x8011D45C;
// The fixed typewriter occupies 0x8011D288 to 0x8011D35C and beyond, below the start of
// kTextTypeStep at 0x8011D37C, so the two have separate resume points although their names run
// parallel.
#define GAME_ENTRY_kTextTypeStepFixed GAME_AT(8011D288)
inline constexpr u32 kTextTypeStepFixed = GAME_ENTRY(kTextTypeStepFixed);  // `text_type_step_fixed`
inline constexpr u32 kFixedTypeHead = 0x8011D2C0, kFixedTypeSkip = 0x8011D2DC, kFixedTypeBlank = 0x8011D2E0;
inline constexpr u32 kFixedTypePrint = 0x8011D314, kFixedTypeCall = 0x8011D318;
inline constexpr u32 kFixedTypeAfterSpawn = 0x8011D324, kFixedTypeFill = 0x8011D330;
inline constexpr u32 kFixedTypeAdvance = 0x8011D340, kFixedTypeLeave = 0x8011D35C;

// ---- The stage-opening sequence ----
inline constexpr u32 kSequenceRecord = 0x801585A0;    // `sequence_record`
// Bytes 0 to 3 are single fields, the counter has only bytes 4 and 5 before the variant at 6, and
// the word at 8 is on a multiple of 4. A word-wide write to the counter would also overwrite the
// variant and the end byte.
inline constexpr u32 kSeqStateByte = 0, kSeqSubState = 1, kSeqStepFlag = 2, kOpeningPhase = 3, kSeqCounter = 4;
inline constexpr u32 kSeqVariant = 6, kSeqEnd = 7, kSeqPiece = 8;  // +8: word
// The four routine tables lie end to end: 4 words lead to 0x801505AC, 2 more to 0x801505B4, 4 more
// to 0x801505C4 and the last 4 to 0x801505D4, where kDemoOverlayTable starts. A step number one
// too high therefore reads the next table's first word as a routine address. State 3 has no step
// table here.
inline constexpr u32 kSeqStateTable = 0x8015059C;     // 4 routine words by state
inline constexpr u32 kSeqState0Steps = 0x801505AC;    // 2 words
inline constexpr u32 kSeqState1Steps = 0x801505B4;    // 4 words
inline constexpr u32 kSeqState2Steps = 0x801505C4;    // 4 words
// Eight words are 32 bytes, so this table ends where kSeqVariantTitles begins, and that one ends
// at kGlyphPreSpacing. The variant has to stay within 0 to 7: an index of 8 here would fetch
// variant 0's title, and in the title table it would take spacing bytes for a pointer.
inline constexpr u32 kSeqVariantTexts = 0x80150524;   // 8 text words by variant (the last text)
inline constexpr u32 kSeqVariantTitles = 0x80150544;  // 8 text words by variant (the second text)
// In memory the middle text comes first, then the first and the third. The first text has just 12
// bytes before the third starts at 0x801504E4.
inline constexpr u32 kSeqTextFirst = 0x801504D8, kSeqTextThird = 0x801504E4, kSeqTextMiddle = 0x8015046C;
inline constexpr u32 kSeqRequest = 105;               // the disc file of the scene
// The variant is added to the base, here and for the sounds below: variant 3 gives music 29 and
// sound 313, and variant 7 gives the last ones, 33 and 317.
inline constexpr u32 kSeqMusicBase = 26;              // music 26-33 by variant
inline constexpr u32 kSeqSoundBase = 310;             // sounds 310-317 by variant
inline constexpr u32 kSeqNextMode = 17;
// A bit mask and not a count: bit 0 for layer 0 and bit 1 for layer 1 give 1 + 2 = 3.
inline constexpr u8 kFadeLayers = 3;  // fade flags: layers 0 and 1 (all: kFlashFade, objects alone: kFadeObjects)
inline constexpr u16 kSeqCameraStart = 256, kSeqCameraRight = 7936, kSeqScrollStep = 12;
// The wrap threshold is kSeqCameraStart plus the wrap distance, 256 + 1024. A value that starts at
// 256 and grows by 12 first passes it after 86 steps, at 1288, and subtracting 1024 leaves 264, so
// the overshoot of 8 is kept and the motion has no jump. Change the three numbers together.
inline constexpr i32 kSeqWrapAt = 1280, kSeqWrapBy = 1024;
// Runner.
inline constexpr u32 kSeqRunAfterSetUp = 0x8011C978, kSeqRunLoop = 0x8011C98C, kSeqRunAfterState = 0x8011C9AC;
inline constexpr u32 kSeqRunFadeTest = 0x8011C9BC, kSeqRunMarkDirty = 0x8011C9D0, kSeqRunClear = 0x8011C9D8;
inline constexpr u32 kSeqRunAfterClear = 0x8011C9E0, kSeqRunAfterModule = 0x8011C9F4, kSeqRunWrap = 0x8011CA0C;
inline constexpr u32 kSeqRunDraw = 0x8011CA10, kSeqRunAfterObjects = 0x8011CA28, kSeqRunAfterLayers = 0x8011CA30;
inline constexpr u32 kSeqRunAfterSleep = 0x8011CA38, kSeqRunEnd = 0x8011CA40, kSeqRunAfterStop = 0x8011CA50;
// Set-up, its two halves.
#define GAME_ENTRY_kSeqSetUp GAME_AT(8011CA70)
inline constexpr u32 kSeqSetUp = GAME_ENTRY(kSeqSetUp);
#define GAME_ENTRY_kSeqSetUpScene GAME_AT(8011CB0C)
// The second half starts one instruction after the first half's last resume point, 0x8011CB08. It
// is the same kind of split as kStageSelectEntry and kStageSelectEntryRest, where the second part
// goes on with the first one's registers and stack frame.
inline constexpr u32 kSeqSetUpScene = GAME_ENTRY(kSeqSetUpScene);
inline constexpr u32 kSeqSetUpAfterReset = 0x8011CA9C, kSeqSetUpPoll = 0x8011CAC4, kSeqSetUpAfterPoll = 0x8011CACC;
inline constexpr u32 kSeqSetUpWait = 0x8011CAD4, kSeqSetUpAfterWait = 0x8011CADC, kSeqSetUpDone = 0x8011CAE4;
inline constexpr u32 kSeqSetUpAfterDone = 0x8011CAEC, kSeqSetUpAfterBlocks = 0x8011CB08;
inline constexpr u32 kSeqSceneAfterPalette = 0x8011CB24, kSeqSceneAfterColours = 0x8011CB38;
inline constexpr u32 kSeqSceneAfterMusic = 0x8011CC28;
// State 0 and its steps, state 1.
#define GAME_ENTRY_kSeqFadeIn GAME_AT(8011CC40)
inline constexpr u32 kSeqFadeIn = GAME_ENTRY(kSeqFadeIn);
inline constexpr u32 kSeqFadeInAfterStep = 0x8011CC74, kSeqFadeInClamp = 0x8011CCB4, kSeqFadeInStore = 0x8011CCB8;
#define GAME_ENTRY_kSeqFadeStart GAME_AT(8011CCCC)
inline constexpr u32 kSeqFadeStart = GAME_ENTRY(kSeqFadeStart);
inline constexpr u32 kSeqFadeStartAfterSpawn = 0x8011CCFC;
inline constexpr u32 kSeqPieceX = 148, kSeqPieceY = 140;
#define GAME_ENTRY_kSeqFadeWait GAME_AT(8011CD28)
inline constexpr u32 kSeqFadeWait = GAME_ENTRY(kSeqFadeWait);
inline constexpr u32 kSeqFadeWaitDone = 0x8011CD38, kSeqFadeWaitLeave = 0x8011CD4C;
#define GAME_ENTRY_kSeqFlash GAME_AT(8011CD54)
inline constexpr u32 kSeqFlash = GAME_ENTRY(kSeqFlash);
inline constexpr u32 kSeqFlashAfterStep = 0x8011CD80;
// State 1's steps: the flash.
#define GAME_ENTRY_kSeqFlashArm GAME_AT(8011CD90)
inline constexpr u32 kSeqFlashArm = GAME_ENTRY(kSeqFlashArm);
#define GAME_ENTRY_kSeqFlashWait GAME_AT(8011CDA8)
inline constexpr u32 kSeqFlashWait = GAME_ENTRY(kSeqFlashWait);
inline constexpr u32 kSeqFlashWaitWhite = 0x8011CDC0, kSeqFlashWaitLeave = 0x8011CDF0;
#define GAME_ENTRY_kSeqFlashFade GAME_AT(8011CDF8)
inline constexpr u32 kSeqFlashFade = GAME_ENTRY(kSeqFlashFade);
inline constexpr u32 kSeqFlashFadeLayers = 0x8011CE10, kSeqFlashFadeStep = 0x8011CE18;
inline constexpr u32 kSeqFlashFadeHold = 0x8011CE3C, kSeqFlashFadeNext = 0x8011CE60, kSeqFlashFadeLevels = 0x8011CE6C;
inline constexpr u8 kSeqFlashLayersBelow = 224, kSeqFlashPauseFrames = 18;
#define GAME_ENTRY_kSeqFlashPause GAME_AT(8011CE84)
inline constexpr u32 kSeqFlashPause = GAME_ENTRY(kSeqFlashPause);
inline constexpr u32 kSeqFlashPauseDone = 0x8011CEA0, kSeqFlashPauseLeave = 0x8011CEB8;
// State 2: the texts.
#define GAME_ENTRY_kSeqTexts GAME_AT(8011CEC0)
inline constexpr u32 kSeqTexts = GAME_ENTRY(kSeqTexts);
inline constexpr u32 kSeqTextsAfterStep = 0x8011CEEC;
inline constexpr u32 kSeqTypeFrames = 3;
#define GAME_ENTRY_kSeqIntroTexts GAME_AT(8011CEFC)
inline constexpr u32 kSeqIntroTexts = GAME_ENTRY(kSeqIntroTexts);
#define GAME_ENTRY_kSeqIntroTitle GAME_AT(8011CF9C)
inline constexpr u32 kSeqIntroTitle = GAME_ENTRY(kSeqIntroTitle);
#define GAME_ENTRY_kSeqIntroThird GAME_AT(8011CFB4)
inline constexpr u32 kSeqIntroThird = GAME_ENTRY(kSeqIntroThird);
#define GAME_ENTRY_kSeqIntroDone GAME_AT(8011CFC4)
inline constexpr u32 kSeqIntroDone = GAME_ENTRY(kSeqIntroDone);
#define GAME_ENTRY_kSeqIntroNextPhase GAME_AT(8011CFCC)
inline constexpr u32 kSeqIntroNextPhase = GAME_ENTRY(kSeqIntroNextPhase);
#define GAME_ENTRY_kSeqIntroLeave GAME_AT(8011CFDC)
inline constexpr u32 kSeqIntroLeave = GAME_ENTRY(kSeqIntroLeave);
inline constexpr u32 kSeqIntroSetUp = 0x8011CF1C, kSeqIntroType = 0x8011CF48, kSeqIntroAfterType = 0x8011CF50;
inline constexpr u32 kSeqIntroPhase = 0x8011CF58, kSeqIntroPhase1 = 0x8011CF68, kSeqIntroPhase2 = 0x8011CF70;
inline constexpr u32 kSeqIntroLater = 0x8011CF78, kSeqIntroToThird = 0x8011CF80, kSeqIntroToTitle = 0x8011CF8C;
inline constexpr u32 kSeqIntroToLeave = 0x8011CF94;
#define GAME_ENTRY_kSeqMiddleText GAME_AT(8011CFF0)
inline constexpr u32 kSeqMiddleText = GAME_ENTRY(kSeqMiddleText);
inline constexpr u32 kSeqMiddleSetUp = 0x8011D010, kSeqMiddleType = 0x8011D038, kSeqMiddleAfterType = 0x8011D040;
inline constexpr u32 kSeqMiddleDone = 0x8011D048, kSeqMiddleLeave = 0x8011D050;
#define GAME_ENTRY_kSeqStageText GAME_AT(8011D064)
inline constexpr u32 kSeqStageText = GAME_ENTRY(kSeqStageText);
inline constexpr u32 kSeqStageSetUp = 0x8011D084, kSeqStageAfterSound = 0x8011D0C4, kSeqStageType = 0x8011D0C8;
inline constexpr u32 kSeqStageAfterType = 0x8011D0D0, kSeqStageSpawn = 0x8011D0D8;
inline constexpr u32 kSeqStageAfterSpawn = 0x8011D0E4, kSeqStageLeave = 0x8011D0F4;
// A piece variant, the a0 of kFxKind32Spawn, like 4 and 5 for the typed glyphs. It is a different
// numbering from the sequence's variant, for which 8 would be out of range.
inline constexpr u8 kSeqClosingPieceVariant = 8;
#define GAME_ENTRY_kSeqClosingFlash GAME_AT(8011D108)
inline constexpr u32 kSeqClosingFlash = GAME_ENTRY(kSeqClosingFlash);
inline constexpr u32 kSeqCloseStep2Test = 0x8011D120, kSeqCloseOtherTest = 0x8011D128, kSeqCloseLink = 0x8011D130;
inline constexpr u32 kSeqCloseReported = 0x8011D138, kSeqCloseArm = 0x8011D144, kSeqCloseArmFade = 0x8011D14C;
inline constexpr u32 kSeqCloseRise = 0x8011D164, kSeqCloseTop = 0x8011D180, kSeqCloseFall = 0x8011D1A4;
inline constexpr u32 kSeqCloseEnd = 0x8011D1B4, kSeqCloseLevels = 0x8011D1D8, kSeqCloseStore = 0x8011D1F8;
inline constexpr u32 kSeqCloseLeave = 0x8011D210;
// 127 is not a multiple of 8: a level raised from 0 by eights reaches 120 after 15 steps and 128
// after 16, so it never equals the top exactly. 128 also no longer fits a signed byte.
inline constexpr u8 kSeqCloseStepBy = 8, kSeqCloseTopLevel = 127, kSeqModeWait = 120;
// State 3: the mode change.
#define GAME_ENTRY_kSeqModeChange GAME_AT(8011D218)
inline constexpr u32 kSeqModeChange = GAME_ENTRY(kSeqModeChange);
#define GAME_ENTRY_kSeqModeChangeLeave GAME_AT(8011D278)
inline constexpr u32 kSeqModeChangeLeave = GAME_ENTRY(kSeqModeChangeLeave);
inline constexpr u32 kSeqModeCount = 0x8011D230, kSeqModeSet = 0x8011D24C, kSeqModeAfterSet = 0x8011D258;
inline constexpr u32 kSeqModeWaitTask = 0x8011D260, kSeqModeEnd = 0x8011D274;

// ---- The per-kind flag clear ----
// `kind_flags`, a byte by kind, is kFourWayFlags (selection_menu_addresses.h); the clear's
// entry is kKindFlagClear (special_record_addresses.h).

// ---- The attract demo's playback ----
inline constexpr u32 kDemoBuffer = kSaveImage;     // `demo_buffer`, 12444 bytes
// The parts fill the buffer without a gap: 12 bytes of words, two streams of 6000, two states of
// 152 and two overlay records of 64 add up to 12444. Changing the size of one part moves all the
// offsets after it.
inline constexpr u32 kDemoBufferBytes = 12444;
inline constexpr u32 kDemoFrameIndex = 0, kDemoFrameCounter = 4, kDemoSeed = 8;  // words
// Each stream has 3000 frames of 2 bytes, so frame n is at 12 + 2 * n; the last, 2999, is at 6010,
// right before kDemoStreamB. Index 3000 would already read the other stream.
inline constexpr u32 kDemoStreamA = 12;            // held words of pad 1
inline constexpr u32 kDemoStreamB = 6012;          // the player's pad words
inline constexpr u32 kDemoFrames = 3000;
// Both states have the layout given by kDemoStateBlocks, and 12012 + 152 = 12164 puts the second
// directly behind the first.
inline constexpr u32 kDemoStartState = 12012, kDemoSavedState = 12164;  // 152 bytes each
inline constexpr u32 kDemoStateBytes = 152;
inline constexpr u32 kDemoOverlay0 = 12316, kDemoOverlay1 = 12380;      // 64-byte records
// Kind-32 pieces keep their glyph code at this same offset 57, so what the byte means depends on
// which kind of record is at hand.
inline constexpr u32 kOverlayBlinkTimer = 56, kOverlayShown = 57;
// Together they make a cycle of 60 frames, with the overlay visible for two thirds of it.
inline constexpr u8 kOverlayShownFrames = 40, kOverlayHiddenFrames = 20;
inline constexpr u32 kDemoOverlayTable = 0x801505D4;  // two 8-byte descriptions
// Three bytes, one byte of room and the two halves below make the 8 bytes of a description. The
// second description starts at 0x801505DC, with its x at 0x801505E0.
inline constexpr u32 kOverlayDescBank = 0, kOverlayDescAnim = 1, kOverlayDescPalette = 2;
inline constexpr u32 kOverlayDescX = 4, kOverlayDescY = 6;  // halves
// The four stretches of live state the demo saves: where in the state, where live, how long.
struct DemoStateBlock {
    // The offset counts from the start of a 152-byte state, not from the demo buffer: the block at
    // 20 is at 12032 in the start state and at 12184 in the saved one.
    u32 offset, live, bytes;
};
// Blocks must not overlap and must end at kDemoStateBytes: the last gives 88 + 64 = 152. That
// leaves at most 44 bytes for the second block and 24 for the third. The stage variables and
// variant records are also what the stage-select screen reads for its cursor, its locks and the
// choice between a stage and its intro, so an entry missing here would let a demo's values reach
// that screen.
inline constexpr DemoStateBlock kDemoStateBlocks[] = {
    {0, kStageVars, 20}, {20, kSceneVarsB, kSceneVarsBBytes}, {64, kItemFlags, kItemFlagsBytes}, {88, kVariantRecords, 64}};
// The address is odd and the five bytes end at 0x8016D2FF, so they have to be copied one at a
// time; a half or word access at the start would raise an address error on the MIPS processor.
inline constexpr u32 kProgressFlagBytes = 0x8016D2FB;  // five bytes
inline constexpr u32 kProgressFlagCount = 5;
#define GAME_ENTRY_kDemoInitBlockC GAME_AT(8011D7A4)
inline constexpr u32 kDemoInitBlockC = GAME_ENTRY(kDemoInitBlockC);
// The last copy point, kDemoInitCopyD at 0x8011D808, comes one instruction after this entry, so
// this stretch still has state copying ahead of the overlay set-up at 0x8011D830.
#define GAME_ENTRY_kDemoInitOverlays GAME_AT(8011D804)
inline constexpr u32 kDemoInitOverlays = GAME_ENTRY(kDemoInitOverlays);
// The save points all have lower addresses than the copy points, which begin at 0x8011D6E0. That
// order matters because the live state has to be kept before the demo's start state replaces it.
inline constexpr u32 kDemoInitSaveA = 0x8011D580, kDemoInitSaveA1 = 0x8011D590, kDemoInitSaveB = 0x8011D5FC;
inline constexpr u32 kDemoInitSaveC = 0x8011D628, kDemoInitSaveD = 0x8011D6B8, kDemoInitCopyA = 0x8011D6E0;
inline constexpr u32 kDemoInitCopyB = 0x8011D74C, kDemoInitCopyB3 = 0x8011D778;
inline constexpr u32 kDemoInitCopyD = 0x8011D808, kDemoInitOverlaySetUp = 0x8011D830;
inline constexpr u32 kDemoInitOverlay = 0x8011D854, kDemoInitAfterAnim = 0x8011D8A0, kDemoInitLeave = 0x8011D8B8;
#define GAME_ENTRY_kDemoStepPressed GAME_AT(8011D9D4)
inline constexpr u32 kDemoStepPressed = GAME_ENTRY(kDemoStepPressed);
// One instruction after kDemoStepPressed, so a jump straight to this entry leaves out that single
// instruction.
#define GAME_ENTRY_kDemoStepFrame GAME_AT(8011D9D8)
inline constexpr u32 kDemoStepFrame = GAME_ENTRY(kDemoStepFrame);
inline constexpr u32 kDemoStepAfterRng = 0x8011D93C, kDemoStepRecorded = 0x8011D96C;
inline constexpr u32 kDemoStepAtEnd = 0x8011D9A4, kDemoStepPressedWord = 0x8011D9B8;
inline constexpr u32 kDemoStepAfterClear = 0x8011D9E0, kDemoStepOverlay = 0x8011D9E8, kDemoStepBlink = 0x8011DA08;
inline constexpr u32 kDemoStepBlinkOut = 0x8011DA18, kDemoStepBlinkFlip = 0x8011DA1C, kDemoStepShown = 0x8011DA2C;
inline constexpr u32 kDemoStepQueue = 0x8011DA3C, kDemoStepAfterQueue = 0x8011DA44, kDemoStepModule = 0x8011DA54;
inline constexpr u32 kDemoStepAfterModule = 0x8011DA68, kDemoStepPlace = 0x8011DA74, kDemoStepDraw = 0x8011DAA8;
inline constexpr u32 kDemoStepAfterObjects = 0x8011DAC8, kDemoStepAfterLayers = 0x8011DAD0;
inline constexpr u32 kDemoStepAfterFinish = 0x8011DAD8;
#define GAME_ENTRY_kDemoRestoreBLoop GAME_AT(8011DB8C)
inline constexpr u32 kDemoRestoreBLoop = GAME_ENTRY(kDemoRestoreBLoop);
#define GAME_ENTRY_kDemoRestoreRest GAME_AT(8011DBA8)
inline constexpr u32 kDemoRestoreRest = GAME_ENTRY(kDemoRestoreRest);
inline constexpr u32 kDemoRestoreBTail = 0x8011DBB8, kDemoRestoreD = 0x8011DC48, kDemoRestoreLeave = 0x8011DC70;

} // namespace game
