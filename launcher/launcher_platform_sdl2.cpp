/*
 * Opens the launcher's SDL2 window with an OpenGL 3.3 core context, works out its size and UI
 * scale, turns image files into textures and polls gamepads. launcher_platform_open() has to come
 * first: it starts SDL and loads the GL function table that the texture functions use. Pads live
 * in the shared table s_open, which launcher_input_poll() fills and prunes and the at-rest and
 * button queries read by instance id. launcher_input_shutdown() must run before
 * launcher_platform_close(), because closing may quit SDL while controllers are still open.
 */
#include "launcher/launcher_platform_sdl2.h"

#include <SDL2/SDL.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_gl.h"
#include "launcher/launcher_ng_capi.h"
#include "launcher/launcher_window.h"
#include "runtime/platform/host_env.h"

namespace {

// Taken off the usable width and height before fitting, so a shrunken window does not fill the
// whole area.
constexpr int kFitMargin = 64;
constexpr int kMinWidth = 820;
constexpr int kMinHeight = 600;
// Largest stick or trigger deflection that still counts as rest, about a quarter of SDL's 32767
// range.
constexpr int kAxisRest = 7999;

// A null controller marks a free slot. gyro is true only while the sensor has been switched on
// through this table.
struct OpenPad {
    SDL_JoystickID id;
    SDL_GameController* controller;
    bool gyro;
};
OpenPad s_open[8];

// The environment value has the form "1280x720"; one that does not parse, or has a size of zero or
// less, falls through to display 0. On false, w and h are left unset.
bool usable_bounds(int* w, int* h)
{
    const char* forced = host_env_text("REZ_FORCE_USABLE_BOUNDS");
    int fw = 0, fh = 0;
    if (forced && std::sscanf(forced, "%dx%d", &fw, &fh) == 2 && fw > 0 && fh > 0) {
        *w = fw;
        *h = fh;
        return true;
    }
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0) {
        *w = r.w;
        *h = r.h;
        return true;
    }
    return false;
}

void gyro_off(OpenPad& p)
{
    if (p.gyro && p.controller)
        SDL_GameControllerSetSensorEnabled(p.controller, SDL_SENSOR_GYRO, SDL_FALSE);
    p.gyro = false;
}

OpenPad* find_open(SDL_JoystickID id)
{
    // The controller test is needed besides the id: a cleared slot has id 0, which is also a valid
    // instance id.
    for (OpenPad& p : s_open)
        if (p.controller && p.id == id)
            return &p;
    return nullptr;
}

// Takes ownership of pixels and frees them on both paths. Without a GL table, out keeps the zeros
// its callers set.
void upload(LauncherTexture* out, uint8_t* pixels, int w, int h)
{
    const launcher_gl::Table* gl = launcher_gl::gl();
    if (!gl) {
        launcher_image_free(pixels);
        return;
    }
    using namespace launcher_gl;
    GLuint name = 0;
    gl->GenTextures(1, &name);
    gl->BindTexture(kTexture2D, name);
    // Rows are packed with no padding. The setting is not restored, so later uploads in this
    // context inherit it.
    gl->PixelStorei(kUnpackAlignment, 1);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this
    // line the texture would be incomplete and not sample properly.
    gl->TexParameteri(kTexture2D, kTextureMinFilter, kLinear);
    gl->TexParameteri(kTexture2D, kTextureMagFilter, kLinear);
    gl->TexParameteri(kTexture2D, kTextureWrapS, kClampToEdge);
    gl->TexParameteri(kTexture2D, kTextureWrapT, kClampToEdge);
    gl->TexImage2D(kTexture2D, 0, GLint(kRgba), w, h, 0, kRgba, kUnsignedByte, pixels);
    gl->BindTexture(kTexture2D, 0);
    // TexImage2D has copied the data by now, so the buffer can go.
    launcher_image_free(pixels);
    *out = {name, w, h};
}

} // namespace

