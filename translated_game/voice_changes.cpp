// The library's entry points on one named voice (0-23): its key-off and the reset of every
// managed voice, and the changes of a sounding voice's pitch, envelope words, volumes and
// ramps, with the readers of its SPU volume registers. The changes write the voice's
// register shadow and mark the changed registers in its dirty byte (the last write of each
// routine), for the next voice flush; only the readers reach the SPU. Only the key-off takes
// `sound_busy`. A voice of 24 or more is refused with -1, but by the bend, which leaves its
// voice to the bend by match.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/voice_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kRefused = 0xFFFFFFFF;
constexpr u32 kResetOwner = 255;
constexpr u32 kResetTone = 255;
constexpr u32 kResetAge = 24;

// The scaled volume reader's division: a register value back to 0-127, toward zero.
constexpr u32 by129(u32 x)
{
    return static_cast<u32>(static_cast<i32>(x) / static_cast<i32>(kTrackVolumeScale));
}

} // namespace

// The voice check every routine here but the bend starts with: v0 -1 and out to `refuse`
// when the low 16 bits of a0 are 24 or more (three instructions).
#define VOICE_CHECK(refuse)                                                                                \
    RUN(3);                                                                                                \
    r[V0] = kRefused;                                                                                      \
    GOTO_IF((r[A0] & 0xFFFF) >= kSpuVoices, refuse)

// The voice's dirty byte ORed with `bits` (the entry's voice in `voice`; four instructions).
#define DIRTY_OR(voice, bits)                                                                              \
    RUN(1);                                                                                                \
    r[T9] = LOAD8U(kVoiceDirty + (voice));                                                                 \
    RUN(1);                                                                                                \
    STORE8(kVoiceDirty + (voice), r[T9] | (bits))

// ---- Key-off and reset ----

// a0 voice: -1 at once while `sound_busy` is 1; else it is held while the voice (below 24,
// else -1) gets the key-off bookkeeping through the voice number of the note parameters,
// and v0 0. A leaf.
GAME_ROUTINE(kVoiceKeyOffOne, 70, not_taken(0x800CD52C), not_taken(0x800CD540), label(0x800CD5AC), label(0x800CD5B4))
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(kSoundLock);
        RUN(3);
        r[V0] = kRefused;
        GOTO_IF(r[V1] == 1, 0x800CD5B4);
    NOT_TAKEN(0x800CD52C)
        RUN(1);
        STORE32(kSoundLock, 1);
        RUN(3);
        GOTO_IF((r[A0] & 0xFFFF) >= kSpuVoices, 0x800CD5AC);
    NOT_TAKEN(0x800CD540)
        RUN(1);
        STORE16(kNpVoice, r[A0]);
        r[T1] = LOAD16U(kNpVoice);
        KEY_OFF_BOOKKEEPING();
        STORE32(kSoundLock, 0);
        RUN(2);
        r[V0] = 0;
        GOTO(0x800CD5B4);
    LABEL(0x800CD5AC)
        STORE32(kSoundLock, 0);
        RUN(1);
        r[V0] = kRefused;
    LABEL(0x800CD5B4)
        RUN(32);
        RETURN();
    ROUTINE_END
}

// Every voice below `voice_count` back to idle: its entry's start values (owner 255, tone
// 255, age 24), its SPU registers written directly, its key-off queued; the dirty bytes and
// `sound_busy` untouched. A leaf; t5 the voice.
GAME_ROUTINE(kVoiceResetAll, 119, label(0x800CDB70), label(0x800CDC4C))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        r[T5] = 0;
        GOTO_IF(r[V1] == 0, 0x800CDC4C);
    LABEL(0x800CDB70)
        RUN(4);
        r[T2] = voice_entry(r[T5]);
        STORE16(r[T2] + kVeAge, kResetAge);
        STORE16(r[T2] + kVeSample, kNoiseSample);
        STORE8(r[T2] + kVeState, kVoiceFree);
        STORE16(r[T2] + kVePitch, 0);
        STORE16(r[T2] + kVeEnvLevel, 0);
        STORE16(r[T2] + kVeOwner, kResetOwner);
        STORE16(r[T2] + kVeToneBlock, 0);
        STORE16(r[T2] + kVeProgram, 0);
        STORE16(r[T2] + kVeTone, kResetTone);
        RUN(3);
        r[V1] = LOAD32(kSpuVoiceBase);
        RUN(2);
        r[V1] += kSpuVoiceBytes * r[T5];
        VOICE_REGISTERS_START();
        RUN(1);
        STORE16(kNpVoice, r[T5]);
        r[T1] = LOAD16U(kNpVoice);
        KEY_OFF_BOOKKEEPING();
        RUN(2);
        r[T5] += 1;
        r[V1] = LOAD8U(kVoiceCount);
        RUN(3);
        GOTO_IF(r[T5] < r[V1], 0x800CDB70);
    LABEL(0x800CDC4C)
        RUN(60);
        RETURN();
    ROUTINE_END
}

