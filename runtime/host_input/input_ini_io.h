// Text plumbing shared by the binding files (input.ini, keybinds.ini, config.ini); they
// are written with host_write_file_atomic.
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

// Device-supplied text (controller names) made safe to put on one line of a file or of
// the log: line breaks and other control characters are dropped.
std::string input_ini_safe_text(std::string_view text);

// A "key = value" line split at its first "=", both sides trimmed; false without one.
bool input_ini_split(std::string_view line, std::string_view& key, std::string_view& value);

// White space trimmed at both ends, and ASCII lower-casing.
std::string_view input_ini_trim(std::string_view text);
std::string input_ini_lower(std::string_view text);
