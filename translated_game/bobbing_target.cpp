// The bobbing target (a main-pool kind): it floats in place bobbing a pixel up and down every
// 64 frames (its drifting variant moving with the camera), counts the player's shots that
// answer 3, flinches on each but the last and, on the last (or while the hit marker is set),
// plays its defeat, is launched upward and hands over to its variant's routine. Its spawn
// byte carries the variant in its high four bits and the size (hits, hitbox, animations) in
// its low four. Touching it hurts the player.
//
// The routines lie back to back, each range running to the next routine's entry; s0 holds the
// record across calls. The set-up runs inside the start's call, in its frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/enemy_kind_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The floating animation of a size, and its defeat animation after it.
constexpr u32 float_anim(u32 size)
{
    return (kBobAnimsPerSize * size) & 0xFF;
}

} // namespace

// The frame: the saved palette back, the state's handler, the view, the drifter slowed at
// the camera's mark, and the release off screen or on request.
GAME_ROUTINE(kBobbingTargetUpdate, 46, 0x80123FE0, 0x80123FE8, not_taken(0x80123FF4), not_taken(0x80124004),
             label(0x80124010), 0x80124018, not_taken(0x80124024), 0x8012402C, label(0x80124034), not_taken(0x80124040),
             0x8012404C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjSavedPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        ENEMY_DISPATCH(kObjState, kBobbingTargetStates, 0x80123FE0);
    RESUME(0x80123FE0)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x80123FE8);
    RESUME(0x80123FE8)
        r[V0] = LOAD8U(r[S0] + kObjVariant);
        RUN(2);
        GOTO_IF(r[V0] != kBobDrifterVariant, 0x80124010);
    NOT_TAKEN(0x80123FF4)
        r[V0] = LOAD16U(kCameraX);
        RUN(3);
        GOTO_IF(sext16(r[V0]) != static_cast<u32>(kBobDriftCameraX), 0x80124010);
    NOT_TAKEN(0x80124004)
        RUN(2);
        STORE32(r[S0] + kObjVx, 0u - kBobSwing);
    LABEL(0x80124010)
        THROWN_CALL(kObjOnScreen, 0, 0x80124018);
    RESUME(0x80124018)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x80124034);
    NOT_TAKEN(0x80124024)
        THROWN_CALL(kObjFreeClearLink, 0, 0x8012402C);
    RESUME(0x8012402C)
        RUN(2);
        GOTO(0x8012404C);
    LABEL(0x80124034)
        r[V0] = LOAD8U(r[S0] + kObjReleaseRequest);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012404C);
    NOT_TAKEN(0x80124040)
        RUN(1);
        THROWN_CALL(kObjFree, 0, 0x8012404C);
    RESUME(0x8012404C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the spawn byte split into variant and size, the kind's entry, state 1; on into the
// set-up.
GAME_ROUTINE(kBobbingTargetStart, 13, 0x8012408C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        STORE8(r[S0] + kObjVariant, r[V0] >> 4);
        RUN(1);
        STORE8(r[S0] + kObjParam, r[V0] & 0x0F);
        THROWN_CALL(kObjInitKind, 0, 0x8012408C);
    RESUME(0x8012408C)
        RUN(1);
        STORE8(r[S0] + kObjState, kBobStateBob);
        FALL_THROUGH(kBobbingTargetSetup);
    ROUTINE_END
}

// The sideways speed by variant and layer 0, the bob's speed and pull, the hitbox, palette and
// hits of its size, its floating animation.
GAME_ROUTINE(kBobbingTargetSetup, 57, not_taken(0x801240A0), label(0x801240CC), not_taken(0x801240E0), label(0x80124100),
             label(0x80124104), 0x80124164)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjVariant);
        RUN(2);
        GOTO_IF(r[V0] != kBobDrifterVariant, 0x801240CC);
    NOT_TAKEN(0x801240A0)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 5);
        r[V0] = LOAD16U(kLayerRecord0 + kLayerVx);
        RUN(5);
        STORE32(r[S0] + kObjVx, sext16(r[V0]) == static_cast<u32>(kBobDrifterLayerSpeed) ? kBobDrifterSpeed : 0u);
        RUN(2);
        GOTO(0x80124104);
    LABEL(0x801240CC)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 6);
        r[V0] = LOAD8U(kLayerRecord0 + kLayerMode);
        RUN(2);
        GOTO_IF(r[V0] != 1, 0x80124100);
    NOT_TAKEN(0x801240E0)
        // That many half pixels a frame, the sign the layer's.
        r[V0] = LOAD16U(kLayerRecord0 + kLayerVx);
        RUN(4);
        STORE32(r[S0] + kObjVx, sext16(r[V0]) * kBobSwing);
        RUN(2);
        GOTO(0x80124104);
    LABEL(0x80124100)
        STORE32(r[S0] + kObjVx, 0);
    LABEL(0x80124104)
        RUN(1);
        STORE32(r[S0] + kObjVy, 0u - kBobSwing);
        RUN(1);
        STORE32(r[S0] + kObjAy, kBobPull);
        STORE32(r[S0] + kObjProbeBox, 0);
        STORE8(r[S0] + kObjFlip, 0);
        STORE8(r[S0] + kObjReleaseRequest, 0);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        STORE32(r[S0] + kObjHitbox, kBobbingTargetHitboxes + 4 * r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjPalette);
        STORE8(r[S0] + kObjSavedPalette, r[V1]);
        RUN(1);
        STORE8(r[S0] + kObjHitsLeft, r[V0] + 1);
        RUN(8);
        r[A0] = r[S0];
        r[A1] = float_anim(r[V0]);
        CALL(kObjAnimSet, 0x80124164);
    RESUME(0x80124164)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: the bob (its speed turned back past half a pixel), the hits it counts, the touch
