// The guarded gate's set-up, opening and exit watch: its trigger by parameter (never, at once,
// or the player's contact once no kind-93 guard is left in the main pool), held back by its
// lock byte, with the guard count and the solid test's arguments checked; the real player
// standing in the gate while its guard lives (the gate shut) and after the guard is cleared
// (the gate opening with sound 74 on its frames whose word is 0,
// stage list 8 and the pass sequence); parameter 1's list 31 and the request byte at x 7025;
// the resume points of the opening. The pass sequence is a recording double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/pickup_stage.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/camera_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kKindGate = 23;
constexpr u32 kLockByte = 0x80074F10;
constexpr i32 kGateX = 200, kGateY = kStageFloorTop - 24;  // its box 8 by 24 each way
constexpr u16 kGateSlotCode = 0x0456;

// Bank 168 with its opening (animation 1) on frame word 0 for two steps, then 3, then the
// end-marked 4.
void put_gate_data(GameMachine& g)
{
    put_item_data(g);
    put_item_bank(g, kGateBank, 3);
    const u32 opening = g.word(g.word(kAnimBankTable + 4 * kGateBank) + 4);
    g.put_bytes(opening, anim_script_bytes({{0, 2, 0}, {3, 1, 0}, {0x8004, 1, 0}, {1, 0, 0}}));
    g.put_word(kGuardedGateStates, kGuardedGateInit);
    g.put_word(kGuardedGateStates + 4, kGuardedGateOpen);
    g.put_word(kGuardedGateStates + 8, kGuardedGateExitWatch);
    g.put_word(kGuardedGateStates + 12, kGuardedGatePass);
    g.put_bytes(kGuardedGateBox, probe_box_bytes(8, 24, 0, 0, 2) + std::string(3, '\0'));
    g.put_half(kGateSlot, kGateSlotCode);
    put_byte(g, kLockByte, 0);
    for (u32 i = 0; i < kPoolMain.records; ++i)
        put_byte(g, record_of(kPoolMain, i) + kObjInUse, 0);
}

void put_guard(GameMachine& g, u32 index, u8 kind = kGuardKind, u8 in_use = 1)
{
    const u32 rec = record_of(kPoolMain, index);
    put_byte(g, rec + kObjInUse, in_use);
    put_byte(g, rec + kObjKind, kind);
}

struct Gate : ItemStage {
    u32 rec = 0;

    Gate(bool player, i32 player_x, u8 param) : ItemStage(player, player_x)
    {
        put_gate_data(g);
        run.set_kind(kRunSecondPool, kKindGate, kGuardedGateUpdate);
        run.listen(kGuardedGatePass, "pass");
        run.listen(kStageListApplyOrigin, "list");
        rec = run.spawn(kRunSecondPool, {.kind = kKindGate, .param = param, .x = kGateX, .y = kGateY});
        g.put_word(rec + kGuardedGateLock, kLockByte);
        g.put_word(rec + kObjHitbox, 0x12345678);
        run.watch(rec, {kFieldState, kFieldSub2, kFieldFrame, kFieldAnim});
    }
};

TEST(GuardedGateBehaviour, SetsUpClosedAndWaits)
{
    Gate s(false, 0, 2);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, s.rec + kObjState), 1);
    EXPECT_EQ(byte_at(s.g, s.rec + kObjAnimBank), kGateBank);
    EXPECT_EQ(byte_at(s.g, s.rec + kObjDrawLayer), kGateLayer);
    EXPECT_EQ(byte_at(s.g, s.rec + kObjPalette), 1);
    EXPECT_EQ(byte_at(s.g, s.rec + kObjFlip), 0);
    EXPECT_EQ(s.g.word(s.rec + kObjProbeBox), kGuardedGateBox);
    EXPECT_EQ(s.g.word(s.rec + kObjHitbox), 0x12345678u) << "the hitbox word is not written";
    EXPECT_EQ(s.g.half(s.rec + kObjVramSlot), kGateSlotCode);
    EXPECT_EQ(byte_at(s.g, s.rec + kObjAnimNumber), 0);
}

