// Where the runtime finds its files: everything it needs at start-up is looked for beside
// the running executable (and upward from there), not in the current directory. Also the
// two one-line sidecar files that remember the last BIOS and disc the user chose, the
// open-file picker used when a required file is missing, and the two message routines
// through which start-up talks to the user.
#pragma once

#include <filesystem>
#include <string>

// No window, audio device, dialog or message box in this run (--headless, PSX_HEADLESS).
extern int g_headless;

// Directory of the running executable; never empty ("." as the last resort).
std::string exe_dir_from_argv(const char* argv0);
// The first directory, walking upward from start (its directory when start is a file or
// does not exist), that holds an entry called name; empty when none does.
std::filesystem::path find_upward(const std::filesystem::path& start, const std::filesystem::path& name);
// The absolute path of an existing file for a user text: as given (relative to the
// current directory), else beside the executable, else upward from there; empty when
// nothing exists (an absolute text is never searched for elsewhere).
std::filesystem::path resolve_existing_runtime_path(const char* text, const char* argv0);

std::filesystem::path sidecar_cfg_path(const char* argv0, const char* file_name);
// The path remembered in the sidecar (its first line, without line ends); empty when the
// file is missing, the line is empty or it is not UTF-8 text.
std::filesystem::path read_cached_path(const char* argv0, const char* file_name);
// Replaces the sidecar with the path and a line end; failures are silent.
void write_cached_path(const char* argv0, const char* file_name, const std::filesystem::path& path);

// One filter of the picker: a description and ';'-separated patterns.
struct PickerFilter {
    const char* description;
    const char* patterns;
};
// Asks the user for an existing file. False when cancelled, when no dialog can be shown,
// or in a headless run (which prints how to give the file on the command line instead);
// `hint` names that option. The filter list ends with an entry whose description is null.
bool pick_runtime_file(const char* title, const PickerFilter* filters, std::filesystem::path& out, const char* hint);

// File-system checks where a status error counts as "does not exist".
bool path_exists_quiet(const std::filesystem::path& path);
// The absolute form, or the path itself when that fails.
std::filesystem::path absolute_or_same(const std::filesystem::path& path);
// The canonical form, else the absolute one, else the path itself.
std::filesystem::path canonical_or_absolute(const std::filesystem::path& path);

std::string trim_copy(const std::string& text);
std::string uppercase_ascii(std::string text);

// Whether SDL's video subsystem (already up) reaches a display server: false when it fell
// back to a video driver that shows nothing (offscreen, dummy) without SDL_VIDEODRIVER
// naming it.
bool sdl_video_has_display();
// Says on standard error that a window is needed and no display server answers.
void report_no_display();

// "title: text" on standard error, and a message box unless the run is headless. A
// message no box could show is drawn in the game window instead (a notice over the
// picture, runtime_show_unshown_messages), or, when the run ends before that window
// opens, in a window of its own (runtime_show_unshown_messages_before_exit).
void launcher_warning(const char* title, const char* text);
void launcher_info(const char* title, const char* text);

// How long the game window shows the messages no box could show.
inline constexpr int kUnshownNoticeMs = 30000;
// For bring-up once the game window is up: the messages no box could show go to it as a
// notice, and so does every later one.
void runtime_show_unshown_messages();
// For a windowed run that ends before its game window opened: a window that shows the
// messages no box could show until the player closes it, presses a key or a button, or the
// notice's time is up. Nothing in a headless run, with nothing waiting, or where SDL's
// video driver shows no window.
void runtime_show_unshown_messages_before_exit();

// The platform side of the dialogs: a message box (warning or information; false when it
// could not be shown) and the open-file dialog (true with `out` set when the user chose a
// file). Start-up uses SDL's message box and an installed desktop file chooser; tests
// install their own.
struct RuntimeDialogs {
    bool (*message_box)(bool warning, const char* title, const char* text);
    bool (*open_file)(const char* title, const PickerFilter* filters, std::filesystem::path& out);
};
// Replaces the dialogs and returns the previous ones.
RuntimeDialogs runtime_set_dialogs(const RuntimeDialogs& dialogs);
