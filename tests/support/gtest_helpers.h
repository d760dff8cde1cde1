// Helpers for GoogleTest programs: what a piece of code prints, and (under AddressSanitizer)
// the leak check of programs that drive a GL driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Runs f with standard output (or standard error) captured and returns what it printed.
template <class F>
std::string captured_stdout(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

template <class F>
std::string captured_stderr(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

#if defined(__SANITIZE_ADDRESS__)
namespace test_support {
// The leak check runs once every test is done, while the GL driver is still loaded (the
// program keeps its GL windows): at exit the driver unloads first, and what its own
// globals held would look lost. Included by a program's GL fixture, registered once.
class LeakCheckBeforeDriverUnload : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};
inline const auto* const g_leak_check_before_driver_unload =
    ::testing::AddGlobalTestEnvironment(new LeakCheckBeforeDriverUnload);
} // namespace test_support
#endif
