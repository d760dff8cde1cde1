// The card menu's port choice, slot list and confirmation on the game machine, one frame a
// case: the record before and after (worked out from the states' rules), every call into the
// code module with its arguments, the probe answering from a script and the mode task's
// running byte as the case sets it; the cursor and prompt steps run for real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/card_menu_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 S = kModuleScreenOpen, H = kModuleHeading, T = kModuleText, P = kModulePrompt, E = kModuleEntryShow;
// Stands in the row argument of a text that belongs to no cursor row. In the slot list the heading
// text carries it, while the four entries below carry rows 0 to 3.
constexpr u32 kNo = kModuleNoRow;

// Each row gives its name, the handler, the record before, the buttons newly pressed, the mode
// task's running byte, the probe's answers, the record after, the module calls and, where it
// matters, the check word. A field left out of a record counts as 0, so an after record without a
// phase demands that the phase was cleared. A port answering 2 is asked three times before it
// counts as empty: 2, 2, 2, 0 leaves port 0 empty and port 1 present, mask 2.
// CrossOnAPortCostsItsBlocks takes row 5 by its index, so new rows belong after it.
const Case kCases[] = {
    // ---- The port choice ----
    {"ports, save menu, no card: state 18 and nothing else", kCardPortChoice, {.state = 1, .cursor = 2}, 0, 0,
     {2, 2, 2, 2, 2, 2}, {.state = 18, .cursor = 2, .status0 = 2, .status1 = 2}, {}},
    {"ports, load menu, no card: state 19", kCardPortChoice, {.state = 8, .mode = 1}, 0, 0, {2, 2, 2, 2, 2, 2},
     {.state = 19, .mode = 1, .status0 = 2, .status1 = 2}, {}},
    {"ports, save menu, a card in port 1 only, mode task ended: the list and phase 1 at once", kCardPortChoice,
     {.state = 1, .cursor = 2}, kPadCross, 0, {2, 2, 2, 0},
     {.state = 1, .phase = 1, .mask = 2, .status0 = 2, .status1 = 0},
     {{S, kR}, {H, 0}, {T, 4, 2, 228, 156}, {T, 3, 1, 228, 132}, {P, 0, 0, 1}}},
    {"ports, load menu, both cards, mode task running: shown, still phase 0", kCardPortChoice, {.state = 8, .mode = 1},
     0, 1, {0, 3}, {.state = 8, .shown = 1, .mode = 1, .mask = 3, .status0 = 0, .status1 = 3},
     {{S, kR}, {H, 7}, {T, 27, 2, 228, 156}, {T, 2, 0, 228, 108}, {T, 3, 1, 228, 132}, {P, 0, 0, 1}}},
    {"ports, shown, mode task running: Cross ignored", kCardPortChoice, {.state = 1, .shown = 1, .mask = 3}, kPadCross,
     1, {}, {.state = 1, .shown = 1, .mask = 3}, {}},
    {"ports, Cross on port 1: the load step", kCardPortChoice, {.state = 1, .phase = 1, .mask = 3, .cursor = 1},
     kPadCross, 0, {}, {.state = 6, .mask = 3, .cursor = 1, .port = 2, .sound = 63}, {}},
    {"ports, Cross in the first input frame with port 0 empty: port 0 chosen", kCardPortChoice,
     {.state = 8, .phase = 1, .mode = 1, .mask = 2}, kPadCross, 0, {},
     {.state = 6, .mode = 1, .mask = 2, .port = 1, .sound = 63}, {}},
    {"ports, Cross and Triangle on a port: leave", kCardPortChoice, {.state = 1, .phase = 1, .mask = 3},
     kPadCross | kPadTriangle, 0, {}, {.state = 14, .mask = 3, .sound = 56}, {}},
    {"ports, load menu, Triangle with a work word of bit 15 alone: the progress choice", kCardPortChoice,
     {.state = 8, .phase = 1, .mode = 1, .mask = 3}, kPadTriangle, 0, {},
     {.state = 7, .mode = 1, .mask = 3, .sound = 56}, {}, 0x8000},
    {"ports, load menu, Triangle without progress: leave", kCardPortChoice, {.state = 8, .phase = 1, .mode = 1, .mask = 3},
     kPadTriangle, 0, {}, {.state = 14, .mode = 1, .mask = 3, .sound = 56}, {}},
    {"ports, Cross on the exit entry: leave", kCardPortChoice, {.state = 1, .phase = 1, .mask = 3, .cursor = 2},
     kPadCross, 0, {}, {.state = 14, .mask = 3, .cursor = 2, .sound = 56}, {}},
    {"ports, Down over an empty port 1", kCardPortChoice, {.state = 1, .phase = 1, .mask = 1}, kPadDown, 0, {},
     {.state = 1, .phase = 1, .mask = 1, .cursor = 2, .sound = 20}, {}},
    // ---- The slot list ----
    {"slots, save menu, port 1: heading, four entries, slot 0 shown, phase 1", kCardSlotList,
     {.state = 2, .cursor = 2, .port = 2}, kPadCross, 0, {}, {.state = 2, .phase = 1, .port = 2},
     {{S, kR}, {H, 1}, {T, 8, kNo, 160, 56}, {T, 10, 0, 176, 104}, {T, 11, 1, 176, 128}, {T, 12, 2, 176, 152},
      {T, 4, 3, 176, 176}, {P, 3, 3, 1}, {E, 0x80060200, 1}}},
    {"slots, load menu heading and exit text", kCardSlotList, {.state = 9, .mode = 1, .port = 1}, 0, 0, {},
     {.state = 9, .phase = 1, .mode = 1, .port = 1},
     {{S, kR}, {H, 8}, {T, 7, kNo, 160, 56}, {T, 10, 0, 176, 104}, {T, 11, 1, 176, 128}, {T, 12, 2, 176, 152},
      {T, 27, 3, 176, 176}, {P, 3, 3, 1}, {E, 0x80060200, 1}}},
    {"slots, load menu, Cross on a slot of bit 15 alone: refused", kCardSlotList,
     {.state = 9, .phase = 1, .mode = 1, .cursor = 1}, kPadCross, 0, {}, {.state = 9, .phase = 1, .mode = 1, .cursor = 1, .sound = 57},
     {}},
    {"slots, load menu, Cross and Triangle on an empty slot: refused only", kCardSlotList,
     {.state = 9, .phase = 1, .mode = 1, .cursor = 2}, kPadCross | kPadTriangle, 0, {},
     {.state = 9, .phase = 1, .mode = 1, .cursor = 2, .sound = 57}, {}},
    {"slots, load menu, Cross on a used slot: the load confirmation", kCardSlotList,
     {.state = 9, .phase = 1, .mode = 1}, kPadCross, 0, {}, {.state = 10, .mode = 1, .sound = 63}, {}},
    {"slots, save menu, Cross on an empty slot: accepted", kCardSlotList, {.state = 2, .phase = 1, .cursor = 2},
     kPadCross, 0, {}, {.state = 3, .cursor = 2, .slot = 2, .sound = 63}, {}},
    {"slots, Cross on the exit entry: the port choice", kCardSlotList, {.state = 2, .phase = 1, .cursor = 3}, kPadCross,
     0, {}, {.state = 1, .cursor = 3, .sound = 56}, {}},
    {"slots, load menu, Triangle: the load menu's port choice", kCardSlotList,
     {.state = 9, .phase = 1, .mode = 1, .cursor = 3}, kPadTriangle, 0, {}, {.state = 8, .mode = 1, .cursor = 3, .sound = 56},
     {}},
    {"slots, Down from slot 2 to the exit: nothing shown", kCardSlotList, {.state = 2, .phase = 1, .cursor = 2},
     kPadDown, 0, {}, {.state = 2, .phase = 1, .cursor = 3, .sound = 20}, {}},
    {"slots, Up from the exit to slot 2: slot 2 shown", kCardSlotList, {.state = 2, .phase = 1, .cursor = 3}, kPadUp, 0,
     {}, {.state = 2, .phase = 1, .cursor = 2, .sound = 20}, {{E, 0x80060268, 1}}},
    {"slots, Down from slot 0: slot 1 shown", kCardSlotList, {.state = 9, .phase = 1, .mode = 1}, kPadDown, 0, {},
     {.state = 9, .phase = 1, .mode = 1, .cursor = 1, .sound = 20}, {{E, 0x80060234, 1}}},
    {"slots, Up on slot 0: the cursor stays, nothing shown", kCardSlotList, {.state = 2, .phase = 1}, kPadUp, 0, {},
     {.state = 2, .phase = 1}, {}},
    {"slots, save menu, Triangle on a slot: the port choice", kCardSlotList, {.state = 2, .phase = 1, .cursor = 1},
     kPadTriangle, 0, {}, {.state = 1, .cursor = 1, .sound = 56}, {}},
    // ---- The confirmation ----
    {"confirm, save menu, port 0, slot 2: its texts", kCardConfirm, {.state = 3, .cursor = 1, .slot = 2, .port = 1}, 0, 0,
     {}, {.state = 3, .phase = 1, .slot = 2, .port = 1},
     {{S, kR}, {H, 2}, {T, 7, kNo, 176, 56}, {T, 12, kNo, 176, 80}, {T, 12, kNo, 199, 160}, {T, 15, 0, 288, 176},
      {T, 16, 1, 288, 192}, {P, 7, 7, 0}, {E, 0x80060268, 0}}},
    {"confirm, load menu: the question elsewhere", kCardConfirm, {.state = 10, .mode = 1, .port = 2}, 0, 0, {},
     {.state = 10, .phase = 1, .mode = 1, .port = 2},
     {{S, kR}, {H, 9}, {T, 8, kNo, 176, 56}, {T, 10, kNo, 176, 80}, {T, 10, kNo, 310, 144}, {T, 15, 0, 288, 176},
      {T, 16, 1, 288, 192}, {P, 7, 7, 0}, {E, 0x80060200, 0}}},
    {"confirm, save menu, Cross on entry 0: the save step", kCardConfirm, {.state = 3, .phase = 1, .shown = 1}, kPadCross,
     0, {}, {.state = 4, .sound = 63}, {}},
    {"confirm, load menu, Cross and Triangle on entry 0, slot 2: taken, into play", kCardConfirm,
     {.state = 10, .phase = 1, .mode = 1, .slot = 2}, kPadCross | kPadTriangle, 0, {},
     {.state = 14, .mode = 1, .cont = 1, .slot = 2, .sound = 63}, {}},
    {"confirm, Cross on entry 1: back to the slot list, shown kept", kCardConfirm,
     {.state = 3, .phase = 1, .shown = 1, .cursor = 1}, kPadCross, 0, {}, {.state = 2, .shown = 1, .cursor = 1, .sound = 56},
     {}},
    {"confirm, load menu, Triangle: back to state 9", kCardConfirm, {.state = 10, .phase = 1, .mode = 1}, kPadTriangle,
     0, {}, {.state = 9, .mode = 1, .sound = 56}, {}},
    {"confirm, save menu, Triangle: back to state 2", kCardConfirm, {.state = 3, .phase = 1, .shown = 1}, kPadTriangle,
     0, {}, {.state = 2, .shown = 1, .sound = 56}, {}},
    {"confirm, Down: the cursor to entry 1", kCardConfirm, {.state = 3, .phase = 1}, kPadDown, 0, {},
     {.state = 3, .phase = 1, .cursor = 1, .sound = 20}, {}},
    {"confirm, Down on entry 1: nothing", kCardConfirm, {.state = 3, .phase = 1, .cursor = 1}, kPadDown, 0, {},
     {.state = 3, .phase = 1, .cursor = 1}, {}},
};

