// The stage-finished scene: the fade reset first; a stage 1-8 marked completed after its
// completion sequence (run only while unmarked), the phase moved to 2 or 5 when its four
// records are marked; a stage 0 or 9-13 moving phase 0 to 1 and phase 3 to 4 (movie 6 and
// the resource load first), or counted from stage 10 on; then the ending after stage 13, else
// the between-stages screen and the stage select. The ending scene: movie 7, then the sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

namespace {

using namespace gametest;
using namespace game;

const std::vector<u32> kCallees = {kFadeReset, kStageCompletion, kMoviePlayWait, kResourceLoadWait, kBetweenStages};

u32 completed(u32 record)
{
    return kVariantRecords + kVariantRecordBytes * record;
}

// Stages 1-8 keep their marks in records 2-9 here (stage s in record s + 1).
void lay_record_index(GameMachine& g)
{
    for (u32 s = 1; s <= 8; ++s)
        put_byte(g, kStageRecordIndex + s, static_cast<u8>(s + 1));
}

struct Case {
    const char* what;
    u8 stage, phase;
    std::vector<u32> marked;  // records marked before
    u8 flags = 0xF4;          // `submode_state.entry_flags` before
    // After:
    u8 phase_after, flags_after, count_after, scene_after;
    std::vector<u32> calls;
};

const Case kCases[] = {
    {"stage 1 first cleared, phase 0: its sequence; all four marked but no phase change", 1, 0, {3, 4, 5}, 0xF4, 0, 0xF4, 2, 2,
     {kFadeReset, kStageCompletion, kBetweenStages}},
    {"stage 4 completes records 2-5 in phase 1: phase 2", 4, 1, {2, 3, 4}, 0xF4, 2, 0xF4, 2, 2,
     {kFadeReset, kStageCompletion, kBetweenStages}},
    {"stage 4 a second time: no sequence, the phase test still run", 4, 1, {2, 3, 4, 5}, 0xF4, 2, 0xF4, 2, 2,
     {kFadeReset, kBetweenStages}},
    {"stage 2 in phase 1 with record 4 clear: phase 1", 2, 1, {}, 0xF4, 1, 0xF4, 2, 2,
     {kFadeReset, kStageCompletion, kBetweenStages}},
    {"stage 8 completes records 6-9 in phase 4: phase 5, flag bits 0-1 kept and bit 3", 8, 4, {6, 7, 8}, 0xF7, 5, 0x0B, 2, 2,
     {kFadeReset, kStageCompletion, kBetweenStages}},
    {"stage 5 in phase 4 with record 9 clear: phase 4", 5, 4, {7, 8}, 0xF7, 4, 0xF7, 2, 2,
     {kFadeReset, kStageCompletion, kBetweenStages}},
    {"stage 6 in phase 2: no phase test", 6, 2, {2, 3, 4, 5, 6, 8, 9}, 0xF4, 2, 0xF4, 2, 2,
     {kFadeReset, kStageCompletion, kBetweenStages}},
    {"stage 0 in phase 0: phase 1, flags 1", 0, 0, {}, 0xF4, 1, 1, 2, 2, {kFadeReset, kBetweenStages}},
    {"stage 0 in phase 1: nothing but the screen", 0, 1, {}, 0xF4, 1, 0xF4, 2, 2, {kFadeReset, kBetweenStages}},
    {"stage 9 in phase 1: not counted", 9, 1, {}, 0xF4, 1, 0xF4, 2, 2, {kFadeReset, kBetweenStages}},
    {"stage 9 in phase 5: not counted", 9, 5, {}, 0xF4, 5, 0xF4, 2, 2, {kFadeReset, kBetweenStages}},
    {"stage 10 in phase 2: counted", 10, 2, {}, 0xF4, 2, 0xF4, 3, 2, {kFadeReset, kBetweenStages}},
    {"stage 12 in phase 4: counted", 12, 4, {}, 0xF4, 4, 0xF4, 3, 2, {kFadeReset, kBetweenStages}},
    {"stage 11 in phase 3: movie 6 and the load, phase 4, flags 6", 11, 3, {}, 0xF4, 4, 6, 2, 2,
     {kFadeReset, kMoviePlayWait, kResourceLoadWait, kBetweenStages}},
    {"stage 13 in phase 3: movie 6 and the load, then the ending", 13, 3, {}, 0xF4, 4, 6, 2, 5,
     {kFadeReset, kMoviePlayWait, kResourceLoadWait}},
    {"stage 13 in phase 1: counted, the ending", 13, 1, {}, 0xF4, 1, 0xF4, 3, 5, {kFadeReset}},
    {"stage 13 in phase 0: phase 1, the ending", 13, 0, {}, 0xF4, 1, 1, 2, 5, {kFadeReset}},
};

void lay_case(GameMachine& g, const Case& c)
{
    lay_record_index(g);
    for (u32 k = 0; k < 16; ++k)
        put_byte(g, completed(k), 0);
    for (u32 k : c.marked)
        put_byte(g, completed(k), 1);
    g.put_bytes(kStageVars, std::string{static_cast<char>(c.phase), 2, static_cast<char>(c.stage)});
    put_byte(g, kSubmodeState + kSubmodeEntryFlags, c.flags);
    put_byte(g, kSceneState, 4);
    put_byte(g, kFadeFlags, 0x0F);
}

void stand_in(GameMachine& g)
{
    for (u32 a : kCallees)
        g.record_calls(a);
    // The fade reset does what its description says, so the test sees it was called first.
    g.record_calls(kFadeReset, 0, 0, [&g](CPUState*) { put_byte(g, kFadeFlags, 0); });
}

TEST(StageFinished, RecordsTheStageMovesTheProgressAndChoosesTheNextScene)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_case(g, c);
        stand_in(g);
        ASSERT_EQ(g.call(kStageFinished), End::Returned);
        EXPECT_EQ(g.m.sequence_of(kCallees), c.calls);
        EXPECT_TRUE(g.device_writes().empty()) << "RAM alone";
        EXPECT_EQ(byte_at(g, kStageVars + kProgressPhase), c.phase_after);
        EXPECT_EQ(byte_at(g, kStageVars + kProgressCount), c.count_after);
        EXPECT_EQ(byte_at(g, kSubmodeState + kSubmodeEntryFlags), c.flags_after);
        EXPECT_EQ(byte_at(g, kSceneState), c.scene_after);
        EXPECT_EQ(byte_at(g, kFadeFlags), 0);
        // The stage's record is marked after a stage 1-8, nothing else is touched.
        for (u32 k = 0; k < 16; ++k) {
            bool marked = std::find(c.marked.begin(), c.marked.end(), k) != c.marked.end();
            if (c.stage >= 1 && c.stage <= 8 && k == c.stage + 1u)
                marked = true;
            EXPECT_EQ(byte_at(g, completed(k)), marked ? 1 : 0) << "record " << k;
        }
        for (const auto& call : g.calls_of(kStageCompletion))
            EXPECT_EQ(call.a[0], c.stage - 1u);
        for (const auto& call : g.calls_of(kMoviePlayWait))
            EXPECT_EQ(call.a[0], 6u) << "movie 6";
    }
}

