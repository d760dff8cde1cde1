// The drawing environment: the defaults and their setting packet in both layouts, the
// setting words' clamps and fields, the background's two forms, the puts (the tag, the
// request handed to the queue, the library's copy, the GPU's drawing area and offset
// afterwards), the read-back and the single-setting packets.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/gpu_oracle.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kEnv = 0x80100000, kRect = 0x80110000, kPacket = 0x80120000;

class GpuDrawEnv : public testing::Test {
protected:
    GpuDrawEnv() { g.set_library_state(0); }
    DrawEnv env() const { return draw_env_from(g.bytes(kEnv, kDrawEnvBytes)); }
    // The defaults, then the setting packet: its word count and its command words.
    std::vector<u32> defaults_packet(i16 x, i16 y, i16 w, i16 h)
    {
        EXPECT_EQ(g.call(kGpuDrawEnvDefaults, {kEnv, static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w)},
                         {static_cast<u16>(h)}),
                  End::Returned);
        EXPECT_EQ(g.r[kV0], kEnv);
        EXPECT_EQ(g.call(kGpuSettingPacket, {kEnv + kDrawEnvPacket, kEnv}), End::Returned);
        const u32 count = g.r[kV0];
        const DrawEnv e = env();
        EXPECT_EQ(e.packet[0] >> 24, count) << "the length byte";
        return std::vector<u32>(e.packet.begin() + 1, e.packet.begin() + 1 + count);
    }
    GpuMachine g;
};

// The game's two frame records, in both layouts.
TEST_F(GpuDrawEnv, TheDefaultsSettingPacket)
{
    struct Case {
        u32 type;
        i16 y;
        std::vector<u32> words;
    } cases[] = {
        {0, 0, {0xE3000000, 0xE403BD3F, 0xE5000000, 0xE100060A, 0xE2000000, 0xE6000000}},
        {0, 240, {0xE303C000, 0xE4077D3F, 0xE5078000, 0xE100060A, 0xE2000000, 0xE6000000}},
        {1, 240, {0xE30F0000, 0xE41DF13F, 0xE50F0000, 0xE100180A, 0xE2000000, 0xE6000000}},
        {2, 0, {0xE3000000, 0xE40EF13F, 0xE5000000, 0xE100180A, 0xE2000000, 0xE6000000}},
        {3, 240, {0xE303C000, 0xE4077D3F, 0xE5078000, 0xE100060A, 0xE2000000, 0xE6000000}},
    };
    for (const Case& c : cases) {
        g.m.fill(kGpuType, 1, static_cast<u8>(c.type));
        g.m.fill(kEnv, kDrawEnvBytes, 0x99);
        EXPECT_EQ(defaults_packet(0, c.y, 320, 240), c.words) << c.type << " " << c.y;
        const DrawEnv e = env();
        EXPECT_EQ(e.clip, (VramRect{0, c.y, 320, 240}));
        EXPECT_EQ(e.offset_x, 0);
        EXPECT_EQ(e.offset_y, c.y);
        EXPECT_EQ(e.window, VramRect{});
        EXPECT_EQ(e.page, kDrawEnvDefaultPage);
        EXPECT_EQ(e.dither, 1);
        EXPECT_EQ(e.background, 0);
        EXPECT_EQ(e.red | e.green | e.blue, 0);
        EXPECT_EQ(e.packet[7], 0x99999999u) << "words 7-9 only with a background";
    }
}

TEST_F(GpuDrawEnv, DrawingIntoTheDisplayedAreaByHeightAndVideoMode)
{
    struct Case {
        u32 mode;
        i16 height;
        u8 allowed;
    } cases[] = {{0, 256, 1}, {0, 257, 0}, {1, 288, 1}, {1, 289, 0}, {2, 288, 1}, {0, -5, 1}};
    for (const Case& c : cases) {
        g.put_word(kVideoModeWord, c.mode);
        ASSERT_EQ(g.call(kGpuDrawEnvDefaults, {kEnv, 0, 0, 320}, {static_cast<u32>(c.height)}), End::Returned);
        EXPECT_EQ(env().displayed_area, c.allowed) << c.mode << " " << c.height;
    }
}

