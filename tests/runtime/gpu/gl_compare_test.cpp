// The OpenGL back end against the software one: the same command streams go through both
// tables at scale 1 and the VRAMs they leave are compared word for word.
//
// Exact classes (every word equal): fills with wrap, uploads and read-backs with bit 15,
// non-overlapping copies, flat opaque rectangles and quads, one layer of semi-transparency
// over uploaded words, nearest-sampled textured rectangles (4-, 8- and 15-bit, palettes,
// flips, texture windows) and mask set/check sequences.
//
// Tolerance classes, where the two back ends are built differently on purpose:
//   - triangle edges: the card samples each pixel 1/64 pixel right of and below its corner,
//     the software walker evaluates its edges at the row's top; a row's span ends may move
//     by 1 + |dx/dy| / 64 pixels;
//   - interpolation (Gouraud colours, affine texture coordinates): the card interpolates at
//     the sample point and rounds, the software form truncates on the edges and again
//     across the span; within 3 + 2 x (the attribute's change per pixel along x plus
//     along y);
//   - modulation: the card modulates in float with all 8 bits of the colour, the software
//     form with its top 5 bits; within 1 + 31 (m AND 7) / 124 + (m >> 3) / 16 steps for a
//     modulation m;
//   - textured semi-transparency: the card blends the texel's 8-bit expansion c x 255 / 31;
//     within 1;
//   - texel mask bit: the card keeps a texel's bit 15 in the pixel (as the console does),
//     the software form stores only the set-mask flag;
//   - lines: one GL line against Bresenham; every pixel within one pixel of the other's
//     line, the card leaving out the last point;
//   - copies: the card copies overlapping rectangles through a scratch copy and stops at
//     the VRAM edge; the software form copies row after row and wraps.
#include "tests/runtime/gpu/gl_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int kW = 1024, kH = 512;

// Texture pages and palettes of the textured streams.
constexpr uint16_t kPage4 = 8 | 16;               // 4-bit at (512, 256)
constexpr uint16_t kPage8 = 10 | (1 << 7);        // 8-bit at (640, 0)
constexpr uint16_t kPage15 = 12 | 16 | (2 << 7);  // 15-bit at (768, 256)
constexpr int kClut4X = 0, kClut4Y = 480;
constexpr int kClut8X = 256, kClut8Y = 481;

uint32_t next(uint32_t& s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void set_rect(std::vector<uint16_t>& v, int x0, int y0, int w, int h, const std::function<uint16_t(uint16_t)>& f)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            v[size_t(y) * kW + size_t(x)] = f(v[size_t(y) * kW + size_t(x)]);
}

// Noise with the texture pages and palettes in place: their bit 15 cleared unless
// texel_mask_bits, palette entry 0 and a few direct texels 0 (transparent).
std::vector<uint16_t> textured_vram(bool texel_mask_bits)
{
    std::vector<uint16_t> v = noise_vram(0x5EED);
    const auto strip = [&](uint16_t w) { return texel_mask_bits ? w : uint16_t(w & 0x7FFF); };
    set_rect(v, 512, 256, 64, 256, strip);
    set_rect(v, 640, 0, 128, 256, strip);
    set_rect(v, 768, 256, 256, 256, strip);
    set_rect(v, kClut4X, kClut4Y, 16, 1, strip);
    set_rect(v, kClut8X, kClut8Y, 256, 1, strip);
    v[size_t(kClut4Y) * kW + kClut4X] = 0;
    v[size_t(kClut8Y) * kW + kClut8X + 7] = 0;
    for (int i = 0; i < 64; ++i)
        v[size_t(256 + i * 4) * kW + 768 + (i * 37) % 256] = 0;
    return v;
}

// The first differing words, in the guest's terms.
std::string first_differences(const std::vector<uint16_t>& gl, const std::vector<uint16_t>& sw, int limit = 8)
{
    std::ostringstream out;
    int shown = 0, total = 0;
    for (size_t i = 0; i < gl.size(); ++i) {
        if (gl[i] == sw[i])
            continue;
        ++total;
        if (shown++ < limit)
            out << " (" << i % kW << "," << i / kW << ") gl " << std::hex << gl[i] << " sw " << sw[i]
                << std::dec;
    }
    out << " [" << total << " words differ]";
    return out.str();
}

