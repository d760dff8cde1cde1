// The timed mode, action states 23 and 24: a limited time in which the player drives left and
// right with acceleration up to 4 pixels a frame instead of walking, turns slowly, jumps at a
// fixed take-off speed and fires its own kind-17 shot, while hits drain the mode's energy
// instead of the life. The energy falls by one every 61 frames from 40; the mode ends when it is
// gone, when other code asks, or when the player jumps out with Up and a jump button. The
// framed routines keep the record in s0 across their calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"

using namespace kit;
using namespace game;

namespace {

// The brake of the drive: against the motion, nothing at rest.
constexpr u32 brake(u32 vx)
{
    const i32 v = static_cast<i32>(vx);
    return static_cast<u32>(v == 0 ? 0 : v > 0 ? -kTimedAccel : kTimedAccel);
}

// The held bit of the direction opposite to the facing.
constexpr u32 back_held(u32 flip, u32 held)
{
    return held & (flip != 0 ? kPadLeft : kPadRight);
}

} // namespace

// player_timed_mode_enter (state 23): one frame that starts the mode. 24-byte frame, ra at +16.
GAME_ROUTINE(kPlayerTimedModeEnter, 22, 0x8010E38C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kPlayerState, kStateTimed);
        STORE8(r[A0] + kPlayerSubState, 0);
        STORE8(r[A0] + kPlayerSubState2, 0);
        STORE8(r[A0] + kPlayerProtectScript, 0);
        RUN(1);
        STORE8(r[A0] + kPlayerAltLife, 1);
        STORE8(r[A0] + kPlayerTimer, 0);
        STORE8(r[A0] + kPlayerTimedByte155, 0);
        RUN(1);
        STORE8(kTimedModeActive, 1);
        RUN(1);
        STORE8(kTimedModeEnergy, kTimedEnergyFull);
        RUN(3);
        r[A1] = 55;
        CALL(kObjAnimSet, 0x8010E38C);
    RESUME(0x8010E38C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_timed_mode_run (state 24): the sub-state of +3, the energy drain, then the ways out.
// 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerTimedModeRun, 86, 0x8010E3C8, not_taken(0x8010E3E4), not_taken(0x8010E3F8), label(0x8010E400),
             not_taken(0x8010E410), not_taken(0x8010E41C), label(0x8010E42C), label(0x8010E430), not_taken(0x8010E43C),
             label(0x8010E47C), not_taken(0x8010E490), not_taken(0x8010E4A0), label(0x8010E4E0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(3);
        r[V0] = LOAD32(kPlayerTimedSubstates + r[V0] * 4);
        RUN(2);
        CALL(r[V0], 0x8010E3C8);
    RESUME(0x8010E3C8)
        r[V0] = LOAD8U(r[S0] + kPlayerTimer);
        RUN(2);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kPlayerTimer, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] <= kTimedDrainFrames, 0x8010E400);
    NOT_TAKEN(0x8010E3E4)
        STORE8(r[S0] + kPlayerTimer, 0);
        RUN(1);
        r[V0] = LOAD8U(kTimedModeEnergy);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E400);
    NOT_TAKEN(0x8010E3F8)
        RUN(1);
        STORE8(kTimedModeEnergy, r[V0] - 1);
    LABEL(0x8010E400)
        RUN(1);
        r[V0] = LOAD8U(kTimedModeEnergy);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E42C);
    NOT_TAKEN(0x8010E410)
        r[V0] = LOAD8U(r[S0] + kPlayerTimedEnd);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010E42C);
    NOT_TAKEN(0x8010E41C)
        RUN(1);
        r[V0] = LOAD8U(kExitRequest);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E430);
    LABEL(0x8010E42C)
        STORE8(r[S0] + kPlayerAltLife, 0);
    LABEL(0x8010E430)
        r[V0] = LOAD8U(r[S0] + kPlayerAltLife);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010E47C);
    NOT_TAKEN(0x8010E43C)
        RUN(1);
        STORE8(kTimedModeActive, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateFall);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(6);
        STORE8(r[S0] + kPlayerAirborne, 1);
        RUN(2);
        GOTO(0x8010E4E0);
    LABEL(0x8010E47C)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(4);
        GOTO_IF((r[V0] & kPadAnyDirection) != kPadUp, 0x8010E4E0);
    NOT_TAKEN(0x8010E490)
        r[V0] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) == 0, 0x8010E4E0);
    NOT_TAKEN(0x8010E4A0)
        RUN(2);
        STORE8(kStatusDisplayB, 1);
        STORE8(r[S0] + kPlayerAltLife, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateJump);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(6);
        STORE8(r[S0] + kPlayerAirborne, 1);
    LABEL(0x8010E4E0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_timed_stand (sub-state 0): the drive on the ground and the tests for a jump, a fall
// and a turn. 24-byte frame, s0 the record; a0 the back direction's held bit over the tests.
GAME_ROUTINE(kPlayerTimedStand, 80, not_taken(0x8010E510), 0x8010E544, 0x8010E54C, not_taken(0x8010E558),
             not_taken(0x8010E564), 0x8010E574, 0x8010E57C, 0x8010E584, 0x8010E58C, not_taken(0x8010E5AC),
             label(0x8010E5C8), not_taken(0x8010E5D8), label(0x8010E5F4), not_taken(0x8010E5FC), 0x8010E618,
             0x8010E620)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerSubState2);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010E544);
    NOT_TAKEN(0x8010E510)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState2, 1);
        STORE8(r[S0] + kPlayerAirborne, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kPlayerTimedByte155, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerTimedLanding);
        RUN(4);
        r[A1] = r[V0] != 0 ? 57 : 55;
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8010E544);
    RESUME(0x8010E544)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010E54C);
    RESUME(0x8010E54C)
        r[V0] = LOAD8U(r[S0] + kPlayerTimedLanding);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E574);
    NOT_TAKEN(0x8010E558)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010E574);
    NOT_TAKEN(0x8010E564)
        STORE8(r[S0] + kPlayerTimedLanding, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 55;
        CALL(kObjAnimSet, 0x8010E574);
    RESUME(0x8010E574)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerTimedDrive, 0x8010E57C);
    RESUME(0x8010E57C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveAccelX, 0x8010E584);
    RESUME(0x8010E584)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerTimedShot, 0x8010E58C);
    RESUME(0x8010E58C)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(2);
        r[A0] = back_held(r[V0], r[V1]);
        r[V0] = LOAD16U(r[S0] + kPlayerPadPressed);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) == 0, 0x8010E5C8);
    NOT_TAKEN(0x8010E5AC)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 2);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerAirborne, 1);
        RUN(2);
        GOTO(0x8010E620);
    LABEL(0x8010E5C8)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) != 0, 0x8010E5F4);
    NOT_TAKEN(0x8010E5D8)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 3);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerAirborne, 1);
        RUN(2);
        GOTO(0x8010E620);
    LABEL(0x8010E5F4)
        RUN(2);
        GOTO_IF(r[A0] == 0, 0x8010E620);
    NOT_TAKEN(0x8010E5FC)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        STORE8(r[S0] + kPlayerSubState2, 0);
        STORE8(r[S0] + kPlayerTimedLanding, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 65;
        CALL(kObjAnimSet, 0x8010E618);
    RESUME(0x8010E618)
        RUN(2);
        r[A0] = 72;
        CALL(kSfxPlay, 0x8010E620);
    RESUME(0x8010E620)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_timed_turn (sub-state 1): the turn's two halves, the facing flipped between them, with
// the drive braking or building on the speed throughout. 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerTimedTurn, 40, 0x8010E64C, not_taken(0x8010E658), not_taken(0x8010E664), label(0x8010E674),
             not_taken(0x8010E680), 0x8010E6AC, 0x8010E6B4, 0x8010E6C0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x8010E64C);
    RESUME(0x8010E64C)
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E674);
    NOT_TAKEN(0x8010E658)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010E6AC);
    NOT_TAKEN(0x8010E664)
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(2);
        GOTO(0x8010E6AC);
    LABEL(0x8010E674)
        GOTO_UNLESS_LAST_ENTRY(2, 0x8010E6AC);
    NOT_TAKEN(0x8010E680)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState2, 1);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipX);
        RUN(6);
        r[A0] = r[S0];
        r[A1] = 67;
        CALL(kObjAnimSet, 0x8010E6AC);
    RESUME(0x8010E6AC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerTimedDrive, 0x8010E6B4);
    RESUME(0x8010E6B4)
        STORE32(r[S0] + kObjVy, 0);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveAccelX, 0x8010E6C0);
    RESUME(0x8010E6C0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_timed_jump (sub-state 2): the take-off, the rise cut short when no jump button is
// held, the fall once vy is negative. 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerTimedJump, 40, not_taken(0x8010E6F0), 0x8010E714, 0x8010E71C, not_taken(0x8010E72C),
             label(0x8010E730), 0x8010E738, 0x8010E740, not_taken(0x8010E74C), label(0x8010E758), 0x8010E760)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerSubState2);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010E71C);
    NOT_TAKEN(0x8010E6F0)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState2, 1);
        RUN(2);
        STORE32(r[S0] + kObjVy, kTimedJumpVy);
        STORE8(r[S0] + kPlayerAirborne, 1);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 59;
        CALL(kObjAnimSet, 0x8010E714);
    RESUME(0x8010E714)
        RUN(2);
        r[A0] = 71;
        CALL(kSfxPlay, 0x8010E71C);
    RESUME(0x8010E71C)
        r[V0] = LOAD16U(r[S0] + kPlayerPadHeld);
        RUN(3);
        GOTO_IF((r[V0] & kPadJumps) != 0, 0x8010E730);
    NOT_TAKEN(0x8010E72C)
        STORE32(r[S0] + kObjVy, 0);
    LABEL(0x8010E730)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010E738);
    RESUME(0x8010E738)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerTimedAirStep, 0x8010E740);
    RESUME(0x8010E740)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8010E758);
    NOT_TAKEN(0x8010E74C)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 3);
        STORE8(r[S0] + kPlayerSubState2, 0);
    LABEL(0x8010E758)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerTimedShot, 0x8010E760);
    RESUME(0x8010E760)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_timed_fall (sub-state 3): the air step until the floor, then the stand with the
