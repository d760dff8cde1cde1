// Small watches for chasing one corrupted value: the interpreter's call/return window, the
// return-address load watch, the s3 smear watch, byte watchpoints, the ring of writes to
// the fixed watched word, and the interpreter's cross-call probe.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/exec_probes.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_frame_record.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/debug_server/debug_watches.h"
#include "runtime/guest_code/exec_probe_hooks.h"

namespace {

using ull = unsigned long long;

// The value watches: no recorder in this program, so their snapshots stay invalid.
u32 s_ra_load_watch = 0;
// gpr is indexed by MIPS register number, the same order as the name table in cmd_ra_load_watch,
// so gpr[0] is reported as zero and gpr[31] as ra.
struct RaLoadSnap {
    u32 valid, load_pc, insn, before_ra, src_addr;
    u32 gpr[32];
};
RaLoadSnap s_ra_snap;
// The window counts as armed while lo < hi, so the zero start values read as disarmed.
u32 s_s3_lo = 0, s_s3_hi = 0, s_s3_excl = 0;
struct S3Snap {
    u32 valid, pc, insn, s3_old, s3_new, call_target, frame;
};
S3Snap s_s3_snap;

// A slot is free when active is 0. last holds the byte as it stood when the slot was set or when
// its latest change was queued, which makes it the "old" value of the next event.
struct Watchpoint {
    u32 addr;
    u8 last;
    i32 active;
};
// The table's size is repeated as the loop bound and in the error text of cmd_watch, so the three
// have to change together.
Watchpoint s_watchpoints[8];


} // namespace

// All-zero slots are free slots, because active 0 is what cmd_watch looks for.
void debug_watches_start()
{
    std::memset(s_watchpoints, 0, sizeof s_watchpoints);
}

// Compares each active byte with its last value, so only the net change between two scans is seen:
// a byte that goes 0x10, 0x20, 0x10 between them raises nothing. The quiet check leaves last
// untouched, so the first scan after a quiet stretch reports one event whose old value dates from
// before it.
int debug_server_check_watchpoints()
{
    if (debug_server_fmv_quiet())
        return 0;
    int changed = 0;
    for (Watchpoint& w : s_watchpoints) {
        if (!w.active)
            continue;
        const u8 now = static_cast<u8>(psx_read_byte(w.addr));
        if (now == w.last)
            continue;
        // The longest line is 97 characters, with a 20-digit frame number, so 160 leaves room if a
        // short field is added.
        char line[160];
        std::snprintf(line, sizeof line,
                      "{\"event\":\"watchpoint\",\"addr\":\"0x%08X\",\"old\":\"0x%02X\",\"new\":\"0x%02X\",\"frame\":%llu}",
                      w.addr, w.last, now, static_cast<ull>(s_frame_count));
        // Without a running server no one would hear of it: the byte is not taken as seen.
        if (!debug_server_push_event(line))
            return changed;
        // Updated only after the push succeeded. When it fails the scan ends early, and this slot
        // and the ones behind it are compared against their old values again next time.
        w.last = now;
        ++changed;
    }
    return changed;
}

