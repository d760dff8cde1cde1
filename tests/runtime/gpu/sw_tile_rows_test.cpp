// The tile rows (8- and 16-wide rows of raw 4-bit rectangles drawn opaque, on a kernel of
// their own) against the rows the rectangles take without them, and against the per-texel
// rows: the same random rectangles over the same noisy VRAM must leave every VRAM pixel the
// same and the same rows marked dirty by each rectangle. The cases cover the tile sizes and
// their near misses (other widths, texture words not started on, u wrapping at 256,
// modulated or semi-transparent texels), the mask bits, a drawing area that clips, a texture
// window, pages at VRAM's right edge and in its lower half, palettes at the end of their
// row, rectangles at VRAM's right and lower edges, over their own texture and palette, dirty
// tracking off, and a wide surface drawn as well.
#include <algorithm>
#include <ostream>
#include <string>

#include "tests/runtime/gpu/sw_fixture.h"

namespace {

enum Place { kScreen, kOverTexture, kOverPalette, kVramEdges };
enum Size { kTiles, kNearTiles, kAny };
enum Taken { kSome, kNone, kEither }; // of the rectangles, by the tile rows

struct Case {
    const char* name;
    Size size;
    bool aligned;      // u on a texture word
    bool set, check;   // mask bits
    bool modulated;    // a colour other than the neutral one, not raw
    int blend;         // -1 opaque, 0-3 semi-transparency mode
    int page;          // texture page 0-31, or -1 for a random one
    int clut_x;        // palette column, or -1 for a random one on a 16-column boundary
    bool window;       // a texture window (on v alone, or on u and v)
    bool clip;         // every other rectangle within a drawing area that cuts it
    Place place;
    bool tracking;     // dirty rows tracked
    Taken taken;
    bool wide = false; // drawn into a wide surface as well
};

constexpr Case kCases[] = {
    {"tiles", kTiles, true, false, false, false, -1, -1, -1, false, false, kScreen, true, kSome},
    {"tiles untracked", kTiles, true, false, false, false, -1, -1, -1, false, false, kScreen, false, kSome},
    {"tiles mask set", kTiles, true, true, false, false, -1, -1, -1, false, false, kScreen, true, kSome},
    {"tiles mask checked", kTiles, true, false, true, false, -1, -1, -1, false, false, kScreen, true, kSome},
    {"tiles mask set and checked", kTiles, true, true, true, false, -1, -1, -1, false, false, kScreen, true, kSome},
    {"tiles clipped", kTiles, true, false, false, false, -1, -1, -1, false, true, kScreen, true, kSome},
    {"tiles clipped and checked", kTiles, true, true, true, false, -1, -1, -1, false, true, kScreen, true, kSome},
    {"tiles at any u", kTiles, false, false, false, false, -1, -1, -1, false, false, kScreen, true, kSome},
    {"tiles windowed", kTiles, true, false, true, false, -1, -1, -1, true, false, kScreen, true, kSome},
    {"tiles on the right page", kTiles, true, true, false, false, -1, 15, -1, false, true, kScreen, true, kSome},
    {"tiles on a lower page", kTiles, true, false, false, false, -1, 25, -1, false, false, kScreen, true, kSome},
    {"tiles with the row's last palette", kTiles, true, false, true, false, -1, -1, 1008, false, false, kScreen,
     true, kSome},
    {"tiles with a palette past the row's end", kTiles, true, false, false, false, -1, -1, 1016, false, false,
     kScreen, true, kNone},
    {"tiles at VRAM's edges", kTiles, true, false, false, false, -1, -1, -1, false, true, kVramEdges, true, kSome},
    {"tiles over their own texture", kTiles, true, true, true, false, -1, -1, -1, false, false, kOverTexture, true,
     kSome},
    {"tiles over their palette", kTiles, true, false, false, false, -1, -1, -1, false, false, kOverPalette, true,
     kSome},
    {"near tiles", kNearTiles, false, false, false, false, -1, -1, -1, false, true, kScreen, true, kSome},
    {"near tiles checked", kNearTiles, false, true, true, false, -1, -1, -1, false, true, kScreen, true, kSome},
    {"modulated tiles", kTiles, true, false, false, true, -1, -1, -1, false, false, kScreen, true, kNone},
    {"average tiles", kTiles, true, false, false, false, 0, -1, -1, false, false, kScreen, true, kNone},
    {"add tiles checked", kTiles, true, false, true, false, 1, -1, -1, false, true, kScreen, true, kNone},
    {"any rectangles", kAny, false, true, false, false, -1, -1, -1, false, true, kScreen, true, kEither},
    {"tiles on a wide surface too", kTiles, true, false, true, false, -1, -1, -1, false, true, kScreen, true, kSome,
     true},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

enum Way { kPerTexel, kVectorRows, kTileRows };

// What a way's rectangles left: VRAM (and the wide surface after it), and the dirty rows of
// each rectangle.
using Left = std::pair<std::vector<uint16_t>, std::vector<uint64_t>>;

constexpr size_t kWideWidth = 400;

class TileRows : public SwFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        allow(kTileRows);
        gr_set_semi_transparency(0, 0);
        gr_set_mask_bits(0, 0);
        gr_set_texture_window(0);
        gr_set_color_modulation(128, 128, 128, 0);
        gr_set_draw_area(0, 0, 1023, 511);
        SwFixture::TearDown();
    }

