// Notes outside any sequence track (owner 33): the note-on of one named tone on a voice of
// the voice pick's choosing or on a voice the caller names, and the release of a voice that
// still plays a given bank, program, tone and note. They hold `sound_busy` while they work
// and refuse with -1 while it is 1. The note-ons copy the program's and the tone's bytes
// into the note parameters, turn the left and right levels into a volume (the louder side)
// and a pan (below 64 leaning left), record the note in the voice's entry and run the note
// computations: sample start and envelope, then the noise start for a noise tone, else the
// fine pitch and the voice start, whose key-on the next flush sends.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/voice_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kRefused = 0xFFFFFFFF;

} // namespace

// The 56-byte frame of the note-ons: s0-s7 at +16 to +44, fp at +48, ra at +52 (eleven
// instructions with the frame's own). s0 bank, s1 program, s2 tone, s3 note, s4 fine,
// s5 left, s6 right, s7 the voice.
#define NOTE_FRAME_SAVE()                                                                                  \
    RUN(1);                                                                                                \
    r[SP] -= 56;                                                                                           \
    STORE32(r[SP] + 16, r[S0]);                                                                            \
    STORE32(r[SP] + 20, r[S1]);                                                                            \
    STORE32(r[SP] + 24, r[S2]);                                                                            \
    STORE32(r[SP] + 28, r[S3]);                                                                            \
    STORE32(r[SP] + 32, r[S4]);                                                                            \
    STORE32(r[SP] + 36, r[S5]);                                                                            \
    STORE32(r[SP] + 40, r[S6]);                                                                            \
    STORE32(r[SP] + 44, r[S7]);                                                                            \
    STORE32(r[SP] + 48, r[FP]);                                                                            \
    STORE32(r[SP] + 52, r[RA])
#define NOTE_FRAME_RESTORE()                                                                               \
    r[RA] = LOAD32(r[SP] + 52);                                                                            \
    r[FP] = LOAD32(r[SP] + 48);                                                                            \
    r[S7] = LOAD32(r[SP] + 44);                                                                            \
    r[S6] = LOAD32(r[SP] + 40);                                                                            \
    r[S5] = LOAD32(r[SP] + 36);                                                                            \
    r[S4] = LOAD32(r[SP] + 32);                                                                            \
    r[S3] = LOAD32(r[SP] + 28);                                                                            \
    r[S2] = LOAD32(r[SP] + 24);                                                                            \
    r[S1] = LOAD32(r[SP] + 20);                                                                            \
    r[S0] = LOAD32(r[SP] + 16)

// `sound_busy` tested (1: out with -1 at `exit`) and taken (four and two instructions).
#define BUSY_TEST(exit)                                                                                    \
    r[V1] = LOAD32(kSoundLock);                                                                            \
    RUN(3);                                                                                                \
    r[V0] = kRefused;                                                                                      \
    GOTO_IF(r[V1] == 1, exit)
#define BUSY_TAKE()                                                                                        \
    RUN(1);                                                                                                \
    STORE32(kSoundLock, 1)

// The owner 33 and the note, fine and tone bytes in the note parameters, then the test of
// the levels (eight instructions): equal on to `equal`.
#define NOTE_BYTES(equal)                                                                                  \
    RUN(1);                                                                                                \
    STORE16(kNpOwner, kNoTrackOwner);                                                                      \
    STORE8(kNpNote, r[S3]);                                                                                \
    STORE8(kNpFine, r[S4]);                                                                                \
    STORE8(kNpTone, r[S2]);                                                                                \
    RUN(3);                                                                                                \
    GOTO_IF(sext16(r[S6]) == sext16(r[S5]), equal)

// The levels' volume and pan (signed 16 bits each, the divisions the processor's, so a zero
// divisor gives its quotient): left louder (three + eight instructions), right louder (nine),
// equal (three); on to `bytes`.
#define LEVELS_LEFT_TEST(right)                                                                            \
    RUN(3);                                                                                                \
    GOTO_IF(!(static_cast<i32>(sext16(r[S6])) < static_cast<i32>(sext16(r[S5]))), right)
