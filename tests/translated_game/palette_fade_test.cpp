// The palette fade: the setters' level bytes for every step, the faded palette rebuilt from a
// source of every kind of entry at each step from full colour down to black and back up past
// neutral to white, against the test's own channel arithmetic; the rebuild only when a
// drawer uses the faded palette and one was asked for; and the cycles of the setter's paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/screen_transition_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The level a step gives: 128 + 4n below 0, 128 + 4(n - 1) above, 128 at 0, in 8 bits.
u8 level_of(i32 step)
{
    const i32 n = static_cast<i8>(static_cast<u8>(step));
    return static_cast<u8>(n == 0 ? 128 : n < 0 ? 128 + 4 * n : 128 + 4 * (n - 1));
}

// A faded entry by the fade's rule: the first of every palette 0; otherwise each 5-bit channel
// moved by (level >> 2) - 32 and held to 0..31, with the mask bit set.
u16 faded(u32 index, u16 source, const u8 levels[3])
{
    if (index % 16 == 0)
        return 0;
    u32 out = 0x8000;
    for (u32 c = 0; c < 3; ++c) {
        i32 v = static_cast<i32>(source >> (5 * c) & 31) + (levels[c] >> 2) - 32;
        v = v < 0 ? 0 : v > 31 ? 31 : v;
        out |= static_cast<u32>(v) << (5 * c);
    }
    return static_cast<u16>(out);
}

// Every channel value at every position, the mask bit on and off, zero and white.
std::vector<u16> source_palette()
{
    std::vector<u16> p(kPaletteEntries);
    for (u32 i = 0; i < kPaletteEntries; ++i)
        p[i] = static_cast<u16>((i * 0x9E37u) ^ (i >> 3) * 0x2F1u);
    p[5] = 0x0000;
    p[1] = 0x1234;
    p[2] = 0x7FFF;
    p[3] = 0xFFFF;
    return p;
}

std::string palette_bytes(const std::vector<u16>& p)
{
    std::string out;
    for (u16 v : p)
        out += le16(v);
    return out;
}

