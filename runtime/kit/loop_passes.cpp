#include "runtime/kit/loop_passes.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/dispatch_steps.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit_base.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/pass_steps.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"

PsxWaitPassHot g_loop_pass_hot = {0, 1};
PsxWaitPassHot g_loop_pass_hot_in_handlers = {0, 1};
u64 g_loop_passes_counted = 0;
u64 g_loop_counts_to_exit = 0;
i32 g_loop_follow_remembered = 1;
u64 g_loop_follow_answers_remembered = 0;
i32 g_loop_passes_in_handlers_enabled = 1;
u64 g_loop_passes_counted_in_handlers = 0;
i32 g_loop_unread_passes_enabled = 1;
i32 g_loop_never_remembered = 1;
u64 g_loop_never_answers_remembered = 0;
i32 g_loop_alike_past_services_enabled = 1;
u64 g_loop_counts_past_services = 0;
u64 g_loop_unread_passes_counted = 0;

namespace {

// The most passes counted at once.
constexpr u64 kMostPassesAtOnce = 1u << 20;

// A kept block start met again within this many kept ends is a pass's start.
constexpr u32 kMostEndsPerLoopPass = 16;
// Starts that did not serve, one after another, before the ends are left alone for a while.
constexpr u32 kLoopTriesBeforeRest = 4;
constexpr u32 kLoopRest = 1u << 10;
// A handler makes far fewer such ends than the code it interrupts (the pad driver's exchange at
// the blank goes round a few loops, each waiting for a byte): it rests for fewer.
constexpr u32 kLoopRestInHandlers = 1u << 5;

// What a loop pass moves of the machine's counts (a masked handler's checks, settled where
// they are made, are whole checks that count their entries and nothing else).
struct LoopCounts {
    u64 clock, fast_none, fast_sr, full_checks, io, stores, hits, kept_ends, left_off, strays, tag_writes, settled;
    static LoopCounts now()
    {
        return {
            psx_cycle_count,     g_irq_check.fast_none_exits, g_irq_check.fast_sr_exits, g_irq_check.full_entries,
            g_mmio_access_count, g_guest_store_count,         g_dispatch_static_hits,    g_psx_kept_ends,
            g_psx_kept_left_off, g_psx_kept_strays,           g_psx_icache_tag_writes,   g_irq_handler_checks_settled};
    }
    // What a pass that left the machine as it found it moved between `then` and `now`: its
    // clock, its fast exits and settled checks (whole checks too), its I/O and stores and
    // kept ends; nothing else, or it would not be counted.
    static LoopCounts moved(const LoopCounts& now, const LoopCounts& then)
    {
        const u64 settled = now.settled - then.settled;
        return {now.clock - then.clock,
                now.fast_none - then.fast_none,
                now.fast_sr - then.fast_sr,
                settled,
                now.io - then.io,
                now.stores - then.stores,
                0,
                now.kept_ends - then.kept_ends,
                0,
                0,
                0,
                settled};
    }
};

// The way a reading says a pass goes (its head, length and transfers), kept apart from the
// rest of the reading so that holding it costs a few words.
struct PassWay {
    u32 head = 0, insns = 0, transfers = 0;
    u32 dest[kPassMostTransfers];
    void take(const PassSteps& p)
    {
        head = p.head;
        insns = p.insns;
        transfers = p.transfers;
        std::copy(p.dest, p.dest + p.transfers, dest);
    }
};

constexpr size_t kLoopScoreboardBytes = offsetof(CPUState, pending_load_latency) + 4 - offsetof(CPUState, credit);
static_assert(kLoopScoreboardBytes == 40);

// Whether the scoreboard's bytes are the ones kept (five words compared at once: every pass
// end at a watched start asks).
[[gnu::always_inline]] inline bool scoreboard_as_kept(const u8* now, const u8* kept)
{
    auto differ = [&](size_t at) __attribute__((always_inline)) {
        u64 a, b;
        std::memcpy(&a, now + at, 8);
        std::memcpy(&b, kept + at, 8);
        return a ^ b;
    };
    return (differ(0) | differ(8) | differ(16) | differ(24) | differ(32)) == 0;
}

struct LoopWatch {
    u32 start = 0;         // the pass start watched (0: none)
    bool at_start = false; // the machine as a pass found it at `start` is below
    u32 gpr[32];
    u8 scoreboard[kLoopScoreboardBytes];
    i32 depth, nesting;
    bool in_handler; // the start was met inside a masked handler
    u64 horizon;     // the service point at the start: no device event comes before it
    LoopCounts counts;
    PassSteps plan;             // what the words say the pass from there does
    PassDeviceReads plan_reads; // the device reads it takes to give what they gave before
    PassWay way;                // the way the words' reading of the last pass watched went
    u32 word_start[kPassMostWords];
    bool alike = false;         // the last pass watched is the one below, and it did what its words say
                                // (or it was the one before a pass that ran into the service point)
    bool alike_past_service = false; // alike stands from before such a pass
    bool watched_whole = false; // the bus watched the pass just ended whole (watch_end)
    LoopCounts moved;           // what it moved
    // Passes that read device registers: the bus watches each one (as the dispatches' wait
    // passes are watched), and what its reads gave is what the words of the next are read
    // with. A pass whose words read a register no watched pass has read is first watched
    // to learn it (`learning`), once.
    bool watching = false; // the bus watch is this layer's (begun at watch_begins)
    u32 watch_begins = 0;
    bool learning = false, learned = false;
    PassDeviceReads seen{};
    u32 tries = 0;
    u64 resets = 0;       // g_wait_pass_resets when this was last forgotten
    u32 seen_changes = 0; // bumped whenever `seen` is made again
    // A pass whose words cannot be read (the kernel's, which RAM does not hold) is watched
    // whole: the CPU as it found it is below, and the pass must leave it so.
    bool unread = false;
    // The start whose first word was last asked whether it can be read, and the answer (it
    // depends on the address alone; every pass end at the start asks).
    u32 readable_asked = 0;
    bool readable = false;
    CPUState cpu;
    u64 batch_limit = 0;
};
// The loops outside handlers and those inside a masked handler are watched apart: a handler
// that comes while a loop outside is watched (at an interrupt, which makes that pass one that is
// not counted anyway) leaves the watch of the loop it interrupted as it was.
LoopWatch s_loops[2];
LoopWatch* s_at = &s_loops[0];
PsxWaitPassHot* s_hot = &g_loop_pass_hot;

// The starts whose words the look last found it cannot follow (kNever), and under what, for
// the loops outside handlers and those inside apart: a loop this layer cannot count is looked
// at again each time its start comes round after a rest, and its words read the same.
struct NeverSeen {
    u32 start = 0;
    u32 seen_changes = 0;
    u64 generations = 0;
    u64 resets = 0;
};
NeverSeen s_never[2][kLoopFollowSlots];

bool watch_ours()
{
    return s_at->watching && g_psx_bus_watch.on != 0 && g_psx_bus_watch.begins == s_at->watch_begins;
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
    s_at->watching = true;
    s_at->watch_begins = w.begins;
}

void watch_stop()
{
    if (watch_ours())
        psx_bus_watch_end();
    s_at->watching = false;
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
    PassDeviceReads& seen = s_at->seen;
    ++s_at->seen_changes;
    seen.count = 0;
    for (u32 i = 0; i < w.reads; ++i) {
        const PsxBusWatchRead& r = w.read[i];
        if (r.write != 0)
            return false;
        if (r.device == nullptr)
            continue; // the bus's own registers, read as they stand
        if (seen.count == kPassMostDeviceReads)
            return false;
        seen.read[seen.count++] = {r.p, r.width, r.value};
    }
    return true;
}

void loop_watch(u32 start)
{
    watch_stop();
    s_at->start = start;
    s_at->at_start = false;
    s_at->alike = false;
    s_at->unread = false;
    *s_hot = {start, kMostEndsPerLoopPass + 1};
}

// The pass start did not serve: another one is looked for, or after several, nothing for
// a while.
void loop_give_up(u32 next)
{
    watch_stop();
    s_at->learning = s_at->learned = false;
    if (++s_at->tries < kLoopTriesBeforeRest) {
        loop_watch(next);
        return;
    }
    s_at->tries = 0;
    s_at->start = 0;
    s_at->at_start = false;
    s_at->alike = false;
    s_at->unread = false;
    *s_hot = {0, s_at == &s_loops[0] ? kLoopRest : kLoopRestInHandlers};
}

// ---- Passes whose words cannot be read ----
// Without the words, a pass is counted only when it leaves the machine exactly as it found it
// (a poll that moves nothing), as the dispatches' wait passes count theirs: the whole CPU but
// the pc slot (the ready cycles following the clock), every store finding its value in place
// and every I/O access one its device promises to repeat, nothing else moved but the clock and
// the counts the pass makes. Two such passes alike, the machine at the next start is the one
// the last pass started from, and the passes from there do what it did, up to the first point
// where anything they read could differ.

void unread_take_start(const CPUState* ctx)
{
    LoopWatch& w = *s_at;
    w.unread = true;
    w.learning = w.learned = false;
    w.cpu = *ctx;
    w.depth = g_psx_dispatch_depth;
    w.nesting = g_psx_cyc_bb_defer;
    w.batch_limit = g_psx_cyc_batch_limit;
    w.in_handler = g_irq_check.in_exception != 0;
    w.counts = LoopCounts::now();
    w.horizon = psx_next_service_cycle;
    w.at_start = true;
}

// A unit's ready cycle as the pass leaves it: as it was and already passed at the start (the
// pass used no such unit), or moved on by the pass's cycles.
bool ready_follows(u64 then, u64 now, u64 start_clock, u64 d)
{
    return (now == then && then <= start_clock) || now == then + d;
}

// Whether the pass watched since the start left the machine as it found it, but for the clock
// and the counts it moved (in *moved): the bus saw it whole, unspoiled, with every I/O access.
bool unread_pass_as_read(const CPUState* ctx, LoopCounts* moved)
{
    const LoopWatch& w = *s_at;
    const PsxBusWatch& bus = g_psx_bus_watch;
    if (!w.watched_whole || bus.spoiled != 0)
        return false;
    const LoopCounts now = LoopCounts::now();
    const LoopCounts& then = w.counts;
    const u64 settled = now.settled - then.settled;
    if (w.in_handler != (g_irq_check.in_exception != 0) || (!w.in_handler && settled != 0) ||
        now.full_checks - then.full_checks != settled)
        return false;
    const u64 d = now.clock - then.clock;
    if (d == 0 || now.clock >= w.horizon || now.io - then.io != bus.reads || now.stores - then.stores != bus.stores ||
        now.hits != then.hits || now.left_off != then.left_off || now.strays != then.strays ||
        now.tag_writes != then.tag_writes || g_psx_dispatch_depth != w.depth || g_psx_cyc_bb_defer != w.nesting ||
        g_psx_cyc_batch_limit != w.batch_limit)
        return false;
    const auto* a = reinterpret_cast<const u8*>(&w.cpu);
    const auto* b = reinterpret_cast<const u8*>(ctx);
    constexpr size_t kPc = offsetof(CPUState, pc), kAfterPc = kPc + sizeof(u32);
    constexpr size_t kReady = offsetof(CPUState, muldiv_ready_cycle), kCredit = offsetof(CPUState, credit);
    if (std::memcmp(a, b, kPc) != 0 || std::memcmp(a + kAfterPc, b + kAfterPc, kReady - kAfterPc) != 0 ||
        std::memcmp(a + kCredit, b + kCredit, sizeof(CPUState) - kCredit) != 0 ||
        !ready_follows(w.cpu.muldiv_ready_cycle, ctx->muldiv_ready_cycle, then.clock, d) ||
        !ready_follows(w.cpu.gte_ready_cycle, ctx->gte_ready_cycle, then.clock, d))
        return false;
    *moved = LoopCounts::moved(now, then);
    return true;
}

// At most n passes like d, and none whose fast exits would take the one the upkeep's next
// check falls on: that check is made where the passes are run.
u64 passes_short_of_upkeep(u64 n, const LoopCounts& d)
{
    const u64 exits_per_pass = d.fast_none + d.fast_sr;
    if (exits_per_pass == 0)
        return n;
    const u64 exits = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
    const u64 to_upkeep = kIrqPollInterval - (exits & (kIrqPollInterval - 1));
    return std::min(n, (to_upkeep - 1) / exits_per_pass);
}

// What n passes like d move of the machine's counts, made at once.
void add_passes(const LoopCounts& d, u64 n)
{
    psx_cycle_count += n * d.clock;
    g_irq_check.fast_none_exits += n * d.fast_none;
    g_irq_check.fast_sr_exits += n * d.fast_sr;
    g_guest_store_count += n * d.stores;
    g_mmio_access_count += n * d.io;
    g_psx_kept_ends += n * d.kept_ends;
    g_irq_check.full_entries += n * d.settled;
    g_irq_handler_checks_settled += n * d.settled;
    g_loop_passes_counted += n;
    if (s_at->in_handler)
        g_loop_passes_counted_in_handlers += n;
}

// The passes after the one just watched that fit: each ending short of the service point and
// (with I/O) of the next device event, within what the devices promised of their reads, none
// of their fast exits owing the upkeep.
void unread_count(CPUState* ctx, const LoopCounts& d)
{
    const u64 now = psx_cycle_count;
    if (psx_next_service_cycle <= now + d.clock)
        return;
    u64 n = (psx_next_service_cycle - 1 - now) / d.clock;
    if (d.io != 0) {
        const u64 quiet_until = psx_devices_quiet_until();
        if (quiet_until <= now + d.clock || psx_bus_interrupt_reads_plain() == 0)
            return;
        n = std::min(n, (quiet_until - 1 - now) / d.clock);
        n = std::min(n, psx_bus_watch_passes_promised(d.clock));
    }
    n = std::min(passes_short_of_upkeep(n, d), kMostPassesAtOnce);
    if (n == 0)
        return;
    const u64 cycles = n * d.clock;
    if (d.io != 0)
        psx_bus_watch_repeat_reads(n);
    if (ctx->muldiv_ready_cycle != s_at->cpu.muldiv_ready_cycle)
        ctx->muldiv_ready_cycle += cycles;
    if (ctx->gte_ready_cycle != s_at->cpu.gte_ready_cycle)
        ctx->gte_ready_cycle += cycles;
    add_passes(d, n);
    g_loop_unread_passes_counted += n;
}

// A pass start whose words cannot be read: the machine as the pass finds it is taken whole.
[[gnu::noinline]] bool unread_start(const CPUState* ctx)
{
    // A pass watched at the dispatches that spans the loop is left alone: the loop's
    // passes, which the words cannot say anything of, are its own. (One watched when a
    // handler came is no wait's pass: the interrupt's check is in it.)
    if (g_loop_unread_passes_enabled == 0 || (g_irq_check.in_exception == 0 && psx_wait_pass_watching()))
        return false;
    unread_take_start(ctx);
    return true;
}

// The words read from a start not known to be one the counting does not follow, and the
// machine as a pass finds it there when they count.
[[gnu::noinline]] bool read_start(CPUState* ctx, u32 start, NeverSeen& never, u64 generations)
{
    LoopWatch& w = *s_at;
    const PassVerdict verdict = psx_pass_steps_read(start, ctx->gpr, &w.plan, false, &w.seen, &w.plan_reads);
    if (verdict == PassVerdict::kNever)
        never = {start, w.seen_changes, generations, g_wait_pass_resets};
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
    w.in_handler = g_irq_check.in_exception != 0;
    w.counts = LoopCounts::now();
    w.horizon = psx_next_service_cycle;
    for (u32 i = 0; i < w.plan.words; ++i)
        std::memcpy(&w.word_start[i], g_psx_memory.ram + w.plan.word_at[i], 4);
    w.at_start = true;
    return true;
}

// The machine as a pass finds it at its start, and what the words say the pass does. A
// pass whose words read a device register the last watched pass did not is watched first,
// once, to learn what it reads there. (The answers that need no reading, most of them, are
// given here without a frame; the rest read apart.)
bool loop_take_start(CPUState* ctx, u32 start)
{
    LoopWatch& w = *s_at;
    // Reads of I_STAT and I_MASK give what they gave until a device's event, while the bus
    // makes them plainly (pass_steps.h reads them as they stand); other devices' registers
    // give what they gave in the pass watched last, as the next watch checks.
    // (Whether a word can be read depends on its address alone, and a pass whose first word
    // cannot is one the words say nothing of: it is asked first, as such a loop's every pass
    // comes here.)
    if (w.readable_asked != start || start == 0) {
        w.readable_asked = start;
        w.readable = psx_pass_steps_words_readable(start);
    }
    if (!w.readable)
        return unread_start(ctx);
    // A start whose words were last found to do what the counting does not follow, with the
    // code, the machine and the device reads as they stand, is taken as one again (not
    // counting a loop is always exact).
    NeverSeen& never = s_never[s_at == &s_loops[1] ? 1 : 0][(start >> 2) & (kLoopFollowSlots - 1)];
    const u64 generations = psx_code_generations();
    if (g_loop_never_remembered != 0 && never.start == start && never.generations == generations &&
        never.resets == g_wait_pass_resets && never.seen_changes == w.seen_changes) {
        ++g_loop_never_answers_remembered;
        return false;
    }
    return read_start(ctx, start, never, generations);
}

// Whether the pass since the start left what its words say, stayed inside the routine and
// moved nothing but the clock, fast exits (in a masked handler: its settled checks), kept ends
// and its stores; its counts in *moved.
bool loop_pass_as_read(const CPUState* ctx, LoopCounts* moved)
{
    const LoopWatch& w = *s_at;
    const LoopCounts now = LoopCounts::now();
    const LoopCounts& then = w.counts;
    const u64 settled = now.settled - then.settled;
    if (w.in_handler != (g_irq_check.in_exception != 0) || (!w.in_handler && settled != 0) ||
        now.full_checks - then.full_checks != settled)
        return false;
    if (now.clock == then.clock || now.clock >= w.horizon ||
        now.io - then.io != w.plan.interrupt_reads + w.plan.device_reads || now.hits != then.hits ||
        now.left_off != then.left_off || now.strays != then.strays || now.tag_writes != then.tag_writes ||
        now.stores - then.stores != w.plan.stores || g_psx_dispatch_depth != w.depth ||
        g_psx_cyc_bb_defer != w.nesting || !scoreboard_as_kept(ctx->credit, w.scoreboard))
        return false;
    // Every register where the words lead it: the start's, the ones the pass moves a step on,
    // compared in one go (a pass moves few of them).
    u32 expected[32];
    std::memcpy(expected, w.gpr, sizeof expected);
    for (u32 moved_regs = w.plan.regs & ~1u; moved_regs != 0; moved_regs &= moved_regs - 1) {
        const u32 q = static_cast<u32>(__builtin_ctz(moved_regs));
        expected[q] += w.plan.reg_step[q];
    }
    if (std::memcmp(ctx->gpr + 1, expected + 1, sizeof expected - sizeof expected[0]) != 0)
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
    *moved = LoopCounts::moved(now, then);
    return true;
}

bool same_way(const PassSteps& a, const PassWay& b)
{
    return a.head == b.head && a.insns == b.insns && a.transfers == b.transfers &&
           std::equal(a.dest, a.dest + a.transfers, b.dest);
}

bool same_moves(const LoopCounts& a, const LoopCounts& b)
{
    return a.clock == b.clock && a.fast_none == b.fast_none && a.fast_sr == b.fast_sr && a.io == b.io &&
           a.stores == b.stores && a.kept_ends == b.kept_ends && a.settled == b.settled;
}

// The passes after the one just watched that go its way (the words read from here say how
// many), each ending short of the service point, none of their fast exits owing the upkeep.
void loop_count(CPUState* ctx, const LoopCounts& d)
{
    const PassSteps& plan = s_at->plan;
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
    n = std::min(passes_short_of_upkeep(n, d), kMostPassesAtOnce);
    if (n == 0)
        return;
    if (n == plan.same)
        ++g_loop_counts_to_exit;
    psx_pass_steps_make(plan, n, ctx->gpr);
    if (plan.device_reads != 0)
        psx_bus_watch_repeat_reads(n);
    add_passes(d, n);
}

// The pass from here is watched by the bus when its words read a device or are to be learnt,
// or cannot be read.
void loop_watch_next()
{
    if (s_at->learning || (s_at->at_start && s_at->unread))
        watch_begin(nullptr);
    else if (s_at->at_start && s_at->plan.device_reads != 0)
        watch_begin(&s_at->plan);
}

// A pass end at the start of a loop whose words cannot be read: the passes after the one since
// the start counted when it is the second alike, and the next one watched; a pass that did not
// leave the machine as it found it gives the start up.
[[gnu::noinline]] void unread_look(CPUState* ctx, u32 start)
{
    LoopCounts moved;
    if (s_at->at_start) {
        // A pass that moved anything is no poll: the start did not serve.
        if (!unread_pass_as_read(ctx, &moved))
            return loop_give_up(start);
        s_at->tries = 0;
        const bool alike = s_at->alike && same_moves(moved, s_at->moved);
        s_at->alike = true;
        s_at->moved = moved;
        if (alike)
            unread_count(ctx, moved);
    }
    if (!loop_take_start(ctx, start))
        return loop_give_up(start);
    loop_watch_next();
}

// A pass end at the start watched, the machine as a pass found it there taken: when the pass
// since went as its words say, the passes after it are counted (when they go the way the last
// two went) and the next is watched; false when it did not. Apart from the other looks (most
// of them give a start up or take one), which then take no frame for the pass's record.
[[gnu::noinline]] bool loop_look_as_read(CPUState* ctx, u32 start)
{
    LoopCounts moved;
    if (!loop_pass_as_read(ctx, &moved))
        return false;
    s_at->tries = 0;
    const bool alike = s_at->alike && same_moves(moved, s_at->moved);
    const bool past_service = alike && s_at->alike_past_service;
    s_at->alike = true;
    s_at->alike_past_service = false;
    s_at->moved = moved;
    s_at->way.take(s_at->plan);
    // The passes from here, as the words say them; counted when they go the way the
    // last two went.
    if (!loop_take_start(ctx, start)) {
        loop_give_up(start);
        return true;
    }
    if (alike && !s_at->learning && same_way(s_at->plan, s_at->way)) {
        const u64 counted = g_loop_passes_counted;
        loop_count(ctx, moved);
        if (past_service && g_loop_passes_counted != counted)
            ++g_loop_counts_past_services;
        // What the next pass is watched from.
        s_at->counts = LoopCounts::now();
        s_at->horizon = psx_next_service_cycle;
        std::memcpy(s_at->gpr, ctx->gpr, sizeof s_at->gpr);
        for (u32 i = 0; i < s_at->plan.words; ++i)
            std::memcpy(&s_at->word_start[i], g_psx_memory.ram + s_at->plan.word_at[i], 4);
    }
    loop_watch_next();
    return true;
}

} // namespace

