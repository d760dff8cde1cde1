// The scripted-control entry points on the player record: the forced walk or hold saving the
// interrupted state once, the release restoring it (or standing the player up from the
// scripted pose), the scripted jump, the reset to standing, the two ways into the pose state
// with their refusals, the hold flag, and the animation tick's two calls. Each case fills the
// record with a marker byte, so that every byte a routine must not write shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Not a value any routine here writes by itself. Where 0x5A is expected in a written field, it was
// copied from a byte the case had left marked.
constexpr char kMark = '\x5A';
using Bytes = std::map<u32, u8>;  // offset -> value

// The marker goes in first and the case's bytes over it. A field that a case does not list
// therefore holds 0x5A, not 0, and any flag a routine tests has to be listed.
void put_marked_player(GameMachine& g, const Bytes& bytes)
{
    g.put_bytes(kP, std::string(kPlayerRecordBytes, kMark));
    for (const auto& [offset, value] : bytes)
        put_byte(g, kP + offset, value);
}

// The record as it must be: the marker everywhere but where the case sets or expects a value.
std::string expected_record(const Bytes& before, const Bytes& writes)
{
    // The order of the two loops matters: an offset may be in both maps, such as a state that
    // starts at 2 and must end at 13, and the expected write has to win.
    std::string s(kPlayerRecordBytes, kMark);
    for (const auto& [offset, value] : before)
        s[offset] = static_cast<char>(value);
    for (const auto& [offset, value] : writes)
        s[offset] = static_cast<char>(value);
    return s;
}

// `before` is what the routine finds and `writes` is the full list of what it may change. A store
// left out of `writes` fails the case, even one that does no harm.
struct Case {
    const char* what;
    u32 routine;
    std::vector<u32> args;
    Bytes before, writes;
    u32 v0;  // ~0: not checked
};

void run_cases(const Case* cases, size_t count)
{
    GameMachine g;
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        put_marked_player(g, c.before);
        // Register 2 carries the result. Seeding it with 0xDEAD keeps a value left by the previous
        // case from passing as the expected 0 or 1.
        g.r[2] = 0xDEAD;
        ASSERT_EQ(call_with(g, c.routine, c.args), End::Returned) << c.what;
        // The whole record is compared, so one check covers both the stores that must happen and
        // those that must not.
        EXPECT_EQ(g.bytes(kP, kPlayerRecordBytes), expected_record(c.before, c.writes)) << c.what;
        if (c.v0 != ~0u) {
            EXPECT_EQ(g.r[2], c.v0) << c.what;
        }
    }
}

// Pad words as bytes: +88/+89 held, +96/+97 the saved previous.
constexpr u32 kHeldLo = kPlayerPadHeld, kHeldHi = kPlayerPadHeld + 1;
constexpr u32 kSavedLo = kPlayerSavedPadPrevious, kSavedHi = kPlayerSavedPadPrevious + 1;
constexpr u32 kXLo = kObjXPixel, kXHi = kObjXPixel + 1;
// Halfwords are given byte by byte with the low byte first, so a target x of 0x8F0 is expected as
// 0xF0 here and 0x08 in the next byte.
constexpr u32 kTxLo = kPlayerScriptTargetX, kTxHi = kPlayerScriptTargetX + 1;

