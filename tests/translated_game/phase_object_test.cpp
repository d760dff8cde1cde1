// The phase-driven object run frame by frame through its dispatcher, the routines of later
// areas stood in (the player's release and state 4, the music request, the sound voice): what
// each call does and on which call, counted from the object's countdowns (1, 30, 180, 240), the
// rings of 16 effects, the stage and parameter variants, and full pools skipping spawns.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
const u32 kObject = record_of(kPoolMain, 4);
constexpr u8 kKind = 33;

struct PhaseRun {
    GameMachine g;
    std::vector<u8> in_use_at_state4;

    explicit PhaseRun(u8 param, u8 stage = 2)
    {
        g.put_word(kPhaseRoutines, kObjPhase0);
        g.put_word(kPhaseRoutines + 4, kObjPhase1);
        g.put_word(kPhaseRoutines + 8, kObjPhase2);
        g.record_calls(kSfxVoiceAlloc);
        g.record_calls(kPlayerRelease);
        g.record_calls(kBgmRequest);
        g.record_calls(kPlayerToState4, 0, 0, [this](CPUState*) { in_use_at_state4.push_back(byte_at(g, kObject)); });
        put_byte(g, kStageIndex, stage);
        g.put_bytes(kObject, std::string(96, '\0'));
        put_byte(g, kObject + kObjInUse, 1);
        put_byte(g, kObject + kObjKind, kKind);
        put_byte(g, kObject + kObjParam, param);
        g.put_word(kObject + kObjX, 0x01234567);
        g.put_word(kObject + kObjY, 0x00890ABC);
    }
    void frame()
    {
        ASSERT_EQ(g.call(kObjPhaseDispatch, {kObject}), End::Returned);
    }
    u8 phase() const { return byte_at(g, kObject + kObjByte3); }
    u8 step() const { return byte_at(g, kObject + kObjByte4); }
    u8 countdown() const { return byte_at(g, kObject + kObjCountdown); }
    // The effect records of kind 50 in use, by their parameter.
    std::vector<u8> ring_params() const
    {
        std::vector<u8> out;
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 rec = record_of(kPoolFx, i);
            if (byte_at(g, rec) == 1 && byte_at(g, rec + kObjKind) == kKindPhaseRing) {
                out.push_back(byte_at(g, rec + kObjParam));
                EXPECT_EQ(g.word(rec + kObjX), 0x01234567u);
                EXPECT_EQ(g.word(rec + kObjY), 0x00890ABCu);
            }
        }
        return out;
    }
};

// Phase, step, countdown.
using State = std::array<u32, 3>;
State state(const PhaseRun& run)
{
    return {run.phase(), run.step(), run.countdown()};
}

std::vector<u8> indices(u8 from, u8 to)
{
    std::vector<u8> out;
    for (u32 i = from; i < to; ++i)
        out.push_back(static_cast<u8>(i));
    return out;
}

