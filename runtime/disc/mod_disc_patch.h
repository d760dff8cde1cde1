// What the disc layer needs of the mod runtime: the hook that applies the committed mod
// plan's disc patches to a sector the emulated drive is about to see. The disc layer names
// no mod code: the mod runtime fills the hook when it starts; null applies no patch.
#pragma once

#include <cstdint>

// raw: 1 when buffer holds the whole 2352-byte sector, 0 for the 2048 user-data bytes.
// Patches buffer in place. The result only tells whether the hook refused a patch.
using DiscSectorPatchFn = int (*)(uint32_t lba, int raw, uint8_t* buffer, int length);
extern DiscSectorPatchFn g_disc_sector_patch_hook;

extern "C" {

// The mod runtime's hook (it does nothing while disc patches are off or no plan is
// committed).
int mod_runtime_patch_disc_sector(uint32_t lba, int raw, uint8_t* buffer, int length);

}
