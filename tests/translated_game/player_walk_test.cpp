// The player's walk across the whole test stage with every player routine real: the pad
// words of a scripted walk go in frame by frame, and the state bytes and the positions that
// come out are held to the figures the player's constants give in closed form (the launch
// speeds, the gravity above and below the surface line, the fall limits, the walk speed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "tests/translated_game/player_states_rig.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kP = kPlayerRecord;

// The player's motion constants.
constexpr i32 kJumpVy = 0x5C900;
constexpr i32 kGravityAbove = 0x4000;
constexpr i32 kFallLimitAbove = -0x60000;
constexpr i32 kWalkVx = 0x18000;
constexpr i32 kGravityBelow = 0x2000;
constexpr i32 kFallLimitBelow = -0x30000;

constexpr i32 kRestY = kStageRestY;

// The player in play, standing on the stage's floor at pixel x, full life; the random
// state at 0.
void put_standing(GameMachine& g, i32 x)
{
    put_player_stage(g);
    put_player_tables(g);
    put_substate_tables(g);
    put_timed_substates(g);
    put_grapple_substates(g);
    put_player_standing(g, x);
    g.put_word(kRngState, 0);
    // The VRAM upload queue the sprite refresh hands a new image to belongs to the display
    // layer, not built yet.
    g.record_calls(kVramUploadQueue);
}

// `player_exit_steps` as the game's data holds it.

// The next frame of a scripted walk, counted in n.
PlayerView next_frame(GameMachine& g, u16 pad, i32& n)
{
    ++n;
    return run_player_frame(g, pad);
}

// A scripted walk: the machine, the count of stores past the record's last used byte, and
// the frames run.
class PlayerOnWholeStage : public testing::Test {
protected:
    GameMachine g;
    PlayerRecordBounds bounds{g};
    i32 n = 0;

    // Walking right from pixel 128 into the gap, released once falling, to the frame whose
    // move starts below the surface line.
    void fall_into_the_water(PlayerView& v)
    {
        put_standing(g, 128);
        do {
            v = next_frame(g, kPadRight, n);
            ASSERT_LT(n, 40) << text_of(v);
        } while (v.state != kStateFall);
        do {
            v = next_frame(g, 0, n);
            ASSERT_EQ(v.state, kStateFall) << n;
        } while ((v.y >> 16) <= kStageSurfaceLine);
    }

    // Frames with `pad` held until the landing pose, within 120 of them.
    void on_to_the_landing(PlayerView& v, u16 pad = 0)
    {
        for (int t = 0; v.state != kStateLand; ++t) {
            ASSERT_LT(t, 120) << text_of(v);
            v = next_frame(g, pad, n);
        }
        EXPECT_EQ(v.y >> 16, kRestY >> 16) << "on the floor";
    }
};

constexpr u16 kJumpButton = 0x20;

// Where the walk from pixel x0 with a direction held is after n frames: one frame to see
// the press, five of the start (the first nudging one pixel), then the walk speed.
// Held the other way (dir -1), the same figures mirrored.
i32 walked_x(i32 x0, i32 n, i32 dir = 1)
{
    return n == 1 ? x0 << 16 : n <= 6 ? (x0 + dir) << 16 : ((x0 + dir) << 16) + dir * kWalkVx * (n - 6);
}

// A jump from standing, the jump button held to the apex: the press frame hands over to the
// jump; from the jump's first frame vy starts at the launch speed and each frame loses the
// gravity before the move, so the k-th rising frame moves up by vy0 - k g. The rise goes on
// while that stays non-negative: floor(vy0 / g) frames, and the frame after moves down by
// the negative remainder before the fall takes over with vy 0. The fall then gains g a
// frame downward until the floor stops it.
TEST_F(PlayerOnWholeStage, AJumpOnTheSpotRisesToTheApexAndLandsBack)
{
    put_standing(g, 48);
    PlayerView v = next_frame(g, 0, n);
    ASSERT_EQ(v.state, kStateStand) << text_of(v);
    ASSERT_EQ(v.y, kRestY);

    constexpr u16 kHold = 0x20;
    v = next_frame(g, kHold, n);
    ASSERT_EQ(v.state, kStateJump) << text_of(v);
    ASSERT_EQ(v.sub, 0);
    ASSERT_EQ(v.y, kRestY);

    constexpr i32 kRisingFrames = kJumpVy / kGravityAbove;
    static_assert(kRisingFrames == 23);
    i32 want_y = kRestY, want_vy = kJumpVy;
    for (i32 k = 1; k <= kRisingFrames; ++k) {
        v = next_frame(g, kHold, n);
        want_vy -= kGravityAbove;
        want_y -= want_vy;
        ASSERT_EQ(v.state, kStateJump) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, 1) << k;
        ASSERT_EQ(v.airborne, 1) << k;
        ASSERT_EQ(v.vy, want_vy) << k;
        ASSERT_EQ(v.y, want_y) << k;
        ASSERT_EQ(v.x, 48 << 16) << k << ": nothing held sideways";
    }
    // The apex: 23 vy0 - g (1 + ... + 23) above the floor.
    constexpr i32 kApexRise = kRisingFrames * kJumpVy - kGravityAbove * kRisingFrames * (kRisingFrames + 1) / 2;
    static_assert(kApexRise == 0x400F00);
    EXPECT_EQ(kRestY - v.y, kApexRise);

    // The rise's end: moved down by the remainder, vy cleared, the fall next.
    v = next_frame(g, kHold, n);
    constexpr i32 kOverApex = kJumpVy - (kRisingFrames + 1) * kGravityAbove;
    static_assert(kOverApex < 0);
    want_y -= kOverApex;
    ASSERT_EQ(v.state, kStateFall) << text_of(v);
    ASSERT_EQ(v.sub, 0);
    ASSERT_EQ(v.vy, 0);
    ASSERT_EQ(v.y, want_y);

    // The fall: vy = -j g on its j-th frame, the limit far off (the drop is 64 pixels).
    want_vy = 0;
    i32 j = 0;
    while (want_y - (want_vy - kGravityAbove) < kRestY) {
        v = next_frame(g, kHold, n);
        ++j;
        want_vy -= kGravityAbove;
        ASSERT_GT(want_vy, kFallLimitAbove);
        want_y -= want_vy;
        ASSERT_EQ(v.state, kStateFall) << j << ": " << text_of(v);
        ASSERT_EQ(v.sub, 1) << j;
        ASSERT_EQ(v.vy, want_vy) << j;
        ASSERT_EQ(v.y, want_y) << j;
    }
    // The 64-pixel drop is covered in 22 frames (g (1 + ... + 22) short of it, 23 past it).
    constexpr i32 kDrop = kApexRise + kOverApex;
    static_assert(kGravityAbove * 22 * 23 / 2 < kDrop && kGravityAbove * 23 * 24 / 2 >= kDrop);
    EXPECT_EQ(j, 22);

    // The frame that would pass the floor: the collision stops the box on it; the contact
    // it leaves is seen by the next frame's fall step, which lands (nothing held sideways:
    // the landing pose, whose first frame clears vy) after its own move at the limit speed.
    v = next_frame(g, kHold, n);
    EXPECT_EQ(v.state, kStateFall) << text_of(v);
    EXPECT_EQ(v.y >> 16, kRestY >> 16) << text_of(v);
    EXPECT_EQ(v.vy, -23 * kGravityAbove);
    v = next_frame(g, kHold, n);
    EXPECT_EQ(v.state, kStateLand) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.airborne, 0);
    EXPECT_EQ(v.contact, kContactFloor);
    EXPECT_EQ(v.vy, kFallLimitAbove) << "24 g, reached and not passed";
    EXPECT_EQ(v.y >> 16, kRestY >> 16);
    EXPECT_EQ(n, 2 + kRisingFrames + 1 + 22 + 2) << "the press, the rise, the rise's end, the fall, the stop, the landing";
    // The landing pose holds while its animation's first entry runs, then stands.
    for (u32 t = 0; t < kStageAnimTicks; ++t) {
        v = next_frame(g, kHold, n);
        EXPECT_EQ(v.state, kStateLand) << t << ": " << text_of(v);
        EXPECT_EQ(v.sub, 1) << t;
        EXPECT_EQ(v.vy, 0) << t;
    }
    v = next_frame(g, kHold, n);
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    // The button still held starts no second jump; standing it stays.
    for (int t = 0; t < 4; ++t) {
        v = next_frame(g, t < 2 ? kHold : 0, n);
        EXPECT_EQ(v.state, kStateStand) << t << ": " << text_of(v);
        EXPECT_EQ(v.sub, 1) << t;
        EXPECT_EQ(v.y >> 16, kRestY >> 16) << t;
        EXPECT_EQ(v.x, 48 << 16) << t;
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// Walking right off the floor into the gap: the walk goes on until the box has left the
// floor's last tile, the next frame falls; released, the fall goes straight down, gaining
// g a frame above the surface line and g / 2 below it (the side taken from the integer y
// before the frame's move), limited to 3 pixels a frame below the line, onto the basin's
// floor. Every frame's gravity and side word are the test's model of them.
TEST_F(PlayerOnWholeStage, WalkingIntoTheGapFallsThroughTheSurfaceLineOntoTheBasin)
{
    constexpr i32 kX0 = 128;
    put_standing(g, kX0);

    // The first frame that sees no floor follows the first walk position whose box's left
    // edge is inside the gap.
    i32 last_on_floor = 6;
    while ((walked_x(kX0, last_on_floor) >> 16) - kStageBoxHalfWidth < kStageGapLeft)
        ++last_on_floor;
    ASSERT_EQ(last_on_floor, 20);
    PlayerView v;
    while (n < last_on_floor) {
        v = next_frame(g, kPadRight, n);
        ASSERT_EQ(v.state, n < 6 ? kStateStep : kStateWalk) << n << ": " << text_of(v);
        ASSERT_EQ(v.x, walked_x(kX0, n)) << n;
        ASSERT_EQ(v.y, kRestY) << n;
        ASSERT_EQ(v.contact, kContactFloor) << n;
    }
    // The walk's own frame still moves, then its fall test hands over.
    v = next_frame(g, kPadRight, n);
    ASSERT_EQ(v.state, kStateFall) << text_of(v);
    ASSERT_EQ(v.sub, 0);
    ASSERT_EQ(v.x, walked_x(kX0, n));
    ASSERT_EQ(v.y, kRestY);
    const i32 fall_x = v.x;

    constexpr i32 kBasinRestY = kStageBasinFloorTop - 1 - kStageBoxHalfHeight;
    i32 y = kRestY, vy = 0, frames_below = 0, fall_frames = 0;
    bool below = false;
    for (;;) {
        const bool now_below = (y >> 16) > kStageSurfaceLine;
        const i32 gravity = now_below ? kGravityBelow : kGravityAbove;
        const i32 limit = now_below ? kFallLimitBelow : kFallLimitAbove;
        const i32 next_vy = vy - gravity;
        if (((y - next_vy) >> 16) > kBasinRestY)
            break;
        vy = next_vy;
        y -= vy;
        if (vy < limit)
            vy = limit;
        v = next_frame(g, 0, n);
        ++fall_frames;
        frames_below += now_below ? 1 : 0;
        ASSERT_EQ(v.state, kStateFall) << n << ": " << text_of(v);
        ASSERT_EQ(v.sub, 1) << n;
        ASSERT_EQ(v.airborne, 1) << n;
        ASSERT_EQ(v.x, fall_x) << n << ": nothing held, no drift";
        ASSERT_EQ(v.y, y) << n;
        ASSERT_EQ(v.vy, vy) << n;
        ASSERT_EQ(static_cast<i32>(g.word(kP + kPlayerGravity)), gravity) << n;
        ASSERT_EQ(static_cast<i32>(g.word(kP + kPlayerFallLimit)), limit) << n;
        ASSERT_EQ(byte_at(g, kP + kPlayerBelowSurface), now_below ? 1 : 0) << n;
        if (now_below && !below) {
            EXPECT_EQ(byte_at(g, kP + kPlayerRiseEffects), 64 - 1) << n << ": the crossing's burst, one spent";
        }
        below = now_below;
    }
    EXPECT_TRUE(below);
    EXPECT_EQ(vy, kFallLimitBelow) << "the limit reached before the basin's floor";
    EXPECT_EQ(fall_frames, 24);
    EXPECT_EQ(frames_below, 5);

    // Stopped on the basin's floor, landing on the next frame, standing after the pose.
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateFall) << text_of(v);
    EXPECT_EQ(v.y >> 16, kBasinRestY);
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateLand) << text_of(v);
    EXPECT_EQ(v.contact, kContactFloor);
    EXPECT_EQ(v.y >> 16, kBasinRestY);
    for (u32 t = 0; t < kStageAnimTicks; ++t)
        EXPECT_EQ(next_frame(g, 0, n).state, kStateLand) << t;
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.x, fall_x);
    EXPECT_EQ(v.y >> 16, kBasinRestY);
    EXPECT_EQ(byte_at(g, kP + kPlayerBelowSurface), 1);
    EXPECT_EQ(bounds.stores, 0u);
}

