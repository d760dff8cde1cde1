// GP1, GPUSTAT and GPUREAD, the display description, the vertical blank with the host
// frame and its deferral, 24-bit display rows, display pixel reads and the split-screen
// detector.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/gpu/color_lut.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/gpu/gpu_services.h"
#include "tests/runtime/gpu/fixed_rng.h"
#include "tests/runtime/gpu/gpu_test_support.h"

using namespace gpu_test;

namespace {

// Builds one GP1 word, the command number in the top byte and the parameter below it. The
// parameter is not cut, so one wider than 24 bits would change the command.
constexpr uint32_t gp1(uint32_t command, uint32_t parameter = 0)
{
    return command << 24 | parameter;
}
// Both ends are GPU clocks in 12-bit fields, not pixels: the display mode decides how many clocks
// make a pixel.
constexpr uint32_t h_range(uint32_t x1, uint32_t x2)
{
    return gp1(0x06, x1 | x2 << 12);
}
// Both ends are scan lines in 10-bit fields, with the end line excluded: 16 to 256 is 240 lines.
constexpr uint32_t v_range(uint32_t y1, uint32_t y2)
{
    return gp1(0x07, y1 | y2 << 10);
}
// GP1 08 bits.
constexpr uint32_t kHres320 = 1, kHres640 = 3, kVres480 = 1 << 2, kPal = 1 << 3, kDepth24 = 1 << 4,
                   kInterlace = 1 << 5, kHres368 = 1 << 6;

void gp1_all(std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words)
        gpu_write_gp1(w);
}

// One display setup and the description it must give. The table holds words ready to write, so a
// case can also hold ranges no game would use, such as an end before its start.
struct DisplayCase {
    // Also becomes the test's name in the suite, so it must be unique and hold just letters,
    // digits and underscores.
    const char* name;
    uint32_t mode;
    // Complete GP1 06 and GP1 07 words, written as they stand.
    uint32_t h, v;
    // When false, GP1 03 is not sent and the display stays off, as the fixture leaves it.
    bool enable;
    // width, height, frame_height, frame_top, source_top, screen_offset_y, depth24, disabled
    std::vector<int> expected;
};

// GoogleTest finds this by its argument's type and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

// At 8 clocks a pixel this is 320 pixels, at 4 it is 640. At 7 it is 365, and the hres_368 case
// expects 364, the multiple of 4 below.
const uint32_t kStdH = h_range(608, 3168);  // 2560 GPU clocks

