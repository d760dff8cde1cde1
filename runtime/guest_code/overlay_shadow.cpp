// Proving native overlay code equivalent to the interpreter, and the loader's diagnostic
// records.
//
// A shadow comparison runs a candidate's guest code in the interpreter while the bus
// records every access, then runs the native function from the same CPU state with the
// recorded accesses answering its reads and checking its writes (and the clock, the
// instruction cache and the GTE side effects replayed), and compares the two contexts
// field by field. The interpreter's result always stands. A candidate that differs once
// never runs natively again; one that matched 32 times runs natively from then on.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_loader_internal.h"
#include "runtime/platform/diag_ring.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_files.h"

namespace overlay_detail {

// Appends formatted text and keeps the buffer terminated. A text that does not fit is cut and
// length_ set to capacity_ - 1, which makes later calls return at once: with capacity 10 and
// length 7, a text of 5 leaves 2 characters and length 9.
void JsonOut::add(const char* fmt, ...)
{
    if (capacity_ == 0 || length_ + 1 >= capacity_)
        return;
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(text_ + length_, capacity_ - length_, fmt, args);
    va_end(args);
    if (n < 0)
        return;
    length_ = static_cast<size_t>(n) < capacity_ - length_ ? length_ + static_cast<size_t>(n) : capacity_ - 1;
}

namespace {

// Limits on stored records only; s_divergences goes on counting. The cap per entry keeps one
// function from filling the list.
constexpr int kDivergenceCap = 512;
constexpr int kDivergencesPerEntry = 16;
constexpr int kContinuationCap = 8192;
// A FingerprintRecord takes 304 bytes with the usual alignment, so a full ring holds 19 MiB.
constexpr int kFpEntries = 65536;
// 32 general registers, then hi and lo.
constexpr int kRegWords = 34;

// Divergence kinds.
enum : i32 {
    // These numbers go out as "kind" in the dump, so renumbering changes what its readers see. 0
    // is kept free: compare returns it for equal contexts.
    kDivPc = 1,
    kDivGpr = 2,
    kDivHi = 3,
    kDivLo = 4,
    kDivCop0 = 5,
    kDivCop2Data = 6,
    kDivCop2Ctrl = 7,
    kDivMuldivReady = 8,
    kDivGteReady = 9,
    kDivCredit = 10,
    kDivCreditReg = 11,
    kDivLastLoad = 12,
    kDivPendingLoad = 13,
    kDivPendingLatency = 14,
    kDivCycles = 15,
    kDivReplay = 16,
    kDivThreadSwitch = 18,
};

// One stored mismatch: the first differing field, both cycle counts, and what ls_shadow_replay_end
// reported. seq is the number of comparisons started by then, not an index into the list.
struct ShadowDivergence {
    u64 seq;
    u32 entry;
    i32 kind;
    i32 index;
    u64 cycles_native;
    u64 cycles_interp;
    u32 trace_ops;
    u32 replay_ops;
    i32 trace_kind;
    u32 trace_pc;
    u32 trace_addr;
    u32 trace_expected;
    u32 trace_actual;
    i32 reg;
    u32 native_value;
    u32 interp_value;
    u8 hi_differs;
    u8 lo_differs;
    i64 ram_off;
    u32 ram_native;
    u32 ram_interp;
};

// General registers, hi and lo of the first divergence since shadow_reset; later ones leave it as
// it is.
struct Detail {
    bool captured = false;
    u32 entry = 0;
    u32 native_gpr[32] = {};
    u32 interp_gpr[32] = {};
    u32 native_hi = 0, native_lo = 0, interp_hi = 0, interp_lo = 0;
};

// Loader and machine settings at entry, put back in two steps by restore_after_native_side and
// restore_saved. There is one static copy, so comparisons must not nest.
struct Saved {
    bool suppress;
    u32 rate_limit;
    bool native_exec;
    i32 phase;
    i32 call_bail;
    u32 current_func;
    u64 irq_calls;
    u64 irq_suppressed;
};

struct NativeCallRecord {
    u32 address;
    u32 crc;
    u32 frame;
    u64 seq;
    u8 returned;
};

struct FingerprintRecord {
    u64 seq;
    u64 cycle;
    u32 address;
    u32 crc_in;
    u32 crc_out;
    u8 native;
    u32 in[kRegWords];
    u32 out[kRegWords];
};

u64 s_comparisons = 0;
u64 s_divergences = 0;
u64 s_skipped_device = 0;
u32 s_escapes = 0;
u32 s_escapes_native = 0;
// The setjmp epoch at which the running comparison began; escape_fixup_impl compares it with the
// epoch of an escape.
u64 s_shadow_epoch = 0;
bool s_sched_bail = false;
Saved s_saved{};
ShadowDivergence s_sdiv[kDivergenceCap];
int s_sdiv_n = 0;
Detail s_detail;

// The native calls, newest last; a record's seq is its ring sequence + 1 (0: empty).
DiagRing<NativeCallRecord, kNativeRingEntries> s_nring;

DiagRing<FingerprintRecord, kFpEntries> s_fp;
// -1 until the first question, then the cached 0 or 1.
i32 s_fp_enabled = -1;

const char* const kRegNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                   "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                   "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

// Anything but RAM, the scratchpad and the BIOS ROM is a device.
bool is_device_address(u32 address)
{
    const u32 p = address & kPhysMask;
    // Tested on the full address, because the masked one could fall into a RAM range.
    if (address >= 0xC0000000u)
        return true;
    return !(p < 0x00800000u || (p >= 0x1F800000u && p < 0x1F800400u) || (p >= 0x1FC00000u && p < 0x1FC80000u));
}

bool trace_touched_device(int entries)
{
    const LsTraceEntry* trace = ls_trace_entries();
    for (int i = 0; i < entries; ++i) {
        if (is_device_address(trace[i].address))
            return true;
    }
    return false;
}

void restore_saved()
{
    g_loader.irq.suppress = s_saved.suppress;
    g_loader.irq.rate_limit = s_saved.rate_limit;
    g_loader.native_exec = s_saved.native_exec;
    g_exec_phase = s_saved.phase;
}

// Puts back counters and flags that lie outside the CPU copy, so the native run leaves no trace in
// them. The skipped path does not call it, as no native code ran there.
void restore_after_native_side()
{
    g_debug_current_func_addr = s_saved.current_func;
    g_loader.irq.calls = s_saved.irq_calls;
    g_loader.irq.suppressed = s_saved.irq_suppressed;
    g_psx_call_bail = s_saved.call_bail;
}

// kind 0 means no difference; index is the register number, or -1 for a field without one.
struct Difference {
    i32 kind = 0;
    i32 index = -1;
    u32 native_value = 0;
    u32 interp_value = 0;
};

// Reports the first difference in a fixed order, so one wrong register hides any later mismatch.
// The cycle values are compared in full but returned as their low 32 bits: two that differ by
// exactly 2^32 look equal in the record, though the kind is set.
Difference compare(const CPUState& n, const CPUState& i, u64 native_cycles, u64 interp_cycles, bool sched_bail)
{
    auto word = [](i32 kind, i32 index, u32 a, u32 b) { return Difference{kind, index, a, b}; };
    if (n.pc != i.pc)
        return word(kDivPc, -1, n.pc, i.pc);
    for (int r = 0; r < 32; ++r) {
        if (n.gpr[r] != i.gpr[r])
            return word(kDivGpr, r, n.gpr[r], i.gpr[r]);
    }
    if (n.hi != i.hi)
        return word(kDivHi, -1, n.hi, i.hi);
    if (n.lo != i.lo)
        return word(kDivLo, -1, n.lo, i.lo);
    for (int r = 0; r < 32; ++r) {
        if (n.cop0[r] != i.cop0[r])
            return word(kDivCop0, r, n.cop0[r], i.cop0[r]);
    }
    for (int r = 0; r < 32; ++r) {
        if (n.cop2_data[r] != i.cop2_data[r])
            return word(kDivCop2Data, r, n.cop2_data[r], i.cop2_data[r]);
    }
    for (int r = 0; r < 32; ++r) {
        if (n.cop2_ctrl[r] != i.cop2_ctrl[r])
            return word(kDivCop2Ctrl, r, n.cop2_ctrl[r], i.cop2_ctrl[r]);
    }
    if (n.muldiv_ready_cycle != i.muldiv_ready_cycle)
        return word(kDivMuldivReady, -1, static_cast<u32>(n.muldiv_ready_cycle), static_cast<u32>(i.muldiv_ready_cycle));
    if (n.gte_ready_cycle != i.gte_ready_cycle)
        return word(kDivGteReady, -1, static_cast<u32>(n.gte_ready_cycle), static_cast<u32>(i.gte_ready_cycle));
    for (int r = 0; r < 33; ++r) {
        if (n.credit[r] != i.credit[r])
            return word(kDivCredit, r, n.credit[r], i.credit[r]);
    }
    if (n.credit_reg != i.credit_reg)
        return word(kDivCreditReg, -1, n.credit_reg, i.credit_reg);
    if (n.last_load_dest != i.last_load_dest)
        return word(kDivLastLoad, -1, n.last_load_dest, i.last_load_dest);
    if (n.pending_load_dest != i.pending_load_dest)
        return word(kDivPendingLoad, -1, n.pending_load_dest, i.pending_load_dest);
    if (n.pending_load_latency != i.pending_load_latency)
        return word(kDivPendingLatency, -1, static_cast<u32>(n.pending_load_latency),
                    static_cast<u32>(i.pending_load_latency));
    if (native_cycles != interp_cycles)
        return word(kDivCycles, -1, static_cast<u32>(native_cycles), static_cast<u32>(interp_cycles));
    // Tested last, so it is the kind only when all else matched; record_divergence acts on
    // s_sched_bail whatever kind was found.
    if (sched_bail)
        return word(kDivThreadSwitch, -1, 1, 0);
    return Difference{};
}

struct Trace {
    u32 ops = 0;
    u32 replay_ops = 0;
    i32 kind = 0;
    u32 pc = 0, address = 0, expected = 0, actual = 0;
};

// Books a failed comparison: it undoes the candidate's passes, may blacklist it, and stores a
// record when the caps allow. It must run while s_sched_bail still belongs to this comparison.
void record_divergence(int ci, const Difference& d, const Trace& t, u64 native_cycles, u64 interp_cycles,
                       const CPUState& native, const CPUState& interp)
{
    OverlayCandidate& c = g_loader.cand[ci];
    ++s_divergences;
    // Passes must come without a divergence between them: 31 of them followed by one divergence
    // count as 0.
    c.diff_passes = 0;
    c.device_touch = 1;
    // A native side that asked for a thread switch is barred at once. valid_count is lowered only
    // for a candidate in state kCandValid; one in another state must not reduce it.
    if (s_sched_bail && c.state != kCandBlacklisted) {
        if (c.state == kCandValid && g_loader.valid_count > 0)
            --g_loader.valid_count;
        c.state = kCandBlacklisted;
        ++g_loader.blacklistings;
        loader_log("blacklist shadow scheduler divergence 0x%08X", c.entry);
    }
    if (!s_detail.captured) {
        s_detail.captured = true;
        s_detail.entry = c.entry;
        std::memcpy(s_detail.native_gpr, native.gpr, sizeof s_detail.native_gpr);
        std::memcpy(s_detail.interp_gpr, interp.gpr, sizeof s_detail.interp_gpr);
        s_detail.native_hi = native.hi;
        s_detail.native_lo = native.lo;
        s_detail.interp_hi = interp.hi;
        s_detail.interp_lo = interp.lo;
    }
    int same_entry = 0;
    for (int k = 0; k < s_sdiv_n; ++k)
        same_entry += s_sdiv[k].entry == c.entry ? 1 : 0;
    if (s_sdiv_n >= kDivergenceCap || same_entry >= kDivergencesPerEntry)
        return;
    ShadowDivergence& r = s_sdiv[s_sdiv_n++];
    r = ShadowDivergence{};
    r.seq = s_comparisons;
    r.entry = c.entry;
    r.kind = d.kind;
    r.index = d.index;
    r.cycles_native = native_cycles;
    r.cycles_interp = interp_cycles;
    r.trace_ops = t.ops;
    r.replay_ops = t.replay_ops;
    r.trace_kind = t.kind;
    r.trace_pc = t.pc;
    r.trace_addr = t.address;
    r.trace_expected = t.expected;
    r.trace_actual = t.actual;
    r.reg = d.kind == kDivGpr ? d.index : -1;
    r.native_value = d.native_value;
    r.interp_value = d.interp_value;
    r.hi_differs = native.hi != interp.hi ? 1 : 0;
    r.lo_differs = native.lo != interp.lo ? 1 : 0;
    // This comparison records no RAM offset; -1 says so, and both RAM words stay 0.
    r.ram_off = -1;
}

// Ends a comparison whose stack frame a jump has left, so that run_shadow_diff never reaches its
// own clean-up. It closes the recorders and replays, whichever had begun, before the saved
// settings return.
void escape_cleanup()
{
    // shadow_cand is set only while the native side runs; an escape from the interpreter's side is
    // not held against the candidate.
    if (g_loader.shadow_cand >= 0) {
        OverlayCandidate& c = g_loader.cand[g_loader.shadow_cand];
        c.diff_passes = 0;
        c.device_touch = 1;
        ++s_escapes_native;
        gte_precision_speculative_end();
    }
    gte_replay_side_effects_end();
    psx_cycle_replay_end();
    psx_icache_shadow_abort();
    ls_shadow_abort();
    ++s_escapes;
    g_loader.in_shadow = false;
    g_loader.shadow_cand = -1;
    restore_after_native_side();
    restore_saved();
}

void flush_and_clear_pending_hook()
{
    // The hook is taken out before it runs, so code it calls finds no hook set and cannot enter it
    // again.
    OverlayFlushFn hook = g_overlay_flush_pending_cycles;
    psx_set_overlay_flush_pending_cycles(nullptr);
    psx_plain_access_watch_keep(kPlainWatchOverlayFlush, g_overlay_flush_pending_cycles != nullptr);
    if (hook != nullptr)
        hook();
}

void snap_words(const CPUState* ctx, u32* out)
{
    std::memcpy(out, ctx->gpr, 32 * sizeof(u32));
    out[32] = ctx->hi;
    out[33] = ctx->lo;
}

// Leaves out word 0, the zero register: 33 words, 132 bytes.
u32 words_crc(const u32* words)
{
    return crc32_compute(words + 1, (kRegWords - 1) * sizeof(u32));
}

} // namespace

// Selects a candidate for comparison by diff_addr, 0 meaning all. It matches by entry, by
// containing the address, or by sharing bytes with a candidate that starts at the address, so
// overlapping variants of that code are compared as well.
int cand_selected_for_diff(int ci)
{
    if (g_loader.diff_addr == 0)
        return 1;
    const OverlayCandidate& c = g_loader.cand[ci];
    const u32 a = g_loader.diff_addr & kPhysMask;
    if (a == c.entry || range_contains(c, a))
        return 1;
    for (int j = 0; j < g_loader.cand_n; ++j) {
        const OverlayCandidate& o = g_loader.cand[j];
        if (j == ci || o.entry != a)
            continue;
        for (int r = 0; r < o.nranges; ++r) {
            for (int q = 0; q < c.nranges; ++q) {
                // Half-open ranges: 0x1000 with length 0x100 and a range starting at 0x1100 do not
                // overlap.
                if (o.range_start[r] < c.range_start[q] + c.range_len[q] &&
                    c.range_start[q] < o.range_start[r] + o.range_len[r])
                    return 1;
            }
        }
    }
    return 0;
}

// Compares candidate ci with the interpreter for one call at pc. The interpreter works on ctx
// itself and the native function on a copy of the earlier state, so ctx ends as the interpreter
// left it. Each exit must clear in_shadow and restore the saved settings; a jump out does this
// through escape_fixup_impl or scheduler_escape_fixup_impl.
void run_shadow_diff(CPUState* ctx, int ci, u32 pc)
{
    // 1. Enter: no interrupt is taken by native code and nothing else runs natively.
    g_loader.in_shadow = true;
    s_shadow_epoch = psx_exception_setjmp_epoch();
    const IrqSettings& irq = g_loader.irq;
    s_saved = Saved{irq.suppress,    irq.rate_limit,            g_loader.native_exec, g_exec_phase,
                    g_psx_call_bail, g_debug_current_func_addr, irq.calls,              irq.suppressed};
    g_loader.irq.suppress = true;
    g_loader.irq.rate_limit = 0;
    g_loader.native_exec = false;
    s_sched_bail = false;
    // Cycles still batched belong to code before this call; they must reach the clock before start
    // is read, or they would count as the interpreter's.
    psx_cyc_batch_flush();
    const CPUState pre = *ctx;
    const u64 start = psx_get_cycle_count();
    const u32 ret = ctx->gpr[kRegRa];

    // 2-3. The interpreter's run, recorded.
    bool recording = false;
    // Both recorders or none: when the second does not start, the first is dropped and the call is
    // merely interpreted.
    if (psx_icache_shadow_record_begin()) {
        recording = ls_shadow_record_begin() != 0;
        if (!recording)
            psx_icache_shadow_abort();
    }
    ++s_comparisons;
    dirty_ram_dispatch(ctx, pc, ret);
    psx_cyc_batch_flush();
    const u64 interp_end = psx_get_cycle_count();
    int entries = 0, saw_exception = 0;
    // The order matters: ls_shadow_record_end fills entries and saw_exception, which are tested
    // after it. An exception, a device access or a missing recording counts neither as a pass nor
    // as a divergence.
    if (!recording || !ls_shadow_record_end(&entries, &saw_exception) || saw_exception ||
        trace_touched_device(entries)) {
        ++s_skipped_device;
        psx_icache_shadow_abort();
        g_loader.in_shadow = false;
        restore_saved();
        return;
    }

    // 4. The native run on a copy of the state before.
    CPUState copy = pre;
    // Each replay has its own started flag, because it needs its own ending below even when
    // another refused to start. The native function runs only when all four did.
    const bool ls_started = ls_shadow_replay_begin() != 0;
    const bool icache_started = psx_icache_shadow_replay_begin() != 0;
    const bool cycles_started = ls_started && psx_cycle_replay_begin(start) != 0;
    const bool gte_started = gte_replay_side_effects_begin() != 0;
    Trace trace;
    trace.ops = static_cast<u32>(entries);
    bool replay_ok = ls_started && icache_started && cycles_started && gte_started;
    u64 native_end = start;
    if (replay_ok) {
        g_loader.shadow_cand = ci;
        // pc 0 after the call means there is nothing left to run; another value asks to go on
        // there.
        copy.pc = 0;
        call_host_fn(g_loader.cand[ci], &copy);
        // Runs such continuations until pc is 0 or the return address (bits outside kPhysMask
        // ignored), a bail is raised, or 8192 rounds have passed, which stops a loop that never
        // gets back.
        for (int n = 0; copy.pc != 0 && ((copy.pc ^ ret) & kPhysMask) != 0 && !g_psx_call_bail && n < kContinuationCap;
             ++n) {
            const u32 next = copy.pc;
            copy.pc = 0;
            const i32 phase = g_exec_phase;
            g_exec_phase = 3;
            psx_dispatch_call(&copy, next, ret);
            g_exec_phase = phase;
        }
        g_loader.shadow_cand = -1;
    }
    int index = 0, kind = 0, tpc = 0, taddr = 0, texp = 0, tact = 0;
    // The end call stands before "&& replay_ok" so that it is made even when another replay failed
    // to start.
    if (ls_started)
        replay_ok = ls_shadow_replay_end(&index, &kind, &tpc, &taddr, &texp, &tact) != 0 && replay_ok;
    else
        ls_shadow_abort();
    if (cycles_started)
        native_end = psx_cycle_replay_end();
    psx_icache_shadow_abort();
    if (gte_started)
        gte_replay_side_effects_end();
    // Undone before the comparison, so a bail raised for a thread switch does not outlive the
    // native run; s_sched_bail still remembers it.
    restore_after_native_side();
    trace.replay_ops = static_cast<u32>(index);
    trace.kind = kind;
    trace.pc = static_cast<u32>(tpc);
    trace.address = static_cast<u32>(taddr);
    trace.expected = static_cast<u32>(texp);
    trace.actual = static_cast<u32>(tact);

    // 5-7. Compare.
    const u64 native_cycles = native_end - start;
    const u64 interp_cycles = interp_end - start;
    Difference d;
    // Without a complete replay the copy proves nothing, so it is not compared field by field.
    if (!replay_ok)
        d = Difference{kDivReplay, -1, 0, 0};
    else
        d = compare(copy, *ctx, native_cycles, interp_cycles, s_sched_bail);
    if (d.kind == 0) {
        if (g_loader.cand[ci].diff_passes < static_cast<u32>(kDiffPassesToTrust))
            ++g_loader.cand[ci].diff_passes;
    } else {
        record_divergence(ci, d, trace, native_cycles, interp_cycles, copy, *ctx);
    }

    // 8. Leave; the context keeps the interpreter's result.
    g_loader.in_shadow = false;
    restore_saved();
}

// Logs a native call with returned 0, which stays so until native_ring_returned gets this slot.
// The sequence is read before the append, so it yields the record's own slot.
u32 native_ring_begin(u32 address, u32 crc)
{
    const u64 seq = s_nring.sequence();
    s_nring.append(NativeCallRecord{address, crc, static_cast<u32>(s_frame_count), seq + 1, 0});
    return static_cast<u32>(seq % kNativeRingEntries);
}

void native_ring_returned(u32 slot)
{
    s_nring.data()[slot % kNativeRingEntries].returned = 1;
}

// Old divergence records stay in memory, but s_sdiv_n hides them. The fingerprint switch goes back
// to unread, so the environment is asked again.
void shadow_reset()
{
    g_loader.diff_mode = false;
    g_loader.diff_addr = 0;
    g_loader.in_shadow = false;
    g_loader.shadow_cand = -1;
    s_comparisons = s_divergences = s_skipped_device = 0;
    s_escapes = s_escapes_native = 0;
    s_sched_bail = false;
    s_sdiv_n = 0;
    s_detail = Detail{};
    s_nring.clear();
    s_fp.clear();
    s_fp_enabled = -1;
}

} // namespace overlay_detail

