#include "runtime/sound/spu_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SPU_SHADOW_VECTOR_MIX 1
#endif

#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/sound/spu.h"
#include "runtime/sound/spu_render_paths.h"
#include "runtime/platform/psx_types.h"

namespace {

ShadowVerifier s_verifier;
SpuShadowInfo s_info;
bool s_cfg = false;
int s_enabled = -1;  // -1: not decided yet
float s_shadow[kSpuRenderTapFrames][2];

bool env_says_on(const char* value)
{
    const char c = value[0];
    return c == '1' || c == 'o' || c == 'O' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

// One voice's sample at fraction d between samples e and g, from its four neighbours.
inline float catmull_rom(const SpuShadowVoiceTap& tap)
{
    const float f = float(tap.samples[0]) / 32768.0f;
    const float e = float(tap.samples[1]) / 32768.0f;
    const float g = float(tap.samples[2]) / 32768.0f;
    const float h = float(tap.samples[3]) / 32768.0f;
    const float d = tap.fraction;
    return e + d * (0.5f * g - 0.5f * f) + d * d * (f - 2.5f * e + 2.0f * g - 0.5f * h) +
           d * d * d * (1.5f * e - 0.5f * f - 1.5f * g + 0.5f * h);
}

void mix_frame(const SpuShadowTapFrame& frame, float gain, float* out_l, float* out_r)
{
    if (!frame.spu_enabled) {
        *out_l = 0.0f;
        *out_r = 0.0f;
        return;
    }
    float sum_l = 0.0f;
    float sum_r = 0.0f;
    for (const SpuShadowVoiceTap& tap : frame.voices) {
        if (!tap.valid)
            continue;
        const float y = catmull_rom(tap) * float(tap.env_level) / 32768.0f;
        sum_l += y * float(tap.vol_l_half) / 16384.0f;
        sum_r += y * float(tap.vol_r_half) / 16384.0f;
    }
    *out_l = sum_l * float(frame.main_l_half) / 16384.0f * gain;
    *out_r = sum_r * float(frame.main_r_half) / 16384.0f * gain;
}

void mix_frames_portable(const SpuShadowTapFrame* tap, i32 n, float gain, float (*out)[2])
{
    for (i32 i = 0; i < n; ++i)
        mix_frame(tap[i], gain, &out[i][0], &out[i][1]);
}

#if defined(SPU_SHADOW_VECTOR_MIX)
// On processors with AVX2 the voices' shares are worked out eight at a time (one voice in
// eight frames, or for the last frames eight voices of one frame), each lane doing the
// portable code's operations in the same order (a division by a power of two is the
// multiplication by its exact inverse; nothing is fused). The sums over the voices are
// in voice order as there, with a silent voice adding +0, which leaves a sum as it was
// (the sums start at +0 and never become -0).
const bool s_vector_mix_available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
bool s_vector_mix = s_vector_mix_available;

// The signed low and high halfwords of each lane, as floats.
__attribute__((target("avx2"))) inline __m256 low16(__m256i x)
{
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(x, 16), 16));
}

__attribute__((target("avx2"))) inline __m256 high16(__m256i x)
{
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(x, 16));
}

// The 16 bytes at `offset` in records k and k + 4 of `rec`, `stride` bytes apart, as the
// low and high halves.
__attribute__((target("avx2"), always_inline)) inline __m256i record_pair(const u8* rec, size_t stride, int k,
                                                                          int offset)
{
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(rec + (k + 4) * stride + offset),
                               reinterpret_cast<const __m128i*>(rec + k * stride + offset));
}

