/*
 * Finds, reads and rewrites the small text files that hold bindings, and translates between
 * scancodes and key names. Reading goes through one whole-file helper and is then split into
 * lines, so callers edit a vector of lines and hand it back. Writing ends in the atomic host
 * writer whether the caller passes text, lines or a single ini key. The two remembered paths are
 * the only state kept between calls; the read and write functions take their path as an argument.
 */
#include "console_binds/console_binds_io.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/host_input/input_ini_io.h"
#include "runtime/platform/ascii_text.h"
#include "runtime/platform/host_files.h"

namespace {

// Owned copies, so the caller's strings may go away after bind_files_use. The pointers handed out
// by the getters below last only until the next bind_files_use call.
std::string s_config_path;
std::string s_binds_path;

// The whole of a regular file that opens, or false.
bool read_whole(const char* path, std::string& text)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    // Opening for reading can succeed on a directory, so the open handle is checked to be a
    // regular file before its size is relied on.
    struct stat st {};
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    text.resize(size_t(st.st_size));
    const size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    // A short read counts as failure, so a caller never takes part of a file for the whole and
    // writes that part back. An empty file succeeds with empty text.
    return got == text.size();
}

}  // namespace

void bind_files_use(const char* config_path, const char* binds_path)
{
    s_config_path = config_path ? config_path : "";
    s_binds_path = binds_path ? binds_path : "";
}

const char* bind_files_config_path()
{
    return s_config_path.empty() ? "config.ini" : s_config_path.c_str();
}

const char* bind_files_binds_path()
{
    return s_binds_path.c_str();
}

bool bind_file_opens(const char* path)
{
    if (bind_path_empty(path))
        return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

BindFileLines bind_file_read(const char* path)
{
    BindFileLines out;
    if (bind_path_empty(path))
        return out;
    // Asked separately from opening: a file that exists but denies reading comes back present and
    // not readable, while a missing one is neither. Callers need the difference to decide whether
    // they may write.
    out.present = ::access(path, F_OK) == 0;
    std::string text;
    if (!read_whole(path, text))
        return out;
    out.readable = true;
    out.final_newline = !text.empty() && text.back() == '\n';
    // "a\r\nb" gives the lines "a" and "b" with final_newline false; "a\n" gives just "a", because
    // start then equals the size and the loop ends.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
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
    if (bind_path_empty(path))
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

void bind_ini_write_key(const char* path, const char* section, const char* key, const char* value)
{
    if (bind_path_empty(path) || bind_path_empty(section) || bind_path_empty(key))
        return;
    // One line per key: a value can never start a line (or a section) of its own.
    std::string new_line = (std::string(key) + " = " + input_ini_safe_text(value ? value : "")).substr(0, 767);
    std::vector<std::string> lines = bind_file_read(path).lines;
    // Accepts a header with text after the bracket, so "[pad] x" is named "pad"; without a closing
    // bracket the name runs to the end of the line.
    auto header_name = [](const std::string& line, std::string& name) {
        size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos || line[a] != '[')
            return false;
        size_t close = line.find(']', a);
        name = line.substr(a + 1, close == std::string::npos ? std::string::npos : close - a - 1);
        return true;
    };
    const size_t key_length = std::strlen(key);
    auto assigns_key = [&](const std::string& line) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos)
            return false;
        // Skips one '#' and the blanks after it, so a commented-out default such as "# up = 3" is
        // turned into the live setting in place.
        if (line[i] == '#') {
            i = line.find_first_not_of(" \t", i + 1);
            if (i == std::string::npos)
                return false;
        }
        if (line.size() - i < key_length || !lps_streq_ci(line.substr(i, key_length).c_str(), key))
            return false;
        // Requiring '=' next keeps a key from matching a longer one that begins with it: for "up",
        // the line "upper = 1" has 'p' here and is refused.
        size_t eq = line.find_first_not_of(" \t", i + key_length);
        return eq != std::string::npos && line[eq] == '=';
    };
    auto blank = [](const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; };

    if (lines.empty()) {
        lines = {"[" + std::string(section) + "]", new_line};
    } else {
        // The line count stands for "not found", which also ends the search at the first matching
        // header.
        size_t header = lines.size();
        std::string name;
        for (size_t i = 0; i < lines.size() && header == lines.size(); ++i)
            if (header_name(lines[i], name) && name.size() == std::strlen(section) && lps_streq_ci(name.c_str(), section))
                header = i;
        if (header == lines.size()) {
            // Keeps a blank line between the previous section and the new one, without adding a
            // second if the file already ends in one.
            if (!blank(lines.back()))
                lines.emplace_back();
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(new_line);
        } else {
            // The section runs up to the next header or the end of the file, so the same key in
            // another section is left alone.
            size_t body_end = header + 1;
            while (body_end < lines.size() && !header_name(lines[body_end], name))
                ++body_end;
            size_t match = body_end;
            for (size_t i = header + 1; i < body_end && match == body_end; ++i)
                if (assigns_key(lines[i]))
                    match = i;
            if (match != body_end) {
                lines[match] = new_line;
            } else {
                // For "[a]", "x = 1", "", "[b]" the header is 0 and body_end is 3; after becomes
                // 2, so the new line lands right below "x = 1" and the blank line still separates
                // the sections. In a section with no entries it goes directly under the header.
                size_t after = header + 1;
                for (size_t i = header + 1; i < body_end; ++i)
                    if (!blank(lines[i]))
                        after = i + 1;
                lines.insert(lines.begin() + std::ptrdiff_t(after), new_line);
            }
        }
    }
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    host_write_file_atomic(path, out);
}

std::string bind_trim(const std::string& text, const char* chars)
{
    size_t a = text.find_first_not_of(chars);
    if (a == std::string::npos)
        return {};
    size_t b = text.find_last_not_of(chars);
    return text.substr(a, b - a + 1);
}

std::string bind_lower(std::string text)
{
    // Only A to Z change, whatever the locale; other bytes pass through untouched.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool bind_line_assigns(const std::string& line, const std::string& key)
{
    // Unlike the ini writer's match, this one is case-sensitive and does not look behind a '#', so
    // a commented-out line never counts as an assignment.
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0)
        return false;
    i = line.find_first_not_of(" \t", i + key.size());
    return i != std::string::npos && line[i] == '=';
}

std::string bind_scancode_name(int32_t scancode)
{
    // The range is checked before the cast, since the number may come straight from a hand-edited
    // file.
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
        return "None";
    const char* name = SDL_GetScancodeName(SDL_Scancode(scancode));
    return name && *name ? name : "None";
}

int32_t bind_name_to_scancode(const std::string& name)
{
    if (name.empty())
        return 0;
    // SDL's own names are tried first, so an alias is consulted only for spellings SDL does not
    // know.
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code != SDL_SCANCODE_UNKNOWN)
        return int32_t(code);
    struct Alias {
        const char* name;
        int32_t code;
    };
    static const Alias kAliases[] = {
        {"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225}, {"rshift", 229},
        {"lctrl", 224}, {"rctrl", 228}, {"backslash", 49}, {"escape", 41}, {"esc", 41},     {"backspace", 42},
    };
    // The cut bounds the work on long input and cannot create a false match, as every alias is far
    // shorter than 31 characters.
    const std::string lower = bind_lower(name.substr(0, 31));
    for (const Alias& alias : kAliases)
        if (lower == alias.name)
            return alias.code;
    return 0;
}
