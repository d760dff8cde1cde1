// The game scene task and game scenes 0-3: the task's clears and its frame (the handler of
// `scene_id` read anew from the table, the hook, a frame's sleep; a negative scene reaching
// the word before the table); a new game against a resumed one; scene 1; scene 2 by the
// progress phase (the first stage, the select screen's frame, movie 5 once, the fixed stage,
// phase 5 becoming 6), the stage entry prepared whenever scene 3 is set in the call and the
// lives' minimum by item flags 14 and 8; scene 3's play-scene entries; the cycles of two paths
// and the resume points of the scenes that call out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV = kStageVars;

// The handlers the game scene table names: stand-ins at addresses of their own.
constexpr u32 handler(u32 i)
{
    return 0x80075000 + 0x10 * i;
}
constexpr u32 kBeforeTable = 0x80075F00;  // the word in front of the table
constexpr u32 submode_handler(u32 i)
{
    return 0x80075800 + 0x10 * i;
}

void lay_scene_table(GameMachine& g)
{
    // Each entry gets its own address and each address is recorded, so a test can tell from the
    // call log which index was read from the table.
    for (u32 i = 0; i < kGameSceneEntries; ++i) {
        g.put_word(kGameSceneTable + 4 * i, handler(i));
        g.record_calls(handler(i));
    }
    // Index -1 reads the word four bytes below the table. Giving it a recorded address of its own
    // turns that read into a call the log can show.
    g.put_word(kGameSceneTable - 4, kBeforeTable);
    g.record_calls(kBeforeTable);
}

std::vector<u32> scene_handlers()
{
    // Meant for `sequence_of`: with the whole table and the word before it watched, a call to a
    // wrong handler appears in the result and fails the comparison, where watching the expected
    // one alone would miss it.
    std::vector<u32> h{kBeforeTable};
    for (u32 i = 0; i < kGameSceneEntries; ++i)
        h.push_back(handler(i));
    return h;
}

TEST(GameSceneTask, ClearsTheSceneBytesThenCallsTheScenesHandlerTheHookAndASleepEachFrame)
{
    struct Case {
        const char* what;
        u8 second;                   // the scene the first frame's handler leaves
        std::vector<u32> handlers;   // of three frames
    };
    const Case cases[] = {
        {"scene 0, then 4: read anew each frame", 4, {handler(0), handler(4), handler(4)}},
        {"scene 0, then 5", 5, {handler(0), handler(5), handler(5)}},
        {"scene -1 reaches the word before the table", 0xFF, {handler(0), kBeforeTable, kBeforeTable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        lay_scene_table(g);
        // The bytes start at a nonzero value, so a clear the task leaves out is seen. A stale 0x5A
        // in `kSceneState` would also pick some other word than entry 0 as the first handler.
        for (u32 a : {kPendingSceneId, kSceneStep, kSceneSubstate, kSceneState, kSubmodeState + kSubmode})
            put_byte(g, a, 0x5A);
        g.record_calls(kSceneFrameHook);
        u32 sleeps = 0;
        // The task loops without returning, so the test works from inside its sleep: the first
        // sleep checks the clears and changes the scene, the third ends the run.
        g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) {
            if (++sleeps == 1) {
                // `kSceneState` is not in this list; its clear is shown by handler(0) being the
                // first one called.
                for (u32 a : {kPendingSceneId, kSceneStep, kSceneSubstate, kSubmodeState + kSubmode})
                    EXPECT_EQ(byte_at(g, a), 0) << std::hex << a;
                // The scene changes after the first frame's handler and hook have run. A task that
                // kept the handler from its first read would call handler(0) again in frame two.
                // The value 0xFF counts as -1 and so selects the word before the table.
                put_byte(g, kSceneState, c.second);
            }
            // Stopping in the third sleep gives three whole frames, nine calls in the expected
            // sequence.
            if (sleeps == 3)
                g.m.stop();
        });
        EXPECT_EQ(g.call(kGameSceneTask), End::Stopped);
        std::vector<u32> expected;
        for (u32 h : c.handlers)
            expected.insert(expected.end(), {h, kSceneFrameHook, kTaskSleep});
        // The hook and the sleep join the watched handlers so that their order within a frame is
        // compared as well, not just which handler ran.
        std::vector<u32> order = scene_handlers();
        order.insert(order.end(), {kSceneFrameHook, kTaskSleep});
        EXPECT_EQ(g.m.sequence_of(order), expected);
        for (const auto& call : g.calls_of(kTaskSleep))
            EXPECT_EQ(call.a[0], 1u);
    }
}

