// The configuration layers in their order: game configuration, user settings (and the
// repair of a broken file), the mod-owned rule, the environment.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/runtime_options.h"
#include "frontend/runtime_paths.h"
#include "runtime/machine/code_pages.h"
#include "runtime/config/user_settings.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using frontend_test::read_text;
using frontend_test::write_text;

namespace {

// The fixed [video] table gives the game layer known values, so a test can tell whether a later
// layer changed them or left them alone.
std::string game_text(const char* text_size)
{
    return frontend_test::game_toml(text_size, "",
                                    "\n[video]\ncrt_filter = \"crt\"\nsupersampling = 2\ngeometry_correction = true\n");
}

// Runs the first layer the way a start would: the game.toml is written and parsed, then applied.
// The video and overlay results land in globals, so they outlast the returned Startup and a test
// can read them without it.
Startup load_game(const fs::path& dir, const char* text_size)
{
    Startup s;
    write_text(dir / ".git/HEAD", "x");
    write_text(dir / "game.toml", game_text(text_size));
    s.game_path = dir / "game.toml";
    s.game = DUREzavorV4::load_game_config(s.game_path);
    s.has_game = true;
    // The applied options are printed as they are set; the capture keeps those lines out of the
    // test log.
    testing::internal::CaptureStdout();
    apply_game_config(s);
    testing::internal::GetCapturedStdout();
    return s;
}

} // namespace

TEST(ConfigLayers, HotkeyCodesAreNormalised)
{
    // The table walks the edges of the accepted codes. 0, 1 and 21 are kept, 22 to 99 fall back,
    // 100 to 111 are kept, 112 and 1000 fall back, and 1001 and 1500 are kept. A negative code
    // falls back too.
    struct Case {
        int code, rewind, menu;
    } cases[] = {{0, 0, 0},       {1, 1, 1},       {21, 21, 21},       {22, 1272, 2040}, {50, 1272, 2040},
                 {99, 1272, 2040}, {100, 100, 100}, {105, 105, 105},   {111, 111, 111},  {112, 1272, 2040},
                 {1000, 1272, 2040}, {1001, 1001, 1001}, {1500, 1500, 1500}, {-3, 1272, 2040}};
    // Each code is tried with both defaults, which shows that the fallback is the one the caller
    // passes in: 50 becomes 1272 for rewind but 2040 for the menu.
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_hotkey_code(c.code, kDefaultRewindHotkey), c.rewind) << c.code;
        EXPECT_EQ(normalize_hotkey_code(c.code, kDefaultSaveStateMenuHotkey), c.menu) << c.code;
    }
}

TEST(ConfigLayers, SettingsOverrideTheGameConfiguration)
{
    test_support::TempDir dir;
    Startup s = load_game(dir.path(), "1000");
    // The game layer alone: "crt" is stored as 1, and the supersampling of 2 becomes the scale.
    EXPECT_EQ(g_video_screen, 1);
    EXPECT_EQ(g_video_scale, 2);
    EXPECT_EQ(g_video_geometry_correction, 1);
    // Only crt_filter is named here, so the second layer may change that one value and nothing
    // else; "composite" is stored as 2.
    write_text(dir / "settings.toml", "[video]\ncrt_filter = \"composite\"\n");
    apply_user_settings(s, dir / "settings.toml");
    EXPECT_EQ(g_video_screen, 2);
    EXPECT_EQ(g_video_scale, 2);  // not in the settings: the game's value stays
    EXPECT_EQ(g_lnch_settings_path, (dir / "settings.toml").string());
}

