// A stand-in for the launcher window: the C entry opens it, the test's script plays the
// screens' part on the model, and every call is recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_window.h"

namespace launcher_test {

struct WindowDouble {
    bool open_ok = true;
    std::function<int(LauncherModel*, const LauncherTheme*)> script;
    std::vector<std::string> calls; // "open <title> <w>x<h>", "icon <path>", "run", "close"
    LauncherTheme theme{};

    WindowDouble();
    ~WindowDouble();
};

} // namespace launcher_test
