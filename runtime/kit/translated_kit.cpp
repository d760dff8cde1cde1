// The runtime side of the translated-routine kit: what a routine's helpers call. Each
// function is one of the contract's operations (or a few of them in the contract's order)
// with the machine's own inline fast paths inside, so a routine's code is the calls and
// the guest arithmetic, and no translated unit includes a device header. This file holds
// the entry and the block ends with the time they charge, the traps, and the kept blocks;
// the loads and stores are translated_kit_memory.cpp, the multiply unit and COP0
// translated_kit_multiply_cop0.cpp. The operations that reach other parts of the machine
// (the GTE, the scheduler, the game's dispatch table) live in objects of their own, so a
// program links only the parts its routines use.
#include "runtime/kit/translated_kit.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runtime/machine/block_end_watch.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/icache_miss_advance.h"
#include "runtime/core/irq_check.h"
#include "runtime/kit/kept_access.h"
#include "runtime/kit/kit_shortcuts.h"
#include "runtime/kit/loop_passes.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/core/traps.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/guest_code/precise_slice.h"

using namespace kit_detail;

// ---- Kept blocks: what the operations below ask of them (the rest at the end) ----

PsxKeptState g_psx_kept{};
i32 g_psx_kept_enabled = 1;
i32 g_psx_kit_scratchpad_enabled = 1;
i32 g_psx_kept_carry_enabled = 1;
u64 g_psx_kept_carried = 0;
u64 g_psx_kit_scratchpad_plain = 0;
i32 g_psx_kit_live_ends_enabled = 1;
u64 g_psx_kit_live_ends = 0;
i32 g_psx_kept_followed_loops_enabled = 1;
u64 g_psx_kept_followed_loops = 0;
i32 g_psx_kit_missed_fetches_enabled = 1;
u64 g_psx_kit_missed_fetches = 0;
i32 g_psx_kit_live_runs_enabled = 1;
u64 g_psx_kit_live_runs = 0;
i32 g_psx_kit_live_lines_missed_enabled = 1;
u64 g_psx_kit_live_lines_missed = 0;
i32 g_psx_kept_follows_enabled = 1;
u64 g_psx_kept_follows_known = 0;

namespace {

template <bool leaving>
[[gnu::noinline]] void kept_end(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to);
template <bool Leaving>
[[gnu::noinline]] void kept_end_quick(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to);
[[gnu::always_inline]] inline void kept_stop();
[[gnu::always_inline]] inline bool icache_holds(u32 address);

} // namespace

void psx_kit_kept_carry_drop();

// ---- Entry, blocks and leaving ----

// Precise slicing is on: the slicer may run the block elsewhere, and the routine leaves.
bool psx_kit_slice_block(CPUState* ctx, u32 pc, u32 block_instructions)
{
    kept_stop();
    psx_kit_kept_carry_drop();
    if (g_precise_slice.slice_block(ctx, pc, block_instructions, 0)) {
        psx_cyc_bb_defer_end();
        return true;
    }
    return false;
}

namespace {

[[gnu::noinline]] void fetch_advance_apart(u32 n)
{
    psx_advance_cycles(n);
}

} // namespace

// The fetch as psx_icache_fetch makes it, a miss with the cache on (no replay, no journal)
// made here without the machine's miss entry and its tests again; any other miss goes there.
[[gnu::flatten]] void psx_kit_fetch(CPUState* ctx, u32 pc)
{
    if (icache_holds(pc)) [[likely]]
        return;
    if (g_ls_replay_active != 0 || g_psx_icache_active <= 0) [[unlikely]]
        return psx_icache_fetch_miss(ctx, pc);
    u32 cycles = kIcacheUncachedFetchCycles;
    if (pc <= kIcacheUncachedAbove) {
        if (g_psx_icache_journal.on != 0) [[unlikely]]
            return psx_icache_fetch_miss(ctx, pc);
        psx_icache_fill_line(pc);
        cycles = psx_icache_fill_cycles(pc);
    }
    // A miss stalls the pipeline: the live load overlap is lost.
    ctx->credit[ctx->credit_reg] = 0;
    ctx->credit_reg = 0;
    // (No replay runs here: the test above sent it to the machine's miss.)
    psx_icache_miss_advance<false, fetch_advance_apart>(cycles);
}

namespace {

[[gnu::always_inline]] inline void leave(CPUState* ctx, u32 pc)
{
    psx_check_interrupts_at(ctx, pc);
    ctx->pc = pc;
    psx_cyc_bb_defer_end();
}

} // namespace

void psx_kit_flush()
{
    psx_cyc_batch_flush();
}

// A block that leaves without its end (its pc slot set by a service) is measured no more:
// the next block's end must not take it for the measured one.
void psx_kit_leave_as_is()
{
    if (g_psx_kept.mode != kKeptNot)
        kept_stop();
    psx_cyc_bb_defer_end();
}

// ---- Time ----

namespace {

// Plain instructions stepped as they would be one by one, when nothing waits to become
// live and the batch takes every charge: each spends the live credit or an issue cycle,
// and the first that names the live register ends it.
[[gnu::always_inline]] inline void steps_settled(CPUState* ctx, const u32* masks, u32 n, u32 named, bool flush)
{
    const u32 reg = ctx->credit_reg;
    const u32 live = ctx->credit[reg];
    u32 free = 0;
    u32 live_end = 0;
    if (live != 0) [[unlikely]] {
        u32 k = 0;
        while (k < n && (((masks[k] & ~1u) >> reg) & 1) == 0)
            ++k;
        free = live < (k < n ? k + 1 : n) ? live : (k < n ? k + 1 : n);
        live_end = k < n ? 0 : live - free;
    }
    psx_cyc_clear_sources(ctx, named);
    ctx->credit[reg] = static_cast<u8>(live_end);
    ctx->credit[kNoLoadReg] = static_cast<u8>(ctx->pending_load_latency);
    ctx->last_load_dest = kNoLoadReg;
    // At a block end the batch is flushed next: the run and the batch reach the clock
    // together.
    if (flush)
        psx_advance_cycles(n - free);
    else
        psx_cyc_charge_run(n - free);
}

[[gnu::always_inline]] inline bool settled(const CPUState* ctx)
{
    return ctx->pending_load_dest == kNoLoadReg && psx_cyc_charge_grows_batch();
}

// Instructions [i, j) of a run that fetch no line after the first: a first step that makes
// a waiting load live is made alone; the rest are settled at once when they can be.
[[gnu::always_inline]] inline void stretch(CPUState* ctx, const u32* masks, u32 i, u32 j, u32 named, bool flush)
{
    if (ctx->pending_load_dest != kNoLoadReg) {
        psx_cyc_step(ctx, masks[i]);
        if (++i == j)
            return;
        named = 0;
        for (u32 k = i; k < j; ++k)
            named |= masks[k];
    }
    if (settled(ctx)) [[likely]] {
        steps_settled(ctx, masks + i, j - i, named & ~1u, flush);
        return;
    }
    for (; i < j; ++i)
        psx_cyc_step(ctx, masks[i]);
}

// A run of plain instructions, stepped as its instructions one by one would be: the line
// fetches where they fall, each step in order.
[[gnu::always_inline]] inline void steps(CPUState* ctx, const u32* masks, u64 shape, u32 pc, bool flush)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    if (shape & kit::kRunFetchFirst)
        psx_icache_fetch(ctx, pc);
    if ((shape & kit::kRunFetchLater) == 0) [[likely]] {
        stretch(ctx, masks, 0, n, static_cast<u32>(shape >> 32), flush);
        return;
    }
    u32 i = 0;
    while (i < n) {
        if (i != 0)
            psx_icache_fetch(ctx, pc + 4 * i);
        u32 j = i + 1;
        u32 named = masks[i];
        while (j < n && (masks[j] & 1) == 0)
            named |= masks[j++];
        stretch(ctx, masks, i, j, named, flush && j == n);
        i = j;
    }
}

// n instructions that name no register, from pc: the same steps and line fetches, in the
// same order, as n single instructions (fetch_first: the first one's fetch, at a block or
// line start, is due too). Between two line starts, while nothing waits to become live and
// the batch takes the charges, the live credit pays for the first of them and every other
// takes one issue cycle.
[[gnu::always_inline]] inline void run_naming_none(CPUState* ctx, u32 pc, u32 n, bool fetch_first)
{
    u32 i = 0;
    while (i < n) {
        if (i == 0 ? fetch_first : (pc & 15) == 0)
            psx_icache_fetch(ctx, pc);
        u32 to_line = (16 - (pc & 15)) / 4;
        u32 count = n - i < to_line ? n - i : to_line;
        if (ctx->pending_load_dest == kNoLoadReg && psx_cyc_charge_grows_batch()) [[likely]] {
            u8& live = ctx->credit[ctx->credit_reg];
            u32 free = live < count ? live : count;
            live = static_cast<u8>(live - free);
            ctx->credit[kNoLoadReg] = static_cast<u8>(ctx->pending_load_latency);
            ctx->last_load_dest = kNoLoadReg;
            psx_cyc_charge_run(count - free);
        } else {
            for (u32 k = 0; k < count; ++k)
                psx_cyc_step(ctx, 0);
        }
        i += count;
        pc += 4 * count;
    }
}

// Whether the cache's tag of a fetch address's word holds it (a hit), the tag found by the
// address's word offset in bytes.
[[gnu::always_inline]] inline bool icache_holds(u32 address)
{
    u32 tag;
    std::memcpy(&tag, reinterpret_cast<const char*>(g_psx_icache_tv) + (address & (4 * kIcacheWords - 4)), 4);
    return tag == address;
}

// The line starts a run of n instructions from pc reaches after its first line.
[[gnu::always_inline]] inline u32 later_lines(u32 pc, u32 n)
{
    return ((pc & 15) + 4 * n - 1) >> 4;
}

// A run that reaches one later line, which is in the cache: that fetch is a hit, which
// changes nothing, and the run ends as one that fetches no later line.
// (As later_lines(pc, n) == 1 && icache_holds(line), with one load: the tag of the line slot
// the run's last instruction falls in. A tag is the reset tag or an address of the slot it
// sits in (the fills write no other, and a snapshot's other tags are refused), so that the
// tag there is `line` only where that slot is line's own; and a run of 255 instructions at
// most ends less than 4 KiB past line, so that its last instruction is then in line itself.)
[[gnu::always_inline]] inline bool later_line_hits(u32 pc, u64 shape)
{
    const u32 line = (pc & ~15u) + 16;
    const u32 last = pc + 4 * static_cast<u32>(shape & 0xFF) - 4;
    u32 tag;
    std::memcpy(&tag, reinterpret_cast<const char*>(g_psx_icache_tv) + (last & (4 * kIcacheWords - 16)), 4);
    return tag == line;
}

// The same for a run that reaches two later lines: whether the second is in the cache.
[[gnu::always_inline]] inline bool line_after_hits(u32 pc, u64 shape)
{
    const u32 line = (pc & ~15u) + 32;
    const u32 last = pc + 4 * static_cast<u32>(shape & 0xFF) - 4;
    u32 tag;
    std::memcpy(&tag, reinterpret_cast<const char*>(g_psx_icache_tv) + (last & (4 * kIcacheWords - 16)), 4);
    return tag == line;
}

// Whether every line a run reaches after its first is in the cache: those fetches are
// hits, which change nothing, and the run is stepped as one that fetches no later line.
[[gnu::always_inline]] inline bool later_lines_hit(u32 pc, u32 n)
{
    const u32 lines = later_lines(pc, n);
    u32 line = pc & ~15u;
    for (u32 i = 0; i < lines; ++i) {
        line += 16;
        if (!icache_holds(line))
            return false;
    }
    return true;
}

// A run whose first instruction makes a waiting load live, while slot 0 leads (as after
// every load): the first instruction spends a cycle of slot 0's credit (which a load of
// the same register right after another leaves live) or takes its issue cycle, and gives
// the load's register its latency as credit; each later one spends a cycle of that instead
// of its own, up to and with the first that names the register (r0 is never named: its
// credit lasts), and none from an uncached fetch on (which stalls the overlap away) at
// instruction `stall` (n: none; such a fetch is only made with slot 0 empty).
[[gnu::always_inline]] inline bool waiting_load_steps(const CPUState* ctx)
{
    return ctx->credit_reg == 0;
}

struct WaitingRun {
    u32 cycles;
    u32 left;  // the credit the run leaves live
};

template <class Masks>
[[gnu::always_inline]] inline WaitingRun waiting_run(const CPUState* ctx, Masks masks, u32 n, u32 named, u32 stall)
{
    const u32 reg = ctx->pending_load_dest;
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    u32 reader = n;
    if ((named >> reg) & 1) {
        for (u32 i = 1; i < n; ++i)
            if ((masks[i] >> reg) & 1) {
                reader = i;
                break;
            }
    }
    u32 spend = reader < n ? reader : n - 1;
    if (spend > stall - 1)
        spend = stall - 1;
    const u32 spent = latency < spend ? latency : spend;
    const u32 issue = ctx->credit[0] != 0 ? 0u : 1u;
    return {issue + (n - 1) - spent, (reader < n || stall < n) ? 0u : latency - spent};
}

// The sources a run reads lose their credit. The bit's index is counted with tzcnt
// (bsf on a machine without it, the same for a nonzero word) into a 64-bit register, so
// that the loop widens nothing and breaks no dependency it does not have.
[[gnu::always_inline]] inline void clear_run_sources(CPUState* ctx, u64 named)
{
    for (; named != 0; named &= named - 1) {
#if defined(__x86_64__)
        u64 reg;
        asm("tzcnt %1, %0" : "=r"(reg) : "r"(named));
#else
        const u64 reg = static_cast<u64>(__builtin_ctzll(named));
#endif
        ctx->credit[reg] = 0;
    }
}

// The scoreboard after such a run: slot 0's credit (`slot0`, as the run found it) one less,
// the credits of the registers the run names spent, `left` of the load's latency to its
// register, which leads unless the run stalled the overlap away, and the load handed on.
[[gnu::always_inline]] inline void waiting_run_left(CPUState* ctx, u32 n, u64 named, u32 slot0, u32 left, bool stalled)
{
    const u32 reg = ctx->pending_load_dest;
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    if (slot0 != 0)
        ctx->credit[0] = static_cast<u8>(slot0 - 1);
    clear_run_sources(ctx, named);
    ctx->credit[reg] = static_cast<u8>(left);
    ctx->credit_reg = static_cast<u8>(stalled ? 0 : reg);
    ctx->pending_load_dest = kNoLoadReg;
    if (n >= 2) {
        ctx->credit[kNoLoadReg] = latency;
        ctx->last_load_dest = kNoLoadReg;
    } else {
        ctx->last_load_dest = static_cast<u8>(reg);
    }
}

[[gnu::always_inline]] inline void waiting_run_done(CPUState* ctx, u32 n, u32 named, u32 left, bool stalled)
{
    waiting_run_left(ctx, n, named, ctx->credit[0], left, stalled);
}

// The commonest run: no line fetch after the first instruction's, nothing waiting, no
// credit live, every charge taken by the batch: each instruction is one issue cycle, and
// the run is those cycles and the credits it reads away.
[[gnu::always_inline]] inline bool plain_run(CPUState* ctx, u32 n, u32 named, bool flush)
{
    if (((ctx->pending_load_dest ^ kNoLoadReg) | ctx->credit[ctx->credit_reg]) != 0 || !psx_cyc_charge_grows_batch())
        return false;
    // The clock first, the scoreboard after (no device looks at it, and its byte stores
    // would make the clock's state be read again).
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    if (flush)
        psx_advance_cycles(n);
    else
        psx_cyc_charge_run(n);
    psx_cyc_clear_sources(ctx, named);
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    return true;
}

// Every other run (its first fetch made when `shape` no longer asks for it): one whose
// later fetches are all hits is stepped as one that fetches no later line; one whose first
// instruction makes a waiting load live is stepped at once too; the rest one by one where
// they must be.
[[gnu::noinline, gnu::flatten]] void steps_slow(CPUState* ctx, const u32* masks, u64 shape, u32 pc, bool flush)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    if ((shape & kit::kRunFetchLater) != 0 && pc <= kIcacheUncachedAbove && later_lines_hit(pc, n)) {
        shape &= ~kit::kRunFetchLater;
        if (shape & kit::kRunFetchFirst) {
            psx_icache_fetch(ctx, pc);
            shape &= ~kit::kRunFetchFirst;
        }
        if (plain_run(ctx, n, named, flush))
            return;
    }
    if ((shape & (kit::kRunFetchLater | kit::kRunFetchFirst)) == 0 && ctx->pending_load_dest != kNoLoadReg &&
        waiting_load_steps(ctx) && psx_cyc_charge_grows_batch()) {
        const WaitingRun run = waiting_run(ctx, masks, n, named, n);
        if (flush)
            psx_advance_cycles(run.cycles);
        else
            psx_cyc_charge_run(run.cycles);
        waiting_run_done(ctx, n, named, run.left, false);
        return;
    }
    steps(ctx, masks, shape, pc, flush);
}

[[gnu::always_inline]] inline void run_steps(CPUState* ctx, const u32* masks, u64 shape, u32 pc, bool flush)
{
    if ((shape & kit::kRunFetchLater) == 0) [[likely]] {
        if (shape & kit::kRunFetchFirst)
            psx_icache_fetch(ctx, pc);
        if (plain_run(ctx, static_cast<u32>(shape & 0xFF), static_cast<u32>(shape >> 32), flush)) [[likely]]
            return;
        shape &= ~kit::kRunFetchFirst;  // made
    }
    if (shape & kit::kRunNamesNone) {
        run_naming_none(ctx, pc, static_cast<u32>(shape & 0xFF), (shape & kit::kRunFetchFirst) != 0);
        return;
    }
    steps_slow(ctx, masks, shape, pc, flush);
}

// psx_irq_block_end_quick as the ends ask it: past its one test of the watched words, only
// a running handler (the busy word's other half, a deferred switch, takes the whole way)
// with interrupts disabled may stand for its check, the watch word and a native library's
// cycles being off.
// (The busy word's low half is the handler's word, read with it. The watched words go above
// the handler's word, so that one compare tells the ways apart: 0, nothing on; 1, a handler
// runs (its word is 1 then) and nothing else is on, not even a deferred switch; anything else
// takes the whole way, which settles what a handler's end would as its check. The native
// library's word is a user-space address, whose top bit the shift cannot lose.)
static_assert(offsetof(PsxIrqCheckHot, in_exception) == 0 && std::endian::native == std::endian::little);
[[gnu::always_inline]] inline u32 end_quick(const CPUState* ctx)
{
    const u64 off = g_psx_block_end_watch | reinterpret_cast<uintptr_t>(g_overlay_flush_pending_cycles);
    const u64 key = (off << 1) | psx_irq_check_busy();
    if (key == 0) [[likely]]
        return kBlockEndFast;
    if (key != 1 || (ctx->cop0[kCop0Sr] & kSrIec) != 0)
        return kBlockEndWhole;
    // (The switch is compared as its low byte where it lies, in one instruction; a word with
    // that byte 0 is read whole, past a barrier so that the two reads are not made one.)
    if (static_cast<u8>(g_irq_handler_checks_settled_enabled) != 0) [[likely]]
        return kBlockEndHandler;
    asm volatile("" ::: "memory");
    return g_irq_handler_checks_settled_enabled != 0 ? kBlockEndHandler : kBlockEndWhole;
}

// An end's settle after end_quick's answer, each quick answer going on in a copy of its own:
// `as` takes the answer as a constant (std::integral_constant) and tells whether it settled
// the end; false where end_quick answers the whole way.
template <class As>
[[gnu::always_inline]] inline bool end_as_quick_answer(const CPUState* ctx, As as)
{
    const u32 kind = end_quick(ctx);
    if (kind == kBlockEndFast) [[likely]]
        return as(std::integral_constant<u32, kBlockEndFast>{});
    if (kind == kBlockEndHandler)
        return as(std::integral_constant<u32, kBlockEndHandler>{});
    return false;
}

