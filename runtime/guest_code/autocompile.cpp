/*
 * Runs an external compile command in the background and brings the libraries it publishes into
 * the running program. autocompile_request starts the child and two threads: one reads its output
 * and queues published paths, the other prepares one library at a time. autocompile_poll_main
 * commits the prepared library on the caller's thread and, once the run has drained, judges it and
 * sets the wait before the next. The queues and the output are shared under s_out_lock, with
 * s_publish_cv waking the preparing thread. Configuration comes before a request, and polling must
 * go on, since an uncommitted library holds up the rest.
 */
#include "runtime/guest_code/autocompile.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/guest_code/overlay_loader.h"
#include "runtime/platform/host_process.h"
#include "runtime/platform/host_time.h"

namespace {

// The command, path and line limits leave room for a closing zero, so the longest accepted command
// is 4095 bytes and the longest directory 511.
constexpr size_t kCmdCap = 4096;
constexpr size_t kPathCap = 512;
constexpr size_t kDegradedCap = 600;
constexpr size_t kTailCap = 8192;
constexpr int kLineCap = 1024;
constexpr size_t kPublishPathCap = 768;
constexpr u64 kMaxDelayMs = 300000;
constexpr const char kPublishedPrefix[] = "PSX_SHARD_PUBLISHED ";
constexpr const char kResultPrefix[] = "PSX_SHARD_RESULT";

// One published library on its way through the queues. prepared is null while the path waits in
// s_publish_raw; in s_publish_ready it holds a library that must end in either a commit or a
// discard.
struct PublishEntry {
    PreparedLibrary* prepared = nullptr;
    std::string path;
};

std::string s_cmd;
std::vector<std::string> s_argv;
std::string s_cwd;
std::string s_cache_dir;
std::string s_captures;
// The first problem found, empty while there is none; it outlives later successful runs and goes
// with autocompile_reset.
char s_degraded[kDegradedCap] = "";
// 0 idle, 1 running, 2 drained and waiting for autocompile_poll_main to settle it.
// autocompile_request sets 1 and the preparing thread sets 2.
std::atomic<int> s_state{0};
HostProcess s_proc;
std::thread s_watch_thread, s_prepare_thread;
std::mutex s_out_lock;
// Set by autocompile_configure and cleared by autocompile_reset; while it is false, polling and
// shutdown return at once and the status reports zeros for the queue counts.
bool s_out_lock_init = false;
std::condition_variable s_publish_cv;
// The last kTailCap bytes of the child's raw output, carriage returns included, kept for reports
// and for the late search for a result line.
std::string s_out;
// The line being put together from chunks, since a read may end in the middle of one.
char s_child_line[kLineCap];
int s_child_line_len = 0;
bool s_child_line_overflow = false;
// -1 from the start of a run until its child has been reaped.
std::atomic<int> s_exit_code{-1};
u32 s_runs = 0, s_fails = 0, s_rescans = 0;
// Failed runs in a row; it sets the length of the wait and stops counting at 31.
u32 s_consecutive_fails = 0;
// Earliest time for the next run, in milliseconds of the clock that now_ms reads; 0 allows one at
// once.
std::atomic<u64> s_retry_not_before_ms{0};
bool s_reported_broken = false;
int s_shard_result_seen = 0;
u32 s_shard_ok = 0, s_shard_fail = 0, s_shard_skipped = 0;
u32 s_shard_fail_total = 0;
// Published paths in the order they were printed: the reading thread adds them, the preparing
// thread takes them.
std::deque<PublishEntry> s_publish_raw;
// Holds at most one library: the preparing thread takes the next path only when this is empty and
// no commit is under way.
std::deque<PublishEntry> s_publish_ready;
u32 s_publish_ready_count = 0, s_publish_ready_highwater = 0;
// Work taken out of a queue but not finished. Meanwhile both queues can be empty although the run
// is not over.
u32 s_publish_preparing = 0, s_publish_commit_active = 0;
bool s_publish_input_done = false, s_publish_stop = false;
u32 s_publish_prepare_count = 0, s_publish_prepare_fail = 0, s_publish_prepare_retry = 0, s_publish_prepare_giveup = 0;
u64 s_publish_prepare_total_us = 0, s_publish_prepare_max_us = 0, s_publish_prepare_last_us = 0;
// Faults of the current run: a malformed or overlong line, a library that would not load, a path
// lost for want of memory. A single one makes the run count as failed.
u32 s_publish_parse_fail_run = 0, s_publish_load_fail_run = 0, s_publish_drops_run = 0;
// -1 not searched yet, else the remembered answer of autocompile_toolchain_available.
int s_toolchain = -1;

u64 now_ms()
{
    return static_cast<u64>(host_mono_ns() / 1000000);
}

// Keeps the first reason and ignores later ones, so a cause found during configuration is not
// covered by the failed runs it leads to. Text beyond 599 bytes is cut.
void set_degraded(const std::string& reason)
{
    if (s_degraded[0] != '\0')
        return;
    std::snprintf(s_degraded, sizeof s_degraded, "%s", reason.c_str());
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// ---- Result lines ----

bool is_blank(char c)
{
    // A carriage return counts as blank because the search in autocompile_poll_main parses raw
    // output, from which take_chunk has not removed it.
    return c == ' ' || c == '\t' || c == '\r';
}

// "key=<digits>" with an optional leading blank run already skipped.
bool parse_key_number(const char*& p, const char* key, u32* value)
{
    // An empty key accepts a name of letters, digits and underscores. p is a reference, so on
    // success the caller's pointer stands on the first character after the digits.
    const size_t n = std::strlen(key);
    if (key[0] != '\0') {
        if (std::strncmp(p, key, n) != 0 || p[n] != '=')
            return false;
        p += n + 1;
    } else {
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
            ++p;
        if (*p != '=')
            return false;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    u64 v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + static_cast<u64>(*p - '0');
        // Clamped inside the loop, so a long run of digits cannot overflow v: 5000000000 is read
        // as 4294967295.
        if (v > 0xFFFFFFFFull)
            v = 0xFFFFFFFFull;
        ++p;
    }
    if (value)
        *value = static_cast<u32>(v);
    return true;
}

// A result line: "PSX_SHARD_RESULT ok=%u failed=%u skipped=%u" and only key=number tokens after.
bool parse_result(const char* line, u32* ok, u32* failed, u32* skipped)
{
    const size_t n = sizeof kResultPrefix - 1;
    if (std::strncmp(line, kResultPrefix, n) != 0 || line[n] != ' ')
        return false;
    const char* p = line + n + 1;
    // Gathered here first, so a line that fails halfway leaves the caller's numbers untouched.
    u32 values[3];
    const char* keys[3] = {"ok", "failed", "skipped"};
    for (int i = 0; i < 3; ++i) {
        while (is_blank(*p))
            ++p;
        if (!parse_key_number(p, keys[i], &values[i]))
            return false;
        // A number must end at a blank or at the end of the line: ok=3x is refused.
        if (*p != '\0' && !is_blank(*p))
            return false;
    }
    // Later tokens are checked and dropped: "ok=3 failed=0 skipped=1 ms=250" passes, while a plain
    // word at the end makes the whole line invalid.
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (*p == '\0')
            break;
        if (!parse_key_number(p, "", nullptr))
            return false;
        if (*p != '\0' && !is_blank(*p))
            return false;
    }
    *ok = values[0];
    *failed = values[1];
    *skipped = values[2];
    return true;
}

// ---- The child ----

// Ends a run's child once it has ended by itself or been killed: whatever it left running in
// its group is killed too, so nothing a run started outlives it, and the child is reaped only
// when no member of the group runs any more (until then its number names the group, so no
// other process can take it). Its exit status, as HostProcess::wait gives it.
int finish_child()
{
    s_proc.ended(true);
    s_proc.kill_group(SIGKILL);
    host_process_group_wait_gone(s_proc.pid());
    return s_proc.wait();
}

// ---- The watch thread (lines under s_out_lock) ----

void line_done()
{
    // The length stops at kLineCap - 1, so the closing zero fits.
    s_child_line[s_child_line_len] = '\0';
    // An overlong line is not parsed, since its shortened path or number could look valid.
    if (s_child_line_overflow) {
        ++s_publish_parse_fail_run;
    } else if (parse_result(s_child_line, &s_shard_ok, &s_shard_fail, &s_shard_skipped)) {
        // A further result line in the same run replaces the numbers of the one before.
        s_shard_result_seen = 1;
    } else if (std::strncmp(s_child_line, kPublishedPrefix, sizeof kPublishedPrefix - 1) == 0 &&
               s_child_line[sizeof kPublishedPrefix - 1] != '\0') {
        const char* path = s_child_line + sizeof kPublishedPrefix - 1;
        if (std::strlen(path) >= kPublishPathCap) {
            ++s_publish_parse_fail_run;
        } else {
            try {
                s_publish_raw.push_back(PublishEntry{nullptr, path});
                s_publish_cv.notify_all();
            } catch (const std::bad_alloc&) {
                // The path is lost but the thread goes on, as an exception leaving it would end
                // the program; the count makes autocompile_poll_main judge the run as failed.
                ++s_publish_drops_run;
            }
        }
    }
    s_child_line_len = 0;
    s_child_line_overflow = false;
}

// Splits the output into lines and keeps its tail. A line may span chunks, because s_child_line
// and its length carry over between calls; characters past the 1023rd just set the overflow mark
// until the newline comes.
void take_chunk(const char* data, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\r')
            continue;
        if (c == '\n') {
            line_done();
            continue;
        }
        if (s_child_line_len < kLineCap - 1)
            s_child_line[s_child_line_len++] = c;
        else
            s_child_line_overflow = true;
    }
    s_out.append(data, n);
    if (s_out.size() > kTailCap)
        s_out.erase(0, s_out.size() - kTailCap);
}