// Shrinks a requested size to the usable area, keeping its proportions until a minimum steps in.
// 1600x900 on 1024x768 leaves 960x704 after the margin; the smaller ratio is 0.6, giving 960x540,
// and the height is then raised to 600. The result is 960x600.
void launcher_platform_fit_size(int rw, int rh, int aw, int ah, int* out_w, int* out_h)
{
    *out_w = rw;
    *out_h = rh;
    if (rw <= 0 || rh <= 0 || aw <= 0 || ah <= 0)
        return;
    aw -= kFitMargin;
    ah -= kFitMargin;
    // A request that already fits is returned unchanged, and so is one where the margin uses up
    // the whole area.
    if (aw <= 0 || ah <= 0 || (rw <= aw && rh <= ah))
        return;
    float s = float(aw) / float(rw);
    const float sh = float(ah) / float(rh);
    if (sh < s)
        s = sh;
    if (s >= 1.0f)
        return;
    const int sw = int(float(rw) * s);
    const int shh = int(float(rh) * s);
    // The minimum applies only if the area has room for it; otherwise the size is held to the
    // area.
    int w = (sw < kMinWidth && aw >= kMinWidth) ? kMinWidth : (aw < sw ? aw : sw);
    int h = (shh < kMinHeight && ah >= kMinHeight) ? kMinHeight : (ah < shh ? ah : shh);
    *out_w = w ? w : rw;
    *out_h = h ? h : rh;
}

float launcher_platform_scale_for(int window_w, int drawable_w, float dpi)
{
    float scale = (window_w > 0 && drawable_w > 0) ? float(drawable_w) / float(window_w) : 1.0f;
    // DPI counts only when the drawable is no larger than the window. Equal sizes at 144 dpi give
    // 1.5, and 72 dpi stays at 1.0; a drawable twice the window's width gives 2.0 whatever the
    // DPI.
    if (scale <= 1.001f && dpi > 0 && dpi / 96.0f > scale)
        scale = dpi / 96.0f;
    return scale;
}

// 0 means not forced. Values above 1 and up to 4 are taken; "1", "5" or plain text give 0.
float launcher_platform_forced_scale()
{
    const char* text = host_env_text("REZ_FORCE_SCALE");
    if (!text || !*text)
        return 0;
    const double v = std::strtod(text, nullptr);
    return v > 1.0 && v <= 4.0 ? float(v) : 0;
}

