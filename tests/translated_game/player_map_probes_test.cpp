// The head probe over blocking tiles at each of its three points (and the order it asks them
// in, stopping at the first blocking one), the ladder-tile probe with its second lookup only
// over a ladder tile, and the lethal check's rules at their edges. The attribute lookup is a
// double answering from each case's own tiles, so that every position asked is checked.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/camera_addresses.h"

namespace {

using namespace gametest;
using namespace game;

using Tiles = std::map<std::pair<i32, i32>, u32>;
using Points = std::vector<std::pair<i32, i32>>;

// Collects the positions passed to the tile lookup in call order, so comparing the result with a
// list checks the number and order of the lookups as well as the places. The casts to i32 turn
// argument words back into signed numbers, letting a case list x = -3 as it stands.
Points points_asked(const GameMachine& g)
{
    Points p;
    for (const auto& c : g.calls_of(kMapTileAttr))
        p.push_back({static_cast<i32>(c.a[0]), static_cast<i32>(c.a[1])});
    return p;
}

// A position the case doesn't list answers 0, which the cases treat as neither blocking nor a
// ladder, so they name only the tiles that matter.
void answer_from(GameMachine& g, const Tiles& tiles)
{
    // The map is captured by copy, so the double doesn't depend on the caller's map staying alive.
    answer_tile_attr(g, [tiles](i32 x, i32 y) {
        const auto it = tiles.find({x, y});
        return it == tiles.end() ? 0u : it->second;
    });
}

// Writes the pixel halves alone. A negative coordinate is stored as its low 16 bits, for example
// -32760 as 0x8008.
void put_position(GameMachine& g, i32 x, i32 y)
{
    g.put_half(kP + kObjXPixel, static_cast<u16>(x));
    g.put_half(kP + kObjYPixel, static_cast<u16>(y));
}

TEST(PlayerMapProbes, TheHeadProbeAsksItsThreePointsUntilOneBlocks)
{
    // The points are x, x - 12 and x + 12, in that order, all at y - 16. In the wrapping case
    // -32760 - 16 is -32776, which as a signed 16-bit number is 32760.
    struct Case {
        const char* what;
        i32 x, y;
        Tiles tiles;
        u8 flag;
        Points asked;
    } const cases[] = {
        {"47 on all three: open", 100, 80, {{{100, 64}, 47}, {{88, 64}, 47}, {{112, 64}, 47}}, 0,
         {{100, 64}, {88, 64}, {112, 64}}},
        {"48 at x + 12 alone blocks", 100, 80, {{{112, 64}, 48}}, 1, {{100, 64}, {88, 64}, {112, 64}}},
        {"63 above the middle stops at once", 100, 80, {{{100, 64}, 63}, {{88, 64}, 0}}, 1, {{100, 64}}},
        {"48 at x - 12 stops the third", 100, 80, {{{88, 64}, 48}}, 1, {{100, 64}, {88, 64}}},
        {"near the left edge x - 12 is -3", 9, 20, {}, 0, {{9, 4}, {-3, 4}, {21, 4}}},
        {"y - 16 above the map is negative", 40, 10, {{{52, -6}, 50}}, 1, {{40, -6}, {28, -6}, {52, -6}}},
        {"y - 16 wraps at 16 bits", 40, -32760, {}, 0, {{40, 32760}, {28, 32760}, {52, 32760}}},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        put_position(g, c.x, c.y);
        put_byte(g, kP + kPlayerLowCeiling, c.flag == 0 ? 1 : 0);  // the other value, so the write shows
        // The machine is shared by all the cases, so the call record has to be emptied before each
        // probe or earlier lookups would be counted.
        g.forget_calls();
        answer_from(g, c.tiles);
        ASSERT_EQ(g.call(kPlayerHeadProbe, {kP}), End::Returned) << c.what;
        // Register 2 holds 1 whether or not a tile blocks; only the flag byte tells the outcomes
        // apart.
        EXPECT_EQ(g.r[2], 1u) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerLowCeiling), c.flag) << c.what;
        EXPECT_EQ(points_asked(g), c.asked) << c.what;
    }
}

