// .psxmod archives: the ZIP reader, and the install that unpacks an archive into a
// private staging directory under the mods root, validates its manifest and publishes it
// as a package version by one rename that never replaces an existing version.
#include "runtime/mods/mod_archive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "runtime/disc/crc32.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_packages.h"
#include "runtime/platform/byte_io.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxCommentBytes = 65535;

// Deflate cannot expand its input more than about 1032 times (a one-bit literal/length
// code and a one-bit distance code per 258-byte match); a declared size past that is a
// lie, refused before anything is allocated for it.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kDeflateSlack = 1024;

uint16_t le16(const std::vector<uint8_t>& bytes, size_t at)
{
    return LeReader(bytes.data() + at).u16();
}

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
    return LeReader(bytes.data() + at).u32();
}

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

bool inflate_raw(const uint8_t* input, uint32_t input_size, uint32_t expected_size, std::vector<uint8_t>& out)
{
    if (uint64_t(expected_size) > uint64_t(input_size) * kMaxDeflateRatio + kDeflateSlack)
        return false;
    // One byte of room past the declared size: a stream that fills it is longer than it
    // claims and is refused like a shorter one.
    out.resize(size_t(expected_size) + 1);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = input_size;
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != expected_size)
        return false;
    out.resize(expected_size);
    return true;
}

// A version text becomes one directory name under the package's folder.
bool safe_version_directory(const std::string& version)
{
    if (version.empty() || version.size() > 255 || version == "." || version == "..")
        return false;
    for (char c : version)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool path_inside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

bool write_entry(const fs::path& path, const uint8_t* data, size_t size)
{
    // No link is followed at the leaf: the file is created here or not at all.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        size -= size_t(n);
    }
    // On the disk before the version is published: a crash after the publishing rename
    // must never show a version whose files are still empty or short.
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Flushes a folder's entries (the names made or moved in it) to the disk.
bool sync_folder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Every folder of the unpacked tree, the deepest first, so each name is on the disk
// before the folder holding it is published.
bool sync_tree(const fs::path& top)
{
    std::vector<fs::path> folders{top};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            folders.push_back(it->path());
    if (ec)
        return false;
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (!sync_folder(*it))
            return false;
    return true;
}

// The unpacking into the staging directory, steps that all remove it when they fail.
bool unpack(const std::vector<uint8_t>& archive, const std::vector<ArchiveEntry>& entries, const fs::path& staging,
            std::string* error)
{
    std::error_code ec;
    const fs::path real_staging = fs::canonical(staging, ec);
    if (ec)
        return fail(error, "cannot create staging directory: " + ec.message());
    const fs::path base = staging.lexically_normal();
    std::vector<uint8_t> storage;
    for (const ArchiveEntry& entry : entries) {
        const fs::path out = (base / entry.name).lexically_normal();
        if (!path_inside(out, base))
            return fail(error, "unsafe ZIP path: " + entry.name);
        if (entry.directory) {
            fs::create_directories(out, ec);
            if (ec)
                return fail(error, "cannot create archive directory: " + ec.message());
            continue;
        }
        const uint8_t* data = nullptr;
        if (!read_zip_entry(archive, entry, storage, data, error))
            return false;
        fs::create_directories(out.parent_path(), ec);
        if (ec)
            return fail(error, "cannot create archive parent directory: " + ec.message());
        // The folders were made here, but check where they really are: nothing may reach
        // out of the staging directory through a link someone else put in it.
        const fs::path real_parent = fs::canonical(out.parent_path(), ec);
        if (ec || !(real_parent == real_staging || path_inside(real_parent, real_staging)))
            return fail(error, "unsafe ZIP path: " + entry.name);
        if (!write_entry(out, data, entry.uncompressed_size))
            return fail(error, "cannot extract archive entry: " + entry.name);
    }
    return true;
}

// A package read from the staging directory, moved to where it now lives.
void rebase(ModPackage& package, const fs::path& from, const fs::path& to)
{
    package.root = to;
    for (ModOverlay& overlay : package.overlays)
        overlay.file = to / overlay.file.lexically_relative(from);
    for (ModDerivedDisc& disc : package.derived_discs)
        disc.patch = to / disc.patch.lexically_relative(from);
}

} // namespace

bool read_zip_directory(const std::vector<uint8_t>& archive, std::vector<ArchiveEntry>& entries, std::string* error)
{
    entries.clear();
    const size_t size = archive.size();
    if (size < kEndRecordSize)
        return fail(error, "not a ZIP archive");
    size_t end_record = size - kEndRecordSize;
    if (le32(archive, end_record) != kEndRecordSignature) {
        const size_t lowest = size - kEndRecordSize > kMaxCommentBytes ? size - kEndRecordSize - kMaxCommentBytes : 0;
        bool found = false;
        for (size_t at = size - kEndRecordSize; at-- > lowest;)
            if (le32(archive, at) == kEndRecordSignature) {
                end_record = at;
                found = true;
                break;
            }
        if (!found)
            return fail(error, "ZIP end record is missing");
    }
    const uint32_t count = le16(archive, end_record + 10);
    const uint64_t directory_size = le32(archive, end_record + 12);
    const uint64_t directory_offset = le32(archive, end_record + 16);
    if (count > kZipMaxEntries || directory_offset + directory_size > size)
        return fail(error, "ZIP central directory is invalid");
    if (count == 0)
        return fail(error, "archive root does not contain manifest.toml");

    uint64_t expanded = 0;
    size_t at = size_t(directory_offset);
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < kCentralHeaderSize || le32(archive, at) != kCentralSignature)
            return fail(error, "ZIP entry record is invalid");
        ArchiveEntry entry;
        const uint16_t flags = le16(archive, at + 8);
        entry.method = le16(archive, at + 10);
        entry.crc32 = le32(archive, at + 16);
        entry.compressed_size = le32(archive, at + 20);
        entry.uncompressed_size = le32(archive, at + 24);
        const size_t name_length = le16(archive, at + 28);
        const size_t extra_length = le16(archive, at + 30);
        const size_t comment_length = le16(archive, at + 32);
        entry.local_header_offset = le32(archive, at + 42);
        if (flags & 1)
            return fail(error, "encrypted ZIP entries are not supported");
        if (entry.method != 0 && entry.method != 8)
            return fail(error, "ZIP compression method is not supported");
        const size_t record = kCentralHeaderSize + name_length + extra_length + comment_length;
        if (size - at < record)
            return fail(error, "ZIP entry name is truncated");
        entry.name.assign(reinterpret_cast<const char*>(archive.data() + at + kCentralHeaderSize), name_length);
        for (char& c : entry.name)
            if (c == '\\')
                c = '/';
        entry.directory = !entry.name.empty() && entry.name.back() == '/';
        const std::string_view tested =
            entry.directory ? std::string_view(entry.name).substr(0, entry.name.size() - 1) : std::string_view(entry.name);
        if (!safe_archive_name(tested))
            return fail(error, "unsafe ZIP path: " + entry.name);
        expanded += entry.uncompressed_size;
        if (expanded > kZipMaxExpandedBytes)
            return fail(error, "expanded archive exceeds the size limit");
        entries.push_back(std::move(entry));
        at += record;
    }
    return true;
}

