// The player's motion steps: a jump's rise and the fall after it stepped frame by frame
// against the closed forms of constant gravity (apex height, airtime, the fall's speed once
// it passed its limit) in the air and under the surface line, the horizontal speed from the
// held direction, the rise's and the fall's ends, the swim step's clamps and the jump, fall
// and stroke tests. The facing step (input area) and the sound player stand in: the calls
// they get are checked; the movement routines run for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/game_sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr i64 kGravityAir = 0x4000, kGravityWater = 0x2000;
constexpr i64 kLimitAir = -0x60000, kLimitWater = -0x30000;
constexpr i64 kLaunch = 0x5C900, kHighLaunch = 0x669D8;  // the jump state's two launch speeds

void rig(GameMachine& g)
{
    clear_player(g);
    stand_in_face_input(g);
    g.record_calls(kSfxPlay);
}

void put_motion(GameMachine& g, i64 x, i64 y, i64 vy, i64 gravity, i64 limit)
{
    g.put_word(pf(kObjX), static_cast<u32>(x));
    g.put_word(pf(kObjY), static_cast<u32>(y));
    g.put_word(pf(kObjVy), static_cast<u32>(vy));
    g.put_word(pf(kPlayerGravity), static_cast<u32>(gravity));
    g.put_word(pf(kPlayerFallLimit), static_cast<u32>(limit));
}

struct Flight {
    const char* what;
    i64 launch, gravity, limit;
    i64 rising_frames, apex;  // worked out by hand: floor(launch / g), and the sum of the rise
};

// A jump held to its apex and the fall after it to a floor reached after `fall_frames`, with
// right held: each frame's position, speed and result against the closed forms.
TEST(PlayerMotionSteps, AJumpRisesToItsApexAndFallsAtItsLimit)
{
    const Flight flights[] = {
        {"in the air", kLaunch, kGravityAir, kLimitAir, 23, 23 * 0x5C900 - 0x4000 * 276},           // 64.06 px
        {"the high jump", kHighLaunch, kGravityAir, kLimitAir, 25, 25 * 0x669D8 - 0x4000 * 325},  // 79.09 px
        {"under the surface line", kLaunch, kGravityWater, kLimitWater, 46, 46 * 0x5C900 - 0x2000 * 1081},
    };
    GameMachine g;
    for (const Flight& f : flights) {
        rig(g);
        const i64 x0 = 100 << 16, y0 = 400 << 16;
        put_motion(g, x0, y0, f.launch, f.gravity, f.limit);
        g.put_half(pf(kPlayerPadHeld), kPadRight | 0x40);
        // The rise: frame k moves by launch - k g while that is not negative; the first frame
        // on which it is negative still moves by it and ends the rise with vy 0.
        const i64 rising = f.launch / f.gravity;  // frames with launch - k g >= 0
        i64 k = 0, highest = y0;
        for (;;) {
            ++k;
            ASSERT_EQ(g.call(kPlayerAirStep, {kPlayerRecord}), End::Returned) << f.what;
            const i64 rise = k * f.launch - f.gravity * k * (k + 1) / 2;
            EXPECT_EQ(player_word(g, kObjY), static_cast<i32>(y0 - rise)) << f.what << " frame " << k;
            EXPECT_EQ(player_word(g, kObjX), static_cast<i32>(x0 + k * 0x18000)) << f.what << " frame " << k;
            highest = std::min<i64>(highest, player_word(g, kObjY));
            if (k <= rising) {
                EXPECT_EQ(g.r[kV0], 1u) << f.what << " frame " << k;
                EXPECT_EQ(player_word(g, kObjVy), static_cast<i32>(f.launch - k * f.gravity)) << f.what;
                continue;
            }
            EXPECT_EQ(g.r[kV0], 0u) << f.what << " frame " << k;
            EXPECT_EQ(player_word(g, kObjVy), 0) << f.what;
            break;
        }
        EXPECT_EQ(rising, f.rising_frames) << f.what;
        EXPECT_EQ(k, rising + 1) << f.what << ": the airtime of the rise";
        EXPECT_EQ(y0 - highest, f.apex) << f.what;
        EXPECT_EQ(y0 - highest, rising * f.launch - f.gravity * rising * (rising + 1) / 2) << f.what << ": the apex";
        const i64 top = y0 - (k * f.launch - f.gravity * k * (k + 1) / 2);
        EXPECT_EQ(g.calls_of(kPlayerFaceInput).size(), static_cast<size_t>(k));
        // The fall: frame j moves by j g down until j g passes the limit; from then on vy is
        // held at the limit after each move, so every frame moves by the limit's speed plus g.
        const i64 passes = -f.limit / f.gravity + 1;  // the first frame that passes the limit
        const i64 fall_frames = passes + 5;
        i64 y = top;
        for (i64 j = 1; j <= fall_frames; ++j) {
            if (j == fall_frames)
                put_player_byte(g, kPlayerContact, kContactFloor);
            ASSERT_EQ(g.call(kPlayerFallStep, {kPlayerRecord}), End::Returned) << f.what;
            const i64 speed = j <= passes ? j * f.gravity : -f.limit + f.gravity;
            y += speed;
            EXPECT_EQ(player_word(g, kObjY), static_cast<i32>(y)) << f.what << " fall frame " << j;
            EXPECT_EQ(player_word(g, kObjVy), static_cast<i32>(j < passes ? -j * f.gravity : f.limit))
                << f.what << " fall frame " << j;
            EXPECT_EQ(g.r[kV0], j == fall_frames ? 0u : 1u) << f.what << " fall frame " << j;
        }
        EXPECT_EQ(g.calls_of(kSfxPlay).size(), 1u) << f.what << ": the landing sound once";
        EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], kSoundLanding);
        EXPECT_EQ(player_byte(g, kObjFlip), 0x40) << "faced the held right";
    }
}