    static void allow(Way way)
    {
        sw::set_ssse3_allowed(way != kPerTexel);
        sw::set_avx2_allowed(way != kPerTexel);
        sw::set_avx512_allowed(way != kPerTexel);
        g_sw_tile_rows_enabled = way == kTileRows ? 1 : 0;
    }

    // Noise with transparent texels and palette entries, semi-transparent ones and set mask
    // bits among it, and runs of 0 and of 0x8000: texture rows whose texels are all the
    // palette's first entry, rows whose pixels the mask check keeps, and so rows where
    // nothing is written.
    void fill_noise(uint64_t seed)
    {
        Rng rng{seed};
        for (size_t i = 0; i < vram.size(); ++i) {
            if (rng.one_in(24)) {
                const uint16_t v = rng.one_in(2) ? 0 : 0x8000;
                for (size_t end = std::min(vram.size(), i + size_t(rng.in(4, 24))); i < end; ++i)
                    vram[i] = v;
                --i;
                continue;
            }
            uint16_t v = uint16_t(rng.next());
            if (rng.one_in(6))
                v = 0;
            else if (rng.one_in(12))
                v = 0x8000;
            vram[i] = v;
        }
    }

    // Draws the case's rectangles from the seed.
    Left draw(const Case& c, uint64_t seed)
    {
        fill_noise(seed);
        // The wide surface (400 columns, the display 40 in from its left edge) noisy as well.
        uint16_t* surface = nullptr;
        if (c.wide) {
            sw_wide_configure(kWideWidth, 40);
            surface = static_cast<uint16_t*>(sw_wide_set_target(0));
            std::copy_n(vram.begin(), kWideWidth * 512, surface);
        }
        gpu_vram_dirty_set_tracking(c.tracking ? 1 : 0);
        gpu_vram_dirty_clear();
        std::vector<uint64_t> dirty;
        Rng rng{seed ^ 0x9E3779B97F4A7C15ull};
        gr_set_semi_transparency(c.blend >= 0, c.blend < 0 ? 0 : c.blend);
        gr_set_mask_bits(c.set, c.check);
        for (int i = 0; i < 400; ++i) {
            if (c.modulated)
                gr_set_color_modulation(rng.in(0, 255), rng.in(0, 255), rng.in(0, 255), 0);
            else if (rng.one_in(2))
                gr_set_color_modulation(rng.in(0, 255), rng.in(0, 255), rng.in(0, 255), 1);
            else
                gr_set_color_modulation(128, 128, 128, 0);
            // A window on v alone leaves u as it is; every third one windows u too.
            uint32_t window = 0;
            if (c.window)
                window = rng.one_in(3) ? rng.next() & 0xFFFFF : rng.next() & 0xF83E0;
            gr_set_texture_window(window);
            if (c.clip && rng.one_in(2)) {
                const int x1 = c.place == kVramEdges ? rng.in(900, 1023) : rng.in(0, 400);
                const int y1 = c.place == kVramEdges ? rng.in(400, 511) : rng.in(0, 300);
                gr_set_draw_area(x1, y1, x1 + rng.in(0, 40), y1 + rng.in(0, 40));
            } else {
                gr_set_draw_area(0, 0, 1023, 511);
            }
            const int page = c.page >= 0 ? c.page : rng.in(0, 31);
            const uint16_t tpage = uint16_t(page | (rng.one_in(8) && c.size == kAny ? rng.in(1, 3) << 7 : 0));
            const uint16_t clut_x = uint16_t(c.clut_x >= 0 ? c.clut_x : rng.in(0, 63) * 16);
            const uint16_t clut_y = uint16_t(rng.in(0, 511));
            int w, h;
            switch (c.size) {
            case kTiles:
                w = h = rng.one_in(2) ? 8 : 16;
                break;
            case kNearTiles: {
                static constexpr int kNear[] = {4, 7, 8, 9, 12, 15, 16, 17, 20, 24, 32};
                w = kNear[rng.in(0, 10)];
                h = kNear[rng.in(0, 10)];
                break;
            }
            default:
                w = rng.in(1, 64);
                h = rng.in(1, 64);
                break;
            }
            // u and v near 255 wrap inside the rectangle.
            int u0 = rng.one_in(4) ? rng.in(236, 255) : rng.in(0, 255);
            if (c.aligned)
                u0 &= ~3;
            const int v0 = rng.one_in(4) ? rng.in(240, 255) : rng.in(0, 255);
            int x, y;
            switch (c.place) {
            case kScreen:
                x = rng.in(-20, 360);
                y = rng.in(-20, 260);
                break;
            case kOverTexture:
                // Rows in the page's and out of it.
                x = (page & 15) * 64 + rng.in(-20, 70);
                y = (page & 16 ? 256 : 0) + rng.in(-40, 290);
                break;
            case kOverPalette:
                // Columns of the palette, on its row or beside it.
                x = clut_x + rng.in(-20, 20);
                y = clut_y + rng.in(-20, 4);
                break;
            default:
                x = rng.in(960, 1030);
                y = rng.in(440, 520);
                break;
            }
            gr_draw_textured_rect(x, y, w, h, u0, v0, clut_x, clut_y, tpage);
            // The rows each rectangle marked, taken and cleared after it.
            dirty.insert(dirty.end(), gpu_vram_dirty_mask(), gpu_vram_dirty_mask() + 8);
            gpu_vram_dirty_clear();
        }
        std::vector<uint16_t> left = vram;
        if (surface)
            left.insert(left.end(), surface, surface + kWideWidth * 512);
        return {left, dirty};
    }

