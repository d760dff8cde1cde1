// The status accessors on the player record (release from the pose state, damage in place,
// the hit with its reserve and guard, the halt, the forced states 18, 19, 25 and 26), the
// selection colour patch of palette entries 128-143, the selection's application, and the
// object carried by the camera layer's constant scroll. Each case fills the record with a
// marker byte, so that every byte a routine must not write shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The marker is neither zero nor a value that the tables below expect a routine to store, so a
// stray clear or a stray small number shows in the comparison. It also means that a field a case
// does not set reads as non-zero.
constexpr char kMark = '\x5A';
using Bytes = std::map<u32, u8>;

// One call and its whole effect. The keys of `before` and `writes` are offsets into the player
// record: `before` is laid over the marker ahead of the call, and `writes` lists the bytes that
// must differ afterwards. `halted` is the expected value of kPlayerHalted, which lies outside the
// record and is checked apart.
struct Case {
    const char* what;
    u32 routine;
    std::vector<u32> args;
    Bytes before, writes;
    u32 v0;  // ~0: not checked
    u8 halted;
};

// 32-bit fields as bytes.
Bytes word_bytes(u32 offset, u32 v)
{
    // Lowest byte first, the guest's byte order: 0xFFFF0000 at offset n becomes 00 00 FF FF at n
    // to n + 3.
    return {{offset, v & 0xFF}, {offset + 1, (v >> 8) & 0xFF}, {offset + 2, (v >> 16) & 0xFF}, {offset + 3, v >> 24}};
}
Bytes joined(Bytes a, const Bytes& b)
{
    // A map's insert leaves keys that are already there alone, so on a duplicate offset the first
    // argument wins. joined({{kLife, 0}}, walking) therefore has life 0 and not 9; swapping the
    // arguments would silently undo a case's override.
    a.insert(b.begin(), b.end());
    return a;
}

// All cases of a table share one machine. Only the record, the halt flag and the result register
// are set afresh, so anything else a routine stores carries over to the next case. A failed ASSERT
// leaves this function and skips the cases after it.
void run_cases(const Case* cases, size_t count)
{
    GameMachine g;
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        g.put_bytes(kP, std::string(kPlayerRecordBytes, kMark));
        for (const auto& [offset, value] : c.before)
            put_byte(g, kP + offset, value);
        // A halt case leaves this flag at 1, and without the reset it would fail the cases after
        // it that expect 0.
        put_byte(g, kPlayerHalted, 0);
        // r[2] is the result register v0. The junk value keeps a routine that sets no result from
        // passing on what the previous case left there.
        g.r[2] = 0xDEAD;
        ASSERT_EQ(call_with(g, c.routine, c.args), End::Returned) << c.what;
        std::string want(kPlayerRecordBytes, kMark);
        for (const auto& [offset, value] : c.before)
            want[offset] = static_cast<char>(value);
        // The writes go on last because they replace starting values: with life 10 before and 7
        // written, the expected byte is 7.
        for (const auto& [offset, value] : c.writes)
            want[offset] = static_cast<char>(value);
        // Comparing the whole record catches a missing store and an extra one alike. A store of
        // the value already there cannot be told from no store.
        EXPECT_EQ(g.bytes(kP, kPlayerRecordBytes), want) << c.what;
        if (c.v0 != ~0u) {
            EXPECT_EQ(g.r[2], c.v0) << c.what;
        }
        EXPECT_EQ(byte_at(g, kPlayerHalted), c.halted) << c.what;
    }
}

constexpr u32 kLife = kObjLife, kHeld = kPlayerByte103, kState = kPlayerState, kSub = kPlayerSubState,
              kStep = kPlayerSubState2;

