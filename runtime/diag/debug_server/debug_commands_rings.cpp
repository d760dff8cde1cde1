// The debug commands over the live trace rings: the function-entry trace, unresolved
// dispatches and BIOS calls, the parity and device-event traces, the event ring, the audio
// trace, the latency ring, the memory-card records and the starvation ring.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/audio_trace.h"
#include "runtime/diag/trace/crash_records_internal.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_history.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/latency_ring.h"
#include "runtime/diag/trace/trace_rings.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/precise_slice.h"
#include "runtime/sio/sio_inspect.h"

namespace dbgcmd {

namespace {

using ull = unsigned long long;

// A hex text field ("0x" optional); fallback when absent or not hex.
u32 hex_field(const char* request, const char* name, u32 fallback)
{
    // A failed parse puts the fallback back, so whatever the parser may have left in v does not
    // reach the caller.
    char text[32];
    u32 v = fallback;
    if (json_get_str(request, name, text, sizeof text) != nullptr && !debug_parse_hex(text, &v))
        v = fallback;
    return v;
}

// A number field sent as text (automatic base); false when absent or not a number.
bool u64_field(const char* request, const char* name, u64* value)
{
    // Base 0 reads "0x10" as 16 and "010" as 8. The output is written only on success, so callers
    // preset it with their default and may ignore the result. Digits followed by other text count
    // as a number: "12ab" gives 12.
    char text[32];
    if (json_get_str(request, name, text, sizeof text) == nullptr || text[0] == '\0')
        return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    // strtoull leaves end at the start of the text when it found no digits, which tells "no
    // number" apart from a real 0.
    if (end == text)
        return false;
    *value = v;
    return true;
}

// The signed twin of u64_field, for values where a negative number has a use, such as the start of
// cmd_audio_wav with its default of -1.
bool i64_field(const char* request, const char* name, long long* value)
{
    char text[32];
    if (json_get_str(request, name, text, sizeof text) == nullptr || text[0] == '\0')
        return false;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (end == text)
        return false;
    *value = v;
    return true;
}

// Expects lo <= hi. Callers rely on it to make counts positive before they cast them to unsigned
// or use them as a vector size.
int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A file name the client gives, inside the run's output folder; false (and the error sent)
// for anything else.
bool output_file(int id, const char* name, std::string* path, bool err_key)
{
    // The path is resolved by the debug server, and the callers open only the result, not the name
    // the client sent. On false the error reply has already gone out, so a caller must return
    // without sending another.
    if (debug_server_output_path(name, path))
        return true;
    // The commands differ in the shape of their error replies. The flag selects the compact form
    // with the "err" key, which cmd_audio_wav uses for its other errors too.
    if (err_key)
        debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"err\":\"path must be a file name in the output folder\"}", id);
    else
        debug_reply_error(id, "path must be a file name in the output folder");
    return false;
}

const char* audio_kind_name(u32 kind)
{
    static const char* const kNames[] = {"?",       "REG",    "RENDER",  "SKIP", "UNDERRUN", "MUTE",
                                         "UNMUTE",  "CD_PUSH", "DMA",    "XA_ZERO", "SINK_DROP"};
    // Index 0 holds "?", the same text that a kind beyond the table gets. The bound is computed
    // from the table, so appending a name is enough to extend it: kind 3 reads "SKIP".
    return kind < sizeof kNames / sizeof kNames[0] ? kNames[kind] : "?";
}

} // namespace

// ---- Function-entry trace ----

void cmd_fntrace_arm(int id, const char* request)
{
    char text[32];
    if (json_get_str(request, "target", text, sizeof text) == nullptr)
        return debug_reply_error(id, "missing target");
    u32 target = 0;
    debug_parse_hex(text, &target);
    // Target 0 is the request to disarm: it clears every armed target instead of adding one, and
    // the reply is then a plain ok without a count.
    if (target == 0) {
        fntrace_arm_clear();
        return debug_reply_ok(id);
    }
    fntrace_arm(target);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"target\":\"0x%08X\",\"armed\":%u}", id, target, fntrace_arm_count());
}

void cmd_fntrace_arm_clear(int id, const char*)
{
    fntrace_arm_clear();
    debug_reply_ok(id);
}

void cmd_fntrace_armed(int id, const char*)
{
    std::string out;
    // The count is read once, so the "count" field and the number of listed targets agree.
    const u32 n = fntrace_arm_count();
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"count\":%u,\"targets\":[", id, n);
    for (u32 i = 0; i < n; ++i)
        debug_appendf(out, "%s\"0x%08X\"", i ? "," : "", fntrace_arm_get(i));
    out += "]}";
    debug_server_send_line(out.c_str());
}

void cmd_fntrace_clear(int id, const char*)
{
    fntrace_clear();
    debug_reply_ok(id);
}

