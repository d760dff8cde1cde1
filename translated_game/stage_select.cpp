// The stage-select screen's own sub-modes. Sub-mode 0 builds the screen inside one call: the
// object world reset, code module 0 and the screen's disc data brought in behind the loading
// screen, the music requested, the cursor placed on the current stage, the entry variant
// chosen, layers, tiles, palette and camera prepared, a palette cycle, the module's set-up,
// one effect object and the opening effect. Sub-mode 1 moves the cursor along the game's
// neighbour table, swaps positions 12 and 13 and takes a confirm. Sub-mode 2 closes the
// screen behind effect 11 and hands the chosen stage to game scene 3; sub-mode 3 waits
// frames or for the running effect (and for a music load) before it switches to the
// sub-mode it was given. All of them take a0 = the sub-mode record and return nothing.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/stage_animation_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kStageByte = kStageVars + kStage;
constexpr u32 kProgressPhaseByte = kStageVars + kProgressPhase;

} // namespace

// One loading frame, from the block start the caller opens: the loading screen's frame, then
// a frame's sleep, which returns at `next`.
#define LOADING_FRAME(sleep, next)                                                                             \
    RUN(2);                                                                                                    \
    CALL(kScreenObjectsFrame, sleep);                                                                          \
    RESUME(sleep)                                                                                              \
    RUN(2);                                                                                                    \
    r[A0] = 1;                                                                                                 \
    CALL(kTaskSleep, next);

// A disc wait from its loop head `wait` (a request's return): done goes on at `done`, else a
// loading frame and the test again.
#define DISC_WAIT(wait, test, frame, sleep, next, done)                                                         \
    RESUME(wait)                                                                                               \
    RUN(2);                                                                                                    \
    CALL(kCdRequestDone, test);                                                                                \
    RESUME(test)                                                                                               \
    RUN(2);                                                                                                    \
    GOTO_IF(r[V0] != 0, done);                                                                                 \
    NOT_TAKEN(frame)                                                                                           \
    LOADING_FRAME(sleep, next)                                                                                 \
    RESUME(next)                                                                                               \
    RUN(2);                                                                                                    \
    GOTO(wait);