// psx_irq_block_end_settles and psx_irq_block_end_count as the commonest ends ask them, once
// end_quick was not kBlockEndWhole: the handler's word read as end_quick reads it, so that the
// three share one load. (Only there: in the ends that keep more in registers the shared load
// costs more than it saves.)
[[gnu::always_inline]] inline bool end_settles_shared(const CPUState* ctx)
{
    if (static_cast<u32>(psx_irq_check_busy()) != 0)
        return true;
    return psx_irq_none_due(ctx) && !psx_irq_next_fast_exit_owes_upkeep();
}

[[gnu::always_inline]] inline void end_count_shared()
{
    if (static_cast<u32>(psx_irq_check_busy()) != 0) [[unlikely]]
        psx_irq_handler_check_count();
    else
        psx_irq_fast_exit_count();
}

// The count of an end settled once end_quick answered Kind (not kBlockEndWhole).
template <u32 Kind>
[[gnu::always_inline]] inline void end_count_as()
{
    if constexpr (Kind == kBlockEndHandler)
        psx_irq_handler_check_count();
    else
        psx_irq_fast_exit_count();
}

// Once end_quick answered `kind` (not kBlockEndWhole): whether the check it stands for settles
// here, as psx_irq_block_end_settles has it (a masked handler's always does), without reading
// the handler's word again.
[[gnu::always_inline]] inline bool end_settles(const CPUState* ctx, u32 kind)
{
    return kind == kBlockEndHandler || (psx_irq_none_due(ctx) && !psx_irq_next_fast_exit_owes_upkeep());
}

// The commonest block end: the common run, and a check that neither services devices nor
// has anything to deliver or to look after (the check's fast exit). Decided before
// anything changes, so that the path makes no call; anything else takes the whole way.
// Later: whether the run may reach lines after its first (their fetches made where they
// fall; kLaterOne: one of them, a run that reaches more takes the whole way); Waiting: a
// run whose first instruction makes a waiting load live (else nothing waits).
// The nesting depth is not asked: at a block end the check's flush brings the batch to the
// clock, so short of the service point a run outside any nesting (whose charges would open
// and fill a batch of their own, or reach the clock at once) leaves the same clock, batch
// and scoreboard, and the leave the same depth.
enum LaterLines { kLaterNone, kLaterOne, kLaterAny };

// The rest of a quick end once its fetches are known: `fetch` their cycles, `stall` the
// first instruction after an uncached later fetch (n: none).
// `live`: (nothing waiting) the credit of register `reg` that is live through the run (no
// instruction of it names the register), which its first instructions spend in place of
// their issue cycles: a load's credit, or the one slot 0 leads with after a first fetch that
// missed (r0 is never named).
// Known: what end_quick answered, where the caller asked it and keeps the answer apart
// (kBlockEndFast or kBlockEndHandler; kBlockEndWhole: not known here), so that the settle test
// and the count need not tell a running handler again.
template <bool Waiting, class Masks = const u32*, bool Shared = false, u32 Known = kBlockEndWhole>
[[gnu::always_inline]] inline bool quick_end_rest(CPUState* ctx, Masks masks, u64 shape, u32 fetch, u32 stall,
                                                  u32 live = 0, u32 reg = 0)
{
    constexpr bool waiting = Waiting;
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 live_spent = live < n ? live : n;
    WaitingRun run{n - live_spent, 0};
    if (waiting)
        run = waiting_run(ctx, masks, n, static_cast<u32>(shape >> 32), stall);
    const u32 batch = g_psx_cyc_batch;
    const u64 total = static_cast<u64>(batch) + fetch + run.cycles;
    if (psx_cycle_count + total >= psx_next_service_cycle)
        return false;
    if constexpr (Known != kBlockEndWhole) {
        if (!end_settles(ctx, Known))
            return false;
    } else if (!(Shared ? end_settles_shared(ctx) : psx_irq_block_end_settles(ctx))) {
        return false;
    }
    // What the fetches' advances, the steps and the check's flush do here: the batch, the
    // fetches and the run reach the clock, short of the service point.
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += total;
    if constexpr (Known == kBlockEndHandler)
        psx_irq_handler_check_count();
    else if constexpr (Known == kBlockEndFast)
        psx_irq_fast_exit_count();
    else if constexpr (Shared)
        end_count_shared();
    else
        psx_irq_block_end_count();
    if (waiting) {
        waiting_run_done(ctx, n, static_cast<u32>(shape >> 32), run.left, stall < n);
        return true;
    }
    if (fetch != 0)
        ctx->credit_reg = 0;
    if (live != 0)
        ctx->credit[reg] = static_cast<u8>(live - live_spent);
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    clear_run_sources(ctx, shape >> 32);
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    return true;
}

// Misses: a fetch that misses in cached code is made too (its line filled once the end is
// decided, its cycles with the run's): the cache on, no journal of its fills. A first fetch
// that misses, as an uncached one, leaves no register live (its credit stalled away) and
// slot 0 leading, so that its run may start with a credit live, and a run after a load
// needs no slot 0 lead but the one that fetch makes.
template <LaterLines Later, bool Waiting, class Masks = const u32*, bool Misses = false>
[[gnu::always_inline]] inline bool quick_end(CPUState* ctx, Masks masks, u64 shape, u32 pc)
{
    constexpr bool waiting = Waiting;
    if (Later == kLaterOne && (shape & kit::kRunFetchLater) != 0 && later_lines(pc, static_cast<u32>(shape & 0xFF)) != 1)
        return false;
    const bool first_misses = Misses && (shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc);
    if (!first_misses && (waiting ? !waiting_load_steps(ctx) : ctx->credit[ctx->credit_reg] != 0))
        return false;
    // The clock's switches and what else may want the check, in one test.
    if (end_quick(ctx) == kBlockEndWhole)
        return false;
    // The run's fetches: a hit costs nothing; an uncached fetch (ROM code) costs its
    // cycles and leaves no register live, so no credit may wait in slot 0; a miss in
    // cached code takes the whole way (or, with Misses, costs its fill's cycles as that).
    u32 fetch = 0;
    bool fills = false;
    // (Misses: the credit slot 0 holds after the first fetch, which that fetch leads with;
    // a later fetch that misses must find none.)
    const u32 slot0_after_first = first_misses && ctx->credit_reg == 0 ? 0u : ctx->credit[0];
    const auto made = [&](u32 address) {
        if (icache_holds(address))
            return true;
        if (g_psx_icache_active <= 0)
            return false;
        if (Misses ? address != pc && slot0_after_first != 0 : ctx->credit[0] != 0)
            return false;
        if (address <= kIcacheUncachedAbove) {
            if (!Misses || g_psx_icache_journal.on != 0)
                return false;
            fetch += psx_icache_fill_cycles(address);
            fills = true;
            return true;
        }
        fetch += kIcacheUncachedFetchCycles;
        return true;
    };
    const u32 n = static_cast<u32>(shape & 0xFF);
    if ((shape & kit::kRunFetchFirst) != 0) [[likely]] {
        if (!made(pc))
            return false;
    }
    u32 stall = n;  // the first instruction after an uncached later fetch
    if (Later != kLaterNone && (shape & kit::kRunFetchLater) != 0) {
        const u32 lines = later_lines(pc, n);
        u32 line = (pc & ~15u) + 16;
        u32 at = (16 - (pc & 15)) / 4;  // the instruction that fetches the line
        if (Later == kLaterOne) {
            const u32 before = fetch;
            if (!made(line))
                return false;
            if (waiting && fetch != before)
                stall = at;
        } else {
            for (u32 i = 0; i < lines; ++i, line += 16, at += 4) {
                const u32 before = fetch;
                if (!made(line))
                    return false;
                if (waiting && fetch != before && stall == n)
                    stall = at;
            }
        }
    }
    if constexpr (Misses) {
        // The first fetch's stall, before the run's first step: the live credit ends and
        // slot 0 leads, with the credit it holds (a run after a load spends it in its first
        // step, any other run in its steps as a live credit of r0, which none names).
        const u8 reg = ctx->credit_reg;
        const u8 live = ctx->credit[reg];
        if (first_misses) {
            ctx->credit[reg] = 0;
            ctx->credit_reg = 0;
        }
        if (!quick_end_rest<Waiting, Masks>(ctx, masks, shape, fetch, stall,
                                            !waiting && first_misses ? slot0_after_first : 0u)) {
            ctx->credit[reg] = live;  // as it was: the whole way makes the fetch itself
            ctx->credit_reg = reg;
            return false;
        }
        if (fills) {
            // The lines the fetches missed, filled (each is a line of its own).
            if ((shape & kit::kRunFetchFirst) != 0 && pc <= kIcacheUncachedAbove && !icache_holds(pc))
                psx_icache_fill_line(pc);
            if (Later != kLaterNone && (shape & kit::kRunFetchLater) != 0) {
                u32 line = (pc & ~15u) + 16;
                for (u32 i = 0, lines = later_lines(pc, n); i < lines; ++i, line += 16)
                    if (line <= kIcacheUncachedAbove && !icache_holds(line))
                        psx_icache_fill_line(line);
            }
        }
        ++g_psx_kit_missed_fetches;
        return true;
    } else {
        return quick_end_rest<Waiting, Masks>(ctx, masks, shape, fetch, stall);
    }
}

// The quick end's leave: the pc slot, and one nesting level less (the outermost routine's
// leave settles the batch, which the block end left empty).
[[gnu::always_inline]] inline void quick_leave(CPUState* ctx, u32 next_pc)
{
    ctx->pc = next_pc;
    i32 depth = g_psx_cyc_bb_defer;
    if (depth > 0)
        g_psx_cyc_bb_defer = depth - 1;
}

// An end settled at once: the batch (in `total`) and the run reach the clock, short of the
// service point, and the check's count moves as its fast exit has it.
[[gnu::always_inline]] inline void settle_now(u64 total)
{
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += total;
    psx_irq_block_end_count();
}

// An end settled with its missed line: the line filled and counted, then the leave.
template <bool Leave>
[[gnu::always_inline]] inline void missed_line_made(CPUState* ctx, u32 line, u32 to)
{
    psx_icache_fill_line(line);
    ++g_psx_kit_missed_fetches;
    if constexpr (Leave)
        quick_leave(ctx, to);
}

[[gnu::noinline, gnu::flatten]] void steps_check(CPUState* ctx, const u32* masks, u64 shape, u32 pc, u32 check_pc)
{
    run_steps(ctx, masks, shape, pc, true);
    // A check pc with kit::kCheckWithoutRow is one the dispatch table has no row for.
    if (check_pc & kit::kCheckWithoutRow)
        psx_check_interrupts_inside(ctx, check_pc & ~kit::kCheckWithoutRow);
    else
        psx_check_interrupts_at(ctx, check_pc);
}

[[gnu::noinline, gnu::flatten]] void steps_leave(CPUState* ctx, const u32* masks, u64 shape, u32 pc, u32 next_pc)
{
    run_steps(ctx, masks, shape, pc, true);
    leave(ctx, next_pc);
}

// A block end goes on in one of two ways once its run is made: with the check at `to`
// (the routine goes on there itself) or with the leave to `to`. The ends below are written
// once for both.
using WholeEnd = void (*)(CPUState*, const u32*, u64, u32, u32);
template <bool Leave>
constexpr WholeEnd whole_end = Leave ? steps_leave : steps_check;

// What a quick end does after its run: the quick leave for a leave; for a check that goes
// back in its routine (a loop's way round, whose blocks are not kept: a poll of an interrupt
// register or of the serial port's status, say), the pass's end shown to the counted loop
// passes, which count passes of fast exits and, while g_loop_passes_in_handlers_enabled is
// on, of a masked handler's settled checks (a quick end inside a handler is one of those).
// Known as in quick_end_rest: kBlockEndFast runs outside a handler, kBlockEndHandler inside
// one (end_quick's answers have the handler's word 0 and 1), so that its word is not read again.
template <bool Leave, u32 Known = kBlockEndWhole>
[[gnu::always_inline]] inline void quick_done(CPUState* ctx, u32 pc, u32 to)
{
    if constexpr (Leave)
        quick_leave(ctx, to);
    else if ((to & ~kit::kCheckWithoutRow) <= pc) [[unlikely]] {
        if (Known == kBlockEndHandler ? false : Known == kBlockEndFast || g_irq_check.in_exception == 0)
            psx_loop_pass_end(ctx, to & ~kit::kCheckWithoutRow);
        else if (g_loop_passes_in_handlers_enabled != 0)
            psx_loop_pass_end_in_handler(ctx, to & ~kit::kCheckWithoutRow);
    }
}

} // namespace

namespace {

[[gnu::noinline, gnu::flatten]] void steps_rest(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    run_steps(ctx, masks, shape, pc, false);
}

// The runs inside a block that are not the commonest one, settled without a call where
// they can be: no later line, the first fetch (if due) a hit or an uncached fetch short of
// the service point, nothing live, nothing waiting or a load the first instruction makes
// live, and the batch takes the run.
// A run inside a block whose first fetch is a hit, not due or (uncached) a miss, and whose one
// later line misses (in cached code, or uncached: the ROM's code), while slot 0 leads with no
// credit and, when a load waits, no instruction of the run names its register (or, when none
// waits, no credit is live): the steps before the line go into the batch (a waiting load's
// latency spent by those after the first, as waiting_run has it), the fetch brings the batch
// and its cycles (a fill's, or an uncached fetch's) to the clock (short of the service point,
// as the fetch's advance would find it) and ends the overlap, and the steps from the line open
// the batch again, as steps_rest would step them; false (nothing changed) for any other run.
[[gnu::always_inline]] inline bool inside_line_missed(CPUState* ctx, u64 shape, u32 pc)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    const u32 line = (pc & ~15u) + 16;
    const u32 reg = ctx->pending_load_dest;
    const bool waiting = reg != kNoLoadReg;
    // (Only a fill has a journal to keep.)
    const bool uncached = line > kIcacheUncachedAbove;
    // An uncached first fetch that misses (the ROM's run from a line start) comes first: it
    // brings the batch and its cycles to the clock and stalls the live credit away, so that
    // slot 0 leads (with the credit it holds unless it was the live one).
    const bool first_misses = (shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc);
    const u32 lead = first_misses ? 0u : ctx->credit_reg;
    const u32 slot0 = first_misses && ctx->credit_reg == 0 ? 0u : ctx->credit[0];
    if (g_psx_kit_missed_fetches_enabled == 0 || slot0 != 0 ||
        (first_misses && (!uncached || pc <= kIcacheUncachedAbove)) ||
        (waiting ? lead != 0 || ((named >> reg) & 1) != 0 : !first_misses && ctx->credit[lead] != 0) ||
        later_lines(pc, n) != 1 || g_psx_icache_active <= 0 || (!uncached && g_psx_icache_journal.on != 0) ||
        !psx_cyc_charge_grows_batch() || icache_holds(line))
        return false;
    const u32 at = (16 - (pc & 15)) / 4;  // the instruction that fetches the line (before the last)
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    const u32 spent = !waiting ? 0u : latency < at - 1 ? latency : at - 1;
    const u32 batch = g_psx_cyc_batch;
    const u64 now = psx_cycle_count + batch + (first_misses ? kIcacheUncachedFetchCycles : 0u) + (at - spent) +
                    (uncached ? kIcacheUncachedFetchCycles : psx_icache_fill_cycles(line));
    // (A batch whose sums would wrap is charged apart on the way it takes.)
    if (now >= psx_next_service_cycle || batch > 0xFFFFFFFFu - n - kIcacheLineFillCycles)
        return false;
    psx_cycle_count = now;
    g_psx_cyc_batch = n - at;
    g_psx_cyc_batch_limit = 0;
    ctx->credit[ctx->credit_reg] = 0;  // (none but the first fetch's stall has one to end)
    clear_run_sources(ctx, named);
    if (waiting) {
        ctx->credit[reg] = 0;
        ctx->pending_load_dest = kNoLoadReg;
    }
    ctx->credit_reg = 0;
    ctx->credit[kNoLoadReg] = static_cast<u8>(latency);
    ctx->last_load_dest = kNoLoadReg;
    if (!uncached)
        psx_icache_fill_line(line);
    ++g_psx_kit_missed_fetches;
    return true;
}

// A run's first fetch that misses, made at once: its cycles reach the clock with the open
// batch, its line filled in cached code, no register live after it (the caller closes the
// batch). False, nothing changed, where the fetch goes the long way: missed fetches not
// settled at once or the journal on (cached code), the cache off, the service point
// reached, or (SlotZeroLeads) a credit in slot 0 that the fetch would leave live.
template <bool SlotZeroLeads>
[[gnu::always_inline]] inline bool first_fetch_made(CPUState* ctx, u32 pc, u32 batch)
{
    u32 cycles = kIcacheUncachedFetchCycles;
    if (pc <= kIcacheUncachedAbove) {
        if (g_psx_kit_missed_fetches_enabled == 0 || g_psx_icache_journal.on != 0) [[unlikely]]
            return false;
        cycles = psx_icache_fill_cycles(pc);
    }
    if (g_psx_icache_active <= 0 || psx_cycle_count + batch + cycles >= psx_next_service_cycle ||
        (SlotZeroLeads && ctx->credit_reg != 0 && ctx->credit[0] != 0)) [[unlikely]]
        return false;
    if (pc <= kIcacheUncachedAbove) {
        psx_icache_fill_line(pc);
        ++g_psx_kit_missed_fetches;
    }
    ctx->credit[ctx->credit_reg] = 0;
    ctx->credit_reg = 0;
    if (batch != 0)
        g_psx_cyc_batch_limit = 0;
    psx_cycle_count += static_cast<u64>(batch) + cycles;
    return true;
}

// A run whose later lines were looked at (steps_later_lines) if it reaches any: it fetches
// none past its first unless they could not be settled so.
[[gnu::noinline]] void steps_inside_way(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    if ((shape & kit::kRunFetchLater) == 0 && psx_cyc_charge_grows_batch()) [[likely]] {
        if ((shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc)) {
            // What the fetch does (ROM code; a miss in cached code, its line filled): its
            // cycles reach the clock with the batch, and no register stays live.
            if (!first_fetch_made<false>(ctx, pc, g_psx_cyc_batch))
                goto rest;
            g_psx_cyc_batch = 0;
            shape &= ~kit::kRunFetchFirst;  // made
        }
        const u32 batch = g_psx_cyc_batch;
        if (((ctx->pending_load_dest ^ kNoLoadReg) | ctx->credit[ctx->credit_reg]) == 0 && batch + n >= batch) [[likely]] {
            g_psx_cyc_batch = batch + n;
            const u8 latency = static_cast<u8>(ctx->pending_load_latency);
            psx_cyc_clear_sources(ctx, named);
            ctx->credit[kNoLoadReg] = latency;
            ctx->last_load_dest = kNoLoadReg;
            return;
        }
        if (ctx->pending_load_dest != kNoLoadReg) {
            if (waiting_load_steps(ctx)) {
                const WaitingRun run = waiting_run(ctx, masks, n, named, n);
                if (batch + run.cycles >= batch) {
                    g_psx_cyc_batch = batch + run.cycles;
                    waiting_run_done(ctx, n, named, run.left, false);
                    return;
                }
            }
        } else if (g_psx_kit_live_runs_enabled != 0) {
            // A live credit (as steps_settled has it): the run's first instructions up to
            // the first that names its register, and no more than the credit, take no
            // issue cycle.
            const u32 reg = ctx->credit_reg;
            const u32 live = ctx->credit[reg];
            u32 reader = n;
            if ((named >> reg) & 1) {
                for (u32 i = 0; i < n; ++i)
                    if (((masks[i] & ~1u) >> reg) & 1) {
                        reader = i;
                        break;
                    }
            }
            const u32 reach = reader < n ? reader + 1 : n;
            const u32 free = live < reach ? live : reach;
            if (batch + (n - free) >= batch) {
                g_psx_cyc_batch = batch + (n - free);
                const u8 latency = static_cast<u8>(ctx->pending_load_latency);
                psx_cyc_clear_sources(ctx, named & ~1u);
                ctx->credit[reg] = static_cast<u8>(reader < n ? 0u : live - free);
                ctx->credit[kNoLoadReg] = latency;
                ctx->last_load_dest = kNoLoadReg;
                ++g_psx_kit_live_runs;
                return;
            }
        }
    }
rest:
    steps_rest(ctx, masks, shape, pc);
}

