// The conversions between start-up's choices and the launcher's settings block, in both
// directions (before the window opens, and after its play answer).
#pragma once

#include "frontend/runtime_options.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/config/user_settings.h"

// The launcher settings record: the current choices, each marked present.
DUREzavorV4::UserSettings launcher_settings_record(const Startup& s);
// Fills the zeroed block from the variables and the record.
void fill_launcher_settings(const Startup& s, const DUREzavorV4::UserSettings& record,
                            TavrixLauncherCSettings& block);
// Takes the player's choices back after the play answer (out_path: the disc the player
// chose, may be empty) and writes settings.toml, bios.cfg and disc.cfg.
void copy_back_launcher_settings(Startup& s, DUREzavorV4::UserSettings& record, const TavrixLauncherCSettings& block,
                                 const char* out_path);

// Writes the "Skip launcher on boot" choice into settings.toml, keeping the rest of it.
void save_skip_launcher_choice(const std::filesystem::path& settings_path, bool skip);

int launcher_window_scale(int window_width);
int launcher_deadzone_percent(int deadzone);
int deadzone_from_launcher_percent(int percent);
