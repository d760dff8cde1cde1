#include "runtime/platform/host_files.h"

#include <atomic>
#include <cerrno>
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

} // namespace

bool host_write_file_atomic(const fs::path& path, const void* data, size_t size, std::string* error)
{
    if (path.empty()) {
        if (error)
            *error = "cannot write a file with an empty path";
        return false;
    }
    const fs::path target = resolve_target(path);
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";

    mode_t mode = 0666;
    bool exists = false;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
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

    static std::atomic<unsigned> s_sequence{0};
    fs::path temp = target;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(s_sequence.fetch_add(1));

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(error, "cannot create", temp, errno);
    // open() applied the umask; an existing file's own bits and owner are what the user
    // chose. Failing to keep the owner only matters when running as another user, and is
    // not worth losing the write over.
    if (exists) {
        (void)::fchmod(fd, mode);
        (void)::fchown(fd, st.st_uid, st.st_gid);
    }

    int err = 0;
    if (!write_all(fd, static_cast<const char*>(data), size))
        err = errno;
    else if (::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail(error, "cannot write", temp, err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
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
