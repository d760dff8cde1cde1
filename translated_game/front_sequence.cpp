// The front sequence: its runner, which steps `front_seq_record` once a frame inside the
// calling task until the state reads 7, and its states but the purchase screen: the set-up
// (the screen's data loaded on the first run, the tiles, palette, layers and sprites laid,
// a mode started), the mode state that waits for the mode and acts on the chosen entry, the
// message wait, the four-entry menu, the timed leave and the notice. s0 holds the record
// across the calls of every routine here; the entries inside a routine share its frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/card_menu_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/front_sequence_addresses.h"
#include "translated_game/front_sequence_steps.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/save_file_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/sequence_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// The runner: +0 to +4 cleared and the first-run flag set, then per frame the state's
// handler (the state read unsigned), the drawing, the message window while +5 is set, the
// frame's finish and a frame's sleep, until the state reads 7.
GAME_ROUTINE(kSequenceRun, 61, 0x8011E0B0, 0x8011E0D8, 0x8011E0E0, 0x8011E0E8, 0x8011E0F0, 0x8011E0F8, 0x8011E100,
             not_taken(0x8011E110), 0x8011E118, 0x8011E120, 0x8011E128, not_taken(0x8011E13C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(12);
        r[S0] = kFrontSeqRecord;
        STORE8(r[S0] + kSeqState, 0);
        STORE8(r[S0] + kSeqPhase, 0);
        STORE8(r[S0] + kSeqSubPhase, 0);
        STORE8(r[S0] + 3, 0);
        STORE8(r[S0] + kSeqCursor, 0);
        STORE8(r[S0] + kSeqFirstRun, 1);
    RESUME(0x8011E0B0)
        r[V0] = LOAD8U(r[S0] + kSeqState);
        RUN(5);
        r[V0] = LOAD32(kFrontSeqHandlers + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8011E0D8);
    RESUME(0x8011E0D8)
        CALL_AT(kDrawListsClear, 0x8011E0E0)
        CALL_AT(kFxUpdateAll, 0x8011E0E8)
        CALL_AT(kLayersAutoScroll, 0x8011E0F0)
        CALL_AT(kObjDrawAll, 0x8011E0F8)
        CALL_AT(kTileLayersDraw, 0x8011E100)
        r[V0] = LOAD8U(r[S0] + kSeqMessageFlag);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8011E118);
    NOT_TAKEN(0x8011E110)
        RUN(2);
        CALL(kMessagePrintPromptStep, 0x8011E118);
    RESUME(0x8011E118)
        CALL_AT(kFrameFinish, 0x8011E120)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x8011E128);
    RESUME(0x8011E128)
        r[V0] = LOAD8U(r[S0] + kSeqState);
        RUN(4);
        GOTO_IF(r[V0] != kFrontSeqEnd, 0x8011E0B0);
    NOT_TAKEN(0x8011E13C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0, the whole set-up in one call. The first run loads the screen's data (the screen
// objects shown, a frame slept per poll) and starts its music; every run clears the
// background colour, the pools and the three layers, copies the kept tiles and palette into
// place, places the twelve sprites and starts mode 16 on the first run, else mode 2, leaving
// state 1 in its waiting phase. s1 counts the sprites of the two rows.
GAME_ROUTINE(kFrontSetup, 126, not_taken(0x8011E174), 0x8011E198, 0x8011E1A0, 0x8011E1A8, not_taken(0x8011E1B0),
             0x8011E1B8, 0x8011E1C0, label(0x8011E1C8), 0x8011E1D0, 0x8011E1E8, 0x8011E1F8, 0x8011E208, 0x8011E218,
             0x8011E234, 0x8011E24C, 0x8011E278, 0x8011E28C, 0x8011E2A0, 0x8011E2B4, label(0x8011E2B8), 0x8011E2EC,
             not_taken(0x8011E2FC), 0x8011E330)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        r[V0] = LOAD8U(r[A0] + kSeqFirstRun);
        RUN(4);
        r[S0] = r[A0];
        GOTO_IF(r[V0] == 0, 0x8011E1D0);
    NOT_TAKEN(0x8011E174)
        RUN(3);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(2);
        STORE32(kCdImageTargets, kTitleChunkParams);
        RUN(2);
        r[A0] = 0;
        CALL(kScreenObjectsInit, 0x8011E198);
    RESUME(0x8011E198)
        RUN(2);
        r[A0] = kFrontRequest;
        CALL(kCdRequestStart, 0x8011E1A0);
    // Polled once a frame, the screen objects drawn while the data arrive.
    RESUME(0x8011E1A0)
        CALL_AT(kCdRequestDone, 0x8011E1A8)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8011E1C8);
    NOT_TAKEN(0x8011E1B0)
        CALL_AT(kScreenObjectsFrame, 0x8011E1B8)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, 0x8011E1C0);
    RESUME(0x8011E1C0)
        RUN(2);
        GOTO(0x8011E1A0);
    LABEL(0x8011E1C8)
        RUN(2);
        r[A0] = kFrontMusic;
        CALL(kBgmPlay, 0x8011E1D0);
    RESUME(0x8011E1D0)
        RUN(1);
        STORE8(kBackBlue, 0);
        STORE8(kBackGreen, 0);
        STORE8(kBackRed, 0);
        CALL_AT(kObjPoolsReset, 0x8011E1E8)
        RUN(4);
        r[A0] = kLayerRecord0;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x8011E1F8);
    RESUME(0x8011E1F8)
        RUN(4);
        r[A0] = kLayerRecord1;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x8011E208);
    RESUME(0x8011E208)
        RUN(4);
        r[A0] = kLayerRecord2;
        r[A1] = 0;
        CALL(kTileLayerReset, 0x8011E218);
    RESUME(0x8011E218)
        RUN(7);
        r[A0] = kBlockStore;
        r[A1] = kLoadedTileBlocks;
        r[A2] = kTileBlocksBytes;
        CALL(kWordCopy, 0x8011E234);
    RESUME(0x8011E234)
        RUN(6);
        r[A0] = kPaletteSource;
        r[A1] = kLoadedPalette;
        r[A2] = kFrontPaletteBytes;
        CALL(kWordCopy, 0x8011E24C);
    RESUME(0x8011E24C)
        RUN(2);
        r[V0] = 1;
        STORE8(kPaletteDirty, r[V0]);
        RUN(1);
        STORE16(kObjViewY, 0);
        STORE16(kObjViewX, 0);
        FRONT_FX_SPAWN(3, 0, 264, 92, 0x8011E278)
        FRONT_FX_SPAWN(6, 0, 248, 166, 0x8011E28C)
        FRONT_FX_SPAWN(8, 0, 389, 161, 0x8011E2A0)
        FRONT_FX_SPAWN(8, 1, 401, 161, 0x8011E2B4)
        RUN(1);
        r[S1] = 0;
    // Two rows of four: x 242 + 16 × (i AND 3), y 184 + 20 × (i >> 2).
    LABEL(0x8011E2B8)
        RUN(13);
        r[A0] = 4;
        r[A1] = r[S1];
        r[A2] = 242 + 16 * (r[S1] & 3);
        r[A3] = 184 + 20 * (r[S1] >> 2);
        CALL(kSeqFxSpawn, 0x8011E2EC);
    RESUME(0x8011E2EC)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(r[S1] < 8, 0x8011E2B8);
    NOT_TAKEN(0x8011E2FC)
        r[V0] = LOAD8U(r[S0] + kSeqFirstRun);
        RUN(1);
        STORE8(r[S0] + kSeqMessageFlag, 0);
        STORE8(r[S0] + kSeqChoice, 0);
        RUN(1);
        r[V1] = 1;
        STORE8(r[S0] + kSeqState, r[V1]);
        STORE8(r[S0] + kSeqPhase, r[V1]);
        RUN(6);
        r[A0] = r[V0] != 0 ? kFrontFirstMode : kFrontMode;
        CALL(kEffectStart, 0x8011E330);
    RESUME(0x8011E330)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 1. Phase 0 starts the mode of +14; the phase then waits for the mode task and acts