// Lists function-entry records in one of two ways. Without a sequence bound it walks back from the
// newest record. With either bound it walks forward through a range. The target filter and the
// limits on count and text size apply to both.
void cmd_fntrace_dump(int id, const char* request)
{
    const u32 target_lo = hex_field(request, "target_lo", 0);
    const u32 target_hi = hex_field(request, "target_hi", 0xFFFFFFFF);
    const int count = clamp(json_get_int(request, "count", 256), 1, 4194304);
    // Works on a copy of the counter, so every bound below refers to the same moment. The newest
    // record is total - 1, and the oldest one still in the ring is total - retained.
    const u64 total = g_fntrace_seq;
    const u64 retained = std::min<u64>(total, kFnTraceEntries);
    u64 seq_lo = 0, seq_hi = 0;
    const bool has_lo = u64_field(request, "seq_lo", &seq_lo);
    const bool has_hi = u64_field(request, "seq_hi", &seq_hi);
    // 4 MiB of entry text. The loops stop 256 characters earlier, and one entry is at most about
    // 200 characters long, so the text cannot pass this limit.
    constexpr size_t kCap = 4u << 20;
    std::string entries;
    int emitted = 0;
    auto emit = [&](u64 seq) {
        // The mask stands in for a modulo, which is correct only while kFnTraceEntries is a power
        // of two.
        const FnTraceRecord& r = g_fntrace_ring[seq & (kFnTraceEntries - 1)];
        // The address range leaves out target_hi itself. A record outside it returns early and is
        // not counted, so "count" limits the matches found and not the records looked at.
        if (r.pc < target_lo || r.pc >= target_hi)
            return;
        debug_appendf(entries,
                "%s{\"seq\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"s3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u}",
                emitted ? "," : "", static_cast<ull>(seq), r.pc, r.ra, r.a0, r.a1, r.a2, r.a3, r.s3, r.sp, r.frame);
        ++emitted;
    };
    // These stay 0 in the newest-first mode, so the bounds in the reply say something only when
    // the client asked for a range.
    u64 shown_lo = 0, shown_hi = 0;
    if (!has_lo && !has_hi) {
        // With a total of 1000 this emits 999, 998 and so on. The sequence numbers in the reply
        // therefore fall in this mode, while they rise in the other.
        for (u64 k = 0; k < retained && emitted < count && entries.size() < kCap - 256; ++k)
            emit(total - 1 - k);
    } else {
        // An upper bound of 0 or beyond the total is replaced by the total. The bound is
        // exclusive, so a seq_hi equal to the total still includes the newest record.
        const u64 hi = (has_hi && seq_hi >= 1 && seq_hi <= total) ? seq_hi : total;
        // A lower bound older than the ring is raised to the oldest record kept, because its slot
        // has since been reused. With a total of 1000, seq_lo 990 and no seq_hi, the loop covers
        // 990 to 999.
        u64 lo = std::max<u64>(has_lo ? seq_lo : 0, total - retained);
        // A start past the end collapses to an empty range, so the reply shows equal bounds and no
        // entries.
        if (lo > hi)
            lo = hi;
        shown_lo = lo;
        shown_hi = hi;
        for (u64 s = lo; s < hi && emitted < count && entries.size() < kCap - 256; ++s)
            emit(s);
    }
    std::string out;
    debug_appendf(out,
            "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,"
            "\"target_lo\":\"0x%08X\",\"target_hi\":\"0x%08X\",\"armed\":%u,\"entries\":[",
            id, static_cast<ull>(total), static_cast<ull>(retained), static_cast<ull>(shown_lo),
            static_cast<ull>(shown_hi), target_lo, target_hi, fntrace_arm_count());
    out += entries;
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

// ---- Unresolved dispatches and BIOS calls ----

void cmd_unknown_dispatch_log(int id, const char* request)
{
    using namespace crash_records;
    // Without a positive tail the command answers with the histogram, most frequent address first.
    // With one it lists the latest records, oldest first. The histogram branch also changes the
    // shared table, so it is more than a read.
    const int tail = json_get_int(request, "tail", 0);
    const u64 total = crash_trace_unknown_seq_get();
    const u64 held = std::min<u64>(total, kUnknownDispatchEntries);
    std::string out;
    if (tail <= 0) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,\"summary\":[", id, static_cast<ull>(total),
                g_unknown_unique_count);
        // A selection sort by repeated scan: each pass finds the largest remaining count, writes
        // it and sets it to 0 so that the next pass finds the runner-up. At most 200 addresses are
        // listed. Of equal counts the lower slot wins, because the comparison is strict.
        for (int n = 0; n < 200; ++n) {
            int best = -1;
            for (u32 s = 0; s < kUnknownHistogramSlots; ++s)
                if (g_unknown_unique[s].phys != 0 && g_unknown_unique[s].count > 0 &&
                    (best < 0 || g_unknown_unique[s].count > g_unknown_unique[best].count))
                    best = static_cast<int>(s);
            if (best < 0)
                break;
            debug_appendf(out, "%s{\"phys\":\"0x%08X\",\"count\":%llu}", n ? "," : "", g_unknown_unique[best].phys,
                    static_cast<ull>(g_unknown_unique[best].count));
            // This marks the slot as written, but it also destroys the count, which is why the
            // table has to be rebuilt after the loop.
            g_unknown_unique[best].count = 0;
        }
        out += "]}";
        // The histogram is rebuilt from what the ring still holds.
        std::memset(g_unknown_unique, 0, sizeof g_unknown_unique);
        g_unknown_unique_count = 0;
        for (u64 q = total - held; q < total; ++q) {
            const u32 phys = crash_trace_unknown_get(static_cast<u32>(q)).phys;
            // An address of 0 marks a free slot in this table, so a record with that address
            // cannot be stored and is passed over.
            if (phys == 0)
                continue;
            // Linear probing from the slot given by the address without its two low bits, wrapping
            // at the end of the table. The address 0x1000, for instance, starts at 0x400 modulo
            // the slot count. The counter i ends the search after one full round, so a full table
            // leaves a new address uncounted instead of looping forever.
            for (u32 i = 0, s = (phys >> 2) % kUnknownHistogramSlots; i < kUnknownHistogramSlots;
                 ++i, s = (s + 1) % kUnknownHistogramSlots) {
                UnknownSlot& slot = g_unknown_unique[s];
                if (slot.phys == phys) {
                    ++slot.count;
                    break;
                }
                // The first free slot proves that the address is not in the table: nothing is
                // removed during the rebuild, so an earlier insert would have stopped here or
                // before.
                if (slot.phys == 0) {
                    slot = UnknownSlot{phys, 1};
                    ++g_unknown_unique_count;
                    break;
                }
            }
        }
    } else {
        // The cast is sound because tail is positive in this branch. Taking the smaller value also
        // keeps total - n from going below the oldest record held.
        const u64 n = std::min<u64>(static_cast<u64>(tail), held);
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,\"tail\":%llu,\"entries\":[", id,
                static_cast<ull>(total), g_unknown_unique_count, static_cast<ull>(n));
        for (u64 q = total - n; q < total; ++q) {
            const UnknownDispatchEntry e = crash_trace_unknown_get(static_cast<u32>(q));
            debug_appendf(out,
                    "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"phys\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\","
                    "\"a1\":\"0x%08X\",\"frame\":%u}",
                    q == total - n ? "" : ",", static_cast<ull>(q), e.addr, e.phys, e.ra, e.a0, e.a1, e.frame);
        }
        out += "]}";
    }
    debug_server_send_line(out.c_str());
}

