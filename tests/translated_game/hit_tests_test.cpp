// The hitbox test over a table of box pairs (touching, one pixel in, one pixel apart,
// contained, on each side, mirrored) against the test's own working of the two axes, with
// the contact point the description's three cases give; the wrap and sign edges; the player's hit
// and its damage; the damage table's four kinds of entry with the panned sounds; the scan
// of the second pool with the hitting record's state and hot spot; the side resolution by
// movement and facing; one path's cycles and the scan resumed at its calls' returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/solid_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Register 2 is v0 in the MIPS calling convention, where a routine leaves its return value, so
// each test reads its result there right after a call.
constexpr u32 kV0 = 2;
// Two records of one array, slots 3 and 4 at a stride of 96 bytes. The tests that need a box test
// put A's boxes at kBoxesS and B's at kBoxesO, so writing one body leaves the other's boxes alone.
constexpr u32 kA = 0x8015B174 + 96 * 3, kB = 0x8015B174 + 96 * 4;

// What the overlap routine leaves behind: its return value plus three globals that the contact
// point and the side resolution take as input. Depths are signed, the sign telling on which side
// of A the other box lies: with kBoxA and kBoxB, B at x 115 gives 1 and at x 85 gives -1.
struct Overlap {
    u32 result;
    i32 depth_x, depth_y;
    u32 sides;
};

// The test's working: both axes by the shared rule, the y axis only when x holds.
Overlap expected_overlap(const Body& a, const Body& b)
{
    // The flip bit goes into the centre because a mirrored offset counts the other way and one
    // pixel further: offset 3 at x 100 has its centre at 103 plain and at 96 mirrored.
    const AxisContact x = axis_contact(centre_of(a.x, a.hit.ox, a.flip & kFlipX), a.hit.w,
                                       centre_of(b.x, b.hit.ox, b.flip & kFlipX), b.hit.w);
    const AxisContact y = axis_contact(centre_of(a.y, a.hit.oy, a.flip & kFlipY), a.hit.h,
                                       centre_of(b.y, b.hit.oy, b.flip & kFlipY), b.hit.h);
    // A miss on either axis zeroes everything, even when the other axis overlapped, so a partial
    // result must not show through in the depths or the side flags.
    if (!x.contact || !y.contact)
        return {0, 0, 0, 0};
    return {1, x.push, y.push, (x.behind ? kPushedLeft : kPushedRight) | (y.behind ? kPushedUp : kPushedDown)};
}

// Collects the routine's output from v0 and the globals. Read it before the next guest call, which
// may put its own result in v0.
Overlap overlap_left(const GameMachine& g)
{
    return {g.r[kV0], half_at(g, kHitDepthX), half_at(g, kHitDepthY), byte_at(g, kHitSideFlags)};
}

// Comparing the two sides as text makes a failed expectation print all four fields at once instead
// of the first one that differs.
std::string text_of(const Overlap& o)
{
    return std::to_string(o.result) + " depth " + std::to_string(o.depth_x) + "," + std::to_string(o.depth_y) +
           " sides " + std::to_string(o.sides);
}

// The contact point on one axis as the description words it: A's facing edge for a zero depth, the
// middle of the strip for an overlap no wider than B's box, else B's centre.
i32 contact_axis(i32 ac, i32 bc, i32 wa, i32 wb, i32 d)
{
    // A missed test leaves depth 0 too, so this branch also covers boxes that are apart. Equal
    // centres fall to the plus side: with A at 100 and half-width 10 the point is 110.
    if (d == 0)
        return bc < ac ? ac - wa : ac + wa;
    // One unsigned comparison checks both ends of -2 * wb <= d <= 2 * wb. With wb 6, d 12 gives 24
    // and passes, while d -13 gives -1, which is 65535 as a halfword and fails.
    if (static_cast<i32>(static_cast<u16>(2 * wb + d)) <= 4 * wb) {
        const i32 e = d > 0 ? ac + wa : ac - wa;
        // The shift rounds down, not toward zero, so the two sides are not mirror images. Depth 3
        // at the edge 110 gives 110 - 1 = 109, but depth -3 at the edge 90 gives 90 + 2 = 92.
        return e - (d >> 1);
    }
    // The depth is the sum of half-widths less the distance, so taking it off that sum gives the
    // distance back and lands on B's centre: A at 100 with 30, B at 110 with 4, depth 24, gives
    // 100 + 34 - 24 = 110.
    return d > 0 ? ac + wa + wb - d : ac - wa - wb - d;
}

