// The runtime menu's model: sections built from the items, the selection, navigation
// inputs turned into value changes through the host's callbacks, and the confirmation.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "launcher/runtime_ui_internal.h"

namespace {

// This is 1.5 seconds at 60 frames a second; a new confirmation restarts the count.
constexpr int kConfirmFrames = 90;
const char* const kDefaultSection = "Settings";

void confirm(TavrixRuntimeUi* ui, const char* text)
{
    ui->confirm_frames = kConfirmFrames;
    std::snprintf(ui->confirm_text, sizeof ui->confirm_text, "%s", text);
}

void set_open(TavrixRuntimeUi* ui, bool open)
{
    // Opening an open menu or closing a closed one stops here, so the host's callback runs on real
    // changes only.
    if (ui->open == open)
        return;
    ui->open = open;
    // Closing drops back to the section list but keeps ui->section, so the next opening starts on
    // the section last used.
    if (!open)
        ui->in_section = false;
    // Called after the state is set, so a host that asks tavrix_runtime_ui_is_open from the
    // callback gets the new answer.
    if (ui->config.on_open_changed)
        ui->config.on_open_changed(ui->config.user, open ? 1 : 0);
}

void close_menu(TavrixRuntimeUi* ui)
{
    // Without this, a text edit cut off by closing would be live again when the menu reopens.
    ui->editing = false;
    set_open(ui, false);
}

// With 3 entries, up from 0 gives 2 and down from 2 gives 0. An index past the end is first taken
// as 0.
size_t wrap_step(size_t index, size_t count, bool up)
{
    if (count == 0)
        return 0;
    if (index >= count)
        index = 0;
    if (up)
        return index == 0 ? count - 1 : index - 1;
    return index + 1 >= count ? 0 : index + 1;
}

// The prefix must be lower case, as only the text is lowered. A text shorter than the prefix fails
// at its terminator, so nothing past it is read.
bool lower_prefix(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (!*text || std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    return true;
}

} // namespace

namespace runtime_ui {

// Items with a null or empty section are grouped with items that name "Settings" themselves.
const char* section_of(const TavrixRuntimeUiItem& item)
{
    return item.section && *item.section ? item.section : kDefaultSection;
}

// The host's count wins; otherwise both ends of the range count, so min 0 and max 3 give 4. A max
// below min gives 0 or less, which callers must handle.
long choice_count(const TavrixRuntimeUiItem& item)
{
    if (item.choice_count > 0)
        return long(item.choice_count);
    return long(item.max) - long(item.min) + 1;
}

const char* choice_name(const TavrixRuntimeUiItem& item, int32_t value)
{
    if (!item.choice_labels)
        return nullptr;
    const long n = choice_count(item);
    long index = -1;
    // With a values list, the label's position is where the value is first found. Without one it
    // is the distance from min: value 4 with min 2 gives label 2. A value that fits neither way
    // has no name.
    if (item.choice_values) {
        for (long i = 0; i < n; ++i)
            if (item.choice_values[i] == value) {
                index = i;
                break;
            }
    } else if (value >= item.min) {
        index = long(value) - long(item.min);
    }
    if (index < 0 || index >= n)
        return nullptr;
    // A count taken from the range may exceed the names given only when the host gave no
    // count; the names array is then as long as the range by contract.
    return item.choice_labels[index];
}

// Null when the section has no item at that position. ui->item counts within the section, not in
// the host's array.
const TavrixRuntimeUiItem* selected(const TavrixRuntimeUi* ui)
{
    return tavrix_runtime_ui_section_item(ui, ui->section, ui->item);
}

PaletteKind palette_kind(const char* id)
{
    if (!id)
        return PaletteKind::Other;
    if (lower_prefix(id, "ps"))
        return PaletteKind::Ps;
    // "gba" and "gbc" must be tested before "gb", which would match both.
    if (lower_prefix(id, "gba"))
        return PaletteKind::Gba;
    if (lower_prefix(id, "gbc"))
        return PaletteKind::Gbc;
    if (lower_prefix(id, "gb"))
        return PaletteKind::Gb;
    if (lower_prefix(id, "ge"))
        return PaletteKind::Ge;
    if (lower_prefix(id, "nds"))
        return PaletteKind::Nds;
    if (lower_prefix(id, "n64"))
        return PaletteKind::N64;
    if (lower_prefix(id, "nes"))
        return PaletteKind::Nes;
    return PaletteKind::Other;
}

// The row order must follow the values of PaletteKind, since the kind is the index. The table is
// static, so the returned reference stays valid.
const Palette& palette_for(const char* id)
{
    static const Palette kPalettes[] = {
        {0x121725, 0x283147, 0x202C45, 0x2D7CFF, 0xE8EBF5, 0x7D89A2}, // PS
        {0x17152A, 0x342F52, 0x292545, 0x766CF0, 0xEBEAF4, 0x8582A4}, // GBA
        {0x1A121D, 0x3B2943, 0x2D1F34, 0x9A5CFF, 0xEEEAF0, 0x97899E}, // GBC
        {0x141A0F, 0x2D381F, 0x232C18, 0x9A5CFF, 0xE9ECDF, 0x8A9279}, // GB
        {0x111725, 0x25344B, 0x1F2C43, 0x16A1E6, 0xE9ECF5, 0x7E8AA3}, // GE
        {0x13151A, 0x343B44, 0x212A30, 0x5392EC, 0xEBEFF4, 0x8E97A2}, // NDS
        {0x181A1D, 0x34363B, 0x2C2E34, 0x3473DF, 0xECEDF0, 0x898E97}, // N64
        {0x181B1E, 0x33373C, 0x2C2F36, 0xE43127, 0xEBEBED, 0x898E95}, // NES
        {0x131A28, 0x2B3550, 0x242F46, 0x9A5CFF, 0xEBEDF6, 0x8690A8}, // other
    };
    return kPalettes[int(palette_kind(id))];
}

} // namespace runtime_ui

using runtime_ui::section_of;

extern "C" {

// Copies the config struct but not what it points to, so the items array and the section names
// must stay alive until the menu is destroyed.
TavrixRuntimeUi* tavrix_runtime_ui_create(const TavrixRuntimeUiConfig* config)
{
    if (!config || !config->items || config->item_count == 0)
        return nullptr;
    // Zeroed memory is the starting state: closed, section 0, no confirmation, and null owned_
    // pointers that destroy can pass to free.
    auto* ui = static_cast<TavrixRuntimeUi*>(std::calloc(1, sizeof(TavrixRuntimeUi)));
    if (!ui)
        return nullptr;
    // Room for one section per item, the most there can be when no two items share one.
    ui->sections = static_cast<const char**>(std::calloc(config->item_count, sizeof(const char*)));
    if (!ui->sections) {
        std::free(ui);
        return nullptr;
    }
    ui->config = *config;
    // Sections keep the order in which they first appear, so items in A, B, A give A, B. Names are
    // compared by content, not by pointer.
    for (size_t i = 0; i < config->item_count; ++i) {
        const char* name = section_of(config->items[i]);
        bool known = false;
        for (size_t s = 0; s < ui->section_count && !known; ++s)
            known = std::strcmp(ui->sections[s], name) == 0;
        if (!known)
            ui->sections[ui->section_count++] = name;
    }
    return ui;
}

void tavrix_runtime_ui_destroy(TavrixRuntimeUi* ui)
{
    if (!ui)
        return;
    // The host hears of the closing while ui is still whole, so its callback data must still be
    // alive here.
    if (ui->open && ui->config.on_open_changed)
        ui->config.on_open_changed(ui->config.user, 0);
    std::free(ui->sections);
    std::free(ui->owned_items);
    std::free(ui->owned_mode_names);
    std::free(ui->owned_mode_values);
    std::free(ui);
}

int tavrix_runtime_ui_is_open(const TavrixRuntimeUi* ui)
{
    return ui && ui->open ? 1 : 0;
}

void tavrix_runtime_ui_open(TavrixRuntimeUi* ui)
{
    if (!ui)
        return;
    // Starts at the section list with the last section still selected. On an open menu this leaves
    // the current section without another callback.
    ui->item = 0;
    ui->in_section = false;
    set_open(ui, true);
}

void tavrix_runtime_ui_close(TavrixRuntimeUi* ui)
{
    if (ui)
        close_menu(ui);
}

// An index out of range changes nothing. The item returns to 0 because the old position belonged
// to another section.
void tavrix_runtime_ui_enter_section(TavrixRuntimeUi* ui, size_t index)
{
    if (!ui || index >= ui->section_count)
        return;
    ui->section = index;
    ui->item = 0;
    ui->in_section = true;
}

void tavrix_runtime_ui_leave_section(TavrixRuntimeUi* ui)
{
    if (!ui)
        return;
    ui->in_section = false;
    ui->item = 0;
}

size_t tavrix_runtime_ui_section_count(const TavrixRuntimeUi* ui)
{
    return ui ? ui->section_count : 0;
}

const char* tavrix_runtime_ui_section_name(const TavrixRuntimeUi* ui, size_t section)
{
    return ui && section < ui->section_count ? ui->sections[section] : nullptr;
}

size_t tavrix_runtime_ui_selected_section(const TavrixRuntimeUi* ui)
{
    return ui ? ui->section : 0;
}

size_t tavrix_runtime_ui_selected_item(const TavrixRuntimeUi* ui)
{
    return ui ? ui->item : 0;
}

int tavrix_runtime_ui_in_section(const TavrixRuntimeUi* ui)
{
    return ui && ui->in_section ? 1 : 0;
}

// Membership is not stored, so this scans the items on each call. The test must match the one in
// tavrix_runtime_ui_section_item, or navigation could land on a position with no item.
size_t tavrix_runtime_ui_section_item_count(const TavrixRuntimeUi* ui, size_t section)
{
    if (!ui || section >= ui->section_count)
        return 0;
    size_t n = 0;
    for (size_t i = 0; i < ui->config.item_count; ++i)
        if (std::strcmp(section_of(ui->config.items[i]), ui->sections[section]) == 0)
            ++n;
    return n;
}

// Here n counts matches only: with sections A, B, A, asking A for n = 1 returns items[2]. The
// pointer leads into the host's array.
const TavrixRuntimeUiItem* tavrix_runtime_ui_section_item(const TavrixRuntimeUi* ui, size_t section, size_t n)
{
    if (!ui || section >= ui->section_count)
        return nullptr;
    for (size_t i = 0; i < ui->config.item_count; ++i)
        if (std::strcmp(section_of(ui->config.items[i]), ui->sections[section]) == 0) {
            if (n == 0)
                return &ui->config.items[i];
            --n;
        }
    return nullptr;
}

int tavrix_runtime_ui_item_enabled(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item)
{
    if (!ui || !item)
        return 0;
    // Without this callback all items count as enabled.
    if (!ui->config.is_enabled)
        return 1;
    return ui->config.is_enabled(ui->config.user, item) ? 1 : 0;
}

int tavrix_runtime_ui_current_value(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, int32_t* out)
{
    if (!ui || !item || !out || !ui->config.get_value)
        return 0;
    return ui->config.get_value(ui->config.user, item, out) ? 1 : 0;
}

void tavrix_runtime_ui_current_text(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, char* buf, size_t len)
{
    if (!buf || len == 0)
        return;
    // The buffer ends up terminated in each case: emptied first, emptied again if the callback
    // fails partway, and closed at its last byte in case the callback filled it.
    buf[0] = '\0';
    if (ui && item && ui->config.get_text && !ui->config.get_text(ui->config.user, item, buf, len))
        buf[0] = '\0';
    buf[len - 1] = '\0';
}

int tavrix_runtime_ui_commit_text(TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, const char* text)
{
    if (!ui || !item || !text || !ui->config.set_text)
        return 0;
    // Refused text shows no confirmation and does not reach on_changed.
    if (!ui->config.set_text(ui->config.user, item, text))
        return 0;
    confirm(ui, "Saved");
    if (ui->config.on_changed)
        ui->config.on_changed(ui->config.user);
    return 1;
}

int tavrix_runtime_ui_wants_text_input(const TavrixRuntimeUi* ui)
{
    return ui && ui->open && ui->editing ? 1 : 0;
}

// The text lives inside ui and is overwritten by the next confirmation, so callers should not hold
// on to the pointer.
const char* tavrix_runtime_ui_confirmation(const TavrixRuntimeUi* ui, int* frames_left)
{
    if (frames_left)
        *frames_left = ui ? ui->confirm_frames : 0;
    return ui && ui->confirm_frames > 0 ? ui->confirm_text : nullptr;
}

// Here activate marks an accept press and repeat a held key. Actions and text fields need the
// first without the second, toggles refuse repeats, and ranges and choices keep stepping.
void tavrix_runtime_ui_adjust_current(TavrixRuntimeUi* ui, int delta, int activate, int repeat)
{
    if (!ui)
        return;
    const TavrixRuntimeUiItem* item = runtime_ui::selected(ui);
    if (!item || !tavrix_runtime_ui_item_enabled(ui, item))
        return;
    const TavrixRuntimeUiConfig& c = ui->config;
    switch (item->kind) {
    case TAVRIX_RUNTIME_UI_ACTION:
        if (activate && !repeat && c.run_action && c.run_action(c.user, item))
            confirm(ui, "Done");
        return;
    case TAVRIX_RUNTIME_UI_TEXT:
        if (!activate || repeat)
            return;
        // The current text is loaded before editing starts; a failed get_text gives an empty field
        // rather than a partly filled one.
        ui->edit[0] = '\0';
        if (c.get_text && !c.get_text(c.user, item, ui->edit, sizeof ui->edit))
            ui->edit[0] = '\0';
        ui->edit[sizeof ui->edit - 1] = '\0';
        ui->editing = true;
        return;
    case TAVRIX_RUNTIME_UI_TOGGLE:
    case TAVRIX_RUNTIME_UI_RANGE:
    case TAVRIX_RUNTIME_UI_CHOICE:
        break;
    default:
        return;
    }
    if (!c.set_value || !c.get_value)
        return;
    int32_t current = 0;
    if (!c.get_value(c.user, item, &current))
        return;
    // Held in 64 bits so that adding a step near the ends of int32_t cannot overflow before the
    // clamp below.
    int64_t next = current;
    if (item->kind == TAVRIX_RUNTIME_UI_TOGGLE) {
        if (repeat)
            return;
        next = current == 0 ? 1 : 0;
    } else if (item->kind == TAVRIX_RUNTIME_UI_CHOICE) {
        const long n = runtime_ui::choice_count(*item);
        if (n < 1)
            return;
        // Only the sign of delta matters, and 0 steps forward.
        const long d = delta < 0 ? -1 : 1;
        if (item->choice_values) {
            // A current value missing from the list counts as position 0, so in a list of 3 the
            // next step goes to position 1 or 2.
            long i = 0;
            for (long k = 0; k < n; ++k)
                if (item->choice_values[k] == current) {
                    i = k;
                    break;
                }
            // Adding n keeps the left side of % from going negative: with 3 choices, a step back
            // from position 0 gives (0 - 1 + 3) % 3 = 2.
            next = item->choice_values[(i + d + n) % n];
        } else {
            // The same wrap on consecutive values: min 1, 3 choices, current 1 and a step back
            // give 1 + (0 + 3 - 1) % 3 = 3.
            next = int64_t(item->min) + (int64_t(current) - item->min + n + d) % n;
        }
    } else {
        // Ranges stop at the ends instead of wrapping: with max 10 and step 4, 8 goes to 10, not
        // 12.
        const int64_t s = item->step < 1 ? 1 : item->step;
        next = int64_t(current) + (delta < 0 ? -s : s);
        if (next < item->min)
            next = item->min;
        if (next > item->max)
            next = item->max;
    }
    // A range already at its end leaves next equal to current, so nothing is set or confirmed.
    if (next != current && c.set_value(c.user, item, int32_t(next))) {
        confirm(ui, "Saved");
        if (c.on_changed)
            c.on_changed(c.user);
    }
}

// Returns 1 when the menu took the input. Closed, it takes only a first press of the menu key;
// open, it takes everything, releases and unknown codes included.
int tavrix_runtime_ui_handle_input(TavrixRuntimeUi* ui, int code, int pressed, int repeat)
{
    if (!ui)
        return 0;
    if (!ui->open) {
        if (code == TAVRIX_RUNTIME_UI_INPUT_MENU && pressed && !repeat) {
            tavrix_runtime_ui_open(ui);
            return 1;
        }
        return 0;
    }
    // Relies on ACCEPT being the highest input code, so a higher one would be swallowed here
    // without effect.
    if (!pressed || code < 0 || code > TAVRIX_RUNTIME_UI_INPUT_ACCEPT)
        return 1;
    switch (code) {
    case TAVRIX_RUNTIME_UI_INPUT_MENU:
        if (!repeat)
            close_menu(ui);
        break;
    case TAVRIX_RUNTIME_UI_INPUT_BACK:
        // Ignoring repeats keeps a held back key from leaving the section and then closing the
        // menu in one go.
        if (repeat)
            break;
        if (ui->in_section)
            tavrix_runtime_ui_leave_section(ui);
        else
            close_menu(ui);
        break;
    case TAVRIX_RUNTIME_UI_INPUT_UP:
    case TAVRIX_RUNTIME_UI_INPUT_DOWN: {
        const bool up = code == TAVRIX_RUNTIME_UI_INPUT_UP;
        // Repeats are accepted here, so a held key scrolls. Disabled items are not skipped;
        // tavrix_runtime_ui_adjust_current refuses to change them.
        if (ui->in_section)
            ui->item = wrap_step(ui->item, tavrix_runtime_ui_section_item_count(ui, ui->section), up);
        else
            ui->section = wrap_step(ui->section, ui->section_count, up);
        break;
    }
    case TAVRIX_RUNTIME_UI_INPUT_LEFT:
    case TAVRIX_RUNTIME_UI_INPUT_RIGHT:
        // With activate 0, left and right change values but do not run actions or open text
        // fields.
        if (ui->in_section)
            tavrix_runtime_ui_adjust_current(ui, code == TAVRIX_RUNTIME_UI_INPUT_LEFT ? -1 : 1, 0, repeat);
        break;
    case TAVRIX_RUNTIME_UI_INPUT_ACCEPT:
        // Inside a section, accept also steps a range or choice forward, as right does. In the
        // section list it enters the selected section at its first item.
        if (ui->in_section) {
            tavrix_runtime_ui_adjust_current(ui, 1, 1, repeat);
        } else if (!repeat && ui->section < ui->section_count) {
            ui->item = 0;
            ui->in_section = true;
        }
        break;
    }
    return 1;
}

} // extern "C"
