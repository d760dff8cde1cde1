// The sound tick, the clock of the sequencer: the voice engine's queued changes flushed
// first, then every track of every open slot visited by its flag bits (step and ramps while
// playing, then the pause, resume and stop requests, in that fixed order), all under
// `sound_lock`, which a tick that finds taken skips instead of waiting for. With the step
// wrapper, the two one-tick volume ramps (which are not mirror images of each other) and
// the pause and resume requests.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/sound_layer_idioms.h"

using namespace kit;
using namespace game;

// One flag of the track (s0, s1) tested through the `seq_table` word read afresh (its
// address in s2, 172 x the track in s3): on at `skip` when it is clear.
#define TICK_FLAG_TEST(bit, skip)                                                                          \
    r[V0] = LOAD32(r[S2]);                                                                                 \
    RUN(1);                                                                                                \
    r[V0] += r[S3];                                                                                        \
    r[V1] = LOAD32(r[V0] + kTrFlags);                                                                      \
    RUN(4);                                                                                                \
    GOTO_IF((r[V1] & (bit)) == 0, skip);
// The callee gets the slot and track from s0 and s1. The tick goes on using s0 to s3 after the
// call, so a callee must hand those four back unchanged. For the ramps, the pause and the resume,
// `back` is also the `skip` of the flag test just before, so the called and the skipped way meet
// at one point.
#define TICK_CALL(callee, back)                                                                            \
    RUN(3);                                                                                                \
    r[A0] = r[S0];                                                                                         \
    r[A1] = r[S1];                                                                                         \
    CALL(callee, back);

