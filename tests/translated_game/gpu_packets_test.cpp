// Packets and ordering tables: links inserted behind an entry with both length bytes kept,
// the order in which the GPU then meets them, the link field set, ended, followed and tested,
// the two command-code bits, every header setter's two stores (and a polyline's terminator),
// the move packet's fixed words, and the two clears, forward by the CPU and in reverse by DMA
// channel 6, with a table of no entries left alone.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "translated_game/gpu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kTable = 0x80100000;
constexpr u32 kP = 0x80100100, kQ = 0x80100200, kQ2 = 0x80100300;
constexpr u32 kTerminatorLink = kOtTerminator & 0xFFFFFF;

u32 low24(u32 address)
{
    return address & 0xFFFFFF;
}

TEST(GpuPackets, ALinkTakesOverTheEntrysLinkAndKeepsBothLengths)
{
    struct Case {
        u32 routine;
        u32 p_tag, q_tag;
        u32 last;  // the chain's last packet (q itself for a single link)
    } cases[] = {
        {kGpuLinkPacket, gpu_tag(kTable + 4, 0), gpu_tag(0x123456, 9), kQ},
        {kGpuLinkPacket, gpu_tag(kPacketEndMarker, 5), gpu_tag(0, 3), kQ},
        {kGpuLinkChain, gpu_tag(kTable + 8, 0), gpu_tag(low24(kQ2), 4), kQ2},
    };
    GpuMachine g;
    for (const Case& c : cases) {
        g.put_word(kP, c.p_tag);
        g.put_word(kQ, c.q_tag);
        g.put_word(kQ2, gpu_tag(kPacketEndMarker, 7));
        const u32 last_tag = g.word(c.last);
        ASSERT_EQ(g.call(c.routine, {kP, kQ, c.last}), End::Returned);
        // p now links to q with its own length; the last packet took p's old link.
        EXPECT_EQ(g.word(kP), gpu_tag(kQ, c.p_tag >> 24)) << std::hex << c.p_tag;
        EXPECT_EQ(g.word(c.last), gpu_tag(c.p_tag, last_tag >> 24)) << std::hex << c.p_tag;
        EXPECT_EQ(g.r[kV0], g.word(kP)) << "v0 holds p's new tag";
        if (c.last != kQ)
            EXPECT_EQ(g.word(kQ), c.q_tag) << "the chain's links are the caller's";
    }
}

// A forward table of three entries, q1 and then q2 linked into entry 1: the DMA walk meets
// entry 0, entry 1, q2, q1, entry 2 and the end packet, in that order.
TEST(GpuPackets, PacketsLinkedLaterIntoAnEntryReachTheGpuFirst)
{
    GpuMachine g;
    g.put_bytes(kTable, ordering_table_bytes(kTable, 3, false, kOtTerminator));
    g.put_bytes(kQ, gpu_packet_bytes({0, 2, {0x70112233, 0x00100020}}));
    g.put_bytes(kQ2, gpu_packet_bytes({0, 2, {0x70445566, 0x00300040}}));
    ASSERT_EQ(g.call(kGpuLinkPacket, {kTable + 4, kQ}), End::Returned);
    ASSERT_EQ(g.call(kGpuLinkPacket, {kTable + 4, kQ2}), End::Returned);
    const std::vector<SentPacket> chain = packet_chain([&](u32 a) { return g.word(a); }, kTable);
    std::vector<u32> order;
    for (const SentPacket& p : chain)
        order.push_back(p.address);
    EXPECT_EQ(order, (std::vector<u32>{kTable, kTable + 4, kQ2, kQ, kTable + 8, kOtTerminator}));
    EXPECT_EQ(chain[2].words, (std::vector<u32>{0x70445566, 0x00300040}));
    EXPECT_EQ(chain.back().words, (std::vector<u32>{0, 0, 0, 0})) << "the end packet's four no-ops";
}

TEST(GpuPackets, TheLinkFieldSetEndedFollowedAndTested)
{
    struct Case {
        u32 routine;
        u32 tag;
        u32 a1;
        u32 tag_after;
        u32 v0;
    } cases[] = {
        {kGpuSetLink, gpu_tag(kPacketEndMarker, 9), 0x801CF490, gpu_tag(0x1CF490, 9), gpu_tag(0x1CF490, 9)},
        {kGpuEndPacket, gpu_tag(0x123456, 3), 0, gpu_tag(kPacketEndMarker, 3), gpu_tag(kPacketEndMarker, 3)},
        {kGpuNextPacket, kTerminatorLink, 0, kTerminatorLink, kOtTerminator},
        {kGpuNextPacket, kOtTerminatorTag, 0, kOtTerminatorTag, 0x80FFFFFF},
        {kGpuIsEndPacket, kOtTerminatorTag, 0, kOtTerminatorTag, 1},
        {kGpuIsEndPacket, gpu_tag(kPacketEndMarker, 0), 0, gpu_tag(kPacketEndMarker, 0), 1},
        {kGpuIsEndPacket, kTerminatorLink, 0, kTerminatorLink, 0},
    };
    GpuMachine g;
    for (const Case& c : cases) {
        g.put_word(kP, c.tag);
        ASSERT_EQ(g.call(c.routine, {kP, c.a1}), End::Returned);
        EXPECT_EQ(g.word(kP), c.tag_after) << std::hex << c.routine << " " << c.tag;
        EXPECT_EQ(g.r[kV0], c.v0) << std::hex << c.routine << " " << c.tag;
    }
}