TEST(PhaseObject, TheDispatcherCallsThePhasesRoutine)
{
    for (u8 phase : {0, 1, 2}) {
        GameMachine g;
        const u32 routines[] = {kObjPhase0, kObjPhase1, kObjPhase2};
        for (u32 i = 0; i < 3; ++i) {
            g.put_word(kPhaseRoutines + 4 * i, routines[i]);
            g.record_calls(routines[i], 0, 0x100 + i);
        }
        put_byte(g, kObject + kObjByte3, phase);
        ASSERT_EQ(g.call(kObjPhaseDispatch, {kObject}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0x100u + phase);
        for (u32 i = 0; i < 3; ++i)
            ASSERT_EQ(g.calls_of(routines[i]).size(), i == phase ? 1u : 0u) << int(phase);
        EXPECT_EQ(g.calls_of(routines[phase])[0].a[0], kObject);
    }
}

TEST(PhaseObject, TheSequenceRunsOnItsCountdowns)
{
    PhaseRun run(0x00);
    run.frame();  // call 1: phase 0
    EXPECT_EQ(run.g.r[kV0], 1u);
    const auto sounds = run.g.m.calls_to(kSfxPlayPanned);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].a[0], kObject);
    EXPECT_EQ(sounds[0].a[1], kPhaseSound);
    EXPECT_EQ(byte_at(run.g, kPoolP4.base + kObjKind), kKindPhaseMark);
    EXPECT_EQ(run.g.word(kPoolP4.base + kObjX), 0x01234567u);
    EXPECT_EQ(run.g.calls_of(kPlayerRelease).size(), 0u);
    EXPECT_EQ(state(run), (State{1, 0, 1}));
    run.frame();  // call 2: the first ring
    EXPECT_EQ(run.ring_params(), indices(0, 16));
    EXPECT_EQ(state(run), (State{1, 1, 30}));
    for (int call = 3; call < 32; ++call)
        run.frame();
    EXPECT_EQ(run.ring_params().size(), 16u);
    run.frame();  // call 32: the second ring, then phase 2
    std::vector<u8> both = indices(0, 16);
    both.insert(both.end(), both.begin(), both.end());
    EXPECT_EQ(run.ring_params(), both);
    EXPECT_EQ(state(run), (State{2, 0, 180}));
    for (int call = 33; call < 212; ++call)
        run.frame();
    EXPECT_EQ(run.g.calls_of(kBgmRequest).size(), 0u);
    run.frame();  // call 212: the music
    ASSERT_EQ(run.g.calls_of(kBgmRequest).size(), 1u);
    EXPECT_EQ(run.g.calls_of(kBgmRequest)[0].a[0], kPhaseMusic);
    EXPECT_EQ(run.step(), 1);
    // While it loads, nothing: no limit.
    put_byte(run.g, kBgmLoadPending, 1);
    for (int call = 0; call < 300; ++call)
        run.frame();
    EXPECT_EQ(state(run), (State{2, 1, 0}));
    put_byte(run.g, kBgmLoadPending, 0);
    put_byte(run.g, kPhaseEndFlag, 0x77);
    put_byte(run.g, kPhaseEndClear, 0x77);
    run.frame();  // loaded: 240 frames from here
    EXPECT_EQ(state(run), (State{2, 2, 240}));
    for (int call = 1; call < 240; ++call)
        run.frame();
    EXPECT_EQ(run.g.calls_of(kPlayerToState4).size(), 0u);
    EXPECT_EQ(byte_at(run.g, kObject), 1);
    run.frame();  // the end
    EXPECT_EQ(run.in_use_at_state4, std::vector<u8>{1}) << "the player's state 4 before the object is freed";
    EXPECT_EQ(byte_at(run.g, kObject), 0);
    EXPECT_EQ(byte_at(run.g, kPhaseEndFlag), 1);
    EXPECT_EQ(byte_at(run.g, kPhaseEndClear), 0);
    EXPECT_EQ(run.g.word(kStack - 24 + 16), kSentinel) << "ra kept in the dispatcher's frame";
    EXPECT_EQ(run.g.word(kStack - 48 + 20), 0x80109988u) << "ra kept in phase 2's frame";
    EXPECT_EQ(run.g.calls_of(kPlayerRelease).size(), 0u);
}

TEST(PhaseObject, TheShortVariantFlagsItsKindReleasesThePlayerAndEndsAfterTheRings)
{
    struct Case {
        std::vector<u8> flag_kinds;
        u8 bits;
        u32 kind_zero_records;
    } cases[] = {
        {{1, 2, kKind, 4, 5, kKind, 7, 8}, 0x24, 2},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0x00, 0},
        {{kKind, 0, 0, 0, 0, 0, 0, kKind}, 0x81, 2},
    };
    for (const Case& c : cases) {
        PhaseRun run(0x80);
        run.g.put_bytes(kFlagKindTable, std::string(c.flag_kinds.begin(), c.flag_kinds.end()));
        put_byte(run.g, kKindFlagBits, 0x10);
        run.g.put_bytes(kPhaseSceneBytes, "\xEE\xEE\xEE\xEE");
        run.frame();
        EXPECT_EQ(byte_at(run.g, kKindFlagBits), 0x10 | c.bits);
        EXPECT_EQ(run.g.calls_of(kPlayerRelease).size(), 1u);
        EXPECT_EQ(run.g.bytes(kPhaseSceneBytes, 4), std::string("\0\0\0\xEE", 4));
        // The kind-47 mark first, then the kind-0 records with parameter 1.
        EXPECT_EQ(byte_at(run.g, kPoolP4.base + kObjKind), kKindPhaseMark);
        for (u32 i = 1; i <= 3; ++i) {
            const u32 rec = record_of(kPoolP4, i);
            const bool made = i <= c.kind_zero_records;
            EXPECT_EQ(byte_at(run.g, rec), made ? 1 : 0) << i;
            if (made) {
                EXPECT_EQ(byte_at(run.g, rec + kObjParam), 1);
                EXPECT_EQ(run.g.half(rec + kObjXPixel), 0x0123);
            }
        }
        for (int call = 2; call < 32; ++call)
            run.frame();
        EXPECT_EQ(byte_at(run.g, kObject), 1);
        run.frame();  // call 32: the second ring and the object freed
        EXPECT_EQ(run.ring_params().size(), 32u);
        EXPECT_EQ(byte_at(run.g, kObject), 0);
        EXPECT_EQ(run.phase(), 0);
    }
}

