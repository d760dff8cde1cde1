// The runtime menu: its model driven by navigation inputs against a recording host, the
// standard menu's items, and the pixel renderer over a test frame compared with golden
// pictures (exact, every pixel) plus checks of single pixels worked out by hand.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "launcher/runtime_ui.h"

namespace fs = std::filesystem;

namespace {

// The host: values and texts by item key, and what the menu asked of it.
struct Host {
    std::map<std::string, int32_t> values;
    std::map<std::string, std::string> texts;
    // sets holds each store request as "key=value", refused ones too; actions and reads hold the
    // item keys in call order.
    std::vector<std::string> sets, actions, reads;
    // 1 for each opening and 0 for each closing, in order.
    std::vector<int> open_events;
    std::map<std::string, bool> disabled;
    int changed = 0;
    // While true, set still records the request but stores nothing and reports failure.
    bool refuse = false;

    static Host* of(void* u) { return static_cast<Host*>(u); }
    static int get(void* u, const TavrixRuntimeUiItem* it, int32_t* out)
    {
        Host* h = of(u);
        // Recorded before the lookup, so a read of a missing key counts too. The scrolling test
        // compares this list to learn which rows were drawn.
        h->reads.push_back(it->key);
        auto v = h->values.find(it->key);
        if (v == h->values.end())
            return 0;
        *out = v->second;
        return 1;
    }
    static int set(void* u, const TavrixRuntimeUiItem* it, int32_t value)
    {
        Host* h = of(u);
        // Recorded before the refusal check, so a test can tell "asked and refused" from "never
        // asked".
        h->sets.push_back(std::string(it->key) + "=" + std::to_string(value));
        if (h->refuse)
            return 0;
        h->values[it->key] = value;
        return 1;
    }
    static int action(void* u, const TavrixRuntimeUiItem* it)
    {
        of(u)->actions.push_back(it->key);
        return 1;
    }
    // The lookup adds a missing key as false, so an item counts as enabled until a test disables
    // it.
    static int enabled(void* u, const TavrixRuntimeUiItem* it) { return of(u)->disabled[it->key] ? 0 : 1; }
    static void changed_fn(void* u) { ++of(u)->changed; }
    static void open_fn(void* u, int open) { of(u)->open_events.push_back(open); }
    static int get_text(void* u, const TavrixRuntimeUiItem* it, char* buf, size_t len)
    {
        auto t = of(u)->texts.find(it->key);
        if (t == of(u)->texts.end())
            return 0;
        std::snprintf(buf, len, "%s", t->second.c_str());
        return 1;
    }
    static int set_text(void* u, const TavrixRuntimeUiItem* it, const char* text)
    {
        of(u)->texts[it->key] = text;
        return 1;
    }

