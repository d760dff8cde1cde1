/*
 * Keeps the controller maps in file-level tables and mirrors them to an INI file. Each public call
 * goes through ensure_init, which loads the file named by the path unless it is already loaded,
 * repairs d-pad clashes and rewrites the file if needed. Lookups then find a map by GUID, while
 * calls that change something edit the map in memory and hand over to write_ini. That function
 * rebuilds the launcher's sections from the tables and copies the other sections from the file on
 * disk, so settings outside the tables survive.
 */
#include "launcher/psx_pad_binds.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_files.h"
#include "runtime/platform/host_files.h"
#include "runtime/host_input/input_ini_io.h"

// The position in this table is the input index used throughout. The first four must stay the
// d-pad directions, since heal_dpad_cardinal_collisions checks indexes 0 to 3. Names are lower
// case because key_index compares them with lowered text.
const char* const kPsxPadKeyName[24] = {
    "up",     "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
    "l1",     "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
    "ls_up",  "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right",
};

// Parallel to kPsxPadKeyName, so a change of order must be made in both: index 8, "l1", starts as
// "leftshoulder". Stick directions carry a sign after the axis name, the form
// tvx_psx_pad_binds_set builds.
const char* const kPsxPadDefaults[24] = {
    "dpup",     "dpdown",      "dpleft",  "dpright",      "y",         "b",          "a",       "x",
    "leftshoulder", "lefttrigger", "rightshoulder", "righttrigger", "leftstick", "rightstick", "start", "back",
    "lefty-",   "lefty+",      "leftx-",  "leftx+",       "righty-",   "righty+",    "rightx-", "rightx+",
};