// The mark goes to the record of the stage read again after the sequence; the rest of the
// scene goes on with the stage read at the start.
TEST(StageFinished, TheMarkFollowsTheStageReadAfterTheSequence)
{
    GameMachine g;
    const Case c{"", 13 - 12, 1, {2, 3, 4, 5}, 0xF4, 0, 0, 0, 0, {}};
    lay_case(g, c);
    put_byte(g, completed(2), 0);
    stand_in(g);
    g.record_calls(kStageCompletion, 0, 0, [&g](CPUState*) { put_byte(g, kStageVars + kStage, 13); });
    put_byte(g, kStageRecordIndex + 13, 12);
    ASSERT_EQ(g.call(kStageFinished), End::Returned);
    EXPECT_EQ(byte_at(g, completed(12)), 1);
    EXPECT_EQ(byte_at(g, completed(2)), 0);
    EXPECT_EQ(byte_at(g, kStageVars + kProgressPhase), 1) << "record 2 is still clear";
    EXPECT_EQ(byte_at(g, kSceneState), 2) << "stage 1's road, not the ending";
}

// Stage 0 in phase 1: the other stages' road to the screen. Four loads (the stage, the phase,
// ra and s0).
TEST(StageFinished, TheRoadOfStage0CostsItsBlocks)
{
    GameMachine g;
    lay_case(g, kCases[8]);
    stand_in(g);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        lay_case(g, kCases[8]);
        ASSERT_EQ(g.call(kStageFinished), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kStageFinished, 0x80101268},
                                           {0x80101394, 0x801013A8},
                                           {0x801013C0, 0x801013CC},
                                           {0x801013F8, 0x80101404},
                                           {0x80101418, 0x80101424},
                                           {0x80101438, kEndingScene}}) -
                              4);
}

TEST(StageFinished, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    stand_in(g);
    const size_t picks[] = {0, 13, 14};
    const std::vector<u32> unreached = check_resumes(
        g,
        {kStageFinishedAfterFade, kStageFinishedAfterSequence, kStageFinishedAfterMovie, kStageFinishedAfterLoad,
         kStageFinishedAfterScreen},
        std::size(picks), [&](size_t i) {
            lay_case(g, kCases[picks[i]]);
            EXPECT_EQ(g.call(kStageFinished), End::Returned);
            return g.bytes(kStageVars, 3) + g.bytes(kVariantRecords, 64) + g.bytes(kSceneState, 1) +
                   g.bytes(kSubmodeState + kSubmodeEntryFlags, 1);
        });
    EXPECT_TRUE(unreached.empty());
}

TEST(EndingScene, PlaysMovie7ThenRunsTheSequenceThatNeverReturns)
{
    GameMachine g;
    g.record_calls(kMoviePlayWait);
    g.record_calls(kEndingSequence, 0, 0, [&g](CPUState*) { g.m.stop(); });
    EXPECT_EQ(g.call(kEndingScene), End::Stopped);
    EXPECT_EQ(g.m.sequence_of({kMoviePlayWait, kEndingSequence}), (std::vector<u32>{kMoviePlayWait, kEndingSequence}));
    ASSERT_EQ(g.calls_of(kMoviePlayWait).size(), 1u);
    EXPECT_EQ(g.calls_of(kMoviePlayWait)[0].a[0], 7u) << "movie 7";
}

// Should the sequence ever come back, the scene closes its frame and returns: its ten
// instructions less ra's reload with the two callees stood in, sp and ra as they were.
TEST(EndingScene, ASequenceThatReturnedWouldReturnToTheCaller)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kMoviePlayWait);
    g.record_calls(kEndingSequence);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        ASSERT_EQ(g.call(kEndingScene), End::Returned);
    }
    EXPECT_EQ(g.cycles(), 10u - 1);
    EXPECT_EQ(g.r[29], kStack);
    EXPECT_EQ(g.calls_of(kEndingSequence).size(), 1u);
    ASSERT_EQ(g.calls_of(kMoviePlayWait).size(), 1u);
    EXPECT_EQ(g.calls_of(kMoviePlayWait)[0].a[0], 7u);
}

} // namespace
