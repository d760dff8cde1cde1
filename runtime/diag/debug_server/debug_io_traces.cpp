// The I/O register traces: reads of watched device registers and every device register
// write, with who accessed which register under which interrupt state, and the frame
// recording's read watch (RAM word reads in a window during one chosen frame). The bus
// calls the recorders through the machine's hooks; they are filled only while the server
// runs.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_io_traces.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/diag_services.h"

namespace {

using ull = unsigned long long;

// Drops the top three address bits so that the mirrored segments compare equal: 0xBF801070 becomes
// 0x1F801070.
constexpr u32 kPhys = 0x1FFFFFFF;
constexpr u32 kMaxReadRanges = 8;
constexpr u32 kGp1Port = 0x1F801814;

// Half-open: lo is inside the range, hi is not.
struct Range {
    u32 lo, hi;
};
Range s_read_ranges[kMaxReadRanges];
u32 s_read_range_count = 0;
bool s_started = false;

IoEntry* s_rtrace = nullptr;
// Serves as both the number of entries ever appended and the next sequence number. It must be
// reset together with its head, because io_dump derives the ring layout from the pair.
u64 s_rtrace_seq = 0;
u32 s_rtrace_head = 0;
IoEntry* s_mmio = nullptr;
u64 s_mmio_seq = 0;
u32 s_mmio_head = 0;

RecRecord* s_rec_buf = nullptr;
u32 s_rec_count = 0;
u64 s_rec_overflow = 0;
// Frame whose RAM reads are recorded; negative means none.
long long s_rec_frame = -1;
u32 s_rwatch_lo = 0;
u32 s_rwatch_hi = 0;

// Gives 0 while no CPU is registered, so the recorders can run before that point.
u32 reg(int r)
{
    return g_debug_cpu ? g_debug_cpu->gpr[r] : 0;
}

// Shared by both rings; the caller passes the ring's own counter and head. The address is stored
// as accessed, with its segment bits, which matters for the address filter in io_dump.
void append(IoEntry* ring, u64* seq, u32* head, u32 address, u32 value, u32 width)
{
    IoEntry& e = ring[*head];
    e.seq = (*seq)++;
    e.addr = address;
    e.val = value;
    e.func = g_debug_current_func_addr;
    e.pc = g_debug_last_store_pc;
    e.cpu_pc = g_debug_cpu ? g_debug_cpu->pc : 0;
    // MIPS numbering: register 31 is the return address, 29 the stack pointer and 4 to 7 the first
    // four arguments.
    e.ra = reg(31);
    e.sp = reg(29);
    e.a0 = reg(4);
    e.a1 = reg(5);
    e.a2 = reg(6);
    e.a3 = reg(7);
    // Coprocessor 0 registers 12 and 14 are the status register and the exception return address.
    e.sr = g_debug_cpu ? g_debug_cpu->cop0[12] : 0;
    e.epc = g_debug_cpu ? g_debug_cpu->cop0[14] : 0;
    e.i_stat = i_stat;
    e.i_mask = i_mask;
    e.frame = static_cast<u32>(s_frame_count);
    e.w = static_cast<u8>(width);
    *head = (*head + 1) % kIoTraceEntries;
}

// Base 0 picks the base from the prefix, so "0x100", "256" and "0400" all give 256. It fails only
// when no number is found at the start; text after the number is ignored.
bool parse_u64(const char* text, unsigned long long* v)
{
    char* end = nullptr;
    *v = std::strtoull(text, &end, 0);
    return end != text;
}

} // namespace

