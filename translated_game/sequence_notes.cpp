// The note-on of a sequence track's note event: every tone of the program whose key range
// holds the note gets a voice of its own from the voice pick (layered tones), its note
// recorded in the voice's entry with the track key as owner and the note computations run
// (sample start and envelope, then the noise start or the plain note pitch and the voice
// start, whose key-on the next flush sends). A velocity of 0 is the note's release by match.
// The second entry plays a note of no track (owner 33) from a left and a right level.
// Neither takes `sound_busy`: the first runs inside the sound tick.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/voice_engine_steps.h"
#include "translated_game/sound_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kRefused = 0xFFFFFFFF;
// The frame's two lists of matching tones (their sample bytes and tone indices).
constexpr u32 kSampleList = 16, kToneList = 144;

constexpr u32 tone_record(u32 table, u32 block, u32 tone)
{
    return table + kToneAttrBytes * (kTonesPerProgram * block + tone);
}

} // namespace

// One tone byte copied into the note parameters (two instructions).
#define TONE_BYTE(field, to)                                                                               \
    r[T1] = LOAD8U(r[T0] + (field));                                                                       \
    STORE8(to, r[T1])

// a0 owner (the track key; 33 none), a1 bank, a2 program (signed 16 bits), a3 note, the
// caller's halfwords at +16 velocity and +20 pan. v0 -1 when the selection refuses, when the
// program's tone block lies outside the bank or when a matching tone found no voice (an
// assignment: the voices started before it are not in it), 0 when no tone covers the note,
// else the mask of the voices started; for velocity 0 the release's count. The track's
// record is worked out for every owner and used for the channel volume of a track's note
// (the note volume channel volume x velocity / 127, signed, its low byte). A 320-byte frame:
// the lists at +16 and +144, s0-s7 at +280 to +308 (s0-s5 the arguments, s6 the matches,
// s7 the match in hand), fp (the result) at +312, ra at +316; t7 the scan's tone.
GAME_ROUTINE(kVoiceNoteOn, 380, 0x800CB8C4, not_taken(0x800CB8CC), not_taken(0x800CB8E8), label(0x800CB8F4), label(0x800CB92C),
             not_taken(0x800CB96C), not_taken(0x800CB974), 0x800CB994, label(0x800CB99C), label(0x800CB9A4),
             not_taken(0x800CB9B4), not_taken(0x800CB9DC), not_taken(0x800CB9E8), label(0x800CBA04), label(0x800CBA10),
             not_taken(0x800CBA1C), label(0x800CBA24), not_taken(0x800CBA30), 0x800CBAB0, not_taken(0x800CBAC8),
             label(0x800CBAD4), not_taken(0x800CBB14), label(0x800CBB28), 0x800CBB60, not_taken(0x800CBB70), 0x800CBB80,
             label(0x800CBB88), 0x800CBB90, 0x800CBBA0, label(0x800CBBB0), label(0x800CBBBC), label(0x800CBBC4),
             label(0x800CBBC8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 320;
        STORE32(r[SP] + 280, r[S0]);
        STORE32(r[SP] + 284, r[S1]);
        STORE32(r[SP] + 288, r[S2]);
        STORE32(r[SP] + 292, r[S3]);
        STORE32(r[SP] + 296, r[S4]);
        STORE32(r[SP] + 300, r[S5]);
        STORE32(r[SP] + 304, r[S6]);
        STORE32(r[SP] + 308, r[S7]);
        STORE32(r[SP] + 312, r[FP]);
        STORE32(r[SP] + 316, r[RA]);
        r[S4] = LOAD16U(r[SP] + 336);
        r[S5] = LOAD16U(r[SP] + 340);
        RUN(6);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        r[T0] = LOAD32(kSeqTable + 4 * (r[S0] & 0xFF));
        RUN(8);
        r[S6] = r[T0] + kTrackBytes * ((r[S0] >> 8) & 0xFF);
        r[A0] = sext16(r[S1]);
        r[A1] = sext16(r[S2]);
        CALL(kBankProgSelect, 0x800CB8C4);
    RESUME(0x800CB8C4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800CBBC4);
    NOT_TAKEN(0x800CB8CC)
        RUN(1);
        STORE16(kNpOwner, r[S0]);
        STORE8(kNpNote, r[S3]);
        STORE8(kNpFine, 0);
        RUN(3);
        GOTO_IF(sext16(r[S0]) != kNoTrackOwner, 0x800CB8F4);
    NOT_TAKEN(0x800CB8E8)
        STORE8(kNpVolume, r[S4]);
        RUN(2);
        GOTO(0x800CB92C);
    LABEL(0x800CB8F4)
        r[T0] = LOAD8U(r[S6] + kTrChannel);
        RUN(3);
        r[T1] = LOAD16S(r[S6] + kTrVolume + 2 * r[T0]);
        MULT(r[T1], r[S4]);
        r[T1] = MFLO();
        DIV127(T1, T1);
        STORE8(kNpVolume, r[T1]);
    LABEL(0x800CB92C)
        r[T0] = LOAD32(kCurProgTable);
        RUN(2);
        r[T0] += kProgramAttrBytes * sext16(r[S2]);
        STORE8(kNpPan, r[S5]);
        TONE_BYTE(kPrVolume, kNpProgVolume);
        TONE_BYTE(kPrPan, kNpProgPan);
        TONE_BYTE(kPrToneCount, kNpToneCount);
        r[T1] = LOAD8U(kCurToneBlock);
        r[T2] = LOAD32(kCurBankHeader);
        r[T2] = LOAD16U(r[T2] + kBhToneBlocks);
        RUN(3);
        r[V0] = kRefused;
        GOTO_IF(!(r[T1] < r[T2]), 0x800CBBC8);
    NOT_TAKEN(0x800CB96C)
        RUN(2);
        GOTO_IF(r[S4] != 0, 0x800CB99C);
    NOT_TAKEN(0x800CB974)
        RUN(8);
        r[A0] = sext16(r[S0]);
        r[A1] = sext16(r[S1]);
        r[A2] = sext16(r[S2]);
        r[A3] = r[S3] & 0xFFFF;
        CALL(kVoiceNoteOff, 0x800CB994);
    RESUME(0x800CB994)
        RUN(2);
        GOTO(0x800CBBC8);
    // The tone scan: the matching tones in index order, their sample bytes and indices listed.
    LABEL(0x800CB99C)
        RUN(2);
        r[S6] = 0;
        r[T7] = 0;
    LABEL(0x800CB9A4)
        r[T0] = LOAD8U(kNpToneCount);
        RUN(3);
        GOTO_IF(!((r[T7] & 0xFF) < r[T0]), 0x800CBA10);
    NOT_TAKEN(0x800CB9B4)
        r[T0] = LOAD32(kCurToneTable);
        r[T1] = LOAD8U(kCurToneBlock);
        RUN(4);
        r[T0] = tone_record(r[T0], r[T1], r[T7] & 0xFF);
        r[T2] = LOAD8U(r[T0] + kTnLow);
        r[T3] = LOAD8U(kNpNote);
        RUN(2);
        GOTO_IF(r[T3] < r[T2], 0x800CBA04);
    NOT_TAKEN(0x800CB9DC)
        r[T2] = LOAD8U(r[T0] + kTnHigh);
        RUN(2);
        GOTO_IF(r[T2] < r[T3], 0x800CBA04);
    NOT_TAKEN(0x800CB9E8)
        r[T2] = LOAD16U(r[T0] + kTnSample);
        RUN(2);
        STORE8(r[SP] + kSampleList + r[S6], r[T2]);
        RUN(1);
        STORE8(r[SP] + kToneList + r[S6], r[T7]);
        RUN(1);
        r[S6] = (r[S6] + 1) & 0xFF;
    LABEL(0x800CBA04)
        RUN(3);
        r[T7] += 1;
        GOTO(0x800CB9A4);
    LABEL(0x800CBA10)
        RUN(3);
        r[V0] = 0;
        GOTO_IF(r[S6] == 0, 0x800CBBC8);
    // A voice for each match.
    NOT_TAKEN(0x800CBA1C)
        RUN(2);
        r[FP] = 0;
        r[S7] = 0;
    LABEL(0x800CBA24)
        RUN(3);
        GOTO_IF(!((r[S7] & 0xFF) < r[S6]), 0x800CBBBC);
    NOT_TAKEN(0x800CBA30)
        RUN(2);
        r[T2] = r[SP] + (r[S7] & 0xFF);
        r[T1] = LOAD8U(r[T2] + kSampleList);
        STORE16(kNpSample, r[T1]);
        r[T1] = LOAD8U(r[T2] + kToneList);
        STORE8(kNpTone, r[T1]);
        r[T0] = LOAD32(kCurToneTable);
        r[T1] = LOAD8U(kCurToneBlock);
        r[T2] = LOAD8U(kNpTone);
        RUN(4);
        r[T0] = tone_record(r[T0], r[T1], r[T2]);
        TONE_BYTE(kTnPriority, kNpPriority);
        TONE_BYTE(kTnVolume, kNpToneVolume);
        TONE_BYTE(kTnPan, kNpTonePan);
        TONE_BYTE(kTnCenter, kNpCenter);
        TONE_BYTE(kTnFine, kNpFineTune);
        TONE_BYTE(kTnMode, kNpMode);
        TONE_BYTE(kTnLow, kNpNoteLow);
        TONE_BYTE(kTnHigh, kNpNoteHigh);
        RUN(3);
        r[A0] = 0;
        CALL(kNoteVoicePick, 0x800CBAB0);
    RESUME(0x800CBAB0)
        RUN(1);
        r[V0] &= 0xFF;
        STORE16(kNpVoice, r[V0]);
        r[T0] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) < static_cast<i32>(r[T0]), 0x800CBAD4);
    NOT_TAKEN(0x800CBAC8)
        RUN(3);
        r[FP] = kRefused;
        GOTO(0x800CBBB0);
    LABEL(0x800CBAD4)
        r[T0] = LOAD16S(kNpVoice);
        RUN(4);
        r[T0] = voice_entry(r[T0]);
        STORE8(r[T0] + kVeState, kVoiceKeyedOn);
        STORE16(r[T0] + kVeAge, 0);
        STORE16(r[T0] + kVeOwner, r[S0]);
        r[T1] = LOAD8U(kCurBank);
        STORE16(r[T0] + kVeBank, r[T1]);
        r[T1] = LOAD8U(kCurToneBlock);
        STORE16(r[T0] + kVeToneBlock, r[T1]);
        STORE16(r[T0] + kVeProgram, r[S2]);
        RUN(3);
        GOTO_IF(sext16(r[S0]) == kNoTrackOwner, 0x800CBB28);
    NOT_TAKEN(0x800CBB14)
        r[T0] = LOAD16S(kNpVoice);
        RUN(3);
        STORE16(voice_entry(r[T0]) + kVeVelocity, r[S4]);
    LABEL(0x800CBB28)
        r[T0] = LOAD16S(kNpVoice);
        RUN(3);
        r[T0] = voice_entry(r[T0]);
        STORE8(r[T0] + kVePan, r[S5]);
        r[T1] = LOAD8U(kNpTone);
        STORE16(r[T0] + kVeTone, r[T1]);
        STORE16(r[T0] + kVeNote, r[S3]);
        r[T1] = LOAD8U(kNpPriority);
        STORE16(r[T0] + kVePriority, r[T1]);
        r[T1] = LOAD16U(kNpSample);
        STORE16(r[T0] + kVeSample, r[T1]);
        RUN(2);
        CALL(kNoteSampleEnvelope, 0x800CBB60);
    RESUME(0x800CBB60)
        r[T0] = LOAD16S(kNpSample);
        RUN(3);
        GOTO_IF(r[T0] != kNoiseSample, 0x800CBB88);
    NOT_TAKEN(0x800CBB70)
        r[A0] = LOAD16U(kNpVoice);
        RUN(3);
        r[A0] &= 0xFF;
        CALL(kNoiseNoteStart, 0x800CBB80);
    RESUME(0x800CBB80)
        RUN(2);
        GOTO(0x800CBBA0);
    LABEL(0x800CBB88)
        RUN(2);
        CALL(kNotePitch, 0x800CBB90);
    RESUME(0x800CBB90)
        RUN(4);
        r[A0] = r[S6] & 0xFF;
        r[A1] = r[V0] & 0xFFFF;
        CALL(kNoteVoiceStart, 0x800CBBA0);
    RESUME(0x800CBBA0)
        r[T0] = LOAD16S(kNpVoice);
        RUN(3);
        r[FP] |= 1u << (r[T0] & 31);
    LABEL(0x800CBBB0)
        RUN(3);
        r[S7] += 1;
        GOTO(0x800CBA24);
    LABEL(0x800CBBBC)
        RUN(2);
        r[V0] = r[FP];
        GOTO(0x800CBBC8);
    LABEL(0x800CBBC4)
        RUN(1);
        r[V0] = kRefused;
    LABEL(0x800CBBC8)
        r[RA] = LOAD32(r[SP] + 316);
        r[FP] = LOAD32(r[SP] + 312);
        r[S7] = LOAD32(r[SP] + 308);
        r[S6] = LOAD32(r[SP] + 304);
        r[S5] = LOAD32(r[SP] + 300);
        r[S4] = LOAD32(r[SP] + 296);
        r[S3] = LOAD32(r[SP] + 292);
        r[S2] = LOAD32(r[SP] + 288);
        r[S1] = LOAD32(r[SP] + 284);
        r[S0] = LOAD32(r[SP] + 280);
        RUN(149);
        r[SP] += 320;
        RETURN();
    ROUTINE_END
}

