// The sequencer's control handlers that the control-change dispatch calls: a switch of byte
// +1 of every tone of the channel's program, the controller reset, the two parameter-number
// pairs, the loop markers carried by the second pair's high byte (20 loop start, 30 loop
// end) with their pass count, and the per-track callback (high byte 40). Each ends with the
// delta time that follows the event.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/sound_layer_idioms.h"

using namespace kit;
using namespace game;

namespace {

// Tone byte +1 by the value: below 64 2, 64 to 127 0, 128 and above as it was.
constexpr u32 tone_switch(u32 value, u32 old)
{
    return (value & 0xFF) < 64 ? 2 : ((value - 64) & 0xFF) < 64 ? 0 : old;
}

} // namespace

// Tone byte +1 of each tone of the channel's program by a2. The tone-editing frame.
GAME_ROUTINE(kToneByte1, 89, 0x800C3B7C, label(0x800C3B80), not_taken(0x800C3B94), 0x800C3BB8, 0x800C3C1C,
             label(0x800C3C24), 0x800C3C30)
{
    ROUTINE_BEGIN
        TONE_SETTER_SAVE();
        TRACK_RECORD(S0);
        RUN(3);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[S3] = r[A2];
        TRACK_PROGRAM();
        RUN(3);
        r[A2] = r[SP] + 16;
        CALL(kProgramRead, 0x800C3B7C);
    RESUME(0x800C3B7C)
        RUN(1);
        r[S4] = 0;
    LABEL(0x800C3B80)
        r[V0] = LOAD8U(r[SP] + 16);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[S4]) >= static_cast<i32>(r[V0]), 0x800C3C24);
    NOT_TAKEN(0x800C3B94)
        TRACK_PROGRAM();
        RUN(5);
        r[A2] = sext16(r[S4]);
        r[A3] = r[SP] + 32;
        CALL(kToneRead, 0x800C3BB8);
    RESUME(0x800C3BB8)
        r[V0] = LOAD8U(r[SP] + 32 + 1);
        RUN(14);
        STORE8(r[SP] + 32 + 1, tone_switch(r[S3], r[V0]));
        TRACK_PROGRAM();
        RUN(5);
        r[A2] = sext16(r[S4]);
        r[A3] = r[SP] + 32;
        CALL(kToneWrite, 0x800C3C1C);
    RESUME(0x800C3C1C)
        RUN(2);
        r[S4] += 1;
        GOTO(0x800C3B80);
    LABEL(0x800C3C24)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kDeltaTime, 0x800C3C30);
    RESUME(0x800C3C30)
        STORE32(r[S0] + kTrWait, r[V0]);
        TONE_SETTER_RESTORE();
        RUN(2);
        r[SP] += 112;
        RETURN();
    ROUTINE_END
}

// A 24-byte frame: s0 (the record) at +16, ra at +20.
#define SAVE_S0()                                                                                          \
    RUN(1);                                                                                                \
    r[SP] -= 24;                                                                                           \
    STORE32(r[SP] + 16, r[S0]);                                                                            \
    STORE32(r[SP] + 20, r[RA])
#define RESTORE_S0_RETURN()                                                                                \
    r[RA] = LOAD32(r[SP] + 20);                                                                            \
    r[S0] = LOAD32(r[SP] + 16);                                                                            \
    RUN(2);                                                                                                \
    r[SP] += 24;                                                                                           \
    RETURN()

// A 32-byte frame: s0 (the record), s1 (seq), s2 (track) at +16..+24, ra at +28.
#define SAVE_S0_S2()                                                                                       \
    RUN(1);                                                                                                \
    r[SP] -= 32;                                                                                           \
    STORE32(r[SP] + 16, r[S0]);                                                                            \
    STORE32(r[SP] + 20, r[S1]);                                                                            \
    STORE32(r[SP] + 24, r[S2]);                                                                            \
    STORE32(r[SP] + 28, r[RA])
#define RESTORE_S0_S2_RETURN()                                                                             \
    r[RA] = LOAD32(r[SP] + 28);                                                                            \
    r[S2] = LOAD32(r[SP] + 24);                                                                            \
    r[S1] = LOAD32(r[SP] + 20);                                                                            \
    r[S0] = LOAD32(r[SP] + 16);                                                                            \
    RUN(2);                                                                                                \
    r[SP] += 32;                                                                                           \
    RETURN()

