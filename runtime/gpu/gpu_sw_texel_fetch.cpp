// Software rasteriser: the texel paths the CPU runs and their switches, and the single
// texel fetches (plain and filtered) the other back ends' tests and the wide surfaces ask.
//
// This file is compiled without FP contraction: the float interpolation of texture
// coordinates and colours must give the same bits in every build, because VRAM drawn
// here is what savestates, screenshots and machines in lockstep compare. Vectorised loops are fine
// (the same IEEE operations lane by lane); fused or reassociated arithmetic is not.

#include "runtime/gpu/gpu_sw_raster_steps.h"

namespace sw {

// The vector texel paths the CPU has: 0 none, 1 SSSE3, 2 AVX2 as well, 3 AVX-512 (F, BW,
// VL, with BMI2) as well. __builtin_cpu_init makes the answer valid even during static
// construction.
int cpu_texel_level()
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("ssse3"))
        return 0;
    if (!__builtin_cpu_supports("avx2"))
        return 1;
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2")
               ? 3
               : 2;
}


// Initialised before any drawing (a draw before it, during static construction, would
// find level 0 and take the portable paths, which give the same pixels).
TexelLevel g_texel;

void set_ssse3_allowed(bool allowed)
{
    g_texel.ssse3 = allowed;
    g_texel.update();
}

void set_avx2_allowed(bool allowed)
{
    g_texel.avx2 = allowed;
    g_texel.update();
}

void set_avx512_allowed(bool allowed)
{
    g_texel.avx512 = allowed;
    g_texel.update();
}
} // namespace sw

uint16_t sw::texel_fetch(int u, int v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y)
{
    const TexSource s = tex_source(tpage, clut_x, clut_y);
    return fetch_any(s, tex_depth(tpage), u & 255, v & 255);
}

uint16_t sw::texel_fetch_bilinear(float u, float v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y)
{
    const float u_floor = std::floor(u), v_floor = std::floor(v);
    const int iu = trunc_to_int(u_floor), iv = trunc_to_int(v_floor);
    const int fu = trunc_to_int((u - u_floor) * 256.0f), fv = trunc_to_int((v - v_floor) * 256.0f);
    int nu, nv, wu, wv;
    if (fu < 128) {
        nu = iu - 1;
        wu = 128 - fu;
    } else {
        nu = iu + 1;
        wu = fu - 128;
    }
    if (fv < 128) {
        nv = iv - 1;
        wv = 128 - fv;
    } else {
        nv = iv + 1;
        wv = fv - 128;
    }
    wu = std::min(wu, 128);
    wv = std::min(wv, 128);
    int cu0 = iu & 255, cu1 = nu & 255, cv0 = iv & 255, cv1 = nv & 255;
    const bool window = g_state.tw_mask_x != 0 || g_state.tw_mask_y != 0;
    if (!window) {
        cu0 = std::clamp(cu0, g_state.uv_lim[0], g_state.uv_lim[2]);
        cu1 = std::clamp(cu1, g_state.uv_lim[0], g_state.uv_lim[2]);
        cv0 = std::clamp(cv0, g_state.uv_lim[1], g_state.uv_lim[3]);
        cv1 = std::clamp(cv1, g_state.uv_lim[1], g_state.uv_lim[3]);
    }
    const uint16_t c00 = texel_fetch(cu0, cv0, tpage, clut_x, clut_y);
    if (!c00)
        return 0;
    const uint16_t c10 = texel_fetch(cu1, cv0, tpage, clut_x, clut_y);
    const uint16_t c01 = texel_fetch(cu0, cv1, tpage, clut_x, clut_y);
    const uint16_t c11 = texel_fetch(cu1, cv1, tpage, clut_x, clut_y);
    const uint16_t texels[4] = {c00, c10, c01, c11};
    int weights[4] = {(256 - wu) * (256 - wv), wu * (256 - wv), (256 - wu) * wv, wu * wv};
    int total = 0, mask_weight = 0, sum_r = 0, sum_g = 0, sum_b = 0;
    for (int i = 0; i < 4; ++i) {
        if (!texels[i])
            weights[i] = 0;
        const int w = weights[i];
        total += w;
        if (texels[i] & kMaskBit)
            mask_weight += w;
        sum_r += w * (texels[i] & 31);
        sum_g += w * ((texels[i] >> 5) & 31);
        sum_b += w * ((texels[i] >> 10) & 31);
    }
    // The base texel's weight is at least 128 * 128, so total is never 0 here.
    const int r = sum_r / total, g = sum_g / total, b = sum_b / total;
    uint16_t out = uint16_t(r | (g << 5) | (b << 10));
    if (2 * mask_weight >= total)
        out |= kMaskBit;
    return out;
}
