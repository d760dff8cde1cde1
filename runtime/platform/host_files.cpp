#include "runtime/platform/host_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool fail(std::string* error, const std::string& what, const fs::path& path, int err)
{
    if (error)
        *error = what + " " + path.string() + ": " + std::strerror(err);
    return false;
}

// The file a path finally names: links are followed one hop at a time (a dangling link
// names the file it would point at, so the first save creates it).
fs::path resolve_target(const fs::path& path)
{
    fs::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)))
            return target;
        fs::path next = fs::read_symlink(target, ec);
        if (ec)
            return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::atomic<bool> s_allow_unnamed{true};
std::atomic<unsigned> s_sequence{0};

constexpr const char* kTempMark = ".tmp.";

// The writer's temporaries of a target: "<name>.tmp.<pid>.<sequence>" beside it.
fs::path temp_path(const fs::path& target)
{
    fs::path temp = target;
    temp += kTempMark + std::to_string(::getpid()) + "." + std::to_string(s_sequence.fetch_add(1));
    return temp;
}

// The process that made a temporary of `base`, when `name` is one.
bool temp_owner(const std::string& name, const std::string& base, pid_t& pid)
{
    const std::string prefix = base + kTempMark;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t dot = name.find('.', prefix.size());
    auto digits = [&](size_t from, size_t to) {
        return to > from && to - from <= 9 &&
               std::all_of(name.begin() + std::ptrdiff_t(from), name.begin() + std::ptrdiff_t(to),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dot == std::string::npos || !digits(prefix.size(), dot) || !digits(dot + 1, name.size()))
        return false;
    pid = pid_t(std::stol(name.substr(prefix.size(), dot - prefix.size())));
    return pid > 0;
}

bool process_gone(pid_t pid)
{
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

size_t remove_stale(const fs::path& target)
{
    const std::string base = target.filename().string();
    if (base.empty())
        return 0;
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    std::error_code ec;
    size_t removed = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        if (!temp_owner(name, base, pid) || !process_gone(pid))
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

// A file in `dir` with no name yet, or -1 (errno set) when none can be made; `unsupported`
// tells a file system without them from a real failure.
int open_unnamed(const fs::path& dir, mode_t mode, bool& unsupported)
{
    unsupported = !s_allow_unnamed.load();
    if (unsupported)
        return -1;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    unsupported = fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
    return fd;
}

// Gives an unnamed file its temporary name; false (nothing made) when it cannot.
bool link_unnamed(int fd, const fs::path& temp)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0;
}

// Writes, flushes and closes; returns 0 or the first error.
int fill(int fd, const void* data, size_t size)
{
    int err = 0;
    if (!write_all(fd, static_cast<const char*>(data), size))
        err = errno;
    else if (::fsync(fd) != 0)
        err = errno;
    return err;
}

} // namespace

std::FILE* host_fopen_write_nofollow(const fs::path& path, const char* mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (f == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

size_t host_remove_stale_temporaries(const fs::path& path)
{
    return path.empty() ? 0 : remove_stale(resolve_target(path));
}

void host_files_allow_unnamed_temporaries(bool allow)
{
    s_allow_unnamed = allow;
}

bool host_write_file_atomic(const fs::path& path, const void* data, size_t size, std::string* error,
                            HostLinks links)
{
    if (path.empty()) {
        if (error)
            *error = "cannot write a file with an empty path";
        return false;
    }
    const fs::path target = links == HostLinks::follow ? resolve_target(path) : path;
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";

    mode_t mode = 0666;
    bool exists = false;
    struct stat st {};
    const int found = links == HostLinks::follow ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st);
    // A link that is to be replaced is no file of the user's to keep the bits of.
    if (found == 0 && !S_ISLNK(st.st_mode)) {
        exists = true;
        if (S_ISDIR(st.st_mode))
            return fail(error, "cannot replace", target, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            if (error)
                *error = "cannot replace " + target.string() + ": it is not a regular file";
            return false;
        }
        // A rename replaces a read-only file without asking; honour the user's protection
        // explicitly (also when running with privileges that would ignore it).
        if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(target.c_str(), W_OK) != 0) {
            if (error)
                *error = "cannot replace " + target.string() + ": the file is read-only";
            return false;
        }
        mode = st.st_mode & 07777;
    }
    remove_stale(target);

    // open() applied the umask; an existing file's own bits and owner are what the user
    // chose. Failing to keep the owner only matters when running as another user, and is
    // not worth losing the write over.
    auto keep_owner = [&](int fd) {
        if (exists) {
            (void)::fchmod(fd, mode);
            (void)::fchown(fd, st.st_uid, st.st_gid);
        }
    };

    // First choice: the data goes into a file with no name, which a crash takes away with
    // it; it is named only once it is whole and on the disk, just before the rename.
    fs::path temp;
    bool unsupported = false;
    int fd = open_unnamed(dir, mode, unsupported);
    if (fd < 0 && !unsupported)
        return fail(error, "cannot create a temporary file in", dir, errno);
    if (fd >= 0) {
        keep_owner(fd);
        int err = fill(fd, data, size);
        if (err != 0) {
            ::close(fd);
            return fail(error, "cannot write", target, err);
        }
        temp = temp_path(target);
        bool named = link_unnamed(fd, temp);
        if (!named && errno == EEXIST) {   // a leftover of a process with our number
            temp = temp_path(target);
            named = link_unnamed(fd, temp);
        }
        if (::close(fd) != 0 && named) {
            err = errno;
            ::unlink(temp.c_str());
            return fail(error, "cannot write", target, err);
        }
        if (!named)
            temp.clear();   // no way to name it here: write a named one instead
    }
    if (temp.empty()) {
        temp = temp_path(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) {
            temp = temp_path(target);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        }
        if (fd < 0)
            return fail(error, "cannot create", temp, errno);
        keep_owner(fd);
        int err = fill(fd, data, size);
        if (::close(fd) != 0 && err == 0)
            err = errno;
        if (err != 0) {
            ::unlink(temp.c_str());
            return fail(error, "cannot write", temp, err);
        }
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(error, "cannot replace", target, err);
    }
    // The rename is durable only once the directory entry is on the disk as well.
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        (void)::fsync(dir_fd);
        ::close(dir_fd);
    }
    return true;
}
