#include "runtime/core/bios_hle_plan.h"

#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/platform/diag_ring.h"
#include "runtime/machine/machine_hooks.h"

namespace {

constexpr u32 kUncached = 0xA0000000;
// A process pointer with any of these set is not a RAM address the kernel keeps.
constexpr u32 kProcessPtrBadBits = 0x1FE00000;  // bits 21-28
// The phase profiler's "translated code" phase, for the event handlers the tier calls.
constexpr i32 kExecPhaseTranslated = 3;

u32 s_call_hle_on = 0;
u32 s_boot_skip_on = 0;
// Whether a reader of the ring is on (psx_hle_set_recording).
bool s_recording = false;
u32 s_shell_skipped = 0;
DiagRing<PsxHleRecord, kHleRingEntries> s_ring;
// The first record of the current reading: a call folds only into a record made since the
// reader came on, as one made before saw none of the calls while no reader was on.
u64 s_reading_from = 0;

u32 current_thread_block(CPUState* ctx)
{
    u32 process = ctx->read_word(kKernelCurrentProcess);
    if (process == 0 || (process & kProcessPtrBadBits) != 0)
        return 0;
    return ctx->read_word(process | kUncached);
}

// One word per record among the newest kHleRepeatWindow, in the slot of its sequence number
// modulo the window: the search for a repeat reads these (one cache line) and compares a held
// record in full only where its word matches, instead of walking the window's records.
static_assert(kHleRingEntries >= kHleRepeatWindow, "the window's records are all held");
u32 s_recent_keys[kHleRepeatWindow];

// A digest of the fields a repeat must share; equal records always give equal words.
u32 record_key(const PsxHleRecord& r)
{
    constexpr u64 kMul = 0x9E3779B97F4A7C15ull;
    u64 h = (u64(r.vector) << 32 | r.call) * kMul;
    h = (h ^ (u64(r.args[0]) << 32 | r.args[1])) * kMul;
    h = (h ^ (u64(r.args[2]) << 32 | r.args[3])) * kMul;
    h = (h ^ (u64(r.ra) << 32 | r.result)) * kMul;
    h = (h ^ (u64(r.thread_block) << 16 | u64(r.outcome) << 8 | r.in_exception)) * kMul;
    return u32(h >> 32);
}

bool same_call(const PsxHleRecord& old, const PsxHleRecord& r)
{
    return old.vector == r.vector && old.call == r.call && old.outcome == r.outcome && old.args[0] == r.args[0] &&
           old.args[1] == r.args[1] && old.args[2] == r.args[2] && old.args[3] == r.args[3] && old.ra == r.ra &&
           old.result == r.result && old.thread_block == r.thread_block && old.in_exception == r.in_exception;
}

// The records a watched pass's calls folded into, each with how many of its calls did.
constexpr u32 kPassRecords = 8;
struct PassNotes {
    u32 on = 0;
    u32 spoiled = 0;  // a call got a record of its own, or too many records were touched
    u32 noted = 0;
    PsxHleRecord* record[kPassRecords] = {};
    u32 calls[kPassRecords] = {};
};
PassNotes s_pass;

void note_repeat(PsxHleRecord* r)
{
    PassNotes& p = s_pass;
    for (u32 i = 0; i < p.noted; ++i)
        if (p.record[i] == r) {
            ++p.calls[i];
            return;
        }
    if (p.noted == kPassRecords) {
        p.spoiled = 1;
        return;
    }
    p.record[p.noted] = r;
    p.calls[p.noted] = 1;
    ++p.noted;
}

[[gnu::noinline]] void hle_record_taken(u32 vector, u32 call, CPUState* ctx, u32 result, u8 outcome)
{
    const u64 now = psx_get_cycle_count();
    PsxHleRecord r{};
    r.vector = vector;
    r.call = call;
    for (u32 i = 0; i < 4; ++i)
        r.args[i] = ctx->gpr[kRegA0 + i];
    r.ra = ctx->gpr[kRegRa];
    r.result = result;
    r.thread_block = current_thread_block(ctx);
    r.outcome = outcome;
    r.in_exception = psx_get_in_exception() != 0 ? 1 : 0;

    const u32 key = record_key(r);
    const u64 seq = s_ring.sequence();
    const u64 made = seq - s_reading_from;
    const u64 held = made < kHleRepeatWindow ? made : kHleRepeatWindow;
    for (u64 back = 0; back < held; ++back) {
        if (s_recent_keys[(seq - 1 - back) % kHleRepeatWindow] != key)
            continue;
        PsxHleRecord& old = *s_ring.newest(back);
        if (same_call(old, r)) {
            ++old.repeats;
            old.latest_cycle = now;
            if (s_pass.on != 0) [[unlikely]]
                note_repeat(&old);
            return;
        }
    }
    s_pass.spoiled = 1;
    r.seq = seq;
    r.first_cycle = now;
    r.latest_cycle = now;
    r.repeats = 1;
    s_ring.append(r);
    s_recent_keys[seq % kHleRepeatWindow] = key;
}

// With no reader nothing is recorded: the ring, its repeat keys and a watched pass's notes
// stay as they are (such a pass is then always a repeat of the one before, as far as the
// ring goes).
[[gnu::always_inline]] inline void hle_record(u32 vector, u32 call, CPUState* ctx, u32 result, u8 outcome)
{
    if (s_recording) [[unlikely]]
        hle_record_taken(vector, call, ctx, result, outcome);
}

u32 block_address(u32 table, u32 index)
{
    return table + index * kEvcbBytes;
}

// The event handle's block: the index is the handle's low 16 bits, not compared with the
// table size (the access goes through the bus like any guest access).
u32 handle_block(CPUState* ctx, u32 table)
{
    return block_address(table, ctx->gpr[kRegA0] & 0xFFFF);
}

void deliver_event(CPUState* ctx, u32 table, u32 n)
{
    const u32 cls = ctx->gpr[kRegA0];
    const u32 spec = ctx->gpr[kRegA0 + 1];
    for (u32 i = 0; i < n; ++i) {
        const u32 b = block_address(table, i);
        if (ctx->read_word(b + kEvcbStatus) != kEvStatusEnabled || ctx->read_word(b + kEvcbClass) != cls ||
            ctx->read_word(b + kEvcbSpec) != spec)
            continue;
        const u32 mode = ctx->read_word(b + kEvcbMode);
        if (mode == kEvModeMarkReady) {
            ctx->write_word(b + kEvcbStatus, kEvStatusDelivered);
        } else if (mode == kEvModeCallHandler) {
            const u32 handler = ctx->read_word(b + kEvcbHandler);
            if (handler == 0)
                continue;
            const u32 anchor = psx_bios_image.deliver_event_ret;
            const u32 saved_ra = ctx->gpr[kRegRa];
            const i32 saved_phase = g_exec_phase;
            ctx->gpr[kRegRa] = anchor;
            g_exec_phase = kExecPhaseTranslated;
            // psx_dispatch_call through the active backend's own entry, which is what it
            // forwards to (a backend is active whenever the hook is installed).
            if (psx_bios_active != nullptr)
                psx_bios_active->dispatch_call(ctx, handler, anchor);
            ctx->gpr[kRegRa] = saved_ra;
            g_exec_phase = saved_phase;
        }
    }
}

// The tier's answer to B0 call `call` on a table of n blocks: true with v0 and the
// cycles when carried out.
bool kernel_call(CPUState* ctx, u32 call, u32 table, u32 n, u32* v0, u32* cycles)
{
    switch (call) {
    case kB0DeliverEvent:
        deliver_event(ctx, table, n);
        *v0 = 0;
        *cycles = 36 + 12 * n;
        return true;
    case kB0OpenEvent:
        for (u32 i = 0; i < n; ++i) {
            const u32 b = block_address(table, i);
            if (ctx->read_word(b + kEvcbStatus) != kEvStatusFree)
                continue;
            ctx->write_word(b + kEvcbClass, ctx->gpr[kRegA0]);
            ctx->write_word(b + kEvcbSpec, ctx->gpr[kRegA0 + 1]);
            ctx->write_word(b + kEvcbMode, ctx->gpr[kRegA0 + 2]);
            ctx->write_word(b + kEvcbHandler, ctx->gpr[kRegA0 + 3]);
            ctx->write_word(b + kEvcbStatus, kEvStatusDisabled);
            *v0 = kEventHandleBase + i;
            *cycles = 46 + 6 * i;
            return true;
        }
        *v0 = 0xFFFFFFFF;
        *cycles = 40 + 6 * n;
        return true;
    case kB0CloseEvent:
        ctx->write_word(handle_block(ctx, table) + kEvcbStatus, kEvStatusFree);
        *v0 = 1;
        *cycles = 36;
        return true;
    case kB0TestEvent: {
        const u32 b = handle_block(ctx, table);
        const bool delivered = ctx->read_word(b + kEvcbStatus) == kEvStatusDelivered;
        if (delivered)
            ctx->write_word(b + kEvcbStatus, kEvStatusEnabled);
        *v0 = delivered ? 1 : 0;
        *cycles = 40;
        return true;
    }
    case kB0EnableEvent:
    case kB0DisableEvent: {
        const u32 b = handle_block(ctx, table);
        if (ctx->read_word(b + kEvcbStatus) != kEvStatusFree)
            ctx->write_word(b + kEvcbStatus, call == kB0EnableEvent ? kEvStatusEnabled : kEvStatusDisabled);
        *v0 = 1;
        *cycles = 40;
        return true;
    }
    default:
        return false;  // WaitEvent and everything else run translated
    }
}

} // namespace

