// The program's start-up, run and shutdown, in the order main runs them. Each phase
// returns kContinue to go on, or the process exit code to end with.
#pragma once

#include <filesystem>
#include <string>

#include "frontend/runtime_options.h"
#include "runtime/platform/psx_types.h"

struct CPUState;

inline constexpr int kContinue = -1;

// The whole program: start-up, launcher hand-off, bring-up, guest run and shutdown.
int durezavor_main(int argc, char** argv);

// Start-up steps before the launcher decision; true in `run_launcher` when it runs.
int startup_before_launcher(int argc, char** argv, Startup& s, bool& run_launcher);
// The launcher (when it runs), then the common path: mods, language, the last command-line
// overrides, BIOS and disc resolution. Leaves the BIOS image and disc to mount in `bios`
// and `disc`.
int launch_handoff(Startup& s, bool run_launcher, std::filesystem::path& bios, std::filesystem::path& disc);
// Builds the machine and opens the host side.
int bring_up(Startup& s, const std::filesystem::path& bios, const std::filesystem::path& disc);
// Prepares the CPU, runs the guest until the scheduler returns, writes the exit trace and
// shuts down.
int run_guest(Startup& s);
// The run's last line: "execution completed", or, when transfers nothing could run were
// let pass (PSX_FAIL_FAST_UNKNOWN_DISPATCH=0), "execution stopped" naming the last of them;
// the program's exit status (0 completed, 1 stopped).
int report_run_end(u32 pc);
// The orderly stop of the host-side services (memory cards, overlay pipeline, audio,
// controllers, debug server); the window and renderer are left to the caller.
void shutdown_runtime();
// The run ends from inside a host frame or one of its modal screens (the window was
// closed, a signal asked for the end): the exit origin, the orderly shutdown and the end
// of the process with status 0.
void runtime_quit(const char* origin);
// The same with the exit status given.
void runtime_quit_status(const char* origin, int status);
// How runtime_quit ends the process; std::exit unless a test puts its own in place (null
// restores it).
extern void (*g_runtime_exit)(int status);

// The writable-state directory for a command-line value: relative to the executable's
// directory, lexically normal.
std::filesystem::path cli_memcard_dir_path(const Startup& s);
// The game's region tag: its configured region, else derived from the serial.
std::string region_tag_for(const std::string& region, const std::string& serial);
// The game window's size: the configured width (at least 640) or the display's usable
// width, kept inside the usable area at the display aspect.
void game_window_size(bool have_usable, int usable_w, int usable_h, int configured_w, int aspect_num, int aspect_den,
                      int& width, int& height);
// Stops any rumble and closes both players' game controllers.
void release_player_controllers();