// Into the gap again, and a jump press on the first frame below the surface line: the fall
// hands over to the swim with the stroke's speeds. The swim's start runs five frames, then
// the stroke sub-state while the stroke timer (55, one off a frame) runs; each frame moves
// 2 pixels toward the facing and sinks with g / 2 (at most 3 pixels a frame), and the
// integer y is kept at least 2 below the surface line. Nothing more pressed, the swimmer
// sinks onto the basin's floor, which ends the swim on the ground before the timer runs out.
TEST_F(PlayerOnWholeStage, AStrokeInTheWaterSwimsThenSinksOntoTheBasin)
{
    PlayerView v;
    ASSERT_NO_FATAL_FAILURE(fall_into_the_water(v));
    // This frame's fall step moves at half gravity; the stroke then sets the swim's speeds.
    const i32 before_y = v.y, before_vy = v.vy;
    v = next_frame(g, kJumpButton, n);
    ASSERT_EQ(v.state, kStateSwim) << text_of(v);
    ASSERT_EQ(v.sub, 0);
    ASSERT_EQ(v.sub2, 0);
    ASSERT_EQ(v.vy, 0x30000);
    ASSERT_EQ(v.vx, 0x20000) << "facing right";
    ASSERT_EQ(v.y, before_y - (before_vy - kGravityBelow)) << "the fall step's move, unclamped";
    ASSERT_EQ(byte_at(g, kP + kPlayerStrokeTimer), 55);

    constexpr i32 kBasinRestY = kStageBasinFloorTop - 1 - kStageBoxHalfHeight;
    constexpr i32 kBasinRightX = kStageGapRight - kStageBoxHalfWidth;
    i32 x = v.x, y = v.y, vy = v.vy;
    u32 timer = 55;
    for (i32 k = 1;; ++k) {
        const i32 next_vy = vy - kGravityBelow;
        if (((y - next_vy) >> 16) > kBasinRestY)
            break;
        ASSERT_LT(k, 55) << "on the floor before the stroke timer runs out";
        vy = std::max(next_vy, kFallLimitBelow);
        y -= next_vy;
        if ((y >> 16) < kStageSurfaceLine + 2)
            y = ((kStageSurfaceLine + 2) << 16) | (y & 0xFFFF);
        x += 0x20000;
        --timer;
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.state, kStateSwim) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, k < 5 ? 0 : 1) << k;
        ASSERT_EQ(v.y, y) << k;
        ASSERT_EQ(v.vy, vy) << k;
        if ((x >> 16) <= kBasinRightX)
            ASSERT_EQ(v.x, x) << k;
        else
            ASSERT_LE(v.x >> 16, kBasinRightX) << k << ": the basin's wall holds the swimmer";
        ASSERT_EQ(byte_at(g, kP + kPlayerStrokeTimer), timer) << k;
    }
    // Stopped on the floor by the collision; the next frame's contact ends the swim standing.
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateSwim) << text_of(v);
    EXPECT_EQ(v.y >> 16, kBasinRestY);
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.y >> 16, kBasinRestY);
    EXPECT_EQ(bounds.stores, 0u);
}

// Out of the water onto the bank: a stroke starts the swim, up held alone keeps it (the clamp
// holds the swimmer 2 under the surface line), and up with a new jump press within 8 pixels of
// the line jumps. The jump, the jump button and right held, is the test's model of the rise
// and fall steps on the stage: each frame the gravity of the side of the line the integer y
// was on, the air control's 1.5 pixels right, the rise ended by the first negative vy, the
// fall held to its limit; the gap's right bank holds the box's right edge out of column 11
// while the side probe's lowest point is on or below the floor's top, and the first frame that
// does not move up with the box's bottom in the floor row over solid ground stands it on the
// floor. The landing frame's fall test then walks on, right still held.
TEST_F(PlayerOnWholeStage, TheSwimmerJumpsOutOntoTheBank)
{
    constexpr i32 kBankLeft = kStageGapRight + 1;
    constexpr u16 kJumpRight = kJumpButton | kPadRight;
    PlayerView v;
    ASSERT_NO_FATAL_FAILURE(fall_into_the_water(v));
    v = next_frame(g, kJumpButton, n);
    ASSERT_EQ(v.state, kStateSwim) << text_of(v);
    for (int t = 0; t < 4; ++t) {
        v = next_frame(g, kPadUp, n);
        ASSERT_EQ(v.state, kStateSwim) << t << ": up alone is no exit";
        ASSERT_GE(v.y >> 16, kStageSurfaceLine + 2) << t;
    }
    ASSERT_LT(v.y >> 16, kStageSurfaceLine + 8);
    v = next_frame(g, kPadUp | kJumpButton, n);
    ASSERT_EQ(v.state, kStateJump) << "the surface exit: " << text_of(v);
    ASSERT_EQ(v.sub, 0);
    ASSERT_EQ(v.sub2, 0);

    const auto solid_under = [](i32 px, i32 py) {
        const i32 col = px >> 4, row = py >> 4;
        return row >= 14 || (row >= 10 && (col < 9 || col > 10));
    };
    i32 x = v.x, y = v.y, vy = kJumpVy, k = 0;
    bool rising = true, held = false, landed = false;
    while (!landed) {
        ++k;
        ASSERT_LT(k, 80);
        const i32 yi = y >> 16, xi = x >> 16;
        const bool below = yi > kStageSurfaceLine;
        vy -= below ? kGravityBelow : kGravityAbove;
        x += kWalkVx;
        y -= vy;
        const bool was_rising = rising;
        if (rising && vy < 0) {
            vy = 0;
            rising = false;
        } else if (!rising) {
            vy = std::max(vy, below ? kFallLimitBelow : kFallLimitAbove);
        }
        const bool up = (y >> 16) < yi;
        const i32 px = (x >> 16) + kStageBoxHalfWidth;
        const i32 side_low = (y >> 16) + kStageBoxHalfHeight - (up ? 0 : 2);
        if ((x >> 16) > xi && px >= kBankLeft && side_low >= kStageFloorTop) {
            x -= ((px & 15) + 1) << 16;
            held = true;
        }
        const i32 bottom = (y >> 16) + kStageBoxHalfHeight, cx = x >> 16;
        if (!up && (solid_under(cx, bottom) || solid_under(cx - kStageBoxHalfWidth, bottom) ||
                    solid_under(cx + kStageBoxHalfWidth, bottom))) {
            y = (((bottom & ~15) - 1 - kStageBoxHalfHeight) << 16) | (y & 0xFFFF);
            landed = true;
        }
        v = next_frame(g, kJumpRight, n);
        ASSERT_EQ(v.state, was_rising && rising ? kStateJump : kStateFall) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, was_rising ? (rising ? 1 : 0) : 1) << k;
        ASSERT_EQ(v.airborne, 1) << k;
        ASSERT_EQ(v.x, x) << k << ": " << text_of(v);
        ASSERT_EQ(v.y, y) << k;
        ASSERT_EQ(v.vy, vy) << k;
    }
    EXPECT_TRUE(held) << "the bank held the rise";
    EXPECT_EQ(v.y >> 16, kRestY >> 16) << "on the floor";
    EXPECT_GE((v.x >> 16) + kStageBoxHalfWidth, kBankLeft) << "over the bank";
    EXPECT_EQ(byte_at(g, kP + kObjMapContact), kContactFloor | kContactPushedLeft) << "the floor and the bank";
    v = next_frame(g, kJumpRight, n);
    EXPECT_EQ(v.state, kStateWalk) << "landed with right held: " << text_of(v);
    EXPECT_EQ(v.airborne, 0);
    EXPECT_EQ(v.y >> 16, kRestY >> 16);
    EXPECT_EQ(byte_at(g, kP + kPlayerBelowSurface), 0);
    EXPECT_EQ(bounds.stores, 0u);
}

