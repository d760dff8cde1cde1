// Our own mutation driver for the fuzz targets, for compilers without libFuzzer (and as
// the short run every target gets as a test). It runs every corpus file and generated
// seed, then a bounded number of deterministic random mutations of them: iteration N of
// a run with --seed S is always the same input.
//
// A fault (a sanitizer report, an UndefinedBehaviorSanitizer abort, a signal, a hang past
// --timeout, an exit in the middle of an input) saves the input being run as crash-<target>-<iteration> in --crash-dir and
// prints the iteration; running the driver with that file as argument runs it again.
//
//   fuzz_<target> [CORPUS_DIR...] [--iterations N] [--seconds T] [--seed S]
//                 [--timeout T] [--crash-dir DIR] [--write-seeds DIR]
//   fuzz_<target> FILE...        runs each file once
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "tests/fuzz/driver/fuzz_target.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
namespace fuzz {
std::vector<Seed> generated_seeds() __attribute__((weak));
}

// With GCC the UndefinedBehaviorSanitizer runtime is a library of its own that does not
// call AddressSanitizer's death callback: its report ends in abort() instead, which the
// SIGABRT handler below catches. (The environment's UBSAN_OPTIONS still come on top.)
extern "C" const char* __ubsan_default_options()
{
    return "abort_on_error=1:print_stacktrace=1";
}

namespace {

namespace fs = std::filesystem;
using fuzz::Seed;

// ---- The input being run, for the fault handlers --------------------------------------
// Plain globals, read from signal handlers: only async-signal-safe calls there.
const uint8_t* g_data = nullptr;
size_t g_size = 0;
long g_iteration = -1;     // -1: not in the mutation loop
long g_seed_index = -1;    // the corpus entry being run before the loop
char g_name[64] = "fuzz";
char g_crash_dir[1024] = ".";
volatile sig_atomic_t g_saved = 0;

void put(const char* text)
{
    ssize_t ignored = write(2, text, std::strlen(text));
    (void)ignored;
}

void put_number(long value)
{
    char digits[24];
    int n = 0;
    unsigned long v = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    if (value < 0)
        digits[n++] = '-';
    char text[24];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = 0;
    put(text);
}

void append(char* out, size_t capacity, const char* text)
{
    size_t n = std::strlen(out);
    while (*text && n + 1 < capacity)
        out[n++] = *text++;
    out[n] = 0;
}

// Writes the input being run into the crash directory; called once, from a signal
// handler or the sanitizer's death callback.
void save_input()
{
    if (g_saved || !g_data)
        return;
    g_saved = 1;
    char path[1200];
    char number[24];
    long which = g_iteration >= 0 ? g_iteration : g_seed_index;
    {
        unsigned long v = (unsigned long)(which < 0 ? 0 : which);
        int n = 0;
        char digits[24];
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < 23);
        for (int i = 0; i < n; ++i)
            number[i] = digits[n - 1 - i];
        number[n] = 0;
    }
    path[0] = 0;
    for (const char* part : {(const char*)g_crash_dir, "/crash-", (const char*)g_name, g_iteration >= 0 ? "-" : "-seed-",
                             (const char*)number})
        append(path, sizeof path, part);
    put("\n");
    put(g_name);
    if (g_iteration >= 0) {
        put(": fault at iteration ");
        put_number(g_iteration);
    } else {
        put(": fault on corpus input ");
        put_number(g_seed_index);
    }
    put(" (");
    put_number(long(g_size));
    put(" bytes)\n");
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        put(g_name);
        put(": the input could not be saved\n");
        return;
    }
    size_t done = 0;
    while (done < g_size) {
        ssize_t n = write(fd, g_data + done, g_size - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    put(g_name);
    put(": input saved as ");
    put(path);
    put("\n");
}

void on_signal(int signal_number)
{
    if (signal_number == SIGALRM)
        put("\ntimeout: the input ran too long\n");
    save_input();
    // The handler was reset: the signal now ends the process as it would have.
    if (signal_number == SIGALRM)
        signal_number = SIGABRT;
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// A target that calls exit() in the middle of an input ends the run as a fault would.
void on_exit()
{
    if (g_data && !g_saved) {
        put("\nexit: the program ended while running an input\n");
        save_input();
    }
}

void install_handlers(bool sanitized)
{
    std::atexit(on_exit);
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Under a sanitizer its own handlers report memory faults and then call the death
    // callback; replacing them would lose the report. abort() and hangs stay ours.
    std::vector<int> signals{SIGABRT, SIGALRM};
    if (!sanitized)
        signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGILL, SIGFPE});
    for (int s : signals)
        sigaction(s, &action, nullptr);
}

