// The grapple state: the swing's start (the radius from the distance, the easing to 64 pixels,
// the angle from the anchor toward the player, nothing restarted while swinging), the sub-states
// that carry on an ordinary state and hand it back once the line is gone (the calls in their
// order, the states and animations they hand back with), and the swing frame by frame on both
// facings against the test's own table of positions from the swing's constants. The rising,
// falling, free-move and swim steps are other areas' routines: doubles stand in for them and
// report what the case says (the rise over, a landing), which is what the sub-states' changes
// then depend on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Indexed by the swing position plus 8, over 16, so each entry covers 16 units centred on a
// multiple of 16: position 72 gives 80 / 16 = 5, animation 44. The first five entries are alike
// because a swing starts at position 64, index 4. Positions from 248 up would index past the end,
// but a swing stops soon after 192.
constexpr u8 kSwingAnims[16] = {43, 43, 43, 43, 43, 44, 45, 46, 47, 48, 49, 50, 51, 51, 51, 51};

// A velocity component as obj_set_velocity_dir makes it from a speed and a direction over that
// table: the entry at the direction's index in its quarter, times the speed over 128, negative
// in the second half turn.
i32 component(u32 speed, u32 dir)
{
    // Bits 0-5 are the place in the quarter, bit 6 says the quarter runs backwards and bit 7 gives
    // the sign. Higher bits are ignored, so callers may pass angle + 64 without wrapping it.
    const u32 i = dir & 63;
    // The mirrored quarters read at 64 - i, so the table must have an entry 64: direction 64 has i
    // = 0 and reads entry 64, the peak, while direction 0 reads entry 0.
    const u32 m = (quarter_sine_entry((dir & 0x40) != 0 ? 64 - i : i) * (speed & 0xFFFF)) >> 7;
    return static_cast<i32>((dir & 0x80) != 0 ? 0u - m : m);
}

void put_tables(GameMachine& g)
{
    put_grapple_substates(g);
    // The routine reads its animation numbers from the machine's memory, so the array goes there
    // too; the walk's expectations then use the same numbers as the code under test.
    for (u32 i = 0; i < 16; ++i)
        put_byte(g, kPlayerSwingAnims + i, kSwingAnims[i]);
    put_quarter_sine(g);
}

// Every double of the sub-states logs its call by name (and its animation arguments), in order.
struct GrappleRig {
    // The doubles keep pointers to this object and its members, so a rig has to stay where it was
    // built: a copy's doubles would still log into the first one.
    GameMachine g;
    std::vector<std::string> log;
    // What the rising and falling steps return, read through a pointer at each call, so a case can
    // change them after the doubles are installed. Non-zero means still rising or still in the
    // air; 0 means the rise is over or the player has landed.
    u32 air_v0 = 1, fall_v0 = 1;

    GrappleRig()
    {
        put_tables(g);
        const auto named = [this](u32 callee, const char* name, u32* v0) {
            g.record_calls(callee, 0, 0, [this, name, v0](CPUState* c) {
                std::string entry = name;
                // Register 4 carries the first argument. A call made for anything but the player
                // gets a mark in its entry, so the plain comparison of logs fails on a wrong
                // object as well as on a wrong order.
                if (c->gpr[4] != kP)
                    entry += " a0!";
                log.push_back(entry);
                // Register 2 is the return value. The free-move, swim and animation steps pass no
                // pointer and leave it alone.
                if (v0 != nullptr)
                    c->gpr[2] = *v0;
            });
        };
        named(kPlayerAirStep, "air", &air_v0);
        named(kPlayerFallStep, "fall", &fall_v0);
        named(kPlayerFreeMoveStep, "free", nullptr);
        named(kPlayerSwimMotion, "swim", nullptr);
        named(kObjAnimStep, "step", nullptr);
        g.record_calls(kObjAnimSet, 0, 0, [this](CPUState* c) {
            log.push_back("set " + std::to_string(c->gpr[5]) + (c->gpr[4] != kP ? " a0!" : ""));
        });
        // The two animation setters are logged with their numbers and do nothing else, so the
        // frame parameter a case writes is still there when the hand-back reads it.
        g.record_calls(kObjAnimSetAt, 0, 0, [this](CPUState* c) {
            log.push_back("set_at " + std::to_string(c->gpr[5]) + "," + std::to_string(c->gpr[6]) +
                          (c->gpr[4] != kP ? " a0!" : ""));
        });
    }
};

