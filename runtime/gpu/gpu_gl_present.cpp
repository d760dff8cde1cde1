// OpenGL back end, presentation: the present operations the host frame calls once per guest
// frame, the fitting of the picture into the window, scanlines, the bezel artwork, the
// hold frame that can be shown again while the machine is paused, the present cache that
// skips frames in which nothing visible changed, and the present ring with its probe.
// Every present that shows a frame ends in the swap with overlays (gpu_gl_swap.cpp);
// frame blending (gpu_gl_interp.cpp) takes over drawing and swapping of VRAM and wide
// presents while it is active.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/host_env.h"
#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/gpu/gpu_host_hooks.h"

namespace gl {

namespace {

unsigned s_hold_tex = 0, s_hold_fbo = 0, s_bezel_tex = 0;
int s_scanline_on = 0;
float s_scanline_strength = 0.5f;

constexpr int kPresRingSize = 4096;

// How a hold frame of kind 2 is to be fitted and filtered. A window capture sets both to 0, as its
// fitting and filtering are already in the pixels.
int s_hold_force_4_3 = 0;
int s_hold_linear = 0;
// 0 shows memory frames with nearest filtering even when smoothing is asked for, 1 filters
// linearly, and 2 and 3 also pass sharp levels 1 and 2 to the shader.
int s_fmv_filter_cfg = 0;
// Source rectangle of the last remembered present, compared by the skip test of the next one. The
// values are kept as the caller passed them, before any clamping; a wide present stores its base
// in s_last_dx.
int s_last_dx = 0, s_last_dy = 0, s_last_dw = 0, s_last_dh = 0;
uint64_t s_probe_skip = 0, s_probe_swap = 0;
DiagRing<GlPresRecord, kPresRingSize> s_pres_ring;
int s_probe_on = -1;  // PSX_GL_PRESENT_PROBE, read at the first record

bool probing()
{
    if (s_probe_on < 0)
        s_probe_on = host_env_flag_starts_with_1("PSX_GL_PRESENT_PROBE") ? 1 : 0;
    return s_probe_on != 0;
}

bool covers(const WinRect& r, int dw, int dh)
{
    return r.x <= 0 && r.y <= 0 && r.x + r.w >= dw && r.y + r.h >= dh;
}

void set_filter(bool linear)
{
    const GLint f = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

// Draws texels (x, y, w, h) of a tw x th texture into a window rectangle. With the VRAM
// orientation texture row 0 is the top of the picture (VRAM, frames composed in memory)
// and scanlines apply; without it row 0 is the bottom (a capture of the window).
void present_target_quad(unsigned tex, int tw, int th, int x, int y, int w, int h, bool smooth,
                         const WinRect& target, bool vram_orientation)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(target.x, target.y, target.w, target.h);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    set_filter(smooth);
    const PresentProgram& p = g_state.present_prog;
    glUseProgram(p.id);
    glUniform1i(p.tex, 0);
    glUniform1i(p.sharp, 0);
    if (vram_orientation)
        present_set_scanline(p.scanline, float(th), float(h), float(target.h));
    else
        present_set_scanline(p.scanline, 0.0f, float(h), float(target.h));
    // The edges are pulled in by half a unit so that linear filtering does not mix in neighbours
    // outside the rectangle. With x = 0, w = 320 and tw = 1024, u runs from 0.5 / 1024 to 319.5 /
    // 1024. tw and th only have to be in the same units as the rectangle: the VRAM present passes
    // unscaled sizes for a scaled texture.
    const float u0 = (float(x) + 0.5f) / float(tw), u1 = (float(x + w) - 0.5f) / float(tw);
    const float top = (float(y) + 0.5f) / float(th), bottom = (float(y + h) - 0.5f) / float(th);
    // OpenGL counts window rows from the bottom, so a window capture has its top line in the last
    // row and needs v reversed.
    if (vram_orientation)
        glUniform4f(p.uv_rect, u0, top, u1, bottom);
    else
        glUniform4f(p.uv_rect, u0, bottom, u1, top);
    glBindVertexArray(g_state.present_vao);
    // Three vertices without a vertex buffer; a vertex array is bound all the same, since core
    // profiles refuse to draw without one.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The hold texture and its framebuffer, sized w x h.
void hold_ensure_tex(int w, int h)
{
    if (!s_hold_tex) {
        glGenTextures(1, &s_hold_tex);
        glGenFramebuffers(1, &s_hold_fbo);
        g_state.hold_tw = g_state.hold_th = 0;
    }
    if (w == g_state.hold_tw && h == g_state.hold_th)
        return;
    glBindTexture(GL_TEXTURE_2D, s_hold_tex);
    set_nearest_clamp();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, s_hold_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_hold_tex, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_state.hold_tw = w;
    g_state.hold_th = h;
}

// The frame just drawn in the window (before the overlays are added) as the hold frame.
void hold_capture_drawable()
{
    int dw = 0, dh = 0;
    if (!g_state.ctx || !g_state.win)
        return;
    drawable_size(&dw, &dh);
    if (dw <= 0 || dh <= 0)
        return;
    hold_ensure_tex(dw, dh);
    // A blit is clipped by the scissor, so one left on by earlier drawing would let only part of
    // the frame through.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_hold_fbo);
    glBlitFramebuffer(0, 0, dw, dh, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // hold_kind is 0 for no frame, 1 for an image of the whole window and 2 for a source rectangle
    // still to be fitted.
    g_state.hold_kind = 1;
    s_hold_force_4_3 = 0;
    s_hold_linear = 0;
}

// The source rectangle (VRAM or wide units) of a target as the hold frame, at the internal
// scale, to be fitted and filtered as the present it came from.
void hold_capture_native_fbo(unsigned fbo, int x, int y, int w, int h, int force_4_3, int smooth)
{
    if (!g_state.ctx || !fbo || w <= 0 || h <= 0)
        return;
    const int s = std::max(1, g_state.scale);
    // The texture is sized in target pixels: 320 x 240 at scale 2 is held as 640 x 480, and the
    // blit below copies it pixel for pixel.
    hold_ensure_tex(w * s, h * s);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_hold_fbo);
    glBlitFramebuffer(x * s, y * s, (x + w) * s, (y + h) * s, 0, 0, w * s, h * s, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_state.hold_kind = 2;
    s_hold_force_4_3 = force_4_3 != 0;
    s_hold_linear = smooth != 0;
}

// The end of every present that shows a frame: the window captured as the hold frame, the
// swap between the two latency marks, the swap counted.
void capture_and_swap()
{
    // Must come before the swap: afterwards the content of the back buffer is undefined, and the
    // overlays would have been drawn into it.
    hold_capture_drawable();
    g_gpu_host_hooks.latency_ring_mark(2);
    gl_swap_with_osd();
    g_gpu_host_hooks.latency_ring_mark(3);
    ++s_probe_swap;
}

// A present made: one forced present less, and what the cache compares the next one with.
void remember_present(int path, int x, int y, int w, int h)
{
    // A count above 0 makes the skip test fail, so that many presents go through even when nothing
    // changed; each remembered present uses up one.
    if (g_state.force_present_remaining > 0)
        --g_state.force_present_remaining;
    g_state.last_present_path = path;
    s_last_dx = x;
    s_last_dy = y;
    s_last_dw = w;
    s_last_dh = h;
}

// Tile words y0 >> 4 .. y1 >> 4: whether any of columns c0 .. c1 (all columns when c0 < 0)
// is set, or clears them.
uint64_t tile_bits(int c0, int c1)
{
    if (c0 < 0)
        return ~uint64_t(0);
    // Shifting a 64-bit value by 64 is undefined, so the full width of 64 columns is a case of its
    // own. Columns 2 to 5 give a run of 4 bits, 0xF, shifted to 0x3C.
    return (c1 - c0 == 63 ? ~uint64_t(0) : ((uint64_t(1) << (c1 - c0 + 1)) - 1)) << c0;
}

bool tiles_set(int y0, int y1, uint64_t bits)
{
    for (int r = y0 >> 4; r <= y1 >> 4; ++r)
        if (g_state.present_dirty[r] & bits)
            return true;
    return false;
}

void tiles_clear(int y0, int y1, uint64_t bits)
{
    for (int r = y0 >> 4; r <= y1 >> 4; ++r)
        g_state.present_dirty[r] &= ~bits;
}

// What a skip needs besides an unchanged picture: nothing else asks for a present (a
// pending screenshot is taken at the swap, so it needs one too).
bool nothing_else_wants_a_present()
{
    return g_state.force_present_remaining <= 0 && !g_gpu_host_hooks.host_osd_needs_present() &&
           !g_gpu_host_hooks.present_shot_pending() &&
           !g_gpu_host_hooks.psx_present_vsync_owns_cadence() && !interp_active();
}

} // namespace

void drawable_size(int* w, int* h)
{
    *w = *h = 0;
    if (g_state.win)
        SDL_GL_GetDrawableSize(g_state.win, w, h);
}

WinRect fit_picture(int dw, int dh, bool force_4_3)
{
    const int64_t num = force_4_3 ? 4 : g_state.aspect_num, den = force_4_3 ? 3 : g_state.aspect_den;
    // Full width is tried first, and full height is used when that would be too tall. A 1920 x
    // 1080 window at 4:3 gives vh = 1440, more than 1080, so vw = 1440 and the picture sits at x =
    // 240. An 800 x 800 window gives vh = 600 with 100 lines above and below. The 64-bit terms
    // keep the products from overflowing.
    int64_t vh = int64_t(dw) * den / num;
    if (vh > dh) {
        const int64_t vw = int64_t(dh) * num / den;
        return WinRect{int((dw - vw) / 2), 0, int(vw), dh};
    }
    return WinRect{0, int((dh - vh) / 2), dw, int(vh)};
}

void clear_window(int dw, int dh)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear obeys the scissor but not the viewport, so the scissor goes off to reach the whole
    // window; the viewport is set for the draws that follow.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, dw, dh);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void clear_window_around(const WinRect& fit, int dw, int dh)
{
    if (!covers(fit, dw, dh)) {
        clear_window(dw, dh);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, dw, dh);
}

void upload_bgra(const uint32_t* pixels, int w, int h, int& tex_w, int& tex_h)
{
    // tex_w and tex_h tell the size of the storage the bound texture has. They must be zeroed
    // whenever the texture is replaced, or the update would go into storage that was not
    // allocated.
    if (w == tex_w && h == tex_h) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    tex_w = w;
    tex_h = h;
}

void present_whole_texture()
{
    const PresentProgram& p = g_state.present_prog;
    glUseProgram(p.id);
    glUniform1i(p.tex, 0);
    glUniform1i(p.sharp, 0);
    present_set_scanline(p.scanline, 0.0f, 0.0f, 0.0f);
    glUniform4f(p.uv_rect, 0.0f, 0.0f, 1.0f, 1.0f);
    glBindVertexArray(g_state.present_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
}

void present_bezel_around(const WinRect& fit, int dw, int dh)
{
    if (!s_bezel_tex || covers(fit, dw, dh))
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, dw, dh);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_bezel_tex);
    present_whole_texture();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void present_set_scanline(const ScanlineUniforms& u, float lines, float source_h, float target_h)
{
    if (u.on < 0)
        return;
    // The switch is written on this path too, because a program keeps its uniforms from one draw
    // to the next. Zero heights also end here, before the division below.
    if (!s_scanline_on || lines <= 0.0f || source_h <= 0.0f || target_h <= 0.0f) {
        glUniform1i(u.on, 0);
        return;
    }
    glUniform1i(u.on, 1);
    glUniform1f(u.strength, s_scanline_strength);
    glUniform1f(u.lines, lines);
    // Window pixels per source line: 240 lines shown 960 pixels high give 4.
    glUniform1f(u.scale, target_h / source_h);
}

void pres_record(int path, int sx, int sy, int sw, int sh, const WinRect& target)
{
    GlPresRecord& r = *s_pres_ring.next();
    // The slot may still hold an older record of the ring; clearing it keeps source_valid and the
    // probe colours at their defaults when probing is off.
    r = GlPresRecord{};
    r.frame = uint32_t(s_frame_count);
    r.ticks = SDL_GetTicks();
    r.path = uint8_t(path);
    r.src_x = int16_t(sx);
    r.src_y = int16_t(sy);
    r.src_w = int16_t(sw);
    r.src_h = int16_t(sh);
    r.dst_x = int16_t(target.x);
    r.dst_y = int16_t(target.y);
    r.dst_w = int16_t(target.w);
    r.dst_h = int16_t(target.h);
    if (probing()) {
        r.gl_error = int16_t(glGetError());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The centre pixel of the picture is read back from the window, which is why a record has
        // to be made before the swap. Reading makes the CPU wait for the card, a cost paid only
        // while probing.
        if (target.w >= 1 && target.h >= 1) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadPixels(target.x + target.w / 2, target.y + target.h / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE,
                         r.window_rgb);
        }
        if (path == GL_PRES_VRAM && sw > 0 && sh > 0 && g_state.hr_fbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, g_state.hr_fbo);
            const int s = g_state.scale;
            glReadPixels(s * (sx + sw / 2), s * (sy + sh / 2), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, r.source_rgb);
            r.source_valid = 1;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    s_pres_ring.commit();
}

// Only zeroes the names; deleting the context frees the objects. The sizes must go with them, or
// upload_bgra and hold_ensure_tex would take storage of the old context as still present.
void forget_present_objects()
{
    g_state.present_tex = g_state.present_vao = 0;
    g_state.present_w = g_state.present_h = 0;
    s_hold_tex = s_hold_fbo = 0;
    g_state.hold_tw = g_state.hold_th = 0;
    g_state.hold_kind = 0;
    s_bezel_tex = 0;
}

// ---------------------------------------------------------------------------------------
// Present operations

void present_vram(int x, int y, int w, int h, int smooth, int force_4_3)
{
    if (!g_state.ctx || !g_state.raster_ok)
        return;
    flush_batches();
    flush_pending_uploads();
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w - 1, kGpuVramWidth - 1), y1 = std::min(y + h - 1, kGpuVramHeight - 1);
    const bool empty = x0 > x1 || y0 > y1;
    const uint64_t bits = empty ? 0 : tile_bits(x0 >> 4, x1 >> 4);
    const bool same = g_state.last_present_path == GL_PRES_VRAM && s_last_dx == x && s_last_dy == y &&
                      s_last_dw == w && s_last_dh == h;
    // A skip needs the same call as last time, no dirty tile under it and no other request. It
    // leaves out remember_present, so what the next call is compared with stays as it is.
    if (same && (empty || !tiles_set(y0, y1, bits)) && nothing_else_wants_a_present()) {
        ++s_probe_skip;
        gl_perf_present_enter();
        return;
    }

    gl_perf_present_enter();
    int dw, dh;
    drawable_size(&dw, &dh);
    const WinRect fit = fit_picture(dw, dh, force_4_3 != 0);
    clear_window_around(fit, dw, dh);
    // While blending is active the frame is handed over as a capture. The hold frame is then taken
    // straight from the VRAM target, since capture_and_swap, which would copy the window, is not
    // reached.
    if (interp_active() && g_state.hr_fbo && w > 0 && h > 0) {
        interp_capture(g_state.hr_fbo, x, y, w, h, smooth, force_4_3, GL_PRES_VRAM);
        hold_capture_native_fbo(g_state.hr_fbo, x, y, w, h, force_4_3, smooth);
        interp_present_source_interval();
    } else {
        present_bezel_around(fit, dw, dh);
        present_target_quad(g_state.hr_tex, kGpuVramWidth, kGpuVramHeight, x, y, w, h, smooth != 0, fit, true);
        pres_record(GL_PRES_VRAM, x, y, w, h, fit);
        capture_and_swap();
        coh_record(kCohPresent, x, y, x + w - 1, y + h - 1);
    }
    // Tiles are cleared only after the frame has been shown or captured, and only those under it,
    // so changes outside stay marked.
    if (!empty)
        tiles_clear(y0, y1, bits);
    remember_present(GL_PRES_VRAM, x, y, w, h);
}

// Returns 0 when there is no wide picture for this base, so the caller can tell that nothing was
// shown; a skipped, unchanged frame counts as shown and returns 1.
int present_wide_fbo(int base, int y, int h, int smooth)
{
    if (!g_state.ctx || !g_state.raster_ok || g_state.wide_w <= 0)
        return 0;
    const int slot = wide_slot_of(base);
    if (slot < 0)
        return 0;
    const unsigned fbo = g_state.wide_fbo[slot];
    flush_batches();
    flush_pending_uploads();
    const int y0 = std::max(y, 0), y1 = std::min(y + h - 1, kGpuVramHeight - 1);
    const bool same = g_state.last_present_path == GL_PRES_WIDE && s_last_dx == base && s_last_dy == y &&
                      s_last_dw == g_state.wide_w && s_last_dh == h;
    if (same && (y0 > y1 || !tiles_set(y0, y1, tile_bits(-1, 0))) && nothing_else_wants_a_present()) {
        ++s_probe_skip;
        gl_perf_present_enter();
        return 1;
    }

    gl_perf_present_enter();
    int dw, dh;
    drawable_size(&dw, &dh);
    const WinRect fit = fit_picture(dw, dh, false);
    wide_blit_center(fbo, base);
    clear_window_around(fit, dw, dh);
    const int wide_w = g_state.wide_w;
    if (interp_active() && wide_w > 0 && h > 0) {
        interp_capture(fbo, 0, y, wide_w, h, smooth, 0, GL_PRES_WIDE);
        hold_capture_native_fbo(fbo, 0, y, wide_w, h, 0, smooth);
        interp_present_source_interval();
    } else {
        present_target_quad(g_state.wide_tex[slot], wide_w, kGpuVramHeight, 0, y, wide_w, h, smooth != 0, fit,
                            true);
        pres_record(GL_PRES_WIDE, base, y, wide_w, h, fit);
        capture_and_swap();
        coh_record(kCohPresent, 0, y, wide_w - 1, y + h - 1);
    }
    if (y0 <= y1)
        tiles_clear(y0, y1, tile_bits(-1, 0));
    remember_present(GL_PRES_WIDE, base, y, wide_w, h);
    return 1;
}

// Has no skip test: each call made with a context ends in a swap. Null pixels or an empty size
// show the cleared window.
void present_cpu(const uint32_t* pixels, int w, int h, int smooth, int force_4_3, int /*content_width*/)
{
    if (!g_state.ctx)
        return;
    interp_cancel();
    int dw, dh;
    drawable_size(&dw, &dh);
    clear_window(dw, dh);

    WinRect target = fit_picture(dw, dh, force_4_3 != 0);
    // A picture shorter than a frame keeps its height in proportion to 240 lines, centred.
    if (h >= 1 && h <= 191) {
        // A 160-line picture in a 1080-pixel fit becomes 160 * 1080 / 240 = 720 pixels high and
        // moves down by (1080 - 720) / 2 = 180. At least one pixel is kept for tiny windows.
        const int full = target.h;
        target.h = std::max(1, int(int64_t(h) * full / 240));
        target.y += (full - target.h) / 2;
    }
    const bool linear = smooth && s_fmv_filter_cfg >= 1;
    const int sharp = (smooth && s_fmv_filter_cfg - 1 >= 1) ? s_fmv_filter_cfg - 1 : 0;

    if (pixels && w > 0 && h > 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g_state.present_tex);
        upload_bgra(pixels, w, h, g_state.present_w, g_state.present_h);
        set_filter(linear);
        glViewport(target.x, target.y, target.w, target.h);
        const PresentProgram& p = g_state.present_prog;
        glUseProgram(p.id);
        glUniform1i(p.tex, 0);
        if (p.sharp >= 0) {
            if (sharp > 0) {
                glUniform1i(p.sharp, sharp);
                glUniform2f(p.tex_size, float(w), float(h));
                glUniform2f(p.sharp_scale, float(target.w) / float(w), float(target.h) / float(h));
            } else {
                glUniform1i(p.sharp, 0);
            }
        }
        present_set_scanline(p.scanline, float(h), float(h), float(target.h));
        glUniform4f(p.uv_rect, 0.5f / float(w), 0.5f / float(h), 1.0f - 0.5f / float(w), 1.0f - 0.5f / float(h));
        glBindVertexArray(g_state.present_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    pres_record(GL_PRES_CPU, 0, 0, w, h, target);
    capture_and_swap();
    remember_present(GL_PRES_CPU, 0, 0, 0, 0);
}

void present_blank()
{
    if (!g_state.ctx)
        return;
    interp_cancel();
    int dw, dh;
    drawable_size(&dw, &dh);
    clear_window(dw, dh);
    pres_record(GL_PRES_BLANK, 0, 0, 0, 0, WinRect{0, 0, dw, dh});
    capture_and_swap();
    remember_present(GL_PRES_BLANK, 0, 0, 0, 0);
}

// Returns 0 without touching the window when there is nothing to show. drawable_size gives 0 x 0
// without a window, so it can be called before the tests.
int present_hold_last()
{
    int dw, dh;
    drawable_size(&dw, &dh);
    if (!g_state.ctx || !g_state.win || g_state.hold_kind == 0 || !s_hold_tex || dw <= 0 || dh <= 0)
        return 0;
    clear_window(dw, dh);
    const int tw = g_state.hold_tw, th = g_state.hold_th;
    if (g_state.hold_kind == 1) {
        // A window image keeps its own aspect.
        WinRect target{0, 0, dw, dh};
        // Aspects are compared by cross products, which avoids rounding. An image of 1440 x 1080
        // in a 1920 x 1080 window has lhs < rhs, gets width 1440 and is centred at x = 240; equal
        // products fill the window.
        const int64_t lhs = int64_t(tw) * dh, rhs = int64_t(th) * dw;
        if (lhs < rhs) {
            target.w = std::max<int>(1, int(int64_t(tw) * dh / th));
            target.x = (dw - target.w) / 2;
        } else if (lhs > rhs) {
            target.h = std::max<int>(1, int(int64_t(th) * dw / tw));
            target.y = (dh - target.h) / 2;
        }
        present_target_quad(s_hold_tex, tw, th, 0, 0, tw, th, false, target, false);
    } else {
        const WinRect fit = fit_picture(dw, dh, s_hold_force_4_3 != 0);
        present_target_quad(s_hold_tex, tw, th, 0, 0, tw, th, s_hold_linear != 0, fit, true);
        // Shown once, the window image is held from now on.
        hold_capture_drawable();
    }
    // Swaps here and not through capture_and_swap, which would capture the window again. An image
    // of kind 1 shown several times, in a resized window for example, is thus always scaled from
    // the first capture and not from its own copy.
    g_gpu_host_hooks.latency_ring_mark(2);
    gl_swap_with_osd();
    g_gpu_host_hooks.latency_ring_mark(3);
    ++s_probe_swap;
    return 1;
}

int set_bezel(const uint8_t* rgba, int w, int h)
{
    if (s_bezel_tex && g_state.ctx)
        glDeleteTextures(1, &s_bezel_tex);
    s_bezel_tex = 0;
    if (!rgba || w <= 0 || h <= 0)
        return 1;
    if (!g_state.ctx || !g_state.raster_ok)
        return 0;
    glGenTextures(1, &s_bezel_tex);
    if (!s_bezel_tex)
        return 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_bezel_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    set_filter(true);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    return 1;
}

void set_swap_interval(int interval)
{
    // Stored even without a context, since init_context applies it when one is created.
    g_state.swap_interval = interval;
    if (!g_state.ctx)
        return;
    // SDL takes a negative interval as adaptive sync, which drivers may refuse. Plain sync is used
    // then, and the stored value follows so that it tells what was asked for last.
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval < 0) {
        SDL_GL_SetSwapInterval(1);
        g_state.swap_interval = 1;
    }
}

} // namespace gl

using namespace gl;

void gl_renderer_present_vram(int x, int y, int w, int h, int smooth, int force_4_3)
{
    present_vram(x, y, w, h, smooth, force_4_3);
}

int gl_renderer_present_wide_fbo(int base, int y, int h, int smooth)
{
    return present_wide_fbo(base, y, h, smooth);
}

void gl_renderer_present(const uint32_t* pixels, int w, int h, int smooth, int force_4_3, int content_width)
{
    present_cpu(pixels, w, h, smooth, force_4_3, content_width);
}

void gl_renderer_present_blank()
{
    present_blank();
}

int gl_renderer_present_hold_last()
{
    return present_hold_last();
}

void gl_renderer_invalidate_present()
{
    reset_present_state();
    interp_cancel();
}

// ---------------------------------------------------------------------------------------
// Settings


int gl_renderer_set_bezel(const uint8_t* rgba, int w, int h)
{
    return set_bezel(rgba, w, h);
}

int gl_renderer_has_bezel()
{
    return s_bezel_tex != 0;
}

void gl_renderer_set_scanlines(int on, float strength)
{
    s_scanline_on = on != 0;
    s_scanline_strength = std::clamp(strength, 0.0f, 1.0f);
}

int gl_renderer_get_scanlines(float* strength)
{
    if (strength)
        *strength = s_scanline_strength;
    return s_scanline_on;
}

void gl_renderer_set_display_aspect(int num, int den)
{
    // A ratio with a zero or negative term becomes 4:3, which also keeps fit_picture from dividing
    // by zero.
    if (num > 0 && den > 0) {
        g_state.aspect_num = num;
        g_state.aspect_den = den;
    } else {
        g_state.aspect_num = 4;
        g_state.aspect_den = 3;
    }
}

void gl_renderer_set_fmv_filter(int filter)
{
    if (filter >= 0 && filter <= 3)
        s_fmv_filter_cfg = filter;
}


void gl_renderer_set_swap_interval(int interval)
{
    set_swap_interval(interval);
}

// ---------------------------------------------------------------------------------------
// Probe and ring

void gl_renderer_present_probe_reset()
{
    s_probe_skip = s_probe_swap = 0;
    g_state.probe_dirty_marks = 0;
}

// Counters are read and then restarted, so a call reports what happened since the last take or
// reset. A null pointer leaves out a value, but its counter restarts all the same; the forced
// count is only reported, not reset.
void gl_renderer_present_probe_take(uint64_t* skipped, uint64_t* swapped, uint64_t* dirty_marks, int* forced_left)
{
    if (skipped)
        *skipped = s_probe_skip;
    if (swapped)
        *swapped = s_probe_swap;
    if (dirty_marks)
        *dirty_marks = g_state.probe_dirty_marks;
    if (forced_left)
        *forced_left = g_state.force_present_remaining;
    s_probe_skip = s_probe_swap = 0;
    g_state.probe_dirty_marks = 0;
}

uint64_t gl_renderer_pres_total()
{
    return s_pres_ring.sequence();
}

int gl_renderer_pres_get(uint64_t n, GlPresRecord* out)
{
    const GlPresRecord* r = s_pres_ring.at(n);
    if (!out || !r)
        return 0;
    *out = *r;
    return 1;
}