    // The record points back at this Host, which therefore has to outlive the menu: even
    // destroying an open menu calls open_fn. The tests declare the Host first, so it is destroyed
    // last.
    TavrixRuntimeUiConfig config(const TavrixRuntimeUiItem* items, size_t count)
    {
        TavrixRuntimeUiConfig c{};
        c.items = items;
        c.item_count = count;
        c.user = this;
        c.get_value = get;
        c.set_value = set;
        c.run_action = action;
        c.is_enabled = enabled;
        c.on_changed = changed_fn;
        c.on_open_changed = open_fn;
        c.get_text = get_text;
        c.set_text = set_text;
        c.console_id = "psx";
        return c;
    }
};

// Owns the menu and destroys it at the end of the scope, also when an ASSERT leaves the test
// early. A copy would destroy the same menu twice, so it must not be copied.
struct Menu {
    TavrixRuntimeUi* ui;
    explicit Menu(TavrixRuntimeUi* u) : ui(u) {}
    ~Menu() { tavrix_runtime_ui_destroy(ui); }
    // Sends a press and no release; repeat marks it as coming from a held button. The result is 1
    // when the menu took the input and 0 when it is left to the game.
    int press(int code, bool repeat = false) { return tavrix_runtime_ui_handle_input(ui, code, 1, repeat ? 1 : 0); }
};

// The position in this list is the input code sent to the menu, kDown being 3 for example, so the
// order must not change.
enum { kMenu = 0, kBack, kUp, kDown, kLeft, kRight, kAccept };

// The tests pass kind as a bare number: 0 toggle, 1 range, 2 choice, 3 action, 4 text. The key
// doubles as the label, and the pointers are stored as they are, so the strings must outlive the
// item.
TavrixRuntimeUiItem item(const char* key, const char* section, int kind, int min = 0, int max = 1, int step = 1)
{
    TavrixRuntimeUiItem it{};
    it.key = key;
    it.section = section;
    it.label = key;
    it.kind = kind;
    it.min = min;
    it.max = max;
    it.step = step;
    return it;
}

TEST(RuntimeUi, ItemRecordKeepsItsInterfaceSize)
{
    // The size holds for 64-bit pointers. Hosts fill arrays of this record, so a different size
    // would shift every element after the first for a host built with the old one.
    EXPECT_EQ(sizeof(TavrixRuntimeUiItem), 72u);
}

TEST(RuntimeUi, CreationRefusesAnEmptyDescriptionAndGroupsSectionsByFirstAppearance)
{
    Host host;
    EXPECT_EQ(tavrix_runtime_ui_create(nullptr), nullptr);
    const TavrixRuntimeUiItem items[] = {item("a", "Video", 0), item("b", nullptr, 0), item("c", "Audio", 0),
                                         item("d", "Video", 0)};
    // The item pointer is valid here and just the count is 0, which alone is enough for a refusal.
    TavrixRuntimeUiConfig c = host.config(items, 0);
    EXPECT_EQ(tavrix_runtime_ui_create(&c), nullptr);
    c.item_count = 4;
    Menu m(tavrix_runtime_ui_create(&c));
    ASSERT_NE(m.ui, nullptr);
    // Four items give three sections: "d" joins "a" under Video although two others stand between
    // them, and the null section of "b" becomes "Settings".
    ASSERT_EQ(tavrix_runtime_ui_section_count(m.ui), 3u);
    EXPECT_STREQ(tavrix_runtime_ui_section_name(m.ui, 0), "Video");
    EXPECT_STREQ(tavrix_runtime_ui_section_name(m.ui, 1), "Settings");
    EXPECT_STREQ(tavrix_runtime_ui_section_name(m.ui, 2), "Audio");
    EXPECT_EQ(tavrix_runtime_ui_section_item_count(m.ui, 0), 2u);
    EXPECT_STREQ(tavrix_runtime_ui_section_item(m.ui, 0, 1)->key, "d");
    EXPECT_STREQ(tavrix_runtime_ui_section_item(m.ui, 1, 0)->key, "b");
    // An index past the end gives null for an item and 0 for a count, so callers can probe without
    // checking first.
    EXPECT_EQ(tavrix_runtime_ui_section_item(m.ui, 1, 1), nullptr);
    EXPECT_EQ(tavrix_runtime_ui_section_item_count(m.ui, 3), 0u);
    EXPECT_FALSE(tavrix_runtime_ui_is_open(m.ui));
}

TEST(RuntimeUi, OpeningClosingAndNavigationConsumeInputOnlyWhileOpen)
{
    Host host;
    const TavrixRuntimeUiItem items[] = {item("a", "Video", 0), item("b", "Video", 0), item("c", "Audio", 0)};
    TavrixRuntimeUiConfig c = host.config(items, 3);
    Menu m(tavrix_runtime_ui_create(&c));
    EXPECT_EQ(m.press(kMenu, true), 0) << "a held menu button must not open the menu";
    EXPECT_EQ(m.press(kDown), 0) << "the game keeps its inputs while the menu is closed";
    // A release of the menu button must not open the menu either.
    EXPECT_EQ(tavrix_runtime_ui_handle_input(m.ui, kMenu, 0, 0), 0);
    EXPECT_FALSE(tavrix_runtime_ui_is_open(m.ui));
    EXPECT_EQ(m.press(kMenu), 1);
    EXPECT_TRUE(tavrix_runtime_ui_is_open(m.ui));
    EXPECT_EQ(host.open_events, std::vector<int>{1});
    // Every input is taken while open, also releases and unknown codes.
    EXPECT_EQ(tavrix_runtime_ui_handle_input(m.ui, kDown, 0, 0), 1);
    // 42 is no known code, yet the open menu takes it so that nothing leaks through to the game.
    EXPECT_EQ(m.press(42), 1);
    // Neither the release of down nor the unknown code has moved the selection.
    EXPECT_EQ(tavrix_runtime_ui_selected_section(m.ui), 0u);
    // Section list wraps both ways.
    m.press(kUp);
    EXPECT_EQ(tavrix_runtime_ui_selected_section(m.ui), 1u);
    // A held button may move the selection, unlike accept, back and menu, which need a fresh
    // press.
    m.press(kDown, true);
    EXPECT_EQ(tavrix_runtime_ui_selected_section(m.ui), 0u);
    // Left and right do nothing at the section list.
    m.press(kRight);
    EXPECT_TRUE(host.sets.empty());
    m.press(kAccept, true);
    EXPECT_FALSE(tavrix_runtime_ui_in_section(m.ui)) << "a held accept does not enter a section";
    m.press(kAccept);
    EXPECT_TRUE(tavrix_runtime_ui_in_section(m.ui));
    // Up from the first of two items wraps to the last, just as in the section list.
    m.press(kUp);
    EXPECT_EQ(tavrix_runtime_ui_selected_item(m.ui), 1u);
    m.press(kDown);
    EXPECT_EQ(tavrix_runtime_ui_selected_item(m.ui), 0u);
    m.press(kBack, true);
    EXPECT_TRUE(tavrix_runtime_ui_in_section(m.ui));
    // Back leaves one level at a time: first from the items to the section list, then out of the
    // menu.
    m.press(kBack);
    EXPECT_FALSE(tavrix_runtime_ui_in_section(m.ui));
    EXPECT_TRUE(tavrix_runtime_ui_is_open(m.ui));
    m.press(kBack);
    EXPECT_FALSE(tavrix_runtime_ui_is_open(m.ui));
    EXPECT_EQ(host.open_events, (std::vector<int>{1, 0}));
    // Opening again starts at the section list with the section kept.
    tavrix_runtime_ui_enter_section(m.ui, 1);
    // enter_section has set both the section and the inside state on the closed menu; opening
    // clears the latter and keeps the former.
    tavrix_runtime_ui_open(m.ui);
    EXPECT_FALSE(tavrix_runtime_ui_in_section(m.ui));
    EXPECT_EQ(tavrix_runtime_ui_selected_section(m.ui), 1u);
    tavrix_runtime_ui_destroy(m.ui);
    // Cleared because the destructor of m still runs; it then passes null, which destroy has to
    // accept.
    m.ui = nullptr;
    EXPECT_EQ(host.open_events, (std::vector<int>{1, 0, 1, 0})) << "destroying an open menu reports it closed";
}

TEST(RuntimeUi, ValueChangesFollowEachKind)
{
    // The items keep pointers to these tables, so they must live through the whole test.
    static const int32_t kValues[] = {10, 20, 30};
    static const char* const kNames[] = {"x", "y", "z"};
    struct Case {
        const char* name;
        TavrixRuntimeUiItem item;
        int32_t start;
        int code;
        bool repeat;
        const char* expected_set; // null: nothing stored
    };
    // A choice with its own value list: stored values are 10, 20 and 30, not positions, and min
    // and max play no part.
    TavrixRuntimeUiItem valued = item("v", "S", 2, 0, 0);
    valued.choice_labels = kNames;
    valued.choice_values = kValues;
    valued.choice_count = 3;
    // A choice without a list steps through the numbers from min to max, here 0 to 2.
    TavrixRuntimeUiItem plain = item("p", "S", 2, 0, 2);
    const Case cases[] = {
        {"toggle flips", item("t", "S", 0), 0, kRight, false, "t=1"},
        {"toggle ignores delta", item("t", "S", 0), 1, kLeft, false, "t=0"},
        {"held toggle does not flip", item("t", "S", 0), 0, kAccept, true, nullptr},
        {"range steps", item("r", "S", 1, 0, 100, 5), 50, kLeft, false, "r=45"},
        {"range step below 1 counts as 1", item("r", "S", 1, 0, 9, 0), 4, kRight, true, "r=5"},
        {"range clamps to max", item("r", "S", 1, 0, 100, 5), 98, kRight, false, "r=100"},
        {"range at max stores nothing", item("r", "S", 1, 0, 100, 5), 100, kRight, false, nullptr},
        {"unknown value moves to the second", valued, 99, kRight, false, "v=20"},
        {"unknown value moves left to the last", valued, 99, kLeft, false, "v=30"},
        {"valued choice wraps", valued, 30, kAccept, false, "v=10"},
        {"plain choice wraps right", plain, 2, kRight, false, "p=0"},
        {"plain choice wraps left", plain, 0, kLeft, false, "p=2"},
    };
    // Each case gets a fresh host and menu, so requests and confirmations of one case cannot show
    // up in the next.
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Host host;
        // The start value is written straight into the map, so it leaves no entry in sets.
        host.values[tc.item.key] = tc.start;
        TavrixRuntimeUiConfig c = host.config(&tc.item, 1);
        Menu m(tavrix_runtime_ui_create(&c));
        // Menu opens, accept enters the only section with its one item selected, and the next
        // press is the one under test. In the table, 98 + 5 is cut to 100, and the unlisted 99
        // counts as the first position: right gives 20, left wraps to 30.
        m.press(kMenu);
        m.press(kAccept);
        m.press(tc.code, tc.repeat);
        if (tc.expected_set) {
            // Comparing the whole list also proves that a single press stores just once.
            EXPECT_EQ(host.sets, std::vector<std::string>{tc.expected_set});
            EXPECT_EQ(host.changed, 1);
            int frames = 0;
            EXPECT_STREQ(tavrix_runtime_ui_confirmation(m.ui, &frames), "Saved");
            EXPECT_EQ(frames, 90);
        } else {
            // A change without effect must not reach the host at all, nor claim that something was
            // saved. The count pointer may be null.
            EXPECT_TRUE(host.sets.empty());
            EXPECT_EQ(host.changed, 0);
            EXPECT_EQ(tavrix_runtime_ui_confirmation(m.ui, nullptr), nullptr);
        }
    }
}

