// What the GPU asks of PGXP and the GTE's precision control: the sub-pixel position of a
// vertex word, the depth of a vertex word for perspective texturing, the geometry
// correction switch, and the PGXP switch the GPU's enable rule drives. Until those
// modules are joined, gpu_stand_ins.cpp answers with integer positions and no depths.
#pragma once

#include "runtime/core/psx_types.h"

// 2 position from the memory shadow, 1 from the projection cache, 0 integer position
// (x, y = sx, sy in 16.16, z = 0). address is 0xFFFFFFFF for a word with no source.
int pgxp_get_precise_vertex(u32 address, u32 value, i32 sx, i32 sy, i32* x, i32* y, u16* z);
void pgxp_set_enabled(int on);
int gte_geometry_correction_enabled();
// 1 with x, y (16.16) and a non-zero depth z when the word at address has a precise,
// projected value; 0 otherwise.
int gte_precision_load_word(u32 address, u32 value, i32* x, i32* y, u16* z);
