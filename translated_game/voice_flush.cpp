// The voice flush, run by the sound tick once a tick and by the voice-engine reset at its
// end: the one routine that brings the voice bookkeeping to the SPU. It reads the envelope
// levels of the managed voices back and keeps a ring of 16 words of which voices read 0,
// frees (state 0) every voice silent at all of words 0-14 (switching noise off for all
// voices when the freed voice was the noise voice), withdraws every pending key-off voice
// from the key-on masks, steps the volume and pan slides of all 24 voices, writes the dirty
// shadow registers of all 24 voices and then the key-off, key-on and reverb masks, and
// clears the four key masks (the reverb masks are sent again at every flush).
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/voice_engine_steps.h"

using namespace kit;
using namespace game;

// One word of the scan's AND, word i of the ring into s3.
#define SCAN_WORD(i)                                                                                       \
    r[T0] = LOAD32(kEnvZeroRing + 4 * (i));                                                                \
    RUN(1);                                                                                                \
    r[S3] &= r[T0];

// One group of shadow registers of voice s0 to the SPU when dirty bit `bit` is set: `first`
// and, for a pair, `first` + 2. The dirty byte is read afresh for each group.
#define SHADOW_TEST(bit, skip)                                                                             \
    r[T0] = LOAD8U(kVoiceDirty + r[S0]);                                                                   \
    RUN(2);                                                                                                \
    GOTO_IF((r[T0] & (bit)) == 0, skip)
#define SHADOW_ONE(first)                                                                                  \
    r[T1] = LOAD32(kSpuVoiceBase);                                                                         \
    RUN(2);                                                                                                \
    r[T1] += kSpuVoiceBytes * r[S0];                                                                       \
    r[T2] = LOAD16U(voice_shadow(r[S0]) + (first));                                                        \
    STORE16(r[T1] + (first), r[T2])
#define SHADOW_PAIR(first)                                                                                 \
    SHADOW_ONE(first);                                                                                     \
    r[T2] = LOAD16U(voice_shadow(r[S0]) + (first) + 2);                                                    \
    STORE16(r[T1] + (first) + 2, r[T2])

