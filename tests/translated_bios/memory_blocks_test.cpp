// The memory block routines, run from the mipsel-built program through A0 (numbers of the
// test's own table): each case lays out a 32-byte block, makes one call on parts of it and
// compares the result and the whole block; overlapping copies and moves, counts of 0 and
// the byte value's low 8 bits among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/kernel_calls.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kBlock = 0x80100000;
constexpr u32 kBlockBytes = 32;
// 32 different characters, one for each byte of the block, so a byte that lands at a wrong offset
// shows in the comparison.
const std::string kPattern = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

struct Numbered {
    u32 routine;
    u32 number;
};
// The fixture installs these numbers and the table test looks them up by routine. The device test
// names 0x2B directly, so a new number for the fill must be changed there as well.
constexpr Numbered kA0Numbers[] = {
    {kBlockCopy, 0x2A}, {kBlockFill, 0x2B}, {kBlockMove, 0x2C}, {kBlockCompare, 0x2D}};

// An argument: a number, or an address inside the block.
struct Arg {
    bool in_block;
    u32 value;
};
constexpr Arg num(u32 v)
{
    return {false, v};
}
constexpr Arg at(u32 offset)
{
    return {true, offset};
}
// at(20) becomes 0x80100014, while num(5) stays 5. Results go through here too, so a case can
// expect an address as well as a count or a sign.
u32 resolve(const Arg& a)
{
    return a.in_block ? kBlock + a.value : a.value;
}

struct Case {
    const char* what;
    u32 routine;
    std::string before;  // the block (kPattern when empty)
    Arg a0, a1, a2;
    Arg result;
    std::string after;  // the block afterwards ("" = unchanged)
};

// Overwrites as many bytes as it is given, so the length stays 32 as long as offset plus size does
// not pass the end: with(p, 20, "ABCDE") changes offsets 20 to 24.
std::string with(std::string s, u32 offset, const std::string& bytes)
{
    s.replace(offset, bytes.size(), bytes);
    return s;
}

std::vector<Case> cases()
{
    const std::string p = kPattern;
    // Copy goes upward byte by byte: from 0 to 1, the 'A' written at offset 1 is the next byte
    // read, hence "AAAAAA", where move gives "ABCDEF". The compare cases with 0x80 and 0x7F expect
    // 0x80 to be the larger, which holds only for unsigned bytes; as signed ones it would be -128
    // against 127. The fill value 0x1234 leaves 0x34, the character '4'.
    return {
        {"copy", kBlockCopy, "", at(20), at(0), num(5), at(20), with(p, 20, "ABCDE")},
        {"copy of count 0", kBlockCopy, "", at(20), at(0), num(0), at(20), ""},
        {"copy one byte up smears the first byte", kBlockCopy, "", at(1), at(0), num(6), at(1),
         with(p, 1, "AAAAAA")},
        {"copy one byte down", kBlockCopy, "", at(0), at(1), num(6), at(0), with(p, 0, "BCDEFG")},
        {"move", kBlockMove, "", at(20), at(0), num(5), at(20), with(p, 20, "ABCDE")},
        {"move one byte up keeps the block intact", kBlockMove, "", at(1), at(0), num(6), at(1),
         with(p, 1, "ABCDEF")},
        {"move one byte down", kBlockMove, "", at(0), at(1), num(6), at(0), with(p, 0, "BCDEFG")},
        {"move onto itself", kBlockMove, "", at(4), at(4), num(8), at(4), ""},
        {"move of count 0", kBlockMove, "", at(9), at(3), num(0), at(9), ""},
        {"move up across the whole overlap", kBlockMove, "", at(8), at(0), num(16), at(8),
         with(p, 8, "ABCDEFGHIJKLMNOP")},
        {"compare of equal blocks", kBlockCompare, "abcdabcd" + p.substr(8), at(0), at(4), num(4), num(0), ""},
        {"compare with a larger first byte", kBlockCompare, "\x80\x7F" + p.substr(2), at(0), at(1), num(1), num(1),
         ""},
        {"compare with a smaller first byte", kBlockCompare, "\x80\x7F" + p.substr(2), at(1), at(0), num(1),
         num(0xFFFFFFFF), ""},
        {"compare after an equal prefix", kBlockCompare, "abcXabcY" + p.substr(8), at(0), at(4), num(4),
         num(0xFFFFFFFF), ""},
        {"compare stops at the count", kBlockCompare, "abcXabcY" + p.substr(8), at(0), at(4), num(3), num(0), ""},
        {"compare of count 0", kBlockCompare, "", at(0), at(1), num(0), num(0), ""},
        {"fill uses the low byte", kBlockFill, "", at(3), num(0x1234), num(5), at(3), with(p, 3, "44444")},
        {"fill of count 0", kBlockFill, "", at(3), num('z'), num(0), at(3), ""},
        {"fill at an odd address", kBlockFill, "", at(7), num('.'), num(3), at(7), with(p, 7, "...")},
    };
}

class MemoryBlocks : public ::testing::Test {
protected:
    MemoryBlocks() : program(m)
    {
        for (const Numbered& n : kA0Numbers)
            m.set_kernel_call(kA0Vector, n.number, n.routine);
    }
    // Must stay declared before program: members are built in declaration order, and program's
    // constructor takes m.
    BiosMachine m;
    KernelCallProgram program;
};

TEST_F(MemoryBlocks, CopyMoveCompareAndFillThroughTheA0Vector)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string before = c.before.empty() ? kPattern : c.before;
        // The machine is shared by all cases, so the whole block is written again before each
        // call.
        m.put_bytes(kBlock, before);
        u32 number = 0;
        for (const Numbered& n : kA0Numbers)
            if (n.routine == c.routine)
                number = n.number;
        const u32 result = program.call(kA0Vector, number, resolve(c.a0), resolve(c.a1), resolve(c.a2));
        EXPECT_EQ(result, resolve(c.result)) << "v0";
        // An empty `after` stands for this case's own starting block, not for kPattern, which
        // matters for the compares that begin with "abcd" or "abcX".
        EXPECT_EQ(m.bytes(kBlock, kBlockBytes), c.after.empty() ? before : c.after);
        // The last call is the one just made, since earlier cases may have used the same routine.
        // The mask keeps the top 12 bits, so the return address must lie from 0x80000000 to
        // 0x800FFFFF, in RAM and not in the ROM.
        EXPECT_EQ(m.calls_to(c.routine).back().ra & 0xFFF00000, 0x80000000u) << "called from the program";
    }
}

// The bus carries every byte: a fill of device registers reaches them one byte store each.
TEST_F(MemoryBlocks, BlocksOfDeviceAddressesGoThroughTheBus)
{
    const u32 kExpansion2 = 0x1F802020;
    const u32 v0 = program.call(kA0Vector, 0x2B, kExpansion2, 0x5A, 3);
    EXPECT_EQ(v0, kExpansion2);
    // The complete list is compared, so order, width and the absence of other device stores are
    // checked together.
    EXPECT_EQ(m.device_writes(), (std::vector<DeviceWrite>{{kExpansion2, 0x5A, 1},
                                                            {kExpansion2 + 1, 0x5A, 1},
                                                            {kExpansion2 + 2, 0x5A, 1}}));
}

} // namespace
