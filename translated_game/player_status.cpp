// The player's status accessors for code outside the state machine (release from the pose
// state, damage, the hit, the halt, the forced states 18, 19, 25 and 26), the selection colour
// patch of palette entries 128-143 and the object carried by the camera layer's constant
// scroll. All of them address the player record by its fixed address and only store: the
// state handlers act on what they wrote at the player's next update.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kP = kPlayerRecord;
constexpr u32 kStateForced18 = 18, kStateForced19 = 19;
constexpr u32 kStateScriptedPose = 25, kStateForced26 = 26, kTopHalted = 4;
constexpr u32 kHitTaken = 2, kPoseReleased = 2, kScrollConstant = 1, kPaletteEntries = 16;

// A counter less the damage's low byte, 0 where the damage is not below it.
constexpr u32 floor_sub(u32 c, u32 damage)
{
    const u32 d = damage & 0xFF;
    return d < c ? c - d : 0;
}


} // namespace

// player_release_hold: from the pose state, with life left, the player falls.
GAME_ROUTINE(kPlayerReleaseHold, 26, not_taken(0x80111C34), not_taken(0x80111C40), label(0x80111C88))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kP + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111C88);
    NOT_TAKEN(0x80111C34)
        r[V0] = LOAD8U(kP + kPlayerByte103);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111C88);
    NOT_TAKEN(0x80111C40)
        RUN(4);
        STORE8(kP + kPlayerByte103, 0);
        STORE8(kP + kPlayerState, kStateFall);
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
        RUN(7);
        STORE8(kP + kPlayerProtectScript, 0);
        STORE32(kP + kObjVy, 0);
        STORE32(kP + kObjVx, 0);
        RETURN();
    LABEL(0x80111C88)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_held_substate2.
GAME_ROUTINE(kPlayerHeldSubstate2, 9)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kP + kPlayerState);
        RUN(5);
        STORE8_OR_RUN(r[V0] == kStatePose, kP + kPlayerSubState, kPoseReleased);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_damage_in_place: a0 = damage; v0 = 2 when applied (life left, held, or in the pose
// state), else 0. The state number stays.
GAME_ROUTINE(kPlayerDamageInPlace, 32, not_taken(0x80111CC0), not_taken(0x80111CCC), label(0x80111CDC),
             label(0x80111D2C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kP + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80111CDC);
    NOT_TAKEN(0x80111CC0)
        r[V0] = LOAD8U(kP + kPlayerByte103);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80111CDC);
    NOT_TAKEN(0x80111CCC)
        r[V0] = LOAD8U(kP + kPlayerState);
        RUN(3);
        GOTO_IF(r[V0] != kStatePose, 0x80111D2C);
    LABEL(0x80111CDC)
        r[V0] = LOAD8U(kP + kObjLife);
        RUN(14);
        STORE8(kP + kObjLife, floor_sub(r[V0], r[A0]));
        RUN(1);
        STORE8(kP + kPlayerSubState, 1);
        RUN(2);
        r[V0] = kHitTaken;
        RETURN();
    LABEL(0x80111D2C)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// player_hit: a0 = damage; v0 = 2 when taken. Refused while the hit guard is set, or without
// life while held; the damage goes to the reserve while it is active, else to the life read
// at the start.
GAME_ROUTINE(kPlayerHit, 55, not_taken(0x80111D40), label(0x80111D4C), not_taken(0x80111D58), not_taken(0x80111DB4),
             label(0x80111DDC), label(0x80111E00), label(0x80111E08))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(kP + kObjLife);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80111D4C);
    NOT_TAKEN(0x80111D40)
        r[V0] = LOAD8U(kP + kPlayerByte103);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80111E08);
    LABEL(0x80111D4C)
        r[V0] = LOAD8U(kP + kPlayerHitGuard);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80111E08);
    NOT_TAKEN(0x80111D58)
        RUN(1);
        STORE8(kP + kPlayerHitFlag, 1);
        STORE8(kP + kPlayerHitGuard, 1);
        RUN(1);
        STORE8(kP + kPlayerState, kStateHurt);
        STORE8(kP + kPlayerSubState, 0);
        r[V0] = LOAD8U(kP + kPlayerAltLife);
        RUN(16);
        GOTO_IF(r[V0] == 0, 0x80111DDC);
    NOT_TAKEN(0x80111DB4)
        r[V0] = LOAD8U(kP + kPlayerReserve);
        RUN(8);
        STORE8(kP + kPlayerReserve, floor_sub(r[V0], r[A0]));
        GOTO(0x80111E00);
    LABEL(0x80111DDC)
        RUN(8);
        STORE8(kP + kObjLife, floor_sub(r[V1], r[A0]));
    LABEL(0x80111E00)
        RUN(2);
        r[V0] = kHitTaken;
        RETURN();
    LABEL(0x80111E08)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// player_halt: v0 = 1. With life left the state is saved (unless scripted already) and the