// ---- Scene 0 ----

struct Progress {
    // `record` holds one byte more than the progress record's cleared length, and `stages` is all
    // the stage records joined end to end.
    std::string record, stages;
    u8 phase, count, lives, entry_flags;
};

Progress progress_of(const GameMachine& g)
{
    std::string stages;
    for (u32 k = 0; k < kStageRecordCount; ++k)
        stages += g.bytes(kVariantRecords + kStageRecordBytes * k, kStageRecordBytes);
    // The extra byte after the progress record is read so that a clear running one byte too far
    // changes the result.
    return {g.bytes(kProgressRecord, kProgressRecordBytes + 1), stages, byte_at(g, kV + kProgressPhase),
            byte_at(g, kV + kProgressCount), byte_at(g, kV + kLives), byte_at(g, kSubmodeState + kSubmodeEntryFlags)};
}

// Every progress byte set to something a clear or a store would change.
void put_played_progress(GameMachine& g)
{
    std::string record;
    // The loop includes the byte past the record. The values run from 0x30 upwards, none zero and
    // no two alike, so a cleared or moved byte differs from what was there.
    for (u32 i = 0; i <= kProgressRecordBytes; ++i)
        record += static_cast<char>(0x30 + i);
    g.put_bytes(kProgressRecord, record);
    // Each stage record is filled with its own value, 0x40 for record 0, 0x41 for record 1 and so
    // on, so a store that lands in the wrong record can be seen.
    for (u32 k = 0; k < kStageRecordCount; ++k)
        g.put_bytes(kVariantRecords + kStageRecordBytes * k, std::string(kStageRecordBytes, static_cast<char>(0x40 + k)));
    // The phase, count, lives and entry flags differ from what a new game leaves (0, 0, 2 and 0),
    // so a store that is missing shows up.
    put_byte(g, kV + kProgressPhase, 4);
    put_byte(g, kV + kProgressCount, 3);
    put_byte(g, kV + kLives, 7);
    put_byte(g, kSubmodeState + kSubmodeEntryFlags, 0x0C);
    put_byte(g, kSceneState, 0);
}

TEST(GameStartScene, ANewGamePlaysMovie4LoadsAndClearsTheProgressAResumedOneOnlyTheCount)
{
    // 0x80 checks that any nonzero flag means a resumed game: a test for the value 1, or for a
    // positive signed byte, would take it for a new game.
    for (u8 resume : {0, 1, 0x80}) {
        SCOPED_TRACE(resume);
        GameMachine g;
        put_played_progress(g);
        put_byte(g, kV + kResumeFlag, resume);
        const Progress before = progress_of(g);
        g.record_calls(kMoviePlayWait);
        // The hook runs while the load is being called, the one moment that shows the order. After
        // the return, a clear made before the load would look the same as one made after it.
        g.record_calls(kResourceLoadWait, 0, 0, [&](CPUState*) {
            EXPECT_EQ(progress_of(g).record, before.record) << "the progress is cleared after the load";
        });
        ASSERT_EQ(g.call(kGameStartScene), End::Returned);
        const Progress after = progress_of(g);
        // The count and the move to scene 1 are checked ahead of the split because both kinds of
        // game make them.
        EXPECT_EQ(after.count, 0);
        EXPECT_EQ(byte_at(g, kSceneState), 1);
        if (resume != 0) {
            EXPECT_TRUE(g.m.sequence_of({kMoviePlayWait, kResourceLoadWait}).empty());
            EXPECT_EQ(after.record, before.record);
            EXPECT_EQ(after.stages, before.stages);
            EXPECT_EQ(after.phase, 4);
            EXPECT_EQ(after.lives, 7);
            EXPECT_EQ(after.entry_flags, 0x0C);
            continue;
        }
        EXPECT_EQ(g.m.sequence_of({kMoviePlayWait, kResourceLoadWait}), (std::vector<u32>{kMoviePlayWait, kResourceLoadWait}));
        EXPECT_EQ(g.calls_of(kMoviePlayWait)[0].a[0], kNewGameMovie);
        // 20 bytes cleared, the 21st kept; byte +0 of each stage record cleared, record 0's set.
        EXPECT_EQ(after.record, std::string(kProgressRecordBytes, '\0') + before.record.substr(kProgressRecordBytes));
        std::string stages;
        // Expected bytes for record 0 are 1 and then 0x40s; for record 1 they are 0 and then
        // 0x41s. Only the first byte of each record may change.
        for (u32 k = 0; k < kStageRecordCount; ++k)
            stages += std::string(1, k == 0 ? '\1' : '\0') + std::string(kStageRecordBytes - 1, static_cast<char>(0x40 + k));
        EXPECT_EQ(after.stages, stages);
        EXPECT_EQ(after.phase, 0);
        EXPECT_EQ(after.lives, 2);
        EXPECT_EQ(after.entry_flags, 0);
    }
}

