// PC probes, the cycle watch and the call-focus trace over a real loopback socket: the
// dispatcher's entries into translated functions count as probe hits and drive the watch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_probes.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/debug_client.h"
#include "tests/support/test_support.h"

namespace {

using namespace testbios;

// Arms probes and watches by command, enters a kernel function through the dispatcher, and reads
// back what was recorded. The fixture attaches the CPU context, installs the kernel and polls the
// server from a second thread, while the test thread both sends commands and runs the guest calls.
// Every round is arm, call, dump, clear, and the order matters because arming replaces earlier
// settings. Addresses are compared in physical form, so the function entered at 0x80003000 is
// reported as 0x00003000.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class DebugProbes : public MachineTest {
protected:
    // The CPU is attached and the kernel installed before the pump starts, so no command is served
    // while the machine is still being set up.
    void SetUp() override
    {
        MachineTest::SetUp();
        DebugServerConfig config;
        config.port = 0;
        config.run_dir = dir_.path().string();
        ASSERT_EQ(debug_server_start(config), 0);
        debug_server_get_status(nullptr, &port_, nullptr);
        debug_server_set_cpu(ctx);
        install_kernel();
        pumping_ = true;
        // Polls about once a millisecond, since ask keeps the test thread waiting until its reply
        // arrives.
        pump_ = std::thread([this] {
            while (pumping_) {
                g_machine_hooks.debug_server_poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    // Polling ends before the shutdown, and the CPU is detached last, so the server no longer
    // holds this fixture's context.
    void TearDown() override
    {
        pumping_ = false;
        pump_.join();
        debug_server_shutdown();
        debug_server_set_cpu(nullptr);
    }
    std::string ask(const std::string& cmd, const std::string& fields = "", int id = 1)
    {
        return debug_client::exchange(port_, debug_client::request(cmd, id, debug_server_token(), fields));
    }
    // The kernel's log service, entered through the dispatcher as a call from guest code.
    void call_log(u32 value)
    {
        ctx->gpr[4] = value;
        ctx->gpr[31] = 0;
        ctx->gpr[8] = value & 1;  // t0, which the probe samples
        psx_dispatch(ctx, 0x80000000 | kLogService);
    }
    test_support::TempDir dir_;
    int port_ = 0;
    std::atomic<bool> pumping_{false};
    std::thread pump_;
};

TEST_F(DebugProbes, ProbeArmingAndHitsOfADispatchedFunction)
{
    EXPECT_EQ(ask("pc_probe_arm"), "{\"id\":1,\"ok\":false,\"error\":\"pc_probe_arm needs pcs=... and/or vq_intro=1..5\"}\n");
    EXPECT_EQ(ask("pc_probe_dump"), "{\"id\":1,\"ok\":true,\"armed\":0,\"n_pcs\":0,\"sample_max\":32,\"samples_n\":0,\"slots\":[\n],\"samples\":[\n]}\n");
    EXPECT_EQ(ask("pc_probe_arm", ",\"vq_intro\":1"), "{\"id\":1,\"ok\":true,\"armed\":1,\"n_pcs\":9,\"sample_max\":32,\"vq_intro\":1}\n");
    // Address 0x80044580 is named twice, once by list 2 and once explicitly, and counts once,
    // leaving the list's 8.
    EXPECT_TRUE(contains(ask("pc_probe_arm", ",\"vq_intro\":2,\"pcs\":\"0x80044580\""), "\"n_pcs\":8,")) << "already in list 2";
    // A list number outside 1 to 5 falls back to list 1, recognisable by its 9 addresses.
    EXPECT_TRUE(contains(ask("pc_probe_arm", ",\"vq_intro\":7"), "\"n_pcs\":9,")) << "list 1";
    // The sample limit is held between 1 and 64; without "n" it is 32, as the first arming shows.
    EXPECT_TRUE(contains(ask("pc_probe_arm", ",\"vq_intro\":1,\"n\":0"), "\"sample_max\":1,"));
    EXPECT_TRUE(contains(ask("pc_probe_arm", ",\"vq_intro\":1,\"n\":100"), "\"sample_max\":64,"));

    // Writes the function's address in decimal, so the list accepts that as well as hexadecimal.
    // Of the three entries one remains, and it replaces the list armed before.
    const std::string pcs = ",\"pcs\":\"" + std::to_string(0x80000000u | kLogService) + " 0 0x80000000\",\"n\":2";
    EXPECT_EQ(ask("pc_probe_arm", pcs), "{\"id\":1,\"ok\":true,\"armed\":1,\"n_pcs\":1,\"sample_max\":2,\"vq_intro\":0}\n")
        << "0, and 0x80000000 (0 in 29 bits), are skipped";
    // The values 0, 1 and 2 give t0 = 0, 1 and 0, hence two zero hits and one non-zero. Counting
    // goes on after the sample limit: 3 hits but 2 samples.
    for (u32 v = 0; v < 3; ++v)
        call_log(v);
    const std::string dump = ask("pc_probe_dump");
    EXPECT_TRUE(contains(dump, "\"samples_n\":2,\"slots\":[\n{\"pc\":\"0x00003000\",\"count\":3,\"t0_zero\":2,\"t0_nonzero\":1,")) << dump;
    EXPECT_TRUE(contains(dump, "],\"samples\":[\n{\"pc\":\"0x00003000\",\"frame\":0,\"t0\":\"0x00000000\",")) << dump;
    EXPECT_EQ(ask("pc_probe_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("pc_probe_dump"), "\"armed\":0,\"n_pcs\":0,\"sample_max\":2,")) << "the limit stays";
}

TEST_F(DebugProbes, CycleWatchAndCallFocus)
{
    EXPECT_EQ(ask("cyc_watch"), "{\"id\":1,\"ok\":false,\"error\":\"cyc_watch requires pc\"}\n");
    // Without an end the watch covers a single address and stops after 16 hits by default. The
    // address is read as hexadecimal without a prefix.
    EXPECT_EQ(ask("cyc_watch", ",\"pc\":\"80010000\""),
              "{\"id\":1,\"ok\":true,\"anchor\":\"0x80010000\",\"anchor_phys\":\"0x00010000\",\"end\":\"0x00000000\","
              "\"end_phys\":\"0x00000000\",\"region\":0,\"max_hits\":16}\n");
    // 0xA0000000 is 0 as a physical address, so it counts as no end, although the text given was
    // not zero.
    EXPECT_TRUE(contains(ask("cyc_watch", ",\"pc\":\"80010000\",\"end\":\"0xA0000000\""), "\"region\":0,")) << "a point watch";
    // Allows two hits, one fewer than the calls that follow.
    EXPECT_TRUE(contains(ask("cyc_watch", ",\"pc\":\"0x80003000\",\"n\":2"), "\"max_hits\":2}"));
    for (u32 v = 0; v < 3; ++v)
        call_log(v);
    // The second hit disarms the watch, so the third call is not recorded and "armed" reads 0.
    const std::string hits = ask("cyc_watch_dump");
    EXPECT_TRUE(std::regex_search(hits, std::regex(R"re("armed":0,"max_hits":2,"hits":2,"entries":\[
\{"hit_index":0,"pc":"0x00003000","cycles":\d+\}
,\{"hit_index":1,"pc":"0x00003000","cycles":\d+\}
\]\})re")))
        << hits;
    EXPECT_EQ(ask("cyc_watch_clear"), "{\"id\":1,\"ok\":true}\n");
    // Clearing wipes addresses and hits but keeps the limit of 2, just as the probe keeps its
    // sample limit.
    EXPECT_TRUE(contains(ask("cyc_watch_dump"), "\"anchor\":\"0x00000000\",\"anchor_phys\":\"0x00000000\",\"end\":\"0x00000000\","
                                                "\"end_phys\":\"0x00000000\",\"region\":0,\"armed\":0,\"max_hits\":2,\"hits\":0,"));

    EXPECT_EQ(ask("call_focus_stats"), "{\"id\":1,\"ok\":true,\"total\":0,\"capacity\":1048576,\"oldest_seq\":0,\"newest_seq\":0}\n");
    // The trace is empty, so a lower bound of 50 is cut back to 0 instead of giving an error.
    EXPECT_EQ(ask("call_focus_dump", ",\"seq_lo\":\"50\""),
              "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"oldest\":0,\"seq_lo\":0,\"seq_hi\":0,\"entries\":[],\"emitted\":0}\n");
    EXPECT_EQ(ask("call_focus_reset"), "{\"id\":1,\"ok\":true}\n");
}

} // namespace
