// The debug commands on how guest code was dispatched and what it did over time: dispatch
// statistics, the function entry and exit rings with their address filter, the GPU's VRAM
// upload and read histories, the frame history, the BIOS call interception ring, the phase
// sampler's profiles and the stack and call-depth profiles. Also the stores behind them:
// the rings the server's start-up allocates and the 1 ms phase sampler.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_history.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/platform/host_time.h"

namespace {

using ull = unsigned long long;

int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// ---- Stores ----

FnEntryRecord* s_fn_entry = nullptr;
// Allocated on the first start and kept from then on; stays null if the allocation fails, which
// the exit dump answers with an error.
FnExitRecord* s_fn_exit = nullptr;
FrameHistoryRecord* s_frame_history = nullptr;
// Totals double as sequence numbers: record n sits at n modulo the ring size, so the totals decide
// which records the dumps may show.
FnRingCounters s_fn;
FnFilter s_fn_filter;
// Open-addressed set of guest addresses in which 0 marks a free slot. Probing wraps with a mask,
// so kDispatchSetSlots has to be a power of two.
u32 s_dispatch_set[kDispatchSetSlots];
// 0 means that no freeze is set.
u32 s_capture_freeze_frame = 0;
// Number of frames recorded so far; the newest frame is therefore this value minus one.
u64 s_history_count = 0;

// Phase sampler.
struct PhaseSlot {
    // The second this slot currently counts. Readers compare it with the second they want, because
    // seconds 64 apart share a slot.
    u64 sec;
    u32 total, interp, native, stat, gpu, exc;
};
// Ring indexed by the low six bits of the second, so it holds at most the latest 64 seconds.
PhaseSlot s_phase[64];
u64 s_phase_samples_all = 0;
u64 s_phase_interp_all = 0;
// Fixed-size hash table from address to sample count. An address of 0 marks a free slot and
// nothing is ever removed, which lets a probe stop at the first free slot.
struct HotTable {
    u32 addr[kPhaseHotSlots];
    u64 count[kPhaseHotSlots];
    // Counts every sample of the phase, including those with address 0 and those that found no
    // slot, so it can exceed the sum of the counts.
    u64 total;
    u64 drops;
};
HotTable s_hot_native;
HotTable s_hot_static;
// Serves both as the sampler loop's run condition and as the guard that lets a single start launch
// the thread and a single stop join it.
std::atomic<bool> s_sampler_running{false};
// Never destroyed, for the same reason as the server's I/O thread.
std::thread& s_sampler = *new std::thread;
// When set, replaces the host clock in boot_ms(); null selects the host clock.
u64 (*s_sampler_clock_ms)() = nullptr;

u64 boot_ms()
{
    if (s_sampler_clock_ms)
        return s_sampler_clock_ms();
    // The origin is taken on the first call that reaches this line, so time counts from then and
    // not from the start of the process.
    static const int64_t start = host_mono_ns();
    return static_cast<u64>((host_mono_ns() - start) / 1000000);
}

// Adds one sample for an address, claiming a free slot if the address is new. It looks at no more
// than 16 neighbouring slots, which bounds the cost of a sample; if all of them belong to other
// addresses, the sample is only counted as a drop.
void hot_insert(HotTable& t, u32 address)
{
    if (address == 0)
        return;
    // Dividing by 4 discards the bits that are equal for word-aligned code, and the multiplication
    // spreads neighbouring functions apart. It wraps at 32 bits: address 8 gives 2 * 0x9E3779B1,
    // which is stored as 0x3C6EF362.
    const u32 h = (address / 4) * 0x9E3779B1u;
    for (u32 k = 0; k < 16; ++k) {
        const u32 s = (h + k) & (kPhaseHotSlots - 1);
        if (t.addr[s] == address) {
            ++t.count[s];
            return;
        }
        if (t.addr[s] == 0) {
            t.addr[s] = address;
            t.count[s] = 1;
            return;
        }
    }
    ++t.drops;
}

// Reads one number at p and moves p behind it. Base 0 lets the prefix choose: 0x for hexadecimal,
// a leading 0 for octal, otherwise decimal. When no digits are found, both p and value stay as
// they were.
bool parse_number(const char*& p, u64* value)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 0);
    if (end == p)
        return false;
    *value = v;
    p = end;
    return true;
}

} // namespace

// ---- Start-up and the sampler ----

