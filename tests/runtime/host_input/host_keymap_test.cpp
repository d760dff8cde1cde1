// Host hotkeys: config.ini [KeyMap], exact modifier matching, labels, gamepad codes.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <array>
#include <string>

#include "runtime/host_input/host_keymap.h"
#include "runtime/host_input/pad_sampling.h"
#include "tests/runtime/host_input/host_input_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Runs the keymap against real SDL key tables. The loaded bindings outlive a single test, so SetUp
// loads with a null path first, which brings the defaults back whatever the previous test read
// from its own config.ini.
class Hotkeys : public ::testing::Test {
protected:
    test_support::TempDir dir;
    std::array<uint8_t, SDL_NUM_SCANCODES> keys{};

    void SetUp() override
    {
        doubles::start_sdl();
        host_keymap_load(nullptr);
    }

    // Replaces the current bindings with those read from text, and returns what the loader wrote
    // to stderr, so a test can compare the warnings word for word or ignore them.
    std::string load(const std::string& text)
    {
        test_support::write_file(dir / "config.ini", text.data(), text.size());
        testing::internal::CaptureStderr();
        host_keymap_load((dir / "config.ini").c_str());
        return testing::internal::GetCapturedStderr();
    }

    // The buffer is fixed at 64 bytes and size is only what the keymap is told, so pass at most
    // 64. The result is copied into a string before the buffer goes away.
    static std::string label(int action, int size = 64)
    {
        char buffer[64];
        return host_keymap_label(action, buffer, size);
    }

    // Takes the scancode from SDL's current layout, so keycode and scancode agree here.
    // KeycodeOrScancodeMatches calls the keymap directly to make them differ.
    static int key(int action, SDL_Keycode keycode, uint16_t mods = 0)
    {
        return host_keymap_match_event(action, keycode, SDL_GetScancodeFromKey(keycode), mods);
    }
};

