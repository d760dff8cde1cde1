/*
 * Builds the disc image that a plan's delta patch produces and keeps it in a cache folder under
 * the plan's fingerprint. materialize_derived_disc checks the patch, finds the stock image, and
 * reuses a cached result or runs xdelta3 as a separate process with limits on time, memory and
 * file size. A CHD is first decoded to a temporary track file, and a cue sheet is rewritten to
 * point at the new image. Output is written under a temporary name and takes its final one only
 * after its size and hash match, so a broken build leaves no image under that name.
 */
#include "runtime/mods/mod_derived_disc.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/disc_path.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/mods/mod_image_hash.h"
#include "runtime/platform/ascii_text.h"
#include "runtime/platform/host_exit_request.h"
#include "runtime/platform/host_files.h"
#include "runtime/platform/host_process.h"
#include "runtime/platform/log.h"

namespace DUREzavorV4 {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemDecoder = "/usr/bin/xdelta3";

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// The error-code form of remove does not report a failure by throwing, which matters because a
// destructor calls this. A missing file is no error.
void remove_quietly(const fs::path& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

// Removes the file when the object goes, unless it was released.
class TemporaryFile {
public:
    // Clears a leftover of the same name first, which can exist when a process id is used again.
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) { remove_quietly(path_); }
    ~TemporaryFile()
    {
        if (!path_.empty())
            remove_quietly(path_);
    }
    // Two owners of one path would let the first to go delete a file the other still needs.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }
    // Empties path() as well, so read the path before releasing.
    void release() { path_.clear(); }

private:
    fs::path path_;
};

// The path is tidied as text only: "a/../b" becomes "b" without asking the disk, so symbolic links
// are not resolved. If no absolute form can be made, the path comes back unchanged.
fs::path absolute_path(const fs::path& path)
{
    std::error_code ec;
    fs::path result = fs::absolute(path, ec);
    return ec ? path : result.lexically_normal();
}

// ec is tested after each call, so a file that vanishes between the two counts as missing.
bool regular_file_of_size(const fs::path& path, uint64_t size)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && !ec && fs::file_size(path, ec) == size && !ec;
}

bool executable_file(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && !ec && ::access(path.c_str(), X_OK) == 0;
}

// The disc's sectors as one track file: raw 2352-byte sectors, or the 2048-byte user data
// of a track the image stores without its headers.
bool decode_chd_track(const fs::path& chd, const fs::path& out, std::string* error)
{
    PS1::ISOReader reader;
    if (!reader.Open(chd.string()))
        return fail(error, "cannot open the CHD image for the derived disc: " + chd.string() + " (" +
                               reader.OpenError() + ")");
    if (reader.TrackCount() != 1)
        return fail(error, "cannot build a derived disc from a CHD image of " + std::to_string(reader.TrackCount()) +
                               " tracks (its other tracks would be lost); use the disc's cue sheet instead: " +
                               chd.string());
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    uint8_t sector[PS1::kSectorRawBytes];
    // Sector 0 decides the form for the whole track, so the file never mixes the two sizes. A
    // later sector that can't be read in that form fails the build.
    const bool raw = reader.ReadRawSector(0, sector);
    const uint32_t count = reader.GetSectorCount();
    // A failed write ends the loop early; the check after close reports it.
    for (uint32_t lba = 0; file && lba < count; ++lba) {
        const bool read = raw ? reader.ReadRawSector(lba, sector) : reader.ReadSector(lba, sector);
        if (!read)
            return fail(error, "cannot decode the CHD image for the derived disc: " + chd.string());
        file.write(reinterpret_cast<const char*>(sector), raw ? PS1::kSectorRawBytes : PS1::kSectorUserBytes);
    }
    // Closing flushes what is still buffered, so a disk that fills up on the last bytes is noticed
    // only if the stream is tested afterwards.
    file.close();
    if (!file)
        return fail(error, "cannot write the decoded CHD image for the derived disc: " + out.string());
    return true;
}

