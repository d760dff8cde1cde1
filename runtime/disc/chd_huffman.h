// The bit reader and canonical Huffman decoder of the CHD format: the compressed hunk
// map and the "huff" codec are both written with them. Everything here reads data that
// comes from a file the user chose, so every read is bounded and a bad tree or a stream
// that runs dry is reported, never followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include "runtime/platform/psx_types.h"

namespace PS1 {

// Most-significant-bit-first reader over a byte buffer. Bits past the end read as zero
// and set the overrun flag, so callers decode a bounded number of symbols and then ask.
class ChdBitReader {
public:
    ChdBitReader(const u8* data, size_t size) : data_(data), size_(size) {}

    // 0..32 bits.
    u32 read(int bits)
    {
        u32 value = peek(bits);
        consume(bits);
        return value;
    }

    u32 peek(int bits)
    {
        if (bits == 0)
            return 0;
        while (buffered_ < bits) {
            u64 byte = 0;
            if (byte_pos_ < size_)
                byte = data_[byte_pos_];
            ++byte_pos_;
            buffer_ |= byte << (56 - buffered_);
            buffered_ += 8;
        }
        return u32(buffer_ >> (64 - bits));
    }

    void consume(int bits)
    {
        buffer_ <<= bits;
        buffered_ -= bits;
        consumed_bits_ += u64(bits);
    }

    bool overrun() const { return consumed_bits_ > u64(size_) * 8; }
    // Whole bytes the reads so far have touched.
    size_t bytes_consumed() const { return size_t((consumed_bits_ + 7) / 8); }

private:
    const u8* data_;
    size_t size_;
    size_t byte_pos_ = 0;
    u64 buffer_ = 0;
    int buffered_ = 0;
    u64 consumed_bits_ = 0;
};

// A canonical Huffman code of up to 256 symbols and 16-bit codes. The code lengths are
// given (or read from the stream in one of the format's two tree encodings) and turned
// into codes the way the CHD writer assigns them: longest codes first, counting up.
class ChdHuffmanDecoder {
public:
    ChdHuffmanDecoder(int num_codes, int max_bits);

    // The map's tree: lengths written as small fields with a repeat escape.
    bool import_tree_rle(ChdBitReader& bits);
    // The "huff" codec's tree: lengths written with a small Huffman code of their own.
    bool import_tree_huffman(ChdBitReader& bits);

    // The next symbol, or -1 for a bit pattern no code starts with.
    int decode(ChdBitReader& bits)
    {
        u16 entry = lookup_[bits.peek(max_bits_)];
        int length = entry & 0x1F;
        if (length == 0)
            return -1;
        bits.consume(length);
        return entry >> 5;
    }

    // Direct use with known lengths (tests and the small tree of import_tree_huffman).
    bool set_lengths(const u8* lengths);

private:
    bool build();

    int num_codes_;
    int max_bits_;
    std::vector<u8> lengths_;
    std::vector<u16> lookup_; // symbol << 5 | code length; length 0 = no code
};

} // namespace PS1