// stage_select_entry: every wait yields one frame; a disc wait tests the request first, in the
// frame it was made, and shows a loading frame for every frame it waits. s0 holds the record.
GAME_ROUTINE(kStageSelectEntry, 167, kEntryAfterPoolsReset, kEntryAfterScreenInit, not_taken(0x800FF998),
             kEntryModuleWait, kEntryModuleWaitTest, not_taken(0x800FF9B0), kEntryModuleWaitSleep, kEntryModuleWaitNext,
             label(kEntryRequest), kEntryRequestWait, kEntryRequestWaitTest, not_taken(0x800FF9E0),
             kEntryRequestWaitSleep, kEntryRequestWaitNext, label(kEntryLoaded), kEntryLoadedSleep, kEntryMusic,
             kEntryMusicWait, kEntryMusicWaitSleep, kEntryMusicWaitTest, not_taken(0x800FFA34), not_taken(0x800FFA50),
             label(0x800FFA5C), not_taken(0x800FFA68), label(0x800FFA6C), not_taken(0x800FFA98), not_taken(0x800FFAA4),
             label(0x800FFAB0), label(0x800FFAB4), not_taken(0x800FFAE8), label(0x800FFB14), not_taken(0x800FFB20),
             label(0x800FFB44), label(0x800FFB4C), kEntryAfterLayer0, kEntryAfterLayer1, kEntryAfterLayer2,
             kEntryAfterTileCopy, kEntryAfterPaletteCopy)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjPoolsReset, kEntryAfterPoolsReset);
    RESUME(kEntryAfterPoolsReset)
        RUN(3);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(3);
        STORE32(kCdImageTargets, kTitleChunkParams);
        RUN(2);
        r[A0] = 0;
        CALL(kScreenObjectsInit, kEntryAfterScreenInit);
    // Module 0 is loaded only when another module is in memory.
    RESUME(kEntryAfterScreenInit)
        RUN(1);
        r[V0] = LOAD8U(kModuleCurrent);
        RUN(3);
        GOTO_IF(r[V0] == 0, kEntryRequest);
    NOT_TAKEN(0x800FF998)
        RUN(2);
        r[A0] = 0;
        CALL(kModuleLoad, kEntryModuleWait);
    DISC_WAIT(kEntryModuleWait, kEntryModuleWaitTest, 0x800FF9B0, kEntryModuleWaitSleep, kEntryModuleWaitNext,
              kEntryRequest)
    LABEL(kEntryRequest)
        RUN(2);
        r[A0] = kSelectRequest;
        CALL(kCdRequestStart, kEntryRequestWait);
    DISC_WAIT(kEntryRequestWait, kEntryRequestWaitTest, 0x800FF9E0, kEntryRequestWaitSleep, kEntryRequestWaitNext,
              kEntryLoaded)
    // One loading frame, the music requested, then loading frames until it has started.
    LABEL(kEntryLoaded)
        LOADING_FRAME(kEntryLoadedSleep, kEntryMusic)
    RESUME(kEntryMusic)
        RUN(2);
        r[A0] = kSelectMusic;
        CALL(kBgmRequest, kEntryMusicWait);
    RESUME(kEntryMusicWait)
        LOADING_FRAME(kEntryMusicWaitSleep, kEntryMusicWaitTest)
    RESUME(kEntryMusicWaitTest)
        RUN(1);
        r[V0] = LOAD8U(kBgmLoading);
        RUN(3);
        GOTO_IF(r[V0] != 0, kEntryMusicWait);
    // The selection from the stage: 10-13 share selection 10, 15 and above become 0.
    NOT_TAKEN(0x800FFA34)
        RUN(1);
        r[V1] = LOAD8U(kStageByte);
        RUN(4);
        STORE8(r[S0] + kSubmodeSelection, r[V1]);
        GOTO_IF(!(r[V1] - 10 < 4), 0x800FFA5C);
    NOT_TAKEN(0x800FFA50)
        RUN(2);
        STORE8(r[S0] + kSubmodeSelection, 10);
        GOTO(0x800FFA6C);
    LABEL(0x800FFA5C)
        RUN(3);
        GOTO_IF(r[V1] < 15, 0x800FFA6C);
    NOT_TAKEN(0x800FFA68)
        STORE8(r[S0] + kSubmodeSelection, 0);
    // The cursor of the selection; page 1 for selections 5 and above but 14.
    LABEL(0x800FFA6C)
        r[V0] = LOAD8U(r[S0] + kSubmodeSelection);
        RUN(2);
        r[V1] = LOAD8U(kSelectionCursorTable + r[V0]);
        RUN(1);
        STORE8(r[S0] + kSubmodeCursor, r[V1]);
        r[V0] = LOAD8U(r[S0] + kSubmodeSelection);
        RUN(4);
        GOTO_IF(r[V0] < 5, 0x800FFAB0);
    NOT_TAKEN(0x800FFA98)
        RUN(3);
        GOTO_IF(r[V0] == kSelectionSpecial, 0x800FFAB0);
    NOT_TAKEN(0x800FFAA4)
        RUN(2);
        STORE8(r[S0] + kSubmodePage, 1);
        GOTO(0x800FFAB4);
    LABEL(0x800FFAB0)
        STORE8(r[S0] + kSubmodePage, 0);
    LABEL(0x800FFAB4)
        STORE8(r[S0] + kSubmodeInputLocked, 0);
        STORE8(r[S0] + kSubmodeStep, 0);
        STORE8(r[S0] + kSubmodeSubstep, 0);
        RUN(1);
        r[V0] = LOAD8U(kProgressPhaseByte);
        RUN(2);
        STORE8(r[S0] + kSubmodeSwapLocked, r[V0] < 2 ? 1 : 0);
        r[V0] = LOAD8U(r[S0] + kSubmodeEntryFlags);
        RUN(4);
        GOTO_IF((r[V0] & kEntryFlagLate) == 0, 0x800FFB14);
    // The entry variants: bit 3 before bit 2, else the cursor sub-mode next.
    NOT_TAKEN(0x800FFAE8)
        RUN(1);
        STORE8(r[S0] + kSubmodeNext, 8);
        RUN(1);
        STORE8(r[S0] + kSubmodeCursor, 9);
        RUN(1);
        STORE8(r[S0] + kSubmodePage, 1);
        RUN(1);
        STORE8(r[S0] + kSubmodeSelection, 10);
        RUN(2);
        STORE16(r[S0] + kSubmodeDelay, 120);
        GOTO(0x800FFB4C);
    LABEL(0x800FFB14)
        RUN(3);
        GOTO_IF((r[V0] & kEntryFlagEarly) == 0, 0x800FFB44);
    NOT_TAKEN(0x800FFB20)
        STORE8(r[S0] + kSubmodeNext, 7);
        RUN(1);
        STORE8(r[S0] + kSubmodeCursor, 12);
        RUN(1);
        STORE8(r[S0] + kSubmodeSelection, 255);
        RUN(1);
        STORE8(r[S0] + kSubmodePage, 0);
        RUN(1);
        STORE16(r[S0] + kSubmodeDelay, 48);
        GOTO(0x800FFB4C);
    LABEL(0x800FFB44)
        RUN(1);
        STORE8(r[S0] + kSubmodeNext, 1);
    // Sub-mode 3 next, waiting for the opening effect; a black background; the three layers.
    LABEL(0x800FFB4C)
        RUN(1);
        STORE8(r[S0] + kSubmodeTimed, 0);
        STORE8(r[S0] + kSubmode, 3);
        RUN(1);
        STORE8(kBackBlue, 0);
        STORE8(kBackGreen, 0);
        STORE8(kBackRed, 0);
        RUN(4);
        r[A0] = kLayerRecord0;
        r[A1] = 2;
        CALL(kLayerInit, kEntryAfterLayer0);
    RESUME(kEntryAfterLayer0)
        RUN(4);
        r[A0] = kLayerRecord1;
        r[A1] = 0;
        CALL(kLayerInit, kEntryAfterLayer1);
    RESUME(kEntryAfterLayer1)
        RUN(4);
        r[A0] = kLayerRecord2;
        r[A1] = 0;
        CALL(kLayerInit, kEntryAfterLayer2);
    RESUME(kEntryAfterLayer2)
        RUN(8);
        r[A0] = kBlockStore;
        r[A1] = kLoadedTileBlocks;
        r[A2] = kTileBlocksBytes;
        CALL(kWordCopy, kEntryAfterTileCopy);
    RESUME(kEntryAfterTileCopy)
        RUN(6);
        r[A0] = kPaletteSource;
        r[A1] = kLoadedPalette;
        r[A2] = kSourcePaletteBytes;
        CALL(kWordCopy, kEntryAfterPaletteCopy);
    RESUME(kEntryAfterPaletteCopy)
        RUN(2);
        STORE8(kPaletteDirty, 1);
        RUN(1);
        STORE16(kObjViewY, 0);
        FALL_THROUGH(kStageSelectEntryRest);
    ROUTINE_END
}

