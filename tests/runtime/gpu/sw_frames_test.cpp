// Whole frames drawn through the operations table: each scene's VRAM and displayed picture
// are kept as golden CRC-32 values (checked by eye as PNG pictures when they were made),
// so any change of a single pixel, in any build, shows here. The pictures are written to
// the build's render-frames folder on every run for looking at.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/ws_render_services.h"
#include "tests/runtime/gpu/frame_scenes.h"
#include "tests/runtime/gpu/render_doubles.h"

namespace {

void write_png(const std::string& name, const std::vector<uint32_t>& argb, int w, int h)
{
    const std::filesystem::path dir = DUREZAVOR_RENDER_FRAME_DIR;
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        rgba[i * 4 + 0] = uint8_t(argb[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(argb[i]);
        rgba[i * 4 + 3] = uint8_t(argb[i] >> 24);
    }
    const std::string path = (dir / (name + ".png")).string();
    ASSERT_NE(stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4), 0) << path;
}

struct FrameCase {
    const char* name;
    std::function<scenes::CallStream()> scene;
    int scale;
    int filter;
    bool wide;
    uint32_t vram_crc;    // the whole 1 MiB of VRAM after the frame
    uint32_t picture_crc; // the presented picture (high-resolution or wide where used)
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class Frames : public ::testing::TestWithParam<FrameCase> {
protected:
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512, 0);

    void SetUp() override
    {
        render_doubles::reset();
        gr_set_backend(GR_KIND_SOFTWARE);
        gr_init(vram.data());
    }
    void TearDown() override
    {
        gr_set_scale(1);
        gr_wide_configure(0, 0);
    }
};

TEST_P(Frames, MatchTheirGoldenPictures)
{
    const FrameCase& c = GetParam();
    gr_set_scale(c.scale);
    gr_set_texture_filter(c.filter);
    ASSERT_EQ(gr_scale(), c.scale);
    scenes::upload_textures();
    constexpr int kMargin = 40, kBase = 0;
    if (c.wide) {
        // What the widescreen engine does for a display buffer at x 0 widened by 40 columns.
        gr_wide_configure(scenes::kDisplayW + 2 * kMargin, kMargin);
        gr_wide_set_target(kBase);
    }
    const scenes::CallStream stream = c.scene();
    ASSERT_GT(scenes::replay(stream), 10);

    int w = scenes::kDisplayW * c.scale, h = scenes::kDisplayH * c.scale;
    if (c.wide)
        w = (scenes::kDisplayW + 2 * kMargin) * c.scale;
    std::vector<uint32_t> picture(size_t(w) * h, 0);
    const int written = c.wide ? gr_render_wide_display(picture.data(), w * 4, kBase, 0, scenes::kDisplayH)
                               : gr_render_display_hires(picture.data(), w * 4, 0, 0, scenes::kDisplayW, scenes::kDisplayH);
    ASSERT_EQ(written, w * h);
    write_png(c.name, picture, w, h);

    const uint32_t vram_crc = crc32_compute(vram.data(), vram.size() * sizeof(uint16_t));
    const uint32_t picture_crc = crc32_compute(picture.data(), picture.size() * sizeof(uint32_t));
    char actual[64];
    std::snprintf(actual, sizeof actual, "0x%08X, 0x%08X", vram_crc, picture_crc);
    EXPECT_EQ(vram_crc, c.vram_crc) << c.name << ": VRAM changed; now " << actual;
    EXPECT_EQ(picture_crc, c.picture_crc) << c.name << ": picture changed; now " << actual;
}

// Scale 1 pictures are the displayed VRAM area itself; the others come from the
// high-resolution buffer or the wide surface. The VRAM CRC is the same at every scale
// and with the wide pass on: only the extra copies change. (Filtering changes VRAM too.)
INSTANTIATE_TEST_SUITE_P(
    Scenes, Frames,
    ::testing::Values(
        FrameCase{"primitives", scenes::primitives_scene, 1, 0, false, 0xFD05B061, 0x057D5EB0},
        FrameCase{"primitives_x2", scenes::primitives_scene, 2, 0, false, 0xFD05B061, 0x6E2E5F74},
        FrameCase{"textures", scenes::textures_scene, 1, 0, false, 0xCC2D73E0, 0x2B827235},
        FrameCase{"textures_x2", scenes::textures_scene, 2, 0, false, 0xCC2D73E0, 0x2B812C1B},
        FrameCase{"textures_x4", scenes::textures_scene, 4, 0, false, 0xCC2D73E0, 0x71548774},
        FrameCase{"textures_filtered_x2", scenes::textures_scene, 2, 1, false, 0x35F2CAB0, 0xFB4E3B28},
        FrameCase{"game", [] { return scenes::game_frame(30); }, 1, 0, false, 0x69281E22, 0xA92378B5},
        FrameCase{"game_x2", [] { return scenes::game_frame(30); }, 2, 0, false, 0x69281E22, 0x229C674E},
        FrameCase{"game_wide", [] { return scenes::game_frame(30); }, 1, 0, true, 0x69281E22, 0x30549F0C},
        FrameCase{"game_wide_x2", [] { return scenes::game_frame(30); }, 2, 0, true, 0x69281E22, 0x751CB7C1}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
