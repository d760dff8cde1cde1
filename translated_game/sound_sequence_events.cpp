// The sequencer's heart: one track of an open sequence advanced by one sound tick (its wait
// counted down by the tick step, or by one every step + 1 ticks in divider mode, and the
// events that fall within the tick run one by one), one event read (status byte or running
// status) and handed to its handler, and the handlers of notes, program changes and control
// changes. The control-change dispatch jumps through `control_handler_table` in the game's
// data to one of the entries of its own body.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/sound_layer_idioms.h"

using namespace kit;
using namespace game;

// The track step of (a0, a1). 56-byte frame: s0 (the record), s1 (seq), s2 (track), s3 (the
// time gone into the tick so far) at +32..+44, ra at +48.
GAME_ROUTINE(kTrackStep, 68, not_taken(0x800C30B8), not_taken(0x800C30C8), label(0x800C30D4), not_taken(0x800C30DC),
             label(0x800C30EC), label(0x800C30F4), label(0x800C3100), 0x800C3110, not_taken(0x800C3120),
             not_taken(0x800C3134), label(0x800C313C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 40, r[S2]);
        STORE32(r[SP] + 44, r[S3]);
        STORE32(r[SP] + 48, r[RA]);
        TRACK_RECORD(S0);
        RUN(2);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[A2] = LOAD16S(r[S0] + kTrStep);
        r[A3] = LOAD32(r[S0] + kTrWait);
        RUN(4);
        r[T0] = r[A3] - r[A2];
        GOTO_IF(static_cast<i32>(r[T0]) <= 0, 0x800C30F4);
    NOT_TAKEN(0x800C30B8)
        // The next event lies beyond this tick.
        r[V0] = LOAD16S(r[S0] + kTrDivider);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x800C30D4);
    NOT_TAKEN(0x800C30C8)
        RUN(1);
        STORE16(r[S0] + kTrDivider, r[V0] - 1);
        RUN(1);
        GOTO(0x800C313C);
    LABEL(0x800C30D4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C30EC);
    NOT_TAKEN(0x800C30DC)
        STORE16(r[S0] + kTrDivider, r[A2]);
        RUN(1);
        STORE32(r[S0] + kTrWait, r[A3] - 1);
        RUN(1);
        GOTO(0x800C313C);
    LABEL(0x800C30EC)
        RUN(1);
        STORE32(r[S0] + kTrWait, r[T0]);
        GOTO(0x800C313C);
    LABEL(0x800C30F4)
        // Within this tick (unless the subtraction overflowed): events until the waits after
        // them reach past it.
        RUN(3);
        r[S3] = r[A3];
        GOTO_IF(static_cast<i32>(r[A2]) < static_cast<i32>(r[A3]), 0x800C313C);
    LABEL(0x800C3100)
        RUN(4);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kTrackEvent, 0x800C3110);
    RESUME(0x800C3110)
        r[V0] = LOAD32(r[S0] + kTrWait);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800C3100);
    NOT_TAKEN(0x800C3120)
        RUN(1);
        r[S3] += r[V0];
        r[A2] = LOAD16S(r[S0] + kTrStep);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[S3]) < static_cast<i32>(r[A2]), 0x800C3100);
    NOT_TAKEN(0x800C3134)
        RUN(1);
        STORE32(r[S0] + kTrWait, r[S3] - r[A2]);
    LABEL(0x800C313C)
        r[RA] = LOAD32(r[SP] + 48);
        r[S3] = LOAD32(r[SP] + 44);
        r[S2] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(4);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// One handler's call from the event routine, then to its end.
#define EVENT_CALL(callee, back)                                                                           \
    RUN(3);                                                                                                \
    r[A0] = r[S1];                                                                                         \
    r[A1] = r[S2];                                                                                         \
    CALL(callee, back);

