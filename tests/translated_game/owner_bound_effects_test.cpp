// The owner-bound effect (kind 42) through the behaviours' runner on the effect pool, its
// state and set-up words and its variant entries laid by the test: the first frame's look and
// set-ups (a phase-locked start, a companion run in the same pass, a velocity or a layer from
// a table, a random hop), state 1's loop until its kind-58 owner lets go, states 2 and 3 with
// their closing animations and successors, state 4's scatter, the two falling pieces landing
// on a floor of the test's map, and the owner tests of states 6-8. Frames, positions and
// records are worked out here from the rules, the test's scripts and the random rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/effect_pool_stage.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/owner_bound_effect_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kSlot109 = 0x3A40;
constexpr u8 kPalette109 = 0x2B;
// The owner: a record outside the main pool, so that the scatter's allocations never meet it.
constexpr u32 kOwner = kPoolP2.base + 96 * 5;
// Other kinds in the effect pool (the kind-6 effect state 4 makes, records a case fills the
// pool with): a recording double.
constexpr u8 kOtherKind = 1;
constexpr u32 kOtherFx = 0x80050000;
constexpr i32 kFloorY = 192;                      // the test map's floor: tile row 12 and down
constexpr u8 kFloorAttr = 5;

struct Variant {
    u8 anim, layer, state, setup;
};
// The test's own variant entries (at most 16 lie before the velocity table).
constexpr Variant kVariants[] = {
    {1, 4, 1, 255},   // 0: state 1, loop 8 / close 9
    {2, 5, 2, 255},   // 1: state 2 (owner variant 1), closes with 14
    {3, 6, 1, 255},   // 2: state 1, loop 11 / close 12
    {4, 3, 4, 2},     // 3: state 4, velocity set-up
    {5, 7, 3, 255},   // 4: state 3, the companion's variant: 22, then 24
    {7, 2, 5, 255},   // 5: state 5
    {10, 0, 6, 0},    // 6: state 6, phase-locked start
    {13, 2, 8, 3},    // 7: state 8, its layer byte the table index
    {14, 5, 9, 255},  // 8: state 9, the successors' variant
    {15, 3, 7, 255},  // 9: state 7
    {16, 1, 3, 255},  // 10: state 3: 23, then 12
    {1, 2, 0, 4},     // 11: working state 0: the hop again every frame
    {18, 4, 8, 255},  // 12: state 8 with its own +58
    {3, 6, 2, 1},     // 13: state 2 with a companion
    {4, 8, 4, 4},     // 14: state 4 with a hop
    {5, 1, 6, 255},   // 15: state 6
};
// Velocity entries (1/256 pixels) by +58, and state 8's entries: 0, 2 and 3 as the game has
// them, entry 1 the test's own.
constexpr i16 kVelocities[][2] = {{0x180, 0x300}, {-0x200, 0x100}, {0x7FFF, -0x8000}, {0, 0}, {-1, 1}};
constexpr u8 kTriples[][4] = {{34, 35, 0, 6}, {36, 37, 2, 9}, {22, 24, 1, 4}, {23, 12, 1, 4}};
constexpr u8 kScatterVariants[8] = {0, 4, 0, 5, 9, 10, 11, 12};

// Script lengths in one-tick entries (the last end-marked); frame values 16 x animation + entry.
u32 length_of(u8 anim)
{
    switch (anim) {
    case 8: case 11: return 4;
    case 0: case 9: case 12: case 24: case 27: case 29: case 32: case 35: case 37: return 2;
    default: return 3;
    }
}
u16 frame_of(u8 anim, u32 entry)
{
    return static_cast<u16>((16 * anim + entry) | (entry + 1 == length_of(anim) ? 0x8000 : 0));
}

TileMap floor_map()
{
    TileMap map;
    map.blocks.resize(1);
    for (u32 row = kFloorY / 16; row < 16; ++row)
        for (u32 col = 0; col < 16; ++col)
            map.blocks[0][col + 16 * row] = 1;
    map.attrs[1] = kFloorAttr;
    return map;
}

struct OwnerStage : EffectPoolStage {
    u32 counter0 = 0x101;

    OwnerStage()
    {
        for (u32 i = 0; i < kPoolMain.records; ++i)
            g.put_bytes(record_of(kPoolMain, i), std::string(96, '\0'));
        g.put_bytes(kOwner, std::string(96, '\0'));
        run.set_kind(kRunEffectPool, kOwnerFxKind, kOwnerFx);
        run.set_kind(kRunEffectPool, kOtherKind, kOtherFx);
        run.set_kind(kRunEffectPool, 6, kOtherFx);
        run.listen(kOtherFx, "other");
        put_words(g, kOwnerFxStates,
                  {kOwnerFxSetUp, kOwnerFxLoop, kOwnerFxWaitFive, kOwnerFxWaitStand, kOwnerFxScatter, kOwnerFxFall,
                   kOwnerFxMatch, kOwnerFxLinger, kOwnerFxTriple, kOwnerFxDrop, kOwnerFxPhaseStart, kOwnerFxCompanion,
                   kOwnerFxTableVelocity, kOwnerFxTableLayer, kOwnerFxHop});
        for (u32 v = 0; v < std::size(kVariants); ++v) {
            const Variant& e = kVariants[v];
            g.put_bytes(kOwnerFxVariants + 4 * v, std::string{static_cast<char>(e.anim), static_cast<char>(e.layer),
                                                              static_cast<char>(e.state), static_cast<char>(e.setup)});
        }
        for (u32 i = 0; i < std::size(kVelocities); ++i) {
            g.put_half(kOwnerFxVelocities + 4 * i, static_cast<u16>(kVelocities[i][0]));
            g.put_half(kOwnerFxVelocities + 4 * i + 2, static_cast<u16>(kVelocities[i][1]));
        }
        for (u32 i = 0; i < std::size(kTriples); ++i)
            g.put_bytes(kOwnerFxTriples + 4 * i, std::string(reinterpret_cast<const char*>(kTriples[i]), 4));
        g.put_bytes(kOwnerFxScatterVariants, std::string(reinterpret_cast<const char*>(kScatterVariants), 8));
        g.put_half(kOwnerFxSlot, kSlot109);
        put_byte(g, kOwnerFxPalette, kPalette109);
        std::vector<BankAnimation> scripts;
        for (u8 a : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 22, 23, 24, 27, 29, 32, 34, 35, 36,
                     37})
            scripts.push_back(ticking(a, static_cast<u16>(16 * a), length_of(a)));
        put_scripts(g, kOwnerFxBank, scripts);
        put_tile_map(g, floor_map());
        g.put_word(kPlayFrameCounter, counter0);
        run.after_pools([this](u32) { g.put_word(kPlayFrameCounter, g.word(kPlayFrameCounter) + 1); });
    }

    u32 spawn(u8 variant, i32 x = 100, i32 y = 100, u8 flip = 0)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kOwnerFxKind, .param = variant, .x = x, .y = y, .flip = flip});
        g.put_word(rec + kObjFxOwner, kOwner);
        run.watch(rec, {kFieldInUse, kFieldState, kFieldAnim, kFieldSub2, kFieldSub3, kFieldFrame});
        return rec;
    }
    // An effect record in use by another kind.
    void take(u32 index)
    {
        put_byte(g, record_of(kPoolFx, index) + kObjInUse, 1);
        put_byte(g, record_of(kPoolFx, index) + kObjKind, kOtherKind);
    }
    void put_owner(u8 kind, u8 variant, u8 state, u8 sub)
    {
        put_byte(g, kOwner + kObjInUse, 1);
        put_byte(g, kOwner + kObjKind, kind);
        put_byte(g, kOwner + kObjParam, variant);
        put_byte(g, kOwner + kObjState, state);
        put_byte(g, kOwner + kObjSubState, sub);
    }
};

