// Controller maps and input.ini.
//
// input.ini is the player's file: a missing one is created with the defaults, an existing
// one is only read (the launcher rewrites it), and anything in it that means nothing here
// is passed over without a word.
#include "runtime/host_input/controller_map.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "runtime/host_input/host_input_services.h"
#include "runtime/platform/host_files.h"
#include "runtime/host_input/input_ini_io.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/psx_keybinds.h"
#include "runtime/host_input/psx_stick.h"
#include "runtime/platform/psx_types.h"

i32 controller_deadzone = PLAYER_DEFAULT_DEADZONE;
i32 controller_anti_deadzone = 0;

namespace {

// One row per pad slot, holding both how the slot is written in input.ini and which pad bits it
// clears. digital_alt is nonzero on the four left-stick rows alone, whose mask is 0: they press
// the d-pad bits in digital mode and nothing in the button word in analog mode.
struct SlotSpec {
    const char* name;
    u16 mask;
    u16 digital_alt;
    const char* default_sources;
};

// Row order is a contract. The row number is the slot's index in a ControllerMap and must agree
// with the SLOT_ constants: sixteen buttons at 0-15, left stick at 16-19, right stick at 20-23.
// Within a stick the order must stay up, down, left, right, because stick_bytes finds the four by
// offset from the first.
constexpr SlotSpec kSlots[CONTROLLER_MAP_SLOTS] = {
    {"up", PAD_BTN_UP, 0, "dpup"},
    {"down", PAD_BTN_DOWN, 0, "dpdown"},
    {"left", PAD_BTN_LEFT, 0, "dpleft"},
    {"right", PAD_BTN_RIGHT, 0, "dpright"},
    {"cross", PAD_BTN_CROSS, 0, "a"},
    {"circle", PAD_BTN_CIRCLE, 0, "b"},
    {"square", PAD_BTN_SQUARE, 0, "x"},
    {"triangle", PAD_BTN_TRIANGLE, 0, "y"},
    {"l1", PAD_BTN_L1, 0, "leftshoulder"},
    {"r1", PAD_BTN_R1, 0, "rightshoulder"},
    {"l2", PAD_BTN_L2, 0, "lefttrigger"},
    {"r2", PAD_BTN_R2, 0, "righttrigger"},
    {"l3", PAD_BTN_L3, 0, "leftstick"},
    {"r3", PAD_BTN_R3, 0, "rightstick"},
    {"start", PAD_BTN_START, 0, "start"},
    {"select", PAD_BTN_SELECT, 0, "back"},
    {"ls_up", 0, PAD_BTN_UP, "lefty-"},
    {"ls_down", 0, PAD_BTN_DOWN, "lefty+"},
    {"ls_left", 0, PAD_BTN_LEFT, "leftx-"},
    {"ls_right", 0, PAD_BTN_RIGHT, "leftx+"},
    {"rs_up", 0, 0, "righty-"},
    {"rs_down", 0, 0, "righty+"},
    {"rs_left", 0, 0, "rightx-"},
    {"rs_right", 0, 0, "rightx+"},
};

// input.ini is edited by hand; these bounds keep a damaged or hostile file from costing
// more than a few hundred kilobytes.
constexpr size_t kMaxLineLength = 4095;
// Applies to lists read from input.ini: items past the thirty-second are dropped after parsing.
// Each item costs an SDL query on a sampling pass, so this bounds sampling time as well as memory.
constexpr size_t kMaxSourcesPerSlot = 32;
// Once this many devices have maps, a section for a further guid is ignored, while a section for a
// guid already seen still works.
constexpr size_t kMaxDeviceMaps = 1024;

// How a trailing sign is treated. Buttons and axis_fixed names ignore it, a trigger without one
// counts as positive, and axis_needs_direction names are dropped without one, since "leftx" alone
// does not say which way to push.
enum class ItemKind { button, trigger, axis_needs_direction, axis_fixed };

struct NamedSource {
    const char* name;
    ItemKind kind;
    i32 code;
    i32 fixed_kind; // for axis_fixed
};

// Names are compared after lower-casing and after the sign has been cut off, so rows must be lower
// case and carry no sign. Several names may lead to one code: "back", "view" and "select" are the
// same button. This table is searched before SDL's own names.
constexpr NamedSource kNamedSources[] = {
    {"a", ItemKind::button, SDL_CONTROLLER_BUTTON_A, 0},
    {"b", ItemKind::button, SDL_CONTROLLER_BUTTON_B, 0},
    {"x", ItemKind::button, SDL_CONTROLLER_BUTTON_X, 0},
    {"y", ItemKind::button, SDL_CONTROLLER_BUTTON_Y, 0},
    {"back", ItemKind::button, SDL_CONTROLLER_BUTTON_BACK, 0},
    {"view", ItemKind::button, SDL_CONTROLLER_BUTTON_BACK, 0},
    {"select", ItemKind::button, SDL_CONTROLLER_BUTTON_BACK, 0},
    {"guide", ItemKind::button, SDL_CONTROLLER_BUTTON_GUIDE, 0},
    {"start", ItemKind::button, SDL_CONTROLLER_BUTTON_START, 0},
    {"menu", ItemKind::button, SDL_CONTROLLER_BUTTON_START, 0},
    {"leftstick", ItemKind::button, SDL_CONTROLLER_BUTTON_LEFTSTICK, 0},
    {"rightstick", ItemKind::button, SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0},
    {"leftshoulder", ItemKind::button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
    {"lb", ItemKind::button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
    {"l1", ItemKind::button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
    {"rightshoulder", ItemKind::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0},
    {"rb", ItemKind::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0},
    {"r1", ItemKind::button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0},
    {"dpup", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
    {"dpadup", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
    {"dpdown", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0},
    {"dpaddown", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0},
    {"dpleft", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0},
    {"dpadleft", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0},
    {"dpright", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0},
    {"dpadright", ItemKind::button, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0},
    {"lefttrigger", ItemKind::trigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0},
    {"lt", ItemKind::trigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0},
    {"l2", ItemKind::trigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0},
    {"righttrigger", ItemKind::trigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0},
    {"rt", ItemKind::trigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0},
    {"r2", ItemKind::trigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0},
    {"leftx", ItemKind::axis_needs_direction, SDL_CONTROLLER_AXIS_LEFTX, 0},
    {"lefty", ItemKind::axis_needs_direction, SDL_CONTROLLER_AXIS_LEFTY, 0},
    {"rightx", ItemKind::axis_needs_direction, SDL_CONTROLLER_AXIS_RIGHTX, 0},
    {"righty", ItemKind::axis_needs_direction, SDL_CONTROLLER_AXIS_RIGHTY, 0},
    {"lsleft", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_LEFTX, SOURCE_AXIS_NEGATIVE},
    {"lsright", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_LEFTX, SOURCE_AXIS_POSITIVE},
    {"lsup", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_LEFTY, SOURCE_AXIS_NEGATIVE},
    {"lsdown", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_LEFTY, SOURCE_AXIS_POSITIVE},
    {"rsleft", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_RIGHTX, SOURCE_AXIS_NEGATIVE},
    {"rsright", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_RIGHTX, SOURCE_AXIS_POSITIVE},
    {"rsup", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_RIGHTY, SOURCE_AXIS_NEGATIVE},
    {"rsdown", ItemKind::axis_fixed, SDL_CONTROLLER_AXIS_RIGHTY, SOURCE_AXIS_POSITIVE},
};

// The comment of input.ini promises that a captured axis may end in U+2212 as well as in
// a plain minus, so both are read as the negative direction.
constexpr std::string_view kUnicodeMinus = "\xE2\x88\x92";

ControllerMap built_in_map()
{
    ControllerMap map;
    // The braces fill PsxButtonMap by position, so the values must follow its field order: mask,
    // name, sources, digital_alt_mask.
    for (int i = 0; i < CONTROLLER_MAP_SLOTS; ++i)
        map[size_t(i)] = PsxButtonMap{kSlots[i].mask, kSlots[i].name, parse_source_list(kSlots[i].default_sources),
                                      kSlots[i].digital_alt};
    return map;
}

ControllerMap& controller_map()
{
    // Built on the first call, so the map is ready even for a caller that runs before
    // load_input_config. The map itself is never replaced, only its slots' sources, so a pointer
    // to it stays good across reloads.
    static ControllerMap map = built_in_map();
    return map;
}

// Keys are lower case: the reader lower-cases section names before storing them and
// controller_map_for_guid lower-cases what it looks up. An entry stored any other way would not be
// found.
std::unordered_map<std::string, ControllerMap> controller_maps_by_guid;

// The comparison is case-sensitive. Keys from input.ini arrive lower-cased; names given to
// apply_sources_to_map must already match the table. Returns -1 for an unknown name, which callers
// must test before indexing.
int slot_index(std::string_view name)
{
    for (int i = 0; i < CONTROLLER_MAP_SLOTS; ++i)
        if (name == kSlots[i].name)
            return i;
    return -1;
}

bool word_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Turns one trimmed, lower-case name into at most one item appended to out. An unknown name
// appends nothing, so one bad entry does not spoil the rest of its list.
void parse_item(std::string item, std::vector<PsxSourceItem>& out)
{
    if (item.empty() || item == "none" || item == "disabled")
        return;
    char direction = 0;
    // The sign is taken only when it directly follows a letter, digit or underscore. A lone "-" or
    // a doubled "lefty--" therefore keeps its sign and matches no row of the table.
    if (item.size() >= 2 && (item.back() == '+' || item.back() == '-') && word_char(item[item.size() - 2])) {
        direction = item.back();
        item.pop_back();
    } else if (item.size() > kUnicodeMinus.size() && std::string_view(item).ends_with(kUnicodeMinus) &&
               word_char(item[item.size() - kUnicodeMinus.size() - 1])) {
        // U+2212 takes three bytes, so the whole sequence has to go and not just the last byte: an
        // item of "lefty" plus that sign is 8 bytes long, byte 4 is the 'y' that was tested, and
        // cutting to 5 leaves "lefty".
        direction = '-';
        item.resize(item.size() - kUnicodeMinus.size());
    }
    // No sign counts as positive, which is what lets a plain "lefttrigger" work. Sticks must not
    // rely on this default, so their case below tests direction itself.
    i32 axis_kind = direction == '-' ? SOURCE_AXIS_NEGATIVE : SOURCE_AXIS_POSITIVE;

    for (const NamedSource& named : kNamedSources) {
        if (item != named.name)
            continue;
        switch (named.kind) {
        case ItemKind::button:
            out.push_back({SOURCE_BUTTON, named.code});
            return;
        case ItemKind::trigger:
            out.push_back({axis_kind, named.code});
            return;
        case ItemKind::axis_needs_direction:
            // Dropping an unsigned stick axis keeps "leftx" from quietly becoming a push to the
            // right.
            if (direction)
                out.push_back({axis_kind, named.code});
            return;
        case ItemKind::axis_fixed:
            out.push_back({named.fixed_kind, named.code});
            return;
        }
    }
    // Names the table lacks go to SDL's own lookup, buttons first and then axes, so a button known
    // to SDL can be bound without a row here.
    SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(item.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID) {
        out.push_back({SOURCE_BUTTON, i32(button)});
        return;
    }
    SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(item.c_str());
    if (axis != SDL_CONTROLLER_AXIS_INVALID)
        out.push_back({axis_kind, i32(axis)});
}

// Both axis comparisons are strict and symmetric: with a threshold of 3277 an axis at 3277 is
// still at rest, 3278 presses the positive source and -3278 the negative one. An unknown kind
// counts as released.
bool source_active(SDL_GameController* controller, const PsxSourceItem& source, i32 threshold)
{
    switch (source.kind) {
    case SOURCE_BUTTON:
        return SDL_GameControllerGetButton(controller, SDL_GameControllerButton(source.code)) != 0;
    case SOURCE_AXIS_POSITIVE:
        return SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(source.code)) > threshold;
    case SOURCE_AXIS_NEGATIVE:
        return SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(source.code)) < -threshold;
    default:
        return false;
    }
}

bool slot_active(SDL_GameController* controller, const PsxButtonMap& slot, i32 threshold)
{
    for (const PsxSourceItem& source : slot.sources)
        if (source_active(controller, source, threshold))
            return true;
    return false;
}

// Asks for exactly this one source. A second item, even a repeat of the same one, makes the answer
// false, and stick_bytes then treats the stick as digital.
bool is_single_source(const PsxButtonMap& slot, i32 kind, i32 code)
{
    return slot.sources.size() == 1 && slot.sources[0] == PsxSourceItem{kind, code};
}

// One stick: read radially when its four slots are the plain axis directions, else put
// together from the four slots as a digital stick (later slots win).
void stick_bytes(const PsxButtonMap* map, SDL_GameController* controller, int first_slot, int axis_x, int axis_y,
                 i32 deadzone, u8* out_x, u8* out_y)
{
    // The caller passes the index of the stick's "up" slot, and the other three must follow it
    // directly in the map.
    const PsxButtonMap& up = map[first_slot];
    const PsxButtonMap& down = map[first_slot + 1];
    const PsxButtonMap& left = map[first_slot + 2];
    const PsxButtonMap& right = map[first_slot + 3];
    *out_x = PAD_STICK_CENTRE;
    *out_y = PAD_STICK_CENTRE;
    // All four directions must be untouched for the analog path. Adding "dpup" to ls_up alone
    // makes the whole stick digital, its other three directions included, because a radial reading
    // needs both axes together.
    bool radial = is_single_source(up, SOURCE_AXIS_NEGATIVE, axis_y) &&
                  is_single_source(down, SOURCE_AXIS_POSITIVE, axis_y) &&
                  is_single_source(left, SOURCE_AXIS_NEGATIVE, axis_x) &&
                  is_single_source(right, SOURCE_AXIS_POSITIVE, axis_x);
    // The bytes were centred above, so a player without a controller gets a stick at rest and not
    // leftover data.
    if (!controller)
        return;
    // The raw axis values go in as a pair, so the dead zone can be judged on the stick's distance
    // from the centre and not on each axis by itself.
    if (radial) {
        psx_stick_to_dualshock(SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(axis_x)),
                               SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(axis_y)), deadzone,
                               controller_anti_deadzone, out_x, out_y);
        return;
    }
    // Each write may replace the one before it: with left and right both active the x byte goes
    // from 0x00 to 0xFF, so right wins, and down wins over up in the same way. An axis with
    // neither direction active keeps the centre value.
    if (slot_active(controller, left, deadzone))
        *out_x = 0x00;
    if (slot_active(controller, right, deadzone))
        *out_x = 0xFF;
    if (slot_active(controller, up, deadzone))
        *out_y = 0x00;
    if (slot_active(controller, down, deadzone))
        *out_y = 0xFF;
}

enum class Section { none, controller, mapping };

// Parser state carried from line to line, so lines must be fed in file order. While section is
// mapping, map points at the map being edited; in the other sections it is null.
struct Reader {
    Section section = Section::none;
    ControllerMap* map = nullptr;
    // Stays true unless the file says otherwise, and the last recognised value wins. It is acted
    // on after the whole file has been read.
    bool enabled = true;

    void line(std::string_view raw)
    {
        // A comment may start anywhere in the line, so the cut comes before any other test. With
        // no marker the position is npos and substr keeps the whole line.
        size_t comment = raw.find_first_of(";#");
        std::string_view text = input_ini_trim(raw.substr(0, comment));
        if (text.empty())
            return;
        if (text.front() == '[') {
            size_t close = text.find(']');
            if (close == std::string_view::npos)
                return;
            // Lower-casing the whole name makes both the section names and the guid inside them
            // case-insensitive.
            open_section(input_ini_lower(input_ini_trim(text.substr(1, close - 1))));
            return;
        }
        size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            return;
        // The split is at the first '=', so any later one belongs to the value. Keys are
        // lower-cased here; values are left to their handlers.
        std::string key = input_ini_lower(input_ini_trim(text.substr(0, eq)));
        std::string_view value = input_ini_trim(text.substr(eq + 1));
        if (section == Section::controller)
            controller_key(key, value);
        else if (section == Section::mapping)
            mapping_key(key, value);
    }

    void open_section(const std::string& name)
    {
        // Resetting first means that an unknown section, an empty guid or a device past the limit
        // leaves no section open, and its lines are skipped instead of landing in the previous
        // section's map.
        section = Section::none;
        map = nullptr;
        if (name == "controller") {
            section = Section::controller;
        } else if (name == "mapping") {
            section = Section::mapping;
            map = &controller_map();
        } else if (name.starts_with("mapping.")) {
            // Skips the 8 characters of "mapping.": "mapping.03ab" gives the guid "03ab".
            std::string guid(input_ini_trim(std::string_view(name).substr(8)));
            if (guid.empty())
                return;
            auto found = controller_maps_by_guid.find(guid);
            if (found == controller_maps_by_guid.end()) {
                if (controller_maps_by_guid.size() >= kMaxDeviceMaps)
                    return;
                // A device's map starts as the default map as it stands at this point of
                // the file: [mapping] lines further down do not reach it.
                found = controller_maps_by_guid.emplace(guid, controller_map()).first;
            }
            section = Section::mapping;
            // The pointer survives later sections that add devices, because unordered_map does not
            // move its elements when it grows. Sections repeated for one guid keep editing the
            // same map.
            map = &found->second;
        }
    }

    void controller_key(const std::string& key, std::string_view value)
    {
        if (key == "enabled") {
            std::string v = input_ini_lower(value);
            if (v == "1" || v == "true" || v == "yes" || v == "on")
                enabled = true;
            else if (v == "0" || v == "false" || v == "no" || v == "off")
                enabled = false;
        } else if (key == "deadzone") {
            std::string v(value);
            if (v.empty())
                return;
            char* end = nullptr;
            long long n = std::strtoll(v.c_str(), &end, 10);
            // The whole value must be a decimal number. "3277x" stops at the 'x' and "abc"
            // consumes nothing, so both leave the dead zone as it was.
            if (end == v.c_str() || *end != '\0')
                return;
            // Clamped to the positive range of an SDL axis before narrowing: -5 gives 0 and 40000
            // gives 32767. strtoll saturates on overflow, so a huge number ends up at a limit too.
            controller_deadzone = i32(n < 0 ? 0 : n > 32767 ? 32767 : n);
        }
    }

    void mapping_key(const std::string& key, std::string_view value)
    {
        int slot = slot_index(key);
        if (slot < 0 || !map)
            return;
        // The new list replaces the old one and is not added to it, so the last line for a slot
        // wins. An empty value, "none" or nothing but unknown names yields an empty list, which
        // unbinds the slot.
        std::vector<PsxSourceItem> sources = parse_source_list(value);
        if (sources.size() > kMaxSourcesPerSlot)
            sources.resize(kMaxSourcesPerSlot);
        (*map)[size_t(slot)].sources = std::move(sources);
    }
};

// The slot lines come from kSlots, so a fresh file describes the same maps the program already
// holds. The dead zone is literal text, separate from the constant that controller_deadzone starts
// with; changing one does not change the other.
std::string default_input_ini()
{
    std::string text =
        "; DUREzavor input mapping. PSX buttons are active when any listed source is pressed.\n"
        "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,\n"
        "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),\n"
        "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.\n"
        "; Axis capture may append +/\xE2\x88\x92; both forms are accepted. PSX slots are digital.\n"
        "; Optional per-device overrides: [mapping.<sdl-guid>].\n"
        "\n"
        "[controller]\n"
        "enabled = true\n"
        "device = 0\n"
        "deadzone = 3277\n"
        "\n"
        "[mapping]\n";
    for (const SlotSpec& slot : kSlots) {
        text += slot.name;
        text += " = ";
        text += slot.default_sources;
        text += '\n';
    }
    return text;
}

} // namespace

// Cuts at commas and hands each piece to parse_item trimmed and lower-cased, keeping order and
// repeats. For "A, lefty-" the comma is at 1: the first pass adds button a, the second has no
// comma left, adds lefty negative and ends the loop.
std::vector<PsxSourceItem> parse_source_list(std::string_view text)
{
    std::vector<PsxSourceItem> out;
    for (;;) {
        size_t comma = text.find(',');
        parse_item(input_ini_lower(input_ini_trim(text.substr(0, comma))), out);
        if (comma == std::string_view::npos)
            break;
        // A trailing comma leaves an empty text and one more pass, in which the empty item adds
        // nothing.
        text.remove_prefix(comma + 1);
    }
    return out;
}

void apply_sources_to_map(const char* slot_name, std::string_view source_text)
{
    if (!slot_name)
        return;
    int slot = slot_index(slot_name);
    // Changes the default map alone. Device maps are copies made while the file was read, so they
    // do not follow.
    if (slot >= 0)
        controller_map()[size_t(slot)].sources = parse_source_list(source_text);
}

std::string input_ini_path(const char* program_path)
{
    std::string dir = g_host_input_hooks.exe_dir_from_argv(program_path);
    // An empty directory, which is also what the unfilled hook returns, means the working folder.
    // Otherwise a '/' is added only if missing: "/games" and "/games/" both give
    // "/games/input.ini".
    if (dir.empty())
        return "./input.ini";
    return dir.back() == '/' ? dir + "input.ini" : dir + "/input.ini";
}

void load_input_config(const char* program_path)
{
    // Back to the defaults before reading, so a slot the file no longer mentions does not keep its
    // source from the previous load. It must also come first because [mapping.<guid>] sections
    // copy the default map.
    for (int i = 0; i < CONTROLLER_MAP_SLOTS; ++i)
        apply_sources_to_map(kSlots[i].name, kSlots[i].default_sources);
    // Destroys the device maps, so pointers obtained earlier from controller_map_for may dangle
    // from here on.
    controller_maps_by_guid.clear();

    std::string path = input_ini_path(program_path);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) {
        Reader reader;
        input_ini_read_lines(file, kMaxLineLength, [&](std::string_view line) { reader.line(line); });
        std::fclose(file);
        // Done after the last line, because [mapping] sections usually follow [controller] and
        // would fill the slots again. Emptying the sources keeps the map pointers usable: no
        // button reads as pressed and the sticks take the digital path and stay centred.
        if (!reader.enabled) {
            for (PsxButtonMap& slot : controller_map())
                slot.sources.clear();
            for (auto& [guid, map] : controller_maps_by_guid)
                for (PsxButtonMap& slot : map)
                    slot.sources.clear();
        }
    } else if (errno == ENOENT) {
        // The new file is not read back, since the maps reset above already hold the same
        // defaults.
        host_write_file_atomic(path, default_input_ini());
    }
    // An input.ini that exists but cannot be read keeps the built-in maps, and stays.

