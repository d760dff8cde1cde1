// The player's last two top states: the defeat burst (the record taken out of use and sixteen
// third-pool burst objects left at its position, once), and the exit from a stage, one step a
// frame through `player_exit_steps`: the camera frozen, a walk to the middle of the view by the
// saved action state under a pad word of the step's own, then either the award branch (a jump,
// 64 effects at its top, the stage's variant with a full gauge, the fall back) or straight on to
// the departure (a pose, a rise off the top of the view, the done flag). The handlers keep the
// record in s0 across their calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kStageByte = kStageVars + kStage;
// `stage_variant_awards` is indexed from stage 1.
constexpr u32 kAwardOfStage0 = kStageVariantAwards - 1;

// The distance of the signed 16-bit difference.
constexpr u32 distance16(u32 x, u32 target)
{
    const i32 d = static_cast<i16>(static_cast<u16>(x - target));
    return static_cast<u32>(d < 0 ? -d : d);
}

} // namespace

// A one-byte countdown in the record: lowered and stored, and the step left for this frame
// while it is still running.
#define COUNT_DOWN_OR_LEAVE(field, out)                                                                      \
    r[V0] = LOAD8U(r[S0] + (field));                                                                           \
    RUN(2);                                                                                                    \
    r[V0] = (r[V0] - 1) & 0xFF;                                                                                \
    STORE8(r[S0] + (field), r[V0]);                                                                            \
    RUN(2);                                                                                                    \
    GOTO_IF(r[V0] != 0, out)

