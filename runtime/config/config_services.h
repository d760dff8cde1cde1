// What the configuration readers use of the frontend. The frontend defines these; the
// configuration reaches the BIOS image search through a hook the frontend fills at
// start-up (a test fills it with its double).
#pragma once

#include <filesystem>
#include <string>

namespace DUREzavorV4 {

// The BIOS model token of a file name: the stem from just after its last "-", upper case.
std::string bios_model_token(const std::filesystem::path& path);
// An existing BIOS image for the path: the path itself when it names something that is
// not a folder, else the first ".bin" or ".rom" file with the same model token in its
// folder, then in that folder's "bios"; the path unchanged when there is none.
std::filesystem::path resolve_bios_rom(const std::filesystem::path& path);

// The search as the configuration calls it; null (nobody filled it): the path unchanged.
using BiosRomResolver = std::filesystem::path (*)(const std::filesystem::path& path);
extern BiosRomResolver g_bios_rom_resolver;

} // namespace DUREzavorV4
