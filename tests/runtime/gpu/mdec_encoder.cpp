/*
 * Draws synthetic RGB pictures and compresses them into the halfword stream that an MDEC decode
 * command carries. encode_colour converts a picture to planes centred on zero and hands 8x8 blocks
 * to encode_block, which transforms, quantises and appends run-length codes. to_words then packs
 * the halfwords for the data port. The decoder must hold the same quantisation tables and the
 * matrix from scale_matrix, or the stream decodes to another picture.
 */
#include "tests/runtime/gpu/mdec_encoder.h"

#include <algorithm>
#include <cmath>

namespace mdec_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The orthonormal DCT basis: A[u][x].
double basis(int u, int x)
{
    // The smaller factor for row 0 gives all rows unit length, so the inverse transform is the
    // transpose.
    const double c = u == 0 ? std::sqrt(0.125) : 0.5;
    return c * std::cos((2 * x + 1) * u * kPi / 16.0);
}

u16 level_bits(int level)
{
    // Clamping comes before masking: 600 becomes 511 (0x1FF), while masking alone would give
    // 0x258, which reads back as -424.
    return static_cast<u16>(std::clamp(level, -512, 511) & 0x3FF);
}

} // namespace

Image make_test_picture(int width, int height)
{
    Image img;
    img.width = width;
    img.height = height;
    img.rgb.resize(static_cast<size_t>(width) * height * 3);
    const double cx = width * 0.62, cy = height * 0.45, radius = height * 0.28;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double r = 40 + 170.0 * x / width;
            double g = 60 + 150.0 * y / height;
            double b = 128 + 90 * std::sin(x * 0.05 + y * 0.031);
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < radius * radius) {  // a bright disc with a hard edge
                r = 230;
                g = 200 - 0.5 * dy;
                b = 40;
            }
            if (x < width / 4)  // fine stripes on the left
                g += 25 * std::sin(x * 1.3);
            u8* p = &img.rgb[(static_cast<size_t>(y) * width + x) * 3];
            // std::lround returns long, so the bounds must be long too for std::clamp to compile.
            p[0] = static_cast<u8>(std::clamp(std::lround(r), 0L, 255L));
            p[1] = static_cast<u8>(std::clamp(std::lround(g), 0L, 255L));
            p[2] = static_cast<u8>(std::clamp(std::lround(b), 0L, 255L));
        }
    }
    return img;
}

Image make_smooth_picture(int width, int height)
{
    Image img;
    img.width = width;
    img.height = height;
    img.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            u8* p = &img.rgb[(static_cast<size_t>(y) * width + x) * 3];
            // No clamp is needed: red stays within 40..189, green within 60..199 and blue within
            // 68..188.
            p[0] = static_cast<u8>(40 + 150 * x / width);
            p[1] = static_cast<u8>(60 + 140 * y / height);
            p[2] = static_cast<u8>(std::lround(128 + 60 * std::sin(x * 0.05 + y * 0.03)));
        }
    }
    return img;
}

Quantisation make_quantisation(int qscale)
{
    Quantisation q{};
    for (int k = 0; k < 64; ++k) {
        // Entry 0 divides DC, the rest AC. The block tests compute with luma[0] = 2 and luma[1] =
        // 8.
        q.luma[k] = static_cast<u8>(k == 0 ? 2 : 8 + k / 3);
        q.chroma[k] = static_cast<u8>(k == 0 ? 2 : 10 + k / 2);
    }
    q.qscale = qscale;
    return q;
}

std::vector<u16> scale_matrix()
{
    std::vector<u16> m(64);
    // The largest entry, basis(1, 0) * 65536, rounds to 32138 and so fits an i16.
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            m[8 * u + x] = static_cast<u16>(static_cast<i16>(std::lround(basis(u, x) * 65536.0)));
    return m;
}

std::vector<int> zigzag_order()
{
    std::vector<int> order;
    for (int s = 0; s < 15; ++s) {
        // The limits keep both v and u = s - v in 0..7: diagonal 9 has v from 2 to 7.
        const int lo = std::max(0, s - 7), hi = std::min(s, 7);
        // Alternate diagonals run in opposite directions, so the order starts 0, 1, 8, 16, 9, 2.
        if (s % 2 == 0) {
            for (int v = hi; v >= lo; --v)
                order.push_back(v * 8 + (s - v));
        } else {
            for (int v = lo; v <= hi; ++v)
                order.push_back(v * 8 + (s - v));
        }
    }
    return order;
}

