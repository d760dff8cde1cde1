// The debug server's core: the listener and its I/O thread, the hand-over of one request
// at a time to the guest thread, the reply buffer and the request field readers.
#include "runtime/diag/debug_server/debug_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/gpu/gpu.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_frame_record.h"
#include "runtime/diag/debug_server/debug_history.h"
#include "runtime/diag/debug_server/debug_io_traces.h"
#include "runtime/diag/debug_server/debug_probes.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/debug_server/debug_thread_traces.h"
#include "runtime/diag/debug_server/debug_watches.h"
#include "runtime/diag/debug_server/debug_write_traces.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/platform/host_socket.h"
#include "runtime/platform/log.h"

CPUState* g_debug_cpu = nullptr;

namespace {

constexpr size_t kReplyStart = 65536;
constexpr size_t kReplyMax = 67108864;
// Connections waiting for their line at once (see Pending).
constexpr size_t kMaxPending = 128;
constexpr auto kTokenWindow = std::chrono::milliseconds(1000);
constexpr int kIoWaitMs = 20;

struct Server {
    DebugServerConfig config;
    int port = kDebugServerDefaultPort;
    int listen_err = 0;
    HostSocket listener;
    std::thread io;
    std::atomic<bool> io_running{false};
    bool started = false;  // the exchange exists (polls look at it)

    std::mutex mutex;
    std::condition_variable req_cv;
    std::condition_variable resp_cv;
    // Exchange: 0 idle, 1 request pending, 2 reply ready. Each request carries the tag of its
    // connection, and a reply is handed only to the connection whose tag it carries.
    int state = 0;
    std::string request;
    u64 request_tag = 0;
    u64 reply_tag = 0;
    u64 next_tag = 0;
    u64 running_tag = 0;

