// The player's fire routines driven frame by frame by pad words: the shots spawned (second-pool
// records) on the frames and with the kinds and parameters the fire rules give (a press, the
// burst's two later shots, the charged releases at each charge level, the automatic fire of a
// full charge), the live limit, the charge's button, button 0x10 handed to the variant action,
// the blocks, a full pool, the ladder's facing and pose; and the firing pose's choices. The
// charge counter is written by the test as the charge routine (input area) would leave it;
// the facing step and the variant dispatch stand in; the pool and the animation services run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u16 kX = 100, kY = 200;
constexpr i32 kUntouched = -1;

struct Shot {
    u32 frame;
    u8 kind;
    i32 param;  // kUntouched: the byte the pool held
};

struct Frame {
    u16 held;
    u8 charge;
};

struct Scenario {
    const char* what = "";
    std::vector<Frame> frames = {};
    std::vector<Shot> shots = {};
    std::vector<u32> results = {};  // per frame, when given
    u8 level = 0, raise = 0, burst = 0, charge_button = 0, live = 0;
};

struct ShotRig {
    GameMachine g;
    ShotRig()
    {
        put_anim_bank(g);
        stand_in_face_input(g);
    }

    void reset(const Scenario& s)
    {
        clear_player(g);
        fill_p2(g, 0);
        g.record_calls(kPlayerFaceInput, 0, 0);
        stand_in_face_input(g);
        put_player_byte(g, kObjAnimBank, kAnimBank);
        g.put_half(pf(kObjXPixel), kX);
        g.put_half(pf(kObjYPixel), kY);
        put_player_byte(g, kObjFlip, 0x40);
        put_player_byte(g, kPlayerState, 2);
        put_byte(g, kSelectedVariant, 0);
        put_byte(g, kVariantLiveCounts, s.live);
        put_byte(g, kChargeLevel, s.level);
        put_byte(g, kShotLimitRaise, s.raise);
        put_byte(g, kShotBurstEnable, s.burst);
        put_player_byte(g, kPlayerChargeButton, s.charge_button);
    }

    // Frame n of the pad: held, the previous word, the newly pressed bits; the frame counter.
    u32 frame(u32 n, u16 previous, const Frame& f)
    {
        g.put_half(pf(kPlayerPadHeld), f.held);
        g.put_half(pf(kPlayerPadPrevious), previous);
        g.put_half(pf(kPlayerPadPressed), static_cast<u16>(f.held & ~previous));
        put_player_byte(g, kPlayerCharge, f.charge);
        put_player_byte(g, kPlayerFrameCount, static_cast<u8>(n));
        EXPECT_EQ(g.call(kPlayerShotCheck, {kPlayerRecord}), End::Returned);
        return g.r[kV0];
    }

    u32 in_use() const
    {
        u32 n = 0;
        while (n < kPoolP2.records && byte_at(g, record_of(kPoolP2, n)) != 0)
            ++n;
        return n;
    }
};

void run(ShotRig& rig, const Scenario& s)
{
    rig.reset(s);
    u16 previous = 0;
    std::vector<Shot> seen;
    for (u32 n = 0; n < s.frames.size(); ++n) {
        const u32 before = rig.in_use();
        const u32 result = rig.frame(n, previous, s.frames[n]);
        previous = s.frames[n].held;
        if (n < s.results.size()) {
            EXPECT_EQ(result, s.results[n]) << s.what << " frame " << n;
        }
        for (u32 i = before; i < rig.in_use(); ++i) {
            const u32 rec = record_of(kPoolP2, i);
            const u8 param = byte_at(rig.g, rec + kObjParam);
            seen.push_back({n, byte_at(rig.g, rec + kObjKind), param == kPoolFill ? kUntouched : param});
            EXPECT_EQ(byte_at(rig.g, rec + kObjInUse), 1) << s.what;
            EXPECT_EQ(rig.g.half(rec + kObjXPixel), kX) << s.what;
            EXPECT_EQ(rig.g.half(rec + kObjYPixel), kY) << s.what;
            EXPECT_EQ(byte_at(rig.g, rec + kObjFlip), 0x40) << s.what;
            EXPECT_EQ(result, 1u) << s.what << ": the pose's result after a shot, frame " << n;
            EXPECT_EQ(player_byte(rig.g, kPlayerAnimLockCount), kShotLockFrames) << s.what;
        }
    }
    ASSERT_EQ(seen.size(), s.shots.size()) << s.what;
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frame, s.shots[i].frame) << s.what << " shot " << i;
        EXPECT_EQ(seen[i].kind, s.shots[i].kind) << s.what << " shot " << i;
        EXPECT_EQ(seen[i].param, s.shots[i].param) << s.what << " shot " << i;
    }
    EXPECT_EQ(byte_at(rig.g, kVariantLiveCounts), s.live + s.shots.size()) << s.what << ": the live count";
}

