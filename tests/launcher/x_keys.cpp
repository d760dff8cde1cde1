/*
 * Finds a window by part of its title, walking the window tree down from the root, and sends it
 * made-up key events over a display connection of its own. Each call opens and closes that
 * connection, and the result tells whether a window was found, not whether it acted on the keys.
 */
#include "tests/launcher/x_keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace launcher_test {

namespace {

// Depth first, a window before its children; 0 means no match in this subtree.
Window find_window(Display* display, Window w, const std::string& title_part)
{
    char* name = nullptr;
    if (XFetchName(display, w, &name) && name != nullptr) {
        const bool match = std::strstr(name, title_part.c_str()) != nullptr;
        XFree(name);
        if (match)
            return w;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = find_window(display, children[i], title_part);
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

bool x_press_keys(const std::string& title_part, const std::vector<std::string>& keys, int hold_ms)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window window = find_window(display, DefaultRootWindow(display), title_part);
    if (window != 0) {
        for (const std::string& key : keys) {
            for (const int type : {KeyPress, KeyRelease}) {
                XKeyEvent e;
                // Zeroing leaves the modifier state at 0, so each key arrives without Shift or
                // Ctrl.
                std::memset(&e, 0, sizeof e);
                e.type = type;
                e.display = display;
                e.window = window;
                e.root = DefaultRootWindow(display);
                e.time = CurrentTime;
                e.same_screen = True;
                e.keycode = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
                XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                           reinterpret_cast<XEvent*>(&e));
                // Xlib buffers requests, so without the flush the event could sit here during the
                // sleep. The sleep follows press and release alike: at 60 ms a key takes about 120
                // ms.
                XFlush(display);
                std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
            }
        }
    }
    XCloseDisplay(display);
    return window != 0;
}

} // namespace launcher_test