#define LEVELS_LEFT(bytes)                                                                                 \
    RUN(1);                                                                                                \
    DIV(sext16(r[S6]) * 64, sext16(r[S5]));                                                                \
    RUN(1);                                                                                                \
    r[T0] = MFLO();                                                                                        \
    STORE8(kNpPan, r[T0]);                                                                                 \
    STORE8(kNpVolume, r[S5]);                                                                              \
    RUN(2);                                                                                                \
    GOTO(bytes)
#define LEVELS_RIGHT(bytes)                                                                                \
    RUN(1);                                                                                                \
    DIV(sext16(r[S5]) * 64, sext16(r[S6]));                                                                \
    RUN(1);                                                                                                \
    r[T0] = MFLO();                                                                                        \
    RUN(1);                                                                                                \
    STORE8(kNpPan, 127 - r[T0]);                                                                           \
    STORE8(kNpVolume, r[S6]);                                                                              \
    RUN(2);                                                                                                \
    GOTO(bytes)
#define LEVELS_EQUAL()                                                                                     \
    RUN(1);                                                                                                \
    STORE8(kNpPan, kTrCentrePan);                                                                          \
    STORE8(kNpVolume, r[S5])

// The program's bytes (+1, +4, +0) and the tone's (+0, the sample halfword, +2, +3, +4, +5,
// +1, +6, +7) copied into the note parameters; a sample of 0 out to `fail` (36
// instructions). t0 the program record, then the tone record.
#define PROGRAM_AND_TONE_BYTES(fail)                                                                       \
    r[T0] = LOAD32(kCurProgTable);                                                                         \
    RUN(2);                                                                                                \
    r[T0] += kProgramAttrBytes * sext16(r[S1]);                                                                \
    r[T1] = LOAD8U(r[T0] + kPrVolume);                                                                     \
    STORE8(kNpProgVolume, r[T1]);                                                                          \
    r[T1] = LOAD8U(r[T0] + kPrPan);                                                                        \
    STORE8(kNpProgPan, r[T1]);                                                                             \
    r[T1] = LOAD8U(r[T0] + kPrToneCount);                                                                  \
    STORE8(kNpToneCount, r[T1]);                                                                           \
    r[T0] = LOAD32(kCurToneTable);                                                                         \
    r[T1] = LOAD8U(kCurToneBlock);                                                                         \
    r[T2] = LOAD8U(kNpTone);                                                                               \
    RUN(4);                                                                                                \
    r[T0] += kToneAttrBytes * (kTonesPerProgram * r[T1] + r[T2]);                                              \
    r[T1] = LOAD8U(r[T0] + kTnPriority);                                                                   \
    STORE8(kNpPriority, r[T1]);                                                                            \
    r[T3] = LOAD16U(r[T0] + kTnSample);                                                                    \
    STORE16(kNpSample, r[T3]);                                                                             \
    r[T1] = LOAD8U(r[T0] + kTnVolume);                                                                     \
    STORE8(kNpToneVolume, r[T1]);                                                                          \
    r[T1] = LOAD8U(r[T0] + kTnPan);                                                                        \
    STORE8(kNpTonePan, r[T1]);                                                                             \
    r[T1] = LOAD8U(r[T0] + kTnCenter);                                                                     \
    STORE8(kNpCenter, r[T1]);                                                                              \
    r[T1] = LOAD8U(r[T0] + kTnFine);                                                                       \
    STORE8(kNpFineTune, r[T1]);                                                                            \
    r[T1] = LOAD8U(r[T0] + kTnMode);                                                                       \
    STORE8(kNpMode, r[T1]);                                                                                \
    r[T1] = LOAD8U(r[T0] + kTnLow);                                                                        \
    STORE8(kNpNoteLow, r[T1]);                                                                           \
    r[T1] = LOAD8U(r[T0] + kTnHigh);                                                                       \
    STORE8(kNpNoteHigh, r[T1]);                                                                           \
    RUN(2);                                                                                                \
    GOTO_IF(sext16(r[T3]) == 0, fail)

