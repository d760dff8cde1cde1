#include "frontend/runtime_paths.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "runtime/platform/host_files.h"
#include "runtime/platform/host_paths.h"
#include "runtime/platform/log.h"

extern char** environ;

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

void sdl_message_box(bool warning, const char* title, const char* text)
{
    SDL_ShowSimpleMessageBox(warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION, title, text, nullptr);
}

// The desktop's file chooser, run as a child with an argument vector (no shell): the
// chosen path comes back on its standard output, a cancel as a non-zero status.
std::string find_on_path(const char* program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool desktop_open_file(const char* title, const PickerFilter* filters, fs::path& out)
{
    std::string zenity = find_on_path("zenity");
    if (zenity.empty()) {
        psx_log_error("no file dialog is available here (zenity is not installed)");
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
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_fd[2];
    if (pipe(pipe_fd) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fd[1]);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, zenity.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fd[1]);
    if (rc != 0) {
        close(pipe_fd[0]);
        return false;
    }
    std::string chosen;
    char buffer[1024];
    ssize_t got;
    while ((got = read(pipe_fd[0], buffer, sizeof buffer)) > 0)
        chosen.append(buffer, size_t(got));
    close(pipe_fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r'))
        chosen.pop_back();
    // The dialog's name buffer holds 4,096 bytes with its terminator.
    if (chosen.empty() || chosen.size() >= 4096 || !path_exists_quiet(chosen))
        return false;
    out = fs::path(chosen);
    return true;
}

RuntimeDialogs s_dialogs = {sdl_message_box, desktop_open_file};

void show_message(bool warning, const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    std::fflush(stderr);
    if (!g_headless && s_dialogs.message_box != nullptr)
        s_dialogs.message_box(warning, title ? title : "", text ? text : "");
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
    if (!s_dialogs.open_file(title, filters, chosen))
        return false;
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