// Numbers in the rows follow two encodings. The record's port is the port's index plus one, so
// Cross with the cursor on 1 stores port 2. The slot entries lie 0x34 bytes apart from 0x80060200,
// so slot 2 is shown from 0x80060200 + 2 * 0x34 = 0x80060268. Cross does not look at the card
// mask: with mask 2 and the cursor on 0, port 0 is still chosen, whereas Down does skip an empty
// port.
TEST(CardMenuLists, EachFrameLeavesTheRecordAndMakesTheModuleCallsItsRulesGive)
{
    // One machine serves all the rows, so a row must not count on memory that the run before it
    // may have changed unless run lays it again.
    Rig rig;
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.what);
        rig.run(k);
        // The whole record is compared, so a stray write to a field the rule leaves alone fails as
        // well. The sound is still pending here, because a handler only stores it; playing and
        // clearing it is the runner's work.
        EXPECT_EQ(rig.g.bytes(kR, kCardMenuRecordBytes), k.after.bytes());
        // The record alone would not show a port asked too often or too seldom. Two empty ports
        // must use up all six answers, while the answers 0 and 3 settle both ports with one probe
        // each.
        EXPECT_EQ(rig.probed, k.probe.size()) << "probes made";
        // The module's screen call has no argument of its own: a0 is what was left in it.
        // In the port choice a0 of the screen call is what the probe left: not checked there.
        EXPECT_EQ(rig.module_calls(k.handler != kCardPortChoice), k.calls);
        // `save_entry_work`: the confirmed slot's entry in the load menu, else as laid.
        const bool taken = k.handler == kCardConfirm && k.after.state == kCardStateLeave;
        // The work entry as expected when no slot is taken: a filler of 0x11 that would show a
        // stray write, with the row's check word in its first two bytes.
        std::string work(kSaveEntryBytes, '\x11');
        // The check word is a little-endian half word, low byte first: 0x8000 gives the bytes 0x00
        // and 0x80.
        work[0] = static_cast<char>(k.work_check & 0xFF);
        work[1] = static_cast<char>(k.work_check >> 8);
        // The leave state alone does not mean that a slot was taken, since the port choice also
        // goes there on Triangle or the exit entry; hence the test of the handler too. The slot
        // comes from the record before the frame: the row with slot 2 expects a copy of slot 2's
        // entry, and every other row expects the filler with its check word.
        EXPECT_EQ(rig.g.bytes(kSaveEntryWork, kSaveEntryBytes),
                  taken ? rig.g.bytes(save_slot(k.before.slot), kSaveEntryBytes) : work);
    }
}

