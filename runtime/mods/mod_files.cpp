/*
 * Reads whole files, vets package file names, turns bytes into hex digests and renames without
 * overwriting. Both fingerprint_text overloads end in one SHA-256 call, whose digest hex_bytes
 * writes in the lower-case form that is_sha256_text accepts, so digests can be compared as plain
 * strings. Failures are a false return, with a message or an error code where the function takes
 * one.
 */
#include "runtime/mods/mod_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/disc/psx_sha256.h"

namespace DUREzavorV4 {

namespace {

// Closes the descriptor on every return path of read_file. Copying is deleted because two owners
// would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(error, "cannot open " + path.string());
    struct stat st {};
    // Opening a directory read-only succeeds, so it has to be refused here. The size comes from
    // the open descriptor, not from a second look at the path.
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return fail(error, "cannot read " + path.string());
    if (uint64_t(st.st_size) > kModFileLimit)
        return fail(error, "archive is too large");
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    // A read may return fewer bytes than asked or be interrupted, hence the loop. End of file
    // before the measured size counts as failure; bytes appended after the measurement are not
    // read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(error, "cannot read " + path.string());
        done += size_t(n);
    }
    return true;
}

bool safe_archive_name(std::string_view name)
{
    if (name.empty() || name.size() > 512 || is_separator(name.front()))
        return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.size() >= 2 && letter(name[0]) && name[1] == ':')
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // Components are read left to right; "." and empty ones in the middle fold away, but
    // the last must name a file or folder, and ".." is never allowed: a name that climbs
    // and comes back is no use to a package and only hides where it points.
    std::string_view last;
    size_t start = 0;
    while (true) {
        size_t stop = start;
        while (stop < name.size() && !is_separator(name[stop]))
            ++stop;
        last = name.substr(start, stop - start);
        if (last == "..")
            return false;
        if (stop == name.size())
            break;
        start = stop + 1;
    }
    // "a/./b" ends with last = "b" and passes; "a/b/" leaves it empty and "a/." leaves ".", so
    // both are refused.
    return !last.empty() && last != ".";
}

std::string hex_bytes(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // High half first: 0xA7 becomes "a7".
        text[2 * i] = kDigits[data[i] >> 4];
        text[2 * i + 1] = kDigits[data[i] & 15];
    }
    return text;
}

std::string fingerprint_text(std::string_view text)
{
    uint8_t digest[32];
    psx_sha256_compute(text.data(), text.size(), digest);
    return hex_bytes(digest, sizeof digest);
}

std::string fingerprint_text(const std::vector<uint8_t>& bytes)
{
    return fingerprint_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec)
{
    // When the target exists the call fails with EEXIST, which reaches the caller in ec.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        ec.clear();
        return true;
    }
    ec = std::error_code(errno, std::generic_category());
    return false;
}

bool is_sha256_text(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace DUREzavorV4
