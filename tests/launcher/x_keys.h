// Key presses as the X server delivers them to a window of the test's X server (Xvfb): a
// press, a release some milliseconds later, one key after another, so that the window's
// toolkit sees each key held over frames as it does a player's.
#pragma once

#include <string>
#include <vector>

namespace launcher_test {

// Presses each key (an X key name: "BackSpace", "a", "Return", ...) in the first window whose
// title contains `title_part`; false when no such window is mapped.
bool x_press_keys(const std::string& title_part, const std::vector<std::string>& keys, int hold_ms = 60);

} // namespace launcher_test
