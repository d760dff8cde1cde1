// The facing from the held direction, the slide's turn and get-up, the slide start, the ladder
// grab (the position put back and centred on the tile column), and the free-move step's
// accelerations, caps and braking with the real obj_move_accel moving the player. The
// animation choice (obj_anim_set) is a recording double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Left is tested ahead of right, so the two held together give 0, even from 0xC0. Right writes
// exactly 0x40. With neither held the byte keeps its old value, 0xC0 and 0x80 included, and up,
// down and the bits 0x60 have no effect.
TEST(PlayerInputSteps, TheFacingFromTheHeldDirection)
{
    struct Case {
        u16 held;
        u8 before, after;
    } const cases[] = {
        {kPadLeft, 0x40, 0},       {kPadRight, 0, 0x40},          {kPadLeft | kPadRight, 0xC0, 0},
        {kPadRight, 0x80, 0x40},   {0, 0xC0, 0xC0},               {kPadUp | kPadDown | 0x60, 0x80, 0x80},
        {kPadRight | kPadUp, 0x40, 0x40},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        g.put_half(kP + kPlayerPadHeld, c.held);
        put_byte(g, kP + kObjFlip, c.before);
        ASSERT_EQ(g.call(kPlayerFaceInput, {kP}), End::Returned);
        EXPECT_EQ(byte_at(g, kP + kObjFlip), c.after) << c.held << " " << int(c.before);
    }
}

// One row: the record, pad word and speed before the call, then what must stand in the record
// after it. A facing of 0 is left and 0x40 is right. Speeds are signed 16.16, so 0x30000 is 3
// pixels a frame.
struct Slide {
    const char* what;
    u8 ground, scripted, ceiling, low, sub, flip;
    u16 held;
    i32 vx;
    // after
    u8 state, sub_after, low_after, flip_after;
    i32 vx_after;
    size_t anim_calls;
};

// The rows show the order of the decisions. In the air nothing changes. On the ground a scripted
// low slide gets up if the ceiling is open (sub-state 3, animation 17). Without the script, a
// direction against the facing is needed: with room overhead the player goes to state 2, facing
// and speed kept; under a low ceiling the facing flips and vx is negated, so -0x28000 becomes
// 0x28000.
TEST(PlayerInputSteps, TheSlideTurnAndGetUp)
{
    const Slide cases[] = {
        {"in the air, opposite held", 0x00, 0, 0, 1, 1, 0, kPadRight, 0x30000, 7, 1, 1, 0, 0x30000, 0},
        {"scripted, open ceiling: gets up", 0x80, 1, 0, 1, 1, 0, 0, 0x30000, 7, 3, 1, 0, 0x30000, 1},
        {"scripted, already getting up", 0x80, 1, 0, 1, 3, 0, kPadRight, 0x30000, 7, 3, 1, 0, 0x30000, 0},
        {"scripted under a ceiling turns", 0xC0, 1, 1, 1, 1, 0, kPadRight, 0x30000, 7, 1, 1, 0x40, -0x30000, 0},
        {"same direction as the facing", 0x80, 0, 0, 1, 1, 0x40, kPadRight, 0x30000, 7, 1, 1, 0x40, 0x30000, 0},
        {"opposite, open ceiling: stands and walks", 0x80, 0, 0, 1, 1, 0, kPadRight, 0x30000, 2, 0, 0, 0, 0x30000, 0},
        {"opposite facing right, open", 0x80, 0, 0, 1, 2, 0x40, kPadLeft, -0x30000, 2, 0, 0, 0x40, -0x30000, 0},
        {"opposite under a ceiling turns", 0x80, 0, 1, 1, 1, 0x40, kPadLeft, -0x28000, 7, 1, 1, 0, 0x28000, 0},
        {"scripted but not sliding low", 0x80, 1, 0, 0, 1, 0, kPadRight, 0x30000, 2, 0, 0, 0, 0x30000, 0},
    };
    GameMachine g;
    g.record_calls(kObjAnimSet);
    for (const Slide& c : cases) {
        clear_player(g);
        put_byte(g, kP + kPlayerState, 7);
        put_byte(g, kP + kPlayerContact, c.ground);
        put_byte(g, kP + kPlayerScriptFlagB, c.scripted);
        put_byte(g, kP + kPlayerLowCeiling, c.ceiling);
        put_byte(g, kP + kPlayerLowPosture, c.low);
        put_byte(g, kP + kPlayerSubState, c.sub);
        put_byte(g, kP + kObjFlip, c.flip);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_word(kP + kObjVx, static_cast<u32>(c.vx));
        // The machine and its call log are shared by the rows, so without this the get-up row's
        // call would still be counted in the rows after it.
        g.forget_calls();
        ASSERT_EQ(g.call(kPlayerSlideTurn, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.state) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), c.sub_after) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerLowPosture), c.low_after) << c.what;
        EXPECT_EQ(byte_at(g, kP + kObjFlip), c.flip_after) << c.what;
        EXPECT_EQ(s32_at(g, kP + kObjVx), c.vx_after) << c.what;
        const auto& anims = g.calls_of(kObjAnimSet);
        ASSERT_EQ(anims.size(), c.anim_calls) << c.what;
        // The get-up row is the one that expects a call. The row already in sub-state 3 expects
        // none: the animation is not restarted while the player is getting up.
        if (!anims.empty()) {
            EXPECT_EQ(anims[0].a[0], kP) << c.what;
            EXPECT_EQ(anims[0].a[1], 17u) << c.what;
        }
    }
}