std::vector<Frame> held_for(u16 button, u32 frames, u8 charge, u32 released_frames, u8 release_charge)
{
    std::vector<Frame> f(frames, Frame{button, charge});
    f.insert(f.end(), released_frames, Frame{0, release_charge});
    return f;
}

TEST(PlayerShots, ShotsOverFramesOfPadWords)
{
    const Scenario scenarios[] = {
        {"a press fires once", held_for(kPadFireA, 4, 0, 2, 0), {{0, 0, kUntouched}}, {1, 0, 0, 0, 0, 0}},
        {"either fire button", held_for(kPadFireB, 2, 0, 1, 0), {{0, 0, kUntouched}}, {1, 0, 0}},
        {"the burst: 7 and 14 frames later", held_for(kPadFireA, 1, 0, 16, 0),
         {{0, 0, kUntouched}, {7, 0, kUntouched}, {14, 0, kUntouched}},
         {1, 7, 7, 7, 7, 7, 7, 1, 7, 7, 7, 7, 7, 7, 1, 0, 0}, 0, 0, 1},
        {"released with 30: nothing", {{kPadFireA, 0}, {kPadFireA, 30}, {0, 30}}, {{0, 0, kUntouched}}},
        {"released with 31: charged", {{kPadFireA, 0}, {kPadFireA, 31}, {0, 31}}, {{0, 0, kUntouched}, {2, 1, 0}}},
        {"released with 254: charged", {{kPadFireA, 0}, {0, 254}}, {{0, 0, kUntouched}, {1, 1, 0}}},
        {"full at level 0", {{kPadFireA, 0}, {0, 255}}, {{0, 0, kUntouched}, {1, 1, 1}}},
        {"full at level 1", {{kPadFireA, 0}, {0, 255}}, {{0, 0, kUntouched}, {1, 16, kUntouched}}, {}, 1},
        {"full at level 2", {{kPadFireA, 0}, {0, 255}}, {{0, 0, kUntouched}, {1, 15, 0}}, {}, 2},
        {"a level past 3 fires as level 0", {{kPadFireA, 0}, {0, 255}}, {{0, 0, kUntouched}, {1, 1, 1}}, {}, 7},
        {"level 3: automatic fire every fourth frame", held_for(kPadFireA, 10, 255, 1, 255),
         {{0, 0, kUntouched}, {4, 0, kUntouched}, {8, 0, kUntouched}}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, 3},
        {"level 3: a charge below full fires nothing held", held_for(kPadFireA, 6, 254, 0, 0), {{0, 0, kUntouched}},
         {}, 3},
        {"the charge on 0x80: its release fires while 0x10 is held", {{kPadFireB | kPadFireA, 0}, {kPadFireB, 255}},
         {{0, 0, kUntouched}, {1, 1, 1}}},
        {"the charge on 0x10: 0x80 released fires nothing", {{kPadFireB | kPadFireA, 0}, {kPadFireB, 255}},
         {{0, 0, kUntouched}}, {1, 0}, 0, 0, 0, 1},
        {"... and 0x10 released fires it", {{kPadFireB, 0}, {0, 255}}, {{0, 0, kUntouched}, {1, 1, 1}}, {}, 0, 0, 0, 1},
        {"three live: nothing", {{kPadFireA, 0}, {0, 255}}, {}, {0, 0}, 0, 0, 0, 0, 3},
        {"three live with the raised limit", {{kPadFireA, 0}, {0, 0}, {kPadFireA, 0}}, {{0, 0, kUntouched}, {2, 0, kUntouched}},
         {}, 0, 1, 0, 0, 3},
        {"the raised limit reached", {{kPadFireA, 0}}, {}, {0}, 0, 1, 0, 0, 5},
        {"the burst under the limit", held_for(kPadFireA, 1, 0, 15, 0), {{0, 0, kUntouched}, {7, 0, kUntouched}}, {}, 0,
         0, 1, 0, 1},
    };
    ShotRig rig;
    for (const Scenario& s : scenarios)
        run(rig, s);
}

