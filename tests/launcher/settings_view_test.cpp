// The settings and controller screens' decisions without a window: where the settings view
// puts each listed panel, the display and audio panels' layouts, the hotkey table, the
// shader presets found under assets/shaders, the controller card grid, the input-source
// list a player may pick from, the binding table chosen and the pad binding texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_controller_view.h"
#include "launcher/launcher_files.h"
#include "launcher/launcher_screens.h"
#include "launcher/launcher_settings_view.h"
#include "launcher/psx_pad_binds.h"
#include "runtime/mods/mod_provider.h"
#include "tests/launcher/launcher_test_support.h"

namespace fs = std::filesystem;
using namespace launcher_test;

namespace {

// Compares panels by name and in order, so a failed check prints the two lists instead of
// pointers. Entries are dereferenced unchecked and must not be null.
std::vector<std::string> names(const std::vector<const LauncherPanel*>& panels)
{
    std::vector<std::string> out;
    for (const LauncherPanel* p : panels)
        out.push_back(p->name);
    return out;
}

// Fill settings and info before build(), which passes the addresses of both to make_model.
// Building again replaces the model, along with a profile or player set on the old one. As m is
// declared last it is destroyed first, while settings and info still exist.
struct Host {
    TavrixLauncherCSettings settings{};
    TavrixLauncherCGameInfo info = psx_info();
    std::unique_ptr<LauncherModel> m;
    void build() { m = make_model(&settings, &info); }
};

TEST(SettingsView, ThePlayStationListPutsHotkeysInTheRightColumn)
{
    Host s;
    s.info.bios_selectable = 1;
    s.settings.multitap = 1;
    s.build();
    const SettingsPlan plan = settings_plan(s.m.get());
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(plan.left, nullptr);
    EXPECT_STREQ(plan.left->name, "video");
    ASSERT_NE(plan.right, nullptr);
    EXPECT_STREQ(plan.right->name, "audio");
    EXPECT_EQ(names(plan.stacked), (std::vector<std::string>{"input", "system", "hotkeys"}));
    EXPECT_EQ(plan.full_width, nullptr);

    // Without multitap seats and a BIOS choice their panels leave no gap.
    Host bare;
    // Multitap is already 0 in the zeroed settings, so lowering the player count to 2 removes the
    // other source of extra seats and only the hotkeys remain.
    bare.info.max_players = 2;
    bare.build();
    EXPECT_EQ(names(settings_plan(bare.m.get()).stacked), (std::vector<std::string>{"hotkeys"}));
}

TEST(SettingsView, OtherListsPutHotkeysUnderBothColumnsAndSkipPanelsOutsideTheRightColumn)
{
    Host s;
    s.info.console_name = "SUPER NINTENDO";
    s.info.console_id = "snes";
    s.build();
    SettingsPlan plan = settings_plan(s.m.get());
    EXPECT_TRUE(plan.stacked.empty()) << "the generic list's input panel has nothing to offer here";
    ASSERT_NE(plan.full_width, nullptr);
    EXPECT_STREQ(plan.full_width->name, "hotkeys");

    // A listed panel whose registry column is not 1 is never drawn by the view, and the
    // hotkeys of the PS1 list go to the column whatever their registry column.
    static const char* const kList[] = {"audio", "save", "identity", "", "hotkeys", nullptr};
    // A copy, so that changing the list and the id leaves the shared PlayStation profile as it is
    // for other tests.
    LauncherSystemProfile custom = kSystemProfilePsx;
    custom.settings_panels = kList;
    s.info = psx_info();
    s.info.identity_offered = 1;
    s.build();
    // This must follow build(), since a new model comes with its own profile. The model points at
    // the local copy, so later edits to it take effect without another build.
    s.m->profile = &custom;
    plan = settings_plan(s.m.get());
    EXPECT_EQ(plan.left, nullptr);
    EXPECT_EQ(names(plan.stacked), (std::vector<std::string>{"identity", "hotkeys"}));
    // Only the id changes while the list stays the same, which shows that the place of the hotkeys
    // depends on the console's id: "hotkeys" moves from the stacked panels to the full width.
    custom.id = "snes";
    plan = settings_plan(s.m.get());
    EXPECT_EQ(names(plan.stacked), (std::vector<std::string>{"identity"}));
    EXPECT_STREQ(plan.full_width->name, "hotkeys");

    // Without a profile there is no panel list to place, and the plan must come back with null
    // panels instead of failing.
    s.m->profile = nullptr;
    plan = settings_plan(s.m.get());
    EXPECT_EQ(plan.left, nullptr);
    EXPECT_EQ(plan.full_width, nullptr);
}

TEST(SettingsView, DisplayAndAudioPanelLayouts)
{
    Host ps1;
    ps1.build();
    EXPECT_TRUE(display_full_layout(ps1.m.get()));
    EXPECT_TRUE(display_panel_rich(ps1.m.get()));
    EXPECT_TRUE(audio_panel_rich(ps1.m.get())) << "high-quality SPU is offered";

    // The pointer to member names the one offer a row switches on, so a row tests that field
    // alone. A null pointer leaves the host without offers.
    struct Case {
        const char* name;
        int32_t TavrixLauncherCGameInfo::* offer;
        bool full, rich;
    } cases[] = {
        {"nothing", nullptr, false, false},
        {"VSync", &TavrixLauncherCGameInfo::vsync_mode_offered, true, true},
        {"FMV filtering", &TavrixLauncherCGameInfo::fmv_filter_offered, true, true},
        {"shader presets", &TavrixLauncherCGameInfo::shader_offered, false, true},
        {"integer scaling", &TavrixLauncherCGameInfo::integer_scale_offered, false, true},
        {"screen layouts", &TavrixLauncherCGameInfo::display_layout_count, false, true},
    };
    for (const Case& c : cases) {
        Host s;
        // Clears everything psx_info() offers. Only the console name is put back, so the layouts
        // below can be traced to the single offer of the row.
        s.info = TavrixLauncherCGameInfo{};
        s.info.console_name = "PLAYSTATION";
        if (c.offer)
            s.info.*c.offer = 1;
        static const char* const kLayouts[] = {"One"};
        // A layout count needs labels behind it, so this row alone also supplies an array whose
        // one entry matches the count of 1.
        if (c.offer == &TavrixLauncherCGameInfo::display_layout_count)
            s.info.display_layout_labels = kLayouts;
        s.build();
        // VSync and FMV filtering ask for the full layout and the rich panel; the other offers ask
        // for the rich panel only. None of them may make the audio panel rich.
        EXPECT_EQ(display_full_layout(s.m.get()), c.full) << c.name;
        EXPECT_EQ(display_panel_rich(s.m.get()), c.rich) << c.name;
        EXPECT_FALSE(audio_panel_rich(s.m.get())) << c.name;
    }
    static const char* const kLanguages[] = {"English"};
    static const char* const kDevices[] = {"Speakers"};
    // The language list and the extra audio devices are tried on separate hosts, since either one
    // alone must be enough for the rich audio panel.
    Host lang;
    lang.info = TavrixLauncherCGameInfo{};
    lang.info.language_labels = kLanguages;
    lang.info.language_count = 1;
    lang.build();
    EXPECT_TRUE(audio_panel_rich(lang.m.get()));
    Host dev;
    dev.info = TavrixLauncherCGameInfo{};
    dev.info.audio_extra_labels = kDevices;
    dev.info.audio_extra_count = 1;
    dev.build();
    EXPECT_TRUE(audio_panel_rich(dev.m.get()));
}

TEST(SettingsView, HotkeyTableListsTheProfilesHotkeysInUpToThreeColumns)
{
    Host s;
    s.build();
    // Bit n stands for hotkey n, so this profile lists hotkeys 0, 4, 7, 8, 9, 14 and 15.
    EXPECT_EQ(hotkeys_listed(s.m.get()), (1 << 0) | (1 << 4) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 14) | (1 << 15));
    s.m->profile = nullptr;
    EXPECT_EQ(hotkeys_listed(s.m.get()), 0x7FF) << "hotkeys 0-10 without a profile";
    LauncherSystemProfile none = kSystemProfilePsx;
    // A mask of 0 in a profile means no hotkeys at all. It must not be mistaken for a missing
    // profile, which gives the default 0x7FF, bits 0 to 10.
    none.hotkey_mask = 0;
    s.m->profile = &none;
    EXPECT_EQ(hotkeys_listed(s.m.get()), 0);
    // The widths sit on both sides of each step: 559 and 560 for the second column, 839 and 840
    // for the third. Width 0 still gives one column, and 3000 stays at three.
    const std::pair<float, int> widths[] = {{0, 1}, {559, 1}, {560, 2}, {839, 2}, {840, 3}, {3000, 3}};
    for (auto [w, n] : widths)
        EXPECT_EQ(hotkey_columns(w), n) << w;
}

