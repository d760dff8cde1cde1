// The player's ground and air states 0-5: the first-frame set-ups, the re-walk window, the
// five-frame start, the walk speed, the launch and its sound, the landing's ways on, and the
// fixed row of tests whose last write wins. The player helpers these states call belong to
// areas not built yet: recording doubles stand in for them, and where a state's result
// depends on one, the double does what the helper's description says (facing from the held
// direction; the jump, slide, fall and ladder tests' state writes; the rise and fall steps'
// results). On the test stage, frames run through the player update with the map collision.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "translated_game/game_sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Base address for every record access in these tests; the helpers below add field offsets to it,
// so callers pass offsets and not addresses.
constexpr u32 kP = kPlayerRecord;

u8 field(const GameMachine& g, u32 offset)
{
    return byte_at(g, kP + offset);
}
void set_field(GameMachine& g, u32 offset, u8 value)
{
    put_byte(g, kP + offset, value);
}
u16 held(const GameMachine& g)
{
    return g.half(kP + kPlayerPadHeld);
}

// The helpers' effects the states rely on, as their descriptions give them.
void stand_in_tests(GameMachine& g, u32 air_v0 = 1, u32 fall_v0 = 1)
{
    // Left is tested before right, so a pad of 0xA000 (left and right together) faces left. With
    // neither held the flip byte keeps its old value, which is why the release cases still end
    // with a valid facing.
    g.record_calls(kPlayerFaceInput, 0, 0, [&g](CPUState*) {
        if (held(g) & kPadLeft)
            set_field(g, kObjFlip, 0);
        else if (held(g) & kPadRight)
            set_field(g, kObjFlip, kFlipX);
    });
    // A jump needs both floor contact and a fresh press, so holding the button does not jump
    // again. The sub-state goes back to 0 so that the jump handler runs its first-frame set-up on
    // the next call, and clearing the high-jump flag selects the lower launch speed.
    g.record_calls(kPlayerTryJump, 0, 0, [&g](CPUState*) {
        if ((field(g, kPlayerContact) & kContactFloor) && (g.half(kP + kPlayerPadPressed) & kPadJumps)) {
            set_field(g, kPlayerState, kStateJump);
            set_field(g, kPlayerSubState, 0);
            set_field(g, kPlayerHighJump, 0);
        }
    });
    // The handlers call this after the jump test, so with down held and a jump press it overwrites
    // the jump's state 3 with 7.
    g.record_calls(kPlayerSlideTest, 0, 0, [&g](CPUState*) {
        if ((held(g) & kPadDown) && (g.half(kP + kPlayerPadPressed) & kPadJumps)) {
            set_field(g, kPlayerState, 7);
            set_field(g, kPlayerSubState, 0);
        }
    });
    // This is keyed on the floor bit alone, with no look at the pad. Coming after the jump and
    // slide tests, it replaces whatever state they or the handler's own direction check chose.
    g.record_calls(kPlayerTryFall, 0, 0, [&g](CPUState*) {
        if ((field(g, kPlayerContact) & kContactFloor) == 0) {
            set_field(g, kPlayerState, kStateFall);
            set_field(g, kPlayerSubState, 0);
        }
    });
    g.record_calls(kPlayerTryLadder, 0, 0, [&g](CPUState*) {
        if ((held(g) & kPadUp) && field(g, kPlayerLadderTile)) {
            set_field(g, kPlayerState, 6);
            set_field(g, kPlayerSubState, 0);
        }
    });
    // These callees write nothing to the record. The tests look at whether they were called, in
    // what order and with which arguments.
    for (u32 callee : {kPlayerAnimByState, kPlayerAnimStepByState, kPlayerShotCheck, kPlayerTargetContact,
                       kPlayerFixedObjectContact, kPlayerTryStroke, kPlayerTargetJump})
        g.record_calls(callee);
    // The last argument is the value handed back to the handler: nonzero means the rise or fall
    // goes on, 0 means it has ended. The default of 1 keeps an airborne state where it is.
    g.record_calls(kPlayerAirStep, 0, air_v0);
    g.record_calls(kPlayerFallStep, 0, fall_v0);
    g.record_calls(kSfxPlay);
}

// The record on the ground in action state `state`, facing right.
void put_on_ground(GameMachine& g, u8 state, u8 sub)
{
    // The whole record is zeroed first, so timers, speeds and flags from an earlier case cannot
    // leak in. Callers must therefore set their own fields after this call, not before it.
    g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
    set_field(g, kObjInUse, 1);
    set_field(g, kPlayerTopState, 2);
    set_field(g, kPlayerState, state);
    set_field(g, kPlayerSubState, sub);
    set_field(g, kObjFlip, kFlipX);
    // Without the floor bit the fall test's double would move every ground case to state 4.
    set_field(g, kPlayerContact, kContactFloor);
    // Positions are 16.16 fixed point: 0x00800000 is pixel 0x80 (128) and 0x00600000 is pixel 0x60
    // (96).
    g.put_word(kP + kObjX, 0x00800000);
    g.put_word(kP + kObjY, 0x00600000);
}

