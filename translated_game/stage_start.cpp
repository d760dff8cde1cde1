// Play scene 0, the start of a stage's part: play from the next frame on, the object world
// reset, the item flags, the part's y line, the area set up, the stage's data and module
// loaded behind the loading screen when the stage is to be reloaded, the part's music, the
// tile blocks and the source palette restored from their loaded copies (whatever play
// changed in them), the four palette cycles, the spawn scan around the camera, 51 kind-3
// records from the third pool (a full pool skips the rest), the player active, effect 0
// started (not waited for) and the pause locked. The load asks for the second part's file,
// or for request 113 and then the first part's file, each waited for with a loading-screen
// frame and the byte count printed per waiting frame; then one more loading frame, the
// stage's module when another one is in memory, and a black background.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/stage_animation_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kStageStart, 104, kStageStartAfterReset, kStageStartAfterFlags, kStageStartAfterArea, not_taken(0x80100CA4),
             kStageStartAfterLoad, not_taken(0x80100CC8), label(0x80100CD8), label(0x80100CE4), kStageStartAfterMusic,
             kStageStartAfterBlocks, kStageStartAfterPalette, label(0x80100D20), kStageStartAfterCycle, not_taken(0x80100D3C),
             kStageStartAfterClear, kStageStartAfterScan, label(0x80100D5C), kStageStartAfterAlloc, not_taken(0x80100D6C),
             label(0x80100D7C), not_taken(0x80100D8C), kStageStartAfterEffect)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(2);
        STORE8(kSceneSubstate, 1);
        RUN(2);
        CALL(kObjPoolsReset, kStageStartAfterReset);
    RESUME(kStageStartAfterReset)
        RUN(2);
        CALL(kItemFlagsBuild, kStageStartAfterFlags);
    RESUME(kStageStartAfterFlags)
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(1);
        r[V1] = LOAD8U(kStageVars + kStagePart);
        RUN(4);
        r[V0] = LOAD16S(kStageYLines + 4 * r[V0] + 2 * r[V1]);
        RUN(1);
        STORE16(kSurfaceLineY, r[V0]);
        RUN(2);
        CALL(kAreaSetup, kStageStartAfterArea);
    RESUME(kStageStartAfterArea)
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStageReload);
        RUN(3);
        GOTO_IF(r[V0] == 0, kStageStartAfterLoad);
    NOT_TAKEN(0x80100CA4)
        RUN(2);
        CALL(kStageLoad, kStageStartAfterLoad);
    // The part's music.
    RESUME(kStageStartAfterLoad)
        RUN(1);
        r[V1] = LOAD8U(kStageVars + kStagePart);
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x80100CD8);
    NOT_TAKEN(0x80100CC8)
        RUN(1);
        r[A0] = LOAD8U(kStageFirstMusic + r[V0]);
        RUN(2);
        GOTO(0x80100CE4);
    LABEL(0x80100CD8)
        RUN(1);
        r[A0] = LOAD8U(kStageSecondMusic + r[V0]);
        RUN(1);
    LABEL(0x80100CE4)
        RUN(2);
        CALL(kBgmRequest, kStageStartAfterMusic);
    RESUME(kStageStartAfterMusic)
        RUN(6);
        r[A0] = kBlockStore;
        r[A1] = kLoadedTileBlocks;
        r[A2] = kTileBlocksBytes;
        CALL(kWordCopy, kStageStartAfterBlocks);
    RESUME(kStageStartAfterBlocks)
        RUN(6);
        r[A0] = kPaletteSource;
        r[A1] = kLoadedPalette;
        r[A2] = kSourcePaletteBytes;
        CALL(kWordCopy, kStageStartAfterPalette);
    RESUME(kStageStartAfterPalette)
        RUN(1);
        r[S0] = 0;
    // Palette cycle i with the area's sequence i.
    LABEL(0x80100D20)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S0];
        CALL(kPaletteCycleStart, kStageStartAfterCycle);
    RESUME(kStageStartAfterCycle)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] < kPaletteCycleSlotCount, 0x80100D20);
    NOT_TAKEN(0x80100D3C)
        RUN(2);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        CALL(kSpawnStatesClear, kStageStartAfterClear);
    RESUME(kStageStartAfterClear)
        RUN(2);
        CALL(kSpawnScanWindow, kStageStartAfterScan);
    RESUME(kStageStartAfterScan)
        RUN(1);
        r[S0] = 0;
    // The kind-3 records: a record the pool cannot give is skipped with its index.
    LABEL(0x80100D5C)
        RUN(2);
        CALL(kObjAllocP3, kStageStartAfterAlloc);
    RESUME(kStageStartAfterAlloc)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80100D7C);
    NOT_TAKEN(0x80100D6C)
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kKind3);
        STORE8(r[V0] + kObjParam, r[S0]);
    LABEL(0x80100D7C)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] < kKind3Records, 0x80100D5C);
    NOT_TAKEN(0x80100D8C)
        RUN(2);
        STORE8(kPlayerRecord + kObjInUse, 1);
        RUN(1);
        STORE8(kEffectState + kEffectClearFirst, 0);
        STORE8(kEffectState + kEffectClearFirst + 1, 0);
        STORE8(kEffectState + kEffectClearFirst + 2, 0);
        RUN(2);
        r[A0] = 0;
        CALL(kEffectStart, kStageStartAfterEffect);
    RESUME(kStageStartAfterEffect)
        RUN(1);
        STORE8(kStartSequenceRecord, 0);
        RUN(2);
        STORE8(kStartLock, 1);
        r[RA] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// A wait for the request just started, from the request's return (`w`): done at the first
