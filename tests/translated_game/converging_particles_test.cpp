// The converging particles through the behaviours' runner over the main pool
// (main_pool_stage.h): a leader laid to the right
// of the player with its three trail records (allocated from the pool's start, so before
// it), all four flying back and freed each in the frame its hitbox first touches the
// player's; the flash on the player that frees every ordinary record and plays out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/landing_scene_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kLeaderKind = 96, kFlashKind = 95, kOtherKind = 94;
constexpr u32 kOtherDouble = 0x80050500;  // another kind's routine
constexpr u32 kPlayerBox = 0x801E0200;
constexpr i8 kPlayerHalf = 4, kParticleHalf = 2;
constexpr u16 kSineTop = 4096;  // the quarter-sine table's last entry (the rest 0: directions 0, 64, 128, 192)
constexpr i32 kPlayerX = 160, kPlayerY = 100;
constexpr RecordField kParam{"param", kObjParam, 1, false};
constexpr RecordField kLayer{"layer", kObjDrawLayer, 1, false};

struct Stage {
    GameMachine g;
    BehaviourRunner run{g};

    Stage()
    {
        for (u32 i = 0; i <= 64; ++i)
            g.put_half(kQuarterSineTable + 2 * i, i == 64 ? kSineTop : 0);
        g.put_half(kPlayerRecord + kObjXPixel, kPlayerX);
        g.put_half(kPlayerRecord + kObjYPixel, kPlayerY);
        g.put_half(kPlayerRecord + kObjX, 0);
        g.put_half(kPlayerRecord + kObjY, 0);
        g.put_bytes(kPlayerBox, std::string{kPlayerHalf, kPlayerHalf, 0, 0});
        g.put_word(kPlayerRecord + kObjHitbox, kPlayerBox);
        g.put_bytes(kConvergeHitbox, std::string{kParticleHalf, kParticleHalf, 0, 0});
        put_bank(g, 10,
                 {{0, {{0x0A10, 3, 0}, {0x8A11, 0, 0}, {1, 0, 0}}},
                  {1, {{0x0A00, 0, 0}, {0x0A01, 0, 0}, {0x0A02, 0, 0}, {0x0A03, 0, 0}}}});
        for (u32 i = 0; i < kPoolMain.records; ++i)
            g.put_bytes(record_of(kPoolMain, i), std::string(kPoolMain.record_bytes, '\0'));
        for (u8 kind : {kLeaderKind, kConvergeTrailKind, kFlashKind})
            put_byte(g, kObjKindTable + kObjKindEntryBytes * kind + kKindBank, 10);
        run.add_pool(kRunMainPool);
        run.set_kind(kRunMainPool, kLeaderKind, kConvergeUpdate);
        run.set_kind(kRunMainPool, kConvergeTrailKind, kConvergeUpdate);
        run.set_kind(kRunMainPool, kFlashKind, kConvergeUpdate);
        run.set_kind(kRunMainPool, kOtherKind, kOtherDouble);
        run.listen(kOtherDouble, "other");
        run.listen(kSfxPlayPanned, "panned");
        run.listen(kSfxPlay, "played");
        run.listen(kObjSpriteRefresh, "refresh");
        run.listen(kObjSpriteReload, "reload");
        // The flash's exit (the next band's): the frame its update opened closed.
        run.listen(kConvergeFlashExit, "exit", 0, [this](CPUState* c) {
            c->gpr[31] = g.word(c->gpr[29] + 20);
            c->gpr[16] = g.word(c->gpr[29] + 16);
            c->gpr[29] += 24;
        });
    }
};

// A particle's whole-pixel x after frame f from its 16.16 start and velocity: the tests'
// own integration.
i32 pixel(i64 x16)
{
    return static_cast<i32>(x16 >> 16);
}

