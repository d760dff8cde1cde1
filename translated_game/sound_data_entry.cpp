// The sequencer's data-entry handler: the value goes to the pass count of a loop whose start
// was just marked, or to an edit of the channel's tones chosen by the first parameter-number
// pair (served only at exactly two bytes received), or to a tone or reverb attribute chosen
// by the second pair through the tone attribute setter; the next wait is read in every case.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/sound_layer_idioms.h"

using namespace kit;
using namespace game;

// 264-byte frame: the setter's outgoing arguments at +16..+71, the `program_attr` at +72, the
// `tone_edit_block` at +88 (a `tone_attr`, then `envelope_params` at +120), a1 as it came
// (a halfword) at +144, s0-s7 at +224..+252, fp at +256, ra at +260. s0 the record, s1 seq,
// s3 the value, s4 the tone, s5 the second pair's high byte, s6 its low byte.
#define ENTRY_SAVE()                                                                                       \
    RUN(1);                                                                                                \
    r[SP] -= 264;                                                                                          \
    STORE32(r[SP] + 224, r[S0]);                                                                           \
    STORE32(r[SP] + 228, r[S1]);                                                                           \
    STORE32(r[SP] + 232, r[S2]);                                                                           \
    STORE32(r[SP] + 236, r[S3]);                                                                           \
    STORE32(r[SP] + 240, r[S4]);                                                                           \
    STORE32(r[SP] + 244, r[S5]);                                                                           \
    STORE32(r[SP] + 248, r[S6]);                                                                           \
    STORE32(r[SP] + 252, r[S7]);                                                                           \
    STORE32(r[SP] + 256, r[FP]);                                                                           \
    STORE32(r[SP] + 260, r[RA])
#define ENTRY_RESTORE()                                                                                    \
    r[RA] = LOAD32(r[SP] + 260);                                                                           \
    r[FP] = LOAD32(r[SP] + 256);                                                                           \
    r[S7] = LOAD32(r[SP] + 252);                                                                           \
    r[S6] = LOAD32(r[SP] + 248);                                                                           \
    r[S5] = LOAD32(r[SP] + 244);                                                                           \
    r[S4] = LOAD32(r[SP] + 240);                                                                           \
    r[S3] = LOAD32(r[SP] + 236);                                                                           \
    r[S2] = LOAD32(r[SP] + 232);                                                                           \
    r[S1] = LOAD32(r[SP] + 228);                                                                           \
    r[S0] = LOAD32(r[SP] + 224)

// The tone read or write of tone s4 through the block at +88 (the call is the caller's).
#define ENTRY_TONE_ARGS()                                                                                  \
    TRACK_PROGRAM();                                                                                       \
    RUN(2);                                                                                                \
    r[A2] = sext16(r[S4]);                                                                                 \
    r[A3] = r[SP] + 88

// The tone attribute setter's arguments: bank, program, tone `tone`, the 50-byte block by
// value (its first four bytes in a3, the rest into the outgoing words), the attribute number
// (the second pair's low byte) and the value's low byte.
#define COPY_BLOCK_WORD(i)                                                                                 \
    r[T0] = LOAD32(r[SP] + 92 + 4 * (i));                                                                  \
    STORE32(r[SP] + 16 + 4 * (i), r[T0]);
#define SETTER_ARGS(tone)                                                                                  \
    TRACK_PROGRAM();                                                                                       \
    RUN(1);                                                                                                \
    r[A2] = tone;                                                                                          \
    r[T0] = LOAD16U(r[SP] + 88);                                                                           \
    r[T1] = LOAD16U(r[SP] + 90);                                                                           \
    RUN(2);                                                                                                \
    r[A3] = (r[T1] << 16) | r[T0];                                                                         \
    REPEAT(11, COPY_BLOCK_WORD)                                                                            \
    r[T0] = LOAD16U(r[SP] + 136);                                                                          \
    STORE16(r[SP] + 60, r[T0]);                                                                            \
    STORE32(r[SP] + 64, r[S6]);                                                                            \
    RUN(1);                                                                                                \
    STORE32(r[SP] + 68, r[S3] & 0xFF)

