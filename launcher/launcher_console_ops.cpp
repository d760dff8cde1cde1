/*
 * Changes launcher settings on LauncherModel and does the file work behind some of them. Most
 * operations first check for a null model and for the host's offer in m->info, then edit
 * m->settings; a refused call changes nothing and reports nothing. The save and patch operations
 * read whole files into buffers that they free themselves, and patched ROMs are written as new
 * files beside the medium or in the host's cache. Changing the ROM patch choice drops the prepared
 * result, so launcher_model_prepare_rom_patch has to run again before the patched file can be
 * used.
 */
#include "launcher/launcher_console_ops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/ips_patch.h"
#include "launcher/launcher_digest.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "console_binds/other_console_binds.h"
#include "runtime/platform/host_files.h"

namespace {

// Any nonzero value counts as on, so the result is always 0 or 1: 5 becomes 0, then 1.
void flip(int32_t& flag)
{
    flag = flag == 0 ? 1 : 0;
}

} // namespace

int launcher_model_virtual_stylus_available(const LauncherModel* m)
{
    return m && m->info.virtual_stylus_offered ? 1 : 0;
}

int launcher_model_virtual_stylus_enabled(const LauncherModel* m)
{
    // Zero, the untouched setting, counts as on; only a negative value is off. The toggle
    // therefore goes 0, -1, 1, -1 and never writes 0 back.
    return m && m->info.virtual_stylus_offered && m->settings.virtual_stylus >= 0 ? 1 : 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* m)
{
    if (m && m->info.virtual_stylus_offered)
        m->settings.virtual_stylus = m->settings.virtual_stylus >= 0 ? -1 : 1;
}

void launcher_model_toggle_msu1(LauncherModel* m)
{
    if (m && m->info.msu1_offered)
        flip(m->settings.msu1_enabled);
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* folder)
{
    // Stored whether or not the host offers MSU-1; only the toggle asks for the offer.
    if (m)
        lm_copy_text(m->settings.msu1_dir, folder);
}

void launcher_model_toggle_integer_scale(LauncherModel* m)
{
    if (m && m->info.integer_scale_offered)
        flip(m->settings.integer_scale);
}

void launcher_model_toggle_hdpack(LauncherModel* m)
{
    if (m && m->info.hdpack_offered)
        flip(m->settings.hdpack_enabled);
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* folder)
{
    if (m)
        lm_copy_text(m->settings.hdpack_dir, folder);
}

// ---- Transfer Pak ----------------------------------------------------------------------

namespace {

bool tpak_port_ok(const LauncherModel* m, int port)
{
    // The upper limit is the host's port count, so with a count of 2 only ports 0 and 1 pass.
    return m && port >= 0 && port < m->info.tpak_count;
}

} // namespace

void launcher_model_tpak_refresh(LauncherModel* m)
{
    if (!m)
        return;
    for (int port = 0; port < 4; ++port) {
        // Each port is emptied before the host is asked, so a removed ROM or a failed inspection
        // leaves no details of the previous cartridge.
        m->tpak_info[port] = TavrixLauncherCTpakInfo{};
        m->tpak_valid[port] = false;
        const char* rom = m->settings.tpak_rom_path[port];
        const char* save = m->settings.tpak_save_path[port];
        if (!m->info.tpak_inspect || !rom[0])
            continue;
        // The host fills a local struct that is copied only on a nonzero result, so whatever a
        // failed call wrote is dropped. An empty save path is passed as null.
        TavrixLauncherCTpakInfo found{};
        if (m->info.tpak_inspect(rom, save[0] ? save : nullptr, &found) != 0) {
            // The texts are the host's: each kept terminated within its field.
            found.title[sizeof found.title - 1] = '\0';
            found.trainer[sizeof found.trainer - 1] = '\0';
            found.trainer_id[sizeof found.trainer_id - 1] = '\0';
            m->tpak_info[port] = found;
            m->tpak_valid[port] = true;
        }
    }
}