TEST(ConvergingParticlesBehaviour, ALeaderAndItsTrailFlyBackAndVanishOnThePlayer)
{
    struct Case {
        const char* name;
        u8 count_before;
        bool sounds;
    } const cases[] = {{"the fourth leader sounds", 3, true}, {"the first does not", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        put_byte(s.g, kConvergeSoundCount, c.count_before);
        // The leader at index 5, so that its trail records come before it.
        const u32 lead = record_of(kPoolMain, 5);
        put_byte(s.g, lead + kObjInUse, 1);
        put_byte(s.g, lead + kObjKind, kLeaderKind);
        put_byte(s.g, lead + kObjByte4, 64);  // toward larger x
        const u32 trail[3] = {record_of(kPoolMain, 0), record_of(kPoolMain, 1), record_of(kPoolMain, 2)};
        s.run.watch(lead, {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldXFixed});
        for (u32 t : trail)
            s.run.watch(t, {kFieldInUse, kFieldKind, kFieldState, kFieldXFixed, kFieldY, kFieldFrame, kParam, kLayer});
        ASSERT_TRUE(s.run.run({{24, 0}})) << s.run.failure();

        const i64 start = (static_cast<i64>(kPlayerX) << 16) + 0xB400LL * kSineTop / 128;
        const i64 trail_step = 0x600LL * kSineTop / 128, fly = 0x800LL * kSineTop / 128;
        // Freed in the first frame its hitbox reaches the player's (|dx| within 6 pixels).
        const auto freed_at = [&](i64 x16, u32 first) {
            for (u32 f = first;; ++f) {
                x16 -= fly;
                if (pixel(x16) - kPlayerX <= kPlayerHalf + kParticleHalf)
                    return f;
            }
        };
        const u32 lead_gone = freed_at(start, 0);
        EXPECT_EQ(s.run.value(0, lead, "x16"), start - fly) << "placed, then its first step back";
        EXPECT_EQ(s.run.value(0, lead, "y"), kPlayerY);
        EXPECT_EQ(s.run.changes(lead, "in_use"), (Changes{{0, 1}, {lead_gone, 0}}));
        EXPECT_EQ(byte_at(s.g, lead + kObjDrawLayer), 6);
        for (u32 n = 1; n <= 3; ++n) {
            SCOPED_TRACE("trail " + std::to_string(n));
            const u32 t = trail[n - 1];
            const i64 at = start + trail_step * n;
            EXPECT_EQ(s.run.value(0, t, "x16"), at) << "laid where the leader was after n steps";
            EXPECT_EQ(s.run.value(0, t, "state"), 0);
            EXPECT_EQ(s.run.value(0, t, "kind"), kConvergeTrailKind);
            EXPECT_EQ(s.run.value(1, t, "x16"), at - fly);
            EXPECT_EQ(s.run.value(1, t, "frame"), 0x0A00 + n) << "animation 1 from its trail position";
            EXPECT_EQ(s.run.value(1, t, "y"), kPlayerY);
            EXPECT_EQ(s.run.value(1, t, "layer"), 6 + n);
            EXPECT_EQ(s.run.value(0, t, "param"), n);
            EXPECT_EQ(s.run.changes(t, "in_use").back(), (std::pair<u32, i64>{freed_at(at, 1), 0}));
        }
        ASSERT_EQ(first_arguments(s.run.heard("panned")).size(), c.sounds ? 1u : 0u);
        if (c.sounds) {
            EXPECT_EQ(s.run.heard("panned")[0].a[1], 434u);
        }
        EXPECT_EQ(byte_at(s.g, kConvergeSoundCount), c.sounds ? 0 : c.count_before + 1);
        // Their image: the second tables on the set-up run, then the refresh.
        EXPECT_EQ(s.run.heard("reload").size(), 4u);
    }
}

TEST(ConvergingParticlesBehaviour, TheFlashClearsThePoolAndPlaysOut)
{
    Stage s;
    const u32 flash = record_of(kPoolMain, 7);
    put_byte(s.g, flash + kObjInUse, 1);
    put_byte(s.g, flash + kObjKind, kFlashKind);
    put_byte(s.g, flash + kObjParam, 4);
    for (u32 i : {2u, 3u, 9u}) {
        put_byte(s.g, record_of(kPoolMain, i), 1);
        put_byte(s.g, record_of(kPoolMain, i) + kObjKind, kOtherKind);
    }
    put_byte(s.g, record_of(kPoolMain, 4), 2);  // spared by the purge
    put_byte(s.g, record_of(kPoolMain, 4) + kObjKind, kOtherKind);
    s.run.watch(flash, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed, kFieldFrame});
    s.run.after_pools([&](u32 f) {
        s.g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(kPlayerX + 2 * (f + 1)));
    });
    ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(flash, "state"), (Changes{{0, 1}, {1, 2}, {4, 0}}));
    EXPECT_EQ(s.run.changes(flash, "in_use"), (Changes{{0, 2}, {4, 0}})) << "freed at its animation's end";
    for (u32 f = 0; f < 4; ++f)
        EXPECT_EQ(s.run.value(f, flash, "x16"), static_cast<i64>(kPlayerX + 2 * f) << 16) << f;
    EXPECT_EQ(s.run.in_use(0, kRunMainPool), (std::vector<u32>{4, 7})) << "ordinary records freed";
    EXPECT_EQ(byte_at(s.g, flash + kObjDrawLayer), 5);
    EXPECT_EQ(first_arguments(s.run.heard("played")), (std::vector<std::pair<u32, u32>>{{1, 440}}));
    EXPECT_EQ(s.run.heard("reload").size(), 1u);
    EXPECT_EQ(s.run.heard("refresh").size(), 2u) << "frames 2 and 3";
    EXPECT_EQ(s.run.heard("exit").size(), 5u) << "every run leaves through the exit";
}

