// The I/O register traces over a real loopback socket: the bus's register reads and
// writes reach the recorders once the server runs.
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

// Performs bus reads and writes from the test thread and then asks the debug server what its two
// register traces kept. Reads are recorded when their address lies in an armed range, while writes
// go to a separate trace with its own clear command. ServedMachine supplies the running server,
// the CPU context and ask. The order of accesses matters, because entries carry sequence numbers
// and the register values of that moment.
class DebugIo : public ServedMachine {};

TEST_F(DebugIo, RegisterReadsInTheWatchedRangesAndEveryWrite)
{
    EXPECT_EQ(ask("rtrace_ranges"), "{\"id\":1,\"ok\":true,\"count\":2,\"ranges\":[\n"
                                    "{\"slot\":0,\"lo\":\"0x1F801800\",\"hi\":\"0x1F801804\"}\n,\n"
                                    "{\"slot\":1,\"lo\":\"0x1F801070\",\"hi\":\"0x1F801078\"}\n]}\n");
    EXPECT_EQ(ask("rtrace_stats"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"capacity\":262144,\"oldest_seq\":0,\"newest_seq\":0,\"ranges\":2}\n");
    // Register 31 is the return address. It and the interrupt mask are set before the reads,
    // because entries store both as they stand at the access.
    ctx->gpr[31] = 0x80012345;
    i_mask = 0x5;
    psx_read_word(0x1F801070);  // interrupt status: watched
    psx_read_word(0xBF801074);  // interrupt mask, through the uncached segment: watched
    psx_read_word(0x1F801814);  // GPU status: not watched
    psx_write_word(0x1F801074, 0x9);
    // Two of the three reads count; the GPU status read and the mask write do not enter this
    // trace.
    EXPECT_TRUE(contains(ask("rtrace_stats"), "\"total\":2,"));
    // The entry still shows mask 0x5, although the mask was written with 0x9 before the dump.
    const std::string istat = ask("rtrace_dump", ",\"addr\":\"0x1F801070\"");
    EXPECT_TRUE(std::regex_search(istat, std::regex(R"("entries":\[\{"seq":0,"addr":"0x1F801070","val":"0x[0-9A-F]{8}",.*"ra":"0x80012345",.*"i_mask":"0x00000005","frame":\d+,"w":4\}\],"emitted":1\})")))
        << istat;
    EXPECT_TRUE(contains(ask("rtrace_dump", ",\"addr\":\"0x9F801070\""), "\"emitted\":0}")) << "the filter is not masked";
    const std::string writes = ask("mmio_dump", ",\"count\":0,\"newest\":1");
    EXPECT_TRUE(contains(writes, "\"addr\":\"0x1F801074\",\"val\":\"0x00000009\",")) << writes;
    EXPECT_TRUE(contains(writes, "\"emitted\":1}")) << "count 0 is 1";
    EXPECT_EQ(ask("mmio_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("rtrace_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("mmio_dump"), "\"total\":0,\"available\":0,\"entries\":[],\"emitted\":0}"));

    // Two ranges are armed from the start, so these six fill slots 2 to 7. Identical ranges are
    // not merged: each takes a slot of its own.
    for (u32 i = 0; i < 6; ++i)
        EXPECT_TRUE(contains(ask("rtrace_arm", ",\"lo\":\"0x1F801100\",\"hi\":\"0x1F801110\""), "\"slot\":" + std::to_string(2 + i) + ","));
    // With all eight slots taken, the full table is reported even though the request names no
    // range.
    EXPECT_EQ(ask("rtrace_arm"), "{\"id\":1,\"ok\":false,\"error\":\"max ranges reached\"}\n");
    // A negative offset is raised to 0.
    EXPECT_EQ(ask("record_reads_dump", ",\"offset\":-5"),
              "{\"id\":1,\"ok\":true,\"frame\":-1,\"total\":0,\"offset\":0,\"entries\":[]}\n\n");
}

} // namespace
