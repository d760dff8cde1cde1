// Pitches with a fine offset and the pitch bends of sounding voices. The pitch of a note
// with a fine offset (128ths of a semitone) for the current tone carries into the next
// semitone where the plain note pitch clamps. A bend works out a note and a fine offset from
// the voice's own note, the bend value and its tone's bend ranges and queues the new pitch
// in the voice's shadow for the next flush; the voice's `pitch` field is left as it was, so
// bends do not add up.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/voice_engine_steps.h"
#include "translated_game/sound_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 tone_record(u32 table, u32 block, u32 tone)
{
    return table + kToneAttrBytes * ((kTonesPerProgram * block + tone) & 0xFFFF);
}

// The signed divisions by 63 (a multiply by its reciprocal, the quotient plain division's)
// and by 64 (a shift, negative values rounded toward zero first).
constexpr u32 kBy63s = 0x82082083;
constexpr u32 by63(u32 p)
{
    return static_cast<u32>(static_cast<i32>(p) / 63);
}
constexpr u32 by64(u32 p)
{
    return static_cast<u32>(static_cast<i32>(p) / 64);
}

} // namespace

// a0 note, a1 fine offset (low 16 bits): f = the tone's fine tune + the offset, s = f / 8
// (one carry into the next semitone at 16 or more), n = note + 60 - centre + carry (signed
// 16 bits) in octaves and semitones toward zero, the table entry 16 x semitone + s (no bound)
// shifted by octave - 5; v0 its low 16 bits. A leaf that writes nothing.
GAME_ROUTINE(kNotePitchFine, 63, not_taken(0x800C9FA8), label(0x800C9FB0), not_taken(0x800CA008), label(0x800CA010),
             not_taken(0x800CA018), label(0x800CA020))
{
    ROUTINE_BEGIN
        r[T0] = LOAD32(kCurToneTable);
        r[T1] = LOAD8U(kCurToneBlock);
        r[T2] = LOAD8U(kNpTone);
        RUN(4);
        r[T0] = tone_record(r[T0], r[T1], r[T2]);
        r[T1] = LOAD8U(r[T0] + kTnFine);
        RUN(6);
        r[T1] = (r[T1] + (r[A1] & 0xFFFF)) >> 3;
        r[T3] = 0;
        GOTO_IF(r[T1] < 16, 0x800C9FB0);
    NOT_TAKEN(0x800C9FA8)
        RUN(2);
        r[T3] = 1;
        r[T1] -= 16;
    LABEL(0x800C9FB0)
        r[T2] = LOAD8U(r[T0] + kTnCenter);
        RUN(6);
        r[T2] = sext16(r[A0] + 60 - r[T2] + r[T3]);
        DIV(r[T2], 12);
        r[T4] = MFLO();
        r[T5] = MFHI();
        RUN(6);
        r[T5] = sext16(16 * r[T5] + r[T1]);
        r[V0] = LOAD16U(kPitchTable + 2 * r[T5]);
        RUN(5);
        r[T4] = sext16(r[T4] - 5);
        GOTO_IF(static_cast<i32>(r[T4]) <= 0, 0x800CA010);
    NOT_TAKEN(0x800CA008)
        RUN(2);
        r[V0] <<= (r[T4] & 31);
        GOTO(0x800CA020);
    LABEL(0x800CA010)
        RUN(2);
        GOTO_IF(r[T4] == 0, 0x800CA020);
    NOT_TAKEN(0x800CA018)
        RUN(2);
        r[V0] >>= ((0u - r[T4]) & 31);
    LABEL(0x800CA020)
        RUN(19);
        r[V0] &= 0xFFFF;
        RETURN();
    ROUTINE_END
}

