// The renderer operations table. Every drawing, VRAM and display operation of the
// machine goes through one table of plain functions; the GPU command processor, the
// widescreen engine, the host frame, snapshots and the text patches call the gr_
// wrappers below, which forward to the active back end unchanged.
//
// Coordinates are VRAM pixels with the drawing offset already added. A 15-bit colour is
// a VRAM pixel value (red bits 0-4, green 5-9, blue 10-14, mask bit 15). The 32-bit
// pixels of the display operations are the host's ARGB8888 (blue in the lowest byte,
// 255 in the top byte).
#pragma once

#include <cstdint>

struct GrBackend {
    const char* name;
    // 1-9: state
    void (*init)(uint16_t* vram);
    void (*set_scale)(int scale);
    int (*scale)();
    void (*set_texture_filter)(int mode);
    int (*texture_filter)();
    void (*set_semi_transparency)(int enabled, int mode);
    void (*set_mask_bits)(int set_mask, int check_mask);
    void (*set_texture_window)(uint32_t window);
    void (*set_color_modulation)(int r, int g, int b, int raw);
    // 10-11: the next triangle's sub-pixel vertices and perspective weights (optional)
    int (*set_precise_triangle)(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t x2, int32_t y2);
    int (*set_perspective_triangle)(int enabled, float q0, float q1, float q2);
    // 12-13: VRAM fill and copy
    void (*fill_rect)(int x, int y, int w, int h, uint16_t color);
    void (*copy_rect)(int src_x, int src_y, int dst_x, int dst_y, int w, int h);
    // 14-17: triangles
    void (*draw_flat_triangle)(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color);
    void (*draw_gouraud_triangle)(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1,
                                  int x2, int y2, uint16_t c2);
    void (*draw_textured_triangle)(int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                                   int v1, int x2, int y2, int u2, int v2, uint16_t clut_x,
                                   uint16_t clut_y, uint16_t tpage);
    void (*draw_shaded_textured_triangle)(int x0, int y0, int u0, int v0, uint32_t rgb0,
                                          int x1, int y1, int u1, int v1, uint32_t rgb1,
                                          int x2, int y2, int u2, int v2, uint32_t rgb2,
                                          uint16_t clut_x, uint16_t clut_y, uint16_t tpage,
                                          int raw);
    // 18-20: rectangles
    void (*draw_flat_rect)(int x, int y, int w, int h, uint16_t color);
    void (*draw_textured_rect)(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x,
                               uint16_t clut_y, uint16_t tpage);
    void (*draw_textured_rect_scaled)(int x, int y, int w, int h, int u0, int v0, int u1,
                                      int v1, uint16_t clut_x, uint16_t clut_y,
                                      uint16_t tpage);
    // 21-22: lines
    void (*draw_line)(int x0, int y0, int x1, int y1, uint16_t color);
    void (*draw_shaded_line)(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1);
    // 23-24: display output of a VRAM rectangle; pitch is the destination row in bytes
    int (*render_display)(uint32_t* dst, int pitch, int x, int y, int w, int h);
    int (*render_display_hires)(uint32_t* dst, int pitch, int x, int y, int w, int h);
    // 25-28: VRAM transfers
    void (*vram_write)(int x, int y, uint16_t value);
    uint16_t (*vram_read)(int x, int y);
    void (*vram_transfer_in)(int x, int y, int w, int h, const uint16_t* src);
    void (*vram_transfer_out)(int x, int y, int w, int h, uint16_t* dst);
    // 29-31: drawing area and offset
    void (*set_draw_area)(int x1, int y1, int x2, int y2);
    void (*get_draw_area)(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
    void (*set_draw_offset)(int x, int y);
    // 32-38: wide surfaces (optional); base is the VRAM x of a display buffer's left edge
    void (*wide_configure)(int width, int margin);
    void* (*wide_set_target)(int base);
    void (*wide_disable_target)();
    void (*wide_clear)(int base, int y, int h, uint16_t color);
    void (*wide_clear_margins)(int base, int y, int h, uint16_t color, int sides);
    int (*render_wide_display)(uint32_t* dst, int pitch, int base, int y, int h);
    int (*wide_dump_full)(uint32_t* dst, int capacity, int32_t* out_width,
                          int32_t* out_height, int base);
};

// Renderer kinds as gr_set_backend and gr_backend number them.
enum : int { GR_KIND_SOFTWARE = 0, GR_KIND_OPENGL = 1, GR_KIND_VULKAN = 2 };

// The active table; every gr_ call goes through it. Starts as the software table.
extern const GrBackend* g_b;

// Makes OpenGL (1) or Vulkan (2) active when that table can be had, else software; it
// does not initialise the new table (the GPU's reset calls gr_init).
void gr_set_backend(int kind);
// The active kind: 0 software, 1 OpenGL, 2 Vulkan.
int gr_backend();
// 1 when the active table can present a wide surface (has render_wide_display).
int gr_wide_supported();

// The OpenGL back end's table, or null when it cannot be had; defined by that back end.
const GrBackend* gl_backend_get();

// The wrappers: one indirect call each, arguments unchanged. The mandatory slots are not
// tested for null; the optional ones answer 0 or do nothing when the slot is absent.
inline void gr_init(uint16_t* vram) { g_b->init(vram); }
inline void gr_set_scale(int scale) { g_b->set_scale(scale); }
inline int gr_scale() { return g_b->scale(); }
inline void gr_set_texture_filter(int mode) { g_b->set_texture_filter(mode); }
inline int gr_texture_filter() { return g_b->texture_filter(); }
inline void gr_set_semi_transparency(int enabled, int mode) { g_b->set_semi_transparency(enabled, mode); }
inline void gr_set_mask_bits(int set_mask, int check_mask) { g_b->set_mask_bits(set_mask, check_mask); }
inline void gr_set_texture_window(uint32_t window) { g_b->set_texture_window(window); }
inline void gr_set_color_modulation(int r, int g, int b, int raw) { g_b->set_color_modulation(r, g, b, raw); }

inline int gr_set_precise_triangle(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2)
{
    return g_b->set_precise_triangle ? g_b->set_precise_triangle(valid, x0, y0, x1, y1, x2, y2) : 0;
}

inline int gr_set_perspective_triangle(int enabled, float q0, float q1, float q2)
{
    return g_b->set_perspective_triangle ? g_b->set_perspective_triangle(enabled, q0, q1, q2) : 0;
}

inline void gr_fill_rect(int x, int y, int w, int h, uint16_t color) { g_b->fill_rect(x, y, w, h, color); }

inline void gr_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h)
{
    g_b->copy_rect(src_x, src_y, dst_x, dst_y, w, h);
}