bool read_zip_entry(const std::vector<uint8_t>& archive, const ArchiveEntry& entry, std::vector<uint8_t>& storage,
                    const uint8_t*& data, std::string* error)
{
    const size_t size = archive.size();
    const size_t local = entry.local_header_offset;
    if (local > size || size - local < kLocalHeaderSize || le32(archive, local) != kLocalSignature)
        return fail(error, "ZIP local entry is invalid");
    const uint64_t start = uint64_t(local) + kLocalHeaderSize + le16(archive, local + 26) + le16(archive, local + 28);
    if (start > size || size - start < entry.compressed_size)
        return fail(error, "ZIP entry payload is invalid");
    const uint8_t* payload = archive.data() + start;
    if (entry.method == 0) {
        if (entry.compressed_size != entry.uncompressed_size)
            return fail(error, "stored ZIP entry has inconsistent size");
        data = payload;
    } else {
        if (!inflate_raw(payload, entry.compressed_size, entry.uncompressed_size, storage))
            return fail(error, "cannot inflate ZIP entry: " + entry.name);
        data = storage.data();
    }
    if (crc32_compute(data, entry.uncompressed_size) != entry.crc32)
        return fail(error, "ZIP entry checksum failed: " + entry.name);
    return true;
}

bool ModPackageManager::install_archive(const fs::path& archive_path, std::string* installed_id,
                                        std::string* installed_version, std::string* error)
{
    std::vector<uint8_t> archive;
    if (!read_file(archive_path, archive, error))
        return false;
    std::vector<ArchiveEntry> entries;
    if (!read_zip_directory(archive, entries, error))
        return false;
    bool has_manifest = false;
    for (const ArchiveEntry& entry : entries)
        has_manifest = has_manifest || (!entry.directory && entry.name == "manifest.toml");
    if (!has_manifest)
        return fail(error, "archive root does not contain manifest.toml");

    std::error_code ec;
    const fs::path staging_root = root / ".staging";
    fs::create_directories(staging_root, ec);
    if (ec)
        return fail(error, "cannot create install staging root: " + ec.message());
    const fs::path staging =
        staging_root / ("install-" + std::to_string(crc32_compute(archive.data(), archive.size())));
    if (fs::exists(fs::symlink_status(staging, ec)))
        return fail(error, "install staging path already exists; remove " + staging.string());
    if (::mkdir(staging.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            return fail(error, "install staging path already exists; remove " + staging.string());
        return fail(error, "cannot create staging directory: " + std::generic_category().message(errno));
    }

    // From here every failure takes the staging directory with it.
    const auto abandon = [&](const std::string& message) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return fail(error, message);
    };
    std::string reason;
    if (!unpack(archive, entries, staging, &reason))
        return abandon(reason);
    ModPackage package;
    if (!read_manifest(staging / "manifest.toml", package, &reason))
        return abandon(reason);
    if (!safe_version_directory(package.version))
        return abandon("unsafe package version: " + package.version);
    const fs::path destination = root / "packages" / package.id / package.version;
    if (fs::exists(fs::symlink_status(destination, ec)))
        return abandon("package version is already installed");
    fs::create_directories(destination.parent_path(), ec);
    if (ec)
        return abandon("cannot create package directory: " + ec.message());
    if (!sync_tree(staging))
        return abandon("cannot flush the unpacked package to the disk: " + std::generic_category().message(errno));
    // The rename itself refuses an existing destination, so a version that appears in
    // the meantime is never replaced.
    if (!rename_no_replace(staging, destination, ec)) {
        if (ec == std::errc::file_exists || ec == std::errc::directory_not_empty)
            return abandon("package version is already installed");
        return abandon("cannot publish installed package: " + ec.message());
    }
    // The rename is durable once the folders it changed are on the disk too (the package's
    // folder and the one above it may be new as well). The version is already published
    // here, so a failure to flush is not a failed install.
    (void)sync_folder(destination.parent_path());
    (void)sync_folder(destination.parent_path().parent_path());
    (void)sync_folder(staging_root);
    rebase(package, staging, destination);
    const std::string id = package.id;
    const std::string version = package.version;
    packages[id][version] = std::move(package);
    if (installed_id)
        *installed_id = id;
    if (installed_version)
        *installed_version = version;
    return true;
}

} // namespace DUREzavorV4
