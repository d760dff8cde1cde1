// Shaded, textured and flat triangles and textured sprites against saved checksums: thousands of
// random primitives in every pixel mode (blend, mask check and set, texture window, depth,
// palette wrap, modulation, raw, perspective, filter) at internal scales 1 to 4, some onto a
// wide surface, drawn over VRAM full of noise so that spans read the texture they write,
// plus spans long enough for every width path of the span stepping. The checksums were
// taken from the straightforward per-pixel rasteriser; every vector path must reproduce its
// pixels exactly.
#include <cstdio>
#include <utility>

#include "runtime/disc/crc32.h"
#include "tests/runtime/gpu/sw_fixture.h"

namespace {

enum Kind { kGouraud, kTextured, kShadedTextured, kFlat };

struct Group {
    const char* name;
    Kind kind;
    int depth; // texture depth for the textured kinds
    int scale;
    uint32_t vram_crc;
    uint32_t hires_crc; // 0 at scale 1
};

class RandomTriangles : public SwFixture {
protected:
    void fill_noise(Rng& rng)
    {
        for (auto& w : vram) {
            uint16_t v = uint16_t(rng.next());
            if (rng.one_in(8))
                v = 0; // transparent texels and palette entries
            else if (rng.one_in(16))
                v = 0x8000;
            w = v;
        }
    }

    // One vertex: mostly near a centre, sometimes far outside every target.
    static void vertex(Rng& rng, int cx, int cy, int reach, int& x, int& y)
    {
        if (rng.one_in(40)) {
            const int far = rng.one_in(4) ? 20000 : 3000;
            x = rng.in(-far, far);
            y = rng.in(-far / 4, far / 4);
            return;
        }
        x = cx + rng.in(-reach, reach);
        y = cy + rng.in(-reach, reach);
    }

    // Any pixel mode: blend, mask flags, texture window, modulation or raw, and the filter
    // on one time in filter_one_in.
    static void random_pixel_state(Rng& rng, int filter_one_in)
    {
        const int blend = rng.in(-1, 3);
        gr_set_semi_transparency(blend >= 0, blend < 0 ? 0 : blend);
        gr_set_mask_bits(rng.in(0, 1), rng.in(0, 1));
        gr_set_texture_window(rng.one_in(3) ? rng.next() & 0xFFFFF : 0);
        const int mod = rng.in(0, 2);
        if (mod == 0)
            gr_set_color_modulation(128, 128, 128, 0);
        else
            gr_set_color_modulation(rng.in(0, 255), rng.in(0, 255), rng.in(0, 255), mod == 2);
        gr_set_texture_filter(rng.one_in(filter_one_in));
    }

    void draw_round(Rng& rng, const Group& g)
    {
        random_pixel_state(rng, 5);
        const bool perspective = rng.one_in(2);
        const int depth_bits = g.depth == 2 ? rng.in(2, 3) : g.depth;
        const int cx = rng.in(0, 1023), cy = rng.in(0, 511);
        const int reach = rng.one_in(3) ? 120 : 40;
        const bool sprites = rng.one_in(2);
        for (int i = 0; i < 24; ++i) {
            int x[3], y[3];
            for (int k = 0; k < 3; ++k)
                vertex(rng, cx, cy, reach, x[k], y[k]);
            const uint16_t tpage = uint16_t(rng.in(0, 31) | (depth_bits << 7));
            const uint16_t clut_x = uint16_t(rng.in(0, 63) * 16), clut_y = uint16_t(rng.in(0, 511));
            int u[3], v[3];
            for (int k = 0; k < 3; ++k) {
                u[k] = rng.in(0, 255);
                v[k] = rng.in(0, 255);
            }
            if (sprites) {
                // Half of an axis-aligned quad whose texture runs along its sides, scaled
                // or mirrored: v stays the same along each span (or u along each column).
                const int qx[2] = {cx + rng.in(-reach, 0), cx + rng.in(1, reach)};
                const int qy[2] = {cy + rng.in(-reach, 0), cy + rng.in(1, reach)};
                const int qu[2] = {rng.in(0, 255), rng.in(0, 255)};
                const int qv[2] = {rng.in(0, 255), rng.in(0, 255)};
                static constexpr int kHalves[2][3][2] = {{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}};
                const bool swap = rng.one_in(4);
                const int half = rng.in(0, 1);
                for (int k = 0; k < 3; ++k) {
                    const int cxk = kHalves[half][k][0], cyk = kHalves[half][k][1];
                    x[k] = qx[swap ? cyk : cxk];
                    y[k] = qy[swap ? cxk : cyk];
                    u[k] = qu[cxk];
                    v[k] = qv[cyk];
                }
            }
            if (perspective && g.kind != kGouraud) {
                const float q[3] = {float(rng.in(1, 4000)) / 1000.0f, float(rng.in(1, 4000)) / 1000.0f,
                                    float(rng.in(1, 4000)) / 1000.0f};
                gr_set_perspective_triangle(1, q[0], q[1], q[2]);
            }
            switch (g.kind) {
            case kGouraud:
                gr_draw_gouraud_triangle(x[0], y[0], uint16_t(rng.next()), x[1], y[1], uint16_t(rng.next()),
                                         x[2], y[2], uint16_t(rng.next()));
                break;
            case kTextured:
                gr_draw_textured_triangle(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2],
                                          v[2], clut_x, clut_y, tpage);
                break;
            case kFlat:
                gr_draw_flat_triangle(x[0], y[0], x[1], y[1], x[2], y[2], uint16_t(rng.next()));
                break;
            case kShadedTextured:
                gr_draw_shaded_textured_triangle(x[0], y[0], u[0], v[0], rng.next(), x[1], y[1], u[1], v[1],
                                                 rng.next(), x[2], y[2], u[2], v[2], rng.next(), clut_x,
                                                 clut_y, tpage, rng.one_in(4));
                break;
            }
        }
    }
};