i32 g_dispatch_loop_passes_quiet_hook_enabled = 1;
u64 g_dispatch_loop_passed_quiet_hook = 0;

void bios_hle_loop_hook_written()
{
    const PsxBiosHleHook hook = g_psx_bios_hle_hook;
    psx_dispatch_watch(kDispatchWatchLoopAsksHook,
                       hook != nullptr && (hook != &bios_hle_dispatch || g_dispatch_loop_passes_quiet_hook_enabled == 0));
}

void bios_hle_set_loop_passes_quiet_hook(i32 on)
{
    g_dispatch_loop_passes_quiet_hook_enabled = on;
    bios_hle_loop_hook_written();
}

namespace {

// The hook at one of the places it acts at: the call vectors, the reset vector and the
// intro's entry.
[[gnu::noinline]] int bios_hle_dispatch_where_it_acts(CPUState* ctx, u32 p)
{
    if (p == kHleVectorA0 || p == kHleVectorC0) {
        hle_record(p, ctx->gpr[kRegT1], ctx, 0, kHleOutcomePassedOn);
        return 0;
    }
    if (p != kHleVectorB0) [[likely]] {
        // A reset arms the intro skip again: the boot that follows enters the intro anew.
        if (p == kHleResetPhys) [[unlikely]] {
            s_shell_skipped = 0;
            return 0;
        }
        const u32 entry = psx_bios_image.shell_entry_phys;
        if (entry == 0 || p != entry || !s_boot_skip_on || s_shell_skipped || g_machine_hooks.fntrace_is_game_started())
            return 0;
        s_shell_skipped = 1;
        ctx->gpr[kRegV0] = 0;
        hle_record(entry, 0, ctx, 0, kHleOutcomeIntroAnswered);
        return 1;
    }
    const u32 call = ctx->gpr[kRegT1];
    if (!s_call_hle_on) {
        hle_record(kHleVectorB0, call, ctx, 0, kHleOutcomePassedOn);
        return 0;
    }
    const u32 table = ctx->read_word(kKernelEvcbTable);
    const u32 n = table != 0 ? ctx->read_word(kKernelEvcbTableBytes) / kEvcbBytes : 0;
    u32 v0 = 0;
    u32 cycles = 0;
    if (n == 0 || n > kEvcbMaxBlocks || !kernel_call(ctx, call, table, n, &v0, &cycles)) {
        hle_record(kHleVectorB0, call, ctx, 0, kHleOutcomePassedOn);
        return 0;
    }
    ctx->gpr[kRegV0] = v0;
    psx_advance_cycles(cycles);
    hle_record(kHleVectorB0, call, ctx, v0, kHleOutcomeHandled);
    return 1;
}

} // namespace

