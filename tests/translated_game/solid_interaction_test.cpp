// The interaction of a solid and a record through the mode table: a table of probe-box
// pairs (touching, one pixel in, one pixel apart, contained, on each side) met in mode 5
// with the all-sides response, with the push-out, axis choice and response outcome the
// description's rules give; a rider landed again and carried; the modes' calls and results, the
// free solid's v1; the platform ride tests; the pinch of the player against the floor and
// a wall with its hit test on the probe boxes; resumes at the calls' returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/solid_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kV1 = 3;
constexpr u32 kS = 0x8015B174 + 96 * 12, kO = 0x8015B174 + 96 * 13;
const Box kSolidBox{16, 8, 0, 0}, kOtherBox{8, 8, 0, 0};
const Body kStill{100, 100, kSolidBox, kSolidBox};

void put_modes(GameMachine& g, u32 mode5, u32 mode6 = kSolidRespondBlock)
{
    const u32 routines[] = {0, kSolidRespondPush, kSolidRespondTop, kSolidRespondNone, kSolidRespondRide, mode5,
                            mode6};
    for (u32 i = 0; i < std::size(routines); ++i)
        g.put_word(kSolidModeRoutines + 4 * i, routines[i]);
}

void put_other(GameMachine& g, u32 record, const Body& b)
{
    put_body(g, record, kBoxesO, b);
    put_byte(g, record + kObjMapContact, 0);
    put_byte(g, record + kObjGroundMode, 0);
    put_byte(g, record + kObjSolidContact, 0);
}

struct Met {
    u32 result;
    i32 x, y;
    u32 solid_contact, other_contact;
};

std::string text_of(const Met& m)
{
    return std::to_string(m.result) + " O " + std::to_string(m.x) + "," + std::to_string(m.y) + " S+64 " +
           std::to_string(m.solid_contact) + " O+64 " + std::to_string(m.other_contact);
}

Met met_of(const GameMachine& g, u32 other)
{
    return {g.r[kV0], half_at(g, other + kObjXPixel), half_at(g, other + kObjYPixel), byte_at(g, kS + kObjSolidContact),
            byte_at(g, other + kObjSolidContact)};
}

// Worked out from the rules: the push-out's bits and pushes, the axis of the smaller push
// (vertical for a record that came from above), then the all-sides response: a side
// contact pushes out (a shallow one under the top steps up), a top contact lands, a bottom
// one pushes down, each at most 7 pixels.
TEST(SolidInteraction, BoxPairsMetInTheCarryingMode)
{
    struct Case {
        const char* what;
        Body o;
        Met want;
    } cases[] = {
        // dx 23: 0x20 push 1; dy 0: 0x40 push 16; x smaller, not from above: pushed right 1.
        {"one pixel in on the right", {123, 100, kOtherBox}, {0x20, 124, 100, 0x10, 0x20}},
        // push 0 in x keeps the horizontal bit; the push moves nothing.
        {"touching on the right", {124, 100, kOtherBox}, {0x20, 124, 100, 0x10, 0x20}},
        {"one pixel apart on the right", {125, 100, kOtherBox}, {0, 125, 100, 0, 0}},
        {"one pixel in on the left", {77, 100, kOtherBox}, {0x10, 76, 100, 0x20, 0x10}},
        {"touching on the left", {76, 100, kOtherBox}, {0x10, 76, 100, 0x20, 0x10}},
        {"one pixel apart on the left", {75, 100, kOtherBox}, {0, 75, 100, 0, 0}},
        // dx 0: push 24; dy -15: 0x80 push -1; y smaller: landed 1 up.
        {"one pixel into the top", {100, 85, kOtherBox}, {0x80, 100, 84, 0x40, 0x80}},
        {"touching the top", {100, 84, kOtherBox}, {0x80, 100, 84, 0x40, 0x80}},
        {"one pixel above", {100, 83, kOtherBox}, {0, 100, 83, 0, 0}},
        // dx -5: push -19; dy 15: 0x40 push 1; y smaller: pushed down 1.
        {"one pixel into the bottom", {95, 115, kOtherBox}, {0x40, 95, 116, 0, 0x40}},
        {"touching the bottom", {95, 116, kOtherBox}, {0x40, 95, 116, 0, 0x40}},
        {"one pixel below", {95, 117, kOtherBox}, {0, 95, 117, 0, 0}},
        // dx 2: push 17; dy 1: push 9; y smaller: pushed down, clamped to 7.
        {"contained", {102, 101, {3, 2, 0, 0}}, {0x40, 102, 108, 0, 0x40}},
        // Both pushes 1, not from above: horizontal, but 1 under the top steps up.
        {"one pixel into the top corner", {123, 85, kOtherBox}, {0x80, 123, 84, 0x40, 0x80}},
        // dx 4: push 20; dy -10: push -6; the smaller vertical push lands it 6 up.
        {"sunk 6 into the top", {104, 90, kOtherBox}, {0x80, 104, 84, 0x40, 0x80}},
        // Level centres: both pushes whole (24, 16): vertical is smaller, pushed down 7.
        {"centred", {100, 100, kOtherBox}, {0x40, 100, 107, 0, 0x40}},
    };
    GameMachine g;
    put_modes(g, kSolidRespondBlock);
    for (const Case& c : cases) {
        put_body(g, kS, kBoxesS, kStill);
        put_byte(g, kS + kObjSolidContact, 0);
        put_other(g, kO, c.o);
        ASSERT_EQ(g.call(kSolidInteract, {kS, kO, kSolidModeCarry}), End::Returned) << c.what;
        EXPECT_EQ(text_of(met_of(g, kO)), text_of(c.want)) << c.what;
    }
}

