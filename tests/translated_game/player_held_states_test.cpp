// The volley walked through its 80 frames (the kind-13 spawns on the frames its countdown gives,
// a full second pool losing one, the player held in place, the state that follows by the
// player's flags in their order), the scripted pose (set up on its first frame only, stepped
// after, restarted when +3 is cleared) and the thrown flight (the set-up and its sound by the
// random value, the flight along x, the wall's facing, the damage kept from wrapping), with
// interrupts taken at the resume points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/game_sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;


// The in-use byte must be exactly 1, so the records the volley test blocks with a 2 are not
// counted as spawns, whatever kind byte they hold.
u32 kind13_records(const GameMachine& g)
{
    u32 n = 0;
    for (u32 i = 0; i < kPoolP2.records; ++i)
        n += byte_at(g, record_of(kPoolP2, i) + kObjInUse) == 1 && byte_at(g, record_of(kPoolP2, i) + kObjKind) == 13;
    return n;
}

// ---- Volley ----

TEST(PlayerHeldStates, TheVolleyWalkedThroughItsEightyFrames)
{
    constexpr u32 kFullOnFrame = 9;  // the second spawn finds the pool full
    // Every eighth frame from 1 to 65, nine in all. The pose then runs on for 15 more frames
    // without a spawn.
    const std::vector<u32> spawn_frames{1, 9, 17, 25, 33, 41, 49, 57, 65};
    GameMachine g;
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kSfxPlay);
    // The pool starts empty and no object routine runs between the calls, so spawned records stay
    // in place and the count can only build up.
    g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
    player_in_state(g, 22);
    put_byte(g, kP + kPlayerProtectScript, 1);
    put_byte(g, kP + kPlayerAirborne, 1);
    g.put_word(kP + kObjX, 0x00640000);
    g.put_word(kP + kObjY, 0x00320000);
    // Speeds of 2 pixels right and 3 up in 16.16 fixed point. A volley that still applied them
    // would move the position checked on each frame below.
    g.put_word(kP + kObjVx, 0x20000);
    g.put_word(kP + kObjVy, static_cast<u32>(-0x30000));
    u32 spawned = 0, lost = 0;
    for (u32 f = 1; f <= 80; ++f) {
        // Only the free records are blocked, and with 2 instead of 1, so that after the call they
        // can be told from the real spawn of frame 1 and freed again. Frame 17 then finds room.
        if (f == kFullOnFrame)
            for (u32 i = 0; i < kPoolP2.records; ++i)
                if (byte_at(g, record_of(kPoolP2, i) + kObjInUse) == 0)
                    put_byte(g, record_of(kPoolP2, i) + kObjInUse, 2);
        ASSERT_EQ(g.call(kPlayerVolley, {kP}), End::Returned) << f;
        if (f == kFullOnFrame) {
            for (u32 i = 0; i < kPoolP2.records; ++i)
                if (byte_at(g, record_of(kPoolP2, i) + kObjInUse) == 2)
                    put_byte(g, record_of(kPoolP2, i) + kObjInUse, 0);
            // The lost spawn is not made up later: the count stays at 1 from frame 9 until frame
            // 17 brings it to 2. Frame 9 is also in spawn_frames, so this branch has to come
            // before the lookup.
            ++lost;
        } else if (std::find(spawn_frames.begin(), spawn_frames.end(), f) != spawn_frames.end()) {
            ++spawned;
        }
        EXPECT_EQ(kind13_records(g), spawned) << f;
        // State 22 holds through frame 79. Frame 80 leaves for 4 because the airborne byte was set
        // and neither the free-move nor the ladder byte was.
        EXPECT_EQ(byte_at(g, kP + kPlayerState), f == 80 ? 4 : 22) << f;
        EXPECT_EQ(g.word(kP + kObjX), 0x00640000u) << f;
        EXPECT_EQ(g.word(kP + kObjY), 0x00320000u) << f;
        EXPECT_EQ(g.word(kP + kObjVx), 0u) << f;
        EXPECT_EQ(g.word(kP + kObjVy), 0u) << f;
        EXPECT_EQ(byte_at(g, kP + kPlayerProtectScript), f == 80 ? 0 : 1) << f;
    }
    EXPECT_EQ(spawned + lost, 9u);
    // Comparing the whole list of second arguments also proves the number of calls: the animation
    // is set once in 80 frames, not again at each spawn. The sound check below works the same way.
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), std::vector<u32>{75});
    EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], kP);
    EXPECT_EQ(args_of(g.calls_of(kSfxPlay), 0), std::vector<u32>{47});
    EXPECT_EQ(g.calls_of(kObjAnimStep).size(), 80u);
    EXPECT_EQ(args_of(g.calls_of(kObjAnimStep), 0), std::vector<u32>(80, kP));
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
}

