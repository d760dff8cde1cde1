// The variant object's attack and its shots: the aim frame worked out once from the player's
// horizontal distance and stepped toward one frame a shown frame, a volley of the shots a
// volley fired 30 frames after the aim and 15 frames after each firing animation, each shot a
// kind-33 record with spawn byte 4 leaving a little faster upward than the one before; and
// the shot's flight, falling at most 6 pixels a frame with a trail while its countdown runs,
// through the player, bursting on the map or on the last of its life.
#include "runtime/kit/translated_kit.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"

using namespace kit;
using namespace game;

// Sub-state 2: aiming while +3 is 0, else firing.
GAME_ROUTINE(kVariantObjAttack, 16, not_taken(0x801252A8), 0x801252B4, label(0x801252BC), 0x801252C4)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801252BC);
    NOT_TAKEN(0x801252A8)
        RUN(3);
        CALL(kVariantObjAim, 0x801252B4);
    RESUME(0x801252B4)
        RUN(2);
        GOTO(0x801252C4);
    LABEL(0x801252BC)
        RUN(2);
        CALL(kVariantObjFire, 0x801252C4);
    RESUME(0x801252C4)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Aiming: the target frame on the first frame (with a frame shown at once), then a step
// toward it each shown frame; on it, the volley armed.
GAME_ROUTINE(kVariantObjAim, 39, not_taken(0x801252F0), 0x80125300, label(0x80125304), 0x8012530C,
             not_taken(0x80125314), not_taken(0x80125324), label(0x80125348), label(0x80125358))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80125304);
    NOT_TAKEN(0x801252F0)
        RUN(1);
        STORE8(r[S0] + kObjByte4, 1);
        RUN(2);
        r[A0] = r[S0];
        CALL(kVariantObjAimIndex, 0x80125300);
    RESUME(0x80125300)
        STORE8(r[S0] + kObjFrameTimer, 1);
    LABEL(0x80125304)
        RUN(2);
        r[A0] = r[S0];
        CALL(kVariantObjAimFrameStep, 0x8012530C);
    RESUME(0x8012530C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80125358);
    NOT_TAKEN(0x80125314)
        r[V0] = LOAD8U(r[S0] + kVariantAimFrame);
        r[V1] = LOAD8U(r[S0] + kVariantAimTarget);
        RUN(2);
        GOTO_IF(r[V0] != r[V1], 0x80125348);
    NOT_TAKEN(0x80125324)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        STORE8(r[S0] + kObjByte4, 0);
        RUN(1);
        STORE8(r[S0] + kVariantTimer, kVariantFirstShot);
        r[V0] = LOAD8U(r[S0] + kVariantVolley);
        STORE8(r[S0] + kVariantShotsLeft, r[V0]);
        RUN(2);
        GOTO(0x80125358);
    LABEL(0x80125348)
        RUN(3);
        STORE8(r[S0] + kVariantAimFrame, r[V0] < r[V1] ? r[V0] + 1 : r[V0] - 1);
    LABEL(0x80125358)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The target frame by the player's horizontal distance d (its absolute value, compared as a
