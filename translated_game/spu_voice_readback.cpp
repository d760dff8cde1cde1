// A voice's state read back for the game: its registers as a `voice_attr` record (volumes
// with their sweep modes, current volumes, pitch and the note it stands for, addresses in
// bytes, the envelope settings), its key state in one number, and the converters between
// SPU pitch values and notes (the pitch-to-note one the readback uses, the other called by
// nothing in the game). Voices are named by the lowest of bits 0-23 of a mask.
#include "runtime/kit/translated_kit.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

namespace {

// A volume register as the record reports it: fixed (bit 15 clear) as it is, a sweep as its
// low 12 bits; either as a 15-bit signed number.
u32 volume_value(u32 reg)
{
    u32 v = (reg & 0x8000) != 0 ? reg & 0x0FFF : reg;
    return v >= 0x4000 ? v - 0x8000 : v;
}

// The sweep's mode code by bits 15-12 (0 for a fixed volume; 0xE and 0xF both 7).
u32 volume_mode(u32 reg)
{
    if ((reg & 0x8000) == 0)
        return 0;
    const u32 top = reg >> 12;
    return top >= 0xE ? 7 : top - 0x7;
}

} // namespace

// The readback: a0 = the record, its mask word set. 32-byte frame: s0 (the record) at +16,
// s1 (the voice) at +20, s2 at +24, ra at +28.
GAME_ROUTINE(kSpuVoiceReadback, 246, label(0x800C1F20), not_taken(0x800C1F30), not_taken(0x800C1F40), label(0x800C1F48),
             0x800C2058, label(0x800C22BC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        r[A1] = LOAD32(r[A0] + kVaMask);
        RUN(2);
        r[S1] = 0;
    LABEL(0x800C1F20)
        RUN(4);
        GOTO_IF(((r[A1] >> r[S1]) & 1) != 0, 0x800C1F48);
    NOT_TAKEN(0x800C1F30)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(static_cast<i32>(r[S1]) < static_cast<i32>(kSpuVoices), 0x800C1F20);
    NOT_TAKEN(0x800C1F40)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0x800C22BC);
    LABEL(0x800C1F48)
        // The volumes and their modes, the current volumes, the pitch.
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(2);
        r[S2] = r[V1] + kSpuVoiceBytes * r[S1];
        r[A2] = LOAD16U(r[S2] + kSpuVoiceVolLeft);
        r[A3] = LOAD16U(r[S2] + kSpuVoiceVolRight);
        RUN(40);
        STORE16(r[S0] + kVaVolLeft, volume_value(r[A2]));
        STORE16(r[S0] + kVaVolRight, volume_value(r[A3]));
        STORE16(r[S0] + kVaModeRight, volume_mode(r[A3]));
        STORE16(r[S0] + kVaModeLeft, volume_mode(r[A2]));
        RUN(3);
        r[A2] = LOAD16U(r[V1] + kSpuCurrentVolumes + 4 * r[S1]);
        r[A3] = LOAD16U(r[V1] + kSpuCurrentVolumes + 4 * r[S1] + 2);
        RUN(1);
        STORE16(r[S0] + kVaCurLeft, r[A2]);
        STORE16(r[S0] + kVaCurRight, r[A3]);
        r[A2] = LOAD16U(r[S2] + kSpuVoicePitchReg);
        RUN(1);
        STORE16(r[S0] + kVaPitch, r[A2]);
        // The note that pitch stands for against the voice's reference note.
        RUN(2);
        r[V0] = LOAD16U(kVoiceNoteTable + 2 * r[S1]);
        RUN(4);
        r[A0] = r[V0] >> 8;
        r[A1] = r[V0] & 0xFF;
        CALL(kSpuPitchToNote, 0x800C2058);
    RESUME(0x800C2058)
        RUN(4);
        STORE16(r[S0] + kVaNote, static_cast<i32>(r[V0]) >= 0 ? r[V0] : 0);
        RUN(2);
        r[V0] = LOAD16U(kVoiceNoteTable + 2 * r[S1]);
        RUN(1);
        STORE16(r[S0] + kVaRefNote, r[V0]);
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(2);
        r[S2] = r[V1] + kSpuVoiceBytes * r[S1];
        r[V0] = LOAD16U(r[S2] + kSpuVoiceEnvLevel);
        RUN(1);
        STORE16(r[S0] + kVaEnvLevel, r[V0]);
        // The addresses in bytes.
        r[A2] = LOAD16U(r[S2] + kSpuVoiceStartReg);
        RUN(1);
        r[V0] = LOAD32(kSpuAddrShift);
        RUN(2);
        STORE32(r[S0] + kVaStart, r[A2] << (r[V0] & 31));
        r[A2] = LOAD16U(r[S2] + kSpuVoiceRepeatReg);
        RUN(2);
        STORE32(r[S0] + kVaRepeat, r[A2] << (r[V0] & 31));
        // The envelope words, field by field.
        r[A2] = LOAD16U(r[S2] + kSpuVoiceEnvLow);
        r[A3] = LOAD16U(r[S2] + kSpuVoiceEnvHigh);
        RUN(114);
        STORE32(r[S0] + kVaAttackMode, (r[A2] & 0x0080) != 0 ? 5 : 1);
        STORE32(r[S0] + kVaSustainMode, (r[A3] & 0x0300) != 0 ? 7 : 1);
        STORE32(r[S0] + kVaReleaseMode, (r[A3] & 0x0020) != 0 ? 7 : 3);
        STORE16(r[S0] + kVaAttackRate, r[A2] >> 8);
        STORE16(r[S0] + kVaDecayRate, (r[A2] & 0x00F0) >> 4);
        STORE16(r[S0] + kVaSustainRate, (r[A3] >> 6) & 0xFCFF);
        STORE16(r[S0] + kVaReleaseRate, r[A3] & 0x001F);
        STORE16(r[S0] + kVaSustainLevel, r[A2] & 0x000F);
        STORE16(r[S0] + kVaEnvLow, r[A2]);
        STORE16(r[S0] + kVaEnvHigh, r[A3]);
    LABEL(0x800C22BC)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// Key status of the lowest voice in a0: 1 keyed on and sounding, 3 keyed on at level 0,
// 2 keyed off and sounding, 0 keyed off at level 0; -1 for no voice.
GAME_ROUTINE(kSpuKeyStatus, 37, label(0x800C22DC), not_taken(0x800C22EC), not_taken(0x800C22FC), label(0x800C2304))
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] = 0;
    LABEL(0x800C22DC)
        RUN(4);
        GOTO_IF(((r[A0] >> r[V1]) & 1) != 0, 0x800C2304);
    NOT_TAKEN(0x800C22EC)
        RUN(4);
        r[V1] += 1;
        GOTO_IF(static_cast<i32>(r[V1]) < static_cast<i32>(kSpuVoices), 0x800C22DC);
    NOT_TAKEN(0x800C22FC)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    LABEL(0x800C2304)
        RUN(1);
        r[A1] = LOAD32(kSpuKeyOnBits);
        RUN(1);
        r[A2] = LOAD32(kSpuBasePointer);
        RUN(2);
        r[A3] = LOAD16U(r[A2] + kSpuVoiceBytes * r[V1] + kSpuVoiceEnvLevel);
        RUN(18);
        if (((r[A1] >> r[V1]) & 1) != 0)
            r[V0] = r[A3] != 0 ? 1 : 3;
        else
            r[V0] = r[A3] != 0 ? 2 : 0;
        RETURN();
    ROUTINE_END
}

