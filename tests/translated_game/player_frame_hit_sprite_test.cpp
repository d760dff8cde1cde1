// The player-frame hit sprite through the behaviours' runner: every frame it takes the
// position, facing, bank and slot of a player the test moves and animates, and the frame and
// hitbox the two 18-entry tables give for the player's script byte; a hit spawns an effect at
// the contact point; it goes when the player no longer wants it or the byte is 18 or more,
// never for being off screen.
#include <gtest/gtest.h>

#include "tests/translated_game/shot_kind_fixtures.h"

namespace gametest {
namespace {

using namespace game;

u16 table_frame(u32 f)
{
    return static_cast<u16>(0x0700 + 3 * f);
}

struct SpriteStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 sprite = 0;

    explicit SpriteStage(u8 wanted)
    {
        put_camera(g, 0, 0);
        put_words(g, kHitSpriteStates,
                  {kHitSpriteSetUp, kHitSpriteFollow, kHitSpriteFollow, kHitSpriteFollow, kHitSpriteFollow});
        for (u32 f = 0; f < kHitSpriteFrameCount; ++f)
            g.put_half(kHitSpriteFrames + 2 * f, table_frame(f));
        put_player_at(g, 100, 100, kFlipX);
        put_byte(g, kPlayerRecord + kObjAnimBank, 17);
        g.put_half(kPlayerRecord + kObjVramSlot, 0x4321);
        put_byte(g, kPlayerHitSpriteWanted, wanted);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, kHitSpriteKind, kHitSpriteFrame);
        run.listen(kSfxPlay, "sfx_play");
        sprite = run.spawn(kRunSecondPool, {.kind = kHitSpriteKind, .in_use = 128});
        put_byte(g, sprite + kObjHitLock, 1);
        run.watch(sprite, {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldFlip, kFieldFrame, kFieldHitFlag,
                           kFieldVisible, {"hitbox", kObjHitbox, 4, false}});
    }
};

// The player walks right 7 pixels a frame out of the window and turns, its script byte
// running through the tables; a hit in frame 6 spawns the effect; the byte 18 ends it.
TEST(HitSpriteBehaviour, FollowsThePlayersFrameUntilTheScriptByteEnds)
{
    SpriteStage s(1);
    const auto script_in = [](u32 f) -> u8 { return f < 40 ? static_cast<u8>((5 * f) % 18) : 18; };
    const auto x_in = [](u32 f) { return 100 + 7 * static_cast<i32>(f); };
    const auto flip_in = [](u32 f) -> u8 { return f < 10 ? kFlipX : 0; };
    constexpr i16 kContactX = 140, kContactY = 90;
    s.run.after_pools([&](u32 f) {
        put_player_at(s.g, x_in(f + 1), 100 - static_cast<i32>(f + 1), flip_in(f + 1), script_in(f + 1));
        if (f == 5)
            put_hit(s.g, s.sprite, 3, kContactX, kContactY);
    });
    ASSERT_TRUE(s.run.run({{43, 0}})) << s.run.failure();
    for (u32 f = 0; f < 40; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(s.run.value(f, s.sprite, "x"), x_in(f));
        EXPECT_EQ(s.run.value(f, s.sprite, "y"), 100 - static_cast<i32>(f));
        EXPECT_EQ(s.run.value(f, s.sprite, "flip"), flip_in(f));
        EXPECT_EQ(s.run.value(f, s.sprite, "frame"), table_frame(script_in(f)));
        EXPECT_EQ(s.run.value(f, s.sprite, "hitbox"), kHitSpriteHitboxes + 4 * script_in(f));
        // Frame 5's values are kept after its step wrote the outcome.
        EXPECT_EQ(s.run.value(f, s.sprite, "hit_flag"), f == 5 ? 1 : 0);
        EXPECT_EQ(s.run.value(f, s.sprite, "state"), f == 5 ? 3 : 1);
        EXPECT_EQ(s.run.value(f, s.sprite, "visible"), x_in(f) < 352 ? 1 : 0);
    }
    EXPECT_EQ(s.run.changes(s.sprite, "in_use"), (Changes{{0, 128}, {40, 0}})) << "kept off screen, gone at 18";
    EXPECT_EQ(records_in(s.g, kPoolFx), (std::vector<PoolRecord>{{kContactX, kContactY, 10, 0}}));
    EXPECT_EQ(first_arguments(s.run.heard("sfx_play")), (std::vector<std::pair<u32, u32>>{{0, kHitSpriteSfx}}));
    EXPECT_EQ(byte_at(s.g, s.sprite + kObjPalette), kHitSpritePalette);
    EXPECT_EQ(byte_at(s.g, s.sprite + kObjDrawLayer), kHitSpriteLayer);
    EXPECT_EQ(byte_at(s.g, s.sprite + kObjAnimBank), 17);
    EXPECT_EQ(s.g.half(s.sprite + kObjVramSlot), 0x4321);
    EXPECT_EQ(byte_at(s.g, s.sprite + kObjDamageClass), kHitSpriteKind);
}

// The ends: not wanted from the start (gone at once, the sound still plays), the last table
// entry, the byte 18, and a hit while not wanted (gone, no effect).
TEST(HitSpriteBehaviour, EndsWhenNotWantedOrPastTheTables)
{
    constexpr int kKept = -1;
    struct Case {
        const char* name;
        u8 wanted;
        u8 script;
        bool hit;
        int gone;  // the frame it goes in, or kKept
        u32 effects;
    } const cases[] = {
        {"not wanted at its creation", 0, 0, false, 0, 0},
        {"the last entries", 1, 17, false, kKept, 0},
        {"the byte 18", 1, 18, false, 0, 0},
        {"a hit while not wanted", 1, 3, true, 2, 0},
        {"a hit while wanted", 1, 3, true, kKept, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteStage s(c.wanted);
        put_byte(s.g, kPlayerRecord + kObjFrameParam, c.script);
        s.run.after_pools([&](u32 f) {
            if (c.hit && f == 1) {
                put_hit(s.g, s.sprite, 2, 10, 20);
                if (c.gone != kKept)
                    put_byte(s.g, kPlayerHitSpriteWanted, 0);
            }
        });
        ASSERT_TRUE(s.run.run({{3, 0}})) << s.run.failure();
        const Changes in_use = c.gone == kKept ? Changes{{0, 128}}
                               : c.gone == 0   ? Changes{{0, 0}}
                                               : Changes{{0, 128}, {static_cast<u32>(c.gone), 0}};
        EXPECT_EQ(s.run.changes(s.sprite, "in_use"), in_use);
        EXPECT_EQ(records_in(s.g, kPoolFx).size(), c.effects);
        EXPECT_EQ(s.run.heard("sfx_play").size(), 1u) << "the sound at the set-up in every case";
        if (c.script == 17) {
            EXPECT_EQ(s.run.value(2, s.sprite, "hitbox"), 0x80139044u);
            EXPECT_EQ(s.run.value(2, s.sprite, "frame"), table_frame(17));
        }
    }
}

} // namespace
} // namespace gametest
