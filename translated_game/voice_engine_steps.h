// Steps of the voice engine written once for its routines: the addresses of a voice's entry
// and register shadow, the key-off bookkeeping of the routines that release a voice (the
// releases by match and by track, the key-off of one voice and the resets), the switch-off
// of a noise voice, the queueing of a bent pitch, and the start values the resets write to a
// voice's SPU registers.
#pragma once

#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace game {

constexpr u32 voice_entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

constexpr u32 voice_shadow(u32 v)
{
    return kVoiceRegShadow + kSpuVoiceBytes * v;
}

} // namespace game
#include "translated_game/spu_addresses.h"

// The voice in t1 (its entry in t2 afterwards): state, pitch and sample 0, the voice bit
// ORed into its half of the key-off masks (the other half gets 0), each key-on half less
// its key-off half as just written, so every voice now pending key-off loses its pending
// key-on. 21 instructions; t3 and t4 used.
#define KEY_OFF_BOOKKEEPING()                                                                              \
    RUN(4);                                                                                                \
    r[T2] = ::game::voice_entry(r[T1]);                                        \
    STORE8(r[T2] + ::game::kVeState, 0);                                                                   \
    STORE16(r[T2] + ::game::kVePitch, 0);                                                                  \
    STORE16(r[T2] + ::game::kVeSample, 0);                                                                 \
    r[T3] = LOAD16U(::game::kKeyOffLow);                                                                   \
    RUN(1);                                                                                                \
    r[T3] |= r[T1] < 16 ? 1u << r[T1] : 0;                                                                 \
    STORE16(::game::kKeyOffLow, r[T3]);                                                                    \
    r[T4] = LOAD16U(::game::kKeyOnLow);                                                                    \
    RUN(2);                                                                                                \
    STORE16(::game::kKeyOnLow, r[T4] & ~r[T3]);                                                            \
    r[T3] = LOAD16U(::game::kKeyOffHigh);                                                                  \
    RUN(1);                                                                                                \
    r[T3] |= r[T1] < 16 ? 0 : 1u << ((r[T1] - 16) & 31);                                                   \
    STORE16(::game::kKeyOffHigh, r[T3]);                                                                   \
    r[T4] = LOAD16U(::game::kKeyOnHigh);                                                                   \
    RUN(2);                                                                                                \
    STORE16(::game::kKeyOnHigh, r[T4] & ~r[T3])

// The SPU registers of the voice whose register block is at v1 written directly, in the
// resets' order: start address, pitch, envelope word 1, both volumes 0, envelope word 2
// (six stores).
#define VOICE_REGISTERS_START()                                                                            \
    STORE16(r[V1] + ::game::kShStart, ::game::kVoiceStartAddress);                                         \
    STORE16(r[V1] + ::game::kShPitch, ::game::kVoiceStartPitch);                                           \
    STORE16(r[V1] + ::game::kShEnv1, ::game::kVoiceStartEnvelope1);                                        \
    STORE16(r[V1] + ::game::kShVolLeft, 0);                                                                \
    STORE16(r[V1] + ::game::kShVolRight, 0);                                                               \
    STORE16(r[V1] + ::game::kShEnv2, ::game::kVoiceStartEnvelope2)

// The noise voice whose entry is in register `e` ended without a key-off: state and pitch 0
// and the noise-enable pair 0 for all voices, its sample kept (six instructions; v1 used).
#define NOISE_VOICE_OFF(e)                                                                                 \
    STORE8(r[e] + ::game::kVeState, ::game::kVoiceFree);                                                   \
    STORE16(r[e] + ::game::kVePitch, 0);                                                                   \
    r[V1] = LOAD32(::game::kSpuVoiceBase);                                                                 \
    STORE16(r[V1] + ::game::kSpuNoiseLow, 0);                                                              \
    r[V1] = LOAD32(::game::kSpuVoiceBase);                                                                 \
    STORE16(r[V1] + ::game::kSpuNoiseHigh, 0)

// The pitch in v0 queued in the shadow of the voice in s0 with its dirty bit (six
// instructions).
#define PITCH_QUEUE()                                                                                      \
    RUN(3);                                                                                                \
    STORE16(::game::voice_shadow(r[S0]) + ::game::kShPitch, r[V0]);                                        \
    RUN(1);                                                                                                \
    r[T0] = LOAD8U(::game::kVoiceDirty + r[S0]);                                                           \
    RUN(1);                                                                                                \
    STORE8(::game::kVoiceDirty + r[S0], r[T0] | ::game::kDirtyPitch)
