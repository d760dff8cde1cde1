// The music player's channel count from a module's signature over a table of signatures,
// and its tick spacing from the tempo under each video mode of the GPU model and each
// region byte of the ROM.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/machine/memory.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_render.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/shell_music_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5;
constexpr u32 kModule = 0x80100000;

TEST(ShellMusicSettings, ChannelCountFromTheSignature)
{
    struct Case {
        std::string signature;
        u32 channels;
    };
    const Case cases[] = {
        {"HIT4", 4},
        {"HIT8", 8},
        {"HM08", 8},
        {"HM12", 12},
        {"HM32", 32},   // above the player's 24 voices: returned as it is
        {"HIX4", 0},
        {"AIT4", 0},
        {"HXT4", 0},
        {"HMXY", 10 * (0x58 - 0x30) + (0x59 - 0x30)},  // digits are not checked
        {"HIT0", 0},
        {"HIT/", static_cast<u32>(-1)},              // below '0': a negative count
        {std::string("H\xC9T4", 4), 0},             // 'I' with bit 7: negative, no match
        {std::string("HIT\xB4", 4), 0xB4 - 0x30},   // the digit byte taken unsigned
    };
    BiosMachine m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        m.put_bytes(kModule + 1080, c.signature);
        m.r[kV1] = 0;
        ASSERT_EQ(m.call(kMusicChannelCount, {kModule}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.channels);
        EXPECT_EQ(m.r[kA0], kModule);
    }
}

TEST(ShellMusicSettings, TempoGivesTheTickSpacingForVideoModeAndRegion)
{
    struct Case {
        bool pal;
        u8 region;
        u32 tempo, hblanks;
    };
    const Case cases[] = {
        {false, 'E', 125, 38977 / 125},  // 311
        {true, 'E', 125, 312},
        {false, 'A', 125, 314},
        {true, 'J', 125, 315},
        {true, 'A', 255, 154},
        {false, 'E', 32, 38977 / 32},
        {true, 'E', 1, 0x9896},
        {false, 0xC5, 200, 39336 / 200},  // 'E' with bit 7 is another region
    };
    BiosMachine m;
    gr_set_backend(GR_KIND_SOFTWARE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pal << " " << int(c.region) << " " << c.tempo);
        gpu_init();
        psx_write_word(0x1F801814, c.pal ? 0x08000008 : 0x08000000);  // GP1 display mode
        ASSERT_EQ((psx_read_word(kShellGpuStatus) & 0x00100000) != 0, c.pal);
        g_psx_memory.bios_rom[kRomRegionByte & 0x7FFFF] = c.region;
        m.put_word(kMusicTickHblanks, 0xDEAD);
        ASSERT_EQ(m.call(kMusicSetTempo, {c.tempo}), End::Returned);
        EXPECT_EQ(m.word(kMusicTickHblanks), c.hblanks);
        EXPECT_EQ(m.word(kMusicTempo), c.tempo);
        EXPECT_EQ(m.r[kV1], c.hblanks);
        EXPECT_EQ(m.r[kV0], 0x80040000u);
        EXPECT_EQ(m.r[kA1], 0x45u);
        EXPECT_EQ(m.ctx->lo, c.hblanks);
        const u32 k = c.hblanks * c.tempo + m.ctx->hi;
        EXPECT_LT(m.ctx->hi, c.tempo) << "HI holds the remainder";
        EXPECT_TRUE(k == 0x9896 || k == 0x99FE || k == 0x9841 || k == 0x99A8);
    }
}

} // namespace

namespace {

// The print stub hands the caller's arguments and return address to A0:3Fh unchanged.
TEST(ShellPrintStub, GoesToTheKernelPrintWithTheCallersArguments)
{
    constexpr u32 kPrintDouble = 0x80170000;
    constexpr u32 kCallerRa = 0x8003009C;
    BiosMachine m;
    m.install_kernel_calls();
    m.set_kernel_call(virezazi::kA0Vector, 0x3F, kPrintDouble);
    u32 at_print[32] = {};
    Double print;
    print.action = [&](CPUState* ctx) { std::memcpy(at_print, ctx->gpr, sizeof at_print); };
    m.stand_in(kPrintDouble, print);
    m.stand_in(kCallerRa, stopping());
    for (u32 i = 2; i < 26; ++i)
        m.r[i] = 0x5EED0000 + i;
    for (u32 i = 16; i < 24; ++i)
        m.r[i] = 0x50000000 + i;
    u32 before[32];
    std::memcpy(before, m.r, sizeof before);
    before[4] = 0x80043504;
    m.r[4] = 0x80043504;
    m.r[29] = kStack;
    m.r[31] = kCallerRa;
    ASSERT_EQ(m.run(kShellPrintf), End::Stopped) << "the print returned to the caller's ra";
    ASSERT_EQ(m.calls_to(kPrintDouble).size(), 1u);
    EXPECT_EQ(m.calls_to(kPrintDouble)[0].ra, kCallerRa);
    EXPECT_EQ(at_print[9], 0x3Fu);
    for (u32 i : {2u, 3u, 4u, 5u, 6u, 7u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 29u})
        EXPECT_EQ(at_print[i], i == 29 ? kStack : before[i]) << "register " << i;
    const std::vector<u32> order = m.sequence_of({kShellPrintf, 0xA0});
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0] & 0x1FFFFFFF, kShellPrintf & 0x1FFFFFFF);
    EXPECT_EQ(order[1] & 0x1FFFFFFF, 0xA0u) << "the next pc is the vector";
}

// What the vector sees: t2 = 0xA0 and t1 = 0x3F, whatever the caller's ra.
TEST(ShellPrintStub, LeavesTheVectorAndCallNumberForTheVector)
{
    BiosMachine m;
    u32 t1 = 0, t2 = 0, ra = 0;
    Double vector = stopping();
    vector.action = [&](CPUState* ctx) {
        t1 = ctx->gpr[9];
        t2 = ctx->gpr[10];
        ra = ctx->gpr[31];
    };
    m.stand_in(0xA0, vector);
    m.r[9] = 0x11111111;
    m.r[10] = 0x22222222;
    ASSERT_EQ(m.call(kShellPrintf, {0x80043588}), End::Stopped);
    EXPECT_EQ(t1, 0x3Fu);
    EXPECT_EQ(t2, 0xA0u);
    EXPECT_EQ(ra, kSentinel);
}

} // namespace
