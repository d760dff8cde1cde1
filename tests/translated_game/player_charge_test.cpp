// The charge steps at their limits (the double rate past an odd limit, the byte wrap, a limit of
// 0), variant 8's lock-on spawn before the step, the fire-button handling frame by frame with
// its switches, and the palette flashes of a selection change and a running charge. The
// lock-on routines and the colour patch are recording doubles where a case checks the calls;
// the charge steps run for real under the button handling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Address of colour block n, each 32 bytes long, so block(10) lies 320 bytes past the table's
// start. The expectations below use the selected variant's number for its own colours and 10 to 15
// for the flash colours.
u32 block(u32 n)
{
    return kVariantColourBlocks + 32 * n;
}

TEST(PlayerCharge, TheStepsAtTheirLimits)
{
    // The limit goes into the table entry of the row's variant; the rows for the plain step use
    // variant 0, whose entry that step reads. At the double rate 30 + 2 = 32 passes the limit of
    // 31 and is stored as 255, while 254 + 2 = 256 wraps to 0, which is below 255 and stays 0. A
    // limit of 0 differs by routine: the plain step turns 0 into 255, the variant step leaves the
    // charge as it was.
    struct Case {
        const char* what;
        u32 routine;
        u8 variant, limit, rate_double, charge, after;
    } const cases[] = {
        {"one more", kPlayerChargeStep, 0, 40, 0, 10, 11},
        {"reaching the limit is full", kPlayerChargeStep, 0, 40, 0, 39, 255},
        {"full stays full", kPlayerChargeStep, 0, 40, 1, 255, 255},
        {"double rate", kPlayerChargeStep, 0, 40, 1, 10, 12},
        {"double rate past an odd limit", kPlayerChargeStep, 0, 31, 1, 30, 255},
        {"the byte wraps under limit 255", kPlayerChargeStep, 0, 255, 1, 254, 0},
        {"253 + 2 under limit 255 is full", kPlayerChargeStep, 0, 255, 1, 253, 255},
        {"limit 0 marks full at once", kPlayerChargeStep, 0, 0, 0, 0, 255},
        {"the variant's limit", kPlayerChargeStepVariant, 3, 20, 0, 19, 255},
        {"the variant's limit, below", kPlayerChargeStepVariant, 3, 20, 1, 17, 19},
        {"a variant that does not charge", kPlayerChargeStepVariant, 5, 0, 1, 0, 0},
        {"a variant that does not charge keeps the count", kPlayerChargeStepVariant, 5, 0, 1, 7, 7},
        {"variant 8 steps too", kPlayerChargeStepVariant, 8, 90, 0, 50, 51},
    };
    GameMachine g;
    g.record_calls(kPlayerLockonSpawn);
    for (const Case& c : cases) {
        clear_player(g);
        // The fill has to come before the row's own limit, which it would otherwise overwrite. The
        // 100s expose a read of the wrong entry: with variant 3 and limit 20, a charge of 19
        // becomes 255, but against 100 it would only become 20.
        g.put_bytes(kVariantChargeLimits, std::string(16, '\x64'));  // 100 for every other variant
        put_byte(g, kVariantChargeLimits + c.variant, c.limit);
        put_byte(g, kSelectedVariant, c.variant);
        put_byte(g, kChargeRateDouble, c.rate_double);
        put_byte(g, kP + kPlayerCharge, c.charge);
        // The machine and its recorded calls outlive a row, so a spawn from an earlier row would
        // be counted here without this.
        g.forget_calls();
        ASSERT_EQ(g.call(c.routine, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerCharge), c.after) << c.what;
        const auto& spawns = g.calls_of(kPlayerLockonSpawn);
        // Only variant 8 reaches the spawn, and it must do so exactly once per step. The assertion
        // stops the test on a wrong count before the first call's argument is looked at.
        ASSERT_EQ(spawns.size(), c.variant == 8 ? 1u : 0u) << c.what;
        if (!spawns.empty()) {
            EXPECT_EQ(spawns[0].a[0], kP) << c.what;
        }
    }
}

