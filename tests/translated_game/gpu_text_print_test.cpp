// The formatted print into a text stream: plain text, the conversions of the tests' table
// (decimal, hexadecimal through the game's digits, character, string measured by the BIOS's
// length on the translated kernel), widths and the zero flag, an unknown conversion (an empty
// text, never stack bytes), the stream and selected forms, a full buffer.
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
constexpr u32 kFormat = 0x80100000, kStrings = 0x80100400;

u32 stream_record(u32 n)
{
    return kTextStreamTable + kTextStreamBytes * n;
}

class GpuPrint : public testing::Test {
protected:
    GpuPrint()
    {
        g.set_library_state(0);
        g.call(kGpuFontLoad, {320, 256});
        open(100);
        open(100);
        g.call(kGpuStreamSelect, {0});
    }
    void open(u32 capacity) { g.call(kGpuStreamOpen, {0, 0, 256, 200}, {0, capacity}); }
    std::string buffer(u32 n) const
    {
        const TextStream s = text_stream_from(g.bytes(stream_record(n), kTextStreamBytes));
        return g.bytes(s.buffer, static_cast<u32>(s.count));
    }
    void empty(u32 n)
    {
        g.put_word(stream_record(n) + kStreamCount, 0);
    }
    // The selected form: a0 the format, the values in a1-a3 and the stack words.
    End print(const std::string& format, const std::vector<u32>& values = {})
    {
        g.put_bytes(kFormat, format + '\0');
        std::vector<u32> v = values;
        v.resize(std::max<size_t>(v.size(), 3), 0);
        std::vector<u32> stack(v.begin() + 3, v.end());
        switch (stack.size()) {
        case 0: return g.call(kGpuPrint, {kFormat, v[0], v[1], v[2]});
        case 1: return g.call(kGpuPrint, {kFormat, v[0], v[1], v[2]}, {stack[0]});
        default: return g.call(kGpuPrint, {kFormat, v[0], v[1], v[2]}, {stack[0], stack[1]});
        }
    }
    GpuMachine g;
};

TEST_F(GpuPrint, ConversionsAndWidths)
{
    g.put_bytes(kStrings, std::string("abc\0\0", 5));
    struct Case {
        const char* format;
        std::vector<u32> values;
        std::string text;
    } cases[] = {
        {"hello ~c900\t\n", {}, "hello ~c900\t\n"},
        {"%5d", {static_cast<u32>(-42)}, "  -42"},
        {"%d", {0}, "0"},
        {"%d", {0x80000000}, "-2147483648"},
        {"%d|%d", {2147483647, 12}, "2147483647|12"},
        {"%04x", {0x1F}, "001F"},
        {"%04d", {7}, "   7"},
        {"%x %X", {0, 0xFFFFFFFF}, "0 FFFFFFFF"},
        {"%08x", {0xABC}, "00000ABC"},
        {"%2x", {0x12345}, "12345"},
        {"%3s|", {kStrings + 3}, "   |"},
        {"%s!%5s", {kStrings, kStrings}, "abc!  abc"},
        {"%c%c", {'A', 0x142}, "AB"},
        {"100%%", {}, "100%"},
        {"%d %d %d %d %d", {1, 2, 3, 4, 5}, "1 2 3 4 5"},
        {"end%5", {}, "end"},
        {"%", {}, ""},
    };
    for (const Case& c : cases) {
        empty(0);
        ASSERT_EQ(print(c.format, c.values), End::Returned);
        EXPECT_EQ(buffer(0), c.text) << c.format;
        EXPECT_EQ(g.r[kV0], c.text.size()) << c.format;
        EXPECT_EQ(g.bytes(text_stream_from(g.bytes(stream_record(0), 48)).buffer + c.text.size(), 1),
                  std::string(1, '\0'))
            << "a zero behind the text";
    }
}