// ---- Pitch and envelope ----

// a0 voice, a1 bank, a2 program, the bend value (0-127, 64 none) in the caller's word at
// +16: bank and program selected (a refusal not tested), the owner 33, and the bend by
// match for owner 33 on the voice (unchecked); v0 0 when it bent the voice (the low 16 bits
// of its result), else -1. A 40-byte frame: the bend's argument word at +16, s0-s3 at +20
// to +32 (the voice, bank, program and bend value), ra at +36.
GAME_ROUTINE(kVoiceBendDirect, 36, 0x800CD664, 0x800CD68C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 20, r[S0]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 28, r[S2]);
        STORE32(r[SP] + 32, r[S3]);
        STORE32(r[SP] + 36, r[RA]);
        r[S3] = LOAD32(r[SP] + 56);
        RUN(5);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[A0] = sext16(r[S1]);
        r[A1] = sext16(r[S2]);
        CALL(kBankProgSelect, 0x800CD664);
    RESUME(0x800CD664)
        RUN(2);
        STORE16(kNpOwner, kNoTrackOwner);
        RUN(1);
        STORE32(r[SP] + 16, r[S3] & 0xFFFF);
        RUN(5);
        r[A0] = sext16(r[S0]);
        r[A1] = kNoTrackOwner;
        r[A2] = r[S1];
        r[A3] = r[S2];
        CALL(kVoiceMatchBend, 0x800CD68C);
    RESUME(0x800CD68C)
        RUN(3);
        r[V0] = (r[V0] & 0xFFFF) != 0 ? 0 : kRefused;
        r[RA] = LOAD32(r[SP] + 36);
        r[S3] = LOAD32(r[SP] + 32);
        r[S2] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(6);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// The comparisons of the pitch and envelope changes: the voice's bank, program and note
// (signed halfwords) against a1, a2 and a3 (signed 16 bits), in that order; the first that
// differs is -1 at `refuse`. s0 the voice (signed 16 bits), t2 its entry.
#define NOTE_MATCH(program_test, note_test, refuse)                                                        \
    RUN(4);                                                                                                \
    r[S0] = sext16(r[A0]);                                                                                 \
    r[T2] = voice_entry(r[S0]);                                                                            \
    r[T0] = LOAD16S(r[T2] + kVeBank);                                                                      \
    RUN(3);                                                                                                \
    GOTO_IF(r[T0] != sext16(r[A1]), refuse);                                                               \
    NOT_TAKEN(program_test)                                                                                \
    r[T0] = LOAD16S(r[T2] + kVeProgram);                                                                   \
    RUN(3);                                                                                                \
    GOTO_IF(r[T0] != sext16(r[A2]), refuse);                                                               \
    NOT_TAKEN(note_test)                                                                                   \
    r[T0] = LOAD16S(r[T2] + kVeNote);                                                                      \
    RUN(3);                                                                                                \
    GOTO_IF(r[T0] != sext16(r[A3]), refuse)