// ---- The trigger, state 1 called on its own ----

struct TriggerCase {
    const char* name;
    u8 param;
    std::vector<u32> guards;  // main-pool records of kind 93 in use
    u8 flip;
    u32 contact;
    u8 lock;
    bool opens, counts, solid;
};

const TriggerCase kTriggers[] = {
    {"parameter 0 never opens", 0, {}, 0x40, 1, 0, false, false, false},
    {"parameter 1 opens at once", 1, {3}, 0, 0, 0, true, false, false},
    {"parameter 1 held by its lock", 1, {}, 0x40, 1, 1, false, false, false},
    {"a guard left: no solid test", 2, {40}, 0x40, 1, 0, false, true, false},
    {"two guards", 7, {0, 63}, 0x40, 1, 0, false, true, false},
    {"no guard, the player's flip byte 0", 2, {}, 0, 1, 0, false, true, false},
    {"no guard, no contact", 2, {}, 0x40, 0, 0, false, true, true},
    {"no guard, contact", 2, {}, 0x80, 1, 0, true, true, true},
    {"no guard, contact, held by the lock", 2, {}, 0x40, 1, 9, false, true, true},
    {"any non-zero contact", 200, {}, 0x40, 0x30, 0, true, true, true},
};

void lay_trigger(GameMachine& g, u32 gate, const TriggerCase& c)
{
    put_gate_data(g);
    g.put_bytes(gate, std::string(96, '\0'));
    put_byte(g, gate + kObjInUse, 1);
    put_byte(g, gate + kObjState, 1);
    put_byte(g, gate + kObjParam, c.param);
    put_byte(g, gate + kObjAnimBank, kGateBank);
    g.put_word(gate + kGuardedGateLock, kLockByte);
    put_byte(g, kLockByte, c.lock);
    // Beside the guards: one of another kind, and one of kind 93 not in use.
    put_guard(g, 10, kGuardKind - 1);
    put_guard(g, 11, kGuardKind, 0);
    for (u32 i : c.guards)
        put_guard(g, i);
    put_byte(g, kPlayerFlip, c.flip);
    g.record_calls(kSolidInteract, 0, c.contact);
}

TEST(GuardedGateBehaviour, TriggersAsItsParameterItsGuardsAndItsLockSay)
{
    for (const TriggerCase& c : kTriggers) {
        SCOPED_TRACE(c.name);
        GameMachine g;
        const u32 gate = record_of(kPoolP2, 6);
        lay_trigger(g, gate, c);
        ASSERT_EQ(g.call(kGuardedGateOpen, {gate}), End::Returned);
        EXPECT_EQ(byte_at(g, gate + kObjSubState), c.opens ? 1 : 0);
        EXPECT_EQ(byte_at(g, gate + kObjAnimNumber), c.opens ? 1 : 0);
        EXPECT_EQ(byte_at(g, gate + kObjState), 1);
        const auto& solid = g.calls_of(kSolidInteract);
        ASSERT_EQ(solid.size(), c.solid ? 1u : 0u);
        if (c.solid) {
            EXPECT_EQ(solid[0].a[0], gate);
            EXPECT_EQ(solid[0].a[1], kPlayerRecord);
            EXPECT_EQ(solid[0].a[2] & 0xFF, 0u);
        }
        // The guards counted by the game's own routine: asked for kind 93 with the gate left
        // out, its list the guards in pool order.
        const auto counted = g.m.calls_to(kObjListKind);
        ASSERT_EQ(counted.size(), c.counts ? 1u : 0u);
        if (c.counts) {
            EXPECT_EQ(counted[0].a[0], gate);
            EXPECT_EQ(counted[0].a[1] & 0xFF, kGuardKind);
            for (u32 i = 0; i < c.guards.size(); ++i)
                EXPECT_EQ(g.word(kObjKindList + 4 * i), record_of(kPoolMain, c.guards[i])) << i;
        }
    }
}