// Shows either the call counts per table and index or the latest calls, chosen by tail as in the
// dispatch log. The same optional filter on table and index serves both.
void cmd_bioscall_dump(int id, const char* request)
{
    const int tail = json_get_int(request, "tail", 0);
    const int index = json_get_int(request, "index", -1);
    u64 table = 0;
    const bool by_table = u64_field(request, "table", &table);
    const u64 total = crash_trace_bioscall_seq_get();
    // A negative index or a missing table matches everything. When both are given, both must
    // match.
    auto passes = [&](u32 t, u32 i) {
        return (index < 0 || i == static_cast<u32>(index)) && (!by_table || t == static_cast<u32>(table));
    };
    std::string out;
    if (tail <= 0) {
        // The total and the unique count cover all calls. The filter touches only the list that
        // follows.
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,\"counts\":[", id, static_cast<ull>(total),
                crash_trace_bioscall_unique_count());
        bool first = true;
        for (u32 s = 0; s < kBiosCallHistogramSlots; ++s) {
            u32 t = 0, i = 0;
            u64 c = 0;
            // Skips slots that hold nothing to report as well as those the filter turns away. The
            // test order matters, since t and i are filled by the first call.
            if (!crash_trace_bioscall_slot(s, &t, &i, &c) || !passes(t, i))
                continue;
            debug_appendf(out, "%s{\"table\":\"0x%X\",\"index\":\"0x%02X\",\"count\":%llu}", first ? "" : ",", t, i,
                    static_cast<ull>(c));
            first = false;
        }
        out += "]}";
    } else {
        // The tail is taken before the filter. A tail of 100 looks at the last 100 calls and may
        // list fewer, while "tail" in the reply still gives the number examined.
        const u64 n = std::min<u64>({static_cast<u64>(tail), total, kBiosCallEntries});
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"tail\":%llu,\"entries\":[", id, static_cast<ull>(total),
                static_cast<ull>(n));
        // With filtered entries the loop position cannot tell whether a comma is due, so a flag
        // records whether something has been written.
        bool first = true;
        for (u64 q = total - n; q < total; ++q) {
            const BiosCallEntry e = crash_trace_bioscall_get(static_cast<u32>(q));
            if (!passes(e.table, e.index))
                continue;
            debug_appendf(out,
                    "%s{\"seq\":%llu,\"table\":\"0x%X\",\"index\":\"0x%02X\",\"func\":\"0x%08X\",\"a0\":\"0x%08X\","
                    "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\",\"current_func\":\"0x%08X\","
                    "\"in_exc\":%u,\"frame\":%u}",
                    first ? "" : ",", static_cast<ull>(e.seq), e.table, e.index, e.func, e.a0, e.a1, e.a2, e.a3, e.ra,
                    e.current_func, e.in_exc, e.frame);
            first = false;
        }
        out += "]}";
    }
    debug_server_send_line(out.c_str());
}

// ---- Parity and device-event traces ----

void cmd_parity_ctl(int id, const char* request)
{
    // The reset comes before the arming, so a single request can empty the trace and start it
    // again.
    if (json_get_int(request, "reset", 0) != 0)
        parity_trace_reset();
    // Only 0 and 1 change the state. The default -1 makes the request a query, and the reply
    // reports the state after any change.
    const int arm = json_get_int(request, "arm", -1);
    if (arm == 0 || arm == 1)
        parity_trace_arm(arm);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"frozen\":%d,\"total\":%llu}", id,
                          parity_trace_is_armed(), parity_trace_is_frozen(), static_cast<ull>(parity_trace_total()));
}