// on the entry in +13 through the entries after.
GAME_ROUTINE(kFrontRunChoice, 11, not_taken(0x8011E368))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kSeqPhase);
        RUN(3);
        JUMP_IF(r[V0] != 0, kFrontChoiceWait);
    NOT_TAKEN(0x8011E368)
        r[A0] = LOAD8U(r[S0] + kSeqMode);
        RUN(2);
        CALL(kEffectStart, kFrontChoicePhaseSet);
    ROUTINE_END
}

GAME_ROUTINE(kFrontChoicePhaseSet, 3)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kSeqPhase, r[V0]);
        JUMP(kFrontChoiceExit);
    ROUTINE_END
}

// The entry is loaded in the delay slot of the running byte's test, which sets v0 to 1 for
// the entry-1 compare either way.
GAME_ROUTINE(kFrontChoiceWait, 12, not_taken(0x8011E394), not_taken(0x8011E39C), not_taken(0x8011E3A8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kEffectRunningByte);
        r[V1] = LOAD8U(r[S0] + kSeqChoice);
        RUN(2);
        const bool running = r[V0] != 0;
        r[V0] = 1;
        JUMP_IF(running, kFrontChoiceExit);
    NOT_TAKEN(0x8011E394)
        RUN(2);
        JUMP_IF(r[V1] == r[V0], kFrontChoiceCard);
    NOT_TAKEN(0x8011E39C)
        RUN(3);
        r[V0] = r[V1] < 2 ? 1 : 0;
        JUMP_IF(r[V0] == 0, kFrontChoiceHigh);
    NOT_TAKEN(0x8011E3A8)
        RUN(2);
        JUMP_IF(r[V1] == 0, kFrontChoiceMessage);
        FALL_THROUGH(kFrontChoiceNoEntry);
    ROUTINE_END
}

