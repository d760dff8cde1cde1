// OpenGL back end, wide targets: in native-wide mode what the game draws left and right of
// the displayed rectangle survives in an off-screen target per display buffer. A target is
// W native pixels by 512 rows (times the internal scale S); the display buffer's columns
// [base, base + W - 2M) appear at wide columns [M, W - M), so wide column x shows VRAM
// column x + base - M. Texel row r holds VRAM row r / S, VRAM row 0 at GL row 0.
//
// The VRAM target is drawn exactly as without widescreen; while a wide target is current
// every batch is drawn a second time into it (gpu_gl_batches.cpp). At most four targets
// exist, one per base, made on first use and kept until the width changes; there is no
// eviction.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_gl_renderer.h"

namespace gl {

namespace {

int s_wide_base[kWideSlots] = {-1, -1, -1, -1};
unsigned s_wide_rb[kWideSlots] = {};
uint64_t s_cw_wide_cfgs = 0, s_cw_wide_sets = 0, s_cw_wide_clears = 0;
double s_cw_wide_ms = 0.0;

// Time spent in the wide operations, in milliseconds.
class WideTimer {
public:
    WideTimer() : start_(SDL_GetPerformanceCounter()) {}
    ~WideTimer()
    {
        s_cw_wide_ms += double(SDL_GetPerformanceCounter() - start_) * 1000.0 /
                        double(SDL_GetPerformanceFrequency());
    }

private:
    uint64_t start_;
};

// The largest target the driver can make (textures and renderbuffers alike).
int max_target_size()
{
    GLint tex = 0, rb = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &tex);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &rb);
    return std::min(tex, rb);
}

void delete_slot(int i)
{
    if (g_state.wide_fbo[i])
        glDeleteFramebuffers(1, &g_state.wide_fbo[i]);
    if (g_state.wide_tex[i])
        glDeleteTextures(1, &g_state.wide_tex[i]);
    if (s_wide_rb[i])
        glDeleteRenderbuffers(1, &s_wide_rb[i]);
    g_state.wide_fbo[i] = g_state.wide_tex[i] = s_wide_rb[i] = 0;
    s_wide_base[i] = -1;
}

// Builds the target of slot i; false (slot left free) when it cannot be made.
bool create_slot(int i, int base)
{
    const int w = g_state.wide_w * g_state.scale, h = kGpuVramHeight * g_state.scale;
    // Beyond the driver's limit the texture could not be made at all.
    if (w > max_target_size())
        return false;
    ++g_state.cw_fbo_creates;
    g_state.wide_tex[i] = make_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
    glGenRenderbuffers(1, &s_wide_rb[i]);
    glBindRenderbuffer(GL_RENDERBUFFER, s_wide_rb[i]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!make_fbo(&g_state.wide_fbo[i], g_state.wide_tex[i], s_wide_rb[i])) {
        delete_slot(i);
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.wide_fbo[i]);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s_wide_base[i] = base;
    return true;
}

// A 15-bit colour as the clear colour of a target (alpha and the stencil value carry
// bit 15).
void set_clear_colour(uint16_t color)
{
    glClearColor(float(color & 31) / 31.0f, float((color >> 5) & 31) / 31.0f,
                 float((color >> 10) & 31) / 31.0f, (color & 0x8000) ? 1.0f : 0.0f);
    glStencilMask(0xFF);
    glClearStencil((color & 0x8000) ? 1 : 0);
}

// Texel rows [first, end) of VRAM rows y .. y + h - 1, inside the target.
bool target_rows(int y, int h, int& first, int& end)
{
    const int64_t s = g_state.scale;
    first = int(std::max<int64_t>(0, int64_t(y) * s));
    end = int(std::min<int64_t>((int64_t(y) + h) * s, int64_t(kGpuVramHeight) * s));
    return first < end;
}

// Scissored clears of column ranges [x0, x1) over texel rows [first, end) of a target.
void clear_columns(unsigned fbo, const int (*cols)[2], int n, int first, int end)
{
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, g_state.wide_w * g_state.scale, kGpuVramHeight * g_state.scale);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    for (int i = 0; i < n; ++i) {
        glScissor(cols[i][0], first, cols[i][1] - cols[i][0], end - first);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The wide picture's rows [first, first + rows) as BGRA into dst, pitch bytes a row (each
// row cut to the pitch), alpha forced to 255. Pixels written, 0 when memory is short.
int read_target_rows(unsigned fbo, int first, int rows, uint32_t* dst, size_t pitch)
{
    const int width = g_state.wide_w * g_state.scale;
    std::unique_ptr<uint32_t[]> tmp(new (std::nothrow) uint32_t[size_t(width) * size_t(rows)]);
    if (!tmp)
        return 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, first, width, rows, GL_BGRA, GL_UNSIGNED_BYTE, tmp.get());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const int n = int(std::min<size_t>(size_t(width), pitch / 4));
    for (int r = 0; r < rows; ++r) {
        uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + size_t(r) * pitch);
        const uint32_t* in = tmp.get() + size_t(r) * size_t(width);
        for (int i = 0; i < n; ++i)
            out[i] = in[i] | 0xFF000000u;
    }
    return n * rows;
}

