/*
 * Settles which disc image the game runs from, judges discs for start-up and for the launcher, and
 * hands the boot executable's text to the dispatcher. resolve_disc_for_runtime goes through the
 * possible sources and passes each candidate through normalize_disc_path_for_launch and
 * validate_disc_for_launch. ae_disc_verify makes a stricter check on the same identify_disc call,
 * adding CRC and netplay, and reports through a record instead of dialogs. Both look up per-disc
 * expectations in global tables, which must be filled before either runs.
 */
#include "frontend/disc_choice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "frontend/bios_choice.h"
#include "netplay/psx_netplay.h"
#include "frontend/runtime_paths.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/machine/code_pages.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

// Keyed by disc_stem_key, as is the fingerprint table below. An empty table and a table that lacks
// the disc mean different things to expected_serial_for_disc.
std::unordered_map<std::string, std::string> g_disc_serials;
std::unordered_map<std::string, std::string> g_disc_netplay_fps;
DUREzavorV4::NetplayDiscExpect g_netplay_disc_expect;
// Read by ae_disc_verify: the CRC counts only while g_lnch_has_crc is set, and the netplay fields
// of the record are judged only while g_lnch_netplay_available is.
std::string g_lnch_expected_serial;
uint32_t g_lnch_expected_crc = 0;
bool g_lnch_has_crc = false;
bool g_lnch_netplay_available = false;
// These two hold the result of the latest ae_disc_verify call that had a path and a record;
// without netplay on offer they are cleared.
std::string g_session_disc_fp;
bool g_session_netplay_disc_ok = false;

namespace {

constexpr uint32_t kExeHeaderBytes = 2048;

template <size_t N>
void copy_text(char (&out)[N], const std::string& text)
{
    // N is taken from the array itself; longer text is cut to N - 1 characters and still
    // terminated.
    std::snprintf(out, N, "%s", text.c_str());
}

// The dispatcher keeps the reference text for the rest of the run: it lives here, and a
// new one replaces it only after the dispatcher was handed the new one.
std::vector<uint8_t> s_text_image;

// The mask clears the top three address bits, so 0x80010000 is registered as 0x00010000. swap
// trades buffers without moving the bytes, so the address just handed over stays valid in
// s_text_image. The caller's vector is left with the old text and frees it.
void register_text(uint32_t load_address, std::vector<uint8_t>&& payload)
{
    dirty_ram_register_text_image(load_address & 0x1FFFFFFF, payload.data(), static_cast<uint32_t>(payload.size()));
    s_text_image.swap(payload);
}

std::string after_last_separator(const std::string& text)
{
    size_t cut = text.find_last_of("/\\");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The boot executable SYSTEM.CNF names after "cdrom:", without folders or version.
std::string boot_name_from_system_cnf(PS1::ISOReader& reader)
{
    uint8_t buffer[2048] = {};
    // Reading at most 2047 bytes into the zeroed 2048 leaves a terminator for the string built
    // below.
    uint64_t got = reader.ReadFile("SYSTEM.CNF", buffer, 2047);
    if (got == 0)
        return {};
    std::string text(reinterpret_cast<const char*>(buffer));
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The search uses the lowered copy, but the name is cut from the original at the same offset.
    // From "cdrom:\DIR\GAME.EXE;1" the loop collects "DIR\GAME.EXE", stops at the semicolon, and
    // the folder is removed last.
    size_t at = lower.find("cdrom:");
    if (at == std::string::npos)
        return {};
    size_t i = at + 6;
    while (i < text.size() && (text[i] == '\\' || text[i] == '/'))
        ++i;
    std::string name;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';')
            break;
        name.push_back(c);
        ++i;
        if (name.size() > 64)
            break;
    }
    return after_last_separator(name);
}

// Whether a disc that did not open is missing: the file itself, or a track file its cue
// sheet names. Anything else that did not open is there but is no disc image of its kind.
bool disc_files_missing(const fs::path& path)
{
    if (!path_exists_quiet(path))
        return true;
    if (!DUREzavorV4::path_has_extension_ci(path, ".cue"))
        return false;
    const DUREzavorV4::CueSheet sheet = DUREzavorV4::parse_cue_sheet(path);
    return std::any_of(sheet.files.begin(), sheet.files.end(),
                       [](const DUREzavorV4::CueFileRef& file) { return !file.exists; });
}

} // namespace

// "Game.cue" and "Game.bin" both give "GAME", so a table entry still matches after
// normalize_disc_path_for_launch has swapped the extension.
std::string disc_stem_key(const fs::path& path)
{
    return uppercase_ascii(path.stem().string());
}

