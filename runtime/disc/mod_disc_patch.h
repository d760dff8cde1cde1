// What the disc layer needs of the mod runtime: the hook that applies the committed mod
// plan's disc patches to a sector the emulated drive is about to see. The mod runtime
// defines it; test programs that link the disc interface without mods supply a double.
#pragma once

#include <cstdint>

extern "C" {

// raw: 1 when buffer holds the whole 2352-byte sector, 0 for the 2048 user-data bytes.
// Patches buffer in place; does nothing while disc patches are off or no plan is
// committed. The result only tells whether the hook refused a patch.
int mod_runtime_patch_disc_sector(uint32_t lba, int raw, uint8_t* buffer, int length);

}