// The same rows serve again, now broken off at the points where the handlers' calls return. A
// handler has to pick up from such a point with its registers and stack as they were, and end with
// the same result as an unbroken frame.
TEST(CardMenuLists, AnInterruptAtEachReturnChangesNothing)
{
    Rig rig;
    // Return addresses inside the translated handlers, written out as numbers. They hold only as
    // long as the handlers' code keeps its layout, and a call added to a handler needs its return
    // address added here.
    const std::vector<u32> starts = {0x8011F2A0, 0x8011F2D0, 0x8011F33C, 0x8011F35C, 0x8011F3FC, 0x8011F444,
                                     0x8011F4EC, 0x8011F5C8, 0x8011F664, 0x8011F698, 0x8011F73C};
    // The callback turns an index into a row and hands back the result of its run. Taking the
    // count from the table brings new rows in by themselves.
    const std::vector<u32> missed = check_resumes(rig.g, starts, std::size(kCases),
                                                  [&](size_t i) { return rig.run(kCases[i]); });
    // Nothing may be left over, so each address in the list needs at least one row whose frame
    // gets there.
    EXPECT_TRUE(missed.empty());
}

} // namespace

namespace {

// The port choice's Cross on a port: the entry, the phase-1 test, the cursor test, the
// writes, the phase cleared and the return; seven loads (mode, phase, the word, the cursor,
// ra, s0, s1).
TEST(CardMenuLists, CrossOnAPortCostsItsBlocks)
{
    Rig rig;
    // With loads untimed the expected cost is a plain sum: the instructions of the blocks passed
    // through, less one for each load among them.
    rig.g.time_loads(false);
    // The frame runs twice and only the second run's cost is read, so the first can warm the
    // machine up. Each run has to start from the same record, or the second would take another
    // path.
    for (int warm = 0; warm < 2; ++warm)
        rig.run(kCases[5]);
    // Each pair is a block's first address and the address just past its end, so neighbouring
    // blocks can share a number without counting an instruction twice. This way out returns from
    // its own block and does not pass through the shared close.
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kCardPortChoice, 0x8011F284},
                                               {0x8011F364, 0x8011F3A8},
                                               {kCardPortChoiceDone, kCardPortChoiceExit}}) -
                                  7);
}

