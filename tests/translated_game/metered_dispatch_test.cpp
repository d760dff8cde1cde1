// The metered object's dispatchers through the behaviours' runner: each state byte runs its
// own routine of the state table once a frame with the record in a0, state 0 runs the set-up
// step of the sub-state byte, and nothing else is called or changed. Recording doubles stand
// at the table's addresses in place of the state routines, so that a case sees which one ran.
// The dispatchers' cycles and their resume points are checked by calls.
#include <gtest/gtest.h>

#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/landing_scene_addresses.h"
#include "translated_game/metered_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kMeteredKind = 60;

struct Routine {
    const char* name;
    u32 address;
};
const Routine kStateRoutines[] = {
    {"intro", kMeteredIntro}, {"arrival", kMeteredArrival}, {"fight", kMeteredFight}, {"wreck", kMeteredWreck},
    {"finale", kMeteredFinale}, {"warp", kMeteredWarpFight}, {"lander", kLanderUpdate},
};
const Routine kSetupRoutines[] = {
    {"setup", kMeteredSetup}, {"approach", kMeteredApproach}, {"trigger", kMeteredTrigger},
};

void put_tables(GameMachine& g)
{
    put_words(g, kMeteredStateTable, {kMeteredBegin, kMeteredIntro, kMeteredArrival, kMeteredFight, kMeteredWreck,
                                      kMeteredFinale, kMeteredWarpFight, kLanderUpdate});
    put_words(g, kMeteredSetupTable, {kMeteredSetup, kMeteredApproach, kMeteredTrigger});
}

struct DispatchCase {
    u8 state, sub;
    const char* called;  // the one routine that runs
};
const DispatchCase kCases[] = {
    {0, 0, "setup"}, {0, 1, "approach"}, {0, 2, "trigger"}, {1, 0, "intro"},  {2, 5, "arrival"},
    {3, 1, "fight"}, {4, 0, "wreck"},    {5, 2, "finale"},  {6, 0, "warp"},   {7, 13, "lander"},
};

TEST(MeteredObjectBehaviour, EachStateRunsItsOwnRoutineOnceAFrame)
{
    for (const DispatchCase& c : kCases) {
        SCOPED_TRACE(c.called);
        GameMachine g;
        BehaviourRunner run(g);
        put_tables(g);
        run.add_pool(kRunMainPool);
        run.set_kind(kRunMainPool, kMeteredKind, kMeteredUpdate);
        for (const Routine& r : kStateRoutines)
            run.listen(r.address, r.name);
        for (const Routine& r : kSetupRoutines)
            run.listen(r.address, r.name);
        const u32 rec = run.spawn(kRunMainPool, {.kind = kMeteredKind, .x = 100, .y = 100});
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kObjSubState, c.sub);
        // All of the record but the position the runner saves at +52 before each call.
        const auto record = [&] {
            std::string b = g.bytes(rec, kPoolMain.record_bytes);
            return b.erase(kObjPrevX, 4);
        };
        const std::string before = record();
        ASSERT_TRUE(run.run({{3, 0}})) << run.failure();
        std::vector<Routine> all(std::begin(kStateRoutines), std::end(kStateRoutines));
        all.insert(all.end(), std::begin(kSetupRoutines), std::end(kSetupRoutines));
        for (const Routine& r : all) {
                std::vector<Heard> expected;
                if (std::string(r.name) == c.called)
                    for (u32 f = 0; f < 3; ++f)
                        expected.push_back({f, {rec, 0, 0, 0}});
            EXPECT_EQ(run.heard(r.name), expected) << r.name;
        }
        EXPECT_EQ(record(), before);
    }
}

// The update's own 15 instructions less its three loads, measured as what it adds to the
// begin step it dispatches to; and both resumed after their call.
TEST(MeteredObjectBehaviour, CyclesAndResumePoints)
{
    GameMachine g;
    put_tables(g);
    for (const Routine& r : kSetupRoutines)
        g.record_calls(r.address);
    g.record_calls(kMeteredIntro);
    const u32 rec = record_of(kPoolMain, 5);
    g.time_loads(false);
    const auto cost = [&](u32 routine) {
        u64 cycles = 0;
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(g, rec + kObjState, 0);
            put_byte(g, rec + kObjSubState, 1);
            EXPECT_EQ(g.call(routine, {rec}), End::Returned);
            cycles = g.cycles();
        }
        return cycles;
    };
    EXPECT_EQ(cost(kMeteredUpdate) - cost(kMeteredBegin), instructions_of({{kMeteredUpdate, kMeteredBegin}}) - 3);
    g.time_loads(true);

    const u8 states[][2] = {{0, 2}, {1, 0}};
    const std::vector<u32> missed = check_resumes(g, {0x80125A90, 0x80125ACC}, 2, [&](size_t i) {
        put_byte(g, rec + kObjState, states[i][0]);
        put_byte(g, rec + kObjSubState, states[i][1]);
        const size_t trigger = g.calls_of(kMeteredTrigger).size(), intro = g.calls_of(kMeteredIntro).size();
        EXPECT_EQ(g.call(kMeteredUpdate, {rec}), End::Returned);
        return std::to_string(g.calls_of(kMeteredTrigger).size() - trigger) + "," +
               std::to_string(g.calls_of(kMeteredIntro).size() - intro) + "," + std::to_string(g.r[2]);
    });
    EXPECT_TRUE(missed.empty());
}

} // namespace
} // namespace gametest
