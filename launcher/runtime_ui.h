/* The runtime menu: a small in-game settings overlay. The host describes its settings as a
   flat list of items, each in a named section; the menu groups them, keeps the selection,
   turns navigation inputs into value changes through the host's callbacks and shows a short
   confirmation. It owns no setting values. Two renderers draw it: one into a 32-bit pixel
   buffer with its own bitmap font, one with Dear ImGui inside the caller's frame. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    TAVRIX_RUNTIME_UI_TOGGLE = 0,
    TAVRIX_RUNTIME_UI_RANGE = 1,
    TAVRIX_RUNTIME_UI_CHOICE = 2,
    TAVRIX_RUNTIME_UI_ACTION = 3,
    TAVRIX_RUNTIME_UI_TEXT = 4,
};

/* Navigation inputs. */
enum {
    TAVRIX_RUNTIME_UI_INPUT_MENU = 0,
    TAVRIX_RUNTIME_UI_INPUT_BACK = 1,
    TAVRIX_RUNTIME_UI_INPUT_UP = 2,
    TAVRIX_RUNTIME_UI_INPUT_DOWN = 3,
    TAVRIX_RUNTIME_UI_INPUT_LEFT = 4,
    TAVRIX_RUNTIME_UI_INPUT_RIGHT = 5,
    TAVRIX_RUNTIME_UI_INPUT_ACCEPT = 6,
};

/* Description flag: the large touch-friendly layout of the ImGui renderer. */
#define TAVRIX_RUNTIME_UI_TOUCH_LAYOUT 1u

typedef struct TavrixRuntimeUiItem {
    const char* key;         /* stable identifier, e.g. "audio.volume" */
    const char* section;     /* null or empty: "Settings" */
    const char* label;
    const char* description; /* may be null */
    int32_t kind;            /* TAVRIX_RUNTIME_UI_TOGGLE .. TEXT */
    int32_t min;
    int32_t max;
    int32_t step;            /* below 1 counts as 1 */
    const char* const* choice_labels;
    size_t choice_count;     /* 0: max - min + 1 */
    const int32_t* choice_values; /* null: min, min + 1, ... */
} TavrixRuntimeUiItem;

typedef struct TavrixRuntimeUiConfig {
    const char* title;    /* null: "Settings" */
    const char* subtitle; /* null or empty: none */
    const TavrixRuntimeUiItem* items;
    size_t item_count;
    void* user;
    int (*get_value)(void* user, const TavrixRuntimeUiItem* item, int32_t* out);
    int (*set_value)(void* user, const TavrixRuntimeUiItem* item, int32_t value);
    int (*run_action)(void* user, const TavrixRuntimeUiItem* item);
    int (*is_enabled)(void* user, const TavrixRuntimeUiItem* item);
    void (*on_changed)(void* user);
    void (*on_open_changed)(void* user, int open);
    int (*get_text)(void* user, const TavrixRuntimeUiItem* item, char* buf, size_t len);
    int (*set_text)(void* user, const TavrixRuntimeUiItem* item, const char* text);
    const char* console_id;   /* chooses the renderers' palette */
    const char* select_label; /* null: "Select" */
    const char* back_label;   /* null: "Back" */
    uint32_t flags;
} TavrixRuntimeUiConfig;

typedef struct TavrixRuntimeUiStandardConfig {
    /* The header of a TavrixRuntimeUiConfig; its items and item count are replaced. */
    TavrixRuntimeUiConfig base;
    uint64_t features;   /* one bit per standard item */
    uint32_t view_modes; /* bit 1: view mode 1, bit 2: view mode 2 (mode 0 always) */
    const char* native_label;   /* null: "Native" */
    const char* fixed_label;    /* null: "16:9 fixed" */
    const char* adaptive_label; /* null: "Adaptive" */
    int32_t window_scale_max;     /* 0 or less: 8 */
    int32_t resolution_scale_max; /* 0 or less: 8 */
    const TavrixRuntimeUiItem* extra_items;
    size_t extra_item_count;
} TavrixRuntimeUiStandardConfig;

typedef struct TavrixRuntimeUi TavrixRuntimeUi;

TavrixRuntimeUi* tavrix_runtime_ui_create(const TavrixRuntimeUiConfig* config);
TavrixRuntimeUi* tavrix_runtime_ui_create_standard(const TavrixRuntimeUiStandardConfig* config);
void tavrix_runtime_ui_destroy(TavrixRuntimeUi* ui);

int tavrix_runtime_ui_is_open(const TavrixRuntimeUi* ui);
void tavrix_runtime_ui_open(TavrixRuntimeUi* ui);
void tavrix_runtime_ui_close(TavrixRuntimeUi* ui);
void tavrix_runtime_ui_enter_section(TavrixRuntimeUi* ui, size_t index);
void tavrix_runtime_ui_leave_section(TavrixRuntimeUi* ui);

size_t tavrix_runtime_ui_section_count(const TavrixRuntimeUi* ui);
const char* tavrix_runtime_ui_section_name(const TavrixRuntimeUi* ui, size_t section);
size_t tavrix_runtime_ui_selected_section(const TavrixRuntimeUi* ui);
size_t tavrix_runtime_ui_selected_item(const TavrixRuntimeUi* ui);
int tavrix_runtime_ui_in_section(const TavrixRuntimeUi* ui);
size_t tavrix_runtime_ui_section_item_count(const TavrixRuntimeUi* ui, size_t section);
const TavrixRuntimeUiItem* tavrix_runtime_ui_section_item(const TavrixRuntimeUi* ui, size_t section, size_t n);

int tavrix_runtime_ui_item_enabled(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item);
int tavrix_runtime_ui_current_value(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, int32_t* out);
void tavrix_runtime_ui_current_text(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, char* buf,
                                    size_t len);
int tavrix_runtime_ui_commit_text(TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, const char* text);
int tavrix_runtime_ui_wants_text_input(const TavrixRuntimeUi* ui);
/* The confirmation ("Saved", "Done") and the frames it still shows; null while none. */
const char* tavrix_runtime_ui_confirmation(const TavrixRuntimeUi* ui, int* frames_left);

void tavrix_runtime_ui_adjust_current(TavrixRuntimeUi* ui, int delta, int activate, int repeat);
int tavrix_runtime_ui_handle_input(TavrixRuntimeUi* ui, int code, int pressed, int repeat);

/* Draws the open menu over a finished frame of 0xAARRGGBB pixels (pitch in bytes). */
void tavrix_runtime_ui_render_argb8888(TavrixRuntimeUi* ui, uint32_t* pixels, int width, int height, int pitch);
/* Draws the open menu as a Dear ImGui window inside the caller's ImGui frame. */
void tavrix_runtime_ui_render_imgui(TavrixRuntimeUi* ui);

#ifdef __cplusplus
}
#endif
