// Random numbers and directions: the generator against the test's own implementation of its
// step for 100,000 draws from the root task's seed and at its fixed points, direction_to over
// a table of vectors worked out by hand (every quadrant and octant, the axes, the diagonals,
// equal points, wrapped differences), obj_direction_to's call, and obj_set_velocity_dir over
// a sine table of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

// The generator's step as its description gives it.
struct Rng {
    u32 state;
    u32 next()
    {
        const u32 t = (state * 3u) >> 16;
        state = (t << 16) | ((state + t) & 0xFFFF);
        return static_cast<u32>(static_cast<i32>(static_cast<i16>(state & 0xFFFF)));
    }
};

TEST(RandomAndDirections, TheGeneratorFromTheSeedForAHundredThousandDraws)
{
    GameMachine g;
    g.put_word(kRngState, kRngSeed);
    Rng own{kRngSeed};
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(g.call(kRngNext), End::Returned);
        const u32 expected = own.next();
        ASSERT_EQ(g.r[kV0], expected) << "draw " << i;
        ASSERT_EQ(g.word(kRngState), own.state) << "draw " << i;
    }
}

TEST(RandomAndDirections, TheGeneratorsSmallStates)
{
    struct Case {
        u32 state;
        u32 after, v0;
        int calls;  // a fixed point gives the same on every call
    } cases[] = {
        {0x00010000, 0x00030003, 3, 1},
        {1, 1, 1, 3},  // 3 x 1 below 65536: t = 0
        {0, 0, 0, 3},
        {0x5555, 0x5555, 0x5555, 3},
        {0xFFFF0000, 0xFFFDFFFD, 0xFFFFFFFD, 1},  // 3s wraps; the low half read signed
    };
    GameMachine g;
    for (const Case& c : cases) {
        g.put_word(kRngState, c.state);
        for (int i = 0; i < c.calls; ++i) {
            ASSERT_EQ(g.call(kRngNext), End::Returned);
            EXPECT_EQ(g.word(kRngState), c.after) << std::hex << c.state;
            EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.state;
        }
    }
}

TEST(RandomAndDirections, DirectionToOverEveryQuadrantTheAxesAndTheDiagonals)
{
    struct Case {
        u32 x1, y1, x2, y2;
        u32 direction;
    } cases[] = {
        {0, 0, 10, static_cast<u32>(-20), 16},
        {0, 0, 20, static_cast<u32>(-10), 48},
        {0, 0, 3, 7, 115},                                       // 128 - 96 / 7
        {0, 0, static_cast<u32>(-5), static_cast<u32>(-7), 234},  // 256 - 160 / 7
        {0, 0, static_cast<u32>(-1), static_cast<u32>(-100), 0},  // 256 wraps to 0
        {0, 0, 0, 0, 0},
        {3, 4, 3, 4, 0},
        {0, 0, 5, 0, 64},
        {0, 0, 0, 5, 128},
        {0, 0, static_cast<u32>(-5), 0, 192},
        {0, 0, 0, static_cast<u32>(-5), 0},
        {0, 0, 7, static_cast<u32>(-7), 32},
        {0, 0, 7, 7, 96},
        {0, 0, static_cast<u32>(-7), 7, 160},
        {0, 0, static_cast<u32>(-7), static_cast<u32>(-7), 224},
        {0, 0, 20, 10, 80},                                        // 64 + 320 / 20
        {0, 0, static_cast<u32>(-20), 10, 176},                    // 192 - 320 / 20
        {0, 0, static_cast<u32>(-10), 20, 144},                    // 128 + 320 / 20
        {0, 0, static_cast<u32>(-20), static_cast<u32>(-10), 208}, // 192 + 320 / 20
        {0, 0, 100, static_cast<u32>(-1), 64},
        {0, 0, 1, 100, 128},
        {10, 10, 13, 3, 13},
        {0x10000, 0, 0x2000A, 0xFFFFFFEC, 16},                       // the low halves only
        {static_cast<u32>(-20000), 0, 20000, 5, 230},                // dx wraps to -25536
    };
    GameMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kDirectionTo, {c.x1, c.y1, c.x2, c.y2}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.direction) << static_cast<i32>(c.x1) << "," << static_cast<i32>(c.y1) << " to "
                                         << static_cast<i32>(c.x2) << "," << static_cast<i32>(c.y2);
    }
}

