/*
 * Identifies a disc image: its track layout, volume name, boot serial, region and optional CRC-32,
 * and whether it meets a netplay expectation. identify_disc resolves the path, reads the track
 * layout through an ISOReader, then hands the record to identify_chd for a .chd image or to
 * identify_file for the rest. Both look for the ISO9660 descriptor first and go no further without
 * it, then scan the start of the data for the serial. The results gather in one DiscIdentity,
 * where a failed step leaves its fields at their earlier values and puts a text in message. The
 * netplay check comes last because it compares fields filled in before it.
 */
#include "runtime/disc/disc_identity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "runtime/disc/crc32.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/disc_path.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/disc/psx_sha256.h"
#include "runtime/platform/psx_types.h"

namespace DUREzavorV4 {

namespace fs = std::filesystem;

namespace {

// The file branch scans this many bytes of the file as stored, the CHD branch up to kScanSectors
// sectors of user data. With 2048 user bytes a sector, 8192 sectors are the same 16 MiB, while a
// file of raw 2352-byte sectors fits only 7133 whole sectors into it.
constexpr size_t kScanBytes = 16u << 20;
constexpr u32 kScanSectors = 8192;
constexpr size_t kCrcBlock = 1u << 20;

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::string upper_text(std::string text)
{
    for (char& c : text)
        c = upper(c);
    return text;
}

// Tests the descriptor type, the standard identifier and the version, so the buffer must hold at
// least 7 bytes.
bool is_primary_descriptor(const u8* sector)
{
    return sector[0] == 1 && std::memcmp(sector + 1, "CD001", 5) == 0 && sector[6] == 1;
}

// The volume identifier is a fixed field of 32 bytes at offset 40, padded with blanks. The padding
// is cut off, and a field of nothing but blanks gives an empty string.
std::string descriptor_volume_id(const u8* sector)
{
    std::string id(reinterpret_cast<const char*>(sector + 40), 32);
    size_t end = id.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : id.substr(0, end + 1);
}

bool block_contains(const std::vector<u8>& block, const std::string& text)
{
    // std::search finds an empty pattern at the beginning, so without this test an empty text
    // would count as present in any block that has bytes.
    if (text.empty())
        return false;
    return std::search(block.begin(), block.end(), text.begin(), text.end()) != block.end();
}

// Expects a non-empty expected serial, since two empty strings would compare equal in the last
// line. The block is searched as it stands, with only the wanted text upper-cased; lower-case text
// on the disc can still match through serial, which scan_boot_serial has already upper-cased.
bool decide_serial_match(const std::vector<u8>& block, const std::string& expected, const std::string& serial)
{
    const std::string wanted = upper_text(expected);
    if (block_contains(block, wanted))
        return true;
    if (wanted.size() == 10 && wanted[4] == '-') {
        // The form SYSTEM.CNF writes: ABCD_123.45.
        std::string file_form = wanted.substr(0, 4) + "_" + wanted.substr(5, 3) + "." + wanted.substr(8, 2);
        if (block_contains(block, file_form))
            return true;
    }
    return serial == wanted;
}

std::string hex_lower(const u8* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

// Hashes a plain text description of the track layout, one line per track. The text is the format:
// a change to a word, a separator or the order of the fields changes the digest, and fingerprints
// stored earlier stop matching.
std::string toc_fingerprint(const PS1::ISOReader& reader, i32 tracks, u32 leadout)
{
    std::string text = "durezavor-toc-v1\n";
    text += "tracks=" + std::to_string(tracks) + "\n";
    text += "leadout=" + std::to_string(leadout) + "\n";
    for (i32 n = 1; n <= tracks; ++n) {
        text += "t=" + std::to_string(n) + ",a=" + (reader.TrackIsAudio(n) ? "1" : "0") +
                ",start=" + std::to_string(reader.TrackStartLBA(n)) +
                ",pregap=" + std::to_string(reader.TrackPregapLBA(n)) + "\n";
    }
    u8 digest[32];
    psx_sha256_compute(text.data(), text.size(), digest);
    return hex_lower(digest, sizeof digest);
}

// A refusal's message followed by the reader's reason, when it gave one.
std::string with_reason(const std::string& message, const PS1::ISOReader& reader)
{
    return reader.OpenError().empty() ? message : message + " " + reader.OpenError();
}

void identify_chd(DiscIdentity& id, const fs::path& image, const std::string& expected_serial,
                  u32 expected_crc, bool compute_crc)
{
    PS1::ISOReader reader;
    // This reader is separate from the one identify_disc used for the track layout, so opened and
    // toc_opened are set independently of each other.
    if (!reader.Open(image.string())) {
        id.message = with_reason("Could not open or decode the CHD disc image.", reader);
        return;
    }
    id.opened = true;
    u8 sector[PS1::kSectorUserBytes];
    // ISO9660 puts its primary volume descriptor in sector 16. The order of the test matters, as
    // the buffer is not initialised and may be looked at only after a successful read.
    if (!reader.ReadSector(16, sector) || !is_primary_descriptor(sector)) {
        id.message = "No ISO9660 CD001 header was found in the CHD data track.";
        id.region = region_from_serial(expected_serial);
        return;
    }
    id.iso_found = true;
    id.volume_id = descriptor_volume_id(sector);

    // A short image is scanned to its end only, so the loop below never asks for a sector past the
    // last one.
    const u32 count = std::min(reader.GetSectorCount(), kScanSectors);
    std::vector<u8> block(size_t(count) * PS1::kSectorUserBytes);
    bool scanned = true;
    for (u32 lba = 0; lba < count; ++lba) {
        if (!reader.ReadSector(lba, block.data() + size_t(lba) * PS1::kSectorUserBytes)) {
            scanned = false;
            break;
        }
    }
    if (!scanned) {
        // Not fatal: iso_found and volume_id stay set, the region comes from the expected serial,
        // and the CRC below is still attempted.
        id.message = "The CHD header is present, but its data track could not be scanned.";
    } else {
        id.serial = scan_boot_serial(block.data(), block.size());
        if (id.has_expected_serial)
            id.serial_match = decide_serial_match(block, expected_serial, id.serial);
    }
    // The serial found on the disc takes precedence; the expected one only fills in when nothing
    // was found.
    id.region = region_from_serial(id.serial.empty() ? expected_serial : id.serial);

    if (compute_crc) {
        // Chained over the raw sectors in order, starting from the preset and inverted once at the
        // end, which equals the CRC-32 of all those sectors laid end to end. The file branch
        // hashes the bytes of data_path instead, so the two values need not agree for the same
        // disc.
        u32 crc = 0xFFFFFFFFu;
        u8 raw[PS1::kSectorRawBytes];
        const u32 total = reader.GetSectorCount();
        for (u32 lba = 0; lba < total; ++lba) {
            if (!reader.ReadRawSector(lba, raw)) {
                // A CRC of part of the disc would be meaningless, so disc_crc and crc_match are
                // left untouched.
                id.crc_computed = false;
                id.message = "The CHD opened, but a raw sector could not be decoded.";
                return;
            }
            crc = crc32_update(crc, raw, sizeof raw);
        }
        id.disc_crc = ~crc;
        id.crc_computed = true;
        if (id.has_expected_crc)
            id.crc_match = expected_crc == id.disc_crc;
    }
}

bool read_exact(std::ifstream& in, u64 offset, u8* buffer, size_t size)
{
    // A read that hit the end of the file leaves error bits behind, and with the fail bit set
    // seekg does nothing. Clearing them before and after lets one short read be followed by
    // another attempt on the same stream.
    in.clear();
    in.seekg(std::streamoff(offset));
    if (!in)
        return false;
    in.read(reinterpret_cast<char*>(buffer), std::streamsize(size));
    // Success is judged by the byte count, not the stream state: a read that ends short is a
    // failure even though some bytes arrived.
    bool ok = in.gcount() == std::streamsize(size);
    in.clear();
    return ok;
}

// The file branch: the data track file itself is searched for the volume descriptor.
void identify_file(DiscIdentity& id, const DiscPathResolution& resolution, const std::string& expected_serial,
                   u32 expected_crc, bool compute_crc, const NetplayDiscExpect* expect)
{
    // A cue sheet that resolved to no track file leaves data_path on the sheet itself: its
    // text is no disc data, and the resolution's message says what is wrong with it.
    const bool no_data_file = path_has_extension_ci(resolution.data_path, ".cue");
    // Only a regular file is opened: a named pipe would hold the open up until something
    // writes into it, and a device is no disc image.
    std::error_code ec;
    const bool regular = fs::is_regular_file(resolution.data_path, ec);
    std::ifstream in;
    if (!no_data_file && regular)
        in.open(resolution.data_path, std::ios::binary);
    if (no_data_file || !in.is_open() || !in) {
        id.message = !resolution.message.empty() ? resolution.message
                                                 : "Could not open the disc image or its CUE-referenced BIN file.";
        // With an expectation its check decides netplay_ok; without one the flag is cleared here
        // only if the track layout could not be read either.
        if (expect)
            apply_netplay_disc_expect(id, *expect);
        else if (!id.toc_opened)
            id.netplay_ok = false;
        return;
    }
    id.opened = true;
    in.seekg(0, std::ios::end);
    auto end = in.tellg();
    // tellg gives -1 on failure, which becomes size 0. Both probes below are then skipped and the
    // image is reported as having no descriptor.
    const u64 size = end > 0 ? u64(end) : 0;

    u8 descriptor[PS1::kSectorUserBytes];
    bool found = false;
    // Sector 16 in an image of raw 2352-byte sectors: 16 * 2352 = 37632, plus the 24 bytes that
    // precede the user data of a Mode 2 Form 1 sector. The user data ends at 37656 + 2048 = 39704,
    // hence the size test.
    if (size > 39703)
        found = read_exact(in, 37656, descriptor, sizeof descriptor) && is_primary_descriptor(descriptor);
    // The same sector in an image of plain 2048-byte sectors: 16 * 2048 = 32768, and the file must
    // reach 32768 + 2048 = 34816 to hold all of it.
    if (!found && size >= 34816)
        found = read_exact(in, 32768, descriptor, sizeof descriptor) && is_primary_descriptor(descriptor);
    if (!found) {
        id.message = "No ISO9660 CD001 header was found at the standard PS1 disc locations.";
        id.region = region_from_serial(expected_serial);
        // Each way out of this function applies the expectation when there is one, so a new early
        // return has to do the same.
        if (expect)
            apply_netplay_disc_expect(id, *expect);
        return;
    }
    id.iso_found = true;
    id.volume_id = descriptor_volume_id(descriptor);

    // Never empty, because a descriptor was found and the file therefore has at least 34816 bytes.
    std::vector<u8> block(size_t(std::min<u64>(size, kScanBytes)));
    if (!read_exact(in, 0, block.data(), block.size())) {
        id.message = "The ISO header is present, but the image could not be scanned.";
    } else {
        id.serial = scan_boot_serial(block.data(), block.size());
        if (id.has_expected_serial)
            id.serial_match = decide_serial_match(block, expected_serial, id.serial);
    }
    id.region = region_from_serial(id.serial.empty() ? expected_serial : id.serial);

    if (compute_crc) {
        std::vector<u8> chunk(kCrcBlock);
        u32 crc = 0xFFFFFFFFu;
        u64 done = 0;
        in.clear();
        in.seekg(0);
        while (done < size && in) {
            // The last block is usually short: a file of 2.5 MiB is read as 1, 1 and 0.5 MiB. That
            // read sets the error bits, which ends the loop, but its bytes are counted by gcount
            // and hashed first.
            in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size()));
            std::streamsize got = in.gcount();
            if (got <= 0)
                break;
            crc = crc32_update(crc, chunk.data(), size_t(got));
            done += u64(got);
        }
        in.clear();
        // Only a complete pass counts. After a read error the CRC stays marked as not computed and
        // no match is decided.
        if (done == size) {
            id.disc_crc = ~crc;
            id.crc_computed = true;
            if (id.has_expected_crc)
                id.crc_match = expected_crc == id.disc_crc;
        }
    }
    if (expect)
        apply_netplay_disc_expect(id, *expect);
}

} // namespace

