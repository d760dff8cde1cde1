// The gravity shot (second-pool kind 2): thrown from the player's hand, it falls under a
// quarter pixel a frame per frame, lands or bounces, rolls to a stop, obeys the command byte
// the player's routines write when they touch it (stop, push, strike, detonate) and burns a
// fuse of 180 frames; struck, it flies straight with a chain of third-pool records behind it,
// bouncing off the map until its life runs out. While it lives `gravity_shot_ptr` holds it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/thrown_object_addresses.h"
#include "translated_game/thrown_object_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kFuseFrames = 180;
constexpr u8 kShotLayer = 4, kShotLife = 2, kShotHitColumn = 4, kFlightLife = 10;
constexpr u32 kGravity = 0x4000;
constexpr u32 kLandingLimit = 0u - 0x30000, kFallLimit = 0u - 0x60000;
constexpr u32 kGroundFriction = 0x3000, kAirFriction = 0x800;
constexpr u32 kPushSpeed = 0x30000, kHopSpeed = 0x2071C;
constexpr u32 kLaunchSpeed = 2048;
constexpr u8 kAnimRollLeft = 7, kAnimRollRight = 8, kAnimBounceFloor = 9, kAnimBounceWall = 10, kAnimBounce = 11;
constexpr u8 kSfxThrow = 24, kSfxBoom = 30, kSfxBounce = 31;
constexpr u8 kWallMargin = 8;
constexpr u8 kTileDetonates = 63;
constexpr u8 kChainKind = 2, kChainEnd = 18;

// The friction's acceleration for a speed: against it, lighter in the air; none at rest.
constexpr u32 friction_of(u32 vx, u32 airborne)
{
    const u32 brake = airborne != 0 ? kAirFriction : kGroundFriction;
    if (static_cast<i32>(vx) > 0)
        return 0u - brake;
    if (static_cast<i32>(vx) < 0)
        return brake;
    return 0;
}

// The launch direction's index: 2 with every flip flag clear, one more with up held.
constexpr u32 launch_index(u32 flip, u32 held)
{
    return (flip == 0 ? 2u : 0u) + ((held & kPadUp) != 0 ? 1u : 0u);
}

// The pixels rolled since the frame before, either way.
constexpr u32 rolled(u32 previous_x, u32 x)
{
    const u32 d = (previous_x - x) & 0xFFFF;
    return (d & 0x8000) != 0 ? (0u - d) & 0xFFFF : d;
}

} // namespace

#define SHOT_COUNT_DOWN() THROWN_COUNT_DOWN(kGravityShotCount)

// The shot's per-frame routine: its state's routine, then off the screen by more than 8
// pixels it is released without an effect.
GAME_ROUTINE(kGravityShotFrame, 37, 0x80115E98, not_taken(0x80115EA4), 0x80115EAC, not_taken(0x80115EB8), 0x80115ECC,
             label(0x80115ED4))
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_DISPATCH(kObjState, kGravityShotStates, 0x80115E98);
    RESUME(0x80115E98)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80115ED4);
    NOT_TAKEN(0x80115EA4)
        THROWN_CALL(kObjVisibleUpdateMargin, kWallMargin, 0x80115EAC);
    RESUME(0x80115EAC)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80115ED4);
    NOT_TAKEN(0x80115EB8)
        SHOT_COUNT_DOWN();
        THROWN_CALL(kObjFree, 0, 0x80115ECC);
    RESUME(0x80115ECC)
        RUN(1);
        STORE32(kGravityShotPtr, 0);
    LABEL(0x80115ED4)
        RUN(7);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the one live shot, its fields, at the player's hand with its sound, nudged a pixel