using namespace overlay_detail;

namespace overlay_detail {

// ---- Escapes out of native frames ----

void escape_fixup_impl(u64 epoch)
{
    flush_and_clear_pending_hook();
    active_trim_after_escape(epoch, false);
    units_trim_after_escape(epoch, false);
    // A comparison begun at epoch 5 ends for an escape with epoch 5 or 3; one with epoch 6 lets it
    // go on.
    if (g_loader.in_shadow && s_shadow_epoch >= epoch)
        escape_cleanup();
    // The jump lands in a delivery frame above a native call that goes on running: its
    // library's counted cycles must still reach the clock before its stores and at its end.
    const int running = active_innermost();
    if (running >= 0 && g_loader.cand[running].dll >= 0 && g_loader.cand[running].dll < kOwnerCap) {
        psx_set_overlay_flush_pending_cycles(g_loader.dll_flush[g_loader.cand[running].dll]);
        psx_plain_access_watch_keep(kPlainWatchOverlayFlush, g_overlay_flush_pending_cycles != nullptr);
    }
}

// Unlike escape_fixup_impl it compares no epoch: a running comparison ends in any case, and no
// library's flush hook is put back.
void scheduler_escape_fixup_impl()
{
    flush_and_clear_pending_hook();
    active_trim_after_escape(0, true);
    units_trim_after_escape(0, true);
    if (g_loader.in_shadow)
        escape_cleanup();
}

// On the native side of a comparison it returns 1 and raises the call bail, which stops the
// continuation loop in run_shadow_diff; the divergence recorded afterwards blacklists the
// candidate. Otherwise, the interpreter's side included, it returns 0 and changes nothing.
int thread_switch_bail_impl()
{
    if (g_loader.shadow_cand < 0)
        return 0;
    s_sched_bail = true;
    g_psx_call_bail = 1;
    return 1;
}

} // namespace overlay_detail