// The port choice's paths, its two shared steps and the prompt stood in (at no cost): each
// path's blocks less its loads (loads untimed). The loads: the mode and the phase at the
// entry, the shown flag, the card mask at the probe's return and before each port's text, the
// new-press word, the cursor, the check word of `save_entry_work`, and ra, s0 and s1 at the
// close. Its results are the frame table's.
TEST(CardMenuLists, EachWayThroughThePortChoiceCostsItsBlocks)
{
    Rig rig;
    // The doubles do nothing to the record, so some results differ from the frame table. With the
    // mode task ended, the table's row for a card in port 1 goes on to phase 1; here the same
    // frame stays at phase 0 with the shown flag set.
    for (u32 step : {kMenuStartWhenModeIdle, kCardMenuCursorStep, kMenuPromptOpen})
        rig.g.record_calls(step);
    // The ports' probe: the card mask the case's first answer gives.
    rig.g.record_calls(kCardProbePorts, 0, 0, [&rig](CPUState*) {
        // The first answer is written as the mask itself and not as a port's status: 2 means a
        // card in port 1, and 0 means no card and so state 18. The status bytes are never written,
        // which is why the paths expect them as 0. Paths that do not probe leave the script empty.
        put_byte(rig.g, kR + kCardMask, static_cast<u8>(rig.probe.empty() ? 0 : rig.probe[0]));
    });
    rig.g.time_loads(false);
    const u32 entry = kCardPortChoice;
    // A path pairs one frame with its cost. The frame's own name stays empty because the path
    // carries one, and its list of calls is not compared here.
    struct Path {
        const char* what;
        Case frame;
        // The subtractions follow the loads in the order the path meets them. For the frame
        // already shown with the mode task running they are 2 for the mode and phase, 1 for the
        // shown flag and 3 for ra, s0 and s1, six in all.
        u64 cycles;
    } paths[] = {
        {"no card: the no-card state, out by the way on",
         {"", entry, {.state = 1}, 0, 0, {0}, {.state = 18}, {}},
         instructions_of({{entry, 0x8011F2C8}, {kCardPortChoiceExit, kCardPortChoiceStep},
                          {kCardPortChoiceClose, kCardSlotList}}) -
             2 - 1 - 1 - 3},
        {"the list put up, a card in port 1",
         {"", entry, {.state = 1}, 0, 0, {2}, {.state = 1, .shown = 1, .mask = 2}, {}},
         instructions_of({{entry, 0x8011F2B0}, {0x8011F2C8, 0x8011F304}, {0x8011F318, 0x8011F364},
                          {kCardPortChoiceExit, kCardPortChoiceStep},
                          {kCardPortChoiceClose, kCardSlotList}}) -
             2 - 1 - 1 - 1 - 1 - 3},
        {"shown, the mode task running",
         {"", entry, {.state = 1, .shown = 1, .mask = 3}, 0, 1, {}, {.state = 1, .shown = 1, .mask = 3}, {}},
         instructions_of({{entry, 0x8011F294}, {0x8011F354, 0x8011F364}, {kCardPortChoiceExit, kCardPortChoiceStep},
                          {kCardPortChoiceClose, kCardSlotList}}) -
             2 - 1 - 3},
        {"Cross on port 0: the load step, the phase cleared",
         {"", entry, {.state = 1, .phase = 1, .mask = 3}, kPadCross, 0, {}, {.state = 6, .mask = 3, .port = 1, .sound = 63}, {}},
         instructions_of({{entry, 0x8011F284}, {0x8011F364, 0x8011F3A8}, {kCardPortChoiceDone, kCardPortChoiceExit}}) -
             2 - 1 - 1 - 3},
        {"Triangle in the save menu: the leave state",
         {"", entry, {.state = 1, .phase = 1, .mask = 3}, kPadTriangle, 0, {}, {.state = 14, .mask = 3, .sound = 56}, {}},
         instructions_of({{entry, 0x8011F284}, {0x8011F364, 0x8011F38C}, {0x8011F3A8, 0x8011F3B8},
                          {kCardPortChoiceLeave, kCardPortChoiceExit}}) -
             2 - 1 - 1 - 1 - 3},
        {"Triangle in the load menu without progress: the leave state",
         {"", entry, {.state = 8, .phase = 1, .mode = 1, .mask = 3}, kPadTriangle, 0, {},
          {.state = 14, .mode = 1, .mask = 3, .sound = 56}, {}},
         instructions_of({{entry, 0x8011F284}, {0x8011F364, 0x8011F38C}, {0x8011F3A8, kCardPortChoiceProgress},
                          {kCardPortChoiceLeave, kCardPortChoiceExit}}) -
             2 - 1 - 1 - 1 - 3},
        {"Cross on the exit in the load menu with progress: the progress choice",
         {"", entry, {.state = 8, .phase = 1, .mode = 1, .mask = 3, .cursor = 2}, kPadCross, 0, {},
          {.state = 7, .mode = 1, .mask = 3, .cursor = 2, .sound = 56}, {}, 0x0001},
         instructions_of({{entry, 0x8011F284}, {0x8011F364, 0x8011F38C}, {0x8011F3A8, kCardPortChoiceExit}}) -
             2 - 1 - 1 - 1 - 3},
        {"neither Cross nor Triangle: the cursor step, its return into the close",
         {"", entry, {.state = 1, .phase = 1, .mask = 3}, kPadDown, 0, {}, {.state = 1, .phase = 1, .mask = 3}, {}},
         instructions_of({{entry, 0x8011F284}, {0x8011F364, 0x8011F378}, {kCardPortChoiceStep, kCardSlotList}}) -
             2 - 1 - 3},
    };
    // The order counts at the end: the checks after the loop read the calls of the last run, so
    // the path through the cursor step has to stay last.
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        for (int warm = 0; warm < 2; ++warm)
            rig.run(p.frame);
        // Two paths could cost the same, so the record is checked as well to show that the frame
        // went the way its name says.
        EXPECT_EQ(rig.g.bytes(kR, kCardMenuRecordBytes), p.frame.after.bytes());
        EXPECT_EQ(rig.g.cycles(), p.cycles);
        // Register 29 is the MIPS stack pointer. The paths leave through different blocks, and
        // each has to release the frame that the entry took.
        EXPECT_EQ(rig.g.r[29], kStack) << "the frame given back";
    }
    // The last path's cursor step returns into the close.
    ASSERT_EQ(rig.g.calls_of(kCardMenuCursorStep).size(), 1u);
    // The handler sets the return address to its close, so that after the step the saved registers
    // are restored there. One call is expected although the frame ran twice, as the list holds the
    // last run only.
    EXPECT_EQ(rig.g.calls_of(kCardMenuCursorStep)[0].ra, kCardPortChoiceClose);
    // The stood-in step ignores its arguments, so a wrong second one would show neither in the
    // record nor in the cost; it is checked here on its own.
    EXPECT_EQ(rig.g.calls_of(kCardMenuCursorStep)[0].a[1], 1u);
}

} // namespace