// a0 voice (low 8 bits; 24 or more returns at once), a1 bend (signed 16 bits, -127 to 127
// over the bend ranges): the voice's tone block and tone selected for the fine pitch (left
// selected afterwards), then up: p = bend x `bend_up`, note + p / 127 with fine p mod 127;
// down: p = bend x `bend_down`, q = p / 127, note + q - 1 with fine 127 + q. The voice's state
// is not tested. A 32-byte frame: s0 the voice at +16, s1 at +20, ra at +24. t6 the bend,
// t7 the entry, t8 its note, t9 the tone record.
GAME_ROUTINE(kVoicePitchBendOne, 105, not_taken(0x800CA08C), not_taken(0x800CA0D8), label(0x800CA110), label(0x800CA140),
             0x800CA150, label(0x800CA170))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(4);
        r[S0] = r[A0] & 0xFF;
        GOTO_IF(r[S0] >= kSpuVoices, 0x800CA170);
    NOT_TAKEN(0x800CA08C)
        RUN(3);
        r[T7] = voice_entry(r[S0]);
        r[T0] = LOAD16U(r[T7] + kVeToneBlock);
        STORE8(kCurToneBlock, r[T0]);
        STORE16(kNpVoice, r[S0]);
        r[T0] = LOAD16U(r[T7] + kVeTone);
        STORE8(kNpTone, r[T0]);
        RUN(1);
        r[T6] = sext16(r[A1]);
        r[T9] = LOAD32(kCurToneTable);
        r[T0] = LOAD8U(kCurToneBlock);
        r[T1] = LOAD8U(kNpTone);
        RUN(4);
        r[T9] = tone_record(r[T9], r[T0], r[T1]);
        r[T8] = LOAD16U(r[T7] + kVeNote);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T6]) < 0, 0x800CA110);
    NOT_TAKEN(0x800CA0D8)
        r[T0] = LOAD8U(r[T9] + kTnBendUp);
        MULT(r[T6], r[T0]);
        r[T0] = MFLO();
        DIV127(T1, T0);
        RUN(3);
        r[A0] = r[T8] + r[T1];
        r[A1] = r[T0] - 127 * r[T1];
        RUN(2);
        GOTO(0x800CA140);
    LABEL(0x800CA110)
        r[T0] = LOAD8U(r[T9] + kTnBendDown);
        MULT(r[T6], r[T0]);
        r[T0] = MFLO();
        DIV127(T1, T0);
        RUN(3);
        r[A0] = r[T8] + r[T1] - 1;
        r[A1] = r[T1] + 127;
    LABEL(0x800CA140)
        RUN(4);
        r[A0] &= 0xFFFF;
        r[A1] &= 0xFFFF;
        CALL(kNotePitchFine, 0x800CA150);
    RESUME(0x800CA150)
        PITCH_QUEUE();
    LABEL(0x800CA170)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(37);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 voice, a1 owner, a2 bank, a3 program (low 16 bits, signed; the voice unchecked), the