// A run inside a block whose later lines are not all in the cache: one later line that
// misses is settled at once where it can be; any other goes on the general way with its lines
// as they are (steps_inside_way's way for a run that fetches later lines).
[[gnu::noinline, gnu::flatten]] void steps_line_missed(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if (inside_line_missed(ctx, shape, pc))
        return;
    steps_rest(ctx, masks, shape, pc);
}

[[gnu::noinline]] void steps_settled(CPUState* ctx, const u32* masks, u64 shape, u32 pc);
[[gnu::noinline]] void steps_waiting(CPUState* ctx, const u32* masks, u64 shape, u32 pc);

// A run whose later lines are all hits, stepped as one that fetches none: a run after a load
// or with a live credit goes to the way psx_kit_steps sends such a run to (each goes on to
// steps_inside_way, with the state as it was, where its tests fail), any other to
// steps_inside_way.
[[gnu::always_inline]] inline void steps_lines_hit(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if (ctx->pending_load_dest != kNoLoadReg)
        return steps_waiting(ctx, masks, shape, pc);
    if (ctx->credit[ctx->credit_reg] != 0)
        return steps_settled(ctx, masks, shape, pc);
    steps_inside_way(ctx, masks, shape, pc);
}

// A run inside a block that reaches later lines: lines that are all in the cache are hits,
// which change nothing, so that the run is stepped as one that fetches no later line; any
// other goes on in steps_line_missed. (Apart, so that the hits save no registers.)
[[gnu::noinline]] void steps_later_lines(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if (pc <= kIcacheUncachedAbove) {
        // (later_lines_hit, with the last instruction's address as the bound.)
        const u32 last = pc + 4 * static_cast<u32>(shape & 0xFF) - 4;
        u32 line = (pc & ~15u) + 16;
        while (line <= last && icache_holds(line))
            line += 16;
        if (line > last)
            return steps_lines_hit(ctx, masks, shape & ~kit::kRunFetchLater, pc);
    }
    steps_line_missed(ctx, masks, shape, pc);
}

// The runs inside a block that are not the commonest one (above).
[[gnu::always_inline]] inline void steps_inside(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if ((shape & kit::kRunFetchLater) != 0)
        return steps_later_lines(ctx, masks, shape, pc);
    steps_inside_way(ctx, masks, shape, pc);
}

// A run with nothing waiting, no later line and the batch taking it, whose first fetch is due
// and misses, made as steps_inside makes it: past the fetch nothing is live (unless slot 0
// held a credit) and the batch is closed, so that the run is the common one. False (nothing
// changed) where steps_inside must make it.
[[gnu::always_inline]] inline bool first_missed_run(CPUState* ctx, u64 shape, u32 pc)
{
    // (The fetch makes slot 0 lead: a credit left there would be live after it.)
    if (!first_fetch_made<true>(ctx, pc, g_psx_cyc_batch))
        return false;
    g_psx_cyc_batch = static_cast<u32>(shape & 0xFF);
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    psx_cyc_clear_sources(ctx, static_cast<u32>(shape >> 32));
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    return true;
}

// steps_inside's two commonest ways for a run with nothing waiting, apart so that they save
// no registers: its first fetch due and missed (ROM code, or a cached line filled at once),
// or a live credit the run does not name. Anything else, or either of these when its test
// fails, goes on in steps_inside, which finds the state as it was (nothing changes here
// before the tests pass) and makes the same.
[[gnu::noinline]] void steps_settled(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    if ((shape & kit::kRunFetchLater) != 0 || !psx_cyc_charge_grows_batch()) [[unlikely]]
        return steps_inside(ctx, masks, shape, pc);
    const u32 batch = g_psx_cyc_batch;
    if ((shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc)) {
        if (!first_missed_run(ctx, shape, pc)) [[unlikely]]
            return steps_inside(ctx, masks, shape, pc);
        return;
    }
    // A live credit (psx_kit_steps found one, or a batch that cannot take the run, which
    // fails here as in steps_inside): no instruction of the run reads its register, so
    // that the first ones, up to the credit, take no issue cycle.
    const u32 reg = ctx->credit_reg;
    const u32 live = ctx->credit[reg];
    const u32 free = live < n ? live : n;
    if (g_psx_kit_live_runs_enabled == 0 || ((named >> reg) & 1) != 0 || batch + (n - free) < batch) [[unlikely]]
        return steps_inside(ctx, masks, shape, pc);
    g_psx_cyc_batch = batch + (n - free);
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    psx_cyc_clear_sources(ctx, named & ~1u);
    ctx->credit[reg] = static_cast<u8>(live - free);
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    ++g_psx_kit_live_runs;
}

// steps_inside's way for a run whose first instruction makes a waiting load live while slot
// 0 leads (as after every load), its fetch a hit if due and no later line: apart, so that
// this commonest of its cases saves no registers.
[[gnu::noinline]] void steps_waiting(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    // (The run's cycles are n at most: a batch that takes n takes them.)
    const u32 batch = g_psx_cyc_batch;
    // (A run that names the load's register, which few do, apart too: this way reads no
    // masks.)
    if (ctx->credit_reg != 0 || (shape & kit::kRunFetchLater) != 0 || !psx_cyc_charge_grows_batch() ||
        ((shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc)) || batch + n < batch ||
        ((named >> ctx->pending_load_dest) & 1) != 0) [[unlikely]]
        return steps_inside(ctx, masks, shape, pc);
    const WaitingRun run = waiting_run(ctx, masks, n, 0, n);
    g_psx_cyc_batch = batch + run.cycles;
    waiting_run_done(ctx, n, named, run.left, false);
}

// The same with a load waiting and no later line: steps_inside_way's way for it (steps_waiting
// sends every such run there), without steps_waiting's tests and steps_inside_way's first ones
// again. The fetch stalls the live credit away, so that slot 0 leads and the run makes the
// waiting load live as waiting_run has it, in a batch of its own.
[[gnu::noinline]] void steps_waiting_missed(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if ((shape & kit::kRunFetchLater) != 0) [[unlikely]]
        return steps_waiting(ctx, masks, shape, pc);
    if (!first_fetch_made<false>(ctx, pc, g_psx_cyc_batch)) [[unlikely]]
        return steps_rest(ctx, masks, shape, pc);
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    const WaitingRun run = waiting_run(ctx, masks, n, named, n);
    g_psx_cyc_batch = run.cycles;
    waiting_run_done(ctx, n, named, run.left, false);
}

// A run whose first fetch is due and misses, once psx_kit_steps found the batch growing and
// taking it and its later line a hit if any: with nothing waiting and no later line,
// first_missed_run without steps_settled's tests again; any other goes on as psx_kit_steps
// sends it.
[[gnu::noinline]] void steps_first_missed(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if (ctx->pending_load_dest != kNoLoadReg)
        return steps_waiting_missed(ctx, masks, shape, pc);
    if ((shape & kit::kRunFetchLater) != 0)
        return steps_settled(ctx, masks, shape, pc);
    if (!first_missed_run(ctx, shape, pc)) [[unlikely]]
        steps_inside(ctx, masks, shape, pc);
}

[[gnu::always_inline]] inline bool later_line_hits(u32 pc, u64 shape);

// GCC would clone the two below without the argument they take only to leave it where it came;
// clang makes no such clones and knows no attribute against them.
#if defined(__clang__)
#define KIT_UNCLONED_ [[gnu::noinline]]
#else
#define KIT_UNCLONED_ [[gnu::noinline, gnu::noclone]]
#endif

// What steps_waiting settles once psx_kit_steps's tests for it passed (credit_reg 0, the
// load's register named by no instruction of the run, its fetches hits, the batch taking n),
// apart so that the tests keep the masks and the pc and this keeps neither. (It takes the
// masks, which it does not read, where psx_kit_steps has them, so that its way here leaves
// its arguments where they came.)
KIT_UNCLONED_ void waiting_run_longer_settled(CPUState* ctx, const u32*, u64 shape)
{
    // waiting_run and waiting_run_done with no reader and no stall: the latency spent by
    // the run's instructions after its first.
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    const u32 spent = latency < n - 1 ? latency : n - 1;
    const u32 slot0 = ctx->credit[0];
    g_psx_cyc_batch += (slot0 != 0 ? 0u : 1u) + (n - 1) - spent;
    waiting_run_left(ctx, n, shape >> 32, slot0, latency - spent, false);
}

// The commonest of them, one instruction between two loads, with its constants (it spends
// none of the latency and hands the load on with all of it); a longer run apart, so that
// this keeps nothing of its in registers.
KIT_UNCLONED_ void waiting_run_settled(CPUState* ctx, const u32* masks, u64 shape)
{
    if ((shape & 0xFF) != 1) [[unlikely]]
        return waiting_run_longer_settled(ctx, masks, shape);
    const u32 slot0 = ctx->credit[0];
    g_psx_cyc_batch += slot0 != 0 ? 0u : 1u;
    // waiting_run_left for the one instruction, the load's register stored in its two bytes
    // apart: stored as one half word it would be doubled in a register the path saves.
    const u64 reg = ctx->pending_load_dest;  // (as wide as the address it indexes)
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    if (slot0 != 0)
        ctx->credit[0] = static_cast<u8>(slot0 - 1);
    clear_run_sources(ctx, shape >> 32);
    ctx->credit[reg] = latency;
    ctx->credit_reg = static_cast<u8>(reg);
    ctx->pending_load_dest = kNoLoadReg;
    asm volatile("" ::: "memory");
    ctx->last_load_dest = static_cast<u8>(reg);
}

} // namespace

// The commonest runs inside a block: the first fetch (if due) a hit, no later line or one
// that is in the cache (a hit, which changes nothing), the batch takes the run, and nothing
// live or waiting, or a load waiting that the run's first instruction makes live while slot
// 0 leads and that no instruction of the run names (as steps_waiting settles it). Their
// tests read only what they need and change nothing before they pass, so that the path saves
// no registers and every other run goes on apart as if the tests had not been made.
void psx_kit_steps(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    // A kept block's runs are in its measured cycles.
    if ((g_psx_kept.mode & kKeptRun) != 0) [[unlikely]]
        return;
    // (The batch's sum is taken first, so that the tests keep it alone and no argument is
    // moved out of the way.)
    const u32 batch = g_psx_cyc_batch;
    const u32 sum = batch + static_cast<u32>(shape & 0xFF);
    // (A later line that is not the one hit goes on where steps_waiting and steps_settled
    // would send it, steps_later_lines, without their tests.)
    if (sum >= batch && (shape & kit::kRunFetchLater) != 0 && !later_line_hits(pc, shape))
        return steps_later_lines(ctx, masks, shape, pc);
    if (sum >= batch && psx_cyc_charge_grows_batch()) [[likely]] {
        if ((shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc))
            return steps_first_missed(ctx, masks, shape, pc);
        const u32 reg = ctx->pending_load_dest;
        if (reg == kNoLoadReg) {
            if (ctx->credit[ctx->credit_reg] == 0) [[likely]] {
                g_psx_cyc_batch = sum;
                const u8 latency = static_cast<u8>(ctx->pending_load_latency);
                clear_run_sources(ctx, shape >> 32);
                ctx->credit[kNoLoadReg] = latency;
                ctx->last_load_dest = kNoLoadReg;
                return;
            }
        } else if (ctx->credit_reg == 0 && ((static_cast<u32>(shape >> 32) >> reg) & 1) == 0) [[likely]] {
            // (The run's cycles are n at most: a batch that takes n takes them.)
            return waiting_run_settled(ctx, masks, shape);
        }
    }
    if (ctx->pending_load_dest != kNoLoadReg)
        return steps_waiting(ctx, masks, shape, pc);
    steps_settled(ctx, masks, shape, pc);
}

namespace {

// The block ends: the run's masks come as the routine keeps them (a short run's by
// value only), and the ways that read them get them in one array.

// A short run's two masks laid out, apart so that the ends keep no array of their own.
template <void (*End)(CPUState*, const u32*, u64, u32, u32)>
[[gnu::noinline]] void short_run(CPUState* ctx, u64 head, u64 shape, u32 pc, u32 to)
{
    const u32 m[2] = {static_cast<u32>(head), static_cast<u32>(head >> 32)};
    End(ctx, m, shape, pc, to);
}

// Apart too, so that the ends' arguments stay where they came.
// (A longer run's array gets its first two masks from the head only here, on the way that
// reads it as an array: the ends that settle the run read them from the head.)
template <void (*End)(CPUState*, const u32*, u64, u32, u32)>
[[gnu::noinline]] void with_masks(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (masks.rest != nullptr) {
        u32* rest = const_cast<u32*>(masks.rest);  // the body's own array (PsxKitRun::masks)
        rest[0] = static_cast<u32>(masks.head);
        rest[1] = static_cast<u32>(masks.head >> 32);
        End(ctx, rest, shape, pc, to);
        return;
    }
    if ((shape & kit::kRunNamesNone) != 0) {
        End(ctx, nullptr, shape, pc, to);
        return;
    }
    short_run<End>(ctx, masks.head, shape, pc, to);
}

// A run's masks as a block end gets them, read as one array: the first two from the head.
struct MaskView {
    PsxKitRunMasks m;
    u32 operator[](u32 i) const
    {
        if (i < 2)
            return static_cast<u32>(m.head >> (32 * i));
        return m.rest != nullptr ? m.rest[i] : 0u;
    }
};

// An end that would go the whole way: one whose fetches miss is settled at once when it
// can be, as the fetches, the run and the check's fast exit would settle it (the whole way
// shows the counted loop passes no pass end, nor does this).
template <class Masks>
[[gnu::always_inline]] inline bool missed_end(CPUState* ctx, Masks masks, u64 shape, u32 pc)
{
    if (g_psx_kit_missed_fetches_enabled == 0 || (shape & (kit::kRunFetchFirst | kit::kRunFetchLater)) == 0)
        return false;
    if (ctx->pending_load_dest != kNoLoadReg)
        return quick_end<kLaterAny, true, Masks, true>(ctx, masks, shape, pc);
    return quick_end<kLaterAny, false, Masks, true>(ctx, masks, shape, pc);
}

// The commonest of them apart, each with the code of its own case alone: a run after a load
// or not, that reaches one later line at most.
// A missed end settled (the leave made after it), or else the whole way.
template <bool Leave>
[[gnu::always_inline]] inline void missed_or_whole(bool settled, CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (settled) {
        if constexpr (Leave)
            quick_leave(ctx, to);
        return;
    }
    with_masks<whole_end<Leave>>(ctx, masks, shape, pc, to);
}

// A run with nothing waiting that starts with a credit live, whose first fetch is a hit (or
// not due) and whose one later line misses in cached code (a loop's body reaching a line not
// yet filled while a load's credit runs): its instructions before the line spend the credit
// as steps_settled has them (up to and with the first that names its register), the fill
// stalls what is left of it away and leaves slot 0 leading with the credit it held (none
// when it was the live one), which the instructions from the line on spend as a live credit
// of r0 (which none names); the check takes its fast exit short of the service point.
// (Once end_quick answered Kind, not kBlockEndWhole; nothing changes before the tests pass.)
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool live_line_missed_as(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 at = (16 - (pc & 15)) / 4;  // the instruction that fetches the line
    const u32 line = pc + 4 * at;
    const u32 reg = ctx->credit_reg;
    const u32 live = ctx->credit[reg];
    const u64 named = shape >> 32;  // never bit 0
    u32 reach = at;                 // the instructions before the line the credit may pay for
    if ((named >> reg) & 1) {
        const MaskView m{masks};
        for (u32 i = 0; i < at; ++i)
            if ((m[i] >> reg) & 1) {
                reach = i + 1;
                break;
            }
    }
    const u32 free = live < reach ? live : reach;
    const u32 slot0 = reg == 0 ? 0u : ctx->credit[0];
    const u32 after = n - at;
    const u32 spent0 = slot0 < after ? slot0 : after;
    const u64 total =
        static_cast<u64>(g_psx_cyc_batch) + (at - free) + psx_icache_fill_cycles(line) + (after - spent0);
    if (psx_cycle_count + total >= psx_next_service_cycle || !end_settles(ctx, Kind)) [[unlikely]]
        return false;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += total;
    end_count_as<Kind>();
    ctx->credit[reg] = 0;
    ctx->credit_reg = 0;
    if (slot0 != 0)
        ctx->credit[0] = static_cast<u8>(slot0 - spent0);
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    clear_run_sources(ctx, named);
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    psx_icache_fill_line(line);
    ++g_psx_kit_live_lines_missed;
    if constexpr (Leave)
        quick_leave(ctx, to);
    return true;
}

// missed_short_end<false>'s way for such a run (its quick end refuses a live credit unless
// the first fetch misses); anything else, or this when its tests fail, goes the whole way.
template <bool Leave>
[[gnu::noinline]] void live_line_missed(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 line = (pc & ~15u) + 16;
    if (g_psx_kit_live_lines_missed_enabled != 0 && (shape & kit::kRunFetchLater) != 0 &&
        later_lines(pc, static_cast<u32>(shape & 0xFF)) == 1 && line <= kIcacheUncachedAbove && !icache_holds(line) &&
        g_psx_icache_active > 0 && g_psx_icache_journal.on == 0 && g_ls_replay_active == 0) [[likely]] {
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return live_line_missed_as<Leave, decltype(kind)::value>(ctx, masks, shape, pc, to);
            })) [[likely]]
            return;
    }
    with_masks<whole_end<Leave>>(ctx, masks, shape, pc, to);
}

template <bool Waiting, bool Leave>
[[gnu::noinline]] void missed_short_end(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    // (A live credit with the first fetch a hit or not due: the quick end below refuses it
    // before anything changes.)
    if constexpr (!Waiting) {
        if (ctx->credit[ctx->credit_reg] != 0 && ((shape & kit::kRunFetchFirst) == 0 || icache_holds(pc))) {
            live_line_missed<Leave>(ctx, masks, shape, pc, to);
            return;
        }
    }
    const bool settled = quick_end<kLaterOne, Waiting, MaskView, true>(ctx, MaskView{masks}, shape, pc);
    missed_or_whole<Leave>(__builtin_expect(settled, 1), ctx, masks, shape, pc, to);
}

template <bool Leave>
[[gnu::noinline]] void missed_long_end(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    missed_or_whole<Leave>(missed_end(ctx, MaskView{masks}, shape, pc), ctx, masks, shape, pc, to);
}

template <bool Leave>
[[gnu::noinline]] void other_end(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (g_psx_kit_missed_fetches_enabled != 0 && (shape & (kit::kRunFetchFirst | kit::kRunFetchLater)) != 0 &&
        ((shape & kit::kRunFetchLater) == 0 || later_lines(pc, static_cast<u32>(shape & 0xFF)) == 1)) [[likely]] {
        if (ctx->pending_load_dest != kNoLoadReg)
            missed_short_end<true, Leave>(ctx, masks, shape, pc, to);
        else
            missed_short_end<false, Leave>(ctx, masks, shape, pc, to);
        return;
    }
    missed_long_end<Leave>(ctx, masks, shape, pc, to);
}

template <bool Leave>
[[gnu::noinline]] void other_end_laid_out(CPUState* ctx, const u32* masks, u64 shape, u32 pc, u32 to)
{
    if (missed_end(ctx, masks, shape, pc)) {
        if constexpr (Leave)
            quick_leave(ctx, to);
        return;
    }
    whole_end<Leave>(ctx, masks, shape, pc, to);
}

// The block ends of every other run, apart so that the commonest end stays as short as it
// is: runs that reach a later line and runs after a load; runs that reach more than one
// later line have the loop apart again, so that the others save no registers.
template <bool Waiting, bool Leave>
[[gnu::noinline]] void steps_lines(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (quick_end<kLaterAny, Waiting, MaskView>(ctx, MaskView{masks}, shape, pc)) [[likely]] {
        quick_done<Leave>(ctx, pc, to);
        return;
    }
    other_end<Leave>(ctx, masks, shape, pc, to);
}

