// The software back end: the CPU rasteriser that draws into the GPU's VRAM array and is
// the authority for VRAM (savestates, screenshots, machines compared in lockstep). Its results must not depend
// on the build: its sources are compiled without fast-math and without FP contraction.
//
// VRAM itself is always drawn at native resolution. At an internal scale S of 2-4 every
// write is repeated into a high-resolution buffer of 1024·S x 512·S pixels that only
// feeds sw_render_display_hires; textures are always read from VRAM. In native-wide
// mode every primitive is also drawn into the current wide surface (a display buffer
// widened by a margin on each side).
//
// Every operation here runs on the guest thread.
#pragma once

#include <cstdint>

struct GrBackend;

// The table named "software".
extern const GrBackend SW_BACKEND;

// State (the drawing state the GPU sets through the table).
void sw_renderer_init(uint16_t* vram);
void sw_renderer_set_scale(int scale);
int sw_renderer_scale();
void sw_set_texture_filter(int mode);
int sw_texture_filter();
void sw_set_semi_transparency(int enabled, int mode);
void sw_set_mask_bits(int set_mask, int check_mask);
void sw_set_texture_window(uint32_t window);
void sw_set_color_modulation(int r, int g, int b, int raw);
int sw_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            int32_t x2, int32_t y2);
int sw_set_perspective_triangle(int enabled, float q0, float q1, float q2);
// Triangles announced with usable perspective weights since start.
int sw_perspective_triangle_count();
void sw_set_draw_area(int x1, int y1, int x2, int y2);
void sw_get_draw_area(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
void sw_set_draw_offset(int x, int y);

// VRAM operations. Fills, copies, single pixels and uploads wrap at the VRAM edges.
void sw_fill_rect(int x, int y, int w, int h, uint16_t color);
void sw_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
void sw_vram_write(int x, int y, uint16_t value);
uint16_t sw_vram_read(int x, int y);
void sw_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src);
void sw_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst);

// Display output: the VRAM rectangle (or its high-resolution twin, w·S x h·S) as ARGB8888
// rows pitch bytes apart. Returns the pixels written. A row never runs past pitch bytes
// and the picture never exceeds VRAM's size (1024 x 512, times S for the high-resolution
// form); dst must hold as many rows as the returned height.
int sw_render_display(uint32_t* dst, int pitch, int x, int y, int w, int h);
int sw_render_display_hires(uint32_t* dst, int pitch, int x, int y, int w, int h);

// Tile rows: rows 8 or 16 wide of raw 4-bit textured rectangles drawn opaque (the title's
// and menu's tile layers) through a kernel of their own. 0 draws them through the general
// vector rows: the same results either way. The count is of rectangles drawn so.
extern int32_t g_sw_tile_rows_enabled;
extern uint64_t g_sw_tile_rows;
// Whole tiles: of those, a 16 x 16 rectangle inside VRAM and the drawing area, with no mask
// bits, window or dirty rows, drawn in eight straight row pairs without the clipped rows'
// set-up. 0 hands it to the tile rows: the same results either way. The count is of tiles
// drawn so (each is counted among the tile rows' as well).
extern int32_t g_sw_whole_tiles_enabled;
extern uint64_t g_sw_whole_tiles;
// Of those, a tile whose palette has no entry 0x8000 (whose pixels are 0 exactly where its
// texels are transparent), its rows blended where their pixels are 0. 0 looks the
// transparent entries up instead: the same results either way. The count is of tiles drawn
// so (counted among the whole tiles as well).
extern int32_t g_sw_whole_tiles_blended_enabled;
extern uint64_t g_sw_whole_tiles_blended;

// Drawing operations.
void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color);
void sw_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2);
void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, uint16_t clut_x, uint16_t clut_y,
                               uint16_t tpage);
void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t rgb0, int x1,
                                      int y1, int u1, int v1, uint32_t rgb1, int x2, int y2,
                                      int u2, int v2, uint32_t rgb2, uint16_t clut_x,
                                      uint16_t clut_y, uint16_t tpage, int raw);
void sw_draw_flat_rect(int x, int y, int w, int h, uint16_t color);
void sw_draw_textured_rect(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x,
                           uint16_t clut_y, uint16_t tpage);
void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  uint16_t clut_x, uint16_t clut_y, uint16_t tpage);
// A fixed-size textured rectangle (size 8 or 16 square) with the state calls before it in one
// call: what set_color_modulation, set_semi_transparency and draw_textured_rect do in turn.
// state holds the modulation's red, green and blue in bytes 0-2, the raw bit in bit 24,
// the blending's flag in bit 25 and its mode in bits 26-27; clut is clut_x | clut_y << 16;
// page_uv is the page | u << 16 | v << 24.
void sw_draw_textured_tile(int x, int y, int size, uint32_t state, uint32_t clut, uint32_t page_uv);
void sw_draw_line(int x0, int y0, int x1, int y1, uint16_t color);
void sw_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);

// One 16 x 16 textured tile straight onto the current wide surface, rows limited to the
// 240-line band that starts at band_y.
void sw_wide_emit_tile(int band_y, int x, int y, int u0, int v0, uint16_t clut_x,
                       uint16_t clut_y, uint16_t tpage, uint32_t rgb, int semi, int mode, int raw);

// Wide surfaces. Widths are limited to kSwWideMaxWidth native columns.
inline constexpr int kSwWideMaxWidth = 2048;
void sw_wide_configure(int width, int margin);
void* sw_wide_set_target(int base);
void sw_wide_disable_target();
void sw_wide_clear(int base, int y, int h, uint16_t color);
void sw_wide_clear_margins(int base, int y, int h, uint16_t color, int sides);
int sw_render_wide_display(uint32_t* dst, int pitch, int base, int y, int h);
int sw_wide_dump_full(uint32_t* dst, int capacity, int32_t* out_width, int32_t* out_height,
                      int base);
// The surface of a base, allocated when it has none (null when wide mode is off or no slot
// is free).
uint16_t* wide_surf_for(int base);
// W: the width of every wide surface in native columns (0 = wide mode off).
int sw_wide_width();

// The 32-bit host pixel of a 15-bit VRAM pixel: each channel c becomes (c << 3) | (c >> 2);
// bit 15 is ignored.
inline uint32_t sw_argb_from_15(uint16_t pixel)
{
    uint32_t r = pixel & 31u, g = (pixel >> 5) & 31u, b = (pixel >> 10) & 31u;
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}