TEST(PlayerMotionSteps, TheHeldDirectionGivesTheAirSpeed)
{
    struct Case {
        u16 held;
        i32 vx;
    } cases[] = {
        {0, 0}, {kPadLeft, -0x18000}, {kPadRight, 0x18000}, {kPadLeft | kPadRight, -0x18000},
        {kPadUp | kPadDown | 0x0FFF, 0}, {0xFFFF, -0x18000},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        g.put_word(pf(kObjAx), 0x12345);
        g.put_word(pf(kObjVx), 0x777);
        g.put_half(pf(kPlayerPadHeld), c.held);
        const std::string before = g.bytes(kPlayerRecord, kPlayerRecordBytes);
        ASSERT_EQ(g.call(kPlayerAirControl, {kPlayerRecord}), End::Returned);
        EXPECT_EQ(player_word(g, kObjVx), c.vx) << std::hex << c.held;
        EXPECT_EQ(player_word(g, kObjAx), 0);
        std::string expected = before;
        for (u32 i = 0; i < 4; ++i) {
            expected[kObjVx + i] = static_cast<char>(static_cast<u32>(c.vx) >> (8 * i));
            expected[kObjAx + i] = 0;
        }
        EXPECT_EQ(g.bytes(kPlayerRecord, kPlayerRecordBytes), expected) << "nothing else written";
    }
}

