// A frame drawn through the GPU library by a mipsel-built guest driver (guest/gpu_frame.c,
// interpreted, calling the translated routines by address): the library reset, a VRAM fill,
// the drawing and display environments of the second frame buffer, an ordering table cleared
// and filled with rectangles, the debug font with a text stream printing a formatted text,
// the table and the stream sent through the command queue by DMA, and the wait for the GPU.
// VRAM, as the software renderer drew it, against the tests' own picture of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/code_pages.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/gpu_oracle.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kGp = 28;

struct Tile {
    u8 r, g, b;
    i16 x, y, w, h;  // an 8 x 8 tile for the last one
    u32 entry;
};

// The frame's numbers, laid out as `struct frame_numbers` of the driver.
struct Frame {
    VramRect fill{0, 0, 320, 480};
    u8 fill_colour[3] = {0x08, 0x18, 0x28};
    VramRect buffer{0, 240, 320, 240};
    u8 background[3] = {0x10, 0x20, 0x40};
    Tile tiles[3] = {{0xF8, 0x00, 0x00, 16, 16, 64, 32, 2},
                     {0x00, 0xF8, 0x00, 60, 40, 48, 48, 5},   // over the first, drawn after it
                     {0x00, 0x00, 0xF8, 316, 236, 8, 8, 1}};  // over the clip area's corner
    VramRect stream{32, 160, 256, 64};
    u32 value = 1234, hex = 0x2A;
};

std::string frame_bytes(const Frame& f)
{
    std::string out = vram_rect_bytes(f.fill);
    out += std::string(reinterpret_cast<const char*>(f.fill_colour), 3) + '\0';
    out += vram_rect_bytes(f.buffer);
    out += std::string(reinterpret_cast<const char*>(f.background), 3) + '\0';
    for (const Tile& t : f.tiles)
        out += le32(0) + std::string{static_cast<char>(t.r), static_cast<char>(t.g), static_cast<char>(t.b), 0} +
               vram_rect_bytes({t.x, t.y, t.w, t.h});
    for (const Tile& t : f.tiles)
        out += le32(t.entry);
    return out + vram_rect_bytes(f.stream) + le32(f.value) + le32(f.hex);
}

// The frame as the library should leave VRAM, worked out from the frame's numbers.
gpu::Picture expected_picture(const Frame& f, const std::string& text)
{
    gpu::Picture p;
    p.fill(f.fill.x, f.fill.y, f.fill.w, f.fill.h, gpu::rgb15(f.fill_colour[0], f.fill_colour[1], f.fill_colour[2]));
    const gpu::Area area{f.buffer.x, f.buffer.y, f.buffer.x + f.buffer.w - 1, f.buffer.y + f.buffer.h - 1, f.buffer.x,
                         f.buffer.y};
    const u16 background = gpu::rgb15(f.background[0], f.background[1], f.background[2]);
    p.fill(f.buffer.x, f.buffer.y, f.buffer.w, f.buffer.h, background);
    p.font(320, 256);
    // The table's entries in order; each rectangle alone in its entry.
    for (u32 entry = 0; entry < 8; ++entry)
        for (const Tile& t : f.tiles)
            if (t.entry == entry)
                p.rectangle(area, t.x, t.y, t.w, t.h, gpu::rgb15(t.r, t.g, t.b));
    // The text: 8 x 8 cells from the stream's corner, a line feed starting the next line.
    i32 x = f.stream.x, y = f.stream.y;
    for (char c : text) {
        if (c == '\n') {
            x = f.stream.x;
            y += 8;
            continue;
        }
        const int cell = gpu::cell_of(c);
        if (cell >= 0)
            p.glyph(area, x, y, static_cast<u32>(cell % 16) * 8, static_cast<u32>(cell / 16) * 8);
        x += 8;
    }
    return p;
}

