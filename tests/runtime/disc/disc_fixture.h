// The disc images the disc tests read, made by the real tools: an ISO 9660 image from
// xorriso, the raw Mode 2 and Mode 1 sectors built from it here, a three-file cue/bin dump
// with two audio tracks behind INDEX 00 pregaps, and CHDs chdman makes of them with every
// codec it offers (plus the Zstandard ones of the test writer). They are made once per
// build of the test program and shared by all its test processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace disc_test {

namespace fs = std::filesystem;

inline constexpr uint32_t kRaw = 2352;
inline constexpr uint32_t kUser = 2048;

std::vector<uint8_t> pseudo_random(size_t size, uint32_t seed);

// Raw sectors of 2048-byte user data, numbered from first_lba: Mode 2 Form 1 (subheader,
// EDC, parity over the zeroed header) or Mode 1 (EDC, zero area, parity).
std::vector<uint8_t> mode2_form1_sectors(const std::vector<uint8_t>& user, uint32_t first_lba = 0);
std::vector<uint8_t> mode1_sectors(const std::vector<uint8_t>& user, uint32_t first_lba = 0);
// 16-bit stereo little-endian CD audio: two tones and a little noise, so every sector differs.
std::vector<uint8_t> audio_sectors(size_t count, uint32_t seed);

// The CD-ROM EDC (CRC-32 with polynomial 0xD8018001, reflected, no preset or inversion).
uint32_t cd_edc(const uint8_t* data, size_t size);

std::string shell_quote(const fs::path& path);
// Runs a command; false (with its output in log) when it fails.
bool run_tool(const std::string& command, std::string* log = nullptr);

// An ISO that xorriso makes in dir, whose SYSTEM.CNF boots WAIT.EXE: an executable of
// `sectors` sectors of patterned text loaded at `entry` and entered there. Empty when xorriso
// fails.
fs::path make_boot_iso(const fs::path& dir, uint32_t entry, uint32_t sectors);

struct ExpectedTrack {
    int number;
    bool audio;
    uint32_t start;
    uint32_t pregap;
};

struct DiscFixture {
    fs::path dir;

    fs::path iso;                       // xorriso, 2048-byte sectors
    fs::path iso_root;                  // the files that went into it
    std::map<std::string, std::vector<uint8_t>> iso_files; // "DATA/README.TXT" -> contents

    fs::path single_bin;                // the ISO as Mode 2/2352 sectors, no cue beside it
    fs::path single_cue_dir;            // single.bin + single.cue (one MODE2/2352 track)
    fs::path single_cue;

    fs::path multi_cue;                 // three files: data, audio, audio
    std::vector<fs::path> multi_bins;
    std::vector<ExpectedTrack> multi_tracks;
    std::vector<uint8_t> multi_sectors; // every raw sector of the dump in LBA order

    fs::path mode1_cue;                 // the ISO as Mode 1/2352 with good parity
    fs::path mode1_bad_cue;             // the same with its parity scrambled
    std::vector<uint8_t> mode1_sectors;

    fs::path cooked_mode1_cue;          // the .iso as MODE1/2048
    fs::path cooked_mode2_cue;          // the Mode 2 sectors as MODE2/2336

    // chdman createcd of the multi-file dump: "none", "cdzl", "cdlz", "cdfl", "zlib",
    // "lzma", "huff", "flac", "default", "hunk32" (32 frames a hunk), "hunk1";
    // of the others: "mode1", "mode1_bad", "cooked_mode1", "cooked_mode2", "single";
    // the test writer's: "writer_cdzl", "writer_cdzs", "writer_zstd", "writer_none",
    // "writer_zstd_4096" (a hunk that is no whole number of frames).
    std::map<std::string, fs::path> chd;

    const fs::path& chd_path(const std::string& name) const;
};

const DiscFixture& disc_fixture();

} // namespace disc_test