// ---- State 0 and its set-ups ----

TEST(OwnerBoundEffectBehaviour, TheFirstFrameTakesItsVariantsLookAndSetUpAndDrawsNothing)
{
    struct Case {
        u8 variant, flip, selector;
    } const cases[] = {
        {0, 0, 0},    {1, kFlipX, 0}, {3, 0, 0}, {3, kFlipX, 1}, {3, 0, 2}, {3, kFlipX, 2}, {3, 0, 4},
        {7, 0, 9},    {14, 0, 0},     {14, kFlipX, 0}, {15, 0xC0, 0},
    };
    constexpr u32 kSeed = 0x2468ACE1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << int(c.variant) << " flip " << int(c.flip) << " +58 "
                                        << int(c.selector));
        OwnerStage s;
        s.g.put_word(kRngState, kSeed);
        const u32 rec = s.spawn(c.variant, 100, 100, c.flip);
        put_byte(s.g, rec + kObjFxSelector, c.selector);
        s.g.put_word(rec + kObjVx, 0x11111111);
        s.g.put_word(rec + kObjVy, 0x22222222);
        s.g.put_word(rec + kObjAy, 0x33333333);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        const Variant& e = kVariants[c.variant];
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kOwnerFxBank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kSlot109);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kPalette109);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), e.state);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), e.anim);
        EXPECT_EQ(s.g.half(rec + kObjFrame), frame_of(e.anim, 0));
        EXPECT_FALSE(s.drawn.drawn(0, rec));
        u32 vx = 0x11111111, vy = 0x22222222, ay = 0x33333333;
        u32 state = kSeed;
        u8 layer = e.layer, selector = c.selector;
        if (e.setup == 2) {
            vx = static_cast<u32>(kVelocities[c.selector][0] * 256);
            vy = static_cast<u32>(kVelocities[c.selector][1] * 256);
            ay = kOwnerFxGravity;
        } else if (e.setup == 3) {
            selector = e.layer;
            layer = kTriples[e.layer][3];
        } else if (e.setup == 4) {
            vy = (rng_step(state) & 0x7F) << 8;
            vx = (rng_step(state) & 0xFF) << 8;
            ay = kOwnerFxGravity;
        }
        if ((e.setup == 2 || e.setup == 4) && (c.flip & kFlipX) == 0)
            vx = 0u - vx;
        EXPECT_EQ(s.g.word(rec + kObjVx), vx);
        EXPECT_EQ(s.g.word(rec + kObjVy), vy);
        EXPECT_EQ(s.g.word(rec + kObjAy), ay);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), layer);
        EXPECT_EQ(byte_at(s.g, rec + kObjFxSelector), selector);
        EXPECT_EQ(s.g.word(kRngState), state);
    }
}

// A working state of 0 repeats the whole set-up, its set-up routine included, every frame.
TEST(OwnerBoundEffectBehaviour, AVariantWhoseWorkingStateIsZeroSetsUpAgainEveryFrame)
{
    OwnerStage s;
    s.g.put_word(kRngState, 0x0BADF00D);
    const u32 rec = s.spawn(11);
    ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
    u32 state = 0x0BADF00D;
    u32 vx = 0;
    for (int i = 0; i < 3; ++i) {
        rng_step(state);
        vx = 0u - ((rng_step(state) & 0xFF) << 8);
    }
    EXPECT_EQ(s.g.word(kRngState), state) << "two draws a frame";
    EXPECT_EQ(s.g.word(rec + kObjVx), vx);
    EXPECT_EQ(s.run.series(rec, "state"), (std::vector<i64>{0, 0, 0}));
    EXPECT_FALSE(s.drawn.drawn(2, rec));
}

