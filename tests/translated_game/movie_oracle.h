// The tests' own side of a movie frame, independent of the game's routines and of the MDEC
// model: a variable-length code of their own choosing (the run/level codes with a sign bit,
// the end-of-block and escape codes, the DC size codes of the version-3 coding), its code
// tables laid out as the game's decoder reads them, an encoder that turns blocks of known
// coefficients into a movie frame's bit stream together with the run-level buffer the
// decoder must leave, and the inverse transform of a run-level buffer into pixels as the
// MDEC computes it (dequantisation, the two-pass integer IDCT with its rounding, the
// colour conversion to 15-bit or 24-bit pixels).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_records.h"

namespace gametest::movie {

// ---- The code ----
// A code word: its bits (the first stream bit is the highest of `length`).
struct Code {
    u32 bits;
    u32 length;
};
// A run/level code, followed in the stream by a sign bit (1: negative level).
struct AcCode {
    u32 run;
    u32 level;  // magnitude
    Code code;  // without the sign bit
};
const std::vector<AcCode>& ac_codes();
inline constexpr Code kEndOfBlockCode{0b10, 2};
inline constexpr Code kEscapeCode{0b000001, 6};
// The DC size codes, indexed by size (0-8): the luminance blocks' and the colour blocks'.
const std::array<Code, 9>& dc_luma_codes();
const std::array<Code, 9>& dc_chroma_codes();
// A run/level half-word: run in bits 15-10, the level as 10-bit two's complement.
u16 run_level(u32 run, i32 level);

// ---- The code tables, laid out as the game's decoder reads them ----
std::string ac_table_bytes();       // 8192 entries of 8 bytes, by the next 13 stream bits
std::string ac_long_table_bytes();  // 512 entries of 4 bytes, by the 9 bits after 8 zeros
std::string dc_table_bytes(bool chroma);  // 256 entries of 4 bytes, by the next 8 bits

// ---- The encoder ----
struct Coefficient {
    u32 run;
    i32 level;
    bool escape = false;  // coded by the escape even when the code has a word for it
};
struct Block {
    // Below version 3 the raw ten-bit DC field (never 0x1FF, the end marker); from version
    // 3 on the DC value in units of 4, coded as a difference from the running value of its
    // position (block 1, block 2, or blocks 3-6 of each group of six).
    i32 dc = 0;
    std::vector<Coefficient> ac;
};
struct EncodedFrame {
    MovieFrame frame;     // with the stream padded by two zero units past its last bit
    RlBuffer expected;    // what the decoder must write, the trailing end-of-blocks included
    u32 stream_bits = 0;  // up to and including the end marker
};
// The command's high half the game's movie frames carry: a decode into 15-bit pixels.
inline constexpr u16 kDecode15 = 0x3800;
EncodedFrame encode_frame(const std::vector<Block>& blocks, u16 quant_scale, u16 version, u16 command_high = kDecode15);
// Three macroblocks of known coefficients that take every kind of code (short ones, three
// to a look-up, a 13-bit one, the long ones after eight zeros, escapes, a forced escape,
// negative levels), with DC values that give the same DC levels in either version's coding.
std::vector<Block> sample_blocks(u16 version);
// The stream units of a sequence of code words, the first bit in bit 15 of the first unit,
// zero-padded to whole units.
std::vector<u16> pack_bits(const std::vector<Code>& words);

// ---- The inverse transform ----
struct MdecTables {
    std::array<u8, 64> quant_luma{};    // in zigzag order, entry 0 the DC's
    std::array<u8, 64> quant_chroma{};
    std::array<i16, 64> scale{};        // as sent: 8 rows of the transform's basis
};
// The tables the standard game image carries in its packets.
const MdecTables& standard_tables();
// The zigzag order: position k's row (vertical frequency) and column (horizontal).
struct Frequency {
    u32 row, column;
};
Frequency zigzag(u32 k);
// A block's dequantised coefficients, row-major by frequency (8 row + column), from its DC
// half-word and its AC half-words (without the end of block).
std::array<i16, 64> dequantise(const std::vector<u16>& block, const std::array<u8, 64>& quant);
// The samples, row-major (8 y + x), -128..127.
std::array<i8, 64> inverse_transform(const std::array<i16, 64>& coefficients, const std::array<i16, 64>& scale);

enum class Depth { Bits15, Bits24 };
struct OutputFormat {
    Depth depth = Depth::Bits15;
    bool bit15 = false;       // command bit 25: bit 15 of every 15-bit pixel set
    bool signed_out = false;  // command bit 26
};
// The pixels of every whole macroblock of a run-level buffer's half-words (six blocks each:
// Cr, Cb, then the four luminance blocks), 16 x 16 per macroblock, row by row: two bytes a
// pixel (15-bit, low byte first) or three (R, G, B).
std::vector<u8> decode_pixels(const std::vector<u16>& halfwords, const MdecTables& tables, const OutputFormat& format);
// The VRAM units a width x height frame's 24-bit picture fills, as the movie player uploads it:
// column k (macroblocks 2k and 2k + 1, one above the other) at x 24k, row by row.
std::vector<u16> vram_picture_24(const EncodedFrame& e, u32 width, u32 height);
// One pixel of each depth from its samples.
u16 pixel15(i32 y, i32 cb, i32 cr, const OutputFormat& format);
std::array<u8, 3> pixel24(i32 y, i32 cb, i32 cr, const OutputFormat& format);

} // namespace gametest::movie
