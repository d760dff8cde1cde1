#include "runtime/core/wait_passes.h"
#include "runtime/core/wait_pass_room.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/core/data_shards.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/pass_steps.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"

PsxWaitPassHot g_wait_pass_hot = {0, 1};
u32 g_wait_pass_quiet_room = 0;
i32 g_wait_pass_quiet_room_enabled = 1;
u64 g_wait_pass_quiet_dispatches = 0;
PsxWaitPassObserver g_wait_pass_observer = {nullptr, nullptr, nullptr};
i32 g_wait_passes_enabled = 1;
u64 g_wait_passes_counted = 0;
u64 g_wait_pass_counts = 0;
u64 g_wait_pass_counts_to_exit = 0;
u64 g_wait_pass_resets = 0;
i32 g_wait_passes_through_calls_enabled = 1;
i32 g_wait_pass_nevers_remembered = 1;
u64 g_wait_pass_nevers_answered = 0;
i32 g_wait_pass_starts_kept_enabled = 1;
u64 g_wait_pass_starts_kept = 0;
u64 g_wait_passes_through_calls = 0;

namespace {

// A pass's start comes round again within this many dispatches, or it is no wait pass.
constexpr u32 kMostDispatchesPerPass = 16;
// Anchors tried one after another before looking away for a while (doubling up to the most).
constexpr u32 kTriesBeforeRest = 8;
constexpr u32 kFirstRest = 64;
constexpr u32 kLongestRest = 1u << 8;
// The most passes counted at once, and the longest pass (cycles).
constexpr u64 kMostPassesAtOnce = 1u << 20;
constexpr u64 kLongestPass = 1u << 20;
// Counting off: the hot test looks again only now and then (to see it switched on).
constexpr u32 kOffLeft = 1u << 14;

// The anchors whose unfollowable words are remembered (a power of two).
constexpr u32 kNeverAnchors = 64;

// The machine as a pass found it at its start.
struct PassStart {
    CPUState cpu;
    u64 icache_tag_writes;
    u64 clock;
    u64 horizon;  // the service point then: no device event comes before it
    u32 batch_limit;
    i32 depth, nesting;
    u64 fast_none, fast_sr, full_checks, io, stores, hits, text_runs, stub_runs;
};

struct WaitPass {
    bool armed = false;     // a pass from `anchor` is being watched
    bool arm_next = false;  // the next dispatch is a pass start to try
    u32 anchor = 0;         // armed: the pass's start; else the pc seen last, waited for again
    u32 dispatches = 0;     // since the anchor (those counted in the quiet room aside)
    u32 room_given = 0;     // the quiet room as last given
    bool hook_quiet = true; // armed: the interception hook does nothing at the pass's pcs...
    bool hook_records = false;  // ...but record calls at some of them
    u32 tries = 0;
    u32 rest = kFirstRest;
    PassStart start;
    // Armed on a pass that moves counters: what its words say it moves (every other store
    // must still find its value in place), and the moved words at its start.
    bool moving = false;
    u32 unread_anchor = 0;  // the last anchor whose words the counting cannot follow
    // The anchors whose words it cannot follow, by pc, with the code they were read from: a
    // wait's loop comes round several such anchors (the routines its passes call).
    struct Never {
        u32 pc = 0;
        u64 generations = 0;
    } never[kNeverAnchors];
    PassSteps plan;
    u32 word_start[kPassMostWords];
};
WaitPass s_wp;

// The dispatches a dispatcher counted in the quiet room since the last look
// (psx_wait_pass_dispatch_quiet), taken over; the room is given again where the pass goes on.
void take_quiet_counts()
{
    const u32 counted = s_wp.room_given - g_wait_pass_quiet_room;
    s_wp.dispatches += counted;
    g_wait_pass_quiet_dispatches += counted;
    s_wp.room_given = 0;
    g_wait_pass_quiet_room = 0;
}

// Every dispatch of the watched pass is seen; those at other pcs where the interception does
// nothing may be counted in the quiet room, up to the pass's most.
void see_every_dispatch(u32 anchor)
{
    s_wp.room_given = g_wait_pass_quiet_room_enabled != 0 ? kMostDispatchesPerPass - s_wp.dispatches : 0;
    g_wait_pass_quiet_room = s_wp.room_given;
    g_wait_pass_hot = {anchor, 1};
}

void stop_watching()
{
    psx_bus_watch_end();
    g_psx_icache_journal.on = 0;
    psx_hle_pass_unwatch();
}

// Whether the interception hook does nothing at physical pc p: psx_bios_hle_quiet_at, with
// the core's own quiet answer inline (every dispatch of a watched pass asks it).
[[gnu::always_inline]] inline bool hook_quiet_at(u32 p)
{
    const PsxBiosHleHook hook = g_psx_bios_hle_hook;
    if (hook == nullptr)
        return true;
    if (g_psx_bios_hle_quiet.hook != hook)
        return false;
    const PsxBiosHleQuiet quiet = g_psx_bios_hle_quiet.quiet;
    return quiet == &bios_hle_quiet ? bios_hle_quiet_here(p) : quiet(p) != 0;
}

// Whether the interception hook at pc leaves the pass countable: it does nothing there, or
// only records the call (the records are then made up for).
[[gnu::always_inline]] inline void note_hook_at(u32 pc)
{
    const u32 p = pc & kPhysMask;
    if (hook_quiet_at(p)) [[likely]]
        return;
    if (g_wait_passes_through_calls_enabled != 0 && psx_bios_hle_records_only_at(p))
        s_wp.hook_records = true;
    else
        s_wp.hook_quiet = false;
}

// Counting on, nothing that watches stores or I/O, no interrupt or switch at work, none of the
// modes that change how the machine steps, and the batch closed: all but the handler.
bool machine_runs_plainly_but_handler()
{
    return g_wait_passes_enabled &&
           (g_ls_mode | g_ls_replay_active | g_event_step_conservative | psx_in_device_service) == 0 &&
           g_ds_recording == 0 && g_idle_skip_enabled == 0 && g_overlay_flush_pending_cycles == nullptr &&
           g_psx_precise_slice == 0 && g_psx_call_bail == 0 && g_rfe_escape_pending == 0 &&
           (g_ram_store_hooks_active | g_ram_read_watch_active) == 0 && g_psx_cyc_batch == 0;
}

// That, and no handler at work.
bool machine_runs_plainly()
{
    return psx_irq_check_busy() == 0 && machine_runs_plainly_but_handler();
}

// That, and nothing that watches dispatches.
bool machine_keeps_still()
{
    if (!machine_runs_plainly())
        return false;
    if (const auto record = g_machine_hooks.fntrace_record; record != nullptr && record != g_wait_pass_observer.record)
        return false;
    if (g_machine_hooks.debug_server_trace_dispatch != psx_dispatch_trace_inert)
        return false;
    if (auto mod = g_machine_hooks.mod_runtime_on_dispatch; mod != nullptr && !psx_mod_entry_check_returns_at_once(mod))
        return false;
    if ((psx_dispatch_watched() & kDispatchWatchText) != 0)
        return false;
    return g_psx_bios_hle_hook == nullptr || g_psx_bios_hle_quiet.hook == g_psx_bios_hle_hook;
}

// `as_start`: the CPU is the last start's but for the pc slot and the ready cycles (the pass
// from it was just compared with it), which alone are taken then.
void take_start(const CPUState* ctx, bool as_start)
{
    PassStart& s = s_wp.start;
    if (as_start) {
        s.cpu.pc = ctx->pc;
        s.cpu.muldiv_ready_cycle = ctx->muldiv_ready_cycle;
        s.cpu.gte_ready_cycle = ctx->gte_ready_cycle;
        ++g_wait_pass_starts_kept;
    } else {
        std::memcpy(&s.cpu, ctx, sizeof s.cpu);
    }
    s.icache_tag_writes = g_psx_icache_tag_writes;
    s.clock = psx_cycle_count;
    s.horizon = psx_next_service_cycle;
    s.batch_limit = g_psx_cyc_batch_limit;
    s.depth = g_psx_dispatch_depth;
    s.nesting = g_psx_cyc_bb_defer;
    s.fast_none = g_irq_check.fast_none_exits;
    s.fast_sr = g_irq_check.fast_sr_exits;
    s.full_checks = g_irq_check.full_entries;
    s.io = g_mmio_access_count;
    s.stores = g_guest_store_count;
    s.hits = g_dispatch_static_hits;
    s.text_runs = g_dispatch_text_runs;
    s.stub_runs = g_dispatch_call_stub_runs;
}

// A unit's ready cycle as the pass leaves it: as it was and already passed at the start (the
// pass used no such unit), or moved on by the pass's cycles.
bool ready_follows(u64 then, u64 now, u64 start_clock, u64 d)
{
    return (now == then && then <= start_clock) || now == then + d;
}

// The CPU as the pass found it: everything but the pc slot, the ready cycles following, and
// the registers a moving pass moves each moved on by its step.
bool cpu_as_at_start(const CPUState* ctx, const PassStart& s, u64 d)
{
    // (A pass that moves nothing is compared with the start as it was taken, without a copy.)
    CPUState moved;
    const CPUState* then = &s.cpu;
    if (s_wp.moving) {
        moved = s.cpu;
        psx_pass_steps_make_registers(s_wp.plan, 1, moved.gpr);
        then = &moved;
    }
    const auto* a = reinterpret_cast<const u8*>(then);
    const auto* b = reinterpret_cast<const u8*>(ctx);
    constexpr size_t kPc = offsetof(CPUState, pc), kAfterPc = kPc + sizeof(u32);
    constexpr size_t kReady = offsetof(CPUState, muldiv_ready_cycle), kCredit = offsetof(CPUState, credit);
    return std::memcmp(a, b, kPc) == 0 && std::memcmp(a + kAfterPc, b + kAfterPc, kReady - kAfterPc) == 0 &&
           std::memcmp(a + kCredit, b + kCredit, sizeof(CPUState) - kCredit) == 0 &&
           ready_follows(s.cpu.muldiv_ready_cycle, ctx->muldiv_ready_cycle, s.clock, d) &&
           ready_follows(s.cpu.gte_ready_cycle, ctx->gte_ready_cycle, s.clock, d);
}

u64 exits_now()
{
    return g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
}

// Whether the pass just ended came round as a wait's pass does, whatever it stored: the
// machine as at its start but for the clock, what follows it and what the pass stored, and
// every count it moved accounted for but its stores.
bool came_round()
{
    const PassStart& s = s_wp.start;
    const PsxBusWatch& w = g_psx_bus_watch;
    if (!s_wp.hook_quiet || !machine_keeps_still())
        return false;
    const u64 d = psx_cycle_count - s.clock;
    // A pass that reached the service point may have met a device event after its reads:
    // they are then no longer what the next pass reads.
    if (d == 0 || d > kLongestPass || psx_cycle_count >= s.horizon || g_psx_dispatch_depth != s.depth ||
        g_psx_cyc_bb_defer != s.nesting || g_psx_cyc_batch_limit != s.batch_limit)
        return false;
    // Every check took the inline fast exit and none made the upkeep; the bus saw every I/O
    // access; every dispatch ran a row of the table or of the game's text, or (with passes
    // through kernel calls counted) a call vector's stub.
    const u64 stubs = g_dispatch_call_stub_runs - s.stub_runs;
    return g_irq_check.full_entries == s.full_checks &&
           exits_now() / kIrqPollInterval == (s.fast_none + s.fast_sr) / kIrqPollInterval &&
           g_mmio_access_count - s.io == w.reads && (stubs == 0 || g_wait_passes_through_calls_enabled != 0) &&
           g_dispatch_static_hits - s.hits + (g_dispatch_text_runs - s.text_runs) + stubs == s_wp.dispatches;
}

// Whether the pass just ended repeats itself (the bus's record closed): it came round, its
// stores found their values in place (a moving pass's moved its words by their steps), and
// the CPU is as at its start (a moving pass's registers moved by theirs). What came_round()
// answered, when it was asked, is left in *round (it reads the machine alone, which nothing
// here moves: the caller need not ask again).
bool pass_repeats(const CPUState* ctx, int* round)
{
    const PassStart& s = s_wp.start;
    const PsxBusWatch& w = g_psx_bus_watch;
    if (w.spoiled)
        return false;
    *round = came_round() ? 1 : 0;
    if (*round == 0 || g_guest_store_count - s.stores != w.stores)
        return false;
    const u64 d = psx_cycle_count - s.clock;
    // The recorder would record the passes' dispatches as the last pass's.
    if (g_machine_hooks.fntrace_record != nullptr && !g_wait_pass_observer.may_count(s_wp.dispatches, s.clock))
        return false;
    // The interception's records would be made as the last pass's calls made them.
    if (s_wp.hook_records && !psx_hle_pass_repeated())
        return false;
    // A moving pass made the stores its words make, and its words moved by their steps.
    if (s_wp.moving) {
        if (w.stores != s_wp.plan.stores)
            return false;
        for (u32 i = 0; i < s_wp.plan.words; ++i) {
            u32 v;
            std::memcpy(&v, g_psx_memory.ram + s_wp.plan.word_at[i], 4);
            if (v != s_wp.word_start[i] + s_wp.plan.word_step[i])
                return false;
        }
    }
    // The cache lines the pass filled hold what they held at its start.
    return psx_icache_journal_end_unchanged(s.icache_tag_writes) && cpu_as_at_start(ctx, s, d);
}

// What the words say a pass from pc moves, when it moves anything and can be counted so:
// its stores plain, its moving words few enough for the bus to let through, and (with the
// recorder installed) the stack pointer and return address it records left alone.
bool moving_plan(const CPUState* ctx, u32 pc, PassSteps* plan)
{
    if (pc == s_wp.unread_anchor)
        return false;
    WaitPass::Never& never = s_wp.never[(pc >> 2) & (kNeverAnchors - 1)];
    const u64 generations = psx_code_generations();
    if (g_wait_pass_nevers_remembered != 0 && never.pc == pc && never.generations == generations) {
        ++g_wait_pass_nevers_answered;
        s_wp.unread_anchor = pc;
        return false;
    }
    const PassVerdict verdict = psx_pass_steps_read(pc, ctx->gpr, plan, true);
    if (verdict == PassVerdict::kNever) {
        s_wp.unread_anchor = pc;
        never = {pc, generations};
    }
    if (verdict != PassVerdict::kCounts || (plan->regs | plan->words) == 0 || plan->words > kBusWatchMovingWords ||
        !psx_pass_stores_plain(*plan))
        return false;
    constexpr u32 kRecorded = 1u << 29 | 1u << 31;
    return g_machine_hooks.fntrace_record == nullptr || (plan->regs & kRecorded) == 0;
}

bool same_moves(const PassSteps& a, const PassSteps& b)
{
    return a.head == b.head && a.insns == b.insns && a.transfers == b.transfers && a.stores == b.stores &&
           std::equal(a.dest, a.dest + a.transfers, b.dest) && a.regs == b.regs && a.words == b.words &&
           std::equal(a.word_at, a.word_at + a.words, b.word_at) &&
           std::equal(a.word_step, a.word_step + a.words, b.word_step) &&
           [&] {
               for (u32 q = 1; q < 32; ++q)
                   if (((a.regs >> q) & 1) != 0 && a.reg_step[q] != b.reg_step[q])
                       return false;
               return true;
           }();
}

// How many passes like the last one fit before anything they read could differ.
u64 passes_that_fit()
{
    const PassStart& s = s_wp.start;
    const PsxBusWatch& w = g_psx_bus_watch;
    const u64 now = psx_cycle_count;
    const u64 d = now - s.clock;
    u64 n = kMostPassesAtOnce;
    // A pass that moves counters and reads a device is run: counted across the passes where
    // a device event comes (an I_STAT poll for a line that is not the blank's, going on past
    // the blank), such passes left the devices' time a few cycles from where running them
    // leaves it.
    if (s_wp.moving && w.reads != 0)
        return 0;
    // The counted passes' block ends all come before the next device event. A pass that
    // moves counters and reads no device ends short of the service point instead, leaving
    // the devices where running every pass would leave them (nothing it does syncs them).
    const u64 quiet_until = s_wp.moving ? psx_next_service_cycle : psx_devices_quiet_until();
    if (quiet_until <= now || psx_cycle_count != now)
        return 0;
    n = std::min(n, (quiet_until - 1 - now) / d);
    // Each read, made again k passes later, still reads what it read.
    n = std::min(n, psx_bus_watch_passes_promised(d));
    // No counted check may be one that owes the upkeep.
    const u64 exits = exits_now();
    const u64 per_pass = exits - (s.fast_none + s.fast_sr);
    if (per_pass != 0) {
        const u64 upkeep = (exits | (kIrqPollInterval - 1)) + 1;
        n = std::min(n, (upkeep - 1 - exits) / per_pass);
    }
    return n;
}

// n passes like the last one: their cycles and every count they move.
void count_passes(CPUState* ctx, u64 n)
{
    const PassStart& s = s_wp.start;
    const u64 d = psx_cycle_count - s.clock;
    const u64 cycles = n * d;
    psx_bus_watch_repeat_reads(n);
    if (ctx->muldiv_ready_cycle != s.cpu.muldiv_ready_cycle)
        ctx->muldiv_ready_cycle += cycles;
    if (ctx->gte_ready_cycle != s.cpu.gte_ready_cycle)
        ctx->gte_ready_cycle += cycles;
    g_irq_check.fast_none_exits += n * (g_irq_check.fast_none_exits - s.fast_none);
    g_irq_check.fast_sr_exits += n * (g_irq_check.fast_sr_exits - s.fast_sr);
    g_mmio_access_count += n * (g_mmio_access_count - s.io);
    g_guest_store_count += n * (g_guest_store_count - s.stores);
    g_dispatch_static_hits += n * (g_dispatch_static_hits - s.hits);
    g_dispatch_text_runs += n * (g_dispatch_text_runs - s.text_runs);
    if (const u64 stubs = g_dispatch_call_stub_runs - s.stub_runs; stubs != 0) {
        g_dispatch_call_stub_runs += n * stubs;
        g_wait_passes_through_calls += n;
    }
    if (s_wp.hook_records)
        psx_hle_pass_made_again(n, d);
    if (g_machine_hooks.fntrace_record != nullptr)
        g_wait_pass_observer.owed(s_wp.dispatches, n, d);
    psx_cycle_count += cycles;
    g_wait_passes_counted += n;
    ++g_wait_pass_counts;
}

void seek(u32 pc)
{
    s_wp.armed = false;
    s_wp.arm_next = false;
    s_wp.anchor = pc;
    g_wait_pass_hot = {pc, kMostDispatchesPerPass + 1};
}

// The anchor did not serve (or a pc could not start a pass): the next dispatch is tried as a
// pass start, or after several tries nothing is looked at for a while.
void give_up()
{
    stop_watching();
    s_wp.armed = false;
    if (++s_wp.tries < kTriesBeforeRest) {
        s_wp.arm_next = true;
        g_wait_pass_hot = {0, 1};
        return;
    }
    s_wp.tries = 0;
    s_wp.arm_next = false;
    s_wp.anchor = 0;
    g_wait_pass_hot = {0, s_wp.rest};
    s_wp.rest = std::min(s_wp.rest * 2, kLongestRest);
}

// A pass from pc watched; `plan`: one whose words say it moves counters; `as_start`: the CPU
// the last start's but for the pc slot and the ready cycles (take_start).
void arm(const CPUState* ctx, u32 pc, const PassSteps* plan = nullptr, bool as_start = false)
{
    if (!machine_keeps_still()) {
        // This pc cannot start a pass as things stand (a batch of cycles still open at it,
        // say, as at a kernel call's dispatcher): waiting for it again could wait for ever,
        // so the dispatches after it are tried instead.
        give_up();
        return;
    }
    take_start(ctx, as_start);
    psx_bus_watch_begin();
    psx_icache_journal_begin();
    psx_hle_pass_watch();
    s_wp.moving = plan != nullptr;
    if (plan != nullptr) {
        s_wp.plan = *plan;
        PsxBusWatch& w = g_psx_bus_watch;
        w.moving = plan->words;
        for (u32 i = 0; i < plan->words; ++i) {
            w.moving_at[i] = plan->word_at[i];
            std::memcpy(&s_wp.word_start[i], g_psx_memory.ram + plan->word_at[i], 4);
        }
    }
    s_wp.armed = true;
    s_wp.arm_next = false;
    s_wp.anchor = pc;
    s_wp.dispatches = 1;  // the anchor's own
    s_wp.hook_quiet = true;
    s_wp.hook_records = false;
    note_hook_at(pc);
    see_every_dispatch(pc);
}

} // namespace