// Pitch to note: a0 reference note, a1 reference fine step, a2 pitch (low 16 bits); v0 =
// (note << 8) | fine for notes 0-127, else -1. Divisions signed, truncated toward zero.
GAME_ROUTINE(kSpuPitchToNote, 87, label(0x800C249C), label(0x800C24AC), not_taken(0x800C25C4), label(0x800C25C8),
             not_taken(0x800C25D8), label(0x800C25E0))
{
    ROUTINE_BEGIN
        // k: the highest set bit of the pitch (0 when it is 0).
        RUN(4);
        r[A2] &= 0xFFFF;
        r[T0] = 0;
        r[T1] = r[A2] >> 1;
        GOTO_IF(r[T1] == 0, 0x800C24AC);
    LABEL(0x800C249C)
        RUN(4);
        r[T0] += 1;
        r[T1] >>= 1;
        GOTO_IF(r[T1] != 0, 0x800C249C);
    LABEL(0x800C24AC)
        // r = p - u; semis = r * 12 / u; r2 = r - u * semis / 12; frac = r2 * 1536 / u.
        RUN(45);
        r[T2] = 1u << r[T0];
        r[T3] = r[A2] - r[T2];
        DIV(r[T3] * 12, r[T2]);
        RUN(1);
        r[T4] = MFLO();
        RUN(2);
        DIV(r[T2] * r[T4], 12);
        RUN(1);
        r[T5] = r[T3] - MFLO();
        RUN(2);
        DIV(r[T5] * 1536, r[T2]);
        RUN(1);
        r[T5] = MFLO();
        // The note; the fine step with one carry at most.
        RUN(6);
        r[V0] = r[A0] + 12 * (r[T0] - 12) + r[T4];
        r[T6] = r[A1] + r[T5];
        DIV(r[T6], 128);
        RUN(1);
        r[T7] = r[T6] - 128 * MFLO();
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T6]) < 128, 0x800C25C8);
    NOT_TAKEN(0x800C25C4)
        RUN(1);
        r[V0] += 1;
    LABEL(0x800C25C8)
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0]) < 0 || static_cast<i32>(r[V0]) >= 128, 0x800C25E0);
    NOT_TAKEN(0x800C25D8)
        RUN(2);
        r[V0] = (r[V0] << 8) | r[T7];
        RETURN();
    LABEL(0x800C25E0)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}