// Half-widths and half-heights, then offsets. Their sums are 16 across and 12 down, which is where
// the touching positions in the pair table come from: 84 and 116 in x, 88 and 112 in y, around A
// at (100, 100).
const Box kBoxA{10, 8, 0, 0}, kBoxB{6, 4, 0, 0};

struct Pair {
    const char* what;
    Body b;
};
// Each entry places B against A at (100, 100). The offset pair uses the mirror rule: B at 120 with
// offset 3 has its centre at 116 when mirrored, exactly 16 away, and at 123 when not, which is out
// of reach.
const Pair kPairs[] = {
    {"touching on the right", {116, 100, {}, kBoxB}},
    {"one pixel in on the right", {115, 100, {}, kBoxB}},
    {"one pixel apart on the right", {117, 100, {}, kBoxB}},
    {"touching on the left", {84, 100, {}, kBoxB}},
    {"one pixel in on the left", {85, 100, {}, kBoxB}},
    {"one pixel apart on the left", {83, 100, {}, kBoxB}},
    {"touching above", {100, 88, {}, kBoxB}},
    {"one pixel in above", {103, 89, {}, kBoxB}},
    {"one pixel apart above", {100, 87, {}, kBoxB}},
    {"one pixel in below", {97, 111, {}, kBoxB}},
    {"touching below", {100, 112, {}, kBoxB}},
    {"one pixel apart below", {100, 113, {}, kBoxB}},
    {"contained", {102, 101, {}, {2, 2, 0, 0}}},
    {"containing", {99, 98, {}, {40, 30, 0, 0}}},
    {"level centres", {100, 100, {}, kBoxB}},
    {"corner touching", {116, 112, {}, kBoxB}},
    {"apart in x, level in y", {140, 100, {}, kBoxB}},
    {"mirrored offset pulls it in", {120, 100, {}, {6, 4, 3, 0}, kFlipX}},
    {"unmirrored offset pushes it out", {120, 100, {}, {6, 4, 3, 0}}},
    {"mirrored in y", {100, 80, {}, {6, 4, 0, -7}, kFlipY}},
};

TEST(HitTests, BoxPairsOverlapAsTheAxesGive)
{
    GameMachine g;
    const Body a{100, 100, {}, kBoxA};
    for (const Pair& p : kPairs) {
        put_body(g, kA, kBoxesS, a);
        put_body(g, kB, kBoxesO, p.b);
        // Filler that no expected result equals. A miss must write zeros over it, so a routine
        // that returned 0 without clearing the depths and side flags would fail here.
        g.put_half(kHitDepthX, 0x5555);
        g.put_half(kHitDepthY, 0x5555);
        put_byte(g, kHitSideFlags, 0x55);
        ASSERT_EQ(g.call(kHitboxOverlap, {kA, kB}), End::Returned) << p.what;
        const Overlap want = expected_overlap(a, p.b);
        EXPECT_EQ(text_of(overlap_left(g)), text_of(want)) << p.what;

        // The contact point from the depths just left.
        ASSERT_EQ(g.call(kHitContactPoint, {kA, kB}), End::Returned) << p.what;
        // The point is checked after misses as well. B at x 140 leaves both depths 0, so the
        // expected point is A's edge toward B, 110, and for the level y axis the lower edge, 108.
        const i32 bcx = centre_of(p.b.x, p.b.hit.ox, p.b.flip & kFlipX);
        const i32 bcy = centre_of(p.b.y, p.b.hit.oy, p.b.flip & kFlipY);
        EXPECT_EQ(half_at(g, kHitPointX), contact_axis(100, bcx, kBoxA.w, p.b.hit.w, want.depth_x)) << p.what;
        EXPECT_EQ(half_at(g, kHitPointY), contact_axis(100, bcy, kBoxA.h, p.b.hit.h, want.depth_y)) << p.what;
    }
}

