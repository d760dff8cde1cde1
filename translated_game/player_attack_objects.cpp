// The player's attack objects of the second pool's kinds 13 to 15: the strike that falls from
// above the view for 32 frames and switches the area attack on where it lands, the throw
// that arcs under gravity and bursts on the map or on a hit, and the shot that bursts on a
// hit into six fragments which wait for their first animation and then fly off by the game's
// tables. Kind 13's frame routine is another area's; kinds 14 and 15 give their live counts
// back when they go.
#include "runtime/kit/translated_kit.h"
#include "translated_game/attack_object_addresses.h"
#include "translated_game/attack_object_steps.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/second_pool_steps.h"

using namespace kit;
using namespace game;

// ---- Kind 13 ----

// State 0: layer 0 or 1 at random, the player's facing; facing right (flip non-zero) it starts
// 64 to 319 pixels right of the camera drifting left, else 0 to 255 drifting right; 16 to 271
// pixels above the camera, 8 pixels a frame down, for 32 frames. Only the integer halves of the
// position are written.
GAME_ROUTINE(kKind13SetUp, 65, 0x801195F8, 0x80119620, 0x80119628, 0x80119648, 0x80119650, 0x80119660, 0x80119670,
             0x8011969C, 0x801196A4, 0x801196AC)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjHitLock, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        STORE8(r[S0] + kObjPalette, kStrikePalette);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        CALL(kRngNext, 0x801195F8);
    RESUME(0x801195F8)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, r[V0] & 1);
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(5);
        GOTO_IF(r[V0] == 0, 0x80119648);
    RESUME(0x80119620)
        RUN(1);
        STORE32(r[S0] + kObjVx, 0u - kStrikeSpeedX);
        CALL(kRngNext, 0x80119628);
    RESUME(0x80119628)
        RUN(1);
        r[V1] = LOAD16U(kCameraX);
        RUN(4);
        r[V0] = r[V1] + (r[V0] & 0xFF) + kStrikeLeftStart;
        RUN(2);
        GOTO(0x80119660);
    RESUME(0x80119648)
        RUN(1);
        STORE32(r[S0] + kObjVx, kStrikeSpeedX);
        CALL(kRngNext, 0x80119650);
    RESUME(0x80119650)
        RUN(1);
        r[V1] = LOAD16U(kCameraX);
        RUN(2);
        r[V0] = r[V1] + (r[V0] & 0xFF);
    RESUME(0x80119660)
        STORE16(r[S0] + kObjXPixel, r[V0]);
        RUN(2);
        STORE32(r[S0] + kObjVy, kStrikeFallSpeed);
        CALL(kRngNext, 0x80119670);
    RESUME(0x80119670)
        RUN(1);
        STORE8(r[S0] + kStrikeCountdown, kStrikeFallFrames);
        RUN(1);
        r[V1] = LOAD16U(kCameraY);
        RUN(3);
        STORE16(r[S0] + kObjYPixel, r[V1] - (r[V0] & 0xFF) - kStrikeAbove);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kStrikeAnimFall, 0x8011969C);
    RESUME(0x8011969C)
        THROWN_CALL(kObjFollowLayer0, 0, 0x801196A4);
    RESUME(0x801196A4)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x801196AC);
    RESUME(0x801196AC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// States 1-4: falling for its countdown, then landed: animation 54, the area attack on with
// this record as its source, sound 46; freed, undrawn, once the landing animation shows its
// end-marked frame.
GAME_ROUTINE(kKind13Run, 50, 0x801196D8, 0x801196E0, 0x801196F0, 0x801196F8, 0x80119718, 0x80119728, 0x80119740,
             0x80119748, 0x80119758, 0x80119760, 0x80119768, 0x80119770)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kObjAnimStep, 0, 0x801196D8);
    RESUME(0x801196D8)
        THROWN_CALL(kObjFollowLayer0, 0, 0x801196E0);
    RESUME(0x801196E0)
        r[V0] = LOAD8U(r[S0] + kStrikeLanded);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80119748);
    RESUME(0x801196F0)
        THROWN_CALL(kObjMove, 0, 0x801196F8);
    RESUME(0x801196F8)
        r[V0] = LOAD8U(r[S0] + kStrikeCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kStrikeCountdown, r[V0]);
        RUN(5);
        GOTO_IF(r[V0] != 0, 0x80119768);
    RESUME(0x80119718)
        RUN(1);
        STORE8(r[S0] + kStrikeLanded, 1);
        THROWN_CALL(kObjAnimSet, kStrikeAnimLand, 0x80119728);
    RESUME(0x80119728)
        RUN(2);
        STORE8(kGlobalHitFlag, 1);
        STORE32(kGlobalHitSource, r[S0]);
        RUN(2);
        r[A0] = kStrikeSfx;
        CALL(kSfxPlay, 0x80119740);
    RESUME(0x80119740)
        RUN(2);
        GOTO(0x80119768);
    RESUME(0x80119748)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80119768);
    RESUME(0x80119758)
        THROWN_CALL(kObjFree, 0, 0x80119760);
    RESUME(0x80119760)
        RUN(2);
        GOTO(0x80119770);
    RESUME(0x80119768)
        THROWN_CALL(kObjVisibleUpdate, 0, 0x80119770);
    RESUME(0x80119770)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Kind 14 ----