TEST(PlayerControlEntries, TheForcedWalkOrHoldSavesTheStateOnce)
{
    // The player stands at x = 0x0500 with 0x8020 held. The cases choose their target against that
    // x, and the held word is what must turn up in the saved previous pad.
    const Bytes walking{{kPlayerState, 2}, {kPlayerSubState, 1}, {kPlayerSubState2, 7}, {kXLo, 0x00}, {kXHi, 0x05},
                        {kHeldLo, 0x20}, {kHeldHi, 0x80}};
    // Same record, but already in state 13. The saved fields keep the marker, which shows that a
    // second force does not overwrite what the first one saved.
    Bytes scripted = walking;
    scripted[kPlayerState] = 13;
    // A target other than the player's x gives state 13 and an equal one state 14, compared on 16
    // bits: 0x10500 is cut to 0x0500 and matches. The facing keeps its low byte, so 0x140 is
    // stored as 0x40. In the state 15 case the pad was never set, so the marker itself is what
    // gets saved.
    const Case cases[] = {
        {"walk toward 0x8F0 from state 2", kPlayerForceState, {0x8F0, 0x40}, walking,
         {{kPlayerSavedState, 2}, {kPlayerSavedSubState, 1}, {kPlayerSavedSubState2, 7}, {kPlayerScriptFlagA, 1},
          {kPlayerScriptFlagB, 1}, {kSavedLo, 0x20}, {kSavedHi, 0x80}, {kPlayerState, 13}, {kTxLo, 0xF0},
          {kTxHi, 0x08}, {kPlayerSubState, 0}, {kPlayerSubState2, 0}, {kPlayerScriptFacing, 0x40}},
         ~0u},
        {"the own x (0x500) holds, +94 untouched", kPlayerForceState, {0x500, 0x140}, walking,
         {{kPlayerSavedState, 2}, {kPlayerSavedSubState, 1}, {kPlayerSavedSubState2, 7}, {kPlayerScriptFlagA, 1},
          {kPlayerScriptFlagB, 1}, {kSavedLo, 0x20}, {kSavedHi, 0x80}, {kPlayerState, 14}, {kPlayerSubState, 0},
          {kPlayerSubState2, 0}, {kPlayerScriptFacing, 0x40}},
         ~0u},
        {"0x10500 matches x 0x500", kPlayerForceState, {0x10500, 0}, walking,
         {{kPlayerSavedState, 2}, {kPlayerSavedSubState, 1}, {kPlayerSavedSubState2, 7}, {kPlayerScriptFlagA, 1},
          {kPlayerScriptFlagB, 1}, {kSavedLo, 0x20}, {kSavedHi, 0x80}, {kPlayerState, 14}, {kPlayerSubState, 0},
          {kPlayerSubState2, 0}, {kPlayerScriptFacing, 0}},
         ~0u},
        {"already in 13: nothing saved, new target", kPlayerForceState, {0x1A50, 0}, scripted,
         {{kPlayerState, 13}, {kTxLo, 0x50}, {kTxHi, 0x1A}, {kPlayerSubState, 0}, {kPlayerSubState2, 0},
          {kPlayerScriptFacing, 0}},
         ~0u},
        {"state 15 is saved", kPlayerForceState, {0xFFFF, 0x40}, {{kPlayerState, 15}, {kXLo, 0xFF}, {kXHi, 0xFF}},
         {{kPlayerSavedState, 15}, {kPlayerSavedSubState, 0x5A}, {kPlayerSavedSubState2, 0x5A},
          {kPlayerScriptFlagA, 1}, {kPlayerScriptFlagB, 1}, {kSavedLo, 0x5A}, {kSavedHi, 0x5A}, {kPlayerState, 14},
          {kPlayerSubState, 0}, {kPlayerSubState2, 0}, {kPlayerScriptFacing, 0x40}},
         ~0u},
    };
    run_cases(cases, std::size(cases));
}