namespace {

constexpr int kInputs = 24;
constexpr int kMaps = 16;
constexpr size_t kLineLimit = 255;

using Sources = std::string[kInputs];

// An empty source means the input is unbound. A slot with in_use false is free, so assigning a
// fresh value to a slot releases it.
struct PsxPadDeviceMap {
    std::string guid;
    std::string name;
    int name_custom = 0;
    int deadzone = 10;
    Sources sources;
    bool in_use = false;
};

Sources s_global;
PsxPadDeviceMap s_maps[kMaps];
// The path as loaded, cut to 1023 characters; ensure_init compares against it to tell whether the
// tables are current.
std::string s_path;
bool s_init = false;

std::string cut(std::string_view text, size_t limit)
{
    return std::string(text.substr(0, limit));
}

void set_defaults(Sources& sources)
{
    for (int i = 0; i < kInputs; ++i)
        sources[i] = kPsxPadDefaults[i];
}

// Compares GUIDs exactly, case included. An empty GUID matches nothing.
PsxPadDeviceMap* find_map(std::string_view guid)
{
    if (guid.empty())
        return nullptr;
    for (PsxPadDeviceMap& m : s_maps)
        if (m.in_use && m.guid == guid)
            return &m;
    return nullptr;
}

// Takes the first free slot, or returns null when all sixteen are taken. The pointer leads into
// s_maps, where the slot can pass to another controller after a delete or a reload.
PsxPadDeviceMap* alloc_map(std::string_view guid)
{
    for (PsxPadDeviceMap& m : s_maps) {
        if (m.in_use)
            continue;
        m = PsxPadDeviceMap{};
        m.in_use = true;
        // A GUID lands in a section header: nothing in it may break a line.
        m.guid = cut(input_ini_safe_text(guid), 39);
        // Built-in defaults go in first and non-empty global sources over them, so an input set to
        // "none" in [mapping] still starts with its default here.
        set_defaults(m.sources);
        for (int i = 0; i < kInputs; ++i)
            if (!s_global[i].empty())
                m.sources[i] = s_global[i];
        return &m;
    }
    return nullptr;
}

// Can create a map as a side effect, so set and rename check their other arguments before calling
// it.
PsxPadDeviceMap* find_or_add(const char* guid)
{
    if (lm_empty(guid))
        return nullptr;
    PsxPadDeviceMap* m = find_map(guid);
    return m ? m : alloc_map(guid);
}

int key_index(std::string_view key)
{
    std::string lower = input_ini_lower(cut(key, 31));
    for (int i = 0; i < kInputs; ++i)
        if (lower == kPsxPadKeyName[i])
            return i;
    return -1;
}

void parse_mapping_line(Sources& sources, std::string_view key, std::string_view value)
{
    int index = key_index(key);
    if (index < 0)
        return;
    std::string_view v = value.substr(0, 47);
    // Only the first of a comma list is kept, as a map holds one source per input: "A, B" becomes
    // "a".
    v = v.substr(0, v.find(','));
    std::string source = input_ini_lower(input_ini_trim(v));
    // Both words clear the source, since empty is how the tables mark an unbound input.
    if (source == "none" || source == "disabled")
        source.clear();
    sources[index] = source;
}

// Two directions sharing one d-pad source: the one that does not own it gets its own back.
bool heal_dpad_cardinal_collisions(Sources& sources)
{
    bool changed = false;
    // With up and down both on "dpdown", down holds its own default and is skipped, and up goes
    // back to "dpup". A full swap, up on "dpdown" and down on "dpup", is left alone because no
    // source is shared.
    for (int d = 0; d < 4; ++d) {
        const std::string& src = sources[d];
        if (src.empty() || src == kPsxPadDefaults[d])
            continue;
        for (int o = 0; o < 4; ++o) {
            if (o != d && src == kPsxPadDefaults[o] && sources[o] == src) {
                sources[d] = kPsxPadDefaults[d];
                changed = true;
                break;
            }
        }
    }
    return changed;
}

std::string_view trim_left(std::string_view t)
{
    size_t i = t.find_first_not_of(" \t");
    return i == std::string_view::npos ? std::string_view() : t.substr(i);
}

// Expects a line that starts with '['. Without a closing bracket the rest of the line is the name.
// The reader and write_ini both use it, so they agree on where a section starts.
std::string section_name(std::string_view line)
{
    std::string_view name = line.substr(1);
    name = name.substr(0, name.find(']'));
    return input_ini_lower(cut(name, 95));
}

// Reads the file; true when some line names a stick direction (files written before the
// sticks were bindable have none and are written anew).
bool load_ini()
{
    // The tables are reset before the file is opened, so a missing file leaves the defaults and no
    // maps.
    set_defaults(s_global);
    for (PsxPadDeviceMap& m : s_maps)
        m = PsxPadDeviceMap{};
    std::FILE* file = std::fopen(s_path.c_str(), "rb");
    if (!file)
        return false;
    enum class Section { other, mapping, device, gamepads } section = Section::other;
    PsxPadDeviceMap* device = nullptr;
    bool stick_lines = false;
    input_ini_read_lines(file, kLineLimit, [&](std::string_view raw) {
        std::string_view line = input_ini_trim(raw);
        // Tested before sections are looked at, so such a line counts wherever it stands. A
        // commented-out one does not, as it starts with the comment sign.
        if (line.starts_with("ls_") || line.starts_with("rs_"))
            stick_lines = true;
        if (line.empty() || line.front() == '#' || line.front() == ';')
            return;
        if (line.front() == '[') {
            std::string name = section_name(line);
            section = Section::other;
            if (name == "mapping") {
                section = Section::mapping;
            } else if (name == "gamepads") {
                section = Section::gamepads;
            } else if (name.size() > 8 && name.starts_with("mapping.")) {
                // Eight is the length of "mapping.", so a header with nothing after the dot stays
                // Section::other.
                std::string guid = name.substr(8);
                device = find_map(guid);
                if (!device)
                    device = alloc_map(guid);
                // With all slots taken there is no map to fill, so the section's lines are passed
                // over.
                if (device)
                    section = Section::device;
            }
            return;
        }
        std::string_view key, value;
        if (!input_ini_split(line, key, value))
            return;
        switch (section) {
        case Section::mapping:
            parse_mapping_line(s_global, key, value);
            break;
        case Section::device: {
            std::string k = input_ini_lower(cut(key, 31));
            if (k == "deadzone") {
                // Text that is no number reads as 0, and the result is held to 0 to 100, so 150
                // becomes 100.
                long n = std::strtol(std::string(value).c_str(), nullptr, 10);
                device->deadzone = n < 0 ? 0 : n > 100 ? 100 : int(n);
            } else if (k == "name_custom") {
                device->name_custom = std::strtol(std::string(value).c_str(), nullptr, 10) != 0;
            } else if (k == "name") {
                // A name from [gamepads] wins whichever section comes first: this branch fills
                // only an empty name, while the [gamepads] branch overwrites.
                if (device->name.empty())
                    device->name = cut(input_ini_safe_text(value), 63);
            } else {
                parse_mapping_line(device->sources, key, value);
            }
            break;
        }
        case Section::gamepads: {
            std::string guid = input_ini_lower(cut(key, 39));
            // In a file made by write_ini this section precedes [mapping], so named maps are
            // created here with the built-in defaults and their own [mapping.<guid>] lines replace
            // the sources later.
            PsxPadDeviceMap* m = find_map(guid);
            if (!m)
                m = alloc_map(guid);
            if (m)
                m->name = cut(input_ini_safe_text(value), 63);
            break;
        }
        case Section::other:
            break;
        }
    });
    std::fclose(file);
    return stick_lines;
}

// These sections are left out of the copy because write_ini generates them from the tables.
// Another generated section must be named here too, or each save would add one more copy of it.
bool dropped_section(const std::string& name)
{
    return name == "mapping" || name == "gamepads" || name.starts_with("mapping.");
}

void append_sources(std::string& out, const Sources& sources)
{
    char line[128];
    // "none" is written for an empty source because a missing line would leave the default in
    // place on the next load. A 47-character source, the longest the reader keeps, makes a line of
    // 9 + 3 + 47 + 1 = 60 characters, within the buffer.
    for (int i = 0; i < kInputs; ++i) {
        std::snprintf(line, sizeof line, "%-9s = %s\n", kPsxPadKeyName[i],
                      sources[i].empty() ? "none" : sources[i].c_str());
        out += line;
    }
}

void write_ini()
{
    std::string out;
    uint8_t* data = nullptr;
    size_t size = 0;
    bool kept_any = false;
    if (lm_read_whole_file(s_path.c_str(), &data, &size)) {
        // The view points into data, so kept lines must be copied into out before data is freed.
        std::string_view text(reinterpret_cast<const char*>(data), size);
        // Lines ahead of the first header are kept. The flag changes at headers only, so comments
        // inside a dropped section go with it.
        bool dropping = false;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
            start = end == std::string_view::npos ? text.size() : end + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Empty lines are not carried over and do not set kept_any, so a file made up of them
            // gets the same starting text as a missing one.
            if (line.empty())
                continue;
            std::string_view body = trim_left(line);
            if (!body.empty() && body.front() == '[')
                dropping = dropped_section(section_name(body));
            if (dropping)
                continue;
            out.append(line);
            out += '\n';
            kept_any = true;
        }
        std::free(data);
    }
    if (!kept_any) {
        out = "; DUREzavor input mapping. PSX buttons are active when any listed\n"
              "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
              "; [gamepads] lists previously used pads (guid = display name).\n"
              "\n"
              "[controller]\n"
              "enabled = true\n"
              "device = 0\n"
              "deadzone = 3277\n"
              "\n";
    }
    bool named = false;
    for (const PsxPadDeviceMap& m : s_maps)
        named = named || (m.in_use && !m.name.empty());
    if (named) {
        out += "[gamepads]\n";
        for (const PsxPadDeviceMap& m : s_maps)
            if (m.in_use && !m.name.empty())
                out += m.guid + " = " + m.name + "\n";
        out += "\n";
    }
    // [mapping] goes before the device sections so that, on the next load, a map first met there
    // is seeded from it.
    out += "[mapping]\n";
    append_sources(out, s_global);
    out += "\n";
    char line[128];
    for (const PsxPadDeviceMap& m : s_maps) {
        if (!m.in_use)
            continue;
        out += "[mapping." + m.guid + "]\n";
        std::snprintf(line, sizeof line, "%-9s = %d\n%-9s = %d\n", "deadzone",
                      m.deadzone < 0 ? 0 : m.deadzone > 100 ? 100 : m.deadzone, "name_custom", m.name_custom ? 1 : 0);
        out += line;
        append_sources(out, m.sources);
        out += "\n";
    }
    host_write_file_atomic(s_path, out);
}

