// The seam between the launcher's C entry and its window. The entry opens the launcher's
// own SDL2/OpenGL window (the platform layer and the screens' frame loop) unless another
// window was registered here (tests register doubles); when the window cannot be opened
// the entry reports that it failed.
#pragma once

struct LauncherModel;

// The record every screen draws with: seventeen RGBA colours (the last, the scanline
// overlay's), eleven metrics and the scanline switch. The unnamed second view keeps the
// record's slot order for code that walks it by number.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
struct LauncherTheme {
    union {
        struct {
            float bg[4], bg_mid[4], panel[4], panel_raised[4], frame[4], hover[4], border[4], accent[4],
                accent_dim[4], on_accent[4], highlight[4], text[4], text_dim[4], ok[4], warn[4], focus[4];
            float scanline[4];
            float space_xs, space_s, space_m, space_l, radius_s, radius_l, row_height, font_size, spare_metric_1,
                spare_metric_2, focus_width;
        };
        struct {
            float colors[16][4];
            float extra[3];
            float metrics[12];
        };
    };
    union {
        bool scanlines;
        bool rounded_default;
    };
};
#pragma GCC diagnostic pop

// Fills the theme for a console id (the PlayStation's for "ps..."; the default palette
// for an unknown or null id).
void launcher_theme_for_console(const char* console_id, LauncherTheme* out);

struct LauncherWindowBackend {
    // Opens the window (title, requested size); false when it cannot.
    bool (*open)(const char* title, int width, int height);
    void (*set_icon)(const char* path);
    // Runs the screens until they end; returns the model's launch_result.
    int (*run)(LauncherModel* model, const LauncherTheme* theme);
    void (*close)();
};

// Registers the window (null: the launcher's own SDL2/OpenGL window again). The backend
// must outlive its registration.
void launcher_set_window_backend(const LauncherWindowBackend* backend);
// The launcher's own window: the platform layer and the screens' frame loop.
const LauncherWindowBackend* launcher_sdl_window_backend();
// The platform layer's switch: whether closing the launcher shuts SDL down (initially yes).
void launcher_platform_set_quit_sdl(bool quit);
bool launcher_platform_quit_sdl();