void cmd_parity_dump(int id, const char* request)
{
    const int count = clamp(json_get_int(request, "count", 131072), 1, 131072);
    // In this mode a run of identical dispatch records is folded into its last record, with "reps"
    // giving the length of the run.
    const bool transitions = json_get_int(request, "transitions", 0) != 0;
    std::vector<ParityTraceEntry> rec(static_cast<size_t>(count));
    const u32 n = parity_trace_get(rec.data(), static_cast<u32>(count));
    constexpr size_t kCap = 12u << 20;
    std::string entries;
    int emitted = 0;
    // Only dispatch records can join a run, and they must agree in epc, state and all of w. The
    // sequence, frame and cycle are left out of the comparison because they normally differ from
    // record to record.
    auto same_run = [](const ParityTraceEntry& a, const ParityTraceEntry& b) {
        return a.kind == kParityKindDispatch && b.kind == kParityKindDispatch && a.epc == b.epc &&
               a.state == b.state && std::memcmp(a.w, b.w, sizeof a.w) == 0;
    };
    // Writes one named array of six hex words with its leading comma, so it can only be used after
    // a first member of the object.
    auto words = [&](const char* name, const u32* w) {
        debug_appendf(entries, ",\"%s\":[", name);
        for (int i = 0; i < 6; ++i)
            debug_appendf(entries, "%s\"0x%08X\"", i ? "," : "", w[i]);
        entries += "]";
    };
    // The margin of 2048 is there because one record carries five arrays of six values. The size
    // is tested before a record begins, so no record is cut in the middle.
    for (u32 i = 0; i < n && entries.size() < kCap - 2048; ++i) {
        const ParityTraceEntry& e = rec[i];
        u32 reps = 1;
        if (transitions) {
            if (i + 1 < n && same_run(e, rec[i + 1]))
                continue;  // written once, as the run's last record
            // Counts back over the run that ends here. If records 5, 6 and 7 are alike, 5 and 6
            // were skipped above, and at 7 the count rises to 3 and stops at record 4. The test
            // reps <= i keeps the index from going below 0.
            while (reps <= i && same_run(rec[i - reps], e))
                ++reps;
        }
        // Leaves the object open. The arrays are added next, and the brace after them closes it.
        debug_appendf(entries,
                "%s{\"seq\":%llu,\"frame\":%u,\"cycle\":%llu,\"reps\":%u,\"kind\":\"%s\",\"cur_tcb\":\"0x%08X\","
                "\"pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"epc\":\"0x%08X\",\"state\":\"0x%08X\","
                "\"target\":\"0x%08X\"",
                emitted ? "," : "", static_cast<ull>(e.seq), e.frame, static_cast<ull>(e.cycle), reps,
                parity_kind_str(e.kind), e.cur_tcb, e.pc, e.ra, e.sp, e.epc, e.state, e.target);
        words("w", e.w);
        words("wwpc", e.wwpc);
        // These are 64-bit cycle values printed as decimal numbers, so the helper for 32-bit hex
        // words does not fit.
        entries += ",\"wwcy\":[";
        for (int k = 0; k < 6; ++k)
            debug_appendf(entries, "%s%llu", k ? "," : "", static_cast<ull>(e.wwcy[k]));
        entries += "]";
        words("wwf", e.wwf);
        words("wwt", e.wwt);
        entries += "}";
        ++emitted;
    }
    std::string out;
    // "count" is the number of records fetched, before folding and before the size limit.
    // "emitted" at the end is the number of objects written.
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"armed\":%d,\"frozen\":%d,\"count\":%u,\"entries\":[", id,
            static_cast<ull>(parity_trace_total()), parity_trace_is_armed(), parity_trace_is_frozen(), n);
    out += entries;
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_devtrace_ctl(int id, const char* request)
{
    // The same order as in cmd_parity_ctl: reset first, then arm, so both can be sent in one
    // request.
    if (json_get_int(request, "reset", 0) != 0)
        device_trace_reset();
    const int arm = json_get_int(request, "arm", -1);
    if (arm == 0 || arm == 1)
        device_trace_arm(arm);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"total\":%llu}", id, device_trace_is_armed(),
                          static_cast<ull>(device_trace_total()));
}

void cmd_devtrace_dump(int id, const char* request)
{
    const int count = clamp(json_get_int(request, "count", 65536), 1, 1048576);
    // The defaults span the whole cycle range. The results of the two calls below can be ignored,
    // because u64_field leaves its output alone when the field is absent or not a number.
    u64 lo = 0, hi = ~0ull;
    u64_field(request, "cyc_lo", &lo);
    u64_field(request, "cyc_hi", &hi);
    const int src = json_get_int(request, "src", -1);
    std::vector<DeviceTraceEntry> rec(static_cast<size_t>(count));
    const u32 n = device_trace_get(rec.data(), static_cast<u32>(count));
    constexpr size_t kCap = 12u << 20;
    std::string entries;
    int emitted = 0;
    // The size is tested before each entry, so the text can pass the limit by one entry at most.
    for (u32 i = 0; i < n && entries.size() < kCap; ++i) {
        const DeviceTraceEntry& e = rec[i];
        // The cycle range includes cyc_lo and excludes cyc_hi, and a negative src accepts every
        // source. The filter runs on records already fetched, so "count" limits what is searched
        // and a narrow filter can return little.
        if (e.cycle < lo || e.cycle >= hi || (src >= 0 && e.source != static_cast<u32>(src)))
            continue;
        debug_appendf(entries, "%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"srcn\":%u,\"src\":\"%s\",\"detail\":\"0x%08X\"}",
                emitted ? "," : "", static_cast<ull>(e.seq), static_cast<ull>(e.cycle), e.frame, e.source,
                device_source_str(e.source), e.detail);
        ++emitted;
    }
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"armed\":%d,\"count\":%u,\"events\":[", id,
            static_cast<ull>(device_trace_total()), device_trace_is_armed(), n);
    out += entries;
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

