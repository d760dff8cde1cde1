// Counted passes of loops inside translated routines.
//
// A loop inside one translated routine comes round without a dispatch, so the dispatch
// loop's wait passes (wait_passes.h) never see it. The runtime side of the kit shows this
// layer the end of every kept block that goes on inside its routine, after the end's check
// took its fast exit: a block start met again within a few such ends is a pass's start. Its
// passes may move counters (a time-out in a register or in the stack frame): what one pass
// moves, and for how many passes it moves it the same way, is read from the guest words the
// routine was translated from (pass_steps.h). A pass is watched from one start to the next,
// and it must leave exactly what the words say (every register, every word they say it
// moves, as many stores), with no I/O access but the word reads of I_STAT and I_MASK its
// words make (a poll of the interrupt lines) and reads of device registers (GPUSTAT), no full
// check, dispatch, cache fill or kept block gone the long way, and the scoreboard as it found
// it. A pass that reads a device register is watched by the bus (bus_watch.h): its words are
// read as giving what the pass watched before read there, the watch must find they did, and
// the device says for how many reads and how long it promises the same. After two such passes alike in
// their cycles, fast exits, I/O accesses, kept ends and stores, the passes that the words say
// go the same way and that end short of the service point (and of the next device event when
// they read the interrupt registers), none of their fast exits owing the check's upkeep, are
// counted (and short of what the devices read promised): every place set to its value that
// many steps on, their cycles, fast exits, I/O accesses, kept ends and stores added, the
// devices' reads made in one go. The pass after them runs (it may be the one that leaves
// the loop, or one the words cannot be followed through).
#pragma once

#include "runtime/machine/cpu_state.h"
#include "runtime/platform/psx_types.h"
#include "runtime/core/wait_passes.h"
#include "runtime/machine/code_pages.h"

// Whether the ends inside a guest handler that runs with interrupts disabled are shown to this
// layer too (1, as it starts), whose checks there only count their entries (the serial port's
// status polls of the pad driver's exchange, at the vertical blank): its passes are counted as
// the others, each check counted with them. Off (0), a handler's loops run every pass (the
// same results either way). The count: passes counted in a handler.
extern i32 g_loop_passes_in_handlers_enabled;
extern u64 g_loop_passes_counted_in_handlers;
// Whether a loop whose words cannot be read (the kernel's, which RAM does not hold for its
// translated code) is counted when a pass leaves the whole machine as it found it (1, as it
// starts), as the dispatches' wait passes count theirs: the CPU but its pc slot, every store
// finding its value in place, every I/O access one its device promises to repeat, nothing else
// moved but the clock and the counts the pass makes, two passes alike. Off (0), such a loop
// runs every pass (the same results either way). The count: such passes counted.
extern i32 g_loop_unread_passes_enabled;
extern u64 g_loop_unread_passes_counted;
// Whether a pass that ran into the service point (the devices' events came due in it) leaves
// the pass before it standing for the loop's way (1, as it starts): the next pass alike to
// that one, which did what its words say, is counted from at once, as the second of two alike
// passes is. Off (0), two passes alike after it are watched first (the same results either
// way). The count: counts made so.
extern i32 g_loop_alike_past_services_enabled;
extern u64 g_loop_counts_past_services;
// Whether a pass start whose words the look found it cannot follow is taken as one again
// without reading them, while the code, the machine and the device reads it read them with
// stay as they were (1, as it starts). Off (0), the words are read at every look (the same
// results either way: a loop left uncounted runs every pass). The count: answers given so.
extern i32 g_loop_never_remembered;
extern u64 g_loop_never_answers_remembered;

// The block start watched, and how many ends until one is looked at anyway.
extern PsxWaitPassHot g_loop_pass_hot;
// Passes counted rather than run, and how many of the counts ran to the pass where the loop's
// own test goes the other way.
extern u64 g_loop_passes_counted;
extern u64 g_loop_counts_to_exit;

void psx_loop_pass_look(CPUState* ctx, u32 start);

// Whether this layer may count the passes of a loop through `start` (counting on, and the
// words from there, with these registers, ones it follows): a loop it cannot is left to the
// kit's own counted block ends. The answer is remembered per start while the code, the
// machine and the device reads the words are read with stay as they were
// (g_loop_follow_remembered, on by default; off: the words are read at every question).
// Either answer keeps the machine exact (both layers count passes exactly): it only says
// which one counts. Answers given from memory are counted.
extern i32 g_loop_follow_remembered;
extern u64 g_loop_follow_answers_remembered;
// What the last question for a start found, and under what: the code as it stood (both code
// generations), the machine (the resets) and the device reads the words were read with (the
// count of their changes, *g_loop_follow_reads_changes). A loop of kept blocks that this layer
// leaves uncounted asks at every pass: the answer from memory is given inline, without a
// frame in the asker (the kept ends' chain), and the words are read apart.
struct PsxLoopFollowSeen {
    u32 start;
    u32 seen_changes;
    u64 generations;
    u64 resets;
    bool follows;
};
inline constexpr u32 kLoopFollowSlots = 64;
extern PsxLoopFollowSeen g_loop_follow_seen[kLoopFollowSlots];
extern const u32* const g_loop_follow_reads_changes;
bool psx_loop_passes_follow_read(const CPUState* ctx, u32 start);
// The slot of `start` when its answer stands (counting on and remembered): nullptr else.
[[gnu::always_inline]] inline const PsxLoopFollowSeen* psx_loop_follow_standing(u32 start)
{
    const PsxLoopFollowSeen& f = g_loop_follow_seen[(start >> 2) & (kLoopFollowSlots - 1)];
    const bool stands = (g_wait_passes_enabled != 0) & (g_loop_follow_remembered != 0) && f.start == start &&
                        f.generations == psx_code_generations() && f.resets == g_wait_pass_resets &&
                        f.seen_changes == *g_loop_follow_reads_changes;
    return stands ? &f : nullptr;
}
[[gnu::always_inline]] inline bool psx_loop_passes_follow(const CPUState* ctx, u32 start)
{
    if (!g_wait_passes_enabled)
        return false;
    if (const PsxLoopFollowSeen* f = psx_loop_follow_standing(start)) [[likely]] {
        ++g_loop_follow_answers_remembered;
        return f->follows;
    }
    return psx_loop_passes_follow_read(ctx, start);
}

// After a kept block's end has taken its check's fast exit and goes on at `start` (the
// check's pc, bit 0 clear), in the same routine; after a block end's quick check goes back
// inside its routine (in a masked handler too, while the switch above is on).
[[gnu::always_inline]] inline void psx_loop_pass_end(CPUState* ctx, u32 start)
{
    if ((start == g_loop_pass_hot.watch_pc) | (--g_loop_pass_hot.left == 0)) [[unlikely]]
        psx_loop_pass_look(ctx, start);
}
// The same inside a masked handler, whose loops are watched apart from the others.
extern PsxWaitPassHot g_loop_pass_hot_in_handlers;
[[gnu::always_inline]] inline void psx_loop_pass_end_in_handler(CPUState* ctx, u32 start)
{
    if ((start == g_loop_pass_hot_in_handlers.watch_pc) | (--g_loop_pass_hot_in_handlers.left == 0)) [[unlikely]]
        psx_loop_pass_look(ctx, start);
}
