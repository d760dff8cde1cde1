#include "tests/translated_game/gpu_oracle.h"

namespace gametest::gpu {

namespace {

constexpr u32 kFontWidth = 128, kFontHeight = 32, kCell = 8;

} // namespace

u8 font_index(u32 x, u32 y)
{
    const u32 cell = (y / kCell) * 16 + x / kCell;
    const u32 cx = x % kCell, cy = y % kCell;
    // A third of each cell transparent, the rest of colours that change with the cell; the
    // top row carries the cell's number in its opaque pixels, so that no two cells are alike
    // and a text drawn with the font reads back character by character.
    if (cy == 0 ? cx < 6 && ((cell >> cx) & 1) == 0 : (cx + cy + cell) % 3 == 0)
        return 0;
    return static_cast<u8>(1 + (cell + cx + 2 * cy) % 15);
}

std::string font_image_bytes()
{
    std::string out;
    for (u32 y = 0; y < kFontHeight; ++y)
        for (u32 x = 0; x < kFontWidth; x += 2)
            out.push_back(static_cast<char>(font_index(x, y) | font_index(x + 1, y) << 4));
    return out;
}

std::array<u16, 16> font_clut()
{
    std::array<u16, 16> clut{};
    for (u32 k = 1; k < 16; ++k)
        clut[k] = rgb15(8 * k + 100, 255 - 16 * k, (40 * k) & 0xFF);
    return clut;
}

int cell_of(char c)
{
    const u32 code = static_cast<u8>(c);
    if (code == ' ' || code == '\t' || code == '\n')
        return -1;
    return static_cast<int>(code >= 0x61 && code <= 0x7A ? code - 0x40 : code - 0x20);
}

Picture::Picture() : pixels_(kVramWidth * kVramHeight, 0) {}

void Picture::fill(i32 x, i32 y, i32 w, i32 h, u16 colour)
{
    const i32 left = x & 0x3F0, width = ((w & 0x3FF) + 15) & ~15;
    for (i32 row = 0; row < (h & 0x1FF); ++row)
        for (i32 col = 0; col < width; ++col)
            set(static_cast<u32>(left + col), static_cast<u32>(y + row), colour);
}

void Picture::rectangle(const Area& area, i32 x, i32 y, i32 w, i32 h, u16 colour)
{
    for (i32 row = 0; row < h; ++row)
        for (i32 col = 0; col < w; ++col) {
            const i32 px = x + area.offset_x + col, py = y + area.offset_y + row;
            if (px >= area.left && px <= area.right && py >= area.top && py <= area.bottom)
                set(static_cast<u32>(px), static_cast<u32>(py), colour);
        }
}

void Picture::glyph(const Area& area, i32 x, i32 y, u32 u, u32 v)
{
    const std::array<u16, 16> clut = font_clut();
    for (u32 row = 0; row < kCell; ++row)
        for (u32 col = 0; col < kCell; ++col) {
            const u16 texel = clut[font_index(u + col, v + row)];
            const i32 px = x + area.offset_x + static_cast<i32>(col), py = y + area.offset_y + static_cast<i32>(row);
            if (texel != 0 && px >= area.left && px <= area.right && py >= area.top && py <= area.bottom)
                set(static_cast<u32>(px), static_cast<u32>(py), texel);
        }
}

void Picture::font(u32 x, u32 y)
{
    // Four 4-bit texels a VRAM unit, the leftmost in the low bits.
    for (u32 row = 0; row < kFontHeight; ++row)
        for (u32 unit = 0; unit < kFontWidth / 4; ++unit) {
            u16 v = 0;
            for (u32 i = 0; i < 4; ++i)
                v |= static_cast<u16>(font_index(4 * unit + i, row) << (4 * i));
            set(x + unit, y + row, v);
        }
    const std::array<u16, 16> clut = font_clut();
    for (u32 k = 0; k < clut.size(); ++k)
        set(x + k, y + 128, clut[k]);
}

} // namespace gametest::gpu