// One rising or falling step from a given speed: the move uses the speed after gravity, then
// the end tests.
TEST(PlayerMotionSteps, TheRiseAndTheFallEnd)
{
    struct Case {
        const char* what;
        u32 routine;
        i64 vy;
        u16 held;
        u8 contact, grapple;
        i64 moved;     // y less its start
        i32 vy_after;
        u32 result;
        u8 airborne_after;
        size_t faced, sounds;
    } cases[] = {
        {"rising", kPlayerAirStep, 0x20000, 0x40, 0, 0, -0x1C000, 0x1C000, 1, 1, 1, 0},
        {"either jump button holds it", kPlayerAirStep, 0x20000, 0x20, 0, 0, -0x1C000, 0x1C000, 1, 1, 1, 0},
        {"released: the move, then vy 0", kPlayerAirStep, 0x20000, 0, 0, 0, -0x1C000, 0, 0, 1, 1, 0},
        {"a ceiling", kPlayerAirStep, 0x20000, 0x40, kContactCeiling, 0, -0x1C000, 0, 0, 1, 1, 0},
        {"vy exactly 0 rises on", kPlayerAirStep, 0x4000, 0x40, 0, 0, 0, 0, 1, 1, 1, 0},
        {"vy below 0", kPlayerAirStep, 0x3FFF, 0x40, 0, 0, 1, 0, 0, 1, 1, 0},
        {"on the line: no facing", kPlayerAirStep, 0x20000, 0x40 | kPadLeft, 0, 1, -0x1C000, 0x1C000, 1, 1, 0, 0},
        {"falling", kPlayerFallStep, 0, 0, 0, 0, 0x4000, -0x4000, 1, 1, 1, 0},
        {"at the limit", kPlayerFallStep, -0x5C000, 0, 0, 0, 0x60000, -0x60000, 1, 1, 1, 0},
        {"past the limit: held there", kPlayerFallStep, -0x5E000, 0, 0, 0, 0x62000, -0x60000, 1, 1, 1, 0},
        {"landing", kPlayerFallStep, -0x8000, 0, kContactFloor, 0, 0xC000, -0xC000, 0, 0, 1, 1},
        {"landing on the line", kPlayerFallStep, -0x8000, 0, kContactFloor | kContactCeiling, 2, 0xC000, -0xC000, 0, 0,
         0, 1},
    };
    GameMachine g;
    for (const Case& c : cases) {
        rig(g);
        put_motion(g, 50 << 16, 300 << 16, c.vy, kGravityAir, kLimitAir);
        g.put_half(pf(kPlayerPadHeld), c.held);
        put_player_byte(g, kPlayerContact, c.contact);
        put_player_byte(g, kPlayerGrapple, c.grapple);
        put_player_byte(g, kPlayerAirborne, 1);
        put_player_byte(g, kObjFlip, 0x40);
        ASSERT_EQ(g.call(c.routine, {kPlayerRecord}), End::Returned) << c.what;
        EXPECT_EQ(player_word(g, kObjY), static_cast<i32>((300 << 16) + c.moved)) << c.what;
        EXPECT_EQ(player_word(g, kObjVy), c.vy_after) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        EXPECT_EQ(player_word(g, kObjAy), kGravityAir) << c.what << ": ay from +84";
        EXPECT_EQ(player_byte(g, kPlayerAirborne), c.airborne_after) << c.what;
        ASSERT_EQ(g.calls_of(kPlayerFaceInput).size(), c.faced) << c.what;
        if (c.faced) {
            EXPECT_EQ(g.calls_of(kPlayerFaceInput)[0].a[0], kPlayerRecord);
        }
        EXPECT_EQ(player_byte(g, kObjFlip), 0x40) << c.what << ": the grapple keeps the facing";
        EXPECT_EQ(g.calls_of(kSfxPlay).size(), c.sounds) << c.what;
        for (const auto& call : g.calls_of(kSfxPlay))
            EXPECT_EQ(call.a[0], kSoundLanding);
        EXPECT_EQ(player_word(g, kObjVx), (c.held & kPadLeft) ? -0x18000 : 0) << c.what;
    }
}

