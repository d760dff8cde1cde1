// The option list's positions: the two four-way choices stepped over their masks with both
// wraps, the first one's confirmation and refusals, the second one's index copy, the accept
// gate by stage, and the slot browser's position routine, opening step and browsing step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/selection_menu_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The menu record with a state, a choice byte at `field` and the rest as a case leaves it.
void lay_record(GameMachine& g, u32 field, u8 value)
{
    // The base record sits at state 1, sub-state 1, step 2, the values run_choice expects back
    // when a choice does not advance. put_menu lays the whole record, so the byte under test has
    // to be written after it.
    put_menu(g, {1, 1, 1, 2, 1, 0, 1, 0, 0, 0, 0, 1, 8, 0});
    put_byte(g, kMenu + field, value);
}

// The choice byte packs two halves: the low four bits hold the current choice as one bit (1, 2, 4
// or 8, or 0 for none), the high four bits the mask of the choices that can be reached. 0x51 is
// choice 1 with 1 and 4 available, so Right skips 2 and gives 0x54. The mask half comes back
// unchanged in each case.
struct ChoiceCase {
    const char* what;
    u16 pad;
    u8 byte;
    u8 byte_after;
    std::vector<u32> sounds;
    bool advanced = false;
    // What stands in the way of a choice: the fixed record already in use, the exit request, and
    // the player's byte that rules out choice 1 alone. All default to 0, so a case names them only
    // when it needs one.
    u8 fixed = 0, exit = 0, no_first = 0;
    u32 applied = 0;
};

// Runs one frame of either choice routine on a fresh machine and checks the bytes it may touch. A
// negative `copy` means that the routine must leave kChargeLevel alone; otherwise it is the index
// expected there.
void run_choice(u32 routine, u32 field, const ChoiceCase& c, i32 copy)
{
    GameMachine g;
    g.record_calls(kSfxPlay);
    // The double checks an order that the end state could not show: kSelectedVariant is seeded
    // with 7 below and must already be 0 when kSelectionApply is entered.
    g.record_calls(kSelectionApply, 0, 0,
                   [&](CPUState*) { EXPECT_EQ(byte_at(g, kSelectedVariant), 0) << c.what << ": block 0 first"; });
    put_byte(g, kObjFixed96 + kObjInUse, c.fixed);
    // 0x99 here and 0x55 in kChargeLevel lie outside the indices 0-3, so an index written by
    // mistake cannot pass for an untouched byte.
    put_byte(g, kFixedChoice, 0x99);
    put_byte(g, kExitRequest, c.exit);
    put_byte(g, kPlayerNoFirstChoice, c.no_first);
    put_byte(g, kSelectedVariant, 7);
    put_byte(g, kChargeLevel, 0x55);
    lay_record(g, field, c.byte);
    g.put_half(kPad1Pressed, c.pad);
    ASSERT_EQ(g.call(routine, {kMenu}), End::Returned) << c.what;
    EXPECT_EQ(byte_at(g, kMenu + field), c.byte_after) << c.what;
    EXPECT_EQ(a0_of(g, kSfxPlay), c.sounds) << c.what;
    const MenuBytes m = menu_bytes(g);
    // Advancing means state 2 with the sub-state and step back at 0. Otherwise all three keep the
    // values lay_record gave them, 1, 1 and 2.
    EXPECT_EQ(m[kMenuState], c.advanced ? 2 : 1) << c.what;
    EXPECT_EQ(m[kMenuSubState], c.advanced ? 0 : 1) << c.what;
    EXPECT_EQ(m[kMenuStep], c.advanced ? 0 : 2) << c.what;
    EXPECT_EQ(g.calls_of(kSelectionApply).size(), c.applied) << c.what;
    if (c.applied) {
        EXPECT_EQ(byte_at(g, kObjFixed96 + kObjInUse), 1) << c.what;
        // The confirmed choice's index: 0-3 for 1, 2, 4, 8.
        const u8 choice = c.byte_after & 0x0F;
        // Halving the bit gives the index for the first three choices (1 to 0, 2 to 1, 4 to 2),
        // but 8 would give 4, so 8 is mapped to 3 by itself.
        EXPECT_EQ(byte_at(g, kFixedChoice), choice == 8 ? 3 : choice >> 1) << c.what;
    } else {
        // Without a confirmation the record keeps its in-use byte and the stored choice stays as
        // seeded. This covers the case that advances because the record was placed before: it must
        // not be applied a second time.
        EXPECT_EQ(byte_at(g, kObjFixed96 + kObjInUse), c.fixed) << c.what;
        EXPECT_EQ(byte_at(g, kFixedChoice), 0x99) << c.what;
    }
    EXPECT_EQ(byte_at(g, kChargeLevel), copy < 0 ? 0x55 : copy) << c.what;
}

