// Module state and rasterisers shared by the software back end's sources (state and VRAM
// transfers, the rasteriser's primitives, wide surfaces). Not for other modules: they go through
// gpu_sw_renderer.h or the operations table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gpu/gpu.h"

namespace sw {

inline constexpr uint16_t kMaskBit = 0x8000;
// The wrap of VRAM coordinates (both sizes are powers of two).
inline constexpr int kWrapX = kGpuVramWidth - 1;
inline constexpr int kWrapY = kGpuVramHeight - 1;

// ---- Renderer state ------------------------------------------------------------------
// What the back end's sources read and write, in one record: g_state, defined in
// gpu_sw_renderer.cpp, its members grouped by what they describe.
struct RasterState {
    // Drawing state (gpu_sw_renderer.cpp).
    uint16_t* vram = nullptr;
    int scale = 1;
    uint16_t* hr = nullptr;  // VRAM at the internal scale, when it is above 1
    int hr_w = kGpuVramWidth, hr_h = kGpuVramHeight;
    int texture_filter = 0;
    int semi_trans_enabled = 0;
    int semi_trans_mode = 0;
    int mask_set_bit = 0;
    int mask_check_bit = 0;
    uint8_t tw_mask_x = 0, tw_mask_y = 0, tw_off_x = 0, tw_off_y = 0;
    uint8_t mod_r = 0, mod_g = 0, mod_b = 0;
    int raw_texture = 0;
    int clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0;
    int precise_valid = 0;
    int32_t precise_x16[3] = {}, precise_y16[3] = {};
    int perspective_valid = 0;
    float perspective_q[3] = {};
    int perspective_triangles = 0;

    // Texel range of the current textured primitive for the filtered fetch:
    // u_min, v_min, u_max, v_max (set by gpu_sw_passes.h, read by gpu_sw_texel_fetch.cpp).
    int32_t uv_lim[4] = {0, 0, 255, 255};

    // Wide surfaces (gpu_sw_wide.cpp).
    int wide_w = 0;
    int wide_off = 0;
    uint16_t* wide_surf[4] = {};
    int wide_base[4] = {-1, -1, -1, -1};
    uint16_t* wide_cur = nullptr;
    int wide_cur_base = 0;
};
extern RasterState g_state;

// Allowed (the default): the texel paths built on SSSE3 run where the CPU has it. Tests and
// benchmarks call set_ssse3_allowed(false) to run the portable paths.
void set_ssse3_allowed(bool allowed);
// The same for the texel paths built on AVX2 (not allowed, the SSSE3 ones run where allowed).
void set_avx2_allowed(bool allowed);
// The same for those built on AVX-512 (not allowed, the AVX2 ones run where allowed).
void set_avx512_allowed(bool allowed);

// Pixels [0, n) of rows rows from p on, pitch pixels apart, set to color: 32-byte stores
// where AVX2 may run (gpu_sw_rects.cpp).
void fill_runs(uint16_t* p, size_t pitch, int rows, int n, uint16_t color);

// Frees every wide surface, marks the slots free and clears the current target.
void wide_free_all();

// One pass's destination.
struct SwRasterTarget {
    uint16_t* pixels;
    int32_t width;
    int32_t height;
    int32_t scale;
    int32_t clip_x1, clip_y1, clip_x2, clip_y2;
};

// Inline: every draw asks for it.
inline SwRasterTarget vram_target()
{
    return SwRasterTarget{g_state.vram, kGpuVramWidth, kGpuVramHeight, 1, g_state.clip_x1, g_state.clip_y1, g_state.clip_x2, g_state.clip_y2};
}

// Rasterisers into one target, in target coordinates.
void raster_flat_triangle(const SwRasterTarget& t, int x0, int y0, int x1, int y1, int x2, int y2,
                          uint16_t color);
void raster_gouraud_triangle(const SwRasterTarget& t, int x0, int y0, uint16_t c0, int x1, int y1,
                             uint16_t c1, int x2, int y2, uint16_t c2);
void raster_textured_triangle(const SwRasterTarget& t, int x0, int y0, int u0, int v0, int x1,
                              int y1, int u1, int v1, int x2, int y2, int u2, int v2,
                              uint16_t clut_x, uint16_t clut_y, uint16_t tpage, int perspective,
                              float q0, float q1, float q2);
void raster_shaded_textured_triangle(const SwRasterTarget& t, int x0, int y0, int u0, int v0,
                                     int r0, int g0, int b0, int x1, int y1, int u1, int v1,
                                     int r1, int g1, int b1, int x2, int y2, int u2, int v2,
                                     int r2, int g2, int b2, uint16_t clut_x, uint16_t clut_y,
                                     uint16_t tpage, int raw, int perspective, float q0,
                                     float q1, float q2);
void raster_flat_rect(const SwRasterTarget& t, int x, int y, int w, int h, uint16_t color);
void raster_textured_rect(const SwRasterTarget& t, int x, int y, int w, int h, int u0, int v0,
                          uint16_t clut_x, uint16_t clut_y, uint16_t tpage);
// raster_textured_rect into vram_target().
void raster_vram_textured_rect(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x, uint16_t clut_y,
                               uint16_t tpage);
// The same for a 16 x 16 rectangle, its palette at (clut & 0xFFFF, clut >> 16).
void raster_vram_rect16(int x, int y, int u0, int v0, uint32_t clut, uint16_t tpage);
void raster_textured_rect_scaled(const SwRasterTarget& t, int x, int y, int w, int h, int u0,
                                 int v0, int u1, int v1, uint16_t clut_x, uint16_t clut_y,
                                 uint16_t tpage);

// One texel (u, v 0-255) under the current texture window; 0 is transparent.
uint16_t texel_fetch(int u, int v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y);
// One filtered texel from unwrapped coordinates.
uint16_t texel_fetch_bilinear(float u, float v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y);

} // namespace sw