TEST(SettingsView, ShaderPresetsAreFoundUnderAssetsShaders)
{
    Scratch scratch;
    refresh_shader_presets();
    EXPECT_TRUE(shader_presets().empty()) << "no folder, no presets";
    // Three of these files count. The extension is matched whole and in any case, so CRT.GLSLP is
    // taken while .glsl.bak and .glslpx are not. A file or folder whose name begins with an
    // underscore or a dot is left out, with what the folder holds.
    for (const char* f : {"assets/shaders/crt/royale-v2_hd.glslp", "assets/shaders/CRT.GLSLP",
                          "assets/shaders/crt.glsl", "assets/shaders/crt.glsl.bak", "assets/shaders/crt.glslpx",
                          "assets/shaders/_z.glsl", "assets/shaders/_hidden/x.glsl", "assets/shaders/.dot/y.glsl",
                          "assets/shaders/notes.txt"})
        scratch.file(f, 4);
    // The link points back at the folder that holds it. A search that followed it would meet the
    // same presets again at ever deeper paths; the exact lists below show that it is not entered.
    fs::create_directory_symlink(scratch / "assets/shaders", scratch / "assets/shaders/loop");
    refresh_shader_presets();
    std::vector<std::string> labels, paths;
    for (const ShaderPresetEntry& e : shader_presets()) {
        labels.push_back(e.label);
        paths.push_back(e.path);
    }
    // A label comes from the path below assets/shaders without its extension: slashes, hyphens and
    // underscores become spaces and each word gets a capital, so crt/royale-v2_hd.glslp reads "Crt
    // Royale V2 Hd". Letters that are already capitals stay, which keeps "CRT" apart from "Crt".
    EXPECT_EQ(labels, (std::vector<std::string>{"CRT", "Crt", "Crt Royale V2 Hd"}));
    EXPECT_EQ(paths, (std::vector<std::string>{"assets/shaders/CRT.GLSLP", "assets/shaders/crt.glsl",
                                               "assets/shaders/crt/royale-v2_hd.glslp"}));
    // Only the last extension is cut. The inner dot stays and does not start a new word, so the x
    // after it remains small.
    EXPECT_EQ(shader_preset_label("a_b/c-d e.x.glsl"), "A B C D E.x");
}

