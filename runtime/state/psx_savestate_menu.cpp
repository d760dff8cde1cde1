/*
 * Draws the save slot menu into one static image, and only when asked for it. The state call
 * passes in whether the menu is open and which slot is selected; a change there, or a notice that
 * slots changed, marks the image stale. The image call redraws a stale image while the menu is
 * open and then returns the same buffer. Slots are only read here, for their thumbnails and times.
 */
#include "runtime/state/psx_savestate_menu.h"

#include <cstdio>
#include <ctime>

#include "runtime/host_input/host_keymap.h"
#include "runtime/state/overlay_canvas.h"
#include "runtime/state/savestate.h"

namespace {

constexpr uint32_t kPage = 0xFF0F1118, kBand = 0xFF171B25, kGold = 0xFFFFD24D, kKeyText = 0xFFB8BDC8;
constexpr uint32_t kRange = 0xFF7F8796, kCard = 0xFF191D27, kCardSelected = 0xFF2B2830, kCardBorder = 0xFF303746;
constexpr uint32_t kLabel = 0xFFE2E5EB, kDate = 0xFFB2B8C2, kDateSelected = 0xFFFFFFFF;
constexpr uint32_t kEmptyFill = 0xFF242A35, kEmptyOutline = 0xFF3A4352, kNew = 0xFF707887;
constexpr uint32_t kDpad = 0xFFD7DCE6, kCross = 0xFF5FA8FF, kSquare = 0xFFFF7EB6, kCircle = 0xFFFF6B6B;
constexpr int kMenuAction = 6;

uint32_t s_panel[kSaveMenuWidth * kSaveMenuHeight];
uint32_t s_thumbs[kSaveStateSlotCount][kThumbWidth * kThumbHeight];
int s_have_thumb[kSaveStateSlotCount];
int s_open = 0;
int s_selected = 0;
int s_dirty = 1;

void redraw()
{
    OverlayCanvas c{s_panel, kSaveMenuWidth, kSaveMenuHeight};
    c.fill(0, 0, kSaveMenuWidth - 1, kSaveMenuHeight - 1, kPage);
    c.fill(0, 0, kSaveMenuWidth - 1, 45, kBand);
    c.text(24, 14, "SAVE STATES", kGold, 2);
    char key[32];
    host_keymap_label(kMenuAction, key, sizeof key);
    char line[96];
    std::snprintf(line, sizeof line, "%s MENU", key[0] ? key : "F7");
    c.text(432, 18, line, kKeyText);

    // Reads all slots again on each redraw, not just the three on screen, so marking the image
    // stale is enough to pick up a new save.
    for (int n = 0; n < kSaveStateSlotCount; ++n)
        s_have_thumb[n] = savestate_read_thumb(n, s_thumbs[n], kThumbWidth, kThumbHeight);

    // Three rows with the selection in the middle, except at the ends: index 5 shows 05-07, index
    // 0 shows 01-03, and index 11 is held at a first row of 9 and shows 10-12.
    int first = s_selected - 1;
    first = first < 0 ? 0 : first > 9 ? 9 : first;
    std::snprintf(line, sizeof line, "%02d-%02d / %02d", first + 1, first + 3, kSaveStateSlotCount);
    c.text(24, 42, line, kRange);

    for (int k = 0; k < 3; ++k) {
        // Cards are 108 high and 114 apart, which leaves gaps of 6. The last one ends at 393,
        // clear of the footer band at 410.
        const int n = first + k, y0 = 58 + 114 * k;
        const bool selected = n == s_selected;
        c.fill(28, y0, 611, y0 + 107, selected ? kCardSelected : kCard);
        c.outline(28, y0, 584, 108, selected ? kGold : kCardBorder);
        std::snprintf(line, sizeof line, "SLOT %02d", n + 1);
        c.text(46, y0 + 18, line, selected ? kGold : kLabel);
        if (s_have_thumb[n]) {
            c.thumbnail(146, y0 + 3, 136, 102, s_thumbs[n]);
        } else {
            // Fill takes inclusive corners but outline takes a size: 146 to 281 is the same 136
            // pixels.
            c.fill(146, y0 + 3, 281, y0 + 104, kEmptyFill);
            c.outline(146, y0 + 3, 136, 102, kEmptyOutline);
            c.text(197, y0 + 46, "NEW", kNew);
        }
        int64_t mtime = 0;
        // Asked separately from the thumbnail, so a slot without a picture can still show its
        // date, in the host's local time.
        if (savestate_slot_mtime(n, &mtime)) {
            const std::time_t t = std::time_t(mtime);
            std::tm local{};
            localtime_r(&t, &local);
            std::strftime(line, sizeof line, "%Y-%m-%d %H:%M", &local);
        } else {
            std::snprintf(line, sizeof line, "NEW SLOT");
        }
        c.text(306, y0 + 42, line, selected ? kDateSelected : kDate);
        if (selected)
            c.text(524, y0 + 82, "SELECT", kGold);
    }

    c.fill(0, 410, kSaveMenuWidth - 1, kSaveMenuHeight - 1, kBand);
    c.fill(39, 426, 43, 440, kDpad);
    c.fill(34, 431, 48, 435, kDpad);
    c.text(56, 428, "SLOT", kLabel);
    // Two diagonals of 2 x 2 blocks that cross at i = 5, where both start at x = 140.
    for (int i = 0; i <= 10; ++i) {
        c.fill(135 + i, 427 + i, 136 + i, 428 + i, kCross);
        c.fill(145 - i, 427 + i, 146 - i, 428 + i, kCross);
    }
    c.text(156, 428, "LOAD", kLabel);
    // Two nested outlines make a border two pixels thick.
    c.outline(233, 427, 13, 13, kSquare);
    c.outline(234, 428, 11, 11, kSquare);
    c.text(254, 428, "SAVE", kLabel);
    c.disc(337, 433, 8, kCircle);
    c.disc(337, 433, 5, kBand);
    c.text(352, 428, "BACK", kLabel);
    c.text(32, 454, "KEYS: ARROWS SLOT  ENTER/L LOAD  SHIFT+ENTER/S SAVE  ESC BACK", kKeyText);
    s_dirty = 0;
}

} // namespace

void psx_savestate_menu_set_state(int open, int selected)
{
    // Any nonzero value becomes 1 before the comparison, so repeating the same state does not
    // cause a redraw.
    open = open ? 1 : 0;
    selected = selected < 0 ? 0 : selected > 11 ? 11 : selected;
    if (open != s_open || selected != s_selected)
        s_dirty = 1;
    s_open = open;
    s_selected = selected;
}

void psx_savestate_menu_note_slots_changed()
{
    s_dirty = 1;
}

bool psx_savestate_menu_needs_present()
{
    return s_open != 0;
}

bool psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    if (!s_open) {
        if (pixels)
            *pixels = nullptr;
        if (width)
            *width = 0;
        if (height)
            *height = 0;
        return false;
    }
    // A change made while the menu is closed waits here until it is next opened, so hidden updates
    // cost no drawing.
    if (s_dirty)
        redraw();
    if (pixels)
        *pixels = s_panel;
    if (width)
        *width = kSaveMenuWidth;
    if (height)
        *height = kSaveMenuHeight;
    return true;
}

int psx_savestate_menu_dirty()
{
    return s_dirty;
}