// The phase-locked start: n ticks into a script of three-tick frames, on a script of its own
// long enough for +57 = 255.
TEST(OwnerBoundEffectBehaviour, ThePhaseLockedStartPlacesTheAnimationNTicksIn)
{
    struct Case {
        u8 phase;
        u16 frame;
        u8 timer;
    } const cases[] = {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}, {3, 1, 3}, {7, 2, 2}, {8, 2, 1}, {100, 33, 2}, {255, 85, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.phase));
        GameMachine g;
        BankAnimation long_script{10, {}};
        for (u16 i = 0; i < 90; ++i)
            long_script.entries.push_back({static_cast<u16>(0x200 + i), 3, 0});
        put_scripts(g, kOwnerFxBank, {long_script});
        const u32 rec = record_of(kPoolFx, 5);
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec + kObjAnimBank, kOwnerFxBank);
        put_byte(g, rec + kObjAnimNumber, 10);
        put_byte(g, rec + kObjFxPhase, c.phase);
        put_byte(g, rec + kObjFrameTimer, 0xEE);
        ASSERT_EQ(g.call(kOwnerFxPhaseStart, {rec}), End::Returned);
        EXPECT_EQ(g.half(rec + kObjFrame), 0x200 + c.frame);
        EXPECT_EQ(byte_at(g, rec + kObjFrameTimer), c.timer);
        EXPECT_EQ(byte_at(g, rec + kObjAnimNumber), 10);
        EXPECT_EQ(g.r[29], kStack) << "the frame released";
    }
}

// The companion: the first free record after this one, filled as the set-up says, and run in
// the same pass of the pool (its own variant-4 set-up done by the frame's end).
TEST(OwnerBoundEffectBehaviour, ACompanionOfVariantFourJoinsAfterItAndStartsInTheSamePass)
{
    struct Case {
        const char* name;
        std::vector<u32> taken;  // effect records in use besides the effect (at index 3)
        int companion;           // its index, or -1
    } const cases[] = {
        {"the next record", {0, 1, 2}, 4},
        {"a free record before it is passed over", {0, 2, 4, 5}, 6},
        {"the last record", {}, -2},  // every record after it taken but the last
        {"no room after it", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerStage s;
        for (u32 i = 0; i < 3; ++i)
            put_byte(s.g, record_of(kPoolFx, i), 1);  // the spawn takes index 3
        const u32 rec = s.spawn(13, 60, 70, kFlipX);
        ASSERT_EQ(rec, record_of(kPoolFx, 3));
        for (u32 i = 0; i < 3; ++i)
            put_byte(s.g, record_of(kPoolFx, i), 0);
        for (u32 i : c.taken)
            s.take(i);
        int companion = c.companion;
        if (companion < 0)
            for (u32 i = 4; i < kPoolFx.records - (companion == -2 ? 1 : 0); ++i)
                s.take(i);
        if (companion == -2)
            companion = static_cast<int>(kPoolFx.records - 1);
        s.g.put_word(rec + kObjX, 0x003C8001);
        s.g.put_word(rec + kObjY, 0x0046FFFF);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        // No other record taken: those before it stay free, those after it are the case's.
        for (u32 i = 0; i < 3; ++i)
            if (std::find(c.taken.begin(), c.taken.end(), i) == c.taken.end()) {
                EXPECT_EQ(byte_at(s.g, record_of(kPoolFx, i)), 0) << i;
            }
        if (companion < 0) {
            EXPECT_EQ(byte_at(s.g, rec + kObjState), 2);
            continue;
        }
        const u32 m = record_of(kPoolFx, static_cast<u32>(companion));
        EXPECT_EQ(byte_at(s.g, m + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, m + kObjKind), kOwnerFxKind);
        EXPECT_EQ(byte_at(s.g, m + kObjParam), 4);
        EXPECT_EQ(s.g.word(m + kObjX), 0x003C8001u);
        EXPECT_EQ(s.g.word(m + kObjY), 0x0046FFFFu);
        EXPECT_EQ(byte_at(s.g, m + kObjFlip), kFlipX);
        EXPECT_EQ(s.g.word(m + kObjFxOwner), kOwner);
        // Variant 4's own set-up ran in this pass: its look, animation and state 3.
        EXPECT_EQ(byte_at(s.g, m + kObjState), 3);
        EXPECT_EQ(byte_at(s.g, m + kObjAnimNumber), 5);
        EXPECT_EQ(byte_at(s.g, m + kObjDrawLayer), 7);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 2) << "the record's own state, after the set-up";
    }
}

// The first frame called on its own for a variant of each set-up (none, the phase, the
// companion, the velocity, the layer, the hop), resumed at its block starts and at those of
// the set-ups it calls through the table.
TEST(OwnerBoundEffectBehaviour, TheFirstFrameAndItsSetUpsResumeAtEveryBlockStart)
{
    const u8 variants[] = {0, 6, 13, 3, 7, 14, 15};
    OwnerStage s;
    const u32 rec = record_of(kPoolFx, 4);
    const auto run = [&](size_t i) {
        for (u32 r = 0; r < kPoolFx.records; ++r)
            s.g.put_bytes(record_of(kPoolFx, r), std::string(64, '\0'));
        put_byte(s.g, rec, 1);
        put_byte(s.g, rec + kObjKind, kOwnerFxKind);
        put_byte(s.g, rec + kObjParam, variants[i]);
        put_byte(s.g, rec + kObjFlip, (i & 1) != 0 ? kFlipX : 0);
        put_byte(s.g, rec + kObjFxPhase, static_cast<u8>(7 * i));
        put_byte(s.g, rec + kObjFxSelector, static_cast<u8>(i % 3));
        s.g.put_word(rec + kObjX, 0x00501234);
        s.g.put_word(rec + kObjFxOwner, kOwner);
        s.g.put_word(kRngState, 0x13579BDF + static_cast<u32>(i));
        EXPECT_EQ(s.g.call(kOwnerFxSetUp, {rec}), End::Returned);
        return s.g.bytes(kPoolFx.base, kPoolFx.bytes()) + s.g.bytes(kRngState, 4);
    };
    std::vector<u32> starts = resume_rows_of(kOwnerFxSetUp);
    for (u32 routine : {kOwnerFxPhaseStart, kOwnerFxCompanion, kOwnerFxHop})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_EQ(starts.size(), 6u);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(variants), run), std::vector<u32>{});
}

// ---- State 1 ----

enum class LetGo { Never, Byte82, Freed, OtherKind, LeavesSubState };