TEST(ConfigLayers, BrokenSettingsAreMovedAsideAndIgnored)
{
    test_support::TempDir dir;
    Startup s;
    // No recording dialogs are installed in this test, so it runs headless and reads the message
    // from stderr. The flag is global and is put back by hand below.
    g_headless = 1;
    const fs::path settings = dir / "settings.toml";
    // The table header lacks its closing bracket, so the whole file fails to parse, including the
    // valid line after it.
    write_text(settings, "[video\ncrt_filter = \"crt\"\n");
    // The backup name is already taken. The newer broken file has to replace the older one, which
    // the text read back below proves.
    write_text(dir / "settings.toml.bad", "an older broken file");
    // "crt" would give 1, so a value still at 0 afterwards shows that nothing was picked up from
    // the broken file.
    g_video_screen = 0;
    testing::internal::CaptureStderr();
    apply_user_settings(s, settings);
    std::string err = testing::internal::GetCapturedStderr();
    g_headless = 0;
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_EQ(read_text(dir / "settings.toml.bad"), "[video\ncrt_filter = \"crt\"\n");
    EXPECT_EQ(g_video_screen, 0);
    EXPECT_EQ(err, "Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it were ignored "
                   "this run (renderer, BIOS/disc paths, everything).\n\nThe broken file was preserved as:\n" +
                       (dir / "settings.toml.bad").string() +
                       "\n\nFix the syntax error and restore the file, or set your options again from the launcher "
                       "(a fresh settings.toml will be written).\n");
}

TEST(ConfigLayers, ASettingsFileThatIsNoTomlTextOrCannotBeReadIsToldApart)
{
    test_support::TempDir dir;
    Startup s;
    g_headless = 1;
    const fs::path settings = dir / "settings.toml";
    const std::string ignored = "so ALL settings in it were ignored this run (renderer, BIOS/disc paths, everything).";

    // Not UTF-8: moved aside like a syntax error, and the box says where the bad byte is.
    write_text(settings, "[video]\ncrt_filter = \"cr\xff\"\n");
    testing::internal::CaptureStderr();
    apply_user_settings(s, settings);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_TRUE(fs::exists(dir / "settings.toml.bad"));
    EXPECT_EQ(err, "Settings file ignored: settings.toml is not UTF-8 text (" + settings.string() +
                       ": not valid UTF-8 at byte offset 24 (line 2); TOML files must be UTF-8), " + ignored +
                       "\n\nThe broken file was preserved as:\n" + (dir / "settings.toml.bad").string() +
                       "\n\nSave the file as UTF-8 and restore it, or set your options again from the launcher (a fresh "
                       "settings.toml will be written).\n");

    // Unreadable (a folder under its name): said so, and left where it is.
    fs::create_directory(settings);
    // The folder could take this name only because the first half of the test moved the broken
    // file away.
    testing::internal::CaptureStderr();
    apply_user_settings(s, settings);
    err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(settings));
    EXPECT_EQ(err, "Settings file ignored: settings.toml could not be read (" + settings.string() +
                       " is not a regular file), " + ignored + "\n\nThe file was left where it is:\n" + settings.string() +
                       "\n\nMake it readable again; its settings are used again from the next start.\n");
    // Each cause has its own wording: a read failure must not send the user looking for a mistake
    // in the text.
    EXPECT_EQ(err.find("syntax error"), std::string::npos) << err;
    g_headless = 0;
}

// Feeds a filled record straight to the settings layer, with no file involved. Each value is
// paired with a has_ flag that marks it as present.
TEST(ConfigLayers, SettingsRules)
{
    Startup s;
    DUREzavorV4::UserSettings u;
    // Renderer 2 asks for Vulkan. The default Startup does not offer it, so the result is 1,
    // OpenGL, together with a printed notice.
    u.has_renderer = true, u.renderer = 2;
    u.has_rewind_pad = true, u.rewind_pad = 50;
    u.has_save_state_menu_pad = true, u.save_state_menu_pad = 105;
    u.has_window_width = true, u.window_width = 1600;
    u.has_bios_path = true, u.bios_path = "/b/from-settings.bin";
    testing::internal::CaptureStdout();
    apply_user_settings_record(s, u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video_renderer, 1);
    EXPECT_EQ(out, "durezavor: settings requested Vulkan, but this game does not offer Vulkan in the launcher; using "
                   "OpenGL.\n");
    // The pad codes go through the same normalisation as above: 50 lies in a gap and becomes the
    // rewind default, while 105 is kept.
    EXPECT_EQ(g_hotkey_pad_rewind, 1272);
    EXPECT_EQ(g_hotkey_pad_save_state_menu, 105);
    // A width from the settings also marks the window size as explicitly chosen.
    EXPECT_TRUE(g_video_win_w_explicit);
    EXPECT_EQ(s.bios_path, "/b/from-settings.bin");
    EXPECT_TRUE(s.bios_given);
    // A BIOS on the command line wins over the settings' one.
    Startup cli;
    cli.bios_path = "/b/cli.bin";
    // The second flag records where the path came from. With it set, the same record that filled
    // the empty path above leaves this one alone.
    cli.bios_given = cli.bios_given_on_command_line = true;
    apply_user_settings_record(cli, u);
    EXPECT_EQ(cli.bios_path, "/b/cli.bin");
}

