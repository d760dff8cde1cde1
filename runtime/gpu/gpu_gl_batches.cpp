// OpenGL back end, drawing: triangles and rectangles collected in one untextured and one
// textured batch and drawn with as few draw calls as the PS1's ordering allows, lines
// drawn at once, PS1 semi-transparency with fixed-function (and dual-source) blending,
// PS1 mask bits with stencil bit 0 of the high-resolution target.
//
// At most one batch holds vertices at any time (adding to one flushes the other), which
// keeps the GPU's primitive order. Whatever differs between textured primitives (page,
// palette, depth, raw flag, limits, colours, weights) travels in the vertices, so only
// the blending kind, set-mask, filter, backdrop gate and texture window split a batch.
//
// While a wide target is current (native-wide mode, gpu_gl_wide.cpp) every batch and line
// is drawn a second time into it, shifted so that the display buffer's columns land
// between its margins, and backdrops are stretched there as the widescreen engine says.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/ws_hooks.h"

namespace gl {

namespace {

int s_tb_n = 0, s_tb_semi = -2, s_tb_mask = 0, s_tb_filter = 0, s_tb_gate = 0;
int s_tb_twin[4] = {};
int s_fb_n = 0, s_fb_semi = -2, s_fb_mask = -1;
uint64_t s_cw_batches = 0;
double s_cw_flush_ms = 0.0;
int s_cw_flush_depth = 0;

TexVertex s_tb[kBatchVertices];
GeoVertex s_fb[kBatchVertices];

// The x range of each batch's vertices, for the wide pass's centre test.
struct XRange {
    float lo, hi;
    void reset()
    {
        lo = 1e30f;
        hi = -1e30f;
    }
    void add(float x)
    {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
};
XRange s_tb_x = {1e30f, -1e30f}, s_fb_x = {1e30f, -1e30f};

// Inclusive texel range of a textured primitive (0-255 each).
struct TexLimits {
    int u_min, v_min, u_max, v_max;
};

// One textured triangle as the operations hand it over.
struct TexTriangle {
    int x[3], y[3];
    int u[3], v[3];
    float r[3], g[3], b[3];  // vertex colours, 0..1
    int raw;
    uint16_t clut_x, clut_y, tpage;
};

// A channel of a 15-bit colour as an 8-bit target value over 255: the target then holds
// c << 3 exactly, and packing gives c back.
inline float channel(uint16_t color, int shift)
{
    return float(((color >> shift) & 31) << 3) / 255.0f;
}

// The semi-transparency mode of a primitive drawn now, -1 when it is opaque.
inline int current_semi_mode()
{
    return g_state.semi_en ? g_state.semi_mode : -1;
}

// ---- The wide pass -------------------------------------------------------------------

// The backdrop gate of a textured primitive (or a line) spanning [min_x, max_x]: 0 none,
// 1 stretched as a backdrop, 2 stretched as a textured edge. Only asked while a wide
// surface is configured and backdrop stretching is on.
int textured_gate(float min_x, float max_x)
{
    if (g_ws_bd_phase_mode)
        return g_ws_hooks.prim_in_backdrop();
    const int inner = wide_inner_width();
    const int base = g_state.wide_cur_base, slack = g_ws_bd_phase_thresh;
    return inner > 0 && !g_ws_hooks.prim_is_tagged() && min_x >= float(base - slack) &&
                   max_x <= float(base + inner + slack)
               ? 1
               : 0;
}

bool backdrop_stretching()
{
    return g_state.wide_w > 0 && g_ws_bd_stretch_on;
}

// Whether the wide pass runs after a draw; untextured draws skip it while a full-width
// rectangle draws its own.
bool wide_pass_runs(bool untextured)
{
    return g_state.wide_cur && g_state.ws_ablate != 1 && !(untextured && g_state.wide_suppress);
}

// Fast centre mode: a draw with no stretch that lies wholly inside the display columns
// only repeats what the centre copy brings over from the VRAM target.
bool wide_pass_redundant(const XRange& x, bool no_stretch)
{
    const int inner = wide_inner_width();
    const int base = g_state.wide_cur_base;
    return g_state.wide_fast && no_stretch && inner > 0 && std::floor(x.lo) >= float(base) &&
           std::ceil(x.hi) < float(base + inner);
}

// The second draw of the program in use into the current wide target: set-up, `draw`
// unless the ablation switch withholds it, the canonical mapping back and the VRAM target
// bound again.
template <class Draw>
void wide_pass(int gate, const WideUniforms& u, Draw&& draw)
{
    g_state.bd_gate = gate;
    wide_target_begin(g_state.wide_off - g_state.wide_cur_base, u.xoff, u.xhalf);
    wide_set_bd_scale(u.xscale, u.xcenter);
    if (g_state.ws_ablate != 2)
        draw();
    restore_canonical_wide_uniforms(u);
    g_state.bd_gate = 0;
    if (g_state.ws_ablate != 3)
        glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
}

// Grows the pack region by the primitive's box and records it; sub-pixel vertices may
// reach one pixel further right and down than their integer box.
void mark_prim_dirty(const float* xs, const float* ys, int n, bool precise)
{
    float min_x = xs[0], max_x = xs[0], min_y = ys[0], max_y = ys[0];
    for (int i = 1; i < n; ++i) {
        min_x = std::min(min_x, xs[i]);
        max_x = std::max(max_x, xs[i]);
        min_y = std::min(min_y, ys[i]);
        max_y = std::max(max_y, ys[i]);
    }
    int x0 = int(std::floor(min_x)), y0 = int(std::floor(min_y));
    int x1 = int(std::floor(max_x)), y1 = int(std::floor(max_y));
    if (precise) {
        ++x1;
        ++y1;
    }
    x0 = std::max({x0, g_state.area_x1, 0});
    y0 = std::max({y0, g_state.area_y1, 0});
    x1 = std::min({x1, g_state.area_x2, kGpuVramWidth - 1});
    y1 = std::min({y1, g_state.area_y2, kGpuVramHeight - 1});
    if (x0 <= x1 && y0 <= y1)
        grow_pack_region(x0, y0, x1, y1);
    note_gpu_drawing();
    coh_record(kCohPrimitive, x0, y0, x1, y1);
    ++g_state.scene_prims;
    ++g_state.bdg_prims;
}

// The wrap rule: a range that stays inside one 256-texel span keeps its place in it, one
// that crosses a span boundary may reach every texel.
inline void wrap_limits(int& lo, int& hi)
{
    if ((lo >> 8) == (hi >> 8)) {
        lo &= 255;
        hi &= 255;
    } else {
        lo = 0;
        hi = 255;
    }
}

// Limits of one axis of a triangle from its three coordinates c (raised by one when the
// coordinate falls along its screen axis, so that the last texel is the one the PS1
// reaches from the other side).
void triangle_axis_limits(const TexTriangle& t, int* c, int& lo, int& hi)
{
    lo = std::min({c[0], c[1], c[2]});
    hi = std::max({c[0], c[1], c[2]});
    const int64_t x0 = t.x[0], y0 = t.y[0], x1 = t.x[1], y1 = t.y[1], x2 = t.x[2], y2 = t.y[2];
    const int64_t d = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
    if (d != 0) {
        const int64_t gx = c[0] * (y1 - y2) + c[1] * (y2 - y0) + c[2] * (y0 - y1);
        const int64_t gy = c[0] * (x2 - x1) + c[1] * (x0 - x2) + c[2] * (x1 - x0);
        // Only a coordinate that varies along one screen axis has a direction.
        const int64_t g = gx == 0 ? gy : gy == 0 ? gx : 0;
        int sign = g > 0 ? 1 : g < 0 ? -1 : 0;
        if (d < 0)
            sign = -sign;
        if (lo < hi) {
            if (sign > 0)
                --hi;
            else if (sign < 0)
                ++lo;
        }
        if (sign < 0)
            for (int i = 0; i < 3; ++i)
                ++c[i];
    }
    wrap_limits(lo, hi);
}

// Limits of one axis of a rectangle running from a to b; a flipped range (b < a) moves
// both ends up by one.
void rect_axis_limits(int& a, int& b, int& lo, int& hi)
{
    lo = std::min(a, b);
    hi = std::max(a, b);
    if (b > a && lo < hi)
        --hi;
    else if (b < a && lo < hi)
        ++lo;
    wrap_limits(lo, hi);
    if (b < a) {
        ++a;
        ++b;
    }
}

// Inclusive spans [a, a + n) of VRAM columns (wrapping at 1024) and rows [r0, r1].
bool span_hits_pack(int x, int n, int r0, int r1)
{
    const Rect& p = g_state.pack_dirty;
    if (r1 < p.y0 || r0 > p.y1)
        return false;
    x &= kGpuVramWidth - 1;
    const int first_end = std::min(x + n, kGpuVramWidth) - 1;
    if (x <= p.x1 && first_end >= p.x0)
        return true;
    const int rest = x + n - kGpuVramWidth;  // columns wrapped to 0
    return rest > 0 && p.x0 <= rest - 1;
}

// Whether the triangle samples anything drawn on the card since the raw texture was last
// brought up to date: its texture page and, when indexed, its palette row.
bool samples_pack_region(uint16_t tpage, uint16_t clut_x, uint16_t clut_y)
{
    if (!g_state.pack_dirty_valid)
        return false;
    const int depth = (tpage >> 7) & 3;
    const int page_x = (tpage & 15) * 64;
    const int page_y = (tpage & 16) ? 256 : 0;
    const int page_w = depth == 0 ? 64 : depth == 1 ? 128 : 256;
    if (span_hits_pack(page_x, page_w, page_y, page_y + 255))
        return true;
    if (depth >= 2)
        return false;
    const int row = clut_y & (kGpuVramHeight - 1);
    return span_hits_pack(clut_x, depth == 0 ? 16 : 256, row, row);
}

void tex_batch_draw_passes(int n, int key)
{
    const TexProgram& p = g_state.tex_prog;
    glUniform1i(p.semimode, key < 0 ? 0 : key);
    if (key == -1) {
        glDisable(GL_BLEND);
        apply_untextured_stencil(s_tb_mask, g_state.mask_check);
        glUniform1i(p.semipass, 0);
        glDrawArrays(GL_TRIANGLES, 0, n);
        if (g_state.mask_check) {
            // Texels with bit 15 wrote alpha 1: give those pixels their stencil bit too.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glStencilFunc(GL_EQUAL, 0, 1);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
            glUniform1i(p.semipass, 2);
            glDrawArrays(GL_TRIANGLES, 0, n);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        } else if (!s_tb_mask) {
            g_state.stencil_valid = 0;
        }
    } else if (key == 4) {
        glEnable(GL_BLEND);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_SRC1_ALPHA, GL_ONE, GL_ZERO);
        if (s_tb_mask) {
            glEnable(GL_STENCIL_TEST);
            glStencilMask(1);
            glStencilFunc(GL_ALWAYS, 1, 1);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        } else {
            glDisable(GL_STENCIL_TEST);
            g_state.stencil_valid = 0;
        }
        glUniform1i(p.semipass, 0);
        glDrawArrays(GL_TRIANGLES, 0, n);
    } else {
        glDisable(GL_BLEND);
        apply_untextured_stencil(s_tb_mask, g_state.mask_check);
        glUniform1i(p.semipass, 1);
        glDrawArrays(GL_TRIANGLES, 0, n);
        apply_psx_blend(key);
        apply_mask_bit_source_stencil(g_state.mask_check);
        glUniform1i(p.semipass, 2);
        glDrawArrays(GL_TRIANGLES, 0, n);
    }
}

void flush_tex_batch_for(int reason)
{
    ++g_state.batch_reason[reason];
    flush_tex_batch();
}

// Adds one textured triangle (a rectangle's half comes with its limits; a triangle
// computes its own and may use the sub-pixel vertices and perspective weights).
void gpu_textured_triangle(TexTriangle t, const TexLimits* given, bool triangle)
{
    TexLimits lim;
    if (given) {
        lim = *given;
    } else {
        triangle_axis_limits(t, t.u, lim.u_min, lim.u_max);
        triangle_axis_limits(t, t.v, lim.v_min, lim.v_max);
    }
    ++g_state.scene_prims_tex;
    flush_pending_uploads();
    if (samples_pack_region(t.tpage, t.clut_x, t.clut_y)) {
        flush_flat_batch();
        flush_tex_batch();
        if (g_state.pack_dirty_valid)
            pack_flush();
    }

    const bool precise = triangle && g_state.pc_valid;
    float xs[3], ys[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = precise ? g_state.pc_x[i] : float(t.x[i]);
        ys[i] = precise ? g_state.pc_y[i] : float(t.y[i]);
    }
    mark_prim_dirty(xs, ys, 3, precise);
    flush_flat_batch();

    const int gate = backdrop_stretching() ? textured_gate(std::min({xs[0], xs[1], xs[2]}),
                                                           std::max({xs[0], xs[1], xs[2]}))
                                           : 0;
    const int mode = current_semi_mode();
    int key;
    if (mode < 0) {
        key = -1;
        if (s_tb_n) {
            if (s_tb_semi != -1)
                flush_tex_batch_for(kReasonOpacity);
            else if (g_state.mask_set != s_tb_mask)
                flush_tex_batch_for(kReasonMaskSet);
            else if (g_state.tex_filter != s_tb_filter)
                flush_tex_batch_for(kReasonFilter);
            else if (gate != s_tb_gate)
                flush_tex_batch_for(kReasonGate);
            else if (g_state.tw_mask_x != s_tb_twin[0] || g_state.tw_mask_y != s_tb_twin[1] ||
                     g_state.tw_off_x != s_tb_twin[2] || g_state.tw_off_y != s_tb_twin[3])
                flush_tex_batch_for(kReasonWindow);
        }
        if (s_tb_n > kBatchFlushAt)
            flush_tex_batch_for(kReasonFull);
    } else {
        key = (!g_state.mask_check && mode != 2) ? 4 : mode;
        if (s_tb_n)
            flush_tex_batch_for(kReasonSemi);
    }
    if (s_tb_n == 0) {
        s_tb_semi = key;
        s_tb_mask = g_state.mask_set;
        s_tb_filter = g_state.tex_filter;
        s_tb_gate = gate;
        s_tb_twin[0] = g_state.tw_mask_x;
        s_tb_twin[1] = g_state.tw_mask_y;
        s_tb_twin[2] = g_state.tw_off_x;
        s_tb_twin[3] = g_state.tw_off_y;
    }

    const bool weighted = triangle && g_state.pq_valid;
    const float page_x = float((t.tpage & 15) * 64);
    const float page_y = (t.tpage & 16) ? 256.0f : 0.0f;
    const int depth = std::min((t.tpage >> 7) & 3, 2);
    for (int i = 0; i < 3; ++i) {
        s_tb_x.add(xs[i]);
        TexVertex& v = s_tb[s_tb_n++];
        v.x = xs[i];
        v.y = ys[i];
        v.u = float(t.u[i]);
        v.v = float(t.v[i]);
        v.r = t.r[i];
        v.g = t.g[i];
        v.b = t.b[i];
        v.a = 1.0f;
        v.page_x = page_x;
        v.page_y = page_y;
        v.clut_x = float(t.clut_x);
        v.clut_y = float(t.clut_y);
        v.depth = float(depth);
        v.raw = t.raw ? 1.0f : 0.0f;
        v.u_min = float(lim.u_min);
        v.v_min = float(lim.v_min);
        v.u_max = float(lim.u_max);
        v.v_max = float(lim.v_max);
        v.semi = mode < 0 ? 0.0f : float(mode + 1);
        v.q = weighted ? g_state.pq[i] : 0.0f;
    }
    // Each semi-transparent textured triangle is drawn by itself.
    if (mode >= 0)
        flush_tex_batch();
}

// Adds one untextured triangle with a colour per vertex.
void add_untextured(const int* x, const int* y, const uint16_t* colors, bool triangle)
{
    flush_tex_batch();
    flush_pending_uploads();
    const bool precise = triangle && g_state.pc_valid;
    float xs[3], ys[3];
    for (int i = 0; i < 3; ++i) {
        xs[i] = precise ? g_state.pc_x[i] : float(x[i]);
        ys[i] = precise ? g_state.pc_y[i] : float(y[i]);
    }
    mark_prim_dirty(xs, ys, 3, precise);
    const int mode = current_semi_mode();
    if (s_fb_n && (mode != s_fb_semi || g_state.mask_set != s_fb_mask))
        flush_flat_batch();
    if (s_fb_n > kBatchFlushAt)
        flush_flat_batch();
    s_fb_semi = mode;
    s_fb_mask = g_state.mask_set;
    const float alpha = g_state.mask_set ? 1.0f : 0.0f;
    for (int i = 0; i < 3; ++i) {
        s_fb_x.add(xs[i]);
        GeoVertex& v = s_fb[s_fb_n++];
        v.x = xs[i];
        v.y = ys[i];
        v.r = channel(colors[i], 0);
        v.g = channel(colors[i], 5);
        v.b = channel(colors[i], 10);
        v.a = alpha;
    }
}

// A triangle's sub-pixel vertices and weights describe that triangle only.
inline void triangle_done()
{
    g_state.pc_valid = 0;
    g_state.pq_valid = 0;
}

void draw_line_now(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1)
{
    flush_tex_batch();
    flush_pending_uploads();
    const float xs[2] = {float(x0), float(x1)}, ys[2] = {float(y0), float(y1)};
    mark_prim_dirty(xs, ys, 2, false);
    flush_flat_batch();

    hr_begin(true);
    apply_untextured_state(current_semi_mode(), g_state.mask_set);
    const float alpha = g_state.mask_set ? 1.0f : 0.0f;
    const GeoVertex line[2] = {
        {xs[0], ys[0], channel(c0, 0), channel(c0, 5), channel(c0, 10), alpha},
        {xs[1], ys[1], channel(c1, 0), channel(c1, 5), channel(c1, 10), alpha},
    };
    glLineWidth(float(g_state.scale));
    glUseProgram(g_state.geo_prog.id);
    glBindVertexArray(g_state.geo_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.geo_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof line, line, GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, 2);
    if (wide_pass_runs(true)) {
        XRange x = {std::min(xs[0], xs[1]), std::max(xs[0], xs[1])};
        if (!wide_pass_redundant(x, !g_ws_bd_stretch_on)) {
            int gate = 0;
            if (backdrop_stretching())
                gate = g_ws_hooks.nw_flat_backdrop_enabled() ? 1 : textured_gate(x.lo, x.hi);
            wide_pass(gate, g_state.geo_prog.wide, [] { glDrawArrays(GL_LINES, 0, 2); });
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    restore_default_state();
}

// An untextured rectangle across the whole current wide target, rows [y0, y1).
void draw_full_width_rect(int y0, int y1, uint16_t color)
{
    const int s = g_state.scale;
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.wide_cur);
    glViewport(0, 0, g_state.wide_w * s, kGpuVramHeight * s);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, g_state.wide_w * s, kGpuVramHeight * s);
    apply_untextured_state(current_semi_mode(), g_state.mask_set);
    const float r = channel(color, 0), g = channel(color, 5), b = channel(color, 10);
    const float a = g_state.mask_set ? 1.0f : 0.0f;
    const float x0 = 0.0f, x1 = float(g_state.wide_w), top = float(y0), bottom = float(y1);
    const GeoVertex quad[6] = {
        {x0, top, r, g, b, a}, {x1, top, r, g, b, a}, {x0, bottom, r, g, b, a},
        {x1, top, r, g, b, a}, {x0, bottom, r, g, b, a}, {x1, bottom, r, g, b, a},
    };
    const WideUniforms& u = g_state.geo_prog.wide;
    glUseProgram(g_state.geo_prog.id);
    glUniform1f(u.xoff, 0.0f);
    glUniform1f(u.xhalf, float(g_state.wide_w) * 0.5f);
    glBindVertexArray(g_state.geo_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.geo_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    restore_canonical_wide_uniforms(u);
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
    restore_default_state();
}

TexTriangle modulated_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2,
                               int y2, int u2, int v2, uint16_t clut_x, uint16_t clut_y,
                               uint16_t tpage)
{
    TexTriangle t{{x0, x1, x2}, {y0, y1, y2}, {u0, u1, u2}, {v0, v1, v2}, {}, {}, {}, g_state.mod_raw,
                  clut_x, clut_y, tpage};
    for (int i = 0; i < 3; ++i) {
        t.r[i] = float(g_state.mod_r) / 255.0f;
        t.g[i] = float(g_state.mod_g) / 255.0f;
        t.b[i] = float(g_state.mod_b) / 255.0f;
    }
    return t;
}

// A textured rectangle from (u0, v0) at its top-left corner to (u1, v1) at its bottom-right
// corner, as the triangles (top-left, top-right, bottom-left) and (top-right, bottom-left,
// bottom-right).
void add_textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                       uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    TexLimits lim;
    rect_axis_limits(u0, u1, lim.u_min, lim.u_max);
    rect_axis_limits(v0, v1, lim.v_min, lim.v_max);
    const int right = x + w, bottom = y + h;
    gpu_textured_triangle(modulated_triangle(x, y, u0, v0, right, y, u1, v0, x, bottom, u0, v1,
                                             clut_x, clut_y, tpage),
                          &lim, false);
    gpu_textured_triangle(modulated_triangle(right, y, u1, v0, x, bottom, u0, v1, right, bottom, u1,
                                             v1, clut_x, clut_y, tpage),
                          &lim, false);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Batches and blending

void apply_untextured_stencil(int set_mask, int check_mask)
{
    glEnable(GL_STENCIL_TEST);
    glStencilMask(1);
    if (!check_mask) {
        glStencilFunc(GL_ALWAYS, set_mask ? 1 : 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    } else {
        glStencilFunc(GL_EQUAL, 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, set_mask ? GL_INVERT : GL_KEEP);
    }
}

void apply_untextured_state(int mode, int set_mask)
{
    if (mode < 0)
        glDisable(GL_BLEND);
    else
        apply_psx_blend(mode);
    apply_untextured_stencil(set_mask, g_state.mask_check);
}

void apply_mask_bit_source_stencil(int check_mask)
{
    glEnable(GL_STENCIL_TEST);
    glStencilMask(1);
    if (check_mask) {
        glStencilFunc(GL_EQUAL, 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    } else {
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
}

void apply_psx_blend(int mode)
{
    glEnable(GL_BLEND);
    // The alpha channel is the mask bit: always the source's.
    switch (mode & 3) {
    case 0:  // B/2 + F/2
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_ONE, GL_ZERO);
        glBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
        break;
    case 1:  // B + F
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    case 2:  // B - F
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    default:  // B + F/4
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE, GL_ONE, GL_ZERO);
        glBlendColor(0.25f, 0.25f, 0.25f, 0.25f);
        break;
    }
}

void restore_default_state()
{
    glDisable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void flush_flat_batch()
{
    if (!s_fb_n)
        return;
    const int n = s_fb_n;
    const int mode = s_fb_semi;
    const int set_mask = s_fb_mask;
    const XRange x = s_fb_x;
    s_fb_n = 0;
    s_fb_x.reset();
    hr_begin(true);
    apply_untextured_state(mode, set_mask);
    glUseProgram(g_state.geo_prog.id);
    glBindVertexArray(g_state.geo_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.geo_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * GLsizeiptr(sizeof(GeoVertex)), s_fb, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, n);
    if (wide_pass_runs(true) && !wide_pass_redundant(x, !g_ws_bd_stretch_on))
        wide_pass(0, g_state.geo_prog.wide, [n] { glDrawArrays(GL_TRIANGLES, 0, n); });
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    restore_default_state();
}

void flush_tex_batch()
{
    if (!s_tb_n)
        return;
    const int n = s_tb_n;
    const int key = s_tb_semi;
    const XRange x = s_tb_x;
    s_tb_n = 0;
    s_tb_x.reset();
    ++g_state.batch_total;
    ++s_cw_batches;
    const bool outermost = s_cw_flush_depth++ == 0;
    const uint64_t start = outermost ? SDL_GetPerformanceCounter() : 0;

    hr_begin(true);
    const TexProgram& p = g_state.tex_prog;
    glUseProgram(p.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g_state.raw_tex);
    glUniform1i(p.vram, 0);
    glUniform4i(p.twin, s_tb_twin[0], s_tb_twin[1], s_tb_twin[2], s_tb_twin[3]);
    glUniform1i(p.maskset, s_tb_mask);
    glUniform1i(p.filter, s_tb_filter);
    glBindVertexArray(g_state.tex_vao);
    glBindBuffer(GL_ARRAY_BUFFER, g_state.tex_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * GLsizeiptr(sizeof(TexVertex)), s_tb, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    tex_batch_draw_passes(n, key);
    if (wide_pass_runs(false) && !wide_pass_redundant(x, s_tb_gate == 0))
        wide_pass(s_tb_gate, p.wide, [n, key] { tex_batch_draw_passes(n, key); });
    glBindTexture(GL_TEXTURE_2D, 0);
    restore_default_state();

    --s_cw_flush_depth;
    if (outermost)
        s_cw_flush_ms += double(SDL_GetPerformanceCounter() - start) * 1000.0 /
                         double(SDL_GetPerformanceFrequency());
}

void flush_batches()
{
    flush_flat_batch();
    flush_tex_batch();
}

void reset_batches()
{
    s_tb_n = 0;
    s_tb_semi = -2;
    s_tb_x.reset();
    s_fb_x.reset();
    s_fb_n = 0;
    s_fb_semi = -2;
    s_fb_mask = -1;
    g_state.stencil_valid = 1;
}

// ---------------------------------------------------------------------------------------
// Operations

void glb_set_mask_bits(int set, int check)
{
    // A batch is drawn with the mask-check state current when it is flushed, so whatever
    // was issued under the old state is drawn first.
    if ((check != 0) != (g_state.mask_check != 0))
        flush_batches();
    if (check && !g_state.mask_check) {
        flush_pending_uploads();
        if (g_state.raster_ok && !g_state.stencil_valid) {
            const int s = g_state.scale;
            rebuild_target_stencil(g_state.hr_fbo, kGpuVramWidth * s, kGpuVramHeight * s);
            for (int i = 0; i < kWideSlots; ++i)
                if (g_state.wide_fbo[i])
                    rebuild_target_stencil(g_state.wide_fbo[i], g_state.wide_w * s, kGpuVramHeight * s);
            g_state.stencil_valid = 1;
        }
    }
    g_state.mask_check = check != 0;
    g_state.mask_set = set != 0;
    sw_set_mask_bits(set, check);
}

void glb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color)
{
    if (software_draws())
        sw_draw_flat_triangle(x0, y0, x1, y1, x2, y2, color);
    if (!g_state.raster_ok) {
        triangle_done();
        return;
    }
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const uint16_t cs[3] = {color, color, color};
    add_untextured(xs, ys, cs, true);
    triangle_done();
}

void glb_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                               int y2, uint16_t c2)
{
    if (software_draws())
        sw_draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
    if (!g_state.raster_ok) {
        triangle_done();
        return;
    }
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const uint16_t cs[3] = {c0, c1, c2};
    add_untextured(xs, ys, cs, true);
    triangle_done();
}

void glb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                                int x2, int y2, int u2, int v2, uint16_t clut_x, uint16_t clut_y,
                                uint16_t tpage)
{
    if (software_draws())
        sw_draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, tpage);
    if (!g_state.raster_ok) {
        triangle_done();
        return;
    }
    gpu_textured_triangle(
        modulated_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, tpage),
        nullptr, true);
    triangle_done();
}