TEST(SolidInteraction, ARiderIsLandedAgainAndCarried)
{
    GameMachine g;
    put_modes(g, kSolidRespondBlock);
    put_body(g, kS, kBoxesS, kStill);
    put_byte(g, kS + kObjSolidContact, 0);
    put_other(g, kO, {100, 85, kOtherBox});
    ASSERT_EQ(g.call(kSolidInteract, {kS, kO, kSolidModeCarry}), End::Returned);
    EXPECT_EQ(text_of(met_of(g, kO)), text_of({0x80, 100, 84, 0x40, 0x80}));

    // Four pixels above, still: no contact, but the rider of the last call is landed again.
    g.put_half(kO + kObjYPixel, 80);
    g.put_half(kO + kObjPrevY, 80);
    ASSERT_EQ(g.call(kSolidInteract, {kS, kO, kSolidModeCarry}), End::Returned);
    EXPECT_EQ(text_of(met_of(g, kO)), text_of({0x80, 100, 84, 0x40, 0x80}));

    // The solid moves 3 right and carries it; then 2 left.
    g.put_half(kS + kObjXPixel, 103);
    ASSERT_EQ(g.call(kSolidInteract, {kS, kO, kSolidModeCarry}), End::Returned);
    EXPECT_EQ(text_of(met_of(g, kO)), text_of({0x80, 103, 84, 0x40, 0x80}));
    g.put_half(kS + kObjPrevX, 103);
    g.put_half(kS + kObjXPixel, 101);
    ASSERT_EQ(g.call(kSolidInteract, {kS, kO, kSolidModeCarry}), End::Returned);
    EXPECT_EQ(half_at(g, kO + kObjXPixel), 101);

    // Pressed against a wall, it is not carried.
    put_byte(g, kO + kObjMapContact, kPushedLeft);
    g.put_half(kS + kObjPrevX, 101);
    g.put_half(kS + kObjXPixel, 104);
    ASSERT_EQ(g.call(kSolidInteract, {kS, kO, kSolidModeCarry}), End::Returned);
    EXPECT_EQ(half_at(g, kO + kObjXPixel), 101);

    // Seven above: released; the contact byte keeps the x test's side bit, which is what the
    // interaction returns and ORs into O's +64.
    put_byte(g, kO + kObjMapContact, 0);
    g.put_half(kS + kObjPrevX, 104);
    g.put_half(kO + kObjXPixel, 104);
    g.put_half(kO + kObjYPixel, 77);
    g.put_half(kO + kObjPrevY, 77);
    ASSERT_EQ(g.call(kSolidInteract, {kS, kO, kSolidModeCarry}), End::Returned);
    EXPECT_EQ(text_of(met_of(g, kO)), text_of({0x20, 104, 77, 0, 0xA0}));
}