// ---- Control ----

int overlay_loader_set_diff_mode(int on)
{
    g_loader.diff_mode = on != 0;
    return g_loader.diff_mode ? 1 : 0;
}

void overlay_loader_set_diff_addr(u32 address)
{
    // An address with no bits inside kPhysMask gives 0, which selects every candidate.
    g_loader.diff_addr = address & kPhysMask;
}

// s_comparisons counts skipped ones too, so comparisons minus divergences is not the number of
// passes. captured_addr is 0 while nothing was captured.
void overlay_loader_get_shadow_summary(u64* comparisons, u64* divergences, u32* captured_addr)
{
    if (comparisons)
        *comparisons = s_comparisons;
    if (divergences)
        *divergences = s_divergences;
    if (captured_addr)
        *captured_addr = s_detail.captured ? s_detail.entry : 0;
}

// ---- Fingerprints ----

int overlay_fp_enabled()
{
    if (s_fp_enabled < 0)
        s_fp_enabled = host_env_flag("PSX_OVERLAY_FP_LOG") ? 1 : 0;
    return s_fp_enabled;
}

void overlay_regs_snap(const CPUState* ctx, OverlayRegSnapshot* out)
{
    std::memcpy(out->gpr, ctx->gpr, sizeof out->gpr);
    out->hi = ctx->hi;
    out->lo = ctx->lo;
}

