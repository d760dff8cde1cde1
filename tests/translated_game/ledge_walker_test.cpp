// The ledge walker's sub-states run frame by frame through the behaviours' runner with the
// player to its left, to its right, above it and out of reach: the wait, the walk toward the
// player at a pixel a frame with its step sound, the stop short of a ledge (the tile 24 pixels
// ahead and 40 below open), the turn about and the walk back, and the volley: each shot a
// record of the walker's own kind with spawn byte 128 beside it (25 pixels out for the first,
// 36 out and 4 up after), a flash of kind 6 at the shot and a sound. Frames and positions come
// from the countdown rule (the exit on the run that reads 0) and the speeds.
#include <gtest/gtest.h>

#include "tests/translated_game/walker_stage.h"

namespace gametest {
namespace {

using namespace game;

struct Facing {
    const char* name;
    i32 player_x, player_y;
    u8 flip;
};
constexpr i32 kX = 160;
const Facing kFacings[] = {{"player to the left", 40, kWalkerRestY, 0},
                           {"player to the right", 260, kWalkerRestY, kFlipX},
                           {"player above (level counts as the right)", kX, 40, kFlipX},
                           {"player out of reach", 600, 40, kFlipX}};

TEST(LedgeWalkerBehaviour, WaitsThenWalksTowardThePlayer)
{
    for (const Facing& c : kFacings) {
        SCOPED_TRACE(c.name);
        Walker w;
        w.s.place_player(c.player_x, c.player_y);
        const u32 rec = w.walker(0, kX);
        ASSERT_TRUE(w.frames(95)) << w.s.run.failure();
        // Frame 0 begins; the wait's 31 runs (frames 1-31); the walk's 61 (frames 32-92).
        EXPECT_EQ(w.s.run.changes(rec, "sub2"), (Changes{{0, 1}, {31, 2}, {92, 3}}));
        EXPECT_EQ(w.s.run.value(1, rec, "count"), 29);
        const i32 way = c.flip != 0 ? 1 : -1;
        EXPECT_EQ(w.s.run.value(32, rec, "flip"), c.flip);
        EXPECT_EQ(w.s.run.value(32, rec, "vx"), way * 0x10000);
        for (u32 n = 0; n <= 61; ++n)
            EXPECT_EQ(w.s.run.value(31 + n, rec, "x16"), static_cast<i64>(kX + way * static_cast<i32>(n)) << 16) << n;
        EXPECT_EQ(w.s.run.value(94, rec, "x16"), static_cast<i64>(kX + way * 61) << 16);
        // The step sound on the walk's second run; the next would be 256 runs on.
        EXPECT_EQ(w.sounds(rec), (std::vector<std::pair<u32, u32>>{{33, kSfxWalkerStep}}));
    }
}

TEST(LedgeWalkerBehaviour, StopsShortOfALedgeTurnsAboutAndWalksBack)
{
    struct Case {
        const char* name;
        i32 x;
        u32 stop_run;  // the walk's run whose probe (x + 1 a run, then + 24) is over the gap
    };
    // The gap: columns 12-13 of the floor row (x 192-223).
    const Case cases[] = {{"walking up to it", 150, 18}, {"placed at it: one step first", 170, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w(std::string(12, '#') + ".." + std::string(4, '#'));
        w.s.place_player(260, kWalkerRestY);
        const u32 rec = w.walker(2, c.x);
        ASSERT_TRUE(w.frames(120)) << w.s.run.failure();
        const u32 stop = c.stop_run - 1;  // its frame
        const i32 at = c.x + static_cast<i32>(c.stop_run);
        // Turn runs k = 1.. from frame stop + 1: standing to run 31, which turns about and
        // steps; 61 more steps to run 92; run 93 hands on to the wait.
        const Changes subs = stop == 0 ? Changes{{0, 4}, {93, 1}} : Changes{{0, 2}, {stop, 4}, {stop + 93, 1}};
        EXPECT_EQ(w.s.run.changes(rec, "sub2"), subs);
        EXPECT_EQ(w.s.run.value(stop, rec, "vx"), 0);
        EXPECT_EQ(w.s.run.value(stop, rec, "sub4"), 0);
        EXPECT_EQ(w.s.run.value(stop, rec, "x16"), static_cast<i64>(at) << 16);
        EXPECT_EQ(w.s.run.value(stop + 30, rec, "x16"), static_cast<i64>(at) << 16);
        EXPECT_EQ(w.s.run.changes(rec, "flip"), (Changes{{0, kFlipX}, {stop + 31, 0}}));
        EXPECT_EQ(w.s.run.value(stop + 31, rec, "vx"), -0x10000);
        EXPECT_EQ(w.s.run.value(stop + 31, rec, "x16"), static_cast<i64>(at - 1) << 16);
        EXPECT_EQ(w.s.run.value(stop + 93, rec, "x16"), static_cast<i64>(at - 62) << 16);
        // Step sounds: the walk's second run (when it had one) and the walk back's second.
        std::vector<std::pair<u32, u32>> steps;
        if (c.stop_run >= 2)
            steps.push_back({1, kSfxWalkerStep});
        steps.push_back({stop + 32, kSfxWalkerStep});
        EXPECT_EQ(w.sounds(rec), steps);
    }
}

// Animation 1: a tagged entry of two steps, an untagged one, a tagged end-marked one.
BankAnimation volley_animation()
{
    return {1, {{0x0301, 1, 0}, {0x0302, 2, 1}, {0x0303, 1, 0}, {0x8304, 1, 1}, {1, 0, 0}}};
}

TEST(LedgeWalkerBehaviour, FiresAVolleyOnItsTaggedSteps)
{
    for (const Facing& c : kFacings) {
        SCOPED_TRACE(c.name);
        Walker w(std::string(18, '#'), {volley_animation()});
        w.stand_in_forms();  // the shots stay where they are put
        w.s.place_player(c.player_x, c.player_y);
        const u32 rec = w.walker(3, kX);
        ASSERT_TRUE(w.frames(6)) << w.s.run.failure();
        const i32 way = c.flip != 0 ? 1 : -1;
        // Run 1 steps onto the two-step tagged entry (runs 1 and 2 fire), run 4 onto the
        // tagged end mark (fires, then back to sub-state 0).
        struct Shot {
            u32 frame;
            i32 dx, dy;
        };
        const Shot shots[] = {{0, 25, 0}, {1, 36, -4}, {3, 36, -4}};
        std::vector<u32> fired;
        for (u32 f = 0; f < 6; ++f)
            for (const u32 i : w.s.run.spawned_in(f, kRunMainPool))
                fired.push_back(i);
        ASSERT_EQ(fired.size(), 3u);
        const auto flashes = records_in(w.s.g, kPoolFx);
        ASSERT_EQ(flashes.size(), 3u);
        for (u32 n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            const u32 shot = record_of(kPoolMain, fired[n]);
            EXPECT_EQ(w.s.run.spawned_in(shots[n].frame, kRunMainPool), (std::vector<u32>{fired[n]}));
            const i32 sx = kX + way * shots[n].dx, sy = kWalkerRestY + shots[n].dy;
            EXPECT_EQ(static_cast<i16>(w.s.g.half(shot + kObjXPixel)), sx);
            EXPECT_EQ(static_cast<i16>(w.s.g.half(shot + kObjYPixel)), sy);
            EXPECT_EQ(byte_at(w.s.g, shot + kObjKind), kWalkerKind);
            EXPECT_EQ(byte_at(w.s.g, shot + kObjParam), kWalkerShotParam);
            // Its own start ran in the same frame (after the walker): the shot form, flying
            // the way the walker faces.
            EXPECT_EQ(byte_at(w.s.g, shot + kObjState), kWalkerStateShot);
            EXPECT_EQ(byte_at(w.s.g, shot + kObjFlip), c.flip);
            EXPECT_EQ(static_cast<i32>(w.s.g.word(shot + kObjVx)), way * 0x20000);
            EXPECT_EQ(flashes[n], (PoolRecord{sx, sy, kWalkerFlashKind, 0}));
            EXPECT_EQ(byte_at(w.s.g, record_of(kPoolFx, n) + kObjFlip), c.flip);
        }
        EXPECT_EQ(w.sounds(rec), (std::vector<std::pair<u32, u32>>{
                                     {0, kSfxWalkerShot}, {1, kSfxWalkerShot}, {3, kSfxWalkerShot}}));
        EXPECT_EQ(w.s.run.changes(rec, "sub2"), (Changes{{0, 3}, {3, 0}, {4, 1}}));
    }
}

TEST(LedgeWalkerBehaviour, AFullPoolSkipsTheShotOrItsFlash)
{
    struct Case {
        const char* name;
        bool main_full, fx_full;
        u32 shots, flashes, sounds;
    };
    const Case cases[] = {{"the main pool full: nothing", true, false, 0, 0, 0},
                          {"the effect pool full: the shot and its sound", false, true, 3, 0, 3}};
    constexpr u32 kOtherDouble = 0x80068420;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w(std::string(18, '#'), {volley_animation()});
        w.stand_in_forms();  // the shots stay where they are put
        w.s.place_player(260, kWalkerRestY);
        const u32 rec = w.walker(3, kX);
        if (c.main_full) {
            w.s.kind(0, kOtherDouble);
            w.s.run.listen(kOtherDouble, "other");
            for (u32 i = 1; i < kPoolMain.records; ++i)
                put_byte(w.s.g, record_of(kPoolMain, i) + kObjInUse, 1);
        }
        if (c.fx_full)
            for (u32 i = 0; i < kPoolFx.records; ++i)
                put_byte(w.s.g, record_of(kPoolFx, i) + kObjInUse, 1);
        ASSERT_TRUE(w.frames(5)) << w.s.run.failure();
        u32 shots = 0;
        for (const PoolRecord& p : records_in(w.s.g, kPoolMain))
            shots += p.kind == kWalkerKind && p.param == kWalkerShotParam ? 1 : 0;
        EXPECT_EQ(shots, c.shots);
        if (!c.fx_full) {
            EXPECT_EQ(records_in(w.s.g, kPoolFx).size(), c.flashes);
        }
        EXPECT_EQ(w.sounds(rec).size(), c.sounds);
    }
}

TEST(LedgeWalkerBehaviour, LedgeProbeCostsItsBlocksLessItsLoads)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 9);
    g.record_calls(kMapTileAttr, 0, 50);
    g.time_loads(false);
    for (int i = 0; i < 2; ++i) {
        g.put_half(rec + kObjXPixel, 0xFFF0);  // -16: the probe at 8 facing +x
        g.put_half(rec + kObjYPixel, 100);
        put_byte(g, rec + kObjFlip, kFlipY);
        put_byte(g, rec + kObjSubState, 2);
        ASSERT_EQ(g.call(kLedgeWalkerLedgeCheck, {rec}), End::Returned);
    }
    // The probe, the ground found, the short exit; five loads (x, flip, y, ra, s0).
    EXPECT_EQ(g.cycles(), instructions_of({{0x80123F38, 0x80123F78}, {0x80123F78, 0x80123F80}, {0x80123F98, 0x80123FA8}}) - 5);
    ASSERT_EQ(g.calls_of(kMapTileAttr).size(), 2u);
    EXPECT_EQ(g.calls_of(kMapTileAttr)[1].a[0], 8u);
    EXPECT_EQ(g.calls_of(kMapTileAttr)[1].a[1], 140u);
    EXPECT_EQ(g.calls_of(kMapTileAttr)[1].ra, 0x80123F78u);
    EXPECT_EQ(byte_at(g, rec + kObjSubState), 2);
}