// The real player stands two pixels into the gate's box while a guard lives: the gate stays shut.
// The guard cleared (its record freed after frame 19), the solid test finds the player in
// contact and the gate opens in frame 20: sound 74 on each frame whose frame word
// after the step is 0, and on the frame the word turns negative stage list 8 and state 3, whose
// pass sequence then runs every frame.
TEST(GuardedGateBehaviour, OpensOnlyOnceItsGuardIsCleared)
{
    constexpr i32 kInside = kGateX - 8 - kStageBoxHalfWidth + 2;
    constexpr u32 kCleared = 20;
    Gate s(true, kInside, 2);
    put_guard(s.g, 5);
    s.run.after_pools([&](u32 frame) {
        if (frame == kCleared - 1)
            put_byte(s.g, record_of(kPoolMain, 5) + kObjInUse, 0);
    });
    ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();
    for (u32 f = 0; f < kCleared; ++f)
        EXPECT_EQ(s.run.value(f, s.rec, "sub2"), 0) << f;
    EXPECT_EQ(s.run.value(kCleared, s.rec, "sub2"), 1);
    EXPECT_EQ(s.run.value(kCleared, s.rec, "anim"), 1);
    u32 ended = 0;
    std::vector<u32> zero_frames;
    for (u32 f = kCleared + 1; f < s.run.frames() && ended == 0; ++f) {
        const i64 word = s.run.value(f, s.rec, "frame");
        if (word == 0)
            zero_frames.push_back(f);
        if (word < 0)
            ended = f;
    }
    ASSERT_NE(ended, 0u);
    ASSERT_FALSE(zero_frames.empty());
    std::vector<u32> sounded;
    for (const Heard& h : s.item_sounds()) {
        EXPECT_EQ(h.a[0], kSfxGateOpening);
        sounded.push_back(h.frame);
    }
    EXPECT_EQ(sounded, zero_frames);
    EXPECT_EQ(s.run.changes(s.rec, "state"), (Changes{{0, 1}, {ended, 3}}));
    EXPECT_EQ(s.run.changes(s.rec, "sub2"), (Changes{{0, 0}, {kCleared, 1}, {ended, 0}}));
    ASSERT_EQ(s.run.heard("list").size(), 1u);
    EXPECT_EQ(s.run.heard("list")[0].frame, ended);
    EXPECT_EQ(s.run.heard("list")[0].a[0] & 0xFFFF, kGatePassList);
    const std::vector<Heard>& pass = s.run.heard("pass");
    ASSERT_EQ(pass.size(), s.run.frames() - 1 - ended);
    for (u32 i = 0; i < pass.size(); ++i) {
        EXPECT_EQ(pass[i].frame, ended + 1 + i);
        EXPECT_EQ(pass[i].a[0], s.rec);
    }
}

// Parameter 1 held by its lock until the lock byte is cleared after frame 4, then open at once;
// at its end stage list 31 and state 2, the exit watch: nothing while the player is at x 7024,
// the request byte 128 on the frame it is at 7025, and never again.
TEST(GuardedGateBehaviour, ParameterOneOpensAndRaisesTheRequestOnceAtX7025)
{
    Gate s(false, 0, 1);
    put_byte(s.g, kLockByte, 1);
    s.g.put_half(kPlayerXPixel, 7024);
    s.run.watch(s.rec, {kFieldVisible});
    u32 at_x = 0;
    std::vector<u8> request;
    s.run.after_pools([&](u32 frame) {
        if (frame == 4)
            put_byte(s.g, kLockByte, 0);
        if (byte_at(s.g, s.rec + kObjState) == 2 && at_x == 0)
            at_x = frame + 3;
        if (at_x != 0 && frame + 1 == at_x)
            s.g.put_half(kPlayerXPixel, 7025);
        request.push_back(byte_at(s.g, kExitDoneFlag));
        if (request.back() != 0)
            put_byte(s.g, kExitDoneFlag, 0);  // taken by the mode handler
    });
    ASSERT_TRUE(s.run.run({{40, 0}})) << s.run.failure();
    EXPECT_EQ(s.run.value(4, s.rec, "sub2"), 0);
    EXPECT_EQ(s.run.value(5, s.rec, "sub2"), 1) << "open on the first frame the lock reads 0";
    ASSERT_NE(at_x, 0u);
    ASSERT_EQ(s.run.heard("list").size(), 1u);
    EXPECT_EQ(s.run.heard("list")[0].a[0] & 0xFFFF, kGateExitList);
    const u32 ended = s.run.heard("list")[0].frame;
    EXPECT_EQ(s.run.changes(s.rec, "state"), (Changes{{0, 1}, {ended, 2}}));
    EXPECT_EQ(s.run.changes(s.rec, "sub2"), (Changes{{0, 0}, {5, 1}, {ended, 0}, {at_x, 1}}));
    for (u32 f = 0; f < request.size(); ++f)
        EXPECT_EQ(request[f], f == at_x ? kOnceTakenRequest : 0) << f;
    EXPECT_TRUE(s.run.heard("pass").empty());
    EXPECT_EQ(s.run.value(39, s.rec, "visible"), 1) << "still drawn";
}

