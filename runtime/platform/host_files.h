// Replacing a file the user owns without ever leaving it half written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// What a symbolic link at the path means to the writer.
enum class HostLinks {
    follow,   // the file the link names is replaced and the link stays
    replace,  // the link itself is replaced by the new file; what it named is not touched
};

// Writes the bytes to a new temporary file beside `path`, flushes it to the disk, renames
// it over `path` and flushes the directory, so a crash or a full disk leaves either the
// old file or the new one, never a mixture. The temporary file has no name while it is
// written (where the file system allows that), so a process killed in the middle leaves
// nothing behind; where it must have one, it is named after the target, and stale ones of
// dead processes are removed before each write (see host_remove_stale_temporaries). An
// existing file's permission bits and owner are kept; an existing target that is not a
// regular file, or that is read-only, is refused. On failure the old file is untouched,
// the temporary file is removed, and `error` (when given) receives a message naming the
// path and the reason.
bool host_write_file_atomic(const std::filesystem::path& path, const void* data, size_t size,
                            std::string* error = nullptr, HostLinks links = HostLinks::follow);

inline bool host_write_file_atomic(const std::filesystem::path& path, std::string_view text,
                                   std::string* error = nullptr, HostLinks links = HostLinks::follow)
{
    return host_write_file_atomic(path, text.data(), text.size(), error, links);
}

// Opens `path` for writing ("w" or "wb"), creating it (mode 0644 before the umask) or
// emptying it, but never through a symbolic link under its name: such a link makes the
// open fail (errno ELOOP) instead of reaching the file it names. Null with errno set on
// failure. For files written in place into a folder of the program's own.
std::FILE* host_fopen_write_nofollow(const std::filesystem::path& path, const char* mode = "w");

// Removes the temporary files that writers of `path` (followed through links, as the
// writer does) left beside it when they were killed: files named like the writer's
// temporaries of that file whose process no longer runs. Returns how many were removed.
// Start-up calls it for the files the program writes.
size_t host_remove_stale_temporaries(const std::filesystem::path& path);

// For tests: with false, the writer always uses a named temporary file, as it does on a
// file system that cannot make unnamed ones.
void host_files_allow_unnamed_temporaries(bool allow);
