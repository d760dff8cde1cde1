// The card menu's two-entry choices on the game machine, one frame a case: the progress
// choice (state 7) that waits for the mode task, the format question (15) that opens on
// item 1, the no-card choice (18); the record after each frame and the module calls, worked
// out from the states' rules.
#include <gtest/gtest.h>

#include "tests/translated_game/card_menu_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

// Short names for the module entries in the expected call lists, where a row reads entry, a0, a1,
// a2, a3. A prompt row such as {P, 9, 9, 0} holds its number twice: a0 gets the low byte, a1 still
// has the full number, and a2 is the kind, which also places the cursor.
constexpr u32 S = kModuleScreenOpen, H = kModuleHeading, T = kModuleText, P = kModulePrompt;
// Goes in a1 of a text that belongs to no choice row, where the two items have 0 and 1.
constexpr u32 kNo = kModuleNoRow;
// Both answers pressed in one frame, to pin which is tested first: Cross wins in states 7 and 15,
// Triangle in state 18.
constexpr u16 kBoth = kPadCross | kPadTriangle;

// Each row is a single frame from its own starting record, so rows do not build on each other.
// Fields left out of a Rec are zero, and in the record after the frame that zero is checked too.
// Prompt kind 2 puts the cursor on item 1, kind 0 on item 0, which is why the first row's cursor
// goes from 1 to 0. A button held in the frame that ends the opening phase gives no answer; that
// takes a frame begun in phase 1. The timing test picks its row by index, so a row added above
// that one shifts it.
const Case kCases[] = {
    // ---- State 7 ----
    {"7: texts while the mode task runs", kCardEntryChoice, {.state = 7, .mode = 1, .cursor = 1}, kPadCross, 1, {},
     {.state = 7, .shown = 1, .mode = 1}, {{S, kR}, {H, 6}, {T, 24, 0, 204, 144}, {T, 25, 1, 204, 168}, {P, 9, 9, 0}}},
    {"7: shown, mode task running, Cross ignored", kCardEntryChoice, {.state = 7, .shown = 1, .mode = 1}, kPadCross, 1,
     {}, {.state = 7, .shown = 1, .mode = 1}, {}},
    {"7: shown, mode task ended: phase 1, no answer yet", kCardEntryChoice, {.state = 7, .shown = 1, .mode = 1},
     kPadCross, 0, {}, {.state = 7, .phase = 1, .mode = 1}, {}},
    {"7: texts with the mode task ended: phase 1 in the same frame", kCardEntryChoice, {.state = 7, .mode = 1}, 0, 0, {},
     {.state = 7, .phase = 1, .mode = 1}, {{S, kR}, {H, 6}, {T, 24, 0, 204, 144}, {T, 25, 1, 204, 168}, {P, 9, 9, 0}}},
    {"7: Cross on item 1: the load menu's port choice", kCardEntryChoice, {.state = 7, .phase = 1, .mode = 1, .cursor = 1},
     kPadCross, 0, {}, {.state = 8, .mode = 1, .cursor = 1, .sound = 63}, {}},
    {"7: Cross on item 0: into play", kCardEntryChoice, {.state = 7, .phase = 1, .mode = 1}, kPadCross, 0, {},
     {.state = 14, .mode = 1, .cont = 1, .sound = 63}, {}},
    {"7: Triangle leaves the flag as it was", kCardEntryChoice, {.state = 7, .phase = 1, .mode = 1, .cont = 5},
     kPadTriangle, 0, {}, {.state = 14, .mode = 1, .cont = 5, .sound = 56}, {}},
    {"7: Cross and Triangle: Cross decides", kCardEntryChoice, {.state = 7, .phase = 1, .mode = 1, .cursor = 1}, kBoth, 0,
     {}, {.state = 8, .mode = 1, .cursor = 1, .sound = 63}, {}},
    {"7: Down moves the cursor", kCardEntryChoice, {.state = 7, .phase = 1, .mode = 1}, kPadDown, 0, {},
     {.state = 7, .phase = 1, .mode = 1, .cursor = 1, .sound = 20}, {}},
    // ---- State 15 ----
    {"15: texts, cursor on item 1", kCardFormatConfirm, {.state = 15, .port = 2}, kPadCross, 0, {},
     {.state = 15, .phase = 1, .cursor = 1, .port = 2},
     {{S, kR}, {H, 13}, {T, 8, kNo, 176, 56}, {T, 15, 0, 288, 176}, {T, 16, 1, 288, 192}, {P, 7, 7, 2}}},
    {"15: Cross on item 1, save menu: back to state 1, the card untouched", kCardFormatConfirm,
     {.state = 15, .phase = 1, .cursor = 1}, kPadCross, 0, {}, {.state = 1, .cursor = 1, .sound = 56}, {}},
    {"15: Cross on item 1, load menu: back to state 8", kCardFormatConfirm, {.state = 15, .phase = 1, .mode = 1, .cursor = 1},
     kPadCross, 0, {}, {.state = 8, .mode = 1, .cursor = 1, .sound = 56}, {}},
    {"15: Cross on item 0: the format step", kCardFormatConfirm, {.state = 15, .phase = 1, .shown = 1}, kPadCross, 0, {},
     {.state = 16, .sound = 63}, {}},
    {"15: Cross and Triangle on item 0: the format step", kCardFormatConfirm, {.state = 15, .phase = 1}, kBoth, 0, {},
     {.state = 16, .sound = 63}, {}},
    {"15: Down on item 1 does nothing, silently", kCardFormatConfirm, {.state = 15, .phase = 1, .cursor = 1}, kPadDown, 0,
     {}, {.state = 15, .phase = 1, .cursor = 1}, {}},
    {"15: Up to item 0", kCardFormatConfirm, {.state = 15, .phase = 1, .cursor = 1}, kPadUp, 0, {},
     {.state = 15, .phase = 1, .sound = 20}, {}},
    // ---- State 18 ----
    {"18: texts and the refusal sound", kCardNoCardChoice, {.state = 18, .cursor = 1}, kPadCross, 0, {},
     {.state = 18, .phase = 1, .sound = 57},
     {{S, kR}, {H, 16}, {T, 42, 0, 244, 144}, {T, 4, 1, 244, 168}, {P, 11, 11, 0}}},
    {"18: Cross on item 0 in the load menu: still state 1", kCardNoCardChoice, {.state = 18, .phase = 1, .mode = 1},
     kPadCross, 0, {}, {.state = 1, .mode = 1, .sound = 63}, {}},
    {"18: Cross on item 1: leave", kCardNoCardChoice, {.state = 18, .phase = 1, .cursor = 1}, kPadCross, 0, {},
     {.state = 14, .cursor = 1, .sound = 56}, {}},
    {"18: Cross and Triangle on item 0: Triangle decides", kCardNoCardChoice, {.state = 18, .phase = 1}, kBoth, 0, {},
     {.state = 14, .sound = 56}, {}},
    {"18: Down to item 1", kCardNoCardChoice, {.state = 18, .phase = 1}, kPadDown, 0, {},
     {.state = 18, .phase = 1, .cursor = 1, .sound = 20}, {}},
    {"18: Left alone changes nothing", kCardNoCardChoice, {.state = 18, .phase = 1}, 0x8000, 0, {},
     {.state = 18, .phase = 1}, {}},
};

