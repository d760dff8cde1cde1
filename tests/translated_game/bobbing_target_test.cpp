// The bobbing target run frame by frame through the behaviours' runner: its spawn byte split
// into variant and size, its sideways speed from layer 0, the bob worked out here from its
// speed and pull (reversed past half a pixel a frame), the hits that answer 3 counted down to
// its defeat (flinching on the others, at once while the hit marker is set), the launch and
// its variant's routine (stood in: another area's), the drifter slowed at the camera's mark,
// its touch on the player and its release.
#include <gtest/gtest.h>

#include <set>

#include "tests/translated_game/enemy_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKind = 5, kBank = 4, kLife = 10, kDamage = 2, kRow = 3;
constexpr u8 kPalette = 0x47;
constexpr u32 kEntry = 0x80068330;
constexpr i32 kX = 150, kY = 90;

// Bank 4: every size's floating animation held, its defeat tagged 1 on its fourth step; the
// hit animation tagged 1 on its third.
std::vector<BankAnimation> target_bank()
{
    std::vector<BankAnimation> bank;
    for (u8 size = 0; size < 4; ++size) {
        bank.push_back(held_animation(kBank, static_cast<u8>(5 * size)));
        const u16 f = static_cast<u16>(0x0400 + 0x10 * size);
        bank.push_back({static_cast<u8>(5 * size + 1), {{f, 3, 0}, {static_cast<u16>(f + 1), 1, 1}, {static_cast<u16>(0x8000 | (f + 2)), 0, 0}, {1, 0, 0}}});
    }
    bank.push_back({kBobAnimHit, {{0x0470, 2, 0}, {0x0471, 1, 1}, {0x8472, 0, 0}, {1, 0, 0}}});
    return bank;
}

struct Target {
    EnemyStage s;

    Target()
    {
        const u32 states[kBobbingTargetStateCount] = {kBobbingTargetStart, kBobbingTargetBob, kBobbingTargetDefeat,
                                                      kBobbingTargetRecoil, kBobbingTargetFall};
        for (u32 i = 0; i < kBobbingTargetStateCount; ++i)
            s.g.put_word(kBobbingTargetStates + 4 * i, states[i]);
        const u32 variants[kBobbingTargetVariantCount] = {kDefeatDropRoll, kDefeatSpawnKind14, kDefeatDrop5Debris};
        for (u32 i = 0; i < kBobbingTargetVariantCount; ++i)
            s.g.put_word(kBobbingTargetVariants + 4 * i, variants[i]);
        for (u32 size = 0; size < 4; ++size)
            s.g.put_bytes(kBobbingTargetHitboxes + 4 * size, std::string{8, 8, 0, 0});
        s.g.put_bytes(kObjKindTable + 4 * kKind, std::string{static_cast<char>(kBank), static_cast<char>(kLife),
                                                             static_cast<char>(kDamage), static_cast<char>(kRow)});
        put_byte(s.g, kBankPaletteTable + kBank, kPalette);
        put_bank(s.g, kBank, target_bank());
        s.kind(kKind, kBobbingTargetUpdate);
        s.run.listen(kBobbingTargetFall, "fall");
        s.run.listen(kDefeatDropRoll, "variant 0");
        s.run.listen(kDefeatSpawnKind14, "variant 1");
        s.run.listen(kDefeatDrop5Debris, "variant 2");
        put_byte(s.g, kEntry, 1);
    }

    u32 spawned(u8 param, i32 x = kX, i32 y = kY)
    {
        const u32 rec = s.spawn(kKind, x, y, kFlipX);
        put_byte(s.g, rec + kObjParam, param);
        s.g.put_word(rec + kObjSpawnLink, kEntry);
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy, kFieldAnim});
        s.run.watch(rec, {{"palette", kObjPalette, 1, false}, {"hits", kObjHitsLeft, 1, false},
                          {"ay", kObjAy, 4, true}});
        return rec;
    }

    // The player's shots answering 3 over the target in the frames given.
    void shots_in(std::set<u32> frames, i32 x = kX, i32 y = kY)
    {
        s.damage_row(kRow, 129);
        s.run.after_pools([this, frames, x, y](u32 f) {
            if (frames.count(f + 1) != 0)
                s.shot_at(x, y);
            else
                put_byte(s.g, record_of(kPoolP2, 0) + kObjInUse, 0);
        });
    }
};