int bios_hle_dispatch(CPUState* ctx, u32 p)
{
    // Everywhere else (most dispatches) it does nothing, and needs no frame to say so.
    if (bios_hle_quiet_here(p)) [[likely]]
        return 0;
    return bios_hle_dispatch_where_it_acts(ctx, p);
}

int bios_hle_records_only(u32 p)
{
    // The call tier may serve a B0 call; the others are only recorded and passed on.
    return p == kHleVectorA0 || p == kHleVectorC0 || (p == kHleVectorB0 && s_call_hle_on == 0) ? 1 : 0;
}

void psx_hle_pass_watch()
{
    s_pass.on = 1;
    s_pass.spoiled = 0;
    s_pass.noted = 0;
}

void psx_hle_pass_unwatch()
{
    s_pass.on = 0;
}

bool psx_hle_pass_repeated()
{
    return s_pass.spoiled == 0;
}

void psx_hle_pass_made_again(u64 passes, u64 pass_cycles)
{
    // Repeat counts wrap as that many increments would.
    for (u32 i = 0; i < s_pass.noted; ++i) {
        PsxHleRecord& r = *s_pass.record[i];
        r.repeats += static_cast<u32>(passes * s_pass.calls[i]);
        r.latest_cycle += passes * pass_cycles;
    }
}

