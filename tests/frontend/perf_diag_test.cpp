// The host frame's developer diagnostics: the switches and their warnings, the bench
// window, the stack profile's JSON in buffers of every size, and the post-load probe's
// stall report.
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/frontend_services.h"
#include "frontend/perf_diag.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/gpu/gpu.h"
#include "tests/frontend/host_frame_rig.h"

namespace {

class PerfDiag : public HostFrameTest {
protected:
    void TearDown() override
    {
        for (const char* name : {"PSX_RUNTIME_PERF_DIAG", "PSX_RUNTIME_PERF_DIAG_MS", "PSX_BENCH_WINDOW",
                                 "PSX_POST_LOAD_PROBE"})
            unsetenv(name);
        HostFrameTest::TearDown();
    }
    // The first host frame reads the switches.
    std::string first_frame_with(const char* ms, const char* bench, std::string* err)
    {
        setenv("PSX_RUNTIME_PERF_DIAG", "1", 1);
        if (ms)
            setenv("PSX_RUNTIME_PERF_DIAG_MS", ms, 1);
        if (bench)
            setenv("PSX_BENCH_WINDOW", bench, 1);
        perf_diag_reset();
        testing::internal::CaptureStderr();
        std::string out = captured_stdout([] { runtime_perf_frame_start(); });
        *err = testing::internal::GetCapturedStderr();
        return out;
    }
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(PerfDiag, SwitchesAreCheckedAndBadValuesReported)
{
    struct Case {
        const char* ms;
        const char* bench;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {nullptr, nullptr, "durezavor: runtime perf diagnostics enabled: interval=5000 ms\n", ""},
        {"100", nullptr, "durezavor: runtime perf diagnostics enabled: interval=250 ms\n", ""},
        {"9999999", nullptr, "durezavor: runtime perf diagnostics enabled: interval=600000 ms\n", ""},
        {"abc", nullptr, "durezavor: runtime perf diagnostics enabled: interval=5000 ms\n",
         "durezavor: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='abc'\n"},
        {"500ms", nullptr, "durezavor: runtime perf diagnostics enabled: interval=5000 ms\n",
         "durezavor: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='500ms'\n"},
        {nullptr, "10:20", "durezavor: runtime perf diagnostics enabled: interval=5000 ms, bench=10:20\n", ""},
        {nullptr, "0:20", "durezavor: runtime perf diagnostics enabled: interval=5000 ms\n",
         "durezavor: ignoring invalid PSX_BENCH_WINDOW='0:20' (expected start:end, start >= 1, end > start)\n"},
        {nullptr, "20:20", "durezavor: runtime perf diagnostics enabled: interval=5000 ms\n",
         "durezavor: ignoring invalid PSX_BENCH_WINDOW='20:20' (expected start:end, start >= 1, end > start)\n"},
        {nullptr, "10:", "durezavor: runtime perf diagnostics enabled: interval=5000 ms\n",
         "durezavor: ignoring invalid PSX_BENCH_WINDOW='10:' (expected start:end, start >= 1, end > start)\n"},
        {nullptr, "10", "durezavor: runtime perf diagnostics enabled: interval=5000 ms\n",
         "durezavor: ignoring invalid PSX_BENCH_WINDOW='10' (expected start:end, start >= 1, end > start)\n"},
    };
    for (const Case& c : cases) {
        unsetenv("PSX_RUNTIME_PERF_DIAG_MS");
        unsetenv("PSX_BENCH_WINDOW");
        std::string err;
        EXPECT_EQ(first_frame_with(c.ms, c.bench, &err), c.out);
        EXPECT_EQ(err, c.err);
    }
    // Off: nothing is read or said.
    unsetenv("PSX_RUNTIME_PERF_DIAG");
    perf_diag_reset();
    EXPECT_EQ(captured_stdout([] { runtime_perf_frame_start(); }), "");
    EXPECT_FALSE(g_runtime_perf.enabled);
}

TEST_F(PerfDiag, BenchWindowReportsTheFramesBetweenItsEnds)
{
    std::string err;
    first_frame_with(nullptr, "3:7", &err);
    open_window(640, 480);
    set_display(240);
    std::string out = captured_stdout([&] {
        for (int i = 0; i < 10; ++i)
            frame();
    });
    ASSERT_EQ(count(out, "[BENCH] "), 1u) << out;
    EXPECT_NE(out.find("[BENCH] window=3:7 frames=4 wall_ms="), std::string::npos) << out;
    EXPECT_NE(out.find(" capture_last_dispatch_delta=0\n"), std::string::npos);
}

TEST_F(PerfDiag, StackProfileJsonNeverOverrunsItsBuffer)
{
    for (int i = 0; i < 3; ++i) {
        s_frame_count = uint64_t(i) * 128;
        stack_profile_sample(&i);
    }
    char big[4096];
    const int n = stack_profile_json(big, sizeof big);
    const std::string full(big);
    ASSERT_EQ(size_t(n), full.size());
    EXPECT_NE(full.find("\"stride\":128,\"count\":3,\"samples\":[{\"f\":0,\"kb\":"), std::string::npos);
    EXPECT_NE(full.find("},{\"f\":256,\"kb\":"), std::string::npos);
    EXPECT_EQ(full.substr(full.size() - 2), "]}");
    EXPECT_GT(g_stack_used_max_kb, 0u) << "the test runs on the thread's own stack";

    // Every smaller buffer: nothing past its end; what fits is a whole document with
    // fewer samples (they stop once 48 bytes or fewer remain), else a cut one.
    for (size_t size = 0; size < full.size() + 2; ++size) {
        std::vector<char> buffer(size + 16, '#');
        const int r = stack_profile_json(buffer.data(), size);
        for (size_t i = size; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '#') << "written past " << size;
        if (size == 0)
            continue;
        const std::string got(buffer.data());
        ASSERT_LT(got.size(), size);
        if (size_t(r) < size) {
            EXPECT_EQ(got.size(), size_t(r));
            EXPECT_EQ(got.substr(got.size() - 2), "]}") << size;
        }
        if (size < 80) {
            EXPECT_EQ(got.find("{\"f\":0,"), std::string::npos) << size;
        }
    }
}

TEST_F(PerfDiag, PostLoadProbeReportsStallsAndEnds)
{
    setenv("PSX_POST_LOAD_PROBE", "1", 1);
    std::string err = captured_stderr([] { post_load_probe_arm_from_env(); });
    EXPECT_EQ(err, "savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n");
    EXPECT_EQ(post_load_probe_remaining(), 300);
    EXPECT_EQ(g_plp_cycle_diag, 1);

    // 40 blanks with GPU commands, then 5 without (a stall), then commands again.
    err = captured_stderr([] {
        for (int i = 1; i <= 45; ++i) {
            if (i <= 40 || i > 45)
                gpu_write_gp0(0);
            post_load_probe_on_vblank(0, 1);
        }
        gpu_write_gp0(0);
        post_load_probe_on_vblank(0, 1);
    });
    // Lines for indexes 1-32, then 45 (divisible by 15) and the stall blanks 41-45.
    EXPECT_EQ(count(err, "post_load_probe #"), 32u + 5u);
    EXPECT_NE(err.find("post_load_probe #41: "), std::string::npos);
    EXPECT_EQ(err.find("post_load_probe #40: "), std::string::npos);
    EXPECT_NE(err.find("post_load_probe STALL_END at #46 after 5 vblanks"), std::string::npos);
    EXPECT_NE(err.find("post_load_probe stall_pcs (end): 0x00000000\u00d710\n"), std::string::npos) << err;
    EXPECT_NE(err.find("post_load_probe live_pcs (end): 0x00000000\u00d75\n"), std::string::npos);
    EXPECT_NE(err.find(" gp0=0 "), std::string::npos);

    err = captured_stderr([] {
        while (post_load_probe_remaining() > 0)
            post_load_probe_on_vblank(1, 0);
    });
    EXPECT_NE(err.find("post_load_probe #300: "), std::string::npos);
    EXPECT_NE(err.find("post_load_probe live_pcs (done-still-stalled)"), std::string::npos);
    EXPECT_NE(err.find("post_load_probe DONE: n=300 "), std::string::npos);
    EXPECT_EQ(g_plp_cycle_diag, 0);

    // Off: a load arms nothing.
    unsetenv("PSX_POST_LOAD_PROBE");
    post_load_probe_arm_from_env();
    EXPECT_EQ(post_load_probe_remaining(), 0);
}