// One event of (a0, a1). 40-byte frame: s0 (the record), s1 (seq), s2 (track), s3 (the byte
// read), s4 (a velocity) at +16..+32, ra at +36.
GAME_ROUTINE(kTrackEvent, 171, not_taken(0x800C31CC), not_taken(0x800C31E0), not_taken(0x800C31EC),
             not_taken(0x800C31F8), not_taken(0x800C3204), not_taken(0x800C3210), label(0x800C3214), 0x800C3240,
             0x800C3254, label(0x800C325C), 0x800C3284, label(0x800C328C), 0x800C32B4, label(0x800C32BC), 0x800C32DC,
             label(0x800C32E4), 0x800C3310, label(0x800C3318), not_taken(0x800C3328), not_taken(0x800C3334),
             not_taken(0x800C3340), not_taken(0x800C334C), not_taken(0x800C3358), label(0x800C3360), 0x800C3380,
             0x800C3394, label(0x800C339C), 0x800C33AC, label(0x800C33B4), 0x800C33C4, label(0x800C33CC), 0x800C33D8,
             label(0x800C33E0), 0x800C33F0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[RA]);
        TRACK_RECORD(S0);
        RUN(1);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[S3] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        RUN(2);
        GOTO_IF((r[S3] & 0x80) == 0, 0x800C3318);
    NOT_TAKEN(0x800C31CC)
        // A status byte: the channel first, whatever its kind.
        RUN(1);
        STORE8(r[S0] + kTrChannel, r[S3] & 0x0F);
        RUN(3);
        r[V0] = r[S3] & 0xF0;
        GOTO_IF(r[V0] == 0x90, 0x800C3214);
    NOT_TAKEN(0x800C31E0)
        RUN(3);
        GOTO_IF(r[V0] == 0xB0, 0x800C325C);
    NOT_TAKEN(0x800C31EC)
        RUN(3);
        GOTO_IF(r[V0] == 0xC0, 0x800C328C);
    NOT_TAKEN(0x800C31F8)
        RUN(3);
        GOTO_IF(r[V0] == 0xE0, 0x800C32BC);
    NOT_TAKEN(0x800C3204)
        RUN(3);
        GOTO_IF(r[V0] == 0xF0, 0x800C32E4);
    NOT_TAKEN(0x800C3210)
        // 0x80, 0xA0 and 0xD0: nothing more.
        RUN(1);
        GOTO(0x800C33F0);
    LABEL(0x800C3214)
        RUN(1);
        STORE8(r[S0] + kTrStatus, 0x90);
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[S3] = LOAD8U(r[V1]);
        r[S4] = LOAD8U(r[V1] + 1);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 2);
        EVENT_CALL(kDeltaTime, 0x800C3240)
    RESUME(0x800C3240)
        STORE32(r[S0] + kTrWait, r[V0]);
        RUN(4);
        r[A0] = r[S1];
        r[A1] = r[S2];
        r[A2] = r[S3];
        r[A3] = r[S4];
        CALL(kTrackNote, 0x800C3254);
    RESUME(0x800C3254)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C325C)
        RUN(1);
        STORE8(r[S0] + kTrStatus, 0xB0);
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[A2] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        EVENT_CALL(kTrackControl, 0x800C3284)
    RESUME(0x800C3284)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C328C)
        RUN(1);
        STORE8(r[S0] + kTrStatus, 0xC0);
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[A2] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        EVENT_CALL(kTrackProgram, 0x800C32B4)
    RESUME(0x800C32B4)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C32BC)
        // The first data byte is passed over unread.
        RUN(1);
        STORE8(r[S0] + kTrStatus, 0xE0);
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        EVENT_CALL(kPitchBend, 0x800C32DC)
    RESUME(0x800C32DC)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C32E4)
        RUN(1);
        STORE8(r[S0] + kTrStatus, 0xFF);
        STORE8(r[S0] + kTrChannel, r[S3] & 0x0F);
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[A2] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        EVENT_CALL(kMetaEvent, 0x800C3310)
    RESUME(0x800C3310)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C3318)
        // A data byte under the running status; the channel stays.
        r[V0] = LOAD8U(r[S0] + kTrStatus);
        RUN(3);
        GOTO_IF(r[V0] == 0x90, 0x800C3360);
    NOT_TAKEN(0x800C3328)
        RUN(3);
        GOTO_IF(r[V0] == 0xB0, 0x800C339C);
    NOT_TAKEN(0x800C3334)
        RUN(3);
        GOTO_IF(r[V0] == 0xC0, 0x800C33B4);
    NOT_TAKEN(0x800C3340)
        RUN(3);
        GOTO_IF(r[V0] == 0xE0, 0x800C33CC);
    NOT_TAKEN(0x800C334C)
        RUN(3);
        GOTO_IF(r[V0] == 0xFF, 0x800C33E0);
    NOT_TAKEN(0x800C3358)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C3360)
        r[V1] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        r[S4] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V1] + 1);
        EVENT_CALL(kDeltaTime, 0x800C3380)
    RESUME(0x800C3380)
        STORE32(r[S0] + kTrWait, r[V0]);
        RUN(4);
        r[A0] = r[S1];
        r[A1] = r[S2];
        r[A2] = r[S3];
        r[A3] = r[S4];
        CALL(kTrackNote, 0x800C3394);
    RESUME(0x800C3394)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C339C)
        RUN(1);
        r[A2] = r[S3];
        EVENT_CALL(kTrackControl, 0x800C33AC)
    RESUME(0x800C33AC)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C33B4)
        RUN(1);
        r[A2] = r[S3];
        EVENT_CALL(kTrackProgram, 0x800C33C4)
    RESUME(0x800C33C4)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C33CC)
        EVENT_CALL(kPitchBend, 0x800C33D8)
    RESUME(0x800C33D8)
        RUN(2);
        GOTO(0x800C33F0);
    LABEL(0x800C33E0)
        RUN(1);
        r[A2] = r[S3];
        EVENT_CALL(kMetaEvent, 0x800C33F0)
    RESUME(0x800C33F0)
        r[RA] = LOAD32(r[SP] + 36);
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// A note of (a0, a1): a2 note, a3 velocity (0: the note's end). Dropped while the channel is
// masked or the track's left volume is 0. 40-byte frame: the outgoing words at +16 and +20,
// s0 (the record) at +24, s1 (the velocity) at +28, ra at +32.
GAME_ROUTINE(kTrackNote, 60, not_taken(0x800C3474), not_taken(0x800C3484), not_taken(0x800C34A4), 0x800C34C0,
             label(0x800C34C8), 0x800C34D0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[RA]);
        // The owner from the arguments as they came.
        RUN(4);
        r[T0] = sext16((r[A1] << 8) | r[A0]);
        r[S1] = r[A3];
        TRACK_RECORD(S0);
        r[T1] = LOAD8U(r[S0] + kTrChannel);
        r[V0] = LOAD16S(r[S0] + kTrChannelMask);
        RUN(4);
        GOTO_IF((sra32(r[V0], r[T1]) & 1) != 0, 0x800C34D0);
    NOT_TAKEN(0x800C3474)
        r[V0] = LOAD16U(r[S0] + kTrLeft);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800C34D0);
    NOT_TAKEN(0x800C3484)
        RUN(1);
        r[A1] = LOAD16S(r[S0] + kTrBank);
        RUN(1);
        r[V1] = LOAD8U(r[S0] + kTrProgram + r[T1]);
        RUN(4);
        r[A3] = r[A2] & 0xFF;
        r[A2] = r[V1];
        r[A0] = r[T0];
        GOTO_IF((r[S1] & 0xFF) == 0, 0x800C34C8);
    NOT_TAKEN(0x800C34A4)
        RUN(1);
        r[V0] = LOAD8U(r[S0] + kTrPan + r[T1]);
        RUN(1);
        STORE32(r[SP] + 16, r[S1] & 0xFF);
        STORE32(r[SP] + 20, r[V0]);
        RUN(2);
        CALL(kVoiceNoteOn, 0x800C34C0);
    RESUME(0x800C34C0)
        RUN(1);
        STORE16(r[S0] + kTrVelocity, r[S1]);
        GOTO(0x800C34D0);
    LABEL(0x800C34C8)
        RUN(2);
        CALL(kVoiceNoteOff, 0x800C34D0);
    RESUME(0x800C34D0)
        r[RA] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(8);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// A program change of (a0, a1): a2's low byte as the channel's program, then the next wait.