// The entry's second half, on its registers and frame: the camera's x, the palette cycle, the
// module's set-up, the effect object (none when the pool is full) and the opening effect,
// started as the routine leaves.
GAME_ROUTINE(kStageSelectEntryRest, 27, kEntryRestAfterCycle, kEntryRestAfterModule, kEntryRestAfterAlloc,
             not_taken(0x800FFC18), label(kEntryRestEffect))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(kObjViewX, 0);
        RUN(3);
        r[A0] = 0;
        r[A1] = kSelectCycleSequence;
        CALL(kPaletteCycleBegin, kEntryRestAfterCycle);
    RESUME(kEntryRestAfterCycle)
        RUN(4);
        r[V0] = kSelectModuleSetUp;
        CALL(r[V0], kEntryRestAfterModule);
    RESUME(kEntryRestAfterModule)
        RUN(2);
        CALL(kObjAllocFx, kEntryRestAfterAlloc);
    RESUME(kEntryRestAfterAlloc)
        RUN(2);
        GOTO_IF(r[V0] == 0, kEntryRestEffect);
    NOT_TAKEN(0x800FFC18)
        STORE8(r[V0] + kObjKind, kSelectFxKind);
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjParam, kSelectFxParam);
    LABEL(kEntryRestEffect)
        RUN(1);
        STORE8(kEffectState + 5, 0);
        STORE8(kEffectState + 4, 0);
        STORE8(kEffectState + 3, 0);
        RUN(1);
        r[A0] = kSelectOpenEffect;
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        JUMP(kEffectStart);
    ROUTINE_END
}

// ---- stage_select_cursor ----

