// The effect that follows the player, run once a frame as the stage would run it, against a
// model of its four states written from their transitions: which state each frame leaves,
// the animation it shows, the sounds it starts and stops, and where it sits.
#include <gtest/gtest.h>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/second_pool_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kEffect = 0x801C7390;
constexpr u32 kBankList = 0x80043100, kScripts = 0x80043200;

// What the player and the status byte hold in a frame.
struct Frame {
    // The order of the members is the order of the braces in the frame list: {255} alone is a
    // visible player with life 10 and everything else 0, while {255, 1} also sets the status.
    u8 counter;
    u8 status = 0, selection = 0, byte107 = 0, life = 10, visible = 1;
};

// The effect's states as its transitions give them; the sounds by frame, + start, - stop.
struct Model {
    u8 state = 0, anim = 0;
    std::vector<std::pair<u32, i32>> sounds;
    // Decided anew each frame: whether the effect would hand its record to the visibility update,
    // before the player's own visible byte is considered.
    bool offered = false;

    // Makes at most one transition per call and builds on the state the last call left, so frames
    // must be fed in order. With the counter at 255 in frames 7 and 8, frame 7 goes from 1 to 2
    // and only frame 8 reaches 3.
    void frame(u32 f, const Frame& p)
    {
        offered = false;
        auto stop = [&] {
            sounds.push_back({f, -25});
            sounds.push_back({f, -26});
        };
        switch (state) {
        case 0:
            state = 1, anim = 0;
            break;
        case 1:
            // Starting needs more than 30 but state 2 ends only below 30, so 30 does not start the
            // effect in frame 1 yet keeps it running in frame 3. Selection 6 blocks the start only
            // with byte107 nonzero: frame 10 is held back, frame 11 is not.
            if (p.counter > 30 && p.status == 0 && !(p.selection == 6 && p.byte107 != 0)) {
                state = 2, anim = 0, offered = true;
                sounds.push_back({f, 25});
            }
            break;
        case 2:
            if (p.counter < 30 || p.status != 0) {
                state = 1;
                stop();
            } else {
                if (p.counter == 255)
                    state = 3, anim = 1;
                offered = true;
            }
            break;
        case 3:
            if (p.counter == 255 && p.status == 0)
                offered = true;
            else {
                // The animation stays at 1 here; only entering state 2 again returns it to 0.
                // Frame 6 therefore ends in state 1 with animation 1.
                state = 1;
                stop();
            }
            break;
        }
        // Comes on top of what the state did: frame 13 starts 25 and stops both sounds at once,
        // and frame 14 stops them again while state 2 goes on.
        if (p.life == 0)
            stop();
    }
};

TEST(PlayerFollowEffectBehaviour, StartsRisesFillsAndStopsWithThePlayersCounter)
{
    // Frames 0-6 make one full cycle ended by the counter, 7-9 one ended by the status, 10-12 try
    // the selection and the invisible player, and 13-15 the player without life.
    const Frame frames[] = {
        {0},        {30},        {31},          {30},           {255},           {255},  {254},
        {255},      {255},       {255, 1},      {100, 0, 6, 1}, {100, 0, 6, 0, 10, 0},  {29},
        {50, 0, 0, 0, 0}, {60, 0, 0, 0, 0}, {20},
    };
    GameMachine g;
    BehaviourRunner run(g);
    // Bank 9: animation n a still frame 0x900 + n.
    g.put_word(kAnimBankTable + 4 * 9, kBankList);
    for (u32 n = 0; n < 2; ++n) {
        g.put_word(kBankList + 4 * n, kScripts + 4 * n);
        g.put_bytes(kScripts + 4 * n, anim_script_bytes({{static_cast<u16>(0x900 + n), 0, 0}}));
    }
    // Placed by state number, so this order has to agree with the model's states 0-3.
    const u32 states[] = {kFollowEffectSetUp, kFollowEffectIdle, kFollowEffectRising, kFollowEffectFull};
    for (u32 s = 0; s < 4; ++s)
        g.put_word(kFollowEffectStates + 4 * s, states[s]);
    put_byte(g, kBankPalette9, 0x44);
    g.put_half(kBankSlot9, 0x0909);
    // 100.5 and 90.25 pixels, so that a dropped fraction would show.
    g.put_word(kPlayerRecord + kObjX, (100u << 16) | 0x8000);
    g.put_word(kPlayerRecord + kObjY, (90u << 16) | 0x4000);
    run.listen(kSfxPlay, "play");
    run.listen(kSfxStop, "stop");
    run.listen(kObjVisibleUpdate, "visible");
    run.watch(kEffect, {kFieldState, kFieldAnim, kFieldXFixed, kFieldYFixed});
    run.after_pools([&](u32 f) {
        // The inputs go in before the effect's call, so what is recorded for frame f answers to
        // entry f, as in the model.
        const Frame& p = frames[f];
        put_byte(g, kPlayerRecord + kPlayerCharge, p.counter);
        put_byte(g, kExitDoneFlag, p.status);
        put_byte(g, kSelectedVariant, p.selection);
        put_byte(g, kPlayerRecord + kPlayerChargeButton, p.byte107);
        put_byte(g, kPlayerRecord + kObjLife, p.life);
        put_byte(g, kPlayerRecord + kObjVisible, p.visible);
        EXPECT_EQ(g.call(kFollowEffectFrame), End::Returned);
    });
    ASSERT_TRUE(run.run({{static_cast<u32>(std::size(frames)), 0}})) << run.failure();

    Model model;
    std::vector<u32> offered;
    for (u32 f = 0; f < std::size(frames); ++f) {
        model.frame(f, frames[f]);
        EXPECT_EQ(run.value(f, kEffect, "state"), model.state) << "frame " << f;
        EXPECT_EQ(run.value(f, kEffect, "anim"), model.anim) << "frame " << f;
        // Frame 11 is offered with the player invisible: state and sound advance, but no
        // visibility call is expected.
        if (model.offered && frames[f].visible != 0)
            offered.push_back(f);
    }
    std::vector<std::pair<u32, i32>> sounds;
    for (const Heard& h : run.heard("play"))
        sounds.push_back({h.frame, static_cast<i32>(h.a[0])});
    for (const Heard& h : run.heard("stop"))
        sounds.push_back({h.frame, -static_cast<i32>(h.a[0])});
    // Compares frames only; being stable, it keeps a frame's start ahead of its stops, the model's
    // order in frame 13.
    std::stable_sort(sounds.begin(), sounds.end(), [](auto& a, auto& b) { return a.first < b.first; });
    EXPECT_EQ(sounds, model.sounds);
    std::vector<u32> drawn;
    for (const Heard& h : run.heard("visible")) {
        EXPECT_EQ(h.a[0], kEffect);
        drawn.push_back(h.frame);
    }
    EXPECT_EQ(drawn, offered);
    // Set up from the bank's values; on the player, fractions and all.
    EXPECT_EQ(byte_at(g, kEffect + kObjAnimBank), 9);
    EXPECT_EQ(byte_at(g, kEffect + kObjPalette), 0x44);
    EXPECT_EQ(byte_at(g, kEffect + kObjDrawLayer), 5);
    EXPECT_EQ(g.half(kEffect + kObjVramSlot), 0x0909);
    EXPECT_EQ(run.value(0, kEffect, "x16"), (100 << 16) | 0x8000);
    EXPECT_EQ(run.value(0, kEffect, "y16"), (90 << 16) | 0x4000);
}

} // namespace
} // namespace gametest
