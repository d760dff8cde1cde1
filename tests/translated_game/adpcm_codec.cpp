/*
 * Codes 16-bit samples into four-bit ADPCM blocks and decodes them again. The encoder tries every
 * filter, shift and difference through the same decode_one step that decode uses, so its error is
 * measured on the samples decode will give. Both directions carry the last two decoded samples
 * from block to block, so a block decodes rightly only after those before it.
 */
#include "tests/translated_game/adpcm_codec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace adpcm {

namespace {

// Weights in 64ths, paired by filter number: filter 2 predicts (115 * old - 52 * older) / 64.
constexpr std::array<i32, 5> kPositive{0, 60, 115, 98, 122};
constexpr std::array<i32, 5> kNegative{0, 0, -52, -55, -60};
constexpr u32 kFilters = 5, kShifts = 13;

struct History {
    i32 old = 0, older = 0;
};

i32 clamp16(i32 v)
{
    return std::clamp(v, -32768, 32767);
}

// One sample decoded from its four-bit difference.
i32 decode_one(u32 nibble, u32 shift, u32 filter, History& h)
{
    // The shift by 12 puts the nibble's top bit in the sign bit: 0xF at shift 12 gives -4096 >> 12
    // = -1, and 7 at shift 0 gives 28672.
    const i32 diff = static_cast<i16>(static_cast<u16>(nibble << 12)) >> shift;
    const i32 s = clamp16(diff + ((h.old * kPositive[filter] + h.older * kNegative[filter] + 32) >> 6));
    h.older = h.old;
    h.old = s;
    return s;
}

struct Coded {
    std::array<u8, kBlockSamples> nibbles{};
    History after;
    i64 error = 0;
};

// The block coded with one filter and shift: each difference the one whose decoded sample
// lies nearest.
Coded code_block(const i16* pcm, u32 shift, u32 filter, History h)
{
    Coded c;
    for (u32 i = 0; i < kBlockSamples; ++i) {
        i64 best = std::numeric_limits<i64>::max();
        u32 chosen = 0;
        for (u32 n = 0; n < 16; ++n) {
            // Each candidate starts from the same history; only the chosen one moves h on, below.
            History trial = h;
            const i64 e = decode_one(n, shift, filter, trial) - pcm[i];
            if (e * e < best) {
                best = e * e;
                chosen = n;
            }
        }
        decode_one(chosen, shift, filter, h);
        c.nibbles[i] = static_cast<u8>(chosen);
        c.error += best;
    }
    c.after = h;
    return c;
}

} // namespace

std::string encode(const std::vector<i16>& pcm, bool looped)
{
    std::vector<i16> padded = pcm;
    padded.resize((pcm.size() + kBlockSamples - 1) / kBlockSamples * kBlockSamples, 0);
    // Empty input still makes one silent block, which keeps blocks - 1 from wrapping.
    if (padded.empty())
        padded.resize(kBlockSamples, 0);
    const u32 blocks = static_cast<u32>(padded.size() / kBlockSamples);
    std::string out;
    History h;
    for (u32 b = 0; b < blocks; ++b) {
        Coded best;
        best.error = std::numeric_limits<i64>::max();
        u32 best_shift = 0, best_filter = 0;
        for (u32 filter = 0; filter < kFilters; ++filter)
            for (u32 shift = 0; shift < kShifts; ++shift) {
                Coded c = code_block(&padded[kBlockSamples * b], shift, filter, h);
                // Ties keep the earliest pair, so a silent block is coded with filter 0 and shift
                // 0.
                if (c.error < best.error) {
                    best = c;
                    best_shift = shift;
                    best_filter = filter;
                }
            }
        u8 flags = 0;
        // A looped sound of one block gets the end, repeat and start flags together.
        if (b == blocks - 1)
            flags |= kLoopEnd | (looped ? kLoopRepeat : 0);
        if (b == 0 && looped)
            flags |= kLoopStart;
        out.push_back(static_cast<char>(best_shift | (best_filter << 4)));
        out.push_back(static_cast<char>(flags));
        // The earlier sample goes in the low nibble, as decode reads it.
        for (u32 i = 0; i < kBlockSamples; i += 2)
            out.push_back(static_cast<char>(best.nibbles[i] | (best.nibbles[i + 1] << 4)));
        h = best.after;
    }
    return out;
}

std::vector<i16> decode(const std::string& blocks)
{
    std::vector<i16> out;
    History h;
    // A partial block at the end is dropped, and the flags byte is not read, so a loop plays once.
    for (size_t at = 0; at + kBlockBytes <= blocks.size(); at += kBlockBytes) {
        const u8 head = static_cast<u8>(blocks[at]);
        const u32 shift = head & 0x0F, filter = std::min<u32>(head >> 4, kFilters - 1);
        for (u32 i = 0; i < kBlockSamples; ++i) {
            const u8 pair = static_cast<u8>(blocks[at + 2 + i / 2]);
            out.push_back(static_cast<i16>(decode_one(i % 2 == 0 ? pair & 0x0F : pair >> 4, shift, filter, h)));
        }
    }
    return out;
}

std::vector<i16> sine(u32 samples, u32 period, i32 amplitude)
{
    std::vector<i16> out;
    for (u32 i = 0; i < samples; ++i)
        out.push_back(static_cast<i16>(std::lround(amplitude * std::sin(6.283185307179586 * i / period))));
    return out;
}

} // namespace adpcm