GAME_ROUTINE(kFrontChoiceNoEntry, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kFrontChoiceDefault);
    ROUTINE_END
}

// An entry the menu never gives: the next frame starts the mode of +14 again.
GAME_ROUTINE(kFrontChoiceDefault, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kSeqPhase, 0);
        JUMP(kFrontChoiceExit);
    ROUTINE_END
}

GAME_ROUTINE(kFrontChoiceHigh, 7, not_taken(0x8011E3C8), not_taken(0x8011E3D0))
{
    ROUTINE_BEGIN
        RUN(3);
        const bool options = r[V1] == 2;
        r[V0] = 3;
        JUMP_IF(options, kFrontChoiceOptions);
    NOT_TAKEN(0x8011E3C8)
        RUN(2);
        JUMP_IF(r[V1] == r[V0], kFrontChoiceEnd);
    NOT_TAKEN(0x8011E3D0)
        RUN(1);
        STORE8(r[S0] + kSeqPhase, 0);
        JUMP(kFrontChoiceExit);
    ROUTINE_END
}

// Entry 0: on the first run the first-run message, its sound and the wait for it, which
// returns to the menu; afterwards the menu at once.
GAME_ROUTINE(kFrontChoiceMessage, 14, not_taken(0x8011E3E8), 0x8011E3F0, 0x8011E3FC, 0x8011E408)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSeqFirstRun);
        RUN(3);
        const bool first = r[V0] != 0;
        r[V0] = kFrontMenuState;
        JUMP_IF(!first, kFrontChoiceState);
    NOT_TAKEN(0x8011E3E8)
        RUN(2);
        r[A0] = kFrontFirstMessage;
        CALL(kSeqMessagePrint, 0x8011E3F0);
    RESUME(0x8011E3F0)
        STORE8(r[S0] + kSeqMessageFlag, r[V0]);
        RUN(2);
        r[A0] = kSoundFirstMessage;
        CALL(kSfxPlay, 0x8011E3FC);
    RESUME(0x8011E3FC)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kFrontMenuState;
        CALL(kSeqAwaitMessage, 0x8011E408);
    RESUME(0x8011E408)
        RUN(1);
        STORE8(r[S0] + kSeqFirstRun, 0);
        JUMP(kFrontChoicePhaseClear);
    ROUTINE_END
}

