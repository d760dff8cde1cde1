// The thin layer under the launcher screens: the SDL2 window with its OpenGL 3.3 core
// context, the size and scale metrics the screens lay themselves out by, the buffer swap,
// images turned into RGBA buffers and OpenGL textures, and the game controllers that let
// the user drive the launcher with a pad. Main thread only.
#pragma once

#include <cstdint>

struct SDL_Window;
struct LauncherPadInfo;

struct LauncherPlatform {
    SDL_Window* window;
    void* gl_context;
    int32_t window_width;   // window coordinates (points)
    int32_t window_height;
    int32_t drawable_width; // pixels
    int32_t drawable_height;
    float scale;            // what the screens multiply their metrics by
    bool quit;              // the window was asked to close
};

struct LauncherTexture {
    uint32_t id; // OpenGL texture name, 0 = none
    int32_t width;
    int32_t height;
};

// Opens the window (title null: "Launcher") at the requested size fitted to the screen.
bool launcher_platform_open(LauncherPlatform* platform, const char* title, int width, int height);
void launcher_platform_set_icon(LauncherPlatform* platform, const char* icon_path);
void launcher_platform_refresh_metrics(LauncherPlatform* platform);
void launcher_platform_present(LauncherPlatform* platform);
void launcher_platform_close(LauncherPlatform* platform);

// The requested window size fitted to a usable screen area (the rules of opening, step 5).
void launcher_platform_fit_size(int requested_w, int requested_h, int area_w, int area_h, int* out_w, int* out_h);
// The scale for a window and drawable width and the display's DPI (0: unknown).
float launcher_platform_scale_for(int window_w, int drawable_w, float dpi);
// REZ_FORCE_SCALE when it holds a number above 1 and at most 4; 0 otherwise.
float launcher_platform_forced_scale();

// RGBA pixels, rows top to bottom; null when the file cannot be read or decoded.
uint8_t* launcher_image_load_rgba(const char* path, int* out_width, int* out_height);
void launcher_image_free(uint8_t* pixels);
// Pixels whose red, green and blue each lie within the tolerance of the first pixel's get
// alpha 0 (a negative tolerance counts as 0).
void launcher_image_colorkey(uint8_t* rgba, int width, int height, int tolerance);
void launcher_texture_load(LauncherTexture* out, const char* path);
void launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int tolerance);
void launcher_texture_free(LauncherTexture* texture);

int launcher_input_poll(LauncherPadInfo* out, int capacity, int want_gyro);
int launcher_input_gamepad_at_rest(int32_t instance_id);
uint32_t launcher_input_gamepad_button_mask(int32_t instance_id);
void launcher_input_shutdown();