// Each case is one frame of state 21. The order matters in the rows where one event leads to
// another: when the rise is over, animation 7 is set and the falling step runs in the same frame,
// and a landing there sets animation 9 before the animation step.
TEST(PlayerGrappleStates, TheCarriedOnSubStatesHandBackOnceTheLineIsGone)
{
    struct Case {
        const char* name;
        // The sub-state the frame starts in, and the line's byte: 0 is gone, 1 is out. Sub-state
        // 5, the swing, is left to the other tests.
        u8 sub, line;
        u32 air_v0, fall_v0;
        std::vector<std::string> calls;
        // With the line out the state stays 21. Once it is gone, rising and falling pass on the
        // current animation base and frame: a finished rise has already moved the base from 5 to
        // 6, so its hand-back is "set_at 6,17", not "set_at 5,17".
        u8 state, sub_after, sub2_after, anim_base, airborne;
    } cases[] = {
        {"standing, line out", 0, 1, 1, 1, {"step"}, 21, 0, 9, 5, 1},
        {"standing, line gone", 0, 0, 1, 1, {"step", "set 2"}, 0, 0, 0, 2, 1},
        {"rising", 1, 1, 1, 1, {"air", "step"}, 21, 1, 9, 5, 1},
        {"rising, line gone", 1, 0, 1, 1, {"air", "step", "set_at 5,17"}, 3, 1, 0, 5, 1},
        {"rise over", 1, 1, 0, 1, {"air", "set 7", "fall", "step"}, 21, 2, 9, 6, 1},
        {"rise over, line gone", 1, 0, 0, 1, {"air", "set 7", "fall", "step", "set_at 6,17"}, 4, 1, 0, 6, 1},
        {"rise over and landed", 1, 1, 0, 0, {"air", "set 7", "fall", "set 9", "step"}, 21, 0, 9, 2, 0},
        {"falling", 2, 1, 1, 1, {"fall", "step"}, 21, 2, 9, 5, 1},
        {"falling, line gone", 2, 0, 1, 1, {"fall", "step", "set_at 5,17"}, 4, 1, 0, 5, 1},
        {"landed", 2, 1, 1, 0, {"fall", "set 9", "step"}, 21, 0, 9, 2, 0},
        {"landed, line gone", 2, 0, 1, 0, {"fall", "set 9", "step", "set 2"}, 0, 0, 0, 2, 0},
        {"ladder", 3, 1, 1, 1, {"step"}, 21, 3, 9, 5, 1},
        {"ladder, line gone", 3, 0, 1, 1, {"step"}, 6, 0, 0, 5, 1},
        {"free move", 4, 1, 1, 1, {"free", "step"}, 21, 4, 9, 5, 1},
        {"free move, line gone", 4, 0, 1, 1, {"free", "step"}, 18, 0, 9, 5, 1},
        {"swimming", 6, 1, 1, 1, {"step", "swim"}, 21, 6, 9, 5, 1},
        {"swimming, line gone", 6, 0, 1, 1, {"step", "swim"}, 16, 1, 0, 5, 1},
    };
    // One machine serves all the cases, so whatever a case depends on must be written again inside
    // the loop, after the player is put in the state.
    GrappleRig rig;
    GameMachine& g = rig.g;
    for (const Case& c : cases) {
        rig.log.clear();
        rig.air_v0 = c.air_v0;
        rig.fall_v0 = c.fall_v0;
        player_in_state(g, 21);
        put_byte(g, kP + kPlayerSubState, c.sub);
        // 9 is a marker: it shows which hand-backs clear this byte. The one to free move, state
        // 18, leaves it at 9.
        put_byte(g, kP + kPlayerSubState2, 9);
        put_byte(g, kP + kPlayerGrapple, c.line);
        put_byte(g, kP + kPlayerAnimBase, 5);
        put_byte(g, kP + kObjFrameParam, 17);
        put_byte(g, kP + kPlayerAirborne, 1);
        // The swing keeps its radius in this word, so an unchanged marker shows that no case
        // slipped into a swing.
        g.put_word(kP + kObjAx, 0x123456);
        ASSERT_EQ(g.call(kPlayerStateGrapple, {kP}), End::Returned) << c.name;
        EXPECT_EQ(rig.log, c.calls) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.state) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), c.sub_after) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), c.sub2_after) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerAnimBase), c.anim_base) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), c.airborne) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerGrapple), c.line) << c.name << ": the line is other code's";
        EXPECT_EQ(g.word(kP + kObjAx), 0x123456u) << c.name << ": no swing started";
        // Register 29 is the stack pointer: the routine must give back its whole frame on every
        // path.
        EXPECT_EQ(g.r[29], kStack) << c.name;
    }
}

