/*
 * Hands the GPU and the memory bus the fixed addresses they act on.
 */
#include "runtime/core/known_addresses.h"

#include "runtime/gpu/gpu.h"

void psx_known_addresses_tell_devices()
{
    gpu_set_bios_gp0_copy_loop_pc(kBiosGp0CopyLoopStorePc);
    memory_set_guarded_stores(kGuardedStores);
    memory_set_watched_word(kWatchedWordOffset);
}
