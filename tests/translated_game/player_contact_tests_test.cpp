// The target contact codes by the player's motion, the jump off the target and its cheap tests
// before the overlap, and the fixed object's contact. hitbox_overlap is a double answering the
// case's overlap and keeping its arguments, so that a test that must not reach it shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Record 5 of the pool, at 0x8015B174 + 480 = 0x8015B354. Being other than the first record, it
// shows a routine that went to the pool's base instead of following the pointer in
// `kTargetObject`.
constexpr u32 kTarget = 0x8015B174 + 96 * 5;  // a main-pool record
constexpr u32 kCode = 84;

// The three outside conditions of a case. A zero `live1` or a missing target must stop the routine
// before it asks for the overlap, so `overlap` only matters when the other two hold.
struct World {
    u8 live1;      // variant 1's projectiles
    bool target;   // `target_object` set
    bool overlap;
};

// Sets up everything except the player's own motion, which the case writes afterwards because
// `clear_player` comes first here. The code byte starts at 0x77, a value none of the expected
// codes (1, 2, 3 and 6) share, so an untouched target can be told from a written one.
void put_world(GameMachine& g, const World& w)
{
    clear_player(g);
    put_byte(g, kVariantLiveCount1, w.live1);
    g.put_word(kTargetObject, w.target ? kTarget : 0);
    put_byte(g, kTarget + kCode, 0x77);
    // The machine is shared by all the cases of a test, so the calls kept from the previous case
    // must go or the overlap counts would add up.
    g.forget_calls();
    answer_overlap(g, w.overlap);
}

TEST(PlayerContactTests, TheTargetIsToldHowThePlayerTouchedIt)
{
    struct Case {
        const char* what;
        World w;
        // Airborne wins over the motion: with vx at 0x30000 the code is 1, where the same
        // direction on the ground gives 2.
        u8 airborne;
        // Only the sign counts, not whole pixels. 0x8000 is half a pixel to the right and gives 2,
        // and -1, the smallest step to the left, gives 3.
        i32 vx;
        u8 code;  // 0x77: untouched
        size_t overlaps;
    } const cases[] = {
        {"standing still on the ground", {1, true, true}, 0, 0, 1, 1},
        {"moving right", {2, true, true}, 0, 0x8000, 2, 1},
        {"moving left", {1, true, true}, 0, -1, 3, 1},
        {"airborne moving right", {1, true, true}, 1, 0x30000, 1, 1},
        {"no overlap", {1, true, false}, 0, 0x8000, 0x77, 1},
        {"no projectile of variant 1", {0, true, true}, 0, 0x8000, 0x77, 0},
        {"no target", {1, false, true}, 0, 0x8000, 0x77, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_world(g, c.w);
        put_byte(g, kP + kPlayerAirborne, c.airborne);
        g.put_word(kP + kObjVx, static_cast<u32>(c.vx));
        ASSERT_EQ(g.call(kPlayerTargetContact, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kTarget + kCode), c.code) << c.what;
        const auto& calls = g.calls_of(kHitboxOverlap);
        // Fatal on a mismatch, since the lines below index the first call. A count of 0 proves
        // that the live count or the missing target ended the routine early.
        ASSERT_EQ(calls.size(), c.overlaps) << c.what;
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].a[0], kP) << c.what;
            EXPECT_EQ(calls[0].a[1], kTarget) << c.what;
        }
    }
}

TEST(PlayerContactTests, TheJumpOffTheTarget)
{
    struct Case {
        const char* what;
        World w;
        // The started action, the ground, the buttons, the live count and the target each have a
        // case expecting no overlap call, so the overlap is the last test made.
        u8 started, airborne;
        // Either 0x20 or 0x40 is enough, even with a direction held beside it. 0x80 is not a jump
        // button here.
        u16 held;
        bool jumps;
        size_t overlaps;
    } const cases[] = {
        {"in the air, jump held", {1, true, true}, 0, 1, 0x20, true, 1},
        {"the other jump button", {1, true, true}, 0, 1, 0x40 | kPadLeft, true, 1},
        {"no overlap", {1, true, false}, 0, 1, 0x20, false, 1},
        {"on the ground", {1, true, true}, 0, 0, 0x20, false, 0},
        {"no jump button", {1, true, true}, 0, 1, 0x80, false, 0},
        {"an action already started", {1, true, true}, 1, 1, 0x20, false, 0},
        {"no projectile of variant 1", {0, true, true}, 0, 1, 0x20, false, 0},
        {"no target", {1, false, true}, 0, 1, 0x20, false, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        put_world(g, c.w);
        // State 4 and sub-state 1 differ from the 3 and 0 that the jump writes, so both a missing
        // store and a store made on a refusal are caught.
        put_byte(g, kP + kPlayerState, 4);
        put_byte(g, kP + kPlayerSubState, 1);
        put_byte(g, kP + kPlayerActionStarted, c.started);
        put_byte(g, kP + kPlayerAirborne, c.airborne);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_half(kP + kPlayerPadPressed, 0);  // held from before: still a jump
        ASSERT_EQ(g.call(kPlayerTargetJump, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.jumps ? 3 : 4) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), c.jumps ? 0 : 1) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerHighJump), c.jumps ? 1 : 0) << c.what;
        // The jump leaves code 6 on the target, apart from the 1 to 3 of plain contact. A refused
        // jump must leave the 0x77.
        EXPECT_EQ(byte_at(g, kTarget + kCode), c.jumps ? 6 : 0x77) << c.what;
        const auto& calls = g.calls_of(kHitboxOverlap);
        ASSERT_EQ(calls.size(), c.overlaps) << c.what;
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].a[1], kTarget) << c.what;
        }
    }
}