template <bool Waiting, bool Leave>
[[gnu::noinline]] void steps_other(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (quick_end<kLaterOne, Waiting, MaskView>(ctx, MaskView{masks}, shape, pc)) [[likely]] {
        quick_done<Leave>(ctx, pc, to);
        return;
    }
    if ((shape & kit::kRunFetchLater) != 0 && later_lines(pc, static_cast<u32>(shape & 0xFF)) > 1) {
        steps_lines<Waiting, Leave>(ctx, masks, shape, pc, to);
        return;
    }
    other_end<Leave>(ctx, masks, shape, pc, to);
}

// A live end's charge: the run's n instructions less the `free` of them the credit's cycles
// cover, the credit left to its register, the load's latency handed on.
[[gnu::always_inline]] inline void live_charge(CPUState* ctx, u32 reg, u32 n, u32 free, u32 left, u64 named)
{
    const u64 total = static_cast<u64>(g_psx_cyc_batch) + (n - free);
    settle_now(total);
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    clear_run_sources(ctx, named);
    ctx->credit[reg] = static_cast<u8>(left);
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    ++g_psx_kit_live_ends;
}

// An end whose run starts with a live credit (nothing waiting): its first instructions up
// to the first that names the live register, and no more than the credit, take no issue
// cycle (as steps_settled has them), and the check takes its fast exit short of the service
// point (found with the run's whole length). Only fetches that are hits: a cached first line and later lines all in the cache.
// Decided before anything changes; the pass's end is not shown to the counted loop passes,
// as the whole way does not show it.
[[gnu::always_inline]] inline bool live_end(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 kind = end_quick(ctx);
    if (g_psx_kit_live_ends_enabled == 0 || kind == kBlockEndWhole)
        return false;
    if ((shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc))
        return false;
    if ((shape & kit::kRunFetchLater) != 0 && (pc > kIcacheUncachedAbove || !later_lines_hit(pc, n)))
        return false;
    // (The run's cycles are n at most: short of the service point with n, it is with them;
    // every test is made before the run's are worked out.)
    if (psx_cycle_count + g_psx_cyc_batch + n >= psx_next_service_cycle || !end_settles(ctx, kind))
        return false;
    const u32 reg = ctx->credit_reg;
    const u32 live = ctx->credit[reg];
    const u64 named = shape >> 32;  // never bit 0: slot 0's credit lasts the run
    u32 reader = n;
    if ((named >> reg) & 1) {
        const MaskView m{masks};
        for (u32 i = 0; i < n; ++i)
            if ((m[i] >> reg) & 1) {
                reader = i;
                break;
            }
    }
    const u32 reach = reader < n ? reader + 1 : n;
    const u32 free = live < reach ? live : reach;
    live_charge(ctx, reg, n, free, reader < n ? 0u : live - free, named);
    return true;
}

// A run with nothing waiting whose first fetch misses in cached code and that reaches no later
// line (a cached end whose line was not filled, or a live end's): settled as
// missed_short_end<false> settles it, without its general tests. The fill stalls the live
// credit away and leaves slot 0 leading with the credit it held (none when it was the live
// one), which the run then spends as a live credit of r0 (which none names). Anything else, or
// this when its test fails, goes on to other_end, which finds the state as it was (nothing
// changes here before the tests pass).
// (Once end_quick answered Kind, not kBlockEndWhole, so that the settle test and the count do
// not tell a running handler again.)
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool first_line_missed_as(CPUState* ctx, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 reg = ctx->credit_reg;
    const u32 slot0 = reg == 0 ? 0u : ctx->credit[0];
    const u32 spent0 = slot0 < n ? slot0 : n;
    const u64 total = static_cast<u64>(g_psx_cyc_batch) + psx_icache_fill_cycles(pc) + (n - spent0);
    if (psx_cycle_count + total >= psx_next_service_cycle || !end_settles(ctx, Kind)) [[unlikely]]
        return false;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += total;
    end_count_as<Kind>();
    // (The scoreboard's words are read again past the tests and the run's length taken from
    // its shape again, so that the tests keep neither in registers the path would save.)
    asm volatile("" ::: "memory");
    u64 run = shape;
    asm("" : "+r"(run));
    const u32 length = static_cast<u32>(run & 0xFF);
    const u32 live = ctx->credit_reg;
    const u32 lead = live == 0 ? 0u : ctx->credit[0];
    ctx->credit[live] = 0;
    ctx->credit_reg = 0;
    if (lead != 0)
        ctx->credit[0] = static_cast<u8>(lead - (lead < length ? lead : length));
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    clear_run_sources(ctx, run >> 32);
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    missed_line_made<Leave>(ctx, pc, to);
    return true;
}

template <bool Leave>
[[gnu::noinline, gnu::flatten]] void first_line_missed(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (g_psx_kit_missed_fetches_enabled != 0 && ctx->pending_load_dest == kNoLoadReg &&
        (shape & (kit::kRunFetchFirst | kit::kRunFetchLater)) == kit::kRunFetchFirst && pc <= kIcacheUncachedAbove &&
        g_psx_icache_active > 0 && g_psx_icache_journal.on == 0 && !icache_holds(pc)) [[likely]] {
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return first_line_missed_as<Leave, decltype(kind)::value>(ctx, shape, pc, to);
            })) [[likely]]
            return;
    }
    other_end<Leave>(ctx, masks, shape, pc, to);
}

template <bool Leave>
[[gnu::noinline]] void steps_live_apart(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (live_end(ctx, masks, shape, pc)) [[likely]] {
        if constexpr (Leave)
            quick_leave(ctx, to);
        return;
    }
    first_line_missed<Leave>(ctx, masks, shape, pc, to);
}

// steps_live's end once end_quick answered Kind (not kBlockEndWhole): false (nothing changed)
// where the service point or the check's settling stands in the way.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool live_end_as(CPUState* ctx, u64 shape, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    // (The clock short of the service point with the run's whole length is the one the charge
    // brings, less what the credit covers: kept in a register, it is not worked out again.)
    const u64 reach = psx_cycle_count + g_psx_cyc_batch + n;
    if (reach >= psx_next_service_cycle || !end_settles(ctx, Kind)) [[unlikely]]
        return false;
    // (Counted straight after the test, so that the fast exit's count takes the pending
    // words the test read.)
    end_count_as<Kind>();
    // (What the tests read is read again past here, so that none of it stays in a
    // register through them.)
    asm volatile("" ::: "memory");
    // (And the run's length and names are taken from its shape again.)
    u64 run = shape;
    asm("" : "+r"(run));
    const u32 length = static_cast<u32>(run & 0xFF);
    const u32 reg = ctx->credit_reg;
    const u32 live = ctx->credit[reg];
    const u32 free = live < length ? live : length;
    psx_cycle_count = reach - free;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    const u8 latency = static_cast<u8>(ctx->pending_load_latency);
    clear_run_sources(ctx, run >> 32);
    ctx->credit[reg] = static_cast<u8>(live - free);
    ctx->credit[kNoLoadReg] = latency;
    ctx->last_load_dest = kNoLoadReg;
    ++g_psx_kit_live_ends;
    if constexpr (Leave)
        quick_leave(ctx, to);
    return true;
}

// live_end_as after end_quick's answer, each quick answer in a copy of its own (as any_end's):
// false where end_quick answers the whole way or the end stands in its way.
template <bool Leave>
[[gnu::always_inline]] inline bool live_end_quick(CPUState* ctx, u64 shape, u32 to)
{
    return end_as_quick_answer(ctx,
                               [&](auto kind) { return live_end_as<Leave, decltype(kind)::value>(ctx, shape, to); });
}

// steps_live's way for a run that reaches more than one later line (or one that misses), its
// other tests passed: a run that reaches two, both in the cache, finds them hits, which change
// nothing, so that it ends as steps_live ends one that reaches a line it holds; any other
// goes the whole of live_end's way (a loop over more lines would keep more in registers
// here than the ends it serves save).
// (The second line found as later_line_hits finds the one: the tag in the line slot the run's
// last instruction falls in is that line's start only where the run ends in it.)
template <bool Leave>
[[gnu::noinline]] void steps_live_lines(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (pc <= kIcacheUncachedAbove && icache_holds((pc & ~15u) + 16) && line_after_hits(pc, shape)) [[likely]] {
        if (live_end_quick<Leave>(ctx, shape, to)) [[likely]]
            return;
    }
    steps_live_apart<Leave>(ctx, masks, shape, pc, to);
}

// live_end's way for its commonest run (one that names no register the credit is of and
// reaches one later line at most), tests and charge in one; a run that reaches more lines
// goes on in steps_live_lines (their tests would keep more in registers here than the ends
// they serve save), any other the whole of live_end's way. The credit is read once the
// fetches' tests passed, and the clock short of the service point with the run's own cycles
// (n less what the credit covers) is the one the charge brings; the check's count follows
// the way end_quick found.
// FirstOnly: the end of a run that fetches its first line and no other, from cached code (as
// end_of_cached's routine knows), so that its fetch is the one test of the shape.
template <bool Leave, bool FirstOnly = false>
[[gnu::noinline]] void steps_live(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    // (The fetches' tests before the end's: what they keep is gone by then, so that the
    // path keeps fewer in registers.)
    // (The switch is read as its low byte, compared where it lies in one instruction: a word
    // with that byte 0 goes to live_end, which reads the whole word.)
    if (static_cast<u8>(g_psx_kit_live_ends_enabled) != 0 && ((shape >> 32 >> ctx->credit_reg) & 1) == 0 &&
        (FirstOnly ? icache_holds(pc) : (shape & kit::kRunFetchFirst) == 0 || icache_holds(pc))) [[likely]] {
        if constexpr (!FirstOnly) {
            if ((shape & kit::kRunFetchLater) != 0 && (pc > kIcacheUncachedAbove || !later_line_hits(pc, shape))) {
                steps_live_lines<Leave>(ctx, masks, shape, pc, to);
                return;
            }
        }
        // (The run's cycles are n at most: short of the service point with n, it is with
        // them; the tests keep no more than the fallback's arguments in registers.)
        if (live_end_quick<Leave>(ctx, shape, to)) [[likely]]
            return;
    }
    steps_live_apart<Leave>(ctx, masks, shape, pc, to);
}

// The commonest end (nothing waits, no later line or one that is in the cache), decided
// as quick_end<kLaterNone, false> decides it: made, the whole way, or apart after an
// uncached first fetch (ROM code), so that neither way carries the other's fetch cycles.
enum class PlainEnd { kMade, kWhole, kUncached };

// (Its caller asked end_quick, whose answer is Kind: each answer has a copy of its own.)
template <u32 Kind>
[[gnu::always_inline]] inline PlainEnd plain_end(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if (ctx->credit[ctx->credit_reg] != 0)
        return PlainEnd::kWhole;
    if ((shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc)) [[unlikely]]
        return pc > kIcacheUncachedAbove ? PlainEnd::kUncached : PlainEnd::kWhole;
    return quick_end_rest<false, const u32*, true, Kind>(ctx, masks, shape, 0, static_cast<u32>(shape & 0xFF))
               ? PlainEnd::kMade
               : PlainEnd::kWhole;
}

// The same end after its uncached first fetch (plain_end's tests passed): the fetch costs
// its cycles and leaves no register live, so no credit may wait in slot 0.
[[gnu::always_inline]] inline bool uncached_end(CPUState* ctx, const u32* masks, u64 shape)
{
    if (g_psx_icache_active <= 0 || ctx->credit[0] != 0)
        return false;
    return quick_end_rest<false, const u32*, true>(ctx, masks, shape, kIcacheUncachedFetchCycles,
                                                   static_cast<u32>(shape & 0xFF));
}

template <bool Leave>
[[gnu::noinline]] void steps_uncached(CPUState* ctx, const u32* masks, u64 shape, u32 pc, u32 to)
{
    if (uncached_end(ctx, masks, shape)) [[likely]] {
        quick_done<Leave>(ctx, pc, to);
        return;
    }
    other_end_laid_out<Leave>(ctx, masks, shape, pc, to);
}

// An end whose first line or one later line is not a hit: one that misses in cached code
// goes on to the way the whole way's ends go (steps_other's quick ends take no such run,
// only missed_end's may), any other to steps_other.
template <bool Waiting, bool Leave>
[[gnu::noinline]] void fetch_failed(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 line = (pc & ~15u) + 16;
    if (pc <= kIcacheUncachedAbove &&
        (((shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc)) ||
         ((shape & kit::kRunFetchLater) != 0 && later_lines(pc, static_cast<u32>(shape & 0xFF)) == 1 &&
          line <= kIcacheUncachedAbove && !icache_holds(line)))) {
        other_end<Leave>(ctx, masks, shape, pc, to);
        return;
    }
    steps_other<Waiting, Leave>(ctx, masks, shape, pc, to);
}

// A run after a load whose first fetch is a hit (or not due) and whose one later line misses
// in cached code (a loop's body reaching a line not yet filled), while slot 0 leads with no
// credit and no instruction of the run names the load's register: settled as
// missed_short_end<true> settles it, without its general tests and their way there. The
// line's fill costs its cycles where it falls and ends the load's overlap there, so that the
// instructions before it (the first one's issue cycle aside) spend the load's latency in place
// of theirs. Anything else, or this when its test fails, goes on to fetch_failed, which finds
// the state as it was (nothing changes here before the tests pass).
// waiting_line_missed's settle once end_quick answered Kind (not kBlockEndWhole), so that the
// settle test and the count do not tell a running handler again.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool waiting_line_missed_as(CPUState* ctx, u64 shape, u32 pc, u32 to)
{
    // (The run's place in its line is taken from pc again, and what the settle reads is read
    // again past the tests, so that the tests before and after keep less in registers and
    // the path saves none.)
    u32 at_pc = pc;
    asm("" : "+r"(at_pc));
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 line = (at_pc & ~15u) + 16;
    // The instruction that fetches the line (the run reaches it: it is before the run's
    // last), and the latency spent before it.
    const u32 stall = (16 - (at_pc & 15)) / 4;
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    const u32 spent = latency < stall - 1 ? latency : stall - 1;
    const u64 total = static_cast<u64>(g_psx_cyc_batch) + psx_icache_fill_cycles(line) + (n - spent);
    if (psx_cycle_count + total >= psx_next_service_cycle || !end_settles(ctx, Kind)) [[unlikely]]
        return false;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += total;
    asm volatile("" ::: "memory");
    u64 run = shape;
    u32 end_pc = pc;
    asm("" : "+r"(run), "+r"(end_pc));
    // The scoreboard as waiting_run_done leaves it after a stalled run of two or more.
    clear_run_sources(ctx, run >> 32);
    const u32 reg = ctx->pending_load_dest;
    ctx->credit[reg] = 0;
    ctx->pending_load_dest = kNoLoadReg;
    ctx->credit[kNoLoadReg] = static_cast<u8>(ctx->pending_load_latency);
    ctx->last_load_dest = kNoLoadReg;
    end_count_as<Kind>();
    missed_line_made<Leave>(ctx, (end_pc & ~15u) + 16, to);
    return true;
}

template <bool Leave>
[[gnu::noinline, gnu::flatten]] void waiting_line_missed(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    const u32 reg = ctx->pending_load_dest;
    const u32 line = (pc & ~15u) + 16;
    // (The line's tests first: what they keep is gone before the run's length is.)
    if (g_psx_kit_missed_fetches_enabled != 0 && ctx->credit_reg == 0 && ctx->credit[0] == 0 &&
        line <= kIcacheUncachedAbove && !icache_holds(line) && g_psx_icache_active > 0 &&
        g_psx_icache_journal.on == 0 && ((named >> reg) & 1) == 0 && later_lines(pc, n) == 1) [[likely]] {
        // end_quick asked once, each quick answer going on in a copy of its own (as waiting_end's).
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return waiting_line_missed_as<Leave, decltype(kind)::value>(ctx, shape, pc, to);
            })) [[likely]]
            return;
    }
    fetch_failed<true, Leave>(ctx, masks, shape, pc, to);
}

// The same run in uncached code (the ROM's), once end_quick answered Kind (not
// kBlockEndWhole): its first fetch (when due and not a hit) and its one later line, which
// the tags do not hold (any_end found that line's slot without it), each cost an uncached
// fetch's cycles, and the run ends as steps_other's quick end (quick_end<kLaterOne, false>)
// ends it; false (nothing changed) when the check would not take its quick answer there.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool plain_uncached_as(CPUState* ctx, u64 shape, u32 pc, u32 to)
{
    const u32 first = (shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc) ? kIcacheUncachedFetchCycles : 0u;
    if (!quick_end_rest<false, const u32*, true, Kind>(ctx, nullptr, shape, first + kIcacheUncachedFetchCycles,
                                                       static_cast<u32>(shape & 0xFF))) [[unlikely]]
        return false;
    quick_done<Leave, Kind>(ctx, pc, to);
    return true;
}

// An end in uncached code whose run reaches one later line that is not in the cache, with
// nothing waiting, no credit live and slot 0 leading with none (an uncached fetch leaves no
// register live: a credit there takes the general way), settled without the general tests
// and their way there (plain_line_missed, fetch_failed and steps_other). Anything else, or
// this when its test fails, goes on to fetch_failed, which finds the state as it was.
template <bool Leave>
[[gnu::noinline]] void plain_uncached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (ctx->credit[ctx->credit_reg] == 0 && ctx->credit[0] == 0 && g_psx_icache_active > 0 &&
        later_lines(pc, static_cast<u32>(shape & 0xFF)) == 1) [[likely]] {
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return plain_uncached_as<Leave, decltype(kind)::value>(ctx, shape, pc, to);
            })) [[likely]]
            return;
    }
    fetch_failed<false, Leave>(ctx, masks, shape, pc, to);
}

// waiting_line_missed's way for a run with nothing waiting and no credit live (slot 0's
// neither): its first fetch a hit (or not due), its one later line a miss in cached code, the
// fill's cycles and the run's issue cycles reaching the clock with the batch. Anything else,
// or this when its test fails, goes on to fetch_failed, which finds the state as it was.
template <bool Leave>
[[gnu::noinline, gnu::flatten]] void plain_line_missed(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 line = (pc & ~15u) + 16;
    // (The line's place first, which its tests ask anyway: a run from uncached code goes on to
    // its own end, at no cost to the others.)
    if (line > kIcacheUncachedAbove) [[unlikely]] {
        if (pc > kIcacheUncachedAbove)
            plain_uncached<Leave>(ctx, masks, shape, pc, to);
        else
            fetch_failed<false, Leave>(ctx, masks, shape, pc, to);
        return;
    }
    if (g_psx_kit_missed_fetches_enabled != 0 && ctx->credit[ctx->credit_reg] == 0 && ctx->credit[0] == 0 &&
        ((shape & kit::kRunFetchFirst) == 0 || icache_holds(pc)) && later_lines(pc, n) == 1 &&
        g_psx_icache_active > 0 && g_psx_icache_journal.on == 0 && !icache_holds(line)) [[likely]] {
        const u64 total = static_cast<u64>(g_psx_cyc_batch) + psx_icache_fill_cycles(line) + n;
        if (end_quick(ctx) != kBlockEndWhole && psx_cycle_count + total < psx_next_service_cycle &&
            psx_irq_block_end_settles(ctx)) [[likely]] {
            settle_now(total);
            // The scoreboard as quick_end_rest leaves it after a fetch that cost cycles.
            ctx->credit_reg = 0;
            const u8 latency = static_cast<u8>(ctx->pending_load_latency);
            clear_run_sources(ctx, shape >> 32);
            ctx->credit[kNoLoadReg] = latency;
            ctx->last_load_dest = kNoLoadReg;
            missed_line_made<Leave>(ctx, line, to);
            return;
        }
    }
    fetch_failed<false, Leave>(ctx, masks, shape, pc, to);
}