// The tick. 72-byte frame: s0-s7 at +32..+60 (s0 the slot, s1 the track, s2 the slot's
// `seq_table` word's address, s3 the track's offset), fp at +64, ra at +68.
GAME_ROUTINE(kSoundTick, 157, not_taken(0x800C4FD8), 0x800C4FEC, label(0x800C4FF0), not_taken(0x800C5004),
             not_taken(0x800C501C), label(0x800C5038), not_taken(0x800C504C), not_taken(0x800C5078), 0x800C5084,
             not_taken(0x800C50A0), 0x800C50AC, not_taken(0x800C50C8), 0x800C50D4, not_taken(0x800C50F0), 0x800C50FC,
             not_taken(0x800C5118), 0x800C5124, not_taken(0x800C5140), 0x800C514C, not_taken(0x800C5168), 0x800C5174,
             not_taken(0x800C5190), 0x800C519C, label(0x800C51A8), label(0x800C51B0), label(0x800C51B8),
             label(0x800C51C0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 72;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 40, r[S2]);
        STORE32(r[SP] + 44, r[S3]);
        STORE32(r[SP] + 48, r[S4]);
        STORE32(r[SP] + 52, r[S5]);
        STORE32(r[SP] + 56, r[S6]);
        STORE32(r[SP] + 60, r[S7]);
        STORE32(r[SP] + 64, r[FP]);
        STORE32(r[SP] + 68, r[RA]);
        RUN(1);
        // Only the value 1 counts as taken. The skip goes to 0x800C51C0, past the store that frees
        // the lock, so a tick that does no work leaves the holder's lock as it found it.
        r[V0] = LOAD32(kSoundLock);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800C51C0);
    NOT_TAKEN(0x800C4FD8)
        RUN(2);
        // The lock is set before the first call and held until every slot has been visited. Any
        // new way out of the loops has to pass 0x800C51B8, or each later tick would find the lock
        // taken and do nothing.
        STORE32(kSoundLock, 1);
        RUN(2);
        CALL(kVoiceFlush, 0x800C4FEC);
    RESUME(0x800C4FEC)
        RUN(1);
        r[S0] = 0;
    LABEL(0x800C4FF0)
        RUN(1);
        // The slot count is read again on each pass and compared signed, so a count of zero or
        // less ends the loop at once. The queued voice changes have been flushed by then, even
        // with no slot to visit.
        r[V0] = LOAD16S(kSeqCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S0]) >= static_cast<i32>(r[V0]), 0x800C51B8);
    NOT_TAKEN(0x800C5004)
        // The mask read afresh for every slot; bit (s mod 32), as the shift takes it.
        RUN(1);
        r[V0] = LOAD32(kSeqOpenMask);
        RUN(4);
        GOTO_IF(((r[V0] >> (r[S0] & 31)) & 1) == 0, 0x800C51B0);
    NOT_TAKEN(0x800C501C)
        RUN(1);
        // A slot with no tracks is left before its first record is looked up. s2 holds the address
        // of the slot's table word, not the record itself, so each flag test below loads the
        // record pointer again and follows it if a call has changed it.
        r[V0] = LOAD16S(kSeqTrackCount);
        RUN(5);
        r[S1] = 0;
        r[S2] = kSeqTable + 4 * r[S0];
        GOTO_IF(static_cast<i32>(r[V0]) < 1, 0x800C51B0);
    LABEL(0x800C5038)
        RUN(1);
        // The track count is also read again on each pass, so a change made by one of the calls
        // takes effect from the next track on.
        r[V0] = LOAD16S(kSeqTrackCount);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S1]) >= static_cast<i32>(r[V0]), 0x800C51B0);
    NOT_TAKEN(0x800C504C)
        RUN(4);
        // A clear playing flag jumps to 0x800C5124, over the step and all four ramp tests but not
        // over the three requests. A track that is not playing can therefore still be paused,
        // resumed or stopped, while its ramps stand still. Because each test loads the flags anew,
        // a flag changed by the step is seen by the later tests of the same tick.
        r[S3] = kTrackBytes * r[S1];
        TICK_FLAG_TEST(kTrPlaying, 0x800C5124)
    NOT_TAKEN(0x800C5078)
        TICK_CALL(kTrackStepCall, 0x800C5084)
    RESUME(0x800C5084)
        TICK_FLAG_TEST(kTrRampUp, 0x800C50AC)
    NOT_TAKEN(0x800C50A0)
        TICK_CALL(kVolumeRampUp, 0x800C50AC)
    RESUME(0x800C50AC)
        TICK_FLAG_TEST(kTrRampDown, 0x800C50D4)
    NOT_TAKEN(0x800C50C8)
        TICK_CALL(kVolumeRampDown, 0x800C50D4)
    RESUME(0x800C50D4)
        TICK_FLAG_TEST(kTrTempoRampA, 0x800C50FC)
    NOT_TAKEN(0x800C50F0)
        TICK_CALL(kTempoRamp, 0x800C50FC)
    RESUME(0x800C50FC)
        TICK_FLAG_TEST(kTrTempoRampB, 0x800C5124)
    NOT_TAKEN(0x800C5118)
        TICK_CALL(kTempoRamp, 0x800C5124)
    RESUME(0x800C5124)
        TICK_FLAG_TEST(kTrPauseAsked, 0x800C514C)
    NOT_TAKEN(0x800C5140)
        TICK_CALL(kTrackPause, 0x800C514C)
    RESUME(0x800C514C)
        TICK_FLAG_TEST(kTrResumeAsked, 0x800C5174)
    NOT_TAKEN(0x800C5168)
        TICK_CALL(kTrackResume, 0x800C5174)
    RESUME(0x800C5174)
        TICK_FLAG_TEST(kTrStopAsked, 0x800C51A8)
    NOT_TAKEN(0x800C5190)
        TICK_CALL(kTrackStop, 0x800C519C)
    RESUME(0x800C519C)
        // The whole flags word cleared, the record found afresh.
        r[V0] = LOAD32(r[S2]);
        RUN(1);
        r[V0] += r[S3];
        // The stop is tested last and wipes the word, so it overrides a pause or resume served
        // earlier in this tick and drops the playing flag and the ramps with it. The track gets no
        // more work from the tick until some flag is set again.
        STORE32(r[V0] + kTrFlags, 0);
    LABEL(0x800C51A8)
        RUN(2);
        r[S1] += 1;
        GOTO(0x800C5038);
    LABEL(0x800C51B0)
        RUN(2);
        r[S0] += 1;
        GOTO(0x800C4FF0);
    LABEL(0x800C51B8)
        RUN(1);
        // Only the tick that took the lock reaches this store, and by the end of the slot loop
        // alone.
        STORE32(kSoundLock, 0);
    LABEL(0x800C51C0)
        r[RA] = LOAD32(r[SP] + 68);
        r[FP] = LOAD32(r[SP] + 64);
        r[S7] = LOAD32(r[SP] + 60);
        r[S6] = LOAD32(r[SP] + 56);
        r[S5] = LOAD32(r[SP] + 52);
        r[S4] = LOAD32(r[SP] + 48);
        r[S3] = LOAD32(r[SP] + 44);
        r[S2] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(9);
        r[SP] += 72;
        RETURN();
    ROUTINE_END
}