// ---- Event ring ----

void cmd_event_ring_clear(int id, const char*)
{
    event_ring_clear();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"cleared\":true}", id);
}

void cmd_event_ring_tail(int id, const char* request)
{
    const int n = clamp(json_get_int(request, "n", 64), 1, 4000);
    // 256 bytes for each event and two more shares on top: for the default of 64 events this makes
    // 66 * 256 = 16896 bytes.
    const size_t size = static_cast<size_t>(n + 2) * 256;
    char* ring = static_cast<char*>(std::malloc(size));
    if (ring == nullptr)
        return debug_reply_error(id, "alloc failed");
    ring[0] = '\0';
    event_ring_dump_json(ring, size, n);
    // The dump is itself JSON, so it goes in without quotes or escaping. The buffer is needed
    // until this call returns and is freed right after it.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"ring\":%s}", id, ring);
    std::free(ring);
}

void cmd_event_ring_dump(int id, const char* request)
{
    char name[256];
    // The path is optional here and falls back to a fixed name. That name goes through the same
    // check as one from the client.
    if (json_get_str(request, "path", name, sizeof name) == nullptr)
        std::snprintf(name, sizeof name, "event_ring.json");
    std::string path;
    if (!output_file(id, name, &path, false))
        return;
    const int entries = event_ring_dump_file(path.c_str());
    // Only a negative result is a failure. An empty ring that was written properly gives 0 entries
    // and an ok reply.
    if (entries < 0)
        return debug_reply_error(id, "event_ring file open failed");
    char escaped[1024];
    json_escape_string(escaped, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}", id, escaped, entries);
}

// ---- Audio trace and latency ring ----

void cmd_audio_events(int id, const char* request)
{
    const int count = clamp(json_get_int(request, "count", 256), 1, 8192);
    std::vector<AudioEvent> ev(static_cast<size_t>(count));
    const u32 n = audio_trace_events_get(ev.data(), static_cast<u32>(count));
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%u,\"events\":[", id,
            static_cast<ull>(audio_trace_events_total()), n);
    // The list holds the n events that were returned, which may be fewer than the count requested.
    // The vector is sized for the full request.
    for (u32 i = 0; i < n; ++i)
        debug_appendf(out, "%s{\"seq\":%llu,\"smp\":%llu,\"frame\":%u,\"kind\":\"%s\",\"a\":\"0x%X\",\"b\":\"0x%X\"}",
                i ? "," : "", static_cast<ull>(ev[i].seq), static_cast<ull>(ev[i].smp), ev[i].frame,
                audio_kind_name(ev[i].kind), static_cast<u32>(ev[i].a), ev[i].b);
    out += "]}";
    debug_server_send_line(out.c_str());
}

void cmd_audio_wav(int id, const char* request)
{
    char name[512];
    // Unlike cmd_event_ring_dump this command has no default name, so a missing path is an error.
    if (json_get_str(request, "path", name, sizeof name) == nullptr)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"err\":\"missing path\"}", id);
    std::string path;
    if (!output_file(id, name, &path, true))
        return;
    const int tap = json_get_int(request, "tap", 0);
    // The presets -1 and 0 stand for "not given" and are handed on as they are, so
    // audio_trace_dump_wav decides what part of the tap they select.
    long long start = -1;
    i64_field(request, "start", &start);
    u64 count = 0;
    u64_field(request, "count", &count);
    const int64_t frames = audio_trace_dump_wav(tap, path.c_str(), start, count);
    // Every failure arrives as a negative number, so the error text names the possible causes
    // together.
    if (frames < 0)
        return debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"err\":\"dump failed (bad tap/path or empty ring)\"}",
                                     id);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"tap\":%d,\"frames\":%lld,\"rate\":%d,\"tap_total\":%llu}", id, tap,
                          static_cast<long long>(frames), audio_trace_tap_rate(tap),
                          static_cast<ull>(audio_trace_tap_total(tap)));
}