// What waiting_end settles once its tests pass (in place for a run that names no register the
// load is of, apart for one that does): `reader`, the first instruction after the first that
// reads the load's register (n: none). Known as in quick_end_rest.
template <bool Leave, u32 Known = kBlockEndWhole>
[[gnu::always_inline]] inline void waiting_settle(CPUState* ctx, u64 shape, u32 pc, u32 to, u32 reader)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    // The instructions before the reader (all after the first when none reads the load's
    // register) spend its latency.
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    const u32 spend = reader < n ? reader : n - 1;
    const u32 spent = latency < spend ? latency : spend;
    const u8 slot0 = ctx->credit[0];
    const u64 now = psx_cycle_count + g_psx_cyc_batch + (slot0 != 0 ? 0u : 1u) + (n - 1) - spent;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count = now;
    waiting_run_left(ctx, n, shape >> 32, slot0, reader < n ? 0u : latency - spent, false);
    // (Counted after the scoreboard, which it does not read: what the run kept is gone by
    // then, so that the path keeps fewer in registers.)
    if constexpr (Known == kBlockEndHandler)
        psx_irq_handler_check_count();
    else if constexpr (Known == kBlockEndFast)
        psx_irq_fast_exit_count();
    else
        psx_irq_block_end_count();
    quick_done<Leave, Known>(ctx, pc, to);
}

// A run that names it (a return after the load of its address, say): its masks find the
// first instruction after the first that reads it, as waiting_run finds it. Known: what
// end_quick answered its caller (as in waiting_settle).
template <bool Leave, u32 Known>
[[gnu::noinline]] void waiting_read_later(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 reg = ctx->pending_load_dest;
    const MaskView m{masks};
    u32 reader = n;
    for (u32 i = 1; i < n; ++i)
        if ((m[i] >> reg) & 1) {
            reader = i;
            break;
        }
    waiting_settle<Leave, Known>(ctx, shape, pc, to, reader);
}

// The commonest of them, whose second instruction reads it (its mask the head's second): as
// waiting_settle settles a reader 1, whose first instruction alone spends the latency (a cycle
// of it) and which leaves none of it; any other goes on to waiting_read_later.
template <bool Leave, u32 Known>
[[gnu::noinline]] void waiting_read(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    if (n < 2 || ((masks.head >> 32 >> ctx->pending_load_dest) & 1) == 0) [[unlikely]] {
        waiting_read_later<Leave, Known>(ctx, masks, shape, pc, to);
        return;
    }
    const u32 spent = static_cast<u8>(ctx->pending_load_latency) != 0 ? 1u : 0u;
    const u32 slot0 = ctx->credit[0];
    const u64 now = psx_cycle_count + g_psx_cyc_batch + (slot0 != 0 ? 0u : 1u) + (n - 1) - spent;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count = now;
    // waiting_run_left with no latency left (n is 2 at least).
    if (slot0 != 0)
        ctx->credit[0] = static_cast<u8>(slot0 - 1);
    clear_run_sources(ctx, shape >> 32);
    const u32 reg = ctx->pending_load_dest;
    ctx->credit[reg] = 0;
    ctx->credit_reg = static_cast<u8>(reg);
    ctx->pending_load_dest = kNoLoadReg;
    ctx->credit[kNoLoadReg] = static_cast<u8>(ctx->pending_load_latency);
    ctx->last_load_dest = kNoLoadReg;
    end_count_as<Known>();
    quick_done<Leave, Known>(ctx, pc, to);
}

// waiting_uncached's settle once end_quick answered Kind (not kBlockEndWhole), so that the
// settle test, the count and the loop pass's test do not tell a running handler again.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool waiting_uncached_as(CPUState* ctx, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    const u32 first = (shape & kit::kRunFetchFirst) != 0 && !icache_holds(pc) ? kIcacheUncachedFetchCycles : 0u;
    const bool later = (shape & kit::kRunFetchLater) != 0 && !icache_holds((pc & ~15u) + 16);
    const u32 stall = later ? (16 - (pc & 15)) / 4 : n;
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    const u32 spend = n - 1 < stall - 1 ? n - 1 : stall - 1;
    const u32 spent = latency < spend ? latency : spend;
    const u64 total = static_cast<u64>(g_psx_cyc_batch) + first + (later ? kIcacheUncachedFetchCycles : 0u) +
                      (1 + (n - 1) - spent);
    if (psx_cycle_count + total >= psx_next_service_cycle || !end_settles(ctx, Kind)) [[unlikely]]
        return false;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += total;
    end_count_as<Kind>();
    waiting_run_done(ctx, n, named, stall < n ? 0u : latency - spent, stall < n);
    quick_done<Leave, Kind>(ctx, pc, to);
    return true;
}

// waiting_uncached_as for its commonest run: no first fetch, and one later line that the tags
// do not hold (the ROM's next line). The fetch, at instruction `at` (before the run's last:
// it reaches the line), stalls the overlap away there, so that no credit is left live, and
// slot 0 was found empty; the instructions before it, the first one's issue cycle aside, spend
// the load's latency. Worked out with fewer values than the general way keeps, so that the
// path saves no registers.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool waiting_uncached_stalled_as(CPUState* ctx, u64 shape, u32 pc, u32 to)
{
    // (The run's place in its line is taken from pc again, so that the tests before keep it in
    // no register.)
    u32 at_pc = pc;
    asm("" : "+r"(at_pc));
    const u32 n = static_cast<u32>(shape & 0xFF);
    // The instructions before the fetch less the first: at - 1 with at = (16 - (pc & 15)) / 4,
    // from the word's place in its line (pc is a word's address).
    const u32 before = (~at_pc >> 2) & 3;
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    // (at < n: the run reaches the line, so that the instructions before the fetch are the
    // fewer.)
    const u32 spent = latency < before ? latency : before;
    const u64 total = static_cast<u64>(g_psx_cyc_batch) + kIcacheUncachedFetchCycles + (1 + (n - 1) - spent);
    if (psx_cycle_count + total >= psx_next_service_cycle || !end_settles(ctx, Kind)) [[unlikely]]
        return false;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += total;
    // (What the tests read is read again past here, so that none of it stays in a register
    // through them; the run's names are taken from its shape again.)
    asm volatile("" ::: "memory");
    u64 run = shape;
    asm("" : "+r"(run));
    // waiting_run_done with the overlap stalled away and slot 0 empty.
    clear_run_sources(ctx, run >> 32);
    const u32 reg = ctx->pending_load_dest;
    ctx->credit[reg] = 0;
    ctx->credit_reg = 0;
    ctx->pending_load_dest = kNoLoadReg;
    // (The run reaches the line after its first word's: two instructions at least.)
    ctx->credit[kNoLoadReg] = static_cast<u8>(ctx->pending_load_latency);
    ctx->last_load_dest = kNoLoadReg;
    end_count_as<Kind>();
    quick_done<Leave, Kind>(ctx, pc, to);
    return true;
}

// An end after a load in uncached code (the ROM's) whose run fetches: every way from
// waiting_end ends there in steps_other's quick end (quick_end<kLaterOne, true>), whose
// decision this makes for a run that names no register the load is of, while slot 0 leads
// with no credit, without the run's masks or their general tests. Each fetch that the tags
// do not hold costs its cycles; the later line's, at the instruction that fetches it, stalls
// the load's overlap away there. Anything else, or this when its test fails, goes on to
// fetch_failed, which finds the state as it was (nothing changes here before the tests pass).
template <bool Leave>
[[gnu::noinline]] void waiting_uncached_any(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    if (ctx->credit_reg == 0 && ctx->credit[0] == 0 && ((named >> ctx->pending_load_dest) & 1) == 0 &&
        g_psx_icache_active > 0 && ((shape & kit::kRunFetchLater) == 0 || later_lines(pc, n) == 1)) [[likely]] {
        // end_quick asked once, each quick answer going on in a copy of its own (as waiting_end's).
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return waiting_uncached_as<Leave, decltype(kind)::value>(ctx, shape, pc, to);
            })) [[likely]]
            return;
    }
    fetch_failed<true, Leave>(ctx, masks, shape, pc, to);
}

// waiting_uncached_any's commonest run (waiting_uncached_stalled_as's), apart so that its
// path keeps only what it needs in registers; any other run, or this when a test fails, goes
// on to waiting_uncached_any, which finds the state as it was.
template <bool Leave>
[[gnu::noinline]] void waiting_uncached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    // (The line's tag first: what its test keeps is gone before the run's length is.)
    if ((shape & (kit::kRunFetchFirst | kit::kRunFetchLater)) == kit::kRunFetchLater &&
        !icache_holds((pc & ~15u) + 16) && ctx->credit_reg == 0 && ctx->credit[0] == 0 &&
        ((static_cast<u32>(shape >> 32) >> ctx->pending_load_dest) & 1) == 0 && g_psx_icache_active > 0 &&
        later_lines(pc, static_cast<u32>(shape & 0xFF)) == 1) [[likely]] {
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return waiting_uncached_stalled_as<Leave, decltype(kind)::value>(ctx, shape, pc, to);
            })) [[likely]]
            return;
    }
    waiting_uncached_any<Leave>(ctx, masks, shape, pc, to);
}

// waiting_end's tests past end_quick, once it answered Kind.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline void waiting_end_as(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const u32 n = static_cast<u32>(shape & 0xFF);
    const u32 named = static_cast<u32>(shape >> 32);
    // (The clock short of the service point with the run's whole length, kept in a register:
    // the settle's clock is worked out from it, not from the clock and the batch again.)
    const u64 reach = psx_cycle_count + g_psx_cyc_batch + n;
    if (reach >= psx_next_service_cycle || !end_settles(ctx, Kind)) [[unlikely]] {
        steps_other<true, Leave>(ctx, masks, shape, pc, to);
        return;
    }
    // (A run that names the load's register reads its masks, apart: this way reads none.)
    if (((named >> ctx->pending_load_dest) & 1) != 0) {
        waiting_read<Leave, Kind>(ctx, masks, shape, pc, to);
        return;
    }
    // (What the tests read is read again past here, so that none of it stays in a register
    // through them; the run's length and names are taken from its shape again.)
    asm volatile("" ::: "memory");
    u64 run = shape;
    asm("" : "+r"(run));
    // waiting_settle with no reader (the instructions after the first spend the latency) and
    // waiting_run_left, each value read where it is needed, so that the path saves no
    // registers.
    const u32 length = static_cast<u32>(run & 0xFF);
    const u32 latency = static_cast<u8>(ctx->pending_load_latency);
    const u32 spent = latency < length - 1 ? latency : length - 1;
    const u32 slot0 = ctx->credit[0];
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count = reach - 1 - spent + (slot0 != 0 ? 0u : 1u);
    if (slot0 != 0)
        ctx->credit[0] = static_cast<u8>(slot0 - 1);
    clear_run_sources(ctx, run >> 32);
    const u32 reg = ctx->pending_load_dest;
    ctx->credit[reg] = static_cast<u8>(latency - spent);
    ctx->credit_reg = static_cast<u8>(reg);
    ctx->pending_load_dest = kNoLoadReg;
    if (length >= 2) [[likely]] {
        asm volatile("" ::: "memory");
        ctx->credit[kNoLoadReg] = static_cast<u8>(ctx->pending_load_latency);
        ctx->last_load_dest = kNoLoadReg;
    } else {
        ctx->last_load_dest = static_cast<u8>(reg);
    }
    end_count_as<Kind>();
    quick_done<Leave, Kind>(ctx, pc, to);
}

// The commonest end after a load (a loop that tests what it loaded): the run's first
// instruction makes the waiting load live while slot 0 leads, its fetches are hits (the
// first, and one later line at most), and the check takes its fast exit short of the
// service point. Decided as quick_end<kLaterOne, true> decides it, from the run's masks as
// they come, and before anything changes; anything else goes on apart as if no test had
// been made.
// FirstOnly: the end of a run that fetches its first line and no other, from cached code (as
// end_of_cached's routine knows), so that its fetch is the one test of the shape and the code.
template <bool Leave, bool FirstOnly = false>
[[gnu::noinline]] void waiting_end(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    // (The run's cycles are n at most: short of the service point with n, it is with them;
    // every test is made before the run's are worked out.)
    if constexpr (!FirstOnly) {
        if ((shape & (kit::kRunFetchFirst | kit::kRunFetchLater)) != 0 && pc > kIcacheUncachedAbove) [[unlikely]] {
            waiting_uncached<Leave>(ctx, masks, shape, pc, to);
            return;
        }
    }
    // A fetch that misses in cached code: steps_other's quick ends take none, so such a run
    // goes on to the way the whole way's ends go.
    if ((FirstOnly || (shape & kit::kRunFetchFirst) != 0) && !icache_holds(pc)) [[unlikely]] {
        fetch_failed<true, Leave>(ctx, masks, shape, pc, to);
        return;
    }
    // (Not rare: a loop's body that reaches a line another loop's left.)
    if (!FirstOnly && (shape & kit::kRunFetchLater) != 0 && !later_line_hits(pc, shape)) {
        waiting_line_missed<Leave>(ctx, masks, shape, pc, to);
        return;
    }
    // end_quick asked once, each quick answer going on in a copy of its own (as any_end's).
    const u32 kind = ctx->credit_reg != 0 ? kBlockEndWhole : end_quick(ctx);
    if (kind == kBlockEndFast) [[likely]] {
        waiting_end_as<Leave, kBlockEndFast>(ctx, masks, shape, pc, to);
        return;
    }
    if (kind == kBlockEndHandler) {
        waiting_end_as<Leave, kBlockEndHandler>(ctx, masks, shape, pc, to);
        return;
    }
    steps_other<true, Leave>(ctx, masks, shape, pc, to);
}

} // namespace

namespace {

// ---- The ends of a run that fetches its first line and no other ----
// The routine knows that its run has this shape and whether its code is cached, so these
// ask neither.

// Cached code: the first fetch a hit, else the whole way (end_quick's answer Kind, asked by
// the caller as plain_end's).
template <u32 Kind>
[[gnu::always_inline]] inline bool cached_end(CPUState* ctx, const u32* masks, u64 shape, u32 pc)
{
    if (ctx->credit[ctx->credit_reg] != 0)
        return false;
    if (!icache_holds(pc))
        return false;
    return quick_end_rest<false, const u32*, true, Kind>(ctx, masks, shape, 0, static_cast<u32>(shape & 0xFF));
}

} // namespace

static_assert(kit::kUncachedAbove == kIcacheUncachedAbove);

namespace {

// The common end of any_end once end_quick answered Kind.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline void plain_end_as(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    const PlainEnd end = plain_end<Kind>(ctx, nullptr, shape, pc);
    if (end == PlainEnd::kMade) [[likely]] {
        quick_done<Leave, Kind>(ctx, pc, to);
        return;
    }
    if (end == PlainEnd::kUncached) {
        with_masks<steps_uncached<Leave>>(ctx, masks, shape, pc, to);
        return;
    }
    other_end<Leave>(ctx, masks, shape, pc, to);
}

// The same for end_of_cached.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline void cached_end_as(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (cached_end<Kind>(ctx, nullptr, shape, pc)) [[likely]] {
        quick_done<Leave, Kind>(ctx, pc, to);
        return;
    }
    first_line_missed<Leave>(ctx, masks, shape, pc, to);
}

// The block ends, each written once for the check and the leave. end_quick is asked once and
// each of its quick answers goes on in a copy of its own (a check inside a masked handler is
// a common end), so that no later test asks the handler's word again.
template <bool Leave>
[[gnu::always_inline]] inline void any_end(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (ctx->pending_load_dest != kNoLoadReg) {
        waiting_end<Leave>(ctx, masks, shape, pc, to);
        return;
    }
    if (ctx->credit[ctx->credit_reg] != 0) [[unlikely]] {
        steps_live<Leave>(ctx, masks, shape, pc, to);
        return;
    }
    if ((shape & kit::kRunFetchLater) != 0 && !later_line_hits(pc, shape)) {
        plain_line_missed<Leave>(ctx, masks, shape, pc, to);
        return;
    }
    const u32 kind = end_quick(ctx);
    if (kind == kBlockEndFast) [[likely]] {
        plain_end_as<Leave, kBlockEndFast>(ctx, masks, shape, pc, to);
        return;
    }
    if (kind == kBlockEndHandler) {
        plain_end_as<Leave, kBlockEndHandler>(ctx, masks, shape, pc, to);
        return;
    }
    other_end<Leave>(ctx, masks, shape, pc, to);
}

template <bool Leave>
[[gnu::always_inline]] inline void end_of_cached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (ctx->pending_load_dest != kNoLoadReg) {
        waiting_end<Leave, true>(ctx, masks, shape, pc, to);
        return;
    }
    if (ctx->credit[ctx->credit_reg] != 0) [[unlikely]] {
        steps_live<Leave, true>(ctx, masks, shape, pc, to);
        return;
    }
    const u32 kind = end_quick(ctx);
    if (kind == kBlockEndFast) [[likely]] {
        cached_end_as<Leave, kBlockEndFast>(ctx, masks, shape, pc, to);
        return;
    }
    if (kind == kBlockEndHandler) {
        cached_end_as<Leave, kBlockEndHandler>(ctx, masks, shape, pc, to);
        return;
    }
    first_line_missed<Leave>(ctx, masks, shape, pc, to);
}

// Any end, apart (for the uncached end's rare ways).
template <bool Leave>
[[gnu::noinline]] void any_end_apart(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    any_end<Leave>(ctx, masks, shape, pc, to);
}

// Uncached code whose first fetch misses while slot 0 leads with a credit of its own (as the
// last block's uncached fetch leaves it): the fetch's stall ends that credit, and the run
// ends as uncached_end's. This is missed_short_end<false>'s way for such a run (the pass's
// end not shown to the counted loop passes, as there) without its general tests, end_quick's
// answer going on in a copy of its own; anything else, or this when its test fails, goes on
// to other_end, which finds the state as it was (the credit is ended once the way is taken:
// nothing on it reads the credit).
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool uncached_stalled_as(CPUState* ctx, u64 shape, u32 to)
{
    if (!quick_end_rest<false, const u32*, true, Kind>(ctx, nullptr, shape, kIcacheUncachedFetchCycles,
                                                       static_cast<u32>(shape & 0xFF))) [[unlikely]]
        return false;
    ctx->credit[0] = 0;
    ++g_psx_kit_missed_fetches;
    if constexpr (Leave)
        quick_leave(ctx, to);
    return true;
}

// Slot 0 holds a credit: the way above where slot 0 leads, else (the fetch would leave the
// credit live) the whole way.
template <bool Leave>
[[gnu::noinline]] void uncached_slot0(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (ctx->credit_reg == 0 && g_psx_kit_missed_fetches_enabled != 0 && g_psx_icache_active > 0) [[likely]] {
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return uncached_stalled_as<Leave, decltype(kind)::value>(ctx, shape, to);
            })) [[likely]]
            return;
    }
    other_end<Leave>(ctx, masks, shape, pc, to);
}

// end_of_uncached's settle once end_quick answered Kind (not kBlockEndWhole): the first
// fetch's cycles and the run's reach the clock with the batch; false (nothing changed) when
// the check would not take its quick answer there.
template <bool Leave, u32 Kind>
[[gnu::always_inline]] inline bool uncached_first_as(CPUState* ctx, u64 shape, u32 pc, u32 to)
{
    if (!quick_end_rest<false, const u32*, true, Kind>(ctx, nullptr, shape, kIcacheUncachedFetchCycles,
                                                       static_cast<u32>(shape & 0xFF))) [[unlikely]]
        return false;
    quick_done<Leave, Kind>(ctx, pc, to);
    return true;
}

// The routine chose this end for a run from uncached code (pc above kIcacheUncachedAbove).
// Its first fetch misses (a tag that holds the address is a hit, which the common end
// settles); with slot 0 empty, nothing live and the cache on, it costs its cycles and the run
// ends as uncached_end's.
template <bool Leave>
[[gnu::always_inline]] inline void end_of_uncached(CPUState* ctx, PsxKitRunMasks masks, u64 shape, u32 pc, u32 to)
{
    if (ctx->pending_load_dest != kNoLoadReg || icache_holds(pc)) [[unlikely]] {
        any_end_apart<Leave>(ctx, masks, shape, pc, to);
        return;
    }
    if (ctx->credit[0] != 0) {
        uncached_slot0<Leave>(ctx, masks, shape, pc, to);
        return;
    }
    if (ctx->credit[ctx->credit_reg] == 0 && g_psx_icache_active > 0) [[likely]] {
        // end_quick asked once, each quick answer going on in a copy of its own.
        if (end_as_quick_answer(ctx, [&](auto kind) {
                return uncached_first_as<Leave, decltype(kind)::value>(ctx, shape, pc, to);
            })) [[likely]]
            return;
    }
    other_end<Leave>(ctx, masks, shape, pc, to);
}

} // namespace

