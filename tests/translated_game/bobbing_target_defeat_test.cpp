// The bobbing target's defeat outcomes, called as its defeat calls them (once, with the
// target in a0) on pools the test fills, against the test's own random sequence and the
// game data it lays (weight rows, the debris sub-kinds): the rare kind-3 object, the
// weighted drop with its debris, the kind-1 fallback, the two fourth-pool outcomes and what
// full pools leave; and its state-4 fall through the behaviours' runner, against the
// gravity's own arithmetic, with the burst and the release request when the fuse ends.
#include <gtest/gtest.h>

#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_kind_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr i32 kTargetX = 120, kTargetY = 90;
constexpr u8 kTargetFlip = kFlipX;
constexpr u8 kTargetBank = 14;

u8 debris_sub_kind(u32 i)
{
    return static_cast<u8>(7 * i + 2);
}

struct DefeatStage {
    GameMachine g;
    u32 target = record_of(kPoolMain, 4);

    DefeatStage(u8 size, u32 seed)
    {
        for (u32 i = 0; i < 16; ++i)
            put_byte(g, kDebrisSubKinds + i, debris_sub_kind(i));
        g.put_word(kRngState, seed);
        put_byte(g, target + kObjInUse, 1);
        put_byte(g, target + kObjParam, size);
        put_byte(g, target + kObjFlip, kTargetFlip);
        g.put_word(target + kObjX, (static_cast<u32>(kTargetX) << 16) | 0x1234);
        g.put_word(target + kObjY, (static_cast<u32>(kTargetY) << 16) | 0x5678);
        g.record_calls(kSfxPlayPanned);
    }
    // Weight row `row`: entry 0 takes every roll, or none does.
    void put_row(u32 row, bool spawns)
    {
        g.put_bytes(kSpawnWeightTable + kSpawnWeights * row, std::string(spawns ? "\xFF" : "\0", 1) + std::string(5, '\0'));
    }
    std::vector<u32> sounds() const
    {
        std::vector<u32> out;
        for (const GameMachine::GuestCall& c : g.calls_of(kSfxPlayPanned)) {
            EXPECT_EQ(c.a[0], target);
            out.push_back(c.a[1]);
        }
        return out;
    }
};

// The debris records from the first effect record on, and the random numbers they draw.
void expect_debris(const DefeatStage& s, RandomSequence& rng, u8 size, u32 count, u32 free = kPoolFx.records)
{
    for (u32 i = 0; i < free; ++i) {
        const u32 e = record_of(kPoolFx, i);
        if (i >= count) {
            EXPECT_EQ(byte_at(s.g, e + kObjInUse), 0) << "effect " << i;
            continue;
        }
        const u32 r1 = static_cast<u32>(rng.next()), r2 = static_cast<u32>(rng.next());
        SCOPED_TRACE("debris " + std::to_string(i));
        EXPECT_EQ(byte_at(s.g, e + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, e + kObjKind), kDebrisFxKind);
        EXPECT_EQ(byte_at(s.g, e + kObjDrawLayer), (i & 3) + 2);
        EXPECT_EQ(byte_at(s.g, e + kObjParam), debris_sub_kind(r1 & 0x0F) & (size != 0 ? 3 : 1));
        EXPECT_EQ(s16_of(s.g, e + kObjXPixel), kTargetX + static_cast<i32>(r2 & 3) + 2 * size);
        EXPECT_EQ(s16_of(s.g, e + kObjYPixel), kTargetY + (size != 0 ? 12 : 8));
    }
}

// A seed whose first random number has (or has not) a low nibble of 0, and whose second's
// low byte is not 0 (a weight row of zeros then spawns nothing).
u32 seed_with(bool rare)
{
    for (u32 seed = 0x1000;; ++seed) {
        RandomSequence rng{seed};
        const u32 first = static_cast<u32>(rng.next()), second = static_cast<u32>(rng.next());
        if (((first & 0x0F) == 0) == rare && (second & 0xFF) != 0)
            return seed;
    }
}

struct RollCase {
    const char* name;
    u8 size;
    bool rare, row_spawns;
    u32 free_effects;   // effect records left free
    u8 main_kind;       // 0: no main-pool object
    bool drop;
    std::vector<u32> sounds;
};
const RollCase kRollCases[] = {
    {"size 0 with a drop: debris and sound 39", 0, false, true, 128, 0, true, {kSfxDefeatDrop}},
    {"size 0 never takes the rare branch", 0, true, true, 128, 0, true, {kSfxDefeatDrop}},
    {"size 0 whose roll makes nothing: silent", 0, false, false, 128, 0, false, {}},
    {"size 1 with a low nibble of 0: kind 3 below", 1, true, true, 128, kDropKindRare, false, {kSfxDefeatMain}},
    {"size 1 whose roll makes nothing: kind 1 below", 1, false, false, 128, kDropKindFallback, false,
     {kSfxDefeatMain}},
    {"size 1 with a drop and 20 effect records free", 1, false, true, 20, 0, true, {kSfxDefeatDrop}},
    {"size 2 with a drop: 96 debris", 2, false, true, 128, 0, true, {kSfxDefeatDrop}},
};

