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

State state_of(const GameMachine& g)
{
    return {byte_at(g, kObject + kObjByte3), byte_at(g, kObject + kObjByte4), byte_at(g, kObject + kObjCountdown)};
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

// Phase 0 in guest cycles with its callees stood in (at no cost) and loads untimed: the frame
// and the sound's call (0x80109998 to 0x801099C0), the stage's read and test (to 0x801099D4),
// on stages 1 to 4 the allocation's call and test (to 0x801099E4) and with a record its marking
// and the position's copy (to 0x80109A0C, loads x and y), the parameter's read and test (to
// 0x80109A1C); for bit 7 the index set (to 0x80109A28), eight passes of the kind's compare (to
// 0x80109A3C, loads the kind and the table byte) with, on a match, the spawn's call (to
// 0x80109A48) and the bit's or (to 0x80109A5C, loads the bits), and the index's step and test
// (to 0x80109A6C), then the release's call and the three stores (to 0x80109A88); last the phase's
// stores and the close (to 0x80109AC8, loads ra and s0-s3).
TEST(PhaseObject, PhaseZerosPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        u8 stage, param;
        bool record; // obj_alloc_p4 hands one out
        u32 matches; // table entries equal to the kind
    } cases[] = {
        {"stage 0, no bit 7", 0, 0x00, true, 0},
        {"stage 3 with a record, no bit 7", 3, 0x7F, true, 0},
        {"stage 3, the pool full, bit 7, no match", 3, 0x80, false, 0},
        {"stage 1 with a record, bit 7, three matches", 1, 0x80, true, 3},
        {"stage 4, bit 7, every entry a match", 4, 0xC1, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        g.time_loads(false);
        const u32 mark = record_of(kPoolP4, 2);
        for (const u32 callee : {kSfxPlayPanned, kP4SpawnAt, kPlayerRelease})
            g.record_calls(callee, 0, 0x5A);
        g.record_calls(kObjAllocP4, 0, c.record ? mark : 0);
        g.put_bytes(kObject, std::string(96, '\x11'));
        put_byte(g, kObject + kObjKind, kKind);
        put_byte(g, kObject + kObjParam, c.param);
        g.put_word(kObject + kObjX, 0x01234567);
        g.put_word(kObject + kObjY, 0x00890ABC);
        put_byte(g, kStageIndex, c.stage);
        std::string table(8, '\x01');
        std::vector<u32> matched;
        for (u32 i = 0; i < c.matches; ++i) {
            const u32 at = c.matches == 8 ? i : 2 * i + 1;
            table[at] = static_cast<char>(kKind);
            matched.push_back(at);
        }
        g.put_bytes(kFlagKindTable, table);
        for (int run = 0; run < 2; ++run) { // the second once the cache holds the path
            g.forget_calls();
            g.put_bytes(mark, std::string(96, '\0'));
            put_byte(g, kKindFlagBits, 0x40);
            g.put_bytes(kPhaseSceneBytes, "\xEE\xEE\xEE\xEE");
            ASSERT_EQ(g.call(kObjPhase0, {kObject}), End::Returned);
        }
        const bool marks = c.stage >= 1 && c.stage <= 4;
        const bool bit7 = (c.param & 0x80) != 0;
        u64 want = instructions_of({{kObjPhase0, 0x801099D4}}) - 1;
        if (marks)
            want += instructions_of({{0x801099D4, 0x801099E4}});
        if (marks && c.record)
            want += instructions_of({{0x801099E4, 0x80109A0C}}) - 2;
        want += instructions_of({{0x80109A0C, 0x80109A1C}}) - 1;
        if (bit7) {
            want += instructions_of({{0x80109A1C, 0x80109A28}});
            want += 8 * (instructions_of({{0x80109A28, 0x80109A3C}}) - 2 + instructions_of({{0x80109A5C, 0x80109A6C}}));
            want += c.matches * (instructions_of({{0x80109A3C, 0x80109A5C}}) - 1);
            want += instructions_of({{0x80109A6C, 0x80109A88}});
        }
        want += instructions_of({{0x80109A88, 0x80109AC8}}) - 5;
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.r[kV0], 1u);
        ASSERT_EQ(g.calls_of(kSfxPlayPanned).size(), 1u);
        EXPECT_EQ(g.calls_of(kSfxPlayPanned)[0].a[0], kObject);
        EXPECT_EQ(g.calls_of(kSfxPlayPanned)[0].a[1], kPhaseSound);
        EXPECT_EQ(g.calls_of(kObjAllocP4).size(), marks ? 1u : 0u);
        const bool marked = marks && c.record;
        EXPECT_EQ(byte_at(g, mark + kObjInUse), marked ? 1 : 0);
        EXPECT_EQ(byte_at(g, mark + kObjKind), marked ? kKindPhaseMark : 0);
        EXPECT_EQ(g.word(mark + kObjX), marked ? 0x01234567u : 0u);
        EXPECT_EQ(g.word(mark + kObjY), marked ? 0x00890ABCu : 0u);
        ASSERT_EQ(g.calls_of(kP4SpawnAt).size(), bit7 ? c.matches : 0u);
        u8 bits = 0x40;
        for (u32 i = 0; i < g.calls_of(kP4SpawnAt).size(); ++i) {
            EXPECT_EQ(g.calls_of(kP4SpawnAt)[i].a[0], kObject);
            EXPECT_EQ(g.calls_of(kP4SpawnAt)[i].a[1], 1u);
            bits |= static_cast<u8>(1u << matched[i]);
        }
        EXPECT_EQ(byte_at(g, kKindFlagBits), bits);
        EXPECT_EQ(g.calls_of(kPlayerRelease).size(), bit7 ? 1u : 0u);
        EXPECT_EQ(g.bytes(kPhaseSceneBytes, 4), bit7 ? std::string("\0\0\0\xEE", 4) : std::string(4, '\xEE'));
        EXPECT_EQ(state_of(g), (State{1, 0, 1}));
    }
}

