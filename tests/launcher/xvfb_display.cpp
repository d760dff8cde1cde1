#include "tests/launcher/xvfb_display.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "runtime/platform/host_process.h"

namespace launcher_test {

namespace {

HostProcess* s_server = nullptr;
bool s_ready = false;

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Test programs start their servers at the same time: each tries display numbers
        // of its own (from its process id) until one is free. -displayfd 1 makes the
        // server write the number to us once it accepts connections.
        const int first = 200 + int(getpid() % 400) * 2;
        for (int display = first; display < first + 40 && !s_ready; ++display) {
            delete s_server;
            s_server = new HostProcess;
            HostProcessSpec spec;
            spec.argv = {"Xvfb", ":" + std::to_string(display), "-displayfd", "1", "-screen", "0", "1600x1200x24",
                         "-nolisten", "tcp", "-noreset"};
            spec.env = host_environment_with({});
            std::string error;
            if (!s_server->start(spec, &error)) {
                ADD_FAILURE() << "Xvfb: " << error;
                return;
            }
            std::string number;
            char buf[256];
            while (number.find('\n') == std::string::npos && s_server->output_ready(10000)) {
                const long n = s_server->read_output(buf, sizeof buf);
                if (n <= 0)
                    break;
                number.append(buf, size_t(n));
            }
            if (number != std::to_string(display) + "\n") {
                s_server->kill_group(SIGKILL);
                s_server->wait();
                continue; // the display was taken (the server ended with a message)
            }
            setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            s_ready = true;
        }
        if (!s_ready)
            ADD_FAILURE() << "no display could be started";
    }
    void TearDown() override
    {
        if (s_server) {
            s_server->kill_group(SIGTERM);
            s_server->wait();
            delete s_server;
            s_server = nullptr;
        }
    }
};

const auto* s_env = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

bool xvfb_ready()
{
    return s_ready;
}

} // namespace launcher_test