TEST(BobbingTargetBehaviour, SplitsItsSpawnByteAndBobsInPlace)
{
    struct Case {
        const char* name;
        u8 param;
        u8 layer_mode;
        i16 layer_speed;
        u8 variant, size, layer;
        i32 vx;
    };
    const Case cases[] = {
        {"variant 2, size 3", 0x23, 0, 0, 2, 3, 6, 0},
        {"the drifter with layer 0 at 4", 0x10, 0, 4, 1, 0, 5, 0x30000},
        {"the drifter with layer 0 at 3", 0x11, 1, 3, 1, 1, 5, 0},
        {"layer 0 scrolling at -3: half pixels", 0x02, 1, -3, 0, 2, 6, -3 * 0x8000},
        {"layer 0 not scrolling", 0x02, 0, -3, 0, 2, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        put_byte(t.s.g, kLayerRecord0 + kLayerMode, c.layer_mode);
        t.s.g.put_half(kLayerRecord0 + kLayerVx, static_cast<u16>(c.layer_speed));
        const u32 rec = t.spawned(c.param);
        ASSERT_TRUE(t.s.run.run({{70, 0}})) << t.s.run.failure();
        GameMachine& g = t.s.g;
        EXPECT_EQ(byte_at(g, rec + kObjVariant), c.variant);
        EXPECT_EQ(byte_at(g, rec + kObjParam), c.size);
        EXPECT_EQ(byte_at(g, rec + kObjDrawLayer), c.layer);
        EXPECT_EQ(g.word(rec + kObjHitbox), kBobbingTargetHitboxes + 4 * c.size);
        EXPECT_EQ(byte_at(g, rec + kObjSavedPalette), kPalette);
        EXPECT_EQ(byte_at(g, rec + kObjFlip), 0);
        EXPECT_EQ(byte_at(g, rec + kObjLife), kLife);
        EXPECT_EQ(byte_at(g, rec + kObjContactDamage), kDamage);
        EXPECT_EQ(t.s.run.value(0, rec, "hits"), c.size + 1);
        EXPECT_EQ(t.s.run.value(0, rec, "anim"), 5 * c.size);
        EXPECT_EQ(t.s.run.value(0, rec, "state"), kBobStateBob);
        EXPECT_EQ(t.s.run.value(0, rec, "vx"), c.vx);
        // The bob from frame 1: vy -= ay, the move, then past half a pixel either way the pull
        // turns and vy is set back to half a pixel.
        i64 x = static_cast<i64>(kX) << 16, y = static_cast<i64>(kY) << 16, vy = -0x8000, ay = 0x800;
        for (u32 f = 1; f < 70; ++f) {
            vy -= ay;
            x += c.vx;
            y -= vy;
            if (static_cast<u32>(vy + 0x8000) > 0x10000u) {
                ay = -ay;
                vy = ay > 0 ? 0x8000 : -0x8000;
            }
            ASSERT_EQ(t.s.run.value(f, rec, "vy"), vy) << f;
            ASSERT_EQ(t.s.run.value(f, rec, "y16"), y) << f;
            ASSERT_EQ(t.s.run.value(f, rec, "x16"), x) << f;
        }
        EXPECT_EQ(t.s.run.value(69, rec, "palette"), kPalette);
    }
}

TEST(BobbingTargetBehaviour, CountsItsHitsFlinchingThenFallsToItsVariant)
{
    struct Case {
        const char* name;
        u8 param;
        bool marker;
        std::set<u32> shots;
        std::vector<u32> flinches;  // frames a hit flinches it (state 3 after them)
        u32 defeat;                 // the frame of the hit that defeats it
    };
    const Case cases[] = {
        {"size 0: one hit", 0x00, false, {5}, {}, 5},
        {"size 3: three flinches, the fourth hit", 0x23, false, {5, 10, 15, 20}, {5, 10, 15}, 20},
        {"the marker set by the global hit: the first hit", 0x13, true, {5}, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        if (!c.marker) {
            t.shots_in(c.shots);
        } else {
            // The stage's hit of every object (the global flag) answers 3 in those frames and
            // leaves the marker set.
            t.s.damage_row(kRow, kDamageNoEffect);
            put_byte(t.s.g, kEnemyDamageRows + 16 * kRow + kAttackGlobal, 129);
            t.s.run.after_pools([&t, &c](u32 f) { put_byte(t.s.g, kGlobalHitFlag, c.shots.count(f + 1) != 0 ? 1 : 0); });
        }
        const u32 rec = t.spawned(c.param);
        ASSERT_TRUE(t.s.run.run({{c.defeat + 5, 0}})) << t.s.run.failure();
        const u32 size = c.param & 0x0F;
        // A flinch: state 3 and the hit animation in the hit's frame, the palette flashed;
        // the hit animation's tag on the next frame floats it again.
        Changes states{{0, kBobStateBob}};
        for (const u32 f : c.flinches) {
            states.push_back({f, kBobStateRecoil});
            states.push_back({f + 1, kBobStateBob});
            EXPECT_EQ(t.s.run.value(f, rec, "anim"), kBobAnimHit);
            EXPECT_EQ(t.s.run.value(f, rec, "palette"), 0);
            EXPECT_EQ(t.s.run.value(f + 1, rec, "palette"), kPalette);
            EXPECT_EQ(t.s.run.value(f + 1, rec, "anim"), 5 * size);
        }
        // The defeat: its animation, its tag two frames on launches it with the fuse lit and
        // calls the variant's routine in that frame; the next frame runs state 4.
        states.push_back({c.defeat, kBobStateDefeat});
        states.push_back({c.defeat + 2, kBobStateFall});
        EXPECT_EQ(t.s.run.changes(rec, "state"), states);
        EXPECT_EQ(t.s.run.value(c.defeat, rec, "anim"), 5 * size + 1);
        EXPECT_EQ(t.s.run.value(c.defeat + 2, rec, "vy"), kBobLaunchSpeed);
        EXPECT_EQ(t.s.run.value(c.defeat + 2, rec, "ay"), kBobLaunchPull);
        EXPECT_EQ(byte_at(t.s.g, rec + kObjFuse), kBobFuseFrames);
        const std::string variant = "variant " + std::to_string(c.param >> 4);
        ASSERT_EQ(t.s.run.heard(variant.c_str()).size(), 1u);
        EXPECT_EQ(t.s.run.heard(variant.c_str())[0].frame, c.defeat + 2);
        EXPECT_EQ(t.s.run.heard(variant.c_str())[0].a[0], rec);
        ASSERT_GE(t.s.run.heard("fall").size(), 1u);
        EXPECT_EQ(t.s.run.heard("fall")[0].frame, c.defeat + 3);
        EXPECT_EQ(t.s.run.value(c.defeat + 4, rec, "hits"), c.marker ? size : 0);
    }
}

TEST(BobbingTargetBehaviour, TheDrifterSlowsAtTheCamerasMarkInAnyState)
{
    struct Case {
        i16 camera_x;
        u8 param;
        u8 state;  // placed after the set-up
        i32 vx;
    };
    for (const Case& c : {Case{3776, 0x10, kBobStateBob, -0x8000}, Case{3776, 0x10, kBobStateRecoil, -0x8000},
                          Case{3775, 0x10, kBobStateBob, 0x30000}, Case{3776, 0x00, kBobStateBob, 0x30000}}) {
        SCOPED_TRACE(testing::Message() << c.camera_x << " " << int(c.param) << " " << int(c.state));
        Target t;
        t.s.g.put_half(kLayerRecord0 + kLayerVx, 4);
        t.s.g.put_half(kCameraX, static_cast<u16>(c.camera_x));
        const u32 rec = t.spawned(c.param, c.camera_x + 100);
        ASSERT_TRUE(t.s.run.frame()) << t.s.run.failure();  // the set-up, on screen
        put_byte(t.s.g, rec + kObjState, c.state);
        t.s.g.put_word(rec + kObjVx, 0x30000);
        ASSERT_TRUE(t.s.run.frame()) << t.s.run.failure();
        EXPECT_EQ(t.s.run.value(1, rec, "vx"), c.vx);
    }
}

TEST(BobbingTargetBehaviour, TouchHurtsThePlayerAndItIsReleasedOnRequestOrOffScreen)
{
    {
        Target t;
        t.s.place_player(kX + 4, kY);
        t.spawned(0x00);
        ASSERT_TRUE(t.s.run.run({{3, 0}})) << t.s.run.failure();
        EXPECT_EQ(byte_at(t.s.g, kPlayerRecord + kObjLife), kEnemyPlayerLife - kDamage);
    }
    struct Case {
        const char* name;
        i32 x;
        bool request;
        bool freed;
        u8 entry;
    };
    const Case cases[] = {{"on screen", kX, false, false, 1},
                          {"on screen, release requested", kX, true, true, 1},
                          {"off screen", -80, false, true, kLinkSpawnAgain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        const u32 rec = t.spawned(0x00, c.x);
        put_byte(t.s.g, rec + kObjReleaseRequest, c.request ? 1 : 0);
        // The set-up clears the request: it is asked for afterwards, as the state-4 routine does.
        t.s.run.after_pools([&](u32 f) {
            if (f == 0)
                put_byte(t.s.g, rec + kObjReleaseRequest, c.request ? 1 : 0);
        });
        ASSERT_TRUE(t.s.run.run({{2, 0}})) << t.s.run.failure();
        EXPECT_EQ(t.s.run.value(1, rec, "in_use"), c.freed ? 0 : 1);
        EXPECT_EQ(byte_at(t.s.g, kEntry), c.entry);
    }
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

using namespace game;

// The frame routine with its callees stood in: the palette back from +80, the state's handler,
// the drifter's half-pixel speed at the camera's mark only, and the release: off screen by
// the link's free whatever the request (and nothing after it), on screen by obj_free only
// while +84 is set. Every call with the record and the return address the routine names.
TEST(BobbingTargetBehaviour, TheFrameRoutineReleasesByItsRules)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 6);
    constexpr u32 kHandler = 0x80068500;
    for (u32 state = 0; state < kBobbingTargetStateCount; ++state)
        g.put_word(kBobbingTargetStates + 4 * state, kHandler);
    for (const u32 callee : {kHandler, kObjVisibleUpdate, kObjFreeClearLink, kObjFree})
        g.record_calls(callee);
    struct Case {
        const char* name;
        u8 variant;
        i16 camera_x;
        u8 on_screen;  // obj_on_screen's low byte (its upper bytes set)
        u8 request;
        u32 vx;
        bool link_freed, freed;
    } cases[] = {
        {"off screen: the link's free", 0, 0, 0, 0, 0x12345, true, false},
        {"off screen with the request: the link's free alone", 0, 0, 0, 1, 0x12345, true, false},
        {"on screen", 0, 0, 1, 0, 0x12345, false, false},
        {"on screen with the request: obj_free", 0, 0, 1, 7, 0x12345, false, true},
        {"the drifter at the mark", kBobDrifterVariant, kBobDriftCameraX, 1, 0, 0xFFFF8000u, false, false},
        {"the drifter a pixel short of it", kBobDrifterVariant, kBobDriftCameraX - 1, 1, 0, 0x12345, false, false},
        {"another variant at the mark", 2, kBobDriftCameraX, 1, 0, 0x12345, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.forget_calls();
        g.record_calls(kObjOnScreen, 0, 0xABCDEF00u | c.on_screen);
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, 3);
        put_byte(g, rec + kObjPalette, 0);
        put_byte(g, rec + kObjSavedPalette, 0x47);
        put_byte(g, rec + kObjVariant, c.variant);
        put_byte(g, rec + kObjReleaseRequest, c.request);
        g.put_word(rec + kObjVx, 0x12345);
        g.put_half(kCameraX, static_cast<u16>(c.camera_x));
        g.r[16] = 0x5150;
        ASSERT_EQ(g.call(kBobbingTargetUpdate, {rec}), End::Returned);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), 0x47);
        EXPECT_EQ(g.word(rec + kObjVx), c.vx);
        const std::vector<std::pair<u32, u32>> always = {
            {kHandler, 0x80123FE0}, {kObjVisibleUpdate, 0x80123FE8}, {kObjOnScreen, 0x80124018}};
        for (auto [callee, ra] : always) {
            ASSERT_EQ(g.calls_of(callee).size(), 1u) << std::hex << callee;
            EXPECT_EQ(g.calls_of(callee)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(callee)[0].ra, ra);
        }
        ASSERT_EQ(g.calls_of(kObjFreeClearLink).size(), c.link_freed ? 1u : 0u);
        if (c.link_freed) {
            EXPECT_EQ(g.calls_of(kObjFreeClearLink)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(kObjFreeClearLink)[0].ra, 0x8012402Cu);
        }
        ASSERT_EQ(g.calls_of(kObjFree).size(), c.freed ? 1u : 0u);
        if (c.freed) {
            EXPECT_EQ(g.calls_of(kObjFree)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(kObjFree)[0].ra, 0x8012404Cu);
        }
        EXPECT_EQ(g.r[16], 0x5150u) << "s0 given back";
        EXPECT_EQ(g.r[29], kStack);
    }
}

