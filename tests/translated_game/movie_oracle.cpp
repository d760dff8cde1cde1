#include "tests/translated_game/movie_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "translated_game/movie_decoder_addresses.h"

namespace gametest::movie {

namespace {

constexpr u32 kAcIndexBits = 13;
constexpr u32 kLongIndexBits = 9;
constexpr u32 kDcIndexBits = 8;
constexpr u32 kEndMarkerBelow3 = 0x1FF;
constexpr u32 kEndMarker3 = 0x3FF;
constexpr u32 kMacroblockBlocks = 6;

[[noreturn]] void fail(const char* what, long value)
{
    std::fprintf(stderr, "movie oracle: %s (%ld)\n", what, value);
    std::abort();
}

// One decoded word of the code: what the decoder writes for it and how many bits it takes.
struct Word {
    u16 halfword;
    u32 length;
};

// The code's words as bit patterns: every run/level code with each sign, the end of block,
// the escape (its halfword the escape marker).
std::vector<std::pair<Code, u16>> all_words()
{
    std::vector<std::pair<Code, u16>> words;
    for (const AcCode& c : ac_codes()) {
        const i32 level = static_cast<i32>(c.level);
        words.push_back({Code{c.code.bits << 1, c.code.length + 1}, run_level(c.run, level)});
        words.push_back({Code{c.code.bits << 1 | 1, c.code.length + 1}, run_level(c.run, -level)});
    }
    words.push_back({kEndOfBlockCode, game::kRlEndOfBlock});
    words.push_back({kEscapeCode, game::kVlcEscape});
    return words;
}

// The word the first bits of `bits` (a pattern of `available` bits, the first in the
// highest) begin with, when one fits.
bool match(const std::vector<std::pair<Code, u16>>& words, u32 bits, u32 available, Word* out)
{
    for (const auto& [code, halfword] : words) {
        if (code.length > available)
            continue;
        if ((bits >> (available - code.length)) == code.bits) {
            *out = Word{halfword, code.length};
            return true;
        }
    }
    return false;
}

void put32(std::string& out, u32 at, u32 value)
{
    for (u32 i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The number of bits of |diff| (the DC difference's size).
u32 size_of(i32 diff)
{
    u32 magnitude = static_cast<u32>(diff < 0 ? -diff : diff);
    u32 size = 0;
    while (magnitude != 0) {
        ++size;
        magnitude >>= 1;
    }
    return size;
}

i32 sign_extend(u32 value, u32 bits)
{
    const u32 shift = 32 - bits;
    return static_cast<i32>(value << shift) >> shift;
}

// A sum of products, rounded as the decoder rounds each pass.
i32 rounded(i64 sum)
{
    return static_cast<i32>(static_cast<u32>(static_cast<u64>(sum) + 0x4000)) >> 15;
}

i32 clamped_sample(i32 v)
{
    return std::clamp(sign_extend(static_cast<u32>(v) & 0x1FF, 9), -128, 127);
}

// The dequantisation of one AC level: the product by the quantiser step divided by 8
// (toward minus infinity), times 16, moved 8 toward zero; without a step, the level times
// 32.
i16 dequantised(i32 level, i32 step)
{
    i32 v;
    if (step != 0) {
        v = ((level * step) >> 3) * 16;
        v += level > 0 ? -8 : level < 0 ? 8 : 0;
    } else {
        v = level * 32;
    }
    return static_cast<i16>(std::clamp(v, -16384, 16383));
}

struct Rgb {
    i32 r, g, b;
};

Rgb to_rgb(i32 y, i32 cb, i32 cr)
{
    const i32 r = y + ((cr * 359 + 128) >> 8);
    const i32 g = y + ((((cb * -88) & ~31) + ((cr * -183) & ~7) + 128) >> 8);
    const i32 b = y + ((cb * 454 + 128) >> 8);
    return Rgb{clamped_sample(r), clamped_sample(g), clamped_sample(b)};
}

} // namespace

// ---- The code ----

const std::vector<AcCode>& ac_codes()
{
    // Run/level codes of the shape of the MPEG-1 table: short codes for the common pairs,
    // codes of 13 bits and less that one look-up resolves, and longer ones that begin with
    // eight zero bits and go through the second table.
    static const std::vector<AcCode> codes = {
        {0, 1, {0b11, 2}},           {1, 1, {0b011, 3}},          {0, 2, {0b0100, 4}},
        {2, 1, {0b0101, 4}},         {0, 3, {0b00101, 5}},        {3, 1, {0b00111, 5}},
        {4, 1, {0b00110, 5}},        {1, 2, {0b000110, 6}},       {5, 1, {0b000111, 6}},
        {6, 1, {0b000101, 6}},       {7, 1, {0b000100, 6}},       {0, 4, {0b0000110, 7}},
        {2, 2, {0b0000100, 7}},      {8, 1, {0b0000111, 7}},      {9, 1, {0b0000101, 7}},
        {0, 5, {0b00100110, 8}},     {0, 6, {0b00100001, 8}},     {1, 3, {0b00100101, 8}},
        {3, 2, {0b00100100, 8}},     {10, 1, {0b00100111, 8}},    {11, 1, {0b00100011, 8}},
        {12, 1, {0b00100010, 8}},    {13, 1, {0b00100000, 8}},    {0, 7, {0b0000001010, 10}},
        {1, 4, {0b0000001100, 10}},  {2, 3, {0b0000001011, 10}},  {4, 2, {0b0000001111, 10}},
        {5, 2, {0b0000001001, 10}},  {14, 1, {0b0000001110, 10}}, {15, 1, {0b0000001101, 10}},
        {16, 1, {0b0000001000, 10}}, {0, 8, {0b000000011101, 12}}, {0, 9, {0b000000011000, 12}},
        {1, 5, {0b000000011011, 12}}, {3, 3, {0b000000011100, 12}}, {17, 1, {0b000000011111, 12}},
        {0, 12, {0b0000000011010, 13}}, {0, 13, {0b0000000011001, 13}}, {1, 6, {0b0000000010110, 13}},
        {22, 1, {0b0000000011111, 13}}, {0, 16, {0b00000000011111, 14}}, {1, 9, {0b000000000011011, 15}},
    };
    return codes;
}

const std::array<Code, 9>& dc_luma_codes()
{
    static const std::array<Code, 9> codes = {{{0b100, 3}, {0b00, 2}, {0b01, 2}, {0b101, 3}, {0b110, 3},
                                               {0b1110, 4}, {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}}};
    return codes;
}

const std::array<Code, 9>& dc_chroma_codes()
{
    static const std::array<Code, 9> codes = {{{0b00, 2}, {0b01, 2}, {0b10, 2}, {0b110, 3}, {0b1110, 4},
                                               {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}, {0b11111110, 8}}};
    return codes;
}

u16 run_level(u32 run, i32 level)
{
    return static_cast<u16>(run << 10 | (static_cast<u32>(level) & 0x3FF));
}

// ---- The tables ----

namespace {

std::string ac_table_bytes_made()
{
    const auto words = all_words();
    std::string out(8 * game::kVlcAcEntries, '\0');
    for (u32 index = 0; index < game::kVlcAcEntries; ++index) {
        // Up to three words that lie wholly inside the 13 bits; none after an end of block
        // or an escape, whose 16 bits the decoder takes from the stream itself.
        u16 halves[3] = {0, 0, 0};
        u32 used = 0, count = 0;
        while (count < 3) {
            const u32 left = kAcIndexBits - used;
            Word w;
            if (left == 0 || !match(words, index & ((1u << left) - 1), left, &w))
                break;
            halves[count++] = w.halfword;
            used += w.length;
            if (w.halfword == game::kRlEndOfBlock || w.halfword == game::kVlcEscape)
                break;
        }
        if (count == 0)
            continue;  // a longer code: word 0 stays 0
        put32(out, 8 * index, static_cast<u32>(halves[0]) << 16 | used);
        put32(out, 8 * index + 4, halves[1] | static_cast<u32>(halves[2]) << 16);
    }
    return out;
}

} // namespace

// The table depends on nothing but the code words: made once.
std::string ac_table_bytes()
{
    static const std::string table = ac_table_bytes_made();
    return table;
}

std::string ac_long_table_bytes()
{
    const auto words = all_words();
    std::vector<std::pair<Code, u16>> long_words;
    for (const auto& [code, halfword] : words)
        if (code.length > game::kVlcLongPrefixBits && (code.bits >> (code.length - game::kVlcLongPrefixBits)) == 0)
            long_words.push_back({Code{code.bits, code.length - game::kVlcLongPrefixBits}, halfword});
    std::string out(4 * game::kVlcAcLongEntries, '\0');
    for (u32 index = 0; index < game::kVlcAcLongEntries; ++index) {
        Word w;
        if (match(long_words, index, kLongIndexBits, &w))
            put32(out, 4 * index, static_cast<u32>(w.halfword) << 16 | w.length);
    }
    return out;
}

std::string dc_table_bytes(bool chroma)
{
    const std::array<Code, 9>& codes = chroma ? dc_chroma_codes() : dc_luma_codes();
    std::string out(4 * game::kVlcDcEntries, '\0');
    for (u32 index = 0; index < game::kVlcDcEntries; ++index)
        for (u32 size = 0; size < codes.size(); ++size)
            if ((index >> (kDcIndexBits - codes[size].length)) == codes[size].bits)
                put32(out, 4 * index, codes[size].length | size << 16);
    return out;
}

// ---- The encoder ----

std::vector<u16> pack_bits(const std::vector<Code>& words)
{
    std::vector<u16> units;
    u32 filled = 16;
    for (const Code& w : words)
        for (u32 i = w.length; i-- > 0;) {
            if (filled == 16) {
                units.push_back(0);
                filled = 0;
            }
            if ((w.bits >> i) & 1)
                units.back() |= static_cast<u16>(0x8000u >> filled);
            ++filled;
        }
    return units;
}

EncodedFrame encode_frame(const std::vector<Block>& blocks, u16 quant_scale, u16 version, u16 command_high)
{
    const bool differences = version >= game::kFrameVersionDifferences;
    const u16 quant_bits = static_cast<u16>((quant_scale & 0x3F) << 10);
    std::vector<Code> words;
    std::vector<u16> out;
    i32 predictor[3] = {0, 0, 0};  // block 1, block 2, blocks 3-6
    for (size_t n = 0; n < blocks.size(); ++n) {
        const Block& b = blocks[n];
        if (!differences) {
            if (b.dc < 0 || b.dc > 0x3FF || b.dc == static_cast<i32>(kEndMarkerBelow3))
                fail("a raw DC field must be 0-0x3FF and not the end marker", b.dc);
            words.push_back(Code{static_cast<u32>(b.dc), 10});
            out.push_back(static_cast<u16>(b.dc | quant_bits));
        } else {
            const u32 position = n % kMacroblockBlocks;  // 0 and 1 the colour blocks
            i32& p = predictor[position < 2 ? position : 2];
            const i32 diff = b.dc - p;
            const u32 size = size_of(diff);
            if (size >= dc_luma_codes().size())
                fail("a DC difference needs more than 8 bits", diff);
            words.push_back(position < 2 ? dc_chroma_codes()[size] : dc_luma_codes()[size]);
            if (size != 0) {
                // A negative difference is sent as diff + 2^size - 1, its first bit 0.
                const i32 sent = diff < 0 ? diff + static_cast<i32>((1u << size) - 1) : diff;
                words.push_back(Code{static_cast<u32>(sent), size});
            }
            p = b.dc;
            out.push_back(static_cast<u16>((static_cast<u32>(b.dc) << 2 & 0x3FF) | quant_bits));
        }
        for (const Coefficient& c : b.ac) {
            if (c.level == 0 || c.run > 63)
                fail("a coefficient needs a level and a run below 64", c.level);
            const u16 halfword = run_level(c.run, c.level);
            const u32 magnitude = static_cast<u32>(c.level < 0 ? -c.level : c.level);
            const AcCode* code = nullptr;
            for (const AcCode& a : ac_codes())
                if (a.run == c.run && a.level == magnitude)
                    code = &a;
            if (code != nullptr && !c.escape) {
                words.push_back(Code{code->code.bits << 1 | (c.level < 0 ? 1u : 0u), code->code.length + 1});
            } else {
                words.push_back(kEscapeCode);
                words.push_back(Code{halfword, 16});
            }
            out.push_back(halfword);
        }
        words.push_back(kEndOfBlockCode);
        out.push_back(game::kRlEndOfBlock);
    }
    words.push_back(Code{differences ? kEndMarker3 : kEndMarkerBelow3, 10});

    EncodedFrame e;
    for (const Code& w : words)
        e.stream_bits += w.length;
    e.frame.stream = pack_bits(words);
    e.frame.stream.push_back(0);
    e.frame.stream.push_back(0);
    // The decoder gets whole blocks of 32 words: the length is the data rounded up to
    // them, which the trailing end-of-blocks always cover.
    const u32 data_halfwords = static_cast<u32>(out.size());
    e.frame.length_words = static_cast<u16>(32 * ((data_halfwords + 63) / 64));
    e.frame.command_high = command_high;
    e.frame.quant_scale = quant_scale;
    e.frame.version = version;
    for (u32 i = 0; i < game::kRlTrailingEnds; ++i)
        out.push_back(game::kRlEndOfBlock);
    e.expected.command = e.frame.length_words | static_cast<u32>(command_high) << 16;
    e.expected.halfwords = std::move(out);
    return e;
}

std::vector<Block> sample_blocks(u16 version)
{
    // DC values in units of 4, then the AC coefficients (run, level) in zigzag order.
    const std::vector<Block> blocks = {
        // Cr and Cb nearly flat, the luminance with a few low frequencies.
        {0, {}}, {-3, {{0, 1}}}, {40, {{0, 3}, {1, -1}, {0, 1}}}, {42, {{2, 1}, {0, -2}}}, {38, {}},
        {45, {{0, 8}, {4, -1}}},
        // The long codes and the escapes, one of them forced, a high frequency.
        {10, {{0, 12}, {1, -9}}}, {-10, {{30, 100}}}, {-60, {{0, 1, true}, {5, -2}, {20, 3}}}, {-60, {{0, -16}}},
        {-55, {{1, 6}, {22, 1}}}, {-50, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}},
        // Bright, with the colour well off grey.
        {30, {{0, -4}}}, {-30, {{1, 2}}}, {100, {{0, 1}}}, {100, {}}, {90, {{9, 1}, {3, 2}}},
        {95, {{0, -7}, {17, 1}}},
    };
    if (version >= game::kFrameVersionDifferences)
        return blocks;
    std::vector<Block> raw = blocks;
    for (Block& b : raw)
        b.dc = (4 * b.dc) & 0x3FF;  // the ten-bit field of the same DC level
    return raw;
}

// ---- The inverse transform ----

const MdecTables& standard_tables()
{
    static const MdecTables tables = [] {
        MdecTables t;
        for (u32 k = 0; k < 64; ++k) {
            t.quant_luma[k] = static_cast<u8>(2 + k % 7);
            t.quant_chroma[k] = static_cast<u8>(3 + k % 5);
        }
        // The DCT's basis: row u holds k(u) cos((2x + 1) u pi / 16) in 1.15, k(0) = 1/sqrt 2.
        const double pi = 3.14159265358979323846;
        for (u32 u = 0; u < 8; ++u)
            for (u32 x = 0; x < 8; ++x) {
                const double k = u == 0 ? std::sqrt(0.5) : 1.0;
                t.scale[8 * u + x] = static_cast<i16>(std::lround(32768.0 * k * std::cos((2 * x + 1) * u * pi / 16)));
            }
        return t;
    }();
    return tables;
}

Frequency zigzag(u32 k)
{
    // Walk the anti-diagonals: on an odd one the row grows, on an even one it falls.
    u32 n = 0;
    for (u32 d = 0; d < 15; ++d) {
        const u32 first = d < 8 ? 0 : d - 7;
        const u32 last = d < 8 ? d : 7;
        for (u32 i = first; i <= last; ++i) {
            const u32 row = d % 2 == 1 ? i : d - i;
            if (n++ == k)
                return Frequency{row, d - row};
        }
    }
    fail("no zigzag position", static_cast<long>(k));
}

std::array<i16, 64> dequantise(const std::vector<u16>& block, const std::array<u8, 64>& quant)
{
    std::array<i16, 64> f{};
    if (block.empty())
        return f;
    const u16 dc = block[0];
    const i32 scale = dc >> 10;
    // The DC: the level times its table entry alone (the scale leaves it out), times 16,
    // moved 8 toward zero; without an entry, the level times 32.
    const i32 dc_level = sign_extend(dc & 0x3FF, 10);
    i32 dc_value = quant[0] != 0 ? dc_level * quant[0] * 16 + (dc_level > 0 ? -8 : dc_level < 0 ? 8 : 0) : dc_level * 32;
    f[0] = static_cast<i16>(std::clamp(dc_value, -16384, 16383));
    u32 k = 0;
    for (size_t i = 1; i < block.size(); ++i) {
        k += (block[i] >> 10) + 1u;
        if (k > 63)
            fail("a coefficient past the block's 64", static_cast<long>(k));
        const Frequency at = zigzag(k);
        f[8 * at.row + at.column] = dequantised(sign_extend(block[i] & 0x3FF, 10), quant[k] * scale);
    }
    return f;
}

std::array<i8, 64> inverse_transform(const std::array<i16, 64>& coefficients, const std::array<i16, 64>& scale)
{
    // basis[u][x]: the table as sent, divided by 8 (the decoder keeps 13 bits of it).
    i32 basis[8][8];
    for (u32 u = 0; u < 8; ++u)
        for (u32 x = 0; x < 8; ++x)
            basis[u][x] = scale[8 * u + x] >> 3;
    // First the columns: partial[y][v] = sum over u of basis[u][y] F[u][v], kept to 16 bits.
    i32 partial[8][8];
    for (u32 y = 0; y < 8; ++y)
        for (u32 v = 0; v < 8; ++v) {
            i64 sum = 0;
            for (u32 u = 0; u < 8; ++u)
                sum += i64{basis[u][y]} * coefficients[8 * u + v];
            partial[y][v] = static_cast<i16>(static_cast<u16>(static_cast<u32>(rounded(sum))));
        }
    // Then the rows: f[y][x] = sum over v of partial[y][v] basis[v][x].
    std::array<i8, 64> samples{};
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x) {
            i64 sum = 0;
            for (u32 v = 0; v < 8; ++v)
                sum += i64{partial[y][v]} * basis[v][x];
            samples[8 * y + x] = static_cast<i8>(clamped_sample(rounded(sum)));
        }
    return samples;
}

u16 pixel15(i32 y, i32 cb, i32 cr, const OutputFormat& format)
{
    const Rgb c = to_rgb(y, cb, cr);
    auto five = [](i32 v) { return std::min<u32>(static_cast<u32>(v + 128 + 4) >> 3, 31); };
    u32 pixel = five(c.r) | five(c.g) << 5 | five(c.b) << 10;
    if (format.bit15)
        pixel ^= 0x8000;
    if (format.signed_out)
        pixel ^= 0x4210;
    return static_cast<u16>(pixel);
}

std::array<u8, 3> pixel24(i32 y, i32 cb, i32 cr, const OutputFormat& format)
{
    const Rgb c = to_rgb(y, cb, cr);
    const i32 bias = format.signed_out ? 0 : 128;
    return {static_cast<u8>(c.r + bias), static_cast<u8>(c.g + bias), static_cast<u8>(c.b + bias)};
}

std::vector<u8> decode_pixels(const std::vector<u16>& halfwords, const MdecTables& tables, const OutputFormat& format)
{
    // Split into blocks: a DC half-word (end-of-blocks before it are passed over), then AC
    // half-words up to the end of block.
    std::vector<std::vector<u16>> blocks;
    size_t i = 0;
    while (i < halfwords.size()) {
        while (i < halfwords.size() && halfwords[i] == game::kRlEndOfBlock)
            ++i;
        if (i == halfwords.size())
            break;
        std::vector<u16> b{halfwords[i++]};
        while (i < halfwords.size() && halfwords[i] != game::kRlEndOfBlock)
            b.push_back(halfwords[i++]);
        blocks.push_back(std::move(b));
    }
    std::vector<u8> out;
    for (size_t mb = 0; mb + kMacroblockBlocks <= blocks.size(); mb += kMacroblockBlocks) {
        std::array<std::array<i8, 64>, 6> s;
        for (u32 b = 0; b < kMacroblockBlocks; ++b)
            s[b] = inverse_transform(dequantise(blocks[mb + b], b < 2 ? tables.quant_chroma : tables.quant_luma),
                                     tables.scale);
        const std::array<i8, 64>& cr = s[0];
        const std::array<i8, 64>& cb = s[1];
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x) {
                const i32 luma = s[2 + (y / 8) * 2 + x / 8][8 * (y % 8) + x % 8];
                const u32 c = 8 * (y / 2) + x / 2;
                if (format.depth == Depth::Bits15) {
                    const u16 p = pixel15(luma, cb[c], cr[c], format);
                    out.push_back(static_cast<u8>(p));
                    out.push_back(static_cast<u8>(p >> 8));
                } else {
                    for (u8 byte : pixel24(luma, cb[c], cr[c], format))
                        out.push_back(byte);
                }
            }
    }
    return out;
}

std::vector<u16> vram_picture_24(const EncodedFrame& e, u32 width, u32 height)
{
    const std::vector<u8> px = decode_pixels(e.expected.halfwords, standard_tables(), {Depth::Bits24});
    const u32 columns = width / 16, per_column = height / 16;
    std::vector<u16> out(24 * columns * height);
    for (u32 k = 0; k < columns; ++k)
        for (u32 row = 0; row < height; ++row) {
            const u32 mb = k * per_column + row / 16;
            const u8* line = &px[mb * 768 + (row % 16) * 48];
            for (u32 h = 0; h < 24; ++h)
                out[row * 24 * columns + 24 * k + h] = static_cast<u16>(line[2 * h] | line[2 * h + 1] << 8);
        }
    return out;
}

} // namespace gametest::movie