// The controller reset of (a0, a1): reverb off and the envelope offset 0 first, then the
// channel's program back to the channel's number, the first pair cleared, the channel's
// volume 127 and pan 64; nothing else of the track.
GAME_ROUTINE(kControllerReset, 50, 0x800C3CB0, 0x800C3CB8, 0x800C3D0C)
{
    ROUTINE_BEGIN
        SAVE_S0_S2();
        TRACK_RECORD(S0);
        RUN(3);
        r[S1] = r[A0];
        r[S2] = r[A1];
        CALL(kReverbOff, 0x800C3CB0);
    RESUME(0x800C3CB0)
        RUN(2);
        CALL(kEnvelopeOffsetZero, 0x800C3CB8);
    RESUME(0x800C3CB8)
        r[V0] = LOAD8U(r[S0] + kTrChannel);
        RUN(2);
        STORE8(r[S0] + kTrProgram + r[V0], r[V0]);
        STORE8(r[S0] + kTrFirstLow, 0);
        STORE8(r[S0] + kTrFirstHigh, 0);
        RUN(10);
        STORE16(r[S0] + kTrVolume + 2 * r[V0], 127);
        STORE8(r[S0] + kTrPan + r[V0], 64);
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kDeltaTime, 0x800C3D0C);
    RESUME(0x800C3D0C)
        STORE32(r[S0] + kTrWait, r[V0]);
        RESTORE_S0_S2_RETURN();
    ROUTINE_END
}

// The second pair's low byte of (a0, a1) = a2: a loop count when a loop start is pending,
// else the parameter number (not while the high byte is 30 or 20); the track's callback
// for high byte 40; then the next wait.
GAME_ROUTINE(kSecondPairLow, 76, not_taken(0x800C3D88), not_taken(0x800C3D98), label(0x800C3DA8), not_taken(0x800C3DBC),
             not_taken(0x800C3DC8), label(0x800C3DDC), not_taken(0x800C3DEC), not_taken(0x800C3E20), 0x800C3E30,
             0x800C3E3C)
{
    ROUTINE_BEGIN
        SAVE_S0_S2();
        TRACK_RECORD(S0);
        RUN(3);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[V0] = LOAD8U(r[S0] + kTrLoopSeen);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x800C3DA8);
    NOT_TAKEN(0x800C3D88)
        r[V0] = LOAD8U(r[S0] + kTrLoopGiven);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800C3DA8);
    NOT_TAKEN(0x800C3D98)
        STORE8(r[S0] + kTrLoopCount, r[A2]);
        RUN(1);
        STORE8(r[S0] + kTrLoopGiven, 1);
        RUN(1);
        GOTO(0x800C3DDC);
    LABEL(0x800C3DA8)
        r[V0] = LOAD8U(r[S0] + kTrSecondHigh);
        RUN(4);
        GOTO_IF(r[V0] == 30, 0x800C3DDC);
    NOT_TAKEN(0x800C3DBC)
        RUN(3);
        GOTO_IF(r[V0] == 20, 0x800C3DDC);
    NOT_TAKEN(0x800C3DC8)
        STORE8(r[S0] + kTrSecondLow, r[A2]);
        r[V0] = LOAD8U(r[S0] + kTrSecondCount);
        RUN(2);
        STORE8(r[S0] + kTrSecondCount, r[V0] + 1);
    LABEL(0x800C3DDC)
        r[V0] = LOAD8U(r[S0] + kTrSecondHigh);
        RUN(3);
        GOTO_IF(r[V0] != 40, 0x800C3E30);
    NOT_TAKEN(0x800C3DEC)
        RUN(10);
        r[V0] = LOAD32(kTrackCallbackTable + 64 * r[S1] + 4 * r[S2]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C3E30);
    NOT_TAKEN(0x800C3E20)
        RUN(4);
        r[A0] = r[S1];
        r[A1] = r[S2];
        r[A2] &= 0xFF;
        CALL(r[V0], 0x800C3E30);
    RESUME(0x800C3E30)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S2];
        CALL(kDeltaTime, 0x800C3E3C);
    RESUME(0x800C3E3C)
        STORE32(r[S0] + kTrWait, r[V0]);
        RESTORE_S0_S2_RETURN();
    ROUTINE_END
}