// signed half): the first k of 0-5 with d >= 192 - 32k, else 6 within 8 pixels and 5 beyond.
// t0 the frame tried, t1 d, t2 the bound.
GAME_ROUTINE(kVariantObjAimIndex, 37, label(0x80125878), not_taken(0x80125884), not_taken(0x80125894),
             label(0x801258B0))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(r[A0] + kObjXPixel);
        r[V1] = LOAD16S(kPlayerRecord + kObjXPixel);
        RUN(18);
        r[T1] = r[V0] - r[V1];
        r[T1] = signed_half(static_cast<i32>(r[T1]) < 0 ? 0u - r[T1] : r[T1]);
        r[T0] = 0;
        r[T2] = 192;
    LABEL(0x80125878)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[T1]) >= static_cast<i32>(r[T2]), 0x801258B0);
    NOT_TAKEN(0x80125884)
        RUN(4);
        r[T0] += 1;
        r[T2] -= 32;
        GOTO_IF(r[T0] < 6, 0x80125878);
    NOT_TAKEN(0x80125894)
        RUN(4);
        STORE8(r[A0] + kVariantAimTarget, static_cast<i32>(r[T1]) < 8 ? kVariantAimNearest : 5u);
        RUN(2);
        RETURN();
    LABEL(0x801258B0)
        STORE8(r[A0] + kVariantAimTarget, r[T0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Firing: the countdown to the next shot, the shot with its firing animation, and at the
// animation's last shown frame either the next countdown or, after the last shot, the watch
// again with the aim frame shown at once.
GAME_ROUTINE(kVariantObjFire, 60, not_taken(0x8012538C), not_taken(0x801253A0), 0x801253C4, 0x801253D8,
             label(0x801253E0), not_taken(0x801253EC), not_taken(0x801253FC), not_taken(0x80125410),
             label(0x80125420), 0x80125430, label(0x80125438), 0x8012544C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801253E0);
    NOT_TAKEN(0x8012538C)
        COUNT_DOWN_AT(r[S0] + kVariantTimer);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8012544C);
    NOT_TAKEN(0x801253A0)
        RUN(1);
        STORE8(r[S0] + kObjByte4, 1);
        r[V0] = LOAD8U(r[S0] + kVariantVolley);
        r[V1] = LOAD8U(r[S0] + kVariantShotsLeft);
        RUN(5);
        r[A0] = r[S0];
        r[A1] = (r[V0] - r[V1]) * 64;
        CALL(kVariantObjFireShot, 0x801253C4);
    RESUME(0x801253C4)
        r[V0] = LOAD8U(r[S0] + kVariantAimFrame);
        RUN(4);
        r[A0] = r[S0];
        r[A1] = (r[V0] + kVariantAnimFire) & 0xFF;
        CALL(kObjAnimSet, 0x801253D8);
    RESUME(0x801253D8)
        RUN(2);
        GOTO(0x8012544C);
    LABEL(0x801253E0)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x80125438);
    NOT_TAKEN(0x801253EC)
        r[V0] = LOAD8U(r[S0] + kObjFrameTimer);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x80125438);
    NOT_TAKEN(0x801253FC)
        COUNT_DOWN_AT(r[S0] + kVariantShotsLeft);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80125420);
    NOT_TAKEN(0x80125410)
        STORE8(r[S0] + kObjByte4, 0);
        STORE8(r[S0] + kVariantTimer, kVariantNextShot);
        RUN(2);
        GOTO(0x8012544C);
    LABEL(0x80125420)
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kVariantTimer, kVariantWatchFrames);
        RUN(2);
        r[A0] = r[S0];
        CALL(kVariantObjAimFrameStep, 0x80125430);
    RESUME(0x80125430)
        RUN(2);
        GOTO(0x8012544C);
    LABEL(0x80125438)
        RUN(5);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012544C);
    RESUME(0x8012544C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// One shot of a volley (a0 the shooter, a1 the shot's +74): a main-pool record of kind 33
// with spawn byte 4 at the muzzle point of the aim frame, sound 12 and a kind-6 flash on
// layer 4 there. s0 the shooter, s1 +74, s2 the shot.
GAME_ROUTINE(kVariantObjFireShot, 61, 0x80125938, not_taken(0x80125940), 0x801259D0, 0x801259E0,
             not_taken(0x801259E8), label(0x801259F0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        r[S1] = r[A1];
        CALL(kObjAlloc, 0x80125938);
    RESUME(0x80125938)
        RUN(2);
        r[S2] = r[V0];
        GOTO_IF(r[V0] == 0, 0x801259F0);
    NOT_TAKEN(0x80125940)
        RUN(2);
        STORE8(r[S2] + kObjInUse, 1);
        STORE8(r[S2] + kObjKind, kVariantKind);
        STORE8(r[S2] + kObjParam, kVariantShot);
        r[T0] = LOAD8U(r[S0] + kVariantAimFrame);
        r[T1] = LOAD8S(kVariantMuzzleTable + 2 * r[T0]);
        r[T2] = LOAD8S(kVariantMuzzleTable + 2 * r[T0] + 1);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        r[A1] = LOAD8U(r[S0] + kObjFlip);
        RUN(17);
        STORE16(r[S2] + kObjXPixel, (r[A1] & kFlipX) != 0 ? r[V0] - r[T1] : r[V0] + r[T1]);
        STORE16(r[S2] + kObjYPixel, r[V1] + r[T2]);
        STORE8(r[S2] + kObjFlip, r[A1]);
        STORE16(r[S2] + kVariantShotLift, r[S1]);
        STORE8(r[S2] + kVariantAimFrame, r[T0]);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kVariantSfxFire;
        CALL(kSfxPlayPanned, 0x801259D0);
    RESUME(0x801259D0)
        r[A0] = LOAD16S(r[S2] + kObjXPixel);
        r[A1] = LOAD16S(r[S2] + kObjYPixel);
        RUN(2);
        r[A2] = 1;
        CALL(kFxSpawnXy, 0x801259E0);
    RESUME(0x801259E0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801259F0);
    NOT_TAKEN(0x801259E8)
        RUN(1);
        STORE8(r[V0] + kObjDrawLayer, kVariantShotFlashLayer);
    LABEL(0x801259F0)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// State 2, the shot: the move, the fall held to 6 pixels a frame, and the trail countdown;
// its new value n and n / 3 (by the multiply-high) go on into the trail in v0 and v1.
GAME_ROUTINE(kVariantObjShotFly, 25, 0x8012558C, not_taken(0x801255B0))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveGravity, 0x8012558C);
    RESUME(0x8012558C)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        STORE32_OR_RUN(static_cast<i32>(r[V0]) <= static_cast<i32>(kVariantShotFallMost), r[S0] + kObjVy,
                       kVariantShotFallMost);
        STORE32_OR_RUN(static_cast<i32>(r[V0]) <= static_cast<i32>(kVariantShotFallMost), r[S0] + kObjAy, 0);
        r[V0] = LOAD8U(r[S0] + kVariantTimer);
        RUN(2);
        JUMP_IF(r[V0] == 0, kVariantObjShotHits);
    NOT_TAKEN(0x801255B0)
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kVariantTimer, r[V0]);
        RUN(1);
        MULTU(r[V0], 0xAAAAAAABu);
        r[V1] = MFHI();
        RUN(6);
        r[V1] >>= 1;
        FALL_THROUGH(kVariantObjShotTrail);
    ROUTINE_END
}

