// The dumps of GPU settings, printed with the tests' formats: through the BIOS print on the
// translated kernel before any stream is selected, into the selected stream afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kRecord = 0x80100000;

TEST(GpuDumps, TexturePageAndClutLines)
{
    struct Case {
        u32 type;
        u32 routine, word;
        const char* line;
    } cases[] = {
        {0, kGpuDumpTexturePage, 0x0015, "tp 0 0 320 256\n"},
        {1, kGpuDumpTexturePage, 0x0025, "tp 0 0 320 256\n"},
        {2, kGpuDumpTexturePage, 0x0025, "tp 0 0 320 256\n"},
        {3, kGpuDumpTexturePage, 0x01FF, "tp 3 3 960 256\n"},
        {0, kGpuDumpTexturePage, 0xF80A, "tp 0 0 640 512\n"},
        {1, kGpuDumpTexturePage, 0x07FF, "tp 3 3 1984 768\n"},
        {0, kGpuDumpClut, 0x6014, "clut 320 384\n"},
        {0, kGpuDumpClut, 0xFFFF7FFF, "clut 1008 511\n"},
    };
    GpuMachine g;
    for (const Case& c : cases) {
        g.set_library_state(c.type);
        g.forget_printed();
        ASSERT_EQ(g.call(c.routine, {c.word}), End::Returned);
        EXPECT_EQ(g.printed(), c.line) << c.type << " " << std::hex << c.word;
    }
}

// The CLUT dump's one way, with the print routine's word pointed at a recording double (which
// costs nothing): its two blocks less its loads (the print word, the return address), and
// the one call with the format and the table's position.
TEST(GpuDumps, TheClutDumpCostsItsBlocks)
{
    constexpr u32 kPrintDouble = 0x80060000;
    GpuMachine g;
    g.set_library_state(0);
    g.put_word(kGpuDebugPrint, kPrintDouble);
    g.record_calls(kPrintDouble);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kGpuDumpClut, {0x6014}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{0x800D30C4, 0x800D30F8}, {0x800D30F8, 0x800D3104}}) - 2);
    ASSERT_EQ(g.calls_of(kPrintDouble).size(), 2u);
    const GameMachine::GuestCall& call = g.calls_of(kPrintDouble).back();
    EXPECT_EQ(call.a[0], kDumpClutFormat);
    EXPECT_EQ(call.a[1], 320u);
    EXPECT_EQ(call.a[2], 384u);
    EXPECT_EQ(call.ra, 0x800D30F8u);
}

TEST(GpuDumps, EnvironmentsLineByLine)
{
    GpuMachine g;
    g.set_library_state(0);
    DrawEnv d;
    d.clip = {-1, 240, 320, 240};
    d.offset_x = 8, d.offset_y = -16;
    d.window = {64, 32, 32, 16};
    d.page = 0x0015;
    d.dither = 1, d.displayed_area = 2, d.background = 1;
    g.put_bytes(kRecord, draw_env_bytes(d));
    ASSERT_EQ(g.call(kGpuDumpDrawEnv, {kRecord}), End::Returned);
    EXPECT_EQ(g.printed(), "clip -1 240 320 240\nofs 8 -16\ntw 64 32 32 16\ndtd 1\ndfe 2\ntp 0 0 320 256\n");
    g.forget_printed();
    g.put_bytes(kRecord, disp_env_bytes({{0, 240, 320, 240}, -2, 3, 256, 0, 1, 0, 5, 7}));
    ASSERT_EQ(g.call(kGpuDumpDispEnv, {kRecord}), End::Returned);
    EXPECT_EQ(g.printed(), "disp 0 240 320 240\nscr -2 3 256 0\nisi 1\n24 0\n");
}

// The page line from its word by the two layouts (types 1 and 2 the alternative one).
std::string page_line(u32 type, u32 t)
{
    const bool alt = type == 1 || type == 2;
    const u32 colour = alt ? (t >> 9) & 3 : (t >> 7) & 3;
    const u32 semi = alt ? (t >> 7) & 3 : (t >> 5) & 3;
    const u32 x = (t & (alt ? 0x1F : 0x0F)) * 64;
    const u32 y = alt ? ((t >> 5) & 3) * 256 : ((t >> 4) & 1) * 256 + ((t >> 11) & 1) * 512;
    return "tp " + std::to_string(colour) + " " + std::to_string(semi) + " " + std::to_string(x) + " " +
           std::to_string(y) + "\n";
}

// The drawing environment's page line by the GPU's type, as the page dump gives it for the
// same word, in both layouts.
TEST(GpuDumps, TheDrawingEnvironmentsPageLineByType)
{
    GpuMachine g;
    for (u32 type : {0u, 1u, 2u, 3u})
        for (u16 page : {0x0015, 0x0025, 0x01FF, 0xF80A, 0x07FF, 0x0800, 0x0060, 0x0FFF}) {
            SCOPED_TRACE(testing::Message() << type << " " << std::hex << page);
            g.set_library_state(type);
            g.forget_printed();
            ASSERT_EQ(g.call(kGpuDumpTexturePage, {page}), End::Returned);
            EXPECT_EQ(g.printed(), page_line(type, page));
            DrawEnv d;
            d.clip = {0, 0, 320, 240};
            d.page = page;
            g.put_bytes(kRecord, draw_env_bytes(d));
            g.forget_printed();
            ASSERT_EQ(g.call(kGpuDumpDrawEnv, {kRecord}), End::Returned);
            const std::string printed = g.printed();
            ASSERT_NE(printed.rfind("tp "), std::string::npos);
            EXPECT_EQ(printed.substr(printed.rfind("tp ")), page_line(type, page));
        }
}

// After a stream has been selected the print routine's word names the print into streams:
// the dump's lines wait in the selected stream's buffer, at any debug level.
TEST(GpuDumps, LinesGoToTheSelectedStream)
{
    GpuMachine g;
    g.set_library_state(0);
    g.call(kGpuFontLoad, {320, 256});
    g.call(kGpuStreamOpen, {0, 0, 256, 200}, {0, 200});
    g.call(kGpuStreamSelect, {0});
    g.forget_printed();
    g.put_bytes(kRecord, disp_env_bytes({{0, 0, 640, 480}}));
    ASSERT_EQ(g.call(kGpuDumpDispEnv, {kRecord}), End::Returned);
    EXPECT_EQ(g.printed(), "");
    const TextStream s = text_stream_from(g.bytes(kTextStreamTable, kTextStreamBytes));
    EXPECT_EQ(g.bytes(s.buffer, static_cast<u32>(s.count)), "disp 0 0 640 480\nscr 0 0 0 0\nisi 0\n24 0\n");
}

} // namespace