// player_death_burst: 32-byte frame, s0 the record, s1 the burst number.
GAME_ROUTINE(kPlayerDeathBurst, 46, not_taken(0x8010EBA8), 0x8010EBE4, label(0x8010EBE8), 0x8010EBF0,
             not_taken(0x8010EBF8), label(0x8010EC18), label(0x8010EC28))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8010EC28);
    NOT_TAKEN(0x8010EBA8)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        STORE8(r[S0] + kObjInUse, 0);
        STORE8(r[S0] + kPlayerByte103, 0);
        STORE8(r[S0] + kPlayerHitFlag, 1);
        STORE8(r[S0] + kPlayerProtectScript, 1);
        STORE8(r[S0] + kPlayerHitGuard, 1);
        RUN(8);
        r[A0] = r[S0];
        r[A1] = 19;
        CALL(kObjAnimSet, 0x8010EBE4);
    RESUME(0x8010EBE4)
        RUN(1);
        r[S1] = 0;
    LABEL(0x8010EBE8)
        RUN(2);
        CALL(kObjAllocP3, 0x8010EBF0);
    RESUME(0x8010EBF0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010EC18);
    NOT_TAKEN(0x8010EBF8)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        STORE8(r[V0] + kObjKind, 0);
        STORE8(r[V0] + kObjParam, r[S1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[V0] + kObjYPixel, r[V1]);
    LABEL(0x8010EC18)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(static_cast<i32>(r[S1]) < 16, 0x8010EBE8);
    LABEL(0x8010EC28)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// player_top_exit: the step of +2 from `player_exit_steps`; 24-byte frame, ra at +16.
GAME_ROUTINE(kPlayerTopExit, 15, 0x8010EC6C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kPlayerState);
        RUN(5);
        r[V0] = LOAD32(kPlayerExitSteps + r[V0] * 4);
        RUN(2);
        CALL(r[V0], 0x8010EC6C);
    RESUME(0x8010EC6C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// player_exit_start (step 0): the camera held where it is, the target at the view's middle,
// step 2 at once when the player already stands there, else step 1.
GAME_ROUTINE(kPlayerExitStart, 45, not_taken(0x8010ED14), not_taken(0x8010ED24), label(0x8010ED28))
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[A0] + kPlayerState, 1);
        RUN(12);
        r[T0] = LOAD16U(kCameraX);
        r[T1] = LOAD16U(kCameraY);
        STORE8(kExitCameraXMode, 0);
        STORE8(kExitCameraYMode, 0);
        STORE16(kExitCameraXLimits[0], r[T0]);
        STORE16(kExitCameraXLimits[1], r[T0]);
        STORE16(kExitCameraXLimits[2], r[T0]);
        STORE16(kExitCameraXLimits[3], r[T0]);
        STORE16(kExitCameraYLimits[0], r[T1]);
        STORE16(kExitCameraYLimits[1], r[T1]);
        STORE16(kExitCameraYLimits[2], r[T1]);
        STORE16(kExitCameraYLimits[3], r[T1]);
        RUN(1);
        STORE16(r[A0] + kPlayerScriptTargetX, r[T0] + kPlayerViewCentre);
        STORE32(r[A0] + kObjVy, 0);
        STORE16(r[A0] + kPlayerSavedPadPrevious, 0);
        STORE8(r[A0] + kPlayerCharge, 0);
        STORE8(r[A0] + kPlayerGrapple, 0);
        STORE8(r[A0] + kPlayerActionBusy, 0);
        STORE8(r[A0] + kPlayerBurst, 0);
        r[V0] = LOAD16S(r[A0] + kObjXPixel);
        r[V1] = LOAD16S(r[A0] + kPlayerScriptTargetX);
        RUN(2);
        GOTO_IF(r[V0] != r[V1], 0x8010ED28);
    NOT_TAKEN(0x8010ED14)
        r[V0] = LOAD8U(r[A0] + kPlayerContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010ED28);
    NOT_TAKEN(0x8010ED24)
        STORE8(r[A0] + kPlayerState, 2);
    LABEL(0x8010ED28)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_exit_walk (step 1): the saved action state run with no pad when within a pixel of the
// target, else with the direction toward it; step 2 once within a pixel on the ground. 24-byte
// frame, s0 the record, s1 the distance.
GAME_ROUTINE(kPlayerExitWalk, 58, not_taken(0x8010ED78), 0x8010ED84, label(0x8010ED8C), 0x8010EDB4, label(0x8010EDE0),
             not_taken(0x8010EDEC), not_taken(0x8010EDFC), label(0x8010EE00))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD16S(r[S0] + kPlayerScriptTargetX);
        RUN(11);
        r[S1] = distance16(r[V0], r[V1]);
        GOTO_IF(r[S1] > 1, 0x8010ED8C);
    NOT_TAKEN(0x8010ED78)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kPlayerStateRun, 0x8010ED84);
    RESUME(0x8010ED84)
        RUN(2);
        GOTO(0x8010EDE0);
    LABEL(0x8010ED8C)
        r[V0] = LOAD16S(r[S0] + kPlayerScriptTargetX);
        r[V1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(8);
        r[A0] = r[S0];
        r[A1] = static_cast<i32>(r[V0]) < static_cast<i32>(r[V1]) ? kPadLeft : kPadRight;
        CALL(kPlayerStateRun, 0x8010EDB4);
    RESUME(0x8010EDB4)
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD16S(r[S0] + kPlayerScriptTargetX);
        RUN(9);
        r[S1] = distance16(r[V0], r[V1]);
    LABEL(0x8010EDE0)
        RUN(3);
        GOTO_IF(r[S1] > 1, 0x8010EE00);
    NOT_TAKEN(0x8010EDEC)
        r[V0] = LOAD8U(r[S0] + kPlayerContact);
        RUN(3);
        GOTO_IF((r[V0] & kContactFloor) == 0, 0x8010EE00);
    NOT_TAKEN(0x8010EDFC)
        STORE8(r[S0] + kPlayerState, 2);
    LABEL(0x8010EE00)
        CLOSE_FRAME(24, 2);
    ROUTINE_END
}