fs::path normalize_disc_path_for_launch(const fs::path& path)
{
    fs::path abs = absolute_or_same(path);
    // Both spellings are tried because file names can be case-sensitive. A sheet without a .bin of
    // the same stem, such as one that has only "Game (Track 1).bin" beside it, stays a .cue path.
    if (uppercase_ascii(abs.extension().string()) == ".CUE") {
        for (const char* ext : {".bin", ".BIN"}) {
            fs::path sibling = abs;
            sibling.replace_extension(ext);
            if (path_exists_quiet(sibling))
                return absolute_or_same(sibling);
        }
    }
    return abs;
}

std::string expected_serial_for_disc(const fs::path& path, const std::string& fallback_serial)
{
    // Without a table, the fallback serves every disc. With one, an unlisted disc gets an empty
    // serial, which validate_disc_for_launch takes as no demand at all.
    if (g_disc_serials.empty())
        return fallback_serial;
    auto it = g_disc_serials.find(disc_stem_key(path));
    return it == g_disc_serials.end() ? std::string() : it->second;
}

// Works on a copy of the general expectation and replaces only its fingerprint; a disc that is not
// listed keeps the general one.
DUREzavorV4::NetplayDiscExpect netplay_expect_for_disc(const fs::path& path)
{
    DUREzavorV4::NetplayDiscExpect expect = g_netplay_disc_expect;
    if (!g_disc_netplay_fps.empty()) {
        auto it = g_disc_netplay_fps.find(disc_stem_key(path));
        if (it != g_disc_netplay_fps.end())
            expect.toc_fingerprint = it->second;
    }
    return expect;
}

// True means that start-up may go on, not that the disc is the right one: a wrong serial only
// brings a warning. Each false comes after a launcher_warning call, so callers need not report it
// again.
bool validate_disc_for_launch(const fs::path& path, const std::string& expected_serial)
{
    // Something that is there but is no file is refused before anything opens it: a
    // folder holds no image, and a named pipe would hold the start-up up until something
    // wrote into it.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
        const std::string text = std::string(fs::is_directory(st)
                                                 ? "The selected path is a folder, not a disc image."
                                                 : "The selected path is not a regular file (a named pipe, a device or "
                                                   "a socket), so it is not read as a disc image.") +
                                 "\n\nSelected path:\n" + path.string();
        launcher_warning("Disc Image Not Found", text.c_str());
        return false;
    }
    std::string expected = expected_serial_for_disc(path, expected_serial);
    // No CRC and no netplay expectation are passed here, unlike in ae_disc_verify, so the disc is
    // matched by serial alone.
    DUREzavorV4::DiscIdentity id = DUREzavorV4::identify_disc(path, expected, 0, false, false, nullptr);
    bool id_ok = expected.empty() || id.serial_match;
    std::string message = id.message;
    if (id.opened && id.iso_found && !id_ok && message.empty())
        message = "The disc header is readable, but it does not contain the expected game ID " +
                  uppercase_ascii(expected) + " in the early disc metadata.";
    if (!id.opened) {
        std::string text = message + "\n\nSelected path:\n" + path.string();
        launcher_warning(disc_files_missing(path) ? "Disc Image Not Found" : "Disc Could Not Be Mounted", text.c_str());
        return false;
    }
    // It opens but is no readable disc, and the drive's reader would not take it either (an
    // empty file, one shorter than a sector): said once, here, rather than warned about
    // and then refused again as "found and verified" when the drive is loaded. A disc that
    // identifies but does not mount (a cue sheet missing a track file) still gets the
    // drive's own message.
    if (!id.toc_opened && (!id.iso_found || !id_ok)) {
        std::string text = "The disc image cannot be mounted: " + id.mount_error + "\n\nSelected path:\n" + path.string();
        launcher_warning("Disc Could Not Be Mounted", text.c_str());
        return false;
    }
    if (!id.iso_found || !id_ok) {
        std::string text = message + "\n\nThis may be the wrong game or a corrupt image. The runtime will try to run "
                                     "it anyway.";
        launcher_warning("Disc Image Warning", text.c_str());
    }
    return true;
}

