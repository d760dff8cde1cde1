// A setting changed with the settings view's widgets in the real launcher window (Xvfb,
// Mesa, REZ_SCRIPT clicks) lands in settings.toml through the frontend's hand-off, and the
// next start reads it back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/launch_handoff.h"
#include "frontend/launcher_bridge.h"
#include "frontend/runtime_paths.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/config/user_settings.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/synthetic_bios.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/xvfb_display.h"

namespace fs = std::filesystem;

namespace {

// Stands in for one program start: the paths come from the test executable's directory, and
// memcard_dir is set before the settings file is applied. The test calls it twice with the same
// state_dir, so only the settings file differs between the two starts.
Startup start_from(const fs::path& settings, const fs::path& state_dir)
{
    Startup s;
    s.argv0 = (fs::path(exe_dir_from_argv(nullptr)) / "durezavor").string();
    s.memcard_dir = state_dir;
    apply_user_settings(s, settings);
    return s;
}

// Hands back the record through the reference as well as returning the block, because
// copy_back_launcher_settings later needs that same record beside the edited block.
TavrixLauncherCSettings block_for(const Startup& s, DUREzavorV4::UserSettings& record)
{
    record = launcher_settings_record(s);
    TavrixLauncherCSettings b;
    // Zeroed first so that a field fill_launcher_settings leaves alone reads as 0 rather than
    // stack garbage.
    std::memset(&b, 0, sizeof b);
    fill_launcher_settings(s, record, b);
    return b;
}

// Accepts whatever path it is given, so the run does not depend on a real BIOS image.
int usable_bios(const char*, TavrixLauncherCBiosVerify* out)
{
    *out = {};
    out->usable = 1;
    return 1;
}

int good_disc(const char*, TavrixLauncherCDiscVerify* out)
{
    *out = {};
    out->identified = 1;
    out->verdict = 1;
    return 1;
}

class LauncherWindowSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(launcher_test::xvfb_ready());
        setenv("REZ_FORCE_USABLE_BOUNDS", "1600x1200", 1);
        remove_program_files();
        g_tvx_keybinds_path = (scratch / "keybinds.ini").string();
        g_tvx_config_ini_path = (scratch / "config.ini").string();
    }
    void TearDown() override
    {
        remove_program_files();
        // These globals outlive the fixture, so they must not keep pointing into its scratch
        // directory.
        g_tvx_keybinds_path.clear();
        g_tvx_config_ini_path.clear();
    }
    static fs::path program_settings() { return fs::path(exe_dir_from_argv(nullptr)) / "settings.toml"; }
    static void remove_program_files()
    {
        // The error_code overload keeps a failed removal from throwing; the result is ignored.
        std::error_code ec;
        for (const char* name : {"settings.toml", "bios.cfg", "disc.cfg"})
            fs::remove(fs::path(exe_dir_from_argv(nullptr)) / name, ec);
    }

    // Declared before scratch, so it is constructed first and destroyed last, and is held across
    // SetUp and TearDown, which both delete files beside the executable.
    frontend_test::SidecarLock sidecars;
    launcher_test::Scratch scratch;
};

// At 1280 x 1100 the settings view shows Renderer at (251, 248) and the Perspective
// textures box at (274, 500) (the software renderer hides Frame interpolation); PLAY is
// at (1150, 1038).
TEST_F(LauncherWindowSettings, AWidgetChangeLandsInSettingsToml)
{
    frontend_test::BiosRegistry registry{};
    const fs::path state_dir = scratch / "state";
    Startup s = start_from(scratch / "absent.toml", state_dir);
    DUREzavorV4::UserSettings record;
    TavrixLauncherCSettings block = block_for(s, record);
    // Both values start at 0 so that the 1s expected later can only come from the clicks.
    block.renderer = 0;
    block.perspective_texturing = 0;

    TavrixLauncherCGameInfo info;
    std::memset(&info, 0, sizeof info);
    ae_fill_psx_launcher_game_info(&info, "Probe", "(USA)", 2, false, false, false, 1, nullptr, 0);
    info.bios_verify = usable_bios;
    info.disc_verify = good_disc;
    const std::string disc = scratch.file("game.cue", 64);

    // The size step comes first because the click coordinates hold only for that window size.
    // Perspective is clicked before Renderer, while the layout is still the software renderer's.
    setenv("REZ_SCRIPT",
           "size:1280x1100;wait:3;view:settings;wait:5;click:274,500;wait:3;click:251,248;wait:3;"
           "click:1150,1038;wait:3",
           1);
    char out[1024] = {};
    const int r = tavrix_launcher_run_window("Probe - Launcher", &block, &info, nullptr, disc.c_str(), out, sizeof out);
    // Cleared before the assertion, which may return early, so the script cannot leak into a later
    // window in this process.
    unsetenv("REZ_SCRIPT");
    ASSERT_EQ(r, TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(block.perspective_texturing, 1);
    EXPECT_EQ(block.renderer, 1);

    copy_back_launcher_settings(s, record, block, out);
    const std::string text = launcher_test::slurp(program_settings());
    EXPECT_NE(text.find("perspective_texturing = true"), std::string::npos) << text;
    // Shows the key was written, so the next check cannot pass merely because renderer is missing.
    EXPECT_NE(text.find("renderer"), std::string::npos) << text;
    EXPECT_EQ(text.find("renderer          = \"software\""), std::string::npos) << text;

    // A fresh Startup and record carry nothing over in memory; the 1s below have to come from the
    // file.
    Startup next = start_from(program_settings(), state_dir);
    DUREzavorV4::UserSettings next_record;
    const TavrixLauncherCSettings back = block_for(next, next_record);
    EXPECT_EQ(back.perspective_texturing, 1);
    EXPECT_EQ(back.renderer, 1);
}

} // namespace
