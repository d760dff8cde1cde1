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

INSTANTIATE_TEST_SUITE_P(Modes, TileRows, ::testing::ValuesIn(kCases), case_name_of<Case>);

// ---- Whole tiles ----
// One 16 x 16 tile at a time, drawn whole and then by the tile rows (whole tiles off) and by
// the per-texel rows over the same VRAM: every pixel and the dirty rows the same, and drawn
// whole exactly where the case says. The cases sit at the edges of what is drawn whole: VRAM's
// edges and a pixel past them, a drawing area that fits the tile exactly or cuts one pixel
// off a side, u and v up to 256 and one past, the page's and the palette's columns a pixel
// from the tile's and meeting them, a palette at its row's end and one past, and each state
// that sends the tile to the tile rows. Each is drawn over noise (palettes with transparent
// entries), over texels that are all opaque (every row pair stored without the blend), and
// over texels opaque in every other pair.

struct Tile {
    int x = 300, y = 200, u = 64, v = 32;
    int clut_x = 512, clut_y = 480, tpage = 5;
    int area[4] = {0, 0, 1023, 511};
    bool set = false, check = false, tracking = false, modulated = false, semi = false;
    uint32_t window = 0;
};

struct WholeCase {
    const char* name;
    void (*change)(Tile&);
    bool whole;
};

const WholeCase kWholeCases[] = {
    {"plain", [](Tile&) {}, true},
    {"at VRAM's left and top", [](Tile& t) { t.x = 0, t.y = 0; }, true},
    {"at VRAM's right and bottom", [](Tile& t) { t.x = 1008, t.y = 496, t.tpage = 0; }, true},
    {"a pixel left of VRAM", [](Tile& t) { t.x = -1; }, false},
    {"a pixel above VRAM", [](Tile& t) { t.y = -1; }, false},
    {"a pixel past VRAM's right", [](Tile& t) { t.x = 1009, t.tpage = 0; }, false},
    {"a pixel past VRAM's bottom", [](Tile& t) { t.y = 497; }, false},
    {"an area that fits the tile", [](Tile& t) { t.area[0] = 300, t.area[1] = 200, t.area[2] = 315, t.area[3] = 215; },
     true},
    {"an area that cuts its left column", [](Tile& t) { t.area[0] = 301; }, false},
    {"an area that cuts its top row", [](Tile& t) { t.area[1] = 201; }, false},
    {"an area that cuts its right column", [](Tile& t) { t.area[2] = 314; }, false},
    {"an area that cuts its bottom row", [](Tile& t) { t.area[3] = 214; }, false},
    {"u up to 256", [](Tile& t) { t.u = 240; }, true},
    {"u past 256", [](Tile& t) { t.u = 244; }, false},
    {"u beyond 255", [](Tile& t) { t.u = 256 + 8; }, true},
    {"u off a texture word", [](Tile& t) { t.u = 65; }, false},
    {"v up to 256", [](Tile& t) { t.v = 240; }, true},
    {"v past 256", [](Tile& t) { t.v = 241; }, false},
    {"v beyond 255", [](Tile& t) { t.v = 256 + 16; }, true},
    {"u and v up to 256", [](Tile& t) { t.u = 240, t.v = 240; }, true},
    {"a lower page", [](Tile& t) { t.tpage = 16 + 9, t.v = 200; }, true},
    {"8-bit texels", [](Tile& t) { t.tpage = 5 | 1 << 7; }, false},
    {"15-bit texels", [](Tile& t) { t.tpage = 5 | 2 << 7; }, false},
    {"the page a pixel right of it", [](Tile& t) { t.x = 320 - 16; }, true},
    {"the page's last column under it", [](Tile& t) { t.x = 320 + 63; }, false},
    {"the page's first column under it", [](Tile& t) { t.x = 320 - 15; }, false},
    {"the page a pixel left of it", [](Tile& t) { t.x = 384; }, true},
    {"the palette's columns a pixel right of it", [](Tile& t) { t.x = 512 - 16, t.y = 100; }, true},
    {"the palette's last column under it", [](Tile& t) { t.x = 512 + 15, t.y = 100; }, false},
    {"the palette's first column under it", [](Tile& t) { t.x = 512 - 15, t.y = 100; }, false},
    {"the palette a pixel left of it", [](Tile& t) { t.x = 512 + 16, t.y = 100; }, true},
    {"the palette at its row's end", [](Tile& t) { t.clut_x = 1008; }, true},
    {"the palette past its row's end", [](Tile& t) { t.clut_x = 1009; }, false},
    {"the palette off a 16-column start", [](Tile& t) { t.clut_x = 517; }, true},
    {"the palette's row past VRAM", [](Tile& t) { t.clut_y = 512 + 7; }, true},
    {"mask set", [](Tile& t) { t.set = true; }, false},
    {"mask checked", [](Tile& t) { t.check = true; }, false},
    {"rows tracked", [](Tile& t) { t.tracking = true; }, false},
    {"modulated", [](Tile& t) { t.modulated = true; }, false},
    {"semi-transparent", [](Tile& t) { t.semi = true; }, false},
    {"a window on u", [](Tile& t) { t.window = 0x3; }, false},
    {"a window on v", [](Tile& t) { t.window = 0x3 << 5; }, false},
    {"an offset without a window", [](Tile& t) { t.window = 0xFFu << 10; }, true},
};