TEST(SelectEntryScene, PassesOnToScene2)
{
    GameMachine g;
    put_byte(g, kSceneState, 1);
    // A nonzero substate shows that this scene changes the scene number and leaves the substate as
    // it found it.
    put_byte(g, kSceneSubstate, 3);
    ASSERT_EQ(g.call(kSelectEntryScene), End::Returned);
    EXPECT_EQ(byte_at(g, kSceneState), 2);
    EXPECT_EQ(byte_at(g, kSceneSubstate), 3);
}

// ---- Scene 2 ----

// The select screen's step is the real one; its sub-mode handlers stand in and may set scene
// 3 as sub-mode 2 does; the draw lists and the effect objects are stood in as in the step's own
// test, its palette cycles idle.
struct Select {
    // The recorded hooks capture `this`, so a Select must stay where it was constructed; in a copy
    // they would still write to the first object's machine.
    GameMachine g;
    u8 sets_scene = 0;  // what the sub-mode handler leaves in `scene_id` (0: untouched)
    u8 flag14 = 0, flag8 = 0;

    Select()
    {
        for (u32 i = 0; i < kSubmodeCount; ++i) {
            g.put_word(kSubmodeTable + 4 * i, submode_handler(i));
            // The hook reads `sets_scene` when it is called, so a test can change it between runs
            // without recording the handlers again.
            g.record_calls(submode_handler(i), 0, 0, [this](CPUState*) {
                if (sets_scene != 0)
                    put_byte(g, kSceneState, sets_scene);
            });
        }
        g.record_calls(kDrawListsClear);
        g.record_calls(kFxUpdateAll);
        // With every slot inactive the real step has no palette cycle to advance, and its palette
        // work stays out of these tests.
        for (u32 s = 0; s < kPaletteCycleSlotCount; ++s)
            put_byte(g, kPaletteCycleSlots + kPaletteCycleSlotBytes * s + kCycleActive, 0);
        g.record_calls(kMoviePlayWait);
        g.record_calls(kResourceLoadWait);
        // The build sets the flags the lives' minimum reads: before it they hold the opposite.
        g.record_calls(kItemFlagsBuild, 0, 0, [this](CPUState*) {
            put_byte(g, kItemFlags + kItemFlagLives2, flag14);
            put_byte(g, kItemFlags + kItemFlagLives4, flag8);
        });
    }

    void run(u8 phase, u8 submode = 1)
    {
        put_byte(g, kV + kProgressPhase, phase);
        put_byte(g, kSubmodeState + kSubmode, submode);
        put_byte(g, kSceneState, 2);
        // Each flag starts as the opposite of what the build will store, so lives worked out from
        // flags read before the build come out wrong.
        put_byte(g, kItemFlags + kItemFlagLives2, flag14 ? 0 : 1);
        put_byte(g, kItemFlags + kItemFlagLives4, flag8 ? 0 : 1);
        // Everything the entry's preparation writes, and its neighbours.
        g.put_bytes(kV, std::string(1, static_cast<char>(phase)) + std::string(0x13, '\x77') + "\x66");
        for (u32 a : {kSceneSubstate, kSceneStep, kPendingSceneId})
            put_byte(g, a, 0x55);
        // Without this, `calls` would also return the calls of earlier runs on the same machine.
        g.forget_calls();
        EXPECT_EQ(g.call(kSelectScene), End::Returned);
    }