    psx_keybinds_init(path.c_str());
}

const PsxButtonMap* controller_map_for_guid(std::string_view guid)
{
    // An empty guid, or a file without device sections, goes straight to the default map, which
    // also spares the lower-casing below.
    if (!guid.empty() && !controller_maps_by_guid.empty()) {
        auto found = controller_maps_by_guid.find(input_ini_lower(guid));
        if (found != controller_maps_by_guid.end())
            return found->second.data();
    }
    return controller_map().data();
}

const PsxButtonMap* controller_map_for(const PlayerInput& player)
{
    size_t n = 0;
    // The length is bounded by the array, so a guid that fills it without a terminating zero is
    // not read past its end.
    while (n < PLAYER_GUID_CAP && player.guid[n])
        ++n;
    return controller_map_for_guid(std::string_view(player.guid, n));
}

u16 controller_pad_buttons(const PsxButtonMap* map, SDL_GameController* controller, int analog,
                                i32 deadzone)
{
    if (!map || !controller)
        return PAD_BUTTONS_RELEASED;
    // Unlike the dead zone of the sticks, this is a per-axis threshold; it decides when a trigger
    // or stick direction counts as a press.
    i32 threshold = deadzone > 0 ? deadzone : controller_deadzone;
    u16 word = PAD_BUTTONS_RELEASED;
    for (int i = 0; i < CONTROLLER_MAP_SLOTS; ++i) {
        const PsxButtonMap& slot = map[i];
        // Slots with mask 0 are the stick directions, which have no bit to press in analog mode.
        if (analog && slot.mask == 0)
            continue;
        bool active = false;
        for (const PsxSourceItem& source : slot.sources) {
            // In analog mode the sticks belong to the stick bytes alone.
            if (analog && source.kind != SOURCE_BUTTON && source.code >= SDL_CONTROLLER_AXIS_LEFTX &&
                source.code <= SDL_CONTROLLER_AXIS_RIGHTY)
                continue;
            // slot_active is not used here because it would also count the stick axes filtered out
            // above. That filter reaches button slots too: cross bound to "lefty-" works in
            // digital mode but not in analog. Triggers lie outside the range and keep working.
            if (source_active(controller, source, threshold)) {
                active = true;
                break;
            }
        }
        if (!active)
            continue;
        // Pressed means a cleared bit, so slots can be combined in any order: a mask of 0x0010
        // turns 0xFFFF into 0xFFEF. In digital mode ls_up clears the d-pad bit through its
        // alternate mask, while the right-stick slots have neither mask and clear nothing.
        word = u16(word & ~slot.mask);
        if (!analog)
            word = u16(word & ~slot.digital_alt_mask);
    }
    return word;
}

// Fills all four bytes on each call. The player's own dead zone counts from 1 upwards, and 0 or
// less falls back to controller_deadzone, the same rule controller_pad_buttons applies.
void pad_sticks_for(const PlayerInput& player, u8 out[4])
{
    const PsxButtonMap* map = controller_map_for(player);
    i32 deadzone = player.deadzone >= 1 ? player.deadzone : controller_deadzone;
    stick_bytes(map, player.controller, SLOT_LS_UP, SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, deadzone,
                &out[0], &out[1]);
    stick_bytes(map, player.controller, SLOT_RS_UP, SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, deadzone,
                &out[2], &out[3]);
}
