// The execution probes: the depth probe's watch list (from the environment and through the
// API), its per-frame bookkeeping and report, its trip, and the call/return window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/core/exec_probes.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "tests/runtime/core/test_bios.h"

using namespace testbios;
using namespace kit;

namespace {

// Starts each test from a known state: probe state reset, limits of zero, frame 10 and nesting
// depth 0. The tests then feed crossings through note() and check them in the rings or in the JSON
// from report().
class XprobeTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        dirty_ram_xprobe_reset_for_tests();
        // Zero limits leave the trip off, so a test can note several crossings in one frame
        // without ending the process; the halt test arms its own limits afterwards.
        dirty_ram_xprobe_arm(0, 0, 0);
        s_frame_count = 10;
        g_mixed_depth = 0;
    }
    // The open frame, the rings, the watch list and whether the environment was read outlive
    // a test otherwise.
    void TearDown() override
    {
        dirty_ram_xprobe_reset_for_tests();
        g_mixed_depth = 0;
    }

    // Gives a0 and v0 different values so that a detail record shows which one was sampled: phase
    // 0 records a0 before the call, phase 1 records v0 after it.
    void note(u32 target, u32 phase)
    {
        ctx->gpr[A0] = 0xA0A0;
        ctx->gpr[V0] = 0xB0B0;
        ctx->gpr[SP] = 0x801FF000;
        ctx->gpr[RA] = 0x80031000;
        dirty_ram_xprobe_call_note(ctx, target, 0x80031008, phase);
    }

    // Calling this changes the state it reports, because every report pushes the open frame into
    // the summary ring. The length check also proves that the returned size leaves out the
    // terminator.
    static std::string report()
    {
        static char buf[1 << 16];
        const int n = dirty_ram_xprobe_json(buf, sizeof buf);
        EXPECT_EQ(n, int(std::string(buf).size()));
        return buf;
    }
    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

// The environment is read once per process (once per test here).
TEST_F(XprobeTest, TheWatchListComesFromTheEnvironmentOnce)
{
    // Must be set before the first query, since that query is what reads the environment.
    setenv("PSX_XPROBE_WATCH", "0x8001A954, 0x80046264", 1);
    ASSERT_EQ(dirty_ram_xprobe_watch_count(), 2);
    u32 pc = 0;
    EXPECT_EQ(dirty_ram_xprobe_watch_get(0, &pc), 1);
    // Entries are kept as physical addresses: 0x8001A954 loses its segment bits and becomes
    // 0x1A954.
    EXPECT_EQ(pc, 0x1A954u);
    EXPECT_EQ(dirty_ram_xprobe_watch_get(1, &pc), 1);
    EXPECT_EQ(pc, 0x46264u);
    EXPECT_EQ(dirty_ram_xprobe_watch_get(2, &pc), 0);
    EXPECT_EQ(dirty_ram_xprobe_watch_get(-1, &pc), 0);
    // A second read would give one entry, so the count staying at 2 shows that the first list was
    // kept.
    setenv("PSX_XPROBE_WATCH", "1", 1);
    EXPECT_EQ(dirty_ram_xprobe_watch_count(), 2) << "read once";
    unsetenv("PSX_XPROBE_WATCH");
}

TEST_F(XprobeTest, TheApiListStopsAtTheFirstNonNumber)
{
    // Spaces, commas, semicolons and tabs all separate, and the C prefixes set the base, so 040 is
    // octal 32. Parsing ends at the x, which drops the 5 and leaves four entries.
    dirty_ram_xprobe_watch_set("1, 2;0x30\t040 x 5");
    ASSERT_EQ(dirty_ram_xprobe_watch_count(), 4);
    const u32 want[] = {1, 2, 0x30, 32};
    for (int i = 0; i < 4; ++i) {
        u32 pc = 0;
        EXPECT_EQ(dirty_ram_xprobe_watch_get(i, &pc), 1);
        EXPECT_EQ(pc, want[i]) << i;
    }
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += std::to_string(i + 1) + " ";
    // Forty numbers are more than the list holds; the surplus is dropped and the count stops at
    // the maximum.
    dirty_ram_xprobe_watch_set(many.c_str());
    EXPECT_EQ(dirty_ram_xprobe_watch_count(), int(kXprobeWatchMax));
}

