// File and digest helpers that the manifest reader, the resolution and the archive
// installer share. None keeps state; failures come back only through the results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace DUREzavorV4 {

// One limit for every file the mod code reads whole: manifests, payloads and archives.
inline constexpr uint64_t kModFileLimit = 268435456;

// Reads a whole file in binary mode. Errors: "cannot open " + path, "archive is too
// large" (above 256 MiB, whatever kind of file), "cannot read " + path.
bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string* error);

// A package-relative file name that cannot leave the package directory: 1 to 512
// bytes, no control bytes, not absolute, no drive prefix, no ".." component, and a last
// component that names something ('/' and '\\' both separate; "." components and
// repeated separators are ignored).
bool safe_archive_name(std::string_view name);

// Each byte as two lower-case hex digits, in order, without separators.
std::string hex_bytes(const uint8_t* data, size_t size);
inline std::string hex_bytes(const std::vector<uint8_t>& bytes)
{
    return hex_bytes(bytes.data(), bytes.size());
}

// SHA-256 of the bytes as 64 lower-case hex digits.
std::string fingerprint_text(std::string_view text);
std::string fingerprint_text(const std::vector<uint8_t>& bytes);

// Renames `from` to `to` unless something already exists at `to` (checked by the
// kernel in the same step, so no other writer can slip in between).
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

// Exactly 64 characters, each 0-9 or a-f: the form every digest of the mod code takes.
bool is_sha256_text(const std::string& text);

} // namespace DUREzavorV4