int bios_hle_quiet(u32 p)
{
    // The hook acts (serves, records or re-arms) only at the three vectors, the reset vector
    // and the intro's entry.
    return bios_hle_quiet_here(p) ? 1 : 0;
}

void psx_bios_hle_plan(u32 out[kHlePlanOutputs], const u32 in[kHlePlanInputs])
{
    const bool wanted = in[kHlePlanCallWanted] != 0;
    const bool deliver_anchor = in[kHlePlanHasDeliverAnchor] != 0;
    const bool shell_anchor = in[kHlePlanHasShellAnchor] != 0;
    const bool entry_known = in[kHlePlanEntryKnown] != 0;
    const bool requested = in[kHlePlanFastBoot] != 0 || (wanted && in[kHlePlanKeepIntro] == 0);
    out[kHlePlanCallTier] = wanted && deliver_anchor ? 1 : 0;
    out[kHlePlanIntroSkip] = requested && entry_known && shell_anchor ? 1 : 0;
    out[kHlePlanCallTierWarning] = wanted && !deliver_anchor ? 1 : 0;
    out[kHlePlanIntroSkipWarning] = requested && entry_known && !shell_anchor ? 1 : 0;
}

void psx_bios_hle_configure(u32 call_tier, u32 intro_skip)
{
    // Each feature needs its anchor in the image: handlers are called with the DeliverEvent
    // anchor as their return point, and the intro is recognised by its entry.
    s_call_hle_on = call_tier != 0 && psx_bios_image.deliver_event_ret != 0 ? 1 : 0;
    s_boot_skip_on = intro_skip != 0 && psx_bios_image.shell_entry_phys != 0 ? 1 : 0;
    psx_bios_hle_hook_set((s_call_hle_on | s_boot_skip_on) != 0 ? bios_hle_dispatch : nullptr);
    psx_bios_hle_quiet_set({bios_hle_dispatch, bios_hle_quiet, bios_hle_records_only});
    s_shell_skipped = 0;
}

u32 psx_bios_hle_enabled()
{
    return s_call_hle_on;
}

u32 psx_bios_hle_boot_skip_enabled()
{
    return s_boot_skip_on;
}

int psx_bios_hle_boot_turbo_active()
{
    return s_boot_skip_on != 0 && !g_machine_hooks.fntrace_is_game_started() ? 1 : 0;
}

const char* psx_bios_hle_backend_name()
{
    return s_call_hle_on != 0 ? "HLE (LLE fallback)" : "LLE (tavrixiled BIOS)";
}

void psx_hle_set_recording(bool on)
{
    if (on && !s_recording)
        s_reading_from = s_ring.sequence();
    s_recording = on;
}

bool psx_hle_recording()
{
    return s_recording;
}

u64 psx_hle_ring_seq()
{
    return s_ring.sequence();
}

const PsxHleRecord* psx_hle_ring_entry(u64 n)
{
    return s_ring.at(n);
}
