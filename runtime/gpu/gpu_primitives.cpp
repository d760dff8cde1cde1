// Polygons, lines and rectangles: decode the command words, apply the widescreen
// engine's per-primitive adjustments, add the drawing offset, drop what cannot touch the
// drawing area, and call the renderer with plain integers. Before each triangle the
// renderer gets the precise (PGXP) vertices and the perspective weights.
#include <algorithm>

#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_pgxp_services.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/gpu_hooks.h"
#include "runtime/gpu/ws_hooks.h"

namespace {

// The texture source in the form the renderer takes: the CLUT position in VRAM pixels and the page
// fields packed into nine bits.
struct Texture {
    u16 clut_x, clut_y, page;
};

// The CLUT of a polygon's or rectangle's first texture word.
inline void decode_clut(u32 word, Texture* t)
{
    // The six x bits count steps of 16 pixels, so a field of 3 means x = 48. The nine bits above
    // them are the row, 0 to 511.
    t->clut_x = u16(((word >> 16) & 0x3F) * 16);
    t->clut_y = u16((word >> 22) & 0x1FF);
}

// The page of a polygon's second texture word goes into the drawing state before any
// test, so a rejected polygon still changes it.
inline void store_polygon_page(GpuState& g, u32 word, Texture* t)
{
    // The page sits in the upper half of the word. For example p = 0x0105 gives page x 5, page y
    // 0, blend mode 0 and colour mode 2; bits above the ninth are dropped from the packed copy.
    const u32 p = word >> 16;
    g.texpage_x = p & 0xF;
    g.texpage_y = (p >> 4) & 1;
    g.semi_transparency = (p >> 5) & 3;
    g.texpage_colors = (p >> 7) & 3;
    t->page = u16(p & 0x1FF);
}

inline u16 rect_page(const GpuState& g)
{
    // Rectangle commands carry no page word, so the page is packed back from the drawing state
    // with the bit positions store_polygon_page reads: x 5 with colour mode 2 gives 0x105 again.
    return u16(g.texpage_x | (g.texpage_y << 4) | (g.semi_transparency << 5) | (g.texpage_colors << 7));
}

inline int semi_flag(u32 w0)
{
    return (w0 & GP0_SEMI_TRANSPARENT) ? 1 : 0;
}

inline void set_semi(const GpuState& g)
{
    // The blend mode comes from the drawing state, so a textured polygon has to store its page
    // word before this call or it would blend with the previous page's mode.
    gr_set_semi_transparency(semi_flag(g.gp0_cmd_buf[0]), int(g.semi_transparency));
}

inline void set_modulation(u32 w0)
{
    // The command word holds red in its low byte, then green, then blue. The raw flag tells the
    // renderer to leave the texels unmodulated.
    gr_set_color_modulation(int(w0 & 0xFF), int((w0 >> 8) & 0xFF), int((w0 >> 16) & 0xFF),
                            (w0 & GP0_RAW_TEXTURE) ? 1 : 0);
}

inline bool triangle_fits(i32 x0, i32 y0, i32 x1, i32 y1, i32 x2, i32 y2)
{
    // The limits are on coordinate differences: a width of 1023 passes and 1024 rejects the whole
    // triangle. Adding the same offset to all three vertices would not change the result.
    const i32 w = std::max({x0, x1, x2}) - std::min({x0, x1, x2});
    const i32 h = std::max({y0, y1, y2}) - std::min({y0, y1, y2});
    return w <= 1023 && h <= 511;
}

// x' = a + (x - a) * num / den, rounded to nearest with halves away from zero.
inline i32 squash_toward(i32 x, i32 a)
{
    // Integer division truncates toward zero, so the half added for rounding must carry the sign
    // of the distance. With 3/4 and a = 160, x = 170 gives (30 + 2) / 4 = 8 and lands on 168,
    // while x = 150 gives -8 and lands on 152.
    const i32 d = (x - a) * g_ws.xnum;
    const i32 r = (x - a) >= 0 ? g_ws.xden / 2 : -(g_ws.xden / 2);
    return a + (d + r) / g_ws.xden;
}

inline i32 squash_width(i32 w)
{
    // With 3/4 a width of 10 becomes (2 + 30) / 4 = 8. The lower limit keeps thin elements
    // visible, but it also turns 0 into 1, so callers must rule out an empty width first.
    return std::max<i32>(1, (g_ws.xden / 2 + w * g_ws.xnum) / g_ws.xden);
}

// The horizontal drawing-area bounds a primitive is tested against. While native-wide
// draws into a widened display buffer, the buffer's margins count as inside. width_of is
// asked only when the bounds are widened.
template <typename DisplayWidth>
void host_x_bounds(i32* left, i32* right, DisplayWidth width_of)
{
    // Starts from the plain drawing area and widens it only when every later test agrees, so each
    // early return leaves usable bounds behind.
    const GpuState& g = g_gpu;
    *left = i32(g.draw_area_left);
    *right = i32(g.draw_area_right);
    if (!gpu_ws_native_wide())
        return;
    i32 target = 0;
    // The second hook is asked only if the first says no, and the buffer list is searched only if
    // both do. The list matches on the left edge of the drawing area, within its first four
    // entries.
    bool wide = g_ws_hooks.local_viewport_draw_target(&target) || g_ws_hooks.display_viewport_draw_target(&target);
    for (u32 i = 0; !wide && i < g.ws_fb_n && i < 4; ++i)
        wide = g.ws_fb_base[i] == g.draw_area_left;
    if (!wide)
        return;
    // With an offset of 53, an area of 0 to 319 and a width of 320, the bounds become -53 and 0 +
    // 53 + 320 - 1 = 372. The right bound never shrinks below the drawing area's own edge.
    const i32 o = g_ws_hooks.nw_offset();
    if (o <= 0)
        return;
    *left = i32(g.draw_area_left) - o;
    *right = std::max(i32(g.draw_area_right), i32(g.draw_area_left) + o + width_of() - 1);
}

inline bool box_outside(i32 xmin, i32 xmax, i32 ymin, i32 ymax, i32 left, i32 right)
{
    // Both ends of the box and of the area are inclusive, so a box that touches the area in a
    // single column or row is kept.
    const GpuState& g = g_gpu;
    return xmax < left || xmin > right || ymax < i32(g.draw_area_top) || ymin > i32(g.draw_area_bottom);
}

// Bounds for quads, lines and rectangles (W = the engine's displayed width).
inline bool box_outside_quad(i32 xmin, i32 xmax, i32 ymin, i32 ymax)
{
    // The width is passed as a callable, so the engine is not asked for it unless the bounds are
    // really widened.
    i32 left, right;
    host_x_bounds(&left, &right, [] { return g_ws_hooks.disp_w(); });
    return box_outside(xmin, xmax, ymin, ymax, left, right);
}

inline bool rect_outside(i32 x, i32 y, i32 w, i32 h)
{
    // The box ends on the last covered pixel: x = 0 with w = 8 spans 0 to 7. Without the -1, a
    // rectangle ending just left of the area would count as touching it.
    return box_outside_quad(x, x + w - 1, y, y + h - 1);
}

void draw_area_host_x_bounds(i32* left, i32* right)
{
    // Triangles take their width from the local viewport when it reports a positive one, and from
    // the display otherwise. Quads, lines and rectangles use the engine's displayed width instead,
    // so the two rules can give different right bounds.
    host_x_bounds(left, right, [] {
        int half = 0;
        if (g_ws_hooks.local_viewport_layout(nullptr, &half, nullptr, nullptr) && half > 0)
            return half;
        return gpu_display_width_or_320();
    });
}

bool draw_area_out_bbox(const i32 xs[3], const i32 ys[3])
{
    // Expects positions with the drawing offset already added, since the drawing area is given in
    // VRAM coordinates.
    i32 left, right;
    draw_area_host_x_bounds(&left, &right);
    return box_outside(std::min({xs[0], xs[1], xs[2]}), std::max({xs[0], xs[1], xs[2]}),
                       std::min({ys[0], ys[1], ys[2]}), std::max({ys[0], ys[1], ys[2]}), left, right);
}

// Adds the native-wide HUD shift of an element spanning xmin..xmax to every x.
template <int N>
void hud_shift(i32 (&xs)[N])
{
    if (!gpu_ws_native_wide())
        return;
    // One shift is computed from the whole span and added to every vertex, so the element moves
    // without changing shape. The span is hi - lo, the distance between the outer vertices.
    const i32 lo = *std::min_element(xs, xs + N), hi = *std::max_element(xs, xs + N);
    const int s = g_ws_hooks.nw_hud_shift(lo, hi - lo);
    for (i32& x : xs)
        x += s;
}

inline void hud_shift_rect(i32* x, i32 w)
{
    // The hook gets the width as it will be drawn, so any squash must already have been applied.
    if (gpu_ws_native_wide())
        *x += g_ws_hooks.nw_hud_shift(*x, w);
}

// Sub-pixel positions of the triangle's vertices, carrying the integer adjustments made
// on the way (offset, widescreen shifts) onto the precise position.
void prepare_precise_triangle(int i0, int i1, int i2, const i32 xs[3], const i32 ys[3])
{
    const GpuState& g = g_gpu;
    // This also switches perspective off, so prepare_texture_triangle must run after this
    // function. In the opposite order the weights would be lost, and without the reset an
    // untextured triangle could inherit the previous one's.
    gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    if (!g_gpu_hooks.gte_geometry_correction_enabled()) {
        gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
        return;
    }
    const int idx[3] = {i0, i1, i2};
    i32 px[3], py[3];
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        const u32 word = g.gp0_cmd_buf[idx[k]];
        const i32 rx = gpu_vertex_x(word), ry = gpu_vertex_y(word);
        // A source address of -1 means the command has no known place in memory, and the lookup is
        // then given all ones. Otherwise each command word is four bytes on, so word 3 of a
        // command at 0x1000 is looked up at 0x100C.
        const u32 address = g.gp0_cmd_source_addr == -1 ? 0xFFFFFFFFu : u32(g.gp0_cmd_source_addr) + 4u * u32(idx[k]);
        // Positions are 16.16 fixed point. The integer position is filled in beforehand, so a
        // vertex without a precise match still has a usable value.
        i32 fx = rx * 65536, fy = ry * 65536;
        u16 z = 0;
        if (g_gpu_hooks.pgxp_get_precise_vertex(address, word, rx, ry, &fx, &fy, &z) != 0)
            any = true;
        // xs - rx is how far the vertex has been moved since it was decoded. A raw x of 100 placed
        // at 420 adds 320 to a precise 100.25 and gives 420.25. The shift is done unsigned so that
        // a negative move is well defined.
        px[k] = i32(u32(xs[k] - rx) << 16) + fx;
        py[k] = i32(u32(ys[k] - ry) << 16) + fy;
    }
    // One precise vertex is enough to send all three; the others go along at their fallback
    // position. With none, the precise triangle is switched off so that no earlier one stays in
    // force.
    if (any)
        gr_set_precise_triangle(1, px[0], py[0], px[1], py[1], px[2], py[2]);
    else
        gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
}

