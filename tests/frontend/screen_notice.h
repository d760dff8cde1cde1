// The game window's notices as the test's X server (Xvfb) shows them: the server's whole
// screen, the notice the program should draw for a text (drawn by the test's own copy of
// the on-screen display, with the same font), and the comparison of the two.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend_test {

// The X server's whole screen, as 0xRRGGBB pixels.
struct Screen {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Screen grab_screen();
// The notice the program should draw for the text: 0xRRGGBB pixels.
Screen notice_reference(const std::string& text);
// Where the notice stands on the screen: the box of its background colour, which nothing
// else on a black game picture has, at a whole scale of the reference; then every pixel of
// the reference, at that scale, the same on the screen. Empty when all agree, else what
// did not.
std::string notice_mismatch(const Screen& screen, const Screen& ref);
// Grabs the screen until the notice for the text shows (empty), or the time is up (what
// the last grab showed).
std::string wait_for_notice(const std::string& text, int seconds);

} // namespace frontend_test