// The cue sheet with its first FILE naming the derived image (beside the sheet) and
// every other FILE naming the user's track file by its full path. The other lines stay as
// they were, so the tracks keep their modes and positions.
bool derived_cue_text(const fs::path& cue, const std::string& image_name, std::string& text, std::string* error)
{
    std::ifstream in(cue, std::ios::binary);
    if (!in)
        return fail(error, "cannot open disc CUE: " + cue.string());
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string source = whole.str();
    if (source.size() > kCueMaxBytes)
        return fail(error, "disc CUE is too large to describe the derived disc: " + cue.string());
    std::istringstream lines(source);
    std::string line;
    size_t files = 0;
    text.clear();
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // The length test comes first so that line[start + 4] exists. The blank after the word is
        // required: "FILES x" is copied like any other line.
        if (start == std::string::npos || line.size() - start < 5 || !lps_streq_ci(line.substr(start, 4).c_str(), "FILE") ||
            (line[start + 4] != ' ' && line[start + 4] != '\t')) {
            // getline takes off only the line feed, so a carriage return stays in the line and is
            // written back with it.
            text += line + "\n";
            continue;
        }
        size_t at = line.find_first_not_of(" \t", start + 4);
        if (at == std::string::npos)
            return fail(error, "disc CUE has a FILE line without a name: " + cue.string());
        std::string name;
        size_t after;
        // For FILE "Track 01.bin" BINARY the name is Track 01.bin and after points at the blank
        // before BINARY. Without quotes the name ends at the first blank or at the end of the
        // line.
        if (line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            if (close == std::string::npos)
                return fail(error, "disc CUE has a FILE name without its closing quote: " + cue.string());
            name = line.substr(at + 1, close - at - 1);
            after = close + 1;
        } else {
            after = line.find_first_of(" \t", at);
            if (after == std::string::npos)
                after = line.size();
            name = line.substr(at, after - at);
        }
        std::string written = image_name;
        if (files > 0) {
            // The new sheet lies in the cache folder, where the old relative names would lead
            // nowhere.
            written = absolute_path(resolve_cue_relative_file(cue.parent_path(), name)).string();
            // The name is written between quotes on one line, so a quote or line break in it would
            // end it early.
            if (written.find_first_of("\"\r\n") != std::string::npos)
                return fail(error, "cannot name the track file " + written +
                                       " in the derived disc's cue sheet (its path holds a quote or a line break)");
        }
        std::string rest = line.substr(after);
        if (!rest.empty() && rest.back() == '\r')
            rest.pop_back();
        text += line.substr(0, start) + "FILE \"" + written + "\"" + rest + "\n";
        ++files;
    }
    if (files == 0)
        return fail(error, "disc CUE has no source file: " + cue.string());
    return true;
}

// A build's files that only live while it runs: "<fingerprint>.tmp.<pid>" (the decoder's
// output) and "<fingerprint>.src.<pid>" (a CHD's decoded track). A process killed in the
// middle of a build leaves them behind; whatever plan they were for, they are removed once
// the process whose id they carry is gone. A running build's files are never touched.
void remove_dead_builds_files(const fs::path& cache_dir)
{
    // Runs before the cache folder is created; if there is none, ec is set and the loop does not
    // start.
    std::error_code ec;
    for (fs::directory_iterator it(cache_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t dot = name.rfind('.');
        // Leaves room for the five characters read below and allows one to nine digits, so the
        // number can't overflow stol or a 32-bit process id.
        if (dot == std::string::npos || dot < 4 || dot + 1 >= name.size() || name.size() - dot > 10)
            continue;
        // In "ab12.tmp.4321" the last dot is at 8, so the five characters from 4 are ".tmp.".
        const std::string kind = name.substr(dot - 4, 5);
        if (kind != ".tmp." && kind != ".src.")
            continue;
        bool digits = true;
        for (size_t i = dot + 1; i < name.size(); ++i)
            digits = digits && name[i] >= '0' && name[i] <= '9';
        if (!digits)
            continue;
        const pid_t pid = pid_t(std::stol(name.substr(dot + 1)));
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; a refusal for lack of permission means it still runs under another user. Zero is
        // excluded because kill would take it as the caller's process group.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code type_ec;
        // symlink_status does not follow links, so a link or folder with a matching name is left
        // alone.
        if (it->symlink_status(type_ec).type() == fs::file_type::regular)
            remove_quietly(it->path());
    }
}

// The first matching cause in this order gives the message, so a run marked as cancelled or timed
// out is reported as that even if it also ended by a signal.
std::string decoder_failure(const HostProcessResult& run, const DerivedDiscDecoderLimits& limits)
{
    if (!run.started)
        return "cannot start trusted xdelta3 decoder: " + run.error;
    if (run.cancelled)
        return "the derived disc was not built: the program was asked to end";
    // 90000 reads "90 seconds", 1500 reads "1500 ms".
    if (run.timed_out)
        return "trusted xdelta3 decoder did not finish within " +
               (limits.timeout_ms % 1000 == 0 ? std::to_string(limits.timeout_ms / 1000) + " seconds"
                                              : std::to_string(limits.timeout_ms) + " ms");
    if (run.signal != 0)
        return "trusted xdelta3 decoder was stopped by signal " + std::to_string(run.signal);
    return "trusted xdelta3 decoder failed with exit code " + std::to_string(uint32_t(run.exit_code));
}

} // namespace

