// File helpers shared by the binding stores: where the binding files are, reading them as
// lines, and writing them back. Every store writes through the atomic writer, and a store
// that found its file present but unreadable never writes over it (the user's bindings are
// not replaced by defaults they never saw).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The binding files the launcher loaded: the console's config.ini ("config.ini" when none
// was given) and its binding file as given (empty when none was). The launcher sets them
// when it loads a profile's bindings; the stores' operations that take no path use them.
void bind_files_use(const char* config_path, const char* binds_path);
const char* bind_files_config_path();
const char* bind_files_binds_path();

struct BindFileLines {
    bool readable = false;  // the file opened and was read whole
    bool present = false;   // something exists under the name
    bool final_newline = false;
    std::vector<std::string> lines;  // split at line feeds, a carriage return before one removed
};

inline bool bind_path_empty(const char* path)
{
    return !path || !*path;
}

// Whether the file opens for reading.
bool bind_file_opens(const char* path);
// Reads the file as lines. A final line without a line feed counts as a line; an empty
// remainder after the last line feed does not.
BindFileLines bind_file_read(const char* path);
// Writes the lines back, each followed by a line feed.
bool bind_file_write(const char* path, const std::vector<std::string>& lines);
// Writes text as it stands.
bool bind_file_write_text(const char* path, const std::string& text);
// Rewrites (or adds) one "key = value" line of an ini file's section: the first line of the
// section that assigns the key (commented out or not, the key matched without regard to
// case) is replaced, else the line goes after the section's last non-blank line, else a new
// section is added at the end. The value is made safe to stand on one line.
void bind_ini_write_key(const char* path, const char* section, const char* key, const char* value);

std::string bind_trim(const std::string& text, const char* chars = " \t\r\n");
std::string bind_lower(std::string text);
// Whether the line assigns the key: the key at its start (after blanks), then '=' after blanks.
bool bind_line_assigns(const std::string& line, const std::string& key);

// SDL's name of a scancode, or "None" for 0 and scancodes SDL cannot name.
std::string bind_scancode_name(int32_t scancode);
// A key name read back: SDL's scancode for it, else the short aliases ("enter", "esc",
// "lshift", ...), else 0; an empty name is 0.
int32_t bind_name_to_scancode(const std::string& name);