TEST(ConfigLayers, ModOwnedRuleThenTheEnvironment)
{
    // All the legacy values are switched on first, so that the rule has something to refuse and
    // prints a line for each.
    g_video_aspect_num = 16;
    g_video_aspect_den = 9;
    g_frame_interpolation = 1;
    g_auto_skip_fmv = 1;
    testing::internal::CaptureStdout();
    apply_mod_owned_rule();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "durezavor: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n"
                   "durezavor: Frame interpolation is mod-owned for this title; ignoring the legacy Settings value\n"
                   "durezavor: widescreen is mod-owned on PSX; clamping display aspect 16:9 -> 4:3\n");
    // Cross-multiplied, so that any pair in the ratio 4:3 passes: 4 * 3 equals 3 * 4, while 16:9
    // would give 48 against 36.
    EXPECT_EQ(g_video_aspect_num * 3, g_video_aspect_den * 4);
    EXPECT_EQ(g_frame_interpolation, 0);

    // 60 and 89 are refused and leave the seeded 30; 0, 90 and 120 are taken as they are.
    struct Fps {
        const char* value;
        int expected;
    } cases[] = {{"60", 30}, {"89", 30}, {"0", 0}, {"120", 120}, {"90", 90}};
    for (const Fps& c : cases) {
        // Seeded anew for each value, otherwise a refused one would show the result of the round
        // before.
        g_frame_interpolation_fps = 30;
        setenv("PSX_FRAME_INTERPOLATION_FPS", c.value, 1);
        apply_environment_overrides();
        EXPECT_EQ(g_frame_interpolation_fps, c.expected) << c.value;
    }
    // The environment belongs to the whole process, so each variable is removed before it can
    // reach a later call or test.
    unsetenv("PSX_FRAME_INTERPOLATION_FPS");
    // The rule above has just set interpolation to 0. That the variable turns it on again shows
    // that the environment is the last layer and overrides the rule.
    setenv("PSX_FRAME_INTERPOLATION", "1", 1);
    setenv("PSX_VSYNC", "-1", 1);
    apply_environment_overrides();
    EXPECT_EQ(g_frame_interpolation, 1);
    EXPECT_EQ(g_video_vsync, -1);
    unsetenv("PSX_FRAME_INTERPOLATION");
    unsetenv("PSX_VSYNC");
}

TEST(ConfigLayers, OverlayRegionFloorFollowsTheGameText)
{
    test_support::TempDir dir;
    load_game(dir.path(), "1000");
    // The text is loaded at 0x80010000 and is 0x1000 long, so it ends at 0x80011000; the floor is
    // that end without the segment bits, 0x11000.
    EXPECT_EQ(g_overlay_region_floor, 0x11000u);
    EXPECT_EQ(g_text_image_lo, 0x10000u);
    // A known starting value, different from the 0x11000 just computed, so that an untouched floor
    // can be recognised.
    g_overlay_region_floor = 0x98000;
    test_support::TempDir low;
    Startup s;
    write_text(low / ".git/HEAD", "x");
    std::string text = game_text("100");
    // 25 is the exact length of the replaced text. The template must spell the address this way,
    // or find fails and replace throws. The moved text covers 0xF000 to 0xF100, which ends below
    // 0x10000, and the floor keeps its seeded value.
    text.replace(text.find("load_address = \"80010000\""), 25, "load_address = \"8000F000\"");
    write_text(low / "game.toml", text);
    s.game = DUREzavorV4::load_game_config(low / "game.toml");
    testing::internal::CaptureStdout();
    apply_game_config(s);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_overlay_region_floor, 0x98000u);
    EXPECT_NE(out.find("durezavor: overlay_region_floor = 0x98000 (game text end), text_image_lo = 0x10000\n"),
              std::string::npos)
        << out;
}