// by its creator's flip byte (then cleared); started inside a wall it ends at once.
GAME_ROUTINE(kGravityShotSetUp, 85, 0x80115FB8, 0x80115FC0, 0x80115FC8, 0x80115FFC, 0x80116004, not_taken(0x8011600C),
             0x80116014, 0x80116028, label(0x80116030))
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        RUN(1);
        STORE8(r[S0] + kShotFuse, kFuseFrames);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        RUN(1);
        STORE32(kGravityShotPtr, r[S0]);
        RUN(4);
        STORE8(r[S0] + kObjDrawLayer, kShotLayer);
        STORE8(r[S0] + kObjAnimBank, kThrownBank);
        r[V0] = LOAD16U(kBank9VramSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjLife, kShotLife);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kGravityShotHitbox);
        RUN(2);
        STORE32(r[S0] + kObjProbeBox, kGravityShotBox);
        STORE8(r[S0] + kObjGroundMode, 1);
        STORE8(r[S0] + kObjParam, 0);
        STORE8(r[S0] + kObjHitLock, 0);
        RUN(1);
        STORE8(r[S0] + kObjDamageClass, kShotHitColumn);
        STORE8(r[S0] + kTargetContactCode, 0);
        STORE8(r[S0] + kShotBounceAnim, 0);
        STORE8(r[S0] + kShotRollRight, 0);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGravity);
        r[V0] = LOAD8U(kBank9Palette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 2);
        THROWN_CALL(kObjAnimSet, kAnimRollLeft, 0x80115FB8);
    RESUME(0x80115FB8)
        THROWN_CALL(kAttachToPlayerFrame, 0, 0x80115FC0);
    RESUME(0x80115FC0)
        RUN(2);
        r[A0] = kSfxThrow;
        CALL(kSfxPlay, 0x80115FC8);
    RESUME(0x80115FC8)
        // The attached point becomes the previous position, then the nudge by the record's own
        // flip byte.
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S0] + kObjPrevX, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kObjPrevY, r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(3);
        STORE16(r[S0] + kObjXPixel, r[V1] != 0 ? r[V0] + 1 : r[V0] - 1);
        STORE8(r[S0] + kObjFlip, 0);
        THROWN_CALL(kObjMapCollide, 0, 0x80115FFC);
    RESUME(0x80115FFC)
        THROWN_CALL(kTileBoxTest, 0, 0x80116004);
    RESUME(0x80116004)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80116030);
    NOT_TAKEN(0x8011600C)
        THROWN_CALL(kFxSpawnAt, 0, 0x80116014);
    RESUME(0x80116014)
        SHOT_COUNT_DOWN();
        THROWN_CALL(kObjFree, 0, 0x80116028);
    RESUME(0x80116028)
        RUN(1);
        STORE32(kGravityShotPtr, 0);
    LABEL(0x80116030)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: the sub-state's routine, then a tile of attribute 63 under either probe empties
// the life and the fuse (into a freed record too).
GAME_ROUTINE(kGravityShotRun, 28, 0x80116080)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_DISPATCH(kObjByte3, kGravityShotSubStates, 0x80116080);
    RESUME(0x80116080)
        r[V0] = LOAD8U(r[S0] + kObjSideProbe);
        r[V1] = LOAD8U(r[S0] + kObjVerticalProbe);
        RUN(4);
        STORE8_OR_RUN(r[V0] == kTileDetonates || r[V1] == kTileDetonates, r[S0] + kObjLife, 0);
        STORE8_OR_RUN(r[V0] == kTileDetonates || r[V1] == kTileDetonates, r[S0] + kShotFuse, 0);
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The release every ending makes: one off the live count, the record freed, no shot.
#define SHOT_RELEASE(at)                                                                                       \
    SHOT_COUNT_DOWN();                                                                                         \
    THROWN_CALL(kObjFree, 0, at);                                                                              \
    RESUME(at)                                                                                                 \
    RUN(1);                                                                                                    \
    STORE32(kGravityShotPtr, 0);