TEST(BobbingTargetBehaviour, DropRollOutcomes)
{
    for (const RollCase& c : kRollCases) {
        SCOPED_TRACE(c.name);
        const u32 seed = seed_with(c.rare);
        DefeatStage s(c.size, seed);
        s.put_row(c.size + 2u, c.row_spawns);
        for (u32 i = c.free_effects; i < kPoolFx.records; ++i)
            put_byte(s.g, record_of(kPoolFx, kPoolFx.records - 1 - (i - c.free_effects)), 1);
        ASSERT_EQ(s.g.call(kDefeatDropRoll, {s.target}), End::Returned);
        EXPECT_EQ(s.sounds(), c.sounds);
        RandomSequence rng{seed};
        rng.next();
        const bool rolled = !(c.rare && c.size != 0);
        if (rolled)
            rng.next();
        // The main-pool object: the first record, 24 pixels under the target, its facing.
        const u32 m = record_of(kPoolMain, 0);
        EXPECT_EQ(byte_at(s.g, m + kObjInUse), c.main_kind != 0 ? 1 : 0);
        if (c.main_kind != 0) {
            EXPECT_EQ(byte_at(s.g, m + kObjKind), c.main_kind);
            EXPECT_EQ(byte_at(s.g, m + kObjParam), 0);
            EXPECT_EQ(byte_at(s.g, m + kObjFlip), kTargetFlip);
            EXPECT_EQ(s16_of(s.g, m + kObjXPixel), kTargetX);
            EXPECT_EQ(s16_of(s.g, m + kObjYPixel), kTargetY + kDropBelow);
        }
        const u32 d = record_of(kPoolP4, 0);
        EXPECT_EQ(byte_at(s.g, d + kObjInUse), c.drop ? 1 : 0);
        if (c.drop) {
            EXPECT_EQ(s16_of(s.g, d + kObjXPixel), kTargetX);
            EXPECT_EQ(s16_of(s.g, d + kObjYPixel), kTargetY);
            const u32 wanted = (c.size + 1u) * kDebrisPerSize;
            const u32 made = std::min(wanted, c.free_effects);
            expect_debris(s, rng, c.size, made, c.free_effects);
        } else {
            expect_debris(s, rng, c.size, 0, c.free_effects);
        }
        // Every random number drawn is accounted for: the state is the oracle's.
        EXPECT_EQ(s.g.word(kRngState), rng.state);
    }
}

struct FourthCase {
    const char* name;
    u32 routine;
    bool pool_full;
    u8 kind, param;
    bool debris;
    std::vector<u32> sounds;
};
const FourthCase kFourthCases[] = {
    {"variant 1: kind 14", kDefeatSpawnKind14, false, kFourthKind14, 0, false, {kSfxDefeatDrop}},
    {"variant 1, fourth pool full: nothing, no sound", kDefeatSpawnKind14, true, 0, 0, false, {}},
    {"variant 2: spawn byte 5 and debris", kDefeatDrop5Debris, false, 0, kFourthDropParam, true, {kSfxDefeatDrop}},
    {"variant 2, fourth pool full: debris only", kDefeatDrop5Debris, true, 0, 0, true, {}},
};

TEST(BobbingTargetBehaviour, FourthPoolOutcomes)
{
    for (const FourthCase& c : kFourthCases) {
        SCOPED_TRACE(c.name);
        const u32 seed = 0x00BEEF01;
        DefeatStage s(1, seed);
        if (c.pool_full)
            for (u32 i = 0; i < kPoolP4.records; ++i)
                put_byte(s.g, record_of(kPoolP4, i), 1);
        ASSERT_EQ(s.g.call(c.routine, {s.target}), End::Returned);
        EXPECT_EQ(s.sounds(), c.sounds);
        if (!c.pool_full) {
            const u32 d = record_of(kPoolP4, 0);
            EXPECT_EQ(byte_at(s.g, d + kObjInUse), 1);
            EXPECT_EQ(byte_at(s.g, d + kObjKind), c.kind);
            EXPECT_EQ(byte_at(s.g, d + kObjParam), c.param);
            EXPECT_EQ(s16_of(s.g, d + kObjXPixel), kTargetX);
            EXPECT_EQ(s16_of(s.g, d + kObjYPixel), kTargetY);
            EXPECT_EQ(byte_at(s.g, record_of(kPoolP4, 1)), 0);
        }
        RandomSequence rng{seed};
        expect_debris(s, rng, 1, c.debris ? 64 : 0);
        EXPECT_EQ(s.g.word(kRngState), rng.state);
        // The target itself keeps its state and is not released.
        EXPECT_EQ(byte_at(s.g, s.target + kObjInUse), 1);
    }
}