// 24-byte frame: s0 (the record) at +16, ra at +20.
GAME_ROUTINE(kTrackProgram, 30, 0x800C3550)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        TRACK_RECORD(S0);
        r[V0] = LOAD8U(r[S0] + kTrChannel);
        RUN(2);
        STORE8(r[S0] + kTrProgram + r[V0], r[A2] & 0xFF);
        RUN(2);
        CALL(kDeltaTime, 0x800C3550);
    RESUME(0x800C3550)
        STORE32(r[S0] + kTrWait, r[V0]);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(6);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// One of the control-change entries that has its callee read the delta time: seq, track,
// the value, the call, then back out through the epilogue.
#define HANDLER_ENTRY(entry, callee, back, out)                                                               \
    ALIAS_ENTRY(entry)                                                                                     \
        RUN(5);                                                                                            \
        r[A0] = r[S4];                                                                                     \
        r[A1] = r[S1];                                                                                     \
        r[A2] = r[S6];                                                                                     \
        CALL(callee, back);                                                                                \
    RESUME(back)                                                                                           \
        RUN(3);                                                                                            \
        GOTO(out);

// The owner the voice-recalculating entries pass: from the sign-extended seq and track.
#define ENTRY_OWNER() ((sext16(r[S1]) << 8) | sext16(r[S4]))

