// The sequence work table and the control of its tracks: the set-up that lays the records
// of every (sequence, track) out in the game's work area and gives them their start values,
// the four workers that play, pause, resume and stop one track (most of what they ask is
// carried out by the sound tick's next pass) with the thin entry points in front of them,
// the tempo-ramp step the tick runs, and the mono switch.
//
// A record is the `seq_table` word of the sequence plus 172 x the track, both numbers taken
// as their low 16 bits sign-extended and checked against nothing: the callers pass tracks of
// open sequences. Every change of `flags` reads the whole word, changes its bit and writes
// it back, through the `seq_table` word read afresh.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/sound_engine_steps.h"

using namespace kit;
using namespace game;

// The record of (a0, a1), both narrowed in place: t0 the `seq_table` word's address, t1 172 x
// the track, v0 the record (nine instructions).
#define TRACK_RECORD()                                                                                     \
    RUN(4);                                                                                                \
    r[A0] = sext16(r[A0]);                                                                                 \
    r[A1] = sext16(r[A1]);                                                                                 \
    r[T0] = kSeqTable + 4 * r[A0];                                                                         \
    r[T1] = kTrackBytes * r[A1];                                                                           \
    r[V0] = LOAD32(r[T0]);                                                                                 \
    RUN(4);                                                                                                \
    r[V0] += r[T1]

// One change of the flags through the `seq_table` word read afresh (its address in t0, 172 x
// the track in t1): v0 the record, v1 the word, `value` what is written back (six
// instructions).
#define FLAGS_CHANGE(value)                                                                                \
    r[V0] = LOAD32(r[T0]);                                                                                 \
    RUN(1);                                                                                                \
    r[V0] += r[T1];                                                                                        \
    r[V1] = LOAD32(r[V0] + kTrFlags);                                                                      \
    RUN(2);                                                                                                \
    STORE32(r[V0] + kTrFlags, value)

// The track key of sequence a0 and track a1: (track << 8) | sequence.
#define TRACK_KEY() ((r[A1] << 8) | r[A0])

// ---- The work table's set-up ----

// a0 area, a1 sequences, a2 tracks (both signed 16-bit): the counts stored, `seq_table`[i]
// = area + 172 x (i x tracks) for i below the sequence count, then every record's flags,
// chain, ramps and spare word cleared and its four volumes set to 127.
GAME_ROUTINE(kSeqTableSetUp, 120, label(0x800C613C), label(0x800C617C), label(0x800C6184), not_taken(0x800C6198),
             label(0x800C61B0), label(0x800C6234), label(0x800C6240))
{
    ROUTINE_BEGIN
        RUN(48);
        r[A1] = sext16(r[A1]);
        r[A2] = sext16(r[A2]);
        STORE16(kSeqCount, r[A1]);
        STORE16(kSeqTrackCount, r[A2]);
        RUN(3);
        r[V0] = 0;
        GOTO_IF(static_cast<i32>(r[A1]) <= 0, 0x800C617C);
    LABEL(0x800C613C)
        MULT(r[V0], r[A2]);
        RUN(1);
        r[T0] = MFLO();
        RUN(8);
        r[T0] = r[A0] + kTrackBytes * r[T0];
        r[T1] = kSeqTable + 4 * r[V0];
        STORE32(r[T1], r[T0]);
        RUN(4);
        r[V0] += 1;
        GOTO_IF(static_cast<i32>(r[V0]) < static_cast<i32>(r[A1]), 0x800C613C);
    LABEL(0x800C617C)
        RUN(2);
        r[V0] = 0;
    LABEL(0x800C6184)
        RUN(1);
        r[T2] = LOAD16S(kSeqCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= static_cast<i32>(r[T2]), 0x800C6240);
    NOT_TAKEN(0x800C6198)
        RUN(2);
        r[V1] = 0;
        r[T2] = LOAD16S(kSeqTrackCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T2]) <= 0, 0x800C6234);
    LABEL(0x800C61B0)
        RUN(3);
        r[T0] = LOAD32(kSeqTable + 4 * r[V0]);
        RUN(6);
        r[T0] += kTrackBytes * r[V1];
        STORE32(r[T0] + kTrFlags, 0);
        RUN(1);
        STORE8(r[T0] + kTrFollowSeq, kTrNoChain);
        STORE8(r[T0] + kTrFollowTrack, 0);
        STORE16(r[T0] + kTrRampAmount, 0);
        STORE16(r[T0] + kTrRampLeft, 0);
        STORE32(r[T0] + kTrRampLength, 0);
        STORE32(r[T0] + kTrRampTicksLeft, 0);
        STORE16(r[T0] + kTrRampRate, 0);
        STORE32(r[T0] + kTrTempoRampTarget, 0);
        STORE32(r[T0] + kTrTempoRampCount, 0);
        STORE32(r[T0] + kTrCleared156, 0);
        STORE16(r[T0] + kTrTempoRampRate, 0);
        RUN(1);
        STORE16(r[T0] + kTrLeft, kTrFullVolume);
        STORE16(r[T0] + kTrRight, kTrFullVolume);
        STORE16(r[T0] + kTrLeftCopy, kTrFullVolume);
        STORE16(r[T0] + kTrRightCopy, kTrFullVolume);
        RUN(1);
        r[V1] += 1;
        r[T2] = LOAD16S(kSeqTrackCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V1]) < static_cast<i32>(r[T2]), 0x800C61B0);
    LABEL(0x800C6234)
        RUN(3);
        r[V0] += 1;
        GOTO(0x800C6184);
    LABEL(0x800C6240)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- Pause ----

