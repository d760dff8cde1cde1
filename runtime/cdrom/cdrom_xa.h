// The drive's audio arithmetic: XA-ADPCM sound groups decoded to 16-bit frames, the
// per-sector linear resampler to 44100 Hz, and the CD volume matrix shared by XA and CD-DA.
// Plain functions over caller buffers; the controller keeps the ADPCM history between the
// sectors of one stream.
#pragma once

#include "runtime/platform/psx_types.h"

namespace cdrom_xa {

inline constexpr int kSoundGroups = 18;
inline constexpr int kSoundGroupBytes = 128;
inline constexpr int kSoundGroupOffset = 24;  // first group in the raw 2352-byte sector
inline constexpr int kSamplesPerUnit = 28;
inline constexpr int kMonoFrames = 4032;      // per sector
inline constexpr int kStereoFrames = 2016;
inline constexpr int kOutputRate = 44100;
inline constexpr int kMaxOutputFrames = 9408;  // 18900 Hz mono, the largest

// The console's prediction filters, indexed by the filter number of a unit header.
inline constexpr i32 kFilterK0[4] = {0, 60, 115, 98};
inline constexpr i32 kFilterK1[4] = {0, 0, -52, -55};

// ADPCM history of one channel: [0] the most recent sample, [1] the one before.
struct AdpcmHistory {
    i32 left[2];
    i32 right[2];
};

// One 4-bit sample: the nibble as signed -8..7, the unit header, and the channel's history
// (updated). Shift 12 - range for ranges 0-12, none for 13-15.
inline i32 xa_decode_sample(i32 nibble, u8 header, i32* history)
{
    const i32 range = header & 0x0F;
    const i32 filter = (header >> 4) & 3;
    const i32 shift = range <= 12 ? 12 - range : 0;
    const i64 prediction = (i64(history[0]) * kFilterK0[filter] + i64(history[1]) * kFilterK1[filter] + 32) >> 6;
    i64 s = i64(nibble) * (i64(1) << shift) + prediction;
    if (s > 32767)
        s = 32767;
    if (s < -32768)
        s = -32768;
    history[1] = history[0];
    history[0] = i32(s);
    return i32(s);
}

// Decodes the 18 sound groups of a raw 2352-byte sector into interleaved stereo frames
// (mono samples go to both sides). Returns the frame count: 4032 mono, 2016 stereo.
// out must hold kMonoFrames frames.
int xa_decode_sector(const u8* raw_sector, bool stereo, AdpcmHistory& history, i16* out);

// Linear interpolation from `rate` (37800 or 18900) to 44100 Hz, from phase 0 at source
// frame 0; stops when the source is used up or after max_out frames. Returns the frames
// written.
int xa_resample(const i16* in, int in_frames, int rate, i16* out, int max_out);

// The CD volume matrix: vol = left-to-left, left-to-right, right-to-left, right-to-right,
// 0x80 being unity. The identity 0x80, 0, 0, 0x80 leaves the frames as they are.
bool cd_volume_is_identity(const u8 vol[4]);
void cd_apply_volume(i16* frames, int count, const u8 vol[4]);

} // namespace cdrom_xa