TEST_F(Hotkeys, DefaultsAndExactModifiers)
{
    // Ctrl, Alt and Shift must be exactly those of the binding, with left and right counting
    // alike. That is what lets F alone show the performance display while Ctrl+F means fullscreen.
    // The last two rows pass action numbers 8 and -1 with F8, a key bound to rewind, and expect no
    // match.
    const struct {
        int action;
        SDL_Keycode keycode;
        uint16_t mods;
        int expected;
    } cases[] = {
        {HOTKEY_FULLSCREEN, SDLK_RETURN, KMOD_LALT, 1},
        {HOTKEY_FULLSCREEN, SDLK_RETURN, KMOD_RALT, 1},
        {HOTKEY_FULLSCREEN, SDLK_RETURN, 0, 0},
        {HOTKEY_FULLSCREEN, SDLK_RETURN, KMOD_LALT | KMOD_LSHIFT, 0},
        {HOTKEY_FULLSCREEN, SDLK_f, KMOD_LCTRL, 1},
        {HOTKEY_FULLSCREEN, SDLK_f, KMOD_RCTRL | KMOD_NUM | KMOD_CAPS | KMOD_LGUI, 1}, // locks, GUI ignored
        {HOTKEY_FULLSCREEN, SDLK_f, 0, 0},
        {HOTKEY_DISPLAY_PERF, SDLK_f, 0, 1},
        {HOTKEY_DISPLAY_PERF, SDLK_f, KMOD_LCTRL, 0},
        {HOTKEY_TURBO, SDLK_TAB, 0, 1},
        {HOTKEY_VOLUME_UP, SDLK_KP_PLUS, 0, 1},
        {HOTKEY_VOLUME_DOWN, SDLK_KP_MINUS, 0, 1},
        {HOTKEY_VOLUME_UP, SDLK_PLUS, 0, 0},
        {HOTKEY_REWIND, SDLK_F8, 0, 1},
        {HOTKEY_SAVE_STATE_MENU, SDLK_F7, 0, 1},
        {HOTKEY_SCANLINES, SDLK_s, 0, 0}, // no default
        {8, SDLK_F8, 0, 0},
        {-1, SDLK_F8, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key(c.action, c.keycode, c.mods), c.expected)
            << "action " << c.action << " key " << SDL_GetKeyName(c.keycode) << " mods " << c.mods;

    // host_keymap_bindings is given no size, so the array needs room for HOTKEY_MAX_BINDINGS
    // entries.
    HostKeyBinding b[HOTKEY_MAX_BINDINGS];
    ASSERT_EQ(host_keymap_bindings(HOTKEY_VOLUME_UP, b), 1);
    // SDL builds keycodes of keys without a character as 0x40000000 plus the scancode: keypad plus
    // is scancode 87, which is 0x57. F has a character, so its keycode below is plain 'f', 102.
    EXPECT_EQ(b[0].keycode, 0x40000057);
    EXPECT_EQ(b[0].scancode, 87);
    ASSERT_EQ(host_keymap_bindings(HOTKEY_FULLSCREEN, b), 2);
    EXPECT_EQ(b[0].mods, HOTKEY_MOD_ALT);
    EXPECT_EQ(b[1].keycode, 102);
    EXPECT_EQ(b[1].scancode, 9);
    EXPECT_EQ(b[1].mods, HOTKEY_MOD_CTRL);
}

TEST_F(Hotkeys, ReadingKeyMapSection)
{
    std::string errors = load("; comment\n"
                              "[Other]\n"
                              "Turbo = Q\n"
                              "[keymap]\r\n"
                              "\t Fullscreen = Ctrl+Shift+F11\n"
                              "turbo = Tab, Space\r\n"
                              "Rewind = None\n"
                              "SaveStateMenu = (unbound)\n"
                              "VolumeUp = A, B, C, D, E\n"
                              "VolumeDown = Bogus, shift+ALT+Down\n"
                              "Scanlines = Keypad *\n"
                              "DisplayPerf = Ctrl+-\n"
                              "Unknown = F1\n"
                              "# Scanlines = F2\n");
    // This is the whole of stderr, so the unknown name Unknown and the surplus fifth key of
    // VolumeUp pass silently. Bogus is reported and skipped, and the rest of its list still binds.
    EXPECT_EQ(errors, "host_keymap: unknown key 'Bogus'\n");

    // One chord: either Ctrl with either Shift and F11; Alt added breaks it.
    EXPECT_EQ(key(HOTKEY_FULLSCREEN, SDLK_F11, KMOD_RCTRL | KMOD_LSHIFT), 1);
    EXPECT_EQ(key(HOTKEY_FULLSCREEN, SDLK_F11, KMOD_LCTRL | KMOD_RSHIFT), 1);
    EXPECT_EQ(key(HOTKEY_FULLSCREEN, SDLK_F11, KMOD_RCTRL | KMOD_LSHIFT | KMOD_LALT), 0);
    EXPECT_EQ(key(HOTKEY_FULLSCREEN, SDLK_F11, KMOD_RCTRL), 0);
    EXPECT_EQ(key(HOTKEY_FULLSCREEN, SDLK_RETURN, KMOD_LALT), 0) << "the file's entry replaces the defaults";

    // Either key fast-forwards while held.
    keys.fill(0);
    EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, keys.data(), 0), 0);
    keys[SDL_SCANCODE_SPACE] = 1;
    EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, keys.data(), 0), 1);
    // Exact modifiers hold for held keys too: Space is bound bare, so Ctrl blocks it.
    EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, keys.data(), KMOD_LCTRL), 0);
    keys[SDL_SCANCODE_SPACE] = 0;
    keys[SDL_SCANCODE_TAB] = 1;
    EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, keys.data(), 0), 1);
    // Tab is still down in keys, but a null array answers 0.
    EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, nullptr, 0), 0);
    keys[SDL_SCANCODE_Q] = 1;
    keys[SDL_SCANCODE_TAB] = 0;
    EXPECT_EQ(host_keymap_down(HOTKEY_TURBO, keys.data(), 0), 0) << "lines outside [KeyMap] count for nothing";

    // None and (unbound) add nothing, so the defaults come back.
    EXPECT_EQ(key(HOTKEY_REWIND, SDLK_F8), 1);
    EXPECT_EQ(label(HOTKEY_REWIND), "F8");
    EXPECT_EQ(key(HOTKEY_SAVE_STATE_MENU, SDLK_F7), 1);

    // Five keys: the first four.
    HostKeyBinding b[HOTKEY_MAX_BINDINGS];
    EXPECT_EQ(host_keymap_bindings(HOTKEY_VOLUME_UP, b), 4);
    EXPECT_EQ(key(HOTKEY_VOLUME_UP, SDLK_d), 1);
    EXPECT_EQ(key(HOTKEY_VOLUME_UP, SDLK_e), 0);

    EXPECT_EQ(key(HOTKEY_VOLUME_DOWN, SDLK_DOWN, KMOD_LSHIFT | KMOD_RALT), 1);
    // Labels put modifiers in the order Ctrl, Alt, Shift, whatever order and case the file used.
    EXPECT_EQ(label(HOTKEY_VOLUME_DOWN), "Alt+Shift+DOWN");
    EXPECT_EQ(key(HOTKEY_SCANLINES, SDLK_KP_MULTIPLY), 1);
    EXPECT_EQ(label(HOTKEY_SCANLINES), "KEYPAD *");
    EXPECT_EQ(label(HOTKEY_DISPLAY_PERF), "Ctrl+MINUS");
    EXPECT_EQ(label(HOTKEY_FULLSCREEN), "Ctrl+Shift+F11");
}

