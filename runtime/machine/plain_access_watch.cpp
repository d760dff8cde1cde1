/*
 * Folds the machine's separate mode flags, hooks and depth counts into one word, a bit per
 * condition, so that a single test against zero can stand for them all. The word is a snapshot: a
 * flag changed later shows in it only once the recompute has run again.
 */
#include "runtime/machine/plain_access_watch.h"

#include "runtime/machine/bus_watch.h"
#include "runtime/machine/data_shards_bus.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/write_handlers.h"

u32 g_psx_plain_access_watch = kPlainWatchAtStart;

u32 psx_plain_access_watch_of_flags()
{
    u32 w = 0;
    w |= g_ls_mode != 0 ? kPlainWatchLockstep : 0;
    w |= g_ds_recording != 0 ? kPlainWatchDataShards : 0;
    w |= g_ram_store_hooks_active != 0 ? kPlainWatchStoreHooks : 0;
    w |= psx_bus_watch_holds_stores() ? kPlainWatchBus : 0;
    w |= g_overlay_flush_pending_cycles != nullptr ? kPlainWatchOverlayFlush : 0;
    w |= g_ram_read_watch_active != 0 ? kPlainWatchReadWatch : 0;
    w |= g_ls_replay_active != 0 ? kPlainWatchReplay : 0;
    w |= g_event_step_conservative != 0 ? kPlainWatchConservative : 0;
    w |= psx_in_device_service != 0 ? kPlainWatchDeviceService : 0;
    w |= g_psx_precise_slice != 0 ? kPlainWatchPreciseSlice : 0;
    w |= g_psx_poll_proof != 0 ? kPlainWatchPollProof : 0;
    // The sense is turned round here: a load delay of 0 or below sets the bit, 1 or more leaves it
    // clear.
    w |= g_psx_load_delay <= 0 ? kPlainWatchLoadDelayOff : 0;
    w |= psx_contexts_with_other_write_handlers() != 0 ? kPlainWatchWriteHandlers : 0;
    // A depth, not a switch: going from 2 to 1 keeps the bit, and only 0 drops it.
    w |= g_dma_exec_depth > 0 ? kPlainWatchDmaMoves : 0;
    return w;
}

void psx_plain_access_watch_recompute()
{
    // Assigned whole, not OR-ed in, so bits whose condition has ended go away.
    g_psx_plain_access_watch = psx_plain_access_watch_of_flags();
}