// One shared, changeable set: a change made through the reference applies to builds started later.
DerivedDiscDecoderLimits& derived_disc_decoder_limits()
{
    static DerivedDiscDecoderLimits s_limits;
    return s_limits;
}

// The environment variable wins, then a copy beside the mods folder (/games/mods gives
// /games/xdelta3), then the system's. A path from the variable is not tested here; the caller
// checks whichever path it gets, so a wrong one is an error, not a fall back to the next.
fs::path derived_disc_decoder_path(const fs::path& mods_root)
{
    const char* chosen = std::getenv("DUREZAVOR_XDELTA3");
    if (chosen && *chosen)
        return absolute_path(chosen);
    const fs::path beside = absolute_path(mods_root).parent_path() / "xdelta3";
    return executable_file(beside) ? beside : fs::path(kSystemDecoder);
}

// True with derived left empty means the plan needs no derived disc and the stock one is used.
// False means error has the reason. The plan must already carry its fingerprint, since the cache
// names are made from it.
bool materialize_derived_disc(const fs::path& mods_root, const fs::path& disc, const ModResolution& plan,
                              fs::path& derived, std::string* error)
{
    derived.clear();
    if (plan.derived_discs.empty())
        return true;
    const ModResolution::DerivedDisc& wanted = plan.derived_discs.front();
    const std::string& name = wanted.package;

    // Comes before the cache lookup, so a patch file that is missing or altered is refused even
    // when a finished image exists.
    std::string patch_hash;
    if (!sha256_plain_file(wanted.patch, patch_hash, nullptr) || patch_hash != wanted.patch_sha256)
        return fail(error, name + ": derived-disc patch checksum failed");
    // The size is signed; tested before the cast, because -1 would become an enormous unsigned
    // size.
    if (wanted.output_size <= 0)
        return fail(error, name + ": derived disc has the wrong output size");
    const uint64_t output_size = uint64_t(wanted.output_size);

    // What the delta applies to, and whether the disc's other tracks must come along.
    if (disc.empty())
        return fail(error, name + ": a derived disc is made from the stock disc, but no disc image was chosen");
    const fs::path mounted = absolute_path(resolve_disc_path(disc).mount_path);
    const bool from_chd = path_has_extension_ci(mounted, ".chd");
    const bool from_cue = path_has_extension_ci(mounted, ".cue");
    fs::path source = mounted;
    if (from_cue) {
        // The delta applies to a track image, not to the sheet's text. On failure raw_image_path
        // is given error to fill in.
        source = raw_image_path(mounted, error);
        if (source.empty())
            return false;
    }

    const fs::path cache_dir = absolute_path(mods_root / "cache");
    const fs::path image = cache_dir / (plan.fingerprint + ".bin");
    const fs::path sheet = cache_dir / (plan.fingerprint + ".cue");
    // The sheet is written whenever the image is handed out: the user's track files may
    // have moved since the image was made.
    auto hand_out = [&]() {
        // A single image needs no sheet, so the caller gets the image itself; only a cue sheet has
        // other tracks to bring along.
        if (!from_cue) {
            remove_quietly(sheet);  // a sheet of an earlier build would claim the image
            derived = image;
            return true;
        }
        std::string text;
        if (!derived_cue_text(mounted, image.filename().string(), text, error))
            return false;
        std::string why;
        if (!host_write_file_atomic(sheet, text, &why))
            return fail(error, "cannot publish derived-disc cache: " + why);
        derived = sheet;
        return true;
    };

    remove_dead_builds_files(cache_dir);
    // The build below gives a file this name only after its hash has matched, so here the size
    // alone is compared and the image is not hashed at each start.
    if (regular_file_of_size(image, output_size))
        return hand_out();

    std::error_code ec;
    fs::create_directories(cache_dir, ec);
    if (ec)
        return fail(error, "cannot create derived-disc cache: " + ec.message());
    const fs::path decoder = derived_disc_decoder_path(mods_root);
    if (!executable_file(decoder))
        return fail(error, "this mod needs the trusted xdelta3 decoder, but it is missing: " + decoder.string());

    // The names follow the pattern remove_dead_builds_files looks for, and the process id keeps
    // two programs building the same plan from writing to one file.
    const std::string pid = std::to_string(::getpid());
    TemporaryFile output(cache_dir / (plan.fingerprint + ".tmp." + pid));
    std::unique_ptr<TemporaryFile> decoded;
    psx_log_info("building derived disc for %s...", name.c_str());
    if (from_chd) {
        // Held by a pointer so that it can be removed early, and removed on each error return as
        // well.
        decoded = std::make_unique<TemporaryFile>(cache_dir / (plan.fingerprint + ".src." + pid));
        if (!decode_chd_track(mounted, decoded->path(), error))
            return false;
        source = decoded->path();
    }

    const DerivedDiscDecoderLimits& limits = derived_disc_decoder_limits();
    HostProcessOptions options;
    options.timeout_ms = limits.timeout_ms;
    options.output_limit = 64 * 1024;
    // Ctrl+C or SIGTERM during the build ends the decoder (and the start-up) at once.
    options.cancel = host_exit_flag();
    // One byte more than the image may have: a longer output ends the decoder.
    options.limits = {{RLIMIT_FSIZE, output_size + 1},
                      {RLIMIT_AS, limits.memory_bytes},
                      {RLIMIT_CPU, limits.cpu_seconds},
                      {RLIMIT_CORE, 0}};
    // Absolute paths only, so no argument can be read as an option.
    const HostProcessResult run = host_process_run({decoder.string(), "-f", "-n", "-d", "-s", absolute_path(source).string(),
                                                    absolute_path(wanted.patch).string(), output.path().string()},
                                                   options);
    // The decoded track is as large as a disc, so it goes as soon as the decoder has ended. source
    // still names it for a CHD and must not be used after this.
    decoded.reset();
    if (!run.succeeded())
        return fail(error, decoder_failure(run, limits));
    // The cheap test comes first. Output that reached the file limit is one byte too long and
    // fails here without being hashed.
    if (!regular_file_of_size(output.path(), output_size))
        return fail(error, name + ": derived disc has the wrong output size");
    std::string output_hash;
    if (!sha256_plain_file(output.path(), output_hash, nullptr) || output_hash != wanted.output_sha256)
        return fail(error, name + ": derived disc checksum failed");
    // Both names are in the same folder, so the rename is a single step: another process sees
    // either no image or the whole one. If it fails, the temporary file is removed on return.
    fs::rename(output.path(), image, ec);
    if (ec)
        return fail(error, "cannot publish derived-disc cache: " + ec.message());
    // The file has its final name now, so the object must no longer try to remove the old one.
    output.release();
    psx_log_info("cached derived disc %s", image.string().c_str());
    return hand_out();
}

} // namespace DUREzavorV4