TEST(HitTests, TheDescriptionsEdges)
{
    // The expected results are written out as numbers, so these edges do not rest on the shared
    // axis rule. Differences wrap at 16 bits: 40000 becomes -25536, far beyond a reach of 200.
    // Half-widths of -100 sum to -200, which is 65336 as a halfword, so a distance of 300 lies
    // within it and the stored depth is -500.
    struct Case {
        const char* what;
        Body a, b;
        Overlap want;
    } const cases[] = {
        {"mirrored offset 3 at x 100 has its centre at 96", {96, 0, {}, {1, 1, 0, 0}},
         {100, 0, {}, {1, 1, 3, 0}, kFlipX}, {1, 2, 2, kPushedRight | kPushedDown}},
        {"unmirrored, at 103", {103, 0, {}, {1, 1, 0, 0}}, {100, 0, {}, {1, 1, 3, 0}},
         {1, 2, 2, kPushedRight | kPushedDown}},
        {"x 0 and 40000 are 25536 apart", {0, 0, {}, {100, 1, 0, 0}}, {40000, 0, {}, {100, 1, 0, 0}}, {0, 0, 0, 0}},
        {"a difference of -32768 always passes", {32768, 0, {}, {1, 1, 0, 0}}, {0, 0, {}, {1, 1, 0, 0}},
         {1, 32766, 2, kPushedLeft | kPushedDown}},
        {"a negative width sum always passes", {0, 0, {}, {-100, 2, 0, 0}}, {300, 0, {}, {-100, 2, 0, 0}},
         {1, static_cast<i16>(65336 - 300), 4, kPushedRight | kPushedDown}},
    };
    // -32768: the sum 2 less |dx| (-32768 as a 16-bit value) is 32770, negated for dx < 0 and
    // stored as a halfword: 32766.
    GameMachine g;
    for (const Case& c : cases) {
        put_body(g, kA, kBoxesS, c.a);
        put_body(g, kB, kBoxesO, c.b);
        ASSERT_EQ(g.call(kHitboxOverlap, {kA, kB}), End::Returned) << c.what;
        EXPECT_EQ(text_of(overlap_left(g)), text_of(c.want)) << c.what;
    }
}

TEST(HitTests, TheContactPointsOfTheDescription)
{
    // The first two rows overlap by 3 on each side, with a strip narrower than B, and show the
    // rounding. The last two have depths of 24 and -24 against a B only 8 wide, so the point is
    // B's own centre.
    struct Case {
        i32 bx;
        i8 wa, wb;
        i32 px;
    } cases[] = {
        {115, 10, 8, 109}, {85, 10, 8, 92}, {110, 30, 4, 110}, {90, 30, 4, 90},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_body(g, kA, kBoxesS, {100, 50, {}, {c.wa, 8, 0, 0}});
        put_body(g, kB, kBoxesO, {c.bx, 50, {}, {c.wb, 8, 0, 0}});
        ASSERT_EQ(g.call(kHitboxOverlap, {kA, kB}), End::Returned);
        ASSERT_EQ(g.r[kV0], 1u) << c.bx;
        ASSERT_EQ(g.call(kHitContactPoint, {kA, kB}), End::Returned);
        EXPECT_EQ(half_at(g, kHitPointX), c.px) << c.bx;
        EXPECT_EQ(half_at(g, kHitPointY), 50) << "a y depth of 16 is the strip's middle: 58 - 8";
    }
}

TEST(HitTests, TheMissedTestCostsTheXBlockAndTheExit)
{
    GameMachine g;
    put_body(g, kA, kBoxesS, {100, 100, {}, kBoxA});
    // B is 100 away in x with a reach of 16, but level in y. Going on to the y block would find
    // contact there, so the early exit has to come from x alone.
    put_body(g, kB, kBoxesO, {200, 100, {}, kBoxB});
    g.time_loads(false);
    // The first call brings the code into the instruction cache, so the count taken after the
    // second holds no cache fills.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kHitboxOverlap, {kA, kB}), End::Returned);
    // The x block reads the two hitbox words, each record's x, flip bits and x offset and the
    // two half-widths: ten loads.
    EXPECT_EQ(g.cycles(), instructions_of({{0x801076CC, 0x8010777C}, {0x801078A0, 0x801078C0}}) - 10);
}