    std::vector<u32> calls() const
    {
        std::vector<u32> watched{kMoviePlayWait, kResourceLoadWait, kSubmodeTaskStep, kItemFlagsBuild};
        return g.m.sequence_of(watched);
    }
};

// The stage variables the entry's preparation leaves, from +0 to +20, the lives apart.
std::string prepared_vars(u8 phase, u8 stage)
{
    // Bytes not assigned below must still hold the 0x77 that `run` laid down, so the string also
    // proves what the preparation leaves alone. The lives stay 0x77 here, and the caller masks
    // them to match.
    std::string v(21, '\x77');
    v[kProgressPhase] = static_cast<char>(phase);
    v[kStage] = static_cast<char>(stage);
    v[kStageArea] = 0;
    v[kStageEntryMark] = 1;
    v[kStageReload] = 1;
    v[kStagePart] = 0;
    for (u32 i = 0; i < 8; ++i)
        v[kStagePerStageBytes + i] = 0;
    v[20] = '\x66';
    return v;
}

TEST(SelectScene, ChoosesByThePhaseAndPreparesTheEntryWheneverScene3IsSet)
{
    struct Case {
        const char* what;
        u8 phase, sets_scene;
        std::vector<u32> calls;
        u8 phase_after, stage_after;
        bool prepared;
    };
    const u32 kStep = kSubmodeTaskStep, kFlags = kItemFlagsBuild;
    const Case cases[] = {
        {"phase 0: the first stage without the screen", 0, 0, {kFlags}, 0, 0, true},
        {"phase 1: a screen frame that stays", 1, 0, {kStep}, 1, 0x77, false},
        {"phase 1: the screen's sub-mode sets scene 3", 1, kStageScene, {kStep, kFlags}, 1, 0x77, true},
        {"phase 2: movie 5 and the load once, then stage 9", 2, 0, {kMoviePlayWait, kResourceLoadWait, kFlags}, 3, 9, true},
        {"phase 3: stage 9", 3, 0, {kFlags}, 3, 9, true},
        {"phase 4: the screen", 4, 0, {kStep}, 4, 0x77, false},
        {"phase 5 becomes 6 and runs the screen in the same call", 5, 0, {kStep}, 6, 0x77, false},
        {"phase 6: the screen", 6, kStageScene, {kStep, kFlags}, 6, 0x77, true},
        {"phase 200: the screen", 200, 0, {kStep}, 200, 0x77, false},
        {"a sub-mode setting scene 4: nothing prepared", 1, 4, {kStep}, 1, 0x77, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case keeps the scene, phase and flags left by one case out of the
        // next.
        Select s;
        s.sets_scene = c.sets_scene;
        s.run(c.phase);
        EXPECT_EQ(s.calls(), c.calls);
        if (c.phase == 2) {
            EXPECT_EQ(s.g.calls_of(kMoviePlayWait)[0].a[0], kLaterStagesMovie);
        }
        EXPECT_EQ(byte_at(s.g, kV + kProgressPhase), c.phase_after);
        EXPECT_EQ(byte_at(s.g, kV + kStage), c.stage_after);
        const u8 scene = byte_at(s.g, kSceneState);
        // A prepared entry ends in scene 3. Otherwise the scene is what the sub-mode stored, 4 in
        // the last case, or the 2 that `run` put there when it stored nothing.
        EXPECT_EQ(scene, c.prepared ? kStageScene : (c.sets_scene ? c.sets_scene : 2));
        std::string vars = s.g.bytes(kV, 21);
        // The lives depend on the item flags and have their own test, so they are masked before
        // the comparison.
        vars[kLives] = '\x77';
        if (c.prepared) {
            EXPECT_EQ(vars, prepared_vars(c.phase_after, c.stage_after));
            for (u32 a : {kSceneSubstate, kSceneStep, kPendingSceneId})
                EXPECT_EQ(byte_at(s.g, a), 0) << std::hex << a;
        } else {
            // Without a preparation the phase is the one byte that may differ: for phase 5 the
            // string starts with 6 and the other 20 bytes are as laid.
            std::string untouched = std::string(1, static_cast<char>(c.phase_after)) + std::string(0x13, '\x77') + "\x66";
            EXPECT_EQ(vars, untouched);
            for (u32 a : {kSceneSubstate, kSceneStep, kPendingSceneId})
                EXPECT_EQ(byte_at(s.g, a), 0x55) << std::hex << a;
        }
        // The loop is empty in the cases that skip the screen. Where the screen runs, `run` has
        // chosen sub-mode 1, and its handler must receive the address of the sub-mode state.
        for (const auto& call : s.g.calls_of(submode_handler(1)))
            EXPECT_EQ(call.a[0], kSubmodeState);
    }
}

TEST(SelectScene, RaisesTheLivesTo2UnderFlag14AndTo4WhenFlag8IsSetToo)
{
    struct Case {
        u8 lives, flag14, flag8, after;
    };
    // The values are minimums: 1 life under both flags becomes 4, 3 under flag 14 alone stays 3,
    // and 9 stays 9. Flag 8 without flag 14 does nothing, so 0 lives stay 0.
    const Case cases[] = {
        {1, 1, 1, 4}, {3, 1, 0, 3}, {0, 0, 1, 0}, {0, 1, 0, 2}, {1, 1, 0, 2},
        {2, 1, 0, 2}, {3, 1, 1, 4}, {4, 1, 1, 4}, {9, 1, 1, 9}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lives " << int(c.lives) << ", flags 14/8 " << int(c.flag14) << int(c.flag8));
        Select s;
        s.flag14 = c.flag14;
        s.flag8 = c.flag8;
        put_byte(s.g, kV + kLives, c.lives);
        // Phase 0 goes straight to the entry's preparation, so the lives are reached without a
        // frame of the select screen.
        put_byte(s.g, kV + kProgressPhase, 0);
        put_byte(s.g, kSceneState, 2);
        put_byte(s.g, kItemFlags + kItemFlagLives2, c.flag14 ? 0 : 1);
        put_byte(s.g, kItemFlags + kItemFlagLives4, c.flag8 ? 0 : 1);
        ASSERT_EQ(s.g.call(kSelectScene), End::Returned);
        EXPECT_EQ(byte_at(s.g, kV + kLives), c.after);
    }
}

// ---- Scene 3 ----

TEST(StagePlayScene, CallsTheTablesEntry6PlusThePlayScene)
{
    struct Case {
        u8 play;
        u32 handler;
    };
    // The play scene is a signed byte added to 6: 2 gives entry 8, and 0xFF gives 6 - 1 = 5.
    const Case cases[] = {{0, handler(6)}, {1, handler(7)}, {2, handler(8)}, {3, handler(9)}, {0xFF, handler(5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.play));
        GameMachine g;
        lay_scene_table(g);
        put_byte(g, kSceneSubstate, c.play);
        ASSERT_EQ(g.call(kStagePlayScene), End::Returned);
        // All entries are watched, so this also demands that exactly one handler is called.
        EXPECT_EQ(g.m.sequence_of(scene_handlers()), std::vector<u32>{c.handler});
    }
}

// ---- Cycles and resumes ----

// A resumed game's scene 0: the entry block and the last one; two loads (the flag, ra).
// Scene 3: its two blocks; three loads (the play scene, the table's word, ra).
TEST(GameScenes, ThePathsCostTheirBlocks)
{
    GameMachine g;
    lay_scene_table(g);
    // With the resume flag set, scene 0 skips the movie, the load and the clears, which leaves the
    // short path measured below.
    put_byte(g, kV + kResumeFlag, 1);
    put_byte(g, kSceneSubstate, 1);
    g.time_loads(false);
    // The path runs twice and the count is read after the second run. The expected value is one
    // pass, so the first run serves as a warm-up.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kGameStartScene), End::Returned);
    // Each pair is a start address and the address just past the block. The gap from 0x80100978 to
    // 0x801009DC is the new game's part, which a resumed game jumps over.
    EXPECT_EQ(g.cycles(), instructions_of({{kGameStartScene, 0x80100978}, {0x801009DC, 0x801009F4}}) - 2);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kStagePlayScene), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kStagePlayScene, 0x80100C30}}) - 3);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSelectEntryScene), End::Returned);
    // The block ends where the next scene's code begins, and nothing is subtracted for loads.
    EXPECT_EQ(g.cycles(), instructions_of({{kSelectEntryScene, kSelectScene}}));
}

