// The intro shell's initialised data its CD-ROM driver reads, at the ROM addresses the boot
// copies to 0x80030000 + n (ROM 0xBFC0A500 + n): the interrupt-type, command-complete and
// acknowledge dispatch tables, which lead each (type, state) pair of the identification
// sequence to its handler and every other entry to the one-byte handler, and the two boot
// file names compared over 9 and 12 characters. Then the data the intro's main routine
// reads: its three texts, the track table, the cube and its motion, and the region byte.
#include "tests/translated_bios/synthetic_image.h"
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_cd_addresses.h"

namespace biostest {

namespace {

constexpr u32 rom_of(u32 shell_ram)
{
    return shell_ram - 0x80030000 + 0xBFC0A500;
}

} // namespace

void add_shell_data(SyntheticImage& image)
{
    using namespace virezazi::shell;
    // Types 1-5: data ready, complete, acknowledged, the one-byte handler for type 4, error.
    image.words(rom_of(kCdTypeTable), {kCdDataReady, kCdCompleteDispatch, kCdAckDispatch, kCdOneByte, kCdError});
    // Complete, states 1-13: the Inits, GetID's answer, the two Pauses; the rest one byte.
    std::vector<u32> complete(13, kCdOneByte);
    complete[0] = kCdCompleteState1;
    complete[1] = kCdCompleteState2;
    complete[3] = kCdCompleteState4;
    complete[8] = kCdCompleteState9;
    complete[12] = kCdCompleteState13;
    image.words(rom_of(kCdCompleteTable), complete);
    // Acknowledged, states 1-10: GetTN, Setmode, the two Setlocs; the rest one byte.
    std::vector<u32> ack(10, kCdOneByte);
    ack[2] = kCdAckState3;
    ack[4] = kCdAckState5;
    ack[5] = kCdAckState6;
    ack[9] = kCdAckState10;
    image.words(rom_of(kCdAckTable), ack);
    image.text(rom_of(kBootName9), kDefaultExeValue);
    image.text(rom_of(kBootName12), kConfigFileValue);
    add_shell_intro_data(image);
    add_shell_music_data(image);
}

void add_shell_intro_data(SyntheticImage& image)
{
    using namespace virezazi::shell;
    image.text(rom_of(kStartText), kIntroStartTextValue);
    image.text(rom_of(kExpansionItem), kIntroExpansionValue);
    image.text(rom_of(kFoundText), kIntroFoundTextValue);

    // The track table: {start, end, target, t, speed, kind} per record. Records 0-2 drive
    // the background, light and dark colours (kind 3: bytes R, G, B). The presets give
    // records 0 and 1 their ends and speeds; the dark colour's end and its first speed
    // (16 frames) are the image's own, so the faces' shade glides in at start-up. Records
    // 3-5 drive the angular velocities about axes 2, 1 and 0 in 8.24 (kind 2); record 6
    // takes the cube's scale down to nothing once preset 3 gives it a speed.
    constexpr u32 kColour = 3;
    constexpr u32 kFixed = 2;
    image.words(rom_of(kTrackTable),
                {
                    0, 0, kBackgroundColour, 0, 0, kColour,                  //
                    0, 0, kLightColour, 0, 0, kColour,                       //
                    0, kIntroDarkColourEnd, kDarkColour, 0, 0x00100000, kColour,  //
                    0, 0, kVelocity2, 0, 0, kFixed,                          //
                    0, 0, kVelocity1, 0, 0, kFixed,                          //
                    0, 0, kVelocity0, 0, 0, kFixed,                          //
                    kIntroCubeScale, 0, kCubeScale, 0, 0, kFixed,            //
                });

    // The cube: corner i at (x, y, z) = (bit 0, bit 1, bit 2 of i) ? +1.0 : -1.0. Each
    // face lists its corners counter-clockwise seen from outside, so (c0, c1, c3, c2) is a
    // quadrilateral's strip order, and its normal points outwards.
    std::vector<u32> corners;
    for (u32 i = 0; i < 8; ++i)
        for (u32 axis = 0; axis < 3; ++axis)
            corners.push_back((i >> axis) & 1 ? 0x01000000u : 0xFF000000u);
    image.words(rom_of(kCubeCorners), corners);
    constexpr u32 kOne = 0x01000000;
    constexpr u32 kMinusOne = 0xFF000000;
    image.words(rom_of(kFaceNormals),
                {0, 0, kOne, 0, 0, kMinusOne, kOne, 0, 0, kMinusOne, 0, 0, 0, kOne, 0, 0, kMinusOne, 0});
    image.words(rom_of(kFaceCorners), {4, 5, 7, 6, 0, 2, 3, 1, 1, 3, 7, 5, 0, 4, 6, 2, 2, 6, 7, 3, 0, 1, 5, 4});

    // Scale after the first second, the first angle about axis 2 (an eighth of a turn) and
    // the velocities, which start at rest and glide to the presets' values.
    image.words(rom_of(kCubeScale), {kIntroCubeScale, 0x00200000, 0, 0, 0});

    image.bytes(kRegionByte, "E");  // a 50 Hz ROM
}

} // namespace biostest
