// Controller maps: source lists, input.ini, the button word and stick bytes of real SDL
// game controllers (virtual ones), and the radial stick conversion.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/host_input/controller_map.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/psx_stick.h"
#include "tests/runtime/host_input/host_input_doubles.h"
#include "tests/support/test_support.h"

namespace {

using Sources = std::vector<PsxSourceItem>;
using doubles::VirtualPad;

constexpr int32_t B = SOURCE_BUTTON;
constexpr int32_t AP = SOURCE_AXIS_POSITIVE;
constexpr int32_t AN = SOURCE_AXIS_NEGATIVE;

// Writes a source list as text such as "b0 b10" or "+a4 -a1", in list order, and an empty list as
// "(none)". Comparing these texts checks kind, code, order and repeats at once, and a failure
// prints readable values.
std::string describe(const Sources& sources)
{
    std::string out;
    for (const auto& s : sources)
        out += (out.empty() ? "" : " ") + std::string(s.kind == B ? "b" : s.kind == AP ? "+a" : "-a") +
               std::to_string(s.code);
    return out.empty() ? "(none)" : out;
}

// ---- Stick conversion ------------------------------------------------------------------

struct StickCase {
    int32_t x, y, deadzone, anti;
    uint8_t bx, by;
};

TEST(StickConversion, RadialDeadZoneVectors)
{
    // Worked row: (16384, 0) with dead zone 3277 has length 16384, rescaled to (16384 - 3277) /
    // (32767 - 3277) * 32767 = 14563. Adding 32768 and dividing by 256 gives 184, byte 0xB8. With
    // an anti dead zone of 8000 the output starts there instead: 3300 becomes 8000 + 23 / 29490 *
    // 24767 = 8019, byte 0x9F.
    const StickCase cases[] = {
        {32767, 0, 3277, 0, 0xFF, 0x80},
        {-32768, 0, 3277, 0, 0x00, 0x80},
        {16384, 0, 3277, 0, 0xB8, 0x80},
        {3000, 0, 3277, 0, 0x80, 0x80},
        {3300, 0, 3277, 8000, 0x9F, 0x80},
        {0, 32767, 3277, 0, 0x80, 0xFF},  // positive SDL y is down
        {0, -32768, 3277, 0, 0x80, 0x00},
        {23170, 23170, 3277, 0, 0xDA, 0xDA},
        // Each axis alone is inside the dead zone, the length is not: radial, not per axis.
        {2500, 2500, 3277, 8000, 0x96, 0x96},
        // A corner longer than full deflection is pulled back onto the circle.
        {-32768, -32768, 3277, 0, 0x25, 0x25},
        {32767, 0, 32767, 0, 0x80, 0x80}, // a dead zone above 32766 sends the centre
        {10000, -10000, 0, 0, 0xA7, 0x58},
        {3000, 0, -5, 0, 0x8B, 0x80}, // a negative dead zone counts as none
        // Scaled values that end in exactly one half on a byte boundary: halves round away
        // from zero (16383.5 -> 16384 is byte 0xC0, -8192.5 -> -8193 is byte 0x5F), so
        // truncation or rounding halves up or to even shows here.
        {32766, 0, 32765, 0, 0xC0, 0x80},
        {0, 32766, 32765, 0, 0x80, 0xC0},
        {-32764, 0, 32763, 1, 0x5F, 0x80},
        {0, -32761, 32759, 1, 0x80, 0x5F},
        {32766, 0, 32763, 1, 0xE0, 0x80},  // 24575.5
    };
    for (const StickCase& c : cases) {
        uint8_t bx = 0, by = 0;
        psx_stick_to_dualshock(c.x, c.y, c.deadzone, c.anti, &bx, &by);
        EXPECT_EQ(bx, c.bx) << "x of (" << c.x << ", " << c.y << ") dz " << c.deadzone << " anti " << c.anti;
        EXPECT_EQ(by, c.by) << "y of (" << c.x << ", " << c.y << ") dz " << c.deadzone << " anti " << c.anti;
    }
}

// ---- Source lists ----------------------------------------------------------------------

TEST(SourceList, ItemsAliasesAndDirections)
{
    doubles::start_sdl();
    // Order and repeats survive, so "x, x" yields two sources. Spaces around an item are dropped,
    // but one inside it makes the name unknown, as in "a b". Unknown and empty items are skipped
    // without spoiling their neighbours. A trigger without a sign means its positive half, unlike
    // a stick axis.
    const struct {
        const char* text;
        Sources expected;
    } cases[] = {
        {"a", {{B, 0}}},
        {"A, RightShoulder", {{B, 0}, {B, 10}}},
        {" disabled , , b ", {{B, 1}}},
        {"none", {}},
        {"", {}},
        {"view, select, back, menu, guide", {{B, 4}, {B, 4}, {B, 4}, {B, 6}, {B, 5}}},
        {"lb, l1, rb, r1", {{B, 9}, {B, 9}, {B, 10}, {B, 10}}},
        {"dpadup, dpdown, dpadleft, dpright", {{B, 11}, {B, 12}, {B, 13}, {B, 14}}},
        {"leftstick, rightstick", {{B, 7}, {B, 8}}},
        {"lefttrigger, lt+, l2-", {{AP, 4}, {AP, 4}, {AN, 4}}},
        {"righttrigger, rt, r2", {{AP, 5}, {AP, 5}, {AP, 5}}},
        {"lefty", {}}, // a stick axis without a direction means nothing
        {"lefty-, leftx+, rightx-, righty+", {{AN, 1}, {AP, 0}, {AN, 2}, {AP, 3}}},
        {"righty\xE2\x88\x92", {{AN, 3}}}, // U+2212, as the file's comment allows
        {"lsleft, lsright, lsup, lsdown", {{AN, 0}, {AP, 0}, {AN, 1}, {AP, 1}}},
        {"rsleft, rsright, rsup, rsdown", {{AN, 2}, {AP, 2}, {AN, 3}, {AP, 3}}},
        {"a+, b-", {{B, 0}, {B, 1}}}, // a direction on a button is ignored
        {"misc1, paddle2, touchpad", {{B, 15}, {B, 17}, {B, 20}}}, // SDL's own button names
        {"+righty", {{AP, 3}}},                                    // SDL's axis lookup
        {"bogus, +, -, a b", {}},
        {"x, x", {{B, 2}, {B, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(parse_source_list(c.text)), describe(c.expected)) << "'" << c.text << "'";
}

// ---- input.ini -------------------------------------------------------------------------

class InputIni : public ::testing::Test {
protected:
    test_support::TempDir dir;

    void SetUp() override
    {
        doubles::start_sdl();
        doubles::reset();
        // The loader reads and creates input.ini in this directory, so each test works on files of
        // its own.
        doubles::world.exe_dir = dir.path().string();
        // This is a global that outlives a test, so a dead zone set by an earlier one has to be
        // cleared here.
        controller_deadzone = PLAYER_DEFAULT_DEADZONE;
    }

    // Replaces the whole file and loads it again. A load starts from the built-in sources, so
    // nothing mapped by an earlier call remains unless the new text repeats it.
    void load(const std::string& text)
    {
        test_support::write_file(dir / "input.ini", text.data(), text.size());
        load_input_config("durezavor");
    }

    static std::string slot(const PsxButtonMap* map, int index) { return describe(map[index].sources); }
    // An empty GUID selects the default map, the one that plain [mapping] lines edit.
    static std::string slot(int index) { return slot(controller_map_for_guid(""), index); }
};

// The values index the button map, so their order must match its slots. The map goes on after R2
// with l3, r3, start and select at 12 to 15, then the eight stick directions.
enum Slot { UP, DOWN, LEFT, RIGHT, CROSS, CIRCLE, SQUARE, TRIANGLE, L1, R1, L2, R2 };

TEST_F(InputIni, MappingLinesReplaceSlotSources)
{
    // A known slot's line replaces its sources even when the value yields none: "lefty" without a
    // direction empties ls_up, and "r1 =" empties r1. The r1 line also shows that "[broken",
    // having no closing bracket, does not end the mapping section. CROSSX must not match cross, or
    // CROSS would read b3.
    load("[mapping]\n"
         "cross = a, rightshoulder\n"
         "circle = none\n"
         "l2 = lefttrigger-\n"
         "ls_up = lefty\n"
         "square = b ; a comment after the value\n"
         "triangle = x # and another\n"
         "CROSSX = y\r\n"
         "right = b\r\n"
         "no equals sign here\n"
         "[broken\n"
         "r1 =\n");
    EXPECT_EQ(slot(CROSS), "b0 b10");
    EXPECT_EQ(slot(CIRCLE), "(none)");
    EXPECT_EQ(slot(L2), "-a4");
    EXPECT_EQ(slot(SLOT_LS_UP), "(none)");
    EXPECT_EQ(slot(SQUARE), "b1");
    EXPECT_EQ(slot(TRIANGLE), "b2");
    EXPECT_EQ(slot(R1), "(none)");
    EXPECT_EQ(slot(RIGHT), "b1"); // a line ending in CR LF
    EXPECT_EQ(slot(UP), "b11");   // untouched slots keep the built-in sources
}

TEST_F(InputIni, LinesOutsideMappingSectionsAreIgnored)
{
    // Each stray cross line asks for y, so accepting any one of them would turn the built-in b0
    // into b3.
    load("cross = y\n"
         "[gamepads]\n"
         "cross = y\n"
         "[controller]\n"
         "cross = y\n"
         "[ Mapping ]\n"
         "circle = y\n");
    EXPECT_EQ(slot(CROSS), "b0");
    EXPECT_EQ(slot(CIRCLE), "b3"); // the section name is trimmed and compared in lower case
}

TEST_F(InputIni, DeviceMapsStartFromTheDefaultMapAtTheirHeader)
{
    load("[mapping.0300AAAA]\n"
         "circle = y\n"
         "[mapping]\n"
         "cross = x\n"
         "[mapping.0300bbbb]\n"
         "square = a\n"
         "[mapping.0300aaaa]\n"
         "triangle = b\n"
         "[mapping.]\n"
         "l1 = y\n");
    const PsxButtonMap* early = controller_map_for_guid("0300aaaa");
    const PsxButtonMap* late = controller_map_for_guid("0300BBBB"); // looked up in lower case
    const PsxButtonMap* other = controller_map_for_guid("ffff");
    ASSERT_NE(early, late);
    // An unknown GUID gets the default map itself, not a copy, which is why the pointers can be
    // compared.
    EXPECT_EQ(other, controller_map_for_guid(""));
    // Made before [mapping]: the built-in cross, its own circle, and the second header for
    // the same device edited the same map.
    EXPECT_EQ(slot(early, CROSS), "b0");
    // Had the second header copied the default map afresh, circle would be back at b1 and the
    // cross above would have become b2.
    EXPECT_EQ(slot(early, CIRCLE), "b3");
    EXPECT_EQ(slot(early, TRIANGLE), "b1");
    // Made after [mapping]: its cross.
    EXPECT_EQ(slot(late, CROSS), "b2");
    EXPECT_EQ(slot(late, SQUARE), "b0");
    EXPECT_EQ(slot(CROSS), "b2");
    // Still the built-in source: the "square = a" line under 0300bbbb changed only that device's
    // copy.
    EXPECT_EQ(slot(SQUARE), "b2");
    // "[mapping.]" names no device: its lines reach nothing.
    EXPECT_EQ(slot(L1), "b9");
}

TEST_F(InputIni, ControllerSettings)
{
    // Dead zones are clamped to 0..32767, and a number with trailing text is rejected whole, so
    // "12abc" does not become 12. The words for enabled are read in any case, and the last
    // recognised one wins: 0 followed by Yes ends up on.
    const struct {
        const char* text;
        int32_t deadzone;
        bool enabled;
    } cases[] = {
        {"[controller]\ndeadzone = 5000\n", 5000, true},
        {"[controller]\ndeadzone = 99999\n", 32767, true},
        {"[controller]\ndeadzone = -5\n", 0, true},
        {"[controller]\ndeadzone = 12abc\n", 3277, true},
        {"[controller]\nenabled = false\n", 3277, false},
        {"[controller]\nenabled = OFF\n", 3277, false},
        {"[controller]\nenabled = no\nenabled = maybe\n", 3277, false}, // unknown words leave it
        {"[controller]\nenabled = 0\nenabled = Yes\n", 3277, true},
    };
    for (const auto& c : cases) {
        // Without this, the "12abc" row would start from the 0 that the -5 row left, and could not
        // show that the default stands.
        controller_deadzone = PLAYER_DEFAULT_DEADZONE;
        // The device section follows the settings, so its map is made after the switch was read;
        // it must come out empty as well.
        load(std::string(c.text) + "[mapping.0300abcd]\ncross = b\n");
        EXPECT_EQ(controller_deadzone, c.deadzone) << c.text;
        // Switched off, no controller presses anything, through device maps too.
        EXPECT_EQ(slot(CROSS), c.enabled ? "b0" : "(none)") << c.text;
        EXPECT_EQ(slot(controller_map_for_guid("0300abcd"), CROSS), c.enabled ? "b1" : "(none)") << c.text;
        EXPECT_EQ(slot(SLOT_RS_RIGHT), c.enabled ? "+a2" : "(none)") << c.text;
    }
}

TEST_F(InputIni, MissingFileIsCreatedWithTheDefaultsAndReadsBackAsThem)
{
    // Every map edited first, so the reload has to put the built-in sources back.
    load("[mapping]\ncross = y\nls_up = none\n[mapping.0300abcd]\ncircle = a\n");
    std::filesystem::remove(dir / "input.ini");
    load_input_config("durezavor");

    auto bytes = test_support::read_file(dir / "input.ini");
    std::string text(bytes.begin(), bytes.end());
    // This counts bytes, so the minus sign in the comment text, U+2212, adds three.
    EXPECT_EQ(text.size(), 872u);
    const char* expected_lines[] = {
        "; DUREzavor input mapping. PSX buttons are active when any listed source is pressed.\n"
        "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,\n"
        "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),\n"
        "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.\n"
        "; Axis capture may append +/\xE2\x88\x92; both forms are accepted. PSX slots are digital.\n"
        "; Optional per-device overrides: [mapping.<sdl-guid>].\n"
        "\n[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n\n[mapping]\n"
        "up = dpup\ndown = dpdown\nleft = dpleft\nright = dpright\n"
        "cross = a\ncircle = b\nsquare = x\ntriangle = y\n"
        "l1 = leftshoulder\nr1 = rightshoulder\nl2 = lefttrigger\nr2 = righttrigger\n"
        "l3 = leftstick\nr3 = rightstick\nstart = start\nselect = back\n"
        "ls_up = lefty-\nls_down = lefty+\nls_left = leftx-\nls_right = leftx+\n"
        "rs_up = righty-\nrs_down = righty+\nrs_left = rightx-\nrs_right = rightx+\n"};
    // The file is one joined literal compared whole, which fixes the order of keys, blank lines
    // and comment text as well as the values.
    EXPECT_EQ(text, expected_lines[0]);

    // In slot order: the four directions, the face buttons, the shoulders and triggers, l3, r3,
    // start, select, then up, down, left and right of each stick. Up is the negative half of a y
    // axis, hence "-a1" and "-a3".
    const char* built_in[CONTROLLER_MAP_SLOTS] = {"b11", "b12", "b13", "b14", "b0",  "b1",  "b2",  "b3",
                                                  "b9",  "b10", "+a4", "+a5", "b7",  "b8",  "b6",  "b4",
                                                  "-a1", "+a1", "-a0", "+a0", "-a3", "+a3", "-a2", "+a2"};
    for (int i = 0; i < CONTROLLER_MAP_SLOTS; ++i)
        EXPECT_EQ(slot(i), built_in[i]) << controller_map_for_guid("")[i].name << " after creating the file";
    EXPECT_EQ(controller_map_for_guid("0300abcd"), controller_map_for_guid("")) << "device maps dropped";

    // Read back from the file it wrote: the same maps.
    load_input_config("durezavor");
    for (int i = 0; i < CONTROLLER_MAP_SLOTS; ++i)
        EXPECT_EQ(slot(i), built_in[i]) << controller_map_for_guid("")[i].name << " read from the file";
    EXPECT_TRUE(std::filesystem::exists(dir / "keybinds.ini")) << "keyboard binds load beside input.ini";
}

TEST_F(InputIni, InputIniThatIsNotAFileIsLeftAlone)
{
    // A directory under this name can be neither read as a file nor created as one. The loader
    // must leave it in place and fall back to the built-in sources.
    std::filesystem::create_directory(dir / "input.ini");
    load_input_config("durezavor");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "input.ini"));
    EXPECT_EQ(slot(CROSS), "b0");
}

TEST_F(InputIni, ApplySourcesToMapEditsTheDefaultMap)
{
    load("");
    // The list replaces the slot's sources instead of adding to them. Slot 14 is start, and the
    // unknown slot name in the next call must not disturb it.
    apply_sources_to_map("start", "menu, guide");
    apply_sources_to_map("nosuchslot", "a");
    EXPECT_EQ(slot(14), "b6 b5");
}

// ---- Controllers -----------------------------------------------------------------------

class Controllers : public InputIni {
protected:
    void SetUp() override
    {
        InputIni::SetUp();
        // Maps are global and the tests below edit them with apply_sources_to_map, so each test
        // begins by loading an empty file, which restores the built-in sources. The base SetUp has
        // to come first, since it provides the directory the file is written to.
        load("");
    }
};

TEST_F(Controllers, ButtonWordFromAVirtualController)
{
    VirtualPad pad("Word Pad", 0x1111, 0x0001);
    SDL_GameController* c = pad.controller();
    // This points at the live default map: edits through apply_sources_to_map show up in later
    // calls without fetching it again.
    const PsxButtonMap* map = controller_map_for_guid("");
    // The word is active low, so a pressed button clears its bit and expected values are written
    // as ~bit. The cast is needed because ~ works on int and would leave the upper bits set. The
    // third argument is 1 for analog mode and 0 for digital; the last is a dead zone.
    EXPECT_EQ(controller_pad_buttons(map, c, 1, 0), PAD_BUTTONS_RELEASED);
    EXPECT_EQ(controller_pad_buttons(map, nullptr, 1, 0), PAD_BUTTONS_RELEASED);

    const struct {
        SDL_GameControllerButton button;
        uint16_t bit;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, PAD_BTN_CROSS},           {SDL_CONTROLLER_BUTTON_B, PAD_BTN_CIRCLE},
        {SDL_CONTROLLER_BUTTON_X, PAD_BTN_SQUARE},          {SDL_CONTROLLER_BUTTON_Y, PAD_BTN_TRIANGLE},
        {SDL_CONTROLLER_BUTTON_BACK, PAD_BTN_SELECT},       {SDL_CONTROLLER_BUTTON_START, PAD_BTN_START},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_BTN_L3},      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_BTN_R3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_BTN_L1},   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_BTN_R1},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_BTN_UP},        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_BTN_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_BTN_LEFT},    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_BTN_RIGHT},
    };
    for (const auto& b : buttons) {
        pad.button(b.button);
        EXPECT_EQ(controller_pad_buttons(map, c, 1, 0), uint16_t(~b.bit)) << SDL_GameControllerGetStringForButton(b.button);
        // Released before the next turn, so each check sees exactly one button down.
        pad.button(b.button, false);
    }
    pad.button(SDL_CONTROLLER_BUTTON_A);
    pad.button(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(controller_pad_buttons(map, c, 0, 0), uint16_t(~(PAD_BTN_CROSS | PAD_BTN_START)));
    pad.release_all();

    // Triggers are axes past the threshold.
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // Triggers count in analog mode too, unlike the stick axes in the next test.
    EXPECT_EQ(controller_pad_buttons(map, c, 1, 0), uint16_t(~(PAD_BTN_L2 | PAD_BTN_R2)));
    apply_sources_to_map("l2", "lefttrigger-"); // a trigger never goes negative
    // The left trigger is still fully pulled here, but l2 now listens to the negative half only,
    // so just R2 remains pressed.
    EXPECT_EQ(controller_pad_buttons(map, c, 1, 0), uint16_t(~PAD_BTN_R2));
}

