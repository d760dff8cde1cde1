// The player's frame and its first three top states: the update that keeps the record's
// per-frame bookkeeping and runs the top state of +1 from `player_top_states`, the one-frame
// set-up, the entrance (wait for the start, then a drop from the top of the view or a walk in
// from its left edge, the life filling to 40) and the play state that runs the action state
// of +2 and turns an exhausted life into the defeat.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/player_addresses.h"
#include "translated_game/player_state_steps.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// +113 = +70 OR +111 OR +115 OR +127 of the record in s0, left in v0: eight instructions.
#define PROTECTION_FOLD()                                                                                      \
    r[V0] = LOAD8U(r[S0] + kPlayerHitFlag);                                                                    \
    r[V1] = LOAD8U(r[S0] + kPlayerBlinkTimer);                                                                 \
    r[A0] = LOAD8U(r[S0] + kPlayerProtectSource);                                                              \
    r[A1] = LOAD8U(r[S0] + kPlayerProtectScript);                                                              \
    RUN(3);                                                                                                    \
    r[V0] = r[V0] | r[V1] | r[A0] | r[A1];                                                                     \
    STORE8(r[S0] + kPlayerHitGuard, r[V0])

// player_update. 24-byte frame, s0 (the record) at +16, ra at +20.
GAME_ROUTINE(kPlayerUpdate, 79, 0x8010BCC0, 0x8010BCC8, 0x8010BCD0, 0x8010BCD8, 0x8010BCF4, 0x8010BD28, 0x8010BD34,
             0x8010BD3C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        // RUN counts the instructions that touch no memory, while each load or store macro counts
        // as one itself. The two together, with the frame and call macros, must add up to the 79
        // given in the routine's head, so a changed access or step needs its RUN adjusted.
        RUN(3);
        // Under the MIPS calling convention a callee may overwrite a0 but must restore s0, so the
        // record lives in s0 and a0 is loaded again before a call that takes it.
        r[S0] = r[A0];
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        // The position is saved before the top state can move the player, so the previous x and y
        // are those from the start of this update.
        STORE16(r[S0] + kObjPrevX, r[V0]);
        STORE16(r[S0] + kObjPrevY, r[V1]);
        // Both bytes are cleared ahead of the top state. A 1 that the grapple, action or state-22
        // handler then writes as its start mark survives the rest of this update.
        STORE8(r[S0] + kPlayerActionStarted, 0);
        STORE8(r[S0] + kPlayerFrameFlag, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerFrameCount);
        RUN(1);
        STORE8(r[S0] + kPlayerFrameCount, r[V0] + 1);
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        r[V1] = LOAD8U(r[S0] + kObjSolidContact);
        RUN(2);
        // Either source is enough to set a contact bit. The solid byte is zeroed further down,
        // after the top state, so the value read here holds what was written since the previous
        // update's clear.
        STORE8(r[S0] + kPlayerContact, r[V0] | r[V1]);
        // The fold runs here so that the probes and the top state see a current guard, and again
        // at the end to take in what they changed. If the blink timer runs from 1 to 0 in between,
        // the play state also clears the hit flag, and the guard falls to 0 in the same update
        // when both protect bytes are 0.
        PROTECTION_FOLD();
        PLAYER_CALL(kPlayerLadderTileProbe, 0x8010BCC0);
    RESUME(0x8010BCC0)
        PLAYER_CALL(kPlayerHeadProbe, 0x8010BCC8);
    RESUME(0x8010BCC8)
        PLAYER_CALL(kPlayerSurfaceLineTest, 0x8010BCD0);
    RESUME(0x8010BCD0)
        PLAYER_CALL(kPlayerRisingFxStep, 0x8010BCD8);
    RESUME(0x8010BCD8)
        r[V0] = LOAD8U(r[S0] + kPlayerTopState);
        // Entries are four bytes, so top state 2 takes the pointer at offset 8. A value stored in
        // this byte must therefore have an entry in the table.
        RUN(3);
        r[V0] = LOAD32(kPlayerTopStates + 4 * r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[V0], 0x8010BCF4);
    RESUME(0x8010BCF4)
        // The low boxes while the low-posture flag is set (two lui/ori pairs and a branch).
        r[V0] = LOAD8U(r[S0] + kPlayerLowPosture);
        // The posture flag is read after the top state has run, so a posture changed in this frame
        // gets its matching pair of boxes at once. Both boxes switch together.
        RUN(8);
        r[V1] = r[V0] != 0 ? kPlayerCollisionBoxLow : kPlayerCollisionBox;
        r[V0] = r[V0] != 0 ? kPlayerHitBoxLow : kPlayerHitBox;
        STORE32(r[S0] + kObjProbeBox, r[V1]);
        STORE32(r[S0] + kObjHitbox, r[V0]);
        PLAYER_CALL(kPlayerPaletteFlash, 0x8010BD28);
    RESUME(0x8010BD28)
        STORE8(r[S0] + kObjSolidContact, 0);
        PLAYER_CALL(kPlayerUpdateHook, 0x8010BD34);
    RESUME(0x8010BD34)
        PLAYER_CALL(kObjSpriteRefresh, 0x8010BD3C);
    RESUME(0x8010BD3C)
        PROTECTION_FOLD();
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_top_init: the record's sprite fields and own bytes, animation 10, the player's
// game-wide variables. The frame of player_update.
GAME_ROUTINE(kPlayerTopInit, 87, 0x8010BE20, 0x8010BE3C, label(0x8010BE74), not_taken(0x8010BE84),
             label(0x8010BE8C), not_taken(0x8010BE98),
             label(0x8010BEA8), not_taken(0x8010BEC4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(7);
        r[S0] = r[A0];
        STORE8(kPlayerSetupCleared, 0);
        STORE8(r[S0] + kObjAnimBank, 0);
        STORE8(r[S0] + kPlayerState, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerTopState);
        RUN(1);
        // Advancing the byte makes this set-up run once: the next update dispatches to the
        // following top state.
        STORE8(r[S0] + kPlayerTopState, r[V0] + 1);
        RUN(1);
        r[V0] = LOAD16U(kBankVramSlotTable);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(2);
        // The bank byte is read back after being zeroed above, so this takes entry 0 of the
        // palette table.
        r[V0] = LOAD8U(kBankPaletteTable + r[V1]);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        STORE8(r[S0] + kObjImageTable, 0);
        RUN(1);
        STORE32(r[S0] + kObjImageBase, kPlayerSpriteBase);
        STORE8(r[S0] + kPlayerAnimLockCount, 0);
        STORE8(r[S0] + kPlayerAnimLock, 0);
        STORE8(r[S0] + kPlayerLowPosture, 0);
        STORE8(r[S0] + kPlayerChargeButton, 0);
        STORE8(r[S0] + kPlayerCharge, 0);
        STORE8(r[S0] + kPlayerByte141, 0);
        STORE8(r[S0] + kPlayerHold, 0);
        // The wait step chooses between drop and walk-in by this flag, so a walk-in needs it set
        // after this set-up and before the start is accepted.
        STORE8(r[S0] + kPlayerFreeMove, 0);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAnimEntrance;
        CALL(kObjAnimSet, 0x8010BE20);
    RESUME(0x8010BE20)
        RUN(1);
        STORE8(kSelectedVariant, 0);
        RUN(1);
        STORE8(kLockonCount, 0);
        RUN(3);
        r[A0] = kPlayerColourBlock0;
        CALL(kPalettePatch16, 0x8010BE3C);
    RESUME(0x8010BE3C)
        RUN(1);
        r[V0] = LOAD8U(kStageFlag1);
        RUN(7);
        // PAY_GAUGE reads its costs through this pointer, as the halfword at 2 * variant, so the
        // pointer has to be set before a variant action is paid for. Variant 3, for example, reads
        // offset 6 of the chosen table.
        r[V0] = r[V0] != 0 ? kVariantCostsAlt : kVariantCosts;
        STORE32(kVariantCostTablePtr, r[V0]);
        RUN(4);
        r[V1] = kVariantRecords;
        r[A0] = kVariantRecordsEnd;
    LABEL(0x8010BE74)
        STORE8(r[V1] + kVariantCleared, 0);
        r[V0] = LOAD8U(r[V1] + kVariantAvailable);
        RUN(2);
        // An unavailable variant skips the refill and keeps whatever gauge its record held; its
        // cleared byte is reset all the same.
        GOTO_IF(r[V0] == 0, 0x8010BE8C);
    NOT_TAKEN(0x8010BE84)
        RUN(1);
        STORE16(r[V1] + kVariantGauge, kVariantGaugeFull);
    LABEL(0x8010BE8C)
        RUN(3);
        r[V1] += kVariantRecordBytes;
        // The end is tested by inequality after the body, so the end address must lie a whole
        // number of records past the start, with at least one record between.
        GOTO_IF(r[V1] != r[A0], 0x8010BE74);
    NOT_TAKEN(0x8010BE98)
        RUN(4);
        r[V0] = 0;
        r[V1] = kLockonMarkers;
        r[A0] = kLockonTargets;
    LABEL(0x8010BEA8)
        STORE32(r[V1], 0);
        STORE32(r[A0], 0);
        RUN(5);
        // One counter drives both arrays: v0 counts slots while the two pointers advance a word
        // each, so markers and targets must both have kLockonSlots words.
        r[V0] += 1;
        r[V1] += 4;
        r[A0] += 4;
        GOTO_IF(r[V0] < kLockonSlots, 0x8010BEA8);
    NOT_TAKEN(0x8010BEC4)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_top_entrance: the entrance step of +2 from `player_entrance_steps`. A frame for ra
// alone; a0 stays the record.
GAME_ROUTINE(kPlayerTopEntrance, 15, 0x8010BF0C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kPlayerState);
        RUN(4);
        // The steps run 0, 1, 2 for the drop (wait, fall, land) and 0, 3 for the walk-in. Set-up
        // leaves the byte at 0, and the step routines themselves write the later values.
        r[V0] = LOAD32(kPlayerEntranceSteps + 4 * r[V0]);
        RUN(3);
        CALL(r[V0], 0x8010BF0C);
    RESUME(0x8010BF0C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_entrance_wait: nothing while the mode task runs or no start is asked; then the
// status displays, step 1 or 3, visible, facing right, and the drop's or the walk-in's start.
GAME_ROUTINE(kPlayerEntranceWait, 57, not_taken(0x8010BF3C), not_taken(0x8010BF48), not_taken(0x8010BF78),
             0x8010BFA4, label(0x8010BFAC), 0x8010BFEC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        r[V0] = LOAD8U(kModeTaskRunning);
        RUN(2);
        // Both early exits jump to the return point of the walk-in's last call, where only the
        // frame is closed, so a waiting frame changes nothing in the record.
        GOTO_IF(r[V0] != 0, 0x8010BFEC);
    NOT_TAKEN(0x8010BF3C)
        r[V0] = LOAD8U(r[S0] + kPlayerSubState2);
        RUN(2);
        // In this step sub-state 2 acts as the start request. It is zeroed as soon as it is
        // accepted, so the request does not carry over into later states that use the same byte.
        GOTO_IF(r[V0] == 0, 0x8010BFEC);
    NOT_TAKEN(0x8010BF48)
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(2);
        STORE8(kStatusDisplayA, 1);
        STORE8(kStatusDisplayB, 1);
        // Step 1 is stored for both entrances; the walk-in branch below overwrites it with 3.
        STORE8(r[S0] + kPlayerState, 1);
        STORE8(r[S0] + kObjVisible, 1);
        RUN(1);
        STORE8(r[S0] + kObjFlip, kFlipX);
        r[V0] = LOAD8U(r[S0] + kPlayerFreeMove);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010BFAC);
    NOT_TAKEN(0x8010BF78)
        RUN(1);
        // With both accelerations at zero the fall keeps this speed until the landing clears it.
        // No animation is set here because the set-up already started the entrance one.
        STORE32(r[S0] + kObjVy, kPlayerDropSpeed);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjAy, 0);
        RUN(1);
        r[V0] = LOAD16U(kLayerRecord0 + kLayerY);
        RUN(1);
        // Only y is replaced: the drop begins at the layer's y and keeps the x already in the
        // record.
        STORE16(r[S0] + kObjYPixel, r[V0]);
        RUN(2);
        r[A0] = kPlayerEntranceDropSound;
        CALL(kSfxPlay, 0x8010BFA4);
    RESUME(0x8010BFA4)
        RUN(2);
        GOTO(0x8010BFEC);
    LABEL(0x8010BFAC)
        RUN(1);
        STORE8(r[S0] + kPlayerState, 3);
        RUN(1);
        STORE32(r[S0] + kObjVx, kPlayerWalkInSpeed);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        r[V0] = LOAD16U(kLayerRecord0 + kLayerX);
        RUN(1);
        // The start lies 16 pixels left of the layer's x and 120 below its y. With the layer at x
        // 256 the player starts at 240; at x 0 the stored halfword is 0xFFF0, which is -16 when
        // read as signed.
        STORE16(r[S0] + kObjXPixel, r[V0] - 16);
        r[V0] = LOAD16U(kLayerRecord0 + kLayerY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + 120);
        RUN(1);
        // Mode 2 is stored while the player starts outside the left edge; the walk-in step
        // replaces it with 1 when it hands over to play.
        STORE8(kScreenClampMode, 2);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAnimStand;
        CALL(kObjAnimSet, 0x8010BFEC);
    RESUME(0x8010BFEC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_entrance_drop: the countdown (its end clears the exit rise flag); on the floor step
// 2 and animation 11 with no move, else the constant fall and the animation's step.
GAME_ROUTINE(kPlayerEntranceDrop, 40, not_taken(0x8010C01C), not_taken(0x8010C02C), label(0x8010C034),
             not_taken(0x8010C044), 0x8010C05C, label(0x8010C064), 0x8010C06C, 0x8010C074)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kPlayerEntranceCount);
        RUN(2);
        // A count already at 0 skips the decrement, so the byte cannot wrap to 255 and the flag is
        // cleared only on the step from 1 to 0.
        GOTO_IF(r[V0] == 0, 0x8010C034);
    NOT_TAKEN(0x8010C01C)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerEntranceCount, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C034);
    NOT_TAKEN(0x8010C02C)
        RUN(1);
        STORE8(kExitRiseFlag, 0);
    LABEL(0x8010C034)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(3);
        // The test comes before the move, and player_update fills the contact byte before this
        // step, so a floor reached by this frame's move is acted on in the next update at the
        // earliest.
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010C064);
    NOT_TAKEN(0x8010C044)
        STORE32(r[S0] + kObjVy, 0);
        r[V0] = LOAD8U(r[S0] + kPlayerState);
        RUN(1);
        STORE8(r[S0] + kPlayerState, r[V0] + 1);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kAnimEntranceLand;
        CALL(kObjAnimSet, 0x8010C05C);
    RESUME(0x8010C05C)
        RUN(2);
        // The landing frame also skips the animation step, so the new animation is not advanced in
        // the frame that sets it.
        GOTO(0x8010C074);
    LABEL(0x8010C064)
        PLAYER_CALL(kObjMove, 0x8010C06C);
    RESUME(0x8010C06C)
        PLAYER_CALL(kObjAnimStep, 0x8010C074);
    RESUME(0x8010C074)
        RUN(6);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_entrance_land: life up to 40, the animation's step, and at its last frame play from
// standing with the Start lock lifted.
GAME_ROUTINE(kPlayerEntranceLand, 29, not_taken(0x8010C0C0), label(0x8010C0C8), 0x8010C0D0, not_taken(0x8010C0E0),
             label(0x8010C100))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjLife);
        RUN(3);
        // Life rises by one a frame and stops at the maximum: 39 becomes 40, and 40 is left alone.
        GOTO_IF(r[V0] >= kPlayerLifeMax, 0x8010C0C8);
    NOT_TAKEN(0x8010C0C0)
        RUN(1);
        STORE8(r[S0] + kObjLife, r[V0] + 1);
    LABEL(0x8010C0C8)
        PLAYER_CALL(kObjAnimStep, 0x8010C0D0);
    RESUME(0x8010C0D0)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(3);
        // Bit 15 of the frame halfword marks the last frame. The handover depends on this bit and
        // not on life, unlike the walk-in, which ends on life alone.
        GOTO_IF((r[V0] & 0x8000) == 0, 0x8010C100);
    NOT_TAKEN(0x8010C0E0)
        RUN(1);
        // The two bytes change together because top state 2 uses the state byte to index the
        // action states, where the entrance used it to index its steps.
        STORE8(r[S0] + kPlayerTopState, 2);
        STORE8(r[S0] + kPlayerState, kStateStand);
        RUN(1);
        STORE8(kStartLock, 0);
        RUN(3);
    LABEL(0x8010C100)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_entrance_walk_in: the animation's step, the move, and life up by one; at exactly 40
