// The pickup's life cycle through the behaviours' runner on the player's test stage: its start
// by variant and launch byte, the fall under a quarter pixel a frame per frame with vy held at
// -6 pixels a frame (the test's own integration of the 16.16 speeds), the one bounce at half
// the sideways speed and the rest, the blink of its last 60 frames and the expiry of one made
// at run time, the window that frees it with its spawn entry cleared; then the touch test on
// its own (the player's visible flag, its life, the hitbox test's answer and arguments), the
// cost of a path and the resume points of the start and the fall step. The animation, map and
// movement services are the game's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u32 kV0 = 2;  // the result register

constexpr u8 kCounterUp = 4;  // a variant without the expiry step
constexpr i32 kVx = 0x14000, kLaunchVy = 0x40000, kPopVy = 0x30000, kGravity = 0x4000, kLimit = -0x60000;

struct StartCase {
    const char* name;
    u8 variant, launch;
    bool placed;
    u8 palette, bank, anim;
    u16 slot;
    i32 vx, vy, ay;
    u8 airborne;
};

TEST(PickupBehaviour, StartGivesTheVariantsLookAndItsLaunch)
{
    const StartCase cases[] = {
        {"variant 0 thrown right", 0, 1, false, 4, 2, kVariantAnims[0], kPickupSlot, kVx, kLaunchVy, kGravity, 1},
        {"variant 1 thrown left", 1, 2, false, 4, 2, kVariantAnims[1], kPickupSlot, -kVx, kLaunchVy, kGravity, 1},
        {"any other launch byte is left", 3, 0x80, true, 4, 2, kVariantAnims[3], kPickupSlot, -kVx, kLaunchVy, kGravity, 1},
        {"variant 4: palette 2, popped up at run time", 4, 0, false, 2, 2, kVariantAnims[4], kPickupSlot, 0, kPopVy,
         kGravity, 1},
        {"variant 5 placed by the stage rests", 5, 0, true, 4, 2, kVariantAnims[5], kPickupSlot, 0, 0, 0, 0},
        {"variant 6: bank 26, animation 16, palette 20", 6, 1, true, 20, 26, 16, kPickupSlot6, kVx, kLaunchVy, kGravity, 1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ItemStage s;
        const u32 rec = s.pickup(c.variant, 100, 100, c.launch, c.placed);
        put_byte(s.g, rec + kObjFlip, 0xC0);
        put_byte(s.g, rec + kPickupTimer, 7);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), c.variant + 1);
        EXPECT_EQ(byte_at(s.g, rec + kPickupTimer), 240);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), c.palette);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), c.bank);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), 6);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), c.slot);
        const u32 box = kPickupBoxes + kPickupBoxBytes * c.variant;
        EXPECT_EQ(s.g.word(rec + kObjHitbox), box);
        EXPECT_EQ(s.g.word(rec + kObjProbeBox), box);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), c.anim);
        EXPECT_EQ(s.g.half(rec + kObjFrame), 0x100 * c.anim) << "the animation's first frame";
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), c.vx);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), c.vy);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), c.ay);
        EXPECT_EQ(byte_at(s.g, rec + kPickupAirborne), c.airborne);
        EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjYPixel)), 100) << "no move on the start's frame";
    }
}

// What the pickup's motion leaves, by the test's own integration: a gravity move (vy less the
// gravity, then x plus vx and y less vy), vy held at -6 pixels a frame after it, the first
// landing on the frame its box's bottom enters the floor's top row, there 2 pixels a frame
// upwards with half the sideways speed (rounded toward zero), the second one at rest.
struct Motion {
    i32 x, y, vx, vy;
    u8 bounced, airborne;
};

Motion fall(Motion m)
{
    m.vy -= kGravity;
    m.x += m.vx;
    m.y -= m.vy;
    if (m.vy < kLimit)
        m.vy = kLimit;
    return m;
}

bool on_floor(const Motion& m)
{
    return (m.y >> 16) + kItemBoxHalf >= kStageFloorTop;
}

Motion record_motion(const GameMachine& g, u32 rec)
{
    return {static_cast<i32>(g.word(rec + kObjX)), static_cast<i32>(g.word(rec + kObjY)),
            static_cast<i32>(g.word(rec + kObjVx)), static_cast<i32>(g.word(rec + kObjVy)),
            byte_at(g, rec + kPickupBounced), byte_at(g, rec + kPickupAirborne)};
}

std::string text_of(const Motion& m)
{
    char b[120];
    std::snprintf(b, sizeof b, "x %08X y %08X vx %08X vy %08X bounced %u airborne %u", m.x, m.y, m.vx, m.vy,
                  m.bounced, m.airborne);
    return b;
}