TEST_F(Controllers, LeftStickPressesTheDpadOnlyInDigitalMode)
{
    VirtualPad pad("Stick Pad", 0x1111, 0x0002);
    SDL_GameController* c = pad.controller();
    const PsxButtonMap* map = controller_map_for_guid("");
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 20000);
    // In analog mode the same deflection is reported through the stick bytes, so it must not press
    // the d-pad as well.
    EXPECT_EQ(controller_pad_buttons(map, c, 1, 0), PAD_BUTTONS_RELEASED);
    EXPECT_EQ(controller_pad_buttons(map, c, 0, 0), uint16_t(~(PAD_BTN_LEFT | PAD_BTN_DOWN)));

    // The threshold: the given dead zone when above 0, else controller_deadzone; an axis
    // must be beyond it.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -5000);
    EXPECT_EQ(controller_pad_buttons(map, c, 0, 5000), PAD_BUTTONS_RELEASED);
    // The comparison is strict: a deflection of 5000 is not beyond 5000 but is beyond 4999.
    EXPECT_EQ(controller_pad_buttons(map, c, 0, 4999), uint16_t(~PAD_BTN_LEFT));
    controller_deadzone = 6000;
    EXPECT_EQ(controller_pad_buttons(map, c, 0, 0), PAD_BUTTONS_RELEASED);
    controller_deadzone = 3000;
    // A negative dead zone falls back to the global just as 0 does, and 5000 is beyond 3000.
    EXPECT_EQ(controller_pad_buttons(map, c, 0, -1), uint16_t(~PAD_BTN_LEFT));

    // A button slot fed by a stick axis only counts in digital mode.
    apply_sources_to_map("cross", "leftx-");
    EXPECT_EQ(controller_pad_buttons(map, c, 1, 0), PAD_BUTTONS_RELEASED);
    // One deflection presses two buttons: CROSS through its new source, and LEFT because the left
    // stick still drives the d-pad.
    EXPECT_EQ(controller_pad_buttons(map, c, 0, 0), uint16_t(~(PAD_BTN_LEFT | PAD_BTN_CROSS)));
}

