#include "frontend/startup.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <vector>

#include "frontend/bios_choice.h"
#include "frontend/command_line.h"
#include "frontend/frontend_hooks.h"
#include "frontend/frontend_seams.h"
#include "frontend/overlay_startup.h"
#include "frontend/runtime_paths.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/config/game_options.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/widescreen/ws_install.h"

namespace fs = std::filesystem;

namespace {

// Step 4: the game configuration in effect, or empty for none.
fs::path find_game_config(const Startup& s)
{
    const char* argv0 = s.argv0.c_str();
    if (s.has_game_arg) {
        fs::path given(s.game_arg);
        if (given.is_absolute())
            return given;
        fs::path found = resolve_existing_runtime_path(s.game_arg.c_str(), argv0);
        return found.empty() ? given : found;
    }
    return resolve_existing_runtime_path("game.toml", argv0);
}

// Step 9: the persistent game options, beside the game configuration.
void arm_game_options(const Startup& s)
{
    try {
        fs::path file = s.game_path.parent_path() / "game_options.toml";
        std::vector<DUREzavorV4::GameOption> options = DUREzavorV4::load_game_options(file);
        if (options.empty())
            return;
        std::vector<uint32_t> addrs;
        std::vector<uint8_t> sizes;
        std::vector<std::string> names;
        std::vector<const char*> name_ptrs;
        std::vector<int32_t> mins;
        std::vector<int32_t> maxs;
        for (const DUREzavorV4::GameOption& o : options) {
            addrs.push_back(o.addr);
            sizes.push_back(static_cast<uint8_t>(o.size));
            names.push_back(o.name);
            mins.push_back(o.has_bounds ? int32_t(o.min) : INT32_MIN);
            maxs.push_back(o.has_bounds ? int32_t(o.max) : INT32_MAX);
        }
        for (const std::string& n : names)
            name_ptrs.push_back(n.c_str());
        std::string serial = s.game.id.empty() ? "game" : s.game.id;
        fs::path store = s.memcard_dir / (serial + ".options");
        game_options_configure(store.string().c_str(), addrs.data(), sizes.data(), name_ptrs.data(), mins.data(),
                               maxs.data(), int(options.size()));
        psx_log_info("game options persistence armed (%d field(s)) -> %s", int(options.size()),
                     store.string().c_str());
    } catch (const std::exception& e) {
        psx_log_error("game_options.toml ignored: %s", e.what());
    }
}

} // namespace

fs::path cli_memcard_dir_path(const Startup& s)
{
    fs::path p(s.cli_memcard_dir);
    if (p.is_relative())
        p = fs::path(exe_dir_from_argv(s.argv0.c_str())) / p;
    return p.lexically_normal();
}

