// The write traces: guest stores into watched physical ranges, with who wrote what from
// where and in which frame. The bus offers stores to the recorder only while the traces are
// armed (the server listens and at least one range is set), so a disarmed store costs the
// bus's one flag test.
//
// What each trace takes: the main trace every store into a range; the all-writes trace
// every store offered; the transition trace the stores into a range that change the value;
// the boot trace the stores into a range before the game starts.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/debug_server/debug_write_traces.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/trace_rings.h"
#include "runtime/diag/trace/diag_entries.h"

namespace {

using ull = unsigned long long;

// Both ends are included: a requested count of 0 becomes 1, and 5000 becomes 2048 where that is
// the upper limit.
int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Drops the top three address bits, so the cached and uncached views of a location compare equal:
// 0x80079EB0 and 0xA0079EB0 both become 0x00079EB0.
constexpr u32 kPhys = 0x1FFFFFFF;
constexpr u32 kMaxRanges = 64;

// Half-open and physical: lo is inside, hi is not.
struct Range {
    u32 lo, hi;
};
// Slots 0 to s_range_count - 1 are the live ones, without gaps. What lies beyond the count is
// stale and is not read.
Range s_ranges[kMaxRanges];
u32 s_range_count = 0;
u32 s_boot_range_count = 0;
u32 s_trans_range_count = 0;
bool s_started = false;

// For the main and all-writes rings, seq is both the number of entries recorded and the next
// sequence number, and head is the slot written next. The transition ring has no head because its
// slot follows from the sequence number. The boot trace is no ring: it fills once and then only
// counts. The buffers are allocated at the first start and are null until then.
WriteEntry* s_wtrace = nullptr;
u64 s_wtrace_seq = 0;
u32 s_wtrace_head = 0;
WriteAllEntry* s_wtrace_all = nullptr;
u64 s_wtrace_all_seq = 0;
u32 s_wtrace_all_head = 0;
WriteTransEntry* s_wtrace_trans = nullptr;
u64 s_wtrace_trans_seq = 0;
WriteEntry* s_wtrace_boot = nullptr;
u64 s_wtrace_boot_total = 0;
u32 s_wtrace_boot_count = 0;

// To be called after each change of s_started or s_range_count, or the bus keeps the old setting.
// With no ranges left the all-writes trace falls silent too, although it does not filter by range.
void rearm()
{
    write_traces_set_armed(s_started && s_range_count > 0);
}

// Expects an address already masked with kPhys. Only the first byte of a store is tested, not its
// width: a word store at 0x7558 does not match the preset range that starts at 0x755A. A range
// with hi <= lo matches nothing.
bool in_ranges(u32 address)
{
    for (u32 i = 0; i < s_range_count; ++i)
        if (address >= s_ranges[i].lo && address < s_ranges[i].hi)
            return true;
    return false;
}

// Gives 0 when no CPU state is attached, so a zero in a record does not prove the register was
// zero.
u32 reg(int r)
{
    return g_debug_cpu ? g_debug_cpu->gpr[r] : 0;
}

// Shared by the main and the boot trace, each of which passes its own sequence number. The
// registers are sampled while the store is being reported, so they show the CPU state at that
// moment.
WriteEntry make_entry(u64 seq, u32 address, u32 old_value, u32 new_value, u32 width)
{
    WriteEntry e{};
    e.seq = seq;
    e.addr = address;
    e.old = old_value;
    e.nw = new_value;
    e.ra = reg(31);
    e.func = g_debug_current_func_addr;
    // The recorded store address and the CPU's own pc are kept side by side, because they come
    // from different variables and need not agree.
    e.pc = g_debug_last_store_pc;
    e.cpu_pc = g_debug_cpu ? g_debug_cpu->pc : 0;
    e.sp = reg(29);
    e.v0 = reg(2);
    e.v1 = reg(3);
    e.a0 = reg(4);
    e.a1 = reg(5);
    e.a2 = reg(6);
    e.a3 = reg(7);
    e.t0 = reg(8);
    e.t1 = reg(9);
    for (int i = 0; i < 6; ++i)
        e.s[i] = reg(16 + i);
    e.frame = static_cast<u32>(s_frame_count);
    e.w = static_cast<u8>(width);
    e.dma_ch = -1;  // the bus does not say which channel a DMA store came from
    return e;
}

// A stack word for the transition record, read from RAM only: a stack pointer elsewhere
// must not reach an I/O register from inside a store.
u32 stack_word(u32 address)
{
    // Strips the segment bits and rounds down to a word, so 0x801FFFD2 reads from 0x001FFFD0. A
    // stack in the scratchpad at 0x1F800000 is outside main RAM and gives 0. After the mask p + 4
    // cannot overflow.
    const u32 p = address & kPhys & ~3u;
    if (p + 4 > kRamSize)
        return 0;
    u32 v;
    std::memcpy(&v, g_psx_memory.ram + p, 4);
    return v;
}

// ---- Shared request fields ----

u32 addr_field(const char* request, const char* name, u32 fallback)
{
    // A parsed address is masked to match the recorded ones, while the fallback is returned as it
    // is. That lets addr_hi default to 0xFFFFFFFF, above every recorded address, whereas
    // 0x8000E054 becomes 0x0000E054. Text that does not parse counts as absent.
    char text[32];
    u32 v = fallback;
    if (json_get_str(request, name, text, sizeof text) != nullptr && debug_parse_hex(text, &v))
        return v & kPhys;
    return fallback;
}

// Half-open like Range, so an addr_lo and addr_hi copied from a range select exactly that range.
struct Filter {
    u32 lo, hi;
    bool match(u32 a) const { return a >= lo && a < hi; }
};
Filter filter_of(const char* request)
{
    return Filter{addr_field(request, "addr_lo", 0), addr_field(request, "addr_hi", 0xFFFFFFFF)};
}

// Indexes of the available entries of a head-indexed ring, oldest first.
u32 ring_index(u64 total, u32 head, u32 capacity, u64 k)
{
    // Until the ring is full, slot k holds the k-th entry. Once it is full, head points at the
    // oldest one, about to be overwritten. With capacity 8 and total 10, head is 2: k = 0 gives
    // slot 2 (sequence 2) and k = 7 gives slot 1 (sequence 9). k must be below the number of
    // available entries.
    return total < capacity ? static_cast<u32>(k) : static_cast<u32>((head + k) % capacity);
}

// Appends bare fields; the caller supplies the braces and whatever follows. With total 10 and
// capacity 8 the oldest is 2 and the newest 9. An empty trace gives 0 for both, as does a trace
// holding one entry, so total has to be read first.
void stats_line(std::string& out, u64 total, u64 capacity)
{
    const u64 available = std::min(total, capacity);
    debug_appendf(out, "\"total\":%llu,\"capacity\":%llu,\"oldest_seq\":%llu,\"newest_seq\":%llu", static_cast<ull>(total),
            static_cast<ull>(capacity), static_cast<ull>(total - available), static_cast<ull>(total ? total - 1 : 0));
}

// Both forms close the object themselves, and the caller writes the comma between entries. The
// short form leaves out s0 to s5 and dma_ch.
void write_entry_json(std::string& out, const WriteEntry& e, bool full)
{
    debug_appendf(out,
            "{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"ra\":\"0x%08X\",\"func\":\"0x%08X\","
            "\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%08X\","
            "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\"",
            static_cast<ull>(e.seq), e.addr, e.old, e.nw, e.ra, e.func, e.pc, e.cpu_pc, e.sp, e.v0, e.v1, e.a0, e.a1,
            e.a2, e.a3, e.t0, e.t1);
    if (full)
        debug_appendf(out,
                ",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"s4\":\"0x%08X\",\"s5\":\"0x%08X\","
                "\"frame\":%u,\"w\":%u,\"dma_ch\":%d}",
                e.s[0], e.s[1], e.s[2], e.s[3], e.s[4], e.s[5], e.frame, e.w, e.dma_ch);
    else
        debug_appendf(out, ",\"frame\":%u,\"w\":%u}", e.frame, e.w);
}

} // namespace

