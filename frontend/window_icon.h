// The icon both the launcher window and the game window carry: durezavor.png beside the
// executable (or in its assets folder, or the development tree's assets folder).
#pragma once

#include <filesystem>
#include <string>

struct SDL_Window;

// The icon path found at the first call (later calls return the same text and ignore
// their argument); empty when there is no icon.
const std::string& psx_window_icon_path(const char* argv0);
// Sets the icon on the window; every failure leaves the default icon, silently.
void psx_apply_window_icon(SDL_Window* window, const char* argv0);

// The first candidate under base that is a regular file: assets/durezavor.png,
// durezavor.png, ../assets/durezavor.png; empty when none is.
std::string window_icon_candidate(const std::filesystem::path& base);