// Equal points take the entry, the right-hand test, case A's first test and the exit: no
// load, no division.
TEST(RandomAndDirections, DirectionToOfEqualPointsCostsItsBlocks)
{
    constexpr Block kEntry{0x80104DB0, 0x80104DE4}, kRight{0x80104DE4, 0x80104DF0}, kCaseA{0x80104DF0, 0x80104E18},
        kExit{0x801050DC, 0x801050E4};
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kDirectionTo, {5, 5, 5, 5}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({kEntry, kRight, kCaseA, kExit}));
    // rng_next: one block, one load.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kRngNext), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kRngNext, kDirectionTo}}) - 1);
}

TEST(RandomAndDirections, ObjectDirectionPassesTheWholePixelHalves)
{
    constexpr u32 kFrom = 0x8015B174, kTo = 0x8015B174 + 96;
    struct Case {
        u16 x1, y1, x2, y2;
        u32 returned, direction;
    } cases[] = {{100, 50, 110, 30, 16, 16}, {0xFFFB, 2, 0x8000, 0x7FFF, 0x1F0, 0xF0}};
    for (const Case& c : cases) {
        GameMachine g;
        g.put_half(kFrom + kObjXPixel, c.x1);
        g.put_half(kFrom + kObjYPixel, c.y1);
        g.put_half(kTo + kObjXPixel, c.x2);
        g.put_half(kTo + kObjYPixel, c.y2);
        g.record_calls(kDirectionTo, 0, c.returned);
        ASSERT_EQ(g.call(kObjDirectionTo, {kFrom, kTo}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.direction);
        const auto& calls = g.calls_of(kDirectionTo);
        ASSERT_EQ(calls.size(), 1u);
        const auto sext = [](u16 v) { return static_cast<u32>(static_cast<i32>(static_cast<i16>(v))); };
        EXPECT_EQ(calls[0].a[0], sext(c.x1));
        EXPECT_EQ(calls[0].a[1], sext(c.y1));
        EXPECT_EQ(calls[0].a[2], sext(c.x2));
        EXPECT_EQ(calls[0].a[3], sext(c.y2));
        EXPECT_EQ(calls[0].ra, 0x8010510Cu);
    }
}

TEST(RandomAndDirections, VelocityFromADirectionThroughTheQuarterSineTable)
{
    // The test's table: entry i = 1000 + 50 i (entry 0 is 1000, entry 64 is 4200), entry 10
    // the largest a half holds.
    struct Case {
        u32 speed, direction;
        i32 vx, vy;
    } cases[] = {
        {0x100, 0, 2000, 8400},       // up: vy = +m of entry 64
        {0x100, 64, 8400, -2000},     // right
        {0x100, 128, -2000, -8400},   // down
        {0x100, 192, -8400, 2000},    // left
        {0x100, 16, 3600, 6800},      // entries 16 and 48
        {0x100, 200, -7600, 2800},    // entries 56 and 8
        {0x100, 0x1C0, -8400, 2000},  // bits above 7 change nothing
        {0xFFFF, 64, 2150367, -511992},
        {0x10000, 64, 0, 0},          // the low half of the speed: 0
        {0xFFFF, 10, 0x01FFFC00, 1894371},  // 0xFFFF x 0xFFFF unsigned, then >> 7; entry 54 for vy
    };
    for (const Case& c : cases) {
        GameMachine g;
        for (u32 i = 0; i <= 64; ++i)
            g.put_half(kQuarterSineTable + 2 * i, static_cast<u16>(i == 10 ? 0xFFFF : 1000 + 50 * i));
        const u32 object = 0x8015B174;
        g.put_word(object + kObjX, 0x12345678);
        g.put_word(object + kObjAx, 0x9ABCDEF0);
        ASSERT_EQ(g.call(kObjSetVelocityDir, {object, c.speed, c.direction}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.word(object + kObjVx)), c.vx) << c.speed << " " << c.direction;
        EXPECT_EQ(static_cast<i32>(g.word(object + kObjVy)), c.vy) << c.speed << " " << c.direction;
        EXPECT_EQ(g.word(object + kObjX), 0x12345678u);
        EXPECT_EQ(g.word(object + kObjAx), 0x9ABCDEF0u);
    }
}

} // namespace