// Reads until the child's output closes, then reaps the child. Both can block for long, so neither
// is done under s_out_lock, and the other threads can go on meanwhile.
void watch_thread()
{
    char chunk[1024];
    for (;;) {
        const long n = s_proc.read_output(chunk, sizeof chunk);
        if (n <= 0)
            break;
        std::lock_guard lock(s_out_lock);
        take_chunk(chunk, static_cast<size_t>(n));
    }
    s_proc.close_output();
    const int code = finish_child();
    std::lock_guard lock(s_out_lock);
    // Output that ends without a newline may be a line cut off in the middle, so it counts as a
    // parse failure even if it looks whole.
    if (s_child_line_len > 0 || s_child_line_overflow) {
        ++s_publish_parse_fail_run;
        s_child_line_len = 0;
        s_child_line_overflow = false;
    }
    // Stored before s_publish_input_done lets the preparing thread declare the run drained.
    s_exit_code = code;
    s_publish_input_done = true;
    s_publish_cv.notify_all();
}

// ---- The publish-prepare thread ----

void prepare_thread()
{
    std::unique_lock lock(s_out_lock);
    for (;;) {
        // The stop comes first, so a shutdown does not wait for queued paths. With a path queued,
        // the thread waits until the ready slot and the commit are clear, even after the input has
        // ended; the end of input counts once the raw queue is empty.
        s_publish_cv.wait(lock, [] {
            if (s_publish_stop)
                return true;
            if (!s_publish_raw.empty())
                return s_publish_ready.empty() && s_publish_commit_active == 0;
            return s_publish_input_done;
        });
        if (s_publish_stop)
            return;
        if (s_publish_raw.empty()) {
            // The last library may still sit in s_publish_ready at this point;
            // autocompile_poll_main checks for that before it closes the run.
            s_state = 2;
            return;
        }
        PublishEntry entry = std::move(s_publish_raw.front());
        s_publish_raw.pop_front();
        ++s_publish_preparing;
        // Preparing and sleeping happen unlocked so that the reading thread can keep emptying the
        // child's output; s_publish_preparing stands for the entry meanwhile.
        lock.unlock();
        PreparedLibrary* prepared = nullptr;
        u64 last_us = 0;
        bool stopped = false;
        // Up to three attempts, 100 ms apart. The last one leaves before the retry count and the
        // sleep, so a path that fails throughout adds 2 retries and 1 failure.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int64_t t0 = host_mono_ns();
            prepared = overlay_loader_prepare_published(entry.path.c_str());
            last_us = static_cast<u64>((host_mono_ns() - t0) / 1000);
            if (prepared != nullptr || attempt == 2)
                break;
            {
                std::lock_guard relock(s_out_lock);
                ++s_publish_prepare_retry;
                stopped = s_publish_stop;
            }
            if (stopped)
                break;
            host_sleep_ns(100 * 1000000ll);
        }
        lock.lock();
        --s_publish_preparing;
        ++s_publish_prepare_count;
        // last_us covers the final attempt alone; earlier attempts and the sleeps are not in the
        // timings.
        s_publish_prepare_total_us += last_us;
        s_publish_prepare_last_us = last_us;
        if (last_us > s_publish_prepare_max_us)
            s_publish_prepare_max_us = last_us;
        // Also reached when a stop cuts the retries short; the wait at the top of the loop then
        // ends the thread.
        if (prepared == nullptr) {
            ++s_publish_prepare_fail;
            ++s_publish_prepare_giveup;
            ++s_publish_load_fail_run;
            continue;
        }
        // This thread alone fills the slot, and it was empty when the entry was taken, so what
        // matters here is the stop: a library prepared during a shutdown has no taker and is
        // discarded, outside the lock.
        s_publish_cv.wait(lock, [] { return s_publish_stop || s_publish_ready.empty(); });
        if (s_publish_stop) {
            lock.unlock();
            overlay_loader_discard_prepared(prepared);
            return;
        }
        entry.prepared = prepared;
        s_publish_ready.push_back(std::move(entry));
        s_publish_ready_count = 1;
        if (s_publish_ready_highwater < 1)
            s_publish_ready_highwater = 1;
    }
}