// Uses the word order of snap_words, so the result can be compared with crc_in and crc_out of a
// record.
u32 overlay_regs_crc(const OverlayRegSnapshot* snapshot)
{
    u32 words[kRegWords];
    std::memcpy(words, snapshot->gpr, 32 * sizeof(u32));
    words[32] = snapshot->hi;
    words[33] = snapshot->lo;
    return words_crc(words);
}

// Logs one run: before must be a snapshot taken ahead of it, ctx the state after. The checksum of
// the state after is returned.
u32 overlay_fp_log(u32 pc, const OverlayRegSnapshot* before, const CPUState* ctx, int native)
{
    const u64 seq = s_fp.sequence();
    FingerprintRecord& r = *s_fp.next();
    s_fp.commit();
    r.seq = seq;
    r.cycle = psx_get_cycle_count();
    r.address = pc & kPhysMask;
    r.native = native ? 1 : 0;
    std::memcpy(r.in, before->gpr, 32 * sizeof(u32));
    r.in[32] = before->hi;
    r.in[33] = before->lo;
    snap_words(ctx, r.out);
    r.crc_in = words_crc(r.in);
    r.crc_out = words_crc(r.out);
    return r.crc_out;
}

// Writes the ring as a JSON array, oldest record first, and returns the number of records. An
// empty ring writes [] and gives 0; -1 means no path or a failed write.
int overlay_loader_write_fp_file(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return -1;
    const u64 n = s_fp.size();
    std::string text = "[";
    text.reserve(static_cast<size_t>(n) * 720 + 4);
    char buf[160];
    for (u64 k = s_fp.oldest(); k < s_fp.sequence(); ++k) {
        const FingerprintRecord& r = *s_fp.at(k);
        if (k != s_fp.oldest())
            text += ",\n";
        std::snprintf(buf, sizeof buf, "{\"seq\":%llu,\"cycle\":%llu,", static_cast<unsigned long long>(r.seq),
                      static_cast<unsigned long long>(r.cycle));
        text += buf;
        std::snprintf(buf, sizeof buf, "\"addr\":\"0x%08X\",\"in\":\"0x%08X\",\"out\":\"0x%08X\",\"native\":%d,",
                      r.address, r.crc_in, r.crc_out, r.native);
        text += buf;
        for (int side = 0; side < 2; ++side) {
            text += side == 0 ? "\"in_regs\":[" : ",\"out_regs\":[";
            const u32* words = side == 0 ? r.in : r.out;
            for (int w = 0; w < kRegWords; ++w) {
                std::snprintf(buf, sizeof buf, "%s\"0x%08X\"", w == 0 ? "" : ",", words[w]);
                text += buf;
            }
            text += "]";
        }
        text += "}";
    }
    text += "]\n";
    // Written into the debug server's output folder: a link under the name is replaced,
    // never followed.
    if (!host_write_file_atomic(path, text, nullptr, HostLinks::replace))
        return -1;
    return static_cast<int>(n);
}