// Phase 1 in guest cycles (callees stood in at no cost, loads untimed): the frame and the
// countdown's step and test (0x80109AC8 to 0x80109B00, loads the countdown), and when it is not
// 0 the close (0x80109BA8 on, loads ra and s0-s3); else the index set (to 0x80109B04), sixteen
// passes of the allocation's call and test (to 0x80109B14) with, for a record, its marking, the
// index and the position (to 0x80109B40, loads x and y), and the index's step and test (to
// 0x80109B50); then the step's read and test (to 0x80109B60) and the way out it gives: step 0
// the second ring's wait (to 0x80109B78); else the parameter's read and test (to 0x80109B88) and
// bit 7's free (to 0x80109B98) or phase 2's stores (to 0x80109BA8).
TEST(PhaseObject, PhaseOnesPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        u8 countdown, step, param;
        u32 records; // the effect records the pool hands out, then none
        State after;
        bool freed;
    } cases[] = {
        {"counting down", 5, 0, 0x00, 16, {1, 0, 4}, false},
        {"the first ring", 1, 0, 0x00, 16, {1, 1, 30}, false},
        {"the second ring, bit 7: freed", 1, 1, 0x80, 16, {1, 1, 0}, false},
        {"the second ring: on to phase 2", 1, 1, 0x00, 16, {2, 0, 180}, false},
        {"five records, then the pool full", 1, 0, 0x00, 5, {1, 1, 30}, false},
        {"the pool full at once", 1, 7, 0x7F, 0, {2, 0, 180}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        g.time_loads(false);
        u32 handed = 0, limit = 0;
        g.record_calls(kObjAllocFx, 0, 0, [&](CPUState* ctx) {
            ctx->gpr[2] = handed < limit ? record_of(kPoolFx, handed) : 0;
            handed += handed < limit ? 1 : 0;
        });
        g.record_calls(kObjFree);
        for (int run = 0; run < 2; ++run) { // the second once the cache holds the path
            g.forget_calls();
            handed = 0;
            limit = c.records;
            g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
            g.put_bytes(kObject, std::string(96, '\0'));
            put_byte(g, kObject + kObjInUse, 1);
            put_byte(g, kObject + kObjByte3, 1);
            put_byte(g, kObject + kObjByte4, c.step);
            put_byte(g, kObject + kObjCountdown, c.countdown);
            put_byte(g, kObject + kObjParam, c.param);
            g.put_word(kObject + kObjX, 0x01234567);
            g.put_word(kObject + kObjY, 0x00890ABC);
            ASSERT_EQ(g.call(kObjPhase1, {kObject}), End::Returned);
        }
        const bool ring = c.countdown == 1;
        u64 want = instructions_of({{kObjPhase1, 0x80109B00}}) - 1 + instructions_of({{0x80109BA8, 0x80109BC8}}) - 5;
        if (ring) {
            want += instructions_of({{0x80109B00, 0x80109B04}});
            want += 16 * (instructions_of({{0x80109B04, 0x80109B14}}) + instructions_of({{0x80109B40, 0x80109B50}}));
            want += c.records * (instructions_of({{0x80109B14, 0x80109B40}}) - 2);
            want += instructions_of({{0x80109B50, 0x80109B60}}) - 1;
            if (c.step == 0)
                want += instructions_of({{0x80109B60, 0x80109B78}});
            else if (c.param & 0x80)
                want += instructions_of({{0x80109B78, 0x80109B98}}) - 1;
            else
                want += instructions_of({{0x80109B78, 0x80109B88}}) - 1 + instructions_of({{0x80109B98, 0x80109BA8}});
        }
        EXPECT_EQ(g.cycles(), want);
        EXPECT_EQ(g.calls_of(kObjAllocFx).size(), ring ? 16u : 0u);
        for (u32 i = 0; i < kPoolFx.records; ++i) {
            const u32 rec = record_of(kPoolFx, i);
            const bool made = ring && i < c.records;
            EXPECT_EQ(byte_at(g, rec + kObjInUse), made ? 1 : 0) << i;
            EXPECT_EQ(byte_at(g, rec + kObjKind), made ? kKindPhaseRing : 0) << i;
            EXPECT_EQ(byte_at(g, rec + kObjParam), made ? i : 0) << i;
            EXPECT_EQ(g.word(rec + kObjX), made ? 0x01234567u : 0u) << i;
            EXPECT_EQ(g.word(rec + kObjY), made ? 0x00890ABCu : 0u) << i;
        }
        const bool frees = ring && c.step != 0 && (c.param & 0x80);
        ASSERT_EQ(g.calls_of(kObjFree).size(), frees ? 1u : 0u);
        if (frees) {
            EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], kObject);
        }
        EXPECT_EQ(state_of(g), c.after); // obj_free stood in: the record as the phase left it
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
