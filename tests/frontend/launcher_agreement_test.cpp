// The frontend and the launcher library on the records they exchange: the game description
// the bridge fills, read by the launcher's model through the real C entry (profile,
// palette, icon, and the disc, card and BIOS callbacks answering into the model); and the
// settings block, where every launcher settings operation goes from the bridge's block
// through the launcher's entry and the bridge's copy-back into settings.toml, and comes
// back at the next start as the block the bridge fills again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "frontend/bios_choice.h"
#include "frontend/disc_choice.h"
#include "frontend/launch_handoff.h"
#include "frontend/launcher_bridge.h"
#include "frontend/runtime_paths.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/config/user_settings.h"
#include "runtime/sio/memcard.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/synthetic_bios.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/window_double.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using launcher_test::WindowDouble;

namespace {

using Op = std::function<void(LauncherModel*)>;

const char* const kLanguageLabels[] = {"English", "Japanese"};

// One start of the program as far as the launcher: the Startup record with the game's
// languages, the writable-state folder, and the settings file applied as start-up does.
Startup start_from(const fs::path& settings, const fs::path& state_dir)
{
    Startup s;
    s.argv0 = (fs::path(exe_dir_from_argv(nullptr)) / "durezavor").string();
    s.language_codes = {"en", "ja"};
    s.language_labels = {kLanguageLabels[0], kLanguageLabels[1]};
    s.memcard_dir = state_dir;
    apply_user_settings(s, settings);
    return s;
}

// The block the bridge hands the launcher for this start.
TavrixLauncherCSettings block_for(const Startup& s, DUREzavorV4::UserSettings& record)
{
    record = launcher_settings_record(s);
    TavrixLauncherCSettings b;
    std::memset(&b, 0, sizeof b);
    fill_launcher_settings(s, record, b);
    return b;
}

TavrixLauncherCGameInfo game_info_for(int players)
{
    TavrixLauncherCGameInfo info;
    std::memset(&info, 0, sizeof info);
    ae_fill_psx_launcher_game_info(&info, "Probe", "(USA)", players, false, false, false, 1, kLanguageLabels, 2);
    return info;
}

// Runs the launcher's entry with a window whose screens run `script` and answer Play.
int run_launcher(TavrixLauncherCSettings& block, const TavrixLauncherCGameInfo& info, const Op& script,
                 WindowDouble& window, const char* media = nullptr)
{
    window.script = [&](LauncherModel* m, const LauncherTheme*) {
        script(m);
        return int(LAUNCH_PLAY);
    };
    char out[1024] = {};
    return tavrix_launcher_run_window("Probe - Launcher", &block, &info, nullptr, media, out, sizeof out);
}

// The program's files beside the test program (the executable directory): the lock that
// every test touching them holds, and nothing left behind.
class LauncherAgreement : public ::testing::Test {
protected:
    void SetUp() override
    {
        remove_program_files();
        g_tvx_keybinds_path = (scratch / "keybinds.ini").string();
        g_tvx_config_ini_path = (scratch / "config.ini").string();
        g_lnch_argv0 = (fs::path(exe_dir_from_argv(nullptr)) / "durezavor").string();
        g_lnch_expected_serial = "SLUS-01234";
    }
    void TearDown() override
    {
        remove_program_files();
        g_tvx_keybinds_path.clear();
        g_tvx_config_ini_path.clear();
        g_lnch_expected_serial.clear();
    }
    static void remove_program_files()
    {
        std::error_code ec;
        for (const char* name : {"settings.toml", "bios.cfg", "disc.cfg"})
            fs::remove(fs::path(exe_dir_from_argv(nullptr)) / name, ec);
    }
    static fs::path program_settings() { return fs::path(exe_dir_from_argv(nullptr)) / "settings.toml"; }

