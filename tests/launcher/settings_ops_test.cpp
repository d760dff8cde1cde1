// The settings rows: value lists and what lies outside them, the labels, the offer guards,
// the view-mode and aspect walks, views and restoring the defaults. (Every operation's
// result carried through the frontend's bridge into settings.toml and back is the
// frontend's test of the two together.)
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;

namespace {

using Op = std::function<void(LauncherModel*)>;

// One row of the cycle table: the test writes a start value straight into one settings field,
// applies the operation once and expects the end value. The name only labels a failure.
struct CycleCase {
    const char* name;
    // A pointer to member lets one loop drive rows for different settings. It fits int32_t fields
    // only, so a setting of another type needs its own test.
    int32_t TavrixLauncherCSettings::*field;
    Op op;
    int32_t from;
    int32_t to;
};

// Three situations are mixed in the table: a normal step, the wrap from the last value to the
// first, and a start value outside the list, which must still land on a listed one.
TEST(LauncherSettingsRows, CyclesStepThroughTheirListsAndRecoverFromOtherValues)
{
    // A wrap is depth 200 going to 50. Recovery differs by setting: depth 120 is not listed and
    // goes to 100, the step after the fallback 50 that its label shows, while supersampling 7 goes
    // to 1, just as 4 does. The volume rows check clamping instead: 50 + 70 = 120 stops at 100,
    // and 50 - 70 = -20 stops at 0.
    const CycleCase cases[] = {
        {"rate 22050", &TavrixLauncherCSettings::audio_rate, launcher_model_cycle_freq, 22050, 32000},
        {"rate 32040", &TavrixLauncherCSettings::audio_rate, launcher_model_cycle_freq, 32040, 32000},
        {"rate 48000", &TavrixLauncherCSettings::audio_rate, launcher_model_cycle_freq, 48000, 32040},
        {"width 1000", &TavrixLauncherCSettings::window_width, launcher_model_cycle_window_size, 1000, 1280},
        {"width 1920", &TavrixLauncherCSettings::window_width, launcher_model_cycle_window_size, 1920, 960},
        {"aa 6", &TavrixLauncherCSettings::antialias, launcher_model_cycle_aa, 6, 0},
        {"aa 4", &TavrixLauncherCSettings::antialias, launcher_model_cycle_aa, 4, 8},
        {"ss 4", &TavrixLauncherCSettings::supersampling, launcher_model_cycle_supersampling, 4, 1},
        {"ss 0", &TavrixLauncherCSettings::supersampling, launcher_model_cycle_supersampling, 0, 2},
        {"ss 7", &TavrixLauncherCSettings::supersampling, launcher_model_cycle_supersampling, 7, 1},
        {"scale 6", &TavrixLauncherCSettings::window_scale, launcher_model_cycle_scale, 6, 1},
        {"scale 0", &TavrixLauncherCSettings::window_scale, launcher_model_cycle_scale, 0, 1},
        {"scale 3", &TavrixLauncherCSettings::window_scale, launcher_model_cycle_scale, 3, 4},
        {"fullscreen -1", &TavrixLauncherCSettings::fullscreen_mode, launcher_model_cycle_fullscreen, -1, 1},
        {"fullscreen 5", &TavrixLauncherCSettings::fullscreen_mode, launcher_model_cycle_fullscreen, 5, 0},
        {"interp 60", &TavrixLauncherCSettings::interp_fps, launcher_model_cycle_interp_fps, 60, 90},
        {"interp 240", &TavrixLauncherCSettings::interp_fps, launcher_model_cycle_interp_fps, 240, 0},
        {"depth 120", &TavrixLauncherCSettings::rewind_depth, launcher_model_cycle_rewind_depth, 120, 100},
        {"depth 200", &TavrixLauncherCSettings::rewind_depth, launcher_model_cycle_rewind_depth, 200, 50},
        {"interval 15", &TavrixLauncherCSettings::rewind_interval, launcher_model_cycle_rewind_interval, 15, 30},
        {"interval 30", &TavrixLauncherCSettings::rewind_interval, launcher_model_cycle_rewind_interval, 30, 1},
        {"interval 7", &TavrixLauncherCSettings::rewind_interval, launcher_model_cycle_rewind_interval, 7, 30},
        {"vsync 9", &TavrixLauncherCSettings::vsync_mode, launcher_model_cycle_vsync, 9, 2},
        {"vsync 3", &TavrixLauncherCSettings::vsync_mode, launcher_model_cycle_vsync, 3, 1},
        {"fmv 0", &TavrixLauncherCSettings::fmv_filter, launcher_model_cycle_fmv_filter, 0, 1},
        {"fmv 4", &TavrixLauncherCSettings::fmv_filter, launcher_model_cycle_fmv_filter, 4, 1},
        {"renderer 1", &TavrixLauncherCSettings::renderer, launcher_model_toggle_renderer, 1, 0},
        {"volume", &TavrixLauncherCSettings::volume, [](LauncherModel* m) { launcher_model_volume_delta(m, 70); },
         50, 100},
        {"volume down", &TavrixLauncherCSettings::volume,
         [](LauncherModel* m) { launcher_model_volume_delta(m, -70); }, 50, 0},
    };
    TavrixLauncherCGameInfo g = psx_info();
    for (const CycleCase& c : cases) {
        // A fresh model for each row keeps the side effects of one operation from reaching the
        // next.
        auto m = make_model(nullptr, &g);
        // The field is written directly, not through an operation, so that values outside the
        // lists can be planted.
        m->settings.*c.field = c.from;
        c.op(m.get());
        EXPECT_EQ(m->settings.*c.field, c.to) << c.name;
        // Runs after the check, and passes simply by returning. The volume lambdas hand the null
        // on to launcher_model_volume_delta, so that function is covered too.
        c.op(nullptr); // a null model is ignored
    }
}

// All rows share one model and run from top to bottom, so a setting made by one row stays in force
// for those after it. Reordering rows can change what a label shows.
TEST(LauncherSettingsRows, LabelsShowTheValueOrTheirFallback)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    // A reference into the model, so what the set lambdas write is what the label lambdas read
    // back.
    TavrixLauncherCSettings& s = m->settings;
    // Both steps are stored as functions because the table is built before any row runs; a label
    // taken while building it would show the model's starting settings. The first row sets width
    // 1920 and the next two change only the aspect. The height follows from the width: 1920 * 3 /
    // 4 = 1440, 1920 * 9 / 16 = 1080, and 1920 * 9 / 21 = 822.86, cut to 822. Width 0 with aspect
    // -2 falls back to 960 at 4:3, giving 720.
    struct Case {
        std::function<void()> set;
        std::function<const char*()> label;
        const char* expected;
    } cases[] = {
        {[&] { s.window_width = 1920, s.aspect = 0; }, [&] { return launcher_model_window_size_label(m.get()); },
         "1920 \xC3\x97 1440"},
        {[&] { s.aspect = 1; }, [&] { return launcher_model_window_size_label(m.get()); }, "1920 \xC3\x97 1080"},
        {[&] { s.aspect = 2; }, [&] { return launcher_model_window_size_label(m.get()); }, "1920 \xC3\x97 822"},
        {[&] { s.window_width = 0, s.aspect = -2; }, [&] { return launcher_model_window_size_label(m.get()); },
         "960 \xC3\x97 720"},
        {[&] { s.antialias = 6; }, [&] { return launcher_model_aa_label(m.get()); }, "On"},
        {[&] { s.antialias = 8; }, [&] { return launcher_model_aa_label(m.get()); }, "8x"},
        {[&] { s.supersampling = 1; }, [&] { return launcher_model_supersampling_label(m.get()); }, "1x"},
        {[&] { s.supersampling = 9; }, [&] { return launcher_model_supersampling_label(m.get()); }, "4x"},
        {[&] { s.rewind_interval = 30; }, [&] { return launcher_model_rewind_interval_label(m.get()); }, "30"},
        {[&] { s.rewind_interval = 7; }, [&] { return launcher_model_rewind_interval_label(m.get()); }, "15"},
        {[&] { s.rewind_depth = 120; }, [&] { return launcher_model_rewind_depth_label(m.get()); }, "50"},
        {[&] { s.interp_fps = 0; }, [&] { return launcher_model_interp_fps_label(m.get()); }, "Display refresh"},
        {[&] { s.interp_fps = 144; }, [&] { return launcher_model_interp_fps_label(m.get()); }, "144 fps"},
        {[&] { s.vsync_mode = 3; }, [&] { return launcher_model_vsync_label(m.get()); }, "Adaptive"},
        {[&] { s.vsync_mode = 0; }, [&] { return launcher_model_vsync_label(m.get()); }, "On"},
        {[&] { s.fmv_filter = 3; }, [&] { return launcher_model_fmv_filter_label(m.get()); }, "Sharp"},
        {[&] { s.fmv_filter = 9; }, [&] { return launcher_model_fmv_filter_label(m.get()); }, "Bicubic"},
        {[&] { s.renderer = 1; }, [&] { return launcher_model_renderer_label(m.get()); }, "OpenGL (Recommended)"},
        {[&] { s.renderer = 5; }, [&] { return launcher_model_renderer_label(m.get()); }, "OpenGL (Recommended)"},
        {[&] { s.screen_kind = 2; }, [&] { return launcher_model_screen_kind_label(m.get()); }, "Composite"},
        {[&] { s.fullscreen_mode = 9; }, [&] { return launcher_model_fullscreen_label(m.get()); }, "Exclusive"},
        {[&] { s.texture_filter = 1; }, [&] { return launcher_model_texture_filter_label(m.get()); }, "Bilinear"},
        {[&] { s.window_scale = 0; }, [&] { return launcher_model_scale_label(m.get()); }, "1x"},
        {[&] { s.audio_rate = 44100; }, [&] { return launcher_model_freq_label(m.get()); }, "44100 Hz"},
        {[&] {}, [&] { return launcher_model_display_layout_label(m.get()); }, "Default"},
        {[&] {}, [&] { return launcher_model_language_label(m.get()); }, ""},
        {[&] { s.ws_cells = 0; }, [&] { return launcher_model_ws_cells_label(m.get()); }, "8 cells"},
        {[&] { s.ws_cells = 40; }, [&] { return launcher_model_ws_cells_label(m.get()); }, "16 cells"},
        {[&] { s.ws_cells = -4; }, [&] { return launcher_model_ws_cells_label(m.get()); }, "1 cells"},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_STREQ(c.label(), c.expected);
    }
    // Without a model the depth and movie filter labels give the same fallback as an unlisted
    // value. The renderer label does not: null reads "Software", while the unlisted value 5 above
    // reads as OpenGL.
    EXPECT_STREQ(launcher_model_rewind_depth_label(nullptr), "50");
    EXPECT_STREQ(launcher_model_fmv_filter_label(nullptr), "Bicubic");
    EXPECT_STREQ(launcher_model_renderer_label(nullptr), "Software");
    // The name lookups take a plain index and answer "?" outside their range, never a null pointer
    // in the cases checked here: view 6 still has a name and 7 does not.
    EXPECT_STREQ(launcher_view_name(6), "Credits");
    EXPECT_STREQ(launcher_view_name(7), "?");
    EXPECT_STREQ(launcher_hotkey_name(15), "Save states menu");
    EXPECT_STREQ(launcher_hotkey_name(-1), "?");
    EXPECT_STREQ(launcher_button_name(12), "?");