// Perspective weights from the depths the GTE recorded for the three vertex words.
void prepare_texture_triangle(int i0, int i1, int i2)
{
    GpuState& g = g_gpu;
    // The weights are cleared before any test, so each early return below leaves the triangle with
    // plain affine texturing.
    gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    // Slot 0 counts calls, and each call also adds to exactly one of slots 1 to 4: used, disabled,
    // no source address or depth not found.
    ++g.texcorr[0];
    if (!g.texture_correction_enabled) {
        ++g.texcorr[2];
        return;
    }
    if (g.gp0_cmd_source_addr == -1) {
        ++g.texcorr[3];
        return;
    }
    const int idx[3] = {i0, i1, i2};
    float w[3];
    for (int k = 0; k < 3; ++k) {
        i32 x = 0, y = 0;
        u16 z = 0;
        // The mask reduces the address to a word-aligned offset in the 2 MB main RAM, so a mirror
        // such as 0x80010000 becomes 0x010000. The precise vertex lookup is given its address
        // unmasked.
        const u32 address = (u32(g.gp0_cmd_source_addr) + 4u * u32(idx[k])) & 0x1FFFFCu;
        // One vertex without a depth gives up the whole triangle, because weights for part of it
        // would be meaningless. The test for zero also protects the division below.
        if (!g_gpu_hooks.gte_precision_load_word(address, g.gp0_cmd_buf[idx[k]], &x, &y, &z) || z == 0) {
            ++g.texcorr[4];
            return;
        }
        w[k] = 1.0f / float(z);
    }
    ++g.texcorr[1];
    // Dividing by the largest weight puts the nearest vertex at 1: depths 100, 200 and 400 give 1,
    // 0.5 and 0.25. The divisor cannot be zero, since each weight comes from a nonzero 16-bit
    // depth.
    const float m = std::max({w[0], w[1], w[2]});
    gr_set_perspective_triangle(1, w[0] / m, w[1] / m, w[2] / m);
}

