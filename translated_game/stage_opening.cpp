// The stage-opening sequence of stages 1-8: its runner (one state routine, the drawing and a
// sleep a frame until the end flag), its set-up (reset, the scene's disc file, tile blocks,
// palettes, a camera scrolling right over a repeating strip, music by variant) and the states
// of its record: 0 the fade-in with the screen piece, 1 the flash on the piece's signals, 2
// the three typed texts, the middle text, the stage's text and the closing flash, 3 the mode
// change.
//
// The record's link to its piece is 0 when the effect pool was full as the piece was asked
// for: a missing piece then counts as having given every signal the states wait for, and
// nothing is written through the link, so that the scene goes on and nothing outside the
// record and the pool is touched.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

inline constexpr u32 kRecord = kSequenceRecord;

// The three fade levels, blue first: three stores.
#define SEQ_LEVELS(v)                                                                                          \
    STORE8(kFadeLevels + 2, (v));                                                                             \
    STORE8(kFadeLevels + 1, (v));                                                                             \
    STORE8(kFadeLevels + 0, (v))

// A state or step routine from the table at `table` by the record's byte `index` (a0 the
// record), in a frame that holds ra: eleven instructions, then the close at `ret`.
#define SEQ_TABLE_CALL(table, index, ret)                                                                      \
    OPEN_RA_FRAME(24);                                                                                        \
    r[V0] = LOAD8U(r[A0] + (index));                                                                          \
    RUN(3);                                                                                                   \
    r[V0] = LOAD32((table) + 4 * r[V0]);                                                                      \
    RUN(4);                                                                                                   \
    CALL(r[V0], ret);                                                                                         \
    RESUME(ret)                                                                                               \
        CLOSE_RA_FRAME(24)

// The text steps' opening: s0 = the record, to the typing at `type_at` once set up (8).
#define SEQ_TEXT_OPEN(type_at)                                                                                 \
    OPEN_FRAME(24, 1);                                                                                        \
    RUN(1);                                                                                                   \
    r[S0] = r[A0];                                                                                            \
    r[V0] = LOAD8U(r[A0] + kSeqStepFlag);                                                                     \
    RUN(3);                                                                                                   \
    GOTO_IF(r[V0] != 0, type_at)

// A text step's set-up: the flag, the first character at once, the pen (four stores).
#define SEQ_TEXT_PEN(x, y)                                                                                     \
    STORE8(r[S0] + kSeqStepFlag, 1);                                                                          \
    STORE8(r[S0] + kTextCountdown, 1);                                                                        \
    STORE16(r[S0] + kTextPenX, (x));                                                                          \
    STORE16(r[S0] + kTextPenY, (y))

// The typing, three frames a character, back at `ret` (2).
#define SEQ_TEXT_TYPE(ret)                                                                                     \
    RUN(2);                                                                                                   \
    r[A0] = r[S0];                                                                                            \
    r[A1] = kSeqTypeFrames;                                                                                   \
    CALL(kTextTypeStep, ret)

} // namespace

