// Which image to mount for the path the user chose: a track file of a usable cue sheet is
// replaced by its sheet (so the audio tracks come along), a sheet that cannot be mounted
// by one raw image, with a message that says why.
#pragma once

#include <filesystem>
#include <string>

namespace DUREzavorV4 {

struct DiscPathResolution {
    std::filesystem::path requested_path; // the user's path, made absolute
    std::filesystem::path mount_path;     // a cue sheet, a single-file image or a .chd
    std::filesystem::path data_path;      // the file that holds the data track
    bool uses_cue = false;                // mount_path is a usable cue sheet
    bool redirected_to_cue = false;       // a track file was replaced by its cue sheet
    bool cue_fallback = false;            // an unusable cue sheet was replaced by a raw image
    std::string message;                  // for the user; empty when there is nothing to say
};

DiscPathResolution resolve_disc_path(const std::filesystem::path& chosen);

} // namespace DUREzavorV4
