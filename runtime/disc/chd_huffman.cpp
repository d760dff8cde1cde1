#include "runtime/disc/chd_huffman.h"

#include <algorithm>
#include "runtime/platform/psx_types.h"

namespace PS1 {

ChdHuffmanDecoder::ChdHuffmanDecoder(int num_codes, int max_bits)
    : num_codes_(num_codes), max_bits_(max_bits), lengths_(size_t(num_codes), 0),
      lookup_(size_t(1) << max_bits, 0)
{
}

bool ChdHuffmanDecoder::set_lengths(const u8* lengths)
{
    for (int i = 0; i < num_codes_; ++i)
        lengths_[size_t(i)] = lengths[i];
    return build();
}

// Codes are handed out from the longest length down: each length's first code is half of
// (the previous length's first code plus its count). A set of lengths that does not form
// a prefix code fails here; only a lone 1-bit code may leave its sibling unused.
bool ChdHuffmanDecoder::build()
{
    u32 first_code[33] = {};
    u32 count[33] = {};
    for (int i = 0; i < num_codes_; ++i) {
        int length = lengths_[size_t(i)];
        if (length > max_bits_)
            return false;
        ++count[length];
    }
    u32 start = 0;
    for (int length = 32; length > 0; --length) {
        u32 sum = start + count[length];
        u32 next = sum >> 1;
        if (length != 1 && next * 2 != sum)
            return false;
        first_code[length] = start;
        start = next;
    }

    std::fill(lookup_.begin(), lookup_.end(), u16(0));
    for (int i = 0; i < num_codes_; ++i) {
        int length = lengths_[size_t(i)];
        if (length == 0)
            continue;
        u32 code = first_code[length]++;
        int shift = max_bits_ - length;
        size_t begin = size_t(code) << shift;
        size_t end = begin + (size_t(1) << shift);
        if (end > lookup_.size())
            return false;
        u16 entry = u16((i << 5) | length);
        for (size_t k = begin; k < end; ++k)
            lookup_[k] = entry;
    }
    return true;
}

bool ChdHuffmanDecoder::import_tree_rle(ChdBitReader& bits)
{
    int field_bits = max_bits_ >= 16 ? 5 : max_bits_ >= 8 ? 4 : 3;
    int node = 0;
    while (node < num_codes_) {
        u32 value = bits.read(field_bits);
        if (value != 1) {
            lengths_[size_t(node++)] = u8(value);
            continue;
        }
        // 1 is the escape: "1 1" is a literal 1, "1 n r" repeats length n r+3 times.
        value = bits.read(field_bits);
        if (value == 1) {
            lengths_[size_t(node++)] = 1;
            continue;
        }
        u32 repeat = bits.read(field_bits) + 3;
        if (repeat > u32(num_codes_ - node))
            return false;
        while (repeat--)
            lengths_[size_t(node++)] = u8(value);
    }
    if (bits.overrun())
        return false;
    return build();
}

bool ChdHuffmanDecoder::import_tree_huffman(ChdBitReader& bits)
{
    // The lengths are themselves coded: a 24-symbol code whose lengths come first as
    // 3-bit fields. Symbol 0 is a repeat of the previous length, symbol n a length n - 1.
    ChdHuffmanDecoder small(24, 6);
    u8 small_lengths[24] = {};
    small_lengths[0] = u8(bits.read(3));
    int start = int(bits.read(3)) + 1;
    u32 field = 0;
    for (int index = 1; index < 24; ++index) {
        if (index < start || field == 7) {
            small_lengths[index] = 0;
        } else {
            field = bits.read(3);
            small_lengths[index] = field == 7 ? 0 : u8(field);
        }
    }
    if (!small.set_lengths(small_lengths))
        return false;

    int repeat_bits = 0;
    for (u32 rest = u32(num_codes_ - 9); rest != 0; rest >>= 1)
        ++repeat_bits;

    int last = 0;
    int node = 0;
    while (node < num_codes_) {
        int symbol = small.decode(bits);
        if (symbol < 0 || bits.overrun())
            return false;
        if (symbol != 0) {
            last = symbol - 1;
            lengths_[size_t(node++)] = u8(last);
            continue;
        }
        u32 repeat = bits.read(3) + 2;
        if (repeat == 7 + 2)
            repeat += bits.read(repeat_bits);
        for (; repeat != 0 && node < num_codes_; --repeat)
            lengths_[size_t(node++)] = u8(last);
    }
    if (bits.overrun())
        return false;
    return build();
}

} // namespace PS1
