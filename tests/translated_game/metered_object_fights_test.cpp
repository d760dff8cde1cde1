// The metered object's fights routine by routine: the cast emitter's four patterns over a cast
// phase, the spark's random offsets, the first fight's blink and exposed part, the second
// fight's intangible and blinking runs, the bob's cost and the fight's resume points.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/translated_game/metered_object_stage.h"

namespace gametest {
namespace {

using namespace game;

struct Cast {
    u32 run;  // the phase's run (1-60), the countdown reading 60 - run
    u32 variant, index, byte3;
    i32 dy;
    bool operator==(const Cast&) const = default;
};

// The casts a phase of 60 runs spawns, read from the records each run took.
std::vector<Cast> casts_of(MeteredStage& s, u32 pattern, u32 free_records)
{
    const u32 parent = s.object;
    put_byte(s.g, parent + kMeteredPart, static_cast<u8>(pattern));
    put_byte(s.g, parent + kMeteredCountdown, 0);
    // All main-pool records after the parent taken but `free_records`.
    for (u32 i = 1; i < kPoolMain.records; ++i)
        put_byte(s.g, record_of(kPoolMain, i), i <= free_records ? 0 : 1);
    std::vector<Cast> out;
    for (u32 run = 1; run <= 60; ++run) {
        put_byte(s.g, parent + kMeteredCount, static_cast<u8>(60 - run));
        std::vector<bool> before;
        for (u32 i = 0; i < kPoolMain.records; ++i)
            before.push_back(byte_at(s.g, record_of(kPoolMain, i)) != 0);
        EXPECT_EQ(s.g.call(kCastEmit, {parent}), End::Returned);
        for (u32 i = 0; i < kPoolMain.records; ++i) {
            const u32 rec = record_of(kPoolMain, i);
            if (before[i] || byte_at(s.g, rec) == 0)
                continue;
            EXPECT_EQ(byte_at(s.g, rec + kObjKind), kCompanionKind);
            EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjXPixel)), s.x());
            out.push_back({run, byte_at(s.g, rec + kObjParam), byte_at(s.g, rec + kObjByte4),
                           byte_at(s.g, rec + kObjByte3), static_cast<i16>(s.g.half(rec + kObjYPixel)) - s.y()});
        }
    }
    return out;
}

