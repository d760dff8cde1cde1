// The widescreen engine as the process starts with it, for tests that run the real engine:
// installed in its hooks record as start-up installs it, mode 0 at 4:3, no sites, no gate,
// default screen-size immediates, computed margin, the environment switch read again on
// next use, the native-wide switches off, no diagnostic backdrop selection, and the
// default background layer description.
#pragma once

namespace ws_test {

void reset_engine();

} // namespace ws_test
