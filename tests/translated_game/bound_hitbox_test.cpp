// The bound hitbox through the behaviours' runner: a main-pool owner the case drives frame by
// frame (its state, its position, its in-use byte, its kind and its stamp), the record's hit
// flag by its parameter's rule, its place on the owner, and the frame it lets itself go.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/thrown_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kOwnerKinds[4] = {7, 33, 15, 41};
constexpr u8 kLoopIndex = 128;  // what the effect loop leaves in its index byte
constexpr i64 kGone = -1;

// What the owner is before a frame.
struct Owner {
    u8 state;
    u8 in_use = 1;
    bool other_kind = false;
    bool other_stamp = false;
};

struct Case {
    const char* name;
    u8 param;
    std::vector<Owner> before;   // frame by frame
    std::vector<i64> hit_flag;   // after each frame; kGone once freed
};

TEST(BoundHitboxBehaviour, FollowsItsOwnerAndSwitchesItsHitFlagByTheParametersRule)
{
    const Case cases[] = {
        {"parameter 0: active in the owner's states 4, 6 and 8", 0,
         {{4}, {4}, {5}, {6}, {8}, {2}, {255}},
         {1, 0, 1, 0, 0, 1, 1}},
        {"parameter 1: while the owner is in state 3", 1, {{3}, {3}, {3}, {4}}, {1, 0, 0, kGone}},
        {"parameter 1: gone in its first running frame outside state 3", 1, {{2}, {2}}, {1, kGone}},
        {"parameter 2: until the owner reaches state 3", 2, {{0}, {2}, {3}}, {1, 0, kGone}},
        {"parameter 2: above 3 too", 2, {{0}, {200}}, {1, kGone}},
        {"parameter 3: always active", 3, {{0}, {3}, {9}}, {1, 0, 0}},
        {"the owner freed", 3, {{0}, {0}, {0, 0}}, {1, 0, kGone}},
        {"the owner freed in the set-up frame", 1, {{3, 0}}, {kGone}},
        {"the owner's kind changed", 0, {{4}, {4, 1, true}}, {1, kGone}},
        {"the owner stamped by another record", 1, {{3}, {3}, {3, 1, false, true}}, {1, 0, kGone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        for (u32 p = 0; p < 4; ++p)
            put_byte(g, kBoundHitboxOwnerKinds + p, kOwnerKinds[p]);
        put_byte(g, kFxUpdateIndex, kLoopIndex);
        g.put_word(kBoundHitboxStates, kBoundHitboxSetUp);
        for (u32 s = 1; s < 5; ++s)
            g.put_word(kBoundHitboxStates + 4 * s, kBoundHitboxRun);
        BehaviourRunner run(g);
        run.add_pool(kRunSecondPool);
        run.set_kind(kRunSecondPool, 3, kBoundHitboxFrame);
        const u32 owner = record_of(kPoolMain, 5);
        put_byte(g, owner + kObjKind, kOwnerKinds[c.param]);
        const u32 rec = run.spawn(kRunSecondPool, {.kind = 3, .param = c.param, .x = 1, .y = 2});
        g.put_word(rec + kObjOwner, owner);
        put_byte(g, rec + kObjHitLock, 1);
        g.put_word(rec + kObjVx, 0x12345);
        g.put_word(rec + kObjAy, 0x4000);
        run.watch(rec, {kFieldInUse, kFieldHitFlag, kFieldXFixed, kFieldYFixed});
        std::vector<i64> flags;
        for (u32 f = 0; f < c.before.size(); ++f) {
            const Owner& o = c.before[f];
            // The owner moves a pixel and a half right and a quarter down every frame.
            const i32 ox = (100 << 16) + static_cast<i32>(f) * 0x18000, oy = (50 << 16) + static_cast<i32>(f) * 0x4000;
            g.put_word(owner + kObjX, static_cast<u32>(ox));
            g.put_word(owner + kObjY, static_cast<u32>(oy));
            put_byte(g, owner + kObjInUse, o.in_use);
            put_byte(g, owner + kObjState, o.state);
            put_byte(g, owner + kObjKind, o.other_kind ? 99 : kOwnerKinds[c.param]);
            if (o.other_stamp)
                put_byte(g, owner + kOwnerStamp, kLoopIndex - 1);
            ASSERT_TRUE(run.frame()) << run.failure();
            const bool gone = run.value(f, rec, "in_use") == 0;
            flags.push_back(gone ? kGone : run.value(f, rec, "hit_flag"));
            // On the owner's whole 16.16 position of this frame, also in the frame it goes
            // unless it went in its per-frame checks.
            if (!gone || f > 0) {
                EXPECT_EQ(run.value(f, rec, "x16"), ox) << "frame " << f;
                EXPECT_EQ(run.value(f, rec, "y16"), oy) << "frame " << f;
            }
            if (gone)
                break;
        }
        EXPECT_EQ(flags, c.hit_flag);
        if (c.before[0].in_use != 0) {
            EXPECT_EQ(g.word(rec + kObjHitbox), kBoundHitboxes + 4u * c.param);
            EXPECT_EQ(byte_at(g, rec + kObjDamageClass), 3);
            EXPECT_EQ(g.word(rec + kObjVx), 0u);
            EXPECT_EQ(g.word(rec + kObjAy), 0u);
            EXPECT_EQ(byte_at(g, owner + kOwnerStamp), c.before.back().other_stamp ? kLoopIndex - 1 : kLoopIndex);
        }
    }
}

} // namespace
} // namespace gametest
