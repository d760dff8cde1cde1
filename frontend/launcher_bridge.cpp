/*
 * Builds the game-info record handed to the launcher and supplies the memory-card callback stored
 * in it. A table of console profiles gives the wording and the offered options; the PlayStation
 * row is recognised by its place in the table and sets its offers in a branch of its own. The
 * record borrows its strings: it points into the two path globals, the static label arrays and the
 * caller's own text. The globals must therefore be set before the fill, and the borrowed strings
 * must outlive the record.
 */
#include "frontend/launcher_bridge.h"

#include <cctype>
#include <cstring>

#include "frontend/bios_choice.h"
#include "frontend/disc_choice.h"
#include "frontend/frontend_seams.h"
#include "frontend/runtime_paths.h"
#include "frontend/window_icon.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/platform/ascii_text.h"
#include "runtime/sio/memcard.h"

// An empty path reaches the launcher as null. The record keeps pointers into these strings, so
// assigning to them after the fill can leave it with stale pointers.
std::string g_tvx_keybinds_path;
std::string g_tvx_config_ini_path;

namespace {

// Only a prefix of this list is shown: the count is 2 without Vulkan and 3 with it, so Vulkan has
// to stay last.
const char* const kPsxRendererLabels[] = {"Software", "OpenGL (Recommended)", "Vulkan"};
const char* const kPsxHostShortcutLabels[] = {"Rewind", "Save states"};

// The console profiles the launcher knows; this runtime always describes the PlayStation.
struct ConsoleProfile {
    // Slots a row does not use are null, and the lookup skips them.
    const char* aliases[4];
    // Null in some rows, such as the one for "snes"; the null is copied to the record while the
    // display name is still filled in.
    const char* console_id;
    const char* display_name;
    const char* media_noun;
    bool screen_model, renderer, supersampling, antialias, input_sources;
};
// The PlayStation must stay the first row, because fill_game_info compares against that row's
// address. Its five false flags have no effect, as that branch sets the same offers to 1.
const ConsoleProfile kProfiles[] = {
    {{"psx", "ps1", "playstation"}, "psx", "PLAYSTATION", "Disc", false, false, false, false, false},
    {{"snes", "sfc", "supernintendo"}, nullptr, "SUPER NINTENDO", "ROM", false, false, false, false, false},
    {{"gba", "gameboyadvance"}, "gba", "GAME BOY ADVANCE", "ROM", true, false, false, false, false},
    {{"n64", "nintendo64"}, "n64", "NINTENDO 64", "ROM", false, true, true, true, false},
    {{"nes", "famicom", "nintendoentertainmentsystem"}, "nes", "NINTENDO ENTERTAINMENT SYSTEM", "ROM", false, true,
     false, false, false},
    {{"genesis", "megadrive", "md", "segagenesis"}, "genesis", "SEGA GENESIS", "ROM", false, false, false, false, true},
    {{"gbc", "gameboycolor", "cgb"}, "gbc", "GAME BOY COLOR", "ROM", true, false, false, false, false},
    {{"gb", "gameboy", "dmg"}, "gb", "GAME BOY", "ROM", true, false, false, false, false},
    {{"nds", "nintendods", "ds"}, "nds", "NINTENDO DS", "ROM", false, false, true, true, false},
    {{"smsgg", "sms", "gg"}, nullptr, "MASTER SYSTEM", "ROM", false, false, false, false, false},
    {{"vb", "virtualboy"}, nullptr, "VIRTUAL BOY", "ROM", false, false, false, false, false},
};

// Rows are tried in table order and the first matching alias wins, so an alias repeated further
// down would never be reached. An unknown id gives null.
const ConsoleProfile* profile_for(const char* console_id)
{
    for (const ConsoleProfile& p : kProfiles)
        for (const char* alias : p.aliases)
            if (alias != nullptr && lps_streq_ci(alias, console_id))
                return &p;
    return nullptr;
}

// Offers taken from a profile are raised to 1 and not cleared otherwise, so the result is right
// only if the record arrives zero-filled.
void fill_game_info(TavrixLauncherCGameInfo* r, const char* console_id, const char* name, const char* region,
                    int players, bool offer_vulkan, bool pad_mode_locked, bool device_locked, int pad_mode,
                    const char* const* language_labels, int language_count)
{
    // With an unknown id the console id and name stay as they were, the media noun is "ROM", and
    // the common part is still filled.
    const ConsoleProfile* profile = profile_for(console_id);
    r->media_noun = "ROM";
    if (profile != nullptr) {
        r->console_id = profile->console_id;
        r->console_name = profile->display_name;
        r->media_noun = profile->media_noun;
        if (profile->screen_model)
            r->screen_kind_offered = 1;
        if (profile->renderer)
            r->renderer_offered = 1;
        if (profile->supersampling)
            r->supersampling_offered = 1;
        if (profile->antialias)
            r->antialias_offered = 1;
        if (profile->input_sources)
            r->input_sources_offered = 1;
        if (profile == &kProfiles[0]) {
            r->expected_crc32 = 0;
            r->has_expected_crc32 = 0;
            r->input_sources_offered = 1;
            r->window_size_offered = 1;
            r->renderer_offered = 1;
            r->supersampling_offered = 1;
            r->antialias_offered = 1;
            r->texture_filter_offered = 1;
            r->screen_kind_offered = 1;
            r->frame_interp_offered = 0;
            r->spu_hq_offered = 1;
            r->deadzone_offered = 1;
            r->fmv_filter_offered = 1;
        }
    }
    // The common part, for every console kind.
    r->title = name != nullptr && name[0] != '\0' ? name : nullptr;
    // Null and empty text both become null, so the reader has one "absent" case to handle.
    r->region = region != nullptr && region[0] != '\0' ? region : nullptr;
    r->max_players = players;
    r->config_ini_path = g_tvx_config_ini_path.empty() ? nullptr : g_tvx_config_ini_path.c_str();
    r->keybinds_path = g_tvx_keybinds_path.empty() ? nullptr : g_tvx_keybinds_path.c_str();
    // The lock is inverted here: a locked pad mode gives 0. The mode itself is passed on whether
    // or not it is locked.
    r->pad_type_selectable = pad_mode_locked ? 0 : 1;
    r->fixed_pad_type = pad_mode;
    r->hide_controller_panel = device_locked ? 1 : 0;
    r->aspect_flags = 0;
    r->skip_fmv_offered = 0;
    r->reserved_offer0 = 0;
    r->bios_selectable = psx_bios_has_selectable() ? 1 : 0;
    // A count of zero or less gives a null list and a count of 0 together, so the two cannot
    // disagree.
    r->language_labels = language_count > 0 ? language_labels : nullptr;
    r->language_count = language_count > 0 ? language_count : 0;
    r->disc_verify = ae_disc_verify;
    r->memcard_inspect = ae_memcard_inspect;
    r->renderer_labels = kPsxRendererLabels;
    r->renderer_count = offer_vulkan ? 3 : 2;
    r->bios_verify = ae_bios_verify;
    r->mod_provider = seam_mods_launcher_provider();
    r->perspective_texturing_offered = 1;
    r->rewind_offered = 1;
    r->vsync_mode_offered = 1;
    r->host_shortcuts_offered = 1;
    r->host_shortcut_labels = kPsxHostShortcutLabels;
    r->host_shortcut_count = 2;
    r->icon_path = psx_window_icon_path(g_lnch_argv0.c_str()).c_str();
    // This runtime offers no netplay in the launcher.
    g_lnch_netplay_available = false;
}

} // namespace