// player_exit_choose (step 2): a frame of the saved state with no pad, facing right, then the
// award branch (6) when the stage's variant is not available yet, else the pose (3). 24-byte
// frame, s0 the record.
GAME_ROUTINE(kPlayerExitChoose, 40, 0x8010EE34, not_taken(0x8010EE54), not_taken(0x8010EE7C), label(0x8010EE9C),
             label(0x8010EEA4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(4);
        r[S0] = r[A0];
        r[A1] = 0;
        CALL(kPlayerStateRun, 0x8010EE34);
    RESUME(0x8010EE34)
        RUN(1);
        STORE8(r[S0] + kObjFlip, kFlipX);
        RUN(1);
        r[V1] = LOAD8U(kStageByte);
        RUN(4);
        GOTO_IF(r[V1] - 1 > 7, 0x8010EE9C);
    NOT_TAKEN(0x8010EE54)
        RUN(2);
        r[V0] = LOAD8U(kAwardOfStage0 + r[V1]);
        RUN(3);
        r[V1] = LOAD8U(kVariantRecords + kVariantRecordBytes * r[V0] + kVariantAvailable);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x8010EE9C);
    NOT_TAKEN(0x8010EE7C)
        RUN(1);
        STORE8(r[S0] + kPlayerState, 6);
        RUN(1);
        STORE8(kSelectedVariant, 0);
        RUN(1);
        STORE8(r[S0] + kPlayerSelectTimer, 1);
        RUN(2);
        GOTO(0x8010EEA4);
    LABEL(0x8010EE9C)
        RUN(1);
        STORE8(r[S0] + kPlayerState, 3);
    LABEL(0x8010EEA4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_exit_pose (step 3): animation 33 from its first frame, then step 4 with sound 6 on
// the frame its end-marked entry shows. 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerExitPose, 26, not_taken(0x8010EED0), 0x8010EEE4, 0x8010EEEC, not_taken(0x8010EEF8), 0x8010EF0C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8010EEE4);
    NOT_TAKEN(0x8010EED0)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 33;
        CALL(kObjAnimSet, 0x8010EEE4);
    RESUME(0x8010EEE4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010EEEC);
    RESUME(0x8010EEEC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8010EF0C);
    NOT_TAKEN(0x8010EEF8)
        RUN(1);
        STORE8(r[S0] + kPlayerState, 4);
        STORE8(r[S0] + kPlayerSubState, 0);
        RUN(2);
        r[A0] = 6;
        CALL(kSfxPlay, 0x8010EF0C);
    RESUME(0x8010EF0C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_exit_rise (step 4): animation 10 and 8 pixels a frame upward from the first frame, the
// move made, then step 5, unseen, once the player is above the camera's top edge. 24-byte
// frame, s0 the record.
GAME_ROUTINE(kPlayerExitRise, 38, not_taken(0x8010EF38), 0x8010EF4C, 0x8010EF68, 0x8010EF70, 0x8010EF78,
             not_taken(0x8010EF94), 0x8010EFA4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8010EF68);
    NOT_TAKEN(0x8010EF38)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 10;
        CALL(kObjAnimSet, 0x8010EF4C);
    RESUME(0x8010EF4C)
        RUN(1);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjVy, kExitRiseVy);
        RUN(1);
        STORE8(r[S0] + kPlayerAirborne, 1);
        RUN(1);
        STORE8(kExitRiseFlag, 1);
    RESUME(0x8010EF68)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8010EF70);
    RESUME(0x8010EF70)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x8010EF78);
    RESUME(0x8010EF78)
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(1);
        r[V1] = LOAD16S(kCameraY);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[V1])), 0x8010EFA4);
    NOT_TAKEN(0x8010EF94)
        RUN(1);
        STORE8(r[S0] + kPlayerState, 5);
        STORE8(r[S0] + kPlayerSubState, 0);
        STORE8(r[S0] + kObjVisible, 0);
    RESUME(0x8010EFA4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_exit_done (step 5): the done flag raised on its first frame; then nothing.
GAME_ROUTINE(kPlayerExitDone, 9, not_taken(0x8010EFC4), label(0x8010EFD4))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010EFD4);
    NOT_TAKEN(0x8010EFC4)
        RUN(1);
        STORE8(r[A0] + kPlayerSubState, 1);
        RUN(1);
        STORE8(kExitDoneFlag, 1);
    LABEL(0x8010EFD4)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_exit_jump (step 6): the saved state run with a jump button; step 7 once vy has turned
// negative at the top of the jump. 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerExitJump, 20, 0x8010EFF4, not_taken(0x8010F000), label(0x8010F018))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(3);
        r[S0] = r[A0];
        r[A1] = 0x40;
        CALL(kPlayerStateRun, 0x8010EFF4);
    RESUME(0x8010EFF4)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x8010F018);
    NOT_TAKEN(0x8010F000)
        RUN(1);
        STORE8(r[S0] + kPlayerState, 7);
        RUN(1);
        STORE8(r[S0] + kPlayerAwardLeft, kExitAwardEffects);
        RUN(1);
        STORE8(r[S0] + kPlayerAwardCount, 1);
    LABEL(0x8010F018)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_exit_award (step 7): with effects left, one main-pool effect every third frame, each