// The step wrapper: both arguments sign-extended from 16 bits, then the track step; v0 as
// it left it. 24-byte frame: ra at +16.
GAME_ROUTINE(kTrackStepCall, 11, 0x800C5850)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(5);
        // Only the low halfword of each argument counts: 0x00010002 becomes 2, and 0xFFFF becomes
        // -1.
        r[A0] = sext16(r[A0]);
        r[A1] = sext16(r[A1]);
        CALL(kTrackStep, 0x800C5850);
    RESUME(0x800C5850)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The ramps' shared steps. The owner in s3, the record in s0; the pair's frame words at +16
// (left) and +18 (right).
#define RAMP_READ_PAIR(back)                                                                               \
    RUN(4);                                                                                                \
    r[A0] = r[S3];                                                                                         \
    r[A1] = r[SP] + 16;                                                                                    \
    r[A2] = r[SP] + 18;                                                                                    \
    CALL(kVoiceTrackVolumeRead, back);
// a0 and a1 are written before `right` is evaluated, so the two volume expressions must not read
// a0 or a1. The callers build them from v0, v1 and t4, which stay intact up to the call. The owner
// in s3 is the track in the high byte and the sequence in the low one: sequence 2, track 1 gives
// 0x0102.
#define RAMP_SET(left, right, back)                                                                        \
    RUN(5);                                                                                                \
    r[A0] = r[S3];                                                                                         \
    r[A1] = left;                                                                                          \
    r[A2] = right;                                                                                         \
    r[A3] = 0;                                                                                             \
    CALL(kVoiceTrackVolume, back);
// A flag of the record cleared through the `seq_table` word read afresh (s1 seq, s2 track).
#define RAMP_CLEAR(bit)                                                                                    \
    RUN(4);                                                                                                \
    r[T8] = kSeqTable + 4 * r[S1];                                                                         \
    r[T9] = kTrackBytes * r[S2];                                                                           \
    FLAGS_CHANGE(T8, T9, r[V1] & ~(bit))

// The ramps' opening: frame, record, owner, the ticks left counted down; k in t4.
#define RAMP_OPEN(frame_bytes, ra_at)                                                                       \
    RUN(1);                                                                                                \
    r[SP] -= (frame_bytes);                                                                                \
    STORE32(r[SP] + 40, r[S0]);                                                                            \
    STORE32(r[SP] + 44, r[S1]);                                                                            \
    STORE32(r[SP] + 48, r[S2]);                                                                            \
    STORE32(r[SP] + 52, r[S3]);                                                                            \
    STORE32(r[SP] + (ra_at), r[RA]);                                                                       \
    TRACK_RECORD(S0);                                                                                      \
    RUN(6);                                                                                                \
    r[S1] = r[A0];                                                                                         \
    r[S2] = r[A1];                                                                                         \
    r[S3] = sext16((r[A1] << 8) | r[A0]);                                                                  \
    r[V0] = LOAD32(r[S0] + kTrRampTicksLeft);                                                              \
    RUN(1);                                                                                                \
    STORE32(r[S0] + kTrRampTicksLeft, r[V0] - 1);                                                          \
    r[T4] = LOAD16S(r[S0] + kTrRampRate)