TEST_F(Hotkeys, KeycodeOrScancodeMatches)
{
    // A layout that moves the key: the event's keycode differs, its scancode is the one bound.
    EXPECT_EQ(host_keymap_match_event(HOTKEY_DISPLAY_PERF, SDLK_t, SDL_SCANCODE_F, 0), 1);
    // Scancode 0 is SDL's unknown key, so only the keycode can match here, and in the next line
    // neither does.
    EXPECT_EQ(host_keymap_match_event(HOTKEY_DISPLAY_PERF, SDLK_f, 0, 0), 1);
    EXPECT_EQ(host_keymap_match_event(HOTKEY_DISPLAY_PERF, SDLK_t, 0, 0), 0);
    // host_keymap_match takes no scancode, so a moved key is not found by its position.
    EXPECT_EQ(host_keymap_match(HOTKEY_DISPLAY_PERF, SDLK_t, 0), 0);
    EXPECT_EQ(host_keymap_match(HOTKEY_DISPLAY_PERF, SDLK_f, 0), 1);
    EXPECT_EQ(host_keymap_match(HOTKEY_DISPLAY_PERF, SDLK_f, KMOD_SHIFT), 0);
}

TEST_F(Hotkeys, Labels)
{
    // Each entry is parsed and then printed, so a row checks both directions. A lone + is the plus
    // key, although + also joins the parts of a chord.
    const struct {
        const char* entry;
        const char* label;
    } cases[] = {
        {"'", "APOS"},           {"+", "PLUS"},   {"<", "COMMA"},       {"Ctrl+-", "Ctrl+MINUS"},
        {".", "DOT"},            {"/", "SLASH"},  {";", "SEMI"},        {"=", "EQUAL"},
        {"[", "LBRK"},           {"\\", "BSLH"},  {"]", "RBRK"},        {"`", "GRAVE"},
        {"Shift+Alt+Ctrl+a", "Ctrl+Alt+Shift+A"}, {"PageUp", "PAGEUP"}, {"Keypad *", "KEYPAD *"},
        {"Keypad {", "KEYPAD ?"}, // characters past 'Z' become '?'
    };
    for (const auto& c : cases) {
        load(std::string("[KeyMap]\nScanlines = ") + c.entry + "\n");
        EXPECT_EQ(label(HOTKEY_SCANLINES), c.label) << c.entry;
    }
    // An empty file restores the defaults. Scanlines has none, so its label is empty.
    load("");
    EXPECT_EQ(label(HOTKEY_SCANLINES), "");
    EXPECT_EQ(label(HOTKEY_SAVE_STATE_MENU), "F7");
    // Fullscreen has two default bindings, and the label names the first.
    EXPECT_EQ(label(HOTKEY_FULLSCREEN), "Alt+RETURN");
    // Six bytes hold five characters and the terminator.
    EXPECT_EQ(label(HOTKEY_FULLSCREEN, 6), "Alt+R") << "cut to fit";
    EXPECT_EQ(label(12), "");
    EXPECT_STREQ(host_keymap_label(HOTKEY_FULLSCREEN, nullptr, 10), "");
    char one[1] = {'x'};
    // One byte has room for the terminator alone.
    EXPECT_STREQ(host_keymap_label(HOTKEY_FULLSCREEN, one, 1), "");
}