int channel(uint16_t w, int c)
{
    return (w >> (5 * c)) & 31;
}

// ---- Exact classes -----------------------------------------------------------------------

struct ExactCase {
    const char* name;
    bool texel_mask_bits;
    void (*stream)();
};

void fills_with_wrap()
{
    gr_fill_rect(1020, 500, 10, 20, bgr15(1, 2, 3));
    gr_fill_rect(1000, 100, 100, 4, bgr15(31, 0, 31));
    gr_fill_rect(16, 505, 16, 16, bgr15(0, 31, 0));
    gr_fill_rect(2064, 600, 8, 8, bgr15(7, 7, 7));   // coordinates beyond VRAM wrap
    gr_fill_rect(300, 30, 2000, 3, bgr15(4, 5, 6));  // wider than VRAM: every column once
    gr_fill_rect(40, 40, 0, 10, bgr15(31, 31, 31));  // empty
}

void uploads_and_read_backs()
{
    std::vector<uint16_t> block(30 * 20);
    uint32_t s = 77;
    for (uint16_t& w : block)
        w = uint16_t(next(s));  // bit 15 in about half of them
    gr_vram_transfer_in(1010, 505, 30, 20, block.data());  // wraps on both axes
    gr_vram_transfer_in(100, 200, 30, 20, block.data());
    gr_vram_write(5, 5, 0x8001);
    gr_vram_write(1030, 520, 0x7FFF);  // wraps to (6, 8)
    gr_draw_flat_rect(200, 10, 50, 50, bgr15(3, 3, 3));
    // Read a drawn and uploaded area back through the CPU and upload it elsewhere.
    std::vector<uint16_t> back(64 * 64);
    gr_vram_transfer_out(190, 0, 64, 64, back.data());
    gr_vram_transfer_in(300, 300, 64, 64, back.data());
    gr_vram_write(gr_vram_read(5, 5) & 0x1F, 0, 0x8000 | gr_vram_read(6, 8));
}

void disjoint_copies()
{
    gr_copy_rect(0, 0, 500, 100, 100, 50);
    gr_set_mask_bits(1, 0);
    gr_copy_rect(200, 300, 10, 400, 64, 32);
    gr_set_mask_bits(0, 1);
    gr_copy_rect(600, 0, 600, 300, 128, 60);
    gr_set_mask_bits(1, 1);
    gr_copy_rect(0, 100, 300, 0, 40, 40);
    gr_set_mask_bits(0, 0);
    gr_copy_rect(1000, 10, 900, 10, 24, 8);  // ends exactly at the right edge
}

void flat_opaque()
{
    gr_draw_flat_rect(10, 10, 50, 30, bgr15(3, 4, 5));
    gr_draw_flat_rect(0, 0, 1, 1, bgr15(31, 0, 0));
    gr_set_draw_area(100, 100, 200, 180);
    gr_draw_flat_rect(90, 90, 300, 300, bgr15(9, 9, 9));  // clipped on all sides
    gr_set_draw_area(0, 0, 1023, 511);
    for (int i = 0; i < 20; ++i) {
        const int x = 300 + (i % 5) * 70, y = 250 + (i / 5) * 50, w = 13 + i * 2, h = 7 + i;
        const uint16_t c = uint16_t(i * 997 & 0x7FFF);
        gr_draw_flat_triangle(x, y, x + w, y, x, y + h, c);
        gr_draw_flat_triangle(x + w, y, x, y + h, x + w, y + h, c);
    }
    gr_draw_flat_rect(50, 400, 0, 5, bgr15(1, 1, 1));  // empty
}

