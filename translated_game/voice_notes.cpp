// The voice engine's note computations: the voice pick by priority, the pitch of a note from
// the game's pitch table, the sample start and envelope of the picked voice, the volumes, pan,
// pitch, reverb switch and key-on of a sample tone (one routine spread over five entries
// that hand values over in registers), the noise voices, and the refresh of the volumes of a
// track's sounding voices after a channel or program change. They take their input from the
// note parameters and the current selection and write the voice tables and the register
// shadow, which the voice flush sends to the SPU; only the noise routines write SPU registers
// themselves (the noise clock and the noise-enable masks), through `spu_voice_base`.
//
// A voice number outside 0-23 is ours to refuse: a routine that would write a voice's entry,
// shadow or dirty byte for one leaves everything as it was (the callers drop a tone whose
// pick fails, so the game never asks for one). The routines lie back to back, each range
// running to the next routine's entry; the instructions the steps leave over are charged
// with a block every call runs once.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/sound_engine_steps.h"

using namespace kit;
using namespace game;


namespace {

constexpr u32 voice_entry(u32 v)
{
    return kVoiceTable + kVoiceEntryBytes * v;
}

constexpr u32 voice_shadow(u32 v)
{
    return kVoiceRegShadow + kSpuVoiceBytes * v;
}

constexpr u32 low_bit(u32 v)
{
    return v < 16 ? 1u << v : 0;
}

constexpr u32 high_bit(u32 v)
{
    return v < 16 ? 0 : 1u << ((v - 16) & 31);
}

} // namespace

// One pan stage on the pair in t2 (left) and t3 (right), with the pan byte at `pan`: below 64
// the right side x p / 63, else the left side x (127 - p) / 63.
#define PAN_TEST(pan, left)                                                                                \
    r[T5] = LOAD8U(pan);                                                                                   \
    RUN(2);                                                                                                \
    GOTO_IF(r[T5] >= 64, left)
#define PAN_RIGHT(next)                                                                                    \
    MULTU(r[T3], r[T5]);                                                                                   \
    r[T3] = MFLO();                                                                                        \
    DIVU_BY(T3, T3, kBy63u);                                                                               \
    RUN(2);                                                                                                \
    GOTO(next)
#define PAN_LEFT()                                                                                         \
    RUN(1);                                                                                                \
    r[T5] = 127 - r[T5];                                                                                   \
    MULTU(r[T2], r[T5]);                                                                                   \
    r[T2] = MFLO();                                                                                        \
    DIVU_BY(T2, T2, kBy63u)

// The mono fold: both sides the larger (unsigned) when `sound_mono_flag` is 1.
#define MONO_TEST(skip)                                                                                    \
    r[T5] = LOAD16S(kSoundMonoFlag);                                                                       \
    RUN(2);                                                                                                \
    GOTO_IF(r[T5] != 1, skip)
#define MONO_FOLD()                                                                                        \
    RUN(4);                                                                                                \
    r[T2] = r[T3] = r[T2] < r[T3] ? r[T3] : r[T2]

// The square law on both sides: x x x / 16383.
#define SQUARE_LAW()                                                                                       \
    MULTU(r[T2], r[T2]);                                                                                   \
    r[T2] = MFLO();                                                                                        \
    DIVU_BY(T2, T2, kBy16383u);                                                                            \
    MULTU(r[T3], r[T3]);                                                                                   \
    r[T3] = MFLO();                                                                                        \
    DIVU_BY(T3, T3, kBy16383u)

// The key-on queued for the voice bits in a2 (low) and a1 (high): each set in the key-on
// mask, and every key-on now pending withdrawn from the key-off mask (ten instructions).
#define KEY_ON_QUEUE()                                                                                     \
    r[T0] = LOAD16U(kKeyOnLow);                                                                            \
    RUN(1);                                                                                                \
    r[T0] |= r[A2];                                                                                        \
    STORE16(kKeyOnLow, r[T0]);                                                                             \
    r[T1] = LOAD16U(kKeyOffLow);                                                                           \
    STORE16(kKeyOffLow, r[T1] & ~r[T0]);                                                                   \
    r[T0] = LOAD16U(kKeyOnHigh);                                                                           \
    RUN(1);                                                                                                \
    r[T0] |= r[A1];                                                                                        \
    STORE16(kKeyOnHigh, r[T0]);                                                                            \
    r[T1] = LOAD16U(kKeyOffHigh);                                                                          \
    STORE16(kKeyOffHigh, r[T1] & ~r[T0])

// The reverb bits of the voice bits in a2 and a1 set (REVERB_ON) or cleared (REVERB_OFF), each
// mask as a 16-bit value (six instructions).
#define REVERB_BITS(op_low, op_high)                                                               \
    r[T0] = LOAD16U(kReverbOnLow);                                                                         \
    RUN(1);                                                                                                \
    STORE16(kReverbOnLow, op_low);                                                                         \
    r[T0] = LOAD16U(kReverbOnHigh);                                                                        \
    RUN(1);                                                                                                \
    STORE16(kReverbOnHigh, op_high)

// ---- Voice pick ----