TEST_F(Hotkeys, MissingFileMeansDefaults)
{
    // Calls the loader directly, because load() would create the file.
    host_keymap_load((dir / "nope.ini").c_str());
    EXPECT_EQ(key(HOTKEY_TURBO, SDLK_TAB), 1);
}

TEST_F(Hotkeys, GamepadCodesOnPlayerOnesController)
{
    doubles::VirtualPad pad("Hotkey Pad", 0x4444, 0x0001);
    EXPECT_FALSE(hotkey_pad_binding_down(5)) << "no controller";
    // The controller is borrowed from the local pad, so it is taken out of g_players again before
    // the pad goes away.
    g_players[0].controller = pad.controller();

    // Codes by row: 5 and 7 are SDL's button number plus one (Back is 4, Start is 6). From 1000 up
    // the rest is a mask of buttons that must all be down: 1272 is 1000 + 16 + 256, bits 4 and 8,
    // Back and right stick. 102 and 103 are the left stick's vertical axis, negative and positive,
    // and need more than 16000. Single buttons and axes count only while Back is held too, so 7
    // with Start alone is false.
    const struct {
        int32_t code;
        std::vector<SDL_GameControllerButton> held;
        int16_t lefty;
        bool expected;
    } cases[] = {
        {0, {SDL_CONTROLLER_BUTTON_BACK}, 0, false},
        {1272, {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_RIGHTSTICK}, 0, true},
        {1272, {SDL_CONTROLLER_BUTTON_BACK}, 0, false},
        {1272, {SDL_CONTROLLER_BUTTON_RIGHTSTICK}, 0, false},
        {7, {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START}, 0, true},
        {7, {SDL_CONTROLLER_BUTTON_START}, 0, false},
        {5, {SDL_CONTROLLER_BUTTON_BACK}, 0, true},
        {103, {SDL_CONTROLLER_BUTTON_BACK}, 16001, true},
        {103, {SDL_CONTROLLER_BUTTON_BACK}, 16000, false},
        {103, {}, 32767, false},
        {102, {SDL_CONTROLLER_BUTTON_BACK}, -16001, true},
        {2040, {SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}, 0, true},
        {1000, {SDL_CONTROLLER_BUTTON_BACK}, 0, false},
        {1000 + (1 << 22), {SDL_CONTROLLER_BUTTON_BACK}, 0, false}, // no button 0-20 named
        {22, {SDL_CONTROLLER_BUTTON_BACK}, 0, false},
        {112, {SDL_CONTROLLER_BUTTON_BACK}, 32767, false},
        {-3, {SDL_CONTROLLER_BUTTON_BACK}, 0, false},
    };
    for (const auto& c : cases) {
        // Rows share one pad, so buttons held by the row before must be let go first.
        pad.release_all();
        for (auto b : c.held)
            pad.button(b);
        // Written on every row, zero included, so that no earlier deflection carries over.
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, c.lefty);
        EXPECT_EQ(hotkey_pad_binding_down(c.code), c.expected) << "code " << c.code;
    }
    // g_players outlives this test, and a later one must not find this pad's controller there.
    g_players[0].controller = nullptr;
}

} // namespace
