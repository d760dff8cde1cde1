/*
 * Builds synthetic textures in VRAM and records fixed lists of drawing calls, which replay later
 * decodes and sends to the gr_ functions. The scene builders draw nothing themselves; they append
 * operations whose arguments are told apart only by position, so a builder and the matching case
 * in replay must agree on the order. upload_textures has to run before the textured scenes are
 * replayed, because they refer to its pages and palettes by VRAM position. Blending, mask, window
 * and modulation settings carry over from call to call, so scenes switch them back after use.
 * Pictures come from integer formulas and seeded generators, which makes a given frame number
 * repeatable.
 */
#include "tests/runtime/gpu/frame_scenes.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/gpu/gpu_render.h"

namespace scenes {

namespace {

// Packs a 15-bit colour with red lowest and bit 15 clear; callers add 0x8000 themselves. Channels
// are masked, not clamped, so 32 becomes 0, which is why the palette code limits its ramps with
// std::min. For example rgb(31, 4, 4) is 0x109F.
constexpr uint16_t rgb(int r, int g, int b)
{
    return uint16_t((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}

// 24-bit command colour (red in the low byte) as the GPU hands it to shaded textures.
constexpr int32_t rgb24(int r, int g, int b)
{
    // Nothing is masked here, so each channel must already be within 0-255 or it spills into the
    // next one.
    return int32_t(r | (g << 8) | (b << 16));
}

// page_x counts steps of 64 VRAM words, page_y steps of 256 rows, and depth is 0, 1 or 2 for 4-,
// 8- and 15-bit texels. For example tpage(12, 0, 2) is 12 | 256 = 0x10C. The fields are not
// masked, so page_x must stay below 16.
constexpr uint16_t tpage(int page_x, int page_y, int depth)
{
    return uint16_t(page_x | (page_y << 4) | (depth << 7));
}

// Texture pages: 4-bit art at page x 10 (VRAM x 640): the ball in rows 0-63, the tile set in
// rows 64-127, the digits in rows 128-191; 8-bit plasma at page x 11; 15-bit checker at 12.
constexpr uint16_t kPage4 = tpage(10, 0, 0);
constexpr uint16_t kPage8 = tpage(11, 0, 1);
constexpr uint16_t kPage15 = tpage(12, 0, 2);
constexpr int kClutY = 500;
// Four 16-entry palettes side by side in one row; steps smaller than 16 would make them overlap.
constexpr int kClutBall = 640, kClutBallRed = 656, kClutTiles = 672, kClutDigits = 688;
// The 256-entry palette spans x 640-895, so it needs a row of its own to avoid overwriting the
// small ones.
constexpr int kClut8X = 640, kClut8Y = 501;

// Digits 0-9 as 3 x 5 bitmaps, one row of three bits per entry.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// A small deterministic generator for positions and tile choices.
struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same everywhere.
        state = state * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat with very short periods in a generator of this
        // type.
        return state >> 8;
    }
    // Gives 0 to n - 1; n must be positive. Each call advances the state, so adding or removing
    // one shifts every later value from the same generator.
    int range(int n) { return int(next() % uint32_t(n)); }
};

// Packs 4-bit indices (w texels per row) into VRAM words.
std::vector<uint16_t> pack4(const std::vector<uint8_t>& idx, int w, int h)
{
    // w must be a multiple of 4. The leftmost texel goes into the lowest four bits, so the indices
    // 1, 2, 3, 4 become 0x4321. The words start at 0 because the texels are ORed in.
    std::vector<uint16_t> words(size_t(w / 4) * h, 0);
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
            words[size_t(v) * (w / 4) + u / 4] |= uint16_t((idx[size_t(v) * w + u] & 15) << (4 * (u % 4)));
    return words;
}

std::vector<uint16_t> pack8(const std::vector<uint8_t>& idx, int w, int h)
{
    // Two texels share a word, the left one in the low byte: 0x12, 0x34 become 0x3412. w must be
    // even.
    std::vector<uint16_t> words(size_t(w / 2) * h, 0);
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
            words[size_t(v) * (w / 2) + u / 2] |= uint16_t(idx[size_t(v) * w + u] << (8 * (u % 2)));
    return words;
}

void put(int x, int y, int w, int h, const std::vector<uint16_t>& pixels)
{
    // Only the pointer is handed on, so the vector must hold at least w * h words, with w counted
    // in words and not texels.
    gr_vram_transfer_in(x, y, w, h, pixels.data());
}

} // namespace

void CallStream::add(Op op, std::initializer_list<int32_t> args)
{
    // Value initialisation zeroes the slots that a shorter argument list leaves unset.
    Call c{};
    c.op = op;
    // The copy has no bounds check, so a list may hold at most the 20 values of Call::a. The
    // longest here, for a shaded textured triangle, has 19.
    std::copy(args.begin(), args.end(), c.a);
    calls.push_back(c);
}

void upload_textures()
{
    // The ball: a shaded disc lit from the upper left, index 0 outside.
    std::vector<uint8_t> ball(64 * 64, 0);
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 64; ++u) {
            // Doubled coordinates put the centre between texels 31 and 32, which map to -1 and 1.
            // The limit of 62 is therefore a radius of 31 texels.
            const int dx = 2 * u - 63, dy = 2 * v - 63;
            if (dx * dx + dy * dy > 62 * 62)
                continue;
            // Squared distance from the highlight at (22, 22). The index starts at 15 there and
            // drops by one per 150, so 300 gives 13. The limit of 14 keeps it at 1 or more, so the
            // disc gets no transparent holes.
            const int d2 = (u - 22) * (u - 22) + (v - 22) * (v - 22);
            ball[size_t(v) * 64 + u] = uint8_t(15 - std::min(14, d2 / 150));
        }
    // 64 texels of 4 bits take 16 words, hence the transfer width of 16.
    put(640, 0, 16, 64, pack4(ball, 64, 64));