    std::string token;
    std::string run_dir;
};

Server& server()
{
    // Never destroyed: a process that exits while the server runs (a signal's quit path, a
    // fatal stop) must not run the destructor of a joinable I/O thread.
    static Server* s = new Server;
    return *s;
}

std::atomic<bool> s_poll_armed{false};
bool s_in_command = false;
char* s_resp_buf = nullptr;
size_t s_resp_len = 0;
size_t s_resp_cap = 0;
// Written by the I/O thread, read by the freeze reports on the heartbeat thread.
std::atomic<u64> s_tcp_send_stall_ms{0};
// Event lines (the watchpoint scan's) waiting for the next reply, guest thread only; a
// connection lasts one request here, so events ride ahead of the next answer.
constexpr size_t kEventsMax = 256;
std::vector<std::string>* s_events = nullptr;

void reply_append(const char* text, size_t length, bool newline)
{
    if (!s_in_command)
        return;
    const size_t need = s_resp_len + length + (newline ? 1 : 0) + 1;
    if (need > s_resp_cap) {
        size_t cap = s_resp_cap == 0 ? kReplyStart : s_resp_cap;
        while (cap < need && cap <= kReplyMax)
            cap *= 2;
        if (cap > kReplyMax)
            return;  // a text that would need more than the limit is left out whole
        char* grown = static_cast<char*>(std::realloc(s_resp_buf, cap));
        if (grown == nullptr)
            return;
        s_resp_buf = grown;
        s_resp_cap = cap;
    }
    std::memcpy(s_resp_buf + s_resp_len, text, length);
    s_resp_len += length;
    if (newline)
        s_resp_buf[s_resp_len++] = '\n';
    s_resp_buf[s_resp_len] = '\0';
}

bool token_matches(const std::string& expected, const char* given)
{
    if (given == nullptr || expected.empty())
        return false;
    const size_t n = std::strlen(given);
    unsigned diff = n == expected.size() ? 0u : 1u;
    for (size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned>(expected[i] ^ (i < n ? given[i] : 0));
    return diff == 0;
}

std::string join_path(const std::string& dir, const char* name)
{
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A fresh token from the system's random source, written to the token file through a
// temporary file of mode 0600 renamed over the name (a link planted there is replaced).
bool make_token(Server& s)
{
    unsigned char raw[16];
    size_t got = 0;
    while (got < sizeof raw) {
        ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : raw) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    const std::string path = join_path(s.run_dir, kDebugTokenFile);
    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = token + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = (::fchmod(fd, 0600) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    s.token = token;
    return true;
}

void send_text(const HostSocket& c, const char* text, size_t length)
{
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    host_socket_send_all(c, text, length, 2000, 15000);
    s_tcp_send_stall_ms.fetch_add(static_cast<u64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0).count()));
}

// One whole request line: hands it to the guest thread and sends the reply on this
// connection.
void serve_request(Server& s, const HostSocket& c, const std::string& line)
{
    char token[64];
    if (!token_matches(s.token, json_get_str(line.c_str(), "token", token, sizeof token))) {
        char text[160];
        int n = std::snprintf(text, sizeof text, "{\"id\":%d,\"ok\":false,\"error\":\"missing or wrong token\"}\n",
                              json_get_int(line.c_str(), "id", 0));
        send_text(c, text, static_cast<size_t>(n));
        return;
    }
    if (line.find("\"ping\"") != std::string::npos) {
        static const char kPong[] = "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n";
        send_text(c, kPong, sizeof kPong - 1);
        return;
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    const u64 tag = ++s.next_tag;
    s.request = line;
    s.request_tag = tag;
    s.state = 1;
    s.req_cv.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.config.reply_timeout_ms);
    bool ready = s.resp_cv.wait_until(lock, deadline, [&] {
        return (s.state == 2 && s.reply_tag == tag) || !s.io_running.load();
    });
    ready = s.state == 2 && s.reply_tag == tag;
    lock.unlock();
    if (!ready) {
        // The request stays pending: the guest thread still runs it, and its reply is
        // dropped because no connection carries its tag any more.
        static const char kBusy[] = "{\"ok\":false,\"err\":\"emu busy or frozen\"}\n";
        send_text(c, kBusy, sizeof kBusy - 1);
        return;
    }
    // State 2 keeps the guest thread off the reply buffer while it goes out.
    if (s_resp_len > 0)
        send_text(c, s_resp_buf, s_resp_len);
    lock.lock();
    s.state = 0;
}

// A connection whose line has not come whole yet. One that has sent this run's token
// (the whole "token" field, even before the end of its line) is a client of the user's and
// has the request's time for its line; the others are anyone on this machine, and each has
// kTokenWindow to show the token. No connection is closed before its time to make room for
// another: while the table is full the newcomers wait in the listener's queue (where what
// they send arrives all the same), so connections that say nothing can neither push out a
// client that is about to send its token nor make the server accept and close them
// thousands of times a second.
struct Pending {
    HostSocket socket;
    std::string data;
    std::chrono::steady_clock::time_point since;
    bool has_token = false;
};

std::chrono::steady_clock::time_point deadline_of(const Pending& p, const Server& s)
{
    const auto line_time = std::chrono::milliseconds(s.config.request_timeout_ms);
    return p.since + (p.has_token ? line_time : std::min<std::chrono::milliseconds>(line_time, kTokenWindow));
}

// Waits until the listener (while there is room) or a waiting connection has something,
// at most kIoWaitMs so that a stop is seen.
void wait_for_io(const Server& s, const std::vector<Pending>& pending, bool room)
{
    std::vector<pollfd> fds;
    fds.reserve(pending.size() + 1);
    if (room)
        fds.push_back(pollfd{s.listener.fd(), POLLIN, 0});
    for (const Pending& p : pending)
        fds.push_back(pollfd{p.socket.fd(), POLLIN, 0});
    while (::poll(fds.data(), fds.size(), kIoWaitMs) < 0 && errno == EINTR) {
    }
}

// Takes a whole line out of a connection's data: up to the first line feed, a carriage
// return before it removed. 1: a line; 0: not yet; -1: 8,191 bytes came without a line feed
// (refused: a request cut short could run something other than what was sent).
int take_line(const std::string& data, std::string* line)
{
    const size_t lf = data.find('\n');
    if (lf == std::string::npos || lf > kDebugRequestMax)
        return data.size() >= kDebugRequestMax ? -1 : 0;
    *line = data.substr(0, lf);
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return 1;
}

void io_thread_main(Server* sp)
{
    Server& s = *sp;
    std::vector<Pending> pending;
    while (s.io_running.load()) {
        wait_for_io(s, pending, pending.size() < kMaxPending);
        // New connections, as many as have come and there is room for.
        while (pending.size() < kMaxPending) {
            HostSocket c = host_socket_accept(s.listener, 0);
            if (!c.valid())
                break;
            pending.push_back(Pending{std::move(c), std::string(), std::chrono::steady_clock::now()});
        }
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < pending.size() && s.io_running.load();) {
            Pending& p = pending[i];
            char buffer[4096];
            bool drop = false, grew = false;
            for (;;) {
                long n = host_socket_read(p.socket, buffer, sizeof buffer, 0);
                if (n > 0) {
                    // Only the first 8,191 bytes matter; the rest of an overlong line is read
                    // and dropped.
                    if (p.data.size() < kDebugRequestMax + 1) {
                        p.data.append(buffer, static_cast<size_t>(n));
                        grew = true;
                    }
                    continue;
                }
                if (n == 0 || n == -1)
                    drop = true;  // closed (or failed) before a whole line: no answer
                break;
            }
            if (grew && !p.has_token) {
                char token[64];
                p.has_token = token_matches(s.token, json_get_str(p.data.c_str(), "token", token, sizeof token));
            }
            std::string line;
            const int got = take_line(p.data, &line);
            if (got != 0) {
                if (got < 0) {
                    static const char kLong[] = "{\"id\":0,\"ok\":false,\"error\":\"request line too long\"}\n";
                    send_text(p.socket, kLong, sizeof kLong - 1);
                } else if (!line.empty()) {
                    serve_request(s, p.socket, line);
                }
                pending.erase(pending.begin() + static_cast<long>(i));
                continue;
            }
            if (drop || now > deadline_of(p, s)) {
                pending.erase(pending.begin() + static_cast<long>(i));
                continue;
            }
            ++i;
        }
    }
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// After the quoted key: the position of its value (spaces and colons skipped), or null.
const char* find_value(const char* request, const char* name)
{
    if (request == nullptr || name == nullptr)
        return nullptr;
    const size_t n = std::strlen(name);
    for (const char* p = std::strchr(request, '"'); p != nullptr; p = std::strchr(p + 1, '"')) {
        if (std::strncmp(p + 1, name, n) == 0 && p[1 + n] == '"') {
            const char* v = p + 2 + n;
            while (*v == ' ' || *v == ':')
                ++v;
            return v;
        }
    }
    return nullptr;
}

// The output folder, made by this program when it is missing: a real folder (a link under
// its name is not followed), owned by this user and closed to every other (mode 0700), so
// no one else can put anything in it. Null when it is such a folder, else the reason.
const char* output_folder_problem(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "it cannot be created";
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0)
        return "it cannot be examined";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (st.st_uid != ::geteuid())
        return "it belongs to another user";
    if ((st.st_mode & 077) != 0)
        return "other users may use it (its mode is not 0700)";
    return nullptr;
}

void hooks_fill(bool on)
{
    MachineHooks none = machine_hooks_none();
    g_machine_hooks.debug_server_poll = on ? debug_server_poll : none.debug_server_poll;
    // The freeze reports read the reply counters, which outlive the server.
    if (on) {
        g_diag_hooks.debug_server_tcp_stall_ms = debug_server_get_tcp_stall_ms;
        g_diag_hooks.debug_server_tcp_drops = debug_server_get_tcp_drops;
    }
}

} // namespace

