// A small XA-ADPCM encoder for the tests: 4-bit sound groups chosen by trying every filter
// and range against the console's decoder arithmetic, so the expected decoded samples come
// out of the encoder itself.
#pragma once

#include <cstdint>
#include <vector>

namespace xa_test {

struct ChannelHistory {
    int32_t s1 = 0;  // most recent decoded sample
    int32_t s2 = 0;  // the one before
};

// Samples per sector: 4032 mono, 2016 frames (4032 interleaved values) stereo.
inline constexpr int kSamplesPerSector = 4032;

// Encodes kSamplesPerSector 16-bit values (interleaved left, right when stereo) into the
// 18 sound groups at byte 24 of a raw 2352-byte sector, carrying the history. `decoded`
// receives what the console's decoder makes of it, as interleaved stereo frames (mono
// samples on both sides).
void encode_sector(const int16_t* samples, bool stereo, ChannelHistory& left, ChannelHistory& right, uint8_t* raw,
                   std::vector<int16_t>* decoded);

// Decodes the 18 sound groups of a raw sector with the given histories (updated), as
// interleaved stereo frames.
std::vector<int16_t> decode_sector(const uint8_t* raw, bool stereo, ChannelHistory& left, ChannelHistory& right);

// Linear resampling of interleaved stereo frames to 44100 Hz, from phase 0 (the console's
// per-sector rule).
std::vector<int16_t> resample_44100(const std::vector<int16_t>& frames, int rate);

// 10 log10(signal power / error power) over the common length.
double snr_db(const std::vector<int16_t>& reference, const std::vector<int16_t>& actual);

} // namespace xa_test