    // A host with nothing but a console name. The OpenGL label loses its "(Recommended)" suffix
    // here, and the toggle takes renderer 2 to 0, so a nonzero value other than 1 also counts as
    // OpenGL.
    TavrixLauncherCGameInfo bare{};
    bare.console_name = "PLAYSTATION";
    auto plain = make_model(nullptr, &bare);
    plain->settings.renderer = 2;
    EXPECT_STREQ(launcher_model_renderer_label(plain.get()), "OpenGL");
    launcher_model_toggle_renderer(plain.get());
    EXPECT_EQ(plain->settings.renderer, 0);
}

// The host offers none of these features, so the operations must leave the settings exactly as
// they were, even when called directly and not through a visible row.
TEST(LauncherSettingsRows, GuardedRowsDoNothingUnlessOffered)
{
    // Value initialization zeroes the offer flags; only the console name is filled in.
    TavrixLauncherCGameInfo bare{};
    bare.console_name = "PLAYSTATION";
    auto m = make_model(nullptr, &bare);
    // The copy has to be taken before the first operation runs, as it is the reference for the
    // comparison at the end.
    const TavrixLauncherCSettings before = m->settings;
    // The operations run one after another on the same model and are judged together at the end,
    // so a failure does not say which one changed something. An operation added here should be one
    // that would visibly change the starting settings if its guard were gone. The cell delta also
    // has to report 0.
    const Op guarded[] = {
        launcher_model_cycle_fmv_filter,         launcher_model_toggle_rewind_enabled,
        launcher_model_cycle_rewind_depth,       launcher_model_cycle_rewind_interval,
        launcher_model_cycle_vsync,              launcher_model_cycle_scaling_filter,
        launcher_model_toggle_affine_filter,     launcher_model_toggle_widescreen,
        launcher_model_toggle_adaptive_view,     launcher_model_cycle_display_layout,
        launcher_model_cycle_language,           launcher_model_clear_shader_path,
        [](LauncherModel* m) { launcher_model_set_shader_path(m, "crt.slangp"); },
        [](LauncherModel* m) { EXPECT_EQ(launcher_model_ws_cells_delta(m, 3), 0); },
    };
    for (const Op& op : guarded)
        op(m.get());
    // Comparing the whole block as bytes means that a field added to the settings later is covered
    // without being named here.
    EXPECT_EQ(std::memcmp(&m->settings, &before, sizeof before), 0);
}

