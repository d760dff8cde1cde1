/*
 * Plays a semicolon-separated script from the environment variable REZ_SCRIPT against the launcher
 * and can save the drawn frame as a PNG. Init cuts the text into commands, and each step call then
 * runs at most one of them. Commands change the model or window directly, or push SDL events that
 * take effect once the event loop reads them. The script's position and wait counter are
 * file-level state, so init has to run before the first step.
 */
#include "launcher/launcher_debug.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/launcher_gl.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_platform_sdl2.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/png_writer.h"

namespace {

constexpr int kMaxCommands = 64;

// Holds the script for as long as it plays, because g_cmds points into it. Text beyond 2047 bytes
// is cut off.
char g_script[2048];
const char* g_cmds[kMaxCommands];
int g_cmd_count = 0;
int g_cmd_index = 0;
int g_wait_frames = 0;
bool g_active = false;

// On a match, *rest points into text just after the prefix; otherwise it is left unchanged.
bool starts(const char* text, const char* prefix, const char** rest)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(text, prefix, n) != 0)
        return false;
    *rest = text + n;
    return true;
}

int view_number(const char* name)
{
    static const struct {
        const char* name;
        int view;
    } kViews[] = {{"dashboard", 0}, {"settings", 1}, {"controller", 2}, {"assist_tools", 5}, {"credits", 6}};
    for (const auto& v : kViews)
        if (std::strcmp(name, v.name) == 0)
            return v.view;
    return -1;
}

