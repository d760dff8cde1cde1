// Whole frames at packet level: GP0 packet streams go through the GPU into the real
// software renderer, and the displayed picture is read back through the GPU's display
// readers. Each frame's VRAM and picture are kept as golden CRC-32 values (checked by eye
// as PNG pictures when they were made); the pictures are written to the build's
// gpu frames folder on every run.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_internal.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "tests/runtime/gpu/fixed_rng.h"
#include "tests/runtime/gpu/gpu_test_support.h"

using namespace gpu_test;

namespace {

constexpr uint32_t gp1(uint32_t command, uint32_t parameter = 0)
{
    return command << 24 | parameter;
}

using Packets = std::vector<uint32_t>;

void add(Packets& p, std::initializer_list<uint32_t> words)
{
    p.insert(p.end(), words);
}

// A CPU-to-VRAM upload of w x h pixels made by pixel(x, y).
void upload(Packets& p, int x, int y, int w, int h, const std::function<uint16_t(int, int)>& pixel)
{
    add(p, {cmd(0xA0), V(x, y), uint32_t(h) << 16 | uint32_t(w)});
    std::vector<uint16_t> px;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            px.push_back(pixel(i, j));
    if (px.size() & 1)
        px.push_back(0);
    for (size_t i = 0; i < px.size(); i += 2)
        p.push_back(uint32_t(px[i]) | uint32_t(px[i + 1]) << 16);
}

constexpr uint16_t c15(int r, int g, int b)
{
    return uint16_t((r & 31) | (g & 31) << 5 | (b & 31) << 10);
}

// The display set up for a 320 x 240 NTSC picture at VRAM (0, 0), and a full-screen
// drawing area.
void display_320x240(Packets& p)
{
    gpu_write_gp1(gp1(0x00));
    gpu_write_gp1(gp1(0x08, 1));
    gpu_write_gp1(gp1(0x06, 608 | 3168 << 12));
    gpu_write_gp1(gp1(0x07, 16 | 256 << 10));
    gpu_write_gp1(gp1(0x05, 0));
    gpu_write_gp1(gp1(0x03, 0));
    add(p, {cmd(0xE1, 0), cmd(0xE2, 0), cmd(0xE3, 0), cmd(0xE4, 319 | 239 << 10), cmd(0xE5, 0), cmd(0xE6, 0)});
}

Packets primitives_frame()
{
    Packets p;
    display_320x240(p);
    add(p, {cmd(0x02, rgb(24, 24, 64)), V(0, 0), V(320, 240)});
    // A large Gouraud triangle and a Gouraud quad.
    add(p, {cmd(0x30, rgb(255, 0, 0)), V(10, 10), rgb(0, 255, 0), V(150, 20), rgb(0, 0, 255), V(40, 120)});
    add(p, {cmd(0x38, rgb(255, 255, 0)), V(170, 10), rgb(0, 255, 255), V(310, 10), rgb(255, 0, 255), V(170, 80),
            rgb(255, 255, 255), V(310, 80)});
    // A white stripe with the four blend modes drawn over it as semi-transparent quads.
    add(p, {cmd(0x60, rgb(255, 255, 255)), V(160, 95), 0x001E00A0});
    for (uint32_t mode = 0; mode < 4; ++mode) {
        const int x = 160 + int(mode) * 40;
        add(p, {cmd(0xE1, mode << 5), cmd(0x2A, rgb(255, 64, 0)), V(x, 90), V(x + 32, 90), V(x, 130),
                V(x + 32, 130)});
    }
    add(p, {cmd(0xE1, 0)});
    // A flat diamond quad and a flat triangle that the drawing offset moves.
    add(p, {cmd(0x28, rgb(0, 200, 100)), V(80, 130), V(120, 170), V(40, 170), V(80, 210)});
    add(p, {cmd(0xE5, 200 | 150 << 11), cmd(0x20, rgb(200, 200, 0)), V(0, 0), V(40, 10), V(10, 40), cmd(0xE5, 0)});
    // Lines: a mono polyline zig-zag and a shaded polyline.
    add(p, {cmd(0x48, rgb(255, 255, 255)), V(10, 225), V(30, 205), V(50, 225), V(70, 205), V(90, 225), 0x55555555});
    add(p, {cmd(0x58, rgb(255, 0, 0)), V(100, 230), rgb(0, 255, 0), V(150, 190), rgb(0, 0, 255), V(200, 230),
            0x55555555});
    add(p, {cmd(0x40, rgb(255, 128, 0)), V(140, 140), V(300, 180), cmd(0x50, rgb(0, 255, 255)), V(140, 180),
            rgb(255, 0, 255), V(300, 140)});
    // Rectangles of every size.
    for (int i = 0; i < 8; ++i)
        add(p, {cmd(0x68, rgb(255, 255, 255)), V(220 + i * 3, 200)});
    add(p, {cmd(0x70, rgb(255, 0, 0)), V(220, 210), cmd(0x78, rgb(0, 255, 0)), V(232, 210), cmd(0x60, rgb(0, 0, 255)),
            V(252, 210), 0x00140030});
    // The mask bit: a rectangle drawn with it set survives one drawn over it with the check.
    add(p, {cmd(0xE6, 1), cmd(0x60, rgb(255, 255, 255)), V(10, 130), 0x00140014, cmd(0xE6, 2),
            cmd(0x60, rgb(255, 0, 0)), V(5, 135), 0x00140028, cmd(0xE6, 0)});
    return p;
}

// A 64 x 64 4-bit texture at VRAM (640, 0) (page 10) with its palette at (640, 256), and
// a 32 x 32 15-bit texture at (768, 0) (page 12).
void textures(Packets& p)
{
    upload(p, 640, 0, 16, 64, [](int x, int y) {
        uint16_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int u = x * 4 + k;
            const int index = ((u / 8 + y / 8) & 1) ? 1 + (u + y) / 16 % 7 : ((u - 32) * (u - 32) + (y - 32) * (y - 32) < 200 ? 9 : 0);
            v = uint16_t(v | index << (4 * k));
        }
        return v;
    });
    const uint16_t palette[16] = {0,
                                  c15(31, 0, 0),
                                  c15(31, 16, 0),
                                  c15(31, 31, 0),
                                  c15(0, 31, 0),
                                  c15(0, 31, 31),
                                  c15(0, 0, 31),
                                  c15(20, 0, 31),
                                  c15(31, 31, 31),
                                  uint16_t(c15(31, 31, 31) | 0x8000),
                                  0, 0, 0, 0, 0, 0};
    upload(p, 640, 256, 16, 1, [&](int x, int) { return palette[x]; });
    upload(p, 768, 0, 32, 32, [](int x, int y) { return c15(x, y, 31 - x); });
}