// The volume ramp up of (a0, a1). 64-byte frame: the pair at +16, s0-s4 at +40..+56 (s0 the
// record, s1 seq, s2 track, s3 the owner), ra at +60.
GAME_ROUTINE(kVolumeRampUp, 183, not_taken(0x800C528C), not_taken(0x800C52A8), not_taken(0x800C52C4), 0x800C52D4,
             not_taken(0x800C52EC), 0x800C5308, label(0x800C5310), not_taken(0x800C5318), not_taken(0x800C5334),
             0x800C5344, not_taken(0x800C5368), 0x800C537C, not_taken(0x800C53A8), 0x800C53C8, label(0x800C53D0),
             0x800C53E4, 0x800C540C, not_taken(0x800C5424), label(0x800C544C), 0x800C54C8)
{
    ROUTINE_BEGIN
        RAMP_OPEN(64, 60);
        STORE32(r[SP] + 56, r[S4]);
        RUN(3);
        // The sign of k picks the method: above zero, one unit every k ticks; below zero, -k units
        // every tick. The ticks left have already been counted down by RAMP_OPEN, so both ways
        // work with the count after this tick.
        GOTO_IF(static_cast<i32>(r[T4]) <= 0, 0x800C5310);
    NOT_TAKEN(0x800C528C)
        // A change of one every k ticks.
        r[V0] = LOAD32(r[S0] + kTrRampTicksLeft);
        RUN(1);
        // The remainder in HI decides whether a change is due. With k = 3 and the count now 6, 6
        // mod 3 is 0 and the volume moves; at 5 and 4 the code only refreshes the copies. That way
        // also passes over the end test, but a count of 0 always leaves remainder 0, so the last
        // tick is not missed.
        DIVU(r[V0], r[T4]);
        RUN(1);
        r[V0] = MFHI();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C544C);
    NOT_TAKEN(0x800C52A8)
        r[V0] = LOAD16U(r[S0] + kTrRampLeft);
        RUN(2);
        // The remaining amount is stored before it is tested. The branch is taken only below zero;
        // a result of exactly 0 goes on to the next test and is ended at 0x800C540C.
        r[V0] -= 1;
        STORE16(r[S0] + kTrRampLeft, r[V0]);
        RUN(3);
        GOTO_IF(static_cast<i32>(sext16(r[V0])) < 0, 0x800C53D0);
    NOT_TAKEN(0x800C52C4)
        RAMP_READ_PAIR(0x800C52D4)
    RESUME(0x800C52D4)
        r[V0] = LOAD16S(r[SP] + 16);
        r[V1] = LOAD16S(r[S0] + kTrRampLeft);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V0] + r[V1]) < static_cast<i32>(r[V0] + 1), 0x800C540C);
    NOT_TAKEN(0x800C52EC)
        r[V0] = LOAD16S(r[SP] + 16);
        r[V1] = LOAD16S(r[SP] + 18);
        RAMP_SET((r[V0] + 1) & 0xFFFF, (r[V1] + 1) & 0xFFFF, 0x800C5308)
    RESUME(0x800C5308)
        RUN(2);
        GOTO(0x800C540C);
    LABEL(0x800C5310)
        RUN(2);
        // A rate of zero changes neither the volume nor the remaining amount. It also skips the
        // end test, so the ramp flag stays set on this way even when the tick count reaches 0.
        GOTO_IF(r[T4] == 0, 0x800C544C);
    NOT_TAKEN(0x800C5318)
        // -k units a tick, up to the amount.
        r[V0] = LOAD16U(r[S0] + kTrRampLeft);
        RUN(2);
        // k is negative here, so adding it lowers the remaining amount: with k = -4, 10 goes to 6,
        // 2 and then -2, and the negative result leads to 0x800C53D0.
        r[V0] += r[T4];
        STORE16(r[S0] + kTrRampLeft, r[V0]);
        RUN(3);
        GOTO_IF(static_cast<i32>(sext16(r[V0])) < 0, 0x800C53D0);
    NOT_TAKEN(0x800C5334)
        RAMP_READ_PAIR(0x800C5344)
    RESUME(0x800C5344)
        r[T4] = LOAD16S(r[S0] + kTrRampRate);
        // This call needs both sides to reach 127. With k = -4, volumes of 125 and 100 would
        // become 129 and 104; the right side is still below 127, so the code goes straight to the
        // amount test.
        r[V0] = LOAD16S(r[SP] + 16);
        r[V1] = LOAD16S(r[SP] + 18);
        RUN(6);
        GOTO_IF(static_cast<i32>(r[V0] - r[T4]) < 127 || static_cast<i32>(r[V1] - r[T4]) < 127, 0x800C537C);
    NOT_TAKEN(0x800C5368)
        RAMP_SET(127, 127, 0x800C537C)
    RESUME(0x800C537C)
        r[T4] = LOAD16S(r[S0] + kTrRampRate);
        // The rate is loaded again because one of the two ways here comes from a call, and t4, v0
        // and v1 do not survive calls under the MIPS convention.
        r[V0] = LOAD32(r[S0] + kTrRampLength);
        r[V1] = LOAD32(r[S0] + kTrRampTicksLeft);
        RUN(2);
        // Length less ticks left is the number of ticks gone by, this one included, when the count
        // began at the length. With length 20, 17 left and k = -4 that is 3 x 4 = 12 units;
        // against an amount of 40 the step is made. Once the product equals or passes the amount,
        // no step follows. The comparison is unsigned.
        MULT(r[V0] - r[V1], 0u - r[T4]);
        r[A3] = LOAD16S(r[S0] + kTrRampAmount);
        RUN(1);
        r[T5] = MFLO();
        RUN(2);
        GOTO_IF(r[T5] >= r[A3], 0x800C540C);
    NOT_TAKEN(0x800C53A8)
        r[T4] = LOAD16S(r[S0] + kTrRampRate);
        // Subtracting the negative rate raises both sides: 60 and 50 with k = -4 become 64 and 54.
        // The pair is the one read into the frame at the start of this branch.
        r[V0] = LOAD16S(r[SP] + 16);
        r[V1] = LOAD16S(r[SP] + 18);
        RAMP_SET((r[V0] - r[T4]) & 0xFFFF, (r[V1] - r[T4]) & 0xFFFF, 0x800C53C8)
    RESUME(0x800C53C8)
        RUN(2);
        GOTO(0x800C540C);
    // The remaining amount has gone below zero: both sides are set to 127 and the ramp flag is
    // cleared, then the end test runs as on the other ways.
    LABEL(0x800C53D0)
        RAMP_SET(127, 127, 0x800C53E4)
    RESUME(0x800C53E4)
        RAMP_CLEAR(kTrRampUp);
    RESUME(0x800C540C)
        r[V0] = LOAD32(r[S0] + kTrRampTicksLeft);
        r[V1] = LOAD16S(r[S0] + kTrRampLeft);
        RUN(4);
        GOTO_IF(r[V0] != 0 && r[V1] != 0, 0x800C544C);
    NOT_TAKEN(0x800C5424)
        RAMP_CLEAR(kTrRampUp);
    LABEL(0x800C544C)
        RUN(31);
        // Every way through the ramp ends here, with or without a change, so the record's two
        // copies are read back from the voice engine on each tick that the ramp runs.
        r[A0] = r[S3];
        r[A1] = r[S0] + kTrLeftCopy;
        r[A2] = r[S0] + kTrRightCopy;
        CALL(kVoiceTrackVolumeRead, 0x800C54C8);
    RESUME(0x800C54C8)
        r[RA] = LOAD32(r[SP] + 60);
        r[S4] = LOAD32(r[SP] + 56);
        r[S3] = LOAD32(r[SP] + 52);
        r[S2] = LOAD32(r[SP] + 48);
        r[S1] = LOAD32(r[SP] + 44);
        r[S0] = LOAD32(r[SP] + 40);
        RUN(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

// The volume ramp down of (a0, a1). 64-byte frame: the pair at +16, s0-s3 at +40..+52, ra
// at +56 (the room of s4 unused).
GAME_ROUTINE(kVolumeRampDown, 171, not_taken(0x800C5564), not_taken(0x800C5580), not_taken(0x800C559C), 0x800C55AC,
             not_taken(0x800C55D8), 0x800C55EC, label(0x800C55F4), not_taken(0x800C5610), 0x800C5620,
             not_taken(0x800C564C), not_taken(0x800C5660), 0x800C5678, label(0x800C5680), 0x800C5694,
             label(0x800C569C), 0x800C56C4, not_taken(0x800C56DC), label(0x800C5704), 0x800C5778)
{
    ROUTINE_BEGIN
        RAMP_OPEN(64, 56);
        RUN(3);
        // Unlike the ramp up, a rate of zero is not set apart: it goes with the negative rates.
        GOTO_IF(static_cast<i32>(r[T4]) <= 0, 0x800C55F4);
    NOT_TAKEN(0x800C5564)
        r[V0] = LOAD32(r[S0] + kTrRampTicksLeft);
        RUN(1);
        DIVU(r[V0], r[T4]);
        RUN(1);
        r[V0] = MFHI();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C5704);
    NOT_TAKEN(0x800C5580)
        r[V0] = LOAD16U(r[S0] + kTrRampLeft);
        RUN(2);
        r[V0] -= 1;
        STORE16(r[S0] + kTrRampLeft, r[V0]);
        RUN(3);
        // Zero already ends this ramp, where the ramp up ends at once only below zero. No volume
        // is written on that way.
        GOTO_IF(static_cast<i32>(sext16(r[V0])) <= 0, 0x800C569C);
    NOT_TAKEN(0x800C559C)
        RAMP_READ_PAIR(0x800C55AC)
    RESUME(0x800C55AC)
        r[V0] = LOAD16S(r[SP] + 16);
        r[V1] = LOAD16S(r[SP] + 18);
        r[A3] = LOAD16S(r[S0] + kTrRampLeft);
        RUN(8);
        GOTO_IF(static_cast<i32>(r[V0] - r[A3]) < 1 || static_cast<i32>(r[V1] - r[A3]) < 1 || r[V0] == 1, 0x800C5680);
    NOT_TAKEN(0x800C55D8)
        RAMP_SET((r[V0] - 1) & 0xFFFF, (r[V1] - 1) & 0xFFFF, 0x800C55EC)
    RESUME(0x800C55EC)
        RUN(2);
        GOTO(0x800C56C4);
    LABEL(0x800C55F4)
        // k = 0 takes this way too.
        r[V0] = LOAD16U(r[S0] + kTrRampLeft);
        RUN(2);
        // For k = 0 the remaining amount stays as it is and the product below is 0. A left volume
        // above 0 is then written back unchanged, and the ramp lasts until its tick count reaches
        // 0.
        r[V0] += r[T4];
        STORE16(r[S0] + kTrRampLeft, r[V0]);
        RUN(3);
        GOTO_IF(static_cast<i32>(sext16(r[V0])) <= 0, 0x800C569C);
    NOT_TAKEN(0x800C5610)
        RAMP_READ_PAIR(0x800C5620)
    RESUME(0x800C5620)
        r[T4] = LOAD16S(r[S0] + kTrRampRate);
        r[V0] = LOAD32(r[S0] + kTrRampLength);
        r[V1] = LOAD32(r[S0] + kTrRampTicksLeft);
        RUN(2);
        MULT(r[V0] - r[V1], 0u - r[T4]);
        r[A3] = LOAD16S(r[S0] + kTrRampAmount);
        RUN(1);
        r[T5] = MFLO();
        RUN(2);
        // Equality still makes a step here, whereas the ramp up stops at it: with an amount of 12
        // and k = -4, the third tick gives 12 and passes, the fourth gives 16 and sends both sides
        // to 1.
        GOTO_IF(r[A3] < r[T5], 0x800C5680);
    NOT_TAKEN(0x800C564C)
        r[V0] = LOAD16S(r[SP] + 16);
        RUN(4);
        // The left volume alone is tested: with k = -4, a left of 4 goes to the floor of 1, while
        // 5 takes the normal step and also arrives at 1.
        GOTO_IF(static_cast<i32>(0u - r[T4]) >= static_cast<i32>(r[V0]), 0x800C5680);
    NOT_TAKEN(0x800C5660)
        r[V1] = LOAD16S(r[SP] + 18);
        RAMP_SET((r[V0] + r[T4]) & 0xFFFF, (r[V1] + r[T4]) & 0xFFFF, 0x800C5678)
    RESUME(0x800C5678)
        RUN(2);
        GOTO(0x800C56C4);
    // The floor is 1, not silence at 0. The ramp flag is not cleared on this way; that is left to
    // the end test, so the ramp can go on running at the floor until one of its counters reaches
    // 0.
    LABEL(0x800C5680)
        RAMP_SET(1, 1, 0x800C5694)
    RESUME(0x800C5694)
        RUN(2);
        GOTO(0x800C56C4);
    LABEL(0x800C569C)
        // The ramp is done; the volume stays.
        RAMP_CLEAR(kTrRampDown);
    RESUME(0x800C56C4)
        r[V0] = LOAD32(r[S0] + kTrRampTicksLeft);
        r[V1] = LOAD16S(r[S0] + kTrRampLeft);
        RUN(4);
        GOTO_IF(r[V0] != 0 && r[V1] != 0, 0x800C5704);
    NOT_TAKEN(0x800C56DC)
        RAMP_CLEAR(kTrRampDown);
    LABEL(0x800C5704)
        RUN(29);
        r[A0] = r[S3];
        r[A1] = r[S0] + kTrLeftCopy;
        r[A2] = r[S0] + kTrRightCopy;
        CALL(kVoiceTrackVolumeRead, 0x800C5778);
    RESUME(0x800C5778)
        r[RA] = LOAD32(r[SP] + 56);
        r[S3] = LOAD32(r[SP] + 52);
        r[S2] = LOAD32(r[SP] + 48);
        r[S1] = LOAD32(r[SP] + 44);
        r[S0] = LOAD32(r[SP] + 40);
        RUN(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

// The pause of (a0, a1): the track's voices keyed off (the owner as seq | track << 8 over
// 32 bits), play state 0, the request cleared. 32-byte frame: s0-s2 at +16..+24, ra at +28.
GAME_ROUTINE(kTrackPause, 40, 0x800C5804)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        TRACK_RECORD(S0);
        RUN(11);
        r[S1] = r[A0];
        r[S2] = r[A1];
        // Sequence 1, track 2 gives 0x0201. The record's address is kept in s0 because it is
        // needed again after the call.
        r[A0] = r[S1] | (r[S2] << 8);
        CALL(kVoiceKeyOffOwner, 0x800C5804);
    RESUME(0x800C5804)
        RUN(1);
        STORE8(r[S0] + kTrPlayState, 0);
        // The flags are read after the key-off, so a change made during that call is kept. Only
        // the request bit is cleared here; the playing flag, which the tick tests before it steps
        // a track, is not touched by this routine.
        r[V0] = LOAD32(r[S0] + kTrFlags);
        RUN(2);
        STORE32(r[S0] + kTrFlags, r[V0] & ~kTrPauseAsked);
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The resume of (a0, a1): play state 1, the request cleared; no voice keyed.
GAME_ROUTINE(kTrackResume, 26)
{
    ROUTINE_BEGIN
        TRACK_RECORD(A2);
        RUN(7);
        // The tick serves the pause before the resume, so with both asked in one tick the play
        // state ends at 1, with the track's voices already keyed off.
        STORE8(r[A2] + kTrPlayState, 1);
        r[V0] = LOAD32(r[A2] + kTrFlags);
        RUN(2);
        STORE32(r[A2] + kTrFlags, r[V0] & ~kTrResumeAsked);
        RUN(2);
        RETURN();
    ROUTINE_END
}
