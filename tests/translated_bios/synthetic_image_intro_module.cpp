// The music module the intro shell's music start loads from the shell image (RAM
// 0x80033B6C, ROM 0xBFC0A500 + 0x3B6C), built here in the tracker layout the player reads:
// a 20-byte title, 31 sample headers of 30 bytes (22-byte name, then big-endian length in
// bytes, finetune, volume, repeat start and repeat length), the song length, a restart
// byte, the 128-entry order table, the signature "HIT4" at byte 1080 (four channels), one
// pattern of 64 rows of four 4-byte cells, and the sample data in the SPU's own block
// format (16-byte blocks of 28 four-bit samples), which the player sends to sound RAM as
// it is. Two looping samples, a square and a triangle; a short tune over the pattern, so
// the intro's seconds of music key voices on all along.
#include <string>

#include "tests/translated_bios/synthetic_image.h"

namespace biostest {

namespace {

constexpr u32 kModuleRom = 0xBFC0A500 + (kIntroModuleAddress - 0x80030000);
constexpr int kRows = 64;
constexpr int kChannels = 4;

// Four-bit samples (-8..7, shift 3, filter 0) as looping SPU blocks: the first block sets
// the loop start, the last one ends the loop and repeats.
std::string spu_blocks(const std::vector<int>& values)
{
    std::string out;
    const size_t count = values.size() / 28;
    for (size_t b = 0; b < count; ++b) {
        u8 flags = 0;
        if (b == 0)
            flags |= 4;
        if (b + 1 == count)
            flags |= 3;
        out.push_back(3);
        out.push_back(static_cast<char>(flags));
        for (size_t i = 0; i < 28; i += 2)
            out.push_back(static_cast<char>((values[28 * b + i] & 0x0F) | (values[28 * b + i + 1] & 0x0F) << 4));
    }
    return out;
}

std::string big16(u32 v)
{
    return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

struct Cell {
    u32 period = 0, sample = 0, command = 0, parameter = 0;
};

std::string cell_bytes(const Cell& c)
{
    return {static_cast<char>((c.sample & 0xF0) | (c.period >> 8 & 0x0F)), static_cast<char>(c.period & 0xFF),
            static_cast<char>((c.sample & 0x0F) << 4 | (c.command & 0x0F)), static_cast<char>(c.parameter & 0xFF)};
}

} // namespace

std::string intro_module()
{
    std::vector<int> square, triangle;
    for (int i = 0; i < 224; ++i)
        square.push_back(i % 28 < 14 ? 6 : -6);
    for (int i = 0; i < 224; ++i) {
        const int phase = i % 56;
        triangle.push_back(phase < 28 ? -7 + phase / 2 : 7 - (phase - 28) / 2);
    }
    struct Sample {
        const char* name;
        std::string data;
        u32 volume;
    };
    const Sample samples[] = {{"square", spu_blocks(square), 40}, {"triangle", spu_blocks(triangle), 56}};

    std::string out = "durezavor intro";
    out.resize(20, '\0');
    for (int i = 0; i < 31; ++i) {
        std::string header(22, '\0');
        if (i < 2) {
            header.replace(0, std::char_traits<char>::length(samples[i].name), samples[i].name);
            header += big16(static_cast<u32>(samples[i].data.size()));
            header += {0, static_cast<char>(samples[i].volume)};
        } else {
            header += big16(0);
            header += {0, 0};
        }
        header += big16(0);
        header += big16(1);
        out += header;
    }
    out.push_back(1);     // song length: one order
    out.push_back(0x7F);  // restart byte
    std::string orders(128, '\0');
    out += orders;
    out += "HIT4";

    // The tune: a melody on channel 0 every four rows, a bass on channel 1 every eight,
    // periods of the player's first period row (octaves 1-3).
    constexpr u32 kMelody[] = {428, 339, 285, 214, 240, 285, 339, 381, 428, 360, 285, 240, 214, 254, 285, 428};
    constexpr u32 kBass[] = {856, 856, 640, 678, 856, 720, 640, 570};
    Cell pattern[kRows][kChannels] = {};
    for (int row = 0; row < kRows; row += 4)
        pattern[row][0] = {kMelody[row / 4], 1, 0, 0};
    for (int row = 0; row < kRows; row += 8)
        pattern[row][1] = {kBass[row / 8], 2, 0, 0};
    for (int row = 0; row < kRows; ++row)
        for (int ch = 0; ch < kChannels; ++ch)
            out += cell_bytes(pattern[row][ch]);
    for (const Sample& s : samples)
        out += s.data;
    return out;
}

void add_intro_module(SyntheticImage& image)
{
    image.bytes(kModuleRom, intro_module());
}

} // namespace biostest
