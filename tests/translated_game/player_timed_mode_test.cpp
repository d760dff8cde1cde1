// The timed mode: its start, the energy drain to the end in the 2440th frame, the ways out and
// the order in which the sub-state and the mode's tests take effect, the drive's acceleration,
// cap, brake and speed sound (alone and over 40 frames of driving from rest against the test's
// own sums), the turn, the jump and the fall, and the shot's limit and placing, with interrupts
// taken at the resume points. The animation calls and sounds are recorded; the movement, the
// pool and the kind count run for real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/game_sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;


// A machine with the mode's outside calls replaced by doubles, shared by the tests below. The step
// double captures `this`, so a rig must stay where it was built and not be copied or moved.
struct TimedRig {
    GameMachine g;
    u32 steps = 0;
    u32 end_on_step = 0;  // the anim-step double marks the end-marked entry on this step (0: never)

    TimedRig()
    {
        put_timed_substates(g);
        g.record_calls(kObjAnimSet);
        g.record_calls(kSfxPlay);
        // The count goes up before the comparison, so the first step is 1 and an end_on_step of 0
        // can't match. The end mark is on the frame word for that one step; the next step writes
        // 0x0001 again.
        g.record_calls(kObjAnimStep, 0, 0, [this](CPUState*) {
            ++steps;
            g.put_half(kP + kObjFrame, steps == end_on_step ? 0x8001 : 0x0001);
        });
        // The second pool is cleared here but not in reset, so a test that puts shots into it has
        // to clear it between its cases.
        g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
        reset(24);
    }

    // Puts the player back on the floor, in the given state, with the mode active, full energy and
    // no recorded calls. The doubles stay in place. It also zeroes end_on_step, so a test must
    // choose its end step after the reset.
    void reset(u8 state)
    {
        g.forget_calls();
        steps = 0;
        end_on_step = 0;
        player_in_state(g, state);
        // This byte is the mode's own flag on the player: a frame that finds it at 0 leaves the
        // mode.
        put_byte(g, kP + kPlayerAltLife, 1);
        // With 0 here the first frame would spend itself on the stand's set-up and its animation
        // call.
        put_byte(g, kP + kPlayerSubState2, 1);  // the stand's set-up made
        put_byte(g, kP + kPlayerContact, kContactFloor);
        // A positive vy moves the player up, so gravity is subtracted from it and the fall limit
        // is negative.
        g.put_word(kP + kPlayerGravity, 0x4000);
        g.put_word(kP + kPlayerFallLimit, static_cast<u32>(-0x60000));
        put_byte(g, kTimedModeActive, 1);
        put_byte(g, kTimedModeEnergy, kTimedEnergyFull);
        put_byte(g, kExitRequest, 0);
        put_byte(g, kStatusDisplayB, 0);
    }

    // Runs one frame of the mode and tells whether the routine came back normally; the tests
    // assert on it, as later frames build on this one.
    bool frame() { return g.call(kPlayerTimedModeRun, {kP}) == End::Returned; }
};

TEST(PlayerTimedMode, TheStartSetsTheModeUpInOneFrame)
{
    TimedRig rig;
    GameMachine& g = rig.g;
    // Starts from state 23 and then overwrites what reset prepared with values the start must
    // replace, so that each expected 0, 1 or 40 below proves a write.
    rig.reset(23);
    put_byte(g, kP + kPlayerAltLife, 0);
    put_byte(g, kP + kPlayerSubState, 7);
    put_byte(g, kP + kPlayerSubState2, 7);
    for (u32 f : {kPlayerProtectScript, kPlayerTimer, kPlayerTimedByte155})
        put_byte(g, kP + f, 9);
    put_byte(g, kTimedModeActive, 0);
    put_byte(g, kTimedModeEnergy, 3);
    g.put_word(kP + kObjVx, 0x31000);
    g.put_word(kP + kObjAx, 0x700);
    ASSERT_EQ(g.call(kPlayerTimedModeEnter, {kP}), End::Returned);
    EXPECT_EQ(byte_at(g, kP + kPlayerState), kStateTimed);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerAltLife), 1);
    for (u32 f : {kPlayerProtectScript, kPlayerTimer, kPlayerTimedByte155})
        EXPECT_EQ(byte_at(g, kP + f), 0) << f;
    EXPECT_EQ(byte_at(g, kTimedModeActive), 1);
    EXPECT_EQ(byte_at(g, kTimedModeEnergy), 40);
    EXPECT_EQ(g.word(kP + kObjVx), 0x31000u) << "the speed carries over";
    EXPECT_EQ(g.word(kP + kObjAx), 0x700u);
    // The one animation call asks for 55, the same one that the stand returns to after a landing.
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), std::vector<u32>{55});
    EXPECT_EQ(rig.steps, 0u) << "no sub-state runs in this frame";
}

