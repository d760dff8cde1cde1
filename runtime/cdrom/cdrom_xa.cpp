/*
 * Turns a raw XA sector into 44100 Hz stereo frames in separate steps over caller-owned
 * interleaved buffers: ADPCM decoding, linear resampling, and a volume matrix applied in place.
 * Only the decoder carries state between calls, in the history its caller passes, so the sectors
 * of one stream must be decoded in order. Resampling starts afresh at each call.
 */
#include "runtime/cdrom/cdrom_xa.h"

namespace cdrom_xa {

namespace {

inline i32 nibble_at(u8 byte, bool high)
{
    // Sign-extends four bits: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    const i32 n = high ? byte >> 4 : byte & 0x0F;
    return n >= 8 ? n - 16 : n;
}

inline i16 clamp16(i32 v)
{
    return i16(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

} // namespace

int xa_decode_sector(const u8* raw_sector, bool stereo, AdpcmHistory& history, i16* out)
{
    int frames = 0;
    for (int g = 0; g < kSoundGroups; ++g) {
        const u8* group = raw_sector + kSoundGroupOffset + g * kSoundGroupBytes;
        if (stereo) {
            // Unit 2i is the left channel and unit 2i + 1 the right of the same 28 frames.
            for (int i = 0; i < 4; ++i) {
                const u8 header_left = group[4 + 2 * i];
                const u8 header_right = group[5 + 2 * i];
                for (int j = 0; j < kSamplesPerUnit; ++j) {
                    // The next sample of a unit lies 4 bytes on, and each byte serves two units,
                    // the even one in its low nibble. With i = 1 and j = 2 the byte is group[25].
                    const u8 byte = group[16 + i + 4 * j];
                    out[2 * frames] = i16(xa_decode_sample(nibble_at(byte, false), header_left, history.left));
                    out[2 * frames + 1] = i16(xa_decode_sample(nibble_at(byte, true), header_right, history.right));
                    ++frames;
                }
            }
        } else {
            // Units 0-7 in order, one history through the whole sector.
            for (int unit = 0; unit < 8; ++unit) {
                const int i = unit >> 1;
                const bool high = unit & 1;
                const u8 header = group[4 + unit];
                for (int j = 0; j < kSamplesPerUnit; ++j) {
                    const i16 s = i16(xa_decode_sample(nibble_at(group[16 + i + 4 * j], high), header, history.left));
                    out[2 * frames] = s;
                    out[2 * frames + 1] = s;
                    ++frames;
                }
            }
        }
    }
    // Mono advances only the left history; the copy lets a following stereo sector start with both
    // sides equal.
    if (!stereo) {
        history.right[0] = history.left[0];
        history.right[1] = history.left[1];
    }
    return frames;
}

int xa_resample(const i16* in, int in_frames, int rate, i16* out, int max_out)
{
    if (in_frames <= 0 || rate <= 0 || rate > kOutputRate)
        return 0;
    int produced = 0;
    int j = 0;
    i32 phase = 0;
    while (j < in_frames && produced < max_out) {
        // The last source frame has no successor, so it is interpolated with itself, which holds
        // its value.
        const int next = j + 1 < in_frames ? j + 1 : j;
        // (b - a) x phase reaches 65535 x 44099: past 32 bits, so the product is 64-bit.
        const i64 left_a = in[2 * j];
        const i64 right_a = in[2 * j + 1];
        out[2 * produced] = i16(left_a + (i64(in[2 * next]) - left_a) * phase / kOutputRate);
        out[2 * produced + 1] = i16(right_a + (i64(in[2 * next + 1]) - right_a) * phase / kOutputRate);
        ++produced;
        phase += rate;
        // phase is the distance from frame j to j + 1 in 1/44100ths. As rate is at most
        // kOutputRate, one subtraction is enough: at 37800 the phases run 0, 37800, then 75600 -
        // 44100 = 31500 with j = 1.
        if (phase > kOutputRate - 1) {
            ++j;
            phase -= kOutputRate;
        }
    }
    return produced;
}

bool cd_volume_is_identity(const u8 vol[4])
{
    return vol[0] == 0x80 && vol[1] == 0 && vol[2] == 0 && vol[3] == 0x80;
}

void cd_apply_volume(i16* frames, int count, const u8 vol[4])
{
    if (cd_volume_is_identity(vol))
        return;
    const i32 ll = vol[0], lr = vol[1], rl = vol[2], rr = vol[3];
    for (int f = 0; f < count; ++f) {
        // Both sides are read before either is written, since each output mixes the two. A gain of
        // 0xFF nearly doubles a sample, hence the clamp.
        const i32 left = frames[2 * f];
        const i32 right = frames[2 * f + 1];
        frames[2 * f] = clamp16(((left * ll) >> 7) + ((right * rl) >> 7));
        frames[2 * f + 1] = clamp16(((left * lr) >> 7) + ((right * rr) >> 7));
    }
}

} // namespace cdrom_xa