// ---- JSON dumps ----

int overlay_loader_dump_shadow(char* text, size_t capacity)
{
    JsonOut out(text, capacity);
    out.add("{\"diff_mode\":%d,\"shadow_calls\":%llu,\"divergences\":%llu,\"skipped_device\":%llu,\"interior_gated\":%llu,"
            "\"in_shadow\":%d,\"native_exec\":%d,\"escapes\":%u,\"escapes_native\":%u,\"records\":[",
            g_loader.diff_mode ? 1 : 0, static_cast<unsigned long long>(s_comparisons),
            static_cast<unsigned long long>(s_divergences), static_cast<unsigned long long>(s_skipped_device),
            static_cast<unsigned long long>(g_loader.diff_gated), g_loader.in_shadow ? 1 : 0,
            g_loader.native_exec ? 1 : 0, s_escapes, s_escapes_native);
    // The list may end early for lack of room; shadow_calls and divergences above still give the
    // full numbers.
    for (int k = 0; k < s_sdiv_n && out.room(200); ++k) {
        const ShadowDivergence& r = s_sdiv[k];
        out.add("%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"kind\":%d,\"index\":%d,\"reg\":%d,\"reg_native\":\"0x%08X\","
                "\"reg_interp\":\"0x%08X\",\"hi\":%d,\"lo\":%d,\"ram_off\":%lld,\"ram_native\":\"0x%08X\","
                "\"ram_interp\":\"0x%08X\",\"cycle_native\":%llu,\"cycle_interp\":%llu,\"trace_ops\":%u,"
                "\"replay_ops\":%u,\"trace_kind\":%d,\"trace_pc\":\"0x%08X\",\"trace_addr\":\"0x%08X\","
                "\"trace_expected\":\"0x%08X\",\"trace_actual\":\"0x%08X\"}",
                k == 0 ? "" : ",", static_cast<unsigned long long>(r.seq), r.entry, r.kind, r.index, r.reg,
                r.native_value, r.interp_value, r.hi_differs, r.lo_differs, static_cast<long long>(r.ram_off),
                r.ram_native, r.ram_interp, static_cast<unsigned long long>(r.cycles_native),
                static_cast<unsigned long long>(r.cycles_interp), r.trace_ops, r.replay_ops, r.trace_kind, r.trace_pc,
                r.trace_addr, r.trace_expected, r.trace_actual);
    }
    out.add("]}");
    return out.length();
}