// The frame opened, the start cursor S and its neighbour entry noted, the pad word read; a
// locked pad goes straight to the refresh.
GAME_ROUTINE(kStageSelectCursor, 16)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD8S(r[A0] + kSubmodeCursor);
        RUN(1);
        r[S3] = LOAD16U(kPad1Pressed);
        RUN(2);
        r[S2] = kCursorNeighbourTable + 4 * r[S1];
        r[V0] = LOAD8U(r[S0] + kSubmodeInputLocked);
        RUN(3);
        JUMP_IF(r[V0] != 0, kCursorRefreshLoad);
        FALL_THROUGH(kCursorConfirmChoice);
    ROUTINE_END
}

// A confirm press, decided by the selection the last refresh left: 0-9 the stages, 14 the
// special choice (its own sound, `stage` written), 10 from progress phase 5 on; anything
// else is the swap test.
GAME_ROUTINE(kCursorConfirmChoice, 33, not_taken(0x800FFC9C), not_taken(0x800FFCB4), not_taken(0x800FFCC0),
             kCursorAfterSpecialSound, label(0x800FFCE8), not_taken(0x800FFCF4), not_taken(0x800FFD0C))
{
    ROUTINE_BEGIN
        RUN(3);
        JUMP_IF((r[S3] & kConfirmButtons) == 0, kCursorMovesEntry);
    NOT_TAKEN(0x800FFC9C)
        r[V1] = LOAD8U(r[S0] + kSubmodeSelection);
        RUN(5);
        JUMP_IF(r[V1] < 10, kCursorConfirmStage);
    NOT_TAKEN(0x800FFCB4)
        RUN(3);
        GOTO_IF(r[V1] != kSelectionSpecial, 0x800FFCE8);
    NOT_TAKEN(0x800FFCC0)
        RUN(3);
        r[A0] = kSfxConfirmSpecial;
        CALL(kSfxPlay, kCursorAfterSpecialSound);
    RESUME(kCursorAfterSpecialSound)
        RUN(1);
        STORE8(r[S0] + kSubmodeNext, 6);
        RUN(2);
        STORE8(kStageByte, kSelectionSpecial);
        RUN(2);
        JUMP(kCursorLeave);
    LABEL(0x800FFCE8)
        RUN(3);
        JUMP_IF(r[V1] != 10, kCursorSwap);
    NOT_TAKEN(0x800FFCF4)
        RUN(1);
        r[V0] = LOAD8U(kProgressPhaseByte);
        RUN(4);
        JUMP_IF(r[V0] >= 5, kCursorConfirmSound);
    NOT_TAKEN(0x800FFD0C)
        RUN(2);
        JUMP(kCursorSwap);
    ROUTINE_END
}

GAME_ROUTINE(kCursorConfirmSound, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = kSfxConfirm;
        FALL_THROUGH(kCursorConfirmInterlude);
    ROUTINE_END
}

// Selection 10's confirm: the interlude before the later stages, sub-mode 5.
GAME_ROUTINE(kCursorConfirmInterlude, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S2] = 5;
        JUMP(kCursorConfirmStore);
    ROUTINE_END
}

// Selections 0-9 (v1): sub-mode 2, the stage itself, for 0, 9 and a stage whose record is
// completed; else sub-mode 4, its intro first.
GAME_ROUTINE(kCursorConfirmStage, 22, not_taken(0x800FFD30), not_taken(0x800FFD3C), not_taken(0x800FFD70))
{
    ROUTINE_BEGIN
        RUN(4);
        r[A0] = kSfxConfirm;
        r[S2] = 2;
        JUMP_IF(r[V1] == 0, kCursorConfirmStore);
    NOT_TAKEN(0x800FFD30)
        RUN(3);
        JUMP_IF(r[V1] == 9, kCursorConfirmStore);
    NOT_TAKEN(0x800FFD3C)
        RUN(3);
        r[V0] = LOAD8U(kSelectionRecordTable + r[V1]);
        RUN(4);
        // `stage_record` k: its byte +0 is set once the stage has been completed.
        r[V0] = LOAD8U(kVariantRecords + kVariantRecordBytes * r[V0] + kVariantAvailable);
        RUN(4);
        JUMP_IF(r[V0] != 0, kCursorConfirmStore);
    NOT_TAKEN(0x800FFD70)
        RUN(2);
        r[S2] = 4;
        FALL_THROUGH(kCursorConfirmStore);
    ROUTINE_END
}