// The second pair's high byte of (a0, a1) = a2, and the loop markers: 20 the loop start
// (taken after the delta time), 30 the loop end (back to the start while the count lasts;
// 127 and above for ever, with the wait 0).
GAME_ROUTINE(kSecondPairHigh, 81, not_taken(0x800C3EA0), not_taken(0x800C3EAC), 0x800C3ECC, label(0x800C3ED4), 0x800C3EE8,
             label(0x800C3F00), not_taken(0x800C3F14), 0x800C3F20, label(0x800C3F28), not_taken(0x800C3F34),
             0x800C3F44, not_taken(0x800C3F58), label(0x800C3F68), label(0x800C3F70), 0x800C3F78, label(0x800C3F8C))
{
    ROUTINE_BEGIN
        SAVE_S0();
        TRACK_RECORD(S0);
        RUN(3);
        r[A2] &= 0xFF;
        GOTO_IF(r[A2] == 20, 0x800C3ED4);
    NOT_TAKEN(0x800C3EA0)
        RUN(3);
        GOTO_IF(r[A2] == 30, 0x800C3F00);
    NOT_TAKEN(0x800C3EAC)
        RUN(1);
        STORE8(r[S0] + kTrSecondHigh, r[A2]);
        r[V0] = LOAD8U(r[S0] + kTrSecondCount);
        RUN(2);
        STORE8(r[S0] + kTrSecondCount, r[V0] + 1);
        RUN(2);
        CALL(kDeltaTime, 0x800C3ECC);
    RESUME(0x800C3ECC)
        RUN(1);
        STORE32(r[S0] + kTrWait, r[V0]);
        GOTO(0x800C3F8C);
    LABEL(0x800C3ED4)
        STORE8(r[S0] + kTrSecondHigh, 20);
        RUN(1);
        STORE8(r[S0] + kTrLoopSeen, 1);
        RUN(2);
        CALL(kDeltaTime, 0x800C3EE8);
    RESUME(0x800C3EE8)
        STORE32(r[S0] + kTrWait, r[V0]);
        r[V0] = LOAD32(r[S0] + kTrRead);
        RUN(1);
        STORE32(r[S0] + kTrLoopStart, r[V0]);
        RUN(2);
        GOTO(0x800C3F8C);
    LABEL(0x800C3F00)
        STORE8(r[S0] + kTrSecondHigh, 30);
        r[V1] = LOAD8U(r[S0] + kTrLoopCount);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x800C3F28);
    NOT_TAKEN(0x800C3F14)
        STORE8(r[S0] + kTrLoopGiven, 0);
        RUN(2);
        CALL(kDeltaTime, 0x800C3F20);
    RESUME(0x800C3F20)
        RUN(1);
        STORE32(r[S0] + kTrWait, r[V0]);
        GOTO(0x800C3F8C);
    LABEL(0x800C3F28)
        RUN(3);
        GOTO_IF(r[V1] >= 127, 0x800C3F70);
    NOT_TAKEN(0x800C3F34)
        RUN(1);
        STORE8(r[S0] + kTrLoopCount, r[V1] - 1);
        RUN(2);
        CALL(kDeltaTime, 0x800C3F44);
    RESUME(0x800C3F44)
        STORE32(r[S0] + kTrWait, r[V0]);
        r[V1] = LOAD8U(r[S0] + kTrLoopCount);
        RUN(3);
        GOTO_IF(r[V1] == 0, 0x800C3F68);
    NOT_TAKEN(0x800C3F58)
        r[V0] = LOAD32(r[S0] + kTrLoopStart);
        RUN(1);
        STORE32(r[S0] + kTrRead, r[V0]);
        RUN(1);
        GOTO(0x800C3F8C);
    LABEL(0x800C3F68)
        RUN(1);
        STORE8(r[S0] + kTrLoopGiven, 0);
        GOTO(0x800C3F8C);
    LABEL(0x800C3F70)
        RUN(2);
        CALL(kDeltaTime, 0x800C3F78);
    RESUME(0x800C3F78)
        STORE32(r[S0] + kTrWait, 0);
        r[V0] = LOAD32(r[S0] + kTrLoopStart);
        RUN(2);
        STORE32(r[S0] + kTrRead, r[V0]);
    LABEL(0x800C3F8C)
        RESTORE_S0_RETURN();
    ROUTINE_END
}

// A byte of the first parameter-number pair (a2 into `field`), its count up by one, then
// the next wait.
#define FIRST_PAIR(entry, field, read)                                                                     \
    GAME_ROUTINE(entry, 30, read)                                                                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            SAVE_S0();                                                                                     \
            TRACK_RECORD(S0);                                                                              \
            RUN(1);                                                                                        \
            STORE8(r[S0] + (field), r[A2]);                                                                \
            r[V0] = LOAD8U(r[S0] + kTrFirstCount);                                                         \
            RUN(2);                                                                                        \
            STORE8(r[S0] + kTrFirstCount, r[V0] + 1);                                                      \
            RUN(4);                                                                                        \
            CALL(kDeltaTime, read);                                                                        \
        RESUME(read)                                                                                       \
            STORE32(r[S0] + kTrWait, r[V0]);                                                               \
            RESTORE_S0_RETURN();                                                                           \
        ROUTINE_END                                                                                        \
    }
FIRST_PAIR(kFirstPairLow, kTrFirstLow, 0x800C4000)
FIRST_PAIR(kFirstPairHigh, kTrFirstHigh, 0x800C4078)