// Reuses the tables only for a non-null path equal to the loaded one. A null path reads
// "input.ini" again on each call, so between such calls the file carries the state.
void ensure_init(const char* path)
{
    const char* want = path ? path : "input.ini";
    if (s_init && path && !s_path.empty() && s_path == want)
        return;
    s_path = cut(want, 1023);
    // Tested before write_ini can create the file.
    bool exists = lm_file_opens(s_path.c_str());
    bool stick_lines = load_ini();
    bool healed = heal_dpad_cardinal_collisions(s_global);
    for (PsxPadDeviceMap& m : s_maps)
        if (m.in_use)
            healed = heal_dpad_cardinal_collisions(m.sources) || healed;
    // A file without stick lines is rewritten with them by append_sources, so the next load finds
    // them and has no such reason to write.
    if (!exists || healed || !stick_lines)
        write_ini();
    s_init = true;
}

void copy_out(char* out, size_t size, const std::string& text)
{
    if (out && size > 0)
        lm_copy_text(out, size, text.c_str());
}

// "Gamepad" counts as no name. For a 32-character GUID the fallback shows characters 24 to 31,
// which helps tell unnamed controllers apart.
std::string display_name(const PsxPadDeviceMap& m)
{
    if (!m.name.empty() && m.name != "Gamepad")
        return m.name;
    if (m.guid.size() >= 8)
        return "Controller \xE2\x80\xA6" + m.guid.substr(m.guid.size() - 8);
    return "Controller";
}

} // namespace

