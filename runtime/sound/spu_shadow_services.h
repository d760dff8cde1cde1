// The three calls the mixer makes into the optional shadow mixer (its floating-point
// re-mix of the voices and the verifier that decides whether that mix may be heard).
// The shadow mixer is its own module beside this one (spu_shadow.cpp, its switch and
// state in spu_shadow.h). The mixer fills the per-frame tap the shadow mixer reads
// (spu_shadow_tap_buffer, spu.h).
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

// Whether the shadow mixer runs; asked once per render call.
bool spu_shadow_enabled();

// Called after every render with the finished frames; may replace them with its mix.
void spu_shadow_process(i16* frames, i32 count);

// Returns the verifier to its start state; spu_init calls it.
void spu_shadow_reset();