TEST_F(GpuDrawEnv, TheSettingWords)
{
    struct Case {
        u32 type;
        u32 routine;
        u32 a0, a1;
        u32 word;
    } cases[] = {
        {0, kGpuAreaTopLeftWord, static_cast<u32>(-5), 600, 0xE307FC00},
        {0, kGpuAreaBottomRightWord, 2000, static_cast<u32>(-1), 0xE40003FF},
        {0, kGpuAreaTopLeftWord, 0x12340010, 0x00050020, 0xE3008010},  // the low 16 bits
        {1, kGpuAreaBottomRightWord, 2000, 600, 0xE41FF3FF},
        {0, kGpuOffsetWord, 0xFFFFFFFF, 0xFFFFFFFF, 0xE53FFFFF},
        {1, kGpuOffsetWord, 0xFFFFFFFF, 0xFFFFFFFF, 0xE5FFFFFF},
        {2, kGpuOffsetWord, 0x10, 0x20, 0xE5020010},
        {0, kGpuDrawModeWord, 1, 1, 0xE1000600},
        {2, kGpuDrawModeWord, 0, 3, 0xE1000800},
    };
    for (const Case& c : cases) {
        g.m.fill(kGpuType, 1, static_cast<u8>(c.type));
        ASSERT_EQ(g.call(c.routine, {c.a0, c.a1, 0x000A}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.word | (c.routine == kGpuDrawModeWord ? 0x000A : 0))
            << std::hex << c.routine << " " << c.type << " " << c.a0 << " " << c.a1;
    }
    struct Window {
        VramRect rect;
        u32 word;
    } windows[] = {{{64, 32, 32, 16}, 0xE20223DC}, {{0, 0, 256, 256}, 0xE2000000}, {{255, 255, 8, 8}, 0xE20FFFFF},
                   {{0x1FF, 0, 0, 0}, 0xE2007C00}};
    for (const Window& w : windows) {
        g.put_bytes(kRect, vram_rect_bytes(w.rect));
        ASSERT_EQ(g.call(kGpuTextureWindowWord, {kRect}), End::Returned);
        EXPECT_EQ(g.r[kV0], w.word) << w.rect.x << " " << w.rect.w;
    }
    ASSERT_EQ(g.call(kGpuTextureWindowWord, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u) << "no rectangle: a no-op word";
}

// The corner words' two ways and the window word's two: each costs its blocks' instructions
// less its loads (the VRAM width and height limits and the type byte; the rectangle's four
// fields).
TEST_F(GpuDrawEnv, TheSettingWordsWaysCostTheirBlocks)
{
    struct Case {
        u32 routine, type, a0;
        std::vector<Block> path;
        u64 loads;
    } cases[] = {
        {kGpuAreaTopLeftWord, 0, 0, {{0x800D4DAC, 0x800D4E3C}, {0x800D4E58, 0x800D4E78}}, 3},
        {kGpuAreaTopLeftWord, 1, 0, {{0x800D4DAC, 0x800D4E3C}, {0x800D4E3C, 0x800D4E58}}, 3},
        {kGpuAreaBottomRightWord, 2, 0, {{0x800D4E78, 0x800D4F08}, {0x800D4F08, 0x800D4F24}}, 3},
        {kGpuAreaBottomRightWord, 0, 0, {{0x800D4E78, 0x800D4F08}, {0x800D4F24, 0x800D4F44}}, 3},
        {kGpuTextureWindowWord, 0, 0, {{0x800D4F8C, 0x800D4F94}, {0x800D5008, 0x800D5010}}, 0},
        {kGpuTextureWindowWord, 0, kRect, {{0x800D4F8C, 0x800D4F94}, {0x800D4F94, 0x800D5008}, {0x800D5008, 0x800D5010}},
         4},
    };
    g.time_loads(false);
    g.put_bytes(kRect, vram_rect_bytes({64, 32, 32, 16}));
    for (const Case& c : cases) {
        g.m.fill(kGpuType, 1, static_cast<u8>(c.type));
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(c.routine, {c.a0, 0}), End::Returned);
        u64 instructions = 0;
        for (const Block& b : c.path)
            instructions += instructions_of({b});
        EXPECT_EQ(g.cycles(), instructions - c.loads) << std::hex << c.routine << " " << c.type << " " << c.a0;
    }
}

// With the background flag the clip area is cleared: a VRAM fill where x and the clamped
// width are multiples of 64, else a flat rectangle moved back by the drawing offset.
TEST_F(GpuDrawEnv, TheBackgroundsTwoForms)
{
    struct Case {
        VramRect clip;
        i16 offset_x, offset_y;
        std::array<u32, 3> words;
    } cases[] = {
        {{0, 240, 320, 240}, 0, 240, {0x02030201, 0x00F00000, 0x00F00140}},
        {{8, 240, 320, 240}, 8, 240, {0x60030201, 0x00000000, 0x00F00140}},
        {{64, 0, 1024, 600}, 0, 0, {0x60030201, 0x00000040, 0x01FF03FF}},
        {{64, 0, -1, 20}, 0, 0, {0x02030201, 0x00000040, 0x00140000}},
        {{8, 8, 16, 16}, 20, -4, {0x60030201, 0x000CFFF4, 0x00100010}},
    };
    for (const Case& c : cases) {
        DrawEnv e;
        e.clip = c.clip;
        e.offset_x = c.offset_x;
        e.offset_y = c.offset_y;
        e.page = 0x000A;
        e.background = 1;
        e.red = 1, e.green = 2, e.blue = 3;
        g.put_bytes(kEnv, draw_env_bytes(e));
        ASSERT_EQ(g.call(kGpuSettingPacket, {kEnv + kDrawEnvPacket, kEnv}), End::Returned);
        EXPECT_EQ(g.r[kV0], 9u);
        const DrawEnv after = env();
        EXPECT_EQ((std::array<u32, 3>{after.packet[7], after.packet[8], after.packet[9]}), c.words)
            << c.clip.x << " " << c.clip.w;
        EXPECT_EQ(after.packet[0] >> 24, 9u);
    }
}

// The put: the packet ends its chain (or leads on to a list); the list start is enqueued
// with the packet's 64 bytes; the record becomes the library's copy; the GPU then draws with
// the environment's area and offset and clears the clip area.
TEST_F(GpuDrawEnv, ThePutsTagRequestAndCopy)
{
    g.record_calls(kGpuEnqueue, 0, 0);
    g.call(kGpuDrawEnvDefaults, {kEnv, 0, 0, 320}, {240});
    ASSERT_EQ(g.call(kGpuPutDrawEnv, {kEnv}), End::Returned);
    EXPECT_EQ(g.r[kV0], kEnv);
    EXPECT_EQ(env().packet[0], 0x06FFFFFFu);
    ASSERT_EQ(g.calls_of(kGpuEnqueue).size(), 1u);
    const GameMachine::GuestCall& call = g.calls_of(kGpuEnqueue)[0];
    EXPECT_EQ(call.a[0], kGpuListStart);
    EXPECT_EQ(call.a[1], kEnv + kDrawEnvPacket);
    EXPECT_EQ(call.a[2], kDrawEnvPacketBytes);
    EXPECT_EQ(call.a[3], 0u);
    EXPECT_EQ(g.bytes(kGpuDrawEnvCopy, kDrawEnvBytes), g.bytes(kEnv, kDrawEnvBytes));

    ASSERT_EQ(g.call(kGpuPutDrawEnvLinked, {0x801CF490, kEnv}), End::Returned);
    EXPECT_EQ(env().packet[0], 0x061CF490u);
    EXPECT_EQ(g.calls_of(kGpuEnqueue).size(), 2u);
    EXPECT_EQ(g.bytes(kGpuDrawEnvCopy, kDrawEnvBytes), g.bytes(kEnv, kDrawEnvBytes));

    // The read-back hands the copy out.
    g.m.fill(kRect, kDrawEnvBytes, 0);
    ASSERT_EQ(g.call(kGpuGetDrawEnv, {kRect}), End::Returned);
    EXPECT_EQ(g.r[kV0], kRect);
    EXPECT_EQ(g.bytes(kRect, kDrawEnvBytes), g.bytes(kGpuDrawEnvCopy, kDrawEnvBytes));
}

TEST_F(GpuDrawEnv, APutEnvironmentReachesTheGpu)
{
    g.call(kGpuDrawEnvDefaults, {kEnv, 64, 16, 128}, {96});
    g.m.fill(kEnv + kDrawEnvBackground, 4, 0);
    g.put_bytes(kEnv + kDrawEnvBackground, std::string("\x01\x80\x40\x20", 4));
    g.m.fill(kGpuDebugLevel, 1, kGpuTraceLevel);
    g.forget_printed();
    ASSERT_EQ(g.call(kGpuPutDrawEnv, {kEnv}), End::Returned);
    ASSERT_EQ(g.call(kGpuSync, {0}), End::Returned);
    EXPECT_EQ(g.printed(), "putdraw 80100000\n");
    // The area and offset as GP1 10h reads them, the clip area filled with the background.
    const u32 info[] = {16 << 10 | 64, 111 << 10 | 191, 16 << 11 | 64};
    for (u32 i = 0; i < 3; ++i) {
        ASSERT_EQ(g.call(kGpuInfoRead, {3 + i}), End::Returned);
        EXPECT_EQ(g.r[kV0], info[i]) << 3 + i;
    }
    EXPECT_EQ(gpu_vram_peek(64, 16), gpu::rgb15(0x80, 0x40, 0x20));
    EXPECT_EQ(gpu_vram_peek(191, 111), gpu::rgb15(0x80, 0x40, 0x20));
    EXPECT_EQ(gpu_vram_peek(192, 111), 0u);
}

// At the trace level the linked put prints its line with the list it leads on to and the record,
// then puts as without it; one level below, neither put prints.
TEST_F(GpuDrawEnv, TheLinkedPutsTraceLine)
{
    g.record_calls(kGpuEnqueue, 0, 0);
    g.call(kGpuDrawEnvDefaults, {kEnv, 0, 0, 320}, {240});
    for (const u32 level : {kGpuTraceLevel, kGpuTraceLevel - 1}) {
        SCOPED_TRACE(int(level));
        g.m.fill(kGpuDebugLevel, 1, static_cast<u8>(level));
        g.forget_printed();
        g.forget_calls();
        ASSERT_EQ(g.call(kGpuPutDrawEnvLinked, {0x801CF490, kEnv}), End::Returned);
        EXPECT_EQ(g.printed(), level >= kGpuTraceLevel ? "putdrawl 801cf490 80100000\n" : "");
        EXPECT_EQ(env().packet[0], 0x061CF490u);
        ASSERT_EQ(g.calls_of(kGpuEnqueue).size(), 1u);
        EXPECT_EQ(g.calls_of(kGpuEnqueue)[0].a[1], kEnv + kDrawEnvPacket);
        g.forget_printed();
        ASSERT_EQ(g.call(kGpuPutDrawEnv, {kEnv}), End::Returned);
        EXPECT_EQ(g.printed(), level >= kGpuTraceLevel ? "putdraw 80100000\n" : "");
    }
    g.m.fill(kGpuDebugLevel, 1, 0);
}

TEST_F(GpuDrawEnv, TheSingleSettingPackets)
{
    g.put_bytes(kRect, vram_rect_bytes({64, 32, 32, 16}));
    struct Case {
        u32 routine;
        std::array<u32, 3> args;
        std::vector<u32> stack;
        std::array<u32, 2> words;
        u32 v0;
    } cases[] = {
        {kGpuTextureWindowPacket, {kRect, 0, 0}, {}, {0xE20223DC, 0}, 0xE20223DC},
        {kGpuDrawAreaPacket, {kRect, 0, 0}, {}, {0xE3008040, 0xE400BC5F}, 0xE400BC5F},
        {kGpuOffsetPacket, {kRect, 0, 0}, {}, {0xE5010040, 0}, 0xE5010040},
        {kGpuMaskPacket, {5, 0, 0}, {}, {0xE6000002, 0}, 0xE6000002},
        {kGpuMaskPacket, {0, 9, 0}, {}, {0xE6000001, 0}, 0xE6000001},
        {kGpuDrawModeWindowPacket, {1, 1, 0x009A}, {kRect}, {0xE100069A, 0xE20223DC}, 0xE20223DC},
        {kGpuDrawModeWindowPacket, {0, 0, 0x0015}, {0}, {0xE1000015, 0}, 0},
    };
    for (const Case& c : cases) {
        g.put_bytes(kPacket, gpu_packet_bytes({0x1CF490, 7, {0x11111111, 0x22222222, 0x33333333}}));
        End end;
        if (c.routine == kGpuMaskPacket)
            end = g.call(c.routine, {kPacket, c.args[0], c.args[1]});
        else if (c.routine == kGpuDrawModeWindowPacket)
            end = g.call(c.routine, {kPacket, c.args[0], c.args[1], c.args[2]}, {c.stack[0]});
        else
            end = g.call(c.routine, {kPacket, c.args[0]});
        ASSERT_EQ(end, End::Returned);
        EXPECT_EQ(gpu_packet_from(g.bytes(kPacket, 16), 3),
                  (GpuPacket{0x1CF490, 2, {c.words[0], c.words[1], 0x33333333}}))
            << std::hex << c.routine;
        EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.routine;
    }
}

// Interrupted at each of its block starts with rows and resumed there, the setting packet of
// a record with a background is the same.
TEST_F(GpuDrawEnv, TheSettingPacketResumedAtItsBlockStarts)
{
    const VramRect clips[] = {{0, 240, 320, 240}, {8, 8, 16, 16}};
    const auto run = [&](size_t i) {
        DrawEnv e;
        e.clip = clips[i];
        e.background = static_cast<u8>(i);
        e.red = 7;
        g.put_bytes(kEnv, draw_env_bytes(e));
        const End end = g.call(kGpuSettingPacket, {kEnv + kDrawEnvPacket, kEnv});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + g.bytes(kEnv, kDrawEnvBytes);
    };
    const std::vector<u32> starts{0x800D4BC0, 0x800D4BFC, 0x800D4C10, 0x800D4C28, 0x800D4C38};
    EXPECT_EQ(check_resumes(g, starts, std::size(clips), run), std::vector<u32>{});
}

} // namespace
