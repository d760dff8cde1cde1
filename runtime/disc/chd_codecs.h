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
#include "runtime/platform/psx_types.h"

namespace PS1 {

constexpr u32 chd_fourcc(char a, char b, char c, char d)
{
    return u32(u8(a)) << 24 | u32(u8(b)) << 16 | u32(u8(c)) << 8 |
           u32(u8(d));
}

inline constexpr u32 kChdCodecNone = 0;
inline constexpr u32 kChdCodecZlib = chd_fourcc('z', 'l', 'i', 'b');
inline constexpr u32 kChdCodecLzma = chd_fourcc('l', 'z', 'm', 'a');
inline constexpr u32 kChdCodecHuffman = chd_fourcc('h', 'u', 'f', 'f');
inline constexpr u32 kChdCodecFlac = chd_fourcc('f', 'l', 'a', 'c');
inline constexpr u32 kChdCodecZstd = chd_fourcc('z', 's', 't', 'd');
inline constexpr u32 kChdCodecCdZlib = chd_fourcc('c', 'd', 'z', 'l');
inline constexpr u32 kChdCodecCdLzma = chd_fourcc('c', 'd', 'l', 'z');
inline constexpr u32 kChdCodecCdFlac = chd_fourcc('c', 'd', 'f', 'l');
inline constexpr u32 kChdCodecCdZstd = chd_fourcc('c', 'd', 'z', 's');

// A CD frame as the CD codecs see it.
inline constexpr u32 kChdCdFrameBytes = 2448;
inline constexpr u32 kChdCdSectorBytes = 2352;
inline constexpr u32 kChdCdSubcodeBytes = 96;

class ChdCodec {
public:
    virtual ~ChdCodec() = default;
    // Exactly dst_size bytes must come out of src_size bytes; anything else is false.
    virtual bool decompress(const u8* src, size_t src_size, u8* dst, size_t dst_size) = 0;
};

bool chd_codec_supported(u32 fourcc);

// A decoder for hunks of hunk_bytes; null for an unknown codec, or for a CD codec whose
// hunk is not a whole number of frames.
std::unique_ptr<ChdCodec> chd_make_codec(u32 fourcc, u32 hunk_bytes);

} // namespace PS1
