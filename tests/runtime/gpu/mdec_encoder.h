// A small encoder of the MDEC's input for the tests: colour conversion, 4:2:0 chroma,
// forward DCT, quantisation and run-length coding into the halfword stream the decoder
// reads, plus the pictures and the error measure the tests use.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace mdec_test {

struct Image {
    int width = 0, height = 0;  // multiples of 16
    std::vector<u8> rgb;        // 3 bytes per pixel, row-major
};

// A deterministic picture with smooth colour gradients, a hard-edged disc and fine stripes.
Image make_test_picture(int width, int height);
// Gentle gradients only: what 4:2:0 chroma and fine quantisation lose almost nothing of.
Image make_smooth_picture(int width, int height);

// Quantisation tables indexed by stream position, and the scale that goes into each DC word.
struct Quantisation {
    u8 luma[64];
    u8 chroma[64];
    int qscale;
};
Quantisation make_quantisation(int qscale);

// The IDCT matrix as the guest uploads it: 64 halfwords, row = frequency.
std::vector<u16> scale_matrix();

// The stream order of the coefficients of an 8x8 block (index v * 8 + u of the usual
// frequency layout, v vertical), walking the anti-diagonals.
std::vector<int> zigzag_order();

// One block of 64 samples (-128..127, row-major) as run-length halfwords ending in 0xFE00.
void encode_block(const double* samples, const u8* quant, int qscale, std::vector<u16>& out);

// The macroblocks of a picture in raster order, each Cr, Cb, Y1, Y2, Y3, Y4.
std::vector<u16> encode_colour(const Image& image, const Quantisation& q);

// Halfwords packed into the parameter words of a decode command (padded with 0xFE00).
std::vector<u32> to_words(const std::vector<u16>& halfwords);

// Peak signal-to-noise ratio of two byte arrays of equal length, in dB.
double psnr(const u8* a, const u8* b, size_t n);

} // namespace mdec_test