namespace dbgcmd {

// One command with four outcomes, tested in this order: disarm, arm with both bounds, refuse a
// lone nonzero lo, and otherwise dump the ring. A request with only hi falls through to the dump
// and changes nothing.
void cmd_callret_watch(int id, const char* request)
{
    char text[32];
    bool disarm = false;
    // Either the word "true" or a nonzero number disarms. "1" and "0x1" do; "false" does not,
    // since strtoul finds no digits in it and gives 0.
    if (json_get_str(request, "disarm", text, sizeof text) != nullptr)
        disarm = std::strcmp(text, "true") == 0 || std::strtoul(text, nullptr, 0) != 0;
    u32 lo = 0, hi = 0;
    const bool has_lo = debug_hex_field(request, "lo", &lo);
    const bool has_hi = debug_hex_field(request, "hi", &hi);
    // lo=0 disarms only when hi is absent; with a hi it goes on to the arming branch as a window
    // that starts at address 0.
    if (disarm || (has_lo && !has_hi && lo == 0)) {
        g_callret_lo = 0;
        g_callret_hi = 0;
        g_callret_ring.clear();
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"%s}\n",
                                     id, disarm ? "" : ",\"note\":\"disarmed (legacy lo=0 spelling; prefer disarm=true)\"");
    }
    // The bounds are stored and the ring is cleared even when hi <= lo, so an empty window also
    // drops the earlier window and its entries. The note in the reply tells the client so.
    if (has_lo && has_hi) {
        g_callret_lo = lo;
        g_callret_hi = hi;
        g_callret_ring.clear();
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"armed\":%s%s}\n", id, lo,
                                     hi, callret_armed() ? "true" : "false",
                                     hi <= lo ? ",\"note\":\"empty window (hi <= lo) - NOT recording\"" : "");
    }
    // Only a nonzero lo without hi gets here. It is refused instead of being answered with a dump,
    // so that the client does not take a listing for a successful arm.
    if (has_lo)
        return debug_server_send_fmt(
            "{\"id\":%d,\"ok\":false,\"error\":\"lo without hi\",\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\","
            "\"note\":\"pass BOTH lo and hi (hi > lo) to arm, or disarm=true to stop; window left unchanged\"}\n",
            id, callret_armed() ? "true" : "false", g_callret_lo, g_callret_hi);
    // Sequence numbers run from 0, so the entries still held are total - n to total - 1.
    const u64 total = g_callret_ring.sequence();
    const u64 n = std::min<u64>(total, kCallretRingEntries);
    // A text limit that grows with the entry count. The loop wants 600 characters left before it
    // adds an entry, and as it walks from oldest to newest, a cut loses the newest ones. With n =
    // 1 the limit is 1024, which still lets the single entry through after the header.
    const size_t cap = (n + 1) * 512;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"total\":%llu,\"entries\":[", id,
            callret_armed() ? "true" : "false", g_callret_lo, g_callret_hi, static_cast<ull>(total));
    // The comma depends on what was really written and not on q, because entries the ring no
    // longer returns are skipped.
    bool first = true;
    for (u64 q = total - n; q < total && out.size() + 600 < cap; ++q) {
        const CallretEntry* e = g_callret_ring.at(q);
        if (e == nullptr)
            continue;
        debug_appendf(out,
                "%s{\"cyc\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"tgt\":\"0x%08X\",\"path\":%u,\"sp_b\":\"0x%08X\",\"ra_b\":\"0x%08X\","
                "\"s0_b\":\"0x%08X\",\"s3_b\":\"0x%08X\",\"pc_a\":\"0x%08X\",\"ra_a\":\"0x%08X\",\"sp_a\":\"0x%08X\","
                "\"s0_a\":\"0x%08X\",\"s3_a\":\"0x%08X\",\"v0_a\":\"0x%08X\",\"bail\":%u,\"rfe\":%u,\"esc\":%u,\"in_exc\":%u,"
                "\"dstatic\":%u,\"dblocks\":%u,\"dexc\":%u,\"last_func\":\"0x%08X\"}",
                first ? "" : ",", static_cast<ull>(e->cycle), e->frame, e->pc, e->target, e->outcome, e->sp, e->ra,
                e->r16, e->r19, e->end_pc, e->end_ra, e->end_sp, e->end_r16, e->end_r19, e->end_r2, e->bail,
                e->escape_pending, e->escape_reason, e->in_handler, e->static_dispatches_delta, e->interp_runs_delta,
                e->freeze_watch_delta, e->current_function);
        first = false;
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

// Without a value this only reports. Setting a value clears just the valid flag and leaves the
// other snapshot fields as they were, so a client has to look at valid before it reads them.
void cmd_ra_load_watch(int id, const char* request)
{
    u32 value = 0;
    if (debug_hex_field(request, "value", &value)) {
        s_ra_load_watch = value;
        s_ra_snap.valid = 0;
    }
    static const char* const kRegs[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                          "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                          "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    std::string out;
    debug_appendf(out,
            "{\"id\":%d,\"ok\":true,\"watch\":\"0x%08X\",\"valid\":%u,\"load_pc\":\"0x%08X\",\"insn\":\"0x%08X\","
            "\"before_ra\":\"0x%08X\",\"src_addr\":\"0x%08X\",\"regs\":{",
            id, s_ra_load_watch, s_ra_snap.valid, s_ra_snap.load_pc, s_ra_snap.insn, s_ra_snap.before_ra,
            s_ra_snap.src_addr);
    for (int r = 0; r < 32; ++r)
        debug_appendf(out, "%s\"%s\":\"0x%08X\"", r ? "," : "", kRegs[r], s_ra_snap.gpr[r]);
    out += "}}\n";
    debug_server_send_line(out.c_str());
}

// lo is the field that makes this a change: hi or excl sent without it are ignored and the current
// state is reported.
void cmd_s3_smear_watch(int id, const char* request)
{
    u32 lo = 0;
    if (debug_hex_field(request, "lo", &lo)) {
        s_s3_lo = lo;
        // Cleared before the optional fields are read, so nothing of the previous window survives.
        // A request with lo=0x100 alone ends with hi = 0, which reads as disarmed.
        s_s3_hi = 0;
        s_s3_excl = 0;
        debug_hex_field(request, "hi", &s_s3_hi);
        debug_hex_field(request, "excl", &s_s3_excl);
        s_s3_snap.valid = 0;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"excl\":\"0x%08X\","
                          "\"valid\":%u,\"pc\":\"0x%08X\",\"insn\":\"0x%08X\",\"s3_old\":\"0x%08X\",\"s3_new\":\"0x%08X\","
                          "\"call_target\":\"0x%08X\",\"frame\":%u}\n",
                          id, s_s3_lo < s_s3_hi ? "true" : "false", s_s3_lo, s_s3_hi, s_s3_excl, s_s3_snap.valid,
                          s_s3_snap.pc, s_s3_snap.insn, s_s3_snap.s3_old, s_s3_snap.s3_new, s_s3_snap.call_target,
                          s_s3_snap.frame);
}

// Takes the first free slot without looking for the address in the others, so watching one address
// twice uses two slots and gives two events for each change.
void cmd_watch(int id, const char* request)
{
    u32 addr = 0;
    if (!debug_hex_field(request, "addr", &addr))
        return debug_reply_error(id, "missing addr");
    for (int i = 0; i < 8; ++i) {
        if (s_watchpoints[i].active)
            continue;
        // last is seeded with the byte's present value, so setting the watch raises no event by
        // itself.
        s_watchpoints[i] = Watchpoint{addr, static_cast<u8>(psx_read_byte(addr)), 1};
        return debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%08X\"}", id, i, addr);
    }
    debug_reply_error(id, "all watchpoint slots full (max 8)");
}

void cmd_unwatch(int id, const char* request)
{
    u32 addr = 0;
    if (!debug_hex_field(request, "addr", &addr))
        return debug_reply_error(id, "missing addr");
    for (Watchpoint& w : s_watchpoints) {
        // The address must be spelled as it was for cmd_watch, since neither command masks it:
        // 0x80001000 does not match a watch on 0x00001000. Only the first match is freed.
        if (w.active && w.addr == addr) {
            w.active = 0;
            return debug_reply_ok(id);
        }
    }
    debug_reply_error(id, "watchpoint not found");
}

void cmd_d44_ring(int id, const char*)
{
    const u64 total = g_d44_ring.sequence();
    const u64 n = std::min<u64>(total, kD44RingEntries);
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, static_cast<ull>(total));
    bool first = true;
    // The size is tested before an entry is added, so the text can pass 7936 by one entry. The
    // walk starts at the oldest entry, so a cut drops the newest.
    for (u64 q = total - n; q < total && out.size() < 7936; ++q) {
        const D44RingEntry* e = g_d44_ring.at(q);
        if (e == nullptr)
            continue;
        debug_appendf(out,
                "%s{\"seq\":%llu,\"frame\":%u,\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"store_pc\":\"0x%08X\",\"dma_depth\":%d,"
                "\"dma_ch\":%d,\"dma_madr\":\"0x%08X\",\"dma_bcr\":\"0x%08X\"}",
                first ? "" : ",", static_cast<ull>(e->seq), e->frame, e->previous, e->value, e->store_pc,
                static_cast<i32>(e->dma_exec_depth), static_cast<i32>(e->dma_ch), e->dma_madr, e->dma_bcr);
        first = false;
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

// A field left out is passed on as 0. The reply prints the probe's own globals after the call, so
// it shows the settings in force and not merely the request.
void cmd_xprobe_arm(int id, const char* request)
{
    const i32 frame_trip = json_get_int(request, "frame_trip", 0);
    const i32 stk_kb = json_get_int(request, "stk_kb", 0);
    const i32 warmup = json_get_int(request, "warmup", 0);
    dirty_ram_xprobe_arm(frame_trip, stk_kb, warmup);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame_trip\":%d,\"stk_kb\":%d,\"warmup\":%d}", id, g_xprobe_frame_trip,
                          g_xprobe_stk_kb, g_xprobe_warmup);
}

// Without targets the set stays as it is and is only listed. The list is read back from the probe,
// so it shows what was accepted.
void cmd_xprobe_watch(int id, const char* request)
{
    char targets[512];
    if (json_get_str(request, "targets", targets, sizeof targets) != nullptr)
        dirty_ram_xprobe_watch_set(targets);
    const int count = dirty_ram_xprobe_watch_count();
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"count\":%d,\"watching\":[", id, count);
    for (int i = 0; i < count; ++i) {
        u32 pc = 0;
        dirty_ram_xprobe_watch_get(i, &pc);
        debug_appendf(out, "%s\"0x%08X\"", i ? "," : "", pc);
    }
    out += "]";
    if (count == 0)
        out += ",\"note\":\"no targets watched - the xprobe watched dump will be empty regardless of what the game calls; "
               "pass targets=0x... to watch\"";
    out += "}";
    debug_server_send_line(out.c_str());
}

void cmd_xprobe(int id, const char*)
{
    // The zero fill ends the text wherever the writer stops, and a buffer whose first byte is
    // still zero is reported as a JSON null, which keeps the reply valid.
    std::string text(56000, '\0');
    dirty_ram_xprobe_json(text.data(), text.size());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"xprobe\":%s}", id, text[0] ? text.c_str() : "null");
}

} // namespace dbgcmd
