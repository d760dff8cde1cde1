// The intro shell's music player data, at the ROM addresses the boot copies to
// 0x80030000 + n: the three handler tables (tick effects 0-14, row commands 3-15,
// extended commands 1-14), the period table (16 finetune rows of 36 periods over three
// octaves), the 32-step wave the vibrato and tremolo read, and the volume scale. The
// handler each table slot names is the one the player's code has for that effect, or the
// next-channel step where it has none.
#include <cmath>

#include "tests/translated_bios/synthetic_image.h"
#include "translated_bios/shell_music_addresses.h"

namespace biostest {

namespace {

constexpr u32 rom_of(u32 shell_ram)
{
    return shell_ram - 0x80030000 + 0xBFC0A500;
}

// The first row: the Amiga periods of octaves 1-3, C first.
constexpr u16 kOctaves[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

} // namespace

std::vector<u16> music_periods()
{
    std::vector<u16> periods;
    for (int fine = 0; fine < 16; ++fine) {
        const int eighths = fine < 8 ? fine : fine - 16;  // 8-15 tune down
        for (u16 p : kOctaves)
            periods.push_back(fine == 0 ? p
                                        : static_cast<u16>(std::lround(p * std::pow(2.0, -eighths / 96.0))));
    }
    return periods;
}

std::vector<u8> music_wave()
{
    std::vector<u8> wave;
    for (int i = 0; i < 32; ++i)
        wave.push_back(static_cast<u8>(std::lround(255.0 * std::sin(3.14159265358979 * i / 32.0))));
    return wave;
}

void add_shell_music_data(SyntheticImage& image)
{
    using namespace virezazi::shell;
    const u32 next = kMusicFxNextChannel;
    // Tick effects: arpeggio, portamento up and down, tone portamento, vibrato, the two
    // combinations with a volume slide, tremolo, none (8, 9), volume slide, none (11-13),
    // extended.
    image.words(rom_of(kMusicFxTable), {0x80032BA4, 0x80032C74, 0x80032C98, 0x80032D14, 0x80032DF8,
                                        0x80032CB8, 0x80032D9C, 0x80032EA8, next, next, 0x80032FA0, next,
                                        next, next, 0x80032FDC});
    // Row commands 3-15: tone portamento, vibrato, none (5, 6), tremolo, none (8), sample
    // offset, none (10), position jump, set volume, pattern break, extended, set speed.
    const u32 row_next = kMusicNextChannel;
    image.words(rom_of(kMusicRowFxTable), {0x80033800, 0x80033848, row_next, row_next, 0x80033884, row_next,
                                           0x800338C0, row_next, 0x800338D0, 0x800338F0, 0x80033950,
                                           0x80033970, 0x80033ADC});
    // Extended 1-14: fine portamento up and down, none (3), vibrato and tremolo waveforms
    // around the finetune and the pattern loop, none (8, 9, 12, 13), fine volume up and
    // down, pattern delay.
    image.words(rom_of(kMusicExtFxTable), {0x800339A0, 0x800339F4, row_next, 0x80033A00, 0x80033A18,
                                           0x80033A30, 0x80033A68, row_next, row_next, 0x80033A80,
                                           0x80033AAC, row_next, row_next, 0x80033AD4});
    std::string periods;
    for (u16 p : music_periods()) {
        periods.push_back(static_cast<char>(p & 0xFF));
        periods.push_back(static_cast<char>(p >> 8));
    }
    image.bytes(rom_of(kMusicPeriodTable), periods);
    const std::vector<u8> wave = music_wave();
    image.bytes(rom_of(kMusicWaveTable), std::string(wave.begin(), wave.end()));
    image.word(rom_of(kMusicVolumeScale), 0x00010000);  // volumes as the channels give them
}

} // namespace biostest