TEST(PlayerMapProbes, TheLadderFlagNeedsLadderTilesAtAndAboveThePosition)
{
    // At (64, 100) the first lookup is 6 pixels up, at y 94, and only a ladder there leads to the
    // second at y 100. Attributes 15 and 46 are ladders. Only the low byte is compared: 0x12E
    // gives 0x2E, which is 46, and 0x30F gives 15.
    struct Case {
        const char* what;
        Tiles tiles;
        u8 flag;
        size_t asked;
    } const cases[] = {
        {"46 above, 15 at the position", {{{64, 94}, 46}, {{64, 100}, 15}}, 1, 2},
        {"15 above, 46 at the position", {{{64, 94}, 15}, {{64, 100}, 46}}, 1, 2},
        {"46 on both", {{{64, 94}, 46}, {{64, 100}, 46}}, 1, 2},
        {"a ladder only at the position", {{{64, 100}, 46}}, 0, 1},
        {"a ladder only above", {{{64, 94}, 15}, {{64, 100}, 14}}, 0, 2},
        {"the low byte counts", {{{64, 94}, 0x12E}, {{64, 100}, 0x30F}}, 1, 2},
        {"47 above is no ladder", {{{64, 94}, 47}, {{64, 100}, 46}}, 0, 1},
    };
    GameMachine g;
    for (const Case& c : cases) {
        // Starting from both 0 and 1 shows that the probe clears an old flag as well as setting a
        // new one.
        for (const u8 before : {0, 1}) {
            clear_player(g);
            put_position(g, 64, 100);
            put_byte(g, kP + kPlayerLadderTile, before);
            g.forget_calls();
            answer_from(g, c.tiles);
            ASSERT_EQ(g.call(kPlayerLadderTileProbe, {kP}), End::Returned) << c.what;
            EXPECT_EQ(byte_at(g, kP + kPlayerLadderTile), c.flag) << c.what;
            const Points asked = points_asked(g);
            // This stops the test on a wrong count, since the lines below index into the list.
            ASSERT_EQ(asked.size(), c.asked) << c.what;
            EXPECT_EQ(asked[0], (std::pair<i32, i32>{64, 94})) << c.what;
            if (c.asked == 2) {
                EXPECT_EQ(asked[1], (std::pair<i32, i32>{64, 100})) << c.what;
            }
        }
    }
}

struct Lethal {
    const char* what;
    // A set fold cancels the two contact tests but not the left edge; a set bottom guard cancels
    // the bottom edge. The contact values that kill are 63 and 4, in either byte.
    u8 fold, contact65, contact66, bottom_guard;
    i32 x, y, camera_x, camera_y;
    u8 life, life_after;
};

void put_lethal(GameMachine& g, const Lethal& c)
{
    clear_player(g);
    put_position(g, c.x, c.y);
    put_byte(g, kP + kPlayerHitGuard, c.fold);
    put_byte(g, kP + kObjSideProbe, c.contact65);
    put_byte(g, kP + kObjVerticalProbe, c.contact66);
    put_byte(g, kP + kPlayerProtectSource, c.bottom_guard);
    put_byte(g, kP + kObjLife, c.life);
    g.put_half(kCameraX, static_cast<u16>(c.camera_x));
    g.put_half(kCameraY, static_cast<u16>(c.camera_y));
}

// With the camera at (200, 100) the last harmless x is 192 and the last harmless y is 372. The
// comparisons are signed: with camera x -40 the edge is -48, so x -50 is lethal. The first row
// must stay one that matches no rule, because the cost test below runs it.
const Lethal kLethal[] = {
    {"nothing lethal", 0, 5, 6, 0, 300, 200, 200, 100, 30, 30},
    {"63 in the first contact byte", 0, 63, 0, 0, 300, 200, 200, 100, 30, 0},
    {"63 in the second", 0, 0, 63, 0, 300, 200, 200, 100, 30, 0},
    {"4 in the first", 0, 4, 0, 0, 300, 200, 200, 100, 30, 0},
    {"4 in the second", 0, 1, 4, 0, 300, 200, 200, 100, 30, 0},
    {"63 under the protection fold is harmless", 1, 63, 4, 0, 300, 200, 200, 100, 30, 30},
    {"x at camera x - 8 is safe", 0, 0, 0, 0, 192, 200, 200, 100, 30, 30},
    {"x at camera x - 9 is lethal", 0, 0, 0, 0, 191, 200, 200, 100, 30, 0},
    {"the left edge still counts under the fold", 1, 63, 0, 0, 191, 200, 200, 100, 30, 0},
    {"a negative camera x", 0, 0, 0, 0, -50, 200, -40, 100, 30, 0},
    {"y at camera y + 272 is safe", 0, 0, 0, 0, 300, 372, 200, 100, 30, 30},
    {"y at camera y + 273 is lethal", 0, 0, 0, 0, 300, 373, 200, 100, 30, 0},
    {"below with the bottom guard is safe", 0, 0, 0, 1, 300, 373, 200, 100, 30, 30},
    {"a life already 0 stays 0", 0, 0, 0, 0, 300, 200, 200, 100, 0, 0},
    {"a negative y above the screen", 0, 0, 0, 0, 300, -300, 200, -20, 30, 30},
};