inline void uv_of(u32 word, int* u, int* v)
{
    *u = int(word & 0xFF);
    *v = int((word >> 8) & 0xFF);
}

// A quad's four vertices (word indices vi) with their texture words (ti) when textured.
struct Quad {
    // The positions are changed in place by each placement step, while the word indices keep
    // pointing at the untouched command words that the precise and depth lookups need.
    i32 x[4], y[4];
    int vi[4];
};

Quad read_quad(const GpuState& g, int first, int stride)
{
    Quad q{};
    for (int k = 0; k < 4; ++k) {
        // The stride is the number of words per vertex. A shaded textured quad uses 3, so its
        // vertices are words 1, 4, 7 and 10, each with its colour one word before and its texture
        // word one word after.
        q.vi[k] = first + k * stride;
        q.x[k] = gpu_vertex_x(g.gp0_cmd_buf[q.vi[k]]);
        q.y[k] = gpu_vertex_y(g.gp0_cmd_buf[q.vi[k]]);
    }
    return q;
}

inline void add_offset(const GpuState& g, i32* xs, i32* ys, int n)
{
    // The squash, stretch and HUD shift work on coordinates as the command gave them, so this
    // comes after them and before the drawing-area test.
    for (int k = 0; k < n; ++k) {
        xs[k] += g.draw_offset_x;
        ys[k] += g.draw_offset_y;
    }
}

bool quad_outside(const Quad& q)
{
    // The four vertices are tested as one box, so a quad is kept even if just one of its two
    // triangles reaches the area.
    return box_outside_quad(*std::min_element(q.x, q.x + 4), *std::max_element(q.x, q.x + 4),
                            *std::min_element(q.y, q.y + 4), *std::max_element(q.y, q.y + 4));
}

inline void backdrop_stretch(Quad& q)
{
    // The hook rewrites all four vertices in place, so it has to run before the offset is added
    // and the bounds are tested.
    if (g_ws.nw_backdrop && gpu_ws_native_wide())
        g_ws_hooks.nw_backdrop_stretch_quad(q.x, q.y);
}

inline void quad_hud_shift(Quad& q)
{
    // The automatic HUD shift is skipped while an anchor address is set.
    if (!g_ws.anchor_addr)
        hud_shift(q.x);
}

// Triangles A = (P0, P1, P2) and B = (P2, P1, P3) of a quad.
constexpr int kTriA[3] = {0, 1, 2};
// B shares the edge P1-P2 with A and starts at P2, which gives both the same winding. For the
// corners (0,0), (8,0), (0,8), (8,8) the cross product is 64 for each.
constexpr int kTriB[3] = {2, 1, 3};

inline bool quad_triangle_fits(const Quad& q, const int (&t)[3])
{
    return triangle_fits(q.x[t[0]], q.y[t[0]], q.x[t[1]], q.y[t[1]], q.x[t[2]], q.y[t[2]]);
}

inline void quad_prepare_precise(const Quad& q, const int (&t)[3])
{
    // The placed positions go along with the indices of the raw words, and the difference between
    // the two is what the precise step carries over.
    const i32 xs[3] = {q.x[t[0]], q.x[t[1]], q.x[t[2]]};
    const i32 ys[3] = {q.y[t[0]], q.y[t[1]], q.y[t[2]]};
    prepare_precise_triangle(q.vi[t[0]], q.vi[t[1]], q.vi[t[2]], xs, ys);
}

// The full-screen flat quad a game clears its picture with: drawn as one rectangle
// (widened over the wide surface in native-wide mode).
bool flat_quad_as_backdrop(const GpuState& g, const Quad& q, u16 color)
{
    const i32* x = q.x;
    const i32* y = q.y;
    // Demands a rectangle in the order top left, top right, bottom left, bottom right that starts
    // at or before the origin. A mirrored or empty quad fails the strict comparisons and is drawn
    // as an ordinary quad.
    if (!(x[2] == x[0] && x[3] == x[1] && y[1] == y[0] && y[3] == y[2] && x[0] < x[1] && y[0] < y[2] &&
          x[0] <= 0 && y[0] <= 0))
        return false;
    // The size is tested on the command's own coordinates, before the offset, so the result does
    // not depend on which buffer is being drawn.
    if (!(x[1] >= g_ws_hooks.disp_w() && y[2] >= gpu_display_height_or_240()))
        return false;
    i32 rx = x[0] + g.draw_offset_x, ry = y[0] + g.draw_offset_y;
    i32 rw = x[1] - x[0];
    const i32 rh = y[2] - y[0];
    if (gpu_ws_native_wide()) {
        int base = 0;
        // Without a local viewport the quad counts as covering. With one, it must span that
        // viewport from its base over the full displayed width, or it is drawn at its own size.
        bool covers = true;
        if (g_ws_hooks.local_viewport_layout(&base, nullptr, nullptr, nullptr))
            covers = base >= x[0] && x[1] >= base + g_ws_hooks.disp_w();
        if (covers) {
            // The rectangle grows by the margin on both sides: with a margin of 53, x = 0 and
            // width 320 become -53 and 426.
            const i32 o = g_ws_hooks.nw_offset();
            rx -= o;
            rw += 2 * o;
        }
    }
    set_semi(g);
    gr_draw_flat_rect(rx, ry, rw, rh, color);
    // True means the quad has been drawn, and the caller must stop there or it would be drawn a
    // second time.
    return true;
}

} // namespace