int overlay_loader_dump_shadow_detail(char* text, size_t capacity)
{
    JsonOut out(text, capacity);
    const Detail& d = s_detail;
    out.add("{\"captured\":%d,\"addr\":\"0x%08X\",\"regs\":[", d.captured ? 1 : 0, d.entry);
    bool first = true;
    // Registers with equal values are left out, so an empty list with captured 1 means the
    // difference lies elsewhere.
    for (int r = 0; r < 32 && d.captured; ++r) {
        if (d.native_gpr[r] == d.interp_gpr[r])
            continue;
        out.add("%s{\"r\":%d,\"name\":\"%s\",\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}", first ? "" : ",", r,
                kRegNames[r], d.native_gpr[r], d.interp_gpr[r]);
        first = false;
    }
    out.add("],\"hi\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"},\"lo\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}}",
            d.native_hi, d.interp_hi, d.native_lo, d.interp_lo);
    return out.length();
}

int overlay_loader_dump_native_ring(char* text, size_t capacity)
{
    JsonOut out(text, capacity);
    out.add("{\"native_exec\":%d,\"calls_total\":%llu,\"would_run\":%llu,\"in_progress\":\"0x%08X\",\"recent\":[",
            g_loader.native_exec ? 1 : 0, static_cast<unsigned long long>(g_loader.native_calls_total),
            static_cast<unsigned long long>(g_loader.would_run_native), overlay_loader_native_inprogress());
    // newest(0) is the latest call, so the list runs backwards in time.
    for (u32 k = 0; k < s_nring.size() && out.room(140); ++k) {
        const NativeCallRecord& r = *s_nring.newest(k);
        out.add("%s{\"addr\":\"0x%08X\",\"crc\":\"0x%08X\",\"frame\":%u,\"seq\":%llu,\"returned\":%d}", k == 0 ? "" : ",",
                r.address, r.crc, r.frame, static_cast<unsigned long long>(r.seq), r.returned);
    }
    out.add("]}");
    return out.length();
}

