// The controller routines on the booted kernel's pad driver: the start installs the manager
// if needed, puts nothing pressed into the button word and starts the driver on it with the
// vertical blank left to the library; the read follows the host's pad through the driver,
// whole word inverted, also from a vertical-blank callback of guest code as the game reads
// it; the stop stops the driver and leaves the word as it last was.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/sio/pad.h"
#include "tests/translated_game/interrupt_callbacks.h"
#include "tests/translated_game/game_machine.h"
#include "translated_bios/sio_driver_addresses.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/pad_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2, kSp = 29;

// What the read answers for the host's pad (active low): the driver keeps the pad's two data
// bytes in the word's low half, the first (the low eight buttons) above the second.
u32 pressed_low_half(u16 held)
{
    const u32 word = static_cast<u32>((held & 0xFF) << 8 | held >> 8);
    return ~word & 0xFFFF;
}

void next_field(GameMachine& g)
{
    ASSERT_EQ(g.call(kVsync, {0}), End::Returned);
}

TEST(Pads, TheStartInstallsTheManagerAndStartsTheDriverOnTheButtonWord)
{
    GameMachine g;
    g.put_word(kPadButtonWord, 0x12345678);
    g.forget_calls();
    ASSERT_EQ(g.call(kPadStart, {0x55}), End::Returned);
    EXPECT_EQ(g.word(kPadModeWord), 0x55u);
    EXPECT_EQ(g.half(kManagerState + kInstalled), 1u) << "installed";
    // (The install's own registration of the vertical-blank layer makes the first B0:5Bh.)
    const std::vector<u32> calls{kInstallCallbackManager, kPadChangeClearStub, kPadInitStartStub, kPadChangeClearStub};
    EXPECT_EQ(g.m.sequence_of({kInstallCallbackManager, kPadInitStartStub, kPadChangeClearStub}), calls);
    const biostest::Dispatch install = g.m.calls_to(kInstallCallbackManager).at(0);
    EXPECT_EQ(install.a[0], 0x55u);
    EXPECT_EQ(install.ra, 0x800CDE8Cu);
    const biostest::Dispatch init = g.m.calls_to(kPadInitStartStub).at(0);
    EXPECT_EQ(init.a[0], kPadDriverType);
    EXPECT_EQ(init.a[1], kPadButtonWord);
    EXPECT_EQ(init.ra, 0x800CDEA0u);
    const biostest::Dispatch clear = g.m.calls_to(kPadChangeClearStub).at(1);
    EXPECT_EQ(clear.a[0], 0u);
    EXPECT_EQ(clear.ra, 0x800CDEA8u);
    EXPECT_EQ(g.word(virezazi::sio::kPadAckFlag), 0u) << "the driver leaves the blank to the library";
    EXPECT_EQ(g.r[kSp], kStack);
    // Read before the driver has written the word: nothing pressed.
    ASSERT_EQ(g.call(kPadRead), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
}

// Field by field the read answers what the host's pad holds, through the kernel's driver.
TEST(Pads, TheReadFollowsTheHostsPad)
{
    GameMachine g;
    sio_set_pad_connected(0, 1);
    ASSERT_EQ(g.call(kPadStart, {0}), End::Returned);
    const u16 states[] = {PAD_BUTTONS_RELEASED,
                          static_cast<u16>(~PAD_BTN_CROSS),
                          static_cast<u16>(~(PAD_BTN_START | PAD_BTN_SELECT)),
                          static_cast<u16>(~(PAD_BTN_UP | PAD_BTN_CIRCLE | PAD_BTN_R1)),
                          0x0000,
                          PAD_BUTTONS_RELEASED};
    for (u16 held : states) {
        SCOPED_TRACE(testing::Message() << std::hex << held);
        sio_set_pad_state(held);
        next_field(g);
        ASSERT_EQ(g.call(kPadRead), End::Returned);
        EXPECT_EQ(g.r[kV0] & 0xFFFF, pressed_low_half(held));
        EXPECT_EQ(g.r[kV0], ~g.word(kPadButtonWord)) << "the whole word inverted";
    }
}

// A vertical-blank callback of guest code in slot 0 reads the pad once a field, from the
// interrupt, as the game's per-frame callback does, and sees each field's pad.
TEST(Pads, AVerticalBlankCallbackReadsEachFieldsPad)
{
    GameMachine g;
    sio_set_pad_connected(0, 1);
    sio_set_pad_state(PAD_BUTTONS_RELEASED);
    ASSERT_EQ(g.call(kPadStart, {0}), End::Returned);
    InterruptCallbacks p(g);
    p.put("frame_counter", kVblankCount);
    p.put("in_interrupt", kReadInInterrupt);
    p.put("pad_read", kPadRead);
    next_field(g);
    ASSERT_EQ(g.call(kSetVblankCallback, {p.address("vblank_callback")}), End::Returned);
    const u16 states[] = {static_cast<u16>(~PAD_BTN_SQUARE), static_cast<u16>(~PAD_BTN_LEFT),
                          static_cast<u16>(~(PAD_BTN_L2 | PAD_BTN_TRIANGLE)), PAD_BUTTONS_RELEASED};
    for (u16 held : states) {
        sio_set_pad_state(held);
        next_field(g);
    }
    ASSERT_EQ(p.word("vblank_runs"), 4u);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(p.word("buttons_seen", i) & 0xFFFF, pressed_low_half(states[i])) << i;
        EXPECT_EQ(p.word("inside_seen", i), 1u);
    }
}