void debug_io_traces_start()
{
    // Every start returns to these two ranges, dropping those added by cmd_rtrace_arm in an
    // earlier run.
    s_read_ranges[0] = Range{0x1F801800, 0x1F801804};
    s_read_ranges[1] = Range{0x1F801070, 0x1F801078};
    s_read_range_count = 2;
    if (s_rtrace == nullptr)
        s_rtrace = static_cast<IoEntry*>(std::calloc(kIoTraceEntries, sizeof(IoEntry)));
    if (s_mmio == nullptr)
        s_mmio = static_cast<IoEntry*>(std::calloc(kIoTraceEntries, sizeof(IoEntry)));
    if (s_rec_buf == nullptr)
        s_rec_buf = static_cast<RecRecord*>(std::calloc(kRecRecords, sizeof(RecRecord)));
    // The rings are kept between runs without being wiped. With the counters at 0, io_dump sees no
    // entries, so old ones are not listed.
    s_rtrace_seq = s_mmio_seq = 0;
    s_rtrace_head = s_mmio_head = 0;
    // The frame recording's switches: the frame to record and the read-watch window.
    const char* frame = std::getenv("PSX_RECORD_FRAME");
    if (frame != nullptr && *frame != '\0') {
        s_rec_frame = std::strtoll(frame, nullptr, 0);
        s_rec_count = 0;
        s_rec_overflow = 0;
    }
    const char* watch = std::getenv("PSX_READ_WATCH");
    if (watch != nullptr && *watch != '\0') {
        // Copied because the split at the comma writes into the text, and the string from getenv
        // must not be modified. Text beyond 63 characters is cut off.
        char text[64];
        std::snprintf(text, sizeof text, "%s", watch);
        if (char* comma = std::strchr(text, ',')) {
            *comma = '\0';
            unsigned long long lo = 0, hi = 0;
            if (parse_u64(text, &lo) && parse_u64(comma + 1, &hi)) {
                s_rwatch_lo = static_cast<u32>(lo);
                s_rwatch_hi = static_cast<u32>(hi);
                // An empty or reversed window does not switch the watch on. "0x1000,0x1010" covers
                // the words at 0x1000, 0x1004, 0x1008 and 0x100C.
                if (s_rwatch_lo < s_rwatch_hi) {
                    g_ram_read_watch_active = 1;
                    psx_plain_access_watch_keep(kPlainWatchReadWatch, true);
                }
            }
        }
    }
    s_started = true;
    // The hooks go in last, when the rings, ranges and window they use are already set up.
    g_machine_hooks.debug_server_trace_mmio_read = debug_server_trace_mmio_read;
    g_machine_hooks.debug_server_trace_mmio_write = debug_server_trace_mmio_write;
    g_machine_hooks.debug_server_trace_ram_read_watch = debug_server_trace_ram_read_watch;
}

// Takes the recorders back out of the machine but leaves the rings and their counters alone, so
// what was recorded can still be dumped until the next start or clear.
void debug_io_traces_stop()
{
    s_started = false;
    const MachineHooks none = machine_hooks_none();
    g_machine_hooks.debug_server_trace_mmio_read = none.debug_server_trace_mmio_read;
    g_machine_hooks.debug_server_trace_mmio_write = none.debug_server_trace_mmio_write;
    g_machine_hooks.debug_server_trace_ram_read_watch = none.debug_server_trace_ram_read_watch;
    g_ram_read_watch_active = 0;
    // The flag was just cleared, so this passes false and withdraws the request made at start.
    psx_plain_access_watch_keep(kPlainWatchReadWatch, g_ram_read_watch_active != 0);
}

void debug_server_trace_mmio_read(u32 address, u32 value, u32 width)
{
    if (!s_started || s_rtrace == nullptr)
        return;
    const u32 p = address & kPhys;
    for (u32 i = 0; i < s_read_range_count; ++i) {
        // The masked address is compared, while the original one is recorded. The return after the
        // first hit keeps overlapping ranges from recording one read twice.
        if (p >= s_read_ranges[i].lo && p < s_read_ranges[i].hi) {
            append(s_rtrace, &s_rtrace_seq, &s_rtrace_head, address, value, width);
            return;
        }
    }
}

void debug_server_trace_mmio_write(u32 address, u32 value, u32 width)
{
    // Full-word writes to this port also go to the GP1 trace. That does not depend on the write
    // ring, so it works even if the ring's allocation failed.
    if (s_started && (address & kPhys) == kGp1Port && width == 4)
        debug_gp1_trace_record(value);
    if (s_started && s_mmio != nullptr)
        append(s_mmio, &s_mmio_seq, &s_mmio_head, address, value, width);
}