TEST(PlayerHeldStates, TheVolleyEndsInTheStateTheFlagsChooseInTheirOrder)
{
    // Free move outranks the ladder, and the ladder outranks airborne. With all three set the next
    // state is 18, with ladder and airborne it is 6, with airborne alone 4, and with none 0.
    struct Case {
        u8 free_move, ladder, airborne;
        u8 next;
    } cases[] = {
        {1, 1, 1, 18}, {1, 0, 0, 18}, {0, 1, 1, 6}, {0, 1, 0, 6}, {0, 0, 1, 4}, {0, 0, 0, 0},
    };
    GameMachine g;
    g.record_calls(kObjAnimStep);
    for (const Case& c : cases) {
        player_in_state(g, 22);
        // Sub-state 1 skips the set-up, and a second timer of 1 makes this call the volley's last
        // frame, so one call per case reaches the choice of the next state.
        put_byte(g, kP + kPlayerSubState, 1);
        put_byte(g, kP + kPlayerSubState2, 3);
        put_byte(g, kP + kPlayerTimer2, 1);
        put_byte(g, kP + kPlayerProtectScript, 1);
        put_byte(g, kP + kPlayerFreeMove, c.free_move);
        put_byte(g, kP + kPlayerOnLadder, c.ladder);
        put_byte(g, kP + kPlayerAirborne, c.airborne);
        ASSERT_EQ(g.call(kPlayerVolley, {kP}), End::Returned);
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.next) << int(c.free_move) << int(c.ladder) << int(c.airborne);
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
        EXPECT_EQ(byte_at(g, kP + kPlayerProtectScript), 0);
        EXPECT_EQ(byte_at(g, kP + kPlayerTimer2), 0);
    }
}

TEST(PlayerHeldStates, TheVolleyResumedAtEachBlockStart)
{
    // Sub-state 0 takes the set-up path. A second timer of 30 stays in the volley, while a second
    // timer of 1 leaves it, tried with the first timer at both 0 and 1.
    struct Case {
        u8 sub, timer, timer2;
    } cases[] = {{0, 0, 0}, {1, 9, 30}, {1, 0, 1}, {1, 1, 1}};
    GameMachine g;
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kSfxPlay);
    // Each run rebuilds the pool and the player from nothing, since a record left by an earlier
    // run would change which one the next spawn takes and make equal runs look different.
    const auto run = [&](size_t i) {
        g.put_bytes(kPoolP2.base, std::string(kPoolP2.bytes(), '\0'));
        player_in_state(g, 22);
        put_byte(g, kP + kPlayerSubState, cases[i].sub);
        put_byte(g, kP + kPlayerTimer, cases[i].timer);
        put_byte(g, kP + kPlayerTimer2, cases[i].timer2);
        put_byte(g, kP + kPlayerAirborne, 1);
        const End end = g.call(kPlayerVolley, {kP});
        // Everything the volley may change goes into one string to compare: how the call ended,
        // the player's record, the pool, and register 29, the MIPS stack pointer, which would show
        // a stack frame not given back.
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
               g.bytes(kPoolP2.base, kPoolP2.bytes()) + std::to_string(g.r[29]);
    };
    // The pass is an empty list.
    EXPECT_EQ(check_resumes(g, {0x8010E264, 0x8010E26C, 0x8010E274, 0x8010E2A0}, std::size(cases), run),
              std::vector<u32>{});
}

// ---- Scripted pose ----

