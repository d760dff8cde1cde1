// The launcher's C entry: one call builds a model from the host's records, runs the
// screens in the launcher window and hands the choices back.
#include "launcher/launcher_ng_capi.h"

#include <cstdio>
#include <memory>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_window.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_time.h"

namespace {

char g_last_relaunch_exe[512];
const LauncherWindowBackend* s_backend = nullptr;
bool s_backend_set = false;
bool s_quit_sdl = true;

// Requested window size; the platform layer fits it to the screen.
constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 880;

struct BootClock {
    bool decided = false;
    bool on = false;
    int64_t first = 0;
    int64_t last = 0;
};
BootClock s_boot;

bool timing_switch()
{
    const char* own = host_env_text("PSX_LAUNCHER_BOOT_TIMING");
    const char* value = own && *own ? own : host_env_text("REZ_BOOT_TIMING");
    return value && *value && *value != '0';
}

} // namespace

void launcher_set_window_backend(const LauncherWindowBackend* backend)
{
    s_backend = backend;
    s_backend_set = backend != nullptr;
}

void launcher_platform_set_quit_sdl(bool quit)
{
    s_quit_sdl = quit;
}

bool launcher_platform_quit_sdl()
{
    return s_quit_sdl;
}

extern "C" {

void launcher_boot_timing_mark(const char* tag)
{
    if (!s_boot.decided) {
        s_boot.decided = true;
        s_boot.on = timing_switch();
        if (s_boot.on)
            s_boot.first = s_boot.last = host_mono_ns();
    }
    if (!s_boot.on)
        return;
    int64_t now = host_mono_ns();
    std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", double(now - s_boot.last) / 1e6,
                 double(now - s_boot.first) / 1e6, lm_empty(tag) ? "?" : tag);
    std::fflush(stderr);
    s_boot.last = now;
}

void tavrix_launcher_set_preserve_sdl(int preserve)
{
    launcher_platform_set_quit_sdl(!preserve);
}

int tavrix_launcher_relaunch_exe(char* buffer, size_t size)
{
    if (!buffer || size == 0 || !g_last_relaunch_exe[0])
        return 0;
    lm_copy_text(buffer, size, g_last_relaunch_exe);
    return 1;
}

int tavrix_launcher_run_window(const char* title, TavrixLauncherCSettings* settings,
                               const TavrixLauncherCGameInfo* info, const void* /*reserved*/,
                               const char* initial_media_path, char* output_path, size_t output_size)
{
    g_last_relaunch_exe[0] = '\0';
    launcher_boot_timing_mark("tvx:run_window:enter");

    const LauncherWindowBackend* backend = s_backend_set ? s_backend : launcher_sdl_window_backend();
    if (!backend || !backend->open || !backend->run || !backend->open(title ? title : "Launcher", kWindowWidth,
                                                                     kWindowHeight))
        return TAVRIX_LAUNCHER_WINDOW_FAILED;

    // The model is large; it lives for this call only.
    auto model = std::make_unique<LauncherModel>();
    if (info) {
        if (backend->set_icon && !lm_empty(info->icon_path))
            backend->set_icon(info->icon_path);
        launcher_model_init(model.get(), settings, info, initial_media_path);
        launcher_binds_load(model.get(), info->config_ini_path, info->keybinds_path);
    } else {
        launcher_model_init(model.get(), settings, nullptr, initial_media_path);
        launcher_binds_load(model.get(), nullptr, nullptr);
    }
    launcher_boot_timing_mark("tvx:model+binds_ready");

    LauncherTheme theme;
    launcher_theme_for_console(info ? info->console_id : nullptr, &theme);
    const int result = backend->run(model.get(), &theme);

    // Nothing the launcher started outlives its window: a job still running is cancelled
    // and its child processes killed with their group.
    launcher_jobs_shutdown();
    if (backend->close)
        backend->close();

    if (result != LAUNCH_PLAY && result != LAUNCH_RELAUNCH) {
        // "Skip launcher on boot" is settled by its own confirmation, not by PLAY: it is
        // the one choice handed back when the launcher is closed.
        if (settings)
            settings->skip_launcher = model->settings.skip_launcher;
        return TAVRIX_LAUNCHER_QUIT;
    }
    launcher_model_commit(model.get(), settings);
    const char* effective = launcher_model_effective_rom_path(model.get());
    if (output_path && output_size) {
        const char* chosen = effective[0] ? effective : initial_media_path ? initial_media_path : "";
        lm_copy_text(output_path, output_size, chosen);
    }
    if (result == LAUNCH_PLAY)
        return TAVRIX_LAUNCHER_PLAY;
    if (model->relaunch_exe[0])
        lm_copy_text(g_last_relaunch_exe, model->relaunch_exe);
    return TAVRIX_LAUNCHER_RELAUNCH;
}

} // extern "C"
