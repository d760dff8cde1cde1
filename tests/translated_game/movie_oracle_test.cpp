// The movie oracle against cases worked out by hand: the code and its tables as the game's
// decoder reads them, the encoder's bit streams and the run-level buffers they must give,
// the zigzag order, the dequantisation, the inverse transform and the colour conversion;
// and, once those hold, the oracle's pixels of a few macroblocks against the MDEC model's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gpu/mdec.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/movie_oracle.h"
#include "translated_game/movie_decoder_addresses.h"

namespace {

using namespace gametest;
using namespace gametest::movie;

// Every word of the code as a bit pattern, the sign variants of the run/level codes included.
std::vector<Code> every_word()
{
    std::vector<Code> words{kEndOfBlockCode, kEscapeCode};
    for (const AcCode& c : ac_codes()) {
        words.push_back(Code{c.code.bits << 1, c.code.length + 1});
        words.push_back(Code{c.code.bits << 1 | 1, c.code.length + 1});
    }
    return words;
}

bool is_prefix(const Code& a, const Code& b)
{
    return a.length <= b.length && (b.bits >> (b.length - a.length)) == a.bits;
}

// The table entry of the 13-bit index that begins with `bits` (length bits, the rest 0).
std::pair<u32, u32> ac_entry(const std::string& table, u32 bits, u32 length)
{
    const u32 index = bits << (13 - length);
    return {read_le32(table, 8 * index), read_le32(table, 8 * index + 4)};
}

TEST(MovieCode, IsPrefixFreeAndFitsTheDecodersTwoLookUps)
{
    const std::vector<Code> words = every_word();
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = 0; j < words.size(); ++j) {
            if (i != j) {
                ASSERT_FALSE(is_prefix(words[i], words[j])) << "word " << i << " begins word " << j;
            }
        }
    for (const Code& w : words) {
        const bool eight_zeros = w.length > 8 && (w.bits >> (w.length - 8)) == 0;
        // Longer than one look-up only after eight zero bits, and then short enough for the
        // second table's nine.
        EXPECT_TRUE(w.length <= 13 || eight_zeros) << std::hex << w.bits << "/" << std::dec << w.length;
        if (eight_zeros) {
            EXPECT_LE(w.length, 17u);
        }
    }
    for (const auto* codes : {&dc_luma_codes(), &dc_chroma_codes()})
        for (size_t i = 0; i < codes->size(); ++i)
            for (size_t j = 0; j < codes->size(); ++j) {
                if (i != j) {
                    ASSERT_FALSE(is_prefix((*codes)[i], (*codes)[j])) << "DC sizes " << i << " and " << j;
                }
            }
}