// Note to pitch: a0 reference note, a1 reference fine step, a2 note, a3 fine step; v0 = the
// 16-bit SPU pitch from `pitch_step_table` (octave 5), shifted by the octave.
GAME_ROUTINE(kSpuNoteToPitch, 60, label(0x800C23B0), label(0x800C23C0))
{
    ROUTINE_BEGIN
        RUN(5);
        r[T0] = ((r[A1] & 0xFFFF) + (r[A3] & 0xFFFF)) >> 3;
        r[T1] = 0;
        GOTO_IF(static_cast<i32>(r[T0]) < 16, 0x800C23C0);
    LABEL(0x800C23B0)
        RUN(4);
        r[T0] -= 16;
        r[T1] += 1;
        GOTO_IF(static_cast<i32>(r[T0]) >= 16, 0x800C23B0);
    LABEL(0x800C23C0)
        RUN(4);
        if (static_cast<i32>(sext16(r[T0])) < 0)
            r[T0] = 0;
        r[T2] = sext16(r[A2] + 60 - r[A0] + r[T1]);
        DIV(r[T2], 12);
        RUN(1);
        r[T3] = MFLO();
        RUN(5);
        r[T4] = r[T2] - 12 * r[T3];
        r[V0] = LOAD16U(kPitchStepTable + 2 * (16 * r[T4] + r[T0]));
        RUN(38);
        r[T5] = r[T3] - 5;
        if (static_cast<i32>(r[T5]) > 0)
            r[V0] <<= r[T5] & 31;
        else if (static_cast<i32>(r[T5]) < 0)
            r[V0] >>= (0u - r[T5]) & 31;
        r[V0] &= 0xFFFF;
        RETURN();
    ROUTINE_END
}
