#include "runtime/kit/loop_passes.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/dispatch_steps.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/pass_steps.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/kit/translated_kit_base.h"

PsxWaitPassHot g_loop_pass_hot = {0, 1};
u64 g_loop_passes_counted = 0;
u64 g_loop_counts_to_exit = 0;
i32 g_loop_follow_remembered = 1;
u64 g_loop_follow_answers_remembered = 0;

namespace {

// The most passes counted at once.
constexpr u64 kMostPassesAtOnce = 1u << 20;

// A kept block start met again within this many kept ends is a pass's start.
constexpr u32 kMostEndsPerLoopPass = 16;
// Starts that did not serve, one after another, before the ends are left alone for a while.
constexpr u32 kLoopTriesBeforeRest = 4;
constexpr u32 kLoopRest = 1u << 10;

// What a loop pass moves of the machine's counts.
struct LoopCounts {
    u64 clock, fast_none, fast_sr, full_checks, io, stores, hits, kept_ends, left_off, strays, tag_writes;
    static LoopCounts now()
    {
        return {psx_cycle_count,       g_irq_check.fast_none_exits, g_irq_check.fast_sr_exits, psx_irq_full_check_entries(),
                g_mmio_access_count,   g_guest_store_count,         g_dispatch_static_hits,    g_psx_kept_ends,
                g_psx_kept_left_off,   g_psx_kept_strays,           g_psx_icache_tag_writes};
    }
};

constexpr size_t kLoopScoreboardBytes = offsetof(CPUState, pending_load_latency) + 4 - offsetof(CPUState, credit);

struct LoopWatch {
    u32 start = 0;          // the pass start watched (0: none)
    bool at_start = false;  // the machine as a pass found it at `start` is below
    u32 gpr[32];
    u8 scoreboard[kLoopScoreboardBytes];
    i32 depth, nesting;
    u64 horizon;  // the service point at the start: no device event comes before it
    LoopCounts counts;
    PassSteps plan;         // what the words say the pass from there does
    PassDeviceReads plan_reads;  // the device reads it takes to give what they gave before
    PassSteps way;          // the words' reading of the last pass watched, to hold the way to
    u32 word_start[kPassMostWords];
    bool alike = false;     // the last pass watched is the one below, and it did what its words say
    bool watched_whole = false;  // the bus watched the pass just ended whole (watch_end)
    LoopCounts moved;       // what it moved
    // Passes that read device registers: the bus watches each one (as the dispatches' wait
    // passes are watched), and what its reads gave is what the words of the next are read
    // with. A pass whose words read a register no watched pass has read is first watched
    // to learn it (`learning`), once.
    bool watching = false;  // the bus watch is this layer's (begun at watch_begins)
    u32 watch_begins = 0;
    bool learning = false, learned = false;
    PassDeviceReads seen{};
    u32 tries = 0;
    u64 resets = 0;  // g_wait_pass_resets when this was last forgotten
    u32 seen_changes = 0;  // bumped whenever `seen` is made again
};
LoopWatch s_loop;

// What psx_loop_passes_follow last found for a start, and under what: the code as it stood
// (both code generations), the machine (the resets) and the device reads the words were read
// with. A loop of kept blocks that this layer leaves uncounted asks at every pass.
struct FollowSeen {
    u32 start = 0;
    u32 seen_changes = 0;
    u64 generations = 0;
    u64 resets = 0;
    bool follows = false;
};
constexpr u32 kFollowSlots = 64;
FollowSeen s_follow[kFollowSlots];

bool watch_ours()
{
    return s_loop.watching && g_psx_bus_watch.on != 0 && g_psx_bus_watch.begins == s_loop.watch_begins;
}

// The bus watches the pass from here; with a plan, the words it moves are let through.
void watch_begin(const PassSteps* plan)
{
    // A pass watched at the dispatches that spans this loop is no wait pass.
    psx_wait_pass_stand_down();
    psx_bus_watch_begin();
    PsxBusWatch& w = g_psx_bus_watch;
    if (plan != nullptr) {
        w.moving = std::min(plan->words, kBusWatchMovingWords);
        std::copy(plan->word_at, plan->word_at + w.moving, w.moving_at);
    }
    s_loop.watching = true;
    s_loop.watch_begins = w.begins;
}

void watch_stop()
{
    if (watch_ours())
        psx_bus_watch_end();
    s_loop.watching = false;
}

// The watch ended: whether it saw the whole pass, nothing spoiled, and the devices' reads
// in `seen`. Its record stays for loop_count.
bool watch_end()
{
    const bool ours = watch_ours();
    watch_stop();
    const PsxBusWatch& w = g_psx_bus_watch;
    if (!ours || w.spoiled != 0)
        return false;
    PassDeviceReads& seen = s_loop.seen;
    ++s_loop.seen_changes;
    seen.count = 0;
    for (u32 i = 0; i < w.reads; ++i) {
        const PsxBusWatchRead& r = w.read[i];
        if (r.write != 0)
            return false;
        if (r.device == nullptr)
            continue;  // the bus's own registers, read as they stand
        if (seen.count == kPassMostDeviceReads)
            return false;
        seen.read[seen.count++] = {r.p, r.width, r.value};
    }
    return true;
}

void loop_watch(u32 start)
{
    watch_stop();
    s_loop.start = start;
    s_loop.at_start = false;
    s_loop.alike = false;
    g_loop_pass_hot = {start, kMostEndsPerLoopPass + 1};
}

// The pass start did not serve: another one is looked for, or after several, nothing for
// a while.
void loop_give_up(u32 next)
{
    watch_stop();
    s_loop.learning = s_loop.learned = false;
    if (++s_loop.tries < kLoopTriesBeforeRest) {
        loop_watch(next);
        return;
    }
    s_loop.tries = 0;
    s_loop.start = 0;
    s_loop.at_start = false;
    s_loop.alike = false;
    g_loop_pass_hot = {0, kLoopRest};
}

// The machine as a pass finds it at its start, and what the words say the pass does. A
// pass whose words read a device register the last watched pass did not is watched first,
// once, to learn what it reads there.
bool loop_take_start(CPUState* ctx, u32 start)
{
    LoopWatch& w = s_loop;
    // Reads of I_STAT and I_MASK give what they gave until a device's event, while the bus
    // makes them plainly (pass_steps.h reads them as they stand); other devices' registers
    // give what they gave in the pass watched last, as the next watch checks.
    const PassVerdict verdict = psx_pass_steps_read(start, ctx->gpr, &w.plan, false, &w.seen, &w.plan_reads);
    if (verdict == PassVerdict::kNotNow && w.plan.device_unseen && !w.learned) {
        w.learning = true;
        w.at_start = false;
        return true;
    }
    if (verdict != PassVerdict::kCounts || (w.plan.interrupt_reads != 0 && psx_bus_interrupt_reads_plain() == 0))
        return false;
    w.learned = false;
    std::memcpy(w.gpr, ctx->gpr, sizeof w.gpr);
    std::memcpy(w.scoreboard, ctx->credit, kLoopScoreboardBytes);
    w.depth = g_psx_dispatch_depth;
    w.nesting = g_psx_cyc_bb_defer;
    w.counts = LoopCounts::now();
    w.horizon = psx_next_service_cycle;
    for (u32 i = 0; i < w.plan.words; ++i)
        std::memcpy(&w.word_start[i], g_psx_memory.ram + w.plan.word_at[i], 4);
    w.at_start = true;
    return true;
}

// Whether the pass since the start left what its words say, stayed inside the routine and
// moved nothing but the clock, fast exits, kept ends and its stores; its counts in *moved.
bool loop_pass_as_read(const CPUState* ctx, LoopCounts* moved)
{
    const LoopWatch& w = s_loop;
    const LoopCounts now = LoopCounts::now();
    const LoopCounts& then = w.counts;
    if (now.clock == then.clock || now.clock >= w.horizon || now.full_checks != then.full_checks ||
        now.io - then.io != w.plan.interrupt_reads + w.plan.device_reads || now.hits != then.hits ||
        now.left_off != then.left_off || now.strays != then.strays || now.tag_writes != then.tag_writes ||
        now.stores - then.stores != w.plan.stores || g_psx_dispatch_depth != w.depth || g_psx_cyc_bb_defer != w.nesting ||
        std::memcmp(ctx->credit, w.scoreboard, kLoopScoreboardBytes) != 0)
        return false;
    for (u32 q = 1; q < 32; ++q)
        if (ctx->gpr[q] != w.gpr[q] + (((w.plan.regs >> q) & 1) != 0 ? w.plan.reg_step[q] : 0))
            return false;
    for (u32 i = 0; i < w.plan.words; ++i) {
        u32 v;
        std::memcpy(&v, g_psx_memory.ram + w.plan.word_at[i], 4);
        if (v != w.word_start[i] + w.plan.word_step[i])
            return false;
    }
    // Its device reads (the bus watched them) gave what its words were read with.
    if (w.plan.device_reads != 0 && (!w.watched_whole || w.seen.count != w.plan_reads.count ||
                                     !std::equal(w.seen.read, w.seen.read + w.seen.count, w.plan_reads.read)))
        return false;
    *moved = {now.clock - then.clock, now.fast_none - then.fast_none, now.fast_sr - then.fast_sr, 0, now.io - then.io,
              now.stores - then.stores, 0, now.kept_ends - then.kept_ends, 0, 0, 0};
    return true;
}

bool same_way(const PassSteps& a, const PassSteps& b)
{
    return a.head == b.head && a.insns == b.insns && a.transfers == b.transfers &&
           std::equal(a.dest, a.dest + a.transfers, b.dest);
}

bool same_moves(const LoopCounts& a, const LoopCounts& b)
{
    return a.clock == b.clock && a.fast_none == b.fast_none && a.fast_sr == b.fast_sr && a.io == b.io &&
           a.stores == b.stores && a.kept_ends == b.kept_ends;
}

// The passes after the one just watched that go its way (the words read from here say how
// many), each ending short of the service point, none of their fast exits owing the upkeep.
void loop_count(CPUState* ctx, const LoopCounts& d)
{
    const PassSteps& plan = s_loop.plan;
    const u64 now = psx_cycle_count;
    if (psx_next_service_cycle <= now + d.clock || !psx_pass_stores_plain(plan))
        return;
    u64 n = std::min<u64>(plan.same, (psx_next_service_cycle - 1 - now) / d.clock);
    // Passes that read the interrupt registers end short of the next device event too, and
    // their reads are still made plainly.
    if (d.io != 0) {
        const u64 quiet_until = psx_devices_quiet_until();
        if (quiet_until <= now + d.clock || psx_bus_interrupt_reads_plain() == 0)
            return;
        n = std::min(n, (quiet_until - 1 - now) / d.clock);
    }
    // A device's register read again k passes on still reads what it read, for as many
    // reads and as long as its device promised in the pass watched.
    if (plan.device_reads != 0)
        n = std::min(n, psx_bus_watch_passes_promised(d.clock));
    const u64 exits_per_pass = d.fast_none + d.fast_sr;
    if (exits_per_pass != 0) {
        const u64 exits = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
        const u64 to_upkeep = kIrqPollInterval - (exits & (kIrqPollInterval - 1));
        n = std::min(n, (to_upkeep - 1) / exits_per_pass);
    }
    n = std::min(n, kMostPassesAtOnce);
    if (n == 0)
        return;
    if (n == plan.same)
        ++g_loop_counts_to_exit;
    psx_pass_steps_make(plan, n, ctx->gpr);
    if (plan.device_reads != 0)
        psx_bus_watch_repeat_reads(n);
    psx_cycle_count += n * d.clock;
    g_irq_check.fast_none_exits += n * d.fast_none;
    g_irq_check.fast_sr_exits += n * d.fast_sr;
    g_guest_store_count += n * d.stores;
    g_mmio_access_count += n * d.io;
    g_psx_kept_ends += n * d.kept_ends;
    g_loop_passes_counted += n;
}

// The pass from here is watched by the bus when its words read a device or are to be learnt.
void loop_watch_next()
{
    if (s_loop.learning)
        watch_begin(nullptr);
    else if (s_loop.at_start && s_loop.plan.device_reads != 0)
        watch_begin(&s_loop.plan);
}

} // namespace