// The data entry of (a0, a1), a2 the value.
GAME_ROUTINE(kDataEntry, 360, 0x800C4110, not_taken(0x800C4120), not_taken(0x800C4130), label(0x800C4140),
             not_taken(0x800C4154), not_taken(0x800C4168), not_taken(0x800C4170), not_taken(0x800C417C),
             not_taken(0x800C4188), label(0x800C418C), not_taken(0x800C41A0), 0x800C41C0, 0x800C41EC,
             label(0x800C41F4), label(0x800C41F8), not_taken(0x800C420C), 0x800C422C, 0x800C4258, label(0x800C4260),
             label(0x800C4264), not_taken(0x800C4278), 0x800C4298, 0x800C42C4, label(0x800C42CC), 0x800C42DC,
             label(0x800C42EC), not_taken(0x800C4300), not_taken(0x800C4318), label(0x800C431C),
             not_taken(0x800C4330), 0x800C43C8, label(0x800C43D0), 0x800C4468, 0x800C4478, label(0x800C4488),
             0x800C4498, label(0x800C449C))
{
    ROUTINE_BEGIN
        ENTRY_SAVE();
        STORE16(r[SP] + 144, r[A1]);
        TRACK_RECORD(S0);
        RUN(2);
        r[S1] = r[A0];
        r[S3] = r[A2];
        TRACK_PROGRAM();
        RUN(3);
        r[A2] = r[SP] + 72;
        CALL(kProgramRead, 0x800C4110);
    RESUME(0x800C4110)
        // A loop start pending: the value is the loop count.
        r[V0] = LOAD8U(r[S0] + kTrLoopSeen);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x800C4140);
    NOT_TAKEN(0x800C4120)
        r[V0] = LOAD8U(r[S0] + kTrLoopGiven);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800C4140);
    NOT_TAKEN(0x800C4130)
        STORE8(r[S0] + kTrLoopCount, r[S3]);
        RUN(1);
        STORE8(r[S0] + kTrLoopGiven, 1);
        RUN(1);
        GOTO(0x800C4488);
    LABEL(0x800C4140)
        r[V0] = LOAD8U(r[S0] + kTrFirstCount);
        RUN(4);
        GOTO_IF(r[V0] != 2, 0x800C42EC);
    NOT_TAKEN(0x800C4154)
        r[V0] = LOAD8U(r[S0] + kTrFirstLow);
        r[V1] = LOAD8U(r[S0] + kTrFirstHigh);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x800C42CC);
    NOT_TAKEN(0x800C4168)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C4260);
    NOT_TAKEN(0x800C4170)
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800C41F4);
    NOT_TAKEN(0x800C417C)
        RUN(3);
        GOTO_IF(r[V0] != 2, 0x800C42CC);
    NOT_TAKEN(0x800C4188)
        // (2, 0): byte +4 of each tone stored back as read.
        RUN(1);
        r[S4] = 0;
    LABEL(0x800C418C)
        r[V0] = LOAD8U(r[SP] + 72);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[S4]) >= static_cast<i32>(r[V0]), 0x800C42CC);
    NOT_TAKEN(0x800C41A0)
        ENTRY_TONE_ARGS();
        RUN(2);
        CALL(kToneRead, 0x800C41C0);
    RESUME(0x800C41C0)
        r[V0] = LOAD8U(r[SP] + 88 + 4);
        RUN(1);
        STORE8(r[SP] + 88 + 4, r[V0]);
        ENTRY_TONE_ARGS();
        RUN(2);
        CALL(kToneWrite, 0x800C41EC);
    RESUME(0x800C41EC)
        RUN(2);
        r[S4] += 1;
        GOTO(0x800C418C);
    LABEL(0x800C41F4)
        // (1, 0): byte +5 the same way.
        RUN(1);
        r[S4] = 0;
    LABEL(0x800C41F8)
        r[V0] = LOAD8U(r[SP] + 72);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[S4]) >= static_cast<i32>(r[V0]), 0x800C42CC);
    NOT_TAKEN(0x800C420C)
        ENTRY_TONE_ARGS();
        RUN(2);
        CALL(kToneRead, 0x800C422C);
    RESUME(0x800C422C)
        r[V0] = LOAD8U(r[SP] + 88 + 5);
        RUN(1);
        STORE8(r[SP] + 88 + 5, r[V0]);
        ENTRY_TONE_ARGS();
        RUN(2);
        CALL(kToneWrite, 0x800C4258);
    RESUME(0x800C4258)
        RUN(2);
        r[S4] += 1;
        GOTO(0x800C41F8);
    LABEL(0x800C4260)
        // (0, 0): bytes +12 and +13 of each tone = the value & 0x7F.
        RUN(1);
        r[S4] = 0;
    LABEL(0x800C4264)
        r[V0] = LOAD8U(r[SP] + 72);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[S4]) >= static_cast<i32>(r[V0]), 0x800C42CC);
    NOT_TAKEN(0x800C4278)
        ENTRY_TONE_ARGS();
        RUN(2);
        CALL(kToneRead, 0x800C4298);
    RESUME(0x800C4298)
        RUN(1);
        STORE8(r[SP] + 88 + 12, r[S3] & 0x7F);
        STORE8(r[SP] + 88 + 13, r[S3] & 0x7F);
        ENTRY_TONE_ARGS();
        RUN(2);
        CALL(kToneWrite, 0x800C42C4);
    RESUME(0x800C42C4)
        RUN(2);
        r[S4] += 1;
        GOTO(0x800C4264);
    LABEL(0x800C42CC)
        r[A1] = LOAD16S(r[SP] + 144);
        RUN(3);
        r[A0] = r[S1];
        CALL(kDeltaTime, 0x800C42DC);
    RESUME(0x800C42DC)
        STORE32(r[S0] + kTrWait, r[V0]);
        STORE8(r[S0] + kTrFirstCount, 0);
        RUN(2);
        GOTO(0x800C449C);
    LABEL(0x800C42EC)
        r[V0] = LOAD8U(r[S0] + kTrSecondCount);
        RUN(4);
        GOTO_IF(r[V0] != 2, 0x800C4488);
    NOT_TAKEN(0x800C4300)
        r[S5] = LOAD8U(r[S0] + kTrSecondHigh);
        r[S6] = LOAD8U(r[S0] + kTrSecondLow);
        RUN(4);
        GOTO_IF(r[S5] != 16, 0x800C43D0);
    NOT_TAKEN(0x800C4318)
        RUN(1);
        r[S4] = 0;
    LABEL(0x800C431C)
        r[V0] = LOAD8U(r[SP] + 72);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[S4]) >= static_cast<i32>(r[V0]), 0x800C4468);
    NOT_TAKEN(0x800C4330)
        SETTER_ARGS(sext16(r[S4]));
        RUN(2);
        CALL(kToneAttrSet, 0x800C43C8);
    RESUME(0x800C43C8)
        RUN(2);
        r[S4] += 1;
        GOTO(0x800C431C);
    LABEL(0x800C43D0)
        // Any other selector (20, 30 and 40 among them) names a tone.
        SETTER_ARGS(r[S5]);
        RUN(2);
        CALL(kToneAttrSet, 0x800C4468);
    RESUME(0x800C4468)
        r[A1] = LOAD16S(r[SP] + 144);
        RUN(3);
        r[A0] = r[S1];
        CALL(kDeltaTime, 0x800C4478);
    RESUME(0x800C4478)
        STORE32(r[S0] + kTrWait, r[V0]);
        STORE8(r[S0] + kTrSecondCount, 0);
        RUN(2);
        GOTO(0x800C449C);
    LABEL(0x800C4488)
        r[A1] = LOAD16S(r[SP] + 144);
        RUN(3);
        r[A0] = r[S1];
        CALL(kDeltaTime, 0x800C4498);
    RESUME(0x800C4498)
        STORE32(r[S0] + kTrWait, r[V0]);
    LABEL(0x800C449C)
        ENTRY_RESTORE();
        RUN(90);
        r[SP] += 264;
        RETURN();
    ROUTINE_END
}
