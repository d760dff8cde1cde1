// An X server of the test's own (Xvfb) for the tests that open the real launcher window:
// started before the first test, with Mesa's software OpenGL, and ended after the last.
#pragma once

namespace launcher_test {

// True once DISPLAY names the running server.
bool xvfb_ready();

} // namespace launcher_test