bool launcher_platform_open(LauncherPlatform* p, const char* title, int width, int height)
{
    if (!p)
        return false;
    // Clears the struct without releasing anything, so p must not hold an open window or context.
    std::memset(p, 0, sizeof *p);
    launcher_boot_timing_mark("tvx:platform_open:begin");
    SDL_SetMainReady();
    // These hints have to precede SDL_Init, since SDL reads them as its video and joystick parts
    // start.
    SDL_SetHintWithPriority("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2", SDL_HINT_NORMAL);
    SDL_SetHintWithPriority("SDL_WINDOWS_DPI_SCALING", "0", SDL_HINT_NORMAL);
    SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5", "1");
    SDL_SetHint("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
        return false;
    }
    // GL attributes affect only windows and contexts created afterwards, so they are set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    int w = width, h = height;
    int aw = 0, ah = 0;
    if (width > 0 && height > 0 && usable_bounds(&aw, &ah))
        launcher_platform_fit_size(width, height, aw, ah, &w, &h);
    // A forced scale discards the fitted size and multiplies the requested one, so the window may
    // exceed the display: 1280x720 at 1.5 becomes 1920x1080.
    if (const float forced = launcher_platform_forced_scale(); forced > 0) {
        w = int(float(width) * forced);
        h = int(float(height) * forced);
    }
    p->window = SDL_CreateWindow(title ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!p->window) {
        std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
        if (launcher_platform_quit_sdl())
            SDL_Quit();
        return false;
    }
    p->gl_context = SDL_GL_CreateContext(p->window);
    if (!p->gl_context) {
        std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
        SDL_DestroyWindow(p->window);
        p->window = nullptr;
        if (launcher_platform_quit_sdl())
            SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(p->window, p->gl_context);
    SDL_GL_SetSwapInterval(1);
    // Loading comes after the context is made current, as GL function lookup can depend on the
    // current context.
    launcher_gl::load();
    SDL_RaiseWindow(p->window);
    // Fills in sizes and scale before the first frame, since the window may not have got the size
    // asked for.
    launcher_platform_refresh_metrics(p);
    launcher_boot_timing_mark("tvx:platform_open:window+gl_ready");
    return true;
}

void launcher_platform_set_icon(LauncherPlatform* p, const char* path)
{
    if (!p || !p->window || !path || !*path)
        return;
    int w = 0, h = 0;
    uint8_t* pixels = launcher_image_load_rgba(path, &w, &h);
    if (!pixels)
        return;
    // The surface borrows the pixels and does not copy them, so they are freed only after it. The
    // masks put red in the lowest byte, which matches RGBA byte order on little-endian machines.
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(pixels, w, h, 32, w * 4, 0x000000FF, 0x0000FF00, 0x00FF0000,
                                                    0xFF000000);
    if (surface) {
        SDL_SetWindowIcon(p->window, surface);
        SDL_FreeSurface(surface);
    }
    launcher_image_free(pixels);
}

// Must be called again after a resize or a move to another display, as the stored values do not
// update themselves.
void launcher_platform_refresh_metrics(LauncherPlatform* p)
{
    if (!p || !p->window)
        return;
    SDL_GetWindowSize(p->window, &p->window_width, &p->window_height);
    SDL_GL_GetDrawableSize(p->window, &p->drawable_width, &p->drawable_height);
    float dpi = 0;
    if (p->drawable_width <= p->window_width * 1.001f) {
        float hdpi = 0;
        const int display = SDL_GetWindowDisplayIndex(p->window);
        if (SDL_GetDisplayDPI(display < 0 ? 0 : display, nullptr, &hdpi, nullptr) == 0)
            dpi = hdpi;
    }
    float scale = launcher_platform_scale_for(p->window_width, p->drawable_width, dpi);
    // With a forced scale, the window size is recomputed as a logical one so that size times scale
    // still gives the drawable: 1920x1080 at 1.5 is stored as 1280x720.
    if (const float forced = launcher_platform_forced_scale(); forced > 0) {
        p->window_width = int(float(p->drawable_width) / forced);
        p->window_height = int(float(p->drawable_height) / forced);
        scale = forced;
    }
    p->scale = scale;
}

void launcher_platform_present(LauncherPlatform* p)
{
    if (p && p->window)
        SDL_GL_SwapWindow(p->window);
}

// The context goes before the window it was made for. Cleared handles make a second call skip
// both, and a null p still resets the attributes and may quit SDL.
void launcher_platform_close(LauncherPlatform* p)
{
    if (p) {
        if (p->gl_context) {
            SDL_GL_DeleteContext(p->gl_context);
            p->gl_context = nullptr;
        }
        if (p->window) {
            SDL_DestroyWindow(p->window);
            p->window = nullptr;
        }
    }
    // Keeps the attributes set in launcher_platform_open() from carrying over to a window created
    // later in the same process.
    SDL_GL_ResetAttributes();
    if (launcher_platform_quit_sdl())
        SDL_Quit();
}

// The caller owns the result and releases it with launcher_image_free(). On failure the size
// outputs are not written.
uint8_t* launcher_image_load_rgba(const char* path, int* out_w, int* out_h)
{
    if (!path || !*path)
        return nullptr;
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb_image expand any source to RGBA, so channels, the file's own count, is
    // not used.
    uint8_t* pixels = stbi_load(path, &w, &h, &channels, 4);
    if (!pixels)
        return nullptr;
    if (w <= 0 || h <= 0) {
        stbi_image_free(pixels);
        return nullptr;
    }
    if (out_w)
        *out_w = w;
    if (out_h)
        *out_h = h;
    return pixels;
}

void launcher_image_free(uint8_t* pixels)
{
    if (pixels)
        stbi_image_free(pixels);
}

// Makes pixels close to the top-left one transparent by clearing their alpha; colour bytes stay.
// The largest channel difference decides: with key (255, 0, 255), pixel (250, 6, 255) differs by
// 6, so tolerance 6 clears it and 5 keeps it.
void launcher_image_colorkey(uint8_t* rgba, int w, int h, int tolerance)
{
    if (!rgba || w <= 0 || h <= 0)
        return;
    if (tolerance < 0)
        tolerance = 0;
    const int key[3] = {rgba[0], rgba[1], rgba[2]};
    // Widened before multiplying, so a large image cannot overflow int.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
        uint8_t* px = rgba + i * 4;
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(px[c]) - key[c]);
            worst = d > worst ? d : worst;
        }
        if (worst <= tolerance)
            px[3] = 0;
    }
}

// A failed load leaves id 0. An id already in out is overwritten without being deleted, so free an
// old texture first.
void launcher_texture_load(LauncherTexture* out, const char* path)
{
    if (!out)
        return;
    *out = {0, 0, 0};
    int w = 0, h = 0;
    if (uint8_t* pixels = launcher_image_load_rgba(path, &w, &h))
        upload(out, pixels, w, h);
}

void launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int tolerance)
{
    if (!out)
        return;
    *out = {0, 0, 0};
    int w = 0, h = 0;
    if (uint8_t* pixels = launcher_image_load_rgba(path, &w, &h)) {
        // Keying has to happen before upload(), which frees the pixels.
        launcher_image_colorkey(pixels, w, h, tolerance);
        upload(out, pixels, w, h);
    }
}

