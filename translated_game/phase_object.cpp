// A three-phase timed sequence run by one object: the dispatcher calls the routine of its
// phase from `phase_routines`; phase 0 plays a sound, marks the spot on stages 1 to 4 and,
// for an object with parameter bit 7, flags its kind, spawns and releases the player; phase 1
// sends two rings of 16 effects 30 frames apart; phase 2 requests music 25, waits for it to
// load, waits 240 frames more, hands the player over to its state 4 and frees the object.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// obj_phase_dispatch: the routine of phase +3, a0 unchanged; its v0 returned. 24-byte frame,
// ra at +16.
GAME_ROUTINE(kObjPhaseDispatch, 15, 0x80109988)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjByte3);
        RUN(5);
        r[V0] = kPhaseRoutines + 4 * r[V0];
        r[V0] = LOAD32(r[V0]);
        RUN(2);
        CALL(r[V0], 0x80109988);
    RESUME(0x80109988)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// A record marked in use with `kind` and the object's whole position words (s1 the object,
// the record in v0).
#define PLACE_AT_OBJECT(kind)                                                                                  \
    RUN(1);                                                                                                    \
    r[V1] = 1;                                                                                                 \
    STORE8(r[V0] + kObjInUse, r[V1]);                                                                          \
    RUN(1);                                                                                                    \
    r[V1] = (kind);                                                                                            \
    STORE8(r[V0] + kObjKind, r[V1])
#define COPY_POSITION()                                                                                        \
    r[V1] = LOAD32(r[S1] + kObjX);                                                                             \
    RUN(1);                                                                                                    \
    STORE32(r[V0] + kObjX, r[V1]);                                                                             \
    r[V1] = LOAD32(r[S1] + kObjY);                                                                             \
    RUN(1);                                                                                                    \
    STORE32(r[V0] + kObjY, r[V1])

// obj_phase0: one call. 40-byte frame: s0-s3 from +16, ra at +32; s1 the object, s0 the flag
// table index.
GAME_ROUTINE(kObjPhase0, 76, 0x801099C0, not_taken(0x801099D4), 0x801099DC, not_taken(0x801099E4),
             label(0x80109A0C), not_taken(0x80109A1C), label(0x80109A28), not_taken(0x80109A3C), 0x80109A48,
             label(0x80109A5C), not_taken(0x80109A6C), 0x80109A74, label(0x80109A88))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(4);
        r[S1] = r[A0];
        r[A1] = kPhaseSound;
        CALL(kSfxPlayPanned, 0x801099C0);
    RESUME(0x801099C0)
        r[V0] = LOAD8U(kStageIndex);
        RUN(4);
        GOTO_IF(!(r[V0] - 1 < 4), 0x80109A0C);
    NOT_TAKEN(0x801099D4)
        RUN(2);
        CALL(kObjAllocP4, 0x801099DC);
    RESUME(0x801099DC)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80109A0C);
    NOT_TAKEN(0x801099E4)
        PLACE_AT_OBJECT(kKindPhaseMark);
        COPY_POSITION();
    LABEL(0x80109A0C)
        r[V0] = LOAD8U(r[S1] + kObjParam);
        RUN(3);
        GOTO_IF(!(r[V0] & 0x80), 0x80109A88);
    NOT_TAKEN(0x80109A1C)
        RUN(3);
        r[S0] = 0;
    LABEL(0x80109A28)
        r[V1] = LOAD8U(r[S1] + kObjKind);
        r[V0] = LOAD8U(kFlagKindTable + r[S0]);
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x80109A5C);
    NOT_TAKEN(0x80109A3C)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = 1;
        CALL(kP4SpawnAt, 0x80109A48);
    RESUME(0x80109A48)
        r[V0] = LOAD8U(kKindFlagBits);
        RUN(3);
        STORE8(kKindFlagBits, r[V0] | 1u << r[S0]);
    LABEL(0x80109A5C)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(signed_less(r[S0], 8), 0x80109A28);
    NOT_TAKEN(0x80109A6C)
        RUN(2);
        CALL(kPlayerRelease, 0x80109A74);
    RESUME(0x80109A74)
        RUN(2);
        STORE8(kPhaseSceneBytes, 0);
        STORE8(kPhaseSceneBytes + 1, 0);
        STORE8(kPhaseSceneBytes + 2, 0);
    LABEL(0x80109A88)
        RUN(5);
        r[V0] = 1;
        STORE8(r[S1] + kObjCountdown, r[V0]);
        STORE8(r[S1] + kObjByte3, r[V0]);
        STORE8(r[S1] + kObjByte4, 0);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// obj_phase1: on the call that brings the countdown to 0, a ring of 16 effect records (s0 the