int startup_before_launcher(int argc, char** argv, Startup& s, bool& run_launcher)
{
    // 1. Streams.
    psx_log_setup_streams();
    // 2-3. Netplay defaults (in the record), the command line. Its help, its version and
    // its refusals end the run before anything else is done or written (no crash
    // handlers, no run report beside the program).
    s.argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    g_lnch_argv0 = s.argv0;
    psx_netplay_config_defaults(&s.netplay);
    psx_netplay_apply_env(&s.netplay);
    if (const std::optional<int> status = parse_command_line(argc, argv, s))
        return *status;
    // 1. The first line, the crash handlers.
    std::fputs("durezavor: main() entered\n", stderr);
    std::fflush(stderr);
    launcher_boot_timing_mark("host:main_enter");
    seam_crash_trace_install_handlers();
    launcher_boot_timing_mark("host:crash_handlers");
    // 3. The headless switch.
    if (host_env_flag("PSX_HEADLESS")) {
        g_headless = 1;
        s.skip_launcher = true;
    }

    // 4-5. The game configuration.
    s.game_path = find_game_config(s);
    g_active_config_path = s.game_path.string();
    if (!s.game_path.empty()) {
        try {
            s.game = DUREzavorV4::load_game_config(s.game_path);
        } catch (const std::exception& e) {
            // Name the option only when it was given; else it is the game.toml found beside
            // the program.
            if (s.has_game_arg)
                psx_log_error("failed to load --game %s: %s", s.game_path.string().c_str(), e.what());
            else
                psx_log_error("failed to load the game configuration %s: %s", s.game_path.string().c_str(), e.what());
            return 1;
        }
        s.has_game = true;
        apply_game_config(s);
    }
    launcher_boot_timing_mark("host:game_config_done");
    if (!s.game.name.empty())
        s_picker_game_name = s.game.name;

    // 6-7. The user settings, the mod-owned rule, the environment.
    const fs::path exe_dir = exe_dir_from_argv(s.argv0.c_str());
    apply_user_settings(s, exe_dir / "settings.toml");
    apply_mod_owned_rule();
    apply_environment_overrides();

    // 8. The writable-state directory.
    if (s.has_cli_memcard_dir) {
        fs::path dir = cli_memcard_dir_path(s);
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            psx_log_error("cannot create --memcard-dir %s: %s", dir.string().c_str(), ec.message().c_str());
            return 1;
        }
        s.memcard_dir = dir;
        // The folder given here holds the cards too: card paths the settings remember
        // (the launcher saves them beside the program) give way to its card1.mcd and
        // card2.mcd.
        s.card_path[0].clear();
        s.card_path[1].clear();
        psx_log_info("CLI writable-state directory = %s", dir.string().c_str());
    }
    if (s.memcard_dir.empty())
        s.memcard_dir = exe_dir;

    // 9. The persistent game options.
    if (s.has_game)
        arm_game_options(s);

    // 10. The mod runtime.
    std::string mods_error;
    if (!seam_mods_initialize(exe_dir / "mods", s.game.id, s.game.entry_pc, s.game.exe_path, mods_error))
        psx_log_error("mods unavailable: %s", mods_error.c_str());

    // 11. The overlay cache worker.
    launcher_boot_timing_mark("host:pre_overlay_worker");
    if (s.has_game && s.game.runtime.overlay_cache)
        overlay_worker_start(overlay_startup_config(s.argv0, s.game, s.game_path));

    // 12. The launcher decision.
    if (s.force_launcher)
        run_launcher = true;
    else
        run_launcher = !(host_env_is_set("PSX_NO_LAUNCHER") || s.skip_launcher || s.settings_skip_launcher);
    return kContinue;
}

namespace {

// An exit request (Ctrl+C, SIGTERM, a closed terminal) that came while start-up or the
// launcher ran: the run ends before the next phase, the orderly way.
bool exit_requested()
{
    const int signal_number = psx_crash_trace_soft_exit_requested();
    if (signal_number == 0)
        return false;
    psx_crash_trace_set_exit_origin(signal_number == SIGTERM ? "sigterm" : signal_number == SIGHUP ? "sighup" : "sigint");
    psx_log_info("exit requested during start-up");
    return true;
}

int run_phases(int argc, char** argv)
{
    // The records live for the whole run.
    static Startup s;
    // The machine's hooks the frontend and the guest-code layer own, and the widescreen
    // engine's record, are filled before anything can call them.
    frontend_install_hooks();
    guest_code_install_hooks();
    widescreen_install_hooks();
    bool run_launcher = false;
    int rc = startup_before_launcher(argc, argv, s, run_launcher);
    if (rc != kContinue)
        return rc;
    fs::path bios;
    fs::path disc;
    if (exit_requested())
        return 0;
    // The launcher and the file dialogs end early on an exit request: whatever the phase
    // answered then (the launcher's quit, a choice left unmade), the run ends the orderly way.
    rc = launch_handoff(s, run_launcher, bios, disc);
    if (exit_requested())
        return 0;
    if (rc != kContinue)
        return rc;
    rc = bring_up(s, bios, disc);
    if (exit_requested())
        return 0;
    if (rc != kContinue)
        return rc;
    return run_guest(s);
}

} // namespace

int durezavor_main(int argc, char** argv)
{
    const int rc = run_phases(argc, argv);
    // Whatever way the run ended (a refusal, the launcher's quit), the overlay pipeline's
    // threads do not outlive it.
    overlay_pipeline_stop_threads();
    // A refusal no message box could show is shown in a window before the run ends.
    if (rc == 1)
        runtime_show_unshown_messages_before_exit();
    return rc;
}