// Up held at the ladder's foot: the grab test takes the ladder and centres x on its column,
// the grab's frame starts the climb, then 1.25 pixels a frame upward until the tile 10
// pixels above the integer y is open: the climb off the top, y snapped to the row + 6. The
// climb-off animation here lifts by its entries' parameters onto the platform, where the
// player stands.
TEST_F(PlayerOnWholeStage, ClimbingTheLadderOntoThePlatform)
{
    constexpr i32 kClimbVy = 0x14000;
    constexpr i32 kColumnCentre = kStageLadderLeft + 8;
    constexpr i32 kPlatformRestY = kStagePlatformTop - 1 - kStageBoxHalfHeight;
    put_standing(g, kColumnCentre - 2);
    // Snapped to the top tile's row + 6, 19 pixels are left to the platform's standing height.
    constexpr i32 kSnapY = kStagePlatformTop + 6;
    ScriptModel off_top{{{0x00C0, 1, 0}, {0x00C1, 1, 6}, {0x00C2, 1, 6}, {0x80C3, 1, kSnapY - kPlatformRestY - 12}}};
    put_player_anim(g, 12, off_top.script);
    PlayerView v = next_frame(g, 0, n);
    ASSERT_EQ(v.state, kStateStand);
    v = next_frame(g, kPadUp, n);
    ASSERT_EQ(v.state, kStateLadder) << text_of(v);
    ASSERT_EQ(v.sub, 0);
    ASSERT_EQ(v.x, kColumnCentre << 16) << "centred on the ladder's column";
    ASSERT_EQ(v.y, kRestY);
    v = next_frame(g, kPadUp, n);
    ASSERT_EQ(v.state, kStateLadder) << text_of(v);
    ASSERT_EQ(v.sub, 1) << "the up-side climb";
    ASSERT_EQ(v.airborne, 1);
    ASSERT_EQ(v.y, kRestY) << "the grab does not move";

    i32 y = kRestY, k = 0;
    for (;;) {
        y -= kClimbVy;
        ++k;
        v = next_frame(g, kPadUp, n);
        ASSERT_EQ(v.x, kColumnCentre << 16) << k;
        ASSERT_EQ(v.vy, kClimbVy) << k;
        if ((y >> 16) - 10 < kStagePlatformTop)
            break;
        ASSERT_EQ(v.state, kStateLadder) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, 1) << k;
        ASSERT_EQ(v.y, y) << k;
    }
    // 147 - 1.25 k first below 90 at k = 46.
    EXPECT_EQ(k, 46);
    EXPECT_EQ(v.state, kStateClimbOffTop) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.y, (kSnapY << 16) | (y & 0xFFFF)) << "the row + 6, the fraction kept";
    y = v.y;

    off_top.start();
    for (u32 t = 0;; ++t) {
        ASSERT_LT(t, off_top.script.size());
        off_top.step();
        y -= off_top.param() << 16;
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.y, y) << t << ": " << text_of(v);
        if (off_top.last())
            break;
        ASSERT_EQ(v.state, kStateClimbOffTop) << t;
        ASSERT_EQ(v.sub, 1) << t;
    }
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.airborne, 0);
    EXPECT_EQ(v.y >> 16, kPlatformRestY);
    // That frame moved up, so the collision probed the box's top edge and reported no floor:
    // the stand's fall test falls, the fall step of the next frame finds the floor the
    // unmoved frame's collision reported, and the landing pose runs before standing.
    const u8 after[] = {kStateFall, kStateLand, kStateLand, kStateLand, kStateLand, kStateStand};
    for (u8 want : after) {
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.state, want) << n << ": " << text_of(v);
        EXPECT_EQ(v.y >> 16, kPlatformRestY) << n;
    }
    for (int t = 0; t < 4; ++t) {
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.state, kStateStand) << t << ": " << text_of(v);
        EXPECT_EQ(v.contact, kContactFloor) << t << ": on the platform";
        EXPECT_EQ(v.y >> 16, kPlatformRestY) << t;
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// Walking onto the lethal tiles: the frame whose collision stands the box's centre on the
// lethal column leaves its attribute in the contact byte; the next frame's lethal check,
// after the walk's own frame, takes the whole life and ends play in that frame (top state 3,
// the action bytes cleared, the player hidden); the frame after, the defeat burst takes the
// record out of use and releases sixteen bursts at the player's position; later frames add
// nothing.
TEST_F(PlayerOnWholeStage, TheLethalTileEndsPlayInTheDefeatBurst)
{
    constexpr i32 kX0 = 470;
    put_standing(g, kX0);
    PlayerView v;
    do {
        v = next_frame(g, kPadRight, n);
        ASSERT_EQ(v.top, kTopPlay) << n;
        ASSERT_EQ(v.life, kPlayerLifeMax) << n;
        ASSERT_EQ(v.x, walked_x(kX0, n)) << n;
        ASSERT_LT(n, 40);
    } while ((v.x >> 16) < kStageLethalLeft);
    ASSERT_EQ(n, 23) << "470 + 1 + 1.5 (n - 6) first reaches 496 at n = 23";
    EXPECT_EQ(byte_at(g, kP + kObjVerticalProbe), kStageLethal);
    const i32 last_x = walked_x(kX0, n + 1);

    v = next_frame(g, kPadRight, n);
    EXPECT_EQ(v.x, last_x) << "the walk's frame ran before the check";
    EXPECT_EQ(v.life, 0);
    EXPECT_EQ(v.top, kTopDefeat);
    EXPECT_EQ(v.state, 0);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.sub2, 0);
    EXPECT_EQ(byte_at(g, kP + kObjVisible), 0);
    EXPECT_EQ(byte_at(g, kP + kObjInUse), 1);
    for (u32 i = 0; i < kPoolP3.records; ++i)
        ASSERT_EQ(byte_at(g, record_of(kPoolP3, i) + kObjInUse), 0) << i;

    for (int t = 0; t < 3; ++t) {
        v = next_frame(g, t == 0 ? kPadRight : 0, n);
        EXPECT_EQ(v.top, kTopDefeat) << t;
        EXPECT_EQ(v.sub, 1) << t;
        EXPECT_EQ(byte_at(g, kP + kObjInUse), 0) << t;
        EXPECT_EQ(v.x, last_x) << t;
        for (u32 i = 0; i < kPoolP3.records; ++i) {
            const u32 rec = record_of(kPoolP3, i);
            ASSERT_EQ(byte_at(g, rec + kObjInUse), i < 16 ? 1 : 0) << t << ": record " << i;
            if (i >= 16)
                continue;
            EXPECT_EQ(byte_at(g, rec + kObjKind), 0) << i;
            EXPECT_EQ(byte_at(g, rec + kObjParam), i) << i;
            EXPECT_EQ(g.half(rec + kObjXPixel), last_x >> 16) << i;
            EXPECT_EQ(g.half(rec + kObjYPixel), kRestY >> 16) << i;
        }
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// An enemy's contact, tested by the enemy's side between two player frames: the hit takes
// its damage off the life and puts the player in the hurt state; the hurt's first frame
// knocks back at 2 pixels a frame away from the facing, moving on the frames whose script
// entry has no parameter, and stands on the script's last entry with the blink running 90
// frames (its first count in that same frame). While it runs the player cannot be hit; once
// it is out, a hit that is not below the life empties it and play ends in the defeat burst.
TEST_F(PlayerOnWholeStage, AnEnemyHitHurtsThenAFatalOneEndsPlay)
{
    constexpr i32 kX0 = 48;
    constexpr u8 kDamage = 7, kFatal = 200;
    put_standing(g, kX0);
    const u32 enemy = record_of(kPoolP3, 40), enemy_box = 0x80151000;
    g.put_bytes(enemy_box, probe_box_bytes(8, 8, 0, 0, 2));
    put_byte(g, enemy + kObjInUse, 1);
    put_byte(g, enemy + kObjLife, 1);
    put_byte(g, enemy + kObjContactDamage, kDamage);
    g.put_word(enemy + kObjHitbox, enemy_box);
    g.put_half(enemy + kObjXPixel, kX0 + 12);
    g.put_half(enemy + kObjYPixel, kRestY >> 16);
    const auto hit = [&] {
        EXPECT_EQ(g.call(kObjHitPlayer, {enemy}), End::Returned);
        return g.r[2];
    };

    PlayerView v = next_frame(g, 0, n);
    ASSERT_EQ(hit(), 2u);
    EXPECT_EQ(byte_at(g, kP + kObjLife), kPlayerLifeMax - kDamage);
    EXPECT_EQ(byte_at(g, kP + kPlayerState), kStateHurt);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerHitFlag), 1);
    EXPECT_NE(byte_at(g, kP + kPlayerHitGuard) & 1, 0);

    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateHurt) << text_of(v);
    EXPECT_EQ(v.sub, 1) << "the knock-back";
    EXPECT_EQ(v.vx, -0x20000) << "backwards from facing right";
    EXPECT_EQ(v.vy, 0);
    EXPECT_EQ(v.x, kX0 << 16);
    EXPECT_EQ(v.life, kPlayerLifeMax - kDamage);
    ScriptModel knock{{{16 * 18, kStageAnimTicks, 0}, {0x8000 | (16 * 18 + 1), kStageAnimTicks, 1}}};
    knock.start();
    i32 x = kX0 << 16;
    for (u32 t = 0;; ++t) {
        ASSERT_LT(t, 2u * kStageAnimTicks);
        knock.step();
        if (knock.param() == 0)
            x -= 0x20000;
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.x, x) << t << ": " << text_of(v);
        if (knock.last())
            break;
        EXPECT_EQ(v.state, kStateHurt) << t;
        EXPECT_EQ(v.sub, 1) << t;
    }
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.airborne, 0);
    EXPECT_EQ(v.x, (kX0 - 2 * (kStageAnimTicks - 1)) << 16);
    EXPECT_EQ(byte_at(g, kP + kPlayerBlinkTimer), 89);

    // The enemy follows the player; every hit while the blink runs is refused.
    g.put_half(enemy + kObjXPixel, static_cast<u16>((v.x >> 16) + 12));
    for (u32 left = 88;; --left) {
        EXPECT_EQ(hit(), 0u) << left;
        EXPECT_EQ(byte_at(g, kP + kObjLife), kPlayerLifeMax - kDamage) << left;
        v = next_frame(g, 0, n);
        ASSERT_EQ(byte_at(g, kP + kPlayerBlinkTimer), left) << text_of(v);
        ASSERT_EQ(v.state, kStateStand);
        if (left == 0)
            break;
    }
    EXPECT_EQ(byte_at(g, kP + kPlayerHitFlag), 0) << "the blink's end clears the hit flag";
    EXPECT_EQ(byte_at(g, kP + kPlayerHitGuard), 0);

    put_byte(g, enemy + kObjContactDamage, kFatal);
    ASSERT_EQ(hit(), 2u);
    EXPECT_EQ(byte_at(g, kP + kObjLife), 0) << "a hit not below the life empties it";
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.top, kTopDefeat) << text_of(v);
    EXPECT_EQ(v.state, 0);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(byte_at(g, kP + kObjVisible), 0);
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.top, kTopDefeat);
    EXPECT_EQ(byte_at(g, kP + kObjInUse), 0);
    for (u32 i = 0; i < 16; ++i) {
        const u32 rec = record_of(kPoolP3, i);
        EXPECT_EQ(byte_at(g, rec + kObjInUse), 1) << i;
        EXPECT_EQ(byte_at(g, rec + kObjParam), i) << i;
        EXPECT_EQ(g.half(rec + kObjXPixel), v.x >> 16) << i;
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// Down held and a jump press on the floor: the slide. Its start frame, then the wind-up
// until an entry without a parameter (the first here), whose launch nudges 8 pixels forward
// and sets 3 pixels a frame with the timer at 30; the timer's 30 frames and the frame that
// finds it at 0 move, so the slide covers 8 + 3 x 31 = 101 pixels; then the getting-up
// animation, which does not move, runs to its last entry and the player stands.
TEST_F(PlayerOnWholeStage, TheSlideCoversItsLength)
{
    constexpr i32 kX0 = 200;
    constexpr i32 kSlideVx = 0x30000;
    constexpr i32 kSlideLength = 8 + 3 * 31;
    static_assert(kSlideLength == 101);
    put_standing(g, kX0);
    PlayerView v = next_frame(g, kPadDown, n);
    ASSERT_EQ(v.state, kStateStand) << text_of(v);
    v = next_frame(g, kPadDown | 0x20, n);
    ASSERT_EQ(v.state, kStateSlide) << text_of(v);
    ASSERT_EQ(v.sub, 0);
    v = next_frame(g, 0, n);
    ASSERT_EQ(v.state, kStateSlide) << text_of(v);
    ASSERT_EQ(v.sub, 1) << "the wind-up";
    ASSERT_EQ(v.x, kX0 << 16);
    v = next_frame(g, 0, n);
    ASSERT_EQ(v.sub, 2) << "launched: " << text_of(v);
    ASSERT_EQ(v.vx, kSlideVx);
    ASSERT_EQ(v.x, (kX0 + 8) << 16);
    ASSERT_EQ(byte_at(g, kP + kPlayerTimer), 30);
    for (u32 timer = 30; timer > 0; --timer) {
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.state, kStateSlide) << timer << ": " << text_of(v);
        ASSERT_EQ(v.sub, 2) << timer;
        ASSERT_EQ(v.x, ((kX0 + 8) << 16) + kSlideVx * static_cast<i32>(31 - timer)) << timer;
        ASSERT_EQ(v.y, kRestY) << timer;
        ASSERT_EQ(byte_at(g, kP + kPlayerTimer), timer - 1);
    }
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateSlide) << text_of(v);
    EXPECT_EQ(v.sub, 3) << "getting up";
    EXPECT_EQ(v.x, (kX0 + kSlideLength) << 16);
    ScriptModel up{{{16 * 17, kStageAnimTicks, 0}, {0x8000 | (16 * 17 + 1), kStageAnimTicks, 1}}};
    up.start();
    do {
        up.step();
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.x, (kX0 + kSlideLength) << 16) << text_of(v);
        EXPECT_EQ(v.y, kRestY);
        EXPECT_EQ(v.state, up.last() ? kStateStand : kStateSlide) << text_of(v);
    } while (!up.last());
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerLowPosture), 0);
    EXPECT_EQ(bounds.stores, 0u);
}

