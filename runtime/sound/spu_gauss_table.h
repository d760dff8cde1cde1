// The SPU's interpolation weights, indexed by the 8-bit fraction of a voice's pitch
// counter (see spu_gauss_table.cpp).
#pragma once

#include <cstdint>

extern const int16_t spu_gauss_table[512];
