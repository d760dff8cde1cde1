// The lockstep trace on the real bus: a shadow recording of guest accesses and its
// replay, the mismatches a replay reports, overflow, the refusals of the shadow calls and
// the bus's suppression.
#include <gtest/gtest.h>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/memory.h"
#include "tests/runtime/core/test_bios.h"

using namespace testbios;

namespace {

class LockstepTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // The trace state is global, and a recording or replay still open would make the next
        // begin refuse, so it is dropped before and after each test.
        ls_shadow_abort();
        g_ls_suppress_record = 0;
    }
    void TearDown() override { ls_shadow_abort(); }

    // In a mismatch, expected holds what the replay asked for and actual what was recorded:
    // replaying a write of 6 over a recorded 5 gives expected 6 and actual 5. Addresses are kept
    // as ints, hence the casts in the case table.
    struct Ended {
        int ok, index, kind, pc, address, expected, actual;
    };
    static Ended replay_end()
    {
        Ended e{};
        e.ok = ls_shadow_replay_end(&e.index, &e.kind, &e.pc, &e.address, &e.expected, &e.actual);
        return e;
    }
};

TEST_F(LockstepTest, AReplayAnswersFromTheRecordingAndLeavesMemoryAlone)
{
    put_word(0x80010000, 0x1234);
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    EXPECT_EQ(ctx->read_word(0x80010000), 0x1234u);
    ctx->write_word(0x80010004, 7);
    EXPECT_EQ(ctx->read_half(0x80010004), 7u);
    ctx->read_byte(0x80010000);
    // saw starts at 1, so the 0 checked below must have been written by the call.
    int entries = 0, saw = 1;
    EXPECT_EQ(ls_shadow_record_end(&entries, &saw), 1);
    // The word read, the word write, the half read and the byte read are one entry each.
    EXPECT_EQ(entries, 4);
    EXPECT_EQ(saw, 0);
    EXPECT_EQ(g_ls_mode, kLsOff);

    // Memory now differs from the recording, so each replayed value shows which of the two it came
    // from.
    put_word(0x80010000, 0x9999);
    put_word(0x80010004, 0);
    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    EXPECT_EQ(g_ls_replay_active, 1);
    EXPECT_EQ(ctx->read_word(0x80010000), 0x1234u) << "the recorded value, not memory's";
    ctx->write_word(0x80010004, 7);
    EXPECT_EQ(ctx->read_half(0x80010004), 7u);
    EXPECT_EQ(ctx->read_byte(0x80010000), 0x34u);
    EXPECT_EQ(word(0x80010004), 0u) << "a replayed write does not reach memory";
    const Ended e = replay_end();
    EXPECT_EQ(e.ok, 1);
    EXPECT_EQ(e.index, 4);
    EXPECT_EQ(e.kind, kLsMismatchNone);
    EXPECT_EQ(g_ls_mode | g_ls_replay_active | g_ls_shadow_owner, 0);
}

TEST_F(LockstepTest, AReplayReportsTheFirstDifference)
{
    struct Case {
        const char* name;
        void (*replay)(u32* results);
        Ended want;  // ok, index, kind, pc, address, expected, actual
        u32 result;  // what the first hook call returned
    };
    // Each case replays against the same two entries, a word read of 0x11 at 0x80000100 and a word
    // write of 5 at 0x80000200. The index tells how far the replay got: a wrong value still uses
    // up its entry, giving 2, while a wrong address stays on it, giving 1. A wrong size is
    // reported as a read mismatch with equal addresses. Entries left over and calls past the end
    // also give ok = 0, though their kind is kLsMismatchNone.
    const Case cases[] = {
        {"a read in another order",
         [](u32* r) { r[0] = ls_read_hook(0x80000104, 4, 0xAA); },
         {0, 0, kLsMismatchRead, 0, int(0x80000104), int(0x80000104), int(0x80000100)}, 0},
        {"a read of another size",
         [](u32* r) { r[0] = ls_read_hook(0x80000100, 2, 0xAA); },
         {0, 0, kLsMismatchRead, 0, int(0x80000100), int(0x80000100), int(0x80000100)}, 0},
        {"a write of another value advances",
         [](u32* r) {
             // The value passed in is 0, yet 0x11 comes back, since a replayed read answers from
             // the recording.
             r[0] = ls_read_hook(0x80000100, 4, 0);
             ls_write_hook(0x80000200, 4, 6);
         },
         {0, 2, kLsMismatchWriteValue, 0, int(0x80000200), 6, 5}, 0x11},
        {"a write at another address does not",
         [](u32* r) {
             r[0] = ls_read_hook(0x80000100, 4, 0);
             ls_write_hook(0x80000204, 4, 5);
         },
         {0, 1, kLsMismatchWriteAddr, 0, int(0x80000204), int(0x80000204), int(0x80000200)}, 0x11},
        {"entries left over", [](u32* r) { r[0] = ls_read_hook(0x80000100, 4, 0); },
         {0, 1, kLsMismatchNone, 0, 0, 0, 0}, 0x11},
        {"past the end",
         [](u32* r) {
             r[0] = ls_read_hook(0x80000100, 4, 0);
             ls_write_hook(0x80000200, 4, 5);
             r[1] = ls_read_hook(0x80000300, 4, 0x77);
         },
         {0, 2, kLsMismatchNone, 0, 0, 0, 0}, 0x11},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ls_shadow_record_begin(), 1);
        ls_read_hook(0x80000100, 4, 0x11);
        ls_write_hook(0x80000200, 4, 5);
        ASSERT_EQ(ls_shadow_record_end(nullptr, nullptr), 1);
        ASSERT_EQ(ls_shadow_replay_begin(), 1);
        // 0xFFFF marks a result that the case did not set; only the case past the end sets the
        // second.
        u32 results[2] = {0xFFFF, 0xFFFF};
        c.replay(results);
        const Ended e = replay_end();
        EXPECT_EQ(results[0], c.result) << c.name;
        EXPECT_EQ(e.ok, c.want.ok) << c.name;
        EXPECT_EQ(e.index, c.want.index) << c.name;
        EXPECT_EQ(e.kind, c.want.kind) << c.name;
        EXPECT_EQ(e.address, c.want.address) << c.name;
        EXPECT_EQ(e.expected, c.want.expected) << c.name;
        EXPECT_EQ(e.actual, c.want.actual) << c.name;
        if (results[1] != 0xFFFF) {
            EXPECT_EQ(results[1], 0u) << c.name << ": a read past the end gives 0";
        }
    }
}