// player goes to top state 4 with its state bytes cleared; `player_halted` is set in every case.
GAME_ROUTINE(kPlayerToState4, 36, not_taken(0x80111E1C), not_taken(0x80111E2C), label(0x80111E74), label(0x80111E88))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kP + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111E88);
    NOT_TAKEN(0x80111E1C)
        r[V0] = LOAD8U(kP + kPlayerState);
        RUN(3);
        GOTO_IF(scripted_walk_or_hold(r[V0]), 0x80111E74);
    NOT_TAKEN(0x80111E2C)
        r[V1] = LOAD8U(kP + kPlayerSubState);
        r[A1] = LOAD8U(kP + kPlayerSubState2);
        RUN(13);
        STORE8(kP + kPlayerSavedState, r[V0]);
        STORE8(kP + kPlayerSavedSubState, r[V1]);
        STORE8(kP + kPlayerSavedSubState2, r[A1]);
    LABEL(0x80111E74)
        RUN(1);
        STORE8(kP + kPlayerTopState, kTopHalted);
        STORE8(kP + kPlayerState, 0);
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
    LABEL(0x80111E88)
        RUN(3);
        STORE8(kPlayerHalted, 1);
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// player_force_state18: the three flag bytes always; the state only in top state 2 (as read
// before those stores).
GAME_ROUTINE(kPlayerForceState18, 22, not_taken(0x80111ED4), label(0x80111EF0))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(kP + kPlayerTopState);
        RUN(7);
        STORE8(kP + kPlayerFreeMove, 1);
        STORE8(kP + kPlayerScriptFlagA, 0);
        STORE8(kP + kPlayerScriptFlagB, 0);
        RUN(2);
        GOTO_IF(r[V1] != kTopPlay, 0x80111EF0);
    NOT_TAKEN(0x80111ED4)
        RUN(1);
        STORE8(kP + kPlayerState, kStateForced18);
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
        RUN(2);
        STORE8(kP + kPlayerAirborne, 1);
        RETURN();
    LABEL(0x80111EF0)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_force_state19: a0 = damage, a1 = parameter byte. Nothing without life.
GAME_ROUTINE(kPlayerForceState19, 28, not_taken(0x80111F04), label(0x80111F60))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kP + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80111F60);
    NOT_TAKEN(0x80111F04)
        RUN(1);
        STORE8(kP + kPlayerState, kStateForced19);
        STORE8(kP + kPlayerDropDamage, r[A1]);
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
        STORE8(kP + kPlayerByte103, 0);
        RUN(16);
        STORE8(kP + kObjLife, floor_sub(r[V0], r[A0]));
        RETURN();
    LABEL(0x80111F60)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_force_state25: a0, a1 = parameter bytes.
