// Raw host stick axes to the DualShock's stick bytes, with a radial dead zone.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

// x, y: SDL axis values (-32768..32767; positive y is down). Deflections up to `deadzone`
// give the centre 0x80, 0x80; past it the length is rescaled so that the smallest
// deflection sent is `anti_deadzone` and full deflection stays full. Bytes: 0x00 full left
// or up, 0x80 centre, 0xFF full right or down.
void psx_stick_to_dualshock(i32 x, i32 y, i32 deadzone, i32 anti_deadzone, u8* out_x,
                            u8* out_y);
