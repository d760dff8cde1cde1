// The runtime menu object, shared by the menu's own operations, its two renderers and the
// standard menu builder. Plain C++ with no heavy includes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/runtime_ui.h"

struct TavrixRuntimeUi {
    TavrixRuntimeUiConfig config;
    const char** sections;
    size_t section_count;
    size_t section;
    size_t item;
    bool open;
    bool in_section;
    int confirm_frames;
    char confirm_text[16];
    // Buffers of the standard menu, freed with the menu.
    TavrixRuntimeUiItem* owned_items;
    const char** owned_mode_names;
    int32_t* owned_mode_values;
    bool editing;
    char edit[128];
};

namespace runtime_ui {

// The section name of an item: its own, "Settings" when null or empty.
const char* section_of(const TavrixRuntimeUiItem& item);
// The item's choice count (max - min + 1 when it gives none).
long choice_count(const TavrixRuntimeUiItem& item);
// The name of a choice value, or null when the value names none.
const char* choice_name(const TavrixRuntimeUiItem& item, int32_t value);
// The item at the selection, or null.
const TavrixRuntimeUiItem* selected(const TavrixRuntimeUi* ui);

// The palette of a console id by its first letters.
struct Palette {
    uint32_t panel, rule, highlight, accent, text, dim;
};
enum class PaletteKind { Ps, Gba, Gbc, Gb, Ge, Nds, N64, Nes, Other };
PaletteKind palette_kind(const char* console_id);
const Palette& palette_for(const char* console_id);

} // namespace runtime_ui
