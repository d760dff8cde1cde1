// Software drawing for the machine-state overlays (the save-state menu and the rewind
// browser): an ARGB image, an 8x8 bitmap font and a few shapes, all clipped to the image.
#pragma once

#include <cstdint>

struct OverlayCanvas {
    uint32_t* pixels;
    int width, height;

    void put(int x, int y, uint32_t colour)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[y * width + x] = colour;
    }
    // Inclusive corners.
    void fill(int x0, int y0, int x1, int y1, uint32_t colour);
    void outline(int x, int y, int w, int h, uint32_t colour);
    // 8 pixels per character (16 at scale 2); lower case as capitals, anything else outside
    // space..Z as "?".
    void text(int x, int y, const char* text, uint32_t colour, int scale = 1);
    void disc(int cx, int cy, int r, uint32_t colour);
    // 128x96 thumbnail scaled by nearest neighbour into the w x h box at (x, y), opaque.
    void thumbnail(int x, int y, int w, int h, const uint32_t* thumb);
};

// The 8x8 glyph of a character (space..Z; other characters map as text() draws them).
const uint8_t* overlay_glyph(char c);
