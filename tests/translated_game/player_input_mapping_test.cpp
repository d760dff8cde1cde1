// The player's buttons from controller 1: the direction pad passed through, each configured
// mask raising its logical bit (masks sharing pad bits, one pad bit raising several, a mask of
// 0 raising nothing, pad bits no mask names dropped), the previous and newly pressed words
// moving on over consecutive frames, and the routine's one block's cycles.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/player_addresses.h"

namespace {

using namespace gametest;
using namespace game;

using Config = std::array<u16, 7>;

void put_config(GameMachine& g, const Config& config)
{
    for (u32 i = 0; i < config.size(); ++i)
        g.put_half(kOptionBlock + 2 * i, config[i]);
}

struct Words {
    u16 held, previous, pressed;
};

Words player_words(const GameMachine& g)
{
    return {g.half(kPlayerRecord + kPlayerPadHeld), g.half(kPlayerRecord + kPlayerPadPrevious),
            g.half(kPlayerRecord + kPlayerPadPressed)};
}

TEST(PlayerInputMapping, TheConfigurationRaisesTheLogicalBits)
{
    const Config jumps_apart = {0x0001, 0x0002, 0x0040, 0x0020, 0x0004, 0x0008, 0x0800};
    const Config one_bit_many = {0x0008, 0x0008, 0x0008, 0x0000, 0x0000, 0x0000, 0x0008};
    const Config mostly_empty = {0x0000, 0x0010, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
    struct Case {
        const char* what;
        Config config;
        u16 pad, old_held, held;  // held worked out by hand from the entry-to-bit table
    } cases[] = {
        {"the two jump buttons", jumps_apart, 0x0060, 0x0000, 0x0060},
        {"up alone passes through", jumps_apart, 0x1000, 0x0060, 0x1000},
        {"select is named by no mask", jumps_apart, 0x0100, 0x1000, 0x0000},
        {"start and a direction", jumps_apart, 0x8800, 0x8000, 0x8800},
        {"entries 0 and 1 and 4 and 5", jumps_apart, 0x000F, 0x0000, 0x0080 | 0x0010 | 0x0004 | 0x0008},
        {"one pad bit, four logical bits", one_bit_many, 0x0008, 0x0000, 0x0080 | 0x0010 | 0x0040 | 0x0800},
        {"masks of 0 raise nothing", mostly_empty, 0xFFFF, 0x0010, 0xF010},
        {"nothing held", jumps_apart, 0x0000, 0xFFFF, 0x0000},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_config(g, c.config);
        g.put_half(kPad1Held, c.pad);
        g.put_half(kPlayerRecord + kPlayerPadHeld, c.old_held);
        ASSERT_EQ(g.call(kPadToPlayerInput), End::Returned) << c.what;
        const Words w = player_words(g);
        EXPECT_EQ(w.held, c.held) << c.what;
        EXPECT_EQ(w.previous, c.old_held) << c.what;
        EXPECT_EQ(w.pressed, static_cast<u16>(c.held & ~c.old_held)) << c.what;
    }
}

// Frame by frame: a button held on two calls is newly pressed on the first only; the first call
// after the record was cleared reports everything held as new.
TEST(PlayerInputMapping, NewPressesOverConsecutiveFrames)
{
    GameMachine g;
    put_config(g, {0x0001, 0x0002, 0x0040, 0x0020, 0x0004, 0x0008, 0x0800});
    g.put_half(kPlayerRecord + kPlayerPadHeld, 0);
    struct Frame {
        u16 pad;
        Words want;
    } frames[] = {
        {0x2040, {0x2040, 0x0000, 0x2040}},
        {0x2040, {0x2040, 0x2040, 0x0000}},
        {0x2060, {0x2060, 0x2040, 0x0020}},
        {0x0020, {0x0020, 0x2060, 0x0000}},
        {0x0000, {0x0000, 0x0020, 0x0000}},
        {0x0800, {0x0800, 0x0000, 0x0800}},
    };
    for (u32 i = 0; i < std::size(frames); ++i) {
        g.put_half(kPad1Held, frames[i].pad);
        ASSERT_EQ(g.call(kPadToPlayerInput), End::Returned);
        const Words w = player_words(g);
        EXPECT_EQ(w.held, frames[i].want.held) << "frame " << i;
        EXPECT_EQ(w.previous, frames[i].want.previous) << "frame " << i;
        EXPECT_EQ(w.pressed, frames[i].want.pressed) << "frame " << i;
    }
}

// One straight block: its instructions less its nine loads (the pad, the seven masks, the old
// held word), with loads untimed.
TEST(PlayerInputMapping, TheBlockCostsItsInstructions)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPadToPlayerInput), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kPadToPlayerInput, 0x80101ACC}}) - 9);
}

} // namespace