int ws_axis_aligned_quad(const i32 xs[4], const i32 ys[4])
{
    const auto [x_lo, x_hi] = std::minmax_element(xs, xs + 4);
    const auto [y_lo, y_hi] = std::minmax_element(ys, ys + 4);
    const i32 x0 = *x_lo, y0 = *y_lo, w = *x_hi - *x_lo, h = *y_hi - *y_lo;
    // A flat box is refused first, because with zero width or height a vertex would lie on two
    // opposite sides at once and the corner index would be ambiguous.
    if (w == 0 || h == 0)
        return 0;
    int corners = 0;
    for (int k = 0; k < 4; ++k) {
        const bool left = xs[k] == x0, right = xs[k] == x0 + w;
        const bool top = ys[k] == y0, bottom = ys[k] == y0 + h;
        if (!(left || right) || !(top || bottom))
            return 0;
        // Bit 0 of the index is right and bit 1 is bottom, so the four corners set 1, 2, 4 and 8.
        // Only four different corners reach 0xF; a repeated one leaves a bit clear. The order of
        // the vertices does not matter.
        corners |= 1 << ((right ? 1 : 0) | (bottom ? 2 : 0));
    }
    return corners == 0xF ? 1 : 0;
}

// ---- Triangles (20-27, 30-37) ---------------------------------------------------------

void gp0_exec_triangle(u8 op)
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    const bool textured = (op & 0x04) != 0, shaded = (op & 0x10) != 0;
    // Each vertex has its position word plus one for a texture and one for a colour. Opcode 34 has
    // both, so the stride is 3 and the vertices are words 1, 4 and 7.
    const int stride = 1 + int(textured) + int(shaded);
    const int idx[3] = {1, 1 + stride, 1 + 2 * stride};
    Texture tex{};
    if (textured) {
        decode_clut(b[idx[0] + 1], &tex);
        store_polygon_page(g, b[idx[1] + 1], &tex);
    }
    i32 xs[3], ys[3];
    for (int k = 0; k < 3; ++k) {
        xs[k] = gpu_vertex_x(b[idx[k]]);
        ys[k] = gpu_vertex_y(b[idx[k]]);
    }
    // The size is judged on the decoded coordinates, so a widescreen shift cannot change which
    // triangles are dropped.
    if (!triangle_fits(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]))
        return;
    if (!g_ws.anchor_addr && gpu_ws_native_wide())
        g_ws_hooks.nw_hud_shift_vertices(xs);
    add_offset(g, xs, ys, 3);
    if (draw_area_out_bbox(xs, ys))
        return;
    // A shaded textured triangle passes its colours and raw flag in the draw call itself, so the
    // modulation state is set for the flat textured kind alone.
    if (textured && !shaded)
        set_modulation(b[0]);
    set_semi(g);
    // The precise step comes first because it clears the perspective weights that the texture step
    // may then set.
    prepare_precise_triangle(idx[0], idx[1], idx[2], xs, ys);
    if (textured)
        prepare_texture_triangle(idx[0], idx[1], idx[2]);

    int u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    if (textured)
        for (int k = 0; k < 3; ++k)
            uv_of(b[idx[k] + 1], &u[k], &v[k]);
    if (!textured && !shaded) {
        gr_draw_flat_triangle(xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], gpu_bgr555(b[0]));
    } else if (textured && !shaded) {
        gr_draw_textured_triangle(xs[0], ys[0], u[0], v[0], xs[1], ys[1], u[1], v[1], xs[2], ys[2], u[2], v[2],
                                  tex.clut_x, tex.clut_y, tex.page);
    } else if (!textured) {
        // Each colour word stands just before its vertex. For the first vertex that is word 0,
        // whose low 24 bits are a colour below the opcode.
        gr_draw_gouraud_triangle(xs[0], ys[0], gpu_bgr555(b[idx[0] - 1]), xs[1], ys[1], gpu_bgr555(b[idx[1] - 1]),
                                 xs[2], ys[2], gpu_bgr555(b[idx[2] - 1]));
    } else {
        gr_draw_shaded_textured_triangle(xs[0], ys[0], u[0], v[0], b[idx[0] - 1] & 0xFFFFFF, xs[1], ys[1], u[1],
                                         v[1], b[idx[1] - 1] & 0xFFFFFF, xs[2], ys[2], u[2], v[2],
                                         b[idx[2] - 1] & 0xFFFFFF, tex.clut_x, tex.clut_y, tex.page,
                                         (b[0] & GP0_RAW_TEXTURE) ? 1 : 0);
    }
}

// ---- Quads ------------------------------------------------------------------------------

