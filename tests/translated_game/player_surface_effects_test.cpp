// The surface-line test frame by frame over both crossings (sound, effect pair on the line,
// layer, burst, gravity and fall limit), the rising-effect burst with its random layer and
// horizontal speed, spent also with a full effect pool, the dust timer's every fourth count on
// both sides of the line, and the rising spawn mirrored by the facing. The sound and the pair
// spawn are recording doubles; the effect pool is the real one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Writes only the first byte of each record: 1 for the first `taken` records, 0 for the others.
// The rest of a record keeps whatever an earlier case left there, so a test that wants to see
// which fields a spawn writes fills the record itself. With `taken` equal to kPoolFx.records no
// record is free.
void free_fx_pool(GameMachine& g, u32 taken = 0)
{
    for (u32 i = 0; i < kPoolFx.records; ++i)
        put_byte(g, record_of(kPoolFx, i), i < taken ? 1 : 0);
}

// One step of the course: the y put in before the call and the state expected after it. The flag,
// burst and layer carry over from row to row, because the player is cleared once, before the loop.
struct Frame {
    i32 y;
    u8 flag, burst, layer;
    u32 gravity;
    i32 limit;
    std::vector<u32> sounds;
    std::vector<i32> pair_offsets;  // a1 of each pair spawn
};

TEST(PlayerSurfaceEffects, TheLineTestOverBothCrossings)
{
    // The test is strict: y 200 on a line at 200 still counts as above, and 201 is the first y
    // below. On the way back 200 is already enough to leave.
    constexpr i32 kLine = 200;
    // From above the line: at the line, one below, deeper, back at the line, above again.
    const Frame frames[] = {
        {150, 0, 0, 3, 0x4000, -0x60000, {}, {}},
        {200, 0, 0, 3, 0x4000, -0x60000, {}, {}},
        {201, 1, 64, 6, 0x2000, -0x30000, {0x51}, {-1}},
        {230, 1, 64, 6, 0x2000, -0x30000, {}, {}},
        {200, 0, 64, 6, 0x4000, -0x60000, {0x53}, {0}},
        {120, 0, 64, 6, 0x4000, -0x60000, {}, {}},
    };
    // One machine and one player serve all the rows. A crossing shows only as a difference between
    // y and the flag left by the row before, so the rows can't be reordered or given a fresh
    // player each.
    GameMachine g;
    clear_player(g);
    // The layer starts at 3 so that the change to 6 on the way down can be seen. Coming up doesn't
    // put it back: the last two rows still expect 6, and also the full burst of 64, since the
    // burst step isn't called here.
    put_byte(g, kP + kObjDrawLayer, 3);
    g.put_half(kSurfaceLineY, static_cast<u16>(kLine));
    g.record_calls(kSfxPlay);
    g.record_calls(kFxSpawnPair);
    for (const Frame& f : frames) {
        // Drops the calls of the row before, so that a row with empty lists proves that staying on
        // one side makes no sound and spawns no pair.
        g.forget_calls();
        g.put_half(kP + kObjYPixel, static_cast<u16>(f.y));
        ASSERT_EQ(g.call(kPlayerSurfaceLineTest, {kP}), End::Returned) << f.y;
        EXPECT_EQ(byte_at(g, kP + kPlayerBelowSurface), f.flag) << f.y;
        EXPECT_EQ(byte_at(g, kP + kPlayerRiseEffects), f.burst) << f.y;
        EXPECT_EQ(byte_at(g, kP + kObjDrawLayer), f.layer) << f.y;
        // Below the line gravity and the fall limit are both half of what they are above: 0x4000
        // becomes 0x2000 and -0x60000 becomes -0x30000. Both return on the way up, unlike the
        // layer.
        EXPECT_EQ(g.word(kP + kPlayerGravity), f.gravity) << f.y;
        EXPECT_EQ(s32_at(g, kP + kPlayerFallLimit), f.limit) << f.y;
        std::vector<u32> sounds;
        for (const auto& c : g.calls_of(kSfxPlay))
            sounds.push_back(c.a[0]);
        EXPECT_EQ(sounds, f.sounds) << f.y;
        const auto& pairs = g.calls_of(kFxSpawnPair);
        // An assertion that ends the test, because the loop below indexes f.pair_offsets by the
        // number of recorded pairs.
        ASSERT_EQ(pairs.size(), f.pair_offsets.size()) << f.y;
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].a[0], kP) << f.y;
            // Arguments are recorded as unsigned words, so the offset -1 arrives as 0xFFFFFFFF and
            // is cast back before the comparison.
            EXPECT_EQ(static_cast<i32>(pairs[i].a[1]), f.pair_offsets[i]) << f.y;
        }
        // Only the rows with a crossing have calls to put in order: the sound comes first, then
        // the pair.
        if (!f.sounds.empty()) {
            EXPECT_EQ(g.m.sequence_of({kSfxPlay, kFxSpawnPair}),
                      (std::vector<u32>{kSfxPlay, kFxSpawnPair}))
                << f.y;
        }
    }
}

