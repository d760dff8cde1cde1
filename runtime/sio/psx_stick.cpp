/*
 * Turns a signed host stick position into two DualShock axis bytes, applying dead zone and
 * anti-dead zone to the vector's length so that its direction is kept.
 */
#include "runtime/sio/psx_stick.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kAxisMax = 32767.0;

uint8_t axis_byte(double scaled)
{
    // Halves round away from zero, as std::round does.
    double r = std::round(scaled);
    int32_t v = static_cast<int32_t>(std::clamp(r, -32768.0, 32767.0));
    return static_cast<uint8_t>((v + 32768) / 256);
}

} // namespace

void psx_stick_to_dualshock(int32_t x, int32_t y, int32_t deadzone, int32_t anti_deadzone, uint8_t* out_x,
                            uint8_t* out_y)
{
    uint8_t bx = 0x80, by = 0x80;
    if (deadzone < 0)
        deadzone = 0;
    // At 32767 the divisor below would be zero, so the stick stays centred.
    if (deadzone <= 32766) {
        double dx = x, dy = y;
        double m = std::sqrt(dx * dx + dy * dy);
        if (m > deadzone) {
            double dz = deadzone;
            double t = std::clamp((std::min(m, kAxisMax) - dz) / (kAxisMax - dz), 0.0, 1.0);
            double a = std::clamp<int32_t>(anti_deadzone, 0, 32767);
            // With x = 32767 and y = 0, s is 1 and x becomes 255.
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
