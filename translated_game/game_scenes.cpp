// The game scene task of slot 0 and game scenes 0-3. The task clears the scene bytes and the
// sub-mode once, then every frame calls the handler `scene_id` names in the game scene table,
// the empty frame hook and a frame's sleep. Scene 0 clears the later-stage count and, for a new
// game only, plays movie 4, waits for the common resources, clears the progress record and the
// stage records (stage 0 marked done), the phase, the entry flags and sets two lives; scene 1
// passes on to 2; scene 2 chooses by the progress phase between a frame of the stage-select
// screen and a fixed stage, and whenever `scene_id` is 3 after that (set here or by a sub-mode
// in the frame) prepares the stage entry; scene 3 calls the play scene's handler, table entry
// 6 + `play_scene_id`. The handlers are called through the pc slot from the table in guest
// memory.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kGameSceneTask, 30, label(kGameSceneTaskLoop), kGameSceneTaskAfterHandler, kGameSceneTaskAfterHook,
             kGameSceneTaskAfterSleep, label(0x80100934))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE8(kPendingSceneId, 0);
        RUN(1);
        STORE8(kSceneStep, 0);
        RUN(1);
        STORE8(kSceneSubstate, 0);
        RUN(1);
        STORE8(kSceneState, 0);
        RUN(1);
        STORE8(kSubmodeState + kSubmode, 0);
    // Once a frame, `scene_id` read anew.
    LABEL(kGameSceneTaskLoop)
        RUN(1);
        r[V0] = LOAD8S(kSceneState);
        RUN(3);
        r[V0] = LOAD32(kGameSceneTable + 4 * r[V0]);
        RUN(3);
        CALL(r[V0], kGameSceneTaskAfterHandler);
    RESUME(kGameSceneTaskAfterHandler)
        RUN(2);
        CALL(kSceneFrameHook, kGameSceneTaskAfterHook);
    RESUME(kGameSceneTaskAfterHook)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kGameSceneTaskAfterSleep);
    RESUME(kGameSceneTaskAfterSleep)
        RUN(2);
        GOTO(kGameSceneTaskLoop);
    // The task's end, which the loop never reaches.
    LABEL(0x80100934)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kGameStartScene, 40, not_taken(0x80100978), kGameStartAfterMovie, kGameStartAfterLoad, label(0x80100994),
             not_taken(0x801009A4), label(0x801009AC), not_taken(0x801009BC), label(0x801009DC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE8(kStageVars + kProgressCount, 0);
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kResumeFlag);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801009DC);
    // A new game.
    NOT_TAKEN(0x80100978)
        RUN(2);
        r[A0] = kNewGameMovie;
        CALL(kMoviePlayWait, kGameStartAfterMovie);
    RESUME(kGameStartAfterMovie)
        RUN(2);
        CALL(kResourceLoadWait, kGameStartAfterLoad);
    RESUME(kGameStartAfterLoad)
        RUN(3);
        r[V1] = kProgressRecord;
        r[V0] = kProgressRecordBytes;
    LABEL(0x80100994)
        STORE8(r[V1], 0);
        RUN(3);
        r[V0] -= 1;
        r[V1] += 1;
        GOTO_IF(r[V0] != 0, 0x80100994);
    NOT_TAKEN(0x801009A4)
        RUN(2);
        r[V1] = kVariantRecords;
        r[V0] = kStageRecordCount;
    LABEL(0x801009AC)
        STORE8(r[V1], 0);
        RUN(3);
        r[V0] -= 1;
        r[V1] += kStageRecordBytes;
        GOTO_IF(r[V0] != 0, 0x801009AC);
    NOT_TAKEN(0x801009BC)
        RUN(2);
        STORE8(kVariantRecords, 1);
        STORE8(kStageVars + kProgressPhase, 0);
        RUN(1);
        STORE8(kStageVars + kLives, kNewGameLives);
        RUN(1);
        STORE8(kSubmodeState + kSubmodeEntryFlags, 0);
    LABEL(0x801009DC)
        RUN(2);
        STORE8(kSceneState, 1);
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kSelectEntryScene, 5)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE8(kSceneState, 2);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// While `flag` is set, `lives` raised to `least`; a clear flag goes to the end. The flag's
// test block, then `test` (the lives' test) and `store`; `next` follows.
#define LIVES_AT_LEAST(flag, least, test, store, next)  \
        RUN(1);                                         \
        r[V0] = LOAD8U(kItemFlags + flag);              \
        RUN(3);                                         \
        GOTO_IF(r[V0] == 0, 0x80100B88);                \
    NOT_TAKEN(test)                                     \
        RUN(1);                                         \
        r[V1] = LOAD8U(kStageVars + kLives);            \
        RUN(3);                                         \
        GOTO_IF(r[V1] >= least, next);                  \
    NOT_TAKEN(store)                                    \
        STORE8(kStageVars + kLives, least);

