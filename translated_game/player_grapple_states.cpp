// Action state 21, from the grapple line's throw until it is gone: the state routine starts the
// swing once the line has caught (the radius the distance to the anchor, eased to 64 pixels in
// 12 frames when longer, the angle the direction from the anchor to the player) and runs the
// sub-state of +3 from `player_grapple_substates`. Five sub-states carry on what the player was
// doing when it threw the line and hand it back to that ordinary state once the line is gone;
// the swing circles the anchor 3 direction units a frame until it passes the far horizontal and
// leaves as a fall. The routines keep the record in s0 across their calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

// The +124 test after a carried-on sub-state's motion: the rest of the block only while the
// line is still out (taken to `out` otherwise).
#define LEAVE_WHILE_LINE_OUT(out)                                                                            \
    r[V0] = LOAD8U(r[S0] + kPlayerGrapple);                                                                    \
    RUN(2);                                                                                                    \
    GOTO_IF(r[V0] != 0, out)

// player_state_grapple: 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerStateGrapple, 60, not_taken(0x8010DDD0), not_taken(0x8010DDE0), 0x8010DE0C, not_taken(0x8010DE24),
             label(0x8010DE4C), label(0x8010DE50), 0x8010DE68, label(0x8010DE6C), 0x8010DE8C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(3);
        GOTO_IF(r[V0] == kGrappleSwinging, 0x8010DE6C);
    NOT_TAKEN(0x8010DDD0)
        r[V0] = LOAD8U(r[S0] + kPlayerGrapple);
        RUN(3);
        GOTO_IF(r[V0] != kGrappleCaught, 0x8010DE6C);
    NOT_TAKEN(0x8010DDE0)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, kGrappleSwinging);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerAirborne, 1);
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        r[A2] = LOAD16S(r[S0] + kPlayerAnchorX);
        r[A3] = LOAD16S(r[S0] + kPlayerAnchorY);
        RUN(2);
        CALL(kPointDistance, 0x8010DE0C);
    RESUME(0x8010DE0C)
        RUN(1);
        r[V1] = r[V0] << 16;
        STORE32(r[S0] + kObjAx, r[V1]);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[V1]) > kSwingRadiusMost), 0x8010DE4C);
    NOT_TAKEN(0x8010DE24)
        RUN(1);
        STORE8(r[S0] + kPlayerTimer2, kSwingEaseFrames);
        RUN(3);
        r[V1] = static_cast<u32>(kSwingRadiusMost) - r[V1];
        r[T0] = kSwingEaseFrames;
        DIV(r[V1], r[T0]);
        r[V0] = MFLO();
        STORE32(r[S0] + kObjAy, r[V0]);
        RUN(2);
        GOTO(0x8010DE50);
    LABEL(0x8010DE4C)
        STORE8(r[S0] + kPlayerTimer2, 0);
    LABEL(0x8010DE50)
        r[A0] = LOAD16S(r[S0] + kPlayerAnchorX);
        r[A1] = LOAD16S(r[S0] + kPlayerAnchorY);
        r[A2] = LOAD16S(r[S0] + kObjXPixel);
        r[A3] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        CALL(kDirectionTo, 0x8010DE68);
    RESUME(0x8010DE68)
        STORE8(r[S0] + kPlayerTimer, r[V0]);
    LABEL(0x8010DE6C)
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(3);
        r[V0] = LOAD32(kPlayerGrappleSubstates + r[V0] * 4);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8010DE8C);
    RESUME(0x8010DE8C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_grapple_ground (sub-state 0): the animation stepped; back to standing once the line is
// gone.
GAME_ROUTINE(kPlayerGrappleGround, 21, 0x8010DEB8, not_taken(0x8010DEC4), 0x8010DEE0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x8010DEB8);
    RESUME(0x8010DEB8)
        LEAVE_WHILE_LINE_OUT(0x8010DEE0);
    NOT_TAKEN(0x8010DEC4)
        STORE8(r[S0] + kPlayerState, kStateStand);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerAnimBase, 2);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = 2;
        CALL(kObjAnimSet, 0x8010DEE0);
    RESUME(0x8010DEE0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The hand-back of the rise and the fall while the line is still out: state `state`, sub-state
// 1, animation +105 resumed at frame +50.
#define RESUME_ORDINARY(state, out)                                                                          \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kPlayerState, state);                                                                       \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kPlayerSubState, 1);                                                                        \
    STORE8(r[S0] + kPlayerSubState2, 0);                                                                       \
    r[A1] = LOAD8U(r[S0] + kPlayerAnimBase);                                                                   \
    r[A2] = LOAD8U(r[S0] + kObjFrameParam);                                                                    \
    RUN(2);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    CALL(kObjAnimSetAt, out)

// player_grapple_rise (sub-state 1): the rising step; at its end the fall, run in this frame.
GAME_ROUTINE(kPlayerGrappleRise, 37, 0x8010DF08, not_taken(0x8010DF10), 0x8010DF2C, 0x8010DF34, label(0x8010DF3C),
             0x8010DF44, not_taken(0x8010DF50), 0x8010DF74)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kPlayerAirStep, 0x8010DF08);
    RESUME(0x8010DF08)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010DF3C);
    NOT_TAKEN(0x8010DF10)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 2);
        RUN(1);
        STORE8(r[S0] + kPlayerAnimBase, 6);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 7;
        CALL(kObjAnimSet, 0x8010DF2C);
    RESUME(0x8010DF2C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerGrappleFall, 0x8010DF34);
    RESUME(0x8010DF34)
        RUN(2);
        GOTO(0x8010DF74);
    LABEL(0x8010DF3C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010DF44);
    RESUME(0x8010DF44)
        LEAVE_WHILE_LINE_OUT(0x8010DF74);
    NOT_TAKEN(0x8010DF50)
        RESUME_ORDINARY(kStateJump, 0x8010DF74);
    RESUME(0x8010DF74)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_grapple_fall (sub-state 2): the falling step; on landing the ground sub-state, run in
