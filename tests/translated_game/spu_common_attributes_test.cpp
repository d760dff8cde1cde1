// The common-attribute setter on the SPU model: every attribute of a mask-0 record in the
// setter's order (the control register read afresh for each switch), single attributes and
// the mode tables' targets (direct mode for modes the table does not take), entries into the
// body at a table target and at the places other words jump to, and the main-volume entry.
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

constexpr u32 kT1 = 9, kT2 = 10;
constexpr u32 kSpu = kSpuConsoleBase;
constexpr u32 kRecord = 0x80140000;

struct CommonAttr {
    u32 mask = 0;
    u16 main_left = 0, main_right = 0, mode_left = 0, mode_right = 0;
    u16 cd_left = 0, cd_right = 0;
    u32 cd_reverb = 0, cd_mix = 0;
    u16 ext_left = 0, ext_right = 0;
    u32 ext_reverb = 0, ext_mix = 0;
};

std::string common_attr_bytes(const CommonAttr& a)
{
    return le32(a.mask) + le16(a.main_left) + le16(a.main_right) + le16(a.mode_left) + le16(a.mode_right) +
           std::string(4, '\x5A') + le16(a.cd_left) + le16(a.cd_right) + le32(a.cd_reverb) + le32(a.cd_mix) +
           le16(a.ext_left) + le16(a.ext_right) + le32(a.ext_reverb) + le32(a.ext_mix);
}

TEST(SpuCommonAttributes, MaskZeroWritesEveryAttributeInItsOrder)
{
    GameMachine g;
    CommonAttr a;
    a.main_left = 200;     // a sweep: rate 127
    a.mode_left = 1;       // the second target: 0x9000
    a.main_right = 0x8001; // direct: bit 15 dropped
    a.mode_right = 8;      // no table entry: direct
    a.cd_left = 0xFFFF;
    a.cd_right = 0x1234;
    a.cd_reverb = 0x100;   // any non-zero word is on
    a.cd_mix = 0;
    a.ext_left = 0x2222;
    a.ext_right = 0x3333;
    a.ext_reverb = 0;
    a.ext_mix = 5;
    g.put_bytes(kRecord, common_attr_bytes(a));
    spu_write(kSpu + kSpuControlReg, kSpuControlOn | kSpuCdMix | kSpuExtReverb);
    ASSERT_EQ(g.call(kSpuCommonAttr, {kRecord}), End::Returned);
    const u32 on = kSpuControlOn;
    EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{
                                spu_write16(kSpuMainVolLeft, 0x9000 | 127), spu_write16(kSpuMainVolRight, 0x0001),
                                spu_write16(kSpuCdVolLeft, 0xFFFF), spu_write16(kSpuCdVolRight, 0x1234),
                                spu_write16(kSpuControlReg, on | kSpuCdMix | kSpuExtReverb | kSpuCdReverb),
                                spu_write16(kSpuControlReg, on | kSpuExtReverb | kSpuCdReverb),
                                spu_write16(kSpuExtVolLeft, 0x2222), spu_write16(kSpuExtVolRight, 0x3333),
                                spu_write16(kSpuControlReg, on | kSpuCdReverb),
                                spu_write16(kSpuControlReg, on | kSpuCdReverb | kSpuExtMix)}));
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// Every target of both mode tables (the image's tables name them in order, mode m the m-th):
// modes 0-6 a sweep with the bits 0x8000 + 0x1000 m at the rate, mode 7 direct; left and
// right in one call, each with its own mode.
TEST(SpuCommonAttributes, EveryModeTablesTarget)
{
    GameMachine g;
    for (u16 m = 0; m < 8; ++m) {
        SCOPED_TRACE(m);
        CommonAttr a;
        a.mask = kCaMainVolLeftBit | kCaMainVolRightBit | kCaModeLeftBit | kCaModeRightBit;
        a.main_left = 0x40;
        a.mode_left = m;
        a.main_right = 0x8021;
        a.mode_right = static_cast<u16>(7 - m);
        g.put_bytes(kRecord, common_attr_bytes(a));
        g.forget_calls();
        ASSERT_EQ(g.call(kSpuCommonAttr, {kRecord}), End::Returned);
        const auto bits = [](u32 mode) { return mode < 7 ? 0x8000 + 0x1000 * mode : 0u; };
        const u32 right_rate = 7 - m < 7 ? 0u : 0x21u; // a sweep takes 0x8021 as negative: rate 0
        EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuMainVolLeft, bits(m) | 0x40),
                                                                spu_write16(kSpuMainVolRight, bits(7 - m) | right_rate)}));
        EXPECT_EQ(g.r[29], kStack);
    }
}