// State 2: the hot spot on the shot, an effect child there and a plain effect, and gone.
GAME_ROUTINE(kGravityShotEndTwo, 26, 0x801160F0, 0x801160F8, 0x8011610C)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S0] + kObjHotSpotX, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kObjHotSpotY, r[V0]);
        THROWN_CALL(kObjSpawnChild, 0, 0x801160F0);
    RESUME(0x801160F0)
        THROWN_CALL(kFxSpawnAt, 0, 0x801160F8);
    RESUME(0x801160F8)
        SHOT_RELEASE(0x8011610C)
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: a plain effect, and gone.
GAME_ROUTINE(kGravityShotEndOne, 19, 0x80116148, 0x8011615C)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_CALL(kFxSpawnAt, 0, 0x80116148);
    RESUME(0x80116148)
        SHOT_RELEASE(0x8011615C)
        RUN(1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4 (the struck object's life ran out): a unit of life off; in flight with life left,
// an effect child at the hit point and on flying in this same frame; otherwise the ending of
// state 2.
GAME_ROUTINE(kGravityShotKill, 36, not_taken(0x801161AC), 0x801161B4, 0x801161C8, label(0x801161D0), 0x801161D8)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjLife);
        RUN(2);
        STORE8_OR_RUN(r[V0] != 0, r[S0] + kObjLife, r[V0] - 1);
        r[V1] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V1] == 0 || r[V0] <= 1, 0x801161D0);
    NOT_TAKEN(0x801161AC)
        THROWN_CALL(kObjSpawnChild, 0, 0x801161B4);
    RESUME(0x801161B4)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjHitLock, 0);
        THROWN_CALL(kGravityShotRun, 0, 0x801161C8);
    RESUME(0x801161C8)
        RUN(2);
        GOTO(0x801161D8);
    LABEL(0x801161D0)
        THROWN_CALL(kGravityShotEndTwo, 0, 0x801161D8);
    RESUME(0x801161D8)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 0, on the ground: landing, friction, the move, the player's command and the fuse,
// the map collision and the roll's animation, in that order (the last two on a freed record
// too).
GAME_ROUTINE(kGravityShotGround, 20, 0x80116220, 0x80116228, 0x80116230, 0x80116238, 0x80116240, 0x80116248)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kGravityShotLanding, 0x80116220);
    RESUME(0x80116220)
        THROWN_CALL(kGravityShotFriction, 0, 0x80116228);
    RESUME(0x80116228)
        THROWN_CALL(kObjMoveAccel, 0, 0x80116230);
    RESUME(0x80116230)
        THROWN_CALL(kShotCommandStep, 0, 0x80116238);
    RESUME(0x80116238)
        THROWN_CALL(kObjMapCollide, 0, 0x80116240);
    RESUME(0x80116240)
        THROWN_CALL(kGravityShotRoll, 0, 0x80116248);
    RESUME(0x80116248)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A bounce in flight, from its block at `at` (after the test of the contact bits that found
// it): a unit of life off while any is left; the flip byte `flip` with sound 31 when the
// contact bits hold `loud` (the block at `loud_at`, its call's return at `sounded`), else 0 (at
// `quiet`); the speed at `speed` reversed and the bounce animation `anim` (at `reverse`, its
// call's return at `paused`), then the pause and on to the command test.
#define FLIGHT_BOUNCE(at, loud, loud_at, flip, sounded, quiet, reverse, speed, anim, paused)                  \
    NOT_TAKEN(at)                                                                                              \
    r[V0] = LOAD8U(r[S0] + kObjLife);                                                                          \
    RUN(2);                                                                                                    \
    STORE8_OR_RUN(r[V0] != 0, r[S0] + kObjLife, r[V0] - 1);                                                    \
    r[V0] = LOAD8U(r[S0] + kObjMapContact);                                                                    \
    RUN(3);                                                                                                    \
    GOTO_IF((r[V0] & (loud)) == 0, quiet);                                                                     \
    NOT_TAKEN(loud_at)                                                                                         \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjFlip, flip);                                                                            \
    RUN(2);                                                                                                    \
    r[A0] = kSfxBounce;                                                                                        \
    CALL(kSfxPlay, sounded);                                                                                   \
    RESUME(sounded)                                                                                            \
    RUN(2);                                                                                                    \
    GOTO(reverse);                                                                                             \
    LABEL(quiet)                                                                                               \
    STORE8(r[S0] + kObjFlip, 0);                                                                               \
    LABEL(reverse)                                                                                             \
    r[V0] = LOAD32(r[S0] + (speed));                                                                           \
    RUN(1);                                                                                                    \
    STORE32(r[S0] + (speed), 0u - r[V0]);                                                                      \
    THROWN_CALL(kObjAnimSet, anim, paused);                                                                    \
    RESUME(paused)                                                                                             \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjByte4, 1);                                                                              \
    RUN(2);                                                                                                    \
    GOTO(0x80116390);