// The spawn may change the limit table's entry (the step reads it again after the increment):
// a double lowering variant 8's limit to the new count makes it full.
TEST(PlayerCharge, TheVariantLimitIsReadAgainAfterTheSpawn)
{
    GameMachine g;
    clear_player(g);
    put_byte(g, kSelectedVariant, 8);
    put_byte(g, kVariantChargeLimits + 8, 90);
    put_byte(g, kChargeRateDouble, 0);
    put_byte(g, kP + kPlayerCharge, 40);
    // The double runs in the middle of the step, after the routine has been entered with limit 90.
    // The charge goes from 40 to 41 and meets the lowered limit of 41, so 255 is stored; a limit
    // kept from before the call would leave 41.
    g.record_calls(kPlayerLockonSpawn, 0, 0, [&](CPUState*) { put_byte(g, kVariantChargeLimits + 8, 41); });
    ASSERT_EQ(g.call(kPlayerChargeStepVariant, {kP}), End::Returned);
    EXPECT_EQ(byte_at(g, kP + kPlayerCharge), 255);
}

struct InputFrame {
    const char* what;
    // Both pad words are given outright, so a frame can report a press of a button that was
    // already held in the frame before.
    u16 held, pressed;
    u8 select_after, charge_after;
    std::vector<u32> calls;  // free-all (F) and patch (P) in order, by callee
};

// Selection and charge are set up once and then carried from frame to frame, so a row's expected
// values are the next row's starting point and the order of the rows matters. The charge runs 5,
// 6, 7, drops to 0 at the switch and steps to 1 in the same frame, then goes on to 2 and 3.
TEST(PlayerCharge, TheFireButtonsFrameByFrame)
{
    GameMachine g;
    clear_player(g);
    g.put_bytes(kVariantChargeLimits, std::string(16, '\x28'));  // 40
    put_byte(g, kVariantChargeLimits + 4, 0);
    put_byte(g, kSelectedVariant, 3);
    put_byte(g, kChargeRateDouble, 0);
    put_byte(g, kP + kPlayerCharge, 5);
    // The lock-on spawn needs no double here, because the selected variant is 3 and the variant
    // step calls it for variant 8 alone.
    g.record_calls(kPlayerLockonFreeAll);
    g.record_calls(kPalettePatch16);
    const u32 kF = kPlayerLockonFreeAll, kPatch = kPalettePatch16;
    // Leaving button 0x10 frees the markers, either by releasing it or by pressing 0x80, and in
    // the second case the free comes before the patch. Leaving 0x80 frees nothing: the switch to
    // 0x10 only patches, and the last row merely drops the charge from 1 to 0.
    const InputFrame frames[] = {
        {"0x80 held charges", kPadFireA, kPadFireA, 0, 6, {}},
        {"0x80 pressed again changes nothing", kPadFireA, kPadFireA, 0, 7, {}},
        {"0x10 pressed switches and takes a first step", kPadFireB | kPadFireA, kPadFireB, 1, 1, {kPatch}},
        {"0x10 held charges the variant", kPadFireB, 0, 1, 2, {}},
        {"0x10 pressed while selected changes nothing", kPadFireB, kPadFireB, 1, 3, {}},
        {"0x10 released: 0 and the markers freed", 0, 0, 1, 0, {kF}},
        {"0x80 pressed switches back", kPadFireA, kPadFireA, 0, 1, {kF, kPatch}},
        {"nothing held", 0, 0, 0, 0, {}},
    };
    for (const InputFrame& f : frames) {
        g.forget_calls();
        g.put_half(kP + kPlayerPadHeld, f.held);
        g.put_half(kP + kPlayerPadPressed, f.pressed);
        ASSERT_EQ(g.call(kPlayerChargeInput, {kP}), End::Returned) << f.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerChargeButton), f.select_after) << f.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerCharge), f.charge_after) << f.what;
        // One list over both callees checks their order as well as their number; separate counts
        // would accept a patch made before the free.
        EXPECT_EQ(g.m.sequence_of({kPlayerLockonFreeAll, kPalettePatch16}), f.calls) << f.what;
        // A switch in either direction patches the colours of the selected variant, 3, so the
        // block does not depend on which button was chosen.
        for (const auto& c : g.calls_of(kPalettePatch16))
            EXPECT_EQ(c.a[0], block(3)) << f.what;
        for (const auto& c : g.calls_of(kPlayerLockonFreeAll))
            EXPECT_EQ(c.a[0], kP) << f.what;
    }
}

