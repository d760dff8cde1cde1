// The data the synthetic image carries for the intro's main routine: a cube whose faces are
// proper quadrilaterals with outward normals (the pictures the intro draws depend on it),
// tracks that drive the control words, and no entry laid over another one of the shell's.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "tests/translated_bios/synthetic_image.h"
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

constexpr u32 rom_of(u32 shell_ram)
{
    return shell_ram - 0x80030000 + 0xBFC0A500;
}

using Vec = std::array<long long, 3>;

Vec read_vec(const SyntheticImage& image, u32 ram)
{
    Vec v{};
    for (int j = 0; j < 3; ++j)
        v[j] = static_cast<int>(image.word_at(rom_of(ram + 4 * j))) >> 12;  // the products stay in range
    return v;
}

Vec sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

long long dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(ShellIntroData, CubeFacesAreQuadrilateralsAroundOutwardNormals)
{
    const SyntheticImage image = SyntheticImage::standard();
    std::array<int, 8> uses{};
    std::set<std::array<long long, 3>> normals;
    for (u32 f = 0; f < 6; ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        std::array<Vec, 4> c;
        for (u32 j = 0; j < 4; ++j) {
            const u32 index = image.word_at(rom_of(kFaceCorners + 16 * f + 4 * j));
            ASSERT_LT(index, 8u);
            ++uses[index];
            c[j] = read_vec(image, kCubeCorners + 12 * index);
        }
        const Vec n = read_vec(image, kFaceNormals + 12 * f);
        normals.insert(n);
        // Every turn around the face goes the same way, about the normal: a convex
        // quadrilateral listed in order, never a bow-tie.
        for (u32 j = 0; j < 4; ++j) {
            const Vec turn = cross(sub(c[(j + 1) % 4], c[j]), sub(c[(j + 2) % 4], c[(j + 1) % 4]));
            EXPECT_GT(dot(turn, n), 0) << "corner " << j;
        }
        // Planar, and the normal points away from the centre (the corners' mean is 0).
        for (u32 j = 1; j < 4; ++j)
            EXPECT_EQ(dot(sub(c[j], c[0]), n), 0) << "corner " << j;
        EXPECT_GT(dot(c[0], n), 0);
    }
    EXPECT_EQ(normals.size(), 6u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(uses[i], 3) << "corner " << i << " belongs to three faces";
    // Face 0 faces the viewer (+z), the face the first second shows alone.
    EXPECT_GT(static_cast<int>(image.word_at(rom_of(kFaceNormals + 8))), 0);
}

TEST(ShellIntroData, TracksDriveTheControlWordsAndNothingOverlaps)
{
    const SyntheticImage image = SyntheticImage::standard();
    struct Track {
        u32 target, kind;
    };
    const Track want[7] = {{kBackgroundColour, 3}, {kLightColour, 3}, {kDarkColour, 3}, {kVelocity2, 2},
                           {kVelocity1, 2},        {kVelocity0, 2},   {kCubeScale, 2}};
    for (u32 r = 0; r < 7; ++r) {
        SCOPED_TRACE(testing::Message() << "record " << r);
        EXPECT_EQ(image.word_at(rom_of(kTrackTable + 24 * r + 8)), want[r].target);
        EXPECT_EQ(image.word_at(rom_of(kTrackTable + 24 * r + 20)), want[r].kind);
    }
    // The scale track starts from the scale itself, so the end sequence's shrink has no jump.
    EXPECT_EQ(image.word_at(rom_of(kTrackTable + 144)), image.word_at(rom_of(kCubeScale)));

    EXPECT_EQ(image.text_at(rom_of(kStartText)), kIntroStartTextValue);
    EXPECT_EQ(image.text_at(rom_of(kExpansionItem)), kIntroExpansionValue);
    EXPECT_EQ(image.text_at(rom_of(kFoundText)), kIntroFoundTextValue);
    EXPECT_EQ(image.text_at(rom_of(kBootName9)), kDefaultExeValue);
    EXPECT_EQ(image.text_at(rom_of(kBootName12)), kConfigFileValue);
    EXPECT_EQ(image.word_at(rom_of(kCdTypeTable)), kCdDataReady);
    EXPECT_EQ(image.word_at(rom_of(kCdAckTable) + 36), kCdAckState10);
    EXPECT_EQ(image.data()[kRegionByte - 0xBFC00000], 'E');
}

} // namespace