// The opening's resume points: the trigger cases, and the opening stepped one, two and three
// times for parameters 1 and 2.
TEST(GuardedGateBehaviour, TheOpeningsResumesLeaveWhatItsStraightRunLeaves)
{
    GameMachine g;
    const u32 gate = record_of(kPoolP2, 6);
    g.record_calls(kSfxPlay);
    g.record_calls(kStageListApplyOrigin);
    const size_t triggers = std::size(kTriggers);
    const auto run = [&](size_t i) {
        if (i < triggers) {
            lay_trigger(g, gate, kTriggers[i]);
            EXPECT_EQ(g.call(kGuardedGateOpen, {gate}), End::Returned);
            return g.bytes(gate, 96);
        }
        const size_t k = i - triggers;
        const u8 param = k < 3 ? 1 : 2;
        lay_trigger(g, gate, {"", param, {}, 0x40, 1, 0, true, true, true});
        EXPECT_EQ(g.call(kObjAnimSet, {gate, 1}), End::Returned);
        put_byte(g, gate + kObjSubState, 1);
        g.forget_calls();
        for (size_t n = 0; n <= k % 3; ++n)
            EXPECT_EQ(g.call(kGuardedGateOpen, {gate}), End::Returned);
        std::string heard;
        for (const auto& c : g.calls_of(kSfxPlay))
            heard += "sfx " + std::to_string(c.a[0]) + ";";
        for (const auto& c : g.calls_of(kStageListApplyOrigin))
            heard += "list " + std::to_string(c.a[0]) + ";";
        return g.bytes(gate, 96) + heard;
    };
    const std::vector<u32> starts = {0x80129EF8, 0x80129F08, 0x80129F10, 0x80129F18, 0x80129F20, 0x80129F38,
                                     0x80129F44, 0x80129F60, 0x80129F70, 0x80129F84, 0x80129F94, 0x80129F9C,
                                     0x80129FA0, 0x80129FBC, 0x80129FC0, 0x80129FC8, 0x80129FD8, 0x80129FDC};
    EXPECT_EQ(check_resumes(g, starts, triggers + 6, run), std::vector<u32>{});
}

// ---- The pass sequence (state 3), its routines called on their own ----

