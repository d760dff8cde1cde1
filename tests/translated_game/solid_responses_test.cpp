// The push clamp; the push and one-way responses over the description's cases; the riding response
// (landing by the motion code, the candidate from a shallow side contact, the re-landing of a
// rider by its gap, the release); the all-sides response through each of its stages; and the
// all-sides response resumed at its calls' returns. Each case sets the contact byte and the
// push words as the axis choice would leave them and checks O's position, S's +64, the
// contact byte and the push words against the outcome the description's rules give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/solid_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Runs each solid response as a routine on a model of the game's machine and compares what it
// leaves in memory with outcomes written out by hand. For the tables of cases, run_cases lays a
// row into the two records and the globals, calls the routine with both record addresses, and
// compares the results outcome_of reads back as one string. The last two tests lay their own
// inputs and hand a repeatable run to check_resumes. A machine is shared by the runs of a test, so
// whatever a run does not lay again carries over from the one before.
constexpr u32 kV0 = 2;
// S and O are neighbouring entries, 7 and 8, of a table with 96 bytes per record.
constexpr u32 kS = 0x8015B174 + 96 * 7, kO = 0x8015B174 + 96 * 8;
// The sizes act as half extents: S at y 100 with 8 has its top at 92, and O at y 87 with 8 has its
// bottom at 95, so it is 3 deep. Y grows downwards, which makes an upward push negative. The
// cases' expected numbers depend on these two boxes.
const Box kSolidBox{16, 8, 0, 0}, kOtherBox{8, 8, 0, 0};

TEST(SolidResponses, TheClampKeepsBothPushesWithinSeven)
{
    // Each pair is a push and its clamped value. Both sides of the limit are here (7 stays, 8
    // becomes 7), as are the ends of the 16-bit range, where -32768 has no positive counterpart.
    const i16 pushes[][2] = {{8, 7}, {7, 7}, {-7, -7}, {-8, -7}, {300, 7}, {0, 0}, {-32768, -7}, {32767, 7}};
    GameMachine g;
    for (const auto& x : pushes) {
        // Pairing each x with each y, 64 runs in all, shows that clamping one push does not depend
        // on the other.
        for (const auto& y : pushes) {
            // Memory takes raw halfwords, so -8 goes in as 0xFFF8. The expected -7 matches only if
            // the result is read back with its sign.
            g.put_half(kSolidPushX, static_cast<u16>(x[0]));
            g.put_half(kSolidPushY, static_cast<u16>(y[0]));
            ASSERT_EQ(g.call(kSolidPushClamp), End::Returned);
            EXPECT_EQ(half_at(g, kSolidPushX), x[1]) << x[0];
            EXPECT_EQ(half_at(g, kSolidPushY), y[1]) << y[0];
        }
    }
}

// What a response may change, gathered so that one comparison covers it all. Rows fill it by
// position, and its neighbouring fields share types, so swapping two of them would compile and
// silently change what the cases expect.
struct Outcome {
    i32 x, y;
    u32 solid_contact, flags;
    i32 push_x, push_y;
};

// Comparing text rather than fields makes a failed case print the whole expected and actual state
// at once.
std::string text_of(const Outcome& o)
{
    return "O " + std::to_string(o.x) + "," + std::to_string(o.y) + " S+64 " + std::to_string(o.solid_contact) +
           " flags " + std::to_string(o.flags) + " push " + std::to_string(o.push_x) + "," + std::to_string(o.push_y);
}

Outcome outcome_of(const GameMachine& g)
{
    // The order here must follow Outcome's fields.
    return {half_at(g, kO + kObjXPixel), half_at(g, kO + kObjYPixel), byte_at(g, kS + kObjSolidContact),
            byte_at(g, kSolidContactFlags), half_at(g, kSolidPushX), half_at(g, kSolidPushY)};
}

// A response's case: S at (100, 100), O where the case puts it, the globals as given.
struct Case {
    const char* what;
    u32 routine;
    Body o;
    // In the cases 0x80 is a contact from above, 0x40 from below, 0x20 a side contact that pushes
    // O right and 0x10 one that pushes it left.
    u8 flags;
    i16 push_x, push_y;
    u8 s_before;    // S's +64 from the call before
    u8 map_contact; // O's +51
    u8 ground;      // O's +67
    Body s;
    // The contact in S's +64 is seen from the other side: O pushed right leaves 0x20 in the flags
    // and 0x10 here, pushed left 0x10 and 0x20, and O standing on S leaves 0x80 and 0x40.
    Outcome want;
};