// The voice for the new tone (its priority byte in the note parameters): the first free voice
// (state 0 and envelope level 0), else the busy voice of the lowest priority not above the
// tone's, among equals the quietest envelope, then the largest age (the first scanned on a
// tie); v0 the voice (low 8 bits), or a value not below `voice_count` when none may be
// taken, with no voice touched. A taken voice ages every voice by one, gets age 0 and the
// tone's priority, and a taken noise voice switches noise off for all 24 voices. 40-byte
// frame: s0 the index at +32, ra at +36. t0 free, t1 best, t2 its priority, t3 its level,
// t4 its age, t5 the ties.
GAME_ROUTINE(kNoteVoicePick, 154, label(0x800C8FF8), not_taken(0x800C9004), not_taken(0x800C901C), not_taken(0x800C9028), label(0x800C9030),
             not_taken(0x800C9040), label(0x800C905C), not_taken(0x800C9064), not_taken(0x800C9074), label(0x800C9088),
             not_taken(0x800C9090), not_taken(0x800C909C), label(0x800C90A4), label(0x800C90B0), not_taken(0x800C90BC), label(0x800C90CC),
             not_taken(0x800C90DC), label(0x800C90E0), not_taken(0x800C9104), not_taken(0x800C9128), 0x800C9138, label(0x800C913C))
{
    ROUTINE_BEGIN
        RUN(58);
        r[SP] -= 40;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[RA]);
        RUN(6);
        r[T0] = kNoVoiceFound;
        r[T1] = kNoVoiceFound;
        r[T3] = 0xFFFF;
        r[T4] = 0;
        r[T5] = 0;
        r[S0] = 0;
        r[T2] = LOAD8U(kNpPriority);
    LABEL(0x800C8FF8)
        r[V0] = LOAD8U(kVoiceCount);
        RUN(2);
        GOTO_IF(!(r[S0] < r[V0]), 0x800C90B0);
    NOT_TAKEN(0x800C9004)
        RUN(3);
        r[V1] = voice_entry(r[S0]);
        r[A0] = LOAD8U(r[V1] + kVeState);
        RUN(2);
        GOTO_IF(r[A0] != kVoiceFree, 0x800C9030);
    NOT_TAKEN(0x800C901C)
        r[A1] = LOAD16U(r[V1] + kVeEnvLevel);
        RUN(2);
        GOTO_IF(r[A1] != 0, 0x800C9030);
    NOT_TAKEN(0x800C9028)
        RUN(2);
        r[T0] = r[S0];
        GOTO(0x800C90B0);
    LABEL(0x800C9030)
        r[A2] = LOAD16S(r[V1] + kVePriority);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[A2]) < static_cast<i32>(r[T2] & 0xFFFF)), 0x800C905C);
    NOT_TAKEN(0x800C9040)
        r[A1] = LOAD16U(r[V1] + kVeEnvLevel);
        r[A3] = LOAD16U(r[V1] + kVeAge);
        RUN(5);
        r[T2] = r[A2];
        r[T1] = r[S0];
        r[T3] = r[A1];
        r[T4] = r[A3];
        r[T5] = 1;
        GOTO(0x800C90A4);
    LABEL(0x800C905C)
        RUN(2);
        GOTO_IF(r[A2] != (r[T2] & 0xFFFF), 0x800C90A4);
    NOT_TAKEN(0x800C9064)
        RUN(1);
        r[T5] += 1;
        r[A1] = LOAD16U(r[V1] + kVeEnvLevel);
        RUN(2);
        GOTO_IF(!(r[A1] < r[T3]), 0x800C9088);
    NOT_TAKEN(0x800C9074)
        r[A3] = LOAD16U(r[V1] + kVeAge);
        RUN(4);
        r[T1] = r[S0];
        r[T3] = r[A1];
        r[T4] = r[A3];
        GOTO(0x800C90A4);
    LABEL(0x800C9088)
        RUN(2);
        GOTO_IF(r[A1] != r[T3], 0x800C90A4);
    NOT_TAKEN(0x800C9090)
        r[A3] = LOAD16S(r[V1] + kVeAge);
        RUN(2);
        GOTO_IF(!(static_cast<i32>(r[T4]) < static_cast<i32>(r[A3])), 0x800C90A4);
    NOT_TAKEN(0x800C909C)
        RUN(2);
        r[T1] = r[S0];
        r[T4] = r[A3];
    LABEL(0x800C90A4)
        RUN(3);
        r[S0] = (r[S0] + 1) & 0xFF;
        GOTO(0x800C8FF8);
    LABEL(0x800C90B0)
        RUN(3);
        GOTO_IF(r[T0] != kNoVoiceFound, 0x800C90CC);
    NOT_TAKEN(0x800C90BC)
        r[V0] = LOAD8U(kVoiceCount);
        RUN(3);
        r[T0] = (r[T5] & 0xFF) != 0 ? r[T1] : r[V0];
    LABEL(0x800C90CC)
        r[V0] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(!((r[T0] & 0xFF) < r[V0]), 0x800C913C);
    NOT_TAKEN(0x800C90DC)
        RUN(1);
        r[A0] = 0;
    LABEL(0x800C90E0)
        RUN(2);
        r[V1] = voice_entry(r[A0]);
        r[A1] = LOAD16U(r[V1] + kVeAge);
        RUN(1);
        STORE16(r[V1] + kVeAge, r[A1] + 1);
        RUN(1);
        r[A0] += 1;
        r[V0] = LOAD8U(kVoiceCount);
        RUN(2);
        GOTO_IF(r[A0] < r[V0], 0x800C90E0);
    NOT_TAKEN(0x800C9104)
        RUN(3);
        r[V1] = voice_entry(r[T0] & 0xFF);
        STORE16(r[V1] + kVeAge, 0);
        r[A1] = LOAD8U(kNpPriority);
        STORE16(r[V1] + kVePriority, r[A1]);
        r[A2] = LOAD8U(r[V1] + kVeState);
        RUN(2);
        GOTO_IF(r[A2] != kVoiceNoise, 0x800C913C);
    NOT_TAKEN(0x800C9128)
        RUN(4);
        r[S0] = r[T0];
        r[A0] = 0;
        r[A1] = kAllVoicesMask;
        CALL(kNoiseEnableUpdate, 0x800C9138);
    RESUME(0x800C9138)
        RUN(1);
        r[T0] = r[S0];
    LABEL(0x800C913C)
        RUN(1);
        r[V0] = r[T0] & 0xFF;
        r[RA] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(3);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// ---- Sample tone: volumes, pan, pitch and key-on ----