// ---- Start-up and the recorder ----

void debug_write_traces_start()
{
    // Physical, half-open presets. A start puts them back over whatever ranges the client had set,
    // and the count assigned below has to match the table's length.
    static const Range kPresets[22] = {
        {0x79EB0, 0x79EC0},   {0x79DF0, 0x79E04},   {0xE044, 0xE054},     {0x66940, 0x66954}, {0x1B6810, 0x1B6830},
        {0x7514, 0x7518},     {0x7528, 0x7530},     {0x755A, 0x755C},     {0x7520, 0x7524},   {0x74A4, 0x74A8},
        {0x75C0, 0x75C8},     {0x74B8, 0x74C0},     {0x72F0, 0x72F4},     {0xB9D0, 0xB9F0},   {0x66BC0, 0x66BD0},
        {0x97420, 0x97430},   {0xB4E2C, 0xB4E40},   {0xB4E50, 0xB4E68},   {0xB4ECC, 0xB4ED4}, {0xE3880, 0xE3888},
        {0x13AF50, 0x13AF60}, {0x7260, 0x7270},
    };
    std::memcpy(s_ranges, kPresets, sizeof kPresets);
    s_range_count = 22;
    s_boot_range_count = 1;
    s_trans_range_count = 1;
    // Buffers are allocated once and survive a stop, so a restart reuses them and resets only the
    // counters; old contents stay out of sight because the dumps go by those counters. If an
    // allocation fails the pointer stays null, the recorder passes over that trace, and its dump
    // command answers with an error.
    if (s_wtrace == nullptr)
        s_wtrace = static_cast<WriteEntry*>(std::calloc(kWtraceEntries, sizeof(WriteEntry)));
    if (s_wtrace_all == nullptr)
        s_wtrace_all = static_cast<WriteAllEntry*>(std::calloc(kWtraceAllEntries, sizeof(WriteAllEntry)));
    if (s_wtrace_trans == nullptr)
        s_wtrace_trans = static_cast<WriteTransEntry*>(std::calloc(kWtraceTransEntries, sizeof(WriteTransEntry)));
    if (s_wtrace_boot == nullptr)
        s_wtrace_boot = static_cast<WriteEntry*>(std::calloc(kWtraceBootEntries, sizeof(WriteEntry)));
    s_wtrace_seq = s_wtrace_all_seq = s_wtrace_trans_seq = s_wtrace_boot_total = 0;
    s_wtrace_head = s_wtrace_all_head = 0;
    s_wtrace_boot_count = 0;
    s_started = true;
    rearm();
    // Put in after the buffers and counters are ready, since the recorder can be called from then
    // on.
    g_machine_hooks.debug_server_trace_write_check = debug_server_trace_write_check;
}

