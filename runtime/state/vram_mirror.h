// The host mirror of VRAM that raw saves keep (machine_sections.cpp).
#pragma once

#include <cstdint>

uint32_t vram_mirror_last_dirty_rows();
int vram_mirror_last_incremental();
// Invalid, statistics 512 and 0.
void vram_mirror_reset();
// Invalid only: the next raw save copies all of VRAM.
void vram_mirror_invalidate();