// A catch is line value 2 seen in any sub-state but 5. The start writes the radius as 16.16 pixels
// in the Ax word, the easing step in Ay, the easing frames left in the second timer and the angle
// in the first, and the swing's first frame follows within the same call.
TEST(PlayerGrappleStates, ACatchStartsTheSwingFromTheDistanceAndTheDirectionToThePlayer)
{
    struct Case {
        const char* name;
        i16 dx, dy;  // the player less the anchor
        u8 sub, line;
        bool starts;
        // The offsets are whole-number triangles, so the distance is exact: 120 and 160 give 200,
        // 3 and 4 give 5. It isn't read for the cases that start nothing.
        u32 radius;  // the distance, pixels
    } cases[] = {
        {"at 64 pixels", 64, 0, 0, 2, true, 64},
        {"at 65 pixels", 0, 65, 1, 2, true, 65},
        {"at 200 pixels", -120, -160, 3, 2, true, 200},
        {"close", 3, -4, 6, 2, true, 5},
        {"line out", 64, 0, 0, 1, false, 0},
        {"already swinging", 100, 0, 5, 2, false, 0},
    };
    GrappleRig rig;
    GameMachine& g = rig.g;
    // The double answers 0x9A for any arguments, which differs from the 0x40 put in the timer
    // below, so the angle found afterwards tells whether the answer was stored.
    g.record_calls(kDirectionTo, 0, 0x9A);
    for (const Case& c : cases) {
        rig.log.clear();
        g.forget_calls();
        player_in_state(g, 21);
        constexpr i16 kAx = 300, kAy = 200;
        put_byte(g, kP + kPlayerSubState, c.sub);
        put_byte(g, kP + kPlayerSubState2, 9);
        put_byte(g, kP + kPlayerGrapple, c.line);
        g.put_half(kP + kPlayerAnchorX, static_cast<u16>(kAx));
        g.put_half(kP + kPlayerAnchorY, static_cast<u16>(kAy));
        g.put_half(kP + kObjXPixel, static_cast<u16>(kAx + c.dx));
        g.put_half(kP + kObjYPixel, static_cast<u16>(kAy + c.dy));
        g.put_word(kP + kObjAy, 0x1234);
        put_byte(g, kP + kPlayerTimer, 0x40);
        // The facing sets the way the angle moves: the swing already under way turns by +3, the
        // new ones by -3.
        put_byte(g, kP + kObjFlip, c.sub == 5 ? 0 : kFlipX);
        // A swing in progress at radius 40, with no easing left, while the player stands 100
        // pixels from the anchor: a restart would show up as a radius of 100.
        if (c.sub == 5) {
            g.put_word(kP + kObjAx, 40u << 16);
            put_byte(g, kP + kPlayerTimer2, 0);
        }
        ASSERT_EQ(g.call(kPlayerStateGrapple, {kP}), End::Returned) << c.name;
        const auto& dirs = g.calls_of(kDirectionTo);
        if (!c.starts) {
            EXPECT_TRUE(dirs.empty()) << c.name;
            EXPECT_EQ(byte_at(g, kP + kPlayerSubState), c.sub) << c.name;
            if (c.sub == 5) {
                EXPECT_EQ(g.word(kP + kObjAx), 40u << 16) << c.name;
                EXPECT_EQ(g.word(kP + kObjAy), 0x1234u) << c.name;
                EXPECT_EQ(byte_at(g, kP + kPlayerTimer), 0x40 + 3) << c.name << ": the swing's own frame";
            }
            continue;
        }
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 5) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), 1) << c.name;
        ASSERT_EQ(dirs.size(), 1u) << c.name;
        EXPECT_EQ(dirs[0].a[0], static_cast<u32>(kAx)) << "from the anchor";
        EXPECT_EQ(dirs[0].a[1], static_cast<u32>(kAy));
        EXPECT_EQ(dirs[0].a[2], static_cast<u32>(static_cast<i32>(kAx + c.dx))) << "to the player";
        EXPECT_EQ(dirs[0].a[3], static_cast<u32>(static_cast<i32>(kAy + c.dy)));
        const i32 r0 = static_cast<i32>(c.radius << 16);
        // Only a longer line is eased. One of exactly 64 pixels starts swinging at once, and a
        // shorter one keeps its length: 5 pixels stays 5.
        if (r0 > kSwingRadiusMost) {
            // The easing's first frame runs in the same frame: one of the twelve steps made.
            const i32 step = (kSwingRadiusMost - r0) / 12;
            EXPECT_EQ(static_cast<i32>(g.word(kP + kObjAy)), step) << c.name;
            EXPECT_EQ(byte_at(g, kP + kPlayerTimer2), 11) << c.name;
            EXPECT_EQ(static_cast<i32>(g.word(kP + kObjAx)), r0 + step) << c.name;
            EXPECT_EQ(byte_at(g, kP + kPlayerTimer), 0x9A) << c.name << ": the angle waits while easing";
        } else {
            EXPECT_EQ(g.word(kP + kObjAy), 0x1234u) << c.name << ": no easing step written";
            EXPECT_EQ(byte_at(g, kP + kPlayerTimer2), 0) << c.name;
            EXPECT_EQ(static_cast<i32>(g.word(kP + kObjAx)), r0) << c.name;
            // With nothing to ease, the angle already moves in the frame of the catch: 0x9A
            // becomes 0x97.
            EXPECT_EQ(byte_at(g, kP + kPlayerTimer), 0x9A - 3) << c.name;
        }
    }
    // The easing step of a catch at 65 pixels: -65536 / 12 truncated.
    EXPECT_EQ((kSwingRadiusMost - (65 << 16)) / 12, -0x1555);
}

