// What the two pages of the first-run setup wizard share. Internal to the screens.
#pragma once

struct LauncherModel;
struct LauncherTheme;

// A text in a colour, wrapped at wrap_x (the content edge the page started with).
void wizard_wrapped(const float c[4], const char* text, float wrap_x);
// "OK" in the ok colour or "Needed" in the warn colour, aligned with the buttons after it.
void wizard_mark(const LauncherTheme* theme, bool ok);
// The status message (ok colour) and the error message (warn colour) when set.
void wizard_messages(const LauncherModel* model, const LauncherTheme* theme, float wrap_x);
// The host's label for the generate step's button, or null.
const char* wizard_custom_button(const LauncherModel* model);
// The media page; true when a job started and the popup was ended here.
bool draw_setup_media_page(LauncherModel* model, const LauncherTheme* theme, float wrap_x);
void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme* theme);

// How the media page names the console (from the display name, ignoring case).
enum class SetupConsoleKind { Ps1, Gba, Snes, Other };
SetupConsoleKind setup_console_kind(const char* display_name);