// The buffers and counters are kept, so entries can still be read after the stop. The hook goes
// back to the entry of the empty hook table and is not set to null.
void debug_write_traces_stop()
{
    s_started = false;
    rearm();
    g_machine_hooks.debug_server_trace_write_check = machine_hooks_none().debug_server_trace_write_check;
}

// Runs inside the guest's store, once for each store the bus offers, and feeds up to four traces
// from it. Each trace numbers its entries on its own, so one store generally carries different
// sequence numbers in different traces.
void debug_server_trace_write_check(u32 address, u32 old_value, u32 new_value, u32 width)
{
    if (!s_started)
        return;
    // Has to come before the range test and the recording, because the ranges and the dump filters
    // hold physical addresses.
    address &= kPhys;
    // Placed ahead of the range test, which returns early for stores outside the ranges.
    if (s_wtrace_all != nullptr) {
        WriteAllEntry& a = s_wtrace_all[s_wtrace_all_head];
        a = WriteAllEntry{s_wtrace_all_seq++, address, new_value, g_debug_last_store_pc, reg(31),
                          static_cast<u32>(s_frame_count), static_cast<u8>(width)};
        s_wtrace_all_head = (s_wtrace_all_head + 1) % kWtraceAllEntries;
    }
    if (!in_ranges(address))
        return;
    if (s_wtrace != nullptr) {
        s_wtrace[s_wtrace_head] = make_entry(s_wtrace_seq++, address, old_value, new_value, width);
        s_wtrace_head = (s_wtrace_head + 1) % kWtraceEntries;
    }
    // Rewriting the same value is dropped here, so a location that is refreshed each frame does
    // not push real changes out of the ring.
    if (s_wtrace_trans != nullptr && old_value != new_value) {
        // The slot is taken from the sequence number before it is raised. The dump finds entry s
        // again at s % kWtraceTransEntries, so both places must use the same rule.
        WriteTransEntry& t = s_wtrace_trans[s_wtrace_trans_seq % kWtraceTransEntries];
        const u32 sp = reg(29);
        t = WriteTransEntry{s_wtrace_trans_seq, address, old_value, new_value, g_debug_last_store_pc,
                            g_debug_current_func_addr, reg(31), sp, reg(16), reg(17), reg(18), reg(19),
                            stack_word(sp + 0x20), stack_word(sp + 0x40), static_cast<u32>(s_frame_count),
                            static_cast<u8>(width)};
        ++s_wtrace_trans_seq;
    }
    // Keeps the earliest stores: once the buffer is full, entries are no longer added but the
    // total still rises, so a total above the stored count tells how many were lost. The total is
    // raised after the entry is made, which makes an entry's sequence number equal to its index.
    if (s_wtrace_boot != nullptr && !g_diag_entries.fntrace_is_game_started()) {
        if (s_wtrace_boot_count < kWtraceBootEntries) {
            s_wtrace_boot[s_wtrace_boot_count] = make_entry(s_wtrace_boot_total, address, old_value, new_value, width);
            ++s_wtrace_boot_count;
        }
        ++s_wtrace_boot_total;
    }
}