void gp0_exec_mono_quad()
{
    GpuState& g = g_gpu;
    Quad q = read_quad(g, 1, 1);
    // Each half is judged separately on the decoded coordinates, so an oversized triangle is
    // dropped while the other is still drawn.
    const bool a_ok = quad_triangle_fits(q, kTriA), b_ok = quad_triangle_fits(q, kTriB);
    if (!a_ok && !b_ok)
        return;
    const u16 color = gpu_bgr555(g.gp0_cmd_buf[0]);
    // The backdrop case has to be tried before the stretch, shift and offset, since it compares
    // undisplaced coordinates and adds the offset itself.
    if (flat_quad_as_backdrop(g, q, color))
        return;
    backdrop_stretch(q);
    quad_hud_shift(q);
    add_offset(g, q.x, q.y, 4);
    if (quad_outside(q))
        return;
    set_semi(g);
    if (semi_flag(g.gp0_cmd_buf[0]) && ws_axis_aligned_quad(q.x, q.y)) {
        // One rectangle, so the shared diagonal is not blended twice.
        const i32 x0 = *std::min_element(q.x, q.x + 4), x1 = *std::max_element(q.x, q.x + 4);
        // Width and height are plain differences, so the right and bottom edges are left out:
        // corners at 0 and 8 give 8 columns.
        const i32 y0 = *std::min_element(q.y, q.y + 4), y1 = *std::max_element(q.y, q.y + 4);
        if (x1 - x0 > 0 && y1 - y0 > 0) {
            gr_draw_flat_rect(x0, y0, x1 - x0, y1 - y0, color);
            return;
        }
    }
    if (a_ok) {
        quad_prepare_precise(q, kTriA);
        gr_draw_flat_triangle(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], color);
    }
    if (b_ok) {
        // The precise triangle is renderer state for one draw, so it is prepared again for B just
        // before its own call.
        quad_prepare_precise(q, kTriB);
        gr_draw_flat_triangle(q.x[2], q.y[2], q.x[1], q.y[1], q.x[3], q.y[3], color);
    }
}

void gp0_exec_textured_quad()
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    Texture tex{};
    decode_clut(b[2], &tex);
    // The page is taken from the second vertex's texture word, and it is stored before the size
    // test can return.
    store_polygon_page(g, b[4], &tex);
    Quad q = read_quad(g, 1, 2);
    const bool a_ok = quad_triangle_fits(q, kTriA), b_ok = quad_triangle_fits(q, kTriB);
    if (!a_ok && !b_ok)
        return;
    // A tagged anchor squashes all four vertices toward one point. The automatic transform is
    // asked afterwards in either case and sees the squashed positions.
    if (gpu_ws_squash_active()) {
        i32 anchor = 0;
        if (g_ws_hooks.tagged_anchor(&anchor))
            for (i32& x : q.x)
                x = squash_toward(x, anchor);
        g_ws_hooks.auto_ui_transform_quad(q.x, q.y);
    }
    backdrop_stretch(q);
    quad_hud_shift(q);
    add_offset(g, q.x, q.y, 4);
    if (quad_outside(q))
        return;
    set_modulation(b[0]);
    set_semi(g);

    int u[4], v[4];
    // Texture coordinates are read through the word indices, so they are unaffected by the moves
    // made to the positions.
    for (int k = 0; k < 4; ++k)
        uv_of(b[q.vi[k] + 1], &u[k], &v[k]);
    const i32* x = q.x;
    const i32* y = q.y;
    // A quad qualifies as a rectangle when its sides are upright, u depends on x alone and v on y
    // alone. Any rotation or skew of the texture fails this and goes to the triangles.
    if (y[0] == y[1] && y[2] == y[3] && x[0] == x[2] && x[1] == x[3] && u[0] == u[2] && u[1] == u[3] &&
        v[0] == v[1] && v[2] == v[3]) {
        const i32 w = std::abs(x[1] - x[0]), h = std::abs(y[0] - y[2]);
        if (w != 0 && h != 0) {
            const i32 rx = std::min(x[0], x[1]), ry = std::min(y[0], y[2]);
            // The texture edges are matched to the screen sides, so a mirrored quad stays
            // mirrored. With x from 100 to 92 and u from 0 to 8, the left edge is 92 with u = 8
            // and the right has u = 0.
            const int u_left = x[0] <= x[1] ? u[0] : u[1], u_right = x[0] <= x[1] ? u[1] : u[0];
            const int v_top = y[0] <= y[2] ? v[0] : v[2], v_bottom = y[0] <= y[2] ? v[2] : v[0];
            // The plain call needs one texel per pixel in the forward direction. In the mirrored
            // example the difference is -8 against a width of 8, so the scaled call draws it.
            if (u_right - u_left == w && v_bottom - v_top == h)
                gr_draw_textured_rect(rx, ry, w, h, u_left, v_top, tex.clut_x, tex.clut_y, tex.page);
            else
                gr_draw_textured_rect_scaled(rx, ry, w, h, u_left, v_top, u_right, v_bottom, tex.clut_x,
                                             tex.clut_y, tex.page);
            return;
        }
    }
    if (a_ok) {
        quad_prepare_precise(q, kTriA);
        // The depth indices are given in the same vertex order as the draw call, so that each
        // weight belongs to its own vertex.
        prepare_texture_triangle(q.vi[0], q.vi[1], q.vi[2]);
        gr_draw_textured_triangle(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2],
                                  tex.clut_x, tex.clut_y, tex.page);
    }
    if (b_ok) {
        quad_prepare_precise(q, kTriB);
        prepare_texture_triangle(q.vi[2], q.vi[1], q.vi[3]);
        gr_draw_textured_triangle(x[2], y[2], u[2], v[2], x[1], y[1], u[1], v[1], x[3], y[3], u[3], v[3],
                                  tex.clut_x, tex.clut_y, tex.page);
    }
}