// The shares of eight voice records, `stride` bytes apart from `rec`, in the left and
// right sums: what the portable code adds for each, lane by lane in the same operations.
__attribute__((target("avx2"), always_inline)) inline void voice_shares(const u8* rec, size_t stride, __m256* out_l,
                                                                        __m256* out_r)
{
    static_assert(offsetof(SpuShadowVoiceTap, samples) == 0 && offsetof(SpuShadowVoiceTap, fraction) == 8 &&
                      offsetof(SpuShadowVoiceTap, env_level) == 12 && offsetof(SpuShadowVoiceTap, vol_l_half) == 14 &&
                      offsetof(SpuShadowVoiceTap, vol_r_half) == 16 && offsetof(SpuShadowVoiceTap, valid) == 18 &&
                      sizeof(SpuShadowVoiceTap) == 20,
                  "the loads below read the tap by these offsets");
    const __m256 inv32768 = _mm256_set1_ps(1.0f / 32768.0f);
    const __m256 inv16384 = _mm256_set1_ps(1.0f / 16384.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 k15 = _mm256_set1_ps(1.5f);
    const __m256 k2 = _mm256_set1_ps(2.0f);
    const __m256 k25 = _mm256_set1_ps(2.5f);
    // The eight records are read with plain loads and turned into one vector per field
    // (gathers cost several times as much): records k and k + 4 share a load, so a 4x4
    // transpose within each 128-bit half leaves the lanes in order. The second set
    // starts at the record's second word so that no load runs past the end of a record.
    const __m256i r0 = record_pair(rec, stride, 0, 0), r1 = record_pair(rec, stride, 1, 0);
    const __m256i r2 = record_pair(rec, stride, 2, 0), r3 = record_pair(rec, stride, 3, 0);
    const __m256i w0 = _mm256_unpacklo_epi32(r0, r1), w1 = _mm256_unpackhi_epi32(r0, r1);
    const __m256i w2 = _mm256_unpacklo_epi32(r2, r3), w3 = _mm256_unpackhi_epi32(r2, r3);
    const __m256i s01 = _mm256_unpacklo_epi64(w0, w2);
    const __m256i s23 = _mm256_unpackhi_epi64(w0, w2);
    const __m256 d = _mm256_castsi256_ps(_mm256_unpacklo_epi64(w1, w3));
    const __m256i env_vl = _mm256_unpackhi_epi64(w1, w3);
    const __m256i u0 = _mm256_unpackhi_epi32(record_pair(rec, stride, 0, 4), record_pair(rec, stride, 1, 4));
    const __m256i u1 = _mm256_unpackhi_epi32(record_pair(rec, stride, 2, 4), record_pair(rec, stride, 3, 4));
    const __m256i vr_valid = _mm256_unpackhi_epi64(u0, u1);
    const __m256 f = _mm256_mul_ps(low16(s01), inv32768);
    const __m256 e = _mm256_mul_ps(high16(s01), inv32768);
    const __m256 gg = _mm256_mul_ps(low16(s23), inv32768);
    const __m256 h = _mm256_mul_ps(high16(s23), inv32768);
    // e + d*(0.5g - 0.5f) + d*d*(f - 2.5e + 2g - 0.5h) + d*d*d*(1.5e - 0.5f - 1.5g + 0.5h)
    const __m256 dd = _mm256_mul_ps(d, d);
    const __m256 ddd = _mm256_mul_ps(dd, d);
    const __m256 t1 = _mm256_mul_ps(d, _mm256_sub_ps(_mm256_mul_ps(half, gg), _mm256_mul_ps(half, f)));
    const __m256 t2 = _mm256_mul_ps(
        dd, _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(f, _mm256_mul_ps(k25, e)), _mm256_mul_ps(k2, gg)),
                          _mm256_mul_ps(half, h)));
    const __m256 t3 = _mm256_mul_ps(
        ddd, _mm256_add_ps(_mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(k15, e), _mm256_mul_ps(half, f)),
                                         _mm256_mul_ps(k15, gg)),
                           _mm256_mul_ps(half, h)));
    const __m256 cr = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(e, t1), t2), t3);
    const __m256 y = _mm256_mul_ps(_mm256_mul_ps(cr, low16(env_vl)), inv32768);
    const __m256 valid = _mm256_castsi256_ps(_mm256_cmpgt_epi32(
        _mm256_and_si256(_mm256_srli_epi32(vr_valid, 16), _mm256_set1_epi32(0xFF)), _mm256_setzero_si256()));
    *out_l = _mm256_and_ps(_mm256_mul_ps(_mm256_mul_ps(y, high16(env_vl)), inv16384), valid);
    *out_r = _mm256_and_ps(_mm256_mul_ps(_mm256_mul_ps(y, low16(vr_valid)), inv16384), valid);
}

__attribute__((target("avx2"))) void mix_frames_vector(const SpuShadowTapFrame* tap, i32 n, float gain,
                                                       float (*out)[2])
{
    i32 i = 0;
    // Eight frames at a time, one frame per lane: the sums over the voices are then
    // vector adds, still in voice order in each lane. A frame of a disabled SPU is worked
    // out with the others and then given 0, as the portable code gives it.
    for (; i + 8 <= n; i += 8) {
        __m256 sum_l = _mm256_setzero_ps();
        __m256 sum_r = _mm256_setzero_ps();
        for (u32 v = 0; v < kSpuVoiceCount; ++v) {
            __m256 share_l, share_r;
            voice_shares(reinterpret_cast<const u8*>(&tap[i].voices[v]), sizeof(SpuShadowTapFrame), &share_l,
                         &share_r);
            sum_l = _mm256_add_ps(sum_l, share_l);
            sum_r = _mm256_add_ps(sum_r, share_r);
        }
        alignas(32) float sums_l[8];
        alignas(32) float sums_r[8];
        _mm256_store_ps(sums_l, sum_l);
        _mm256_store_ps(sums_r, sum_r);
        for (i32 j = 0; j < 8; ++j) {
            const SpuShadowTapFrame& frame = tap[i + j];
            if (!frame.spu_enabled) {
                out[i + j][0] = 0.0f;
                out[i + j][1] = 0.0f;
                continue;
            }
            out[i + j][0] = sums_l[j] * float(frame.main_l_half) / 16384.0f * gain;
            out[i + j][1] = sums_r[j] * float(frame.main_r_half) / 16384.0f * gain;
        }
    }
    // The last frames one at a time, eight voices per lane.
    for (; i < n; ++i) {
        const SpuShadowTapFrame& frame = tap[i];
        if (!frame.spu_enabled) {
            out[i][0] = 0.0f;
            out[i][1] = 0.0f;
            continue;
        }
        alignas(32) float share_l[kSpuVoiceCount];
        alignas(32) float share_r[kSpuVoiceCount];
        for (u32 g = 0; g < kSpuVoiceCount; g += 8) {
            __m256 l, r;
            voice_shares(reinterpret_cast<const u8*>(&frame.voices[g]), sizeof(SpuShadowVoiceTap), &l, &r);
            _mm256_store_ps(share_l + g, l);
            _mm256_store_ps(share_r + g, r);
        }
        float sum_l = 0.0f;
        float sum_r = 0.0f;
        for (u32 v = 0; v < kSpuVoiceCount; ++v) {
            sum_l += share_l[v];
            sum_r += share_r[v];
        }
        out[i][0] = sum_l * float(frame.main_l_half) / 16384.0f * gain;
        out[i][1] = sum_r * float(frame.main_r_half) / 16384.0f * gain;
    }
}
#endif