    frontend_test::SidecarLock sidecars;
    launcher_test::Scratch scratch;
};

TEST_F(LauncherAgreement, TheModelReadsTheBridgesGameDescriptionAndCallsItsChecks)
{
    // A formatted card with directory block 3 in use, a disc of the game, one of another.
    const fs::path card = scratch / "card1.mcd";
    ASSERT_EQ(memcard_format_file(card.c_str()), 0);
    std::vector<uint8_t> bytes = test_support::read_file(card);
    bytes[3 * 128] = 0x51;
    test_support::write_file(card, bytes.data(), bytes.size());
    const fs::path disc = frontend_test::make_iso_disc(scratch.path(), "game.iso", "SLUS_012.34");
    const fs::path other = frontend_test::make_iso_disc(scratch.path(), "other.iso", "SLES_999.99");
    const std::string short_bios = scratch.file("short.bin", 1000);
    const std::string unknown_bios = scratch.file("unknown.bin", 512 * 1024);
    const fs::path picked_bios = scratch / "picked.bin";
    const std::vector<uint8_t> picked = frontend_test::altered_bios_image();
    test_support::write_file(picked_bios, picked.data(), picked.size());

    // A BIOS the player may pick is registered, so the launcher asks the frontend about it.
    frontend_test::BiosRegistry registry{&frontend_test::synthetic_bios_backend(),
                                         &frontend_test::selectable_bios_backend()};
    TavrixLauncherCGameInfo info = game_info_for(2);
    ASSERT_EQ(info.bios_selectable, 1);
    Startup s = start_from(scratch / "absent.toml", scratch / "state");
    DUREzavorV4::UserSettings record;
    TavrixLauncherCSettings block = block_for(s, record);
    std::snprintf(block.memcard_path[0], sizeof block.memcard_path[0], "%s", card.c_str());
    std::snprintf(block.memcard_path[1], sizeof block.memcard_path[1], "%s", (scratch / "none.mcd").c_str());
    std::snprintf(block.bios_path, sizeof block.bios_path, "%s", short_bios.c_str());

    WindowDouble window;
    struct Seen {
        bool psx = false;
        std::string title, noun, renderer;
        int players = 0;
        std::string usage[2];
        bool bios_ok = true;
        std::string bios_status;
        bool unknown_ok = true, unknown_rebuild = false;
        bool picked_ok = false, picked_unvalidated = false, picked_rebuild = true;
        TavrixLauncherCDiscVerify game{}, wrong{};
    } seen;
    ASSERT_EQ(run_launcher(block, info,
                           [&](LauncherModel* m) {
                               seen.psx = launcher_profile_is_psx(m->profile);
                               seen.title = m->game_title;
                               seen.noun = m->media_noun;
                               seen.renderer = launcher_model_renderer_label(m);
                               seen.players = m->player_limit;
                               for (int slot = 0; slot < 2; ++slot)
                                   seen.usage[slot] = launcher_model_memcard_usage_label(m, slot);
                               seen.bios_ok = m->bios_ok;
                               seen.bios_status = m->bios_status;
                               launcher_model_set_bios_path(m, unknown_bios.c_str());
                               seen.unknown_ok = m->bios_ok;
                               seen.unknown_rebuild = m->bios_needs_rebuild;
                               launcher_model_set_bios_path(m, picked_bios.c_str());
                               seen.picked_ok = m->bios_ok;
                               seen.picked_unvalidated = m->bios_unvalidated;
                               seen.picked_rebuild = m->bios_needs_rebuild;
                               launcher_model_set_rom(m, other.c_str());
                               seen.wrong = m->disc_verdict;
                               launcher_model_set_rom(m, disc.c_str());
                               seen.game = m->disc_verdict;
                           },
                           window),
              TAVRIX_LAUNCHER_PLAY);

    EXPECT_TRUE(seen.psx);
    EXPECT_EQ(seen.title, "Probe");
    EXPECT_EQ(seen.noun, "Disc");
    EXPECT_EQ(seen.renderer, "OpenGL (Recommended)");
    EXPECT_EQ(seen.players, 2);
    // The window icon is the bridge's (none when no icon file lies beside the program), the
    // palette the PlayStation's (its accent blue).
    const std::string icon = info.icon_path;
    const std::vector<std::string> calls = {"open Probe - Launcher 1100x880", "icon " + icon, "run", "close"};
    EXPECT_EQ(window.calls, (icon.empty() ? std::vector<std::string>{calls[0], calls[2], calls[3]} : calls));
    EXPECT_FLOAT_EQ(window.theme.colors[7][0], 0.180f);
    EXPECT_FLOAT_EQ(window.theme.colors[7][2], 1.000f);
    EXPECT_FALSE(window.theme.rounded_default);
    // The card summary answers into the slot usage; a missing card file reads as empty.
    EXPECT_EQ(seen.usage[0], "1 / 15 blocks used");
    EXPECT_EQ(seen.usage[1], "0 / 15 blocks used");
    // The BIOS check's verdict and message reach the BIOS status.
    EXPECT_FALSE(seen.bios_ok);
    EXPECT_EQ(seen.bios_status, "BIOS must be exactly 512 KiB (got 1000). Use SCPH1001.BIN.");
    // A 512 KiB image no backend carries asks for a rebuild; the registered one can boot,
    // though it is not the validated retail dump.
    EXPECT_FALSE(seen.unknown_ok);
    EXPECT_TRUE(seen.unknown_rebuild);
    EXPECT_TRUE(seen.picked_ok);
    EXPECT_TRUE(seen.picked_unvalidated);
    EXPECT_FALSE(seen.picked_rebuild);
    // The disc check's record is the model's verdict: the game's own disc is good.
    EXPECT_EQ(seen.game.verdict, 1);
    EXPECT_STREQ(seen.game.serial, "SLUS-01234");
    EXPECT_EQ(seen.game.identified, 1);
    EXPECT_EQ(seen.wrong.verdict, 3);
    EXPECT_STREQ(seen.wrong.serial, "SLES-99999");
}

// The block fields settings.toml keeps through the bridge, as text: what must survive the
// file. The bridge keeps two players; anti-aliasing is one switch in the file (any level
// comes back as on).
std::string kept_fields(const TavrixLauncherCSettings& b)
{
    std::ostringstream o;
    o << "renderer=" << b.renderer << " ss=" << b.supersampling << " width=" << b.window_width
      << " aa=" << (b.antialias != 0) << " tex=" << b.texture_filter << " fmv=" << b.fmv_filter
      << " geo=" << b.geometry_correction << " persp=" << b.perspective_texturing << " screen=" << b.screen_kind
      << " fs=" << b.fullscreen_mode << " vsync=" << b.vsync_mode << " interp=" << b.frame_interp << "/"
      << b.interp_fps << " skip=" << b.skip_launcher << " aspect=" << b.aspect << " rewind=" << b.rewind_enabled
      << "/" << b.rewind_depth << "/" << b.rewind_interval << " hk=" << b.host_shortcut_pads[0] << "/"
      << b.host_shortcut_pads[1] << " spu=" << b.spu_hq << " rate=" << b.audio_rate << " bios=" << b.bios_path
      << " disc=" << b.selected_disc << " cards=" << b.memcard_path[0] << "|" << b.memcard_path[1] << "|"
      << b.memcard_enabled[0] << b.memcard_enabled[1] << " tap_analog=" << b.multitap_analog
      << " lang=" << b.language;
    for (int p = 0; p < 2; ++p)
        o << " p" << p << "=" << b.player_source[p] << ":" << b.player_pad_guid[p] << ":" << b.pad_type[p] << ":"
          << b.deadzone[p];
    return o.str();
}

TEST_F(LauncherAgreement, EveryLauncherSettingSurvivesTheBridgeAndSettingsTomlOrIsNotKept)
{
    static const char* const kLayouts[] = {"Single", "Split"};
    // With no BIOS backend registered the BIOS is the player's choice.
    frontend_test::BiosRegistry registry{};
    const fs::path state_dir = scratch / "state";
    // Every case starts from the settings of a first start with no settings file.
    const fs::path base_file = scratch / "base.toml";
    // A window width of the launcher's own list (the launcher shows any other as its first
    // entry) keeps the first check strict.
    {
        Startup first = start_from(scratch / "absent.toml", state_dir);
        DUREzavorV4::UserSettings base = launcher_settings_record(first);
        base.window_width = 1280;
        ASSERT_TRUE(DUREzavorV4::save_user_settings(base_file, base));
    }
    // The bridge's description, with the extra rows some cases need offered as well.
    TavrixLauncherCGameInfo g = game_info_for(8);
    g.aspect_flags = 3;
    g.adaptive_view_offered = 1;
    g.widescreen_fixed_offered = 1;
    g.sharp_fractional_offered = 1;
    g.affine_filter_offered = 1;
    g.shader_offered = 1;
    g.mouse_offered = 1;
    g.display_layout_labels = kLayouts;
    g.display_layout_count = 2;
    // Factory defaults that differ from the block in kept fields.
    DUREzavorV4::UserSettings ignored;
    TavrixLauncherCSettings defaults = block_for(start_from(base_file, state_dir), ignored);
    defaults.audio_rate = 48000;
    defaults.renderer = 0;
    g.default_settings = &defaults;

    struct Case {
        const char* name;
        Op op;
        bool kept; // the bridge carries what the operation changes into settings.toml and back
    } cases[] = {
        {"view_mode", launcher_model_cycle_view_mode, true},
        {"aspect", [](LauncherModel* m) { launcher_model_cycle_aspect(m), launcher_model_cycle_aspect(m); }, true},
        {"freq", launcher_model_cycle_freq, true},
        {"window_size", launcher_model_cycle_window_size, true},
        {"renderer", launcher_model_toggle_renderer, true},
        {"supersampling", launcher_model_cycle_supersampling, true},
        {"antialias level", launcher_model_cycle_aa, true},
        {"texture_filter", launcher_model_toggle_texture_filter, true},
        {"fmv_filter", launcher_model_cycle_fmv_filter, true},
        {"geometry", [](LauncherModel* m) { launcher_model_toggle_geometry_correction(m); }, true},
        {"perspective", launcher_model_toggle_perspective_texturing, true},
        {"screen_kind", [](LauncherModel* m) { launcher_model_cycle_screen_kind(m); }, true},
        {"frame_interp", [](LauncherModel* m) { launcher_model_toggle_frame_interp(m); }, true},
        {"interp_fps", launcher_model_cycle_interp_fps, true},
        {"spu_hq", launcher_model_toggle_spu_hq, true},
        {"rewind", launcher_model_toggle_rewind_enabled, true},
        {"rewind_depth", launcher_model_cycle_rewind_depth, true},
        {"rewind_interval twice", [](LauncherModel* m) {
             launcher_model_cycle_rewind_interval(m), launcher_model_cycle_rewind_interval(m);
         }, true},
        {"vsync adaptive", [](LauncherModel* m) { launcher_model_cycle_vsync(m), launcher_model_cycle_vsync(m); },
         true},
        {"fullscreen", launcher_model_cycle_fullscreen, true},
        {"fullscreen toggle", [](LauncherModel* m) { launcher_model_toggle_fullscreen(m); }, true},
        {"language", launcher_model_cycle_language, true},
        {"restore defaults", launcher_model_restore_defaults, true},
        {"skip launcher", [](LauncherModel* m) { launcher_model_request_skip_toggle(m), launcher_model_skip_confirm(m); },
         true},
        {"memcard path", [](LauncherModel* m) { launcher_model_set_memcard_path(m, 1, "/saves/other.mcd"); }, true},
        {"memcard off", [](LauncherModel* m) { launcher_model_toggle_memcard(m, 0); }, true},
        {"multitap analog", launcher_model_toggle_multitap_analog, true},
        {"keyboard player 2", [](LauncherModel* m) { launcher_model_set_source(m, 1, 1, 0, nullptr, nullptr); }, true},
        {"gamepad player 2", [](LauncherModel* m) {
             launcher_model_set_source(m, 1, 2, 4, "Pad", "03000000de280000ff11000001000000");
         }, true},
        {"cycle source player 1", [](LauncherModel* m) { launcher_model_cycle_player_src(m, 0); }, true},
        {"digital pad player 2", [](LauncherModel* m) { launcher_model_set_pad_mode(m, 1, 2); }, true},
        {"deadzone player 2", [](LauncherModel* m) { launcher_model_deadzone_delta(m, 1, 27); }, true},
        {"deadzone step", [](LauncherModel* m) { launcher_model_cycle_deadzone_pct(m); }, true},
        {"bios", [](LauncherModel* m) { launcher_model_set_bios_path(m, "/bios/scph1001.bin"); }, true},
        // What the bridge does not take back stays in the block (and the launcher's own files).
        {"toggle_filter", launcher_model_toggle_filter, false},
        {"scaling_filter", launcher_model_cycle_scaling_filter, false},
        {"adaptive", launcher_model_toggle_adaptive_view, false},
        {"skip_fmv", [](LauncherModel* m) { launcher_model_toggle_skip_fmv(m); }, false},
        {"multitap", launcher_model_toggle_multitap, false},
        {"gamepad player 3", [](LauncherModel* m) {
             launcher_model_set_source(m, 2, 2, 4, "Pad", "03000000de280000ff11000001000000");
         }, false},
        {"cycle source player 4", [](LauncherModel* m) { launcher_model_cycle_player_src(m, 3); }, false},
        {"digital pad player 5", [](LauncherModel* m) { launcher_model_set_pad_mode(m, 4, 2); }, false},
        {"deadzone player 3", [](LauncherModel* m) { launcher_model_deadzone_delta(m, 2, 27); }, false},
        {"scale", launcher_model_cycle_scale, false},
        {"volume", [](LauncherModel* m) { launcher_model_volume_delta(m, -5); }, false},
        // (The mouse is on at the start: the block gives no mouse sensitivity.)
        {"mouse source", [](LauncherModel* m) { launcher_model_set_mouse_source(m, 0); }, false},
        {"widescreen", launcher_model_toggle_widescreen, false},
        {"affine", launcher_model_toggle_affine_filter, false},
        {"layout", launcher_model_cycle_display_layout, false},
        {"shader", [](LauncherModel* m) { launcher_model_set_shader_path(m, "a.glslp"); }, false},
        {"audio device", [](LauncherModel* m) { launcher_model_set_audio_device(m, "USB Audio"); }, false},
        {"mouse sensitivity", [](LauncherModel* m) { launcher_model_set_mouse_sensitivity(m, 0.3f); }, false},
        {"mouse invert", launcher_model_toggle_mouse_invert_x, false},
        {"mouse bind", [](LauncherModel* m) { launcher_model_set_mouse_bind(m, 1, 9); }, false},
        {"turbo loads", [](LauncherModel* m) { launcher_model_toggle_turbo_loads(m); }, false},
    };
    for (const Case& c : cases) {
        Startup s = start_from(base_file, state_dir);
        DUREzavorV4::UserSettings record;
        TavrixLauncherCSettings block = block_for(s, record);
        const TavrixLauncherCSettings given = block;
        TavrixLauncherCSettings before{}, after{};
        WindowDouble window;
        ASSERT_EQ(run_launcher(block, g,
                               [&](LauncherModel* m) {
                                   launcher_model_commit(m, &before);
                                   c.op(m);
                                   launcher_model_commit(m, &after);
                               },
                               window),
                  TAVRIX_LAUNCHER_PLAY)
            << c.name;
        // The launcher takes the bridge's values as they are, and hands its own back whole.
        EXPECT_EQ(kept_fields(before), kept_fields(given)) << c.name;
        ASSERT_EQ(std::memcmp(&block, &after, sizeof block), 0) << c.name;
        ASSERT_NE(std::memcmp(&before, &after, sizeof after), 0) << c.name << " changed nothing";

        copy_back_launcher_settings(s, record, block, "");
        Startup next = start_from(program_settings(), state_dir);
        DUREzavorV4::UserSettings next_record;
        const TavrixLauncherCSettings back = block_for(next, next_record);
        EXPECT_EQ(kept_fields(back), kept_fields(after)) << c.name;
        if (c.kept)
            EXPECT_NE(kept_fields(after), kept_fields(before)) << c.name << " changed no kept field";
        else
            EXPECT_EQ(kept_fields(after), kept_fields(before)) << c.name << " changed a kept field";
    }
}

TEST_F(LauncherAgreement, ValuesConvertAsTheFileWritesThem)
{
    const fs::path state_dir = scratch / "state";
    Startup s = start_from(scratch / "absent.toml", state_dir);
    DUREzavorV4::UserSettings record;
    TavrixLauncherCSettings b = block_for(s, record);
    b.vsync_mode = 3;
    b.fmv_filter = 4;
    b.aspect = 2;
    b.player_source[0] = 2;
    b.player_source[1] = 1;
    b.deadzone[0] = 10;
    b.rewind_interval = 30;
    copy_back_launcher_settings(s, record, b, "");
    const std::string text = frontend_test::read_text(program_settings());
    for (const char* line : {"vsync             = \"adaptive\"", "fmv_filter        = \"bicubic\"",
                             "aspect_ratio      = \"21:9\"", "p1_device = \"gamepad\"", "p2_device = \"keyboard\"",
                             "p1_deadzone = 3276"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    Startup next = start_from(program_settings(), state_dir);
    DUREzavorV4::UserSettings next_record;
    const TavrixLauncherCSettings back = block_for(next, next_record);
    EXPECT_EQ(back.rewind_interval, 15) << "an interval of 30 comes back as 15";
    EXPECT_EQ(back.deadzone[0], 10);
    EXPECT_EQ(back.aspect, 2);
    EXPECT_EQ(back.vsync_mode, 3);
    EXPECT_EQ(back.fmv_filter, 4);
    EXPECT_EQ(back.player_source[0], 2);
    EXPECT_EQ(back.player_source[1], 1);
    EXPECT_EQ(back.pad_type[1], 2) << "a keyboard player has the digital pad";
}

TEST_F(LauncherAgreement, ABiosChosenWithOnlyTheBuiltInImageIsDropped)
{
    frontend_test::BiosRegistry registry{&frontend_test::synthetic_bios_backend()};
    const fs::path state_dir = scratch / "state";
    Startup s = start_from(scratch / "absent.toml", state_dir);
    DUREzavorV4::UserSettings record;
    TavrixLauncherCSettings block = block_for(s, record);
    TavrixLauncherCGameInfo info = game_info_for(2);
    EXPECT_EQ(info.bios_selectable, 0);
    WindowDouble window;
    ASSERT_EQ(run_launcher(block, info, [](LauncherModel* m) { launcher_model_set_bios_path(m, "/bios/x.bin"); },
                           window),
              TAVRIX_LAUNCHER_PLAY);
    ASSERT_STREQ(block.bios_path, "/bios/x.bin");
    copy_back_launcher_settings(s, record, block, "");
    EXPECT_FALSE(s.bios_given);
    EXPECT_EQ(frontend_test::read_text(fs::path(exe_dir_from_argv(nullptr)) / "bios.cfg"), "\n");
    Startup next = start_from(program_settings(), state_dir);
    DUREzavorV4::UserSettings next_record;
    EXPECT_STREQ(block_for(next, next_record).bios_path, "");
}

} // namespace
