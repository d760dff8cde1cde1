// The stage list animator through the behaviours' runner: the start applying the entry's
// lists as they stand, the countdown and the phase stepping every period and wrapping at the
// phase count (a period of 0 wrapping the countdown, a count of 0 the byte, list numbers kept
// to 16 bits), an entry without lists, the release once the player is right of its x (not on
// it), the start refused while a kind-29 record of the 24-byte pool has its parameter, the
// cycles of the blocker test over an empty pool, and every block start resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/scene_marker_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindAnimator = 93;

struct Triple {
    u16 list;
    i16 dx, dy;
};

struct AnimatorStage : MarkerStage {
    explicit AnimatorStage(GameMachine& machine) : MarkerStage(machine)
    {
        g.put_word(kListAnimatorStates, kListAnimatorStart);
        g.put_word(kListAnimatorStates + 4, kListAnimatorStep);
        g.put_bytes(kPoolSmall.base, std::string(kPoolSmall.bytes(), '\0'));
        run.listen(kStageListApply, "apply");
    }
    // Entry `param`: its period, phase count and the triples from list-table index `first`.
    void entry(u8 param, u8 period, u16 phases, u16 first, const std::vector<Triple>& triples, i16 release = 1000)
    {
        const u32 e = kListAnimations + kListAnimationBytes * param;
        put_byte(g, e + kListAnimPeriod, period);
        g.put_half(e + kListAnimFirst, first);
        g.put_half(e + kListAnimEnd, static_cast<u16>(first + 3 * triples.size()));
        g.put_half(e + kListAnimPhases, phases);
        for (size_t i = 0; i < triples.size(); ++i) {
            const u32 at = kListTriples + 2 * (first + 3 * static_cast<u32>(i));
            g.put_half(at, triples[i].list);
            g.put_half(at + 2, static_cast<u16>(triples[i].dx));
            g.put_half(at + 4, static_cast<u16>(triples[i].dy));
        }
        g.put_half(kListAnimatorRelease + 2 * param, static_cast<u16>(release));
    }
};

// The calls of a run by the test's own stepping: the lists at phase 0 on the first frame,
// then every `period` frames (256 for 0) at the next phase, back to 0 at the count.
std::vector<Heard> expected_applies(const std::vector<Triple>& triples, u8 period, u16 phases, u32 frames)
{
    std::vector<Heard> out;
    const auto apply = [&](u32 frame, u32 phase) {
        for (const Triple& t : triples)
            out.push_back({frame, {static_cast<u16>(t.list + phase), static_cast<u32>(static_cast<i32>(t.dx)),
                                   static_cast<u32>(static_cast<i32>(t.dy)), 0}});
    };
    apply(0, 0);
    u32 countdown = period, phase = 0;
    for (u32 f = 1; f < frames; ++f) {
        countdown = (countdown - 1) & 0xFF;
        if (countdown != 0)
            continue;
        phase = (phase + 1) & 0xFF;
        countdown = period;
        if (phase == phases)
            phase = 0;
        apply(f, phase);
    }
    return out;
}