TEST(OptionEntries, TheFirstChoiceStepsAndConfirms)
{
    const u32 S = kMenuCursorSound, R = kMenuRefuseSound;
    // After the sounds come advanced, fixed, exit, no_first and applied, in that order. The
    // refusals differ in what is heard: a confirm press under the exit request plays the refuse
    // sound, while a direction press under it is dropped in silence. The player's byte stops
    // choice 1 only, as choice 8 is still confirmed with it set. With no choice in the low bits,
    // Start advances without applying anything and Cross does nothing.
    const ChoiceCase cases[] = {
        {"Right from 8 wraps to 1", kPadRight, 0xF8, 0xF1, {S}},
        {"Left from 1 wraps to 8", kPadLeft, 0xF1, 0xF8, {S}},
        {"Right past the unavailable 2", kPadRight, 0x51, 0x54, {S}},
        {"Left from 4 to 2", kPadLeft, 0x34, 0x32, {S}},
        {"only itself: Left", kPadLeft, 0x22, 0x22, {}},
        {"only itself: Right", kPadRight, 0x22, 0x22, {}},
        {"no choice: Cross ignored", kPadCross, 0x30, 0x30, {}},
        {"no choice: Left ignored", kPadLeft, 0x30, 0x30, {}},
        {"no choice: Start advances", kButtonStart, 0x30, 0x30, {}, true},
        {"Start confirms choice 2", kButtonStart, 0xF2, 0xF2, {}, true, 0, 0, 0, 1},
        {"Cross confirms choice 8", kPadCross, 0xF8, 0xF8, {}, true, 0, 0, 1, 1},
        {"choice 1 refused by the player's byte", kButtonStart, 0xF1, 0xF1, {R}, false, 0, 0, 1},
        {"choice 1 confirmed without it", kButtonStart, 0xF1, 0xF1, {}, true, 0, 0, 0, 1},
        {"the exit request refuses", kPadCross, 0xF4, 0xF4, {R}, false, 0, 1},
        {"the exit request blocks Right", kPadRight, 0xF4, 0xF4, {}, false, 0, 1},
        {"the fixed record placed: Start advances at once", kButtonStart, 0xF1, 0xF1, {}, true, 1, 0, 1},
        {"the fixed record placed: Left blocked", kPadLeft, 0xF4, 0xF4, {}, false, 1},
        {"Start and Left: the confirm only", kButtonStart | kPadLeft, 0xF4, 0xF4, {}, true, 0, 0, 0, 1},
        {"nothing pressed", 0, 0xF4, 0xF4, {}},
    };
    for (const ChoiceCase& c : cases)
        run_choice(kChoiceConfirmed, kMenuSelectorA, c, -1);
}

