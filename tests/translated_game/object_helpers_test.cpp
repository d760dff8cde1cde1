// The three object helpers: the target search (the candidates' tests, the lowest lock count
// first, ties to the earlier, distances as signed halfwords, the bounded search when nothing
// is nearer than 0x7FFF), the tile-box test's four corners, and the player's screen-window
// step on both axes and in each window mode.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/selection_menu_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// MIPS register numbers, used to index the register file; the bare 6 and 7 in the distance double
// below are a2 and a3.
constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5;

// ---- The target search ----

struct Candidate {
    u32 slot; // main-pool record
    u16 distance;
    // The defaults from here down make a record that passes each of the search's tests. Cases fill
    // the fields by position, so a row spells out values only as far as the field it breaks: {3,
    // 5, 0, 1, 0} stops at hittable. Reordering the fields would silently change the meaning of
    // the rows.
    u8 locks = 0;
    u8 in_use = 1, hittable = 1, hit_lock = 0, visible = 1;
    bool excluded_descriptor = false;
};

constexpr u32 kDescriptors = 0x80079C00; // descriptor 0 plain, 1 with flag 0x80

struct TargetCase {
    const char* what;
    std::vector<Candidate> records;
    i32 chosen; // the slot returned, -1 none
};

// The distance routine is replaced by a double that answers from the case's own numbers, so the
// choice is tested apart from the geometry. Besides the record returned, the test checks the two
// work arrays the search leaves in RAM, which shows that a rejected record never reached the
// distance step.
TEST(ObjectHelpers, TheTargetSearchPrefersFewerLocksThenTheNearest)
{
    // Distances compare as signed halfwords: 0x8000 is -32768 and beats 5, while 0x7FFF is the
    // largest value and is never chosen. In the last case both records are therefore still listed
    // and measured, yet the result is none.
    const TargetCase cases[] = {
        {"all at the same place: the first", {{3, 0}, {5, 0}, {9, 0}}, 3},
        {"the nearest", {{3, 40}, {5, 12}, {9, 30}}, 5},
        {"a tie keeps the earlier", {{3, 40}, {5, 12}, {9, 12}}, 5},
        {"lock counts 0 and 3: the first however far", {{3, 900, 0}, {5, 1, 3}}, 3},
        {"all locked twice: the nearest of them", {{3, 50, 2}, {5, 20, 2}, {9, 30, 2}}, 5},
        {"the fewest locks first", {{3, 50, 2}, {5, 20, 4}, {9, 30, 3}}, 3},
        {"0x8000 reads nearer than 5", {{3, 5}, {5, 0x8000}}, 5},
        {"not in use", {{3, 5, 0, 0}}, -1},
        {"not hittable", {{3, 5, 0, 1, 0}}, -1},
        {"+70 set", {{3, 5, 0, 1, 1, 1}}, -1},
        {"not visible", {{3, 5, 0, 1, 1, 0, 0}}, -1},
        {"a descriptor with 0x80", {{3, 5, 0, 1, 1, 0, 1, true}}, -1},
        {"the excluded ones passed over", {{2, 1, 0, 1, 1, 0, 0}, {4, 1, 0, 1, 1, 0, 1, true}, {63, 700}}, 63},
        {"no record at all", {}, -1},
        {"everything at 0x7FFF: none, and the search ends", {{3, 0x7FFF}, {5, 0x7FFF, 9}}, -1},
    };
    for (const TargetCase& c : cases) {
        // A new machine for each case, so that no list, distance or lock count carries over from
        // the one before.
        GameMachine g;
        g.put_word(kDamageTable, kDescriptors);
        g.put_word(kDamageTable + 4, kDescriptors + 16);
        // The plain descriptor has every flag except 0x80 set, which proves that this one bit
        // excludes a record and the other seven do not.
        put_byte(g, kDescriptors + kObjDescriptorFlags, 0x7F);
        put_byte(g, kDescriptors + 16 + kObjDescriptorFlags, 0x80);
        // Every record starts free, so that the case's own slots are the only possible candidates.
        for (u32 n = 0; n < kPoolMain.records; ++n)
            put_byte(g, record_of(kPoolMain, n) + kObjInUse, 0);
        std::map<std::pair<u32, u32>, u16> distance_at;
        for (const Candidate& k : c.records) {
            const u32 r = record_of(kPoolMain, k.slot);
            put_byte(g, r + kObjInUse, k.in_use);
            put_byte(g, r + kObjLife, k.hittable);
            put_byte(g, r + kObjHitLock, k.hit_lock);
            put_byte(g, r + kObjVisible, k.visible);
            // The class byte picks the entry of the damage table: 0 leads to the plain descriptor,
            // 1 to the one 16 bytes on with 0x80.
            put_byte(g, r + kObjDamageClass, k.excluded_descriptor ? 1 : 0);
            put_byte(g, r + kObjTargetCount, k.locks);
            // Each record at its own (x, y); the distance double answers by the point.
            g.put_half(r + kObjXPixel, static_cast<u16>(-100 + 3 * k.slot));
            g.put_half(r + kObjYPixel, static_cast<u16>(7 * k.slot));
            // The key is the point as the registers will hold it, x sign-extended to 32 bits. Slot
            // 3 gives x = -91, stored as the halfword 0xFFA5 and looked up as 0xFFFFFFA5, with y =
            // 21. A routine that loaded x unsigned would miss the map.
            distance_at[{static_cast<u32>(-100 + 3 * static_cast<i32>(k.slot)), 7 * k.slot}] = k.distance;
        }
        g.record_calls(kPointDistance, 0, 0, [&](CPUState* ctx) {
            const auto d = distance_at.find({ctx->gpr[6], ctx->gpr[7]});
            // A point of no candidate gets 0xDEAD, which is negative as a halfword: it would win
            // the search and also differ from the distance checked below.
            ctx->gpr[kV0] = d == distance_at.end() ? 0xDEAD : d->second;
        });
        // The high halves are junk: the point is (0xFFF0, 0x0030), that is (-16, 48), and the
        // checks on a[0] and a[1] want just that.
        ASSERT_EQ(g.call(kNearestTarget, {0xABCDFFF0, 0x00120030}, {}, 100), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.chosen < 0 ? 0u : record_of(kPoolMain, static_cast<u32>(c.chosen))) << c.what;
        // One distance a candidate, from the point's low halves sign-extended, in scan order.
        std::vector<u32> expected_list;
        // Walking the slots on the outside gives ascending record order, whatever order the case
        // lists them in.
        for (u32 n = 0; n < kPoolMain.records; ++n)
            for (const Candidate& k : c.records)
                if (k.slot == n && k.in_use && k.hittable && !k.hit_lock && k.visible && !k.excluded_descriptor)
                    expected_list.push_back(record_of(kPoolMain, n));
        const auto& calls = g.calls_of(kPointDistance);
        // Fatal on a mismatch, because the loop below indexes expected_list by the call number.
        ASSERT_EQ(calls.size(), expected_list.size()) << c.what;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].a[0], 0xFFFFFFF0u) << c.what;
            EXPECT_EQ(calls[i].a[1], 0x30u) << c.what;
            EXPECT_EQ(g.word(kTargetList + 4 * static_cast<u32>(i)), expected_list[i]) << c.what;
            EXPECT_EQ(calls[i].a[2],
                      static_cast<u32>(static_cast<i32>(static_cast<i16>(g.half(expected_list[i] + kObjXPixel)))))
                << c.what;
        }
        // The distances are halfwords in step with the word list of records: entry i lies at +2i
        // here and at +4i there.
        for (size_t i = 0; i < expected_list.size(); ++i)
            for (const Candidate& k : c.records)
                if (record_of(kPoolMain, k.slot) == expected_list[i]) {
                    EXPECT_EQ(g.half(kTargetDistances + 2 * static_cast<u32>(i)), k.distance) << c.what;
                }
    }
}

