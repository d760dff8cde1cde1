// The compact debug-port print and its two feeders, called directly: what reaches the
// debug port (the ROM's byte output routine stores each byte there) and the run writer's
// calls, one per literal run. The ROM bytes it prints besides the format's own are the
// synthetic image's (synthetic_image_services.cpp): digits 0-9a-f, '-', '0', ' ', "0x" and
// the message "(unlisted directive: %" closed by ')'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kFormat = 0x80150000;
constexpr u32 kText = 0x80151000;

struct Printed {
    std::string port;
    std::vector<u32> runs;  // the run writer's counts, in order
};

// Prints with up to three register arguments and the rest on the caller's stack.
Printed print(const char* format, std::vector<u32> args)
{
    BiosMachine m;
    m.put_text(kFormat, format);
    m.put_text(kText, "abcd");
    u32 a1 = args.size() > 0 ? args[0] : 0, a2 = args.size() > 1 ? args[1] : 0, a3 = args.size() > 2 ? args[2] : 0;
    for (size_t i = 3; i < args.size(); ++i)
        m.put_word(kStack + 4 * static_cast<u32>(i) + 4, args[i]);
    for (u32 s = 16; s < 24; ++s)
        m.r[s] = 0x200 + s;
    EXPECT_EQ(m.call(kDebugPrint, {kFormat, a1, a2, a3}), End::Returned);
    for (u32 s = 16; s < 24; ++s)
        EXPECT_EQ(m.r[s], 0x200 + s);
    EXPECT_EQ(m.r[29], kStack);
    Printed p{m.debug_port_text(), {}};
    for (const Dispatch& d : m.calls_to(kDebugRun))
        p.runs.push_back(d.a[1]);
    return p;
}

TEST(DebugPrint, WritesItsDirectivesToTheDebugPort)
{
    struct Case {
        const char* format;
        std::vector<u32> args;
        std::string port;
        std::vector<u32> runs;
    };
    const Case cases[] = {
        {"no directive", {}, "no directive", {12}},
        {"", {}, "", {}},
        {"%d%d", {1, 2}, "12", {0, 1, 0, 1}},
        {"%u|%u|%d", {0, 0xFFFFFFFF, 0xFFFFFFFF}, "0|4294967295|-1", {0, 1, 1, 10, 1, 1}},
        {"%i", {0x80000000}, "-2147483648", {0, 10}},
        {"%x %x %x", {0xA0, 0, 0xDEADBEEF}, "a0 0 deadbeef", {0, 1, 1}},
        {"%p", {0xA0}, "0x000000a0", {0, 2}},
        {"[%6s][%3s][%2s]", {kText, 0, kText}, "[  abcd][   ][abcd]", {1, 4, 2, 2, 4, 1}},
        {"%9d|%4x", {7, 0x1F}, "7|1f", {0, 1, 1}},
        {"%c%c", {'h', 0x169}, "hi", {0, 0}},
        {"100%% sure", {}, "100% sure", {3, 5}},
        {"a%yb", {5}, "a(unlisted directive: %y)b", {1, 22, 1}},
        {"%5", {}, "%", {0}},
        {"tail %", {}, "tail %", {5}},
        {"%d %d %d %d %d", {1, 2, 3, 4, 5}, "1 2 3 4 5", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Printed p = print(c.format, c.args);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.runs, c.runs);
    }
}

// Every byte outside the vocabulary, on whichever side of the directive characters it
// sorts (signed, so the bytes from 0x80 sort below them all), gets the ROM's message with
// the byte itself, takes no argument and leaves the scan going on after it.
TEST(DebugPrint, EveryOtherDirectiveCharacterGetsTheMessage)
{
    const std::string vocabulary("diuxpsc%");
    int checked = 0;
    for (int c = 1; c < 256; ++c) {
        if (vocabulary.find(static_cast<char>(c)) != std::string::npos || (c >= '0' && c <= '9'))
            continue;
        const char format[] = {'a', '%', static_cast<char>(c), '%', 'd', 0};
        SCOPED_TRACE(c);
        const Printed p = print(format, {7});
        EXPECT_EQ(p.port, std::string("a(unlisted directive: %") + static_cast<char>(c) + ")7");
        EXPECT_EQ(p.runs, (std::vector<u32>{1, 22, 0, 1}));
        ++checked;
    }
    EXPECT_EQ(checked, 255 - 8 - 10);
}

TEST(DebugPrint, NullFormatReturnsAtOnce)
{
    BiosMachine m;
    ASSERT_EQ(m.call(kDebugPrint, {0, 1, 2, 3}), End::Returned);
    EXPECT_TRUE(m.device_writes().empty());
    EXPECT_EQ(m.r[29], kStack);
}

TEST(DebugPrint, FeedersWriteARunAndAPointedByte)
{
    BiosMachine m;
    m.put_text(kText, "xyz");
    ASSERT_EQ(m.call(kDebugRun, {kText, 3}), End::Returned);
    ASSERT_EQ(m.call(kDebugRun, {kText, 0}), End::Returned);
    ASSERT_EQ(m.call(kDebugBytePointer, {kText + 1}), End::Returned);
    EXPECT_EQ(m.debug_port_text(), "xyzy");
    EXPECT_EQ(m.calls_to(kDebugByte).size(), 4u);
    EXPECT_EQ(m.r[29], kStack);
}

// The fatal report of an unresolved kernel call prints its lines through this print: with
// the report's first format given a text, its line reaches the debug port.
TEST(DebugPrint, CarriesTheUnresolvedCallReport)
{
    SyntheticImage image = SyntheticImage::standard();
    image.text(kUnresolvedFormats[0], "no call %x:%x from %p\n");
    BiosMachine m(image);
    m.put_word(kThreadTableWord, 0x80060000);
    EXPECT_EQ(m.call(kUnresolvedCall, {0xB0, 0x99, 0x80012345}, 3), End::OutOfTime) << "the report never returns";
    EXPECT_EQ(m.debug_port_text(), "no call b0:99 from 0x80012345\n");
}

} // namespace