    // Sixteen 16 x 16 tiles: bricks (0-11) and grass tufts with holes (12-15).
    std::vector<uint8_t> tiles(64 * 64, 0);
    for (int t = 0; t < 16; ++t)
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u) {
                uint8_t index;
                if (t < 12) {
                    // A horizontal joint every eight rows and one vertical joint per course,
                    // shifted by eight in the lower course. Tile 0 has its joints at u = 0 above
                    // and u = 8 below.
                    const bool mortar = v % 8 == 0 || (u + (v / 8) * 8 + t) % 16 == 0;
                    // Bricks use indices 2-7, the six brick colours of the tile palette.
                    index = mortar ? 1 : uint8_t(2 + (t + u / 5 + v / 8) % 6);
                } else {
                    // The blades start between rows 6 and 10 depending on the column. Above that
                    // index 0 leaves a hole, the next two rows take the greens 9-11, and the rest
                    // the earth colours 12-14.
                    const int top = 6 + ((u * 7 + t * 3) % 5);
                    index = v < top ? 0 : uint8_t(v < top + 2 ? 9 + (u % 3) : 12 + (u + v) % 3);
                }
                // Tiles lie four to a row on the sheet, so tile 6 starts at texel (32, 16).
                // game_frame finds tiles with the same arithmetic.
                tiles[size_t((t / 4) * 16 + v) * 64 + (t % 4) * 16 + u] = index;
            }
    put(640, 64, 16, 64, pack4(tiles, 64, 64));

    // Digits 0-9 as 8 x 8 glyphs in cells of a 64 x 16 sheet: white 3 x 5 strokes (1) at
    // (2, 1) with a dark outline (2) around them.
    std::vector<uint8_t> digits(64 * 16, 0);
    for (int d = 0; d < 10; ++d) {
        // The range tests come before the table lookup, so the outline search may ask for texels
        // outside the 3 x 5 box. Bit 2 is the left column: a row value of 6 sets the left and
        // middle texels.
        auto stroke = [&](int u, int v) {
            const int x = u - 2, y = v - 1;
            return x >= 0 && x < 3 && y >= 0 && y < 5 && ((kDigits[d][y] >> (2 - x)) & 1);
        };
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                bool outline = false;
                for (int oy = -1; oy <= 1; ++oy)
                    for (int ox = -1; ox <= 1; ++ox)
                        outline |= stroke(u + ox, v + oy);
                // The stroke test has to come first, because the 3 x 3 search includes the texel
                // itself and so marks strokes as outline too.
                const uint8_t index = stroke(u, v) ? 1 : outline ? 2 : 0;
                // Eight digits fit in a row, so 8 and 9 wrap to the second one; 9 starts at (8,
                // 8).
                digits[size_t((d / 8) * 8 + v) * 64 + (d % 8) * 8 + u] = index;
            }
    }
    put(640, 128, 16, 16, pack4(digits, 64, 16));

    // Palettes. Ball: blue to white, its four brightest entries marked semi-transparent.
    std::vector<uint16_t> clut(16, 0);
    // Entry 0 stays 0, the transparent colour. Without the limits the bright end would wrap: blue
    // for i = 15 is 42, which the mask would turn into 10.
    for (int i = 1; i < 16; ++i)
        clut[i] = uint16_t(rgb(std::min(31, i * 2), std::min(31, 4 + i * 2), std::min(31, 12 + i * 2)) | (i >= 12 ? 0x8000 : 0));
    put(kClutBall, kClutY, 16, 1, clut);
    // Reuses the vector. Entries 1-15 are overwritten whole, which also removes the blend bit left
    // by the blue palette.
    for (int i = 1; i < 16; ++i)
        clut[i] = rgb(std::min(31, 8 + i * 2), i, 2);
    put(kClutBallRed, kClutY, 16, 1, clut);
    const uint16_t tile_colours[16] = {0,
                                       rgb(10, 9, 8),
                                       rgb(20, 8, 5), rgb(22, 10, 6), rgb(18, 7, 4), rgb(24, 12, 7), rgb(19, 9, 6), rgb(21, 11, 5),
                                       0,
                                       rgb(6, 24, 6), rgb(8, 28, 8), rgb(4, 20, 5),
                                       rgb(12, 9, 4), rgb(14, 10, 5), rgb(10, 8, 3),
                                       0};
    put(kClutTiles, kClutY, 16, 1, std::vector<uint16_t>(tile_colours, tile_colours + 16));
    // Clears the red ball's colours, since only entries 1 and 2 are set below.
    clut.assign(16, 0);
    clut[1] = rgb(31, 31, 31);
    clut[2] = uint16_t(0x8000 | rgb(1, 1, 4));
    put(kClutDigits, kClutY, 16, 1, clut);

    // Plasma: 8-bit indices into a 256-entry rainbow (no entry is transparent black).
    std::vector<uint8_t> plasma(64 * 64);
    // The cast to uint8_t wraps the sum modulo 256, which makes the colour bands repeat. At u = v
    // = 63 the sum is 1181 and the index 157.
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 64; ++u)
            plasma[size_t(v) * 64 + u] = uint8_t((u * u + v * v) / 8 + u * 2 + v);
    put(704, 0, 32, 64, pack8(plasma, 64, 64));
    std::vector<uint16_t> rainbow(256);
    // A triangle wave: 31 at x = 0, falling to 0 around 128 and rising again. The offsets 85 and
    // 170 set green and blue about a third of a cycle apart.
    auto tri = [](int x) { return std::min(31, std::abs((x & 255) - 128) / 4); };
    // Setting the lowest bit of each channel rules out the value 0 whatever the waves give.
    for (int i = 0; i < 256; ++i)
        rainbow[i] = uint16_t(rgb(tri(i), tri(i + 85), tri(i + 170)) | rgb(1, 1, 1));
    put(kClut8X, kClut8Y, 256, 1, rainbow);

    // Checker, 15-bit, with a red border.
    std::vector<uint16_t> checker(32 * 32);
    // The border test comes first, so it wins over the 4 x 4 squares. These are direct colours,
    // one word per texel, and need no packing.
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u)
            checker[size_t(v) * 32 + u] = (u == 0 || v == 0 || u == 31 || v == 31) ? rgb(31, 4, 4)
                                          : ((u / 4 + v / 4) & 1)                  ? rgb(31, 28, 8)
                                                                                   : rgb(6, 8, 20);
    put(768, 0, 32, 32, checker);
}