TEST(RuntimeUi, RefusalsDisabledItemsActionsAndTextItems)
{
    Host host;
    const TavrixRuntimeUiItem items[] = {item("go", "S", 3, 0, 0, 0), item("name", "S", 4), item("t", "S", 0)};
    TavrixRuntimeUiConfig c = host.config(items, 3);
    Menu m(tavrix_runtime_ui_create(&c));
    m.press(kMenu);
    m.press(kAccept);
    // Right is how values change, so it must not set off an action by accident; neither may a held
    // accept.
    m.press(kRight);
    EXPECT_TRUE(host.actions.empty()) << "an action runs only on accept";
    m.press(kAccept, true);
    EXPECT_TRUE(host.actions.empty());
    m.press(kAccept);
    EXPECT_EQ(host.actions, std::vector<std::string>{"go"});
    EXPECT_STREQ(tavrix_runtime_ui_confirmation(m.ui, nullptr), "Done");

    // A text item starts editing with the stored text and stores through commit.
    host.texts["name"] = "Ada";
    m.press(kDown);
    EXPECT_FALSE(tavrix_runtime_ui_wants_text_input(m.ui));
    m.press(kAccept);
    EXPECT_TRUE(tavrix_runtime_ui_wants_text_input(m.ui));
    // The buffer has room for 8, but the call passes 3: two letters and the closing zero byte.
    char buf[8];
    tavrix_runtime_ui_current_text(m.ui, &items[1], buf, 3);
    EXPECT_STREQ(buf, "Ad") << "the text is cut to the buffer";
    // A null text is refused with 0 and leaves both the stored text and the change count alone.
    EXPECT_EQ(tavrix_runtime_ui_commit_text(m.ui, &items[1], nullptr), 0);
    EXPECT_EQ(tavrix_runtime_ui_commit_text(m.ui, &items[1], "Bea"), 1);
    EXPECT_EQ(host.texts["name"], "Bea");
    // The count is 1 from the commit alone; running the action earlier did not count as a change.
    EXPECT_EQ(host.changed, 1);
    // Closing the menu also ends text editing, so the game does not stay in typing mode.
    tavrix_runtime_ui_close(m.ui);
    EXPECT_FALSE(tavrix_runtime_ui_wants_text_input(m.ui));

    // A refused store shows nothing; a disabled item does nothing at all.
    m.press(kMenu);
    // Entering the section starts at its first item again. That is why two steps down reach "t";
    // from the old position on "name" they would wrap round to "go".
    m.press(kAccept);
    m.press(kDown);
    m.press(kDown);
    host.values["t"] = 0;
    host.refuse = true;
    m.press(kRight);
    // The request reached the host, which refused it, so the change count stays at 1.
    EXPECT_EQ(host.sets, std::vector<std::string>{"t=1"});
    EXPECT_EQ(host.changed, 1);
    host.refuse = false;
    host.disabled["t"] = true;
    // "t" is still 0, so an enabled item would ask for t=1 again; the length of sets shows that no
    // request was made.
    m.press(kRight);
    EXPECT_EQ(host.sets.size(), 1u);
    EXPECT_EQ(tavrix_runtime_ui_item_enabled(m.ui, &items[2]), 0);
}