// A call that does not return ends this helper at once, so the rows after it are not run; a wrong
// outcome is reported and the next row still runs.
void run_cases(const Case* cases, size_t count)
{
    GameMachine g;
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        put_body(g, kS, kBoxesS, c.s);
        put_body(g, kO, kBoxesO, c.o);
        put_byte(g, kS + kObjSolidContact, c.s_before);
        put_byte(g, kO + kObjMapContact, c.map_contact);
        put_byte(g, kO + kObjGroundMode, c.ground);
        put_byte(g, kSolidContactFlags, c.flags);
        g.put_half(kSolidPushX, static_cast<u16>(c.push_x));
        g.put_half(kSolidPushY, static_cast<u16>(c.push_y));
        // A nonzero value beforehand shows that the 0 expected in v0 was put there by the call and
        // was not left over.
        g.r[kV0] = 0x1234;
        ASSERT_EQ(g.call(c.routine, {kS, kO}), End::Returned) << c.what;
        EXPECT_EQ(g.r[kV0], 0u) << c.what;
        EXPECT_EQ(text_of(outcome_of(g)), text_of(c.want)) << c.what;
    }
}

const Body kStill{100, 100, kSolidBox};

TEST(SolidResponses, PushAndTopResponses)
{
    // The push response lifts a side contact only for a small upward push: -3 and -4 move O up, -5
    // and 0 send it sideways. Clamping comes before the move, so -12 from above takes O from 80 to
    // 73. The top response accepts contacts from above, and side contacts with an x push that are
    // shallow enough: -6 becomes 0x80 and lifts O to 74, while -8 clears the flags. Where no move
    // is made, the pushes keep their unclamped values.
    const Case cases[] = {
        {"push: from above, 12 deep, moves 7", kSolidRespondPush, {100, 80, kOtherBox}, 0x80, 0, -12, 0, 0, 0, kStill,
         {100, 73, 0, 0x80, 0, -7}},
        {"push: side, no x push, no clamp", kSolidRespondPush, {100, 80, kOtherBox}, 0x20, 0, -12, 0, 0, 0, kStill,
         {100, 80, 0, 0x20, 0, -12}},
        {"push: side caught 3 under the top is lifted", kSolidRespondPush, {100, 80, kOtherBox}, 0x20, 9, -3, 0, 0, 0,
         kStill, {100, 77, 0, 0x20, 7, -3}},
        {"push: side 5 under the top goes sideways", kSolidRespondPush, {100, 80, kOtherBox}, 0x20, 9, -5, 0, 0, 0,
         kStill, {107, 80, 0, 0x20, 7, -5}},
        {"push: side level goes sideways", kSolidRespondPush, {100, 80, kOtherBox}, 0x20, 9, 0, 0, 0, 0, kStill,
         {107, 80, 0, 0x20, 7, 0}},
        {"push: left side 4 under the top is lifted", kSolidRespondPush, {100, 80, kOtherBox}, 0x10, -12, -4, 0, 0, 0,
         kStill, {100, 76, 0, 0x10, -7, -4}},
        {"push: from below", kSolidRespondPush, {100, 80, kOtherBox}, 0x40, 3, 5, 0, 0, 0, kStill,
         {100, 85, 0, 0x40, 3, 5}},
        {"push: no contact, no clamp", kSolidRespondPush, {100, 80, kOtherBox}, 0, 9, 9, 0, 0, 0, kStill,
         {100, 80, 0, 0, 9, 9}},
        {"top: from below drops the contact", kSolidRespondTop, {100, 80, kOtherBox}, 0x40, 3, 5, 0, 0, 0, kStill,
         {100, 80, 0, 0, 3, 5}},
        {"top: 9 deep keeps the contact, no move", kSolidRespondTop, {100, 80, kOtherBox}, 0x80, 0, -9, 0, 0, 0, kStill,
         {100, 80, 0, 0x80, 0, -9}},
        {"top: side 6 under the top counts from above", kSolidRespondTop, {100, 80, kOtherBox}, 0x20, 3, -6, 0, 0, 0,
         kStill, {100, 74, 0, 0x80, 3, -6}},
        {"top: side 8 under the top is dropped", kSolidRespondTop, {100, 80, kOtherBox}, 0x20, 3, -8, 0, 0, 0, kStill,
         {100, 80, 0, 0, 3, -8}},
        {"top: side with no x push is dropped", kSolidRespondTop, {100, 80, kOtherBox}, 0x20, 0, -6, 0, 0, 0, kStill,
         {100, 80, 0, 0, 0, -6}},
        {"top: from above 7 deep", kSolidRespondTop, {100, 80, kOtherBox}, 0x80, 12, -7, 0, 0, 0, kStill,
         {100, 73, 0, 0x80, 7, -7}},
        {"top: no contact", kSolidRespondTop, {100, 80, kOtherBox}, 0, 9, -3, 0, 0, 0, kStill, {100, 80, 0, 0, 9, -3}},
        {"none", kSolidRespondNone, {100, 80, kOtherBox}, 0x80, 9, -3, 0x40, 0, 0, kStill, {100, 80, 0x40, 0x80, 9, -3}},
    };
    run_cases(cases, std::size(cases));
}