TEST(OptionEntries, TheSecondChoiceStepsAndCopiesItsIndex)
{
    const u32 S = kMenuCursorSound;
    struct Case {
        ChoiceCase c;
        // The index expected in kChargeLevel after the frame, taken from the choice as it stands
        // after any step: Left from 1 wraps to 8 and copies 3. A mask without a choice copies 0,
        // and a byte of 0 copies nothing, which -1 stands for.
        i32 copy;
    } cases[] = {
        {{"mask 1 without a choice: Left finds 1", kPadLeft, 0x10, 0x11, {S}}, 0},
        {{"mask 1 without a choice: Right stays", kPadRight, 0x10, 0x10, {}}, 0},
        {{"Right from 8 wraps to 1", kPadRight, 0xF8, 0xF1, {S}}, 0},
        {{"Left from 1 wraps to 8", kPadLeft, 0xF1, 0xF8, {S}}, 3},
        {{"Left from 8 to 4", kPadLeft, 0xF8, 0xF4, {S}}, 2},
        {{"Start advances, the copy kept up", kButtonStart, 0xB2, 0xB2, {}, true}, 1},
        {{"nothing pressed: the copy", 0, 0x94, 0x94, {}}, 2},
        {{"0: nothing at all", kButtonStart, 0x00, 0x00, {}}, -1},
    };
    for (const Case& k : cases)
        run_choice(kChoiceCopied, kMenuSelectorB, k.c, k.copy);
}

TEST(OptionEntries, TheFirstChoiceResumedAfterEachOfItsCalls)
{
    struct Case {
        u16 pad;
        // The four cases take the confirmation, the refusal by the exit request, the refusal of
        // choice 1 and a plain step to the left.
        u8 byte, exit, no_first;
    } cases[] = {
        {kButtonStart, 0xF2, 0, 0}, {kButtonStart, 0xF2, 1, 0}, {kPadCross, 0xF1, 0, 1}, {kPadLeft, 0xF1, 0, 0}};
    GameMachine g;
    g.record_calls(kSfxPlay);
    g.record_calls(kSelectionApply);
    // One machine serves all the runs, so each run forgets the recorded calls and lays its inputs
    // again before calling. The text it returns holds the end of the call, the menu bytes, the
    // fixed record's first byte, the number of sounds and the stack pointer, so a repeated sound
    // or an unbalanced frame changes it.
    const auto run = [&](size_t i) {
        g.forget_calls();
        put_byte(g, kObjFixed96 + kObjInUse, 0);
        put_byte(g, kExitRequest, cases[i].exit);
        put_byte(g, kPlayerNoFirstChoice, cases[i].no_first);
        lay_record(g, kMenuSelectorA, cases[i].byte);
        g.put_half(kPad1Pressed, cases[i].pad);
        const End end = g.call(kChoiceConfirmed, {kMenu});
        return std::to_string(static_cast<int>(end)) + " " + text_of(menu_bytes(g)) + " fixed " +
               std::to_string(byte_at(g, kObjFixed96)) + " sounds " + std::to_string(g.calls_of(kSfxPlay).size()) +
               " sp " + std::to_string(g.r[29]);
    };
    const std::vector<u32> starts{0x801132D0, 0x801132F0, 0x80113308, 0x801133D8};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

TEST(OptionEntries, TheAcceptGateAnswersByStage)
{
    struct Case {
        const char* what;
        u8 enabled;
        u16 pad;
        u8 stage, record_available, progress;
        // Both false means that the press was ignored: no sound and no change of state. With the
        // gate disabled, that is how Cross differs from Start, which is refused aloud.
        bool accepted, refused;
    } cases[] = {
        {"disabled: Start refused", 0, kButtonStart, 0, 1, 9, false, true},
        {"disabled: Cross ignored", 0, kPadCross, 0, 1, 9, false, false},
        {"stage 0", 1, kButtonStart, 0, 0, 0, true, false},
        {"stage 3, its record available", 1, kPadCross, 3, 1, 0, true, false},
        {"stage 3, its record not", 1, kPadCross, 3, 0, 0, false, true},
        {"stage 8, its record available", 1, kButtonStart, 8, 1, 0, true, false},
        {"stage 9, progress 4", 1, kButtonStart, 9, 0, 4, true, false},
        {"stage 9, progress 3", 1, kButtonStart, 9, 1, 3, false, true},
        {"stage 10", 1, kButtonStart, 10, 1, 9, false, true},
        {"stage 200", 1, kButtonStart, 200, 1, 9, false, true},
        {"no button", 1, kPadLeft, 0, 1, 9, false, false},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.record_calls(kSfxPlay);
        // Stages 1-8 name records 3 + stage; only that record's availability differs.
        for (u32 s = 1; s <= 8; ++s)
            put_byte(g, kStageAvailRecords + s, static_cast<u8>(3 + s));
        // All 16 records start as available, so a lookup of the wrong record would accept where
        // the case expects a refusal. Entries are four bytes apart: stage 3 names record 6, whose
        // byte is at +24.
        for (u32 k = 0; k < 16; ++k)
            put_byte(g, kMenuAvailTable + 4 * k, 1);
        if (c.stage >= 1 && c.stage <= 8)
            put_byte(g, kMenuAvailTable + 4 * (3 + c.stage), c.record_available);
        put_byte(g, kStageIndex, c.stage);
        // Only stage 9 is decided by this byte, and its two cases stand on either side of the
        // limit: 4 is accepted, 3 is refused although the records are all available.
        put_byte(g, kStageVars, c.progress);
        put_byte(g, kExitDoneFlag, 0);
        lay_record(g, kMenuAvailFlag, c.enabled);
        g.put_half(kPad1Pressed, c.pad);
        ASSERT_EQ(g.call(kAcceptGate, {kMenu}), End::Returned) << c.what;
        // An accepted press shows in two places, the flag set to 1 and the menu moved to state 2.
        // A refused one changes neither and plays the refuse sound once.
        EXPECT_EQ(byte_at(g, kExitDoneFlag), c.accepted ? 1 : 0) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuState), c.accepted ? 2 : 1) << c.what;
        EXPECT_EQ(a0_of(g, kSfxPlay), c.refused ? std::vector<u32>{kMenuRefuseSound} : std::vector<u32>{}) << c.what;
    }
}