// Held and newly pressed buttons are separate fields and nothing here derives one from the other,
// so a case must give both to describe a press.
void put_pad(GameMachine& g, u16 pad, u16 pressed)
{
    g.put_half(kP + kPlayerPadHeld, pad);
    g.put_half(kP + kPlayerPadPressed, pressed);
}

// The guest calls of a handler, the helpers in `of` only, in order.
std::vector<u32> calls_among(const GameMachine& g, const std::vector<u32>& of)
{
    return g.m.sequence_of(of);
}
// The filter for the call-order checks. It also names kRngNext and kObjMove, for which
// stand_in_tests sets no double: the walk and jump tests check the position and random state that
// result from them. A helper left out of this list would go unnoticed in the order checks.
const std::vector<u32> kHelpers = {kPlayerAnimByState, kPlayerFaceInput,  kPlayerTryJump,        kPlayerSlideTest,
                                   kPlayerTryFall,     kPlayerAnimStepByState, kPlayerShotCheck, kPlayerTryLadder,
                                   kPlayerTargetContact, kPlayerFixedObjectContact, kPlayerAirStep, kPlayerFallStep,
                                   kPlayerTryStroke,   kPlayerTargetJump,  kRngNext,              kSfxPlay,
                                   kObjMove};

// ---- player_stand ----

TEST(PlayerStand, TheWindowTheDirectionAndTheRowOfTests)
{
    // The window counts down before it is tested: 3 becomes 2 and right walks at once (state 2),
    // while 1 becomes 0 and right takes the start (state 1). At 0 it stays 0 and does not wrap.
    // The action-started case holds up and down (0x5000) on tiles that would satisfy both ladder
    // tests, so staying in state 0 shows that the flag blocks both.
    struct Case {
        const char* what;
        u8 sub, rewalk;
        u16 pad, pressed;
        u8 contact, attr66, started, ladder_tile;
        u8 state, sub_after, rewalk_after, flip;
        bool ladder_tried;
    } cases[] = {
        {"first frame, nothing held", 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0x40, true},
        {"right within the window walks on", 1, 3, 0x2000, 0, 0x80, 0, 0, 0, 2, 0, 2, 0x40, true},
        {"the window's last frame: the start", 1, 1, 0x2000, 0, 0x80, 0, 0, 0, 1, 0, 0, 0x40, true},
        {"left, no window: the start facing left", 1, 0, 0x8000, 0, 0x80, 0, 0, 0, 1, 0, 0, 0, true},
        {"left and right count as left", 1, 0, 0xA000, 0, 0x80, 0, 0, 0, 1, 0, 0, 0, true},
        {"a jump press", 1, 0, 0x0020, 0x0020, 0x80, 0, 0, 0, 3, 0, 0, 0x40, true},
        {"a jump press with down: the slide", 1, 0, 0x4040, 0x0040, 0x80, 0, 0, 0, 7, 0, 0, 0x40, true},
        {"no floor: the fall over the walk", 1, 0, 0x2000, 0, 0, 0, 0, 0, 4, 0, 0, 0x40, true},
        {"down on a ladder's top tile", 1, 0, 0x4000, 0, 0x80, 46, 0, 0, 10, 0, 0, 0x40, true},
        {"down on another tile", 1, 0, 0x4000, 0, 0x80, 15, 0, 0, 0, 1, 0, 0x40, true},
        {"an action started: no ladder tests", 1, 0, 0x5000, 0, 0x80, 46, 1, 1, 0, 1, 0, 0x40, false},
        {"up on a ladder tile", 1, 0, 0x1000, 0, 0x80, 0, 0, 1, 6, 0, 0, 0x40, true},
    };
    for (const Case& c : cases) {
        GameMachine g;
        stand_in_tests(g);
        put_on_ground(g, kStateStand, c.sub);
        // Nonzero seeds for vy and the airborne flag make both outcomes visible: the first frame
        // must clear them, and later frames must leave them alone.
        g.put_word(kP + kObjVy, 0x1234);
        set_field(g, kPlayerAirborne, 1);
        set_field(g, kPlayerRewalk, c.rewalk);
        set_field(g, kPlayerContact, c.contact);
        set_field(g, kObjVerticalProbe, c.attr66);
        set_field(g, kPlayerActionStarted, c.started);
        set_field(g, kPlayerLadderTile, c.ladder_tile);
        put_pad(g, c.pad, c.pressed);
        ASSERT_EQ(g.call(kPlayerStand, {kP}), End::Returned) << c.what;
        EXPECT_EQ(field(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(field(g, kPlayerSubState), c.sub_after) << c.what;
        EXPECT_EQ(field(g, kPlayerRewalk), c.rewalk_after) << c.what;
        EXPECT_EQ(field(g, kObjFlip), c.flip) << c.what;
        EXPECT_EQ(g.word(kP + kObjVy), c.sub == 0 ? 0u : 0x1234u) << c.what;
        EXPECT_EQ(field(g, kPlayerAirborne), c.sub == 0 ? 0 : 1) << c.what;
        EXPECT_EQ(g.word(kP + kObjX), 0x00800000u) << "standing never moves: " << c.what;

        // The expected calls are built in handler order, since the order decides the result. For
        // the pad 0x4040 with 0x0040 pressed, the jump test writes 3, the slide test writes 7, and
        // 7 remains. With no floor, the start's state 1 is overwritten by the fall's 4.
        std::vector<u32> want;
        if (c.sub == 0)
            want.push_back(kPlayerAnimByState);
        // Standing calls the facing helper only when left or right is held, unlike the start, the
        // walk and the landing pose, which call it even with an empty pad.
        if (c.pad & kPadHorizontal)
            want.push_back(kPlayerFaceInput);
        want.insert(want.end(), {kPlayerTryJump, kPlayerSlideTest, kPlayerTryFall, kPlayerAnimStepByState,
                                 kPlayerShotCheck});
        if (c.ladder_tried)
            want.push_back(kPlayerTryLadder);
        want.push_back(kPlayerFixedObjectContact);
        EXPECT_EQ(calls_among(g, kHelpers), want) << c.what;
        // Each expected helper must receive the record's address as its first argument, on every
        // call made to it.
        for (u32 callee : want)
            for (const auto& call : g.calls_of(callee))
                EXPECT_EQ(call.a[0], kP) << std::hex << callee << " " << c.what;
        if (c.sub == 0) {
            EXPECT_EQ(g.calls_of(kPlayerAnimByState)[0].a[1], kAnimStand) << c.what;
        }
        // The step uses standing's animation even when a test has chosen another state.
        EXPECT_EQ(g.calls_of(kPlayerAnimStepByState)[0].a[1], kAnimStand) << c.what;
    }
}

// Loads untimed: a standing frame with nothing held and an action started runs five blocks,
// less their six loads (+3, +149, +88, +161, ra, s0).
TEST(PlayerStand, AQuietFrameCostsItsBlocks)
{
    GameMachine g;
    stand_in_tests(g);
    put_on_ground(g, kStateStand, 1);
    // The flag takes the handler past both ladder tests, giving a short path. With no pad and the
    // floor bit set, no double writes anything either, so both passes of the loop below follow the
    // same blocks.
    set_field(g, kPlayerActionStarted, 1);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerStand, {kP}), End::Returned);
    // The pairs are the address ranges of the blocks that run, the last one ending where
    // kPlayerStep begins. The sum covers one pass although the handler is called twice. A change
    // in which branches a quiet frame takes must be matched here, in the ranges and in the number
    // of loads taken off.
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerStand, 0x8010C2D8},
                                           {0x8010C2F4, 0x8010C300},
                                           {0x8010C308, 0x8010C318},
                                           {0x8010C33C, 0x8010C374},
                                           {0x8010C3A8, kPlayerStep}}) -
                              6);
}

