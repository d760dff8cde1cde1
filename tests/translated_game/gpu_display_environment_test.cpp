// The display environment: the defaults, the put's control words (the display start every
// time, the ranges when the screen area changed, the mode when the flags or the display
// area changed) in both video modes and for GPU types 1 and 2, the copy it keeps, the
// read-back and the odd-field query.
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

constexpr u32 kV0 = 2;
constexpr u32 kEnv = 0x80100000, kOut = 0x80110000;

class GpuDispEnv : public testing::Test {
protected:
    GpuDispEnv() { g.set_library_state(0); }
    DispEnv env() const { return disp_env_from(g.bytes(kEnv, kDispEnvBytes)); }
    std::vector<u32> put(const DispEnv& e)
    {
        g.put_bytes(kEnv, disp_env_bytes(e));
        EXPECT_EQ(g.call(kGpuPutDispEnv, {kEnv}), End::Returned);
        EXPECT_EQ(g.r[kV0], kEnv);
        return g.gp1_words();
    }
    GpuMachine g;
};

TEST_F(GpuDispEnv, TheDefaults)
{
    g.m.fill(kEnv, kDispEnvBytes, 0x77);
    ASSERT_EQ(g.call(kGpuDispEnvDefaults, {kEnv, 0, 240, 320}, {240}), End::Returned);
    EXPECT_EQ(g.r[kV0], kEnv);
    EXPECT_EQ(env(), (DispEnv{{0, 240, 320, 240}, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The game's frame record on a fresh copy in both video modes, then the same record again.
TEST_F(GpuDispEnv, TheGamesRecordInBothVideoModes)
{
    struct Case {
        u32 mode;
        std::vector<u32> words;
    } cases[] = {
        {0, {0x0503C000, 0x06C60260, 0x07040010, 0x08000001}},
        {1, {0x0503C000, 0x06C60260, 0x07040C13, 0x08000009}},
    };
    for (const Case& c : cases) {
        g.m.fill(kGpuDispEnvCopy, kDispEnvBytes, 0xFF);
        g.put_word(kVideoModeWord, c.mode);
        ASSERT_EQ(g.call(kGpuDispEnvDefaults, {kEnv, 0, 240, 320}, {240}), End::Returned);
        ASSERT_EQ(g.call(kGpuPutDispEnv, {kEnv}), End::Returned);
        EXPECT_EQ(g.gp1_words(), c.words) << c.mode;
        EXPECT_EQ(env().video_mode, c.mode);
        EXPECT_EQ(g.bytes(kGpuDispEnvCopy, kDispEnvBytes), g.bytes(kEnv, kDispEnvBytes));
        ASSERT_EQ(g.call(kGpuPutDispEnv, {kEnv}), End::Returned);
        EXPECT_EQ(g.gp1_words(), std::vector<u32>{0x0503C000}) << "only the display start";
    }
}

// Records put on a fresh copy (video mode 0 unless a case says otherwise): the ranges'
// clamps and widenings and the mode word's bits.
TEST_F(GpuDispEnv, RangesAndModeWords)
{
    struct Case {
        DispEnv e;
        u32 mode;
        std::vector<u32> words;
    } cases[] = {
        {{{0, 0, 640, 480}}, 0, {0x05000000, 0x06C60260, 0x07040010, 0x08000027}},
        {{{0, 0, 512, 480}}, 1, {0x05000000, 0x06C60260, 0x07040C13, 0x0800002E}},
        {{{0, 0, 256, 240}, -20, -20, 10, 1}, 0, {0x05000000, 0x062441F4, 0x07004810, 0x08000000}},
        {{{0, 0, 368, 240}, 300, 300, 0, 0}, 0, {0x05000000, 0x06CDACDA, 0x07040900, 0x08000040}},
        {{{0, 0, 368, 240}, 300, 300, 0, 0}, 1, {0x05000000, 0x06CDACDA, 0x0704E136, 0x08000048}},
        {{{0, 0, 320, 240}, 0, 0, 0, 0, 1, 1}, 0, {0x05000000, 0x06C60260, 0x07040010, 0x08000031}},
        {{{1023, 511, 560, 289}}, 2, {0x0507FFFF, 0x06C60260, 0x07040C13, 0x08000026}},
    };
    for (const Case& c : cases) {
        g.m.fill(kGpuDispEnvCopy, kDispEnvBytes, 0xFF);
        g.put_word(kVideoModeWord, c.mode);
        EXPECT_EQ(put(c.e), c.words) << c.e.display.w << " " << c.e.screen_x << " " << c.mode;
    }
}

// A record already put with only its interlace byte changed: the start and the mode word.
TEST_F(GpuDispEnv, OnlyTheInterlaceByteChanged)
{
    DispEnv e{{0, 240, 320, 240}};
    put(e);
    e.video_mode = 0;
    e.interlace = 1;
    EXPECT_EQ(put(e), (std::vector<u32>{0x0503C000, 0x08000021}));
    // A flag of the library shows in the mode word.
    g.m.fill(kGpuDispModeFlag, 1, 1);
    e.colour24 = 1;
    EXPECT_EQ(put(e), (std::vector<u32>{0x0503C000, 0x080000B1}));
}

TEST_F(GpuDispEnv, TheDisplayStartForTypesOneAndTwo)
{
    struct Case {
        u32 type, flag;
        i16 x;
        u32 start;
    } cases[] = {{1, 1, 0, 0x050F02C0}, {2, 1, 0, 0x050F0360}, {2, 0, 100, 0x050F0032},
                 {2, 0, -3, 0x050F0FFF}, {1, 0, 7, 0x050F0007}, {4, 1, 5, 0x0503C005}};
    for (const Case& c : cases) {
        g.m.fill(kGpuType, 1, static_cast<u8>(c.type));
        g.m.fill(kGpuDispModeFlag, 1, static_cast<u8>(c.flag));
        const std::vector<u32> words = put({{c.x, 240, 320, 240}});
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words[0], c.start) << c.type << " " << c.flag << " " << c.x;
    }
}

TEST_F(GpuDispEnv, TheTraceTheReadBackAndTheOddField)
{
    g.m.fill(kGpuDebugLevel, 1, kGpuTraceLevel);
    g.forget_printed();
    put({{0, 0, 320, 240}});
    EXPECT_EQ(g.printed(), "putdisp 80100000\n");
    ASSERT_EQ(g.call(kGpuGetDispEnv, {kOut}), End::Returned);
    EXPECT_EQ(g.r[kV0], kOut);
    EXPECT_EQ(g.bytes(kOut, kDispEnvBytes), g.bytes(kGpuDispEnvCopy, kDispEnvBytes));

    constexpr u32 kStatus = 0x80120000;
    g.redirect_register(kGpuControlPortPtr, kStatus);
    for (u32 status : {0x80000000u, 0x7FFFFFFFu, 0xC4000000u}) {
        g.put_word(kStatus, status);
        ASSERT_EQ(g.call(kGpuOddField), End::Returned);
        EXPECT_EQ(g.r[kV0], status >> 31);
    }
}

// The display start's every way, called on its own: the entry's six instructions (the type
// read) and then, on into the choice, the blocks of that way; each way's cycles are its
// instructions less its loads (the type, the flag, the record's x and width).
TEST_F(GpuDispEnv, TheDisplayStartsWaysCostTheirBlocks)
{
    constexpr Block kEntry{0x800D5010, 0x800D5028}, kTypeOne{0x800D5028, 0x800D5030},
        kTypeTwo{0x800D5030, 0x800D503C}, kFlagTwo{0x800D503C, 0x800D5050}, kMirrorTwo{0x800D5050, 0x800D5074},
        kHalf{0x800D5074, 0x800D508C}, kFlagOne{0x800D508C, 0x800D50A0}, kMirrorOne{0x800D50A0, 0x800D50C0},
        kPlain{0x800D50C0, 0x800D50CC};
    struct Case {
        u32 type, flag;
        u32 result;  // x 100, width 320
        u64 instructions;
        u64 loads;
    } cases[] = {
        {1, 1, 1024 - 320 - 100, instructions_of({kEntry, kTypeOne, kFlagOne, kMirrorOne}), 4},
        {1, 0, 100, instructions_of({kEntry, kTypeOne, kFlagOne, kPlain}), 3},
        {2, 1, 1024 - 160 - 100, instructions_of({kEntry, kTypeOne, kTypeTwo, kFlagTwo, kMirrorTwo}), 4},
        {2, 0, 50, instructions_of({kEntry, kTypeOne, kTypeTwo, kFlagTwo, kHalf}), 3},
        {0, 1, 100, instructions_of({kEntry, kTypeOne, kTypeTwo, kPlain}), 2},
    };
    g.time_loads(false);
    g.put_bytes(kEnv, disp_env_bytes({{100, 0, 320, 240}}));
    for (const Case& c : cases) {
        g.m.fill(kGpuType, 1, static_cast<u8>(c.type));
        g.m.fill(kGpuDispModeFlag, 1, static_cast<u8>(c.flag));
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kGpuDisplayStartX, {kEnv}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result) << c.type << " " << c.flag;
        EXPECT_EQ(g.cycles(), c.instructions - c.loads) << c.type << " " << c.flag;
    }
}

// Interrupted at each of its block starts with rows and resumed there, the put sends the
// same words and keeps the same copy.
TEST_F(GpuDispEnv, ThePutResumedAtItsBlockStarts)
{
    const DispEnv records[] = {{{0, 240, 320, 240}}, {{0, 0, 368, 240}, 300, 300}};
    const auto run = [&](size_t i) {
        g.m.fill(kGpuDispEnvCopy, kDispEnvBytes, 0xFF);
        g.m.fill(kGpuType, 1, static_cast<u8>(i == 0 ? 1 : 0));
        g.put_bytes(kEnv, disp_env_bytes(records[i]));
        const End end = g.call(kGpuPutDispEnv, {kEnv});
        std::string left = std::to_string(static_cast<int>(end));
        for (u32 w : g.gp1_words())
            left += " " + std::to_string(w);
        return left + g.bytes(kGpuDispEnvCopy, kDispEnvBytes);
    };
    const std::vector<u32> starts{0x800D44F0, 0x800D4510, 0x800D456C, 0x800D45BC, 0x800D4704,
                                  0x800D471C, 0x800D4774, 0x800D4890, 0x800D48A4};
    EXPECT_EQ(check_resumes(g, starts, std::size(records), run), std::vector<u32>{});
}

} // namespace