void single_layer_semi_transparency()
{
    for (int mode = 0; mode < 4; ++mode) {
        gr_set_semi_transparency(1, mode);
        for (int i = 0; i < 6; ++i) {
            const int x = i * 80, y = mode * 60;
            gr_draw_flat_rect(x, y, 60, 25, uint16_t((i + 1) * 3331 * (mode + 1) & 0x7FFF));
            gr_draw_flat_triangle(x, y + 30, x + 60, y + 30, x, y + 55, uint16_t(i * 1231 & 0x7FFF));
            gr_draw_flat_triangle(x + 60, y + 30, x, y + 55, x + 60, y + 55, uint16_t(i * 1231 & 0x7FFF));
        }
    }
    gr_set_semi_transparency(0, 0);
}

void nearest_textured_rectangles()
{
    gr_set_color_modulation(128, 128, 128, 1);
    gr_draw_textured_rect(0, 0, 64, 64, 0, 0, kClut4X, kClut4Y, kPage4);
    gr_draw_textured_rect(70, 0, 64, 64, 3, 5, kClut8X, kClut8Y, kPage8);
    gr_draw_textured_rect(140, 0, 64, 64, 17, 9, 0, 0, kPage15);
    gr_draw_textured_rect(210, 0, 10, 16, 250, 0, 0, 0, kPage15);  // u crosses 256
    gr_draw_textured_rect(230, 0, 16, 16, 0, 250, kClut4X, kClut4Y, kPage4);  // v crosses 256
    gr_draw_textured_rect_scaled(0, 70, 64, 64, 31, 0, 0, 31, kClut4X, kClut4Y, kPage4);  // flipped
    gr_draw_textured_rect_scaled(70, 70, 33, 17, 0, 0, 66, 50, 0, 0, kPage15);  // stretched
    gr_draw_textured_rect_scaled(110, 70, 40, 40, 40, 40, 0, 0, kClut8X, kClut8Y, kPage8);  // both flipped
    gr_set_texture_window(1 | (2 << 5) | (1 << 10) | (3 << 15));
    gr_draw_textured_rect(160, 70, 64, 64, 0, 0, kClut4X, kClut4Y, kPage4);
    gr_draw_textured_rect(230, 70, 64, 64, 0, 0, 0, 0, kPage15);
    gr_set_texture_window(0);
    gr_set_draw_area(10, 150, 60, 190);
    gr_draw_textured_rect(0, 140, 64, 64, 8, 8, kClut8X, kClut8Y, kPage8);
    gr_set_draw_area(0, 0, 1023, 511);
    gr_set_mask_bits(1, 0);
    gr_draw_textured_rect(300, 0, 32, 32, 0, 0, kClut4X, kClut4Y, kPage4);
    gr_set_mask_bits(0, 0);
}

void mask_sequences()
{
    gr_set_mask_bits(1, 0);
    gr_draw_flat_rect(10, 10, 100, 100, bgr15(5, 5, 5));
    gr_set_mask_bits(0, 1);
    gr_draw_flat_rect(0, 0, 200, 200, bgr15(9, 1, 1));  // keeps the rectangle above and the noise's masked words
    gr_fill_rect(20, 20, 16, 16, bgr15(2, 2, 2));        // fills ignore the mask
    gr_set_mask_bits(1, 1);
    gr_draw_flat_triangle(200, 0, 300, 0, 200, 100, bgr15(2, 20, 2));
    gr_draw_flat_triangle(300, 0, 200, 100, 300, 100, bgr15(2, 20, 2));
    gr_draw_flat_rect(250, 50, 100, 100, bgr15(20, 2, 2));  // skips the quad drawn just before
    gr_set_color_modulation(128, 128, 128, 1);
    gr_draw_textured_rect(320, 0, 64, 64, 0, 0, kClut4X, kClut4Y, kPage4);
    gr_set_mask_bits(0, 1);
    gr_copy_rect(0, 0, 100, 300, 120, 120);
    gr_draw_textured_rect(90, 290, 64, 64, 0, 0, kClut8X, kClut8Y, kPage8);
    std::vector<uint16_t> block(40 * 40, 0x1234);
    gr_vram_transfer_in(400, 400, 40, 40, block.data());  // uploads ignore the mask too
    gr_set_semi_transparency(1, 1);
    gr_draw_flat_rect(380, 380, 100, 20, bgr15(4, 4, 4));
    gr_set_mask_bits(0, 0);
    gr_draw_flat_rect(0, 250, 40, 40, bgr15(31, 31, 0));
    gr_set_semi_transparency(0, 0);
}