// ---- Life cycle ----

int debug_server_start(const DebugServerConfig& config)
{
    Server& s = server();
    if (s.io_running.load() || s.listener.valid())
        return -1;
    if (!debug_command_table_is_sorted(g_debug_commands, debug_command_count())) {
        std::printf("durezavor: debug server command table is not in name order; not started\n");
        return -1;
    }
    s.config = config;
    if (config.port > 0)
        s.port = config.port;
    s.run_dir = config.run_dir;
    s.listen_err = 0;
    if (!make_token(s)) {
        std::printf("durezavor: debug server could not write its token file; not started\n");
        std::fflush(stdout);
        return -1;
    }
    int err = 0;
    const char* stage = "";
    // The listener's queue holds as many again as the table: there a newcomer waits while the
    // table is full, instead of having its connection refused.
    s.listener = host_socket_listen_loopback(config.port > 0 ? s.port : 0, int(kMaxPending), &err, &stage);
    if (!s.listener.valid()) {
        s.listen_err = err;
        if (std::strcmp(stage, "socket") == 0)
            std::printf("durezavor: debug server socket() FAILED\n");
        else
            std::printf("durezavor: debug server bind(%d) FAILED\n", s.port);
        std::fflush(stdout);
        return -1;
    }
    s.port = host_socket_local_port(s.listener);
    std::printf("durezavor: debug server LISTENING on 127.0.0.1:%d\n", s.port);
    std::fflush(stdout);
    // The output folder is made now, by this program, before any client can ask for it.
    const std::string out_dir = join_path(s.run_dir, kDebugOutputDir);
    if (const char* problem = output_folder_problem(out_dir))
        psx_log_error("debug server: commands will write no file into %s: %s", out_dir.c_str(), problem);
    if (s_resp_buf == nullptr) {
        s_resp_buf = static_cast<char*>(std::malloc(kReplyStart));
        s_resp_cap = s_resp_buf ? kReplyStart : 0;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.state = 0;
        s.request.clear();
    }
    if (s_events != nullptr)
        s_events->clear();
    debug_history_start();
    debug_frame_record_start();
    debug_write_traces_start();
    debug_io_traces_start();
    debug_gp1_trace_start();
    debug_thread_traces_start();
    debug_probes_start();
    debug_watches_start();
    debug_evcb_ring_start();
    // The device records only this server reads are taken while it runs.
    gpu_diag_set_recording(true);
    cdrom_debug_set_tracing(true);
    psx_hle_set_recording(true);
    s.started = true;
    s.io_running.store(true);
    try {
        s.io = std::thread(io_thread_main, &s);
        pthread_setname_np(s.io.native_handle(), "psx-dbg-io");
    } catch (...) {
        s.io_running.store(false);
    }
    s_poll_armed.store(true);
    hooks_fill(true);
    return 0;
}

