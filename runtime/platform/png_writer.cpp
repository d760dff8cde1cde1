#include "runtime/platform/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/platform/host_files.h"

namespace {

constexpr size_t kStoredBlockMax = 65535;
constexpr uint64_t kChunkMax = 0x7FFFFFFF;  // the largest chunk length PNG allows

void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Length, type, data and the CRC-32 over type and data.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    put_be32(out, uint32_t(size));
    const size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (size)
        out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + type_at, uInt(4 + size));
    put_be32(out, uint32_t(crc));
}

uint64_t raw_size(uint32_t width, uint32_t height)
{
    return (uint64_t(width) * 3 + 1) * height;  // each row: filter byte 0, then R, G, B
}

// zlib header, a 5-byte header per stored block, the raw image and the Adler-32.
uint64_t stream_size(uint32_t width, uint32_t height)
{
    const uint64_t raw = raw_size(width, height);
    return 2 + 5 * ((raw + kStoredBlockMax - 1) / kStoredBlockMax) + raw + 4;
}

} // namespace

bool png_encode_rgb(const uint8_t* rgb, uint32_t width, uint32_t height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgb || width == 0 || height == 0)
        return false;
    const uint64_t row = uint64_t(width) * 3 + 1;
    const uint64_t raw = raw_size(width, height);
    const uint64_t stream = stream_size(width, height);
    if (stream > kChunkMax)
        return false;
    try {
        std::vector<uint8_t> z;
        z.reserve(size_t(stream));
        z.push_back(0x78);  // deflate, 32 KiB window, no dictionary, fastest
        z.push_back(0x01);
        // The raw image (each row a filter byte 0 and its R, G, B bytes) is cut into stored
        // blocks as it is laid out; the Adler-32 runs over the raw bytes.
        uLong adler = adler32(0L, nullptr, 0);
        uint64_t left = raw;
        uint64_t in_row = 0;  // position inside the current raw row
        const uint8_t* src = rgb;
        while (left > 0) {
            const size_t n = size_t(std::min<uint64_t>(left, kStoredBlockMax));
            left -= n;
            z.push_back(left == 0 ? 1 : 0);
            z.push_back(uint8_t(n));
            z.push_back(uint8_t(n >> 8));
            z.push_back(uint8_t(~n));
            z.push_back(uint8_t(~n >> 8));
            const size_t block_at = z.size();
            size_t k = 0;
            while (k < n) {
                if (in_row == 0) {
                    z.push_back(0);
                    ++k;
                    in_row = 1;
                    continue;
                }
                const size_t take = size_t(std::min<uint64_t>(n - k, row - in_row));
                z.insert(z.end(), src, src + take);
                src += take;
                k += take;
                in_row += take;
                if (in_row == row)
                    in_row = 0;
            }
            adler = adler32(adler, z.data() + block_at, uInt(n));
        }
        put_be32(z, uint32_t(adler));

        out.reserve(8 + 25 + 12 + z.size() + 12);
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        out.insert(out.end(), kSignature, kSignature + 8);
        uint8_t ihdr[13];
        for (int i = 0; i < 4; ++i) {
            ihdr[i] = uint8_t(width >> (24 - 8 * i));
            ihdr[4 + i] = uint8_t(height >> (24 - 8 * i));
        }
        ihdr[8] = 8;   // bit depth
        ihdr[9] = 2;   // colour type: RGB
        ihdr[10] = 0;  // compression
        ihdr[11] = 0;  // filter method
        ihdr[12] = 0;  // no interlace
        put_chunk(out, "IHDR", ihdr, sizeof ihdr);
        put_chunk(out, "IDAT", z.data(), z.size());
        put_chunk(out, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

bool png_write_rgb(const std::filesystem::path& path, const uint8_t* rgb, uint32_t width,
                   uint32_t height, std::string* error, HostLinks links)
{
    std::vector<uint8_t> file;
    if (!png_encode_rgb(rgb, width, height, file)) {
        if (error) {
            const char* why = !rgb || width == 0 || height == 0 ? "no picture"
                              : stream_size(width, height) > kChunkMax ? "picture too large"
                                                                      : "out of memory";
            *error = "cannot write " + path.string() + " as PNG (" + std::to_string(width) + " x " +
                     std::to_string(height) + "): " + why;
        }
        return false;
    }
    return host_write_file_atomic(path, file.data(), file.size(), error, links);
}