// State 1 with its callees stood in (the move leaving vy as the case lays it): the bob's
// reversal only outside -0x8000..0x8000, and the hit test's low byte 3 counting a hit down to
// the flinch, the defeat (the count at 0, or the marker set) or neither; the touch and the
// animation step after it in every case.
TEST(BobbingTargetBehaviour, TheBobAndTheHitsByTheirRules)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 6);
    for (const u32 callee : {kObjMoveGravity, kObjAnimSet, kObjHitPlayer, kObjAnimStep})
        g.record_calls(callee);
    constexpr u32 kNoAnim = 0xFFFF;
    struct Case {
        const char* name;
        u32 vy, ay;
        u32 hit;  // the hit test's result
        u8 hits, marker;
        u32 want_vy, want_ay;
        u8 want_state, want_hits, want_palette;
        u32 anim;  // obj_anim_set's a1, or none
    } cases[] = {
        {"vy at +0x8000: kept", 0x8000, 0x800, 0, 2, 0, 0x8000, 0x800, 1, 2, 0x47, kNoAnim},
        {"vy at -0x8000: kept", 0xFFFF8000u, 0xFFFFF800u, 0, 2, 0, 0xFFFF8000u, 0xFFFFF800u, 1, 2, 0x47, kNoAnim},
        {"vy at +0x8001: the pull turned, vy back to -0x8000", 0x8001, 0x800, 0, 2, 0, 0xFFFF8000u, 0xFFFFF800u, 1, 2,
         0x47, kNoAnim},
        {"vy at -0x8001: the pull turned, vy back to +0x8000", 0xFFFF7FFFu, 0xFFFFF800u, 0, 2, 0, 0x8000, 0x800, 1, 2,
         0x47, kNoAnim},
        {"a hit with two left: the flinch", 0, 0x800, 3, 2, 0, 0, 0x800, 3, 1, 0, kBobAnimHit},
        {"a result whose low byte is 3 counts", 0, 0x800, 0x103, 2, 0, 0, 0x800, 3, 1, 0, kBobAnimHit},
        {"the last hit: the defeat", 0, 0x800, 3, 1, 0, 0, 0x800, 2, 0, 0x47, 5 * 2 + 1},
        {"a hit with the marker set: the defeat at once", 0, 0x800, 3, 3, 1, 0, 0x800, 2, 2, 0x47, 5 * 2 + 1},
        {"another result: nothing counted", 0, 0x800, 2, 1, 1, 0, 0x800, 1, 1, 0x47, kNoAnim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.forget_calls();
        g.record_calls(kObjHitBySecondPool, 0, c.hit);
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, kBobStateBob);
        put_byte(g, rec + kObjParam, 2);
        put_byte(g, rec + kObjPalette, 0x47);
        put_byte(g, rec + kObjHitsLeft, c.hits);
        put_byte(g, kLastHitKind, c.marker);
        g.put_word(rec + kObjVy, c.vy);
        g.put_word(rec + kObjAy, c.ay);
        ASSERT_EQ(g.call(kBobbingTargetBob, {rec}), End::Returned);
        EXPECT_EQ(g.word(rec + kObjVy), c.want_vy);
        EXPECT_EQ(g.word(rec + kObjAy), c.want_ay);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.want_state);
        EXPECT_EQ(byte_at(g, rec + kObjHitsLeft), c.want_hits);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), c.want_palette);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), c.anim == kNoAnim ? 0u : 1u);
        if (c.anim != kNoAnim) {
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], c.anim);
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].ra, 0x80124250u);
        }
        const std::vector<std::pair<u32, u32>> always = {{kObjMoveGravity, 0x8012418C},
                                                         {kObjHitBySecondPool, 0x801241D4},
                                                         {kObjHitPlayer, 0x80124258},
                                                         {kObjAnimStep, 0x80124260}};
        for (auto [callee, ra] : always) {
            ASSERT_EQ(g.calls_of(callee).size(), 1u) << std::hex << callee;
            EXPECT_EQ(g.calls_of(callee)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(callee)[0].ra, ra);
        }
    }
    put_byte(g, kLastHitKind, 0);
}