TEST(SolidResponses, RidingLandsAndReLandsByTheMotionCode)
{
    // The last number is the y before the move, so 98 to 100 is 2 down and, in the next body, 103
    // to 100 is 3 up. 0x7FFFFFFF only fills the place of the earlier x.
    const Body s_down{100, 100, kSolidBox, {}, 0, 0x7FFFFFFF, 98};  // moved 2 down
    const Body s_up{100, 100, kSolidBox, {}, 0, 0x7FFFFFFF, 103};   // moved 3 up
    // This response replaces the x push with its own: 16 + 8 = 24 for centres in line, stored
    // unclamped, and 0 when O is beside S. A landing is accepted at 8 deep but not at 12, and
    // moves at most 7. With no contact and 0x40 in S's +64, the gap decides: at y 80 O's bottom is
    // 88, 4 above the top at 92, so it comes down to 84; at y 78 the gap is 6 and the rider is
    // released.
    const Case cases[] = {
        // O with its bottom 3 into S's top (92): y 87.
        {"resting on a still solid", kSolidRespondRide, {100, 87, kOtherBox}, 0x80, 5, -3, 0, 0, 0, kStill,
         {100, 84, 0x40, 0x80, 24, -3}},
        {"the solid moves down, O still: no landing", kSolidRespondRide, {100, 87, kOtherBox}, 0x80, 5, -3, 0, 0, 0,
         s_down, {100, 87, 0, 0, 24, -3}},
        {"the solid moves up (0x81)", kSolidRespondRide, {100, 87, kOtherBox}, 0x80, 5, -3, 0, 0, 0, s_up,
         {100, 84, 0x40, 0x80, 24, -3}},
        {"12 deep on a still solid: no landing", kSolidRespondRide, {100, 87, kOtherBox}, 0x80, 5, -12, 0, 0, 0, kStill,
         {100, 87, 0, 0, 24, -12}},
        {"8 deep is still a landing, moved 7", kSolidRespondRide, {100, 87, kOtherBox}, 0x80, 5, -8, 0, 0, 0, kStill,
         {100, 80, 0x40, 0x80, 24, -7}},
        {"a landing push of 8 down moves 7 and stores 7", kSolidRespondRide, {100, 87, kOtherBox}, 0x80, 5, 8, 0, 0, 0,
         kStill, {100, 94, 0x40, 0x80, 24, 7}},
        {"a landing push of 7 down moves 7", kSolidRespondRide, {100, 87, kOtherBox}, 0x80, 5, 7, 0, 0, 0, kStill,
         {100, 94, 0x40, 0x80, 24, 7}},
        {"a shallow side contact lands", kSolidRespondRide, {100, 87, kOtherBox}, 0x20, 3, -5, 0, 0, 0, kStill,
         {100, 82, 0x40, 0x80, 24, -5}},
        {"a side contact 9 under the top does not", kSolidRespondRide, {100, 87, kOtherBox}, 0x20, 3, -9, 0, 0, 0,
         kStill, {100, 87, 0, 0, 24, -9}},
        {"a shallow side contact without an x push does not", kSolidRespondRide, {100, 87, kOtherBox}, 0x20, 0, -5, 0, 0,
         0, kStill, {100, 87, 0, 0, 24, -5}},
        {"a rider 4 above is landed again", kSolidRespondRide, {100, 80, kOtherBox}, 0, 0, 0, 0x40, 0, 0, kStill,
         {100, 84, 0x40, 0x80, 24, 0}},
        {"a rider 6 above is released", kSolidRespondRide, {100, 78, kOtherBox}, 0, 0, 0, 0x40, 0, 0, kStill,
         {100, 78, 0, 0, 24, 0}},
        {"no rider before: nothing", kSolidRespondRide, {100, 80, kOtherBox}, 0, 0, 0, 0x20, 0, 0, kStill,
         {100, 80, 0, 0, 24, 0}},
        {"a probing rider is not landed again", kSolidRespondRide, {100, 80, kOtherBox}, 0, 0, 0, 0x40, 0, 1, kStill,
         {100, 80, 0, 0, 24, 0}},
        {"a falling rider (8) with an x push", kSolidRespondRide, {100, 80, kOtherBox, {}, 0, 0x7FFFFFFF, 78}, 0, 0, 0,
         0x40, 0, 0, kStill, {100, 84, 0x40, 0x80, 24, 0}},
        {"a rider 10 into the solid comes up 7", kSolidRespondRide, {100, 94, kOtherBox}, 0, 0, 0, 0x40, 0, 0, kStill,
         {100, 87, 0x40, 0x80, 24, -7}},
        {"beside the solid: nothing at all", kSolidRespondRide, {200, 87, kOtherBox}, 0x80, 5, -3, 0x40, 0, 0, kStill,
         {200, 87, 0, 0, 0, -3}},
    };
    run_cases(cases, std::size(cases));
}