// Queues motion, press and release in that order, so the pointer is in place before the button
// goes down. Fractions are dropped: 10.9 becomes 10.
void push_click(LauncherPlatform* p, float fx, float fy)
{
    const int x = int(fx), y = int(fy);
    const Uint32 window = p && p->window ? SDL_GetWindowID(p->window) : 0;
    if (p && p->window)
        SDL_WarpMouseInWindow(p->window, x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        e = {};
        e.type = type;
        e.button.windowID = window;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

void push_key(const char* name)
{
    const SDL_Keycode key = std::strcmp(name, "escape") == 0 ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
    if (key == SDLK_UNKNOWN) {
        std::fprintf(stderr, "[dbg] unknown key: %s\n", name);
        return;
    }
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        SDL_PushEvent(&e);
    }
}

void run(const char* cmd, LauncherPlatform* p, LauncherModel* m)
{
    const char* arg = nullptr;
    if (starts(cmd, "view:", &arg)) {
        const int view = view_number(arg);
        if (view >= 0)
            launcher_model_set_view(m, view);
    } else if (starts(cmd, "player:", &arg)) {
        int n = std::atoi(arg);
        // Clamped to 0..7: "player:9" selects 7, and text that is not a number selects 0 because
        // atoi returns 0.
        m->config_player = n < 0 ? 0 : n > 7 ? 7 : n;
    } else if (starts(cmd, "capbtn:", &arg)) {
        launcher_model_begin_capture(m, std::atoi(arg));
    } else if (starts(cmd, "caphk:", &arg)) {
        launcher_model_begin_hk_capture(m, std::atoi(arg));
    } else if (starts(cmd, "size:", &arg)) {
        int w = 0, h = 0;
        if (std::sscanf(arg, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && p && p->window) {
            SDL_SetWindowSize(p->window, w, h);
            launcher_platform_refresh_metrics(p);
        }
    } else if (starts(cmd, "click:", &arg)) {
        float x = 0, y = 0;
        if (std::sscanf(arg, "%f,%f", &x, &y) == 2)
            push_click(p, x, y);
    } else if (starts(cmd, "key:", &arg)) {
        push_key(arg);
    } else if (starts(cmd, "wait:", &arg)) {
        const int n = std::atoi(arg);
        // After "wait:3" the next three steps only count down, and the fourth runs the following
        // command.
        g_wait_frames = n > 0 ? n : 0;
    } else if (starts(cmd, "shot:", &arg)) {
        if (p && p->drawable_width > 0 && p->drawable_height > 0)
            launcher_capture_png(arg, p->drawable_width, p->drawable_height);
    } else if (std::strcmp(cmd, "quit") == 0) {
        m->launch_result = LAUNCH_CLOSED;
    } else {
        std::fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
    }
}

} // namespace

void launcher_debug_init()
{
    g_cmd_count = 0;
    g_active = false;
    const char* text = host_env_text("REZ_SCRIPT");
    if (!text || !*text)
        return;
    // Works on a copy because the split below overwrites each ';' with a terminator.
    std::snprintf(g_script, sizeof g_script, "%s", text);
    // Skips leading spaces and drops empty pieces: "view:settings; ;quit" gives two commands.
    // Pieces after the 64th command are ignored.
    for (char* piece = g_script; piece && g_cmd_count < kMaxCommands;) {
        char* next = std::strchr(piece, ';');
        if (next)
            *next++ = '\0';
        while (*piece == ' ')
            ++piece;
        if (*piece)
            g_cmds[g_cmd_count++] = piece;
        piece = next;
    }
    // A second launcher window in the same process starts the script over.
    g_cmd_index = 0;
    g_wait_frames = 0;
    // A script with no commands, such as ";;", stays inactive; otherwise the first step would
    // close the launcher.
    if (g_cmd_count > 0) {
        g_active = true;
        std::fprintf(stderr, "[dbg] script: %d commands\n", g_cmd_count);
    }
}

void launcher_debug_step(LauncherPlatform* p, LauncherModel* m)
{
    if (!g_active || !m || m->launch_result != LAUNCH_RUNNING)
        return;
    if (g_wait_frames > 0) {
        --g_wait_frames;
        return;
    }
    if (g_cmd_index < g_cmd_count) {
        const char* cmd = g_cmds[g_cmd_index++];
        run(cmd, p, m);
        return;
    }
    // Running out of commands closes the launcher even without a "quit".
    m->launch_result = LAUNCH_CLOSED;
}

// Stays true after the last command has run, until the next init.
bool launcher_debug_active()
{
    return g_active;
}

// Returns 1 on success and 0 on failure. It reads the back buffer, so call it with the GL context
// current, after drawing and before the swap.
int launcher_capture_png(const char* path, int width, int height)
{
    if (width <= 0 || height <= 0 || !path)
        return 0;
    const launcher_gl::Table* gl = launcher_gl::gl();
    std::vector<uint8_t> pixels;
    try {
        // Widened to size_t before multiplying, so large sizes do not overflow int.
        pixels.resize(size_t(width) * size_t(height) * 3);
    } catch (...) {
        return 0;
    }
    bool ok = gl != nullptr;
    if (ok) {
        gl->ReadBuffer(launcher_gl::kBack);
        // The default alignment of 4 pads rows: at width 5 a row would take 16 bytes instead of
        // 15, skewing the image and overrunning the buffer.
        gl->PixelStorei(launcher_gl::kPackAlignment, 1);
        gl->ReadPixels(0, 0, width, height, launcher_gl::kRgb, launcher_gl::kUnsignedByte, pixels.data());
        const size_t row = size_t(width) * 3;
        std::vector<uint8_t> tmp(row);
        // GL returns the bottom row first, while the PNG starts at the top. With height 5, rows 0
        // and 4 swap, then 1 and 3, and row 2 stays.
        for (int y = 0; y < height / 2; ++y) {
            uint8_t* a = pixels.data() + size_t(y) * row;
            uint8_t* b = pixels.data() + size_t(height - 1 - y) * row;
            std::memcpy(tmp.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, tmp.data(), row);
        }
        ok = png_write_rgb(path, pixels.data(), uint32_t(width), uint32_t(height));
    }
    if (ok)
        std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
    else
        std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", path);
    return ok ? 1 : 0;
}
