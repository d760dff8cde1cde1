// The launcher's own folder browser, used when no native file dialog can be shown: one
// picker for the game's media, a BIOS image, the toolchain archive and a disc slot. It reads
// folders itself (a bounded number of entries, links judged by what they point to, so a
// link loop is left out), filters files by name patterns and hands the chosen path to the
// model as the native route does. The state and its operations are plain data here; the
// screens draw them (draw_builtin_rom_picker_contents).
#pragma once

#include <string>
#include <vector>

struct LauncherModel;
struct LauncherTheme;
enum class BuiltinPickerKind;

struct BuiltinPickerState {
    bool open = false;
    bool in_wizard = false;
    bool focus_file = false;
    BuiltinPickerKind kind{};
    char title[96] = "Select game file";
    char directory[1024] = "";
    char selected[1024] = "";
    char error[256] = "";
    std::vector<std::string> patterns;
    std::string filter_label;
};

struct PickerEntry {
    std::string path;  // the listed folder joined with the entry's name (raw bytes)
    std::string label; // "[Folder] name" or the name, bytes that are not UTF-8 escaped
    bool is_dir = false;
};

// At most this many folder entries are read for one listing.
inline constexpr size_t kPickerMaxEntries = 4096;

BuiltinPickerState& builtin_picker_state();
const char* builtin_picker_default_title(BuiltinPickerKind kind);
const char* builtin_picker_popup_id(BuiltinPickerKind kind);

void open_builtin_file_picker(LauncherModel* model, BuiltinPickerKind kind, const char* title,
                              const char* const* patterns, int pattern_count, const char* filter_label,
                              bool in_wizard);
bool builtin_picker_matches(const char* path);

// The listing of the Folder text, folders first, then by name with ASCII letters folded.
// Sets the message "Unable to open this folder." (when none shows) for a folder that cannot
// be opened; `truncated` tells that the entry limit cut the listing.
std::vector<PickerEntry> builtin_picker_list(bool* truncated = nullptr);
// A name for display: valid UTF-8 as it is, every other byte as \xNN.
std::string picker_display_name(const std::string& name);

// The picker's actions (the buttons, the fields and a row press).
void builtin_picker_folder_entered();
void builtin_picker_up();
void builtin_picker_home();
void builtin_picker_press(const PickerEntry& entry);
// "Use selected file": true when the file was delivered and the picker closed.
bool builtin_picker_confirm(LauncherModel* model);
void builtin_picker_cancel();
// Hands a chosen path to the model by kind (the native route uses it too).
void builtin_picker_deliver(LauncherModel* model, BuiltinPickerKind kind, const char* path);