// A conversion the table gives no conversion of its own, or a character outside it, appends
// an empty text in its field, whatever the last conversion's length or the caller's a2.
TEST_F(GpuPrint, AnUnknownConversionIsAnEmptyText)
{
    struct Case {
        const char* format;
        std::vector<u32> values;
        std::string text;
    } cases[] = {
        {"%q|", {0x1111, 500}, " |"},               // the first conversion, a2 = 500
        {"%5d|%q|", {static_cast<u32>(-42)}, "  -42| |"},
        {"%s%4Z|", {kStrings}, "abc    |"},
        {"%!%3!", {}, "    "},
    };
    g.put_bytes(kStrings, std::string("abc\0", 4));
    for (const Case& c : cases) {
        empty(0);
        ASSERT_EQ(print(c.format, c.values), End::Returned);
        EXPECT_EQ(buffer(0), c.text) << c.format;
    }
}

// The stream form: a0 an open stream's number, the format in a1; any other a0 is the
// format's address in the selected form.
TEST_F(GpuPrint, TheStreamAndSelectedForms)
{
    g.put_bytes(kFormat, std::string("one %d") + '\0');
    empty(0);
    empty(1);
    ASSERT_EQ(g.call(kGpuPrint, {1, kFormat, 9}), End::Returned);
    EXPECT_EQ(buffer(1), "one 9");
    EXPECT_EQ(buffer(0), "");
    EXPECT_EQ(g.r[kV0], 5u);
    // 2 streams are open: a0 = 2 is an address, read as the format.
    g.put_bytes(0x80000002, std::string("low") + '\0');
    ASSERT_EQ(g.call(kGpuPrint, {2, kFormat, 9}), End::Returned);
    EXPECT_EQ(buffer(0), "low");
    EXPECT_EQ(buffer(1), "one 9");
    // The count grows over calls.
    ASSERT_EQ(g.call(kGpuPrint, {1, kFormat, 10}), End::Returned);
    EXPECT_EQ(g.r[kV0], 11u);
    EXPECT_EQ(buffer(1), "one 9one 10");
    // The selected stream not open: -1, nothing stored.
    g.call(kGpuStreamSelect, {2});
    ASSERT_EQ(g.call(kGpuPrint, {kFormat, 1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
}

// A full buffer: what fits is stored and the call gives -1; later calls give -1 as soon as
// they have a character, and an empty format gives the capacity.
TEST_F(GpuPrint, AFullBuffer)
{
    g.call(kGpuFontLoad, {320, 256});
    open(10);
    g.call(kGpuStreamSelect, {0});
    ASSERT_EQ(print("12345678"), End::Returned);
    EXPECT_EQ(g.r[kV0], 8u);
    ASSERT_EQ(print("abcde"), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    EXPECT_EQ(buffer(0), "12345678ab");
    ASSERT_EQ(print("%d", {5}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    ASSERT_EQ(print(""), End::Returned);
    EXPECT_EQ(g.r[kV0], 10u);
    EXPECT_EQ(g.bytes(kTextCharPool + 10, 1), std::string(1, '\0')) << "no zero stored past a full buffer";
}

// One more plain character costs one pass of the scan: its blocks less its four loads.
TEST_F(GpuPrint, APlainCharacterCostsOnePass)
{
    constexpr Block kScan{0x800D2BE0, 0x800D2BEC}, kPercent{0x800D2BEC, 0x800D2BF8}, kFull{0x800D2BF8, 0x800D2C0C},
        kAppend{0x800D2C0C, 0x800D2C2C};
    g.time_loads(false);
    u64 cycles[2] = {};
    for (int n = 0; n < 2; ++n)
        for (int warm = 0; warm < 2; ++warm) {
            empty(0);
            ASSERT_EQ(print(n == 0 ? "abc" : "abcd"), End::Returned);
            cycles[n] = g.cycles();
        }
    EXPECT_EQ(cycles[1] - cycles[0], instructions_of({kScan, kPercent, kFull, kAppend}) - 4);
}

// Interrupted at its block start after the string's length and resumed there, a print gives
// the same text.
TEST_F(GpuPrint, ResumedAfterTheStringsLength)
{
    g.put_bytes(kStrings, std::string("text\0", 5));
    const char* formats[] = {"[%s]", "%6s%s"};
    const auto run = [&](size_t i) {
        empty(0);
        const End end = print(formats[i], {kStrings, kStrings + 1});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + buffer(0);
    };
    EXPECT_EQ(check_resumes(g, {0x800D2E18}, std::size(formats), run), std::vector<u32>{});
}

} // namespace
