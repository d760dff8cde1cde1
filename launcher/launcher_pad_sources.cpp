// Which physical controller each PS1 controller player uses: assigned every frame from
// the connected controllers (or the remembered ones), fixed before Play, and the profile
// actions of the controller screen.
#include <cstdio>
#include <string>

#include "launcher/launcher_binds.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "launcher/psx_pad_binds.h"

namespace {

// Rejects the empty name and the exact, case-sensitive word "Gamepad", which tells a player
// nothing about which controller it is. Callers then look for a better name or build a label from
// the GUID.
bool usable(const char* name)
{
    return !lm_empty(name) && std::strcmp(name, "Gamepad") != 0;
}

bool is_controller(const LauncherModel* m, int p)
{
    return m->settings.player_source[p] == 2;
}

// Points into the model's settings, so the text can change when the player's source is set. Read
// it again after an assignment, or copy it first as the delete action does.
const char* guid_of(const LauncherModel* m, int p)
{
    return m->settings.player_pad_guid[p];
}

// Some other controller player already uses this GUID.
bool taken_by_other(const LauncherModel* m, int p, const char* guid)
{
    // Players without a GUID must not count as sharing one, so an empty GUID is never taken.
    if (lm_empty(guid))
        return false;
    for (int q = 0; q < TAVRIX_LAUNCHER_MAX_PLAYERS; ++q)
        if (q != p && is_controller(m, q) && std::strcmp(guid_of(m, q), guid) == 0)
            return true;
    return false;
}

std::string remembered_name(const char* guid)
{
    // Zero-filled, so a lookup that writes nothing gives an empty string, which callers treat as
    // no remembered name.
    char name[64] = {};
    tvx_psx_pad_binds_name(psx_input_ini_path(), guid, name, sizeof name);
    return name;
}

const LauncherPadInfo* connected(const LauncherPadInfo* pads, int count, const char* guid)
{
    // A null list gives no match, and a pad without a GUID is skipped because it cannot be told
    // apart from another.
    for (int i = 0; pads && i < count; ++i)
        if (pads[i].guid[0] && std::strcmp(pads[i].guid, guid) == 0)
            return &pads[i];
    return nullptr;
}

void assign(LauncherModel* m, int p, const LauncherPadInfo& pad)
{
    launcher_model_set_source(m, p, 2, pad.instance_id, pad.name, pad.guid);
}

int clamp_deadzone(int dz)
{
    return dz < 0 ? 0 : dz > 100 ? 100 : dz;
}

} // namespace

// Builds a label from the GUID's tail when no real name is known. "0123456789abcdef" has 16
// characters, so copying starts at offset 8 and the label ends in "89abcdef". A GUID under eight
// characters is shown whole, and a null or empty one gives plain "Controller". The callers' name
// buffers must hold 64 bytes.
void psx_fallback_pad_label(const char* guid, char out[64])
{
    size_t n = guid ? std::strlen(guid) : 0;
    if (n == 0)
        lm_copy_text(out, 64, "Controller");
    else if (n < 8)
        std::snprintf(out, 64, "Controller %s", guid);
    else
        std::snprintf(out, 64, "Controller \xE2\x80\xA6%s", guid + n - 8);
}

