// The 24-bit voice masks of a register pair (set, clear, read; the high register's bits 8-15
// kept), the noise-enable pair's forwarder, and the start of the SPU block table (refusals
// of a count of 0 or less, the terminator's size from the address shift).
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kRamRegisters = 0x80170000;  // RAM standing for the SPU's register block
// Halfword indices, not byte offsets: the cases double them, so the pair lies at bytes 0x80 and
// 0x82 of the block.
constexpr u32 kLowIndex = 0x40, kHighIndex = 0x41;

// Each case lays both registers afresh, runs one update, then checks what the registers hold and
// the 24-bit mask returned in v0, which is the state after the update.
TEST(VoiceMasks, SetClearAndRead)
{
    struct Case {
        const char* what;
        u32 mode, mask;
        u16 low, high;
        u16 low_after, high_after;
        u32 result;
    };
    // Worked through for the second row: mask 0x800100 splits into 0x0100 for the low register and
    // 0x80 for the high one. 0x0011 becomes 0x0111 and 0x1201 becomes 0x1281; the result joins
    // 0x81 and 0x0111 as 0x810111, without the 0x12 of bits 8-15.
    const Case cases[] = {
        {"set 0x010001 on zeros", 1, 0x010001, 0, 0, 1, 1, 0x010001},
        {"set keeps what is there", 1, 0x800100, 0x0011, 0x1201, 0x0111, 0x1281, 0x810111},
        {"set: bits above 23 ignored", 1, 0xFF000002, 0, 0x3400, 2, 0x3400, 2},
        {"clear all: the high register's bits 8-15 kept", 0, 0xFFFFFF, 0x8001, 0x12FF, 0, 0x1200, 0},
        {"clear some", 0, 0x010003, 0x00FF, 0x0003, 0x00FC, 0x0002, 0x0200FC},
        {"mode 2 reads only", 2, 0xFFFFFF, 0x8001, 0x1280, 0x8001, 0x1280, 0x808001},
        {"mode -1 reads only", 0xFFFFFFFF, 0x1, 0x0002, 0x0000, 0x0002, 0x0000, 0x000002},
    };
    GameMachine g;
    // With the base pointing at RAM, the registers can be preset and read back as plain halfwords.
    g.put_word(kSpuBasePointer, kRamRegisters);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_half(kRamRegisters + 2 * kLowIndex, c.low);
        g.put_half(kRamRegisters + 2 * kHighIndex, c.high);
        ASSERT_EQ(g.call(kSpuVoiceMaskUpdate, {c.mode, c.mask, kLowIndex, kHighIndex}), End::Returned);
        EXPECT_EQ(g.half(kRamRegisters + 2 * kLowIndex), c.low_after);
        EXPECT_EQ(g.half(kRamRegisters + 2 * kHighIndex), c.high_after);
        EXPECT_EQ(g.r[kV0], c.result);
    }
}

// The SPU's own noise-enable pair: the low register written before the high one.
TEST(VoiceMasks, NoisePairOnTheSpu)
{
    GameMachine g;
    ASSERT_EQ(g.call(kNoiseEnableUpdate, {1, 0x00800001}), End::Returned);
    const std::vector<biostest::DeviceWrite> writes = g.device_writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (biostest::DeviceWrite{kSpuConsoleBase + kSpuNoiseLow, 1, 2}));
    EXPECT_EQ(writes[1].address, kSpuConsoleBase + kSpuNoiseHigh);
    // Only the low byte is compared, since bits 8-15 carry over whatever the register held before
    // the update.
    EXPECT_EQ(writes[1].value & 0xFF, 0x80u);
}

// The forwarder passes mode and mask with the pair's indices and returns the update's v0.
TEST(VoiceMasks, NoiseForwarder)
{
    GameMachine g;
    // The update is replaced by a recorder that returns a marker value, so the marker in v0 at the
    // end shows the forwarder leaves the result alone.
    g.record_calls(kSpuVoiceMaskUpdate, 0, 0x00123456);
    // The 7 and 9 are decoys in a2 and a3: the forwarder has to overwrite them with the pair's own
    // indices.
    ASSERT_EQ(g.call(kNoiseEnableUpdate, {0, 0x00FFFFFF, 7, 9}), End::Returned);
    ASSERT_EQ(g.calls_of(kSpuVoiceMaskUpdate).size(), 1u);
    const auto& call = g.calls_of(kSpuVoiceMaskUpdate)[0];
    EXPECT_EQ(call.a[0], 0u);
    EXPECT_EQ(call.a[1], 0x00FFFFFFu);
    EXPECT_EQ(call.a[2], kSpuNoiseLowIndex);
    EXPECT_EQ(call.a[3], kSpuNoiseHighIndex);
    EXPECT_EQ(call.ra, 0x800CDDA4u);
    EXPECT_EQ(g.r[kV0], 0x00123456u);
}

TEST(VoiceMasks, BlockTableStart)
{
    struct Case {
        const char* what;
        u32 capacity, shift;
        bool made;
        u32 size;
    };
    // Both sizes equal (0x10000 << shift) - 0x1010: shift 3 gives 0x80000 - 0x1010 = 0x7EFF0,
    // shift 2 gives 0x40000 - 0x1010 = 0x3EFF0. The capacity 0x80000000 is negative only as a
    // signed word, so an unsigned test against 0 would let it through.
    const Case cases[] = {
        {"32 entries, shift 3", 32, 3, true, 0x7EFF0},
        {"one entry, shift 2", 1, 2, true, 0x3EFF0},
        {"0 refused", 0, 3, false, 0},
        {"negative refused", 0x80000000, 3, false, 0},
    };
    constexpr u32 kTable = 0x80168000;
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_word(kSpuAddrShift, c.shift);
        // Distinct marker values go into each word the routine may write, so a refused count can
        // be seen to leave all five untouched.
        g.put_word(kTable, 0xAAAAAAAA);
        g.put_word(kTable + 4, 0xBBBBBBBB);
        g.put_word(kSpuBlockTablePtr, 0x11);
        g.put_word(kSpuBlockCount, 0x22);
        g.put_word(kSpuBlockCapacity, 0x33);
        ASSERT_EQ(g.call(kSpuAllocInit, {c.capacity, kTable}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.made ? c.capacity : 0);
        EXPECT_EQ(g.word(kTable), c.made ? kSpuBlockTableTerminator : 0xAAAAAAAA);
        EXPECT_EQ(g.word(kTable + 4), c.made ? c.size : 0xBBBBBBBB);
        EXPECT_EQ(g.word(kSpuBlockTablePtr), c.made ? kTable : 0x11);
        EXPECT_EQ(g.word(kSpuBlockCount), c.made ? 0 : 0x22u);
        EXPECT_EQ(g.word(kSpuBlockCapacity), c.made ? c.capacity : 0x33);
    }
}

} // namespace