TEST(PlayerStand, ResumedAtEachCallReturn)
{
    GameMachine g;
    stand_in_tests(g);
    // Together the three cases reach the listed return addresses: a first frame with right held
    // inside the window, down on tile value 46, and a start to the left. A case dropped from here
    // could leave an address unvisited.
    struct Case {
        u8 sub, rewalk;
        u16 pad;
        u8 attr66;
    } cases[] = {{0, 2, 0x2000, 0}, {1, 0, 0x4000, 46}, {1, 0, 0x8000, 0}};
    // The run may be repeated, so it rebuilds the whole record each time. It returns the end code
    // and every record byte, so a difference in any field shows up when results are compared.
    const auto run = [&](size_t i) {
        put_on_ground(g, kStateStand, cases[i].sub);
        set_field(g, kPlayerRewalk, cases[i].rewalk);
        set_field(g, kObjVerticalProbe, cases[i].attr66);
        put_pad(g, cases[i].pad, 0);
        const End end = g.call(kPlayerStand, {kP});
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes);
    };
    // The list that comes back must be empty, meaning no address was reported.
    EXPECT_EQ(check_resumes(g, {0x8010C2F4, 0x8010C320, 0x8010C344, 0x8010C34C, 0x8010C354, 0x8010C360, 0x8010C368,
                                0x8010C37C, 0x8010C3B0},
                            std::size(cases), run),
              std::vector<u32>{});
}

// ---- player_step ----