// The runner: a0 the variant (its low three bits). s0 holds the record.
GAME_ROUTINE(kStageCompletion, 75, kSeqRunAfterSetUp, kSeqRunLoop, kSeqRunAfterState, kSeqRunFadeTest,
             kSeqRunMarkDirty, kSeqRunClear, kSeqRunAfterClear, kSeqRunAfterModule, kSeqRunWrap, kSeqRunDraw,
             kSeqRunAfterObjects, kSeqRunAfterLayers, kSeqRunAfterSleep, kSeqRunEnd, kSeqRunAfterStop)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(4);
        r[S0] = kRecord;
        STORE8(kRecord + kSeqVariant, r[A0] & 7);
        RUN(5);
        r[A0] = kRecord;
        CALL(kSeqSetUp, kSeqRunAfterSetUp);
    RESUME(kSeqRunAfterSetUp)
        RUN(5);
    RESUME(kSeqRunLoop)
        r[V0] = LOAD8U(r[S0] + kSeqStateByte);
        RUN(2);
        r[V0] = LOAD32(kSeqStateTable + 4 * r[V0]);
        RUN(4);
        r[A0] = r[S0];
        CALL(r[V0], kSeqRunAfterState);
    RESUME(kSeqRunAfterState)
        r[V0] = LOAD8U(r[S0] + kSeqEnd);
        RUN(3);
        GOTO_IF(r[V0] != 0, kSeqRunEnd);
    RESUME(kSeqRunFadeTest)
        r[V0] = LOAD8U(kFadeFlags);
        RUN(4);
        GOTO_IF(r[V0] == 0, kSeqRunClear);
    RESUME(kSeqRunMarkDirty)
        RUN(1);
        STORE8(kPaletteDirty, 1);
    RESUME(kSeqRunClear)
        RUN(2);
        CALL(kDrawListsClear, kSeqRunAfterClear);
    RESUME(kSeqRunAfterClear)
        r[V0] = LOAD32(kModuleEntry);
        RUN(4);
        CALL(r[V0], kSeqRunAfterModule);
    // The strip from 256 to 1280 repeats: one fold a frame.
    RESUME(kSeqRunAfterModule)
        r[V0] = LOAD16S(kCameraX);
        RUN(5);
        r[V1] = r[V0] - kSeqWrapBy;
        GOTO_IF(static_cast<i32>(r[V0]) < kSeqWrapAt, kSeqRunDraw);
    RESUME(kSeqRunWrap)
        STORE16(kCameraX, r[V1]);
    RESUME(kSeqRunDraw)
        RUN(2);
        STORE16(kObjViewY, kPieceOrigin);
        STORE16(kObjViewX, kPieceOrigin);
        RUN(2);
        CALL(kObjDrawAll, kSeqRunAfterObjects);
    RESUME(kSeqRunAfterObjects)
        RUN(2);
        CALL(kTileLayersDraw, kSeqRunAfterLayers);
    RESUME(kSeqRunAfterLayers)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kSeqRunAfterSleep);
    RESUME(kSeqRunAfterSleep)
        RUN(2);
        GOTO(kSeqRunLoop);
    RESUME(kSeqRunEnd)
        RUN(1);
        STORE8(kFadeFlags, 0);
        RUN(2);
        CALL(kBgmStop, kSeqRunAfterStop);
    RESUME(kSeqRunAfterStop)
        RUN(3);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The set-up's first half: a0 the record, kept in s1; the frame holds s0, s1 and ra and is
// closed by the second half.
GAME_ROUTINE(kSeqSetUp, 39, kSeqSetUpAfterReset, kSeqSetUpPoll, kSeqSetUpAfterPoll, kSeqSetUpWait,
             kSeqSetUpAfterWait, kSeqSetUpDone, kSeqSetUpAfterDone, kSeqSetUpAfterBlocks)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        STORE8(r[A0] + kSeqStateByte, 0);
        STORE8(r[A0] + kSeqSubState, 0);
        STORE8(r[A0] + kSeqStepFlag, 0);
        STORE8(r[A0] + kOpeningPhase, 0);
        STORE8(r[A0] + kSeqEnd, 0);
        RUN(2);
        r[S1] = r[A0];
        CALL(kObjPoolsReset, kSeqSetUpAfterReset);
    RESUME(kSeqSetUpAfterReset)
        RUN(3);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(3);
        STORE32(kCdImageTargets, kTitleChunkParams);
        RUN(2);
        r[A0] = kSeqRequest;
        CALL(kCdRequestStart, kSeqSetUpPoll);
    // Every poll is followed by a frame's sleep, the one that finds the file done too.
    RESUME(kSeqSetUpPoll)
        RUN(2);
        CALL(kCdRequestDone, kSeqSetUpAfterPoll);
    RESUME(kSeqSetUpAfterPoll)
        RUN(2);
        r[A0] = 1;
        GOTO_IF(r[V0] != 0, kSeqSetUpDone);
    RESUME(kSeqSetUpWait)
        RUN(2);
        CALL(kTaskSleep, kSeqSetUpAfterWait);
    RESUME(kSeqSetUpAfterWait)
        RUN(2);
        GOTO(kSeqSetUpPoll);
    RESUME(kSeqSetUpDone)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kSeqSetUpAfterDone);
    RESUME(kSeqSetUpAfterDone)
        RUN(7);
        r[A0] = kBlockStore;
        r[A1] = kLoadedTileBlocks;
        r[A2] = kTileBlocksBytes;
        CALL(kWordCopy, kSeqSetUpAfterBlocks);
    RESUME(kSeqSetUpAfterBlocks)
        RUN(1);
        r[S0] = 0x80160000;
        FALL_THROUGH(kSeqSetUpScene);
    ROUTINE_END
}