// ---- The slot browser ----

TEST(OptionEntries, TheSlotPositionRunsItsStepOnlyOnASlotThatIsNotEmpty)
{
    constexpr u32 kStep = 0x80079A00;
    struct Case {
        const char* what;
        u8 list, slot;
        u16 pad;
        bool step, advanced;
    } cases[] = {{"position 8: Start advances", 8, 1, kButtonStart, false, true},
                 {"position 8 without Start", 8, 1, 0, false, false},
                 {"an empty slot: Start advances", 3, 0, kButtonStart, false, true},
                 {"a slot: its step", 3, 5, kButtonStart, true, false}};
    for (const Case& c : cases) {
        GameMachine g;
        // lay_record leaves the step at 2, so the routine has to take the third word of the table.
        // Only that address has a recorder.
        put_words(g, kMenuSlotStepTable, {0x80079B00, 0x80079B10, kStep});
        g.record_calls(kStep);
        g.put_bytes(kSlotBytes, std::string(8, '\0'));
        put_byte(g, kSlotBytes + 3, c.slot);
        put_byte(g, kSlotBytes + 8, 1); // the byte after the slots: position 8 never reads it as a slot
        lay_record(g, kMenuListPos, c.list);
        g.put_half(kPad1Pressed, c.pad);
        ASSERT_EQ(g.call(kSlotPosition, {kMenu}), End::Returned) << c.what;
        const auto& calls = g.calls_of(kStep);
        ASSERT_EQ(calls.size(), c.step ? 1u : 0u) << c.what;
        if (c.step) {
            // The step receives the record, the start of the slot bytes and the address of the
            // held-buttons word, not of the pressed word that the routine itself tests. On a slot
            // in use Start belongs to the step, so the position routine must not advance in that
            // case.
            EXPECT_EQ(calls[0].a[0], kMenu) << c.what;
            EXPECT_EQ(calls[0].a[1], kSlotBytes) << c.what;
            EXPECT_EQ(calls[0].a[2], kPad1Held) << c.what;
        }
        EXPECT_EQ(byte_at(g, kMenu + kMenuState), c.advanced ? 2 : 1) << c.what;
    }
}