TEST(PlayerHeldStates, TheScriptedPoseIsSetUpOnItsFirstFrameAndHeldAfter)
{
    GameMachine g;
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    player_in_state(g, 25);
    put_byte(g, kP + kPlayerScriptFacing, kFlipX);
    put_byte(g, kP + kPlayerPoseAnim, 88);
    put_byte(g, kP + kPlayerAirborne, 1);
    // The fraction 0x1234 would show a position rounded to whole pixels, and the downward speed
    // with the airborne byte set would show a pose that let the player fall.
    g.put_word(kP + kObjX, 0x00401234);
    g.put_word(kP + kObjVy, 0x50000);
    // Calls are forgotten before each frame, so the counts checked after it belong to that frame
    // alone.
    const auto frame = [&] {
        g.forget_calls();
        return g.call(kPlayerScriptedPose, {kP}) == End::Returned;
    };
    ASSERT_TRUE(frame());
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 1);
    EXPECT_EQ(byte_at(g, kP + kObjFlip), kFlipX);
    ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], kP);
    EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], 88u);
    // An ordinary call would have left an address inside the pose routine in the return register.
    EXPECT_EQ(g.calls_of(kObjAnimSet)[0].ra, kSentinel) << "a tail call with the caller's return";
    EXPECT_TRUE(g.calls_of(kObjAnimStep).empty()) << "not stepped on the first frame";

    const std::string held = g.bytes(kP, kPlayerRecordBytes);
    put_byte(g, kP + kPlayerScriptFacing, 0);  // read on a first frame only
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(frame());
        EXPECT_TRUE(g.calls_of(kObjAnimSet).empty());
        ASSERT_EQ(g.calls_of(kObjAnimStep).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimStep)[0].a[0], kP);
    }
    // The expected record is the one from after the set-up, with only the facing byte that the
    // test itself cleared. Comparing all of it catches a change in any field, not just position
    // and state.
    std::string want = held;
    want[kPlayerScriptFacing] = 0;
    EXPECT_EQ(g.bytes(kP, kPlayerRecordBytes), want) << "nothing moves, nothing changes state";

    // The script facing is still 0 from above while the player still shows kFlipX, so the flip
    // turning to 0 proves that the restart reads the facing again.
    put_byte(g, kP + kPlayerSubState, 0);
    put_byte(g, kP + kPlayerPoseAnim, 12);
    ASSERT_TRUE(frame());
    EXPECT_EQ(byte_at(g, kP + kObjFlip), 0) << "restarted with the current facing";
    ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], 12u);
}

// ---- Thrown ----

TEST(PlayerHeldStates, TheThrowSetsUpAndPlaysTheSoundTheRandomValueChooses)
{
    // Going by these cases, the low four bits decide: 0 to 7 give sound 4, and from 8 up an even
    // number gives 78 and an odd one 77. So 0xF3 (low bits 3) gives 4, 0x1E (14) gives 78 and
    // 0xFFFF (15) gives 77.
    struct Case {
        u32 random, sound;
    } cases[] = {
        {0x00, 4}, {0x07, 4}, {0xF3, 4}, {0x08, 78}, {0x09, 77}, {0x0F, 77}, {0x1E, 78}, {0xFFFF, 77},
    };
    // Each of these bytes is set to 1 before the throw and must read 0 after it.
    const u32 cleared[] = {kPlayerAnimLockCount, kPlayerAnimLock, kPlayerGrapple, kPlayerActionBusy,
                           kPlayerBurst,         kPlayerProtectScript, kPlayerByte103, kPlayerOnLadder};
    GameMachine g;
    u32 random = 0;
    // The hook puts the number in register 2, where MIPS code returns its result. It holds random
    // by reference, so each case picks its number just by assigning the variable.
    g.record_calls(kRngNext, 0, 0, [&](CPUState* c) { c->gpr[2] = random; });
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kSfxPlay);
    for (const Case& c : cases) {
        g.forget_calls();
        random = c.random;
        player_in_state(g, 26);
        for (u32 f : cleared)
            put_byte(g, kP + f, 1);
        put_byte(g, kP + kPlayerTimedByte155, 1);  // a byte next to them, left
        g.put_word(kP + kObjVy, 0x44444);
        g.put_word(kP + kObjAy, 0x2000);
        // A throw of 2.5 pixels a frame to the left. From x = 256 the single call must end at
        // 253.5, which is 0x00FD8000.
        g.put_word(kP + kObjVx, static_cast<u32>(-0x28000));
        g.put_word(kP + kObjX, 0x01000000);
        ASSERT_EQ(g.call(kPlayerThrown, {kP}), End::Returned) << c.random;
        ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u);
        EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], c.sound) << std::hex << c.random;
        EXPECT_EQ(g.calls_of(kRngNext).size(), 1u);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), 1u);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], kP);
        EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], 18u);
        EXPECT_EQ(g.calls_of(kObjAnimStep).size(), 1u) << "the flight's first frame in the same call";
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 1);
        for (u32 f : cleared)
            EXPECT_EQ(byte_at(g, kP + f), 0) << f;
        EXPECT_EQ(byte_at(g, kP + kPlayerTimedByte155), 1);
        EXPECT_EQ(g.word(kP + kObjVy), 0u);
        EXPECT_EQ(g.word(kP + kObjAy), 0u);
        EXPECT_EQ(g.word(kP + kObjVx), static_cast<u32>(-0x28000)) << "the throw speed is kept";
        EXPECT_EQ(g.word(kP + kObjX), 0x01000000u - 0x28000u) << "moved along x";
        EXPECT_EQ(byte_at(g, kP + kPlayerState), 26);
    }
}

