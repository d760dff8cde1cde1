// The random burst beside its object (fx_burst_random_offset) in guest cycles, both of its
// loops taken several times, and its one-word fragments that only a jump to their address
// enters: the y's stores in the loops' delay slots and the mirrored side's subtraction, each
// going on from there as the guest's code does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "translated_game/pickup_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kV0 = 2, kV1 = 3, kT1 = 9, kS0 = 16, kS1 = 17, kS2 = 18, kS4 = 20, kS5 = 21, kS6 = 22, kS7 = 23;
constexpr u32 kFrameBytes = 56;

// The burst with its callees stood in (at no cost): the pool hands out records 20, 21, ...
// up to the case's room, then 0; the first draw is the count's, the later ones 9, 10, 11 ...
struct Burst {
    GameMachine g;
    u32 handed = 0, room = 0, draws = 0, count_draw = 0;
    const u32 parent = record_of(kPoolP2, 5);

    Burst()
    {
        g.record_calls(kObjAllocFx, 0, 0, [this](CPUState* c) {
            c->gpr[2] = handed < room ? record_of(kPoolFx, 20 + handed) : 0;
            handed += handed < room ? 1 : 0;
        });
        g.record_calls(kRngNext, 0, 0, [this](CPUState* c) {
            const u32 n = draws++;
            c->gpr[2] = n == 0 ? count_draw : 8 + n;
        });
        for (u32 i = 0; i < 16; ++i)
            put_byte(g, kBurstParams + i, static_cast<u8>(0x60 + i));
        g.put_half(parent + kObjXPixel, 0x0100);
        g.put_half(parent + kObjYPixel, 0x0042);
    }
    void reset(u32 records, u32 first_draw)
    {
        g.forget_calls();
        handed = 0;
        room = records;
        draws = 0;
        count_draw = first_draw;
        g.m.fill(kPoolFx.base, kPoolFx.bytes(), 0);
    }
};

// The cycles, loads untimed: the frame and the count's draw (0x8012A724 to 0x8012A770) and the
// counts (2); a fixed piece is the allocation's call, its test (the flip loaded) and the
// piece's fields (0x8012A778 to 0x8012A7AC, loads: flip and x), the mirrored side's word when
// flipped, its x and y with the loop's test and the y's store in its delay slot (0x8012A7B0 to
// 0x8012A7C4, the y loaded); a fixed pass that meets a full pool leaves after its test
// (0x8012A778 to 0x8012A78C). A random piece: the count's test (2), the allocation's call and
// test (4), the in-use and kind bytes (3), the draw's call (2), the table byte and the
// parameter (6, the byte loaded), flip and x and the side (10, both loaded), the mirrored word
// when flipped, the x (1), the y with the loop's test and the delay slot (5, the y loaded); a
// random pass that meets a full pool leaves after the allocation's test (6), the count reached
// after the count's test (2). The end: the registers back and the return (15, nine loads).
TEST(BurstBesideBehaviour, BothLoopsPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        u32 addend, count_draw, room;
        bool mirrored;
        u32 fixed, random; // the pieces each part makes
        bool random_meets_full;
    } const cases[] = {
        {"one random piece", 0, 0x100, 20, false, 3, 1, false},
        {"four random pieces", 0, 0x103, 20, false, 3, 4, false},
        {"four mirrored", 0, 0x7, 20, true, 3, 4, false},
        {"an addend of 5: nine", 5, 0x7, 20, false, 3, 9, false},
        {"the pool full after two random pieces", 0, 0x2, 5, true, 3, 2, true},
        {"the pool full in the fixed part", 0, 0x2, 2, false, 2, 0, true},
        {"a count wrapped to 0", 0xFFFFFFFF, 0x4, 20, false, 3, 0, false},
    };
    const u64 start = instructions_of({{kFxBurstOffset, kFxBurstOffsetFixed}});
    const u64 fixed = instructions_of({{kFxBurstOffsetFixed, 0x8012A7AC}, {kFxBurstOffsetFixedNext, 0x8012A7C4}}) - 3;
    const u64 fixed_full = instructions_of({{kFxBurstOffsetFixed, 0x8012A78C}}) - 1;
    const u64 random = 2 + 4 + 3 + 2 + 6 + 10 + 1 + 5 - 4;
    const u64 end = instructions_of({{kFxBurstOffsetRestore, 0x8012A888}}) - 9;
    Burst b;
    b.g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put_byte(b.g, b.parent + kObjFlip, c.mirrored ? kFlipX : 0);
        for (int warm = 0; warm < 2; ++warm) {
            b.reset(c.room, c.count_draw);
            ASSERT_EQ(b.g.call(kFxBurstOffset, {b.parent, c.addend, 0xFFF0}), End::Returned);
        }
        const u64 flip = c.mirrored ? 1 : 0;
        u64 want = start + c.fixed * (fixed + flip);
        if (c.fixed < kBurstFixedPieces)
            want += fixed_full + 6; // the random part's one allocation, which fails too
        else if (c.addend + (c.count_draw & 3) + 1 == 0)
            want += 2;
        else
            want += c.random * (random + flip) + (c.random_meets_full ? 6 : 0);
        want += end;
        EXPECT_EQ(b.g.cycles(), want);
        EXPECT_EQ(b.draws, 1 + c.random);
        for (u32 i = 0; i < c.fixed + c.random; ++i) {
            const u32 rec = record_of(kPoolFx, 20 + i);
            EXPECT_EQ(byte_at(b.g, rec + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(b.g, rec + kObjKind), 1) << i;
            EXPECT_EQ(byte_at(b.g, rec + kObjParam), i < c.fixed ? kBurstFixedParam : 0x60 + ((9 + i - c.fixed) & 15))
                << i;
            EXPECT_EQ(b.g.half(rec + kObjXPixel), c.mirrored ? 0x0110 : 0x00F0) << i;
            EXPECT_EQ(b.g.half(rec + kObjYPixel), 0x0042) << i;
        }
        EXPECT_EQ(b.g.r[29], kStack) << "the frame released";
    }
}