// One swing from the catch to the fall, frame by frame, against the test's table of positions.
void walk_swing(bool facing_right)
{
    constexpr i16 kAx = 400, kAy = 150;
    const i16 dx = facing_right ? -65 : 65;  // the catch at 65 pixels on the far side
    GrappleRig rig;
    GameMachine& g = rig.g;
    player_in_state(g, 21);
    put_byte(g, kP + kObjFlip, facing_right ? kFlipX : 0);
    put_byte(g, kP + kPlayerGrapple, kGrappleCaught);
    put_byte(g, kP + kPlayerOnLadder, 1);
    g.put_half(kP + kPlayerAnchorX, static_cast<u16>(kAx));
    g.put_half(kP + kPlayerAnchorY, static_cast<u16>(kAy));
    g.put_half(kP + kObjXPixel, static_cast<u16>(kAx + dx));
    g.put_half(kP + kObjYPixel, static_cast<u16>(kAy));
    // The low half of each position word. The swing writes only the pixel halves, so these values
    // must survive every frame, the last included.
    g.put_half(kP + kObjX, 0x4000);  // fractions the swing keeps
    g.put_half(kP + kObjY, 0x8000);
    // Straight across from the anchor: 64 to its right, 192 to its left.
    g.record_calls(kDirectionTo, 0, facing_right ? 192 : 64);

    // The test's own course: 12 easing frames at the near horizontal, then 3 units a frame.
    u32 angle = facing_right ? 192 : 64;
    i32 radius = 65 << 16;
    // The division truncates, and the remainder is never made up: 12 steps of -5461 take 65536 off
    // by only 65532, so the radius settles 4 units above 64 pixels and is expected to stay there.
    const i32 ease = (kSwingRadiusMost - radius) / 12;
    u32 frames = 0;
    for (;;) {
        ++frames;
        u32 p;
        if (frames <= 12) {
            radius += ease;
            // p is the progress of the swing, the same for both facings: 64 at the start, 128
            // straight below the anchor, 192 level with it on the far side. During the easing it
            // stays at 64.
            p = 64;
        } else if (!facing_right) {
            angle = (angle + 3) & 0xFF;
            p = angle;
        } else {
            angle = (angle - 3) & 0xFF;
            // The mirror of the other facing: angle 189, the first one after the easing, gives 67,
            // just as 64 + 3 does when facing left.
            p = (256 - angle) & 0xFF;
        }
        rig.log.clear();
        ASSERT_EQ(g.call(kPlayerStateGrapple, {kP}), End::Returned) << frames;
        // The offset comes from the radius after this frame's easing step. Dropping 8 bits also
        // hides the 4 units left over: 0x400004 gives 0x4000, as an exact 64 pixels would.
        const u32 speed = static_cast<u32>(radius >> 8);
        const i32 vx = component(speed, angle), vy = component(speed, angle + 64);
        EXPECT_EQ(byte_at(g, kP + kPlayerTimer), angle) << frames;
        // The shift rounds towards minus infinity, so the two sides aren't mirror images: 64.9
        // pixels gives 64, -64.9 gives -65.
        EXPECT_EQ(static_cast<i16>(g.half(kP + kObjXPixel)), static_cast<i16>(kAx + (vx >> 16))) << frames;
        // Angle 0 points up and y grows downwards, so the vertical part, taken a quarter turn on,
        // is subtracted.
        EXPECT_EQ(static_cast<i16>(g.half(kP + kObjYPixel)), static_cast<i16>(kAy - (vy >> 16))) << frames;
        EXPECT_EQ(g.half(kP + kObjX), 0x4000) << frames;
        EXPECT_EQ(g.half(kP + kObjY), 0x8000) << frames;
        const std::string anim = "set " + std::to_string(kSwingAnims[((p & 0xFF) + 8) >> 4]);
        // A swing frame sets its animation by position and makes no other logged call: no
        // animation step, no rising or falling step.
        EXPECT_EQ(rig.log, std::vector<std::string>{anim}) << frames;
        // The loop leaves by the test's own course, not by the player's state. The frame that
        // passes 192 still has its angle, position and animation checked above; only the checks
        // that the swing goes on are skipped. A swing that ends early fails at the state check
        // below, a late one after the loop.
        if (p > 192)
            break;
        ASSERT_EQ(byte_at(g, kP + kPlayerState), 21) << frames;
        ASSERT_EQ(byte_at(g, kP + kPlayerSubState), 5) << frames;
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjAx)), radius) << frames;
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVx)), vx) << frames << ": the offset kept";
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVy)), vy) << frames;
        ASSERT_LT(frames, 100u);
    }
    // 64 + 3 * 42 = 190 is not yet past 192, while 64 + 3 * 43 = 193 is.
    EXPECT_EQ(frames, 12u + 43u) << "12 easing frames and 43 swinging ones";
    EXPECT_EQ(byte_at(g, kP + kPlayerState), kStateFall);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), 1);
    // Unlike the sub-states that carry on an ordinary state, the swing puts the line away itself,
    // and it clears the ladder byte set before the walk.
    EXPECT_EQ(byte_at(g, kP + kPlayerGrapple), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerOnLadder), 0);
    EXPECT_EQ(g.word(kP + kObjVx), 0u);
    EXPECT_EQ(g.word(kP + kObjVy), static_cast<u32>(kSwingLeaveVy));
    EXPECT_EQ(g.word(kP + kObjAx), 0u);
    EXPECT_EQ(g.word(kP + kObjAy), 0u);
    // The double stays in place for the whole walk, so a start repeated in any of the 55 frames
    // would be counted here.
    EXPECT_EQ(g.calls_of(kDirectionTo).size(), 1u) << "the catch is seen once";
}