// Parameter: which vector texel paths may run (each must give the same pixels as the
// portable ones, which run when neither may). Where the CPU lacks one, its case runs the
// next path down.
enum class TexelPaths { kAvx512WhereAvailable, kAvx2WhereAvailable, kSsse3Only, kPortable };
constexpr TexelPaths kAllTexelPaths[] = {TexelPaths::kAvx512WhereAvailable, TexelPaths::kAvx2WhereAvailable,
                                         TexelPaths::kSsse3Only, TexelPaths::kPortable};

void allow_texel_paths(TexelPaths p)
{
    sw::set_ssse3_allowed(p != TexelPaths::kPortable);
    sw::set_avx2_allowed(p == TexelPaths::kAvx2WhereAvailable || p == TexelPaths::kAvx512WhereAvailable);
    sw::set_avx512_allowed(p == TexelPaths::kAvx512WhereAvailable);
}

std::string texel_paths_name(const ::testing::TestParamInfo<TexelPaths>& info)
{
    switch (info.param) {
    case TexelPaths::kAvx512WhereAvailable:
        return "Avx512WhereAvailable";
    case TexelPaths::kAvx2WhereAvailable:
        return "Avx2WhereAvailable";
    case TexelPaths::kSsse3Only:
        return "Ssse3Only";
    default:
        return "Portable";
    }
}

// A fixture run once on each set of texel paths.
template <class Fixture>
class OnTexelPaths : public Fixture, public ::testing::WithParamInterface<TexelPaths> {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        allow_texel_paths(GetParam());
    }
    void TearDown() override
    {
        allow_texel_paths(TexelPaths::kAvx512WhereAvailable);
        render_doubles::reset();
        Fixture::TearDown();
    }
};

using RandomTrianglesBothTexelPaths = OnTexelPaths<RandomTriangles>;
INSTANTIATE_TEST_SUITE_P(TexelPaths, RandomTrianglesBothTexelPaths,
                         ::testing::ValuesIn(kAllTexelPaths), texel_paths_name);

// The commonest textured triangle (4-bit, raw, opaque, unchecked, flat, away from its own
// texture) has a short way of its own; with the texture filter on it must be drawn filtered
// on every path, as the portable path draws it.
TEST_P(RandomTrianglesBothTexelPaths, FilteredPlainFourBitTrianglesAreDrawnFiltered)
{
    auto draw = [&](bool filter) {
        Rng rng{0x5EED0F17E7ull};
        fill_noise(rng);
        gr_set_draw_area(0, 0, 1023, 511);
        gr_set_semi_transparency(0, 0);
        gr_set_mask_bits(0, 0);
        gr_set_texture_window(0);
        gr_set_color_modulation(128, 128, 128, 1);
        gr_set_texture_filter(filter ? 1 : 0);
        for (int i = 0; i < 64; ++i) {
            // Texture page 0 and the palette in row 511 lie left of and below every triangle.
            int x[3], y[3], u[3], v[3];
            for (int k = 0; k < 3; ++k) {
                x[k] = rng.in(300, 900);
                y[k] = rng.in(100, 400);
                u[k] = rng.in(0, 255);
                v[k] = rng.in(0, 255);
            }
            gr_draw_textured_triangle(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2],
                                      uint16_t(rng.in(0, 63) * 16), 511, 0);
        }
        gr_set_texture_filter(0);
        return crc32_compute(vram.data(), vram.size() * sizeof(uint16_t));
    };
    const uint32_t filtered = draw(true);
    const uint32_t unfiltered = draw(false);
    allow_texel_paths(TexelPaths::kPortable);
    const uint32_t portable = draw(true);
    EXPECT_EQ(filtered, portable) << "the filtered triangles differ from the portable path's";
    EXPECT_NE(filtered, unfiltered) << "the filter changed nothing, so the test shows nothing";
}