void launcher_texture_free(LauncherTexture* t)
{
    if (!t)
        return;
    if (t->id)
        if (const launcher_gl::Table* gl = launcher_gl::gl()) {
            const launcher_gl::GLuint name = t->id;
            gl->DeleteTextures(1, &name);
        }
    // Cleared even when no GL table was there to delete with, so a second call does nothing.
    t->id = 0;
}

int launcher_input_poll(LauncherPadInfo* out, int capacity, int want_gyro)
{
    if (!out || capacity < 1)
        return 0;
    // Matches the number of slots in s_open.
    if (capacity > 8)
        capacity = 8;
    std::memset(out, 0, sizeof(LauncherPadInfo) * size_t(capacity));
    int filled = 0;
    for (int i = 0, n = SDL_NumJoysticks(); i < n && filled < capacity; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        // The index i shifts as pads come and go; the instance id stays the same while a pad is
        // connected, so slots are keyed by it.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0)
            continue;
        LauncherPadInfo& e = out[filled++];
        e.instance_id = id;
        const char* name = SDL_GameControllerNameForIndex(i);
        std::snprintf(e.name, sizeof e.name, "%s", name && *name ? name : "Gamepad");
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), e.guid, sizeof e.guid);
        OpenPad* slot = find_open(id);
        if (!slot)
            for (OpenPad& p : s_open)
                if (!p.controller) {
                    p.controller = SDL_GameControllerOpen(i);
                    if (p.controller) {
                        p.id = id;
                        p.gyro = false;
                        if (want_gyro && SDL_GameControllerHasSensor(p.controller, SDL_SENSOR_GYRO) &&
                            SDL_GameControllerSetSensorEnabled(p.controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
                            p.gyro = true;
                        slot = &p;
                    }
                    // Only the first free slot is tried. If opening fails, the slot stays free and
                    // the next poll tries again.
                    break;
                }
        // A pad that could not be opened is still listed with its name and GUID, only without gyro
        // data.
        if (!slot)
            continue;
        if (want_gyro) {
            // Covers pads opened by an earlier poll that did not want gyro.
            if (!slot->gyro && SDL_GameControllerHasSensor(slot->controller, SDL_SENSOR_GYRO) &&
                SDL_GameControllerSetSensorEnabled(slot->controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
                slot->gyro = true;
            float v[3] = {};
            if (slot->gyro && SDL_GameControllerGetSensorData(slot->controller, SDL_SENSOR_GYRO, v, 3) == 0) {
                e.gyro_valid = 1;
                // Index 2 is SDL's rotation around the z axis, in radians per second.
                e.gyro_rate = v[2];
            }
        } else {
            gyro_off(*slot);
        }
    }
    // Closes pads that were not listed this time: those unplugged, and also those left out because
    // capacity was reached.
    for (OpenPad& p : s_open) {
        if (!p.controller)
            continue;
        bool listed = false;
        for (int i = 0; i < filled && !listed; ++i)
            listed = out[i].instance_id == p.id;
        if (!listed) {
            gyro_off(p);
            SDL_GameControllerClose(p.controller);
            p = {};
        }
    }
    return filled;
}

int launcher_input_gamepad_at_rest(int32_t id)
{
    const OpenPad* p = find_open(id);
    // An unknown or unopened pad counts as at rest, so a caller waiting for release is not held up
    // by a pad that has gone.
    if (!p)
        return 1;
    for (int b = 0; b <= 20; ++b)
        if (SDL_GameControllerGetButton(p->controller, SDL_GameControllerButton(b)))
            return 0;
    for (int a = 0; a < 6; ++a) {
        const int v = SDL_GameControllerGetAxis(p->controller, SDL_GameControllerAxis(a));
        // Both limits are inclusive: 7999 is at rest and 8000 is not.
        if (v < -kAxisRest || v > kAxisRest)
            return 0;
    }
    return 1;
}

// Bit b stands for SDL button number b, so buttons 0 and 1 held together give 3. An unknown pad
// gives 0, the same as no button held.
uint32_t launcher_input_gamepad_button_mask(int32_t id)
{
    const OpenPad* p = find_open(id);
    uint32_t mask = 0;
    for (int b = 0; p && b <= 20; ++b)
        if (SDL_GameControllerGetButton(p->controller, SDL_GameControllerButton(b)))
            mask |= 1u << b;
    return mask;
}

void launcher_input_shutdown()
{
    for (OpenPad& p : s_open) {
        if (!p.controller)
            continue;
        gyro_off(p);
        SDL_GameControllerClose(p.controller);
        // Clearing the slot frees it, so a later poll can open the pad again.
        p = {};
    }
}