void gp0_exec_shaded_quad()
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    Quad q = read_quad(g, 1, 2);
    const bool a_ok = quad_triangle_fits(q, kTriA), b_ok = quad_triangle_fits(q, kTriB);
    if (!a_ok && !b_ok)
        return;
    backdrop_stretch(q);
    quad_hud_shift(q);
    add_offset(g, q.x, q.y, 4);
    if (quad_outside(q))
        return;
    set_semi(g);
    u32 c[4];
    // The mask removes the opcode byte from the first colour, which shares its word with the
    // command.
    for (int k = 0; k < 4; ++k)
        c[k] = b[q.vi[k] - 1] & 0xFFFFFF;
    // While armed, quads that passed the area test are recorded at their final integer position
    // with 24-bit colours. Once the buffer is full, further quads are drawn but not recorded.
    if (g.sq_cap_armed && g.sq_cap_count < kShadedQuadCaptureEntries) {
        ShadedQuadCapture& e = g.sq_cap_buf[g.sq_cap_count++];
        for (int k = 0; k < 4; ++k) {
            e.x[k] = q.x[k];
            e.y[k] = q.y[k];
            e.color[k] = c[k];
        }
    }
    if (a_ok) {
        quad_prepare_precise(q, kTriA);
        gr_draw_gouraud_triangle(q.x[0], q.y[0], gpu_bgr555(c[0]), q.x[1], q.y[1], gpu_bgr555(c[1]), q.x[2],
                                 q.y[2], gpu_bgr555(c[2]));
    }
    if (b_ok) {
        quad_prepare_precise(q, kTriB);
        gr_draw_gouraud_triangle(q.x[2], q.y[2], gpu_bgr555(c[2]), q.x[1], q.y[1], gpu_bgr555(c[1]), q.x[3],
                                 q.y[3], gpu_bgr555(c[3]));
    }
}

void gp0_exec_shaded_textured_quad()
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    Texture tex{};
    decode_clut(b[2], &tex);
    store_polygon_page(g, b[5], &tex);
    Quad q = read_quad(g, 1, 3);
    const bool a_ok = quad_triangle_fits(q, kTriA), b_ok = quad_triangle_fits(q, kTriB);
    if (!a_ok && !b_ok)
        return;
    // This family asks for the automatic transform alone; the tagged anchor and the backdrop
    // stretch are not applied to it.
    if (gpu_ws_squash_active())
        g_ws_hooks.auto_ui_transform_quad(q.x, q.y);
    quad_hud_shift(q);
    add_offset(g, q.x, q.y, 4);
    if (quad_outside(q))
        return;
    set_semi(g);
    int u[4], v[4];
    u32 c[4];
    for (int k = 0; k < 4; ++k) {
        uv_of(b[q.vi[k] + 1], &u[k], &v[k]);
        c[k] = b[q.vi[k] - 1] & 0xFFFFFF;
    }
    // Colours and the raw flag travel with the draw call, so no modulation state is set here.
    const int raw = (b[0] & GP0_RAW_TEXTURE) ? 1 : 0;
    const i32* x = q.x;
    const i32* y = q.y;
    if (a_ok) {
        quad_prepare_precise(q, kTriA);
        prepare_texture_triangle(q.vi[0], q.vi[1], q.vi[2]);
        gr_draw_shaded_textured_triangle(x[0], y[0], u[0], v[0], c[0], x[1], y[1], u[1], v[1], c[1], x[2], y[2],
                                         u[2], v[2], c[2], tex.clut_x, tex.clut_y, tex.page, raw);
    }
    if (b_ok) {
        quad_prepare_precise(q, kTriB);
        prepare_texture_triangle(q.vi[2], q.vi[1], q.vi[3]);
        gr_draw_shaded_textured_triangle(x[2], y[2], u[2], v[2], c[2], x[1], y[1], u[1], v[1], c[1], x[3], y[3],
                                         u[3], v[3], c[3], tex.clut_x, tex.clut_y, tex.page, raw);
    }
}

// ---- Lines (40-47, 50-57) -----------------------------------------------------------------

void gp0_exec_line(u8 op)
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    const bool shaded = (op & 0x10) != 0;
    // A shaded line has its second colour in word 2, which moves the second vertex to word 3. A
    // flat line has the vertex itself in word 2.
    const int i1 = shaded ? 3 : 2;
    i32 xs[2] = {gpu_vertex_x(b[1]), gpu_vertex_x(b[i1])};
    i32 ys[2] = {gpu_vertex_y(b[1]), gpu_vertex_y(b[i1])};
    // A line over the limit is dropped whole, before any shift, with the same limits as triangles.
    if (std::abs(xs[1] - xs[0]) > 1023 || std::abs(ys[1] - ys[0]) > 511)
        return;
    if (!g_ws.anchor_addr)
        hud_shift(xs);
    add_offset(g, xs, ys, 2);
    if (box_outside_quad(std::min(xs[0], xs[1]), std::max(xs[0], xs[1]), std::min(ys[0], ys[1]),
                         std::max(ys[0], ys[1])))
        return;
    set_semi(g);
    if (shaded)
        gr_draw_shaded_line(xs[0], ys[0], gpu_bgr555(b[0]), xs[1], ys[1], gpu_bgr555(b[2]));
    else
        gr_draw_line(xs[0], ys[0], xs[1], ys[1], gpu_bgr555(b[0]));
}

// ---- Rectangles (60-7F) -------------------------------------------------------------------

