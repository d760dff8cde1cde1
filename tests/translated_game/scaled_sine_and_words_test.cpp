// The scaled sine against the test's own quarter-wave table (entries of its own choosing, so
// that each index read shows): the entry each direction reads, its sign, the index scale and
// the product with twice the signed multiplier; and the byte-wise word store and load at
// aligned and odd addresses.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

// Entry i of the test's table: distinct and rising, as a sine's are.
u16 entry(u32 i)
{
    return static_cast<u16>(i * 1000 + 7);
}

void put_table(GameMachine& g)
{
    for (u32 i = 0; i <= 64; ++i)
        g.put_half(kQuarterSineTable + 2 * i, entry(i));
}

TEST(ScaledSineAndWords, TheSineReadsItsEntryWithItsSignTimesTwiceTheMultiplier)
{
    struct Case {
        u32 direction, multiplier, scale;
        u32 index;      // the entry read
        bool negative;  // directions 0-127
        i32 m;          // 2 x the signed low half of the multiplier
    } cases[] = {
        {0, 300, 0, 0, true, 600},         {64, 300, 0, 64, true, 600},     {192, 300, 0, 64, false, 600},
        {65, 5, 0, 63, true, 10},          {63, 5, 0, 63, true, 10},        {128, 5, 0, 0, false, 10},
        {1, 5, 0, 1, true, 10},            {127, 5, 0, 1, true, 10},        {129, 5, 0, 1, false, 10},
        {0x140, 5, 0, 64, true, 10},       {64, 0x18000, 0, 64, true, -65536}, {64, 0xFFFF, 0, 64, true, -2},
        {64, 5, 32, 32, true, 10},         {64, 5, 64, 0, true, 10},        {100, 5, 16, (28 * 48) >> 6, true, 10},
        {64, 5, 0x120, 32, true, 10},      // only a2's low byte counts
    };
    GameMachine g;
    put_table(g);
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kSinScaled, {c.direction, c.multiplier, c.scale}), End::Returned);
        const i64 t = c.negative ? -static_cast<i64>(entry(c.index)) : entry(c.index);
        const i64 product = t * c.m;
        EXPECT_EQ(g.r[kV0], static_cast<u32>(product)) << c.direction << " " << c.multiplier << " " << c.scale;
        EXPECT_EQ(g.ctx->lo, static_cast<u32>(product)) << c.direction;
        EXPECT_EQ(g.ctx->hi, static_cast<u32>(static_cast<u64>(product) >> 32)) << c.direction;
    }
}

TEST(ScaledSineAndWords, OppositeDirectionsDifferInSignAndMirroredOnesAgree)
{
    GameMachine g;
    put_table(g);
    for (u32 d = 1; d < 128; ++d) {
        ASSERT_EQ(g.call(kSinScaled, {d, 77, 0}), End::Returned);
        const u32 first = g.r[kV0];
        ASSERT_EQ(g.call(kSinScaled, {d + 128, 77, 0}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0 - first) << d;
        ASSERT_EQ(g.call(kSinScaled, {128 - d, 77, 0}), End::Returned);
        EXPECT_EQ(g.r[kV0], first) << d;
    }
}

TEST(ScaledSineAndWords, AWordGoesOutAndComesBackAByteAtATime)
{
    GameMachine g;
    constexpr u32 kArea = 0x800A1000;
    for (u32 at : {kArea, kArea + 1, kArea + 2, kArea + 3}) {
        g.put_bytes(kArea - 4, std::string(12, '\x5C'));
        ASSERT_EQ(g.call(kWordStoreLe, {0x12345678, at}), End::Returned);
        std::string expected(12, '\x5C');
        expected.replace(at - kArea + 4, 4, "\x78\x56\x34\x12");
        EXPECT_EQ(g.bytes(kArea - 4, 12), expected) << at;
        ASSERT_EQ(g.call(kWordLoadLe, {at}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0x12345678u) << at;
    }
    // The four bytes' stores, in ascending order.
    g.forget_calls();
    std::vector<u32> order;
    g.m.on_store = [&](u32 address, u32, u32 width) {
        if (width == 1)
            order.push_back(address);
    };
    ASSERT_EQ(g.call(kWordStoreLe, {0xA1B2C3D4, kArea + 5}), End::Returned);
    g.m.on_store = nullptr;
    EXPECT_EQ(order, (std::vector<u32>{kArea + 5, kArea + 6, kArea + 7, kArea + 8}));
    g.put_bytes(kArea, std::string("\xFF\x00\x80\x01", 4));
    ASSERT_EQ(g.call(kWordLoadLe, {kArea}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x018000FFu);
}

} // namespace
