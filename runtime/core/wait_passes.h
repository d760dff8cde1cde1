// Counted wait passes of translated code.
//
// A routine that waits polls in a loop: the field wait reads the GPU status, calls the CD-ROM
// driver's poll and the sound tick, and goes round again, a few dispatches a pass, for as long
// as the field has not come. While nothing it reads can change, every pass does exactly what
// the one before did: the same registers at its start, the same loads from the same places
// giving the same values, stores that store what is already there, the same cycles and the
// same counts. Such passes are counted rather than run.
//
// The dispatch loop shows every dispatch to this layer. A pc dispatched again within a few
// dispatches is a pass's start (its anchor): the machine's state there is kept, and the bus
// watches the pass that follows (bus_watch.h): each store must find its value already in
// place, each I/O read must be one its device can promise to repeat, and for how long. When
// the anchor comes round again with the state as kept (the clock and its followers moved on
// by the pass's cycles), the pass repeats itself: as many more passes as fit before the
// earliest of the machine's next device event, the first cycle at which a value read could
// differ, the number of reads a device can promise, and the interrupt check's next upkeep
// (the snapshot, rewind and self-check polls and the debug server's turn) are added to the
// clock and to every count the passes move (the checks' fast exits, I/O accesses, stores,
// dispatches; the devices' own counts of reads by making those reads), and the next pass
// runs as usual. A pass whose stores change what they store, or that leaves registers
// otherwise than it found them, may be one that moves counters (a poll count in RAM or in a
// register, with a call each pass): when the words from its anchor say what it moves
// (pass_steps.h, followed through the calls), the next pass is watched again as such, and
// it must leave exactly those steps, every other store finding its value in place; the passes
// after it are counted as above, each place set that many steps on, and they stop short of the
// first pass the words say goes another way (a count's end). The RAM-code dispatcher's
// stretch of game text shows each run it goes on to as a dispatch, and the runs of the
// game's rows are counted as the table's hits are. The diagnostics' recorder, which sees
// every dispatch, is handed the counted passes' dispatches (PsxWaitPassObserver); a pass that
// calls the kernel through its call vectors counts the vectors' stubs as dispatches, and the
// BIOS call interception's records of its calls are made up for. Anything
// else that watches dispatches, stores or I/O, a handler running, an interrupt due, lockstep,
// data shards or exact stepping keeps every pass run.
#pragma once

#include "runtime/machine/cpu_state.h"
#include "runtime/platform/psx_types.h"

// What every dispatch tests: the pc the slow path wants to see, and how many dispatches
// until it looks anyway.
struct PsxWaitPassHot {
    u32 watch_pc;
    u32 left;
};
extern PsxWaitPassHot g_wait_pass_hot;
// While a pass is watched every dispatch is seen; one at a pc other than the pass's start
// where the interception does nothing is only counted then. This says how many more such
// dispatches the pass may still have (0 while none is watched): a dispatcher that knows the
// interception quiet at its pc counts them here itself, and the next look takes them over.
extern u32 g_wait_pass_quiet_room;
// That room given (1, the default) or not (0: every dispatch of a watched pass is seen by the
// look; the same passes counted either way), and the dispatches counted in it.
extern i32 g_wait_pass_quiet_room_enabled;
extern u64 g_wait_pass_quiet_dispatches;

// Counting on (1, the default) or off (every pass run; the tests compare the two). The
// interpreter's lean run and the loops inside translated routines (loop_passes.h) count
// their passes under the same switch.
extern i32 g_wait_passes_enabled;
// Passes counted rather than run, and how many times that was done.
extern u64 g_wait_passes_counted;
extern u64 g_wait_pass_counts;
// Counts of passes that move counters which ran to the pass where the words go another way
// (the loop's own exit on its count, say).
extern u64 g_wait_pass_counts_to_exit;
// Bumped by every reset (what watches passes elsewhere forgets them then).
extern u64 g_wait_pass_resets;
// Passes through the kernel's call vectors counted (on, 1, the default): a pass may run a
// vector's stub, and the BIOS call interception may record its calls (the records are made
// up for). Off (0), such a pass is run; the same results either way. The count: passes
// counted that ran a vector's stub.
extern i32 g_wait_passes_through_calls_enabled;
extern u64 g_wait_passes_through_calls;
// Whether the anchors whose words the counting cannot follow are remembered by pc, with the
// code they were read from (1, as it starts), rather than the last one alone: a wait whose
// passes call routines comes round several. Off (0), only the last is; the same results
// either way (a pass not read as moving is watched as one that moves nothing). The count:
// readings saved so.
extern i32 g_wait_pass_nevers_remembered;
extern u64 g_wait_pass_nevers_answered;
// A pass that repeated is watched again from the start it was compared with (1, as it starts):
// the CPU is that start's but for the pc slot and the ready cycles, so only they are taken
// again. Off (0), the whole CPU is copied as at any other start; the same passes counted either
// way. The count: starts taken so.
extern i32 g_wait_pass_starts_kept_enabled;
extern u64 g_wait_pass_starts_kept;