const ExactCase kExactCases[] = {
    {"FillsWrapAtTheVramEdges", false, fills_with_wrap},
    {"UploadsAndReadBacksKeepBit15", false, uploads_and_read_backs},
    {"DisjointCopiesWithMaskFlags", false, disjoint_copies},
    {"FlatOpaqueRectanglesAndQuads", false, flat_opaque},
    {"OneLayerOfSemiTransparency", false, single_layer_semi_transparency},
    {"NearestTexturedRectangles", false, nearest_textured_rectangles},
    {"MaskSetAndCheckSequences", false, mask_sequences},
};

void PrintTo(const ExactCase& c, std::ostream* out)
{
    *out << c.name;
}

class GlExact : public GlTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(GlExact, EveryWordMatchesTheSoftwareRenderer)
{
    const ExactCase& c = GetParam();
    const BothResults r = run_both(textured_vram(c.texel_mask_bits), c.stream);
    EXPECT_TRUE(r.gl == r.sw) << first_differences(r.gl, r.sw);
}

INSTANTIATE_TEST_SUITE_P(Streams, GlExact, ::testing::ValuesIn(kExactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Triangles: edges and interpolation ----------------------------------------------------

// A grid of triangles, each inside its own 64 x 64 cell of rows 0-255, columns 0-639, on a
// background of 0x8000 that no drawn pixel can have (nothing sets the mask bit here).
struct Tri {
    int x[3], y[3];
    int u[3], v[3];
    uint16_t c[3];
};

constexpr int kCells = 40;
constexpr uint16_t kBackground = 0x8000;

std::vector<Tri> grid_triangles(uint32_t seed)
{
    std::vector<Tri> out;
    uint32_t s = seed;
    for (int cell = 0; cell < kCells; ++cell) {
        const int cx = (cell % 10) * 64, cy = (cell / 10) * 64;
        Tri t{};
        for (int k = 0; k < 3; ++k) {
            t.x[k] = cx + 2 + int(next(s) % 60);
            t.y[k] = cy + 2 + int(next(s) % 60);
            t.u[k] = int(next(s) % 120);
            t.v[k] = int(next(s) % 120);
            t.c[k] = uint16_t(next(s) & 0x7FFF);
        }
        if (cell % 7 == 0)  // a few thin slivers
            t.x[2] = t.x[1] + 1;
        out.push_back(t);
    }
    return out;
}

// The attribute's change per pixel along x plus along y over the triangle's plane.
double gradient(const Tri& t, double a0, double a1, double a2)
{
    const double d = double(t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - double(t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
    if (d == 0)
        return 0;
    const double gx = ((a1 - a0) * (t.y[2] - t.y[0]) - (a2 - a0) * (t.y[1] - t.y[0])) / d;
    const double gy = ((a2 - a0) * (t.x[1] - t.x[0]) - (a1 - a0) * (t.x[2] - t.x[0])) / d;
    return std::abs(gx) + std::abs(gy);
}

double steepest_slope(const Tri& t)
{
    double m = 0;
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        if (t.y[a] != t.y[b])
            m = std::max(m, std::abs(double(t.x[b] - t.x[a]) / (t.y[b] - t.y[a])));
    }
    return m;
}

// Each back end covers one span per row of a cell; the two spans' ends differ by at most
// the edge allowance, and a row only one of them covers holds no more than that.
void expect_edges_within_allowance(const std::vector<uint16_t>& gl, const std::vector<uint16_t>& sw,
                                   const std::vector<Tri>& tris)
{
    for (int cell = 0; cell < kCells; ++cell) {
        const int cx = (cell % 10) * 64, cy = (cell / 10) * 64;
        const int allowance = 1 + int(steepest_slope(tris[size_t(cell)]) / 64.0);
        for (int y = cy; y < cy + 64; ++y) {
            int first[2] = {-1, -1}, last[2] = {-1, -1}, count[2] = {0, 0};
            for (int x = cx; x < cx + 64; ++x)
                for (int b = 0; b < 2; ++b)
                    if ((b ? sw : gl)[size_t(y) * kW + size_t(x)] != kBackground) {
                        if (first[b] < 0)
                            first[b] = x;
                        last[b] = x;
                        ++count[b];
                    }
            for (int b = 0; b < 2; ++b)
                ASSERT_TRUE(count[b] == 0 || count[b] == last[b] - first[b] + 1)
                    << (b ? "software" : "GL") << " row " << y << " of cell " << cell << " is not one span";
            if (count[0] && count[1]) {
                EXPECT_LE(std::abs(first[0] - first[1]), allowance) << "row " << y << " cell " << cell;
                EXPECT_LE(std::abs(last[0] - last[1]), allowance) << "row " << y << " cell " << cell;
            } else {
                EXPECT_LE(std::max(count[0], count[1]), allowance) << "row " << y << " cell " << cell;
            }
        }
    }
}

// The triangle streams' VRAM: background everywhere but a 15-bit page at (768, 256) whose
// texel names its own coordinates (u in bits 0-6, v in bits 7-13, never 0).
std::vector<uint16_t> triangle_background()
{
    std::vector<uint16_t> v(size_t(kW) * kH, kBackground);
    for (int tv = 0; tv < 256; ++tv)
        for (int tu = 0; tu < 256; ++tu)
            v[size_t(256 + tv) * kW + 768 + size_t(tu)] = uint16_t((tu & 0x7F) | ((tv & 0x7F) << 7) | 1);
    return v;
}

// Calls f(cell, gl word, software word, x, y) for every pixel both back ends drew, until a
// check fails; returns how many there were.
template <class F>
int for_each_pixel_drawn_by_both(const GlTest::BothResults& r, F&& f)
{
    int n = 0;
    for (int cell = 0; cell < kCells; ++cell) {
        const int cx = (cell % 10) * 64, cy = (cell / 10) * 64;
        for (int y = cy; y < cy + 64; ++y)
            for (int x = cx; x < cx + 64; ++x) {
                const uint16_t g = r.gl[size_t(y) * kW + size_t(x)], s = r.sw[size_t(y) * kW + size_t(x)];
                if (g == kBackground || s == kBackground)
                    continue;
                ++n;
                f(cell, g, s, x, y);
                if (::testing::Test::HasFailure())
                    return n;
            }
    }
    return n;
}

TEST_F(GlTest, FlatTriangleEdgesMoveByTheEdgeAllowanceAndColoursMatch)
{
    const std::vector<Tri> tris = grid_triangles(11);
    const BothResults r = run_both(triangle_background(), [&] {
        for (const Tri& t : tris)
            gr_draw_flat_triangle(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.c[0]);
    });
    expect_edges_within_allowance(r.gl, r.sw, tris);
    for (int cell = 0; cell < kCells; ++cell) {
        const int cx = (cell % 10) * 64, cy = (cell / 10) * 64;
        for (int y = cy; y < cy + 64; ++y)
            for (int x = cx; x < cx + 64; ++x)
                for (const auto* out : {&r.gl, &r.sw}) {
                    const uint16_t w = (*out)[size_t(y) * kW + size_t(x)];
                    if (w != kBackground) {
                        ASSERT_EQ(w, tris[size_t(cell)].c[0]) << "(" << x << "," << y << ")";
                    }
                }
    }
}

TEST_F(GlTest, GouraudColoursStayWithinTheInterpolationAllowance)
{
    const std::vector<Tri> tris = grid_triangles(23);
    const BothResults r = run_both(triangle_background(), [&] {
        for (const Tri& t : tris)
            gr_draw_gouraud_triangle(t.x[0], t.y[0], t.c[0], t.x[1], t.y[1], t.c[1], t.x[2], t.y[2], t.c[2]);
    });
    expect_edges_within_allowance(r.gl, r.sw, tris);
    std::vector<std::array<double, 3>> allowance;
    for (const Tri& t : tris) {
        std::array<double, 3> a{};
        for (int c = 0; c < 3; ++c)
            a[size_t(c)] = 3 + 2 * gradient(t, channel(t.c[0], c), channel(t.c[1], c), channel(t.c[2], c));
        allowance.push_back(a);
    }
    const int compared = for_each_pixel_drawn_by_both(r, [&](int cell, uint16_t g, uint16_t s, int x, int y) {
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(channel(g, c) - channel(s, c)), allowance[size_t(cell)][size_t(c)])
                << "channel " << c << " at (" << x << "," << y << ") gl " << std::hex << g << " sw " << s;
    });
    EXPECT_GT(compared, 5000);
}

TEST_F(GlTest, AffineTextureCoordinatesStayWithinTheInterpolationAllowance)
{
    const std::vector<Tri> tris = grid_triangles(37);
    const BothResults r = run_both(triangle_background(), [&] {
        gr_set_color_modulation(128, 128, 128, 1);
        for (const Tri& t : tris)
            gr_draw_textured_triangle(t.x[0], t.y[0], t.u[0], t.v[0], t.x[1], t.y[1], t.u[1], t.v[1], t.x[2],
                                      t.y[2], t.u[2], t.v[2], 0, 0, kPage15);
    });
    expect_edges_within_allowance(r.gl, r.sw, tris);
    const int compared = for_each_pixel_drawn_by_both(r, [&](int cell, uint16_t g, uint16_t s, int x, int y) {
        const Tri& t = tris[size_t(cell)];
        EXPECT_LE(std::abs((g & 0x7F) - (s & 0x7F)), 3 + 2 * gradient(t, t.u[0], t.u[1], t.u[2]))
            << "u at (" << x << "," << y << ")";
        EXPECT_LE(std::abs(((g >> 7) & 0x7F) - ((s >> 7) & 0x7F)), 3 + 2 * gradient(t, t.v[0], t.v[1], t.v[2]))
            << "v at (" << x << "," << y << ")";
    });
    EXPECT_GT(compared, 5000);
}

// ---- Textured colour classes -----------------------------------------------------------------

TEST_F(GlTest, ModulatedTexelsStayWithinTheModulationAllowance)
{
    struct Mod {
        int r, g, b;
    };
    const Mod mods[] = {{128, 128, 128}, {64, 200, 255}, {255, 0, 96}, {135, 143, 33}};
    const BothResults r = run_both(textured_vram(false), [&] {
        for (int i = 0; i < 4; ++i) {
            gr_set_color_modulation(mods[i].r, mods[i].g, mods[i].b, 0);
            gr_draw_textured_rect(i * 70, 0, 64, 64, 0, 0, kClut4X, kClut4Y, kPage4);
            gr_draw_textured_rect(i * 70, 70, 64, 64, 0, 0, 0, 0, kPage15);
        }
    });
    int changed = 0;
    for (int i = 0; i < 4; ++i) {
        const int m[3] = {mods[i].r, mods[i].g, mods[i].b};
        for (int y = 0; y < 134; ++y)
            for (int x = i * 70; x < i * 70 + 64; ++x) {
                const size_t at = size_t(y) * kW + size_t(x);
                if (y >= 64 && y < 70)
                    continue;
                const uint16_t g = r.gl[at], s = r.sw[at];
                ASSERT_EQ(g & 0x8000, s & 0x8000) << "(" << x << "," << y << ")";
                changed += g != s;
                // The card gives t x m / 124 (texel over 31, times 2m / 255, back to 5 of the
                // target's 8 bits), the software form t x (m >> 3) / 16: for a texel channel
                // of at most 31 they part by up to 31 (m AND 7) / 124 + (m >> 3) / 16, plus
                // one step of rounding.
                for (int c = 0; c < 3; ++c) {
                    const double allowance = 1 + 31.0 * (m[c] & 7) / 124.0 + (m[c] >> 3) / 16.0;
                    ASSERT_LE(std::abs(channel(g, c) - channel(s, c)), allowance)
                        << "channel " << c << " modulation " << m[c] << " at (" << x << "," << y << ")";
                }
            }
    }
    EXPECT_GT(changed, 0) << "the two modulations agree everywhere: the class would not be needed";
}

TEST_F(GlTest, TexelMaskBitsAreKeptOnTheCardAndDroppedBySoftware)
{
    const BothResults r = run_both(textured_vram(true), [] {
        gr_set_color_modulation(128, 128, 128, 1);
        gr_draw_textured_rect(0, 0, 64, 64, 0, 0, 0, 0, kPage15);
        gr_draw_textured_rect(70, 0, 64, 64, 0, 0, kClut8X, kClut8Y, kPage8);
    });
    const std::vector<uint16_t> tex = textured_vram(true);
    int with_bit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 134; ++x) {
            if (x >= 64 && x < 70)
                continue;
            const size_t at = size_t(y) * kW + size_t(x);
            const uint16_t g = r.gl[at], s = r.sw[at];
            ASSERT_EQ(g & 0x7FFF, s & 0x7FFF) << "(" << x << "," << y << ")";
            uint16_t texel;
            if (x < 64) {
                texel = tex[size_t(256 + y) * kW + 768 + size_t(x)];
            } else {
                const int u = x - 70;
                const uint16_t word = tex[size_t(y) * kW + 640 + size_t(u / 2)];
                texel = tex[size_t(kClut8Y) * kW + kClut8X + ((word >> ((u & 1) * 8)) & 255)];
            }
            if (texel == 0)
                continue;  // transparent: both left the noise
            EXPECT_EQ(g & 0x8000, texel & 0x8000) << "GL at (" << x << "," << y << ")";
            EXPECT_EQ(s & 0x8000, 0) << "software at (" << x << "," << y << ")";
            with_bit += (texel & 0x8000) != 0;
        }
    EXPECT_GT(with_bit, 100);
}

TEST_F(GlTest, TexturedSemiTransparencyStaysWithinOneStep)
{
    const std::vector<uint16_t> tex = textured_vram(true);
    const BothResults r = run_both(tex, [] {
        gr_set_color_modulation(128, 128, 128, 1);
        for (int mode = 0; mode < 4; ++mode) {
            gr_set_semi_transparency(1, mode);
            gr_draw_textured_rect(mode * 70, 0, 64, 64, 0, 0, 0, 0, kPage15);
            gr_set_mask_bits(0, 1);  // the two-pass form of every mode
            gr_draw_textured_rect(mode * 70, 70, 64, 64, 0, 0, kClut4X, kClut4Y, kPage4);
            gr_set_mask_bits(0, 0);
        }
    });
    int blended = 0;
    for (int y = 0; y < 134; ++y)
        for (int x = 0; x < 274; ++x) {
            const size_t at = size_t(y) * kW + size_t(x);
            const uint16_t g = r.gl[at], s = r.sw[at];
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(channel(g, c) - channel(s, c)), 1) << "(" << x << "," << y << ")";
            blended += (g & 0x7FFF) != (tex[at] & 0x7FFF) && (g & 0x8000);
        }
    EXPECT_GT(blended, 1000);
}

