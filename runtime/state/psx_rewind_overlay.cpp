// The rewind browser as one 640 x 176 ARGB image drawn across the bottom of the output:
// title and position, the thumbnail strip centred on the selected snapshot, button hints.
#include <cstdio>
#include <cstdlib>

#include "runtime/host_input/host_keymap.h"
#include "runtime/state/overlay_canvas.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/psx_rewind_state.h"

namespace {

constexpr uint32_t kBackground = 0xE0101218, kGold = 0xFFFFD24D, kPosition = 0xFFE8E8E8, kNone = 0xFF888888;
constexpr uint32_t kOtherFrame = 0xFF3A3A3A, kDpad = 0xFFD7DCE6, kCross = 0xFF5FA8FF, kCircle = 0xFFFF6B6B;
constexpr uint32_t kFooter = 0xFFE2E5EB, kKeyHint = 0xFFAAAAAA;
constexpr int kRewindAction = 5;

// Static, so the pointer handed to callers stays valid, though the next redraw changes the pixels
// behind it.
uint32_t s_panel[kRewindPanelWidth * kRewindPanelHeight];

// Covers 2 x 2 pixels with (x, y) as the lower right one.
void block(OverlayCanvas& c, int x, int y, uint32_t colour)
{
    c.put(x - 1, y - 1, colour);
    c.put(x, y - 1, colour);
    c.put(x - 1, y, colour);
    c.put(x, y, colour);
}

// From (x0, 158) to (x1, 168), 2x2 blocks.
void cross_line(OverlayCanvas& c, int x0, int x1)
{
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    // Bresenham's line with dy held negative. Lines here always run downwards, so only x needs a
    // sign.
    const int dy = -10;
    int err = dx + dy, x = x0, y = 158;
    for (;;) {
        block(c, x, y, kCross);
        if (x == x1 && y == 168)
            break;
        // Both tests use the error from before either update. From 120 to 130 both pass each time,
        // giving a clean diagonal of 11 blocks.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += 1;
        }
    }
}

void redraw(const RewindView& v)
{
    OverlayCanvas c{s_panel, kRewindPanelWidth, kRewindPanelHeight};
    c.fill(0, 0, kRewindPanelWidth - 1, kRewindPanelHeight - 1, kBackground);
    c.text(12, 8, "REWIND", kGold);
    char line[96];
    if (v.count > 0) {
        std::snprintf(line, sizeof line, "%d / %u   F%u", v.sel + 1, unsigned(v.count), v.ticks[v.sel]);
        c.text(120, 8, line, kPosition);
    } else {
        c.text(120, 8, "NO SNAPSHOTS YET", kNone);
    }
    char key[32];
    host_keymap_label(kRewindAction, key, sizeof key);
    c.fill(19, 156, 23, 170, kDpad);
    c.fill(14, 161, 28, 165, kDpad);
    c.text(36, 159, "SEEK", kFooter);
    cross_line(c, 120, 130);
    cross_line(c, 130, 120);
    c.text(140, 159, "LOAD", kFooter);
    // A smaller disc in the background colour turns the filled disc into a ring.
    c.disc(225, 163, 8, kCircle);
    c.disc(225, 163, 5, kBackground);
    c.text(240, 159, "CLOSE", kFooter);
    // F8 stands in when the key map gives an empty label.
    std::snprintf(line, sizeof line, "%s MENU", key[0] ? key : "F8");
    c.text(512, 159, line, kKeyHint);

    for (int i = 0; i < v.count; ++i) {
        // The selected picture is 120 wide and starts at 260, the middle of 640. The others are 96
        // wide, so those on the right move 24 further to keep equal gaps of 10: the left neighbour
        // ends at 249 and the right one starts at 390.
        int x = 260 + (i - v.sel) * 106;
        if (i > v.sel)
            x += 24;
        if (i == v.sel) {
            if (x < -120 || x > 639)
                continue;
            c.fill(x - 3, 17, x + 122, 112, kGold);
            c.thumbnail(x, 20, 120, 90, v.thumbs[i].pixels);
        } else {
            // Skips pictures wholly off the panel; those cut by an edge are still drawn.
            if (x < -96 || x > 639)
                continue;
            c.outline(x - 1, 27, 98, 74, kOtherFrame);
            c.thumbnail(x, 28, 96, 72, v.thumbs[i].pixels);
        }
    }
}

} // namespace

bool psx_rewind_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    const RewindView v = psx_rewind_view();
    if (v.slide <= 0.01f) {
        if (pixels)
            *pixels = nullptr;
        if (width)
            *width = 0;
        if (height)
            *height = 0;
        return false;
    }
    // Sliding does not set the flag, so one drawing serves the whole animation. Clearing it after
    // the redraw is what lets later calls reuse the image.
    if (*v.panel_dirty) {
        redraw(v);
        *v.panel_dirty = 0;
    }
    if (pixels)
        *pixels = s_panel;
    if (width)
        *width = kRewindPanelWidth;
    if (height)
        *height = kRewindPanelHeight;
    return true;
}
