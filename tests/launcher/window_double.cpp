/*
 * Routes the launcher's window backend to the WindowDouble made last: the constructor installs the
 * table, its plain functions record calls through a shared pointer, and the destructor removes the
 * table before clearing that pointer.
 */
#include "tests/launcher/window_double.h"

#include "launcher/launcher_model.h"

namespace launcher_test {

namespace {

WindowDouble* s_current = nullptr;

bool open(const char* title, int w, int h)
{
    s_current->calls.push_back("open " + std::string(title) + " " + std::to_string(w) + "x" + std::to_string(h));
    return s_current->open_ok;
}

void set_icon(const char* path)
{
    s_current->calls.push_back("icon " + std::string(path));
}

int run(LauncherModel* model, const LauncherTheme* theme)
{
    s_current->calls.push_back("run");
    s_current->theme = *theme;
    // Without a script the run ends at once with LAUNCH_CLOSED.
    return s_current->script ? s_current->script(model, theme) : LAUNCH_CLOSED;
}

void close()
{
    s_current->calls.push_back("close");
}

const LauncherWindowBackend kBackend = {open, set_icon, run, close};

} // namespace

WindowDouble::WindowDouble()
{
    s_current = this;
    launcher_set_window_backend(&kBackend);
}

WindowDouble::~WindowDouble()
{
    launcher_set_window_backend(nullptr);
    s_current = nullptr;
}

} // namespace launcher_test