TEST(PlayerControlEntries, TheReleaseRestoresOrStandsUp)
{
    // Three different values, so that a restore which mixed up the fields would show.
    const Bytes saved{{kPlayerSavedState, 4}, {kPlayerSavedSubState, 2}, {kPlayerSavedSubState2, 9}};
    const auto in = [&](u8 state) {
        Bytes b = saved;
        b[kPlayerState] = state;
        return b;
    };
    // The saved fields are not listed, so they must survive the release unchanged: they are copied
    // back, not cleared.
    const Bytes restored{{kPlayerHold, 0}, {kPlayerSettled, 0}, {kPlayerScriptFlagA, 0}, {kPlayerScriptFlagB, 0},
                         {kPlayerState, 4}, {kPlayerSubState, 2}, {kPlayerSubState2, 9}};
    // States 13, 14 and 17 restore what was saved, and 25 goes to zeros and also clears
    // `kPlayerAnimLock`. The other states tried, 0, 15 and 16, lose only the hold and settled
    // flags, so a release with nothing forced does not disturb the player's state.
    const Case cases[] = {
        {"from 13", kPlayerRelease, {}, in(13), restored, ~0u},
        {"from 14", kPlayerRelease, {}, in(14), restored, ~0u},
        {"from 17", kPlayerRelease, {}, in(17), restored, ~0u},
        {"from 25: standing, the saved state untouched", kPlayerRelease, {}, in(25),
         {{kPlayerHold, 0}, {kPlayerSettled, 0}, {kPlayerState, 0}, {kPlayerSubState, 0}, {kPlayerSubState2, 0},
          {kPlayerScriptFlagA, 0}, {kPlayerScriptFlagB, 0}, {kPlayerAnimLock, 0}},
         ~0u},
        {"from 0: only the hold and settled flags", kPlayerRelease, {}, in(0), {{kPlayerHold, 0}, {kPlayerSettled, 0}},
         ~0u},
        {"from 15", kPlayerRelease, {}, in(15), {{kPlayerHold, 0}, {kPlayerSettled, 0}}, ~0u},
        {"from 16", kPlayerRelease, {}, in(16), {{kPlayerHold, 0}, {kPlayerSettled, 0}}, ~0u},
    };
    run_cases(cases, std::size(cases));
}

TEST(PlayerControlEntries, TheOtherEntries)
{
    // All three bytes have to be 0 for the pose to be granted. They are listed because the marker
    // in them would count as set.
    const Bytes pose_open{{kPlayerByte103, 0}, {kPlayerHitGuard, 0}, {kPlayerAltLife, 0}};
    // Takes the open record and sets a single byte, so each refusal is put down to that byte
    // alone.
    const auto closed = [&](u32 offset) {
        Bytes b = pose_open;
        b[offset] = 1;
        return b;
    };
    // A refused pose returns 0 and must write nothing at all, hence the empty write lists. A
    // granted one sets +103, the same byte that refuses, so asking again while it is set fails.
    // The form with flags differs by also raising `kPlayerProtectScript` and `kPlayerHitGuard`.
    const Case cases[] = {
        {"the scripted jump", kPlayerForceState17, {0x1C0}, {},
         {{kPlayerScriptFlagA, 1}, {kPlayerScriptFlagB, 1}, {kPlayerScriptFacing, 0xC0}, {kSavedLo, 0}, {kSavedHi, 0},
          {kPlayerState, 17}, {kPlayerSubState, 0}, {kPlayerSubState2, 0}, {kPlayerProtectScript, 0}},
         ~0u},
        {"the reset to standing", kPlayerClearState, {}, {},
         {{kPlayerState, 0}, {kPlayerSubState, 0}, {kPlayerSubState2, 0}, {kPlayerFreeMove, 0},
          {kPlayerScriptFlagA, 0}, {kPlayerScriptFlagB, 0}},
         ~0u},
        {"the hold", kPlayerSetHold, {}, {}, {{kPlayerHold, 1}}, 1},
        {"the pose state", kPlayerTryState15, {}, pose_open,
         {{kPlayerByte103, 1}, {kPlayerState, 15}, {kPlayerSubState, 0}, {kPlayerSubState2, 0}, {kPlayerByte150, 0}},
         1},
        {"the pose state, +103 set", kPlayerTryState15, {}, closed(kPlayerByte103), {}, 0},
        {"the pose state, +113 set", kPlayerTryState15, {}, closed(kPlayerHitGuard), {}, 0},
        {"the pose state, +132 set", kPlayerTryState15, {}, closed(kPlayerAltLife), {}, 0},
        {"the pose state with the flags", kPlayerTryState15Flags, {}, pose_open,
         {{kPlayerByte103, 1}, {kPlayerProtectScript, 1}, {kPlayerHitGuard, 1}, {kPlayerState, 15},
          {kPlayerSubState, 0}, {kPlayerSubState2, 0}, {kPlayerByte150, 0}},
         1},
        {"the flags form, +103 set", kPlayerTryState15Flags, {}, closed(kPlayerByte103), {}, 0},
        {"the flags form, +113 set", kPlayerTryState15Flags, {}, closed(kPlayerHitGuard), {}, 0},
        {"the flags form, +132 set", kPlayerTryState15Flags, {}, closed(kPlayerAltLife), {}, 0},
    };
    run_cases(cases, std::size(cases));
}

