// VRAM dirty-row tracker: one bit per VRAM row (512 rows) that the back ends set when
// they write VRAM and the snapshot writer reads to copy only the rows that changed.
// While tracking is off (as in normal play) every query answers "all rows dirty".
#pragma once

#include <cstdint>

// Non-zero while tracking is on; the back ends test it before marking.
extern int g_psx_vram_dirty_tracking;

// On: every row dirty to start with. Off: the map is cleared.
void gpu_vram_dirty_set_tracking(int on);
int gpu_vram_dirty_tracking();

// Sets the bit of row mod 512; does not test the tracking flag.
void gpu_vram_dirty_mark_row_impl(int row);
// These test the tracking flag; rows wrap mod 512, a span of 512 or more marks all.
void gpu_vram_dirty_mark_rows(int first, int count);
void gpu_vram_dirty_mark_rect(int x, int y, int w, int h);
void gpu_vram_dirty_mark_all();
void gpu_vram_dirty_clear();

int gpu_vram_dirty_any();
int gpu_vram_dirty_row_count();
// 8 words; row r is bit r mod 64 of word r / 64.
const uint64_t* gpu_vram_dirty_mask();

// PSX_NET_VRAM_DIRTY_VERIFY, read on the first call and cached.
int gpu_vram_dirty_verify_enabled();

// Marks row y when tracking is on: the per-row call of the drawing paths.
inline void gpu_vram_dirty_note_row(int y)
{
    if (g_psx_vram_dirty_tracking)
        gpu_vram_dirty_mark_row_impl(y);
}