namespace {

// A counted end of a loop of kept blocks (below).
bool chain_end(u64 shape, u32 to);

// A block end's masks: the first two by value; a longer run's also in the array, the first
// two put there from the head.
[[gnu::always_inline]] inline PsxKitRunMasks end_masks(PsxKitRun run)
{
    if (run.masks == nullptr)
        return {run.head, nullptr};
    run.masks[0] = static_cast<u32>(run.head);
    run.masks[1] = static_cast<u32>(run.head >> 32);
    return {run.head, run.masks};
}

// The same for the ends that are not kept, the array's first two left to with_masks, the one
// way that reads it as an array (the commonest ends read no masks at all).
[[gnu::always_inline]] inline PsxKitRunMasks run_masks(PsxKitRun run)
{
    return {run.head, run.masks};
}

} // namespace

// Whether a kept block runs now, as every block end asks it first: the mode read as its low
// byte, which holds every mode. The compiler loads a word it compares with zero and tests it
// (two instructions), but compares a byte where it lies (one), at every end.
static_assert(kKeptNot == 0 && kKeptRun < 256 && kKeptMeasuring < 256 && kKeptRunScratchpad < 256);
namespace {
[[gnu::always_inline]] inline bool kept_at_end()
{
    return static_cast<u8>(g_psx_kept.mode) != kKeptNot;
}
} // namespace

// The block ends a body chooses among (translated_kit_base.h), the run's masks laid out as
// the way on reads them.
void psx_kit_end_check_plain(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 check_pc)
{
    if (kept_at_end()) [[unlikely]]
        return kept_end_quick<false>(ctx, run, shape, pc, check_pc);
    psx_check_interrupts_at(ctx, check_pc);
}

void psx_kit_end_check_inside(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 check_pc)
{
    if (kept_at_end()) [[unlikely]]
        return kept_end_quick<false>(ctx, run, shape, pc, check_pc);
    psx_check_interrupts_inside(ctx, check_pc & ~kit::kCheckWithoutRow);
}

void psx_kit_end_leave_plain(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 next_pc)
{
    if (kept_at_end()) [[unlikely]]
        return kept_end_quick<true>(ctx, run, shape, pc, next_pc);
    leave(ctx, next_pc);
}

// The ends of a run, each written once for the check (at `to`) and the leave (to `to`).
#define KIT_RUN_ENDS_(way, leave_)                                                                             \
    void psx_kit_end_##way##_any(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to)                     \
    {                                                                                                          \
        if (kept_at_end()) [[unlikely]]                                                                        \
            return kept_end_quick<leave_>(ctx, run, shape, pc, to);                                            \
        any_end<leave_>(ctx, run_masks(run), shape, pc, to);                                            \
    }                                                                                                          \
    void psx_kit_end_##way##_cached(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to)                  \
    {                                                                                                          \
        if (kept_at_end()) [[unlikely]]                                                                        \
            return kept_end_quick<leave_>(ctx, run, shape, pc, to);                                            \
        end_of_cached<leave_>(ctx, run_masks(run), shape, pc, to);                                      \
    }                                                                                                          \
    void psx_kit_end_##way##_uncached(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to)                \
    {                                                                                                          \
        if (kept_at_end()) [[unlikely]]                                                                        \
            return kept_end_quick<leave_>(ctx, run, shape, pc, to);                                            \
        end_of_uncached<leave_>(ctx, run_masks(run), shape, pc, to);                                    \
    }

KIT_RUN_ENDS_(check, false)
KIT_RUN_ENDS_(leave, true)

#undef KIT_RUN_ENDS_

[[gnu::flatten]] void psx_kit_run(CPUState* ctx, u32 pc, u32 n, bool fetch_first)
{
    if ((g_psx_kept.mode & kKeptRun) != 0) [[unlikely]]
        return;
    run_naming_none(ctx, pc, n, fetch_first);
}

// ---- System calls and traps ----

void psx_kit_break(CPUState* ctx, u32 code, u32 pc)
{
    psx_kit_kept_carry_drop();
    psx_cyc_step(ctx, 0);
    psx_break(ctx, code & 0xFFFFF, pc);
}

// The report names the instruction: the pc slot is set to it first.
void psx_kit_overflow(CPUState* ctx, u32 pc)
{
    kept_stop();  // a measured block leaves without its end
    psx_kit_kept_carry_drop();
    ctx->pc = pc;
    psx_arith_overflow(ctx);
}

namespace {
void kept_leave_off(CPUState* ctx, u32 point);
} // namespace

void psx_kit_unaligned(CPUState* ctx, u32 address, u32 pc, u32 point)
{
    // A kept block's address error finds the block charged up to it, as the long way does; a
    // measured block leaves without its end, so its measurement is given up.
    if ((g_psx_kept.mode & kKeptRun) != 0)
        kept_leave_off(ctx, point);
    else
        kept_stop();
    psx_kit_kept_carry_drop();
    psx_unaligned_access(ctx, address, pc);
}

void psx_kit_ran_off_end(const char* routine, u32 pc)
{
    trap_crashf("translated routine %s ran past its last block at 0x%08X", routine, pc);
}

void psx_kit_layout_fault(const char* routine, const char* what, u32 pc, u32 expected)
{
    trap_crashf("translated routine %s: %s (at 0x%08X, expected 0x%08X)", routine, what, pc, expected);
}

// ---- Kept blocks ----

namespace {

static_assert(offsetof(CPUState, pending_load_latency) + sizeof(i32) - offsetof(CPUState, credit) == 40);
static_assert(offsetof(PsxMemory, ram) == 0, "a kept block's plain RAM lies at the start of the memory image");

[[gnu::always_inline]] inline u8* scoreboard_of(CPUState* ctx)
{
    return reinterpret_cast<u8*>(ctx) + offsetof(CPUState, credit);
}

[[gnu::always_inline]] inline void scoreboard_read(CPUState* ctx, Scoreboard& s)
{
    std::memcpy(s.bytes, scoreboard_of(ctx), sizeof s.bytes);
}

[[gnu::always_inline]] inline void scoreboard_write(CPUState* ctx, const Scoreboard& s)
{
    std::memcpy(scoreboard_of(ctx), s.bytes, sizeof s.bytes);
}

// (As words: the library's compare, made inline, keeps registers it never uses in the starts
// that make it.)
[[gnu::always_inline]] inline u64 scoreboard_word(const u8* bytes, u32 i)
{
    u64 w;
    std::memcpy(&w, bytes + 8 * i, sizeof w);
    return w;
}

[[gnu::always_inline]] inline bool scoreboard_is(CPUState* ctx, const Scoreboard& s)
{
    static_assert(sizeof s.bytes == 5 * sizeof(u64));
    const u8* a = scoreboard_of(ctx);
    const u8* b = s.bytes;
    if (((scoreboard_word(a, 0) ^ scoreboard_word(b, 0)) | (scoreboard_word(a, 1) ^ scoreboard_word(b, 1))) != 0)
        return false;
    if (((scoreboard_word(a, 2) ^ scoreboard_word(b, 2)) | (scoreboard_word(a, 3) ^ scoreboard_word(b, 3))) != 0)
        return false;
    return scoreboard_word(a, 4) == scoreboard_word(b, 4);
}

// Measurements that may fail before a block without one is given up (a cold cache, a
// switch on), or before one with some is kept only from the starts it has.
constexpr u32 kKeptTriesMost = 16;
// The most measurements a block keeps, one per scoreboard state it starts from (a loop's
// first passes may start from others than the rest); a new one replaces the one used
// longest ago.
constexpr u32 kKeptTapesMost = 4;
// Starts in a row from no measured state before a block with measurements is given up.
constexpr u32 kKeptMissesMost = 64;

} // namespace

u64 g_psx_kept_forgets = 0;
u64 g_psx_kept_strays = 0;
u64 g_psx_kept_ends = 0;
u64 g_psx_kept_left_off = 0;
u64 g_psx_kept_chain_ends = 0;
u64 g_psx_translated_instructions = 0;

namespace {

// The block being measured: one at a time, since nothing runs between a block's start and
// its end but its own operations.
struct Measure {
    u64 clock;
    u32 batch;
    u32 noted;
    u32 scratchpad;  // as the tape's
    bool ok;
    Scoreboard start;
    KeptPoint point[kKeptPointsMost];
};
Measure s_measure;

// A measurement as the kit makes it, with what the kept starts remember of it: a number no
// other measurement has had (since the machine started), and the number of the measurement
// last found to start in the state this one ends in (0: none). Numbers rather than
// pointers, so that a measurement made where a dropped one lay is not taken for it.
struct KeptTapeBox {
    PsxKeptTape tape;
    u64 serial;
    u64 followed_by = 0;
};
static_assert(std::is_standard_layout_v<KeptTapeBox> && offsetof(KeptTapeBox, tape) == 0);
u64 s_tape_serials = 0;

[[gnu::always_inline]] inline KeptTapeBox* box_of(const PsxKeptTape* tape)
{
    return reinterpret_cast<KeptTapeBox*>(const_cast<PsxKeptTape*>(tape));
}

PsxKeptTape* new_tape()
{
    auto* box = new KeptTapeBox{};
    box->serial = ++s_tape_serials;
    return &box->tape;
}

void delete_tape(PsxKeptTape* tape)
{
    delete[] tape->point;
    delete box_of(tape);
}

// A loop of kept blocks that go on into one another (a wait loop whose pass is more than one
// block: a poll and a time-out count apart). The fast exits that led into a block start are
// kept in order (the trail); when one leads back to a block on it, the blocks from there are
// a pass, each leaving the scoreboard as it found it. The block ends of such passes whose fast
// exits are certain are counted as the own-start passes are (the budget, in block ends) and
// made later at once, each with its block's measured cycles.
constexpr u32 kKeptChainMost = 4;
struct KeptLink {
    PsxKeptBlock* block;
    const PsxKeptTape* tape;
    u32 to;  // the end's check pc, as the end passes it
    // A copy of the tape's shape (which does not change while the link is on the trail or the
    // loop), so that a counted end reads the loop alone.
    u32 shape;
    u32 mode;  // how the block runs kept (kKeptRun, or kKeptRunScratchpad for its tape)
};
// A fast exit on the trail: what a link is made of when a loop is found (its copies then).
// (The block's start is the block's own, read where the trail is looked through: the note, made
// at every fast exit that goes on in its routine, then stores no copy of it. Nor the clock after
// the last one's exit, which the next start compares: the carry holds it, see KeptCarry.)
struct KeptTrailLink {
    PsxKeptBlock* block;
    const PsxKeptTape* tape;
    u32 to;
};
struct KeptChain {
    u32 links = 0;   // the loop's blocks (0: no loop counted)
    u32 at = 0;      // the link whose block runs now
    u32 from = 0;    // the link that ran first after the budget was last made
    u64 cycles = 0;  // a whole pass's
    KeptLink link[kKeptChainMost];
    u32 trail = 0;        // fast exits on the trail
    u32 trail_first = 0;  // where its oldest lies in trail_link (a ring: a full trail drops its oldest)
    KeptTrailLink trail_link[kKeptChainMost];
};
static_assert((kKeptChainMost & (kKeptChainMost - 1)) == 0, "the trail's ring wraps by a mask");
KeptChain s_chain;

// The rare states the kept end asks about, in one word kept by the places that set and clear
// them, so that the commonest end reads one word for all (one test of the word in place): bit
// 0 while a block goes round kept at its own start (g_psx_kept.again) or a loop of kept blocks
// is counted (s_chain.links), bit 1 (kGoingRoundMeasured) while a block is measured (the mode
// kKeptMeasuring); else 0. (Where a measurement stops before its end, kept_stop_made clears the
// word with the round's state, which is none then: nothing goes round while a block is
// measured. Set in the word while the mode is not a measurement's, the bit only sends an end or
// a start the long way, which clears it.)
u32 s_going_round = 0;
constexpr u32 kGoingRoundMeasured = 2;

void chain_trail_drop()
{
    s_chain.trail = 0;
}

// The trail's i-th fast exit, the oldest first.
[[gnu::always_inline]] inline KeptTrailLink& chain_trail_at(u32 i)
{
    return s_chain.trail_link[(s_chain.trail_first + i) & (kKeptChainMost - 1)];
}

// A counted end of a loop of kept blocks (KeptChain): the block the loop has here, its way
// through it and its end's, within the budget. True when it was one.
[[gnu::always_inline]] inline bool chain_end(u64 shape, u32 to)
{
    KeptChain& c = s_chain;
    if (c.links == 0 || g_psx_kept.budget == 0)
        return false;
    const KeptLink& l = c.link[c.at];
    if (l.to != to || g_psx_kept.block != l.block || l.shape != static_cast<u32>(shape & kit::kRunKept))
        return false;
    --g_psx_kept.budget;
    c.at = c.at + 1 == c.links ? 0 : c.at + 1;
    const KeptLink& next = c.link[c.at];
    g_psx_kept.block = next.block;
    g_psx_kept.mode = next.mode;
    return true;
}

// The machine-wide conditions (the switches, the nesting, the batch, the write handlers), as
// the last kept block's start found them, carry to the block its fast exit goes straight
// into: nothing runs between but that block's own instructions up to its first load or store
// (no service, no other block: any would have charged the clock or opened the batch), and
// nothing a kept block runs changes them. Its lines are still asked for.
// The same word tells the next start whether the trail of fast exits goes on into it: every
// end that notes a link on the trail sets the carry to the link's exit, its clock marked with
// kCarryTrailOnly where the conditions do not carry (the counted loop passes look at that end,
// or a fall-through, a trap or a sliced block came between), so that the trail goes on only
// into the start the carry names, at its clock, with nothing run between (which would have
// charged the clock or opened the batch). Every start takes the carry (1: none), so that a
// start whose carry names another, or none, drops the trail without looking at it: the carry's
// pc alone tells it, mark or none, so the commonest start, which the carry does not name, tests
// nothing else. (Nothing carries into a block that goes round kept, or a loop of them: those
// start without asking.)
// (Marked, the carry's clock is no clock a start finds, so that the start that asks whether
// the conditions were carried finds them not: the mark sends it the whole way, where the trail
// is asked with the mark taken off. No clock comes near the mark's bit.)
constexpr u64 kCarryTrailOnly = u64{1} << 63;
struct KeptCarry {
    u32 pc = 1;     // the block start the fast exit goes on at (1: none)
    u64 clock = 0;  // the clock after it, or'd with kCarryTrailOnly
};
KeptCarry s_carry;

// Whether the trail goes on into this start, at `clock` with `batch`.
[[gnu::always_inline]] inline bool chain_trail_stands(u32 pc, u64 clock, u32 batch)
{
    return s_carry.pc == pc && (s_carry.clock & ~kCarryTrailOnly) == clock && batch == 0;
}

} // namespace

// Nothing carries past a fall-through (the next routine runs through the game's dispatch), a
// trap or a sliced block; the trail of fast exits still goes on past them (a loop of blocks
// across routines is counted as it was).
void psx_kit_kept_carry_drop()
{
    s_carry.clock |= kCarryTrailOnly;
}

namespace {

// What a block's charges and reads need to be what they were when it was measured: every
// charge grows the batch, every load of plain RAM takes the timed load's RAM path, nothing
// records, hooks or isolates stores, nothing watches or steps exactly, the machine's own
// write handlers (the plain-access word's bit for every context's: write_handlers.h), and
// every line the block fetches in the cache (a hit changes nothing).
// (The switches as they stand: the loads' lazily read ones, not read yet, fail.)
// (Also: another word that is zero then, `also`, tested with them.)
[[gnu::always_inline]] inline bool kept_switches_read(u32 also = 0)
{
    // (The words that are all zero then, the batch's top bits and the cache's isolate bit,
    // tested together; the rare switches, DMA code at work among them, are the plain-access
    // word's. The nesting is above 0 when one less has its top bits clear: no nesting comes
    // near 2^30 levels. The bus's SR pointer is never null: memory_set_sr_ptr points it at a
    // word of zero while no CPU state is set.)
    const u32 outside = static_cast<u32>(g_psx_cyc_bb_defer) - 1u;
    const u32 off = g_psx_block_end_watch | (g_psx_plain_access_watch & kPlainWatchKept) |
                    ((g_psx_cyc_batch | outside) >> 30) | (*g_psx_bus.sr_ptr & kSrIsolateCache) | also;
    return off == 0;
}

bool kept_switches()
{
    // The switches the loads' RAM paths need, read as the first slow load would read them.
    if (g_psx_load_delay < 0)
        psx_load_delay_enabled();
    if (g_psx_poll_proof < 0)
        psx_poll_proof_cycles();
    return kept_switches_read();
}

// Whether every line the block fetches is in the cache (noted while no tag changes, for a
// block with a measurement: the common start reads a noted block's as there).
[[gnu::always_inline]] inline bool kept_lines_found(PsxKeptBlock* block)
{
    const u32 pc = block->pc;
    if (block->fetch_first && !icache_holds(pc))
        return false;
    const u32 end = pc + 4 * block->length;
    for (u32 line = (pc & ~15u) + 16; line < end; line += 16)
        if (!icache_holds(line))
            return false;
    return true;
}

[[gnu::noinline]] bool kept_lines_held(PsxKeptBlock* block)
{
    if (!kept_lines_found(block))
        return false;
    if (block->tape != nullptr)
        block->cached_at = g_psx_icache_tag_writes;
    return true;
}

[[gnu::always_inline]] inline bool kept_conditions(PsxKeptBlock* block)
{
    const u32 pc = block->pc;
    const bool carried = s_carry.pc == pc && s_carry.clock == psx_cycle_count && g_psx_cyc_batch == 0 &&
                         g_psx_kept_carry_enabled != 0;
    s_carry.pc = 1;
    if (carried)
        ++g_psx_kept_carried;
    else if (!kept_switches())
        return false;
    if (pc > kIcacheUncachedAbove)
        return false;
    // The lines, unless no tag has changed since they were all found.
    if (block->cached_at == g_psx_icache_tag_writes) [[likely]]
        return true;
    return kept_lines_held(block);
}

// Whether the passes granted last stand for a masked handler's checks (else for fast exits).
bool s_granted_in_handler = false;

// The counted passes of a kept block that goes on at its own start: their fast exits (or a
// masked handler's checks).
[[gnu::noinline]] void kept_passes_counted()
{
    const u32 passes = g_psx_kept.granted - g_psx_kept.budget;
    g_psx_kept.granted = g_psx_kept.budget;
    g_psx_kept_ends += passes;
    if (s_chain.links != 0) {
        // Block ends of a loop of blocks, from the link that ran first after the grant.
        KeptChain& c = s_chain;
        u64 cycles = static_cast<u64>(passes / c.links) * c.cycles;
        for (u32 i = 0, at = c.from; i < passes % c.links; ++i, at = at + 1 == c.links ? 0 : at + 1)
            cycles += c.link[at].tape->cycles;
        c.from = c.at;
        psx_cycle_count += cycles;
        g_psx_kept_chain_ends += passes;
    } else {
        psx_cycle_count += static_cast<u64>(passes) * g_psx_kept.block->tape->cycles;
    }
    if (s_granted_in_handler) {
        g_irq_check.full_entries += passes;
        g_irq_handler_checks_settled += passes;
    } else if ((i_stat & i_mask) != 0) {
        g_irq_check.fast_sr_exits += passes;
    } else {
        g_irq_check.fast_none_exits += passes;
    }
}

[[gnu::always_inline]] inline void kept_passes_made()
{
    if (g_psx_kept.granted != g_psx_kept.budget) [[unlikely]]
        kept_passes_counted();
}

// A block that went round kept at its own start asks again at its next start.
[[gnu::noinline]] void kept_rounds_off()
{
    PsxKeptBlock* again = g_psx_kept.again;
    if (again != nullptr && again->way == kKeptRound)
        again->way = kKeptAsk;
    g_psx_kept.again = nullptr;
    for (u32 i = 0; i < s_chain.links; ++i)
        if (s_chain.link[i].block->way == kKeptRound)
            s_chain.link[i].block->way = kKeptAsk;
    s_chain.links = 0;
    s_going_round = 0;
}

[[gnu::always_inline]] inline void kept_round_off()
{
    if (s_going_round != 0) [[unlikely]]
        kept_rounds_off();
}

// The block runs the long way from here (kept_stop_made: once its counted passes are made).
[[gnu::always_inline]] inline void kept_stop_made()
{
    g_psx_kept.mode = kKeptNot;
    g_psx_kept.budget = g_psx_kept.granted = 0;
    kept_round_off();
}
[[gnu::always_inline]] inline void kept_stop()
{
    if ((g_psx_kept.mode & kKeptRun) != 0)
        kept_passes_made();
    kept_stop_made();
}

// A kept block's load or store `point` goes the long way: the state noted before it back.
void kept_leave_off(CPUState* ctx, u32 point)
{
    PsxKeptBlock* block = g_psx_kept.block;
    kept_stop();
    chain_trail_drop();
    const PsxKeptTape* tape = block->tape;
    if (point >= tape->points) [[unlikely]] {
        // An access the kit did not count (a runtime service's): charged as it comes.
        ++g_psx_kept_strays;
        block->way = kKeptNever;
        return;
    }
    ++g_psx_kept_left_off;
    scoreboard_write(ctx, tape->point[point].before);
    g_psx_cyc_batch += tape->point[point].cycles;
}

void kept_note(CPUState* ctx, u32 point, KeptWhere where)
{
    Measure& m = s_measure;
    if (where == KeptWhere::kOther || point >= kKeptPointsMost || point != m.noted || psx_cycle_count != m.clock) {
        m.ok = false;
        return;
    }
    if (where == KeptWhere::kScratchpad)
        m.scratchpad |= 1u << point;
    m.point[point].cycles = g_psx_cyc_batch - m.batch;
    scoreboard_read(ctx, m.point[point].before);
    m.noted = point + 1;
}

} // namespace