// ---- The fall (state 4) ----
struct FallCase {
    const char* name;
    u8 fuse;
    u32 burst;  // the frame of the burst
};
const FallCase kFallCases[] = {
    {"the defeat's fuse of 60: the 60th frame", 60, 59},
    {"a fuse of 1 bursts on the first frame", 1, 0},
    {"a fuse of 0 wraps: the 256th frame", 0, 255},
};

TEST(BobbingTargetBehaviour, FallsAndBurstsWhenTheFuseEnds)
{
    for (const FallCase& c : kFallCases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        BehaviourRunner run(g);
        put_camera(g, 0, 0);
        put_bank(g, kTargetBank, {held_animation(kTargetBank, 3)});
        run.add_pool(kRunMainPool);
        run.set_kind(kRunMainPool, 9, kBobbingTargetFall);
        run.listen(kFxBurstRandom, "burst");
        const u32 t = run.spawn(kRunMainPool, {.kind = 9, .x = kTargetX, .y = kTargetY});
        put_byte(g, t + kObjAnimBank, kTargetBank);
        ASSERT_EQ(g.call(kObjAnimSet, {t, 3}), End::Returned);
        put_byte(g, t + kObjState, 4);
        g.put_word(t + kObjVy, 0x20000);
        g.put_word(t + kObjAy, 0xE00);
        g.put_word(t + kObjVx, 0xFFFF8000);
        put_byte(g, t + kObjFuse, c.fuse);
        run.watch(t, {kFieldXFixed, kFieldYFixed, kFieldVy, {"release", kObjReleaseRequest, 1, false}});
        const u32 frames = c.burst + 4;
        ASSERT_TRUE(run.run({{frames, 0}})) << run.failure();
        i64 x = i64{kTargetX} << 16, y = i64{kTargetY} << 16, vy = 0x20000;
        for (u32 f = 0; f < frames; ++f) {
            vy -= 0xE00;
            x -= 0x8000;
            y -= vy;
            ASSERT_EQ(run.value(f, t, "y16"), y) << "frame " << f;
            ASSERT_EQ(run.value(f, t, "x16"), x) << "frame " << f;
        }
        const Changes release = c.burst == 0 ? Changes{{0, 1}} : Changes{{0, 0}, {c.burst, 1}};
        EXPECT_EQ(run.changes(t, "release"), release);
        EXPECT_EQ(two_arguments(run.heard("burst")), (std::vector<FirstTwo>{{c.burst, t, 0}}));
        // One effect of kind 0 where the target stood in the burst's frame.
        const u32 e = record_of(kPoolFx, 0);
        EXPECT_EQ(byte_at(g, e + kObjInUse), 1);
        EXPECT_EQ(byte_at(g, e + kObjKind), 0);
        EXPECT_EQ(s16_of(g, e + kObjXPixel), static_cast<i32>(run.value(c.burst, t, "x16") >> 16));
        EXPECT_EQ(s16_of(g, e + kObjYPixel), static_cast<i32>(run.value(c.burst, t, "y16") >> 16));
        EXPECT_EQ(byte_at(g, record_of(kPoolFx, 1)), 0);
    }
}

// The drop roll resumed at each of its block starts leaves what it leaves without.
TEST(BobbingTargetBehaviour, DropRollResumedAtEachBlockStart)
{
    struct Run {
        u8 size;
        bool rare, spawns;
    } const runs[] = {{1, true, false}, {1, false, true}, {1, false, false}, {0, false, false}};
    DefeatStage s(0, 0);
    const std::vector<u32> missed = check_resumes(
        s.g, {0x80124360, 0x80124384, 0x801243B0, 0x801243C0, 0x801243E4, 0x8012442C}, 4, [&](size_t i) {
            s.g.put_bytes(kPoolMain.base, std::string(kPoolMain.bytes(), '\0'));
            s.g.put_bytes(kPoolP4.base, std::string(kPoolP4.bytes(), '\0'));
            s.g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
            put_byte(s.g, s.target + kObjInUse, 1);
            put_byte(s.g, s.target + kObjParam, runs[i].size);
            s.g.put_word(kRngState, seed_with(runs[i].rare));
            s.put_row(runs[i].size + 2u, runs[i].spawns);
            EXPECT_EQ(s.g.call(kDefeatDropRoll, {s.target}), End::Returned);
            return s.g.bytes(kPoolMain.base, kPoolMain.bytes()) + s.g.bytes(kPoolP4.base, kPoolP4.bytes()) +
                   s.g.bytes(kPoolFx.base, kPoolFx.bytes()) + s.g.bytes(kRngState, 4);
        });
    EXPECT_TRUE(missed.empty()) << missed.size();
}

} // namespace
} // namespace gametest
