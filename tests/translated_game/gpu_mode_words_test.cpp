// The texture-page, CLUT and draw-mode words in both layouts, the draw-mode packet, the
// state getters, and how often the word builders ask for the GPU type.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kPacket = 0x80100000;

TEST(GpuModeWords, TexturePageWordsInTheLayoutOfTheType)
{
    struct Case {
        u32 type;
        u32 mode, blending, x, y;
        u32 word;
        size_t type_reads;
    } cases[] = {
        {0, 1, 0, 640, 256, 0x009A, 2},   {0, 2, 3, 1023, 511, 0x017F, 2}, {0, 0, 0, 1024, 512, 0x0800, 2},
        {3, 1, 0, 640, 256, 0x009A, 2},   {255, 2, 3, 1023, 511, 0x017F, 2},
        {0, 7, 6, 64, 0, 0x01C1, 2},      // the modes cut to two bits
        {1, 1, 0, 640, 768, 0x026A, 1},   {1, 2, 3, 1023, 511, 0x05AF, 1}, {2, 1, 0, 640, 768, 0x026A, 2},
        {2, 2, 3, 1023, 511, 0x05AF, 2},
    };
    GpuMachine g;
    for (const Case& c : cases) {
        g.set_library_state(c.type);
        g.m.forget_log();
        ASSERT_EQ(g.call(kGpuTexturePage, {c.mode, c.blending, c.x, c.y}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.word) << c.type << " " << c.mode << " " << c.blending << " " << c.x << " " << c.y;
        EXPECT_EQ(g.m.calls_to(kGpuGetType).size(), c.type_reads) << "type 2 is known only at the second read";
    }
}

TEST(GpuModeWords, ClutWords)
{
    struct Case {
        u32 x, y, word;
    } cases[] = {{256, 480, 0x7810}, {1008, 511, 0x7FFF}, {0, 1024, 0}, {8, 0, 0}, {0xFFFFFFF0, 0, 0x3F}};
    GpuMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kGpuClut, {c.x, c.y}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.word) << c.x << " " << c.y;
    }
}

// The draw-mode packet: length 1, the 0xE1 word at +4, its link left as it was.
TEST(GpuModeWords, TheDrawModePacket)
{
    struct Case {
        u32 type, displayed, dither, page, word;
    } cases[] = {
        {0, 1, 1, 0x009A, 0xE100069A}, {0, 0, 0, 0xFFFF, 0xE10009FF}, {3, 5, 0, 0x0000, 0xE1000400},
        {1, 1, 1, 0xFFFF, 0xE1003FFF}, {2, 0, 0, 0xFFFF, 0xE10027FF}, {2, 0, 7, 0x0001, 0xE1000801},
    };
    GpuMachine g;
    for (const Case& c : cases) {
        g.set_library_state(c.type);
        g.put_bytes(kPacket, gpu_packet_bytes({0x1CF490, 7, {0x12345678, 0x9ABCDEF0}}));
        ASSERT_EQ(g.call(kGpuDrawModePacket, {kPacket, c.displayed, c.dither, c.page}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.word) << c.type << " " << std::hex << c.page;
        EXPECT_EQ(gpu_packet_from(g.bytes(kPacket, 12), 2), (GpuPacket{0x1CF490, 1, {c.word, 0x9ABCDEF0}}));
    }
}

TEST(GpuModeWords, TheGettersReadTheirByte)
{
    GpuMachine g;
    g.set_library_state(0xF3, 0x82);
    ASSERT_EQ(g.call(kGpuGetType), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xF3u) << "zero-extended";
    ASSERT_EQ(g.call(kGpuGetDebugLevel), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x82u);
}

// The standard layout's path: the frame, two reads of the type (four instructions each, one
// load), the standard word and the exit's five restores.
TEST(GpuModeWords, TheTexturePageWordCostsItsBlocks)
{
    constexpr Block kEntry{0x800D2F14, 0x800D2F40}, kFirst{0x800D2F40, 0x800D2F4C}, kSecondCall{0x800D2F4C, 0x800D2F54},
        kSecond{0x800D2F54, 0x800D2F60}, kStandard{0x800D2F90, 0x800D2FC0}, kExit{0x800D2FC0, 0x800D2FDC},
        kGetter{0x800D3B44, 0x800D3B54};
    GpuMachine g;
    g.set_library_state(0);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kGpuTexturePage, {1, 0, 640, 256}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({kEntry, kFirst, kSecondCall, kSecond, kStandard, kExit}) +
                              2 * instructions_of({kGetter}) - 5 - 2);
}

} // namespace