// ---- Standard menu ------------------------------------------------------------------------

TavrixRuntimeUiStandardConfig standard(Host& host, uint64_t features)
{
    // Builds on the host's callbacks with no items of its own; the feature bits and extra items
    // supply them.
    TavrixRuntimeUiStandardConfig s{};
    s.base = host.config(nullptr, 0);
    s.features = features;
    return s;
}

// Lists the keys section by section, so the result is the order on screen and not that of the
// feature bits.
std::vector<std::string> keys_of(const TavrixRuntimeUi* ui)
{
    std::vector<std::string> keys;
    for (size_t s = 0; s < tavrix_runtime_ui_section_count(ui); ++s)
        for (size_t i = 0; i < tavrix_runtime_ui_section_item_count(ui, s); ++i)
            keys.push_back(tavrix_runtime_ui_section_item(ui, s, i)->key);
    return keys;
}

TEST(RuntimeUiStandard, FeatureBitsChooseTheItemsInTheirFixedOrder)
{
    Host host;
    // Bits 0 to 16 are set, one for each of the 17 keys expected below.
    TavrixRuntimeUiStandardConfig s = standard(host, 0x1FFFF);
    // Bits 1 and 2 add view modes 1 and 2. Mode 0 is offered without a bit of its own, which makes
    // three choices.
    s.view_modes = 6;
    Menu m(tavrix_runtime_ui_create_standard(&s));
    ASSERT_NE(m.ui, nullptr);
    EXPECT_EQ(keys_of(m.ui),
              (std::vector<std::string>{"display.fullscreen", "display.window_scale", "display.view_mode",
                                        "display.widescreen_hud", "graphics.integer_scale", "graphics.linear_filter",
                                        "graphics.texture_filter", "graphics.fmv_filter",
                                        "graphics.resolution_scale", "graphics.color_correction",
                                        "graphics.lcd_ghosting", "audio.enabled", "audio.volume", "system.resume",
                                        "system.save_state", "system.load_state", "system.reset"}));
    EXPECT_STREQ(tavrix_runtime_ui_section_name(m.ui, 2), "Audio");
    // Sections and items are addressed by position here, so a new item placed before this one
    // moves the index.
    const TavrixRuntimeUiItem* fmv = tavrix_runtime_ui_section_item(m.ui, 1, 3);
    EXPECT_EQ(fmv->kind, TAVRIX_RUNTIME_UI_CHOICE);
    EXPECT_EQ(fmv->min, 0);
    EXPECT_EQ(fmv->max, 3);
    EXPECT_STREQ(fmv->choice_labels[3], "Bicubic");
    const TavrixRuntimeUiItem* volume = tavrix_runtime_ui_section_item(m.ui, 2, 1);
    EXPECT_EQ(volume->min, 0);
    EXPECT_EQ(volume->max, 100);
    EXPECT_EQ(volume->step, 5);
    EXPECT_STREQ(volume->description, "Set the in-game mixer volume.");
    EXPECT_EQ(tavrix_runtime_ui_section_item(m.ui, 0, 1)->max, 8) << "a scale limit of 0 means 8";
    const TavrixRuntimeUiItem* view = tavrix_runtime_ui_section_item(m.ui, 0, 2);
    ASSERT_EQ(view->choice_count, 3u);
    EXPECT_STREQ(view->choice_labels[1], "16:9 fixed");
}