TEST(GpuFrame, AFrameDrawnThroughTheLibraryByAGuestDriver)
{
    GpuMachine g;
    GuestProgram program = load_guest_program("gpu_frame");
    ASSERT_LE(program.text + program.size, kTextStart) << "the driver lies below the game's text";
    dirty_ram_mark_executable_range(program.text & kRamMask, program.size);

    const u32 routines[] = {kGpuReset,        kGpuSetDebugLevel,  kGpuFillRect,       kGpuDrawEnvDefaults,
                            kGpuPutDrawEnv,   kGpuDispEnvDefaults, kGpuPutDispEnv,    kGpuDisplayEnable,
                            kGpuClearTable,   kGpuSetRectangle,   kGpuSetRectangle8,  kGpuLinkPacket,
                            kGpuFontLoad,     kGpuStreamOpen,     kGpuStreamSelect,   kGpuPrint,
                            kGpuStreamFlush,  kGpuDrawChain,      kGpuSyncFront};
    for (u32 i = 0; i < std::size(routines); ++i)
        g.put_word(program.symbol("gpu") + 4 * i, routines[i]);
    const Frame frame;
    g.put_bytes(program.symbol("frame"), frame_bytes(frame));
    g.r[kGp] = program.gp;

    ASSERT_EQ(g.call(program.symbol("run_frame"), {}, {}, 120), End::Returned);

    const std::string text = "score 1234\nlives 02A";
    const u32 report = program.symbol("report");
    EXPECT_EQ(g.word(report + 0), 3u) << "the GPU type";
    EXPECT_EQ(g.word(report + 4), program.symbol("table") + 28) << "the table's last entry";
    EXPECT_EQ(g.word(report + 8), 0u) << "the stream's number";
    EXPECT_EQ(g.word(report + 12), text.size()) << "the characters printed";
    EXPECT_LE(g.word(report + 20), 1u) << "run at once, or waiting behind the font's transfer";
    EXPECT_EQ(g.word(report + 16), kTextStreamTable + kStreamDrawMode) << "the flushed chain";
    EXPECT_EQ(g.word(report + 24), 0u) << "the synchronisation's wait";

    // The requests went to the GPU by DMA channel 2's linked lists.
    u32 list_starts = 0;
    for (const biostest::DeviceWrite& w : g.dma_writes())
        list_starts += (w.address & 0x1FFFFFFF) == 0x1F8010A8 && w.value == kDmaListFromRam ? 1 : 0;
    EXPECT_GE(list_starts, 4u) << "the fill, the drawing environment, the table and the text";
    // The display shows the second buffer.
    const std::vector<u32> gp1 = g.gp1_words();
    EXPECT_NE(std::find(gp1.begin(), gp1.end(), 0x0503C000u), gp1.end());
    EXPECT_NE(std::find(gp1.begin(), gp1.end(), 0x03000000u), gp1.end());

    const gpu::Picture picture = expected_picture(frame, text);
    u32 wrong = 0;
    std::string first;
    for (u32 y = 0; y < gpu::kVramHeight; ++y)
        for (u32 x = 0; x < gpu::kVramWidth; ++x)
            if (gpu_vram_peek(x, y) != picture.at(x, y) && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(gpu_vram_peek(x, y)) +
                        " instead of " + std::to_string(picture.at(x, y));
    EXPECT_EQ(wrong, 0u) << "first at " << first;
    // A few places the picture says by name: a glyph's texel, the overlap, the corner tile.
    EXPECT_EQ(gpu_vram_peek(70, 240 + 45), gpu::rgb15(0, 0xF8, 0)) << "the second rectangle over the first";
    EXPECT_EQ(gpu_vram_peek(319, 479), gpu::rgb15(0, 0, 0xF8)) << "the tile clipped at the area's corner";
    EXPECT_EQ(gpu_vram_peek(320, 479), 0u);
    EXPECT_EQ(gpu_vram_peek(5, 100), gpu::rgb15(0x08, 0x18, 0x28)) << "the fill outside the drawing buffer";
}

} // namespace