// ---- Lines ------------------------------------------------------------------------------------

TEST_F(GlTest, LinesStayWithinOnePixelOfBresenhamAndLeaveOutTheLastPoint)
{
    struct Line {
        int x0, y0, x1, y1;
    };
    std::vector<Line> lines;
    uint32_t s = 5;
    for (int cell = 0; cell < kCells; ++cell) {
        const int cx = (cell % 10) * 64, cy = (cell / 10) * 64;
        Line l{cx + 2 + int(next(s) % 60), cy + 2 + int(next(s) % 60), cx + 2 + int(next(s) % 60),
               cy + 2 + int(next(s) % 60)};
        if (cell % 9 == 0)
            l.x1 = l.x0;  // vertical
        if (cell % 9 == 1)
            l.y1 = l.y0;  // horizontal
        if (l.x0 == l.x1 && l.y0 == l.y1)
            ++l.x1;
        lines.push_back(l);
    }
    const BothResults r = run_both(triangle_background(), [&] {
        for (size_t i = 0; i < lines.size(); ++i)
            gr_draw_line(lines[i].x0, lines[i].y0, lines[i].x1, lines[i].y1, uint16_t(0x1234 + i));
    });
    for (int cell = 0; cell < kCells; ++cell) {
        const int cx = (cell % 10) * 64, cy = (cell / 10) * 64;
        std::vector<std::pair<int, int>> pts[2];
        for (int y = cy; y < cy + 64; ++y)
            for (int x = cx; x < cx + 64; ++x)
                for (int b = 0; b < 2; ++b) {
                    const uint16_t w = (b ? r.sw : r.gl)[size_t(y) * kW + size_t(x)];
                    if (w == kBackground)
                        continue;
                    ASSERT_EQ(w, uint16_t(0x1234 + cell));
                    pts[b].push_back({x, y});
                }
        const Line& l = lines[size_t(cell)];
        EXPECT_EQ(pts[1].size(), size_t(std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0)) + 1));
        EXPECT_EQ(pts[0].size() + 1, pts[1].size()) << "cell " << cell;
        for (int b = 0; b < 2; ++b)
            for (const auto& p : pts[b]) {
                int best = 1 << 20;
                for (const auto& q : pts[1 - b])
                    best = std::min(best, std::max(std::abs(p.first - q.first), std::abs(p.second - q.second)));
                EXPECT_LE(best, 1) << (b ? "software" : "GL") << " point (" << p.first << "," << p.second << ")";
            }
    }
}