bool psx_loop_passes_follow(const CPUState* ctx, u32 start)
{
    if (!g_wait_passes_enabled)
        return false;
    FollowSeen& f = s_follow[(start >> 2) & (kFollowSlots - 1)];
    const u64 generations = psx_code_generations();
    if (g_loop_follow_remembered != 0 && f.start == start && f.generations == generations &&
        f.resets == g_wait_pass_resets && f.seen_changes == s_loop.seen_changes) {
        ++g_loop_follow_answers_remembered;
        return f.follows;
    }
    PassSteps steps;
    const bool follows = psx_pass_steps_read(start, ctx->gpr, &steps, false, &s_loop.seen) != PassVerdict::kNever;
    f = {start, s_loop.seen_changes, generations, g_wait_pass_resets, follows};
    return follows;
}

void psx_loop_pass_look(CPUState* ctx, u32 start)
{
    if (g_wait_pass_resets != s_loop.resets) {
        watch_stop();
        s_loop = LoopWatch{};
        s_loop.resets = g_wait_pass_resets;
    }
    if (!psx_wait_passes_machine_plain()) {
        watch_stop();
        s_loop.learning = false;
        s_loop.at_start = false;
        s_loop.alike = false;
        g_loop_pass_hot = {s_loop.start, kMostEndsPerLoopPass + 1};
        return;
    }
    if (start != s_loop.start) {
        // The start watched did not come round within the ends a pass may have.
        if (s_loop.start != 0)
            return loop_give_up(start);
        return loop_watch(start);
    }
    g_loop_pass_hot.left = kMostEndsPerLoopPass + 1;
    // A pass watched at the dispatches spans this loop, when the loop's words read as one of
    // its own (a loop that calls out is left to the dispatches): it is no wait pass then.
    if (s_loop.at_start)
        psx_wait_pass_stand_down();
    s_loop.watched_whole = s_loop.watching && watch_end();
    if (s_loop.learning) {
        // What the pass read is known now: its words are read with it.
        s_loop.learning = false;
        s_loop.alike = false;
        s_loop.learned = true;
        if (!s_loop.watched_whole || !loop_take_start(ctx, start))
            return loop_give_up(start);
        return loop_watch_next();
    }
    LoopCounts moved;
    if (s_loop.at_start && loop_pass_as_read(ctx, &moved)) {
        s_loop.tries = 0;
        const bool alike = s_loop.alike && same_moves(moved, s_loop.moved);
        s_loop.alike = true;
        s_loop.moved = moved;
        s_loop.way = s_loop.plan;
        // The passes from here, as the words say them; counted when they go the way the
        // last two went.
        if (!loop_take_start(ctx, start))
            return loop_give_up(start);
        if (alike && !s_loop.learning && same_way(s_loop.plan, s_loop.way)) {
            loop_count(ctx, moved);
            // What the next pass is watched from.
            s_loop.counts = LoopCounts::now();
            s_loop.horizon = psx_next_service_cycle;
            std::memcpy(s_loop.gpr, ctx->gpr, sizeof s_loop.gpr);
            for (u32 i = 0; i < s_loop.plan.words; ++i)
                std::memcpy(&s_loop.word_start[i], g_psx_memory.ram + s_loop.plan.word_at[i], 4);
        }
        return loop_watch_next();
    }
    s_loop.alike = false;
    if (!loop_take_start(ctx, start))
        return loop_give_up(start);
    loop_watch_next();
}