// ---- Commands ----

namespace dbgcmd {

namespace {

// On a missing field it has already sent the error reply, so the caller just returns; a second
// reply would answer one request twice. The order of lo and hi is not checked.
bool range_fields(int id, const char* request, u32* lo, u32* hi)
{
    char text[32];
    if (json_get_str(request, "lo", text, sizeof text) == nullptr) {
        debug_reply_error(id, "missing lo");
        return false;
    }
    *lo = 0;
    debug_parse_hex(text, lo);
    if (json_get_str(request, "hi", text, sizeof text) == nullptr) {
        debug_reply_error(id, "missing hi");
        return false;
    }
    *hi = 0;
    debug_parse_hex(text, hi);
    *lo &= kPhys;
    *hi &= kPhys;
    return true;
}

} // namespace

// Replaces the whole list with one range, the presets included. Equal bounds leave the list empty,
// which disarms the traces. With lo above hi the range is kept and matches nothing, but the bus
// stays armed and the all-writes trace goes on recording.
void cmd_wtrace_range(int id, const char* request)
{
    u32 lo = 0, hi = 0;
    if (!range_fields(id, request, &lo, &hi))
        return;
    s_ranges[0] = Range{lo, hi};
    s_range_count = lo != hi ? 1 : 0;
    rearm();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, lo, hi);
}

void cmd_wtrace_add(int id, const char* request)
{
    // Tested before the count is raised, since the new range is written at index s_range_count.
    if (s_range_count >= kMaxRanges)
        return debug_reply_error(id, "max ranges reached");
    u32 lo = 0, hi = 0;
    if (!range_fields(id, request, &lo, &hi))
        return;
    const u32 slot = s_range_count++;
    s_ranges[slot] = Range{lo, hi};
    rearm();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%u,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, slot, lo, hi);
}

// A missing slot reads as -1 and is refused. The later ranges move down to close the gap, so slot
// numbers shift: after deleting slot 1 of four, the former slots 2 and 3 are 1 and 2. A client
// that deletes several should start from the highest or list them again.
void cmd_wtrace_del(int id, const char* request)
{
    const int slot = json_get_int(request, "slot", -1);
    if (slot < 0 || static_cast<u32>(slot) >= s_range_count)
        return debug_reply_error(id, "invalid slot");
    for (u32 i = static_cast<u32>(slot); i + 1 < s_range_count; ++i)
        s_ranges[i] = s_ranges[i + 1];
    --s_range_count;
    rearm();
    debug_reply_ok(id);
}

void cmd_wtrace_disarm_all(int id, const char*)
{
    // Only the ranges go; the recorded entries stay and can still be dumped.
    s_range_count = 0;
    rearm();
    debug_reply_ok(id);
}

