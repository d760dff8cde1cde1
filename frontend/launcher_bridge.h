// What start-up tells the launcher about the game (the game-info record) and the callbacks
// it lends the launcher: the memory-card inspection here, the disc check and the BIOS
// check from the disc and BIOS choice.
#pragma once

#include <string>

struct TavrixLauncherCGameInfo;
struct TavrixLauncherCMemcard;

extern std::string g_tvx_keybinds_path;
extern std::string g_tvx_config_ini_path;

// Fills the (zero-filled) record for the PlayStation.
void ae_fill_psx_launcher_game_info(TavrixLauncherCGameInfo* record, const char* name, const char* region,
                                    int players, bool offer_vulkan, bool pad_mode_locked, bool device_locked,
                                    int pad_mode, const char* const* language_labels, int language_count);
// 1 when the record was filled (a missing file reads as an unformatted card), 0 otherwise.
extern "C" int ae_memcard_inspect(const char* path, TavrixLauncherCMemcard* record);

namespace DUREzavorV4 {
// 0 none (empty or "none"), 1 "keyboard", 2 any other word (a controller name or GUID).
int launcher_source_from_device(const std::string& device);
} // namespace DUREzavorV4
