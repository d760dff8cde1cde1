// The drive's log switches, on from the start of the process (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>

#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "tests/runtime/cdrom/cdrom_fixture.h"
#include "tests/runtime/cdrom/cdrom_rig.h"

using namespace cdrig;

namespace {

TEST(CdromSwitches, DmaWordsAreTracedAndReadStartsLogged)
{
    boot(cdrom_test::cdrom_images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETLOC, {0x00, 0x02, 0x07}).irq, CD_INT_ACKNOWLEDGE);
    // Two vertical blanks after boot and 1234 cycles more.
    run_until(kBootCycle + 2 * kVblank + 1234);
    testing::internal::CaptureStderr();
    send(CD_CMD_READN);
    const std::string log = testing::internal::GetCapturedStderr();
    // The fields follow from the setup: csv is the 1234 cycles since the last vertical blank, rd0
    // the undivided double-speed start delay, and lba=7 comes from 00:02:07, which is frame 157
    // minus 150.
    EXPECT_NE(log.find("durezavor: rb cd-bisect ReadN-arm cyc=" + std::to_string(kBootCycle + 2 * kVblank + 1234) +
                       " csv=1234 rd0=451584 mode=80 div=1 cmd=06 lba=7 seek=00:02:07 irq_f=00 present_d=0\n"),
              std::string::npos)
        << log;
    take();
    ASSERT_TRUE(wait_irq(1000000));
    request_data(true);
    // With a null pointer the call only returns the running total. Entries live in a ring of
    // 65536, so totals are masked with 0xFFFF to index it.
    const u64 before = cdrom_debug_get_trace(nullptr);
    const auto words = dma_sector();
    ASSERT_EQ(words.size(), 2048u);
    const CdromTraceEntry* trace = nullptr;
    const u64 after = cdrom_debug_get_trace(&trace);
    int dma = 0;
    for (u64 i = before; i < after; ++i)
        if (trace[i & 0xFFFF].kind == 'D')
            ++dma;
    // One entry per 32-bit word: 2048 / 4 = 512.
    EXPECT_EQ(dma, 512);
    const CdromTraceEntry& last = trace[(after - 1) & 0xFFFF];
    EXPECT_EQ(last.w, 4);
    // The last traced word is built from the sector's final four bytes, lowest byte first.
    EXPECT_EQ(last.val, u32(words[2044]) | u32(words[2045]) << 8 | u32(words[2046]) << 16 | u32(words[2047]) << 24);
}

} // namespace
