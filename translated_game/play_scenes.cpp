// The play scenes of game scene 3: one frame of play (the pad to the player, a Start press
// into the pause, then the frame drawn and the player's loss or the part's end looked at), the
// lost player's frames (a wait, effect 1, then a life taken or the game over) and the cleared
// part's frames (effect 15, then the second part or the stage's end). Each draws its own frame
// through the same tail: the spawn scan, the loaded module's frame, the camera handed to the
// object drawing, the objects, the layers and the frame's end. The lost and cleared frames
// give the player no input.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// The frame count raised and the random generator stepped: six instructions.
#define PLAY_FRAME_HEAD(ret)                                                                               \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(kPlayFrameCounter);                                                                     \
    RUN(1);                                                                                                \
    STORE32(kPlayFrameCounter, r[V0] + 1);                                                                 \
    RUN(2);                                                                                                \
    CALL(kRngNext, ret)

// The player holds and presses nothing: six instructions.
#define PLAY_NO_INPUT()                                                                                    \
    RUN(1);                                                                                                \
    r[V0] = LOAD16U(kPlayerRecord + kPlayerPadHeld);                                                       \
    RUN(1);                                                                                                \
    STORE16(kPlayerRecord + kPlayerPadPrevious, r[V0]);                                                    \
    STORE16(kPlayerRecord + kPlayerPadHeld, 0);                                                            \
    STORE16(kPlayerRecord + kPlayerPadPressed, 0)