TEST(PlayerTimedMode, TheEnergyRunsOutInThe2440thFrame)
{
    TimedRig rig;
    GameMachine& g = rig.g;
    // One unit of energy lasts 61 frames. Integer division gives the expected value: 40 - 60 / 61
    // = 40 in frame 60 and 39 in frame 61, when the timer is also back at 0. The last unit goes in
    // frame 40 * 61 = 2440.
    for (u32 f = 1; f <= 40 * 61; ++f) {
        ASSERT_TRUE(rig.frame()) << f;
        EXPECT_EQ(byte_at(g, kTimedModeEnergy), static_cast<int>(40 - f / 61)) << f;
        if (f % 61 == 0) {
            EXPECT_EQ(byte_at(g, kP + kPlayerTimer), 0) << f;
        }
        // Frame 2439 must still be in the mode. In frame 2440 the energy reaches 0 and the state
        // changes at once, so the energy is tested after it is drained.
        if (f < 40 * 61) {
            ASSERT_EQ(byte_at(g, kP + kPlayerState), kStateTimed) << f;
        }
    }
    EXPECT_EQ(byte_at(g, kP + kPlayerState), kStateFall);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerAltLife), 0);
    EXPECT_EQ(byte_at(g, kTimedModeActive), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), 1);
    EXPECT_EQ(g.word(kP + kObjVy), 0u);
}

TEST(PlayerTimedMode, TheWaysOutAndTheirOrder)
{
    // Two ways out: state 4 with the mode switched off, and state 3 by up and a jump press, which
    // leaves kTimedModeActive at 1 and sets the display byte. A held button beside up does no
    // harm, but a sideways direction does: then the stand takes the press and goes to sub-state 2.
    // The jump needs a new press, and with no energy left state 4 wins over it.
    struct Case {
        const char* name;
        u8 energy, end_flag, exit_request, mode_flag;
        u16 held, pressed;
        u8 state, sub, active, display;
    } cases[] = {
        {"running", 9, 0, 0, 1, 0, 0, 24, 0, 1, 0},
        {"no energy", 0, 0, 0, 1, 0, 0, 4, 0, 0, 0},
        {"ended by other code", 9, 1, 0, 1, 0, 0, 4, 0, 0, 0},
        {"the exit", 9, 0, 1, 1, 0, 0, 4, 0, 0, 0},
        {"the flag cleared elsewhere", 9, 0, 0, 0, 0, 0, 4, 0, 0, 0},
        {"up and a jump", 9, 0, 0, 1, kPadUp, 0x20, 3, 0, 1, 1},
        {"up and the other jump", 9, 0, 0, 1, kPadUp | 0x40, 0x40, 3, 0, 1, 1},
        {"up and right: the stand jumps", 9, 0, 0, 1, kPadUp | kPadRight, 0x20, 24, 2, 1, 0},
        {"up held, no new press", 9, 0, 0, 1, kPadUp | 0x20, 0, 24, 0, 1, 0},
        {"up and a jump without energy", 0, 0, 0, 1, kPadUp, 0x20, 4, 0, 0, 0},
    };
    TimedRig rig;
    GameMachine& g = rig.g;
    for (const Case& c : cases) {
        rig.reset(24);
        put_byte(g, kTimedModeEnergy, c.energy);
        put_byte(g, kP + kPlayerTimedEnd, c.end_flag);
        put_byte(g, kExitRequest, c.exit_request);
        put_byte(g, kP + kPlayerAltLife, c.mode_flag);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_half(kP + kPlayerPadPressed, c.pressed);
        // A leftover vy, so that the zero expected after leaving shows that the way out clears it.
        g.put_word(kP + kObjVy, 0x1234);
        ASSERT_TRUE(rig.frame()) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.state) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), c.sub) << c.name;
        EXPECT_EQ(byte_at(g, kTimedModeActive), c.active) << c.name;
        EXPECT_EQ(byte_at(g, kStatusDisplayB), c.display) << c.name;
        // Both ways out share this clean-up; the rows that stay in the mode aren't held to it.
        if (c.state != 24) {
            EXPECT_EQ(byte_at(g, kP + kPlayerAltLife), 0) << c.name;
            EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0) << c.name;
            EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), 1) << c.name;
            EXPECT_EQ(g.word(kP + kObjVy), 0u) << c.name;
        }
    }
}