int debug_server_init(int port)
{
    DebugServerConfig c;
    if (port > 0)
        c.port = port;
    return debug_server_start(c);
}

int debug_server_shutdown()
{
    Server& s = server();
    hooks_fill(false);
    s_poll_armed.store(false);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.io_running.store(false);
        s.resp_cv.notify_all();
    }
    if (s.io.joinable() && s.io.get_id() != std::this_thread::get_id())
        s.io.join();
    s.listener.close();
    debug_history_stop();
    debug_write_traces_stop();
    debug_io_traces_stop();
    debug_thread_traces_stop();
    debug_probes_stop();
    gpu_diag_set_recording(false);
    cdrom_debug_set_tracing(false);
    psx_hle_set_recording(false);
    // A stopped server listens on no port: its status reads as before any start, so a tool
    // asking after the stop is not pointed at the port of the run that ended; nor are the
    // files written after it put into that run's folder.
    s.port = kDebugServerDefaultPort;
    s.listen_err = 0;
    s.run_dir.clear();
    return 0;
}

void debug_server_get_status(int* running, int* port, int* last_error)
{
    Server& s = server();
    if (running)
        *running = s.listener.valid() ? 1 : 0;
    if (port)
        *port = s.port;
    if (last_error)
        *last_error = s.listen_err;
}

u64 debug_server_get_tcp_stall_ms()
{
    return s_tcp_send_stall_ms.load(std::memory_order_relaxed);
}

u64 debug_server_get_tcp_drops()
{
    return 0;  // a slow client is answered late, never dropped
}

