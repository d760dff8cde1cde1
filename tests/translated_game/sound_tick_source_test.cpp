// What drives the sound tick: the tick mode through the image's jump table (with the video
// mode read from its word), the tick set-up on the real root-counter routines (counter 2's
// registers written as their own test checks them, counter 3 refused), the critical-section
// wrappers and the interrupt manager, whose interrupts then call the tick, and the two
// handlers between an interrupt and the tick routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/root_counter_addresses.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;

constexpr u32 kCounter2Mode = 0x1F801124, kCounter2Target = 0x1F801128, kCounter2Count = 0x1F801120;
constexpr u32 kOldHandler = 0x800F0900;

u8 byte_at(const GameMachine& g, u32 a)
{
    return static_cast<u8>(g.bytes(a, 1)[0]);
}

TEST(SoundTickMode, TheRateAndTheModeTheSetUpReads)
{
    struct Case {
        u32 mode, video;
        u32 direct, mode_after, rate;
    } cases[] = {
        {0x1000, 0, 1, 0, 60},              // the table's entry for 0: the video mode's rate
        {0x1000, 1, 1, 0, 50},
        {60, 0, 0, 60, 60},                 // 6 and above: the mode is the rate
        {0x103C, 0, 1, 60, 60},
        {0x2005, 0, 0, 8197, 8197},         // bit 0x1000 clear: the whole value
        {0xFFFFFFFF, 0, 1, 4095, 4095},     // bit 0x1000 set in -1
        {0xFFFFE000, 0, 0, 0xFFFFE000, 60}, // negative: 60, the mode kept
        {1, 1, 0, 5, 50},                   // 50 Hz video: the vertical blank
        {1, 0, 0, 50, 50},
        {4, 0, 0, 5, 60},                   // 60 Hz video: the vertical blank
        {4, 1, 0, 60, 60},
        {2, 0, 0, 2, 240},
        {3, 0, 0, 3, 120},
        {5, 1, 0, 5, 50},
        {5, 7, 0, 5, 60},                   // another video mode counts as 60 Hz
        {5, 0, 0, 5, 60},                   // 60 Hz video, tested first
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " video " << c.video);
        g.put_word(kVideoModeWord, c.video);
        ASSERT_EQ(g.call(kTickMode, {c.mode}), End::Returned);
        EXPECT_EQ(g.word(kSoundTickDirect), c.direct);
        EXPECT_EQ(g.word(kSoundTickModeWord), c.mode_after);
        EXPECT_EQ(g.word(kSoundTickRate), c.rate);
    }
}

struct SetUpCase {
    const char* what;
    u32 mode, direct, flag;
    u32 target;             // written to counter 2 (0: no counter written)
    u8 irq, halve, vsync_cb;
    u32 handler;            // registered for the interrupt (0: none)
    bool saved;             // the handler there before kept and chained
};