// Down on one frame, up on the next with the burst step between: both sounds, two pairs and
// one effect spent.
TEST(PlayerSurfaceEffects, DownAndUpOnConsecutiveFrames)
{
    GameMachine g;
    clear_player(g);
    free_fx_pool(g);
    g.put_half(kSurfaceLineY, 100);
    g.record_calls(kSfxPlay);
    g.record_calls(kFxSpawnPair);
    g.record_calls(kRngNext, 0, 3);
    // The y values lie one pixel either side of the line at 100. In each frame the line test runs
    // before the burst step, so the step already sees the flag that this frame's crossing has set
    // or cleared.
    for (const i32 y : {101, 99}) {
        g.put_half(kP + kObjYPixel, static_cast<u16>(y));
        ASSERT_EQ(g.call(kPlayerSurfaceLineTest, {kP}), End::Returned);
        ASSERT_EQ(g.call(kPlayerRisingFxStep, {kP}), End::Returned);
    }
    ASSERT_EQ(g.calls_of(kSfxPlay).size(), 2u);
    EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], 0x51u);
    EXPECT_EQ(g.calls_of(kSfxPlay)[1].a[0], 0x53u);
    EXPECT_EQ(g.calls_of(kFxSpawnPair).size(), 2u);
    // The way down sets 64 and the same frame's step spends one. On the second frame the flag is
    // clear before the step runs, so the count stays at 63 and the second record stays free.
    EXPECT_EQ(byte_at(g, kP + kPlayerRiseEffects), 63);
    EXPECT_EQ(byte_at(g, record_of(kPoolFx, 0)), 1);
    EXPECT_EQ(byte_at(g, record_of(kPoolFx, 1)), 0);
}

// The burst effect from the two draws: layer (r1 & 7) + 2, speed 0x20000 - (r2 & 7) * 0x8000
// (one step further from 0 when that is not positive), braked by 0x1000.
TEST(PlayerSurfaceEffects, TheBurstEffectFromItsTwoDraws)
{
    // Only the low three bits of each draw count: 0xFFF5 gives 5 and layer 7, and 0xFFFFFFFE gives
    // 6. For r2 = 4 the formula gives exactly 0, which becomes -0x8000, so no effect is left
    // without horizontal speed. The eight results are then even on both sides, from 0x8000 to
    // 0x20000 either way, and the sign of ax is opposite to that of vx.
    struct Case {
        u32 r1, r2;
        u8 layer;
        i32 vx, ax;
    } const cases[] = {
        {0, 0, 2, 0x20000, -0x1000},     {7, 1, 9, 0x18000, -0x1000},    {0xFFF5, 3, 7, 0x8000, -0x1000},
        {8, 4, 2, -0x8000, 0x1000},      {1, 5, 3, -0x10000, 0x1000},     {2, 7, 4, -0x20000, 0x1000},
        {3, 0xFFFFFFFE, 5, -0x18000, 0x1000},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        // Two records are taken, so the effect must land in the third, the first free one.
        free_fx_pool(g, 2);
        const u32 e = record_of(kPoolFx, 2);
        // The filler makes a field that the spawn forgets to write show up as 0x55 bytes. It also
        // covers the in-use byte, which is why that byte is set back to 0 after the fill and not
        // before.
        g.put_bytes(e, std::string(64, '\x55'));
        put_byte(g, e, 0);
        put_byte(g, kP + kPlayerBelowSurface, 1);
        put_byte(g, kP + kPlayerRiseEffects, 10);
        g.put_word(kP + kObjX, 0x01234567);
        // Y is 254 pixels and a half. The effect is expected 8 pixels lower, at 262 (0x0106), with
        // the fraction 0x8000 kept; X is copied whole, fraction included.
        g.put_word(kP + kObjY, 0x00FE8000);
        std::vector<u32> draws{c.r1, c.r2};
        size_t drawn = 0;
        // The double hands out the two draws in order through register 2, the MIPS return value.
        // The order matters: the first draw picks the layer and the second the speed. `drawn` then
        // shows that exactly two were taken.
        g.record_calls(kRngNext, 0, 0, [&](CPUState* ctx) { ctx->gpr[2] = draws[drawn++]; });
        ASSERT_EQ(g.call(kPlayerRisingFxStep, {kP}), End::Returned);
        const std::string what = std::to_string(c.r1) + "," + std::to_string(c.r2);
        EXPECT_EQ(drawn, 2u) << what;
        EXPECT_EQ(byte_at(g, kP + kPlayerRiseEffects), 9) << what;
        EXPECT_EQ(byte_at(g, e + kObjInUse), 1) << what;
        EXPECT_EQ(byte_at(g, e + kObjKind), 7) << what;
        EXPECT_EQ(byte_at(g, e + kObjParam), 2) << what;
        EXPECT_EQ(byte_at(g, e + kObjDrawLayer), c.layer) << what;
        EXPECT_EQ(g.word(e + kObjX), 0x01234567u) << what;
        EXPECT_EQ(g.word(e + kObjY), 0x01068000u) << what;
        EXPECT_EQ(s32_at(g, e + kObjVy), 0x20000) << what;
        EXPECT_EQ(s32_at(g, e + kObjAy), -0x2000) << what;
        EXPECT_EQ(s32_at(g, e + kObjVx), c.vx) << what;
        EXPECT_EQ(s32_at(g, e + kObjAx), c.ax) << what;
        // The record after the new effect must still be free: one step spawns one effect.
        EXPECT_EQ(byte_at(g, record_of(kPoolFx, 3)), 0) << what;
    }
}