Packets textures_frame()
{
    Packets p;
    display_320x240(p);
    add(p, {cmd(0x02, rgb(40, 40, 40)), V(0, 0), V(320, 240)});
    textures(p);
    const uint32_t clut = clut_bits(640, 256);
    const uint32_t page4 = page_bits(10, 0, 0, 0);
    const uint32_t grey = rgb(128, 128, 128);
    // Sprites through textured quads: 1:1, scaled and mirrored.
    add(p, {cmd(0x2C, grey), V(8, 8), UV(0, 0, clut), V(72, 8), UV(64, 0, page4), V(8, 72), UV(0, 64), V(72, 72),
            UV(64, 64)});
    add(p, {cmd(0x2C, grey), V(80, 8), UV(0, 0, clut), V(176, 8), UV(64, 0, page4), V(80, 104), UV(0, 64), V(176, 104),
            UV(64, 64)});
    add(p, {cmd(0x2C, grey), V(184, 8), UV(64, 0, clut), V(248, 8), UV(0, 0, page4), V(184, 72), UV(64, 64),
            V(248, 72), UV(0, 64)});
    // A rotated textured quad (two triangles) and a shaded textured quad.
    add(p, {cmd(0x2C, grey), V(40, 110), UV(0, 0, clut), V(90, 140), UV(63, 0, page4), V(10, 160), UV(0, 63),
            V(60, 190), UV(63, 63)});
    add(p, {cmd(0x3C, rgb(255, 64, 64)), V(100, 112), UV(0, 0, clut), rgb(64, 255, 64), V(164, 112), UV(63, 0, page4),
            rgb(64, 64, 255), V(100, 176), UV(0, 63), rgb(255, 255, 255), V(164, 176), UV(63, 63)});
    // Rectangles from the drawing state's page: variable size with modulation, 16x16, 8x8.
    add(p, {cmd(0xE1, page4), cmd(0x64, rgb(200, 100, 50)), V(172, 112), UV(8, 8, clut), 0x00300030});
    add(p, {cmd(0x7C, grey), V(228, 112), UV(16, 16, clut), cmd(0x74, grey), V(248, 112), UV(0, 0, clut)});
    // Semi-transparent texels (palette entry 9 has the mask bit) in additive mode.
    add(p, {cmd(0xE1, page4 | 1 << 5), cmd(0x66, grey), V(228, 132), UV(16, 16, clut), 0x00300040});
    // A texture window repeating 16 x 16 texels of the page.
    add(p, {cmd(0xE1, page4), cmd(0xE2, 0x1E | 0x1E << 5), cmd(0x64, grey), V(180, 176), UV(0, 0, clut), 0x00300060,
            cmd(0xE2, 0)});
    // The 15-bit texture on a raw textured triangle.
    add(p, {cmd(0x25, grey), V(10, 200), UV(0, 0), V(90, 200), UV(31, 0, page_bits(12, 0, 0, 2)), V(10, 236),
            UV(0, 31)});
    // A VRAM copy of the first sprite below it.
    add(p, {cmd(0x80), V(8, 8), V(100, 184), 0x00380040});
    return p;
}

