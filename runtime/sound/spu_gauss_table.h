// The SPU's interpolation weights, indexed by the 8-bit fraction of a voice's pitch
// counter (see spu_gauss_table.cpp).
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

extern const i16 spu_gauss_table[512];