TEST(PlayerTimedMode, TheDriveAcceleratesTheFacingWayCapsAndBrakes)
{
    // The drive sets ax and touches vx only to cap it, so vx_after equals vx below the top speed.
    // The cap starts at exactly 0x40000: 0x3FFFF still gets 0x2000, while 0x58000 is cut to
    // 0x40000 with ax 0. Without the facing direction held, ax works against the sign of vx, and
    // at vx 0 it is 0.
    struct Case {
        u8 flip;
        u16 held;
        i32 vx;
        i32 ax, vx_after;
        bool sound;
    } cases[] = {
        {kFlipX, kPadRight, 0, 0x2000, 0, false},
        {kFlipX, kPadRight, 0x20000, 0x2000, 0x20000, true},
        {kFlipX, kPadRight, 0x21000, 0x2000, 0x21000, false},
        {kFlipX, kPadRight, 0x3FFFF, 0x2000, 0x3FFFF, false},
        {kFlipX, kPadRight, 0x40000, 0, 0x40000, false},
        {kFlipX, kPadRight | kPadUp, 0x58000, 0, 0x40000, false},
        {kFlipX, kPadRight, -0x30000, 0x2000, -0x30000, false},
        {0, kPadLeft, 0, -0x2000, 0, false},
        {0, kPadLeft, -0x20000, -0x2000, -0x20000, true},
        {0, kPadLeft, -0x3FFFF, -0x2000, -0x3FFFF, false},
        {0, kPadLeft, -0x40000, 0, -0x40000, false},
        {0, kPadLeft, -0x50000, 0, -0x40000, false},
        {0, kPadLeft, 0x20000, -0x2000, 0x20000, false},
        {kFlipX, kPadLeft, 0x30000, -0x2000, 0x30000, false},  // the back direction brakes
        {kFlipX, kPadLeft, -0x30000, 0x2000, -0x30000, false},
        {kFlipX, 0, 0, 0, 0, false},
        {0, kPadRight, 0x10000, -0x2000, 0x10000, false},
        {0, 0, -0x2000, 0x2000, -0x2000, false},
        {0x01, kPadRight, 0x20000, 0x2000, 0x20000, true},  // any non-zero flip faces right
    };
    TimedRig rig;
    GameMachine& g = rig.g;
    for (const Case& c : cases) {
        rig.reset(24);
        put_byte(g, kP + kObjFlip, c.flip);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_word(kP + kObjVx, static_cast<u32>(c.vx));
        // A stale acceleration, so that the rows expecting 0 prove that the drive stores it.
        g.put_word(kP + kObjAx, 0x777);
        ASSERT_EQ(g.call(kPlayerTimedDrive, {kP}), End::Returned);
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjAx)), c.ax) << std::hex << c.vx << " " << c.held;
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVx)), c.vx_after) << std::hex << c.vx << " " << c.held;
        // The sound needs vx to be exactly 0x20000 in the facing direction: 0x21000 is faster but
        // silent. Starting from rest in steps of 0x2000 the speed does hit that value.
        EXPECT_EQ(args_of(g.calls_of(kSfxPlay), 0), c.sound ? std::vector<u32>{71} : std::vector<u32>{})
            << std::hex << c.vx;
        // Register 29 is the stack pointer; it must be back where the call began.
        EXPECT_EQ(g.r[29], kStack);
    }
}

TEST(PlayerTimedMode, DrivingFromRestReachesTheTopSpeedIn32Frames)
{
    TimedRig rig;
    GameMachine& g = rig.g;
    put_byte(g, kP + kObjFlip, kFlipX);
    g.put_half(kP + kPlayerPadHeld, kPadRight);
    g.put_word(kP + kObjX, 0x00100000);
    // The test's own course: ax from the vx before the frame, then vx += ax, then x += vx.
    i32 vx = 0, x = 0x00100000;
    u32 sound_frame = 0;
    // Forty frames go eight past the top speed, to see it held, and stay short of the 61 that cost
    // a unit of energy.
    for (u32 f = 1; f <= 40; ++f) {
        g.forget_calls();
        ASSERT_TRUE(rig.frame()) << f;
        // Compared before this frame's addition, as the drive does. Sixteen frames of 0x2000 make
        // 0x20000, so the sound belongs to frame 17.
        if (vx == kTimedSoundSpeed)
            sound_frame = f;
        const i32 ax = vx > kTimedTopSpeed - 1 ? 0 : kTimedAccel;
        // ax is 0 only in the capped case, so this pins vx to the top speed before the sum, as the
        // drive does. From rest the cap is met first in frame 33, after 32 * 0x2000 = 0x40000.
        if (ax == 0)
            vx = kTimedTopSpeed;
        vx += ax;
        x += vx;
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVx)), vx) << f;
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjX)), x) << f;
        EXPECT_EQ(args_of(g.calls_of(kSfxPlay), 0), f == sound_frame ? std::vector<u32>{71} : std::vector<u32>{})
            << f;
        if (f == 32) {
            EXPECT_EQ(vx, kTimedTopSpeed);
        }
    }
    // Also guards the loop: had the course never met the sound speed, sound_frame would still be 0
    // and each frame would have expected silence.
    EXPECT_EQ(sound_frame, 17u);
    EXPECT_EQ(vx, kTimedTopSpeed);
}

