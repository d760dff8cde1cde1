// The save-state menu image: redrawn only when something changed, the three visible slots
// around the selection, thumbnails, dates and "NEW" for empty slots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runtime/state/psx_savestate_menu.h"
#include "runtime/state/savestate.h"
#include "tests/runtime/state/state_rig.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kCard = 0xFF191D27, kCardSelected = 0xFF2B2830, kGold = 0xFFFFD24D, kEmpty = 0xFF242A35;

class Menu : public ::testing::Test {
protected:
    void SetUp() override
    {
        savestate_reset_for_tests();
        state_rig::boot();
        savestate_configure((dir / "s").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0);
        psx_savestate_menu_set_state(0, 0);
    }
    void TearDown() override
    {
        psx_savestate_menu_set_state(0, 0);
        savestate_reset_for_tests();
    }
    const uint32_t* image()
    {
        const uint32_t* p = nullptr;
        int w = 0, h = 0;
        EXPECT_TRUE(psx_savestate_menu_overlay_image(&p, &w, &h));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        return p;
    }
    test_support::TempDir dir;
};

TEST_F(Menu, ClosedHandsOutNothing)
{
    const uint32_t* p = reinterpret_cast<const uint32_t*>(8);
    int w = 5, h = 5;
    EXPECT_FALSE(psx_savestate_menu_overlay_image(&p, &w, &h));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(w + h, 0);
    EXPECT_FALSE(psx_savestate_menu_needs_present());
}

TEST_F(Menu, TheSelectionSitsInTheMiddleRowExceptAtTheEnds)
{
    struct Case {
        int selected;
        int selected_row;  // 0..2
    } cases[] = {{0, 0}, {5, 1}, {11, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        psx_savestate_menu_set_state(1, c.selected);
        const uint32_t* p = image();
        for (int k = 0; k < 3; ++k) {
            const int y0 = 58 + 114 * k;
            EXPECT_EQ(p[(y0 + 50) * 640 + 100], k == c.selected_row ? kCardSelected : kCard) << "row " << k;
            EXPECT_EQ(p[y0 * 640 + 300], k == c.selected_row ? kGold : 0xFF303746u);
            EXPECT_EQ(p[(y0 + 10) * 640 + 150], kEmpty) << "no thumbnail: the empty picture";
        }
    }
}

TEST_F(Menu, RedrawsOnlyWhenSomethingChanged)
{
    psx_savestate_menu_set_state(1, 3);
    image();
    EXPECT_EQ(psx_savestate_menu_dirty(), 0);
    psx_savestate_menu_set_state(1, 3);
    EXPECT_EQ(psx_savestate_menu_dirty(), 0) << "the same state twice";
    psx_savestate_menu_set_state(1, 40);
    EXPECT_EQ(psx_savestate_menu_dirty(), 1) << "clamped to 11, a change";
    image();
    psx_savestate_menu_note_slots_changed();
    EXPECT_EQ(psx_savestate_menu_dirty(), 1);
}

TEST_F(Menu, ASlotWithAThumbnailShowsIt)
{
    ASSERT_EQ(savestate_capture_thumb(1), 1);  // display off: black
    psx_savestate_menu_set_state(1, 1);
    const uint32_t* p = image();
    const int y0 = 58 + 114;  // slot 1 in the middle row
    EXPECT_EQ(p[(y0 + 10) * 640 + 150], 0xFF000000u);
    EXPECT_EQ(p[(58 + 10) * 640 + 150], kEmpty) << "slot 0 has none";
}

} // namespace