void gp0_exec_flat_rect()
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    i32 x = gpu_vertex_x(b[1]), y = gpu_vertex_y(b[1]);
    const u32 size = b[2];
    // Sizes are clamped, not wrapped: a width field of 1024 sets a bit of 0xFC00 and becomes 1023,
    // and a height field of 512 makes the word exceed 0x1FFFFFF and becomes 511.
    i32 w = (size & 0xFC00) ? 1023 : i32(size & 0xFFFF);
    const i32 h = size > 0x1FFFFFF ? 511 : i32(size >> 16);
    if (gpu_ws_native_wide() && x <= g_ws_hooks.disp_x() && x + w >= g_ws_hooks.disp_x() + g_ws_hooks.disp_w() &&
        y <= 0 &&
        y + h >= gpu_display_height_or_240()) {
        // A rectangle over the whole displayed picture also has to fill the margins. With a margin
        // of 53, x = 0 and w = 320 become -53 and 426.
        const i32 o = g_ws_hooks.nw_offset();
        x -= o;
        w += 2 * o;
    }
    if (w > 0 && gpu_ws_squash_active())
        g_ws_hooks.auto_ui_transform_rect(&x, y, &w, h);
    hud_shift_rect(&x, w);
    // The width is tested after the transforms, since the hook may have changed it. It must be
    // positive before the area test, which works with x + w - 1.
    if (w < 1 || h == 0)
        return;
    x += g.draw_offset_x;
    y += g.draw_offset_y;
    if (rect_outside(x, y, w, h))
        return;
    set_semi(g);
    gr_draw_flat_rect(x, y, w, h, gpu_bgr555(b[0]));
}

namespace {

// A textured rectangle once placed, drawn_w wide on the screen for its w texels (squashed when
// they differ): the modulation and blending as its command word asks.
[[gnu::always_inline]] inline void draw_textured_placed(const GpuState& g, u32 cmd, const Texture& tex, i32 x, i32 y,
                                                        i32 drawn_w, i32 h, int u, int v, i32 w)
{
    set_modulation(cmd);
    set_semi(g);
    // The texture end stays u + w whatever the drawn width, so 16 texels squashed to 12 pixels
    // still show the whole image.
    if (drawn_w != w)
        gr_draw_textured_rect_scaled(x, y, drawn_w, h, u, v, u + w, v + h, tex.clut_x, tex.clut_y, tex.page);
    else
        gr_draw_textured_rect(x, y, w, h, u, v, tex.clut_x, tex.clut_y, tex.page);
}

// A fixed-size textured rectangle once placed (w wide, squashed from size when they differ):
// its CLUT, page and uv from its words.
[[gnu::always_inline]] inline void draw_fixed_textured(GpuState& g, const u32* b, i32 x, i32 y, i32 w, i32 size)
{
    Texture tex{};
    decode_clut(b[2], &tex);
    tex.page = rect_page(g);
    int u, v;
    uv_of(b[2], &u, &v);
    // The last argument is the texel count and w the drawn width; a difference between them
    // selects the scaled draw.
    draw_textured_placed(g, b[0], tex, x, y, w, size, u, v, size);
}

} // namespace

void gp0_exec_textured_rect()
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    i32 x = gpu_vertex_x(b[1]);
    i32 y = gpu_vertex_y(b[1]);
    Texture tex{};
    decode_clut(b[2], &tex);
    tex.page = rect_page(g);
    int u, v;
    uv_of(b[2], &u, &v);
    // These fields wrap where the flat rectangle clamps: a width of 1024 becomes 0 here, and the
    // rectangle is dropped.
    const i32 w = i32(b[3] & 0x3FF), h = i32((b[3] >> 16) & 0x1FF);
    i32 w2 = w;
    // The test for an empty width matters because squash_width would turn 0 into 1 and make the
    // rectangle appear. Of the three placements below, at most one is applied.
    if (w > 0 && gpu_ws_squash_active()) {
        i32 anchor = 0;
        // The automatic transform works on copies, and the real position and width change only
        // when it reports success.
        i32 tx = x, tw = w;
        if (g_ws_hooks.tagged_anchor(&anchor)) {
            x = squash_toward(x, anchor);
            w2 = squash_width(w);
        } else if (g_ws_hooks.auto_ui_transform_rect(&tx, y, &tw, h)) {
            x = tx;
            w2 = tw;
        } else if (g_ws.hud_sprt) {
            int base = 0, half = 0;
            i32 screen = 0;
            if (g_ws_hooks.local_viewport_layout(&base, &half, nullptr, nullptr) && half > 0)
                screen = half;
            else {
                base = 0;
                screen = gpu_display_width_or_320();
            }
            // c is six times the element's centre measured from base, which compares it with
            // thirds of the screen without fractions. On a 320 screen with w = 40, x = 20 gives
            // 240 and anchors left, x = 140 gives 960 and anchors at 160, and x = 280 gives 1800
            // and anchors at 320.
            const i32 c = 6 * (x - base) + 3 * w;
            const i32 a = c < 2 * screen ? base : (c <= 4 * screen ? base + screen / 2 : base + screen);
            x = squash_toward(x, a);
            w2 = squash_width(w);
        }
    }
    // The shift and the area test use the drawn width w2, while w is kept as the texel count for
    // the draw.
    hud_shift_rect(&x, w2);
    if (w2 < 1 || h == 0)
        return;
    x += g.draw_offset_x;
    y += g.draw_offset_y;
    if (rect_outside(x, y, w2, h))
        return;
    draw_textured_placed(g, b[0], tex, x, y, w2, h, u, v, w);
}