// Finds the boot file name after a cdrom: prefix in any letter case and turns it into the usual
// serial form. From cdrom:\SLUS_012.34;1 it takes SLUS_012.34, drops the punctuation to get
// SLUS01234, and returns SLUS-01234. The data may be any bytes; if a prefix is followed by
// something else, the search goes on, and without a fitting name the result is empty.
std::string scan_boot_serial(const u8* data, size_t size)
{
    if (!data || size < 6)
        return {};
    static const char kPrefix[] = "CDROM:";
    // The strict comparison leaves at least one byte after the prefix. Writing it as a sum avoids
    // the unsigned wrap-around that size - 6 would have for small sizes.
    for (size_t at = 0; at + 6 < size; ++at) {
        bool match = true;
        for (size_t k = 0; k < 6 && match; ++k)
            match = upper(char(data[at + k])) == kPrefix[k];
        if (!match)
            continue;
        size_t pos = at + 6;
        while (pos < size && (data[pos] == '\\' || data[pos] == '/'))
            ++pos;
        std::string taken;
        // The length limit stops a chance hit in binary data from collecting bytes without end.
        while (pos < size && taken.size() < 33) {
            char c = char(data[pos]);
            if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';')
                break;
            taken += c;
            ++pos;
        }
        // Keeps the last component of the name, so a boot file inside a directory gives its own
        // name and not that of the directory.
        size_t slash = taken.find_last_of("\\/");
        if (slash != std::string::npos)
            taken = taken.substr(slash + 1);
        std::string name;
        for (char c : taken)
            if (is_letter(c) || is_digit(c))
                name += upper(c);
        // Four letters followed by five digits; characters after those nine are ignored. The
        // length test comes first because it guards the indexing.
        if (name.size() >= 9 && is_letter(name[0]) && is_letter(name[1]) && is_letter(name[2]) &&
            is_letter(name[3]) && is_digit(name[4]) && is_digit(name[5]) && is_digit(name[6]) &&
            is_digit(name[7]) && is_digit(name[8]))
            return name.substr(0, 4) + "-" + name.substr(4, 5);
    }
    return {};
}