void debug_server_trace_ram_read_watch(u32 offset, u32 value)
{
    // The sign test has to come before the cast, which would turn -1 into a huge frame number. The
    // offset is compared with the window unmasked.
    if (!s_started || s_rec_buf == nullptr || offset < s_rwatch_lo || offset >= s_rwatch_hi || s_rec_frame < 0 ||
        static_cast<u64>(s_rec_frame) != s_frame_count)
        return;
    // This buffer does not wrap: the first reads of the frame are kept and later ones are only
    // counted.
    if (s_rec_count >= kRecRecords) {
        ++s_rec_overflow;
        return;
    }
    s_rec_buf[s_rec_count++] = RecRecord{4, offset, value, g_debug_last_store_pc, reg(31), psx_get_cycle_count()};
}

// Any negative frame disarms. Earlier records are dropped by resetting the count, but the window
// is not changed; it comes from PSX_READ_WATCH at start.
void debug_read_watch_arm(long long frame)
{
    s_rec_frame = frame < 0 ? -1 : frame;
    s_rec_count = 0;
    s_rec_overflow = 0;
}

long long debug_read_watch_frame()
{
    return s_rec_frame;
}

// Returns the live buffer, not a copy, so arming again or further recording changes what the
// caller sees. It is null before the first successful allocation; only the first count records are
// meaningful.
const RecRecord* debug_read_watch_records(u32* count, u64* overflow)
{
    if (count)
        *count = s_rec_count;
    if (overflow)
        *overflow = s_rec_overflow;
    return s_rec_buf;
}

namespace dbgcmd {

namespace {

// Walks the ring by age and builds one reply line. Entries rejected by a filter do not use up
// count, so the walk goes on until enough match or the ring is exhausted.
void io_dump(int id, const char* request, const IoEntry* ring, u64 total, u32 head)
{
    const int count = std::clamp(json_get_int(request, "count", 65536), 1, 262144);
    char text[32];
    bool by_addr = false;
    u32 addr = 0;
    if (json_get_str(request, "addr", text, sizeof text) != nullptr)
        by_addr = debug_parse_hex(text, &addr);
    // Both frame limits are inclusive, and a negative value leaves that side open.
    const int frame_lo = json_get_int(request, "frame_lo", -1);
    const int frame_hi = json_get_int(request, "frame_hi", -1);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    // Bounds the reply to about 512 bytes per requested entry and never more than 128 MiB. The
    // loop stops early near the limit, still leaving the JSON closed, and "emitted" tells how many
    // entries came out.
    const size_t cap = std::min<size_t>(static_cast<size_t>(count) * 512 + 256, 128u << 20);
    const u64 available = std::min<u64>(total, kIoTraceEntries);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(available));
    int emitted = 0;
    for (u64 k = 0; k < available && emitted < count && out.size() + 256 < cap; ++k) {
        const u64 pos = newest ? available - 1 - k : k;
        // Until the ring fills, the oldest entry is at slot 0. Afterwards it is at head: with
        // three entries more than the capacity, head is 3, so position 0 reads slot 3 and the last
        // position reads slot 2.
        const IoEntry& e = ring[total < kIoTraceEntries ? pos : (head + pos) % kIoTraceEntries];
        if ((by_addr && e.addr != addr) || (frame_lo >= 0 && e.frame < static_cast<u32>(frame_lo)) ||
            (frame_hi >= 0 && e.frame > static_cast<u32>(frame_hi)))
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
                "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                "\"a3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"frame\":%u,"
                "\"w\":%u}",
                emitted++ ? "," : "", static_cast<ull>(e.seq), e.addr, e.val, e.func, e.pc, e.cpu_pc, e.ra, e.sp, e.a0,
                e.a1, e.a2, e.a3, e.sr, e.epc, e.i_stat, e.i_mask, e.frame, e.w);
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

} // namespace

// Adds a range to the read trace. Start already uses two of the eight slots, which leaves six, and
// nothing here removes a range short of a new start.
void cmd_rtrace_arm(int id, const char* request)
{
    if (s_read_range_count >= kMaxReadRanges)
        return debug_reply_error(id, "max ranges reached");
    char text[32];
    u32 lo = 0, hi = 0;
    if (json_get_str(request, "lo", text, sizeof text) == nullptr)
        return debug_reply_error(id, "missing lo");
    debug_parse_hex(text, &lo);
    if (json_get_str(request, "hi", text, sizeof text) == nullptr)
        return debug_reply_error(id, "missing hi");
    debug_parse_hex(text, &hi);
    // The slot is taken only after both bounds are present, so a rejected request uses none up.
    const u32 slot = s_read_range_count++;
    s_read_ranges[slot] = Range{lo & kPhys, hi & kPhys};
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%u,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, slot,
                          s_read_ranges[slot].lo, s_read_ranges[slot].hi);
}