TEST(OwnerBoundEffectBehaviour, StateOneLoopsWhileItsOwnerHoldsThenClosesAndGoes)
{
    struct Case {
        u8 variant;
        LetGo how;
        u32 at;  // the first frame that meets the change
    } const cases[] = {
        {0, LetGo::Byte82, 6},          {2, LetGo::Byte82, 6},      {0, LetGo::Freed, 5},
        {2, LetGo::OtherKind, 4},       {0, LetGo::LeavesSubState, 3}, {2, LetGo::Freed, 1},
        {0, LetGo::Byte82, 2},          {2, LetGo::Never, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << int(c.variant) << " case " << int(c.how) << " at " << c.at);
        OwnerStage s;
        s.put_owner(kLoopOwnerKind, 0, 1, 2);
        const u32 rec = s.spawn(c.variant);
        s.at_frame(c.at, [&] {
            switch (c.how) {
            case LetGo::Byte82: put_byte(s.g, kOwner + kOwnerLetGo, 1); break;
            case LetGo::Freed: put_byte(s.g, kOwner + kObjInUse, 0); break;
            case LetGo::OtherKind: put_byte(s.g, kOwner + kObjKind, 59); break;
            case LetGo::LeavesSubState: put_byte(s.g, kOwner + kObjSubState, 3); break;
            case LetGo::Never: break;
            }
        });
        ASSERT_TRUE(s.run.run({{14, 0}})) << s.run.failure();
        const u8 open = kVariants[c.variant].anim;
        const u8 loop = c.variant == 0 ? 8 : 11, close = c.variant == 0 ? 9 : 12;
        // The opening's last entry shows after frame 2's step; the owner is read from frame 3.
        const u32 looped = length_of(open) - 1;
        if (c.how == LetGo::Never) {
            EXPECT_EQ(s.run.changes(rec, "anim"), (Changes{{0, open}, {looped, loop}}));
            EXPECT_TRUE(s.drawn_in(rec, 1, 13));
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
            // Looping: the loop animation's entries one a frame, round again after its last.
            EXPECT_EQ(s.run.value(13, rec, "frame"), static_cast<i16>(frame_of(loop, (13 - looped) % length_of(loop))));
            continue;
        }
        const u32 closed = std::max(c.at, looped + 1);
        const u32 freed = closed + length_of(close) - 1;
        EXPECT_EQ(s.run.changes(rec, "anim"), (Changes{{0, open}, {looped, loop}, {closed, close}}));
        // obj_free clears bytes +0 to +5 with the rest.
        EXPECT_EQ(s.run.changes(rec, "sub3"), (Changes{{0, 0}, {looped, 1}, {freed, 0}}));
        EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}, {closed, 1}, {freed, 0}}));
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {freed, 0}}));
        EXPECT_TRUE(s.drawn_in(rec, 1, freed)) << "drawn in every frame of state 1, the last included";
        EXPECT_FALSE(s.drawn.drawn(freed + 1, rec));
    }
}

// ---- States 2 and 3 and their successors ----

struct Successor {
    u32 record;
    u8 selector;
};

// The successor of a closing record: a kind-42 record of variant 8 in the first free place,
// its position words whole, flip byte and +58 from the closer's bits 0 and 1; run in the same
// pass when it lies after the closer, so already in state 9 by the frame's end.
void expect_successor(OwnerStage& s, u32 frame, u32 closer, u8 selector, u32 x, u32 y, u8 flip)
{
    const std::vector<u32> made = s.run.spawned_in(frame, kRunEffectPool);
    ASSERT_EQ(made.size(), 1u);
    const u32 m = record_of(kPoolFx, made[0]);
    EXPECT_NE(m, closer);
    EXPECT_EQ(byte_at(s.g, m + kObjKind), kOwnerFxKind);
    EXPECT_EQ(byte_at(s.g, m + kObjParam), 8);
    EXPECT_EQ(s.g.word(m + kObjX), x);
    EXPECT_EQ(s.g.word(m + kObjY), y);
    EXPECT_EQ(byte_at(s.g, m + kObjFlip), flip);
    const u8 want = (selector & 1) == 0 ? 0 : (selector & 2) != 0 ? 2 : 1;
    EXPECT_EQ(byte_at(s.g, m + kObjFxSelector), want);
    EXPECT_EQ(s.g.word(m + kObjVx), 0u) << "the velocity is not copied";
    EXPECT_EQ(byte_at(s.g, m + kObjState), 9);
    EXPECT_EQ(byte_at(s.g, m + kObjAnimNumber), 14);
}