// Looks at the first four characters only, in any letter case. An unknown prefix or a shorter
// string gives an empty region.
std::string region_from_serial(const std::string& serial)
{
    if (serial.size() < 4)
        return {};
    const std::string prefix = upper_text(serial.substr(0, 4));
    for (const char* p : {"SCUS", "SLUS", "LSP9"})
        if (prefix == p)
            return "NTSC-U";
    for (const char* p : {"SCES", "SLES", "SCED", "SLED"})
        if (prefix == p)
            return "PAL";
    for (const char* p : {"SCPS", "SLPS", "SCPM", "SLPM", "ESPM"})
        if (prefix == p)
            return "NTSC-J";
    return {};
}

// Starts from accepted and stops at the first rule that fails, so netplay_message names one reason
// only. Earlier netplay results are overwritten, while the other fields of id are only read.
void apply_netplay_disc_expect(DiscIdentity& id, const NetplayDiscExpect& expect)
{
    id.netplay_ok = true;
    id.netplay_message.clear();
    auto refuse = [&](const std::string& text) {
        id.netplay_ok = false;
        id.netplay_message = text;
    };
    // Has to come first: without an opened TOC the track count, lead-out and fingerprint were
    // never filled in, and comparing them would give a misleading reason.
    if (!id.toc_opened) {
        refuse("Disc TOC could not be opened for netplay.");
        return;
    }
    if (expect.require_cue && (!id.uses_cue || id.cue_fallback)) {
        refuse("Netplay requires the full .cue (with all track files), not a bare .bin / incomplete dump.");
        return;
    }
    // A required count below 1 means the count is not checked. The lead-out has a flag of its own
    // for that, and the fingerprint is skipped when the expected text is empty.
    if (expect.tracks >= 1 && expect.tracks != id.tracks) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Disc has %d track(s); netplay requires %d (use the supported multi-track .cue dump).",
                      int(id.tracks), int(expect.tracks));
        refuse(text);
        return;
    }
    if (expect.check_leadout && expect.leadout != id.leadout) {
        char text[160];
        std::snprintf(text, sizeof text, "Disc lead-out LBA %u != required %u.", unsigned(id.leadout),
                      unsigned(expect.leadout));
        refuse(text);
        return;
    }
    // An exact text comparison against lower-case hex digits, so an expected fingerprint in upper
    // case would be refused.
    if (!expect.toc_fingerprint.empty() && expect.toc_fingerprint != id.toc_fingerprint)
        refuse("Disc TOC fingerprint does not match this build's required dump.");
}