// An episode: forced twice, the saved state advanced by a nested run in between, released.
TEST(PlayerControlEntries, AnEpisodeRestoresWhatTheNestedRunsLeft)
{
    GameMachine g;
    // The player's x is 0x0010. The first force aims at 0x100 and so walks in state 13; the second
    // aims at 0x10 and so holds in state 14.
    put_marked_player(g, {{kPlayerState, 1}, {kPlayerSubState, 0}, {kPlayerSubState2, 0}, {kXLo, 0x10}, {kXHi, 0}});
    ASSERT_EQ(g.call(kPlayerSetHold), End::Returned);
    ASSERT_EQ(g.call(kPlayerForceState, {0x100, 0x40}), End::Returned);
    EXPECT_EQ(byte_at(g, kP + kPlayerState), 13);
    put_byte(g, kP + kPlayerSavedState, 2);  // a nested run walked on
    put_byte(g, kP + kPlayerSavedSubState, 3);
    ASSERT_EQ(g.call(kPlayerForceState, {0x10, 0}), End::Returned);
    EXPECT_EQ(byte_at(g, kP + kPlayerState), 14);
    // Still 2: the second force found state 13 and saved nothing. Had it saved again, the release
    // would put the player back into the scripted walk.
    EXPECT_EQ(byte_at(g, kP + kPlayerSavedState), 2);
    ASSERT_EQ(g.call(kPlayerRelease), End::Returned);
    EXPECT_EQ(byte_at(g, kP + kPlayerState), 2);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 3);
    // This is the 0 that the first force saved; the nested run changed only the other two saved
    // fields.
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState2), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerHold), 0);
    EXPECT_EQ(byte_at(g, kP + kPlayerScriptFlagA), 0);
}

TEST(PlayerControlEntries, TheAnimationTickStepsAndRefreshesThePlayer)
{
    GameMachine g;
    g.record_calls(kObjAnimStep);
    g.record_calls(kObjSpriteRefresh);
    ASSERT_EQ(g.call(kPlayerAnimTick), End::Returned);
    // The order is checked as well as the counts: the animation is stepped before the sprite is
    // refreshed.
    EXPECT_EQ(g.m.sequence_of({kObjAnimStep, kObjSpriteRefresh}),
              (std::vector<u32>{kObjAnimStep, kObjSpriteRefresh}));
    ASSERT_EQ(g.calls_of(kObjAnimStep).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjAnimStep)[0].a[0], kP);
    ASSERT_EQ(g.calls_of(kObjSpriteRefresh).size(), 1u);
    EXPECT_EQ(g.calls_of(kObjSpriteRefresh)[0].a[0], kP);
    // There is only one case, so the index is ignored. The calls are forgotten first so that the
    // two counts belong to this run alone.
    const auto run = [&](size_t) {
        g.forget_calls();
        const End end = g.call(kPlayerAnimTick);
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.calls_of(kObjAnimStep).size()) + " " +
               std::to_string(g.calls_of(kObjSpriteRefresh).size()) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x801118E4, 0x801118F4}, 1, run), std::vector<u32>{});
}

// Untimed loads: the release from state 0 runs its entry block, the state-25 test and the
// return, less its one load.
TEST(PlayerControlEntries, TheReleaseCostsItsBlocks)
{
    GameMachine g;
    put_marked_player(g, {{kPlayerState, 0}});
    g.time_loads(false);
    // The expected count is that of a single call, taken after an earlier identical one. A second
    // release finds the same state 0, so both calls take the same path.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerRelease), End::Returned);
    // The ranges leave out the blocks that restore the saved state or stand the player up, since
    // state 0 takes neither.
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerRelease, 0x80111948}, {0x801119B0, 0x801119B8},
                                           {0x801119D8, 0x801119E0}}) -
                              1);
}

} // namespace
