// The voice-engine reset, which the sound library's start-up runs once with 24 voices: the
// transfer lock released, the envelope offset 0, a fresh SPU block table, the register
// shadow and dirty bytes of all 24 voices cleared, every bank slot free, the managed voices'
// entries and SPU registers given their start values and their key-off queued, the masks,
// reverb attributes, mono flag and program-slot count set, and one voice flush. It takes
// no `sound_busy` and leaves the envelope-end ring to the flush.
//
// The high key-off mask is not cleared before the flush (the low one is): the flush keys
// off voices 16 to `voice_count` - 1 and whatever was pending there before, voices 0-15 not.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/voice_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kStartVoiceAge = 24;
constexpr u32 kNoOwner = 0xFFFF;
constexpr u32 kNoTone = 255;
constexpr u32 kFullReverbDepth = 0x3FFF;
constexpr u32 kProgramSlots = 128;
constexpr u32 kBlockTableCapacity = 32;

} // namespace

#define BANK_STATE_CLEAR(i) STORE8(kBankState + (i), kBankFree);

// a0 the voices wanted (low 8 bits; 24 at most). A 24-byte frame: s0 a0 at +16, ra at +20.
// t0 the clear's pointer, t1 its end, t5 the voice.
GAME_ROUTINE(kVoiceReset, 244, 0x800CAC2C, 0x800CAC48, label(0x800CAC50), not_taken(0x800CAC60), label(0x800CAC68),
             not_taken(0x800CAC78), label(0x800CACD8), not_taken(0x800CACE8), label(0x800CADF8), 0x800CAE3C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[A0] = 0;
        CALL(kSpuTransferBusySet, 0x800CAC2C);
    RESUME(0x800CAC2C)
        RUN(1);
        STORE16(kVoiceResetHalf, 0);
        STORE16(kVoiceEnvelopeOffset, 0);
        RUN(4);
        r[A0] = kBlockTableCapacity;
        r[A1] = kSpuBlockTable;
        CALL(kSpuAllocInit, 0x800CAC48);
    RESUME(0x800CAC48)
        RUN(2);
        r[T0] = kVoiceRegShadow;
        r[T1] = kVoiceRegShadow + kSpuVoiceBytes * kSpuVoices;
    LABEL(0x800CAC50)
        STORE16(r[T0], 0);
        RUN(3);
        r[T0] += 2;
        GOTO_IF(r[T0] != r[T1], 0x800CAC50);
    NOT_TAKEN(0x800CAC60)
        RUN(2);
        r[T0] = kVoiceDirty;
        r[T1] = kVoiceDirty + kSpuVoices;
    LABEL(0x800CAC68)
        STORE8(r[T0], 0);
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T0] != r[T1], 0x800CAC68);
    NOT_TAKEN(0x800CAC78)
        RUN(1);
        STORE16(kBankOpenCount, 0);
        REPEAT(16, BANK_STATE_CLEAR)
        RUN(4);
        r[T0] = r[S0] & 0xFF;
        STORE8(kVoiceCount, r[T0] < kSpuVoices ? r[T0] : kSpuVoices);
        RUN(1);
        r[T5] = 0;
    LABEL(0x800CACD8)
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(!((r[T5] & 0xFFFF) < r[V1]), 0x800CADF8);
    NOT_TAKEN(0x800CACE8)
        RUN(4);
        r[T2] = kVoiceTable + kVoiceEntryBytes * (r[T5] & 0xFFFF);
        STORE16(r[T2] + kVeAge, kStartVoiceAge);
        STORE16(r[T2] + kVeOwner, kNoOwner);
        STORE16(r[T2] + kVeSample, kNoiseSample);
        STORE8(r[T2] + kVeState, kVoiceFree);
        STORE16(r[T2] + kVePitch, 0);
        STORE16(r[T2] + kVeEnvLevel, 0);
        STORE16(r[T2] + kVeToneBlock, 0);
        STORE16(r[T2] + kVeProgram, 0);
        STORE16(r[T2] + kVeTone, kNoTone);
        STORE16(r[T2] + kVeVelocity, 0);
        STORE8(r[T2] + kVePan, kTrCentrePan);
        STORE16(r[T2] + kVeVolSlideOn, 0);
        STORE16(r[T2] + kVeVolSlideOn + 2, 0);
        STORE16(r[T2] + kVeVolSlideOn + 4, 0);
        STORE16(r[T2] + kVeVolSlideOn + 6, 0);
        STORE16(r[T2] + kVePanSlideOn, 0);
        STORE16(r[T2] + kVePanSlideOn + 2, 0);
        STORE16(r[T2] + kVePanSlideOn + 4, 0);
        STORE16(r[T2] + kVePanSlideOn + 6, 0);
        STORE16(r[T2] + kVePanSlideOn + 8, 0);
        STORE16(r[T2] + kVeVolSlideOn + 8, 0);
        RUN(4);
        r[V1] = LOAD32(kSpuVoiceBase);
        RUN(2);
        r[V1] += kSpuVoiceBytes * (r[T5] & 0xFFFF);
        VOICE_REGISTERS_START();
        RUN(3);
        STORE16(kNpVoice, r[T5]);
        r[T1] = LOAD16U(kNpVoice);
        RUN(1);
        KEY_OFF_BOOKKEEPING();
        RUN(3);
        r[T5] += 1;
        GOTO(0x800CACD8);
    LABEL(0x800CADF8)
        RUN(2);
        STORE16(kReverbAttr + kRaDepthLeft, kFullReverbDepth);
        STORE16(kReverbAttr + kRaDepthRight, kFullReverbDepth);
        STORE16(kKeyOnLow, 0);
        STORE16(kKeyOnHigh, 0);
        STORE16(kKeyOffLow, 0);
        STORE16(kReverbOnLow, 0);
        STORE16(kReverbOnHigh, 0);
        STORE32(kReverbAttr + kRaMask, 0);
        STORE32(kReverbAttr + kRaType, 0);
        STORE8(kEnvScanOff, 0);
        STORE16(kSoundMonoFlag, 0);
        RUN(1);
        STORE16(kProgSlotCount, kProgramSlots);
        RUN(2);
        CALL(kVoiceFlush, 0x800CAE3C);
    RESUME(0x800CAE3C)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(104);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
