// The hovering aimer through the behaviours' runner on the main pool: its start (facing, aim,
// the attached effect, the swing's acceleration), its swing about the home point against the
// test's own model of the swing's rules, the player's shots (a hit with life left flashes
// palette 0 for one frame, the last one destroys it with an effect, a burst and a drop), and
// the aiming cycle with the player to the right, the left, below, above and outside the
// window: the look every 129 frames, the turn in steps of 16 six frames apart, the launched
// object along the aim from the launch point and its flash, the pose held and the next look.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/shot_kind_fixtures.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_kind_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kAimerKind = 50, kAimerBank = 12, kAimerPalette = 0x2C, kLaunchedKind = 0;
constexpr u16 kAimerSlot = 0x01C0;
constexpr i32 kAimerX = 160, kAimerY = 100;
constexpr RecordField kFieldPalette{"palette", kObjPalette, 1, false};
constexpr RecordField kFieldAim{"aim", kHoverAim, 1, false};
constexpr RecordField kFieldAx{"ax", kObjAx, 4, true};
constexpr RecordField kFieldAy{"ay", kObjAy, 4, true};

// Animation 0's frame k carries k in its fourth byte, animation 2's k + 1; the launch and
// flash offsets are laid for those bytes.
i8 launch_dx(u32 k) { return static_cast<i8>(10 + k); }
i8 launch_dy(u32 k) { return static_cast<i8>(20 + k); }
i8 flash_dx(u32 k) { return static_cast<i8>(-3 - static_cast<i32>(k)); }
i8 flash_dy(u32 k) { return static_cast<i8>(5 + k); }

// The swing as its rules give it, in 16.16.
struct Swing {
    i64 x, y, vx = 0, vy = 0, ax, ay = kHoverAy;
    i32 home_x, home_y;
    bool sideways;
    i32 px() const { return static_cast<i32>(x >> 16); }
    i32 py() const { return static_cast<i32>(y >> 16); }
    void step()
    {
        if (sideways) {
            if (px() - home_x > kHoverSwingX) {
                if (ax > 0) ax = -static_cast<i64>(kHoverAx), home_x = px();
            } else if (home_x - px() > kHoverSwingX && ax < 0) {
                ax = kHoverAx, home_x = px();
            }
        }
        if (py() - home_y > kHoverSwingY) {
            if (ay > 0) ay = -static_cast<i64>(kHoverAy), home_y = py();
        } else if (home_y - py() > kHoverSwingY && ay < 0) {
            ay = kHoverAy, home_y = py();
        }
        vx += ax, vy -= ay, x += vx, y -= vy;
        if (ay > 0 && vy < -static_cast<i64>(kHoverVyMost)) vy = -static_cast<i64>(kHoverVyMost);
        if (ay <= 0 && vy > kHoverVyMost) vy = kHoverVyMost;
        if (ax > 0 && vx > kHoverVxMost) vx = kHoverVxMost;
        if (ax <= 0 && vx < -static_cast<i64>(kHoverVxMost)) vx = -static_cast<i64>(kHoverVxMost);
    }
};