// The exit: the halt entry saves the action bytes and hands the player to top state 4. The
// first step freezes the camera and aims at the view's middle (camera x + 160); the walk
// step runs the saved standing state with right held, so the walk's own figures bring the
// player there (within a pixel, on the floor); a stage without an award goes to the pose
// (its animation's first entry), then the rise at 8 pixels a frame until the integer y is
// above the camera's, then the done flag once.
TEST_F(PlayerOnWholeStage, TheExitWalksToTheMiddleAndRisesOutOfView)
{
    constexpr i32 kCameraX = 100, kX0 = 220, kTarget = kCameraX + 160;
    put_standing(g, kX0);
    g.put_half(kLayerRecord0 + kLayerX, kCameraX);
    put_byte(g, kStageVars + kStage, 0);
    put_exit_steps(g);
    PlayerView v = next_frame(g, 0, n);
    ASSERT_EQ(v.state, kStateStand);
    ASSERT_EQ(g.call(kPlayerToState4, {}), End::Returned);
    ASSERT_EQ(byte_at(g, kP + kPlayerTopState), kTopExit);
    ASSERT_EQ(byte_at(g, kP + kPlayerSavedState), kStateStand);
    ASSERT_EQ(byte_at(g, kP + kPlayerSavedSubState), 1);

    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, 1) << "exit step 1: " << text_of(v);
    EXPECT_EQ(static_cast<i16>(g.half(kP + kPlayerScriptTargetX)), kTarget);
    EXPECT_EQ(v.x, kX0 << 16);
    // The walk: walked_x(x0, k) after k runs of the saved state; the first within a pixel
    // of the target ends the step.
    i32 runs = 0;
    do {
        ++runs;
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.top, kTopExit) << runs;
        ASSERT_EQ(v.x, walked_x(kX0, runs)) << runs << ": " << text_of(v);
        ASSERT_LT(runs, 60);
    } while (std::abs((v.x >> 16) - kTarget) > 1);
    EXPECT_EQ(runs, 32) << "221 + 1.5 (k - 6) first within a pixel of 260 at k = 32";
    EXPECT_EQ(v.state, 2);
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, 3) << "no award on stage 0: " << text_of(v);
    EXPECT_EQ(v.flip, kFlipX);
    const i32 at_x = v.x;
    for (u32 t = 0; t < kStageAnimTicks; ++t) {
        v = next_frame(g, kPadLeft, n);
        EXPECT_EQ(v.state, t + 1 < kStageAnimTicks ? 3 : 4) << t << ": " << text_of(v);
        EXPECT_EQ(v.x, at_x) << t << ": the pad does nothing";
    }
    i32 y = v.y;
    for (i32 k = 1;; ++k) {
        y -= 0x80000;
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.y, y) << k << ": " << text_of(v);
        ASSERT_EQ(v.x, at_x) << k;
        ASSERT_EQ(byte_at(g, kExitRiseFlag), 1) << k;
        if ((y >> 16) < kStageCameraY) {
            EXPECT_EQ(k, 17) << "147 - 8 k first above 16 at k = 17";
            break;
        }
        ASSERT_EQ(v.state, 4) << k;
        ASSERT_LT(k, 40);
    }
    EXPECT_EQ(v.state, 5);
    EXPECT_EQ(byte_at(g, kP + kObjVisible), 0);
    EXPECT_EQ(byte_at(g, kExitDoneFlag), 0);
    for (int t = 0; t < 3; ++t) {
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.state, 5) << t;
        EXPECT_EQ(v.sub, 1) << t;
        EXPECT_EQ(byte_at(g, kExitDoneFlag), 1) << t;
        EXPECT_EQ(v.y, y) << t;
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// Walking into the wall: the walk's figures until the box's right edge would enter the
// wall's column; from then on the collision holds the integer x at the last position whose
// box stays clear of it, the walk goes on walking, and the wall's side bit shows in the
// frame's contact flags.
TEST_F(PlayerOnWholeStage, TheWallStopsTheWalk)
{
    constexpr i32 kX0 = 540;
    constexpr i32 kStopX = kStageWallLeft - 1 - kStageBoxHalfWidth;
    constexpr u8 kContactRightWall = 0x10;
    put_standing(g, kX0);
    bool stopped = false;
    for (n = 1; n <= 40; ++n) {
        const PlayerView v = run_player_frame(g, kPadRight);
        ASSERT_EQ(v.state, n < 6 ? kStateStep : kStateWalk) << n << ": " << text_of(v);
        ASSERT_EQ(v.y, kRestY) << n;
        if ((walked_x(kX0, n) >> 16) <= kStopX && !stopped) {
            ASSERT_EQ(v.x, walked_x(kX0, n)) << n;
            continue;
        }
        ASSERT_EQ(v.x >> 16, kStopX) << n << ": " << text_of(v);
        if (stopped) {
            ASSERT_NE(v.contact & kContactRightWall, 0) << n;
        }
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(bounds.stores, 0u);
}

// The dip in the floor: walking right across it and back, the down probe's centre point
// (4 pixels under the box, the player on the ground) finds the slope of the column under the
// box's centre each frame and stands the box's bottom on that column's surface. The surface
// depth of column c of each dip tile is the slope's own formula, so the integer y
// of every frame is the floor's standing height lowered by the depth under the integer x the
// walk leaves.
i32 dip_depth(i32 x)
{
    const i32 c = x & 15;
    switch ((x - kStageDipLeft) >> 4) {
    case 0: return (c + 1) / 4;    // 'd': 0 to 4
    case 1: return (c + 17) / 4;   // 'b': 4 to 8
    case 2: return (32 - c) / 4;   // 'a': 8 to 4
    case 3: return (16 - c) / 4;   // 'u': 4 to 0
    default: return 0;
    }
}

u8 dip_attr(i32 x)
{
    constexpr u8 kDip[] = {kStageFallTop, kStageFall, kStageRise, kStageRiseTop};
    return x >= kStageDipLeft && x <= kStageDipRight ? kDip[(x - kStageDipLeft) >> 4] : kStageSolid;
}

TEST_F(PlayerOnWholeStage, WalkingDownIntoTheDipAndBackUpFollowsTheSlopes)
{
    static_assert(kStageDipLeft == 400 && kStageDipRight == 463);
    constexpr i32 kX0 = 380, kTurnX = 472, kBackX = 390;
    put_standing(g, kX0);
    i32 x = kX0 << 16, deepest = 0;
    const auto check = [&](const PlayerView& v, u16 pad) {
        const i32 xi = x >> 16;
        ASSERT_EQ(v.x, x) << n << ": " << text_of(v);
        ASSERT_EQ(v.y, ((kRestY >> 16) + dip_depth(xi)) << 16) << n << " at x " << xi << ": " << text_of(v);
        ASSERT_EQ(v.vy, 0) << n;
        ASSERT_EQ(v.contact, kContactFloor) << n;
        ASSERT_EQ(v.flip, pad == kPadRight ? kFlipX : 0) << n;
        ASSERT_EQ(byte_at(g, kP + kObjVerticalProbe), dip_attr(xi)) << n << " at x " << xi;
        deepest = std::max(deepest, dip_depth(xi));
    };
    while ((x >> 16) < kTurnX) {
        const PlayerView v = next_frame(g, kPadRight, n);
        x = walked_x(kX0, n);
        ASSERT_EQ(v.state, n < 6 ? kStateStep : kStateWalk) << n;
        check(v, kPadRight);
        ASSERT_LT(n, 80);
    }
    EXPECT_EQ(n, 67) << "381 + 1.5 (n - 6) first reaches 472 at n = 67";
    // Left held while walking: the walk turns at once at the walk speed.
    while ((x >> 16) > kBackX) {
        const PlayerView v = next_frame(g, kPadLeft, n);
        x -= kWalkVx;
        ASSERT_EQ(v.state, kStateWalk) << n;
        check(v, kPadLeft);
        ASSERT_LT(n, 150);
    }
    EXPECT_EQ(deepest, 8) << "the dip's floor, half a tile under the floor's top";
    EXPECT_EQ(bounds.stores, 0u);
}

// Down held on the ladder's top tile: the stand hands over to the climb from above, which
// centres x on the column and sinks by its animation's parameters; a sink that takes the
// box's bottom 4 pixels past the top tile's row in one frame leaves the ground probe nothing
// to stand on. On its last entry the grab follows with down held, then the down-side climb at
// 1.25 pixels a frame until the floor stops the box, and the next frame stands.
TEST_F(PlayerOnWholeStage, ClimbingDownTheLadderFromThePlatform)
{
    constexpr i32 kColumnCentre = kStageLadderLeft + 8;
    constexpr i32 kPlatformRestY = kStagePlatformTop - 1 - kStageBoxHalfHeight;
    constexpr i32 kClimbVy = 0x14000;
    put_standing(g, kColumnCentre - 3);
    g.put_word(kP + kObjY, static_cast<u32>(kPlatformRestY) << 16);
    // The first sink puts the box's bottom on the ladder's first row under the top tile.
    constexpr u8 kSink = kStagePlatformTop + 16 - (kPlatformRestY + kStageBoxHalfHeight);
    static_assert(kSink == 17);
    ScriptModel on_top{{{0x00D0, 1, 0}, {0x00D1, 1, kSink}, {0x80D2, 1, 7}}};
    put_player_anim(g, 13, on_top.script);

    PlayerView v = next_frame(g, 0, n);
    ASSERT_EQ(v.state, kStateStand) << text_of(v);
    ASSERT_EQ(v.y >> 16, kPlatformRestY) << "on the ladder's top tile";
    ASSERT_EQ(byte_at(g, kP + kObjVerticalProbe), kStageLadderTop);
    v = next_frame(g, kPadDown, n);
    ASSERT_EQ(v.state, kStateLadderFromTop) << text_of(v);
    ASSERT_EQ(v.sub, 0);
    ASSERT_EQ(v.x, (kColumnCentre - 3) << 16) << "not centred before the state runs";

    i32 y = kPlatformRestY << 16;
    on_top.start();
    for (u32 t = 0;; ++t) {
        ASSERT_LT(t, on_top.script.size());
        on_top.step();
        y += on_top.param() << 16;
        v = next_frame(g, kPadDown, n);
        ASSERT_EQ(v.x, kColumnCentre << 16) << t << ": centred on the column";
        ASSERT_EQ(v.y, y) << t << ": " << text_of(v);
        if (on_top.last())
            break;
        ASSERT_EQ(v.state, kStateLadderFromTop) << t;
        ASSERT_EQ(v.sub, 1) << t;
        ASSERT_EQ(v.airborne, 0) << t;
    }
    EXPECT_EQ(v.state, kStateLadder) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.airborne, 1);
    EXPECT_EQ((y >> 16) - kPlatformRestY, kSink + 7);
    v = next_frame(g, kPadDown, n);
    EXPECT_EQ(v.state, kStateLadder) << text_of(v);
    EXPECT_EQ(v.sub, 2) << "the grab with down held: the down-side climb";
    EXPECT_EQ(v.y, y) << "the grab does not move";
    EXPECT_EQ(byte_at(g, kP + kPlayerOnLadder), 1);

    i32 k = 0;
    for (;;) {
        y += kClimbVy;
        ++k;
        v = next_frame(g, kPadDown, n);
        ASSERT_EQ(v.x, kColumnCentre << 16) << k;
        ASSERT_EQ(v.vy, -kClimbVy) << k;
        ASSERT_EQ(v.state, kStateLadder) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, 2) << k;
        if ((y >> 16) + kStageBoxHalfHeight >= kStageFloorTop)
            break;
        ASSERT_EQ(v.y, y) << k;
        ASSERT_LT(k, 80);
    }
    // 91 + 1.25 k first puts the bottom on the floor's row at k = 46.
    EXPECT_EQ(k, 46);
    EXPECT_EQ(v.y, kRestY | (y & 0xFFFF)) << "stopped on the floor, the fraction kept";
    EXPECT_EQ(byte_at(g, kP + kObjMapContact), kContactFloor);
    v = next_frame(g, kPadDown, n);
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.airborne, 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerOnLadder), 0);
    EXPECT_EQ(v.y >> 16, kRestY >> 16);
    EXPECT_EQ(bounds.stores, 0u);
}