int debug_server_is_connected()
{
    return 0;
}

void debug_server_set_cpu(CPUState* cpu)
{
    g_debug_cpu = cpu;
    debug_cpu_ptr = cpu;
}

const std::string& debug_server_token()
{
    return server().token;
}

void debug_server_poll()
{
    g_machine_hooks.starvation_watchdog_heartbeat();
    if (!s_poll_armed.load(std::memory_order_relaxed) || s_in_command)
        return;
    Server& s = server();
    std::string request;
    u64 tag = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.state != 1 || s.running_tag == s.request_tag)
            return;
        request = s.request;
        tag = s.request_tag;
        s.running_tag = tag;
    }
    s_resp_len = 0;
    if (s_resp_buf)
        s_resp_buf[0] = '\0';
    s_in_command = true;
    if (s_events != nullptr) {
        for (const std::string& line : *s_events)
            reply_append(line.data(), line.size(), true);
        s_events->clear();
    }
    if (!request.empty()) {
        char name[64];
        if (json_get_str(request.c_str(), "cmd", name, sizeof name) == nullptr) {
            // A bare line names its command in its first word; the rest carries the token.
            std::snprintf(name, sizeof name, "%s", request.c_str());
            name[std::strcspn(name, " \r")] = '\0';
        }
        const int id = json_get_int(request.c_str(), "id", 0);
        const DebugCommand* cmd = debug_command_find(name);
        if (cmd == nullptr) {
            debug_reply_error(id, "unknown command");
        } else {
            ls_suppress_begin();
            cmd->handler(id, request.c_str());
            ls_suppress_end();
        }
    }
    debug_server_finish_command();
}

void debug_server_finish_command()
{
    if (!s_in_command)
        return;
    s_in_command = false;
    Server& s = server();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A request replaced while it ran (its connection gave up) keeps the newer one pending.
    if (s.state == 1 && s.request_tag == s.running_tag) {
        s.reply_tag = s.running_tag;
        s.state = 2;
        s.resp_cv.notify_all();
    }
}

bool debug_server_push_event(const std::string& line)
{
    if (!s_poll_armed.load(std::memory_order_relaxed))
        return false;
    if (s_events == nullptr)
        s_events = new std::vector<std::string>;
    if (s_events->size() >= kEventsMax)
        return false;
    s_events->push_back(line);
    return true;
}

// ---- Reply output ----

void debug_server_send_line(const char* text)
{
    if (text != nullptr)
        reply_append(text, std::strlen(text), true);
}

void debug_server_send_raw(const char* text, size_t length)
{
    if (text != nullptr)
        reply_append(text, length, false);
}

void debug_server_send_fmt(const char* format, ...)
{
    if (!s_in_command)
        return;
    char local[65536];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(local, sizeof local, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof local) {
        reply_append(local, static_cast<size_t>(n), true);
        return;
    }
    char* big = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (big == nullptr)
        return;
    va_start(ap, format);
    std::vsnprintf(big, static_cast<size_t>(n) + 1, format, ap);
    va_end(ap);
    reply_append(big, static_cast<size_t>(n), true);
    std::free(big);
}

void debug_reply_error(int id, const char* message)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"error\":\"%s\"}", id, message);
}

