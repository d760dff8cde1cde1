// The burst pieces' movers and their landing test, called on their own on the player's test
// stage (its lethal tiles of attribute 63, its ladder of attribute 15, its floor of attribute
// 1): the gravity move, the animation step of the three that take one, and the bounce of the
// five that bounce (state 6, vy negated and halved) on ground of attribute 16 or more under a
// piece that is not rising; a table worked out from the movers' rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"

namespace gametest {
namespace {

using namespace game;

struct Mover {
    const char* name;
    u32 entry;
    bool steps, bounces;
};
const Mover kMovers[] = {
    {"state 1", kPieceFallStep, true, true},   {"state 2", kPieceFallB, false, true},
    {"state 3", kPieceFall, false, true},      {"state 4", kPieceFallStepB, true, true},
    {"state 5", kPieceFallC, false, true},     {"state 6", kPieceFallNoBounce, true, false},
};

struct Ground {
    const char* name;
    i32 x, y;  // where the move leaves the piece
    i32 vy;    // its vy after the move (no gravity: ay 0)
    bool lands;
    i32 vy_after;
};
const Ground kGrounds[] = {
    {"rising over a lethal tile", kStageLethalLeft + 4, 164, 0x10000, false, 0x10000},
    {"still on a lethal tile", kStageLethalLeft + 4, 164, 0, true, 0},
    {"falling 3 pixels onto it", kStageLethalLeft + 4, 164, -0x30000, true, 0x18000},
    {"an odd speed loses its low bit", kStageLethalLeft + 4, 164, -0x10001, true, 0x8000},
    {"on a ladder tile, attribute 15", kStageLadderLeft + 4, 100, -0x30000, false, -0x30000},
    {"on the floor, attribute 1", 100, 164, -0x30000, false, -0x30000},
};

TEST(PieceMoverBehaviour, EachMoverMovesStepsAndBouncesAsItsRowSays)
{
    for (const Mover& m : kMovers) {
        for (const Ground& c : kGrounds) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.name);
            GameMachine g;
            put_player_stage(g);
            put_item_data(g);
            const u32 rec = record_of(kPoolFx, 9);
            g.put_bytes(rec, std::string(64, '\0'));
            put_byte(g, rec + kObjInUse, 1);
            put_byte(g, rec + kObjState, 1);
            put_byte(g, rec + kObjAnimBank, 2);
            g.put_word(rec + kObjAnimEntry, kItemScripts);
            put_byte(g, rec + kObjFrameTimer, 3);
            // Placed so that the move (x + 1, y - vy) ends where the case says.
            const i32 x0 = (c.x << 16) - 0x10000, y0 = (c.y << 16) + c.vy;
            g.put_word(rec + kObjX, static_cast<u32>(x0));
            g.put_word(rec + kObjY, static_cast<u32>(y0));
            g.put_word(rec + kObjVx, 0x10000);
            g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
            ASSERT_EQ(g.call(m.entry, {rec}), End::Returned);
            EXPECT_EQ(static_cast<i32>(g.word(rec + kObjX)), c.x << 16);
            EXPECT_EQ(static_cast<i32>(g.word(rec + kObjY)), c.y << 16) << "the position is not corrected";
            const bool lands = m.bounces && c.lands;
            EXPECT_EQ(byte_at(g, rec + kObjState), lands ? kPieceBounced : 1);
            EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), lands ? c.vy_after : c.vy);
            EXPECT_EQ(byte_at(g, rec + kObjFrameTimer), m.steps ? 2 : 3);
        }
    }
}

TEST(PieceMoverBehaviour, TheLandingTestsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    put_player_stage(g);
    const u32 rec = record_of(kPoolFx, 9);
    const auto run = [&](size_t i) {
        const Ground& c = kGrounds[i];
        g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        EXPECT_EQ(g.call(kObjLandTest, {rec}), End::Returned);
        EXPECT_EQ(g.r[2], c.lands ? 1u : 0u) << c.name;
        return std::to_string(g.r[2]);
    };
    EXPECT_EQ(check_resumes(g, {0x8012A5D0, 0x8012A5E0, 0x8012A5EC}, std::size(kGrounds), run), std::vector<u32>{});
}

} // namespace
// The landing branch's delay-slot word of state 3, entered alone in its frame: the bounce
// state 6 from it, vy negated and halved (arithmetically), the frame closed.
TEST(PieceMoverBehaviour, TheLandingBranchsDelaySlotWordBounces)
{
    constexpr u32 kS0 = 16;
    struct Case {
        i32 vy, after;
    } const cases[] = {{-0x40000, 0x20000}, {-1, 0}, {-5, 2}, {9, -5}};
    GameMachine g;
    const u32 rec = record_of(kPoolFx, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vy);
        put_byte(g, rec + kObjState, 3);
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(kStack + 16, 0x5A5A0016);
        g.put_word(kStack + 20, kSentinel);
        g.r[kS0] = rec;
        ASSERT_EQ(g.call(kPieceFallSlot, {}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjState), kPieceBounced);
        EXPECT_EQ(static_cast<i32>(g.word(rec + kObjVy)), c.after);
        EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
        EXPECT_EQ(g.r[29], kStack + 24);
    }
}

} // namespace gametest
