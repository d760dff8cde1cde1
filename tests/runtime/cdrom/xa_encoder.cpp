/*
 * Encodes PCM into the sound groups of a raw XA sector and decodes such groups again with the same
 * predictor and clamp, so both directions agree sample for sample. For each 28-sample unit the
 * encoder tries the filter and range pairs on a copy of the channel history, then runs the winner
 * on the real one. Histories belong to the caller and carry over between units and sectors, so
 * sectors must be handled in playing order. Two helpers bring the decoded frames to 44100 Hz and
 * measure how close two sample runs are.
 */
#include "tests/runtime/cdrom/xa_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xa_test {

namespace {

// Predictor weights in 64ths, indexed by the filter number: filter 1 predicts 60/64 of the last
// sample, filter 2 takes 115/64 of the last minus 52/64 of the one before.
constexpr int32_t kK0[4] = {0, 60, 115, 98};
constexpr int32_t kK1[4] = {0, 0, -52, -55};

int32_t clamp16(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, -32768, 32767));
}

// The 32 rounds to nearest before the shift divides by 64: s1 = 100 with filter 1 gives (6000 +
// 32) >> 6 = 94. The result is not clamped and can pass 16 bits; only the sum with the nibble is
// clamped.
int32_t predict(const ChannelHistory& h, int filter)
{
    return int32_t((int64_t(h.s1) * kK0[filter] + int64_t(h.s2) * kK1[filter] + 32) >> 6);
}

// One unit of 28 samples with a given filter and range: the nibbles, the decoded samples,
// the squared error; the history is advanced. Gives up (returning INT64_MAX) once the
// error passes `limit`.
int64_t try_unit(const int32_t* x, int filter, int range, ChannelHistory& h, int8_t* nibbles, int32_t* out,
                 int64_t limit = INT64_MAX)
{
    // A larger range means a finer step: range 12 steps by 1, range 0 by 4096. Ranges above 12
    // would make the shift negative, so callers stay within 0 to 12.
    const int shift = 12 - range;
    const int32_t half = shift > 0 ? 1 << (shift - 1) : 0;
    int64_t error = 0;
    for (int i = 0; i < 28; ++i) {
        const int32_t p = predict(h, filter);
        // Rounds the residual to the nearest step. With range 8 the step is 16, so a residual of
        // 100 becomes (100 + 8) >> 4 = 6, which decodes to 96 and adds 16 to the error.
        const int n = std::clamp((x[i] - p + half) >> shift, -8, 7);
        const int32_t s = clamp16(int64_t(n) * (int64_t(1) << shift) + p);
        error += int64_t(x[i] - s) * (x[i] - s);
        if (error > limit)
            return INT64_MAX;
        nibbles[i] = int8_t(n);
        out[i] = s;
        // The history takes the decoded sample, not the input, because the decoder has nothing
        // else to predict from; feeding x here would let the two drift apart.
        h.s2 = h.s1;
        h.s1 = s;
    }
    return error;
}

// Best filter and range for one unit; returns the header byte and fills nibbles and out.
uint8_t encode_unit(const int32_t* x, ChannelHistory& h, int8_t* nibbles, int32_t* out)
{
    int64_t best = INT64_MAX;
    int best_filter = 0, best_range = 0;
    for (int filter = 0; filter < 4; ++filter) {
        for (int range = 0; range <= 12; ++range) {
            // Each trial starts from the same history. A trial that gives up leaves its history
            // and buffers half written, so it must work on throwaway copies.
            ChannelHistory trial = h;
            int8_t n[28];
            int32_t o[28];
            const int64_t e = try_unit(x, filter, range, trial, n, o, best);
            // Strictly less, so a tie keeps the lower filter, then the lower range. Silence after
            // a zero history therefore gets header 0x00.
            if (e < best) {
                best = e;
                best_filter = filter;
                best_range = range;
            }
        }
    }
    // Repeats the winner without a limit, so it runs through all 28 samples and leaves the real
    // history and the caller's buffers complete.
    try_unit(x, best_filter, best_range, h, nibbles, out);
    return uint8_t(best_filter << 4 | best_range);
}

} // namespace

