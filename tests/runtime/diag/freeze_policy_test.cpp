/*
 * Drives the freeze detector from single samples up to the files it leaves on disk. The fixture
 * tests push hand-made samples into the process-wide heartbeat window, which answers -1 until it
 * holds 20 of them and then a freeze kind. The policy tests take such kinds and check when a dump
 * is due; the caller must report how each dump went, since the next answer depends on it. The
 * remaining tests check the dump's name, its notice on standard error and the clean-up at process
 * exit, working in temporary directories because the files are written by relative name.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/freeze_dump_policy.h"
#include "runtime/diag/trace/freeze_heartbeat.h"
#include "tests/runtime/diag/json_probe.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The store address and instruction count are the same in each sample, so two samples can differ
// in frame, function and re-entry count alone. With the defaults, a window of these looks like a
// machine stuck in one function.
HeartbeatSample sample(uint64_t frame, uint32_t fn = 0x80010000, uint64_t exc_re = 0)
{
    HeartbeatSample s{};
    s.frame = frame;
    s.cur_fn = fn;
    s.store_pc = 0x80010040;
    s.dirty_insns = 1000;
    s.exc_re = exc_re;
    return s;
}

// The sample window and the policy behind it are process-wide, so they are reset on both sides of
// each test; leftover samples would fill the window early.
class FreezeHeartbeat : public ::testing::Test {
protected:
    void SetUp() override { freeze_heartbeat_reset_for_test(); }
    void TearDown() override { freeze_heartbeat_reset_for_test(); }
    // 20 samples whose frame grows by `step` each time (with `fn` changing when asked).
    int feed(int count, uint64_t start, uint64_t step, bool vary_fn = false, uint64_t exc_step = 0)
    {
        // The caller gets the kind from the last sample fed, so a test sees the verdict on the
        // final window and not on those before it.
        int kind = -1;
        for (int i = 0; i < count; ++i)
            kind = freeze_heartbeat_feed_for_test(
                sample(start + step * uint64_t(i), vary_fn ? 0x80010000u + 4u * uint32_t(i) : 0x80010000u,
                       exc_step * uint64_t(i)));
        return kind;
    }
};

TEST_F(FreezeHeartbeat, NothingIsClassifiedDuringTheFirst19Samples)
{
    // The 20th sample completes the window. The frame is 5 from first to last, hence a hard
    // freeze.
    EXPECT_EQ(feed(19, 5, 0), -1);
    EXPECT_EQ(freeze_heartbeat_feed_for_test(sample(5)), int(kFreezeHard));
}

// A hold (the save-state menu, the rewind browser) stops the machine on purpose: nothing
// is judged while it lasts, and afterwards only a window taken wholly after it counts, so
// the frames that stood still under it are never compared with the ones after.
TEST_F(FreezeHeartbeat, NothingIsJudgedDuringAHoldNorAcrossIt)
{
    // Frames run from 0 to 174 while the function changes with each sample, so the full window
    // counts as healthy before the hold begins.
    EXPECT_EQ(feed(30, 0, 6, true), int(kFreezeNone));
    freeze_heartbeat_hold(true);
    EXPECT_EQ(feed(250, 180, 0), -1) << "25 seconds of a frame counter standing still";
    freeze_heartbeat_hold(false);
    EXPECT_EQ(feed(19, 181, 6, true), -1) << "the window after the hold is not full yet";
    // The long standstill under the hold must not have opened an episode either, or a later real
    // freeze could be taken for its continuation.
    EXPECT_EQ(freeze_dump_policy().in_episode, 0u);
    // This is the 20th sample since the hold, at frame 295. The window spans 181 to 295, which is
    // 114 frames, and the function differs, so it is healthy.
    EXPECT_EQ(freeze_heartbeat_feed_for_test(sample(181 + 6 * 19, 0x80030000)), int(kFreezeNone));
    // A machine that really stops after the hold is still caught.
    EXPECT_EQ(feed(20, 500, 0), int(kFreezeHard));
}

// One row compares the two ends of a window. The re-entry figure is per frame and is multiplied by
// the frames to get the total put in the later sample.
struct ClassifyCase {
    uint64_t frames_over_window;
    bool same;
    uint64_t reentries_per_frame;
    uint32_t kind;
};

TEST_F(FreezeHeartbeat, ClassifiesTheWindow)
{
    // Frames are judged first: none is a hard freeze and 5 is slow whether or not the function
    // moved. At 114 frames an unchanged function means a spin. The storm limit is exclusive: an
    // average of 20000 re-entries per frame passes, 20001 does not.
    const ClassifyCase cases[] = {
        {0, true, 0, kFreezeHard},     {5, true, 0, kFreezeSlowFrames},    {5, false, 0, kFreezeSlowFrames},
        {114, true, 0, kFreezeSpin},   {114, false, 0, kFreezeNone},       {114, false, 20001, kFreezeReentryStorm},
        {114, false, 20000, kFreezeNone},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames_over_window << " " << c.same << " " << c.reentries_per_frame);
        HeartbeatSample e = sample(100);
        // The later sample carries the whole difference. For the storm row that is 114 * 20001 =
        // 2280114 re-entries over 114 frames.
        HeartbeatSample l = sample(100 + c.frames_over_window, c.same ? 0x80010000 : 0x80020000,
                                   c.frames_over_window * c.reentries_per_frame);
        EXPECT_EQ(freeze_classify(l, e), c.kind);
    }
    // The counters are unsigned, so a plain 99 - 100 would wrap to a huge number of frames and
    // pass for a running machine.
    EXPECT_EQ(freeze_classify(sample(99), sample(100)), kFreezeHard) << "the frame counter went back";
    // A re-entry count that went back skips the storm test.
    EXPECT_EQ(freeze_classify(sample(200, 0x80020000, 0), sample(100, 0x80010000, 50)), kFreezeNone);
}

TEST_F(FreezeHeartbeat, SpinAndSlowFramesOverTheLast19Periods)
{
    // Twenty samples have 19 steps between them, so a step of 6 gives 19 * 6 = 114 frames.
    EXPECT_EQ(feed(20, 0, 6), int(kFreezeSpin)) << "114 frames, nothing else moving";
    freeze_heartbeat_reset_for_test();
    EXPECT_EQ(feed(20, 0, 6, true), int(kFreezeNone));
    freeze_heartbeat_reset_for_test();
    EXPECT_EQ(feed(20, 0, 0), int(kFreezeHard));
}

// The debug server sits above the recorders: its reply counters reach the heartbeat file
// only through the diagnostics' hooks record, which the server fills when it starts.
TEST_F(FreezeHeartbeat, TheDebugServersCountersComeThroughTheHooksRecord)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    // The hooks record is global, so it is copied here and put back at the end for the tests that
    // follow.
    const DiagHooks saved = g_diag_hooks;
    const std::vector<std::string> members = {"d['tcp_send_stall_ms']", "d['tcp_clients_dropped']",
                                              "d['ring'][-1]['tcp_ms']"};

    // Null hooks stand for a program without a server; the writer must then put 0 in the file
    // instead of calling them.
    g_diag_hooks.debug_server_tcp_stall_ms = nullptr;
    g_diag_hooks.debug_server_tcp_drops = nullptr;
    ASSERT_TRUE(heartbeat_write());
    EXPECT_EQ(diag_test::json_probe(dir / "psx_freeze_heartbeat.json", members), (std::vector<std::string>{"0", "0", "0"}))
        << "no server: nothing stalled, nobody dropped";

    g_diag_hooks.debug_server_tcp_stall_ms = [] { return u64(250); };
    g_diag_hooks.debug_server_tcp_drops = [] { return u64(3); };
    ASSERT_TRUE(heartbeat_write());
    EXPECT_EQ(diag_test::json_probe(dir / "psx_freeze_heartbeat.json", members), (std::vector<std::string>{"250", "3", "250"}));
    g_diag_hooks = saved;
}

TEST(FreezeDumpPolicy, OneDumpPerClassAndRun)
{
    FreezeDumpPolicy p{};
    // An answer of 1 asks the caller for a dump, and the result reported next is what marks it as
    // written.
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeHard, 0), 1);
    freeze_dump_policy_record_result(&p, 1);
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeHard, 0), 0) << "same episode";
    for (int i = 0; i < 20; ++i)
        freeze_dump_policy_observe(&p, kFreezeNone, 0);
    EXPECT_EQ(p.in_episode, 0u) << "20 quiet heartbeats end the episode";
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeHard, 0), 0) << "a second hard freeze gets no dump";
    // The repeat within the first episode was not counted, so this number grows with refused
    // episodes and not with refused heartbeats.
    EXPECT_EQ(p.suppressed, 1u);
    EXPECT_EQ(p.dumps_written, 1u);
}

TEST(FreezeDumpPolicy, SlowFramesThatHardenGetTwoDumps)
{
    FreezeDumpPolicy p{};
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeSlowFrames, 0), 1);
    freeze_dump_policy_record_result(&p, 1);
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeSlowFrames, 0), 0);
    // No quiet heartbeats are needed in between: turning hard inside a slow episode is enough for
    // a second dump.
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeHard, 0), 1);
    freeze_dump_policy_record_result(&p, 1);
    EXPECT_EQ(p.dumps_written, 2u);
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeFatal, 0), 0) << "fatal is not a policy kind";
}

TEST(FreezeDumpPolicy, AFatalReasonSuppressesAndThreeFailuresGiveUp)
{
    FreezeDumpPolicy p{};
    // With the fatal flag set, the freeze neither opens an episode nor uses up the hard class,
    // which still gets its dump at the end of this test.
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeHard, 1), 0);
    EXPECT_EQ(p.in_episode, 0u);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeSpin, 0), 1) << "a failed dump ends its episode";
        freeze_dump_policy_record_result(&p, 0);
    }
    // The third failure closes the class for the run, so a dump that cannot be written is not
    // tried at every heartbeat.
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeSpin, 0), 0);
    EXPECT_EQ(p.dumps_failed, 3u);
    EXPECT_EQ(p.done_other, 1u);
    EXPECT_EQ(freeze_dump_policy_observe(&p, kFreezeHard, 0), 1) << "the hard class is separate";
    freeze_dump_policy_record_result(nullptr, 1);
}

TEST(FreezeDumpPath, FormatsOrRefuses)
{
    char path[128];
    ASSERT_EQ(freeze_dump_format_path(path, sizeof path, "psx-runtime", 1766123456, 3), 1);
    EXPECT_STREQ(path, "psx_freeze_dump_psx-runtime_1766123456_3.json");
    char small[16];
    // The full name has 36 characters and does not fit in 16 bytes. It is refused, as a cut name
    // would point to the wrong file.
    EXPECT_EQ(freeze_dump_format_path(small, sizeof small, "psx-runtime", 1, 0), 0);
    EXPECT_EQ(freeze_dump_format_path(nullptr, 10, "x", 1, 0), 0);
    EXPECT_EQ(freeze_dump_format_path(path, sizeof path, nullptr, 1, 0), 0);
    EXPECT_STREQ(freeze_kind_name(2), "reentry_storm");
    EXPECT_STREQ(freeze_kind_name(9), "unknown");
}

// A dump written is named on standard error, so the player learns that the run seemed
// stuck and where its report lies.
TEST(FreezeDumpWrite, TheDumpIsNamedOnStandardError)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    FreezeDumpValues values{};
    values.wall = 1766123456;
    testing::internal::CaptureStderr();
    ASSERT_EQ(freeze_dump_write(values, kFreezeSpin), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> dumps;
    // The test does not predict the whole name, so it looks the dump up by its prefix and then
    // expects that name in the message.
    for (const std::string& name : test_support::names_in(dir.path()))
        if (name.rfind("psx_freeze_dump_", 0) == 0)
            dumps.push_back(name);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(err, "durezavor: the run seemed stuck (spin_freeze); freeze dump written to " + dumps[0] +
                       " in the current directory\n");
}

// The heartbeat stops at exit, and a temporary file of its own that a write cut off left
// (here: made just before the exit, between two heartbeats) is removed: a run leaves the
// heartbeat file, never its temporary name.
TEST(FreezeHeartbeatExit, NoTemporaryFileIsLeftAtExit)
{
    test_support::TempDir dir;
    // The sleep grows from 150 to 190 ms, so the exit falls at a different moment of the
    // heartbeat's period in each run.
    for (int run = 0; run < 5; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child changes its own directory and leaves the parent's alone. Its failures use
        // _exit with separate codes, so it never returns into the test runner and the parent can
        // tell which step failed.
        if (child == 0) {
            if (::chdir(dir.path().c_str()) != 0)
                _exit(3);
            if (!freeze_heartbeat_start("exit-test"))
                _exit(2);
            ::usleep(useconds_t(150000 + run * 10000));
            test_support::write_file("psx_freeze_heartbeat.json.tmp", "cut", 3);
            // A normal exit is needed because _exit would skip the exit handlers. It does not
            // destroy locals, so the child leaves the temporary directory for the parent to
            // inspect and remove.
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_FALSE(fs::exists(dir.path() / "psx_freeze_heartbeat.json.tmp")) << "run " << run;
        EXPECT_TRUE(fs::exists(dir.path() / "psx_freeze_heartbeat.json")) << "run " << run;
    }
}

} // namespace
