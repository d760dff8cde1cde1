// The SPU shadow mixer: an optional floating-point re-mix of the 24 voices from the
// per-frame tap the SPU's mixer leaves (cubic Catmull-Rom interpolation of each voice's
// samples in place of the Gaussian table), which replaces the rendered frames only while
// the verifier (audio_shadow.h) accepts it. It carries no reverb and no CD audio, which is
// what the verifier is there to notice.
//
// On with the [audio] spu_hq setting (spu_shadow_set_enabled) or PSX_AUDIO_SHADOW, whose
// value, when set, decides alone: on when it begins with 1, o, O, t, T, y or Y.
// Guest thread only. The SPU's own calls are in spu_shadow_services.h.
#pragma once

#include <cstdint>

#include "runtime/sound/audio_shadow.h"
#include "runtime/sound/spu_shadow_services.h"
#include "runtime/platform/psx_types.h"

struct SpuShadowInfo {
    i32 enabled;
    i32 accepted;
    u64 degradations;
    float last_correlation;
    float last_level_ratio;
    float gain;
    char last_degradation[kShadowMessageBytes];
};
static_assert(sizeof(SpuShadowInfo) == 192);

// The setting; the on/off decision is taken again at the next spu_shadow_enabled.
void spu_shadow_set_enabled(int on);

// Copies the mixer's state; a null pointer is ignored.
void spu_shadow_get_info(SpuShadowInfo* out);