CallStream primitives_scene()
{
    CallStream s;
    // The drawing area takes inclusive corners, hence the - 1, while the fill takes a width and
    // height.
    s.add(Op::DrawArea, {0, 0, kDisplayW - 1, kDisplayH - 1});
    s.add(Op::Fill, {0, 0, kDisplayW, kDisplayH, rgb(2, 2, 6)});
    // The backdrop is split along the diagonal from (320, 0) to (0, 240). Both halves repeat the
    // same colours at the shared corners so that the shading meets.
    s.add(Op::GouraudTriangle, {0, 0, rgb(4, 2, 12), 320, 0, rgb(12, 2, 14), 0, 240, rgb(2, 10, 10)});
    s.add(Op::GouraudTriangle, {320, 0, rgb(12, 2, 14), 0, 240, rgb(2, 10, 10), 320, 240, rgb(0, 0, 2)});

    // Triangles of every orientation, a sliver among them.
    s.add(Op::FlatTriangle, {10, 10, 50, 10, 10, 50, rgb(31, 4, 4)});
    s.add(Op::FlatTriangle, {60, 50, 100, 10, 100, 50, rgb(4, 31, 4)});
    s.add(Op::FlatTriangle, {110, 10, 150, 30, 110, 50, rgb(4, 8, 31)});
    s.add(Op::FlatTriangle, {175, 10, 155, 50, 195, 50, rgb(31, 31, 4)});
    s.add(Op::FlatTriangle, {200, 10, 240, 12, 202, 50, rgb(31, 31, 31)});
    s.add(Op::FlatTriangle, {245, 45, 315, 10, 300, 50, rgb(31, 4, 31)});
    s.add(Op::GouraudTriangle, {10, 60, rgb(31, 0, 0), 90, 60, rgb(0, 31, 0), 50, 125, rgb(0, 0, 31)});

    // The four blend modes over black and white stripes.
    for (int mode = 0; mode < 4; ++mode) {
        // Columns are 40 pixels apart and the stripes 35 wide, which leaves a gap of five between
        // modes.
        const int x = 100 + mode * 40;
        for (int k = 0; k < 7; ++k)
            s.add(Op::FlatRect, {x + k * 5, 60, 5, 60, (k & 1) ? rgb(31, 31, 31) : rgb(0, 0, 0)});
        s.add(Op::SemiTransparency, {1, mode});
        s.add(Op::FlatRect, {x + 4, 66, 27, 24, rgb(24, 8, 4)});
        s.add(Op::GouraudTriangle, {x, 95, rgb(31, 0, 0), x + 35, 95, rgb(0, 31, 0), x + 17, 118, rgb(0, 0, 31)});
        // Switched off again so that the next column's stripes are drawn opaque.
        s.add(Op::SemiTransparency, {0, 0});
    }

    // A fan of lines, flat and shaded in turn, and a zigzag.
    static const int dirs[16][2] = {{40, 0},  {37, 15},  {28, 28},  {15, 37},  {0, 40},  {-15, 37},
                                    {-28, 28}, {-37, 15}, {-40, 0},  {-37, -15}, {-28, -28}, {-15, -37},
                                    {0, -40}, {15, -37},  {28, -28}, {37, -15}};
    // Doubling i gives at most 30, which still fits a five-bit channel.
    for (int i = 0; i < 16; ++i) {
        const int x1 = 275 + dirs[i][0], y1 = 90 + dirs[i][1];
        if (i & 1)
            s.add(Op::ShadedLine, {275, 90, rgb(31, 31, 31), x1, y1, rgb(i * 2, 31 - i * 2, 8)});
        else
            s.add(Op::Line, {275, 90, x1, y1, rgb(31, 20, i * 2)});
    }
    // Each segment begins where the previous one ended: the first runs from (150, 232) to (166,
    // 220), and the second starts at (166, 220).
    for (int i = 0; i < 10; ++i)
        s.add(Op::ShadedLine, {150 + i * 16, 232 - (i & 1) * 12, rgb(31, 0, i * 3), 166 + i * 16, 232 - ((i + 1) & 1) * 12, rgb(0, 31, 31 - i * 3)});

    // Mask bit: a star drawn with set-mask survives a rectangle drawn with the check on.
    s.add(Op::MaskBits, {1, 0});
    s.add(Op::FlatTriangle, {60, 140, 75, 200, 45, 200, rgb(31, 28, 0)});
    s.add(Op::FlatTriangle, {30, 160, 90, 160, 60, 215, rgb(31, 28, 0)});
    // The first argument sets the mask bit on drawn pixels and the second makes drawing respect
    // it. Both triangles of the star had to be drawn before the check goes on.
    s.add(Op::MaskBits, {0, 1});
    s.add(Op::FlatRect, {10, 135, 100, 90, rgb(8, 0, 10)});
    s.add(Op::MaskBits, {0, 0});

    // Additive overlaps.
    s.add(Op::SemiTransparency, {1, 1});
    // Each triangle uses a single channel, so an overlap shows which ones were added together.
    s.add(Op::FlatTriangle, {150, 140, 230, 140, 190, 210, rgb(20, 0, 0)});
    s.add(Op::FlatTriangle, {180, 150, 260, 150, 220, 215, rgb(0, 20, 0)});
    s.add(Op::FlatTriangle, {165, 170, 245, 170, 205, 225, rgb(0, 0, 20)});
    s.add(Op::SemiTransparency, {1, 2});
    s.add(Op::FlatRect, {265, 140, 45, 80, rgb(10, 10, 10)});
    s.add(Op::SemiTransparency, {0, 0});
    return s;
}

