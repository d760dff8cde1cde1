// The GPU library's front: the reset's levels (the banner printed by the BIOS on the
// translated kernel, the state block rebuilt, the manager installed, the GPU command word
// sent), the debug level, callback, request mode, display enable and display-mode flag, the
// rectangle check at each debug level, the image requests and what they hand the enqueue,
// the chain and single-packet draws, the image-load header and the packet merge.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kRect = 0x80100000, kPacket = 0x80110000;

u8 byte_at(const GpuMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}

class GpuFront : public testing::Test {
protected:
    GpuFront() { g.set_library_state(3); }
    GpuMachine g;
};

// Levels 0 and 3 (a0 & 7) rebuild the state block: the type (detected at level 0, 0 at
// level 3), request mode 1, the VRAM limits of the type's table entries, both environment
// copies 0xFF; the debug level 0, the print routine kept. Other levels reset the queue only.
TEST_F(GpuFront, TheResetsLevels)
{
    struct Case {
        u32 a0;
        bool full;
        u32 type;
        u16 width, height;
        std::vector<u32> gp1;
    } cases[] = {
        {0, true, 3, 0x400, 0x200, {0x00000000, 0x10000007}},
        {8, true, 3, 0x400, 0x200, {0x00000000, 0x10000007}},
        {3, true, 0, 0x3E8, 0x1F4, {0x02000000, 0x01000000}},
        {1, false, 3, 1024, 512, {0x02000000, 0x01000000}},
        {6, false, 3, 1024, 512, {0x02000000, 0x01000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a0);
        g.set_library_state(3, 2);
        g.m.fill(kGpuDrawEnvCopy, kDrawEnvBytes + kDispEnvBytes, 0x11);
        g.put_word(kGpuDrawCallback, 0x80012345);
        g.put_word(kGpuDebugPrint, kPrintfStub);
        g.forget_calls();
        g.forget_printed();
        ASSERT_EQ(g.call(kGpuReset, {c.a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.full ? c.type : 0);
        EXPECT_EQ(byte_at(g, kGpuType), c.type);
        EXPECT_EQ(byte_at(g, kGpuQueueMode), 1u);
        EXPECT_EQ(g.half(kGpuVramWidthLimit), c.width);
        EXPECT_EQ(g.half(kGpuVramHeightLimit), c.height);
        EXPECT_EQ(g.word(kGpuDebugPrint), kPrintfStub);
        EXPECT_EQ(g.gp1_words(), c.gp1);
        if (c.full) {
            EXPECT_EQ(byte_at(g, kGpuDebugLevel), 0u);
            EXPECT_EQ(g.word(kGpuDrawCallback), 0u);
            EXPECT_EQ(g.bytes(kGpuDrawEnvCopy, kDrawEnvBytes + kDispEnvBytes), std::string(112, '\xFF'));
            EXPECT_EQ(g.printed(), "reset 800daffc 800db044\n") << "at any debug level";
            EXPECT_EQ(g.calls_of(kInstallCallbackManager).size(), 1u);
            EXPECT_EQ(g.gp0_words(), std::vector<u32>{kGpuDriverTable & 0x00FFFFFF}) << "through A0:49h";
        } else {
            EXPECT_EQ(byte_at(g, kGpuDebugLevel), 2u);
            EXPECT_EQ(g.word(kGpuDrawCallback), 0x80012345u);
            EXPECT_EQ(g.bytes(kGpuDrawEnvCopy, kDrawEnvBytes + kDispEnvBytes), std::string(112, '\x11'));
            EXPECT_EQ(g.printed(), "reset(" + std::to_string(c.a0) + ")\n");
            EXPECT_TRUE(g.calls_of(kInstallCallbackManager).empty());
        }
    }
}

TEST_F(GpuFront, TheDebugLevelPrintsItsLineWhenSet)
{
    struct Case {
        u32 a0;
        u32 stored;
        const char* line;
    } cases[] = {{0, 0, ""}, {1, 1, "level 1 type 3 flag 0\n"}, {0x102, 2, "level 2 type 3 flag 0\n"}, {0x300, 0, ""}};
    u32 previous = 0;
    for (const Case& c : cases) {
        g.forget_printed();
        ASSERT_EQ(g.call(kGpuSetDebugLevel, {c.a0}), End::Returned);
        EXPECT_EQ(g.r[kV0], previous);
        EXPECT_EQ(byte_at(g, kGpuDebugLevel), c.stored);
        EXPECT_EQ(g.printed(), c.line);
        previous = c.stored;
    }
}

// The trace lines of the display enable, the display-mode flag, the synchronisation and the
// chain's draw: from debug level 2 on, the routine's format with its argument, before its work;
// below it nothing.
TEST_F(GpuFront, TheFrontRoutinesTraceTheirArgumentFromLevelTwo)
{
    constexpr u32 kChain = 0x80110000;
    struct Case {
        u32 routine, a0;
        const char* line;
    } const cases[] = {
        {kGpuDisplayEnable, 1, "disp(1)\n"},        {kGpuDisplayEnable, 0, "disp(0)\n"},
        {kGpuDisplayModeFlag, 3, "dispmode(3)\n"},  {kGpuSyncFront, 1, "sync(1)\n"},
        {kGpuDrawChain, kChain, "draw 80110000\n"},
    };
    g.record_calls(kGpuEnqueue);
    g.record_calls(kGpuSync);
    for (u32 level : {1u, 2u, 3u})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "level " << level << ": " << c.line);
            g.set_library_state(3, level);
            g.forget_calls();
            g.forget_printed();
            ASSERT_EQ(g.call(c.routine, {c.a0}), End::Returned);
            EXPECT_EQ(g.printed(), level >= 2 ? c.line : "");
            if (c.routine == kGpuDrawChain) {
                ASSERT_EQ(g.calls_of(kGpuEnqueue).size(), 1u) << "the draw after its line";
                EXPECT_EQ(g.calls_of(kGpuEnqueue)[0].a[1], kChain);
                EXPECT_EQ(g.calls_of(kGpuEnqueue)[0].a[2], 0u);
                EXPECT_EQ(g.calls_of(kGpuEnqueue)[0].a[3], 0u);
            }
            if (c.routine == kGpuSyncFront) {
                ASSERT_EQ(g.calls_of(kGpuSync).size(), 1u);
                EXPECT_EQ(g.calls_of(kGpuSync)[0].a[0], c.a0);
            }
            if (c.routine == kGpuDisplayEnable) {
                EXPECT_EQ(g.gp1_words(), std::vector<u32>{c.a0 != 0 ? 0x03000000u : 0x03000001u});
            }
        }
}

// The image move's two ways in guest cycles, the rectangle check and the enqueue stood in (at
// no cost; loads untimed): the frame and the check's call (17); a width of 0 refused after its
// test (3, one load) by the -1 and the jump back to the shared end (2); otherwise the height's
// test (3, one load), the packet's three words and the enqueue's call (18, five loads: the
// rectangle's two words, the driver table's word and its two slots); the end (6, four loads).
TEST_F(GpuFront, TheMovesWaysCostTheirBlocks)
{
    constexpr u32 kRect = 0x80110100;
    g.record_calls(kGpuCheckRect);
    g.record_calls(kGpuEnqueue, 0, 7);
    g.time_loads(false);
    struct Case {
        i16 w, h;
        u64 cycles;
        u32 v0;
    } const cases[] = {{0, 16, 17 + 2 + 2 + 2, 0xFFFFFFFF},
                       {16, 0, 17 + 2 + 2 + 2 + 2, 0xFFFFFFFF},
                       {16, 8, 17 + 2 + 2 + (18 - 5) + 2, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        g.put_bytes(kRect, vram_rect_bytes({100, 50, c.w, c.h}));
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.m.fill(kGpuMovePacket + 8, 12, 0xEE);
            ASSERT_EQ(g.call(kGpuMoveImage, {kRect, 0xFFFFFFFB, 200}), End::Returned);
        }
        EXPECT_EQ(g.cycles(), c.cycles);
        EXPECT_EQ(g.r[kV0], c.v0);
        ASSERT_EQ(g.calls_of(kGpuCheckRect).size(), 1u);
        EXPECT_EQ(g.calls_of(kGpuCheckRect)[0].a[1], kRect);
        ASSERT_EQ(g.calls_of(kGpuEnqueue).size(), c.v0 == 7 ? 1u : 0u);
        if (c.v0 == 7) {
            // The packet: the source's corner, the destination (x's low half, y above it), the size.
            EXPECT_EQ(g.bytes(kGpuMovePacket + 8, 12),
                      le32(50u << 16 | 100) + le32(200u << 16 | 0xFFFB) + le32(static_cast<u32>(c.h) << 16 | 16));
            EXPECT_EQ(g.calls_of(kGpuEnqueue)[0].a[1], kGpuMovePacket);
            EXPECT_EQ(g.calls_of(kGpuEnqueue)[0].a[2], kGpuMovePacketBytes);
        } else {
            EXPECT_EQ(g.bytes(kGpuMovePacket + 8, 12), std::string(12, '\xEE')) << "nothing written";
        }
    }
}

TEST_F(GpuFront, TheCallbackAndTheRequestMode)
{
    ASSERT_EQ(g.call(kGpuSetDrawCallback, {0x80040000}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    g.set_library_state(3, 2);
    g.put_word(kGpuDrawCallback, 0x80040000);
    g.forget_printed();
    ASSERT_EQ(g.call(kGpuSetDrawCallback, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x80040000u);
    EXPECT_EQ(g.word(kGpuDrawCallback), 0u);
    EXPECT_EQ(g.printed(), "cb(0)\n");

    // A new mode resets the queue (GP1 02h and 01h) and removes channel 2's callback; the
    // same mode again changes nothing.
    g.put_word(kGpuQueueWrite, 4);
    g.forget_calls();
    ASSERT_EQ(g.call(kGpuSetQueueMode, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(byte_at(g, kGpuQueueMode), 0u);
    EXPECT_EQ(g.word(kGpuQueueWrite), 0u);
    EXPECT_EQ(g.gp1_words(), (std::vector<u32>{0x02000000, 0x01000000}));
    ASSERT_EQ(g.calls_of(kSetDmaCallback).size(), 1u);
    EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[0], 2u);
    EXPECT_EQ(g.calls_of(kSetDmaCallback)[0].a[1], 0u);
    g.forget_calls();
    ASSERT_EQ(g.call(kGpuSetQueueMode, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_TRUE(g.gp1_words().empty());
    EXPECT_TRUE(g.calls_of(kSetDmaCallback).empty());
    EXPECT_EQ(g.printed(), "cb(0)\nmode(0)\nmode(0)\n");
}

TEST_F(GpuFront, TheDisplayEnableAndTheDisplayModeFlag)
{
    g.m.fill(kGpuDispEnvCopy, kDispEnvBytes, 0x22);
    ASSERT_EQ(g.call(kGpuDisplayEnable, {5}), End::Returned);
    EXPECT_EQ(g.gp1_words(), std::vector<u32>{0x03000000});
    EXPECT_EQ(g.bytes(kGpuDispEnvCopy, kDispEnvBytes), std::string(20, '\x22'));
    ASSERT_EQ(g.call(kGpuDisplayEnable, {0}), End::Returned);
    EXPECT_EQ(g.gp1_words(), std::vector<u32>{0x03000001});
    EXPECT_EQ(g.bytes(kGpuDispEnvCopy, kDispEnvBytes), std::string(20, '\xFF'));

    // The display mode's shadow sent back with bit 27, and bit 7 for the flag; a bit 7 already
    // in the shadow stays. GPU type 2 also gets GP1 20h.
    struct Case {
        u32 type, shadow, flag;
        u32 previous;
        std::vector<u32> gp1;
    } cases[] = {
        {3, 0x25, 1, 0, {0x080000A5}},
        {3, 0xA5, 0, 1, {0x080000A5}},
        {3, 0x25, 0, 0, {0x08000025}},
        {2, 0x25, 0x100, 0, {0x08000025, 0x20000504}},
        {2, 0x25, 7, 0, {0x080000A5, 0x20000501}},
    };
    for (const Case& c : cases) {
        g.m.fill(kGpuType, 1, static_cast<u8>(c.type));
        ASSERT_EQ(g.call(kGpuControlWrite, {0x08000000 | c.shadow}), End::Returned);
        ASSERT_EQ(g.call(kGpuDisplayModeFlag, {c.flag}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.previous) << c.type << " " << c.flag;
        EXPECT_EQ(byte_at(g, kGpuDispModeFlag), c.flag & 0xFF);
        EXPECT_EQ(g.gp1_words(), c.gp1) << c.type << " " << c.flag;
    }
}

// The rectangle check at each debug level, on the fill request, which is queued whatever the
// check found: level 1 prints a bad rectangle's two lines, level 2 every rectangle's label
// and rectangle lines, levels 0 and 3 nothing.
TEST_F(GpuFront, TheRectangleCheckByDebugLevel)
{
    struct Case {
        u32 level;
        VramRect rect;
        const char* printed;
    } cases[] = {
        {1, {0, 0, 1024, 512}, ""},
        {1, {0, 0, 1025, 512}, "bad fill\n0 0 1025 512\n"},
        {1, {-1, 0, 16, 16}, "bad fill\n-1 0 16 16\n"},
        {1, {0, 500, 16, 13}, "bad fill\n0 500 16 13\n"},
        {1, {0, 0, 16, 0}, "bad fill\n0 0 16 0\n"},
        {2, {0, 0, 16, 16}, "fill\n0 0 16 16\n"},
        {3, {0, 0, 1025, 512}, ""},
        {0, {0, 0, 1025, 512}, ""},
    };
    g.record_calls(kGpuEnqueue, 0, 0);
    for (const Case& c : cases) {
        g.m.fill(kGpuDebugLevel, 1, static_cast<u8>(c.level));
        g.put_bytes(kRect, vram_rect_bytes(c.rect));
        g.forget_printed();
        g.forget_calls();
        ASSERT_EQ(g.call(kGpuFillRect, {kRect, 1, 2, 3}), End::Returned);
        EXPECT_EQ(g.printed(), c.printed) << c.level << " " << c.rect.x << " " << c.rect.w;
        EXPECT_EQ(g.calls_of(kGpuEnqueue).size(), 1u);
    }
}

// What each image request hands the enqueue: the operation in its driver slot (read at the
// call), the rectangle or packet, the size to copy, the parameter.
TEST_F(GpuFront, TheImageRequestsHandTheEnqueueTheirOperation)
{
    struct Case {
        u32 routine;
        std::array<u32, 4> args;
        u32 operation, block, size, parameter;
    } cases[] = {
        {kGpuFillRect, {kRect, 0x1FF, 0x34, 0x12}, kGpuFillOperation, kRect, 8, 0x1234FF},
        {kGpuLoadImage, {kRect, 0x80120000}, kGpuUploadOperation, kRect, 8, 0x80120000},
        {kGpuStoreImage, {kRect, 0x80130000}, kGpuDownloadOperation, kRect, 8, 0x80130000},
        {kGpuMoveImage, {kRect, 0x40, 0x1F0}, kGpuListStart, kGpuMovePacket, kGpuMovePacketBytes, 0},
        {kGpuDrawChain, {kPacket}, kGpuListStart, kPacket, 0, 0},
    };
    g.record_calls(kGpuEnqueue, 0, 9);
    for (const Case& c : cases) {
        g.put_bytes(kRect, vram_rect_bytes({10, 20, 30, 40}));
        g.forget_calls();
        ASSERT_EQ(g.call(c.routine, {c.args[0], c.args[1], c.args[2], c.args[3]}), End::Returned);
        EXPECT_EQ(g.r[kV0], 9u) << std::hex << c.routine;
        ASSERT_EQ(g.calls_of(kGpuEnqueue).size(), 1u);
        const GameMachine::GuestCall& call = g.calls_of(kGpuEnqueue)[0];
        EXPECT_EQ(call.a[0], c.operation) << std::hex << c.routine;
        EXPECT_EQ(call.a[1], c.block);
        EXPECT_EQ(call.a[2], c.size);
        EXPECT_EQ(call.a[3], c.parameter);
    }
    // The move packet's words: source, destination (y high, x low), size.
    EXPECT_EQ(g.bytes(kGpuMovePacket, 20),
              le32(gpu_tag(kPacketEndMarker, 4)) + le32(0x80000000) + le32(20 << 16 | 10) + le32(0x1F0 << 16 | 0x40) +
                  le32(40 << 16 | 30));
}

// A move of no width or height returns -1 before any queue activity; a negative size goes
// through.
TEST_F(GpuFront, AMoveOfNoSizeIsRefused)
{
    g.record_calls(kGpuEnqueue, 0, 0);
    for (const VramRect& r : {VramRect{0, 0, 0, 5}, VramRect{0, 0, 5, 0}}) {
        g.put_bytes(kRect, vram_rect_bytes(r));
        ASSERT_EQ(g.call(kGpuMoveImage, {kRect, 1, 2}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    }
    EXPECT_TRUE(g.calls_of(kGpuEnqueue).empty());
    g.put_bytes(kRect, vram_rect_bytes({0, 0, -1, 5}));
    ASSERT_EQ(g.call(kGpuMoveImage, {kRect, 1, 2}), End::Returned);
    EXPECT_EQ(g.calls_of(kGpuEnqueue).size(), 1u);
}

// One packet drawn at once: the queue waited for, then its command words straight to GP0.
TEST_F(GpuFront, APacketDrawnAtOnce)
{
    g.put_bytes(kPacket, gpu_packet_bytes({0x123456, 3, {0x60102030, 0x00100010, 0x00080008}}));
    ASSERT_EQ(g.call(kGpuDrawPacketNow, {kPacket}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.gp1_words(), std::vector<u32>{0x04000000});
    EXPECT_EQ(g.gp0_words(), (std::vector<u32>{0x60102030, 0x00100010, 0x00080008}));
}

TEST_F(GpuFront, TheImageLoadHeaderAndThePacketMerge)
{
    struct Header {
        VramRect rect;
        u32 length;
    } headers[] = {{{10, 20, 4, 5}, 14}, {{10, 20, 5, 5}, 0}, {{0, 0, 1, 1}, 5}, {{0, 0, 0, 9}, 0}, {{0, 0, -2, 3}, 0}};
    for (const Header& h : headers) {
        g.put_bytes(kRect, vram_rect_bytes(h.rect));
        g.put_word(kPacket, 0xEE1CF490);
        ASSERT_EQ(g.call(kGpuImageLoadHeader, {kPacket, kRect}), End::Returned);
        EXPECT_EQ(gpu_packet_from(g.bytes(kPacket, 20), 4),
                  (GpuPacket{0x1CF490, h.length, {0x01000000, 0xA0000000, g.word(kRect), g.word(kRect + 4)}}))
            << h.rect.w << " x " << h.rect.h;
    }

    struct Merge {
        u32 first, second;
        u32 v0, merged;
    } merges[] = {{20, 11, 0, 32}, {20, 12, 0xFFFFFFFF, 20}, {0, 0, 0, 1}};
    for (const Merge& m : merges) {
        g.put_word(kPacket, gpu_tag(0x123456, m.first));
        g.put_word(kPacket + 0x100, gpu_tag(0x654321, m.second));
        ASSERT_EQ(g.call(kGpuMergePackets, {kPacket, kPacket + 0x100}), End::Returned);
        EXPECT_EQ(g.r[kV0], m.v0);
        EXPECT_EQ(g.word(kPacket), gpu_tag(0x123456, m.merged));
        EXPECT_EQ(g.word(kPacket + 0x100), m.v0 == 0 ? 0u : gpu_tag(0x654321, m.second));
    }
}

// The merge's path: its two blocks less the two length loads.
TEST_F(GpuFront, TheMergeCostsItsBlocks)
{
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        g.put_word(kPacket, gpu_tag(0, 3));
        g.put_word(kPacket + 16, gpu_tag(0, 2));
        ASSERT_EQ(g.call(kGpuMergePackets, {kPacket, kPacket + 16}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{0x800D355C, 0x800D357C}, {0x800D357C, 0x800D358C}}) - 2);
}

// Interrupted at each of its block starts with rows and resumed there, the full reset leaves
// the same state block, device writes and result.
TEST_F(GpuFront, TheFullResetResumedAtItsBlockStarts)
{
    const u32 levels[] = {0, 3, 1};
    const auto run = [&](size_t i) {
        g.set_library_state(3, 2);
        const End end = g.call(kGpuReset, {levels[i]});
        std::string left = std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]);
        for (u32 w : g.gp1_words())
            left += " " + std::to_string(w);
        return left + g.bytes(kGpuState, kGpuStateBytes);
    };
    const std::vector<u32> starts{0x800D3818, 0x800D3830, 0x800D3858, 0x800D386C, 0x800D3874,
                                  0x800D388C, 0x800D389C, 0x800D38EC, 0x800D3900};
    EXPECT_EQ(check_resumes(g, starts, std::size(levels), run), std::vector<u32>{});
}

} // namespace