// The screen's edges: the lethal check after the action handler empties the life on the
// first frame whose integer x is left of the camera's x less 8 or whose integer y is below
// the camera's y plus 272, unless the bottom protection byte is set; play ends in that frame.
// The walk left and the fall through the gap each cross one edge; the camera is put where the
// crossing comes on a frame whose figures the walk and the fall give.
struct ScreenEdgeCase {
    const char* what;
    i16 camera_x, camera_y;
    u8 bottom_guard;
    u16 pad;       // held from the start: the walk into the gap or to the left edge
    i32 x0;
    bool dies;
};

TEST_F(PlayerOnWholeStage, LeavingTheViewLeftOrBelowEndsPlay)
{
    const ScreenEdgeCase cases[] = {
        // 119 - 1.5 (n - 6): 90 at n = 25 (cam x - 8: safe), 89 at n = 26 (cam x - 9).
        {"left edge", 98, kStageCameraY, 0, kPadLeft, 120, true},
        {"left edge, the guard is for the bottom only", 98, kStageCameraY, 1, kPadLeft, 120, true},
        // The fall through the gap passes y 182 before the basin's floor.
        {"bottom edge", 0, 182 - 272, 0, kPadRight, 128, true},
        {"bottom edge guarded", 0, 182 - 272, 1, kPadRight, 128, false},
    };
    for (const ScreenEdgeCase& c : cases) {
        put_standing(g, c.x0);
        g.put_half(kLayerRecord0 + kLayerX, static_cast<u16>(c.camera_x));
        g.put_half(kLayerRecord0 + kLayerY, static_cast<u16>(c.camera_y));
        put_byte(g, kP + kPlayerProtectSource, c.bottom_guard);
        n = 0;
        bool died = false, fell = false;
        PlayerView v = player_view(g);
        while (n < 120 && !died) {
            fell = fell || v.state == kStateFall;
            v = next_frame(g, fell ? 0 : c.pad, n);
            const bool out = (v.x >> 16) < c.camera_x - 8 || ((v.y >> 16) > c.camera_y + 272 && c.bottom_guard == 0);
            ASSERT_EQ(v.life, out ? 0 : kPlayerLifeMax) << c.what << " " << n << ": " << text_of(v);
            ASSERT_EQ(v.top, out ? kTopDefeat : kTopPlay) << c.what << " " << n;
            if (c.pad == kPadLeft && !out) {
                ASSERT_EQ(v.x, walked_x(c.x0, n, -1)) << c.what << " " << n;
            }
            died = out;
        }
        EXPECT_EQ(died, c.dies) << c.what;
        if (c.pad == kPadLeft) {
            EXPECT_EQ(n, 26) << c.what;
            EXPECT_EQ(v.x, walked_x(c.x0, n, -1)) << c.what << ": the walk's frame ran before the check";
        }
        if (died) {
            EXPECT_EQ(v.state, 0) << c.what;
            EXPECT_EQ(byte_at(g, kP + kObjVisible), 0) << c.what;
        } else {
            EXPECT_EQ(v.state, kStateStand) << c.what << ": on the basin's floor, below the view";
            EXPECT_GT(v.y >> 16, c.camera_y + 272) << c.what;
        }
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// The award branch: on a stage whose awarded variant is not available yet, the choice
// leads to the exit jump, which runs the saved standing state with the second jump button:
// the press frame, the normal jump's 23 rising frames and the rise's end, then the fall's
// first frame turns vy negative and the award starts. It spawns for 234 frames with the
// player held where the jump left it, selects the variant with its gauge's high byte at 40
// on frame 214, then the landing step runs the saved fall onto the floor and the departure
// follows.
TEST_F(PlayerOnWholeStage, TheExitAwardJumpsAwardsAndLandsBeforeLeaving)
{
    constexpr i32 kCameraX = 100, kX0 = 220;
    constexpr u8 kStageNo = 2, kVariant = 5;
    put_standing(g, kX0);
    g.put_half(kLayerRecord0 + kLayerX, kCameraX);
    put_byte(g, kStageVars + kStage, kStageNo);
    put_byte(g, kStageVariantAwards + kStageNo - 1, kVariant);
    g.put_bytes(kVariantRecords, std::string(16 * kVariantRecordBytes, '\0'));
    put_byte(g, kSelectedVariant, 3);
    put_exit_steps(g);
    next_frame(g, 0, n);
    ASSERT_EQ(g.call(kPlayerToState4, {}), End::Returned);
    PlayerView v;
    do {
        v = next_frame(g, 0, n);
        ASSERT_LT(n, 60);
    } while (v.state != 2);
    v = next_frame(g, 0, n);
    ASSERT_EQ(v.state, 6) << "the award branch: " << text_of(v);
    EXPECT_EQ(byte_at(g, kSelectedVariant), 0);
    const i32 ground_y = v.y, at_x = v.x;

    i32 jump_frames = 0;
    do {
        v = next_frame(g, 0, n);
        ++jump_frames;
        ASSERT_LT(jump_frames, 40) << text_of(v);
    } while (v.state == 6);
    EXPECT_EQ(jump_frames, 1 + 23 + 1 + 1);
    EXPECT_EQ(v.state, 7);
    constexpr i32 kRise = 0x400F00 + (kJumpVy - 24 * kGravityAbove) - kGravityAbove;
    EXPECT_EQ(ground_y - v.y, kRise) << "the apex less the rise's end and one fall frame";
    EXPECT_EQ(v.x, at_x);
    const i32 held_y = v.y;
    for (i32 f = 1; f <= 234; ++f) {
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.y, held_y) << f;
        ASSERT_EQ(v.state, f < 234 ? 7 : 8) << f;
        ASSERT_EQ(byte_at(g, kSelectedVariant), f < 214 ? 0 : kVariant) << f;
    }
    EXPECT_EQ(byte_at(g, kVariantRecords + kVariantRecordBytes * kVariant + kVariantGauge + 1), 40);
    i32 land_frames = 0;
    do {
        v = next_frame(g, 0, n);
        ++land_frames;
        ASSERT_LT(land_frames, 40) << text_of(v);
    } while (v.state == 8);
    EXPECT_EQ(v.state, 3) << "the departure's pose: " << text_of(v);
    EXPECT_EQ(v.y >> 16, ground_y >> 16);
    EXPECT_EQ(v.x, at_x);
    EXPECT_EQ(bounds.stores, 0u);
}

// The drop, started as other game code starts it (`player_force_state19`, which takes its
// damage at once and leaves the landing's damage in the record) on a player standing in
// mid-air: the lead-in animation holds it in place to its end-marked entry, then it falls 8
// pixels a frame until the collision stops the box on the floor; the frame after, the landing
// takes its damage once and starts the landing animation, whose end stands the player with the
// blink running.
TEST_F(PlayerOnWholeStage, TheDropFallsAfterItsLeadInAndTakesItsDamageOnLanding)
{
    constexpr i32 kX0 = 100, kY0 = 100;
    constexpr u8 kDamage = 5, kLandingDamage = 11;
    constexpr u32 kLifeDropped = kPlayerLifeMax - kDamage;
    put_standing(g, kX0);
    g.put_word(kP + kObjY, static_cast<u32>(kY0) << 16);
    ScriptModel lead_in{{{0x04C0, 2, 0}, {0x84C1, 0, 0}}};
    ScriptModel landing{{{0x04E0, 2, 0}, {0x84E1, 0, 0}}};
    put_player_anim(g, 76, lead_in.script);
    put_player_anim(g, 78, landing.script);
    ASSERT_EQ(g.call(kPlayerForceState19, {kDamage, kLandingDamage}), End::Returned);
    ASSERT_EQ(byte_at(g, kP + kPlayerState), 19);
    ASSERT_EQ(byte_at(g, kP + kObjLife), kLifeDropped);

    PlayerView v;
    lead_in.start();
    for (;;) {
        lead_in.step();
        v = next_frame(g, kPadRight, n);
        if (lead_in.last())
            break;
        ASSERT_EQ(v.state, 19) << n << ": " << text_of(v);
        ASSERT_EQ(v.sub, 1) << n;
        ASSERT_EQ(v.airborne, 1) << n;
        ASSERT_EQ(v.y, kY0 << 16) << n << ": held in place";
        ASSERT_EQ(v.x, kX0 << 16) << n << ": the drop reads no pad";
    }
    EXPECT_EQ(n, 2);
    i32 y = kY0 << 16;
    for (;;) {
        y += 0x80000;
        if ((y >> 16) + kStageBoxHalfHeight >= kStageFloorTop)
            break;
        ASSERT_EQ(v.state, 19) << n;
        ASSERT_EQ(v.y, y) << n << ": " << text_of(v);
        ASSERT_EQ(v.vy, -0x80000) << n;
        ASSERT_EQ(v.x, kX0 << 16) << n;
        v = next_frame(g, 0, n);
        ASSERT_LT(n, 20);
    }
    // 112 + 8 k first reaches the floor's row at k = 6: stopped on it, with floor contact.
    EXPECT_EQ(n, 2 + 5);
    EXPECT_EQ(v.y, kRestY) << text_of(v);
    EXPECT_EQ(byte_at(g, kP + kObjMapContact), kContactFloor);
    EXPECT_EQ(v.life, kLifeDropped);
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, 19) << text_of(v);
    EXPECT_EQ(v.airborne, 0) << "landed";
    EXPECT_EQ(v.life, kLifeDropped - kLandingDamage);
    EXPECT_EQ(v.y, kRestY);
    landing.start();
    for (;;) {
        landing.step();
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.life, kLifeDropped - kLandingDamage) << n << ": the landing's damage taken once";
        if (landing.last())
            break;
        ASSERT_EQ(v.state, 19) << n;
    }
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerHitFlag), 1);
    EXPECT_EQ(byte_at(g, kP + kPlayerBlinkTimer), 89) << "90, its first count in that same frame";
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateStand);
    EXPECT_EQ(v.sub, 1);
    EXPECT_EQ(v.y, kRestY);
    EXPECT_EQ(bounds.stores, 0u);
}