TEST(PlayerMotionSteps, TheSwimStepClampsSinkingAndTheSurface)
{
    constexpr i32 kLine = 120;
    struct Case {
        const char* what;
        u8 flip;
        i64 vy;      // before the gravity step
        i32 y;       // pixels, with fraction 0x8000
        u8 timer;
        i32 vx, vy_after, y_after;
        u8 timer_after;
    } cases[] = {
        {"facing right, sinking within the limit", 0x40, -0x2D000, 200, 5, 0x20000, -0x2F000, 203, 4},
        {"sinking past the limit", 0x40, -0x2F000, 200, 0, 0x20000, -0x30000, 203, 0},
        {"any flip bit faces right", 0x80, 0, 200, 1, 0x20000, -0x2000, 200, 0},
        {"facing left", 0, 0x2000, 200, 255, -0x20000, 0, 200, 254},
        {"above the line: put 2 under it", 0, 0x2000, kLine - 5, 0, -0x20000, 0, kLine + 2, 0},
        {"2 under the line stays", 0, 0x2000, kLine + 2, 0, -0x20000, 0, kLine + 2, 0},
        {"rising into the line", 0, 0x32000, kLine + 4, 0, -0x20000, 0x30000, kLine + 2, 0},
    };
    GameMachine g;
    g.put_half(kSurfaceLineY, static_cast<u16>(kLine));
    for (const Case& c : cases) {
        rig(g);
        const i64 x0 = 80 << 16;
        put_motion(g, x0, (static_cast<i64>(c.y) << 16) | 0x8000, c.vy, 0, 0);
        put_player_byte(g, kObjFlip, c.flip);
        put_player_byte(g, kPlayerStrokeTimer, c.timer);
        ASSERT_EQ(g.call(kPlayerSwimMotion, {kPlayerRecord}), End::Returned) << c.what;
        EXPECT_EQ(player_word(g, kObjVx), c.vx) << c.what;
        EXPECT_EQ(player_word(g, kObjAy), kGravityWater) << c.what;
        EXPECT_EQ(player_word(g, kObjX), static_cast<i32>(x0 + c.vx)) << c.what;
        EXPECT_EQ(player_word(g, kObjVy), c.vy_after) << c.what;
        // The move used vy before the clamp; the clamp to the line writes the pixel half only.
        const i64 moved = ((static_cast<i64>(c.y) << 16) | 0x8000) - (c.vy - kGravityWater);
        const i64 y_after = c.y_after == (moved >> 16) ? moved : (static_cast<i64>(c.y_after) << 16) | (moved & 0xFFFF);
        EXPECT_EQ(player_word(g, kObjY), static_cast<i32>(y_after)) << c.what;
        EXPECT_EQ(static_cast<i16>(g.half(pf(kObjYPixel))), c.y_after) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerStrokeTimer), c.timer_after) << c.what;
    }
}

