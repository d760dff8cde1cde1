// Code idioms of the game library's sound front layer, written once for its routines.
//
// TRACK_RECORD(dst): the `seq_track_record` of (a0, a1), both first taken as their low 16
// bits sign-extended (in place): the `seq_table` word of the sequence plus 172 x the track
// (twelve instructions).
//
// FLAGS_CHANGE(word, offset, op): one read-modify-write of a record's flags word through
// the `seq_table` word read afresh (the word's address in `word`, 172 x the track in
// `offset`): v0 the record, v1 the flags; `op` the new value from r[V1] (six instructions).
#pragma once

#define TRACK_RECORD(dst)                                                                                  \
    RUN(6);                                                                                                \
    r[A0] = sext16(r[A0]);                                                                                 \
    r[A1] = sext16(r[A1]);                                                                                 \
    r[dst] = LOAD32(kSeqTable + 4 * r[A0]);                                                                \
    RUN(5);                                                                                                \
    r[dst] += kTrackBytes * r[A1]

#define FLAGS_CHANGE(word, offset, op)                                                                     \
    r[V0] = LOAD32(r[word]);                                                                               \
    RUN(1);                                                                                                \
    r[V0] += r[offset];                                                                                    \
    r[V1] = LOAD32(r[V0] + kTrFlags);                                                                      \
    RUN(2);                                                                                                \
    STORE32(r[V0] + kTrFlags, op)

// The frame of the handlers that edit the tones of the channel's program (112 bytes): the
// `program_attr` buffer at +16, the `tone_attr` buffer at +32, s0-s7 at +72..+100 (s0 the
// record, s1 seq, s2 track, s3 the value, s4 the tone), ra at +104; saved and restored.
#define TONE_SETTER_SAVE()                                                                                 \
    RUN(1);                                                                                                \
    r[SP] -= 112;                                                                                          \
    STORE32(r[SP] + 72, r[S0]);                                                                            \
    STORE32(r[SP] + 76, r[S1]);                                                                            \
    STORE32(r[SP] + 80, r[S2]);                                                                            \
    STORE32(r[SP] + 84, r[S3]);                                                                            \
    STORE32(r[SP] + 88, r[S4]);                                                                            \
    STORE32(r[SP] + 92, r[S5]);                                                                            \
    STORE32(r[SP] + 96, r[S6]);                                                                            \
    STORE32(r[SP] + 100, r[S7]);                                                                           \
    STORE32(r[SP] + 104, r[RA])
#define TONE_SETTER_RESTORE()                                                                              \
    r[RA] = LOAD32(r[SP] + 104);                                                                           \
    r[S7] = LOAD32(r[SP] + 100);                                                                           \
    r[S6] = LOAD32(r[SP] + 96);                                                                            \
    r[S5] = LOAD32(r[SP] + 92);                                                                            \
    r[S4] = LOAD32(r[SP] + 88);                                                                            \
    r[S3] = LOAD32(r[SP] + 84);                                                                            \
    r[S2] = LOAD32(r[SP] + 80);                                                                            \
    r[S1] = LOAD32(r[SP] + 76);                                                                            \
    r[S0] = LOAD32(r[SP] + 72)

// TRACK_PROGRAM(): the bank and the channel's program from the record in s0 (read anew for
// each call) into a0 and a1.
#define TRACK_PROGRAM()                                                                                    \
    r[A0] = LOAD16S(r[S0] + kTrBank);                                                                      \
    r[V0] = LOAD8U(r[S0] + kTrChannel);                                                                    \
    RUN(1);                                                                                                \
    r[A1] = LOAD8U(r[S0] + kTrProgram + r[V0])