TEST(MeteredObjectBehaviour, TheCastEmitterDropsEachPatternOnItsRuns)
{
    struct Case {
        const char* name;
        u32 pattern, free_records;
        std::vector<Cast> want;  // with byte 3 of pattern 1 filled in from the rng below
        std::vector<u32> sounds;  // runs of sound 479
    };
    std::vector<Case> cases;
    cases.push_back({"pattern 0: its count set on 50, casts on 48 and 32", 0, 63,
                     {{12, 2, 0xAA, 0xAA, -16}, {28, 2, 0xAA, 0xAA, -16}}, {}});
    std::vector<Cast> eight, four2, four3;
    for (u32 i = 0; i < 8; ++i)
        eight.push_back({5, 12, i, 0, 0});
    for (u32 i = 0; i < 4; ++i) {
        four2.push_back({30, 10, i, 0xAA, -32});
        four3.push_back({10, 11, i, 0xAA, 0});
    }
    cases.push_back({"pattern 1: eight on 55 sharing one byte 3", 1, 63, eight, {5}});
    cases.push_back({"pattern 2: four on 30, 32 pixels up", 2, 63, four2, {30}});
    cases.push_back({"pattern 3: four on 50", 3, 63, four3, {10}});
    cases.push_back({"pattern 3 with two records free: indexes 0 and 1 only", 3, 2,
                     {{10, 11, 0, 0xAA, 0}, {10, 11, 1, 0xAA, 0}}, {10}});
    cases.push_back({"pattern 1 with three free: the first three indexes", 1, 3,
                     {{5, 12, 0, 0, 0}, {5, 12, 1, 0, 0}, {5, 12, 2, 0, 0}}, {5}});
    cases.push_back({"a pattern byte of 4 spawns and plays nothing", 4, 63, {}, {}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeteredStage s(true);
        // Records that are reused keep what was there: byte 3 and byte 4 left at 0xAA.
        for (u32 i = 1; i < kPoolMain.records; ++i)
            s.g.put_bytes(record_of(kPoolMain, i), std::string(8, static_cast<char>(0xAA)));
        u32 rng = kMeteredSeed;
        const u32 shared = (rng_step(rng) & 15) + 20;
        for (Cast& w : c.want)
            if (c.pattern == 1)
                w.byte3 = shared;
        s.g.put_word(kRngState, kMeteredSeed);
        s.g.put_half(s.object + kObjXPixel, 300);
        s.g.put_half(s.object + kObjYPixel, 200);
        const std::vector<Cast> got = casts_of(s, c.pattern, c.free_records);
        EXPECT_EQ(got, c.want);
        const auto& sounds = s.g.calls_of(kSfxPlayPanned);
        ASSERT_EQ(sounds.size(), c.sounds.size());
        for (const GameMachine::GuestCall& call : sounds) {
            EXPECT_EQ(call.a[0], s.object);
            EXPECT_EQ(call.a[1], kCastSfx);
        }
    }
}

// The object in the middle of the view, visible and in a fight's state, with `life`.
void put_fighting(MeteredStage& s, u8 state, u8 sub, u8 life)
{
    const u32 o = s.object;
    s.g.put_half(o + kObjXPixel, 2400);
    s.g.put_half(o + kObjYPixel, 3200);
    put_byte(s.g, o + kObjVisible, 1);
    put_byte(s.g, o + kObjState, state);
    put_byte(s.g, o + kObjSubState, sub);
    put_byte(s.g, o + kObjLife, life);
    put_byte(s.g, o + kObjAnimBank, kMeteredBank);
    EXPECT_EQ(s.g.call(kObjAnimSet, {o, 50}), End::Returned);
}

std::vector<u32> panned_sounds(const MeteredStage& s)
{
    std::vector<u32> out;
    for (const GameMachine::GuestCall& c : s.g.calls_of(kSfxPlayPanned))
        out.push_back(c.a[1]);
    return out;
}

// One run of the first fight: the body's hit with its 60-run blink, the blink's repelled shot
// (sound 79, the life put back), the defeat, the exposed part's own life, the player's life at
// 0 closing the object to shots.
TEST(MeteredObjectBehaviour, TheFirstFightsHitboxesTakeTheirShots)
{
    enum Aim { kNone, kBody, kPart };
    struct Case {
        const char* name;
        u8 life, blink, part, player_life;
        Aim aim;
        u8 life_after, blink_after, part_after, palette, lock, state, shot_state;
        std::vector<u32> sounds;
    } const cases[] = {
        {"no shot", 40, 0, 0, 16, kNone, 40, 0, 0, 5, 0, 3, 0, {}},
        {"a hit on the body", 40, 0, 0, 16, kBody, 30, 60, 0, 0, 0, 3, kHitDamaged, {8, 16}},
        {"a shot in the blink, odd", 40, 10, 0, 16, kBody, 40, 9, 0, 0, 0, 3, kHitDamaged, {8, 79}},
        {"the blink's even run", 40, 11, 0, 16, kNone, 40, 10, 0, 5, 0, 3, 0, {}},
        {"the life used up", 10, 0, 0, 16, kBody, 0, 0, 0, 5, 0, 4, kHitKilled, {8, 16}},
        {"the part's life of 5", 40, 0, 5, 16, kPart, 40, 0, 0, 5, 0, 3, kHitKilled, {8}},
        {"the part's life above a shot", 40, 0, 15, 16, kPart, 40, 0, 5, 5, 0, 3, kHitDamaged, {8}},
        {"the part closed", 40, 0, 0, 16, kPart, 40, 0, 0, 5, 0, 3, 1, {}},
        {"the player's life at 0", 40, 0, 0, 0, kBody, 40, 0, 0, 5, 1, 3, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeteredStage s(true);
        const u32 o = s.object;
        put_fighting(s, 3, 0, c.life);
        put_byte(s.g, o + kMeteredCountdown, 100);
        put_byte(s.g, o + kMeteredBlink, c.blink);
        put_byte(s.g, o + kMeteredPart, c.part);
        put_byte(s.g, kPlayerLife, c.player_life);
        if (c.aim != kNone)
            s.fire(s.x() + (c.aim == kPart ? kPartOffset : 0), s.y());
        s.g.record_calls(kObjHitPlayer);
        ASSERT_EQ(s.g.call(kMeteredFight, {o}), End::Returned);
        EXPECT_EQ(byte_at(s.g, o + kObjLife), c.life_after);
        EXPECT_EQ(byte_at(s.g, o + kMeteredBlink), c.blink_after);
        EXPECT_EQ(byte_at(s.g, o + kMeteredPart), c.part_after);
        EXPECT_EQ(byte_at(s.g, o + kObjPalette), c.palette);
        EXPECT_EQ(byte_at(s.g, o + kObjHitLock), c.lock);
        EXPECT_EQ(byte_at(s.g, o + kObjState), c.state);
        EXPECT_EQ(byte_at(s.g, o + kMeteredCountdown), 99);
        if (c.aim != kNone) {
            EXPECT_EQ(byte_at(s.g, s.shot + kObjState), c.shot_state);
        }
        EXPECT_EQ(panned_sounds(s), c.sounds);
        const bool defeated = c.state == 4;
        EXPECT_EQ(s.g.calls_of(kObjHitPlayer).size(), defeated ? 0u : 1u);
        EXPECT_EQ(s.g.calls_of(kBgmStop).size(), defeated ? 1u : 0u);
        EXPECT_EQ(byte_at(s.g, kFollowerPermission), defeated ? 255 : 0);
        EXPECT_EQ(byte_at(s.g, kPlayerByte115), defeated ? 1 : 0);
        EXPECT_EQ(s.g.word(o + kObjHitbox), defeated ? kMeteredHitboxBody : kMeteredHitboxContact);
        EXPECT_EQ(byte_at(s.g, o + kObjDamageClass), defeated ? kCycleDamageRow : kContactDamageRow);
    }
}

// One run of the second fight: intangible runs test nothing and keep the blink; a hit starts
// 240 runs of blinking on palette 0; the blink's odd runs show palette 0; the defeat moves on to
// state 7 without the contact test; the player's life at 0 keeps the shots off but not contact.
TEST(MeteredObjectBehaviour, TheSecondFightBlinksAndIsDefeated)
{
    struct Case {
        const char* name;
        u8 life, blink, ghost, player_life;
        bool shot;
        u8 life_after, blink_after, palette, lock, state;
        bool contact;
    } const cases[] = {
        {"intangible", 40, 5, 1, 16, true, 40, 5, 8, 1, 6, false},
        {"a hit", 40, 0, 0, 16, true, 20, kWarpBlinkFrames, 0, 1, 6, true},
        {"a shot in the blink", 40, 240, 0, 16, true, 40, 239, 0, 1, 6, true},
        {"the blink's last run", 40, 1, 0, 16, false, 40, 0, 8, 1, 6, true},
        {"the life used up", 20, 0, 0, 16, true, 0, 0, 8, 0, 7, false},
        {"the player's life at 0", 40, 0, 0, 0, true, 40, 0, 8, 1, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeteredStage s(true);
        const u32 o = s.object;
        put_fighting(s, 6, 1, c.life);
        put_byte(s.g, o + kMeteredCount, 50);
        put_byte(s.g, o + kMeteredBlink, c.blink);
        put_byte(s.g, o + kMeteredGhost, c.ghost);
        put_byte(s.g, kPlayerLife, c.player_life);
        s.g.record_calls(kObjHitPlayer);
        if (c.shot)
            s.fire(s.x(), s.y());
        ASSERT_EQ(s.g.call(kMeteredWarpFight, {o}), End::Returned);
        EXPECT_EQ(byte_at(s.g, o + kObjLife), c.life_after);
        EXPECT_EQ(byte_at(s.g, o + kMeteredBlink), c.blink_after);
        EXPECT_EQ(byte_at(s.g, o + kObjPalette), c.palette);
        EXPECT_EQ(byte_at(s.g, o + kObjHitLock), c.lock);
        EXPECT_EQ(byte_at(s.g, o + kObjState), c.state);
        EXPECT_EQ(byte_at(s.g, o + kObjDamageClass), kWarpDamageRow);
        EXPECT_EQ(byte_at(s.g, o + kMeteredCount), 49) << "the handler ran";
        EXPECT_EQ(s.g.calls_of(kObjHitPlayer).size(), c.contact ? 1u : 0u);
        if (c.state == 7) {
            EXPECT_EQ(byte_at(s.g, o + kObjSubState), 0);
            EXPECT_EQ(s.g.calls_of(kBgmRequest).at(0).a[0], 67u);
            EXPECT_EQ(s.g.half(kPlayerRecord + kPlayerScriptTargetX), kMeteredDefeatWalkX);
            EXPECT_EQ(byte_at(s.g, kPlayerRecord + kPlayerState), 13);
            EXPECT_EQ(byte_at(s.g, kFollowerPermission), 255);
            for (u32 b : {kPlayerByte115, kPlayerByte125, kPlayerByte130, kPhaseSceneBytes, kPhaseSceneBytes + 2})
                EXPECT_EQ(byte_at(s.g, b), 1) << std::hex << b;
        }
    }
}

// A spark at the object's place plus the offset its four draws give, x mirrored when it faces
// toward larger x.
TEST(MeteredObjectBehaviour, TheSparkLandsAtItsRandomOffset)
{
    const u32 seeds[] = {kMeteredSeed, 0xD2706CA4, 0x0000FFFF, 0xFFFF0001};
    for (u32 seed : seeds)
        for (u8 flip : {u8{0}, kFlipX}) {
            SCOPED_TRACE(testing::Message() << std::hex << seed << " flip " << int(flip));
            MeteredStage s(true);
            const u32 o = s.object;
            s.g.put_half(o + kObjXPixel, 300);
            s.g.put_half(o + kObjYPixel, 200);
            put_byte(s.g, o + kObjFlip, flip);
            s.g.put_word(kRngState, seed);
            u32 rng = seed;
            const u32 r1 = rng_step(rng), r2 = rng_step(rng), r3 = rng_step(rng), r4 = rng_step(rng);
            const i32 dx = static_cast<i32>((r1 & 0x3F) + (r2 & 0x1F)) - 52;
            const i32 dy = static_cast<i32>((r3 & 0x3F) + (r4 & 0x1F)) - 66;
            ASSERT_EQ(s.g.call(kFxSpawnScatter, {o}), End::Returned);
            const u32 fx = kPoolFx.base;
            ASSERT_EQ(byte_at(s.g, fx + kObjInUse), 1);
            EXPECT_EQ(byte_at(s.g, fx + kObjKind), 0);
            EXPECT_EQ(static_cast<i16>(s.g.half(fx + kObjXPixel)), 300 + (flip != 0 ? -dx : dx));
            EXPECT_EQ(static_cast<i16>(s.g.half(fx + kObjYPixel)), 200 + dy);
            EXPECT_EQ(s.g.word(kRngState), rng);
        }
}

// The bob's three paths cost their blocks' instructions less their loads.
TEST(MeteredObjectBehaviour, TheBobCostsItsBlocks)
{
    MeteredStage s(true);
    s.g.time_loads(false);
    struct Case {
        u8 count;
        std::initializer_list<Block> path;
        u32 loads;
    } const cases[] = {
        {0, {{0x80127EC4, 0x80127EDC}, {0x80127EDC, 0x80127EE8}, {0x80127F10, 0x80127F18}}, 1},
        {3,
         {{0x80127EC4, 0x80127EDC}, {0x80127EDC, 0x80127EE8}, {0x80127EE8, 0x80127EF8}, {0x80127F10, 0x80127F18}},
         2},
        {63,
         {{0x80127EC4, 0x80127EDC}, {0x80127EF8, 0x80127F04}, {0x80127F04, 0x80127F10}, {0x80127F10, 0x80127F18}},
         2},
    };
    for (const Case& c : cases) {
        for (int warm = 0; warm < 2; ++warm) {
            put_byte(s.g, s.object + kMeteredBob, c.count);
            ASSERT_EQ(s.g.call(kObjBobStep, {s.object}), End::Returned);
        }
        EXPECT_EQ(s.g.cycles(), instructions_of(c.path) - c.loads) << int(c.count);
    }
}

// A fight run interrupted at each of its resume points ends as without: a plain run, a hit, a
// shot in the blink, the defeat and the exposed part's hit.
// The attack cycle's exposed and recovery sub-states called alone (the jump table the game's
// five entries, the sound and the animation stood in): the exposed phase counts +82 down (8
// bits) and at 0 sets the scene byte 2, plays 464, and starts the 60-frame recovery with the
// part's life 0; a part destroyed shuts at once; the recovery counts down and at 0 shuts
// (sub-state 4, the scene byte 0, animation 21). Entered at the recovery's own entry too.
TEST(MeteredObjectBehaviour, TheCyclesExposedAndRecoveryPhases)
{
    struct Case {
        const char* name;
        u32 entry;
        u8 sub, part, countdown;
        u8 sub_after, part_after, countdown_after, phase_after;
        i32 sound, anim;
    } const cases[] = {
        {"exposed, running", kMeteredCycle, 2, 3, 5, 2, 3, 4, 7, -1, -1},
        {"exposed, run out", kMeteredCycle, 2, 3, 1, 3, 0, kCycleRecoverFrames, 2, 464, -1},
        {"exposed, 0 wraps", kMeteredCycle, 2, 3, 0, 2, 3, 255, 7, -1, -1},
        {"exposed, the part destroyed", kMeteredCycle, 2, 0, 9, 4, 0, 9, 0, -1, 21},
        {"recovering", kMeteredCycle, 3, 0, 7, 3, 0, 6, 7, -1, -1},
        {"recovered", kMeteredCycle, 3, 0, 1, 4, 0, 0, 0, -1, 21},
        {"recovering, at its entry", kCycleRecover, 3, 0, 30, 3, 0, 29, 7, -1, -1},
        {"recovered, at its entry", kCycleRecover, 3, 0, 1, 4, 0, 0, 0, -1, 21},
    };
    GameMachine g;
    const u32 jumps[] = {kCycleWait, kCycleOpen, kCycleExposed, kCycleRecover, kCycleClose};
    for (u32 i = 0; i < 5; ++i)
        g.put_word(kMeteredCycleJumps + 4 * i, jumps[i]);
    g.record_calls(kSfxPlayPanned);
    g.record_calls(kObjAnimSet);
    const u32 rec = record_of(kPoolMain, 26);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.forget_calls();
        put_byte(g, rec + kObjSubState, c.sub);
        put_byte(g, rec + kMeteredPart, c.part);
        put_byte(g, rec + kMeteredCountdown, c.countdown);
        put_byte(g, kScenePhase, 7);
        if (c.entry == kCycleRecover) {
            // The cycle's frame as its entry left it: s0 at +16, ra at +20.
            g.put_word(kStack + 16, 0x5A5A0016);
            g.put_word(kStack + 20, kSentinel);
            g.r[16] = rec;
        }
        ASSERT_EQ(g.call(c.entry, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjSubState), c.sub_after);
        EXPECT_EQ(byte_at(g, rec + kMeteredPart), c.part_after);
        EXPECT_EQ(byte_at(g, rec + kMeteredCountdown), c.countdown_after);
        EXPECT_EQ(byte_at(g, kScenePhase), c.phase_after);
        ASSERT_EQ(g.calls_of(kSfxPlayPanned).size(), c.sound < 0 ? 0u : 1u);
        if (c.sound >= 0) {
            EXPECT_EQ(g.calls_of(kSfxPlayPanned)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(kSfxPlayPanned)[0].a[1], static_cast<u32>(c.sound));
        }
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), c.anim < 0 ? 0u : 1u);
        if (c.anim >= 0) {
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], static_cast<u32>(c.anim));
        }
        EXPECT_EQ(g.r[29], kStack + (c.entry == kCycleRecover ? 24u : 0u));
    }
}