// a1 pitch: the note's volume from the bank master, note, program and tone volumes, y =
// base x P x T, and y's division by 16129 started; on into the mix with y in v1 and the pitch
// in a1.
GAME_ROUTINE(kNoteVoiceStart, 30)
{
    ROUTINE_BEGIN
        RUN(10);
        r[V0] = LOAD32(kCurBankHeader);
        r[T0] = LOAD8U(r[V0] + kBhMasterVolume);
        r[T1] = LOAD8U(kNpVolume);
        MULTU(r[T0], r[T1]);
        r[T0] = MFLO();
        RUN(2);
        r[T0] = (r[T0] << 14) - r[T0];
        DIVU_BY(T0, T0, kBy16129u);
        r[T1] = LOAD8U(kNpProgVolume);
        MULTU(r[T0], r[T1]);
        r[T0] = MFLO();
        r[T1] = LOAD8U(kNpToneVolume);
        MULTU(r[T0], r[T1]);
        r[V1] = MFLO();
        MULTU(r[V1], kBy16129u.multiplier);
        FALL_THROUGH(kNoteVoiceMix);
    ROUTINE_END
}

// The mix: vol = y / 16129 (from the started division), the track's volume pair unless the
// owner is 33 (the `seq_table` word is read either way), the tone, program and note pans, the
// mono fold and the square law; the pitch and volumes into the voice's shadow, its dirty bits,
// its entry's pitch and state 1; then the voice bits into a2 (low) and a1 (high) and on into
// the reverb switch of the tone's mode (bit 2 set: on, falling through; clear: off, by the
// branch, with v1 = ~a2), v0 = 0x800F0000. Lowers sp by 16. t2 left, t3 right.
GAME_ROUTINE(kNoteVoiceMix, 235, not_taken(0x800C9334), label(0x800C9340), label(0x800C9348), label(0x800C9390), not_taken(0x800C939C),
             label(0x800C93C4), label(0x800C93E8), not_taken(0x800C93F4), label(0x800C941C), label(0x800C9440),
             not_taken(0x800C944C), label(0x800C9474), label(0x800C9498), not_taken(0x800C94A4), label(0x800C94B4),
             not_taken(0x800C9500))
{
    ROUTINE_BEGIN
        RUN(76);
        r[SP] -= 16;
        r[T0] = unsigned_quotient(MFHI(), r[V1], kBy16129u);
        RUN(4);
        r[T1] = LOAD16U(kNpOwner);
        RUN(2);
        r[T4] = LOAD32(kSeqTable + 4 * (r[T1] & 0xFF));
        RUN(5);
        r[T4] += kTrackBytes * ((r[T1] >> 8) & 0xFF);
        GOTO_IF(sext16(r[T1]) != kNoTrackOwner, 0x800C9348);
    NOT_TAKEN(0x800C9334)
        RUN(3);
        r[T2] = r[T0];
        r[T3] = r[T0];
        GOTO(0x800C9390);
    LABEL(0x800C9340)
        RUN(2);
        r[SP] += 16;
        RETURN();
    LABEL(0x800C9348)
        r[A2] = LOAD16U(r[T4] + kTrLeft);
        r[A3] = LOAD16U(r[T4] + kTrRight);
        MULTU(r[T0], r[A2]);
        r[T2] = MFLO();
        DIVU_BY(T2, T2, kBy127u);
        MULTU(r[T0], r[A3]);
        r[T3] = MFLO();
        DIVU_BY(T3, T3, kBy127u);
    LABEL(0x800C9390)
        PAN_TEST(kNpTonePan, 0x800C93C4);
    NOT_TAKEN(0x800C939C)
        PAN_RIGHT(0x800C93E8);
    LABEL(0x800C93C4)
        PAN_LEFT();
    LABEL(0x800C93E8)
        PAN_TEST(kNpProgPan, 0x800C941C);
    NOT_TAKEN(0x800C93F4)
        PAN_RIGHT(0x800C9440);
    LABEL(0x800C941C)
        PAN_LEFT();
    LABEL(0x800C9440)
        PAN_TEST(kNpPan, 0x800C9474);
    NOT_TAKEN(0x800C944C)
        PAN_RIGHT(0x800C9498);
    LABEL(0x800C9474)
        PAN_LEFT();
    LABEL(0x800C9498)
        MONO_TEST(0x800C94B4);
    NOT_TAKEN(0x800C94A4)
        MONO_FOLD();
    LABEL(0x800C94B4)
        SQUARE_LAW();
        r[T4] = LOAD16S(kNpVoice);
        RUN(2);
        GOTO_IF(r[T4] >= kSoundVoices, 0x800C9340);
    NOT_TAKEN(0x800C9500)
        RUN(2);
        r[T0] = voice_shadow(r[T4]);
        STORE16(r[T0] + kShPitch, r[A1]);
        STORE16(r[T0] + kShVolLeft, r[T2]);
        STORE16(r[T0] + kShVolRight, r[T3]);
        r[T4] = LOAD16S(kNpVoice);
        RUN(1);
        r[T5] = LOAD8U(kVoiceDirty + r[T4]);
        RUN(1);
        STORE8(kVoiceDirty + r[T4], r[T5] | kDirtyVolume | kDirtyPitch);
        r[T4] = LOAD16S(kNpVoice);
        RUN(2);
        STORE16(voice_entry(r[T4]) + kVePitch, r[A1]);
        r[T4] = LOAD16S(kNpVoice);
        RUN(3);
        STORE8(voice_entry(r[T4]) + kVeState, kVoiceKeyedOn);
        r[T4] = LOAD16S(kNpVoice);
        RUN(5);
        r[A2] = low_bit(r[T4]);
        r[A1] = high_bit(r[T4]);
        r[T5] = LOAD8U(kNpMode);
        RUN(4);
        r[V0] = 0x800F0000;
        r[V1] = ~r[A2];
        JUMP_IF((r[T5] & kToneModeReverb) == 0, kNoteReverbOff);
        FALL_THROUGH(kNoteReverbOn);
    ROUTINE_END
}