// The set-up's second half (s1 the record): palettes, the camera scrolling right by 12 a
// frame within 256-7936, layer 1 on with offsets 128, layer 2 off, black, the variant's music.
GAME_ROUTINE(kSeqSetUpScene, 77, kSeqSceneAfterPalette, kSeqSceneAfterColours, kSeqSceneAfterMusic)
{
    ROUTINE_BEGIN
        RUN(6);
        r[A0] = kPaletteSource;
        r[A1] = kLoadedPalette;
        r[A2] = kPaletteLoadBytes;
        CALL(kWordCopy, kSeqSceneAfterPalette);
    RESUME(kSeqSceneAfterPalette)
        RUN(5);
        r[A0] = kBackdropEntries;
        r[A1] = kDemoPaletteLoaded;
        r[A2] = kBackdropColourBytes;
        CALL(kWordCopy, kSeqSceneAfterColours);
    RESUME(kSeqSceneAfterColours)
        RUN(4);
        STORE16(kLayerRecord0 + kLayerY, kSeqCameraStart);
        STORE16(kLayerRecord0 + kLayerX, kSeqCameraStart);
        STORE16(kLayerRecord0 + kLayerXMin, kSeqCameraStart);
        STORE16(kLayerRecord0 + kLayerYMin, kSeqCameraStart);
        STORE16(kLayerRecord0 + kLayerYMax, kSeqCameraStart);
        RUN(2);
        STORE16(kLayerRecord0 + kLayerXMax, kSeqCameraRight);
        STORE16(kLayerRecord0 + kLayerTargetXMin, kSeqCameraStart);
        STORE16(kLayerRecord0 + kLayerTargetYMin, kSeqCameraStart);
        STORE16(kLayerRecord0 + kLayerTargetYMax, kSeqCameraStart);
        STORE16(kLayerRecord0 + kLayerTargetXMax, kSeqCameraRight);
        RUN(2);
        STORE16(kLayerRecord0 + kLayerVx, kSeqScrollStep);
        STORE16(kLayerRecord0 + kLayerVy, 0);
        STORE16(kLayerRecord0 + kLayerBaseX, 0);
        STORE16(kLayerRecord0 + kLayerBaseY, 0);
        RUN(2);
        STORE8(kLayerRecord0 + kLayerEnable, 1);
        STORE8(kLayerRecord0 + kLayerDepth, 1);
        STORE8(kLayerRecord0 + kLayerMode, 1);
        STORE8(kPaletteDirty, 1);
        RUN(4);
        STORE8(kLayerRecord1 + kLayerEnable, 1);
        STORE8(kLayerRecord1 + kLayerMode, 0);
        STORE16(kLayerRecord1 + kLayerBaseY, 128);
        STORE16(kLayerRecord1 + kLayerBaseX, 128);
        STORE8(kLayerRecord2 + kLayerEnable, 0);
        RUN(3);
        STORE8(kBackBlue, 0);
        STORE8(kBackGreen, 0);
        STORE8(kBackRed, 0);
        r[A0] = LOAD8U(r[S1] + kSeqVariant);
        RUN(16);
        r[A0] += kSeqMusicBase;
        CALL(kBgmPlay, kSeqSceneAfterMusic);
    RESUME(kSeqSceneAfterMusic)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 0: its step, then the level into the three channels and one higher, at most 128.
GAME_ROUTINE(kSeqFadeIn, 35, kSeqFadeInAfterStep, kSeqFadeInClamp, kSeqFadeInStore)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kSeqSubState);
        RUN(3);
        r[V0] = LOAD32(kSeqState0Steps + 4 * r[V0]);
        RUN(4);
        CALL(r[V0], kSeqFadeInAfterStep);
    RESUME(kSeqFadeInAfterStep)
        r[V0] = LOAD8U(r[S0] + kSeqCounter);
        RUN(4);
        SEQ_LEVELS(r[V0]);
        RUN(8);
        r[V0] += 1;
        GOTO_IF(r[V0] < kFadeNeutral, kSeqFadeInStore);
    RESUME(kSeqFadeInClamp)
        RUN(1);
        r[V0] = kFadeNeutral;
    RESUME(kSeqFadeInStore)
        STORE8(r[S0] + kSeqCounter, r[V0]);
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 0, step 0: black, fading layers 0 and 1 and the objects; the screen piece of the
// variant at (148, 140).
GAME_ROUTINE(kSeqFadeStart, 23, kSeqFadeStartAfterSpawn)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        STORE8(r[A0] + kSeqCounter, 0);
        STORE8(kFadeFlags, kFlashFade);
        RUN(6);
        r[A0] = 0;
        r[A1] = kSeqPieceX;
        r[A2] = kSeqPieceY;
        CALL(kFxKind32Spawn, kSeqFadeStartAfterSpawn);
    RESUME(kSeqFadeStartAfterSpawn)
        r[V1] = LOAD8U(r[S0] + kSeqVariant);
        RUN(1);
        STORE8_OR_RUN(r[V0] != 0, r[V0] + kPieceGlyph, r[V1]);
        STORE32(r[S0] + kSeqPiece, r[V0]);
        RUN(1);
        STORE8(r[S0] + kSeqSubState, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0, step 1: at level 128 the fade ends and state 1 begins.
GAME_ROUTINE(kSeqFadeWait, 11, kSeqFadeWaitDone, kSeqFadeWaitLeave)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(3);
        GOTO_IF(r[V0] != kFadeNeutral, kSeqFadeWaitLeave);
    RESUME(kSeqFadeWaitDone)
        RUN(1);
        STORE8(kFadeFlags, 0);
        STORE8(r[A0] + kSeqStateByte, 1);
        STORE8(r[A0] + kSeqSubState, 0);
        STORE8(r[A0] + kSeqStepFlag, 0);
    RESUME(kSeqFadeWaitLeave)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 1: the flash's step by the sub-state.
GAME_ROUTINE(kSeqFlash, 15, kSeqFlashAfterStep)
{
    ROUTINE_BEGIN
        SEQ_TABLE_CALL(kSeqState1Steps, kSeqSubState, kSeqFlashAfterStep);
    ROUTINE_END
}

// 1.0: the piece is told to begin (+58 = 255).
GAME_ROUTINE(kSeqFlashArm, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kSeqPiece);
        RUN(1);
        STORE8_OR_RUN(r[V0] != 0, r[V0] + kPieceProgress, 255);
        RUN(2);
        STORE8(r[A0] + kSeqSubState, 1);
        RETURN();
    ROUTINE_END
}