TEST(ListAnimatorBehaviour, AppliesItsListsAtAPhaseThatStepsEveryPeriod)
{
    struct Case {
        const char* name;
        u8 period;
        u16 phases;
        std::vector<Triple> triples;
        u32 frames;
    };
    const Case cases[] = {
        {"three lists, period 3, two phases", 3, 2, {{40, 16, -32}, {50, -8, 8}, {60, 0, 0}}, 14},
        {"period 1, phase count 1", 1, 1, {{7, 1, 2}}, 4},
        {"a count of 0 runs the byte round, list numbers in 16 bits", 1, 0, {{0xFFFE, -1, -1}}, 300},
        {"a count above 255 never matches", 1, 300, {{3, 0, 0}}, 260},
        {"period 0 wraps the countdown", 0, 3, {{9, 4, 4}}, 260},
        {"no lists: the phase still steps", 2, 3, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        AnimatorStage s(g);
        s.entry(2, c.period, c.phases, 6, c.triples);
        s.player_at(100, 40);
        const u32 rec = s.marker(kKindAnimator, kListAnimatorUpdate, 2);
        put_byte(g, rec + kObjSubState, 0x77);
        ASSERT_TRUE(s.run.run({{c.frames, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.heard("apply"), expected_applies(c.triples, c.period, c.phases, c.frames));
        EXPECT_EQ(byte_at(g, rec + kObjState), 1);
        EXPECT_EQ(byte_at(g, rec + kObjSubState), 0);
        EXPECT_EQ(byte_at(g, rec + kObjInUse), 1);
    }
    // The phase of the list-less entry: after 9 frames of period 2, four steps of three phases.
    GameMachine g;
    AnimatorStage s(g);
    s.entry(1, 2, 3, 6, {});
    const u32 rec = s.marker(kKindAnimator, kListAnimatorUpdate, 1);
    ASSERT_TRUE(s.run.run({{9, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(g, rec + kListPhase), 1);
    EXPECT_EQ(byte_at(g, rec + kListCountdown), 2);
}

// Released after the state's routine once the player's x passes the entry's release x: an
// animator spawned with the player past it applies its phase-0 lists once and goes.
TEST(ListAnimatorBehaviour, ReleasedOnceThePlayerIsRightOfItsReleaseX)
{
    for (i32 px : {499, 500, 501}) {
        SCOPED_TRACE(px);
        GameMachine g;
        AnimatorStage s(g);
        s.entry(3, 2, 2, 0, {{12, 0, 0}}, 500);
        s.player_at(px, 40);
        const u32 rec = s.marker(kKindAnimator, kListAnimatorUpdate, 3);
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        const bool released = px > 500;
        EXPECT_EQ(byte_at(g, rec + kObjInUse), released ? 0 : 1);
        EXPECT_EQ(byte_at(g, kMarkerSpawnByte), released ? 0 : 1);
        EXPECT_EQ(s.run.heard("apply").size(), released ? 1u : 2u);
    }
}

// A kind-29 record of the 24-byte pool in use with the same parameter refuses the start: freed,
// its entry left marked, nothing applied. Another kind, another parameter or a free record do
// not.
TEST(ListAnimatorBehaviour, ABlockingRecordRefusesTheStart)
{
    struct Case {
        u8 in_use, kind, param;
        u32 index;
        bool blocks;
    };
    const Case cases[] = {{1, 29, 4, 0, true}, {2, 29, 4, 31, true}, {1, 29, 5, 3, false},
                          {1, 28, 4, 3, false}, {0, 29, 4, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        GameMachine g;
        AnimatorStage s(g);
        s.entry(4, 2, 2, 0, {{12, 3, 4}});
        const u32 other = kPoolSmall.base + kPoolSmall.record_bytes * c.index;
        put_byte(g, other + kObjInUse, c.in_use);
        put_byte(g, other + kObjKind, c.kind);
        put_byte(g, other + kObjParam, c.param);
        const u32 rec = s.marker(kKindAnimator, kListAnimatorUpdate, 4);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(g, rec + kObjInUse), c.blocks ? 0 : 1);
        EXPECT_EQ(byte_at(g, kMarkerSpawnByte), 1);
        EXPECT_EQ(s.run.heard("apply").size(), c.blocks ? 0u : 1u);
    }
}

// The blocker test over an empty pool: the set-up, 32 passes of the in-use test and the next
// record, and the return of 0; loads cost nothing.
TEST(ListAnimatorBehaviour, CyclesOfTheBlockerTestOverAnEmptyPool)
{
    GameMachine g;
    AnimatorStage s(g);
    const u32 rec = s.marker(kKindAnimator, kListAnimatorUpdate, 4);
    g.time_loads(false);
    ASSERT_EQ(g.call(kListAnimatorBlocked, {rec}), End::Returned);
    ASSERT_EQ(g.call(kListAnimatorBlocked, {rec}), End::Returned);
    EXPECT_EQ(g.r[2], 0u);
    const u64 pass = instructions_of({{0x80132CFC, 0x80132D0C}, {0x80132D40, 0x80132D50}});
    EXPECT_EQ(g.cycles(), instructions_of({{0x80132CDC, 0x80132CFC}, {0x80132D50, 0x80132D58}}) + 32 * pass - 33);
}

TEST(ListAnimatorBehaviour, EveryBlockStartResumes)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        AnimatorStage s(g);
        put_byte(g, kMarkerSpawnByte, 1);
        s.entry(2, 2, 2, 6, {{40, 16, -32}, {50, -8, 8}}, i == 2 ? 50 : 1000);
        s.player_at(100, 40);
        if (i == 1) {
            put_byte(g, kPoolSmall.base + kObjInUse, 1);
            put_byte(g, kPoolSmall.base + kObjKind, 29);
            put_byte(g, kPoolSmall.base + kObjParam, 2);
        }
        const u32 rec = s.marker(kKindAnimator, kListAnimatorUpdate, 2);
        const bool ran = s.run.run({{6, 0}});
        std::string calls;
        for (const Heard& h : s.run.heard("apply"))
            calls += std::to_string(h.frame) + ":" + std::to_string(h.a[0]) + " ";
        return std::to_string(ran) + g.bytes(rec, 64) + g.bytes(kMarkerSpawnByte, 1) + calls;
    };
    std::vector<u32> starts;
    for (u32 routine : {kListAnimatorUpdate, kListAnimatorStart, kListAnimatorStepApply})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_EQ(starts.size(), 6u);
    EXPECT_EQ(check_resumes(g, starts, 3, run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
