/*
 * Projects a position onto the forward vector and two axes perpendicular to it, and limits each
 * sideways distance separately, so the accepted cross-section is a rectangle, not a circle. The
 * angle function applies the same horizontal factor to a tangent.
 */
#include "runtime/widescreen/ws_aspect_cone_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kHalfWidth = 160.0;
constexpr double kQ12Turn = 4096.0;

} // namespace

int psx_ws_aspect_cone_contains(int x, int z, int y, int fx, int fz, int fy, int cosine_threshold, int margin)
{
    if (cosine_threshold < 1 || cosine_threshold > 1023 || margin < 0)
        return 0;
    const double dx = x, dz = z, dy = y, ffx = fx, ffz = fz, ffy = fy;
    const double h2 = ffx * ffx + ffz * ffz;
    const double h = std::sqrt(h2);
    if (h < 1.0)
        return 0;
    const double depth = (ffx * dx + ffz * dz + ffy * dy) / kQ12Turn;
    if (depth <= 0.0)
        return 0;
    const double c = cosine_threshold / 1024.0;
    // Tangent of the half-angle times depth: threshold 512 gives c = 0.5 and a limit of about 1.73
    // * depth.
    const double limit = std::sqrt((1.0 - c * c) / (c * c)) * depth;
    // The vertical half-angle stays the game's.
    const double vertical = (ffx * ffy * dx - h2 * dy + ffy * ffz * dz) / (kQ12Turn * h);
    if (std::fabs(vertical) > limit)
        return 0;
    const double lateral = (ffz * dx - ffx * dz) / h;
    return std::fabs(lateral) <= limit * (kHalfWidth + margin) / kHalfWidth ? 1 : 0;
}

int psx_ws_widen_angle_q12(int angle, int margin)
{
    if (margin <= 0 || angle == 0)
        return angle;
    // The tangent diverges at 1024, a quarter turn; the cast sends negative angles here too.
    if (unsigned(angle) > 1023)
        return 1023;
    const double radians = angle * 2.0 * std::numbers::pi / kQ12Turn;
    // Angle 512 (45 degrees) with margin 160 doubles the tangent to 2, which rounds to 722.
    const double widened = std::atan(std::tan(radians) * (margin + kHalfWidth) / kHalfWidth);
    const long r = std::lround(widened * kQ12Turn / (2.0 * std::numbers::pi));
    return int(std::clamp<long>(r, 1, 1023));
}