void debug_history_start()
{
    // The rings are allocated once and reused by later starts, so pointers handed out earlier
    // remain valid. calloc matters because readers treat a zeroed record as one that was not
    // written.
    if (s_fn_entry == nullptr)
        s_fn_entry = static_cast<FnEntryRecord*>(std::calloc(kFnRingEntries, sizeof(FnEntryRecord)));
    if (s_fn_exit == nullptr)
        s_fn_exit = static_cast<FnExitRecord*>(std::calloc(kFnRingEntries, sizeof(FnExitRecord)));
    if (s_frame_history == nullptr)
        s_frame_history = static_cast<FrameHistoryRecord*>(std::calloc(kFrameHistoryEntries, sizeof(FrameHistoryRecord)));
    // Sequence numbers start again from 0, which makes the dumps ignore whatever an earlier run
    // left in the rings until it is overwritten.
    s_fn = FnRingCounters{};
    s_history_count = 0;
    fntrace_arm_from_env("PSX_FNTRACE_ARM");
    // Has to come before the parse, which leaves the filter alone when the variable is unset or
    // malformed; otherwise a filter from an earlier start would survive.
    s_fn_filter = FnFilter{};
    debug_fn_filter_parse(std::getenv("PSX_FN_FILTER"), &s_fn_filter);
    // The exchange makes a repeated start harmless to the running thread: assigning to a
    // std::thread that is still joinable would terminate the process.
    if (!s_sampler_running.exchange(true))
        s_sampler = std::thread(debug_phase_sampler_loop);
}

// Clears the run flag and waits for the loop to notice it, normally after its current sleep and
// sample. It must not be called from the sampler thread, which would then wait for itself. The
// rings and counters are kept.
void debug_history_stop()
{
    if (s_sampler_running.exchange(false) && s_sampler.joinable())
        s_sampler.join();
}

// Accepts two numbers separated by a colon, semicolon, comma or hyphen, with blanks or tabs around
// the separator. "0x80010000-0x80020000" gives lo 0x80010000, hi 0x80020000 and active 1. The
// filter is written only after everything has been checked, so a false return leaves it unchanged.
// Text after the second number is ignored.
bool debug_fn_filter_parse(const char* text, FnFilter* filter)
{
    if (text == nullptr || *text == '\0')
        return false;
    const char* p = text;
    u64 lo = 0, hi = 0;
    if (!parse_number(p, &lo))
        return false;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != ':' && *p != ';' && *p != ',' && *p != '-')
        return false;
    ++p;
    while (*p == ' ' || *p == '\t')
        ++p;
    // An empty or reversed range is refused, so equal bounds do not activate the filter.
    if (!parse_number(p, &hi) || lo >= hi)
        return false;
    filter->lo = static_cast<u32>(lo);
    filter->hi = static_cast<u32>(hi);
    filter->active = 1;
    return true;
}

// Takes one sample: finds the slot of the current second, counts the execution phase in it and,
// for phases 2 and 3, charges the sample to the function running at that moment. Called by the
// sampler loop, and usable directly with a replaced clock.
void debug_phase_sample()
{
    const u64 sec = boot_ms() / 1000;
    PhaseSlot& slot = s_phase[sec & 63];
    // Slots are recycled lazily on first use in a new second. Second 70 maps to slot 6; if that
    // still holds second 6, its counts are dropped before the first sample is added.
    if (slot.sec != sec)
        slot = PhaseSlot{sec, 0, 0, 0, 0, 0, 0};
    // Counted before the phase is known, so a phase outside 1 to 4 still raises the total and
    // shows up as "other" in the profile.
    ++slot.total;
    ++s_phase_samples_all;
    switch (psx_exec_phase()) {
    case 1:
        ++slot.interp;
        ++s_phase_interp_all;
        break;
    case 2:
        ++slot.native;
        ++s_hot_native.total;
        hot_insert(s_hot_native, g_debug_current_func_addr);
        break;
    case 3:
        ++slot.stat;
        ++s_hot_static.total;
        // Phase 3 takes its address from a different global than phase 2 does, and keeps it in its
        // own table, so the two rankings do not mix.
        hot_insert(s_hot_static, g_psx_last_fn_entry);
        break;
    case 4:
        ++slot.gpu;
        break;
    default:
        break;
    }
    // Independent of the phase: a sample inside an exception is counted here as well as under its
    // phase, so this count is not part of the phase sum.
    if (psx_get_in_exception() != 0)
        ++slot.exc;
}

