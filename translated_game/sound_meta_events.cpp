// The sequencer's delta-time reader (a variable-length number, 7 bits a byte, the wait ten
// times it, added to the elapsed time), the pitch-bend event (its second data byte to the
// voice engine), the meta events (tempo: beats a minute and the tick step; end of track:
// a pass counted, the track rewound or, after its last pass, stopped, with a follow-on
// track started where the record names one; any other type ignored), and the follow-on
// start. The delta-time reader reads as many bytes as carry bit 7.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/sound_layer_idioms.h"

using namespace kit;
using namespace game;

// The wait before the next event of (a0, a1), read at the track's read position; v0 = 10 x
// the delta time (0, with the elapsed time unchanged, when its first byte is 0).
GAME_ROUTINE(kDeltaTime, 46, not_taken(0x800C4D3C), not_taken(0x800C4D48), label(0x800C4D4C), label(0x800C4D78),
             label(0x800C4DA0))
{
    ROUTINE_BEGIN
        TRACK_RECORD(A2);
        r[A3] = LOAD32(r[A2] + kTrRead);
        RUN(1);
        r[V1] = LOAD8U(r[A3]);
        RUN(1);
        STORE32(r[A2] + kTrRead, r[A3] + 1);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x800C4DA0);
    NOT_TAKEN(0x800C4D3C)
        RUN(3);
        r[T0] = r[V1];
        GOTO_IF((r[V1] & 0x80) == 0, 0x800C4D78);
    NOT_TAKEN(0x800C4D48)
        RUN(1);
        r[T0] = r[V1] & 0x7F;
    LABEL(0x800C4D4C)
        r[A3] = LOAD32(r[A2] + kTrRead);
        RUN(1);
        r[V1] = LOAD8U(r[A3]);
        RUN(1);
        STORE32(r[A2] + kTrRead, r[A3] + 1);
        RUN(4);
        r[T0] = (r[T0] << 7) + (r[V1] & 0x7F);
        RUN(2);
        GOTO_IF((r[V1] & 0x80) != 0, 0x800C4D4C);
    LABEL(0x800C4D78)
        RUN(5);
        r[V0] = ((r[T0] << 2) + r[T0]) << 1;
        r[T1] = LOAD32(r[A2] + kTrElapsed);
        RUN(1);
        STORE32(r[A2] + kTrElapsed, r[T1] + r[V0]);
        RUN(2);
        RETURN();
    LABEL(0x800C4DA0)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// Pitch bend of (a0, a1): the byte at the read position (the event's second data byte) to