// Every frame: the state's routine; out of view one off its live count and freed.
GAME_ROUTINE(kArcThrowFrame, 35, 0x801197BC, 0x801197CC, 0x801197D4, 0x801197E4, 0x80119800)
{
    ROUTINE_BEGIN
        ATTACK_FRAME_HEAD(kArcThrowStates, 0x801197BC, 0x801197CC, 0x801197D4, 0x801197E4, 0x80119800)
        RUN(2);
        COUNT_OUT_AND_FREE(kArcThrowLive, 2, 0x80119800);
    RESUME(0x80119800)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: its fields and boxes, animation 30, at the player's attach point facing the
// player's way, 6 pixels a frame that way, rising 1 pixel a frame under 1/8 of gravity.
GAME_ROUTINE(kArcThrowSetUp, 50, 0x80119884, 0x80119898, 0x801198A8, 0x801198AC, 0x801198C8)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kArcThrowLayer);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kArcThrowPalette);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kArcThrowHitbox);
        RUN(1);
        STORE32(r[S0] + kObjProbeBox, kArcThrowBox);
        RUN(1);
        STORE8(r[S0] + kObjGroundMode, 1);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kArcThrowColumn);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        THROWN_CALL(kObjAnimSet, kArcThrowAnim, 0x80119884);
    RESUME(0x80119884)
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        STORE8(r[S0] + kObjFlip, r[V0]);
        THROWN_CALL(kAttachToPlayerFrame, 0, 0x80119898);
    RESUME(0x80119898)
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(3);
        r[V0] = kArcThrowSpeedX;
        GOTO_IF(r[V1] != 0, 0x801198AC);
    RESUME(0x801198A8)
        RUN(1);
        r[V0] = 0u - kArcThrowSpeedX;
    RESUME(0x801198AC)
        STORE32(r[S0] + kObjVx, r[V0]);
        RUN(1);
        STORE32(r[S0] + kObjVy, kArcThrowRise);
        RUN(1);
        STORE32(r[S0] + kObjAy, kArcThrowGravity);
        RUN(2);
        r[A0] = kArcThrowSfx;
        CALL(kSfxPlay, 0x801198C8);
    RESUME(0x801198C8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: animated, moved under gravity, carried by layer 0, collided with the map; on a
// contact it bursts in the same frame.
GAME_ROUTINE(kArcThrowFlight, 22, 0x801198F0, 0x801198F8, 0x80119900, 0x80119908, 0x80119918, 0x80119920)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x801198F0);
    RESUME(0x801198F0)
        THROWN_CALL(kObjMoveGravity, 0, 0x801198F8);
    RESUME(0x801198F8)
        THROWN_CALL(kObjFollowLayer0, 0, 0x80119900);
    RESUME(0x80119900)
        THROWN_CALL(kObjMapCollide, 0, 0x80119908);
    RESUME(0x80119908)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80119920);
    RESUME(0x80119918)
        THROWN_CALL(kArcThrowBurst, 0, 0x80119920);
    RESUME(0x80119920)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// States 2-4 and a map contact: effect variant 4 at its own position (a hit's point replaced),
// its sound, one off its live count, freed.
GAME_ROUTINE(kArcThrowBurst, 25, 0x8011995C, 0x80119968, 0x80119984)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kObjHotSpotX, r[V0]);
        STORE16(r[S0] + kObjHotSpotY, r[V1]);
        THROWN_CALL(kObjSpawnChild, kArcThrowBurstEffect, 0x8011995C);
    RESUME(0x8011995C)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kArcThrowBurstSfx, 0x80119968);
    RESUME(0x80119968)
        RUN(2);
        COUNT_OUT_AND_FREE(kArcThrowLive, 2, 0x80119984);
    RESUME(0x80119984)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- Kind 15 ----