PsxLoopFollowSeen g_loop_follow_seen[kLoopFollowSlots];
const u32* const g_loop_follow_reads_changes = &s_loops[0].seen_changes;

// The words read for psx_loop_passes_follow and the answer remembered in its slot.
bool psx_loop_passes_follow_read(const CPUState* ctx, u32 start)
{
    if (!g_wait_passes_enabled)
        return false;
    PassSteps steps;
    const bool follows = psx_pass_steps_read(start, ctx->gpr, &steps, false, &s_loops[0].seen) != PassVerdict::kNever;
    g_loop_follow_seen[(start >> 2) & (kLoopFollowSlots - 1)] = {start, s_loops[0].seen_changes, psx_code_generations(),
                                                                 g_wait_pass_resets, follows};
    return follows;
}

void psx_loop_pass_look(CPUState* ctx, u32 start)
{
    const bool in_handler = g_irq_check.in_exception != 0;
    s_at = &s_loops[in_handler ? 1 : 0];
    s_hot = in_handler ? &g_loop_pass_hot_in_handlers : &g_loop_pass_hot;
    if (g_wait_pass_resets != s_at->resets) {
        watch_stop();
        *s_at = LoopWatch{};
        s_at->resets = g_wait_pass_resets;
    }
    const bool plain = !in_handler
                           ? psx_wait_passes_machine_plain()
                           : g_loop_passes_in_handlers_enabled != 0 && psx_wait_passes_machine_plain_in_handler(ctx);
    if (!plain) {
        watch_stop();
        s_at->learning = false;
        s_at->at_start = false;
        s_at->alike = false;
        *s_hot = {s_at->start, kMostEndsPerLoopPass + 1};
        return;
    }
    if (start != s_at->start) {
        // The start watched did not come round within the ends a pass may have.
        if (s_at->start != 0)
            return loop_give_up(start);
        return loop_watch(start);
    }
    s_hot->left = kMostEndsPerLoopPass + 1;
    // A pass watched at the dispatches spans this loop, when the loop's words read as one of
    // its own (a loop that calls out is left to the dispatches): it is no wait pass then.
    if (s_at->at_start)
        psx_wait_pass_stand_down();
    if (s_at->unread) {
        s_at->watched_whole = watch_ours() && g_psx_bus_watch.spoiled == 0;
        watch_stop();
        return unread_look(ctx, start);
    }
    s_at->watched_whole = s_at->watching && watch_end();
    if (s_at->learning) {
        // What the pass read is known now: its words are read with it.
        s_at->learning = false;
        s_at->alike = false;
        s_at->learned = true;
        if (!s_at->watched_whole || !loop_take_start(ctx, start))
            return loop_give_up(start);
        return loop_watch_next();
    }
    if (s_at->at_start && loop_look_as_read(ctx, start))
        return;
    // A pass from the start that ran into the service point (the devices' events came due in
    // it) is none to count from; the pass before it, which went the loop's way, still stands
    // for that way, and the next pass alike to it is counted from.
    const bool past_service = g_loop_alike_past_services_enabled != 0 && s_at->at_start && s_at->alike &&
                              !s_at->unread && psx_cycle_count >= s_at->horizon;
    s_at->alike = past_service;
    s_at->alike_past_service = past_service;
    if (!loop_take_start(ctx, start))
        return loop_give_up(start);
    loop_watch_next();
}
