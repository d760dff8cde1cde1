/*
 * Chooses between the picked path and a related one by file extension, starting from a result
 * whose three paths all hold the absolute form of the choice. A .cue is parsed and kept, replaced
 * by a raw image, or left in place with a message giving the cause. A raw image is checked against
 * the cue sheets in its directory and gives way to a usable one that lists it. A .chd or any other
 * extension goes through unchanged. Filesystem queries use error codes, so an unreadable directory
 * counts as nothing found.
 */
#include "runtime/disc/disc_path.h"

#include "runtime/disc/cue_sheet.h"

namespace DUREzavorV4 {

namespace fs = std::filesystem;

namespace {

const char* const kImageExtensions[] = {".bin", ".img", ".iso", ".car"};

bool has_image_extension(const fs::path& path)
{
    for (const char* ext : kImageExtensions)
        if (path_has_extension_ci(path, ext))
            return true;
    return false;
}

// An empty path stays empty, which resolve_disc_path tests for, and a path that cannot be made
// absolute is kept as given.
fs::path absolute_or_self(const fs::path& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    fs::path result = fs::absolute(path, ec);
    return ec ? path : result;
}

bool same_file_path(const fs::path& a, const fs::path& b)
{
    // Asking the filesystem first lets two spellings or a link to one file compare equal. When
    // that gives no match, or a file is missing, the normalised text decides: "a/./b.bin" equals
    // "a/b.bin".
    std::error_code ec;
    if (fs::exists(a, ec) && !ec && fs::exists(b, ec) && !ec) {
        bool same = fs::equivalent(a, b, ec);
        if (!ec && same)
            return true;
    }
    return a.lexically_normal() == b.lexically_normal();
}

bool entry_exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec) && !ec;
}

// Compares resolved paths rather than names, so a sheet naming a like-named file in another
// directory does not claim this one.
bool sheet_lists(const CueSheet& sheet, const fs::path& track_file)
{
    for (const CueFileRef& file : sheet.files)
        if (same_file_path(file.path, track_file))
            return true;
    return false;
}

// The usable cue sheet that lists this track file: the same-named sheet first, then any
// other sheet in the directory.
fs::path find_owning_cue(const fs::path& track_file)
{
    // Parsing the same-named sheet first often saves the directory scan. The scan is still needed
    // for discs with a file per track, where "Game (Track 2).bin" belongs to "Game.cue".
    fs::path first = track_file;
    first.replace_extension(".cue");
    if (entry_exists(first)) {
        CueSheet sheet = parse_cue_sheet(first);
        if (sheet.usable() && sheet_lists(sheet, track_file))
            return first;
    }
    fs::path parent = track_file.parent_path();
    std::error_code ec;
    if (!fs::is_directory(parent, ec) || ec)
        return {};
    fs::directory_iterator it(parent, ec);
    if (ec)
        return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return {};
        const fs::path& candidate = it->path();
        // The same-named sheet has already been tried and rejected, or does not exist. Directory
        // order is unspecified, so when several other sheets list the file, the first one met
        // wins.
        if (!path_has_extension_ci(candidate, ".cue") || same_file_path(candidate, first))
            continue;
        CueSheet sheet = parse_cue_sheet(candidate);
        if (sheet.usable() && sheet_lists(sheet, track_file))
            return candidate;
    }
    return {};
}

// A single-file image beside the cue with the same name.
fs::path find_sibling_image(const fs::path& cue)
{
    for (const char* ext : kImageExtensions) {
        fs::path candidate = cue;
        candidate.replace_extension(ext);
        std::error_code ec;
        auto status = fs::status(candidate, ec);
        if (!ec && fs::exists(status) && !fs::is_directory(status))
            return candidate;
    }
    fs::path parent = cue.parent_path();
    std::error_code ec;
    if (!fs::is_directory(parent, ec) || ec)
        return {};
    fs::directory_iterator it(parent, ec);
    if (ec)
        return {};
    // The first pass tries lower-case extensions only. On a case-sensitive filesystem it misses
    // "Game.BIN" beside "Game.cue"; this pass finds it, because the extension test ignores case
    // while the stem must match exactly.
    const fs::path stem = cue.stem();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return {};
        const fs::path& candidate = it->path();
        if (candidate.stem() == stem && has_image_extension(candidate))
            return candidate;
    }
    return {};
}

std::string file_name(const fs::path& path)
{
    return path.filename().string();
}

