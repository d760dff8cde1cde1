/*
 * Checks translated code against the interpreter. The memory accesses of a stretch of translated
 * code are recorded together with the registers it began with; the interpreter then runs the same
 * stretch from those registers, its accesses are matched with the trace, and the final registers
 * are compared. The block level works from one ls_at_leader call to the next. The function level
 * needs ls_func_enter, at least one ls_at_leader, then ls_func_exit. Both share one trace and one
 * mode switch, so an armed function run takes the leaders away from the block level. Each level
 * keeps its first divergence until its window is set again.
 */
#include "runtime/guest_code/lockstep_compare.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/guest_code/interp.h"

// While nonzero, block_leader still checks a block being recorded but starts no new one.
i32 g_ls_dirty_observe = 0;

namespace {


// A range of frames, both ends included. 0,0 means off, so frame 0 cannot be selected alone: 0,5
// is armed and holds frames 0 to 5, while 5,2 is not armed.
struct Window {
    u32 lo = 0;
    u32 hi = 0;
    i32 record_only = 0;
    bool armed() const { return (lo | hi) != 0 && lo <= hi; }
    bool holds(u32 frame) const { return frame >= lo && frame <= hi; }
};

Window s_ls_win;
Window s_lsf_win;

// The context as it was when recording began. The replay starts from a copy of it, so it must
// belong to the same moment as the trace's first entry.
CPUState s_ls_R0;
CPUState s_lsf_R0;
LsDivergence s_ls_div;
LsDivergence s_lsf_div;

// Block level.
u32 s_ls_block_pc = 0;
u64 s_ls_blocks_checked = 0;

// Function level: the armed run.
u32 s_lsf_entry = 0;
bool s_lsf_recording = false;  // the first leader saved the context
u32 s_lsf_start_pc = 0;    // the leader the recording started at
// Taken on entry, so a report names the frame the run began in even if the count has moved on by
// its exit.
u32 s_lsf_frame = 0;
LsFuncCounters s_lsf_counters;

// Indexed by the divergence kind, so the order must follow the values of the kLsf constants; the
// table below does the same for the kLsBlk ones.
const char* const kFuncKinds[] = {"none",      "gpr",       "hi",         "lo",
                                  "pc",        "write-val", "read-addr",  "write-addr",
                                  "trace-exhausted", "trace-leftover", "path-cap", "unsupported"};
const char* const kBlockKinds[] = {"none",      "reg",       "hi",         "lo",
                                   "write-val", "read-addr", "write-addr", "trace-exhausted",
                                   "compiled-extra-ops", "path-cap"};

// A kind outside the table reads as "none" instead of indexing past its end.
template <size_t N>
const char* kind_name(const char* const (&names)[N], i32 kind)
{
    return kind >= 0 && static_cast<size_t>(kind) < N ? names[kind] : "none";
}

u32 frame_now()
{
    return static_cast<u32>(s_frame_count);
}

bool in_ram_code(u32 physical)
{
    return physical >= kLsLeaderLo && physical <= kLsLeaderHi;
}

// Compares just the bits in kPhysMask, so the same code reached through different address segments
// counts as the same place.
bool same_pc(u32 a, u32 b)
{
    return ((a ^ b) & kPhysMask) == 0;
}

// ---- One replay through the interpreter ----

enum class Stop { Reached, Mismatch, Exhausted, Unsupported, Cap, Transfer };

// After a replay, copy holds the interpreter's registers, cur the pc it would run next, and stop
// the reason it ended.
struct Replay {
    CPUState copy;
    u32 cur;
    u32 steps;
    Stop stop;
};

// The interpreter's process-wide records a replay must not disturb: the pending load of
// the load-delay model (the replay models its own copy's loads) and the not-executable
// record.
struct InterpRecords {
    i32 armed, age;
    u32 rt, val;
    i32 unsupported_seen;
    u32 unsupported_pc, unsupported_insn;
    const char* unsupported_reason;
    u64 aborts, insns;