CallStream textures_scene()
{
    CallStream s;
    s.add(Op::DrawArea, {0, 0, kDisplayW - 1, kDisplayH - 1});
    s.add(Op::Fill, {0, 0, kDisplayW, kDisplayH, rgb(4, 4, 5)});
    // 128 is the neutral factor that leaves texel colours unchanged.
    s.add(Op::Modulation, {128, 128, 128, 0});

    // The ball 1:1 in both palettes, shrunk, and mirrored either way.
    s.add(Op::TexturedRect, {8, 8, 64, 64, 0, 0, kClutBall, kClutY, kPage4});
    s.add(Op::TexturedRect, {76, 8, 64, 64, 0, 0, kClutBallRed, kClutY, kPage4});
    // The four values after the size are the start and end texture coordinates, so 64 texels are
    // squeezed into 32 pixels.
    s.add(Op::TexturedRectScaled, {144, 8, 32, 32, 0, 0, 64, 64, kClutBall, kClutY, kPage4});
    // Mirrored by running u from 63 to -1, the same 64 texels counted backwards with an exclusive
    // end. The next call does this with v.
    s.add(Op::TexturedRectScaled, {180, 8, 64, 64, 63, 0, -1, 64, kClutBallRed, kClutY, kPage4});
    s.add(Op::TexturedRectScaled, {248, 8, 64, 64, 0, 63, 64, -1, kClutBall, kClutY, kPage4});

    // 8-bit plasma, then repeated through a 32-texel window.
    s.add(Op::TexturedRect, {8, 80, 64, 64, 0, 0, kClut8X, kClut8Y, kPage8});
    // The window mask counts in steps of eight texels, five bits for each axis. 28 * 8 = 224
    // clears the upper three coordinate bits, so u = 32 reads texel 0 again.
    s.add(Op::TextureWindow, {28 | (28 << 5)});
    s.add(Op::TexturedRect, {76, 80, 100, 64, 0, 0, kClut8X, kClut8Y, kPage8});
    s.add(Op::TextureWindow, {0});

    // A rotated 15-bit checker from two affine triangles.
    s.add(Op::TexturedTriangle, {190, 85, 0, 0, 247, 82, 31, 0, 193, 142, 0, 31, 0, 0, kPage15});
    s.add(Op::TexturedTriangle, {247, 82, 31, 0, 250, 139, 31, 31, 193, 142, 0, 31, 0, 0, kPage15});

    // A floor in perspective (left) and the same floor affine (right).
    const auto q = [](float v) { return std::bit_cast<int32_t>(v); };
    // One weight per vertex, in the order of the triangle that follows: 1.0 for the near edge at
    // the bottom and 0.3 for the far edge at the top. The second triangle has two far corners and
    // so needs its own call.
    s.add(Op::Perspective, {1, q(1.0f), q(1.0f), q(0.3f)});
    s.add(Op::TexturedTriangle, {20, 232, 0, 31, 150, 232, 31, 31, 60, 160, 0, 0, 0, 0, kPage15});
    s.add(Op::Perspective, {1, q(1.0f), q(0.3f), q(0.3f)});
    s.add(Op::TexturedTriangle, {150, 232, 31, 31, 110, 160, 31, 0, 60, 160, 0, 0, 0, 0, kPage15});
    // The same corners moved 145 pixels to the right, with no weights recorded for them.
    s.add(Op::TexturedTriangle, {165, 232, 0, 31, 295, 232, 31, 31, 205, 160, 0, 0, 0, 0, kPage15});
    s.add(Op::TexturedTriangle, {295, 232, 31, 31, 255, 160, 31, 0, 205, 160, 0, 0, 0, 0, kPage15});

    // The ball shaded by its vertex colours.
    s.add(Op::ShadedTexturedTriangle, {256, 80, 0, 0, rgb24(255, 40, 40), 316, 80, 63, 0, rgb24(40, 255, 40), 256, 140, 0, 63, rgb24(40, 40, 255), kClutBall, kClutY, kPage4, 0});
    s.add(Op::ShadedTexturedTriangle, {316, 80, 63, 0, rgb24(40, 255, 40), 316, 140, 63, 63, rgb24(255, 255, 255), 256, 140, 0, 63, rgb24(40, 40, 255), kClutBall, kClutY, kPage4, 0});

    // Semi-transparent texels (the ball's highlight) over the plasma, and modulation.
    s.add(Op::SemiTransparency, {1, 1});
    // Only the palette entries 12-15 carry bit 15, so the highlight is added to the plasma while
    // the rest of the ball covers it.
    s.add(Op::TexturedRect, {40, 100, 64, 64, 0, 0, kClutBall, kClutY, kPage4});
    s.add(Op::SemiTransparency, {0, 0});
    // Against the neutral 128 this roughly doubles red, keeps green and halves blue.
    s.add(Op::Modulation, {255, 128, 64, 0});
    s.add(Op::TexturedRectScaled, {144, 44, 32, 32, 0, 0, 64, 64, kClutBall, kClutY, kPage4});
    s.add(Op::Modulation, {128, 128, 128, 0});

    // Digits.
    for (int d = 0; d < 10; ++d)
        s.add(Op::TexturedRect, {180 + d * 8, 150, 8, 8, (d % 8) * 8, 128 + (d / 8) * 8, kClutDigits, kClutY, kPage4});
    return s;
}