TEST(PlayerContactTests, TheFixedObjectSendsThePlayerToState23)
{
    struct Case {
        const char* what;
        // All three must agree before the overlap is asked for: in use, kind 0 and +4 set. Each of
        // the last three cases breaks just one of them.
        u8 in_use, kind, byte4;
        bool overlap, enters;
        size_t overlaps;
    } const cases[] = {
        {"in use, kind 0, +4 set, overlapping", 1, 0, 1, true, true, 1},
        {"not overlapping", 1, 0, 1, false, false, 1},
        {"kind 3 overlapping", 1, 3, 1, true, false, 0},
        {"+4 clear", 1, 0, 0, true, false, 0},
        {"not in use", 0, 0, 1, true, false, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        // Wiped for each case so that nothing but the three bytes below can decide the outcome.
        g.put_bytes(kObjFixed96, std::string(kObjFixed96Bytes, '\0'));
        put_byte(g, kObjFixed96 + kObjInUse, c.in_use);
        put_byte(g, kObjFixed96 + kObjKind, c.kind);
        put_byte(g, kObjFixed96 + kObjByte4, c.byte4);
        // Filled with 2 because entering state 23 clears these four. Had they started at 0, a
        // missing clear would pass unnoticed.
        for (const u32 f : {kPlayerSubState, kPlayerSubState2, kPlayerActionBusy, kPlayerGrapple})
            put_byte(g, kP + f, 2);
        put_byte(g, kP + kPlayerState, 1);
        g.forget_calls();
        answer_overlap(g, c.overlap);
        ASSERT_EQ(g.call(kPlayerFixedObjectContact, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.enters ? 23 : 1) << c.what;
        for (const u32 f : {kPlayerSubState, kPlayerSubState2, kPlayerActionBusy, kPlayerGrapple})
            EXPECT_EQ(byte_at(g, kP + f), c.enters ? 0 : 2) << c.what << " +" << f;
        EXPECT_EQ(byte_at(g, kP + kPlayerProtectScript), c.enters ? 1 : 0) << c.what;
        const auto& calls = g.calls_of(kHitboxOverlap);
        ASSERT_EQ(calls.size(), c.overlaps) << c.what;
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].a[0], kP) << c.what;
            EXPECT_EQ(calls[0].a[1], kObjFixed96) << c.what;
        }
    }
}

TEST(PlayerContactTests, TheJumpResumedAtItsCallsReturn)
{
    // Both answers are run because the code after the call's return branches on the result, and a
    // resume there has to work on either side.
    const bool overlaps[] = {true, false};
    GameMachine g;
    // Builds the whole world again on each call, so that a resumed run and a plain one start from
    // the same state. The string it returns holds whatever the two could differ in: how the call
    // ended, the player record, the target's code and the stack pointer in register 29.
    const auto run = [&](size_t i) {
        put_world(g, {1, true, overlaps[i]});
        put_byte(g, kP + kPlayerAirborne, 1);
        g.put_half(kP + kPlayerPadHeld, 0x20);
        const End end = g.call(kPlayerTargetJump, {kP});
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) + " code " +
               std::to_string(byte_at(g, kTarget + kCode)) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80110CD0}, std::size(overlaps), run), std::vector<u32>{});
}

TEST(PlayerContactTests, TheContactAndFixedObjectResumedAtTheirCallsReturn)
{
    struct Run {
        u32 routine;
        bool overlap;
    } const runs[] = {{kPlayerTargetContact, true}, {kPlayerTargetContact, false},
                      {kPlayerFixedObjectContact, true}, {kPlayerFixedObjectContact, false}};
    GameMachine g;
    const auto run = [&](size_t i) {
        put_world(g, {1, true, runs[i].overlap});
        // Rightward motion on the ground, so the target contact has code 2 to write when the
        // overlap is answered true.
        g.put_word(kP + kObjVx, 0x8000);
        g.put_bytes(kObjFixed96, std::string(kObjFixed96Bytes, '\0'));
        // With the record wiped the kind is already 0. These two bytes complete what the fixed
        // object's contact needs to reach its overlap call.
        put_byte(g, kObjFixed96 + kObjInUse, 1);
        put_byte(g, kObjFixed96 + kObjByte4, 1);
        const End end = g.call(runs[i].routine, {kP});
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) + " code " +
               std::to_string(byte_at(g, kTarget + kCode)) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80110C18, 0x80110D64}, std::size(runs), run), std::vector<u32>{});
}

} // namespace