// 1.1: on the piece's 1, white.
GAME_ROUTINE(kSeqFlashWait, 20, kSeqFlashWaitWhite, kSeqFlashWaitLeave)
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kSeqPiece);
        RUN(1);
        r[V1] = LOAD8U(r[V0] + kPieceProgress);
        RUN(3);
        GOTO_IF(r[V0] != 0 && r[V1] != 1, kSeqFlashWaitLeave);
    RESUME(kSeqFlashWaitWhite)
        RUN(2);
        STORE8(kFadeFlags, kFlashFade);
        SEQ_LEVELS(255);
        RUN(4);
        STORE8(r[A0] + kSeqCounter, 255);
        STORE8(r[A0] + kSeqSubState, 2);
    RESUME(kSeqFlashWaitLeave)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// 1.2: down by 2 a frame from white; the layers stop fading below 224 (the value before the
// step), and at 128 the fade is off and the level held until the piece's 3.
GAME_ROUTINE(kSeqFlashFade, 35, kSeqFlashFadeLayers, kSeqFlashFadeStep, kSeqFlashFadeHold, kSeqFlashFadeNext,
             kSeqFlashFadeLevels)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(5);
        GOTO_IF(r[V0] >= kSeqFlashLayersBelow, kSeqFlashFadeStep);
    RESUME(kSeqFlashFadeLayers)
        RUN(1);
        STORE8(kFadeFlags, kFadeLayers);
    RESUME(kSeqFlashFadeStep)
        RUN(2);
        r[V0] = (r[V0] - 2) & 0xFF;
        STORE8(r[A0] + kSeqCounter, r[V0]);
        RUN(6);
        GOTO_IF(r[V0] >= kFadeNeutral, kSeqFlashFadeLevels);
    RESUME(kSeqFlashFadeHold)
        RUN(1);
        STORE8(r[A0] + kSeqCounter, kFadeNeutral);
        STORE8(kFadeFlags, 0);
        r[T0] = LOAD32(r[A0] + kSeqPiece);
        RUN(1);
        r[V1] = LOAD8U(r[T0] + kPieceProgress);
        RUN(3);
        GOTO_IF(r[T0] != 0 && r[V1] != 3, kSeqFlashFadeLevels);
    RESUME(kSeqFlashFadeNext)
        RUN(1);
        STORE8(r[A0] + kSeqCounter, kSeqFlashPauseFrames);
        STORE8(r[A0] + kSeqSubState, 3);
    RESUME(kSeqFlashFadeLevels)
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(1);
        STORE8(kFadeLevels + 2, r[V0]);
        STORE8(kFadeLevels + 1, r[V0]);
        RUN(1);
        STORE8(kFadeLevels + 0, r[V0]);
        RETURN();
    ROUTINE_END
}