TEST(PlayerInputSteps, TheSlideStartsOnDownAndANewJump)
{
    // Down is read from the held word and the jump bits 0x20 and 0x40 from the pressed word. A
    // jump button merely kept down does not start a slide (pressed 0), while pressed 0x20 starts
    // it even when the held word lacks that bit. 0x80 is no jump bit.
    struct Case {
        u16 held, pressed;
        bool starts;
    } const cases[] = {
        {kPadDown | 0x20, 0x20, true}, {kPadDown | 0x40, 0x40, true}, {kPadDown | 0x60, 0x60, true},
        {0x20, 0x20, false},           {kPadDown | 0x20, 0, false},   {kPadDown, kPadDown, false},
        {kPadDown | 0x80, 0x80, false}, {kPadDown, 0x20, true},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        // State 2 and sub-state 5 differ from the 7 and 0 of a started slide, so both a missed
        // start and a partial write show up.
        put_byte(g, kP + kPlayerState, 2);
        put_byte(g, kP + kPlayerSubState, 5);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_half(kP + kPlayerPadPressed, c.pressed);
        ASSERT_EQ(g.call(kPlayerSlideTest, {kP}), End::Returned);
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.starts ? 7 : 2) << c.held << " " << c.pressed;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), c.starts ? 0 : 5) << c.held << " " << c.pressed;
    }
}

// The grab needs up held, a ladder tile and no action already started. The animation lock then
// picks the outcome: state 6 without an animation call, or state 11 with animation 36.
TEST(PlayerInputSteps, TheLadderGrab)
{
    struct Case {
        const char* what;
        u8 started, tile, lock;
        u16 held;
        u8 state;  // 0: no grab
    } const cases[] = {
        {"up on a ladder column", 0, 1, 0, kPadUp, 6},
        {"with the animation lock", 0, 1, 1, kPadUp | kPadLeft, 11},
        {"no ladder tile", 0, 0, 0, kPadUp, 0},
        {"up not held", 0, 1, 0, kPadDown, 0},
        {"an action already started", 1, 1, 0, kPadUp, 0},
    };
    GameMachine g;
    g.record_calls(kObjAnimSet);
    for (const Case& c : cases) {
        clear_player(g);
        put_byte(g, kP + kPlayerState, 4);
        put_byte(g, kP + kPlayerSubState, 2);
        put_byte(g, kP + kPlayerActionStarted, c.started);
        put_byte(g, kP + kPlayerLadderTile, c.tile);
        put_byte(g, kP + kPlayerAnimLock, c.lock);
        g.put_half(kP + kPlayerPadHeld, c.held);
        // The current and previous positions lie in different tile columns, which tells them apart
        // in the result. The grab takes the previous x pixel 0x1234, clears its low four bits and
        // adds 8, giving 0x1238; the current 0x1240 would have given 0x1248. The y pixel becomes
        // the previous 0x0050 with no centring. Both fractions, 0x0ABC and 0x0DEF, survive because
        // just the upper halves are written.
        g.put_word(kP + kObjX, 0x12400ABC);
        g.put_word(kP + kObjY, 0x00560DEF);
        g.put_half(kP + kObjPrevX, 0x1234);
        g.put_half(kP + kObjPrevY, 0x0050);
        g.forget_calls();
        ASSERT_EQ(g.call(kPlayerTryLadder, {kP}), End::Returned) << c.what;
        const bool grab = c.state != 0;
        // A refused grab must leave state 4 and sub-state 2 as they were set above.
        EXPECT_EQ(byte_at(g, kP + kPlayerState), grab ? c.state : 4) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), grab ? 0 : 2) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerOnLadder), grab ? 1 : 0) << c.what;
        EXPECT_EQ(g.word(kP + kObjX), grab ? 0x12380ABCu : 0x12400ABCu) << c.what;
        EXPECT_EQ(g.word(kP + kObjY), grab ? 0x00500DEFu : 0x00560DEFu) << c.what;
        const auto& anims = g.calls_of(kObjAnimSet);
        ASSERT_EQ(anims.size(), c.state == 11 ? 1u : 0u) << c.what;
        if (!anims.empty()) {
            EXPECT_EQ(anims[0].a[0], kP);
            EXPECT_EQ(anims[0].a[1], 36u);
        }
    }
}