// ---- The tile-box test ----

TEST(ObjectHelpers, TheTileBoxTestProbesTheFourCorners)
{
    constexpr u32 kObject = 0x80079D00, kBox = 0x80079D80;
    struct Case {
        const char* what;
        u8 flip;
        std::vector<std::pair<i32, i32>> solid; // points of attribute 49, the rest 48
        u32 result;
        // The probing stops at the first solid corner, so the count shows which corner answered.
        // Four probes mean either the last corner or none, and the result tells those apart.
        u32 probes;
    } cases[] = {
        {"nothing solid", 0, {}, 0, 4},
        {"the top left", 0, {{94, 188}}, 1, 1},
        {"the top right", 0, {{114, 188}}, 1, 2},
        {"the bottom left", 0, {{94, 200}}, 1, 3},
        {"the bottom right", 0, {{114, 200}}, 1, 4},
        {"an edge between corners is not seen", 0, {{104, 188}, {94, 194}}, 0, 4},
        {"mirrored: the top left moves", 0x40, {{86, 188}}, 1, 1},
        {"mirrored: the unmirrored corner is not probed", 0x40, {{94, 188}}, 0, 4},
    };
    for (const Case& c : cases) {
        GameMachine g;
        // Half-width 10, half-height 6, offset (4, -2), at (100, 196).
        g.put_bytes(kBox, std::string("\x0A\x06\x04\xFE", 4));
        g.put_word(kObject + kObjProbeBox, kBox);
        // The routine must mirror on 0x40, which negates the x offset alone: the left edge moves
        // from 94 to 86 and the width stays 20.
        put_byte(g, kObject + kObjFlip, c.flip);
        g.put_half(kObject + kObjXPixel, 100);
        g.put_half(kObject + kObjYPixel, 196);
        std::vector<std::pair<i32, i32>> probed;
        g.record_calls(kMapTileAttr, 0, 0, [&](CPUState* ctx) {
            const std::pair<i32, i32> p{static_cast<i32>(ctx->gpr[kA0]), static_cast<i32>(ctx->gpr[kA1])};
            // Noted before the answer is worked out, so the probe that ends the search is in the
            // list too.
            probed.push_back(p);
            bool solid = false;
            for (const auto& s : c.solid)
                solid = solid || s == p;
            ctx->gpr[kV0] = solid ? 49 : 48;
        });
        ASSERT_EQ(g.call(kTileBoxTest, {kObject}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        // x1 = x - w + ox (ox negated when mirrored), y1 = y - h + oy; then + 2w and + 2h.
        const i32 x1 = 100 - 10 + (c.flip ? -4 : 4), y1 = 196 - 6 - 2;
        // Unmirrored, these are (94, 188), (114, 188), (94, 200) and (114, 200); the order
        // matters, as the expected list is cut from the front by the probe count.
        const std::vector<std::pair<i32, i32>> corners = {{x1, y1}, {x1 + 20, y1}, {x1, y1 + 12}, {x1 + 20, y1 + 12}};
        const std::vector<std::pair<i32, i32>> expected(corners.begin(), corners.begin() + c.probes);
        EXPECT_EQ(probed, expected) << c.what;
    }
}

// ---- The player's screen-window step ----

TEST(ObjectHelpers, TheWindowStepKeepsThePlayerInTheCamerasWindow)
{
    struct Case {
        const char* what;
        u8 x_mode, window;
        i16 step_x, step_y;
        i16 x, y; // relative to the camera
        // The cases fix the window's edges at 16 and 304 across and 16 and 224 down. A player a
        // little outside is set on the edge, one further out moves by a fixed step: 334 becomes
        // 326, still outside, and would need more frames to get back.
        i16 x_after, y_after;
    } cases[] = {
        {"x-mode 1, 3 left of the edge: snapped", 1, 0, 0, 0, 13, 100, 16, 100},
        {"x-mode 1, 6 left: pushed by 4", 1, 0, 0, 0, 10, 100, 14, 100},
        {"x-mode 0, 6 left: snapped", 0, 0, 0, 0, 10, 100, 16, 100},
        {"x-mode 0, 20 left: pushed by 8", 0, 0, 0, 0, -4, 100, 4, 100},
        {"the right edge, 5 over: snapped", 0, 0, 0, 0, 309, 100, 304, 100},
        {"the right edge, 30 over, x-mode 1: pushed by 8", 1, 0, 0, 0, 334, 100, 326, 100},
        {"x-mode 1 carries the player first", 1, 0, 5, -3, 100, 100, 105, 97},
        {"another x-mode does not carry", 2, 0, 5, -3, 100, 100, 100, 100},
        {"window 0 leaves y alone", 0, 0, 0, 0, 100, 230, 100, 230},
        {"window 1: the bottom, snapped", 0, 1, 0, 0, 100, 230, 100, 224},
        {"window 1: the bottom, pushed", 0, 1, 0, 0, 100, 250, 100, 242},
        {"window 1: the top, pushed", 0, 1, 0, 0, 100, -10, 100, -2},
        {"window 1: the top, snapped", 0, 1, 0, 0, 100, 12, 100, 16},
        {"window 2: both free", 0, 2, 0, 0, -50, 400, -50, 400},
        {"window 2: still not above camera y - 32", 0, 2, 0, 0, -50, -40, -50, -32},
        {"window 0: not above camera y - 32", 0, 0, 0, 0, 100, -33, 100, -32},
    };
    // A camera away from the origin shows that the edges move with it, and its negative y puts
    // some player positions below zero: -40 relative is -60 in the record, so the halfwords must
    // be read as signed.
    constexpr i16 kCamX = 1000, kCamY = -20;
    for (const Case& c : cases) {
        // The position must come out the same with the collision on or off; the flag decides just
        // whether the collision routine is called.
        for (u8 collision_off : {0, 1}) {
            GameMachine g;
            g.record_calls(kObjMapCollide);
            put_byte(g, kLayerRecord0 + kLayerMode, c.x_mode);
            g.put_half(kCameraX, static_cast<u16>(kCamX));
            g.put_half(kCameraY, static_cast<u16>(kCamY));
            // These steps count in x-mode 1 alone, and there they come before the window's limits:
            // (100, 100) with (5, -3) ends at (105, 97).
            g.put_half(kLayerRecord0 + kLayerVx, static_cast<u16>(c.step_x));
            g.put_half(kLayerRecord0 + kLayerVy, static_cast<u16>(c.step_y));
            put_byte(g, kWindowMode, c.window);
            put_byte(g, kCollisionOff, collision_off);
            g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(kCamX + c.x));
            g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(kCamY + c.y));
            // The a0 given is no record's address: the routine has to find the player by itself
            // and hand kPlayerRecord to the collision.
            ASSERT_EQ(g.call(kPlayerWindowStep, {0x12345678}), End::Returned) << c.what;
            EXPECT_EQ(static_cast<i16>(g.half(kPlayerRecord + kObjXPixel)), kCamX + c.x_after) << c.what;
            EXPECT_EQ(static_cast<i16>(g.half(kPlayerRecord + kObjYPixel)), kCamY + c.y_after) << c.what;
            const auto& calls = g.calls_of(kObjMapCollide);
            ASSERT_EQ(calls.size(), collision_off ? 0u : 1u) << c.what;
            if (!collision_off) {
                EXPECT_EQ(calls[0].a[0], kPlayerRecord) << c.what;
            }
        }
    }
}

TEST(ObjectHelpers, TheWindowStepWithoutTheCollisionCostsItsTwoBlocks)
{
    // The expected path is 111 instructions, then a jump over two that belong to the collision
    // call, then 4 more: 115, less 10 for the untimed loads, makes 105 cycles. Block ends are
    // exclusive.
    const u32 e = kPlayerWindowStep;
    GameMachine g;
    g.record_calls(kObjMapCollide);
    g.time_loads(false);
    put_byte(g, kCollisionOff, 1);
    // The first call warms the machine up; the figure compared is for a single pass, the second.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(e), End::Returned);
    // The window worked out and the collision's test, then the close; ten loads.
    EXPECT_EQ(g.cycles(), instructions_of({{e, e + 4 * 111}, {e + 4 * 113, e + 4 * 117}}) - 10);
    EXPECT_TRUE(g.calls_of(kObjMapCollide).empty());
}

} // namespace