void debug_phase_sampler_loop()
{
    // Relaxed order is enough because the flag publishes no other data; the join in
    // debug_history_stop() provides the synchronisation.
    while (s_sampler_running.load(std::memory_order_relaxed)) {
        // The sleep lasts at least 1 ms, so a second yields at most about 1000 samples and usually
        // fewer. Shares are therefore computed from the samples taken, not from elapsed time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        debug_phase_sample();
    }
}

void debug_phase_set_clock_for_test(u64 (*clock_ms)())
{
    s_sampler_clock_ms = clock_ms;
}

u64 debug_fn_entry_total()
{
    return s_fn.entry_total;
}

u64 debug_history_count()
{
    return s_history_count;
}

// Null until debug_history_start() has allocated the ring. The storage stays owned by this module.
FrameHistoryRecord* debug_frame_history_ring()
{
    return s_frame_history;
}

// The count must match what was written to the ring, since the history commands derive the oldest
// and newest frame from it.
void debug_history_set_count(u64 count)
{
    s_history_count = count;
}

// Writes a fixed, empty profile as a JSON object and returns the number of characters stored.
// snprintf reports the length it wanted, so the result is capped at size - 1 for a short buffer;
// size has to be at least 1.
int ce_profile_json(char* buffer, size_t size)
{
    const int n = std::snprintf(buffer, size,
                                "{\"cur_frame\":%u,\"cur_entries\":%u,\"cur_max_kb\":%u,\"trip\":{\"frame\":%u,\"kb\":%u,"
                                "\"base\":\"0x%llX\",\"dealloc\":\"0x%llX\",\"sp\":\"0x%llX\"},\"frames\":[]}",
                                4294967295u, 0u, 0u, 0u, 0u, 0ull, 0ull, 0ull);
    return n < 0 ? 0 : std::min(n, static_cast<int>(size) - 1);
}

// Follows the same probe sequence as debug_dispatch_set_add(), so the two must change together. A
// free slot ends the search because nothing is removed from the set; the loop bound ends it when
// the table is full.
bool debug_dispatch_set_contains(u32 address)
{
    if (address == 0)
        return false;
    for (u32 k = 0, s = (address / 4) & (kDispatchSetSlots - 1); k < kDispatchSetSlots;
         ++k, s = (s + 1) & (kDispatchSetSlots - 1)) {
        if (s_dispatch_set[s] == address)
            return true;
        if (s_dispatch_set[s] == 0)
            return false;
    }
    return false;
}

namespace dbgcmd {

void cmd_dispatch_stats(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"static_hits\":%llu,\"miss_total\":%llu,\"miss_unique\":%d}", id,
                          static_cast<ull>(g_dispatch_static_hits), static_cast<ull>(crash_trace_unknown_seq_get()),
                          crash_trace_unknown_unique_count());
}

// A missing address is looked up as 0, which the set never holds, so the answer is then found
// false.
void cmd_dispatch_check(int id, const char* request)
{
    char text[32];
    u32 addr = 0;
    if (json_get_str(request, "addr", text, sizeof text) != nullptr)
        addr = static_cast<u32>(std::strtoul(text, nullptr, 0));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"found\":%s,\"total\":%llu}\n", id, addr,
                          debug_dispatch_set_contains(addr) ? "true" : "false", 0ull);
}

void cmd_dispatch_tail(int id, const char* request)
{
    char text[32];
    json_get_str(request, "count", text, sizeof text);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%d,\"addrs\":[", id, 0ull, 0);
    debug_server_send_line("]}\n");
}

void cmd_fn_stats(int id, const char*)
{
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"entry_total\":%llu,\"exit_total\":%llu,\"stack_top\":%d,\"unmatched_returns\":%llu,"
        "\"stack_overflows\":%llu,\"tail_calls\":%llu,\"entry_capacity\":%llu,\"exit_capacity\":%llu,"
        "\"filter_lo\":\"0x%08X\",\"filter_hi\":\"0x%08X\",\"active\":%d,\"direct_seen\":%llu,\"direct_no_cpu\":%llu,"
        "\"direct_filtered\":%llu}\n",
        id, static_cast<ull>(s_fn.entry_total), static_cast<ull>(s_fn.exit_total), s_fn.stack_top,
        static_cast<ull>(s_fn.unmatched_returns), static_cast<ull>(s_fn.stack_overflows),
        static_cast<ull>(s_fn.tail_calls), static_cast<ull>(kFnRingEntries), static_cast<ull>(kFnRingEntries),
        s_fn_filter.lo, s_fn_filter.hi, s_fn_filter.active, static_cast<ull>(s_fn.direct_seen),
        static_cast<ull>(s_fn.direct_no_cpu), static_cast<ull>(s_fn.direct_filtered));
}

