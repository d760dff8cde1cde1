// The executable's start routine: from a disc booted through the translated BIOS (an ISO
// xorriso makes of SYSTEM.CNF and an executable of the game image's own bytes at the game's
// load address), entered by the kernel's loader, the uninitialised-data area cleared, the
// stack, frame and global pointers set, the kernel heap set up over the free memory and the
// game's main called; its path's cycles; its resume after the heap call; and what follows
// main if main ever returned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/translated_bios/cd_disc_images.h"
#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_core_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/program_start_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kA0 = 4, kA1 = 5, kK0 = 26, kK1 = 27, kGp = 28, kSp = 29, kFp = 30, kRa = 31;
constexpr u32 kBootFrames = 900;
constexpr u32 kPattern = 0xA5A55A5A;
constexpr u32 kExeEnd = 0x800F8000;  // past the uninitialised-data area
// The words the fill must not spare, and the one after the area it must not touch.
constexpr u32 kPatterned[] = {kBssStart, kBssStart + 4, 0x800F3000, kBssEnd - 4};

// The heap the start routine hands the kernel: from the area's end + 4 up to 4 bytes above
// the stack reservation.
constexpr u32 kHeapBytes = kStackTopValue - kStackSizeValue - (kBssEnd & 0x1FFFFFFF);

GameImage start_image()
{
    GameImage image = GameImage::standard();
    for (u32 a : kPatterned)
        image.word(a, kPattern);
    image.word(kBssEnd, kPattern);
    return image;
}

struct MainCall {
    u32 gpr[32];
};

// Main stood in: the registers it is entered with kept; then it stops the run (as its frame
// loop would never return), or returns.
biostest::Double main_double(std::vector<MainCall>& calls, biostest::Double::Then then)
{
    biostest::Double d;
    d.then = then;
    d.action = [&calls](CPUState* c) {
        MainCall call;
        std::copy(std::begin(c->gpr), std::end(c->gpr), call.gpr);
        calls.push_back(call);
    };
    return d;
}

// After the start: the area zero but its first word (the loader's return address), the word
// after it untouched.
void expect_area_cleared(const GameMachine& g, u32 loader_ra)
{
    EXPECT_EQ(g.word(kBssStart), loader_ra);
    u32 nonzero = 0;
    for (u32 a = kBssStart + 4; a < kBssEnd; a += 4)
        nonzero += g.word(a) != 0 ? 1 : 0;
    EXPECT_EQ(nonzero, 0u) << "words of the area left non-zero";
    EXPECT_EQ(g.word(kBssEnd), kPattern) << "the word after the area";
}

TEST(ProgramStart, FromADiscBootedThroughTheBiosMainIsCalledWithTheHeapSetUp)
{
    test_support::TempDir tmp;
    const GameImage image = start_image();
    biostest::make_iso(tmp, {{"SYSTEM.CNF", "BOOT = cdrom:\\GAME.EXE;1\r\nTCB = 4\r\nEVENT = 16\r\nSTACK = 801FFF00\r\n"},
                             {"GAME.EXE", image.exe(kProgramStart, kExeEnd)}});
    GameMachine g(image, BootDisc{tmp / "disc.iso"});
    std::vector<MainCall> mains;
    g.m.stand_in(kGameMain, main_double(mains, biostest::Double::Then::Stop));
    ASSERT_EQ(g.boot(kBootFrames), End::Stopped);
    ASSERT_EQ(mains.size(), 1u) << "main reached";

    // The start routine ran translated, entered by the loader.
    const std::vector<biostest::Dispatch> entries = g.m.calls_to(kProgramStart);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].ra, virezazi::kExecuteReturn);
    expect_area_cleared(g, virezazi::kExecuteReturn);

    // Main: the stack top with bit 31, the frame pointer the same, the global pointer the
    // area's start, the continuation after the call as its return address.
    const MainCall& at = mains[0];
    EXPECT_EQ(at.gpr[kSp], kStackTopValue | 0x80000000);
    EXPECT_EQ(at.gpr[kFp], at.gpr[kSp]);
    EXPECT_EQ(at.gpr[kGp], kBssStart);
    EXPECT_EQ(at.gpr[kRa], kProgramStartAfterMain);

    // A0:39h through the game's stub with the heap's start and size, on the real kernel: its
    // heap 0 is one free block there, the start rounded up to 8 bytes.
    const std::vector<biostest::Dispatch> heap = g.m.calls_to(kHeapInitStub);
    ASSERT_EQ(heap.size(), 1u);
    EXPECT_EQ(heap[0].a[0], kHeapStart);
    EXPECT_EQ(heap[0].a[1], kHeapBytes);
    EXPECT_EQ(heap[0].ra, kProgramStartAfterHeap);
    const u32 block = (kHeapStart + 7) & ~7u;
    EXPECT_EQ(g.word(virezazi::kHeap0Head), block);
    EXPECT_EQ(g.word(block), virezazi::kHeapSentinel);
    EXPECT_EQ(g.word(block + 4), (kHeapBytes - 1) & ~7u);
}