// The throw, started by `player_force_state26` with a speed of 3 pixels a frame: the player
// flies along x on the floor until the wall's column holds the box's right edge, which sets
// the side contact; the next frame faces the throw's way, takes the damage and starts the
// hurt, whose knock-back and getting up end standing.
TEST_F(PlayerOnWholeStage, TheThrowFliesIntoTheWallAndHurts)
{
    constexpr i32 kX0 = 540, kStopX = kStageWallLeft - 1 - kStageBoxHalfWidth;
    constexpr u8 kDamage = 9;
    put_standing(g, kX0);
    put_byte(g, kP + kObjFlip, 0);
    ASSERT_EQ(g.call(kPlayerForceState26, {0x0300, kDamage, 0}), End::Returned);
    EXPECT_EQ(g.r[2], 1u);
    ASSERT_EQ(static_cast<i32>(g.word(kP + kObjVx)), 0x30000);
    PlayerView v;
    i32 x = kX0 << 16;
    for (;;) {
        x += 0x30000;
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.state, 26) << n << ": " << text_of(v);
        ASSERT_EQ(v.sub, 1) << n;
        ASSERT_EQ(v.y, kRestY) << n;
        if ((x >> 16) > kStopX)
            break;
        ASSERT_EQ(v.x, x) << n;
        ASSERT_EQ(v.contact & 0x30, 0) << n;
        ASSERT_LT(n, 30);
    }
    // 540 + 3 k first passes 569 at k = 10.
    EXPECT_EQ(n, 10);
    EXPECT_EQ(v.x >> 16, kStopX) << text_of(v);
    EXPECT_EQ(byte_at(g, kP + kObjMapContact), kContactFloor | kContactPushedLeft);
    const i32 hit_x = v.x;
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateHurt) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.flip, kFlipX) << "pushed left: facing right";
    EXPECT_EQ(v.x, hit_x) << "no motion on the hit frame";
    EXPECT_EQ(v.life, kPlayerLifeMax - kDamage);
    for (int t = 0; t < 12 && v.state != kStateStand; ++t) {
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.life, kPlayerLifeMax - kDamage) << t;
        ASSERT_LE(v.x, hit_x) << t << ": knocked back away from the wall";
    }
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.y, kRestY);
    EXPECT_EQ(bounds.stores, 0u);
}

// The scripted walk, started by `player_force_state` with a target to the right and a facing
// for the end: the walk state runs the saved standing state with right held, so the saved
// state steps and walks by the walk's own figures (the press counted as new, the held word
// saved being 0); the first frame whose integer x is not left of the target ends the walk on
// the target (the fraction kept) facing the given way. The hold then runs the saved state
// without input: it stops walking and the settled flag rises. The release restores the saved
// state, which stands.
TEST_F(PlayerOnWholeStage, TheScriptedWalkReachesItsTargetHoldsAndIsReleased)
{
    constexpr i32 kX0 = 48, kTarget = 89;
    put_standing(g, kX0);
    next_frame(g, 0, n);
    ASSERT_EQ(g.call(kPlayerForceState, {kTarget, 0}), End::Returned);
    ASSERT_EQ(byte_at(g, kP + kPlayerState), kStateScriptWalk);
    ASSERT_EQ(byte_at(g, kP + kPlayerSavedState), kStateStand);
    PlayerView v;
    i32 k = 0;
    do {
        ++k;
        v = next_frame(g, 0, n);
        ASSERT_LT(k, 60);
        if ((walked_x(kX0, k) >> 16) >= kTarget)
            break;
        ASSERT_EQ(v.state, kStateScriptWalk) << k << ": " << text_of(v);
        ASSERT_EQ(v.x, walked_x(kX0, k)) << k;
        ASSERT_EQ(byte_at(g, kP + kPlayerSavedState), k < 6 ? kStateStep : kStateWalk) << k;
        ASSERT_EQ(v.flip, kFlipX) << k << ": the saved walk faces its way";
        ASSERT_EQ(byte_at(g, kP + kPlayerSettled), 0) << k;
    } while (true);
    // 49 + 1.5 (k - 6) is 89.5 at k = 33.
    EXPECT_EQ(k, 33);
    EXPECT_EQ(v.state, kStateScriptHold) << text_of(v);
    EXPECT_EQ(v.x, (kTarget << 16) | 0x8000) << "on the target, the fraction kept";
    EXPECT_EQ(v.flip, 0) << "the given facing";
    for (int t = 0; t < 3; ++t) {
        v = next_frame(g, kPadRight, n);
        EXPECT_EQ(v.state, kStateScriptHold) << t << ": the pad is not the player's";
        EXPECT_EQ(v.x, (kTarget << 16) | 0x8000) << t;
        EXPECT_EQ(v.vx, 0) << t;
        EXPECT_EQ(v.flip, 0) << t;
        EXPECT_EQ(byte_at(g, kP + kPlayerSavedState), kStateStand) << t;
        EXPECT_EQ(byte_at(g, kP + kPlayerSettled), 1) << t;
    }
    ASSERT_EQ(g.call(kPlayerRelease, {}), End::Returned);
    EXPECT_EQ(byte_at(g, kP + kPlayerState), kStateStand);
    EXPECT_EQ(byte_at(g, kP + kPlayerSettled), 0);
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.y, kRestY);
    v = next_frame(g, kPadLeft, n);
    EXPECT_EQ(v.state, kStateWalk) << "the pad is the player's again, the re-walk window open";
    EXPECT_EQ(bounds.stores, 0u);
}

// The scripted jump, started by `player_force_state17`: its first frame makes the saved state
// the jump and runs it with a jump button held, so the jump's figures follow (23 rising
// frames, the rise's end, the fall, the stop on the floor); the frame after the stop, the
// saved fall lands and the landing bit hands the script to the hold. The release restores the
// saved landing, which stands at its animation's end.
TEST_F(PlayerOnWholeStage, TheScriptedJumpRisesLandsAndHolds)
{
    put_standing(g, 48);
    next_frame(g, 0, n);
    ASSERT_EQ(g.call(kPlayerForceState17, {kFlipX}), End::Returned);
    ASSERT_EQ(byte_at(g, kP + kPlayerState), 17);
    PlayerView v;
    i32 want_y = kRestY, want_vy = kJumpVy;
    for (i32 k = 1; k <= 23; ++k) {
        v = next_frame(g, 0, n);
        want_vy -= kGravityAbove;
        want_y -= want_vy;
        ASSERT_EQ(v.state, 17) << k << ": " << text_of(v);
        ASSERT_EQ(byte_at(g, kP + kPlayerSavedState), kStateJump) << k;
        ASSERT_EQ(v.y, want_y) << k;
        ASSERT_EQ(v.vy, want_vy) << k;
    }
    EXPECT_EQ(kRestY - v.y, 0x400F00) << "the jump's apex";
    // The rise's end, 22 falling frames and the stop on the floor.
    for (i32 t = 0; t < 24; ++t) {
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.state, 17) << t << ": " << text_of(v);
        ASSERT_EQ(byte_at(g, kP + kPlayerSavedState), kStateFall) << t;
    }
    EXPECT_EQ(v.y >> 16, kRestY >> 16) << "stopped on the floor";
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateScriptHold) << text_of(v);
    EXPECT_EQ(byte_at(g, kP + kPlayerSavedState), kStateLand);
    EXPECT_EQ(v.flip, kFlipX);
    ASSERT_EQ(g.call(kPlayerRelease, {}), End::Returned);
    for (u32 t = 0; t < kStageAnimTicks; ++t) {
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.state, kStateLand) << t << ": " << text_of(v);
    }
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateStand) << text_of(v);
    EXPECT_EQ(v.y >> 16, kRestY >> 16);
    EXPECT_EQ(bounds.stores, 0u);
}

// Entries that hold the player where it is until other game code lets it go: the scripted
// hold (`player_force_state` at the player's own x), the pose (`player_try_state15`) and the
// scripted pose (`player_force_state25`). While held, the pad does nothing, the position
// stays, the facing is the entry's; the sub-state cue (`player_held_substate2`) reaches only
// the pose, which plays it for one frame. Each way back hands the player to the states the
// table gives: the pose's release drops it into the fall (its own set-up left the box in the
// air for the collision's exact probe, so three falling frames pass before the floor stops it),
// then the landing pose and the stand.
struct HeldCase {
    const char* what;
    u32 entry;
    std::vector<u32> args;
    u8 state, sub, airborne, flip;
    u32 way_back;
    std::vector<u8> after;  // the action state of each frame after the way back
};

