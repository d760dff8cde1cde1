/*
 * Rescales the stick vector's length while keeping its direction, then turns each axis into a
 * byte.
 */
#include "runtime/host_input/psx_stick.h"

#include <algorithm>
#include <cmath>
#include "runtime/platform/psx_types.h"

namespace {

constexpr double kAxisMax = 32767.0;

u8 axis_byte(double scaled)
{
    // Halves round away from zero, as std::round does.
    double r = std::round(scaled);
    i32 v = static_cast<i32>(std::clamp(r, -32768.0, 32767.0));
    // The sum is 0 to 65535, so 0 gives 128 and 32767 gives 255.
    return static_cast<u8>((v + 32768) / 256);
}

} // namespace

void psx_stick_to_dualshock(i32 x, i32 y, i32 deadzone, i32 anti_deadzone, u8* out_x,
                            u8* out_y)
{
    u8 bx = 0x80, by = 0x80;
    if (deadzone < 0)
        deadzone = 0;
    // From 32767 up the divisor below would be zero or negative, so the stick stays centred.
    if (deadzone <= 32766) {
        double dx = x, dy = y;
        double m = std::sqrt(dx * dx + dy * dy);
        if (m > deadzone) {
            double dz = deadzone;
            double t = std::clamp((std::min(m, kAxisMax) - dz) / (kAxisMax - dz), 0.0, 1.0);
            double a = std::clamp<i32>(anti_deadzone, 0, 32767);
            // With dead zone 8000, no anti dead zone and x 20000, the length becomes 15876, byte
            // 190.
            double s = (a + (kAxisMax - a) * t) / m;
            bx = axis_byte(dx * s);
            by = axis_byte(dy * s);
        }
    }
    if (out_x)
        *out_x = bx;
    if (out_y)
        *out_y = by;
}