TEST(MeteredObjectBehaviour, TheFirstFightResumedAtEachResumePoint)
{
    MeteredStage s(true);
    const u32 o = s.object;
    struct Run {
        u8 life, blink, part;
        i32 aim;  // -1 none
    } const runs[] = {{40, 0, 0, -1}, {40, 0, 0, 0}, {40, 10, 0, 0}, {10, 0, 0, 0}, {40, 0, 5, kPartOffset}};
    const auto run = [&](size_t i) {
        const Run& r = runs[i];
        s.g.put_bytes(o, std::string(96, '\0'));
        s.g.put_bytes(kPoolP2.base, std::string(96, '\0'));
        put_byte(s.g, o + kObjInUse, 1);
        put_byte(s.g, o + kObjKind, kMeteredKind);
        put_fighting(s, 3, 0, r.life);
        put_byte(s.g, o + kMeteredCountdown, 100);
        put_byte(s.g, o + kMeteredBlink, r.blink);
        put_byte(s.g, o + kMeteredPart, r.part);
        put_byte(s.g, kFollowerPermission, 0);
        if (r.aim >= 0)
            s.fire(s.x() + r.aim, s.y());
        const End end = s.g.call(kMeteredFight, {o});
        return std::to_string(static_cast<int>(end)) + s.g.bytes(o, 96) + s.g.bytes(kPoolP2.base, 96) +
               " sp " + std::to_string(s.g.r[29]);
    };
    const std::vector<u32> starts = {0x80126754, 0x8012675C, 0x801267D8, 0x801267EC, 0x801267FC, 0x80126824,
                                     0x8012683C, 0x80126894, 0x8012689C, 0x801268D4, 0x801268F8, 0x80126900,
                                     0x8012690C};
    EXPECT_EQ(check_resumes(s.g, starts, std::size(runs), run), std::vector<u32>{});
}