// Entry 1: the card menu in its save mode, then the set-up again.
GAME_ROUTINE(kFrontChoiceCard, 4, 0x8011E418)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = 0;
        CALL(kCardMenuRun, 0x8011E418);
    RESUME(0x8011E418)
        RUN(1);
        STORE8(r[S0] + kSeqState, 0);
        JUMP(kFrontChoicePhaseClear);
    ROUTINE_END
}

// Entry 2: the options screen, then the set-up again.
GAME_ROUTINE(kFrontChoiceOptions, 4, 0x8011E428)
{
    ROUTINE_BEGIN
        CALL_AT(kOptionScreen, 0x8011E428)
        RUN(1);
        STORE8(r[S0] + kSeqState, 0);
        JUMP(kFrontChoicePhaseClear);
    ROUTINE_END
}

// Entry 3: the pools emptied and the sequence's end.
GAME_ROUTINE(kFrontChoiceEnd, 3, 0x8011E438)
{
    ROUTINE_BEGIN
        CALL_AT(kObjPoolsReset, 0x8011E438)
        RUN(1);
        r[V0] = kFrontSeqEnd;
        FALL_THROUGH(kFrontChoiceState);
    ROUTINE_END
}

GAME_ROUTINE(kFrontChoiceState, 1)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kSeqState, r[V0] & 0xFF);
        FALL_THROUGH(kFrontChoicePhaseClear);
    ROUTINE_END
}

GAME_ROUTINE(kFrontChoicePhaseClear, 1)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kSeqPhase, 0);
        FALL_THROUGH(kFrontChoiceExit);
    ROUTINE_END
}