TEST(LauncherSettingsRows, TheViewModeButtonWalksTheOfferedModes)
{
    // The host info keeps only a pointer to this array, so it is declared outside the loop and
    // outlives the models built from it.
    const char* const modes[] = {"Wide", "Tall"};
    // The labels hold one full round or more, and they show that the starting mode is not the
    // first one listed: a press comes before the first label is read. With listed modes the walk
    // starts on "Wide", so it reads "Tall", "Adaptive", then "Wide" again. Flags value 3 offers
    // both wide aspects and 2 offers 21:9 alone; with either, the native mode is called "4:3
    // (Native)" and not "Native".
    struct Case {
        const char* name;
        int32_t aspect_flags;
        bool fixed, adaptive, listed;
        std::vector<std::string> labels; // the label after each press, from the start
    } cases[] = {
        {"fixed only", 0, true, false, false, {"16:9 fixed", "Native", "16:9 fixed"}},
        {"fixed and adaptive", 0, true, true, false, {"16:9 fixed", "Adaptive", "Native"}},
        {"adaptive only", 0, false, true, false, {"Adaptive", "Native"}},
        {"aspects", 3, false, true, false, {"16:9 (Widescreen)", "21:9 (Ultrawide)", "Adaptive", "4:3 (Native)"}},
        {"21:9 only", 2, false, false, false, {"21:9 (Ultrawide)", "4:3 (Native)"}},
        {"listed", 0, false, true, true, {"Tall", "Adaptive", "Wide"}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the listed labels or flags of one case cannot leak into
        // another.
        TavrixLauncherCGameInfo g = psx_info();
        g.aspect_flags = c.aspect_flags;
        g.widescreen_fixed_offered = c.fixed;
        g.adaptive_view_offered = c.adaptive;
        if (c.listed) {
            g.view_mode_labels = modes;
            g.view_mode_count = 2;
        }
        auto m = make_model(nullptr, &g);
        std::vector<std::string> seen;
        // The number of presses comes from the expected list, so a longer walk needs only more
        // labels in the table.
        for (size_t i = 0; i < c.labels.size(); ++i) {
            launcher_model_cycle_view_mode(m.get());
            seen.push_back(launcher_model_view_mode_label(m.get()));
        }
        EXPECT_EQ(seen, c.labels) << c.name;
    }
}

// The stored aspect is an index: 0 is 4:3, 1 is 16:9 and 2 is 21:9.
TEST(LauncherSettingsRows, TheAspectCycleSkipsWhatIsNotOffered)
{
    TavrixLauncherCGameInfo g = psx_info();
    g.aspect_flags = 2; // 21:9 without 16:9
    auto m = make_model(nullptr, &g);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        launcher_model_cycle_aspect(m.get());
        seen.push_back(m->settings.aspect);
    }
    // Starting from 0 the cycle jumps over 1, which is not offered, and then returns to 0.
    EXPECT_EQ(seen, (std::vector<int>{2, 0, 2}));
    // Index 1 is refused because its flag is missing, and index 3 because it lies past the last
    // aspect.
    EXPECT_EQ(launcher_model_aspect_offered(m.get(), 1), 0);
    EXPECT_EQ(launcher_model_aspect_offered(m.get(), 3), 0);
    // Adaptive view in fullscreen holds the aspect.
    g.adaptive_view_offered = 1;
    // A second model is built after the info has changed. 21:9 is still offered, so without the
    // hold this press would move the aspect from 0 to 2.
    auto held = make_model(nullptr, &g);
    held->settings.adaptive_view = 1;
    held->settings.fullscreen_mode = 1;
    launcher_model_cycle_aspect(held.get());
    EXPECT_EQ(held->settings.aspect, 0);
}