// The frame drawn: the spawn scan's call (two instructions), then five blocks of 2, 5, 8, 2
// and 2 instructions up to the frame's end, at the return addresses named `scene`After...;
// what follows starts at `scene`AfterFinish.
#define PLAY_FRAME_TAIL(scene)                                                                             \
    RUN(2);                                                                                                \
    CALL(kSpawnScanScroll, scene##AfterScan);                                                              \
    RESUME(scene##AfterScan)                                                                               \
    RUN(2);                                                                                                \
    CALL(kDrawListsClear, scene##AfterClear);                                                              \
    RESUME(scene##AfterClear)                                                                              \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(kModuleEntry);                                                                          \
    RUN(3);                                                                                                \
    CALL(r[V0], scene##AfterModule);                                                                       \
    RESUME(scene##AfterModule)                                                                             \
    RUN(1);                                                                                                \
    r[V0] = LOAD16U(kCameraX);                                                                             \
    r[V1] = LOAD16U(kCameraY);                                                                             \
    RUN(1);                                                                                                \
    STORE16(kObjViewX, r[V0]);                                                                             \
    STORE16(kObjViewY, r[V1]);                                                                             \
    RUN(2);                                                                                                \
    CALL(kObjDrawAll, scene##AfterObjects);                                                                \
    RESUME(scene##AfterObjects)                                                                            \
    RUN(2);                                                                                                \
    CALL(kTileLayersDraw, scene##AfterLayers);                                                             \
    RESUME(scene##AfterLayers)                                                                             \
    RUN(2);                                                                                                \
    CALL(kFrameFinish, scene##AfterFinish);                                                                \
    RESUME(scene##AfterFinish)

#define PLAY_TAIL_STARTS(scene)                                                                            \
    scene##AfterScan, scene##AfterClear, scene##AfterModule, scene##AfterObjects, scene##AfterLayers,      \
        scene##AfterFinish

// play_frame: a pause asked for runs to its end inside the call and the frame ends there; else
// the frame is drawn, then a lost player wins over a left part.
GAME_ROUTINE(kPlayFrame, 74, kPlayFrameAfterRng, kPlayFrameAfterPad, kPlayFrameAfterPauseRequest, not_taken(0x80100E44),
             kPlayFrameAfterPause, label(0x80100E54), PLAY_TAIL_STARTS(kPlayFrame), not_taken(0x80100EC0),
             kPlayFrameAfterBgmStop, label(0x80100EF0), not_taken(0x80100F08), label(0x80100F18))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        PLAY_FRAME_HEAD(kPlayFrameAfterRng);
    RESUME(kPlayFrameAfterRng)
        RUN(2);
        CALL(kPadToPlayerInput, kPlayFrameAfterPad);
    RESUME(kPlayFrameAfterPad)
        RUN(2);
        CALL(kPauseRequest, kPlayFrameAfterPauseRequest);
    RESUME(kPlayFrameAfterPauseRequest)
        RUN(1);
        r[V0] = LOAD8U(kStartSequenceRecord + kPauseActive);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80100E54);
    NOT_TAKEN(0x80100E44)
        RUN(2);
        CALL(kPause, kPlayFrameAfterPause);
    RESUME(kPlayFrameAfterPause)
        RUN(2);
        GOTO(0x80100F18);
    LABEL(0x80100E54)
        PLAY_FRAME_TAIL(kPlayFrame)
        RUN(2);
        r[V0] = LOAD8U(kPlayerRecord + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80100EF0);
    // The player has been lost: its scene, with the wait and without the music.
    NOT_TAKEN(0x80100EC0)
        RUN(2);
        STORE8(kSceneSubstate, 2);
        STORE8(kSceneStep, 0);
        RUN(2);
        STORE32(kSceneTimer, kPlayerLostFrames);
        RUN(3);
        CALL(kBgmStop, kPlayFrameAfterBgmStop);
    RESUME(kPlayFrameAfterBgmStop)
        RUN(2);
        GOTO(0x80100F18);
    LABEL(0x80100EF0)
        RUN(2);
        r[V0] = LOAD8U(kExitDoneFlag);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80100F18);
    NOT_TAKEN(0x80100F08)
        RUN(2);
        STORE8(kSceneSubstate, 3);
        STORE8(kSceneStep, 0);
    LABEL(0x80100F18)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_lost_frame: step 0 counts the timer down and starts effect 1 as it reaches 0; frames
// are drawn until the effect has ended; then the part starts again with a life fewer, or the
// game over runs, with nothing drawn in that call.
GAME_ROUTINE(kPlayerLostFrame, 98, not_taken(0x80100F48), not_taken(0x80100F60), not_taken(0x80100F70),
             kPlayerLostAfterEffect, label(0x80100F8C), not_taken(0x80100FA0), kPlayerLostAfterSfxStop,
             not_taken(0x80100FE8), label(0x8010100C), kPlayerLostAfterGameOver, label(0x8010101C), kPlayerLostAfterRng,
             PLAY_TAIL_STARTS(kPlayerLost))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        r[V0] = LOAD8S(kSceneStep);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80100F8C);
    NOT_TAKEN(0x80100F48)
        RUN(2);
        r[V0] = LOAD32(kSceneTimer);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010101C);
    NOT_TAKEN(0x80100F60)
        RUN(1);
        r[V0] -= 1;
        STORE32(kSceneTimer, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010101C);
    NOT_TAKEN(0x80100F70)
        RUN(1);
        STORE8(kSceneStep, 1);
        RUN(3);
        r[A0] = kPlayerLostEffect;
        CALL(kEffectStart, kPlayerLostAfterEffect);
    RESUME(kPlayerLostAfterEffect)
        RUN(2);
        GOTO(0x8010101C);
    LABEL(0x80100F8C)
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8010101C);
    // The effect has ended: no layer is drawn until the area is set up again.
    NOT_TAKEN(0x80100FA0)
        RUN(2);
        STORE8(kSceneSubstate, 0);
        STORE8(kSceneStep, 0);
        RUN(3);
        CALL(kSfxStopAll, kPlayerLostAfterSfxStop);
    RESUME(kPlayerLostAfterSfxStop)
        RUN(2);
        STORE8(kLayerRecord0 + kLayerEnable, 0);
        STORE8(kLayerRecord1 + kLayerEnable, 0);
        STORE8(kLayerRecord2 + kLayerEnable, 0);
        RUN(2);
        r[V0] = LOAD8U(kStageVars + kLives);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8010100C);
    NOT_TAKEN(0x80100FE8)
        RUN(3);
        STORE8(kStageVars + kStageEntryMark, 0);
        STORE8(kStageVars + kStageReload, 0);
        RUN(1);
        STORE8(kStageVars + kLives, r[V0] - 1);
        RUN(2);
        GOTO(kPlayerLostAfterFinish);
    LABEL(0x8010100C)
        RUN(2);
        CALL(kGameOver, kPlayerLostAfterGameOver);
    RESUME(kPlayerLostAfterGameOver)
        RUN(2);
        GOTO(kPlayerLostAfterFinish);
    LABEL(0x8010101C)
        PLAY_FRAME_HEAD(kPlayerLostAfterRng);
    RESUME(kPlayerLostAfterRng)
        PLAY_NO_INPUT();
        PLAY_FRAME_TAIL(kPlayerLost)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// part_cleared_frame: the first call starts effect 15 and stops the music; frames are drawn
// until the effect has ended; then the second part is set to load, or the stage has ended.
GAME_ROUTINE(kPartClearedFrame, 99, not_taken(0x801010D0), kPartClearedAfterEffect, kPartClearedAfterBgmStop,
             label(0x801010F8), not_taken(0x8010110C), not_taken(0x80101124), label(0x80101174), label(0x80101184),
             kPartClearedAfterSfxStop, label(0x801011A8), kPartClearedAfterRng, PLAY_TAIL_STARTS(kPartCleared))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        r[V0] = LOAD8S(kSceneStep);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801010F8);
    NOT_TAKEN(0x801010D0)
        RUN(2);
        STORE8(kSceneStep, 1);
        RUN(3);
        r[A0] = kPartClearedEffect;
        CALL(kEffectStart, kPartClearedAfterEffect);
    RESUME(kPartClearedAfterEffect)
        RUN(2);
        CALL(kBgmStop, kPartClearedAfterBgmStop);
    RESUME(kPartClearedAfterBgmStop)
        RUN(2);
        GOTO(0x801011A8);
    LABEL(0x801010F8)
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801011A8);
    NOT_TAKEN(0x8010110C)
        RUN(1);
        r[V0] = LOAD8U(kExitDoneFlag);
        RUN(4);
        GOTO_IF((r[V0] & kExitSecondPart) == 0, 0x80101174);
    // The stage goes on in its second part, loaded afresh from its first area.
    NOT_TAKEN(0x80101124)
        RUN(3);
        STORE8(kSceneState, 3);
        RUN(1);
        STORE8(kStageVars + kStageEntryMark, 0);
        RUN(1);
        STORE8(kStageVars + kStageReload, 1);
        STORE8(kStageVars + kStagePart, 1);
        RUN(2);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(3);
        r[V0] = LOAD8U(kSecondPartAreas + r[V0]);
        RUN(1);
        STORE8(kStageVars + kStageArea, r[V0]);
        RUN(2);
        GOTO(0x80101184);
    LABEL(0x80101174)
        RUN(3);
        STORE8(kSceneState, 4);
    LABEL(0x80101184)
        RUN(2);
        STORE8(kSceneSubstate, 0);
        STORE8(kSceneStep, 0);
        STORE8(kPendingSceneId, 0);
        RUN(2);
        CALL(kSfxStopAll, kPartClearedAfterSfxStop);
    RESUME(kPartClearedAfterSfxStop)
        RUN(2);
        GOTO(kPartClearedAfterFinish);
    LABEL(0x801011A8)
        PLAY_FRAME_HEAD(kPartClearedAfterRng);
    RESUME(kPartClearedAfterRng)
        PLAY_NO_INPUT();
        PLAY_FRAME_TAIL(kPartCleared)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// pause_request: Start newly pressed, with no pause running and none locked out, asks for one.
GAME_ROUTINE(kPauseRequest, 24, not_taken(0x8010149C), not_taken(0x801014B0), not_taken(0x801014C8), label(0x801014E0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kStartSequenceRecord + kPauseActive);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801014E0);
    NOT_TAKEN(0x8010149C)
        RUN(1);
        r[V0] = LOAD8U(kStartLock);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801014E0);
    NOT_TAKEN(0x801014B0)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(4);
        GOTO_IF((r[V0] & kStartButton) == 0, 0x801014E0);
    NOT_TAKEN(0x801014C8)
        RUN(3);
        STORE8(kStartSequenceRecord + kPauseActive, 1);
        STORE8(kStartSequenceRecord + kPauseState, 0);
        STORE8(kStartSequenceRecord + kPauseByte2, 0);
    LABEL(0x801014E0)
        RUN(2);
        RETURN();
    ROUTINE_END
}
