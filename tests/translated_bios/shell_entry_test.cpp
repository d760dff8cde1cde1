// The intro shell's entry: the expansion-2 size word raised to 0x00080000 or more, the work
// area cleared and no byte beside it, and the main routine (a double here) entered with
// a0 = 1, a1 = 0x80033B5C and the caller's ra; and the shell's byte fill.
#include <gtest/gtest.h>

#include "runtime/machine/memory.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_addresses.h"

namespace {

using namespace biostest;

constexpr u32 kV0 = 2;
constexpr u32 kEntry = 0x80030000;
constexpr u32 kMain = 0x80030064;
constexpr u32 kMemset = 0x80030C60;
constexpr u32 kSize = 0x1F80101C;

TEST(ShellEntry, RaisesTheExpansionSizeClearsTheWorkAreaAndEntersMain)
{
    struct Case {
        u32 before, after;
    };
    for (const Case& c : {Case{0x00070777, 0x00080777}, Case{0x00060000, 0x00080000}, Case{0x00080000, 0x00080000},
                          Case{0x00131F00, 0x00131F00}, Case{0xFFFF0000, 0x00080000}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.before);
        BiosMachine m;
        m.stand_in(kMain, returning());
        psx_write_word(kSize, c.before);
        m.fill(0x80043D40, 0x80045090 - 0x80043D40, 0xEE);
        ASSERT_EQ(m.call(kEntry), End::Returned);
        EXPECT_EQ(psx_read_word(kSize), c.after);
        EXPECT_EQ(m.bytes(0x80043D40, 4), std::string(4, '\xEE'));
        EXPECT_EQ(m.bytes(0x80043D44, 0x80045088 - 0x80043D44), std::string(0x80045088 - 0x80043D44, '\0'));
        EXPECT_EQ(m.bytes(0x80045088, 8), std::string(8, '\xEE'));
        ASSERT_EQ(m.calls_to(kMain).size(), 1u);
        EXPECT_EQ(m.calls_to(kMain)[0].a[0], 1u);
        EXPECT_EQ(m.calls_to(kMain)[0].a[1], 0x80033B5Cu);
        EXPECT_EQ(m.calls_to(kMain)[0].ra, kSentinel) << "the main routine returns straight to the boot code";
    }
}

TEST(ShellEntry, ByteFill)
{
    BiosMachine m;
    constexpr u32 kAt = 0x80100000;
    m.fill(kAt, 16, 0x11);
    ASSERT_EQ(m.call(kMemset, {kAt + 2, 0x1AB, 5}), End::Returned);
    EXPECT_EQ(m.r[kV0], kAt + 2);
    EXPECT_EQ(m.bytes(kAt, 9), std::string("\x11\x11\xAB\xAB\xAB\xAB\xAB\x11\x11"));
    m.fill(kAt, 16, 0x11);
    ASSERT_EQ(m.call(kMemset, {kAt, 0x22, 0}), End::Returned);
    EXPECT_EQ(m.r[kV0], kAt);
    EXPECT_EQ(m.bytes(kAt, 16), std::string(16, '\x11')) << "length 0 writes nothing";
}

} // namespace

namespace {

using namespace biostest;

// The shell's rows run while the RAM copy of the body's code equals the ROM. Code a game
// puts where the shell was runs as the game wrote it, in the interpreter.
TEST(ShellEntry, ShellRowsRunOnlyWhileTheCopyIsUnchanged)
{
    BiosMachine m;
    ASSERT_EQ(m.call(virezazi::shell::kBuildCosTable), End::Returned);
    ASSERT_EQ(m.call(virezazi::shell::kCos, {0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0x01000000u) << "the translated cosine";
    // lui v0, 0x1234 / jr ra / nop stored over the cosine's entry, as the guest stores code
    // (the stores are what dates the table's knowledge of the copy).
    psx_write_word(virezazi::shell::kCos, 0x3C021234);
    psx_write_word(virezazi::shell::kCos + 4, 0x03E00008);
    psx_write_word(virezazi::shell::kCos + 8, 0x00000000);
    ASSERT_EQ(m.call(virezazi::shell::kCos, {0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0x12340000u) << "the code in RAM ran";
    // A body whose own range is unchanged still runs translated.
    ASSERT_EQ(m.call(virezazi::shell::kFixDiv, {0x01000000, 0x02000000}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0x00800000u);
}

} // namespace