// ---- Controller screens ----------------------------------------------------------------------

TEST(ControllerView, CardsPerRow)
{
    // The arguments are the width, the gap and the player count. Two cards need 300 + 16 + 300 =
    // 616, so one unit less leaves room for one. The result stays between 1, even at width 0, and
    // the player count.
    EXPECT_EQ(controller_cards_per_row(616, 16, 5), 2) << "two cards of 300 and a gap";
    EXPECT_EQ(controller_cards_per_row(615, 16, 5), 1);
    EXPECT_EQ(controller_cards_per_row(5000, 16, 3), 3) << "never more than the players";
    EXPECT_EQ(controller_cards_per_row(0, 16, 8), 1);
}

// A mod provider double: its features, in order, and whether each is on and drives the
// camera.
struct CameraFeature {
    bool enabled;
    bool camera;
};
// The provider's callbacks are plain function pointers that cannot capture, so the features and
// the flag live at file scope. The list is read at each callback, but the flag only while
// camera_provider() runs.
std::vector<CameraFeature> s_camera_features;
bool s_feature_get_offered = true;
TavrixLauncherCModProvider camera_provider()
{
    TavrixLauncherCModProvider p{};
    p.feature_count = [](void*) { return int(s_camera_features.size()); };
    // With the flag off the pointer stays null from the zeroed table, while feature_count still
    // reports features. The view has to cope with that pair.
    if (s_feature_get_offered)
        p.feature_get = [](void*, int i, TavrixLauncherCModFeature* out) {
            *out = TavrixLauncherCModFeature{};
            // The index is used unchecked: callers must stay between 0 and feature_count() - 1.
            out->enabled = s_camera_features[size_t(i)].enabled;
            out->camera_controls = s_camera_features[size_t(i)].camera;
            return 1;
        };
    return p;
}