TEST(CardMenuChoices, EachFrameLeavesTheRecordAndMakesTheModuleCallsItsRulesGive)
{
    // One rig serves every row, since run() rewrites the record, save slots, pad word and running
    // byte and clears the recorded calls before each frame.
    Rig rig;
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        rig.run(k);
        // Compares the record as raw bytes, so a stray write to a field the row does not name
        // fails as well.
        EXPECT_EQ(rig.g.bytes(kR, kCardMenuRecordBytes), k.after.bytes());
        // Registers an entry does not take are zeroed first, while the screen call's a0 is kept
        // and has to be the record's address. An empty list means the frame makes no module call.
        EXPECT_EQ(rig.module_calls(), k.calls);
    }
}

TEST(CardMenuChoices, AnInterruptAtEachReturnChangesNothing)
{
    Rig rig;
    // Code addresses inside the three handlers, tied to their present layout; the last,
    // 0x80120840, is also where the timing test's exit block starts.
    const std::vector<u32> starts = {0x801201A4, 0x801201F0, 0x80120200, 0x80120268, 0x80120484, 0x801204EC,
                                     0x80120578, 0x80120794, 0x801207E0, 0x80120840};
    // All the rows are run because the opening frames and the answering frames take different
    // paths. The string compared holds the record, the work entry and the module calls, with the
    // screen call's leftover a0 replaced by a fixed value.
    const std::vector<u32> missed = check_resumes(rig.g, starts, std::size(kCases),
                                                  [&](size_t i) { return rig.run(kCases[i]); });
    EXPECT_TRUE(missed.empty());
}

} // namespace

namespace {

// State 18's Cross on item 0: the entry, the button test, the answer and the exit; six loads
// (phase, the word, the cursor, ra, s0, s1).
TEST(CardMenuChoices, AnAnswerOfTheNoCardChoiceCostsItsBlocks)
{
    Rig rig;
    rig.g.time_loads(false);
    // The count is read after the second run, so the first one's cold start stays out of it. Row
    // 17 is state 18 in phase 1 with Cross on item 0.
    for (int warm = 0; warm < 2; ++warm)
        rig.run(kCases[17]);
    // Each range stops before its end address, at four bytes an instruction: 0x801207F8 to
    // 0x80120834 is 60 bytes, or 15 instructions. The gap before it is the opening part, not run
    // in phase 1. Each of the six loads takes one off the sum.
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kCardNoCardChoice, 0x8012078C},
                                               {0x801207F8, 0x80120834},
                                               {0x80120840, kCardNoCardNotice}}) -
                                  6);
}

} // namespace