// Their routines taken at each block start with an interrupt, called as the pool's loop
// calls them: the same records, calls and count as without it.
// A leader's set-up frame in guest cycles, every callee stood in (at no cost; the pool hands out
// records up to the case's room) and loads untimed: from the entry to the trail loop
// (0x801285F0 to 0x801286CC, nine loads: the state, the parameter, the leaders' count, the
// player's position, the direction twice and the leader's position), less the sound's four
// words (0x8012866C to 0x8012867C) when the count stays below four; a trail pass is the move,
// the allocation and its test, the record's fields and the count's test (0x801286CC to
// 0x80128720, three loads), one that meets a full pool skips the fields (10); then the leader's
// position back, the direction turned and its velocity, the hitbox, the animation, the image
// and the state, the step's move and the player's hitbox (0x80128720 to 0x80128790, two loads),
// the branch's delay-slot word, the image and visibility calls (4), the registers back (7, five
// loads) and the frame released (3).
TEST(ConvergingParticlesBehaviour, ALeadersSetUpAndItsTrailPassesCostTheirBlocks)
{
    struct Case {
        const char* name;
        u8 count; // the leaders counted before
        u32 room;
    } const cases[] = {{"the trail made", 0, 20},
                       {"the fourth leader sounds", 3, 20},
                       {"room for one", 1, 1},
                       {"the pool full", 2, 0}};
    GameMachine g;
    g.time_loads(false);
    u32 handed = 0, room = 0;
    g.record_calls(kObjAlloc, 0, 0, [&](CPUState* c) {
        c->gpr[2] = handed < room ? record_of(kPoolMain, 30 + handed) : 0;
        handed += handed < room ? 1 : 0;
    });
    for (u32 callee : {kConvergeInitLook, kSfxPlayPanned, kObjSetVelocityDir, kObjMove, kObjAnimSetAt, kObjSpriteReload,
                       kHitboxOverlap, kObjSpriteRefresh, kObjVisibleUpdate})
        g.record_calls(callee);
    const u32 leader = record_of(kPoolMain, 12);
    const u64 before = instructions_of({{kConvergeParticleUpdate, 0x801286CC}}) - 9;
    const u64 pass = instructions_of({{0x801286CC, 0x80128720}}) - 3;
    const u64 after = instructions_of({{0x80128720, kConvergeParticleNop}}) - 2 + 1 + 4 + 7 - 5 + 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            handed = 0;
            room = c.room;
            for (u32 i = 0; i < 3; ++i)
                g.put_bytes(record_of(kPoolMain, 30 + i), std::string(96, '\0'));
            g.put_bytes(leader, std::string(96, '\0'));
            put_byte(g, leader + kObjInUse, 1);
            put_byte(g, leader + kObjByte4, 0x40);
            g.put_word(leader + kObjX, 0x00500000);
            g.put_word(leader + kObjY, 0x00600000);
            put_byte(g, kConvergeSoundCount, c.count);
            ASSERT_EQ(g.call(kConvergeParticleUpdate, {leader}), End::Returned);
        }
        const u32 made = std::min(c.room, 3u);
        const bool sounds = c.count + 1 >= 4;
        EXPECT_EQ(g.cycles(), before - (sounds ? 0 : 4) + made * pass + (3 - made) * 10 + after);
        EXPECT_EQ(byte_at(g, kConvergeSoundCount), sounds ? 0 : c.count + 1);
        EXPECT_EQ(g.calls_of(kSfxPlayPanned).size(), sounds ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kObjAlloc).size(), 3u) << "one try a trail place, full or not";
        for (u32 i = 0; i < made; ++i) {
            const u32 rec = record_of(kPoolMain, 30 + i);
            EXPECT_EQ(byte_at(g, rec + kObjInUse), 1) << i;
            EXPECT_EQ(byte_at(g, rec + kObjKind), kConvergeTrailKind) << i;
            EXPECT_EQ(byte_at(g, rec + kObjParam), i + 1) << i;
            EXPECT_EQ(byte_at(g, rec + kObjByte4), 0x40) << i;
        }
        EXPECT_EQ(byte_at(g, leader + kObjState), 1);
        EXPECT_EQ(g.r[29], kStack) << "the frame released";
    }
}