TEST(PlayerTimedMode, TheTurnFlipsAtTheHalfAndReturnsToTheStand)
{
    TimedRig rig;
    GameMachine& g = rig.g;
    put_byte(g, kP + kObjFlip, kFlipX);
    g.put_half(kP + kPlayerPadHeld, kPadLeft);
    g.put_word(kP + kObjVx, 0x8000);
    // A landing still pending when the turn begins; the turn has to drop it.
    put_byte(g, kP + kPlayerTimedLanding, 1);
    // Far beyond the steps taken here, so no animation ends before the test says so.
    rig.end_on_step = 1000;
    // The stand sees the back direction held: the turn starts.
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 1);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerTimedLanding), 0);
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), std::vector<u32>{65});
    EXPECT_EQ(args_of(g.calls_of(kSfxPlay), 0), std::vector<u32>{72});
    EXPECT_EQ(g.word(kP + kObjVx), 0x6000u) << "braked";
    // The first half ends on the animation's third step from here, the second on its sixth.
    const u32 base = rig.steps;
    std::vector<u8> subs, flips, halves;
    std::vector<i32> vxs;
    for (u32 f = 1; f <= 6; ++f) {
        g.forget_calls();
        // The step double compares for equality, so the target has to move on to the sixth step
        // once the third has passed.
        rig.end_on_step = base + (f <= 3 ? 3 : 6);
        // A false vy each frame, to show that the turn clears it every time and not just at its
        // start.
        g.put_word(kP + kObjVy, 0x5555);
        ASSERT_TRUE(rig.frame()) << f;
        subs.push_back(byte_at(g, kP + kPlayerSubState));
        halves.push_back(byte_at(g, kP + kPlayerSubState2));
        flips.push_back(byte_at(g, kP + kObjFlip));
        vxs.push_back(static_cast<i32>(g.word(kP + kObjVx)));
        EXPECT_EQ(g.word(kP + kObjVy), 0u) << f;
        EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), f == 3 ? std::vector<u32>{67} : std::vector<u32>{}) << f;
    }
    // The end of the third frame starts the second half and flips the player together, with
    // animation 67. The end of the sixth returns to the stand, with both sub-states at 0.
    EXPECT_EQ(subs, (std::vector<u8>{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(halves, (std::vector<u8>{0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(flips, (std::vector<u8>{kFlipX, kFlipX, 0, 0, 0, 0}));
    // 0x6000 braked to 0 by three frames, then facing left with left held it builds the other way.
    EXPECT_EQ(vxs, (std::vector<i32>{0x4000, 0x2000, 0, -0x2000, -0x4000, -0x6000}));
}

TEST(PlayerTimedMode, TheJumpTheFallAndTheLanding)
{
    TimedRig rig;
    GameMachine& g = rig.g;
    put_byte(g, kP + kObjFlip, kFlipX);
    g.put_word(kP + kObjY, 0x00800000);
    g.put_half(kP + kPlayerPadHeld, 0x20);
    g.put_half(kP + kPlayerPadPressed, 0x20);
    // This frame only changes the sub-state and marks the player airborne; vy is not set until the
    // next one.
    ASSERT_TRUE(rig.frame());  // the stand takes the press
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 2);
    EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), 1);
    // A press lasts one frame while the button stays held. The contact goes too, as the player is
    // now off the floor.
    g.put_half(kP + kPlayerPadPressed, 0);
    put_byte(g, kP + kPlayerContact, 0);
    g.forget_calls();
    // The take-off: vy set, then the air step's gravity and move.
    ASSERT_TRUE(rig.frame());
    // Gravity acts in the take-off frame itself, so vy is already one step below kTimedJumpVy when
    // the move uses it. y falls as vy is positive, since y grows downwards.
    i32 vy = kTimedJumpVy - 0x4000, y = 0x00800000 - vy;
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVy)), vy);
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjY)), y);
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), std::vector<u32>{59});
    EXPECT_EQ(args_of(g.calls_of(kSfxPlay), 0), std::vector<u32>{71});
    ASSERT_TRUE(rig.frame());
    vy -= 0x4000;
    y -= vy;
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVy)), vy);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 2);
    // The button let go: the rise is cut, vy negative after the step, the fall next.
    g.put_half(kP + kPlayerPadHeld, 0);
    ASSERT_TRUE(rig.frame());
    // Letting go sets the rise to 0 before gravity takes its 0x4000, however much speed was left.
    vy = -0x4000;
    y -= vy;
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVy)), vy);
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjY)), y);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 3);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
    // The fall: its set-up sets vy to 0, the limit holds it at -6 pixels a frame.
    g.forget_calls();
    ASSERT_TRUE(rig.frame());
    // The same value as the frame before and not -0x8000, because the fall's set-up clears vy
    // before gravity is applied.
    vy = -0x4000;
    y -= vy;
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVy)), vy);
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjY)), y);
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), std::vector<u32>{59});
    // From -0x4000 the limit -0x60000 is 23 steps of 0x4000 away, so forty frames reach it and
    // then show that it holds.
    for (int f = 0; f < 40; ++f)
        ASSERT_TRUE(rig.frame());
    EXPECT_EQ(static_cast<i32>(g.word(kP + kObjVy)), -0x60000);
    // The floor: the stand with the landing animation pending, 57 then 55 at its end.
    put_byte(g, kP + kPlayerContact, kContactFloor);
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerTimedLanding), 1);
    g.forget_calls();
    // Counted from the steps so far: the first frame below sets the landing animation, and the
    // second meets the end mark. The calls aren't forgotten in between, so the list grows from 57
    // to 57, 55.
    rig.end_on_step = rig.steps + 2;
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), std::vector<u32>{57});
    EXPECT_EQ(g.word(kP + kObjVy), 0u);
    ASSERT_TRUE(rig.frame());
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), (std::vector<u32>{57, 55}));
    EXPECT_EQ(byte_at(g, kP + kPlayerTimedLanding), 0);
}