void debug_reply_ok(int id)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void debug_appendf(std::string& out, const char* format, ...)
{
    char local[2048];
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(local, sizeof local, format, ap);
    va_end(ap);
    if (n > 0 && static_cast<size_t>(n) < sizeof local) {
        out.append(local, static_cast<size_t>(n));
    } else if (n > 0) {
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

// ---- Request fields ----

i32 json_get_int(const char* request, const char* name, i32 fallback)
{
    const char* v = find_value(request, name);
    if (v == nullptr)
        return fallback;
    if (*v == '"')
        ++v;
    if (!(*v == '-' || (*v >= '0' && *v <= '9')))
        return fallback;
    bool negative = false;
    if (*v == '-') {
        negative = true;
        ++v;
    }
    int base = 10;
    if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X') && digit_value(v[2]) < 16) {
        base = 16;
        v += 2;
    } else if (v[0] == '0') {
        base = 8;
    }
    long long value = 0;
    bool any = false;
    for (; digit_value(*v) < base; ++v) {
        any = true;
        if (value <= 0x100000000LL)
            value = value * base + digit_value(*v);
    }
    if (!any)
        return fallback;
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<i32>(value);
}

char* json_get_str(const char* request, const char* name, char* buffer, size_t capacity)
{
    const char* v = find_value(request, name);
    if (v == nullptr || buffer == nullptr || capacity == 0)
        return nullptr;
    size_t n = 0;
    if (*v == '"') {
        ++v;
        while (v[n] != '\0' && v[n] != '"' && n + 1 < capacity)
            ++n;
        std::memcpy(buffer, v, n);
        buffer[n] = '\0';
        return buffer;
    }
    while (v[n] != '\0' && v[n] != ',' && v[n] != '}' && v[n] != ' ' && v[n] != '\r' && v[n] != '\n' &&
           n + 1 < capacity)
        ++n;
    std::memcpy(buffer, v, n);
    buffer[n] = '\0';
    bool digits = n > 0;
    for (size_t i = 0; i < n; ++i)
        digits = digits && buffer[i] >= '0' && buffer[i] <= '9';
    if (digits) {
        unsigned long long value = std::strtoull(buffer, nullptr, 10);
        std::snprintf(buffer, capacity, "0x%llX", value);
    }
    return buffer;
}

void json_escape_string(char* output, const char* text)
{
    constexpr size_t kCap = 1024;
    size_t o = 0;
    for (const char* p = text ? text : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        char piece[8];
        size_t len;
        if (c == '"' || c == '\\') {
            piece[0] = '\\';
            piece[1] = static_cast<char>(c);
            len = 2;
        } else if (c < 0x20) {
            std::snprintf(piece, sizeof piece, "\\u00%02X", c);
            len = 6;
        } else {
            piece[0] = static_cast<char>(c);
            len = 1;
        }
        if (o + len > kCap - 1)
            break;
        std::memcpy(output + o, piece, len);
        o += len;
    }
    output[o] = '\0';
}

void append_word_array(char* buffer, size_t size, size_t* position, const u32* words, int count)
{
    size_t pos = *position;
    if (pos + 2 > size)
        return;
    buffer[pos++] = '[';
    for (int i = 0; i < count && pos + 16 < size; ++i) {
        int n = std::snprintf(buffer + pos, size - pos, "%s\"0x%08X\"", i ? "," : "", words[i]);
        if (n < 0)
            break;
        pos += static_cast<size_t>(n);
    }
    if (pos + 2 <= size) {
        buffer[pos++] = ']';
        buffer[pos] = '\0';
    }
    *position = pos;
}

bool debug_hex_field(const char* request, const char* name, u32* value)
{
    char text[32];
    if (json_get_str(request, name, text, sizeof text) == nullptr)
        return false;
    *value = 0;
    debug_parse_hex(text, value);
    return true;
}

bool debug_parse_hex(const char* text, u32* value)
{
    if (text == nullptr)
        return false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    u64 v = 0;
    bool any = false;
    for (; *text != '\0'; ++text) {
        int d = digit_value(*text);
        if (d >= 16)
            break;
        v = ((v << 4) | static_cast<u64>(d)) & 0xFFFFFFFFull;
        any = true;
    }
    if (any)
        *value = static_cast<u32>(v);
    return any;
}

// ---- Files ----

bool debug_server_output_path(const char* name, std::string* path)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '.')
        return false;
    const size_t n = std::strlen(name);
    if (n > 128)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    const std::string dir = join_path(server().run_dir, kDebugOutputDir);
    if (const char* problem = output_folder_problem(dir)) {
        psx_log_error("debug server: no file is written into %s: %s", dir.c_str(), problem);
        return false;
    }
    // Something other than a file already under the name (a link above all) is never
    // written through; the writers open without following a link as well.
    const std::string file = dir + "/" + name;
    struct stat st{};
    if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    *path = file;
    return true;
}