// The note in the entry of voice s7 (stored in the note parameters first): owner 33, bank,
// program, tone block, sample, note, state 1, age 0, tone, in that order; then the call of
// the sample start and envelope (21 instructions).
#define VOICE_ENTRY_FILL(back)                                                                             \
    STORE16(kNpVoice, r[S7]);                                                                              \
    RUN(5);                                                                                                \
    r[T0] = kVoiceTable + kVoiceEntryBytes * r[S7];                                                        \
    STORE16(r[T0] + kVeOwner, kNoTrackOwner);                                                              \
    STORE16(r[T0] + kVeBank, r[S0]);                                                                       \
    STORE16(r[T0] + kVeProgram, r[S1]);                                                                    \
    r[T1] = LOAD8U(kCurToneBlock);                                                                         \
    STORE16(r[T0] + kVeToneBlock, r[T1]);                                                                  \
    r[T1] = LOAD16U(kNpSample);                                                                            \
    STORE16(r[T0] + kVeSample, r[T1]);                                                                     \
    STORE16(r[T0] + kVeNote, r[S3]);                                                                       \
    RUN(1);                                                                                                \
    STORE8(r[T0] + kVeState, kVoiceKeyedOn);                                                               \
    STORE16(r[T0] + kVeAge, 0);                                                                            \
    r[T1] = LOAD8U(kNpTone);                                                                               \
    STORE16(r[T0] + kVeTone, r[T1]);                                                                       \
    RUN(2);                                                                                                \
    CALL(kNoteSampleEnvelope, back)

// The sample read back: 255 (noise) the noise start on the voice, else the fine pitch of the
// note and the voice start with it (a0 1); then `sound_busy` released and v0 the voice
// (`result` of s7). Blocks: the test (four), the noise call (two), back from it (two), the
// pitch call (four), the voice start's call (three), the end (four).
#define NOTE_START_TEST(pitch)                                                                             \
    r[T0] = LOAD16S(kNpSample);                                                                            \
    RUN(3);                                                                                                \
    GOTO_IF(r[T0] != kNoiseSample, pitch)
#define NOTE_NOISE(back)                                                                                   \
    RUN(2);                                                                                                \
    r[A0] = r[S7] & 0xFF;                                                                                  \
    CALL(kNoiseNoteStart, back)
#define NOTE_PITCH(back)                                                                                   \
    RUN(4);                                                                                                \
    r[A0] = r[S3] & 0xFFFF;                                                                                \
    r[A1] = r[S4];                                                                                         \
    CALL(kNotePitchFine, back)
#define NOTE_VOICE_START(back)                                                                             \
    RUN(3);                                                                                                \
    r[A0] = 1;                                                                                             \
    r[A1] = r[V0] & 0xFFFF;                                                                                \
    CALL(kNoteVoiceStart, back)
#define NOTE_DONE(result, exit)                                                                            \
    STORE32(kSoundLock, 0);                                                                                \
    RUN(3);                                                                                                \
    r[V0] = result;                                                                                        \
    GOTO(exit)
// Every refusal after the busy test: `sound_busy` 0 again, v0 -1 (two instructions).
#define NOTE_FAIL()                                                                                        \
    STORE32(kSoundLock, 0);                                                                                \
    RUN(1);                                                                                                \
    r[V0] = kRefused