TEST_F(Controllers, DeviceMapsFollowTheControllersGuid)
{
    VirtualPad first("Mapped Pad", 0x2222, 0x0001);
    VirtualPad second("Other Pad", 0x2222, 0x0002);
    ASSERT_NE(first.guid(), second.guid());
    // The header needs the GUID that SDL gave the virtual controller, so the file can only be
    // written once the pads exist.
    load("[mapping." + first.guid() + "]\ncross = b\ncircle = none\n");
    PlayerInput player;
    std::snprintf(player.guid, sizeof(player.guid), "%s", first.guid().c_str());
    for (char& ch : player.guid)
        ch = char(std::toupper(static_cast<unsigned char>(ch))); // GUID text in any case
    first.button(SDL_CONTROLLER_BUTTON_B);
    second.button(SDL_CONTROLLER_BUTTON_B);
    // Both pads hold B. The first goes through its own map, where B means cross and circle has no
    // source; the second has no section and keeps the default, where B is circle.
    EXPECT_EQ(controller_pad_buttons(controller_map_for(player), first.controller(), 1, 0), uint16_t(~PAD_BTN_CROSS));
    std::snprintf(player.guid, sizeof(player.guid), "%s", second.guid().c_str());
    EXPECT_EQ(controller_pad_buttons(controller_map_for(player), second.controller(), 1, 0),
              uint16_t(~PAD_BTN_CIRCLE));
}