// Each row starts from a cleared player and runs a single frame. With variant 0 on button 0x10, 39
// + 1 reaches the limit of 40 and gives 255. With variant 4, whose limit is 0, the charge stays at
// 0 although the button is held.
TEST(PlayerCharge, TheButtonHandlingOfTheEdges)
{
    struct Case {
        const char* what;
        u8 inhibit, select, variant, charge;
        u16 held, pressed;
        u8 charge_after;
    } const cases[] = {
        {"the inhibit holds the charge at 0", 1, 0, 3, 20, kPadFireA, kPadFireB, 0},
        {"a variant that does not charge", 0, 1, 4, 0, kPadFireB, 0, 0},
        {"variant 0 on button 0x10 uses the plain step", 0, 1, 0, 39, kPadFireB, 0, 255},
        {"button 0x80 with variant 3 uses variant 0's limit", 0, 0, 3, 20, kPadFireA, 0, 21},
    };
    GameMachine g;
    g.record_calls(kPlayerLockonFreeAll);
    g.record_calls(kPalettePatch16);
    g.record_calls(kPlayerLockonSpawn);
    for (const Case& c : cases) {
        clear_player(g);
        g.put_bytes(kVariantChargeLimits, std::string(16, '\x28'));
        // These two entries replace values of the fill above, so they must follow it. The 0 in
        // entry 4 is what makes that variant one that does not charge.
        put_byte(g, kVariantChargeLimits + 3, 30);
        put_byte(g, kVariantChargeLimits + 4, 0);
        put_byte(g, kSelectedVariant, c.variant);
        put_byte(g, kP + kPlayerChargeInhibit, c.inhibit);
        put_byte(g, kP + kPlayerChargeButton, c.select);
        put_byte(g, kP + kPlayerCharge, c.charge);
        g.put_half(kP + kPlayerPadHeld, c.held);
        g.put_half(kP + kPlayerPadPressed, c.pressed);
        g.forget_calls();
        ASSERT_EQ(g.call(kPlayerChargeInput, {kP}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerCharge), c.charge_after) << c.what;
        // The selection must survive in every row. This matters most for the inhibited one, where
        // 0x10 is newly pressed while 0x80 is selected: the inhibit takes effect before the press
        // is looked at, so there is neither a switch nor a patch.
        EXPECT_EQ(byte_at(g, kP + kPlayerChargeButton), c.select) << c.what;
        EXPECT_TRUE(g.calls_of(kPalettePatch16).empty()) << c.what;
    }
}

