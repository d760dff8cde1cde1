// Which disc image a run mounts: from the command line, the launcher's (or the saved
// settings') choice, the disc.cfg sidecar, or the user's pick. Every candidate is made
// absolute and identified: one that cannot be opened is refused with a message, one that
// opens but does not look like the expected game is used after a warning. Also the
// launcher's disc check, the per-disc expectations the game configuration lists, and the
// guard that hands the dispatcher the game's executable text as it is on disc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "runtime/disc/disc_identity.h"

struct TavrixLauncherCDiscVerify;

// Keyed by the upper-cased file stem of each disc image the game configuration lists.
extern std::unordered_map<std::string, std::string> g_disc_serials;
extern std::unordered_map<std::string, std::string> g_disc_netplay_fps;
extern DUREzavorV4::NetplayDiscExpect g_netplay_disc_expect;
extern std::string g_lnch_expected_serial;
extern uint32_t g_lnch_expected_crc;
extern bool g_lnch_has_crc;
extern bool g_lnch_netplay_available;
extern std::string g_session_disc_fp;
extern bool g_session_netplay_disc_ok;

// The disc to mount, absolute, or empty when no usable disc was chosen.
std::filesystem::path resolve_disc_for_runtime(const std::filesystem::path& chosen_disc, const char* cli_disc,
                                               const std::string& expected_serial, const char* argv0);
// False (after "Disc Image Not Found") when the image cannot be opened; true otherwise,
// after "Disc Image Warning" when it is not the expected game.
bool validate_disc_for_launch(const std::filesystem::path& path, const std::string& expected_serial);
// The absolute path, a .cue replaced by its same-named .bin (or .BIN) when one exists.
std::filesystem::path normalize_disc_path_for_launch(const std::filesystem::path& path);
std::string expected_serial_for_disc(const std::filesystem::path& path, const std::string& fallback_serial);
DUREzavorV4::NetplayDiscExpect netplay_expect_for_disc(const std::filesystem::path& path);
// Registers the game's executable text (from the local executable, else from the disc's
// boot executable) as the reference the dispatcher compares guest RAM with.
void arm_text_image_guard(const std::filesystem::path& exe_path, uint32_t text_load_address,
                          const std::filesystem::path& disc_path);
// The launcher's disc check: 0 for a missing path or record, else 1 with the record filled.
extern "C" int ae_disc_verify(const char* path, TavrixLauncherCDiscVerify* record);
// The key of the per-disc tables: the file name without its last extension, upper case.
std::string disc_stem_key(const std::filesystem::path& path);