TEST(PlayerSurfaceEffects, TheBurstRunsOnlyBelowTheLineAndSpendsItsCountWithAFullPool)
{
    // The draws column tells whether an effect was made, since a spawn takes two random numbers.
    // With a full pool the count still goes from 10 to 9 but nothing is drawn, so a full pool
    // shortens the burst instead of holding it back.
    struct Case {
        const char* what;
        u8 below, burst;
        u32 taken;  // fx records in use from the first
        u8 burst_after;
        size_t draws;
    } const cases[] = {
        {"above the line", 0, 10, 0, 10, 0},
        {"no burst", 1, 0, 0, 0, 0},
        {"the pool full", 1, 10, kPoolFx.records, 9, 0},
        {"the last record free", 1, 1, kPoolFx.records - 1, 0, 2},
    };
    GameMachine g;
    g.record_calls(kRngNext, 0, 5);
    for (const Case& c : cases) {
        clear_player(g);
        free_fx_pool(g, c.taken);
        put_byte(g, kP + kPlayerBelowSurface, c.below);
        put_byte(g, kP + kPlayerRiseEffects, c.burst);
        g.forget_calls();
        ASSERT_EQ(g.call(kPlayerRisingFxStep, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerRiseEffects), c.burst_after) << c.what;
        EXPECT_EQ(g.calls_of(kRngNext).size(), c.draws) << c.what;
        // Only the last row draws. All the records but the last are taken there, so a kind of 7 in
        // that record shows that the search for a free one reaches the end of the pool.
        if (c.draws != 0) {
            EXPECT_EQ(byte_at(g, record_of(kPoolFx, kPoolFx.records - 1) + kObjKind), 7) << c.what;
        }
    }
}

