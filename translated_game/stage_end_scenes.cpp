// Game scenes 4 and 5: the finished stage recorded (its completion sequence the first time a
// stage 1-8 is cleared, the progress phase moved on when the stages it waits for are all
// completed, or by a stage outside 1-8), then the between-stages screen and the stage select,
// or the ending after stage 13; the ending plays its movie and runs its sequence, which does
// not come back. s0 holds the stage read at the start across the calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 completed(u32 record)
{
    return kVariantRecords + kVariantRecordBytes * record + kVariantAvailable;
}

} // namespace

// One completed mark of the phase's four: on to `done` when it is clear.
#define STAGE_MARK_OR_DONE(record) \
    r[V0] = LOAD8U(completed(record)); \
    RUN(3);                            \
    GOTO_IF(r[V0] == 0, 0x80101418)

GAME_ROUTINE(kStageFinished, 137, kStageFinishedAfterFade, not_taken(0x80101268), not_taken(0x80101288),
             kStageFinishedAfterSequence, label(0x801012B4), not_taken(0x801012C8), not_taken(0x801012DC),
             not_taken(0x801012EC), not_taken(0x801012FC), not_taken(0x8010130C), label(0x8010131C), not_taken(0x80101328),
             not_taken(0x8010133C), not_taken(0x8010134C), not_taken(0x8010135C), not_taken(0x8010136C), label(0x80101394),
             not_taken(0x801013A8), label(0x801013C0), not_taken(0x801013CC), kStageFinishedAfterMovie,
             kStageFinishedAfterLoad, label(0x801013F8), not_taken(0x80101404), label(0x80101418), not_taken(0x80101424),
             label(0x80101438), kStageFinishedAfterScreen, label(0x8010144C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        CALL(kFadeReset, kStageFinishedAfterFade);
    RESUME(kStageFinishedAfterFade)
        RUN(1);
        r[S0] = LOAD8U(kStageVars + kStage);
        RUN(4);
        GOTO_IF(r[S0] - 1 >= 8, 0x80101394);
    // Stages 1-8: the completion sequence unless the stage's record is marked already.
    NOT_TAKEN(0x80101268)
        RUN(1);
        r[V0] = LOAD8U(kStageRecordIndex + r[S0]);
        RUN(2);
        r[V0] = LOAD8U(completed(r[V0]));
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801012B4);
    NOT_TAKEN(0x80101288)
        RUN(2);
        r[A0] = r[S0] - 1;
        CALL(kStageCompletion, kStageFinishedAfterSequence);
    RESUME(kStageFinishedAfterSequence)
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kStage);
        RUN(2);
        r[V0] = LOAD8U(kStageRecordIndex + r[V0]);
        RUN(3);
        STORE8(completed(r[V0]), 1);
    LABEL(0x801012B4)
        RUN(1);
        r[V1] = LOAD8U(kStageVars + kProgressPhase);
        RUN(3);
        GOTO_IF(r[V1] != 1, 0x8010131C);
    NOT_TAKEN(0x801012C8)
        RUN(1);
        STAGE_MARK_OR_DONE(2);
    NOT_TAKEN(0x801012DC)
        STAGE_MARK_OR_DONE(3);
    NOT_TAKEN(0x801012EC)
        STAGE_MARK_OR_DONE(4);
    NOT_TAKEN(0x801012FC)
        STAGE_MARK_OR_DONE(5);
    NOT_TAKEN(0x8010130C)
        RUN(1);
        STORE8(kStageVars + kProgressPhase, 2);
        RUN(2);
        GOTO(0x80101418);
    LABEL(0x8010131C)
        RUN(3);
        GOTO_IF(r[V1] != 4, 0x80101418);
    NOT_TAKEN(0x80101328)
        RUN(1);
        STAGE_MARK_OR_DONE(6);
    NOT_TAKEN(0x8010133C)
        STAGE_MARK_OR_DONE(7);
    NOT_TAKEN(0x8010134C)
        STAGE_MARK_OR_DONE(8);
    NOT_TAKEN(0x8010135C)
        STAGE_MARK_OR_DONE(9);
    NOT_TAKEN(0x8010136C)
        RUN(1);
        STORE8(kStageVars + kProgressPhase, 5);
        RUN(1);
        r[V0] = LOAD8U(kSubmodeState + kSubmodeEntryFlags);
        RUN(3);
        STORE8(kSubmodeState + kSubmodeEntryFlags, (r[V0] & 3) | 8);
        RUN(2);
        GOTO(0x80101418);
    // Stage 0 and stages 9 and above.
    LABEL(0x80101394)
        RUN(1);
        r[V1] = LOAD8U(kStageVars + kProgressPhase);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x801013C0);
    NOT_TAKEN(0x801013A8)
        RUN(2);
        STORE8(kStageVars + kProgressPhase, 1);
        STORE8(kSubmodeState + kSubmodeEntryFlags, 1);
        RUN(2);
        GOTO(0x80101418);
    LABEL(0x801013C0)
        RUN(3);
        GOTO_IF(r[V1] != 3, 0x801013F8);
    NOT_TAKEN(0x801013CC)
        RUN(2);
        r[A0] = kSecondMovie;
        CALL(kMoviePlayWait, kStageFinishedAfterMovie);
    RESUME(kStageFinishedAfterMovie)
        RUN(2);
        CALL(kResourceLoadWait, kStageFinishedAfterLoad);
    RESUME(kStageFinishedAfterLoad)
        RUN(2);
        STORE8(kStageVars + kProgressPhase, 4);
        RUN(1);
        STORE8(kSubmodeState + kSubmodeEntryFlags, 6);
        RUN(2);
        GOTO(0x80101418);
    LABEL(0x801013F8)
        RUN(3);
        GOTO_IF(r[S0] < 10, 0x80101418);
    NOT_TAKEN(0x80101404)
        RUN(1);
        r[V0] = LOAD8U(kStageVars + kProgressCount);
        RUN(2);
        STORE8(kStageVars + kProgressCount, r[V0] + 1);
    // The ending after the last stage, else the between-stages screen and the stage select.
    LABEL(0x80101418)
        RUN(3);
        GOTO_IF(r[S0] != kLastStage, 0x80101438);
    NOT_TAKEN(0x80101424)
        RUN(2);
        STORE8(kSceneState, 5);
        RUN(2);
        GOTO(0x8010144C);
    LABEL(0x80101438)
        RUN(2);
        CALL(kBetweenStages, kStageFinishedAfterScreen);
    RESUME(kStageFinishedAfterScreen)
        RUN(2);
        STORE8(kSceneState, 2);
    LABEL(0x8010144C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kEndingScene, 10, kEndingAfterMovie, kEndingAfterSequence)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(2);
        r[A0] = kEndingMovie;
        CALL(kMoviePlayWait, kEndingAfterMovie);
    RESUME(kEndingAfterMovie)
        RUN(2);
        CALL(kEndingSequence, kEndingAfterSequence);
    // Never reached in play: the sequence has no end.
    RESUME(kEndingAfterSequence)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