// The configuration view's sections for each kind of host and player: this program's host
// gives the source, the bindings and the host shortcuts; the offers of other consoles add
// theirs, the 3D camera only for the first player and only with an enabled camera feature,
// and hidden bindings end the view before the bindings, the Zapper and the shortcuts.
TEST(ControllerView, ConfigurationSectionsFollowTheOffers)
{
    using Sections = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(TavrixLauncherCGameInfo&, TavrixLauncherCSettings&)> host;
        int player;
        std::vector<CameraFeature> features;
        bool feature_get;
        Sections sections;
        bool on_gamepad = false;  // the player takes a gamepad once the model is built
    };
    const auto none = [](TavrixLauncherCGameInfo&, TavrixLauncherCSettings&) {};
    // Two Transfer Pak ports serve players 0 and 1, so player 2 gets no "cfg_tpak". Source 1 is
    // the keyboard, which the mouse section depends on.
    const auto all = [](TavrixLauncherCGameInfo& g, TavrixLauncherCSettings& s) {
        g.tpak_count = 2;
        g.mouse_offered = g.gyro_offered = g.zapper_offered = 1;
        s.player_source[0] = s.player_source[1] = s.player_source[2] = 1;
    };
    // The sections in the order of the view. Other rows leave some out but keep this order, and
    // the comparison checks both.
    const Sections every = {"cfg_src",    "cfg_tpak",  "cfg_mouse",       "cfg_motion",
                            "cfg_camera", "cfg_binds", "cfg_zapper",      "cfg_assist_binds"};
    // For the camera one feature must have both flags. The first player's row has such a feature
    // in third place, after two that have one flag each; the row without an enabled camera feature
    // spreads the two flags over two features and gets no "cfg_camera".
    const std::vector<Case> cases = {
        {"this program's host", none, 0, {}, true, {"cfg_src", "cfg_binds", "cfg_assist_binds"}},
        {"every offer, first player", all, 0, {{false, true}, {true, false}, {true, true}}, true, every},
        {"every offer, second player", all, 1, {{true, true}}, true,
         {"cfg_src", "cfg_tpak", "cfg_mouse", "cfg_binds", "cfg_zapper", "cfg_assist_binds"}},
        {"a player beyond the Transfer Pak ports", all, 2, {}, true,
         {"cfg_src", "cfg_mouse", "cfg_binds", "cfg_zapper", "cfg_assist_binds"}},
        {"the mouse only for a keyboard player", all, 0, {}, true,
         {"cfg_src", "cfg_tpak", "cfg_motion", "cfg_binds", "cfg_zapper", "cfg_assist_binds"}, true},
        {"no enabled feature drives the camera", all, 0, {{true, false}, {false, true}}, true,
         {"cfg_src", "cfg_tpak", "cfg_mouse", "cfg_motion", "cfg_binds", "cfg_zapper", "cfg_assist_binds"}},
        {"a provider without the feature record", all, 0, {{true, true}}, false,
         {"cfg_src", "cfg_tpak", "cfg_mouse", "cfg_motion", "cfg_binds", "cfg_zapper", "cfg_assist_binds"}},
        {"bindings hidden",
         [&](TavrixLauncherCGameInfo& g, TavrixLauncherCSettings& s) {
             all(g, s);
             g.bindings_hidden = 1;
         },
         0, {{true, true}}, true, {"cfg_src", "cfg_tpak", "cfg_mouse", "cfg_motion", "cfg_camera"}},
    };
    for (const Case& c : cases) {
        Host h;
        c.host(h.info, h.settings);
        // Both globals are set before camera_provider() is called, because it decides there
        // whether feature_get is filled in.
        s_camera_features = c.features;
        s_feature_get_offered = c.feature_get;
        const TavrixLauncherCModProvider provider = camera_provider();
        h.info.mod_provider = &provider;
        h.build();
        h.m->config_player = c.player;
        // Replaces the keyboard source that came from the settings, so "cfg_mouse" drops out
        // although the host still offers the mouse.
        if (c.on_gamepad)
            launcher_model_set_source(h.m.get(), c.player, 2, 7, "Pad", "03000000000000000000000000000001");
        EXPECT_EQ(controller_config_sections(h.m.get()), c.sections) << c.name;
    }
    // The flag outlives the test, and the last case need not be the one that leaves it on.
    s_feature_get_offered = true;
}