// a0 voice, a1 bank, a2 program, a3 note, the new note and fine tune in the caller's
// halfwords at +20 and +24: when the voice plays that bank, program and note, its own bank
// and program selected (the result not tested), the owner 33, the voice and its tone in
// the note parameters, the fine pitch of the new note queued; v0 0, else -1 with nothing
// written. The entry's `pitch` is not changed. A 32-byte frame: s0 the voice at +16, s1 and
// s2 the new note and fine at +20 and +24, ra at +28.
GAME_ROUTINE(kVoiceChangePitch, 80, not_taken(0x800CD6E8), not_taken(0x800CD708), not_taken(0x800CD718), not_taken(0x800CD728),
             0x800CD740, 0x800CD768, label(0x800CD78C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(1);
        VOICE_CHECK(0x800CD78C);
    NOT_TAKEN(0x800CD6E8)
        NOTE_MATCH(0x800CD708, 0x800CD718, 0x800CD78C);
    NOT_TAKEN(0x800CD728)
        r[S1] = LOAD16U(r[SP] + 52);
        r[S2] = LOAD16U(r[SP] + 56);
        r[A0] = LOAD16S(r[T2] + kVeBank);
        r[A1] = LOAD16S(r[T2] + kVeProgram);
        RUN(2);
        CALL(kBankProgSelect, 0x800CD740);
    RESUME(0x800CD740)
        RUN(2);
        STORE16(kNpOwner, kNoTrackOwner);
        STORE16(kNpVoice, r[S0]);
        r[T0] = LOAD16U(voice_entry(r[S0]) + kVeTone);
        STORE8(kNpTone, r[T0]);
        RUN(4);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kNotePitchFine, 0x800CD768);
    RESUME(0x800CD768)
        RUN(3);
        STORE16(voice_shadow(r[S0]) + kShPitch, r[V0]);
        DIRTY_OR(r[S0], kDirtyPitch);
        RUN(1);
        r[V0] = 0;
    LABEL(0x800CD78C)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(26);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 voice, a1 bank, a2 program, a3 note, the envelope words in the caller's halfwords at +16
// and +20: when the voice plays that bank, program and note, both words in its shadow with
// both dirty bits (also when one word is unchanged); v0 0, else -1. A leaf; t3 the voice.
GAME_ROUTINE(kVoiceChangeEnvelope, 54, not_taken(0x800CD810), not_taken(0x800CD830), not_taken(0x800CD840), not_taken(0x800CD850),
             label(0x800CD880))
{
    ROUTINE_BEGIN
        VOICE_CHECK(0x800CD880);
    NOT_TAKEN(0x800CD810)
        RUN(4);
        r[T3] = sext16(r[A0]);
        r[T2] = voice_entry(r[T3]);
        r[T0] = LOAD16S(r[T2] + kVeBank);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A1]), 0x800CD880);
    NOT_TAKEN(0x800CD830)
        r[T0] = LOAD16S(r[T2] + kVeProgram);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A2]), 0x800CD880);
    NOT_TAKEN(0x800CD840)
        r[T0] = LOAD16S(r[T2] + kVeNote);
        RUN(3);
        GOTO_IF(r[T0] != sext16(r[A3]), 0x800CD880);
    NOT_TAKEN(0x800CD850)
        r[T0] = LOAD16U(r[SP] + 16);
        r[T1] = LOAD16U(r[SP] + 20);
        RUN(3);
        STORE16(voice_shadow(r[T3]) + kShEnv1, r[T0]);
        STORE16(voice_shadow(r[T3]) + kShEnv2, r[T1]);
        DIRTY_OR(r[T3], kDirtyEnvelope);
        RUN(1);
        r[V0] = 0;
    LABEL(0x800CD880)
        RUN(23);
        RETURN();
    ROUTINE_END
}

// ---- Volumes ----