// Sub-state 1, in flight: straight on without gravity; a floor or ceiling reverses vy, a wall
// vx (floor and ceiling first), each bounce a unit of life and a pause for its animation
// (sound 31 off a floor and a wall met moving right); command 6 or no life left detonates.
GAME_ROUTINE(kGravityShotFlight, 111, not_taken(0x80116278), 0x80116280, 0x80116288, 0x80116290, not_taken(0x801162A0),
             not_taken(0x801162C0), 0x801162D0, label(0x801162D8), label(0x801162DC), 0x801162F0, label(0x80116300),
             not_taken(0x80116310), not_taken(0x80116330), 0x80116340, label(0x80116348), label(0x8011634C),
             0x80116360, label(0x80116370), 0x80116378, 0x80116380, label(0x80116390), not_taken(0x801163AC),
             0x801163B4, 0x801163BC, 0x801163D8)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjByte4);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80116370);
    NOT_TAKEN(0x80116278)
        THROWN_CALL(kObjMove, 0, 0x80116280);
    RESUME(0x80116280)
        THROWN_CALL(kObjAnimStep, 0, 0x80116288);
    RESUME(0x80116288)
        THROWN_CALL(kObjMapCollide, 0, 0x80116290);
    RESUME(0x80116290)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & 0xC0) == 0, 0x80116300);
        FLIGHT_BOUNCE(0x801162A0, 0x80, 0x801162C0, kFlipY, 0x801162D0, 0x801162D8, 0x801162DC, kObjVy,
                      kAnimBounceFloor, 0x801162F0)
    LABEL(0x80116300)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(3);
        GOTO_IF((r[V0] & 0x30) == 0, 0x80116390);
        FLIGHT_BOUNCE(0x80116310, 0x10, 0x80116330, kFlipX, 0x80116340, 0x80116348, 0x8011634C, kObjVx,
                      kAnimBounceWall, 0x80116360)
    LABEL(0x80116370)
        // Pausing: no move; the collision still runs; a script byte ends the pause.
        THROWN_CALL(kObjAnimStep, 0, 0x80116378);
    RESUME(0x80116378)
        THROWN_CALL(kObjMapCollide, 0, 0x80116380);
    RESUME(0x80116380)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        STORE8_OR_RUN(r[V0] != 0, r[S0] + kObjByte4, 0);
    LABEL(0x80116390)
        r[V0] = LOAD8U(r[S0] + kTargetContactCode);
        RUN(2);
        STORE8_OR_RUN(r[V0] == 6, r[S0] + kObjLife, 0);
        r[V0] = LOAD8U(r[S0] + kObjLife);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801163D8);
    NOT_TAKEN(0x801163AC)
        THROWN_CALL(kFxSpawnAt, 0, 0x801163B4);
    RESUME(0x801163B4)
        RUN(2);
        r[A0] = kSfxBoom;
        CALL(kSfxPlay, 0x801163BC);
    RESUME(0x801163BC)
        RUN(1);
        STORE32(kGravityShotPtr, 0);
        SHOT_COUNT_DOWN();
        THROWN_CALL(kObjFree, 0, 0x801163D8);
    RESUME(0x801163D8)
        RUN(11);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The landing step: in the air, a floor under it lands a slow fall and bounces a fast one up
