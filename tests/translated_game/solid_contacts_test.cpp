// The solid push-out over a table of probe-box pairs (touching, one pixel in, one pixel
// apart, contained, on each side, mirrored) against the test's own working of the two axes,
// through its exit entries; the one-axis tests and gaps with the y test's push landing in
// the x word; the axis choice over the description's table, with the came-from-above edges and the
// caller's a2; one path's cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/solid_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Index of the MIPS register v0, where the called routines leave their result.
constexpr u32 kV0 = 2;
// Neighbouring 96-byte records, numbers 5 and 6 counted from 0x8015B174, so the two bodies never
// overlap in RAM.
constexpr u32 kS = 0x8015B174 + 96 * 5, kO = 0x8015B174 + 96 * 6;

// What one push-out leaves behind: v0, the two signed push words and the contact byte. The
// expected side fills the same struct, so both are compared as one text and a failure prints all
// four values.
struct PushOut {
    u32 result;
    i32 push_x, push_y;
    u32 flags;
};

std::string text_of(const PushOut& p)
{
    return std::to_string(p.result) + " push " + std::to_string(p.push_x) + "," + std::to_string(p.push_y) +
           " flags " + std::to_string(p.flags);
}

// Has to be read straight after the call, since v0 and the three globals are overwritten by the
// next case.
PushOut pushed(const GameMachine& g)
{
    return {g.r[kV0], half_at(g, kSolidPushX), half_at(g, kSolidPushY), byte_at(g, kSolidContactFlags)};
}

// The test's working: x first; y only after an x contact; the bits only when both hold.
PushOut expected_push_out(const Body& s, const Body& o)
{
    // For the first pair, S at 100 and O at 120 give d = 20 against a sum of 16 + 8 = 24, so the
    // push is 4 to the right. In y, d = -10 against 16 gives -6, upwards, and the bits are 0x20 |
    // 0x80 = 0xA0.
    const AxisContact x = axis_contact(centre_of(s.x, s.probe.ox, s.flip & kFlipX), s.probe.w,
                                       centre_of(o.x, o.probe.ox, o.flip & kFlipX), o.probe.w);
    // A miss in x still zeroes both push words, which is why the loop fills them with 0x5555
    // first.
    if (!x.contact)
        return {0, 0, 0, 0};
    const AxisContact y = axis_contact(centre_of(s.y, s.probe.oy, s.flip & kFlipY), s.probe.h,
                                       centre_of(o.y, o.probe.oy, o.flip & kFlipY), o.probe.h);
    // The x push stays behind although the result is 0: O at 110,130 leaves push 14,0 with no
    // bits. A non-zero push word alone therefore does not mean contact.
    if (!y.contact)
        return {0, x.push, 0, 0};
    // Equal centres are not "behind", so the centred pair goes right and down: push 24,16 with
    // bits 0x60.
    const u32 bits = (x.behind ? kPushedLeft : kPushedRight) | (y.behind ? kPushedUp : kPushedDown);
    return {bits, x.push, y.push, bits};
}

// The half sizes add up to 24 in x and 16 in y, so with S at 100,100 an unmirrored O touches at x
// 76 and 124 and at y 84 and 116. The tables' edge cases sit on these values and one pixel either
// side.
const Box kSolidBox{16, 8, 0, 0}, kOtherBox{8, 8, 0, 0};