// The trail: on a countdown value that is no multiple of 3, a kind-6 effect with spawn byte
// 1 at the shot's x and at its y moved by -4 to +3 pixels.
GAME_ROUTINE(kVariantObjShotTrail, 16, not_taken(0x801255F0), 0x801255F8)
{
    ROUTINE_BEGIN
        RUN(5);
        JUMP_IF(r[V0] - 3 * r[V1] == 0, kVariantObjShotHits);
    NOT_TAKEN(0x801255F0)
        RUN(2);
        CALL(kRngNext, 0x801255F8);
    RESUME(0x801255F8)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(7);
        r[A1] = signed_half(r[V1] + 3 - (r[V0] & 7));
        r[A2] = 1;
        CALL(kFxSpawnXy, 0x8012561C);
    ROUTINE_END
}

// The player's test (the shot flies on through the player), the map, and the player's
// shots; a map contact or the last of its life bursts it into an effect and frees it.
GAME_ROUTINE(kVariantObjShotHits, 24, 0x80125624, 0x8012562C, not_taken(0x8012563C), 0x80125648,
             label(0x80125654), 0x80125660, 0x80125668)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitPlayer, 0x80125624);
    RESUME(0x80125624)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMapCollide, 0x8012562C);
    RESUME(0x8012562C)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & 0xF0) != 0, 0x80125654);
    NOT_TAKEN(0x8012563C)
        RUN(3);
        r[A0] = r[S0];
        CALL(kVariantObjShotCheck, 0x80125648);
    RESUME(0x80125648)
        RUN(3);
        GOTO_IF(r[V0] != kHitKilled, 0x80125668);
    LABEL(0x80125654)
        RUN(3);
        r[A0] = r[S0];
        CALL(kFxSpawnAt, 0x80125660);
    RESUME(0x80125660)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80125668);
    RESUME(0x80125668)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