// The button handling's ways in guest cycles, its callees stood in (at no cost), loads untimed.
// Button 0x10 newly pressed while 0x80 is selected takes the branch back into the colour
// block's patch (the routine's one backward branch, taken once): the frame and the inhibit
// (6, one load), the selection and the press read (4, two loads), the 0x10 press test (2), the
// switch (4), the patch (9, one load, then 2), the held buttons and the selection's test (8, two
// loads), the 0x10 held test (2), the variant (7, one load) and its step (2 + 2), the end (5,
// two loads). Button 0x80 held with nothing pressed: the press test (2), then the held test (2)
// and the plain step (2 + 2).
TEST(PlayerCharge, TheButtonWaysCostTheirBlocks)
{
    // Each "- 1" or "- 2" takes out the loads of that block, since loads cost nothing in this
    // test. The first row adds up to 44 cycles and the second to 24.
    struct Case {
        const char* what;
        u8 select;
        u16 held, pressed;
        u64 cycles;
    } const cases[] = {
        {"0x10 pressed: the switch through the patch", 0, kPadFireB, kPadFireB,
         (6 - 1) + (4 - 2) + 2 + 4 + (9 - 1) + 2 + (8 - 2) + 2 + (7 - 1) + 2 + 2 + (5 - 2)},
        {"0x80 held", 0, kPadFireA, 0, (6 - 1) + (4 - 2) + 2 + (8 - 2) + 2 + 2 + 2 + (5 - 2)},
    };
    GameMachine g;
    g.time_loads(false);
    // Both charge steps are doubles too, so the cycle count holds only the button handling's own
    // blocks and the charge is not advanced by a step.
    for (u32 callee : {kPlayerLockonFreeAll, kPalettePatch16, kPlayerChargeStep, kPlayerChargeStepVariant})
        g.record_calls(callee);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count is read after the second pass. The state is rebuilt in each pass because the
        // first one leaves button 0x10 selected in the switching row, and the second would then no
        // longer take the switch.
        for (int warm = 0; warm < 2; ++warm) {
            clear_player(g);
            put_byte(g, kSelectedVariant, 3);
            put_byte(g, kP + kPlayerChargeButton, c.select);
            put_byte(g, kP + kPlayerCharge, 9);
            g.put_half(kP + kPlayerPadHeld, c.held);
            g.put_half(kP + kPlayerPadPressed, c.pressed);
            g.forget_calls();
            ASSERT_EQ(g.call(kPlayerChargeInput, {kP}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), c.cycles);
        const bool switched = c.pressed == kPadFireB;
        EXPECT_EQ(g.calls_of(kPalettePatch16).size(), switched ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kPlayerChargeStepVariant).size(), switched ? 1u : 0u);
        EXPECT_EQ(g.calls_of(kPlayerChargeStep).size(), switched ? 0u : 1u);
        EXPECT_EQ(byte_at(g, kP + kPlayerChargeButton), switched ? 1 : 0);
        // The switch itself clears the charge. Without a switch the 9 stays, as the recorded step
        // adds nothing.
        EXPECT_EQ(byte_at(g, kP + kPlayerCharge), switched ? 0 : 9);
    }
}

// The palette flash frame by frame, from a selection change into a charge that fills and ends.
TEST(PlayerCharge, ThePaletteFlashesFrameByFrame)
{
    constexpr u32 V = 5;
    GameMachine g;
    clear_player(g);
    put_byte(g, kSelectedVariant, V);
    g.record_calls(kPalettePatch16);
    struct Frame {
        const char* what;
        u8 charge;  // set before the frame
        u8 timer_after, phase_after;
        std::vector<u32> blocks;
    };
    put_byte(g, kP + kPlayerSelectTimer, 4);
    put_byte(g, kP + kPlayerChargeFlash, 3);
    // At a charge of 30 the phase keeps its 4 and nothing is patched, so the last colours stay.
    // Only a charge of 0 ends the flash, resetting the phase and restoring the variant's block
    // once; the frame after it patches nothing because the phase is already 0.
    const Frame frames[] = {
        {"selection 3", 40, 3, 3, {block(10)}},
        {"selection 2", 40, 2, 3, {block(11)}},
        {"selection 1", 40, 1, 3, {block(10)}},
        {"selection 0: the variant", 40, 0, 3, {block(V)}},
        {"charge flash phase 4", 40, 0, 4, {block(13)}},
        {"phase 5", 40, 0, 5, {block(13)}},
        {"phase 0", 40, 0, 0, {block(V)}},
        {"phase 1", 40, 0, 1, {block(V)}},
        {"phase 2", 40, 0, 2, {block(12)}},
        {"phase 3 full", 255, 0, 3, {block(14)}},
        {"phase 4 full", 255, 0, 4, {block(15)}},
        {"a charge of 30 does not flash", 30, 0, 4, {}},
        {"the charge ends: the variant again", 0, 0, 0, {block(V)}},
        {"nothing more", 0, 0, 0, {}},
        {"31 starts at phase 1", 31, 0, 1, {block(V)}},
    };
    for (const Frame& f : frames) {
        g.forget_calls();
        // The charge is the only input renewed in each frame; timer and phase are left as the
        // routine stored them.
        put_byte(g, kP + kPlayerCharge, f.charge);
        ASSERT_EQ(g.call(kPlayerPaletteFlash, {kP}), End::Returned) << f.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerSelectTimer), f.timer_after) << f.what;
        EXPECT_EQ(byte_at(g, kP + kPlayerChargeFlash), f.phase_after) << f.what;
        std::vector<u32> blocks;
        for (const auto& c : g.calls_of(kPalettePatch16))
            blocks.push_back(c.a[0]);
        // Comparing the whole list also catches a second patch in one frame, or a patch in a frame
        // that should have none.
        EXPECT_EQ(blocks, f.blocks) << f.what;
    }
}

