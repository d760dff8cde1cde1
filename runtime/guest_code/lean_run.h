// The interpreter's lean run: the common instructions of code placed at run time run with
// the clock and the counters in locals, leaving everything unusual to the general step of
// the RAM-code dispatcher (dirty_ram_dispatch.cpp), which calls it and shares these
// definitions with it.
#pragma once

#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/gpu/ws_state.h"
#include "runtime/platform/psx_types.h"
#include "runtime/guest_code/dirty_ram_state.h"
#include "runtime/guest_code/interp.h"

namespace lean_run_detail {

inline constexpr u32 kPageOffsetBits = (1u << kPageShift) - 1;

// A page of code placed at run time (RAM only: anything outside the window is clean).
inline bool page_dirty(u32 pc)
{
    return (pc & kPhysMask & ~kRamMask) == 0 && dirty_ram_is_dirty(pc & kRamMask);
}

struct LeanRun {
    u32 cur;         // in: where to go on; out: the pc of the instruction left (or to run)
    u32 known_page;  // the page of cur, known to hold code placed at run time
    u32 stop_key;
    u64 count;       // the run's main-loop instructions
    // Out, when the instruction at cur ran and its counting and tail are left to the caller.
    u32 word;
    u32 next;
    int transfer;
};

// The modes the lean run needs; nothing it runs changes them.
[[gnu::always_inline]] inline bool lean_state(u32 cur, u32 known_page)
{
    u32 off = static_cast<u32>(g_dirty_ram_state.ld_pend_armed | g_ws.mode | g_pgxp_active |
                               g_ls_replay_active | g_event_step_conservative | g_psx_call_bail |
                               g_unsupported_seen) |
              g_rfe_escape_pending;
    // An open batch of the "all ones" kind is charged the slow way.
    return off == 0 && g_psx_cyc_batch < 0x80000000u && g_psx_icache_active >= 0 &&
           ((cur & kPhysMask) >> kPageShift) == known_page;
}

// Executed already, and (with the cache on) its tag holding pc: the step's fetch bookkeeping
// has nothing to do. pc lies in a page of code placed at run time, so in RAM and aligned.
template <bool kTags>
[[gnu::always_inline]] inline bool lean_fetched(u32 pc)
{
    const u32 index = (pc & kRamMask) >> 2;
    u32 group;
    std::memcpy(&group, g_dirty_ram_exec_pc_bitmap + ((index >> 5) << 2), 4);
    if (((group >> (index & 31)) & 1) == 0)
        return false;
    return !kTags || g_psx_icache_tv[index & (kIcacheWords - 1)] == pc;
}

// Whether a lean run from cur (the modes allowing one) can run anything. Its first
// instruction must be fetched as lean_fetched says, on either of its ways (the idle one and
// the scoreboard's); else it leaves at once having changed nothing, and the general step is
// called for cur anyway. Code coming back from a call often finds its line evicted, so the
// common case costs a bit test and a tag compare instead of the run's setup. (Until the
// poll-proof switch is read, the run's setup reads it: it is let in then.)
[[gnu::always_inline]] inline bool lean_may_start(u32 cur)
{
    if (g_psx_poll_proof < 0) [[unlikely]]
        return true;
    return g_psx_icache_active != 0 ? lean_fetched<true>(cur) : lean_fetched<false>(cur);
}

// Runs from run.cur while the modes allow (kTags: the instruction cache is on); see lean_run.cpp.
template <bool kTags>
int lean_run(CPUState* ctx, LeanRun& run);

} // namespace lean_run_detail
