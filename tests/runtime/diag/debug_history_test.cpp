// The debug server's dispatch, function-trace, history and profiling commands over a real
// loopback socket, with the stores they read filled as their recorders would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/debug_server/debug_history.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/debug_client.h"
#include "tests/support/test_support.h"

namespace {

// Checks debug-server replies by exact text, pattern or fragment, so a changed field name, field
// order or trailing line feed can fail a test. The parser test calls its function directly; the
// others use a fixture that starts the server, polls it from a second thread and asks from the
// test thread. Where a command reads a store, the test fills it by hand first: the dispatch set,
// the frame count, or the function-entry ring together with its counter. The phase sampler is
// steered through a clock the test sets, so second boundaries fall where the test wants them.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(DebugFnFilter, ParsesTwoNumbersAroundOneSeparator)
{
    // The base follows C rules: "010" is octal 8 and "0x10" is 16. Colon, comma, semicolon and
    // hyphen all separate, with blanks or tabs allowed around the comma, but a blank alone does
    // not. The low bound must be strictly below the high one, so "5:5" fails as "6:5" does.
    struct Case {
        const char* text;
        bool ok;
        u32 lo, hi;
    } cases[] = {
        {"0x80010000:0x80020000", true, 0x80010000, 0x80020000},
        {"100 ,\t200", true, 100, 200},
        {"010-0x10", true, 8, 16},
        {"5;6", true, 5, 6},
        {"6:5", false, 0, 0},
        {"5:5", false, 0, 0},
        {"5 6", false, 0, 0},
        {"5:", false, 0, 0},
        {"", false, 0, 0},
        {nullptr, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh filter for each case, so that active still being 0 after a refused text shows
        // the parser did not switch it on.
        FnFilter f;
        EXPECT_EQ(debug_fn_filter_parse(c.text, &f), c.ok) << (c.text ? c.text : "(null)");
        if (c.ok) {
            EXPECT_EQ(f.lo, c.lo);
            EXPECT_EQ(f.hi, c.hi);
            EXPECT_EQ(f.active, 1);
        } else {
            EXPECT_EQ(f.active, 0) << "left untouched";
        }
    }
}

// Milliseconds the phase clock reports. Time stands still until a test assigns a new value, which
// makes the sampled second predictable.
u64 s_test_ms = 0;
u64 test_clock()
{
    return s_test_ms;
}

class DebugHistory : public MachineTest {
protected:
    // Clock and environment must be in place before the server starts, because the filter is taken
    // from the variable at start.
    void SetUp() override
    {
        MachineTest::SetUp();
        // The middle of second 5, so that adding 1000 lands in the middle of second 6.
        s_test_ms = 5500;
        debug_phase_set_clock_for_test(test_clock);
        setenv("PSX_FN_FILTER", "0x1000-0x2000", 1);
        DebugServerConfig config;
        // Port 0 lets the system pick a free port; the status call below reads back which one it
        // was, and ask connects to it.
        config.port = 0;
        config.run_dir = dir_.path().string();
        ASSERT_EQ(debug_server_start(config), 0);
        // The environment belongs to the whole process, so the variable is removed once the start
        // has read it and later tests do not inherit the filter.
        unsetenv("PSX_FN_FILTER");
        debug_server_get_status(nullptr, &port_, nullptr);
        pumping_ = true;
        // The server answers when its poll hook is called. The test thread is busy waiting for the
        // reply inside ask, so a second thread has to do the polling.
        pump_ = std::thread([this] {
            while (pumping_) {
                g_machine_hooks.debug_server_poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void TearDown() override
    {
        // The pump is stopped and joined before the shutdown, so no poll runs while the server
        // closes. The real clock comes back last, once the server is down.
        pumping_ = false;
        pump_.join();
        debug_server_shutdown();
        debug_phase_set_clock_for_test(nullptr);
    }
    // Sends one command with the server's token and returns the raw reply text. The fields are
    // spliced into the request, so callers here write their own leading comma; the default id is
    // why the expected replies begin with "id":1.
    std::string ask(const std::string& cmd, const std::string& fields = "", int id = 1)
    {
        return debug_client::exchange(port_, debug_client::request(cmd, id, debug_server_token(), fields));
    }
    test_support::TempDir dir_;
    int port_ = 0;
    std::atomic<bool> pumping_{false};
    std::thread pump_;
};

TEST_F(DebugHistory, DispatchAnswersAndFixedEmptyStores)
{
    // The counters can be non-zero by now, so their digits are matched as a pattern while names
    // and order stay fixed.
    EXPECT_TRUE(std::regex_match(ask("dispatch_stats"), std::regex(R"(\{"id":1,"ok":true,"static_hits":\d+,"miss_total":\d+,"miss_unique":\d+\}\n)")));
    // A missing address, address 0 and an address that was not added all answer "not found" rather
    // than an error.
    for (const char* fields : {"", ",\"addr\":\"0\"", ",\"addr\":\"0x80010000\""})
        EXPECT_TRUE(contains(ask("dispatch_check", fields), "\"found\":false,\"total\":0}\n")) << fields;
    // Adding an address turns "found" to true but leaves "total" at 0, so "total" is not the size
    // of this set.
    debug_dispatch_set_add(0x80010000);
    EXPECT_EQ(ask("dispatch_check", ",\"addr\":\"0x80010000\""),
              "{\"id\":1,\"ok\":true,\"addr\":\"0x80010000\",\"found\":true,\"total\":0}\n\n");
    EXPECT_EQ(ask("dispatch_tail", ",\"count\":\"5\""), "{\"id\":1,\"ok\":true,\"total\":0,\"count\":0,\"addrs\":[\n]}\n\n");
    EXPECT_EQ(ask("chain_trace", ",\"count\":3"), "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[\n]}\n");
    EXPECT_EQ(ask("synth_recurse"), "") << "closes without any reply text";
    EXPECT_EQ(ask("history"), "{\"id\":1,\"ok\":true,\"count\":0,\"oldest\":0,\"newest\":0}\n");
    EXPECT_EQ(ask("first_failure"), "{\"id\":1,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}\n");
    // With no frame recorded, cur_frame reads 4294967295, which is -1 held in an unsigned 32-bit
    // field.
    EXPECT_EQ(ask("ce_profile"),
              "{\"id\":1,\"ok\":true,\"ce\":{\"cur_frame\":4294967295,\"cur_entries\":0,\"cur_max_kb\":0,\"trip\":{\"frame\":0,"
              "\"kb\":0,\"base\":\"0x0\",\"dealloc\":\"0x0\",\"sp\":\"0x0\"},\"frames\":[]}}\n");
    EXPECT_EQ(ask("stack_profile").rfind("{\"id\":1,\"ok\":true,\"sp\":", 0), 0u);
    EXPECT_TRUE(std::regex_match(ask("a0_history"), std::regex(R"(\{"id":1,"ok":true,"count":\d+,"uploads":\[.*\]\}\n)")));
    EXPECT_TRUE(std::regex_match(ask("c0_history"), std::regex(R"(\{"id":1,"ok":true,"count":\d+,"reads":\[.*\]\}\n)")));

    // Frame 0 leaves capture running although the current frame, 5, is already past it. Frame 5
    // freezes at once, so reaching the frame is enough.
    s_frame_count = 5;
    EXPECT_EQ(ask("capture_freeze", ",\"frame\":0"), "{\"id\":1,\"ok\":true,\"freeze_frame\":0,\"cur_frame\":5,\"frozen\":0}\n");
    EXPECT_EQ(ask("capture_freeze", ",\"frame\":5"), "{\"id\":1,\"ok\":true,\"freeze_frame\":5,\"cur_frame\":5,\"frozen\":1}\n");
    EXPECT_EQ(ask("capture_freeze"), "{\"id\":1,\"ok\":true,\"freeze_frame\":5,\"cur_frame\":5,\"frozen\":1}\n") << "-1 keeps it";
    // The frame count is global; it goes back to 0 for whatever runs next.
    s_frame_count = 0;

    EXPECT_TRUE(std::regex_match(ask("hle_dump"), std::regex(R"(\{"id":1,"ok":true,"backend":"[^"]+","boot_skip":\d,"boot_turbo_active":\d,"total":\d+\}\n\n)")));
    EXPECT_TRUE(std::regex_search(ask("hle_dump", ",\"tail\":10"), std::regex(R"("start":\d+,"entries":\[.*\],"truncated":0\}\n\n$)")));
}

TEST_F(DebugHistory, FunctionRingsAndTheirFilter)
{
    // Brings the counters to zero first, since the statistics below are compared as exact text.
    EXPECT_EQ(ask("fn_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("fn_stats"),
              "{\"id\":1,\"ok\":true,\"entry_total\":0,\"exit_total\":0,\"stack_top\":0,\"unmatched_returns\":0,"
              "\"stack_overflows\":0,\"tail_calls\":0,\"entry_capacity\":262144,\"exit_capacity\":262144,"
              "\"filter_lo\":\"0x00001000\",\"filter_hi\":\"0x00002000\",\"active\":1,\"direct_seen\":0,\"direct_no_cpu\":0,"
              "\"direct_filtered\":0}\n\n")
        << "the filter came from PSX_FN_FILTER at start";
    EXPECT_EQ(ask("fn_disable"), "{\"id\":1,\"ok\":true,\"active\":0}\n\n");
    // Addresses here are hexadecimal even without a prefix, unlike in the filter text, where "100"
    // is decimal. Setting a filter also switches tracing on again after fn_disable.
    EXPECT_EQ(ask("fn_filter", ",\"lo\":\"80010000\",\"hi\":\"0x80020000\""),
              "{\"id\":1,\"ok\":true,\"lo\":\"0x80010000\",\"hi\":\"0x80020000\",\"active\":1}\n\n");
    EXPECT_EQ(ask("fn_entry_dump"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"seq_lo\":0,\"seq_hi\":0,\"entries\":[],\"emitted\":0}\n");
    EXPECT_EQ(ask("fn_exit_dump"),
              "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"seq_lo\":0,\"seq_hi\":0,\"entries\":[],\"emitted\":0}\n");

    // 300 entries as the entry recorder would write them.
    FnEntryRecord* ring = debug_fn_entry_ring();
    ASSERT_NE(ring, nullptr) << "allocated by the start";
    // Entry i has sequence number i, a return address ending in i, and one of three functions 4
    // bytes apart chosen by i % 3. The closing 1 and 7 come back as depth and frame.
    for (u32 i = 0; i < 300; ++i)
        ring[i] = FnEntryRecord{i, 0, 0x80010000 + 4 * (i % 3), 0x80000000 + i, i, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7};
    // Writing the ring directly bypasses the recorder, so the total has to be set by hand; the
    // commands use it to tell how many entries exist.
    debug_fn_counters().entry_total = 300;
    // The request for 1000 is cut to 256, so the tail starts at 300 - 256 = 44. Since 44 % 3 is 2,
    // its function is 0x80010008, and its return address ends in 0x2C, which is 44.
    const std::string tail = ask("fn_entry_tail", ",\"count\":1000");
    EXPECT_TRUE(contains(tail, "{\"id\":1,\"ok\":true,\"total\":300,\"entries\":[{\"seq\":44,\"func\":\"0x80010008\",\"ra\":\"0x8000002C\",")) << tail.substr(0, 200);
    EXPECT_TRUE(contains(tail, "\"emitted\":256}\n")) << "at most 256";
    // Sequence bounds are decimal unless prefixed, so the window is 10 to 20, while address bounds
    // are hexadecimal. The upper address is exclusive: 11, 14 and 17 carry 0x80010008 and stay
    // out.
    const std::string dump = ask("fn_entry_dump", ",\"seq_lo\":\"10\",\"seq_hi\":\"0x14\",\"addr_lo\":\"80010004\",\"addr_hi\":\"80010008\"");
    EXPECT_TRUE(contains(dump, "\"total\":300,\"oldest\":0,\"seq_lo\":10,\"seq_hi\":20,\"entries\":[{\"seq\":10,\"func\":\"0x80010004\"")) << dump;
    EXPECT_TRUE(contains(dump, "\"depth\":1,\"frame\":7,\"exit_seq\":0}")) << dump;
    EXPECT_TRUE(contains(dump, "\"emitted\":4}")) << "10, 13, 16 and 19 lie in both windows: " << dump;

    // The freeze check's histogram reads the same ring.
    const std::string freeze = ask("freeze_check", ",\"window\":6");
    EXPECT_TRUE(contains(freeze, "\"fn_entry_total\":300,")) << freeze;
    EXPECT_TRUE(contains(freeze, "\"recent_func_min\":\"0x80010000\",\"recent_func_max\":\"0x80010008\",\"recent_total\":6,")) << freeze;
    EXPECT_TRUE(contains(freeze, "\"hist\":[{\"func\":\"0x80010000\",\"count\":2},{\"func\":\"0x80010004\",\"count\":2},"
                                 "{\"func\":\"0x80010008\",\"count\":2}]}"))
        << freeze;
    EXPECT_EQ(ask("fn_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("fn_entry_tail"), "\"total\":0,\"entries\":[],\"emitted\":0}"));
}

TEST_F(DebugHistory, PhaseSamplerProfilesAndHotTables)
{
    // The sampler thread samples into second 5 while the clock stands there; the profile
    // counts only whole seconds before the current one.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Moving the clock to second 6 completes second 5, which a window of 1 then covers.
    s_test_ms = 6500;
    const std::string profile = ask("phase_profile", ",\"window\":1");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(profile, m, std::regex(R"("window_s":1,"samples":(\d+),)"))) << profile;
    // The bound is far below the roughly 60 samples expected, so a slow or busy host does not fail
    // the test.
    EXPECT_GT(std::stoul(m[1]), 5u) << "about one sample per millisecond";
    EXPECT_TRUE(contains(profile, "\"interp_samples\":0,\"interp_share\":0.0000,")) << "nothing ran: " << profile;
    EXPECT_TRUE(contains(profile, "\"other_samples\":" + std::string(m[1]) + ",\"other_share\":1.0000,")) << profile;
    // The window is limited to 1 to 62 seconds, and the reply reports the value used.
    EXPECT_TRUE(contains(ask("phase_profile", ",\"window\":100"), "\"window_s\":62,"));
    EXPECT_TRUE(contains(ask("phase_profile", ",\"window\":0"), "\"window_s\":1,"));

    // The letter "s" selects the static table; an unknown letter or none at all falls back to
    // native.
    EXPECT_TRUE(std::regex_match(ask("phase_hot", ",\"set\":\"s\""), std::regex(R"(\{"id":1,"ok":true,"set":"static","phase_samples_total":\d+,"hash_drops":\d+,"top":\[.*\]\}\n)")));
    EXPECT_TRUE(contains(ask("phase_hot", ",\"set\":\"x\""), "\"set\":\"native\","));
    EXPECT_TRUE(contains(ask("phase_hot"), "\"set\":\"native\","));
}

} // namespace