// ---- Runs ----

void report_broken()
{
    // Reports once, at the third failure in a row. The mark lasts until autocompile_reset, so a
    // success in between does not lead to a second report.
    if (s_reported_broken || s_consecutive_fails < 3)
        return;
    s_reported_broken = true;
    const int code = s_exit_code;
    char reason[kDegradedCap];
    std::snprintf(reason, sizeof reason,
                  "overlay autocompile failed %u consecutive runs (last exit %d); nothing is being compiled to native "
                  "code, so overlay execution stays in the interpreter. Check [runtime] overlay_autocompile_cmd in "
                  "game.toml: every path in it must resolve from the process working directory.",
                  s_consecutive_fails, code);
    set_degraded(reason);
    std::string tail;
    {
        std::lock_guard lock(s_out_lock);
        tail = s_out.size() > kTailCap - 1 ? s_out.substr(s_out.size() - (kTailCap - 1)) : s_out;
    }
    if (tail.empty())
        tail = "    (no output captured)\n";
    std::printf("durezavor: WARNING: overlay autocompile has failed %u consecutive runs (last exit %d).\n"
                "  Nothing is being compiled to native code, so overlay execution stays in the interpreter and\n"
                "  frame times will be far worse than this build is capable of.\n"
                "  Check [runtime] overlay_autocompile_cmd in game.toml: every path in it must resolve from the\n"
                "  process working directory, and the tavrixiler and tools/compile_overlays.py it names must exist.\n"
                "  Last compiler output:\n%s%s",
                s_consecutive_fails, code, tail.c_str(), tail.back() == '\n' ? "" : "\n");
    std::fflush(stdout);
}