TEST_F(LockstepTest, AnOverflowedRecordingFailsAndCannotBeReplayed)
{
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    // Makes one write more than the trace holds; the mask keeps the addresses within 16 KB, from
    // 0x80000000 to 0x80003FFC.
    for (u32 i = 0; i <= kLsTraceEntries; ++i)
        ls_write_hook(0x80000000 + 4 * (i & 0xFFF), 4, i);
    int entries = 0;
    EXPECT_EQ(ls_shadow_record_end(&entries, nullptr), 0);
    EXPECT_EQ(entries, int(kLsTraceEntries));
    EXPECT_EQ(ls_shadow_replay_begin(), 0);
    ASSERT_EQ(ls_shadow_record_begin(), 1) << "a new recording starts afresh";
    ls_write_hook(0x80000000, 4, 1);
    EXPECT_EQ(ls_shadow_record_end(&entries, nullptr), 1);
    EXPECT_EQ(entries, 1);
}

TEST_F(LockstepTest, ShadowCallsRefuseWhatIsNotTheirs)
{
    EXPECT_EQ(ls_shadow_record_end(nullptr, nullptr), 0) << "no recording";
    EXPECT_EQ(replay_end().ok, 0) << "no replay";
    // The mode is set without a shadow owner, so it stands for a recording that the shadow calls
    // did not start and may not take over.
    g_ls_mode = kLsRecord;
    psx_plain_access_watch_recompute();
    EXPECT_EQ(ls_shadow_record_begin(), 0) << "another recording runs";
    EXPECT_EQ(ls_shadow_replay_begin(), 0);
    g_ls_mode = kLsOff;
    psx_plain_access_watch_recompute();
    psx_set_ls_replay_active(1);
    EXPECT_EQ(ls_shadow_record_begin(), 0) << "a replay runs";
    psx_set_ls_replay_active(0);

    ASSERT_EQ(ls_shadow_record_begin(), 1);
    EXPECT_EQ(ls_shadow_record_begin(), 0);
    EXPECT_EQ(ls_shadow_replay_begin(), 0);
    EXPECT_EQ(replay_end().ok, 0) << "a recording is not a replay";
    // The three refusals above must leave the running recording in place.
    EXPECT_EQ(g_ls_mode, kLsRecord);
    ls_note_exception_entry();
    int saw = 0;
    EXPECT_EQ(ls_shadow_record_end(nullptr, &saw), 1);
    EXPECT_EQ(saw, 1) << "an exception delivered during the recording";

    ASSERT_EQ(ls_shadow_replay_begin(), 1);
    EXPECT_EQ(ls_shadow_record_end(nullptr, nullptr), 0) << "a replay is not a recording";
    ls_shadow_abort();
    // The abort has to end a replay as well and clear the exception mark; the OR is 0 only when
    // all four are.
    EXPECT_EQ(g_ls_mode | g_ls_replay_active | g_ls_shadow_owner | g_ls_shadow_saw_exception, 0);
    ls_note_exception_entry();
    EXPECT_EQ(g_ls_shadow_saw_exception, 0) << "noted only while a shadow recording runs";
}

TEST_F(LockstepTest, SuppressionKeepsAccessesOutOfTheRecording)
{
    ASSERT_EQ(ls_shadow_record_begin(), 1);
    ctx->read_word(0x80010000);
    // Suppression nests: after two begins and one end the depth is 1, so the write is still left
    // out. The second end brings recording back, and the third must not take the count below 0.
    // That leaves the first and the last read, 2 entries.
    ls_suppress_begin();
    ls_suppress_begin();
    ctx->read_word(0x80010000);
    ls_suppress_end();
    ctx->write_word(0x80010000, 1);
    ls_suppress_end();
    ls_suppress_end();
    EXPECT_EQ(g_ls_suppress_record, 0) << "never below 0";
    ctx->read_word(0x80010000);
    int entries = 0;
    ls_shadow_record_end(&entries, nullptr);
    EXPECT_EQ(entries, 2);
}

} // namespace