void tvx_psx_pad_binds_init(const char* path)
{
    // Forces a reload even for the same path, which picks up changes made to the file since the
    // last load.
    s_init = false;
    ensure_init(path);
}

int tvx_psx_pad_binds_set(const char* path, const char* guid, int index, int kind, int code, int direction)
{
    ensure_init(path);
    // Checked before find_or_add so that a bad index does not leave a new map behind.
    if (index < 0 || index >= kInputs)
        return 0;
    PsxPadDeviceMap* m = find_or_add(guid);
    if (!m)
        return 0;
    std::string& source = m->sources[index];
    // Cleared first, so an unknown button code or a kind other than 1 and 2 leaves the input
    // unbound.
    source.clear();
    if (kind == 1) {
        const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(code));
        if (name)
            source = name;
    } else if (kind == 2) {
        const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(code));
        // Axis "leftx" with direction -1 gives "leftx-"; direction 0 counts as positive.
        source = cut(std::string(name ? name : "axis") + (direction < 0 ? '-' : '+'), 31);
    }
    write_ini();
    return 1;
}

int tvx_psx_pad_binds_remember(const char* path, const char* guid, const char* name, int deadzone)
{
    ensure_init(path);
    PsxPadDeviceMap* m = find_or_add(guid);
    if (!m)
        return 0;
    // A missing name or the generic "Gamepad" changes nothing, and a custom name already set is
    // kept.
    if (!lm_empty(name) && std::strcmp(name, "Gamepad") != 0 && !(m->name_custom && !m->name.empty()))
        m->name = cut(input_ini_safe_text(name), 63);
    // A negative dead zone keeps the stored one, unlike in tvx_psx_pad_binds_save_profile, where
    // it means 10.
    if (deadzone >= 0)
        m->deadzone = deadzone > 100 ? 100 : deadzone;
    write_ini();
    return 1;
}

int tvx_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone)
{
    ensure_init(path);
    PsxPadDeviceMap* m = find_or_add(guid);
    if (!m)
        return 0;
    if (!lm_empty(name))
        m->name = cut(input_ini_safe_text(name), 63);
    m->name_custom = custom ? 1 : 0;
    m->deadzone = deadzone < 0 ? 10 : deadzone > 100 ? 100 : deadzone;
    write_ini();
    return 1;
}