// turned 64 to 191 direction units from the last; then, after 24 frames, the marker effect and
// the stage's variant selected with its gauge's high byte full; 20 frames on, step 8. 24-byte
// frame, s0 the record.
GAME_ROUTINE(kPlayerExitAward, 103, not_taken(0x8010F048), not_taken(0x8010F060), 0x8010F068, 0x8010F088,
             not_taken(0x8010F090), label(0x8010F0AC), not_taken(0x8010F0CC), label(0x8010F0DC), not_taken(0x8010F0E8),
             not_taken(0x8010F100), 0x8010F108, not_taken(0x8010F110), label(0x8010F128), label(0x8010F190),
             not_taken(0x8010F1A8), label(0x8010F1B4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kPlayerAwardLeft);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010F0DC);
    NOT_TAKEN(0x8010F048)
        COUNT_DOWN_OR_LEAVE(kPlayerAwardCount, 0x8010F1B4);
    NOT_TAKEN(0x8010F060)
        RUN(2);
        CALL(kRngNext, 0x8010F068);
    RESUME(0x8010F068)
        r[V1] = LOAD8U(r[S0] + kPlayerAwardDir);
        RUN(4);
        r[V1] = (r[V1] + (r[V0] & 0x7F) + 64) & 0xFF;
        STORE8(r[S0] + kPlayerAwardDir, r[V1]);
        RUN(2);
        CALL(kObjAlloc, 0x8010F088);
    RESUME(0x8010F088)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010F0AC);
    NOT_TAKEN(0x8010F090)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kAwardEffectKind);
        STORE8(r[V0] + kObjParam, 0);
        r[V1] = LOAD8U(r[S0] + kPlayerAwardDir);
        STORE8(r[V0] + kObjByte4, r[V1]);
    LABEL(0x8010F0AC)
        r[V0] = LOAD8U(r[S0] + kPlayerAwardLeft);
        RUN(2);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kPlayerAwardLeft, r[V0]);
        RUN(1);
        STORE8(r[S0] + kPlayerAwardCount, 3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010F1B4);
    NOT_TAKEN(0x8010F0CC)
        RUN(1);
        STORE8(r[S0] + kPlayerAwardCount, 24);
        RUN(2);
        GOTO(0x8010F1B4);
    LABEL(0x8010F0DC)
        r[V0] = LOAD8U(r[S0] + kPlayerSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010F190);
    NOT_TAKEN(0x8010F0E8)
        COUNT_DOWN_OR_LEAVE(kPlayerAwardCount, 0x8010F1B4);
    NOT_TAKEN(0x8010F100)
        RUN(2);
        CALL(kObjAlloc, 0x8010F108);
    RESUME(0x8010F108)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8010F128);
    NOT_TAKEN(0x8010F110)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kAwardEffectKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, 4);
    LABEL(0x8010F128)
        RUN(1);
        STORE8(r[S0] + kPlayerSubState, 1);
        RUN(1);
        STORE8(r[S0] + kPlayerAwardCount, 20);
        RUN(1);
        r[V1] = LOAD8U(kStageByte);
        RUN(2);
        r[V0] = LOAD8U(kAwardOfStage0 + r[V1]);
        RUN(1);
        STORE8(kSelectedVariant, r[V0]);
        RUN(10);
        STORE8(kVariantRecords + kVariantRecordBytes * r[V0] + kVariantGauge + 1, kGaugeFullHigh);
        RUN(1);
        STORE8(r[S0] + kPlayerSelectTimer, 4);
        RUN(2);
        GOTO(0x8010F1B4);
    LABEL(0x8010F190)
        COUNT_DOWN_OR_LEAVE(kPlayerAwardCount, 0x8010F1B4);
    NOT_TAKEN(0x8010F1A8)
        RUN(1);
        STORE8(r[S0] + kPlayerState, 8);
        STORE8(r[S0] + kPlayerSubState, 0);
    LABEL(0x8010F1B4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// player_exit_land (step 8): the saved state run with no pad until it has landed, then step 3.
// 24-byte frame, s0 the record.
GAME_ROUTINE(kPlayerExitLand, 16, 0x8010F1E4, not_taken(0x8010F1F0), label(0x8010F1F4))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(4);
        r[S0] = r[A0];
        r[A1] = 0;
        CALL(kPlayerStateRun, 0x8010F1E4);
    RESUME(0x8010F1E4)
        r[V0] = LOAD8U(r[S0] + kPlayerAirborne);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8010F1F4);
    NOT_TAKEN(0x8010F1F0)
        STORE8(r[S0] + kPlayerState, 3);
    LABEL(0x8010F1F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
