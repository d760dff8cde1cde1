// The pad query's codes over previous and newly pressed words, the nudge by 4 pixels per held
// direction with 16-bit wrap and the fractions kept, and the empty update hook.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

TEST(PlayerPadRoutines, TheQueryCodes)
{
    struct Case {
        u16 previous, pressed;
        u32 code;
    } const cases[] = {
        {0, 0, 0},
        {kPadRight, 0, 0},                        // a direction still held, nothing new
        {0, kPadUp, 3},                           // a direction from rest
        {0, kPadDown | 0x10, 4},                  // a direction and a button from rest
        {kPadLeft, kPadUp, 2},                    // a further direction
        {kPadLeft, kPadUp | 0x80, 3},
        {0, 0x20, 1},                             // a button alone
        {kPadLeft | 0x40, 0x40, 1},
        {0, 0x0F, 0},                             // bits 0-3 do not count
        {0x00F0, 0x0100, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        g.put_half(kP + kPlayerPadPrevious, c.previous);
        g.put_half(kP + kPlayerPadPressed, c.pressed);
        g.put_half(kP + kPlayerPadHeld, 0xFFFF);  // the held word plays no part
        ASSERT_EQ(g.call(kPlayerPadQuery, {0x12345678}), End::Returned);
        EXPECT_EQ(g.r[2], c.code) << c.previous << " " << c.pressed;
    }
}

TEST(PlayerPadRoutines, TheNudge)
{
    struct Case {
        u16 held;
        u16 x, y;
        u16 x_after, y_after;
    } const cases[] = {
        {kPadUp | kPadRight, 100, 100, 104, 96}, {kPadDown | kPadLeft, 100, 100, 96, 104},
        {kPadUp | kPadDown, 100, 100, 100, 100}, {kPadLeft | kPadRight, 100, 100, 100, 100},
        {0x0FFF, 100, 100, 100, 100},            {kPadLeft | kPadUp, 2, 1, 0xFFFE, 0xFFFD},
        {kPadRight | kPadDown, 0xFFFE, 0xFFFF, 2, 3},
    };
    constexpr u32 kRecord = 0x8015B174 + 96 * 3;  // any record with the player's layout
    GameMachine g;
    for (const Case& c : cases) {
        g.put_bytes(kRecord, std::string(96, '\0'));
        g.put_half(kRecord + kPlayerPadHeld, c.held);
        g.put_half(kRecord + kObjX, 0x1234);
        g.put_half(kRecord + kObjY, 0x5678);
        g.put_half(kRecord + kObjXPixel, c.x);
        g.put_half(kRecord + kObjYPixel, c.y);
        ASSERT_EQ(g.call(kPlayerPadNudge, {kRecord}), End::Returned);
        EXPECT_EQ(g.half(kRecord + kObjXPixel), c.x_after) << c.held;
        EXPECT_EQ(g.half(kRecord + kObjYPixel), c.y_after) << c.held;
        EXPECT_EQ(g.half(kRecord + kObjX), 0x1234) << c.held;
        EXPECT_EQ(g.half(kRecord + kObjY), 0x5678) << c.held;
    }
}

// Untimed loads: the hook is its two instructions; the nudge with nothing held runs its four
// tests and its return, less their four loads.
TEST(PlayerPadRoutines, TheHookAndAnIdleNudgeCostTheirBlocks)
{
    GameMachine g;
    clear_player(g);
    const std::string before = g.bytes(kP, kPlayerRecordBytes);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerUpdateHook, {kP}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerUpdateHook, kPlayerUpdateHook + 8}}));
    EXPECT_EQ(g.bytes(kP, kPlayerRecordBytes), before);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerPadNudge, {kP}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerPadNudge, 0x801117D0}, {0x801117DC, 0x801117F4},
                                           {0x80111800, 0x80111818}, {0x80111824, 0x8011183C},
                                           {0x80111848, 0x80111850}}) -
                              4);
}

} // namespace
