// The SPU library's start-up on the booted kernel: the callback manager and the hardware
// set-up with its mode, the reference notes, the transfer event opened and enabled once per
// run inside a critical section with the DMA completion callback registered there, the
// reverb state and work-area register, the transfer method and key-on bits; a second start-up
// keeps the event; each routine resumed at its calls' returns.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"
#include "tests/translated_game/game_image_sound.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

void dirty_state(GameMachine& g)
{
    g.m.fill(kSpuReverbState, 32, 0xEE);
    g.m.fill(kVoiceNoteTable, 2 * kSpuVoices, 0x11);
    for (u32 a : {kSpuTransferMode, kSpuTransferFifo, kSpuKeyOnBits})
        g.put_word(a, 0x77);
}

TEST(SpuLibraryStart, TheFirstStartOpensTheEventOnceAndResetsTheLayer)
{
    GameMachine g;
    dirty_state(g);
    g.put_word(kSpuEventOpened, 0);
    g.put_word(kSpuEventWord, 0x99);
    ASSERT_EQ(g.call(kSpuLibraryStart, {0}), End::Returned);

    ASSERT_EQ(g.m.calls_to(kInstallCallbackManager).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kInstallCallbackManager)[0].a[0], 0u);
    EXPECT_EQ(g.half(kManagerState + kInstalled), 1u) << "the manager installed";
    EXPECT_EQ(g.m.calls_to(kSpuHardwareSetUp).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kSpuHardwareSetUp)[0].a[0], 0u);
    for (u32 v = 0; v < kSpuVoices; ++v)
        EXPECT_EQ(g.half(kVoiceNoteTable + 2 * v), kVoiceNoteStart) << v;

    // The event: the flag first, then inside one critical section the callback, the open and
    // the enable, on the kernel (after the manager's install, which leaves the one it entered).
    EXPECT_EQ(g.word(kSpuEventOpened), 1u);
    EXPECT_EQ(g.word(kSpuEventWord), 0u);
    const std::vector<u32> inside{kInstallCallbackManager, kLeaveCriticalSection, kEnterCriticalSection,
                                  kSetDmaCallback,         kOpenEventStub,        kEnableEventStub,
                                  kLeaveCriticalSection};
    EXPECT_EQ(g.m.sequence_of(inside), inside);
    ASSERT_EQ(g.m.calls_to(kSetDmaCallback).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kSetDmaCallback)[0].a[0], kSpuDmaChannel);
    EXPECT_EQ(g.m.calls_to(kSetDmaCallback)[0].a[1], kSpuDmaCompletion);
    EXPECT_EQ(g.word(kDmaCallbacks + 4 * kSpuDmaChannel), kSpuDmaCompletion) << "in the DMA layer's table";
    const std::vector<biostest::Dispatch> opened = g.m.calls_to(kOpenEventStub);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::vector<u32>(std::begin(opened[0].a), std::end(opened[0].a)),
              (std::vector<u32>{kSpuEventClass, kSpuEventSpec, kSpuEventMode, 0}));
    const u32 handle = g.word(kSpuTransferEvent);
    EXPECT_EQ(handle & 0xFFFF0000, 0xF1000000u) << "a kernel event handle";
    ASSERT_EQ(g.m.calls_to(kEnableEventStub).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kEnableEventStub)[0].a[0], handle);

    // The reverb state reset around +12, the type-0 start unshifted in its register.
    EXPECT_EQ(g.bytes(kSpuReverbState, 32),
              std::string(8, '\0') + le32(kReverbWorkStartValue) + std::string(4, '\xEE') + std::string(16, '\0'));
    EXPECT_EQ(spu_read(kSpuConsoleBase + kSpuReverbWorkReg), kReverbWorkStartValue);
    for (u32 a : {kSpuTransferMode, kSpuTransferFifo, kSpuKeyOnBits})
        EXPECT_EQ(g.word(a), 0u) << std::hex << a;

    // A second start-up (mode 1) keeps the event and the notes, and does the rest again.
    dirty_state(g);
    g.forget_calls();
    ASSERT_EQ(g.call(kSpuLibraryStart, {1}), End::Returned);
    EXPECT_TRUE(g.m.calls_to(kOpenEventStub).empty());
    EXPECT_TRUE(g.m.calls_to(kSetDmaCallback).empty());
    EXPECT_EQ(g.word(kSpuTransferEvent), handle);
    ASSERT_EQ(g.m.calls_to(kInstallCallbackManager).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kInstallCallbackManager)[0].a[0], 1u);
    EXPECT_TRUE(g.m.calls_to(kWordClearInstall).empty()) << "installed once";
    EXPECT_EQ(g.word(kDmaCallbacks + 4 * kSpuDmaChannel), kSpuDmaCompletion);
    EXPECT_EQ(g.m.calls_to(kSpuHardwareSetUp)[0].a[0], 1u);
    EXPECT_EQ(g.bytes(kVoiceNoteTable, 2 * kSpuVoices), std::string(2 * kSpuVoices, '\x11'));
    EXPECT_EQ(g.word(kSpuReverbState + kRsWorkStart), kReverbWorkStartValue);
    EXPECT_EQ(g.word(kSpuKeyOnBits), 0u);
}