void encode_sector(const int16_t* samples, bool stereo, ChannelHistory& left, ChannelHistory& right, uint8_t* raw,
                   std::vector<int16_t>* decoded)
{
    int pos = 0;
    for (int g = 0; g < 18; ++g) {
        // The groups fill bytes 24 to 2327; the rest of the sector is left as the caller set it.
        uint8_t* group = raw + 24 + g * 128;
        std::memset(group, 0, 128);
        uint8_t headers[8];
        int8_t nibbles[8][28];
        int32_t out[8][28];
        if (stereo) {
            for (int i = 0; i < 4; ++i) {
                int32_t xl[28], xr[28];
                for (int j = 0; j < 28; ++j) {
                    xl[j] = samples[pos + 2 * (i * 28 + j)];
                    xr[j] = samples[pos + 2 * (i * 28 + j) + 1];
                }
                // Even units carry left and odd units right, each with its own history.
                headers[2 * i] = encode_unit(xl, left, nibbles[2 * i], out[2 * i]);
                headers[2 * i + 1] = encode_unit(xr, right, nibbles[2 * i + 1], out[2 * i + 1]);
                for (int j = 0; j < 28; ++j) {
                    decoded->push_back(int16_t(out[2 * i][j]));
                    decoded->push_back(int16_t(out[2 * i + 1][j]));
                }
            }
            pos += 224;
        } else {
            for (int u = 0; u < 8; ++u) {
                int32_t x[28];
                for (int j = 0; j < 28; ++j)
                    x[j] = samples[pos + u * 28 + j];
                headers[u] = encode_unit(x, left, nibbles[u], out[u]);
                for (int j = 0; j < 28; ++j) {
                    decoded->push_back(int16_t(out[u][j]));
                    decoded->push_back(int16_t(out[u][j]));
                }
            }
            pos += 224;
        }
        // Sound parameters as the format lays them out: units 0-3 twice, then 4-7 twice.
        for (int i = 0; i < 4; ++i) {
            group[i] = group[4 + i] = headers[i];
            group[8 + i] = group[12 + i] = headers[4 + i];
        }
        // Units 2i and 2i+1 share a byte, the even one in the low half. Sample 3 of unit 5 lands
        // in the high half of byte 16 + 2 + 12 = 30; the mask turns -3 into 0xD.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 28; ++j)
                group[16 + i + 4 * j] =
                    uint8_t((nibbles[2 * i][j] & 0x0F) | (uint8_t(nibbles[2 * i + 1][j] & 0x0F) << 4));
    }
    // Mono advances only the left history; copying it lets a following stereo sector start both
    // sides from the same point.
    if (!stereo)
        right = left;
}

std::vector<int16_t> decode_sector(const uint8_t* raw, bool stereo, ChannelHistory& left, ChannelHistory& right)
{
    std::vector<int16_t> out;
    auto sample = [](uint8_t byte, bool high, uint8_t header, ChannelHistory& h) {
        int n = high ? byte >> 4 : byte & 0x0F;
        if (n >= 8)
            n -= 16;
        const int range = header & 0x0F;
        // Ranges 13 to 15 fit the header but have no step of their own here; they decode with
        // shift 0, like range 12.
        const int shift = range <= 12 ? 12 - range : 0;
        const int32_t s = clamp16(int64_t(n) * (int64_t(1) << shift) + predict(h, (header >> 4) & 3));
        h.s2 = h.s1;
        h.s1 = s;
        return int16_t(s);
    };
    for (int g = 0; g < 18; ++g) {
        const uint8_t* group = raw + 24 + g * 128;
        if (stereo) {
            // Finishes one unit pair before the next, reading every fourth byte, since the history
            // must move forward in time.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 28; ++j) {
                    const uint8_t b = group[16 + i + 4 * j];
                    out.push_back(sample(b, false, group[4 + 2 * i], left));
                    out.push_back(sample(b, true, group[5 + 2 * i], right));
                }
        } else {
            for (int u = 0; u < 8; ++u)
                for (int j = 0; j < 28; ++j) {
                    const int16_t s = sample(group[16 + u / 2 + 4 * j], u & 1, group[4 + u], left);
                    out.push_back(s);
                    out.push_back(s);
                }
        }
    }
    if (!stereo)
        right = left;
    return out;
}

std::vector<int16_t> resample_44100(const std::vector<int16_t>& frames, int rate)
{
    std::vector<int16_t> out;
    const size_t count = frames.size() / 2;
    size_t j = 0;
    int phase = 0;
    while (j < count && out.size() / 2 < 9408) {
        // The last frame interpolates with itself. With no frames the loop never starts, so count
        // - 1 cannot wrap.
        const size_t next = std::min(j + 1, count - 1);
        for (int c = 0; c < 2; ++c) {
            const int a = frames[2 * j + c];
            const int b = frames[2 * next + c];
            out.push_back(int16_t(a + (b - a) * phase / 44100));
        }
        phase += rate;
        // Steps at most one source frame per output, so rate must not exceed 44100. At 37800 the
        // phase runs 0, 37800, then 75600 - 44100 = 31500 on the next frame.
        if (phase >= 44100) {
            ++j;
            phase -= 44100;
        }
    }
    return out;
}

double snr_db(const std::vector<int16_t>& reference, const std::vector<int16_t>& actual)
{
    const size_t n = std::min(reference.size(), actual.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += double(reference[i]) * reference[i];
        const double d = double(reference[i]) - actual[i];
        noise += d * d;
    }
    // Equal or empty inputs have no error to divide by, so a fixed high value stands for a perfect
    // match.
    if (noise == 0)
        return 200.0;
    return 10.0 * std::log10(signal / noise);
}

} // namespace xa_test