TEST(PickupBehaviour, FallsBouncesOnceAtHalfItsSidewaysSpeedAndRests)
{
    struct Case {
        const char* name;
        u8 launch;
        i32 x, y;
        i32 halved_vx;
    };
    // Each lands on the floor left of the stage's gap (x 144-175).
    const Case cases[] = {
        {"thrown right", 1, 20, 100, 0xA000},
        {"thrown left", 2, 130, 100, -0xA000},
        {"popped up from high above: vy held at -6", 0, 100, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemStage s;
        const u32 rec = s.pickup(kCounterUp, c.x, c.y, c.launch);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        Motion want = record_motion(s.g, rec);
        bool held = false;
        int landings = 0;
        for (int frame = 1; frame < 200 && landings < 2; ++frame) {
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
            const Motion got = record_motion(s.g, rec);
            want = fall(want);
            held = held || want.vy == kLimit;
            if (!on_floor(want)) {
                ASSERT_EQ(text_of(got), text_of(want)) << "frame " << frame;
                continue;
            }
            ++landings;
            EXPECT_EQ(static_cast<i16>(s.g.half(rec + kObjYPixel)), kItemRestY) << "frame " << frame;
            if (landings == 1) {
                EXPECT_EQ(got.vy, 0x20000) << frame;
                EXPECT_EQ(got.vx, c.halved_vx) << frame;
                EXPECT_EQ(got.bounced, 1) << frame;
                EXPECT_EQ(got.airborne, 1) << frame;
            } else {
                EXPECT_EQ(got.vx, 0) << frame;
                EXPECT_EQ(got.bounced, 0) << frame;
                EXPECT_EQ(got.airborne, 0) << frame;
            }
            // From where the map put it.
            want = got;
        }
        EXPECT_EQ(landings, 2);
        if (c.launch == 0) {
            EXPECT_TRUE(held) << "the long fall reaches the limit";
        }
        // At rest it stays.
        const Motion rest = record_motion(s.g, rec);
        ASSERT_TRUE(s.run.run({{20, 0}})) << s.run.failure();
        EXPECT_EQ(text_of(record_motion(s.g, rec)), text_of(rest));
    }
}

TEST(PickupBehaviour, HalvesTheSidewaysSpeedTowardZero)
{
    struct Case {
        i32 vx, halved;
    };
    const Case cases[] = {{0x14000, 0xA000}, {-0x14000, -0xA000}, {-1, 0}, {-3, -1}, {3, 1}};
    for (const Case& c : cases) {
        ItemStage s;
        const u32 rec = s.pickup(kCounterUp, 100, kItemRestY - 1, 1);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        // Falling onto the floor this frame: one pixel above it, moving down.
        s.g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        s.g.put_word(rec + kObjVy, static_cast<u32>(-0x20000));
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kPickupBounced), 1) << c.vx;
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), c.halved) << c.vx;
    }
}

// A resting pickup whose floor goes falls straight down again: airborne, vx and vy 0, the
// gravity set, no move in that frame.
TEST(PickupBehaviour, ARestingPickupWithoutAFloorStartsToFall)
{
    ItemStage s;
    const u32 rec = s.pickup(5, 100, 60, 0, true);  // placed in the air: it rests there
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    s.g.put_word(rec + kObjVx, 0x5000);
    s.g.put_word(rec + kObjVy, 0x7000);
    put_byte(s.g, rec + kPickupBounced, 1);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    const Motion m = record_motion(s.g, rec);
    EXPECT_EQ(text_of(m), text_of({100 << 16, 60 << 16, 0, 0, 0, 1}));
    EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjAy)), kGravity);
}