// Counts a failed run and sets the wait, which doubles up to a limit: 1000 ms after the first
// failure, 2000 after the second, 256000 after the ninth, then 300000. Past a count of 18 the
// shift is skipped and the limit used directly. The caller must not hold s_out_lock, because
// report_broken takes it.
void failed_run()
{
    ++s_fails;
    const u32 f = s_consecutive_fails;
    u64 delay = kMaxDelayMs;
    if (f <= 30) {
        s_consecutive_fails = f + 1;
        if (f == 0)
            delay = 1000;
        else if (f <= 18)
            delay = std::min<u64>(1000ull << f, kMaxDelayMs);
    }
    s_retry_not_before_ms = now_ms() + delay;
    report_broken();
}

// Empties both queues; refused while a library is being prepared or committed.
bool publish_discard_all()
{
    // Gathered under the lock and discarded after it, so the loader is not called with s_out_lock
    // held.
    std::vector<PreparedLibrary*> discard;
    {
        std::lock_guard lock(s_out_lock);
        // A library being prepared or committed is in neither queue, so it could not be discarded
        // from here.
        if (s_publish_preparing != 0 || s_publish_commit_active != 0)
            return false;
        s_publish_raw.clear();
        for (PublishEntry& e : s_publish_ready)
            discard.push_back(e.prepared);
        s_publish_ready.clear();
        s_publish_ready_count = 0;
        s_publish_cv.notify_all();
    }
    for (PreparedLibrary* p : discard)
        overlay_loader_discard_prepared(p);
    return true;
}

// Must be called without s_out_lock, which both threads need in order to finish. The join is also
// what allows the next run: assigning to a std::thread that is still joinable ends the program.
void join_threads()
{
    if (s_prepare_thread.joinable())
        s_prepare_thread.join();
    if (s_watch_thread.joinable())
        s_watch_thread.join();
}