// and the animation step in every case.
GAME_ROUTINE(kBobbingTargetBob, 63, 0x8012418C, not_taken(0x8012419C), label(0x801241C4), 0x801241D4,
             not_taken(0x801241E0), not_taken(0x801241F8), not_taken(0x80124204), label(0x80124220), label(0x80124240),
             0x80124250, 0x80124258, 0x80124260)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x8012418C);
    RESUME(0x8012418C)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        GOTO_IF(r[V0] + kBobSwing <= 2 * kBobSwing, 0x801241C4);
    NOT_TAKEN(0x8012419C)
        r[V1] = LOAD32(r[S0] + kObjAy);
        RUN(1);
        r[V1] = 0u - r[V1];
        STORE32(r[S0] + kObjAy, r[V1]);
        RUN(6);
        STORE32(r[S0] + kObjVy, static_cast<i32>(r[V1]) > 0 ? kBobSwing : 0u - kBobSwing);
    LABEL(0x801241C4)
        RUN(2);
        THROWN_CALL(kObjHitBySecondPool, 0, 0x801241D4);
    RESUME(0x801241D4)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != kBobHitCode, 0x80124250);
    NOT_TAKEN(0x801241E0)
        r[V0] = LOAD8U(r[S0] + kObjHitsLeft);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kObjHitsLeft, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80124220);
    NOT_TAKEN(0x801241F8)
        r[V0] = LOAD8U(kLastHitKind);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80124220);
    NOT_TAKEN(0x80124204)
        // A flinch: the hit animation, the palette flashed for the frame.
        RUN(1);
        STORE8(r[S0] + kObjState, kBobStateRecoil);
        STORE8(r[S0] + kObjPalette, 0);
        RUN(4);
        r[A1] = kBobAnimHit;
        GOTO(0x80124240);
    LABEL(0x80124220)
        RUN(1);
        STORE8(r[S0] + kObjState, kBobStateDefeat);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(5);
        r[A1] = (float_anim(r[V0]) + 1) & 0xFF;
    LABEL(0x80124240)
        RUN(4);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80124250);
    RESUME(0x80124250)
        THROWN_CALL(kObjHitPlayer, 0, 0x80124258);
    RESUME(0x80124258)
        THROWN_CALL(kObjAnimStep, 0, 0x80124260);
    RESUME(0x80124260)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: the flinch, moving on under its pull; a frame tagged 1 floats it again.
GAME_ROUTINE(kBobbingTargetRecoil, 23, 0x80124288, 0x80124290, not_taken(0x8012429C), 0x801242BC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x80124288);
    RESUME(0x80124288)
        THROWN_CALL(kObjAnimStep, 0, 0x80124290);
    RESUME(0x80124290)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] != 1, 0x801242BC);
    NOT_TAKEN(0x8012429C)
        RUN(1);
        STORE8(r[S0] + kObjState, kBobStateBob);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(5);
        r[A0] = r[S0];
        r[A1] = float_anim(r[V0]);
        CALL(kObjAnimSet, 0x801242BC);
    RESUME(0x801242BC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: the defeat animation; a frame tagged 1 launches it at 2 pixels a frame up under a
// pull of 0xE00 with its fuse lit, and calls its variant's routine.
GAME_ROUTINE(kBobbingTargetDefeat, 31, 0x801242E4, 0x801242EC, not_taken(0x801242F8), 0x80124338)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x801242E4);
    RESUME(0x801242E4)
        THROWN_CALL(kObjAnimStep, 0, 0x801242EC);
    RESUME(0x801242EC)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] != 1, 0x80124338);
    NOT_TAKEN(0x801242F8)
        RUN(1);
        STORE8(r[S0] + kObjState, kBobStateFall);
        RUN(1);
        STORE32(r[S0] + kObjVy, kBobLaunchSpeed);
        RUN(1);
        STORE32(r[S0] + kObjAy, kBobLaunchPull);
        RUN(1);
        STORE8(r[S0] + kObjFuse, kBobFuseFrames);
        ENEMY_DISPATCH(kObjVariant, kBobbingTargetVariants, 0x80124338);
    RESUME(0x80124338)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