TEST(ControllerView, PadBindingTexts)
{
    // Codes of 0 and below are unbound. Codes from 1 are a button index plus one, so 5 is button
    // 4, "select". From 100 on they come in pairs per axis, minus then plus: 111 is axis 5, plus.
    // Above 1000 the rest is a mask of buttons held together: 1003 has bits 0 and 1, "a + b",
    // while 1000 itself has no button.
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {{0, "(unbound)"},  {-3, "(unbound)"}, {1, "a"},          {5, "select"},
                 {10, "l1"},       {11, "r1"},        {8, "l3"},          {9, "r3"},
                 {100, "leftx-"},  {101, "leftx+"},   {111, "righttrigger+"}, {1000, "(unbound)"},
                 {1003, "a + b"},  {1000 + (1 << 4) + (1 << 6), "select + start"}};
    for (const Case& c : cases) {
        char out[48];
        settings_pad_label(c.code, out);
        EXPECT_STREQ(out, c.text) << c.code;
    }
    char out[48];
    settings_pad_label(1000 + 0x7FFF, out);
    // The mask names 15 buttons, far more than fits. 47 characters leave the last of the 48 bytes
    // for the terminator.
    EXPECT_EQ(std::strlen(out), 47u) << "a long chord is cut to the buffer";
    EXPECT_STREQ(settings_pad_button_label(-1), "button");
}

LauncherPadInfo pad(int32_t id, const char* name, const char* guid)
{
    LauncherPadInfo p{};
    p.instance_id = id;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    std::snprintf(p.guid, sizeof p.guid, "%s", guid);
    return p;
}

constexpr const char* kGuidA = "030000005e040000ea02000001000000";
constexpr const char* kGuidB = "03000000de280000ff11000001000000";
constexpr const char* kGuidC = "0500000049190000020400001b010000";

// Each test gets a fresh fixture with its own scratch folder and model, but the connected pads are
// globals of the launcher and have to be cleared by hand.
class SourceList : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_.multitap = 1;
        info_ = psx_info();
        model_ = make_model(&settings_, &info_);
        // The binds are loaded once the model exists and before a test saves profiles through
        // psx_input_ini_path().
        launcher_binds_load(model_.get(), (scratch_ / "config.ini").c_str(), (scratch_ / "keybinds.ini").c_str());
    }
    void TearDown() override { g_pad_count = 0; }
    void connect(std::initializer_list<LauncherPadInfo> pads)
    {
        // Starts from zero each time, so the call replaces the connected pads instead of adding to
        // them, and connect({}) unplugs them all.
        g_pad_count = 0;
        for (const LauncherPadInfo& p : pads)
            g_pads[g_pad_count++] = p;
    }
    // The members are destroyed in reverse order: the model goes first, then the info and settings
    // it was built from, and the scratch folder last.
    Scratch scratch_;
    TavrixLauncherCSettings settings_{};
    TavrixLauncherCGameInfo info_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(SourceList, RememberedPadsComeFirstAndAnUnpluggedOneStaysListed)
{
    // The stick is saved first and so is listed first. The 1 after its name marks a name the user
    // gave; the 0 for "Old Name" lets the live name replace it.
    tvx_psx_pad_binds_save_profile(psx_input_ini_path(), kGuidC, "Arcade Stick", 1, 20);
    tvx_psx_pad_binds_save_profile(psx_input_ini_path(), kGuidA, "Old Name", 0, 20);
    // Two saved and three connected pads give three rows: kGuidA is both saved and connected, and
    // the two pads sharing kGuidB become one row that keeps the first instance, 8.
    connect({pad(7, "Live Pad", kGuidA), pad(8, "Gamepad", kGuidB), pad(9, "Twin", kGuidB)});
    const std::vector<SourceRow> rows = controller_source_rows(model_.get(), 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].guid, kGuidC);
    EXPECT_EQ(rows[0].text, "Arcade Stick (disconnected)");
    EXPECT_EQ(rows[0].instance, 0);
    EXPECT_EQ(rows[1].text, "Live Pad") << "the live name replaces a name the user did not give";
    EXPECT_EQ(rows[1].instance, 7);
    EXPECT_EQ(rows[2].text, "Controller") << "a generic name, listed once";
    EXPECT_EQ(rows[2].instance, 8);
    for (const SourceRow& r : rows)
        EXPECT_FALSE(r.selected || r.disabled);
}