void launcher_model_set_tpak_rom(LauncherModel* m, int port, const char* path)
{
    if (!tpak_port_ok(m, port))
        return;
    lm_copy_text(m->settings.tpak_rom_path[port], path);
    // Choosing a ROM switches the port on even if it was switched off before; an empty path leaves
    // the switch as it was.
    if (m->settings.tpak_rom_path[port][0])
        m->settings.tpak_enabled[port] = 1;
    launcher_model_tpak_refresh(m);
}

void launcher_model_set_tpak_save(LauncherModel* m, int port, const char* path)
{
    if (!tpak_port_ok(m, port))
        return;
    lm_copy_text(m->settings.tpak_save_path[port], path);
    launcher_model_tpak_refresh(m);
}

void launcher_model_clear_tpak(LauncherModel* m, int port)
{
    if (!tpak_port_ok(m, port))
        return;
    m->settings.tpak_rom_path[port][0] = '\0';
    m->settings.tpak_save_path[port][0] = '\0';
    // 0 means no explicit choice, so the port reads as off now and as on again once it has a ROM.
    // The cached details are cleared here directly, without asking the host about the other ports.
    m->settings.tpak_enabled[port] = 0;
    m->tpak_info[port] = TavrixLauncherCTpakInfo{};
    m->tpak_valid[port] = false;
}

int launcher_model_tpak_enabled(const LauncherModel* m, int port)
{
    if (!tpak_port_ok(m, port))
        return 0;
    const int32_t on = m->settings.tpak_enabled[port];
    // Positive is on, negative is off, and 0 follows the ROM path: on when one is set.
    return on > 0 || (on == 0 && m->settings.tpak_rom_path[port][0]) ? 1 : 0;
}

void launcher_model_toggle_tpak(LauncherModel* m, int port)
{
    if (!tpak_port_ok(m, port))
        return;
    // Leaves the opposite of what launcher_model_tpak_enabled reports. From 0 with a ROM the port
    // shows as on, so it becomes -1; without a ROM it becomes 1. The toggle never returns to 0.
    int32_t& on = m->settings.tpak_enabled[port];
    if (on > 0)
        on = -1;
    else if (on < 0)
        on = 1;
    else
        on = m->settings.tpak_rom_path[port][0] ? -1 : 1;
}

// ---- Battery save ----------------------------------------------------------------------

void launcher_model_import_sram(LauncherModel* m, const char* source)
{
    if (!m || lm_empty(m->info.sram_path) || lm_empty(source))
        return;
    char backup[600];
    std::snprintf(backup, sizeof backup, "%s.bak", m->info.sram_path);
    // A first import finds no existing save, so there is nothing to back up and only the copy
    // below runs.
    if (lm_file_opens(m->info.sram_path))
        lm_copy_file(m->info.sram_path, backup);
    lm_copy_file(source, m->info.sram_path);
}

void launcher_model_clear_sram(LauncherModel* m)
{
    if (!m || lm_empty(m->info.sram_path) || !lm_file_opens(m->info.sram_path))
        return;
    char backup[600];
    std::snprintf(backup, sizeof backup, "%s.bak", m->info.sram_path);
    lm_copy_file(m->info.sram_path, backup);
    // The save is removed only once its backup holds the same bytes.
    uint8_t *a = nullptr, *b = nullptr;
    size_t na = 0, nb = 0;
    // The tests stop at the first failure, so an unreadable file or a different size leaves same
    // false and the save stays. The sizes must be compared before memcmp, which reads na bytes
    // from both buffers.
    const bool same = lm_read_whole_file(m->info.sram_path, &a, &na) && lm_read_whole_file(backup, &b, &nb) &&
                      na == nb && std::memcmp(a, b, na) == 0;
    // Both pointers start as null, so freeing is valid even when a read was skipped.
    std::free(a);
    std::free(b);
    if (same)
        std::remove(m->info.sram_path);
}

// ---- MSU-1 -----------------------------------------------------------------------------

