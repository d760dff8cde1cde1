// The two memory-card slots, the multitap rows and the audio device row.
#include <bit>
#include <cstdio>
#include <sys/stat.h>

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "runtime/sio/memcard.h"

namespace {

bool slot_ok(const LauncherModel* m, int slot)
{
    return m && (slot == 0 || slot == 1);
}

// lstat looks at the entry itself and does not follow links, so a link whose target is gone still
// counts as something there.
bool something_at(const char* path)
{
    struct stat st {};
    return ::lstat(path, &st) == 0;
}

// Formats first and touches the model only on success, so a failed format leaves the slot with the
// card it had. The created mark lets the usage read 0 blocks even when no inspector is available.
void create_card(LauncherModel* m, int slot, const char* path)
{
    if (tavrixui_memcard_format_file(path) != 0)
        return;
    lm_copy_text(m->settings.memcard_path[slot], path);
    m->card_inspected[slot] = m->card_formatted[slot] = false;
    m->card_used_mask[slot] = 0;
    m->card_created[slot] = true;
    lm_inspect_card(m, slot);
}

} // namespace

// Rebuilds what is known about the slot's card. The slot and model must already be checked by the
// caller. Everything is cleared before the early returns, so an empty path or failed inspection
// ends as "not inspected" and not with the old card's data.
void lm_inspect_card(LauncherModel* m, int slot)
{
    m->card_used_mask[slot] = 0;
    m->card_formatted[slot] = false;
    m->card_inspected[slot] = false;
    const char* path = m->settings.memcard_path[slot];
    if (!path[0] || !m->info.memcard_inspect)
        return;
    TavrixLauncherCMemcard card{};
    if (!m->info.memcard_inspect(path, &card))
        return;
    // One bit for each of the 15 blocks: with blocks 0 and 3 in use the mask is 1 | 8 = 9.
    for (int i = 0; i < 15; ++i)
        if (card.block_used[i])
            m->card_used_mask[slot] = uint16_t(m->card_used_mask[slot] | (1u << i));
    m->card_formatted[slot] = card.formatted != 0;
    m->card_inspected[slot] = true;
}

int tavrixui_memcard_format_file(const char* path)
{
    if (lm_empty(path))
        return -1;
    return memcard_format_file(path) == 0 ? 0 : -1;
}

// A card picked by path is not one just created, so its usage is unknown until the inspection
// succeeds. A replacement still waiting for this slot is dropped; one for the other slot stays.
void launcher_model_set_memcard_path(LauncherModel* m, int slot, const char* path)
{
    if (!slot_ok(m, slot))
        return;
    lm_copy_text(m->settings.memcard_path[slot], path);
    m->card_created[slot] = false;
    if (m->card_replace_confirm_slot == slot)
        launcher_model_cancel_replace_memcard(m);
    lm_inspect_card(m, slot);
}

void launcher_model_toggle_memcard(LauncherModel* m, int slot)
{
    if (slot_ok(m, slot))
        m->settings.memcard_enabled[slot] = m->settings.memcard_enabled[slot] ? 0 : 1;
}

void launcher_model_new_memcard(LauncherModel* m, int slot, const char* path)
{
    if (!slot_ok(m, slot) || lm_empty(path))
        return;
    // A file already there may hold the player's saves: it is replaced only once the
    // player says so.
    if (something_at(path)) {
        // There is one pending request for both slots, so a later one takes the place of the
        // earlier. Nothing on disk changes until launcher_model_confirm_replace_memcard.
        m->card_replace_confirm_slot = slot;
        lm_copy_text(m->card_replace_pending_path, path);
        return;
    }
    create_card(m, slot, path);
}

int launcher_model_memcard_replace_pending(const LauncherModel* m, int slot)
{
    return slot_ok(m, slot) && m->card_replace_confirm_slot == slot;
}

