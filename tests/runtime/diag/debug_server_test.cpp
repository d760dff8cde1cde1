// The debug server over a real loopback socket: the token, the refusals, the hand-over to
// the guest thread (tagged per connection, so a late reply never reaches the next client),
// the field readers, and the control commands against a guest program built with the
// mipsel compiler and run by the interpreter, which polls the server as it runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/gpu/gpu.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/platform/host_socket.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/debug_client.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/support/test_support.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"

static std::string talk(int port, const std::string& text)
{
    return debug_client::exchange(port, text);
}

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ---- Field readers and the table (no server) ----

TEST(DebugFields, IntegersAreFoundByQuotedKeyWithBaseDetection)
{
    struct Case {
        const char* request;
        i32 expected;
    } cases[] = {
        {"{\"id\":12}", 12},
        {"{\"id\":\"12\"}", 12},           // one opening quote is skipped
        {"{\"id\":abc}", -5},              // letters: the default
        {"{\"id\" :  010}", 8},            // octal
        {"{\"id\":\"0x10\"}", 16},
        {"{\"id\":-7}", -7},
        {"{\"id\":99999999999}", 2147483647},
        {"{\"id\":-99999999999}", -2147483647 - 1},
        {"{\"ids\":4}", -5},               // another key
        {"{\"x\":\"id\",\"id\":3}", -5},   // the first occurrence counts, even as a value
        {"", -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(json_get_int(c.request, "id", -5), c.expected) << c.request;
}

TEST(DebugFields, StringsQuotedBareDecimalAndCut)
{
    char buffer[8];
    struct Case {
        const char* request;
        const char* expected;  // null: absent
    } cases[] = {
        {"{\"a\":4096}", "0x1000"},      // bare decimal becomes hex text
        {"{\"a\":\"4096\"}", "4096"},    // quoted stays
        {"{\"a\":\"abcdefghij\"}", "abcdefg"},
        {"{\"a\":12ab,}", "12ab"},
        {"{\"a\":,\"b\":1}", ""},
        {"{\"a\":}", ""},
        {"{\"b\":1}", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = json_get_str(c.request, "a", buffer, sizeof buffer);
        if (c.expected == nullptr)
            EXPECT_EQ(got, nullptr) << c.request;
        else
            EXPECT_STREQ(got, c.expected) << c.request;
    }
}

TEST(DebugFields, EscapeAndWordArrays)
{
    char out[1024];
    json_escape_string(out, "a\"b\\c\x01");
    EXPECT_STREQ(out, "a\\\"b\\\\c\\u0001");
    std::string long_text(2000, '"');
    json_escape_string(out, long_text.c_str());
    EXPECT_EQ(std::strlen(out), 1022u) << "an escape that does not fit is left out whole";

    char buffer[64];
    size_t pos = 0;
    const u32 words[] = {1, 0xDEADBEEF, 3, 4, 5};
    append_word_array(buffer, sizeof buffer, &pos, words, 5);
    EXPECT_STREQ(buffer, "[\"0x00000001\",\"0xDEADBEEF\",\"0x00000003\",\"0x00000004\"]")
        << "a word starts only while 16 bytes remain";
    EXPECT_EQ(pos, std::strlen(buffer));
}

TEST(DebugTable, OneTableInNameOrderSearchedByName)
{
    EXPECT_TRUE(debug_command_table_is_sorted(g_debug_commands, debug_command_count()));
    EXPECT_EQ(g_debug_commands[debug_command_count()].name, nullptr);
    const DebugCommand unsorted[] = {{"b", dbgcmd::cmd_ping}, {"a", dbgcmd::cmd_ping}};
    const DebugCommand twice[] = {{"a", dbgcmd::cmd_ping}, {"a", dbgcmd::cmd_ping}};
    EXPECT_FALSE(debug_command_table_is_sorted(unsorted, 2));
    EXPECT_FALSE(debug_command_table_is_sorted(twice, 2));
    for (size_t i = 0; i < debug_command_count(); ++i)
        EXPECT_EQ(debug_command_find(g_debug_commands[i].name), &g_debug_commands[i]);
    ASSERT_NE(debug_command_find("dump_ram"), nullptr);
    EXPECT_EQ(debug_command_find("dump_ram")->handler, debug_command_find("read_ram")->handler);
    EXPECT_EQ(debug_command_find("Ping"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(debug_command_find("pin"), nullptr);
}

TEST(DebugOutput, OnlyPlainFileNamesInsideTheOutputFolder)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    std::string path;
    const char* refused[] = {"", ".", "..", "../x", "/etc/passwd", "a/b", "a\\b", ".hidden", "sp ace", "x\n"};
    for (const char* name : refused)
        EXPECT_FALSE(debug_server_output_path(name, &path)) << name;
    EXPECT_FALSE(debug_server_output_path(std::string(129, 'a').c_str(), &path));
    ASSERT_TRUE(debug_server_output_path("ring-1.json", &path));
    EXPECT_EQ(path, std::string(kDebugOutputDir) + "/ring-1.json");
    struct stat st{};
    ASSERT_EQ(::stat(kDebugOutputDir, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link planted under the folder's name is never followed.
    std::filesystem::remove_all(kDebugOutputDir);
    std::filesystem::create_directory_symlink(dir.path(), kDebugOutputDir);
    EXPECT_FALSE(debug_server_output_path("x.json", &path));
}

TEST(DebugServerOff, NeverStartedAnswersNotRunning)
{
    int running = -1, port = -1, error = -1;
    debug_server_get_status(&running, &port, &error);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(port, kDebugServerDefaultPort);
    EXPECT_EQ(error, 0);
    debug_server_poll();  // returns at once
    EXPECT_EQ(debug_server_is_connected(), 0);
}

// ---- The server on the test machine ----

class DebugServerTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        DebugServerConfig config;
        config.port = 0;
        config.run_dir = dir_.path().string();
        config.reply_timeout_ms = 1500;
        config.request_timeout_ms = 3000;
        ASSERT_EQ(debug_server_start(config), 0);
        debug_server_get_status(nullptr, &port_, nullptr);
        token_ = debug_server_token();
        debug_server_set_cpu(ctx);
    }

    void TearDown() override
    {
        stop_pump();
        debug_server_shutdown();
        debug_server_set_cpu(nullptr);
        g_debug_server_hooks.savestate_request_save = debug_server_hooks_none().savestate_request_save;
    }

    // A stand-in for the guest thread's poll points.
    void start_pump()
    {
        pumping_ = true;
        pump_ = std::thread([this] {
            while (pumping_) {
                g_machine_hooks.debug_server_poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop_pump()
    {
        pumping_ = false;
        if (pump_.joinable())
            pump_.join();
    }

    std::string ask(const std::string& cmd, int id, const std::string& fields = "")
    {
        return talk(port_, debug_client::request(cmd, id, token_, fields));
    }

    test_support::TempDir dir_;
    int port_ = 0;
    std::string token_;
    std::atomic<bool> pumping_{false};
    std::thread pump_;
};

TEST_F(DebugServerTest, ListensOnLoopbackWithATokenOnlyTheUserCanRead)
{
    int running = 0, port = 0;
    debug_server_get_status(&running, &port, nullptr);
    EXPECT_EQ(running, 1);
    EXPECT_GT(port, 0);
    EXPECT_EQ(debug_server_poll, g_machine_hooks.debug_server_poll) << "the server fills its poll hook";
    // The freeze reports, below the server, read its reply counters through their record.
    EXPECT_EQ(g_diag_hooks.debug_server_tcp_stall_ms, debug_server_get_tcp_stall_ms);
    EXPECT_EQ(g_diag_hooks.debug_server_tcp_drops, debug_server_get_tcp_drops);
    // The device records that only its commands read are taken while it runs.
    EXPECT_TRUE(gpu_diag_recording());
    EXPECT_TRUE(cdrom_debug_tracing());
    EXPECT_EQ(debug_server_start(DebugServerConfig{}), -1) << "one server per run";

    const auto token_path = dir_.path() / kDebugTokenFile;
    struct stat st{};
    ASSERT_EQ(::stat(token_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(token_path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, token_);
    EXPECT_TRUE(std::regex_match(token_, std::regex("[0-9a-f]{32}"))) << token_;

    ASSERT_NE(port, kDebugServerDefaultPort) << "the system picked a port of its own";
    debug_server_shutdown();
    int error = -1;
    debug_server_get_status(&running, &port, &error);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(port, kDebugServerDefaultPort) << "a stopped server names no port of the run that ended";
    EXPECT_EQ(error, 0);
    {
        test_support::TempDir elsewhere;
        test_support::ScopedCwd cwd(elsewhere.path());
        std::string path;
        ASSERT_TRUE(debug_server_output_path("x.json", &path));
        EXPECT_EQ(path, std::string(kDebugOutputDir) + "/x.json") << "no file goes into the folder of the run that ended";
    }
    EXPECT_NE(g_machine_hooks.debug_server_poll, debug_server_poll);
    EXPECT_EQ(g_diag_hooks.debug_server_tcp_drops, debug_server_get_tcp_drops) << "the counters outlive the server";
    EXPECT_FALSE(gpu_diag_recording()) << "nothing reads them any more";
    EXPECT_FALSE(cdrom_debug_tracing());
}

TEST_F(DebugServerTest, RequestsWithoutTheRightTokenAreRefusedAndRunNothing)
{
    start_pump();
    const u32 probe = 0x80100000;
    psx_write_byte(probe, 0x11);
    const std::string write = ",\"addr\":\"0x80100000\",\"val\":\"0x22\"";
    struct Case {
        std::string line;
        const char* expected;
    } cases[] = {
        {"{\"cmd\":\"write_ram\",\"id\":4" + write + "}\n", "{\"id\":4,\"ok\":false,\"error\":\"missing or wrong token\"}\n"},
        {debug_client::request("write_ram", 5, "0123456789abcdef0123456789abcdef", write),
         "{\"id\":5,\"ok\":false,\"error\":\"missing or wrong token\"}\n"},
        {debug_client::request("write_ram", 6, token_.substr(0, 31), write),
         "{\"id\":6,\"ok\":false,\"error\":\"missing or wrong token\"}\n"},
        {"{\"cmd\":\"ping\",\"id\":7}\n", "{\"id\":7,\"ok\":false,\"error\":\"missing or wrong token\"}\n"},
        {"history\n", "{\"id\":0,\"ok\":false,\"error\":\"missing or wrong token\"}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(talk(port_, c.line), c.expected) << c.line;
    EXPECT_EQ(psx_read_byte(probe), 0x11u);
    EXPECT_EQ(ask("write_ram", 8, write), "{\"id\":8,\"ok\":true}\n");
    EXPECT_EQ(psx_read_byte(probe), 0x22u);
}

TEST_F(DebugServerTest, ProtocolAnswersAndRefusals)
{
    start_pump();
    // The quoted word ping is answered by the I/O thread with id 0.
    EXPECT_EQ(ask("ping", 7), "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n");
    // A bare line goes to the guest thread: its first word is the command.
    EXPECT_TRUE(std::regex_match(talk(port_, "ping \"token\":\"" + token_ + "\"\r\n"),
                                 std::regex(R"(\{"id":0,"ok":true,"frame":\d+,"dispatch_miss_total":\d+,"dispatch_miss_unique":\d+\}\n)")));
    EXPECT_EQ(ask("no_such_command", 3), "{\"id\":3,\"ok\":false,\"error\":\"unknown command\"}\n");
    EXPECT_EQ(ask("turbo_state", 12, ",\"pad\":\"x\""), "{\"id\":12,\"ok\":true,\"enabled\":0}\n");
    EXPECT_EQ(talk(port_, "\n"), "") << "an empty line closes without data";
    EXPECT_EQ(talk(port_, "\r\n"), "");

    // Over the length limit without a line feed: refused, nothing cut short runs.
    std::string overlong = debug_client::request("write_ram", 9, token_, ",\"addr\":\"0x80100000\",\"val\":\"0x33\"");
    overlong.pop_back();
    overlong += std::string(9000, ' ');
    psx_write_byte(0x80100000, 0x44);
    EXPECT_EQ(talk(port_, overlong), "{\"id\":0,\"ok\":false,\"error\":\"request line too long\"}\n");
    EXPECT_EQ(psx_read_byte(0x80100000), 0x44u);

    // A peer that closes before a whole line gets nothing, and the server goes on.
    {
        HostSocket c = host_socket_connect_loopback(port_);
        host_socket_send_all(c, "{\"cmd\"", 6, 1000, 1000);
    }
    // A reply of 100,000 bytes goes out whole.
    const std::string big = ask("read_ram", 10, ",\"addr\":\"0x80000000\",\"len\":50000");
    EXPECT_EQ(big.size(), std::string("{\"id\":10,\"ok\":true,\"addr\":\"0x80000000\",\"len\":50000,\"hex\":\"\"}\n").size() + 100000);
}

TEST_F(DebugServerTest, ASilentClientDoesNotHoldUpTheNextOne)
{
    start_pump();
    HostSocket silent = host_socket_connect_loopback(port_);
    ASSERT_TRUE(silent.valid());
    HostSocket half = host_socket_connect_loopback(port_);
    host_socket_send_all(half, "{\"cmd\":", 7, 1000, 1000);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ask("turbo_state", 1), "{\"id\":1,\"ok\":true,\"enabled\":0}\n");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
    // The silent ones are closed unanswered once their time is up.
    char byte;
    EXPECT_EQ(host_socket_read(silent, &byte, 1, 6000), 0);
    EXPECT_EQ(host_socket_read(half, &byte, 1, 6000), 0);
}

TEST_F(DebugServerTest, TheOutputFolderIsTheProgramsOwnAndNoLinkInItIsFollowed)
{
    namespace fs = std::filesystem;
    start_pump();
    // Made by the start, closed to every other user.
    const fs::path out = dir_.path() / kDebugOutputDir;
    struct stat st{};
    ASSERT_EQ(::lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    // A link planted under a file's name is refused, whatever writer the command uses
    // (a stream opened in place, the atomic writer), and what it names stays as it was.
    const fs::path victim = dir_.path() / "victim.txt";
    test_support::write_file(victim, "precious", 8);
    const std::string refused = "{\"id\":1,\"ok\":false,\"error\":\"path must be a file name in the output folder\"}\n";
    for (const char* cmd : {"event_ring_dump", "overlay_fp_dump"}) {
        SCOPED_TRACE(cmd);
        const fs::path planted = out / (std::string(cmd) + ".json");
        fs::create_symlink(victim, planted);
        EXPECT_EQ(ask(cmd, 1, ",\"path\":\"" + planted.filename().string() + "\""), refused);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted)));
        const std::vector<uint8_t> kept = test_support::read_file(victim);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
        // The same name as a plain file is written.
        fs::remove(planted);
        const std::string written = ask(cmd, 1, ",\"path\":\"" + planted.filename().string() + "\"");
        EXPECT_TRUE(contains(written, "\"ok\":true")) << written;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(planted)));
    }

    // A folder other users could write into, one of another user, or a link in the
    // folder's place: no file is written at all.
    std::string path;
    ::chmod(out.c_str(), 0755);
    EXPECT_FALSE(debug_server_output_path("a.json", &path));
    ::chmod(out.c_str(), 0700);
    EXPECT_TRUE(debug_server_output_path("a.json", &path));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(debug_server_output_path("a.json", &path));
        ASSERT_EQ(::chown(out.c_str(), 0, 0), 0);
    }
    fs::rename(out, dir_.path() / "moved");
    fs::create_directory_symlink(dir_.path() / "moved", out);
    EXPECT_FALSE(debug_server_output_path("a.json", &path));
}

// Local clients that connect and say nothing: each thread holds `per_thread` connections
// and opens them again as soon as the server has closed them.
class SilentFlood {
public:
    SilentFlood(int port, int threads, int per_thread)
    {
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this, port, per_thread] {
                while (on_) {
                    std::vector<HostSocket> held;
                    for (int i = 0; i < per_thread && on_; ++i) {
                        HostSocket c = host_socket_connect_loopback(port);
                        if (!c.valid())
                            continue;
                        ++connections_;
                        held.push_back(std::move(c));
                    }
                    char byte;
                    for (HostSocket& c : held)
                        while (on_ && host_socket_read(c, &byte, 1, 50) == -2) {
                        }
                }
            });
    }
    ~SilentFlood()
    {
        on_ = false;
        for (std::thread& t : threads_)
            t.join();
    }
    long connections() const { return connections_.load(); }
    // Waits until n connections were made, at most `limit`; whether they were.
    bool reached(long n, std::chrono::milliseconds limit) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (connections_ < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return connections_ >= n;
    }

private:
    std::atomic<bool> on_{true};
    std::atomic<long> connections_{0};
    std::vector<std::thread> threads_;
};

// CPU time the server's I/O thread has used so far (the thread is named "psx-dbg-io").
std::chrono::milliseconds io_thread_cpu()
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "psx-dbg-io")
            continue;
        std::ifstream stat_file(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
        // After the name in parentheses: the state and ten more fields, then utime and stime.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string skip;
        for (int i = 0; i < 11; ++i)
            fields >> skip;
        long long user = 0, system = 0;
        fields >> user >> system;
        return std::chrono::milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
    }
    ADD_FAILURE() << "no thread named psx-dbg-io";
    return std::chrono::milliseconds(0);
}

TEST_F(DebugServerTest, AClientWithTheTokenIsServedUnderAFloodOfSilentConnections)
{
    start_pump();
    // A client that has sent its token but not yet the end of its line.
    HostSocket slow = host_socket_connect_loopback(port_);
    const auto slow_since = std::chrono::steady_clock::now();
    const std::string line = debug_client::request("turbo_state", 5, token_);
    const size_t cut = line.size() - 2;
    ASSERT_EQ(host_socket_send_all(slow, line.data(), cut, 1000, 1000), cut);

    // Forty local clients holding four silent connections each: more than the server keeps
    // waiting at once, so the table is full and newcomers queue.
    SilentFlood flood(port_, 40, 4);
    EXPECT_TRUE(flood.reached(144, std::chrono::milliseconds(1500))) << "the flood did not flood: "
                                                                     << flood.connections();

    // The one that had sent its token was kept through it (its line is still in time).
    ASSERT_EQ(host_socket_send_all(slow, line.data() + cut, 2, 1000, 1000), 2u);
    std::string answer;
    char buffer[256];
    for (long n; (n = host_socket_read(slow, buffer, sizeof buffer, 3000)) > 0;)
        answer.append(buffer, size_t(n));
    EXPECT_EQ(answer, "{\"id\":5,\"ok\":true,\"enabled\":0}\n");
    EXPECT_LT(std::chrono::steady_clock::now() - slow_since, std::chrono::milliseconds(3000))
        << "the test took longer than the line's time limit";

    // New clients with the token are answered all the while.
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(ask("turbo_state", i), "{\"id\":" + std::to_string(i) + ",\"ok\":true,\"enabled\":0}\n");
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "request " << i;
    }
}

// Thirty-two local clients that say nothing and connect again as soon as they are closed:
// a client that takes its time to send its token after connecting (within its second) is
// answered all the same, and the flood costs the server's I/O thread next to nothing.
TEST_F(DebugServerTest, AClientThatSendsItsTokenWithinASecondOfConnectingIsServedUnderAFlood)
{
    start_pump();
    SilentFlood flood(port_, 32, 1);
    ASSERT_TRUE(flood.reached(32, std::chrono::milliseconds(2000))) << flood.connections();
    const auto wall0 = std::chrono::steady_clock::now();
    const auto cpu0 = io_thread_cpu();
    const int delays_ms[] = {2, 100, 600};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("token sent " + std::to_string(delays_ms[i]) + " ms after connecting");
        HostSocket c = host_socket_connect_loopback(port_);
        ASSERT_TRUE(c.valid());
        std::this_thread::sleep_for(std::chrono::milliseconds(delays_ms[i]));
        const std::string line = debug_client::request("turbo_state", 20 + i, token_);
        ASSERT_EQ(host_socket_send_all(c, line.data(), line.size(), 1000, 1000), line.size());
        std::string answer;
        char buffer[256];
        for (long n; (n = host_socket_read(c, buffer, sizeof buffer, 3000)) > 0;)
            answer.append(buffer, size_t(n));
        EXPECT_EQ(answer, "{\"id\":" + std::to_string(20 + i) + ",\"ok\":true,\"enabled\":0}\n");
    }
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall0);
    const auto cpu = io_thread_cpu() - cpu0;
    EXPECT_LT(cpu * 4, wall) << "the I/O thread was busy " << cpu.count() << " ms of " << wall.count() << " ms";
}