// this frame.
GAME_ROUTINE(kPlayerGrappleFall, 37, 0x8010DF9C, not_taken(0x8010DFA4), 0x8010DFC0, 0x8010DFC8, label(0x8010DFD0),
             0x8010DFD8, not_taken(0x8010DFE4), 0x8010E008)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kPlayerFallStep, 0x8010DF9C);
    RESUME(0x8010DF9C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010DFD0);
    NOT_TAKEN(0x8010DFA4)
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerAirborne, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerAnimBase, 2);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 9;
        CALL(kObjAnimSet, 0x8010DFC0);
    RESUME(0x8010DFC0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerGrappleGround, 0x8010DFC8);
    RESUME(0x8010DFC8)
        RUN(2);
        GOTO(0x8010E008);
    LABEL(0x8010DFD0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010DFD8);
    RESUME(0x8010DFD8)
        LEAVE_WHILE_LINE_OUT(0x8010E008);
    NOT_TAKEN(0x8010DFE4)
        RESUME_ORDINARY(kStateFall, 0x8010E008);
    RESUME(0x8010E008)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_grapple_ladder (sub-state 3): the animation stepped; back on the ladder once the line
// is gone.
GAME_ROUTINE(kPlayerGrappleLadder, 17, 0x8010E030, not_taken(0x8010E03C), label(0x8010E04C))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x8010E030);
    RESUME(0x8010E030)
        LEAVE_WHILE_LINE_OUT(0x8010E04C);
    NOT_TAKEN(0x8010E03C)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateLadder);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
    LABEL(0x8010E04C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_grapple_free_move (sub-state 4): the free-move step and the animation; back to free
// move (its +4 kept) once the line is gone.
GAME_ROUTINE(kPlayerGrappleFreeMove, 18, 0x8010E074, 0x8010E07C, not_taken(0x8010E088), label(0x8010E094))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kPlayerFreeMoveStep, 0x8010E074);
    RESUME(0x8010E074)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010E07C);
    RESUME(0x8010E07C)
        LEAVE_WHILE_LINE_OUT(0x8010E094);
    NOT_TAKEN(0x8010E088)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateFreeMove);
        STORE8(r[S0] + kPlayerSubState, 0);
    LABEL(0x8010E094)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_grapple_swing (sub-state 5): 32-byte frame, s0 the record, s1 the swing position p
