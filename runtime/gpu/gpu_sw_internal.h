// Module state and rasterisers shared by the software back end's three sources (state and
// VRAM transfers, primitives, wide surfaces). Not for other modules: they go through
// gpu_sw_renderer.h or the operations table.
#pragma once

#include <cstdint>

namespace sw {

inline constexpr int kVramWidth = 1024;
inline constexpr int kVramHeight = 512;
inline constexpr uint16_t kMaskBit = 0x8000;

// Drawing state.
extern uint16_t* g_vram;
extern int g_scale;
extern uint16_t* g_hr;
extern int g_hr_w, g_hr_h;
extern int g_texture_filter;
// Allowed (the default): the texel paths built on SSSE3 run where the CPU has it. Tests and
// benchmarks call set_ssse3_allowed(false) to run the portable paths.
void set_ssse3_allowed(bool allowed);
// The same for the texel paths built on AVX2 (not allowed, the SSSE3 ones run where allowed).
void set_avx2_allowed(bool allowed);
// The same for those built on AVX-512 (not allowed, the AVX2 ones run where allowed).
void set_avx512_allowed(bool allowed);
extern int g_semi_trans_enabled;
extern int g_semi_trans_mode;
extern int g_mask_set_bit;
extern int g_mask_check_bit;
extern uint8_t g_tw_mask_x, g_tw_mask_y, g_tw_off_x, g_tw_off_y;
extern uint8_t g_mod_r, g_mod_g, g_mod_b;
extern int g_raw_texture;
extern int g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2;
extern int g_precise_valid;
extern int32_t g_precise_x16[3], g_precise_y16[3];
extern int g_perspective_valid;
extern float g_perspective_q[3];
extern int g_perspective_triangles;

// Texel range of the current textured primitive for the filtered fetch:
// u_min, v_min, u_max, v_max.
extern int32_t g_uv_lim[4];

// Wide surfaces.
extern int g_wide_w;
extern int g_wide_off;
extern uint16_t* g_wide_surf[4];
extern int g_wide_base[4];
extern uint16_t* g_wide_cur;
extern int g_wide_cur_base;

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
    return SwRasterTarget{g_vram, kVramWidth, kVramHeight, 1, g_clip_x1, g_clip_y1, g_clip_x2, g_clip_y2};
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
void raster_textured_rect_scaled(const SwRasterTarget& t, int x, int y, int w, int h, int u0,
                                 int v0, int u1, int v1, uint16_t clut_x, uint16_t clut_y,
                                 uint16_t tpage);

// One texel (u, v 0-255) under the current texture window; 0 is transparent.
uint16_t texel_fetch(int u, int v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y);
// One filtered texel from unwrapped coordinates.
uint16_t texel_fetch_bilinear(float u, float v, uint16_t tpage, uint16_t clut_x, uint16_t clut_y);

} // namespace sw