// Every frame: the state's routine; out of view freed, the main shot (fragment byte 0) giving
// its live count back.
GAME_ROUTINE(kSplitShotFrame, 40, 0x801199CC, 0x801199DC, 0x801199E4, 0x801199F4, 0x80119A04, 0x80119A1C,
             0x80119A24)
{
    ROUTINE_BEGIN
        ATTACK_FRAME_HEAD(kSplitShotStates, 0x801199CC, 0x801199DC, 0x801199E4, 0x801199F4, 0x80119A24)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80119A1C);
    RESUME(0x80119A04)
        RUN(3);
        THROWN_COUNT_DOWN(kStraightShotLive);
    RESUME(0x80119A1C)
        THROWN_CALL(kObjFree, 0, 0x80119A24);
    RESUME(0x80119A24)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0 and its further entries (the sound call's delay slot, that call's return, the
// fragment's branch, the close): a fragment waits untested with its own hitbox; the main shot
// is tested, at the player's attach point 8 pixels ahead, 8 pixels a frame the way the
// player faces, with sound 28. Its range takes in the call's delay slot, the next entry's word.
GAME_ROUTINE(kSplitShotSetUp, 51, 0x80119A98, 0x80119AA8, 0x80119AC8, 0x80119AD8, 0x80119AE8, 0x80119AF8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank9);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjPalette, kSplitShotPalette);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kSplitShotColumn);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kSplitShotLayer);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot9);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[S1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A1] = LOAD8U(kSplitShotAnims + r[S1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x80119A98);
    RESUME(0x80119A98)
        RUN(4);
        JUMP_IF(r[S1] != 0, kSplitShotSetUpFragment);
    RESUME(0x80119AA8)
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kSplitShotHitbox);
        RUN(1);
        r[V0] = LOAD8U(kPlayerFlipByte);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kAttachToPlayerFrame, 0x80119AC8);
    RESUME(0x80119AC8)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80119AE8);
    RESUME(0x80119AD8)
        RUN(1);
        STORE32(r[S0] + kObjVx, kShotFlightSpeed);
        RUN(2);
        r[V1] += kSplitShotLead;
        GOTO(0x80119AF8);
    RESUME(0x80119AE8)
        RUN(1);
        STORE32(r[S0] + kObjVx, 0u - kShotFlightSpeed);
        RUN(2);
        r[V1] -= kSplitShotLead;
    RESUME(0x80119AF8)
        STORE16(r[S0] + kObjXPixel, r[V1]);
        RUN(2);
        r[A0] = kSplitShotSfx;
        CALL(kSfxPlay, kSplitShotSetUpSounded);
    ROUTINE_END
}

GAME_ROUTINE(kSplitShotSetUpSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = kSplitShotSfx;
        FALL_THROUGH(kSplitShotSetUpSounded);
    ROUTINE_END
}

GAME_ROUTINE(kSplitShotSetUpSounded, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP(kSplitShotSetUpExit);
    ROUTINE_END
}

GAME_ROUTINE(kSplitShotSetUpFragment, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kObjHitLock, 1);
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kSplitFragmentHitbox);
        FALL_THROUGH(kSplitShotSetUpExit);
    ROUTINE_END
}

GAME_ROUTINE(kSplitShotSetUpExit, 6)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 1 and its further entries (the launch, the launched fragment's step, the close),
// every frame after layer 0's carry: the main shot animated along x; a launched fragment
// animated and moved; a waiting fragment animated in place until its first animation shows
// its end-marked frame, when it launches by its number's direction, offsets and animation 76
// (mirrored, its x velocity negated and its x offset subtracted).
GAME_ROUTINE(kSplitShotTravel, 27, 0x80119B48, 0x80119B58, 0x80119B60, 0x80119B68, 0x80119B70, 0x80119B80,
             0x80119B88, 0x80119B98)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjFollowLayer0, 0x80119B48);
    RESUME(0x80119B48)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80119B70);
    RESUME(0x80119B58)
        THROWN_CALL(kObjAnimStep, 0, 0x80119B60);
    RESUME(0x80119B60)
        THROWN_CALL(kObjMoveX, 0, 0x80119B68);
    RESUME(0x80119B68)
        RUN(2);
        JUMP(kSplitShotTravelExit);
    RESUME(0x80119B70)
        r[V0] = LOAD8U(r[S0] + kSplitFragmentLaunched);
        RUN(3);
        JUMP_IF(r[V0] != 0, kSplitShotLaunchedStep);
    RESUME(0x80119B80)
        THROWN_CALL(kObjAnimStep, 0, 0x80119B88);
    RESUME(0x80119B88)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        JUMP_IF(static_cast<i32>(r[V0]) >= 0, kSplitShotTravelExit);
    RESUME(0x80119B98)
        RUN(1);
        STORE8(r[S0] + kSplitFragmentLaunched, 1);
        FALL_THROUGH(kSplitShotLaunch);
    ROUTINE_END
}