// Expects the three paths to be preset to the sheet. A usable sheet therefore needs no change to
// mount_path, and a refused one leaves it on the sheet with no flag set, so the message is what
// tells the caller of the refusal.
void resolve_chosen_cue(DiscPathResolution& result)
{
    const CueSheet sheet = parse_cue_sheet(result.requested_path);
    const size_t data_index = sheet.data_file_index();
    if (sheet.usable()) {
        result.uses_cue = true;
        // The index can lie past the list when the sheet has no data file; data_path then stays on
        // the sheet itself.
        result.data_path = data_index < sheet.files.size() ? sheet.files[data_index].path : result.requested_path;
        return;
    }
    const std::string cue_name = "The cue sheet \"" + file_name(result.requested_path) + "\"";
    // A sheet that is no dump of any disc, or says nothing of where its sectors are (no
    // track, or a sector layout the reader cannot read): no track file or image beside it
    // is mounted in its place.
    if (sheet.not_text) {
        result.message = cue_name + " is not a text file, so it is no cue sheet and cannot be mounted (a cue sheet is "
                                    "a short text naming the disc's .bin track files).";
        return;
    }
    if (sheet.too_many_entries) {
        result.message = cue_name + " lists more than the " + std::to_string(kCueMaxEntries) +
                         " tracks or files a disc can hold and cannot be mounted.";
        return;
    }
    // Only a sheet that names a file counts here; one without any FILE line may still fall back to
    // an image beside it.
    const bool no_track = !sheet.files.empty() && sheet.tracks.empty();
    const CueTrack* unreadable = sheet.unreadable_track();
    fs::path fallback;
    if (no_track || unreadable) {
        // refused below, with the cause
    } else if (data_index < sheet.files.size() && sheet.files[data_index].binary && sheet.files[data_index].exists) {
        fallback = sheet.files[data_index].path;
    } else {
        for (const CueFileRef& file : sheet.files) {
            if (file.binary && file.exists) {
                fallback = file.path;
                break;
            }
        }
        if (fallback.empty())
            fallback = find_sibling_image(result.requested_path);
    }

    if (!fallback.empty()) {
        result.mount_path = absolute_or_self(fallback);
        result.data_path = result.mount_path;
        result.cue_fallback = true;
        result.message = cue_name + " does not resolve to a usable BINARY payload; falling back to \"" +
                         file_name(result.mount_path) +
                         "\". CD audio tracks described by the cue will not be available.";
        return;
    }

    // The order of the tests picks the message: a sheet that was never read has to be ruled out
    // before its contents are judged, and missing files are reported ahead of a missing TRACK line
    // or an unreadable layout.
    if (!sheet.opened) {
        result.message = cue_name + " could not be read.";
    } else if (no_track && sheet.has_non_binary_file() && !sheet.has_audio_file()) {
        // A type word that is no audio format and no TRACK line: a sheet cut short after
        // its FILE line, and the missing TRACK line is what the player must mend.
        result.message = cue_name + " cannot be mounted: the cue sheet has no TRACK line.";
    } else if (sheet.has_non_binary_file()) {
        result.message = cue_name +
                         " references a non-BINARY track payload (WAVE/MP3), which has no fixed sector geometry "
                         "and cannot be mounted.";
    } else if (sheet.files.empty()) {
        result.message = cue_name + " names no FILE.";
    } else {
        // Gathers every missing file into one message, for example "a.bin", "b.bin", so the user
        // can put them all right at once.
        std::string list;
        for (const CueFileRef& file : sheet.files) {
            if (file.exists)
                continue;
            if (!list.empty())
                list += ", ";
            list += "\"" + file.name + "\"";
        }
        if (!list.empty()) {
            result.message = cue_name + " references files that are not next to it: " + list + ".";
        } else if (no_track) {
            result.message = cue_name + " cannot be mounted: the cue sheet has no TRACK line.";
        } else if (unreadable) {
            result.message = cue_name + " cannot be mounted: it gives track " + std::to_string(unreadable->number) +
                             " the sector layout " + unreadable->mode +
                             ", which is not read here (only 2352-byte raw sectors, 2048-byte sectors and AUDIO "
                             "tracks are). Dump the disc again with 2352-byte sectors.";
        }
    }
}

// Without an owning sheet the preset paths stand and the image is mounted by itself.
// find_owning_cue returns only a path, so the sheet is parsed again here for its data file and
// track count.
void resolve_chosen_image(DiscPathResolution& result)
{
    fs::path cue = find_owning_cue(result.requested_path);
    if (cue.empty())
        return;
    const CueSheet sheet = parse_cue_sheet(cue);
    const size_t data_index = sheet.data_file_index();
    result.mount_path = absolute_or_self(cue);
    result.data_path = data_index < sheet.files.size() ? sheet.files[data_index].path : result.requested_path;
    result.uses_cue = true;
    result.redirected_to_cue = true;
    // The redirection is recorded in the flags either way, but a one-track sheet adds no audio, so
    // the user is told only from two tracks up.
    if (sheet.tracks.size() > 1)
        result.message = "Mounting \"" + file_name(result.mount_path) + "\" instead of \"" +
                         file_name(result.requested_path) + "\" so the disc's " +
                         std::to_string(sheet.tracks.size()) + " tracks (including CD audio) are available.";
}

} // namespace

DiscPathResolution resolve_disc_path(const fs::path& chosen)
{
    DiscPathResolution result;
    result.requested_path = absolute_or_self(chosen);
    result.mount_path = result.requested_path;
    result.data_path = result.requested_path;
    // This test comes before the extension checks so that an empty choice gives an empty result
    // with no message.
    if (result.requested_path.empty())
        return result;
    if (path_has_extension_ci(result.requested_path, ".chd"))
        return result;
    if (path_has_extension_ci(result.requested_path, ".cue")) {
        resolve_chosen_cue(result);
        return result;
    }
    if (has_image_extension(result.requested_path))
        resolve_chosen_image(result);
    return result;
}

} // namespace DUREzavorV4
