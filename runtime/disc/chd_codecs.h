// Hunk decompressors of the CHD format. A CHD names up to four codecs in its header; every
// compressed hunk says which of them packed it. The plain codecs (zlib, lzma, huff, flac,
// zstd) turn the compressed bytes into the hunk; the CD codecs (cdzl, cdlz, cdfl, cdzs)
// pack the 2352-byte sector data and the 96-byte subcode of each 2448-byte frame apart
// and drop the sync pattern and parity of Mode 1 and Mode 2 Form 1 sectors whose parity
// is intact, which the decoder rebuilds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace PS1 {

constexpr uint32_t chd_fourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}

inline constexpr uint32_t kChdCodecNone = 0;
inline constexpr uint32_t kChdCodecZlib = chd_fourcc('z', 'l', 'i', 'b');
inline constexpr uint32_t kChdCodecLzma = chd_fourcc('l', 'z', 'm', 'a');
inline constexpr uint32_t kChdCodecHuffman = chd_fourcc('h', 'u', 'f', 'f');
inline constexpr uint32_t kChdCodecFlac = chd_fourcc('f', 'l', 'a', 'c');
inline constexpr uint32_t kChdCodecZstd = chd_fourcc('z', 's', 't', 'd');
inline constexpr uint32_t kChdCodecCdZlib = chd_fourcc('c', 'd', 'z', 'l');
inline constexpr uint32_t kChdCodecCdLzma = chd_fourcc('c', 'd', 'l', 'z');
inline constexpr uint32_t kChdCodecCdFlac = chd_fourcc('c', 'd', 'f', 'l');
inline constexpr uint32_t kChdCodecCdZstd = chd_fourcc('c', 'd', 'z', 's');

// A CD frame as the CD codecs see it.
inline constexpr uint32_t kChdCdFrameBytes = 2448;
inline constexpr uint32_t kChdCdSectorBytes = 2352;
inline constexpr uint32_t kChdCdSubcodeBytes = 96;

class ChdCodec {
public:
    virtual ~ChdCodec() = default;
    // Exactly dst_size bytes must come out of src_size bytes; anything else is false.
    virtual bool decompress(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size) = 0;
};

bool chd_codec_supported(uint32_t fourcc);

// A decoder for hunks of hunk_bytes; null for an unknown codec, or for a CD codec whose
// hunk is not a whole number of frames.
std::unique_ptr<ChdCodec> chd_make_codec(uint32_t fourcc, uint32_t hunk_bytes);

} // namespace PS1
