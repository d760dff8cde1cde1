// Small text and file helpers of the launcher model. Every file the launcher writes goes
// through the atomic writer, so a crash never leaves one half written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/platform/ascii_text.h"

// Copies `text` (null: an empty text) into `out` of `size` bytes, cut to size - 1.
void lm_copy_text(char* out, size_t size, const char* text);
template <size_t N>
void lm_copy_text(char (&out)[N], const char* text)
{
    lm_copy_text(out, N, text);
}
inline bool lm_empty(const char* text)
{
    return !text || !*text;
}

// Whether the file opens for reading.
bool lm_file_opens(const char* path);
// Size of a regular file that opens; -1 otherwise.
long long lm_file_size(const char* path);

// Joins directory and file name; writes the value and a newline to it, or removes the
// file when the value is null or empty. Nothing for an empty name or a joined path of
// 1100 characters or more.
void lm_write_sidecar_in_dir(const char* dir, const char* name, const char* value);
// 1 with a new buffer (free with std::free) holding the whole file, 0 when it cannot be
// read whole. An empty file gives a 1-byte buffer and size 0.
int lm_read_whole_file(const char* path, uint8_t** buffer, size_t* size);
// The lower-cased file name without its last extension (at most 127 characters); its length.
int lm_path_stem(const char* path, char out[128]);
// Copies a file; nothing when the source does not open.
void lm_copy_file(const char* source, const char* destination);
// The part of a path after the later of its last "/" and "\".
const char* lm_file_name_part(const char* path);