TEST(SpuCommonAttributes, EachAttributeByItsMaskBit)
{
    struct Case {
        const char* what;
        CommonAttr attr;
        std::vector<DeviceWrite> writes;
    };
    const auto attr = [](u32 mask, u16 left, u16 mode_left, u16 right = 0, u16 mode_right = 0) {
        CommonAttr a;
        a.mask = mask;
        a.main_left = left;
        a.mode_left = mode_left;
        a.main_right = right;
        a.mode_right = mode_right;
        a.cd_left = 0xFFFF;
        a.cd_mix = 0x100;
        return a;
    };
    const Case cases[] = {
        {"the left mode alone writes nothing", attr(0x0004, 10, 2), {}},
        {"the left volume alone is direct whatever the mode", attr(0x0001, 0xFFFF, 5), {spu_write16(kSpuMainVolLeft, 0x7FFF)}},
        {"mode 8 is direct", attr(0x0005, 0x1234, 8), {spu_write16(kSpuMainVolLeft, 0x1234)}},
        {"mode -1 is direct", attr(0x0005, 0x1234, 0xFFFF), {spu_write16(kSpuMainVolLeft, 0x1234)}},
        {"a negative sweep rate is 0", attr(0x0005, static_cast<u16>(-5), 6), {spu_write16(kSpuMainVolLeft, 0xE000)}},
        {"mode 7 is the direct target", attr(0x0005, 0x8001, 7), {spu_write16(kSpuMainVolLeft, 0x0001)}},
        {"the right sweep", attr(0x000A, 0, 0, 0x7F, 0), {spu_write16(kSpuMainVolRight, 0x807F)}},
        {"the right sweep's rate clamped", attr(0x000A, 0, 0, 300, 4), {spu_write16(kSpuMainVolRight, 0xC07F)}},
        {"CD volume as it is", attr(0x0040, 0, 0), {spu_write16(kSpuCdVolLeft, 0xFFFF)}},
        {"CD mix on by any word", attr(0x0200, 0, 0), {spu_write16(kSpuControlReg, kSpuControlOn | kSpuCdMix)}},
        {"bits that select nothing", attr(0xC030, 1, 0), {}},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_write(kSpu + kSpuControlReg, kSpuControlOn);
        g.put_bytes(kRecord, common_attr_bytes(c.attr));
        ASSERT_EQ(g.call(kSpuCommonAttr, {kRecord}), End::Returned);
        EXPECT_EQ(physical_writes(g), c.writes);
    }
    // The tables are the game's data: a left table whose word 0 names the 0xD000 target.
    g.put_word(kSpuLeftModeTable, kSpuCommonLeftTargets[5]);
    g.put_bytes(kRecord, common_attr_bytes(attr(0x0005, 0x40, 0)));
    ASSERT_EQ(g.call(kSpuCommonAttr, {kRecord}), End::Returned);
    EXPECT_EQ(physical_writes(g), (std::vector<DeviceWrite>{spu_write16(kSpuMainVolLeft, 0xD040)}));
    g.put_word(kSpuLeftModeTable, kSpuCommonLeftTargets[0]);
    spu_write(kSpu + kSpuControlReg, kSpuControlOn);
}

// Entered at a table target or at a place other words jump to, with the mask in t1 and the
// all flag in t2, the body runs on from there as the one routine it is.
TEST(SpuCommonAttributes, EnteredInsideItRunsOnFromThere)
{
    GameMachine g;
    CommonAttr a;
    a.mask = 0x0081;  // main left and CD right
    a.main_left = 0x33;
    a.cd_right = 0x4567;
    g.put_bytes(kRecord, common_attr_bytes(a));
    struct Case {
        u32 entry;
        std::vector<DeviceWrite> writes;
    } cases[] = {
        {kSpuCommonLeftTargets[2], {spu_write16(kSpuMainVolLeft, 0xA033), spu_write16(kSpuCdVolRight, 0x4567)}},
        {kSpuCommonCdRightTest, {spu_write16(kSpuCdVolRight, 0x4567)}},
        {kSpuCommonCdRightLoad, {spu_write16(kSpuCdVolRight, 0x4567)}},
        {kSpuCommonRest, {}},
    };
    for (const Case& c : cases) {
        g.r[kT1] = a.mask;
        g.r[kT2] = 0;
        ASSERT_EQ(g.call(c.entry, {kRecord}), End::Returned);
        EXPECT_EQ(physical_writes(g), c.writes) << std::hex << c.entry;
    }
}

TEST(SpuMainVolume, ScalesBy129InDirectMode)
{
    struct Case {
        u32 left, right, reg_left, reg_right;
    } cases[] = {{127, 127, 0x3FFF, 0x3FFF}, {0xFFFFFFFF, 0, 0x7F7F, 0}, {128, 1, 0x4080, 129}, {255, 0x10002, 0x007F, 258}};
    GameMachine g;
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(kSpuMainVolume, {c.left, c.right}), End::Returned);
        const std::vector<DeviceWrite> expected{spu_write16(kSpuMainVolLeft, c.reg_left), spu_write16(kSpuMainVolRight, c.reg_right)};
        EXPECT_EQ(physical_writes(g), expected)
            << c.left << " " << c.right;
    }
}

} // namespace