bool psx_wait_passes_machine_plain()
{
    return machine_runs_plainly();
}

bool psx_wait_passes_machine_plain_in_handler(const CPUState* ctx)
{
    // (A masked handler's check is settled only with no native library's cycles pending,
    // which the plain machine has none of; a deferred switch waits for a whole check.)
    return g_irq_check.defer_switch_pending == 0 && psx_irq_check_in_masked_handler(ctx) &&
           machine_runs_plainly_but_handler();
}

bool psx_wait_pass_watching()
{
    return s_wp.armed;
}

void psx_wait_pass_stand_down()
{
    take_quiet_counts();
    if (s_wp.armed) {
        stop_watching();
        seek(0);
    }
}

void psx_wait_pass_reset()
{
    stop_watching();
    s_wp = WaitPass{};
    g_wait_pass_hot = {0, 1};
    g_wait_pass_quiet_room = 0;
    ++g_wait_pass_resets;
}

namespace {

// Counting switched off: everything forgotten, and the hot test looks again only now and then.
[[gnu::noinline, gnu::cold]] void look_off()
{
    if (s_wp.armed)
        stop_watching();
    s_wp = WaitPass{};
    g_wait_pass_hot = {0, kOffLeft};
}

// The watched pass came round to its start: whether it repeats, and the passes counted. Apart
// from the other looks (most of them, a dispatch inside the pass or a pc seen on the way),
// which then take no frame for the reading's record.
[[gnu::noinline]] void look_at_anchor(CPUState* ctx, u32 pc)
{
    stop_watching();
    PassSteps plan;
    int round = -1;
    if (!pass_repeats(ctx, &round)) {
        // A pass that changed what it stores may be one that moves counters: the next one
        // is watched as such when its words say so.
        if (!s_wp.moving && (round < 0 ? came_round() : round != 0) && moving_plan(ctx, pc, &plan))
            return arm(ctx, pc, &plan);
        give_up();
        return;
    }
    s_wp.tries = 0;
    s_wp.rest = kFirstRest;
    if (!s_wp.moving) {
        if (const u64 n = passes_that_fit(); n != 0)
            count_passes(ctx, n);
        // The next pass is run and watched again: it may read what has changed by now. (The
        // CPU is the start's but for what cpu_as_at_start let follow the clock and what the
        // counted passes moved of that.)
        return arm(ctx, pc, nullptr, g_wait_pass_starts_kept_enabled != 0);
    }
    // The passes from here as the words say them: counted while they go the way and move
    // what the one watched went and moved, short of the first that would go another way.
    if (!moving_plan(ctx, pc, &plan) || !same_moves(plan, s_wp.plan)) {
        give_up();
        return;
    }
    if (const u64 n = std::min(passes_that_fit(), plan.same); n != 0) {
        g_wait_pass_counts_to_exit += n == plan.same ? 1 : 0;
        count_passes(ctx, n);
        psx_pass_steps_make(plan, n, ctx->gpr);
    }
    arm(ctx, pc, &plan);
}

} // namespace

void psx_wait_pass_counted_in_room(u32 pc)
{
    --g_wait_pass_quiet_room;
    g_wait_pass_hot.left = 1;
    note_hook_at(pc);
}

void psx_wait_pass_look(CPUState* ctx, u32 pc)
{
    take_quiet_counts();
    if (!g_wait_passes_enabled) [[unlikely]]
        return look_off();
    if (!s_wp.armed) {
        if (s_wp.arm_next || pc == s_wp.anchor)
            arm(ctx, pc);
        else
            seek(pc);
        return;
    }
    if (pc != s_wp.anchor) {
        if (++s_wp.dispatches > kMostDispatchesPerPass) {
            give_up();
            // This dispatch is the next try.
            if (s_wp.arm_next)
                arm(ctx, pc);
            return;
        }
        note_hook_at(pc);
        see_every_dispatch(s_wp.anchor);
        return;
    }
    look_at_anchor(ctx, pc);
}
