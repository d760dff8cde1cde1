// The BIOS program's start and end: the start routine hands main's result to the exit
// path, terminate never comes back (one hook and its own loop for status 0, the halt loop
// otherwise, interrupts served in both), the start-up list runner, the debug-port output
// and the hooks that return at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/boot_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kS0 = 16, kS1 = 17, kS2 = 18, kSp = 29, kRa = 31;

TEST(ProgramStart, MainsResultGoesToTheExitPath)
{
    BiosMachine m;
    // Everything the start routine calls before main is replaced by a plain return, so only the
    // handover from main to the exit path is left to check.
    for (u32 hook : {kStartHook1, kStartHook2, kStartHook3, kDebugText, kStartupListRunner, kStartHook4, kStartHook5,
                     kStartHook6, kStartHook7})
        m.stand_in(hook, returning());
    m.stand_in(kBiosMain, returning_v0(7));
    m.stand_in(kExitPath, stopping());
    ASSERT_EQ(m.call(kStartRoutine), End::Stopped);
    ASSERT_EQ(m.calls_to(kDebugText).size(), 1u);
    EXPECT_EQ(m.calls_to(kDebugText)[0].a[0], kStartText);
    const Dispatch exit = m.calls_to(kExitPath).at(0);
    EXPECT_EQ(exit.a[0], 7u) << "main's v0";
    EXPECT_EQ(exit.ra, kRunWriter) << "a return address past the routine: the exit is not expected back";
    // The frame is 24 bytes with ra at its offset 20, which is the word at kStack - 4.
    EXPECT_EQ(m.word(kStack - 24 + 20), kSentinel) << "ra saved in the frame";
}

TEST(ProgramStart, TerminateNeverReturns)
{
    struct Case {
        const char* what;
        u32 status;
        u32 loop;
        size_t hook_calls;
    };
    // The two loops have different addresses, so the pc at which the probe's interrupt arrives
    // tells which one terminate ended in.
    const Case cases[] = {
        {"status 0: one hook, then its own loop", 0, 0xBFC09124, 1},
        {"status 1: the halt loop", 1, kHaltLoop, 0},
        {"a negative status: the halt loop", 0xFFFFFFFF, kHaltLoop, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        // Armed before the call, because terminate gives no later chance to do it.
        m.arm_vblank_probe();
        // Running out of time is the passing end here. A return would go to kSentinel, whose calls
        // are checked to be empty below.
        EXPECT_EQ(m.call(kTerminate, {c.status}, 3), End::OutOfTime) << "it does not return";
        EXPECT_EQ(m.calls_to(kTerminateHook).size(), c.hook_calls);
        EXPECT_TRUE(m.calls_to(kSentinel).empty());
        ASSERT_TRUE(m.probe_taken()) << "interrupts are served in the loop";
        EXPECT_EQ(m.probe_epc(), c.loop) << std::hex << "the loop at 0x" << c.loop;
        // A second delivery shows that the loop went on with interrupts still enabled after the
        // first one was handled.
        EXPECT_GE(m.probe_deliveries(), 2u);
    }
}

TEST(ProgramStart, ListRunnerCallsTheListedRoutinesAndTailJumps)
{
    struct Case {
        const char* what;
        u32 list_word;
        size_t calls;
    };
    const Case cases[] = {
        {"a word of 0 is passed over", 0, 0},
        {"a routine is called", 0x80040000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list word is part of the image the machine is built from, so each case needs a
        // machine of its own.
        BiosMachine m(SyntheticImage::standard().word(kStartupList2, c.list_word));
        // The result 0x55 makes the later check of v0 meaningful: the runner must end with 0, not
        // with what the listed routine returned.
        m.stand_in(0x80040000, returning_v0(0x55));
        m.put_word(kErrnoPointer, 0x4C60);
        // Marks in s0 to s2, which a routine must hand back unchanged to its caller.
        m.r[kS0] = 0x50;
        m.r[kS1] = 0x51;
        m.r[kS2] = 0x52;
        ASSERT_EQ(m.call(kStartupListRunner), End::Returned);
        EXPECT_EQ(m.calls_to(0x80040000).size(), c.calls);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(m.r[kA0], 0x4C60u) << "a0 = the word at 0x4B88 for the tail";
        // The sentinel comes after the tail, so the run ends only once the tail has been entered.
        EXPECT_EQ(m.sequence_of({kStartupListRunner, kRunnerTail, kSentinel}),
                  (std::vector<u32>{kStartupListRunner, kRunnerTail, kSentinel}));
        EXPECT_EQ(m.r[kS0], 0x50u);
        EXPECT_EQ(m.r[kS1], 0x51u);
        EXPECT_EQ(m.r[kS2], 0x52u);
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST(ProgramStart, DebugPortTextStoresEachByteAndNothingMore)
{
    // The empty text must store nothing, so the closing zero is never sent. The last text has a
    // newline and a byte above 0x7F: six bytes give six stores, with no carriage return added.
    for (const std::string& text : {std::string(""), std::string("abc"), std::string("line\n\xE9")}) {
        SCOPED_TRACE(text);
        BiosMachine m;
        m.put_text(0x80100000, text);
        ASSERT_EQ(m.call(kDebugText, {0x80100000}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(m.device_writes().size(), text.size()) << "one byte store per byte";
        EXPECT_EQ(m.debug_port_text(), text);
    }
}

TEST(ProgramStart, DebugPortByteStoresTheLowByte)
{
    BiosMachine m;
    ASSERT_EQ(m.call(kDebugByte, {0x1234}), End::Returned);
    EXPECT_EQ(m.device_writes(), (std::vector<DeviceWrite>{{kDebugPort, 0x34, 1}}));
    EXPECT_EQ(m.r[kV0], 0x1F800000u) << "the base it used";
}

TEST(ProgramStart, HooksChangeNothing)
{
    BiosMachine m;
    for (u32 hook : {kStartHook1, kStartHook2, kStartHook3, kStartHook4, kStartHook5, kStartHook6, kStartHook7,
                     kTerminateHook, kRunnerTail}) {
        SCOPED_TRACE(hook);
        // Each register gets a value of its own, 0x44440001 for register 1, so that a swap shows
        // as well as an overwrite. Register 0 is left out because it always reads as zero.
        for (u32 i = 1; i < 32; ++i)
            m.r[i] = 0x44440000 + i;
        // Set after the marks, which would otherwise overwrite them: the hook needs kSentinel in
        // ra to get back.
        m.r[kSp] = kStack;
        m.r[kRa] = kSentinel;
        u32 before[32];
        for (u32 i = 0; i < 32; ++i)
            before[i] = m.r[i];
        // Counted anew for each hook, since all of them run on the same machine.
        const size_t writes = m.device_writes().size();
        ASSERT_EQ(m.run(hook), End::Returned);
        u32 after[32];
        for (u32 i = 0; i < 32; ++i)
            after[i] = m.r[i];
        EXPECT_EQ(changed_registers(before, after), 0u);
        EXPECT_EQ(m.device_writes().size(), writes);
    }
}

} // namespace
