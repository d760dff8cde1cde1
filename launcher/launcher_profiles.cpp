// The system profiles. Only the PlayStation's is ever selected by this program's host; the
// others describe the consoles the launcher also serves, with generic button tables.
#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"

// Builds one constant profile per console and picks one by console name. The PlayStation profile
// is filled by its own function, while the cartridge consoles share rom_profile and differ in the
// few values the macro passes. Profiles hold pointers to the tables and strings here, so those
// must last as long as the program. In this button table each entry's number equals its position,
// which lets kPsxGamepadBindOrder name buttons by index: 6 is Cross.
const LauncherButtonName kPsxPadButtons[24] = {
    {"Up", 0},           {"Down", 1},          {"Left", 2},          {"Right", 3},        {"Triangle", 4},
    {"Circle", 5},       {"Cross", 6},         {"Square", 7},        {"L1", 8},           {"L2", 9},
    {"R1", 10},          {"R2", 11},           {"L3", 12},           {"R3", 13},          {"Start", 14},
    {"Select", 15},      {"L-Stick Up", 16},   {"L-Stick Down", 17}, {"L-Stick Left", 18}, {"L-Stick Right", 19},
    {"R-Stick Up", 20},  {"R-Stick Down", 21}, {"R-Stick Left", 22}, {"R-Stick Right", 23},
};

namespace {

constexpr LauncherButtonName kGenericButtons[12] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};