// One axis of the free move as the test works it out: the acceleration toward a held
// direction (up counts negative on the vertical axis, where ay is subtracted from vy), else
// against the speed, none past 2 pixels a frame toward the same side.
i32 expected_accel(bool minus, bool plus, i32 v, bool vertical)
{
    // Minus is tested first, so it wins when both directions are held. With neither held the sign
    // opposes the speed: at vx = 0x6000 the result is -0x4000, but at vy = 0x6000 it is +0x4000,
    // because ay is subtracted. A speed of 0 gets no acceleration.
    i32 a = minus ? -0x4000 : plus ? 0x4000 : vertical ? (v > 0 ? 0x4000 : v < 0 ? -0x4000 : 0)
                                                        : (v > 0 ? -0x4000 : v < 0 ? 0x4000 : 0);
    // The speed the acceleration drives toward: vx + ax, or vy - ay.
    const i32 toward = vertical ? -a : a;
    // The limit stops the acceleration and does not clamp the speed. At 0x28000 with right held
    // the speed stays 0x28000, and at -0x1FFFF with left held one more step is allowed, ending at
    // -0x23FFF. Braking from above the limit still works, since it drives toward the other side.
    if ((toward > 0 && v >= 0x20000) || (toward < 0 && v <= -0x20000))
        a = 0;
    return a;
}

TEST(PlayerInputSteps, TheFreeMoveStepAcceleratesCapsAndBrakes)
{
    struct Case {
        u16 held;
        i32 vx, vy;
    } const cases[] = {
        {kPadLeft | kPadRight, 0, 0},    {kPadRight, 0x20000, 0},        {kPadRight, 0x1C000, 0},
        {kPadRight, 0x28000, 0},         {kPadLeft, -0x20000, 0},         {kPadLeft, -0x1FFFF, 0x1000},
        {0, 0x6000, -0x6000},            {0, -0x2000, 0x2000},            {0, 0, 0},
        {kPadUp, 0x10000, 0x20000},      {kPadUp, 0, 0x1FFFF},            {kPadDown, 0, -0x20000},
        {kPadDown, 0, -0x1C000},         {kPadUp | kPadDown, 5, 0},       {kPadUp | kPadRight, 0x40000, -0x40000},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_word(kP + kObjVx, static_cast<u32>(c.vx));
        g.put_word(kP + kObjVy, static_cast<u32>(c.vy));
        // The start is pixel 100, 80 with zero fractions, so the whole move of one step can be
        // read from the two words.
        g.put_word(kP + kObjX, 0x00640000);
        g.put_word(kP + kObjY, 0x00500000);
        ASSERT_EQ(g.call(kPlayerFreeMoveStep, {kP}), End::Returned);
        const i32 ax = expected_accel(c.held & kPadLeft, c.held & kPadRight, c.vx, false);
        const i32 ay = expected_accel(c.held & kPadUp, c.held & kPadDown, c.vy, true);
        // A positive vy means upward, hence the subtraction here and again where y is checked.
        const i32 vx = c.vx + ax, vy = c.vy - ay;
        const std::string what = std::to_string(c.held) + " " + std::to_string(c.vx) + "," + std::to_string(c.vy);
        EXPECT_EQ(s32_at(g, kP + kObjAx), ax) << what;
        EXPECT_EQ(s32_at(g, kP + kObjAy), ay) << what;
        EXPECT_EQ(s32_at(g, kP + kObjVx), vx) << what;
        EXPECT_EQ(s32_at(g, kP + kObjVy), vy) << what;
        // The position moves by the speed after the acceleration, not before it: with right held
        // from 0x1C000, vx becomes 0x20000 and x goes from 0x640000 to 0x660000.
        EXPECT_EQ(s32_at(g, kP + kObjX), 0x00640000 + vx) << what;
        EXPECT_EQ(s32_at(g, kP + kObjY), 0x00500000 - vy) << what;
    }
}

