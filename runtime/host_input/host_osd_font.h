// The on-screen display's 8x8 bitmap font: characters 32-126, 8 bytes per glyph, one per
// row from the top, bit 0 the leftmost pixel.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

constexpr int FONT8X8_FIRST = 32;
constexpr int FONT8X8_LAST = 126;
extern const u8 FONT8X8[FONT8X8_LAST - FONT8X8_FIRST + 1][8];
