// Reverb depth and the CD and external inputs on the SPU model: the depths scaled by 32767 /
// 127 (the two pieces of one routine) with their copies, the depth setter's mask, and the
// inputs' switches and volumes through the common-attribute setter, including a selector that
// leaves the setter with whatever the stack holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
constexpr u32 kRecord = 0x80140000;

TEST(SpuReverbDepth, ScalesBothSidesAndKeepsTheirCopies)
{
    struct Case {
        u32 left, right;
        u16 reg_left, reg_right;
    } cases[] = {{127, 100, 0x7FFF, 25800}, {64, 1, 16512, 258}, {0, 0xFFFFFFFF, 0, 0xFEFE}, {128, 0x1007F, 0x8101, 0x7FFF}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        ASSERT_EQ(g.call(kSpuReverbDepth, {c.left, c.right}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuReverbDepthLeftReg, c.reg_left),
                                                          spu_write16(kSpuReverbDepthRightReg, c.reg_right)}));
        EXPECT_EQ(g.half(kReverbDepthShadow), c.reg_left);
        EXPECT_EQ(g.half(kReverbDepthShadow + 2), c.reg_right);
    }
    // The first piece ran on into the second without the dispatch loop.
    EXPECT_TRUE(g.m.calls_to(kSpuReverbDepthTail).empty());
}

TEST(SpuReverbDepth, TheSetterWritesTheSidesItsMaskNames)
{
    struct Case {
        u32 mask;
        bool left, right;
    } cases[] = {{0, true, true}, {kRaDepthLeftBit, true, false}, {kRaDepthRightBit, false, true}, {0x8, false, false},
                 {0x6, true, true}};
    GameMachine g;
    for (const Case& c : cases) {
        g.put_half(kReverbDepthShadow, 1);
        g.put_half(kReverbDepthShadow + 2, 2);
        g.put_bytes(kRecord, le32(c.mask) + le32(0xEEEE) + le16(0x1111) + le16(0x2222));
        ASSERT_EQ(g.call(kSpuReverbDepthSet, {kRecord}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        std::vector<DeviceWrite> expected;
        if (c.left)
            expected.push_back(spu_write16(kSpuReverbDepthLeftReg, 0x1111));
        if (c.right)
            expected.push_back(spu_write16(kSpuReverbDepthRightReg, 0x2222));
        EXPECT_EQ(physical_writes(g), expected) << c.mask;
        EXPECT_EQ(g.half(kReverbDepthShadow), c.left ? 0x1111u : 1u);
        EXPECT_EQ(g.half(kReverbDepthShadow + 2), c.right ? 0x2222u : 2u);
    }
}

TEST(SpuInputs, SwitchesSetOrClearTheirControlBits)
{
    struct Case {
        u32 input, which, on;
        u32 before, after;
    } cases[] = {
        {0, 0, 1, kSpuControlOn, kSpuControlOn | kSpuCdMix},
        {0, 1, 0, kSpuControlOn | kSpuCdReverb | kSpuExtMix, kSpuControlOn | kSpuExtMix},
        {1, 0, 5, kSpuControlOn, kSpuControlOn | kSpuExtMix},
        {1, 1, 1, kSpuControlOn, kSpuControlOn | kSpuExtReverb},
        {0x100, 0x101, 0x100, kSpuControlOn | kSpuCdReverb, kSpuControlOn},  // bytes only: (0, 1, 0)
    };
    GameMachine g;
    for (const Case& c : cases) {
        spu_write(kSpu + kSpuControlReg, c.before);
        ASSERT_EQ(g.call(kSpuInputSwitch, {c.input, c.which, c.on}), End::Returned);
        EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuControlReg, c.after)})) << c.input << " " << c.which;
    }
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

TEST(SpuInputs, VolumesScaleBy258WithTheHighClampOnly)
{
    struct Case {
        u32 input, left, right;
        std::vector<DeviceWrite> writes;
    };
    const Case cases[] = {
        {0, 127, 127, {spu_write16(kSpuCdVolLeft, 0x7FFE), spu_write16(kSpuCdVolRight, 0x7FFE)}},
        {0, 200, 0, {spu_write16(kSpuCdVolLeft, 0x7FFE), spu_write16(kSpuCdVolRight, 0)}},
        {1, 64, 64, {spu_write16(kSpuExtVolLeft, 0x4080), spu_write16(kSpuExtVolRight, 0x4080)}},
        {0, 0x10005, 0xFFFFFFFF, {spu_write16(kSpuCdVolLeft, 5 * 258), spu_write16(kSpuCdVolRight, 0xFEFE)}},
    };
    GameMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kSpuInputVolume, {c.input, c.left, c.right}), End::Returned);
        EXPECT_EQ(physical_writes(g), c.writes) << c.input << " " << c.left << " " << c.right;
    }
}

// Another input leaves the record as the stack holds it, and the setter acts on that: a
// mask word and a CD-volume field planted where the record lies (sp + 16 of the 64-byte
// frame) are written out.
TEST(SpuInputs, AnotherInputLeavesTheSetterWithTheStacksRecord)
{
    constexpr u32 kRecordOnStack = kStack - 64 + 16;
    GameMachine g;
    for (u32 routine : {kSpuInputSwitch, kSpuInputVolume}) {
        g.put_word(kRecordOnStack + kCaMask, kCaCdLeftBit);
        g.put_half(kRecordOnStack + kCaCdLeft, 0x1357);
        ASSERT_EQ(g.call(routine, {2, 0, 1}), End::Returned);
        EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuCdVolLeft, 0x1357)})) << std::hex << routine;
    }
}

} // namespace
