// The call/return and value watches over a real loopback socket: arming answers, byte
// watchpoints, the fixed watched word's ring fed by the bus, the cross-call probe.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/served_machine.h"
#include "tests/support/test_support.h"

namespace {

class DebugWatches : public ServedMachine {
protected:
    DebugWatches() : ServedMachine(false) {}
};

TEST_F(DebugWatches, CallReturnWindowAnswers)
{
    // EXPECT_EQ compares the whole answer, so the blank line that ends an arming answer is pinned
    // too; the plain read further down ends in a single newline.
    EXPECT_EQ(ask("callret_watch", ",\"lo\":\"0x80010000\",\"hi\":\"0x80020000\""),
              "{\"id\":1,\"ok\":true,\"lo\":\"0x80010000\",\"hi\":\"0x80020000\",\"armed\":true}\n\n");
    // A lone lo is refused, and the refusal repeats the window armed just before, 0x80010000 to
    // 0x80020000. These asks share one server state, so their order matters.
    EXPECT_EQ(ask("callret_watch", ",\"lo\":\"0x80030000\""),
              "{\"id\":1,\"ok\":false,\"error\":\"lo without hi\",\"armed\":true,\"lo\":\"0x80010000\",\"hi\":\"0x80020000\","
              "\"note\":\"pass BOTH lo and hi (hi > lo) to arm, or disarm=true to stop; window left unchanged\"}\n\n");
    // With no fields the command reads instead of arming; this confirms that the refused request
    // left the window alone.
    EXPECT_EQ(ask("callret_watch"), "{\"id\":1,\"ok\":true,\"armed\":true,\"lo\":\"0x80010000\",\"hi\":\"0x80020000\",\"total\":0,\"entries\":[]}\n");
    // Reversed bounds are not an error: ok stays true and both values are stored as sent, but
    // armed is false because 0x10 is below 0x20.
    EXPECT_EQ(ask("callret_watch", ",\"lo\":\"0x20\",\"hi\":\"0x10\""),
              "{\"id\":1,\"ok\":true,\"lo\":\"0x00000020\",\"hi\":\"0x00000010\",\"armed\":false,"
              "\"note\":\"empty window (hi <= lo) - NOT recording\"}\n\n");
    // A lo of zero needs no hi: it disarms, where the nonzero lo above got "lo without hi".
    EXPECT_EQ(ask("callret_watch", ",\"lo\":\"0\""),
              "{\"id\":1,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\","
              "\"note\":\"disarmed (legacy lo=0 spelling; prefer disarm=true)\"}\n\n");
    EXPECT_EQ(ask("callret_watch", ",\"disarm\":\"true\""),
              "{\"id\":1,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"}\n\n");

    // Nothing has been captured yet, so valid is 0 and the registers read zero. The head and tail
    // of the answer are checked, not the fields between them.
    const std::string ra = ask("ra_load_watch", ",\"value\":\"0x80012340\"");
    EXPECT_TRUE(contains(ra, "{\"id\":1,\"ok\":true,\"watch\":\"0x80012340\",\"valid\":0,")) << ra;
    EXPECT_TRUE(contains(ra, "\"regs\":{\"zero\":\"0x00000000\",\"at\":") && contains(ra, "\"ra\":\"0x00000000\"}}\n\n")) << ra;
    EXPECT_EQ(ask("s3_smear_watch", ",\"lo\":\"0x80010000\",\"hi\":\"0x80011000\""),
              "{\"id\":1,\"ok\":true,\"armed\":true,\"lo\":\"0x80010000\",\"hi\":\"0x80011000\",\"excl\":\"0x00000000\",\"valid\":0,"
              "\"pc\":\"0x00000000\",\"insn\":\"0x00000000\",\"s3_old\":\"0x00000000\",\"s3_new\":\"0x00000000\","
              "\"call_target\":\"0x00000000\",\"frame\":0}\n\n");
    // Unlike callret_watch, this watch accepts lo without hi: hi becomes 0, which leaves the
    // window empty and unarmed.
    EXPECT_TRUE(contains(ask("s3_smear_watch", ",\"lo\":\"0x10\""), "\"armed\":false,\"lo\":\"0x00000010\",\"hi\":\"0x00000000\","));
}

TEST_F(DebugWatches, WatchpointsWordRingAndCrossCallProbe)
{
    EXPECT_EQ(ask("watch"), "{\"id\":1,\"ok\":false,\"error\":\"missing addr\"}\n");
    // Repeating one address is not merged: each request takes the next slot, so eight equal
    // requests fill the table.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ask("watch", ",\"addr\":\"0x80100000\""),
                  "{\"id\":1,\"ok\":true,\"slot\":" + std::to_string(i) + ",\"addr\":\"0x80100000\"}\n");
    EXPECT_EQ(ask("watch", ",\"addr\":\"0x80100004\""), "{\"id\":1,\"ok\":false,\"error\":\"all watchpoint slots full (max 8)\"}\n");
    EXPECT_EQ(ask("unwatch", ",\"addr\":\"0x80100000\""), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("watch", ",\"addr\":\"0x80100004\""), "{\"id\":1,\"ok\":true,\"slot\":0,\"addr\":\"0x80100004\"}\n")
        << "the first freed slot";
    EXPECT_EQ(ask("unwatch", ",\"addr\":\"0x80100008\""), "{\"id\":1,\"ok\":false,\"error\":\"watchpoint not found\"}\n");

    // The count is taken before the writes and compared as before + 2, so entries already in the
    // ring do not matter.
    const u64 before = g_d44_ring.sequence();
    // The first write fixes the old value that the second must report, whatever the word held
    // earlier.
    psx_write_word(0x80079D44, 0x11223344);
    psx_write_word(0x80079D44, 0x55667788);
    const std::string ring = ask("d44_ring");
    EXPECT_TRUE(contains(ring, "\"total\":" + std::to_string(before + 2) + ",")) << ring;
    EXPECT_TRUE(contains(ring, "\"old\":\"0x11223344\",\"new\":\"0x55667788\",")) << ring;

    EXPECT_EQ(ask("xprobe_arm", ",\"frame_trip\":5,\"stk_kb\":64,\"warmup\":2"),
              "{\"id\":1,\"ok\":true,\"frame_trip\":5,\"stk_kb\":64,\"warmup\":2}\n");
    EXPECT_EQ(ask("xprobe_watch", ",\"targets\":\"\""),
              "{\"id\":1,\"ok\":true,\"count\":0,\"watching\":[],\"note\":\"no targets watched - the xprobe watched dump will be "
              "empty regardless of what the game calls; pass targets=0x... to watch\"}\n");
    EXPECT_TRUE(contains(ask("xprobe_watch", ",\"targets\":\"0x80012000,0x80013000\""), "\"count\":2,\"watching\":[\"0x"));
    // rfind with position 0 can match at the start alone, so a result of 0 means the answer begins
    // with this text.
    EXPECT_EQ(ask("xprobe").rfind("{\"id\":1,\"ok\":true,\"xprobe\":{", 0), 0u);
    ask("xprobe_arm");
    // The empty list drops the two targets again, so the probe ends the test watching nothing.
    ask("xprobe_watch", ",\"targets\":\"\"");
}

} // namespace