// Counters and records are cleared together, because numbering restarts at 0 and old records would
// otherwise carry numbers that no longer fit. The filter is left as it is.
void cmd_fn_clear(int id, const char*)
{
    s_fn = FnRingCounters{};
    if (s_fn_entry)
        std::memset(s_fn_entry, 0, kFnRingEntries * sizeof(FnEntryRecord));
    if (s_fn_exit)
        std::memset(s_fn_exit, 0, kFnRingEntries * sizeof(FnExitRecord));
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void cmd_fn_disable(int id, const char*)
{
    // The bounds are kept, so a later filter command without bounds switches the same range on
    // again.
    s_fn_filter.active = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":0}\n", id);
}

// Each bound is optional and keeps its previous value when absent. The filter becomes active in
// either case.
void cmd_fn_filter(int id, const char* request)
{
    char text[32];
    if (json_get_str(request, "lo", text, sizeof text) != nullptr)
        debug_parse_hex(text, &s_fn_filter.lo);
    if (json_get_str(request, "hi", text, sizeof text) != nullptr)
        debug_parse_hex(text, &s_fn_filter.hi);
    s_fn_filter.active = 1;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"active\":%d}\n", id,
                          s_fn_filter.lo, s_fn_filter.hi, s_fn_filter.active);
}

namespace {

// Both ranges are half-open: the lower bound is included, the upper one is not. Count limits the
// records sent, not the records scanned.
struct DumpWindow {
    u64 seq_lo, seq_hi;
    u32 addr_lo, addr_hi;
    int count;
};

// Builds the window shared by the entry and exit dumps from the request, using the total of the
// ring being dumped. Defaults come first, then the request's values, and last the limits of what
// the ring still holds.
DumpWindow fn_dump_parse(const char* request, u64 total)
{
    DumpWindow w{};
    w.seq_hi = total;
    // By default the window covers the last 1048576 records: a total of 3000000 starts it at
    // 1951424. The comparison keeps the unsigned subtraction from wrapping while the total is
    // small.
    w.seq_lo = total > 1048576 ? total - 1048576 : 0;
    char text[32];
    if (json_get_str(request, "seq_lo", text, sizeof text) != nullptr)
        w.seq_lo = std::strtoull(text, nullptr, 0);
    if (json_get_str(request, "seq_hi", text, sizeof text) != nullptr)
        w.seq_hi = std::strtoull(text, nullptr, 0);
    w.addr_lo = 0;
    w.addr_hi = 0xFFFFFFFF;
    if (json_get_str(request, "addr_lo", text, sizeof text) != nullptr)
        debug_parse_hex(text, &w.addr_lo);
    if (json_get_str(request, "addr_hi", text, sizeof text) != nullptr)
        debug_parse_hex(text, &w.addr_hi);
    w.count = clamp(json_get_int(request, "count", 256), 1, 2048);
    // Records before this number have been overwritten. Raising seq_lo to it and lowering seq_hi
    // to the total keeps the dump within live records; a window that ends up reversed simply
    // yields no entries.
    const u64 oldest = total > kFnRingEntries ? total - kFnRingEntries : 0;
    w.seq_lo = std::max(w.seq_lo, oldest);
    w.seq_hi = std::min(w.seq_hi, total);
    return w;
}

} // namespace

void cmd_fn_entry_dump(int id, const char* request)
{
    if (s_fn_entry == nullptr)
        return debug_reply_error(id, "not initialized");
    // Read once, so that the window, the reported oldest number and the loop all rest on the same
    // total.
    const u64 total = s_fn.entry_total;
    const DumpWindow w = fn_dump_parse(request, total);
    // Budget of 640 bytes for each record plus 256 for the frame of the reply. The default count
    // of 256 gives 164096 bytes.
    const size_t cap = static_cast<size_t>(w.count) * 640 + 256;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", id,
            static_cast<ull>(total), static_cast<ull>(total > kFnRingEntries ? total - kFnRingEntries : 0),
            static_cast<ull>(w.seq_lo), static_cast<ull>(w.seq_hi));
    int emitted = 0;
    // Runs from old to new and stops at the count, at the end of the window or when less than one
    // record's budget remains. Records outside the address range do not use up the count. To
    // continue, a client can ask again with seq_lo set one past the last seq it received.
    for (u64 s = w.seq_lo; s < w.seq_hi && emitted < w.count && out.size() + 640 <= cap; ++s) {
        // The mask stands in for a modulo and needs kFnRingEntries to be a power of two.
        const FnEntryRecord& e = s_fn_entry[s & (kFnRingEntries - 1)];
        if (e.func < w.addr_lo || e.func >= w.addr_hi)
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                "\"a3\":\"0x%08X\",\"t1\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\","
                "\"depth\":%u,\"frame\":%u,\"exit_seq\":%llu}",
                emitted ? "," : "", static_cast<ull>(e.seq), e.func, e.ra, e.a0, e.a1, e.a2, e.a3, e.t1, e.s0, e.s1,
                e.s2, e.s3, e.depth, e.frame, static_cast<ull>(e.exit_seq));
        ++emitted;
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