void cmd_audio_stats(int id, const char*)
{
    AudioTraceStats st{};
    audio_trace_get_stats(&st);
    // The order must match the tap indices used by the statistics and by audio_trace_tap_rate,
    // since the names are paired with them by position alone.
    static const char* const kTaps[3] = {"spu_out", "cd_in", "host"};
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"taps\":[", id);
    for (int t = 0; t < 3; ++t)
        debug_appendf(out, "%s{\"name\":\"%s\",\"frames\":%llu,\"nonzero\":%llu,\"audible\":%llu,\"peak\":%d,\"rate\":%d}",
                t ? "," : "", kTaps[t], static_cast<ull>(st.taps[t].frames), static_cast<ull>(st.taps[t].nonzero),
                static_cast<ull>(st.taps[t].loud), st.taps[t].peak, audio_trace_tap_rate(t));
    // Closes the list of taps and ends with a comma, because the "out" object must follow.
    debug_appendf(out,
            "],\"pump_calls\":%llu,\"pump_skips\":%llu,\"underruns\":%llu,\"queue_hiwater\":%u,\"queue_lowater\":%u,"
            "\"mutes\":%llu,\"unmutes\":%llu,\"events_total\":%llu,",
            static_cast<ull>(st.pump_calls), static_cast<ull>(st.pump_skips), static_cast<ull>(st.underruns),
            st.queue_hiwater, st.queue_lowater, static_cast<ull>(st.mutes), static_cast<ull>(st.unmutes),
            static_cast<ull>(st.events));
    // The audio output belongs to the frontend; without it the output reads as inactive.
    double fill = 0, target = 0, correction = 0;
    u64 underruns = 0, overflows = 0;
    i32 legacy = 0, host_rate = 0;
    // The null test comes first, so the hook is called only when one is installed. Otherwise the
    // presets remain, and the reply shows an inactive output with host rate 0 and the mode text
    // "bridge-pull".
    const int active = g_diag_hooks.audio_out_stats != nullptr &&
                       g_diag_hooks.audio_out_stats(&fill, &target, &underruns, &overflows, &correction, &legacy,
                                                    &host_rate);
    // The two closing braces end the "out" object and the whole reply.
    debug_appendf(out,
            "\"out\":{\"active\":%d,\"mode\":\"%s\",\"host_rate\":%d,\"fill_ms\":%.1f,\"target_ms\":%.1f,"
            "\"underruns\":%llu,\"overflow_drops\":%llu,\"correction\":%.5f}}",
            active ? 1 : 0, legacy ? "legacy-push" : "bridge-pull", host_rate, fill, target,
            static_cast<ull>(underruns), static_cast<ull>(overflows), correction);
    debug_server_send_line(out.c_str());
}

void cmd_latency(int id, const char* request)
{
    // These numbers are not limited here but passed on as the client gave them. The fixed buffer
    // sizes bound the text instead.
    const int window = json_get_int(request, "window", 240);
    const int raw = json_get_int(request, "raw", 0);
    const int count = json_get_int(request, "count", 120);
    char summary[2048];
    summary[0] = '\0';
    latency_ring_summary_json(summary, sizeof summary, window);
    std::string out;
    // An empty summary is replaced by the word null, so that the member still has a valid JSON
    // value.
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"summary\":%s", id, summary[0] ? summary : "null");
    if (raw != 0) {
        // The string serves as a plain 16384-byte buffer. It is appended through c_str(), which
        // stops at the terminator, so the unused zero bytes do not end up in the reply.
        std::string frames(16384, '\0');
        frames[0] = '\0';
        latency_ring_dump_json(frames.data(), frames.size(), count);
        out += ",\"frames\":";
        out += frames[0] ? frames.c_str() : "null";
    }
    out += "}";
    debug_server_send_line(out.c_str());
}

// ---- Memory-card records ----

