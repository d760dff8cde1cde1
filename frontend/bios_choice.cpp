/*
 * Finds, checks and activates the PlayStation BIOS image that the program boots. A build with only
 * its built-in image goes straight to that; otherwise `resolve_bios_for_runtime` tries the path
 * the user gave or the one remembered in bios.cfg, then the built-in image, then a file dialog.
 * File names only lead to candidates: start-up accepts a file when its size and CRC-32 match a
 * backend in `psx_bios_registry`. The backend is already active when start-up gets a path back,
 * and an empty path means there is nothing to boot. `ae_bios_verify` gives the launcher a verdict
 * without activating anything.
 */
#include "frontend/bios_choice.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "frontend/runtime_paths.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/disc/crc32.h"
#include "runtime/platform/log.h"

namespace fs = std::filesystem;

// When false, the built-in image is passed over even if it is registered, and the launcher's check
// asks for a retail BIOS.
bool s_virezazi_allowed = true;
// Looked up through `resolve_bios_path`, so the file may lie in the current folder, beside the
// program or in a folder above it. If this is empty, the check of the built-in image ends as not
// found.
std::string s_bundled_bios_rel = "bios/virezazi.bin";
std::string s_picker_game_name = "DUREzavor";
// Used by `ae_bios_verify`, whose C signature has no argv0 parameter, as the starting point of its
// path lookups.
std::string g_lnch_argv0;