// at half speed (the bounce animation); with no floor, gravity off below 6 pixels a frame. On
// the ground with no floor under it, it starts to fall.
GAME_ROUTINE(kGravityShotLanding, 52, not_taken(0x80116438), not_taken(0x80116444), not_taken(0x80116454),
             label(0x80116468), 0x80116490, label(0x80116498), label(0x801164B4), not_taken(0x801164C0),
             label(0x801164D4))
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjGroundMode);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801164B4);
    NOT_TAKEN(0x80116438)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(2);
        GOTO_IF((r[V0] & 0x80) == 0, 0x80116498);
    NOT_TAKEN(0x80116444)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        GOTO_IF(!signed_less(kLandingLimit, r[V0]), 0x80116468);
    NOT_TAKEN(0x80116454)
        STORE8(r[S0] + kObjGroundMode, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        RUN(2);
        GOTO(0x801164D4);
    LABEL(0x80116468)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        STORE32(r[S0] + kObjVy, static_cast<u32>(static_cast<i32>(0u - r[V0]) >> 1));
        RUN(1);
        STORE32(r[S0] + kObjAy, kGravity);
        RUN(1);
        STORE8(r[S0] + kShotBounceAnim, 1);
        THROWN_CALL(kObjAnimSet, kAnimBounce, 0x80116490);
    RESUME(0x80116490)
        RUN(2);
        GOTO(0x801164D4);
    LABEL(0x80116498)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        STORE32_OR_RUN(signed_less(r[V0], kFallLimit), r[S0] + kObjAy, 0);
        RUN(2);
        GOTO(0x801164D4);
    LABEL(0x801164B4)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(2);
        GOTO_IF((r[V0] & 0x80) != 0, 0x801164D4);
    NOT_TAKEN(0x801164C0)
        RUN(1);
        STORE8(r[S0] + kObjGroundMode, 1);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGravity);
    LABEL(0x801164D4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The friction step: a speed inside the stop window is stopped; then braked against its
// direction, lighter in the air.
GAME_ROUTINE(kGravityShotFriction, 35, not_taken(0x801164FC), label(0x80116504))
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kObjVx);
        RUN(4);
        GOTO_IF(r[V0] + 0x2FFF >= 0x5FFF, 0x80116504);
    NOT_TAKEN(0x801164FC)
        STORE32(r[A0] + kObjVx, 0);
        STORE32(r[A0] + kObjAx, 0);
    LABEL(0x80116504)
        r[V0] = LOAD32(r[A0] + kObjVx);
        r[V1] = LOAD8U(r[A0] + kObjGroundMode);
        RUN(23);
        STORE32(r[A0] + kObjAx, friction_of(r[V0], r[V1]));
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The command step: the command byte picks its action through the game's command table (7 or
// more is dropped); every action ends in the common tail that clears the byte.
GAME_ALIAS_BODY(kShotCommandStep, 108,
                (kShotCommandFuse, kShotCommandStop, kShotCommandPushRight, kShotCommandPushLeft, kShotCommandStruck,
                 kShotCommandDetonate),
                not_taken(0x80116594), not_taken(0x801165BC), not_taken(0x801165D0), label(0x8011660C),
                not_taken(0x8011661C), 0x80116654, 0x80116698, 0x801166A0, 0x801166A8, 0x801166B0, 0x801166E0,
                0x801166E8, 0x80116704, label(0x8011670C))
{
    ALIAS_BODY_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kTargetContactCode);
        RUN(3);
        GOTO_IF(r[V0] >= kShotCommands, 0x8011670C);
    NOT_TAKEN(0x80116594)
        r[V0] = LOAD8U(r[S0] + kTargetContactCode);
        RUN(3);
        r[V0] = LOAD32(kShotCommandTable + 4 * r[V0]);
        RUN(2);
        JUMP(r[V0]);
    ALIAS_ENTRY(kShotCommandFuse)
        // No command: the fuse burns; out, the shot detonates.
        r[V0] = LOAD8U(r[S0] + kShotFuse);
        RUN(2);
        GOTO_IF(r[V0] == 0, kShotCommandDetonate);
    NOT_TAKEN(0x801165BC)
        r[V0] = LOAD8U(r[S0] + kShotFuse);
        RUN(1);
        STORE8(r[S0] + kShotFuse, r[V0] - 1);
        RUN(2);
        GOTO_IF(((r[V0] - 1) & 0xFF) == 0, kShotCommandDetonate);
    NOT_TAKEN(0x801165D0)
        RUN(6);
        GOTO(0x8011670C);
    ALIAS_ENTRY(kShotCommandStop)
        STORE32(r[S0] + kObjVx, 0);
        RUN(1);
        STORE8(r[S0] + kShotFuse, kFuseFrames);
        RUN(1);
        GOTO(0x8011670C);
    ALIAS_ENTRY(kShotCommandPushRight)
        RUN(2);
        STORE32(r[S0] + kObjVx, kPushSpeed);
        GOTO(0x8011660C);
    ALIAS_ENTRY(kShotCommandPushLeft)
        RUN(1);
        STORE32(r[S0] + kObjVx, 0u - kPushSpeed);
    LABEL(0x8011660C)
        // Either push: the fuse again, and a hop off the floor.
        RUN(1);
        STORE8(r[S0] + kShotFuse, kFuseFrames);
        r[V0] = LOAD8U(r[S0] + kObjGroundMode);
        RUN(1);
        GOTO_IF(r[V0] != 0, 0x8011670C);
    NOT_TAKEN(0x8011661C)
        RUN(2);
        STORE32(r[S0] + kObjVy, kHopSpeed);
        RUN(1);
        STORE32(r[S0] + kObjAy, kGravity);
        RUN(2);
        STORE8(r[S0] + kObjGroundMode, 1);
        GOTO(0x8011670C);
    ALIAS_ENTRY(kShotCommandStruck)
        // Struck: an effect child where it lies, into flight by the player's facing and up.
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[S0] + kObjHotSpotX, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kObjHotSpotY, r[V0]);
        THROWN_CALL(kObjSpawnChild, 0, 0x80116654);
    RESUME(0x80116654)
        RUN(1);
        STORE8(r[S0] + kObjParam, 1);
        STORE8(r[S0] + kObjByte3, 1);
        STORE8(r[S0] + kObjGroundMode, 0);
        RUN(1);
        STORE8(r[S0] + kObjLife, kFlightLife);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(kPlayerHeldWord);
        RUN(5);
        r[A2] = LOAD8U(kShotLaunchDirections + launch_index(r[V0], r[V1]));
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kLaunchSpeed;
        CALL(kObjSetVelocityDir, 0x80116698);
    RESUME(0x80116698)
        THROWN_CALL(kObjAnimSet, kAnimRollLeft, 0x801166A0);
    RESUME(0x801166A0)
        RUN(2);
        r[A0] = kSfxBoom;
        CALL(kSfxPlay, 0x801166A8);
    RESUME(0x801166A8)
        THROWN_CALL(kShotChain, 0, 0x801166B0);
    RESUME(0x801166B0)
        RUN(10);
        GOTO(0x8011670C);
    ALIAS_ENTRY(kShotCommandDetonate)
        THROWN_CALL(kFxSpawnAt, 0, 0x801166E0);
    RESUME(0x801166E0)
        RUN(2);
        r[A0] = kSfxBoom;
        CALL(kSfxPlay, 0x801166E8);
    RESUME(0x801166E8)
        RUN(1);
        STORE32(kGravityShotPtr, 0);
        SHOT_COUNT_DOWN();
        THROWN_CALL(kObjFree, 0, 0x80116704);
    RESUME(0x80116704)
        RUN(2);
    LABEL(0x8011670C)
        STORE8(r[S0] + kTargetContactCode, 0);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The roll's animation: a bounce plays out and restarts the roll; the roll's picture follows
