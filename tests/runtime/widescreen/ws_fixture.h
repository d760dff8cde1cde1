// The fixture of the widescreen engine's tests: the real engine at its start-up state, the
// real GPU showing a 320 x 240 display, and a fresh frame number far from every stamp an
// earlier test left, so that no evidence carries over.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "tests/runtime/widescreen/ws_test_support.h"

namespace ws_test {

// GP1 words.
constexpr u32 gp1(u32 command, u32 value)
{
    return command << 24 | value;
}
constexpr u32 kHresBits[] = {0, 1, 2, 3};  // 256, 320, 512, 640
constexpr u32 kHres368 = 1u << 6;
constexpr u32 kDepth24 = 1u << 4;
// The horizontal display range of an NTSC picture: 2560 clocks.
constexpr u32 kRangeX1 = 0x260, kRangeX2 = 0xC60;

class WsEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_engine();
        // The GPU's command ring lives outside the record and is kept for the process.
        g_gpu = gpu_power_on_state();
        show_display(1, 0);
        s_frame_count += 100000;
    }
    void TearDown() override { reset_engine(); }

    // hres: the GP1 08h resolution bits (kHresBits, kHres368); extra: further mode bits.
    static void show_display(u32 hres, u32 extra, u32 display_x = 0)
    {
        gpu_write_gp1(gp1(0x06, kRangeX1 | kRangeX2 << 12));
        gpu_write_gp1(gp1(0x08, hres | extra));
        gpu_write_gp1(gp1(0x05, display_x));
        gpu_write_gp1(gp1(0x03, 0));  // display on
    }

    // A freshly reset GPU (VRAM, renderer, drawing state) showing 320 x 240, and 16:9 in the
    // given mode on frames that all count as gameplay.
    static void widened_16_9(int mode)
    {
        gpu_init();
        show_display(1, 0);
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, mode);
    }

    static void next_frames(u32 n) { s_frame_count += n; }
    static u32 now() { return u32(s_frame_count); }

    // Guest memory written directly (RAM or scratchpad), without the bus.
    static void poke_half(u32 address, u16 value)
    {
        std::memcpy(bytes_at(address), &value, 2);
    }
    static void poke_word(u32 address, u32 value)
    {
        std::memcpy(bytes_at(address), &value, 4);
    }
    static void poke_byte(u32 address, u8 value) { *bytes_at(address) = value; }

private:
    static u8* bytes_at(u32 address)
    {
        const u32 p = address & kPhysMask;
        if (p >= kScratchpadBase)
            return memory_get_scratchpad_ptr() + (p - kScratchpadBase);
        return memory_get_ram_ptr() + (p & kRamMask);
    }
};

} // namespace ws_test