int tvx_psx_pad_binds_rename(const char* path, const char* guid, const char* name)
{
    ensure_init(path);
    // Rejected before find_or_add, so a rename without a name creates no map.
    if (lm_empty(name))
        return 0;
    PsxPadDeviceMap* m = find_or_add(guid);
    if (!m)
        return 0;
    m->name = cut(input_ini_safe_text(name), 63);
    m->name_custom = 1;
    write_ini();
    return 1;
}

int tvx_psx_pad_binds_delete(const char* path, const char* guid)
{
    ensure_init(path);
    // Uses find_map rather than find_or_add, as deleting an unknown controller must not create it.
    PsxPadDeviceMap* m = lm_empty(guid) ? nullptr : find_map(guid);
    if (!m)
        return 0;
    *m = PsxPadDeviceMap{};
    // The freed slot is skipped in the output and its old section is dropped, so the controller
    // leaves the file. Later entries of tvx_psx_pad_binds_known_at move down by one.
    write_ini();
    return 1;
}

int tvx_psx_pad_binds_reset(const char* path, const char* guid)
{
    ensure_init(path);
    PsxPadDeviceMap* m = find_or_add(guid);
    if (!m)
        return 0;
    // Goes back to the built-in table, not to [mapping]. Name, custom flag and dead zone stay.
    set_defaults(m->sources);
    write_ini();
    return 1;
}

void tvx_psx_pad_binds_label(const char* path, const char* guid, int index, char* out, size_t out_size)
{
    ensure_init(path);
    if (!out || out_size < 1)
        return;
    if (index < 0 || index >= kInputs) {
        copy_out(out, out_size, "(unbound)");
        return;
    }
    // The label falls back in steps: the map's source, the [mapping] one, then the built-in
    // default. Asking about an unknown controller does not create a map.
    const PsxPadDeviceMap* m = lm_empty(guid) ? nullptr : find_map(guid);
    if (m && !m->sources[index].empty())
        copy_out(out, out_size, m->sources[index]);
    else if (!s_global[index].empty())
        copy_out(out, out_size, s_global[index]);
    else
        copy_out(out, out_size, kPsxPadDefaults[index]);
}

int tvx_psx_pad_binds_known_count(const char* path)
{
    ensure_init(path);
    int count = 0;
    for (const PsxPadDeviceMap& m : s_maps)
        count += m.in_use;
    return count;
}

int tvx_psx_pad_binds_known_at(const char* path, int i, char* guid_out, size_t guid_size, char* name_out,
                               size_t name_size)
{
    ensure_init(path);
    if (i < 0)
        return 0;
    for (const PsxPadDeviceMap& m : s_maps) {
        // The index drops only at used slots, because || stops at a free one. With slots 0 and 2
        // used and i = 1, slot 0 lowers i to 0, slot 1 is passed over and slot 2 is returned.
        if (!m.in_use || i-- > 0)
            continue;
        copy_out(guid_out, guid_size, m.guid);
        copy_out(name_out, name_size, display_name(m));
        return 1;
    }
    return 0;
}

// Gives the stored name, empty if there is none, without the "Controller" fallback that
// tvx_psx_pad_binds_known_at applies.
void tvx_psx_pad_binds_name(const char* path, const char* guid, char* out, size_t out_size)
{
    ensure_init(path);
    if (!out || out_size < 1)
        return;
    const PsxPadDeviceMap* m = lm_empty(guid) ? nullptr : find_map(guid);
    copy_out(out, out_size, m ? m->name : std::string());
}

int tvx_psx_pad_binds_name_is_custom(const char* path, const char* guid)
{
    ensure_init(path);
    const PsxPadDeviceMap* m = lm_empty(guid) ? nullptr : find_map(guid);
    return m && m->name_custom;
}

int tvx_psx_pad_binds_deadzone(const char* path, const char* guid)
{
    ensure_init(path);
    const PsxPadDeviceMap* m = lm_empty(guid) ? nullptr : find_map(guid);
    // The same 10 a new map starts with, so an unknown controller and a fresh one agree.
    if (!m)
        return 10;
    return m->deadzone < 0 ? 0 : m->deadzone > 100 ? 100 : m->deadzone;
}
