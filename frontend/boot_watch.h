// The disc that did not start: when the BIOS ends its boot in its error path (it found no
// SYSTEM.CNF or boot executable on the disc, or could not load the executable, and reports
// the failure through the kernel's boot-failure call A0:A1h), the program says so on
// standard error and in the game window, and a headless run ends with status 1 instead of
// waiting for ever in the BIOS's halt.
#pragma once

#include <filesystem>

// Watches the run that mounts `disc` (nothing is watched without a disc).
void boot_watch_arm(const std::filesystem::path& disc);
// Once a host frame: looks for the boot-failure call since the last look, before the game
// has started.
void boot_watch_tick();
// Whether the failure was seen (for the tests).
bool boot_watch_failed();
