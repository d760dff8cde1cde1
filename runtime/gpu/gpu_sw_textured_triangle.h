// The record of a textured triangle, shared by its rasteriser (gpu_sw_textured_triangles.cpp)
// and the drawing operations that fill it (gpu_sw_draw.cpp).
#pragma once

#include "runtime/gpu/gpu_sw_raster_steps.h"

namespace sw {

// Per-vertex attributes of a textured triangle, interpolated in float along the edges
// and across the span.
enum Attr { A_U, A_V, A_Q, A_UQ, A_VQ, A_R, A_G, A_B, A_COUNT };

struct TexTriangle {
    int xs[3], ys[3];
    float attr[3][A_COUNT];
    bool perspective;
    bool shaded;
    uint16_t tpage, clut_x, clut_y;
    Modulation modulation; // flat modulation, or only .raw for shaded triangles
};

} // namespace sw

namespace {

// Sets vertex i's position, u and v, and with with_q its q and the products u * q and v * q,
// so a TexTriangle needs no clearing first (clearing the whole of it costs more than the rest
// of a small triangle's set-up). The spans read the q attributes of perspective records (or
// all of a shaded one) and the colour channels of shaded ones only: the record's builder
// sets what its spans read.
void set_tex_vertex(TexTriangle& tri, int i, int x, int y, int u, int v, float q, bool with_q)
{
    tri.xs[i] = x;
    tri.ys[i] = y;
    tri.attr[i][A_U] = float(u);
    tri.attr[i][A_V] = float(v);
    if (with_q) {
        tri.attr[i][A_Q] = q;
        tri.attr[i][A_UQ] = float(u) * q;
        tri.attr[i][A_VQ] = float(v) * q;
    }
}

// The record of a flat-lit textured triangle under the drawing state's modulation.
inline void textured_triangle_record(TexTriangle& tri, int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                                     int v1, int x2, int y2, int u2, int v2, uint16_t clut_x, uint16_t clut_y,
                                     uint16_t tpage, int perspective, float q0, float q1, float q2)
{
    // A flat-lit record: its spans read q and the products only with perspective, and never
    // the colour channels.
    set_tex_vertex(tri, 0, x0, y0, u0, v0, q0, perspective != 0);
    set_tex_vertex(tri, 1, x1, y1, u1, v1, q1, perspective != 0);
    set_tex_vertex(tri, 2, x2, y2, u2, v2, q2, perspective != 0);
    tri.perspective = perspective != 0;
    tri.shaded = false;
    tri.tpage = tpage;
    tri.clut_x = clut_x;
    tri.clut_y = clut_y;
    tri.modulation = state_modulation();
}

} // namespace

namespace sw {

// Draws one textured triangle record into t.
void raster_tex_triangle(const SwRasterTarget& t, const TexTriangle& tri);
// raster_tex_triangle_store for a VRAM draw straight from the draw's arguments, for the state
// nearly every game triangle is drawn in: it builds neither the general record nor a source
// with a window, and asks the drawing state in a few loads. False, having done nothing,
// where that state does not hold or the triangle is not one raster_tex_triangle_store would
// take with bounded coordinates; the caller then goes the general way. Where it draws, it
// draws what raster_tex_triangle_store would: the same vector path with the same values.
bool raster_tex_triangle_direct(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2,
                                int u2, int v2, uint16_t clut_x, uint16_t clut_y, uint16_t tpage);

} // namespace sw