// The description's figures directly: both directions held give -0x4000; at 0x20000 right
// keeps the speed; from 0x1C000 it reaches 0x20000.
TEST(PlayerInputSteps, TheFreeMoveFiguresOfItsDescription)
{
    // These expectations are literal and do not pass through expected_accel. The last row shows
    // that braking does not stop at zero: 0x1000 less 0x4000 leaves -0x3000, a small speed the
    // other way.
    struct Case {
        u16 held;
        i32 vx, ax, vx_after;
    } const cases[] = {
        {kPadLeft | kPadRight, 0, -0x4000, -0x4000},
        {kPadRight, 0x20000, 0, 0x20000},
        {kPadRight, 0x1C000, 0x4000, 0x20000},
        {0, 0x1000, -0x4000, -0x3000},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_word(kP + kObjVx, static_cast<u32>(c.vx));
        ASSERT_EQ(g.call(kPlayerFreeMoveStep, {kP}), End::Returned);
        EXPECT_EQ(s32_at(g, kP + kObjAx), c.ax) << c.vx;
        EXPECT_EQ(s32_at(g, kP + kObjVx), c.vx_after) << c.vx;
    }
}

// Untimed loads: the slide test that starts the slide runs its two first blocks, less the two
// loads of the pad words.
TEST(PlayerInputSteps, TheSlideTestCostsItsBlocks)
{
    GameMachine g;
    clear_player(g);
    g.put_half(kP + kPlayerPadHeld, kPadDown | 0x20);
    g.put_half(kP + kPlayerPadPressed, 0x20);
    g.time_loads(false);
    // The expected count is for a single pass, so the reading is that of the second call, with the
    // first as warm-up. The pad words are not changed in between, so both calls take the same
    // path.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerSlideTest, {kP}), End::Returned);
    // The end address of a range is not included in it. The 2 taken off are the pad loads, which
    // cost nothing while load timing is off.
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerSlideTest, 0x80110950}}) - 2);
}

TEST(PlayerInputSteps, TheSlideTurnAndLadderGrabResumedAtTheirCallsReturns)
{
    GameMachine g;
    g.record_calls(kObjAnimSet);
    // The whole set-up is repeated inside the lambda because each run must start from the same
    // record. One set-up serves both routines: contact, script flag and low posture lead the slide
    // turn to its get-up, and the ladder tile, the lock and up held lead the grab to state 11.
    // Both paths call obj_anim_set.
    const auto run = [&](size_t i) {
        clear_player(g);
        put_byte(g, kP + kPlayerContact, 0x80);
        put_byte(g, kP + kPlayerScriptFlagB, 1);
        put_byte(g, kP + kPlayerLowPosture, 1);
        put_byte(g, kP + kPlayerLadderTile, 1);
        put_byte(g, kP + kPlayerAnimLock, 1);
        g.put_half(kP + kPlayerPadHeld, kPadUp);
        g.put_half(kP + kObjPrevX, 0x77);
        g.forget_calls();
        const End end = g.call(i == 0 ? kPlayerSlideTurn : kPlayerTryLadder, {kP});
        // The string is what runs are compared by: the end reason, the full player record, the
        // number of animation calls, and r29, the stack pointer, which would differ if a resumed
        // run left the stack unbalanced.
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) + " anims " +
               std::to_string(g.calls_of(kObjAnimSet).size()) + " sp " + std::to_string(g.r[29]);
    };
    // The addresses are where the two routines continue after their calls, and 2 is the number of
    // set-ups. An empty result means that no resume point failed.
    EXPECT_EQ(check_resumes(g, {0x801108A0, 0x80110B8C}, 2, run), std::vector<u32>{});
}

TEST(PlayerInputSteps, TheFreeMoveStepResumedAtItsCallsReturn)
{
    // The first word accelerates on both axes; the second leaves the step to brake the vx of
    // 0x1000 set below.
    const u16 helds[] = {kPadLeft | kPadDown, 0};
    GameMachine g;
    const auto run = [&](size_t i) {
        clear_player(g);
        g.put_half(kP + kPlayerPadHeld, helds[i]);
        g.put_word(kP + kObjVx, 0x1000);
        const End end = g.call(kPlayerFreeMoveStep, {kP});
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) + " sp " +
               std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x8011107C}, std::size(helds), run), std::vector<u32>{});
}

} // namespace