// The destruction from its first frame to the finale's: the sparks and bursts of its first two
// sub-states, the 13 frames of flashing, the copy left behind, the rise with the screen
// brightening from 9 to 32, the wait and the fade back from 31 to 1, then music 65.
TEST(MeteredObjectBehaviour, TheDestructionFlashesRisesAndFadesBack)
{
    MeteredStage s(true);
    const u32 o = s.object;
    put_fighting(s, 4, 0, 0);
    put_byte(s.g, o + kObjPalette, 6);
    put_byte(s.g, o + kObjDrawLayer, kMeteredLayer);
    put_byte(s.g, o + kObjFlip, kFlipX);
    s.g.put_half(o + kObjVramSlot, 0x1234);
    put_byte(s.g, kFollowerPermission, 255);
    s.run.listen(kFadeSetLevel, "level");
    s.run.listen(kFadeSetAll, "all");
    s.run.listen(kFadeReset, "reset");
    s.run.watch(o, {kFieldState, kFieldSub2, kFieldY, kFieldVy});
    s.run.watch(kCameraTimer, {{"timer", 0, 2, false}});
    s.run.watch(kFollowerPermission, {{"flag0", 0, 1, false}});
    const u32 end = 423;
    ASSERT_TRUE(s.run.run({{end + 1, 0}})) << s.run.failure();
    EXPECT_EQ(phases(s.run, o), (Timeline{{0, 401}, {120, 402}, {300, 403}, {313, 404}, {390, 405}, {end - 1, 500}}));
    // Sparks on the multiples of 16 for 120 frames (7), then of 4 for 180 (45); bursts on the
    // multiples of 16 (7 and 12), each with no extra count.
    u32 sparks = 0;
    for (u32 i = 0; i < kPoolFx.records; ++i)
        sparks += byte_at(s.g, record_of(kPoolFx, i)) != 0 ? 1 : 0;
    EXPECT_EQ(sparks, 7u + 45u);
    EXPECT_EQ(s.run.heard("burst").size(), 7u + 12u);
    for (const Heard& h : s.run.heard("burst")) {
        EXPECT_EQ(h.a[0], o);
        EXPECT_EQ(h.a[1], 0u);
    }
    // The levels: the flash's 0 and 32 by bit 1 of its count, 9 to 32, then 31 to 1.
    std::vector<u32> levels;
    for (const Heard& h : s.run.heard("level"))
        levels.push_back(h.a[0]);
    std::vector<u32> want;
    for (u32 n = 12;; --n) {
        want.push_back((n & 2) != 0 ? kFlashLevel : 0);
        if (n == 0)
            break;
    }
    for (u32 l = kFadeFrom + 1; l <= kFadeTop; ++l)
        want.push_back(l);
    for (u32 l = kFadeTop - 1; l >= 1; --l)
        want.push_back(l);
    EXPECT_EQ(levels, want);
    ASSERT_EQ(s.run.heard("all").size(), 1u);
    EXPECT_EQ(s.run.heard("all")[0].frame, 300u);
    EXPECT_EQ(s.run.heard("all")[0].a[1], 0u);
    ASSERT_EQ(s.run.heard("reset").size(), 1u);
    EXPECT_EQ(s.run.heard("reset")[0].frame, end - 1);
    EXPECT_EQ(s.run.heard("bgm").back().frame, end - 1);
    EXPECT_EQ(s.run.heard("bgm").back().a[0], 65u);
    EXPECT_EQ(s.run.value(119, kCameraTimer, "timer"), 0);
    EXPECT_EQ(s.run.value(120, kCameraTimer, "timer"), 200);
    EXPECT_EQ(s.run.value(389, kFollowerPermission, "flag0"), 255);
    EXPECT_EQ(s.run.value(390, kFollowerPermission, "flag0"), 0);
    // The companion at the object's place, and the copy of its look on the flash's last frame.
    const std::vector<u32> at_blast = s.run.spawned_in(120, kRunMainPool);
    ASSERT_EQ(at_blast.size(), 1u);
    const u32 companion = record_of(kPoolMain, at_blast[0]);
    EXPECT_EQ(byte_at(s.g, companion + kObjParam), 7);
    EXPECT_EQ(s.g.half(companion + kObjXPixel), 2400);
    EXPECT_EQ(s.g.half(companion + kObjYPixel), 3200);
    const std::vector<u32> at_flash = s.run.spawned_in(313, kRunMainPool);
    ASSERT_EQ(at_flash.size(), 1u);
    const u32 copy = record_of(kPoolMain, at_flash[0]);
    EXPECT_EQ(byte_at(s.g, copy + kObjKind), kCompanionKind);
    EXPECT_EQ(byte_at(s.g, copy + kObjParam), 8);
    EXPECT_EQ(s.g.half(copy + kObjYPixel), 3200);
    EXPECT_EQ(s.g.half(copy + kObjVramSlot), 0x1234);
    EXPECT_EQ(byte_at(s.g, copy + kObjPalette), 6);
    EXPECT_EQ(byte_at(s.g, copy + kObjDrawLayer), kMeteredLayer);
    EXPECT_EQ(byte_at(s.g, copy + kObjFlip), 0);
    // The object one layer up, three palettes on, 16 pixels up, then 4 a frame.
    EXPECT_EQ(byte_at(s.g, o + kObjDrawLayer), kMeteredLayer + 1);
    EXPECT_EQ(byte_at(s.g, o + kObjPalette), 9);
    EXPECT_EQ(s.run.value(313, o, "y"), 3200 - 16);
    EXPECT_EQ(s.run.value(313, o, "vy"), static_cast<i32>(kRiseVy));
    EXPECT_EQ(s.run.value(314, o, "y"), 3200 - 16 - 4);
}