namespace kit_detail {

[[gnu::noinline]] void kept_access(CPUState* ctx, u32 address, u32 point, u32 width)
{
    if ((g_psx_kept.mode & kKeptRun) != 0) {
        kept_leave_off(ctx, point);
        return;
    }
    const KeptWhere where = point == kKeptNoPoint                                               ? KeptWhere::kOther
                            : psx_plain_ram_miss(address, width - 1) == 0                         ? KeptWhere::kRam
                            : g_psx_kit_scratchpad_enabled != 0 && scratchpad_at(address, width - 1) ? KeptWhere::kScratchpad
                                                                                                 : KeptWhere::kOther;
    kept_note(ctx, point, where);
}

} // namespace kit_detail

namespace {

// The measured block's end: its run into the batch, and what was measured.
void kept_measured(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc)
{
    PsxKeptBlock* block = g_psx_kept.block;
    g_psx_kept.mode = kKeptNot;
    s_going_round &= ~kGoingRoundMeasured;
    chain_trail_drop();
    if ((shape & 0xFF) != 0) {
        u32 head[2] = {static_cast<u32>(run.head), static_cast<u32>(run.head >> 32)};
        const u32* masks = run.masks != nullptr ? end_masks(run).rest : head;
        run_steps(ctx, masks, shape, pc, false);
    }
    const Measure& m = s_measure;
    const u32 points = m.noted;
    if ((shape & kit::kRunKeptOneWay) == 0) {
        // Not one way through it.
        block->way = kKeptNever;
        return;
    }
    if (!m.ok || psx_cycle_count != m.clock || g_psx_cyc_batch < m.batch) {
        if (++block->tries >= kKeptTriesMost && block->tape == nullptr)
            block->way = kKeptNever;
        return;
    }
    block->tries = 0;
    PsxKeptTape* tape = new_tape();
    tape->cycles = g_psx_cyc_batch - m.batch;
    tape->points = points;
    tape->shape = static_cast<u32>(shape & kit::kRunKept);
    tape->scratchpad = m.scratchpad;
    tape->mode = m.scratchpad != 0 ? kKeptRunScratchpad : kKeptRun;
    tape->start = m.start;
    scoreboard_read(ctx, tape->end);
    tape->moves = !scoreboard_is(ctx, m.start);
    tape->point = new KeptPoint[points];
    for (u32 i = 0; i < points; ++i)
        tape->point[i] = m.point[i];
    tape->next = block->tape;
    block->tape = tape;
    // The one used longest ago makes room.
    u32 kept = 1;
    for (PsxKeptTape* t = tape; t->next != nullptr; t = t->next, ++kept) {
        if (kept == kKeptTapesMost) {
            PsxKeptTape* old = t->next;
            t->next = nullptr;
            delete_tape(old);
            break;
        }
    }
}

// A grant of `by_clock` passes cut to the fast exits after the next that owe no upkeep (a
// masked handler's checks owe none) and to the most counted at once.
u32 granted_within(u64 by_clock)
{
    u64 more = by_clock;
    if (!s_granted_in_handler) {
        const u64 exits = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
        more = std::min(more, kIrqPollInterval - (exits & (kIrqPollInterval - 1)) - 1);
    }
    constexpr u64 kMost = 1u << 20;
    return static_cast<u32>(std::min(more, kMost));
}

// After a kept block's fast exit that leaves the scoreboard as it found it and goes on at
// its own start: the passes after this one that take the same fast exit. Nothing they run
// can change what the check asks but the clock and the count, so pass j takes it while the
// clock then, j blocks on, is short of the service point, and the count then owes no upkeep
// (a masked handler's checks owe none).
u32 kept_budget(const PsxKeptTape* tape)
{
    const u64 room = psx_next_service_cycle - psx_cycle_count;  // above 0 after a fast exit
    return granted_within((room - 1) / tape->cycles);
}

// The block ends after a loop of blocks' last fast exit that take the same fast exit, as
// kept_budget counts them: each end's clock short of the service point (whole passes only)
// and none owing the upkeep.
u32 chain_budget()
{
    const u64 room = psx_next_service_cycle - psx_cycle_count;  // above 0 after a fast exit
    return granted_within((room - 1) / s_chain.cycles * s_chain.links);
}

// A kept fast exit that goes on inside the routine at `to`, from a block that leaves the
// scoreboard as it found it: on the trail; when `to` is the start of a block on it, the blocks
// from there on are a loop whose passes are counted from here. True when they are. (What a
// loop found asks is out of line: the ends that note it need no frame for it.)
bool chain_found(const CPUState* ctx, u32 first, u32 start);

// The start of the loop the counted loop passes followed when the trail last came round to
// it (1: none).
u32 s_chain_followed = 1;

// The fast exit noted on the trail, and the loop it closes found there. (Apart, so that the
// quick end keeps no registers for it.)
[[gnu::noinline]] bool chain_trail_note(const CPUState* ctx, PsxKeptBlock* block, const PsxKeptTape* tape, u32 to)
{
    KeptChain& c = s_chain;
    if (c.trail == 0) [[likely]] {
        // The commonest: a trail begun here, which closes no loop. (Its ring starts anew.)
        c.trail_first = 0;
        c.trail_link[0] = {block, tape, to};
        c.trail = 1;
        return false;
    }
    const u32 start = to & ~kit::kCheckWithoutRow;
    if (c.trail == kKeptChainMost) {
        c.trail_first = (c.trail_first + 1) & (kKeptChainMost - 1);
        --c.trail;
    }
    chain_trail_at(c.trail++) = {block, tape, to};
    for (u32 first = 0; first + 1 < c.trail; ++first)
        if (chain_trail_at(first).block->pc == start)
            return chain_found(ctx, first, start);
    return false;
}

// A fast exit into the start of the loop the counted passes followed last time: asked again
// at once (what the trail would find there asks first). While they follow it the pass is not
// noted, and the trail starts again from here; else the trail goes on as before. (The block
// noted is the kept block, g_psx_kept.block, which the ask leaves as it is: read after it, so
// that the commonest answer, followed, holds nothing across it.)
// (The commonest answer, a remembered "followed", is given first: it needs nothing after it,
// so the ask takes no frame for the rest.)
[[gnu::noinline]] bool chain_note_asked(const CPUState* ctx, u32 to);
[[gnu::noinline]] bool chain_note_followed(const CPUState* ctx, u32 to)
{
    if (g_irq_check.in_exception == 0) {
        const PsxLoopFollowSeen* f = psx_loop_follow_standing(to & ~kit::kCheckWithoutRow);
        if (f != nullptr && f->follows) [[likely]] {
            ++g_loop_follow_answers_remembered;
            chain_trail_drop();
            ++g_psx_kept_followed_loops;
            return false;
        }
    }
    return chain_note_asked(ctx, to);
}
[[gnu::noinline]] bool chain_note_asked(const CPUState* ctx, u32 to)
{
    if (g_irq_check.in_exception == 0 && psx_loop_passes_follow(ctx, to & ~kit::kCheckWithoutRow)) {
        chain_trail_drop();
        ++g_psx_kept_followed_loops;
        return false;
    }
    s_chain_followed = 1;
    PsxKeptBlock* block = g_psx_kept.block;
    return chain_trail_note(ctx, block, block->tape, to);
}

// A kept fast exit noted (chain_trail_note): `block` is the kept block, `tape` its measurement.
[[gnu::always_inline]] inline bool chain_note(const CPUState* ctx, PsxKeptBlock* block, const PsxKeptTape* tape, u32 to)
{
    if ((to & ~kit::kCheckWithoutRow) == s_chain_followed) [[unlikely]]
        return chain_note_followed(ctx, to);
    return chain_trail_note(ctx, block, tape, to);
}

bool chain_counted(const CPUState* ctx, u32 first, bool asks);

// The trail's links from `first` come round to its start: a loop, counted from here unless
// the counted loop passes follow it. A loop whose words the counted passes of loop_passes.h
// can follow is left to them (they count a stretch of passes at once, without running them):
// its first block (at `start`) asked here, then the others (not inside a handler, where they
// count none). (Apart from the counting, so that the commonest answer, followed, asks for
// no frame of it.)
[[gnu::noinline]] bool chain_found(const CPUState* ctx, u32 first, u32 start)
{
    const bool asks = g_irq_check.in_exception == 0;
    if (asks && psx_loop_passes_follow(ctx, start)) {
        if (g_psx_kept_followed_loops_enabled != 0)
            s_chain_followed = start;
        return false;
    }
    return chain_counted(ctx, first, asks);
}

[[gnu::noinline]] bool chain_counted(const CPUState* ctx, u32 first, bool asks)
{
    KeptChain& c = s_chain;
    {
        if (asks)
            for (u32 i = first + 1; i < c.trail; ++i)
                if (psx_loop_passes_follow(ctx, chain_trail_at(i).block->pc))
                    return false;
        c.links = c.trail - first;
        s_going_round = 1;
        c.cycles = 0;
        for (u32 i = 0; i < c.links; ++i) {
            const KeptTrailLink& t = chain_trail_at(first + i);
            c.link[i] = {t.block, t.tape, t.to, t.tape->shape, t.tape->scratchpad != 0 ? kKeptRunScratchpad : kKeptRun};
            c.cycles += c.link[i].tape->cycles;
            c.link[i].block->way = kKeptRound;
        }
        c.at = c.from = 0;
        c.trail = 0;
        // (The loop's blocks start without asking: nothing carries to them.)
        s_carry.pc = 1;
        g_psx_kept.block = c.link[0].block;
        g_psx_kept.mode = c.link[0].mode;
        s_granted_in_handler = g_irq_check.in_exception != 0;
        g_psx_kept.granted = g_psx_kept.budget = chain_budget();
        return true;
    }
    return false;
}

// After a kept or measured block's end: its check, or its leaving.
template <bool leaving>
[[gnu::always_inline]] inline void kept_end_on(CPUState* ctx, u32 to)
{
    if (leaving)
        leave(ctx, to);
    else if (to & kit::kCheckWithoutRow)
        psx_check_interrupts_inside(ctx, to & ~kit::kCheckWithoutRow);
    else
        psx_check_interrupts_at(ctx, to);
}

// A kept block's end (not a measured one's): the end's run is in the measured cycles, so
// neither the run nor the block's pc is asked for. (Their places kept, unused: the shape and
// `to` stay in the registers the block ends pass them in, so that the quick end hands them on
// without moving them, and the run's and pc's are free for its own use.)
// (GCC would otherwise drop the unused places from a copy of its own; Clang, the fuzz targets'
// build, has no such attribute and keeps them.)
#if defined(__clang__)
#define KEPT_END_KEPT_AS_PASSED [[gnu::noinline]]
#else
#define KEPT_END_KEPT_AS_PASSED [[gnu::noipa]]
#endif
template <bool leaving>
KEPT_END_KEPT_AS_PASSED void kept_end_kept(CPUState* ctx, PsxKitRun, u64 shape, u32, u32 to)
{
    // Kept: the end's run is in the measured cycles, the counted passes come first.
    PsxKeptBlock* block = g_psx_kept.block;
    const PsxKeptTape* tape = block->tape;
    // (Nothing below counts passes: the block stops with them made.)
    kept_passes_made();
    ++g_psx_kept_ends;
    const bool stray = tape->shape != static_cast<u32>(shape & kit::kRunKept);
    if (stray) [[unlikely]] {
        ++g_psx_kept_strays;
        block->way = kKeptNever;
    }
    if (tape->moves)
        scoreboard_write(ctx, tape->end);
    const u32 batch = g_psx_cyc_batch + tape->cycles;
    if (!stray && psx_cycle_count + batch < psx_next_service_cycle && psx_irq_block_end_quick(ctx) != kBlockEndWhole &&
        psx_irq_block_end_settles(ctx)) [[likely]] {
        // The check's fast exit (or a masked handler's check), as the quick block ends take it.
        settle_now(batch);
        if (leaving) {
            kept_stop_made();
            chain_trail_drop();
            quick_leave(ctx, to);
            return;
        }
        // The conditions carry to the block it goes straight into, unless the counted loop
        // passes look at this end (they may count passes or begin a watch; never a
        // handler's, whose checks are no fast exits): the trail's alone then.
        const u32 next = to & ~kit::kCheckWithoutRow;
        bool looks = false;
        if (g_irq_check.in_exception == 0) [[likely]] {
            looks = (next == g_loop_pass_hot.watch_pc) | (g_loop_pass_hot.left == 1);
            psx_loop_pass_end(ctx, next);
        }
        if ((to & ~kit::kCheckWithoutRow) == block->pc && !tape->moves) {
            // (It goes round without asking at its start: nothing carries to it.)
            s_carry.pc = 1;
            chain_trail_drop();
            g_psx_kept.again = block;
            s_going_round = 1;
            block->way = kKeptRound;
            s_granted_in_handler = g_irq_check.in_exception != 0;
            g_psx_kept.granted = g_psx_kept.budget = kept_budget(tape);
        } else {
            s_carry = {next, looks ? psx_cycle_count | kCarryTrailOnly : psx_cycle_count};
            kept_stop_made();
            // (A loop found runs kept from its first block, as chain_note sets it.)
            const bool looped = !tape->moves && !stray && chain_note(ctx, block, tape, to);
            if (!looped && tape->moves)
                chain_trail_drop();
        }
        return;
    }
    kept_stop_made();
    chain_trail_drop();
    g_psx_cyc_batch = batch;
    kept_end_on<leaving>(ctx, to);
}

template <bool leaving>
[[gnu::noinline]] void kept_end(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to)
{
    if (g_psx_kept.mode != kKeptMeasuring)
        return kept_end_kept<leaving>(ctx, PsxKitRun{}, shape, 0, to);
    kept_measured(ctx, run, shape, pc);
    kept_end_on<leaving>(ctx, to);
}

// The kept ends kept_end_quick does not make itself: a counted end of a loop of kept blocks
// first, then a measured block's end, or one while a block goes round or a loop is counted.
// (Apart, so that the quick end keeps no registers for them.)
template <bool Leaving>
[[gnu::noinline]] void kept_end_rare(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to)
{
    if (!Leaving && chain_end(shape, to))
        return;
    kept_end<Leaving>(ctx, run, shape, pc, to);
}

// A fast exit into the start of the loop the counted passes followed last time, from a kept
// block's end whose check took the fast exit: chain_note_followed less its test of a running
// handler, which that exit found none (its busy word, 0, holds the handler's word).
[[gnu::always_inline]] inline void chain_note_followed_quiet(const CPUState* ctx, u32 to)
{
    const PsxLoopFollowSeen* f = psx_loop_follow_standing(to & ~kit::kCheckWithoutRow);
    if (f != nullptr && f->follows) [[likely]] {
        ++g_loop_follow_answers_remembered;
        chain_trail_drop();
        ++g_psx_kept_followed_loops;
        return;
    }
    chain_note_asked(ctx, to);
}

// The quick end once decided (below): what kept_end_kept makes of it, in its order. InHandler:
// its check is a masked handler's; else a fast exit, counted already. Moves: the measurement's
// tape->moves, which the quick end tested to tell its ways apart (so that no way tests it
// again after the scoreboard's stores, which the compiler cannot tell from the tape's).
template <bool Leaving, bool InHandler, bool Moves>
[[gnu::always_inline]] inline void kept_quick_made(CPUState* ctx, PsxKeptBlock* block, const PsxKeptTape* tape, u32 to,
                                                   u64 clock)
{
    // (What the tests read is read again here rather than held: the quick end then needs no
    // registers of its own to save.)
    asm("" ::: "memory");
    ++g_psx_kept_ends;
    if constexpr (Moves)
        scoreboard_write(ctx, tape->end);
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count = clock;
    // (A fast exit's count is made where its kind was told apart, once every test passed.)
    if constexpr (InHandler)
        psx_irq_handler_check_count();
    // (The budget and its grant are 0 already: nothing goes round and no loop is counted.)
    g_psx_kept.mode = kKeptNot;
    if constexpr (Leaving) {
        // quick_leave, less its test of the nesting: the block's start found it above 0 (the
        // switches read, or carried from an end that went on in its routine, which leaves it as
        // it was or one level deeper), and a kept block neither calls nor leaves before its end.
        // (The trail is left as it stands: this block's start took the carry, and no end is
        // noted before the next start, which finds none and drops it.)
        ctx->pc = to;
        --g_psx_cyc_bb_defer;
        return;
    }
    const u32 next = to & ~kit::kCheckWithoutRow;
    // (The loop passes' look, which this end does not take: psx_loop_pass_end's count, made by
    // the fast exit's last test.)
    s_carry = {next, clock};
    if constexpr (Moves) {
        chain_trail_drop();
        return;
    }
    // The commonest note, a trail begun here, made in place (chain_trail_note's first case,
    // past chain_note's test of the followed loop's start).
    if (next != s_chain_followed && s_chain.trail == 0) [[likely]] {
        // (Held to here: else the link's pairs are packed at the end's start, on every path.)
        asm("" : "+r"(block), "+r"(tape));
        s_chain.trail_first = 0;
        s_chain.trail_link[0] = {block, tape, to};
        s_chain.trail = 1;
        return;
    }
    if constexpr (!InHandler) {
        if (next == s_chain_followed)
            return chain_note_followed_quiet(ctx, to);
    }
    chain_note(ctx, block, tape, to);
}

// The quick end's last test, for a fast exit that goes on in its routine: not the end at which
// the counted loop passes' count of ends runs out (psx_loop_pass_end, whose count it makes).
// False when it is: the count given back, for the long way to make again with the look.
template <bool Leaving>
[[gnu::always_inline]] inline bool kept_ends_to_look()
{
    if constexpr (!Leaving) {
        if (--g_loop_pass_hot.left == 0) [[unlikely]] {
            ++g_loop_pass_hot.left;
            return false;
        }
    }
    return true;
}

// The fast exit's last tests, the interrupts' (psx_irq_none_due), whose two ways tell its kind,
// each then making the loop passes' count of ends and its own kind's count; then what it makes.
// (The counts the upkeep's test read are read again where one grows: held, they would cost
// registers to save.)
// Moves: tape->moves as the quick end told it before these tests, or kTellAfter: told after them.
enum class KeptMovesTold { kNo, kYes, kTellAfter };
template <bool Leaving, KeptMovesTold Moves>
[[gnu::always_inline]] inline void kept_quick_fast(CPUState* ctx, PsxKeptBlock* block, const PsxKeptTape* tape,
                                                   u64 shape, u32 to, u64 clock)
{
    asm("" ::: "memory");
    const u32 sr = ctx->cop0[kCop0Sr];
    if ((i_stat & i_mask) != 0) [[unlikely]] {
        if ((sr & (kSrIec | kSrIm2)) == (kSrIec | kSrIm2) || !kept_ends_to_look<Leaving>()) [[unlikely]]
            return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
        ++g_irq_check.fast_sr_exits;
    } else {
        if ((ctx->cop0[kCop0Cause] & sr & kCauseSoftwareIrqs) != 0 || !kept_ends_to_look<Leaving>()) [[unlikely]]
            return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
        ++g_irq_check.fast_none_exits;
    }
    if constexpr (Moves == KeptMovesTold::kTellAfter) {
        if (tape->moves)
            return kept_quick_made<Leaving, false, true>(ctx, block, tape, to, clock);
        return kept_quick_made<Leaving, false, false>(ctx, block, tape, to, clock);
    }
    kept_quick_made<Leaving, false, Moves == KeptMovesTold::kYes>(ctx, block, tape, to, clock);
}

// A block end while a block is kept or measured: a counted end of a loop of kept blocks, or
// the commonest kept end, decided before anything changes and made without a call: a kept
// block (not measured, no counted passes to make, not going round) that did what it was
// measured doing, whose check takes its fast exit (or a masked handler's), and, going on in
// its routine, neither at its own start nor at an end the counted loop passes look at. What
// kept_end makes of it, in its order; anything else is kept_end's. (Apart from the ends, so
// that theirs save no registers for it.)
// The tests are psx_irq_block_end_quick's and psx_irq_block_end_settles', each word read once,
// less the two that the block's start made: the block-end watch word and a native library's
// pending cycles (the plain-access word's bit for it) were off when the start was taken (its
// switches read, or carried from a fast exit that found them off), and a kept block cannot
// turn them on. Its instructions are plain ones and plain loads and stores of RAM and the
// scratchpad (an instruction that calls out spoils the block: it is never kept; any other
// access sends it the long way, which stops it being kept before its end), so no service, no
// native call, no handler and no setting runs between its start and its end. What is left of
// the watched words is the busy word: 0, a fast exit (no handler runs); else it may be a
// masked handler's.
template <bool Leaving>
[[gnu::noinline]] void kept_end_quick(CPUState* ctx, PsxKitRun run, u64 shape, u32 pc, u32 to)
{
    // (A measured block, a block going round and a loop counted are the word's: with none, the
    // mode, which the block end found not kKeptNot, is a kept one. A budget or grant is only
    // ever nonzero while a block goes round or a loop is counted, the two the grants come with,
    // so those stand for the counted passes too.)
    // (Its two bits tested in place, one instruction: a compare with zero loads the word first.)
    if ((s_going_round & (1u | kGoingRoundMeasured)) != 0) [[unlikely]]
        return kept_end_rare<Leaving>(ctx, run, shape, pc, to);
    // (From here the block is kept, not measured: its end needs neither the run nor its pc.)
    PsxKeptBlock* block = g_psx_kept.block;
    const PsxKeptTape* tape = block->tape;
    const u32 batch = g_psx_cyc_batch + tape->cycles;
    const u64 clock = psx_cycle_count + batch;
    if (tape->shape != static_cast<u32>(shape & kit::kRunKept) || clock >= psx_next_service_cycle) [[unlikely]]
        return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
    if (psx_irq_check_busy() == 0) [[likely]] {
        // The fast exit: the upkeep not owed and no enabled interrupt due (psx_irq_none_due).
        // (Any test failing sends the whole end the long way, so their order is free: last the
        // interrupts', whose two ways tell the exit's kind, each then making the loop passes'
        // count of ends and its own kind's count.)
        if (psx_irq_next_fast_exit_owes_upkeep()) [[unlikely]]
            return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
        // (A leaving end tells whether the block moves the scoreboard once its tests passed:
        // told before them, its ways apart would hold the shape in one more register.)
        if constexpr (Leaving) {
            return kept_quick_fast<Leaving, KeptMovesTold::kTellAfter>(ctx, block, tape, shape, to, clock);
        } else {
            if ((to & ~kit::kCheckWithoutRow) == g_loop_pass_hot.watch_pc) [[unlikely]]
                return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
            // (A block that moves the scoreboard never goes round at its own start, so it is not
            // asked for that; the two ways apart, so that neither asks the tape again.)
            if (tape->moves)
                return kept_quick_fast<Leaving, KeptMovesTold::kYes>(ctx, block, tape, shape, to, clock);
            if ((to & ~kit::kCheckWithoutRow) == block->pc) [[unlikely]]
                return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
            return kept_quick_fast<Leaving, KeptMovesTold::kNo>(ctx, block, tape, shape, to, clock);
        }
    }
    // A masked handler's check (psx_irq_check_in_masked_handler), which always settles: the busy
    // word is then the handler's word alone, which is 1 while a handler runs, and the settle
    // switch is on, 1, so that the two are one compare. (Any other value of either, a deferred
    // switch among them, takes the whole way, which settles a handler's check as this would.)
    // (The busy word is read again: the commonest end then holds it in no register.)
    asm("" ::: "memory");
    if (psx_irq_check_busy() != static_cast<u32>(g_irq_handler_checks_settled_enabled) ||
        (ctx->cop0[kCop0Sr] & kSrIec) != 0) [[unlikely]]
        return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
    if (tape->moves)
        return kept_quick_made<Leaving, true, true>(ctx, block, tape, to, clock);
    if constexpr (!Leaving) {
        if ((to & ~kit::kCheckWithoutRow) == block->pc) [[unlikely]]
            return kept_end_kept<Leaving>(ctx, PsxKitRun{}, shape, 0, to);
    }
    return kept_quick_made<Leaving, true, false>(ctx, block, tape, to, clock);
}

} // namespace