TEST(PlayerStep, TheNudgeTheTimerAndTheRelease)
{
    // The first call moves the player one pixel and starts the timer; the fifth call ends it and
    // selects walking. In the second case the old facing is left while right is held: x goes from
    // 0x80 to 0x7F, yet the flip ends at 0x40, so the nudge comes before the turn.
    struct Case {
        const char* what;
        u8 flip_before;
        u16 pad;
        u32 frames;  // handler calls
        std::vector<u8> states;  // +2 after each
        i32 x_after;             // pixels from 0x80
    } cases[] = {
        {"facing right: one pixel right, walking on the fifth frame", 0x40, 0x2000, 6, {1, 1, 1, 1, 2, 2}, 1},
        {"facing left, right held: the nudge by the old facing", 0, 0x2000, 1, {1}, -1},
        {"facing right, left held", 0x40, 0x8000, 1, {1}, 1},
    };
    for (const Case& c : cases) {
        GameMachine g;
        stand_in_tests(g);
        put_on_ground(g, kStateStep, 0);
        set_field(g, kObjFlip, c.flip_before);
        put_pad(g, c.pad, 0);
        std::vector<u8> states;
        for (u32 n = 0; n < c.frames; ++n) {
            // Once the state has changed, this handler is no longer the one that would run, so the
            // loop stops. In the six-frame case that happens after five calls.
            if (field(g, kPlayerState) != kStateStep)
                break;
            ASSERT_EQ(g.call(kPlayerStep, {kP}), End::Returned) << c.what;
            states.push_back(field(g, kPlayerState));
        }
        // Fills the frames that were not run with the final state, so {1, 1, 1, 1, 2} becomes {1,
        // 1, 1, 1, 2, 2} and can be compared with the table.
        states.resize(c.frames, field(g, kPlayerState));
        EXPECT_EQ(states, c.states) << c.what;
        EXPECT_EQ(static_cast<i16>(g.half(kP + kObjXPixel)), 0x80 + c.x_after) << c.what;
        EXPECT_EQ(field(g, kObjFlip), (c.pad & kPadLeft) ? 0 : 0x40) << c.what;
        // One set-up call over the whole sequence proves that the handler advanced the sub-state
        // after its first frame.
        EXPECT_EQ(g.calls_of(kPlayerAnimByState).size(), 1u) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerAnimByState)[0].a[1], kAnimStep) << c.what;
        for (const auto& call : g.calls_of(kPlayerAnimStepByState))
            EXPECT_EQ(call.a[1], kAnimStep) << c.what;
    }
}

TEST(PlayerStep, ReleasingStandsEvenOnTheTimersLastFrame)
{
    // With a timer of 3 only the release can change the state. With 1 the timer reaches 0 on the
    // same frame, which alone would select walking, so ending in state 0 shows that the release is
    // written later. The timer still counts down in both cases, to 2 and to 0.
    for (u8 timer : {3, 1}) {
        GameMachine g;
        stand_in_tests(g);
        put_on_ground(g, kStateStep, 1);
        set_field(g, kPlayerStepTimer, timer);
        put_pad(g, 0, 0);
        ASSERT_EQ(g.call(kPlayerStep, {kP}), End::Returned);
        EXPECT_EQ(field(g, kPlayerState), kStateStand) << int{timer};
        EXPECT_EQ(field(g, kPlayerSubState), 0) << int{timer};
        EXPECT_EQ(field(g, kPlayerStepTimer), timer - 1) << int{timer};
        const std::vector<u32> want = {kPlayerFaceInput,  kPlayerTryJump,       kPlayerSlideTest,
                                       kPlayerTryFall,    kPlayerAnimStepByState, kPlayerShotCheck,
                                       kPlayerTryLadder,  kPlayerTargetContact, kPlayerFixedObjectContact};
        EXPECT_EQ(calls_among(g, kHelpers), want) << int{timer};
    }
}

// ---- player_walk ----