// The same short way knows a short span to read one run of a texture row from its ends alone;
// spans whose u or v run once or more round the page (coordinates past 0-255, steep
// gradients) must still be drawn as the portable path draws them, at every scale.
TEST_P(RandomTrianglesBothTexelPaths, ShortSpansRunningRoundThePageMatchThePortablePath)
{
    uint32_t before = 0;
    auto draw = [&](int scale) {
        gr_set_scale(scale);
        Rng rng{0xC0FFEE5EEDull};
        fill_noise(rng);
        before = crc32_compute(vram.data(), vram.size() * sizeof(uint16_t));
        gr_set_draw_area(0, 0, 1023, 511);
        gr_set_semi_transparency(0, 0);
        gr_set_mask_bits(0, 0);
        gr_set_texture_window(0);
        gr_set_color_modulation(128, 128, 128, 1);
        for (int i = 0; i < 400; ++i) {
            // Small triangles right of texture page 0, with u and v over up to four pages.
            const int x0 = rng.in(300, 900), y0 = rng.in(100, 400);
            int x[3], y[3], u[3], v[3];
            for (int k = 0; k < 3; ++k) {
                x[k] = x0 + rng.in(0, 16);
                y[k] = y0 + rng.in(0, 16);
                u[k] = rng.in(-520, 520);
                v[k] = rng.in(0, 3) == 0 ? rng.in(-520, 520) : 40;
            }
            gr_draw_textured_triangle(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2],
                                      uint16_t(rng.in(0, 63) * 16), 511, 0);
        }
        const uint32_t hires =
            scale > 1 ? crc32_compute(sw::g_state.hr, size_t(sw::g_state.hr_w) * size_t(sw::g_state.hr_h) * sizeof(uint16_t)) : 0;
        return std::make_pair(crc32_compute(vram.data(), vram.size() * sizeof(uint16_t)), hires);
    };
    for (int scale : {1, 2, 4}) {
        allow_texel_paths(GetParam());
        const auto here = draw(scale);
        EXPECT_NE(here.first, before) << "nothing was drawn, so the test shows nothing";
        allow_texel_paths(TexelPaths::kPortable);
        const auto portable = draw(scale);
        EXPECT_EQ(here.first, portable.first) << "scale " << scale << ": VRAM differs from the portable path's";
        EXPECT_EQ(here.second, portable.second)
            << "scale " << scale << ": the high-resolution buffer differs from the portable path's";
    }
}

TEST_P(RandomTrianglesBothTexelPaths, MatchTheSavedChecksums)
{
    const Group groups[] = {
        {"Gouraud", kGouraud, 0, 1, 0x9A7BDC07, 0x00000000},
        {"textured 4-bit", kTextured, 0, 1, 0x2D33E3FD, 0x00000000},
        {"textured 8-bit", kTextured, 1, 1, 0xDF70ADF6, 0x00000000},
        {"textured 15-bit", kTextured, 2, 1, 0xC282B12A, 0x00000000},
        {"shaded textured 4-bit", kShadedTextured, 0, 1, 0x46D579B9, 0x00000000},
        {"shaded textured 8-bit", kShadedTextured, 1, 1, 0xD71BC100, 0x00000000},
        {"shaded textured 15-bit", kShadedTextured, 2, 1, 0x1A2B1DB6, 0x00000000},
        {"Gouraud at scale 2", kGouraud, 0, 2, 0x8AF33974, 0x76E67834},
        {"textured 4-bit at scale 2", kTextured, 0, 2, 0xFFA8B5CA, 0xE63CBA13},
        {"shaded textured 8-bit at scale 2", kShadedTextured, 1, 2, 0xC1BE0A4E, 0xFC0DFE2D},
        {"textured 4-bit at scale 3", kTextured, 0, 3, 0xB0C5E31C, 0x48D99FA0},
        {"textured 4-bit at scale 4", kTextured, 0, 4, 0x8851EA09, 0x190A733C},
        {"shaded textured 4-bit at scale 4", kShadedTextured, 0, 4, 0x12E26196, 0x271B9E6A},
        {"flat", kFlat, 0, 1, 0xECFD8891, 0x00000000},
        {"flat at scale 2", kFlat, 0, 2, 0x085244A4, 0x8FB0D717},
    };
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (const Group& g : groups) {
        Rng rng{seed += 0x1234567};
        gr_set_scale(g.scale);
        gr_set_draw_area(3, 2, 1000, 500);
        fill_noise(rng);
        for (int round = 0; round < 48; ++round)
            draw_round(rng, g);
        const uint32_t vram_crc = crc32_compute(vram.data(), vram.size() * sizeof(uint16_t));
        const uint32_t hires_crc =
            g.scale > 1 ? crc32_compute(sw::g_state.hr, size_t(sw::g_state.hr_w) * size_t(sw::g_state.hr_h) * sizeof(uint16_t)) : 0;
        char actual[64];
        std::snprintf(actual, sizeof actual, "0x%08X, 0x%08X", vram_crc, hires_crc);
        EXPECT_EQ(vram_crc, g.vram_crc) << g.name << ": VRAM differs; now " << actual;
        EXPECT_EQ(hires_crc, g.hires_crc) << g.name << ": high-resolution buffer differs; now " << actual;
    }
}