namespace {

// Tried in this order in each folder of the upward search; the empty entry is the folder itself.
const char* const kSubdirs[] = {"bios", "", "system", "firmware", "durezavor/bios", "durezavor-v4/bios"};
// Several spellings are listed because a file system may tell upper from lower case.
const char* const kNames[] = {"SCPH1001.BIN", "scph1001.bin", "SCPH-1001.BIN",
                              "scph-1001.bin", "SCPH1001.bin", "scph1001.BIN"};

// The overload with an error code does not throw: a missing or unreadable path simply counts as no
// regular file.
bool regular_quiet(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string lower_ascii(std::string text)
{
    // tolower is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The first ".bin" or ".rom" file in dir whose model token is `token`.
fs::path scan_for_model(const fs::path& dir, const std::string& token)
{
    // A stem that ends in a dash, as in "dump-.bin", has an empty token as well, so an empty
    // search would match it.
    if (token.empty())
        return {};
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return {};
        // Kept apart from `ec`, so an entry whose type cannot be read is skipped and does not end
        // the scan.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec))
            continue;
        std::string ext = lower_ascii(it->path().extension().string());
        if (ext != ".bin" && ext != ".rom")
            continue;
        // Directory order is unspecified, so which of two files with the same token is returned is
        // not fixed.
        if (DUREzavorV4::bios_model_token(it->path()) == token)
            return it->path();
    }
    return {};
}

// Null entries do not count, so a registry with a nonzero count can still be empty. The rest of
// the code takes an empty registry as the sign of the setup host, which has no BIOS code linked.
bool registry_empty()
{
    for (u32 i = 0; i < psx_bios_registry_count; ++i)
        if (psx_bios_registry[i] != nullptr)
            return false;
    return true;
}

// Lets `bios_backend_for_file` turn away a file by its size before reading it into memory.
bool size_is_registered(uint64_t size)
{
    for (u32 i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        if (b != nullptr && b->image != nullptr && b->image->size == size)
            return true;
    }
    return false;
}

// Says only that a built-in backend is registered and allowed. Whether its image file is there and
// matches is for `check_builtin_image` to find out.
bool builtin_usable()
{
    return psx_bios_bundled() != nullptr && s_virezazi_allowed;
}

void copy_message(TavrixLauncherCBiosVerify* record, const std::string& text)
{
    std::snprintf(record->message, sizeof record->message, "%s", text.c_str());
}

// What was found of the built-in image: where it was looked for (`where`, the resolved path
// or the relative name when nothing resolved), and, as far as the check got, its size and
// CRC-32.
enum class BuiltinImage { usable, not_found, not_a_file, no_builtin, other_size, other_crc, not_activated };

struct BuiltinCheck {
    BuiltinImage state = BuiltinImage::not_found;
    fs::path path;     // the file found (empty when none)
    std::string where; // the path in messages
    uint64_t size = 0;
    uint32_t crc = 0;
};

// With `activate` true a matching image also becomes the running backend, as start-up needs; with
// false the state is only reported, which is how the launcher asks. `size` and `crc` stay 0 if the
// check ends before they are known.
BuiltinCheck check_builtin_image(const char* argv0, bool activate)
{
    BuiltinCheck c;
    const PsxBiosBackend* builtin = psx_bios_bundled();
    c.path = s_bundled_bios_rel.empty() ? fs::path() : resolve_bios_path(s_bundled_bios_rel.c_str(), argv0);
    c.where = c.path.empty() ? s_bundled_bios_rel : c.path.string();
    std::error_code ec;
    if (c.path.empty() || !path_exists_quiet(c.path)) {
        c.state = BuiltinImage::not_found;
    } else if (!fs::is_regular_file(c.path, ec)) {
        c.state = BuiltinImage::not_a_file;
    } else if (builtin == nullptr || builtin->image == nullptr) {
        // Has to be tested before the cases below, which compare with `builtin` and read
        // `builtin->image`.
        c.state = BuiltinImage::no_builtin;
    } else if (bios_backend_for_file(c.path, &c.crc, &c.size) == builtin) {
        // The call is skipped when `activate` is false, so a matching file then counts as usable
        // at once.
        c.state = !activate || psx_bios_activate(builtin) ? BuiltinImage::usable : BuiltinImage::not_activated;
    } else {
        // Also reached when the file matches a different registered image. The size is compared
        // first; if it is equal, the mismatch is put down to the checksum.
        c.state = c.size != builtin->image->size ? BuiltinImage::other_size : BuiltinImage::other_crc;
    }
    return c;
}

// Gives 0 when there is no built-in image, so the messages can be put together without null checks
// of their own.
unsigned builtin_crc()
{
    const PsxBiosBackend* builtin = psx_bios_bundled();
    return builtin != nullptr && builtin->image != nullptr ? unsigned(builtin->image->crc32) : 0;
}

unsigned builtin_size()
{
    const PsxBiosBackend* builtin = psx_bios_bundled();
    return builtin != nullptr && builtin->image != nullptr ? unsigned(builtin->image->size) : 0;
}

// Which of the cases behind "Bundled BIOS Missing" it was, for the log. CRC-32s are written
// as the build's DUREZAVOR_VIREZAZI_CRC32 takes them.
void log_bundled_bios_problem(const BuiltinCheck& c)
{
    const char* where = c.where.c_str();
    switch (c.state) {
    case BuiltinImage::usable:
        break;
    case BuiltinImage::not_found:
        psx_log_error("bundled BIOS: no file at %s", where);
        break;
    case BuiltinImage::not_a_file:
        psx_log_error("bundled BIOS: %s is not a regular file", where);
        break;
    case BuiltinImage::no_builtin:
        psx_log_error("bundled BIOS: this build registers no built-in BIOS image");
        break;
    case BuiltinImage::other_size:
        psx_log_error("bundled BIOS: %s is %llu bytes; this build accepts %u bytes", where,
                      static_cast<unsigned long long>(c.size), builtin_size());
        break;
    case BuiltinImage::other_crc:
        psx_log_error("bundled BIOS: %s has CRC-32 0x%08X; this build accepts 0x%08X", where, unsigned(c.crc),
                      builtin_crc());
        break;
    case BuiltinImage::not_activated:
        psx_log_error("bundled BIOS: %s matches (CRC-32 0x%08X) but could not be activated", where, unsigned(c.crc));
        break;
    }
}

// A path that does not exist makes this false, so a BIOS that was named but is missing is still
// reported as ignored.
bool same_file_quiet(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// A BIOS the user named (on the command line, in the settings or in bios.cfg) that this
// build does not boot: one line says so and names the image it boots instead.
void note_ignored_bios(const char* text, const char* argv0)
{
    const fs::path booted =
        s_bundled_bios_rel.empty() ? fs::path() : resolve_bios_path(s_bundled_bios_rel.c_str(), argv0);
    const std::string boots = booted.empty() ? s_bundled_bios_rel : booted.string();
    // A path given by the user hides bios.cfg: the return below keeps the second test from adding
    // another line. Nothing is logged if the path leads to the built-in image itself.
    if (text != nullptr && text[0] != '\0') {
        if (!same_file_quiet(resolve_bios_path(text, argv0), booted))
            psx_log_error("the BIOS %s that was given is ignored: this build boots only its own BIOS image, %s", text,
                          boots.c_str());
        return;
    }
    const fs::path cached = read_cached_path(argv0, "bios.cfg");
    if (!cached.empty() && !same_file_quiet(cached, booted))
        psx_log_error("bios.cfg names %s, which this build ignores: it boots only its own BIOS image, %s",
                      cached.string().c_str(), boots.c_str());
}

// Returns the image's path once its backend is active. On failure the result is empty, after the
// log has received the state and the user has seen a dialog.
fs::path use_builtin_image(const char* argv0)
{
    const BuiltinCheck c = check_builtin_image(argv0, true);
    if (c.state == BuiltinImage::usable)
        return c.path;
    const PsxBiosBackend* builtin = psx_bios_bundled();
    std::string name = builtin != nullptr && builtin->image != nullptr && builtin->image->image_id != nullptr
                           ? builtin->image->image_id
                           : "";
    log_bundled_bios_problem(c);
    const std::string where = s_bundled_bios_rel.empty() ? std::string("(default path)") : s_bundled_bios_rel;
    std::string text = "This build ships its own BIOS (" + name +
                       "), but the bundled image is missing or does not match.\n\nExpected next to the executable:\n" +
                       where + "\n\nReinstall or rebuild.";
    // What a player of this build does: the image is theirs to bring, and the build must be
    // made for its checksum. Which of the two it is, said plainly.
    char accepted[16];
    std::snprintf(accepted, sizeof accepted, "0x%08X", builtin_crc());
    char found[16];
    std::snprintf(found, sizeof found, "0x%08X", unsigned(c.crc));
    const std::string exe_dir = exe_dir_from_argv(argv0);
    // Each case adds what the player can do about it. For a wrong checksum the text carries the
    // value found, ready to be passed to the build; for a wrong size it gives both sizes.
    switch (c.state) {
    case BuiltinImage::other_crc:
        text += "\n\nAnother checksum: " + c.where + " is there, but its CRC-32 is " + found +
                ", and this build accepts only " + accepted + ". If it is your " + name +
                " image, build the program for it: run\n    DUREZAVOR_VIREZAZI_CRC32=" + found +
                " scripts/run\nfrom the top of the repository (README.md, \"Playing\").";
        break;
    case BuiltinImage::other_size:
        text += "\n\nAnother file: " + c.where + " is " + std::to_string(c.size) + " bytes; the " + name +
                " image is " + std::to_string(builtin_size()) + " bytes. Put your " + name + " image there instead.";
        break;
    case BuiltinImage::not_a_file:
        text += "\n\nNot a file: " + c.where + " is a folder or another kind of entry. Put your " + name +
                " image there as a file.";
        break;
    default:
        text += "\n\nNot found: no " + where + " beside the program (in " + exe_dir +
                "), in the current directory or in a folder above the program. This build does not include the " +
                name + " image: put yours at " + where +
                " (for example at the top of the repository), in a build "
                "configured with its CRC-32 (DUREZAVOR_VIREZAZI_CRC32; this build accepts " +
                accepted + "; README.md, \"Playing\").";
        break;
    }
    launcher_warning("Bundled BIOS Missing", text.c_str());
    return {};
}

// Returns an image that has been validated, and thereby activated, or an empty path when the
// picker yields no file.
fs::path ask_user_for_bios(const char* argv0)
{
    const std::string a = bios_accepted_images();
    const std::string& g = s_picker_game_name;
    std::string info_title = g + " \u2014 PlayStation BIOS needed";
    std::string info_text = g + " requires a PlayStation BIOS.\n\nStep 1 of 2 \u2014 PlayStation BIOS\n\nIn the next "
                                "window, select your PlayStation BIOS dump. This build requires the exact image it "
                                "was compiled from: " +
                            a +
                            ". Usually named SCPH1001.BIN and exactly 512 KB. Dump from your own console or "
                            "otherwise legally obtain it.\n\n(This is NOT the game disc \u2014 that is asked for "
                            "next.)";
    launcher_info(info_title.c_str(), info_text.c_str());
    std::string picker_title = g + " \u2014 Step 1 of 2: select PlayStation BIOS (" + a + ")";
    // The array is passed without a length, so the pair of null pointers marks its end.
    const PickerFilter filters[] = {
        {"PlayStation BIOS (*.bin)", "*.bin"}, {"All Files (*.*)", "*.*"}, {nullptr, nullptr}};
    // A refused file leads back to the dialog; only an accepted file or a picker without a result
    // ends the loop.
    for (;;) {
        fs::path chosen;
        if (!pick_runtime_file(picker_title.c_str(), filters, chosen, "--bios"))
            return {};
        if (validate_bios_for_launch(chosen)) {
            // Remembered so that the next start can take it from bios.cfg without asking. Because
            // it is written after validation, a refused file is not recorded.
            write_cached_path(argv0, "bios.cfg", chosen);
            return chosen;
        }
    }
}

} // namespace

namespace DUREzavorV4 {

// The token is the part of the stem after its last dash, in upper case: "SCPH-1001.BIN" gives
// "1001". Without a dash the whole stem is used, so "scph1001.bin" gives "SCPH1001", which does
// not match the first.
std::string bios_model_token(const fs::path& path)
{
    std::string stem = path.stem().string();
    size_t dash = stem.rfind('-');
    if (dash != std::string::npos)
        stem = stem.substr(dash + 1);
    return uppercase_ascii(stem);
}

// Returns `path` unchanged when no substitute is found, so callers compare the result with their
// argument to learn whether the scan found something.
fs::path resolve_bios_rom(const fs::path& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    // A folder of that name does not count as the image, and the scan goes on.
    if (path_exists_quiet(path) && !fs::is_directory(path, ec))
        return path;
    std::string token = bios_model_token(path);
    fs::path parent = path.parent_path();
    // A bare file name has an empty parent, which cannot be opened as a folder, hence ".". If
    // "roms/SCPH-1001.BIN" is missing, a "roms/dump-1001.rom" is taken for it, since both have the
    // token "1001"; after that "roms/bios" is scanned.
    fs::path found = scan_for_model(parent.empty() ? fs::path(".") : parent, token);
    if (found.empty())
        found = scan_for_model(parent / "bios", token);
    if (!found.empty())
        return found;
    return path;
}

} // namespace DUREzavorV4

// Looks first from the current folder, then upward from the program's folder. If nothing is found
// the text comes back as a path, so a result that is not empty may still not exist, and callers
// must test it.
fs::path resolve_bios_path(const char* text, const char* argv0)
{
    if (text == nullptr || text[0] == '\0')
        return {};
    fs::path p(text);
    // Existence alone is enough here, so the result can also be a folder; `bios_backend_for_file`
    // turns that away later.
    if (path_exists_quiet(p))
        return absolute_or_same(p);
    fs::path r = DUREzavorV4::resolve_bios_rom(p);
    if (r != p)
        return absolute_or_same(r);
    // Joining a folder with an absolute path gives the absolute path again, so the upward search
    // could add nothing.
    if (p.is_absolute())
        return p;
    fs::path exe_dir = exe_dir_from_argv(argv0);
    // `find_upward` gives the folder in which the relative path was found, not the file, so the
    // two are joined.
    fs::path d = find_upward(exe_dir, p);
    if (!d.empty())
        return d / p;
    std::error_code ec;
    // Made absolute so that parent_path can climb to the root; a relative folder would run out of
    // parents early.
    fs::path c = fs::absolute(exe_dir, ec);
    if (ec)
        c = exe_dir;
    // The exact name was not found on the way up, so the folders are climbed again, this time with
    // the model scan in each.
    for (;;) {
        fs::path candidate = c / p;
        fs::path rom = DUREzavorV4::resolve_bios_rom(candidate);
        if (rom != candidate && path_exists_quiet(rom))
            return rom;
        // The root folder is its own parent, and without the comparison the loop would not end
        // there.
        fs::path parent = c.parent_path();
        if (parent.empty() || parent == c)
            break;
        c = parent;
    }
    // Last attempt: the same relative path below a "durezavor-v4" folder beside the program or
    // above it.
    d = find_upward(exe_dir, fs::path("durezavor-v4") / p);
    if (!d.empty())
        return d / "durezavor-v4" / p;
    return p;
}

// Identifies an image by its content, whatever its name, and returns null when nothing matches.
// The outputs are filled as far as the check gets, so a caller can still report the size, and
// perhaps the CRC-32, of a refused file. They are untouched if the file cannot be opened, so
// callers that print them set them to 0 first.
const PsxBiosBackend* bios_backend_for_file(const fs::path& path, uint32_t* crc_out, uint64_t* size_out)
{
    // A folder has no size to compare, and a named pipe would hold the open up: only a
    // regular file can be an image.
    if (!regular_quiet(path))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::error_code ec;
    // If the size cannot be asked for by path, it is measured on the open stream, which is then
    // rewound for the read below.
    uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        in.seekg(0, std::ios::end);
        std::streamoff end = in.tellg();
        size = end > 0 ? uintmax_t(end) : 0;
        in.seekg(0, std::ios::beg);
    }
    // Written before the size is judged, because the messages about a wrong size need it.
    if (size_out != nullptr)
        *size_out = size;
    // Only a file of a registered image's size is worth reading whole.
    if (size < 1 || !size_is_registered(size))
        return nullptr;
    std::vector<char> bytes(size);
    // A file that yields fewer bytes than its size promised is refused and gets no checksum.
    if (!in.read(bytes.data(), std::streamsize(size)) || uintmax_t(in.gcount()) != size)
        return nullptr;
    // Stored before the lookup, so the checksum of an unknown image of the right size can be
    // reported too.
    uint32_t crc = crc32_compute(bytes.data(), bytes.size());
    if (crc_out != nullptr)
        *crc_out = crc;
    for (u32 i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        if (b != nullptr && b->image != nullptr && b->image->size == size && b->image->crc32 == crc)
            return b;
    }
    return nullptr;
}

// Bundled images are left out, since this list tells the user which files can be supplied. Sizes
// are in units of 1024 bytes, so 524288 bytes read as "512 KB".
std::string bios_accepted_images()
{
    std::string text;
    for (u32 i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosBackend* b = psx_bios_registry[i];
        if (b == nullptr || b->image == nullptr || b->image->bundled != 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += b->image->image_id != nullptr ? b->image->image_id : "";
        text += " (" + std::to_string(b->image->size / 1024) + " KB)";
    }
    return text.empty() ? "(this build ships its own BIOS)" : text;
}

// Does more than check: a matching file's backend becomes the active one, and the result is
// whether that worked. Code that only wants to identify a file calls `bios_backend_for_file`.
bool validate_bios_for_launch(const fs::path& path)
{
    uint32_t crc = 0;
    uint64_t size = 0;
    const PsxBiosBackend* backend = bios_backend_for_file(path, &crc, &size);
    if (backend != nullptr)
        return psx_bios_activate(backend) != 0;
    // The lookup gives null for a folder or a pipe just as for a wrong image, so the file type is
    // asked for here to word the message.
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
        const std::string text = std::string(fs::is_directory(st) ? "That BIOS path is a folder, not a BIOS image:\n"
                                                                  : "That BIOS path is not a regular file (a named pipe, "
                                                                    "a device or a socket), so it is no BIOS image:\n") +
                                 path.string() + "\n\nThis build accepts: " + bios_accepted_images();
        launcher_warning("BIOS Mismatch", text.c_str());
        return false;
    }
    char text[512];
    // The CRC-32 is 0 here unless the file had a registered size and was read whole. The text is
    // cut to fit the buffer if the list of images is long.
    std::snprintf(text, sizeof text,
                  "That BIOS (%llu bytes, CRC32 %08X) is not an image this build was compiled from.\n\nThis build "
                  "accepts: %s\n\nThe compiled-in code would execute against mismatched data and crash.",
                  static_cast<unsigned long long>(size), crc, bios_accepted_images().c_str());
    launcher_warning("BIOS Mismatch", text);
    return false;
}

// `given` tells whether `text` is the user's own choice; when it is false, `text` is ignored and
// bios.cfg is consulted. Every path returned here has passed `validate_bios_for_launch` or
// `use_builtin_image`, so its backend is active.
fs::path resolve_bios_for_runtime(const char* text, const char* argv0, bool given)
{
    // With no selectable image in the build, a file named by the user could not match, so it gets
    // a line in the log and the built-in image is used.
    if (!psx_bios_has_selectable() && builtin_usable()) {
        note_ignored_bios(given ? text : nullptr, argv0);
        return use_builtin_image(argv0);
    }
    fs::path p;
    if (text != nullptr && text[0] != '\0' && given) {
        p = resolve_bios_path(text, argv0);
        // Said before whatever comes next (the built-in image, the picker or the end), so
        // the user learns which file was missing.
        if (p.empty() || !path_exists_quiet(p))
            launcher_warning("BIOS Not Found",
                             ("The BIOS file that was given was not found:\n" + std::string(text) +
                              (p.empty() || p == fs::path(text) ? std::string() : "\n\nLooked for as:\n" + p.string()))
                                 .c_str());
    } else {
        // A remembered file that has since gone leaves `p` empty, and the choice goes on as if
        // none had been stored.
        fs::path cached = read_cached_path(argv0, "bios.cfg");
        if (!cached.empty() && path_exists_quiet(cached))
            p = cached;
    }
    // A file that exists but is refused does not lead to the picker: the built-in image is tried
    // if it is allowed, otherwise the result is empty.
    if (!p.empty() && path_exists_quiet(p)) {
        if (validate_bios_for_launch(p))
            return p;
        if (s_virezazi_allowed && psx_bios_bundled() != nullptr)
            return use_builtin_image(argv0);
        return {};
    }
    if (builtin_usable())
        return use_builtin_image(argv0);
    // Must come before the picker: with no backend registered no file could pass validation, and
    // the dialog would keep coming back.
    if (registry_empty()) {
        launcher_warning("Setup host \u2014 finish Generate & rebuild",
                         "This executable is the first-run setup host (no game/BIOS code linked).\n\nUse Generate & "
                         "rebuild in the launcher. After that succeeds, open this same shortcut again \u2014 it starts "
                         "the game from build-release/ (where bios/, mods/, and settings live).\n\nOr run "
                         "build-release/<game>.exe directly.");
        return {};
    }
    return ask_user_for_bios(argv0);
}

// Climbs from the program's folder to the root and returns the first retail image found, or an
// empty path. It activates nothing and shows no dialog, so a result still has to go through
// validation before it is booted.
fs::path discover_retail_bios_near(const char* argv0)
{
    std::error_code ec;
    fs::path d = fs::absolute(exe_dir_from_argv(argv0), ec);
    if (ec)
        d = exe_dir_from_argv(argv0);
    const bool empty_registry = registry_empty();
    for (;;) {
        for (const char* sub : kSubdirs) {
            fs::path base = sub[0] == '\0' ? d : d / sub;
            for (const char* name : kNames) {
                fs::path candidate = base / name;
                if (!regular_quiet(candidate))
                    continue;
                bool ok;
                // With a registry, only an image this build can boot and that is not the bundled
                // one counts. Without one there is nothing to compare with, so the size and CRC-32
                // of the known retail dump decide.
                if (!empty_registry) {
                    const PsxBiosBackend* b = bios_backend_for_file(candidate);
                    ok = b != nullptr && b->image != nullptr && b->image->bundled == 0;
                } else {
                    std::ifstream in(candidate, std::ios::binary);
                    std::error_code size_ec;
                    // On an error file_size returns the largest value of its type, and `size_ec`
                    // is checked as well, so a failed query does not lead to a read.
                    ok = fs::file_size(candidate, size_ec) == kRetailBiosBytes && !size_ec;
                    if (ok) {
                        std::vector<char> bytes(kRetailBiosBytes);
                        ok = bool(in.read(bytes.data(), kRetailBiosBytes)) &&
                             crc32_compute(bytes.data(), bytes.size()) == kRetailBiosCrc;
                    }
                }
                if (ok)
                    return canonical_or_absolute(candidate);
            }
        }
        fs::path parent = d.parent_path();
        if (parent.empty() || parent == d)
            return {};
        d = parent;
    }
}

// Returns 0 only when there is no record to fill. Otherwise it returns 1 and the verdict is in the
// record, even when the BIOS is refused.
extern "C" int ae_bios_verify(const char* text, TavrixLauncherCBiosVerify* record)
{
    if (record == nullptr)
        return 0;
    // All flags start at 0, so the branches below set just those that apply, and leaving early
    // means not usable.
    std::memset(record, 0, sizeof *record);
    // No path means the user chose no file, so the answer is about the built-in image.
    if (text == nullptr || text[0] == '\0') {
        if (!s_virezazi_allowed) {
            copy_message(record, "PlayStation BIOS required (SCPH1001.BIN).");
        } else if (psx_bios_bundled() != nullptr) {
            // The built-in image is checked as start-up will check it, so the launcher can
            // say before Play what is missing or wrong.
            const BuiltinCheck c = check_builtin_image(g_lnch_argv0.c_str(), false);
            const std::string rel = s_bundled_bios_rel.empty() ? std::string("the BIOS image") : s_bundled_bios_rel;
            // As large as the record's own field, so the copy at the end cuts off nothing more.
            char message[sizeof record->message];
            switch (c.state) {
            case BuiltinImage::usable:
                record->usable = 1;
                std::snprintf(message, sizeof message, "Using bundled VireZAZI.");
                break;
            case BuiltinImage::other_crc:
                std::snprintf(message, sizeof message,
                              "BIOS refused: %s has CRC-32 0x%08X, this build accepts 0x%08X. Build with "
                              "DUREZAVOR_VIREZAZI_CRC32=0x%08X.",
                              rel.c_str(), unsigned(c.crc), builtin_crc(), unsigned(c.crc));
                break;
            case BuiltinImage::other_size:
                std::snprintf(message, sizeof message,
                              "BIOS refused: %s is %llu bytes, not the %u of the VireZAZI image.", rel.c_str(),
                              static_cast<unsigned long long>(c.size), builtin_size());
                break;
            case BuiltinImage::not_a_file:
                std::snprintf(message, sizeof message, "BIOS refused: %s is not a file.", rel.c_str());
                break;
            default:
                std::snprintf(message, sizeof message,
                              "BIOS not found: %s (VireZAZI) is not beside the program, in the current folder or in a "
                              "folder above the program.",
                              rel.c_str());
                break;
            }
            copy_message(record, message);
        } else if (registry_empty()) {
            // The setup host has no image to check yet, and reporting it as unusable would stand
            // in the way of the rebuild that adds one.
            record->usable = 1;
            copy_message(record, "VireZAZI will be emitted on Generate & rebuild (optional: pick SCPH1001). Play "
                                 "uses build-release/ after rebuild.");
        } else {
            copy_message(record, "PlayStation BIOS required (SCPH1001.BIN).");
        }
        return 1;
    }
    // An exception must not leave a function that C code calls, and the path operations and the
    // buffer can throw. Both handlers turn it into a message, and the function still returns 1.
    try {
        fs::path p = resolve_bios_path(text, g_lnch_argv0.c_str());
        if (p.empty())
            p = fs::path(text);
        // Only a regular file is opened (a named pipe would hold the launcher up).
        std::ifstream in;
        if (regular_quiet(p))
            in.open(p, std::ios::binary);
        if (!in.is_open() || !in) {
            copy_message(record, "BIOS file not found.");
            return 1;
        }
        in.seekg(0, std::ios::end);
        long long length = static_cast<long long>(in.tellg());
        // A failed tellg gives -1, which is refused here like any other wrong length.
        if (length != kRetailBiosBytes) {
            char message[160];
            std::snprintf(message, sizeof message, "BIOS must be exactly 512 KiB (got %lld). Use SCPH1001.BIN.",
                          length);
            copy_message(record, message);
            return 1;
        }
        in.seekg(0, std::ios::beg);
        std::vector<char> bytes(kRetailBiosBytes);
        if (!in || !in.read(bytes.data(), kRetailBiosBytes)) {
            copy_message(record, "Failed to read BIOS file.");
            return 1;
        }
        uint32_t crc = crc32_compute(bytes.data(), bytes.size());
        if (crc == kRetailBiosCrc) {
            copy_message(record, "SCPH1001.BIN (CRC OK).");
        } else {
            // Marks a file of the right size whose checksum is not that of the known dump. This
            // alone does not refuse it; the registry test below decides.
            record->unvalidated = 1;
            char message[160];
            std::snprintf(message, sizeof message, "CRC32 %08X (validated dump is SCPH1001 CRC32 37157331).", crc);
            copy_message(record, message);
        }
        // The message so far speaks of the dump, while `usable` speaks of this build. A good
        // SCPH1001 dump that is not compiled in ends with `usable` 0 and `needs_rebuild` 1, and
        // its "CRC OK" message is replaced. With an empty registry every file that got this far is
        // usable, since the rebuild is still to come.
        if (registry_empty()) {
            record->usable = 1;
        } else if (bios_backend_for_file(p) != nullptr) {
            record->usable = 1;
        } else {
            record->usable = 0;
            record->needs_rebuild = 1;
            copy_message(record,
                         "This BIOS is not compiled into the current build. Generate & rebuild to switch (or use "
                         "VireZAZI).");
        }
    } catch (const std::exception& e) {
        copy_message(record, std::string("BIOS check failed: ") + e.what());
    } catch (...) {
        copy_message(record, "BIOS check failed.");
    }
    return 1;
}
