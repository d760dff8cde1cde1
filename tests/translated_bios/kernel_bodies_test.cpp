// The seven kernel calls no translated routine serves, as the bootable image's ROM holds
// them (mipsel instructions the test build assembles, guest/kernel_bodies.s), reached
// through the kernel-call vectors and tables the image lays out and run interpreted: the
// TTY ring's put and take under the translated TTY device's read (the line played in RAM),
// the console input scan, the input/output abort, the card's find mode and the boot-failure
// report. Only A0:3Fh, the print the abort and the report call, is a double where a case
// looks at what is printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kA2 = 6, kT1 = 9;
constexpr u32 kLineBlock = 0x80110000;     // status, -, data
constexpr u32 kControlBlock = 0x80110030;  // control, -, control + 2
constexpr u32 kDescriptor = 0x80112000;
constexpr u32 kBuffer = 0x80113000;
constexpr u32 kPrintDouble = 0xBFC7F800;   // A0:3Fh where a case records the print
constexpr u32 kRingEnd = kTtyRingData + 256;

class SevenCalls : public ::testing::Test {
protected:
    // The kernel image with its B0 and C0 tables copied to RAM, as the start-up copies it
    // (the A0 table is the boot's to fill: a case sets the entries it calls).
    SevenCalls() : m(bootable_image()) { m.install_kernel_calls(); }

    u32 kernel_call(u32 vector, u32 number, std::initializer_list<u32> args)
    {
        m.r[kT1] = number;
        EXPECT_EQ(m.call(vector, args), End::Returned) << std::hex << vector << ":" << number;
        EXPECT_EQ(m.r[29], kStack);
        return m.r[kV0];
    }

    // The line in RAM, offering `bytes` one after another (each poll acknowledges through
    // the control block, and the next byte turns up), then nothing.
    void offer(std::string bytes)
    {
        line = std::move(bytes);
        m.put_word(kUartDataWord, kLineBlock);
        m.put_word(kUartControlWord, kControlBlock);
        m.put_bytes(kControlBlock, std::string(3, '\0'));
        show_next();
        m.on_store = [this](u32 address, u32 value, u32 width) {
            if ((address & 0x1FFFFFFF) == (kControlBlock & 0x1FFFFFFF) && width == 1 && value == 0x20) {
                line.erase(0, 1);
                show_next();
            }
        };
    }
    void show_next()
    {
        const char status = static_cast<char>(line.empty() ? kUartTransmitReady : kUartReceived | kUartTransmitReady);
        m.put_bytes(kLineBlock, std::string{status, 0, line.empty() ? '\0' : line[0]});
    }

    // A0:3Fh as a double that records its format text and first two arguments.
    void record_prints()
    {
        m.set_kernel_call(kA0Vector, 0x3F, kPrintDouble);
        Double d = returning_v0(0);
        d.action = [this](CPUState* ctx) {
            std::string format;  // a text of the ROM
            for (u32 at = ctx->gpr[kA0]; ctx->read_byte(at) != 0 && format.size() < 80; ++at)
                format.push_back(static_cast<char>(ctx->read_byte(at)));
            prints.push_back({format, ctx->gpr[kA1], ctx->gpr[kA2]});
        };
        m.stand_in(kPrintDouble, d);
    }
    struct Print {
        std::string format;
        u32 a1, a2;
    };

    BiosMachine m;
    std::string line;
    std::vector<Print> prints;
};

