// File plumbing shared by the binding files (input.ini, keybinds.ini, config.ini): a
// bounded line reader and a whole-file replacement that never leaves a half-written file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Calls `line` with every line of `file` (without its line feed). A line longer than
// `max_length` characters is passed over whole, so the tail of an over-long line can never
// be read as a line of its own.
void input_ini_read_lines(std::FILE* file, size_t max_length, const std::function<void(std::string_view)>& line);

// Replaces the file at `path` with `content`: a temporary file beside it is written,
// flushed and renamed over the target, then the directory is flushed. A symbolic link is
// followed and an existing file keeps its permissions. Returns false (target unchanged)
// on any failure.
//
// Kept here until the platform layer's shared safe write lands; the two fold into one.
bool input_ini_write_atomically(const std::string& path, std::string_view content);

// Device-supplied text (controller names) made safe to put on one line of a file or of
// the log: line breaks and other control characters are dropped.
std::string input_ini_safe_text(std::string_view text);

// White space trimmed at both ends, and ASCII lower-casing.
std::string_view input_ini_trim(std::string_view text);
std::string input_ini_lower(std::string_view text);
