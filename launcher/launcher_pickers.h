// The launcher's native file choices: open, save and folder dialogs shown by zenity or
// kdialog when one is installed (started from an argument vector, never a shell), with
// the check that a chosen file matches the picker's filter; and web links opened in the
// user's browser. All results are copied into the caller's buffer, cut to size - 1.
// A dialog is given up on when the program is asked to end (Ctrl+C, SIGTERM), as if the
// user had cancelled it.
#pragma once

#include <cstddef>
#include <string>

// 1 when a native dialog program is on PATH.
int launcher_native_file_picker_available();
int launcher_pick_rom(char* out, size_t size);
bool launcher_pick_folder(const char* title, char* out, size_t size);
int launcher_pick_file(const char* title, const char* const* patterns, int pattern_count, const char* filter_label,
                       char* out, size_t size);
// -1 when no buffer was given or no native dialog can be shown: none is installed, or it
// could not start or failed (the caller falls back to its own browser); 0 cancelled or
// refused; 1 picked and accepted.
int launcher_try_pick_file(const char* title, const char* const* patterns, int pattern_count,
                           const char* filter_label, char* out, size_t size);
int launcher_pick_save_file(const char* title, const char* const* patterns, int pattern_count,
                            const char* filter_label, char* out, size_t size);
// Why the last pick of the forms above (all but launcher_try_pick_file) showed no dialog:
// no dialog program is installed, or it could not start or failed. Empty once a dialog was
// shown, whether a file was picked or not.
const char* launcher_picker_failure();
// The path a dialog program chose, from its joined output: the last line that is an
// absolute path (the program prints it as it closes; its toolkit's notes come before it
// on the same pipe). Empty when there is none.
std::string launcher_dialog_output_path(const std::string& output);
// Whether a chosen file passes the patterns ("*" and "*.*" take any file; "*.ext" one whose
// extension equals ext ignoring ASCII case).
bool launcher_file_matches_patterns(const char* path, const char* const* patterns, int pattern_count);
// Opens an http:// or https:// address in the browser (xdg-open, one argument); anything
// else is refused. True when the opener was started.
bool launcher_open_url(const char* url);