// a0 seq, a1 track: the volume pair copied into the saved pair, then SEQ_PLAY and
// SEQ_RESUME_REQ cleared and SEQ_PAUSE_REQ set, each through the table read afresh. 32-byte
// frame: s0 the sequence, s1 the track, ra at +24.
GAME_ROUTINE(kTrackPauseWorker, 54, 0x800C62B0)
{
    ROUTINE_BEGIN
        RUN(8);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        TRACK_RECORD();
        RUN(6);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[A0] = sext16(TRACK_KEY());
        r[A1] = r[V0] + kTrLeftCopy;
        r[A2] = r[V0] + kTrRightCopy;
        CALL(kVoiceTrackVolumeRead, 0x800C62B0);
    RESUME(0x800C62B0)
        RUN(4);
        r[T0] = kSeqTable + 4 * r[S0];
        r[T1] = kTrackBytes * r[S1];
        FLAGS_CHANGE(r[V1] & ~kTrPlaying);
        FLAGS_CHANGE(r[V1] & ~kTrResumeAsked);
        FLAGS_CHANGE(r[V1] | kTrPauseAsked);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

NARROWING_ENTRY(kSeqPause, 10, 0x800C6338, 4, kTrackPauseWorker, r[A0] = sext16(r[A0]); r[A1] = 0)
NARROWING_ENTRY(kTrackPauseEntry, 11, 0x800C6364, 5, kTrackPauseWorker, r[A0] = sext16(r[A0]); r[A1] = sext16(r[A1]))

// ---- Play ----

// a0 seq, a1 track, a2 mode (low byte), a3 count (low 16 bits): SEQ_FINISHED and then
// SEQ_STOP_REQ cleared and the count stored; mode 1 sets SEQ_PLAY, restarts the pass count,
// sets `sounding` and writes the volume pair back through the volume setter (without its
// voices); mode 0 asks for a pause; any other mode stops there. 24-byte frame, ra at +16.
GAME_ROUTINE(kTrackPlayWorker, 64, not_taken(0x800C63F8), not_taken(0x800C6400), label(0x800C6420), 0x800C6464)
{
    ROUTINE_BEGIN
        RUN(7);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[A2] &= 0xFF;
        r[A3] = sext16(r[A3]);
        TRACK_RECORD();
        r[V1] = LOAD32(r[V0] + kTrFlags);
        RUN(2);
        STORE32(r[V0] + kTrFlags, r[V1] & ~kTrEnded);
        FLAGS_CHANGE(r[V1] & ~kTrStopAsked);
        STORE16(r[V0] + kTrPasses, r[A3]);
        RUN(3);
        GOTO_IF(r[A2] == 1, 0x800C6420);
    NOT_TAKEN(0x800C63F8)
        RUN(2);
        GOTO_IF(r[A2] != 0, 0x800C6464);
    NOT_TAKEN(0x800C6400)
        FLAGS_CHANGE(r[V1] | kTrPauseAsked);
        RUN(2);
        GOTO(0x800C6464);
    LABEL(0x800C6420)
        FLAGS_CHANGE(r[V1] | kTrPlaying);
        RUN(3);
        r[T2] = sext16(TRACK_KEY());
        r[A1] = LOAD16U(r[V0] + kTrLeft);
        r[A2] = LOAD16U(r[V0] + kTrRight);
        STORE16(r[V0] + kTrPassesDone, 0);
        RUN(1);
        STORE8(r[V0] + kTrPlayState, 1);
        RUN(3);
        r[A0] = r[T2];
        r[A3] = 0;
        CALL(kVoiceTrackVolume, 0x800C6464);
    RESUME(0x800C6464)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

NARROWING_ENTRY(kSeqPlay, 14, 0x800C649C, 8, kTrackPlayWorker,
                r[A3] = sext16(r[A2]); r[A2] = r[A1] & 0xFF; r[A0] = sext16(r[A0]); r[A1] = 0)
NARROWING_ENTRY(kTrackPlayEntry, 14, 0x800C64D4, 8, kTrackPlayWorker,
                r[A0] = sext16(r[A0]); r[A1] = sext16(r[A1]); r[A2] &= 0xFF; r[A3] = sext16(r[A3]))

// ---- Resume ----

// a0 seq, a1 track: refused (no change) while the track is finished, stopping or locked;
// otherwise the flags read at the start are written back without SEQ_PAUSE_REQ, then
// SEQ_RESUME_REQ and SEQ_PLAY are set through the table read afresh. A leaf.
GAME_ROUTINE(kTrackResumeWorker, 41, not_taken(0x800C653C), not_taken(0x800C6548), label(0x800C6580))
{
    ROUTINE_BEGIN
        RUN(8);
        TRACK_RECORD();
        r[V1] = LOAD32(r[V0] + kTrFlags);
        RUN(4);
        GOTO_IF((r[V1] & (kTrEnded | kTrStopAsked)) != 0, 0x800C6580);
    NOT_TAKEN(0x800C653C)
        RUN(3);
        GOTO_IF((r[V1] & kTrFollowBit) != 0, 0x800C6580);
    NOT_TAKEN(0x800C6548)
        RUN(1);
        STORE32(r[V0] + kTrFlags, r[V1] & ~kTrPauseAsked);
        FLAGS_CHANGE(r[V1] | kTrResumeAsked);
        FLAGS_CHANGE(r[V1] | kTrPlaying);
    LABEL(0x800C6580)
        RUN(2);
        RETURN();
    ROUTINE_END
}

NARROWING_ENTRY(kSeqResume, 10, 0x800C65A0, 4, kTrackResumeWorker, r[A0] = sext16(r[A0]); r[A1] = 0)
NARROWING_ENTRY(kTrackResumeEntry, 11, 0x800C65CC, 5, kTrackResumeWorker, r[A0] = sext16(r[A0]); r[A1] = sext16(r[A1]))

// ---- Stop ----

// a0 seq, a1 track: SEQ_PLAY, SEQ_PAUSE_REQ and SEQ_RESUME_REQ cleared and SEQ_STOP_REQ set,
// the track's voices keyed off at once, and the track rewound: its position, time and event
// state back to the start, every channel's program, pan and volume to n, 64 and 127, the
// saved volume pair to 127. 32-byte frame: s0 the sequence, s1 the track, ra at +24.
GAME_ROUTINE(kTrackStop, 91, 0x800C6688, label(0x800C6704), not_taken(0x800C6724))
{
    ROUTINE_BEGIN
        RUN(6);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        TRACK_RECORD();
        r[V1] = LOAD32(r[V0] + kTrFlags);
        RUN(2);
        STORE32(r[V0] + kTrFlags, r[V1] & ~kTrPlaying);
        FLAGS_CHANGE(r[V1] & ~kTrPauseAsked);
        FLAGS_CHANGE(r[V1] & ~kTrResumeAsked);
        FLAGS_CHANGE(r[V1] | kTrStopAsked);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[A0] = r[S0] | (r[S1] << 8);
        CALL(kVoiceKeyOffOwner, 0x800C6688);
    RESUME(0x800C6688)
        RUN(1);
        r[V0] = LOAD32(kSeqTable + 4 * r[S0]);
        RUN(2);
        r[V0] += kTrackBytes * r[S1];
        r[T2] = LOAD32(r[V0] + kTrWaitOpened);
        r[T3] = LOAD32(r[V0] + kTrTempoOpened);
        r[T4] = LOAD16U(r[V0] + kTrStepOpened);
        r[T5] = LOAD32(r[V0] + kTrStart);
        STORE8(r[V0] + kTrPlayState, 0);
        STORE32(r[V0] + kTrElapsed, 0);
        STORE8(r[V0] + kTrLoopSeen, 0);
        STORE8(r[V0] + kTrFirstLow, 0);
        STORE8(r[V0] + kTrFirstHigh, 0);
        STORE8(r[V0] + kTrFirstCount, 0);
        STORE8(r[V0] + kTrSecondLow, 0);
        STORE8(r[V0] + kTrSecondHigh, 0);
        STORE8(r[V0] + kTrSecondCount, 0);
        STORE8(r[V0] + kTrChannel, 0);
        STORE16(r[V0] + kTrPassesDone, 0);
        STORE8(r[V0] + kTrLoopSeen, 0);
        STORE8(r[V0] + kTrLoopCount, 0);
        STORE8(r[V0] + kTrLoopGiven, 0);
        STORE8(r[V0] + kTrStatus, 0);
        STORE32(r[V0] + kTrWait, r[T2]);
        STORE32(r[V0] + kTrTempo, r[T3]);
        STORE16(r[V0] + kTrStep, r[T4]);
        STORE32(r[V0] + kTrRead, r[T5]);
        STORE32(r[V0] + kTrLoopStart, r[T5]);
        RUN(3);
        r[V1] = 0;
        r[T6] = kTrCentrePan;
        r[T7] = kTrFullVolume;
    LABEL(0x800C6704)
        RUN(1);
        r[T0] = r[V0] + r[V1];
        STORE8(r[T0] + kTrProgram, r[V1]);
        STORE8(r[T0] + kTrPan, r[T6]);
        RUN(1);
        STORE16(r[V0] + kTrVolume + 2 * r[V1], r[T7]);
        RUN(3);
        r[V1] += 1;
        GOTO_IF(r[V1] < kTrChannels, 0x800C6704);
    NOT_TAKEN(0x800C6724)
        RUN(1);
        STORE16(r[V0] + kTrLeftCopy, kTrFullVolume);
        STORE16(r[V0] + kTrRightCopy, kTrFullVolume);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

NARROWING_ENTRY(kSeqStop, 10, 0x800C6760, 4, kTrackStop, r[A0] = sext16(r[A0]); r[A1] = 0)
NARROWING_ENTRY(kTrackStopEntry, 11, 0x800C678C, 5, kTrackStop, r[A0] = sext16(r[A0]); r[A1] = sext16(r[A1]))

// ---- Tempo ramp ----

// a0 seq, a1 track: the ramp counted down by one tick; a slow ramp (rate above 0) moves the
// tempo by one toward the target on the ticks whose count the rate divides (the others end
// at once), a fast one (rate 0 or below) by -rate without passing the target; then the time
// base from the new tempo, truncated and at least 1, and both ramp bits cleared once the
// count is 0 or the target reached. Tempos are unsigned and compare unsigned. A leaf.
GAME_ROUTINE(kTempoRamp, 119, not_taken(0x800C6814), not_taken(0x800C682C), not_taken(0x800C6840), label(0x800C6850),
             not_taken(0x800C685C), label(0x800C686C), not_taken(0x800C6880), not_taken(0x800C6894),
             label(0x800C68A0), not_taken(0x800C68AC), not_taken(0x800C68C0), label(0x800C68C4), not_taken(0x800C691C),
             label(0x800C6924), not_taken(0x800C6930), label(0x800C6940), label(0x800C6970))
{
    ROUTINE_BEGIN
        RUN(14);
        TRACK_RECORD();
        r[A2] = LOAD32(r[V0] + kTrTempoRampCount);
        RUN(1);
        r[A2] -= 1;
        STORE32(r[V0] + kTrTempoRampCount, r[A2]);
        r[T2] = LOAD16S(r[V0] + kTrTempoRampRate);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T2]) <= 0, 0x800C686C);
    NOT_TAKEN(0x800C6814)
        DIVU(r[A2], r[T2]);
        RUN(2);
        r[T3] = MFHI();
        RUN(2);
        GOTO_IF(r[T3] != 0, 0x800C6970);
    NOT_TAKEN(0x800C682C)
        r[A2] = LOAD32(r[V0] + kTrTempo);
        r[A3] = LOAD32(r[V0] + kTrTempoRampTarget);
        RUN(3);
        GOTO_IF(!(r[A3] < r[A2]), 0x800C6850);
    NOT_TAKEN(0x800C6840)
        RUN(1);
        STORE32(r[V0] + kTrTempo, r[A2] - 1);
        RUN(2);
        GOTO(0x800C68C4);
    LABEL(0x800C6850)
        RUN(3);
        GOTO_IF(!(r[A2] < r[A3]), 0x800C68C4);
    NOT_TAKEN(0x800C685C)
        RUN(1);
        STORE32(r[V0] + kTrTempo, r[A2] + 1);
        RUN(2);
        GOTO(0x800C68C4);
    LABEL(0x800C686C)
        r[A2] = LOAD32(r[V0] + kTrTempo);
        r[A3] = LOAD32(r[V0] + kTrTempoRampTarget);
        RUN(3);
        GOTO_IF(!(r[A3] < r[A2]), 0x800C68A0);
    NOT_TAKEN(0x800C6880)
        RUN(1);
        r[T3] = r[A2] + r[T2];
        STORE32(r[V0] + kTrTempo, r[T3]);
        RUN(3);
        GOTO_IF(!(r[T3] < r[A3]), 0x800C68C4);
    NOT_TAKEN(0x800C6894)
        STORE32(r[V0] + kTrTempo, r[A3]);
        RUN(2);
        GOTO(0x800C68C4);
    LABEL(0x800C68A0)
        RUN(3);
        GOTO_IF(!(r[A2] < r[A3]), 0x800C68C4);
    NOT_TAKEN(0x800C68AC)
        RUN(1);
        r[T3] = r[A2] - r[T2];
        STORE32(r[V0] + kTrTempo, r[T3]);
        RUN(3);
        GOTO_IF(!(r[A3] < r[T3]), 0x800C68C4);
    NOT_TAKEN(0x800C68C0)
        STORE32(r[V0] + kTrTempo, r[A3]);
    LABEL(0x800C68C4)
        r[A2] = LOAD16S(r[V0] + kTrResolution);
        r[A3] = LOAD32(r[V0] + kTrTempo);
        MULT(r[A2], r[A3]);
        RUN(1);
        r[T3] = MFLO();
        RUN(3);
        r[T3] *= 10;
        r[T4] = LOAD32(kSoundTickRate);
        RUN(4);
        r[T4] *= 60;
        DIVU(r[T3], r[T4]);
        RUN(2);
        r[T3] = MFLO();
        STORE16(r[V0] + kTrStep, r[T3]);
        RUN(4);
        GOTO_IF(static_cast<i32>(sext16(r[T3])) > 0, 0x800C6924);
    NOT_TAKEN(0x800C691C)
        RUN(1);
        STORE16(r[V0] + kTrStep, 1);
    LABEL(0x800C6924)
        r[T3] = LOAD32(r[V0] + kTrTempoRampCount);
        RUN(2);
        GOTO_IF(r[T3] == 0, 0x800C6940);
    NOT_TAKEN(0x800C6930)
        r[A2] = LOAD32(r[V0] + kTrTempo);
        r[A3] = LOAD32(r[V0] + kTrTempoRampTarget);
        RUN(2);
        GOTO_IF(r[A2] != r[A3], 0x800C6970);
    LABEL(0x800C6940)
        FLAGS_CHANGE(r[V1] & ~kTrTempoRampA);
        FLAGS_CHANGE(r[V1] & ~kTrTempoRampB);
    LABEL(0x800C6970)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- Mono output ----

// `sound_mono_flag` = 1; v0 = 1. A leaf without a frame.
GAME_ROUTINE(kSoundSetMono, 5)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = 1;
        STORE16(kSoundMonoFlag, r[V0]);
        RUN(1);
        RETURN();
    ROUTINE_END
}

// `sound_mono_flag` = 0; v0 as it was.
GAME_ROUTINE(kSoundSetStereo, 4)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE16(kSoundMonoFlag, 0);
        RUN(1);
        RETURN();
    ROUTINE_END
}