GAME_ROUTINE(kPlayerForceState25, 13)
{
    ROUTINE_BEGIN
        RUN(8);
        STORE8(kP + kPlayerState, kStateScriptedPose);
        STORE8(kP + kPlayerSubState, 0);
        STORE8(kP + kPlayerSubState2, 0);
        STORE8(kP + kPlayerPoseAnim, r[A0]);
        STORE8(kP + kPlayerScriptFacing, r[A1]);
        RETURN();
    ROUTINE_END
}

// player_force_state26: a0 = signed 16-bit speed (1/256 pixel a frame), a1, a2 = parameter
// bytes; v0 = 1, or 0 while the reserve is active.
GAME_ROUTINE(kPlayerForceState26, 22, not_taken(0x80111FA8), label(0x80111FEC))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kP + kPlayerAltLife);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80111FEC);
    NOT_TAKEN(0x80111FA8)
        RUN(1);
        STORE8(kP + kPlayerState, kStateForced26);
        STORE8(kP + kPlayerProtectScript, 1);
        STORE8(kP + kPlayerDropDamage, r[A1]);
        STORE8(kP + kPlayerThrownByte, r[A2]);
        RUN(9);
        STORE32(kP + kObjVx, sext16(r[A0]) << 8);
        RUN(2);
        r[V0] = 1;
        RETURN();
    LABEL(0x80111FEC)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}

// obj_follow_layer0: a0 = record. In the camera layer's scroll mode 1 the record moves by the
// layer's step, once per call, with 16-bit wrap of the integer halves.
GAME_ROUTINE(kObjFollowLayer0, 19, not_taken(0x8011200C), label(0x80112038))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(kLayerRecord0 + kLayerMode);
        RUN(5);
        GOTO_IF(r[V0] != kScrollConstant, 0x80112038);
    NOT_TAKEN(0x8011200C)
        r[V0] = LOAD16U(kLayerRecord0 + kLayerVx);
        r[V1] = LOAD16U(r[A0] + kObjXPixel);
        RUN(3);
        STORE16(r[A0] + kObjXPixel, r[V1] + r[V0]);
        r[V0] = LOAD16U(kLayerRecord0 + kLayerVy);
        r[V1] = LOAD16U(r[A0] + kObjYPixel);
        RUN(2);
        STORE16(r[A0] + kObjYPixel, r[V1] + r[V0]);
    LABEL(0x80112038)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// palette_patch16: a0 = 16 colours. Entries 128-143 written in ascending order, then the
// palette marked changed for the next fade pass. a1 the entries left.
GAME_ROUTINE(kPalettePatch16, 15, label(0x80112054), not_taken(0x8011206C))
{
    ROUTINE_BEGIN
        RUN(5);
        r[V1] = kPalettePatchEntries;
        r[A1] = kPaletteEntries;
    LABEL(0x80112054)
        r[V0] = LOAD16U(r[A0]);
        RUN(2);
        STORE16(r[V1], r[V0]);
        RUN(2);
        r[A0] += 2;
        r[V1] += 2;
        r[A1] -= 1;
        GOTO_IF(r[A1] != 0, 0x80112054);
    NOT_TAKEN(0x8011206C)
        RUN(3);
        STORE8(kPaletteDirty, 1);
        RETURN();
    ROUTINE_END
}

// selection_apply: with the charge button select set, the charge cleared and the lock-on
// markers released first; then the selection's colour block. 24-byte frame.
GAME_ROUTINE(kSelectionApply, 20, not_taken(0x80112090), 0x80112098, 0x801120BC)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(kP + kPlayerChargeButton);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80112098);
    NOT_TAKEN(0x80112090)
        RUN(1);
        STORE8(kP + kPlayerCharge, 0);
        CALL(kPlayerLockonReset, 0x80112098);
    RESUME(0x80112098)
        r[V0] = LOAD8U(kSelectedVariant);
        RUN(8);
        r[A0] = kVariantColourBlocks + kVariantColourBlockBytes * r[V0];
        CALL(kPalettePatch16, 0x801120BC);
    RESUME(0x801120BC)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