// (64 while easing; from the near horizontal at 64 to the far one at 192 either way round).
GAME_ROUTINE(kPlayerGrappleSwing, 73, not_taken(0x8010E0C8), label(0x8010E0EC), not_taken(0x8010E0FC), label(0x8010E114),
             label(0x8010E12C), 0x8010E140, 0x8010E174, not_taken(0x8010E180), label(0x8010E1B4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerTimer2);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E0EC);
    NOT_TAKEN(0x8010E0C8)
        RUN(1);
        STORE8(r[S0] + kPlayerTimer2, r[V0] - 1);
        r[V0] = LOAD32(r[S0] + kObjAx);
        r[V1] = LOAD32(r[S0] + kObjAy);
        RUN(1);
        STORE32(r[S0] + kObjAx, r[V0] + r[V1]);
        RUN(3);
        r[S1] = 64;
        GOTO(0x8010E12C);
    LABEL(0x8010E0EC)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD8U(r[S0] + kPlayerTimer);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010E114);
    NOT_TAKEN(0x8010E0FC)
        RUN(2);
        r[V1] = (r[V1] + kSwingStep) & 0xFF;
        STORE8(r[S0] + kPlayerTimer, r[V1]);
        RUN(3);
        r[S1] = r[V1];
        GOTO(0x8010E12C);
    LABEL(0x8010E114)
        RUN(2);
        r[V1] = (r[V1] - kSwingStep) & 0xFF;
        STORE8(r[S0] + kPlayerTimer, r[V1]);
        RUN(3);
        r[S1] = (256 - r[V1]) & 0xFF;
    LABEL(0x8010E12C)
        r[A1] = LOAD32(r[S0] + kObjAx);
        r[A2] = LOAD8U(r[S0] + kPlayerTimer);
        RUN(3);
        r[A1] = static_cast<u32>(static_cast<i32>(r[A1]) >> 8);
        r[A0] = r[S0];
        CALL(kObjSetVelocityDir, 0x8010E140);
    RESUME(0x8010E140)
        r[V0] = LOAD16U(r[S0] + kPlayerAnchorX);
        r[V1] = LOAD16U(r[S0] + kObjVx + 2);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + r[V1]);
        r[V0] = LOAD16U(r[S0] + kPlayerAnchorY);
        r[V1] = LOAD16U(r[S0] + kObjVy + 2);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] - r[V1]);
        RUN(2);
        // A position of 248 or more (a swing that ends at once) reads the byte after the table.
        r[A1] = LOAD8U(kPlayerSwingAnims + (((r[S1] & 0xFF) + 8) >> 4));
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8010E174);
    RESUME(0x8010E174)
        RUN(3);
        GOTO_IF(r[S1] <= kSwingFarSide, 0x8010E1B4);
    NOT_TAKEN(0x8010E180)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateFall);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerAirborne, 1);
        STORE8(r[S0] + kPlayerGrapple, 0);
        STORE8(r[S0] + kPlayerOnLadder, 0);
        STORE32(r[S0] + kObjVx, 0);
        RUN(1);
        STORE32(r[S0] + kObjVy, kSwingLeaveVy);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjAy, 0);
    LABEL(0x8010E1B4)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// player_grapple_swim (sub-state 6): the animation and the swim motion; back to swimming once
// the line is gone.
GAME_ROUTINE(kPlayerGrappleSwim, 20, 0x8010E1E0, 0x8010E1E8, not_taken(0x8010E1F4), label(0x8010E208))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x8010E1E0);
    RESUME(0x8010E1E0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerSwimMotion, 0x8010E1E8);
    RESUME(0x8010E1E8)
        LEAVE_WHILE_LINE_OUT(0x8010E208);
    NOT_TAKEN(0x8010E1F4)
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateSwim);
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        STORE8(r[S0] + kPlayerSubState2, 0);
    LABEL(0x8010E208)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