namespace {

void candidate_fields(JsonOut& out, int i)
{
    const OverlayCandidate& c = g_loader.cand[i];
    // Taken over the candidate's ranges at the time of the dump; match 1 says the code there still
    // has the checksum the candidate expects.
    const u32 live = overlay_code_crc(c.range_start, c.range_len, c.nranges);
    out.add("\"addr\":\"0x%08X\",\"state\":%d,\"nranges\":%d,\"crc\":\"0x%08X\",\"live\":\"0x%08X\",\"match\":%d,"
            "\"val_gen\":%d,\"gen\":%u,\"dll\":%d,\"diff_passes\":%u",
            c.entry, c.state, c.nranges, c.crc, live, live == c.crc ? 1 : 0, c.val_gen, cand_pagegen_sum(c), c.dll,
            c.diff_passes);
}

} // namespace

int overlay_loader_dump_candidates(char* text, size_t capacity)
{
    JsonOut out(text, capacity);
    out.add("[");
    for (int i = 0; i < g_loader.cand_n && out.room(160); ++i) {
        out.add("%s{", i == 0 ? "" : ",");
        candidate_fields(out, i);
        out.add("}");
    }
    out.add("]");
    return out.length();
}

int overlay_loader_dump_candidates_at(u32 address, char* text, size_t capacity)
{
    JsonOut out(text, capacity);
    const u32 p = address & kPhysMask;
    out.add("[");
    // The first match need not have index 0, so the comma needs its own flag: matches at 3 and 7
    // put one before 7 only.
    bool first = true;
    for (int i = 0; i < g_loader.cand_n; ++i) {
        if (g_loader.cand[i].entry != p)
            continue;
        if (!out.room(180))
            break;
        out.add("%s{\"index\":%d,", first ? "" : ",", i);
        candidate_fields(out, i);
        out.add(",\"device_touch\":%u}", g_loader.cand[i].device_touch);
        first = false;
    }
    out.add("]");
    return out.length();
}
