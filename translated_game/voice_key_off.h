// The voice engine's key-off bookkeeping, written once for the routines that release a
// voice (the releases by match and by track, the key-off of one voice and the resets), and
// the start values the resets write to a voice's SPU registers.
#pragma once

#include "runtime/core/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

// The voice in t1 (its entry in t2 afterwards): state, pitch and sample 0, the voice bit
// ORed into its half of the key-off masks (the other half gets 0), each key-on half less
// its key-off half as just written, so every voice now pending key-off loses its pending
// key-on. 21 instructions; t3 and t4 used.
#define KEY_OFF_BOOKKEEPING()                                                                              \
    RUN(4);                                                                                                \
    r[T2] = ::game::kVoiceTable + ::game::kVoiceEntryBytes * r[T1];                                        \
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