TEST_F(XprobeTest, FramesCountWatchedCrossingsAndReportsPushTheOpenFrame)
{
    dirty_ram_xprobe_watch_set("0x8001A954 0x80046264");
    // Ring positions are taken relative to these starting sequence numbers, and the modulo below
    // turns a sequence number into a slot.
    const u64 sums = g_xsum.sequence(), dets = g_xdet.sequence();
    note(0x8001A954, 0);
    g_mixed_depth = 3;
    note(0x8001A954, 1);
    note(0xA0046264, 0);  // another segment, the same physical pc
    note(0x80050000, 0);  // not watched
    EXPECT_EQ(g_xdet.sequence() - dets, 3u);
    EXPECT_EQ(g_xsum.sequence(), sums) << "the frame is still open";
    const XprobeDetail& before = g_xdet.data()[dets % kXdetEntries];
    const XprobeDetail& after = g_xdet.data()[(dets + 1) % kXdetEntries];
    EXPECT_EQ(before.value, 0xA0A0u) << "a0 before the call";
    EXPECT_EQ(after.value, 0xB0B0u) << "v0 after it";
    EXPECT_EQ(before.site, 20);
    EXPECT_EQ(after.site, 21);
    EXPECT_EQ(after.depth, 3);
    EXPECT_EQ(before.op, kXprobeOpDispatch);
    EXPECT_EQ(before.return_pc, 0x80031008u);
    EXPECT_EQ(before.frame, 10u);

    // Two reports in a row leave two identical rows for frame 10 in the second one: pushing the
    // open frame neither closes it nor clears its counts.
    const std::string first = report();
    const std::string second = report();
    ASSERT_EQ(g_xsum.sequence(), sums + 2) << "each report pushes the open frame";
    const XprobeSummary& s = g_xsum.data()[sums % kXsumEntries];
    EXPECT_EQ(s.frame, 10u);
    EXPECT_EQ(s.crossings, 3u);
    EXPECT_EQ(s.a954, 2u);
    EXPECT_EQ(s.max_depth, 3);
    EXPECT_NE(first.find("\"first_depth_frame\": 10"), std::string::npos) << first;
    EXPECT_EQ(count(second, "{\"f\":10,\"cr\":3,\"a954\":2,\"dmax\":3,"), 2u) << second;
    EXPECT_EQ(count(second, "\"op\":\"RES\""), 3u) << "the watched list names the operation";
    EXPECT_EQ(count(second, "\"op\":\"?\""), 3u) << "the detail list does not";
    EXPECT_EQ(count(second, "\"ist\":"), 3u);
    EXPECT_EQ(second.substr(0, 18), "{\n    \"tripped\": 0");
    EXPECT_EQ(second.substr(second.size() - 5), "]\n  }");

    // Changing the frame number does nothing by itself; the next noted crossing sees it, pushes
    // frame 10 for the third time and counts itself in frame 11. The row pushed therefore still
    // says 3 crossings.
    s_frame_count = 11;
    g_mixed_depth = 2;
    note(0x80046264, 0);
    EXPECT_EQ(g_mixed_depth, 0) << "a new frame starts the nesting afresh";
    EXPECT_EQ(g_xsum.sequence(), sums + 3) << "the finished frame is pushed";
    EXPECT_EQ(g_xsum.data()[(sums + 2) % kXsumEntries].crossings, 3u);

    char small[64];
    // The result is the length actually written, not the length the full report would need as with
    // snprintf.
    const int n = dirty_ram_xprobe_json(small, sizeof small);
    EXPECT_LT(n, int(sizeof small));
    EXPECT_EQ(std::string(small).size(), size_t(n)) << "a short buffer is cut, never overrun";
}

