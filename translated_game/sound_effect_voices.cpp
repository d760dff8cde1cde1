// The sound effects: each effect's four-byte definition names its voice, its priority and the
// program and tone of its bank. An effect takes its voice unless the voice still sounds one of
// higher priority (the key status asked only then); the voice tables keep the priority and the
// owner of the effect started last. Effects 81 and up belong to the bank loaded with the music
// piece their definition names and start only while that bank is in and not being replaced.
// The stops key voices off by owner or all eight effect voices at once; the release before a
// music bank is closed keys off the voices of effects 80 and up through the voice engine,
// again while its busy word turns it away.
//
// A definition's voice field holds 0-31 but the voice tables have 24 entries: an effect whose
// voice is 24 or more would store its priority and owner past them, so it is refused before
// anything is read or written.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// sfx_stop_all: voices 16-23 keyed off at once, their priorities cleared; the owners stay.
GAME_ROUTINE(kSfxStopAll, 19, kSfxStopAllAfterKeyOff, label(0x800FCE08), not_taken(0x800FCE20))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(4);
        r[A0] = 0;
        r[A1] = kSfxVoicesMask;
        CALL(kSpuKeyWrite, kSfxStopAllAfterKeyOff);
    RESUME(kSfxStopAllAfterKeyOff)
        RUN(3);
        r[V1] = kSfxFirstVoice;
    LABEL(0x800FCE08)
        RUN(1);
        STORE8(kSfxVoicePrio + r[V1], 0);
        RUN(4);
        r[V1] += 1;
        GOTO_IF(r[V1] <= kSfxLastVoice, 0x800FCE08);
    NOT_TAKEN(0x800FCE20)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// sfx_stop(a0 effect): its definition's voice keyed off when the voice's owner is this effect.
GAME_ROUTINE(kSfxStop, 33, not_taken(0x800FCE48), label(0x800FCE5C), label(0x800FCE68), not_taken(0x800FCE90),
             kSfxStopAfterKeyOff)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(4);
        r[A0] &= 0xFFFF;
        GOTO_IF(r[A0] >= kSfxGeneralIds, 0x800FCE5C);
    NOT_TAKEN(0x800FCE48)
        RUN(2);
        r[V0] = LOAD8U(kSfxDefs + kSfxDefBytes * r[A0] + kSfxDefVoice);
        RUN(2);
        GOTO(0x800FCE68);
    LABEL(0x800FCE5C)
        RUN(2);
        r[V0] = LOAD8U(kSfxMusicDefs + kSfxDefBytes * r[A0] + kSfxDefVoice);
    LABEL(0x800FCE68)
        RUN(5);
        r[V0] &= kSfxVoiceMask;
        r[V1] = LOAD16U(kSfxVoiceOwner + 2 * r[V0]);
        RUN(4);
        GOTO_IF(r[V1] != r[A0], kSfxStopAfterKeyOff);
    NOT_TAKEN(0x800FCE90)
        RUN(3);
        r[A1] = 1u << (r[V0] & 31);
        r[A0] = 0;
        CALL(kSpuKeyWrite, kSfxStopAfterKeyOff);
    RESUME(kSfxStopAfterKeyOff)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(5);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// sfx_voice_alloc(a0 effect, a1 pan). s0 the effect, s1 the pan, s2 the definition, s3 the