struct Pair {
    const char* what;
    Body o;
};
// The two offset pairs differ only in the flip bit: mirrored, the centre is 130 - 1 - 5 = 124 and
// just touches; unmirrored it is 135 and misses.
const Pair kPairs[] = {
    {"the description's pair", {120, 90, kOtherBox}},
    {"the same on the left", {80, 90, kOtherBox}},
    {"touching on the right", {124, 100, kOtherBox}},
    {"one pixel in on the right", {123, 100, kOtherBox}},
    {"one pixel apart on the right", {125, 100, kOtherBox}},
    {"touching on the left", {76, 100, kOtherBox}},
    {"one pixel in on the left", {77, 100, kOtherBox}},
    {"one pixel apart on the left", {75, 100, kOtherBox}},
    {"resting on top, touching", {100, 84, kOtherBox}},
    {"one pixel into the top", {105, 85, kOtherBox}},
    {"one pixel above", {100, 83, kOtherBox}},
    {"one pixel into the bottom", {95, 115, kOtherBox}},
    {"one pixel below", {100, 117, kOtherBox}},
    {"contained", {102, 101, {3, 2, 0, 0}}},
    {"centred", {100, 100, kOtherBox}},
    {"x contact, y apart", {110, 130, kOtherBox}},
    {"mirrored offset 5 becomes -6", {130, 100, {8, 8, 5, 0}, {}, kFlipX}},
    {"unmirrored offset 5", {130, 100, {8, 8, 5, 0}}},
    {"negative half-widths always meet in x", {400, 100, {-30, 8, 0, 0}}},
};

TEST(SolidContacts, BoxPairsPushOutAsTheAxesGive)
{
    GameMachine g;
    const Body s{100, 100, kSolidBox};
    for (const Pair& p : kPairs) {
        put_body(g, kS, kBoxesS, s);
        put_body(g, kO, kBoxesO, p.o);
        // A filler that no pair expects, so a word the routine fails to write shows up instead of
        // passing with the last pair's value.
        g.put_half(kSolidPushX, 0x5555);
        g.put_half(kSolidPushY, 0x5555);
        put_byte(g, kSolidContactFlags, 0x55);
        ASSERT_EQ(g.call(kSolidPushOut, {kS, kO}), End::Returned) << p.what;
        PushOut want = expected_push_out(s, p.o);
        // axis_contact works in plain ints and would report a miss for this pair, so the
        // expectation is written out. 65522 - 300 = 65222, which reads back as -314 in a signed
        // halfword; y has level centres and gives the whole 16.
        if (p.o.probe.w < 0)  // the sum is -14, read as 65522: contact, push 65522 - 300
            want = {kPushedRight | kPushedDown, static_cast<i16>(65522 - 300), 16, kPushedRight | kPushedDown};
        EXPECT_EQ(text_of(pushed(g)), text_of(want)) << p.what;
    }
}