// What a read of the wide picture of base needs first: the target, and the batches, the
// pending uploads and the centre copy on the card. 0 when there is nothing to read.
unsigned prepare_read(int base)
{
    if (!g_state.raster_ok || !g_state.ctx || g_state.wide_w <= 0)
        return 0;
    const int slot = wide_slot_of(base);
    if (slot < 0)
        return 0;
    flush_batches();
    flush_pending_uploads();
    wide_blit_center(g_state.wide_fbo[slot], base);
    glFinish();
    return g_state.wide_fbo[slot];
}

} // namespace

int wide_slot_of(int base)
{
    for (int i = 0; i < kWideSlots; ++i)
        if (g_state.wide_fbo[i] && s_wide_base[i] == base)
            return i;
    return -1;
}

unsigned wide_fbo_for(int base)
{
    if (g_state.wide_w <= 0)
        return 0;
    if (const int slot = wide_slot_of(base); slot >= 0)
        return g_state.wide_fbo[slot];
    for (int i = 0; i < kWideSlots; ++i)
        if (!g_state.wide_fbo[i])
            return create_slot(i, base) ? g_state.wide_fbo[i] : 0;
    return 0;
}

void wide_free_all()
{
    for (int i = 0; i < kWideSlots; ++i)
        delete_slot(i);
    g_state.wide_cur = 0;
}

void reset_wide_state()
{
    g_state.wide_w = g_state.wide_off = 0;
    g_state.wide_cur = 0;
    g_state.wide_cur_base = 0;
    for (int i = 0; i < kWideSlots; ++i) {
        g_state.wide_fbo[i] = g_state.wide_tex[i] = s_wide_rb[i] = 0;
        s_wide_base[i] = -1;
    }
    g_state.bd_gate = 0;
    g_state.wide_suppress = 0;
}

void hr_begin(bool scissor)
{
    const int s = g_state.scale;
    glBindFramebuffer(GL_FRAMEBUFFER, g_state.hr_fbo);
    glViewport(0, 0, kGpuVramWidth * s, kGpuVramHeight * s);
    glEnable(GL_SCISSOR_TEST);
    if (scissor)
        glScissor(g_state.area_x1 * s, g_state.area_y1 * s,
                  std::max(0, g_state.area_x2 - g_state.area_x1 + 1) * s,
                  std::max(0, g_state.area_y2 - g_state.area_y1 + 1) * s);
}

void wide_target_begin(int xoff, int loc_xoff, int loc_xhalf)
{
    const int s = g_state.scale;
    if (g_state.ws_ablate != 3)
        glBindFramebuffer(GL_FRAMEBUFFER, g_state.wide_cur);
    glViewport(0, 0, s * g_state.wide_w, kGpuVramHeight * s);
    glEnable(GL_SCISSOR_TEST);
    // Only the drawing area's rows apply: the wide target keeps what lies left and right
    // of it.
    const int first = std::max(g_state.area_y1, 0), last = std::min(g_state.area_y2, kGpuVramHeight - 1);
    glScissor(0, first * s, s * g_state.wide_w, std::max(0, last - first + 1) * s);
    glUniform1f(loc_xoff, float(xoff));
    glUniform1f(loc_xhalf, float(g_state.wide_w) * 0.5f);
}

void wide_set_bd_scale(int loc_xscale, int loc_xcenter)
{
    const int inner = wide_inner_width();
    if (g_state.bd_gate == 0 || !g_ws_bd_stretch_on || g_state.wide_w <= 0 || inner <= 0) {
        glUniform1f(loc_xscale, 1.0f);
        glUniform1f(loc_xcenter, 0.0f);
        return;
    }
    float scale = g_ws_bd_stretch_pct > 0 ? float(g_ws_bd_stretch_pct) / 100.0f
                                          : float(g_state.wide_w) / float(inner);
    const float centre = float(g_state.wide_cur_base) + float(inner) * 0.5f;
    if (g_state.bd_gate == 1) {
        glUniform1f(loc_xscale, scale);
        if (scale != 1.0f)
            ++g_state.bdg_applied;
    } else {
        // A negative scale keeps the centre band and pushes what lies beyond it outward.
        if (g_ws_tex_edge_pct > 0)
            scale = float(g_ws_tex_edge_pct) / 100.0f;
        glUniform1f(loc_xscale, -scale);
        ++g_state.bdg_applied;
    }
    glUniform1f(loc_xcenter, centre);
}

