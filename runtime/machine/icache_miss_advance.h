// A fetch miss's advance of the clock as psx_advance_cycles makes it, inline for the
// machine's miss and the kit's own, with the rare ways (a replay, where the caller has not
// ruled one out; exact event stepping; a batch whose sum would wrap) in `Apart`, out of line,
// so that the common miss saves no registers.
#pragma once

#include "runtime/machine/lockstep.h"
#include "runtime/machine/psx_cycles.h"

template <bool AskReplay, void (*Apart)(u32)>
[[gnu::always_inline]] inline void psx_icache_miss_advance(u32 n)
{
    const u32 batch = g_psx_cyc_batch;
    u32 total;
    const i32 replay = AskReplay ? g_ls_replay_active : 0;
    if (__builtin_add_overflow(batch, n, &total) || (replay | g_event_step_conservative) != 0) [[unlikely]]
        return Apart(n);
    if (batch != 0) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
    }
    psx_cycle_count += total;
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle)
        psx_devices_service_to_now();
}