TEST(PlayerHeldStates, TheFlightEndsAtASideContactWithTheDamageTaken)
{
    // Pushed left alone turns the player to kFlipX; pushed right gives 0 and wins when both bits
    // are set. Life stops at 0 where a byte would wrap: 50 off 40 would leave 246, and 255 off 1
    // would leave 2. The floor bit changes nothing.
    struct Case {
        u8 contact, damage, life;
        u8 flip, life_after;
        bool first_frame;
    } cases[] = {
        {kContactPushedLeft, 5, 40, kFlipX, 35, false},
        {kContactPushedRight, 5, 40, 0, 35, false},
        {kContactPushedLeft | kContactPushedRight, 5, 40, 0, 35, false},
        {kContactPushedLeft | kContactFloor, 40, 40, kFlipX, 0, false},
        {kContactPushedRight, 50, 40, 0, 0, false},
        {kContactPushedRight, 255, 1, 0, 0, false},
        {kContactPushedLeft, 0, 40, kFlipX, 40, false},
        {kContactPushedLeft, 39, 40, kFlipX, 1, false},
        {kContactPushedRight, 3, 20, 0, 17, true},  // already at a wall when thrown
    };
    GameMachine g;
    g.record_calls(kRngNext);
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kSfxPlay);
    for (const Case& c : cases) {
        g.forget_calls();
        player_in_state(g, 26);
        // Sub-state 0 runs the set-up and the wall check in one call, so that case also expects
        // the sound and the animation set once each, but still no animation step.
        put_byte(g, kP + kPlayerSubState, c.first_frame ? 0 : 1);
        put_byte(g, kP + kObjMapContact, c.contact);
        put_byte(g, kP + kPlayerDropDamage, c.damage);
        put_byte(g, kP + kObjLife, c.life);
        // A filler that is neither 0 nor kFlipX, so either facing has to be written by the flight
        // itself.
        put_byte(g, kP + kObjFlip, 0x55);
        put_byte(g, kP + kPlayerSubState2, 7);
        // With 3 pixels a frame of speed, an unchanged x shows that the contact is checked before
        // the move.
        g.put_word(kP + kObjVx, 0x30000);
        g.put_word(kP + kObjX, 0x00500000);
        ASSERT_EQ(g.call(kPlayerThrown, {kP}), End::Returned);
        EXPECT_EQ(byte_at(g, kP + kObjFlip), c.flip) << int(c.contact);
        EXPECT_EQ(byte_at(g, kP + kObjLife), c.life_after) << int(c.damage) << " of " << int(c.life);
        EXPECT_EQ(byte_at(g, kP + kPlayerState), kStateHurt);
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
        EXPECT_EQ(g.word(kP + kObjX), 0x00500000u) << "no move at the wall";
        EXPECT_TRUE(g.calls_of(kObjAnimStep).empty());
        EXPECT_EQ(g.calls_of(kSfxPlay).size(), c.first_frame ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kObjAnimSet).size(), c.first_frame ? 1u : 0u);
    }
}