TEST(SolidResponses, TheAllSidesSolidThroughItsStages)
{
    // Here the last number is the earlier x: S has gone from 98 to 100, 2 to the right.
    const Body s_moved{100, 100, kSolidBox, {}, 0, 98};
    // A contact from above turns into a sideways push in three of these rows: under a ceiling
    // (0x40 in O's +51) with an x push, on a solid moving against the push, and on a moving solid
    // with 1 in O's +67. The push's sign then picks the new flag, so -4 gives 0x10. Unlike the
    // push response, this one clamps without any contact: 9, -9 ends as 7, -7. A rider 10 deep
    // moves the full 10, from 94 to 84, where the riding response stops at 7.
    const Case cases[] = {
        {"from below", kSolidRespondBlock, {100, 80, kOtherBox}, 0x40, 0, 5, 0, 0, 0, kStill,
         {100, 85, 0, 0x40, 0, 5}},
        {"pushed right, facing away", kSolidRespondBlock, {100, 80, kOtherBox, {}, kFlipX}, 0x20, 9, 2, 0, 0, 0, kStill,
         {107, 80, 0x10, 0x20, 7, 2}},
        {"pushed left", kSolidRespondBlock, {100, 80, kOtherBox}, 0x10, -3, 2, 0, 0, 0, kStill,
         {97, 80, 0x20, 0x10, -3, 2}},
        {"a shallow side contact steps up", kSolidRespondBlock, {100, 80, kOtherBox}, 0x20, 3, -5, 0, 0, 0, kStill,
         {100, 75, 0x40, 0x80, 3, -5}},
        {"a deeper side contact pushes", kSolidRespondBlock, {100, 80, kOtherBox}, 0x20, 3, -8, 0, 0, 0, kStill,
         {103, 80, 0x10, 0x20, 3, -7}},
        {"from above", kSolidRespondBlock, {100, 80, kOtherBox}, 0x80, 2, -4, 0, 0, 0, kStill,
         {100, 76, 0x40, 0x80, 2, -4}},
        {"from above under a ceiling goes sideways", kSolidRespondBlock, {100, 80, kOtherBox}, 0x80, -4, -4, 0, 0x40, 0,
         kStill, {96, 80, 0x20, 0x10, -4, -4}},
        {"from above under a ceiling, no x push", kSolidRespondBlock, {100, 80, kOtherBox}, 0x80, 0, -4, 0, 0x40, 0,
         kStill, {100, 76, 0x40, 0x80, 0, -4}},
        {"from above on a solid moving sideways against the push", kSolidRespondBlock, {100, 80, kOtherBox}, 0x80, -2,
         -4, 0x10, 0, 0, s_moved, {98, 80, 0x20, 0x10, -2, -4}},
        {"from above on a moving solid, a probing record", kSolidRespondBlock, {100, 80, kOtherBox}, 0x80, 2, -4, 0x20,
         0, 1, s_moved, {102, 80, 0x10, 0x20, 2, -4}},
        {"from above on a moving solid, landed", kSolidRespondBlock, {100, 80, kOtherBox}, 0x80, 2, -4, 0x20, 0, 0,
         s_moved, {100, 76, 0x40, 0x80, 2, -4}},
        {"a rider 4 above is landed again", kSolidRespondBlock, {100, 80, kOtherBox}, 0, 5, 9, 0x40, 0, 0, kStill,
         {100, 84, 0x40, 0x80, 5, 0}},
        {"a rider 7 above keeps the x test's bit", kSolidRespondBlock, {100, 77, kOtherBox}, 0, 5, 9, 0x40, 0, 0,
         kStill, {100, 77, 0, 0x20, 5, 7}},
        {"a rider 10 into the solid moves 10", kSolidRespondBlock, {100, 94, kOtherBox}, 0, 5, 9, 0x40, 0, 0, kStill,
         {100, 84, 0x40, 0x80, 5, 0}},
        {"a rising rider is not landed", kSolidRespondBlock, {100, 80, kOtherBox, {}, 0, 0x7FFFFFFF, 82}, 0, 5, 9,
         0x40, 0, 0, kStill, {100, 80, 0, 0x20, 5, 7}},
        {"nothing but the clamp", kSolidRespondBlock, {100, 80, kOtherBox}, 0, 9, -9, 0, 0, 0, kStill,
         {100, 80, 0, 0, 7, -7}},
    };
    run_cases(cases, std::size(cases));
}

