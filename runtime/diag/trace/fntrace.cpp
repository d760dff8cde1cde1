#include "runtime/diag/trace/fntrace.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/traps.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/diag/trace/fntrace_internal.h"
#include "runtime/diag/trace/trace_rings_internal.h"
#include "runtime/guest_code/game_dispatch.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/platform/host_env.h"

DiagRing<DispTailEntry, kDispTailEntries> g_disp_tail;
DiagRing<SpDomainEntry, kSpDomainEntries> g_spdom_ring;
FnTraceRecord g_fntrace_ring[kFnTraceEntries];
u64 g_fntrace_seq = 0;

namespace {

constexpr u32 kKernelThreadPointer = 0x108;

u32 s_spdom_prev_sp = 0;
u32 s_arm_targets[kFnTraceMaxTargets];
u32 s_arm_count = 0;
int s_arm_record_all = 0;
// PSX_FNTRACE_ALL, read at the first dispatch: 0 unread, 1 off, 2 on.
int s_record_all_env = 0;
u64 s_last_flat = 0;
// The recorder's bit of the dispatch watch (kDispatchWatchRecordRest) is set while steps 5,
// 7 or 9 of a dispatch's record have something to decide: the parity trace armed, the
// environment switch not yet read, a function trace armed, or a game-start mark pending.
// Kept by every writer of the state it sums, so a dispatch tests one word for them.
void refresh_more_due()
{
    const bool due = (trace_rings::g_parity.armed != 0) | (s_record_all_env != 1) | (s_arm_record_all != 0) |
                     (s_arm_count != 0) | (!g_fntrace_game_started && g_fntrace_game_entry_phys != 0);
    if (due != ((psx_dispatch_watched() & kDispatchWatchRecordRest) != 0))
        psx_dispatch_watch(kDispatchWatchRecordRest, due);
}

u32 read_guest(CPUState* ctx, u32 address)
{
    return ctx->read_word ? ctx->read_word(address) : 0;
}

u32 current_thread_word(CPUState* ctx)
{
    const u32 pointer = read_guest(ctx, kKernelThreadPointer);
    return pointer != 0 ? read_guest(ctx, pointer) & kPhysMask : 0;
}

bool armed_target(u32 pc)
{
    for (u32 i = 0; i < s_arm_count; ++i)
        if (s_arm_targets[i] == pc)
            return true;
    return false;
}

[[gnu::noinline]] void record_function(CPUState* ctx, u32 pc, int log_was_frozen)
{
    if (s_record_all_env == 0) {
        s_record_all_env = host_env_flag("PSX_FNTRACE_ALL") ? 2 : 1;
        refresh_more_due();
    }
    if (s_record_all_env != 2 && !s_arm_record_all && !armed_target(pc))
        return;
    if (log_was_frozen)
        return;
    FnTraceRecord& e = g_fntrace_ring[g_fntrace_seq % kFnTraceEntries];
    ++g_fntrace_seq;
    e = FnTraceRecord{u32(s_frame_count), pc, ctx->gpr[kRegRa], ctx->gpr[kRegA0], ctx->gpr[kRegA1],
                      ctx->gpr[kRegA2],   ctx->gpr[kRegA3], ctx->gpr[19], ctx->gpr[kRegSp]};
}

[[gnu::noinline]] void record_domain_change(CPUState* ctx, u32 pc, u32 sp, u64 cycle)
{
    if (s_spdom_prev_sp != 0) {
        g_spdom_ring.append(SpDomainEntry{g_spdom_ring.sequence(), cycle, s_spdom_prev_sp, sp, pc, ctx->gpr[kRegRa],
                                          current_thread_word(ctx), u32(s_frame_count)});
    }
    s_spdom_prev_sp = sp;
}

} // namespace

void fntrace_refresh_more_due()
{
    refresh_more_due();
}

void fntrace_reset_for_test()
{
    g_disp_tail.clear();
    g_spdom_ring.clear();
    g_fntrace_seq = 0;
    g_fntrace_game_started = 0;
    fntrace_unpark_mark_hook();
    s_spdom_prev_sp = 0;
    s_arm_count = 0;
    s_arm_record_all = 0;
    s_record_all_env = 0;
    g_fntrace_game_entry_phys = 0;
    s_last_flat = g_psx_bail_flattened;
    psx_dispatch_watch(kDispatchWatchBailFlattened, false);
    refresh_more_due();
}