void expect_faded(const GameMachine& g, const std::vector<u16>& source, const u8 levels[3])
{
    const std::string got = g.bytes(kPaletteFaded, 2 * kPaletteEntries);
    u32 wrong = 0;
    for (u32 i = 0; i < kPaletteEntries; ++i) {
        const u16 want = faded(i, source[i], levels);
        if (read_le16(got, 2 * i) != want && wrong++ < 3)
            ADD_FAILURE() << "entry " << i << ": " << read_le16(got, 2 * i) << " instead of " << want;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(PaletteFade, SetLevelStoresTheStepsLevelInAllThreeChannelsAndAsksForARebuild)
{
    struct Case {
        u32 a0;
        u8 level;
    };
    // The levels the fade's scale names, and the wrap outside -32..32 (only the low byte counts).
    const Case cases[] = {{0, 128},          {1, 128},          {2, 132},         {32, 252},
                          {33, 0},           {0xFFFFFFFF, 124}, {0xFFFFFFF0, 64}, {0xFFFFFFE0, 0},
                          {0xFFFFFFDF, 252}, {0x120, 252},      {127, 0x78},      {0xFFFFFF80, 0x80 + 0}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        put_byte(g, kFadeFlags, 9);
        put_byte(g, kPaletteDirty, 0);
        ASSERT_EQ(g.call(kFadeSetLevel, {c.a0}), End::Returned);
        EXPECT_EQ(level_of(static_cast<i32>(c.a0)), c.level) << "the test's own rule";
        for (u32 ch = 0; ch < 3; ++ch)
            EXPECT_EQ(byte_at(g, kFadeLevels + ch), c.level);
        EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
        EXPECT_EQ(byte_at(g, kFadeFlags), 9) << "the flags are left";
    }
}

TEST(PaletteFade, SetAllAndResetSetTheFlagsAndLevels)
{
    GameMachine g;
    for (u32 a0 : {0u, 0xDEADBEEFu}) {
        SCOPED_TRACE(a0);
        put_byte(g, kFadeFlags, 0);
        put_byte(g, kPaletteDirty, 0);
        g.forget_calls();
        ASSERT_EQ(g.call(kFadeSetAll, {a0, 0x1F0}), End::Returned); // low byte -16
        EXPECT_EQ(byte_at(g, kFadeFlags), kFadeAllDrawers);
        for (u32 ch = 0; ch < 3; ++ch)
            EXPECT_EQ(byte_at(g, kFadeLevels + ch), 64);
        EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
        EXPECT_EQ(g.m.calls_to(kFadeSetLevel).size(), 1u);
    }
    ASSERT_EQ(g.call(kFadeReset), End::Returned);
    EXPECT_EQ(byte_at(g, kFadeFlags), 0);
    for (u32 ch = 0; ch < 3; ++ch)
        EXPECT_EQ(byte_at(g, kFadeLevels + ch), kFadeNeutral);
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1) << "a pending rebuild stays";
    // The empty routine: nothing in RAM changes, v0 keeps what it held.
    const std::string before = g.bytes(0x80000000, 0x200000);
    g.r[2] = 0x5EED5EED;
    ASSERT_EQ(g.call(kFadeIdle), End::Returned);
    EXPECT_EQ(g.r[2], 0x5EED5EEDu);
    EXPECT_TRUE(g.bytes(0x80000000, 0x200000) == before);
}

TEST(PaletteFade, EveryStepFromFullToBlackAndBackToWhiteRebuildsThePalette)
{
    GameMachine g;
    const std::vector<u16> source = source_palette();
    g.put_bytes(kPaletteSource, palette_bytes(source));
    put_byte(g, kFadeFlags, 0);
    ASSERT_EQ(g.call(kFadeSetAll, {0, 0}), End::Returned);
    std::vector<i32> steps;
    for (i32 n = 0; n >= -32; --n)
        steps.push_back(n);
    for (i32 n = -31; n <= 32; ++n)
        steps.push_back(n);
    for (i32 n : steps) {
        SCOPED_TRACE(n);
        ASSERT_EQ(g.call(kFadeSetLevel, {static_cast<u32>(n)}), End::Returned);
        ASSERT_EQ(g.call(kPaletteFadeApply), End::Returned);
        EXPECT_EQ(byte_at(g, kPaletteDirty), 0);
        const u8 levels[3] = {level_of(n), level_of(n), level_of(n)};
        expect_faded(g, source, levels);
        if (n == -32) {
            EXPECT_EQ(g.half(kPaletteFaded + 2 * 7), 0x8000) << "black";
        }
        if (n == 32) {
            EXPECT_EQ(g.half(kPaletteFaded + 2 * 7), 0xFFFF) << "white";
        }
        if (n == 0) {
            EXPECT_EQ(g.half(kPaletteFaded + 2 * 5), 0x8000);
            EXPECT_EQ(g.half(kPaletteFaded + 2 * 1), 0x9234);
            EXPECT_EQ(g.half(kPaletteFaded + 2 * 16), 0);
        }
        if (testing::Test::HasFailure())
            return;
    }
    // Levels written directly, one per channel, 255 the same as 252.
    const u8 levels[3] = {255, 3, 131};
    for (u32 ch = 0; ch < 3; ++ch)
        put_byte(g, kFadeLevels + ch, levels[ch]);
    put_byte(g, kPaletteDirty, 1);
    ASSERT_EQ(g.call(kPaletteFadeApply), End::Returned);
    expect_faded(g, source, levels);
}

TEST(PaletteFade, RebuildsOnlyWhenADrawerUsesItAndOneWasAskedFor)
{
    struct Case {
        const char* what;
        u8 flags, dirty;
        bool rebuilt;
    };
    const Case cases[] = {
        {"no drawer, rebuild asked", 0, 1, false},
        {"drawers, nothing asked", 15, 0, false},
        {"objects only, rebuild asked", 8, 1, true},
        {"one layer, rebuild asked", 1, 1, true},
    };
    GameMachine g;
    const std::vector<u16> source = source_palette();
    g.put_bytes(kPaletteSource, palette_bytes(source));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_bytes(kPaletteFaded, std::string(2 * kPaletteEntries, '\x5A'));
        put_byte(g, kFadeFlags, c.flags);
        put_byte(g, kPaletteDirty, c.dirty);
        for (u32 ch = 0; ch < 3; ++ch)
            put_byte(g, kFadeLevels + ch, 100);
        ASSERT_EQ(g.call(kPaletteFadeApply), End::Returned);
        EXPECT_EQ(byte_at(g, kPaletteDirty), c.rebuilt ? 0 : c.dirty);
        if (c.rebuilt) {
            const u8 levels[3] = {100, 100, 100};
            expect_faded(g, source, levels);
        } else {
            EXPECT_EQ(g.bytes(kPaletteFaded, 2 * kPaletteEntries), std::string(2 * kPaletteEntries, '\x5A'));
        }
        EXPECT_TRUE(g.device_writes().empty());
    }
}