// index; a full pool skips one), then the second ring 30 frames on, then the object freed
// (parameter bit 7) or on to phase 2 with 180 frames. Frame and s1 as phase 0's.
GAME_ROUTINE(kObjPhase1, 64, not_taken(0x80109B00), label(0x80109B04), 0x80109B0C, not_taken(0x80109B14),
             label(0x80109B40), not_taken(0x80109B50), not_taken(0x80109B60), label(0x80109B78),
             not_taken(0x80109B88), 0x80109B90, label(0x80109B98), label(0x80109BA8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(1);
        r[S1] = r[A0];
        r[V0] = LOAD8U(r[S1] + kObjCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S1] + kObjCountdown, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80109BA8);
    NOT_TAKEN(0x80109B00)
        RUN(1);
        r[S0] = 0;
    LABEL(0x80109B04)
        RUN(2);
        CALL(kObjAllocFx, 0x80109B0C);
    RESUME(0x80109B0C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80109B40);
    NOT_TAKEN(0x80109B14)
        PLACE_AT_OBJECT(kKindPhaseRing);
        STORE8(r[V0] + kObjParam, r[S0]);
        COPY_POSITION();
    LABEL(0x80109B40)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(signed_less(r[S0], kRingRecords), 0x80109B04);
    NOT_TAKEN(0x80109B50)
        r[V0] = LOAD8U(r[S1] + kObjByte4);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80109B78);
    NOT_TAKEN(0x80109B60)
        RUN(1);
        r[V0] = kRingGap;
        STORE8(r[S1] + kObjCountdown, r[V0]);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S1] + kObjByte4, r[V0]);
        RUN(2);
        GOTO(0x80109BA8);
    LABEL(0x80109B78)
        r[V0] = LOAD8U(r[S1] + kObjParam);
        RUN(3);
        GOTO_IF(!(r[V0] & 0x80), 0x80109B98);
    NOT_TAKEN(0x80109B88)
        RUN(2);
        r[A0] = r[S1];
        CALL(kObjFree, 0x80109B90);
    RESUME(0x80109B90)
        RUN(2);
        GOTO(0x80109BA8);
    LABEL(0x80109B98)
        RUN(1);
        r[V0] = kMusicWait;
        r[V1] = 2;
        STORE8(r[S1] + kObjCountdown, r[V0]);
        STORE8(r[S1] + kObjByte3, r[V1]);
        STORE8(r[S1] + kObjByte4, 0);
    LABEL(0x80109BA8)
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// obj_phase2, by the step +4: 0 counts down and requests the music, 1 waits for it to load and
// sets 240 frames, 2 goes on at obj_phase2_end, any other does nothing; every way out leaves
// through obj_phase2_ret. 24-byte frame: s0 the object at +16, ra at +20.
GAME_ROUTINE(kObjPhase2, 40, not_taken(0x80109BF4), not_taken(0x80109C00), not_taken(0x80109C0C),
             not_taken(0x80109C28), 0x80109C30, label(0x80109C40), not_taken(0x80109C50))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V1] = LOAD8U(r[S0] + kObjByte4);
        RUN(6);
        GOTO_IF(r[V1] == 1, 0x80109C40);
    NOT_TAKEN(0x80109BF4)
        RUN(3);
        JUMP_IF(r[V1] == 2, kObjPhase2End);
    NOT_TAKEN(0x80109C00)
        RUN(3);
        JUMP_IF(r[V1] != 0, kObjPhase2Ret);
    NOT_TAKEN(0x80109C0C)
        r[V0] = LOAD8U(r[S0] + kObjCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kObjCountdown, r[V0]);
        RUN(3);
        JUMP_IF(r[V0] != 0, kObjPhase2Ret);
    NOT_TAKEN(0x80109C28)
        RUN(2);
        r[A0] = kPhaseMusic;
        CALL(kBgmRequest, 0x80109C30);
    RESUME(0x80109C30)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjByte4, r[V0]);
        RUN(2);
        JUMP(kObjPhase2Ret);
    LABEL(0x80109C40)
        r[V0] = LOAD8U(kBgmLoadPending);
        RUN(3);
        JUMP_IF(r[V0] != 0, kObjPhase2Ret);
    NOT_TAKEN(0x80109C50)
        RUN(1);
        r[V0] = kEndWait;
        STORE8(r[S0] + kObjCountdown, r[V0]);
        RUN(1);
        r[V0] = 2;
        STORE8(r[S0] + kObjByte4, r[V0]);
        RUN(2);
        JUMP(kObjPhase2Ret);
    ROUTINE_END
}

// obj_phase2_end: in obj_phase2's frame with s0 the object; when the countdown reaches 0 the
// two scene bytes, the player's state 4 and the object freed (its return is obj_phase2_ret's
// start, which follows).
GAME_ROUTINE(kObjPhase2End, 15, not_taken(0x80109C84), 0x80109C98)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjCountdown);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kObjCountdown, r[V0]);
        RUN(3);
        JUMP_IF(r[V0] != 0, kObjPhase2Ret);
    NOT_TAKEN(0x80109C84)
        RUN(1);
        r[V0] = 1;
        STORE8(kPhaseEndFlag, r[V0]);
        STORE8(kPhaseEndClear, 0);
        RUN(2);
        CALL(kPlayerToState4, 0x80109C98);
    RESUME(0x80109C98)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFree, kObjPhase2Ret);
    ROUTINE_END
}

// obj_phase2_ret: ra and s0 back, the 24-byte frame released.
GAME_ROUTINE(kObjPhase2Ret, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