// The first word of the command as a program, and the two path options.
void check_configuration()
{
    // Findings here are warnings: a reason is recorded and printed, but the command stays
    // configured.
    const std::string& program = s_argv[0];
    std::string found;
    // A name with a slash is already a path; a bare name is looked up in PATH.
    if (program.find('/') != std::string::npos) {
        found = exists(program) ? program : "";
    } else {
        found = host_find_program(program, std::getenv("PATH"));
    }
    if (found.empty()) {
        char reason[kDegradedCap];
        std::snprintf(reason, sizeof reason,
                      "overlay autocompile interpreter \"%s\" does not resolve on PATH; every compile run will fail and "
                      "overlay execution will stay in the interpreter.",
                      program.c_str());
        set_degraded(reason);
        std::printf("durezavor: overlay autocompile interpreter '%s' does not resolve on PATH \xE2\x80\x94 every "
                    "compile run will fail.\n",
                    program.c_str());
    } else {
        std::printf("durezavor: overlay autocompile interpreter: %s\n", found.c_str());
        const size_t slash = found.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : found.substr(0, slash);
        // Either runtime library beside the program is taken as the mark of such a build, and the
        // first one found ends the search.
        for (const char* runtime : {"msys-2.0.dll", "cygwin1.dll"}) {
            if (!exists(dir + "/" + runtime))
                continue;
            char reason[kDegradedCap];
            std::snprintf(reason, sizeof reason,
                          "overlay autocompile interpreter \"%s\" is an MSYS2/Cygwin build (%s beside it); it crashes "
                          "under the job spawn before producing output, so every compile fails with no diagnostics. "
                          "Use \"py -3 ...\" in [runtime] overlay_autocompile_cmd.",
                          found.c_str(), runtime);
            set_degraded(reason);
            std::printf("durezavor: WARNING: that interpreter is an MSYS2/Cygwin build (%s beside it).\n"
                        "  Cygwin-runtime processes crash under the autocompile job spawn before producing output,\n"
                        "  so every overlay compile will fail with no diagnostics. Use the Windows Python launcher\n"
                        "  instead: overlay_autocompile_cmd = \"py -3 ...\" in game.toml.\n",
                        runtime);
            break;
        }
    }
    // Both spellings count, "--runtime-include inc" and "--runtime-include=inc", and the first
    // occurrence wins. An option that is absent or has no value is skipped.
    for (const char* option : {"--tavrixiler", "--runtime-include"}) {
        const size_t n = std::strlen(option);
        std::string value;
        for (size_t i = 0; i < s_argv.size(); ++i) {
            const std::string& w = s_argv[i];
            if (w == option) {
                value = i + 1 < s_argv.size() ? s_argv[i + 1] : "";
                break;
            }
            if (w.size() > n && w.compare(0, n, option) == 0 && w[n] == '=') {
                value = w.substr(n + 1);
                break;
            }
        }
        if (value.empty())
            continue;
        // A relative value is joined to the command's directory: inc with /work gives /work/inc.
        const std::string resolved = value[0] == '/' || s_cwd.empty() ? value : s_cwd + "/" + value;
        if (exists(resolved))
            continue;
        char reason[kDegradedCap];
        std::snprintf(reason, sizeof reason,
                      "overlay autocompile cannot start: %s \"%s\" does not exist (resolved to \"%s\"). Every compile "
                      "will fail and overlay execution will stay in the interpreter. Fix the path in [runtime] "
                      "overlay_autocompile_cmd, or build the tavrixiler where it points.",
                      option, value.c_str(), resolved.c_str());
        set_degraded(reason);
        std::printf("durezavor: WARNING: overlay autocompile %s \"%s\" does not exist (resolved to \"%s\").\n"
                    "  Every overlay compile will fail and execution will stay in the interpreter.\n"
                    "  Query the debug server's autocompile_status (\"degraded_reason\") to see this without a "
                    "console.\n",
                    option, value.c_str(), resolved.c_str());
    }
    std::fflush(stdout);
}

// ---- Status ----

void json_escape_into(std::string* out, const char* text, size_t limit)
{
    // limit is the total length out may reach, including what it held before the call.
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        char piece[8];
        if (c == '"' || c == '\\') {
            piece[0] = '\\';
            piece[1] = static_cast<char>(c);
            piece[2] = '\0';
        } else if (c == '\n') {
            std::strcpy(piece, "\\n");
        } else if (c == '\t') {
            std::strcpy(piece, "\\t");
        } else if (c == '\r') {
            continue;
        } else if (c < 0x20 || c >= 0x80) {
            std::snprintf(piece, sizeof piece, "\\u%04x", c);
        } else {
            piece[0] = static_cast<char>(c);
            piece[1] = '\0';
        }
        // A piece goes in whole or the text ends here, so the limit cannot split an escape and
        // spoil the JSON.
        if (out->size() + std::strlen(piece) > limit)
            return;
        *out += piece;
    }
}

const char* state_name(int state)
{
    return state == 1 ? "running" : state == 2 ? "done" : "idle";
}

} // namespace

// Whether gcc, cc or clang is found on PATH. The answer is remembered, a failure too, so a
// compiler installed later goes unseen until autocompile_reset.
bool autocompile_toolchain_available()
{
    if (s_toolchain >= 0)
        return s_toolchain != 0;
    s_toolchain = 0;
    const char* path = std::getenv("PATH");
    const std::string text = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= text.size() && s_toolchain == 0) {
        size_t end = text.find(':', start);
        // The last entry has no colon after it; start then becomes one more than the text's size,
        // which ends the loop.
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        const std::string dir = text.substr(start, end - start);
        if (dir.size() >= 480 && last)
            break;
        if (!dir.empty() && dir.size() < 480) {
            for (const char* name : {"gcc", "cc", "clang"}) {
                if (std::FILE* f = std::fopen((dir + "/" + name).c_str(), "rb")) {
                    std::fclose(f);
                    s_toolchain = 1;
                    break;
                }
            }
        }
        start = end + 1;
    }
    return s_toolchain != 0;
}