// Called directly with the heap call and main stood in: the same effects, the path's cycles
// (the fill's 7,156 passes of five instructions, no load timed), and an interrupt taken at
// the heap call's return changes nothing.
TEST(ProgramStart, CalledDirectlyItsPathCostsItsBlocksAndResumesAfterTheHeapCall)
{
    GameMachine g(start_image());
    g.record_calls(kHeapInitStub);
    std::vector<MainCall> mains;
    g.m.stand_in(kGameMain, main_double(mains, biostest::Double::Then::Stop));
    const auto run = [&](size_t) {
        for (u32 a : kPatterned)
            g.put_word(a, kPattern);
        mains.clear();
        const End end = g.call(kProgramStart);
        std::string left = std::to_string(static_cast<int>(end)) + g.bytes(kBssStart, kBssEnd + 4 - kBssStart);
        // Main's registers but k0 and k1, which the interrupt's handler uses.
        for (const MainCall& m : mains)
            for (u32 i = 0; i < 32; ++i)
                if (i != kK0 && i != kK1)
                    left += std::to_string(m.gpr[i]) + " ";
        return left;
    };
    EXPECT_EQ(check_resumes(g, {kProgramStartAfterHeap}, 1, run), std::vector<u32>{});

    g.forget_calls();
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kProgramStart), End::Stopped);
    expect_area_cleared(g, kSentinel);
    ASSERT_EQ(g.calls_of(kHeapInitStub).size(), 2u);
    EXPECT_EQ(g.calls_of(kHeapInitStub)[1].a[0], kHeapStart);
    EXPECT_EQ(g.calls_of(kHeapInitStub)[1].a[1], kHeapBytes);
    constexpr u64 kFillWords = (kBssEnd - kBssStart) / 4;
    // Entry 4 instructions, the fill, 23 with two loads to the heap call, 10 with one load
    // to main's.
    EXPECT_EQ(kFillWords, 7156u);
    EXPECT_EQ(g.cycles(), 4 + 5 * kFillWords + (23 - 2) + (10 - 1));
}

// If main returned: the five words after its call run as no-ops into the key writer, which
// returns to them again, so the key registers are written for as long as the machine runs
// (here a key-off, main having left a0 = 0).
TEST(ProgramStart, IfMainReturnedTheKeyWriterRunsOverAndOver)
{
    GameMachine g;
    g.record_calls(kHeapInitStub);
    biostest::Double main = biostest::returning();
    main.action = [](CPUState* c) {
        c->gpr[kA0] = 0;
        c->gpr[kA1] = 0x00ABCDEF;
    };
    g.m.stand_in(kGameMain, main);
    ASSERT_EQ(g.call(kProgramStart, {}, {}, 2), End::OutOfTime);
    const std::vector<DeviceWrite> writes = g.device_writes();
    ASSERT_GT(writes.size(), 100u);
    for (size_t i = 0; i < writes.size(); ++i)
        ASSERT_EQ(writes[i], (DeviceWrite{i % 2 == 0 ? 0x1F801D8Cu : 0x1F801D8Eu, i % 2 == 0 ? 0xCDEFu : 0xABu, 2}))
            << i;
}

// The empty routine main calls first returns at once, touching nothing.
TEST(ProgramStart, MainsFirstCallReturnsAtOnce)
{
    GameMachine g;
    g.time_loads(false);
    u32 before[32];
    for (int warm = 0; warm < 2; ++warm) {
        std::copy(std::begin(g.ctx->gpr), std::end(g.ctx->gpr), before);
        ASSERT_EQ(g.call(kMainFirstCall), End::Returned);
    }
    EXPECT_EQ(biostest::changed_registers(before, g.ctx->gpr), 0u);
    EXPECT_EQ(g.cycles(), 2u);
    EXPECT_TRUE(g.device_writes().empty());
}

} // namespace