// The chosen sub-mode stored as the sound (a0) is called.
GAME_ROUTINE(kCursorConfirmStore, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kSubmodeNext, r[S2]);
        CALL(kSfxPlay, kCursorLeave);
    ROUTINE_END
}

// Leaving through sub-mode 3 after 48 frames: timer and timed in one half-word, then on to
// the refresh with the cursor loaded in the jump's delay slot.
GAME_ROUTINE(kCursorLeave, 8)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE16(r[S0] + kSubmodeTimer, kLeaveFrames | 1 << 8);
        RUN(1);
        STORE8(r[S0] + kSubmode, 3);
        STORE8(r[S0] + kSubmodeStep, 0);
        STORE8(r[S0] + kSubmodeSubstep, 0);
        RUN(1);
        r[V0] = LOAD8U(r[S0] + kSubmodeCursor);
        JUMP(kCursorRefresh);
    ROUTINE_END
}

// The swap of positions 12 and 13 (any position 12-15) unless it is locked: the pad locked,
// page and the cursor's bit 0 flipped, no sound. Refused, the press goes on to the moves.
GAME_ROUTINE(kCursorSwap, 20, not_taken(0x800FFDB0), not_taken(0x800FFDC8))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSubmodeSwapLocked);
        RUN(3);
        JUMP_IF(r[V0] != 0, kCursorMovesEntry);
    NOT_TAKEN(0x800FFDB0)
        r[V0] = LOAD8U(r[S0] + kSubmodeCursor);
        RUN(5);
        JUMP_IF((r[V0] & 0x0C) != 12, kCursorMovesEntry);
    NOT_TAKEN(0x800FFDC8)
        RUN(1);
        STORE8(r[S0] + kSubmodeInputLocked, 1);
        r[V0] = LOAD8U(r[S0] + kSubmodePage);
        r[V1] = LOAD8U(r[S0] + kSubmodeCursor);
        RUN(1);
        STORE8(r[S0] + kSubmodePage, r[V0] ^ 1);
        RUN(3);
        STORE8(r[S0] + kSubmodeCursor, r[V1] ^ 1);
        JUMP(kCursorReturnKeep);
    ROUTINE_END
}

GAME_ROUTINE(kCursorMovesEntry, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kCursorMoves);
    ROUTINE_END
}