TEST(MovieCode, AcTableEntriesAsWorkedOut)
{
    const std::string table = ac_table_bytes();
    ASSERT_EQ(table.size(), 8u * 8192);
    struct Case {
        const char* what;
        u32 bits, length;  // the entry's leading bits
        u32 word0, word1;
    } cases[] = {
        {"end of block", 0b10, 2, 0xFE000002, 0},
        {"0/+1, 0/+1, end of block: 8 bits", 0b11011010, 8, 0x00010008, 0xFE000001},
        {"four 0/+1: three of them, 9 bits", 0b110110110110, 12, 0x00010009, 0x00010001},
        {"1/-1 then 0/-2", 0b0111'01001, 9, 0x07FF0009, 0x03FE},
        {"escape first: its 6 bits", 0b000001, 6, 0x7C1F0006, 0},
        {"0/+1 then the escape: nothing after it", 0b110000001, 9, 0x00010009, 0x7C1F},
        {"a 13-bit code, 0/-8", 0b0000000111011, 13, 0x03F8000D, 0},
        {"eight zeros: the long table", 0, 8, 0, 0},
    };
    for (const Case& c : cases) {
        const auto [w0, w1] = ac_entry(table, c.bits, c.length);
        EXPECT_EQ(w0, c.word0) << c.what;
        EXPECT_EQ(w1, c.word1) << c.what;
    }
    // The second table, by the nine bits after the eight zeros: 0/12 (11010 s), 1/9 (0000011011 s
    // less its eight zeros: 0011011 s).
    const std::string longs = ac_long_table_bytes();
    ASSERT_EQ(longs.size(), 4u * 512);
    EXPECT_EQ(read_le32(longs, 4 * 0b110100000), 0x000C0006u);
    EXPECT_EQ(read_le32(longs, 4 * 0b110101000), 0x03F40006u);
    EXPECT_EQ(read_le32(longs, 4 * 0b001101100), 0x04090008u);
    // DC sizes: the length in the low half-word, the size in the high one.
    const std::string luma = dc_table_bytes(false), chroma = dc_table_bytes(true);
    EXPECT_EQ(read_le32(luma, 4 * 0b10000000), 0x00000003u);   // 100: size 0
    EXPECT_EQ(read_le32(luma, 4 * 0b00111111), 0x00010002u);   // 00: size 1
    EXPECT_EQ(read_le32(chroma, 4 * 0b11000000), 0x00030003u); // 110: size 3
    EXPECT_EQ(read_le32(chroma, 4 * 0b11111110), 0x00080008u); // 11111110: size 8
}

TEST(MovieEncoder, AVersion2BlockAsWorkedOut)
{
    // DC 0000000101, 0/+1 110, 1/-1 0111, end of block 10, end marker 0111111111: 29 bits.
    const EncodedFrame e = encode_frame({Block{5, {{0, 1}, {1, -1}}}}, 1, 2);
    EXPECT_EQ(e.stream_bits, 29u);
    EXPECT_EQ(e.frame.stream, (std::vector<u16>{0x0173, 0xCFF8, 0, 0}));
    std::vector<u16> expected{0x0405, 0x0001, 0x07FF, 0xFE00};
    expected.insert(expected.end(), 65, 0xFE00);
    EXPECT_EQ(e.expected.halfwords, expected);
    // Four half-words of data: one block of 32 words covers them.
    EXPECT_EQ(e.frame.length_words, 32u);
    EXPECT_EQ(e.expected.command, 0x38000020u);
}

TEST(MovieEncoder, Version3CodesTheDcAsDifferencesPerPosition)
{
    // Block 1 (colour, chroma sizes): -1 from 0, size 1 (01) and bit 0; block 2: 4, size 3
    // (110) and bits 100; then each end of block and the end marker of ten ones.
    const EncodedFrame e = encode_frame({Block{-1, {}}, Block{4, {}}}, 2, 3);
    EXPECT_EQ(e.stream_bits, 23u);
    EXPECT_EQ(e.frame.stream, (std::vector<u16>{0x5697, 0xFE00, 0, 0}));
    // DC half-words: the value times 4 in ten bits, the quantiser scale above.
    EXPECT_EQ(e.expected.halfwords[0], 0x0BFCu);
    EXPECT_EQ(e.expected.halfwords[2], 0x0810u);
    // Blocks 3-6 share one predictor, and block 7 is block 1 of the next group, whose
    // predictor goes on: 1 -> 3 is +2 (size 2, chroma 10, bits 10).
    std::vector<Block> blocks = {Block{1, {}}, Block{0, {}}, Block{5, {}}, Block{5, {}}, Block{6, {}}, Block{6, {}},
                                 Block{3, {}}};
    const EncodedFrame g = encode_frame(blocks, 0, 3);
    // 01 1 10 | 00 10 | luma 5 from 0: 101 101 10 | 5: 100 10 | 6: 00 1 10 | 6: 100 10 |
    // 3 from 1: 10 10 10 | 1111111111
    const std::vector<Code> words = {{0b01, 2}, {1, 1}, {0b10, 2}, {0b00, 2}, {0b10, 2}, {0b101, 3}, {0b101, 3},
                                     {0b10, 2}, {0b100, 3}, {0b10, 2}, {0b00, 2}, {1, 1}, {0b10, 2}, {0b100, 3},
                                     {0b10, 2}, {0b10, 2}, {0b10, 2}, {0b10, 2}, {0x3FF, 10}};
    std::vector<u16> units = pack_bits(words);
    units.insert(units.end(), {0, 0});
    EXPECT_EQ(g.frame.stream, units);
    // The same DC levels coded raw (version 2) leave the same run-level buffer.
    EXPECT_EQ(encode_frame(sample_blocks(2), 4, 2).expected.halfwords,
              encode_frame(sample_blocks(3), 4, 3).expected.halfwords);
}

TEST(MovieEncoder, EscapesAndLongCodes)
{
    // 30/+100 has no code: escape, then the half-word 30 << 10 | 100 as it is. A forced
    // escape of 0/+1 likewise. 1/+9 takes the 15-bit code and its sign.
    const EncodedFrame e = encode_frame({Block{0, {{30, 100}, {0, 1, true}, {1, 9}}}}, 0, 2);
    const std::vector<Code> words = {{0, 10}, {0b000001, 6}, {0x7864, 16}, {0b000001, 6}, {0x0001, 16},
                                     {0b0000000000110110, 16}, {0b10, 2}, {0x1FF, 10}};
    std::vector<u16> units = pack_bits(words);
    units.insert(units.end(), {0, 0});
    EXPECT_EQ(e.frame.stream, units);
    EXPECT_EQ(std::vector<u16>(e.expected.halfwords.begin(), e.expected.halfwords.begin() + 5),
              (std::vector<u16>{0x0000, 0x7864, 0x0001, 0x0409, 0xFE00}));
}

TEST(MdecOracle, ZigzagAndDequantisation)
{
    const u32 order[][2] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 1}, {3, 0}, {4, 0}};
    for (u32 k = 0; k < 11; ++k) {
        EXPECT_EQ(zigzag(k).row, order[k][0]) << k;
        EXPECT_EQ(zigzag(k).column, order[k][1]) << k;
    }
    EXPECT_EQ(zigzag(35).row, 7u);
    EXPECT_EQ(zigzag(35).column, 0u);
    EXPECT_EQ(zigzag(63).row, 7u);
    EXPECT_EQ(zigzag(63).column, 7u);

    std::array<u8, 64> quant{};
    quant.fill(5);
    quant[0] = 2;
    // DC -3 with step 2: -3 x 2 x 16 moved 8 toward 0 = -88. AC at k = 1 (scale 2, step
    // 10): 3 -> (30 / 8) x 16 - 8 = 40; at k = 3 (run 1): -3 -> (-30 / 8, down) x 16 + 8 = -56.
    const std::array<i16, 64> f = dequantise({static_cast<u16>(2 << 10 | 0x3FD), run_level(0, 3), run_level(1, -3)}, quant);
    EXPECT_EQ(f[0], -88);
    EXPECT_EQ(f[1], 40) << "row 0, column 1";
    EXPECT_EQ(f[8 * 2], -56) << "row 2, column 0";
    // Without a step the level counts 32 times; a large product stops at the range.
    quant[0] = 0;
    EXPECT_EQ(dequantise({0x005}, quant)[0], 160);
    quant[1] = 255;
    EXPECT_EQ(dequantise({static_cast<u16>(63 << 10), run_level(0, 511)}, quant)[1], 16383);
}