// Works like the entry dump but is numbered by exit_total. Entry and exit numbers are separate
// series; entry_seq is what ties an exit to its entry.
void cmd_fn_exit_dump(int id, const char* request)
{
    if (s_fn_exit == nullptr)
        return debug_reply_error(id, "not initialized");
    const u64 total = s_fn.exit_total;
    const DumpWindow w = fn_dump_parse(request, total);
    const size_t cap = static_cast<size_t>(w.count) * 512 + 256;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[", id,
            static_cast<ull>(total), static_cast<ull>(total > kFnRingEntries ? total - kFnRingEntries : 0),
            static_cast<ull>(w.seq_lo), static_cast<ull>(w.seq_hi));
    int emitted = 0;
    for (u64 s = w.seq_lo; s < w.seq_hi && emitted < w.count && out.size() + 512 <= cap; ++s) {
        const FnExitRecord& e = s_fn_exit[s & (kFnRingEntries - 1)];
        if (e.func < w.addr_lo || e.func >= w.addr_hi)
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"entry_seq\":%llu,\"func\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"depth\":%u,"
                "\"frame\":%u}",
                emitted ? "," : "", static_cast<ull>(e.seq), static_cast<ull>(e.entry_seq), e.func, e.v0, e.v1,
                e.depth, e.frame);
        ++emitted;
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_fn_entry_tail(int id, const char* request)
{
    if (s_fn_entry == nullptr)
        return debug_reply_error(id, "not initialized");
    const int count = clamp(json_get_int(request, "count", 64), 1, 256);
    const u64 total = s_fn.entry_total;
    // Start of the newest count records, without wrapping when fewer exist: with count 64, a total
    // of 10 starts at 0 and a total of 1000 at 936.
    u64 from = total > static_cast<u64>(count) ? total - static_cast<u64>(count) : 0;
    from = std::max<u64>(from, total > kFnRingEntries ? total - kFnRingEntries : 0);
    const size_t cap = static_cast<size_t>(count) * 512 + 256;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, static_cast<ull>(total));
    int emitted = 0;
    for (u64 s = from; s < total && out.size() + 512 <= cap; ++s) {
        const FnEntryRecord& e = s_fn_entry[s & (kFnRingEntries - 1)];
        // The slot must carry the number being asked for; a slot that was not written, or that
        // holds a record from another lap, is left out.
        if (e.seq != s)
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                "\"a3\":\"0x%08X\",\"t1\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\","
                "\"frame\":%u}",
                emitted ? "," : "", static_cast<ull>(e.seq), e.func, e.ra, e.a0, e.a1, e.a2, e.a3, e.t1, e.s0, e.s1,
                e.s2, e.s3, e.frame);
        ++emitted;
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

// Joins three GPU queries on the same index into one object per upload: the rectangle with its
// first words, the guest registers with ten stack words, and the source registers with the frame.
void cmd_a0_history(int id, const char*)
{
    const int count = gpu_get_a0_count();
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"count\":%d,\"uploads\":[", id, count);
    // The size is tested before each record, so the reply may pass the limit by one record. Count
    // still gives the full number, so a shorter uploads array means the reply was cut.
    for (int i = 0; i < count && out.size() < 65036; ++i) {
        u32 x = 0, y = 0, w = 0, h = 0, w0 = 0, w1 = 0, words = 0;
        u32 func = 0, sp = 0, ra = 0, s1 = 0, stack[10] = {};
        u32 s2 = 0, a0 = 0, a1 = 0, frame = 0;
        gpu_get_a0_history(i, &x, &y, &w, &h, &w0, &w1, &words);
        gpu_get_a0_extra(i, &func, &sp, &ra, &s1, stack);
        gpu_get_a0_src(i, &s2, &a0, &a1, &frame);
        debug_appendf(out,
                "%s{\"i\":%d,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"words\":%d,"
                "\"func\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"a0\":\"0x%08X\","
                "\"a1\":\"0x%08X\",\"frame\":%u,\"stk\":[",
                i ? "," : "", i, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), w0,
                w1, static_cast<int>(words), func, sp, ra, s1, s2, a0, a1, frame);
        for (int k = 0; k < 10; ++k)
            debug_appendf(out, "%s\"0x%08X\"", k ? "," : "", stack[k]);
        out += "]}";
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

void cmd_c0_history(int id, const char*)
{
    const int count = gpu_get_c0_count();
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"count\":%d,\"reads\":[", id, count);
    // Same scheme as the upload history with a smaller limit: compare the array's length with
    // count to see whether reads were left out.
    for (int i = 0; i < count && out.size() < 7892; ++i) {
        u32 x = 0, y = 0, w = 0, h = 0, func = 0, sp = 0, s1 = 0, w0 = 0, w1 = 0, reads = 0;
        gpu_get_c0_history(i, &x, &y, &w, &h, &func, &sp, &s1, &w0, &w1, &reads);
        debug_appendf(out,
                "%s{\"i\":%d,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"func\":\"0x%08X\",\"sp\":\"0x%08X\",\"s1\":\"0x%08X\","
                "\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"reads\":%d}",
                i ? "," : "", i, static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), func,
                sp, s1, w0, w1, static_cast<int>(reads));
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

// Reports only the range of frames held, not their contents. With five frames more than the ring's
// capacity, oldest is 5. An empty history gives 0 for both ends, so count is what tells it apart
// from a single frame 0.
void cmd_history(int id, const char*)
{
    const u64 count = s_history_count;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%llu,\"oldest\":%llu,\"newest\":%llu}", id,
                          static_cast<ull>(count),
                          static_cast<ull>(count >= kFrameHistoryEntries ? count - kFrameHistoryEntries : 0),
                          static_cast<ull>(count ? count - 1 : 0));
}