// The order is command line, chosen disc, cached path, file picker. A disc from the command line
// is final: when it is refused the result is empty and no other source is tried. An empty path
// means that there is no disc to run.
fs::path resolve_disc_for_runtime(const fs::path& chosen_disc, const char* cli_disc, const std::string& expected_serial,
                                  const char* argv0)
{
    if (cli_disc != nullptr && cli_disc[0] != '\0') {
        fs::path p = normalize_disc_path_for_launch(cli_disc);
        return validate_disc_for_launch(p, expected_serial) ? p : fs::path();
    }
    if (!chosen_disc.empty()) {
        fs::path p = chosen_disc;
        if (p.is_relative()) {
            fs::path found = resolve_existing_runtime_path(p.string().c_str(), argv0);
            if (!found.empty())
                p = found;
        }
        p = normalize_disc_path_for_launch(p);
        // The existence test comes first so that a missing file leads on to the next source
        // without a dialog. A file that is there but refused has already been reported by
        // validate_disc_for_launch.
        if (path_exists_quiet(p) && validate_disc_for_launch(p, expected_serial))
            return p;
    }
    fs::path cached = read_cached_path(argv0, "disc.cfg");
    if (!cached.empty()) {
        fs::path p = normalize_disc_path_for_launch(cached);
        if (!p.empty() && path_exists_quiet(p) && validate_disc_for_launch(p, expected_serial))
            return p;
    }
    const std::string& g = s_picker_game_name;
    std::string body = "Step 2 of 2 \u2014 game disc image\n\nIn the next window, select your " + g;
    if (!expected_serial.empty())
        body += " (" + expected_serial + ")";
    body += " disc image ripped from your own disc.\n\nAccepted formats: .cue (preferred, with its .bin next to it), "
            ".bin, .img, .iso, .car (digital re-release), or .chd.\n\n(This is NOT the BIOS \u2014 the BIOS was "
            "already chosen.)";
    std::string info_title = g + " \u2014 game disc image needed";
    launcher_info(info_title.c_str(), body.c_str());
    std::string picker_title =
        g + " \u2014 Step 2 of 2: select " + g + " disc image (.cue / .bin / .img / .iso / .car / .chd)";
    const PickerFilter filters[] = {{"PS1 Disc Images (*.cue;*.bin;*.img;*.iso;*.car;*.chd)",
                                     "*.cue;*.bin;*.img;*.iso;*.car;*.chd"},
                                    {"All Files (*.*)", "*.*"},
                                    {nullptr, nullptr}};
    // A refused pick opens the picker again; the way out without a disc is pick_runtime_file
    // returning false. Only an accepted pick is written to disc.cfg, not a path from another
    // source.
    for (;;) {
        fs::path picked;
        if (!pick_runtime_file(picker_title.c_str(), filters, picked, "--disc"))
            return {};
        fs::path p = normalize_disc_path_for_launch(picked);
        if (validate_disc_for_launch(p, expected_serial)) {
            write_cached_path(argv0, "disc.cfg", p);
            return p;
        }
    }
}

// Any failure with the local executable falls through to the disc, and if that fails too, nothing
// is registered and only the log tells. A 6144-byte executable loaded at 0x80010000 gives 4096
// bytes of text, logged as ending at 0x80011000, the first address after it.
void arm_text_image_guard(const fs::path& exe_path, uint32_t text_load_address, const fs::path& disc_path)
{
    if (!exe_path.empty()) {
        std::ifstream in(exe_path, std::ios::binary);
        if (in) {
            in.seekg(0, std::ios::end);
            std::streamoff size = in.tellg();
            // The strict comparison keeps the payload from being empty and the subtraction from
            // wrapping; a failed tellg gives -1 and stops here too.
            if (size > std::streamoff(kExeHeaderBytes)) {
                std::vector<uint8_t> payload(size_t(size) - kExeHeaderBytes);
                in.seekg(kExeHeaderBytes, std::ios::beg);
                if (in.read(reinterpret_cast<char*>(payload.data()), std::streamsize(payload.size()))) {
                    // Taken before register_text, whose swap leaves the previous text in payload.
                    uint32_t length = static_cast<uint32_t>(payload.size());
                    register_text(text_load_address, std::move(payload));
                    psx_log_info("text image guard armed (0x%08X..0x%08X, local EXE)", text_load_address,
                                 text_load_address + length);
                    return;
                }
            }
        }
    }
    if (!disc_path.empty()) {
        PS1::ISOReader reader;
        if (reader.Open(disc_path.string())) {
            std::string candidate = after_last_separator(exe_path.string());
            PS1::ISOFileEntry entry;
            // The local executable's file name is tried on the disc first, even if that file could
            // not be read. Otherwise the name from SYSTEM.CNF is used, and only if the disc holds
            // it.
            if (candidate.empty() || !reader.FindFile(candidate, entry)) {
                std::string boot = boot_name_from_system_cnf(reader);
                candidate = !boot.empty() && reader.FindFile(boot, entry) ? boot : std::string();
            }
            if (!candidate.empty() && reader.FindFile(candidate, entry) && entry.size > kExeHeaderBytes) {
                std::vector<uint8_t> whole(entry.size);
                uint64_t got = reader.ReadFile(candidate, whole.data(), whole.size());
                if (got > kExeHeaderBytes) {
                    // The copy ends at got, not at entry.size, so after a short read the unread
                    // zero bytes are not registered as text.
                    std::vector<uint8_t> payload(whole.begin() + kExeHeaderBytes, whole.begin() + long(got));
                    uint32_t length = static_cast<uint32_t>(payload.size());
                    register_text(text_load_address, std::move(payload));
                    psx_log_info("text image guard armed (0x%08X..0x%08X, disc %s)", text_load_address,
                                 text_load_address + length, candidate.c_str());
                    return;
                }
            }
        }
    }
    psx_log_info("WARNING: text image guard NOT armed (no local EXE, no disc boot EXE) \u2014 native text dispatch "
                 "will be conservative");
}

