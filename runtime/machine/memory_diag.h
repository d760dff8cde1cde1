// The bus's diagnostic records, captured from its store paths: the I_MASK write trace and
// the watched-word ring. Their read-outs are declared in memory.h.
#pragma once

#include "runtime/platform/psx_types.h"

// An I_MASK write that changed the mask from old_mask to new_mask (width in bits).
void memory_diag_imask_write(u32 old_mask, u32 new_mask, u32 width_bits, bool bit7_set, bool bit7_cleared);
// A word store of value to the watched RAM word (its previous value still in RAM).
void memory_diag_watched_word(u32 value);