TEST(PlayerMotionSteps, TheJumpAndFallTests)
{
    struct Case {
        u8 contact;
        u16 held, pressed;
        u8 state, sub;        // after the jump test, then after the fall test
        u8 state2, sub2;
    } cases[] = {
        {kContactFloor, 0x40, 0x40, 3, 0, 3, 0},    // a new press on the ground; the fall test then idle
        {kContactFloor, 0x20, 0x20, 3, 0, 3, 0},
        {kContactFloor, 0x40, 0, 2, 9, 2, 9},       // held from before: no jump
        {kContactFloor, 0xFF9F, 0xFF9F, 2, 9, 2, 9},  // other buttons
        {0, 0x40, 0x40, 2, 9, 4, 0},                // off the ground: no jump, a fall
        {kContactCeiling | kContactPushedLeft, 0, 0, 2, 9, 4, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        put_player_byte(g, kPlayerState, 2);
        put_player_byte(g, kPlayerSubState, 9);
        put_player_byte(g, kPlayerSubState2, 7);
        put_player_byte(g, kPlayerLowPosture, 1);
        put_player_byte(g, kPlayerHighJump, 1);
        put_player_byte(g, kPlayerContact, c.contact);
        g.put_half(pf(kPlayerPadHeld), c.held);
        g.put_half(pf(kPlayerPadPressed), c.pressed);
        std::string expected = g.bytes(kPlayerRecord, kPlayerRecordBytes);
        ASSERT_EQ(g.call(kPlayerTryJump, {kPlayerRecord}), End::Returned);
        if (c.state == 3) {
            expected[kPlayerState] = 3;
            expected[kPlayerSubState] = 0;
            expected[kPlayerLowPosture] = 0;
            expected[kPlayerHighJump] = 0;
        }
        EXPECT_EQ(g.bytes(kPlayerRecord, kPlayerRecordBytes), expected) << "jump " << std::hex << c.pressed;
        ASSERT_EQ(g.call(kPlayerTryFall, {kPlayerRecord}), End::Returned);
        if (c.state2 == 4) {
            expected[kPlayerState] = 4;
            expected[kPlayerSubState] = 0;
            expected[kPlayerLowPosture] = 0;
        }
        EXPECT_EQ(g.bytes(kPlayerRecord, kPlayerRecordBytes), expected) << "fall " << std::hex << int(c.contact);
        EXPECT_EQ(player_byte(g, kPlayerSubState2), 7) << "the second sub-state kept";
        EXPECT_EQ(player_byte(g, kPlayerState), c.state2);
    }
}

TEST(PlayerMotionSteps, AStrokeUnderTheLine)
{
    struct Case {
        const char* what;
        u8 started, below;
        u16 pressed, held;
        u8 flip, state, sub, burst;
        bool strokes;
        u8 burst_after, state_after, sub_after;
        i32 vx;
    } cases[] = {
        {"a stroke from the fall", 0, 1, 0x40, kPadRight, 0, 4, 1, 10, true, 30, 16, 0, 0x20000},
        {"the burst kept when above 30", 0, 1, 0x20, 0, 0x40, 4, 1, 40, true, 40, 16, 0, 0x20000},
        {"in the swim state its sub-states stay", 0, 1, 0x40, kPadLeft, 0x40, 16, 2, 29, true, 30, 16, 2, -0x20000},
        {"above the line", 0, 0, 0x40, 0, 0, 4, 1, 10, false, 10, 4, 1, 0},
        {"an action started this frame", 1, 1, 0x40, 0, 0, 4, 1, 10, false, 10, 4, 1, 0},
        {"no jump press", 0, 1, 0xFF9F, 0x40, 0, 4, 1, 10, false, 10, 4, 1, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        rig(g);
        put_player_byte(g, kPlayerActionStarted, c.started);
        put_player_byte(g, kPlayerBelowSurface, c.below);
        g.put_half(pf(kPlayerPadPressed), c.pressed);
        g.put_half(pf(kPlayerPadHeld), c.held);
        put_player_byte(g, kObjFlip, c.flip);
        put_player_byte(g, kPlayerState, c.state);
        put_player_byte(g, kPlayerSubState, c.sub);
        put_player_byte(g, kPlayerSubState2, 5);
        put_player_byte(g, kPlayerRiseEffects, c.burst);
        const std::string before = g.bytes(kPlayerRecord, kPlayerRecordBytes);
        ASSERT_EQ(g.call(kPlayerTryStroke, {kPlayerRecord}), End::Returned) << c.what;
        if (!c.strokes) {
            EXPECT_EQ(g.bytes(kPlayerRecord, kPlayerRecordBytes), before) << c.what;
            EXPECT_TRUE(g.calls_of(kPlayerFaceInput).empty() && g.calls_of(kSfxPlay).empty()) << c.what;
            continue;
        }
        EXPECT_EQ(player_byte(g, kPlayerStrokeTimer), kStrokeTime) << c.what;
        EXPECT_EQ(player_word(g, kObjVx), c.vx) << c.what << ": the facing after the facing step";
        EXPECT_EQ(player_word(g, kObjVy), 0x30000) << c.what;
        EXPECT_EQ(player_word(g, kObjAy), 0x2000) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerRiseEffects), c.burst_after) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerState), c.state_after) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerSubState), c.sub_after) << c.what;
        EXPECT_EQ(player_byte(g, kPlayerSubState2), c.state == kStateSwim ? 5 : 0) << c.what;
        ASSERT_EQ(g.calls_of(kPlayerFaceInput).size(), 1u) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerFaceInput)[0].a[0], kPlayerRecord);
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u) << c.what;
        EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], kSoundStroke) << c.what;
    }
}