// poll that reports it, else a loading-screen frame, the byte count printed with `text` and a
// frame's sleep. Sixteen instructions; the block starts are the poll's, the test's, the
// frame's, the print's and the sleep's returns; `done` is where it goes on.
#define STAGE_LOAD_WAIT_STARTS(w, poll, test, frame, print, sleep) w, poll, not_taken(test), frame, print, sleep
#define STAGE_LOAD_WAIT(w, poll, test, frame, print, sleep, text, done) \
    RESUME(w)                                                           \
        RUN(2);                                                         \
        CALL(kCdRequestDone, poll);                                     \
    RESUME(poll)                                                        \
        RUN(2);                                                         \
        GOTO_IF(r[V0] != 0, done);                                      \
    NOT_TAKEN(test)                                                     \
        RUN(2);                                                         \
        CALL(kScreenObjectsFrame, frame);                               \
    RESUME(frame)                                                       \
        RUN(2);                                                         \
        r[A1] = LOAD32(kCdBytesLoaded);                                 \
        RUN(3);                                                         \
        r[A0] = text;                                                   \
        CALL(kGpuPrint, print);                                         \
    RESUME(print)                                                       \
        RUN(2);                                                         \
        r[A0] = 1;                                                      \
        CALL(kTaskSleep, sleep);                                        \
    RESUME(sleep)                                                       \
        RUN(2);                                                         \
        GOTO(w);
#define SECOND_WAIT 0x80101540, 0x80101548, 0x80101550, 0x80101558, 0x80101570, 0x80101578
#define COMMON_WAIT 0x8010159C, 0x801015A4, 0x801015AC, 0x801015B4, 0x801015CC, 0x801015D4
#define FIRST_WAIT 0x80101610, 0x80101618, 0x80101620, 0x80101628, 0x80101640, 0x80101648
#define MODULE_WAIT 0x80101688, 0x80101690, 0x80101698, 0x801016A0, 0x801016B8, 0x801016C0
#define STARTS(...) STAGE_LOAD_WAIT_STARTS(__VA_ARGS__)
#define WAIT(...) STAGE_LOAD_WAIT(__VA_ARGS__)

// The request for the stage's file of a part, from that part's table by `stage`, with the
// stage data's chunk table and parameters; it returns at `ret`, the wait's start.
#define STAGE_FILE_REQUEST(table, ret)                  \
    RUN(2);                                             \
    STORE32(kCdCopyTargets, kStageChunkTable);          \
    RUN(2);                                             \
    STORE32(kCdImageTargets, kStageChunkParams);        \
    RUN(1);                                             \
    r[V0] = LOAD8U(kStageVars + kStage);                \
    RUN(2);                                             \
    r[A0] = LOAD32(table + 4 * r[V0]);                  \
    RUN(2);                                             \
    CALL(kCdRequestStart, ret)

GAME_ROUTINE(kStageLoad, 129, not_taken(0x80101504), kStageLoadAfterSecondInit, STARTS(SECOND_WAIT),
             label(0x80101580), kStageLoadAfterFirstInit, STARTS(COMMON_WAIT), label(0x801015DC),
             STARTS(FIRST_WAIT), label(0x80101650), kStageLoadAfterFrame, kStageLoadAfterSleep,
             not_taken(0x80101680), STARTS(MODULE_WAIT), label(0x801016C8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStagePart);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80101580);
    // The second part: its one file.
    NOT_TAKEN(0x80101504)
        RUN(2);
        r[A0] = 1;
        CALL(kScreenObjectsInit, kStageLoadAfterSecondInit);
    RESUME(kStageLoadAfterSecondInit)
        STAGE_FILE_REQUEST(kStageSecondRequests, 0x80101540);
    WAIT(SECOND_WAIT, kLoadSecondText, 0x80101650)
    // The first part: request 113, then the part's file.
    LABEL(0x80101580)
        RUN(2);
        r[A0] = 0;
        CALL(kScreenObjectsInit, kStageLoadAfterFirstInit);
    RESUME(kStageLoadAfterFirstInit)
        RUN(2);
        STORE32(kCdCopyTargets, kCommonChunkTable);
        RUN(2);
        r[A0] = kCommonRequest;
        CALL(kCdRequestStart, 0x8010159C);
    WAIT(COMMON_WAIT, kLoadCommonText, 0x801015DC)
    LABEL(0x801015DC)
        STAGE_FILE_REQUEST(kStageFirstRequests, 0x80101610);
    WAIT(FIRST_WAIT, kLoadFirstText, 0x80101650)
    // One more loading frame, then the stage's module unless it is the one in memory.
    LABEL(0x80101650)
        RUN(2);
        CALL(kScreenObjectsFrame, kStageLoadAfterFrame);
    RESUME(kStageLoadAfterFrame)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kStageLoadAfterSleep);
    RESUME(kStageLoadAfterSleep)
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(1);
        r[V1] = LOAD8U(kModuleCurrent);
        RUN(2);
        r[A0] = r[V0] + 1;
        RUN(2);
        GOTO_IF(r[V1] == r[A0], 0x801016C8);
    NOT_TAKEN(0x80101680)
        RUN(2);
        CALL(kModuleLoad, 0x80101688);
    WAIT(MODULE_WAIT, kLoadModuleText, 0x801016C8)
    LABEL(0x801016C8)
        RUN(1);
        STORE8(kBackRed, 0);
        RUN(1);
        STORE8(kBackGreen, 0);
        RUN(1);
        STORE8(kBackBlue, 0);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