const std::vector<DisplayCase> kDisplayCases = {
    {"ntsc_320x240", kHres320, kStdH, v_range(16, 256), true, {320, 240, 240, 0, 0, 0, 0, 0}},
    {"pal_320x288", kHres320 | kPal, kStdH, v_range(20, 308), true, {320, 288, 288, 0, 0, 1, 0, 0}},
    // (start + end - centre) / 2 truncates toward zero: -1 / 2 is 0 and -3 / 2 is -1.
    {"ntsc_odd_negative_sum_truncates_toward_zero", kHres320, kStdH, v_range(16, 255), true,
     {320, 239, 239, 0, 0, 0, 0, 0}},
    {"ntsc_interlaced_doubles_the_truncated_offset", kHres640 | kVres480 | kInterlace, kStdH, v_range(16, 253), true,
     {640, 474, 474, 0, 0, -2, 0, 0}},
    {"ntsc_interlaced_640x480", kHres640 | kVres480 | kInterlace, kStdH, v_range(16, 256), true,
     {640, 480, 480, 0, 0, 0, 0, 0}},
    {"pal_interlaced_is_limited_to_512_rows", kHres640 | kVres480 | kInterlace | kPal, kStdH, v_range(20, 308), true,
     {640, 512, 512, 0, 0, 2, 0, 0}},
    {"depth24_starting_above_the_first_line", kHres320 | kDepth24, kStdH, v_range(10, 250), true,
     {320, 234, 240, 0, 6, -3, 1, 0}},
    {"depth24_starting_below_the_first_line", kHres320 | kDepth24, kStdH, v_range(30, 270), true,
     {320, 226, 240, 14, 0, 7, 1, 0}},
    {"depth24_interlaced", kHres320 | kDepth24 | kVres480 | kInterlace, kStdH, v_range(10, 250), true,
     {320, 468, 480, 0, 12, -6, 1, 0}},
    {"display_disabled", kHres320, kStdH, v_range(16, 256), false, {320, 240, 240, 0, 0, 0, 0, 1}},
    {"empty_vertical_range", kHres320, kStdH, v_range(100, 100), true, {320, 240, 240, 0, 0, 0, 0, 0}},
    {"empty_vertical_range_interlaced", kHres320 | kVres480, kStdH, v_range(100, 50), true,
     {320, 480, 480, 0, 0, 0, 0, 0}},
    {"range_below_the_picture", kHres320, kStdH, v_range(300, 310), true, {320, 0, 0, 0, 0, 0, 0, 0}},
    {"range_below_the_picture_depth24", kHres320 | kDepth24, kStdH, v_range(300, 310), true,
     {320, 0, 240, 0, 0, 0, 1, 0}},
    {"hres_368", kHres368, kStdH, v_range(16, 256), true, {364, 240, 240, 0, 0, 0, 0, 0}},
    {"width_limited_to_640", kHres640, h_range(0, 4000), v_range(16, 256), true, {640, 240, 240, 0, 0, 0, 0, 0}},
    {"no_horizontal_range_gives_the_nominal_width", kHres320, h_range(3000, 100), v_range(16, 256), true,
     {320, 240, 240, 0, 0, 0, 0, 0}},
    {"tiny_horizontal_range_gives_4", kHres320, h_range(100, 101), v_range(16, 256), true,
     {4, 240, 240, 0, 0, 0, 0, 0}},
};

class DisplayInfo : public GpuFixture, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayInfo, MatchesItsCase)
{
    const DisplayCase& c = GetParam();
    // GP1 05 takes x in its low ten bits and y above them, so the display starts at (64, 256). No
    // row of the table changes that, which is why the start is checked apart from the case.
    gp1_all({gp1(0x08, c.mode), c.h, c.v, gp1(0x05, 64 | 256 << 10)});
    if (c.enable)
        gpu_write_gp1(gp1(0x03, 0));
    GpuDisplayInfo d;
    gpu_get_display_info(&d);
    // One comparison of the whole list, in the order given at DisplayCase, so a failure prints all
    // eight values together.
    EXPECT_EQ((std::vector<int>{d.width, d.height, d.frame_height, d.frame_top, d.source_top, d.screen_offset_y,
                                d.depth24, d.disabled}),
              c.expected);
    EXPECT_EQ(d.display_x, 64);
    EXPECT_EQ(d.display_y, 256);
}