TEST_F(DebugServerTest, WithoutPollsTheClientHearsBusyAndALateReplyNeverReachesTheNextClient)
{
    // No poll point is reached: the request waits out its time.
    EXPECT_EQ(ask("turbo_state", 1), "{\"ok\":false,\"err\":\"emu busy or frozen\"}\n");

    // The timed-out request still runs later; here it is still running when the next
    // client's request arrives, and that client must get its own reply.
    static std::atomic<int> saves{0};
    saves = 0;
    g_debug_server_hooks.savestate_request_save = [](int) -> int {
        ++saves;
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return 1;
    };
    std::string first;
    std::thread a([&] { first = ask("savestate", 2, ",\"slot\":1,\"op\":\"save\""); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    start_pump();  // takes the savestate request, which outlives its connection's wait
    std::string second;
    std::thread b([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        second = ask("turbo_state", 3);
    });
    a.join();
    b.join();
    EXPECT_EQ(first, "{\"ok\":false,\"err\":\"emu busy or frozen\"}\n");
    EXPECT_EQ(second, "{\"id\":3,\"ok\":true,\"enabled\":0}\n");
    EXPECT_EQ(saves.load(), 1);
}

TEST(DebugServerQuit, AnswersThenEndsTheProcessWithExitCodeZero)
{
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    test_support::TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DebugServerConfig config;
        config.port = 0;
        config.run_dir = dir.path().string();
        if (debug_server_start(config) != 0)
            _exit(3);
        int port = 0;
        debug_server_get_status(nullptr, &port, nullptr);
        const std::string line = std::to_string(port) + " " + debug_server_token() + "\n";
        if (::write(pipe_fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            _exit(4);
        for (int i = 0; i < 20000; ++i) {
            debug_server_poll();
            usleep(1000);
        }
        _exit(5);
    }
    ::close(pipe_fds[1]);
    char text[128] = {};
    ssize_t n = ::read(pipe_fds[0], text, sizeof text - 1);
    ::close(pipe_fds[0]);
    ASSERT_GT(n, 0);
    int port = 0;
    char token[64] = {};
    ASSERT_EQ(std::sscanf(text, "%d %63s", &port, token), 2);
    EXPECT_EQ(talk(port, debug_client::request("quit", 9, token)), "{\"id\":9,\"ok\":true}");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DebugServerExit, AProcessMayEndWhileTheServerRuns)
{
    test_support::TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DebugServerConfig config;
        config.port = 0;
        config.run_dir = dir.path().string();
        if (debug_server_start(config) != 0)
            _exit(3);
        std::exit(0);  // no shutdown: the running threads must not abort the exit
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- Control commands against a running guest ----

class DebugGuest : public DebugServerTest {
protected:
    void SetUp() override
    {
        DebugServerTest::SetUp();
        program_ = load_guest_program("debug_target");
        ctx->gpr[28] = program_.gp;
        ctx->gpr[29] = 0x801FFF00;
        ctx->gpr[31] = 0;
        const u32 main = program_.symbol("main");
        guest_ = std::thread([this, main] {
            psx_dispatch(ctx, main);
            done_ = true;
        });
    }
    void TearDown() override
    {
        // The guest leaves main once stop_flag is set.
        const u32 stop = program_.symbol("stop_flag");
        if (guest_.joinable()) {
            if (!done_)
                ask("write_ram", 99, ",\"addr\":\"" + hex(stop) + "\",\"val\":1");
            guest_.join();
        }
        DebugServerTest::TearDown();
    }
    static std::string hex(u32 v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    u32 guest_word(const std::string& symbol)
    {
        const std::string r = ask("mem_words", 1, ",\"addr\":\"" + hex(program_.symbol(symbol)) + "\",\"count\":1");
        std::smatch m;
        if (!std::regex_search(r, m, std::regex("\"words\":\\[\"0x([0-9A-F]{8})\"\\]")))
            return 0xFFFFFFFF;
        return static_cast<u32>(std::stoul(m[1], nullptr, 16));
    }

    GuestProgram program_;
    std::thread guest_;
    std::atomic<bool> done_{false};
};

TEST_F(DebugGuest, MemoryAndRegistersOfTheRunningGuest)
{
    const std::string pattern = hex(program_.symbol("pattern"));
    EXPECT_EQ(ask("read_ram", 1, ",\"addr\":\"" + pattern + "\",\"len\":8"),
              "{\"id\":1,\"ok\":true,\"addr\":\"" + pattern + "\",\"len\":8,\"hex\":\"deadbeef01234567\"}\n");
    EXPECT_EQ(ask("dump_ram", 1, ",\"addr\":\"" + pattern + "\",\"len\":8"),
              ask("read_ram", 1, ",\"addr\":\"" + pattern + "\",\"len\":8"));
    EXPECT_EQ(ask("read_ram", 2, ",\"addr\":\"" + pattern + "\",\"len\":0"),
              "{\"id\":2,\"ok\":true,\"addr\":\"" + pattern + "\",\"len\":1,\"hex\":\"de\"}\n");
    EXPECT_TRUE(contains(ask("read_ram", 2, ",\"addr\":\"0x80000000\",\"len\":3000000"), "\"len\":2097152,"));
    EXPECT_EQ(ask("read_ram", 3), "{\"id\":3,\"ok\":false,\"error\":\"missing addr\"}\n");
    EXPECT_EQ(ask("mem_words", 3), "{\"id\":3,\"ok\":false,\"error\":\"missing addr\"}\n");
    EXPECT_EQ(ask("write_ram", 3, ",\"addr\":\"0x80100000\""), "{\"id\":3,\"ok\":false,\"error\":\"missing val\"}\n");
    EXPECT_EQ(ask("mem_words", 4, ",\"addr\":\"" + pattern + "\",\"count\":2"),
              "{\"id\":4,\"ok\":true,\"addr\":\"" + pattern + "\",\"words\":[\"0xEFBEADDE\",\"0x67452301\"]}\n");
    const std::string many = ask("mem_words", 4, ",\"addr\":\"0x80000000\",\"count\":1000");
    EXPECT_EQ(std::count(many.begin(), many.end(), 'x') - 1, 256) << "count is clamped to 256";

    // The guest keeps running between requests.
    const u32 p1 = guest_word("passes");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const u32 p2 = guest_word("passes");
    EXPECT_GT(p2, p1);

    const std::string regs = ask("get_registers", 5);
    EXPECT_TRUE(std::regex_match(regs, std::regex(R"(\{"id":5,"ok":true,"frame":\d+,"gpr":\["0x00000000"(,"0x[0-9A-F]{8}"){31}\],"hi":"0x[0-9A-F]{8}","lo":"0x[0-9A-F]{8}","cop0_sr":"0x[0-9A-F]{8}","cop0_cause":"0x[0-9A-F]{8}","cop0_epc":"0x[0-9A-F]{8}","i_stat":"0x[0-9A-F]{8}","i_mask":"0x[0-9A-F]{8}","pc":"0x[0-9A-F]{8}"\}\n)")))
        << regs;
    EXPECT_TRUE(contains(regs, "\"0x801FFF00\"") || contains(regs, "\"0x801FFE")) << "sp of the guest: " << regs;
    EXPECT_TRUE(contains(regs, "\"0x" + hex(program_.gp).substr(2) + "\"")) << "gp of the program";

    // What the test writes, the guest reads: it leaves main with told + pattern[0].
    EXPECT_EQ(ask("write_ram", 6, ",\"addr\":\"" + hex(program_.symbol("told")) + "\",\"val\":\"1FF\""),
              "{\"id\":6,\"ok\":true}\n");
    EXPECT_EQ(guest_word("told"), 0xFFu) << "the low 8 bits of val";
    EXPECT_EQ(ask("write_ram", 7, ",\"addr\":\"" + hex(program_.symbol("stop_flag")) + "\",\"val\":1"),
              "{\"id\":7,\"ok\":true}\n");
    guest_.join();
    EXPECT_EQ(ctx->gpr[2], 0xFFu + 0xDEu);
}

TEST_F(DebugGuest, InputSteeringTurboAndRefusedCommands)
{
    const std::string ok = "{\"id\":1,\"ok\":true}\n";
    EXPECT_EQ(ask("press", 1, ",\"buttons\":16"), ok);
    EXPECT_EQ(debug_server_get_input_override(), 16u);
    EXPECT_EQ(debug_server_get_input_override(), 16u);
    EXPECT_EQ(debug_server_get_input_override(), 0xFFFFFFFFu) << "two reads without frames";
    u8 sticks[4] = {};
    EXPECT_EQ(debug_server_get_axis_override(sticks), 0);
    EXPECT_EQ(ask("press", 1, ",\"buttons\":1,\"frames\":0,\"lx\":300,\"ry\":7"), ok);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(debug_server_get_input_override(), 1u) << "frames 0 holds";
    ASSERT_EQ(debug_server_get_axis_override(sticks), 1);
    EXPECT_EQ(std::vector<u8>(sticks, sticks + 4), (std::vector<u8>{255, 128, 128, 7}));
    EXPECT_EQ(ask("press", 2, ",\"buttons\":-1"), "{\"id\":2,\"ok\":false,\"error\":\"missing buttons\"}\n");
    EXPECT_EQ(ask("set_input", 2), "{\"id\":2,\"ok\":false,\"error\":\"missing buttons\"}\n");
    struct Held {
        const char* fields;
        u32 word;
    } held[] = {{",\"buttons\":65535", 0xFFFF}, {",\"buttons\":\"ffff\"", 0xFFFF}, {",\"buttons\":\"1234\"", 0x1234}};
    for (const Held& h : held) {
        EXPECT_EQ(ask("set_input", 1, h.fields), ok);
        EXPECT_EQ(debug_server_get_input_override(), h.word) << h.fields;
        EXPECT_EQ(debug_server_get_input_override(), h.word) << "held until cleared";
    }
    EXPECT_EQ(ask("clear_input", 1), ok);
    EXPECT_EQ(debug_server_get_input_override(), 0xFFFFFFFFu);
    EXPECT_EQ(debug_server_get_axis_override(sticks), 0);

    // The input route.
    EXPECT_EQ(ask("input_route_start", 3), "{\"id\":3,\"ok\":false,\"error\":\"input route is empty\"}\n");
    EXPECT_EQ(ask("input_route_append", 3, ",\"frames\":0,\"buttons\":1"),
              "{\"id\":3,\"ok\":false,\"error\":\"frames must be positive\"}\n");
    EXPECT_EQ(ask("input_route_append", 3, ",\"frames\":1"),
              "{\"id\":3,\"ok\":false,\"error\":\"buttons must be a 16-bit pad word\"}\n");
    EXPECT_EQ(ask("input_route_append", 3, ",\"frames\":1,\"buttons\":65536"),
              "{\"id\":3,\"ok\":false,\"error\":\"buttons must be a 16-bit pad word\"}\n");
    EXPECT_EQ(ask("input_route_append", 3, ",\"frames\":2,\"buttons\":5"), "{\"id\":3,\"ok\":true,\"steps\":1}\n\n");
    EXPECT_EQ(ask("input_route_append", 3, ",\"frames\":1,\"buttons\":6"), "{\"id\":3,\"ok\":true,\"steps\":2}\n\n");
    EXPECT_TRUE(std::regex_match(ask("input_route_start", 4), std::regex(R"(\{"id":4,"ok":true,"steps":2,"start_frame":\d+\}\n\n)")))
        << "formats that end in a line feed leave an empty line";
    EXPECT_EQ(ask("input_route_append", 4, ",\"frames\":1,\"buttons\":6"),
              "{\"id\":4,\"ok\":false,\"error\":\"input route is active\"}\n");
    EXPECT_EQ(ask("input_route_status", 4), "{\"id\":4,\"ok\":true,\"active\":true,\"steps\":2,\"index\":0,\"remaining\":2}\n\n");
    EXPECT_EQ(debug_server_get_input_override(), 5u);
    EXPECT_EQ(debug_server_get_input_override(), 5u);
    EXPECT_EQ(debug_server_get_input_override(), 6u);
    EXPECT_EQ(ask("input_route_status", 4), "{\"id\":4,\"ok\":true,\"active\":false,\"steps\":2,\"index\":2,\"remaining\":0}\n\n");
    EXPECT_EQ(ask("input_route_stop", 1), ok);
    EXPECT_EQ(ask("input_route_clear", 1), ok);
    EXPECT_EQ(ask("input_route_status", 4), "{\"id\":4,\"ok\":true,\"active\":false,\"steps\":0,\"index\":0,\"remaining\":0}\n\n");
    for (int i = 0; i < 4096; ++i)
        dbgcmd::cmd_input_route_append(0, "{\"frames\":1,\"buttons\":1}");  // fills the route directly
    EXPECT_EQ(ask("input_route_append", 5, ",\"frames\":1,\"buttons\":1"),
              "{\"id\":5,\"ok\":false,\"error\":\"input route is full\"}\n");
    EXPECT_EQ(ask("input_route_clear", 1), ok);

    // Turbo.
    EXPECT_EQ(ask("turbo", 6), "{\"id\":6,\"ok\":false,\"error\":\"missing enabled\"}\n");
    EXPECT_EQ(ask("turbo", 6, ",\"on\":1"), "{\"id\":6,\"ok\":true,\"enabled\":1}\n");
    EXPECT_EQ(debug_server_turbo_enabled(), 1);
    EXPECT_EQ(ask("turbo", 6, ",\"enabled\":0,\"on\":1"), "{\"id\":6,\"ok\":true,\"enabled\":0}\n");
    EXPECT_EQ(ask("turbo_state", 6), "{\"id\":6,\"ok\":true,\"enabled\":0}\n");

    // The commands that only refuse.
    struct Refused {
        const char* cmd;
        const char* error;
    } refused[] = {
        {"pause", "pause is removed; query a ring buffer (fn_entry_tail, wtrace_dump, gpu_frame_dump, etc.) instead of synthesizing a snapshot"},
        {"continue", "continue is removed (pause is removed; nothing to resume)"},
        {"step", "step is removed; query a ring buffer over the window of interest instead of advancing N frames synchronously"},
        {"run_to_frame", "run_to_frame is removed; use frame_range / read_frame_ram against the live frame ring buffer instead"},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(ask(r.cmd, 8), std::string("{\"id\":8,\"ok\":false,\"error\":\"") + r.error + "\"}\n") << r.cmd;
}

TEST_F(DebugGuest, SavestateRequestsAndReports)
{
    static int asked_slot = -1;
    asked_slot = -1;
    g_debug_server_hooks.savestate_request_save = [](int slot) -> int {
        asked_slot = slot;
        return 1;
    };
    const char* const refused = "savestate request refused (LLE run cannot load states; check slot / configuration / netplay host)";
    struct Case {
        const char* fields;
        std::string reply;
    } cases[] = {
        {"", "{\"id\":1,\"ok\":false,\"error\":\"missing slot\"}\n"},
        {",\"slot\":1", "{\"id\":1,\"ok\":false,\"error\":\"missing op\"}\n"},
        {",\"slot\":1,\"op\":\"saveX\"", "{\"id\":1,\"ok\":false,\"error\":\"op must be save|load\"}\n"},
        {",\"slot\":12,\"op\":\"save\"", std::string("{\"id\":1,\"ok\":false,\"error\":\"") + refused + "\"}\n"},
        {",\"slot\":2,\"op\":\"load\"", std::string("{\"id\":1,\"ok\":false,\"error\":\"") + refused + "\"}\n"},
        {",\"slot\":3,\"op\":\"save\"", "{\"id\":1,\"ok\":true,\"op\":\"save\",\"slot\":3}\n"},
    };
    std::smatch m;
    const std::string before = ask("savestate_status", 2);
    ASSERT_TRUE(std::regex_search(before, m, std::regex("\"generation\":(\\d+),")));
    const unsigned long generation = std::stoul(m[1]);
    for (const Case& c : cases)
        EXPECT_EQ(ask("savestate", 1, c.fields), c.reply) << c.fields;
    EXPECT_EQ(asked_slot, 3);
    EXPECT_EQ(ask("savestate_status", 2), "{\"id\":2,\"ok\":true,\"generation\":" + std::to_string(generation + 3) +
                                              ",\"pending\":0,\"last_ok\":1,\"last_op\":\"save\",\"last_slot\":3}\n")
        << "three requests reached the savestate slots";

    // Reports of the lower layers, in their wrappers.
    EXPECT_TRUE(std::regex_match(ask("idle_skip", 3, ",\"enable\":1"),
                                 std::regex(R"(\{"id":3,"ok":true,"enabled":1,"skips":\d+,"cycles_skipped":\d+,"last_pc":"0x[0-9A-F]{8}","last_quantum":\d+\}\n)")));
    EXPECT_TRUE(contains(ask("idle_skip", 3, ",\"enable\":7"), "\"enabled\":1,")) << "other values leave it";
    EXPECT_TRUE(contains(ask("idle_skip", 3, ",\"enable\":0"), "\"enabled\":0,"));
    EXPECT_EQ(ask("lockstep", 4).rfind("{\"id\":4,\"ok\":true,\"lockstep\":{", 0), 0u);
    EXPECT_EQ(ask("lockstep_func", 4).rfind("{\"id\":4,\"ok\":true,\"lockstep_func\":{", 0), 0u);
    EXPECT_EQ(ask("game_options", 5).rfind("{\"id\":5,\"ok\":true,\"go\":", 0), 0u);
    const std::string xlate = ask("xlate", 6);
    EXPECT_EQ(xlate.rfind("{\"id\":6,\"ok\":true,\"xlate\":{", 0), 0u) << xlate;
    EXPECT_TRUE(std::regex_match(talk(port_, "ping \"token\":\"" + token_ + "\"\n"),
                                 std::regex(R"(\{"id":0,"ok":true,"frame":\d+,.*\}\n)")));
}

TEST_F(DebugGuest, AWatchedWriteOfTheRunningGuestIsTraced)
{
    const u32 passes = program_.symbol("passes") & 0x1FFFFFFF;
    EXPECT_EQ(ask("wtrace_range", 1, ",\"lo\":\"" + hex(passes) + "\",\"hi\":\"" + hex(passes + 4) + "\""),
              "{\"id\":1,\"ok\":true,\"lo\":\"" + hex(passes) + "\",\"hi\":\"" + hex(passes + 4) + "\"}\n");
    EXPECT_EQ(ask("wtrace_clear", 2), "{\"id\":2,\"ok\":true}\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string dump = ask("wtrace_dump", 3, ",\"count\":2,\"newest\":1");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dump, m, std::regex(R"re(\{"seq":(\d+),"addr":"0x([0-9A-F]{8})","old":"0x([0-9A-F]{8})","new":"0x([0-9A-F]{8})","ra":"0x[0-9A-F]{8}","func":"0x[0-9A-F]{8}","pc":"0x([0-9A-F]{8})",.*"sp":"0x801FF[0-9A-F]{3}",.*"w":4,"dma_ch":-1\})re")))
        << dump.substr(0, 600);
    EXPECT_EQ(std::stoul(m[2], nullptr, 16), passes);
    EXPECT_EQ(std::stoul(m[4], nullptr, 16), std::stoul(m[3], nullptr, 16) + 1) << "passes = passes + 1";
    const u32 pc = static_cast<u32>(std::stoul(m[5], nullptr, 16));
    EXPECT_GE(pc, program_.symbol("main"));
    EXPECT_LT(pc, program_.symbol("main") + 0x100) << "the store in main's loop";
    EXPECT_TRUE(contains(dump, "\"emitted\":2}")) << dump.substr(dump.size() - 40);
    EXPECT_TRUE(std::regex_search(ask("wtrace_stats", 4), std::regex(R"("total":[1-9]\d*,"capacity":262144,"oldest_seq":\d+,"newest_seq":\d+,"ranges":1\})")));
    EXPECT_TRUE(contains(ask("wtrace_trans_dump", 5, ",\"count\":1,\"newest\":1"), "\"addr\":\"" + hex(passes) + "\"")) << "every write changes the value";
    EXPECT_TRUE(contains(ask("wtrace_all_dump", 6, ",\"count\":1,\"newest\":1,\"addr_lo\":\"" + hex(passes) + "\""),
                         "\"addr\":\"" + hex(passes) + "\""));
    EXPECT_TRUE(contains(ask("wtrace_boot_dump", 7, ",\"count\":1"), "\"addr\":\"" + hex(passes) + "\"")) << "before the game start";
    // Disarmed, the stores no longer reach the recorder.
    EXPECT_EQ(ask("wtrace_disarm_all", 8), "{\"id\":8,\"ok\":true}\n");
    EXPECT_EQ(ask("wtrace_clear", 8), "{\"id\":8,\"ok\":true}\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(contains(ask("wtrace_stats", 9), "\"total\":0,"));
}

// The debug server's upward hooks while the frontend has not filled them refuse.
TEST(DebugServerHooks, UnfilledHooksRefuse)
{
    const DebugServerHooks none = debug_server_hooks_none();
    EXPECT_EQ(none.savestate_request_save(3), 0);
    EXPECT_EQ(none.savestate_request_load(3), 0);
    EXPECT_EQ(none.present_shot_request("x.png"), 0);
    FrontendTurboReport r{1, 2, 3, 4, 5};
    none.frontend_turbo_switches(1, 1, &r);
    EXPECT_EQ(r.loads_enabled, 0);
    EXPECT_EQ(r.sink_frames, 0u);
}

} // namespace