// The frames on which the pickup is offered for drawing, by the timer's rules: made at
// run time with the expiry step it shows while its timer is 60 or more, then on even values,
// and is freed on its 240th frame; placed by the stage, or of a variant without the expiry
// step, it never blinks.
TEST(PickupBehaviour, BlinksThroughItsLastSecondAndExpiresAfter240Frames)
{
    struct Case {
        const char* name;
        u8 variant;
        bool placed;
        bool expires;
    };
    const Case cases[] = {
        {"life pickup made at run time", 0, false, true},
        {"level pickup made at run time", 3, false, true},
        {"life pickup placed by the stage", 1, true, false},
        {"counter pickup made at run time", kCounterUp, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemStage s;
        s.run.listen(kObjVisibleUpdate, "draw");
        const u32 rec = s.pickup(c.variant, 100, kItemRestY, 0, c.placed);
        s.run.watch(rec, {kFieldInUse});
        put_byte(s.g, kSelectedVariant, 0);  // a level pickup that touched nothing stays
        ASSERT_TRUE(s.run.run({{260, 0}})) << s.run.failure();
        std::vector<u32> want;
        for (u32 frame = 0; frame < 260; ++frame) {
            if (!c.expires) {
                want.push_back(frame);
                continue;
            }
            const u32 timer = frame == 0 ? 240 : 240 - frame;
            if (frame < 240 && (timer >= 60 || timer % 2 == 0))
                want.push_back(frame);
        }
        std::vector<u32> drawn;
        for (const Heard& h : s.run.heard("draw")) {
            EXPECT_EQ(h.a[0], rec);
            drawn.push_back(h.frame);
        }
        EXPECT_EQ(drawn, want);
        EXPECT_EQ(s.run.changes(rec, "in_use"), c.expires ? (Changes{{0, 1}, {240, 0}}) : (Changes{{0, 1}}));
        EXPECT_EQ(byte_at(s.g, rec + kPickupTimer), c.expires ? 0 : 240);
        EXPECT_EQ(byte_at(s.g, kSpawnByte), 1) << "an expired pickup leaves any spawn entry alone";
    }
}

// Outside the window around the camera (strictly between x - 56 and x + 376, y - 56 and
// y + 296) the pickup is freed and its spawn entry's byte cleared, so that the stage can make
// it again; a record its state routine freed is neither culled nor drawn.
TEST(PickupBehaviour, LeavesTheCamerasWindowWithItsSpawnEntryCleared)
{
    struct Case {
        i32 x, y;
        bool kept;
    };
    const Case cases[] = {{375, 100, true},   {376, 100, false}, {-55, 100, true},
                          {-56, 100, false},  {100, -39, true},  {100, -40, false},
                          {100, 311, true},   {100, 312, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ItemStage s;
        s.g.put_half(kLayerRecord0 + kLayerY, static_cast<u16>(kStageCameraY));
        s.run.listen(kObjVisibleUpdate, "draw");
        const u32 rec = s.pickup(5, c.x, c.y, 0, true);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), c.kept ? 1 : 0);
        EXPECT_EQ(byte_at(s.g, kSpawnByte), c.kept ? 1 : 0);
        EXPECT_EQ(s.run.heard("draw").size(), c.kept ? 1u : 0u);
    }
}

// ---- The touch test on its own ----

TEST(PickupBehaviour, TouchNeedsAVisiblePlayerWithLifeAndTheHitboxTest)
{
    struct Case {
        const char* name;
        u8 visible, life;
        u32 overlap;
        u32 touched;
    };
    const Case cases[] = {
        {"invisible", 0, 40, 1, 0},   {"no life left", 1, 0, 1, 0}, {"apart", 1, 40, 0, 0},
        {"touching", 1, 1, 1, 1},     {"any non-zero answer", 1, 40, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        const u32 rec = record_of(kPoolP2, 4);
        put_byte(g, rec + kObjInUse, 0);  // not looked at
        put_byte(g, kPlayerRecord + kObjVisible, c.visible);
        put_byte(g, kPlayerLife, c.life);
        g.record_calls(kHitboxOverlap, 0, c.overlap);
        ASSERT_EQ(g.call(kPickupTouchPlayer, {rec}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.touched);
        const bool asked = c.visible != 0 && c.life != 0;
        ASSERT_EQ(g.calls_of(kHitboxOverlap).size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(g.calls_of(kHitboxOverlap)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(kHitboxOverlap)[0].a[1], kPlayerRecord);
        }
    }
}

// The invisible player's way, loads untimed: the entry block (8, one load) and the two
// closing blocks (1, and 4 with one load).
TEST(PickupBehaviour, TheTouchTestsInvisibleWayCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    put_byte(g, kPlayerRecord + kObjVisible, 0);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPickupTouchPlayer, {record_of(kPoolP2, 0)}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x801291E8, 0x80129208}, {0x8012922C, 0x80129240}}) - 2);
}

// ---- Resume points ----

TEST(PickupBehaviour, TheStartsResumesLeaveWhatItsStraightRunLeaves)
{
    struct Case {
        u8 variant, launch;
        bool placed;
    };
    const Case cases[] = {{0, 0, false}, {4, 1, false}, {6, 2, true}, {2, 0, true}, {6, 0, false}};
    GameMachine g;
    put_item_data(g);
    const u32 rec = record_of(kPoolP2, 2);
    const auto run = [&](size_t i) {
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjParam, cases[i].variant);
        put_byte(g, rec + kPickupLaunch, cases[i].launch);
        g.put_word(rec + kObjSpawnLink, cases[i].placed ? kSpawnByte : 0);
        EXPECT_EQ(g.call(kPickupStart, {rec}), End::Returned);
        return g.bytes(rec, 96);
    };
    const std::vector<u32> starts = {0x801289C4, 0x801289C8, 0x801289DC, 0x80128A20, 0x80128A88,
                                     0x80128A98, 0x80128AA0, 0x80128AD0};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