TEST_F(Controllers, StickBytesRadialOrPutTogetherFromSlots)
{
    VirtualPad pad("Sticks", 0x3333, 0x0001);
    PlayerInput player;
    player.controller = pad.controller();
    // Filled as left x, left y, right x, right y. In the first check 16384 on left x gives b8 and
    // full up on right y gives 00 in the last byte.
    uint8_t sticks[4];

    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
    pad_sticks_for(player, sticks);
    EXPECT_EQ(test_support::hex(sticks, 4), "b8808000");

    // The player's dead zone, else controller_deadzone.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 4000);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
    player.deadzone = 4000;
    pad_sticks_for(player, sticks);
    // A deflection equal to the dead zone still counts as centred.
    EXPECT_EQ(sticks[0], 0x80);
    player.deadzone = 0;
    pad_sticks_for(player, sticks);
    // A player dead zone of 0 selects the global 3277: (4000 - 3277) / 29490 * 32767 = 803, and
    // (803 + 32768) / 256 gives 0x83.
    EXPECT_EQ(sticks[0], 0x83);
    controller_anti_deadzone = 8000;
    pad_sticks_for(player, sticks);
    // The same deflection now starts from 8000: 8000 + 723 / 29490 * 24767 = 8607, which gives
    // 0xA1.
    EXPECT_EQ(sticks[0], 0xA1);
    // The fixture does not reset this global, so the test has to put it back itself.
    controller_anti_deadzone = 0;
    pad.release_all();

    // Remapped directions: the stick is emulated, later slots winning.
    apply_sources_to_map("ls_left", "x");
    apply_sources_to_map("ls_right", "b, leftx+");
    apply_sources_to_map("rs_down", "a");
    pad.button(SDL_CONTROLLER_BUTTON_X);
    pad_sticks_for(player, sticks);
    EXPECT_EQ(test_support::hex(sticks, 4), "00808080");
    pad.button(SDL_CONTROLLER_BUTTON_B);
    pad.button(SDL_CONTROLLER_BUTTON_A);
    pad_sticks_for(player, sticks);
    // X is still held, so left and right are both active on the left stick; ls_right is the later
    // slot and wins with ff. A drives rs_down, which fills the last byte.
    EXPECT_EQ(test_support::hex(sticks, 4), "ff8080ff");
    pad.release_all();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 3000); // inside the dead zone
    pad_sticks_for(player, sticks);
    EXPECT_EQ(sticks[0], 0x80);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 3400);
    pad_sticks_for(player, sticks);
    // Just past the dead zone already gives full deflection. The radial conversion would turn 3400
    // into about 137, still byte 0x80, so this value shows that the digital path was taken.
    EXPECT_EQ(sticks[0], 0xFF);

    // Without an open controller every stick stays centred.
    player.controller = nullptr;
    pad_sticks_for(player, sticks);
    EXPECT_EQ(test_support::hex(sticks, 4), "80808080");
}

} // namespace