// Sprites at every internal scale and on the wide surface: textured rectangles (plain and
// scaled, mirrored too) and sprite-like textured triangles over VRAM full of noise, in
// every pixel mode, a third of the rounds in the usual state (opaque, unchecked, raw,
// unwindowed) that the short ways take. Their u and v wrap at 256, 8- and 15-bit pages run
// past column 1023, and they reach the drawing area's edges, VRAM's last column and row,
// and with a wide surface its first and last column (its width is no multiple of eight, so
// spans end between two vectors' worth of pixels) and its bottom row, with and without the
// backdrop stretch. The checksums of VRAM, the high-resolution buffer and the wide surface
// were taken from the per-texel rasteriser.
struct SpriteGroup {
    const char* name;
    int depth;
    int scale;
    bool wide;
    uint32_t vram_crc, hires_crc, wide_crc; // 0 for a target the group does not draw
};

class RandomSprites : public RandomTriangles {
protected:
    // The wide surface: a display buffer of 320 columns at x 320, 33 columns beside it on
    // each side.
    static constexpr int kBase = 320, kMargin = 33, kWideWidth = 386;

    void pixel_state(Rng& rng, bool usual)
    {
        if (usual) {
            gr_set_semi_transparency(0, 0);
            gr_set_mask_bits(rng.one_in(4), 0);
            gr_set_texture_window(0);
            gr_set_color_modulation(128, 128, 128, rng.in(0, 1));
            gr_set_texture_filter(0);
            return;
        }
        random_pixel_state(rng, 6);
    }

    // A column near one of the edges that matter, or anywhere.
    static int column(Rng& rng, bool wide, int w)
    {
        switch (rng.in(0, wide ? 5 : 3)) {
        case 0:
            return rng.in(-w, 8);
        case 1:
            return 1023 - rng.in(-8, w);
        case 2:
        case 3:
            return rng.in(0, 1023);
        case 4:
            return kBase - kMargin - rng.in(-8, w);
        default:
            return kBase + kWideWidth - kMargin - rng.in(-8, w);
        }
    }

    static int row(Rng& rng, int h)
    {
        return rng.one_in(4) ? 511 - rng.in(-4, h) : rng.in(-4, 511);
    }

    void draw_sprites(Rng& rng, const SpriteGroup& g)
    {
        const bool usual = rng.one_in(3);
        pixel_state(rng, usual);
        if (g.wide) {
            render_doubles::backdrop_answer = rng.one_in(4);
            gr_set_draw_area(kBase, rng.in(0, 20), kBase + kWideWidth - 2 * kMargin - 1, 511 - rng.in(0, 20));
        } else if (rng.one_in(2)) {
            gr_set_draw_area(0, 0, 1023, 511);
        } else {
            gr_set_draw_area(rng.in(0, 300), rng.in(0, 200), rng.in(600, 1023), rng.in(300, 511));
        }
        const int depth_bits = g.depth == 2 ? rng.in(2, 3) : g.depth;
        for (int i = 0; i < 12; ++i) {
            const int w = rng.one_in(8) ? rng.in(1, 300) : rng.in(1, 64);
            const int h = rng.one_in(8) ? rng.in(1, 200) : rng.in(1, 40);
            const int x = column(rng, g.wide, w), y = row(rng, h);
            const int u0 = rng.in(0, 255), v0 = rng.in(0, 255);
            const uint16_t tpage = uint16_t((rng.one_in(3) ? 15 : rng.in(0, 31)) | (depth_bits << 7));
            const uint16_t clut_x = uint16_t(rng.in(0, 63) * 16), clut_y = uint16_t(rng.in(0, 511));
            switch (rng.in(0, 3)) {
            case 0:
            case 1:
                gr_draw_textured_rect(x, y, w, h, u0, v0, clut_x, clut_y, tpage);
                break;
            case 2: {
                // Scaled, shrunk or mirrored.
                const int u1 = u0 + rng.in(-2 * w, 2 * w), v1 = v0 + rng.in(-2 * h, 2 * h);
                gr_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, tpage);
                break;
            }
            default: {
                // Half of a sprite quad, its texture along its sides, sometimes mirrored.
                const int u1 = rng.one_in(4) ? u0 - w : u0 + w, v1 = v0 + h;
                if (rng.one_in(2))
                    gr_draw_textured_triangle(x, y, u0, v0, x + w, y, u1, v0, x, y + h, u0, v1, clut_x, clut_y, tpage);
                else
                    gr_draw_textured_triangle(x + w, y, u1, v0, x + w, y + h, u1, v1, x, y + h, u0, v1, clut_x,
                                              clut_y, tpage);
                break;
            }
            }
        }
    }
};