TEST(PlayerHeldStates, TheFlightMovesAlongXOnlyUntilTheWall)
{
    // 1.5 pixels a frame: the four flight frames carry x from 32 to 38. The first counts too, as
    // the set-up and the first move share a call.
    constexpr i32 kVx = 0x18000;
    GameMachine g;
    g.record_calls(kRngNext);
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kSfxPlay);
    player_in_state(g, 26);
    g.put_word(kP + kObjVx, kVx);
    g.put_word(kP + kObjX, 0x00200000);
    g.put_word(kP + kObjY, 0x00300000);
    put_byte(g, kP + kObjLife, 30);
    put_byte(g, kP + kPlayerDropDamage, 8);
    for (u32 f = 1; f <= 4; ++f) {
        ASSERT_EQ(g.call(kPlayerThrown, {kP}), End::Returned);
        EXPECT_EQ(g.word(kP + kObjX), 0x00200000u + f * kVx) << f;
        EXPECT_EQ(g.word(kP + kObjY), 0x00300000u) << f << ": no gravity";
        EXPECT_EQ(byte_at(g, kP + kPlayerState), 26) << f;
    }
    // The contact is placed by hand, and the fifth call ends the flight: x stays at 38, the
    // animation is not stepped a fifth time, and life goes from 30 to 22.
    put_byte(g, kP + kObjMapContact, kContactPushedRight);
    ASSERT_EQ(g.call(kPlayerThrown, {kP}), End::Returned);
    EXPECT_EQ(g.word(kP + kObjX), 0x00200000u + 4 * kVx);
    EXPECT_EQ(byte_at(g, kP + kObjLife), 22);
    EXPECT_EQ(byte_at(g, kP + kPlayerState), kStateHurt);
    EXPECT_EQ(g.calls_of(kObjAnimStep).size(), 4u);
}

TEST(PlayerHeldStates, TheThrowResumedAtEachBlockStart)
{
    // The three set-ups draw one number for each sound (3 gives 4, 0x18 gives 78, 0x19 gives 77),
    // the last of them already at a wall. The other two are a flight frame in the open and one
    // that meets the wall.
    struct Case {
        u8 sub, contact;
        u32 random;
    } cases[] = {{0, 0, 3}, {0, 0, 0x18}, {0, kContactPushedLeft, 0x19}, {1, 0, 0}, {1, kContactPushedRight, 0}};
    GameMachine g;
    u32 random = 0;
    g.record_calls(kRngNext, 0, 0, [&](CPUState* c) { c->gpr[2] = random; });
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kSfxPlay);
    const auto run = [&](size_t i) {
        // The result reads the first recorded sound, so one left from an earlier run would be
        // taken for this run's.
        g.forget_calls();
        random = cases[i].random;
        player_in_state(g, 26);
        put_byte(g, kP + kPlayerSubState, cases[i].sub);
        put_byte(g, kP + kObjMapContact, cases[i].contact);
        put_byte(g, kP + kObjLife, 20);
        put_byte(g, kP + kPlayerDropDamage, 6);
        g.put_word(kP + kObjVx, 0x10000);
        const End end = g.call(kPlayerThrown, {kP});
        const auto& sounds = g.calls_of(kSfxPlay);
        // The sound is added because the player's record does not show it; a dash stands for the
        // flight frames that play none.
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) + " sound " +
               (sounds.empty() ? "-" : std::to_string(sounds[0].a[0]));
    };
    EXPECT_EQ(check_resumes(g, {0x8010EAC8, 0x8010EAD0, 0x8010EB00, 0x8010EB18, 0x8010EB20}, std::size(cases), run),
              std::vector<u32>{});
}

} // namespace