// The reply goes out in several sends, so a client has to join the pieces up to the closing "]}"
// before parsing.
void cmd_rtrace_ranges(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%u,\"ranges\":[", id, s_read_range_count);
    for (u32 i = 0; i < s_read_range_count; ++i) {
        if (i > 0)
            debug_server_send_line(",");
        debug_server_send_fmt("{\"slot\":%u,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i, s_read_ranges[i].lo,
                              s_read_ranges[i].hi);
    }
    debug_server_send_line("]}");
}

void cmd_rtrace_stats(int id, const char*)
{
    const u64 total = s_rtrace_seq;
    const u64 available = std::min<u64>(total, kIoTraceEntries);
    // Sequence numbers start at 0, so with 5 entries the oldest is 0 and the newest 4. An empty
    // trace also shows 0 for both; total tells it from a trace holding one entry.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,\"newest_seq\":%llu,"
                          "\"ranges\":%u}",
                          id, static_cast<ull>(total), kIoTraceEntries, static_cast<ull>(total - available),
                          static_cast<ull>(total ? total - 1 : 0), s_read_range_count);
}

void cmd_rtrace_dump(int id, const char* request)
{
    if (s_rtrace == nullptr)
        return debug_reply_error(id, "rtrace not initialized");
    io_dump(id, request, s_rtrace, s_rtrace_seq, s_rtrace_head);
}

// Numbering restarts at 0 and the armed ranges stay. Resetting seq alone would break the dump:
// with head left at 5 the next entry would go to slot 5 while io_dump looked in slot 0.
void cmd_rtrace_clear(int id, const char*)
{
    s_rtrace_seq = 0;
    s_rtrace_head = 0;
    if (s_rtrace)
        std::memset(s_rtrace, 0, kIoTraceEntries * sizeof(IoEntry));
    debug_reply_ok(id);
}

void cmd_mmio_dump(int id, const char* request)
{
    if (s_mmio == nullptr)
        return debug_reply_error(id, "mmio trace not initialized");
    io_dump(id, request, s_mmio, s_mmio_seq, s_mmio_head);
}

// Clears the write trace only; the read trace has its own counters and its own command.
void cmd_mmio_clear(int id, const char*)
{
    s_mmio_seq = 0;
    s_mmio_head = 0;
    if (s_mmio)
        std::memset(s_mmio, 0, kIoTraceEntries * sizeof(IoEntry));
    debug_reply_ok(id);
}

void cmd_record_reads_dump(int id, const char* request)
{
    // Limits one reply to 4,000 entries, with 1,500 when the request gives no count.
    const int count = std::clamp(json_get_int(request, "count", 1500), 1, 4000);
    const int offset = std::max(0, json_get_int(request, "offset", 0));
    std::string out;
    // The total is the number of records in the buffer, not the number listed in this reply, and
    // frame reads -1 when no frame is armed.
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"frame\":%lld,\"total\":%u,\"offset\":%d,\"entries\":[", id, s_rec_frame,
            s_rec_count, offset);
    int skipped = 0, emitted = 0;
    for (u32 i = 0; s_rec_buf != nullptr && i < s_rec_count && emitted < count; ++i) {
        const RecRecord& r = s_rec_buf[i];
        if (r.kind != 3)
            continue;
        if (skipped < offset) {
            ++skipped;
            continue;
        }
        debug_appendf(out, "%s{\"i\":%u,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\"}", emitted++ ? "," : "", i,
                r.addr, r.value, r.pc);
    }
    out += "]}\n";
    debug_server_send_line(out.c_str());
}

} // namespace dbgcmd