// Works in two steps for each visible controller player: a player without a GUID is given one,
// then the name and instance id are refreshed from the connected pad or, failing that, from the
// stored profile.
void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherPadInfo* pads, int count)
{
    if (!m || !launcher_profile_is_psx(m->profile))
        return;
    const int visible = launcher_model_visible_player_count(m);
    const bool present = pads && count >= 1;
    const char* ini = psx_input_ini_path();
    for (int p = 0; p < visible && p < TAVRIX_LAUNCHER_MAX_PLAYERS; ++p) {
        if (!is_controller(m, p))
            continue;
        // Only a player with no GUID is assigned one. Unplugging a controller leaves the GUID
        // alone, so the same player gets it back when it returns.
        if (!guid_of(m, p)[0]) {
            if (present) {
                // The first pad is the answer when no free one is found. With only pad A connected
                // and player 1 on A, player 2 is given A as well.
                const LauncherPadInfo* choice = &pads[0];
                for (int i = 0; i < count; ++i) {
                    if (pads[i].guid[0] && !taken_by_other(m, p, pads[i].guid)) {
                        choice = &pads[i];
                        break;
                    }
                }
                assign(m, p, *choice);
            } else {
                char guid[40], name[64];
                // With nothing connected, the first stored profile no other player holds is used,
                // with instance id 0. If there is none, the GUID stays empty and the player is
                // skipped below.
                for (int i = 0; tvx_psx_pad_binds_known_at(ini, i, guid, sizeof guid, name, sizeof name); ++i) {
                    if (taken_by_other(m, p, guid))
                        continue;
                    if (!usable(name))
                        psx_fallback_pad_label(guid, name);
                    launcher_model_set_source(m, p, 2, 0, name, guid);
                    break;
                }
            }
        }
        const char* guid = guid_of(m, p);
        if (!guid[0])
            continue;
        const LauncherPadInfo* pad = present ? connected(pads, count, guid) : nullptr;
        if (pad) {
            m->player_pad_index[p] = pad->instance_id;
            // A custom name from the profile wins over the name the device reports. Without one,
            // the device name is shown unless it is generic.
            if (tvx_psx_pad_binds_name_is_custom(ini, guid)) {
                std::string name = remembered_name(guid);
                if (!name.empty())
                    lm_copy_text(m->player_pad_name[p], name.c_str());
            } else if (usable(pad->name)) {
                // Compared before the copy overwrites the old name. This runs each frame, so the
                // profile is told of a name only in the frame where it changes.
                bool changed = std::strcmp(m->player_pad_name[p], pad->name) != 0;
                lm_copy_text(m->player_pad_name[p], pad->name);
                if (changed)
                    tvx_psx_pad_binds_remember(ini, guid, pad->name, -1);
            }
        } else {
            // For an absent controller the order is stored name, then the name already in the
            // model, then a label made from the GUID.
            std::string name = remembered_name(guid);
            if (usable(name.c_str()))
                lm_copy_text(m->player_pad_name[p], name.c_str());
            else if (!usable(m->player_pad_name[p]))
                psx_fallback_pad_label(guid, m->player_pad_name[p]);
            m->player_pad_index[p] = 0;
        }
    }
}

// Unlike the per-frame sync, this goes through all player slots, visible or not, and saves a
// profile for each controller player that has a GUID.
void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherPadInfo* pads, int count)
{
    if (!m || !launcher_profile_is_psx(m->profile))
        return;
    const bool present = pads && count >= 1;
    const char* ini = psx_input_ini_path();
    for (int p = 0; p < TAVRIX_LAUNCHER_MAX_PLAYERS; ++p) {
        if (!is_controller(m, p))
            continue;
        if (!guid_of(m, p)[0] && present) {
            const LauncherPadInfo* choice = &pads[0];
            // Player 0 skips the search and takes the first pad. Later players look only at those
            // before them: with pads A and B and player 0 on A, player 1 gets B.
            for (int i = 0; p > 0 && i < count; ++i) {
                bool used_before = false;
                for (int q = 0; q < p && !used_before; ++q)
                    used_before = is_controller(m, q) && guid_of(m, q)[0] && std::strcmp(guid_of(m, q), pads[i].guid) == 0;
                if (!used_before) {
                    choice = &pads[i];
                    break;
                }
            }
            assign(m, p, *choice);
        }
        const char* guid = guid_of(m, p);
        if (!guid[0])
            continue;
        const bool custom = tvx_psx_pad_binds_name_is_custom(ini, guid);
        char name[64];
        if (custom) {
            std::string remembered = remembered_name(guid);
            if (remembered.empty())
                psx_fallback_pad_label(guid, name);
            else
                lm_copy_text(name, remembered.c_str());
        } else {
            if (usable(m->player_pad_name[p]))
                lm_copy_text(name, m->player_pad_name[p]);
            else
                psx_fallback_pad_label(guid, name);
            // A matching connected pad has the last word on a name that is not custom, and its
            // instance id is stored with it.
            for (int i = 0; present && i < count; ++i) {
                // A generic name says nothing about the controller: it never replaces one.
                if (std::strcmp(pads[i].guid, guid) == 0 && usable(pads[i].name)) {
                    lm_copy_text(name, pads[i].name);
                    lm_copy_text(m->player_pad_name[p], pads[i].name);
                    m->player_pad_index[p] = pads[i].instance_id;
                    break;
                }
            }
        }
        tvx_psx_pad_binds_save_profile(ini, guid, name, custom, clamp_deadzone(m->settings.deadzone[p]));
    }
}