TEST(PlayerTimedMode, TheShotIsLimitedToFiveAndPlacedAheadOfThePlayer)
{
    // Either 0x80 or 0x10 fires, and both together give one shot. Four shots alive allow a fifth,
    // five or more don't. The shot starts 24 pixels ahead in the facing direction, 9 pixels down
    // on the floor and 2 in the air.
    struct Case {
        u16 pressed;
        u32 alive;   // kind-17 objects already in the second pool
        bool full;
        u8 flip, airborne;
        bool fired;
        i16 dx, dy;
    } cases[] = {
        {0x80, 0, false, kFlipX, 0, true, 24, 9},  {0x10, 4, false, 0, 1, true, -24, 2},
        {0x90, 0, false, 0, 0, true, -24, 9},      {0x80, 5, false, kFlipX, 0, false, 0, 0},
        {0x80, 7, false, kFlipX, 0, false, 0, 0},  {0x60, 0, false, kFlipX, 0, false, 0, 0},
        {0x80, 0, true, kFlipX, 0, false, 0, 0},   {0x10, 1, false, kFlipX, 1, true, 24, 2},
    };
    TimedRig rig;
    GameMachine& g = rig.g;
    for (const Case& c : cases) {
        rig.reset(24);
        g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
        // The full row fills the pool with kind 3, so it fails for want of a free record and not
        // because of the limit.
        for (u32 i = 0; i < (c.full ? kPoolP2.records : c.alive); ++i) {
            put_byte(g, record_of(kPoolP2, i) + kObjInUse, 1);
            put_byte(g, record_of(kPoolP2, i) + kObjKind, i < c.alive ? kTimedShotKind : 3);
        }
        // It must not count towards the five: if it did, the row with four alive would be refused.
        // In the full row this record is in use, which makes one shot, still below the limit.
        put_byte(g, record_of(kPoolP2, 20) + kObjKind, kTimedShotKind);  // a free record of that kind
        put_byte(g, kP + kObjFlip, c.flip);
        put_byte(g, kP + kPlayerAirborne, c.airborne);
        g.put_half(kP + kObjXPixel, 1000);
        g.put_half(kP + kObjYPixel, 300);
        g.put_half(kP + kPlayerPadPressed, c.pressed);
        ASSERT_EQ(g.call(kPlayerTimedShot, {kP}), End::Returned);
        // The records are taken from the front, so the first free one has the index `alive`. In
        // the full row any slot would do, since `taken` is false there anyway.
        const u32 slot = record_of(kPoolP2, c.full ? 0 : c.alive);
        const bool taken = !c.full && byte_at(g, slot + kObjInUse) == 1;
        EXPECT_EQ(taken, c.fired) << c.pressed << " " << c.alive;
        EXPECT_EQ(args_of(g.calls_of(kSfxPlay), 0), c.fired ? std::vector<u32>{50} : std::vector<u32>{});
        if (c.fired) {
            EXPECT_EQ(byte_at(g, slot + kObjKind), kTimedShotKind);
            EXPECT_EQ(byte_at(g, slot + kObjFlip), c.flip);
            EXPECT_EQ(static_cast<i16>(g.half(slot + kObjXPixel)), 1000 + c.dx);
            EXPECT_EQ(static_cast<i16>(g.half(slot + kObjYPixel)), 300 + c.dy);
        }
    }
}

