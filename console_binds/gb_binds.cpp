/*
 * Keeps one table of eight scancodes, filled on first use from a "keyboard.<action>.0=key:<n>"
 * file laid over built-in defaults. Reads are answered from the table; a change updates it and
 * then, if a path was given, merges all eight entries back into the file. The path counts for
 * loading only while the table is not loaded, so switching files takes a forget or a fresh init.
 */
#include "console_binds/gb_binds.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "console_binds/console_binds_io.h"

namespace {

const char* const kGbActionName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Runs parallel to kGbActionName: index 0 is "up" with scancode 82. Both must keep the same order,
// which is also the index callers pass.
const int32_t kGbDefaults[8] = {82, 81, 80, 79, 29, 27, 40, 42};

int32_t s_gb_binds[8];
bool s_gb_binds_init = false;
bool s_unreadable = false;  // present but unreadable: never written over

std::string key_of(int action)
{
    return std::string("keyboard.") + kGbActionName[action] + ".0";
}

void gb_load_prefs(const BindFileLines& file)
{
    for (const std::string& raw : file.lines) {
        const std::string line = raw.substr(0, 255);
        const size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string::npos || line[lead] == '#' || line[lead] == ';')
            continue;
        const size_t eq = line.find('=', lead);
        if (eq == std::string::npos)
            continue;
        const std::string key = bind_trim(line.substr(lead, eq - lead), " \t\r\n\v\f");
        const std::string value = bind_trim(line.substr(eq + 1), " \t\r\n\v\f");
        for (int a = 0; a < 8; ++a) {
            if (key != key_of(a))
                continue;
            // "key:82" is parsed from its fifth character and gives 82. A value in neither form
            // leaves the entry as it was, normally the default.
            if (value.rfind("key:", 0) == 0)
                s_gb_binds[a] = int32_t(std::strtol(value.c_str() + 4, nullptr, 10));
            else if (value == "none")
                s_gb_binds[a] = 0;
        }
    }
}

void gb_write_prefs(const char* path)
{
    // Read afresh so that comments and unrelated lines survive the rewrite; only lines for the
    // eight actions are replaced or appended.
    BindFileLines file = bind_file_read(path);
    // The flag from loading still blocks the write if the file has since become readable, because
    // the table then holds defaults rather than the user's bindings.
    if (s_unreadable || (file.present && !file.readable))
        return;
    for (int a = 0; a < 8; ++a) {
        const std::string key = key_of(a);
        const std::string line =
            key + "=" + (s_gb_binds[a] ? "key:" + std::to_string(s_gb_binds[a]) : std::string("none"));
        bool replaced = false;
        for (std::string& existing : file.lines)
            if (!replaced && bind_line_assigns(existing, key)) {
                existing = line;
                replaced = true;
            }
        if (!replaced)
            file.lines.push_back(line);
    }
    bind_file_write(path, file.lines);
}

void ensure_loaded(const char* path)
{
    if (!s_gb_binds_init)
        tvx_gb_binds_init(path);
}

}  // namespace

void tvx_gb_binds_init(const char* path)
{
    // Defaults go in first, so an action the file does not mention keeps its default.
    std::memcpy(s_gb_binds, kGbDefaults, sizeof s_gb_binds);
    s_unreadable = false;
    if (path) {
        BindFileLines file = bind_file_read(path);
        s_unreadable = file.present && !file.readable;
        if (file.readable)
            gb_load_prefs(file);
    }
    s_gb_binds_init = true;
}

int32_t tvx_gb_binds_get(const char* path, int index)
{
    ensure_loaded(path);
    return index >= 0 && index <= 7 ? s_gb_binds[index] : 0;
}

void tvx_gb_binds_set(const char* path, int index, int32_t scancode)
{
    if (index < 0 || index > 7)
        return;
    // Loading must come before the change: the write stores all eight entries, and an unloaded
    // table would replace the other seven.
    ensure_loaded(path);
    s_gb_binds[index] = scancode;
    if (path)
        gb_write_prefs(path);
}

void tvx_gb_binds_reset(const char* path)
{
    // The table is overwritten next, but loading also sets s_unreadable, which the write depends
    // on.
    ensure_loaded(path);
    std::memcpy(s_gb_binds, kGbDefaults, sizeof s_gb_binds);
    if (path)
        gb_write_prefs(path);
}

void tvx_gb_binds_forget()
{
    s_gb_binds_init = false;
}