// Scans from the oldest held frame to the newest and answers with the first whose comparison
// failed. The frame number must match the slot, which rejects leftovers. For frame 0 a zeroed slot
// would pass both that test and compare == 0, so the tracking text is needed as well.
void cmd_first_failure(int id, const char*)
{
    const u64 count = s_history_count;
    if (s_frame_history != nullptr) {
        for (u64 s = count >= kFrameHistoryEntries ? count - kFrameHistoryEntries : 0; s < count; ++s) {
            const FrameHistoryRecord& r = s_frame_history[s % kFrameHistoryEntries];
            // A slot the recorder never wrote is zero: it is no compared frame.
            if (static_cast<u32>(r.frame) == static_cast<u32>(s) && r.compare == 0 && r.tracking[0] != '\0')
                return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%u,\"diff_count\":%d}", id,
                                             static_cast<u32>(s), static_cast<int>(r.diff_count));
        }
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":-1,\"message\":\"no failures found\"}", id);
}

void cmd_capture_freeze(int id, const char* request)
{
    const int frame = json_get_int(request, "frame", -1);
    // A missing or negative frame changes nothing, which makes the bare command a query. Frame 0
    // lifts the freeze.
    if (frame >= 0)
        s_capture_freeze_frame = static_cast<u32>(frame);
    const u32 cur = static_cast<u32>(s_frame_count);
    // The freeze takes hold once its frame is reached: set to 100, it reads 0 at frame 99 and 1 at
    // frame 100.
    const int frozen = s_capture_freeze_frame >= 1 && s_capture_freeze_frame <= cur;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_frame\":%u,\"cur_frame\":%u,\"frozen\":%d}", id,
                          s_capture_freeze_frame, cur, frozen);
}