// Returns 1 whenever the record was filled, even for a refused disc; the judgement is in verdict.
// 0 means a missing argument, with the record and the session globals untouched.
extern "C" int ae_disc_verify(const char* path, TavrixLauncherCDiscVerify* record)
{
    if (path == nullptr || path[0] == '\0' || record == nullptr)
        return 0;
    std::memset(record, 0, sizeof *record);
    std::string expected = expected_serial_for_disc(path, g_lnch_expected_serial);
    DUREzavorV4::NetplayDiscExpect expect = netplay_expect_for_disc(path);
    DUREzavorV4::DiscIdentity id = DUREzavorV4::identify_disc(
        path, expected, g_lnch_expected_crc, g_lnch_has_crc, g_lnch_has_crc, g_lnch_netplay_available ? &expect : nullptr);
    // Falls back to the expected serial, so an empty field means that the disc gave none and none
    // was expected.
    copy_text(record->serial, !id.serial.empty() ? id.serial : expected);
    copy_text(record->region, id.region);
    record->identified = id.iso_found ? 1 : 0;
    if (g_lnch_netplay_available) {
        record->track_count = id.tracks;
        record->netplay_match = id.netplay_ok ? 1 : 0;
        copy_text(record->fingerprint, id.toc_fingerprint);
        copy_text(record->message, id.netplay_message);
        g_session_disc_fp = id.toc_fingerprint;
        // A match without a fingerprint does not count for the session, though netplay_match in
        // the record still shows it.
        g_session_netplay_disc_ok = id.netplay_ok && !id.toc_fingerprint.empty();
        psx_lobby_set_disc_fp(id.toc_fingerprint.c_str());
    } else {
        record->netplay_match = 1;
        g_session_netplay_disc_ok = false;
        g_session_disc_fp.clear();
    }
    // Why a disc is refused, for the launcher to show beside its verdict (the message field
    // is the netplay note only while netplay is offered): a path that is not there named.
    auto refusal = [&]() -> std::string {
        if (!path_exists_quiet(path))
            return "Not found: " + std::string(path);
        // An image that opened without its track layout gets mount_error; the other cases use the
        // message from identify_disc.
        if (!id.opened || id.toc_opened)
            return id.message;
        return "Cannot be mounted: " + id.mount_error;
    };
    // Identity outranks the rest: an unreadable disc or a wrong serial gives 3 whatever the CRC
    // says. A CRC counts against the disc only if it was computed. What remains is 1, or 2 when
    // netplay is offered and the disc does not match (2 - 0).
    if (!id.opened || !id.iso_found || (id.has_expected_serial && !id.serial_match))
        record->verdict = 3;
    else if (id.has_expected_crc && id.crc_computed && !id.crc_match)
        record->verdict = 2;
    else
        record->verdict = !g_lnch_netplay_available ? 1 : 2 - (id.netplay_ok ? 1 : 0);
    // "Verified" needs something that was verified: a disc with no boot serial to show is
    // not recognised, and one whose serial names no region is verified with a warning.
    if (record->verdict == 1 && record->serial[0] == '\0')
        record->verdict = 0;
    else if (record->verdict == 1 && record->region[0] == '\0')
        record->verdict = 2;
    // Runs last because the step above can still turn a 1 into 0, and such a disc needs its reason
    // as well. With netplay on offer the netplay note stays in place.
    if (!g_lnch_netplay_available && (record->verdict == 0 || record->verdict == 3))
        copy_text(record->message, refusal());
    return 1;
}