// Button 0x10 with a variant selected goes to the variant dispatch: its non-zero result ends
// the frame's firing, a zero one lets button 0x80 fire.
TEST(PlayerShots, AVariantTakesButton0x10)
{
    struct Case {
        u16 held;
        u32 dispatched;
        u32 result;
        u32 shots;
    } cases[] = {
        {kPadFireB, 0, 0, 0}, {kPadFireB | kPadFireA, 0, 1, 1}, {kPadFireB | kPadFireA, 5, 5, 0}, {kPadFireA, 1, 1, 0},
    };
    ShotRig rig;
    for (const Case& c : cases) {
        rig.reset(Scenario{});
        put_byte(rig.g, kSelectedVariant, 4);
        rig.g.record_calls(kPlayerVariantDispatch, 0, c.dispatched);
        EXPECT_EQ(rig.frame(0, 0, {c.held, 0}), c.result) << c.held;
        ASSERT_EQ(rig.g.calls_of(kPlayerVariantDispatch).size(), 1u);
        EXPECT_EQ(rig.g.calls_of(kPlayerVariantDispatch)[0].a[0], kPlayerRecord);
        EXPECT_EQ(rig.in_use(), c.shots) << c.held;
    }
}

TEST(PlayerShots, BlocksAndAFullPool)
{
    struct Case {
        const char* what;
        u8 scripted, block;
        u32 taken;
        u32 result;
    } cases[] = {
        {"the scripted flag", 3, 0, 0, 3}, {"the fire block", 0, 2, 0, 2}, {"both", 9, 2, 0, 9},
        {"a full pool: the burst counts on", 0, 0, 32, 7},
    };
    ShotRig rig;
    for (const Case& c : cases) {
        rig.reset(Scenario{});
        fill_p2(rig.g, c.taken);
        put_player_byte(rig.g, kPlayerScriptFlagA, c.scripted);
        put_player_byte(rig.g, kPlayerFireBlock, c.block);
        put_player_byte(rig.g, kPlayerBurst, 5);
        const std::string pool = rig.g.bytes(kPoolP2.base, kPoolP2.bytes());
        EXPECT_EQ(rig.frame(0, 0, {kPadFireA, 0}), c.result) << c.what;
        EXPECT_EQ(rig.g.bytes(kPoolP2.base, kPoolP2.bytes()), pool) << c.what;
        EXPECT_EQ(byte_at(rig.g, kVariantLiveCounts), 0) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerAnimLock), 0) << c.what << ": no pose";
        EXPECT_EQ(player_byte(rig.g, kPlayerBurst), c.taken ? 4 : 5) << c.what;
    }
    // The burst's shot lost to a full pool: the counter has moved on.
    rig.reset(Scenario{});
    fill_p2(rig.g, 32);
    put_player_byte(rig.g, kPlayerBurst, 8);
    EXPECT_EQ(rig.frame(1, 0, {0, 0}), 0u);
    EXPECT_EQ(player_byte(rig.g, kPlayerBurst), 7);
}

// On a ladder the facing follows the held direction before the shot; the pose is the ladder's,
// with the ladder hold state unless a grapple line is out.
TEST(PlayerShots, OnALadder)
{
    struct Case {
        u16 held;
        u8 grapple;
        u8 flip, state;
    } cases[] = {{kPadFireA | kPadLeft, 0, 0, kStateLadderHold}, {kPadFireA | kPadRight, 1, 0x40, 6}};
    ShotRig rig;
    for (const Case& c : cases) {
        rig.reset(Scenario{});
        put_player_byte(rig.g, kPlayerOnLadder, 1);
        put_player_byte(rig.g, kPlayerGrapple, c.grapple);
        put_player_byte(rig.g, kPlayerState, 6);
        put_player_byte(rig.g, kPlayerSubState, 2);
        EXPECT_EQ(rig.frame(0, 0, {c.held, 0}), 1u);
        ASSERT_EQ(rig.g.calls_of(kPlayerFaceInput).size(), 1u);
        EXPECT_EQ(rig.g.calls_of(kPlayerFaceInput)[0].a[0], kPlayerRecord);
        EXPECT_EQ(byte_at(rig.g, kPoolP2.base + kObjFlip), c.flip) << "the facing before the shot";
        EXPECT_EQ(player_byte(rig.g, kObjAnimNumber), kShotAnimLadder);
        EXPECT_EQ(player_byte(rig.g, kPlayerState), c.state);
        EXPECT_EQ(player_byte(rig.g, kPlayerSubState), c.state == kStateLadderHold ? 0 : 2);
    }
}

