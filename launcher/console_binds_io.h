// File helpers shared by the binding stores of other consoles' hosts. Every store writes
// through the atomic writer, and a store that found its file present but unreadable never
// writes over it (the user's bindings are not replaced by defaults they never saw).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BindFileLines {
    bool readable = false;  // the file opened and was read whole
    bool present = false;   // something exists under the name
    bool final_newline = false;
    std::vector<std::string> lines;  // split at line feeds, a carriage return before one removed
};

// Reads the file as lines. A final line without a line feed counts as a line; an empty
// remainder after the last line feed does not.
BindFileLines bind_file_read(const char* path);
// Writes the lines back, each followed by a line feed.
bool bind_file_write(const char* path, const std::vector<std::string>& lines);
// Writes text as it stands.
bool bind_file_write_text(const char* path, const std::string& text);

std::string bind_trim(const std::string& text, const char* chars = " \t\r\n");
std::string bind_lower(std::string text);

// SDL's name of a scancode, or "None" for 0 and scancodes SDL cannot name.
std::string bind_scancode_name(int32_t scancode);
// A key name read back: SDL's scancode for it, else the short aliases ("enter", "esc",
// "lshift", ...), else 0; an empty name is 0.
int32_t bind_name_to_scancode(const std::string& name);
