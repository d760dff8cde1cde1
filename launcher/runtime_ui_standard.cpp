// The standard runtime menu: well-known settings chosen by feature bits, with fixed keys,
// sections, wording and ranges, so hosts share the same menu and only supply callbacks.
#include <cstdlib>
#include <cstring>

#include "launcher/runtime_ui_internal.h"

namespace {

// Turns a feature mask into an ordinary item list and passes it to the general menu constructor. A
// constant table describes each setting. The builder copies the rows whose bit is set into a
// zeroed array, fills in limits and view modes from the config, and appends the host's extra
// items. The arrays it allocates must outlive the menu's use of them, so the finished menu takes
// them over, and each failure path frees them.
const char* const kFullscreenChoices[] = {"Windowed", "Borderless", "Exclusive"};
const char* const kTextureFilterChoices[] = {"Nearest", "Linear"};
const char* const kFmvFilterChoices[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

enum class Shape { Toggle, Range, Choice, Action };

// One table row, a template for an item. The builder overrides some ranges and the view mode's
// choices by testing the bit number, so renumbering a row means changing those tests as well.
struct Standard {
    // Position in the feature mask, not the index in the table.
    int bit;
    const char* key;
    const char* section;
    const char* label;
    Shape shape;
    int32_t max;                 // range and choice upper end (0: taken from the config)
    const char* const* names;    // choice names
    size_t name_count;
    int32_t step;
    const char* description;
};

// In menu order; the FMV item sits with the other filters although its bit is the last.
const Standard kStandard[] = {
    {0, "display.fullscreen", "Display", "Fullscreen", Shape::Choice, 2, kFullscreenChoices, 3, 1,
     "Choose windowed or fullscreen output."},
    {1, "display.window_scale", "Display", "Window scale", Shape::Range, 0, nullptr, 0, 1,
     "Resize the window in native-size steps."},
    {2, "display.view_mode", "Display", "View mode", Shape::Choice, 2, nullptr, 0, 1,
     "Native, fixed widescreen, or live window aspect."},
    {3, "display.widescreen_hud", "Display", "Edge HUD", Shape::Toggle, 1, nullptr, 0, 1,
     "Anchor status groups to widescreen edges."},
    {4, "graphics.integer_scale", "Graphics", "Integer scaling", Shape::Toggle, 1, nullptr, 0, 1,
     "Snap output to whole native-pixel multiples."},
    {5, "graphics.linear_filter", "Graphics", "Linear filter", Shape::Toggle, 1, nullptr, 0, 1,
     "Smooth the final game image."},
    {6, "graphics.texture_filter", "Graphics", "Texture filtering", Shape::Choice, 1, kTextureFilterChoices, 2, 1,
     "Choose nearest or linear sampling."},
    {16, "graphics.fmv_filter", "Graphics", "FMV filtering", Shape::Choice, 3, kFmvFilterChoices, 4, 1,
     "Choose how full-motion video is scaled up."},
    {7, "graphics.resolution_scale", "Graphics", "Resolution scale", Shape::Range, 0, nullptr, 0, 1,
     "Set the internal rendering resolution."},
    {8, "graphics.color_correction", "Graphics", "Color correction", Shape::Toggle, 1, nullptr, 0, 1,
     "Use display-aware handheld color correction."},
    {9, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", Shape::Toggle, 1, nullptr, 0, 1,
     "Simulate the original LCD response."},
    {10, "audio.enabled", "Audio", "Audio", Shape::Toggle, 1, nullptr, 0, 1, "Enable or mute game audio output."},
    {11, "audio.volume", "Audio", "Volume", Shape::Range, 100, nullptr, 0, 5, "Set the in-game mixer volume."},
    {12, "system.resume", "System", "Resume game", Shape::Action, 0, nullptr, 0, 0,
     "Close settings and return to the game."},
    {13, "system.save_state", "System", "Save state", Shape::Action, 0, nullptr, 0, 0, "Save the current state."},
    {14, "system.load_state", "System", "Load state", Shape::Action, 0, nullptr, 0, 0,
     "Load the current state slot."},
    {15, "system.reset", "System", "Reset game", Shape::Action, 0, nullptr, 0, 0, "Reset the emulated machine."},
};

// Each round clears the lowest set bit, so the loop runs once per set bit: binary 1011 takes three
// rounds.
int popcount64(uint64_t v)
{
    int n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

} // namespace

extern "C" TavrixRuntimeUi* tavrix_runtime_ui_create_standard(const TavrixRuntimeUiStandardConfig* config)
{
    if (!config)
        return nullptr;
    // An upper bound for the array: features 0x5 with two extra items give 4 slots. A set bit with
    // no table row still counts and merely leaves a slot unused.
    const size_t capacity = size_t(popcount64(config->features)) + config->extra_item_count;
    if (capacity == 0)
        return nullptr;
    // The zero fill matters: fields not set below stay null or 0, such as the choice lists of a
    // toggle or the range of an action.
    auto* items = static_cast<TavrixRuntimeUiItem*>(std::calloc(capacity, sizeof(TavrixRuntimeUiItem)));
    if (!items)
        return nullptr;
    const char** mode_names = nullptr;
    int32_t* mode_values = nullptr;
    size_t mode_count = 0;
    if (config->features & (uint64_t(1) << 2)) {
        const bool fixed = config->view_modes & 2u, adaptive = config->view_modes & 4u;
        mode_count = 1 + (fixed ? 1 : 0) + (adaptive ? 1 : 0);
        mode_names = static_cast<const char**>(std::calloc(mode_count, sizeof(const char*)));
        mode_values = static_cast<int32_t*>(std::calloc(mode_count, sizeof(int32_t)));
        // Either allocation may have failed alone. Freeing a null pointer does nothing, so one
        // path serves both cases.
        if (!mode_names || !mode_values) {
            std::free(items);
            std::free(mode_names);
            std::free(mode_values);
            return nullptr;
        }
        // Names and values are parallel lists filled at the same index. With only the adaptive
        // mode added they are {"Native", "Adaptive"} and {0, 2}, so mode 2 keeps its number when
        // mode 1 is absent.
        size_t n = 0;
        mode_names[n] = config->native_label ? config->native_label : "Native";
        mode_values[n++] = 0;
        if (fixed) {
            mode_names[n] = config->fixed_label ? config->fixed_label : "16:9 fixed";
            mode_values[n++] = 1;
        }
        if (adaptive) {
            mode_names[n] = config->adaptive_label ? config->adaptive_label : "Adaptive";
            mode_values[n++] = 2;
        }
    }
    const int32_t window_max = config->window_scale_max > 0 ? config->window_scale_max : 8;
    const int32_t resolution_max = config->resolution_scale_max > 0 ? config->resolution_scale_max : 8;

    size_t count = 0;
    // Items come out in table order whatever their bit numbers, which also sets the order within a
    // section.
    for (const Standard& s : kStandard) {
        // The 1 is widened to 64 bits before the shift, because the mask has 64 bits and an int
        // shift would not reach the upper half.
        if (!(config->features & (uint64_t(1) << s.bit)))
            continue;
        TavrixRuntimeUiItem& it = items[count++];
        it.key = s.key;
        it.section = s.section;
        it.label = s.label;
        it.description = s.description;
        it.step = s.step;
        switch (s.shape) {
        case Shape::Toggle:
            it.kind = TAVRIX_RUNTIME_UI_TOGGLE;
            it.min = 0;
            it.max = 1;
            break;
        case Shape::Range:
            it.kind = TAVRIX_RUNTIME_UI_RANGE;
            // Volume may go down to 0, while the two scales start at 1, as a scale of 0 would
            // leave no picture.
            it.min = s.bit == 11 ? 0 : 1;
            it.max = s.bit == 1 ? window_max : s.bit == 7 ? resolution_max : s.max;
            break;
        case Shape::Choice:
            it.kind = TAVRIX_RUNTIME_UI_CHOICE;
            it.min = 0;
            // For the view mode this upper end stays 2 even if fewer modes are offered. The
            // explicit count and value list set below describe the real choices.
            it.max = s.max;
            if (s.bit == 2) {
                it.choice_labels = mode_names;
                it.choice_count = mode_count;
                it.choice_values = mode_values;
            } else {
                it.choice_labels = s.names;
                it.choice_count = s.name_count;
            }
            break;
        case Shape::Action:
            it.kind = TAVRIX_RUNTIME_UI_ACTION;
            break;
        }
    }
    // Copies the item structs only. The strings and choice arrays they point to stay the host's
    // and must remain valid while the menu uses them.
    for (size_t i = 0; i < config->extra_item_count && config->extra_items; ++i)
        items[count++] = config->extra_items[i];

    // Works on a copy, so the host's config keeps its own item pointer and count.
    TavrixRuntimeUiConfig base = config->base;
    base.items = items;
    base.item_count = count;
    TavrixRuntimeUi* ui = tavrix_runtime_ui_create(&base);
    // No menu exists to take the buffers over, so they are still this function's to free.
    if (!ui) {
        std::free(items);
        std::free(mode_names);
        std::free(mode_values);
        return nullptr;
    }
    // From here the menu owns all three buffers. The two mode arrays are null when the view mode
    // wasn't requested.
    ui->owned_items = items;
    ui->owned_mode_names = mode_names;
    ui->owned_mode_values = mode_values;
    return ui;
}
