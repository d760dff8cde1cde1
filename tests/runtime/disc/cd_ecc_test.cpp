#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/disc/cd_ecc.h"
#include "tests/runtime/disc/disc_fixture.h"

namespace {

using PS1::kCdEccPOffset;
using PS1::kCdEccQOffset;
using PS1::kCdSectorBytes;

// The parity the long way: one codeword at a time, a byte at a time, the multiply by x
// worked bit by bit, the walk wrapped by its test, the two parity bytes solved by search.
u8 times_x(u8 v) { return u8((v << 1) ^ ((v & 0x80) ? 0x1D : 0)); }

void parity_long_way(const u8* area, int majors, int minors, int major_mult, int minor_inc, u8* parity)
{
    const int size = majors * minors;
    for (int major = 0; major < majors; ++major) {
        int index = (major >> 1) * major_mult + (major & 1);
        u8 a = 0;
        u8 b = 0;
        for (int minor = 0; minor < minors; ++minor) {
            const u8 value = area[index];
            index += minor_inc;
            if (index >= size)
                index -= size;
            a = times_x(u8(a ^ value));
            b ^= value;
        }
        // The low parity byte p is the one with p * (x + 1) = a * x (so that the codeword,
        // its two parity bytes appended, sums to zero under both weightings).
        const u8 target = times_x(a) ^ b;
        int low = 0;
        while (u8(times_x(u8(low)) ^ low) != target)
            ++low;
        parity[major] = u8(low);
        parity[major + majors] = u8(low ^ b);
    }
}

std::vector<u8> sector_of(std::mt19937& rng, int mode)
{
    std::vector<u8> s(kCdSectorBytes);
    for (u8& byte : s)
        byte = u8(rng());
    std::memcpy(s.data(), PS1::kCdSyncPattern, 12);
    s[15] = u8(mode);
    return s;
}

// The parity bytes the long way gives for sector s (a copy: its header zeroed for Mode 2).
std::vector<u8> parity_the_long_way(std::vector<u8> s)
{
    const bool mode2 = s[15] == 2;
    if (mode2)
        std::memset(&s[12], 0, 4);
    parity_long_way(&s[12], 86, 24, 2, 86, &s[kCdEccPOffset]);
    parity_long_way(&s[12], 52, 43, 86, 88, &s[kCdEccQOffset]);
    return std::vector<u8>(s.begin() + kCdEccPOffset, s.end());
}

TEST(CdEcc, ParityEqualsTheLongWayForBothModesAndEdgeBytes)
{
    std::mt19937 rng(147);
    struct Case {
        const char* name;
        int mode;
        u8 fill; // 0: random bytes; otherwise every byte of the area this value
    };
    const Case cases[] = {
        {"mode 1, random", 1, 0},   {"mode 2, random", 2, 0}, {"mode 1, all 0xFF", 1, 0xFF},
        {"mode 2, all 0x80", 2, 0x80}, {"mode 1, all 0x01", 1, 0x01},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) {
            std::vector<u8> s = sector_of(rng, c.mode);
            if (c.fill != 0)
                std::memset(&s[16], c.fill, kCdEccPOffset - 16);
            const std::vector<u8> before = s;
            const std::vector<u8> expected = parity_the_long_way(s);
            PS1::cd_ecc_generate(s.data());
            EXPECT_EQ(std::vector<u8>(s.begin() + kCdEccPOffset, s.end()), expected) << c.name << ", round " << round;
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + kCdEccPOffset, s.begin()))
                << c.name << ": the bytes before the parity (the header among them) stay";
            EXPECT_TRUE(PS1::cd_ecc_verify(s.data())) << c.name;
            // The parity does not depend on what the parity bytes held before.
            std::vector<u8> again = s;
            std::memset(&again[kCdEccPOffset], 0xA5, kCdSectorBytes - kCdEccPOffset);
            PS1::cd_ecc_generate(again.data());
            EXPECT_EQ(again, s) << c.name;
        }
    }
}

TEST(CdEcc, VerifyCatchesOneChangedByteAnywhere)
{
    std::mt19937 rng(7);
    std::vector<u8> s = sector_of(rng, 1);
    PS1::cd_ecc_generate(s.data());
    for (int at : {12, 16, 100, 2063 + 12, kCdEccPOffset, kCdEccQOffset - 1, kCdEccQOffset, kCdSectorBytes - 1}) {
        std::vector<u8> bad = s;
        bad[at] ^= 0x10;
        EXPECT_FALSE(PS1::cd_ecc_verify(bad.data())) << "byte " << at;
    }
    // A Mode 2 sector's header is left out of its parity.
    std::vector<u8> m2 = sector_of(rng, 2);
    PS1::cd_ecc_generate(m2.data());
    m2[12] ^= 0x55;
    EXPECT_TRUE(PS1::cd_ecc_verify(m2.data()));
}

// The sector EDC of the test images against its definition, a bit at a time, over lengths
// that leave every tail and from every alignment.
TEST(CdEdc, EqualsTheBitwiseDefinitionOverLengthsAndAlignments)
{
    const auto bitwise = [](const u8* data, size_t size) {
        u32 r = 0;
        for (size_t i = 0; i < size; ++i) {
            r ^= data[i];
            for (int b = 0; b < 8; ++b)
                r = (r & 1) ? (r >> 1) ^ 0xD8018001u : r >> 1;
        }
        return r;
    };
    std::mt19937 rng(2056);
    std::vector<u8> buffer(2100);
    for (u8& b : buffer)
        b = u8(rng());
    for (size_t offset : {0, 1, 2, 3})
        for (size_t size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 63, 2056, 2064})
            EXPECT_EQ(disc_test::cd_edc(buffer.data() + offset, size), bitwise(buffer.data() + offset, size))
                << "offset " << offset << ", size " << size;
}

} // namespace