// The automatic fire of a full level-3 charge on a ladder (0x80 held, no new press, on every
// fourth frame): the facing follows the held direction first, as for a press.
TEST(PlayerShots, TheAutomaticFireOnALadderFacesFirst)
{
    struct Case {
        u16 held;
        u32 frame;
        u8 flip;
        u32 shots;
    } const cases[] = {
        {kPadFireA | kPadLeft, 4, 0, 1}, {kPadFireA | kPadRight, 8, 0x40, 1}, {kPadFireA | kPadLeft, 6, 0, 0}};
    ShotRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " frame " << c.frame);
        Scenario s;
        s.level = 3;
        rig.reset(s);
        rig.g.forget_calls();
        put_player_byte(rig.g, kPlayerOnLadder, 1);
        put_player_byte(rig.g, kPlayerState, 6);
        EXPECT_EQ(rig.frame(c.frame, c.held, {c.held, 255}), c.shots);
        EXPECT_EQ(rig.in_use(), c.shots);
        ASSERT_EQ(rig.g.calls_of(kPlayerFaceInput).size(), c.shots);
        if (c.shots != 0) {
            EXPECT_EQ(rig.g.calls_of(kPlayerFaceInput)[0].a[0], kPlayerRecord);
            EXPECT_EQ(byte_at(rig.g, kPoolP2.base + kObjFlip), c.flip) << "the facing before the shot";
        }
    }
}

TEST(PlayerShots, ThePoseOfAShot)
{
    struct Case {
        const char* what;
        u8 item, free_move, state, ladder, grapple, lock, base;
        i32 started;   // the animation obj_anim_set started, or -1
        i32 variant;   // the animation obj_anim_set_at switched to, or -1
        u8 state_after;
    } cases[] = {
        {"the item flag", 1, 0, 2, 1, 0, 0, 9, 25, -1, 2},
        {"free move", 0, 1, 2, 0, 0, 1, 9, 25, -1, 2},
        {"standing", 0, 0, 0, 0, 0, 1, 9, 25, -1, 0},
        {"the ladder", 0, 0, 6, 1, 0, 1, 9, 28, -1, kStateLadderHold},
        {"the ladder with a grapple", 0, 0, 6, 1, 2, 0, 9, 28, -1, 6},
        {"walking: the firing variant", 0, 0, 2, 0, 0, 0, 9, -1, 10, 2},
        {"the variant of 255 wraps", 0, 0, 2, 0, 0, 0, 255, -1, 0, 2},
        {"the lock already on", 0, 0, 2, 0, 0, 1, 9, -1, -1, 2},
    };
    ShotRig rig;
    for (const Case& c : cases) {
        rig.reset(Scenario{});
        ASSERT_EQ(rig.g.call(kObjAnimSetAt, {kPlayerRecord, 50, 3}), End::Returned);
        put_player_byte(rig.g, kPlayerItemFlag, c.item);
        put_player_byte(rig.g, kPlayerFreeMove, c.free_move);
        put_player_byte(rig.g, kPlayerState, c.state);
        put_player_byte(rig.g, kPlayerSubState, 1);
        put_player_byte(rig.g, kPlayerOnLadder, c.ladder);
        put_player_byte(rig.g, kPlayerGrapple, c.grapple);
        put_player_byte(rig.g, kPlayerAnimLock, c.lock);
        put_player_byte(rig.g, kPlayerAnimBase, c.base);
        rig.g.m.forget_log();
        ASSERT_EQ(rig.g.call(kPlayerShotPose, {kPlayerRecord}), End::Returned) << c.what;
        EXPECT_EQ(rig.g.r[kV0], 1u);
        const auto set = rig.g.m.calls_to(kObjAnimSet);
        const auto set_at = rig.g.m.calls_to(kObjAnimSetAt);
        ASSERT_EQ(set.size(), c.started < 0 ? 0u : 1u) << c.what;
        ASSERT_EQ(set_at.size(), c.variant < 0 ? 0u : 1u) << c.what;
        if (c.started >= 0) {
            EXPECT_EQ(set[0].a[0], kPlayerRecord);
            EXPECT_EQ(set[0].a[1], static_cast<u32>(c.started)) << c.what;
        }
        if (c.variant >= 0) {
            EXPECT_EQ(set_at[0].a[0], kPlayerRecord);
            EXPECT_EQ(set_at[0].a[1], static_cast<u32>(c.variant)) << c.what;
            EXPECT_EQ(set_at[0].a[2], 3u) << c.what << ": at the entry +50 names";
        }
        const u32 running = c.started >= 0 ? c.started : (c.variant >= 0 ? c.variant : 50);
        EXPECT_EQ(player_byte(rig.g, kObjAnimNumber), running) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerState), c.state_after) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerSubState), c.state_after == kStateLadderHold ? 0 : 1) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerAnimLock), 1) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerAnimLockCount), kShotLockFrames) << c.what;
    }
}