// the direction (the entry carried over); in the air a step every fourth frame, on the floor
// a step every three pixels rolled.
GAME_ROUTINE(kGravityShotRoll, 88, not_taken(0x80116740), 0x80116748, not_taken(0x80116754), 0x8011675C,
             label(0x8011676C), not_taken(0x80116780), 0x80116790, label(0x8011679C), not_taken(0x801167B0),
             0x801167C0, label(0x801167C8), not_taken(0x801167D4), not_taken(0x801167EC), 0x801167F4,
             label(0x801167FC), label(0x80116820), not_taken(0x8011682C), 0x80116840, label(0x80116848))
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kShotBounceAnim);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8011676C);
    NOT_TAKEN(0x80116740)
        THROWN_CALL(kObjAnimStep, 0, 0x80116748);
    RESUME(0x80116748)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x80116848);
    NOT_TAKEN(0x80116754)
        THROWN_CALL(kObjAnimSet, kAnimRollLeft, 0x8011675C);
    RESUME(0x8011675C)
        STORE8(r[S0] + kShotRollRight, 0);
        STORE8(r[S0] + kShotBounceAnim, 0);
        RUN(2);
        GOTO(0x80116848);
    LABEL(0x8011676C)
        r[V1] = LOAD8U(r[S0] + kShotRollRight);
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(3);
        GOTO_IF(r[V1] == 0 || !signed_less(r[V0], 0), 0x8011679C);
    NOT_TAKEN(0x80116780)
        r[A2] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kAnimRollLeft;
        CALL(kObjAnimSetAt, 0x80116790);
    RESUME(0x80116790)
        STORE8(r[S0] + kShotRollRight, 0);
        RUN(2);
        GOTO(0x801167C8);
    LABEL(0x8011679C)
        r[V1] = LOAD8U(r[S0] + kShotRollRight);
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(3);
        GOTO_IF(r[V1] != 0 || !signed_less(0, r[V0]), 0x801167C8);
    NOT_TAKEN(0x801167B0)
        r[A2] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kAnimRollRight;
        CALL(kObjAnimSetAt, 0x801167C0);
    RESUME(0x801167C0)
        RUN(1);
        STORE8(r[S0] + kShotRollRight, 1);
    LABEL(0x801167C8)
        r[V0] = LOAD8U(r[S0] + kObjGroundMode);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801167FC);
    NOT_TAKEN(0x801167D4)
        r[V0] = LOAD8U(r[S0] + kShotAirTicks);
        RUN(1);
        STORE8(r[S0] + kShotAirTicks, r[V0] + 1);
        RUN(3);
        GOTO_IF(((r[V0] + 1) & 3) != 0, 0x80116848);
    NOT_TAKEN(0x801167EC)
        THROWN_CALL(kObjAnimStep, 0, 0x801167F4);
    RESUME(0x801167F4)
        RUN(2);
        GOTO(0x80116848);
    LABEL(0x801167FC)
        r[V0] = LOAD16U(r[S0] + kObjPrevX);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(4);
        r[A1] = rolled(r[V0], r[V1]);
        r[V0] = LOAD16U(r[S0] + kShotRollDistance);
        RUN(1);
        STORE16(r[S0] + kShotRollDistance, r[V0] + r[A1]);
    LABEL(0x80116820)
        r[V0] = LOAD16S(r[S0] + kShotRollDistance);
        RUN(2);
        GOTO_IF(signed_less(r[V0], 4), 0x80116848);
    NOT_TAKEN(0x8011682C)
        r[V0] = LOAD16U(r[S0] + kShotRollDistance);
        RUN(1);
        STORE16(r[S0] + kShotRollDistance, r[V0] - 3);
        THROWN_CALL(kObjAnimStep, 0, 0x80116840);
    RESUME(0x80116840)
        RUN(2);
        GOTO(0x80116820);
    LABEL(0x80116848)
        RUN(10);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A chain record (in v0) at the shot's integer position, its previous position the same.