// The word in the opening's last branch's delay slot, entered alone in state 1's frame (s0-s2
// at +16, ra at +28): s1 = 1, then the opened gate's list and state by its parameter (1: list
// 31 and state 2; others: list 8 and state 3), the sub-state back to 0 and the frame closed.
TEST(GuardedGateBehaviour, TheOpeningsDelaySlotWordGoesOnIntoTheOpenedGate)
{
    constexpr u32 kS0 = 16;
    GameMachine g;
    g.record_calls(kStageListApplyOrigin);
    const u32 gate = record_of(kPoolMain, 20);
    for (u8 param : {1, 2, 5}) {
        SCOPED_TRACE(int{param});
        g.forget_calls();
        put_byte(g, gate + kObjParam, param);
        put_byte(g, gate + kObjState, 1);
        put_byte(g, gate + kObjSubState, 1);
        for (u32 i = 0; i < 3; ++i)
            g.put_word(kStack + 16 + 4 * i, 0x5A000000 + i);
        g.put_word(kStack + 28, kSentinel);
        g.r[kS0] = gate;
        g.r[kS0 + 1] = 0;
        ASSERT_EQ(g.call(kGuardedGateOpenedSlot, {}), End::Returned);
        ASSERT_EQ(g.calls_of(kStageListApplyOrigin).size(), 1u);
        EXPECT_EQ(g.calls_of(kStageListApplyOrigin)[0].a[0], param == 1 ? kGateExitList : kGatePassList);
        EXPECT_EQ(byte_at(g, gate + kObjState), param == 1 ? 2 : 3);
        EXPECT_EQ(byte_at(g, gate + kObjSubState), 0);
        for (u32 i = 0; i < 3; ++i)
            EXPECT_EQ(g.r[kS0 + i], 0x5A000000 + i);
        EXPECT_EQ(g.r[29], kStack + 32);
    }
}

TEST(GuardedGateBehaviour, PassSequenceRunsItsSubStatesRoutineBelow3)
{
    constexpr u32 kSubRoutines = 0x80050000;  // doubles at addresses no routine has
    for (u8 sub : {0, 1, 2, 3, 200}) {
        GameMachine g;
        for (u32 i = 0; i < 3; ++i) {
            g.put_word(kGuardedGatePassStates + 4 * i, kSubRoutines + 0x100 * i);
            g.record_calls(kSubRoutines + 0x100 * i);
        }
        const u32 gate = record_of(kPoolP2, 1);
        put_byte(g, gate + kObjSubState, sub);
        ASSERT_EQ(g.call(kGuardedGatePass, {gate}), End::Returned);
        for (u32 i = 0; i < 3; ++i) {
            const auto& calls = g.calls_of(kSubRoutines + 0x100 * i);
            ASSERT_EQ(calls.size(), i == sub ? 1u : 0u) << int(sub);
            if (i == sub) {
                EXPECT_EQ(calls[0].a[0], gate);
            }
        }
    }
}

struct PassRig {
    ItemStage s{true, 100};
    GameMachine& g = s.g;
    u32 gate = record_of(kPoolP2, 1);

    PassRig()
    {
        put_gate_data(g);
        g.put_bytes(gate, std::string(96, '\0'));
        put_byte(g, gate + kObjInUse, 3);
        put_byte(g, gate + kObjState, 3);
        put_byte(g, gate + kObjAnimBank, kGateBank);
        g.put_half(gate + kObjXPixel, static_cast<u16>(kGateX));
        for (u32 callee : {kCameraLimitsSet, kSfxPlay, kStageListApplyOrigin, kVramUploadQueue})
            g.record_calls(callee);
    }
};

TEST(GuardedGateBehaviour, PassLockWaitsForThePlayer16PixelsLeftOfTheGate)
{
    for (i32 px : {kGateX - 16, kGateX - 15, kGateX - 40}) {
        SCOPED_TRACE(px);
        PassRig p;
        p.g.put_half(kPlayerXPixel, static_cast<u16>(px));
        put_guard(p.g, 4, 50);
        put_guard(p.g, 9, 51, 2);  // spared: its in-use byte is not 1
        p.g.put_half(kGateLimitFirst, 7);
        p.g.put_half(kGateLimitSecond, 8);
        ASSERT_EQ(p.g.call(kGuardedGateLockView, {p.gate}), End::Returned);
        const bool locks = px <= kGateX - 16;
        EXPECT_EQ(byte_at(p.g, p.gate + kObjSubState), locks ? 1 : 0);
        EXPECT_EQ(byte_at(p.g, kPlayerRecord + kPlayerHold), locks ? 1 : 0);
        EXPECT_EQ(byte_at(p.g, kCameraMode), locks ? 2 : 0);
        EXPECT_EQ(p.g.half(kGateLimitFirst), locks ? kGateX : 7);
        EXPECT_EQ(p.g.half(kGateLimitSecond), locks ? kGateX : 8);
        EXPECT_EQ(byte_at(p.g, record_of(kPoolMain, 4) + kObjInUse), locks ? 0 : 1);
        EXPECT_EQ(byte_at(p.g, record_of(kPoolMain, 9) + kObjInUse), 2);
    }
}