// Untimed loads: the air speed's left path (5 and 2 instructions, one load), the jump test's
// jump (5, 4 and 5 and the return's 2, two loads) and a landing fall step with its callees
// (the air speed's no-direction path, the accelerated move's 17 instructions with six loads).
TEST(PlayerMotionSteps, PathsCostTheirBlocks)
{
    GameMachine g;
    rig(g);
    g.time_loads(false);
    g.put_half(pf(kPlayerPadHeld), kPadLeft);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerAirControl, {kPlayerRecord}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8010F300, 0x8010F314}, {0x8010F32C, 0x8010F33C}}) - 1);
    put_player_byte(g, kPlayerContact, kContactFloor);
    for (int warm = 0; warm < 2; ++warm) {
        g.put_half(pf(kPlayerPadPressed), 0x40);
        ASSERT_EQ(g.call(kPlayerTryJump, {kPlayerRecord}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerTryJump, kPlayerTryFall}}) - 2);
    g.put_half(pf(kPlayerPadHeld), 0);
    put_player_byte(g, kPlayerGrapple, 1);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerFallStep, {kPlayerRecord}), End::Returned);
    const u64 air_control = instructions_of({{0x8010F300, 0x8010F320}, {0x8010F334, 0x8010F33C}}) - 1;
    const u64 move = 17 - 6;
    // Own blocks: the set-up (2 loads and s0 saved), the calls, the limit test (2 loads), the
    // landing (1 load), the frame's close (2 loads).
    const u64 own = instructions_of({{0x8010F3D0, 0x8010F3F4}, {0x8010F3FC, 0x8010F424}, {0x8010F428, kPlayerSwimMotion}}) -
                    2 - 2 - 1 - 2;
    EXPECT_EQ(g.cycles(), own + air_control + move);
}

TEST(PlayerMotionSteps, ResumedAtEachBlockStart)
{
    GameMachine g;
    g.put_half(kSurfaceLineY, 100);
    struct Case {
        u32 routine;
        i64 vy;
        u8 contact;
    } cases[] = {
        {kPlayerAirStep, 0x20000, 0}, {kPlayerAirStep, 0x2000, 0}, {kPlayerFallStep, -0x5E000, kContactFloor},
        {kPlayerSwimMotion, -0x2F000, 0}, {kPlayerTryStroke, 0, 0},
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        rig(g);
        put_motion(g, 10 << 16, 90 << 16, c.vy, kGravityAir, kLimitAir);
        put_player_byte(g, kPlayerContact, c.contact);
        put_player_byte(g, kPlayerBelowSurface, 1);
        g.put_half(pf(kPlayerPadHeld), kPadRight | 0x40);
        g.put_half(pf(kPlayerPadPressed), 0x40);
        put_player_byte(g, kPlayerStrokeTimer, 3);
        EXPECT_EQ(g.call(c.routine, {kPlayerRecord}), End::Returned);
        return g.bytes(kPlayerRecord, kPlayerRecordBytes) + std::to_string(g.r[kV0]) + "/" +
               std::to_string(g.calls_of(kSfxPlay).size()) + "/" + std::to_string(g.calls_of(kPlayerFaceInput).size());
    };
    const std::vector<u32> starts{0x8010F368, 0x8010F370, 0x8010F378, 0x8010F3FC, 0x8010F404, 0x8010F40C,
                                  0x8010F448, 0x8010F49C, 0x8010F5C0, 0x8010F5EC};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