TEST_F(SevenCalls, TheTtyReadDrainsTheLineIntoTheRingAndTakesItBackThroughTheImagesCalls)
{
    // The ring starts near the end of its data area, so that both pointers wrap.
    m.put_word(kTtyRingPointerA, kRingEnd - 2);
    m.put_word(kTtyRingPointerB, kRingEnd - 2);
    offer("tty");
    m.put_word(kDescriptor, 0x1);  // a blocking read
    m.put_word(kDescriptor + 8, kBuffer);
    m.put_word(kDescriptor + 12, 3);
    ASSERT_EQ(m.call(kTtyTransfer, {kDescriptor, 1}), End::Returned);
    m.on_store = nullptr;
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.bytes(kBuffer, 3), "tty");
    EXPECT_EQ(m.word(kDescriptor + 12), 0u);
    EXPECT_EQ(m.bytes(kRingEnd - 2, 2), "tt");
    EXPECT_EQ(m.bytes(kTtyRingData, 1), "y") << "the third byte at the start again";
    EXPECT_EQ(m.word(kTtyRingPointerA), kTtyRingData + 1) << "taken up to where it was put";
    EXPECT_EQ(m.word(kTtyRingPointerB), kTtyRingData + 1);
    const biostest::KernelBodies& k = kernel_bodies();
    EXPECT_EQ(m.calls_to(k.ring_put).size(), 3u);
    EXPECT_EQ(m.calls_to(k.ring_take).size(), 3u);
}

TEST_F(SevenCalls, AFullRingDropsWhatMoreComesAndTheScanDrainsTheLine)
{
    m.put_word(kTtyRingPointerA, kTtyRingData);
    m.put_word(kTtyRingPointerB, kTtyRingData);
    for (u32 i = 0; i < 300; ++i)
        kernel_call(kC0Vector, 0x15, {kTtyRing, 0x100 | (i & 0xFF)});
    EXPECT_EQ(m.word(kTtyRingPointerB), kRingEnd - 1) << "255 values: one place stays free";
    EXPECT_EQ(m.word(kTtyRingPointerA), kTtyRingData);
    for (u32 i = 0; i < 255; ++i)
        ASSERT_EQ(kernel_call(kC0Vector, 0x17, {kTtyRing}), i & 0xFF);
    EXPECT_EQ(m.word(kTtyRingPointerA), m.word(kTtyRingPointerB)) << "empty again";

    // The console input scan (C0:16h) moves what the line holds into the ring.
    offer("ab");
    kernel_call(kC0Vector, 0x16, {});
    m.on_store = nullptr;
    EXPECT_EQ(m.word(kTtyRingPointerB), kTtyRingData + 1) << "two more values, wrapped";
    EXPECT_EQ(m.bytes(kRingEnd - 1, 1) + m.bytes(kTtyRingData, 1), "ab");
    EXPECT_EQ(m.calls_to(kUartPoll).size(), 3u) << "polled until the line had nothing";
}

TEST_F(SevenCalls, TheAbortPrintsItsMessageAndFails)
{
    record_prints();
    m.put_text(0x80120000, "no such operation");
    EXPECT_EQ(kernel_call(kC0Vector, 0x19, {0x80120000}), 0xFFFFFFFFu);
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, "io abort: %s\n");
    EXPECT_EQ(prints[0].a1, 0x80120000u);
}

TEST_F(SevenCalls, TheFindModeIsKeptAndAnswered)
{
    for (u32 mode : {1u, 0u, 5u}) {
        kernel_call(kC0Vector, 0x1A, {mode});
        EXPECT_EQ(m.word(kFindModeWord), mode);
        EXPECT_EQ(kernel_call(kC0Vector, 0x1D, {}), mode);
    }
}

TEST_F(SevenCalls, TheBootFailureReportPrintsAndStaysInItsLoop)
{
    record_prints();
    const biostest::KernelBodies& k = kernel_bodies();
    m.set_kernel_call(kA0Vector, 0xA1, k.boot_failure);
    m.stand_in(k.boot_failure_halt, stopping());
    m.r[kT1] = 0xA1;
    EXPECT_EQ(m.call(kA0Vector, {0x42, 0x38A}), End::Stopped) << "it does not return";
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].format, "system error %c %x\n");
    EXPECT_EQ(prints[0].a1, 0x42u);
    EXPECT_EQ(prints[0].a2, 0x38Au);
}

} // namespace