TEST(OwnerBoundEffectBehaviour, StatesTwoAndThreeCloseAsTheirOwnerMovesOnAndHandOverToASuccessor)
{
    enum class Change { None, Free, SubState5, Variant2, State5, SubState3 };
    struct Case {
        const char* name;
        u8 variant, owner_variant, owner_state;
        Change change;
        u32 at;
        u8 selector;
        u8 close;      // the closing animation
        u32 waits_from;  // the first frame the owner is read
    } const cases[] = {
        {"state 2: owner free from the start", 1, 1, 0, Change::Free, 1, 0, 14, 1},
        {"state 2: sub-state 5", 1, 1, 0, Change::SubState5, 4, 1, 14, 1},
        {"state 2: the owner reused for variant 2", 1, 1, 0, Change::Variant2, 3, 3, 14, 1},
        {"state 3, variant 4: owner leaves state 4", 4, 3, 4, Change::State5, 5, 0xFF, 24, 3},
        {"state 3, variant 4: sub-state 3", 4, 3, 4, Change::SubState3, 6, 5, 24, 3},
        {"state 3, variant 10: the opening ignores a freed owner", 10, 3, 4, Change::Free, 1, 0xFE, 12, 3},
        {"state 3, variant 10: an owner not in state 4 ends the wait", 10, 3, 2, Change::None, 0, 1, 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerStage s;
        s.put_owner(kBoundOwnerKind, c.owner_variant, c.owner_state, 0);
        const u32 rec = s.spawn(c.variant, 120, 90, kFlipX);
        put_byte(s.g, rec + kObjFxSelector, c.selector);
        s.g.put_word(rec + kObjX, 0x00781234);
        s.g.put_word(rec + kObjY, 0x005AFEDC);
        s.g.put_word(rec + kObjVx, 0x7777);
        s.at_frame(c.at, [&] {
            switch (c.change) {
            case Change::Free: put_byte(s.g, kOwner + kObjInUse, 0); break;
            case Change::SubState5: put_byte(s.g, kOwner + kObjSubState, 5); break;
            case Change::Variant2: put_byte(s.g, kOwner + kObjParam, 2); break;
            case Change::State5: put_byte(s.g, kOwner + kObjState, 5); break;
            case Change::SubState3: put_byte(s.g, kOwner + kObjSubState, 3); break;
            case Change::None: break;
            }
        });
        ASSERT_TRUE(s.run.run({{14, 0}})) << s.run.failure();
        const u8 open = kVariants[c.variant].anim;
        const u32 closed = std::max(c.at, c.waits_from);
        const u32 gone = closed + length_of(c.close) - 1;
        Changes anims{{0, open}};
        if (c.waits_from > 1)
            anims.push_back({c.waits_from - 1, c.variant == 4 ? 22 : 23});
        anims.push_back({closed, c.close});
        EXPECT_EQ(s.run.changes(rec, "anim"), anims);
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        EXPECT_TRUE(s.drawn_in(rec, 1, gone - 1));
        EXPECT_FALSE(s.drawn.drawn(gone, rec)) << "not drawn in the frame it hands over";
        expect_successor(s, gone, rec, c.selector, 0x00781234, 0x005AFEDC, kFlipX);
    }
}

// The closing animation of state 2 is (2 x variant + 12) & 0xFE, variants past the table
// included; with the effect pool full the record goes without a successor.
TEST(OwnerBoundEffectBehaviour, StateTwosClosingAnimationWrapsInAByteAndAFullPoolMakesNoSuccessor)
{
    struct Case {
        u8 variant, close;
        bool full;
    } const cases[] = {{0, 12, false}, {122, 0, false}, {0, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.variant));
        OwnerStage s;
        const u32 rec = s.spawn(c.variant);
        put_byte(s.g, rec + kObjState, 2);
        put_byte(s.g, rec + kObjAnimBank, kOwnerFxBank);
        s.g.put_word(rec + kObjAnimEntry, 0);
        put_byte(s.g, rec + kObjFrameTimer, 0);  // the first step lasts 256 frames
        if (c.full)
            for (u32 i = 1; i < kPoolFx.records; ++i)
                s.take(i);
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "anim"), (Changes{{0, c.close}}));
        const u32 list = s.g.word(kAnimBankTable + 4 * kOwnerFxBank);
        EXPECT_EQ(s.g.word(rec + kObjAnimEntry), s.g.word(list + 4 * c.close) + 4) << "its script's second entry";
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {1, 0}}));
        EXPECT_TRUE(s.run.spawned_in(1, kRunEffectPool).empty() == c.full);
    }
}

// ---- State 4 ----

struct ScatterCase {
    const char* name;
    int let_go;                     // 0 free, 1 sub-state 3, 2 variant 4, 3 holds
    u32 at;
    std::vector<u32> main_free;     // free main-pool records
    bool fx_full;
    u32 seed;
};

const ScatterCase kScatters[] = {
    {"owner free: three objects", 0, 1, {0, 1, 2, 20}, false, 0x12345678},
    {"sub-state 3 on frame 4", 1, 4, {3, 7, 63}, false, 0x0BADBEEF},
    {"the owner reused", 2, 2, {9}, false, 0xCAFEF00D},
    {"main pool full", 0, 1, {}, false, 0x7FFF8000},
    {"effect pool full", 0, 1, {0, 1, 2}, true, 0x00010001},
};