// Caught to the right of the anchor: the angle runs up from 64 to 193.
TEST(PlayerGrappleStates, TheSwingFacingLeftWalkedFrameByFrame)
{
    walk_swing(false);
}

// Caught to the left of the anchor: the angle runs down from 192 to 63, through the same progress
// values.
TEST(PlayerGrappleStates, TheSwingFacingRightWalkedFrameByFrame)
{
    walk_swing(true);
}

// Single frames on both sides of the thresholds, with the animation numbers written out rather
// than taken from the table the machine was given.
TEST(PlayerGrappleStates, TheSwingPositionPicksTheAnimationAndEndsPastTheFarSide)
{
    // The animation by position: 0-71 43, 72-87 44, ... 152-167 49,
    // 184-192 51; the swing ends past 192.
    struct Case {
        // The angle before the frame, while p below is the progress after it: 69 facing left moves
        // to 72, the first position of animation 44, and 67 facing right moves to 64, which is 256
        // - 64 = 192 and doesn't end the swing yet.
        u8 angle, flip;
        u32 p, anim;
        bool ends;
    } cases[] = {
        {200, 0, 203, 51, true},   {65, 0, 68, 43, false},     {69, 0, 72, 44, false},
        {120, 0, 123, 47, false},  {189, 0, 192, 51, false},   {190, 0, 193, 51, true},
        {67, kFlipX, 192, 51, false}, {66, kFlipX, 193, 51, true}, {100, kFlipX, 159, 49, false},
        {131, kFlipX, 128, 47, false}, {180, kFlipX, 79, 44, false},
    };
    GrappleRig rig;
    GameMachine& g = rig.g;
    for (const Case& c : cases) {
        rig.log.clear();
        player_in_state(g, 21);
        put_byte(g, kP + kPlayerSubState, 5);
        // Line value 1, not the 2 of a catch: sub-state 5 alone keeps the swing going.
        put_byte(g, kP + kPlayerGrapple, 1);
        put_byte(g, kP + kPlayerTimer, c.angle);
        put_byte(g, kP + kObjFlip, c.flip);
        g.put_word(kP + kObjAx, 30u << 16);
        ASSERT_EQ(g.call(kPlayerStateGrapple, {kP}), End::Returned);
        EXPECT_EQ(rig.log, std::vector<std::string>{"set " + std::to_string(c.anim)}) << int(c.angle);
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.ends ? 4 : 21) << int(c.angle);
        EXPECT_EQ(byte_at(g, kP + kPlayerGrapple), c.ends ? 0 : 1) << int(c.angle) << ": +124 is not read by the swing";
        // Turns the progress back into the stored angle: facing right, 193 is angle 63.
        const u32 angle = c.flip == 0 ? c.p : (256 - c.p) & 0xFF;
        EXPECT_EQ(byte_at(g, kP + kPlayerTimer), angle) << int(c.angle);
    }
}

