// The inside of data shards, shared by its four sources, split by what each needs of the
// machine: the bus's hooks and the capture state (data_shards_capture.cpp, here below the
// run layer: guest memory only, the bus links it wherever it goes); the entry hook and
// replay (data_shards_replay.cpp: the interrupt check); the return hook, arming and
// statistics (data_shards.cpp); files and shard chains (data_shards_files.cpp: nothing of
// the machine, as it holds the library code other objects may be linked for). The run
// layer's three take the rest from runtime/core/data_shards_internal.h.
#pragma once

#include <memory>

#include "runtime/machine/data_shards_bus.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

namespace ds_capture {

inline constexpr u32 kPageBytes = 1u << kDsPageShift;

enum class Poison { mmio, dma, thread, budget, stale };

struct Stats {
    u64 enters = 0;
    u64 replays = 0;
    u64 captures_armed = 0;
    u64 captures_ok = 0;
    u64 captures_poisoned = 0;
    u64 verify_fail = 0;
    u32 shards = 0;
    u64 bytes_replayed = 0;
    u64 cyc_credited = 0;
    u32 last_key = 0;
    u32 last_poison_key = 0;
    u32 poison_mmio = 0;
    u32 poison_dma = 0;
    u32 poison_thread = 0;
    u32 poison_budget = 0;
    u32 poison_stale = 0;
};
extern Stats g_stats;

struct State {
    // One byte per tracked offset (read before written, written, value at entry),
    // allocated at the first capture and kept.
    std::unique_ptr<u8[]> rd_flag;
    std::unique_ptr<u8[]> wr_flag;
    std::unique_ptr<u8[]> rd_orig;
    u32 pages[kDsPageCount];  // touched pages in touch order
    u32 npages = 0;
    u8 page_touched[kDsPageCount] = {};
    u32 bytes_touched = 0;
    u32 poisoned = 0;
    // The armed call.
    CPUState* arm_cpu = nullptr;
    u32 arm_key = 0;
    u32 arm_args[4] = {};
    u32 arm_ra = 0;
    u32 arm_sp = 0;
    u64 arm_cyc0 = 0;
};
extern State g_cap;

// Discards the recording capture (counted once, by reason); nothing when none records.
void poison(Poison why);
// Clears the flags of the touched pages, the page list, the touched-byte count and the
// poison flag.
void clear();
// The guest byte at a tracked offset (RAM or scratchpad).
u8* space_byte(u32 offset);
u32 page_end(u32 page);

} // namespace ds_capture
