// Animation scripts on an object record: start an animation from its bank (at its first
// entry, or a number of entries on), step it once a frame with its loops, advance it several
// steps at once, and test whether the end-marked frame is on its last tick. Scripts are
// 4-byte `anim_entry`s (frame value, duration, parameter); the entry after an end-marked one
// is the loop entry, whose signed halfword sends the script back that many entries.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// The script of animation a1 in the bank of the object's bank byte, into v1 (a1 left as its
// low byte): nine instructions with their three loads.
#define SCRIPT_LOOKUP()                                                                                        \
    r[V0] = LOAD8U(r[A0] + kObjAnimBank);                                                                      \
    RUN(3);                                                                                                    \
    r[V1] = LOAD32(kAnimBankTable + 4 * r[V0]);                                                                \
    RUN(3);                                                                                                    \
    r[A1] &= 0xFF;                                                                                             \
    r[V1] = LOAD32(r[V1] + 4 * r[A1])

// The entry at v1 into the object: its frame value, duration and parameter, in that order.
#define ENTRY_FIELDS()                                                                                         \
    r[V0] = LOAD16U(r[V1]);                                                                                    \
    RUN(1);                                                                                                    \
    STORE16(r[A0] + kObjFrame, r[V0]);                                                                         \
    r[V0] = LOAD8U(r[V1] + 2);                                                                                 \
    RUN(1);                                                                                                    \
    STORE8(r[A0] + kObjFrameTimer, r[V0]);                                                                     \
    r[V0] = LOAD8U(r[V1] + 3);                                                                                 \
    RUN(1);                                                                                                    \
    STORE8(r[A0] + kObjFrameParam, r[V0])

// obj_anim_set: the number, the entry, its frame value, duration and parameter, in that order.
GAME_ROUTINE(kObjAnimSet, 20)
{
    ROUTINE_BEGIN
        SCRIPT_LOOKUP();
        STORE8(r[A0] + kObjAnimNumber, r[A1]);
        STORE32(r[A0] + kObjAnimEntry, r[V1]);
        ENTRY_FIELDS();
        RETURN();
    ROUTINE_END
}

// obj_anim_set_at: a2 (its low byte) entries skipped, an end-marked entry's own frame value
// taken as the (negative) count it moves by; the frame timer keeps what the old frame left.
GAME_ROUTINE(kObjAnimSetAt, 33, label(0x8010490C), not_taken(0x8010491C), label(0x8010492C), label(0x80104930),
             label(0x8010493C))
{
    ROUTINE_BEGIN
        SCRIPT_LOOKUP();
        RUN(3);
        r[A2] &= 0xFF;
        GOTO_IF(r[A2] == 0, 0x8010493C);
    LABEL(0x8010490C)
        r[V0] = LOAD16S(r[V1]);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8010492C);
    NOT_TAKEN(0x8010491C)
        RUN(4);
        r[V1] -= r[V0] * 4;
        GOTO(0x80104930);
    LABEL(0x8010492C)
        RUN(1);
        r[V1] += kAnimEntryBytes;
    LABEL(0x80104930)
        RUN(3);
        r[A2] -= 1;
        GOTO_IF(r[A2] != 0, 0x8010490C);
    LABEL(0x8010493C)
        STORE32(r[A0] + kObjAnimEntry, r[V1]);
        STORE8(r[A0] + kObjAnimNumber, r[A1]);
        r[V0] = LOAD16U(r[V1]);
        RUN(1);
        STORE16(r[A0] + kObjFrame, r[V0]);
        r[V0] = LOAD8U(r[V1] + 3);
        RUN(2);
        STORE8(r[A0] + kObjFrameParam, r[V0]);
        RETURN();
    ROUTINE_END
}

// obj_anim_advance: a1 (its low byte) steps, each with the timer set to 1 first so that the
// step moves on. 40-byte frame: s0 (the object) at +16, s1 (steps made) at +20, s2 (steps
// wanted) at +24, ra at +28.
GAME_ROUTINE(kObjAnimAdvance, 24, label(0x80104984), 0x80104998, label(0x801049A8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(4);
        r[S2] = r[A1] & 0xFF;
        r[S0] = r[A0];
        r[S1] = 0;
        GOTO_IF(r[S2] == 0, 0x801049A8);
    LABEL(0x80104984)
        RUN(1);
        STORE8(r[S0] + kObjFrameTimer, 1);
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80104998);
    RESUME(0x80104998)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(r[S1] < r[S2], 0x80104984);
    LABEL(0x801049A8)
        r[RA] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}

// obj_anim_step: the timer down by one (mod 256); at 0 the next entry, through the loop entry
// when the frame value held in the object (not the entry's) carries the end mark.
GAME_ROUTINE(kObjAnimStep, 32, not_taken(0x801049DC), not_taken(0x801049F8), label(0x80104A0C), label(0x80104A38))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjFrameTimer);
        RUN(3);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kObjFrameTimer, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80104A38);
    NOT_TAKEN(0x801049DC)
        r[V1] = LOAD32(r[A0] + kObjAnimEntry);
        RUN(2);
        r[V1] += kAnimEntryBytes;
        STORE32(r[A0] + kObjAnimEntry, r[V1]);
        r[V0] = LOAD16S(r[A0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80104A0C);
    NOT_TAKEN(0x801049F8)
        r[V0] = LOAD16S(r[V1]);
        RUN(3);
        r[V1] -= r[V0] * 4;
        STORE32(r[A0] + kObjAnimEntry, r[V1]);
    LABEL(0x80104A0C)
        r[V1] = LOAD32(r[A0] + kObjAnimEntry);
        RUN(1);
        ENTRY_FIELDS();
    LABEL(0x80104A38)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// obj_anim_done: 1 when the frame value carries the end mark and the timer is 1 (the timer
// read only then), else 0.
GAME_ROUTINE(kObjAnimDone, 10, not_taken(0x80104A50), label(0x80104A60))
{
    ROUTINE_BEGIN
        r[V1] = LOAD16S(r[A0] + kObjFrame);
        RUN(3);
        r[V0] = 0;
        GOTO_IF(static_cast<i32>(r[V1]) >= 0, 0x80104A60);
    NOT_TAKEN(0x80104A50)
        r[V0] = LOAD8U(r[A0] + kObjFrameTimer);
        RUN(3);
        r[V0] = r[V0] == 1 ? 1 : 0;
    LABEL(0x80104A60)
        RUN(2);
        RETURN();
    ROUTINE_END
}