TEST(PickupBehaviour, TheFallStepsResumesLeaveWhatItsStraightRunLeaves)
{
    struct Case {
        u8 airborne, bounced;
        i32 y, vx, vy;
    };
    const Case cases[] = {
        {1, 0, 100, 0x14000, 0x10000},         // in the air
        {1, 0, 100, 0x8000, -0x70000},         // held at the limit
        {1, 0, kItemRestY - 1, -0x14000, -0x20000},  // the first landing
        {1, 1, kItemRestY - 1, 0x1000, -0x20000},    // the second
        {0, 0, kItemRestY, 0, 0},              // resting
        {0, 0, 60, 0x3000, 0x3000},            // its floor gone
    };
    GameMachine g;
    put_player_stage(g);
    put_item_data(g);
    const u32 rec = record_of(kPoolP2, 2);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.put_bytes(rec, std::string(96, '\0'));
        put_byte(g, rec + kObjInUse, 1);
        put_byte(g, rec + kObjAnimBank, 2);
        g.put_word(rec + kObjAnimEntry, kItemScripts);
        put_byte(g, rec + kObjFrameTimer, 2);
        g.put_word(rec + kObjProbeBox, kPickupBoxes);
        g.put_word(rec + kObjX, 100u << 16);
        g.put_word(rec + kObjY, static_cast<u32>(c.y) << 16);
        g.put_half(rec + kObjPrevX, 100);
        g.put_half(rec + kObjPrevY, static_cast<u16>(c.y));
        g.put_word(rec + kObjVx, static_cast<u32>(c.vx));
        g.put_word(rec + kObjVy, static_cast<u32>(c.vy));
        g.put_word(rec + kObjAy, static_cast<u32>(kGravity));
        put_byte(g, rec + kPickupAirborne, c.airborne);
        put_byte(g, rec + kPickupBounced, c.bounced);
        EXPECT_EQ(g.call(kPickupFallStep, {rec}), End::Returned);
        return g.bytes(rec, 96);
    };
    const std::vector<u32> starts = {0x80128E7C, 0x80128E8C, 0x80128E94, 0x80128EA8, 0x80128EAC, 0x80128EB4,
                                     0x80128EC8, 0x80128ED8, 0x80128EE8, 0x80128F0C, 0x80128F14, 0x80128F28};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
// The right launch's delay-slot word entered alone in the start's frame: its or, then the left
// launch over it, as the left launch entered at its own start leaves it (vx -kPickupLaunchVx,
// the fall's speed and gravity, airborne); and the converging flash's exit, its frame closed.
TEST(PickupBehaviour, TheRightLaunchsDelaySlotWordAndTheFlashsExit)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    const u32 rec = record_of(kPoolMain, 28);
    std::string left[2];
    for (u32 entry : {kPickupStartLeft, kPickupStartRightSlot}) {
        g.put_bytes(rec, std::string(96, '\0'));
        g.put_word(kStack + 16, 0x5A5A0016);
        g.put_word(kStack + 20, kSentinel);
        g.r[kS0] = rec;
        g.r[2] = 0x1234;
        ASSERT_EQ(g.call(entry, {}), End::Returned) << std::hex << entry;
        EXPECT_EQ(g.word(rec + kObjVx), 0u - kPickupLaunchVx);
        EXPECT_EQ(g.word(rec + kObjVy), kPickupLaunchVy);
        EXPECT_EQ(g.word(rec + kObjAy), kPickupGravity);
        EXPECT_EQ(byte_at(g, rec + kPickupAirborne), 1);
        EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
        left[entry == kPickupStartLeft ? 0 : 1] = g.bytes(rec, 96) + std::to_string(g.r[29]);
    }
    EXPECT_EQ(left[1], left[0]);
    g.put_word(kStack + 16, 0x5A5A0016);
    g.put_word(kStack + 20, kSentinel);
    ASSERT_EQ(g.call(kConvergeFlashExit, {}), End::Returned);
    EXPECT_EQ(g.r[kS0], 0x5A5A0016u);
    EXPECT_EQ(g.r[29], kStack + 24);
}

} // namespace gametest
