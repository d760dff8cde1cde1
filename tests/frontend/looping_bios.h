// A second BIOS backend for the frontend's tests, linked into a program of its own
// (durezavor_looping): a synthetic 512 KiB image of its own whose reset vector loops for
// ever, so the run goes on (vertical blanks, host frames, a window that shows them) until
// the test ends it.
#pragma once

#include <cstdint>
#include <vector>

namespace frontend_test {

// The image's bytes (the same on every call; not the other synthetic image's).
const std::vector<uint8_t>& looping_bios_image();

} // namespace frontend_test
