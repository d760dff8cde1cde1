// SPU RAM transfers on the machine's SPU and DMA models: the transfer control's four modes
// (their register writes, the DMA words of a start, the polls giving up after 3,841 reads on
// a register block moved into RAM), data written into SPU RAM by DMA and through the FIFO by
// the transfer method and read back, the read with fixed delays split into four functions
// at its jumps' targets, the halfword register write, the address rounding and conversion,
// the address register read and the transfer method setting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kV0 = 2;
constexpr u32 kSpu = kSpuConsoleBase;
constexpr u32 kDmaMadr = 0x1F8010C0, kDmaBcr = 0x1F8010C4, kDmaChcr = 0x1F8010C8, kSpuDelay = 0x1F801014;
constexpr u32 kData = 0x80100000, kBack = 0x80110000;
constexpr u32 kRamRegisters = 0x80150000;

// The layer's state as the hardware set-up leaves it (its SPU DMA channel enabled among
// it).
void set_up_state(GameMachine& g)
{
    ASSERT_EQ(g.call(kSpuHardwareSetUp, {1}), End::Returned);
}

std::string pattern(u32 bytes, u32 seed)
{
    std::string s;
    for (u32 i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>(seed + 13 * i + (i >> 7)));
    return s;
}

std::string spu_ram(u32 at, u32 bytes)
{
    return std::string(reinterpret_cast<const char*>(spu_get_ram()) + at, bytes);
}