void mix_frames(const SpuShadowTapFrame* tap, i32 n, float gain, float (*out)[2])
{
#if defined(SPU_SHADOW_VECTOR_MIX)
    if (s_vector_mix) {
        mix_frames_vector(tap, n, gain, out);
        return;
    }
#endif
    mix_frames_portable(tap, n, gain, out);
}

inline i16 to_pcm(float v)
{
    return i16(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
}

} // namespace

void spu_shadow_set_enabled(int on)
{
    s_cfg = on != 0;
    s_enabled = -1;
}

bool spu_shadow_enabled()
{
    if (s_enabled >= 0)
        return s_enabled != 0;
    const char* value = host_env_text("PSX_AUDIO_SHADOW");
    const bool on = value ? env_says_on(value) : s_cfg;
    s_enabled = on ? 1 : 0;
    return on;
}

void spu_shadow_reset()
{
    shadow_verifier_reset(&s_verifier);
    s_info = SpuShadowInfo{};
    s_info.enabled = spu_shadow_enabled() ? 1 : 0;
    s_info.gain = 1.0f;
}

void spu_shadow_process(i16* frames, i32 count)
{
    if (!frames || count <= 0 || !spu_shadow_enabled())
        return;
    const i32 tapped = spu_shadow_tap_count();
    if (tapped <= 0)
        return;
    const SpuShadowTapFrame* tap = spu_shadow_tap_buffer();
    const i32 n = std::min({tapped, count, kSpuRenderTapFrames});
    const bool was_accepted = s_verifier.accepted;

    mix_frames(tap, n, s_verifier.gain, s_shadow);
    for (i32 i = 0; i < n; ++i) {
        shadow_verifier_feed(&s_verifier, float(frames[2 * i]) / 32768.0f, float(frames[2 * i + 1]) / 32768.0f,
                             s_shadow[i][0], s_shadow[i][1]);
    }

    s_info.enabled = 1;
    s_info.accepted = s_verifier.accepted;
    s_info.degradations = s_verifier.degradations;
    s_info.last_correlation = s_verifier.last_correlation;
    s_info.last_level_ratio = s_verifier.last_level_ratio;
    s_info.gain = s_verifier.gain;

    if (was_accepted && !s_verifier.accepted && s_verifier.message[0]) {
        std::memcpy(s_info.last_degradation, s_verifier.message, sizeof s_info.last_degradation);
        s_info.last_degradation[sizeof s_info.last_degradation - 1] = '\0';
        psx_log_line(true, "", "[spu_shadow] DEGRADED: reverting to canon SPU mix \xE2\x80\x94 %s", s_verifier.message);
        s_verifier.message[0] = '\0';
    }

    if (s_verifier.accepted) {
        for (i32 i = 0; i < n; ++i) {
            frames[2 * i] = to_pcm(s_shadow[i][0]);
            frames[2 * i + 1] = to_pcm(s_shadow[i][1]);
        }
    }
}

void spu_shadow_get_info(SpuShadowInfo* out)
{
    if (out)
        *out = s_info;
}

void spu_shadow_mix_frames(const SpuShadowTapFrame* tap, i32 count, float gain, float (*out)[2])
{
    mix_frames(tap, count, gain, out);
}

bool spu_shadow_vector_mix_available()
{
#if defined(SPU_SHADOW_VECTOR_MIX)
    return s_vector_mix_available;
#else
    return false;
#endif
}

bool spu_shadow_use_vector_mix(bool on)
{
#if defined(SPU_SHADOW_VECTOR_MIX)
    s_vector_mix = on && s_vector_mix_available;
    return s_vector_mix;
#else
    (void)on;
    return false;
#endif
}