TEST(PlayerSurfaceEffects, TheDustTimerSpawnsEveryFourthCountBehindThePlayer)
{
    // The timer is lowered first and the new value is tested: 9 becomes 8 and spawns, 12 becomes
    // 11 and doesn't. A timer already at 0 stays there and spawns nothing, although 0 is a
    // multiple of four; only the step from 1 to 0 gives the last effect.
    struct Case {
        const char* what;
        u8 timer, below, flip;
        u8 timer_after;
        int rising, ground;  // spawns of each kind
        i32 ground_x;
    } const cases[] = {
        {"at 0 nothing", 0, 0, 0, 0, 0, 0, 0},
        {"12 to 11: no effect", 12, 0, 0, 11, 0, 0, 0},
        {"9 to 8, facing left: behind is right", 9, 0, 0, 8, 0, 1, 110},
        {"5 to 4, facing right: behind is left", 5, 0, 0x40, 4, 0, 1, 90},
        {"1 to 0 still spawns", 1, 0, 0x40, 0, 0, 1, 90},
        {"below the line a rising effect", 13, 1, 0x40, 12, 1, 0, 0},
        {"below the line, not a fourth count", 3, 1, 0, 2, 0, 0, 0},
    };
    GameMachine g;
    g.record_calls(kPlayerRisingFxSpawn);
    g.record_calls(kFxSpawnXy);
    for (const Case& c : cases) {
        clear_player(g);
        // Behind the player is 10 pixels against the facing: with x at 100 that is 90 when facing
        // right (flip 0x40) and 110 when facing left.
        g.put_half(kP + kObjXPixel, 100);
        g.put_half(kP + kObjYPixel, 0xFFF0);  // -16: y + 20 = 4
        put_byte(g, kP + kPlayerTimer2, c.timer);
        put_byte(g, kP + kPlayerBelowSurface, c.below);
        put_byte(g, kP + kObjFlip, c.flip);
        g.forget_calls();
        ASSERT_EQ(g.call(kPlayerDustTimer, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerTimer2), c.timer_after) << c.what;
        const auto& rising = g.calls_of(kPlayerRisingFxSpawn);
        const auto& ground = g.calls_of(kFxSpawnXy);
        ASSERT_EQ(rising.size(), static_cast<size_t>(c.rising)) << c.what;
        ASSERT_EQ(ground.size(), static_cast<size_t>(c.ground)) << c.what;
        // The rising spawn gets a plain offset of -10 whatever the facing, because that routine
        // mirrors it itself. The ground effect gets a finished position, so there the timer has to
        // do the mirroring.
        if (c.rising != 0) {
            EXPECT_EQ(rising[0].a[0], kP) << c.what;
            EXPECT_EQ(static_cast<i32>(rising[0].a[1]), -10) << c.what;
            EXPECT_EQ(rising[0].a[2], 20u) << c.what;
        }
        if (c.ground != 0) {
            EXPECT_EQ(static_cast<i32>(ground[0].a[0]), c.ground_x) << c.what;
            EXPECT_EQ(static_cast<i32>(ground[0].a[1]), 4) << c.what;
            EXPECT_EQ(ground[0].a[2], 1u) << c.what;
        }
    }
}

TEST(PlayerSurfaceEffects, TheRisingSpawnMirrorsItsOffsetByTheFacing)
{
    // Facing right adds dx as it is, 100 - 10 = 90; facing left subtracts it, 100 + 10 = 110. dy
    // is added either way and may take y below zero: 50 - 60 = -10.
    struct Case {
        u8 flip;
        i32 dx, dy;
        i32 x, y;
    } const cases[] = {
        {0x40, -10, 20, 90, 70}, {0, -10, 20, 110, 70}, {0x40, 7, -3, 107, 47}, {0, 7, -60, 93, -10},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        free_fx_pool(g);
        const u32 e = record_of(kPoolFx, 0);
        // The filler serves two checks: written fields lose it, and the fraction halves of the
        // position must still hold 0x3333 because the spawn stores whole pixels only. The in-use
        // byte is cleared afterwards so that the record counts as free.
        g.put_bytes(e, std::string(64, '\x33'));
        put_byte(g, e, 0);
        g.put_half(kP + kObjXPixel, 100);
        g.put_half(kP + kObjYPixel, 50);
        put_byte(g, kP + kObjFlip, c.flip);
        ASSERT_EQ(g.call(kPlayerRisingFxSpawn, {kP, static_cast<u32>(c.dx), static_cast<u32>(c.dy)}), End::Returned);
        const std::string what = std::to_string(c.flip) + " " + std::to_string(c.dx);
        EXPECT_EQ(byte_at(g, e + kObjInUse), 1) << what;
        EXPECT_EQ(byte_at(g, e + kObjKind), 7) << what;
        EXPECT_EQ(byte_at(g, e + kObjParam), 2) << what;
        // The layer is fixed at 4 here and there is no sideways motion, unlike the burst effect,
        // which draws both. Kind, parameter and vertical motion are the same for the two.
        EXPECT_EQ(byte_at(g, e + kObjDrawLayer), 4) << what;
        EXPECT_EQ(s16_at(g, e + kObjXPixel), c.x) << what;
        EXPECT_EQ(s16_at(g, e + kObjYPixel), c.y) << what;
        EXPECT_EQ(g.half(e + kObjX), 0x3333) << what;  // the fractions kept
        EXPECT_EQ(g.half(e + kObjY), 0x3333) << what;
        EXPECT_EQ(s32_at(g, e + kObjVy), 0x20000) << what;
        EXPECT_EQ(g.word(e + kObjVx), 0u) << what;
        EXPECT_EQ(g.word(e + kObjAx), 0u) << what;
        EXPECT_EQ(s32_at(g, e + kObjAy), -0x2000) << what;
    }
    // With no free record the spawn has nothing to write to and must still return normally.
    free_fx_pool(g, kPoolFx.records);
    ASSERT_EQ(g.call(kPlayerRisingFxSpawn, {kP, 0, 0}), End::Returned);
}