TEST(PlayerMapProbes, TheLethalCheckClearsTheLifeAtItsEdges)
{
    GameMachine g;
    for (const Lethal& c : kLethal) {
        put_lethal(g, c);
        ASSERT_EQ(g.call(kPlayerLethalCheck, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kObjLife), c.life_after) << c.what;
    }
}

// Untimed loads: the path on which no rule matches runs the entry, the contact test, both
// screen tests and the return, less their seven loads.
TEST(PlayerMapProbes, TheLethalCheckCostsItsBlocks)
{
    GameMachine g;
    put_lethal(g, kLethal[0]);
    g.time_loads(false);
    // The expected figure is that of a single pass, so the count read afterwards covers the second
    // call alone, once the first has warmed the machine.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerLethalCheck, {kP}), End::Returned);
    // The gap between the two address ranges, 0x80110E24 up to 0x80110E3C, is six instructions
    // that this path jumps over.
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerLethalCheck, 0x80110E24}, {0x80110E3C, 0x80110E44}}) - 7);
}

TEST(PlayerMapProbes, TheHeadProbeResumedAtItsCallsReturns)
{
    // The four maps make the probe ask three, three, two and one points, so each of the three
    // return addresses is reached by at least one run.
    const Tiles tiles[] = {{}, {{{112, 64}, 48}}, {{{88, 64}, 49}}, {{{100, 64}, 48}}};
    GameMachine g;
    // Each run sets up its own player, call record and tiles, so it can be repeated and compared
    // with another run of the same index.
    const auto run = [&](size_t i) {
        clear_player(g);
        put_position(g, 100, 80);
        g.forget_calls();
        answer_from(g, tiles[i]);
        // The end code goes into the compared text because ASSERT_EQ can't be used in a lambda
        // that returns a value. The stack pointer, register 29, is included to show a frame left
        // unreleased.
        const End end = g.call(kPlayerHeadProbe, {kP});
        return std::to_string(static_cast<int>(end)) + " flag " +
               std::to_string(byte_at(g, kP + kPlayerLowCeiling)) + " asked " +
               std::to_string(points_asked(g).size()) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x8011099C, 0x801109B4, 0x801109CC}, std::size(tiles), run), std::vector<u32>{});
}

TEST(PlayerMapProbes, TheLadderProbeResumedAtItsCallsReturns)
{
    // These cover a ladder at both points, a ladder only above and no ladder, which take two, two
    // and one lookups.
    const Tiles tiles[] = {{{{64, 94}, 46}, {{64, 100}, 15}}, {{{64, 94}, 46}}, {}};
    GameMachine g;
    const auto run = [&](size_t i) {
        clear_player(g);
        put_position(g, 64, 100);
        g.forget_calls();
        answer_from(g, tiles[i]);
        const End end = g.call(kPlayerLadderTileProbe, {kP});
        return std::to_string(static_cast<int>(end)) + " flag " +
               std::to_string(byte_at(g, kP + kPlayerLadderTile)) + " asked " +
               std::to_string(points_asked(g).size()) + " sp " + std::to_string(g.r[29]);
    };
    // An empty list means that no resume address gave a differing result.
    EXPECT_EQ(check_resumes(g, {0x80110AE4, 0x80110B08}, std::size(tiles), run), std::vector<u32>{});
}

} // namespace