TEST_F(XprobeTest, TooManyCrossingsInAFrameHalt)
{
    dirty_ram_xprobe_watch_set("0x8001A954");
    // The limit is the number of crossings still allowed: with 2, the first two pass and the third
    // ends the process.
    dirty_ram_xprobe_arm(2, 0, 0);
    note(0x8001A954, 0);
    note(0x8001A954, 1);
    // The fatal call runs in a child process, so neither its crossing nor its trip reaches this
    // one, and the report below can still say that nothing tripped.
    EXPECT_EXIT(note(0x8001A954, 0), ::testing::ExitedWithCode(1), "xprobe: interp<->compiled boundary onset trip");

    // Two more crossings in one frame exceed the limit of 1, but the frame is still 10, below 100,
    // so the limit is not applied.
    dirty_ram_xprobe_arm(1, 0, 100);  // frames below 100 are warm-up
    note(0x8001A954, 0);
    note(0x8001A954, 1);
    EXPECT_NE(report().find("\"tripped\": 0"), std::string::npos);
}

TEST(CallRet, TheWindowIsArmedWhenItHasRoom)
{
    // Equal bounds make an empty window, which counts as disarmed; one word of room arms it.
    g_callret_lo = 0x80010000;
    g_callret_hi = 0x80010000;
    EXPECT_EQ(callret_armed(), 0);
    g_callret_hi = 0x80010004;
    EXPECT_EQ(callret_armed(), 1);
    // This test has no fixture to clean up after it, so it empties the window itself before other
    // tests run.
    g_callret_lo = g_callret_hi = 0;
}

} // namespace

namespace {

TEST_F(XprobeTest, SiteCountersCountCallsPerFrame)
{
    SiteCounter& c = g_site_dd954;
    s_frame_count = 40;
    site_counter_note(&c);
    EXPECT_EQ(c.cur_frame, 40u);
    EXPECT_EQ(c.cur_count, 1u);
    EXPECT_EQ(c.history.sequence(), 0u) << "the first call opens a frame and pushes nothing";
    site_counter_note(&c);
    site_counter_note(&c);
    // A frame enters the history only when a call arrives in a later one: this call stores frame
    // 40 with its 3 calls and restarts the count at 1.
    s_frame_count = 41;
    site_counter_note(&c);
    ASSERT_EQ(c.history.sequence(), 1u);
    EXPECT_EQ(c.history.data()[0].frame, 40u);
    EXPECT_EQ(c.history.data()[0].count, 3u);
    EXPECT_EQ(c.max_per_frame, 3u);
    EXPECT_EQ(c.cur_count, 1u);
    // Frames 42 to 81 push 41 to 80, making 41 finished frames with frame 40. The report keeps the
    // newest 32, which are 49 to 80; 81 is still open and appears only as cur_frame. The maximum
    // of 3 outlives frame 40's removal from the list.
    for (u32 f = 42; f < 42 + 40; ++f) {
        s_frame_count = f;
        site_counter_note(&c);
    }
    char buf[8192];
    const std::string text(buf, size_t(dirty_ram_re954_json(buf, sizeof buf)));
    EXPECT_NE(text.find("  \"dispatch_8001A954\": {\"max_per_frame\":3,\"cur_frame\":81,\"cur_count\":1,\"history\":["
                        "{\"f\":49,\"n\":1,"),
              std::string::npos)
        << "the 32 newest frames, oldest first: " << text;
    // A counter that was never called shows 4294967295, all bits set, as its current frame, along
    // with an empty history.
    EXPECT_NE(text.find("  \"reentry_interp_8001A954\": {\"max_per_frame\":0,\"cur_frame\":4294967295,\"cur_count\":0,"
                        "\"history\":[]},\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"dispatch_80046264\""), std::string::npos);
    // Only the counter driven here has finished frames, so all 32 history entries in the whole
    // text are its own.
    EXPECT_EQ(count(text, "{\"f\":"), 32u);
}

} // namespace