TEST(PlayerGrappleStates, TheStateAndTheSwingResumedAtEachBlockStart)
{
    // The cases take the different ways through the routine: a catch that eases, one at 64 pixels
    // that doesn't, a swing under way with the catch value still set, an easing in progress, and a
    // swing that ends, since 191 + 3 = 194 is past 192.
    struct Case {
        u8 sub, line, timer2, angle, flip;
        i16 dx;
    } cases[] = {
        {0, 2, 0, 0, 0, 65}, {2, 2, 0, 0, kFlipX, -64}, {5, 2, 0, 80, 0, 0}, {5, 1, 3, 80, 0, 0}, {5, 1, 0, 191, 0, 0},
    };
    GrappleRig rig;
    GameMachine& g = rig.g;
    g.record_calls(kDirectionTo, 0, 64);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        // The run is repeated on one machine and the log is part of its result, so entries left
        // from an earlier run would make equal outcomes look different.
        rig.log.clear();
        player_in_state(g, 21);
        put_byte(g, kP + kPlayerSubState, c.sub);
        put_byte(g, kP + kPlayerGrapple, c.line);
        put_byte(g, kP + kPlayerTimer2, c.timer2);
        put_byte(g, kP + kPlayerTimer, c.angle);
        put_byte(g, kP + kObjFlip, c.flip);
        // The radius and step for the case that begins with three easing frames left; a catch
        // replaces the radius with the measured distance.
        g.put_word(kP + kObjAx, 70u << 16);
        g.put_word(kP + kObjAy, static_cast<u32>(-0x3000));
        g.put_half(kP + kPlayerAnchorX, 500);
        g.put_half(kP + kPlayerAnchorY, 90);
        g.put_half(kP + kObjXPixel, static_cast<u16>(500 + c.dx));
        g.put_half(kP + kObjYPixel, 90);
        const End end = g.call(kPlayerStateGrapple, {kP});
        std::string left = std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes);
        for (const auto& s : rig.log)
            left += s + ";";
        // Registers 16 and 17 must be preserved for the caller by the MIPS calling convention, so
        // they belong to the outcome along with the player's record and the calls made.
        return left + std::to_string(g.r[16]) + std::to_string(g.r[17]);
    };
    const std::vector<u32> starts{0x8010DE0C, 0x8010DE68, 0x8010DE8C, 0x8010E140, 0x8010E174};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