// A null record is ignored. The fixed id selects the first profile row.
void ae_fill_psx_launcher_game_info(TavrixLauncherCGameInfo* record, const char* name, const char* region,
                                    int players, bool offer_vulkan, bool pad_mode_locked, bool device_locked,
                                    int pad_mode, const char* const* language_labels, int language_count)
{
    if (record == nullptr)
        return;
    fill_game_info(record, "psx", name, region, players, offer_vulkan, pad_mode_locked, device_locked, pad_mode,
                   language_labels, language_count);
}

extern "C" int ae_memcard_inspect(const char* path, TavrixLauncherCMemcard* record)
{
    if (path == nullptr || path[0] == '\0' || record == nullptr)
        return 0;
    // The card is read into a local summary first, so a failed read leaves the caller's record
    // untouched.
    MemcardSummary summary{};
    if (memcard_summary_path(path, &summary) != 0)
        return 0;
    record->formatted = summary.formatted;
    record->used_blocks = summary.used_blocks;
    // The length comes from the destination, so the summary's array must be at least as large as
    // the record's.
    std::memcpy(record->block_used, summary.used, sizeof record->block_used);
    return 1;
}

namespace DUREzavorV4 {

int launcher_source_from_device(const std::string& device)
{
    // Trimming and lower-casing come first, so " Keyboard " gives 1 and "NONE" gives 0.
    std::string word = trim_copy(device);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word.empty() || word == "none")
        return 0;
    if (word == "keyboard")
        return 1;
    return 2;
}

} // namespace DUREzavorV4