TEST_F(PlayerOnWholeStage, AHoldingEntryKeepsThePlayerUntilItsWayBack)
{
    constexpr i32 kX0 = 100;
    constexpr u32 kPoseAnim = 20;
    const HeldCase cases[] = {
        {"scripted hold", kPlayerForceState, {kX0, 0}, kStateScriptHold, 0, 0, 0, kPlayerRelease, {kStateStand}},
        {"pose", kPlayerTryState15, {}, kStatePose, 0, 1, kFlipX, kPlayerReleaseHold,
         {kStateFall, kStateFall, kStateFall, kStateLand, kStateLand, kStateLand, kStateLand, kStateStand}},
        {"scripted pose", kPlayerForceState25, {kPoseAnim, 0}, 25, 1, 0, 0, kPlayerRelease, {kStateStand}},
    };
    for (const HeldCase& c : cases) {
        put_standing(g, kX0);
        next_frame(g, 0, n);
        ASSERT_EQ(call_with(g, c.entry, c.args), End::Returned) << c.what;
        ASSERT_EQ(byte_at(g, kP + kPlayerState), c.state) << c.what;
        for (int t = 0; t < 8; ++t) {
            if (t == 4) {
                ASSERT_EQ(g.call(kPlayerHeldSubstate2, {}), End::Returned);
                EXPECT_EQ(byte_at(g, kP + kPlayerSubState), c.state == kStatePose ? 2 : c.sub) << c.what;
            }
            const PlayerView v = next_frame(g, t % 2 ? kPadRight : kPadLeft | kJumpButton, n);
            EXPECT_EQ(v.state, c.state) << c.what << " " << t << ": " << text_of(v);
            EXPECT_EQ(v.sub, c.sub) << c.what << " " << t << ": the cue played and spent";
            EXPECT_EQ(v.x, kX0 << 16) << c.what << " " << t;
            EXPECT_EQ(v.y, kRestY) << c.what << " " << t;
            EXPECT_EQ(v.airborne, c.airborne) << c.what << " " << t;
            EXPECT_EQ(v.flip, c.flip) << c.what << " " << t;
            EXPECT_EQ(v.life, kPlayerLifeMax) << c.what << " " << t;
        }
        ASSERT_EQ(g.call(c.way_back, {}), End::Returned) << c.what;
        for (size_t t = 0; t < c.after.size(); ++t) {
            const PlayerView v = next_frame(g, 0, n);
            EXPECT_EQ(v.state, c.after[t]) << c.what << " " << t << ": " << text_of(v);
            EXPECT_EQ(v.y >> 16, kRestY >> 16) << c.what << " " << t;
            EXPECT_EQ(v.x, kX0 << 16) << c.what << " " << t;
        }
        const PlayerView v = next_frame(g, kPadRight, n);
        EXPECT_EQ(v.state, kStateStep) << c.what << ": the pad is the player's again";
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// Free movement, started by `player_force_state18`: facing right whatever the way, no gravity,
// each axis gaining a quarter pixel a frame toward its held direction until 2 pixels a frame
// and braking by the same step with the direction let go. Cleared (`player_clear_state`), the
// player stands in the air, the fall test drops it and it lands on the floor.
TEST_F(PlayerOnWholeStage, FreeMovementAcceleratesBrakesAndIsClearedIntoAFall)
{
    constexpr i32 kX0 = 100, kStep = 0x4000, kMost = 0x20000;
    put_standing(g, kX0);
    put_byte(g, kP + kObjFlip, 0);
    next_frame(g, 0, n);
    ASSERT_EQ(g.call(kPlayerForceState18, {}), End::Returned);
    ASSERT_EQ(byte_at(g, kP + kPlayerState), kStateFreeMove);
    // One axis of the step: the acceleration toward `dir` (1, -1, or 0 to brake), dropped at
    // the cap.
    const auto axis = [&](i32& v, i32 dir) {
        i32 a = dir != 0 ? dir * kStep : v > 0 ? -kStep : v < 0 ? kStep : 0;
        if ((a > 0 && v > kMost - 1) || (a < 0 && v <= -kMost))
            a = 0;
        v += a;
    };
    i32 x = kX0 << 16, y = kRestY, vx = 0, vy = 0;
    for (int t = 0; t < 24; ++t) {
        const bool held = t < 12;
        axis(vx, held ? -1 : 0);
        axis(vy, held ? 1 : 0);
        x += vx;
        y -= vy;
        const PlayerView v = next_frame(g, held ? kPadUp | kPadLeft : 0, n);
        ASSERT_EQ(v.state, kStateFreeMove) << t << ": " << text_of(v);
        ASSERT_EQ(v.vx, vx) << t;
        ASSERT_EQ(v.vy, vy) << t;
        ASSERT_EQ(v.x, x) << t;
        ASSERT_EQ(v.y, y) << t;
        ASSERT_EQ(v.flip, kFlipX) << t << ": facing right moving left";
        ASSERT_EQ(v.airborne, 1) << t;
    }
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    // 8 frames to the cap (9 pixels), 4 at it, 8 braking (7 pixels): 24 pixels each way.
    EXPECT_EQ(x, (kX0 - 24) << 16);
    EXPECT_EQ(y, kRestY - (24 << 16));
    ASSERT_EQ(g.call(kPlayerClearState, {}), End::Returned);
    PlayerView v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, kStateFall) << "standing on nothing: " << text_of(v);
    ASSERT_NO_FATAL_FAILURE(on_to_the_landing(v));
    EXPECT_EQ(v.x, (kX0 - 24) << 16);
    EXPECT_EQ(bounds.stores, 0u);
}

// States the selected variant starts from fire button 0x10 on the floor, through the
// variant handlers of the game's table: the strike (variant 1 while its projectile lives, an
// empty gauge), the action animation (variant 7, a kind-10 record), the volley (variant 9,
// a kind-13 record on frames 1, 9, ..., 65 of its 80) and the grapple's line (variant 3, a
// kind-11 record). The press frame's shot test sets the state; the strike and the action end
// on their animation's last entry (the entry the stage's two-entry scripts reach after their
// first entry's ticks), the volley when its 80-frame countdown runs out, the grapple on the
// ground when the line's own behaviour reports it gone (the test clears the status as it
// would), each standing where it started; the paid gauges are the gauge less the cost.
struct VariantStateCase {
    const char* what;
    u8 variant;
    u16 gauge, cost;
    u8 live;
    u8 state, sub_at_press, sub;
    u32 frames;          // in the state after the press frame, before the frame that stands
    u8 kind;             // second-pool records the state leaves in use, of this kind
    u32 records;
    u16 gauge_after;
    bool line;           // the grapple's line out until the frames are done
};

u32 in_use_of_kind(const GameMachine& g, u8 kind)
{
    u32 count = 0;
    for (u32 i = 0; i < kPoolP2.records; ++i) {
        const u32 rec = record_of(kPoolP2, i);
        count += byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kind ? 1 : 0;
    }
    return count;
}

TEST_F(PlayerOnWholeStage, AVariantStartsItsStateFromTheFireButton)
{
    constexpr i32 kX0 = 100;
    const VariantStateCase cases[] = {
        {"strike", 1, 0, 3, 1, kStateStrike, 0, 1, kStageAnimTicks - 1, 0, 0, 0, false},
        {"action animation", 7, 10, 4, 0, kStateAction, 0, 0, kStageAnimTicks - 1, 10, 1, 6, false},
        {"volley", 9, 10, 4, 0, kStateVolley, 0, 1, 79, 13, 9, 6, false},
        {"grapple line on the ground", 3, 10, 4, 0, kStateGrapple, 0, 0, 6, 11, 1, 6, true},
    };
    for (const VariantStateCase& c : cases) {
        put_standing(g, kX0);
        put_variant_handlers(g);
        g.put_word(kVariantCostTablePtr, kVariantCosts);
        g.put_half(kVariantCosts + 2 * c.variant, c.cost);
        g.put_bytes(kVariantRecords, std::string(kVariantRecordBytes * kVariantCount, '\0'));
        g.put_half(kVariantRecords + kVariantRecordBytes * c.variant + kVariantGauge, c.gauge);
        g.put_bytes(kVariantLiveCounts, std::string(kVariantCount, '\0'));
        put_byte(g, kVariantLiveCounts + c.variant, c.live);
        put_byte(g, kSelectedVariant, c.variant);
        for (u32 i = 0; i < kPoolP2.records; ++i)
            g.put_bytes(record_of(kPoolP2, i), std::string(kPoolP2.record_bytes, '\0'));
        next_frame(g, 0, n);
        PlayerView v = next_frame(g, kPadFireB, n);
        EXPECT_EQ(v.state, c.state) << c.what << ": " << text_of(v);
        EXPECT_EQ(v.sub, c.sub_at_press) << c.what;
        EXPECT_EQ(g.half(kVariantRecords + kVariantRecordBytes * c.variant + kVariantGauge), c.gauge_after) << c.what;
        for (u32 t = 0; t < c.frames; ++t) {
            v = next_frame(g, t == 0 ? kPadFireB : 0, n);
            ASSERT_EQ(v.state, c.state) << c.what << " " << t << ": " << text_of(v);
            ASSERT_EQ(v.sub, c.sub) << c.what << " " << t;
            ASSERT_EQ(v.x, kX0 << 16) << c.what << " " << t;
            ASSERT_EQ(v.y, kRestY) << c.what << " " << t;
            ASSERT_EQ(byte_at(g, kP + kPlayerGrapple), c.line ? 1 : 0) << c.what << " " << t;
        }
        put_byte(g, kP + kPlayerGrapple, 0);
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.state, kStateStand) << c.what << ": " << text_of(v);
        EXPECT_EQ(v.sub, 0) << c.what;
        EXPECT_EQ(v.x, kX0 << 16) << c.what;
        EXPECT_EQ(v.y, kRestY) << c.what;
        EXPECT_EQ(v.life, kPlayerLifeMax) << c.what;
        if (c.kind != 0) {
            EXPECT_EQ(in_use_of_kind(g, c.kind), c.records) << c.what;
        }
        v = next_frame(g, 0, n);
        EXPECT_EQ(v.state, kStateStand) << c.what << ": it stays";
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// The timed mode, started as the stage starts it: the stand touches the fixed object (in use,
// kind 0, its byte +4 set, the hit boxes overlapping), which hands the player to the mode's
// entry; the entry's frame starts the mode with 40 energy, then the mode's stand drives with
// the facing held at 1/8 pixel a frame more each frame (no gravity, the floor under it). Up with
// a new jump press leaves the mode for the ordinary jump, whose rise and fall end on the floor.
TEST_F(PlayerOnWholeStage, TheFixedObjectStartsTheTimedModeAndUpWithAJumpLeavesIt)
{
    constexpr i32 kX0 = 60, kDrive = 0x2000;
    put_standing(g, kX0);
    put_byte(g, kTimedModeActive, 0);
    const u32 box = 0x80151000;
    g.put_bytes(box, probe_box_bytes(8, 8, 0, 0, 2));
    g.put_bytes(kObjFixed96, std::string(kObjFixed96Bytes, '\0'));
    put_byte(g, kObjFixed96 + kObjByte4, 1);
    g.put_word(kObjFixed96 + kObjHitbox, box);
    g.put_half(kObjFixed96 + kObjXPixel, kX0 + 10);
    g.put_half(kObjFixed96 + kObjYPixel, kRestY >> 16);
    // A frame for the update's box selection to give the player its hit box, then the object.
    PlayerView v = next_frame(g, 0, n);
    ASSERT_EQ(v.state, kStateStand);
    put_byte(g, kObjFixed96 + kObjInUse, 1);
    v = next_frame(g, 0, n);
    EXPECT_EQ(v.state, 23) << "the fixed object's contact: " << text_of(v);
    put_byte(g, kObjFixed96 + kObjInUse, 0);
    v = next_frame(g, kPadRight, n);
    EXPECT_EQ(v.state, kStateTimed) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(byte_at(g, kTimedModeActive), 1);
    EXPECT_EQ(byte_at(g, kTimedModeEnergy), 40);
    EXPECT_EQ(byte_at(g, kP + kPlayerAltLife), 1);
    EXPECT_EQ(v.x, kX0 << 16) << "the entry's frame does not move";

    i32 x = kX0 << 16, vx = 0;
    for (i32 k = 1; k <= 20; ++k) {
        vx += kDrive;
        x += vx;
        v = next_frame(g, kPadRight, n);
        ASSERT_EQ(v.state, kStateTimed) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, 0) << k;
        ASSERT_EQ(v.vx, vx) << k;
        ASSERT_EQ(v.x, x) << k;
        ASSERT_EQ(v.y, kRestY) << k;
        ASSERT_EQ(v.life, kPlayerLifeMax) << k;
    }
    // 1/8 (1 + ... + 20) = 26.25 pixels.
    EXPECT_EQ(x, (kX0 << 16) + 0x1A4000);
    v = next_frame(g, kPadUp | kJumpButton, n);
    EXPECT_EQ(v.state, kStateJump) << "out of the mode: " << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.vy, 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerAltLife), 0);
    v = next_frame(g, kJumpButton, n);
    EXPECT_EQ(v.state, kStateJump) << text_of(v);
    EXPECT_EQ(v.vy, kJumpVy - kGravityAbove) << "the ordinary jump's launch";
    ASSERT_NO_FATAL_FAILURE(on_to_the_landing(v, kJumpButton));
    EXPECT_EQ(bounds.stores, 0u);
}

