// The voice engine's releases of sounding voices: every voice whose entry records a note's
// owner, bank, program and note (the layered tones one note-on started stop together), the
// same for a note that belongs to no track, and every voice a sequence track owns. A sample
// voice is released by the key-off bookkeeping: its state, pitch and sample cleared, its
// voice bit queued in the key-off masks and every voice now pending key-off withdrawn from
// the key-on masks; the next voice flush sends it. The noise voice is not keyed off: the
// SPU's noise mode is switched off for all voices at once. Neither routine takes
// `sound_busy`.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/sound_engine_steps.h"
#include "translated_game/voice_engine_steps.h"

using namespace kit;
using namespace game;

// a0 owner, a1 bank, a2 program (low 16 bits, signed), a3 note (low 16 bits): every voice
// below `voice_count` (re-read after each) whose note, program, owner and bank, read signed
// and tested in that order, equal them is released, its state not tested (a voice released
// before matches again); v0 the count, noise voice included. A noise voice gets state and
// pitch 0 and both noise-enable registers 0, its sample kept at 255 and no key-off queued.
// An 8-byte frame with nothing stored. t0 the voice (a byte), t9 the count.
GAME_ROUTINE(kVoiceNoteOff, 124, label(0x800CBE6C), not_taken(0x800CBE88), not_taken(0x800CBE94), not_taken(0x800CBEA0),
             not_taken(0x800CBEAC), not_taken(0x800CBEBC), label(0x800CBEDC), label(0x800CBF3C), label(0x800CBF40),
             label(0x800CBF54))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 8;
        r[V1] = LOAD8U(kVoiceCount);
        RUN(8);
        r[A0] = sext16(r[A0]);
        r[A1] = sext16(r[A1]);
        r[A2] = sext16(r[A2]);
        r[A3] &= 0xFFFF;
        r[T9] = 0;
        r[T0] = 0;
        GOTO_IF(r[V1] == 0, 0x800CBF54);
    LABEL(0x800CBE6C)
        RUN(4);
        r[T2] = voice_entry(r[T0]);
        r[V1] = LOAD16S(r[T2] + kVeNote);
        RUN(2);
        GOTO_IF(r[V1] != r[A3], 0x800CBF40);
    NOT_TAKEN(0x800CBE88)
        r[V1] = LOAD16S(r[T2] + kVeProgram);
        RUN(2);
        GOTO_IF(r[V1] != r[A2], 0x800CBF40);
    NOT_TAKEN(0x800CBE94)
        r[V1] = LOAD16S(r[T2] + kVeOwner);
        RUN(2);
        GOTO_IF(r[V1] != r[A0], 0x800CBF40);
    NOT_TAKEN(0x800CBEA0)
        r[V1] = LOAD16S(r[T2] + kVeBank);
        RUN(2);
        GOTO_IF(r[V1] != r[A1], 0x800CBF40);
    NOT_TAKEN(0x800CBEAC)
        r[V1] = LOAD16S(r[T2] + kVeSample);
        RUN(3);
        GOTO_IF(r[V1] != kNoiseSample, 0x800CBEDC);
    NOT_TAKEN(0x800CBEBC)
        NOISE_VOICE_OFF(T2);
        RUN(2);
        GOTO(0x800CBF3C);
    LABEL(0x800CBEDC)
        RUN(1);
        STORE16(kNpVoice, r[T0]);
        r[T1] = LOAD16U(kNpVoice);
        KEY_OFF_BOOKKEEPING();
    LABEL(0x800CBF3C)
        RUN(1);
        r[T9] += 1;
    LABEL(0x800CBF40)
        RUN(1);
        r[T0] = (r[T0] + 1) & 0xFF;
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(r[T0] < r[V1], 0x800CBE6C);
    LABEL(0x800CBF54)
        RUN(56);
        r[V0] = r[T9];
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// a0 bank, a1 program, a2 note: the release by match for owner 33.
NARROWING_ENTRY(kBankNoteOff, 13, 0x800CC144, 7, kVoiceNoteOff,
                (r[A3] = r[A2] & 0xFFFF, r[A2] = sext16(r[A1]), r[A1] = sext16(r[A0]), r[A0] = kNoTrackOwner))

// a0 the track key (signed 16 bits): every voice below `voice_count` (re-read after each)
// whose owner equals it is released through the voice number of the note parameters, which
// ends as the last one's; v0 the loop index at the end, `voice_count` (0 at once when it is
// 0). The owner is kept. t0 the index, t1 the voice.
GAME_ROUTINE(kVoiceKeyOffOwner, 81, not_taken(0x800CC3EC), label(0x800CC3F8), not_taken(0x800CC414), label(0x800CC474),
             label(0x800CC488))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        r[T0] = 0;
        GOTO_IF(r[V1] == 0, 0x800CC488);
    NOT_TAKEN(0x800CC3EC)
        RUN(3);
        r[A0] = sext16(r[A0]);
    LABEL(0x800CC3F8)
        RUN(4);
        r[T2] = voice_entry(r[T0] & 0xFF);
        r[V1] = LOAD16S(r[T2] + kVeOwner);
        RUN(2);
        GOTO_IF(r[V1] != r[A0], 0x800CC474);
    NOT_TAKEN(0x800CC414)
        RUN(1);
        STORE16(kNpVoice, r[T0] & 0xFF);
        r[T1] = LOAD16U(kNpVoice);
        KEY_OFF_BOOKKEEPING();
    LABEL(0x800CC474)
        RUN(1);
        r[T0] += 1;
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF((r[T0] & 0xFF) < r[V1], 0x800CC3F8);
    LABEL(0x800CC488)
        RUN(38);
        r[V0] = r[T0] & 0xFF;
        RETURN();
    ROUTINE_END
}
