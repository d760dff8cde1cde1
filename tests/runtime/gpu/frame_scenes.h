// Whole frames for the renderer: the calls a GP0 packet stream would make, recorded as a
// stream and replayed through the operations table. Used by the frame tests (golden
// hashes, PNG pictures) and by the benchmarks (frame time of a replayed stream).
#pragma once

#include <cstdint>
#include <vector>

namespace scenes {

enum class Op : uint8_t {
    Fill,
    Copy,
    FlatTriangle,
    GouraudTriangle,
    TexturedTriangle,
    ShadedTexturedTriangle,
    FlatRect,
    TexturedRect,
    TexturedRectScaled,
    Line,
    ShadedLine,
    SemiTransparency,
    MaskBits,
    TextureWindow,
    Modulation,
    DrawArea,
    Perspective,
};

struct Call {
    Op op;
    int32_t a[20];
};

struct CallStream {
    std::vector<Call> calls;

    void add(Op op, std::initializer_list<int32_t> args);
};

// Where the scenes keep their textures and palettes in VRAM (right of the display).
constexpr int kDisplayW = 320, kDisplayH = 240;

// The texture pages and palettes every scene uses, uploaded through gr_vram_transfer_in.
void upload_textures();

// Flat and Gouraud triangles, the four blend modes, lines and the mask bit.
CallStream primitives_scene();
// 4-, 8- and 15-bit textures: sprites 1:1, scaled and flipped, windows, palettes,
// modulation, textured and perspective triangles, semi-transparent texels.
CallStream textures_scene();
// One frame of a 2D game: sky, two tile layers, sprites, a semi-transparent HUD and text.
CallStream game_frame(int frame);

// Drives the active table with the stream; returns the number of calls.
int replay(const CallStream& stream);

} // namespace scenes