TEST(PhaseObject, TheMarkOnlyOnStagesOneToFour)
{
    for (u8 stage : {0, 1, 4, 5, 255}) {
        PhaseRun run(0x00, stage);
        run.frame();
        EXPECT_EQ(byte_at(run.g, kPoolP4.base), stage >= 1 && stage <= 4 ? 1 : 0) << int(stage);
        EXPECT_EQ(run.g.m.calls_to(kSfxPlayPanned).size(), 1u) << int(stage);
    }
}

TEST(PhaseObject, FiveFreeEffectRecordsTakeRingIndicesZeroToFour)
{
    PhaseRun run(0x00);
    for (u32 i = 0; i < kPoolFx.records; ++i)
        put_byte(run.g, record_of(kPoolFx, i), i < 5 ? 0 : 1);
    run.frame();
    run.frame();
    EXPECT_EQ(run.ring_params(), indices(0, 5));
    EXPECT_EQ(state(run), (State{1, 1, 30}));
}

TEST(PhaseObject, AFullFourthPoolSkipsTheMarkAndThePhaseGoesOn)
{
    PhaseRun full(0x00);
    for (u32 i = 0; i < kPoolP4.records; ++i)
        put_byte(full.g, record_of(kPoolP4, i), 1);
    const std::string pool = full.g.bytes(kPoolP4.base, kPoolP4.bytes());
    full.frame();
    EXPECT_EQ(full.g.bytes(kPoolP4.base, kPoolP4.bytes()), pool);
    EXPECT_EQ(full.phase(), 1);
}

TEST(PhaseObject, ACountdownOfZeroWrapsTo255)
{
    PhaseRun run(0x00);
    put_byte(run.g, kObject + kObjByte3, 1);
    for (int call = 1; call < 256; ++call)
        run.frame();
    EXPECT_EQ(run.ring_params().size(), 0u);
    run.frame();  // 256 calls: 255 after the wrap
    EXPECT_EQ(run.ring_params().size(), 16u);
}

TEST(PhaseObject, AStepPastTwoDoesNothing)
{
    for (u8 step : {3, 200}) {
        PhaseRun idle(0x00);
        put_byte(idle.g, kObject + kObjByte3, 2);
        put_byte(idle.g, kObject + kObjByte4, step);
        put_byte(idle.g, kObject + kObjCountdown, 1);
        const std::string before = idle.g.bytes(kObject, 96);
        for (int call = 0; call < 3; ++call)
            idle.frame();
        EXPECT_EQ(idle.g.bytes(kObject, 96), before) << int(step);
        EXPECT_EQ(idle.g.calls_of(kBgmRequest).size(), 0u);
    }
}

TEST(PhaseObject, ThePhasesResumedAtEachBlockStart)
{
    PhaseRun run(0x80);
    run.g.put_bytes(kFlagKindTable, std::string{kKind, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        u8 phase, step, countdown, param;
    } cases[] = {{0, 0, 0, 0x80}, {1, 0, 1, 0}, {1, 1, 1, 0x80}, {1, 1, 1, 0}, {2, 0, 1, 0}, {2, 1, 0, 0},
                 {2, 2, 1, 0}, {2, 2, 5, 0}};
    const auto run_case = [&](size_t i) {
        const Case& c = cases[i];
        run.g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        run.g.put_bytes(kPoolP4.base, std::string(kPoolP4.bytes(), '\0'));
        put_byte(run.g, kKindFlagBits, 0);
        put_byte(run.g, kObject + kObjInUse, 1);
        put_byte(run.g, kObject + kObjByte3, c.phase);
        put_byte(run.g, kObject + kObjByte4, c.step);
        put_byte(run.g, kObject + kObjCountdown, c.countdown);
        put_byte(run.g, kObject + kObjParam, c.param);
        run.g.forget_calls();
        EXPECT_EQ(run.g.call(kObjPhaseDispatch, {kObject}), End::Returned);
        return run.g.bytes(kObject, 96) + run.g.bytes(kPoolFx.base, 17 * 64) + run.g.bytes(kPoolP4.base, 160) +
               run.g.bytes(kKindFlagBits, 1) + std::to_string(run.g.calls_of(kBgmRequest).size());
    };
    const std::vector<u32> starts{0x80109988, 0x801099C0, 0x801099DC, 0x80109A48, 0x80109A74,
                                  0x80109B0C, 0x80109B90, 0x80109C30, 0x80109C98};
    EXPECT_EQ(check_resumes(run.g, starts, std::size(cases), run_case), std::vector<u32>{});
}

} // namespace