// a0 bank, a1 program (signed 16 bits), a2 tone (low byte), a3 note, the caller's words at
// +16 fine offset (halfword), +20 left and +24 right level: the tone started on the voice the
// pick gives, with no key-range, tone-count or tone-block test; v0 the voice, or -1 (busy,
// bank or program refused, a tone without sample, no voice).
GAME_ROUTINE(kDirectNoteOn, 233, not_taken(0x800CCC24), 0x800CCC54, not_taken(0x800CCC5C), not_taken(0x800CCC7C),
             not_taken(0x800CCC88), label(0x800CCCA8), label(0x800CCCCC), label(0x800CCCD8), not_taken(0x800CCD68),
             0x800CCD70, not_taken(0x800CCD80), 0x800CCDD4, not_taken(0x800CCDE4), 0x800CCDEC, label(0x800CCDF4),
             0x800CCE04, 0x800CCE10, label(0x800CCE20), label(0x800CCE28))
{
    ROUTINE_BEGIN
        NOTE_FRAME_SAVE();
        BUSY_TEST(0x800CCE28);
    NOT_TAKEN(0x800CCC24)
        BUSY_TAKE();
        r[S4] = LOAD16U(r[SP] + 72);
        r[S5] = LOAD32(r[SP] + 76);
        r[S6] = LOAD32(r[SP] + 80);
        RUN(7);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        r[A0] = sext16(r[S0]);
        r[A1] = sext16(r[S1]);
        CALL(kBankProgSelect, 0x800CCC54);
    RESUME(0x800CCC54)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800CCE20);
    NOT_TAKEN(0x800CCC5C)
        NOTE_BYTES(0x800CCCCC);
    NOT_TAKEN(0x800CCC7C)
        LEVELS_LEFT_TEST(0x800CCCA8);
    NOT_TAKEN(0x800CCC88)
        LEVELS_LEFT(0x800CCCD8);
    LABEL(0x800CCCA8)
        LEVELS_RIGHT(0x800CCCD8);
    LABEL(0x800CCCCC)
        LEVELS_EQUAL();
    LABEL(0x800CCCD8)
        PROGRAM_AND_TONE_BYTES(0x800CCE20);
    NOT_TAKEN(0x800CCD68)
        RUN(2);
        CALL(kNoteVoicePick, 0x800CCD70);
    RESUME(0x800CCD70)
        RUN(1);
        r[S7] = r[V0] & 0xFF;
        r[V1] = LOAD8U(kVoiceCount);
        RUN(2);
        GOTO_IF(r[S7] == r[V1], 0x800CCE20);
    NOT_TAKEN(0x800CCD80)
        VOICE_ENTRY_FILL(0x800CCDD4);
    RESUME(0x800CCDD4)
        NOTE_START_TEST(0x800CCDF4);
    NOT_TAKEN(0x800CCDE4)
        NOTE_NOISE(0x800CCDEC);
    RESUME(0x800CCDEC)
        RUN(2);
        GOTO(0x800CCE10);
    LABEL(0x800CCDF4)
        NOTE_PITCH(0x800CCE04);
    RESUME(0x800CCE04)
        NOTE_VOICE_START(0x800CCE10);
    RESUME(0x800CCE10)
        NOTE_DONE(r[S7], 0x800CCE28);
    LABEL(0x800CCE20)
        NOTE_FAIL();
    LABEL(0x800CCE28)
        NOTE_FRAME_RESTORE();
        RUN(79);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// a0 voice (low 16 bits, below 24), a1 bank, a2 program, a3 tone, the caller's words at +16
// note (halfword), +20 fine (halfword), +24 left and +28 right level: the tone started on
// that voice; v0 the voice sign-extended from 16 bits, or -1 (busy, voice 24 or more, bank
// or program refused, a tone without sample).
GAME_ROUTINE(kVoiceNoteOnOne, 231, not_taken(0x800CD1BC), not_taken(0x800CD1D0), 0x800CD200, not_taken(0x800CD208),
             not_taken(0x800CD228), not_taken(0x800CD234), label(0x800CD254), label(0x800CD278), label(0x800CD284),
             not_taken(0x800CD314), 0x800CD368, not_taken(0x800CD378), 0x800CD380, label(0x800CD388), 0x800CD398,
             0x800CD3A4, label(0x800CD3B4), label(0x800CD3BC))
{
    ROUTINE_BEGIN
        NOTE_FRAME_SAVE();
        BUSY_TEST(0x800CD3BC);
    NOT_TAKEN(0x800CD1BC)
        BUSY_TAKE();
        RUN(3);
        GOTO_IF((r[A0] & 0xFFFF) >= kSpuVoices, 0x800CD3B4);
    NOT_TAKEN(0x800CD1D0)
        r[S3] = LOAD16U(r[SP] + 72);
        r[S4] = LOAD16U(r[SP] + 76);
        r[S5] = LOAD32(r[SP] + 80);
        r[S6] = LOAD32(r[SP] + 84);
        RUN(8);
        r[S7] = r[A0] & 0xFFFF;
        r[S0] = r[A1];
        r[S1] = r[A2];
        r[S2] = r[A3];
        r[A0] = sext16(r[S0]);
        r[A1] = sext16(r[S1]);
        CALL(kBankProgSelect, 0x800CD200);
    RESUME(0x800CD200)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800CD3B4);
    NOT_TAKEN(0x800CD208)
        NOTE_BYTES(0x800CD278);
    NOT_TAKEN(0x800CD228)
        LEVELS_LEFT_TEST(0x800CD254);
    NOT_TAKEN(0x800CD234)
        LEVELS_LEFT(0x800CD284);
    LABEL(0x800CD254)
        LEVELS_RIGHT(0x800CD284);
    LABEL(0x800CD278)
        LEVELS_EQUAL();
    LABEL(0x800CD284)
        PROGRAM_AND_TONE_BYTES(0x800CD3B4);
    NOT_TAKEN(0x800CD314)
        VOICE_ENTRY_FILL(0x800CD368);
    RESUME(0x800CD368)
        NOTE_START_TEST(0x800CD388);
    NOT_TAKEN(0x800CD378)
        NOTE_NOISE(0x800CD380);
    RESUME(0x800CD380)
        RUN(2);
        GOTO(0x800CD3A4);
    LABEL(0x800CD388)
        NOTE_PITCH(0x800CD398);
    RESUME(0x800CD398)
        NOTE_VOICE_START(0x800CD3A4);
    RESUME(0x800CD3A4)
        NOTE_DONE(sext16(r[S7]), 0x800CD3BC);
    LABEL(0x800CD3B4)
        NOTE_FAIL();
    LABEL(0x800CD3BC)
        NOTE_FRAME_RESTORE();
        RUN(78);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// a0 voice (below 24), a1 bank, a2 program, a3 tone, the caller's word at +16 note: when the