// select_scene: the phase read once; phase 5 becomes 6 and runs the screen in the same call.
GAME_ROUTINE(kSelectScene, 88, not_taken(0x80100A50), not_taken(0x80100A58), not_taken(0x80100A60), not_taken(0x80100A68),
             label(0x80100A70), kSelectAfterStep, label(0x80100A80), label(0x80100A98), kSelectAfterMovie, kSelectAfterLoad,
             label(0x80100AB4), label(0x80100AC8), not_taken(0x80100AE0), label(0x80100B18), not_taken(0x80100B28),
             kSelectAfterFlags, not_taken(0x80100B44), not_taken(0x80100B58), label(0x80100B5C), not_taken(0x80100B70),
             not_taken(0x80100B84), label(0x80100B88))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V1] = LOAD8U(kStageVars + kProgressPhase);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x80100A80);
    NOT_TAKEN(0x80100A50)
        RUN(2);
        GOTO_IF(r[V1] == 2, 0x80100A98);
    NOT_TAKEN(0x80100A58)
        RUN(2);
        GOTO_IF(r[V1] == 3, 0x80100AB4);
    NOT_TAKEN(0x80100A60)
        RUN(2);
        GOTO_IF(r[V1] != 5, 0x80100A70);
    NOT_TAKEN(0x80100A68)
        RUN(1);
        STORE8(kStageVars + kProgressPhase, 6);
    // A frame of the stage-select screen.
    LABEL(0x80100A70)
        RUN(2);
        CALL(kSubmodeTaskStep, kSelectAfterStep);
    RESUME(kSelectAfterStep)
        RUN(2);
        GOTO(0x80100AC8);
    // Phase 0: the first stage, without the screen.
    LABEL(0x80100A80)
        RUN(1);
        STORE8(kStageVars + kStage, 0);
        RUN(1);
        STORE8(kSceneState, kStageScene);
        RUN(2);
        GOTO(0x80100AC8);
    // Phase 2: movie 5 and the resources once, then as phase 3.
    LABEL(0x80100A98)
        RUN(2);
        r[A0] = kLaterStagesMovie;
        CALL(kMoviePlayWait, kSelectAfterMovie);
    RESUME(kSelectAfterMovie)
        RUN(2);
        CALL(kResourceLoadWait, kSelectAfterLoad);
    RESUME(kSelectAfterLoad)
        RUN(2);
        STORE8(kStageVars + kProgressPhase, 3);
    LABEL(0x80100AB4)
        RUN(2);
        STORE8(kStageVars + kStage, kLaterStagesStage);
        RUN(1);
        STORE8(kSceneState, kStageScene);
    // Whoever set scene 3 in this call, the stage entry is prepared.
    LABEL(0x80100AC8)
        RUN(1);
        r[V0] = LOAD8S(kSceneState);
        RUN(4);
        GOTO_IF(r[V0] != kStageScene, 0x80100B88);
    NOT_TAKEN(0x80100AE0)
        RUN(1);
        STORE8(kSceneSubstate, 0);
        RUN(1);
        STORE8(kSceneStep, 0);
        RUN(1);
        STORE8(kPendingSceneId, 0);
        RUN(1);
        STORE8(kStageVars + kStageArea, 0);
        RUN(1);
        STORE8(kStageVars + kStageEntryMark, 1);
        STORE8(kStageVars + kStageReload, 1);
        STORE8(kStageVars + kStagePart, 0);
        RUN(2);
        r[V1] = kStageVars + kStagePerStageBytes;
        r[V0] = 8;
    LABEL(0x80100B18)
        STORE8(r[V1], 0);
        RUN(3);
        r[V0] -= 1;
        r[V1] += 1;
        GOTO_IF(r[V0] != 0, 0x80100B18);
    NOT_TAKEN(0x80100B28)
        RUN(2);
        CALL(kItemFlagsBuild, kSelectAfterFlags);
    // The lives' minimum: 2 under flag 14, and 4 when flag 8 is set as well.
    RESUME(kSelectAfterFlags)
        LIVES_AT_LEAST(kItemFlagLives2, 2, 0x80100B44, 0x80100B58, 0x80100B5C)
    LABEL(0x80100B5C)
        LIVES_AT_LEAST(kItemFlagLives4, 4, 0x80100B70, 0x80100B84, 0x80100B88)
    LABEL(0x80100B88)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kStagePlayScene, 14, kStagePlayAfterHandler)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[V0] = LOAD8S(kSceneSubstate);
        RUN(3);
        r[V0] = LOAD32(kGameSceneTable + 4 * (kPlaySceneFirst + r[V0]));
        RUN(3);
        CALL(r[V0], kStagePlayAfterHandler);
    RESUME(kStagePlayAfterHandler)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
