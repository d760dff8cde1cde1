// Textured rectangles at scale 1 on the vector rows against the per-texel rows: the same
// random rectangles over the same noisy VRAM, drawn once with the SSSE3 paths allowed and
// once with none, must leave every VRAM pixel and every dirty-row bit the same. The cases
// cover each texture depth and pixel mode, palettes at and past the end of their row, pages
// at the right edge of VRAM (whose 15-bit texels wrap to column 0), u and v wrapping at 256,
// a texture window, a drawing area that clips, and rectangles drawn over their own texture.
#include <array>
#include <ostream>
#include <string>

#include "tests/runtime/gpu/sw_fixture.h"

namespace {

enum Modulate { kRaw, kNeutral, kTinted };
enum Place { kScreen, kOverTexture, kVramEdges };

struct Case {
    const char* name;
    int depth;       // 0 4-bit, 1 8-bit, 2 15-bit
    int blend;       // -1 opaque, 0-3 semi-transparency mode
    bool set, check; // mask bits
    Modulate modulate;
    int page;    // texture page 0-31, or -1 for a random one
    int clut_x;  // palette column, or -1 for a random one on a 16-column boundary
    bool window; // a texture window on u and v
    Place place;
};

constexpr Case kCases[] = {
    {"opaque 4-bit raw", 0, -1, false, false, kRaw, 10, 640, false, kScreen},
    {"opaque 4-bit neutral colour", 0, -1, false, false, kNeutral, 10, 640, false, kScreen},
    {"opaque 4-bit tinted", 0, -1, false, false, kTinted, -1, -1, false, kScreen},
    {"average 4-bit", 0, 0, false, false, kRaw, -1, -1, false, kScreen},
    {"add 4-bit tinted", 0, 1, false, false, kTinted, -1, -1, false, kScreen},
    {"subtract 4-bit", 0, 2, false, false, kRaw, -1, -1, false, kScreen},
    {"add a quarter 4-bit", 0, 3, false, false, kNeutral, -1, -1, false, kScreen},
    {"mask set and checked 4-bit", 0, -1, true, true, kRaw, -1, -1, false, kScreen},
    {"mask checked, average, tinted 4-bit", 0, 0, false, true, kTinted, -1, -1, false, kScreen},
    {"4-bit palette at the row's end", 0, -1, false, false, kRaw, -1, 1008, false, kScreen},
    {"4-bit palette past the row's end", 0, 1, false, false, kRaw, -1, 1016, false, kScreen},
    {"4-bit page at VRAM's right edge", 0, -1, false, false, kRaw, 15, -1, false, kVramEdges},
    {"4-bit windowed", 0, -1, true, false, kTinted, -1, -1, true, kScreen},
    {"4-bit over its own texture", 0, 0, false, true, kRaw, -1, -1, false, kOverTexture},
    {"opaque 8-bit raw", 1, -1, false, false, kRaw, -1, -1, false, kScreen},
    {"add 8-bit tinted, mask set", 1, 1, true, false, kTinted, -1, -1, false, kScreen},
    {"8-bit palette at the row's end", 1, 2, false, true, kNeutral, -1, 768, false, kScreen},
    {"8-bit palette past the row's end", 1, -1, false, false, kRaw, -1, 800, false, kScreen},
    {"8-bit page at VRAM's right edge", 1, 3, false, false, kRaw, 14, -1, false, kVramEdges},
    {"8-bit over its own texture", 1, -1, true, true, kTinted, -1, -1, false, kOverTexture},
    {"opaque 15-bit raw", 2, -1, false, false, kRaw, -1, 0, false, kScreen},
    {"average 15-bit tinted, mask checked", 2, 0, false, true, kTinted, -1, 0, false, kScreen},
    {"15-bit page wrapping past column 1023", 2, 1, true, false, kRaw, 13, 0, false, kVramEdges},
    {"15-bit windowed", 2, 2, false, false, kNeutral, -1, 0, true, kScreen},
    {"15-bit over its own texture", 2, -1, false, false, kRaw, -1, 0, false, kOverTexture},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class RectRows : public SwFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        sw::set_ssse3_allowed(true);
        sw::set_avx2_allowed(true);
        sw::set_avx512_allowed(true);
        gr_set_semi_transparency(0, 0);
        gr_set_mask_bits(0, 0);
        gr_set_texture_window(0);
        gr_set_color_modulation(128, 128, 128, 0);
        gr_set_draw_area(0, 0, 1023, 511);
        SwFixture::TearDown();
    }

    // Noise with transparent texels and palette entries, semi-transparent ones and set mask
    // bits among it.
    void fill_noise(uint64_t seed)
    {
        Rng rng{seed};
        for (auto& w : vram) {
            uint16_t v = uint16_t(rng.next());
            if (rng.one_in(6))
                v = 0;
            else if (rng.one_in(12))
                v = 0x8000;
            w = v;
        }
    }

