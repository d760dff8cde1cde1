// Colour tables of the CRT screen kinds: the console's 15-bit colours are taken through
// the tube's tone curve into linear light, converted from the tube's phosphor primaries
// to the host display's, lifted by the tube's black level and encoded for sRGB.
#include "runtime/gpu/color_lut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "runtime/platform/psx_types.h"

// Computes a complete 32768-entry table up front, so that mapping a pixel later is a lookup with
// no pow or matrix work. color_lut_create picks between a plain bit expansion and the tube model,
// which takes its curve from tone_of and its matrix from two rgb_to_xyz results, one of them
// inverted. The only shared data are the constant primary sets, so tables are independent of each
// other, and each belongs to the caller until color_lut_destroy.
const ColorPrimaries kCrtPrimaries = {0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.329};
const ColorPrimaries kTrinitronPrimaries = {0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.329};
const ColorPrimaries kSrgb = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.329};
const ColorPrimaries kDisplayP3 = {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.329};

namespace {

struct Tone {
    double gamma, gain, lift;
};

Tone tone_of(u32 kind, double strength)
{
    switch (kind) {
    case SCREEN_CRT:
        // A negative strength keeps gamma at 2.4; 0 to 1 raises it to 2.8, and larger values stop
        // there.
        return {strength < 0 ? 2.4 : 2.4 + 0.4 * std::min(strength, 1.0), 0.92, 0.004};
    case SCREEN_COMPOSITE:
        // The default here is a strength of 0.25, which gives gamma 2.5, not the bottom of the
        // range.
        return {2.4 + 0.4 * std::min(strength < 0 ? 0.25 : strength, 1.0), 0.9, 0.012};
    default:
        // Trinitron lands here and ignores strength; color_lut_create has already turned away raw
        // and unknown kinds.
        return {2.35, 0.95, 0.002};
    }
}

double srgb_encode(double o)
{
    return o <= 0.0031308 ? 12.92 * o : 1.055 * std::pow(o, 1.0 / 2.4) - 0.055;
}

u8 to_byte(double o)
{
    if (o < 0)
        return 0;
    // Rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
    return u8(std::floor(std::min(o, 1.0) * 255.0 + 0.5));
}

ColorMat3 mul(const ColorMat3& a, const ColorMat3& b)
{
    ColorMat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

void fill_passthrough(ColorLut* t)
{
    for (int i = 0; i < kColorLutEntries; ++i) {
        const int r = i & 31, g = (i >> 5) & 31, b = (i >> 10) & 31;
        // Repeating the top three bits at the bottom stretches 5 bits over the full byte: 31
        // becomes 255 and 16 becomes 132, where a shift alone would stop at 248.
        t->rgb[i][0] = u8((r << 3) | (r >> 2));
        t->rgb[i][1] = u8((g << 3) | (g >> 2));
        t->rgb[i][2] = u8((b << 3) | (b >> 2));
    }
    t->passthrough = 1;
}

} // namespace

bool screen_kind_from_name(const char* name, u32* kind)
{
    if (!name || !kind)
        return false;
    // The position in this list is the kind returned, so the order must match the SCREEN_ values.
    // An unknown name leaves *kind untouched.
    static constexpr const char* kNames[] = {"raw", "crt", "composite", "trinitron"};
    for (u32 k = 0; k < 4; ++k)
        if (std::strcmp(name, kNames[k]) == 0) {
            *kind = k;
            return true;
        }
    return false;
}

ColorMat3 rgb_to_xyz(const ColorPrimaries& p)
{
    const double xs[3] = {p.rx, p.gx, p.bx}, ys[3] = {p.ry, p.gy, p.by};
    ColorMat3 prim{};
    for (int c = 0; c < 3; ++c) {
        // Each column is one primary's XYZ at luminance 1, hence the division by y, which must not
        // be zero.
        prim.m[0][c] = xs[c] / ys[c];
        prim.m[1][c] = 1.0;
        prim.m[2][c] = (1.0 - xs[c] - ys[c]) / ys[c];
    }
    const double white[3] = {p.wx / p.wy, 1.0, (1.0 - p.wx - p.wy) / p.wy};
    const ColorMat3 inv = mat_inverse(prim);
    double s[3];
    // Solves for the amount of each primary that together make the white point; scaling the
    // columns by it makes RGB (1, 1, 1) land exactly on white.
    for (int i = 0; i < 3; ++i)
        s[i] = inv.m[i][0] * white[0] + inv.m[i][1] * white[1] + inv.m[i][2] * white[2];
    ColorMat3 out = prim;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[r][c] *= s[c];
    return out;
}

ColorMat3 mat_inverse(const ColorMat3& a)
{
    const auto& m = a.m;
    ColorMat3 adj;
    adj.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    adj.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    adj.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    adj.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    adj.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    adj.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    adj.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    adj.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    adj.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    // Expands along the first row, reusing the adjugate's first column. A singular matrix gives
    // zero here and the division below yields no finite inverse.
    const double det = m[0][0] * adj.m[0][0] + m[0][1] * adj.m[1][0] + m[0][2] * adj.m[2][0];
    for (auto& row : adj.m)
        for (double& v : row)
            v /= det;
    return adj;
}

ColorLut* color_lut_create(const ColorLutRequest* request)
{
    ColorLut* t = static_cast<ColorLut*>(std::calloc(1, sizeof(ColorLut)));
    if (!t)
        return nullptr;
    // Kinds without a defined tube (0 and anything past 3) show the console's colours.
    if (!request || request->kind == SCREEN_RAW || request->kind > SCREEN_TRINITRON) {
        fill_passthrough(t);
        return t;
    }
    const Tone tone = tone_of(request->kind, request->strength);
    const ColorPrimaries& source = request->kind == SCREEN_TRINITRON ? kTrinitronPrimaries : kCrtPrimaries;
    const ColorPrimaries& target = request->target == COLOR_TARGET_DISPLAY_P3 ? kDisplayP3 : kSrgb;
    // Applied right to left: tube RGB to XYZ, then XYZ to display RGB. All the primary sets share
    // one white point, so greys stay neutral.
    const ColorMat3 conv = mul(mat_inverse(rgb_to_xyz(target)), rgb_to_xyz(source));
    double linear[32];
    for (int v = 0; v < 32; ++v)
        linear[v] = std::min(1.0, std::pow(v / 31.0, tone.gamma) * tone.gain);
    for (int i = 0; i < kColorLutEntries; ++i) {
        const double l[3] = {linear[i & 31], linear[(i >> 5) & 31], linear[(i >> 10) & 31]};
        for (int c = 0; c < 3; ++c) {
            double o = conv.m[c][0] * l[0] + conv.m[c][1] * l[1] + conv.m[c][2] * l[2];
            // Colours outside the display's gamut are clamped before the lift, so the result stays
            // between lift and 1. For "crt", black becomes 0.004 and encodes to 13, while white,
            // at gain 0.92, encodes to 246.
            o = std::clamp(o, 0.0, 1.0) * (1.0 - tone.lift) + tone.lift;
            t->rgb[i][c] = to_byte(srgb_encode(o));
        }
    }
    t->passthrough = 0;
    return t;
}

void color_lut_destroy(ColorLut* table)
{
    std::free(table);
}

int color_lut_is_passthrough(const ColorLut* table)
{
    return table ? table->passthrough : 0;
}