TEST(OwnerBoundEffectBehaviour, StateFourScattersThreeObjectsAndAKindSixEffectWhenItsOwnerLetsGo)
{
    for (const ScatterCase& c : kScatters) {
        SCOPED_TRACE(c.name);
        OwnerStage s;
        for (u32 i = 0; i < kPoolMain.records; ++i) {
            s.g.put_bytes(record_of(kPoolMain, i), std::string(96, '\x5A'));
            put_byte(s.g, record_of(kPoolMain, i), 1);
        }
        for (u32 i : c.main_free)
            put_byte(s.g, record_of(kPoolMain, i), 0);
        s.put_owner(kBoundOwnerKind, 3, 1, 0);
        const u32 rec = s.spawn(3, 200, 150, 0);
        s.g.put_word(rec + kObjX, 0x00C88000);
        put_byte(s.g, rec + kObjDrawLayer, 3);
        s.at_frame(c.at, [&] {
            if (c.let_go == 0)
                put_byte(s.g, kOwner + kObjInUse, 0);
            else if (c.let_go == 1)
                put_byte(s.g, kOwner + kObjSubState, 3);
            else
                put_byte(s.g, kOwner + kObjParam, 4);
            s.g.put_word(kRngState, c.seed);
            if (c.fx_full)
                for (u32 i = 1; i < kPoolFx.records; ++i)
                    s.take(i);
        });
        ASSERT_TRUE(s.run.run({{c.at + 2, 0}})) << s.run.failure();
        const u32 at = std::max<u32>(c.at, 1);
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {at, 0}}));
        EXPECT_TRUE(s.drawn_in(rec, 1, at - 1));
        EXPECT_FALSE(s.drawn.drawn(at, rec));
        u32 state = c.seed;
        for (size_t n = 0; n < 3 && n < c.main_free.size(); ++n) {
            SCOPED_TRACE(n);
            const u32 o = record_of(kPoolMain, c.main_free[n]);
            const u8 variant = kScatterVariants[rng_step(state) & 7];
            const u16 x = static_cast<u16>(200 + (rng_step(state) & 63) - 32);
            const u16 y = static_cast<u16>(150 + (rng_step(state) & 15) - 7);
            EXPECT_EQ(byte_at(s.g, o + kObjInUse), 1);
            EXPECT_EQ(byte_at(s.g, o + kObjKind), kBoundOwnerKind);
            EXPECT_EQ(byte_at(s.g, o + kObjParam), variant);
            EXPECT_EQ(s.g.half(o + kObjXPixel), x);
            EXPECT_EQ(s.g.half(o + kObjYPixel), y);
            EXPECT_EQ(byte_at(s.g, o + kObjFlip), 0);
            const i32 word = static_cast<i32>(static_cast<u32>(x) << 16 | 0x5A5A);
            EXPECT_EQ(byte_at(s.g, o + kScatterSide), word < 0x00C88000 ? 7 : 6);
            EXPECT_EQ(byte_at(s.g, o + kObjTargetCount), 0) << "obj_alloc's own clear";
        }
        for (size_t n = 3; n < c.main_free.size(); ++n)
            EXPECT_EQ(byte_at(s.g, record_of(kPoolMain, c.main_free[n])), 0);
        const i32 d = 32 - static_cast<i32>(rng_step(state) & 7);
        const i32 fx_x = (rng_step(state) & 1) != 0 ? 200 - d : 200 + d;
        const std::vector<u32> made = s.run.spawned_in(at, kRunEffectPool);
        if (c.fx_full) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(s.g.word(kRngState), state);
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        const u32 e = record_of(kPoolFx, made[0]);
        EXPECT_EQ(byte_at(s.g, e + kObjKind), 6);
        EXPECT_EQ(byte_at(s.g, e + kObjParam), kScatterFxParam);
        EXPECT_EQ(s.g.half(e + kObjXPixel), static_cast<u16>(fx_x));
        EXPECT_EQ(s.g.half(e + kObjYPixel), 150);
        EXPECT_EQ(byte_at(s.g, e + kObjAnimBank), kOwnerFxBank);
        EXPECT_EQ(byte_at(s.g, e + kObjFxParam), 1);
        EXPECT_EQ(byte_at(s.g, e + kObjPalette), kPalette109);
        EXPECT_EQ(byte_at(s.g, e + kObjDrawLayer), 3 - (rng_step(state) & 1));
        EXPECT_EQ(s.g.word(kRngState), state);
    }
}

TEST(OwnerBoundEffectBehaviour, StateFourResumesAtEveryBlockStart)
{
    GameMachine g;
    const u32 rec = record_of(kPoolFx, 2);
    // The cases above, and one whose owner holds (drawn, nothing made).
    const ScatterCase holds{"owner holds", 3, 1, {0}, false, 1};
    const auto run = [&](size_t i) {
        const ScatterCase& c = i < std::size(kScatters) ? kScatters[i] : holds;
        for (u32 r = 0; r < kPoolMain.records; ++r) {
            g.put_bytes(record_of(kPoolMain, r), std::string(96, '\x5A'));
            put_byte(g, record_of(kPoolMain, r), 1);
        }
        for (u32 r : c.main_free)
            put_byte(g, record_of(kPoolMain, r), 0);
        for (u32 r = 0; r < kPoolFx.records; ++r)
            put_byte(g, record_of(kPoolFx, r), c.fx_full ? 1 : 0);
        g.put_bytes(rec, std::string(64, '\0'));
        put_byte(g, rec, 1);
        g.put_word(rec + kObjX, 0x00C88000);
        g.put_word(rec + kObjY, 0x70000000);  // out of the drawing window: no draw list is touched
        g.put_word(rec + kObjFxOwner, kOwner);
        put_byte(g, kOwner + kObjInUse, c.let_go == 0 ? 0 : 1);
        put_byte(g, kOwner + kObjKind, kBoundOwnerKind);
        put_byte(g, kOwner + kObjParam, c.let_go == 2 ? 4 : 3);
        put_byte(g, kOwner + kObjSubState, c.let_go == 1 ? 3 : 0);
        put_byte(g, rec + kObjFrameTimer, 2);  // the step only counts down
        g.put_word(kRngState, c.seed);
        EXPECT_EQ(g.call(kOwnerFxScatter, {rec}), End::Returned);
        return g.bytes(kPoolMain.base, kPoolMain.bytes()) + g.bytes(kPoolFx.base, kPoolFx.bytes()) +
               g.bytes(kRngState, 4);
    };
    EXPECT_EQ(check_resumes(g, resume_rows_of(kOwnerFxScatter), std::size(kScatters) + 1, run), std::vector<u32>{});
}

// The shared closing step on its own: drawn before the end mark, a successor and the free at
// it, the free alone with a full pool; resumed at every block start.
TEST(OwnerBoundEffectBehaviour, TheClosingStepResumesAtEveryBlockStart)
{
    struct Case {
        u16 frame;
        u8 selector;
        bool full;
    } const cases[] = {{0x0123, 0, false}, {0x8123, 1, false}, {0x8123, 3, false}, {0x8123, 2, true}, {0xFFFF, 0xFF, false}};
    GameMachine g;
    const u32 rec = record_of(kPoolFx, 9);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        for (u32 r = 0; r < kPoolFx.records; ++r)
            g.put_bytes(record_of(kPoolFx, r), std::string(64, c.full ? '\x01' : '\0'));
        put_byte(g, rec, 1);
        g.put_half(rec + kObjFrame, c.frame);
        g.put_word(rec + kObjX, 0x12345678);
        g.put_word(rec + kObjY, 0x7000ABCD);  // out of the drawing window
        put_byte(g, rec + kObjFlip, 0x40);
        put_byte(g, rec + kObjFxSelector, c.selector);
        EXPECT_EQ(g.call(kOwnerFxSucceed, {rec}), End::Returned);
        return g.bytes(kPoolFx.base, kPoolFx.bytes());
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        run(i);
        const Case& c = cases[i];
        const bool ends = (c.frame & 0x8000) != 0;
        EXPECT_EQ(byte_at(g, rec), ends ? 0 : 1);
        const u32 m = record_of(kPoolFx, 0);
        if (ends && !c.full) {
            EXPECT_EQ(byte_at(g, m + kObjKind), kOwnerFxKind);
            EXPECT_EQ(byte_at(g, m + kObjParam), 8);
            EXPECT_EQ(g.word(m + kObjX), 0x12345678u);
            EXPECT_EQ(g.word(m + kObjY), 0x7000ABCDu);
            EXPECT_EQ(byte_at(g, m + kObjFlip), 0x40);
            EXPECT_EQ(byte_at(g, m + kObjFxSelector), (c.selector & 1) == 0 ? 0 : (c.selector & 2) != 0 ? 2 : 1);
        } else {
            EXPECT_EQ(byte_at(g, m), c.full ? 1 : 0);
        }
    }
    EXPECT_EQ(check_resumes(g, resume_rows_of(kOwnerFxSucceed), std::size(cases), run), std::vector<u32>{});
}

