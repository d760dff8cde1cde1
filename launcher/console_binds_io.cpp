/*
 * Reads and writes text files as lists of lines, and converts key names to SDL scancodes and back.
 * Reading reports existence and readability separately, and both writers end in the same atomic
 * replacement. The name conversions use 0 and "None" for no key, so an unbound key survives being
 * written and read back.
 */
#include "launcher/console_binds_io.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "launcher/launcher_files.h"
#include "runtime/platform/host_files.h"

BindFileLines bind_file_read(const char* path)
{
    BindFileLines out;
    if (lm_empty(path))
        return out;
    // Tested apart from the read, so a file that exists but cannot be read comes back as present
    // and not readable, unlike a missing one.
    out.present = ::access(path, F_OK) == 0;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!lm_read_whole_file(path, &data, &size))
        return out;
    out.readable = true;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::free(data);
    out.final_newline = !text.empty() && text.back() == '\n';
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // Only a line ended by a line feed loses its carriage return: "a\r\nb" gives "a" and "b",
        // but a last "b\r" without a line feed keeps it.
        if (end == std::string::npos) {
            out.lines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.lines.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

bool bind_file_write_text(const char* path, const std::string& text)
{
    if (lm_empty(path))
        return false;
    return host_write_file_atomic(path, text);
}

bool bind_file_write(const char* path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return bind_file_write_text(path, text);
}

std::string bind_trim(const std::string& text, const char* chars)
{
    size_t a = text.find_first_not_of(chars);
    if (a == std::string::npos)
        return {};
    size_t b = text.find_last_not_of(chars);
    return text.substr(a, b - a + 1);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through intact.
std::string bind_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string bind_scancode_name(int32_t scancode)
{
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
        return "None";
    const char* name = SDL_GetScancodeName(SDL_Scancode(scancode));
    return name && *name ? name : "None";
}

int32_t bind_name_to_scancode(const std::string& name)
{
    if (name.empty())
        return 0;
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code != SDL_SCANCODE_UNKNOWN)
        return int32_t(code);
    struct Alias {
        const char* name;
        int32_t code;
    };
    // The codes are SDL scancode numbers, reached only when SDL does not know the name: it calls
    // 225 "Left Shift", so "lshift" is found here.
    static const Alias kAliases[] = {
        {"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225}, {"rshift", 229},
        {"lctrl", 224}, {"rctrl", 228}, {"backslash", 49}, {"escape", 41}, {"esc", 41},     {"backspace", 42},
    };
    // The cut at 31 characters cannot create a false match, as the longest alias has nine.
    const std::string lower = bind_lower(name.substr(0, 31));
    for (const Alias& alias : kAliases)
        if (lower == alias.name)
            return alias.code;
    return 0;
}