// The companion spawners with a record free and with the main pool full: the fields and link
// of the new record, scene byte 0 cleared only by a spawn of parameter 0 that took a record.
TEST(MeteredObjectBehaviour, TheCompanionSpawnersFillARecordOrDoNothing)
{
    struct Case {
        u32 routine, a1;
        u8 param, sub2, byte3, byte4;
        bool clears;
    } const cases[] = {
        {kMeteredCompanionSpawn0, 0, 0, 0xAA, 0xAA, 0xAA, true},
        {kMeteredCompanionSpawn4, 0, 4, 0xAA, 0xAA, 0xAA, false},
        {kMeteredCompanionSpawn, kCompanionVanish, kCompanionVariant, 1, 4, kCompanionVanish, false},
        {kMeteredCompanionSpawn, kCompanionReappear, kCompanionVariant, 1, 4, kCompanionReappear, false},
    };
    for (const Case& c : cases)
        for (bool full : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.routine << std::dec << " a1 " << c.a1
                                            << (full ? " full" : ""));
            MeteredStage s(true);
            const u32 o = s.object;
            put_byte(s.g, o + kObjDrawLayer, 9);
            for (u32 i = 1; i < kPoolMain.records; ++i) {
                const u32 rec = record_of(kPoolMain, i);
                s.g.put_bytes(rec, std::string(96, static_cast<char>(0xAA)));
                put_byte(s.g, rec + kObjInUse, full ? 1 : 0);
            }
            put_byte(s.g, kFollowerPermission, 7);
            ASSERT_EQ(s.g.call(c.routine, {o, c.a1}), End::Returned);
            EXPECT_EQ(byte_at(s.g, kFollowerPermission), c.clears && !full ? 0 : 7);
            const u32 rec = record_of(kPoolMain, 1);
            if (full) {
                EXPECT_EQ(byte_at(s.g, rec + kObjKind), 0xAA);
                continue;
            }
            EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
            EXPECT_EQ(byte_at(s.g, rec + kObjKind), kCompanionKind);
            EXPECT_EQ(byte_at(s.g, rec + kObjParam), c.param);
            EXPECT_EQ(byte_at(s.g, rec + kObjSubState), c.sub2);
            EXPECT_EQ(byte_at(s.g, rec + kObjByte3), c.byte3);
            EXPECT_EQ(byte_at(s.g, rec + kObjByte4), c.byte4);
            EXPECT_EQ(s.g.word(rec + kCompanionLink), o);
            EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), c.routine == kMeteredCompanionSpawn ? 9 : 0xAA);
        }
}

