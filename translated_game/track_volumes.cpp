// The volume pair of a sequence track, named by its track key ((track << 8) | sequence):
// set (clamped to 127 in the record; with the apply flag 1 also every voice the track owns
// gets the pair x 129 in its shadow volumes, queued for the flush) and read back. Each
// routine leaves the key in the owner halfword of the note parameters. Nothing is checked
// against the work table's counts: the callers pass tracks that exist.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The record of the key's track, from the `seq_table` word of its sequence.
constexpr u32 track_record(u32 table_word, u32 key)
{
    return table_word + kTrackBytes * ((key >> 8) & 0xFF);
}

constexpr u32 table_slot(u32 key)
{
    return kSeqTable + 4 * (key & 0xFF);
}

} // namespace

GAME_ROUTINE(kTrackVolumeEmpty, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// a0 key: t0 the sequence's `seq_table` word; on into the body.
GAME_ROUTINE(kVoiceTrackVolume, 5)
{
    ROUTINE_BEGIN
        RUN(4);
        r[T0] = LOAD32(table_slot(r[A0]));
        FALL_THROUGH(kVoiceTrackVolumeBody);
    ROUTINE_END
}

// a0 key, a1 left, a2 right (low 16 bits), a3 apply flag (signed 16 bits, 1 applies), t0
// the `seq_table` word. The record keeps each side clamped to 127; the voices get the
// arguments x 129 themselves (low 16 bits), whether clamped or not, their state not tested
// (a released voice keeps its owner). v0 the owner halfword read back, sign-extended. sp
// lowered by 8 with nothing stored. t1 the record, t3 and t4 the voices' pair, t5 the voice.
GAME_ROUTINE(kVoiceTrackVolumeBody, 88, not_taken(0x800CC1A8), label(0x800CC1B0), not_taken(0x800CC1C0), label(0x800CC1C8),
             not_taken(0x800CC1F0), label(0x800CC1F4), not_taken(0x800CC208), not_taken(0x800CC224), label(0x800CC248),
             label(0x800CC254))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 8;
        RUN(2);
        r[A0] &= 0xFFFF;
        STORE16(kNpOwner, r[A0]);
        RUN(4);
        r[T1] = track_record(r[T0], r[A0]);
        STORE16(r[T1] + kTrLeft, r[A1]);
        r[T2] = LOAD16U(r[T1] + kTrLeft);
        STORE16(r[T1] + kTrRight, r[A2]);
        RUN(3);
        GOTO_IF(r[T2] <= kTrackVolumeMost, 0x800CC1B0);
    NOT_TAKEN(0x800CC1A8)
        RUN(1);
        STORE16(r[T1] + kTrLeft, kTrackVolumeMost);
    LABEL(0x800CC1B0)
        r[T2] = LOAD16U(r[T1] + kTrRight);
        RUN(3);
        GOTO_IF(r[T2] <= kTrackVolumeMost, 0x800CC1C8);
    NOT_TAKEN(0x800CC1C0)
        RUN(1);
        STORE16(r[T1] + kTrRight, kTrackVolumeMost);
    LABEL(0x800CC1C8)
        RUN(10);
        r[T3] = ((r[A1] & 0xFFFF) * kTrackVolumeScale) & 0xFFFF;
        r[T4] = ((r[A2] & 0xFFFF) * kTrackVolumeScale) & 0xFFFF;
        GOTO_IF(sext16(r[A3]) != 1, 0x800CC254);
    NOT_TAKEN(0x800CC1F0)
        RUN(1);
        r[T5] = 0;
    LABEL(0x800CC1F4)
        r[V1] = LOAD8U(kVoiceCount);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[T5]) < static_cast<i32>(r[V1])), 0x800CC254);
    NOT_TAKEN(0x800CC208)
        RUN(4);
        r[T6] = kVoiceTable + kVoiceEntryBytes * r[T5];
        r[V1] = LOAD16U(r[T6] + kVeOwner);
        RUN(2);
        GOTO_IF(r[V1] != r[A0], 0x800CC248);
    NOT_TAKEN(0x800CC224)
        RUN(2);
        r[T6] = kVoiceRegShadow + kSpuVoiceBytes * r[T5];
        STORE16(r[T6] + kShVolLeft, r[T3]);
        STORE16(r[T6] + kShVolRight, r[T4]);
        RUN(2);
        r[T6] = kVoiceDirty + r[T5];
        r[V1] = LOAD8U(r[T6]);
        RUN(1);
        STORE8(r[T6], r[V1] | kDirtyVolume);
    LABEL(0x800CC248)
        RUN(3);
        r[T5] += 1;
        GOTO(0x800CC1F4);
    LABEL(0x800CC254)
        r[V0] = LOAD16S(kNpOwner);
        RUN(30);
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// a0 key, a1 and a2 the guest addresses of a halfword each: the track's left volume to the
// first, then its right volume to the second; v0 the owner halfword read back afterwards,
// sign-extended (the left volume when a1 points there). A leaf.
GAME_ROUTINE(kVoiceTrackVolumeRead, 27)
{
    ROUTINE_BEGIN
        RUN(4);
        r[T0] = LOAD32(table_slot(r[A0]));
        RUN(4);
        r[T1] = track_record(r[T0], r[A0]);
        STORE16(kNpOwner, r[A0]);
        r[T2] = LOAD16U(r[T1] + kTrLeft);
        RUN(1);
        STORE16(r[A1], r[T2]);
        r[T2] = LOAD16U(r[T1] + kTrRight);
        RUN(1);
        STORE16(r[A2], r[T2]);
        r[V0] = LOAD16S(kNpOwner);
        RUN(10);
        RETURN();
    ROUTINE_END
}

// a0 key: the track's left (right) volume, sign-extended, with the key left in the owner
// halfword. A leaf each; no caller in the game.
#define TRACK_VOLUME_GET(hex, field)                                                                       \
    GAME_ROUTINE(hex, 20)                                                                                  \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(4);                                                                                        \
            r[T0] = LOAD32(table_slot(r[A0]));                                                             \
            RUN(4);                                                                                        \
            r[T1] = track_record(r[T0], r[A0]);                                                            \
            STORE16(kNpOwner, r[A0]);                                                                      \
            r[V0] = LOAD16S(r[T1] + field);                                                                \
            RUN(9);                                                                                        \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

TRACK_VOLUME_GET(kTrackVolumeLeftGet, kTrLeft)
TRACK_VOLUME_GET(kTrackVolumeRightGet, kTrRight)
