// settings.toml: the lenient reader, the writer's exact text and its round trip, the
// game.toml boolean write-back, and the shared pad-mode and aspect readers.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/config/user_settings.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using DUREzavorV4::UserSettings;
using test_support::TempDir;

namespace {

// Reads the file as raw bytes, so the tests can compare a saved file exactly, down to its blanks,
// line feeds and bytes outside ASCII.
std::string slurp(const fs::path& path)
{
    auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every call in a test writes the same settings.toml in that test's folder, replacing the text of
// the call before, and hands back the loaded settings by value. The length comes from the string,
// so a raw byte such as 0xFF reaches the loader unchanged.
UserSettings read_text(const TempDir& dir, const std::string& text)
{
    const fs::path path = dir / "settings.toml";
    test_support::write_file(path, text.data(), text.size());
    return DUREzavorV4::load_user_settings(path);
}

TEST(UserSettings, MissingOrBrokenFilesGiveTheDefaults)
{
    TempDir dir;
    const UserSettings defaults;
    // An empty path and a path with no file behind it are ordinary first-run states: the result
    // equals a fresh UserSettings, failure members included.
    EXPECT_EQ(DUREzavorV4::load_user_settings(""), defaults);
    EXPECT_EQ(DUREzavorV4::load_user_settings(dir / "absent.toml"), defaults);

    // The renderer line is valid and comes before the doubled equals sign, so a reader that
    // applied keys as it went would leave has_renderer set here.
    UserSettings broken = read_text(dir, "[video]\nrenderer = \"software\"\nsupersampling = = 2\n");
    EXPECT_TRUE(broken.parse_failed);
    EXPECT_EQ(broken.failure, UserSettings::Failure::syntax);
    EXPECT_NE(broken.failure_detail.find("settings.toml"), std::string::npos) << broken.failure_detail;
    // Only the three failure members are put back to their defaults. Whatever still differs in the
    // comparison below must then be a setting taken from the broken file.
    broken.parse_failed = false;
    broken.failure = UserSettings::Failure::none;
    broken.failure_detail.clear();
    EXPECT_EQ(broken, defaults) << "even the well-formed keys are not applied";

    // A folder where the file should be, and text the parser cannot safely take, are
    // files that do not parse; what kind of failure it was is told apart.
    fs::create_directory(dir / "folder.toml");
    // The loads run while the array is being filled, in the order written, so the two read_text
    // calls can share one file name. In the last text the byte 0xFF follows the five bytes of x =
    // " and is therefore at offset 5, counted from 0.
    const struct {
        UserSettings read;
        UserSettings::Failure failure;
        const char* detail;
    } cases[] = {
        {DUREzavorV4::load_user_settings(dir / "folder.toml"), UserSettings::Failure::unreadable, "is not a regular file"},
        {read_text(dir, "x = " + std::string(5000, '[')), UserSettings::Failure::syntax, "nested deeper than"},
        {read_text(dir, "x = \"\xff\"\n"), UserSettings::Failure::not_utf8, "not valid UTF-8 at byte offset 5 (line 1)"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.read.parse_failed) << c.detail;
        EXPECT_EQ(c.read.failure, c.failure) << c.detail;
        EXPECT_NE(c.read.failure_detail.find(c.detail), std::string::npos) << c.read.failure_detail;
    }

    // A top-level name that is not a table is ignored like a missing table.
    const UserSettings odd = read_text(dir, "video = 5\n[audio]\nfrequency = 48000\n");
    // A wrong type for a whole section is not a syntax error: video = 5 costs only the video
    // settings, and the [audio] table after it is still read.
    EXPECT_FALSE(odd.parse_failed);
    EXPECT_FALSE(odd.has_renderer);
    EXPECT_EQ(odd.frequency, 48000);
}

// The lenient rules: each case is one key; `set` says whether its flag ends up set, and
// `check` tests the stored value.
TEST(UserSettings, LenientRulesKeepOrDropEachKey)
{
    TempDir dir;
    // Out of range, a key is either dropped or pulled to a limit, depending on the key:
    // window_width 639 leaves 1280, but scanline_strength 2.5 becomes 1.0. Rewind depth goes to
    // the nearest step and a tie goes down, so 75 gives 50 and 76 gives 100; likewise interval 6,
    // midway between 4 and 8, gives 4. The scanline strength must be written as a float, so a
    // plain 1 is dropped.
    struct Case {
        // The ten-digit values catch a 64-bit TOML integer being cut to 32 bits before its range
        // check. 4294968576 is 2^32 + 1280 and would pass as width 1280; 4294967297 is 2^32 + 1
        // and would turn fullscreen into 1 where 0 is expected; 4294967346 is 2^32 + 50 and must
        // give the largest rewind depth, 200, not 50.
        const char* toml;
        // A pointer to the has_ member, so that one loop can test a different flag for each row.
        bool UserSettings::*flag;
        bool set;
        // Left null where the flag alone settles the case. Some rows with a dropped key still have
        // a check, to show that the default stayed: aspect_ratio "5:4" leaves 4:3, and timing mode
        // "fast" leaves "stock".
        std::function<bool(const UserSettings&)> check;
    } cases[] = {
        {"[video]\nwindow_width = 639", &UserSettings::has_window_width, false, [](auto& s) { return s.window_width == 1280; }},
        {"[video]\nwindow_width = 3841", &UserSettings::has_window_width, false, nullptr},
        {"[video]\nwindow_width = 640", &UserSettings::has_window_width, true, [](auto& s) { return s.window_width == 640; }},
        {"[video]\nwindow_width = 3840", &UserSettings::has_window_width, true, [](auto& s) { return s.window_width == 3840; }},
        {"[video]\nwindow_width = 4294968576", &UserSettings::has_window_width, false, nullptr},
        {"[video]\nsupersampling = 0", &UserSettings::has_supersampling, false, nullptr},
        {"[video]\nsupersampling = \"2\"", &UserSettings::has_supersampling, false, nullptr},
        {"[video]\nrenderer = \"OpenGL\"", &UserSettings::has_renderer, false, nullptr},
        {"[video]\nrenderer = \"software\"", &UserSettings::has_renderer, true, [](auto& s) { return s.renderer == 0; }},
        {"[video]\nscanline_strength = 2.5", &UserSettings::has_scanline_strength, true,
         [](auto& s) { return s.scanline_strength == 1.0; }},
        {"[video]\nscanline_strength = -0.1", &UserSettings::has_scanline_strength, true,
         [](auto& s) { return s.scanline_strength == 0.0; }},
        {"[video]\nscanline_strength = 1", &UserSettings::has_scanline_strength, false, nullptr},
        {"[video]\nscanline_strength = nan", &UserSettings::has_scanline_strength, false, nullptr},
        {"[video]\nfullscreen = true", &UserSettings::has_fullscreen, true, [](auto& s) { return s.fullscreen == 1; }},
        {"[video]\nfullscreen = 2", &UserSettings::has_fullscreen, true, [](auto& s) { return s.fullscreen == 2; }},
        {"[video]\nfullscreen = 7", &UserSettings::has_fullscreen, true, [](auto& s) { return s.fullscreen == 0; }},
        {"[video]\nfullscreen = -1", &UserSettings::has_fullscreen, true, [](auto& s) { return s.fullscreen == 0; }},
        {"[video]\nfullscreen = 4294967297", &UserSettings::has_fullscreen, true, [](auto& s) { return s.fullscreen == 0; }},
        {"[video]\nvsync = \"VSync\"", &UserSettings::has_vsync, false, nullptr},
        {"[video]\nvsync = \"vsync\"", &UserSettings::has_vsync, true, [](auto& s) { return s.vsync == 1; }},
        {"[video]\nvsync = \"immediate\"", &UserSettings::has_vsync, true, [](auto& s) { return s.vsync == 0; }},
        {"[video]\nframe_interpolation_fps = 60", &UserSettings::has_frame_interpolation_fps, false, nullptr},
        {"[video]\nframe_interpolation_fps = 4294967386", &UserSettings::has_frame_interpolation_fps, false, nullptr},
        {"[video]\nframe_interpolation_fps = 120", &UserSettings::has_frame_interpolation_fps, true,
         [](auto& s) { return s.frame_interpolation_fps == 120; }},
        {"[video]\nframe_interpolation_fps = 0", &UserSettings::has_frame_interpolation_fps, true, nullptr},
        {"[video]\naspect_ratio = \"21:9\"", &UserSettings::has_aspect_ratio, true,
         [](auto& s) { return s.aspect_num == 21 && s.aspect_den == 9; }},
        {"[video]\naspect_ratio = \"5:4\"", &UserSettings::has_aspect_ratio, false,
         [](auto& s) { return s.aspect_num == 4 && s.aspect_den == 3; }},
        {"[video]\nrewind_depth = 75", &UserSettings::has_rewind_depth, true, [](auto& s) { return s.rewind_depth == 50; }},
        {"[video]\nrewind_depth = 76", &UserSettings::has_rewind_depth, true, [](auto& s) { return s.rewind_depth == 100; }},
        {"[video]\nrewind_depth = 175", &UserSettings::has_rewind_depth, true, [](auto& s) { return s.rewind_depth == 150; }},
        {"[video]\nrewind_depth = 1000", &UserSettings::has_rewind_depth, true, [](auto& s) { return s.rewind_depth == 200; }},
        {"[video]\nrewind_depth = -5", &UserSettings::has_rewind_depth, true, [](auto& s) { return s.rewind_depth == 50; }},
        {"[video]\nrewind_depth = 4294967346", &UserSettings::has_rewind_depth, true,
         [](auto& s) { return s.rewind_depth == 200; }},
        {"[video]\nrewind_interval = 2", &UserSettings::has_rewind_interval, true, [](auto& s) { return s.rewind_interval == 1; }},
        {"[video]\nrewind_interval = 3", &UserSettings::has_rewind_interval, true, [](auto& s) { return s.rewind_interval == 4; }},
        {"[video]\nrewind_interval = 6", &UserSettings::has_rewind_interval, true, [](auto& s) { return s.rewind_interval == 4; }},
        {"[video]\nrewind_interval = 7", &UserSettings::has_rewind_interval, true, [](auto& s) { return s.rewind_interval == 8; }},
        {"[video]\nrewind_interval = 10", &UserSettings::has_rewind_interval, true, [](auto& s) { return s.rewind_interval == 8; }},
        {"[video]\nrewind_interval = 14", &UserSettings::has_rewind_interval, true, [](auto& s) { return s.rewind_interval == 15; }},
        {"[audio]\nfrequency = 22050", &UserSettings::has_frequency, false, nullptr},
        {"[audio]\nfrequency = 32040", &UserSettings::has_frequency, true, [](auto& s) { return s.frequency == 32040; }},
        {"[hotkeys]\nrewind_pad = 2098152", &UserSettings::has_rewind_pad, false, nullptr},
        {"[hotkeys]\nrewind_pad = 2098151", &UserSettings::has_rewind_pad, true, nullptr},
        {"[hotkeys]\nsave_state_menu_pad = -1", &UserSettings::has_save_state_menu_pad, false, nullptr},
        {"[netplay]\nplayer_name = \"\"", &UserSettings::has_player_name, false, nullptr},
        {"[bios]\npath = \"bios/SCPH1001.BIN\"", &UserSettings::has_bios_path, true,
         [](auto& s) { return s.bios_path == "bios/SCPH1001.BIN"; }},
        {"[disc]\nselected = -3", &UserSettings::has_disc_selected, true, [](auto& s) { return s.disc_selected == 1; }},
        {"[disc]\nselected = 4294967298", &UserSettings::has_disc_selected, false, nullptr},
        {"[muvelin_timing]\nmode = \"Medium\"", &UserSettings::has_timing_mode, true,
         [](auto& s) { return s.timing_mode == "medium"; }},
        {"[muvelin_timing]\nmode = \"fast\"", &UserSettings::has_timing_mode, false,
         [](auto& s) { return s.timing_mode == "stock"; }},
        {"[muvelin_timing]\nextra_late = 61", &UserSettings::has_extra_late, false, nullptr},
        {"[localization]\nlanguage = \"\"", &UserSettings::has_language, false, nullptr},
        {"[controller]\nmultitap = 1", &UserSettings::has_multitap, false, nullptr},
    };
    for (const Case& c : cases) {
        // The std::string operand makes this a concatenation; two plain character pointers could
        // not be added. It also ends each one-key file with a line feed.
        const UserSettings s = read_text(dir, c.toml + std::string("\n"));
        // A dropped value is never a parse failure, so this holds for every row, whatever its flag
        // should be.
        EXPECT_FALSE(s.parse_failed) << c.toml;
        EXPECT_EQ(s.*c.flag, c.set) << c.toml;
        // Calling an empty std::function throws, so rows with a null check must be passed over.
        if (c.check) {
            EXPECT_TRUE(c.check(s)) << c.toml;
        }
    }
}

TEST(UserSettings, PlayersAndTheSharedDeadzone)
{
    TempDir dir;
    // Player 1 has no mode key, player 2 has both the old analog key and a mode, player 4 has a
    // word that is no mode, and player 5 has the analog key alone. Each of these takes a different
    // path to the mode values checked below.
    UserSettings s = read_text(dir, R"([controller]
deadzone = 5000
p2_deadzone = 100
p2_analog = false
p2_mode = "analog"
p3_mode = "Hybrid"
p4_mode = "joystick"
p5_analog = false
p1_device = "pad:1"
p2_device = ""
)");
    // The shared 5000 fills every player without a key of their own, and player 2 keeps 100. The
    // filled-in players have their flags set too, just as if each had its own line.
    EXPECT_EQ(s.pad_deadzone, (std::array<int32_t, 5>{5000, 100, 5000, 5000, 5000}));
    EXPECT_EQ(s.has_pad_deadzone, (std::array<bool, 5>{true, true, true, true, true}));
    // For player 2 the mode "analog" wins over p2_analog = false, giving 1. Player 5 has only the
    // analog key, and false there means digital, 2. Hybrid reads as 1.
    EXPECT_EQ(s.pad_mode, (std::array<int32_t, 5>{1, 1, 1, 1, 2}));
    // Player 4's unknown word still sets the flag, with the value falling back to 1; only player
    // 1, with no key at all, stays unset.
    EXPECT_EQ(s.has_pad_mode, (std::array<bool, 5>{false, true, true, true, true}));
    EXPECT_EQ(s.device[0], "pad:1");
    EXPECT_TRUE(s.has_device[0]);
    // An empty device name counts as no choice, so the flag stays clear and the default "none"
    // remains.
    EXPECT_FALSE(s.has_device[1]);
    EXPECT_EQ(s.device[1], "none");

    // Saving writes the shared line with its own value.
    ASSERT_TRUE(DUREzavorV4::save_user_settings(dir / "out.toml", s));
    const std::string text = slurp(dir / "out.toml");
    // The leading line feed matters: without it the search could also match the tail of a line
    // such as p2_deadzone. The two blanks before the equals sign are the writer's column
    // alignment.
    EXPECT_NE(text.find("\ndeadzone  = 5000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\np2_deadzone = 100\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("_analog"), std::string::npos) << "analog keys are never written";

    // A player's own dead zone is not a shared one: saving writes only what was read or
    // set, so the next load gives the other players nothing they did not have.
    UserSettings only_p1;
    // Only the per-player flag is set here; has_deadzone stays false, and that is what must keep
    // the shared line out of the file.
    only_p1.has_pad_deadzone[0] = true;
    only_p1.pad_deadzone[0] = 4000;
    ASSERT_TRUE(DUREzavorV4::save_user_settings(dir / "p1.toml", only_p1));
    const std::string p1_text = slurp(dir / "p1.toml");
    EXPECT_NE(p1_text.find("[controller]\np1_deadzone = 4000\n"), std::string::npos) << p1_text;
    EXPECT_EQ(p1_text.find("\ndeadzone"), std::string::npos) << p1_text;
}

// The dead zones read from a file come back the same after a save and a new load.
TEST(UserSettings, DeadzonesSurviveASaveAndALoad)
{
    // The files cover a player's own key alone, a shared key with an own key on either side of it,
    // and a shared 0. The 0 matters because a present zero must not be mistaken for a missing key.
    const char* const files[] = {
        "[controller]\np1_deadzone = 4000\n",
        "[controller]\np2_deadzone = 100\n",
        "[controller]\np1_deadzone = 100\ndeadzone = 5000\n",
        "[controller]\ndeadzone = 5000\np3_deadzone = 7\n",
        "[controller]\ndeadzone = 0\n",
    };
    for (const char* file : files) {
        // The comparisons below do not say which text they belong to, so the trace adds the file's
        // text to any failure message.
        SCOPED_TRACE(file);
        // A new folder for each text, so again.toml can never be one left by the previous round.
        TempDir dir;
        const UserSettings first = read_text(dir, file);
        ASSERT_TRUE(DUREzavorV4::save_user_settings(dir / "again.toml", first));
        const UserSettings again = DUREzavorV4::load_user_settings(dir / "again.toml");
        // Both the per-player values and the shared one are compared, with their flags. Equal
        // values alone would not show a shared line being turned into five separate ones, or the
        // other way round.
        EXPECT_EQ(again.pad_deadzone, first.pad_deadzone);
        EXPECT_EQ(again.has_pad_deadzone, first.has_pad_deadzone);
        EXPECT_EQ(again.deadzone, first.deadzone);
        EXPECT_EQ(again.has_deadzone, first.has_deadzone);
    }
}

TEST(UserSettings, WriterDefaultText)
{
    TempDir dir;
    // Neither nested nor dir exists yet, so the save has to create the missing folders itself.
    ASSERT_TRUE(DUREzavorV4::save_user_settings(dir / "nested" / "dir" / "settings.toml", UserSettings{}));
    // With no flag set no key is written, yet the [video] and [audio] headers still appear. The
    // other sections are left out altogether.
    EXPECT_EQ(slurp(dir / "nested" / "dir" / "settings.toml"),
              "# psxtavrix user settings - written by the launcher. Safe to hand-edit.\n"
              "# Overrides the bundled game.toml; the command line overrides this file.\n"
              "\n"
              "[video]\n"
              "\n"
              "[audio]\n");
}

// Gives every setting a value that the reader stores unchanged. A rewind depth of 140, say, would
// be moved to a step on loading, and the round trip would fail for no fault of the writer. A
// setting added to UserSettings needs a line here as well: left unset, it would compare equal on
// both sides without being tested.
UserSettings everything_set()
{
    UserSettings s;
    s.has_renderer = true, s.renderer = 0;
    s.has_supersampling = true, s.supersampling = 3;
    s.has_window_width = true, s.window_width = 1920;
    s.has_antialiasing = true, s.antialiasing = false;
    s.has_texture_filtering = true, s.texture_filtering = 1;
    s.has_fmv_filter = true, s.fmv_filter = 2;
    s.has_geometry_correction = true, s.geometry_correction = true;
    s.has_perspective_texturing = true, s.perspective_texturing = true;
    s.has_crt_filter = true, s.crt_filter = 2;
    s.has_scanlines = true, s.scanlines = true;
    // A whole number on purpose: the writer must print it as 1.0, because the reader drops an
    // integer 1 for this key.
    s.has_scanline_strength = true, s.scanline_strength = 1.0;
    s.has_auto_skip_fmv = true, s.auto_skip_fmv = true;
    s.has_fast_boot = true, s.fast_boot = true;
    s.has_bios_hle = true, s.bios_hle = true;
    s.has_fullscreen = true, s.fullscreen = 2;
    s.has_low_latency_input = true, s.low_latency_input = false;
    s.has_vsync = true, s.vsync = -1;
    s.has_frame_interpolation = true, s.frame_interpolation = true;
    s.has_frame_interpolation_fps = true, s.frame_interpolation_fps = 144;
    s.has_aspect_ratio = true, s.aspect_num = 16, s.aspect_den = 9;
    s.has_adaptive_view = true, s.adaptive_view = true;
    s.has_rewind = true, s.rewind = true;
    s.has_rewind_depth = true, s.rewind_depth = 150;
    s.has_rewind_interval = true, s.rewind_interval = 8;
    // This 0 and the 2098151 on the next line are the two ends of the accepted range for pad
    // hotkeys; -1 and 2098152 are dropped on loading.
    s.has_rewind_pad = true, s.rewind_pad = 0;
    s.has_save_state_menu_pad = true, s.save_state_menu_pad = 2098151;
    s.has_spu_hq = true, s.spu_hq = true;
    s.has_frequency = true, s.frequency = 48000;
    s.has_skip_launcher = true, s.skip_launcher = true;
    // Holds what a TOML basic string must escape: quotes, a backslash, a tab and the control byte
    // 0x01. The two-byte é at the end is valid UTF-8 and has to be written as it is.
    s.has_player_name = true, s.player_name = "Ann \"the\" \\ player\t\x01 \xc3\xa9";
    s.has_lobby_url = true, s.lobby_url = "lobby.example:7000";
    s.has_bios_path = true, s.bios_path = "bios/SCPH1001.BIN";
    s.has_disc_path = true, s.disc_path = "/games/disc \"1\".cue";
    s.has_disc_selected = true, s.disc_selected = 2;
    s.has_memcard_dir = true, s.memcard_dir = "cards";
    s.has_card1 = true, s.card1 = "cards/a.mcd";
    s.has_card2 = true, s.card2 = "cards/b.mcd";
    s.has_enable1 = true, s.enable1 = false;
    s.has_enable2 = true, s.enable2 = true;
    for (int p = 0; p < 5; ++p) {
        s.has_device[p] = true, s.device[p] = "pad:" + std::to_string(p);
        // Players 1, 3 and 5 get analog (1), players 2 and 4 digital (2), so a mix-up between
        // neighbouring players would show.
        s.has_pad_mode[p] = true, s.pad_mode[p] = p % 2 ? 2 : 1;
        // Gives 0, 1000, 2000, 3000 and 4000, a different value for each player. Player 1's 0 is
        // also the shared value set after the loop.
        s.has_pad_deadzone[p] = true, s.pad_deadzone[p] = 1000 * p;
    }
    s.has_deadzone = true, s.deadzone = 0;   // equal to player 1's: the file holds one value for both
    s.has_multitap = true, s.multitap = false;
    s.has_multitap_analog = true, s.multitap_analog = false;
    s.has_language = true, s.language = "ja";
    s.has_timing_mode = true, s.timing_mode = "permissive";
    s.has_extra_early = true, s.extra_early = 60;
    s.has_extra_late = true, s.extra_late = 1;
    return s;
}

TEST(UserSettings, RoundTripOfEveryMember)
{
    TempDir dir;
    const UserSettings written = everything_set();
    ASSERT_TRUE(DUREzavorV4::save_user_settings(dir / "settings.toml", written));
    // The text is kept so that a failed comparison can print the file that was actually written.
    const std::string text = slurp(dir / "settings.toml");
    const UserSettings read = DUREzavorV4::load_user_settings(dir / "settings.toml");
    EXPECT_FALSE(read.parse_failed) << text;
    EXPECT_EQ(read, written) << text;

    // Lines whose form the writer fixes.
    for (const char* line : {"\nrenderer          = \"software\"\n", "\nscanline_strength = 1.0\n",
                             "\nvsync             = \"adaptive\"\n", "\naspect_ratio      = \"16:9\"\n",
                             "\ngeometry_correction   = true\n", "\ndir     = \"cards\"\n", "\np2_mode   = \"digital\"\n",
                             "\nmultitap  = false\n", "\nplayer_name = \"Ann \\\"the\\\" \\\\ player\\t\\u0001 \xc3\xa9\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing " << line << " in\n" << text;
    EXPECT_EQ(text.find("turbo_loads"), std::string::npos);

    // A strength of 0.25 keeps its digits; vsync 1 is written "on" and reads back as 1.
    UserSettings small;
    // 0.25 is exact in binary, so the loaded value can be compared for equality without a rounding
    // margin.
    small.has_scanline_strength = true, small.scanline_strength = 0.25;
    small.has_vsync = true, small.vsync = 1;
    ASSERT_TRUE(DUREzavorV4::save_user_settings(dir / "small.toml", small));
    EXPECT_NE(slurp(dir / "small.toml").find("scanline_strength = 0.25\n"), std::string::npos);
    EXPECT_EQ(DUREzavorV4::load_user_settings(dir / "small.toml"), small);
}

TEST(UserSettings, TextTomlCannotHoldIsLeftOutNotCorrupted)
{
    TempDir dir;
    UserSettings s;
    s.has_language = true, s.language = "en";
    // The byte 0xFF occurs nowhere in valid UTF-8, and TOML text must be UTF-8, so this name has
    // no form in which it could be saved.
    s.has_player_name = true, s.player_name = "bad \xff byte";
    testing::internal::CaptureStderr();
    // The save still counts as a success: the one value is left out with a report on stderr, and
    // the other settings are written.
    ASSERT_TRUE(DUREzavorV4::save_user_settings(dir / "settings.toml", s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "durezavor: settings.toml: player_name is not valid UTF-8 text and is not saved\n");
    const UserSettings read = DUREzavorV4::load_user_settings(dir / "settings.toml");
    EXPECT_FALSE(read.parse_failed) << "the rest of the file still reads";
    EXPECT_EQ(read.language, "en");
    EXPECT_FALSE(read.has_player_name);
}

TEST(UserSettings, AFailedSaveKeepsTheOldFile)
{
    TempDir dir;
    // A folder at the target path makes the save fail for root too, which a permission bit would
    // not do.
    fs::create_directory(dir / "settings.toml");   // cannot be replaced by a file
    UserSettings s;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DUREzavorV4::save_user_settings(dir / "settings.toml", s));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("settings.toml not saved"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir / "settings.toml"));
}

// A settings.toml that is there but cannot be read was reported at start-up as left where it
// is, its settings coming back once it is readable: the save after the launcher must not
// replace it. Root reads any file, so as root the save runs in a child as an unprivileged user.
TEST(UserSettings, AnUnreadableFileIsNotReplacedBySaving)
{
    TempDir dir;
    const fs::path file = dir / "settings.toml";
    const std::string text = "[video]\nrenderer = \"software\"\n";
    test_support::write_file(file, text.data(), text.size());
    // Write permission without read permission: the file could be overwritten, but its content
    // cannot be looked at first.
    ASSERT_EQ(chmod(file.c_str(), 0200), 0);
    // The child user must be able to create and replace files in this folder. Otherwise the save
    // could fail because of the folder, and the test would pass without showing anything about the
    // unreadable file.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);

    UserSettings s;
    s.has_renderer = true;
    s.renderer = 1;
    // An ordinary user is bound by the mode bits already, so the save can run in this process and
    // its message can be checked as well.
    if (geteuid() != 0) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(DUREzavorV4::save_user_settings(file, s));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read, so it is left as it is"),
                  std::string::npos);
    } else {
        // The player's own file: writable by its owner, not readable.
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        // Giving up root cannot be undone within a process, so it happens in a child and the
        // remaining tests keep their rights.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to change first: once the user id is given up, the process no longer
            // has the right to change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            // A failed expectation in the child would not reach the parent's test result, so the
            // outcome travels as the exit status, with 0 for the expected refusal. _exit also
            // skips the exit handlers and output buffers copied from the parent, which would
            // otherwise run or be printed twice.
            _exit(DUREzavorV4::save_user_settings(file, s) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WEXITSTATUS has a meaning only after a normal exit; a child ended by a signal stops the
        // test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save replaced the file; 2: no unprivileged user";
    }
    // Read permission has to come back before slurp, or an ordinary user could not check that the
    // text is unchanged.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(slurp(file), text);
}

// A run killed while saving (the first save, so there is no settings.toml yet) leaves its
// temporary file; the next start removes it.
TEST(UserSettings, LoadingRemovesTheTemporaryFileOfAKilledSave)
{
    TempDir dir;
    // The name carries a process id, taken here from a process that no longer runs, as it would be
    // after a kill.
    const fs::path leftover = dir / ("settings.toml.tmp." + std::to_string(test_support::dead_pid()) + ".0");
    // 8 is the length of the text with its line feed.
    test_support::write_file(leftover, "[video]\n", 8);
    // settings.toml itself does not exist, so the clean-up has to happen even when there is
    // nothing to load.
    const UserSettings s = DUREzavorV4::load_user_settings(dir / "settings.toml");
    EXPECT_FALSE(s.parse_failed);
    EXPECT_FALSE(fs::exists(leftover));
}

// ---- the game.toml boolean ----

struct UpsertCase {
    const char* what;
    std::string before;
    // The whole file expected afterwards, compared byte for byte, so that a change to any other
    // line shows up too.
    std::string after;
};

TEST(UpsertControllerBool, EditsTheControllerTableInPlace)
{
    TempDir dir;
    const fs::path game = dir / "game.toml";
    // A key line that is found is replaced whole, so its indentation and trailing comment go.
    // Otherwise the new line follows the table's last line that is not blank: with two blank lines
    // before [audio], it lands above both. Lines ending in CR LF come out with LF alone, and a
    // last line without a line feed stays that way unless a new table is appended after it.
    const UpsertCase cases[] = {
        {"no [controller] table", "[game]\nname = \"x\"", "[game]\nname = \"x\"\n\n[controller]\nmultitap_analog = true\n"},
        {"key without blanks", "[controller]\nmultitap_analog=false\n", "[controller]\nmultitap_analog = true\n"},
        {"key with other spacing", "[controller]\n  multitap_analog\t  =  false # old\n",
         "[controller]\nmultitap_analog = true\n"},
        {"quoted key", "[controller]\n\"multitap_analog\" = false\n'multitap' = true\n",
         "[controller]\nmultitap_analog = true\n'multitap' = true\n"},
        {"only the first line of the key", "[controller]\nmultitap_analog = false\nmultitap_analog = false\n",
         "[controller]\nmultitap_analog = true\nmultitap_analog = false\n"},
        {"a longer key is another key", "[controller]\nmultitap_analog_x = 1\nmultitap = true\n\n\n[audio]\n",
         "[controller]\nmultitap_analog_x = 1\nmultitap = true\nmultitap_analog = true\n\n\n[audio]\n"},
        {"comments count as content, the key in a comment does not",
         "[controller]\n# multitap_analog = false\n[video]\nmultitap_analog = false",
         "[controller]\n# multitap_analog = false\nmultitap_analog = true\n[video]\nmultitap_analog = false"},
        {"header with a comment and blanks", "  [ controller ] # pads\r\nmultitap = true\r\n",
         "  [ controller ] # pads\nmultitap = true\nmultitap_analog = true\n"},
        {"sub-tables define the table: its header goes before them",
         "[game]\nname = \"x\"\n\n[ controller . p2 ]\nx = 1\n[[controller.cull.keep]]\na = 1\n",
         "[game]\nname = \"x\"\n\n[controller]\nmultitap_analog = true\n\n[ controller . p2 ]\nx = 1\n"
         "[[controller.cull.keep]]\na = 1\n"},
        {"empty table at the end, no final line feed", "[game]\n[controller]",
         "[game]\n[controller]\nmultitap_analog = true"},
    };
    for (const UpsertCase& c : cases) {
        // Each case overwrites the same game.toml, so no text carries over from the one before.
        test_support::write_file(game, c.before.data(), c.before.size());
        ASSERT_TRUE(DUREzavorV4::upsert_game_toml_controller_bool(game, "multitap_analog", true)) << c.what;
        EXPECT_EQ(slurp(game), c.after) << c.what;
    }

    fs::remove(game);
    ASSERT_TRUE(DUREzavorV4::upsert_game_toml_controller_bool(game, "multitap_analog", false));
    // The blank line that separates a new table from earlier text is written even when there is no
    // earlier text, so the file starts with a line feed.
    EXPECT_EQ(slurp(game), "\n[controller]\nmultitap_analog = false\n") << "a missing file is created";
}

TEST(UpsertControllerBool, RefusesWithoutTouchingTheFile)
{
    TempDir dir;
    const fs::path game = dir / "game.toml";
    const std::string text = "[controller]\nmultitap_analog = true\n";
    test_support::write_file(game, text.data(), text.size());
    // There is no line to write for an empty key, so the call fails before the file changes,
    // although the file itself could be edited.
    EXPECT_FALSE(DUREzavorV4::upsert_game_toml_controller_bool(game, "", false));
    EXPECT_EQ(slurp(game), text);

    // Tables defined where a line edit cannot add to them: a new [controller] header would
    // make a file that no longer reads.
    for (const std::string defined : {"controller.multitap = false\n[game]\nname = \"x\"\n",
                                      "controller = { multitap = false }\n", "[[controller]]\nx = 1\n"}) {
        // The three texts define controller by a dotted key, an inline table and an array of
        // tables. TOML does not allow a plain [controller] header beside any of them.
        test_support::write_file(game, defined.data(), defined.size());
        EXPECT_FALSE(DUREzavorV4::upsert_game_toml_controller_bool(game, "multitap_analog", true)) << defined;
        EXPECT_EQ(slurp(game), defined);
    }

    fs::create_directory(dir / "folder.toml");
    EXPECT_FALSE(DUREzavorV4::upsert_game_toml_controller_bool(dir / "folder.toml", "multitap_analog", false));
    EXPECT_TRUE(fs::is_directory(dir / "folder.toml"));

    // A file that exists but cannot be read (a dangling link stands in for one without
    // read permission, which root would read anyway) is not replaced.
    fs::create_symlink(dir / "nowhere" / "game.toml", dir / "link.toml");
    EXPECT_FALSE(DUREzavorV4::upsert_game_toml_controller_bool(dir / "link.toml", "multitap_analog", false));
    // symlink_status looks at the link itself; following it would only report the missing target.
    // The check shows that no regular file has taken the link's place.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.toml")));

    // Nor is a pipe, which would block a reader.
    ASSERT_EQ(mkfifo((dir / "pipe.toml").c_str(), 0600), 0);
    // Opening a pipe for reading waits for a writer, and there is none here, so without a check of
    // the file type this call would hang the test run.
    EXPECT_FALSE(DUREzavorV4::upsert_game_toml_controller_bool(dir / "pipe.toml", "multitap_analog", false));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.toml"));
}

TEST(PadModesAndAspect, SharedReaders)
{
    using namespace DUREzavorV4;
    // The second argument is the value for an unknown word. 7 is no pad mode, so getting it back
    // proves that the fallback was used.
    EXPECT_EQ(pad_mode_from_string("Analog", 7), 1);
    EXPECT_EQ(pad_mode_from_string("DIGITAL", 7), 2);
    EXPECT_EQ(pad_mode_from_string("turbo", 7), 7);
    // The two readers part ways on hybrid, in any letter case: this one throws, while the settings
    // reader below takes it as analog, 1.
    EXPECT_THROW(pad_mode_from_string("hYbRiD", 1), std::runtime_error);
    EXPECT_EQ(pad_mode_from_settings_string("Hybrid", 7), 1);
    EXPECT_EQ(pad_mode_from_settings_string("digital", 7), 2);
    EXPECT_EQ(pad_mode_from_settings_string("joystick", 7), 7);
    EXPECT_EQ(pad_mode_to_string(2), "digital");
    EXPECT_EQ(pad_mode_to_string(0), "analog");

    // The accepted shapes run from 4:3 to 32:9, both included, and need not be well-known ones:
    // 99:40 is 2.475 and passes. A blank in front and a plus sign are also accepted.
    const std::tuple<const char*, int, int> good[] = {{"16:9", 16, 9}, {"21:9", 21, 9}, {"4:3", 4, 3},
                                                      {"32:9", 32, 9}, {" 16:+9", 16, 9}, {"99:40", 99, 40}};
    for (const auto& [text, w, h] : good) {
        int width = 0, height = 0;
        EXPECT_TRUE(parse_aspect_ratio(text, width, height)) << text;
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
    }
    // 5:4 and 99:99 are narrower than 4:3, and 33:9 is wider than 32:9. 100:50 is refused although
    // 2.0 lies within the limits, because its first number has three digits where 99 still passes.
    // 4294967312 is 2^32 + 16, which would look like 16:9 if cut to 32 bits.
    for (const char* bad : {"5:4", "33:9", "16:", ":9", "16:9x", "0:1", "100:50", "16", "16 :9", "4294967312:9", "", "99:99"}) {
        // -1 can never come out of a successful parse, so any write to the outputs on a refused
        // text would be noticed.
        int width = -1, height = -1;
        EXPECT_FALSE(parse_aspect_ratio(bad, width, height)) << bad;
        EXPECT_EQ(width, -1) << "outputs untouched for " << bad;
        EXPECT_EQ(height, -1);
    }
}

} // namespace