INSTANTIATE_TEST_SUITE_P(Gp1, DisplayInfo, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Display : public GpuFixture {};

TEST_F(Display, GpustatReportsTheDisplayModeAndDmaDirection)
{
    gp1_all({gp1(0x08, 0xFF), gp1(0x03, 0)});
    u32 stat = gpu_read_gpustat();
    // The mode's bits do not land in order: bits 0 to 5 go to GPUSTAT 17 to 22, bit 6 goes to 16
    // and bit 7, the reverse flag, to 14.
    EXPECT_EQ((stat >> 16) & 0x7F, 0x7Fu) << "hres2, hres1, vres, video mode, depth, interlace";
    EXPECT_EQ(stat & (1u << 14), 1u << 14) << "reverse flag";
    EXPECT_EQ(stat & (1u << 23), 0u) << "display on";
    for (u32 dir = 0; dir < 4; ++dir) {
        gpu_write_gp1(gp1(0x04, dir));
        stat = gpu_read_gpustat();
        // The request bit follows the direction alone here: direction 2 gives bit 25 set and the
        // value 2 in bits 29 and 30.
        EXPECT_EQ((stat >> 25) & 1, dir != 0 ? 1u : 0u) << "direction " << dir;
        EXPECT_EQ((stat >> 29) & 3, dir);
        EXPECT_EQ(stat & (GPUSTAT_READY_CMD | GPUSTAT_READY_DMA), GPUSTAT_READY_CMD | GPUSTAT_READY_DMA);
    }
    gpu_write_gp1(gp1(0x03, 1));
    EXPECT_NE(gpu_read_gpustat() & (1u << 23), 0u);
}

// GPUSTAT over states of every field at random, their values beyond their widths too: each
// field lands at its bits as the register's layout puts it, shifted and cut to 32 bits.
TEST_F(Display, GpustatPacksEveryFieldAtItsBits)
{
    // The fields are written directly, since values wider than their fields are part of the test.
    GpuState& g = g_gpu;
    Rng r{0x6757A7ull};
    for (int i = 0; i < 400; ++i) {
        // Mostly one-bit and two-bit values, at times any 32-bit value.
        const auto value = [&r](u32 width) { return r.one_in(4) ? r.next() ^ (r.next() << 16) : r.next() & width; };
        g.texpage_x = value(15);
        g.texpage_y = value(1);
        g.semi_transparency = value(3);
        g.texpage_colors = value(3);
        g.dither_enabled = value(1);
        g.draw_to_display = value(1);
        g.texture_disable = value(1);
        // Has no place in the expected word, so a random value here shows that it does not leak
        // into the register.
        g.texture_window_value = r.next();
        g.set_mask_bit = value(1);
        g.check_mask_bit = value(1);
        g.interlace_field = value(1);
        g.reverse_flag = value(1);
        g.hres2 = value(1);
        g.hres1 = value(3);
        g.vres = value(1);
        g.video_mode = value(1);
        g.display_depth = value(1);
        g.vertical_interlace = value(1);
        g.display_disabled = value(1);
        g.irq1_flag = value(1);
        g.dma_direction = value(3);
        g.vram_read_active = value(1);
        g.lcf = value(1);
        // Each read counts as a poll, and the thousandth fakes a vertical blank that flips the
        // line bit. Clearing the count keeps that out of the comparison.
        g.gpustat_poll_count = 0;
        // Just texpage_x and the direction at bits 29 and 30 are masked; bits 25, 27 and 31 test
        // for non-zero. The others spill upward when too wide: a texpage_y of 3 sets bits 4 and 5,
        // the latter shared with semi_transparency. Bits 26 and 28 are constant ones.
        const u32 want = (g.texpage_x & 15) | g.texpage_y << 4 | g.semi_transparency << 5 | g.texpage_colors << 7 |
                         g.dither_enabled << 9 | g.draw_to_display << 10 | g.set_mask_bit << 11 |
                         g.check_mask_bit << 12 | g.interlace_field << 13 | g.reverse_flag << 14 |
                         g.texture_disable << 15 | g.hres2 << 16 | g.hres1 << 17 | g.vres << 19 | g.video_mode << 20 |
                         g.display_depth << 21 | g.vertical_interlace << 22 | g.display_disabled << 23 |
                         g.irq1_flag << 24 | (g.dma_direction != 0 ? 1u << 25 : 0) | 1u << 26 |
                         (g.vram_read_active != 0 ? 1u << 27 : 0) | 1u << 28 | (g.dma_direction & 3) << 29 |
                         (g.lcf != 0 ? 1u << 31 : 0);
        ASSERT_EQ(gpu_read_gpustat(), want) << "state " << i;
    }
}

// GPUSTAT bits 13-24 one change at a time: the reverse flag at bit 14 alone, the field at
// bit 13 only while interlacing (switching interlace off clears it and vertical blanks then
// leave it clear), the interrupt flag at bit 24 until GP1 02 clears it.
TEST_F(Display, GpustatBitsOfTheDisplayStateOneAtATime)
{
    constexpr u32 kField = 1u << 13, kReverse = 1u << 14, kInterlaceOn = 1u << 22, kOff = 1u << 23,
                  kIrq = 1u << 24;
    // The mask keeps bits 13 to 24, so a stray change in the resolution or depth bits fails these
    // checks too.
    const auto bits = [] { return gpu_read_gpustat() & 0x01FFE000u; };
    ASSERT_EQ(bits(), kOff);
    gpu_write_gp1(gp1(0x08, 0x80));
    EXPECT_EQ(bits(), kOff | kReverse);
    // GP1 08 replaces the whole mode, so this write also drops the reverse flag set before it.
    gpu_write_gp1(gp1(0x08, kInterlace));
    EXPECT_EQ(bits(), kOff | kInterlaceOn);
    // The field takes the old line bit at each blank, so it may need one or two blanks to become
    // set, depending on where the line bit starts.
    for (int i = 0; i < 2 && !(bits() & kField); ++i)
        gpu_vblank_tick();
    EXPECT_EQ(bits(), kOff | kInterlaceOn | kField) << "a vertical blank while interlacing sets the field";
    gpu_write_gp1(gp1(0x08, 0));
    EXPECT_EQ(bits(), kOff);
    for (int i = 0; i < 3; ++i) {
        gpu_vblank_tick();
        EXPECT_EQ(bits(), kOff) << "vertical blank " << i << " without interlace";
    }
    g_gpu.irq1_flag = 1;  // no command sets it; a snapshot can
    EXPECT_EQ(bits(), kOff | kIrq);
    gpu_write_gp1(gp1(0x02, 0xFFFFFF));
    EXPECT_EQ(bits(), kOff);
}

TEST_F(Display, TheThousandthGpustatPollFakesAVerticalBlank)
{
    // The test program runs with PSX_POLLHACK_VBLANK=1.
    for (int i = 0; i < 999; ++i)
        gpu_read_gpustat();
    EXPECT_EQ(i_stat & 1, 0u);
    // Taken just before the thousandth read, which must toggle it.
    const u32 lcf = g_gpu.lcf;
    const u32 thousandth = gpu_read_gpustat();
    EXPECT_EQ(i_stat & 1, 1u);
    EXPECT_NE(g_gpu.lcf, lcf);
    ASSERT_EQ(gpu_doubles::event_ring.size(), 1u);
    EXPECT_EQ(gpu_doubles::event_ring[0], (std::vector<long long>{10, 16, 0xFFFFFFFF}));
    // That read answers the line it toggled, as the first of the next count does.
    EXPECT_EQ((thousandth & GPUSTAT_LCF) != 0, g_gpu.lcf != 0);
    EXPECT_EQ(thousandth, gpu_read_gpustat());
    // The count starts again.
    i_stat = 0;
    // The comparison above already made the first read of the new count, so 998 more make 999, one
    // short of the next fake blank.
    for (int i = 0; i < 998; ++i)
        gpu_read_gpustat();
    EXPECT_EQ(i_stat & 1, 0u);
}

TEST_F(Display, InformationRequestsLatchGpuread)
{
    send({cmd(0xE2, 0x12345), cmd(0xE3, 5 | 6 << 10), cmd(0xE4, 300 | 200 << 10), cmd(0xE5, 0x7FF | 0x7FE << 11)});
    // Indices 2 to 5 return the parameters of E2 to E5 as sent: for E5, 0x7FE << 11 is 0x3FF000,
    // and with 0x7FF it is 0x3FF7FF.
    struct {
        u32 index, expected;
    } const cases[] = {{2, 0x12345}, {3, 6 << 10 | 5}, {4, 200 << 10 | 300}, {5, 0x3FF7FF}, {7, 2}, {8, 0}};
    for (const auto& c : cases) {
        gpu_write_gp1(gp1(0x10, c.index));
        EXPECT_EQ(gpu_read_gpuread(), c.expected) << "index " << c.index;
    }
    // Index 7 comes first because index 8 left 0 in the latch. It loads 2 again, and the indices
    // after it must leave that 2 in place.
    for (u32 index : {7u, 0u, 1u, 6u, 9u, 15u}) {
        // Odd indices go out as command 0x1F and even ones as 0x10, so both ends of the command's
        // mirrored range are used.
        gpu_write_gp1(gp1(0x10 + (index & 1) * 0xF, index));
        EXPECT_EQ(gpu_read_gpuread(), 2u) << "index " << index << " keeps the latch";
    }
}

TEST_F(Display, DisplayBufferListKeepsFourDistinctStarts)
{
    // The second 0 is a duplicate and adds nothing, nor does it make the first one newer: 800, the
    // fifth distinct start, pushes out 0. Had the repeat renewed it, 320 would have gone instead.
    for (u32 x : {0u, 320u, 0u, 640u, 700u, 800u})
        gpu_write_gp1(gp1(0x05, x));
    EXPECT_EQ(g_gpu.ws_fb_n, 4u);
    EXPECT_EQ((std::vector<u32>(g_gpu.ws_fb_base, g_gpu.ws_fb_base + 4)), (std::vector<u32>{320, 640, 700, 800}));
}

TEST_F(Display, ResetAndCollectorReset)
{
    gpu_get_vram()[5] = 0x1234;
    // A flat triangle one vertex in, left unfinished. Without the GP1 01 that follows, the next
    // two words would be taken as its missing vertices and no dot would be drawn.
    send({cmd(0x20, 0xFF), V(0, 0)});
    gpu_write_gp1(gp1(0x01));
    send({cmd(0x68, 0xFF), V(3, 3)});
    EXPECT_EQ(rec.drawn().back(), call("draw_flat_rect", {3, 3, 1, 1, 31}));
    // The display is switched on first, so that finding it off afterwards proves the reset did it.
    gp1_all({gp1(0x03, 0), gp1(0x00)});
    EXPECT_EQ(gpu_get_vram()[5], 0x1234) << "GP1 00 keeps VRAM";
    EXPECT_EQ(rec.calls.back(), "init()");
    EXPECT_EQ(g_gpu.display_disabled, 1u);
    EXPECT_EQ(g_gpu.draw_area_right, 0u);
}

TEST_F(Display, UnknownGp1CommandsAreIgnored)
{
    const u32 before = gpu_read_gpustat();
    gp1_all({gp1(0x09, 1), gp1(0x20, 0x123), gp1(0x3F, 0xFFFFFF)});
    EXPECT_EQ(g_gpu.gp1_stray_count, 3u);
    EXPECT_EQ(gpu_read_gpustat(), before);
}

// A whole vertical blank as the interrupt controller fires it: the line, the GPU's part,
// then the listeners (the mods, the card pump, the host frame).
namespace {
// Moves the cycle count to a full frame, so that servicing the events finds the vertical blank
// due. Unlike gpu_vblank_tick, this also reaches the listeners.
void machine_vblank()
{
    interrupts_set_cycles_since_vblank(vblank_cycles);
    interrupts_service_scheduled_events();
}
} // namespace

TEST_F(Display, VerticalBlankRaisesTheInterruptAndRunsTheHostFrame)
{
    // Static because the present callback is a plain function pointer and its lambda can capture
    // nothing. It is zeroed on the next line since it outlives one run of the test.
    static int frames;
    frames = 0;
    psx_set_vblank_present([] { ++frames; });
    gpu_write_gp1(gp1(0x08, kInterlace | kVres480));
    const u32 lcf = g_gpu.lcf;
    machine_vblank();
    EXPECT_EQ(i_stat & 1, 1u);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(gpu_doubles::mod_vblanks, 1);
    EXPECT_EQ(g_gpu.lcf, lcf ^ 1);
    EXPECT_EQ(g_gpu.interlace_field, lcf & 1);
    machine_vblank();
    EXPECT_EQ(g_gpu.interlace_field, (lcf ^ 1) & 1);
    EXPECT_EQ((gpu_read_gpustat() >> 31) & 1, lcf);

    // In a netplay session the present is owed and flushed later, except at the two
    // resume points where the game cannot present.
    gpu_doubles::netplay_active = 1;
    machine_vblank();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(psx_vblank_present_pending(), 1);
    // While a resume point is armed the flush does nothing but keeps the present owed, so the
    // flush after the latches are cleared still delivers it.
    psx_irq_arm_compiled_resume_pc(0x8006CD54);
    psx_vblank_flush_present();
    EXPECT_EQ(frames, 2);
    psx_irq_clear_resume_latches();
    psx_vblank_flush_present();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(psx_vblank_present_pending(), 0);
    machine_vblank();
    // Drops the present owed by the last blank, so the flush finds nothing and the count stays at
    // 3.
    psx_vblank_clear_deferred_present();
    psx_vblank_flush_present();
    EXPECT_EQ(frames, 3);
    // The callback is global and would otherwise still be called by blanks in later tests.
    psx_set_vblank_present(nullptr);
}

TEST_F(Display, Depth24UploadEdgeAndPresentHold)
{
    EXPECT_EQ(gpu_depth24_rgb_limit(0, 50), 50) << "15-bit displays are never limited";
    gp1_all({gp1(0x08, kHres320 | kDepth24), v_range(16, 256)});
    // The size word is height 1 and width 0x100, so 256 pixels arrive as the 128 data words added
    // below.
    std::vector<uint32_t> upload = {cmd(0xA0), V(0, 0), 0x00010100};
    upload.resize(upload.size() + 128, 0);
    send(upload);
    EXPECT_EQ(g_gpu.d24_upload_x1, 256u);
    // The uploaded edge is column 256, or 512 bytes, which holds 170 whole three-byte pixels.
    EXPECT_EQ(gpu_depth24_rgb_limit(0, 1000), 170);
    // The first argument is the VRAM column where the display starts. From column 250, 12 bytes
    // are left, which is 4 pixels; from 300, beyond the edge, the answer is 0 and not negative.
    EXPECT_EQ(gpu_depth24_rgb_limit(250, 1000), 4);
    EXPECT_EQ(gpu_depth24_rgb_limit(300, 5), 0);
    // A changed height forgets the upload edge, since what was uploaded belongs to the old
    // picture.
    gpu_write_gp1(v_range(16, 200));  // a new display height
    EXPECT_EQ(g_gpu.d24_upload_x1, 0u);
    std::vector<int> holds;
    // Three ticks ask for the present to be held and the fourth lets it go, so a picture that gets
    // no upload is not held for ever.
    for (int i = 0; i < 4; ++i)
        holds.push_back(gpu_depth24_present_hold_tick());
    EXPECT_EQ(holds, (std::vector<int>{1, 1, 1, 0}));
    gpu_depth24_upload_span_reset();
    gpu_write_gp1(gp1(0x08, kHres320));
    EXPECT_EQ(gpu_display_is_depth24(), 0);
}

TEST_F(Display, Depth24RowsAndPixels)
{
    // VRAM is 1024 sixteen-bit pixels a row, so the offset to row 10 is taken before the pointer
    // becomes a byte pointer.
    u8* bytes = reinterpret_cast<u8*>(gpu_get_vram() + 10 * 1024);
    const u8 row[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::memcpy(bytes + 200, row, sizeof row);  // display x 100
    GpuDisplayInfo info{};
    info.display_x = 100;
    info.display_y = 10;
    info.depth24 = 1;
    u32 out[3];
    gpu_depth24_present_row(&info, 0, out, 3);
    EXPECT_EQ(out[0], 0xFF112233u);
    EXPECT_EQ(out[1], 0xFF445566u);
    EXPECT_EQ(gpu_display_pixel_argb(&info, 1, 0), 0xFF445566u);
    // Column 1023 starts at byte 2046 of a 2048-byte row, one byte short of a pixel. The reader
    // must give opaque black and not run on into the next row.
    info.display_x = 1023;
    gpu_depth24_present_row(&info, 0, out, 2);
    EXPECT_EQ(out[0], 0xFF000000u) << "no whole pixel fits after column 1023";
    EXPECT_EQ(gpu_display_pixel_argb(&info, 0, 0), 0xFF000000u);
    // Left of a row's first byte is the end of the row above: never read.
    std::memset(bytes - 3, 0x77, 3);
    info.display_x = 0;
    EXPECT_EQ(gpu_display_pixel_argb(&info, -1, 0), 0xFF000000u);
}

TEST_F(Display, PixelReadsGoThroughTheScreenColourTable)
{
    gpu_get_vram()[0] = 0x7FFF;
    // Red with the mask bit set; the bit must not show in the colour.
    gpu_get_vram()[1] = 0x801F;
    GpuDisplayInfo info{};
    EXPECT_EQ(gpu_display_pixel_argb(&info, 0, 0), 0xFFF8F8F8u) << "raw: five bits shifted up";
    EXPECT_EQ(gpu_display_pixel_argb(&info, 1, 0), 0xFFF80000u);
    gpu_set_screen_kind(SCREEN_CRT);
    EXPECT_EQ(gpu_display_pixel_argb(&info, 0, 0), 0xFFF6F6F6u) << "CRT white is (246, 246, 246)";
    // No such screen kind exists, so the setting falls back to 0 and the raw colours return.
    gpu_set_screen_kind(9);
    EXPECT_EQ(g_gpu.screen_kind_cfg, 0u);
    EXPECT_EQ(gpu_display_pixel_argb(&info, 0, 0), 0xFFF8F8F8u);
}

TEST_F(Display, VerticalSplitScreenIsSeenFromBothHalves)
{
    gp1_all({gp1(0x08, kHres320), kStdH, v_range(16, 256), gp1(0x03, 0)});
    // Sets two drawing areas in one frame, columns 0 to 159 and 160 to 319, both 240 lines high.
    // Nothing needs to be drawn: the areas alone are what the detector sees.
    auto draw_halves = [] {
        send({cmd(0xE3, 0), cmd(0xE4, 159 | 239 << 10), cmd(0xE3, 160), cmd(0xE4, 319 | 239 << 10)});
    };
    draw_halves();
    gpu_vblank_tick();
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 1);
    // The two counters give the blanks since each half was last seen. The blank right after the
    // drawing leaves 0, these eight bring both to 8 with the split still reported, and the next
    // one ends it.
    for (int i = 0; i < 8; ++i)
        gpu_vblank_tick();
    int flag, left, right;
    gpu_vertical_split_debug(&flag, &left, &right);
    EXPECT_EQ((std::vector<int>{flag, left, right}), (std::vector<int>{1, 8, 8}));
    gpu_vblank_tick();
    EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 0);
    send({cmd(0xE3, 0), cmd(0xE4, 319 | 239 << 10)});  // full screen
    gpu_vblank_tick();
    gpu_vertical_split_debug(&flag, &left, &right);
    // A full-screen area also starts at column 0 but does not count as the left half, so its
    // counter goes on from 9 to 10 instead of starting again.
    EXPECT_EQ(left, 10);
}

TEST_F(Display, SwitchingTheDisplayOffClearsTheWideMargins)
{
    g_ws.mode = 2;
    g_ws.clear_reveal = 1;
    // The two GP1 05 writes put both starts in the buffer list, and the switch to on is needed
    // because the display begins off. The first switch to off clears once for each start, and the
    // second finds it already off.
    gp1_all({gp1(0x05, 0), gp1(0x05, 320), gp1(0x03, 0), gp1(0x03, 1), gp1(0x03, 1)});
    const std::vector<std::string> expected = {call("wide_clear_margins", {0, 0, 512, 0, 3}),
                                               call("wide_clear_margins", {320, 0, 512, 0, 3})};
    EXPECT_EQ(rec.drawn(), expected) << "only the switch from on to off clears";
}

} // namespace
