// What the GPU library puts into VRAM, worked out by the tests on their own: the tests' debug
// font (its 4-bit cells and its 16 colours, the image the synthetic game image carries), and
// a picture of VRAM painted with the few drawing operations the library's frame uses (VRAM
// fills, flat rectangles and 8 x 8 glyph sprites, with the drawing area and offset) to compare
// the software renderer's VRAM with. Nothing here runs guest code or asks the GPU model.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace gametest::gpu {

inline constexpr u32 kVramWidth = 1024;
inline constexpr u32 kVramHeight = 512;

// A 15-bit colour of 8-bit channels.
constexpr u16 rgb15(u32 red, u32 green, u32 blue)
{
    return static_cast<u16>((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}

// ---- The tests' font: 64 cells of 8 x 8 at 4 bits, 16 columns by 4 rows ----
// The colour index of pixel (x, y) of the 128 x 32 image; index 0 is transparent.
u8 font_index(u32 x, u32 y);
// The image as the library uploads it: rows of 64 bytes, the left pixel in the low nibble.
std::string font_image_bytes();
// Its colour table; entry 0 is 0 (transparent), the others distinct colours.
std::array<u16, 16> font_clut();
// The cell of a character as the flush picks it (lower case takes upper case), or -1 for a
// character that draws nothing (space, tab, line feed).
int cell_of(char c);

// ---- A picture of VRAM ----
struct Area {
    i32 left = 0, top = 0, right = 1023, bottom = 511;  // inclusive
    i32 offset_x = 0, offset_y = 0;
};

class Picture {
public:
    Picture();
    u16 at(u32 x, u32 y) const { return pixels_[(y % kVramHeight) * kVramWidth + x % kVramWidth]; }
    void set(u32 x, u32 y, u16 colour) { pixels_[(y % kVramHeight) * kVramWidth + x % kVramWidth] = colour; }
    // GP0 02h: x in steps of 16, the width rounded up to 16; no area, no offset.
    void fill(i32 x, i32 y, i32 w, i32 h, u16 colour);
    // GP0 60h: an opaque rectangle moved by the offset and clipped to the area.
    void rectangle(const Area& area, i32 x, i32 y, i32 w, i32 h, u16 colour);
    // GP0 74h with the colour 128, 128, 128: the font's cell at texture (u, v) of a page
    // whose top-left is the font image, drawn at (x, y); transparent texels keep VRAM.
    void glyph(const Area& area, i32 x, i32 y, u32 u, u32 v);
    // The font image and its colour table uploaded at (x, y), the table 128 lines below.
    void font(u32 x, u32 y);

private:
    std::vector<u16> pixels_;
};

} // namespace gametest::gpu
