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
};

// Where the walk from pixel x0 with a direction held is after n frames: one frame to see
// the press, five of the start (the first nudging one pixel), then the walk speed.
i32 walked_x(i32 x0, i32 n)
{
    return n == 1 ? x0 << 16 : n <= 6 ? (x0 + 1) << 16 : ((x0 + 1) << 16) + kWalkVx * (n - 6);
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
    constexpr i32 kX0 = 128;
    put_standing(g, kX0);
    PlayerView v;
    do {
        v = next_frame(g, kPadRight, n);
        ASSERT_LT(n, 40) << text_of(v);
    } while (v.state != kStateFall);
    // Released, falling until the frame that starts below the surface line.
    do {
        v = next_frame(g, 0, n);
        ASSERT_EQ(v.state, kStateFall) << n;
    } while ((v.y >> 16) <= kStageSurfaceLine);
    // This frame's fall step moves at half gravity; the stroke then sets the swim's speeds.
    constexpr u16 kJumpButton = 0x20;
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

} // namespace