TEST(LauncherSettingsRows, ScalingFilterShaderAndOtherToggles)
{
    TavrixLauncherCGameInfo g = psx_info();
    g.sharp_fractional_offered = 1;
    g.shader_offered = 1;
    auto m = make_model(nullptr, &g);
    std::vector<std::string> walk;
    for (int i = 0; i < 3; ++i) {
        launcher_model_cycle_scaling_filter(m.get());
        walk.push_back(launcher_model_scaling_filter_label(m.get()));
    }
    // The walk starts on "Nearest", so the third press closes the circle.
    EXPECT_EQ(walk, (std::vector<std::string>{"Linear", "Sharp fractional", "Nearest"}));
    // Sharp fractional is planted while linear is off. Toggling the plain filter must switch
    // linear on and clear sharp fractional, since the two exclude each other.
    m->settings.sharp_fractional = 1;
    launcher_model_toggle_filter(m.get());
    EXPECT_EQ(m->settings.linear_filter, 1);
    EXPECT_EQ(m->settings.sharp_fractional, 0);

    // The software renderer is selected first so that the change can be seen: setting a shader
    // path also selects output filter mode 2 and moves the renderer to OpenGL.
    m->settings.renderer = 0;
    launcher_model_set_shader_path(m.get(), "presets/crt.glslp");
    EXPECT_STREQ(m->settings.shader_path, "presets/crt.glslp");
    EXPECT_EQ(m->settings.output_filter_mode, 2);
    EXPECT_EQ(m->settings.renderer, 1);
    launcher_model_clear_shader_path(m.get());
    EXPECT_STREQ(m->settings.shader_path, "");

    // Geometry correction can be switched on at 1x supersampling but is reported as inert there;
    // raising the factor to 2 makes it effective without another toggle.
    m->settings.supersampling = 1;
    EXPECT_EQ(launcher_model_toggle_geometry_correction(m.get()), 1);
    EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), 1);
    m->settings.supersampling = 2;
    EXPECT_EQ(launcher_model_geometry_correction_inert(m.get()), 0);
    m->settings.screen_kind = 3;
    // The return value tells whether the cycle wrapped, not the new kind: 3 steps to 0 and yields
    // 1.
    EXPECT_EQ(launcher_model_cycle_screen_kind(m.get()), 1) << "wrapped";
    EXPECT_EQ(m->settings.screen_kind, 0);
    EXPECT_EQ(launcher_model_toggle_fullscreen(m.get()), 1);
    EXPECT_EQ(launcher_model_toggle_fullscreen(m.get()), 0);
    // Fullscreen mode 2 counts as on, so the toggle goes to 0 and not to 1.
    m->settings.fullscreen_mode = 2;
    EXPECT_EQ(launcher_model_toggle_fullscreen(m.get()), 0);
    EXPECT_EQ(launcher_model_toggle_skip_fmv(m.get()), 1);
    EXPECT_EQ(launcher_model_toggle_frame_interp(m.get()), 1);
}