// landing animation pending. 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerTimedFall, 33, not_taken(0x8010E78C), 0x8010E7A8, 0x8010E7B0, 0x8010E7B8, not_taken(0x8010E7C8),
             label(0x8010E7DC), 0x8010E7E4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerSubState2);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8010E7A8);
    NOT_TAKEN(0x8010E78C)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState2, 1);
        STORE32(r[S0] + kObjVy, 0);
        STORE8(r[S0] + kPlayerAirborne, 1);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 59;
        CALL(kObjAnimSet, 0x8010E7A8);
    RESUME(0x8010E7A8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010E7B0);
    RESUME(0x8010E7B0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerTimedAirStep, 0x8010E7B8);
    RESUME(0x8010E7B8)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010E7DC);
    NOT_TAKEN(0x8010E7C8)
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        STORE8(r[S0] + kPlayerAirborne, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerTimedLanding, 1);
    LABEL(0x8010E7DC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kPlayerTimedShot, 0x8010E7E4);
    RESUME(0x8010E7E4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_timed_drive: ax by the facing direction held (capped at the top speed), else the
// brake; the speed sound as vx passes 2 pixels a frame on the way up. vx is the one before this
// frame's acceleration. 24-byte frame, ra at +16.
GAME_ROUTINE(kPlayerTimedDrive, 64, not_taken(0x8010E810), not_taken(0x8010E81C), not_taken(0x8010E830), label(0x8010E844),
             not_taken(0x8010E858), label(0x8010E860), not_taken(0x8010E86C), not_taken(0x8010E880), not_taken(0x8010E894),
             label(0x8010E89C), label(0x8010E8B0), label(0x8010E8E0), 0x8010E8E8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjFlip);
        r[V1] = LOAD16U(r[A0] + kPlayerPadHeld);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010E860);
    NOT_TAKEN(0x8010E810)
        RUN(3);
        GOTO_IF((r[V1] & kPadRight) == 0, 0x8010E8B0);
    NOT_TAKEN(0x8010E81C)
        r[V0] = LOAD32(r[A0] + kObjVx);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[V0]) > kTimedTopSpeed - 1), 0x8010E844);
    NOT_TAKEN(0x8010E830)
        RUN(1);
        STORE32(r[A0] + kObjVx, kTimedTopSpeed);
        STORE32(r[A0] + kObjAx, 0);
        RUN(2);
        GOTO(0x8010E8E8);
    LABEL(0x8010E844)
        RUN(1);
        STORE32(r[A0] + kObjAx, kTimedAccel);
        RUN(3);
        GOTO_IF(r[V0] != static_cast<u32>(kTimedSoundSpeed), 0x8010E8E8);
    NOT_TAKEN(0x8010E858)
        RUN(2);
        GOTO(0x8010E8E0);
    LABEL(0x8010E860)
        RUN(3);
        GOTO_IF((r[V1] & kPadLeft) == 0, 0x8010E8B0);
    NOT_TAKEN(0x8010E86C)
        r[V0] = LOAD32(r[A0] + kObjVx);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[V0]) > -kTimedTopSpeed), 0x8010E89C);
    NOT_TAKEN(0x8010E880)
        RUN(1);
        STORE32(r[A0] + kObjAx, static_cast<u32>(-kTimedAccel));
        RUN(3);
        GOTO_IF(r[V0] != static_cast<u32>(-kTimedSoundSpeed), 0x8010E8E8);
    NOT_TAKEN(0x8010E894)
        RUN(2);
        GOTO(0x8010E8E0);
    LABEL(0x8010E89C)
        RUN(1);
        STORE32(r[A0] + kObjVx, static_cast<u32>(-kTimedTopSpeed));
        STORE32(r[A0] + kObjAx, 0);
        RUN(2);
        GOTO(0x8010E8E8);
    LABEL(0x8010E8B0)
        r[V0] = LOAD32(r[A0] + kObjVx);
        RUN(8);
        STORE32(r[A0] + kObjAx, brake(r[V0]));
        RUN(2);
        GOTO(0x8010E8E8);
    LABEL(0x8010E8E0)
        RUN(2);
        r[A0] = 71;
        CALL(kSfxPlay, 0x8010E8E8);
    RESUME(0x8010E8E8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_timed_air_step: the drive, the player's gravity, the move, then vy kept above the fall
// limit. 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerTimedAirStep, 21, 0x8010E90C, 0x8010E91C, not_taken(0x8010E934), label(0x8010E938))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kPlayerTimedDrive, 0x8010E90C);
    RESUME(0x8010E90C)
        r[V0] = LOAD32(r[S0] + kPlayerGravity);
        STORE32(r[S0] + kObjAy, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveAccel, 0x8010E91C);
    RESUME(0x8010E91C)
        r[V0] = LOAD32(r[S0] + kObjVy);
        r[V1] = LOAD32(r[S0] + kPlayerFallLimit);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1])), 0x8010E938);
    NOT_TAKEN(0x8010E934)
        STORE32(r[S0] + kObjVy, r[V1]);
    LABEL(0x8010E938)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_timed_shot: on a new press of a shot button, a kind-17 shot from the second pool