// The result depends on the frame number alone, so any frame can be built without the ones before
// it. Calls are recorded back to front, since later ones draw over earlier ones.
CallStream game_frame(int frame)
{
    CallStream s;
    s.add(Op::DrawArea, {0, 0, kDisplayW - 1, kDisplayH - 1});
    s.add(Op::Fill, {0, 0, kDisplayW, kDisplayH, 0});
    s.add(Op::Modulation, {128, 128, 128, 0});
    s.add(Op::GouraudTriangle, {0, 0, rgb(4, 8, 20), 320, 0, rgb(4, 8, 20), 0, 170, rgb(18, 22, 28)});
    s.add(Op::GouraudTriangle, {320, 0, rgb(4, 8, 20), 0, 170, rgb(18, 22, 28), 320, 170, rgb(18, 22, 28)});

    // Far layer: brick walls scrolling one pixel a frame.
    const int far = frame, near = frame * 2;
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = -1; tx < 21; ++tx) {
            // The tile's column in the world rather than on screen. At frame 17 the screen column
            // 0 shows world column 1, drawn at x = -1. Column 20 fills the right edge once the
            // layer has shifted.
            const int world = tx + far / 16;
            // Seeding from the world position lets a tile keep its look while it scrolls; a seed
            // from the screen column would make it change.
            Lcg pick{uint32_t(world * 7919 + ty * 104729)};
            // The top three rows keep about one tile in three. For lower rows the short circuit
            // skips this draw, so reordering the condition would change the tiles picked below.
            if (ty < 3 && pick.range(3) != 0)
                continue;
            const int t = pick.range(12);
            s.add(Op::TexturedRect, {tx * 16 - far % 16, 96 + ty * 16, 16, 16, (t % 4) * 16, 64 + (t / 4) * 16, kClutTiles, kClutY, kPage4});
        }
    // Near layer: grass along the bottom with holes, scrolling two pixels a frame.
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = -1; tx < 21; ++tx) {
            const int world = tx + near / 16;
            // The top row cycles through the grass tiles 12-15, so world column 5 gets tile 13.
            const int t = ty == 0 ? 12 + (world & 3) : (world * 5 + ty) % 12;
            s.add(Op::TexturedRect, {tx * 16 - near % 16, 192 + ty * 16, 16, 16, (t % 4) * 16, 64 + (t / 4) * 16, kClutTiles, kClutY, kPage4});
        }

    // Sprites: balls bouncing, a few at full size, some mirrored, most shrunk, in either palette.
    Lcg rng{12345};
    for (int i = 0; i < 40; ++i) {
        // The same seed each frame gives every sprite the same start, speed and size; only the
        // frame number moves it. Sizes are 16, 24 or 32.
        const int base_x = rng.range(400), vx = 1 + rng.range(3), size = 16 + rng.range(3) * 8;
        const int phase = rng.range(64);
        // x runs from -40 to 359, so a sprite is past the right edge at 320 before it starts again
        // on the left.
        const int x = (base_x + frame * vx) % 400 - 40;
        const int bounce = (frame + phase) % 64;
        // The bounce rises to 32 and falls back over 64 frames: step 40 gives 24.
        const int y = 40 + rng.range(100) + (bounce < 32 ? bounce : 64 - bounce);
        const int clut = (i % 3) ? kClutBall : kClutBallRed;
        if (size == 32 && (i & 1))
            s.add(Op::TexturedRect, {x, y, 64, 64, 0, 0, clut, kClutY, kPage4});
        else if (i & 2)
            s.add(Op::TexturedRectScaled, {x, y, size, size, 63, 0, -1, 64, clut, kClutY, kPage4});
        else
            s.add(Op::TexturedRectScaled, {x, y, size, size, 0, 0, 64, 64, clut, kClutY, kPage4});
    }

    // Additive sparks.
    s.add(Op::SemiTransparency, {1, 1});
    // The seed changes every eight frames, so a burst stands still that long and then jumps
    // elsewhere.
    Lcg spark{uint32_t(frame / 8 + 1)};
    const int cx = 160 + spark.range(80) - 40, cy = 120 + spark.range(40) - 20;
    for (int i = 0; i < 16; ++i) {
        const int ax = cx + spark.range(60) - 30, ay = cy + spark.range(60) - 30;
        // Braced lists evaluate from left to right, which fixes the order of the two random draws.
        // As plain function arguments their order would be unspecified.
        s.add(Op::GouraudTriangle, {cx, cy, rgb(20, 12, 2), ax, ay, rgb(2, 2, 0), ax + spark.range(12) - 6, ay + spark.range(12) + 2, rgb(6, 3, 0)});
    }

    // HUD: a half-transparent bar, a frame, and the score.
    s.add(Op::SemiTransparency, {1, 0});
    // Recorded after the tiles and sprites because the bar blends with whatever is already there.
    s.add(Op::FlatRect, {0, 0, 320, 18, rgb(0, 0, 8)});
    s.add(Op::SemiTransparency, {0, 0});
    s.add(Op::Line, {0, 18, 319, 18, rgb(20, 20, 31)});
    int score = 1000 + frame * 37;
    // Peels digits off from the right into six places, padding with zeros: frame 1 scores 1037 and
    // shows 001037. Digits beyond the sixth are dropped.
    for (int d = 5; d >= 0; --d, score /= 10) {
        const int digit = score % 10;
        s.add(Op::TexturedRect, {8 + d * 8, 5, 8, 8, (digit % 8) * 8, 128 + (digit / 8) * 8, kClutDigits, kClutY, kPage4});
    }
    // The game keeps a copy of the status panel off screen.
    s.add(Op::Copy, {0, 0, 640, 256, 64, 18});
    return s;
}