// Untimed loads: the burst step with no burst runs its entry block and the frame's close,
// less the loads of the flag, the count and the two saved registers with ra.
TEST(PlayerSurfaceEffects, TheIdleBurstStepCostsItsBlocks)
{
    GameMachine g;
    clear_player(g);
    // The flag is set and the count left at zero, so the step has to read both before it gives up.
    // With the flag clear it could leave earlier and the sum of instructions would differ.
    put_byte(g, kP + kPlayerBelowSurface, 1);
    g.time_loads(false);
    // The first call only warms the machine up; the expected figure covers a single pass through
    // the routine.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerRisingFxStep, {kP}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerRisingFxStep, 0x801110B4}, {0x80111168, 0x80111180}}) - 5);
}

TEST(PlayerSurfaceEffects, TheLineTestResumedAtItsCallsReturns)
{
    // Entering, leaving exactly at the line, staying below and staying above. The first two reach
    // the sound and pair calls, the last two pass without any.
    struct Run {
        i32 y;
        u8 flag;
    } const runs[] = {{101, 0}, {100, 1}, {150, 1}, {50, 0}};
    GameMachine g;
    g.record_calls(kSfxPlay);
    g.record_calls(kFxSpawnPair);
    g.put_half(kSurfaceLineY, 100);
    // Sets up the player and the flag afresh and returns all that the call left as one string, so
    // that runs of the same index can be compared. The stack pointer (register 29) is included to
    // catch a frame that isn't given back.
    const auto run = [&](size_t i) {
        clear_player(g);
        g.put_half(kP + kObjYPixel, static_cast<u16>(runs[i].y));
        put_byte(g, kP + kPlayerBelowSurface, runs[i].flag);
        g.forget_calls();
        const End end = g.call(kPlayerSurfaceLineTest, {kP});
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) + " sounds " +
               std::to_string(g.calls_of(kSfxPlay).size()) + " pairs " +
               std::to_string(g.calls_of(kFxSpawnPair).size()) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80110E94, 0x80110EB0, 0x80110EE8, 0x80110F04}, std::size(runs), run),
              std::vector<u32>{});
}

TEST(PlayerSurfaceEffects, TheBurstDustAndSpawnResumedAtTheirCallsReturns)
{
    // A count of 5 drops to 4, a fourth count, so both dust rows really spawn: below the line
    // through the real rising spawn, which isn't recorded in this test, and above it through the
    // ground double.
    struct Run {
        u32 routine;
        u8 below, count;  // the burst or the dust timer
    } const runs[] = {{kPlayerRisingFxStep, 1, 5}, {kPlayerDustTimer, 1, 5}, {kPlayerDustTimer, 0, 5},
                      {kPlayerRisingFxSpawn, 0, 0}};
    GameMachine g;
    u32 drawn = 0;
    g.record_calls(kRngNext, 0, 0, [&](CPUState* ctx) { ctx->gpr[2] = drawn++ * 3; });
    g.record_calls(kFxSpawnXy);
    const auto run = [&](size_t i) {
        clear_player(g);
        free_fx_pool(g);
        // The draws are 0, 3, 6 and so on from this counter. It has to restart with each run, or a
        // repeated run would get another layer and speed and differ for that reason alone.
        drawn = 0;
        g.put_half(kP + kObjXPixel, 50);
        g.put_half(kP + kObjYPixel, 60);
        put_byte(g, kP + kPlayerBelowSurface, runs[i].below);
        // Both counts are written whichever routine runs.
        put_byte(g, kP + kPlayerRiseEffects, runs[i].count);
        put_byte(g, kP + kPlayerTimer2, runs[i].count);
        g.forget_calls();
        // All the routines get the three arguments; the offset -10, 20 is meant for the direct
        // spawn.
        const End end = g.call(runs[i].routine, {kP, static_cast<u32>(-10), 20});
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) +
               g.bytes(record_of(kPoolFx, 0), 64) + " ground " + std::to_string(g.calls_of(kFxSpawnXy).size()) +
               " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x801110C4, 0x801110E8, 0x8011112C, 0x80110A44, 0x80110AA0, 0x801111A4},
                            std::size(runs), run),
              std::vector<u32>{});
}

} // namespace