// ---- Mutations -------------------------------------------------------------------------
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next()
    {
        // splitmix64
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return n == 0 ? 0 : size_t(next() % n); }

private:
    uint64_t state_;
};

size_t pick_position(Random& rng, const Seed& seed, size_t size)
{
    if (size == 0)
        return 0;
    if (!seed.hot.empty() && rng.below(4) != 0) {
        const auto& range = seed.hot[rng.below(seed.hot.size())];
        if (range.first < size) {
            size_t end = std::min(range.second, size);
            return range.first + rng.below(end - range.first);
        }
    }
    return rng.below(size);
}

// Text inputs (ini, toml) are mutated with their own tokens as well as bytes.
const char* const kTokens[] = {"\n", "=", "[", "]", "[[", "]]", "\"", "'", "#", ",", "{", "}", "0x", "-", ".",
                               "true", "false", "none", "nan", "inf", "1e999", "\\u0000", "\"\"\"",
                               "99999999999999999999", "-2147483648", "4294967295", "\xC3\x28", "\xFF"};

void mutate(Random& rng, const Seed& seed, std::vector<uint8_t>& data)
{
    static const uint32_t kInteresting[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                                            2048, 2352, 2448, 19584, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    int count = 1 + int(rng.below(6));
    for (int m = 0; m < count; ++m) {
        size_t size = data.size();
        size_t at = pick_position(rng, seed, size);
        switch (rng.below(11)) {
        case 0:
        case 1:
            if (size)
                data[at] ^= uint8_t(1u << rng.below(8));
            break;
        case 2:
            if (size)
                data[at] = uint8_t(rng.next());
            break;
        case 3:
            if (size)
                data[at] = uint8_t(kInteresting[rng.below(6)]);
            break;
        case 4: { // a 32-bit value in either byte order
            if (size < 4)
                break;
            at = std::min(at, size - 4);
            uint32_t v = kInteresting[rng.below(std::size(kInteresting))];
            if (rng.below(3) == 0)
                v += uint32_t(rng.below(16)) - 8;
            bool big = rng.below(2) == 0;
            for (int i = 0; i < 4; ++i)
                data[at + size_t(i)] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
            break;
        }
        case 5: // truncate
            if (size)
                data.resize(at);
            break;
        case 6: { // copy a block over another place
            if (size < 2)
                break;
            size_t from = rng.below(size);
            size_t length = std::min<size_t>(1 + rng.below(64), std::min(size - from, size - at));
            std::memmove(&data[at], &data[from], length);
            break;
        }
        case 7: { // insert bytes
            size_t length = 1 + rng.below(16);
            std::vector<uint8_t> bytes(length);
            for (auto& b : bytes)
                b = uint8_t(rng.next());
            data.insert(data.begin() + long(std::min(at, size)), bytes.begin(), bytes.end());
            break;
        }
        case 8: { // erase bytes
            if (size == 0)
                break;
            size_t length = std::min<size_t>(1 + rng.below(32), size - at);
            data.erase(data.begin() + long(at), data.begin() + long(at + length));
            break;
        }
        case 9: { // insert a token
            const char* token = kTokens[rng.below(std::size(kTokens))];
            data.insert(data.begin() + long(std::min(at, size)), token, token + std::strlen(token));
            break;
        }
        case 10: { // duplicate a line-sized block (repeated keys, sections, entries)
            if (size == 0)
                break;
            size_t length = std::min<size_t>(1 + rng.below(80), size - at);
            std::vector<uint8_t> block(data.begin() + long(at), data.begin() + long(at + length));
            size_t to = rng.below(size + 1);
            data.insert(data.begin() + long(to), block.begin(), block.end());
            break;
        }
        }
    }
}

std::vector<uint8_t> read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void run_one(const std::vector<uint8_t>& input, unsigned timeout)
{
    g_data = input.data();
    g_size = input.size();
    if (timeout)
        alarm(timeout);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    if (timeout)
        alarm(0);
    g_data = nullptr;
}

int usage(const char* name)
{
    std::fprintf(stderr,
                 "usage: %s [CORPUS_DIR...] [--iterations N] [--seconds T] [--seed S] [--timeout T]\n"
                 "          [--crash-dir DIR] [--write-seeds DIR]\n"
                 "       %s FILE...   (runs each input once)\n",
                 name, name);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string name = fs::path(argv[0]).filename().string();
    if (name.rfind("fuzz_", 0) == 0)
        name = name.substr(5);
    std::snprintf(g_name, sizeof g_name, "%s", name.c_str());

    long iterations = 2000;
    double seconds = 20.0;
    uint64_t base_seed = 1;
    unsigned timeout = 20;
    std::string write_seeds;
    std::vector<fs::path> corpus_dirs, files;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option.rfind("--", 0) == 0) {
            if (i + 1 >= argc)
                return usage(argv[0]);
            const char* value = argv[++i];
            if (option == "--iterations")
                iterations = std::atol(value);
            else if (option == "--seconds")
                seconds = std::atof(value);
            else if (option == "--seed")
                base_seed = std::strtoull(value, nullptr, 10);
            else if (option == "--timeout")
                timeout = unsigned(std::atoi(value));
            else if (option == "--crash-dir")
                std::snprintf(g_crash_dir, sizeof g_crash_dir, "%s", value);
            else if (option == "--write-seeds")
                write_seeds = value;
            else
                return usage(argv[0]);
        } else if (fs::is_directory(option)) {
            corpus_dirs.push_back(option);
        } else if (fs::is_regular_file(option)) {
            files.push_back(option);
        } else {
            std::fprintf(stderr, "%s: no such file or directory: %s\n", g_name, option.c_str());
            return 2;
        }
    }

    const bool sanitized = __sanitizer_set_death_callback != nullptr;
    if (sanitized)
        __sanitizer_set_death_callback(save_input);
    install_handlers(sanitized);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    // Reproduction: each named file once.
    if (!files.empty()) {
        for (size_t i = 0; i < files.size(); ++i) {
            const std::vector<uint8_t> input = read_all(files[i]);
            g_seed_index = long(i);
            run_one(input, timeout);
            std::printf("%s: %s ran, no fault\n", g_name, files[i].string().c_str());
        }
        return 0;
    }

    std::vector<Seed> seeds;
    for (const fs::path& dir : corpus_dirs) {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                names.push_back(entry.path());
        std::sort(names.begin(), names.end());
        for (const fs::path& path : names)
            seeds.push_back({read_all(path), {}});
    }
    size_t generated = 0;
    if (fuzz::generated_seeds) {
        std::vector<Seed> more = fuzz::generated_seeds();
        generated = more.size();
        for (Seed& seed : more)
            seeds.push_back(std::move(seed));
    }
    if (!write_seeds.empty()) {
        std::error_code ec;
        fs::create_directories(write_seeds, ec);
        for (size_t i = seeds.size() - generated; i < seeds.size(); ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "generated-%02zu", i - (seeds.size() - generated));
            std::ofstream out(fs::path(write_seeds) / file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].bytes.data()), std::streamsize(seeds[i].bytes.size()));
        }
        std::printf("%s: %zu generated seeds written to %s\n", g_name, generated, write_seeds.c_str());
        return 0;
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no corpus (give a corpus directory)\n", g_name);
        return 1;
    }

    for (size_t i = 0; i < seeds.size(); ++i) {
        g_seed_index = long(i);
        run_one(seeds[i].bytes, timeout);
    }

    const auto start = std::chrono::steady_clock::now();
    long done = 0;
    std::vector<uint8_t> data;
    for (; done < iterations; ++done) {
        if (done % 16 == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
            break;
        Random rng(base_seed * 1000003ull + uint64_t(done));
        const Seed& seed = seeds[rng.below(seeds.size())];
        data = seed.bytes;
        mutate(rng, seed, data);
        g_iteration = done;
        run_one(data, timeout);
    }
    g_iteration = -1;
    g_data = nullptr;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu corpus inputs, %ld mutated inputs in %.1f s (seed %llu), no fault\n", g_name, seeds.size(),
                done, took, (unsigned long long)base_seed);
    return 0;
}
