// The memory-card menu's runner, its opening state and its leave state. The runner is a
// subroutine of the calling task: once a frame it calls the handler of the record's state
// from `card_menu_handlers`, draws the frame, plays the sound a handler left pending and
// sleeps a frame, until a handler stores 255 in the state. s0 holds the record across the
// calls of all three routines.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// card_menu_run: a0 = the menu's mode (its low byte kept).
GAME_ROUTINE(kCardMenuRun, 55, kCardMenuRunLoop, kCardMenuRunAfterHandler, 0x8011F110, 0x8011F118, 0x8011F120,
             0x8011F128, 0x8011F130, not_taken(0x8011F140), 0x8011F148, label(0x8011F150), kCardMenuRunAfterSleep,
             not_taken(0x8011F168))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(6);
        r[S0] = kCardMenuRecord;
        STORE8(r[S0] + kCardState, 0);
        STORE8(r[S0] + kCardContinue, 0);
        STORE8(r[S0] + kCardMask, 0);
        STORE8(r[S0] + kCardSound, 0);
        STORE8(r[S0] + kCardMode, r[A0] & 0xFF);
    RESUME(kCardMenuRunLoop)
        r[V0] = LOAD8U(r[S0] + kCardState);
        RUN(3);
        r[V0] = LOAD32(kCardMenuHandlers + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], kCardMenuRunAfterHandler);
    RESUME(kCardMenuRunAfterHandler)
        RUN(2);
        CALL(kDrawListsClear, 0x8011F110);
    RESUME(0x8011F110)
        RUN(2);
        CALL(kFxUpdateAll, 0x8011F118);
    RESUME(0x8011F118)
        RUN(2);
        CALL(kLayersAutoScroll, 0x8011F120);
    RESUME(0x8011F120)
        RUN(2);
        CALL(kObjDrawAll, 0x8011F128);
    RESUME(0x8011F128)
        RUN(2);
        CALL(kTileLayersDraw, 0x8011F130);
    // The sound a handler left is played once, at the frame's end.
    RESUME(0x8011F130)
        r[A0] = LOAD8U(r[S0] + kCardSound);
        RUN(3);
        GOTO_IF(r[A0] == 0, 0x8011F150);
    NOT_TAKEN(0x8011F140)
        RUN(2);
        CALL(kSfxPlay, 0x8011F148);
    RESUME(0x8011F148)
        RUN(1);
        STORE8(r[S0] + kCardSound, 0);
    LABEL(0x8011F150)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kCardMenuRunAfterSleep);
    RESUME(kCardMenuRunAfterSleep)
        r[V1] = LOAD8U(r[S0] + kCardState);
        RUN(3);
        GOTO_IF(r[V1] != kCardMenuEnd, kCardMenuRunLoop);
    NOT_TAKEN(0x8011F168)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 0: the pools emptied, twice the save image cleared, tile layers 1 and 2 reset, game
// mode 2 started, one frame slept, the file descriptor filled; then state 7 when the load
// menu opens with progress in `save_entry_work`, else state 21.
GAME_ROUTINE(kCardMenuOpen, 54, 0x8011F19C, label(0x8011F1A8), not_taken(0x8011F1B8), 0x8011F1C8, 0x8011F1D8,
             0x8011F1E0, kCardMenuOpenAfterSleep)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjPoolsReset, 0x8011F19C);
    RESUME(0x8011F19C)
        RUN(3);
        r[V0] = kSaveImage;
        r[V1] = kSaveImage + kCardClearedBytes;
    LABEL(0x8011F1A8)
        STORE32(r[V0], 0);
        RUN(3);
        r[V0] += 4;
        GOTO_IF(r[V0] != r[V1], 0x8011F1A8);
    NOT_TAKEN(0x8011F1B8)
        RUN(4);
        r[A0] = kLayerRecord1;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x8011F1C8);
    RESUME(0x8011F1C8)
        RUN(4);
        r[A0] = kLayerRecord2;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x8011F1D8);
    RESUME(0x8011F1D8)
        RUN(2);
        r[A0] = kCardOpenMode;
        CALL(kEffectStart, 0x8011F1E0);
    RESUME(0x8011F1E0)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kCardMenuOpenAfterSleep);
    RESUME(kCardMenuOpenAfterSleep)
        RUN(3);
        STORE32(kCardFileDesc, kCardFileName);
        RUN(1);
        STORE32(kCardFileDesc + 4, kSaveImage);
        RUN(1);
        STORE32(kCardFileDesc + 8, kSaveImageBytes);
        r[V0] = LOAD8U(r[S0] + kCardMode);
        RUN(1);
        r[V1] = LOAD16U(kSaveEntryWork);
        RUN(9);
        // Only the low 15 bits are the check: a word of bit 15 alone is no progress.
        r[V0] = (r[V0] != 0 && (r[V1] & kSaveCheckBits) != 0) ? kCardStateEntryChoice : kCardStateWait;
        STORE8(r[S0] + kCardState, r[V0]);
        STORE8(r[S0] + kCardPhase, 0);
        STORE8(r[S0] + kCardShown, 0);
        STORE8(r[S0] + kCardMessage, 0);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 14: game mode 3 started, then, once the mode task has ended, the pools emptied and
// the sound effects stopped; without the continue flag the menu ends (state 255), with it
// the music stops, the saved progress is restored and the task chains into play.
GAME_ROUTINE(kCardMenuLeave, 47, not_taken(0x801202A4), 0x801202AC, label(0x801202BC), not_taken(0x801202D0),
             0x801202D8, 0x801202E0, not_taken(0x801202F0), label(0x80120300), 0x80120308, 0x80120310, 0x80120328,
             0x80120330)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kCardPhase);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801202BC);
    NOT_TAKEN(0x801202A4)
        RUN(2);
        r[A0] = kCardLeaveMode;
        CALL(kEffectStart, 0x801202AC);
    RESUME(0x801202AC)
        RUN(1);
        STORE8(r[S0] + kCardPhase, 1);
        RUN(2);
        GOTO(0x80120330);
    // The running byte is tested before anything else is touched.
    LABEL(0x801202BC)
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80120330);
    NOT_TAKEN(0x801202D0)
        RUN(2);
        CALL(kObjPoolsReset, 0x801202D8);
    RESUME(0x801202D8)
        RUN(2);
        CALL(kSfxStopAll, 0x801202E0);
    RESUME(0x801202E0)
        r[V0] = LOAD8S(r[S0] + kCardContinue);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80120300);
    NOT_TAKEN(0x801202F0)
        RUN(1);
        STORE8(r[S0] + kCardState, kCardMenuEnd);
        RUN(2);
        GOTO(0x80120330);
    LABEL(0x80120300)
        RUN(2);
        CALL(kBgmStop, 0x80120308);
    RESUME(0x80120308)
        RUN(2);
        CALL(kSaveEntryRestore, 0x80120310);
    RESUME(0x80120310)
        RUN(2);
        STORE8(kStageVars + kResumeFlag, 1);  // `play_start_flag`: play entered from the card menu
        RUN(3);
        r[A0] = kGameSceneTask;
        CALL(kTaskChain, 0x80120328);
    // Reached only if the chain came back.
    RESUME(0x80120328)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x80120330);
    RESUME(0x80120330)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}
