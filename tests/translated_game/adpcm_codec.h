// The tests' own SPU ADPCM coder: sound samples for the banks the sound library's tests make.
// A sample is a run of 16-byte blocks, each 28 four-bit differences: byte 0 the shift (low
// nibble) and the prediction filter (high nibble), byte 1 the loop flags, then the
// differences, low nibble first. The decoder is the console's: the difference shifted into
// the top of 16 bits and down by the shift, plus the filter's prediction from the last two
// samples (coefficients /64, rounded), clamped to 16 bits.
#pragma once

#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace adpcm {

inline constexpr u32 kBlockBytes = 16;
inline constexpr u32 kBlockSamples = 28;
inline constexpr u8 kLoopEnd = 0x01, kLoopRepeat = 0x02, kLoopStart = 0x04;

// The blocks of `pcm` (padded with silence to whole blocks), each coded with the filter and
// shift that keep its decoded samples nearest; the last block carries the end flag (and the
// repeat flag for a looped sample, the first block the loop start).
std::string encode(const std::vector<i16>& pcm, bool looped = false);
// The samples the console decodes from `blocks`.
std::vector<i16> decode(const std::string& blocks);
// A test tone: `samples` samples of a sine of `period` samples and amplitude `amplitude`.
std::vector<i16> sine(u32 samples, u32 period, i32 amplitude);

} // namespace adpcm