GAME_ROUTINE(kSplitShotLaunch, 42, 0x80119BA8, 0x80119BC8, 0x80119BF0, 0x80119C18)
{
    ROUTINE_BEGIN
        THROWN_CALL(kObjAnimSet, kSplitShotAnimLaunch, 0x80119BA8);
    RESUME(0x80119BA8)
        STORE8(r[S0] + kObjHitLock, 0);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A2] = LOAD8U(kSplitFragmentDirections + r[V0]);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSplitFragmentSpeed;
        CALL(kObjSetVelocityDir, 0x80119BC8);
    RESUME(0x80119BC8)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V0] = LOAD16U(kSplitFragmentDy + 2 * r[V1]);
        r[A1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[A1] + r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80119C18);
    RESUME(0x80119BF0)
        RUN(4);
        r[V0] = LOAD16U(kSplitFragmentDx + 2 * r[V1]);
        r[A1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[A1] + r[V0]);
        RUN(2);
        JUMP(kSplitShotTravelExit);
    RESUME(0x80119C18)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(1);
        STORE32(r[S0] + kObjVx, 0u - r[V0]);
        RUN(3);
        r[V0] = LOAD16U(kSplitFragmentDx + 2 * r[V1]);
        r[A1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[A1] - r[V0]);
        RUN(2);
        JUMP(kSplitShotTravelExit);
    ROUTINE_END
}

GAME_ROUTINE(kSplitShotLaunchedStep, 4, 0x80119C50)
{
    ROUTINE_BEGIN
        THROWN_CALL(kObjAnimStep, 0, 0x80119C50);
    RESUME(0x80119C50)
        THROWN_CALL(kObjMove, 0, kSplitShotTravelExit);
    ROUTINE_END
}

GAME_ROUTINE(kSplitShotTravelExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// States 2-4: a fragment leaves an effect at the hit point and is freed; the main shot's
// first burst frame starts animation 79 and sound 70 and takes fragments 1-6 from the second
// pool (a full pool skips one and goes on), each mirrored from the shot; 8 frames on it is
// freed with its live count given back. The bursting shot does not move.
GAME_ROUTINE(kSplitShotBurst, 82, 0x80119C8C, 0x80119C9C, 0x80119CA4, 0x80119CAC, 0x80119CBC, 0x80119CD0,
             0x80119CD8, 0x80119CE4, 0x80119CEC, 0x80119CF8, 0x80119D30, 0x80119D44, 0x80119D4C, 0x80119D54,
             0x80119D74, 0x80119D8C, 0x80119D94)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFollowLayer0, 0x80119C8C);
    RESUME(0x80119C8C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80119CBC);
    RESUME(0x80119C9C)
        THROWN_CALL(kObjSpawnChild, kShotHitEffect, 0x80119CA4);
    RESUME(0x80119CA4)
        THROWN_CALL(kObjFree, 0, 0x80119CAC);
    RESUME(0x80119CAC)
        RUN(4);
        GOTO(0x80119D94);
    RESUME(0x80119CBC)
        r[V0] = LOAD8U(r[S0] + kSplitShotBursting);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x80119CF8);
    RESUME(0x80119CD0)
        THROWN_CALL(kObjAnimStep, 0, 0x80119CD8);
    RESUME(0x80119CD8)
        r[V0] = LOAD8U(r[S0] + kSplitShotBurstLeft);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kSplitShotBurstLeft, r[V0]);
    RESUME(0x80119CE4)
        RUN(1);
        r[V1] = LOAD8U(kStraightShotLive);
        GOTO_IF(r[V0] != 0, 0x80119D94);
    RESUME(0x80119CEC)
        RUN(2);
        STORE8(kStraightShotLive, r[V1] - 1);
        GOTO(0x80119CA4);
    RESUME(0x80119CF8)
        RUN(1);
        STORE8(r[S0] + kSplitShotBursting, 1);
        RUN(1);
        STORE8(r[S0] + kSplitShotBurstLeft, kSplitShotBurstFrames);
        RUN(7);
        r[S1] = 1;
        RUN(1);
        THROWN_CALL(kObjAnimSet, kSplitShotAnimBurst, 0x80119D30);
    RESUME(0x80119D30)
        RUN(5);
        r[A0] = kSplitShotBurstSfx;
        CALL(kSfxPlay, 0x80119D44);
    RESUME(0x80119D44)
        RUN(2);
        CALL(kObjAllocP2, 0x80119D4C);
    RESUME(0x80119D4C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80119D8C);
    RESUME(0x80119D54)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kSplitShotKind);
        STORE8(r[V0] + kObjParam, r[S1]);
        STORE8(r[V0] + kObjHitLock, 1);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
    RESUME(0x80119D74)
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[V0] + kObjFlip, r[V1] ^ kFlipX);
        RUN(1);
    RESUME(0x80119D8C)
        RUN(2);
        r[S1] += 1;
        GOTO_IF(r[S1] <= kSplitShotFragments, 0x80119D44);
    RESUME(0x80119D94)
        RUN(2);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