GAME_ROUTINE(kFrontChoiceExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: on Start or Cross, the notice state when `pending_notice` has one of its two low
// bits, else the return state in +12 (cleared). The notice's 6 is set in the delay slot of
// its test and stored by the same store as the return state.
GAME_ROUTINE(kFrontMessageWait, 17, not_taken(0x8011E470), not_taken(0x8011E488), label(0x8011E490), label(0x8011E494))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(4);
        GOTO_IF((r[V0] & kButtonsEnter) == 0, 0x8011E494);
    NOT_TAKEN(0x8011E470)
        RUN(1);
        r[V0] = LOAD8U(kPendingNotice);
        RUN(4);
        const bool notice = (r[V0] & kNoticeBits) != 0;
        r[V0] = kFrontNoticeState;
        GOTO_IF(notice, 0x8011E490);
    NOT_TAKEN(0x8011E488)
        r[V0] = LOAD8U(r[A0] + kSeqReturnState);
        STORE8(r[A0] + kSeqReturnState, 0);
    LABEL(0x8011E490)
        STORE8(r[A0] + kSeqState, r[V0]);
    LABEL(0x8011E494)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 3. Its first frame prints message 1 and places the four entries and the cursor,
// keeping the cursor; later frames: Cross chooses the entry under the cursor, else Up and
// Down move it (the entries after).
GAME_ROUTINE(kFrontMenu, 70, not_taken(0x8011E4B8), 0x8011E4C0, 0x8011E4D8, 0x8011E4EC, 0x8011E500, 0x8011E514,
             0x8011E528, label(0x8011E534), not_taken(0x8011E550), not_taken(0x8011E560), 0x8011E568, label(0x8011E578),
             not_taken(0x8011E584), 0x8011E58C, label(0x8011E5A4), 0x8011E5AC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kSeqPhase);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8011E534);
    NOT_TAKEN(0x8011E4B8)
        RUN(2);
        r[A0] = kFrontMenuMessage;
        CALL(kSeqMessagePrint, 0x8011E4C0);
    RESUME(0x8011E4C0)
        STORE8(r[S0] + kSeqMessageFlag, r[V0]);
        FRONT_FX_SPAWN(11, 17, 170, 158, 0x8011E4D8)
        FRONT_FX_SPAWN(11, 18, 170, 173, 0x8011E4EC)
        FRONT_FX_SPAWN(11, 19, 170, 188, 0x8011E500)
        FRONT_FX_SPAWN(11, 20, 170, 203, 0x8011E514)
        FRONT_FX_SPAWN(0, 0, 37, 162, 0x8011E528)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kSeqPhase, r[V0]);
        JUMP(kFrontMenuExit);
    LABEL(0x8011E534)
        RUN(3);
        r[A0] = kPad1Pressed;
        r[V1] = LOAD16U(r[A0]);
        RUN(3);
        JUMP_IF((r[V1] & kPadCross) == 0, kFrontMenuMove);
    NOT_TAKEN(0x8011E550)
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8011E578);
    NOT_TAKEN(0x8011E560)
        RUN(2);
        r[A0] = kSoundOptionChange;
        CALL(kSfxPlay, 0x8011E568);
    RESUME(0x8011E568)
        RUN(1);
        r[V0] = kFrontShopState;
        STORE8(r[S0] + kSeqState, r[V0]);
        RUN(1);
        STORE8(r[S0] + kSeqPhase, 0);
        JUMP(kFrontMenuExit);
    LABEL(0x8011E578)
        RUN(3);
        GOTO_IF(r[V0] != 3, 0x8011E5A4);
    NOT_TAKEN(0x8011E584)
        RUN(2);
        r[A0] = kSoundLeave;
        CALL(kSfxPlay, 0x8011E58C);
    RESUME(0x8011E58C)
        RUN(2);
        r[V0] = kFrontLeaveFrames;
        r[V1] = kFrontLeaveState;
        STORE8(r[S0] + kSeqCountdown, r[V0]);
        STORE8(r[S0] + kSeqState, r[V1]);
        RUN(2);
        r[V0] = kFrontLeaveMode;
        JUMP(kFrontMenuChosen);
    LABEL(0x8011E5A4)
        RUN(2);
        r[A0] = kSoundOptionChange;
        CALL(kSfxPlay, 0x8011E5AC);
    RESUME(0x8011E5AC)
        RUN(2);
        CALL(kMessageClose, kFrontMenuClosed);
    ROUTINE_END
}

GAME_ROUTINE(kFrontMenuClosed, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = kFrontModeState;
        STORE8(r[S0] + kSeqState, r[V0]);
        RUN(1);
        r[V0] = kFrontMenuMode;
        FALL_THROUGH(kFrontMenuChosen);
    ROUTINE_END
}

// The chosen entry and the mode state 1 starts; state 1 begins in its phase 0.
GAME_ROUTINE(kFrontMenuChosen, 5)
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[S0] + kSeqCursor);
        STORE8(r[S0] + kSeqMode, r[V0] & 0xFF);
        STORE8(r[S0] + kSeqChoice, r[V1]);
        RUN(1);
        STORE8(r[S0] + kSeqPhase, 0);
        JUMP(kFrontMenuExit);
    ROUTINE_END
}