// the voice engine with the owner, bank and the channel's program, then the next wait.
// 32-byte frame: s0 (the record), s1 (seq), s2 (track) at +16..+24, ra at +28.
GAME_ROUTINE(kPitchBend, 43, 0x800C496C, 0x800C497C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        TRACK_RECORD(S0);
        RUN(1);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[A3] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        RUN(2);
        r[A0] = (r[S2] << 8) | r[S1];
        r[A1] = LOAD16S(r[S0] + kTrBank);
        r[V0] = LOAD8U(r[S0] + kTrChannel);
        RUN(1);
        r[A2] = LOAD8U(r[S0] + kTrProgram + r[V0]);
        RUN(2);
        CALL(kVoicePitchBend, 0x800C496C);
    RESUME(0x800C496C)
        RUN(4);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kDeltaTime, 0x800C497C);
    RESUME(0x800C497C)
        STORE32(r[S0] + kTrWait, r[V0]);
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// A meta event of (a0, a1), a2 its type (the low byte). 32-byte frame: s0 (the record), s1
// (seq), s2 (track) at +16..+24, ra at +28; t8 the `seq_table` word's address and t9 the
// track's offset for the flag changes.
GAME_ROUTINE(kMetaEvent, 213, not_taken(0x800C49F4), not_taken(0x800C4A00), label(0x800C4A08), not_taken(0x800C4A9C),
             label(0x800C4AC8), label(0x800C4B20), 0x800C4B30, label(0x800C4B3C), not_taken(0x800C4B5C),
             label(0x800C4B78), not_taken(0x800C4B88), label(0x800C4BA8), not_taken(0x800C4CA0), 0x800C4CB0,
             0x800C4CBC, 0x800C4CCC, label(0x800C4CD8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        TRACK_RECORD(S0);
        RUN(5);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[A2] &= 0xFF;
        GOTO_IF(r[A2] == kMetaTempo, 0x800C4A08);
    NOT_TAKEN(0x800C49F4)
        RUN(3);
        GOTO_IF(r[A2] == kMetaEnd, 0x800C4B3C);
    NOT_TAKEN(0x800C4A00)
        RUN(2);
        GOTO(0x800C4CD8);
    LABEL(0x800C4A08)
        // Three bytes of microseconds a beat, no length before them.
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[A0] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[A1] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[A2] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        RUN(6);
        r[A0] = (r[A0] << 16) | (r[A1] << 8) | r[A2];
        r[V0] = kMicrosecondsPerMinute;
        // Beats a minute, truncated (the open rounds; the event does not).
        DIV(r[V0], r[A0]);
        RUN(1);
        r[V0] = MFLO();
        STORE32(r[S0] + kTrTempo, r[V0]);
        r[A1] = LOAD32(kSoundTickRate);
        r[A2] = LOAD16S(r[S0] + kTrResolution);
        RUN(1);
        MULT(r[A2], r[V0]);
        RUN(1);
        r[T0] = MFLO();
        RUN(6);
        r[T1] = 60 * r[A1];
        GOTO_IF(10 * r[T0] >= r[T1], 0x800C4AC8);
    NOT_TAKEN(0x800C4A9C)
        // Less than a tenth of a sequence tick a sound tick: count ticks instead.
        RUN(4);
        DIVU(600 * r[A1], r[T0]);
        RUN(1);
        r[V0] = MFLO();
        STORE16(r[S0] + kTrDivider, r[V0]);
        STORE16(r[S0] + kTrStep, r[V0]);
        RUN(2);
        GOTO(0x800C4B20);
    LABEL(0x800C4AC8)
        r[A2] = LOAD16S(r[S0] + kTrResolution);
        r[V0] = LOAD32(r[S0] + kTrTempo);
        RUN(1);
        MULT(r[A2], r[V0]);
        RUN(1);
        r[T0] = MFLO();
        RUN(4);
        DIVU(10 * r[T0], r[T1]);
        RUN(2);
        STORE16(r[S0] + kTrDivider, 0xFFFF);
        r[V0] = MFLO();
        r[V1] = MFHI();
        RUN(5);
        STORE16(r[S0] + kTrStep, 30 * r[A1] < r[V1] ? r[V0] + 1 : r[V0]);
    LABEL(0x800C4B20)
        RUN(4);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kDeltaTime, 0x800C4B30);
    RESUME(0x800C4B30)
        RUN(2);
        STORE32(r[S0] + kTrWait, r[V0]);
        GOTO(0x800C4CD8);
    LABEL(0x800C4B3C)
        // End of track: one pass more, then rewind or stop.
        r[V0] = LOAD16U(r[S0] + kTrPassesDone);
        RUN(2);
        r[V0] += 1;
        STORE16(r[S0] + kTrPassesDone, r[V0]);
        r[V1] = LOAD16S(r[S0] + kTrPasses);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x800C4B78);
    NOT_TAKEN(0x800C4B5C)
        STORE32(r[S0] + kTrElapsed, 0);
        STORE8(r[S0] + kTrLoopSeen, 0);
        STORE32(r[S0] + kTrWait, 0);
        r[V0] = LOAD32(r[S0] + kTrStart);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V0]);
        RUN(1);
        GOTO(0x800C4CD8);
    LABEL(0x800C4B78)
        r[V0] = LOAD16S(r[S0] + kTrPassesDone);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= static_cast<i32>(r[V1]), 0x800C4BA8);
    NOT_TAKEN(0x800C4B88)
        STORE32(r[S0] + kTrElapsed, 0);
        STORE8(r[S0] + kTrLoopSeen, 0);
        STORE32(r[S0] + kTrWait, 0);
        r[V0] = LOAD32(r[S0] + kTrStart);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V0]);
        STORE32(r[S0] + kTrLoopStart, r[V0]);
        RUN(1);
        GOTO(0x800C4CD8);
    LABEL(0x800C4BA8)
        // The last pass: playing, resume and pause cleared, ended and stop set, one change
        // at a time.
        RUN(24);
        r[T8] = kSeqTable + 4 * r[S1];
        r[T9] = kTrackBytes * r[S2];
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrPlaying);
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrResumeAsked);
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrPauseAsked);
        FLAGS_CHANGE(T8, T9, r[V1] | kTrEnded);
        FLAGS_CHANGE(T8, T9, r[V1] | kTrStopAsked);
        STORE8(r[S0] + kTrPlayState, 0);
        r[V0] = LOAD32(r[S0] + kTrStart);
        RUN(1);
        STORE32(r[S0] + kTrLoopStart, r[V0]);
        r[A0] = LOAD8U(r[S0] + kTrFollowSeq);
        RUN(3);
        GOTO_IF(r[A0] == 0xFF, 0x800C4CBC);
    NOT_TAKEN(0x800C4CA0)
        STORE8(r[S0] + kTrPlayState, 0);
        r[A1] = LOAD8U(r[S0] + kTrFollowTrack);
        RUN(2);
        CALL(kFollowOnStart, 0x800C4CB0);
    RESUME(0x800C4CB0)
        RUN(3);
        r[A0] = (r[S2] << 8) | r[S1];
        CALL(kVoiceKeyOffOwner, 0x800C4CBC);
    RESUME(0x800C4CBC)
        RUN(4);
        r[A0] = (r[S2] << 8) | r[S1];
        CALL(kVoiceKeyOffOwner, 0x800C4CCC);
    RESUME(0x800C4CCC)
        r[V0] = LOAD16S(r[S0] + kTrStep);
        RUN(1);
        STORE32(r[S0] + kTrWait, r[V0]);
    LABEL(0x800C4CD8)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The follow-on start of (a0, a1): one pass, none done, the requests and the ended bit
// cleared one at a time, play state 1, the read position back at the start, then playing.
// The wait, the elapsed time and the tempo stay as they are.
GAME_ROUTINE(kFollowOnStart, 66)
{
    ROUTINE_BEGIN
        TRACK_RECORD(A2);
        RUN(1);
        STORE16(r[A2] + kTrPasses, 1);
        STORE16(r[A2] + kTrPassesDone, 0);
        RUN(8);
        r[T8] = kSeqTable + 4 * r[A0];
        r[T9] = kTrackBytes * r[A1];
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrFollowBit);
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrResumeAsked);
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrPauseAsked);
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrStopAsked);
        FLAGS_CHANGE(T8, T9, r[V1] & ~kTrEnded);
        RUN(1);
        STORE8(r[A2] + kTrPlayState, 1);
        r[V0] = LOAD32(r[A2] + kTrStart);
        RUN(1);
        STORE32(r[A2] + kTrRead, r[V0]);
        FLAGS_CHANGE(T8, T9, r[V1] | kTrPlaying);
        RUN(2);
        RETURN();
    ROUTINE_END
}