void wide_blit_center(unsigned fbo, int base)
{
    const int inner = wide_inner_width();
    if (!g_state.wide_fast || g_state.wide_w <= 0 || inner <= 0 || !fbo)
        return;
    const int s = g_state.scale;
    // Display columns beyond the VRAM edge have nothing to copy.
    const int src0 = std::max(base, 0), src1 = std::min(base + inner, kGpuVramWidth);
    if (src0 >= src1)
        return;
    const int dst0 = g_state.wide_off + (src0 - base);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_state.hr_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(src0 * s, 0, src1 * s, kGpuVramHeight * s, dst0 * s, 0, (dst0 + src1 - src0) * s,
                      kGpuVramHeight * s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// ---------------------------------------------------------------------------------------
// Operations. Each draws the pending batches first: a batch still waiting would otherwise
// be drawn under the next target, its clears or its read.

void glb_wide_configure(int width, int margin)
{
    if (!g_state.raster_ok)
        return;
    ++s_cw_wide_cfgs;
    WideTimer timer;
    flush_batches();
    if (width <= 0) {
        wide_free_all();
        g_state.wide_w = g_state.wide_off = 0;
        return;
    }
    if (width != g_state.wide_w)
        wide_free_all();
    g_state.wide_w = width;
    g_state.wide_off = margin;
}

void* glb_wide_set_target(int base)
{
    if (!g_state.raster_ok) {
        g_state.wide_cur = 0;
        return nullptr;
    }
    ++s_cw_wide_sets;
    WideTimer timer;
    flush_batches();
    g_state.wide_cur = wide_fbo_for(base);
    g_state.wide_cur_base = base;
    const int slot = g_state.wide_cur ? wide_slot_of(base) : -1;
    return slot >= 0 ? &g_state.wide_fbo[slot] : nullptr;
}

void glb_wide_disable_target()
{
    flush_batches();
    g_state.wide_cur = 0;
}

namespace {

// What both clears do first: the count, the batches drawn, the target of base (made when
// it has none) and its texel rows; 0 when there is nothing to clear.
unsigned begin_wide_clear(int base, int y, int h, int& first, int& end)
{
    ++s_cw_wide_clears;
    flush_batches();
    const unsigned fbo = wide_fbo_for(base);
    return fbo && target_rows(y, h, first, end) ? fbo : 0;
}

} // namespace

void glb_wide_clear(int base, int y, int h, uint16_t color)
{
    if (!g_state.raster_ok || g_state.ws_ablate == 1)
        return;
    WideTimer timer;
    int first, end;
    const unsigned fbo = begin_wide_clear(base, y, h, first, end);
    if (!fbo)
        return;
    set_clear_colour(color);
    const int cols[1][2] = {{0, g_state.wide_w * g_state.scale}};
    clear_columns(fbo, cols, 1, first, end);
}

void glb_wide_clear_margins(int base, int y, int h, uint16_t color, int sides)
{
    if (!g_state.raster_ok || g_state.ws_ablate == 1 || g_state.wide_off <= 0)
        return;
    WideTimer timer;
    int first, end;
    const unsigned fbo = begin_wide_clear(base, y, h, first, end);
    if (!fbo)
        return;
    const int width = g_state.wide_w * g_state.scale, margin = g_state.wide_off * g_state.scale;
    if (2 * margin >= width)
        return;
    int cols[2][2];
    int n = 0;
    if (sides & 1) {
        cols[n][0] = 0;
        cols[n++][1] = margin;
    }
    if (sides & 2) {
        cols[n][0] = width - margin;
        cols[n++][1] = width;
    }
    set_clear_colour(color);
    clear_columns(fbo, cols, n, first, end);
}

int glb_render_wide_display(uint32_t* dst, int pitch, int base, int y, int h)
{
    if (!dst || pitch < 4)
        return 0;
    const unsigned fbo = prepare_read(base);
    if (!fbo)
        return 0;
    const int first = std::max(0, y * g_state.scale);
    const int rows = std::min(h * g_state.scale, kGpuVramHeight * g_state.scale - first);
    if (rows <= 0)
        return 0;
    return read_target_rows(fbo, first, rows, dst, size_t(pitch));
}

int glb_wide_dump_full(uint32_t* dst, int capacity, int32_t* out_width, int32_t* out_height, int base)
{
    if (!dst || capacity <= 0)
        return 0;
    const unsigned fbo = prepare_read(base);
    if (!fbo)
        return 0;
    const int width = g_state.wide_w * g_state.scale;
    const int64_t whole = int64_t(width) * kGpuVramHeight * g_state.scale;
    const int rows = capacity < whole ? capacity / width : kGpuVramHeight * g_state.scale;
    if (rows < 1)
        return 0;
    const int n = read_target_rows(fbo, 0, rows, dst, size_t(width) * 4);
    if (n && out_width)
        *out_width = width;
    if (n && out_height)
        *out_height = rows;
    return n;
}

} // namespace gl

using namespace gl;

void gl_renderer_set_wide_fast(int on)
{
    g_state.wide_fast = on != 0;
}

int gl_renderer_get_wide_fast()
{
    return g_state.wide_fast;
}

int gl_renderer_set_ws_ablate(int mode)
{
    g_state.ws_ablate = (mode >= 0 && mode <= 3) ? mode : 0;
    return 0;
}

int gl_renderer_get_ws_ablate()
{
    return g_state.ws_ablate;
}