// A second-fight run interrupted at each of its resume points ends as without: an intangible
// run, a hit, a shot in the blink and the defeat; and a reappearance, through its two draws.
TEST(MeteredObjectBehaviour, TheSecondFightResumedAtEachResumePoint)
{
    MeteredStage s(true);
    const u32 o = s.object;
    struct Run {
        u32 routine;
        u8 sub, life, blink, ghost, count;
        bool shot;
    } const runs[] = {{kMeteredWarpFight, 1, 40, 0, 1, 50, true},  {kMeteredWarpFight, 1, 40, 0, 0, 50, true},
                      {kMeteredWarpFight, 1, 40, 9, 0, 50, true},  {kMeteredWarpFight, 1, 20, 0, 0, 50, true},
                      {kWarpReappear, 1, 40, 5, 0, 1, false}};
    const std::string player = s.g.bytes(kPlayerRecord, kPlayerRecordBytes);
    const auto run = [&](size_t i) {
        const Run& r = runs[i];
        s.g.put_bytes(kPlayerRecord, player);
        s.g.put_bytes(o, std::string(96, '\0'));
        s.g.put_bytes(kPoolP2.base, std::string(96, '\0'));
        s.g.put_bytes(record_of(kPoolMain, 1), std::string(kPoolMain.bytes() - kPoolMain.record_bytes, '\0'));
        put_byte(s.g, o + kObjInUse, 1);
        put_fighting(s, 6, r.sub, r.life);
        put_byte(s.g, o + kMeteredCount, r.count);
        put_byte(s.g, o + kMeteredBlink, r.blink);
        put_byte(s.g, o + kMeteredGhost, r.ghost);
        s.g.put_word(kRngState, kMeteredSeed);
        if (r.shot)
            s.fire(s.x(), s.y());
        const End end = s.g.call(r.routine, {o});
        return std::to_string(static_cast<int>(end)) + s.g.bytes(o, 96) + s.g.bytes(kPoolP2.base, 96) +
               s.g.bytes(record_of(kPoolMain, 1), 96) + s.g.bytes(kPlayerRecord, 160) + " sp " +
               std::to_string(s.g.r[29]);
    };
    const std::vector<u32> starts = {0x80127240, 0x801272C4, 0x801272D4, 0x80127368, 0x80127370, 0x8012737C,
                                     0x8012738C, 0x801273A0, 0x80127484, 0x80127490, 0x8012749C, 0x801274A4,
                                     0x801274CC, 0x80127500};
    EXPECT_EQ(check_resumes(s.g, starts, std::size(runs), run), std::vector<u32>{});
}