// A shot fired on the ladder: the shot test faces the pad's way, fires a normal projectile
// from the player's position and, on the ladder without a grapple, hands the climb to the
// ladder hold, which keeps x on the column and counts the firing pose's 12 frames down; on the
// twelfth the grab runs again on the next frame and the climb goes on at its rate.
TEST_F(PlayerOnWholeStage, AShotOnTheLadderHoldsTheClimbForTheFiringPose)
{
    constexpr i32 kColumnCentre = kStageLadderLeft + 8, kClimbVy = 0x14000;
    put_standing(g, kColumnCentre - 2);
    for (u32 i = 0; i < kPoolP2.records; ++i)
        g.put_bytes(record_of(kPoolP2, i), std::string(kPoolP2.record_bytes, '\0'));
    g.put_bytes(kVariantLiveCounts, std::string(kVariantCount, '\0'));
    put_byte(g, kSelectedVariant, 0);
    // A charge limit the one frame's hold stays far below, so the release fires nothing.
    put_byte(g, kVariantChargeLimits, 60);
    next_frame(g, 0, n);
    PlayerView v = next_frame(g, kPadUp, n);
    ASSERT_EQ(v.state, kStateLadder) << text_of(v);
    i32 y = kRestY;
    for (int k = 0; k < 5; ++k) {
        v = next_frame(g, kPadUp, n);
        y -= k == 0 ? 0 : kClimbVy;
        ASSERT_EQ(v.state, kStateLadder) << k << ": " << text_of(v);
        ASSERT_EQ(v.y, y) << k;
    }
    // The shot frame climbs, then fires facing left (left held on the ladder).
    y -= kClimbVy;
    v = next_frame(g, kPadUp | kPadLeft | kPadFireA, n);
    EXPECT_EQ(v.state, kStateLadderHold) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.flip, 0) << "faced the pad's way";
    EXPECT_EQ(byte_at(g, kP + kPlayerAnimLock), 1);
    EXPECT_EQ(byte_at(g, kVariantLiveCounts), 1);
    u32 shots = 0;
    for (u32 i = 0; i < kPoolP2.records; ++i) {
        const u32 rec = record_of(kPoolP2, i);
        if (byte_at(g, rec + kObjInUse) == 0)
            continue;
        ++shots;
        EXPECT_EQ(byte_at(g, rec + kObjKind), 0);
        EXPECT_EQ(byte_at(g, rec + kObjFlip), 0);
        EXPECT_EQ(g.half(rec + kObjXPixel), kColumnCentre);
        EXPECT_EQ(g.half(rec + kObjYPixel), static_cast<u16>(y >> 16));
    }
    EXPECT_EQ(shots, 1u);
    EXPECT_EQ(byte_at(g, kP + kPlayerCharge), 1) << "one frame of the button's charge";
    for (u32 left = 11;; --left) {
        v = next_frame(g, kPadUp, n);
        EXPECT_EQ(v.x, kColumnCentre << 16) << left;
        EXPECT_EQ(v.y, y) << left << ": held while the pose runs";
        EXPECT_EQ(byte_at(g, kP + kPlayerAnimLockCount), left) << left;
        if (left == 0)
            break;
        EXPECT_EQ(v.state, kStateLadderHold) << left << ": " << text_of(v);
    }
    EXPECT_EQ(v.state, kStateLadder) << text_of(v);
    EXPECT_EQ(v.sub, 0) << "the grab next";
    EXPECT_EQ(byte_at(g, kP + kPlayerAnimLock), 0);
    v = next_frame(g, kPadUp, n);
    EXPECT_EQ(v.state, kStateLadder);
    EXPECT_EQ(v.sub, 1);
    EXPECT_EQ(v.y, y);
    for (int k = 0; k < 3; ++k) {
        y -= kClimbVy;
        v = next_frame(g, kPadUp, n);
        EXPECT_EQ(v.y, y) << k << ": climbing on";
        EXPECT_EQ(v.state, kStateLadder) << k;
    }
    EXPECT_EQ(bounds.stores, 0u);
}

// The grapple thrown during a jump (variant 3 from fire button 0x10 while rising) carries the
// rise on in the grapple state; when the line's behaviour reports a catch 40 pixels straight
// above the player (the test writes the status and the anchor as it would), the swing starts
// at that distance with no easing from straight below (direction 128), steps 3 a frame toward
// the far horizontal on the facing side, holding the player on the circle round the anchor,
// and ends on the first frame past it (22 frames from 128) in a fall with 2 pixels a frame
// upward; the fall ends on the floor.
TEST_F(PlayerOnWholeStage, TheGrappleCaughtInAJumpSwingsAndLetsGoIntoAFall)
{
    constexpr i32 kX0 = 60, kRadius = 40;
    constexpr u8 kVariant = 3;
    put_standing(g, kX0);
    put_quarter_sine(g);
    put_variant_handlers(g);
    for (u32 i = 0; i < 16; ++i)
        put_byte(g, kPlayerSwingAnims + i, 43);
    put_byte(g, kVariantChargeLimits, 60);
    g.put_word(kVariantCostTablePtr, kVariantCosts);
    g.put_half(kVariantCosts + 2 * kVariant, 4);
    g.put_bytes(kVariantRecords, std::string(kVariantRecordBytes * kVariantCount, '\0'));
    g.put_half(kVariantRecords + kVariantRecordBytes * kVariant + kVariantGauge, 10);
    put_byte(g, kSelectedVariant, kVariant);
    for (u32 i = 0; i < kPoolP2.records; ++i)
        g.put_bytes(record_of(kPoolP2, i), std::string(kPoolP2.record_bytes, '\0'));
    next_frame(g, 0, n);
    PlayerView v = next_frame(g, kJumpButton, n);
    ASSERT_EQ(v.state, kStateJump);
    for (int k = 0; k < 5; ++k)
        v = next_frame(g, kJumpButton, n);
    ASSERT_EQ(v.state, kStateJump) << text_of(v);
    v = next_frame(g, kJumpButton | kPadFireB, n);
    ASSERT_EQ(v.state, kStateGrapple) << "the line thrown: " << text_of(v);
    ASSERT_EQ(v.sub, 1) << "from the jump: the rise";
    EXPECT_EQ(in_use_of_kind(g, 11), 1u);
    EXPECT_EQ(byte_at(g, kP + kPlayerGrapple), 1);
    i32 y = v.y, vy = v.vy;
    for (int k = 0; k < 3; ++k) {
        vy -= kGravityAbove;
        y -= vy;
        v = next_frame(g, kJumpButton, n);
        ASSERT_EQ(v.state, kStateGrapple) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, 1) << k;
        ASSERT_EQ(v.y, y) << k << ": the rise goes on";
        ASSERT_EQ(v.vy, vy) << k;
    }
    const i32 ax = v.x >> 16, ay = (v.y >> 16) - kRadius;
    g.put_half(kP + kPlayerAnchorX, static_cast<u16>(ax));
    g.put_half(kP + kPlayerAnchorY, static_cast<u16>(ay));
    put_byte(g, kP + kPlayerGrapple, kGrappleCaught);

    i32 px = ax, py = ay + kRadius;
    for (i32 k = 1;; ++k) {
        ASSERT_LT(k, 40);
        v = next_frame(g, 0, n);
        const i32 dir = 128 - 3 * k, p = 256 - dir;
        if (p > 192) {
            EXPECT_EQ(k, 22);
            break;
        }
        ASSERT_EQ(v.state, kStateGrapple) << k << ": " << text_of(v);
        ASSERT_EQ(v.sub, kGrappleSwinging) << k;
        ASSERT_EQ(byte_at(g, kP + kPlayerTimer), dir) << k;
        ASSERT_EQ(static_cast<i32>(g.word(kP + kObjAx)), kRadius << 16) << k << ": the catch's distance, no easing";
        const i32 x = v.x >> 16, yy = v.y >> 16, d2 = (x - ax) * (x - ax) + (yy - ay) * (yy - ay);
        ASSERT_GE(d2, (kRadius - 2) * (kRadius - 2)) << k << ": on the circle at (" << x << ", " << yy << ")";
        ASSERT_LE(d2, (kRadius + 1) * (kRadius + 1)) << k << ": on the circle at (" << x << ", " << yy << ")";
        ASSERT_GE(x, px) << k << ": toward the facing side";
        ASSERT_LE(yy, py) << k << ": and up";
        px = x;
        py = yy;
    }
    EXPECT_EQ(v.state, kStateFall) << text_of(v);
    EXPECT_EQ(v.sub, 0);
    EXPECT_EQ(v.vy, 0x20000);
    EXPECT_EQ(v.airborne, 1);
    EXPECT_EQ(byte_at(g, kP + kPlayerGrapple), 0);
    EXPECT_GE(px, ax + kRadius - 2) << "let go at the far horizontal";
    ASSERT_NO_FATAL_FAILURE(on_to_the_landing(v));
    EXPECT_EQ(bounds.stores, 0u);
}

} // namespace