TEST(GameScenes, ResumesLeaveWhatTheStraightRunLeaves)
{
    {
        GameMachine g;
        g.record_calls(kMoviePlayWait);
        g.record_calls(kResourceLoadWait);
        const std::vector<u32> unreached =
            check_resumes(g, {kGameStartAfterMovie, kGameStartAfterLoad}, 2, [&](size_t i) {
                // The callback is run repeatedly, so it must lay the whole starting state each
                // time; otherwise one run would begin with the progress cleared by the last.
                put_played_progress(g);
                // Run 0 is a new game and run 1 a resumed one. Both resume points follow calls
                // that a new game alone makes, so run 0 is the one that reaches them.
                put_byte(g, kV + kResumeFlag, static_cast<u8>(i));
                EXPECT_EQ(g.call(kGameStartScene), End::Returned);
                const Progress p = progress_of(g);
                return p.record + p.stages + std::string{char(p.phase), char(p.count), char(p.lives), char(p.entry_flags)} +
                       g.bytes(kSceneState, 1);
            });
        EXPECT_TRUE(unreached.empty());
    }
    {
        Select s;
        s.flag14 = 1;
        s.flag8 = 1;
        // Together the phases reach all four points: 1 the step, 2 the movie and the load, and 1,
        // 2 and 0 the item flags. Phase 5 adds the step with the phase changing to 6.
        const u8 phases[] = {1, 2, 5, 0};
        const std::vector<u32> unreached =
            check_resumes(s.g, {kSelectAfterStep, kSelectAfterMovie, kSelectAfterLoad, kSelectAfterFlags}, std::size(phases),
                          [&](size_t i) {
                              s.sets_scene = i == 0 ? kStageScene : 0;
                              put_byte(s.g, kV + kLives, 1);
                              s.run(phases[i]);
                              return s.g.bytes(kV, 21) + s.g.bytes(kSceneState, 1) + s.g.bytes(kSceneSubstate, 1);
                          });
        EXPECT_TRUE(unreached.empty());
    }
    {
        // The task for two frames: the first frame's handler moves the scene to 3.
        GameMachine g;
        lay_scene_table(g);
        g.record_calls(kSceneFrameHook);
        u32 sleeps = 0;
        g.record_calls(kTaskSleep, 0, 0, [&](CPUState*) {
            if (++sleeps == 1)
                put_byte(g, kSceneState, 3);
            if (sleeps == 2)
                g.m.stop();
        });
        const std::vector<u32> unreached = check_resumes(
            g, {kGameSceneTaskAfterHandler, kGameSceneTaskAfterHook, kGameSceneTaskAfterSleep}, 1, [&](size_t) {
                // The counter lives outside the callback. Left at 2 from the run before, it would
                // match neither test in the sleep hook, and the task would not be stopped.
                sleeps = 0;
                g.forget_calls();
                EXPECT_EQ(g.call(kGameSceneTask), End::Stopped);
                std::string left;
                // The handlers' addresses go into the result, handler(0) and then handler(3), so a
                // frame that is repeated or skipped after a resume changes the string.
                for (u32 h : g.m.sequence_of(scene_handlers()))
                    left += std::to_string(h) + ",";
                return left + g.bytes(kSceneState, 1);
            });
        EXPECT_TRUE(unreached.empty());
    }
    {
        GameMachine g;
        lay_scene_table(g);
        put_byte(g, kSceneSubstate, 2);
        const std::vector<u32> unreached = check_resumes(g, {kStagePlayAfterHandler}, 1, [&](size_t) {
            // The result is a number of calls, so calls kept from an earlier run would make equal
            // runs look different.
            g.forget_calls();
            EXPECT_EQ(g.call(kStagePlayScene), End::Returned);
            // Play scene 2 selects entry 6 + 2 = 8. Counting its calls shows whether a resume
            // after the handler runs it a second time.
            return std::to_string(g.calls_of(handler(8)).size());
        });
        EXPECT_TRUE(unreached.empty());
    }
}

} // namespace