DiscIdentity identify_disc(const fs::path& disc, const std::string& expected_serial, u32 expected_crc,
                           bool has_expected_crc, bool compute_crc, const NetplayDiscExpect* expect)
{
    DiscIdentity id;
    id.has_expected_serial = !expected_serial.empty();
    id.has_expected_crc = has_expected_crc;

    // Two paths are used from here on: mount_path is what the reader opens for the track layout,
    // data_path is the file that identify_file reads directly.
    const DiscPathResolution resolution = resolve_disc_path(disc);
    id.uses_cue = resolution.uses_cue;
    id.cue_fallback = resolution.cue_fallback;
    id.redirected_to_cue = resolution.redirected_to_cue;

    {
        // The block closes this reader before the image is opened again below. A failure here does
        // not end the identification; serial and volume name may still be found, and mount_error
        // keeps the reason even if a later step replaces message.
        PS1::ISOReader reader;
        if (!reader.Open(resolution.mount_path.string())) {
            id.message = with_reason(
                "Could not mount the disc image for TOC inspection (missing track FILE or unreadable cue).", reader);
            id.mount_error = reader.OpenError().empty() ? "the image could not be opened." : reader.OpenError();
        } else {
            id.toc_opened = true;
            // At least one track, so the fingerprint text contains a track line even when the
            // reader reports none.
            id.tracks = std::max(1, reader.TrackCount());
            id.leadout = reader.GetSectorCount();
            id.toc_fingerprint = toc_fingerprint(reader, id.tracks, id.leadout);
        }
    }

    // Lower-cased so that .CHD and .chd take the same branch.
    std::string extension = resolution.mount_path.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (extension == ".chd") {
        identify_chd(id, resolution.mount_path, expected_serial, expected_crc, compute_crc);
        // A CHD is held to the same netplay expectation as a file image: its TOC is known
        // the same way, and a session must not accept a different dump because of its
        // container.
        if (expect)
            apply_netplay_disc_expect(id, *expect);
        return id;
    }
    identify_file(id, resolution, expected_serial, expected_crc, compute_crc, expect);
    return id;
}

} // namespace DUREzavorV4