namespace {

// Indexed by opcode bits 3 and 4: opcode 74 selects 8 and 7C selects 16. Index 0 belongs to the
// variable-size commands, which carry their size in a word.
constexpr i32 kFixedSizes[4] = {0, 1, 8, 16};

// Every fixed-size rectangle but the commonest tile below: the widescreen modes' squash and
// shift asked, flat ones and the textured 1 x 1.
[[gnu::noinline]] void fixed_rect_general(GpuState& g, u8 op)
{
    const u32* b = g.gp0_cmd_buf;
    const i32 size = kFixedSizes[(op >> 3) & 3];
    const bool textured = (op & 0x04) != 0;
    i32 x = gpu_vertex_x(b[1]);
    i32 y = gpu_vertex_y(b[1]);
    i32 w = size;
    if (gpu_ws_squash_active()) {
        // The hook may move the rectangle and returns its new width, with 0 meaning unchanged. A 1
        // x 1 keeps its width even when it has been moved.
        const int r = g_ws_hooks.sprt_fixed_transform(&x, y, size);
        if (r != 0 && size > 1)
            w = r;
    }
    if (w < 1)
        return;
    // Every fixed size but the textured 1x1 takes the native-wide HUD shift.
    if (!(textured && size == 1))
        hud_shift_rect(&x, w);
    x += g.draw_offset_x;
    y += g.draw_offset_y;
    // The textured 1 x 1 and the flat 16 x 16 skip the drawing-area test and go straight to the
    // renderer.
    const bool area_test = textured ? size != 1 : size != 16;
    if (area_test && rect_outside(x, y, w, size))
        return;
    if (!textured) {
        set_semi(g);
        gr_draw_flat_rect(x, y, w, size, gpu_bgr555(b[0]));
        return;
    }
    draw_fixed_textured(g, b, x, y, w, size);
}

// The commonest tile once placed, through the table's three calls.
[[gnu::noinline]] void fixed_tile_through_table(GpuState& g, i32 x, i32 y, i32 size)
{
    // Size is given both as drawn width and as texel count, so this takes the unscaled draw.
    draw_fixed_textured(g, g.gp0_cmd_buf, x, y, size, size);
}

} // namespace

void gp0_exec_fixed_rect(u8 op)
{
    GpuState& g = g_gpu;
    const u32* b = g.gp0_cmd_buf;
    const i32 size = kFixedSizes[(op >> 3) & 3];
    const bool textured = (op & 0x04) != 0;
    // The commonest sprite, a textured 8x8 or 16x16 tile with no widescreen mode that could
    // squash or shift it: decided here in one test, before any hook is asked (the general
    // path asks none either in this state), and drawn straight.
    if (textured && size != 1 && g_ws.xnum == g_ws.xden && g_ws.mode != 2) [[likely]] {
        // Equal squash factors and a mode other than 2 rule out both squash and shift, so the
        // offset can be added at once. The area test then uses the plain drawing area.
        const i32 tx = gpu_vertex_x(b[1]) + g.draw_offset_x;
        const i32 ty = gpu_vertex_y(b[1]) + g.draw_offset_y;
        if (rect_outside(tx, ty, size, size))
            return;
        // The software table takes the modulation, the blending and the draw in one call,
        // which sets what the three calls of the table would set; any other table (or a
        // copy of the software one) is called as always.
        if (g_b == &SW_BACKEND) [[likely]] {
            // The state word below reuses these two flags at their place in the command word, so
            // the build must stop if either constant moves.
            static_assert(GP0_RAW_TEXTURE == 1u << 24 && GP0_SEMI_TRANSPARENT == 1u << 25, "the tile's state word");
            Texture tex{};
            decode_clut(b[2], &tex);
            // Bits 0 to 23 are the colour, 24 the raw flag, 25 the blend flag and 26 to 27 the
            // blend mode. A command word of 0x76808080 with blend mode 1 becomes 0x06808080.
            const u32 state = (b[0] & (0xFFFFFFu | GP0_RAW_TEXTURE | GP0_SEMI_TRANSPARENT)) |
                              (g.semi_transparency & 3) << 26;
            // Both remaining arguments pack two halves: CLUT x below CLUT y, and the page below
            // the u and v bytes.
            sw_draw_textured_tile(tx, ty, size, state, u32(tex.clut_x) | u32(tex.clut_y) << 16,
                                  u32(rect_page(g)) | (b[2] & 0xFFFFu) << 16);
            return;
        }
        fixed_tile_through_table(g, tx, ty, size);
        return;
    }
    fixed_rect_general(g, op);
}

// ---- Perspective texturing switch -------------------------------------------------------

void gpu_texture_correction_set(int on)
{
    // Any nonzero value is stored as 1. The flag must be written before the rule below is run,
    // because that rule reads it.
    g_gpu.texture_correction_enabled = on != 0 ? 1 : 0;
    gpu_pgxp_rederive_enable();
}

int gpu_texture_correction_enabled()
{
    return int(g_gpu.texture_correction_enabled);
}

void gpu_pgxp_rederive_enable()
{
    // PGXP stays on as long as one of its three users needs it, so switching one off does not take
    // it from the others. The rule has to be run again after a change to any of them.
    const bool needed = g_gpu.texture_correction_enabled || g_gpu_hooks.gte_geometry_correction_enabled() ||
                        g_ws.precise_nclip_cfg;
    g_gpu_hooks.pgxp_set_enabled(needed ? 1 : 0);
}

int gpu_texture_correction_hits()
{
    // This count comes from the software renderer, separately from the slot that counts triangles
    // given weights here.
    return sw_perspective_triangle_count();
}

void gpu_texture_correction_stats(u64* calls, u64* hits, u64* disabled, u64* no_source, u64* misses)
{
    // The slots are copied in the order prepare_texture_triangle fills them, and a null pointer
    // skips its value. Reading does not reset them.
    const u64* c = g_gpu.texcorr;
    if (calls)
        *calls = c[0];
    if (hits)
        *hits = c[1];
    if (disabled)
        *disabled = c[2];
    if (no_source)
        *no_source = c[3];
    if (misses)
        *misses = c[4];
}

void gpu_arm_shaded_quad_capture()
{
    // Arming also empties the buffer, so a capture already under way starts again from the first
    // entry.
    g_gpu.sq_cap_armed = 1;
    g_gpu.sq_cap_count = 0;
}

int gpu_get_shaded_quad_capture(const ShadedQuadCapture** out)
{
    // Capture stops before the buffer is handed out, so later quads do not write into it. The
    // pointer refers to the GPU state itself, and its contents hold until the next armed capture
    // overwrites them. The count is returned even when out is null.
    g_gpu.sq_cap_armed = 0;
    if (out)
        *out = g_gpu.sq_cap_buf;
    return int(g_gpu.sq_cap_count);
}