    static void expect_same(const Case& c, uint64_t seed, const char* against,
                            const Left& want,
                            const Left& got)
    {
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < want.first.size(); ++i)
            if (want.first[i] != got.first[i] && differ++ == 0)
                first = i;
        EXPECT_EQ(differ, 0u) << c.name << ", seed " << seed << ", against the " << against << ": first at ("
                              << first % 1024 << ", " << first / 1024 << "), " << want.first[first] << " there, tile rows "
                              << got.first[first];
        EXPECT_EQ(want.second, got.second) << c.name << ", seed " << seed << ", against the " << against
                                           << ": dirty rows";
    }
};

TEST_P(TileRows, DrawWhatTheOtherRowsDraw)
{
    const Case& c = GetParam();
    for (uint64_t seed : {0x1234ull, 0xC0FFEEull, 0x5A5A5A5Aull, 0xDEADBEEFull}) {
        allow(kPerTexel);
        const auto per_texel = draw(c, seed);
        allow(kVectorRows);
        const auto vector_rows = draw(c, seed);
        allow(kTileRows);
        const uint64_t before = g_sw_tile_rows;
        const auto tile_rows = draw(c, seed);
        const uint64_t taken = g_sw_tile_rows - before;

        fill_noise(seed);
        size_t drawn = 0;
        for (size_t i = 0; i < vram.size(); ++i)
            drawn += per_texel.first[i] != vram[i];
        for (size_t i = vram.size(); i < per_texel.first.size(); ++i)
            drawn += per_texel.first[i] != vram[i - vram.size()];
        ASSERT_GT(drawn, 1000u) << c.name << ": the rectangles changed next to nothing";
        if (c.taken == kSome) {
            EXPECT_GT(taken, 5u) << c.name << ", seed " << seed << ": the tile rows drew next to nothing";
        } else if (c.taken == kNone) {
            EXPECT_EQ(taken, 0u) << c.name << ", seed " << seed << ": the tile rows drew what they may not";
        }
        expect_same(c, seed, "vector rows", vector_rows, tile_rows);
        expect_same(c, seed, "per-texel rows", per_texel, tile_rows);
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info)
{
    std::string out;
    for (const char* p = info.param.name; *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
            out += *p;
    return out;
}

INSTANTIATE_TEST_SUITE_P(Modes, TileRows, ::testing::ValuesIn(kCases), case_name);

} // namespace