// A 24-bit picture: each display row is bytes R, G, B in VRAM.
Packets depth24_frame()
{
    Packets p;
    gpu_write_gp1(gp1(0x00));
    gpu_write_gp1(gp1(0x08, 1 | 1 << 4));
    gpu_write_gp1(gp1(0x06, 608 | 3168 << 12));
    gpu_write_gp1(gp1(0x07, 16 | 256 << 10));
    gpu_write_gp1(gp1(0x05, 0));
    gpu_write_gp1(gp1(0x03, 0));
    // 320 pixels of 3 bytes are 480 VRAM words per row.
    upload(p, 0, 0, 480, 240, [](int x, int y) {
        auto byte = [&](int k) {
            const int px = k / 3, ch = k % 3;
            return ch == 0 ? px * 255 / 319 : ch == 1 ? y * 255 / 239 : ((px / 20 + y / 20) & 1) * 200;
        };
        return uint16_t(byte(2 * x) | byte(2 * x + 1) << 8);
    });
    return p;
}

void write_png(const std::string& name, const std::vector<uint32_t>& argb, int w, int h)
{
    const std::filesystem::path dir = DUREZAVOR_GPU_FRAME_DIR;
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        rgba[i * 4 + 0] = uint8_t(argb[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(argb[i]);
        rgba[i * 4 + 3] = 255;
    }
    const std::string path = (dir / (name + ".png")).string();
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4), 0) << path;
}