// a0 voice, a1 and a2 the guest addresses of a halfword each: the voice's SPU volume
// registers (the register pointer read for each) copied there raw (`scale` nothing) or each
// taken signed and divided by 129 toward zero; v0 0. A leaf each.
#define VOLUME_GET(hex, instructions, read, exit, exit_run, scale, scale_run)                              \
    GAME_ROUTINE(hex, instructions, not_taken(read), label(exit))                                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            VOICE_CHECK(exit);                                                                             \
        NOT_TAKEN(read)                                                                                    \
            r[V1] = LOAD32(kSpuVoiceBase);                                                                 \
            RUN(3);                                                                                        \
            r[T0] = r[V1] + kSpuVoiceBytes * sext16(r[A0]);                                                \
            r[T1] = LOAD16S(r[T0] + kShVolLeft);                                                           \
            RUN(scale_run);                                                                                \
            STORE16(r[A1], scale(r[T1]));                                                                  \
            r[V1] = LOAD32(kSpuVoiceBase);                                                                 \
            RUN(2);                                                                                        \
            r[T0] = r[V1] + kSpuVoiceBytes * sext16(r[A0]);                                                \
            r[T1] = LOAD16S(r[T0] + kShVolRight);                                                          \
            RUN(scale_run);                                                                                \
            STORE16(r[A2], scale(r[T1]));                                                                  \
            RUN(1);                                                                                        \
            r[V0] = 0;                                                                                     \
        LABEL(exit)                                                                                        \
            RUN(exit_run);                                                                                 \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

#define RAW(x) (x)
VOLUME_GET(kVoiceVolumeRawGet, 22, 0x800CD8E8, 0x800CD920, 5, RAW, 1)
VOLUME_GET(kVoiceVolumeGet, 35, 0x800CD9AC, 0x800CDA0C, 8, by129, 6)

// a0 voice, a1 left, a2 right: the pair in the shadow, right first, raw or x 129 (16-bit
// products of the arguments taken signed), with its dirty bits; v0 0. A leaf each.
#define VOLUME_SET(hex, instructions, write, exit, exit_run, factor, write_run)                           \
    GAME_ROUTINE(hex, instructions, not_taken(write), label(exit))                                         \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            VOICE_CHECK(exit);                                                                             \
        NOT_TAKEN(write)                                                                                   \
            RUN(write_run);                                                                           \
            r[T3] = sext16(r[A0]);                                                                         \
            r[T0] = voice_shadow(r[T3]);                                                                   \
            STORE16(r[T0] + kShVolRight, sext16(r[A2]) * (factor));                                        \
            STORE16(r[T0] + kShVolLeft, sext16(r[A1]) * (factor));                                         \
            DIRTY_OR(r[T3], kDirtyVolume);                                                                 \
            RUN(1);                                                                                        \
            r[V0] = 0;                                                                                     \
        LABEL(exit)                                                                                        \
            RUN(exit_run);                                                                                 \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

VOLUME_SET(kVoiceVolumeRawSet, 27, 0x800CD940, 0x800CD968, 14, 1, 3)
VOLUME_SET(kVoiceVolumeSet, 35, 0x800CDA38, 0x800CDA74, 17, kTrackVolumeScale, 8)

// ---- Ramps ----

// a0 voice, a1 start, a2 end, a3 steps: the slide set-up with the four sign-extended from
// 16 bits; v0 0 whatever it did, -1 for a voice of 24 or more. A 24-byte frame with ra at
// +16.
#define RAMP(hex, set_up, call, back, exit)                                                                \
    GAME_ROUTINE(hex, 21, not_taken(call), back, label(exit))                                              \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[RA]);                                                                    \
            VOICE_CHECK(exit);                                                                             \
        NOT_TAKEN(call)                                                                                    \
            RUN(10);                                                                                       \
            r[A0] = sext16(r[A0]);                                                                         \
            r[A1] = sext16(r[A1]);                                                                         \
            r[A2] = sext16(r[A2]);                                                                         \
            r[A3] = sext16(r[A3]);                                                                         \
            CALL(set_up, back);                                                                            \
        RESUME(back)                                                                                       \
            RUN(2);                                                                                        \
            r[V0] = 0;                                                                                     \
        LABEL(exit)                                                                                        \
            r[RA] = LOAD32(r[SP] + 16);                                                                    \
            RUN(3);                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

RAMP(kVoiceAutoVolume, kVoiceVolSlideSet, 0x800CDACC, 0x800CDAF4, 0x800CDAFC)
RAMP(kVoiceAutoPan, kVoicePanSlideSet, 0x800CDB20, 0x800CDB48, 0x800CDB50)
