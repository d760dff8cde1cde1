#include "frontend/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

namespace {

bool starts_with_two_hyphens(const char* word)
{
    return word[0] == '-' && word[1] == '-';
}

} // namespace

std::string take_path_argument(int argc, char** argv, int* index)
{
    int i = *index + 1;
    std::string candidate = argv[i];
    std::string best;
    int best_end = -1;
    for (;;) {
        if (path_exists_quiet(candidate)) {
            best = candidate;
            best_end = i;
        }
        if (i + 1 >= argc || starts_with_two_hyphens(argv[i + 1]))
            break;
        ++i;
        candidate += ' ';
        candidate += argv[i];
    }
    if (best_end < 0) {
        *index += 1;
        return argv[*index];
    }
    *index = best_end;
    return best;
}

uint32_t env_uint(const char* name, uint32_t fallback)
{
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] == '\0')
        return fallback;
    return uint32_t(std::strtoul(v, nullptr, 0));
}

void parse_command_line(int argc, char** argv, Startup& s)
{
    bool positional_taken = false;
    for (int i = 1; i < argc; ++i) {
        const char* w = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(w, "--bios") == 0 && has_value) {
            s.bios_path = take_path_argument(argc, argv, &i);
            s.bios_given = true;
            s.bios_given_on_command_line = true;
        } else if (std::strcmp(w, "--game") == 0 && has_value) {
            s.game_arg = take_path_argument(argc, argv, &i);
            s.has_game_arg = true;
        } else if (std::strcmp(w, "--disc") == 0 && has_value) {
            s.cli_disc = take_path_argument(argc, argv, &i);
            s.has_cli_disc = true;
        } else if (std::strcmp(w, "--debug-port") == 0 && has_value) {
            // The debug server is never started by the program: the option and its value
            // are taken and ignored, so old command lines keep working.
            ++i;
        } else if (std::strcmp(w, "--memcard-dir") == 0 && has_value) {
            s.cli_memcard_dir = take_path_argument(argc, argv, &i);
            s.has_cli_memcard_dir = true;
        } else if (std::strcmp(w, "--renderer") == 0 && has_value) {
            const char* v = argv[++i];
            if (std::strcmp(v, "software") == 0)
                s.cli_renderer = 0;
            else if (std::strcmp(v, "opengl") == 0)
                s.cli_renderer = 1;
            else if (std::strcmp(v, "vulkan") == 0)
                s.cli_renderer = 2;
        } else if (std::strcmp(w, "--window-title") == 0 && has_value) {
            s.cli_window_title = argv[++i];
            s.has_cli_window_title = true;
        } else if (std::strcmp(w, "--launcher") == 0) {
            s.force_launcher = true;
        } else if (std::strcmp(w, "--no-launcher") == 0) {
            s.skip_launcher = true;
        } else if (std::strcmp(w, "--headless") == 0) {
            g_headless = 1;
            s.skip_launcher = true;
        } else if (std::strcmp(w, "--netplay") == 0) {
            s.netplay.enabled = 1;
        } else if (std::strcmp(w, "--net-slot") == 0 && has_value) {
            s.netplay.local_slot = std::atoi(argv[++i]);
            s.netplay.enabled = 1;
        } else if (std::strcmp(w, "--net-input-player") == 0 && has_value) {
            s.netplay.input_player = std::atoi(argv[++i]);
            s.netplay.enabled = 1;
        } else if (std::strcmp(w, "--net-bind") == 0 && has_value) {
            netplay_copy_address(s.netplay.bind, argv[++i]);
            s.netplay.enabled = 1;
        } else if (std::strcmp(w, "--net-peer") == 0 && has_value) {
            netplay_copy_address(s.netplay.peer, argv[++i]);
            s.netplay.enabled = 1;
        } else if (std::strcmp(w, "--net-delay") == 0 && has_value) {
            s.netplay.input_delay = std::atoi(argv[++i]);
            s.netplay.enabled = 1;
        } else if (std::strcmp(w, "--net-session-id") == 0 && has_value) {
            s.netplay.session_id = uint32_t(std::strtoul(argv[++i], nullptr, 10));
            s.netplay.enabled = 1;
        } else if (w[0] != '-') {
            if (!positional_taken && !s.bios_given) {
                s.bios_path = w;
                s.bios_given = true;
                s.bios_given_on_command_line = true;
                positional_taken = true;
            } else {
                psx_log_error("ignoring unexpected positional argument after BIOS selection: %s", w);
            }
        }
    }
}

std::vector<uint32_t> parse_watch_list(const char* text)
{
    std::vector<uint32_t> out;
    std::string list = text != nullptr ? text : "";
    size_t start = 0;
    while (start <= list.size() && out.size() < 6) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        if (!item.empty())
            out.push_back(uint32_t(std::strtoul(item.c_str(), nullptr, 0)));
        start = end + 1;
    }
    return out;
}