void glb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t rgb0, int x1,
                                       int y1, int u1, int v1, uint32_t rgb1, int x2, int y2,
                                       int u2, int v2, uint32_t rgb2, uint16_t clut_x,
                                       uint16_t clut_y, uint16_t tpage, int raw)
{
    if (software_draws())
        sw_draw_shaded_textured_triangle(x0, y0, u0, v0, rgb0, x1, y1, u1, v1, rgb1, x2, y2, u2, v2,
                                         rgb2, clut_x, clut_y, tpage, raw);
    if (!g_state.raster_ok) {
        triangle_done();
        return;
    }
    TexTriangle t{{x0, x1, x2}, {y0, y1, y2}, {u0, u1, u2}, {v0, v1, v2}, {}, {}, {}, raw,
                  clut_x, clut_y, tpage};
    const uint32_t rgb[3] = {rgb0, rgb1, rgb2};
    for (int i = 0; i < 3; ++i) {
        t.r[i] = float(rgb[i] & 255) / 255.0f;
        t.g[i] = float((rgb[i] >> 8) & 255) / 255.0f;
        t.b[i] = float((rgb[i] >> 16) & 255) / 255.0f;
    }
    gpu_textured_triangle(t, nullptr, true);
    triangle_done();
}

void glb_draw_flat_rect(int x, int y, int w, int h, uint16_t color)
{
    if (software_draws())
        sw_draw_flat_rect(x, y, w, h, color);
    if (!g_state.raster_ok || w < 1 || h < 1)
        return;
    const int right = x + w, bottom = y + h;
    const uint16_t cs[3] = {color, color, color};
    const int xa[3] = {x, right, x}, ya[3] = {y, y, bottom};
    const int xb[3] = {right, x, right}, yb[3] = {y, bottom, bottom};
    const int inner = wide_inner_width();
    const int base = g_state.wide_cur_base;
    const bool full_width = g_state.wide_cur && inner > 0 && x <= base && right - base >= inner;
    if (!full_width) {
        add_untextured(xa, ya, cs, false);
        add_untextured(xb, yb, cs, false);
        return;
    }
    // A rectangle across the whole display buffer (a background fill) covers the whole
    // wide target too. What was drawn before it goes to both targets first, in order; the
    // rectangle itself goes to the VRAM target alone and then across the wide target.
    flush_tex_batch();
    flush_flat_batch();
    g_state.wide_suppress = 1;
    add_untextured(xa, ya, cs, false);
    add_untextured(xb, yb, cs, false);
    flush_flat_batch();
    g_state.wide_suppress = 0;
    if (g_state.ws_ablate == 1)
        return;
    draw_full_width_rect(y, bottom, color);
}

void glb_draw_textured_rect(int x, int y, int w, int h, int u, int v, uint16_t clut_x,
                            uint16_t clut_y, uint16_t tpage)
{
    if (software_draws())
        sw_draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, tpage);
    if (!g_state.raster_ok || w < 1 || h < 1)
        return;
    add_textured_rect(x, y, w, h, u, v, u + w, v + h, clut_x, clut_y, tpage);
}

void glb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                   uint16_t clut_x, uint16_t clut_y, uint16_t tpage)
{
    if (software_draws())
        sw_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, tpage);
    if (!g_state.raster_ok || w < 1 || h < 1)
        return;
    add_textured_rect(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, tpage);
}

void glb_draw_line(int x0, int y0, int x1, int y1, uint16_t color)
{
    if (software_draws())
        sw_draw_line(x0, y0, x1, y1, color);
    if (!g_state.raster_ok)
        return;
    draw_line_now(x0, y0, color, x1, y1, color);
}

void glb_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1)
{
    if (software_draws())
        sw_draw_shaded_line(x0, y0, c0, x1, y1, c1);
    if (!g_state.raster_ok)
        return;
    draw_line_now(x0, y0, c0, x1, y1, c1);
}

} // namespace gl