TEST(SolidResponses, TheAllSidesSolidResumedAtItsCallsReturns)
{
    // With S's top at 92 and 8 from O's centre to its bottom, these heights give gaps of 4, 7, -10
    // and 24. The first and third are landed again and the second is not, as in the table above.
    const i32 ys[] = {80, 77, 94, 60};
    GameMachine g;
    // The run lays its inputs afresh on each call, because a resumed pass can be compared with a
    // plain one only if both start from the same state.
    const auto run = [&](size_t i) {
        put_body(g, kS, kBoxesS, kStill);
        put_body(g, kO, kBoxesO, {100, ys[i], kOtherBox});
        // The 0x40 here and the cleared flags below mark O as a rider without a contact, which
        // leads the routine to its test for landing again.
        put_byte(g, kS + kObjSolidContact, 0x40);
        put_byte(g, kO + kObjGroundMode, 0);
        put_byte(g, kSolidContactFlags, 0);
        g.put_half(kSolidPushX, 5);
        g.put_half(kSolidPushY, 9);
        const End end = g.call(kSolidRespondBlock, {kS, kO});
        // The stack pointer is part of the text, so a resume that restores the right positions but
        // leaves the stack unbalanced still differs.
        return std::to_string(static_cast<int>(end)) + " " + text_of(outcome_of(g)) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80108A34, 0x80108A48, 0x80108AF8}, std::size(ys), run), std::vector<u32>{});
}

TEST(SolidResponses, TheRidingPushAndTopResponsesResumedAtTheirCallsReturns)
{
    // These are inputs of rows from the earlier tables: a landing and a rider landed again, a push
    // from above and a side contact lifted, and a side contact taken as from above. Their plain
    // outcomes are therefore checked there, and here only the effect of resuming matters.
    struct Run {
        u32 routine;
        i32 y;
        u8 flags, s_before;
        i16 push_x, push_y;
    } const runs[] = {
        {kSolidRespondRide, 87, 0x80, 0, 5, -3},   {kSolidRespondRide, 80, 0, 0x40, 0, 0},
        {kSolidRespondPush, 80, 0x80, 0, 0, -12},  {kSolidRespondPush, 80, 0x20, 0, 9, -3},
        {kSolidRespondTop, 80, 0x20, 0, 3, -6},
    };
    GameMachine g;
    const auto run = [&](size_t i) {
        const Run& c = runs[i];
        put_body(g, kS, kBoxesS, kStill);
        put_body(g, kO, kBoxesO, {100, c.y, kOtherBox});
        put_byte(g, kS + kObjSolidContact, c.s_before);
        put_byte(g, kO + kObjGroundMode, 0);
        put_byte(g, kSolidContactFlags, c.flags);
        g.put_half(kSolidPushX, static_cast<u16>(c.push_x));
        g.put_half(kSolidPushY, static_cast<u16>(c.push_y));
        const End end = g.call(c.routine, {kS, kO});
        return std::to_string(static_cast<int>(end)) + " " + text_of(outcome_of(g)) + " sp " + std::to_string(g.r[29]);
    };
    // The addresses belong to several routines, so the list of runs has to keep covering all of
    // them together; an empty result is the pass.
    EXPECT_EQ(check_resumes(g, {0x8010871C, 0x80108820, 0x801084E8, 0x80108518, 0x80108628}, std::size(runs), run),
              std::vector<u32>{});
}

} // namespace