TEST(BobbingTargetBehaviour, ItsRoutinesResumeAfterEveryCallAsWithout)
{
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 6);
    constexpr u32 kHandler = 0x80068500;
    g.put_word(kBobbingTargetStates + 4 * 4, kHandler);
    g.put_word(kBobbingTargetVariants, kHandler);
    for (const u32 callee : {kHandler, kObjVisibleUpdate, kObjFreeClearLink, kObjFree, kObjInitKind, kObjAnimSet,
                             kObjMoveGravity, kObjHitPlayer, kObjAnimStep})
        g.record_calls(callee);
    struct Case {
        u32 entry;
        u8 state, hits, tag, release;
        u32 on_screen, hit;
    };
    const Case cases[] = {{kBobbingTargetUpdate, 4, 0, 0, 0, 0, 0}, {kBobbingTargetUpdate, 4, 0, 0, 1, 1, 0},
                          {kBobbingTargetStart, 0, 0, 0, 0, 1, 0},  {kBobbingTargetBob, 1, 2, 0, 0, 1, 3},
                          {kBobbingTargetBob, 1, 1, 0, 0, 1, 3},    {kBobbingTargetRecoil, 3, 0, 1, 0, 1, 0},
                          {kBobbingTargetDefeat, 2, 0, 1, 0, 1, 0}};
    const std::vector<u32> starts = {0x80123FE0, 0x80123FE8, 0x80124018, 0x8012402C, 0x8012404C, 0x8012408C,
                                     0x80124164, 0x8012418C, 0x801241D4, 0x80124250, 0x80124258, 0x80124260,
                                     0x80124288, 0x80124290, 0x801242BC, 0x801242E4, 0x801242EC, 0x80124338};
    const auto missed = check_resumes(g, starts, std::size(cases), [&](size_t i) {
        const Case& c = cases[i];
        g.record_calls(kObjOnScreen, 0, c.on_screen);
        g.record_calls(kObjHitBySecondPool, 0, c.hit);
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kObjParam, 0x12);
        put_byte(g, rec + kObjHitsLeft, c.hits);
        put_byte(g, rec + kObjFrameParam, c.tag);
        put_byte(g, rec + kObjReleaseRequest, c.release);
        g.put_word(rec + kObjVy, 0x9000);
        g.put_word(rec + kObjAy, 0x800);
        EXPECT_EQ(g.call(c.entry, {rec}), End::Returned);
        std::string left = g.bytes(rec, 96);
        // a0 and ra of every call, and the animation numbers.
        for (const u32 callee : {kHandler, kObjFreeClearLink, kObjFree, kObjAnimSet, kObjHitPlayer})
            for (const auto& call : g.calls_of(callee))
                left += std::to_string(callee) + ":" + std::to_string(call.a[0]) + "," +
                        std::to_string(callee == kObjAnimSet ? call.a[1] : 0) + "/" + std::to_string(call.ra) + ",";
        g.forget_calls();
        return left;
    });
    EXPECT_TRUE(missed.empty()) << missed.size();
}

} // namespace
} // namespace gametest