TEST_F(SourceList, APadTakenByAnotherVisiblePlayerIsDisabledForTheSecond)
{
    connect({pad(7, "Pad A", kGuidA), pad(8, "Pad B", kGuidB)});
    // Source 2 is a gamepad, here instance 7 for the first player.
    launcher_model_set_source(model_.get(), 0, 2, 7, "Pad A", kGuidA);
    const std::vector<SourceRow> first = controller_source_rows(model_.get(), 0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].selected);
    EXPECT_FALSE(first[0].disabled);
    const std::vector<SourceRow> second = controller_source_rows(model_.get(), 1);
    EXPECT_FALSE(second[0].selected);
    EXPECT_TRUE(second[0].disabled);
    EXPECT_FALSE(second[1].disabled);

    // A player's own pad that is not connected any more is still listed for that player.
    connect({});
    const std::vector<SourceRow> gone = controller_source_rows(model_.get(), 0);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].text, "Pad A (disconnected)");
    // The instance comes from the player's own stored source, unlike a merely remembered pad,
    // which is listed with 0 while unplugged.
    EXPECT_EQ(gone[0].instance, 7);
    // Nothing was saved to input.ini in this test, so the second player has no remembered pad to
    // show.
    EXPECT_TRUE(controller_source_rows(model_.get(), 1).empty());
}

// input.ini remembers 16 pads and 8 may be connected: all of them are listed, each once.
TEST_F(SourceList, EveryRememberedAndConnectedPadIsListedOnce)
{
    std::vector<std::string> guids;
    for (int i = 0; i < 20; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "0300000000000000%016d", i);
        guids.push_back(guid);
        tvx_psx_pad_binds_save_profile(psx_input_ini_path(), guid, "Pad", 1, 20);
    }
    g_pad_count = 0;
    for (int i = 0; i < 8; ++i)
        g_pads[g_pad_count++] = pad(100 + i, "Live", guids[i + 12].c_str());
    const std::vector<SourceRow> rows = controller_source_rows(model_.get(), 0);
    // Of the 20 saved pads the first 16, numbers 0 to 15, are kept. The connected ones are 12 to
    // 19: four of them fall on remembered rows and 16 to 19 add four more. Keeping the latest 16
    // instead would give only 16 rows.
    EXPECT_EQ(rows.size(), 16u + 4u);
    int connected = 0;
    for (const SourceRow& r : rows)
        connected += r.connected;
    EXPECT_EQ(connected, 8);
}

TEST_F(SourceList, TheBindingTableFollowsTheSourceAndCaptureTextsNameTheButton)
{
    EXPECT_EQ(controller_binding_table(model_.get(), 0), BindingTable::PsxKeyboard);
    launcher_model_set_source(model_.get(), 0, 2, 7, "Pad", "");
    // Pad bindings are saved under a GUID, so a gamepad without one has no table of its own and
    // the keyboard table is shown.
    EXPECT_EQ(controller_binding_table(model_.get(), 0), BindingTable::PsxKeyboard) << "a gamepad without a GUID";
    launcher_model_set_source(model_.get(), 0, 2, 7, "Pad", kGuidA);
    EXPECT_EQ(controller_binding_table(model_.get(), 0), BindingTable::PsxGamepad);
    model_->profile = nullptr;
    EXPECT_EQ(controller_binding_table(model_.get(), 0), BindingTable::Generic);
    // The profile is put back before the capture texts are checked, as they use the PlayStation
    // button names.
    model_->profile = &kSystemProfilePsx;

    EXPECT_EQ(psx_capture_status(model_.get(), false), "");
    // Button 6 is Cross, and slot 1 is the alternate binding. Pad capture has no such slot, so its
    // text below speaks of an input only.
    launcher_model_begin_capture_slot(model_.get(), 6, 1);
    EXPECT_EQ(psx_capture_status(model_.get(), false), "Map an alternate key / mouse button to Cross (Esc cancels)");
    launcher_model_begin_pad_capture(model_.get(), 14);
    EXPECT_EQ(psx_capture_status(model_.get(), false), "Map an input to Start (Esc cancels)");
    EXPECT_EQ(psx_capture_status(model_.get(), true), "Release Button (Esc cancels)");
    launcher_model_begin_map_all(model_.get());
    EXPECT_EQ(psx_capture_status(model_.get(), false), "Map an input to Up (Esc cancels) \xE2\x80\x94 Map All");
    // An index beyond the named buttons must give "?" and not read past the names. Map All is
    // still running, so its suffix stays.
    model_->capture_button = 30;
    EXPECT_EQ(psx_capture_status(model_.get(), false), "Map an input to ? (Esc cancels) \xE2\x80\x94 Map All");
}

} // namespace
