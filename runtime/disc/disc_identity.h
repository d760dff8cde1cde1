// What a chosen disc image is, without mounting it in the drive: whether it opens, its
// ISO 9660 volume, the game's boot serial and region, optionally a CRC-32, the track
// layout and a TOC fingerprint that netplay peers compare. Never fails as a function:
// the flags say how far it got and the message says, for the user, what went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include "runtime/platform/psx_types.h"

namespace DUREzavorV4 {

struct DiscIdentity {
    bool opened = false;
    bool iso_found = false;
    std::string volume_id;
    std::string serial;           // four letters, a dash, five digits; empty when none
    std::string region;           // "NTSC-U", "PAL", "NTSC-J" or empty
    bool has_expected_serial = false;
    bool serial_match = false;
    bool crc_computed = false;
    u32 disc_crc = 0;
    bool has_expected_crc = false;
    bool crc_match = false;
    bool uses_cue = false;
    bool cue_fallback = false;
    bool redirected_to_cue = false;
    bool toc_opened = false;
    std::string mount_error;      // why the drive's reader would not open it (empty when it does)
    i32 tracks = 0;
    u32 leadout = 0;
    std::string toc_fingerprint;  // 64 lower-case hex digits; empty without a TOC
    bool netplay_ok = true;
    std::string netplay_message;
    std::string message;
};

// The disc a netplay session requires.
struct NetplayDiscExpect {
    bool require_cue = false;
    i32 tracks = 0;           // below 1: any
    bool check_leadout = false;
    u32 leadout = 0;
    std::string toc_fingerprint;  // empty: any
};

DiscIdentity identify_disc(const std::filesystem::path& disc, const std::string& expected_serial,
                           u32 expected_crc, bool has_expected_crc, bool compute_crc,
                           const NetplayDiscExpect* expect);

void apply_netplay_disc_expect(DiscIdentity& identity, const NetplayDiscExpect& expect);

// The serial of the executable a "cdrom:" boot path names, in a block of disc data.
std::string scan_boot_serial(const u8* data, size_t size);
std::string region_from_serial(const std::string& serial);

} // namespace DUREzavorV4