TEST(OptionEntries, TheOpeningStepPlacesTheFrameOnceAndWaitsForTheBusyByte)
{
    GameMachine g;
    // The 0x33 fill makes each write visible: fields expected as 0 must really have been cleared,
    // and a field still at 0x33 was left alone.
    g.put_bytes(kScreenPool, std::string(64, '\x33'));
    g.put_half(kMenuVramSlot, 0x0ABC);
    // The busy byte (index 5) and the message flag (index 8) start at 0. The first call sets both
    // to 1 and leaves the step (index 3) at 0.
    put_menu(g, {1, 1, 1, 0, 1, 0, 4, 0, 0, 0, 0, 1, 2, 0});
    ASSERT_EQ(g.call(kSlotOpen, {kMenu}), End::Returned);
    EXPECT_EQ(text_of(menu_bytes(g)), text_of({1, 1, 1, 0, 1, 1, 4, 0, 1, 0, 0, 1, 2, 0})) << "placed, not advanced";
    const u32 f = kScreenPool;
    EXPECT_EQ(byte_at(g, f + kObjInUse), 1);
    EXPECT_EQ(byte_at(g, f + kObjState), 0x33) << "the state byte not written";
    EXPECT_EQ(byte_at(g, f + kObjParam), 10);
    EXPECT_EQ(g.half(f + kObjXPixel), 188);
    EXPECT_EQ(g.half(f + kObjYPixel), 0);
    EXPECT_EQ(byte_at(g, f + kObjPalette), 48);
    EXPECT_EQ(byte_at(g, f + kObjFlip), 0);
    EXPECT_EQ(byte_at(g, f + kObjDrawLayer), 1);
    EXPECT_EQ(byte_at(g, f + kObjAnimBank), 17);
    EXPECT_EQ(g.half(f + kObjVramSlot), 0x0ABC);
    EXPECT_EQ(byte_at(g, f + kObjScreenIndex), 0);
    EXPECT_EQ(byte_at(g, f + kObjRelease), 0);
    EXPECT_EQ(byte_at(g, f + kObjHidden), 0);
    // Busy: still waiting, the frame not placed again.
    put_byte(g, f + kObjXPixel, 5);
    // The 5 just written over the low byte of x serves as a marker: placing the frame again would
    // bring back 188. It has to survive this call and the next one.
    ASSERT_EQ(g.call(kSlotOpen, {kMenu}), End::Returned);
    EXPECT_EQ(byte_at(g, kMenu + kMenuStep), 0);
    EXPECT_EQ(byte_at(g, f + kObjXPixel), 5);
    // The test clears the busy byte itself, in place of whatever ends the wait. Only then does the
    // step go to 1, still without a second placement.
    put_byte(g, kMenu + kMenuBusy, 0);
    ASSERT_EQ(g.call(kSlotOpen, {kMenu}), End::Returned);
    EXPECT_EQ(byte_at(g, kMenu + kMenuStep), 1);
    EXPECT_EQ(byte_at(g, f + kObjXPixel), 5);
}

TEST(OptionEntries, TheOpeningStepCostsItsBlocks)
{
    const u32 e = kSlotOpen;
    GameMachine g;
    g.time_loads(false);
    // The first pass warms the machine up and the count is read after the second. The record is
    // laid with message flag and busy byte both 1, so each pass takes the short waiting path.
    for (int warm = 0; warm < 2; ++warm) {
        put_menu(g, {1, 1, 1, 0, 1, 1, 4, 0, 1, 0, 0, 1, 2, 0});
        ASSERT_EQ(g.call(kSlotOpen, {kMenu}), End::Returned);
    }
    // The message test, the busy test and the return; two loads.
    EXPECT_EQ(g.cycles(), instructions_of({{e, e + 16}, {e + 152, e + 168}, {e + 180, e + 188}}) - 2);
}