// ---- States 5 and 9: the falling pieces ----

// The fall's own oracle: state 5's rule (gravity above the limit, else the limit and a plain
// move) or state 9's (gravity always), the landing on the first frame the tile under the new
// position has an attribute.
struct Fall {
    std::vector<i32> y;  // y integer after each frame from frame 1
    u32 landed;          // the frame that landed
};
Fall fall_of(bool limited, i32 y0, i32 vy, i32 ay, u32 frames)
{
    Fall f{{}, 0};
    i32 y = y0 << 16;
    for (u32 n = 1; n <= frames && f.landed == 0; ++n) {
        if (!limited || vy > -0x5C000) {
            vy -= ay;
        } else {
            vy = -0x60000;
        }
        y -= vy;
        f.y.push_back(y >> 16);
        if ((y >> 16) >= kFloorY)
            f.landed = n;
    }
    return f;
}

TEST(OwnerBoundEffectBehaviour, StateFiveFallsWithASpeedLimitLandsAndShowsOnOddFramesOnly)
{
    struct Case {
        const char* name;
        i32 y0, vy, ay;
        u32 counter0;
    } const cases[] = {
        {"a hop up, then down", 150, 0x20000, 0x4000, 0x101},
        {"the same on the other parity", 150, 0x20000, 0x4000, 0x100},
        {"at exactly the limit: no gravity", 100, -0x5C000, 0x4000, 0x101},
        {"just above it: gravity", 100, -0x5BFFF, 0x4000, 0x100},
        {"fast from the start", 20, -0x100000, 0x8000, 0x101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerStage s;
        s.g.put_word(kPlayFrameCounter, c.counter0);
        const u32 rec = s.spawn(5, 100, c.y0);
        s.g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        s.g.put_word(rec + kObjAy, static_cast<u32>(c.ay));
        s.run.watch(rec, {kFieldY});
        ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();
        const Fall f = fall_of(true, c.y0, c.vy, c.ay, 40);
        ASSERT_NE(f.landed, 0u);
        for (u32 n = 1; n <= f.landed; ++n)
            EXPECT_EQ(s.run.value(n, rec, "y"), f.y[n - 1]) << "frame " << n;
        const u32 gone = f.landed + length_of(6) - 1;
        EXPECT_EQ(s.run.changes(rec, "sub2"), (Changes{{0, 0}, {f.landed, 1}, {gone, 0}}));
        EXPECT_EQ(s.run.changes(rec, "anim"), (Changes{{0, 7}, {f.landed, 6}}));
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}})) << "at the landing's end mark";
        for (u32 n = 0; n < gone; ++n)
            EXPECT_EQ(s.drawn.drawn(n, rec), n >= 1 && ((c.counter0 + n) & 1) != 0) << "frame " << n;
    }
}

TEST(OwnerBoundEffectBehaviour, StateFiveIsFreedOffScreenOnlyOnAnOddFrame)
{
    for (u32 counter0 : {0x100u, 0x101u}) {
        SCOPED_TRACE(counter0);
        OwnerStage s;
        s.g.put_word(kPlayFrameCounter, counter0);
        const u32 rec = s.spawn(5, 400, 20);
        s.g.put_word(rec + kObjAy, 0);
        ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
        const u32 first_odd = ((counter0 + 1) & 1) != 0 ? 1 : 2;
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {first_odd, 0}}));
    }
}

TEST(OwnerBoundEffectBehaviour, StateNineLandsWithAnimationTwentySevenNearTheViewsSides)
{
    struct Case {
        i16 limit;
        i32 dx;  // x - limit
        u8 landing;
    } const cases[] = {{20, 15, 27}, {20, 16, 29}, {20, 304, 29}, {20, 305, 27}, {0, 100, 29}, {40, 0, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " + " << c.dx);
        OwnerStage s;
        s.g.put_half(kOwnerFxViewLimit, static_cast<u16>(c.limit));
        const u32 rec = s.spawn(8, c.limit + c.dx, 180);
        s.g.put_word(rec + kObjVy, 0);
        s.g.put_word(rec + kObjAy, 0x8000);
        s.run.watch(rec, {kFieldY, kFieldYFixed});
        ASSERT_TRUE(s.run.run({{20, 0}})) << s.run.failure();
        const Fall f = fall_of(false, 180, 0, 0x8000, 20);
        ASSERT_NE(f.landed, 0u);
        for (u32 n = 1; n <= f.landed; ++n) {
            EXPECT_EQ(s.run.value(n, rec, "y"), f.y[n - 1]) << "frame " << n;
            // From rest under a constant pull: n (n + 1) / 2 pulls down after n frames.
            EXPECT_EQ(s.run.value(n, rec, "y16"), (i64{180} << 16) + i64{0x8000} * n * (n + 1) / 2) << "frame " << n;
        }
        EXPECT_EQ(s.run.changes(rec, "anim"), (Changes{{0, 14}, {f.landed, c.landing}}));
        const u32 gone = f.landed + length_of(c.landing) - 1;
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {gone, 0}}));
        EXPECT_TRUE(s.drawn_in(rec, 1, gone - 1)) << "drawn every frame, never freed for leaving the view";
    }
}

