// Sub-modes 6, 7 and 8: effect 11, the wait for it, the sequence and the screen entered again
// with stage 14; the swap entry's wait, swap and hand-over with the cursor at 8 once the pad
// lock is off; the delay entry's wait and hand-over; the entry variant bits cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/submode_record.h"
#include "translated_game/game_mode_addresses.h"

namespace {

using namespace gametest;
using namespace game;

TEST(SequenceSubmode, StartsEffect11WaitsForItRunsTheSequenceAndEntersTheScreenAgain)
{
    GameMachine g;
    // The fields start non-zero so that the closing comparison can tell the ones the sub-mode
    // clears from the ones it leaves alone; stage 2 differs from selection 14 for the same reason.
    put_submode_record(g, {.submode = 6, .step = 0, .substep = 5, .swap_locked = 1, .selection = 14, .cursor = 3,
                           .entry_flags = 0x0C, .delay = 9});
    put_byte(g, kStageVars + kStage, 2);
    // Frame 1 already reads 0, yet it must only start the effect: the wait begins with the next
    // call. Frames 2 and 3 read 1 and change nothing, and frame 4 reads 0 and runs the sequence.
    const u8 running[] = {0, 1, 1, 0};  // the byte each frame reads
    // Declared outside the loop because the sequence double captures it by reference and notes the
    // frame in which it was called.
    int frame = 0;
    std::vector<int> sequence_frames;
    g.record_calls(kEffectStart, 0, 0, [&](CPUState*) {
        EXPECT_EQ(submode_record(g).step, 0) << "the step moves after the start";
    });
    g.record_calls(kSequenceRun, 0, 0, [&](CPUState*) { sequence_frames.push_back(frame); });
    for (frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        put_effect_running(g, running[frame - 1]);
        ASSERT_EQ(g.call(kSequenceSubmode, {kSubmodeState}), End::Returned);
        const SubmodeRecord s = submode_record(g);
        EXPECT_EQ(s.submode, frame < 4 ? 6 : 0);
        EXPECT_EQ(s.step, frame < 4 ? 1 : 0);
        EXPECT_EQ(byte_at(g, kStageVars + kStage), frame < 4 ? 2 : 14);
    }
    ASSERT_EQ(g.calls_of(kEffectStart).size(), 1u);
    EXPECT_EQ(g.calls_of(kEffectStart)[0].a[0], 11u);
    EXPECT_EQ(sequence_frames, std::vector<int>{4});
    // Substep 5 and swap_locked 1 must be gone, while the selection, cursor, entry flags and delay
    // come through unchanged.
    EXPECT_EQ(submode_record(g), (SubmodeRecord{.selection = 14, .cursor = 3, .entry_flags = 0x0C, .delay = 9}));
}

TEST(SequenceSubmode, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    g.record_calls(kEffectStart);
    g.record_calls(kSequenceRun);
    // With the effect byte at 0, the first record takes the branch that starts the effect and the
    // second the branch that runs the sequence, so between them they pass both resume addresses.
    const SubmodeRecord starts[] = {{.submode = 6, .step = 0}, {.submode = 6, .step = 1, .substep = 2}};
    const std::vector<u32> unreached = check_resumes(
        g, {kSequenceSubmodeAfterEffect, kSequenceSubmodeAfterRun}, std::size(starts), [&](size_t i) {
            put_submode_record(g, starts[i]);
            put_effect_running(g, 0);
            put_byte(g, kStageVars + kStage, 0);
            // The call counts go into the compared string, so calls left from an earlier run would
            // make equal runs look different.
            g.forget_calls();
            EXPECT_EQ(g.call(kSequenceSubmode, {kSubmodeState}), End::Returned);
            return g.bytes(kSubmodeState, 15) + g.bytes(kStageVars + kStage, 1) +
                   std::to_string(g.calls_of(kEffectStart).size()) + std::to_string(g.calls_of(kSequenceRun).size());
        });
    EXPECT_TRUE(unreached.empty());
}

// Each frame's call from the entry state; the pad lock is let go by the test after
// `unlock_after` frames of the swap (nothing of the screen's own handlers does it here).
struct EntryCase {
    const char* what;
    u32 routine;
    SubmodeRecord start;
    int unlock_after;  // frames after the swap until the lock reads 0
    int handover;      // the frame that makes sub-mode 1
    SubmodeRecord last;
};

TEST(EntrySubmodes, WaitTheirDelayAndHandOverToTheCursor)
{
    // First case traced: delay 48 reaches 0 on frame 48, and frame 49 swaps, taking cursor 12 to
    // 13 and page 0 to 1. The lock reads 0 from frame 53 (49 + 1 + 3), which hands over with
    // cursor 8. Entry flags 0x0F end as 0x03, since bits 2 and 3 are cleared.
    const EntryCase cases[] = {
        {"sub-mode 7 from the entry: the swap on frame 49", kSwapEntrySubmode,
         {.submode = 7, .cursor = 12, .page = 0, .entry_flags = 0x0F, .delay = 48}, 3, 53,
         {.submode = 1, .step = 0, .cursor = 8, .page = 1, .entry_flags = 0x03}},
        {"sub-mode 7 with delay 0: the swap at once, the lock already off next frame", kSwapEntrySubmode,
         {.submode = 7, .cursor = 13, .page = 1, .entry_flags = 0x0C}, 0, 2,
         {.submode = 1, .step = 0, .cursor = 8, .page = 0, .entry_flags = 0x00}},
        {"sub-mode 8 from the entry: the 121st frame", kDelayEntrySubmode,
         {.submode = 8, .cursor = 9, .page = 1, .entry_flags = 0x0F, .delay = 120}, 0, 121,
         {.submode = 1, .step = 0, .cursor = 9, .page = 1, .entry_flags = 0x03}},
        {"sub-mode 8 with delay 0: at once", kDelayEntrySubmode,
         {.submode = 8, .step = 4, .cursor = 9, .entry_flags = 0x0C}, 0, 1,
         {.submode = 1, .step = 0, .cursor = 9, .entry_flags = 0x00}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        put_submode_record(g, c.start);
        const int swap_frame = c.start.delay + 1;
        for (int frame = 1; frame <= c.handover; ++frame) {
            SCOPED_TRACE(frame);
            // Cleared before the call, so the same frame sees the lock off and hands over. Even
            // with unlock_after 0 this comes one frame after the swap, because the swap itself
            // sets the lock.
            if (c.routine == kSwapEntrySubmode && frame == swap_frame + 1 + c.unlock_after)
                put_byte(g, kSubmodeState + kSubmodeInputLocked, 0);
            ASSERT_EQ(g.call(c.routine, {kSubmodeState}), End::Returned);
            const SubmodeRecord s = submode_record(g);
            if (frame < c.handover) {
                EXPECT_EQ(s.submode, c.start.submode);
                // The frame that acts finds the delay at 0 and must leave it there, not count
                // below it.
                EXPECT_EQ(s.delay, frame < swap_frame ? c.start.delay - frame : 0);
                EXPECT_EQ(s.entry_flags, c.start.entry_flags);
            }
            // Checked on each waiting frame, not just the first: a second swap would flip page and
            // cursor back.
            if (c.routine == kSwapEntrySubmode && frame >= swap_frame && frame < c.handover) {
                EXPECT_EQ(s.step, 1);
                EXPECT_EQ(s.input_locked, 1);
                EXPECT_EQ(s.page, c.start.page ^ 1);
                EXPECT_EQ(s.cursor, c.start.cursor ^ 1);
            }
        }
        EXPECT_EQ(submode_record(g), c.last);
    }
}

TEST(EntrySubmodes, TheDelayFrameCostsItsBlocks)
{
    struct Case {
        u32 routine;
        u64 cycles;  // the path's instructions less its loads
    };
    // The swap entry's path has two spans because the countdown branch jumps over the code between
    // them. Each span's end address is exclusive.
    const Case cases[] = {
        // the swap entry reads the delay twice, the delay entry once
        {kSwapEntrySubmode, instructions_of({{kSwapEntrySubmode, 0x801007CC}, {kSwapEntryCountDown, kDelayEntrySubmode}}) - 2},
        {kDelayEntrySubmode, instructions_of({{kDelayEntrySubmode, 0x80100868}}) - 1},
    };
    for (const Case& c : cases) {
        GameMachine g;
        g.time_loads(false);
        for (int warm = 0; warm < 2; ++warm) {
            // Put back before each pass so that both take the countdown path; the cycles read
            // afterwards belong to the second, and the delay ends at 6 rather than 5.
            put_submode_record(g, {.delay = 7});
            ASSERT_EQ(g.call(c.routine, {kSubmodeState}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), c.cycles);
        EXPECT_EQ(submode_record(g).delay, 6);
    }
}

TEST(SwapEntrySubmode, ResumesLeaveWhatTheStraightRunLeaves)
{
    GameMachine g;
    // In order: a countdown, a wait with the lock on, a hand-over with the lock off and all flag
    // bits set, and a swap at once with delay 0.
    const SubmodeRecord starts[] = {
        {.submode = 7, .cursor = 12, .delay = 2},
        {.submode = 7, .step = 1, .cursor = 13, .page = 1, .input_locked = 1},
        {.submode = 7, .step = 1, .cursor = 13, .page = 1, .entry_flags = 0xFF},
        {.submode = 7, .cursor = 12},
    };
    const std::vector<u32> unreached = check_resumes(
        g, {kSwapEntryLockTest, kSwapEntryCountDown, kSwapEntryDone}, std::size(starts), [&](size_t i) {
            put_submode_record(g, starts[i]);
            EXPECT_EQ(g.call(kSwapEntrySubmode, {kSubmodeState}), End::Returned);
            return g.bytes(kSubmodeState, 15);
        });
    EXPECT_TRUE(unreached.empty());
}

} // namespace