// unless five are out, placed ahead of the player at hand height. 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerTimedShot, 54, not_taken(0x8010E96C), 0x8010E978, not_taken(0x8010E984), 0x8010E98C,
             not_taken(0x8010E994), 0x8010EA10)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD16U(r[A0] + kPlayerPadPressed);
        RUN(3);
        GOTO_IF((r[V0] & (kPadFireA | kPadFireB)) == 0, 0x8010EA10);
    NOT_TAKEN(0x8010E96C)
        RUN(3);
        r[A0] = 0;
        r[A1] = kTimedShotKind;
        CALL(kObjListKindP2, 0x8010E978);
    RESUME(0x8010E978)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= static_cast<i32>(kTimedShotsMost), 0x8010EA10);
    NOT_TAKEN(0x8010E984)
        RUN(2);
        CALL(kObjAllocP2, 0x8010E98C);
    RESUME(0x8010E98C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010EA10);
    NOT_TAKEN(0x8010E994)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kTimedShotKind);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[V0] + kObjFlip, r[V1]);
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(9);
        STORE16(r[V0] + kObjXPixel, r[V1] != 0 ? r[A0] + 24 : r[A0] - 24);
        r[A1] = LOAD8U(r[S0] + kPlayerAirborne);
        r[A2] = LOAD16U(r[S0] + kObjYPixel);
        RUN(9);
        STORE16(r[V0] + kObjYPixel, r[A1] != 0 ? r[A2] + 2 : r[A2] + 9);
        RUN(2);
        r[A0] = 50;
        CALL(kSfxPlay, 0x8010EA10);
    RESUME(0x8010EA10)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
