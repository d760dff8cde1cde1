/*
 * Compares the panel's refresh rate with the guest's and derives from the result the pacer period
 * and the swap interval. A probe stores the rate and period in globals, then apply_present_cadence
 * pushes the interval to the renderers. The interval is recomputed from those globals and the
 * video options at each query, so a changed option reaches the renderers at the next apply. The
 * SDL present objects are built on demand, and their creation uses the same interval.
 */
#include "frontend/present_cadence.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "frontend/frontend_seams.h"
#include "netplay/netplay_config.h"
#include "frontend/runtime_options.h"
#include "netplay/psx_netplay.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"

double g_host_refresh_hz = 0.0;
// -2 equals neither a real display nor SDL's -1 for a failed query, so the first probe counts as a
// display change.
int g_host_refresh_display_idx = -2;
uint64_t g_host_refresh_last_probe_ms = 0;
int g_present_vsync_disabled = 0;
int g_present_slow_count = 0;

namespace {

int sdl_display_index(SDL_Window* window)
{
    return SDL_GetWindowDisplayIndex(window);
}

int sdl_refresh_hz(int display, double* hz)
{
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return -1;
    *hz = mode.refresh_rate > 0 ? double(mode.refresh_rate) : 0.0;
    return 0;
}

uint64_t sdl_ticks()
{
    return SDL_GetTicks64();
}

constexpr double kRefreshTolerance = 0.02;   // of the guest's rate
constexpr double kRefreshChangeHz = 0.05;    // smaller changes are noise
constexpr uint64_t kProbeIntervalMs = 1000;
constexpr double kSlowPresentMs = 250.0;
constexpr int kSlowPresentsBeforeOff = 3;

double guest_hz()
{
    return g_guest_frame_period_ms > 0.0 ? 1000.0 / g_guest_frame_period_ms : 0.0;
}

// A tick of 0 is stored as 1, because 0 means "never probed" and would switch the throttle off.
void note_probe(uint64_t now)
{
    g_host_refresh_last_probe_ms = now != 0 ? now : 1;
}

// Storing a rate of 0 makes present_refresh_matches fail, so vsync gives up the cadence and the
// pacer returns to the guest's own period.
void rate_unknown(int display)
{
    g_host_refresh_display_idx = display;
    g_host_refresh_hz = 0.0;
    g_frame_period_ms = g_guest_frame_period_ms;
    psx_log_info("host refresh unknown; keeping %.2f Hz pacing", guest_hz());
    apply_present_cadence();
}

} // namespace

DisplayProbe g_display_probe = {sdl_display_index, sdl_refresh_hz, sdl_ticks};

void display_probe_use_sdl()
{
    g_display_probe = {sdl_display_index, sdl_refresh_hz, sdl_ticks};
}

void present_cadence_reset()
{
    g_host_refresh_hz = 0.0;
    g_host_refresh_display_idx = -2;
    g_host_refresh_last_probe_ms = 0;
    g_present_vsync_disabled = 0;
    g_present_slow_count = 0;
}

// With a 20 ms guest period the guest runs at 50 Hz and the tolerance is 1 Hz: a 50 Hz panel
// matches, a 60 Hz one does not.
bool present_refresh_matches(double host_hz, double guest_period_ms)
{
    if (guest_period_ms <= 0.0 || host_hz <= 0.0)
        return false;
    const double guest = 1000.0 / guest_period_ms;
    return std::fabs(host_hz - guest) <= kRefreshTolerance * guest;
}

int present_effective_swap_interval()
{
    if (g_netplay_vsync_forced_off)
        return 0;
    if (g_frame_period_ms <= 0.0 || g_video_vsync == 0)
        return 0;
    if (g_frame_interpolation || g_present_vsync_disabled || psx_netplay_active())
        return 0;
    // Compared with the guest's period, not g_frame_period_ms: after a match that one already
    // holds the panel's period and would agree with the panel by construction.
    if (!present_refresh_matches(g_host_refresh_hz, g_guest_frame_period_ms))
        return 0;
    return g_video_vsync;
}

int present_vsync_owns_cadence()
{
    return present_effective_swap_interval() != 0 ? 1 : 0;
}

// The OpenGL renderer asks this before it skips an unchanged present.
int psx_present_vsync_owns_cadence()
{
    return present_vsync_owns_cadence();
}

// The OpenGL renderer gets the configured interval itself, while SDL's renderer takes a plain on
// or off.
void apply_present_cadence()
{
    const int interval = present_effective_swap_interval();
    if (g_gl_active)
        gl_renderer_set_swap_interval(interval);
    if (sdl_renderer != nullptr)
        SDL_RenderSetVSync(sdl_renderer, interval != 0 ? 1 : 0);
    seam_latency_ring_set_present_mode(interval);
}

