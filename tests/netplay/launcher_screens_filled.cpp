// Linked into the programs that draw the launcher with a netplay service: the launcher's
// record of the netplay screens is filled before any test runs, as the program's start-up
// fills it.
#include "netplay/launcher_netplay_ops.h"

namespace {

[[maybe_unused]] const bool s_filled = [] {
    netplay_install_launcher_screens();
    return true;
}();

} // namespace