// No arguments; v0 `spu_voice_base` at the end. A 56-byte frame with s0-s4 at +32 to +48 and
// ra at +52. s0 the voice, s1 the register block for the read-back, s2 the ring's word
// index, s3 the scan's mask.
GAME_ROUTINE(kVoiceFlush, 235, label(0x800CB4EC), not_taken(0x800CB4FC), not_taken(0x800CB528), label(0x800CB53C),
             label(0x800CB548), not_taken(0x800CB554), label(0x800CB5D8), not_taken(0x800CB5E8), not_taken(0x800CB5F8),
             not_taken(0x800CB614), 0x800CB624, label(0x800CB634), label(0x800CB640), label(0x800CB66C),
             not_taken(0x800CB688), 0x800CB690, not_taken(0x800CB6AC), 0x800CB6B4, not_taken(0x800CB6C4),
             label(0x800CB6C8), not_taken(0x800CB6DC), label(0x800CB6F8), not_taken(0x800CB704), label(0x800CB718),
             not_taken(0x800CB724), label(0x800CB738), not_taken(0x800CB744), label(0x800CB760), not_taken(0x800CB774))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 40, r[S2]);
        STORE32(r[SP] + 44, r[S3]);
        STORE32(r[SP] + 48, r[S4]);
        STORE32(r[SP] + 52, r[RA]);
        r[T0] = LOAD32(kEnvZeroRingIndex);
        RUN(2);
        r[S2] = (r[T0] + 1) & (kEnvZeroRingWords - 1);
        STORE32(kEnvZeroRingIndex, r[S2]);
        RUN(3);
        STORE32(kEnvZeroRing + 4 * r[S2], 0);
        r[S1] = LOAD32(kSpuVoiceBase);
        RUN(1);
        r[S0] = 0;
    // Envelope read-back.
    LABEL(0x800CB4EC)
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[S0]) < static_cast<i32>(r[V1])), 0x800CB548);
    NOT_TAKEN(0x800CB4FC)
        RUN(2);
        r[T0] = LOAD16U(r[S1] + kSpuVoiceBytes * r[S0] + kSpuVoiceEnvLevel);
        RUN(4);
        STORE16(voice_entry(r[S0]) + kVeEnvLevel, r[T0]);
        r[T1] = LOAD16U(voice_entry(r[S0]) + kVeEnvLevel);
        RUN(2);
        GOTO_IF(r[T1] != 0, 0x800CB53C);
    NOT_TAKEN(0x800CB528)
        RUN(2);
        r[T2] = kEnvZeroRing + 4 * r[S2];
        r[T0] = LOAD32(r[T2]);
        RUN(1);
        STORE32(r[T2], r[T0] | (1u << (r[S0] & 31)));
    LABEL(0x800CB53C)
        RUN(3);
        r[S0] += 1;
        GOTO(0x800CB4EC);
    // Envelope-end scan.
    LABEL(0x800CB548)
        r[T0] = LOAD8U(kEnvScanOff);
        RUN(2);
        GOTO_IF(r[T0] != 0, 0x800CB640);
    NOT_TAKEN(0x800CB554)
        RUN(2);
        r[S3] = 0xFFFFFFFF;
        REPEAT(15, SCAN_WORD)
        RUN(1);
        r[S0] = 0;
    LABEL(0x800CB5D8)
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[S0]) < static_cast<i32>(r[V1])), 0x800CB640);
    NOT_TAKEN(0x800CB5E8)
        RUN(4);
        GOTO_IF(((r[S3] >> (r[S0] & 31)) & 1) == 0, 0x800CB634);
    NOT_TAKEN(0x800CB5F8)
        RUN(3);
        r[T0] = LOAD8U(voice_entry(r[S0]) + kVeState);
        RUN(3);
        GOTO_IF(r[T0] != kVoiceNoise, 0x800CB624);
    NOT_TAKEN(0x800CB614)
        RUN(4);
        r[A0] = 0;
        r[A1] = kAllVoicesMask;
        CALL(kNoiseEnableUpdate, 0x800CB624);
    RESUME(0x800CB624)
        RUN(3);
        STORE8(voice_entry(r[S0]) + kVeState, 0);
    LABEL(0x800CB634)
        RUN(3);
        r[S0] += 1;
        GOTO(0x800CB5D8);
    // Key-on clean-up.
    LABEL(0x800CB640)
        r[T0] = LOAD16U(kKeyOffLow);
        r[T1] = LOAD16U(kKeyOnLow);
        RUN(2);
        STORE16(kKeyOnLow, r[T1] & ~r[T0]);
        r[T0] = LOAD16U(kKeyOffHigh);
        r[T1] = LOAD16U(kKeyOnHigh);
        RUN(2);
        STORE16(kKeyOnHigh, r[T1] & ~r[T0]);
        RUN(1);
        r[S0] = 0;
    // Slides, all 24 voices.
    LABEL(0x800CB66C)
        RUN(4);
        r[T0] = LOAD16S(voice_entry(r[S0]) + kVeVolSlideOn);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0x800CB690);
    NOT_TAKEN(0x800CB688)
        RUN(2);
        r[A0] = r[S0];
        CALL(kVoiceVolSlideTick, 0x800CB690);
    RESUME(0x800CB690)
        RUN(4);
        r[T0] = LOAD16S(voice_entry(r[S0]) + kVePanSlideOn);
        RUN(2);
        GOTO_IF(r[T0] == 0, 0x800CB6B4);
    NOT_TAKEN(0x800CB6AC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kVoicePanSlideTick, 0x800CB6B4);
    RESUME(0x800CB6B4)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] < kSpuVoices, 0x800CB66C);
    // Shadow write, all 24 voices.
    NOT_TAKEN(0x800CB6C4)
        RUN(1);
        r[S0] = 0;
    LABEL(0x800CB6C8)
        RUN(2);
        SHADOW_TEST(kDirtyVolumeTested, 0x800CB6F8);
    NOT_TAKEN(0x800CB6DC)
        SHADOW_PAIR(kShVolLeft);
    LABEL(0x800CB6F8)
        SHADOW_TEST(kDirtyPitch, 0x800CB718);
    NOT_TAKEN(0x800CB704)
        SHADOW_ONE(kShPitch);
    LABEL(0x800CB718)
        SHADOW_TEST(kDirtyStart, 0x800CB738);
    NOT_TAKEN(0x800CB724)
        SHADOW_ONE(kShStart);
    LABEL(0x800CB738)
        SHADOW_TEST(kDirtyEnvelopeTested, 0x800CB760);
    NOT_TAKEN(0x800CB744)
        SHADOW_PAIR(kShEnv1);
    LABEL(0x800CB760)
        STORE8(kVoiceDirty + r[S0], 0);
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] < kSpuVoices, 0x800CB6C8);
    // Mask write: the six read, the four key masks cleared, then the six registers.
    NOT_TAKEN(0x800CB774)
        r[T0] = LOAD16U(kKeyOffLow);
        r[T1] = LOAD16U(kKeyOffHigh);
        r[T2] = LOAD16U(kKeyOnLow);
        r[T3] = LOAD16U(kKeyOnHigh);
        r[T4] = LOAD16U(kReverbOnLow);
        r[T5] = LOAD16U(kReverbOnHigh);
        STORE16(kKeyOffLow, 0);
        STORE16(kKeyOffHigh, 0);
        STORE16(kKeyOnLow, 0);
        STORE16(kKeyOnHigh, 0);
        r[V0] = LOAD32(kSpuVoiceBase);
        STORE16(r[V0] + kSpuKeyOffLow, r[T0]);
        STORE16(r[V0] + kSpuKeyOffHigh, r[T1]);
        STORE16(r[V0] + kSpuKeyOnLow, r[T2]);
        STORE16(r[V0] + kSpuKeyOnHigh, r[T3]);
        STORE16(r[V0] + kSpuReverbOnLow, r[T4]);
        STORE16(r[V0] + kSpuReverbOnHigh, r[T5]);
        r[RA] = LOAD32(r[SP] + 52);
        r[S4] = LOAD32(r[SP] + 48);
        r[S3] = LOAD32(r[SP] + 44);
        r[S2] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(33);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}
