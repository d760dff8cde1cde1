// Building the model: the profile a console name selects, the player limit, the disc set,
// and how the settings block is normalised on the way in.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/launcher/launcher_test_support.h"

using launcher_test::make_model;
using launcher_test::psx_info;

namespace {

// Builds models from hand-filled settings and game records and compares the resulting fields with
// expected values. Most tests start from psx_info, change a field or two and build a new model for
// each variation; a zeroed record shows what happens when the host offers nothing. No window or
// provider is involved, and no test depends on another.
TEST(LauncherModelInit, TheConsoleNameSelectsTheProfileAndItsPlayers)
{
    struct Case {
        const char* name;
        bool psx_offers; // some offer that marks a PlayStation-like host
        const char* profile;
        int limit;       // with max_players 8
    } cases[] = {
        {"PLAYSTATION", true, "PLAYSTATION", 8},
        {"playstation", false, "PLAYSTATION", 8},
        {"SUPER NINTENDO", true, "SUPER NINTENDO", 2},
        {"NINTENDO 64", false, "NINTENDO 64", 4},
        {"genesis", false, "SEGA GENESIS", 2},
        {"Sega Genesis", false, "SEGA GENESIS", 2},
        {"nintendo", false, "NINTENDO ENTERTAINMENT SYSTEM", 2},
        {"GAME BOY", false, "GAME BOY", 1},
        {"GAME BOY COLOR", false, "GAME BOY COLOR", 1},
        {"VIRTUAL BOY", false, "VIRTUAL BOY", 2},
        {"", true, "PLAYSTATION", 8},
        {nullptr, true, "PLAYSTATION", 8},
        {"", false, "SUPER NINTENDO", 2},
        {"ATARI", false, "SUPER NINTENDO", 2},
    };
    // A known name decides by itself: "SUPER NINTENDO" keeps its profile even with a PlayStation
    // offer. An empty or null name lets the offers decide, and an unknown name without offers,
    // such as "ATARI", ends at the Super Nintendo profile. The limit is the 8 given here, cut to
    // what the profile allows, so 4 for "NINTENDO 64".
    for (const Case& c : cases) {
        TavrixLauncherCGameInfo g{};
        g.console_name = c.name;
        g.max_players = 8;
        g.renderer_offered = c.psx_offers;
        auto m = make_model(nullptr, &g);
        EXPECT_STREQ(m->profile->display_name, c.profile) << (c.name ? c.name : "(null)");
        EXPECT_EQ(m->player_limit, c.limit) << (c.name ? c.name : "(null)");
    }
    // Each other offer counts the same as the renderer.
    for (int32_t TavrixLauncherCGameInfo::*offer :
         {&TavrixLauncherCGameInfo::input_sources_offered, &TavrixLauncherCGameInfo::window_size_offered,
          &TavrixLauncherCGameInfo::bios_selectable, &TavrixLauncherCGameInfo::supersampling_offered}) {
        // The record has no console name, so the single offer is all that can select the profile.
        // The value 5 shows that an offer need not be exactly 1.
        TavrixLauncherCGameInfo g{};
        g.*offer = 5;
        EXPECT_TRUE(launcher_profile_is_psx(make_model(nullptr, &g)->profile));
    }
}

TEST(LauncherModelInit, PlayerLimitComesFromTheRecordCappedByTheProfile)
{
    // 0 stands for no stated limit and gives 2, a negative count is raised to 1, and 12 is cut to
    // the profile's 8.
    for (auto [max_players, expected] : {std::pair{0, 2}, {1, 1}, {3, 3}, {8, 8}, {12, 8}, {-4, 1}}) {
        TavrixLauncherCGameInfo g = psx_info();
        g.max_players = max_players;
        EXPECT_EQ(make_model(nullptr, &g)->player_limit, expected) << max_players;
    }
}

TEST(LauncherModelInit, TheDiscSetEndsAtTheFirstDiscWithoutAPath)
{
    TavrixLauncherCDisc discs[10] = {};
    const char* paths[10] = {"a.cue", "b.cue", "c.cue", "d.cue", "e.cue", "f.cue", "g.cue", "h.cue", "i.cue", "j.cue"};
    for (int i = 0; i < 10; ++i)
        discs[i].path = paths[i];
    // In {3, 1, 1} the second of three paths is empty, so the set ends after one disc and the
    // third is never reached. Ten good discs are cut to 8. An empty first path leaves no set at
    // all, and the selection is then -1.
    struct Case {
        int count;
        int empty_at; // -1: none
        int expected;
    } cases[] = {{3, 1, 1}, {3, -1, 3}, {10, -1, 8}, {0, -1, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        // Each case empties a path in its own copy, so the next case starts from the full list
        // again.
        TavrixLauncherCDisc copy[10];
        std::memcpy(copy, discs, sizeof copy);
        if (c.empty_at >= 0)
            copy[c.empty_at].path = "";
        TavrixLauncherCGameInfo g = psx_info();
        g.discs = copy;
        g.disc_count = c.count;
        auto m = make_model(nullptr, &g);
        EXPECT_EQ(launcher_model_disc_count(m.get()), c.expected) << c.count << "/" << c.empty_at;
        EXPECT_EQ(launcher_model_disc_selected(m.get()), c.expected ? 0 : -1);
    }
    TavrixLauncherCGameInfo g = psx_info();
    g.discs = discs;
    g.disc_count = 3;
    TavrixLauncherCSettings s{};
    // The selection counts from 0, so with three discs both 3 and 9 come back as 2, the last one.
    s.selected_disc = 3;
    EXPECT_EQ(make_model(&s, &g)->disc_selected, 2);
    s.selected_disc = 9;
    EXPECT_EQ(make_model(&s, &g)->disc_selected, 2);
    s.selected_disc = 0;
    EXPECT_EQ(make_model(&s, &g)->disc_selected, 0);
}

TEST(LauncherModelInit, TheSettingsBlockIsNormalisedOnTheWayIn)
{
    TavrixLauncherCSettings s{};
    // Nearly every value here is out of range or not one the host offers, so each check below
    // shows a correction and not a value passed through.
    s.rewind_depth = 120;
    s.rewind_interval = 30;
    s.interp_fps = 60;
    // The second player's dead zone follows the first: 23 becomes 20 for both, and the 90 is
    // dropped.
    s.deadzone[0] = 23;
    s.deadzone[1] = 90;
    s.window_width = 1024;
    s.renderer = 7;
    s.fmv_filter = 0;
    s.vsync_mode = 9;
    s.supersampling = 9;
    s.screen_kind = 12;
    s.texture_filter = 5;
    s.memcard_enabled[0] = 0;
    s.memcard_enabled[1] = 0;
    s.player_source[0] = 1;
    s.pad_type[0] = 1; // a keyboard player gets the d-pad
    s.pad_type[1] = 0;
    s.adaptive_view = 1;
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(&s, &g);
    const TavrixLauncherCSettings& n = m->settings;
    EXPECT_EQ(n.rewind_depth, 50);
    EXPECT_EQ(n.rewind_interval, 15);
    EXPECT_EQ(n.interp_fps, 0);
    EXPECT_EQ(n.deadzone[0], 20);
    EXPECT_EQ(n.deadzone[1], 20);
    EXPECT_EQ(n.window_width, 960);
    EXPECT_EQ(n.renderer, 1) << "the first renderer named OpenGL";
    EXPECT_EQ(n.fmv_filter, 4);
    EXPECT_EQ(n.vsync_mode, 1);
    EXPECT_EQ(n.supersampling, 4);
    EXPECT_EQ(n.screen_kind, 3);
    EXPECT_EQ(n.texture_filter, 1);
    EXPECT_EQ(n.memcard_enabled[0], 1);
    EXPECT_EQ(n.memcard_enabled[1], 1);
    EXPECT_EQ(n.pad_type[0], 2);
    EXPECT_EQ(n.pad_type[1], 1);
    EXPECT_EQ(n.adaptive_view, 0) << "adaptive view is not offered";
    EXPECT_STREQ(m->game_title, "Test Game");
    EXPECT_STREQ(m->media_noun, "Disc");

    // 75 is cut to 50, and reading it from the second player shows again that one value serves
    // both. The -3 below is raised to 0.
    s.deadzone[0] = 75;
    EXPECT_EQ(make_model(&s, &g)->settings.deadzone[1], 50);
    s.deadzone[0] = -3;
    EXPECT_EQ(make_model(&s, &g)->settings.deadzone[0], 0);

    // Rows that are not offered keep what the host gave.
    TavrixLauncherCGameInfo bare{};
    // The name alone still selects the PlayStation profile, so the different results come from the
    // missing offers and not from another profile.
    bare.console_name = "PLAYSTATION";
    auto plain = make_model(&s, &bare);
    EXPECT_EQ(plain->settings.window_width, 1024);
    EXPECT_EQ(plain->settings.interp_fps, 60);
    EXPECT_EQ(plain->settings.vsync_mode, 9);
    EXPECT_STREQ(plain->media_noun, "ROM");
}

TEST(LauncherModelInit, WithoutASettingsBlockTheRewindDefaultsApply)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    EXPECT_EQ(m->settings.rewind_depth, 50);
    EXPECT_EQ(m->settings.rewind_interval, 15);
    EXPECT_EQ(m->view, LAUNCHER_VIEW_DASHBOARD);
    EXPECT_EQ(m->launch_result, LAUNCH_RUNNING);
    // Both pointers may be null: the model is still built, with no players and placeholder texts
    // for the media.
    auto none = make_model(nullptr, nullptr);
    EXPECT_EQ(none->settings.player_count, 0);
    EXPECT_STREQ(none->media_noun, "ROM");
    EXPECT_STREQ(none->media_label, "(none)");
}

TEST(LauncherModelInit, PadTypesFollowTheSourceOrTheHostsFixedType)
{
    TavrixLauncherCSettings s{};
    // The sources run 0, 1, 2, 0 and so on, while every pad type goes in as 0. Source 1 gives type
    // 2 and the others give type 1, so the result follows from the source alone.
    for (int p = 0; p < 8; ++p) {
        s.player_source[p] = p % 3;
        s.pad_type[p] = 0;
    }
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(&s, &g);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(m->settings.pad_type[p], p % 3 == 1 ? 2 : 1) << p;

    // With the choice taken away the host's type applies to all eight players whatever their
    // source, and 7 is cut to 2.
    g.pad_type_selectable = 0;
    g.fixed_pad_type = 7;
    auto fixed = make_model(&s, &g);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(fixed->settings.pad_type[p], 2) << "clamped fixed type " << p;
}

TEST(LauncherModelInit, PlayerCountAndAssistDefaultsComeFromTheBounds)
{
    const int32_t keys[8] = {66, 65, 0, 0, 0, 0, 0, 0};
    const int32_t pads[8] = {1272, 2040, 0, 0, 0, 0, 0, 0};
    // All zeros give 2 players. A count of 9 is cut to the maximum of 4, and 2 is raised to the
    // minimum of 3. With a minimum of 3 and no maximum, 7 comes down to 3.
    struct Case {
        int min, max, count, expected;
    } cases[] = {{0, 0, 0, 2}, {0, 4, 3, 3}, {0, 4, 9, 4}, {3, 5, 2, 3}, {3, 0, 7, 3}};
    for (const Case& c : cases) {
        TavrixLauncherCGameInfo g = psx_info();
        g.min_players = c.min;
        g.max_visible_players = c.max;
        g.host_shortcut_key_defaults = keys;
        g.host_shortcut_pad_defaults = pads;
        TavrixLauncherCSettings s{};
        s.player_count = c.count;
        // A nonzero binding wins over the host's default, so slot 0 keeps 99 instead of 66. Slot 1
        // is 0, which counts as unset, and takes the default 65.
        s.host_shortcut_keys[0] = 99;
        auto m = make_model(&s, &g);
        EXPECT_EQ(m->settings.player_count, c.expected) << c.min << " " << c.max << " " << c.count;
        EXPECT_EQ(m->settings.host_shortcut_keys[0], 99) << "a set binding stays";
        EXPECT_EQ(m->settings.host_shortcut_keys[1], 65);
        EXPECT_EQ(m->settings.host_shortcut_pads[1], 2040);
        EXPECT_EQ(m->settings.host_shortcut_keys[2], 0) << "only the offered shortcuts are filled";
    }
}

TEST(LauncherModelInit, BindingTextsStartUnboundForTheProfilesButtons)
{
    TavrixLauncherCGameInfo g = psx_info();
    auto m = make_model(nullptr, &g);
    // All eight player slots are filled, for as many buttons as the profile's button_count.
    for (int p = 0; p < 8; ++p)
        for (int b = 0; b < 24; ++b) {
            EXPECT_STREQ(m->key_label[p][b], "(unbound)");
            EXPECT_STREQ(m->pad_label[p][b], "(unbound)");
        }
    EXPECT_STREQ(m->binding_name[4], "A");
    EXPECT_STREQ(m->binding_name[11], "Select");
    // Hotkey texts start empty, unlike the button texts above.
    EXPECT_STREQ(m->hotkey_label[0], "");
    EXPECT_EQ(m->profile->hotkey_mask, 50065);
    EXPECT_EQ(m->profile->button_count, 24);
    EXPECT_STREQ(kPsxPadButtons[6].name, "Cross");
    EXPECT_EQ(kPsxPadButtons[23].index, 23);
}

TEST(LauncherModelInit, SetupFieldsCountOnlyWhenTheHostOffersSetup)
{
    // Without captures these lambdas convert to the record's function pointers; build fills two
    // slots because both have the same signature.
    auto prepare = [](const char*, char*, size_t, char*, size_t) { return 1; };
    auto build = [](const char*, char*, size_t, char*, size_t, TavrixLauncherCProgressFn, void*) { return 1; };
    TavrixLauncherCGameInfo g = psx_info();
    g.prepare_disc = prepare;
    g.rebuild = build;
    g.pgo_optimize = build;
    // On its own this does not open the setup: while setup_offered is 0 the model drops
    // prepare_disc and rebuild and stays closed. Once setup_offered is 1 the same record opens it
    // at step 1.
    g.setup_always = 1;
    auto m = make_model(nullptr, &g);
    EXPECT_EQ(m->info.prepare_disc, nullptr);
    EXPECT_EQ(m->info.rebuild, nullptr);
    EXPECT_NE(m->info.pgo_optimize, nullptr) << "the FMV jobs are offered without setup";
    EXPECT_FALSE(m->setup_open);
    g.setup_offered = 1;
    auto with_setup = make_model(nullptr, &g);
    EXPECT_NE(with_setup->info.prepare_disc, nullptr);
    EXPECT_TRUE(with_setup->setup_open);
    EXPECT_EQ(with_setup->setup_step, 1);
}

} // namespace