// Release needs both life and the held byte, and it stops the player as well as changing the
// state. Damage returns 2 when it is accepted and 0 when it is refused; without life it is
// accepted only if the player is held or in state 15.
TEST(PlayerStatus, ReleaseHeldSubstateAndDamage)
{
    // Only the low byte of the damage counts: 0x103 takes 3, so life 10 becomes 7. The subtraction
    // stops at zero: 0x2C is 44, and life 10 becomes 0 instead of wrapping. The damage cases with
    // life 10 leave the held byte and the state at the marker.
    const Case cases[] = {
        {"release from the pose state", kPlayerReleaseHold, {}, {{kLife, 10}, {kHeld, 1}},
         joined({{kHeld, 0}, {kState, 4}, {kSub, 0}, {kStep, 0}, {kPlayerProtectScript, 0}},
                joined(word_bytes(kObjVy, 0), word_bytes(kObjVx, 0))),
         ~0u, 0},
        {"release, held but no life", kPlayerReleaseHold, {}, {{kLife, 0}, {kHeld, 1}}, {}, ~0u, 0},
        {"release, not held", kPlayerReleaseHold, {}, {{kLife, 10}, {kHeld, 0}}, {}, ~0u, 0},
        {"substate 2 in the pose state", kPlayerHeldSubstate2, {}, {{kState, 15}}, {{kSub, 2}}, ~0u, 0},
        {"substate 2 elsewhere", kPlayerHeldSubstate2, {}, {{kState, 14}}, {}, ~0u, 0},
        {"damage in place", kPlayerDamageInPlace, {3}, {{kLife, 10}}, {{kLife, 7}, {kSub, 1}}, 2, 0},
        {"damage equal to the life", kPlayerDamageInPlace, {10}, {{kLife, 10}}, {{kLife, 0}, {kSub, 1}}, 2, 0},
        {"damage above the life", kPlayerDamageInPlace, {0x2C}, {{kLife, 10}}, {{kLife, 0}, {kSub, 1}}, 2, 0},
        {"no life, held", kPlayerDamageInPlace, {3}, {{kLife, 0}, {kHeld, 1}}, {{kLife, 0}, {kSub, 1}}, 2, 0},
        {"no life, in state 15", kPlayerDamageInPlace, {3}, {{kLife, 0}, {kHeld, 0}, {kState, 15}},
         {{kSub, 1}}, 2, 0},
        {"no life, not held", kPlayerDamageInPlace, {3}, {{kLife, 0}, {kHeld, 0}, {kState, 4}}, {}, 0, 0},
        {"the damage's low byte", kPlayerDamageInPlace, {0x103}, {{kLife, 10}}, {{kLife, 7}, {kSub, 1}}, 2, 0},
    };
    run_cases(cases, std::size(cases));
}

TEST(PlayerStatus, TheHit)
{
    // Guard, held byte and reserve switch have to be zeroed explicitly, because the marker in them
    // would read as set.
    const Bytes open{{kLife, 20}, {kHeld, 0}, {kPlayerHitGuard, 0}, {kPlayerAltLife, 0}};
    const auto with = [&](Bytes more) { return joined(more, open); };
    // What an accepted hit writes besides the life or the reserve. kStep is not listed, so the
    // second sub-state must come through a hit unchanged.
    const Bytes taken{{kPlayerHitFlag, 1}, {kPlayerHitGuard, 1}, {kState, 8}, {kSub, 0}};
    // With kPlayerAltLife set, the reserve pays and the life stays at 20: reserve 9 less 2 leaves
    // 7, and reserve 3 less 5 stops at 0 with nothing passed on to the life. The held byte refuses
    // a hit only when no life is left.
    const Case cases[] = {
        {"taken", kPlayerHit, {5}, open, joined({{kLife, 15}}, taken), 2, 0},
        {"the damage's low byte", kPlayerHit, {0x105}, open, joined({{kLife, 15}}, taken), 2, 0},
        {"more than the life", kPlayerHit, {30}, open, joined({{kLife, 0}}, taken), 2, 0},
        {"under the guard", kPlayerHit, {5}, with({{kPlayerHitGuard, 1}}), {}, 0, 0},
        {"no life, held", kPlayerHit, {5}, with({{kLife, 0}, {kHeld, 1}}), {}, 0, 0},
        {"no life, not held: state 8 all the same", kPlayerHit, {5}, with({{kLife, 0}}), taken, 2, 0},
        {"life left and held", kPlayerHit, {5}, with({{kHeld, 1}}), joined({{kLife, 15}}, taken), 2, 0},
        {"the reserve takes it", kPlayerHit, {5}, with({{kPlayerAltLife, 1}, {kPlayerReserve, 3}}),
         joined({{kPlayerReserve, 0}}, taken), 2, 0},
        {"the reserve, less", kPlayerHit, {2}, with({{kPlayerAltLife, 1}, {kPlayerReserve, 9}}),
         joined({{kPlayerReserve, 7}}, taken), 2, 0},
    };
    run_cases(cases, std::size(cases));
}