struct AimerStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 aimer = 0;
    std::map<u32, u32> shot_results;  // frame -> the player's shots' result that frame

    AimerStage(u8 param, i32 player_x, i32 player_y)
    {
        put_camera(g, 0, 0);
        put_player_at(g, player_x, player_y, 0);
        put_kind_entry(g, kAimerKind, {kAimerBank, 3, 2, 1}, kAimerPalette, kAimerSlot);
        put_words(g, kHoverStates, {kHoverAimerStart, kHoverAimerActive, kHoverAimerDestroyed});
        put_words(g, kHoverSubStates, {kHoverAimCheck, kHoverAimTurn, kHoverLaunch, kHoverAimRecover});
        std::vector<AnimEntry> aiming, launching;
        for (u8 k = 0; k < 5; ++k) {
            aiming.push_back({held_frame(kAimerBank, static_cast<u8>(0x10 + k)), 0, k});
            launching.push_back({held_frame(kAimerBank, static_cast<u8>(0x20 + k)), 0, static_cast<u8>(k + 1)});
        }
        put_bank(g, kAimerBank, {{kHoverAnimAim, aiming}, {kHoverAnimLaunch, launching}});
        for (u32 k = 0; k < 5; ++k) {
            put_byte(g, kHoverLaunchOffsets + 2 * k, static_cast<u8>(launch_dx(k)));
            put_byte(g, kHoverLaunchOffsets + 2 * k + 1, static_cast<u8>(launch_dy(k)));
            put_byte(g, kHoverFlashOffsets + 2 * (k + 1), static_cast<u8>(flash_dx(k)));
            put_byte(g, kHoverFlashOffsets + 2 * (k + 1) + 1, static_cast<u8>(flash_dy(k)));
        }
        // Weight row 0: its first entry always reached, so the drop is fourth-pool entry 0.
        g.put_bytes(kSpawnWeightTable, std::string("\xFF\0\0\0\0\0", 6));
        run.add_pool(kRunMainPool);
        run.set_kind(kRunMainPool, kAimerKind, kHoverAimerUpdate);
        run.set_kind(kRunMainPool, kLaunchedKind, kNopRoutine);
        run.listen(kObjHitBySecondPool, "shots", 0, [this](CPUState* c) {
            const auto it = shot_results.find(run.frames());
            c->gpr[2] = it == shot_results.end() ? 0 : it->second;
        });
        run.listen(kObjHitPlayer, "player");
        run.listen(kFxBurstRandom, "burst");
        aimer = run.spawn(kRunMainPool, {.kind = kAimerKind, .param = param, .x = kAimerX, .y = kAimerY});
        run.watch(aimer, {kFieldInUse, kFieldState, kFieldSub2, kFieldXFixed, kFieldYFixed, kFieldVx, kFieldVy,
                          kFieldPalette, kFieldAim, kFieldAx, kFieldAy, kFieldFrame});
    }
    u32 effect_at(u32 i) const { return record_of(kPoolFx, i); }
};

// ---- Start and swing ----
struct StartCase {
    const char* name;
    u8 param;
    i32 player_x;
    u8 flip, aim;
    i32 ax;
};
const StartCase kStartCases[] = {
    {"hovers only, player to the right", 0, 300, kFlipX, kHoverAimRight, 0},
    {"hovers only, player level counts as right", 0, kAimerX, kFlipX, kHoverAimRight, 0},
    {"swings, player to the right", 1, 300, kFlipX, kHoverAimRight, 0x400},
    {"swings, player to the left", 0x80, 20, 0, kHoverAimLeft, -0x400},
};