// ---- The player's hit ----

struct PlayerCase {
    // The inputs are life to damage, the outputs result to alt_after. alt_mode chooses which
    // counter pays: at 0 the player's own life, at 1 the separate counter, the other staying as it
    // was.
    const char* what;
    u8 life, guard, in_use, object_life, alt_mode, alt_life, damage;
    bool overlapping;
    u32 result;
    u8 life_after, alt_after;
};

TEST(HitTests, ThePlayerIsHitAndLosesLife)
{
    // Damage stops at 0 instead of wrapping: 10 less 200 leaves 0. The result is 2 for every hit,
    // including one that deals nothing and one that empties the counter. The last four rows each
    // fail one condition while the boxes overlap.
    const PlayerCase cases[] = {
        {"a hit", 10, 0, 1, 5, 0, 9, 3, true, 2, 7, 9},
        {"damage equal to the life", 10, 0, 1, 5, 0, 9, 10, true, 2, 0, 9},
        {"damage above the life", 10, 0, 1, 5, 0, 9, 200, true, 2, 0, 9},
        {"damage 0 still a hit", 10, 0, 1, 5, 0, 9, 0, true, 2, 10, 9},
        {"the second counter takes it", 10, 0, 1, 5, 1, 9, 4, true, 2, 10, 5},
        {"the second counter to 0", 10, 0, 1, 5, 1, 9, 9, true, 2, 10, 0},
        {"no overlap", 10, 0, 1, 5, 0, 9, 3, false, 0, 10, 9},
        {"the player has no life", 0, 0, 1, 5, 0, 9, 3, true, 0, 0, 9},
        {"the player is guarded", 10, 2, 1, 5, 0, 9, 3, true, 0, 10, 9},
        {"a free object", 10, 0, 0, 5, 0, 9, 3, true, 0, 10, 9},
        {"an object without life", 10, 0, 1, 0, 0, 9, 3, true, 0, 10, 9},
    };
    GameMachine g;
    // A hit changes the life, the guard and the state bytes, so each case writes all of them again
    // before calling.
    for (const PlayerCase& c : cases) {
        put_body(g, kPlayerRecord, kBoxesS, {100, 100, {}, kBoxA});
        put_body(g, kB, kBoxesO, {c.overlapping ? 110 : 150, 100, {}, kBoxB});
        put_byte(g, kPlayerRecord + kObjLife, c.life);
        put_byte(g, kPlayerRecord + kPlayerHitGuard, c.guard);
        put_byte(g, kPlayerRecord + kPlayerAltLife, c.alt_mode);
        put_byte(g, kAltLifeCounter, c.alt_life);
        // 0x33 prints as 51 in the marks below. A refused hit must leave the four bytes at that
        // value, while a hit sets them to 1, 8, 0 and 0 and raises the guard to 1.
        put_byte(g, kPlayerRecord + kObjHitLock, 0x33);
        put_byte(g, kPlayerRecord + kPlayerState, 0x33);
        put_byte(g, kPlayerRecord + kPlayerSubState, 0x33);
        put_byte(g, kPlayerRecord + kPlayerByte103, 0x33);
        put_byte(g, kB + kObjInUse, c.in_use);
        put_byte(g, kB + kObjLife, c.object_life);
        put_byte(g, kB + kObjContactDamage, c.damage);
        // The box test writes this depth whether it hits or misses: 6 at x 110, 0 at x 150.
        // Finding 0x7777 still there therefore proves that an earlier condition ended the call.
        g.put_half(kHitDepthX, 0x7777);
        ASSERT_EQ(g.call(kObjHitPlayer, {kB}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        EXPECT_EQ(byte_at(g, kPlayerRecord + kObjLife), c.life_after) << c.what;
        EXPECT_EQ(byte_at(g, kAltLifeCounter), c.alt_after) << c.what;
        const bool hit = c.result == 2;
        const std::string marks = std::to_string(byte_at(g, kPlayerRecord + kObjHitLock)) + " " +
                                  std::to_string(byte_at(g, kPlayerRecord + kPlayerState)) + " " +
                                  std::to_string(byte_at(g, kPlayerRecord + kPlayerSubState)) + " " +
                                  std::to_string(byte_at(g, kPlayerRecord + kPlayerByte103)) + " " +
                                  std::to_string(byte_at(g, kPlayerRecord + kPlayerHitGuard));
        EXPECT_EQ(marks, hit ? "1 8 0 0 1" : "51 51 51 51 " + std::to_string(c.guard)) << c.what;
        // Only a case that got as far as the box test rewrote its depth.
        const bool tested = c.life != 0 && c.guard == 0 && c.in_use != 0 && c.object_life != 0;
        EXPECT_EQ(g.half(kHitDepthX) == 0x7777, !tested) << c.what;
    }
}

// ---- Damage through the table ----

constexpr u32 kRow = 0x801E0100;

// entry is the byte stored in the table for this kind of attack, and life is what the object has
// before it. The result tells the outcomes apart: 0 no effect, 1 accepted, 2 damaged, 3 repelled,
// 4 life used up.
struct DamageCase {
    const char* what;
    u8 entry, kind, life;
    u32 result;
    u8 life_after;
    u32 sound;  // 0: none
};

TEST(HitTests, TheDamageTableDecidesTheResultAndTheSound)
{
    // Entries below 128 are amounts of damage, and 128 to 130 are outcomes that leave life alone.
    // The remainder is judged as a signed byte: 200 - 10 = 190 reads as -66, so the object ends at
    // 0 although it had life to spare.
    const DamageCase cases[] = {
        {"no effect", 128, 3, 20, 0, 20, 0},
        {"repelled", 129, 3, 20, 3, 20, 7},
        {"repelled by the switch, silently", 129, 15, 20, 3, 20, 0},
        {"accepted", 130, 3, 20, 1, 20, 0},
        {"damaged", 5, 3, 20, 2, 15, 8},
        {"down to 1", 19, 3, 20, 2, 1, 8},
        {"down to 0", 20, 3, 20, 4, 0, 8},
        {"past 0", 30, 3, 20, 4, 0, 8},
        {"190 is a negative byte", 10, 3, 200, 4, 0, 8},
        {"the switch's damage, silently", 5, 15, 20, 2, 15, 0},
    };
    GameMachine g;
    g.record_calls(kSfxPlayPanned);
    put_byte(g, kA + kObjDamageClass, 2);
    // The table holds one 4-byte row pointer per damage class, so class 2 finds its row at offset
    // 8. The row is then indexed by the attack kind.
    g.put_word(kDamageTable + 8, kRow);
    for (const DamageCase& c : cases) {
        g.forget_calls();
        // All other entries become 127, so reading the wrong one would take 127 off the life and
        // break the rows that expect it to last.
        g.put_bytes(kRow, std::string(16, '\x7F'));
        put_byte(g, kRow + c.kind, c.entry);
        put_byte(g, kA + kObjLife, c.life);
        // The extra 0x100 checks that only the low byte of the argument selects the entry. Using
        // the whole value would read 256 bytes further on, outside the row filled here.
        ASSERT_EQ(g.call(kObjApplyDamage, {kA, 0x100u | c.kind}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        EXPECT_EQ(byte_at(g, kA + kObjLife), c.life_after) << c.what;
        const auto& calls = g.calls_of(kSfxPlayPanned);
        ASSERT_EQ(calls.size(), c.sound ? 1u : 0u) << c.what;
        if (c.sound) {
            EXPECT_EQ(calls[0].a[0], kA) << c.what;
            EXPECT_EQ(calls[0].a[1], c.sound) << c.what;
        }
    }
}

// ---- The second pool ----

u32 pool_record(u32 i)
{
    return record_of(kPoolP2, i);
}

// Common starting point for the pool tests: every pool record free, and A visible, alive, unlocked
// and of class 1, with a row in which no attack has any effect. A test then places its hitters and
// opens just the row entries it needs.
struct Scene {
    GameMachine g;
    Scene()
    {
        g.record_calls(kSfxPlayPanned);
        for (u32 i = 0; i < kPoolP2.records; ++i)
            put_byte(g, pool_record(i) + kObjInUse, 0);
        put_body(g, kA, kBoxesS, {100, 100, {}, kBoxA});
        put_byte(g, kA + kObjVisible, 1);
        put_byte(g, kA + kObjLife, 20);
        put_byte(g, kA + kObjHitLock, 0);
        put_byte(g, kA + kObjDamageClass, 1);
        g.put_word(kDamageTable + 4, kRow);
        g.put_bytes(kRow, std::string(16, static_cast<char>(kDamageNoEffect)));
        put_byte(g, kGlobalHitFlag, 0);
    }
    // A pool record at (x, 100) with attack kind `attack` and kind `kind`.
    void put_hitter(u32 i, i32 x, u8 attack, u8 kind)
    {
        // Each hitter gets its own 16 bytes of box data by index, so several can stand in the pool
        // without overwriting each other's box.
        put_body(g, pool_record(i), kBoxesO + 16 * i, {x, 100, {}, kBoxB});
        // The same field serves both sides. In the object being hit it picks the row of the damage
        // table, and in the hitter it picks the entry within that row.
        put_byte(g, pool_record(i) + kObjDamageClass, attack);
        put_byte(g, pool_record(i) + kObjKind, kind);
        put_byte(g, pool_record(i) + kObjHitLock, 0);
        // A marker for an untouched record: a hit replaces the state with its result, so 0x44
        // afterwards means the scan did not mark this one.
        put_byte(g, pool_record(i) + kObjState, 0x44);
    }
};

TEST(HitTests, TheSecondPoolHitsOnceAndMarksTheHitter)
{
    Scene s;
    GameMachine& g = s.g;
    put_byte(g, kRow + 4, 5);               // kind 4 deals 5
    put_byte(g, kRow + 9, kDamageAccepted);  // kind 9 is taken without damage
    s.put_hitter(0, 300, 4, 1);              // apart
    s.put_hitter(2, 112, 3, 1);              // overlapping, but ignored (128)
    s.put_hitter(5, 115, 4, 7);              // the hit: x depth 1
    s.put_hitter(6, 100, 4, 7);              // would hit too: never reached
    // The scan goes up through the pool and ends at the first record whose hit has an effect.
    // Record 0 is out of reach and record 2 meets an entry of 128, so both are passed over and
    // record 5 takes the 5 points.
    ASSERT_EQ(g.call(kObjHitBySecondPool, {kA}), End::Returned);
    EXPECT_EQ(g.r[kV0], kHitDamaged);
    EXPECT_EQ(byte_at(g, kA + kObjLife), 15);
    const u32 r5 = pool_record(5);
    EXPECT_EQ(g.word(kLastHitSource), r5);
    EXPECT_EQ(byte_at(g, kLastHitKind), 7);
    EXPECT_EQ(byte_at(g, r5 + kObjState), kHitDamaged);
    EXPECT_EQ(byte_at(g, r5 + kObjSubState), 0);
    EXPECT_EQ(byte_at(g, r5 + kObjHitLock), 1);
    // Depth 1 on x is the strip's middle at A's right edge: 110 - 0; y level: depth 12, 2 * 4
    // + 12 = 20 > 16, so B's centre.
    EXPECT_EQ(half_at(g, r5 + kObjHotSpotX), 110);
    EXPECT_EQ(half_at(g, r5 + kObjHotSpotY), 100);
    EXPECT_EQ(byte_at(g, pool_record(6) + kObjState), 0x44);
    EXPECT_EQ(byte_at(g, pool_record(2) + kObjState), 0x44);

    // Locked now, the record is skipped; the next one hits.
    ASSERT_EQ(g.call(kObjHitBySecondPool, {kA}), End::Returned);
    EXPECT_EQ(g.word(kLastHitSource), pool_record(6));
    EXPECT_EQ(byte_at(g, kA + kObjLife), 10);
}

TEST(HitTests, TheSecondPoolsEdges)
{
    // global and global_entry describe the switch, which is tried before the pool. A lock_after of
    // 0x44 means the hitter's lock is not checked in that row.
    struct Case {
        const char* what;
        u8 visible, lock, life, global, global_entry, kind, attack_entry;
        u32 result;
        bool pool_hit;  // the pool record hit (else untouched)
        u8 lock_after;
    } cases[] = {
        {"invisible", 0, 0, 20, 0, 128, 1, 5, 0, false, 0x44},
        {"locked", 1, 1, 20, 0, 128, 1, 5, 0, false, 0x44},
        {"lifeless", 1, 0, 0, 0, 128, 1, 5, 0, false, 0x44},
        {"a hit", 1, 0, 20, 0, 128, 1, 5, 2, true, 1},
        {"kind 6 stays unlocked", 1, 0, 20, 0, 128, 6, 5, 2, true, 0},
        {"accepted leaves the hitter", 1, 0, 20, 0, 128, 1, kDamageAccepted, 1, false, 0x44},
        {"the switch hits first", 1, 0, 20, 1, 5, 1, 5, 2, false, 0x44},
        {"the switch ignored, the pool still scanned", 1, 0, 20, 1, 128, 1, 5, 2, true, 1},
    };
    for (const Case& c : cases) {
        // A new machine for each case, so locks, states and last-hit values cannot carry over from
        // the case before.
        Scene s;
        GameMachine& g = s.g;
        put_byte(g, kA + kObjVisible, c.visible);
        put_byte(g, kA + kObjHitLock, c.lock);
        put_byte(g, kA + kObjLife, c.life);
        put_byte(g, kGlobalHitFlag, c.global);
        g.put_word(kGlobalHitSource, 0x8015B174);
        put_byte(g, kRow + kAttackGlobal, c.global_entry);
        put_byte(g, kRow + 4, c.attack_entry);
        s.put_hitter(9, 110, 4, c.kind);
        g.put_word(kLastHitSource, 0);
        ASSERT_EQ(g.call(kObjHitBySecondPool, {kA}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        const u32 r9 = pool_record(9);
        // Only a damaging hit marks the hitter's state. An accepted one returns 1 and is still
        // recorded as the last source, but leaves the hitter's state at 0x44.
        EXPECT_EQ(byte_at(g, r9 + kObjState), c.pool_hit ? c.result : 0x44) << c.what;
        if (c.lock_after != 0x44) {
            EXPECT_EQ(byte_at(g, r9 + kObjHitLock), c.lock_after) << c.what;
        }
        // Three outcomes: nothing hit leaves the 0 written before the call, a switch whose entry
        // is not 128 gives its own source, and otherwise the source is pool record 9.
        const u32 source = c.result == 0 ? 0 : c.global && c.global_entry != 128 ? 0x8015B174 : r9;
        EXPECT_EQ(g.word(kLastHitSource), source) << c.what;
        if (source == 0x8015B174) {
            EXPECT_EQ(byte_at(g, kLastHitKind), kGlobalHitKind) << c.what;
        }
    }
}

TEST(HitTests, TheScanResumedAtItsCallsReturns)
{
    // The three runs take different paths: record 3 hits at 110; at 300 it is out of reach and
    // record 4 hits instead; at 100 the switch is also on but ignored, so its call returns and the
    // scan goes on.
    const i32 xs[] = {110, 300, 100};
    Scene s;
    GameMachine& g = s.g;
    put_byte(g, kRow + 4, 1);
    // The run must set up everything it changes, since it is repeated and each repeat has to start
    // alike. The text it returns is what gets compared, and the stack pointer is in it to catch a
    // frame left unbalanced by a resume.
    const auto run = [&](size_t i) {
        s.put_hitter(3, xs[i], 4, 1);
        s.put_hitter(4, 105, 4, 1);
        put_byte(g, kA + kObjLife, 20);
        put_byte(g, kGlobalHitFlag, i == 2 ? 1 : 0);
        put_byte(g, kRow + kAttackGlobal, 128);
        const End end = g.call(kObjHitBySecondPool, {kA});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " " +
               std::to_string(g.word(kLastHitSource)) + " " + std::to_string(byte_at(g, kA + kObjLife)) + " " +
               std::to_string(half_at(g, pool_record(3) + kObjHotSpotX)) + " sp " + std::to_string(g.r[29]);
    };
    // With them the returns inside obj_apply_damage (after the damage's sound) and
    // hit_source_update (after the contact point).
    EXPECT_EQ(check_resumes(g, {0x801075EC, 0x80107660, 0x80107674, 0x8010768C, 0x801074A4, 0x80107514},
                            std::size(xs), run),
              std::vector<u32>{});
}

TEST(HitTests, ThePlayersHitResumedAtItsCallsReturn)
{
    // One hit and one miss, 10 and 50 pixels away with a reach of 16, so the overlap call returns
    // once with each answer. The hit takes the life from 10 to 6.
    const i32 xs[] = {110, 150};
    GameMachine g;
    const auto run = [&](size_t i) {
        put_body(g, kPlayerRecord, kBoxesS, {100, 100, {}, kBoxA});
        put_body(g, kB, kBoxesO, {xs[i], 100, {}, kBoxB});
        put_byte(g, kPlayerRecord + kObjLife, 10);
        // A hit raises the guard, and a raised guard refuses the next hit, so it has to be lowered
        // before every repeat.
        put_byte(g, kPlayerRecord + kPlayerHitGuard, 0);
        put_byte(g, kPlayerRecord + kPlayerAltLife, 0);
        put_byte(g, kB + kObjLife, 1);
        put_byte(g, kB + kObjContactDamage, 4);
        const End end = g.call(kObjHitPlayer, {kB});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " life " +
               std::to_string(byte_at(g, kPlayerRecord + kObjLife)) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x801072F8}, std::size(xs), run), std::vector<u32>{});
}

// ---- The side resolution ----

TEST(HitTests, TheSideIsCorrectedByMovementAndFacing)
{
    // O is the second record and S the first. From the still rows, 0x10 is the left bit and 0x20
    // the right. Facing decides first, mirrored giving right and unmirrored left, and O moving
    // further than S against that turns it round: O going -3 while S goes -1 gives left although O
    // is mirrored.
    struct Case {
        const char* what;
        u8 flags;
        i16 depth_x, depth_y;
        u8 o_flip;
        u16 o_x, o_prev, s_x, s_prev;
        u32 result;
    } cases[] = {
        {"no overlap", 0, 5, 5, 0, 0, 0, 0, 0, 0},
        {"still, unmirrored: left", 0x60, 3, 2, 0, 10, 10, 20, 20, 0x50},
        {"still, mirrored: right", 0x50, -3, 2, kFlipX, 10, 10, 20, 20, 0x60},
        {"still, mirrored, from a positive depth", 0x60, 3, 2, kFlipX, 10, 10, 20, 20, 0x60},
        {"a zero depth keeps the bit", 0x90, 0, -2, kFlipX, 10, 10, 20, 20, 0xA0},
        {"mirrored, O moved left more than S", 0x60, 3, 0, kFlipX, 10, 13, 20, 21, 0x50},
        {"unmirrored, O moved right more than S", 0x50, -3, 0, 0, 12, 10, 20, 20, 0x60},
        {"unmirrored, S moved right as much", 0x50, -3, 0, 0, 12, 10, 22, 20, 0x50},
        {"no horizontal bit", 0x40, 0, 4, 0, 10, 10, 20, 20, 0x40},
        {"moved from 0xFFFF to 1 is two to the right", 0x50, -3, 0, 0, 1, 0xFFFF, 20, 20, 0x60},
    };
    GameMachine g;
    for (const Case& c : cases) {
        // The flags and depths are written straight into the globals that the overlap routine
        // would leave, so the correction is tested alone and no boxes are needed.
        put_byte(g, kHitSideFlags, c.flags);
        g.put_half(kHitDepthX, static_cast<u16>(c.depth_x));
        g.put_half(kHitDepthY, static_cast<u16>(c.depth_y));
        put_byte(g, kB + kObjFlip, c.o_flip);
        // Movement is the current pixel less the previous one in 16 bits, so going from 0xFFFF to
        // 1 counts as +2 and not as a long way left. Equal movement of 2 by both leaves the
        // facing's answer standing.
        g.put_half(kB + kObjXPixel, c.o_x);
        g.put_half(kB + kObjPrevX, c.o_prev);
        g.put_half(kA + kObjXPixel, c.s_x);
        g.put_half(kA + kObjPrevX, c.s_prev);
        ASSERT_EQ(g.call(kHitSideResolve, {kA, kB}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        // The corrected flags come back in v0 and are also stored over the old ones, so later
        // readers of the global see the corrected side.
        EXPECT_EQ(byte_at(g, kHitSideFlags), c.result) << c.what;
    }
}

} // namespace