void encode_block(const double* samples, const u8* quant, int qscale, std::vector<u16>& out)
{
    // A flat block of value m gives f[0] = 8 * m, so 100 becomes 800, which is level 400 at a DC
    // quantiser of 2.
    double f[64];
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += samples[8 * y + x] * basis(v, y) * basis(u, x);
            f[8 * v + u] = sum;
        }
    }
    static const std::vector<int> order = zigzag_order();
    // The decoder rebuilds DC as level * Q[0] and AC as level * Q[k] * qscale / 8.
    const int dc = static_cast<int>(std::lround(f[0] / quant[0]));
    // qscale fills the top six bits and must be 1..63, since 0 would make every AC step below
    // zero-sized.
    out.push_back(static_cast<u16>((qscale << 10) | level_bits(dc)));
    int last = 0;
    for (int k = 1; k < 64; ++k) {
        const double step = quant[k] * qscale / 8.0;
        const int level = std::clamp(static_cast<int>(std::lround(f[order[k]] / step)), -512, 511);
        if (level == 0)
            continue;
        // The run counts the zero levels skipped since the last code. It is at most 62, so no AC
        // code can equal the end marker 0xFE00, whose top six bits are 63.
        out.push_back(static_cast<u16>(((k - last - 1) << 10) | level_bits(level)));
        last = k;
    }
    // Written even when position 63 was coded; the decoder then skips it ahead of the next DC
    // word.
    out.push_back(0xFE00);
}

std::vector<u16> encode_colour(const Image& image, const Quantisation& q)
{
    const int w = image.width, h = image.height;
    std::vector<double> luma(static_cast<size_t>(w) * h), cb(luma.size()), cr(luma.size());
    for (size_t i = 0; i < luma.size(); ++i) {
        const double r = image.rgb[3 * i], g = image.rgb[3 * i + 1], b = image.rgb[3 * i + 2];
        // White (255, 255, 255) gives luma 127 and chroma 0; only luma needs the shift by 128.
        luma[i] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
        cb[i] = -0.168736 * r - 0.331264 * g + 0.5 * b;
        cr[i] = 0.5 * r - 0.418688 * g - 0.081312 * b;
    }
    std::vector<u16> out;
    // Sizes that are not multiples of 16 would make the last macroblocks index outside their row
    // or the planes.
    for (int my = 0; my < h; my += 16) {
        for (int mx = 0; mx < w; mx += 16) {
            double blk[64];
            // Chroma: each sample the mean of a 2x2 square.
            for (const std::vector<double>* plane : {&cr, &cb}) {
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        const size_t i = static_cast<size_t>(my + 2 * y) * w + mx + 2 * x;
                        blk[8 * y + x] = ((*plane)[i] + (*plane)[i + 1] + (*plane)[i + w] + (*plane)[i + w + 1]) / 4;
                    }
                }
                encode_block(blk, q.chroma, q.qscale, out);
            }
            for (int by = 0; by < 16; by += 8) {
                for (int bx = 0; bx < 16; bx += 8) {
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            blk[8 * y + x] = luma[static_cast<size_t>(my + by + y) * w + mx + bx + x];
                    encode_block(blk, q.luma, q.qscale, out);
                }
            }
        }
    }
    return out;
}

std::vector<u32> to_words(const std::vector<u16>& halfwords)
{
    std::vector<u32> words((halfwords.size() + 1) / 2, 0);
    // The earlier halfword goes into the low half: 0x1234, 0x5678 become 0x56781234.
    for (size_t i = 0; i < halfwords.size(); ++i)
        words[i / 2] |= static_cast<u32>(halfwords[i]) << (16 * (i % 2));
    if (halfwords.size() % 2)
        words.back() |= 0xFE00u << 16;
    return words;
}

double psnr(const u8* a, const u8* b, size_t n)
{
    double se = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
    }
    // Equal arrays would divide by zero, so they get a fixed high value.
    if (se == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(n) / se);
}

} // namespace mdec_test