TEST(MdecOracle, InverseTransformAsWorkedOut)
{
    // With the DCT basis a DC-only block is flat: 248 x 2896 rounds to 22, 22 x 2896 to 2.
    std::array<i16, 64> f{};
    f[0] = 248;
    const std::array<i8, 64> flat = inverse_transform(f, standard_tables().scale);
    for (i8 s : flat)
        ASSERT_EQ(s, 2);
    // With a basis of 2048 on the diagonal (16384 as sent) a coefficient stays where it is:
    // 16383 x 2048 rounds to 1024, 1024 x 2048 to 64; -16384 to -1024 and -64.
    std::array<i16, 64> diagonal{};
    for (u32 i = 0; i < 8; ++i)
        diagonal[9 * i] = 16384;
    struct Case {
        u32 row, column;
        i16 coefficient;
        i8 sample;
    } cases[] = {{0, 1, 16383, 64}, {1, 0, -16384, -64}, {2, 5, 16383, 64}};
    for (const Case& c : cases) {
        std::array<i16, 64> one{};
        one[8 * c.row + c.column] = c.coefficient;
        const std::array<i8, 64> s = inverse_transform(one, diagonal);
        for (u32 i = 0; i < 64; ++i)
            ASSERT_EQ(s[i], i == 8 * c.row + c.column ? c.sample : 0) << c.row << "," << c.column << " sample " << i;
    }
}