TEST(RuntimeUiStandard, LimitsViewModesAndExtraItems)
{
    Host host;
    {
        // The first bit above the known ones. A menu without any item is refused just like an
        // empty description.
        TavrixRuntimeUiStandardConfig s = standard(host, 1u << 17);
        EXPECT_EQ(tavrix_runtime_ui_create_standard(&s), nullptr) << "bit 17 adds nothing";
        EXPECT_EQ(tavrix_runtime_ui_create_standard(nullptr), nullptr);
    }
    {
        TavrixRuntimeUiStandardConfig s = standard(host, (1u << 1) | (1u << 2) | (1u << 7));
        // Mode 2 without mode 1 leaves a gap, so the choice needs a value list: position 1 must
        // store 2, not 1.
        s.view_modes = 4;
        // This limit applies to the window scale alone; the item in the next section keeps its 8.
        s.window_scale_max = 3;
        s.adaptive_label = "Live";
        Menu m(tavrix_runtime_ui_create_standard(&s));
        EXPECT_EQ(tavrix_runtime_ui_section_item(m.ui, 0, 0)->max, 3);
        EXPECT_EQ(tavrix_runtime_ui_section_item(m.ui, 1, 0)->max, 8);
        const TavrixRuntimeUiItem* view = tavrix_runtime_ui_section_item(m.ui, 0, 1);
        ASSERT_EQ(view->choice_count, 2u);
        EXPECT_EQ(view->choice_values[0], 0);
        EXPECT_EQ(view->choice_values[1], 2);
        EXPECT_STREQ(view->choice_labels[0], "Native");
        EXPECT_STREQ(view->choice_labels[1], "Live");
    }
    {
        // Extra items are enough for a menu even with no feature bit set.
        const TavrixRuntimeUiItem extra[] = {item("host.a", "Host", 0), item("host.b", nullptr, 1, 0, 3)};
        TavrixRuntimeUiStandardConfig s = standard(host, 0);
        s.extra_items = extra;
        s.extra_item_count = 2;
        Menu m(tavrix_runtime_ui_create_standard(&s));
        EXPECT_EQ(keys_of(m.ui), (std::vector<std::string>{"host.a", "host.b"}));
    }
}