// ---- Copies -----------------------------------------------------------------------------------

// The card copies as if from a snapshot of the source; the software form copies row after
// row and reads rows it has already written.
TEST_F(GlTest, OverlappingCopiesFollowEachBackEndsOwnOrder)
{
    const std::vector<uint16_t> initial = noise_vram(3);
    const BothResults r = run_both(initial, [] { gr_copy_rect(10, 10, 20, 15, 100, 100); });
    std::vector<uint16_t> snapshot = initial, row_order = initial;
    for (int n = 0; n < 100; ++n)
        for (int k = 0; k < 100; ++k) {
            snapshot[size_t(15 + n) * kW + 20 + size_t(k)] = initial[size_t(10 + n) * kW + 10 + size_t(k)];
            row_order[size_t(15 + n) * kW + 20 + size_t(k)] = row_order[size_t(10 + n) * kW + 10 + size_t(k)];
        }
    EXPECT_TRUE(r.gl == snapshot) << first_differences(r.gl, snapshot);
    EXPECT_TRUE(r.sw == row_order) << first_differences(r.sw, row_order);
    EXPECT_FALSE(snapshot == row_order);
}

TEST_F(GlTest, CopiesAcrossTheEdgeStopOnTheCardAndWrapInSoftware)
{
    const std::vector<uint16_t> initial = noise_vram(4);
    const BothResults r = run_both(initial, [] { gr_copy_rect(1000, 500, 100, 100, 48, 20); });
    std::vector<uint16_t> cut = initial, wrapped = initial;
    for (int n = 0; n < 20; ++n)
        for (int k = 0; k < 48; ++k) {
            const uint16_t src = initial[size_t((500 + n) & 511) * kW + size_t((1000 + k) & 1023)];
            wrapped[size_t(100 + n) * kW + 100 + size_t(k)] = src;
            if (k < 24 && n < 12)
                cut[size_t(100 + n) * kW + 100 + size_t(k)] = src;
        }
    EXPECT_TRUE(r.gl == cut) << first_differences(r.gl, cut);
    EXPECT_TRUE(r.sw == wrapped) << first_differences(r.sw, wrapped);
}

} // namespace
