// The exit trace's JSON: the final registers, the function-trace tail and the stack words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "frontend/exit_trace.h"
#include "frontend/startup.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/traps.h"

namespace {

uint64_t s_seq = 0;
uint64_t fake_seq()
{
    return s_seq;
}
FnTraceEntry fake_entry(uint64_t index)
{
    uint32_t i = uint32_t(index);
    return FnTraceEntry{i + 1, 0x80010000 + 4 * i, 0x80020000 + i, 0xA0 + i, 0xB0 + i, 0x801FFF00 - i};
}
u32 fake_read(u32 address)
{
    return address ^ 0xFFFF0000;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

CPUState context()
{
    CPUState ctx{};
    ctx.pc = 0;
    ctx.gpr[kRegRa] = 0x80012340;
    ctx.gpr[kRegSp] = 0x801FFF02;
    ctx.read_word = fake_read;
    return ctx;
}

} // namespace

TEST(ExitTrace, LayoutForAShortTrace)
{
    s_seq = 5;
    CPUState ctx = context();
    std::vector<std::string> l = lines_of(exit_trace_json(ctx, {fake_seq, fake_entry}));
    ASSERT_EQ(l.size(), 6u + 5u + 2u + 40u + 2u);
    EXPECT_EQ(l[0], "{");
    EXPECT_EQ(l[1], "  \"final_pc\": \"0x00000000\",");
    EXPECT_EQ(l[2], "  \"final_ra\": \"0x80012340\",");
    EXPECT_EQ(l[3], "  \"final_sp\": \"0x801FFF02\",");
    EXPECT_EQ(l[4], "  \"fntrace_seq\": 5,");
    EXPECT_EQ(l[5], "  \"tail\": [");
    EXPECT_EQ(l[6], "    {\"seq\":0,\"frame\":1,\"target\":\"0x80010000\",\"ra\":\"0x80020000\",\"sp\":\"0x801FFF00\","
                    "\"a0\":\"0x000000A0\",\"a1\":\"0x000000B0\"},");
    EXPECT_EQ(l[10], "    {\"seq\":4,\"frame\":5,\"target\":\"0x80010010\",\"ra\":\"0x80020004\",\"sp\":\"0x801FFEFC\","
                     "\"a0\":\"0x000000A4\",\"a1\":\"0x000000B4\"}");
    EXPECT_EQ(l[11], "  ],");
    EXPECT_EQ(l[12], "  \"stack\": [");
    // base = (sp - 64) rounded down to a word.
    EXPECT_EQ(l[13], "    {\"addr\":\"0x801FFEC0\",\"val\":\"0x7FE0FEC0\"},");
    EXPECT_EQ(l[52], "    {\"addr\":\"0x801FFF5C\",\"val\":\"0x7FE0FF5C\"}");
    EXPECT_EQ(l[53], "  ]");
    EXPECT_EQ(l[54], "}");
}

TEST(ExitTrace, LongTraceKeepsTheLast128AndAnEmptyOneNone)
{
    s_seq = 1000;
    CPUState ctx = context();
    std::vector<std::string> l = lines_of(exit_trace_json(ctx, {fake_seq, fake_entry}));
    ASSERT_EQ(l.size(), 6u + 128u + 2u + 40u + 2u);
    EXPECT_EQ(l[6].rfind("    {\"seq\":872,", 0), 0u) << l[6];
    EXPECT_EQ(l[6 + 127].rfind("    {\"seq\":999,", 0), 0u) << l[6 + 127];
    EXPECT_EQ(l[6 + 127].back(), '}');
    s_seq = 0;
    l = lines_of(exit_trace_json(ctx, {fake_seq, fake_entry}));
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[5], "  \"tail\": [");
    EXPECT_EQ(l[6], "  ],");
}

// The run's last line. A transfer nothing could run, let pass with the fail-fast switch off,
// makes the run a failure: it is not reported as completed (the switch is read once per
// process, so each case runs in a fresh copy of the test program).
TEST(RunEnd, ATransferNothingCouldRunIsAStoppedRunNotACompletedOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH", "0", 1);
    EXPECT_EXIT(
        {
            static CPUState ctx;
            cpu_state_setup(&ctx);
            psx_unknown_dispatch(&ctx, 0x80020000, 0x00020000);  // RAM of zeros: no stub to follow
            std::exit(report_run_end(0) == 1 ? 7 : 0);
        },
        ::testing::ExitedWithCode(7),
        "durezavor runtime: execution stopped: 1 transfer\\(s\\) nothing could run, the last to 0x80020000");
    unsetenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH");
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            const int status = report_run_end(0);
            const std::string out = testing::internal::GetCapturedStdout();
            std::exit(status == 0 && out == "durezavor runtime: execution completed, PC=0x00000000\n" ? 7 : 0);
        },
        ::testing::ExitedWithCode(7), "");
}