// The callback setter hands channel 4 and the handler to the manager and returns its v0:
// the callback the channel had.
// The start-up in guest cycles, its callees stood in (at no cost) and loads untimed: the
// frame and the two calls, the mode's test; mode 0 its set-up and 24 reference notes (a store,
// the steps and the test a voice); the event's call, the reverb state (the work start's load)
// and the register write's call, the transfer words and the end (two loads).
TEST(SpuLibraryStart, TheReferenceNotesCostAPassAVoice)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 callee : {kInstallCallbackManager, kSpuHardwareSetUp, kSpuOpenTransferEvent, kSpuRegisterWrite})
        g.record_calls(callee);
    for (u32 mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        for (int warm = 0; warm < 2; ++warm) {
            g.forget_calls();
            g.m.fill(kVoiceNoteTable, 2 * kSpuVoices + 2, 0x11);
            ASSERT_EQ(g.call(kSpuLibraryStart, {mode}), End::Returned);
        }
        u64 want = instructions_of({{kSpuLibraryStart, 0x800C1DB8}}) + instructions_of({{0x800C1DEC, 0x800C1E34}}) - 1 +
                   instructions_of({{0x800C1E34, kSpuLibraryStart + 4 * 50}}) - 2;
        if (mode == 0)
            want += instructions_of({{0x800C1DB8, 0x800C1DD8}}) + kSpuVoices * instructions_of({{0x800C1DD8, 0x800C1DEC}});
        EXPECT_EQ(g.cycles(), want);
        for (u32 v = 0; v < kSpuVoices; ++v)
            EXPECT_EQ(g.half(kVoiceNoteTable + 2 * v), mode == 0 ? kVoiceNoteStart : 0x1111u) << v;
        EXPECT_EQ(g.half(kVoiceNoteTable + 2 * kSpuVoices), 0x1111u) << "nothing past the table";
        ASSERT_EQ(g.calls_of(kSpuHardwareSetUp).size(), 1u);
        EXPECT_EQ(g.calls_of(kSpuHardwareSetUp)[0].a[0], mode);
        ASSERT_EQ(g.calls_of(kSpuRegisterWrite).size(), 1u);
        EXPECT_EQ(g.calls_of(kSpuRegisterWrite)[0].a[0], kSpuReverbWorkIndex);
        EXPECT_EQ(g.calls_of(kSpuRegisterWrite)[0].a[1], g.word(kReverbWorkStartTable));
        EXPECT_EQ(g.calls_of(kSpuRegisterWrite)[0].a[2], 0u);
    }
}

TEST(SpuLibraryStart, TheCallbackSetterReturnsTheManagersResult)
{
    GameMachine g;
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    ASSERT_EQ(g.call(kSetDmaCallback, {kSpuDmaChannel, 0x800C8000}), End::Returned);
    g.forget_calls();
    ASSERT_EQ(g.call(kSpuSetDmaCallback, {0x800C9000}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x800C8000u);
    ASSERT_EQ(g.m.calls_to(kSetDmaCallback).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kSetDmaCallback)[0].a[0], 4u);
    EXPECT_EQ(g.m.calls_to(kSetDmaCallback)[0].a[1], 0x800C9000u);
    EXPECT_EQ(g.word(kDmaCallbacks + 4 * kSpuDmaChannel), 0x800C9000u);
}

// Interrupted at its calls' returns and resumed there, the start-up and the event opening
// leave what they leave without it (the event's handle apart: each run opens a new one).
TEST(SpuLibraryStart, ResumedAtEachCallsReturn)
{
    GameMachine g;
    const auto start = [&](size_t) {
        dirty_state(g);
        g.put_word(kSpuEventOpened, 1);
        const End end = g.call(kSpuLibraryStart, {0});
        return std::to_string(static_cast<int>(end)) + g.bytes(kSpuReverbState, 32) + g.bytes(kVoiceNoteTable, 48) +
               g.bytes(kSpuTransferMode, 4) + g.bytes(kSpuKeyOnBits, 4);
    };
    EXPECT_EQ(check_resumes(g, {0x800C1DA4, 0x800C1DB0, 0x800C1DF4, 0x800C1E34}, 1, start), std::vector<u32>{});
    const auto open = [&](size_t) {
        g.put_word(kSpuEventOpened, 0);
        g.put_word(kSpuEventWord, 9);
        const End end = g.call(kSpuOpenTransferEvent);
        return std::to_string(static_cast<int>(end)) + g.bytes(kSpuEventOpened, 4) + g.bytes(kSpuEventWord, 4) +
               std::to_string(g.word(kSpuTransferEvent) >> 16);
    };
    EXPECT_EQ(check_resumes(g, {0x800C1E88, 0x800C1E9C, 0x800C1EB4, 0x800C1EC4, 0x800C1ECC}, 1, open),
              std::vector<u32>{});
}

} // namespace