#define CHAIN_AT_THE_SHOT()                                                                                    \
    r[V1] = LOAD16U(r[S0] + kObjXPixel);                                                                       \
    STORE16(r[V0] + kObjXPixel, r[V1]);                                                                        \
    STORE16(r[V0] + kObjPrevX, r[V1]);                                                                         \
    r[V1] = LOAD16U(r[S0] + kObjYPixel);                                                                       \
    STORE16(r[V0] + kObjYPixel, r[V1]);                                                                        \
    STORE16(r[V0] + kObjPrevY, r[V1])

// The chain a strike lays: up to 17 third-pool records of kind 2 at the shot's launch point,
// each linked to the one before it (the first to the shot), the first one's parameter by up
// held, then 2 to 17.
GAME_ROUTINE(kShotChain, 71, 0x801168A4, not_taken(0x801168AC), label(0x801168F0), 0x801168F8, not_taken(0x80116900),
             label(0x80116944))
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjAllocP3, 0x801168A4);
    RESUME(0x801168A4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80116944);
    NOT_TAKEN(0x801168AC)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kChainKind);
        r[V1] = LOAD16U(kPlayerHeldWord);
        RUN(2);
        STORE8(r[V0] + kObjParam, (r[V1] & kPadUp) != 0 ? 1 : 0);
        CHAIN_AT_THE_SHOT();
        STORE32(r[V0] + kObjProbeBox, r[S0]);
        RUN(1);
        r[S1] = r[V0];
        RUN(1);
        r[S2] = 2;
    LABEL(0x801168F0)
        RUN(2);
        CALL(kObjAllocP3, 0x801168F8);
    RESUME(0x801168F8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80116944);
    NOT_TAKEN(0x80116900)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kChainKind);
        STORE8(r[V0] + kObjParam, r[S2]);
        CHAIN_AT_THE_SHOT();
        STORE32(r[V0] + kObjProbeBox, r[S1]);
        RUN(3);
        r[S2] += 1;
        r[S1] = r[V0];
        RUN(2);
        GOTO_IF(r[S2] < kChainEnd, 0x801168F0);
    LABEL(0x80116944)
        RUN(16);
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
