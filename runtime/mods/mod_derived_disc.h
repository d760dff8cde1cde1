// The derived-disc builder: a mod plan may replace the user's disc by an image made from
// it with a VCDIFF delta the package carries. The outside xdelta3 decoder makes the image
// (started from an argument vector, under resource limits and a time limit), into a
// temporary file that must have the size and SHA-256 the package promises before it is
// published in the cache "cache/<fingerprint>.bin" under the mods root. A later commit of
// the same plan finds it there by its size and does not run the decoder again.
//
// The delta applies to the disc's first track file (a cue sheet's first FILE, a
// single-file image itself, or the decoded sectors of a one-track CHD). A disc made of a
// cue sheet keeps its other tracks: beside the image the builder writes
// "cache/<fingerprint>.cue", the sheet with its first FILE turned into the derived image
// and the others naming the user's own track files, and that sheet is what gets mounted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/mods/mod_records.h"

namespace DUREzavorV4 {

// What the decoder may use. The program keeps these values; tests shorten them.
struct DerivedDiscDecoderLimits {
    int64_t timeout_ms = 15 * 60 * 1000;
    uint64_t memory_bytes = 2ull << 30;
    uint64_t cpu_seconds = 15 * 60;
};
DerivedDiscDecoderLimits& derived_disc_decoder_limits();

// The decoder: the path in DUREZAVOR_XDELTA3 when that is set and not empty, else
// "xdelta3" in the folder above the mods root (the executable's folder) when it is there,
// else the system's /usr/bin/xdelta3. Always an absolute path.
std::filesystem::path derived_disc_decoder_path(const std::filesystem::path& mods_root);

// Builds (or finds in the cache) the plan's first derived disc from `disc` (the image the
// user chose). `derived` receives the image to mount, empty when the plan has none.
// False with one message in `error` on any failure; nothing half-made is left behind and
// an earlier cache file stays in place. The files of a build whose process was killed
// (they carry its id) are removed by the next call; the decoder ends with the process.
bool materialize_derived_disc(const std::filesystem::path& mods_root, const std::filesystem::path& disc,
                              const ModResolution& plan, std::filesystem::path& derived, std::string* error);

} // namespace DUREzavorV4