// The halt returns 1 and raises the flag even without life, when it leaves the record alone. In
// states 13 and 14 it changes state but must not overwrite the saved one, so those cases expect
// the marker to remain in the saved fields.
TEST(PlayerStatus, TheHaltAndTheForcedStates)
{
    const Bytes walking{{kLife, 9}, {kPlayerTopState, 2}, {kState, 2}, {kSub, 1}, {kStep, 3}};
    const auto in = [&](u8 state) { return joined({{kState, state}}, walking); };
    const Bytes halted{{kPlayerTopState, 4}, {kState, 0}, {kSub, 0}, {kStep, 0}};
    // Arguments are cut to their field's width: 0x1EE is stored as 0xEE, 0x123 as 0x23. State 26
    // takes its speed as a signed 16-bit number and multiplies it by 256: 0xFF00 is -256 and gives
    // -0x10000, one pixel a frame to the left in 16.16, while 0x17FFF is cut to 0x7FFF and gives
    // 0x7FFF00. It leaves both sub-states as they were.
    const Case cases[] = {
        {"halt saves the state", kPlayerToState4, {}, walking,
         joined({{kPlayerSavedState, 2}, {kPlayerSavedSubState, 1}, {kPlayerSavedSubState2, 3}}, halted), 1, 1},
        {"halt in 13 keeps the saved state", kPlayerToState4, {}, in(13), halted, 1, 1},
        {"halt in 14 keeps the saved state", kPlayerToState4, {}, in(14), halted, 1, 1},
        {"halt in 15 saves", kPlayerToState4, {}, in(15),
         joined({{kPlayerSavedState, 15}, {kPlayerSavedSubState, 1}, {kPlayerSavedSubState2, 3}}, halted), 1, 1},
        {"halt without life only sets the flag", kPlayerToState4, {}, joined({{kLife, 0}}, walking), {}, 1, 1},
        {"state 18 in play", kPlayerForceState18, {}, walking,
         {{kPlayerFreeMove, 1}, {kPlayerScriptFlagA, 0}, {kPlayerScriptFlagB, 0}, {kState, 18}, {kSub, 0},
          {kStep, 0}, {kPlayerAirborne, 1}},
         ~0u, 0},
        {"state 18 outside play: the flags only", kPlayerForceState18, {}, joined({{kPlayerTopState, 4}}, walking),
         {{kPlayerFreeMove, 1}, {kPlayerScriptFlagA, 0}, {kPlayerScriptFlagB, 0}}, ~0u, 0},
        {"state 19", kPlayerForceState19, {4, 0x1EE}, walking,
         {{kState, 19}, {kPlayerDropDamage, 0xEE}, {kSub, 0}, {kStep, 0}, {kHeld, 0}, {kLife, 5}}, ~0u, 0},
        {"state 19 damage equal to the life", kPlayerForceState19, {9, 1}, walking,
         {{kState, 19}, {kPlayerDropDamage, 1}, {kSub, 0}, {kStep, 0}, {kHeld, 0}, {kLife, 0}}, ~0u, 0},
        {"state 19 without life", kPlayerForceState19, {4, 1}, joined({{kLife, 0}}, walking), {}, ~0u, 0},
        {"state 25", kPlayerForceState25, {0x123, 64}, {},
         {{kState, 25}, {kSub, 0}, {kStep, 0}, {kPlayerPoseAnim, 0x23}, {kPlayerScriptFacing, 64}}, ~0u, 0},
        {"state 26 at -256", kPlayerForceState26, {0xFF00, 7, 0x108}, {{kPlayerAltLife, 0}},
         joined({{kState, 26}, {kPlayerProtectScript, 1}, {kPlayerDropDamage, 7}, {kPlayerThrownByte, 8}},
                word_bytes(kObjVx, static_cast<u32>(-0x10000))),
         1, 0},
        {"state 26 at 0x7FFF", kPlayerForceState26, {0x17FFF, 0, 0}, {{kPlayerAltLife, 0}},
         joined({{kState, 26}, {kPlayerProtectScript, 1}, {kPlayerDropDamage, 0}, {kPlayerThrownByte, 0}},
                word_bytes(kObjVx, 0x7FFF00)),
         1, 0},
        {"state 26 refused by the reserve", kPlayerForceState26, {0x100, 7, 8}, {{kPlayerAltLife, 1}}, {}, 0, 0},
    };
    run_cases(cases, std::size(cases));
}