// bank number, t8 the header; then t0 voice, t1 priority, t2 program, t3 tone, t4 the
// definition's program byte, t5 the tone record.
GAME_ROUTINE(kSfxVoiceAlloc, 147, not_taken(0x800FCEE0), label(0x800FCF08), not_taken(0x800FCF30), not_taken(0x800FCF40),
             label(0x800FCF50), not_taken(0x800FCF8C), not_taken(0x800FCFA4), kSfxAllocAfterStatus, label(0x800FCFBC), not_taken(0x800FCFE4),
             label(0x800FCFEC), kSfxAllocAfterStart)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 40, r[S2]);
        STORE32(r[SP] + 44, r[S3]);
        STORE32(r[SP] + 48, r[RA]);
        RUN(5);
        r[S0] = r[A0] & 0xFFFF;
        r[S1] = r[A1] & 0xFF;
        GOTO_IF(r[S0] >= kSfxGeneralIds, 0x800FCF08);
    // A general effect: its definition in `sfx_defs`, the general bank.
    NOT_TAKEN(0x800FCEE0)
        RUN(4);
        r[S2] = kSfxDefs + kSfxDefBytes * r[S0];
        RUN(1);
        r[S3] = LOAD8U(kSfxBank);
        RUN(4);
        r[T8] = kSfxBankHeader;
        GOTO(0x800FCF50);
    // A music-bank effect: dropped unless its piece's bank is the one in and no load runs.
    LABEL(0x800FCF08)
        RUN(4);
        r[S2] = kSfxMusicDefs + kSfxDefBytes * r[S0];
        r[V0] = LOAD8U(r[S2] + kSfxDefTag);
        RUN(2);
        r[V0] &= kSfxTagMask;
        r[V1] = LOAD8U(kBgmTag);
        RUN(2);
        GOTO_IF(r[V0] != r[V1], kSfxAllocAfterStart);
    NOT_TAKEN(0x800FCF30)
        RUN(1);
        r[V0] = LOAD8U(kBgmLoading);
        RUN(2);
        GOTO_IF(r[V0] != 0, kSfxAllocAfterStart);
    NOT_TAKEN(0x800FCF40)
        RUN(1);
        r[S3] = LOAD8U(kBgmBank);
        RUN(2);
        r[T8] = kBgmBankHeader;
    // The definition's fields and the tone record; a voice past the tables refused.
    LABEL(0x800FCF50)
        r[T0] = LOAD8U(r[S2] + kSfxDefVoice);
        RUN(1);
        r[T0] &= kSfxVoiceMask;
        r[T1] = LOAD8U(r[S2] + kSfxDefPriority);
        RUN(1);
        r[T3] = r[T1] >> 4;
        r[T1] &= kSfxPriorityMask;
        r[T4] = LOAD8U(r[S2] + kSfxDefProgram);
        RUN(7);
        r[T2] = r[T4] & kSfxProgramMask;
        r[T5] = r[T8] + kToneRecords + kToneProgramBytes * r[T2] + kToneBytes * r[T3];
        RUN(3);
        GOTO_IF(r[T0] >= kSfxVoiceCount, kSfxAllocAfterStart);
    NOT_TAKEN(0x800FCF8C)
        // A lower priority than the voice's asks whether the voice still sounds.
        RUN(2);
        r[V0] = LOAD8U(kSfxVoicePrio + r[T0]);
        RUN(3);
        GOTO_IF(!(r[T1] < r[V0]), 0x800FCFBC);
    NOT_TAKEN(0x800FCFA4)
        RUN(4);
        r[A0] = 1u << r[T0];
        CALL(kSpuKeyStatus, kSfxAllocAfterStatus);
    RESUME(kSfxAllocAfterStatus)
        RUN(2);
        GOTO_IF(r[V0] != 0, kSfxAllocAfterStart);
    // The voice taken: its priority and owner, whatever the start does.
    LABEL(0x800FCFBC)
        RUN(2);
        STORE8(kSfxVoicePrio + r[T0], r[T1]);
        RUN(3);
        STORE16(kSfxVoiceOwner + 2 * r[T0], r[S0]);
        RUN(3);
        GOTO_IF((r[T4] & kSfxPanFromTone) == 0, 0x800FCFEC);
    NOT_TAKEN(0x800FCFE4)
        r[S1] = LOAD8U(r[T5] + kTonePan);
        RUN(1);
        r[S1] >>= 2;
    // Each side's volume: the tone's volume by the pan's gain and by the other side's.
    LABEL(0x800FCFEC)
        RUN(1);
        r[S1] &= 0xFF;
        r[V0] = LOAD8U(r[T5] + kToneVolume);
        RUN(3);
        r[V1] = LOAD16S(kSfxPanTable + 2 * r[S1]);
        MULT(r[V0], r[V1]);
        r[T6] = MFLO();
        RUN(5);
        r[T6] = static_cast<u32>(static_cast<i32>(r[T6]) >> 8);
        r[V1] = LOAD16S(kSfxPanTable + 2 * (31 - r[S1]));
        MULT(r[V0], r[V1]);
        r[T7] = MFLO();
        RUN(1);
        r[T7] = static_cast<u32>(static_cast<i32>(r[T7]) >> 8);
        // The tone's note and fine pitch, both volumes in the argument words.
        r[V0] = LOAD8U(r[T5] + kToneNote);
        STORE32(r[SP] + 16, r[V0]);
        r[V0] = LOAD8U(r[T5] + kToneFine);
        STORE32(r[SP] + 20, r[V0]);
        STORE32(r[SP] + 24, r[T6]);
        STORE32(r[SP] + 28, r[T7]);
        RUN(38);
        r[A0] = sext16(r[T0]);
        r[A1] = r[S3] & 0xFF;
        r[A2] = sext16(r[T2]);
        r[A3] = sext16(r[T3]);
        CALL(kVoiceNoteOnOne, kSfxAllocAfterStart);
    RESUME(kSfxAllocAfterStart)
        r[RA] = LOAD32(r[SP] + 48);
        r[S3] = LOAD32(r[SP] + 44);
        r[S2] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(3);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// sfx_play(a0 effect): the effect at the centre pan.
GAME_ROUTINE(kSfxPlay, 9, kSfxPlayAfterAlloc)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(3);
        r[A0] &= 0xFFFF;
        r[A1] = kSfxCentrePan;
        CALL(kSfxVoiceAlloc, kSfxPlayAfterAlloc);
    RESUME(kSfxPlayAfterAlloc)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// sfx_stop_music_bank: voices 16-23 owned by effect 80 or more get priority 0 and are keyed
// off through the voice engine, the key-off repeated while it answers busy. s0 the voice.
GAME_ROUTINE(kSfxStopMusicBank, 33, label(0x800FD254), not_taken(0x800FD274), label(0x800FD280), kSfxReleaseAfterKeyOff,
             label(0x800FD298), not_taken(0x800FD2A8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(1);
        r[S0] = kSfxFirstVoice;
    LABEL(0x800FD254)
        RUN(3);
        r[V0] = LOAD16U(kSfxVoiceOwner + 2 * r[S0]);
        RUN(4);
        GOTO_IF(r[V0] < kSfxMusicOwners, 0x800FD298);
    NOT_TAKEN(0x800FD274)
        RUN(2);
        STORE8(kSfxVoicePrio + r[S0], 0);
    LABEL(0x800FD280)
        RUN(3);
        r[A0] = r[S0];
        CALL(kVoiceKeyOffOne, kSfxReleaseAfterKeyOff);
    RESUME(kSfxReleaseAfterKeyOff)
        RUN(3);
        GOTO_IF((r[V0] & 0xFFFF) != 0, 0x800FD280);
    LABEL(0x800FD298)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(r[S0] <= kSfxLastVoice, 0x800FD254);
    NOT_TAKEN(0x800FD2A8)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