int replay(const CallStream& stream)
{
    for (const Call& c : stream.calls) {
        const int32_t* a = c.a;
        // There is no default case, so an operation without a case here would draw nothing yet
        // still be counted.
        switch (c.op) {
        case Op::Fill:
            gr_fill_rect(a[0], a[1], a[2], a[3], uint16_t(a[4]));
            break;
        case Op::Copy:
            gr_copy_rect(a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        case Op::FlatTriangle:
            // Untextured triangles first clear precise vertices and perspective weights, so none
            // left from earlier calls apply. The textured cases do not, which lets a recorded
            // Perspective call reach the triangle after it.
            gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
            gr_set_perspective_triangle(0, 0, 0, 0);
            gr_draw_flat_triangle(a[0], a[1], a[2], a[3], a[4], a[5], uint16_t(a[6]));
            break;
        case Op::GouraudTriangle:
            gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
            gr_set_perspective_triangle(0, 0, 0, 0);
            gr_draw_gouraud_triangle(a[0], a[1], uint16_t(a[2]), a[3], a[4], uint16_t(a[5]), a[6], a[7], uint16_t(a[8]));
            break;
        case Op::TexturedTriangle:
            gr_draw_textured_triangle(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                                      uint16_t(a[12]), uint16_t(a[13]), uint16_t(a[14]));
            break;
        case Op::ShadedTexturedTriangle:
            gr_draw_shaded_textured_triangle(a[0], a[1], a[2], a[3], uint32_t(a[4]), a[5], a[6], a[7], a[8],
                                             uint32_t(a[9]), a[10], a[11], a[12], a[13], uint32_t(a[14]),
                                             uint16_t(a[15]), uint16_t(a[16]), uint16_t(a[17]), a[18]);
            break;
        case Op::FlatRect:
            gr_draw_flat_rect(a[0], a[1], a[2], a[3], uint16_t(a[4]));
            break;
        case Op::TexturedRect:
            gr_draw_textured_rect(a[0], a[1], a[2], a[3], a[4], a[5], uint16_t(a[6]), uint16_t(a[7]), uint16_t(a[8]));
            break;
        case Op::TexturedRectScaled:
            gr_draw_textured_rect_scaled(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], uint16_t(a[8]),
                                         uint16_t(a[9]), uint16_t(a[10]));
            break;
        case Op::Line:
            gr_draw_line(a[0], a[1], a[2], a[3], uint16_t(a[4]));
            break;
        case Op::ShadedLine:
            gr_draw_shaded_line(a[0], a[1], uint16_t(a[2]), a[3], a[4], uint16_t(a[5]));
            break;
        case Op::SemiTransparency:
            gr_set_semi_transparency(a[0], a[1]);
            break;
        case Op::MaskBits:
            gr_set_mask_bits(a[0], a[1]);
            break;
        case Op::TextureWindow:
            gr_set_texture_window(uint32_t(a[0]));
            break;
        case Op::Modulation:
            gr_set_color_modulation(a[0], a[1], a[2], a[3]);
            break;
        case Op::DrawArea:
            gr_set_draw_area(a[0], a[1], a[2], a[3]);
            break;
        case Op::Perspective:
            // Restores the floats from the bits stored by textures_scene; a numeric cast would
            // give huge values instead of the weights.
            gr_set_perspective_triangle(a[0], std::bit_cast<float>(a[1]), std::bit_cast<float>(a[2]),
                                        std::bit_cast<float>(a[3]));
            break;
        }
    }
    // Counts state changes as well as drawing calls; an empty stream gives 0.
    return int(stream.calls.size());
}

} // namespace scenes