void PrintTo(const WholeCase& c, std::ostream* os)
{
    *os << c.name;
}

// kNoise's and kOpaqueNoBlack's palettes have no entry 0x8000 (the blended rows draw them);
// the others do, and draw texels of it.
enum Texels { kNoise, kAllOpaque, kOpaquePairs, kOpaqueNoBlack, kNoiseWithBlack };

class WholeTiles : public SwFixture, public ::testing::WithParamInterface<WholeCase> {
protected:
    void TearDown() override
    {
        sw::set_ssse3_allowed(true);
        sw::set_avx2_allowed(true);
        sw::set_avx512_allowed(true);
        g_sw_tile_rows_enabled = 1;
        g_sw_whole_tiles_enabled = 1;
        g_sw_whole_tiles_blended_enabled = 1;
        gr_set_semi_transparency(0, 0);
        gr_set_mask_bits(0, 0);
        gr_set_texture_window(0);
        gr_set_color_modulation(128, 128, 128, 0);
        gr_set_draw_area(0, 0, 1023, 511);
        SwFixture::TearDown();
    }

    // Noise (a sixth of it 0, some of it with bit 15 set, none of it 0x8000); then, for the
    // opaque kinds, the tile's palette without a 0 entry but its first (those 0 made 0x8000,
    // and entry 9 too, or for kOpaqueNoBlack 0x8001), and its texels never index 0 (in every other row pair,
    // for kOpaquePairs: the others keep their noise and so some 0 indices). kNoiseWithBlack's
    // palette has entries 0x8000 among its 0s and others.
    void fill(const Tile& t, uint64_t seed, Texels texels)
    {
        Rng rng{seed};
        for (uint16_t& p : vram) {
            const uint32_t r = rng.next();
            p = r % 6 == 0 ? 0 : uint16_t(r >> 8);
            if (p == 0x8000)
                p = 0x8001;
        }
        if (texels == kNoise)
            return;
        uint16_t* clut = &vram[size_t(t.clut_y & 511) * 1024 + size_t(t.clut_x)];
        if (texels == kNoiseWithBlack) {
            clut[1] = clut[4] = clut[11] = 0x8000;
            clut[2] = clut[7] = 0;
            return;
        }
        clut[0] = 0;
        for (int i = 1; i < 16; ++i)
            clut[i] = uint16_t(clut[i] ? clut[i] : (texels == kOpaqueNoBlack ? 0x8001 : 0x8000));
        if (texels != kOpaqueNoBlack)
            clut[9] = 0x8000;
        const int page_x = (t.tpage & 15) * 64, page_y = t.tpage & 16 ? 256 : 0;
        for (int r = 0; r < 16; ++r) {
            if (texels == kOpaquePairs && (r / 2) % 2 == 1)
                continue;
            uint16_t* words = &vram[size_t(page_y + ((t.v + r) & 255)) * 1024 + size_t(page_x + ((t.u & 255) >> 2))];
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 4; ++j)
                    if (((words[k] >> (4 * j)) & 15) == 0)
                        words[k] = uint16_t(words[k] | (1 + j) << (4 * j));
        }
    }

    // The tile drawn in the case's state: VRAM and the dirty rows it left.
    Left draw(const Tile& t, uint64_t seed, Texels texels)
    {
        fill(t, seed, texels);
        gpu_vram_dirty_set_tracking(t.tracking ? 1 : 0);
        gpu_vram_dirty_clear();
        gr_set_draw_area(t.area[0], t.area[1], t.area[2], t.area[3]);
        gr_set_mask_bits(t.set, t.check);
        gr_set_semi_transparency(t.semi, 1);
        gr_set_texture_window(t.window);
        if (t.modulated)
            gr_set_color_modulation(200, 90, 30, 0);
        else
            gr_set_color_modulation(128, 128, 128, 0);
        gr_draw_textured_rect(t.x, t.y, 16, 16, t.u, t.v, uint16_t(t.clut_x), uint16_t(t.clut_y),
                              uint16_t(t.tpage));
        return {vram, std::vector<uint64_t>(gpu_vram_dirty_mask(), gpu_vram_dirty_mask() + 8)};
    }
};

