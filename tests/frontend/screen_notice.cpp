/*
 * Checks that a notice is visible on the X11 screen by comparing the root window's pixels with the
 * picture the on-screen display makes for the same text. wait_for_notice draws that reference
 * once, then grabs and compares until they agree or time runs out. Both pictures are cut to 24-bit
 * colour, and one with zero width stands for a failed source. Results travel as text: an empty
 * string is a match, anything else says what differed.
 */
#include "tests/frontend/screen_notice.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/host_input/host_osd.h"

namespace frontend_test {

Screen grab_screen()
{
    Screen s;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return s;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    if (XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap)) {
        // The size is set only once an image exists, so a failed grab keeps its default size.
        s.w = attributes.width;
        s.h = attributes.height;
        s.px.resize(size_t(s.w) * size_t(s.h));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                s.px[size_t(y) * size_t(s.w) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return s;
}

Screen notice_reference(const std::string& text)
{
    host_osd_show_notice(text.c_str(), 60000);
    const uint32_t* pixels = nullptr;
    Screen ref;
    if (host_osd_image(&pixels, &ref.w, &ref.h))
        for (size_t i = 0; i < size_t(ref.w) * size_t(ref.h); ++i)
            ref.px.push_back(pixels[i] & 0xFFFFFF);
    return ref;
}

std::string notice_mismatch(const Screen& screen, const Screen& ref)
{
    if (ref.w == 0 || screen.w == 0)
        return "no picture";
    const uint32_t background = OSD_BACKGROUND & 0xFFFFFF;
    // Starts inside out, so the first hit sets all four edges and x1 stays -1 without one.
    int x0 = screen.w, y0 = screen.h, x1 = -1, y1 = -1;
    for (int y = 0; y < screen.h; ++y)
        for (int x = 0; x < screen.w; ++x)
            if (screen.at(x, y) == background) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return "no notice on the screen";
    const int w = x1 + 1 - x0, h = y1 + 1 - y0;
    // The window may enlarge the notice, but only by one whole factor: for a 200 x 50 notice, 400
    // x 100 passes with k = 2, while 400 x 150 fails (2 against 3).
    if (w % ref.w != 0 || h % ref.h != 0 || w / ref.w != h / ref.h)
        return "a box of " + std::to_string(w) + " x " + std::to_string(h) + " for a notice of " +
               std::to_string(ref.w) + " x " + std::to_string(ref.h);
    const int k = w / ref.w;
    int wrong = 0, ink = 0;
    for (int v = 0; v < ref.h; ++v)
        for (int u = 0; u < ref.w; ++u) {
            ink += ref.at(u, v) != background;
            // Samples the middle of each enlarged pixel: with k = 3, u = 4 covers columns 12 to 14
            // and reads 13.
            wrong += screen.at(x0 + u * k + k / 2, y0 + v * k + k / 2) != ref.at(u, v);
        }
    // A reference of plain background would match any rectangle of that colour, so it is refused.
    if (ink == 0)
        return "a notice without text";
    return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels differ";
}

std::string wait_for_notice(const std::string& text, int seconds)
{
    const Screen ref = notice_reference(text);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string mismatch;
    // Compares at least once, even with zero seconds.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        mismatch = notice_mismatch(grab_screen(), ref);
    } while (!mismatch.empty() && std::chrono::steady_clock::now() < deadline);
    return mismatch;
}

} // namespace frontend_test