void cmd_hle_dump(int id, const char* request)
{
    const int tail = json_get_int(request, "tail", 0);
    const int since = json_get_int(request, "since", -1);
    const int fn = json_get_int(request, "fn", -1);
    const int route = json_get_int(request, "route", -1);
    const u64 total = psx_hle_ring_seq();
    constexpr u64 kRing = 16384;
    // Without a positive tail only the backend summary is sent, even if since is given.
    if (tail <= 0)
        return debug_server_send_fmt(
            "{\"id\":%d,\"ok\":true,\"backend\":\"%s\",\"boot_skip\":%d,\"boot_turbo_active\":%d,\"total\":%llu}\n", id,
            psx_bios_hle_backend_name(), static_cast<int>(psx_bios_hle_boot_skip_enabled()),
            psx_bios_hle_boot_turbo_active(), static_cast<ull>(total));
    u64 start;
    if (since < 0) {
        // Taking the smallest of the three keeps the subtraction from wrapping and the start
        // within the ring: total 100 with tail 500 starts at 0.
        start = total - std::min<u64>({total, static_cast<u64>(tail), kRing});
    } else {
        start = static_cast<u64>(since);
        // A start that has already left the ring is moved up to the oldest record: total 20000
        // with since 100 starts at 3616. In this branch tail does not limit the number of records,
        // and a start at or past the total gives an empty list.
        if (start + kRing < total)
            start = total - kRing;
    }
    constexpr size_t kLimit = 8388096;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"start\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(start));
    bool first = true;
    int truncated = 0;
    for (u64 s = start; s < total; ++s) {
        // Tells the client that the list was cut, so it can continue with since set one past the
        // last seq received.
        if (out.size() > kLimit) {
            truncated = 1;
            break;
        }
        const PsxHleRecord* e = psx_hle_ring_entry(s);
        // Filters of -1 match everything. Route is compared with the record's outcome and fn with
        // its call number; the separator depends on a flag because skipped records make the index
        // useless for it.
        if (e == nullptr || (route >= 0 && e->outcome != static_cast<u32>(route)) ||
            (fn >= 0 && e->call != static_cast<u32>(fn)))
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"cycle\":%llu,\"cycle_last\":%llu,\"vec\":\"0x%X\",\"fn\":\"0x%02X\",\"a0\":\"0x%08X\","
                "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\",\"v0\":\"0x%08X\",\"repeat\":%u,"
                "\"tcb\":\"0x%08X\",\"exc\":%u,\"route\":%u}",
                first ? "" : ",", static_cast<ull>(e->seq), static_cast<ull>(e->first_cycle),
                static_cast<ull>(e->latest_cycle), e->vector, e->call, e->args[0], e->args[1], e->args[2], e->args[3],
                e->ra, e->result, e->repeats, e->thread_block, e->in_exception, e->outcome);
        first = false;
    }
    debug_appendf(out, "],\"truncated\":%d}\n", truncated);
    debug_server_send_line(out.c_str());
}

void cmd_chain_trace(int id, const char* request)
{
    json_get_int(request, "count", 0);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%d,\"entries\":[", id, 0ull, 0);
    debug_server_send_line("]}");
}

void cmd_synth_recurse(int, const char*) {}

void cmd_ce_profile(int id, const char*)
{
    char text[49152];
    ce_profile_json(text, sizeof text);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"ce\":%s}", id, text);
}

void cmd_stack_profile(int id, const char*)
{
    char text[24576];
    // An empty string marks that no profile was written, whether the hook is absent or left the
    // buffer alone. The reply then carries null, which keeps the JSON valid.
    text[0] = '\0';
    if (g_diag_hooks.stack_profile_json != nullptr)
        g_diag_hooks.stack_profile_json(text, sizeof text);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"sp\":%s}", id, text[0] ? text : "null");
}

void cmd_phase_profile(int id, const char* request)
{
    // At most 62 past seconds, which together with the current one stay within the 64 slots, so no
    // requested second shares a slot with the one being filled.
    const int window = clamp(json_get_int(request, "window", 10), 1, 62);
    const u64 now = boot_ms() / 1000;
    u64 samples = 0, interp = 0, native = 0, stat = 0, gpu = 0, exc = 0;
    // Stops at the previous second; the current one is still incomplete and is left out.
    for (int k = window; k >= 1; --k) {
        // Skips seconds before the clock's origin, where the subtraction would wrap. At second 3
        // with a window of 10, only seconds 0, 1 and 2 are read.
        if (now < static_cast<u64>(k))
            continue;
        const u64 sec = now - static_cast<u64>(k);
        const PhaseSlot& slot = s_phase[sec & 63];
        // The slot belongs to another second, which means that no sample was taken in the one
        // wanted.
        if (slot.sec != sec)
            continue;
        samples += slot.total;
        interp += slot.interp;
        native += slot.native;
        stat += slot.stat;
        gpu += slot.gpu;
        exc += slot.exc;
    }
    // Each sample raises the total and at most one of the four phases, so the remainder is the
    // samples in any other phase. Exceptions are not subtracted because they overlap the phases.
    const u64 other = samples - interp - native - stat - gpu;
    // Gives 0 when the window holds no samples, avoiding a division by zero.
    auto share = [&](u64 v) { return samples ? static_cast<double>(v) / static_cast<double>(samples) : 0.0; };
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"window_s\":%d,\"samples\":%u,\"interp_samples\":%u,\"interp_share\":%.4f,"
        "\"native_samples\":%u,\"native_share\":%.4f,\"static_samples\":%u,\"static_share\":%.4f,\"gpu_samples\":%u,"
        "\"gpu_share\":%.4f,\"other_samples\":%u,\"other_share\":%.4f,\"exc_samples\":%u,\"exc_share\":%.4f,"
        "\"samples_total\":%llu,\"interp_total\":%llu}",
        id, window, static_cast<u32>(samples), static_cast<u32>(interp), share(interp), static_cast<u32>(native),
        share(native), static_cast<u32>(stat), share(stat), static_cast<u32>(gpu), share(gpu), static_cast<u32>(other),
        share(other), static_cast<u32>(exc), share(exc), static_cast<ull>(s_phase_samples_all),
        static_cast<ull>(s_phase_interp_all));
}

