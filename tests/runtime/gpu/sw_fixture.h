// A fresh VRAM and a reset software renderer for every test, with helpers to read
// pixels back in the guest's terms.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_internal.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/gpu/ws_render_services.h"
#include "tests/runtime/gpu/fixed_rng.h"
#include "tests/runtime/gpu/render_doubles.h"

// A parameterised case's test name: the letters and digits of its param's name.
template <class Case>
std::string case_name_of(const ::testing::TestParamInfo<Case>& info)
{
    std::string out;
    for (const char* p = info.param.name; *p; ++p)
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
            out += *p;
    return out;
}

// 15-bit colour from 5-bit channels.
constexpr uint16_t rgb15(int r, int g, int b)
{
    return uint16_t((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}

class SwFixture : public ::testing::Test {
protected:
    std::vector<uint16_t> vram = std::vector<uint16_t>(1024 * 512, 0);

    void SetUp() override
    {
        render_doubles::reset();
        gr_set_backend(GR_KIND_SOFTWARE);
        gr_init(vram.data());
        gr_set_scale(1);
        sw_wide_configure(0, 0);
        sw::g_state.uv_lim[0] = sw::g_state.uv_lim[1] = 0;
        sw::g_state.uv_lim[2] = sw::g_state.uv_lim[3] = 255;
        sw::g_state.precise_valid = 0;
        sw::g_state.perspective_valid = 0;
        sw::g_state.perspective_triangles = 0;
        gpu_vram_dirty_set_tracking(0);
    }

    void TearDown() override
    {
        gr_set_scale(1);
        sw_wide_configure(0, 0);
        gpu_vram_dirty_set_tracking(0);
    }

    uint16_t& px(int x, int y) { return vram[size_t(y & 511) * 1024 + size_t(x & 1023)]; }

    // The high-resolution buffer's pixel (valid while the scale is above 1).
    static uint16_t hr(int x, int y) { return sw::g_state.hr[size_t(y) * size_t(sw::g_state.hr_w) + size_t(x)]; }

    // Rows y0..y1-1 of columns x0..x1-1 as text: '#' where the pixel is non-zero.
    std::string coverage(int x0, int y0, int x1, int y1)
    {
        std::string out;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                out += px(x, y) ? '#' : '.';
            out += '\n';
        }
        return out;
    }

    // Writes a w x h block of pixels into VRAM through the upload path.
    static void upload(int x, int y, int w, int h, const std::vector<uint16_t>& pixels)
    {
        gr_vram_transfer_in(x, y, w, h, pixels.data());
    }
};