TEST(LedgeWalkerBehaviour, ResumesAfterEveryCallAsWithout)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 9);
    for (const u32 callee : {kObjAnimSet, kObjAnimStep, kObjFacePlayer, kObjMove, kSfxPlayPanned, kObjAllocFx})
        g.record_calls(callee);
    const u32 shot = record_of(kPoolMain, 20);
    g.record_calls(kObjAlloc, 0, shot);
    g.record_calls(kMapTileAttr, 0, 0);
    struct Run {
        u32 entry;
        u8 sub3, count, sound, phase, tag;
        u16 frame;
    };
    const Run runs[] = {
        {kLedgeWalkerWait, 0, 0, 0, 0, 0, 0},      {kLedgeWalkerWait, 1, 0, 0, 0, 0, 0},
        {kLedgeWalkerWalk, 0, 0, 0, 0, 0, 0},      {kLedgeWalkerWalk, 1, 0, 0, 0, 0, 0},
        {kLedgeWalkerWalk, 1, 5, 3, 0, 0, 0},      {kLedgeWalkerFire, 0, 0, 0, 0, 0, 0x8001},
        {kLedgeWalkerTurn, 0, 0, 0, 0, 0, 0},      {kLedgeWalkerTurn, 1, 0, 0, 0, 0, 0},
        {kLedgeWalkerTurn, 1, 4, 0, 1, 0, 0},      {kLedgeWalkerShotSpawn, 0, 0, 0, 0, 1, 0},
        {kLedgeWalkerLedgeCheck, 0, 0, 0, 0, 0, 0},
    };
    const std::vector<u32> starts = {0x80123500, 0x80123564, 0x80123598, 0x801235B8, 0x801235C0, 0x801235C8,
                                     0x801235F4, 0x80123638, 0x80123644, 0x8012364C, 0x80123654, 0x801236B8,
                                     0x80123758, 0x80123760, 0x80123768, 0x80123E30, 0x80123ED4, 0x80123F20,
                                     0x80123F78};
    const auto missed = check_resumes(g, starts, std::size(runs), [&](size_t i) {
        const Run& c = runs[i];
        g.put_bytes(rec, std::string(96, '\0'));
        g.put_bytes(shot, std::string(96, '\0'));
        put_byte(g, rec + kObjByte3, c.sub3);
        put_byte(g, rec + kObjCountdown, c.count);
        put_byte(g, rec + kObjStepSound, c.sound);
        put_byte(g, rec + kObjByte4, c.phase);
        put_byte(g, rec + kObjFrameParam, c.tag);
        put_byte(g, rec + kObjFlip, kFlipX);
        g.put_half(rec + kObjFrame, c.frame);
        g.put_half(rec + kObjXPixel, 100);
        EXPECT_EQ(g.call(c.entry, {rec}), End::Returned);
        std::string left = g.bytes(rec, 96) + g.bytes(shot, 96);
        for (const u32 callee : {kObjAnimSet, kObjMove, kSfxPlayPanned, kObjAllocFx})
            left += std::to_string(g.calls_of(callee).size()) + ",";
        g.forget_calls();
        return left;
    });
    EXPECT_TRUE(missed.empty()) << missed.size();
}

} // namespace
} // namespace gametest