// bend value (0-127, 64 none) in the caller's argument word at +16: when the voice's owner,
// bank and program (tested in that order) equal them, b = bend - 64 (signed 16 bits) bends
// its note with the tone of the current tone block: up p = b x `bend_up`, note + p / 63 with
// fine 2 x (p mod 63); down p = b x `bend_down`, q = p / 64, note + q - 1 with fine
// 2 x (p - 64 q) + 127; the pitch queued and v0 1. Else v0 0 with nothing written. The
// voice's state is not tested. A 24-byte frame: s0 the voice at +16, ra at +20. t6 the
// bend, t7 the entry, t8 its note.
GAME_ROUTINE(kVoiceMatchBend, 129, not_taken(0x800CB1FC), not_taken(0x800CB20C), not_taken(0x800CB21C), not_taken(0x800CB248),
             label(0x800CB288), not_taken(0x800CB290), label(0x800CB2A0), label(0x800CB2D4), 0x800CB2F4, label(0x800CB31C),
             label(0x800CB320))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        r[T6] = LOAD32(r[SP] + 40);
        RUN(10);
        r[S0] = sext16(r[A0]);
        r[T6] = sext16(r[T6] + 0xFFC0);
        r[T7] = voice_entry(r[S0]);
        r[T0] = LOAD16S(r[T7] + kVeOwner);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A1]), 0x800CB31C);
    NOT_TAKEN(0x800CB1FC)
        r[T0] = LOAD16S(r[T7] + kVeBank);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A2]), 0x800CB31C);
    NOT_TAKEN(0x800CB20C)
        r[T0] = LOAD16S(r[T7] + kVeProgram);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A3]), 0x800CB31C);
    NOT_TAKEN(0x800CB21C)
        r[T9] = LOAD32(kCurToneTable);
        r[T0] = LOAD8U(kCurToneBlock);
        r[T1] = LOAD16U(r[T7] + kVeTone);
        RUN(5);
        r[T9] = tone_record(r[T9], r[T0], r[T1]);
        r[T8] = LOAD16U(r[T7] + kVeNote);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[T6]) <= 0, 0x800CB288);
    NOT_TAKEN(0x800CB248)
        r[T0] = LOAD8U(r[T9] + kTnBendUp);
        MULT(r[T6], r[T0]);
        r[T0] = MFLO();
        MULT(r[T0], kBy63s);
        r[T1] = by63(r[T0]);
        r[T2] = MFHI();
        RUN(11);
        r[A0] = r[T8] + r[T1];
        r[A1] = 2 * (r[T0] - 63 * r[T1]);
        GOTO(0x800CB2D4);
    LABEL(0x800CB288)
        RUN(2);
        GOTO_IF(r[T6] != 0, 0x800CB2A0);
    NOT_TAKEN(0x800CB290)
        RUN(4);
        r[A0] = r[T8];
        r[A1] = 0;
        GOTO(0x800CB2D4);
    LABEL(0x800CB2A0)
        r[T0] = LOAD8U(r[T9] + kTnBendDown);
        MULT(r[T6], r[T0]);
        r[T0] = MFLO();
        RUN(10);
        r[T1] = by64(r[T0]);
        r[A0] = r[T8] + r[T1] - 1;
        r[A1] = 2 * (r[T0] - 64 * r[T1]) + 127;
    LABEL(0x800CB2D4)
        RUN(1);
        STORE16(kNpVoice, r[S0]);
        r[T0] = LOAD16U(voice_entry(r[S0]) + kVeTone);
        STORE8(kNpTone, r[T0]);
        RUN(4);
        r[A0] &= 0xFFFF;
        r[A1] &= 0xFFFF;
        CALL(kNotePitchFine, 0x800CB2F4);
    RESUME(0x800CB2F4)
        PITCH_QUEUE();
        RUN(2);
        r[V0] = 1;
        GOTO(0x800CB320);
    LABEL(0x800CB31C)
        RUN(1);
        r[V0] = 0;
    LABEL(0x800CB320)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(36);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// a0 owner, a1 bank, a2 program, a3 bend value: bank and program selected (a refusal not
// tested: the previous selection's tables serve), the owner stored in the note parameters,
// and every voice below `voice_count` (re-read after each) handed to the bend by match with
// the bend value (low 16 bits) as its fifth argument; v0 the number bent. A 64-byte frame:
// s0-s5 at +32 to +52 (s0 the voice, s1-s4 the arguments, s5 the count), ra at +56.
GAME_ROUTINE(kVoicePitchBend, 60, 0x800CB3F8, label(0x800CB408), not_taken(0x800CB418), 0x800CB438, label(0x800CB448))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 40, r[S2]);
        STORE32(r[SP] + 44, r[S3]);
        STORE32(r[SP] + 48, r[S4]);
        STORE32(r[SP] + 52, r[S5]);
        STORE32(r[SP] + 56, r[RA]);
        RUN(8);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[S3] = r[A2];
        r[S4] = r[A3];
        r[A0] = sext16(r[S2]);
        r[A1] = sext16(r[S3]);
        CALL(kBankProgSelect, 0x800CB3F8);
    RESUME(0x800CB3F8)
        RUN(1);
        STORE16(kNpOwner, r[S1]);
        RUN(2);
        r[S5] = 0;
        r[S0] = 0;
    LABEL(0x800CB408)
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(sext16(r[S0])) < static_cast<i32>(r[V1])), 0x800CB448);
    NOT_TAKEN(0x800CB418)
        RUN(1);
        STORE32(r[SP] + 16, r[S4] & 0xFFFF);
        RUN(6);
        r[A0] = r[S0];
        r[A1] = sext16(r[S1]);
        r[A2] = sext16(r[S2]);
        r[A3] = sext16(r[S3]);
        CALL(kVoiceMatchBend, 0x800CB438);
    RESUME(0x800CB438)
        RUN(4);
        r[S5] += sext16(r[V0]);
        r[S0] += 1;
        GOTO(0x800CB408);
    LABEL(0x800CB448)
        RUN(1);
        r[V0] = r[S5];
        r[RA] = LOAD32(r[SP] + 56);
        r[S5] = LOAD32(r[SP] + 52);
        r[S4] = LOAD32(r[SP] + 48);
        r[S3] = LOAD32(r[SP] + 44);
        r[S2] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(16);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}