// ---- Pixel renderer -----------------------------------------------------------------------

const fs::path kGoldens = DZ_LAUNCHER_GOLDENS;

// A picture with 32-bit pixels, alpha in the top byte, and rows that follow each other without a
// gap, hence the pitch of w * 4 bytes in render.
struct Frame {
    int w, h;
    std::vector<uint32_t> px;
    Frame(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height))
    {
        // A test picture: colour ramps with a checker, as a game frame might look.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The ramps run from 0 at the first pixel to 255 at the last. The division needs a
                // width and height of at least 2.
                const uint32_t r = uint32_t(x * 255 / (w - 1)), g = uint32_t(y * 255 / (h - 1));
                const uint32_t b = ((x / 16 + y / 16) & 1) ? 0xC0 : 0x30;
                px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
    }
    // No bounds check: the caller keeps x and y inside the picture.
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    void render(TavrixRuntimeUi* ui) { tavrix_runtime_ui_render_argb8888(ui, px.data(), w, h, w * 4); }
};

// What the renderer should make of a pixel behind the menu. The integer division rounds down, so
// 0xC0 (192) becomes 94 and 0x30 (48) becomes 23; the comparison is exact, so the rounding has to
// agree.
uint32_t dimmed(uint32_t p)
{
    const auto ch = [&](int s) { return (((p >> s) & 0xFF) * 125 / 255) << s; };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Drops the alpha byte and compares the picture with a stored PNG. An ASSERT in here ends just
// this function, and the calling test carries on.
void expect_like_golden(const Frame& f, const std::string& name)
{
    std::vector<uint8_t> rgb(size_t(f.w) * size_t(f.h) * 3);
    for (size_t i = 0; i < f.px.size(); ++i) {
        ASSERT_EQ(f.px[i] >> 24, 0xFFu) << "written pixels keep an opaque alpha";
        rgb[3 * i] = uint8_t(f.px[i] >> 16);
        rgb[3 * i + 1] = uint8_t(f.px[i] >> 8);
        rgb[3 * i + 2] = uint8_t(f.px[i]);
    }
    const fs::path golden = kGoldens / name;
    // With the variable starting with 1 the picture is written as the new golden and nothing is
    // compared, so such a run proves nothing about the drawing.
    if (const char* update = std::getenv("DZ_UPDATE_GOLDENS"); update && *update == '1') {
        ASSERT_NE(stbi_write_png(golden.c_str(), f.w, f.h, 3, rgb.data(), f.w * 3), 0);
        return;
    }
    int w = 0, h = 0, n = 0;
    // The last argument forces three channels whatever the file holds, to match the layout of rgb.
    uint8_t* want = stbi_load(golden.c_str(), &w, &h, &n, 3);
    ASSERT_NE(want, nullptr) << "no golden " << golden;
    // The sizes must agree before the loop, which reads want with indexes taken from rgb.
    ASSERT_EQ(w, f.w);
    ASSERT_EQ(h, f.h);
    // Counts differing colour bytes, not pixels: one wrong pixel can add up to 3.
    size_t differ = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        differ += rgb[i] != want[i];
    stbi_image_free(want);
    EXPECT_EQ(differ, 0u) << name;
}

class PixelMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These values are visible in the goldens, so changing one means new pictures. The three
        // graphics items not listed here have no value to read.
        host_.values = {{"display.fullscreen", 0}, {"display.window_scale", 3}, {"display.view_mode", 0},
                        {"display.widescreen_hud", 1}, {"graphics.integer_scale", 0}, {"graphics.linear_filter", 1},
                        {"graphics.texture_filter", 0}, {"graphics.fmv_filter", 2}, {"audio.enabled", 1},
                        {"audio.volume", 80}};
        TavrixRuntimeUiStandardConfig s = standard(host_, 0x1FFFF);
        s.base.title = "Test Game";
        s.base.subtitle = "Runtime";
        s.view_modes = 6;
        ui_ = tavrix_runtime_ui_create_standard(&s);
        ASSERT_NE(ui_, nullptr);
    }
    void TearDown() override { tavrix_runtime_ui_destroy(ui_); }
    void press(int code) { tavrix_runtime_ui_handle_input(ui_, code, 1, 0); }
    Host host_;
    TavrixRuntimeUi* ui_ = nullptr;
};

