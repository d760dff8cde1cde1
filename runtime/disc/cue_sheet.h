// Cue sheets: the small text file that names the track files of a disc dump (FILE lines)
// and where each track starts inside them (TRACK and INDEX lines). The parser never
// rejects a sheet; whether it can be mounted is asked of the record afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include "runtime/platform/psx_types.h"

namespace DUREzavorV4 {

struct CueFileRef {
    std::string name;              // as written in the FILE line, without quotes
    std::filesystem::path path;    // where it resolved to (set even when nothing is there)
    bool binary = false;           // the type word is BINARY (any letter case)
    bool audio = false;            // the type word names an audio format: WAVE, MP3 or AIFF
    bool exists = false;           // path named an existing non-directory at parse time
};

struct CueTrack {
    i32 number = 0;
    bool audio = false;
    std::string mode;              // the TRACK line's mode word, upper case (MODE2/2352, AUDIO, ...)
    size_t file_index = 0;         // the FILE entry that was current at its INDEX 01
    i32 index1 = 0;            // sectors from the start of that file
    i32 index0 = 0;            // same unit; 0 without an INDEX 00
    bool has_index0 = false;
};

struct CueSheet {
    bool opened = false;
    std::vector<CueFileRef> files;
    std::vector<CueTrack> tracks;
    // The sheet names more tracks or files than a disc can hold; the entries past the
    // limit are not kept, and such a sheet is not usable (its later tracks would read as
    // part of the last one kept).
    bool too_many_entries = false;
    // The file holds bytes no text has (a NUL, or a control character other than the
    // white-space ones): it is no cue sheet, whatever its name says.
    bool not_text = false;

    // Opened, text, not too many entries, at least one file and one track, every file
    // BINARY and present, and every track in a sector layout the disc reader reads.
    bool usable() const;
    // The first track whose mode names sectors other than 2352 or 2048 bytes (MODE2/2336,
    // CDG, ...), or null.
    const CueTrack* unreadable_track() const;
    // Some file is not BINARY (WAVE, MP3, or no type word at all).
    bool has_non_binary_file() const;
    // Some file's type word names an audio format.
    bool has_audio_file() const;
    // file_index of the first data track that names a valid file, else 0. Callers
    // compare it with files.size() before they use it.
    size_t data_file_index() const;
};

// A disc holds at most 99 tracks; entries past that are not kept (the sheet is marked), and
// a sheet is read no further than its first kCueMaxBytes bytes. Lines longer than
// kCueMaxLine are skipped.
inline constexpr size_t kCueMaxEntries = 99;
inline constexpr size_t kCueMaxBytes = 1u << 20;
inline constexpr size_t kCueMaxLine = 4096;

CueSheet parse_cue_sheet(const std::filesystem::path& cue_path);

// Whether a TRACK mode word names sectors the disc reader reads: AUDIO and the modes of
// 2352-byte (raw) and 2048-byte sectors.
bool cue_track_mode_readable(const std::string& mode);

// A FILE name resolved under base: backslashes become slashes, and when nothing exists
// under the exact name, a directory entry that differs only in the letter case of the
// last component is taken.
std::filesystem::path resolve_cue_relative_file(const std::filesystem::path& base, const std::string& name);

// The path's extension (from the last dot of its last component; a leading dot alone is
// no extension) equals ext (dot included, as in ".cue") without regard to ASCII case.
bool path_has_extension_ci(const std::filesystem::path& path, const std::string& ext);

} // namespace DUREzavorV4