    // Must run before replay() discards the pending load and clears the unsupported flag, or
    // restore() would put back the cleared values.
    static InterpRecords save()
    {
        const DirtyRamState& ld = g_dirty_ram_state;
        return InterpRecords{ld.ld_pend_armed, ld.ld_pend_age, ld.ld_pend_rt, ld.ld_pend_val,
                             g_unsupported_seen, g_unsupported_pc, g_unsupported_insn, g_unsupported_reason,
                             g_dirty_ram_aborts, g_dirty_ram_insns_run};
    }
    void restore() const
    {
        g_dirty_ram_state.ld_pend_armed = armed;
        g_dirty_ram_state.ld_pend_age = age;
        g_dirty_ram_state.ld_pend_rt = rt;
        g_dirty_ram_state.ld_pend_val = val;
        g_unsupported_seen = unsupported_seen;
        g_unsupported_pc = unsupported_pc;
        g_unsupported_insn = unsupported_insn;
        g_unsupported_reason = unsupported_reason;
        g_dirty_ram_aborts = aborts;
        g_dirty_ram_insns_run = insns;
    }
};

// Interprets from start on a copy of saved in replay mode. `done` says when the replay has
// reached its end (given the pc and the trace state); `stop_on_transfer` ends it after the
// first control transfer (a block ends there).
template <typename Done>
Replay replay(const CPUState& saved, u32 start, u32 cap, bool stop_on_transfer, Done done)
{
    Replay r{saved, start, 0, Stop::Cap};
    const InterpRecords records = InterpRecords::save();
    // A load still pending belongs to the live context, not to the copy, and must not land in the
    // copy's registers.
    dirty_ram_ld_delay_discard();
    g_unsupported_seen = 0;
    if (g_interp_ram == nullptr)
        g_interp_ram = memory_get_ram_ptr();
    const i32 replay_active = g_ls_replay_active;
    ls_trace_rewind();
    psx_set_ls_mode(kLsReplay);
    psx_set_ls_replay_active(1);
    // The pc slot serves as the mailbox for a transfer target: it is emptied here and after each
    // transfer taken, while r.cur carries the real position.
    r.copy.pc = 0;
    // The order of the tests decides what is reported: a mismatch or a used-up trace made by the
    // last instruction wins over having reached the end pc, and that wins over the cap.
    for (;;) {
        LsTraceStatus st = ls_trace_status();
        if (st.mismatch) {
            r.stop = Stop::Mismatch;
            break;
        }
        if (st.replay_done) {
            r.stop = Stop::Exhausted;
            break;
        }
        // At least one instruction must run first, because the end pc may equal the start. A
        // one-block loop at 0x80010000 that branches to itself starts and ends there, and would
        // otherwise be passed without running anything.
        if (r.steps > 0 && done(r.cur, st)) {
            r.stop = Stop::Reached;
            break;
        }
        if (r.steps >= cap) {
            r.stop = Stop::Cap;
            break;
        }
        ls_set_cur_pc(r.cur);
        const u32 word = interp_detail::fetch_ram_word(r.cur);
        u32 next = r.cur + 4;
        const int result = exec_one_fetched(&r.copy, r.cur, word, &next);
        ++r.steps;
        if (g_unsupported_seen) {
            r.stop = Stop::Unsupported;
            break;
        }
        if (result) {
            r.cur = r.copy.pc;
            r.copy.pc = 0;
            // Leaving here skips the tests at the loop head, so the trace state is read again: the
            // transferring step may itself have made the access that failed.
            if (stop_on_transfer) {
                st = ls_trace_status();
                r.stop = st.mismatch ? Stop::Mismatch : st.replay_done ? Stop::Exhausted : Stop::Transfer;
                break;
            }
        } else {
            r.cur = next;
        }
    }
    // The copy's own pending load lands before its registers are compared.
    dirty_ram_ld_delay_flush(r.copy.gpr);
    // The slot was emptied along the way; give the copy the pc it ended at.
    r.copy.pc = r.cur;
    psx_set_ls_replay_active(replay_active);
    // Both callers turned recording off before replaying, so off is the state to return to. The
    // trace's position and entries stay as they are for the caller to read.
    psx_set_ls_mode(kLsOff);
    records.restore();
    return r;
}

// Keeps the first divergence and ignores later ones. Call it before the trace is reset or rewound,
// since the index and the entries are read from it here.
void fill_divergence(LsDivergence& d, i32 kind, u32 frame, u32 start, u32 pc, u32 address, u32 expected, u32 actual, i32 reg)
{
    if (d.found)
        return;
    const LsTraceStatus st = ls_trace_status();
    d.found = 1;
    d.kind = kind;
    d.frame = frame;
    d.start = start;
    d.pc = pc;
    d.address = address;
    d.expected = expected;
    d.actual = actual;
    d.reg = reg;
    d.div_idx = static_cast<i32>(st.index);
    // The copy holds the start of the trace, not the part around the divergence, so div_idx may
    // point past the copied entries.
    d.trace_n = st.entries < kLsDivTraceEntries ? st.entries : kLsDivTraceEntries;
    std::memcpy(d.trace, ls_trace_entries(), d.trace_n * sizeof(LsTraceEntry));
}

// The trace mismatch of a stopped replay as a divergence kind of the given level.
i32 mismatch_kind(i32 trace_kind, i32 read, i32 write_addr, i32 write_val)
{
    if (trace_kind == kLsMismatchRead)
        return read;
    if (trace_kind == kLsMismatchWriteAddr)
        return write_addr;
    // Any other mismatch kind is reported as a wrong written value.
    return write_val;
}

// First register (1-31), HI or LO on which the replayed copy and the context differ:
// 0 when they agree, else the kind with *reg, *expected, *actual filled.
i32 compare_registers(const CPUState& interp, const CPUState& compiled, i32 gpr_kind, i32 hi_kind, i32 lo_kind,
                      i32* reg, u32* expected, u32* actual)
{
    for (int i = 1; i < 32; ++i) {
        if (interp.gpr[i] != compiled.gpr[i]) {
            *reg = i;
            *expected = interp.gpr[i];
            *actual = compiled.gpr[i];
            return gpr_kind;
        }
    }
    if (interp.hi != compiled.hi) {
        *expected = interp.hi;
        *actual = compiled.hi;
        return hi_kind;
    }
    if (interp.lo != compiled.lo) {
        *expected = interp.lo;
        *actual = compiled.lo;
        return lo_kind;
    }
    // Zero stands for agreement, so the kinds passed in must be nonzero.
    return 0;
}

// ---- Block level ----

void block_check(u32 leader_pc, const CPUState* ctx)
{
    // Recording ends before the replay, so that the replay's accesses are matched with the trace
    // instead of added to it.
    psx_set_ls_mode(kLsOff);
    g_ls_block_recording = 0;
    // Counts the block as checked although nothing is replayed or compared.
    if (s_ls_win.record_only) {
        ++s_ls_blocks_checked;
        return;
    }
    // A trace that overflowed lacks entries, so a comparison would report false differences. The
    // block is left uncounted.
    const LsTraceStatus recorded = ls_trace_status();
    if (recorded.overflow)
        return;
    Replay r = replay(s_ls_R0, s_ls_block_pc, kLsBlockReplayCap, true,
                      [leader_pc](u32 cur, const LsTraceStatus&) { return same_pc(cur, leader_pc); });
    ++s_ls_blocks_checked;
    const LsTraceStatus st = ls_trace_status();
    i32 kind = 0, reg = -1;
    u32 address = 0, expected = 0, actual = 0, pc = r.cur;
    if (r.stop == Stop::Mismatch) {
        kind = mismatch_kind(st.kind, kLsBlkReadAddr, kLsBlkWriteAddr, kLsBlkWriteVal);
        pc = st.pc;
        address = st.address;
        expected = st.expected;
        actual = st.actual;
    } else if (r.stop == Stop::Exhausted) {
        kind = kLsBlkTraceExhausted;
    } else if (r.stop == Stop::Cap) {
        kind = kLsBlkPathCap;
    } else if (r.stop == Stop::Unsupported) {
        return;  // nothing the interpreter can say about this block
    } else if (st.index < st.entries) {
        // The interpreter finished the block with recorded accesses left over. With 5 entries
        // recorded and 3 matched, index is 3 and the address of the fourth is reported. Registers
        // are compared only when no entries are left.
        kind = kLsBlkCompiledExtraOps;
        address = ls_trace_entries()[st.index].address;
    } else {
        kind = compare_registers(r.copy, *ctx, kLsBlkReg, kLsBlkHi, kLsBlkLo, &reg, &expected, &actual);
    }
    if (kind != 0)
        fill_divergence(s_ls_div, kind, frame_now(), s_ls_block_pc, pc, address, expected, actual, reg);
}

// One leader does two jobs: it ends the block being recorded and, if all is well, begins the next
// one.
void block_leader(u32 pc, const CPUState* ctx)
{
    if (!s_ls_win.armed() || s_ls_div.found || g_ls_replay_active || g_ls_shadow_owner != kLsOwnerNone)
        return;
    // The window was left in the middle of a block: its recording is dropped unchecked.
    if (!s_ls_win.holds(frame_now())) {
        if (g_ls_block_recording) {
            psx_set_ls_mode(kLsOff);
            g_ls_block_recording = 0;
        }
        return;
    }
    // The check must come before the new snapshot and trace reset below, which overwrite what it
    // needs.
    if (g_ls_block_recording) {
        block_check(pc, ctx);
        if (s_ls_div.found)
            return;
    }
    // A mode other than off means the trace is in use elsewhere, and resetting it would spoil that
    // recording.
    if (g_ls_mode != kLsOff || g_ls_dirty_observe || !in_ram_code(pc))
        return;
    s_ls_R0 = *ctx;
    ls_trace_reset();
    s_ls_block_pc = pc;
    g_ls_block_recording = 1;
    psx_set_ls_mode(kLsRecord);
}

// ---- Function level ----

void func_replay(CPUState* ctx)
{
    // The pc slot holds where the translated code left off, which is the point the interpreter has
    // to reach.
    const u32 target = ctx->pc;
    const u32 entry = s_lsf_entry;
    // The replay ends where the translated code left the pc slot; accesses it recorded that
    // the interpreter did not make by then are reported as left over.
    Replay r = replay(s_lsf_R0, s_lsf_start_pc, kLsFuncReplayCap, false,
                      [target](u32 cur, const LsTraceStatus&) { return same_pc(cur, target); });
    const LsTraceStatus st = ls_trace_status();
    // These three describe the latest replay, while segments_checked and the skip counters add up
    // until the window is set again.
    s_lsf_counters.trace_ops = st.entries;
    s_lsf_counters.replay_ops = st.index;
    s_lsf_counters.steps = r.steps;
    ++s_lsf_counters.segments_checked;
    i32 kind = 0, reg = -1;
    u32 address = 0, expected = 0, actual = 0, pc = r.cur;
    switch (r.stop) {
    case Stop::Mismatch:
        kind = mismatch_kind(st.kind, kLsfReadAddr, kLsfWriteAddr, kLsfWriteVal);
        pc = st.pc;
        address = st.address;
        expected = st.expected;
        actual = st.actual;
        break;
    case Stop::Exhausted:
        kind = kLsfTraceExhausted;
        break;
    case Stop::Unsupported:
        kind = kLsfUnsupported;
        pc = g_unsupported_pc;
        expected = g_unsupported_insn;
        break;
    case Stop::Cap:
        // The interpreter did not come to the translated code's exit pc within the cap. A wrong
        // exit pc can show up this way, as there is then no meeting point.
        kind = kLsfPathCap;
        break;
    default:
        if (st.index < st.entries) {
            kind = kLsfTraceLeftover;
            address = ls_trace_entries()[st.index].address;
            break;
        }
        kind = compare_registers(r.copy, *ctx, kLsfGpr, kLsfHi, kLsfLo, &reg, &expected, &actual);
        if (kind == 0 && !same_pc(r.copy.pc, ctx->pc)) {
            kind = kLsfPc;
            expected = r.copy.pc;
            actual = ctx->pc;
        }
        break;
    }
    if (kind != 0)
        fill_divergence(s_lsf_div, kind, s_lsf_frame, entry, pc, address, expected, actual, reg);
}

// ---- Reports ----

struct Out {
    char* buf;
    size_t size;
    // Characters written, without the terminating zero; it stays at most size - 1.
    size_t len = 0;
    void put(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (size == 0 || len >= size - 1)
            return;
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(buf + len, size - len, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length the whole text would have had, so len is clamped. With size
        // 16 and len 10, a 9-character text gives 19; 5 characters fit and len becomes 15, after
        // which put does nothing.
        if (n > 0)
            len = len + static_cast<size_t>(n) < size ? len + static_cast<size_t>(n) : size - 1;
    }
    size_t room() const { return size > len ? size - len : 0; }
};

void put_trace(Out& out, const LsDivergence& d)
{
    // An entry with a one-digit size takes at most 23 characters, so stopping at 48 or fewer
    // leaves room for the closing brackets. A long trace is cut between entries, not inside one.
    for (u32 i = 0; i < d.trace_n && out.room() > 48; ++i) {
        const LsTraceEntry& e = d.trace[i];
        out.put("%s\"%c%d:%08X=%08X\"", i ? "," : "", e.is_write ? 'W' : 'R', e.size, e.address, e.value);
    }
    out.put("]}");
}

} // namespace

// ---- Windows ----

void ls_set_window(u32 lo, u32 hi)
{
    // A block begun under the old window must not be checked and counted under the new one.
    if (g_ls_block_recording) {
        psx_set_ls_mode(kLsOff);
        g_ls_block_recording = 0;
    }
    s_ls_win.lo = lo;
    s_ls_win.hi = hi;
    // Clearing the divergence also lets checking go on, as block_leader does nothing once one is
    // found. The record-only flag is kept.
    s_ls_div = LsDivergence{};
    s_ls_blocks_checked = 0;
}

void ls_set_record_only(int flag)
{
    s_ls_win.record_only = flag ? 1 : 0;
}

// Mirrors s_lsf_win.armed() and is updated with each change of that window.
i32 g_lsf_window_armed = 0;

void ls_func_set_window(u32 lo, u32 hi)
{
    s_lsf_win.lo = lo;
    s_lsf_win.hi = hi;
    g_lsf_window_armed = s_lsf_win.armed() ? 1 : 0;
    psx_dispatch_watch(kDispatchWatchLockstepWindow, g_lsf_window_armed != 0);
    s_lsf_div = LsDivergence{};
    s_lsf_counters = LsFuncCounters{};
}

void ls_func_set_record_only(int flag)
{
    s_lsf_win.record_only = flag ? 1 : 0;
}

// ---- Hooks ----

void ls_at_leader(u32 pc, const CPUState* ctx)
{
    if (ctx == nullptr)
        return;
    // During an armed function run the first leader with the trace free takes the snapshot; later
    // leaders change nothing, so a single recording spans the rest of the run.
    if (g_lsf_armed) {
        if (!s_lsf_recording && g_ls_mode == kLsOff && !g_ls_replay_active) {
            s_lsf_R0 = *ctx;
            s_lsf_start_pc = pc;
            ls_trace_reset();
            s_lsf_recording = true;
            psx_set_ls_mode(kLsRecord);
        }
        return;
    }
    block_leader(pc, ctx);
}

// Arms a run but records nothing yet: the snapshot waits for the first leader, where ls_at_leader
// takes it.
void ls_func_enter(u32 pc, CPUState* ctx)
{
    if (!s_lsf_win.armed() || s_lsf_div.found || ctx == nullptr)
        return;
    // A function entered while another run is armed lands here too. It gets no run of its own and
    // is counted as a conflict.
    if (g_ls_replay_active || g_ls_mode != kLsOff || g_lsf_armed || g_ls_shadow_owner != kLsOwnerNone) {
        ++s_lsf_counters.skipped_conflict;
        return;
    }
    if (psx_get_in_exception()) {
        ++s_lsf_counters.skipped_irq;
        return;
    }
    if (!s_lsf_win.holds(frame_now())) {
        ++s_lsf_counters.skipped_disabled;
        return;
    }
    if (!in_ram_code(pc & kPhysMask))
        return;
    g_lsf_armed = 1;
    psx_dispatch_watch(kDispatchWatchLockstep, true);
    g_lsf_saw_interrupt = 0;
    s_lsf_recording = false;
    s_lsf_entry = pc;
    s_lsf_frame = frame_now();
}

void ls_func_exit(u32 pc, CPUState* ctx, int result)
{
    if (!g_lsf_armed)
        return;
    // Recording and the armed state are ended before any of the tests below, so a skipped run
    // leaves neither behind.
    const bool recording = s_lsf_recording;
    if (recording)
        psx_set_ls_mode(kLsOff);
    g_lsf_armed = 0;
    psx_dispatch_watch(kDispatchWatchLockstep, false);
    s_lsf_recording = false;
    // An exit at some other pc ends the run as well. The armed function's own exit then finds
    // nothing armed and returns at once.
    if (pc != s_lsf_entry) {
        ++s_lsf_counters.skipped_conflict;
        return;
    }
    // Without a leader there is no snapshot to replay from.
    if (!recording || result == 0 || ctx == nullptr) {
        ++s_lsf_counters.skipped_unhandled;
        return;
    }
    // The trace and registers may include an interrupt handler's work, which a replay of the
    // function alone would not match.
    if (g_lsf_saw_interrupt) {
        ++s_lsf_counters.skipped_irq;
        return;
    }
    if (ls_trace_status().overflow) {
        ++s_lsf_counters.skipped_overflow;
        return;
    }
    if (s_lsf_win.record_only) {
        ++s_lsf_counters.segments_checked;
        return;
    }
    func_replay(ctx);
}

// ---- Reports ----

int ls_get_diverge_json(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const LsDivergence& d = s_ls_div;
    // A buffer too small for the report gives cut-off but terminated text, and the returned length
    // counts just what was written.
    Out out{buffer, size};
    buffer[0] = 0;
    out.put("{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"block\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
            "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%d,\"blocks_checked\":%llu,"
            "\"window\":[%u,%u],\"div_idx\":%d,\"trace\":[",
            d.found, kind_name(kBlockKinds, d.kind), d.frame, d.start, d.pc, d.address, d.expected, d.actual, d.reg,
            static_cast<unsigned long long>(s_ls_blocks_checked), s_ls_win.lo, s_ls_win.hi, d.div_idx);
    put_trace(out, d);
    return static_cast<int>(out.len);
}

int ls_get_func_json(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const LsDivergence& d = s_lsf_div;
    const LsFuncCounters& c = s_lsf_counters;
    Out out{buffer, size};
    buffer[0] = 0;
    out.put("{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"entry\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
            "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%d,\"segments_checked\":%llu,"
            "\"skipped_irq\":%llu,\"skipped_overflow\":%llu,\"skipped_unhandled\":%llu,\"skipped_conflict\":%llu,"
            "\"skipped_disabled\":%llu,\"window\":[%u,%u],\"trace_ops\":%u,\"replay_ops\":%u,\"steps\":%u,"
            "\"div_idx\":%d,\"trace\":[",
            d.found, kind_name(kFuncKinds, d.kind), d.frame, d.start, d.pc, d.address, d.expected, d.actual, d.reg,
            static_cast<unsigned long long>(c.segments_checked), static_cast<unsigned long long>(c.skipped_irq),
            static_cast<unsigned long long>(c.skipped_overflow), static_cast<unsigned long long>(c.skipped_unhandled),
            static_cast<unsigned long long>(c.skipped_conflict), static_cast<unsigned long long>(c.skipped_disabled),
            s_lsf_win.lo, s_lsf_win.hi, c.trace_ops, c.replay_ops, c.steps, d.div_idx);
    put_trace(out, d);
    return static_cast<int>(out.len);
}

// Refers to the live record, which changes when a divergence is found or the window is set; copy
// it to keep it.
const LsDivergence& ls_block_divergence()
{
    return s_ls_div;
}

const LsDivergence& ls_func_divergence()
{
    return s_lsf_div;
}

const LsFuncCounters& ls_func_counters()
{
    return s_lsf_counters;
}

u64 ls_blocks_checked()
{
    return s_ls_blocks_checked;
}