void cmd_wtrace_ranges(int id, const char*)
{
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"count\":%u,\"ranges\":[", id, s_range_count);
    for (u32 i = 0; i < s_range_count; ++i)
        debug_appendf(out, "%s{\"slot\":%u,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i ? "," : "", i, s_ranges[i].lo,
                s_ranges[i].hi);
    out += "]}";
    debug_server_send_line(out.c_str());
}

// Filters while walking the ring, so count limits the entries that match and not those looked at.
// The frame bounds are both inclusive, unlike the half-open address filter, and -1 leaves a side
// open.
void cmd_wtrace_dump(int id, const char* request)
{
    if (s_wtrace == nullptr)
        return debug_reply_error(id, "trace not initialized");
    const Filter f = filter_of(request);
    const int frame_lo = json_get_int(request, "frame_lo", -1);
    const int frame_hi = json_get_int(request, "frame_hi", -1);
    const int count = clamp(json_get_int(request, "count", 256), 1, 2048);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    // A second limit, on text size. It is tested before an entry is added, so the reply can pass
    // it by one entry; emitted tells how many were really written.
    const size_t budget = static_cast<size_t>(count) * 512;
    const u64 total = s_wtrace_seq;
    const u64 available = std::min<u64>(total, kWtraceEntries);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(available));
    int emitted = 0;
    for (u64 k = 0; k < available && emitted < count && out.size() < budget; ++k) {
        // With newest set the walk is reversed: k = 0 then picks the last entry recorded.
        const WriteEntry& e = s_wtrace[ring_index(total, s_wtrace_head, kWtraceEntries, newest ? available - 1 - k : k)];
        // The sign is tested before the cast, because -1 cast to u32 would be 0xFFFFFFFF and would
        // shut out nearly every frame.
        if (!f.match(e.addr) || (frame_lo >= 0 && e.frame < static_cast<u32>(frame_lo)) ||
            (frame_hi >= 0 && e.frame > static_cast<u32>(frame_hi)))
            continue;
        if (emitted++)
            out += ",";
        write_entry_json(out, e, true);
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_wtrace_stats(int id, const char*)
{
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,", id);
    stats_line(out, s_wtrace_seq, kWtraceEntries);
    debug_appendf(out, ",\"ranges\":%u}", s_range_count);
    debug_server_send_line(out.c_str());
}

void cmd_wtrace_clear(int id, const char*)
{
    // Sequence and head have to be reset together. With a total below the capacity, ring_index
    // assumes that the entries begin at slot 0, which a leftover head would break.
    s_wtrace_seq = 0;
    s_wtrace_head = 0;
    if (s_wtrace)
        std::memset(s_wtrace, 0, kWtraceEntries * sizeof(WriteEntry));
    debug_reply_ok(id);
}

void cmd_wtrace_all_dump(int id, const char* request)
{
    if (s_wtrace_all == nullptr)
        return debug_reply_error(id, "wtrace_all not initialized");
    const Filter f = filter_of(request);
    const int count = clamp(json_get_int(request, "count", 256), 1, 2048);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    // A smaller allowance than in the main dump, as these entries have neither an old value nor
    // the register set.
    const size_t budget = static_cast<size_t>(count) * 200;
    const u64 total = s_wtrace_all_seq;
    const u64 available = std::min<u64>(total, kWtraceAllEntries);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(available));
    int emitted = 0;
    for (u64 k = 0; k < available && emitted < count && out.size() < budget; ++k) {
        const WriteAllEntry& e =
            s_wtrace_all[ring_index(total, s_wtrace_all_head, kWtraceAllEntries, newest ? available - 1 - k : k)];
        if (!f.match(e.addr))
            continue;
        debug_appendf(out, "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
                emitted++ ? "," : "", static_cast<ull>(e.seq), e.addr, e.nw, e.pc, e.ra, e.frame, e.w);
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_wtrace_all_stats(int id, const char*)
{
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,", id);
    stats_line(out, s_wtrace_all_seq, kWtraceAllEntries);
    out += "}";
    debug_server_send_line(out.c_str());
}

void cmd_wtrace_all_reset(int id, const char*)
{
    // Resets this ring alone; the other traces keep their entries and numbering.
    s_wtrace_all_seq = 0;
    s_wtrace_all_head = 0;
    if (s_wtrace_all)
        std::memset(s_wtrace_all, 0, kWtraceAllEntries * sizeof(WriteAllEntry));
    debug_reply_ok(id);
}

// Can be read in pages: pass the last sequence number received plus one as seq_lo to go on from
// there. seq_lo applies only to the oldest-first walk and is ignored with newest.
void cmd_wtrace_trans_dump(int id, const char* request)
{
    if (s_wtrace_trans == nullptr)
        return debug_reply_error(id, "wtrace_trans not initialized");
    const Filter f = filter_of(request);
    const int count = clamp(json_get_int(request, "count", 256), 1, 2048);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    // Cannot wrap below zero, since count is at least 1: a count of 1 gives 256, and 256 gives
    // 114496.
    const size_t budget = static_cast<size_t>(count) * 448 - 192;
    const u64 total = s_wtrace_trans_seq;
    const u64 oldest = total - std::min<u64>(total, kWtraceTransEntries);
    u64 seq_lo = oldest;
    char text[32];
    // Base 0 accepts decimal as well as 0x text. A number already overwritten is raised to the
    // oldest one held, and one past the end becomes total, which gives an empty list instead of a
    // read of stale slots.
    if (json_get_str(request, "seq_lo", text, sizeof text) != nullptr)
        seq_lo = std::clamp<u64>(std::strtoull(text, nullptr, 0), oldest, total);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, static_cast<ull>(total),
            static_cast<ull>(total - oldest));
    int emitted = 0;
    // Valid only for oldest <= s < total, because outside that span the slot holds some other
    // entry. An entry that fails the filter adds nothing to emitted.
    auto emit = [&](u64 s) {
        const WriteTransEntry& e = s_wtrace_trans[s % kWtraceTransEntries];
        if (!f.match(e.addr))
            return;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\",\"func\":\"0x%08X\","
                "\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\","
                "\"stk20\":\"0x%08X\",\"stk40\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
                emitted++ ? "," : "", static_cast<ull>(e.seq), e.addr, e.old, e.nw, e.pc, e.func, e.ra, e.sp, e.s0,
                e.s1, e.s2, e.s3, e.stk20, e.stk40, e.frame, e.w);
    };
    if (newest) {
        // s stays one above the entry shown, so the loop ends correctly when oldest is 0; counting
        // an unsigned s down to it directly would wrap.
        for (u64 s = total; s > oldest && emitted < count && out.size() < budget; --s)
            emit(s - 1);
    } else {
        for (u64 s = seq_lo; s < total && emitted < count && out.size() < budget; ++s)
            emit(s);
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_wtrace_trans_stats(int id, const char*)
{
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,", id);
    stats_line(out, s_wtrace_trans_seq, kWtraceTransEntries);
    debug_appendf(out, ",\"ranges\":%u}", s_trans_range_count);
    debug_server_send_line(out.c_str());
}

void cmd_wtrace_trans_reset(int id, const char*)
{
    // No head to reset here: the next entry gets sequence 0 and with it slot 0.
    s_wtrace_trans_seq = 0;
    if (s_wtrace_trans)
        std::memset(s_wtrace_trans, 0, kWtraceTransEntries * sizeof(WriteTransEntry));
    debug_reply_ok(id);
}

void cmd_wtrace_boot_dump(int id, const char* request)
{
    if (s_wtrace_boot == nullptr)
        return debug_reply_error(id, "boot trace not initialized");
    const Filter f = filter_of(request);
    const int count = clamp(json_get_int(request, "count", 256), 1, 1024);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    const size_t budget = static_cast<size_t>(count) * 512;
    const u32 stored = s_wtrace_boot_count;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"stored\":%u,\"entries\":[", id,
            static_cast<ull>(s_wtrace_boot_total), stored);
    int emitted = 0;
    for (u32 k = 0; k < stored && emitted < count && out.size() < budget; ++k) {
        // Entries lie in plain order from index 0, so no ring arithmetic is needed. Newest means
        // the last one stored, which is not the last store seen once the buffer has filled.
        const WriteEntry& e = s_wtrace_boot[newest ? stored - 1 - k : k];
        if (!f.match(e.addr))
            continue;
        if (emitted++)
            out += ",";
        write_entry_json(out, e, false);
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

// Folds the stored boot entries into one record per address, listed in the order in which the
// addresses were first written. Each entry is searched for among all records so far, so the work
// grows with stored entries times distinct addresses.
void cmd_wtrace_boot_summary(int id, const char* request)
{
    if (s_wtrace_boot == nullptr)
        return debug_reply_error(id, "boot trace not initialized");
    const Filter f = filter_of(request);
    const int max_addrs = clamp(json_get_int(request, "max_addrs", 256), 1, 1024);
    // trans keeps the first eight values of the address's history without immediate repeats, and
    // trans_count goes on past eight. Writes of 0, 0, 5, 5, 0 give trans 0, 5, 0 with a count of
    // 3, writes 5 and nonzero_writes 2. The fnz fields describe the third of those writes, the
    // first that was not zero.
    struct Record {
        u32 addr;
        u64 writes, first_seq, last_seq;
        u32 first_new, last_new, first_pc, last_pc, first_ra, last_ra, first_func, last_func, first_frame, last_frame;
        u8 first_w, last_w;
        u64 nonzero_writes;
        u32 min_new, max_new, or_new;
        bool has_ff, has_ffff;
        u64 fnz_seq;
        u32 fnz_new, fnz_pc, fnz_frame;
        u32 trans[8];
        u32 trans_n;
        u64 trans_count;
    };
    std::vector<Record> recs;
    // The record count is capped at max_addrs, so the vector does not reallocate while it is
    // filled.
    recs.reserve(static_cast<size_t>(max_addrs));
    bool overflow = false;
    for (u32 i = 0; i < s_wtrace_boot_count; ++i) {
        const WriteEntry& e = s_wtrace_boot[i];
        if (!f.match(e.addr))
            continue;
        Record* r = nullptr;
        for (Record& c : recs)
            if (c.addr == e.addr)
                r = &c;
        if (r == nullptr) {
            // Only new addresses are turned away at the cap. Entries for addresses already listed
            // are still counted, so the records shown stay complete.
            if (recs.size() >= static_cast<size_t>(max_addrs)) {
                overflow = true;
                continue;
            }
            Record n{};
            n.addr = e.addr;
            n.first_seq = e.seq;
            n.first_new = e.nw;
            n.first_pc = e.pc;
            n.first_ra = e.ra;
            n.first_func = e.func;
            n.first_frame = e.frame;
            n.first_w = e.w;
            // Taken from the first value, because a minimum left at the record's zero start could
            // not rise to the real one.
            n.min_new = n.max_new = n.or_new = e.nw;
            n.trans[0] = e.nw;
            n.trans_n = 1;
            n.trans_count = 1;
            // Set here as well so that the first value is not counted twice as a transition;
            // writes stays 0, since the common part below counts this entry too.
            n.last_new = e.nw;
            recs.push_back(n);
            r = &recs.back();
        } else if (e.nw != r->last_new) {
            if (r->trans_n < 8)
                r->trans[r->trans_n++] = e.nw;
            ++r->trans_count;
        }
        ++r->writes;
        r->last_seq = e.seq;
        // Has to follow the comparison above, which needs the value of the previous write.
        r->last_new = e.nw;
        r->last_pc = e.pc;
        r->last_ra = e.ra;
        r->last_func = e.func;
        r->last_frame = e.frame;
        r->last_w = e.w;
        r->min_new = std::min(r->min_new, e.nw);
        r->max_new = std::max(r->max_new, e.nw);
        r->or_new |= e.nw;
        // Compares the whole value: 0xFF sets this flag and 0xFFFF the next one, while 0xFFFFFFFF
        // sets neither.
        r->has_ff = r->has_ff || e.nw == 0xFF;
        r->has_ffff = r->has_ffff || e.nw == 0xFFFF;
        if (e.nw != 0) {
            // The counter still being 0 marks the first nonzero write, so it must be raised after
            // this test.
            if (r->nonzero_writes == 0) {
                r->fnz_seq = e.seq;
                r->fnz_new = e.nw;
                r->fnz_pc = e.pc;
                r->fnz_frame = e.frame;
            }
            ++r->nonzero_writes;
        }
    }
    // Measured from the end of the reply's header. With no records the budget is 0 and the list
    // comes out empty.
    const size_t budget = recs.size() * 768;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"stored\":%u,\"distinct\":%zu,\"overflow\":%s,\"entries\":[", id,
            static_cast<ull>(s_wtrace_boot_total), s_wtrace_boot_count, recs.size(), overflow ? "true" : "false");
    const size_t head = out.size();
    for (size_t i = 0; i < recs.size() && out.size() - head < budget; ++i) {
        const Record& r = recs[i];
        debug_appendf(out,
                "%s{\"addr\":\"0x%08X\",\"writes\":%llu,\"first_seq\":%llu,\"last_seq\":%llu,\"first_new\":\"0x%08X\","
                "\"last_new\":\"0x%08X\",\"first_pc\":\"0x%08X\",\"last_pc\":\"0x%08X\",\"first_ra\":\"0x%08X\","
                "\"last_ra\":\"0x%08X\",\"first_func\":\"0x%08X\",\"last_func\":\"0x%08X\",\"first_frame\":%u,"
                "\"last_frame\":%u,\"first_w\":%u,\"last_w\":%u,\"nonzero_writes\":%llu,\"min_new\":\"0x%08X\","
                "\"max_new\":\"0x%08X\",\"or_new\":\"0x%08X\",\"has_ff\":%s,\"has_ffff\":%s",
                i ? "," : "", r.addr, static_cast<ull>(r.writes), static_cast<ull>(r.first_seq),
                static_cast<ull>(r.last_seq), r.first_new, r.last_new, r.first_pc, r.last_pc, r.first_ra, r.last_ra,
                r.first_func, r.last_func, r.first_frame, r.last_frame, r.first_w, r.last_w,
                static_cast<ull>(r.nonzero_writes), r.min_new, r.max_new, r.or_new, r.has_ff ? "true" : "false",
                r.has_ffff ? "true" : "false");
        // Left out when all writes were zero, so that the zero start values are not read as a real
        // sequence or frame.
        if (r.nonzero_writes != 0)
            debug_appendf(out,
                    ",\"first_nonzero_seq\":%llu,\"first_nonzero_new\":\"0x%08X\",\"first_nonzero_pc\":\"0x%08X\","
                    "\"first_nonzero_frame\":%u",
                    static_cast<ull>(r.fnz_seq), r.fnz_new, r.fnz_pc, r.fnz_frame);
        out += ",\"transitions\":[";
        // The extra 448 characters let the last record that was admitted finish its list after it
        // has passed the budget.
        for (u32 k = 0; k < r.trans_n && out.size() - head < budget + 448; ++k)
            debug_appendf(out, "%s\"0x%08X\"", k ? "," : "", r.trans[k]);
        debug_appendf(out, "],\"transition_count\":%llu}", static_cast<ull>(r.trans_count));
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

void cmd_wtrace_boot_stats(int id, const char*)
{
    // newest_seq comes from the last stored entry, so it stops rising when the buffer is full
    // while total goes on.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"total\":%llu,\"stored\":%u,\"capacity\":%u,\"newest_seq\":%llu,\"ranges\":%u,\"full\":%s}",
        id, static_cast<ull>(s_wtrace_boot_total), s_wtrace_boot_count, kWtraceBootEntries,
        static_cast<ull>(s_wtrace_boot_count ? s_wtrace_boot[s_wtrace_boot_count - 1].seq : 0), s_boot_range_count,
        s_wtrace_boot_count >= kWtraceBootEntries ? "true" : "false");
}

// Makes room again after the buffer has filled, but new entries arrive only as long as the game
// has not started.
void cmd_wtrace_boot_clear(int id, const char*)
{
    s_wtrace_boot_total = 0;
    s_wtrace_boot_count = 0;
    if (s_wtrace_boot)
        std::memset(s_wtrace_boot, 0, kWtraceBootEntries * sizeof(WriteEntry));
    debug_reply_ok(id);
}

} // namespace dbgcmd