// Sets the two paths handed to the child through its environment; null means none. Both are
// checked before either is stored, so a refused call leaves the earlier pair in force.
int autocompile_set_cache_paths(const char* cache_dir, const char* captures)
{
    const std::string dir = cache_dir != nullptr ? cache_dir : "";
    const std::string cap = captures != nullptr ? captures : "";
    if (dir.size() >= kPathCap || cap.size() >= kPathCap) {
        std::fprintf(stderr, "durezavor: overlay autocompile cache or capture path is too long (%zu, %zu bytes)\n",
                     dir.size(), cap.size());
        return 0;
    }
    s_cache_dir = dir;
    s_captures = cap;
    return 1;
}

// Replaces the command. The old one is cleared before the checks, so a refused command leaves
// nothing configured. An empty command switches the feature off and returns 1; 0 means refused.
int autocompile_configure(const char* cmd, const char* cwd)
{
    s_out_lock_init = true;
    const std::string command = cmd != nullptr ? cmd : "";
    const std::string dir = cwd != nullptr ? cwd : "";
    s_cmd.clear();
    s_argv.clear();
    s_cwd.clear();
    if (command.size() >= kCmdCap || dir.size() >= kPathCap) {
        std::fprintf(stderr, "durezavor: overlay autocompile command or directory is too long (%zu, %zu bytes); not used\n",
                     command.size(), dir.size());
        return 0;
    }
    std::vector<std::string> argv;
    std::string error;
    if (!host_split_command_line(command, &argv, &error)) {
        std::fprintf(stderr, "durezavor: overlay autocompile command not used: %s\n", error.c_str());
        return 0;
    }
    if (argv.empty())
        return 1;
    s_cmd = command;
    s_argv = argv;
    s_cwd = dir;
    check_configuration();
    return 1;
}

bool autocompile_configured()
{
    return !s_argv.empty();
}

// Also true for a run that has drained but has not yet been settled by autocompile_poll_main.
bool autocompile_busy()
{
    return s_state.load() != 0;
}

// Starts a run if none is active and the wait is over; 1 means the child was started along with
// both threads. Emptying the queues is the last condition tested, so a request refused for another
// reason leaves them alone.
int autocompile_request()
{
    if (s_argv.empty() || s_state.load() != 0 || now_ms() < s_retry_not_before_ms.load() || !publish_discard_all())
        return 0;
    {
        // At state 0 both threads of an earlier run have been joined, so its values can be reset;
        // s_runs and s_shard_fail_total carry on across runs.
        std::lock_guard lock(s_out_lock);
        s_publish_drops_run = s_publish_parse_fail_run = s_publish_load_fail_run = 0;
        s_publish_ready_highwater = 0;
        s_publish_prepare_count = s_publish_prepare_fail = s_publish_prepare_retry = s_publish_prepare_giveup = 0;
        s_publish_prepare_total_us = s_publish_prepare_max_us = s_publish_prepare_last_us = 0;
        s_publish_commit_active = 0;
        s_publish_input_done = false;
        s_publish_stop = false;
        s_child_line_len = 0;
        s_child_line_overflow = false;
        s_out.clear();
        s_exit_code = -1;
        s_shard_result_seen = 0;
        s_shard_ok = s_shard_fail = s_shard_skipped = 0;
    }
    std::vector<std::string> overrides;
    if (!s_cache_dir.empty())
        overrides.push_back("PSX_OVERLAY_CACHE_DIR=" + s_cache_dir);
    if (!s_captures.empty())
        overrides.push_back("PSX_OVERLAY_CAPTURES=" + s_captures);
    overrides.push_back("PSX_OVERLAY_LIVE_AUTOCOMPILE=1");
    overrides.push_back("PSX_OVERLAY_FLAVOR=0");
    HostProcessSpec spec;
    spec.argv = s_argv;
    spec.env = host_environment_with(overrides);
    spec.cwd = s_cwd;
    // A higher nice value means a lower CPU priority, so the compile gives way to the game.
    spec.nice_increment = 10;
    std::string error;
    if (!s_proc.start(spec, &error)) {
        {
            std::lock_guard lock(s_out_lock);
            // Put where the child's output would be, so that the failure report and the status
            // show it.
            s_out = "durezavor: overlay autocompile could not start: " + error + "\n";
        }
        failed_run();
        return 0;
    }
    // Set before the threads start: the preparing thread may soon store 2, and a 1 stored after
    // that would leave the run unsettled.
    s_state = 1;
    ++s_runs;
    try {
        s_prepare_thread = std::thread(prepare_thread);
    } catch (const std::system_error&) {
        // There is no reading thread yet to reap the child, so it is ended and reaped here.
        s_proc.kill_group(SIGKILL);
        s_proc.close_output();
        finish_child();
        s_state = 0;
        failed_run();
        return 0;
    }
    try {
        s_watch_thread = std::thread(watch_thread);
    } catch (const std::system_error&) {
        s_proc.kill_group(SIGKILL);
        {
            std::lock_guard lock(s_out_lock);
            // The preparing thread may already be waiting for input that will not come; the stop
            // lets it return, without which the join would hang.
            s_publish_stop = true;
        }
        s_publish_cv.notify_all();
        s_prepare_thread.join();
        s_proc.close_output();
        finish_child();
        s_state = 0;
        failed_run();
        return 0;
    }
    return 1;
}