TEST(GpuPackets, TheSemiTransparencyAndRawTextureBitsOfTheCommandCode)
{
    struct Case {
        u32 routine, flag;
        u8 code, after;
    } cases[] = {
        {kGpuSetSemiTransparent, 0, 0x2E, 0x2C}, {kGpuSetSemiTransparent, 5, 0x2C, 0x2E},
        {kGpuSetSemiTransparent, 1, 0x2E, 0x2E}, {kGpuSetRawTexture, 1, 0x2C, 0x2D},
        {kGpuSetRawTexture, 0, 0x2D, 0x2C},      {kGpuSetRawTexture, 0, 0x2C, 0x2C},
    };
    GpuMachine g;
    for (const Case& c : cases) {
        g.put_word(kP, 0x07123456);
        g.put_word(kP + 4, static_cast<u32>(c.code) << 24 | 0x00ABCDEF);
        ASSERT_EQ(g.call(c.routine, {kP, c.flag}), End::Returned);
        EXPECT_EQ(g.word(kP + 4), static_cast<u32>(c.after) << 24 | 0x00ABCDEF)
            << std::hex << c.routine << " " << +c.code;
        EXPECT_EQ(g.word(kP), 0x07123456u);
        EXPECT_EQ(g.r[kV0], c.after);
    }
}

// Each setter stores the length byte, then the code byte, and nothing else but a polyline's
// terminator, which overwrites whatever the packet's last word held.
TEST(GpuPackets, EveryHeaderSetterStoresItsLengthThenItsCode)
{
    GpuMachine g;
    std::vector<std::pair<u32, u32>> stores;  // address, width
    g.m.on_store = [&](u32 address, u32, u32 width) {
        if ((address & 0x1FFFFFFF) >= (kP & 0x1FFFFFFF) && (address & 0x1FFFFFFF) < (kP & 0x1FFFFFFF) + 64)
            stores.emplace_back(address | 0x80000000, width);
    };
    for (const GpuHeaderSetter& s : kGpuHeaderSetters) {
        SCOPED_TRACE(testing::Message() << std::hex << s.entry);
        std::string before;
        for (u32 i = 0; i < 64; ++i)
            before.push_back(static_cast<char>(0x40 + i));
        g.put_bytes(kP, before);
        stores.clear();
        ASSERT_EQ(g.call(s.entry, {kP}), End::Returned);
        std::string expected = before;
        expected[kPacketLength] = static_cast<char>(s.length);
        expected[kPacketCode] = static_cast<char>(s.code);
        std::vector<std::pair<u32, u32>> expected_stores{{kP + kPacketLength, 1}, {kP + kPacketCode, 1}};
        if (s.polyline) {
            expected.replace(4 * s.length, 4, le32(kPolylineTerminator));
            expected_stores.emplace_back(kP + 4 * s.length, 4);
        }
        EXPECT_EQ(g.bytes(kP, 64), expected);
        EXPECT_EQ(stores, expected_stores);
        EXPECT_EQ(g.r[kV0], s.code);
    }
    g.m.on_store = nullptr;
}

TEST(GpuPackets, TheMovePacketKeepsTheCacheFlushsParameterBytes)
{
    GpuMachine g;
    g.put_bytes(kP, gpu_packet_bytes({0x123456, 0, {0x00AABBCC, 1, 2, 3, 4, 5}}));
    ASSERT_EQ(g.call(kGpuSetMovePacket, {kP}), End::Returned);
    EXPECT_EQ(gpu_packet_from(g.bytes(kP, 28), 6), (GpuPacket{0x123456, 5, {0x01AABBCC, 0x80000000, 2, 3, 4, 5}}));
    EXPECT_EQ(g.r[kV0], 0x80000000u);
}

