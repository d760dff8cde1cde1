// Boot timing, switched on for this executable by PSX_LAUNCHER_BOOT_TIMING: one line per
// mark on standard error, with the time since the previous mark and since the first.
#include <gtest/gtest.h>

#include <regex>

#include "launcher/launcher_ng_capi.h"

namespace {

TEST(BootTiming, EachMarkPrintsTheStepAndTheTotal)
{
    testing::internal::CaptureStderr();
    launcher_boot_timing_mark("host:main_enter");
    launcher_boot_timing_mark(nullptr);
    launcher_boot_timing_mark("");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::regex line(R"(\[boot-timing\] \+ *[0-9]+\.[0-9] ms  total  *[0-9]+\.[0-9] ms  (\S+)\n)");
    std::vector<std::string> tags;
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it)
        tags.push_back((*it)[1]);
    EXPECT_EQ(tags, (std::vector<std::string>{"host:main_enter", "?", "?"})) << err;
    EXPECT_NE(err.find("[boot-timing] +    0.0 ms  total     0.0 ms  host:main_enter\n"), std::string::npos) << err;
}

} // namespace
