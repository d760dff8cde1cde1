/*
 * Reads the text of the binding files and cuts it into trimmed keys and values. The reader streams
 * the file in chunks and hands each line to a callback as a view of its own buffer, so the
 * callback must copy what it keeps. Splitting and trimming return views too, into the caller's
 * text, which must outlive them.
 */
#include "runtime/host_input/input_ini_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void input_ini_read_lines(std::FILE* file, size_t max_length, const std::function<void(std::string_view)>& line)
{
    std::string current;
    bool too_long = false;
    char chunk[512];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof(chunk), file);
        for (size_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c == '\n') {
                if (!too_long)
                    line(current);
                current.clear();
                too_long = false;
            } else if (!too_long) {
                // A line of exactly max_length characters still passes; one more drops it up to
                // its line feed.
                if (current.size() >= max_length) {
                    too_long = true;
                    current.clear();
                } else {
                    current.push_back(c);
                }
            }
        }
        if (n < sizeof(chunk))
            break;
    }
    // A last line without a line feed still counts.
    if (!too_long && !current.empty())
        line(current);
}


std::string input_ini_safe_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        // Tested as unsigned, so bytes from 0x80 up, such as those of UTF-8 names, are kept even
        // where char is signed.
        if (u < 0x20 || u == 0x7F)
            continue;
        out.push_back(c);
    }
    return out;
}

std::string_view input_ini_trim(std::string_view text)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool input_ini_split(std::string_view line, std::string_view& key, std::string_view& value)
{
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = input_ini_trim(line.substr(0, eq));
    value = input_ini_trim(line.substr(eq + 1));
    return true;
}

std::string input_ini_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}