TEST_P(WholeTiles, DrawWhatTheTileRowsDraw)
{
    const WholeCase& c = GetParam();
    Tile t;
    c.change(t);
    for (Texels texels : {kNoise, kAllOpaque, kOpaquePairs, kOpaqueNoBlack, kNoiseWithBlack}) {
        const bool blended = texels == kNoise || texels == kOpaqueNoBlack;
        for (uint64_t seed : {0x77ull, 0xBADC0DEull}) {
            const uint64_t before = g_sw_whole_tiles, blended_before = g_sw_whole_tiles_blended;
            const Left whole = draw(t, seed, texels);
            EXPECT_EQ(g_sw_whole_tiles - before, c.whole ? 1u : 0u)
                << c.name << ", texels " << texels << ": " << (c.whole ? "not drawn whole" : "drawn whole");
            EXPECT_EQ(g_sw_whole_tiles_blended - blended_before, c.whole && blended ? 1u : 0u)
                << c.name << ", texels " << texels << ": blended or not as its palette asks";
            // The transparent entries looked up for every palette.
            g_sw_whole_tiles_blended_enabled = 0;
            const Left looked_up = draw(t, seed, texels);
            g_sw_whole_tiles_blended_enabled = 1;
            EXPECT_EQ(g_sw_whole_tiles_blended - blended_before, c.whole && blended ? 1u : 0u)
                << c.name << ": blended while off";
            EXPECT_EQ(g_sw_whole_tiles - before, c.whole ? 2u : 0u) << c.name << ": not drawn whole, looked up";
            g_sw_whole_tiles_enabled = 0;
            const Left rows = draw(t, seed, texels);
            g_sw_whole_tiles_enabled = 1;
            EXPECT_EQ(g_sw_whole_tiles - before, c.whole ? 2u : 0u) << c.name << ": drawn whole while off";
            sw::set_ssse3_allowed(false);
            sw::set_avx2_allowed(false);
            sw::set_avx512_allowed(false);
            const Left per_texel = draw(t, seed, texels);
            sw::set_ssse3_allowed(true);
            sw::set_avx2_allowed(true);
            sw::set_avx512_allowed(true);

            fill(t, seed, texels);
            size_t drawn = 0;
            for (size_t i = 0; i < vram.size(); ++i)
                drawn += per_texel.first[i] != vram[i];
            EXPECT_GT(drawn, 100u) << c.name << ": the tile changed next to nothing";
            for (const auto& [against, want] : {std::pair{"tile rows", &rows}, std::pair{"per-texel rows", &per_texel},
                                                std::pair{"whole tiles looking transparent entries up", &looked_up}}) {
                size_t differ = 0, first = 0;
                for (size_t i = 0; i < want->first.size(); ++i)
                    if (want->first[i] != whole.first[i] && differ++ == 0)
                        first = i;
                EXPECT_EQ(differ, 0u) << c.name << ", texels " << texels << ", seed " << seed << ", against the "
                                      << against << ": first at (" << first % 1024 << ", " << first / 1024 << ")";
                EXPECT_EQ(want->second, whole.second) << c.name << ", against the " << against << ": dirty rows";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, WholeTiles, ::testing::ValuesIn(kWholeCases), case_name_of<WholeCase>);

} // namespace
