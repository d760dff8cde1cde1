#include "runtime/sound/spu_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/sound/spu.h"
#include "runtime/core/psx_types.h"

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

    for (i32 i = 0; i < n; ++i) {
        mix_frame(tap[i], s_verifier.gain, &s_shadow[i][0], &s_shadow[i][1]);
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