TEST(OptionEntries, TheBrowsingStepWalksTheSlotsThatAreNotEmpty)
{
    struct Case {
        const char* what;
        u16 pad;
        const char* slots;
        u8 list, message;
        u8 list_after, step_after, busy_after;
        // The number printed is the slot's value less one: moving right from slot 1 skips the
        // empty slot 2, lands on slot 3 with value 6 and prints 5. The value 0x80 must print 0x7F,
        // which shows that the byte is read as unsigned.
        i32 printed; // the message number printed, -1 none
        u32 sounds, closes;
    } cases[] = {
        {"only slot 3: Left comes back", kPadLeft, "\x00\x00\x00\x04\x00\x00\x00\x00", 3, 1, 3, 1, 0, -1, 0, 0},
        {"only slot 3: Right comes back", kPadRight, "\x00\x00\x00\x04\x00\x00\x00\x00", 3, 1, 3, 1, 0, -1, 0, 0},
        {"Left from 0 wraps to 7", kPadLeft, "\x02\x00\x00\x00\x00\x00\x00\x09", 0, 1, 7, 1, 0, 8, 1, 0},
        {"Right from 7 wraps to 0", kPadRight, "\x02\x00\x00\x00\x00\x00\x00\x09", 7, 1, 0, 1, 0, 1, 1, 0},
        {"Right from 1 past the empty 2", kPadRight, "\x00\x05\x00\x06\x00\x00\x00\x00", 1, 1, 3, 1, 0, 5, 1, 0},
        {"the message flag clear: no print", kPadRight, "\x00\x05\x00\x06\x00\x00\x00\x00", 1, 0, 3, 1, 0, -1, 1, 0},
        {"a slot value 0x80", kPadLeft, "\x00\x80\x00\x06\x00\x00\x00\x00", 3, 1, 1, 1, 0, 0x7F, 1, 0},
        {"Start closes", kButtonStart | kPadLeft, "\x00\x05\x00\x06\x00\x00\x00\x00", 3, 1, 3, 2, 1, -1, 0, 1},
        {"nothing", 0, "\x00\x05\x00\x06\x00\x00\x00\x00", 3, 1, 3, 1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.record_calls(kSfxPlay);
        g.record_calls(kMessagePrint, 1);
        // Both window cursor bytes are set to 1 before the call and must be 0 by the time the
        // message is closed, so the order is checked as well as the result.
        g.record_calls(kMessageClose, 0, 0, [&](CPUState*) {
            EXPECT_EQ(byte_at(g, kWindowCursorA) | byte_at(g, kWindowCursorB), 0) << c.what;
        });
        put_byte(g, kWindowCursorA, 1);
        put_byte(g, kWindowCursorB, 1);
        // The length is given because the literals contain zero bytes; without it the string would
        // end at the first empty slot.
        g.put_bytes(kSlotBytes, std::string(c.slots, 8));
        put_menu(g, {1, 1, 1, 1, 1, 0, 4, 0, c.message, 0, 0, 1, c.list, 0});
        g.put_half(kPad1Pressed, c.pad);
        ASSERT_EQ(g.call(kSlotBrowse, {kMenu}), End::Returned) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuListPos), c.list_after) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuStep), c.step_after) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuBusy), c.busy_after) << c.what;
        EXPECT_EQ(byte_at(g, kMenu + kMenuMessage), c.message) << c.what << ": the flag kept";
        const auto& prints = g.calls_of(kMessagePrint);
        ASSERT_EQ(prints.size(), c.printed < 0 ? 0u : 1u) << c.what;
        if (c.printed >= 0) {
            EXPECT_EQ(prints[0].a[0], kMessageTable) << c.what;
            EXPECT_EQ(prints[0].a[1], static_cast<u32>(c.printed)) << c.what;
            EXPECT_EQ(prints[0].a[2], 13u) << c.what;
            EXPECT_EQ(prints[0].a[3], 92u) << c.what;
            EXPECT_EQ(prints[0].stack, std::vector<u32>{32}) << c.what;
        }
        // A step that only comes back to its own slot is no move: it neither sounds nor prints. A
        // real move sounds once even when the message flag keeps it from printing.
        EXPECT_EQ(a0_of(g, kSfxPlay), std::vector<u32>(c.sounds, kMenuCursorSound)) << c.what;
        EXPECT_EQ(g.calls_of(kMessageClose).size(), c.closes) << c.what;
        EXPECT_EQ(g.r[29], kStack) << c.what;
    }
}

} // namespace