TEST_F(PixelMenu, AClosedMenuOrABadBufferDrawsNothing)
{
    // The copy keeps the untouched picture, as render draws over its own frame.
    Frame f(320, 240), before = f;
    f.render(ui_);
    EXPECT_EQ(f.px, before.px);
    press(kMenu);
    // A pitch of 319 pixels is shorter than a row of 320. This, the null buffer and the zero width
    // must each leave the frame alone, even though the menu is now open.
    tavrix_runtime_ui_render_argb8888(ui_, f.px.data(), 320, 240, 319 * 4);
    tavrix_runtime_ui_render_argb8888(ui_, nullptr, 320, 240, 320 * 4);
    tavrix_runtime_ui_render_argb8888(ui_, f.px.data(), 0, 240, 0);
    EXPECT_EQ(f.px, before.px);
}

// The section list, then Display with the keys a player would press: right on Fullscreen
// (Windowed -> Borderless), down twice and left on View mode (Native wraps to Adaptive).
TEST_F(PixelMenu, StandardMenuOverATestFrameMatchesTheGoldensAndKeysChangeTheValues)
{
    Frame list(320, 240), original = list;
    press(kMenu);
    // Moves to the second section, so that the picture shows the selection away from its starting
    // place.
    press(kDown);
    list.render(ui_);
    expect_like_golden(list, "runtime_menu_sections_320x240.png");

    press(kUp);
    press(kAccept);
    press(kRight);
    EXPECT_EQ(host_.values["display.fullscreen"], 1);
    press(kDown);
    press(kDown);
    press(kLeft);
    EXPECT_EQ(host_.values["display.view_mode"], 2);
    // From View mode one up is Window scale: two presses take it from 3 to 5, within its limit of
    // 8.
    press(kUp);
    press(kRight);
    press(kRight);
    EXPECT_EQ(host_.values["display.window_scale"], 5);
    // Rendered after all the changes, so the picture shows the new values along with the
    // confirmation.
    Frame items(640, 448), items_original = items;
    items.render(ui_);
    expect_like_golden(items, "runtime_menu_display_640x448.png");

    // Worked out by hand for 320 x 240 (u = 1, panel 244 wide from x 38): outside the panel
    // the frame is dimmed to 125/255; the panel's top edge is the PS accent.
    EXPECT_EQ(list.at(10, 100), dimmed(original.at(10, 100)));
    // (320 - 244) / 2 = 38 is the panel's first column and 38 + 243 = 281 its last; column 37 is
    // already outside.
    EXPECT_EQ(list.at(38, 6), 0xFF2D7CFFu);
    EXPECT_EQ(list.at(38 + 243, 100), 0xFF2D7CFFu);
    EXPECT_EQ(list.at(37, 100), dimmed(original.at(37, 100)));
    // The second section row is selected: its bar starts at x0 + 4 and 3 above its text.
    EXPECT_EQ(list.at(43, 38 + 15 - 3), 0xFF202C45u);
    // Rows are 15 apart with the first text at 38, so this is where the bar would be if the first
    // row were selected.
    EXPECT_NE(list.at(43, 38 - 3), 0xFF202C45u);
    // u = 2 at 448 lines: the panel is 488 wide from x 76, its frame 2 pixels thick.
    EXPECT_EQ(items.at(76, 200), 0xFF2D7CFFu);
    EXPECT_EQ(items.at(77, 200), 0xFF2D7CFFu);
    // The frame covers columns 76 and 77, so 78 is the first one inside. On the right, 76 + 487 =
    // 563 is the last column of the panel.
    EXPECT_NE(items.at(78, 200), 0xFF2D7CFFu);
    EXPECT_EQ(items.at(76 + 487, 200), 0xFF2D7CFFu);
    EXPECT_EQ(items.at(75, 200), dimmed(items_original.at(75, 200)));
    // The last change's confirmation counts down once per rendered frame.
    int frames = 0;
    EXPECT_STREQ(tavrix_runtime_ui_confirmation(ui_, &frames), "Saved");
    // The section list was drawn before any change and each change restarts the count at 90, so
    // one render has counted.
    EXPECT_EQ(frames, 89);
}

TEST_F(PixelMenu, ANarrowFrameShowsOnlyTheDimming)
{
    press(kMenu);
    // Only 12 pixels wide, too little for a panel. The open menu still dims each pixel and must
    // not write outside the frame.
    Frame f(12, 40), original = f;
    f.render(ui_);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            ASSERT_EQ(f.at(x, y), dimmed(original.at(x, y))) << x << "," << y;
}