inline void gr_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color)
{
    g_b->draw_flat_triangle(x0, y0, x1, y1, x2, y2, color);
}

inline void gr_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1,
                                     int x2, int y2, uint16_t c2)
{
    g_b->draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
}

inline void gr_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                                      int v1, int x2, int y2, int u2, int v2, uint16_t clut_x,
                                      uint16_t clut_y, uint16_t tpage)
{
    g_b->draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, tpage);
}

inline void gr_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t rgb0,
                                             int x1, int y1, int u1, int v1, uint32_t rgb1,
                                             int x2, int y2, int u2, int v2, uint32_t rgb2,
                                             uint16_t clut_x, uint16_t clut_y, uint16_t tpage,
                                             int raw)
{
    g_b->draw_shaded_textured_triangle(x0, y0, u0, v0, rgb0, x1, y1, u1, v1, rgb1, x2, y2, u2,
                                       v2, rgb2, clut_x, clut_y, tpage, raw);
}

inline void gr_draw_flat_rect(int x, int y, int w, int h, uint16_t color) { g_b->draw_flat_rect(x, y, w, h, color); }

inline void gr_draw_textured_rect(int x, int y, int w, int h, int u0, int v0, uint16_t clut_x,
                                  uint16_t clut_y, uint16_t tpage)
{
    g_b->draw_textured_rect(x, y, w, h, u0, v0, clut_x, clut_y, tpage);
}

inline void gr_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1,
                                         int v1, uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    g_b->draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, tpage);
}

inline void gr_draw_line(int x0, int y0, int x1, int y1, uint16_t color) { g_b->draw_line(x0, y0, x1, y1, color); }

inline void gr_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1)
{
    g_b->draw_shaded_line(x0, y0, c0, x1, y1, c1);
}

inline int gr_render_display(uint32_t* dst, int pitch, int x, int y, int w, int h)
{
    return g_b->render_display(dst, pitch, x, y, w, h);
}

inline int gr_render_display_hires(uint32_t* dst, int pitch, int x, int y, int w, int h)
{
    return g_b->render_display_hires(dst, pitch, x, y, w, h);
}

inline void gr_vram_write(int x, int y, uint16_t value) { g_b->vram_write(x, y, value); }
inline uint16_t gr_vram_read(int x, int y) { return g_b->vram_read(x, y); }
inline void gr_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src) { g_b->vram_transfer_in(x, y, w, h, src); }
inline void gr_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) { g_b->vram_transfer_out(x, y, w, h, dst); }
inline void gr_set_draw_area(int x1, int y1, int x2, int y2) { g_b->set_draw_area(x1, y1, x2, y2); }

inline void gr_get_draw_area(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    g_b->get_draw_area(x1, y1, x2, y2);
}

inline void gr_set_draw_offset(int x, int y) { g_b->set_draw_offset(x, y); }

inline void gr_wide_configure(int width, int margin)
{
    if (g_b->wide_configure)
        g_b->wide_configure(width, margin);
}

inline void gr_wide_set_target(int base)
{
    if (g_b->wide_set_target)
        g_b->wide_set_target(base);
}

inline void gr_wide_disable_target()
{
    if (g_b->wide_disable_target)
        g_b->wide_disable_target();
}

inline void gr_wide_clear(int base, int y, int h, uint16_t color)
{
    if (g_b->wide_clear)
        g_b->wide_clear(base, y, h, color);
}

inline void gr_wide_clear_margins(int base, int y, int h, uint16_t color, int sides)
{
    if (g_b->wide_clear_margins)
        g_b->wide_clear_margins(base, y, h, color, sides);
}

inline int gr_render_wide_display(uint32_t* dst, int pitch, int base, int y, int h)
{
    return g_b->render_wide_display ? g_b->render_wide_display(dst, pitch, base, y, h) : 0;
}

inline int gr_wide_dump_full(uint32_t* dst, int capacity, int32_t* out_width, int32_t* out_height,
                             int base)
{
    return g_b->wide_dump_full ? g_b->wide_dump_full(dst, capacity, out_width, out_height, base) : 0;
}