TEST(GuardedGateBehaviour, PassWalkMovesThePlayerUntilTheCameraReachesTheLimitLess16)
{
    for (i32 camera : {kGateX - 16, kGateX - 15}) {
        SCOPED_TRACE(camera);
        PassRig p;
        put_byte(p.g, p.gate + kObjSubState, 1);
        put_byte(p.g, kCameraMode, 2);
        p.g.put_half(kGateLimitFirst, static_cast<u16>(kGateX));
        p.g.put_half(kCameraX, static_cast<u16>(camera));
        const u32 x = p.g.word(kPlayerX);
        ASSERT_EQ(p.g.call(kGuardedGateWalk, {p.gate}), End::Returned);
        EXPECT_EQ(p.g.word(kPlayerX), x + 0x20000);
        const bool ends = camera == kGateX - 16;
        EXPECT_EQ(byte_at(p.g, p.gate + kObjSubState), ends ? 2 : 1);
        EXPECT_EQ(byte_at(p.g, kCameraMode), ends ? 0 : 2);
        EXPECT_EQ(byte_at(p.g, p.gate + kObjAnimNumber), ends ? 2 : 0);
        EXPECT_EQ(byte_at(p.g, kPlayerRecord + kPlayerState), ends ? 14 : kStateStand) << "the scripted state";
        EXPECT_EQ(byte_at(p.g, kPlayerRecord + kPlayerScriptFacing), ends ? kGateForcedValue : 0);
        ASSERT_EQ(p.g.calls_of(kCameraLimitsSet).size(), ends ? 1u : 0u);
        ASSERT_EQ(p.g.calls_of(kSfxPlay).size(), ends ? 1u : 0u);
        if (ends) {
            EXPECT_EQ(p.g.calls_of(kCameraLimitsSet)[0].a[0] & 0xFFFF, kGateLimitSet);
            EXPECT_EQ(p.g.calls_of(kSfxPlay)[0].a[0], kSfxGateClosing);
        }
    }
}

TEST(GuardedGateBehaviour, PassCloseEndsWithTheClosedGateList9AndTheRelease)
{
    for (bool end : {false, true}) {
        SCOPED_TRACE(end);
        PassRig p;
        put_byte(p.g, p.gate + kObjSubState, 2);
        ASSERT_EQ(p.g.call(kObjAnimSet, {p.gate, 1}), End::Returned);
        if (end) {  // on the opening's last entry but one: the step reaches its end mark
            p.g.put_word(p.gate + kObjAnimEntry, p.g.word(p.gate + kObjAnimEntry) + 4);
            put_byte(p.g, p.gate + kObjFrameTimer, 1);
        }
        put_byte(p.g, kPlayerRecord + kPlayerHold, 1);
        p.g.forget_calls();
        ASSERT_EQ(p.g.call(kGuardedGateClose, {p.gate}), End::Returned);
        EXPECT_EQ(byte_at(p.g, p.gate + kObjSubState), end ? 3 : 2);
        EXPECT_EQ(byte_at(p.g, p.gate + kObjAnimNumber), end ? 0 : 1);
        EXPECT_EQ(byte_at(p.g, kPlayerRecord + kPlayerHold), end ? 0 : 1) << "released";
        ASSERT_EQ(p.g.calls_of(kStageListApplyOrigin).size(), end ? 1u : 0u);
        if (end) {
            EXPECT_EQ(p.g.calls_of(kStageListApplyOrigin)[0].a[0] & 0xFFFF, kGateClosedList);
        }
    }
}

} // namespace
} // namespace gametest