TEST(MdecOracle, ColourConversionAsWorkedOut)
{
    // Grey 2: each component (2 + 128 + 4) / 8 = 16.
    EXPECT_EQ(pixel15(2, 0, 0, {}), 0x4210);
    EXPECT_EQ(pixel15(2, 0, 0, {Depth::Bits15, true, false}), 0xC210);
    // Cr 64: R + (64 x 359 + 128) / 256 = 90, G + (-11712 + 128) / 256 = -46 (down), B + 0:
    // 27, 10 and 16 in five bits; 218, 82 and 128 in eight.
    EXPECT_EQ(pixel15(0, 0, 64, {}), 27 | 10 << 5 | 16 << 10);
    EXPECT_EQ(pixel15(0, 0, 64, {Depth::Bits15, false, true}), (27 | 10 << 5 | 16 << 10) ^ 0x4210);
    EXPECT_EQ(pixel24(0, 0, 64, {Depth::Bits24}), (std::array<u8, 3>{218, 82, 128}));
    EXPECT_EQ(pixel24(0, 0, 64, {Depth::Bits24, false, true}), (std::array<u8, 3>{90, 210, 0}));
    // Cb -100 with Y 127: B = 127 - 177 = -50; R 127; G 127 + (8800 + 128) / 256 = 161,
    // which keeps nine bits and clamps to 127.
    EXPECT_EQ(pixel24(127, -100, 0, {Depth::Bits24}), (std::array<u8, 3>{255, 255, 78}));
}

// A run-level buffer of a few macroblocks, decoded by the MDEC model (its tables loaded,
// the command and data written to its port): the same pixels as the oracle's.
TEST(MdecOracle, AgreesWithTheMdecModelOnAFewMacroblocks)
{
    const MdecTables& t = standard_tables();
    mdec_init();
    mdec_write(0x1F801824, MDEC_CTRL_RESET);
    std::vector<u32> quant(32);
    for (u32 i = 0; i < 64; ++i) {
        quant[i / 4] |= static_cast<u32>(t.quant_luma[i]) << (8 * (i % 4));
        quant[16 + i / 4] |= static_cast<u32>(t.quant_chroma[i]) << (8 * (i % 4));
    }
    mdec_write(0x1F801820, 0x40000001);
    for (u32 w : quant)
        mdec_write(0x1F801820, w);
    mdec_write(0x1F801820, 0x60000000);
    for (u32 i = 0; i < 64; i += 2)
        mdec_write(0x1F801820, static_cast<u16>(t.scale[i]) | static_cast<u32>(static_cast<u16>(t.scale[i + 1])) << 16);

    for (const bool depth24 : {false, true}) {
        const u16 command_high = depth24 ? 0x3000 : 0x3A00;  // 24-bit; 15-bit with bit 15
        const EncodedFrame e = encode_frame(sample_blocks(3), 4, 3, command_high);
        const RlBuffer& rl = e.expected;
        mdec_write(0x1F801820, rl.command);
        for (u32 i = 0; i < 2u * e.frame.length_words; i += 2)
            mdec_write(0x1F801820, rl.halfwords[i] | static_cast<u32>(rl.halfwords[i + 1]) << 16);
        const OutputFormat format{depth24 ? Depth::Bits24 : Depth::Bits15, !depth24, false};
        const std::vector<u8> expected = decode_pixels(rl.halfwords, t, format);
        ASSERT_EQ(expected.size(), (depth24 ? 768u : 512u) * 3) << "three macroblocks";
        std::vector<u8> got;
        while (got.size() < expected.size()) {
            const u32 w = mdec_read(0x1F801820);
            for (u32 b = 0; b < 4; ++b)
                got.push_back(static_cast<u8>(w >> (8 * b)));
        }
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << (depth24 ? "24-bit" : "15-bit") << " byte " << i;
        EXPECT_NE(mdec_read(0x1F801824) & MDEC_STAT_OUT_EMPTY, 0u) << "nothing more came out";
    }
}

} // namespace
