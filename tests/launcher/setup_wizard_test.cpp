// How the setup wizard's media page names the console: a case-insensitive search of the
// display name, PlayStation first.
#include <gtest/gtest.h>

#include "launcher/launcher_setup_wizard.h"

namespace {

TEST(LauncherSetupWizard, TheConsoleIsFoundAnywhereInItsNameIgnoringCase)
{
    const struct {
        const char* name;
        SetupConsoleKind kind;
    } cases[] = {
        {"PLAYSTATION", SetupConsoleKind::Ps1},
        {"Sony PlayStation (NTSC-U)", SetupConsoleKind::Ps1},
        {"my psx box", SetupConsoleKind::Ps1},
        {"PS1", SetupConsoleKind::Ps1},
        {"psone", SetupConsoleKind::Other}, // the digit of "ps1" counts
        {"Game Boy Advance SP", SetupConsoleKind::Gba},
        {"gba", SetupConsoleKind::Gba},
        {"Super Nintendo", SetupConsoleKind::Snes},
        {"SNES Mini", SetupConsoleKind::Snes},
        {"Game Boy", SetupConsoleKind::Other},
        {"", SetupConsoleKind::Other},
        {nullptr, SetupConsoleKind::Other},
        {"PlayStation on a GBA", SetupConsoleKind::Ps1}, // PlayStation is tried first
    };
    for (const auto& c : cases)
        EXPECT_EQ(setup_console_kind(c.name), c.kind) << (c.name ? c.name : "(null)");
}

} // namespace
