// The settings and controller screens and the built-in file picker in the real launcher
// window (Xvfb, Mesa's software OpenGL), driven by REZ_SCRIPT: each panel drawn and
// compared with its golden, widgets clicked, a key and an SDL virtual controller's button
// captured into the binding files, and a file chosen with the built-in picker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_ng_capi.h"
#include "runtime/mods/mod_provider.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/window_support.h"
#include "tests/launcher/x_keys.h"
#include "tests/launcher/xvfb_display.h"

namespace fs = std::filesystem;
using namespace launcher_test;

namespace {

bool wait_for_file(const fs::path& path, int seconds)
{
    for (int i = 0; i < seconds * 50; ++i) {
        if (fs::exists(path) && fs::file_size(path) > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class ScreensWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb_ready());
        setenv("REZ_FORCE_USABLE_BOUNDS", "1600x1200", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // No desktop dialog program: file choices fall back to the built-in picker.
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        setenv("PATH", (scratch_ / "no-dialogs").c_str(), 1);
        info_ = psx_info();
        info_.bios_verify = bios_double;
        info_.disc_verify = disc_double;
        settings_.memcard_enabled[0] = 1;
        settings_.audio_rate = 44100;
        settings_.volume = 80;
        settings_.window_width = 1280;
        settings_.supersampling = 1;
        settings_.rewind_depth = 100;
        settings_.rewind_interval = 4;
        settings_.vsync_mode = 1;
        settings_.fmv_filter = 2;
        settings_.antialias = 2;
        settings_.multitap = 1;
        settings_.player_source[0] = 1;
        settings_.pad_type[0] = 2;
        scratch_.file("virezazi.bin", 512 * 1024);
    }
    void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

    static int bios_double(const char*, TavrixLauncherCBiosVerify* out)
    {
        *out = {};
        out->usable = 1;
        return 1;
    }
    static int disc_double(const char*, TavrixLauncherCDiscVerify* out)
    {
        *out = {};
        std::snprintf(out->serial, sizeof out->serial, "SLUS_871.06");
        std::snprintf(out->region, sizeof out->region, "NTSC-U");
        out->identified = 1;
        out->verdict = 1;
        return 1;
    }

    int run(const std::string& script, const char* media = nullptr)
    {
        setenv("REZ_SCRIPT", script.c_str(), 1);
        const int r = tavrix_launcher_run_window("Test Game - Launcher", &settings_, &info_, nullptr, media, output_,
                                                 sizeof output_);
        unsetenv("REZ_SCRIPT");
        return r;
    }
    std::string shot(const std::string& name) const { return (scratch_ / name).string(); }
    // Another console's host, an NES one: its Zapper offered, player 1 on the keyboard.
    void nes_host()
    {
        info_ = TavrixLauncherCGameInfo{};
        info_.title = "Cartridge Game";
        info_.console_name = "NINTENDO ENTERTAINMENT SYSTEM";
        info_.console_id = "nes";
        info_.max_players = 2;
        info_.input_sources_offered = 1;
        info_.zapper_offered = 1;
        settings_ = TavrixLauncherCSettings{};
        settings_.player_source[0] = 1;
    }

    Scratch scratch_;
    std::string saved_path_;
    TavrixLauncherCGameInfo info_{};
    TavrixLauncherCSettings settings_{};
    char output_[512] = {};
};

// Coordinates at 1280 x 1100. Settings view: Renderer (251, 248), Perspective textures box
// (274, 500), Volume "+" (963, 248), Rewind box (139, 627) while the software renderer
// hides Frame interpolation, the Multitap box (688, 422), the Fullscreen hotkey (898, 614).
// Dashboard: player 2's "D-Pad" (1131, 306).
// Controller view: the Cross binding (574, 374). PLAY (1150, 1038). An empty spot to park
// the pointer: (20, 1080) (not during a key capture, which takes mouse buttons too).
constexpr const char* kSize = "size:1280x1100;wait:3;";
constexpr const char* kPark = "click:20,1080;wait:3;";
// The dashboard's "Browse For Disc", the picker's row "Game (Disc 1).cue" and its "Use
// selected file".
constexpr const char* kBrowseDisc = "click:223,639";
constexpr const char* kPickerGameCue = "click:413,591";
constexpr const char* kUseSelected = "click:394,835";

TEST_F(ScreensWindow, SettingsWidgetsChangeTheSettingsAndAHotkeyIsCaptured)
{
    const std::string disc = scratch_.file("game.cue", 64);
    const int r = run(std::string(kSize) + "view:settings;wait:3;" + kPark + "shot:" + shot("before.png") +
                          ";click:139,627;wait:2;click:274,500;wait:2;click:963,248;wait:2;click:688,422;wait:2;"
                          "click:251,248;wait:3;" +
                          kPark + "shot:" + shot("after.png") + ";click:898,614;wait:3;" + kPark + "shot:" +
                          shot("capture.png") + ";key:F11;wait:3;click:1150,1038;wait:3",
                      disc.c_str());
    ASSERT_EQ(r, TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(settings_.renderer, 1);
    EXPECT_EQ(settings_.perspective_texturing, 1);
    EXPECT_EQ(settings_.volume, 85);
    EXPECT_EQ(settings_.rewind_enabled, 1);
    EXPECT_EQ(settings_.multitap, 0);
    const std::string config = slurp(scratch_ / "config.ini");
    EXPECT_NE(config.find("Fullscreen = F11"), std::string::npos) << config;
    expect_like_golden(shot("before.png"), "settings_panels.png");
    expect_like_golden(shot("after.png"), "settings_panels_changed.png");
    expect_like_golden(shot("capture.png"), "settings_hotkey_capture.png");
}

// The key lands in keybinds.ini at once. The host shortcut's key (Rewind's keyboard cell at
// (657, 824)) is the Rewind hotkey of the settings' hotkey panel: it lands in config.ini
// with the other hotkeys, not in the settings block.
TEST_F(ScreensWindow, AKeyCapturedInTheKeyboardGridLandsInKeybindsIni)
{
    const std::string disc = scratch_.file("game.cue", 64);
    const int r = run(std::string(kSize) + "view:controller;wait:3;" + kPark + "shot:" + shot("grid.png") +
                          ";click:574,374;wait:3;shot:" + shot("capture.png") +
                          ";key:C;wait:3;click:657,824;wait:3;key:F9;wait:3;click:1150,1038;wait:3",
                      disc.c_str());
    EXPECT_EQ(r, TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(settings_.host_shortcut_keys[0], 0);
    const std::string config = slurp(scratch_ / "config.ini");
    EXPECT_NE(config.find("Rewind = F9"), std::string::npos) << config;
    EXPECT_NE(slurp(scratch_ / "keybinds.ini").find("cross     = C\n"), std::string::npos)
        << slurp(scratch_ / "keybinds.ini");
    expect_like_golden(shot("grid.png"), "controller_keyboard_grid.png");
    expect_like_golden(shot("capture.png"), "controller_keyboard_capture.png");
}

// The player plays on an SDL virtual controller: the gamepad grid shows, a click on Cross
// starts a capture, and the controller's Y button (pressed from another thread once the
// screenshot of the capture exists) becomes Cross in input.ini.
TEST_F(ScreensWindow, AButtonOfAVirtualControllerCapturedInTheGamepadGridLandsInInputIni)
{
    start_sdl();
    tavrix_launcher_set_preserve_sdl(1);
    {
        VirtualPad pad("Test Pad");
        settings_.player_source[0] = 2;
        settings_.pad_type[0] = 1;
        std::snprintf(settings_.player_pad_guid[0], sizeof settings_.player_pad_guid[0], "%s", pad.guid().c_str());
        const fs::path marker = shot("capture.png");
        std::atomic<bool> pressed{false};
        std::thread presser([&] {
            if (!wait_for_file(marker, 60))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pad.button(SDL_CONTROLLER_BUTTON_Y, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            pad.button(SDL_CONTROLLER_BUTTON_Y, false);
            pressed = true;
        });
        const int r = run(std::string(kSize) + "view:controller;wait:5;" + kPark + "shot:" + shot("pad.png") +
                          ";click:574,374;wait:3;" + kPark + "shot:" + marker.string() + ";wait:90;shot:" +
                          shot("stored.png") + ";quit");
        presser.join();
        EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
        EXPECT_TRUE(pressed);
        const std::string ini = slurp(scratch_ / "input.ini");
        const size_t section = ini.find("[mapping." + pad.guid() + "]");
        ASSERT_NE(section, std::string::npos) << ini;
        const size_t cross = ini.find("\ncross", section);
        ASSERT_NE(cross, std::string::npos) << ini;
        const std::string line = ini.substr(cross + 1, ini.find('\n', cross + 1) - cross - 1);
        EXPECT_NE(line.find("y"), std::string::npos) << line;
        expect_like_golden(shot("pad.png"), "controller_gamepad_grid.png");
        expect_like_golden(shot("stored.png"), "controller_gamepad_stored.png");
    }
    tavrix_launcher_set_preserve_sdl(0);
}

// A capture started while a button of the player's controller is held waits until the
// controller is at rest: the cell reads "[ release button... ]" until then, and only the
// next press is stored.
TEST_F(ScreensWindow, APadCaptureStartedWithAButtonHeldWaitsForRelease)
{
    start_sdl();
    tavrix_launcher_set_preserve_sdl(1);
    {
        VirtualPad pad("Test Pad");
        settings_.player_source[0] = 2;
        settings_.pad_type[0] = 1;
        std::snprintf(settings_.player_pad_guid[0], sizeof settings_.player_pad_guid[0], "%s", pad.guid().c_str());
        pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
        const fs::path held = shot("held.png"), released = shot("released.png");
        std::thread presser([&] {
            if (!wait_for_file(held, 60)) {
                pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
                return;
            }
            pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
            if (!wait_for_file(released, 60))
                return;
            pad.button(SDL_CONTROLLER_BUTTON_X, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            pad.button(SDL_CONTROLLER_BUTTON_X, false);
        });
        const int r = run(std::string(kSize) + "view:controller;wait:5;click:574,374;wait:5;" + kPark + "shot:" +
                          held.string() + ";wait:30;shot:" + released.string() + ";wait:90;quit");
        presser.join();
        EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
        const std::string ini = slurp(scratch_ / "input.ini");
        const size_t section = ini.find("[mapping." + pad.guid() + "]");
        ASSERT_NE(section, std::string::npos) << ini;
        const size_t cross = ini.find("\ncross", section);
        ASSERT_NE(cross, std::string::npos) << ini;
        const std::string line = ini.substr(cross + 1, ini.find('\n', cross + 1) - cross - 1);
        EXPECT_NE(line.find("= x"), std::string::npos) << line;
        expect_like_golden(held, "controller_gamepad_wait_release.png");
        expect_like_golden(released, "controller_gamepad_released.png");
    }
    tavrix_launcher_set_preserve_sdl(0);
}

// The dashboard's controller panel: a card per visible player (multitap on: four).
TEST_F(ScreensWindow, ThePlayerCardsMatchTheirGoldenAndChooseThePadMode)
{
    const std::string disc = scratch_.file("game.cue", 64);
    const int r = run(std::string(kSize) + kPark + "shot:" + shot("cards.png") + ";click:1131,306;wait:3;" +
                          "click:1150,1038;wait:3",
                      disc.c_str());
    EXPECT_EQ(r, TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(settings_.pad_type[1], 2);
    expect_like_golden(shot("cards.png"), "controller_cards.png");
}

// Another console's host (the launcher's own model serves it; this program's host offers
// none of it): the configuration view of the first player with a Transfer Pak tile showing
// what the host's inspection found, the 3D camera keys of an enabled camera feature and the
// Zapper settings. The tile opens its popup, a camera key is captured and the Zapper's
// mouse switch is turned off, both into the NES keybinds.ini; hidden bindings end the view
// after the camera keys.
int inspect_cartridge(const char*, const char* save, TavrixLauncherCTpakInfo* out)
{
    std::snprintf(out->title, sizeof out->title, "POCKET MONSTERS");
    std::snprintf(out->trainer, sizeof out->trainer, "%s", save ? "RED" : "");
    std::snprintf(out->trainer_id, sizeof out->trainer_id, "%s", save ? "01234" : "");
    out->art = 3;
    return 1;
}

TEST_F(ScreensWindow, OtherConsolesSectionsOfTheConfigurationView)
{
    static TavrixLauncherCModProvider provider{};
    provider.feature_count = [](void*) { return 1; };
    provider.feature_get = [](void*, int, TavrixLauncherCModFeature* out) {
        *out = TavrixLauncherCModFeature{};
        std::snprintf(out->id, sizeof out->id, "voxel");
        out->enabled = 1;
        out->camera_controls = 1;
        return 1;
    };
    nes_host();
    info_.tpak_count = 1;
    info_.tpak_inspect = inspect_cartridge;
    info_.mod_provider = &provider;
    std::snprintf(settings_.tpak_rom_path[0], sizeof settings_.tpak_rom_path[0], "%s",
                  scratch_.file("pocket.gb", 64).c_str());
    std::snprintf(settings_.tpak_save_path[0], sizeof settings_.tpak_save_path[0], "%s",
                  scratch_.file("pocket.sav", 64).c_str());
    const int r = run(std::string(kSize) + "view:controller;wait:3;" + kPark + "shot:" + shot("sections.png") +
                      ";click:632,484;wait:3;" + kPark + "shot:" + shot("popup.png") +
                      ";click:639,799;wait:3;click:667,652;wait:3;key:F;wait:3;" + kPark + "shot:" +
                      shot("captured.png") + ";quit");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("sections.png"), "controller_other_consoles.png");
    expect_like_golden(shot("popup.png"), "controller_transfer_pak_popup.png");
    expect_like_golden(shot("captured.png"), "controller_camera_key_captured.png");
    const std::string keys = slurp(scratch_ / "keybinds.ini");
    EXPECT_NE(keys.find("\nlook_up = F\n"), std::string::npos) << keys;
}

// The Zapper's settings come after the bindings: turning the mouse off reaches the NES
// keybinds.ini, and the clicked box keeps its navigation frame (the theme's focus colour)
// only with REZ_NAV_ALWAYS=1; with the bindings hidden the view ends after the input source.
TEST_F(ScreensWindow, TheZapperSectionAndHiddenBindings)
{
    nes_host();
    const std::string script = std::string(kSize) + "view:controller;wait:3;" + kPark + "shot:" + shot("zapper.png") +
                               ";click:64,618;wait:3;shot:" + shot("clicked.png") + ";quit";
    int r = run(script);
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("zapper.png"), "controller_zapper.png");
    const std::string keys = slurp(scratch_ / "keybinds.ini");
    const size_t zapper = keys.find("[zapper]");
    ASSERT_NE(zapper, std::string::npos) << keys;
    EXPECT_NE(keys.find("\nmouse = false\n", zapper), std::string::npos) << keys;
    EXPECT_NE(keys.find("\ncrosshair = true\n", zapper), std::string::npos) << keys;

    constexpr uint32_t kFocus = 0x38E1E6;  // the theme's focus colour, (0.22, 0.882, 0.902)
    const int plain = pixels_near(shot("clicked.png"), 0, 0, 1280, 1100, kFocus, 12);
    setenv("REZ_NAV_ALWAYS", "1", 1);
    r = run(script);
    unsetenv("REZ_NAV_ALWAYS");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    const int framed = pixels_near(shot("clicked.png"), 0, 0, 1280, 1100, kFocus, 12);
    EXPECT_EQ(plain, 0) << "the mouse hides the navigation frame";
    EXPECT_GT(framed, 40) << "REZ_NAV_ALWAYS keeps it around the clicked box";

    info_.bindings_hidden = 1;
    r = run(std::string(kSize) + "view:controller;wait:3;" + kPark + "shot:" + shot("hidden.png") + ";quit");
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    expect_like_golden(shot("hidden.png"), "controller_bindings_hidden.png");
}

// Without a dialog program the disc request opens the built-in picker in the window; a
// row press chooses the file, "Use selected file" delivers it and PLAY starts it. The
// folder is fixed so the picture is the same on every run.
TEST_F(ScreensWindow, TheBuiltInPickerChoosesTheDisc)
{
    const FixedFolder folder("/tmp/dz-launcher-picker");
    const fs::path& dir = folder.path();
    fs::create_directories(dir / "Saves");
    for (const char* name : {"Game (Disc 1).cue", "Game (Disc 1).bin", "notes.txt", "Other.CUE"})
        test_support::write_file(dir / name, "x", 1);
    // A name that is not UTF-8 (shown escaped) and one that is.
    test_support::write_file(dir / "caf\xE9.cue", "x", 1);
    test_support::write_file(dir / "caf\xC3\xA9.bin", "x", 1);
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
    unsetenv("TAVRIX_DISC_HINT");
    unsetenv("TAVRIX_APPIMAGE_PATH");
    const int r = run(std::string(kSize) + "wait:3;" + kBrowseDisc + ";wait:5;" + kPark + "shot:" + shot("picker.png") +
                      ";" + kPickerGameCue + ";wait:3;" + kPark + "shot:" + shot("picked.png") + ";" + kUseSelected +
                      ";wait:5;click:1150,1038;wait:3");
    setenv("HOME", saved_home.c_str(), 1);
    EXPECT_EQ(r, TAVRIX_LAUNCHER_PLAY);
    EXPECT_EQ(std::string(output_), (dir / "Game (Disc 1).cue").string());
    expect_like_golden(shot("picker.png"), "picker_popup.png");
    expect_like_golden(shot("picked.png"), "picker_selected.png");
}

// The picker's Folder field is typed in like any field: each Backspace the X server
// delivers takes one character (the footer's Backspace shortcut to PLAY does not take the
// focus out of it), and the disabled PLAY's tooltip, which keyboard navigation would give
// PLAY once it had the focus, is not drawn over the picker.
TEST_F(ScreensWindow, ThePickersFoldersFieldKeepsItsFocusWhileTyping)
{
    const FixedFolder folder("/tmp/dz-launcher-picker-typing");
    const fs::path& dir = folder.path();
    test_support::write_file(dir / "Game.cue", "x", 1);
    const char* home = std::getenv("HOME");
    const std::string saved_home = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
    unsetenv("TAVRIX_DISC_HINT");
    unsetenv("TAVRIX_APPIMAGE_PATH");
    const fs::path open = shot("open.png"), typed = shot("typed.png");
    std::atomic<bool> pressed{false};
    std::thread typist([&] {
        if (!wait_for_file(open, 60))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the click into the field
        // Each key held over a few frames, and released before Dear ImGui's key repeat.
        pressed = x_press_keys("Test Game - Launcher", std::vector<std::string>(6, "BackSpace"), 150);
    });
    // The Folder field (its text ends well before x 800) clicked after the first picture.
    const int r = run(std::string(kSize) + "wait:3;" + kBrowseDisc + ";wait:5;" + kPark + "shot:" + open.string() +
                      ";click:800,391;wait:240;shot:" + typed.string() + ";quit");
    typist.join();
    setenv("HOME", saved_home.c_str(), 1);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(r, TAVRIX_LAUNCHER_QUIT);
    // Every key that reached a frame took a character (without the mend: the first one only,
    // the focus then on PLAY); on a loaded machine a press may fall inside one frame and be
    // missed, so a few are allowed to be lost.
    const std::string typed_text = builtin_picker_state().directory;
    EXPECT_EQ(dir.string().rfind(typed_text, 0), 0u) << typed_text;
    EXPECT_GE(dir.string().size() - typed_text.size(), 3u) << typed_text;
    EXPECT_LE(dir.string().size() - typed_text.size(), 6u) << typed_text;
    EXPECT_TRUE(builtin_picker_state().open);
    // PLAY took no focus (its ring) and draws no tooltip (light text on a dark box, at its
    // top-left corner) over the dimmed window.
    constexpr uint32_t kFocus = 0x38E1E6;
    EXPECT_EQ(pixels_near(typed, 900, 950, 1280, 1100, kFocus, 24), 0);
    constexpr uint32_t kTooltipText = 0xE8ECF5;
    EXPECT_EQ(pixels_near(typed, 1000, 980, 1280, 1060, kTooltipText, 48), 0);
    builtin_picker_state() = BuiltinPickerState{};
}

} // namespace