struct FrameCase {
    const char* name;
    Packets (*make)();
    uint32_t vram_crc;
    uint32_t picture_crc;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class Frames : public GpuFixture, public ::testing::WithParamInterface<FrameCase> {
protected:
    void SetUp() override
    {
        GpuFixture::SetUp();
        g_b = &SW_BACKEND;
        gr_set_scale(1);
        gr_wide_configure(0, 0);
        gpu_init();
    }
};

TEST_P(Frames, MatchTheirGoldenPictures)
{
    const FrameCase& c = GetParam();
    const Packets packets = c.make();
    send(packets);
    ASSERT_EQ(g_gpu.gp0_state, u32(GP0_WAIT_COMMAND));
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    ASSERT_EQ(info.width, 320);
    ASSERT_EQ(info.height, 240);
    std::vector<uint32_t> picture(size_t(info.width) * info.height);
    for (int y = 0; y < info.height; ++y) {
        if (info.depth24)
            gpu_depth24_present_row(&info, y, picture.data() + size_t(y) * info.width, info.width);
        else
            for (int x = 0; x < info.width; ++x)
                picture[size_t(y) * info.width + x] = gpu_display_pixel_argb(&info, x, y);
    }
    write_png(std::string("gpu_") + c.name, picture, info.width, info.height);
    const uint32_t vram_crc = crc32_compute(gpu_get_vram(), kGpuVramBytes);
    const uint32_t picture_crc = crc32_compute(picture.data(), picture.size() * sizeof(uint32_t));
    char actual[64];
    std::snprintf(actual, sizeof actual, "0x%08X, 0x%08X", vram_crc, picture_crc);
    EXPECT_EQ(vram_crc, c.vram_crc) << c.name << ": VRAM changed; now " << actual;
    EXPECT_EQ(picture_crc, c.picture_crc) << c.name << ": picture changed; now " << actual;
}

INSTANTIATE_TEST_SUITE_P(Packets, Frames,
                         ::testing::Values(FrameCase{"primitives", primitives_frame, 0xBEFF0060, 0x94DC028B},
                                           FrameCase{"textures", textures_frame, 0x2ADACFB0, 0xE4452670},
                                           FrameCase{"depth24", depth24_frame, 0xC511BF71, 0x96E0CEDA}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GpuFixture, ReadBackThroughGpureadMatchesWhatWasDrawn)
{
    g_b = &SW_BACKEND;
    gpu_init();
    Packets p;
    display_320x240(p);
    textures(p);
    add(p, {cmd(0x30, rgb(255, 0, 0)), V(0, 0), rgb(0, 255, 0), V(40, 0), rgb(0, 0, 255), V(0, 30)});
    send(p);
    send({cmd(0xC0), V(0, 0), 0x00100010});
    const u16* vram = gpu_get_vram();
    for (int i = 0; i < 128; ++i) {
        const u32 w = gpu_read_gpuread();
        const int a = 2 * i, b = 2 * i + 1;
        ASSERT_EQ(w & 0xFFFF, vram[(a / 16) * 1024 + a % 16]) << "pixel " << a;
        ASSERT_EQ(w >> 16, vram[(b / 16) * 1024 + b % 16]) << "pixel " << b;
    }
    EXPECT_EQ(g_gpu.vram_read_active, 0u);
    EXPECT_NE(vram[1 * 1024 + 1], 0) << "the triangle was drawn";
}

// Textured 8 x 8 and 16 x 16 rectangles go to the software table in one call that sets the
// modulation and the blending itself; a copy of the table is called slot by slot. A stream
// of them with every modulation, raw and blending bit, every blend mode and texture depth,
// and places across the drawing area's edges leaves VRAM and the renderer's state as the copy
// leaves them, at scale 1 and (the passes' draw) 2.
TEST_F(GpuFixture, FixedTilesLeaveWhatTheTableSlotBySlotLeaves)
{
    struct Left {
        std::vector<u16> vram;
        std::vector<int> state;
    };
    const GrBackend slot_by_slot = SW_BACKEND;
    for (int scale : {1, 2}) {
        auto run = [&](const GrBackend* table) {
            SetUp();
            g_b = table;
            gr_set_scale(scale);
            gr_wide_configure(0, 0);
            gpu_init();
            Packets p;
            display_320x240(p);
            textures(p);
            add(p, {cmd(0xE3, 8 | 8 << 10), cmd(0xE4, 300 | 220 << 10)});
            Rng r{0x71E5ull + uint64_t(scale)};
            for (int k = 0; k < 800; ++k) {
                if (r.one_in(6))
                    add(p, {cmd(0xE1, page_bits(r.one_in(2) ? 10 : 12, 0, r.in(0, 3), r.in(0, 2)))});
                if (r.one_in(20))
                    add(p, {cmd(0xE5, uint32_t(r.in(0, 40)) | uint32_t(r.in(0, 40)) << 11)});
                const uint8_t op = uint8_t((r.one_in(2) ? 0x7C : 0x74) | r.in(0, 3));
                const uint32_t colour = r.one_in(4) ? rgb(128, 128, 128) : r.next() & 0xFFFFFF;
                add(p, {cmd(op, colour), V(r.in(-20, 330), r.in(-20, 250)),
                        UV(r.in(0, 48), r.in(0, 48), clut_bits(640, 256))});
            }
            send(p);
            Left out;
            out.vram.assign(gpu_get_vram(), gpu_get_vram() + kGpuVramBytes / 2);
            out.state = {sw::g_state.mod_r,
                         sw::g_state.mod_g,
                         sw::g_state.mod_b,
                         sw::g_state.raw_texture,
                         sw::g_state.semi_trans_enabled,
                         sw::g_state.semi_trans_mode};
            return out;
        };
        const Left direct = run(&SW_BACKEND);
        const Left slots = run(&slot_by_slot);
        size_t differ = 0;
        for (size_t i = 0; i < direct.vram.size(); ++i)
            differ += direct.vram[i] != slots.vram[i];
        EXPECT_EQ(differ, 0u) << "VRAM pixels that differ at scale " << scale;
        EXPECT_EQ(direct.state, slots.state) << "the renderer's state at scale " << scale;
        size_t drawn = 0;
        for (size_t i = 0; i < slots.vram.size(); ++i)
            drawn += (i % 1024) < 320 && (i / 1024) < 240 && slots.vram[i] != 0;
        EXPECT_GT(drawn, 10000u) << "the tiles drew at scale " << scale;
    }
    gr_set_scale(1);
}

} // namespace
