// Three action states in which the pad does not move the player: the volley (80 frames in
// place, nine kind-13 objects from the second pool one every 8 frames, then the state that fits
// where the player is), the scripted pose (an animation and facing other code chose, held until
// it changes the state) and the thrown flight (straight along x at the speed it was given until a
// side contact, then the damage it was given and the hurt state). The framed routines keep the
// record in s0 across their calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

// One test of the volley's end: v1 = `state` and on to the store at 0x8010E31C while the record's
// `flag` is set, else on at `next`.
#define STATE_IF_SET(flag, state, taken, next)                                                               \
        r[V0] = LOAD8U(r[S0] + (flag));                                                                        \
        RUN(2);                                                                                                \
        r[V1] = state;                                                                                         \
        GOTO_IF(r[V0] == 0, next);                                                                             \
    NOT_TAKEN(taken)                                                                                           \
        RUN(2);                                                                                                \
        GOTO(0x8010E31C);

// player_volley: 24-byte frame, s0 the record; v1 the state that follows, chosen at the end.
GAME_ROUTINE(kPlayerVolley, 74, not_taken(0x8010E238), 0x8010E264, 0x8010E26C, 0x8010E274, not_taken(0x8010E280),
             not_taken(0x8010E298), 0x8010E2A0, not_taken(0x8010E2A8), label(0x8010E2B8), not_taken(0x8010E2D0),
             not_taken(0x8010E2E8), label(0x8010E2F0), not_taken(0x8010E2FC), label(0x8010E304), not_taken(0x8010E310),
             label(0x8010E318), label(0x8010E31C), label(0x8010E330))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010E26C);
    NOT_TAKEN(0x8010E238)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        RUN(1);
        STORE8(r[S0] + kPlayerTimer, 65);
        RUN(1);
        STORE8(r[S0] + kPlayerTimer2, 80);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 75;
        CALL(kObjAnimSet, 0x8010E264);
    RESUME(0x8010E264)
        RUN(2);
        r[A0] = 47;
        CALL(kSfxPlay, 0x8010E26C);
    RESUME(0x8010E26C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010E274);
    RESUME(0x8010E274)
        r[V0] = LOAD8U(r[S0] + kPlayerTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E2B8);
    NOT_TAKEN(0x8010E280)
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerTimer, r[V0]);
        RUN(3);
        GOTO_IF((r[V0] & 7) != 0, 0x8010E2B8);
    NOT_TAKEN(0x8010E298)
        RUN(2);
        CALL(kObjAllocP2, 0x8010E2A0);
    RESUME(0x8010E2A0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E2B8);
    NOT_TAKEN(0x8010E2A8)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, 13);
    LABEL(0x8010E2B8)
        r[V0] = LOAD8U(r[S0] + kPlayerTimer2);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerTimer2, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010E330);
    NOT_TAKEN(0x8010E2D0)
        STORE8(r[S0] + kPlayerProtectScript, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
    STATE_IF_SET(kPlayerFreeMove, kStateFreeMove, 0x8010E2E8, 0x8010E2F0)
    LABEL(0x8010E2F0)
    STATE_IF_SET(kPlayerOnLadder, kStateLadder, 0x8010E2FC, 0x8010E304)
    LABEL(0x8010E304)
    STATE_IF_SET(kPlayerAirborne, kStateFall, 0x8010E310, 0x8010E318)
    LABEL(0x8010E318)
        RUN(1);
        r[V1] = kStateStand;
    LABEL(0x8010E31C)
        RUN(4);
        STORE8(r[S0] + kPlayerState, r[V1]);
    LABEL(0x8010E330)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_scripted_pose: no frame; both ways end in a tail call with the caller's ra. Its code
// lies between the two translated units of the player code, so its range is the routine
// alone.
GAME_ROUTINE(kPlayerScriptedPose, 12, not_taken(0x8010EA30), label(0x8010EA4C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010EA4C);
    NOT_TAKEN(0x8010EA30)
        RUN(1);
        STORE8(r[A0] + kPlayerSubState, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerScriptFacing);
        STORE8(r[A0] + kObjFlip, r[V0]);
        r[A1] = LOAD8U(r[A0] + kPlayerPoseAnim);
        RUN(2);
        JUMP(kObjAnimSet);
    LABEL(0x8010EA4C)
        RUN(2);
        JUMP(kObjAnimStep);
    ROUTINE_END
}

// player_thrown: 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerThrown, 70, not_taken(0x8010EA8C), 0x8010EAC8, 0x8010EAD0, not_taken(0x8010EAE0), label(0x8010EAE8),
             not_taken(0x8010EAF4), label(0x8010EAF8), 0x8010EB00, not_taken(0x8010EB10), 0x8010EB18, 0x8010EB20,
             label(0x8010EB28), label(0x8010EB74))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010EB00);
    NOT_TAKEN(0x8010EA8C)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kPlayerAnimLockCount, 0);
        STORE8(r[S0] + kPlayerAnimLock, 0);
        STORE8(r[S0] + kPlayerGrapple, 0);
        STORE8(r[S0] + kPlayerActionBusy, 0);
        STORE8(r[S0] + kPlayerBurst, 0);
        STORE8(r[S0] + kPlayerProtectScript, 0);
        STORE8(r[S0] + kPlayerByte103, 0);
        STORE8(r[S0] + kPlayerOnLadder, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 18;
        CALL(kObjAnimSet, 0x8010EAC8);
    RESUME(0x8010EAC8)
        RUN(2);
        CALL(kRngNext, 0x8010EAD0);
    RESUME(0x8010EAD0)
        RUN(4);
        r[A0] = 4;
        GOTO_IF((r[V0] & 0xF) >= 8, 0x8010EAE8);
    NOT_TAKEN(0x8010EAE0)
        RUN(2);
        GOTO(0x8010EAF8);
    LABEL(0x8010EAE8)
        RUN(3);
        r[A0] = 77;
        GOTO_IF((r[V0] & 1) != 0, 0x8010EAF8);
    NOT_TAKEN(0x8010EAF4)
        RUN(1);
        r[A0] = 78;
    LABEL(0x8010EAF8)
        RUN(2);
        CALL(kSfxPlay, 0x8010EB00);
    RESUME(0x8010EB00)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & (kContactPushedLeft | kContactPushedRight)) != 0, 0x8010EB28);
    NOT_TAKEN(0x8010EB10)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010EB18);
    RESUME(0x8010EB18)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveX, 0x8010EB20);
    RESUME(0x8010EB20)
        RUN(2);
        GOTO(0x8010EB74);
    LABEL(0x8010EB28)
        RUN(8);
        STORE8(r[S0] + kObjFlip, (r[V0] & kContactPushedRight) != 0 ? 0 : kFlipX);
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateHurt);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerDropDamage);
        r[V1] = LOAD8U(r[S0] + kObjLife);
        RUN(3);
        STORE8(r[S0] + kObjLife, r[V0] < r[V1] ? r[V1] - r[V0] : 0);
    LABEL(0x8010EB74)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