// Needs no list of connected pads: it only fills in names that are missing or generic, and leaves
// a usable one as it is.
void launcher_binds_hydrate_psx_pad_names(LauncherModel* m)
{
    if (!m || !launcher_profile_is_psx(m->profile))
        return;
    for (int p = 0; p < TAVRIX_LAUNCHER_MAX_PLAYERS; ++p) {
        const char* guid = guid_of(m, p);
        if (!is_controller(m, p) || !guid[0] || usable(m->player_pad_name[p]))
            continue;
        std::string name = remembered_name(guid);
        if (usable(name.c_str()))
            lm_copy_text(m->player_pad_name[p], name.c_str());
        else
            psx_fallback_pad_label(guid, m->player_pad_name[p]);
    }
}

void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int player)
{
    if (!m || !launcher_profile_is_psx(m->profile))
        return;
    // The player counts from 0 here and is clamped to 0..7, while rename, save and delete count
    // from 1 and reject values outside 1..8. The display reload also counts from 1, hence p + 1
    // below.
    int p = player < 0 ? 0 : player > 7 ? 7 : player;
    const char* guid = guid_of(m, p);
    if (!is_controller(m, p) || !guid[0])
        return;
    std::string name = remembered_name(guid);
    if (usable(name.c_str()))
        lm_copy_text(m->player_pad_name[p], name.c_str());
    m->settings.deadzone[p] = tvx_psx_pad_binds_deadzone(psx_input_ini_path(), guid);
    reload_player_display(m, p + 1);
}

void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name)
{
    if (!m || !launcher_profile_is_psx(m->profile) || player < 1 || player > 8 || lm_empty(name))
        return;
    const char* guid = guid_of(m, player - 1);
    if (!guid[0])
        return;
    tvx_psx_pad_binds_rename(psx_input_ini_path(), guid, name);
    lm_copy_text(m->player_pad_name[player - 1], name);
}

void launcher_binds_save_psx_gamepad(LauncherModel* m, int player)
{
    if (!m || !launcher_profile_is_psx(m->profile) || player < 1 || player > 8)
        return;
    int p = player - 1;
    const char* guid = guid_of(m, p);
    if (!is_controller(m, p) || !guid[0])
        return;
    char name[64];
    if (usable(m->player_pad_name[p]))
        lm_copy_text(name, m->player_pad_name[p]);
    else
        psx_fallback_pad_label(guid, name);
    const char* ini = psx_input_ini_path();
    // Passes the profile's present custom flag back in, so saving does not turn a device name into
    // a custom one or the reverse.
    tvx_psx_pad_binds_save_profile(ini, guid, name, tvx_psx_pad_binds_name_is_custom(ini, guid),
                                   clamp_deadzone(m->settings.deadzone[p]));
    lm_copy_text(m->player_pad_name[p], name);
    reload_player_display(m, player);
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player)
{
    if (!m || !launcher_profile_is_psx(m->profile) || player < 1 || player > 8)
        return;
    // A copy is needed because the loop below resets the source of this very player, which could
    // change the text the remaining players are compared with.
    char guid[40];
    lm_copy_text(guid, guid_of(m, player - 1));
    if (!guid[0])
        return;
    tvx_psx_pad_binds_delete(psx_input_ini_path(), guid);
    // Several players can share one GUID, so each controller player using the deleted profile is
    // moved to source 1 before the single refresh.
    for (int q = 0; q < TAVRIX_LAUNCHER_MAX_PLAYERS; ++q)
        if (is_controller(m, q) && std::strcmp(guid_of(m, q), guid) == 0)
            launcher_model_set_source(m, q, 1, 0, nullptr, nullptr);
    launcher_binds_refresh(m);
}

int launcher_binds_psx_known_count()
{
    return tvx_psx_pad_binds_known_count(psx_input_ini_path());
}

int launcher_binds_psx_known_at(int i, char* guid_out, size_t guid_size, char* name_out, size_t name_size)
{
    return tvx_psx_pad_binds_known_at(psx_input_ini_path(), i, guid_out, guid_size, name_out, name_size);
}

int launcher_binds_psx_name_is_custom(const char* guid)
{
    if (lm_empty(guid))
        return 0;
    return tvx_psx_pad_binds_name_is_custom(psx_input_ini_path(), guid);
}