TEST(PlayerStatus, TheColourPatchWritesEntries128To143Only)
{
    GameMachine g;
    std::string palette(4096, '\0');
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<char>(i * 7 + 1);
    g.put_bytes(kPaletteSource, palette);
    put_byte(g, kPaletteDirty, 0);
    constexpr u32 kColours = 0x801E0000;
    std::string colours(32, '\0');
    // These bytes run from 0xA0 to 0xBF, and each differs from the palette byte it replaces, so a
    // byte left unpatched shows.
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<char>(0xA0 + i);
    g.put_bytes(kColours, colours);
    ASSERT_EQ(g.call(kPalettePatch16, {kColours}), End::Returned);
    std::string want = palette;
    // An entry takes two bytes, so entry 128 starts at byte 256 and sixteen entries fill 32 bytes.
    // The rest of the 4096 must stay as filled.
    want.replace(256, 32, colours);
    EXPECT_EQ(g.bytes(kPaletteSource, 4096), want);
    // The selection tests below clear and read the patched colours through this address.
    EXPECT_EQ(kPalettePatchEntries, 0x80159064u);
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
}

// The colours are applied whatever the charge button byte holds. Only when it is set is the charge
// of 77 cleared and kPlayerLockonReset called, once; the byte itself is kept in both runs.
TEST(PlayerStatus, TheSelectionApplied)
{
    for (const u8 flag : {0, 1}) {
        GameMachine g;
        clear_player(g);
        put_byte(g, kP + kPlayerChargeButton, flag);
        put_byte(g, kP + kPlayerCharge, 77);
        put_byte(g, kSelectedVariant, 6);
        std::string block(32, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(0x30 + i);
        g.put_bytes(kVariantColourBlocks + 32 * 6, block);
        g.put_bytes(kPalettePatchEntries, std::string(32, '\0'));
        // The release must come before the colours change.
        std::string colours_at_release;
        // The double copies the patched entries at the moment of the call. They were zeroed above,
        // so a copy that is still all zero proves that the call came before the colours.
        g.record_calls(kPlayerLockonReset, 0, 0,
                       [&](CPUState*) { colours_at_release = g.bytes(kPalettePatchEntries, 32); });
        ASSERT_EQ(g.call(kSelectionApply), End::Returned);
        EXPECT_EQ(g.bytes(kPalettePatchEntries, 32), block) << int(flag);
        EXPECT_EQ(byte_at(g, kP + kPlayerChargeButton), flag);
        EXPECT_EQ(byte_at(g, kP + kPlayerCharge), flag != 0 ? 0 : 77);
        EXPECT_EQ(g.calls_of(kPlayerLockonReset).size(), flag != 0 ? 1u : 0u);
        if (flag != 0) {
            EXPECT_EQ(colours_at_release, std::string(32, '\0'));
        }
    }
}

TEST(PlayerStatus, TheSelectionResumedAtItsCallsReturns)
{
    GameMachine g;
    g.record_calls(kPlayerLockonReset);
    // Each run has to start from the same state, since its outcome is compared as text. Forgetting
    // the earlier calls keeps the count to this run alone, and the stack pointer in r[29] is
    // included so that an unbalanced stack shows.
    const auto run = [&](size_t) {
        clear_player(g);
        put_byte(g, kP + kPlayerChargeButton, 1);
        put_byte(g, kSelectedVariant, 2);
        g.put_bytes(kPalettePatchEntries, std::string(32, '\0'));
        g.forget_calls();
        const End end = g.call(kSelectionApply);
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kPalettePatchEntries, 32) + " " +
               std::to_string(g.calls_of(kPlayerLockonReset).size()) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80112098, 0x801120BC}, 1, run), std::vector<u32>{});
}

