/*
 * Records which guest RAM words have executed and saves that evidence, with the RAM bytes around
 * it, as JSON before it is lost. Two paths feed it: a DMA about to overwrite executed code queues
 * a snapshot for the preserve thread, and a per-frame tick takes a snapshot of all RAM when enough
 * dirty code has run. Both end in one commit routine, which writes a temporary file, files it
 * under its content hash and then replaces the latest capture. Snapshot numbers keep an older
 * write from replacing a newer one. Stop the writer threads before freeing the state they read.
 */
#include "runtime/guest_code/overlay_capture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/guest_code/code_provider.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/platform/host_time.h"
#include "runtime/machine/machine_hooks.h"

namespace fs = std::filesystem;

namespace {

constexpr u32 kPages = kRamSize >> kPageShift;
// One bit per page: 16 words of 32 bits cover 512 pages, which at 4096 bytes each make 2 MB.
constexpr u32 kPageWords = 16;               // u32 words of the page bitmap
constexpr u32 kBitmapBytes = kRamSize >> 5;  // one bit per RAM word
constexpr size_t kCapturePathCap = 768;
constexpr size_t kDirCap = 512;
constexpr size_t kHistoryFieldCap = 600;
constexpr size_t kIdCap = 64;
constexpr int kDmaBlockCap = 4096;
constexpr u64 kFnvStart = 0x14650FB0739D0383ull;
constexpr u64 kFnvPrime = 0x100000001B3ull;
// The content-addressed history keeps this many snapshots (the oldest go first), and the
// addendum grows to at most this many bytes: together they bound what a session writes.
constexpr size_t kHistoryKeepFiles = 256;
constexpr u64 kAddendumCapBytes = 64ull << 20;
constexpr const char kDefaultCapture[] = "overlay_captures.json";

// ---- Snapshots ----

// What one write reads: RAM and the two pc bitmaps (a copy or the live ones), the pages to
// write and the sequence number.
struct SnapshotView {
    // Borrowed pointers: the view frees nothing, so the memory behind them must outlive the write
    // that reads it.
    const u8* ram = nullptr;
    const u8* dispatch = nullptr;
    const u8* executed = nullptr;
    u32 pages[kPageWords] = {};
    u64 sequence = 0;
};

// Owns the copies that its view points into. Pass it around by unique_ptr: a member-wise copy
// would leave the new view pointing at the old object's vectors. A signature of 0 means not
// committed yet, which is how the retry code recognises a failed write.
struct CaptureSnapshot {
    std::vector<u8> ram, dispatch, executed;
    SnapshotView view;
    u32 page_word_count = kPageWords;
    u64 signature = 0;
    u64 next_try_frame = 0;
    u32 attempts = 0;
};

// One queued snapshot and the number of times its write has failed.
struct PreserveNode {
    std::unique_ptr<CaptureSnapshot> snapshot;
    u32 retries = 0;
};

// A copy of the last block seen at one DMA address. The bytes come from new[] and belong to the
// table slot.
struct CaptureDmaBlock {
    u32 address;
    u32 length;
    u8* bytes;
    u32 flag;
};

// ---- Module state ----
char s_capture_path[kCapturePathCap] = "overlay_captures.json";
std::atomic<int> s_enabled{0};
// Set by the first non-empty DMA after the game has started while capture is enabled. Only
// overlay_capture_reset clears it, so disabling capture later leaves it set.
std::atomic<int> s_active{0};
// Held for the whole commit step, so that picking a history name, renaming into it and updating
// the latest sequence happen as one unit even when several threads finish writes together.
std::mutex s_commit_mutex;
u64 s_latest_commit_seq = 0;
// Raised before use, so the first snapshot is number 1 and compares above the initial latest
// sequence of 0.
std::atomic<u64> s_snapshot_seq{0};

// Only the first s_count slots are valid, and each address appears in at most one of them.
CaptureDmaBlock s_entries[kDmaBlockCap];
int s_count = 0;

bool s_history_enabled = false;
char s_history_game_id[kIdCap] = "";
char s_history_session[kIdCap] = "";
char s_history_persist_dir[kHistoryFieldCap] = "";
char s_history_addendum[kHistoryFieldCap] = "";
u32 s_history_sequence = 0;
// Signature of the last history line written in full. It means something only when
// s_history_written is true.
u64 s_history_last_sig = 0;
bool s_history_written = false;
bool s_addendum_cap_reported = false;

// Guards the queue, the stop flag and the thread handle. The preserve thread lets go of it while
// it writes or sleeps, so queuing a snapshot does not wait for the disk.
std::mutex s_preserve_mutex;
std::condition_variable s_preserve_cond;
std::thread s_preserve_thread;
bool s_preserve_stop = false;
std::vector<PreserveNode> s_preserve_queue;  // head first

// Autocapture.
std::atomic<int> s_autocap_enabled{0};
// The hand-over point between the tick and its writer thread. The thread stores 2 after filling in
// the job's signature, so a tick that reads 2 also sees that signature.
std::atomic<int> s_autocap_write_state{0};  // 0 idle, 1 writing, 2 written
// The thread holds a raw pointer to this job, so join the thread before resetting it.
std::unique_ptr<CaptureSnapshot> s_autocap_write_job;
std::thread s_autocap_write_thread;
int s_autocap_gate_hit = 0;
u64 s_autocap_last_sample_ms = 0;
bool s_autocap_sampled = false;
u64 s_autocap_last_check = 0;
u64 s_autocap_last_check_ms = 0;
// Earliest frame and earliest millisecond for the next snapshot. Reaching either one is enough, so
// a slow or a fast frame rate does not hold captures back.
u64 s_autocap_next_ok = 0;
u64 s_autocap_next_ok_ms = 0;
u64 s_autocap_last_disp = 0;
u64 s_autocap_last_delta = 0;
u64 s_autocap_last_insns = 0;
u64 s_autocap_last_insns_delta = 0;
// Signature that still has to be announced to the code provider; 0 means none. While it is set,
// the gate takes no new samples.
u64 s_autocap_provider_sig_pending = 0;
u64 s_autocap_provider_retry_frame = 0;
u32 s_autocap_provider_attempts = 0;
// Signature and registered overlay count at the last accepted request. If both are unchanged at
// the next request, the last one brought nothing new.
u64 s_autocap_sig_at_req = 0;
int s_autocap_reg_at_req = -1;
u32 s_autocap_backoff = 1;
u32 s_autocap_futile = 0;
u32 s_autocap_triggers = 0;

// Indexed by the return value of tick_gate, so the order must match its numbers.
const char* const kGateNames[] = {"none", "write-join", "write-retry", "provider-pending", "disabled", "write-busy",
                                  "interval"};

// ---- Small helpers ----

u64 now_ms()
{
    // The first call sets the origin, so times start near 0 and are comparable only within this
    // process.
    static const int64_t origin = host_mono_ns();
    return static_cast<u64>((host_mono_ns() - origin) / 1000000);
}

void lower_thread_priority()
{
    // Linux applies the nice value to the single thread whose id is given, so the emulation
    // threads keep their own priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
}

// Takes a word index, not an address. Address 0x10004 is word 0x4001, held in bit 1 of byte 0x800.
bool bit_set(const u8* bitmap, u32 word_index)
{
    return (bitmap[word_index >> 3] >> (word_index & 7)) & 1;
}

bool page_marked(const u32* pages, u32 page)
{
    return (pages[page >> 5] >> (page & 31)) & 1;
}

bool page_executed(const u8* executed, u32 page)
{
    // A 4096-byte page holds 1024 words, and at one bit each they fill 128 bitmap bytes.
    const u8* row = executed + page * 128;
    for (u32 i = 0; i < 128; ++i) {
        if (row[i] != 0)
            return true;
    }
    return false;
}

// Marks the pages around [lo, hi) that hold executed words.
void capture_executed_pages(const u8* executed, u32 lo, u32 hi, u32* pages)
{
    std::memset(pages, 0, kPageWords * sizeof(u32));
    if (lo >= hi)
        return;
    // The scan takes in one page on each side of the range, clamped to RAM, so code that runs
    // across the edge keeps its neighbour. For lo 0x10000 and hi 0x12000 it tests pages 15 to 18.
    // Pages without executed words stay unmarked.
    const u32 first = lo < 4096 ? 0 : (lo >> 12) - 1;
    const u32 last = hi > 0x1FF000 ? kPages - 1 : ((hi - 1) >> 12) + 1;
    for (u32 p = first; p <= last && p < kPages; ++p) {
        if (page_executed(executed, p))
            pages[p >> 5] |= 1u << (p & 31);
    }
}

// Copies all of RAM and both bitmaps, so a writer thread can work while the guest goes on changing
// them. The range only chooses which pages are marked. Returns null when memory runs out, and
// callers must handle that.
std::unique_ptr<CaptureSnapshot> make_snapshot(u32 lo, u32 hi)
{
    std::unique_ptr<CaptureSnapshot> s(new (std::nothrow) CaptureSnapshot);
    if (!s)
        return nullptr;
    try {
        s->ram.assign(memory_get_ram_ptr(), memory_get_ram_ptr() + kRamSize);
        s->dispatch.assign(g_dirty_ram_dispatch_pc_bitmap, g_dirty_ram_dispatch_pc_bitmap + kBitmapBytes);
        s->executed.assign(g_dirty_ram_exec_pc_bitmap, g_dirty_ram_exec_pc_bitmap + kBitmapBytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Set only after the vectors have their final size, since a later reallocation would leave
    // these pointers dangling. Moving the unique_ptr does not move the vectors.
    s->view.ram = s->ram.data();
    s->view.dispatch = s->dispatch.data();
    s->view.executed = s->executed.data();
    s->page_word_count = dirty_ram_get_bitmap_word_count();
    capture_executed_pages(s->view.executed, lo, hi, s->view.pages);
    s->view.sequence = ++s_snapshot_seq;
    return s;
}

// Live RAM and bitmaps with the pages around [lo, hi) and the next sequence number: what the
// writes made on the guest thread read.
SnapshotView live_view(u32 lo, u32 hi)
{
    // Nothing is copied, so the write must finish on the calling thread before the guest changes
    // RAM again.
    SnapshotView live;
    live.ram = memory_get_ram_ptr();
    live.dispatch = g_dirty_ram_dispatch_pc_bitmap;
    live.executed = g_dirty_ram_exec_pc_bitmap;
    capture_executed_pages(live.executed, lo, hi, live.pages);
    live.sequence = ++s_snapshot_seq;
    return live;
}

// Drops the executed and dispatch bits for [start, end), then the page bits that summarise them.
// The range should cover whole pages: the page bit is cleared even for a page that is only partly
// inside.
void clear_evidence(u32 start, u32 end)
{
    for (u32 a = start; a < end; a += 4) {
        const u32 w = a >> 2;
        g_dirty_ram_exec_pc_bitmap[w >> 3] &= static_cast<u8>(~(1u << (w & 7)));
        g_dirty_ram_dispatch_pc_bitmap[w >> 3] &= static_cast<u8>(~(1u << (w & 7)));
    }
    for (u32 p = start >> 12; p < ((end + 4095) >> 12) && p < kPages; ++p)
        g_dirty_ram_exec_page_bitmap[p >> 5] &= ~(1u << (p & 31));
    // Must come after the page bitmap is updated, so that whatever reacts to the change sees the
    // new bits.
    code_pages_exec_pages_changed();
}

void clear_all_evidence()
{
    std::memset(g_dirty_ram_exec_pc_bitmap, 0, kBitmapBytes);
    std::memset(g_dirty_ram_dispatch_pc_bitmap, 0, kBitmapBytes);
    std::memset(g_dirty_ram_exec_page_bitmap, 0, kPageWords * sizeof(u32));
    code_pages_exec_pages_changed();
}

// ---- The JSON writer ----

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool put_base64(std::FILE* f, const u8* p, size_t n)
{
    char out[4 * 1024];
    size_t used = 0;
    for (size_t i = 0; i < n; i += 3) {
        // Bytes missing at the end count as 0 and their output places become '='. The single byte
        // 0x4D gives the value 0x4D0000 and the text "TQ==".
        const u32 b0 = p[i], b1 = i + 1 < n ? p[i + 1] : 0, b2 = i + 2 < n ? p[i + 2] : 0;
        const u32 v = (b0 << 16) | (b1 << 8) | b2;
        out[used++] = kB64[(v >> 18) & 63];
        out[used++] = kB64[(v >> 12) & 63];
        out[used++] = i + 1 < n ? kB64[(v >> 6) & 63] : '=';
        out[used++] = i + 2 < n ? kB64[v & 63] : '=';
        // The buffer size is a multiple of 4 and each round adds 4 characters, so it is met
        // exactly and never overrun.
        if (used == sizeof out) {
            if (std::fwrite(out, 1, used, f) != used)
                return false;
            used = 0;
        }
    }
    return std::fwrite(out, 1, used, f) == used;
}

// Writes the marked words as a JSON array of addresses with the top bit set: a mark on RAM offset
// 0x10004 becomes "0x80010004". No marks give an empty array.
bool put_pcs(std::FILE* f, const u8* bitmap, u32 start, u32 end)
{
    if (std::fputc('[', f) == EOF)
        return false;
    bool first = true;
    for (u32 a = start; a < end; a += 4) {
        if (!bit_set(bitmap, a >> 2))
            continue;
        if (std::fprintf(f, "%s\"0x%08X\"", first ? "" : ", ", a | 0x80000000u) < 0)
            return false;
        first = false;
    }
    return std::fputc(']', f) != EOF;
}

bool window_has_evidence(const SnapshotView& s, u32 start, u32 end)
{
    for (u32 a = start; a < end; a += 4) {
        if (bit_set(s.executed, a >> 2) || bit_set(s.dispatch, a >> 2))
            return true;
    }
    return false;
}

// Writes one array element, or nothing when no word in the window was executed or dispatched. The
// separator goes in front of the element and depends on *first, so a skipped window leaves no
// stray comma. False means a failed write, not an empty window.
bool write_json_window(std::FILE* f, const SnapshotView& s, u32 start, u32 end, bool* first)
{
    if (!window_has_evidence(s, start, end))
        return true;
    if (std::fputs(*first ? "" : ",\n", f) == EOF)
        return false;
    *first = false;
    bool ok = std::fprintf(f,
                           "  {\n    \"schema\": \"durezavor overlay capture v2\",\n    \"load_addr\": \"0x%08X\",\n"
                           "    \"size\": %u,\n    \"bytes_b64\": \"",
                           (start & 0x1FFFFF) | 0x80000000u, end - start) >= 0;
    ok = ok && put_base64(f, s.ram + start, end - start);
    ok = ok && std::fputs("\",\n    \"executed_pcs\": ", f) != EOF && put_pcs(f, s.executed, start, end);
    ok = ok && std::fputs(",\n    \"dispatch_entry_pcs\": ", f) != EOF && put_pcs(f, s.dispatch, start, end);
    // The dispatch addresses are written twice: as entry points and again as the seeds.
    ok = ok && std::fputs(",\n    \"function_entry_pcs\": [],\n    \"seeds\": ", f) != EOF &&
         put_pcs(f, s.dispatch, start, end);
    return ok && std::fputs("\n  }", f) != EOF;
}

// Joins neighbouring marked pages into one window each. A run ends at last_page even if the next
// page is marked too.
bool write_range(std::FILE* f, const SnapshotView& s, u32 first_page, u32 last_page, bool* first)
{
    u32 p = first_page;
    while (p < last_page) {
        if (!page_marked(s.pages, p)) {
            ++p;
            continue;
        }
        u32 run_end = p;
        while (run_end < last_page && page_marked(s.pages, run_end))
            ++run_end;
        // The window includes one word past the run unless the run ends at the end of RAM. Pages
        // 16 and 17 give 0x10000 to 0x12004, a size of 0x2004 bytes. When a run was cut at a range
        // border, that word also appears in the next window.
        u32 end = run_end << 12;
        if (end < kRamSize)
            end += 4;
        if (!write_json_window(f, s, p << 12, end, first))
            return false;
        p = run_end;
    }
    return true;
}

bool write_json_snapshot(std::FILE* f, const SnapshotView& s)
{
    bool first = true;
    // Splits RAM at page 16 (0x10000) and at the overlay floor, so no run joins code from both
    // sides of either border. The clamp keeps the ranges in order: a floor below 0x10000 just
    // makes the middle range empty.
    const u32 floor_page = std::min<u32>(std::max<u32>(g_overlay_region_floor >> 12, 16), kPages);
    bool ok = std::fputs("[\n", f) != EOF;
    ok = ok && write_range(f, s, 0, 16, &first);
    ok = ok && write_range(f, s, 16, floor_page, &first);
    ok = ok && write_range(f, s, floor_page, kPages, &first);
    return ok && std::fputs("\n]\n", f) != EOF;
}

// ---- Files ----

bool sync_close(std::FILE* f)
{
    // Each step runs even if an earlier one failed, so the file is closed in every case; the
    // result is true only if all three succeed. The flush must come first, because fsync sees only
    // what has left the stdio buffer.
    bool ok = std::fflush(f) == 0;
    ok = fsync(fileno(f)) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

// Syncing a file does not make its directory entry durable, so the directory needs its own fsync
// after a rename. Errors are ignored here, since the rename has already taken effect.
void sync_dir_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A rename that replaces the target and reaches the disk.
bool move_replace(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    sync_dir_of(to);
    return true;
}

bool read_whole(const std::string& path, std::string* out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    // Emptied only once the file is open; after a read error the output may hold part of the file.
    out->clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out->append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Hashes the file byte by byte, xor first and then multiply. A result of 0 stands for failure, and
// the commit code rejects it. An empty file gives the start value, not 0.
u64 fnv_file(const std::string& path)
{
    std::string bytes;
    if (!read_whole(path, &bytes))
        return 0;
    u64 h = kFnvStart;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= kFnvPrime;
    }
    return h;
}

// On failure the target may be left half written, so callers copy to a temporary name and remove
// it themselves.
bool copy_file_synced(const std::string& from, const std::string& to)
{
    std::string bytes;
    if (!read_whole(from, &bytes))
        return false;
    std::FILE* f = std::fopen(to.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return sync_close(f) && wrote;
}

// A file that cannot be read counts as different, so its name is not reused.
bool same_content(const std::string& a, const std::string& b)
{
    std::string x, y;
    return read_whole(a, &x) && read_whole(b, &y) && x == y;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    char small[1024];
    va_list again;
    // vsnprintf uses up its va_list, so the second pass for long text needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out = small;
    } else if (n >= 0) {
        // One extra byte makes room for the terminator, and the last resize cuts it off again.
        // Text of 1023 bytes still fits the small buffer, 1024 takes this path. A formatting error
        // gives an empty string.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

// Reads s_capture_path, so call it with s_commit_mutex held. The default path gives
// "overlay_captures.json.d".
std::string history_dir()
{
    return format("%s.d", s_capture_path);
}

// Keeps the newest kHistoryKeepFiles snapshots of the history folder.
void trim_history(const std::string& dir)
{
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // Temporary files end in ".tmp", so a copy in progress is neither counted nor removed.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0 && e.is_regular_file(ec))
            files.emplace_back(e.last_write_time(ec), e.path());
    }
    if (files.size() <= kHistoryKeepFiles)
        return;
    // Sorts by modification time, then by path. With 258 files the loop removes the first two, the
    // oldest.
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + kHistoryKeepFiles < files.size(); ++i)
        fs::remove(files[i].second, ec);
}

// The content-addressed name for a signature: the first free name, or the one that already
// holds the same bytes (then *kept).
std::string content_name(const std::string& dir, u64 sig, const std::string& temp, bool* kept)
{
    *kept = false;
    std::string name = format("%s/%016llX.json", dir.c_str(), static_cast<unsigned long long>(sig));
    // Different bytes under the same hash get the suffixes -1, -2 and so on. Comparing content,
    // not just the hash, keeps two distinct captures from being merged. The caller holds the
    // commit mutex, so no other commit here takes the name between the check and the rename.
    for (u32 n = 1;; ++n) {
        struct stat st;
        if (stat(name.c_str(), &st) != 0)
            return name;
        if (same_content(name, temp)) {
            *kept = true;
            return name;
        }
        name = format("%s/%016llX-%u.json", dir.c_str(), static_cast<unsigned long long>(sig), n);
    }
}

// Removes whitespace outside strings, which also removes the line breaks, so a whole capture fits
// on one line of the addendum. Inside a string everything is kept, and the character after a
// backslash cannot end the string.
std::string compact_json(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            out += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '"')
            in_string = true;
        out += c;
    }
    return out;
}

std::string json_path_string(const std::string& path)
{
    std::string out = "\"";
    for (unsigned char c : path) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += format("\\u%04X", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Appends one line to the addendum (the missing final newline of an older line first).
bool append_addendum(const std::string& line)
{
    struct stat st;
    u64 size = 0;
    bool needs_newline = false;
    if (stat(s_history_addendum, &st) == 0) {
        size = static_cast<u64>(st.st_size);
        if (size > 0) {
            std::FILE* r = std::fopen(s_history_addendum, "rb");
            if (r != nullptr) {
                // An earlier write may have stopped partway through a line. Without this check the
                // new record would be glued to the broken one and both would be unreadable.
                if (std::fseek(r, -1, SEEK_END) == 0)
                    needs_newline = std::fgetc(r) != '\n';
                std::fclose(r);
            }
        }
    }
    // The 2 covers the newline that may have to be added first and the one after this line. The
    // cap message is printed once, until the history is configured again or reset.
    if (size + line.size() + 2 > kAddendumCapBytes) {
        if (!s_addendum_cap_reported) {
            s_addendum_cap_reported = true;
            std::fprintf(stderr, "durezavor: overlay capture history %s reached its cap of %llu bytes; no further lines\n",
                         s_history_addendum, static_cast<unsigned long long>(kAddendumCapBytes));
        }
        return false;
    }
    std::FILE* f = std::fopen(s_history_addendum, "ab");
    if (f == nullptr)
        return false;
    bool ok = !needs_newline || std::fputc('\n', f) != EOF;
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
    return sync_close(f) && ok;
}

// The durable history of one committed snapshot (under the commit mutex).
void durable_history(u64 sig, const std::string& content_file, const char* reason)
{
    if (!s_history_enabled || s_history_addendum[0] == '\0')
        return;
    // Only repeats in a row are skipped: signatures A, B, A give three lines, while A, A gives
    // one.
    if (s_history_written && sig == s_history_last_sig)
        return;
    // Raised before any writing, so a failed attempt leaves a gap in the numbers but a number is
    // not used twice in a session.
    ++s_history_sequence;
    const std::string head = format("\"game\":%s,\"session\":%s,\"sequence\":%u,\"reason\":%s,\"fnv64\":\"%016llX\"",
                                    json_path_string(s_history_game_id).c_str(),
                                    json_path_string(s_history_session).c_str(), s_history_sequence,
                                    json_path_string(reason).c_str(), static_cast<unsigned long long>(sig));
    bool persisted = false;
    std::string line;
    // With a persist directory the snapshot is copied there and the line holds only its path
    // (schema v2). Without one, or when the copy fails, the line carries the whole capture itself
    // (schema v1).
    if (s_history_persist_dir[0] != '\0') {
        const std::string durable = format("%s/%s_%s_%04u_%016llX.json", s_history_persist_dir, s_history_game_id,
                                           s_history_session, s_history_sequence, static_cast<unsigned long long>(sig));
        const std::string temp = format("%s.tmp-p%d", durable.c_str(), static_cast<int>(getpid()));
        if (copy_file_synced(content_file, temp) && move_replace(temp, durable)) {
            persisted = true;
            line = "{\"schema\":\"durezavor overlay capture addendum v2\"," + head +
                   ",\"snapshot\":" + json_path_string(durable) + "}";
        } else {
            std::remove(temp.c_str());
            std::fprintf(stderr, "durezavor: failed to persist overlay capture snapshot %s\n", durable.c_str());
        }
    }
    if (!persisted) {
        std::string captures;
        if (read_whole(content_file, &captures))
            line = "{\"schema\":\"durezavor overlay capture addendum v1\"," + head +
                   ",\"captures\":" + compact_json(captures) + "}";
    }
    if (!line.empty() && append_addendum(line)) {
        // If a directory is set but the copy failed, the signature is not remembered. The next
        // commit with the same content then tries again to persist it.
        if (persisted || s_history_persist_dir[0] == '\0') {
            s_history_last_sig = sig;
            s_history_written = true;
        }
        return;
    }
    std::fprintf(stderr, "durezavor: failed to append overlay capture history %s\n", s_history_addendum);
}

// Writes the snapshot and commits it: the signature, or 0 when it was not committed.
u64 write_and_commit_snapshot(const SnapshotView& s, const char* reason)
{
    std::string capture;
    {
        // Copies the path under the lock, because overlay_capture_set_path may replace it from
        // another thread.
        std::lock_guard lock(s_commit_mutex);
        capture = s_capture_path;
    }
    const std::string temp = format("%s.%lu.%llu.tmp", capture.c_str(), static_cast<unsigned long>(getpid()),
                                    static_cast<unsigned long long>(s.sequence));
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr)
        return 0;
    const bool wrote = write_json_snapshot(f, s);
    if (!sync_close(f) || !wrote) {
        std::remove(temp.c_str());
        return 0;
    }
    const u64 sig = fnv_file(temp);
    if (sig == 0) {
        std::remove(temp.c_str());
        return 0;
    }
    std::lock_guard lock(s_commit_mutex);
    const std::string dir = history_dir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    bool kept = false;
    // The history copy is made while the temporary file still exists, because the step below
    // renames or removes it.
    const std::string name = content_name(dir, sig, temp, &kept);
    bool history_ok = kept;
    if (!kept) {
        const std::string copy = format("%s.%lu.%llu.tmp", name.c_str(), static_cast<unsigned long>(getpid()),
                                        static_cast<unsigned long long>(s.sequence));
        history_ok = copy_file_synced(temp, copy) && move_replace(copy, name);
        if (!history_ok) {
            std::remove(copy.c_str());
            std::fprintf(stderr, "durezavor: ERROR: additive capture history write failed: %s\n", name.c_str());
        } else {
            trim_history(dir);
        }
    }
    // Writers can finish out of order. If snapshot 8 commits before 7, then 7 still goes into the
    // history but does not replace the latest capture.
    if (s.sequence < s_latest_commit_seq) {
        std::remove(temp.c_str());
    } else if (move_replace(temp, capture)) {
        s_latest_commit_seq = s.sequence;
    } else {
        std::remove(temp.c_str());
        std::fprintf(stderr, "durezavor: ERROR: latest capture write failed: %s\n", capture.c_str());
    }
    if (!history_ok)
        return 0;
    durable_history(sig, name, reason);
    return sig;
}

// ---- The preserve writer ----

void preserve_writer()
{
    lower_thread_priority();
    std::unique_lock lock(s_preserve_mutex);
    for (;;) {
        // Waking up with an empty queue can only mean stop, so a stop request still lets the
        // waiting snapshots be written before the thread ends.
        s_preserve_cond.wait(lock, [] { return !s_preserve_queue.empty() || s_preserve_stop; });
        if (s_preserve_queue.empty())
            return;
        PreserveNode node = std::move(s_preserve_queue.front());
        s_preserve_queue.erase(s_preserve_queue.begin());
        lock.unlock();
        const u64 sig = write_and_commit_snapshot(node.snapshot->view, "preserve-outgoing");
        lock.lock();
        if (sig != 0)
            continue;
        ++node.retries;
        // During shutdown a snapshot is given up once it has failed five times, so the join cannot
        // wait forever. While running there is no limit.
        if (s_preserve_stop && node.retries >= 5) {
            std::fprintf(stderr, "durezavor: ERROR: outgoing overlay snapshot could not be retained after shutdown retries\n");
            continue;
        }
        // Waits 100, 200 and 300 ms after the first three failures, then 1000 ms. The node goes to
        // the back of the queue so that one failing snapshot does not block the others.
        const u32 wait_ms = node.retries >= 4 ? 1000 : node.retries * 100;
        s_preserve_queue.push_back(std::move(node));
        lock.unlock();
        host_sleep_ns(static_cast<int64_t>(wait_ms) * 1000000);
        lock.lock();
    }
}

// Can be called again at any time: a joinable handle means the thread already exists and nothing
// is done.
bool start_preserve_writer()
{
    std::lock_guard lock(s_preserve_mutex);
    if (s_preserve_thread.joinable())
        return true;
    s_preserve_stop = false;
    try {
        s_preserve_thread = std::thread(preserve_writer);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Takes the snapshot over even when it fails, so the caller cannot use it again and has to fall
// back to live RAM.
bool queue_preserve(std::unique_ptr<CaptureSnapshot> snapshot)
{
    if (!start_preserve_writer())
        return false;
    {
        std::lock_guard lock(s_preserve_mutex);
        try {
            s_preserve_queue.push_back(PreserveNode{std::move(snapshot), 0});
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    s_preserve_cond.notify_one();
    return true;
}

void stop_preserve_writer()
{
    {
        std::lock_guard lock(s_preserve_mutex);
        if (!s_preserve_thread.joinable())
            return;
        s_preserve_stop = true;
    }
    s_preserve_cond.notify_all();
    // Joined without holding the mutex, since the thread needs it to see the stop flag and leave
    // its loop. Clearing the flag afterwards allows a later start.
    s_preserve_thread.join();
    std::lock_guard lock(s_preserve_mutex);
    s_preserve_stop = false;
}

// ---- Autocapture ----

u64 retry_spacing(u32 attempts)
{
    const u64 s = std::min<u64>(6ull * attempts, 60);
    return s == 0 ? 6 : s;
}

void join_writer()
{
    if (s_autocap_write_thread.joinable())
        s_autocap_write_thread.join();
}

bool start_writer()
{
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first.
    join_writer();
    // Set before the thread starts. Set afterwards, it could overwrite the 2 of a thread that had
    // already finished.
    s_autocap_write_state = 1;
    CaptureSnapshot* job = s_autocap_write_job.get();
    try {
        s_autocap_write_thread = std::thread([job] {
            lower_thread_priority();
            job->signature = write_and_commit_snapshot(job->view, "autocap");
            s_autocap_write_state = 2;
        });
    } catch (const std::system_error&) {
        s_autocap_write_state = 0;
        return false;
    }
    return true;
}

// Announces the pending signature to the provider. It does nothing before the retry frame, and a
// busy provider is simply asked again later without counting an attempt.
void provider_request(u64 frame, u64 ms)
{
    const CodeProvider* provider = code_provider_active();
    if (s_autocap_provider_sig_pending == 0 || frame < s_autocap_provider_retry_frame)
        return;
    if (provider != nullptr && provider->busy != nullptr && provider->busy())
        return;
    const int count = overlay_loader_registered_count();
    // Same content and same overlay count as at the last accepted request: asking again would
    // repeat work that changed nothing. The backoff doubles and the next snapshot is pushed back.
    // On the first such case it becomes 2, which is 600 frames or 10000 ms; it stops growing at
    // 64.
    if (s_autocap_provider_sig_pending == s_autocap_sig_at_req && count == s_autocap_reg_at_req) {
        ++s_autocap_futile;
        if (s_autocap_backoff <= 63)
            s_autocap_backoff *= 2;
        s_autocap_next_ok = frame + static_cast<u64>(s_autocap_backoff) * 300;
        s_autocap_next_ok_ms = ms + static_cast<u64>(s_autocap_backoff) * 5000;
        s_autocap_provider_sig_pending = 0;
        s_autocap_provider_retry_frame = 0;
        s_autocap_provider_attempts = 0;
        return;
    }
    // A missing provider or request function counts as a refusal, so the signature stays pending
    // and is offered again after a growing wait.
    const bool accepted = provider != nullptr && provider->request != nullptr && provider->request() != 0;
    if (accepted) {
        ++s_autocap_triggers;
        // An accepted request ends the backoff. The signature and count are stored for the
        // comparison with the next one.
        s_autocap_backoff = 1;
        s_autocap_sig_at_req = s_autocap_provider_sig_pending;
        s_autocap_reg_at_req = count;
        s_autocap_provider_sig_pending = 0;
        s_autocap_provider_retry_frame = 0;
        s_autocap_provider_attempts = 0;
    } else {
        ++s_autocap_provider_attempts;
        s_autocap_provider_retry_frame = frame + retry_spacing(s_autocap_provider_attempts);
    }
}

// Returns the first reason not to sample on this tick, or 0 if sampling may go on. The order
// matters: a finished write is collected before its job is looked at, and a waiting job or
// signature is dealt with before new work starts.
int tick_gate(u64 frame, u64 ms)
{
    // 1: a finished write is joined and handed to the provider (or kept for a retry).
    if (s_autocap_write_state == 2) {
        join_writer();
        s_autocap_write_state = 0;
        if (!s_autocap_write_job)
            return 1;
        // The failed job keeps its snapshot. The live evidence was cleared when it was taken, so
        // dropping it here would lose that evidence.
        if (s_autocap_write_job->signature == 0) {
            ++s_autocap_write_job->attempts;
            s_autocap_write_job->next_try_frame = frame + retry_spacing(s_autocap_write_job->attempts);
            return 1;
        }
        // Setting the retry frame to now lets the request below go through at once. The signature
        // is stored separately, so the job can be freed even if the provider refuses.
        s_autocap_provider_retry_frame = frame;
        s_autocap_provider_sig_pending = s_autocap_write_job->signature;
        s_autocap_provider_attempts = 0;
        provider_request(frame, ms);
        s_autocap_write_job.reset();
        return 1;
    }
    // 2: a held job is written again once its spacing has passed.
    if (s_autocap_write_job) {
        // Also taken while the thread is still writing, so this gate covers a running write as
        // well as a waiting retry.
        if (s_autocap_write_state != 0 || frame < s_autocap_write_job->next_try_frame)
            return 2;
        if (!start_writer()) {
            ++s_autocap_write_job->attempts;
            s_autocap_write_job->next_try_frame = frame + retry_spacing(s_autocap_write_job->attempts);
        }
        return 2;
    }
    if (s_autocap_provider_sig_pending != 0) {
        provider_request(frame, ms);
        return 3;
    }
    if (!s_autocap_enabled || !s_active)
        return 4;
    if (s_autocap_write_state != 0)
        return 5;
    // Blocks only while both intervals are short; 120 frames or 2000 ms is enough to pass.
    if (frame - s_autocap_last_check < 120 && ms - s_autocap_last_check_ms < 2000)
        return 6;
    return 0;
}

void tick_sample(u64 frame, u64 ms)
{
    s_autocap_last_check = frame;
    s_autocap_last_check_ms = ms;
    s_autocap_last_sample_ms = ms;
    s_autocap_sampled = true;
    // The counters only grow, so the difference is the activity since the last sample. The
    // baselines move on even when this sample leads to nothing.
    s_autocap_last_delta = g_dirty_window_dispatches - s_autocap_last_disp;
    s_autocap_last_disp = g_dirty_window_dispatches;
    s_autocap_last_insns_delta = g_dirty_ram_insns_run - s_autocap_last_insns;
    s_autocap_last_insns = g_dirty_ram_insns_run;
    // Either measure is enough: 40 dispatches with 150000 instructions goes on, while 40 with 5000
    // stops here.
    if (s_autocap_last_delta < 128 && s_autocap_last_insns_delta < 100000)
        return;
    if (cdrom_load_in_progress())
        return;
    const CodeProvider* provider = code_provider_active();
    if (provider != nullptr && provider->busy != nullptr && provider->busy())
        return;
    if (frame < s_autocap_next_ok && ms < s_autocap_next_ok_ms)
        return;
    // Set before the snapshot is made, so a failed allocation also waits a full interval and is
    // not repeated at each sample.
    s_autocap_next_ok_ms = ms + 5000;
    s_autocap_next_ok = frame + 300;
    s_autocap_write_job = make_snapshot(0, kRamSize);
    if (!s_autocap_write_job)
        return;
    // The evidence is cleared only once the thread has started. If it could not start, the bits
    // stay in place and a later sample can capture them.
    if (start_writer()) {
        clear_all_evidence();
    } else {
        s_autocap_write_job.reset();
    }
}

} // namespace

// ---- Configuration ----

int overlay_capture_set_path(const char* path)
{
    const char* p = path != nullptr && path[0] != '\0' ? path : kDefaultCapture;
    const size_t n = std::strlen(p);
    if (n >= kCapturePathCap) {
        std::fprintf(stderr, "durezavor: overlay capture path is too long (%zu bytes)\n", n);
        return 0;
    }
    {
        std::lock_guard lock(s_commit_mutex);
        std::memcpy(s_capture_path, p, n + 1);
    }
    // Started early so that the first DMA does not have to create the thread. A failure here is
    // not final, since queue_preserve tries again.
    start_preserve_writer();
    return 1;
}

int overlay_capture_set_out_dir(const char* dir)
{
    const std::string path = format("%s/%s", dir != nullptr ? dir : ".", kDefaultCapture);
    return overlay_capture_set_path(path.c_str());
}

int overlay_capture_init(const char* dir)
{
    return overlay_capture_set_out_dir(dir);
}

void overlay_capture_set_enabled(int on)
{
    s_enabled = on != 0 ? 1 : 0;
    // The DMA controller hands its CD-ROM blocks over through the machine's hooks; the
    // capture checks its own switch on every call, so they stay filled once set.
    if (s_enabled) {
        g_machine_hooks.overlay_capture_before_dma = overlay_capture_before_dma;
        g_machine_hooks.overlay_capture_on_dma = overlay_capture_on_dma;
    }
}

// Call this after setting the capture path, because the addendum's directory is taken from it now
// and does not follow later changes. The lock keeps a commit from seeing half-changed settings.
// Each call starts a new session with its sequence back at 0.
void overlay_capture_configure_history(int on, const char* persist_dir, const char* game_id)
{
    std::lock_guard lock(s_commit_mutex);
    s_history_sequence = 0;
    s_history_last_sig = 0;
    s_history_written = false;
    s_addendum_cap_reported = false;
    s_history_enabled = on != 0;
    s_history_persist_dir[0] = '\0';
    s_history_addendum[0] = '\0';
    if (persist_dir != nullptr && persist_dir[0] != '\0') {
        if (std::strlen(persist_dir) < sizeof s_history_persist_dir)
            std::strcpy(s_history_persist_dir, persist_dir);
        else
            std::fprintf(stderr, "durezavor: overlay capture history directory is too long (%zu bytes); not used\n",
                         std::strlen(persist_dir));
    }
    // The game id as a file-name part: letters, digits and '-' kept, "UNKNOWN" when empty.
    const char* id = game_id != nullptr && game_id[0] != '\0' ? game_id : "UNKNOWN";
    size_t n = 0;
    // At most 63 characters are kept and any other character becomes '_', so "AB.12" turns into
    // "AB_12" and cannot add a directory to the file name.
    for (; id[n] != '\0' && n < kIdCap - 1; ++n) {
        const unsigned char c = static_cast<unsigned char>(id[n]);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        s_history_game_id[n] = keep ? static_cast<char>(c) : '_';
    }
    s_history_game_id[n] = '\0';
    // The addendum lives in the capture file's directory.
    std::string dir = s_capture_path;
    const size_t slash = dir.find_last_of("/\\");
    // A bare file name gives "."; "/cap.json" gives an empty string, and the slash added below
    // puts the addendum in the root directory.
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    const std::string addendum = dir + "/overlay_captures.addendum.jsonl";
    if (dir.size() < kDirCap && addendum.size() < sizeof s_history_addendum)
        std::strcpy(s_history_addendum, addendum.c_str());
    else
        std::fprintf(stderr, "durezavor: overlay capture history path is too long (%zu bytes); no addendum\n",
                     addendum.size());
    std::time_t start = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&start, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // Start time in UTC plus the process id, which keeps apart two processes started in the same
    // second.
    std::snprintf(s_history_session, sizeof s_history_session, "%s-p%d", stamp, static_cast<int>(getpid()));
    if (s_history_enabled)
        std::printf("durezavor: durable overlay capture history enabled (%s%s%s)\n", s_history_addendum,
                    s_history_persist_dir[0] != '\0' ? "; immutable dir=" : "", s_history_persist_dir);
}

void overlay_autocapture_set_enabled(int on)
{
    s_autocap_enabled = on != 0 ? 1 : 0;
}

// ---- Run-time hooks ----

void overlay_capture_on_dma(u32 address, u32 length, const u8* bytes)
{
    if (!s_enabled || length == 0)
        return;
    if (!s_active) {
        if (!g_machine_hooks.fntrace_is_game_started())
            return;
        s_active = 1;
    }
    for (int i = 0; i < s_count; ++i) {
        CaptureDmaBlock& e = s_entries[i];
        if (e.address != address)
            continue;
        if (e.length == length && std::memcmp(e.bytes, bytes, length) == 0)
            return;
        // The new copy is allocated before the old one is freed, so when memory runs out the old
        // block stays valid.
        u8* copy = new (std::nothrow) u8[length];
        if (copy == nullptr)
            return;
        std::memcpy(copy, bytes, length);
        delete[] e.bytes;
        e = CaptureDmaBlock{address, length, copy, 0};
        return;
    }
    // A full table refuses new addresses, but known ones are still updated above.
    if (s_count >= kDmaBlockCap)
        return;
    u8* copy = new (std::nothrow) u8[length];
    if (copy == nullptr)
        return;
    std::memcpy(copy, bytes, length);
    s_entries[s_count++] = CaptureDmaBlock{address, length, copy, 0};
}

// Must run before the DMA writes to RAM, because the snapshot has to hold the code that is about
// to disappear.
void overlay_capture_before_dma(u32 address, u32 length)
{
    if (!s_enabled || !s_active || length == 0)
        return;
    // Widens the block to whole pages. Address 0x80010800 with length 0x1000 gives 0x10000 to
    // 0x12000. A block that runs past the end of RAM is cut there; the 64-bit sum keeps a huge
    // length from wrapping.
    const u32 start = address & 0x1FF000;
    const u64 top = static_cast<u64>(address & 0x1FFFFF) + length;
    u32 end;
    if (top <= kRamSize) {
        end = static_cast<u32>((top + 4095) & ~4095ull);
        if (start >= end)
            return;
    } else {
        end = kRamSize;
    }
    bool executed = false;
    for (u32 a = start; a < end && !executed; a += 4)
        executed = bit_set(g_dirty_ram_exec_pc_bitmap, a >> 2);
    if (!executed)
        return;
    std::unique_ptr<CaptureSnapshot> snapshot = make_snapshot(start, end);
    if (!snapshot || !queue_preserve(std::move(snapshot))) {
        // The copy or the queue failed, so the live RAM is written on this thread. That makes the
        // DMA wait for the disk, but the old bytes are still in place until this function returns.
        const SnapshotView live = live_view(start, end);
        if (!s_active || write_and_commit_snapshot(live, "preserve-sync-fallback") == 0)
            std::fprintf(stderr, "durezavor: ERROR: could not preserve outgoing overlay evidence; discarding stale epoch\n");
    }
    // Done even if nothing could be saved, because otherwise the old marks would be read as
    // evidence about the new bytes. Neighbouring pages in the snapshot keep their marks, since the
    // DMA does not touch them.
    clear_evidence(start, end);
}

// Call it regularly from the thread that runs the guest: apart from the write state and the job,
// the autocapture fields have no protection against other threads.
void overlay_autocapture_tick()
{
    const u64 frame = s_frame_count;
    const u64 ms = now_ms();
    s_autocap_gate_hit = tick_gate(frame, ms);
    if (s_autocap_gate_hit == 0)
        tick_sample(frame, ms);
}

// Writes all of RAM on the calling thread and leaves the evidence in place. It checks s_active
// rather than the enable switch, so it still works after capture was turned off.
void overlay_capture_write_json()
{
    if (!s_active)
        return;
    write_and_commit_snapshot(live_view(0, kRamSize), "shutdown-or-manual");
}

// ---- Shutdown ----

void overlay_autocapture_shutdown()
{
    if (s_autocap_write_state != 0) {
        join_writer();
        s_autocap_write_job.reset();
        s_autocap_write_state = 0;
    }
}

// A periodic job without a signature was never committed, so it goes to the preserve thread for
// its shutdown retries. It must be queued before the stop below, which then drains the queue.
void overlay_capture_wait_pending()
{
    if (s_autocap_write_job) {
        join_writer();
        s_autocap_write_state = 0;
        std::unique_ptr<CaptureSnapshot> job = std::move(s_autocap_write_job);
        if (job->signature == 0 && !queue_preserve(std::move(job)))
            std::fprintf(stderr, "durezavor: ERROR: periodic overlay snapshot could not be queued for shutdown retry\n");
    }
    stop_preserve_writer();
}

void overlay_capture_reset()
{
    // Both threads are joined before anything they read is freed, and before the commit mutex is
    // taken: a writer needs that mutex to finish, so holding it during the join would deadlock.
    join_writer();
    s_autocap_write_job.reset();
    s_autocap_write_state = 0;
    stop_preserve_writer();
    {
        std::lock_guard lock(s_preserve_mutex);
        s_preserve_queue.clear();
    }
    for (int i = 0; i < s_count; ++i)
        delete[] s_entries[i].bytes;
    s_count = 0;
    std::lock_guard lock(s_commit_mutex);
    std::strcpy(s_capture_path, kDefaultCapture);
    s_enabled = 0;
    s_active = 0;
    s_latest_commit_seq = 0;
    s_snapshot_seq = 0;
    s_history_enabled = false;
    s_history_game_id[0] = s_history_session[0] = s_history_persist_dir[0] = s_history_addendum[0] = '\0';
    s_history_sequence = 0;
    s_history_last_sig = 0;
    s_history_written = false;
    s_addendum_cap_reported = false;
    s_autocap_enabled = 0;
    s_autocap_gate_hit = 0;
    s_autocap_last_sample_ms = 0;
    s_autocap_sampled = false;
    s_autocap_last_check = s_autocap_last_check_ms = 0;
    s_autocap_next_ok = s_autocap_next_ok_ms = 0;
    // The counters belong to other code and keep running, so the baselines take their current
    // values. With 0 the first sample would count all earlier activity as new.
    s_autocap_last_disp = g_dirty_window_dispatches;
    s_autocap_last_insns = g_dirty_ram_insns_run;
    s_autocap_last_delta = s_autocap_last_insns_delta = 0;
    s_autocap_provider_sig_pending = 0;
    s_autocap_provider_retry_frame = 0;
    s_autocap_provider_attempts = 0;
    s_autocap_sig_at_req = 0;
    s_autocap_reg_at_req = -1;
    s_autocap_backoff = 1;
    s_autocap_futile = 0;
    s_autocap_triggers = 0;
}

// ---- Queries ----

int overlay_capture_count()
{
    return s_count;
}

void overlay_autocapture_get_status(int* enabled, u32* triggers, u64* last_delta)
{
    if (enabled)
        *enabled = s_autocap_enabled;
    if (triggers)
        *triggers = s_autocap_triggers;
    if (last_delta)
        *last_delta = s_autocap_last_delta;
}

u64 overlay_autocapture_last_insns_delta()
{
    return s_autocap_last_insns_delta;
}

void overlay_autocapture_get_futility(u32* backoff, u32* futile)
{
    if (backoff)
        *backoff = s_autocap_backoff;
    if (futile)
        *futile = s_autocap_futile;
}

const char* overlay_autocapture_gate_name()
{
    const int g = s_autocap_gate_hit;
    // Gate 0 means the last tick went on to sample and is reported as "none".
    return g >= 1 && g <= 6 ? kGateNames[g] : "none";
}

// Returns 0 both before the first sample and right after one, so 0 alone does not show that a
// sample exists.
u64 overlay_autocapture_ms_since_sample()
{
    if (!s_autocap_sampled)
        return 0;
    const u64 now = now_ms();
    return now < s_autocap_last_sample_ms ? 0 : now - s_autocap_last_sample_ms;
}

void overlay_autocapture_get_gates(int* capture_active, int* writer_state, int* job_present, u32* job_attempts,
                                   u64* provider_signature, u32* provider_attempts)
{
    if (capture_active)
        *capture_active = s_active;
    if (writer_state)
        *writer_state = s_autocap_write_state;
    if (job_present)
        *job_present = s_autocap_write_job ? 1 : 0;
    if (job_attempts)
        *job_attempts = s_autocap_write_job ? s_autocap_write_job->attempts : 0;
    if (provider_signature)
        *provider_signature = s_autocap_provider_sig_pending;
    if (provider_attempts)
        *provider_attempts = s_autocap_provider_attempts;
}

// Rebuilds the region from the recorded DMA blocks, not from live RAM, and leaves uncovered bytes
// at 0. Where blocks overlap, the later table slot wins. A result of 0 can also mean that the
// buffer could not be allocated.
u32 overlay_capture_get_region_crc(u32 address, u32 size)
{
    u8* buffer = new (std::nothrow) u8[size == 0 ? 1 : size]();
    if (buffer == nullptr)
        return 0;
    for (int i = 0; i < s_count; ++i) {
        const CaptureDmaBlock& e = s_entries[i];
        // Only blocks that start inside the region count. For region 0x10000 of size 0x1000, a
        // block at 0x10F00 with length 0x800 adds its first 0x100 bytes.
        if (e.address < address || e.address - address >= size)
            continue;
        const u32 offset = e.address - address;
        std::memcpy(buffer + offset, e.bytes, std::min<u32>(e.length, size - offset));
    }
    const u32 crc = crc32_compute(buffer, size);
    delete[] buffer;
    return crc;
}

// Points into the module's own buffer, so the text changes with the next overlay_capture_set_path
// or reset.
const char* overlay_capture_path()
{
    return s_capture_path;
}

u64 overlay_capture_latest_commit_seq()
{
    std::lock_guard lock(s_commit_mutex);
    return s_latest_commit_seq;
}

void overlay_capture_history_counters(u32* sequence, u64* last_signature)
{
    std::lock_guard lock(s_commit_mutex);
    if (sequence)
        *sequence = s_history_sequence;
    if (last_signature)
        *last_signature = s_history_last_sig;
}