// play in the free-move state, the clamp mode 1 and the Start lock lifted.
GAME_ROUTINE(kPlayerEntranceWalkIn, 28, 0x8010C12C, 0x8010C134, not_taken(0x8010C150), label(0x8010C170))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        PLAYER_CALL(kObjAnimStep, 0x8010C12C);
    RESUME(0x8010C12C)
        PLAYER_CALL(kObjMove, 0x8010C134);
    RESUME(0x8010C134)
        r[V0] = LOAD8U(r[S0] + kObjLife);
        RUN(2);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kObjLife, r[V0]);
        RUN(3);
        // The exact match with 40 is the only way out, so life sets the length of the walk:
        // entering with 10 gives 30 frames. Life must be below 40 on entry.
        GOTO_IF(r[V0] != kPlayerLifeMax, 0x8010C170);
    NOT_TAKEN(0x8010C150)
        RUN(1);
        STORE8(r[S0] + kPlayerTopState, 2);
        RUN(1);
        STORE8(r[S0] + kPlayerState, kStateFreeMove);
        RUN(2);
        STORE8(kScreenClampMode, 1);
        STORE8(kStartLock, 0);
    LABEL(0x8010C170)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_top_play: the lock-on recount; unless held, the variant cycle, the action state of
// +2 and the charge input; the lethal check; at life 0 the defeat; then the blink timer.
GAME_ROUTINE(kPlayerTopPlay, 78, 0x8010C19C, not_taken(0x8010C1A8), 0x8010C1B0, 0x8010C1D0, 0x8010C1D8, 0x8010C1E0,
             not_taken(0x8010C1EC), 0x8010C208, label(0x8010C220), not_taken(0x8010C22C), not_taken(0x8010C250),
             label(0x8010C260), not_taken(0x8010C26C), label(0x8010C280), label(0x8010C284))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        PLAYER_CALL(kPlayerLockonRecount, 0x8010C19C);
    RESUME(0x8010C19C)
        r[V0] = LOAD8U(r[S0] + kPlayerHold);
        RUN(2);
        // A hold skips the variant cycle, the action state and the charge input together, but the
        // lethal check, the defeat and the blink timer still run.
        GOTO_IF(r[V0] != 0, 0x8010C1D8);
    NOT_TAKEN(0x8010C1A8)
        PLAYER_CALL(kPlayerVariantCycle, 0x8010C1B0);
    RESUME(0x8010C1B0)
        r[V0] = LOAD8U(r[S0] + kPlayerState);
        RUN(3);
        // The variant cycle has already run, so the action state works with this frame's
        // selection; the charge input follows and sees whatever the action state changed.
        r[V0] = LOAD32(kPlayerActionStates + 4 * r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8010C1D0);
    RESUME(0x8010C1D0)
        PLAYER_CALL(kPlayerChargeInput, 0x8010C1D8);
    RESUME(0x8010C1D8)
        PLAYER_CALL(kPlayerLethalCheck, 0x8010C1E0);
    RESUME(0x8010C1E0)
        r[V0] = LOAD8U(r[S0] + kObjLife);
        // Life is read after the action state and the lethal check, so a life that reaches 0 in
        // either one leads to defeat in this same frame.
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010C220);
    NOT_TAKEN(0x8010C1EC)
        RUN(1);
        // The sub-states are zeroed along with the state so that top state 3 begins from its first
        // step in the next update. The rest of this routine still runs, including the blink.
        STORE8(r[S0] + kPlayerTopState, 3);
        STORE8(r[S0] + kPlayerState, 0);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kPlayerSubState2, 0);
        RUN(2);
        r[A0] = kPlayerDefeatSound;
        CALL(kSfxPlay, 0x8010C208);
    RESUME(0x8010C208)
        STORE8(r[S0] + kObjVisible, 0);
        STORE8(r[S0] + kPlayerAltLife, 0);
        RUN(1);
        STORE8(kTimedModeEnergy, 0);
        RUN(1);
        // The lock that the end of either entrance lifted is set again, after the life, the
        // alternate life and the timed-mode energy are all at 0.
        STORE8(kStartLock, 1);
    LABEL(0x8010C220)
        r[V0] = LOAD8U(r[S0] + kPlayerBlinkTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010C284);
    NOT_TAKEN(0x8010C22C)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerBlinkTimer, r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(2);
        r[V1] = LOAD8U(kBankPaletteTable + r[V1]);
        RUN(3);
        // v0 keeps the decremented count and v1 the bank's normal palette for the choices below.
        // Reaching 0 restores that palette and drops the hit flag, so the blink cannot end on the
        // alternate colours.
        GOTO_IF(r[V0] != 0, 0x8010C260);
    NOT_TAKEN(0x8010C250)
        STORE8(r[S0] + kObjPalette, r[V1]);
        STORE8(r[S0] + kPlayerHitFlag, 0);
        RUN(2);
        GOTO(0x8010C284);
    LABEL(0x8010C260)
        RUN(3);
        // Odd counts show the palette after the normal one, even counts the normal one. A timer of
        // 4 gives 3 (alternate), 2 (normal), 1 (alternate), then 0, which ends the blink.
        GOTO_IF((r[V0] & 1) == 0, 0x8010C280);
    NOT_TAKEN(0x8010C26C)
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V1] + 1);
        RUN(3);
        GOTO(0x8010C284);
    LABEL(0x8010C280)
        STORE8(r[S0] + kObjPalette, r[V1]);
    LABEL(0x8010C284)
        RUN(9);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