TEST(PlayerStatus, TheObjectCarriedByTheConstantScroll)
{
    // Only mode 1 moves the object; modes 0 and 2 leave it. The sums wrap at 16 bits, so a step of
    // 0xFFFF is -1: 100 becomes 99, 0 becomes 0xFFFF, and 0xFFFF plus 1 becomes 0. Two calls add
    // the step twice, 100 + 3 + 3 = 106.
    struct Case {
        u8 mode;
        u16 step_x, step_y, x, y;
        int calls;
        u16 x_after, y_after;
    } const cases[] = {
        {1, 3, 2, 100, 50, 1, 103, 52},        {1, 0xFFFF, 0xFFFF, 100, 50, 1, 99, 49},
        {1, 0xFFFF, 1, 0, 0xFFFF, 1, 0xFFFF, 0}, {0, 3, 2, 100, 50, 1, 100, 50},
        {2, 3, 2, 100, 50, 1, 100, 50},        {1, 3, 2, 100, 50, 2, 106, 54},
    };
    constexpr u32 kObject = 0x8015B174 + 96 * 20;
    GameMachine g;
    for (const Case& c : cases) {
        put_byte(g, kLayerRecord0 + kLayerMode, c.mode);
        g.put_half(kLayerRecord0 + kLayerVx, c.step_x);
        g.put_half(kLayerRecord0 + kLayerVy, c.step_y);
        // The low halves of the 16.16 positions get values of their own, because the carry may
        // touch only the pixel halves.
        g.put_half(kObject + kObjX, 0xABCD);
        g.put_half(kObject + kObjY, 0x1357);
        g.put_half(kObject + kObjXPixel, c.x);
        g.put_half(kObject + kObjYPixel, c.y);
        for (int i = 0; i < c.calls; ++i)
            ASSERT_EQ(g.call(kObjFollowLayer0, {kObject}), End::Returned);
        EXPECT_EQ(g.half(kObject + kObjXPixel), c.x_after) << int(c.mode) << " " << c.step_x;
        EXPECT_EQ(g.half(kObject + kObjYPixel), c.y_after) << int(c.mode) << " " << c.step_x;
        EXPECT_EQ(g.half(kObject + kObjX), 0xABCD);
        EXPECT_EQ(g.half(kObject + kObjY), 0x1357);
    }
}

// Untimed loads: the hit refused by its guard runs three tests and the refusal, less their
// three loads.
TEST(PlayerStatus, ARefusedHitCostsItsBlocks)
{
    GameMachine g;
    clear_player(g);
    // TheHit shows that a hit without life is still taken when the player is not held, so here it
    // is the guard that refuses.
    put_byte(g, kP + kLife, 0);
    put_byte(g, kP + kPlayerHitGuard, 1);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerHit, {5}), End::Returned);
    // The expected count covers a single call, although the loop makes two. Both address ranges
    // follow the guest routine's layout: its start with the tests, then the refusal block.
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerHit, 0x80111D58}, {0x80111E08, 0x80111E10}}) - 3);
}

} // namespace