// The forward clear links entry i to i + 1 and the last to the end packet; a table of no
// entries is left as it was (a count running down from -1 would clear all of RAM).
TEST(GpuPackets, ForwardClear)
{
    struct Case {
        u32 entries;
        u32 v0;
    } cases[] = {{1, kTable}, {3, kTable + 8}, {200, kTable + 4 * 199}, {0, kTable}};
    GpuMachine g;
    g.set_library_state(3);
    for (const Case& c : cases) {
        g.m.fill(kTable - 16, 4 * 200 + 32, 0xA5);
        const std::string guard = g.bytes(kTable - 16, 4 * 200 + 32);
        ASSERT_EQ(g.call(kGpuClearTable, {kTable, c.entries}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0) << c.entries;
        std::string expected = guard;
        expected.replace(16, 4 * c.entries, ordering_table_bytes(kTable, c.entries, false, kOtTerminator));
        EXPECT_EQ(g.bytes(kTable - 16, 4 * 200 + 32), expected) << c.entries;
        EXPECT_TRUE(g.device_writes().empty());
    }
}

// The reverse clear has channel 6 write the table from its last entry down, then links
// entry 0 to the end packet; no entries start nothing.
TEST(GpuPackets, ReverseClearByTheOrderingTableChannel)
{
    GpuMachine g;
    g.set_library_state(3);
    for (u32 entries : {3u, 1u, 0u}) {
        g.m.fill(kTable - 16, 64, 0xA5);
        const std::string guard = g.bytes(kTable - 16, 64);
        g.forget_calls();
        ASSERT_EQ(g.call(kGpuClearTableReverse, {kTable, entries}), End::Returned);
        EXPECT_EQ(g.r[kV0], kTable);
        std::string expected = guard;
        expected.replace(16, 4 * entries, ordering_table_bytes(kTable, entries, true, kOtTerminator));
        EXPECT_EQ(g.bytes(kTable - 16, 64), expected) << entries;
        if (entries == 0) {
            EXPECT_TRUE(g.dma_writes().empty());
            continue;
        }
        const std::vector<DeviceWrite> dma = g.dma_writes();
        ASSERT_EQ(dma.size(), 5u);
        EXPECT_EQ(dma[0].address, 0x1F8010F0u);
        EXPECT_EQ(dma[0].value & 0x08000000, 0x08000000u) << "channel 6 enabled";
        EXPECT_EQ(dma[1], (DeviceWrite{0x1F8010E8, 0, 4}));
        EXPECT_EQ(dma[2], (DeviceWrite{0x1F8010E0, kTable + 4 * entries - 4, 4}));
        EXPECT_EQ(dma[3], (DeviceWrite{0x1F8010E4, entries, 4}));
        EXPECT_EQ(dma[4], (DeviceWrite{0x1F8010E8, kOtcStart, 4}));
    }
}

// At debug level 2 both clears print their trace line through the library's print routine
// (the BIOS print, on the translated kernel): the table and the count.
TEST(GpuPackets, ClearsTraceAtLevelTwo)
{
    GpuMachine g;
    for (u32 level : {0u, 1u, 2u}) {
        g.set_library_state(3, level);
        g.forget_printed();
        ASSERT_EQ(g.call(kGpuClearTable, {kTable, 2}), End::Returned);
        ASSERT_EQ(g.call(kGpuClearTableReverse, {kTable, 2}), End::Returned);
        EXPECT_EQ(g.printed(), level < 2 ? "" : "clear 80100000 2\nrclear 80100000 2\n") << level;
    }
}

// With loads untimed: the forward clear of n entries costs its blocks (the set-up without
// the trace, n - 1 passes of the loop, the terminator, the exit) less its loads (the level,
// one a pass, the three restores).
TEST(GpuPackets, TheForwardClearCostsItsBlocks)
{
    constexpr Block kEntry{0x800D4010, 0x800D403C}, kTest{0x800D405C, 0x800D4068}, kCount{0x800D4068, 0x800D4070},
        kPass{0x800D4070, 0x800D40A4}, kLast{0x800D40A4, 0x800D40B0}, kExit{0x800D40B0, 0x800D40C8};
    GpuMachine g;
    g.set_library_state(3);
    g.time_loads(false);
    for (u32 n : {1u, 4u}) {
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kGpuClearTable, {kTable, n}), End::Returned);
        const u64 passes = (n - 1) * instructions_of({kPass});
        EXPECT_EQ(g.cycles(), instructions_of({kEntry, kTest, kCount, kLast, kExit}) + passes - 1 - (n - 1) - 3) << n;
    }
}

// Interrupted at its block starts with rows (after the trace, after the channel's
// operation) and resumed there, the reverse clear leaves the same table and result.
TEST(GpuPackets, TheReverseClearResumedAtItsBlockStarts)
{
    GpuMachine g;
    g.set_library_state(3, 2);
    const u32 counts[] = {3, 1, 0};
    const auto run = [&](size_t i) {
        g.m.fill(kTable, 16, 0x5A);
        const End end = g.call(kGpuClearTableReverse, {kTable, counts[i]});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + g.bytes(kTable, 16);
    };
    EXPECT_EQ(check_resumes(g, {0x800D4114, 0x800D413C}, std::size(counts), run), std::vector<u32>{});
}

} // namespace
