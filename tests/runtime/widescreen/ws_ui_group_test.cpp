// HUD grouping: the join rule case by case, the thirds an element is anchored by, the
// dense switch-over, and the grouping compared with the plain pair-by-pair rule on many
// generated screens.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/widescreen/ws_ui_group.h"
#include "tests/runtime/widescreen/ws_ui_group_reference.h"

namespace {

constexpr int kDispW = 320;

// The last two fields, anchor and root, start at -1 and 0xDEAD, which no grouping in these tests
// yields, so a record left alone can be told from one filled in.
WsUiGroupRec rec(u32 key, i32 x, i32 w, i32 y, i32 h)
{
    return WsUiGroupRec{key, x, w, y, h, -1, 0xDEAD};
}

// Compares only the first and the last record, so those between serve as separators or as links of
// a chain. The list must not be empty; it comes by value because the grouping writes into it.
bool joined(std::vector<WsUiGroupRec> recs)
{
    ws_ui_group_assign(recs.data(), int(recs.size()), kDispW, 0);
    return recs.front().root == recs.back().root;
}

TEST(WsUiGroup, WhenTwoBoxesJoin)
{
    // Gaps run from the end of one box to the start of the next: x 0 with width 10 and x 30 are 20
    // apart, y 0 with height 8 and y 12 are 4 apart. Neighbours are adjacent in the list, so some
    // cases put a far-off box between the two.
    struct Case {
        const char* name;
        std::vector<WsUiGroupRec> recs;
        bool joined;
    } cases[] = {
        {"equal keys 20 apart", {rec(7, 0, 10, 0, 8), rec(7, 30, 10, 100, 8)}, true},
        {"equal keys 24 apart", {rec(7, 0, 10, 0, 8), rec(7, 34, 10, 0, 8)}, true},
        {"equal keys 30 apart", {rec(7, 0, 10, 0, 8), rec(7, 40, 10, 0, 8)}, false},
        {"different keys 20 apart, neighbours, 4 apart vertically", {rec(1, 0, 10, 0, 8), rec(2, 30, 10, 12, 8)},
         true},
        {"different keys 20 apart, neighbours, 5 apart vertically", {rec(1, 0, 10, 0, 8), rec(2, 30, 10, 13, 8)},
         false},
        {"different keys 20 apart, not neighbours",
         {rec(1, 0, 10, 0, 8), rec(3, 200, 10, 200, 8), rec(2, 30, 10, 0, 8)},
         false},
        {"overlapping, different keys, 4 apart vertically, not neighbours",
         {rec(1, 0, 10, 0, 8), rec(3, 200, 10, 200, 8), rec(2, 9, 10, 12, 8)},
         true},
        {"overlapping, different keys, 5 apart vertically", {rec(1, 0, 10, 0, 8), rec(2, 9, 10, 13, 8)}, false},
        {"touching is not overlapping", {rec(1, 0, 10, 0, 8), rec(3, 200, 10, 200, 8), rec(2, 10, 10, 0, 8)},
         false},
        {"overlapping, equal keys, far apart vertically", {rec(5, 0, 10, 0, 8), rec(5, 5, 10, 200, 8)}, true},
        {"a chain: equal keys, then an overlap",
         {rec(1, 0, 10, 0, 8), rec(1, 30, 10, 0, 8), rec(9, 200, 4, 200, 4), rec(2, 35, 10, 10, 8)},
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(c.recs), c.joined) << c.name;
}

// Six times the centre is 3 * (2x + w). In a width of 300, a box at 90 of width 19 gives 597,
// under 600, so left; width 20 gives 600, already the middle. The last case spans 0 to 220, giving
// 660 against 640, so even its box at 0 is anchored at 160.
TEST(WsUiGroup, AGroupIsAnchoredByTheThirdOfItsWholeExtent)
{
    struct Case {
        const char* name;
        std::vector<WsUiGroupRec> recs;
        int disp_w, anchor;
    } cases[] = {
        {"left", {rec(1, 0, 32, 0, 8)}, 320, 0},
        {"centre", {rec(1, 144, 32, 0, 8)}, 320, 160},
        {"right", {rec(1, 288, 32, 0, 8)}, 320, 320},
        // Six times the centre against 2 and 4 times the width: the boundaries belong to
        // the middle third.
        {"just left of the left boundary", {rec(1, 90, 19, 0, 8)}, 300, 0},
        {"on the left boundary", {rec(1, 90, 20, 0, 8)}, 300, 150},
        {"on the right boundary", {rec(1, 190, 20, 0, 8)}, 300, 150},
        {"just right of the right boundary", {rec(1, 190, 21, 0, 8)}, 300, 300},
        {"a group from the left edge reaching the middle",
         {rec(1, 0, 20, 0, 8), rec(1, 40, 20, 0, 8), rec(1, 80, 20, 0, 8), rec(1, 120, 20, 0, 8),
          rec(1, 160, 20, 0, 8), rec(1, 200, 20, 0, 8)},
         320, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WsUiGroupRec> recs = c.recs;
        ws_ui_group_assign(recs.data(), int(recs.size()), c.disp_w, 0);
        for (const WsUiGroupRec& r : recs) {
            EXPECT_EQ(r.anchor, c.anchor);
            // Each case forms a single group, whose root is the index of its first record.
            EXPECT_EQ(r.root, 0u);
        }
    }
}

TEST(WsUiGroup, DenseRecordsAreTheirOwnGroupsAtTheCentre)
{
    // The first two boxes coincide and would join under the normal rule, and the third would be
    // anchored at 320; the last argument of 1 turns both off.
    std::vector<WsUiGroupRec> recs = {rec(1, 0, 32, 0, 8), rec(1, 0, 32, 0, 8), rec(1, 288, 32, 0, 8)};
    ws_ui_group_assign(recs.data(), 3, kDispW, 1);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(recs[i].root, i);
        EXPECT_EQ(recs[i].anchor, 160);
    }
}

TEST(WsUiGroup, NothingIsWrittenWithoutRecordsOrAWidth)
{
    std::vector<WsUiGroupRec> recs = {rec(1, 0, 32, 0, 8)};
    // One call for each condition: no width, no records, no pointer.
    ws_ui_group_assign(recs.data(), 1, 0, 0);
    ws_ui_group_assign(recs.data(), 0, kDispW, 0);
    ws_ui_group_assign(nullptr, 1, kDispW, 0);
    EXPECT_EQ(recs[0].anchor, -1);
    EXPECT_EQ(recs[0].root, 0xDEADu);
}

TEST(WsUiGroup, TheThirdRuleForOneBox)
{
    // In a width of 320, 100+13 gives 3 * 213 = 639, below 640, so 0, while 100+14 gives 642, so
    // 160. 200+26 gives 1278, within 1280, and 200+27 gives 1281, so 320.
    struct Case {
        u32 x, w;
        int disp_w, anchor;
    } cases[] = {
        {0, 32, 320, 0},     {100, 13, 320, 0},   {100, 14, 320, 160}, {200, 26, 320, 160},
        {200, 27, 320, 320}, {300, 40, 640, 320}, {600, 40, 640, 640}, {0, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ws_ui_anchor_for_bounds(c.x, c.w, c.disp_w), c.anchor) << c.x << "+" << c.w << " of " << c.disp_w;
}

// Screens of generated boxes: clustered small ones, stacks, rows of glyphs, a few keys so
// that equal keys meet often, coordinates off screen on every side.
std::vector<WsUiGroupRec> generated_screen(std::mt19937& rng, int n)
{
    std::uniform_int_distribution<int> kind(0, 3), key(0, 3), small(1, 24), big(1, 200);
    std::uniform_int_distribution<int> px(-60, 380), py(-40, 280), jitter(-6, 6);
    std::vector<WsUiGroupRec> recs;
    int cx = px(rng), cy = py(rng);
    for (int i = 0; i < n; ++i) {
        switch (kind(rng)) {
        case 0:  // near the current cluster
            // The offsets are multiples of 4 from -24 to 24, which keeps many gaps close to the
            // joining limits.
            recs.push_back(rec(u32(key(rng)), cx + 4 * jitter(rng), small(rng), cy + 4 * jitter(rng), small(rng)));
            break;
        case 1:  // a new cluster
            cx = px(rng), cy = py(rng);
            recs.push_back(rec(u32(key(rng)), cx, small(rng), cy, small(rng)));
            break;
        case 2:  // stacked on the previous box
            recs.push_back(recs.empty() ? rec(0, 0, 8, 0, 8) : recs.back());
            // Integer division leaves a shift of -2 to 2, and a jitter from -2 to 2 leaves the
            // copy exactly on the box before it.
            recs.back().x += jitter(rng) / 3;
            break;
        default:  // anywhere, any size
            recs.push_back(rec(u32(key(rng)), px(rng), big(rng), py(rng), small(rng)));
            break;
        }
    }
    return recs;
}

TEST(WsUiGroup, GroupsAreThoseOfTheRuleDecidedForEveryPair)
{
    std::mt19937 rng(47);
    for (int screen = 0; screen < 400; ++screen) {
        // Sizes run from 1 to 120, and every twentieth screen gets 600 more: screen 0 has 601
        // boxes, screen 21 has 22.
        const int n = 1 + screen % 120 + (screen % 20 == 0 ? 600 : 0);
        std::vector<WsUiGroupRec> recs = generated_screen(rng, n);
        std::vector<WsUiGroupRec> expected = recs;
        ws_test::reference_group_assign(expected.data(), n, kDispW);
        ws_ui_group_assign(recs.data(), n, kDispW, 0);
        for (int i = 0; i < n; ++i) {
            // Roots are compared by index, so both sides must name the same record as root, not
            // merely form the same groups.
            ASSERT_EQ(recs[size_t(i)].root, expected[size_t(i)].root) << "screen " << screen << " record " << i;
            ASSERT_EQ(recs[size_t(i)].anchor, expected[size_t(i)].anchor) << "screen " << screen << " record " << i;
        }
    }
}

} // namespace
