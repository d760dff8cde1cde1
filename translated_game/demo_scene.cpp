// The attract demo's scene and its load: the scene passes each frame on to the play scene's
// handler; the load picks the next of the five demos, brings in the common data, the demo's
// stage data and its code module behind the moving loading screen, builds the stage as a
// stage start would, arms the demo's 1800 frames and opens with effect 0.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/stage_animation_addresses.h"

using namespace kit;
using namespace game;

// demo_scene: the handler of the signed play scene from the demo's table.
GAME_ROUTINE(kDemoScene, 15, kDemoSceneAfterHandler)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8S(kSceneSubstate);
        RUN(3);
        r[V0] = LOAD32(kPlaySceneTable + 4 * r[V0]);
        RUN(3);
        CALL(r[V0], kDemoSceneAfterHandler);
    RESUME(kDemoSceneAfterHandler)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// demo_load, in one call over as many frames as the disc takes. Every wait polls at once
// after its start and, while the request is not done, moves the loading screen a frame.
GAME_ROUTINE(kDemoLoad, 128, not_taken(0x800FF250), label(0x800FF254), kDemoLoadAfterScreen, kDemoLoadCommonPoll,
             kDemoLoadAfterCommonPoll, not_taken(0x800FF280), kDemoLoadAfterCommonFrame, kDemoLoadAfterCommonSleep,
             label(0x800FF298), kDemoLoadStagePoll, kDemoLoadAfterStagePoll, not_taken(0x800FF2E0),
             kDemoLoadAfterStageFrame, kDemoLoadAfterStageSleep, label(0x800FF2F8), kDemoLoadModulePoll,
             kDemoLoadAfterModulePoll, not_taken(0x800FF31C), kDemoLoadAfterModuleFrame, kDemoLoadAfterModuleSleep,
             label(0x800FF334), kDemoLoadAfterReset, kDemoLoadAfterInit, kDemoLoadAfterArea, kDemoLoadAfterMusic,
             kDemoLoadAfterTiles, kDemoLoadAfterPalette, kDemoLoadAfterCycle0, kDemoLoadAfterCycle1,
             kDemoLoadAfterCycle2, kDemoLoadAfterCycle3, kDemoLoadAfterSpawnClear, kDemoLoadAfterSpawnScan,
             kDemoLoadAfterEntries, kDemoLoadAfterEffect)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8U(kDemoNumber);
        RUN(2);
        GOTO_IF(r[V0] < kDemoCount, 0x800FF254);
    NOT_TAKEN(0x800FF250)
        STORE8(kDemoNumber, 0);
    LABEL(0x800FF254)
        RUN(2);
        r[A0] = 0;
        CALL(kScreenObjectsInit, kDemoLoadAfterScreen);
    // The data every first stage part loads.
    RESUME(kDemoLoadAfterScreen)
        RUN(2);
        STORE32(kCdCopyTargets, kCommonChunkTable);
        RUN(2);
        r[A0] = kCommonRequest;
        CALL(kCdRequestStart, kDemoLoadCommonPoll);
    RESUME(kDemoLoadCommonPoll)
        RUN(2);
        CALL(kCdRequestDone, kDemoLoadAfterCommonPoll);
    RESUME(kDemoLoadAfterCommonPoll)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF298);
    NOT_TAKEN(0x800FF280)
        RUN(2);
        CALL(kScreenObjectsFrame, kDemoLoadAfterCommonFrame);
    RESUME(kDemoLoadAfterCommonFrame)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kDemoLoadAfterCommonSleep);
    RESUME(kDemoLoadAfterCommonSleep)
        RUN(2);
        GOTO(kDemoLoadCommonPoll);
    // The demo's stage data.
    LABEL(0x800FF298)
        RUN(2);
        STORE32(kCdCopyTargets, kTitleChunkTable);
        RUN(2);
        STORE32(kCdImageTargets, kTitleChunkParams);
        RUN(1);
        r[V0] = LOAD8U(kDemoNumber);
        RUN(3);
        r[A0] = LOAD32(kDemoRequests + 4 * r[V0]);
        RUN(2);
        CALL(kCdRequestStart, kDemoLoadStagePoll);
    RESUME(kDemoLoadStagePoll)
        RUN(2);
        CALL(kCdRequestDone, kDemoLoadAfterStagePoll);
    RESUME(kDemoLoadAfterStagePoll)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF2F8);
    NOT_TAKEN(0x800FF2E0)
        RUN(2);
        CALL(kScreenObjectsFrame, kDemoLoadAfterStageFrame);
    RESUME(kDemoLoadAfterStageFrame)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kDemoLoadAfterStageSleep);
    RESUME(kDemoLoadAfterStageSleep)
        RUN(2);
        GOTO(kDemoLoadStagePoll);
    // The demo's module, loaded whatever module is in.
    LABEL(0x800FF2F8)
        RUN(1);
        r[A0] = LOAD8U(kDemoNumber);
        RUN(3);
        r[A0] += 1;
        CALL(kModuleLoad, kDemoLoadModulePoll);
    RESUME(kDemoLoadModulePoll)
        RUN(2);
        CALL(kCdRequestDone, kDemoLoadAfterModulePoll);
    RESUME(kDemoLoadAfterModulePoll)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF334);
    NOT_TAKEN(0x800FF31C)
        RUN(2);
        CALL(kScreenObjectsFrame, kDemoLoadAfterModuleFrame);
    RESUME(kDemoLoadAfterModuleFrame)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kDemoLoadAfterModuleSleep);
    RESUME(kDemoLoadAfterModuleSleep)
        RUN(2);
        GOTO(kDemoLoadModulePoll);
    // The stage built as a stage start builds it, from the demo's header.
    LABEL(0x800FF334)
        STORE8(kBackBlue, 0);
        STORE8(kBackGreen, 0);
        STORE8(kBackRed, 0);
        RUN(2);
        CALL(kObjPoolsReset, kDemoLoadAfterReset);
    RESUME(kDemoLoadAfterReset)
        RUN(2);
        CALL(kDemoInit, kDemoLoadAfterInit);
    RESUME(kDemoLoadAfterInit)
        RUN(2);
        CALL(kAreaSetup, kDemoLoadAfterArea);
    RESUME(kDemoLoadAfterArea)
        RUN(1);
        r[V0] = LOAD8U(kDemoNumber);
        RUN(2);
        r[A0] = LOAD8U(kDemoMusic + r[V0]);
        RUN(2);
        CALL(kBgmRequest, kDemoLoadAfterMusic);
    RESUME(kDemoLoadAfterMusic)
        RUN(5);
        r[A0] = kBlockStore;
        r[A1] = kLoadedTileBlocks;
        r[A2] = kTileBlocksBytes;
        CALL(kWordCopy, kDemoLoadAfterTiles);
    RESUME(kDemoLoadAfterTiles)
        RUN(5);
        r[A0] = kPaletteSource;
        r[A1] = kLoadedPalette;
        r[A2] = kPaletteLoadBytes;
        CALL(kWordCopy, kDemoLoadAfterPalette);
    // Palette cycles 0-3, slot k with sequence k.
    RESUME(kDemoLoadAfterPalette)
        RUN(2);
        r[A0] = 0;
        r[A1] = 0;
        CALL(kPaletteCycleStart, kDemoLoadAfterCycle0);
    RESUME(kDemoLoadAfterCycle0)
        RUN(3);
        r[A0] = 1;
        r[A1] = 1;
        CALL(kPaletteCycleStart, kDemoLoadAfterCycle1);
    RESUME(kDemoLoadAfterCycle1)
        RUN(3);
        r[A0] = 2;
        r[A1] = 2;
        CALL(kPaletteCycleStart, kDemoLoadAfterCycle2);
    RESUME(kDemoLoadAfterCycle2)
        RUN(3);
        r[A0] = 3;
        r[A1] = 3;
        CALL(kPaletteCycleStart, kDemoLoadAfterCycle3);
    RESUME(kDemoLoadAfterCycle3)
        RUN(1);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        CALL(kSpawnStatesClear, kDemoLoadAfterSpawnClear);
    RESUME(kDemoLoadAfterSpawnClear)
        RUN(2);
        CALL(kSpawnScanWindow, kDemoLoadAfterSpawnScan);
    // The player in play, no pause, the demo's play scene and its time.
    RESUME(kDemoLoadAfterSpawnScan)
        RUN(1);
        STORE8(kPlayerRecord + 0, 1);
        STORE8(kPlayerRecord + 4, 1);
        STORE8(kStartSequenceRecord, 0);
        STORE8(kSceneSubstate, 1);
        STORE8(kSceneStep, 0);
        RUN(1);
        STORE32(kDemoTimer, kAttractFrames);
        RUN(4);
        r[A0] = kDemoPaletteEntries;
        r[A1] = kDemoPaletteLoaded;
        r[A2] = kDemoPaletteBytes;
        CALL(kWordCopy, kDemoLoadAfterEntries);
    RESUME(kDemoLoadAfterEntries)
        RUN(2);
        r[A0] = kEffectFadeIn;
        CALL(kEffectStart, kDemoLoadAfterEffect);
    // The next demo's number, wrapped only by the next load.
    RESUME(kDemoLoadAfterEffect)
        RUN(1);
        r[V0] = LOAD8U(kDemoNumber);
        RUN(1);
        STORE8(kDemoNumber, r[V0] + 1);
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