void cmd_card_read_summary(int id, const char*)
{
    // The pointer is set to the recorder's own storage. Nothing is copied, and this function must
    // not free it.
    const CardReadSummary* rec = nullptr;
    const u32 n = card_read_summary_get(&rec);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"count\":%u,\"cap\":32,\"entries\":[", id, n);
    // The text limit can end the list before n records are written, while "count" in the header
    // still gives n.
    for (u32 i = 0; i < n && out.size() < 15872; ++i) {
        const CardReadSummary& e = rec[i];
        // Room for 16 bytes as two digits each, plus the terminator.
        char peek[33];
        // Each write covers two digits and a terminator, and the next one starts on that
        // terminator. Only the last one remains, which ends the string after 32 digits.
        for (int k = 0; k < 16; ++k)
            std::snprintf(peek + 2 * k, 3, "%02X", e.data[k]);
        debug_appendf(out,
                "%s{\"seq\":%llu,\"cyc\":%llu,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":%u,\"checksum\":\"0x%02X\","
                "\"data_idx\":%u,\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"dest_ram\":\"0x%08X\","
                "\"data_peek\":\"%s\"}",
                i ? "," : "", static_cast<ull>(e.seq), static_cast<ull>(e.cyc), e.slot, e.cmd, e.sector, e.checksum,
                e.data_idx, e.current_func, e.last_store_pc, e.dest_ram, peek);
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

void cmd_card_read_summary_reset(int id, const char*)
{
    card_read_summary_reset();
    debug_reply_ok(id);
}

void cmd_card_data_writes(int id, const char* request)
{
    const int count = clamp(json_get_int(request, "count", 256), 1, 4096);
    const CardDataWrite* ring = nullptr;
    u64 total = 0;
    u32 head = 0;
    const u32 avail = card_data_writes_get(&ring, &total, &head);
    // Never more than the ring has available, so the loop below starts at a record that still
    // exists.
    const u32 n = std::min<u32>(static_cast<u32>(count), avail);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total_seq\":%llu,\"avail\":%u,\"count\":%u,\"entries\":[", id,
            static_cast<ull>(total), avail, n);
    // Walks the newest n writes from old to new. The sequence number gives the slot by modulo, so
    // the ring size need not be a power of two here. The loop also ends once the text reaches
    // 65024 characters, although "count" was written beforehand.
    for (u64 q = total - n; q < total && out.size() < 65024; ++q) {
        const CardDataWrite& e = ring[q % kCardDataWrites];
        debug_appendf(out,
                "%s{\"seq\":%llu,\"cyc\":%llu,\"addr\":\"0x%08X\",\"value\":\"0x%08X\",\"width\":%u,\"mc_state\":%u,"
                "\"mc_idx\":%u,\"slot\":%u,\"store_pc\":\"0x%08X\",\"func\":\"0x%08X\"}",
                q == total - n ? "" : ",", static_cast<ull>(e.seq), static_cast<ull>(e.cyc), e.addr, e.value,
                e.width, e.mc_state, e.mc_idx, e.slot, e.store_pc, e.func);
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

void cmd_card_data_writes_reset(int id, const char*)
{
    card_data_writes_reset();
    debug_reply_ok(id);
}

void cmd_starv_ring(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"returned\":0,\"entries\":[]}", id);
}

// ---- Progress snapshot ----

void cmd_freeze_check(int id, const char* request)
{
    // Gathers the counters of several subsystems into one flat object, together with a histogram
    // of the functions entered in the last "window" entries. It is meant to be read twice and
    // compared: counters that stand still show which part has stopped.
    const int window = clamp(json_get_int(request, "window", 256), 1, 65536);
    u64 total_checks = 0, cooldown = 0, entries = 0, reentry = 0;
    u32 dispatch = 0, in_exc = 0;
    psx_get_freeze_diag(&total_checks, &dispatch, &in_exc, &cooldown, &entries, &reentry);
    int sio_pending = 0, sio_countdown = 0, sio_stat = 0, sio_ctrl = 0, sio_card = 0;
    sio_get_freeze_diag(&sio_pending, &sio_countdown, &sio_stat, &sio_ctrl, &sio_card);
    const SioIrqRecord* irq_ring = nullptr;
    u32 irq_index = 0;
    const u32 sio_irq_total = sio_get_irq_ring(&irq_ring, &irq_index);
    // A histogram of the functions entered most recently (the function-entry ring).
    const u64 fn_entry_total = debug_fn_entry_total();
    const FnEntryRecord* ring = debug_fn_entry_ring();
    // The array is not initialised. Only the first "used" slots hold data, and every loop over it
    // must stop there, except the search for the lowest count, which runs when all 16 are filled.
    struct Slot {
        u32 func;
        u32 count;
    } slots[16];
    int used = 0;
    u32 recent_min = 0, recent_max = 0, recent_total = 0;
    if (ring != nullptr) {
        // The smallest of the request, the entries recorded so far and the ring size, so that the
        // subtraction cannot wrap and no overwritten entry is read twice.
        const u64 n = std::min<u64>({static_cast<u64>(window), fn_entry_total, kFnRingEntries});
        for (u64 q = fn_entry_total - n; q < fn_entry_total; ++q) {
            // As with the function trace, the mask requires the ring size to be a power of two.
            const u32 f = ring[q & (kFnRingEntries - 1)].func;
            // The first entry sets both bounds directly. Starting the minimum from its preset 0
            // would keep it at 0 forever.
            recent_min = recent_total == 0 ? f : std::min(recent_min, f);
            recent_max = recent_total == 0 ? f : std::max(recent_max, f);
            ++recent_total;
            int hit = -1;
            for (int k = 0; k < used; ++k)
                if (slots[k].func == f)
                    hit = k;
            if (hit >= 0) {
                ++slots[hit].count;
            } else if (used < 16) {
                slots[used++] = Slot{f, 1};
            } else {
                // With all 16 slots taken, a new function may replace the least counted one, but
                // only if that was seen once. Counts of 2 or more stay. The histogram is thus
                // approximate: a function that was displaced and returns starts again at 1, and
                // one that finds no such slot is not listed, though it still counts in
                // recent_total.
                int low = 0;
                for (int k = 1; k < 16; ++k)
                    if (slots[k].count < slots[low].count)
                        low = k;
                if (slots[low].count <= 1)
                    slots[low] = Slot{f, 1};
            }
        }
        // Highest count first. The stable sort keeps functions with equal counts in slot order, so
        // equal input gives an equal reply.
        std::stable_sort(slots, slots + used, [](const Slot& a, const Slot& b) { return a.count > b.count; });
    }
    std::string out;
    // The reply is built in pieces, each ending with a comma because another member follows. A
    // piece added or moved must keep that pattern.
    debug_appendf(out,
            "{\"id\":%d,\"ok\":true,\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"total_checks\":%llu,"
            "\"dispatch_count\":%u,\"in_exception\":%u,\"post_exception_cooldown\":%llu,\"exception_entries\":%llu,"
            "\"exception_reentry_blocks\":%llu,",
            id, g_debug_current_func_addr, g_debug_last_store_pc, static_cast<ull>(total_checks), dispatch, in_exc,
            static_cast<ull>(cooldown), static_cast<ull>(entries), static_cast<ull>(reentry));
    debug_appendf(out,
            "\"sio_irq_pending\":%d,\"sio_irq_countdown\":%d,\"sio_stat\":\"0x%08X\",\"sio_ctrl\":\"0x%08X\","
            "\"sio_card_active\":%d,\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",",
            sio_pending, sio_countdown, static_cast<u32>(sio_stat), static_cast<u32>(sio_ctrl), sio_card, i_stat,
            i_mask);
    // async_rfe_resume_pc, async_rfe_set and reach_async are written as the constant 0. The other
    // values in this piece are live.
    debug_appendf(out,
            "\"async_rfe_resume_pc\":\"0x%08X\",\"dirty_safe_resume_pc\":\"0x%08X\",\"async_rfe_set\":%d,"
            "\"async_rfe_fire\":%llu,\"reach_dirty\":%llu,\"reach_traps\":%llu,\"reach_async\":%llu,",
            0u, g_dirty_safe_resume_pc, 0, static_cast<ull>(g_async_rfe_fire_count),
            static_cast<ull>(g_sentinel_reach_dirty), static_cast<ull>(g_sentinel_reach_traps), 0ull);
    // "dirty_ram_aborts" carries the counter of unsupported instructions met in the middle of a
    // block, as the variable behind it is named.
    debug_appendf(out,
            "\"dirty_ram_blocks\":%llu,\"dirty_ram_insns\":%llu,\"dirty_ram_aborts\":%llu,"
            "\"dirty_ram_guard_yields\":%llu,",
            static_cast<ull>(g_dirty_ram_blocks_run), static_cast<ull>(g_dirty_ram_insns_run),
            static_cast<ull>(g_dirty_ram_unsupported_midblock), static_cast<ull>(g_dirty_ram_guard_yields));
    debug_appendf(out,
            "\"slice_fired\":%llu,\"slice_irq_taken\":%llu,\"slice_block\":\"0x%08X\",\"slice_first_pc\":\"0x%08X\","
            "\"slice_first_insn\":\"0x%08X\",\"slice_committed\":\"0x%08X\",\"slice_istat\":\"0x%08X\","
            "\"slice_imask\":\"0x%08X\",\"slice_sr\":\"0x%08X\",\"slice_entry_deliverable\":%llu,",
            static_cast<ull>(g_slice_fired), static_cast<ull>(g_slice_irq_taken), g_slice_last_block,
            g_slice_last_first_pc, g_slice_last_first_insn, g_slice_last_committed, g_slice_last_istat,
            g_slice_last_imask, g_slice_last_sr, static_cast<ull>(g_slice_entry_deliverable));
    // "paused", "step_count" and "run_to" are fixed zeros inside the format text and have no
    // arguments. The window shown is the limited one, which can differ from the request.
    debug_appendf(out,
            "\"fn_entry_total\":%llu,\"sio_irq_total\":%u,\"sio_byte_seq\":%u,\"mc_max_state\":%u,\"mc_aborts\":%u,"
            "\"mc_read_done\":%u,\"tx_writes\":%u,\"psx_cycle_count\":%llu,\"frame_count\":%llu,\"paused\":0,"
            "\"step_count\":0,\"run_to\":0,\"client_connected\":%d,\"window\":%d,",
            static_cast<ull>(fn_entry_total), sio_irq_total, sio_get_seq(), sio_get_mc_max_state(),
            sio_get_mc_abort_count(), sio_get_mc_read_done(), sio_get_tx_writes(), static_cast<ull>(psx_cycle_count),
            static_cast<ull>(s_frame_count), debug_server_is_connected(), window);
    // The minimum, maximum and total describe the histogram window. All three are 0 when there was
    // no ring or no entry, so recent_total tells an empty window from a real address 0.
    debug_appendf(out,
            "\"recent_func_min\":\"0x%08X\",\"recent_func_max\":\"0x%08X\",\"recent_total\":%u,"
            "\"pczero_count\":%llu,\"pczero_addr\":\"0x%08X\",\"pczero_ra\":\"0x%08X\",\"pczero_in_exc\":%u,"
            "\"pczero_async_rfe\":%u,\"pczero_dirty_safe\":\"0x%08X\",",
            recent_min, recent_max, recent_total, static_cast<ull>(g_pczero_count), g_pczero_addr, g_pczero_ra, g_pczero_in_exc, 0u,
            g_pczero_dirty_safe);
    // The four nestgate values are constant zeros. This piece also opens the "hist" array, which
    // the loop below fills.
    debug_appendf(out, "\"nestgate_depth\":%d,\"nestgate_rfepend\":%d,\"nestgate_escreason\":%d,\"nestgate_iec\":%d,\"hist\":[",
            0, 0, 0, 0);
    // The limit applies to the whole reply so far, the counters above included. If it is passed,
    // the remaining slots, which have the lowest counts, are left out and the array is still
    // closed.
    for (int k = 0; k < used && out.size() <= 8128; ++k)
        debug_appendf(out, "%s{\"func\":\"0x%08X\",\"count\":%u}", k ? "," : "", slots[k].func, slots[k].count);
    out += "]}";
    debug_server_send_line(out.c_str());
}

} // namespace dbgcmd
