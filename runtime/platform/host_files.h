// Replacing a file the user owns without ever leaving it half written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Writes the bytes to a new temporary file beside `path`, flushes it to the disk, renames
// it over `path` and flushes the directory, so a crash or a full disk leaves either the
// old file or the new one, never a mixture. A symbolic link at `path` is followed: the
// file it names is replaced and the link stays. An existing file's permission bits and
// owner are kept; an existing target that is not a regular file, or that is read-only,
// is refused. On failure the old file is untouched, the temporary file is removed, and `error`
// (when given) receives a message naming the path and the reason.
bool host_write_file_atomic(const std::filesystem::path& path, const void* data, size_t size,
                            std::string* error = nullptr);

inline bool host_write_file_atomic(const std::filesystem::path& path, std::string_view text,
                                   std::string* error = nullptr)
{
    return host_write_file_atomic(path, text.data(), text.size(), error);
}