namespace {

// Steps 3-9 of a dispatch whose record has more to do than the tail: the stack-domain
// change, the text translation, the parity trace, a flattened bail, the game-start test,
// the instruction-log freeze and the function trace, each where its test says so.
[[gnu::noinline]] void record_rest(CPUState* ctx, u32 pc, u64 cycle)
{
    const u32 ra = ctx->gpr[kRegRa];
    const u32 sp = ctx->gpr[kRegSp];
    // 3. The stack domain: any differing bit above the low 16.
    if ((s_spdom_prev_sp ^ sp) > 0xFFFF)
        record_domain_change(ctx, pc, sp, cycle);

    // 4-5.
    psx_text_on_dispatch(ctx, pc);
    if (trace_rings::g_parity.armed)
        parity_trace_record(0, pc, ra, sp, pc, parity_rw_cb, ctx);

    // 6. A bail the core flattened since the last dispatch (the bit that sent the record
    // here is cleared before the count is read).
    if ((psx_dispatch_watched() & kDispatchWatchBailFlattened) != 0)
        psx_dispatch_watch(kDispatchWatchBailFlattened, false);
    if (g_psx_bail_flattened != s_last_flat) {
        s_last_flat = g_psx_bail_flattened;
        psx_bail_record(g_debug_current_func_addr, sp, pc, ra);
    }

    // 7.
    // (During boot only: the full test is made for the entry and for game text.)
    if (!g_fntrace_game_started && g_fntrace_game_entry_phys != 0 &&
        ((pc & kPhysMask) == g_fntrace_game_entry_phys || psx_game_address_in_text(pc)))
        fntrace_maybe_mark_game_started(ctx, pc);

    // 8. A jump to (or near) address 0 freezes the instruction log; this dispatch is still
    // traced, later ones are not.
    const int log_was_frozen = g_insn_log_frozen;
    if ((pc & 0x1FFFFFC0) == 0)
        g_insn_log_frozen = 1;

    // 9.
    if (s_record_all_env != 1 || s_arm_record_all || s_arm_count != 0)
        record_function(ctx, pc, log_was_frozen);
}

// Steps 2-9 of a dispatch's record: the dispatch tail, then steps 3-9 where one of their
// tests holds (watched: the dispatch watch as read since the last call out).
[[gnu::always_inline]] inline void record_after_mod_check(CPUState* ctx, u32 pc, u32 watched)
{
    const u32 ra = ctx->gpr[kRegRa];
    const u32 sp = ctx->gpr[kRegSp];
    // 2. The dispatch tail.
    const u64 cycle = psx_get_cycle_count();
    g_disp_tail.append(DispTailEntry{cycle, pc, ra, sp});

    // Steps 3-9 only read until one of their tests holds: all the tests at once (the text
    // translation's, a new flattened bail and the later steps' in one word), and the steps in
    // order when one holds. Each is rare once the game runs.
    if ((s_spdom_prev_sp ^ sp) > 0xFFFF || (pc & 0x1FFFFFC0) == 0 || (watched & kDispatchWatchRecord) != 0) [[unlikely]]
        record_rest(ctx, pc, cycle);
}

// The record with the mod runtime's entry check called first.
[[gnu::noinline]] void record_calling_mod_check(CPUState* ctx, u32 pc, void (*mod_entry_check)(u32 pc))
{
    mod_entry_check(pc);
    record_after_mod_check(ctx, pc, psx_dispatch_watched());
}

} // namespace

void fntrace_record(CPUState* ctx, u32 pc)
{
    // 1. The mod plan goes in before anything of the game's entry can run (the mod
    // runtime fills its hook when it is part of the program). Once the game's entry went
    // by, its check would return at once: then it is not called, and the common record
    // makes no call and needs no frame. The common case is told by the hook being the
    // runtime's own check (or neither filled) and the word's bit for its entry clear.
    const auto mod_entry_check = g_machine_hooks.mod_runtime_on_dispatch;
    const u32 watched = psx_dispatch_watched();
    if (mod_entry_check != g_mod_entry_settled.check || (watched & kDispatchWatchModEntry) != 0) [[unlikely]] {
        if (mod_entry_check != nullptr && !psx_mod_entry_check_returns_at_once(mod_entry_check)) {
            record_calling_mod_check(ctx, pc, mod_entry_check);
            return;
        }
    }
    record_after_mod_check(ctx, pc, watched);
}

bool fntrace_passes_may_count(u32 dispatches, u64 start)
{
    // Steps 3-9 not due for any of them (the mod check returns at once when passes are
    // counted at all): nothing armed, pending or flattened, no text translation, no pc near
    // 0, the stack in its domain.
    if (dispatches == 0 || dispatches >= kDispTailEntries || (psx_dispatch_watched() & kDispatchWatchRecord) != 0)
        return false;
    const DispTailEntry* first = g_disp_tail.newest(dispatches - 1);
    const DispTailEntry* before = g_disp_tail.newest(dispatches);
    if (first == nullptr || first->cycle != start || (before != nullptr && before->cycle >= start))
        return false;
    for (u32 k = 0; k < dispatches; ++k) {
        const DispTailEntry& e = *g_disp_tail.newest(k);
        if ((s_spdom_prev_sp ^ e.sp) > 0xFFFF || (e.pc & 0x1FFFFFC0) == 0)
            return false;
    }
    return true;
}