// An observer of every dispatch (the diagnostics' recorder in g_machine_hooks.fntrace_record)
// that counted passes may run past. `record` is the hook it answers for; `may_count(n, start)`
// is true when it recorded the last n dispatches as one pass's (the first of them at cycle
// `start`) and each of them, made again, would do no more than `owed` makes up for;
// `owed(n, passes, pass_cycles)` records the last n dispatches `passes` times more, each
// time a pass's cycles later. While another hook is filled, no dispatch-level pass is counted.
struct PsxWaitPassObserver {
    void (*record)(CPUState* ctx, u32 pc);
    bool (*may_count)(u32 dispatches, u64 start);
    void (*owed)(u32 dispatches, u64 passes, u64 pass_cycles);
};
extern PsxWaitPassObserver g_wait_pass_observer;

void psx_wait_pass_look(CPUState* ctx, u32 pc);
// Forgets any pass being measured (a new machine, a restored state).
void psx_wait_pass_reset();
// Whether passes that make no dispatch may be counted: counting on, nothing that watches
// stores or I/O, no handler, interrupt or switch at work, none of the modes that change how
// the machine steps, and the batch closed.
bool psx_wait_passes_machine_plain();
// The same inside a guest handler that runs with interrupts disabled (no deferred switch
// waiting), whose checks only count their entries where they are made: passes that make no
// dispatch there may be counted too, each check they make counted with them.
bool psx_wait_passes_machine_plain_in_handler(const CPUState* ctx);
// A pass watched at the dispatches is given up (a loop inside a routine spans it, or one the
// interpreter's lean run goes round without a dispatch).
void psx_wait_pass_stand_down();
// Whether a pass is being watched at the dispatches.
bool psx_wait_pass_watching();

// The count of dispatches left before the next look taken down by one; true when it reached
// 0. A decrement in memory whose flag says so: on x86-64 the dispatch paths' compiler
// otherwise loads the count, decrements it, stores it and tests it.
[[gnu::always_inline]] inline bool psx_wait_pass_counted_out()
{
#if defined(__x86_64__)
    bool counted_out;
    asm("decl %0" : "+m"(g_wait_pass_hot.left), "=@ccz"(counted_out));
    return counted_out;
#else
    return --g_wait_pass_hot.left == 0;
#endif
}

// At every dispatch of the loop, before the pc runs; at every run of game text that the
// RAM-code dispatcher's stretch goes on to itself, before it runs.
[[gnu::always_inline]] inline void psx_wait_pass_dispatch(CPUState* ctx, u32 pc)
{
    // (The count first, each test a branch of its own.)
    if (psx_wait_pass_counted_out() || pc == g_wait_pass_hot.watch_pc) [[unlikely]]
        psx_wait_pass_look(ctx, pc);
}

// The same for a dispatch at a pc where the BIOS call interception does nothing (none is
// filled, or its quiet answer holds there): inside a watched pass, short of the pass's start
// and of its most dispatches, the look would only count it.
[[gnu::always_inline]] inline void psx_wait_pass_dispatch_quiet(CPUState* ctx, u32 pc)
{
    // The count first, each test a branch of its own: the common way is then a decrement in
    // memory and one compare.
    PsxWaitPassHot& hot = g_wait_pass_hot;
    if (psx_wait_pass_counted_out()) [[unlikely]] {
        if (pc != hot.watch_pc && g_wait_pass_quiet_room != 0) {
            --g_wait_pass_quiet_room;
            hot.left = 1;
            return;
        }
        psx_wait_pass_look(ctx, pc);
    } else if (pc == hot.watch_pc) [[unlikely]] {
        psx_wait_pass_look(ctx, pc);
    }
}