// a0 bank, a1 program, a2 note, the caller's halfwords at +16 left and +20 right level: the
// louder side the volume, the pan 64 for equal levels, (R x 64) / L leaning left, 127 -
// (L x 64) / R leaning right; then the note-on for owner 33, its v0 returned. A 32-byte
// frame with the note-on's argument words at +16 and +20 and ra at +24. t4 the volume, t5
// the pan.
GAME_ROUTINE(kBankNoteOn, 59, not_taken(0x800CC04C), not_taken(0x800CC058), label(0x800CC074), label(0x800CC094),
             label(0x800CC09C), 0x800CC0C8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        r[T0] = LOAD16U(r[SP] + 48);
        r[T1] = LOAD16U(r[SP] + 52);
        RUN(2);
        GOTO_IF(r[T0] == r[T1], 0x800CC094);
    NOT_TAKEN(0x800CC04C)
        RUN(3);
        GOTO_IF(!(r[T1] < r[T0]), 0x800CC074);
    NOT_TAKEN(0x800CC058)
        RUN(1);
        DIV(r[T1] * 64, r[T0]);
        RUN(1);
        r[T5] = MFLO();
        RUN(3);
        r[T4] = r[T0];
        GOTO(0x800CC09C);
    LABEL(0x800CC074)
        RUN(1);
        DIV(r[T0] * 64, r[T1]);
        RUN(1);
        r[T5] = MFLO();
        RUN(4);
        r[T5] = 127 - r[T5];
        r[T4] = r[T1];
        GOTO(0x800CC09C);
    LABEL(0x800CC094)
        RUN(2);
        r[T4] = r[T0];
        r[T5] = kTrCentrePan;
    LABEL(0x800CC09C)
        RUN(2);
        STORE32(r[SP] + 16, r[T4] & 0xFFFF);
        STORE32(r[SP] + 20, r[T5] & 0xFFFF);
        RUN(7);
        r[A3] = r[A2] & 0xFFFF;
        r[A2] = sext16(r[A1]);
        r[A1] = sext16(r[A0]);
        r[A0] = kNoTrackOwner;
        CALL(kVoiceNoteOn, 0x800CC0C8);
    RESUME(0x800CC0C8)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(21);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
