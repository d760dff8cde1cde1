// The walker kind's shot (state 3) run through the behaviours' runner from its start: it flies
// at 2 pixels a frame the way its spawner faced it and bursts into one effect (the record
// freed, its stage entry left alone) on the frame the player's shots use up its life, it hits
// the player, or the map stops it; other outcomes leave it flying.
#include <gtest/gtest.h>

#include "tests/translated_game/walker_stage.h"

namespace gametest {
namespace {

using namespace game;

TEST(ContactBurstShotBehaviour, FliesUntilSomethingStopsIt)
{
    struct Case {
        const char* name;
        i32 x;
        u8 flip;
        u8 damage;           // row 2's answer to a player's shot over it in frame 1
        bool player_over;    // the player over it from frame 1 on
        i64 burst_in;        // the frame, -1 none in 8
        u8 player_life;
    };
    const Case cases[] = {
        {"open air to the right", 100, kFlipX, kDamageNoEffect, false, -1, kEnemyPlayerLife},
        {"open air to the left", 100, 0, kDamageNoEffect, false, -1, kEnemyPlayerLife},
        // The first move takes the box (4 each way) 5 pixels into the wall.
        {"into a wall", 190, kFlipX, kDamageNoEffect, false, 1, kEnemyPlayerLife},
        {"its life used up by a shot", 100, kFlipX, 2, false, 1, kEnemyPlayerLife},
        {"a shot's code 3 leaves it flying", 100, kFlipX, 129, false, -1, kEnemyPlayerLife},
        {"a shot's one off leaves it flying", 100, kFlipX, 1, false, -1, kEnemyPlayerLife},
        {"on the player", 100, kFlipX, kDamageNoEffect, true, 1, kEnemyPlayerLife - 3},
        {"used up on the player: the player is spared", 100, kFlipX, 2, true, 1, kEnemyPlayerLife},
    };
    constexpr i32 kY = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A wall in columns 12-13 (x 192-223), rows 7-8 (y 112-143).
        std::vector<std::string> rows = open_rows();
        rows[1] = rows[2] = std::string(12, '.') + "##" + std::string(4, '.');
        Walker t(std::string(18, '#'), {}, rows);
        t.s.damage_row(kWalkerRow, c.damage);
        if (c.damage != kDamageNoEffect)
            t.s.shot_for_one_frame(c.x + (c.flip != 0 ? 2 : -2), kY, 1);
        put_byte(t.s.g, kPlayerRecord + kPlayerHitGuard, 1);
        t.s.run.after_pools([&](u32 f) {
            if (f == 0 && c.player_over) {
                t.s.place_player(c.x + 2, kY);
                put_byte(t.s.g, kPlayerRecord + kPlayerHitGuard, 0);
            }
        });
        const u32 rec = t.fresh(kWalkerShotParam, c.x, kY, c.flip);
        ASSERT_TRUE(t.frames(8)) << t.s.run.failure();
        const i32 way = c.flip != 0 ? 1 : -1;
        if (c.burst_in < 0) {
            EXPECT_EQ(t.s.run.value(7, rec, "in_use"), 1);
            EXPECT_EQ(t.s.run.value(7, rec, "x16"), static_cast<i64>(c.x + way * 14) << 16);
            EXPECT_TRUE(records_in(t.s.g, kPoolFx).empty());
        } else {
            const u32 at = static_cast<u32>(c.burst_in);
            EXPECT_EQ(t.s.run.changes(rec, "in_use"), (Changes{{0, 1}, {at, 0}}));
            const auto fx = records_in(t.s.g, kPoolFx);
            ASSERT_EQ(fx.size(), 1u);
            EXPECT_EQ(fx[0].y, kY);
            EXPECT_EQ(fx[0].kind, 0);
            if (c.x != 190) {  // (the map collision puts a shot in the wall back out first)
                EXPECT_EQ(fx[0].x, c.x + way * 2 * static_cast<i32>(at));
            }
            EXPECT_EQ(byte_at(t.s.g, kWalkerEntry), 1);  // obj_free leaves the stage entry
        }
        EXPECT_EQ(byte_at(t.s.g, kPlayerRecord + kObjLife), c.player_life);
    }
}

} // namespace
} // namespace gametest