// 1.3: 18 frames, then the piece is let go (+0 = 2) and state 2 begins.
GAME_ROUTINE(kSeqFlashPause, 15, kSeqFlashPauseDone, kSeqFlashPauseLeave)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kSeqCounter, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, kSeqFlashPauseLeave);
    RESUME(kSeqFlashPauseDone)
        r[V1] = LOAD32(r[A0] + kSeqPiece);
        RUN(1);
        STORE8_OR_RUN(r[V1] != 0, r[V1] + kObjInUse, 2);
        STORE8(r[A0] + kSeqStateByte, 2);
        STORE8(r[A0] + kSeqSubState, 0);
        STORE8(r[A0] + kSeqStepFlag, 0);
    RESUME(kSeqFlashPauseLeave)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 2: the texts' step by the sub-state.
GAME_ROUTINE(kSeqTexts, 15, kSeqTextsAfterStep)
{
    ROUTINE_BEGIN
        SEQ_TABLE_CALL(kSeqState2Steps, kSeqSubState, kSeqTextsAfterStep);
    ROUTINE_END
}

// 2.0: three texts one after the other from (24, 48), the pen going on where each ended; by
// the phase, the end of a text brings the variant's title, then the third text, then 2.1.
// s0 holds the record.
GAME_ROUTINE(kSeqIntroTexts, 40, kSeqIntroSetUp, kSeqIntroType, kSeqIntroAfterType, kSeqIntroPhase,
             kSeqIntroPhase1, kSeqIntroPhase2, kSeqIntroLater, kSeqIntroToThird, kSeqIntroToTitle, kSeqIntroToLeave)
{
    ROUTINE_BEGIN
        SEQ_TEXT_OPEN(kSeqIntroType);
    RESUME(kSeqIntroSetUp)
        RUN(5);
        SEQ_TEXT_PEN(24, 48);
        STORE8(r[S0] + kOpeningPhase, 0);
        STORE32(r[S0] + kTextCursor, kSeqTextFirst);
    RESUME(kSeqIntroType)
        SEQ_TEXT_TYPE(kSeqIntroAfterType);
    RESUME(kSeqIntroAfterType)
        RUN(2);
        GOTO_IF(r[V0] == 0, kSeqIntroToLeave);
    RESUME(kSeqIntroPhase)
        r[V1] = LOAD8U(r[S0] + kOpeningPhase);
        RUN(3);
        GOTO_IF(r[V1] == 0, kSeqIntroToTitle);
    RESUME(kSeqIntroPhase1)
        RUN(2);
        GOTO_IF(r[V1] == 1, kSeqIntroToThird);
    RESUME(kSeqIntroPhase2)
        RUN(2);
        JUMP_IF(r[V1] == 2, kSeqIntroDone);
    RESUME(kSeqIntroLater)
        RUN(2);
        JUMP(kSeqIntroNextPhase);
    RESUME(kSeqIntroToThird)
        RUN(3);
        JUMP(kSeqIntroThird);
    RESUME(kSeqIntroToTitle)
        RUN(2);
        JUMP(kSeqIntroTitle);
    RESUME(kSeqIntroToLeave)
        RUN(2);
        JUMP(kSeqIntroLeave);
    ROUTINE_END
}

GAME_ROUTINE(kSeqIntroTitle, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSeqVariant);
        RUN(2);
        r[V0] = LOAD32(kSeqVariantTitles + 4 * r[V0]);
        RUN(1);
        STORE32(r[S0] + kTextCursor, r[V0]);
        JUMP(kSeqIntroNextPhase);
    ROUTINE_END
}