// Up, Down, Left, Right in this order, each from the entry of the position the one before
// left (s2); Up from 12 or 13 goes back to `cursor_return`; Down onto 12 before progress
// phase 2 is refused. A change made by the d-pad plays the move sound.
GAME_ROUTINE(kCursorMoves, 67, not_taken(0x800FFE00), not_taken(0x800FFE18), label(0x800FFE24), label(0x800FFE28),
             label(0x800FFE40), not_taken(0x800FFE4C), not_taken(0x800FFE70), not_taken(0x800FFE7C),
             label(0x800FFE84), label(0x800FFE98), not_taken(0x800FFEA4), label(0x800FFEC4), not_taken(0x800FFED0),
             label(0x800FFEDC), not_taken(0x800FFEEC), not_taken(0x800FFEF8))
{
    ROUTINE_BEGIN
        RUN(3);
        GOTO_IF((r[S3] & kPadUp) == 0, 0x800FFE40);
    NOT_TAKEN(0x800FFE00)
        r[V1] = LOAD8S(r[S0] + kSubmodeCursor);
        RUN(5);
        GOTO_IF(!(r[V1] - 12 < 2), 0x800FFE24);
    NOT_TAKEN(0x800FFE18)
        r[V0] = LOAD8U(r[S0] + kSubmodeCursorReturn);
        RUN(2);
        GOTO(0x800FFE28);
    LABEL(0x800FFE24)
        r[V0] = LOAD8U(r[S2] + kNeighbourUp);
    LABEL(0x800FFE28)
        STORE8(r[S0] + kSubmodeCursor, r[V0]);
        r[V0] = LOAD8S(r[S0] + kSubmodeCursor);
        RUN(4);
        r[S2] = kCursorNeighbourTable + 4 * r[V0];
    LABEL(0x800FFE40)
        RUN(3);
        GOTO_IF((r[S3] & kPadDown) == 0, 0x800FFE98);
    NOT_TAKEN(0x800FFE4C)
        r[V0] = LOAD8U(r[S2] + kNeighbourDown);
        RUN(1);
        STORE8(r[S0] + kSubmodeCursor, r[V0]);
        RUN(1);
        r[V1] = LOAD8U(kProgressPhaseByte);
        RUN(4);
        GOTO_IF(r[V1] >= 2, 0x800FFE84);
    NOT_TAKEN(0x800FFE70)
        RUN(3);
        GOTO_IF(r[V0] != 12, 0x800FFE84);
    NOT_TAKEN(0x800FFE7C)
        RUN(1);
        STORE8(r[S0] + kSubmodeCursor, r[S1]);
        GOTO(0x800FFE98);
    LABEL(0x800FFE84)
        r[V0] = LOAD8S(r[S0] + kSubmodeCursor);
        RUN(4);
        r[S2] = kCursorNeighbourTable + 4 * r[V0];
    LABEL(0x800FFE98)
        RUN(3);
        GOTO_IF((r[S3] & kPadLeft) == 0, 0x800FFEC4);
    NOT_TAKEN(0x800FFEA4)
        r[V0] = LOAD8U(r[S2] + kNeighbourLeft);
        RUN(1);
        STORE8(r[S0] + kSubmodeCursor, r[V0]);
        r[V0] = LOAD8S(r[S0] + kSubmodeCursor);
        RUN(4);
        r[S2] = kCursorNeighbourTable + 4 * r[V0];
    LABEL(0x800FFEC4)
        RUN(3);
        GOTO_IF((r[S3] & kPadRight) == 0, 0x800FFEDC);
    NOT_TAKEN(0x800FFED0)
        r[V0] = LOAD8U(r[S2] + kNeighbourRight);
        RUN(1);
        STORE8(r[S0] + kSubmodeCursor, r[V0]);
    LABEL(0x800FFEDC)
        r[V0] = LOAD8S(r[S0] + kSubmodeCursor);
        RUN(3);
        JUMP_IF(r[V0] == r[S1], kCursorRefreshLoad);
    NOT_TAKEN(0x800FFEEC)
        RUN(3);
        JUMP_IF((r[S3] & 0xF000) == 0, kCursorReturnKeep);
    NOT_TAKEN(0x800FFEF8)
        RUN(2);
        r[A0] = kSfxCursorMoved;
        CALL(kSfxPlay, kCursorReturnKeep);
    ROUTINE_END
}

// After a change: Up from 12 or 13 leads back to S; after the swap the pair's return flips.
GAME_ROUTINE(kCursorReturnKeep, 14, not_taken(0x800FFF10), label(0x800FFF1C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSubmodeInputLocked);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FFF1C);
    NOT_TAKEN(0x800FFF10)
        RUN(2);
        STORE8(r[S0] + kSubmodeCursorReturn, r[S1]);
        JUMP(kCursorRefreshLoad);
    LABEL(0x800FFF1C)
        r[V0] = LOAD8U(r[S0] + kSubmodeCursorReturn);
        RUN(2);
        STORE8(r[S0] + kSubmodeCursorReturn, r[V0] ^ 14);
        RUN(3);
        FALL_THROUGH(kCursorRefreshLoad);
    ROUTINE_END
}

GAME_ROUTINE(kCursorRefreshLoad, 1)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSubmodeCursor);
        FALL_THROUGH(kCursorRefresh);
    ROUTINE_END
}

// The selection follows the cursor (v0, read unsigned) every frame, whatever else happened.
GAME_ROUTINE(kCursorRefresh, 11)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kCursorSelectionTable + r[V0]);
        STORE8(r[S0] + kSubmodeSelection, r[V0]);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// ---- submode_exit ----