TEST(PlayerWalk, OneAndAHalfPixelsAFrameWhileADirectionIsHeld)
{
    // 0x18000 is 1.5 in 16.16, and 0xFFFE8000 is the same speed negated. On release vx keeps its
    // seed 0x7777 and the position is unchanged, so the handler skips the move rather than moving
    // by zero. The window it opens at 5 is counted down by the standing state.
    struct Case {
        const char* what;
        u8 sub;
        u16 pad;
        u32 vx;
        i32 dx;  // 16.16
        u8 state, rewalk;
    } cases[] = {
        {"right, first frame", 0, 0x2000, 0x18000, 0x18000, 2, 0},
        {"right", 1, 0x2000, 0x18000, 0x18000, 2, 0},
        {"left", 1, 0x8000, 0xFFFE8000, -0x18000, 2, 0},
        {"both: left", 1, 0xA000, 0xFFFE8000, -0x18000, 2, 0},
        {"released: standing with the window open, no move", 1, 0, 0x7777, 0, 0, 5},
    };
    for (const Case& c : cases) {
        GameMachine g;
        stand_in_tests(g);
        put_on_ground(g, kStateWalk, c.sub);
        // The seeds tell a field the handler wrote from one it left alone. A vy of 0x55 also shows
        // up in y after a move, which reveals whether vy was cleared before the move or not at
        // all.
        g.put_word(kP + kObjVx, 0x7777);
        g.put_word(kP + kObjVy, 0x55);
        set_field(g, kPlayerAirborne, 1);
        put_pad(g, c.pad, 0);
        ASSERT_EQ(g.call(kPlayerWalk, {kP}), End::Returned) << c.what;
        EXPECT_EQ(g.word(kP + kObjVx), c.vx) << c.what;
        EXPECT_EQ(static_cast<i32>(g.word(kP + kObjX)), 0x00800000 + c.dx) << c.what;
        // obj_move takes y - vy: vy is 0 on the first frame, the old 0x55 after it.
        EXPECT_EQ(g.word(kP + kObjY), c.pad != 0 && c.sub != 0 ? 0x00600000u - 0x55 : 0x00600000u) << c.what;
        EXPECT_EQ(field(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(field(g, kPlayerRewalk), c.rewalk) << c.what;
        // vy and the airborne flag are cleared on the first frame only.
        EXPECT_EQ(g.word(kP + kObjVy), c.sub == 0 ? 0u : 0x55u) << c.what;
        EXPECT_EQ(field(g, kPlayerAirborne), c.sub == 0 ? 0 : 1) << c.what;
        // The move comes after facing is settled and before the row of tests, so the jump, slide,
        // fall and ladder tests see the player at the new position. It is expected only with a
        // direction held.
        std::vector<u32> want;
        if (c.sub == 0)
            want.push_back(kPlayerAnimByState);
        want.push_back(kPlayerFaceInput);
        if (c.pad)
            want.push_back(kObjMove);
        want.insert(want.end(), {kPlayerTryJump, kPlayerSlideTest, kPlayerTryFall, kPlayerAnimStepByState,
                                 kPlayerShotCheck, kPlayerTryLadder, kPlayerTargetContact,
                                 kPlayerFixedObjectContact});
        EXPECT_EQ(calls_among(g, kHelpers), want) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerAnimStepByState)[0].a[1], kAnimWalk) << c.what;
    }
}

// ---- player_jump ----

// rng_next's step, worked out from its description: t = 3 s >> 16, the new low half s + t.
u32 rng_value(u32 state)
{
    // For the state 0x12345, 3 s is 0x369CF, so t is 3 and the low half becomes 0x2345 + 3 =
    // 0x2348.
    const u32 t = (3 * state) >> 16;
    // The low half is sign-extended, so values from 0x8000 up come back negative. The low four
    // bits, which pick the sound, are not affected.
    return static_cast<u32>(static_cast<i32>(static_cast<i16>((state + t) & 0xFFFF)));
}
u32 sound_for(u32 value)
{
    // Of the sixteen low nibbles, 0 to 11 give sound 1, 12 and 14 give 60, and 13 and 15 give 54.
    return (value & 15) < 12 ? 1 : (value & 1) == 0 ? 60 : 54;
}