// The burst's frame as its first fragments leave it (s0-s7 at +16 to +44, ra at +48), with
// the registers the loops hold: s0 the parent, s1 the count, s2 the offset, s4 the random
// pieces made, s5 the piece, s6 1, s7 4.
void put_frame(Burst& b, u32 count, u32 made, u32 piece)
{
    for (u32 i = 0; i < 8; ++i)
        b.g.put_word(kStack + 16 + 4 * i, 0x5A000000 + i);
    b.g.put_word(kStack + 48, kSentinel);
    b.g.r[kS0] = b.parent;
    b.g.r[kS1] = count;
    b.g.r[kS2] = 0xFFF0;
    b.g.r[kS4] = made;
    b.g.r[kS5] = piece;
    b.g.r[kS6] = 1;
    b.g.r[kS7] = kBurstFixedParam;
}

void expect_restored(const Burst& b)
{
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(b.g.r[kS0 + i], 0x5A000000 + i) << "s" << i;
    EXPECT_EQ(b.g.r[29], kStack + kFrameBytes) << "the frame released";
}

// The word that stores the last fixed piece's y: on into the random part, which makes its
// pieces from the count s1 (here 2) and returns.
TEST(BurstBesideBehaviour, TheFixedPartsYWordEnteredGoesOnIntoTheRandomPart)
{
    Burst b;
    b.reset(20, 0);
    b.draws = 1; // the count's draw made before
    const u32 last_fixed = record_of(kPoolFx, 40);
    put_frame(b, 2, 0, last_fixed);
    b.g.r[kV1] = 0x12340077;
    ASSERT_EQ(b.g.call(kFxBurstOffsetFixedY, {}), End::Returned);
    EXPECT_EQ(b.g.half(last_fixed + kObjYPixel), 0x0077);
    EXPECT_EQ(b.g.calls_of(kObjAllocFx).size(), 2u);
    EXPECT_EQ(b.draws, 3u);
    for (u32 i = 0; i < 2; ++i) {
        const u32 rec = record_of(kPoolFx, 20 + i);
        EXPECT_EQ(byte_at(b.g, rec + kObjInUse), 1) << i;
        EXPECT_EQ(byte_at(b.g, rec + kObjParam), 0x60 + 9 + i) << i;
        EXPECT_EQ(b.g.half(rec + kObjXPixel), 0x00F0) << i;
        EXPECT_EQ(b.g.half(rec + kObjYPixel), 0x0042) << i;
    }
    expect_restored(b);
    // With the count already reached the random part makes nothing.
    b.reset(20, 0);
    put_frame(b, 0, 0, last_fixed);
    b.g.r[kV1] = 0x0099;
    ASSERT_EQ(b.g.call(kFxBurstOffsetFixedY, {}), End::Returned);
    EXPECT_EQ(b.g.half(last_fixed + kObjYPixel), 0x0099);
    EXPECT_TRUE(b.g.calls_of(kObjAllocFx).empty());
    expect_restored(b);
}

// The mirrored side's word: x = t1 - s2 kept to 16 bits for the piece, then its y, the count
// and, the count reached, the return; and the last random piece's y word: the store, then the
// return.
TEST(BurstBesideBehaviour, TheMirrorAndTheLastYWordsEnteredFinishThePiece)
{
    struct Case {
        u32 t1, s2;
        u16 x;
    } const cases[] = {{0x0100, 0xFFF0, 0x0110}, {0x0005, 0x0010, 0xFFF5}, {0xFFFF8000, 1, 0x7FFF}};
    Burst b;
    const u32 piece = record_of(kPoolFx, 41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t1);
        b.reset(20, 0);
        b.g.put_half(piece + kObjYPixel, 0);
        put_frame(b, 3, 2, piece);
        b.g.r[kT1] = c.t1;
        b.g.r[kS2] = c.s2;
        b.g.r[kV0] = 0xDEAD;
        ASSERT_EQ(b.g.call(kFxBurstOffsetMirror, {}), End::Returned);
        EXPECT_EQ(b.g.half(piece + kObjXPixel), c.x);
        EXPECT_EQ(b.g.half(piece + kObjYPixel), 0x0042) << "the parent's y";
        EXPECT_TRUE(b.g.calls_of(kObjAllocFx).empty()) << "the third piece was the last";
        expect_restored(b);
    }
    b.reset(20, 0);
    put_frame(b, 3, 3, piece);
    b.g.r[kV1] = 0xFFFF0123;
    ASSERT_EQ(b.g.call(kFxBurstOffsetY, {}), End::Returned);
    EXPECT_EQ(b.g.half(piece + kObjYPixel), 0x0123);
    EXPECT_TRUE(b.g.calls_of(kObjAllocFx).empty());
    expect_restored(b);
}

} // namespace
} // namespace gametest