// The first frame starts effect 11; once no effect runs, the selection becomes the stage, the
// palette cycle stops, the record's first four bytes clear and game scene 3 follows.
GAME_ROUTINE(kSubmodeExit, 35, not_taken(0x800FFF88), kExitAfterEffectStart, label(0x800FFFA0), not_taken(0x800FFFB4),
             kExitAfterCycleStop, label(0x800FFFE0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kSubmodeStep);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FFFA0);
    NOT_TAKEN(0x800FFF88)
        RUN(1);
        STORE8(r[S0] + kSubmodeStep, 1);
        RUN(2);
        r[A0] = kSelectCloseEffect;
        CALL(kEffectStart, kExitAfterEffectStart);
    RESUME(kExitAfterEffectStart)
        RUN(2);
        GOTO(0x800FFFE0);
    LABEL(0x800FFFA0)
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800FFFE0);
    NOT_TAKEN(0x800FFFB4)
        r[V0] = LOAD8U(r[S0] + kSubmodeSelection);
        RUN(1);
        STORE8(kStageByte, r[V0]);
        RUN(2);
        r[A0] = 0;
        CALL(kPaletteCycleStop, kExitAfterCycleStop);
    RESUME(kExitAfterCycleStop)
        STORE8(r[S0] + kSubmode, 0);
        STORE8(r[S0] + kSubmodeStep, 0);
        STORE8(r[S0] + kSubmodeSubstep, 0);
        STORE8(r[S0] + kSubmodeSwapLocked, 0);
        RUN(1);
        STORE8(kSceneState, 3);
    LABEL(0x800FFFE0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- submode_wait_switch ----
// Step 0 waits (the timer counted down, or the effect task idle); step 1 waits for a music
// load, then switches to `next_submode`. The intro music is requested once, in the frame the
// timer is found at 0 with sub-mode 4 next.
GAME_ROUTINE(kSubmodeWaitSwitch, 6)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kSubmodeStep);
        RUN(1);
        FALL_THROUGH(kWaitStepTest);
    ROUTINE_END
}

GAME_ROUTINE(kWaitStepTest, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] != 0, kWaitSwitch);
        FALL_THROUGH(kWaitTimedLoad);
    ROUTINE_END
}

GAME_ROUTINE(kWaitTimedLoad, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kWaitTimedTest);
    ROUTINE_END
}

GAME_ROUTINE(kWaitTimedTest, 4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSubmodeTimed);
        RUN(3);
        JUMP_IF(r[V0] != 0, kWaitTimer);
        FALL_THROUGH(kWaitEffectTest);
    ROUTINE_END
}

GAME_ROUTINE(kWaitEffectTest, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(1);
        JUMP_IF(r[V0] != 0, kWaitStepReload);
        FALL_THROUGH(kWaitEffectIdle);
    ROUTINE_END
}

GAME_ROUTINE(kWaitEffectIdle, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kWaitEffectIdleOn);
    ROUTINE_END
}

GAME_ROUTINE(kWaitEffectIdleOn, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP(kWaitOver);
    ROUTINE_END
}

GAME_ROUTINE(kWaitTimer, 11, not_taken(0x8010004C), not_taken(0x80100060))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSubmodeTimer);
        RUN(2);
        JUMP_IF(r[V0] != 0, kWaitCountDown);
    NOT_TAKEN(0x8010004C)
        r[V1] = LOAD8U(r[S0] + kSubmodeNext);
        RUN(4);
        JUMP_IF(r[V1] != 4, kWaitOver);
    NOT_TAKEN(0x80100060)
        RUN(3);
        r[A0] = kIntroMusic;
        CALL(kBgmRequest, kWaitOver);
    ROUTINE_END
}

GAME_ROUTINE(kWaitOver, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kSubmodeStep, 1);
        JUMP(kWaitStepReload);
    ROUTINE_END
}

// The timer (v0) lowered by one.
GAME_ROUTINE(kWaitCountDown, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kSubmodeTimer, r[V0] - 1);
        RUN(2);
        FALL_THROUGH(kWaitStepReload);
    ROUTINE_END
}

GAME_ROUTINE(kWaitStepReload, 2)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kSubmodeStep);
        RUN(1);
        FALL_THROUGH(kWaitStepReloadTest);
    ROUTINE_END
}

GAME_ROUTINE(kWaitStepReloadTest, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V0] == 0, kWaitEpilogue);
        FALL_THROUGH(kWaitSwitch);
    ROUTINE_END
}

// A music load still pending holds the switch; `timer` keeps its value.
GAME_ROUTINE(kWaitSwitch, 10, not_taken(0x801000A8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kBgmLoading);
        RUN(3);
        JUMP_IF(r[V0] != 0, kWaitEpilogue);
    NOT_TAKEN(0x801000A8)
        r[V0] = LOAD8U(r[S0] + kSubmodeNext);
        STORE8(r[S0] + kSubmode, r[V0]);
        STORE8(r[S0] + kSubmodeStep, 0);
        STORE8(r[S0] + kSubmodeTimed, 0);
        STORE8(r[S0] + kSubmodeNext, 0);
        FALL_THROUGH(kWaitEpilogue);
    ROUTINE_END
}

GAME_ROUTINE(kWaitEpilogue, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