TEST(SolidInteraction, TheModesAndTheirCalls)
{
    struct Case {
        const char* what;
        u32 mode;
        i32 o_x;  // 110 overlaps, 300 does not
        u8 in_use;
        u32 result;
        bool responded;
    } cases[] = {
        {"mode 0, contact", 0, 110, 1, 0xA0, false},
        {"mode 0, none", 0, 300, 1, 0, false},
        {"mode 3, none", 3, 300, 1, 0, false},
        {"mode 3, contact", 3, 110, 1, 0x11, true},
        {"mode 5, none", 5, 300, 1, 0x11, true},
        {"mode 0x105 is mode 5", 0x105, 300, 1, 0x11, true},
        {"a free solid", 5, 110, 0, 0xABCD, false},
    };
    GameMachine g;
    for (u32 mode = 0; mode < 8; ++mode)
        g.put_word(kSolidModeRoutines + 4 * mode, kSolidRespondNone);
    g.record_calls(kSolidRespondNone, 0, 0, [&](CPUState*) { put_byte(g, kSolidContactFlags, 0x11); });
    for (const Case& c : cases) {
        g.forget_calls();
        put_body(g, kS, kBoxesS, kStill);
        put_byte(g, kS + kObjInUse, c.in_use);
        put_other(g, kO, {c.o_x, 95, kOtherBox});
        put_byte(g, kO + kObjSolidContact, 0x02);
        g.r[kV1] = 0xABCD;
        ASSERT_EQ(g.call(kSolidInteract, {kS, kO, c.mode}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        const auto& calls = g.calls_of(kSolidRespondNone);
        ASSERT_EQ(calls.size(), c.responded ? 1u : 0u) << c.what;
        if (c.responded) {
            EXPECT_EQ(calls[0].a[0], kS) << c.what;
            EXPECT_EQ(calls[0].a[1], kO) << c.what;
            EXPECT_EQ(calls[0].ra, 0x80107CB4u) << c.what;
            EXPECT_EQ(byte_at(g, kO + kObjSolidContact), 0x13) << c.what;
        } else {
            EXPECT_EQ(byte_at(g, kO + kObjSolidContact), 0x02) << c.what;
        }
    }
}

// ---- The platform ride tests ----

struct RideCase {
    const char* what;
    u32 routine, flag;
    i32 y, prev_y;
    i32 x = 100;
    u32 result;
    i32 y_after;
};

TEST(SolidInteraction, ThePlayerLandsRestsOrPasses)
{
    const RideCase cases[] = {
        {"ride: falling onto the top", kSolidRidePlayer, 0, 85, 80, 100, kRideLanded, 84},
        {"ride: falling against the side", kSolidRidePlayer, 0, 100, 95, 123, 0, 100},
        {"ride: falling, x overlap only", kSolidRidePlayer, 0, 83, 78, 100, 0, 83},
        {"ride: resting", kSolidRidePlayer, 0, 84, 84, 100, kRideResting, 84},
        {"ride: level, not touching", kSolidRidePlayer, 0, 70, 70, 100, 0, 70},
        {"ride: moving up through it", kSolidRidePlayer, 0, 85, 90, 100, 0, 85},
        {"touch: flag 1 while rising", kSolidTouchPlayer, 1, 85, 90, 100, kRideResting, 85},
        {"touch: flag 256 is 0", kSolidTouchPlayer, 256, 85, 90, 100, 0, 85},
        {"touch: falling", kSolidTouchPlayer, 0, 85, 80, 100, kRideLanded, 85},
        {"touch: level", kSolidTouchPlayer, 0, 85, 85, 100, kRideResting, 85},
        {"touch: side contact above the centre", kSolidTouchPlayer, 0, 95, 95, 123, kRideResting, 95},
        {"touch: below the centre", kSolidTouchPlayer, 0, 105, 105, 123, 0, 105},
        {"touch: none", kSolidTouchPlayer, 1, 70, 70, 100, 0, 70},
    };
    GameMachine g;
    put_modes(g, kSolidRespondBlock);
    for (const RideCase& c : cases) {
        put_body(g, kS, kBoxesS, kStill);
        put_byte(g, kS + kObjSolidContact, 0);
        put_other(g, kPlayerRecord, {c.x, c.y, kOtherBox, {}, 0, 0x7FFFFFFF, c.prev_y});
        g.put_half(kSolidPushX, 0x4444);
        ASSERT_EQ(g.call(c.routine, {kS, c.flag}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        EXPECT_EQ(half_at(g, kPlayerRecord + kObjYPixel), c.y_after) << c.what;
        if (c.prev_y > c.y && c.routine == kSolidRidePlayer) {
            EXPECT_EQ(g.half(kSolidPushX), 0x4444) << c.what << ": nothing ran";
        }
    }
}

TEST(SolidInteraction, TheRideTestsEdges)
{
    GameMachine g;
    put_modes(g, kSolidRespondBlock);
    // The vertical test wraps: 0xFFFF before and 1 now is moving down, onto a solid at y 10.
    put_body(g, kS, kBoxesS, {100, 10, kSolidBox, kSolidBox});
    put_byte(g, kS + kObjSolidContact, 0);
    put_other(g, kPlayerRecord, {100, 1, kOtherBox, {}, 0, 0x7FFFFFFF, 0xFFFF});
    ASSERT_EQ(g.call(kSolidRidePlayer, {kS}), End::Returned);
    EXPECT_EQ(g.r[kV0], kRideLanded);
    EXPECT_EQ(half_at(g, kPlayerRecord + kObjYPixel), -6) << "pushed up 7";

    // A free solid gives back the player's earlier y as the interaction's result: falling,
    // that counts as a contact, and the axis choice reads what the globals hold.
    put_body(g, kS, kBoxesS, kStill);
    put_byte(g, kS + kObjInUse, 0);
    put_other(g, kPlayerRecord, {500, 85, kOtherBox, {}, 0, 0x7FFFFFFF, 80});
    g.put_half(kSolidPushX, 5);
    g.put_half(kSolidPushY, static_cast<u16>(-1));
    put_byte(g, kSolidContactFlags, 0xA0);
    ASSERT_EQ(g.call(kSolidRidePlayer, {kS}), End::Returned);
    EXPECT_EQ(g.r[kV0], kRideLanded);
    EXPECT_EQ(half_at(g, kPlayerRecord + kObjYPixel), 85);
}

TEST(SolidInteraction, TheRideTestResumedAtItsCallsReturns)
{
    const i32 ys[][2] = {{85, 80}, {84, 84}, {100, 95}, {70, 70}};
    GameMachine g;
    put_modes(g, kSolidRespondBlock);
    const auto run = [&](size_t i) {
        put_body(g, kS, kBoxesS, kStill);
        put_byte(g, kS + kObjSolidContact, 0);
        put_other(g, kPlayerRecord, {i == 2 ? 123 : 100, ys[i][0], kOtherBox, {}, 0, 0x7FFFFFFF, ys[i][1]});
        const End end = g.call(kSolidRidePlayer, {kS});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " " +
               text_of(met_of(g, kPlayerRecord)) + " sp " + std::to_string(g.r[29]);
    };
    // With them the interaction's own returns, after the push-out, the axis choice and the
    // response.
    EXPECT_EQ(check_resumes(g, {0x80108C5C, 0x80108C6C, 0x80108C84, 0x80108CA0, 0x80107C7C, 0x80107C9C, 0x80107CB4},
                            std::size(ys), run),
              std::vector<u32>{});
}

// ---- The pinch ----

struct PinchCase {
    const char* what;
    Body player;
    u8 life, map_contact, rests;
    u32 result;
    u8 life_after;
    i32 x_after, y_after;
};

TEST(SolidInteraction, ThePlayerIsPinchedAgainstTheFloorOrAWall)
{
    const PinchCase cases[] = {
        // dx 0: push 24; dy 15: pushed down 1 (y smaller); x push left 7 by the clamp.
        {"pressed onto the floor", {100, 115, kOtherBox, {1, 1, 0, 0}}, 10, 0x80, 0, 1, 7, 100, 116},
        {"pressed onto another solid", {100, 115, kOtherBox, {1, 1, 0, 0}}, 10, 0, 0x80, 1, 7, 100, 116},
        {"pressed down in the air", {100, 115, kOtherBox, {1, 1, 0, 0}}, 10, 0, 0, 0, 10, 100, 116},
        // dx 23: pushed right 1; the y push clamped to 7.
        {"pushed right into a wall", {123, 100, kOtherBox, {1, 1, 0, 0}}, 10, 0x10, 0, 2, 7, 124, 100},
        {"pushed right, the wall on the left", {123, 100, kOtherBox, {1, 1, 0, 0}}, 10, 0x20, 0, 0, 10, 124, 100},
        {"pushed left into a wall", {77, 100, kOtherBox, {1, 1, 0, 0}}, 10, 0x20, 0, 2, 7, 76, 100},
        {"no life", {123, 100, kOtherBox, {1, 1, 0, 0}}, 0, 0x10, 0, 0, 0, 123, 100},
        {"apart", {200, 100, kOtherBox, {1, 1, 0, 0}}, 10, 0x90, 0x80, 0, 10, 200, 100},
    };
    GameMachine g;
    put_modes(g, kSolidRespondBlock, kSolidRespondBlock);
    for (const PinchCase& c : cases) {
        put_body(g, kS, kBoxesS, {100, 100, kSolidBox, {1, 1, 0, 0}});
        put_byte(g, kS + kObjSolidContact, 0);
        put_byte(g, kS + kObjLife, 1);
        put_byte(g, kS + kObjContactDamage, 3);
        put_other(g, kPlayerRecord, c.player);
        put_byte(g, kPlayerRecord + kObjLife, c.life);
        put_byte(g, kPlayerRecord + kObjMapContact, c.map_contact);
        put_byte(g, kPlayerRecord + kObjSolidContact, c.rests);
        put_byte(g, kPlayerRecord + kPlayerHitGuard, 0);
        put_byte(g, kPlayerRecord + kPlayerAltLife, 0);
        g.put_half(kSolidPushX, 0x4444);
        ASSERT_EQ(g.call(kSolidPinchPlayer, {kS}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], c.result) << c.what;
        // The hitboxes (one pixel, far apart from the probe boxes' reach) would never meet:
        // only the probe boxes at the earlier position can make the hit.
        EXPECT_EQ(byte_at(g, kPlayerRecord + kObjLife), c.life_after) << c.what;
        EXPECT_EQ(half_at(g, kPlayerRecord + kObjXPixel), c.x_after) << c.what;
        EXPECT_EQ(half_at(g, kPlayerRecord + kObjYPixel), c.y_after) << c.what;
        EXPECT_EQ(g.word(kPlayerRecord + kObjHitbox), kBoxesO + 8) << c.what;
        EXPECT_EQ(g.word(kS + kObjHitbox), kBoxesS + 8) << c.what;
        if (c.life == 0) {
            EXPECT_EQ(g.half(kSolidPushX), 0x4444) << c.what << ": no interaction";
        }
    }
}

TEST(SolidInteraction, ThePinchHitsAtTheEarlierPositionWithTheProbeBoxes)
{
    GameMachine g;
    put_modes(g, kSolidRespondBlock, kSolidRespondBlock);
    put_body(g, kS, kBoxesS, {100, 100, kSolidBox, {1, 1, 0, 0}});
    put_byte(g, kS + kObjSolidContact, 0);
    put_other(g, kPlayerRecord, {100, 115, kOtherBox, {1, 1, 0, 0}});
    put_byte(g, kPlayerRecord + kObjLife, 10);
    put_byte(g, kPlayerRecord + kObjMapContact, 0x80);
    struct Seen {
        u32 player_hitbox, solid_hitbox;
        i32 y;
    };
    std::vector<Seen> seen;
    g.record_calls(kObjHitPlayer, 0, 0, [&](CPUState*) {
        seen.push_back({g.word(kPlayerRecord + kObjHitbox), g.word(kS + kObjHitbox),
                        half_at(g, kPlayerRecord + kObjYPixel)});
    });
    ASSERT_EQ(g.call(kSolidPinchPlayer, {kS}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u) << "v0 stands whatever the hit test found";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(g.calls_of(kObjHitPlayer)[0].a[0], kS);
    EXPECT_EQ(seen[0].player_hitbox, kBoxesO);
    EXPECT_EQ(seen[0].solid_hitbox, kBoxesS);
    EXPECT_EQ(seen[0].y, 115);
    EXPECT_EQ(half_at(g, kPlayerRecord + kObjYPixel), 116);
    EXPECT_EQ(g.word(kPlayerRecord + kObjHitbox), kBoxesO + 8);
}

TEST(SolidInteraction, ThePinchTestsAlone)
{
    struct Case {
        u32 routine;
        u8 flags;
        i16 push_x, push_y;
        u8 map_contact, rests;
        u32 result;
    } cases[] = {
        {kPinchTestVertical, 0x40, 3, 0, 0x80, 0, 1},   {kPinchTestVertical, 0x40, 3, 0, 0, 0x80, 1},
        {kPinchTestVertical, 0x40, 0, 5, 0x80, 0x80, 0}, {kPinchTestVertical, 0x80, 3, 0, 0x80, 0, 0},
        {kPinchTestVertical, 0x40, -3, 0, 0x7F, 0x7F, 0}, {kPinchTestHorizontal, 0x20, 0, 2, 0x10, 0, 1},
        {kPinchTestHorizontal, 0x10, 0, 2, 0x20, 0, 0xFFFFFFFF}, {kPinchTestHorizontal, 0x30, 0, 2, 0x20, 0, 0},
        {kPinchTestHorizontal, 0x20, 5, 0, 0x10, 0, 0}, {kPinchTestHorizontal, 0x40, 5, 2, 0x30, 0, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_byte(g, kSolidContactFlags, c.flags);
        g.put_half(kSolidPushX, static_cast<u16>(c.push_x));
        g.put_half(kSolidPushY, static_cast<u16>(c.push_y));
        put_byte(g, kO + kObjMapContact, c.map_contact);
        put_byte(g, kO + kObjSolidContact, c.rests);
        ASSERT_EQ(g.call(c.routine, {kS, kO}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result) << std::hex << c.routine << " " << unsigned(c.flags);
    }
}

TEST(SolidInteraction, ThePinchResumedAtItsCallsReturns)
{
    const i32 xs[] = {100, 123, 200};
    GameMachine g;
    put_modes(g, kSolidRespondBlock, kSolidRespondBlock);
    const auto run = [&](size_t i) {
        put_body(g, kS, kBoxesS, {100, 100, kSolidBox, {1, 1, 0, 0}});
        put_byte(g, kS + kObjSolidContact, 0);
        put_byte(g, kS + kObjLife, 1);
        put_byte(g, kS + kObjContactDamage, 2);
        put_other(g, kPlayerRecord, {xs[i], i == 0 ? 115 : 100, kOtherBox, {1, 1, 0, 0}});
        put_byte(g, kPlayerRecord + kObjLife, 10);
        put_byte(g, kPlayerRecord + kObjMapContact, 0x90);
        put_byte(g, kPlayerRecord + kPlayerHitGuard, 0);
        const End end = g.call(kSolidPinchPlayer, {kS});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + " life " +
               std::to_string(byte_at(g, kPlayerRecord + kObjLife)) + " " + text_of(met_of(g, kPlayerRecord)) +
               " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80109508, 0x8010951C, 0x80109538, 0x8010955C, 0x80109690}, std::size(xs), run),
              std::vector<u32>{});
}

} // namespace
