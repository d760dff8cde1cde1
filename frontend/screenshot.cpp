/*
 * Carries one screenshot request from the thread that asks to the presenter and reports the
 * outcome back. The path and its pending flag change together under one mutex, while the outcome
 * sits in two atomics that can be polled without the lock. On the SDL side a taken request always
 * ends in present_shot_done, even when reading or writing the picture failed, so a requester
 * waiting on the count still sees it move.
 */
#include "frontend/screenshot.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "frontend/runtime_paths.h"
#include "runtime/platform/log.h"
#include "runtime/platform/png_writer.h"

namespace {

std::mutex s_present_shot_mtx;
int s_present_shot_pending = 0;
char s_present_shot_path[512] = {};
std::atomic<int> s_present_shot_ok{0};
std::atomic<uint32_t> s_present_shot_seq{0};

// The picture of the renderer's viewport as packed RGB rows; 0 when it cannot be read.
int read_viewport_rgb(SDL_Renderer* renderer, uint8_t*& rgb, int& width, int& height)
{
    int w_out = 0, h_out = 0;
    if (SDL_GetRendererOutputSize(renderer, &w_out, &h_out) != 0 || w_out <= 0 || h_out <= 0)
        return 0;
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer, &viewport);
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(renderer, &sx, &sy);
    // The viewport size is in scaled units: 320 x 240 at scale 2 gives 640 x 480 output pixels. A
    // result below 1 or above the output size becomes the output size, so the buffer allocated for
    // the whole output can hold it.
    width = int(float(viewport.w) * sx);
    height = int(float(viewport.h) * sy);
    if (width < 1 || width > w_out)
        width = w_out;
    if (height < 1 || height > h_out)
        height = h_out;
    rgb = new (std::nothrow) uint8_t[size_t(w_out) * size_t(h_out) * 3];
    if (rgb == nullptr)
        return 0;
    // Rows are width * 3 bytes with no padding. On failure the buffer stays in rgb, and the caller
    // frees it.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb, width * 3) != 0)
        return 0;
    return 1;
}

} // namespace

int present_shot_request(const char* path)
{
    if (path == nullptr || path[0] == '\0' || g_headless)
        return 0;
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    std::snprintf(s_present_shot_path, sizeof s_present_shot_path, "%s", path);
    s_present_shot_pending = 1;
    return 1;
}

int present_shot_take(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    if (!s_present_shot_pending)
        return 0;
    std::snprintf(buffer, size_t(size), "%s", s_present_shot_path);
    // Cleared under the same lock as the copy, so a request made afterwards stays pending for a
    // later frame.
    s_present_shot_pending = 0;
    return 1;
}

int present_shot_pending()
{
    std::lock_guard<std::mutex> lock(s_present_shot_mtx);
    return s_present_shot_pending;
}

void present_shot_done(int ok)
{
    // The result is stored before the count advances; in the other order a poller could see the
    // new count with the previous shot's result.
    s_present_shot_ok.store(ok != 0 ? 1 : 0);
    s_present_shot_seq.fetch_add(1);
}

uint32_t present_shot_seq()
{
    return s_present_shot_seq.load();
}

int present_shot_ok()
{
    return s_present_shot_ok.load();
}

int present_shot_capture_sdl(SDL_Renderer* renderer)
{
    char path[512];
    if (!present_shot_take(path, sizeof path))
        return 0;
    uint8_t* rgb = nullptr;
    int width = 0, height = 0;
    int ok = 0;
    if (renderer != nullptr && read_viewport_rgb(renderer, rgb, width, height)) {
        std::string error;
        ok = png_write_rgb(path, rgb, uint32_t(width), uint32_t(height), &error, HostLinks::replace) ? 1 : 0;
        if (!ok)
            psx_log_error("screenshot not written: %s", error.c_str());
    }
    delete[] rgb;
    present_shot_done(ok);
    return 1;
}