void launcher_model_confirm_replace_memcard(LauncherModel* m)
{
    if (!m || m->card_replace_confirm_slot < 0)
        return;
    int slot = m->card_replace_confirm_slot;
    // The path is copied out first because cancelling clears the pending one, which create_card
    // still needs.
    char path[512];
    lm_copy_text(path, m->card_replace_pending_path);
    launcher_model_cancel_replace_memcard(m);
    create_card(m, slot, path);
}

void launcher_model_cancel_replace_memcard(LauncherModel* m)
{
    if (!m)
        return;
    m->card_replace_confirm_slot = -1;
    m->card_replace_pending_path[0] = '\0';
}

// Returns -1 for unknown, which is different from an empty card's 0. A successful inspection
// counts most; without one, only a card created here is known to be empty. A mask of 9 gives 2.
int launcher_model_memcard_used_blocks(const LauncherModel* m, int slot)
{
    if (!slot_ok(m, slot))
        return -1;
    if (m->card_inspected[slot])
        return std::popcount(unsigned(m->card_used_mask[slot] & 0x7FFF));
    return m->card_created[slot] ? 0 : -1;
}

const char* launcher_model_memcard_usage_label(const LauncherModel* m, int slot)
{
    // Both slots share this buffer, so the returned text holds only until the next call.
    static char buffer[32];
    int used = launcher_model_memcard_used_blocks(m, slot);
    if (used < 0)
        return "Usage unknown";
    std::snprintf(buffer, sizeof buffer, "%d / 15 blocks used", used);
    return buffer;
}

// ---- Multitap ----------------------------------------------------------------------------

int launcher_model_multitap_available(const LauncherModel* m)
{
    return m && m->player_limit > 2 && launcher_profile_is_psx(m->profile);
}

// The stored setting may be on for a game that has no use for a multitap, so availability is asked
// first.
int launcher_model_multitap_enabled(const LauncherModel* m)
{
    return launcher_model_multitap_available(m) && m->settings.multitap;
}

// The limit is held between 1 and 8. A PSX game for five players shows 2 rows without the multitap
// and 5 with it; on other profiles the setting has no effect.
int launcher_model_visible_player_count(const LauncherModel* m)
{
    if (!m)
        return 1;
    int limit = m->player_limit < 1 ? 1 : m->player_limit > 8 ? 8 : m->player_limit;
    if (launcher_profile_is_psx(m->profile) && limit > 2)
        return m->settings.multitap ? limit : 2;
    return limit;
}

void launcher_model_toggle_multitap(LauncherModel* m)
{
    if (!m || m->player_limit < 3 || !launcher_profile_is_psx(m->profile))
        return;
    m->settings.multitap = m->settings.multitap ? 0 : 1;
    int shown = launcher_model_visible_player_count(m);
    // Hiding rows must not leave the controller page on a hidden player. With a limit of 4 and
    // player index 3 open, switching off leaves 2 rows and moves the index to 1.
    if (m->config_player >= shown)
        m->config_player = shown - 1;
}

// On top of the multitap conditions, the pad type must be selectable or fixed to something other
// than 2.
int launcher_model_multitap_analog_available(const LauncherModel* m)
{
    return m && m->player_limit > 2 && launcher_profile_is_psx(m->profile) &&
           (m->info.pad_type_selectable || m->info.fixed_pad_type != 2);
}

int launcher_model_multitap_analog_enabled(const LauncherModel* m)
{
    return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog;
}

void launcher_model_toggle_multitap_analog(LauncherModel* m)
{
    if (m && m->player_limit >= 3 && launcher_profile_is_psx(m->profile))
        m->settings.multitap_analog = m->settings.multitap_analog ? 0 : 1;
}

// ---- Audio device ------------------------------------------------------------------------

void launcher_model_set_audio_device(LauncherModel* m, const char* name)
{
    if (m)
        lm_copy_text(m->settings.audio_device, name);
}

// An empty name stands for the system's default device.
const char* launcher_model_audio_device_label(const LauncherModel* m)
{
    if (!m || !m->settings.audio_device[0])
        return "(system default)";
    return m->settings.audio_device;
}
