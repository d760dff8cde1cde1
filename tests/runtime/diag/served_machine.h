// A machine with the debug server running on an ephemeral loopback port, its requests
// polled by a thread as the interrupt check would poll them, and a client that sends one
// request with the run's token.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/debug_client.h"
#include "tests/support/test_support.h"

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The text of a reply's member: a quoted text, a number, true/false or a flat array;
// "(absent)" when the reply has no such member.
inline std::string member(const std::string& reply, const std::string& name)
{
    std::smatch m;
    const std::regex re("\"" + name + "\":(\"[^\"]*\"|[-0-9.]+|true|false|\\[[^\\]]*\\])");
    return std::regex_search(reply, m, re) ? m[1].str() : "(absent)";
}

inline int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ServedMachine : public MachineTest {
protected:
    // register_cpu: the server reads this machine's context (commands that answer from the
    // CPU need it; the trace tests run without one).
    // pump_on_caller: requests run on the thread that asks, as they run on the guest thread
    // in the program (a renderer whose context is current on that thread needs it); the
    // client then talks from a thread of its own.
    explicit ServedMachine(bool register_cpu = true, bool pump_on_caller = false)
        : register_cpu_(register_cpu), pump_on_caller_(pump_on_caller)
    {
    }

    void SetUp() override
    {
        MachineTest::SetUp();
        // The frame count is the program's, which a boot leaves going on: the tests set it
        // where their records are to fall, and each starts and leaves it at frame 0.
        s_frame_count = 0;
        DebugServerConfig config;
        config.port = 0;
        config.run_dir = dir_.path().string();
        ASSERT_EQ(debug_server_start(config), 0);
        debug_server_get_status(nullptr, &port_, nullptr);
        if (register_cpu_)
            debug_server_set_cpu(ctx);
        before_serving();
        if (pump_on_caller_)
            return;
        pumping_ = true;
        pump_ = std::thread([this] {
            while (pumping_) {
                g_machine_hooks.debug_server_poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void TearDown() override
    {
        pumping_ = false;
        if (pump_.joinable())
            pump_.join();
        debug_server_shutdown();
        if (register_cpu_)
            debug_server_set_cpu(nullptr);
        s_frame_count = 0;
    }
    // Runs on the test thread before requests are served (a guest program to run first).
    virtual void before_serving() {}
    std::string ask(const std::string& cmd, const std::string& fields = "", int id = 1)
    {
        const std::string line = debug_client::request(cmd, id, debug_server_token(), fields);
        if (!pump_on_caller_)
            return debug_client::exchange(port_, line);
        std::string reply;
        std::atomic<bool> done{false};
        std::thread client([&] {
            reply = debug_client::exchange(port_, line);
            done = true;
        });
        while (!done) {
            g_machine_hooks.debug_server_poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        client.join();
        return reply;
    }

    test_support::TempDir dir_;
    int port_ = 0;

private:
    bool register_cpu_;
    bool pump_on_caller_;
    std::atomic<bool> pumping_{false};
    std::thread pump_;
};