// Ranks the sampled functions of one table by keeping a small list in descending order while
// walking all slots, so the table itself is neither sorted nor changed.
void cmd_phase_hot(int id, const char* request)
{
    const int top = clamp(json_get_int(request, "top", 20), 1, 64);
    char set[16];
    if (json_get_str(request, "set", set, sizeof set) == nullptr)
        std::snprintf(set, sizeof set, "native");
    // Only the first letter decides: anything that starts with s selects the static table,
    // everything else the native one.
    const bool is_static = set[0] == 's';
    const HotTable& t = is_static ? s_hot_static : s_hot_native;
    u32 addrs[64];
    u64 counts[64];
    int n = 0;
    for (u32 s = 0; s < kPhaseHotSlots; ++s) {
        if (t.addr[s] == 0)
            continue;
        const u64 c = t.count[s];
        // With the list full, a count that does not beat the smallest kept one is skipped, so on a
        // tie the address met first stays.
        if (n == top && c <= counts[n - 1])
            continue;
        // Insertion from the end: with top 3, counts 9, 5, 2 and a new 6, the 5 moves over the 2
        // and the 6 takes its place, giving 9, 6, 5. In a full list the smallest entry is the one
        // overwritten.
        int pos = n < top ? n : top - 1;
        while (pos > 0 && counts[pos - 1] < c) {
            if (pos < top) {
                addrs[pos] = addrs[pos - 1];
                counts[pos] = counts[pos - 1];
            }
            --pos;
        }
        addrs[pos] = t.addr[s];
        counts[pos] = c;
        if (n < top)
            ++n;
    }
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"set\":\"%s\",\"phase_samples_total\":%llu,\"hash_drops\":%llu,\"top\":[", id,
            is_static ? "static" : "native", static_cast<ull>(t.total), static_cast<ull>(t.drops));
    // The size limit can end the list before top entries are sent. Shares are taken from the
    // table's total, which includes dropped samples, so they need not add up to 1.
    for (int i = 0; i < n && out.size() < 4000; ++i)
        debug_appendf(out, "%s{\"addr\":\"0x%08X\",\"samples\":%llu,\"share\":%.4f}", i ? "," : "", addrs[i],
                static_cast<ull>(counts[i]),
                t.total ? static_cast<double>(counts[i]) / static_cast<double>(t.total) : 0.0);
    out += "]}";
    debug_server_send_line(out.c_str());
}

} // namespace dbgcmd

// For the tests: what the recorders would write.
FnEntryRecord* debug_fn_entry_ring()
{
    return s_fn_entry;
}
// Returns the live counters by reference, so a test can advance the totals along with the records
// it writes to the ring.
FnRingCounters& debug_fn_counters()
{
    return s_fn;
}
// Inserts an address at the first free slot of its probe sequence; adding it twice changes
// nothing. 0 is ignored because it marks a free slot, and with a full table a new address is
// silently not stored.
void debug_dispatch_set_add(u32 address)
{
    if (address == 0)
        return;
    for (u32 k = 0, s = (address / 4) & (kDispatchSetSlots - 1); k < kDispatchSetSlots;
         ++k, s = (s + 1) & (kDispatchSetSlots - 1)) {
        if (s_dispatch_set[s] == address)
            return;
        if (s_dispatch_set[s] == 0) {
            s_dispatch_set[s] = address;
            return;
        }
    }
}
