// Recording doubles of the diagnostics and slicing services the dispatch loop, the
// scheduler, the traps and translated code call (the real ones belong to other
// subsystems).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/platform/psx_types.h"

struct CPUState;

namespace ddoubles {

// Every address the dispatch loop dispatched (fntrace_record), in order.
extern std::vector<u32> dispatched;
// Runs at each dispatch with its index (0-based) and pc, before the dispatch.
extern void (*on_dispatch)(CPUState* ctx, size_t index, u32 pc);

// Precise slicing: every block offered, and the scripted answer by offer index.
extern std::vector<std::pair<u32, u32>> slice_offers;
extern int slice_take_offer;   // the offer (0-based) answered 1, -1 for none
extern u32 slice_resume_pc;    // the pc slot a taken offer leaves
// The slicer double that records the offers above (fill g_precise_slice.slice_block).
int slice_block(CPUState* ctx, u32 block_pc, u32 block_instructions, int force);

// Unresolved transfers recorded, and the crash-trace dumps asked for.
struct Unknown {
    u32 address, physical, ra, a0, a1;
};
extern std::vector<Unknown> unknown;
extern std::vector<std::string> crash_dumps;

// Thread events of the scheduler (kind, current, target).
struct ThreadEvent {
    u32 kind, current, target;
};
extern std::vector<ThreadEvent> thread_events;

void reset();

} // namespace ddoubles