namespace {

// The blocks that have learned something since the last boot's forgetting.
std::vector<PsxKeptBlock*> s_kept_listed;

void free_tapes(PsxKeptBlock* block)
{
    for (PsxKeptTape* t = block->tape; t != nullptr;) {
        PsxKeptTape* next = t->next;
        delete_tape(t);
        t = next;
    }
    block->tape = nullptr;
}

// Every listed block back as it was first met; nothing is kept, measured or chained now.
void kept_forget_all()
{
    for (PsxKeptBlock* block : s_kept_listed) {
        free_tapes(block);
        block->tries = 0;
        block->way = kKeptAsk;
        block->misses = 0;
        block->cached_at = ~u64{0};
        block->listed = false;
    }
    s_kept_listed.clear();
    g_psx_kept = PsxKeptState{};
    s_chain = KeptChain{};
    s_going_round = 0;
    s_chain_followed = 1;
    s_carry = KeptCarry{};
    ++g_psx_kept_forgets;
}

// A boot forgets the kept blocks, and starts the loop layer's hot tests as they start, so the
// new machine's first block end is looked at (the watches themselves are forgotten at that
// look, as after any reset of the wait passes), not the start the last machine watched nor the
// end its count of ends had come down to.
void boot_forget()
{
    kept_forget_all();
    g_loop_pass_hot = {0, 1};
    g_loop_pass_hot_in_handlers = {0, 1};
}

[[maybe_unused]] const bool s_forgets_at_boot = [] {
    g_psx_boot_forget_kept = boot_forget;
    return true;
}();

} // namespace

namespace {

[[gnu::noinline, gnu::cold]] void kept_list(PsxKeptBlock* block)
{
    block->listed = true;
    s_kept_listed.push_back(block);
}

// A block's lines are noted found (cached_at) only while it has no misses to forget: the
// commonest start, which the note lets through, then has none to zero (its store spared). So a
// start that may leave the misses standing once its lines were noted, or that counts one,
// takes the note back, and the next start looks for the lines again, where a kept start zeroes
// them. (Only kept_begin, through kept_lines_held, and the relined start note the lines; from
// there every way takes the block kept, zeroing its misses, or reaches kept_begin_other, which
// takes the note back where it counts a miss, or leaves by kept_take's refusal or one of
// kept_begin's early returns, which call this.)
[[gnu::always_inline]] inline void kept_unnote_missed(PsxKeptBlock* block)
{
    if (block->misses != 0) [[unlikely]]
        block->cached_at = ~u64{0};
}

// The block runs kept from its measurement t, whose start is the scoreboard's; false (the block
// runs the long way) when t has scratchpad points while the kit does not make them as plain
// memory.
[[gnu::always_inline]] inline bool kept_take(PsxKeptBlock* block, const PsxKeptTape* t)
{
    if (t->scratchpad != 0 && g_psx_kit_scratchpad_enabled == 0) {
        kept_unnote_missed(block);
        return false;
    }
    block->misses = 0;
    g_psx_kept.mode = t->scratchpad != 0 ? kKeptRunScratchpad : kKeptRun;
    return true;
}

// A kept start whose scoreboard is not its first measurement's: another measurement put
// first, or the block measured from here (or given up).
// After: the first measurement's state is known not to be the scoreboard's, and the walk
// starts at the second (a block that starts from two states in turn finds its other one
// first there).
template <bool After>
[[gnu::noinline]] void kept_begin_other(CPUState* ctx, PsxKeptBlock* block)
{
    PsxKeptTape* tape = block->tape;
    // The measurement from this start, put first (the block's end and its leaving off read
    // the first).
    for (PsxKeptTape** link = After ? &tape->next : &block->tape; *link != nullptr; link = &(*link)->next) {
        PsxKeptTape* t = *link;
        if (scoreboard_is_start(ctx, t)) {
            if (kept_take(block, t) && t != tape) {
                *link = t->next;
                t->next = tape;
                block->tape = t;
            }
            return;
        }
    }
    // A block that starts from ever new states is not kept: looking costs more than it
    // saves.
    if (tape != nullptr) {
        block->cached_at = ~u64{0};  // (kept_unnote_missed)
        if (++block->misses >= kKeptMissesMost) {
            block->way = kKeptNever;
            return;
        }
    }
    // A block that keeps failing to be measured from other starts is kept only from the
    // starts it has.
    if (block->tries >= kKeptTriesMost)
        return;
    Measure& m = s_measure;
    m.clock = psx_cycle_count;
    m.batch = g_psx_cyc_batch;
    m.noted = 0;
    m.scratchpad = 0;
    m.ok = true;
    scoreboard_read(ctx, m.start);
    g_psx_kept.mode = kKeptMeasuring;
    s_going_round |= kGoingRoundMeasured;
}

// What kept_begin makes of a start whose first tests the common start made and passed (the
// block listed, with a measurement, nothing going round, its conditions carried or read as
// they stand), made without them: its lines not all in the cache (lined false: the long way),
// or its first measurement's state not the scoreboard's or its scratchpad points not made as
// plain memory (the other measurements, or a new one). The same stores as kept_begin's.
// (Nothing the common start's tests read has changed: whether the conditions were carried
// is read again.) Missed: the common start found the first measurement's state not the
// scoreboard's, which is not asked again.
template <bool Lined, bool Missed = false>
[[gnu::noinline]] void kept_begin_held(CPUState* ctx, PsxKeptBlock* block)
{
    const u32 pc = block->pc;
    PsxKeptTape* tape = block->tape;
    const bool carried = s_carry.pc == pc && s_carry.clock == psx_cycle_count && g_psx_cyc_batch == 0 &&
                         g_psx_kept_carry_enabled != 0;
    // (The budget and its grant are 0 already: nothing goes round, kept_begin_take says why.)
    g_psx_kept.mode = kKeptNot;
    if (!chain_trail_stands(pc, psx_cycle_count, g_psx_cyc_batch))
        chain_trail_drop();
    s_carry.pc = 1;
    g_psx_kept_carried += carried;
    if (!Lined)
        return;
    g_psx_kept.block = block;
    if constexpr (Missed) {
        kept_begin_other<true>(ctx, block);
    } else {
        if (scoreboard_is_start(ctx, tape)) {
            kept_take(block, tape);
            return;
        }
        kept_begin_other<false>(ctx, block);
    }
}

// Every start psx_kit_kept_begin does not decide itself.
[[gnu::noinline]] void kept_begin(CPUState* ctx, PsxKeptBlock* block)
{
    if (!block->listed) [[unlikely]]
        kept_list(block);
    const u32 pc = block->pc;
    PsxKeptTape* tape = block->tape;
    // The measurement is read last, after the tests: its line is asked for first.
    __builtin_prefetch(tape);
    g_psx_kept.mode = kKeptNot;
    g_psx_kept.budget = g_psx_kept.granted = 0;
    kept_round_off();
    // The trail of fast exits goes on only into the block the last one led to, with nothing
    // run between (which would have charged the clock or opened the batch).
    if (!chain_trail_stands(pc, psx_cycle_count, g_psx_cyc_batch))
        chain_trail_drop();
    if (g_psx_kept_enabled == 0) [[unlikely]] {
        chain_trail_drop();
        kept_unnote_missed(block);
        return;
    }
    if (!kept_conditions(block)) {
        if (tape == nullptr && ++block->tries >= kKeptTriesMost)
            block->way = kKeptNever;
        kept_unnote_missed(block);
        return;
    }
    g_psx_kept.block = block;
    // The common start: from the first measurement's state (what kept_begin_other's walk
    // finds first, with nothing to put first).
    if (tape != nullptr && scoreboard_is_start(ctx, tape)) [[likely]] {
        kept_take(block, tape);
        return;
    }
    kept_begin_other<false>(ctx, block);
}

// The commonest start, decided before anything changes and made without a call: a listed
// block, kept and nothing going round, its conditions carried or read as they stand, its
// lines found since the cache's last tag write, from its first measurement's state. What
// kept_begin makes of it; anything else is kept_begin's. Relined: the same start after a tag
// write, its lines looked for again (before its conditions: either failing, the start is not kept).
template <bool Relined>
[[gnu::always_inline]] inline void kept_begin_common(CPUState* ctx, PsxKeptBlock* block);

[[gnu::noinline]] void kept_begin_relined(CPUState* ctx, PsxKeptBlock* block)
{
    kept_begin_common<true>(ctx, block);
}

// The common start's stores, once its tests passed: the trail dropped unless the conditions
// were carried (the fast exit that offered them noted the trail's last link at this start, at
// this clock, or dropped the trail: it stands), then the kept state. (Not carried, the carry
// does not name this start, marked or not: the common start sends one it names to kept_begin.
// So the trail does not go on into it.)
// Relined: the relined start's, which noted the lines whatever the misses: it zeroes them. The
// commonest start, which the note let through, has none (kept_unnote_missed).
template <bool Carried, bool Relined>
[[gnu::always_inline]] inline void kept_begin_take(PsxKeptBlock* block, u32 mode)
{
    if constexpr (!Carried)
        chain_trail_drop();
    s_carry.pc = 1;
    if (Carried)
        ++g_psx_kept_carried;
    if constexpr (Relined)
        block->misses = 0;
    // (The budget and its grant are 0 already: they are only ever nonzero while a block goes
    // round or a loop is counted, and every place that ends those zeroes them first. The ends
    // ask the block's own pc whether it goes on at its own start.)
    g_psx_kept.mode = mode;
    g_psx_kept.block = block;
}

// Kept blocks off for a start the conditions were not carried to. (The switch is asked as
// on, 1, which is one compare with the word in place: any other value goes the long way,
// which reads the switch as it stands.) A start they were carried to is not asked: the
// switch is one of the conditions, and the block before it was kept, with nothing run
// between that could have turned it off.
[[gnu::always_inline]] inline bool kept_off()
{
    return g_psx_kept_enabled != 1;
}

template <bool Relined>
[[gnu::always_inline]] inline void kept_begin_common(CPUState* ctx, PsxKeptBlock* block)
{
    const PsxKeptTape* tape = block->tape;
    const u32 pc = block->pc;
    // (Relined comes from here: these hold.)
    if constexpr (!Relined) {
        // (Lines found since the last tag write: the block is listed, cached and measured, as
        // only kept_lines_held and the relined start note it, once its tests passed; a boot's
        // forgetting unnotes it.)
        // (A block with a measurement is listed and cached: it was measured from a start
        // kept_begin listed, whose conditions found its pc in cached memory.)
        if (block->cached_at != g_psx_icache_tag_writes) [[unlikely]] {
            if (tape == nullptr || s_going_round != 0)
                return kept_begin(ctx, block);
            return kept_begin_relined(ctx, block);
        }
    }
    // Something going round kept (a block at its own start or a loop of them) sends the start
    // to kept_begin, as the switches do when off: the word is tested with the switches. No
    // carry names a start then (the ends that set a block or a loop going round take it; a
    // measurement is begun at a start, which takes it), so a carried start needs no test of
    // it. (Relined comes from a test of it.)
    const auto round = [] { return Relined ? 0u : s_going_round; };
    // Relined: the lines first, the cheaper test, which fails often (after a fill in one of
    // the block's lines). A start whose lines are not all found is not kept whatever its
    // switches say: kept_begin makes of it what kept_begin_held does, once the loads'
    // lazily read switches are read.
    if constexpr (Relined) {
        if (!kept_lines_found(block)) [[unlikely]] {
            if (kept_off() || g_psx_load_delay < 0 || g_psx_poll_proof < 0)
                return kept_begin(ctx, block);
            return kept_begin_held<false>(ctx, block);
        }
        block->cached_at = g_psx_icache_tag_writes;
    }
    const u32 batch = g_psx_cyc_batch;
    const u32 mode = tape->mode;
    // (The carry's switch asked as on, 1, as kept_off asks its own: a start it names but is not
    // carried to, rare (a clock marked trail-only among them), is kept_begin's, which reads the
    // conditions as they stand, as they would have been carried, and asks the trail all the
    // carry says.)
    if (s_carry.pc == pc) {
        if (s_carry.clock != psx_cycle_count || batch != 0 || g_psx_kept_carry_enabled != 1) [[unlikely]]
            return kept_begin(ctx, block);
        // The scoreboard is what the block before left: its measurement's end (the one the
        // fast exit that carried the conditions ran from: that block is still the kept state's,
        // since only a start or a counted loop, going round, changes it).
        KeptTapeBox* before = box_of(g_psx_kept.block->tape);
        const u64 serial = box_of(tape)->serial;
        if (before->followed_by == serial) [[likely]] {
            ++g_psx_kept_follows_known;
        } else {
            if (!scoreboard_is_start(ctx, tape)) [[unlikely]]
                return kept_begin_held<true, true>(ctx, block);
            if (g_psx_kept_follows_enabled != 0)
                before->followed_by = serial;
        }
        if (mode != kKeptRun && g_psx_kit_scratchpad_enabled == 0) [[unlikely]]
            return kept_begin_held<true>(ctx, block);
        return kept_begin_take<true, Relined>(block, mode);
    }
    // Not carried: the conditions read as they stand.
    if (kept_off() || !kept_switches_read(round())) [[unlikely]]
        return kept_begin(ctx, block);
    if (!scoreboard_is_start(ctx, tape)) [[unlikely]]
        return kept_begin_held<true, true>(ctx, block);
    if (mode != kKeptRun && g_psx_kit_scratchpad_enabled == 0) [[unlikely]]
        return kept_begin_held<true>(ctx, block);
    kept_begin_take<false, Relined>(block, mode);
}

} // namespace

void psx_kit_kept_begin(CPUState* ctx, PsxKeptBlock* block)
{
    kept_begin_common<false>(ctx, block);
}