// Up then Down on the cursor as each leaves it, wrapped to 0-3 every frame, the word read
// again for each test.
GAME_ROUTINE(kFrontMenuMove, 21, not_taken(0x8011E5E0), label(0x8011E5F0), not_taken(0x8011E604), label(0x8011E614))
{
    ROUTINE_BEGIN
        RUN(3);
        GOTO_IF((r[V1] & kPadUp) == 0, 0x8011E5F0);
    NOT_TAKEN(0x8011E5E0)
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(2);
        STORE8(r[S0] + kSeqCursor, r[V0] - 1);
    LABEL(0x8011E5F0)
        r[V0] = LOAD16U(r[A0]);
        RUN(4);
        GOTO_IF((r[V0] & kPadDown) == 0, 0x8011E614);
    NOT_TAKEN(0x8011E604)
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(2);
        STORE8(r[S0] + kSeqCursor, r[V0] + 1);
    LABEL(0x8011E614)
        r[V0] = LOAD8U(r[S0] + kSeqCursor);
        RUN(2);
        STORE8(r[S0] + kSeqCursor, r[V0] & 3);
        r[V0] = LOAD16U(r[A0]);
        FALL_THROUGH(kFrontMenuMoveSound);
    ROUTINE_END
}

GAME_ROUTINE(kFrontMenuMoveSound, 6, not_taken(0x8011E634))
{
    ROUTINE_BEGIN
        RUN(3);
        JUMP_IF((r[V0] & (kPadUp | kPadDown)) == 0, kFrontMenuExit);
    NOT_TAKEN(0x8011E634)
        RUN(3);
        r[A0] = kSoundCursor;
        CALL(kSfxPlay, kFrontMenuExit);
    ROUTINE_END
}

GAME_ROUTINE(kFrontMenuExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 5: the countdown from 88, sound 232 at 64, at 0 the message window closed and state 1.
GAME_ROUTINE(kFrontLeave, 15, not_taken(0x8011ED14), 0x8011ED1C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kSeqCountdown);
        RUN(2);
        r[S0] = r[A0];
        STORE8(r[S0] + kSeqCountdown, r[V0] - 1);
        r[V0] = LOAD8U(r[S0] + kSeqCountdown);
        RUN(4);
        GOTO_IF(r[V0] != kFrontLeaveSoundAt, 0x8011ED1C);
    NOT_TAKEN(0x8011ED14)
        RUN(2);
        r[A0] = kSoundLeaveHalfway;
        CALL(kSfxPlay, 0x8011ED1C);
    RESUME(0x8011ED1C)
        r[V0] = LOAD8U(r[S0] + kSeqCountdown);
        FALL_THROUGH(kFrontLeaveCount);
    ROUTINE_END
}

GAME_ROUTINE(kFrontLeaveCount, 7, not_taken(0x8011ED28), 0x8011ED34)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] != 0, kFrontLeaveExit);
    NOT_TAKEN(0x8011ED28)
        RUN(3);
        CALL(kMessageClose, 0x8011ED34);
    RESUME(0x8011ED34)
        RUN(1);
        r[V0] = kFrontModeState;
        STORE8(r[S0] + kSeqState, r[V0]);
        FALL_THROUGH(kFrontLeaveExit);
    ROUTINE_END
}

GAME_ROUTINE(kFrontLeaveExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 6: the notice `pending_notice` selects (message 5 + it, modulo 256), the byte
// cleared, and the wait for it with the menu as the return state.
GAME_ROUTINE(kFrontNotice, 24, 0x8011ED78, 0x8011ED98)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        r[A0] = LOAD8U(kPendingNotice);
        RUN(4);
        r[A0] = (r[A0] + kFrontNoticeMessageBase) & 0xFF;
        CALL(kSeqMessagePrint, 0x8011ED78);
    RESUME(0x8011ED78)
        STORE8(r[S0] + kSeqMessageFlag, r[V0]);
        RUN(1);
        STORE8(kPendingNotice, 0);
        RUN(5);
        r[A0] = r[S0];
        r[A1] = kFrontMenuState;
        CALL(kSeqAwaitMessage, 0x8011ED98);
    RESUME(0x8011ED98)
        STORE8(r[S0] + kSeqPhase, 0);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
