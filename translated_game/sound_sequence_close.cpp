// The sequence close: the slot's track-0 voices silenced and keyed off through the voice
// engine, its bit of `seq_open_mask` cleared, and fourteen fields of every track record of
// the slot put back to their reset values; with its two identical entries. Nothing is
// checked: the slot need not be open.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"

using namespace kit;
using namespace game;

// One reset store into track a1's record of slot s0, the record formed afresh from the
// slot's `seq_table` word.
#define CLOSE_STORE(width, field, value)                                                                   \
    r[V0] = LOAD32(kSeqTable + 4 * r[S0]);                                                                 \
    RUN(1);                                                                                                \
    STORE##width(r[V0] + r[A2] + (field), value)

// The close of slot a0 (its low 16 bits, sign-extended). 32-byte frame: s0 (the slot) at
// +24, ra at +28; a1 the track, a2 its record's offset.
GAME_ROUTINE(kSeqCloseBody, 95, 0x800C58EC, 0x800C58F4, label(0x800C5924), label(0x800C5A34))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(6);
        r[S0] = sext16(r[A0]);
        r[A0] = r[S0];
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = 1;
        CALL(kVoiceTrackVolume, 0x800C58EC);
    RESUME(0x800C58EC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kVoiceKeyOffOwner, 0x800C58F4);
    RESUME(0x800C58F4)
        RUN(1);
        r[V0] = LOAD32(kSeqOpenMask);
        RUN(4);
        STORE32(kSeqOpenMask, r[V0] & ~(1u << (r[S0] & 31)));
        RUN(1);
        r[V0] = LOAD16S(kSeqTrackCount);
        RUN(3);
        r[A1] = 0;
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x800C5A34);
    LABEL(0x800C5924)
        RUN(18);
        r[A2] = kTrackBytes * r[A1];
        CLOSE_STORE(32, kTrFlags, 0);
        RUN(1);
        CLOSE_STORE(8, kTrFollowSeq, 0xFF);
        CLOSE_STORE(8, kTrFollowTrack, 0);
        CLOSE_STORE(16, kTrRampAmount, 0);
        CLOSE_STORE(16, kTrRampLeft, 0);
        CLOSE_STORE(32, kTrRampLength, 0);
        CLOSE_STORE(32, kTrRampTicksLeft, 0);
        CLOSE_STORE(16, kTrRampRate, 0);
        CLOSE_STORE(32, kTrTempoRampTarget, 0);
        CLOSE_STORE(32, kTrTempoRampCount, 0);
        CLOSE_STORE(32, kTrCleared156, 0);
        CLOSE_STORE(16, kTrTempoRampRate, 0);
        RUN(1);
        CLOSE_STORE(16, kTrLeft, 127);
        CLOSE_STORE(16, kTrRight, 127);
        // The track count read again after each record.
        RUN(2);
        r[A1] += 1;
        r[V0] = LOAD16S(kSeqTrackCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A1]) < static_cast<i32>(r[V0]), 0x800C5924);
    LABEL(0x800C5A34)
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The two entries in front of it: a0's low 16 bits sign-extended, then the close. 24-byte
// frame: ra at +16.
#define CLOSE_ENTRY(entry, back)                                                                           \
    GAME_ROUTINE(entry, 9, back)                                                                           \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[RA]);                                                                    \
            RUN(3);                                                                                        \
            r[A0] = sext16(r[A0]);                                                                         \
            CALL(kSeqCloseBody, back);                                                                     \
        RESUME(back)                                                                                       \
            r[RA] = LOAD32(r[SP] + 16);                                                                    \
            RUN(3);                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
CLOSE_ENTRY(kSeqClose, 0x800C5A58)
CLOSE_ENTRY(kSeqCloseOther, 0x800C5A7C)