namespace {

// The part of a path after its last "/" or "\".
const char* name_part(const char* path)
{
    // Either separator counts, whichever comes last: "a\b/game.bin" gives "game.bin". A path
    // without one is returned whole, and a path ending in one gives an empty name.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace

void launcher_model_apply_msu1_patch(LauncherModel* m)
{
    if (!m || !m->msu1_offer || !m->media_chosen || lm_empty(m->info.msu1_patch_path))
        return;
    uint8_t *rom = nullptr, *patch = nullptr;
    size_t rom_size = 0, patch_size = 0;
    // Both pointers start as null, so one exit can free both, whichever read failed.
    if (!lm_read_whole_file(m->media_path, &rom, &rom_size) ||
        !lm_read_whole_file(m->info.msu1_patch_path, &patch, &patch_size)) {
        std::free(rom);
        std::free(patch);
        return;
    }
    uint8_t* out = nullptr;
    size_t out_size = 0;
    const bool ok = ips_apply(rom, rom_size, patch, patch_size, &out, &out_size);
    std::free(rom);
    std::free(patch);
    if (!ok) {
        std::fprintf(stderr, "launcher: IPS patch failed (%s)\n", m->info.msu1_patch_path);
        return;
    }
    const char* name = name_part(m->media_path);
    // The dot is searched in the name only, so one in a folder name is not taken for an extension.
    // For "roms/game.sfc" dir_len is 5 and stem_len is 4, which gives "roms/game.msu1.sfc";
    // without a dot, ".msu1" ends the name.
    const char* dot = std::strrchr(name, '.');
    const int dir_len = int(name - m->media_path);
    const int stem_len = dot ? int(dot - name) : int(std::strlen(name));
    // Bounded like the patched-ROM cache name: a name that does not fit is refused whole,
    // never cut to one that names another file (the copy is selected by this name too).
    char output[512];
    const int needed =
        std::snprintf(output, sizeof output, "%.*s%.*s.msu1%s", dir_len, m->media_path, stem_len, name, dot ? dot : "");
    // snprintf returns the length without the terminator, so 511 fits the buffer and 512 does not.
    if (needed < 0 || size_t(needed) >= sizeof output) {
        std::fprintf(stderr, "launcher: the MSU-1 patched ROM's name would be too long (%d bytes) beside %s\n", needed,
                     m->media_path);
        std::free(out);
        return;
    }
    std::string error;
    if (!host_write_file_atomic(output, out, out_size, &error)) {
        std::fprintf(stderr, "launcher: cannot write %s\n", output);
        std::free(out);
        return;
    }
    std::free(out);
    std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", output);
    // Reached only after the copy is written; every failure above leaves the offer and the
    // selected medium as they were.
    m->msu1_done = true;
    launcher_model_set_rom(m, output);
}

void launcher_model_skip_msu1_patch(LauncherModel* m)
{
    // Declining sets the same msu1_done flag as a successful patch, but keeps the current medium.
    // Without a pending offer nothing changes.
    if (m && m->msu1_offer) {
        m->msu1_offer = false;
        m->msu1_done = true;
    }
}

// ---- Solar sensor ----------------------------------------------------------------------

namespace {

// Drops spaces and tabs at both ends, then keeps at most limit bytes, and never more than size -
// 1. Null text is stored as empty.
void store_trimmed(char* out, size_t size, const char* text, size_t limit)
{
    std::string t = text ? text : "";
    const size_t a = t.find_first_not_of(" \t");
    // For " 12345 " a is 1 and the last kept index is 5, so the length is 5 - 1 + 1 = 5. Text of
    // blanks alone has no first character to keep and must not reach substr, which throws on npos.
    t = a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(" \t") - a + 1);
    std::snprintf(out, size, "%.*s", int(limit), t.c_str());
}

int clamp_int(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

void launcher_model_set_solar_zip(LauncherModel* m, const char* text)
{
    if (m && m->info.solar_offered)
        store_trimmed(m->settings.solar_zip, sizeof m->settings.solar_zip, text, 15);
}

void launcher_model_set_solar_country(LauncherModel* m, const char* text)
{
    if (m && m->info.solar_offered)
        store_trimmed(m->settings.solar_country, sizeof m->settings.solar_country, text, 7);
}

void launcher_model_set_solar_source(LauncherModel* m, int fixed)
{
    if (m && m->info.solar_offered)
        m->settings.solar_mode = fixed != 0 ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel* m, int level)
{
    // Out-of-range steps are pulled to the nearest end rather than refused: 12 is stored as 8, -1
    // as 0.
    if (m && m->info.solar_offered)
        m->settings.solar_level = clamp_int(level, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* m, int irradiance)
{
    // Limited in the same way: 100 is stored as 300, 1500 as 1200.
    if (m && m->info.solar_offered)
        m->settings.solar_full_sun = clamp_int(irradiance, 300, 1200);
}

// ---- Zapper ----------------------------------------------------------------------------

void launcher_model_toggle_zapper_mouse(LauncherModel* m)
{
    if (!m || !m->info.zapper_offered)
        return;
    // The switch lives in the NES bindings, not in m->settings like most options here.
    nes_zapper_toggle_mouse(&m->nes_binds);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* m)
{
    if (!m || !m->info.zapper_offered)
        return;
    nes_zapper_toggle_crosshair(&m->nes_binds);
}

// ---- ROM patch -------------------------------------------------------------------------

namespace {

// The prepared path is held twice, in the model and in the settings; both are emptied together so
// that neither still names a file from an earlier choice.
void forget_prepared(LauncherModel* m)
{
    m->patched_media_path[0] = '\0';
    m->settings.rom_patch_output[0] = '\0';
}

// Stores the message and returns 0, so launcher_model_prepare_rom_patch can report and refuse in
// one statement.
int fail(LauncherModel* m, const char* status)
{
    lm_copy_text(m->rom_patch_result, status);
    return 0;
}

bool source_verifies(const LauncherModel* m)
{
    const TavrixLauncherCGameInfo& g = m->info;
    if (!m->media_chosen || !m->media_sha1_hex[0])
        return false;
    // Every kind of checksum the host expects must match, and kinds it does not list are skipped.
    // If it lists a CRC32 and SHA-1 values, a CRC32 match alone is not enough. With no expectation
    // at all the medium counts as unverified.
    const bool any = g.has_expected_crc32 || g.expected_sha256_count > 0 || g.expected_sha1_count > 0;
    return any && (!g.has_expected_crc32 || m->crc32_matched) && (g.expected_sha256_count == 0 || m->sha256_matched) &&
           (g.expected_sha1_count == 0 || m->sha1_matched);
}

void sha1_hex_of(const uint8_t* data, size_t size, char out[41])
{
    // The 20 digest bytes become 40 hex digits, which with the terminator fill the 41 characters
    // of out.
    uint8_t digest[20];
    tavrixui_sha1_compute(data, size, digest);
    tavrixui_sha1_hex(digest, out);
}

} // namespace

void launcher_model_set_rom_patch(LauncherModel* m, const char* path)
{
    if (!m || !m->info.rom_patch_offered)
        return;
    lm_copy_text(m->settings.rom_patch_path, path);
    // Choosing a file also enables the patch, and an empty path disables it.
    m->settings.rom_patch_enabled = m->settings.rom_patch_path[0] ? 1 : 0;
    forget_prepared(m);
    m->rom_patch_result[0] = '\0';
}

void launcher_model_clear_rom_patch(LauncherModel* m)
{
    // Unlike the setter and the toggle, this needs no offer from the host, so stored patch
    // settings can be cleared in any case.
    if (!m)
        return;
    TavrixLauncherCSettings& s = m->settings;
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = s.rom_patch_source[0] = s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = '\0';
    forget_prepared(m);
    m->rom_patch_result[0] = '\0';
}

void launcher_model_toggle_rom_patch(LauncherModel* m)
{
    if (!m || !m->info.rom_patch_offered)
        return;
    if (m->settings.rom_patch_path[0]) {
        flip(m->settings.rom_patch_enabled);
        // Both directions drop the prepared file: once disabled it must not be used, and once
        // enabled it has to be built again.
        forget_prepared(m);
    } else {
        m->settings.rom_patch_enabled = 0;
        lm_copy_text(m->rom_patch_result, "Select a patch file first.");
    }
}

int launcher_model_prepare_rom_patch(LauncherModel* m)
{
    if (!m)
        return 1;
    TavrixLauncherCSettings& s = m->settings;
    const TavrixLauncherCGameInfo& g = m->info;
    // With no patch to apply the medium itself is recorded as the source, the patch checksums are
    // emptied and Play goes on.
    if (!g.rom_patch_offered || !s.rom_patch_enabled) {
        forget_prepared(m);
        lm_copy_text(s.rom_patch_source, m->media_path);
        s.rom_patch_sha1[0] = s.rom_patch_crc32[0] = '\0';
        return 1;
    }
    // Checked before any file is read. It also guarantees that media_sha1_hex is filled in, which
    // the cache name below is built from.
    if (!source_verifies(m))
        return fail(m, "The source ROM must verify before applying a patch.");
    if (!s.rom_patch_path[0] || lm_empty(g.rom_patch_cache_dir))
        return fail(m, "Patch file or cache directory is unavailable.");

    uint8_t *rom = nullptr, *patch = nullptr;
    size_t rom_size = 0, patch_size = 0;
    if (!lm_read_whole_file(m->media_path, &rom, &rom_size) || !lm_read_whole_file(s.rom_patch_path, &patch, &patch_size)) {
        std::free(rom);
        std::free(patch);
        return fail(m, "Could not read the source ROM or patch file.");
    }
    uint8_t* out = nullptr;
    size_t out_size = 0;
    const bool applied = rom_patch_apply(rom, rom_size, patch, patch_size, &out, &out_size);
    char patch_sha1[41];
    // The digest is taken while the patch bytes are still held; it becomes part of the cache name.
    sha1_hex_of(patch, patch_size, patch_sha1);
    std::free(rom);
    std::free(patch);
    if (!applied)
        return fail(m, "Patch rejected: wrong source, invalid data, or checksum failure.");

    char patched_sha1[41];
    sha1_hex_of(out, out_size, patched_sha1);
    // The check is on the patched result, not on the patch file, so any patch that yields the
    // expected ROM passes. Without an expected value every result is accepted.
    if (!lm_empty(g.rom_patch_expected_sha1) && std::strcmp(g.rom_patch_expected_sha1, patched_sha1) != 0) {
        std::free(out);
        return fail(m, "This executable was built for a different patch release.");
    }
    std::snprintf(s.rom_patch_crc32, sizeof s.rom_patch_crc32, "%08x", tavrixui_crc32_compute(out, out_size));

    const char* dir = g.rom_patch_cache_dir;
    const size_t dir_len = std::strlen(dir);
    // The directory was found non-empty above, so dir_len - 1 is a valid index. "cache" gets a "/"
    // added, "cache/" does not.
    const char* sep = dir[dir_len - 1] == '/' || dir[dir_len - 1] == '\\' ? "" : "/";
    const char* name = name_part(m->media_path);
    const char* dot = std::strrchr(name, '.');
    // An extension is kept up to 12 characters, dot included; a longer or missing one becomes
    // ".rom".
    const char* ext = dot && std::strlen(dot) <= 12 ? dot : ".rom";
    char cache[512];
    // Named by the SHA-1 of the source and of the patch, so another ROM or another patch gets its
    // own file, while the same pair replaces its earlier one.
    const int n = std::snprintf(cache, sizeof cache, "%s%s%s-%s%s", dir, sep, m->media_sha1_hex, patch_sha1, ext);
    if (n < 0 || size_t(n) >= sizeof cache) {
        std::free(out);
        return fail(m, "The patched-ROM cache path is too long.");
    }
    // The atomic writer publishes the file whole under its final name, or leaves what was
    // there; a half-written cache file never carries the name.
    const bool written = host_write_file_atomic(cache, out, out_size, nullptr, HostLinks::replace);
    std::free(out);
    if (!written)
        return fail(m, "Could not write the patched-ROM cache.");
    // The output paths are recorded only after the file is written, so they never name a file
    // whose write failed.
    lm_copy_text(m->patched_media_path, cache);
    lm_copy_text(s.rom_patch_output, cache);
    lm_copy_text(s.rom_patch_sha1, patched_sha1);
    lm_copy_text(s.rom_patch_source, m->media_path);
    lm_copy_text(m->rom_patch_result, "Patch prepared and checksum-verified.");
    return 1;
}
