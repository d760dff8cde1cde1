// The write traces' range table, dumps and boot summary over a real loopback socket, fed
// through their recorder as the bus feeds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_write_traces.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/served_machine.h"
#include "tests/support/test_support.h"

namespace {

class DebugWtrace : public ServedMachine {
protected:
    DebugWtrace() : ServedMachine(false) {}
};

TEST_F(DebugWtrace, RangeTable)
{
    // The presets must be read before the first wtrace_range, which replaces the whole table. The
    // first and last of the 22 slots are compared.
    const std::string presets = ask("wtrace_ranges");
    EXPECT_TRUE(contains(presets, "{\"id\":1,\"ok\":true,\"count\":22,\"ranges\":[{\"slot\":0,\"lo\":\"0x00079EB0\",\"hi\":\"0x00079EC0\"},"))
        << presets;
    EXPECT_TRUE(contains(presets, "{\"slot\":21,\"lo\":\"0x00007260\",\"hi\":\"0x00007270\"}]}")) << presets;
    EXPECT_EQ(ask("wtrace_range", ",\"hi\":\"10\""), "{\"id\":1,\"ok\":false,\"error\":\"missing lo\"}\n");
    EXPECT_EQ(ask("wtrace_range", ",\"lo\":\"10\""), "{\"id\":1,\"ok\":false,\"error\":\"missing hi\"}\n");
    // A quoted number is read as hex even without 0x, and the top address bits are dropped:
    // "80010000" becomes 0x00010000. Both bounds are then equal, which is accepted but leaves the
    // table empty, presets included.
    EXPECT_EQ(ask("wtrace_range", ",\"lo\":\"80010000\",\"hi\":\"0x80010000\""),
              "{\"id\":1,\"ok\":true,\"lo\":\"0x00010000\",\"hi\":\"0x00010000\"}\n");
    EXPECT_TRUE(contains(ask("wtrace_stats"), "\"ranges\":0}")) << "equal bounds arm nothing";
    EXPECT_EQ(ask("wtrace_range", ",\"lo\":65536,\"hi\":\"0x10010\""),
              "{\"id\":1,\"ok\":true,\"lo\":\"0x00010000\",\"hi\":\"0x00010010\"}\n")
        << "a bare decimal is the same number";
    EXPECT_TRUE(contains(ask("wtrace_stats"), "\"ranges\":1}")) << "one range replaces the presets";
    // Adding appends after the range set above, hence slot 1; wtrace_arm below does the same and
    // gets slot 2.
    EXPECT_EQ(ask("wtrace_add", ",\"lo\":\"0x20\",\"hi\":\"0x30\""),
              "{\"id\":1,\"ok\":true,\"slot\":1,\"lo\":\"0x00000020\",\"hi\":\"0x00000030\"}\n");
    EXPECT_EQ(ask("wtrace_arm", ",\"lo\":\"0x40\",\"hi\":\"0x50\""),
              "{\"id\":1,\"ok\":true,\"slot\":2,\"lo\":\"0x00000040\",\"hi\":\"0x00000050\"}\n");
    // Slots 0 to 2 are in use, so 3 is the first invalid one. Leaving the slot out is refused as
    // well, rather than taken as slot 0.
    EXPECT_EQ(ask("wtrace_del", ",\"slot\":3"), "{\"id\":1,\"ok\":false,\"error\":\"invalid slot\"}\n");
    EXPECT_EQ(ask("wtrace_del"), "{\"id\":1,\"ok\":false,\"error\":\"invalid slot\"}\n");
    EXPECT_EQ(ask("wtrace_disarm", ",\"slot\":0"), "{\"id\":1,\"ok\":true}\n");
    // Removing slot 0 closes the gap: the ranges from slots 1 and 2 are now in 0 and 1, so a slot
    // number kept from before a removal may name another range.
    EXPECT_EQ(ask("wtrace_ranges"), "{\"id\":1,\"ok\":true,\"count\":2,\"ranges\":[{\"slot\":0,\"lo\":\"0x00000020\",\"hi\":"
                                    "\"0x00000030\"},{\"slot\":1,\"lo\":\"0x00000040\",\"hi\":\"0x00000050\"}]}\n");
    // Two ranges are left, so 62 more fill the table to its limit of 64.
    for (int i = 2; i < 64; ++i)
        ask("wtrace_add", ",\"lo\":\"0x100\",\"hi\":\"0x104\"");
    EXPECT_EQ(ask("wtrace_add"), "{\"id\":1,\"ok\":false,\"error\":\"max ranges reached\"}\n") << "tested before the fields";
    EXPECT_EQ(ask("wtrace_disarm_all"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("wtrace_ranges"), "\"count\":0,\"ranges\":[]}"));
}

TEST_F(DebugWtrace, DumpsOfRecordedWrites)
{
    EXPECT_EQ(ask("wtrace_dump"), "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[],\"emitted\":0}\n");
    ask("wtrace_range", ",\"lo\":\"0x1000\",\"hi\":\"0x1010\"");
    // The addresses alternate, 0x1000 for writes 0, 2 and 4 and 0x1004 for writes 1 and 3. They
    // are passed with the 0x80000000 bit set and still match the range at 0x1000, because the
    // recorder drops that bit.
    for (u32 i = 0; i < 5; ++i)
        debug_server_trace_write_check(0x80001000 + 4 * (i % 2), i, i + 1, 4);
    debug_server_trace_write_check(0x2000, 0, 9, 1);  // outside the range: the all-writes trace only
    const std::string all = ask("wtrace_dump");
    EXPECT_TRUE(contains(all, "\"total\":5,\"available\":5,\"entries\":[{\"seq\":0,\"addr\":\"0x00001000\",\"old\":\"0x00000000\","
                              "\"new\":\"0x00000001\","))
        << all.substr(0, 300);
    EXPECT_TRUE(contains(all, "\"emitted\":5}"));
    EXPECT_TRUE(contains(ask("wtrace_dump", ",\"count\":0"), "\"emitted\":1}")) << "count 0 is 1";
    // The filter is applied before the count: write 4 is the newest but went to 0x1000, so the one
    // entry returned is write 3.
    const std::string newest = ask("wtrace_dump", ",\"newest\":1,\"count\":1,\"addr_lo\":\"0x1004\"");
    EXPECT_TRUE(contains(newest, "\"entries\":[{\"seq\":3,\"addr\":\"0x00001004\"")) << newest.substr(0, 200);
    EXPECT_TRUE(contains(ask("wtrace_dump", ",\"frame_lo\":1"), "\"emitted\":0}")) << "all in frame 0";
    // This trace ignores the range table, so it holds the five writes in range and the one to
    // 0x2000, numbered 0 to 5.
    EXPECT_TRUE(contains(ask("wtrace_all_stats"), "\"total\":6,\"capacity\":4194304,\"oldest_seq\":0,\"newest_seq\":5}"));
    EXPECT_TRUE(contains(ask("wtrace_all_dump", ",\"addr_lo\":\"0x2000\""),
                         "{\"seq\":5,\"addr\":\"0x00002000\",\"new\":\"0x00000009\","));
    // The write to 0x2000 is missing here: this trace follows the range table, like the first one.
    EXPECT_TRUE(contains(ask("wtrace_trans_stats"), "\"total\":5,\"capacity\":1048576,\"oldest_seq\":0,\"newest_seq\":4,\"ranges\":1}"));
    EXPECT_TRUE(contains(ask("wtrace_trans_dump", ",\"seq_lo\":\"3\""), "\"entries\":[{\"seq\":3,"));
    // Each of the three traces has its own reset command, so all three are sent before the totals
    // are read.
    EXPECT_EQ(ask("wtrace_reset"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("wtrace_all_reset"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("wtrace_trans_reset"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("wtrace_stats"), "\"total\":0,"));
    EXPECT_TRUE(contains(ask("wtrace_all_stats"), "\"total\":0,"));
    EXPECT_TRUE(contains(ask("wtrace_trans_stats"), "\"total\":0,"));
}

TEST_F(DebugWtrace, BootSummaryFollowsTransitions)
{
    // The boot trace is emptied first because the totals and sequence numbers below count from
    // zero.
    ask("wtrace_boot_reset");
    ask("wtrace_range", ",\"lo\":\"0x3000\",\"hi\":\"0x3010\"");
    // Four writes with one repeat: three are nonzero, the smallest is 0, the largest 7, and 5 | 7
    // is 7. The first nonzero value is the second write, sequence 1.
    const u32 values[] = {0, 5, 5, 7};
    for (u32 v : values)
        debug_server_trace_write_check(0x3000, 0, v, 4);
    debug_server_trace_write_check(0x3004, 0, 0xFFFF, 2);
    const std::string summary = ask("wtrace_boot_summary");
    EXPECT_TRUE(contains(summary, "\"total\":5,\"stored\":5,\"distinct\":2,\"overflow\":false,\"entries\":[{\"addr\":\"0x00003000\",\"writes\":4,"))
        << summary.substr(0, 300);
    EXPECT_TRUE(contains(summary, "\"nonzero_writes\":3,\"min_new\":\"0x00000000\",\"max_new\":\"0x00000007\",\"or_new\":\"0x00000007\","
                                  "\"has_ff\":false,\"has_ffff\":false,\"first_nonzero_seq\":1,\"first_nonzero_new\":\"0x00000005\","))
        << summary;
    // A transition is a new value that differs from the one written before it, so the second 5 is
    // left out. The old value passed in, 0 for all four writes, plays no part: the first 0 is
    // listed too.
    EXPECT_TRUE(contains(summary, "\"transitions\":[\"0x00000000\",\"0x00000005\",\"0x00000007\"],\"transition_count\":3}")) << summary;
    // The entry for 0x3000 says has_ffff false, so this match comes from the two-byte 0xFFFF
    // written to 0x3004.
    EXPECT_TRUE(contains(summary, "\"has_ffff\":true")) << summary;
    // With room for one address the second is dropped from the summary, and overflow reports that.
    const std::string one = ask("wtrace_boot_summary", ",\"max_addrs\":1");
    EXPECT_TRUE(contains(one, "\"distinct\":1,\"overflow\":true,")) << one.substr(0, 200);
    // Taken from the newest end, the single entry is the fifth write, sequence 4.
    EXPECT_TRUE(contains(ask("wtrace_boot_dump", ",\"newest\":1,\"count\":1"),
                         "\"entries\":[{\"seq\":4,\"addr\":\"0x00003004\",\"old\":\"0x00000000\",\"new\":\"0x0000FFFF\","));
    EXPECT_TRUE(std::regex_search(ask("wtrace_boot_stats"),
                                  std::regex(R"(\{"id":1,"ok":true,"total":5,"stored":5,"capacity":262144,"newest_seq":4,"ranges":1,"full":false\}\n)")));
    EXPECT_EQ(ask("wtrace_boot_reset"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("wtrace_boot_stats"), "\"total\":0,\"stored\":0,"));
}

} // namespace
