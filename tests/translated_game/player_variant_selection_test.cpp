// The variant selection over frames of pad words: steps up and down skipping the variants
// that are not available and wrapping at 16, both selection buttons held returning to 0, the
// flash, the charge reset and the markers' release on each change, the lock, and a turn that
// finds no variant available. The markers' release (lock-on area) stands in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

void put_available(GameMachine& g, std::initializer_list<u32> variants)
{
    for (u32 v = 0; v < kVariantCount; ++v)
        put_byte(g, kVariantRecords + kVariantRecordBytes * v + kVariantAvailable, 0);
    for (u32 v : variants)
        put_byte(g, kVariantRecords + kVariantRecordBytes * v + kVariantAvailable, 1);
}

struct Frame {
    u16 held, pressed;
    u8 selected;     // after the frame
    size_t changes;  // the markers' releases it made
};

struct Case {
    const char* what;
    std::initializer_list<u32> available;
    u8 selected, lock;
    std::vector<Frame> frames;
};

TEST(PlayerVariantSelection, FramesOfSelection)
{
    constexpr u16 kUp = kPadNextVariant, kDown = kPadPreviousVariant, kBoth = kUp | kDown;
    const Case cases[] = {
        {"steps skip and wrap", {0, 2, 5}, 2, 0,
         {{kUp, kUp, 5, 1}, {kUp, 0, 5, 0}, {kUp, kUp, 0, 1}, {kDown, kDown, 5, 1}, {kDown, kDown, 2, 1},
          {kDown, kDown, 0, 1}, {0, 0, 0, 0}}},
        {"both held return to 0 once", {0, 2, 5}, 5, 0, {{kBoth, 0, 0, 1}, {kBoth, 0, 0, 0}, {kBoth, kUp, 0, 0},
                                                         {kBoth, kDown, 0, 0}, {kUp, kUp, 2, 1}}},
        {"a new press with both held steps on from 0", {0, 2, 5}, 5, 0, {{kBoth, kUp, 2, 2}, {kBoth, 0, 0, 1}, {kBoth, kUp, 0, 0}}},
        {"up wins over down", {0, 3, 9}, 3, 0, {{kUp, kBoth, 9, 1}}},
        {"only 0 available: a whole turn back to 0", {0}, 0, 0, {{kUp, kUp, 0, 1}, {kDown, kDown, 0, 1}}},
        {"only the selected one available: a whole turn back to it", {3}, 3, 0, {{kUp, kUp, 3, 1}, {kDown, kDown, 3, 1}}},
        {"down from 0 wraps to 15", {0, 15}, 0, 0, {{kDown, kDown, 15, 1}, {kUp, kUp, 0, 1}}},
        {"the lock", {0, 2, 5}, 2, 1, {{kUp, kUp, 2, 0}, {kBoth, 0, 2, 0}}},
        {"nothing available: 0 after a turn", {}, 3, 0, {{kUp, kUp, 0, 1}, {kDown, kDown, 0, 1}}},
        {"other buttons", {0, 2, 5}, 2, 0, {{0xFFF3, 0xFFF3, 2, 0}}},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        put_available(g, c.available);
        put_byte(g, kSelectedVariant, c.selected);
        put_byte(g, kVariantCycleLock, c.lock);
        u32 n = 0;
        for (const Frame& f : c.frames) {
            ++n;
            g.record_calls(kPlayerLockonFreeAll);
            g.put_half(pf(kPlayerPadHeld), f.held);
            g.put_half(pf(kPlayerPadPressed), f.pressed);
            put_player_byte(g, kPlayerCharge, 77);
            put_player_byte(g, kPlayerSelectTimer, 1);
            ASSERT_EQ(g.call(kPlayerVariantCycle, {kPlayerRecord}), End::Returned);
            EXPECT_EQ(byte_at(g, kSelectedVariant), f.selected) << c.what << " frame " << n;
            EXPECT_EQ(g.calls_of(kPlayerLockonFreeAll).size(), f.changes) << c.what << " frame " << n;
            EXPECT_EQ(player_byte(g, kPlayerCharge), f.changes ? 0 : 77) << c.what << " frame " << n;
            EXPECT_EQ(player_byte(g, kPlayerSelectTimer), f.changes ? kVariantChangeFlash : 1) << c.what << " frame " << n;
        }
    }
}

// Untimed loads: a step up that meets an available variant at once (45 instructions, eight
// loads, two of them the frame's close), the lock's path (9 and 5, three loads) and one pass of
// the skip (7 and 7 instructions, one load).
TEST(PlayerVariantSelection, PathsCostTheirBlocks)
{
    GameMachine g;
    g.record_calls(kPlayerLockonFreeAll);
    g.time_loads(false);
    const auto step = [&](u8 from, std::initializer_list<u32> available) {
        clear_player(g);
        put_available(g, available);
        g.put_half(pf(kPlayerPadPressed), kPadNextVariant);
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(g, kSelectedVariant, from);
            EXPECT_EQ(g.call(kPlayerVariantCycle, {kPlayerRecord}), End::Returned);
        }
        return g.cycles();
    };
    const u64 direct = step(1, {2});
    EXPECT_EQ(direct, instructions_of({{kPlayerVariantCycle, 0x8011045C}, {0x8011048C, 0x801104F4}, {0x801105B4, 0x801105C8}}) - 8);
    EXPECT_EQ(step(1, {4}) - direct, 2 * (instructions_of({{0x801104D8, 0x80110510}}) - 1)) << "two skips";
    put_byte(g, kVariantCycleLock, 1);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerVariantCycle, {kPlayerRecord}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerVariantCycle, 0x80110448}, {0x801105B4, 0x801105C8}}) - 3);
}

TEST(PlayerVariantSelection, ResumedAtEachBlockStart)
{
    GameMachine g;
    g.record_calls(kPlayerLockonFreeAll);
    struct Run {
        u16 held, pressed;
        u8 selected;
    } runs[] = {{0x0C, 0, 5}, {0x08, 0x08, 2}, {0x04, 0x04, 2}, {0x0C, 0x08, 5}};
    const auto run = [&](size_t i) {
        clear_player(g);
        put_available(g, {0, 2, 5});
        put_byte(g, kSelectedVariant, runs[i].selected);
        g.put_half(pf(kPlayerPadHeld), runs[i].held);
        g.put_half(pf(kPlayerPadPressed), runs[i].pressed);
        EXPECT_EQ(g.call(kPlayerVariantCycle, {kPlayerRecord}), End::Returned);
        return g.bytes(kPlayerRecord, kPlayerRecordBytes) + std::to_string(byte_at(g, kSelectedVariant));
    };
    EXPECT_EQ(check_resumes(g, {0x8011048C, 0x801104CC, 0x80110560}, std::size(runs), run), std::vector<u32>{});
}

} // namespace