// The word as the driver wrote it, inverted whole.
TEST(Pads, TheReadInvertsTheWholeWord)
{
    GameMachine g;
    g.record_calls(kPadButtonsStub, 0, 0x4321);
    struct Case {
        u32 word, read;
    } cases[] = {{0xFFFFFFFF, 0}, {0xFFFFFFFE, 1}, {0, 0xFFFFFFFF}, {0x0000FFFF, 0xFFFF0000}, {0x5A5AA5A5, 0xA5A55A5A}};
    g.time_loads(false);
    ASSERT_EQ(g.call(kPadRead), End::Returned);
    for (const Case& c : cases) {
        g.put_word(kPadButtonWord, c.word);
        g.forget_calls();
        ASSERT_EQ(g.call(kPadRead), End::Returned);
        EXPECT_EQ(g.r[kV0], c.read) << std::hex << c.word;
        ASSERT_EQ(g.calls_of(kPadButtonsStub).size(), 1u) << "the driver asked first";
        EXPECT_EQ(g.calls_of(kPadButtonsStub)[0].ra, 0x800CDEC8u);
        // Its two blocks, two loads (the word and ra).
        EXPECT_EQ(g.cycles(), instructions_of({{kPadRead, kPadStop}}) - 2);
    }
}

// With the manager installed already the start does not install it again (the install
// answers 0 and changes nothing) and still starts the driver and hands the blank over.
TEST(Pads, TheStartWithTheManagerInstalledStillStartsTheDriver)
{
    GameMachine g;
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    ASSERT_EQ(g.call(kSetIrqHandler, {5, kVblankHandler}), End::Returned);
    const std::string state = g.bytes(kManagerState, 4 * kManagerStateWords);
    g.forget_calls();
    ASSERT_EQ(g.call(kPadStart, {7}), End::Returned);
    EXPECT_EQ(g.bytes(kManagerState, 4 * kManagerStateWords), state);
    EXPECT_TRUE(g.m.calls_to(kSaveContextStub).empty());
    EXPECT_EQ(g.m.calls_to(kPadInitStartStub).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kPadChangeClearStub).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kPadChangeClearStub).at(0).a[0], 0u);
    EXPECT_EQ(g.word(kPadButtonWord), 0xFFFFFFFFu);
    EXPECT_EQ(g.word(kPadModeWord), 7u);
}

// The stop: the driver stopped (the word no longer follows the pad), the word as it was.
TEST(Pads, TheStopLeavesTheWordAsTheDriverLastWroteIt)
{
    GameMachine g;
    sio_set_pad_connected(0, 1);
    sio_set_pad_state(static_cast<u16>(~PAD_BTN_CROSS));
    ASSERT_EQ(g.call(kPadStart, {0}), End::Returned);
    next_field(g);
    const u32 word = g.word(kPadButtonWord);
    g.forget_calls();
    ASSERT_EQ(g.call(kPadStop), End::Returned);
    EXPECT_EQ(g.m.calls_to(kPadStopStub).size(), 1u);
    EXPECT_EQ(g.m.calls_to(kPadStopStub).at(0).ra, 0x800CDEF8u);
    EXPECT_EQ(g.r[kSp], kStack);
    sio_set_pad_state(static_cast<u16>(~PAD_BTN_START));
    next_field(g);
    next_field(g);
    EXPECT_EQ(g.word(kPadButtonWord), word);
    ASSERT_EQ(g.call(kPadRead), End::Returned);
    EXPECT_EQ(g.r[kV0] & 0xFFFF, pressed_low_half(static_cast<u16>(~PAD_BTN_CROSS)));
}

} // namespace