TEST(LauncherSettingsRows, ViewsAndRestoringTheDefaults)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    launcher_model_set_view(m.get(), 5);
    EXPECT_EQ(m->view, LAUNCHER_VIEW_ASSIST);
    launcher_model_set_view(m.get(), 6);
    EXPECT_EQ(m->view, LAUNCHER_VIEW_CREDITS);
    // A view number past the last one is ignored and the current view stays.
    launcher_model_set_view(m.get(), 7);
    EXPECT_EQ(m->view, LAUNCHER_VIEW_CREDITS);
    // The pending netplay start survives selecting the netplay view again, and is dropped on
    // moving to another view.
    m->view = LAUNCHER_VIEW_NETPLAY;
    m->netplay_start = true;
    launcher_model_set_view(m.get(), LAUNCHER_VIEW_NETPLAY);
    EXPECT_TRUE(m->netplay_start);
    launcher_model_set_view(m.get(), LAUNCHER_VIEW_DASHBOARD);
    EXPECT_FALSE(m->netplay_start);
    // The player index is clamped to the last slot, so 11 becomes 7, and the controller view opens
    // in the same call.
    launcher_model_open_config(m.get(), 11);
    EXPECT_EQ(m->view, LAUNCHER_VIEW_CONTROLLER);
    EXPECT_EQ(m->config_player, 7);

    // This host gives no defaults copy: nothing to restore.
    EXPECT_EQ(launcher_model_can_restore_defaults(m.get()), 0);
    launcher_model_request_restore_defaults(m.get());
    EXPECT_FALSE(m->restore_confirm_open);

    // The defaults differ from the current settings, so a restore that did nothing would be
    // noticed. Depth 999 is deliberately outside the list.
    TavrixLauncherCSettings defaults{};
    defaults.volume = 77;
    defaults.rewind_depth = 999;
    defaults.rewind_interval = 30;
    std::strcpy(defaults.bios_path, "/bios/x.bin");
    g.default_settings = &defaults;
    TavrixLauncherCSettings s{};
    s.volume = 10;
    auto r = make_model(&s, &g);
    EXPECT_EQ(launcher_model_can_restore_defaults(r.get()), 1);
    // Restoring takes two steps: the request only opens the confirmation, and the second call
    // applies the defaults and closes it.
    launcher_model_request_restore_defaults(r.get());
    EXPECT_TRUE(r->restore_confirm_open);
    launcher_model_restore_defaults(r.get());
    EXPECT_FALSE(r->restore_confirm_open);
    EXPECT_EQ(r->settings.volume, 77);
    // The restore is not a plain copy of the block: volume and BIOS path arrive unchanged, but
    // depth 999 becomes 50 and interval 30 becomes 15.
    EXPECT_EQ(r->settings.rewind_depth, 50);
    EXPECT_EQ(r->settings.rewind_interval, 15);
    EXPECT_STREQ(r->settings.bios_path, "/bios/x.bin");
}

} // namespace