// Glyphs: the title's first letter drawn at (x0 + 8, 14) in the accent colour, scaled by u;
// lower case draws the capitals and bytes above 127 take no room.
TEST(RuntimeUiPixels, TextUsesTheBuiltInFont)
{
    Host host;
    const TavrixRuntimeUiItem items[] = {item("a", "S", 0)};
    // Draws a one-item menu with the given title into a new frame. The menu lives just for the
    // call, so two pictures can differ only through the arguments.
    const auto draw = [&](const char* title, int w, int h) {
        TavrixRuntimeUiConfig c = host.config(items, 1);
        c.title = title;
        c.console_id = "N64";
        Menu m(tavrix_runtime_ui_create(&c));
        tavrix_runtime_ui_open(m.ui);
        Frame f(w, h);
        f.render(m.ui);
        return f;
    };
    const Frame upper = draw("A0?", 320, 223);
    // Whole pictures are compared, so the rest of the menu must match as well as the title.
    EXPECT_EQ(draw("a0?", 320, 223).px, upper.px);
    // Two bytes above 127 stand before the same title. The literal is split because the A after
    // \xA9 would otherwise be read as another hex digit.
    EXPECT_EQ(draw("\xC3\xA9" "A0?", 320, 223).px, upper.px);
    // A: 01110 / 10001 / ... / 11111 on row 3; 0: 01110 / 10001 / 10011 ...
    const int x0 = (320 - 244) / 2 + 8, y0 = 14;
    // The accent colour follows console_id; the tests above with "psx" expect another one.
    const uint32_t accent = 0xFF3473DFu; // N64
    const char* const kA[7] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    const char* const kZero[7] = {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."};
    const char* const kQuestion[7] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
    const char* const* glyphs[3] = {kA, kZero, kQuestion};
    // Letters are 6 apart, 5 columns and a blank one. Each of the 35 cells is checked both ways: a
    // lit one must have the accent colour and an unlit one must not.
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(upper.at(x0 + 6 * g + c, y0 + r) == accent, glyphs[g][r][c] == '#')
                    << "glyph " << g << " row " << r << " column " << c;
    // At u = 2 every font bit is a 2 x 2 square.
    const Frame big = draw("A", 640, 448);
    // The margins of 8 and 14 double along with the font: 76 + 16 = 92 across and 28 down.
    const int bx = (640 - 488) / 2 + 16, by = 28;
    // The top row of A is .###., so column 1 is lit and covers pixels 2 and 3 in both directions,
    // while pixel 1 still belongs to the empty column 0.
    EXPECT_EQ(big.at(bx + 2, by), 0xFF3473DFu);
    EXPECT_EQ(big.at(bx + 3, by + 1), 0xFF3473DFu);
    EXPECT_NE(big.at(bx + 1, by), 0xFF3473DFu);
}

// 20 items and room for 10 rows (222 lines): the 16th selected shows items 6-15, so only
// their values are read; a disabled selected item keeps the bar with dim text.
TEST(RuntimeUiPixels, TheListScrollsToTheSelectionAndDimsADisabledItem)
{
    Host host;
    std::vector<std::string> keys;
    // All keys are made before the first item takes a c_str pointer; a growing vector moves its
    // strings, and earlier pointers could be left dangling.
    for (int i = 0; i < 20; ++i)
        keys.push_back("item" + std::to_string(i));
    std::vector<TavrixRuntimeUiItem> items;
    for (const std::string& k : keys) {
        items.push_back(item(k.c_str(), "List", 1, 0, 9));
        host.values[k] = 1;
    }
    host.disabled["item15"] = true;
    TavrixRuntimeUiConfig c = host.config(items.data(), items.size());
    Menu m(tavrix_runtime_ui_create(&c));
    tavrix_runtime_ui_open(m.ui);
    tavrix_runtime_ui_enter_section(m.ui, 0);
    // 15 steps from item 0 select item 15, the sixteenth.
    for (int i = 0; i < 15; ++i)
        m.press(kDown);
    Frame f(320, 222);
    // Forgets the reads made so far, so that the list holds those of the drawing alone.
    host.reads.clear();
    f.render(m.ui);
    // The end is not included, so this is item6 to item15. The comparison also fixes the order
    // from top to bottom and one read per row.
    std::vector<std::string> shown(keys.begin() + 6, keys.begin() + 16);
    EXPECT_EQ(host.reads, shown);
    // The selected item sits in the tenth and last row, 9 * 15 = 135 below the first, at 173.
    const int x0 = 38, row_y = 38 + 9 * 15;
    EXPECT_EQ(f.at(x0 + 5, row_y - 3), 0xFF202C45u) << "the bar of the last visible row";
    // The label "ITEM15" starts with I (01110): its top row's second column is lit, dim.
    EXPECT_EQ(f.at(x0 + 8 + 1, row_y), 0xFF7D89A2u);
}

} // namespace