TEST(SolidContacts, ThePushOutLeavesThroughItsExits)
{
    GameMachine g;
    put_body(g, kS, kBoxesS, {100, 100, kSolidBox});
    put_body(g, kO, kBoxesO, {120, 90, kOtherBox});
    ASSERT_EQ(g.call(kSolidPushOut, {kS, kO}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xA0u);
    // The overlap exit's words are entries of their own: entered at its store with t1 set.
    g.r[1] = kSolidContactFlags & 0xFFFF0000;
    // Register 9 is t1. Only its low byte is stored and returned, so 0x1234 comes back as 0x34.
    g.r[9] = 0x1234;
    ASSERT_EQ(g.call(kSolidPushOutStore), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x34u);
    EXPECT_EQ(byte_at(g, kSolidContactFlags), 0x34);
    // The contact byte still holds 0x34 from the entry above, so reading 0 afterwards shows that
    // the miss entry clears it.
    g.r[kV0] = 0;
    ASSERT_EQ(g.call(kSolidPushOutMiss), End::Returned);
    EXPECT_EQ(byte_at(g, kSolidContactFlags), 0);
    EXPECT_EQ(g.r[kV0], 0u);
}

TEST(SolidContacts, AMissInXCostsItsBlocksAndTheExits)
{
    GameMachine g;
    put_body(g, kS, kBoxesS, {100, 100, kSolidBox});
    put_body(g, kO, kBoxesO, {200, 100, kOtherBox});
    g.time_loads(false);
    // The cycles are read after the second run; the first only warms the machine up.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kSolidPushOut, {kS, kO}), End::Returned);
    // The x block reads the two box words, the two half-widths, and each record's x, flip
    // bits and x offset: ten loads; then the stores, the miss exit and the shared return.
    EXPECT_EQ(g.cycles(), instructions_of({{0x80107D00, 0x80107DDC}, {0x80107ECC, 0x80107F1C}, {0x80107F28, 0x80107F30}}) - 10);
}

// ---- One axis ----

TEST(SolidContacts, OneAxisTestsAndGaps)
{
    struct Case {
        const char* what;
        u32 routine;
        Body o;
        u32 result;
        // The x test writes only the x word. The y test puts its push in the x word and zeroes the
        // y word, and on a miss it leaves the x word alone.
        i32 push_x, push_y;  // the words after the call (0x5555 = untouched)
        u32 flags;
    } cases[] = {
        {"x touching", kSolidOverlapX, {124, 500, kOtherBox}, kPushedRight, 0, 0x5555, kPushedRight},
        {"x equal centres", kSolidOverlapX, {100, 500, kOtherBox}, kPushedRight, 24, 0x5555, kPushedRight},
        {"x left, one in", kSolidOverlapX, {77, 500, kOtherBox}, kPushedLeft, -1, 0x5555, kPushedLeft},
        {"x apart", kSolidOverlapX, {125, 500, kOtherBox}, 0, 0, 0x5555, 0},
        {"x mirrored offset 0 moves the centre by -1", kSolidOverlapX, {125, 500, kOtherBox, {}, kFlipX},
         kPushedRight, 0, 0x5555, kPushedRight},
        {"x wraps: 65530 and 4", kSolidOverlapX, {4, 500, {4, 8, 0, 0}}, kPushedRight, 0, 0x5555, kPushedRight},
        {"x negative sum", kSolidOverlapX, {3000, 500, {-40, 8, 0, 0}}, kPushedRight,
         static_cast<i16>(65512 - 2900), 0x5555, kPushedRight},
        {"y above, one in: the push goes to x", kSolidOverlapY, {900, 85, kOtherBox}, kPushedUp, -1, 0, kPushedUp},
        {"y below, touching", kSolidOverlapY, {900, 116, kOtherBox}, kPushedDown, 0, 0, kPushedDown},
        {"y apart: x untouched", kSolidOverlapY, {900, 117, kOtherBox}, 0, 0x5555, 0, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        // The label picks S's body, so renaming the "wraps" case changes what it tests. There S is
        // at 65530 with half-width 6 and O at 4 with half-width 4: the difference wraps to 10,
        // equal to the sum, so they touch.
        const bool wrap = std::string(c.what).find("wraps") != std::string::npos;
        put_body(g, kS, kBoxesS, {wrap ? 65530 : 100, 100, wrap ? Box{6, 8, 0, 0} : kSolidBox});
        put_body(g, kO, kBoxesO, c.o);
        g.put_half(kSolidPushX, 0x5555);
        g.put_half(kSolidPushY, 0x5555);
        // 0xFF differs from all the expected flags, including the 0 of a miss.
        put_byte(g, kSolidContactFlags, 0xFF);
        ASSERT_EQ(g.call(c.routine, {kS, kO}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        EXPECT_EQ(half_at(g, kSolidPushX), static_cast<i16>(c.push_x)) << c.what;
        EXPECT_EQ(half_at(g, kSolidPushY), static_cast<i16>(c.push_y)) << c.what;
        EXPECT_EQ(byte_at(g, kSolidContactFlags), c.flags) << c.what;
    }
}

TEST(SolidContacts, GapsAreTheSpaceBetweenTheFacingEdges)
{
    struct Case {
        u32 routine;
        // O's position, not a box offset; the axis the routine does not measure is left at 0.
        i32 ox, oy;
        // The centres' distance less the half sizes' sum, with no sign for the side: x 127 gives
        // 27 - 24 = 3 and x 70 gives 30 - 24 = 6. Overlap is negative, down to -24 for equal
        // centres.
        i32 gap;
    } cases[] = {
        {kBoxGapX, 127, 0, 3},  {kBoxGapX, 121, 0, -3}, {kBoxGapX, 130, 0, 6},  {kBoxGapX, 70, 0, 6},
        {kBoxGapX, 124, 0, 0},  {kBoxGapX, 100, 0, -24}, {kBoxGapY, 0, 78, 6},  {kBoxGapY, 0, 119, 3},
        {kBoxGapY, 0, 113, -3}, {kBoxGapY, 0, 84, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_body(g, kS, kBoxesS, {100, 100, kSolidBox});
        put_body(g, kO, kBoxesO, {c.ox, c.oy, kOtherBox});
        g.put_half(kSolidPushX, 0x5555);
        ASSERT_EQ(g.call(c.routine, {kS, kO}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.r[kV0]), c.gap) << c.ox << "," << c.oy;
        EXPECT_EQ(g.half(kSolidPushX), 0x5555) << "a gap stores nothing";
    }
}

// ---- The axis choice ----

TEST(SolidContacts, TheAxisOfTheSmallerPushOrTheOneFromAbove)
{
    struct Case {
        const char* what;
        // Set by hand, since the push-out is not run here; the choice compares their sizes without
        // the sign.
        i16 px, py;
        u8 flags;
        // O came from above when its earlier y + 8 is at most 92: 84 gives 92 and keeps the
        // vertical bit, 85 gives 93 and keeps the horizontal one.
        i32 o_y, o_prev_y;  // S at y 100 with half-height 8 (top 92), O with half-height 8
        // Matters here when the horizontal bit stands alone: 1 drops the bit, while 0x100 counts
        // as clear because its low byte is 0.
        u32 a2;
        u32 kept;
    } cases[] = {
        {"vertical smaller", 6, -3, 0xA0, 88, 88, 0, 0x80},
        {"vertical zero and smaller", 6, 0, 0xA0, 88, 88, 0, 0x80},
        {"equal, came from above", 3, -3, 0xA0, 87, 84, 0, 0x80},
        {"equal, from the side", 3, -3, 0xA0, 87, 87, 0, 0x20},
        {"horizontal smaller, from above", 2, -5, 0x90, 89, 80, 0, 0x80},
        {"horizontal smaller, from the side", 2, -5, 0x90, 89, 89, 0, 0x10},
        {"previous bottom level with the top", 2, -5, 0x90, 89, 84, 0, 0x80},
        {"previous bottom one below the top", 2, -5, 0x90, 89, 85, 0, 0x10},
        {"horizontal zero keeps its bit", 0, -9, 0xA0, 80, 70, 0, 0x20},
        {"both zero", 0, 0, 0x60, 116, 116, 0, 0},
        {"no contact", 5, 9, 0, 88, 88, 1, 0},
        {"horizontal bit only, the caller's a2 clear", 2, 5, 0x20, 88, 88, 0x100, 0x20},
        {"horizontal bit only, the caller's a2 set", 2, 5, 0x20, 88, 88, 1, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_body(g, kS, kBoxesS, {100, 100, kSolidBox});
        // 0x7FFFFFFF leaves the earlier x equal to the current x; it is spelled out only to reach
        // the earlier y behind it.
        put_body(g, kO, kBoxesO, {100, c.o_y, kOtherBox, {}, 0, 0x7FFFFFFF, c.o_prev_y});
        g.put_half(kSolidPushX, static_cast<u16>(c.px));
        g.put_half(kSolidPushY, static_cast<u16>(c.py));
        put_byte(g, kSolidContactFlags, c.flags);
        ASSERT_EQ(g.call(kSolidChooseAxis, {kS, kO, c.a2}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.kept) << c.what;
        EXPECT_EQ(byte_at(g, kSolidContactFlags), c.kept) << c.what;
        // The choice narrows the bits but leaves both pushes as they were, even the one for the
        // axis it dropped.
        EXPECT_EQ(half_at(g, kSolidPushX), c.px) << c.what;
        EXPECT_EQ(half_at(g, kSolidPushY), c.py) << c.what;
    }
}

} // namespace