TEST(SpuTransferControl, EachModeWritesWhatItShould)
{
    GameMachine g;
    set_up_state(g);
    const u32 timing = g.m.ctx->read_word(kSpuDelay);
    struct Case {
        const char* what;
        u32 mode, a1, a2;
        u32 control_before;
        u32 dir_before;
        std::vector<DeviceWrite> writes;
        u32 dir_after;
    } cases[] = {
        {"transfer address, truncated", 2, 0x1004, 0, kSpuControlOn, 7, {spu_write16(kSpuTransferAddrReg, 0x200)}, 7},
        {"write set-up clears the mode bits first", 1, 0, 0, kSpuControlOn | 0x30, 1,
         {spu_write16(kSpuControlReg, kSpuControlOn | kSpuControlDmaWrite)}, 0},
        {"read set-up ORs its bits in", 0, 0, 0, kSpuControlOn | 0x10, 0,
         {spu_write16(kSpuControlReg, kSpuControlOn | kSpuControlDmaRead)}, 1},
        {"DMA start of 100 bytes: two blocks", 3, kData, 100, kSpuControlOn | kSpuControlDmaWrite, 0,
         {{kSpuDelay, (timing & kSpuBusTimingKeep) | kSpuBusTimingWrite, 4}, {kDmaMadr, kData, 4},
          {kDmaBcr, 0x00020010, 4}, {kDmaChcr, kDmaSpuFromRam, 4}}, 0},
        {"DMA start of 64 bytes for a read: one block", 3, kBack, 64, kSpuControlOn | kSpuControlDmaRead, 1,
         {{kSpuDelay, (timing & kSpuBusTimingKeep) | kSpuBusTimingRead, 4}, {kDmaMadr, kBack, 4},
          {kDmaBcr, 0x00010010, 4}, {kDmaChcr, kDmaSpuToRam, 4}}, 1},
        {"DMA start of 0 bytes", 3, kData, 0, kSpuControlOn | kSpuControlDmaWrite, 0,
         {{kSpuDelay, (timing & kSpuBusTimingKeep) | kSpuBusTimingWrite, 4}, {kDmaMadr, kData, 4},
          {kDmaBcr, 0x00000010, 4}, {kDmaChcr, kDmaSpuFromRam, 4}}, 0},
        {"mode 4", 4, 0, 0, kSpuControlOn, 5, {}, 5},
        {"mode -1", 0xFFFFFFFF, 0, 0, kSpuControlOn, 5, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_write(kSpu + kSpuControlReg, c.control_before);
        g.put_half(kSpuTransferUnits, 0x200);
        spu_write(kSpu + kSpuTransferAddrReg, 0x200);
        g.put_word(kSpuTransferDir, c.dir_before);
        ASSERT_EQ(g.call(kSpuTransferControl, {c.mode, c.a1, c.a2, 0x33}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(physical_writes(g), c.writes);
        EXPECT_EQ(g.word(kSpuTransferDir), c.dir_after);
        // The four argument slots of the caller hold a0-a3.
        EXPECT_EQ(g.bytes(kStack, 16), le32(c.mode) + le32(c.a1) + le32(c.a2) + le32(0x33));
        if (c.mode == 2) {
            EXPECT_EQ(g.half(kSpuTransferUnits), 0x200u);
        }
        if (c.mode == 3) {
            EXPECT_EQ(g.word(kSpuTransferRamAddr), c.a1);
            EXPECT_EQ(g.word(kSpuTransferBlocks), (c.a2 + 63) / 64);
        }
    }
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// The DMA start's block count: the byte count's whole 64-byte blocks, one more for any of
// its low six bits (a block of 32 bytes counts, as does a single byte), the count kept in
// `spu_transfer_blocks` and its low 16 bits in the block-control word's high half.
TEST(SpuTransferControl, ADmaStartCountsAPartialBlockAsAWholeOne)
{
    GameMachine g;
    set_up_state(g);
    struct Case {
        u32 bytes, blocks;
    } cases[] = {{1, 1},     {32, 1},     {63, 1},     {64, 1},      {65, 2},      {96, 2},
                 {127, 2},   {128, 2},    {129, 3},    {160, 3},     {0xFFC0, 0x3FF}, {0xFFE0, 0x400},
                 {0x1000020, 0x40001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        spu_write(kSpu + kSpuControlReg, kSpuControlOn | kSpuControlDmaWrite);
        g.put_word(kSpuTransferDir, 0);
        ASSERT_EQ(g.call(kSpuTransferControl, {3, kData, c.bytes}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.word(kSpuTransferBlocks), c.blocks);
        std::vector<DeviceWrite> bcr;
        for (const DeviceWrite& w : physical_writes(g))
            if (w.address == kDmaBcr)
                bcr.push_back(w);
        EXPECT_EQ(bcr, (std::vector<DeviceWrite>{{kDmaBcr, (c.blocks << 16) | 0x10, 4}}));
    }
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// On a register block in RAM whose transfer address never reads back the variable, and
// whose control never shows the direction's mode: -2 after 3,840 retries, the direction
// already stored and nothing else of the mode written; a write set-up's path is its blocks
// and 3,840 passes of its retry (seven cycles each with its load untimed).
TEST(SpuTransferControl, ThePollsGiveUpAfter3841Reads)
{
    GameMachine g;
    set_up_state(g);
    g.put_word(kSpuBasePointer, kRamRegisters);
    g.m.fill(kRamRegisters, 0x200, 0);
    g.put_half(kRamRegisters + kSpuTransferAddrReg, 0x123);
    g.put_half(kRamRegisters + kSpuControlReg, 0xC000);
    g.put_half(kSpuTransferUnits, 0x200);
    g.time_loads(false);
    for (u32 mode : {1u, 0u, 3u}) {
        SCOPED_TRACE(mode);
        g.put_word(kSpuTransferDir, 5);
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kSpuTransferControl, {mode, kData, 64}), End::Returned);
        EXPECT_EQ(g.r[kV0], kSpuPollGaveUp);
        EXPECT_EQ(g.word(kSpuTransferDir), mode == 1 ? 0u : mode == 0 ? 1u : 5u);
        EXPECT_EQ(g.half(kRamRegisters + kSpuControlReg), 0xC000u);
        EXPECT_TRUE(g.device_writes().empty()) << "no DMA word";
        if (mode == 1) {
            EXPECT_EQ(g.cycles(), 8 + (10 - 3) + kSpuPollRetries * (5 - 1 + 3) + 2);
        }
        // The read set-up's: the mode tests, its set-up block (three loads), its retries (a
        // read each) and the end; the DMA start's: the mode tests, its block (the direction,
        // the base pointer, the control), its retries and the end.
        if (mode == 0) {
            EXPECT_EQ(g.cycles(), instructions_of({{kSpuTransferControl, 0x800C192C}}) - 3 +
                                      kSpuPollRetries * (instructions_of({{0x800C192C, 0x800C194C}}) - 1) +
                                      instructions_of({{0x800C194C, 0x800C1954}}));
        }
        if (mode == 3) {
            EXPECT_EQ(g.cycles(), instructions_of({{kSpuTransferControl, 0x800C18F8}, {0x800C19D8, 0x800C19E4},
                                                   {0x800C1A1C, 0x800C1A5C}}) -
                                      3 + kSpuPollRetries * (instructions_of({{0x800C1A5C, 0x800C1A80}}) - 1) +
                                      instructions_of({{0x800C1A80, 0x800C1A88}}));
        }
    }
}

// The write by DMA and the read back by DMA; the write through the FIFO when the transfer
// method says so (no DMA register touched); both return the byte count.
TEST(SpuRamTransfers, DataGoesIntoSpuRamAndComesBack)
{
    GameMachine g;
    set_up_state(g);
    struct Case {
        u32 method;  // the transfer method's word
        u32 units, bytes;
    } cases[] = {{0, 0x400, 256}, {0, 0x600, 100}, {1, 0x800, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " bytes " << c.bytes);
        const std::string data = pattern(c.bytes + 64, 0x21 * c.units);
        g.put_bytes(kData, data);
        std::memset(spu_get_ram() + 8 * c.units, 0, 512);
        ASSERT_EQ(g.call(kSpuTransferMethod, {c.method}), End::Returned);
        g.put_half(kSpuTransferUnits, static_cast<u16>(c.units));
        ASSERT_EQ(g.call(kSpuRamWrite, {kData, c.bytes}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.bytes);
        bool dma = false;
        for (const DeviceWrite& w : physical_writes(g))
            dma |= w.address >= kDmaMadr && w.address <= kDmaChcr;
        EXPECT_EQ(dma, c.method != 1);
        // DMA moves whole 64-byte blocks, the FIFO whole halfwords.
        const u32 moved = c.method == 1 ? (c.bytes + 1) & ~1u : (c.bytes + 63) & ~63u;
        psx_advance_cycles(100000);
        EXPECT_EQ(spu_ram(8 * c.units, moved), data.substr(0, moved));
        EXPECT_EQ(spu_ram(8 * c.units + moved, 8), std::string(8, '\0'));
        spu_write(kSpu + kSpuControlReg, kSpuControlOn);
        if (c.method == 1)
            continue;
        g.m.fill(kBack, 512, 0);
        ASSERT_EQ(g.call(kSpuRamRead, {kBack, c.bytes}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.bytes);
        psx_advance_cycles(100000);
        EXPECT_EQ(g.bytes(kBack, moved), data.substr(0, moved));
        spu_write(kSpu + kSpuControlReg, kSpuControlOn);
    }
    ASSERT_EQ(g.call(kSpuTransferMethod, {0}), End::Returned);
}

// The read with fixed delays: four delay loops (the third's pass a function of its own,
// entered 240 times from the fourth piece's branch back), then the DMA read of a2 blocks
// from unit a1; v0 = 1. The variables of the other routines are not written.
TEST(SpuReadWithDelays, ReadsTheBlocksAfterItsDelays)
{
    GameMachine g;
    set_up_state(g);
    const std::string data = pattern(192, 0x5A);
    std::memcpy(spu_get_ram() + 0x3000, data.data(), data.size());
    g.m.fill(kBack, 256, 0);
    g.put_half(kSpuTransferUnits, 0x777);
    g.put_word(kSpuTransferRamAddr, 0xAAAA);
    g.put_word(kSpuTransferDir, 0);
    ASSERT_EQ(g.call(kSpuReadWithDelays, {kBack, 0x3000 >> 3, 3}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    psx_advance_cycles(100000);
    EXPECT_EQ(g.bytes(kBack, 192), data);
    EXPECT_EQ(g.word(kSpuTransferDir), 1u);
    EXPECT_EQ(g.half(kSpuTransferUnits), 0x777u);
    EXPECT_EQ(g.word(kSpuTransferRamAddr), 0xAAAAu);
    const u32 timing = g.m.ctx->read_word(kSpuDelay);
    const std::vector<DeviceWrite> writes = physical_writes(g);
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[0], spu_write16(kSpuTransferAddrReg, 0x3000 >> 3));
    EXPECT_EQ(writes[1], spu_write16(kSpuControlReg, kSpuControlOn | kSpuControlDmaRead));
    EXPECT_EQ(writes[2], (DeviceWrite{kSpuDelay, timing, 4}));
    EXPECT_EQ((timing >> 24) & 0x0F, 0x2u);
    EXPECT_EQ(writes[3], (DeviceWrite{kDmaMadr, kBack, 4}));
    EXPECT_EQ(writes[4], (DeviceWrite{kDmaBcr, 0x00030010, 4}));
    EXPECT_EQ(writes[5], (DeviceWrite{kDmaChcr, kDmaSpuToRam, 4}));
    EXPECT_EQ(g.m.calls_to(kSpuReadDelayBody).size(), kSpuDelayPasses) << "the third loop's passes, each dispatched";
    EXPECT_EQ(g.m.calls_to(kSpuReadDelayTest).size(), 1u) << "reached by the first piece's jump; then run on into";
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// The read with delays in guest cycles (loads untimed): each of its four loops makes 240
// passes and 241 tests, a pass the work word tripled and the counter counted through the
// frame (ten instructions, two loads), a test the counter read and compared (five, one
// load; the third loop's test is its own three-instruction function and the branch back the
// two that begin the rest). Around them: the opening to the first loop (nine instructions,
// the base pointer loaded), the second loop's set-up (five), the control ORed with DMA read
// and the third loop's set-up (fifteen, two loads), the fourth's set-up (five) and the end
// (from 0x800C1864: the bus timing, the channel's registers, the direction; five loads).
TEST(SpuReadWithDelays, ItsDelayPassesCostTheirBlocks)
{
    GameMachine g;
    set_up_state(g);
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800C1710, 0x800C1738}}) - 2;
    const u64 test = instructions_of({{0x800C1738, 0x800C174C}}) - 1;
    const u64 third_test = instructions_of({{kSpuReadDelayTest, kSpuReadDelayTail}}) - 1 +
                           instructions_of({{kSpuReadDelayTail, 0x800C1814}});
    const u64 around = instructions_of({{kSpuReadWithDelays, 0x800C1710}}) - 1 +
                       instructions_of({{0x800C174C, 0x800C1760}}) +
                       instructions_of({{0x800C179C, kSpuReadDelayBody}}) - 2 +
                       instructions_of({{0x800C1814, 0x800C1828}}) +
                       instructions_of({{0x800C1864, 0x800C18CC}}) - 5;
    const u64 passes = kSpuDelayPasses;
    const u64 want = around + 4 * passes * pass + 3 * (passes + 1) * test + (passes + 1) * third_test;
    u32 work = kSpuDelaySeed;
    for (u64 i = 0; i < passes; ++i)
        work *= 3;
    for (int run = 0; run < 2; ++run) {  // the second once the cache holds the routine
        g.m.fill(kBack, 64, 0);
        ASSERT_EQ(g.call(kSpuReadWithDelays, {kBack, 0x3000 >> 3, 1}), End::Returned);
        psx_advance_cycles(100000);
        spu_write(kSpu + kSpuControlReg, kSpuControlOn);
    }
    EXPECT_EQ(g.cycles(), want);
    // The last loop's words left in the frame below the caller's stack.
    EXPECT_EQ(g.word(kStack - 8), kSpuDelayPasses);
    EXPECT_EQ(g.word(kStack - 4), work);
    EXPECT_EQ(g.r[29], kStack);
}

TEST(SpuAddresses, RegisterWritesConversionsAndReads)
{
    GameMachine g;
    set_up_state(g);
    constexpr u32 kWorkIndex = kSpuReverbWorkIndex, kTransferIndex = kSpuTransferAddrReg / 2;
    // The register write, as it is or shifted down to units.
    ASSERT_EQ(g.call(kSpuRegisterWrite, {kWorkIndex, 0x1234, 0}), End::Returned);
    EXPECT_EQ(spu_read(kSpu + kSpuReverbWorkReg), 0x1234u);
    ASSERT_EQ(g.call(kSpuRegisterWrite, {kWorkIndex, 0x1234, 1}), End::Returned);
    EXPECT_EQ(spu_read(kSpu + kSpuReverbWorkReg), 0x246u);

    struct Case {
        u32 round;
        u32 index, bytes;
        u32 v0;
        u32 written;  // into the transfer address register; 0: nothing
    } cases[] = {
        {2, 0xFFFFFFFF, 0x1001, 0x201, 0}, {2, 0xFFFFFFFE, 0x1001, 0x1008, 0}, {2, 0xFFFFFFFE, 0x1000, 0x1000, 0},
        {2, kTransferIndex, 0x1001, 0x1008, 0x201}, {0, 0xFFFFFFFF, 0x1001, 0x200, 0},
        {0, 0xFFFFFFFE, 0x1007, 0x1007, 0},       {2, 0xFFFFFFFF, 0x80008, 0x0001, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.index << " " << c.bytes << " round " << c.round);
        g.put_word(kSpuAddrRound, c.round);
        ASSERT_EQ(g.call(kSpuAddressConvert, {c.index, c.bytes}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        EXPECT_EQ(physical_writes(g).empty(), c.written == 0);
        if (c.written != 0) {
            EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuTransferAddrReg, c.written)}));
        }
    }
    // The register read: raw for a1 = -1, a byte address otherwise.
    spu_write(kSpu + kSpuTransferAddrReg, 0x201);
    ASSERT_EQ(g.call(kSpuAddressRead, {kTransferIndex, 0xFFFFFFFF}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x201u);
    ASSERT_EQ(g.call(kSpuAddressRead, {kTransferIndex, 0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x1008u);
}

TEST(SpuTransferMethod, StoresTheMethodAndTheFifoFlag)
{
    GameMachine g;
    for (auto [method, flag] : {std::pair<u32, u32>{1, 1}, {0, 0}, {2, 0}, {0xFFFFFFFF, 0}}) {
        ASSERT_EQ(g.call(kSpuTransferMethod, {method}), End::Returned);
        EXPECT_EQ(g.r[kV0], flag) << method;
        EXPECT_EQ(g.word(kSpuTransferMode), method);
        EXPECT_EQ(g.word(kSpuTransferFifo), flag);
    }
}

} // namespace