TEST(PlayerTimedMode, TheModeResumedAtEachBlockStart)
{
    // Rows chosen to enter different branches: the stand's set-up with a shot, the start of a
    // turn, the energy gone, the way out by up and a jump, the turn, the jump with a shot, the
    // fall onto the floor, and the stand with no floor under it.
    struct Case {
        u8 sub, sub2, energy;
        u16 held, pressed;
        u8 contact;
        i32 vx;
    } cases[] = {
        {0, 0, 9, kPadRight, 0x80, kContactFloor, 0x20000},
        {0, 1, 9, kPadLeft, 0, kContactFloor, 0x10000},
        {0, 1, 0, kPadLeft, 0, kContactFloor, 0},
        {0, 1, 9, kPadUp, 0x20, kContactFloor, 0},
        {1, 0, 9, kPadRight, 0, kContactFloor, 0x4000},
        {2, 0, 9, 0x20, 0x10, 0, 0},
        {3, 0, 9, 0, 0, kContactFloor, 0},
        {0, 1, 9, 0, 0, 0, -0x2000},
    };
    TimedRig rig;
    GameMachine& g = rig.g;
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        rig.reset(24);
        g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
        // Each animation ends on its first step, which takes the runs through the branches for an
        // ended animation. It has to follow the reset, which sets it to 0.
        rig.end_on_step = 1;
        put_byte(g, kP + kPlayerSubState, c.sub);
        put_byte(g, kP + kPlayerSubState2, c.sub2);
        put_byte(g, kTimedModeEnergy, c.energy);
        put_byte(g, kP + kObjFlip, kFlipX);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_half(kP + kPlayerPadPressed, c.pressed);
        put_byte(g, kP + kPlayerContact, c.contact);
        g.put_word(kP + kObjVx, static_cast<u32>(c.vx));
        put_byte(g, kP + kPlayerTimedLanding, 1);
        const End end = g.call(kPlayerTimedModeRun, {kP});
        // The whole second pool is part of the result, so a shot lost, doubled or misplaced by an
        // interrupt shows up. The animation and sound numbers follow in call order.
        std::string left = std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
                           g.bytes(kPoolP2.base, kPoolP2.bytes()) + std::to_string(byte_at(g, kTimedModeActive));
        for (u32 a : args_of(g.calls_of(kObjAnimSet), 1))
            left += " a" + std::to_string(a);
        for (u32 a : args_of(g.calls_of(kSfxPlay), 0))
            left += " s" + std::to_string(a);
        return left;
    };
    const std::vector<u32> starts{0x8010E3C8, 0x8010E544, 0x8010E54C, 0x8010E574, 0x8010E57C, 0x8010E584,
                                  0x8010E58C, 0x8010E618, 0x8010E620, 0x8010E64C, 0x8010E6AC, 0x8010E6B4,
                                  0x8010E6C0, 0x8010E714, 0x8010E71C, 0x8010E738, 0x8010E740, 0x8010E760,
                                  0x8010E7A8, 0x8010E7B0, 0x8010E7B8, 0x8010E7E4, 0x8010E8E8, 0x8010E90C,
                                  0x8010E91C, 0x8010E978, 0x8010E98C, 0x8010EA10};
    // The returned list must be empty for the whole set of block starts over all the cases.
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