// The receiving end of the hand-over, to be called regularly. One call commits at most one library
// and, if the run has drained by then, settles the run too.
void autocompile_poll_main()
{
    if (!s_out_lock_init)
        return;
    PublishEntry ready;
    bool have = false;
    {
        std::lock_guard lock(s_out_lock);
        if (!s_publish_ready.empty()) {
            ready = std::move(s_publish_ready.front());
            s_publish_ready.pop_front();
            s_publish_ready_count = 0;
            // Raised in the same locked step that empties the slot, so the preparing thread cannot
            // start on the next path before this commit is done.
            ++s_publish_commit_active;
            have = true;
        }
    }
    if (have) {
        // Done unlocked, so the child's output goes on being read during the commit.
        const int registered = overlay_loader_commit_published(ready.prepared);
        std::lock_guard lock(s_out_lock);
        if (registered <= 0)
            ++s_publish_load_fail_run;
        --s_publish_commit_active;
        ++s_rescans;
        s_publish_cv.notify_all();
    }
    if (s_state.load() != 2)
        return;
    {
        std::lock_guard lock(s_out_lock);
        if (!s_publish_raw.empty() || !s_publish_ready.empty() || s_publish_preparing != 0 ||
            s_publish_commit_active != 0)
            return;
    }
    join_threads();
    bool success;
    {
        std::lock_guard lock(s_out_lock);
        // A second chance for a result that did not start its line: in "done PSX_SHARD_RESULT ok=3
        // failed=0 skipped=1" line_done passes over the prefix. The last occurrence is taken, up
        // to its newline or 255 characters.
        if (!s_shard_result_seen) {
            const size_t at = s_out.rfind(kResultPrefix);
            if (at != std::string::npos) {
                std::string line = s_out.substr(at, std::min<size_t>(s_out.find('\n', at) - at, 255));
                if (parse_result(line.c_str(), &s_shard_ok, &s_shard_fail, &s_shard_skipped))
                    s_shard_result_seen = 1;
            }
        }
        s_shard_fail_total += s_shard_fail;
        // Exit code 0 is not enough: a run without a result line, or with a single library lost on
        // the way, counts as failed.
        success = s_shard_result_seen && s_shard_fail == 0 && s_publish_drops_run == 0 &&
                  s_publish_load_fail_run == 0 && s_publish_parse_fail_run == 0 && s_exit_code.load() == 0;
    }
    s_state = 0;
    // Done after success and failure alike, as a failed run may still have produced some
    // libraries.
    overlay_loader_rescan();
    ++s_rescans;
    if (success) {
        s_consecutive_fails = 0;
        s_retry_not_before_ms = 0;
    } else {
        failed_run();
    }
}

// Ends a run at once and returns the state it was in. The stop mark wakes the preparing thread and
// the kill ends the output the reading thread waits on; without both, the joins could block.
int autocompile_shutdown()
{
    if (!s_out_lock_init)
        return s_state.load();
    {
        std::lock_guard lock(s_out_lock);
        s_publish_stop = true;
        s_publish_cv.notify_all();
    }
    s_proc.kill_group(SIGKILL);
    join_threads();
    {
        std::lock_guard lock(s_out_lock);
        // publish_discard_all refuses while either count is above 0. With the threads joined,
        // clearing them lets it discard a library left in the ready slot.
        s_publish_preparing = 0;
        s_publish_commit_active = 0;
    }
    publish_discard_all();
    return s_state.exchange(0);
}