// The cast emitter's pattern 1 interrupted at each of its pieces' resume points ends as without.
TEST(MeteredObjectBehaviour, TheCastEmitterResumedAtEachResumePoint)
{
    MeteredStage s(true);
    const u32 o = s.object;
    struct Run {
        u8 pattern, count;
    } const runs[] = {{1, 55}, {2, 30}, {3, 50}, {0, 48}};
    const auto run = [&](size_t i) {
        s.g.put_bytes(record_of(kPoolMain, 1), std::string(kPoolMain.bytes() - kPoolMain.record_bytes, '\0'));
        s.g.put_half(o + kObjXPixel, 300);
        s.g.put_half(o + kObjYPixel, 200);
        put_byte(s.g, o + kMeteredPart, runs[i].pattern);
        put_byte(s.g, o + kMeteredCount, runs[i].count);
        put_byte(s.g, o + kMeteredCountdown, 2);
        s.g.put_word(kRngState, kMeteredSeed);
        const End end = s.g.call(kCastEmit, {o});
        return std::to_string(static_cast<int>(end)) + s.g.bytes(o, 96) + s.g.bytes(record_of(kPoolMain, 1), 96 * 8) +
               " sp " + std::to_string(s.g.r[29]) + " s0-s4 " + s.g.bytes(kStack - 64, 64);
    };
    const std::vector<u32> starts = {0x801282CC, 0x80128334, 0x80128348, 0x80128358, 0x801283D4, 0x8012843C,
                                     0x80128454};
    EXPECT_EQ(check_resumes(s.g, starts, std::size(runs), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
