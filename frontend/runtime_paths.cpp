#include "frontend/runtime_paths.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "launcher/launcher_pickers.h"
#include "runtime/platform/host_exit_request.h"
#include "runtime/platform/host_files.h"
#include "runtime/platform/host_paths.h"
#include "runtime/platform/host_process.h"
#include "runtime/platform/host_time.h"
#include "runtime/platform/log.h"
#include "runtime/host_input/host_osd.h"

namespace fs = std::filesystem;

int g_headless = 0;

namespace {

fs::path absolute_or_empty(const fs::path& path)
{
    std::error_code ec;
    fs::path out = fs::absolute(path, ec);
    return ec ? fs::path() : out;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned c = p[i];
        size_t extra;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            c &= 0x07;
        } else {
            return false;
        }
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned b = p[i + k];
            if ((b & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (b & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// SDL's message box runs its own loop until the user answers; it is shown from a thread
// of its own so that an exit request (Ctrl+C, SIGTERM) need not wait for the answer: the
// caller goes on, and the box goes with the process. False when no box could be shown
// (SDL found no way to show one: no zenity under Wayland, no X core fonts).
bool sdl_message_box(bool warning, const char* title, const char* text)
{
    struct Box {
        std::string title, text;
        bool warning = false;
        std::atomic<bool> done{false};
        std::atomic<bool> shown{false};
    };
    auto box = std::make_shared<Box>();
    box->title = title;
    box->text = text;
    box->warning = warning;
    try {
        std::thread([box] {
            const int rc = SDL_ShowSimpleMessageBox(box->warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION,
                                                    box->title.c_str(), box->text.c_str(), nullptr);
            box->shown.store(rc == 0);
            box->done.store(true);
        }).detach();
    } catch (const std::system_error&) {
        return SDL_ShowSimpleMessageBox(warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION, title, text,
                                        nullptr) == 0;
    }
    while (!box->done.load() && host_exit_requested() == 0)
        host_sleep_ns(20'000'000);
    // A box still open when the run is asked to end was shown.
    return !box->done.load() || box->shown.load();
}

// Why the last desktop file chooser could not be shown; empty after one was shown.
std::string s_open_file_failure;

// The desktop's file chooser, run as a child with an argument vector (no shell): the
// chosen path comes back on its output, a cancel as status 1. An exit request (Ctrl+C,
// SIGTERM) closes it as a cancel.
bool desktop_open_file(const char* title, const PickerFilter* filters, fs::path& out)
{
    s_open_file_failure.clear();
    const char* path_text = std::getenv("PATH");
    const std::string zenity = host_find_program("zenity", path_text ? path_text : "");
    if (zenity.empty()) {
        s_open_file_failure = "No file dialog is available here (zenity is not installed).";
        return false;
    }
    std::vector<std::string> args = {zenity, "--file-selection", std::string("--title=") + (title ? title : "")};
    for (const PickerFilter* f = filters; f != nullptr && f->description != nullptr; ++f) {
        std::string patterns = f->patterns ? f->patterns : "";
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        args.push_back(std::string("--file-filter=") + f->description + " | " + patterns);
    }
    HostProcessOptions options;
    options.cancel = host_exit_flag();
    const HostProcessResult r = host_process_run(args, options);
    if (!r.started) {
        s_open_file_failure = "The file dialog (zenity) could not be started: " + r.error;
        return false;
    }
    if (r.cancelled || r.exit_code == 1)
        return false;
    if (r.exit_code != 0) {
        s_open_file_failure = r.signal != 0 ? "The file dialog (zenity) ended with signal " + std::to_string(r.signal) + "."
                                            : "The file dialog (zenity) failed with status " +
                                                  std::to_string(r.exit_code) + ".";
        return false;
    }
    const std::string chosen = launcher_dialog_output_path(r.output);
    // The dialog's name buffer holds 4,096 bytes with its terminator.
    if (chosen.empty() || chosen.size() >= 4096 || !path_exists_quiet(chosen))
        return false;
    out = fs::path(chosen);
    return true;
}

RuntimeDialogs s_dialogs = {sdl_message_box, desktop_open_file};

// The messages no box could show, each its title, a blank line and its text, waiting for
// the game window; and whether that window is up (they then go to it at once).
std::string s_unshown;
bool s_window_up = false;

void show_message(bool warning, const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    std::fflush(stderr);
    if (g_headless)
        return;
    if (s_dialogs.message_box != nullptr && s_dialogs.message_box(warning, title ? title : "", text ? text : ""))
        return;
    if (!s_unshown.empty())
        s_unshown += "\n\n";
    s_unshown += std::string(title ? title : "") + "\n\n" + (text ? text : "");
    if (s_window_up)
        runtime_show_unshown_messages();
}

// Whether SDL's video driver (already up) shows nothing anyone could see.
bool driver_shows_nothing(const char* driver)
{
    return driver == nullptr || SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
           SDL_strcasecmp(driver, "evdev") == 0;
}

} // namespace

bool path_exists_quiet(const fs::path& path)
{
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

fs::path absolute_or_same(const fs::path& path)
{
    std::error_code ec;
    fs::path out = fs::absolute(path, ec);
    return ec ? path : out;
}

fs::path canonical_or_absolute(const fs::path& path)
{
    std::error_code ec;
    fs::path out = fs::canonical(path, ec);
    return ec ? absolute_or_same(path) : out;
}

RuntimeDialogs runtime_set_dialogs(const RuntimeDialogs& dialogs)
{
    RuntimeDialogs previous = s_dialogs;
    s_dialogs = dialogs;
    return previous;
}

std::string exe_dir_from_argv(const char* argv0)
{
    std::string module = host_executable_path();
    if (!module.empty()) {
        fs::path parent = fs::path(module).parent_path();
        if (!parent.empty())
            return parent.string();
    }
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage != nullptr && appimage[0] != '\0') {
        fs::path parent = absolute_or_empty(appimage).parent_path();
        if (!parent.empty())
            return parent.string();
    }
    if (argv0 != nullptr && argv0[0] != '\0') {
        fs::path parent = absolute_or_empty(argv0).parent_path();
        if (!parent.empty())
            return parent.string();
    }
    return ".";
}

fs::path find_upward(const fs::path& start_in, const fs::path& name)
{
    std::error_code ec;
    fs::path start = fs::absolute(start_in, ec);
    if (ec)
        start = fs::current_path(ec);
    if (!fs::is_directory(start, ec))
        start = start.parent_path();
    for (;;) {
        if (path_exists_quiet(start / name))
            return start;
        fs::path parent = start.parent_path();
        if (parent.empty() || parent == start)
            return {};
        start = parent;
    }
}

fs::path resolve_existing_runtime_path(const char* text, const char* argv0)
{
    if (text == nullptr || text[0] == '\0')
        return {};
    fs::path given(text);
    if (path_exists_quiet(given))
        return absolute_or_same(given);
    if (given.is_absolute())
        return {};
    fs::path exe_dir = exe_dir_from_argv(argv0);
    if (path_exists_quiet(exe_dir / given))
        return absolute_or_same(exe_dir / given);
    fs::path found = find_upward(exe_dir, given);
    if (!found.empty())
        return absolute_or_same(found / given);
    return {};
}

fs::path sidecar_cfg_path(const char* argv0, const char* file_name)
{
    return fs::path(exe_dir_from_argv(argv0)) / file_name;
}

fs::path read_cached_path(const char* argv0, const char* file_name)
{
    std::ifstream in(sidecar_cfg_path(argv0, file_name));
    if (!in)
        return {};
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // A file that is not UTF-8 text remembers nothing.
    if (line.empty() || !valid_utf8(line))
        return {};
    return fs::path(line);
}

void write_cached_path(const char* argv0, const char* file_name, const fs::path& path)
{
    std::string text = path.string() + "\n";
    host_write_file_atomic(sidecar_cfg_path(argv0, file_name), text);
}

bool pick_runtime_file(const char* title, const PickerFilter* filters, fs::path& out, const char* hint)
{
    if (g_headless) {
        std::fprintf(stderr,
                     "durezavor: headless \u2014 cannot prompt for '%s'.\n  Supply it on the command line:  %s <path>   "
                     "(or set it in game.toml).\n",
                     title ? title : "", hint ? hint : "");
        std::fflush(stderr);
        return false;
    }
    if (s_dialogs.open_file == nullptr)
        return false;
    fs::path chosen;
    s_open_file_failure.clear();
    if (!s_dialogs.open_file(title, filters, chosen)) {
        // A chooser that could not be shown says so (a cancelled one needs no word).
        if (!s_open_file_failure.empty()) {
            const std::string text = s_open_file_failure + "\n\nSo this cannot be asked for: " + (title ? title : "") +
                                     "\n\nGive it on the command line instead:  durezavor " + (hint ? hint : "") +
                                     " <path>";
            launcher_warning("No File Dialog", text.c_str());
        }
        return false;
    }
    out = chosen;
    return true;
}

std::string trim_copy(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string uppercase_ascii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void launcher_warning(const char* title, const char* text)
{
    show_message(true, title, text);
}

void launcher_info(const char* title, const char* text)
{
    show_message(false, title, text);
}

void runtime_show_unshown_messages()
{
    s_window_up = true;
    if (s_unshown.empty())
        return;
    host_osd_show_notice(s_unshown.c_str(), kUnshownNoticeMs);
    s_unshown.clear();
}

void runtime_show_unshown_messages_before_exit()
{
    if (g_headless || s_unshown.empty())
        return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (!driver_shows_nothing(SDL_GetCurrentVideoDriver())) {
        // The notice's 640 x 480 at the largest whole scale the display has room for.
        SDL_Rect usable{0, 0, 640, 480};
        SDL_GetDisplayUsableBounds(0, &usable);
        const int scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
        window = SDL_CreateWindow("durezavor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                  480 * scale, SDL_WINDOW_SHOWN);
        renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    }
    if (renderer != nullptr) {
        SDL_RenderSetLogicalSize(renderer, 640, 480);
        host_osd_show_notice(s_unshown.c_str(), kUnshownNoticeMs);
        s_unshown.clear();
        // Shown until the player closes the window or presses a key or a button, the notice's
        // time is up, or the run is asked to end.
        bool open = true;
        while (open && host_exit_requested() == 0 && host_osd_needs_present()) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            host_osd_draw_sdl(renderer);
            SDL_RenderPresent(renderer);
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 100) &&
                (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN ||
                 (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)))
                open = false;
        }
        host_osd_drop_textures();
    }
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool sdl_video_has_display()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return false;
    if (!driver_shows_nothing(driver))
        return true;
    // Asked for by name (automation, tests): the user knows no window will be seen.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked != nullptr && SDL_strcasecmp(asked, driver) == 0;
}

void report_no_display()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    // A variable that is set names a server that does not answer: said with its value, as
    // that is what the player must mend.
    std::string set;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0')
            continue;
        set += std::string(set.empty() ? "" : " and ") + name + " is set to \"" + value + "\"";
    }
    const std::string what = set.empty() ? "Set DISPLAY or WAYLAND_DISPLAY, or run with --headless."
                                         : set + ", but no display server answers there: start it, correct the "
                                                 "setting, or run with --headless.";
    psx_log_error("no display server answers (SDL found only its \"%s\" video driver), and the launcher and the game "
                  "window need one. %s",
                  driver ? driver : "none", what.c_str());
}