const char* autocompile_degraded_reason()
{
    return s_degraded[0] != '\0' ? s_degraded : nullptr;
}

// Writes the status as one JSON object and returns its full length, as snprintf does: a result of
// size or more means the text was cut, and a null buffer just measures.
int autocompile_status_json(char* buffer, size_t size)
{
    std::string out = "{\"degraded\":";
    out += s_degraded[0] != '\0' ? "1" : "0";
    out += ",\"degraded_reason\":\"";
    json_escape_into(&out, s_degraded, out.size() + 712);
    // The status gives the time left: with retry at 9000 and now at 7500 it reports 1500, and 0
    // once the moment has passed.
    const u64 now = now_ms(), retry = s_retry_not_before_ms.load();
    char numbers[1024];
    std::snprintf(numbers, sizeof numbers,
                  "\",\"configured\":%d,\"state\":\"%s\",\"runs\":%u,\"fails\":%u,\"rescans\":%u,\"last_exit\":%d,"
                  "\"consecutive_fails\":%u,\"retry_ms\":%llu,\"shard_ok\":%u,\"shard_fail\":%u,\"shard_skipped\":%u,"
                  "\"shard_fail_total\":%u,\"shard_result_seen\":%d,",
                  autocompile_configured() ? 1 : 0, state_name(s_state.load()), s_runs, s_fails, s_rescans,
                  s_exit_code.load(), s_consecutive_fails,
                  static_cast<unsigned long long>(retry > now ? retry - now : 0), s_shard_ok, s_shard_fail,
                  s_shard_skipped, s_shard_fail_total, s_shard_result_seen);
    out += numbers;
    std::string tail;
    if (s_out_lock_init) {
        std::lock_guard lock(s_out_lock);
        std::snprintf(numbers, sizeof numbers,
                      "\"publish_ready\":%u,\"publish_ready_highwater\":%u,\"publish_preparing\":%u,"
                      "\"publish_prepare_count\":%u,\"publish_prepare_fail\":%u,\"publish_prepare_retry\":%u,"
                      "\"publish_prepare_giveup\":%u,\"publish_prepare_total_us\":%llu,\"publish_prepare_max_us\":%llu,"
                      "\"publish_prepare_last_us\":%llu,",
                      s_publish_ready_count, s_publish_ready_highwater, s_publish_preparing, s_publish_prepare_count,
                      s_publish_prepare_fail, s_publish_prepare_retry, s_publish_prepare_giveup,
                      static_cast<unsigned long long>(s_publish_prepare_total_us),
                      static_cast<unsigned long long>(s_publish_prepare_max_us),
                      static_cast<unsigned long long>(s_publish_prepare_last_us));
        // Escaping can lengthen these 900 bytes up to sixfold, so the text added below is limited
        // to 2040 characters.
        tail = s_out.size() > 900 ? s_out.substr(s_out.size() - 900) : s_out;
    } else {
        std::snprintf(numbers, sizeof numbers,
                      "\"publish_ready\":0,\"publish_ready_highwater\":0,\"publish_preparing\":0,"
                      "\"publish_prepare_count\":0,\"publish_prepare_fail\":0,\"publish_prepare_retry\":0,"
                      "\"publish_prepare_giveup\":0,\"publish_prepare_total_us\":0,\"publish_prepare_max_us\":0,"
                      "\"publish_prepare_last_us\":0,");
    }
    out += numbers;
    out += "\"output_tail\":\"";
    json_escape_into(&out, tail.c_str(), out.size() + 2040);
    out += "\"}";
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, size, "%s", out.c_str());
    return static_cast<int>(out.size());
}

// Returns to the unconfigured state. The shutdown comes first because its joins make sure that no
// thread still uses the values cleared here.
void autocompile_reset()
{
    autocompile_shutdown();
    std::lock_guard lock(s_out_lock);
    s_cmd.clear();
    s_argv.clear();
    s_cwd.clear();
    s_cache_dir.clear();
    s_captures.clear();
    s_degraded[0] = '\0';
    s_out.clear();
    s_exit_code = -1;
    s_runs = s_fails = s_rescans = 0;
    s_consecutive_fails = 0;
    s_retry_not_before_ms = 0;
    s_reported_broken = false;
    s_shard_result_seen = 0;
    s_shard_ok = s_shard_fail = s_shard_skipped = s_shard_fail_total = 0;
    s_publish_raw.clear();
    s_publish_ready.clear();
    s_publish_ready_count = s_publish_ready_highwater = 0;
    s_publish_input_done = s_publish_stop = false;
    s_publish_parse_fail_run = s_publish_load_fail_run = s_publish_drops_run = 0;
    s_out_lock_init = false;
    s_toolchain = -1;
}