// The voice bits (a2, a1) set in the reverb masks; on at the key-on queue.
GAME_ROUTINE(kNoteReverbOn, 11)
{
    ROUTINE_BEGIN
        RUN(3);
        REVERB_BITS(r[T0] | r[A2], r[T0] | r[A1]);
        RUN(2);
        JUMP(kVoiceKeyOnQueue);
    ROUTINE_END
}

// The voice bits cleared in the reverb masks (v1 = ~a2); on into the key-on queue.
GAME_ROUTINE(kNoteReverbOff, 12)
{
    ROUTINE_BEGIN
        RUN(4);
        REVERB_BITS(r[T0] & r[V1], r[T0] & ~r[A1]);
        RUN(2);
        FALL_THROUGH(kVoiceKeyOnQueue);
    ROUTINE_END
}

// The key-on queued for the voice bits (a2, a1); sp raised by 16; back to the caller of the
// volume stage.
GAME_ROUTINE(kVoiceKeyOnQueue, 25)
{
    ROUTINE_BEGIN
        RUN(12);
        KEY_ON_QUEUE();
        RUN(3);
        r[SP] += 16;
        RETURN();
    ROUTINE_END
}

// ---- Sample start and envelope ----

// For the voice in the note parameters: the voice x 8 and the tone number recorded, its
// envelope level 0x7FFF, its bit cleared in all 16 words of the envelope-end ring, its start
// address (the sample's start slot in the program table) and both envelope words (the second
// with the envelope offset added) in its shadow with their dirty bits. sp lowered by 8 and
// raised again; no stack memory.
GAME_ROUTINE(kNoteSampleEnvelope, 133, not_taken(0x800C9760), label(0x800C9798), not_taken(0x800C97BC), label(0x800C9844))
{
    ROUTINE_BEGIN
        RUN(71);
        r[SP] -= 8;
        r[T0] = LOAD16S(kNpVoice);
        RUN(2);
        GOTO_IF(r[T0] >= kSoundVoices, 0x800C9844);
    NOT_TAKEN(0x800C9760)
        r[T1] = LOAD8U(kCurToneBlock);
        r[T2] = LOAD8U(kNpTone);
        RUN(2);
        STORE16(kNpVoiceTimes8, r[T0] * 8);
        RUN(2);
        STORE16(kNpToneNumber, kTonesPerProgram * r[T1] + r[T2]);
        RUN(4);
        STORE16(voice_entry(r[T0]) + kVeEnvLevel, kEnvelopeSounding);
        RUN(1);
        r[A0] = 0;
    LABEL(0x800C9798)
        r[V0] = LOAD16S(kNpVoice);
        RUN(2);
        r[A1] = kEnvZeroRing + 4 * r[A0];
        r[A2] = LOAD32(r[A1]);
        RUN(2);
        STORE32(r[A1], r[A2] & ~(1u << (r[V0] & 31)));
        RUN(2);
        r[A0] += 1;
        GOTO_IF(r[A0] < kEnvZeroRingWords, 0x800C9798);
    NOT_TAKEN(0x800C97BC)
        r[T0] = LOAD16S(kNpSample);
        RUN(6);
        r[T1] = static_cast<u32>((static_cast<i32>(r[T0]) - 1) / 2);
        r[T2] = (r[T0] & 1) != 0 ? kPrSampleOdd : kPrSampleEven;
        r[V0] = LOAD32(kCurProgTable);
        r[A1] = LOAD16U(r[V0] + kProgramAttrBytes * r[T1] + r[T2]);
        r[T3] = LOAD16S(kNpVoiceTimes8);
        RUN(2);
        r[T3] = kVoiceRegShadow + 2 * r[T3];
        STORE16(r[T3] + kShStart, r[A1]);
        r[T4] = LOAD16S(kNpVoice);
        RUN(1);
        r[A2] = LOAD8U(kVoiceDirty + r[T4]);
        RUN(1);
        STORE8(kVoiceDirty + r[T4], r[A2] | kDirtyStart);
        r[V0] = LOAD32(kCurToneTable);
        r[T1] = LOAD8U(kCurToneBlock);
        r[T2] = LOAD8U(kNpTone);
        RUN(4);
        r[V0] += kToneAttrBytes * (kTonesPerProgram * r[T1] + r[T2]);
        r[A1] = LOAD16U(r[V0] + kToneEnvLow);
        r[A3] = LOAD16U(r[V0] + kToneEnvHigh);
        r[T5] = LOAD16U(kVoiceEnvelopeOffset);
        STORE16(r[T3] + kShEnv1, r[A1]);
        RUN(1);
        STORE16(r[T3] + kShEnv2, r[A3] + r[T5]);
        r[A2] = LOAD8U(kVoiceDirty + r[T4]);
        RUN(1);
        STORE8(kVoiceDirty + r[T4], r[A2] | kDirtyEnvelope);
    LABEL(0x800C9844)
        RUN(2);
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// ---- Note pitch ----

// The pitch register value of the note against the tone's centre note: n = note + 60 -
// centre (signed 16-bit) in octaves and semitones (toward zero), the fine tune in sixteenths
// of a semitone (at most 15), the table entry 16 x semitone + step (before the table for a
// negative semitone) shifted by octave - 5; v0 its low 16 bits. A leaf.
GAME_ROUTINE(kNotePitch, 46, not_taken(0x800C9F2C), label(0x800C9F30), not_taken(0x800C9F54), label(0x800C9F5C), not_taken(0x800C9F64),
             label(0x800C9F68))
{
    ROUTINE_BEGIN
        RUN(19);
        r[A0] = LOAD8U(kNpNote);
        r[A1] = LOAD8U(kNpCenter);
        RUN(3);
        r[T0] = sext16(r[A0] + 60 - r[A1]);
        r[T4] = 12;
        DIV(r[T0], r[T4]);
        r[A2] = LOAD8U(kNpFineTune);
        RUN(3);
        r[A2] >>= 3;
        GOTO_IF(r[A2] < 16, 0x800C9F30);
    NOT_TAKEN(0x800C9F2C)
        RUN(1);
        r[A2] = 15;
    LABEL(0x800C9F30)
        r[T1] = MFLO();
        r[T2] = MFHI();
        RUN(3);
        r[T5] = 16 * r[T2] + r[A2];
        r[V0] = LOAD16U(kPitchTable + 2 * r[T5]);
        RUN(3);
        r[T3] = sext16(r[T1] - 5);
        GOTO_IF(static_cast<i32>(r[T3]) <= 0, 0x800C9F5C);
    NOT_TAKEN(0x800C9F54)
        RUN(2);
        r[V0] <<= (r[T3] & 31);
        GOTO(0x800C9F68);
    LABEL(0x800C9F5C)
        RUN(2);
        GOTO_IF(r[T3] == 0, 0x800C9F68);
    NOT_TAKEN(0x800C9F64)
        RUN(1);
        r[V0] >>= ((0u - r[T3]) & 31);
    LABEL(0x800C9F68)
        RUN(2);
        r[V0] &= 0xFFFF;
        RETURN();
    ROUTINE_END
}

// ---- Noise voices ----

// The voice's downgrade loop: every voice below `voice_count` keeps only bit 0 of its state
// (a noise voice becomes free, a keyed-on one stays), from `head` (j in t7).
#define DOWNGRADE_HEAD(done)                                                                               \
    r[V0] = LOAD8U(kVoiceCount);                                                                           \
    RUN(2);                                                                                                \
    GOTO_IF(!(r[T7] < r[V0]), done)
#define DOWNGRADE_BODY(head)                                                                               \
    RUN(3);                                                                                                \
    r[T4] = voice_entry(r[T7]) + kVeState;                                                                 \
    r[T5] = LOAD8U(r[T4]);                                                                                 \
    RUN(1);                                                                                                \
    STORE8(r[T4], r[T5] & 1);                                                                              \
    RUN(3);                                                                                                \
    r[T7] += 1;                                                                                            \
    GOTO(head)

// The new noise voice's volumes (right first) in its shadow with their dirty bits, its voice
// bits into a2 (low) and a1 (high), its pitch 10, and the downgrade loop's start (t6 the voice).
#define NOISE_VOICE_SET(left, right)                                                                       \
    r[T0] = voice_shadow(r[T6]);                                                                           \
    STORE16(r[T0] + kShVolRight, right);                                                                   \
    STORE16(r[T0] + kShVolLeft, left);                                                                     \
    RUN(1);                                                                                                \
    r[T5] = LOAD8U(kVoiceDirty + r[T6]);                                                                   \
    RUN(1);                                                                                                \
    STORE8(kVoiceDirty + r[T6], r[T5] | kDirtyVolume);                                                     \
    RUN(6);                                                                                                \
    r[A2] = low_bit(r[T6]);                                                                                \
    r[A1] = high_bit(r[T6]);                                                                               \
    STORE16(voice_entry(r[T6]) + kVePitch, kNoisePitch);                                                   \
    RUN(1);                                                                                                \
    r[T7] = 0

// The noise-enable masks: the new noise voice's bits alone (a2 low, a1 high).
#define NOISE_MASKS()                                                                                      \
    r[V0] = LOAD32(kSpuVoiceBase);                                                                         \
    STORE16(r[V0] + kSpuNoiseLow, r[A2]);                                                                  \
    r[V0] = LOAD32(kSpuVoiceBase);                                                                         \
    STORE16(r[V0] + kSpuNoiseHigh, r[A1])

// a0 voice (low 8 bits, kept in t2): L1 = 129 x TL x P / 127 and R1 likewise from the owner's
// track pair (its record read for every owner, 33 included) and the program volume; the
// products L1 x T and R1 x T in a0 and v1, their divisions by 127 started (the first one's high
// word in a1, the constant in a2, T in a3); on into the second stage.
GAME_ROUTINE(kNoiseNoteStart, 58)
{
    ROUTINE_BEGIN
        RUN(17);
        r[T2] = r[A0] & 0xFF;
        r[T0] = LOAD16U(kNpOwner);
        RUN(2);
        r[T1] = LOAD32(kSeqTable + 4 * (r[T0] & 0xFF));
        RUN(4);
        r[T1] += kTrackBytes * (r[T0] >> 8);
        r[T3] = LOAD16U(r[T1] + kTrLeft);
        r[T4] = LOAD16U(r[T1] + kTrRight);
        r[T5] = LOAD8U(kNpProgVolume);
        RUN(2);
        r[T3] *= 129;
        MULTU(r[T3], r[T5]);
        r[T3] = MFLO();
        DIVU_BY(T3, T3, kBy127u);
        RUN(2);
        r[T4] *= 129;
        MULTU(r[T4], r[T5]);
        r[T4] = MFLO();
        DIVU_BY(T4, T4, kBy127u);
        r[A3] = LOAD8U(kNpToneVolume);
        MULTU(r[T3], r[A3]);
        r[A0] = MFLO();
        MULTU(r[T4], r[A3]);
        r[V1] = MFLO();
        RUN(2);
        r[A2] = kBy127u.multiplier;
        MULTU(r[A0], r[A2]);
        r[A1] = MFHI();
        MULTU(r[V1], r[A2]);
        FALL_THROUGH(kNoiseNoteMix);
    ROUTINE_END
}

// The second stage: L and R finished (no square law), the control register read, the pans and
// the mono fold; the noise clock (note - centre, modulo 64) into bits 8-13 of the control
// register; the volumes in the shadow with their dirty bits, pitch 10, every voice's state
// downgraded and this one made the noise voice (state 2); its key-on queued, its reverb bit
// from the tone's mode, and the noise-enable masks set to this voice alone. Lowers sp by 8 and
// raises it again. t6 the voice, t8 the control word, t2 left, t3 right.
GAME_ROUTINE(kNoiseNoteMix, 250, not_taken(0x800C9A9C), not_taken(0x800C9AD4), label(0x800C9AFC), label(0x800C9B20),
             not_taken(0x800C9B2C), label(0x800C9B54), label(0x800C9B78), not_taken(0x800C9B84),
             label(0x800C9BAC), label(0x800C9BD0), not_taken(0x800C9BDC), label(0x800C9BEC), label(0x800C9C54),
             not_taken(0x800C9C60), label(0x800C9C84), not_taken(0x800C9CC4), label(0x800C9CE4), label(0x800C9CFC),
             label(0x800C9D14))
{
    ROUTINE_BEGIN
        RUN(90);
        r[SP] -= 8;
        r[T6] = r[T2];
        GOTO_IF(r[T6] >= kSoundVoices, 0x800C9D14);
    NOT_TAKEN(0x800C9A9C)
        RUN(4);
        r[T2] = unsigned_quotient(r[A1], r[A0], kBy127u);
        r[T3] = unsigned_quotient(MFHI(), r[V1], kBy127u);
        RUN(4);
        r[V0] = LOAD32(kSpuVoiceBase);
        r[T8] = LOAD16U(r[V0] + kSpuControlReg);
        PAN_TEST(kNpTonePan, 0x800C9AFC);
    NOT_TAKEN(0x800C9AD4)
        PAN_RIGHT(0x800C9B20);
    LABEL(0x800C9AFC)
        PAN_LEFT();
    LABEL(0x800C9B20)
        PAN_TEST(kNpProgPan, 0x800C9B54);
    NOT_TAKEN(0x800C9B2C)
        PAN_RIGHT(0x800C9B78);
    LABEL(0x800C9B54)
        PAN_LEFT();
    LABEL(0x800C9B78)
        PAN_TEST(kNpPan, 0x800C9BAC);
    NOT_TAKEN(0x800C9B84)
        PAN_RIGHT(0x800C9BD0);
    LABEL(0x800C9BAC)
        PAN_LEFT();
    LABEL(0x800C9BD0)
        MONO_TEST(0x800C9BEC);
    NOT_TAKEN(0x800C9BDC)
        MONO_FOLD();
    LABEL(0x800C9BEC)
        r[T0] = LOAD8U(kNpNote);
        r[T1] = LOAD8U(kNpCenter);
        RUN(6);
        r[T8] = (r[T8] & ~kSpuNoiseClockBits) | (((r[T0] - r[T1]) & 0x3F) << 8);
        r[V0] = LOAD32(kSpuVoiceBase);
        STORE16(r[V0] + kSpuControlReg, r[T8]);
        RUN(2);
        NOISE_VOICE_SET(r[T2], r[T3]);
    LABEL(0x800C9C54)
        DOWNGRADE_HEAD(0x800C9C84);
    NOT_TAKEN(0x800C9C60)
        DOWNGRADE_BODY(0x800C9C54);
    LABEL(0x800C9C84)
        RUN(2);
        STORE8(voice_entry(r[T6]) + kVeState, kVoiceNoise);
        KEY_ON_QUEUE();
        r[T5] = LOAD8U(kNpMode);
        RUN(2);
        GOTO_IF((r[T5] & kToneModeReverb) == 0, 0x800C9CE4);
    NOT_TAKEN(0x800C9CC4)
        REVERB_BITS(r[T0] | r[A2], r[T0] | r[A1]);
        RUN(2);
        GOTO(0x800C9CFC);
    LABEL(0x800C9CE4)
        REVERB_BITS(r[T0] & ~r[A2], r[T0] & ~r[A1]);
    LABEL(0x800C9CFC)
        NOISE_MASKS();
        RUN(2);
        r[SP] += 8;
        RETURN();
    LABEL(0x800C9D14)
        RUN(2);
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// a0 voice (low 8 bits), a1 left, a2 right (low 16 bits each): the volumes in the shadow with
// their dirty bits, pitch 10, every voice's state downgraded and this one made the noise voice
// with age 0, its key-on queued and the noise-enable masks set to it alone; the noise clock
// and the reverb bits are not touched. Lowers sp by 8 and raises it again.
GAME_ROUTINE(kNoiseVoiceStart, 103, not_taken(0x800C9DF0), label(0x800C9E30), not_taken(0x800C9E3C), label(0x800C9E60),
             label(0x800C9EB0))
{
    ROUTINE_BEGIN
        RUN(53);
        r[SP] -= 8;
        r[T6] = r[A0] & 0xFF;
        GOTO_IF(r[T6] >= kSoundVoices, 0x800C9EB0);
    NOT_TAKEN(0x800C9DF0)
        RUN(2);
        NOISE_VOICE_SET(r[A1], r[A2]);
    LABEL(0x800C9E30)
        DOWNGRADE_HEAD(0x800C9E60);
    NOT_TAKEN(0x800C9E3C)
        DOWNGRADE_BODY(0x800C9E30);
    LABEL(0x800C9E60)
        RUN(2);
        STORE8(voice_entry(r[T6]) + kVeState, kVoiceNoise);
        STORE16(voice_entry(r[T6]) + kVeAge, 0);
        KEY_ON_QUEUE();
        NOISE_MASKS();
        RUN(2);
        r[SP] += 8;
        RETURN();
    LABEL(0x800C9EB0)
        RUN(2);
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// ---- Volume refresh ----

// The third pan stage's value in a register (three instructions).
#define PAN_TEST_VALUE(value, left)                                                                        \
    RUN(3);                                                                                                \
    r[T5] = value;                                                                                         \
    GOTO_IF(r[T5] >= 64, left)

// a0 track key, a1 bank, a2 program (both signed 16-bit), a3 channel volume (low 16 bits),
// sp+16 channel pan (low byte): the selection made and the note owner set to the key; every
// voice of that owner, program and bank gets its volumes worked out afresh (velocity, channel
// volume, bank master, program and tone volumes, the track's pair, the tone, program and
// channel pans, the mono fold, the square law) into its shadow with its dirty bits; v0 the
// count (0 when the selection is refused). The tone volume comes from the tone record of the
// program and the voice's tone, the tone pan from the voice's tone of block 0, the program
// pan from the program record of the voice's tone block. 48-byte frame: s0-s6 at +16..+40
// (s0 the key, s1 the bank, s2 the program, s3 the channel volume, s4 the channel pan, s5 the
// voice, s6 the count), ra at +44. t7 the track record, t8 the tone-volume record, t9 the
// tone-pan record, a2 the program record, a3 the program-pan record.
GAME_ROUTINE(kVoiceVolumes, 334, 0x800CC8B8, not_taken(0x800CC8C8), not_taken(0x800CC8D8), label(0x800CC8F4), not_taken(0x800CC90C),
             not_taken(0x800CC918), not_taken(0x800CC924), not_taken(0x800CCA2C), label(0x800CCA54),
             label(0x800CCA78), not_taken(0x800CCA84), label(0x800CCAAC), label(0x800CCAD0),
             not_taken(0x800CCADC), label(0x800CCB04), label(0x800CCB28), not_taken(0x800CCB34), label(0x800CCB44),
             label(0x800CCBA4), label(0x800CCBB8))
{
    ROUTINE_BEGIN
        RUN(111);
        r[T0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[SP] -= 48;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[S5]);
        STORE32(r[SP] + 40, r[S6]);
        STORE32(r[SP] + 44, r[RA]);
        RUN(9);
        r[S0] = r[A0];
        r[S1] = sext16(r[A1]);
        r[S2] = sext16(r[A2]);
        r[S3] = r[A3] & 0xFFFF;
        r[S4] = r[T0] & 0xFF;
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kBankProgSelect, 0x800CC8B8);
    RESUME(0x800CC8B8)
        RUN(1);
        STORE16(kNpOwner, r[S0]);
        RUN(2);
        r[S6] = 0;
        GOTO_IF(r[V0] != 0, 0x800CCBB8);
    NOT_TAKEN(0x800CC8C8)
        RUN(1);
        r[S5] = 0;
        r[V0] = LOAD8U(kVoiceCount);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800CCBB8);
    NOT_TAKEN(0x800CC8D8)
        RUN(2);
        r[T7] = LOAD32(kSeqTable + 4 * (r[S0] & 0xFF));
        RUN(4);
        r[T7] += kTrackBytes * ((r[S0] >> 8) & 0xFF);
    LABEL(0x800CC8F4)
        RUN(3);
        r[V1] = voice_entry(r[S5]);
        r[T0] = LOAD16S(r[V1] + kVeOwner);
        RUN(2);
        GOTO_IF(r[T0] != sext16(r[S0]), 0x800CCBA4);
    NOT_TAKEN(0x800CC90C)
        r[T0] = LOAD16S(r[V1] + kVeProgram);
        RUN(2);
        GOTO_IF(r[T0] != r[S2], 0x800CCBA4);
    NOT_TAKEN(0x800CC918)
        r[T0] = LOAD16S(r[V1] + kVeBank);
        RUN(2);
        GOTO_IF(r[T0] != r[S1], 0x800CCBA4);
    NOT_TAKEN(0x800CC924)
        r[T0] = LOAD16U(r[V1] + kVeTone);
        r[T1] = LOAD16U(r[V1] + kVeToneBlock);
        r[T4] = LOAD32(kCurToneTable);
        r[T6] = LOAD32(kCurProgTable);
        RUN(8);
        r[T8] = r[T4] + kToneAttrBytes * (kTonesPerProgram * r[S2] + r[T0]);
        r[T9] = r[T4] + kToneAttrBytes * r[T0];
        r[A2] = r[T6] + kProgramAttrBytes * r[S2];
        r[A3] = r[T6] + kProgramAttrBytes * r[T1];
        r[T0] = LOAD16U(r[V1] + kVeVelocity);
        MULT(r[T0], r[S3]);
        r[T0] = MFLO();
        DIV127(T0, T0);
        r[T1] = LOAD32(kCurBankHeader);
        r[T1] = LOAD8U(r[T1] + kBhMasterVolume);
        RUN(2);
        r[T1] = (r[T1] << 14) - r[T1];
        MULT(r[T1], r[T0]);
        r[T0] = MFLO();
        DIV16129(T0, T0);
        r[T1] = LOAD8U(r[A2] + kPrVolume);
        MULT(r[T1], r[T0]);
        r[T0] = MFLO();
        r[T1] = LOAD8U(r[T8] + kTnVolume);
        MULT(r[T1], r[T0]);
        r[T0] = MFLO();
        DIVU_BY(T0, T0, kBy16129u);
        r[T1] = LOAD16U(r[T7] + kTrLeft);
        MULTU(r[T1], r[T0]);
        r[T2] = MFLO();
        DIVU_BY(T2, T2, kBy127u);
        r[T1] = LOAD16U(r[T7] + kTrRight);
        MULTU(r[T1], r[T0]);
        r[T3] = MFLO();
        DIVU_BY(T3, T3, kBy127u);
        PAN_TEST(r[T9] + kTnPan, 0x800CCA54);
    NOT_TAKEN(0x800CCA2C)
        PAN_RIGHT(0x800CCA78);
    LABEL(0x800CCA54)
        PAN_LEFT();
    LABEL(0x800CCA78)
        PAN_TEST(r[A3] + kPrPan, 0x800CCAAC);
    NOT_TAKEN(0x800CCA84)
        PAN_RIGHT(0x800CCAD0);
    LABEL(0x800CCAAC)
        PAN_LEFT();
    LABEL(0x800CCAD0)
        PAN_TEST_VALUE(r[S4], 0x800CCB04);
    NOT_TAKEN(0x800CCADC)
        PAN_RIGHT(0x800CCB28);
    LABEL(0x800CCB04)
        PAN_LEFT();
    LABEL(0x800CCB28)
        MONO_TEST(0x800CCB44);
    NOT_TAKEN(0x800CCB34)
        MONO_FOLD();
    LABEL(0x800CCB44)
        SQUARE_LAW();
        RUN(2);
        r[T0] = voice_shadow(r[S5]);
        STORE16(r[T0] + kShVolLeft, r[T2]);
        STORE16(r[T0] + kShVolRight, r[T3]);
        r[T5] = LOAD8U(kVoiceDirty + r[S5]);
        RUN(1);
        STORE8(kVoiceDirty + r[S5], r[T5] | kDirtyVolume);
        RUN(1);
        r[S6] += 1;
    LABEL(0x800CCBA4)
        RUN(2);
        r[S5] = (r[S5] + 1) & 0xFF;
        r[V0] = LOAD8U(kVoiceCount);
        RUN(2);
        GOTO_IF(r[S5] < r[V0], 0x800CC8F4);
    LABEL(0x800CCBB8)
        RUN(1);
        r[V0] = r[S6];
        r[RA] = LOAD32(r[SP] + 44);
        r[S6] = LOAD32(r[SP] + 40);
        r[S5] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 48;
        RETURN();
    ROUTINE_END
}