void refresh_host_display_cadence(int force, int no_throttle)
{
    if (sdl_window == nullptr)
        return;
    const uint64_t now = g_display_probe.ticks_ms();
    const int display = g_display_probe.display_index(sdl_window);
    const bool changed = display != g_host_refresh_display_idx;
    if (!no_throttle) {
        // A display change skips the one-second wait. A failed index query is recorded at once, so
        // repeats of the same failure count as unchanged and are throttled.
        if (changed) {
            note_probe(now);
            if (display < 0) {
                rate_unknown(display);
                return;
            }
        } else if (g_host_refresh_last_probe_ms != 0 && now - g_host_refresh_last_probe_ms < kProbeIntervalMs) {
            return;
        }
    }
    note_probe(now);
    if (display < 0) {
        // The rate is already stored as unknown, so announcing it again would just repeat the log
        // line.
        if (!changed && !(force & 1) && std::fabs(g_host_refresh_hz) <= kRefreshChangeHz)
            return;
        rate_unknown(display);
        return;
    }
    double rate = 0.0;
    // A failed query and a mode without a rate both become 0 and end in rate_unknown below.
    if (g_display_probe.refresh_hz(display, &rate) != 0 || rate <= 0.0)
        rate = 0.0;
    if (!changed && !(force & 1) && std::fabs(rate - g_host_refresh_hz) <= kRefreshChangeHz)
        return;
    g_host_refresh_display_idx = display;
    g_host_refresh_hz = rate;
    // Start from the guest's period, so a panel that no longer matches drops the period taken from
    // the previous one; a match replaces it below. A 16.6833 ms guest on a 60 Hz panel ends at
    // 16.6667 ms.
    g_frame_period_ms = g_guest_frame_period_ms;
    if (rate <= 0.0) {
        rate_unknown(display);
        return;
    }
    if (present_refresh_matches(rate, g_guest_frame_period_ms)) {
        g_frame_period_ms = 1000.0 / rate;
        psx_log_info("sync-to-host-refresh: pacing to %.1f Hz panel (%.4f ms/frame)", rate, g_frame_period_ms);
    } else {
        psx_log_info("host panel %.1f Hz does not match guest cadence; keeping %.2f Hz pacing", rate, guest_hz());
    }
    apply_present_cadence();
}

void present_cadence_report()
{
    if (present_vsync_owns_cadence())
        psx_log_info("present cadence: driver vsync (%.1f Hz panel; wall-clock cap %.4f ms/frame)", g_host_refresh_hz,
                     g_frame_period_ms);
    else if (g_frame_period_ms <= 0.0)
        psx_log_info("present cadence: uncapped (no pacer, no vsync)");
    else if (g_video_vsync == 0 || g_frame_interpolation || g_netplay_vsync_forced_off)
        psx_log_info("present cadence: wall-clock pacer (%.4f ms/frame)", g_frame_period_ms);
    else if (g_host_refresh_hz > 0.0)
        psx_log_info("present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off on %.0f Hz panel",
                     g_frame_period_ms, g_host_refresh_hz);
    else
        psx_log_info("present cadence: wall-clock pacer (%.4f ms/frame); driver vsync off (host refresh unknown)",
                     g_frame_period_ms);
}

SDL_Renderer* create_present_renderer(SDL_Window* window, bool vsync)
{
    // SDL picks the driver while creating the renderer, so the hint has to be set first.
    SDL_SetHint("SDL_RENDER_DRIVER", "opengl");
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (vsync)
        flags |= SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags);
    if (renderer == nullptr)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr)
        renderer = SDL_CreateRenderer(window, -1, 0);
    return renderer;
}

// Builds just the pieces that are still null, so a call after a partial failure resumes where the
// last one stopped.
int ensure_sw_sdl_present()
{
    if (sdl_window == nullptr)
        return -1;
    // A session presents its software picture at scale 1.
    const int s = netplay_sw_present_native_scale() ? 1 : g_video_scale > 0 ? g_video_scale : 1;
    if (sdl_renderer == nullptr) {
        sdl_renderer = create_present_renderer(sdl_window, present_effective_swap_interval() != 0);
        if (sdl_renderer == nullptr) {
            psx_log_error("netplay SW present: SDL_CreateRenderer failed: %s", SDL_GetError());
            return -1;
        }
        // Scale 2 at 16:9 gives 2 * 16 * 480 / 9 = 1706 logical columns by 960 rows. A zero
        // denominator falls back to 640 columns.
        const int w = g_video_aspect_den > 0 ? s * g_video_aspect_num * 480 / g_video_aspect_den : 0;
        g_logical_w = w > 0 ? w : 640;
        SDL_RenderSetLogicalSize(sdl_renderer, g_logical_w, s * 480);
    }
    if (sdl_texture == nullptr) {
        sdl_texture =
            SDL_CreateTexture(sdl_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s * 640, s * 576);
        if (sdl_texture == nullptr) {
            psx_log_error("netplay SW present: SDL_CreateTexture failed: %s", SDL_GetError());
            return -1;
        }
        SDL_SetTextureScaleMode(sdl_texture, g_video_aa ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    if (sdl_pixel_buf == nullptr) {
        const size_t pixels = size_t(s) * size_t(s) * 640u * 576u;
        sdl_pixel_buf = new (std::nothrow) uint32_t[pixels];
        if (sdl_pixel_buf == nullptr) {
            psx_log_error("netplay SW present: staging alloc failed");
            return -1;
        }
        // Set once the allocation has succeeded, since the code that fills the buffer takes this
        // count as its limit. Scale 2 gives 1474560 pixels.
        sdl_pixel_buf_pixels = pixels;
    }
    return 0;
}

void present_note_sdl_present_ms(double ms)
{
    if (ms <= kSlowPresentMs || g_present_vsync_disabled)
        return;
    // Slow presents add up over the run; a fast one in between does not clear the count. If SDL
    // refuses the change, the flag stays clear and the next slow present tries again.
    if (++g_present_slow_count < kSlowPresentsBeforeOff)
        return;
    if (sdl_renderer != nullptr && SDL_RenderSetVSync(sdl_renderer, 0) == 0)
        g_present_vsync_disabled = 1;
}