// The word in the hitbox branch's delay slot, entered alone in the particle's frame (s0-s3 at
// +16 to +28, ra at +32): it does nothing and goes on into the free and the exit.
TEST(ConvergingParticlesBehaviour, TheBranchsDelaySlotWordGoesOnIntoTheFree)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    g.record_calls(kObjFree);
    g.record_calls(kObjSpriteRefresh);
    const u32 rec = record_of(kPoolMain, 14);
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kStack + 16 + 4 * i, 0x5A000000 + i);
    g.put_word(kStack + 32, kSentinel);
    g.r[kS0] = rec;
    ASSERT_EQ(g.call(kConvergeParticleNop, {0x77}), End::Returned);
    ASSERT_EQ(g.calls_of(kObjFree).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], rec);
    EXPECT_TRUE(g.calls_of(kObjSpriteRefresh).empty());
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(g.r[kS0 + i], 0x5A000000 + i);
    EXPECT_EQ(g.r[29], kStack + 40);
}

TEST(ConvergingParticlesBehaviour, ItsRoutinesResumedAtEachBlockStart)
{
    Stage s;
    GameMachine& g = s.g;
    for (u32 callee : {kSfxPlayPanned, kSfxPlay, kObjSpriteRefresh, kObjSpriteReload})
        g.record_calls(callee);
    g.record_calls(kConvergeFlashExit, 0, 0, [&g](CPUState* c) {
        c->gpr[31] = g.word(c->gpr[29] + 20);
        c->gpr[16] = g.word(c->gpr[29] + 16);
        c->gpr[29] += 24;
    });
    struct Case {
        u8 kind, param, state, count;
        i32 x;
        u8 timer = 3;
    };
    const Case cases[] = {
        {kLeaderKind, 0, 0, 3, 0},            // a leader that sounds
        {kLeaderKind, 0, 0, 0, 0},            // one that does not
        {kConvergeTrailKind, 2, 0, 0, 190},   // a trail record's set-up
        {kConvergeTrailKind, 2, 1, 0, 190},   // a step in the open
        {kConvergeTrailKind, 2, 1, 0, 165},   // a step onto the player
        {kFlashKind, 4, 0, 0, 0},             // the purge
        {kFlashKind, 4, 1, 0, 0},             // the show
        {kFlashKind, 4, 2, 0, 0},             // playing
        {kFlashKind, 4, 2, 0, 0, 1},          // the end
        {kFlashKind, 4, 5, 0, 0},             // no state of its own
    };
    const u32 rec = record_of(kPoolMain, 5);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.forget_calls();
        for (u32 k = 0; k < kPoolMain.records; ++k)
            g.put_bytes(record_of(kPoolMain, k), std::string(kPoolMain.record_bytes, '\0'));
        for (u32 k : {1u, 8u})
            put_byte(g, record_of(kPoolMain, k), 1);
        put_byte(g, kConvergeSoundCount, c.count);
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjKind, c.kind);
        put_byte(g, rec + kObjParam, c.param);
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kObjByte4, 64);
        g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        g.put_half(rec + kObjYPixel, kPlayerY);
        g.put_word(rec + kObjHitbox, kConvergeHitbox);
        put_byte(g, rec + kObjAnimBank, 10);
        EXPECT_EQ(g.call(kObjAnimSet, {rec, 0}), End::Returned);
        put_byte(g, rec + kObjFrameTimer, c.timer);
        const End end = g.call(kConvergeUpdate, {rec});
        std::string calls;
        for (u32 callee : {kSfxPlayPanned, kSfxPlay, kObjSpriteRefresh, kObjSpriteReload, kConvergeFlashExit})
            calls += std::to_string(g.calls_of(callee).size()) + " ";
        return std::to_string(static_cast<int>(end)) + g.bytes(kPoolMain.base, kPoolMain.bytes()) +
               g.bytes(kConvergeSoundCount, 1) + calls + std::to_string(g.r[29]);
    };
    std::vector<u32> starts;
    for (const u32 routine :
         {kConvergeUpdate, kConvergeInitLook, kConvergeParticleUpdate, kConvergeParticleStart, kConvergeParticleStep,
          kConvergeParticleFree, kConvergeParticleShow, kConvergeFlashSwitch, kConvergeFlashStart, kConvergeFlashShow,
          kConvergeFlashPlay})
        for (u32 a : resume_rows_of(routine))
            starts.push_back(a);
    EXPECT_GT(starts.size(), 25u);
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
