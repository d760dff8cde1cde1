// The entry points that play the SPU's noise generator as a sound of its own, outside any
// bank tone: a voice picked as for a tone of priority 127 made the noise voice with a left
// and a right volume (the noise clock kept as an earlier noise tone set it), and the noise
// voice ended. No game code calls them; none takes `sound_busy`.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/voice_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kNoisePriority = 127;
constexpr u32 kPickAnyTone = 255;  // the voice pick's a0, which it does not read
// What the fixed entry passes as the two values the noise start does not read.
constexpr u32 kFixedUnread1 = 0x80FF, kFixedUnread2 = 0x5FC8;

} // namespace

// a0 left, a1 right (low 16 bits), a2 and a3 passed on (low 16 bits) unread: when the pick
// finds a voice below `voice_count`, the noise start on it. No result. A 48-byte frame: s0-s3
// the four values at +24 to +36, ra at +40.
GAME_ROUTINE(kNoiseVoiceOn, 38, 0x800CB01C, not_taken(0x800CB034), 0x800CB054)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 36, r[S3]);
        STORE32(r[SP] + 40, r[RA]);
        RUN(5);
        r[S0] = r[A0] & 0xFFFF;
        r[S1] = r[A1] & 0xFFFF;
        r[S2] = r[A2] & 0xFFFF;
        r[S3] = r[A3] & 0xFFFF;
        STORE8(kNpPriority, kNoisePriority);
        RUN(2);
        r[A0] = kPickAnyTone;
        CALL(kNoteVoicePick, 0x800CB01C);
    RESUME(0x800CB01C)
        RUN(1);
        STORE16(kNpVoice, r[V0] & 0xFF);
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[V0] & 0xFF) < static_cast<i32>(r[V1])), 0x800CB054);
    NOT_TAKEN(0x800CB034)
        r[A0] = LOAD16U(kNpVoice);
        RUN(1);
        STORE32(r[SP] + 16, r[S3]);
        RUN(5);
        r[A0] &= 0xFF;
        r[A1] = r[S0];
        r[A2] = r[S1];
        r[A3] = r[S2];
        CALL(kNoiseVoiceStart, 0x800CB054);
    RESUME(0x800CB054)
        r[RA] = LOAD32(r[SP] + 40);
        r[S3] = LOAD32(r[SP] + 36);
        r[S2] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(5);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}

// Every voice below `voice_count` in the noise state gets state and pitch 0 and both
// noise-enable registers 0; no key-off is queued and the sample stays. A leaf; t0 the voice.
GAME_ROUTINE(kNoiseVoiceOff, 46, label(0x800CB08C), not_taken(0x800CB0AC), label(0x800CB0C4), label(0x800CB0DC))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        r[T0] = 0;
        GOTO_IF(r[V1] == 0, 0x800CB0DC);
    LABEL(0x800CB08C)
        RUN(4);
        r[T1] = kVoiceTable + kVoiceEntryBytes * r[T0];
        r[T2] = LOAD8U(r[T1] + kVeState);
        RUN(3);
        GOTO_IF(r[T2] != kVoiceNoise, 0x800CB0C4);
    NOT_TAKEN(0x800CB0AC)
        NOISE_VOICE_OFF(T1);
    LABEL(0x800CB0C4)
        RUN(2);
        r[T0] += 1;
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(sext16(r[T0])) < static_cast<i32>(r[V1]), 0x800CB08C);
    LABEL(0x800CB0DC)
        RUN(22);
        RETURN();
    ROUTINE_END
}

// a0 left, a1 right (low 16 bits): as the first entry, with fixed values for the two the
// noise start does not read. A 40-byte frame: s0 and s1 at +24 and +28, ra at +32.
GAME_ROUTINE(kNoiseVoiceOnFixed, 32, 0x800CB15C, not_taken(0x800CB174), 0x800CB198)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[RA]);
        RUN(3);
        r[S0] = r[A0] & 0xFFFF;
        r[S1] = r[A1] & 0xFFFF;
        STORE8(kNpPriority, kNoisePriority);
        RUN(2);
        r[A0] = kPickAnyTone;
        CALL(kNoteVoicePick, 0x800CB15C);
    RESUME(0x800CB15C)
        RUN(1);
        STORE16(kNpVoice, r[V0] & 0xFF);
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[V0] & 0xFF) < static_cast<i32>(r[V1])), 0x800CB198);
    NOT_TAKEN(0x800CB174)
        r[A0] = LOAD16U(kNpVoice);
        RUN(2);
        STORE32(r[SP] + 16, kFixedUnread2);
        RUN(5);
        r[A0] &= 0xFF;
        r[A1] = r[S0];
        r[A2] = r[S1];
        r[A3] = kFixedUnread1;
        CALL(kNoiseVoiceStart, 0x800CB198);
    RESUME(0x800CB198)
        r[RA] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(4);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