void fntrace_passes_owed(u32 dispatches, u64 passes, u64 pass_cycles)
{
    DispTailEntry pass[kDispTailEntries];
    for (u32 i = 0; i < dispatches; ++i)
        pass[i] = *g_disp_tail.newest(dispatches - 1 - i);
    // Only the newest kDispTailEntries of them stay in the ring: the passes before those are
    // numbered without being written.
    const u64 kept = std::min<u64>(passes, kDispTailEntries / dispatches + 1);
    g_disp_tail.pass_over((passes - kept) * dispatches);
    for (u64 k = passes - kept + 1; k <= passes; ++k)
        for (u32 i = 0; i < dispatches; ++i) {
            DispTailEntry e = pass[i];
            e.cycle += k * pass_cycles;
            g_disp_tail.append(e);
        }
}

void fntrace_arm(u32 value)
{
    if (value == 0) {
        s_arm_count = 0;
        s_arm_record_all = 0;
    } else if (value == 0xFFFFFFFF) {
        s_arm_record_all = 1;
    } else if (!armed_target(value) && s_arm_count < kFnTraceMaxTargets) {
        s_arm_targets[s_arm_count++] = value;
    }
    refresh_more_due();
}

void fntrace_arm_clear()
{
    fntrace_arm(0);
}

u32 fntrace_arm_count()
{
    return s_arm_count;
}

u32 fntrace_arm_get(u32 index)
{
    return index < s_arm_count ? s_arm_targets[index] : 0;
}

void fntrace_arm_from_env(const char* name)
{
    const char* text = name ? std::getenv(name) : nullptr;
    if (text == nullptr)
        return;
    auto separator = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';'; };
    const char* p = text;
    while (*p) {
        if (separator(*p)) {
            ++p;
            continue;
        }
        const char* start = p;
        while (*p && !separator(*p))
            ++p;
        const size_t length = size_t(p - start);
        if (length == 3 && std::toupper(static_cast<unsigned char>(start[0])) == 'A' &&
            std::toupper(static_cast<unsigned char>(start[1])) == 'L' &&
            std::toupper(static_cast<unsigned char>(start[2])) == 'L') {
            s_arm_record_all = 1;
            refresh_more_due();
            continue;
        }
        char* end = nullptr;
        const unsigned long long value = std::strtoull(start, &end, 0);
        // A token that does not start a number is skipped ("-1" is 0xFFFFFFFF: record-all).
        if (end == start)
            continue;
        fntrace_arm(u32(value));
    }
}

void fntrace_clear()
{
    g_fntrace_seq = 0;
}

u32 parity_rw_cb(void* ctx, u32 address)
{
    return read_guest(static_cast<CPUState*>(ctx), address);
}

// The game-start mark: the moment boot ends and the game proper runs, decided once per
// game range at the first dispatch of the game's entry or of unchanged translated text.
int g_fntrace_game_started = 0;
unsigned g_fntrace_game_entry_phys = 0;

namespace {

bool game_start_due(u32 pc)
{
    if ((pc & 0x1FFFFFFF) == g_fntrace_game_entry_phys)
        return true;
    return psx_game_address_in_text(pc) && dirty_ram_text_image_registered() && g_diag_hooks.game_text_native_ok &&
           g_diag_hooks.game_text_native_ok(pc);
}

} // namespace

void fntrace_maybe_mark_game_started(CPUState* ctx, u32 pc)
{
    if (g_fntrace_game_started || g_fntrace_game_entry_phys == 0)
        return;
    if (game_start_due(pc))
        fntrace_mark_game_started(ctx);
}

namespace {

// While the game runs, the dispatcher's game-start test can only answer that the mark is
// made: its hook is parked at the inert form (which the dispatcher then need not call),
// and given back when the mark is cleared.
bool s_mark_hook_parked = false;

void park_mark_hook()
{
    if (g_machine_hooks.fntrace_maybe_mark_game_started != fntrace_maybe_mark_game_started)
        return;
    machine_hooks_set_game_start_mark(machine_hooks_none().fntrace_maybe_mark_game_started);
    s_mark_hook_parked = true;
}

} // namespace

void fntrace_unpark_mark_hook()
{
    if (!s_mark_hook_parked)
        return;
    s_mark_hook_parked = false;
    if (g_machine_hooks.fntrace_maybe_mark_game_started == machine_hooks_none().fntrace_maybe_mark_game_started)
        machine_hooks_set_game_start_mark(fntrace_maybe_mark_game_started);
}

void fntrace_mark_game_started(CPUState*)
{
    if (g_fntrace_game_started)
        return;
    g_fntrace_game_started = 1;
    refresh_more_due();
    park_mark_hook();
    dirty_ram_clear_image_baseline();
    memory_clear_low_boot_scratch();
    if (g_diag_hooks.on_game_started)
        g_diag_hooks.on_game_started();
    // (A boot-state snapshot would be taken here; nothing in this program requests one.)
}

void fntrace_set_game_range(u32 entry, u64)
{
    g_fntrace_game_started = 0;
    fntrace_unpark_mark_hook();
    g_fntrace_game_entry_phys = entry & 0x1FFFFFFF;
    refresh_more_due();
}

int fntrace_is_game_started()
{
    return g_fntrace_game_started;
}
