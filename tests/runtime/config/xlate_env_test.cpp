// Text translation under the switches that are read once per run (PSX_XLATE_LE and
// PSX_XLATE_ALLOW_NUL, set for this whole executable), and the capture table filled to
// its limit (which would leave nothing to capture for other tests in the same process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/config/text_xlate.h"
#include "tests/runtime/config/xlate_test_support.h"

using namespace xlate_test;

namespace {

constexpr uint32_t kText = 0x80100000;

class XlateSwitches : public XlateTest {};

TEST_F(XlateSwitches, LowByteFirstCodesAndControlBytesAllowed)
{
    const Bytes hai = sjis("はい");
    const Bytes with_control = sjis("は") + Bytes{0x05} + sjis("い");
    Tables t;
    t.write("t.toml", "[[entry]]\nsrc_hex = \"" + hex_of(hai) + "\"\nen = \"Hi\"\n[[entry]]\nsrc_hex = \"" +
                          hex_of(with_control) + "\"\nen = \"A\\nB\"\n");
    init(t.root(), "en");
    put(kText - 1, Bytes{0} + hai + Bytes{0});
    put(kText + 0x100 - 1, Bytes{0} + with_control + Bytes{0});
    const CPUState ctx = call(Args{.a0 = kText, .a1 = kText + 0x100});
    ASSERT_EQ(ctx.gpr[kRegA0], kScratch);
    EXPECT_EQ(hex_of(get(kScratch, 5)), "6782898200");
    // The 0x05 no longer stops the rewrite; the line feed of a nul record is dropped.
    ASSERT_EQ(ctx.gpr[kRegA1], kScratch + kSlot);
    EXPECT_EQ(hex_of(get(kScratch + kSlot, 5)), "6082618200");
}

TEST_F(XlateSwitches, TheCaptureTableStopsAt60000Strings)
{
    setenv("PSX_XLATE_CAPTURE", "1", 1);
    Tables t;
    init(t.root(), "en");
    // Distinct Japanese strings: three hiragana from 80, 512,000 of them.
    auto place = [](int n) {
        const uint8_t c0 = uint8_t(0x9F + n % 80), c1 = uint8_t(0x9F + n / 80 % 80), c2 = uint8_t(0x9F + n / 6400);
        put(kText - 1, Bytes{0, 0x82, c0, 0x82, c1, 0x82, c2, 0});
    };
    const int start = std::stoi(stats()["distinct_captured"]);
    ASSERT_LT(start, 60000);
    int n = 0;
    for (; start + n < 60000; ++n) {
        place(n);
        call(Args{.a0 = kText});
    }
    EXPECT_EQ(stats()["distinct_captured"], "60000");
    place(n);   // the 60001st
    call(Args{.a0 = kText});
    EXPECT_EQ(stats()["distinct_captured"], "60000");
    // A string already there is still counted.
    place(0);
    call(Args{.a0 = kText, .a1 = kText});
    bool found = false;
    auto list = parse_json(debug("all", 16 << 20));   // 60,000 records need more than the usual 1 MiB
    for (int i = 0; i < 60000 && !found; ++i)
        if (list["[" + std::to_string(i) + "].hex"] == "829f829f829f") {
            EXPECT_EQ(list["[" + std::to_string(i) + "].count"], "3");
            found = true;
        }
    EXPECT_TRUE(found);
}

} // namespace