GAME_ROUTINE(kSeqIntroThird, 4)
{
    ROUTINE_BEGIN
        RUN(3);
        STORE32(r[S0] + kTextCursor, kSeqTextThird);
        JUMP(kSeqIntroNextPhase);
    ROUTINE_END
}

GAME_ROUTINE(kSeqIntroDone, 2)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kSeqSubState, 1);
        STORE8(r[S0] + kSeqStepFlag, 0);
        FALL_THROUGH(kSeqIntroNextPhase);
    ROUTINE_END
}

GAME_ROUTINE(kSeqIntroNextPhase, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kOpeningPhase);
        RUN(2);
        STORE8(r[S0] + kOpeningPhase, r[V0] + 1);
        FALL_THROUGH(kSeqIntroLeave);
    ROUTINE_END
}

GAME_ROUTINE(kSeqIntroLeave, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// 2.1: the middle text at (120, 88), then 2.2.
GAME_ROUTINE(kSeqMiddleText, 29, kSeqMiddleSetUp, kSeqMiddleType, kSeqMiddleAfterType, kSeqMiddleDone,
             kSeqMiddleLeave)
{
    ROUTINE_BEGIN
        SEQ_TEXT_OPEN(kSeqMiddleType);
    RESUME(kSeqMiddleSetUp)
        RUN(5);
        SEQ_TEXT_PEN(120, 88);
        STORE32(r[S0] + kTextCursor, kSeqTextMiddle);
    RESUME(kSeqMiddleType)
        SEQ_TEXT_TYPE(kSeqMiddleAfterType);
    RESUME(kSeqMiddleAfterType)
        RUN(2);
        GOTO_IF(r[V0] == 0, kSeqMiddleLeave);
    RESUME(kSeqMiddleDone)
        STORE8(r[S0] + kSeqSubState, 2);
        STORE8(r[S0] + kSeqStepFlag, 0);
    RESUME(kSeqMiddleLeave)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// 2.2: the variant's text at (120, 104) with its sound, then a variant-8 piece at (0, 0)
// linked, and 2.3.
GAME_ROUTINE(kSeqStageText, 41, kSeqStageSetUp, kSeqStageAfterSound, kSeqStageType, kSeqStageAfterType,
             kSeqStageSpawn, kSeqStageAfterSpawn, kSeqStageLeave)
{
    ROUTINE_BEGIN
        SEQ_TEXT_OPEN(kSeqStageType);
    RESUME(kSeqStageSetUp)
        RUN(1);
        SEQ_TEXT_PEN(120, 104);
        r[V0] = LOAD8U(r[S0] + kSeqVariant);
        RUN(3);
        r[V1] = LOAD32(kSeqVariantTexts + 4 * r[V0]);
        RUN(1);
        STORE32(r[S0] + kTextCursor, r[V1]);
        RUN(2);
        r[A0] = LOAD8U(r[S0] + kSeqVariant);
        RUN(1);
        r[A0] += kSeqSoundBase;
        CALL(kSfxPlay, kSeqStageAfterSound);
    RESUME(kSeqStageAfterSound)
        RUN(1);
    RESUME(kSeqStageType)
        SEQ_TEXT_TYPE(kSeqStageAfterType);
    RESUME(kSeqStageAfterType)
        RUN(2);
        GOTO_IF(r[V0] == 0, kSeqStageLeave);
    RESUME(kSeqStageSpawn)
        RUN(3);
        r[A0] = kSeqClosingPieceVariant;
        r[A1] = 0;
        r[A2] = 0;
        CALL(kFxKind32Spawn, kSeqStageAfterSpawn);
    RESUME(kSeqStageAfterSpawn)
        RUN(1);
        STORE32(r[S0] + kSeqPiece, r[V0]);
        STORE8(r[S0] + kSeqSubState, 3);
        STORE8(r[S0] + kSeqStepFlag, 0);
    RESUME(kSeqStageLeave)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// 2.3: on the piece's signal the objects (only they) go to white by 8 a frame and back; the
// level bytes are the counter - 128, and the frame that ends the flash writes none.
GAME_ROUTINE(kSeqClosingFlash, 68, kSeqCloseStep2Test, kSeqCloseOtherTest, kSeqCloseLink, kSeqCloseReported,
             kSeqCloseArm, kSeqCloseArmFade, kSeqCloseRise, kSeqCloseTop, kSeqCloseFall, kSeqCloseEnd,
             kSeqCloseLevels, kSeqCloseStore, kSeqCloseLeave)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kSeqStepFlag);
        RUN(5);
        GOTO_IF(r[V1] == 1, kSeqCloseRise);
    RESUME(kSeqCloseStep2Test)
        RUN(2);
        GOTO_IF(r[V1] == 2, kSeqCloseFall);
    RESUME(kSeqCloseOtherTest)
        RUN(2);
        GOTO_IF(r[V1] != 0, kSeqCloseLevels);
    RESUME(kSeqCloseLink)
        r[T0] = LOAD32(r[A0] + kSeqPiece);
        RUN(1);
    RESUME(kSeqCloseReported)
        r[V0] = LOAD8U(r[T0] + kPieceProgress);
        RUN(2);
        GOTO_IF(r[T0] != 0 && r[V0] == 0, kSeqCloseLevels);
    RESUME(kSeqCloseArm)
        RUN(1);
        STORE8(r[A0] + kSeqStepFlag, 1);
    RESUME(kSeqCloseArmFade)
        STORE8(r[A0] + kSeqCounter, 0);
        RUN(1);
        STORE8(kFadeFlags, kFadeObjects);
        RUN(3);
        GOTO(kSeqCloseLevels);
    RESUME(kSeqCloseRise)
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(1);
        r[V0] = (r[V0] + kSeqCloseStepBy) & 0xFF;
        STORE8(r[A0] + kSeqCounter, r[V0]);
        RUN(4);
        GOTO_IF(r[V0] < kSeqCloseTopLevel, kSeqCloseLevels);
    RESUME(kSeqCloseTop)
        RUN(1);
        STORE8(r[A0] + kSeqCounter, kSeqCloseTopLevel);
        RUN(1);
        STORE8(r[A0] + kSeqStepFlag, 2);
        RUN(5);
        GOTO(kSeqCloseLevels);
    // Below 0 the counter wraps above 128: the flash is over.
    RESUME(kSeqCloseFall)
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(2);
        r[V0] = (r[V0] - kSeqCloseStepBy) & 0xFF;
        STORE8(r[A0] + kSeqCounter, r[V0]);
        GOTO_IF(r[V0] <= kFadeNeutral, kSeqCloseLevels);
    RESUME(kSeqCloseEnd)
        RUN(1);
        STORE8(kFadeFlags, 0);
        RUN(1);
        STORE8(r[A0] + kSeqStateByte, 3);
        STORE8(r[A0] + kSeqSubState, 0);
        STORE8(r[A0] + kSeqStepFlag, 0);
        RUN(2);
        STORE8(r[A0] + kSeqCounter, kSeqModeWait);
        GOTO(kSeqCloseLeave);
    RESUME(kSeqCloseLevels)
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(7);
        r[V0] = (r[V0] - kFadeNeutral) & 0xFF;
    RESUME(kSeqCloseStore)
        SEQ_LEVELS(r[V0]);
        RUN(3);
    RESUME(kSeqCloseLeave)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 3: 120 frames, then game mode 17; the end flag once the mode task has stopped.
GAME_ROUTINE(kSeqModeChange, 24, kSeqModeCount, kSeqModeSet, kSeqModeAfterSet, kSeqModeWaitTask, kSeqModeEnd)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kSeqSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, kSeqModeWaitTask);
    RESUME(kSeqModeCount)
        r[V0] = LOAD8U(r[A0] + kSeqCounter);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kSeqCounter, r[V0]);
        RUN(4);
        JUMP_IF(r[V0] != 0, kSeqModeChangeLeave);
    RESUME(kSeqModeSet)
        STORE8(r[A0] + kSeqSubState, 1);
        RUN(2);
        r[A0] = kSeqNextMode;
        CALL(kEffectStart, kSeqModeAfterSet);
    RESUME(kSeqModeAfterSet)
        RUN(2);
        JUMP(kSeqModeChangeLeave);
    RESUME(kSeqModeWaitTask)
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(4);
        JUMP_IF(r[V0] != 0, kSeqModeChangeLeave);
    RESUME(kSeqModeEnd)
        STORE8(r[A0] + kSeqEnd, 1);
        FALL_THROUGH(kSeqModeChangeLeave);
    ROUTINE_END
}

GAME_ROUTINE(kSeqModeChangeLeave, 4)
{
    ROUTINE_BEGIN
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