// ---- States 6-8: staying while the owner holds ----

TEST(OwnerBoundEffectBehaviour, StatesSixToEightStayWhileTheirOwnerHoldsAndGoTheirWays)
{
    enum class Change { None, Free, Byte82Is1, Match, Mismatch, Variant7 };
    struct Case {
        const char* name;
        u8 variant, owner_kind, owner_variant, owner_82, match, selector;
        Change change;
        u32 at;
        std::vector<std::pair<u32, i64>> anims;  // the animation changes
        u32 gone;                                // 0: still there after frame 15
    } const cases[] = {
        {"6: owner free", 15, 59, 6, 0, 3, 0, Change::Free, 4, {{0, 5}}, 4},
        {"6: +88 with +90 = +59", 15, 59, 6, 0, 3, 0, Change::Match, 2, {{0, 5}}, 2},
        {"6: +88 with another +90", 15, 59, 6, 0, 3, 0, Change::Mismatch, 2, {{0, 5}}, 0},
        {"6: another variant", 15, 59, 6, 0, 3, 0, Change::Variant7, 5, {{0, 5}}, 5},
        {"6: phase-locked start, owner free at once", 6, 59, 6, 0, 0, 0, Change::Free, 1, {{0, 10}}, 1},
        {"7: +82 set, +59 = 0", 9, 3, 0, 0, 0, 0, Change::Byte82Is1, 5, {{0, 15}, {2, 32}}, 6},
        {"7: owner free in the opening, +59 = 2", 9, 3, 0, 0, 2, 0, Change::Free, 1, {{0, 15}, {2, 32}}, 6},
        {"7: owner holds", 9, 3, 0, 0, 2, 0, Change::None, 0, {{0, 15}, {2, 32}}, 0},
        {"8: entry 2 by set-up 3, +82 = 1", 7, 3, 0, 0, 0, 0, Change::Byte82Is1, 6, {{0, 13}, {2, 22}, {6, 24}}, 7},
        {"8: entry 0, +82 already 0", 12, 3, 0, 0, 0, 0, Change::None, 0, {{0, 18}, {2, 34}, {3, 35}}, 4},
        {"8: entry 3, owner free", 12, 3, 0, 0, 0, 3, Change::Free, 8, {{0, 18}, {2, 23}, {8, 12}}, 9},
        {"8: entry 1, +82 held at 0", 12, 3, 0, 0, 0, 1, Change::None, 0, {{0, 18}, {2, 36}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerStage s;
        s.put_owner(c.owner_kind, c.owner_variant, 1, 0);
        put_byte(s.g, kOwner + kOwnerLetGo, c.owner_82);
        put_byte(s.g, kOwner + kOwnerMatchValue, 7);
        const u32 rec = s.spawn(c.variant);
        put_byte(s.g, rec + kObjFxMatch, c.match);
        put_byte(s.g, rec + kObjFxSelector, c.selector);
        s.at_frame(c.at, [&] {
            switch (c.change) {
            case Change::Free: put_byte(s.g, kOwner + kObjInUse, 0); break;
            case Change::Byte82Is1: put_byte(s.g, kOwner + kOwnerLetGo, 1); break;
            case Change::Match:
                put_byte(s.g, kOwner + kOwnerMatchSet, 1);
                put_byte(s.g, kOwner + kOwnerMatchValue, c.match);
                break;
            case Change::Mismatch: put_byte(s.g, kOwner + kOwnerMatchSet, 1); break;
            case Change::Variant7: put_byte(s.g, kOwner + kObjParam, 7); break;
            case Change::None: break;
            }
        });
        ASSERT_TRUE(s.run.run({{16, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "anim"), Changes(c.anims.begin(), c.anims.end()));
        if (c.gone == 0) {
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
            EXPECT_TRUE(s.drawn_in(rec, 1, 15));
            continue;
        }
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {c.gone, 0}}));
        EXPECT_TRUE(s.drawn_in(rec, 1, c.gone - 1));
        EXPECT_FALSE(s.drawn.drawn(c.gone, rec));
    }
}

// State 7's linger: +59 + 1 frames as a byte, so 255 wraps through 0 to 256 frames.
TEST(OwnerBoundEffectBehaviour, StateSevenLingersPlusFiftyNinePlusOneFramesAsAByte)
{
    struct Case {
        u8 linger;
        u32 frames;  // lingering frames up to the free
    } const cases[] = {{0, 1}, {1, 2}, {9, 10}, {254, 255}, {255, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.linger));
        OwnerStage s;
        s.put_owner(3, 0, 1, 0);
        const u32 rec = s.spawn(9);
        put_byte(s.g, rec + kObjFxMatch, c.linger);
        s.at_frame(3, [&] { put_byte(s.g, kOwner + kObjInUse, 0); });
        ASSERT_TRUE(s.run.run({{c.frames + 6, 0}})) << s.run.failure();
        // Opening to frame 2, the owner read at frame 3 (+3 set), the countdown from frame 4.
        EXPECT_EQ(s.run.changes(rec, "sub3"), (Changes{{0, 0}, {3, 1}, {3 + c.frames, 0}}));
        EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {3 + c.frames, 0}}));
    }
}

// ---- Timing ----

// The layer set-up calls nothing: its 11 instructions less its two loads once the cache holds
// them (the load-delay model off).
TEST(OwnerBoundEffectBehaviour, TheLayerSetUpTakesItsInstructionsLessItsLoads)
{
    GameMachine g;
    const u32 rec = record_of(kPoolFx, 1);
    put_byte(g, rec + kObjDrawLayer, 3);
    put_byte(g, kOwnerFxTriples + 4 * 3 + 3, 9);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, rec + kObjDrawLayer, 3);
        ASSERT_EQ(g.call(kOwnerFxTableLayer, {rec}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), 11u - 2u);
    EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), 9);
    EXPECT_EQ(byte_at(g, rec + kObjFxSelector), 3);
}

} // namespace
} // namespace gametest