// The control-change dispatch of (a0, a1), a2 the controller. The entries run with s4 =
// seq and s1 = track as received, s5 the record, s6 the value read, t0 the channel. 56-byte
// frame: the outgoing word at +16, s0-s6 at +24..+48, ra at +52.
GAME_ALIAS_BODY(kTrackControl, 198,
                (800C3618, 800C3630, 800C3650, 800C36A0, 800C36EC, 800C3748, 800C3774, 800C3794, 800C37A8, 800C37C8,
                 800C37E8, 800C3808, 800C3828, 800C3844),
                not_taken(0x800C3600), 0x800C3644, 0x800C3688, 0x800C36D4, 0x800C3700, 0x800C3740,
                not_taken(0x800C3754), 0x800C375C, label(0x800C3764), 0x800C376C, 0x800C3788, 0x800C37A0, 0x800C37BC,
                0x800C37DC, 0x800C37FC, 0x800C381C, 0x800C3838, 0x800C3854, label(0x800C3858))
{
    ALIAS_BODY_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 36, r[S3]);
        STORE32(r[SP] + 40, r[S4]);
        STORE32(r[SP] + 44, r[S5]);
        STORE32(r[SP] + 48, r[S6]);
        STORE32(r[SP] + 52, r[RA]);
        RUN(5);
        r[S4] = r[A0];
        r[S1] = r[A1];
        TRACK_RECORD(S5);
        r[T0] = LOAD8U(r[S5] + kTrChannel);
        r[V1] = LOAD32(r[S5] + kTrRead);
        RUN(1);
        r[S6] = LOAD8U(r[V1]);
        RUN(1);
        STORE32(r[S5] + kTrRead, r[V1] + 1);
        RUN(3);
        r[A2] &= 0xFF;
        GOTO_IF(r[A2] >= kControlHandlers, 0x800C3844);
    NOT_TAKEN(0x800C3600)
        RUN(2);
        r[V0] = LOAD32(kControlHandlerTable + 4 * r[A2]);
        RUN(3);
        JUMP(r[V0]);
    ALIAS_ENTRY(0x800C3618)
        // The bank.
        RUN(3);
        STORE16(r[S5] + kTrBank, r[S6]);
        RUN(2);
        GOTO(0x800C3844);
    HANDLER_ENTRY(0x800C3630, kDataEntry, 0x800C3644, 0x800C3858)
    ALIAS_ENTRY(0x800C3650)
        // The channel's volume: the voices first, with the pan; the value stored after.
        RUN(4);
        r[A0] = ENTRY_OWNER();
        r[A1] = LOAD16S(r[S5] + kTrBank);
        RUN(1);
        r[A2] = LOAD8U(r[S5] + kTrProgram + r[T0]);
        RUN(1);
        r[V0] = LOAD8U(r[S5] + kTrPan + r[T0]);
        RUN(1);
        STORE32(r[SP] + 16, r[V0]);
        RUN(3);
        r[A3] = r[S6];
        CALL(kVoiceVolumes, 0x800C3688);
    RESUME(0x800C3688)
        r[T0] = LOAD8U(r[S5] + kTrChannel);
        RUN(2);
        STORE16(r[S5] + kTrVolume + 2 * r[T0], r[S6]);
        RUN(2);
        GOTO(0x800C3844);
    ALIAS_ENTRY(0x800C36A0)
        // The channel's pan: the voices first, with the channel's volume.
        RUN(4);
        r[A0] = ENTRY_OWNER();
        r[A1] = LOAD16S(r[S5] + kTrBank);
        RUN(1);
        r[A2] = LOAD8U(r[S5] + kTrProgram + r[T0]);
        RUN(2);
        r[A3] = LOAD16S(r[S5] + kTrVolume + 2 * r[T0]);
        STORE32(r[SP] + 16, r[S6]);
        RUN(2);
        CALL(kVoiceVolumes, 0x800C36D4);
    RESUME(0x800C36D4)
        r[T0] = LOAD8U(r[S5] + kTrChannel);
        RUN(1);
        STORE8(r[S5] + kTrPan + r[T0], r[S6]);
        RUN(3);
        GOTO(0x800C3844);
    ALIAS_ENTRY(0x800C36EC)
        // The program's volume in the bank's record (a failure not tested), then the voices
        // with the channel's volume and pan.
        r[A0] = LOAD16S(r[S5] + kTrBank);
        RUN(1);
        r[A1] = LOAD8U(r[S5] + kTrProgram + r[T0]);
        RUN(2);
        r[A2] = r[S6];
        CALL(kProgramVolume, 0x800C3700);
    RESUME(0x800C3700)
        r[T0] = LOAD8U(r[S5] + kTrChannel);
        RUN(4);
        r[A0] = ENTRY_OWNER();
        r[A1] = LOAD16S(r[S5] + kTrBank);
        RUN(1);
        r[A2] = LOAD8U(r[S5] + kTrProgram + r[T0]);
        RUN(2);
        r[A3] = LOAD16S(r[S5] + kTrVolume + 2 * r[T0]);
        RUN(1);
        r[V0] = LOAD8U(r[S5] + kTrPan + r[T0]);
        STORE32(r[SP] + 16, r[V0]);
        RUN(2);
        CALL(kVoiceVolumes, 0x800C3740);
    RESUME(0x800C3740)
        RUN(2);
        GOTO(0x800C3844);
    ALIAS_ENTRY(0x800C3748)
        // The envelope offset the voice engine adds: 0 below 64, 2 from 64.
        RUN(3);
        GOTO_IF(r[S6] >= 64, 0x800C3764);
    NOT_TAKEN(0x800C3754)
        RUN(2);
        CALL(kEnvelopeOffsetZero, 0x800C375C);
    RESUME(0x800C375C)
        RUN(2);
        GOTO(0x800C3844);
    LABEL(0x800C3764)
        RUN(2);
        CALL(kEnvelopeOffsetTwo, 0x800C376C);
    RESUME(0x800C376C)
        RUN(2);
        GOTO(0x800C3844);
    HANDLER_ENTRY(0x800C3774, kToneByte1, 0x800C3788, 0x800C3858)
    ALIAS_ENTRY(0x800C3794)
        RUN(3);
        r[A0] = r[S6];
        r[A1] = r[S6];
        CALL(kReverbDepthPair, 0x800C37A0);
    RESUME(0x800C37A0)
        RUN(2);
        GOTO(0x800C3844);
    HANDLER_ENTRY(0x800C37A8, kSecondPairLow, 0x800C37BC, 0x800C3858)
    HANDLER_ENTRY(0x800C37C8, kSecondPairHigh, 0x800C37DC, 0x800C3858)
    HANDLER_ENTRY(0x800C37E8, kFirstPairLow, 0x800C37FC, 0x800C3858)
    HANDLER_ENTRY(0x800C3808, kFirstPairHigh, 0x800C381C, 0x800C3858)
    ALIAS_ENTRY(0x800C3828)
        RUN(4);
        r[A0] = r[S4];
        r[A1] = r[S1];
        CALL(kControllerReset, 0x800C3838);
    RESUME(0x800C3838)
        RUN(3);
        GOTO(0x800C3858);
    ALIAS_ENTRY(0x800C3844)
        // The common tail: the next wait.
        RUN(4);
        r[A0] = r[S4];
        r[A1] = r[S1];
        CALL(kDeltaTime, 0x800C3854);
    RESUME(0x800C3854)
        STORE32(r[S5] + kTrWait, r[V0]);
    LABEL(0x800C3858)
        r[RA] = LOAD32(r[SP] + 52);
        r[S6] = LOAD32(r[SP] + 48);
        r[S5] = LOAD32(r[SP] + 44);
        r[S4] = LOAD32(r[SP] + 40);
        r[S3] = LOAD32(r[SP] + 36);
        r[S2] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(5);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}