// voice's bank, program, tone and note (signed halfwords, in that order; the owner not
// compared) equal them, a noise voice gets state and pitch 0 and both noise-enable
// registers 0 (no key-off, the sample kept), a sample voice the key-off bookkeeping; v0 0,
// else -1 (busy too). A leaf; t5 the entry.
GAME_ROUTINE(kDirectNoteOff, 125, not_taken(0x800CCF9C), not_taken(0x800CCFB0), not_taken(0x800CCFD0), not_taken(0x800CCFE0),
             not_taken(0x800CCFF0), not_taken(0x800CD004), not_taken(0x800CD014), label(0x800CD03C), label(0x800CD09C),
             label(0x800CD0AC), label(0x800CD0B4))
{
    ROUTINE_BEGIN
        BUSY_TEST(0x800CD0B4);
    NOT_TAKEN(0x800CCF9C)
        BUSY_TAKE();
        RUN(3);
        GOTO_IF((r[A0] & 0xFFFF) >= kSpuVoices, 0x800CD0AC);
    NOT_TAKEN(0x800CCFB0)
        RUN(4);
        r[T5] = kVoiceTable + kVoiceEntryBytes * sext16(r[A0]);
        r[T0] = LOAD16S(r[T5] + kVeBank);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A1]), 0x800CD0AC);
    NOT_TAKEN(0x800CCFD0)
        r[T0] = LOAD16S(r[T5] + kVeProgram);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A2]), 0x800CD0AC);
    NOT_TAKEN(0x800CCFE0)
        r[T0] = LOAD16S(r[T5] + kVeTone);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A3]), 0x800CD0AC);
    NOT_TAKEN(0x800CCFF0)
        r[T1] = LOAD32(r[SP] + 16);
        r[T0] = LOAD16S(r[T5] + kVeNote);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[T1]), 0x800CD0AC);
    NOT_TAKEN(0x800CD004)
        r[T0] = LOAD16S(r[T5] + kVeSample);
        RUN(3);
        GOTO_IF(r[T0] != kNoiseSample, 0x800CD03C);
    NOT_TAKEN(0x800CD014)
        RUN(2);
        r[T5] = kVoiceTable + kVoiceEntryBytes * (r[A0] & 0xFF);
        NOISE_VOICE_OFF(T5);
        RUN(2);
        GOTO(0x800CD09C);
    LABEL(0x800CD03C)
        RUN(1);
        STORE16(kNpVoice, r[A0]);
        r[T1] = LOAD16U(kNpVoice);
        KEY_OFF_BOOKKEEPING();
    LABEL(0x800CD09C)
        STORE32(kSoundLock, 0);
        RUN(3);
        r[V0] = 0;
        GOTO(0x800CD0B4);
    LABEL(0x800CD0AC)
        NOTE_FAIL();
    LABEL(0x800CD0B4)
        RUN(51);
        RETURN();
    ROUTINE_END
}