    // Draws the case's rectangles from the seed; what VRAM and the dirty rows then hold.
    std::pair<std::vector<uint16_t>, std::array<uint64_t, 8>> draw(const Case& c, uint64_t seed)
    {
        fill_noise(seed);
        gpu_vram_dirty_set_tracking(1);
        gpu_vram_dirty_clear();
        Rng rng{seed ^ 0x9E3779B97F4A7C15ull};
        gr_set_semi_transparency(c.blend >= 0, c.blend < 0 ? 0 : c.blend);
        gr_set_mask_bits(c.set, c.check);
        for (int i = 0; i < 160; ++i) {
            switch (c.modulate) {
            case kRaw:
                gr_set_color_modulation(rng.in(0, 255), rng.in(0, 255), rng.in(0, 255), 1);
                break;
            case kNeutral:
                gr_set_color_modulation(128, 128, 128, 0);
                break;
            case kTinted:
                gr_set_color_modulation(rng.in(0, 255), rng.in(0, 255), rng.in(0, 255), 0);
                break;
            }
            gr_set_texture_window(c.window ? rng.next() & 0xFFFFF : 0);
            // Every fourth rectangle within a drawing area that cuts it.
            if (rng.one_in(4)) {
                const int x1 = rng.in(0, 600), y1 = rng.in(0, 300);
                gr_set_draw_area(x1, y1, x1 + rng.in(0, 400), y1 + rng.in(0, 200));
            } else {
                gr_set_draw_area(0, 0, 1023, 511);
            }
            const int page = c.page >= 0 ? c.page : rng.in(0, 31);
            const uint16_t tpage = uint16_t(page | ((c.depth == 2 ? rng.in(2, 3) : c.depth) << 7));
            const uint16_t clut_x = uint16_t(c.clut_x >= 0 ? c.clut_x : rng.in(0, 63) * 16);
            const uint16_t clut_y = uint16_t(rng.in(0, 511));
            // Sizes the game draws (8, 16, 32) and any other, up to 256.
            static constexpr int kSizes[] = {8, 16, 32};
            const int w = rng.one_in(2) ? kSizes[rng.in(0, 2)] : rng.in(1, 256);
            const int h = rng.one_in(2) ? kSizes[rng.in(0, 2)] : rng.in(1, 256);
            // u and v near 255 wrap inside the rectangle.
            const int u0 = rng.one_in(3) ? rng.in(240, 255) : rng.in(0, 255);
            const int v0 = rng.one_in(3) ? rng.in(240, 255) : rng.in(0, 255);
            int x, y;
            switch (c.place) {
            case kScreen:
                x = rng.in(-40, 360);
                y = rng.in(-40, 280);
                break;
            case kOverTexture:
                x = (page & 15) * 64 + rng.in(-64, 128);
                y = (page & 16 ? 256 : 0) + rng.in(-32, 200);
                break;
            default:
                x = rng.in(900, 1030);
                y = rng.in(380, 520);
                break;
            }
            gr_draw_textured_rect(x, y, w, h, u0, v0, clut_x, clut_y, tpage);
        }
        std::array<uint64_t, 8> dirty{};
        for (int k = 0; k < 8; ++k)
            dirty[size_t(k)] = gpu_vram_dirty_mask()[k];
        return {vram, dirty};
    }
};

TEST_P(RectRows, VectorRowsDrawWhatPerTexelRowsDraw)
{
    const Case& c = GetParam();
    for (uint64_t seed : {0x1234ull, 0xC0FFEEull, 0x5A5A5A5Aull}) {
        sw::set_ssse3_allowed(false);
        sw::set_avx2_allowed(false);
        sw::set_avx512_allowed(false);
        const auto plain = draw(c, seed);
        sw::set_ssse3_allowed(true);
        sw::set_avx2_allowed(true);
        sw::set_avx512_allowed(true);
        const auto fast = draw(c, seed);

        fill_noise(seed);
        size_t drawn = 0;
        for (size_t i = 0; i < vram.size(); ++i)
            drawn += plain.first[i] != vram[i];
        ASSERT_GT(drawn, 1000u) << c.name << ": the rectangles changed next to nothing";

        size_t differ = 0, first = 0;
        for (size_t i = 0; i < vram.size(); ++i)
            if (plain.first[i] != fast.first[i] && differ++ == 0)
                first = i;
        EXPECT_EQ(differ, 0u) << c.name << ", seed " << seed << ": first at (" << first % 1024 << ", " << first / 1024
                              << "), per texel " << plain.first[first] << ", vector " << fast.first[first];
        EXPECT_EQ(plain.second, fast.second) << c.name << ", seed " << seed << ": dirty rows";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RectRows, ::testing::ValuesIn(kCases), case_name_of<Case>);

} // namespace