TEST(PaletteFade, CyclesOfTheSetterPathsAndOfTheIdleFrame)
{
    GameMachine g;
    g.time_loads(false);
    struct Case {
        u32 a0;
        std::initializer_list<Block> path;
    };
    const Case cases[] = {
        {0, {{0x8010BBE4, 0x8010BBF8}, {0x8010BBF8, 0x8010BC00}, {0x8010BC28, 0x8010BC40}}},
        {0xFFFFFFF0,
         {{0x8010BBE4, 0x8010BBF8}, {0x8010BC00, 0x8010BC10}, {0x8010BC10, 0x8010BC1C}, {0x8010BC28, 0x8010BC40}}},
        {5, {{0x8010BBE4, 0x8010BBF8}, {0x8010BC00, 0x8010BC10}, {0x8010BC1C, 0x8010BC28}, {0x8010BC28, 0x8010BC40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        ASSERT_EQ(g.call(kFadeSetLevel, {c.a0}), End::Returned); // the code in the cache
        ASSERT_EQ(g.call(kFadeSetLevel, {c.a0}), End::Returned);
        EXPECT_EQ(g.cycles(), instructions_of(c.path)) << "no loads on these paths";
    }
    // A frame with no fade: two byte loads and the return.
    put_byte(g, kFadeFlags, 4);
    put_byte(g, kPaletteDirty, 0);
    ASSERT_EQ(g.call(kPaletteFadeApply), End::Returned);
    ASSERT_EQ(g.call(kPaletteFadeApply), End::Returned);
    EXPECT_EQ(g.cycles(),
              instructions_of({{0x8010BA10, 0x8010BA1C}, {0x8010BA1C, 0x8010BA28}, {0x8010BB80, 0x8010BB88}}) - 2);
    // A rebuild: the set-up, then per entry the index test and either the cleared first entry of
    // a palette (128 of them, no load) or the mixed colour (1920, one load each), and the step;
    // the loads are the two tests', the three levels' and the sources'.
    for (int warm = 0; warm < 2; ++warm) {
        put_byte(g, kPaletteDirty, 1);
        ASSERT_EQ(g.call(kPaletteFadeApply), End::Returned);
    }
    const u64 setup = instructions_of({{0x8010BA10, 0x8010BA1C}, {0x8010BA1C, 0x8010BA28}, {0x8010BA28, 0x8010BA90}});
    const u64 first = instructions_of({{0x8010BA90, 0x8010BA9C}, {0x8010BA9C, 0x8010BAA4}, {0x8010BB68, 0x8010BB80}});
    const u64 mixed = instructions_of({{0x8010BA90, 0x8010BA9C}, {0x8010BAA4, 0x8010BB68}, {0x8010BB68, 0x8010BB80}});
    const u64 entries = kPaletteEntries / kPaletteSize;
    EXPECT_EQ(g.cycles(), setup + entries * first + (kPaletteEntries - entries) * mixed +
                              instructions_of({{0x8010BB80, 0x8010BB88}}) - (2 + 3 + (kPaletteEntries - entries)));
}

} // namespace
