// The collectible with a persistent bit: its number (the parameter byte) owns one bit of
// `collected_flags`; set up on its first frame it frees itself at once when that bit is set,
// else it rests on the ground (falling with one bounce when the ground goes), and the player's
// touch sets the bit, counts one more in `collected_count`, plays its sound and frees it, so
// that it is never met again. Off the screen it goes with its spawn entry cleared and its bit
// still clear.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/pickup_steps.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// collectible_update: the set-up on the first frame (the bit's byte and mask, freed when the
// bit is set, else the look, the boxes and a resting start), then every frame the motion, the
// touch and the window.
GAME_ROUTINE(kCollectibleUpdate, 39, 0x801296A4, 0x801296E8, 0x801296F0, 0x801296F8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        JUMP_IF(r[V0] != 0, kCollectibleMotion);
    RESUME(0x801296A4)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        STORE8(r[S0] + kCollectibleByte, r[V1] >> 3);
        RUN(3);
        r[V0] = LOAD8U(kZoneBitTable + (r[V1] & 7));
        RUN(1);
        STORE8(r[S0] + kCollectibleMask, r[V0]);
        RUN(2);
        r[T0] = LOAD8U(kProgressFlagBytes + (r[V1] >> 3));
        RUN(4);
        GOTO_IF((r[T0] & r[V0]) == 0, 0x801296F8);
    RESUME(0x801296E8)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x801296F0)
        RUN(2);
        JUMP(kCollectibleExit);
    RESUME(0x801296F8)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, 2);
        RUN(1);
        r[V0] = LOAD8U(kBankPalette2);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        STORE8(r[S0] + kObjDrawLayer, kPickupLayer);
        STORE8(r[S0] + kObjFlip, 0);
        FALL_THROUGH(kCollectibleSetUpRest);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleSetUpRest, 14, 0x80129744)
{
    ROUTINE_BEGIN
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kCollectibleBox);
        STORE32(r[S0] + kObjProbeBox, kCollectibleBox);
        r[V0] = LOAD16U(kBankSlot2);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kCollectibleAnim;
        CALL(kObjAnimSet, 0x80129744);
    RESUME(0x80129744)
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjVy, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kPickupGravity);
        STORE8(r[S0] + kPickupAirborne, 0);
        FALL_THROUGH(kCollectibleMotion);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleMotion, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kCollectibleFallStep, kCollectibleTouch);
    ROUTINE_END
}

// The touch, falling or not; taken: the count (16 bits), the bit, and on into the sound.
GAME_ROUTINE(kCollectibleTouch, 16, 0x80129770, 0x80129778)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kPlayerRecord;
        CALL_AT(kHitboxOverlap, 0x80129770)
        RUN(2);
        JUMP_IF(r[V0] == 0, kCollectibleScreenTest);
    RESUME(0x80129778)
        RUN(1);
        r[V0] = LOAD16U(kCollectedCount);
        RUN(2);
        STORE16(kCollectedCount, r[V0] + 1);
        r[V0] = LOAD8U(r[S0] + kCollectibleByte);
        r[V1] = LOAD8U(r[S0] + kCollectibleMask);
        RUN(3);
        FALL_THROUGH(kCollectiblePickUp);
    ROUTINE_END
}

GAME_ROUTINE(kCollectiblePickUp, 12, 0x801297C0, 0x801297C8)
{
    ROUTINE_BEGIN
        r[A1] = LOAD8U(kProgressFlagBytes + r[V0]);
        RUN(2);
        STORE8(kProgressFlagBytes + r[V0], r[A1] | r[V1]);
        RUN(4);
        r[A0] = kSfxCollected;
        CALL(kSfxPlay, 0x801297C0);
    RESUME(0x801297C0)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x801297C8)
        RUN(2);
        JUMP(kCollectibleExit);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleScreenTest, 4, 0x801297D8)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x801297D8)
        RUN(2);
        JUMP_IF((r[V0] & 0xFF) != 0, kCollectibleDraw);
        FALL_THROUGH(kCollectibleLeave);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleLeave, 4, 0x801297E8)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjFreeClearLink, 0x801297E8)
        RUN(2);
        JUMP(kCollectibleExit);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleDraw, 4, 0x801297F8)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x801297F8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, kCollectibleExit);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// collectible_fall_step: resting it watches its floor and starts a fall when it goes; falling,
// the gravity move with vy held at -6 pixels a frame after it, the map, and on a floor one
// bounce at 2 pixels a frame upwards, then rest (vx kept). s0 the record.
GAME_ROUTINE(kCollectibleFallStep, 3)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        FALL_THROUGH(kCollectibleFallBody);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleFallBody, 16, 0x80129834, 0x8012983C, 0x80129850, 0x80129854, 0x8012985C)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kPickupAirborne);
        RUN(2);
        r[S0] = r[A0];
        RUN(2);
        JUMP_IF(r[V0] == 0, kCollectibleRest);
    RESUME(0x80129834)
        GRAVITY_MOVE_HELD(0x8012983C, 0x80129850, 0x80129854, 0x8012985C, kPickupFallLimit)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        FALL_THROUGH(kCollectibleLanding);
    ROUTINE_END
}

// A landing (the contact byte in v0): the first bounces, the second rests.
GAME_ROUTINE(kCollectibleLanding, 15, 0x80129870, 0x80129880, 0x8012988C)
{
    ROUTINE_BEGIN
        RUN(4);
        JUMP_IF((r[V0] & kContactFloor) == 0, kCollectibleFallExit);
    RESUME(0x80129870)
        r[V0] = LOAD8U(r[S0] + kPickupBounced);
        RUN(1);
        r[V1] = kPickupBounceVy;
        RUN(2);
        r[A1] = 1;
        GOTO_IF(r[V0] == 0, 0x8012988C);
    RESUME(0x80129880)
        STORE8(r[S0] + kPickupBounced, 0);
        RUN(1);
        STORE8(r[S0] + kPickupAirborne, 0);
        JUMP(kCollectibleFallExit);
    RESUME(0x8012988C)
        RUN(1);
        STORE32(r[S0] + kObjVy, r[V1]);
        RUN(1);
        STORE8(r[S0] + kPickupBounced, r[A1]);
        JUMP(kCollectibleFallExit);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleRest, 13, 0x801298A4, 0x801298B8)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjMapCollide, 0x801298A4)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(1);
        r[V1] = kPickupGravity;
        RUN(3);
        JUMP_IF((r[V0] & kContactFloor) != 0, kCollectibleFallExit);
    RESUME(0x801298B8)
        RUN(1);
        STORE8(r[S0] + kPickupAirborne, 1);
        STORE8(r[S0] + kPickupBounced, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAy, r[V1]);
        FALL_THROUGH(kCollectibleFallExit);
    ROUTINE_END
}

GAME_ROUTINE(kCollectibleFallExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
