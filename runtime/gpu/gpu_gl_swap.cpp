// OpenGL back end, the end of every present: the on-screen overlay images drawn over the
// finished frame (the message and status text and the volume bar of the on-screen display,
// the rewind browser, the savestate menu), a pending screenshot of the window written as a
// PNG file, and the swap.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "runtime/platform/log.h"
#include "runtime/platform/png_writer.h"
#include "runtime/gpu/gl_render_services.h"
#include "runtime/gpu/gpu_gl_api.h"
#include "runtime/gpu/gpu_gl_internal.h"
#include "runtime/gpu/gpu_host_hooks.h"

namespace gl {

namespace {

constexpr int kShotPathBytes = 512;

// The window's back buffer as RGB rows, top row first, written to path as a PNG. Every
// buffer is made before the file is touched, and the file is replaced whole.
bool write_screenshot(const char* path)
{
    int w = 0, h = 0;
    drawable_size(&w, &h);
    if (w <= 0 || h <= 0)
        return false;
    const size_t row = size_t(w) * 3;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[row * size_t(h)]);
    std::unique_ptr<uint8_t[]> swap(new (std::nothrow) uint8_t[row]);
    if (!pixels || !swap)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.get());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL reads the bottom row first.
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels.get() + size_t(top) * row;
        uint8_t* b = pixels.get() + size_t(bottom) * row;
        std::memcpy(swap.get(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.get(), row);
    }
    std::string error;
    // The debug server names the file, in its output folder: a link there is not followed.
    if (!png_write_rgb(path, pixels.get(), uint32_t(w), uint32_t(h), &error, HostLinks::replace)) {
        psx_log_error("screenshot not written: %s", error.c_str());
        return false;
    }
    return true;
}

void draw_overlays(int W, int H)
{
    // Overlays keep their size on screens up to 480 lines and grow by whole steps above.
    const int k = H < 480 ? 1 : H > 4319 ? 8 : H / 480;
    const int m = 8 * k;
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    if (g_gpu_host_hooks.host_osd_image(&pixels, &w, &h))
        gl_draw_osd_image(pixels, w, h, k * w, k * h, m, m, W, H);
    if (g_gpu_host_hooks.host_osd_volume_image(&pixels, &w, &h)) {
        const int x = k * w + m >= W ? m : W - k * w - m;
        const int y = H <= k * h ? m : (H - k * h) / 2;
        gl_draw_osd_image(pixels, w, h, k * w, k * h, x, y, W, H);
    }
    if (g_gpu_host_hooks.psx_rewind_overlay_image(&pixels, &w, &h) && w > 0 && h > 0) {
        // The browser rises from the bottom edge as it slides in.
        const uint64_t tall = uint64_t(uint32_t(H)) * uint32_t(h);
        const int strip = tall < 3840 ? h : int(tall / 480);
        const int y = H - int(float(strip) * g_gpu_host_hooks.psx_rewind_slide() + 0.5f);
        gl_draw_osd_image(pixels, w, h, W, strip, 0, y, W, H);
    }
    if (g_gpu_host_hooks.psx_savestate_menu_overlay_image(&pixels, &w, &h))
        gl_draw_osd_image(pixels, w, h, W, H, 0, 0, W, H);
}

} // namespace

void gl_draw_osd_image(const uint32_t* pixels, int image_w, int image_h, int target_w, int target_h,
                       int target_x, int target_y, int window_w, int window_h)
{
    if (!pixels || image_w <= 0 || image_h <= 0 || target_w <= 0 || target_h <= 0 || window_w <= 0 ||
        window_h <= 0 || !g_state.present_prog.id)
        return;
    glActiveTexture(GL_TEXTURE0);
    if (!g_state.osd_tex) {
        glGenTextures(1, &g_state.osd_tex);
        glBindTexture(GL_TEXTURE_2D, g_state.osd_tex);
        set_nearest_clamp();
        g_state.osd_tw = g_state.osd_th = 0;
    }
    glBindTexture(GL_TEXTURE_2D, g_state.osd_tex);
    upload_bgra(pixels, image_w, image_h, g_state.osd_tw, g_state.osd_th);
    // What reaches past the window's right or bottom edge is squeezed into what remains.
    const int vis_w = std::min(target_w, window_w - target_x);
    const int vis_h = std::min(target_h, window_h - target_y);
    if (vis_w > 0 && vis_h > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        if (glBlendEquationSeparate)
            glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glViewport(target_x, window_h - target_y - vis_h, vis_w, vis_h);
        present_whole_texture();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void gl_swap_with_osd()
{
    int W = 0, H = 0;
    if (g_state.ctx)
        drawable_size(&W, &H);
    if (g_state.present_prog.id && g_state.ctx && W >= 1 && H >= 1)
        draw_overlays(W, H);
    g_gpu_host_hooks.host_osd_present_done();
    char path[kShotPathBytes];
    if (g_gpu_host_hooks.present_shot_take(path, kShotPathBytes))
        g_gpu_host_hooks.present_shot_done(g_state.ctx && write_screenshot(path) ? 1 : 0);
    if (g_state.win)
        SDL_GL_SwapWindow(g_state.win);
}

} // namespace gl