// Panel lists end with a null pointer, as they carry no count; a new panel goes before it.
const char* const kPsxDashboard[] = {"game", "controller", "save", nullptr};
const char* const kPsxSettings[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
// Every console's controller view is its configuration panel.
const char* const kController[] = {"controller_config", nullptr};
// Unlike the panel lists this one has no null at the end, so media_pattern_count must change
// together with it.
const char* const kPsxPatterns[] = {"*.cue", "*.bin", "*.car"};

const char* const kRomDashboard[] = {"game", "controller", nullptr};
const char* const kRomSettings[] = {"video", "audio", "input", "hotkeys", nullptr};

// Bits 0, 4, 7, 8, 9, 14 and 15 of the hotkey table.
constexpr int kPsxHotkeyMask = 50065;
// The first eleven hotkeys.
constexpr int kRomHotkeyMask = 0x07FF;

// Does not assign pad_modes, and neither does rom_profile. The pad type rules for profiles with
// modes apply once a profile fills in both pad_modes and pad_mode_count.
constexpr LauncherSystemProfile psx_profile()
{
    LauncherSystemProfile p{};
    p.id = "psx";
    p.display_name = "PLAYSTATION";
    p.alias_id = "psx";
    p.media_noun = "Disc";
    p.buttons = kPsxPadButtons;
    // Must not exceed the length of kPsxPadButtons. It also bounds which buttons can be captured.
    p.button_count = 24;
    p.pad_image = "pad.tga";
    p.pad_image_analog = "pad_analog.tga";
    p.pad_image_digital = "pad_digital.tga";
    p.max_players = 8;
    p.reserved0 = 1;
    p.key_slots = 2;
    p.save_slot_count = 2;
    p.save_slot_columns = 2;
    p.reserved_ints[3] = 1;
    // Taken by reference so that the loop writes the profile's own switches and not copies.
    for (int& f : p.feature_switches)
        f = 1;
    p.reserved2 = 1;
    p.media_kind = kMediaKindDisc;
    // 50065 is 1 + 16 + 128 + 256 + 512 + 16384 + 32768. By the order of kHotkeyNames that gives
    // Fullscreen, Fast-forward, Volume up, Volume down, FPS readout, Rewind and Save states menu.
    p.hotkey_mask = kPsxHotkeyMask;
    p.dashboard_panels = kPsxDashboard;
    p.settings_panels = kPsxSettings;
    p.controller_panels = kController;
    p.media_patterns = kPsxPatterns;
    p.media_pattern_count = 3;
    p.media_picker_label = "PlayStation disc (.cue/.bin/.car)";
    p.brand_image = "brand_psx.tga";
    return p;
}

struct RomConsole {
    const char* id;
    const char* name;
    int buttons;
    int players;
    const char* pattern;
    const char* picker;
};

// The RomConsole may be a temporary, because just its numbers and string pointers are copied. The
// pattern array is kept by address, so it comes separately and has to outlive the profile.
constexpr LauncherSystemProfile rom_profile(const RomConsole& c, const char* const* patterns)
{
    LauncherSystemProfile p{};
    p.id = c.id;
    p.display_name = c.name;
    p.alias_id = c.id;
    p.media_noun = "ROM";
    p.buttons = kGenericButtons;
    // Uses the first c.buttons entries of the shared table, so the count must stay within its
    // twelve.
    p.button_count = c.buttons;
    p.max_players = c.players;
    p.save_slot_count = 1;
    p.save_slot_columns = 1;
    // 0x07FF sets bits 0 to 10, from Fullscreen to Toggle renderer in kHotkeyNames; the solar,
    // rewind and save state entries stay off.
    p.hotkey_mask = kRomHotkeyMask;
    p.dashboard_panels = kRomDashboard;
    p.settings_panels = kRomSettings;
    p.controller_panels = kController;
    p.media_patterns = patterns;
    p.media_pattern_count = 1;
    p.media_picker_label = c.picker;
    return p;
}

// Declares two constants per console: kSnes, for example, comes with kSnes_patterns, a named array
// that gives media_patterns a lasting address. As it expands to two declarations, it cannot stand
// where a single statement is expected.
#define ROM_PROFILE(var, id, name, buttons, players, pattern, picker)                       \
    const char* const var##_patterns[] = {pattern};                                          \
    const LauncherSystemProfile var = rom_profile({id, name, buttons, players, pattern, picker}, var##_patterns)

ROM_PROFILE(kSnes, "snes", "SUPER NINTENDO", 12, 2, "*.sfc", "Super Nintendo ROM (.sfc)");
ROM_PROFILE(kN64, "n64", "NINTENDO 64", 12, 4, "*.z64", "Nintendo 64 ROM (.z64)");
ROM_PROFILE(kGenesis, "genesis", "SEGA GENESIS", 12, 2, "*.md", "Genesis ROM (.md)");
ROM_PROFILE(kGba, "gba", "GAME BOY ADVANCE", 10, 1, "*.gba", "Game Boy Advance ROM (.gba)");
ROM_PROFILE(kNes, "nes", "NINTENDO ENTERTAINMENT SYSTEM", 8, 2, "*.nes", "NES ROM (.nes)");
ROM_PROFILE(kGbc, "gbc", "GAME BOY COLOR", 8, 1, "*.gbc", "Game Boy Color ROM (.gbc)");
ROM_PROFILE(kGb, "gb", "GAME BOY", 8, 1, "*.gb", "Game Boy ROM (.gb)");
ROM_PROFILE(kNds, "nds", "NINTENDO DS", 12, 1, "*.nds", "Nintendo DS ROM (.nds)");
ROM_PROFILE(kSms, "sms", "MASTER SYSTEM", 8, 2, "*.sms", "Master System ROM (.sms)");
ROM_PROFILE(kVb, "vb", "VIRTUAL BOY", 12, 2, "*.vb", "Virtual Boy ROM (.vb)");

// One row of the lookup: a console name, an optional second spelling (null for none), and the
// result for both.
struct Selection {
    const char* name;
    const char* other_name;
    const LauncherSystemProfile* profile;
    int players;
};

} // namespace

const LauncherSystemProfile kSystemProfilePsx = psx_profile();

// A name found in the table decides alone, even against looks_like_psx: "nintendo" gives the NES
// profile and 2 players. The flag counts when the name is empty or unknown and chooses between
// PlayStation with 8 players and Super Nintendo with 2. Here players is written without a null
// check, so the caller must pass a valid pointer.
const LauncherSystemProfile* launcher_profile_for_console(const char* console_name, bool looks_like_psx, int* players)
{
    // The player counts repeat each profile's max_players, so a change belongs in both places.
    static const Selection kTable[] = {
        {"PLAYSTATION", nullptr, &kSystemProfilePsx, 8},
        {"SUPER NINTENDO", nullptr, &kSnes, 2},
        {"NINTENDO 64", nullptr, &kN64, 4},
        {"SEGA GENESIS", "genesis", &kGenesis, 2},
        {"GAME BOY ADVANCE", nullptr, &kGba, 1},
        {"NINTENDO ENTERTAINMENT SYSTEM", "nintendo", &kNes, 2},
        {"GAME BOY COLOR", nullptr, &kGbc, 1},
        {"GAME BOY", nullptr, &kGb, 1},
        {"NINTENDO DS", nullptr, &kNds, 1},
        {"MASTER SYSTEM", nullptr, &kSms, 2},
        {"VIRTUAL BOY", nullptr, &kVb, 2},
    };
    if (!lm_empty(console_name)) {
        for (const Selection& s : kTable) {
            if (lps_streq_ci(console_name, s.name) || (s.other_name && lps_streq_ci(console_name, s.other_name))) {
                *players = s.players;
                return s.profile;
            }
        }
    }
    *players = looks_like_psx ? 8 : 2;
    return looks_like_psx ? &kSystemProfilePsx : &kSnes;
}

// Compares the id and not the address, so a copy of the PlayStation profile counts too; null is
// not PlayStation.
bool launcher_profile_is_psx(const LauncherSystemProfile* profile)
{
    return profile && lps_streq_ci(profile->id, "psx");
}

// Gives an empty string instead of null, so callers can compare or print the result directly.
const char* launcher_profile_id(const LauncherSystemProfile* profile)
{
    return profile && profile->id ? profile->id : "";
}