// Untimed loads: a press of 0x80 without a variant against the blocks of its path (the pool's
// allocator and the pose stand in, so that their own cycles stay out).
TEST(PlayerShots, APressCostsItsBlocks)
{
    ShotRig rig;
    rig.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        rig.reset(Scenario{});
        rig.g.record_calls(kPlayerShotPose, 0, 1);
        rig.g.record_calls(kObjAllocP2, 0, kPoolP2.base);
        EXPECT_EQ(rig.frame(0, 0, {kPadFireA, 0}), 1u);
    }
    // The check: the two block bytes and the selection (3 loads), the 0x10 call (4 loads) and
    // its test, the 0x80 call (4 loads) and its test, the pose's call and the close (3 loads).
    const u64 check = instructions_of({{kPlayerShotCheck, 0x8010F678}, {0x8010F690, 0x8010F710},
                                       {0x8010F7EC, kPlayerShotButton}}) -
                      3 - 4 - 4 - 3;
    // 0x10, neither held nor charged: the limit (2 loads), the release and charge tests, the
    // return of 0 and the close (6 loads).
    const u64 idle = instructions_of({{kPlayerShotButton, 0x8010F878}, {0x8010FA98, 0x8010FAA0},
                                      {0x8010FAA4, kPlayerVariantDispatch}}) -
                     2 - 6;
    // 0x80 pressed: the limit, the held test, the record taken, the ladder flag (1 load), the
    // writes (5 loads) with the burst flag, the return of 1 and the close.
    const u64 press = instructions_of({{kPlayerShotButton, 0x8010F86C}, {0x8010F96C, 0x8010F998},
                                       {0x8010F9A0, 0x8010F9EC}, {0x8010FAA0, kPlayerVariantDispatch}}) -
                      2 - 1 - 5 - 6;
    EXPECT_EQ(rig.g.cycles(), check + idle + press);
}

TEST(PlayerShots, ResumedAtEachBlockStart)
{
    ShotRig rig;
    const Scenario plain{};
    Scenario burst{};
    burst.burst = 1;
    struct Case {
        const Scenario* s;
        u16 held;
        u8 charge, ladder, burst_count, variant;
    } cases[] = {
        {&plain, kPadFireA, 0, 0, 0, 0},   {&plain, kPadFireB, 0, 1, 0, 0},   {&plain, 0, 255, 1, 0, 0},
        {&burst, kPadFireA, 0, 1, 0, 0},   {&plain, 0, 0, 1, 8, 0},           {&plain, kPadFireA, 0, 1, 0, 3},
    };
    rig.g.record_calls(kPlayerVariantDispatch, 0, 0);
    const auto one = [&](size_t i) {
        const Case& c = cases[i];
        rig.reset(*c.s);
        rig.g.record_calls(kPlayerVariantDispatch, 0, 0);
        put_player_byte(rig.g, kPlayerOnLadder, c.ladder);
        put_player_byte(rig.g, kPlayerBurst, c.burst_count);
        put_byte(rig.g, kSelectedVariant, c.variant);
        const u32 result = rig.frame(0, 0, {c.held, c.charge});
        return rig.g.bytes(kPoolP2.base, 2 * kPoolP2.record_bytes) + rig.g.bytes(kPlayerRecord, kPlayerRecordBytes) +
               std::to_string(result);
    };
    const std::vector<u32> starts{0x8010F680, 0x8010F6C8, 0x8010F708, 0x8010F790, 0x8010F7B0, 0x8010F7F4,
                                  0x8010F894, 0x8010F8B4, 0x8010F980, 0x8010F9A0, 0x801102CC};
    EXPECT_EQ(check_resumes(rig.g, starts, std::size(cases), one), std::vector<u32>{});
}

} // namespace