using RandomSpritesBothTexelPaths = OnTexelPaths<RandomSprites>;
INSTANTIATE_TEST_SUITE_P(TexelPaths, RandomSpritesBothTexelPaths,
                         ::testing::ValuesIn(kAllTexelPaths), texel_paths_name);

TEST_P(RandomSpritesBothTexelPaths, MatchTheSavedChecksums)
{
    const SpriteGroup groups[] = {
        {"4-bit", 0, 1, false, 0x5B475F0D, 0x00000000, 0x00000000},
        {"4-bit at scale 2", 0, 2, false, 0xB2AAAF25, 0x8943C9DE, 0x00000000},
        {"4-bit at scale 3", 0, 3, false, 0x5A1593C8, 0x64F7A743, 0x00000000},
        {"4-bit at scale 4", 0, 4, false, 0x2F2A1C15, 0x5323DB2C, 0x00000000},
        {"8-bit at scale 2", 1, 2, false, 0xE989BB1A, 0x52F15459, 0x00000000},
        {"15-bit at scale 4", 2, 4, false, 0x6CDF444E, 0xF72047BB, 0x00000000},
        {"4-bit, wide", 0, 1, true, 0x94E0B893, 0x00000000, 0x59E31A2E},
        {"4-bit at scale 2, wide", 0, 2, true, 0xB8568517, 0x2788CBEF, 0x0A4BB677},
        {"8-bit at scale 3, wide", 1, 3, true, 0x7A5332CE, 0x001BCC3E, 0xA3E47D11},
        {"4-bit at scale 4, wide", 0, 4, true, 0x9C49F95F, 0x2EAFBD1B, 0xF39F77C0},
    };
    uint64_t seed = 0x5851F42D4C957F2Dull;
    for (const SpriteGroup& g : groups) {
        Rng rng{seed += 0x2545F491};
        gr_set_scale(g.scale);
        if (g.wide) {
            gr_wide_configure(kWideWidth, kMargin);
            gr_wide_set_target(kBase);
            ASSERT_NE(sw::g_state.wide_cur, nullptr);
        }
        fill_noise(rng);
        for (int round = 0; round < 40; ++round)
            draw_sprites(rng, g);
        const uint32_t vram_crc = crc32_compute(vram.data(), vram.size() * sizeof(uint16_t));
        const uint32_t hires_crc =
            g.scale > 1 ? crc32_compute(sw::g_state.hr, size_t(sw::g_state.hr_w) * size_t(sw::g_state.hr_h) * sizeof(uint16_t)) : 0;
        const uint32_t wide_crc =
            g.wide ? crc32_compute(sw::g_state.wide_cur, size_t(kWideWidth) * size_t(g.scale) * 512 * size_t(g.scale) *
                                                       sizeof(uint16_t))
                   : 0;
        char actual[64];
        std::snprintf(actual, sizeof actual, "0x%08X, 0x%08X, 0x%08X", vram_crc, hires_crc, wide_crc);
        EXPECT_EQ(vram_crc, g.vram_crc) << g.name << ": VRAM differs; now " << actual;
        EXPECT_EQ(hires_crc, g.hires_crc) << g.name << ": high-resolution buffer differs; now " << actual;
        EXPECT_EQ(wide_crc, g.wide_crc) << g.name << ": wide surface differs; now " << actual;
        gr_wide_configure(0, 0);
        render_doubles::backdrop_answer = 0;
    }
}

} // namespace