TEST(SoundTickSetUp, TheSourceForEachMode)
{
    const SetUpCase cases[] = {
        {"240 Hz", 2, 0, 1, 17640, 6, 0, 0, kSoundTick, false},
        {"120 Hz", 3, 0, 1, 35280, 6, 0, 0, kSoundTick, false},
        {"60 Hz: twice the rate, every second interrupt", 60, 0, 1, 35280, 6, 1, 0, kTickHalved, false},
        {"60 Hz direct: 70560 cut to 16 bits", 60, 1, 1, 5024, 6, 0, 0, kSoundTick, false},
        {"69 halves", 69, 0, 1, 30678, 6, 1, 0, kTickHalved, false},
        {"70 does not", 70, 0, 1, 60480, 6, 0, 0, kSoundTick, false},
        {"8197 Hz", 8197, 0, 1, 516, 6, 0, 0, kSoundTick, false},
        {"-8192: -258 in 16 bits, halved", 0xFFFFE000, 0, 1, 65278, 6, 1, 0, kTickHalved, false},
        {"the vertical blank, counter 3 refused", 5, 0, 1, 0, 0, 0, 0, kTickChained, true},
        {"the vertical-blank callback", 5, 0, 0, 0, 0, 0, 1, 0, false},
        {"no source", 0, 0, 1, 0, 255, 0, 0, 0, false},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
        g.record_calls(kSoundTick);
        g.forget_calls();
        g.put_word(kSoundTickModeWord, c.mode);
        g.put_word(kSoundTickDirect, c.direct);
        g.put_bytes(kSoundTickVsyncCb, "\x7\x7\x7");
        g.put_word(kSoundTickSavedHandler, 0x1234);
        ASSERT_EQ(g.call(c.flag != 0 ? kTickSetUpCounter : kTickSetUpPlain), End::Returned);
        EXPECT_EQ(byte_at(g, kSoundTickIrq), c.irq);
        EXPECT_EQ(byte_at(g, kSoundTickHalve), c.halve);
        EXPECT_EQ(byte_at(g, kSoundTickVsyncCb), c.vsync_cb);
        // The vertical-blank layer's handler is the one there before on line 0.
        EXPECT_EQ(g.word(kSoundTickSavedHandler), c.saved ? kVblankHandler : 0u);
        // Counter 2 reset and set up as the root-counter routines do it; counter 3 writes nothing.
        std::vector<DeviceWrite> counter_writes;
        for (const DeviceWrite& w : g.device_writes())
            if ((w.address & 0x1FFFFF00) == 0x1F801100)
                counter_writes.push_back({w.address & 0x1FFFFFFF, w.value, w.width});
        const std::vector<DeviceWrite> want =
            c.target == 0 ? std::vector<DeviceWrite>{}
                          : std::vector<DeviceWrite>{{kCounter2Count, 0, 2}, {kCounter2Mode, 0, 2},
                                                     {kCounter2Target, c.target, 2}, {kCounter2Mode, 0x258, 2}};
        EXPECT_EQ(counter_writes, want);
        const bool counted = c.irq != 255 && c.vsync_cb == 0;
        EXPECT_EQ(g.m.calls_to(kRcntResetCount).size(), counted ? 1u : 0u);
        if (counted) {
            const std::vector<biostest::Dispatch> setups = g.m.calls_to(kRcntSetUp);
            ASSERT_EQ(setups.size(), 1u);
            EXPECT_EQ(setups[0].a[0], c.target == 0 ? kTickCounter3 : kTickCounter2);
            EXPECT_EQ(setups[0].a[2], kTickCounterFlags);
        }
        // The registrations, inside one critical section, and what the manager keeps of them.
        const std::vector<biostest::Dispatch> irqs = g.m.calls_to(kSetIrqHandler);
        const u32 handler_of_6 = g.word(kManagerState + kHandlers + 4 * 6);
        if (c.saved) {
            ASSERT_EQ(irqs.size(), 2u);
            EXPECT_EQ(std::vector<u32>(irqs[0].a, irqs[0].a + 2), (std::vector<u32>{0, 0}));
            EXPECT_EQ(std::vector<u32>(irqs[1].a, irqs[1].a + 2), (std::vector<u32>{0, kTickChained}));
            EXPECT_EQ(g.word(kManagerState + kHandlers), kTickChained);
        } else if (c.handler != 0) {
            ASSERT_EQ(irqs.size(), 1u);
            EXPECT_EQ(std::vector<u32>(irqs[0].a, irqs[0].a + 2), (std::vector<u32>{6, c.handler}));
            EXPECT_EQ(handler_of_6, c.handler);
        } else {
            EXPECT_TRUE(irqs.empty());
            EXPECT_EQ(g.word(kManagerState + kHandlers), kVblankHandler);
        }
        if (c.saved || c.handler == 0) {
            EXPECT_EQ(handler_of_6, 0u);
        }
        EXPECT_EQ(g.m.calls_to(kSetVblankCallback).size(), c.vsync_cb);
        if (c.vsync_cb != 0) {
            EXPECT_EQ(g.m.calls_to(kSetVblankCallback)[0].a[0], kSoundTick);
        }
        EXPECT_EQ(g.word(kVblankCallbacks), c.vsync_cb != 0 ? kSoundTick : 0u);
        EXPECT_EQ(g.m.calls_to(kEnterCriticalSection).size(), c.irq == 255 ? 0u : 1u);
        EXPECT_EQ(g.m.calls_to(kLeaveCriticalSection).size(), c.irq == 255 ? 0u : 1u);

        // Some fields later the source has ticked from the interrupt, unless there is none (the
        // slowest, -8192 halved, ticks about once in two fields).
        g.forget_calls();
        for (int field = 0; field < 6; ++field)
            ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
        if (c.irq == 255) {
            EXPECT_TRUE(g.calls_of(kSoundTick).empty());
        } else {
            EXPECT_GE(g.calls_of(kSoundTick).size(), 2u);
        }
    }
}

// The set-up in guest cycles with no source (mode 0), loads untimed: the frame, the fixed wait
// of 1,000 turns of its two-instruction loop, the bytes and words cleared with the mode read
// (one load), the tests for 2 and 0, no source set, the end (three loads); nothing called.
TEST(SoundTickSetUp, TheFixedWaitCostsItsThousandTurns)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        g.forget_calls();
        g.put_word(kSoundTickModeWord, 0);
        g.put_bytes(kSoundTickIrq, "\x55");
        ASSERT_EQ(g.call(kTickSetUp, {1}), End::Returned);
    }
    EXPECT_EQ(g.cycles(), instructions_of({{kTickSetUp, 0x800C5BDC}}) + 1000 * instructions_of({{0x800C5BDC, 0x800C5BE4}}) +
                              instructions_of({{0x800C5BE4, 0x800C5C18}}) - 1 + instructions_of({{0x800C5C98, 0x800C5CA0}}) +
                              instructions_of({{0x800C5E18, kTickSetUp + 4 * 154}}) - 3);
    EXPECT_EQ(byte_at(g, kSoundTickIrq), kTickIrqNone);
    EXPECT_TRUE(g.device_writes().empty());
    EXPECT_TRUE(g.m.calls_to(kEnterCriticalSection).empty());
}

TEST(SoundTickHandlers, ChainedAndHalved)
{
    GameMachine g;
    g.record_calls(kSoundTick);
    g.record_calls(kOldHandler);
    // The chained one: the saved handler first when there is one.
    for (u32 saved : {kOldHandler, 0u}) {
        g.forget_calls();
        g.put_word(kSoundTickSavedHandler, saved);
        ASSERT_EQ(g.call(kTickChained), End::Returned);
        EXPECT_EQ(g.m.sequence_of({kOldHandler, kSoundTick}),
                  saved != 0 ? (std::vector<u32>{kOldHandler, kSoundTick}) : (std::vector<u32>{kSoundTick}));
    }
    // The halved one: every second call ticks, the phase flipping.
    g.forget_calls();
    g.put_word(kSoundTickPhase, 0);
    std::vector<u32> phases;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(g.call(kTickHalved), End::Returned);
        phases.push_back(g.word(kSoundTickPhase));
    }
    EXPECT_EQ(phases, (std::vector<u32>{1, 0, 1, 0}));
    EXPECT_EQ(g.calls_of(kSoundTick).size(), 2u);
    EXPECT_TRUE(g.calls_of(kOldHandler).empty());
}

} // namespace
