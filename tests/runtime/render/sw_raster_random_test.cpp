// Shaded and textured triangles against saved checksums: thousands of random triangles in
// every pixel mode (blend, mask check and set, texture window, depth, palette wrap,
// modulation, raw, perspective, filter), drawn over VRAM full of noise so that spans read
// the texture they write, plus spans long enough for every width path of the span
// stepping. The checksums were taken from the straightforward per-pixel rasteriser; the
// span loops must reproduce its pixels exactly.
#include <cstdio>

#include "runtime/disc/crc32.h"
#include "tests/runtime/render/sw_fixture.h"

namespace {

// A generator whose sequence is fixed on every platform (std distributions are not).
struct Rng {
    uint64_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 16);
    }
    int in(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
    bool one_in(int n) { return next() % uint32_t(n) == 0; }
};

enum Kind { kGouraud, kTextured, kShadedTextured };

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

    void draw_round(Rng& rng, const Group& g)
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
        gr_set_texture_filter(rng.one_in(5));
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

class RandomTrianglesBothTexelPaths : public RandomTriangles, public ::testing::WithParamInterface<TexelPaths> {
protected:
    void SetUp() override
    {
        RandomTriangles::SetUp();
        const TexelPaths p = GetParam();
        sw::set_ssse3_allowed(p != TexelPaths::kPortable);
        sw::set_avx2_allowed(p == TexelPaths::kAvx2WhereAvailable || p == TexelPaths::kAvx512WhereAvailable);
        sw::set_avx512_allowed(p == TexelPaths::kAvx512WhereAvailable);
    }
    void TearDown() override
    {
        sw::set_ssse3_allowed(true);
        sw::set_avx2_allowed(true);
        sw::set_avx512_allowed(true);
        RandomTriangles::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(TexelPaths, RandomTrianglesBothTexelPaths,
                         ::testing::Values(TexelPaths::kAvx512WhereAvailable, TexelPaths::kAvx2WhereAvailable,
                                           TexelPaths::kSsse3Only, TexelPaths::kPortable),
                         [](const ::testing::TestParamInfo<TexelPaths>& info) {
                             switch (info.param) {
                             case TexelPaths::kAvx512WhereAvailable:
                                 return std::string("Avx512WhereAvailable");
                             case TexelPaths::kAvx2WhereAvailable:
                                 return std::string("Avx2WhereAvailable");
                             case TexelPaths::kSsse3Only:
                                 return std::string("Ssse3Only");
                             default:
                                 return std::string("Portable");
                             }
                         });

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
    sw::set_ssse3_allowed(false);
    sw::set_avx2_allowed(false);
    sw::set_avx512_allowed(false);
    const uint32_t portable = draw(true);
    EXPECT_EQ(filtered, portable) << "the filtered triangles differ from the portable path's";
    EXPECT_NE(filtered, unfiltered) << "the filter changed nothing, so the test shows nothing";
}

// The same short way knows a short span to read one run of a texture row from its ends alone;
// spans whose u or v run once or more round the page (coordinates past 0-255, steep
// gradients) must still be drawn as the portable path draws them.
TEST_P(RandomTrianglesBothTexelPaths, ShortSpansRunningRoundThePageMatchThePortablePath)
{
    uint32_t before = 0;
    auto draw = [&] {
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
        return crc32_compute(vram.data(), vram.size() * sizeof(uint16_t));
    };
    const uint32_t here = draw();
    EXPECT_NE(here, before) << "nothing was drawn, so the test shows nothing";
    sw::set_ssse3_allowed(false);
    sw::set_avx2_allowed(false);
    sw::set_avx512_allowed(false);
    EXPECT_EQ(here, draw()) << "the triangles differ from the portable path's";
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
            g.scale > 1 ? crc32_compute(sw::g_hr, size_t(sw::g_hr_w) * size_t(sw::g_hr_h) * sizeof(uint16_t)) : 0;
        char actual[64];
        std::snprintf(actual, sizeof actual, "0x%08X, 0x%08X", vram_crc, hires_crc);
        EXPECT_EQ(vram_crc, g.vram_crc) << g.name << ": VRAM differs; now " << actual;
        EXPECT_EQ(hires_crc, g.hires_crc) << g.name << ": high-resolution buffer differs; now " << actual;
    }
}

} // namespace