TEST(PlayerJump, TheLaunchItsSoundAndTheRisesEnd)
{
    // Random states chosen so that the value's low nibble is 0, 11, 12 and 13: sounds 1, 1,
    // 60 and 54 (the test finds each state by the step's own formula).
    std::vector<u32> states;
    // From 0x1000 up, t stays 0 for small states, so the searches end at 0x1000, 0x100B, 0x100C
    // and 0x100D. The order of the wanted values must match the states[0] to states[3] used in the
    // table.
    for (u32 want : {0u, 11u, 12u, 13u})
        for (u32 s = 0x1000;; ++s)
            if ((rng_value(s) & 15) == want) {
                states.push_back(s);
                break;
            }
    // The launch speeds are 16.16: 0x5C900 is about 5.79 pixels a frame and 0x669D8, with the high
    // flag set, about 6.41. If the rise ends on the launch frame itself, the sub-state must finish
    // at 0 and not at the 1 that the set-up leaves, or the fall would miss its own set-up.
    struct Case {
        const char* what;
        u8 sub, high;
        u32 rng_state;
        u32 rising;  // what the rise step returns
        u32 vy;      // at the rise step's call
        u8 state, sub_after;
    } cases[] = {
        {"launch, sound 1", 0, 0, states[0], 1, 0x5C900, 3, 1},
        {"launch, sound 1 at the 12th value", 0, 0, states[1], 1, 0x5C900, 3, 1},
        {"launch, even value 12: sound 60", 0, 0, states[2], 1, 0x5C900, 3, 1},
        {"high launch, odd value 13: sound 54", 0, 1, states[3], 1, 0x669D8, 3, 1},
        {"the launch frame's rise ends at once", 0, 0, states[0], 0, 0x5C900, 4, 0},
        {"rising on", 1, 0, 0, 1, 0x4444, 3, 1},
        {"the rise over: the fall", 1, 0, 0, 0, 0x4444, 4, 0},
    };
    for (const Case& c : cases) {
        GameMachine g;
        stand_in_tests(g, c.rising);
        std::vector<u32> vy_at_step;
        // The rise step is registered again so that its double can note vy at the moment of the
        // call. This proves that the launch speed is stored before the step uses it; reading vy
        // after the handler returns would not show the order.
        g.record_calls(kPlayerAirStep, 0, c.rising, [&](CPUState*) { vy_at_step.push_back(g.word(kP + kObjVy)); });
        put_on_ground(g, kStateJump, c.sub);
        set_field(g, kPlayerHighJump, c.high);
        g.put_word(kP + kObjVy, 0x4444);
        g.put_word(kRngState, c.rng_state);
        ASSERT_EQ(g.call(kPlayerJump, {kP}), End::Returned) << c.what;
        ASSERT_EQ(vy_at_step.size(), 1u) << c.what;
        EXPECT_EQ(vy_at_step[0], c.vy) << c.what;
        EXPECT_EQ(field(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(field(g, kPlayerSubState), c.sub_after) << c.what;
        // The record starts with the flag at 0, so a 1 comes from the launch set-up, and a 0 on
        // later frames shows that they do not write it.
        EXPECT_EQ(field(g, kPlayerAirborne), c.sub == 0 ? 1 : 0) << c.what;
        std::vector<u32> want;
        if (c.sub == 0)
            want.insert(want.end(), {kPlayerAnimByState, kRngNext, kSfxPlay});
        // Unlike the ground states, the jump makes no facing, jump, slide or fall call of its own;
        // the ladder test is still tried and comes last.
        want.insert(want.end(), {kPlayerAirStep, kPlayerAnimStepByState, kPlayerShotCheck, kPlayerTryLadder});
        EXPECT_EQ(calls_among(g, kHelpers), want) << c.what;
        if (c.sub == 0) {
            EXPECT_EQ(g.calls_of(kPlayerAnimByState)[0].a[1], kAnimJump) << c.what;
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], sound_for(rng_value(c.rng_state))) << c.what;
            // Only the low halves are compared, because rng_value returns a sign-extended number
            // and models nothing of the stored word's upper half.
            EXPECT_EQ(g.word(kRngState) & 0xFFFF, rng_value(c.rng_state) & 0xFFFF) << c.what;
        }
        EXPECT_EQ(g.calls_of(kPlayerAnimStepByState)[0].a[1], kAnimJump) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerAirStep)[0].a[0], kP) << c.what;
    }
}

TEST(PlayerJump, ResumedAtEachCallReturn)
{
    GameMachine g;
    // A rise step returning 0 sends both cases through the change to falling, so resumed runs
    // cover that path as well.
    stand_in_tests(g, 0);
    const u8 subs[] = {0, 1};
    const auto run = [&](size_t i) {
        put_on_ground(g, kStateJump, subs[i]);
        // The launch advances the random state, so it is seeded again for each run. Otherwise a
        // repeated run would differ for a reason that has nothing to do with resuming. The state
        // is part of the returned text for the same comparison.
        g.put_word(kRngState, 0x12345);
        const End end = g.call(kPlayerJump, {kP});
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) + std::to_string(g.word(kRngState));
    };
    EXPECT_EQ(check_resumes(g, {0x8010C608, 0x8010C610, 0x8010C634, 0x8010C63C, 0x8010C65C, 0x8010C664, 0x8010C66C},
                            std::size(subs), run),
              std::vector<u32>{});
}

// ---- player_fall and player_land ----