TEST(HoverAimerBehaviour, StartFacesThePlayerAndSwingsAboutItsHome)
{
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        // The player well above the window, so that no look finds it and nothing launches.
        AimerStage s(c.param, c.player_x, kAimerY - 200);
        ASSERT_TRUE(s.run.run({{300, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.aimer, "state"), (Changes{{0, 1}}));
        EXPECT_EQ(s.run.changes(s.aimer, "sub2"), (Changes{{0, 0}}));
        EXPECT_EQ(s.run.value(0, s.aimer, "aim"), c.aim);
        EXPECT_EQ(s.run.value(0, s.aimer, "ax"), c.ax);
        EXPECT_EQ(s.run.value(0, s.aimer, "ay"), kHoverAy);
        EXPECT_EQ(byte_at(s.g, s.aimer + kObjFlip), c.flip);
        EXPECT_EQ(byte_at(s.g, s.aimer + kObjDrawLayer), kHoverLayer);
        EXPECT_EQ(s.g.word(s.aimer + kObjHitbox), kHoverHitbox);
        EXPECT_EQ(s.g.half(s.aimer + kObjFrame), held_frame(kAimerBank, 0x10));
        // The attached effect: the first effect record, kind 25, linked both ways.
        const u32 e = s.effect_at(0);
        EXPECT_EQ(s.g.word(s.aimer + kHoverEffect), e);
        EXPECT_EQ(byte_at(s.g, e + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, e + kObjKind), kHoverFxKind);
        EXPECT_EQ(byte_at(s.g, e + kObjParam), 0);
        EXPECT_EQ(s.g.word(e + kHoverFxParent), s.aimer);
        EXPECT_EQ(byte_at(s.g, e + kObjFlip), c.flip);
        EXPECT_EQ(s.g.word(e + kObjX), static_cast<u32>(kAimerX) << 16);
        EXPECT_EQ(s.g.word(e + kObjY), static_cast<u32>(kAimerY) << 16);
        Swing m{.x = i64{kAimerX} << 16, .y = i64{kAimerY} << 16, .ax = c.ax, .home_x = kAimerX,
                .home_y = kAimerY, .sideways = c.param != 0};
        for (u32 f = 1; f < 300; ++f) {
            m.step();
            ASSERT_EQ(s.run.value(f, s.aimer, "y16"), m.y) << "frame " << f;
            ASSERT_EQ(s.run.value(f, s.aimer, "x16"), m.x) << "frame " << f;
            ASSERT_EQ(s.run.value(f, s.aimer, "vy"), m.vy) << "frame " << f;
            ASSERT_EQ(s.run.value(f, s.aimer, "vx"), m.vx) << "frame " << f;
        }
        // The swing reached its vertical cap and flipped at least once both ways.
        EXPECT_EQ(s.run.value(33, s.aimer, "vy"), -0x10000);
        EXPECT_NE(s.run.changes(s.aimer, "ay").size(), 1u);
    }
}

TEST(HoverAimerBehaviour, StartWaitsForAFreeEffectRecord)
{
    AimerStage s(0, 300, kAimerY - 200);
    for (u32 i = 0; i < kPoolFx.records; ++i)
        put_byte(s.g, s.effect_at(i), 1);
    s.run.after_pools([&s](u32 frame) {
        if (frame == 3)
            put_byte(s.g, s.effect_at(77), 0);
    });
    ASSERT_TRUE(s.run.run({{6, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.changes(s.aimer, "state"), (Changes{{0, 0}, {4, 1}}));
    EXPECT_EQ(s.g.word(s.aimer + kHoverEffect), s.effect_at(77));
    EXPECT_EQ(byte_at(s.g, s.effect_at(77) + kObjKind), kHoverFxKind);
}

// ---- The player's shots ----
struct HitCase {
    const char* name;
    std::map<u32, u32> results;
    Changes palette, state;
    std::optional<u32> destroyed;  // the frame the destroyed routine runs
};
const HitCase kHitCases[] = {
    {"a hit with life left flashes for one frame", {{5, kHitDamaged}},
     {{0, kAimerPalette}, {5, 0}, {6, kAimerPalette}}, {{0, 1}}, {}},
    {"only the result's low byte counts", {{5, 0x300 | kHitDamaged}, {9, kHitRepelled}},
     {{0, kAimerPalette}, {5, 0}, {6, kAimerPalette}}, {{0, 1}}, {}},
    {"the hit that ends its life destroys it the next frame", {{5, kHitDamaged}, {8, kHitKilled}},
     {{0, kAimerPalette}, {5, 0}, {6, kAimerPalette}}, {{0, 1}, {8, 2}, {9, 0}}, 9},
};

TEST(HoverAimerBehaviour, ShotsFlashItAndTheLastDestroysIt)
{
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.name);
        AimerStage s(0, 300, kAimerY - 200);
        s.shot_results = c.results;
        ASSERT_TRUE(s.run.run({{14, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(s.aimer, "palette"), c.palette);
        EXPECT_EQ(s.run.changes(s.aimer, "state"), c.state);
        const u32 last = c.destroyed ? *c.destroyed : 13;
        // Shots and the player are tested every frame the record runs, also on the frame it
        // goes (the released record still runs the tail).
        std::vector<std::pair<u32, u32>> every;
        for (u32 f = 0; f <= last; ++f)
            every.push_back({f, s.aimer});
        EXPECT_EQ(first_arguments(s.run.heard("shots")), every);
        EXPECT_EQ(first_arguments(s.run.heard("player")), every);
        if (!c.destroyed) {
            EXPECT_TRUE(s.run.heard("burst").empty());
            continue;
        }
        EXPECT_EQ(s.run.value(last, s.aimer, "in_use"), 0);
        EXPECT_EQ(two_arguments(s.run.heard("burst")), (std::vector<FirstTwo>{{last, s.aimer, 0}}));
        // The effect at its position (after the attached one) and the drop of entry 0.
        const i32 x = static_cast<i32>(s.run.value(last - 1, s.aimer, "x16") >> 16);
        const i32 y = static_cast<i32>(s.run.value(last - 1, s.aimer, "y16") >> 16);
        const u32 fx = s.effect_at(1);
        EXPECT_EQ(byte_at(s.g, fx + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, fx + kObjKind), 0);
        EXPECT_EQ(s16_of(s.g, fx + kObjXPixel), x);
        EXPECT_EQ(s16_of(s.g, fx + kObjYPixel), y);
        const u32 drop = record_of(kPoolP4, 0);
        EXPECT_EQ(byte_at(s.g, drop + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, drop + kObjParam), 0);
        EXPECT_EQ(s16_of(s.g, drop + kObjXPixel), x);
        EXPECT_EQ(s16_of(s.g, drop + kObjYPixel), y);
    }
}

// ---- Aiming and launching ----
struct AimCase {
    const char* name;
    i32 player_dx, player_dy;
    u8 flip;
    Changes aim;                 // from the start
    std::optional<u32> launch;   // the frame of the launch
};
constexpr u32 kLook = 129;  // the first look
const AimCase kAimCases[] = {
    {"player to the right: aim already on target", 150, 0, kFlipX, {{0, 64}}, kLook + 18},
    {"player to the left: aim already on target", -150, 0, 0, {{0, 192}}, kLook + 18},
    {"player straight below: four steps to 128", 0, 150, kFlipX,
     {{0, 64}, {kLook + 17, 80}, {kLook + 23, 96}, {kLook + 29, 112}, {kLook + 35, 128}}, kLook + 42},
    {"player below on the left: two steps to 160", -100, 100, 0,
     {{0, 192}, {kLook + 17, 176}, {kLook + 23, 160}}, kLook + 30},
    {"player straight above: outside the window", 0, -150, kFlipX, {{0, 64}}, {}},
    {"player above on the right: outside the window", 100, -100, kFlipX, {{0, 64}}, {}},
};

u32 aim_frame_of(u32 aim, u8 flip)
{
    return ((flip != 0 ? aim - 64 : 192 - aim) & 0xF0) >> 4;
}

TEST(HoverAimerBehaviour, LooksTurnsAndLaunchesAlongTheAim)
{
    for (const AimCase& c : kAimCases) {
        SCOPED_TRACE(c.name);
        AimerStage s(0, kAimerX + c.player_dx, kAimerY + c.player_dy);
        s.g.put_word(kRngState, 0x2468ACE1);
        const u32 frames = kLook + 200;
        ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, s.aimer + kObjFlip), c.flip);
        const Changes aim = s.run.changes(s.aimer, "aim");
        EXPECT_EQ(aim, c.aim);
        const Changes sub = s.run.changes(s.aimer, "sub2");
        EXPECT_EQ(s.g.word(kRngState), 0x2468ACE1u);  // the cycle draws no random numbers
        if (!c.launch) {
            EXPECT_EQ(sub, (Changes{{0, 0}}));
            EXPECT_EQ(s.run.in_use(frames - 1, kRunMainPool), (std::vector<u32>{0}));
            continue;
        }
        const u32 l = *c.launch;
        ASSERT_GE(sub.size(), 5u);
        EXPECT_EQ(Changes(sub.begin(), sub.begin() + 5), (Changes{{0, 0}, {kLook, 1}, {l - 1, 2}, {l, 3}, {l + 6, 0}}));
        // The launched object: the next main-pool record, kind 0 with the aim in +4, at the
        // launch point of the aiming frame shown.
        for (u32 f = 0; f < l + 6 + kLook; ++f)
            EXPECT_EQ(s.run.spawned_in(f, kRunMainPool), f == l ? std::vector<u32>{1} : std::vector<u32>{})
                << "frame " << f;
        const u32 final_aim = static_cast<u32>(c.aim.back().second);
        const u32 k = aim_frame_of(final_aim, c.flip);
        Swing m{.x = i64{kAimerX} << 16, .y = i64{kAimerY} << 16, .ax = 0, .home_x = kAimerX, .home_y = kAimerY,
                .sideways = false};
        for (u32 f = 1; f <= l; ++f)
            m.step();
        const i32 ox = m.px(), oy = m.py();
        const u32 shot = record_of(kPoolMain, 1);
        EXPECT_EQ(byte_at(s.g, shot + kObjKind), kLaunchedKind);
        EXPECT_EQ(byte_at(s.g, shot + kObjByte4), final_aim);
        EXPECT_EQ(s16_of(s.g, shot + kObjXPixel), c.flip != 0 ? ox - launch_dx(k) : ox + launch_dx(k));
        EXPECT_EQ(s16_of(s.g, shot + kObjYPixel), oy + launch_dy(k));
        // The launch frame k of animation 2 is shown, then the aiming frame k again.
        EXPECT_EQ(s.run.value(l, s.aimer, "frame"), held_frame(kAimerBank, static_cast<u8>(0x20 + k)));
        EXPECT_EQ(s.run.value(l + 6, s.aimer, "frame"), held_frame(kAimerBank, static_cast<u8>(0x10 + k)));
        // The flash: the second effect record, placed by the launch frame's flash offset.
        const u32 flash = s.effect_at(1);
        EXPECT_EQ(byte_at(s.g, flash + kObjKind), kHoverFxKind);
        EXPECT_EQ(byte_at(s.g, flash + kObjParam), 1);
        EXPECT_EQ(byte_at(s.g, flash + kObjSubState), k);
        EXPECT_EQ(s.g.word(flash + kHoverFxParent), s.aimer);
        EXPECT_EQ(byte_at(s.g, flash + kObjFlip), c.flip);
        EXPECT_EQ(s16_of(s.g, flash + kObjXPixel), c.flip != 0 ? ox - flash_dx(k) : ox + flash_dx(k));
        EXPECT_EQ(s16_of(s.g, flash + kObjYPixel), oy + flash_dy(k));
        EXPECT_EQ(s.g.half(flash + kObjX), static_cast<u16>(m.x));
        // The next look, 129 frames after the pose ends, finds the aim on the target again.
        EXPECT_EQ(s.run.value(l + 6 + kLook, s.aimer, "sub2"), 1);
    }
}

// The flash needs an effect record; without one the launch goes on all the same.
TEST(HoverAimerBehaviour, LaunchWithoutAFreeEffectRecordSkipsTheFlash)
{
    AimerStage s(0, kAimerX + 150, kAimerY);
    s.run.after_pools([&s](u32 frame) {
        if (frame == kLook + 16)
            for (u32 i = 1; i < kPoolFx.records; ++i)
                put_byte(s.g, s.effect_at(i), 1);
    });
    ASSERT_TRUE(s.run.run({{kLook + 26, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.spawned_in(kLook + 18, kRunMainPool), std::vector<u32>{1});
    EXPECT_EQ(s.run.value(kLook + 18, s.aimer, "sub2"), 3);
    EXPECT_EQ(s.run.value(kLook + 24, s.aimer, "sub2"), 0);
}

// The start and the launch, each interrupted at its block starts and resumed there, leave
// what they leave without.
// The frame called alone, the state routine and the services stood in: not destroyed (state
// 2), the palette from the bank's, the shots' outcome (damaged: palette 0; killed: state 2),
// the player's touch, the view and, off screen, the release with the link cleared.
TEST(HoverAimerBehaviour, TheFrameReleasesItOffScreen)
{
    constexpr u32 kStateDouble = 0x80050700;
    struct Case {
        const char* name;
        u8 state;
        u32 hit;
        bool on_screen;
        u8 palette_after, state_after;
        bool checks, freed;
    } const cases[] = {
        {"on screen", 1, 0, true, 0x2C, 1, true, false},
        {"off screen", 1, 0, false, 0x2C, 1, true, true},
        {"damaged off screen", 0, kHitDamaged, false, 0, 0, true, true},
        {"killed", 1, kHitKilled, true, 0x2C, 2, true, false},
        {"destroyed before", 2, 0, false, 0x77, 2, false, false},
    };
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 24);
    const Case* now = nullptr;
    for (u32 i = 0; i < 3; ++i)
        g.put_word(kHoverStates + 4 * i, kStateDouble);
    g.record_calls(kStateDouble);
    g.record_calls(kObjHitBySecondPool, 0, 0, [&](CPUState* c) { c->gpr[2] = now->hit; });
    g.record_calls(kObjOnScreen, 0, 0, [&](CPUState* c) { c->gpr[2] = now->on_screen ? 0x180 : 0x100; });
    for (u32 callee : {kObjHitPlayer, kObjVisibleUpdate, kObjFreeClearLink})
        g.record_calls(callee);
    put_byte(g, kBankPaletteTable + 7, 0x2C);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = &c;
        g.forget_calls();
        put_byte(g, rec + kObjState, c.state);
        put_byte(g, rec + kObjAnimBank, 7);
        put_byte(g, rec + kObjPalette, 0x77);
        ASSERT_EQ(g.call(kHoverAimerUpdate, {rec}), End::Returned);
        ASSERT_EQ(g.calls_of(kStateDouble).size(), 1u);
        EXPECT_EQ(g.calls_of(kStateDouble)[0].a[0], rec);
        EXPECT_EQ(byte_at(g, rec + kObjPalette), c.palette_after);
        EXPECT_EQ(byte_at(g, rec + kObjState), c.state_after);
        for (u32 callee : {kObjHitBySecondPool, kObjHitPlayer, kObjVisibleUpdate, kObjOnScreen})
            EXPECT_EQ(g.calls_of(callee).size(), c.checks ? 1u : 0u) << std::hex << callee;
        ASSERT_EQ(g.calls_of(kObjFreeClearLink).size(), c.freed ? 1u : 0u);
        if (c.freed) {
            EXPECT_EQ(g.calls_of(kObjFreeClearLink)[0].a[0], rec);
        }
    }
}

// The word before the swing, entered at its own address: the swing as called at its start.
TEST(HoverAimerBehaviour, TheWordBeforeTheSwingGoesOnIntoIt)
{
    GameMachine g;
    g.record_calls(kObjMoveAccel);
    const u32 rec = record_of(kPoolMain, 25);
    struct Case {
        u8 param;
        i16 x, home_x, y, home_y;
        i32 ax, ay;
    } const cases[] = {
        {1, 300, 100, 50, 50, 0x800, 0}, {1, 90, 100, 80, 50, -0x800, 0x100}, {0, 300, 100, 50, 50, 1, 2}};
    for (const Case& c : cases) {
        std::string left[2];
        for (u32 entry : {kHoverFloatStep, kHoverFloatStepEntry}) {
            g.forget_calls();
            g.put_bytes(rec, std::string(96, '\0'));
            put_byte(g, rec + kObjParam, c.param);
            g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
            g.put_half(rec + kHoverHomeX, static_cast<u16>(c.home_x));
            g.put_half(rec + kObjYPixel, static_cast<u16>(c.y));
            g.put_half(rec + kHoverHomeY, static_cast<u16>(c.home_y));
            g.put_word(rec + kObjAx, static_cast<u32>(c.ax));
            g.put_word(rec + kObjAy, static_cast<u32>(c.ay));
            ASSERT_EQ(g.call(entry, {rec}), End::Returned);
            ASSERT_EQ(g.calls_of(kObjMoveAccel).size(), 1u);
            EXPECT_EQ(g.calls_of(kObjMoveAccel)[0].a[0], rec);
            left[entry == kHoverFloatStep ? 0 : 1] = g.bytes(rec, 96) + std::to_string(g.r[29]);
        }
        EXPECT_EQ(left[1], left[0]) << c.x << " " << c.home_x;
    }
}

TEST(HoverAimerBehaviour, StartAndLaunchResumedAtEachBlockStart)
{
    AimerStage s(0, 300, kAimerY);
    GameMachine& g = s.g;
    const u32 rec = s.aimer;
    const auto clear = [&] {
        g.put_bytes(kPoolFx.base, std::string(kPoolFx.bytes(), '\0'));
        g.put_bytes(record_of(kPoolMain, 1), std::string(kPoolMain.record_bytes, '\0'));
    };
    struct Start {
        u8 param;
        i32 player_x;
    } const starts[] = {{0, 300}, {1, 300}, {1, 20}};
    std::vector<u32> missed = check_resumes(g, {0x8012474C, 0x80124754, 0x80124790, 0x801247A0, 0x80124838}, 3,
                                            [&](size_t i) {
                                                clear();
                                                g.put_bytes(rec, std::string(kPoolMain.record_bytes, '\0'));
                                                put_byte(g, rec + kObjInUse, 1);
                                                g.put_half(rec + kObjXPixel, kAimerX);
                                                g.put_half(rec + kObjYPixel, kAimerY);
                                                put_byte(g, rec + kObjKind, kAimerKind);
                                                put_byte(g, rec + kObjParam, starts[i].param);
                                                put_player_at(g, starts[i].player_x, kAimerY, 0);
                                                EXPECT_EQ(g.call(kHoverAimerStart, {rec}), End::Returned);
                                                return g.bytes(rec, kPoolMain.record_bytes) + g.bytes(kPoolFx.base, 64);
                                            });
    EXPECT_TRUE(missed.empty());
    struct Launch {
        u8 aim, flip;
    } const launches[] = {{64, kFlipX}, {112, kFlipX}, {160, 0}};
    missed = check_resumes(g, {0x80124C08, 0x80124C50, 0x80124C5C}, 3, [&](size_t i) {
        clear();
        put_byte(g, rec + kObjSubState, 2);
        put_byte(g, rec + kHoverAim, launches[i].aim);
        put_byte(g, rec + kObjFlip, launches[i].flip);
        EXPECT_EQ(g.call(kObjAnimSetAt, {rec, kHoverAnimAim, aim_frame_of(launches[i].aim, launches[i].flip)}),
                  End::Returned);
        EXPECT_EQ(g.call(kHoverLaunch, {rec}), End::Returned);
        return g.bytes(rec, kPoolMain.record_bytes) + g.bytes(kPoolFx.base, 64) +
               g.bytes(record_of(kPoolMain, 1), kPoolMain.record_bytes);
    });
    EXPECT_TRUE(missed.empty());
}

} // namespace
} // namespace gametest