TEST(PlayerCharge, TheButtonHandlingResumedAtItsCallsReturns)
{
    // The runs take different ways through the calls: the plain step under 0x80, the free and
    // patch of a switch back, the patch and variant step of a switch to 0x10, the plain step for
    // variant 0 on 0x10, and the free on release.
    struct Run {
        u8 select;
        u16 held, pressed;
        u8 variant;
    } const runs[] = {
        {0, kPadFireA, 0, 3},          {1, kPadFireA, kPadFireA, 3}, {0, kPadFireB, kPadFireB, 3},
        {1, kPadFireB, 0, 0},          {1, 0, 0, 3},
    };
    GameMachine g;
    g.record_calls(kPlayerLockonFreeAll);
    g.record_calls(kPalettePatch16);
    g.put_bytes(kVariantChargeLimits, std::string(16, '\x28'));
    // A run sets the player, selection, charge and pad words again by itself, so its result
    // depends on the index and not on which run came before.
    const auto run = [&](size_t i) {
        clear_player(g);
        put_byte(g, kSelectedVariant, runs[i].variant);
        put_byte(g, kP + kPlayerChargeButton, runs[i].select);
        put_byte(g, kP + kPlayerCharge, 9);
        g.put_half(kP + kPlayerPadHeld, runs[i].held);
        g.put_half(kP + kPlayerPadPressed, runs[i].pressed);
        g.forget_calls();
        const End end = g.call(kPlayerChargeInput, {kP});
        // The result is a single string, so that runs can be compared as a whole. The player's
        // full record shows a stray write to any of its fields, and the stack pointer shows a
        // frame that was not released.
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) + " frees " +
               std::to_string(g.calls_of(kPlayerLockonFreeAll).size()) + " patches " +
               std::to_string(g.calls_of(kPalettePatch16).size()) + " sp " + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80110728, 0x8011074C, 0x8011079C, 0x801107D8, 0x801107E8, 0x801107FC},
                            std::size(runs), run),
              std::vector<u32>{});
}

TEST(PlayerCharge, TheVariantStepAndTheFlashResumedAtTheirCallsReturns)
{
    // Variant 8 passes through the spawn and variant 3 goes round it. For the flash, a timer of 2
    // takes the selection's way and patches block 10 as it counts down to 1, while a timer of 0
    // with a charge of 50 takes the charge's way.
    struct Run {
        u32 routine;
        u8 variant, timer, charge;
    } const runs[] = {{kPlayerChargeStepVariant, 8, 0, 40}, {kPlayerChargeStepVariant, 3, 0, 40},
                      {kPlayerPaletteFlash, 3, 2, 0},       {kPlayerPaletteFlash, 3, 0, 50}};
    GameMachine g;
    g.record_calls(kPlayerLockonSpawn);
    g.record_calls(kPalettePatch16);
    g.put_bytes(kVariantChargeLimits, std::string(16, '\x50'));
    const auto run = [&](size_t i) {
        clear_player(g);
        put_byte(g, kSelectedVariant, runs[i].variant);
        put_byte(g, kP + kPlayerSelectTimer, runs[i].timer);
        put_byte(g, kP + kPlayerCharge, runs[i].charge);
        g.forget_calls();
        const End end = g.call(runs[i].routine, {kP});
        // The patched addresses are listed, not just counted, because the choice of block is the
        // result of the flash.
        std::string patched;
        for (const auto& c : g.calls_of(kPalettePatch16))
            patched += std::to_string(c.a[0]) + " ";
        return std::to_string(static_cast<int>(end)) + " " + g.bytes(kP, kPlayerRecordBytes) + " spawns " +
               std::to_string(g.calls_of(kPlayerLockonSpawn).size()) + " patched " + patched + " sp " +
               std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x80110664, 0x80111394}, std::size(runs), run), std::vector<u32>{});
}

} // namespace