TEST(PlayerFall, LandingWalksOnOrTakesThePose)
{
    // A falling value of 0 means landed. Only left or right counts as a direction: up (0x1000)
    // still takes the pose, and the ladder double ignores it because the ladder tile is 0. The
    // window opens at 5 for the pose alone, since walking on has no need of it.
    struct Case {
        const char* what;
        u8 sub;
        u32 falling;
        u16 pad;
        u8 state, sub_after, rewalk;
    } cases[] = {
        {"first frame, falling", 0, 1, 0, 4, 1, 0},
        {"still falling", 1, 1, 0x2000, 4, 1, 0},
        {"landed with a direction: walking", 1, 0, 0x8000, 2, 0, 0},
        {"landed without: the pose, the window open", 1, 0, 0x1000, 5, 0, 5},
    };
    for (const Case& c : cases) {
        GameMachine g;
        stand_in_tests(g, 1, c.falling);
        put_on_ground(g, kStateFall, c.sub);
        put_pad(g, c.pad, 0);
        ASSERT_EQ(g.call(kPlayerFall, {kP}), End::Returned) << c.what;
        EXPECT_EQ(field(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(field(g, kPlayerSubState), c.sub_after) << c.what;
        EXPECT_EQ(field(g, kPlayerRewalk), c.rewalk) << c.what;
        // The landing frame does not write the flag. Clearing it is left to the first frame of the
        // walk or the pose, which is why both are entered with sub-state 0.
        EXPECT_EQ(field(g, kPlayerAirborne), c.sub == 0 ? 1 : 0) << c.what;
        std::vector<u32> want;
        if (c.sub == 0)
            want.push_back(kPlayerAnimByState);
        want.insert(want.end(), {kPlayerFallStep, kPlayerAnimStepByState, kPlayerShotCheck, kPlayerTryStroke,
                                 kPlayerTryLadder, kPlayerTargetJump});
        EXPECT_EQ(calls_among(g, kHelpers), want) << c.what;
        if (c.sub == 0) {
            EXPECT_EQ(g.calls_of(kPlayerAnimByState)[0].a[1], kAnimFall) << c.what;
        }
        EXPECT_EQ(g.calls_of(kPlayerAnimStepByState)[0].a[1], kAnimFall) << c.what;
    }
}

TEST(PlayerLand, TheAnimationsEndAndADirectionHeld)
{
    // The window counts down on the first frame too, from 5 to 4. A frame word of 0x8011 ends the
    // pose and 0x0010 does not. When the end and a held direction fall on one frame, the direction
    // wins: the window goes from 3 to 2 and the state is 2, not 0. Whatever is left of the window
    // passes on to standing.
    struct Case {
        const char* what;
        u8 sub, rewalk;
        u16 frame, pad;
        u8 state, sub_after, rewalk_after;
    } cases[] = {
        {"first frame", 0, 5, 0x0010, 0, 5, 1, 4},
        {"the last frame: standing", 1, 3, 0x8011, 0, 0, 0, 2},
        {"a direction in the window walks on, over the end", 1, 3, 0x8011, 0x2000, 2, 0, 2},
        {"a direction as the window closes: the start", 1, 1, 0x0010, 0x8000, 1, 0, 0},
        {"a direction after it: the start", 1, 0, 0x0010, 0x2000, 1, 0, 0},
    };
    for (const Case& c : cases) {
        GameMachine g;
        stand_in_tests(g);
        put_on_ground(g, kStateLand, c.sub);
        set_field(g, kPlayerAirborne, 1);
        g.put_word(kP + kObjVy, 0x99);
        set_field(g, kPlayerRewalk, c.rewalk);
        g.put_half(kP + kObjFrame, c.frame);
        put_pad(g, c.pad, 0);
        ASSERT_EQ(g.call(kPlayerLand, {kP}), End::Returned) << c.what;
        EXPECT_EQ(field(g, kPlayerState), c.state) << c.what;
        EXPECT_EQ(field(g, kPlayerSubState), c.sub_after) << c.what;
        EXPECT_EQ(field(g, kPlayerRewalk), c.rewalk_after) << c.what;
        EXPECT_EQ(field(g, kPlayerAirborne), c.sub == 0 ? 0 : 1) << c.what;
        EXPECT_EQ(g.word(kP + kObjVy), c.sub == 0 ? 0u : 0x99u) << c.what;
        std::vector<u32> want;
        if (c.sub == 0)
            want.push_back(kPlayerAnimByState);
        want.insert(want.end(), {kPlayerFaceInput, kPlayerTryJump, kPlayerSlideTest, kPlayerTryFall,
                                 kPlayerAnimStepByState, kPlayerShotCheck, kPlayerTryLadder});
        EXPECT_EQ(calls_among(g, kHelpers), want) << c.what;
        EXPECT_EQ(g.calls_of(kPlayerAnimStepByState)[0].a[1], kAnimLand) << c.what;
    }
}

// ---- On the test stage, through the player update ----

// The player standing on the stage's floor in play, with every helper not built yet
// standing in: those the ground states rely on as above, the others doing nothing.
void put_standing_on_stage(GameMachine& g, i32 x)
{
    put_player_stage(g);
    put_player_tables(g);
    stand_in_tests(g);
    for (u32 callee : {kPlayerLadderTileProbe, kPlayerHeadProbe, kPlayerSurfaceLineTest, kPlayerRisingFxStep,
                       kPlayerPaletteFlash, kPlayerUpdateHook, kPlayerLockonRecount,
                       kPlayerVariantCycle, kPlayerChargeInput, kPlayerLethalCheck})
        g.record_calls(callee);
    // This clears the record, so it must come before the life, visibility, contact and position
    // writes below.
    put_on_ground(g, kStateStand, 1);
    set_field(g, kObjLife, kPlayerLifeMax);
    set_field(g, kObjVisible, 1);
    // The player's own contact byte starts empty while the map contact holds the floor bit. The
    // walking test expects floor contact after each frame, so the update has to supply it.
    set_field(g, kPlayerContact, 0);
    set_field(g, kObjMapContact, kContactFloor);
    g.put_word(kP + kObjX, static_cast<u32>(x) << 16);
    // Y is the centre of the collision box, so this puts its lower edge on the pixel row just
    // above the floor. Any other height would start the player in the air or inside the floor.
    g.put_word(kP + kObjY, static_cast<u32>(kStageFloorTop - 1 - kStageBoxHalfHeight) << 16);
}

// Right held from standing: one frame to see it, five of the start (the first nudging one
// pixel), then 1.5 pixels a frame from the first walking frame: after n >= 6 frames the
// player is at x0 + 1 + 1.5 (n - 6).
TEST(PlayerOnStage, WalkingNFrames)
{
    constexpr i32 kX0 = 48;
    GameMachine g;
    put_standing_on_stage(g, kX0);
    // Created after the set-up and before the first frame, so it watches the frames run by the
    // update; its count must still be 0 at the end.
    PlayerRecordBounds bounds(g);
    const i32 rest_y = static_cast<i32>(g.word(kP + kObjY));
    for (u32 n = 1; n <= 40; ++n) {
        const PlayerView v = run_player_frame(g, kPadRight);
        const u8 want_state = n == 1 ? kStateStep : n < 6 ? kStateStep : kStateWalk;
        ASSERT_EQ(v.state, want_state) << n << ": " << text_of(v);
        // Frame 1 only changes the state, frame 2 nudges to 49, and frame 6 selects walking
        // without moving. The first walking move is on frame 7, to 50.5, and frame 40 ends at 49 +
        // 1.5 * 34 = 100.
        const i32 want_x = n == 1 ? kX0 << 16 : n <= 6 ? (kX0 + 1) << 16 : ((kX0 + 1) << 16) + 0x18000 * (i32(n) - 6);
        ASSERT_EQ(v.x, want_x) << n << ": " << text_of(v);
        ASSERT_EQ(v.y, rest_y) << n << ": the floor holds the player";
        ASSERT_EQ(v.top, 2) << n;
        ASSERT_EQ(v.flip, kFlipX) << n;
        ASSERT_EQ(v.contact, kContactFloor) << n;
    }
    // Released: standing with the window open; pressed again on the window's fourth frame,
    // walking at once (no start, no nudge).
    const i32 x_walked = static_cast<i32>(g.word(kP + kObjX));
    // The walk handler still runs on this frame. It sees no direction, skips the move and opens
    // the window at 5.
    PlayerView v = run_player_frame(g, 0);
    EXPECT_EQ(v.state, kStateStand);
    EXPECT_EQ(v.x, x_walked);
    // These three standing frames bring the window to 4, 3 and 2. The press that follows brings it
    // to 1, which still counts as open; one more idle frame would have led to the start.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(run_player_frame(g, 0).state, kStateStand) << k;
    v = run_player_frame(g, kPadLeft);
    EXPECT_EQ(v.state, kStateWalk);
    EXPECT_EQ(v.flip, 0);
    // The frame that saw the press only changed the state, so the first 1.5 pixels to the left
    // come one frame later.
    v = run_player_frame(g, kPadLeft);
    EXPECT_EQ(v.x, x_walked - 0x18000);
    EXPECT_EQ(bounds.stores, 0u);
}

// A jump press on the floor: the stand's frame hands over to the jump (through the jump
// test's double), whose first frame is airborne with the launch speed; the rising step is
// the helpers' (a double here), so the height it makes is theirs.
TEST(PlayerOnStage, AJumpsFirstFrames)
{
    GameMachine g;
    put_standing_on_stage(g, 48);
    // A state of 0 makes the random value 0, so the expected sound is 1.
    g.put_word(kRngState, 0);
    std::vector<u32> vy_at_step;
    g.record_calls(kPlayerAirStep, 0, 1, [&](CPUState*) { vy_at_step.push_back(g.word(kP + kObjVy)); });
    // A frame with nothing held comes first, so that 0x20 on the next frame is a new press.
    EXPECT_EQ(run_player_frame(g, 0).state, kStateStand);
    PlayerView v = run_player_frame(g, 0x20);
    EXPECT_EQ(v.state, kStateJump);
    EXPECT_EQ(v.sub, 0);
    // The button stays down, but the jump's first frame comes from the state change made one frame
    // earlier. The single rise-step call checked below shows that the press frame itself did not
    // launch.
    v = run_player_frame(g, 0x20);
    EXPECT_EQ(v.state, kStateJump);
    EXPECT_EQ(v.sub, 1);
    EXPECT_EQ(v.airborne, 1);
    ASSERT_EQ(vy_at_step.size(), 1u);
    EXPECT_EQ(vy_at_step[0], 0x5C900u);
    ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u);
    EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], sound_for(rng_value(0)));
}

} // namespace
