// Which BIOS image start-up boots. The machine can only boot an image whose code the
// build carries in translated form, so a file is accepted only when its size and CRC-32
// equal a registered BIOS backend's image; that backend is then activated. Also the
// launcher's BIOS check, the search for a retail image near the executable, and the model
// token by which a configured file name is found under other names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/config/config_services.h"  // bios_model_token, resolve_bios_rom

struct PsxBiosBackend;
struct TavrixLauncherCBiosVerify;

// Whether the built-in image may be used (game.toml [runtime] virezazi).
extern bool s_virezazi_allowed;
// The built-in image's path relative to the executable.
extern std::string s_bundled_bios_rel;
// The game's name in dialog titles and texts.
extern std::string s_picker_game_name;
// The program path the launcher's callbacks use.
extern std::string g_lnch_argv0;

// The retail image the launcher's check compares against.
inline constexpr uint32_t kRetailBiosBytes = 524288;
inline constexpr uint32_t kRetailBiosCrc = 0x37157331;

// The path to try for a BIOS text (possibly relative and not existing); empty for none.
std::filesystem::path resolve_bios_path(const char* text, const char* argv0);
// The registered backend whose image has the file's size and CRC-32, or null. The size is
// checked against the registered images before the file is read; the outputs are set as
// far as the check got (size first, then the CRC-32).
const PsxBiosBackend* bios_backend_for_file(const std::filesystem::path& path, uint32_t* crc_out = nullptr,
                                            uint64_t* size_out = nullptr);
// The images a user may pick, for messages.
std::string bios_accepted_images();
// True when the file matches a backend and that backend was activated; otherwise the
// "BIOS Mismatch" message was shown.
bool validate_bios_for_launch(const std::filesystem::path& path);
// The BIOS image to boot, or empty when none (every reason was shown to the user).
std::filesystem::path resolve_bios_for_runtime(const char* text, const char* argv0, bool given);
// A retail image near the executable (its directory and the parents), or empty.
std::filesystem::path discover_retail_bios_near(const char* argv0);
// The launcher's BIOS check: 0 for a null record, else 1 with the outcome in the record.
extern "C" int ae_bios_verify(const char* text, TavrixLauncherCBiosVerify* record);
