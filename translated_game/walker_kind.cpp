// The walker kind (a main-pool kind of four forms): its frame routine (the kind's palette
// back each frame, the state's routine, the release outside the widened window), its start
// by the spawn byte (the ledge walker, the flyer sent toward -x, or the shot flying the way
// its spawner faced it), and the ledge walker's frame: its sub-state, the map, then two zones
// tested apart against the player's shots, each with its own life. The first zone's end turns
// it into the flyer left behind (state 2); the second's ends it.
//
// The routines lie back to back, each range running to the next routine's entry; s0 holds the
// record across calls, s1 the shots test's answer.
#include "runtime/kit/translated_kit.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/enemy_kind_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// The pixel y moved by `by` (three instructions).
#define WALKER_MOVE_Y(by)                                                                                      \
    r[V0] = LOAD16U(r[S0] + kObjYPixel);                                                                       \
    RUN(1);                                                                                                    \
    STORE16(r[S0] + kObjYPixel, r[V0] + (by))

GAME_ROUTINE(kWalkerKindUpdate, 33, 0x8012319C, 0x801231A4, not_taken(0x801231AC), 0x801231B4, label(0x801231BC),
             not_taken(0x801231C8), 0x801231D4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjKindPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        ENEMY_DISPATCH(kObjState, kWalkerStates, 0x8012319C);
    RESUME(0x8012319C)
        THROWN_CALL(kObjOnScreen, 0, 0x801231A4);
    RESUME(0x801231A4)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801231BC);
    NOT_TAKEN(0x801231AC)
        THROWN_CALL(kObjFreeClearLink, 0, 0x801231B4);
    RESUME(0x801231B4)
        RUN(2);
        GOTO(0x801231D4);
    LABEL(0x801231BC)
        // A record its state's routine released is not drawn.
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801231D4);
    NOT_TAKEN(0x801231C8)
        RUN(1);
        THROWN_CALL(kObjVisibleUpdate, 0, 0x801231D4);
    RESUME(0x801231D4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: the fields every form shares, then the form by the spawn byte. The walker and the
// shot keep the flip byte their spawner wrote.
GAME_ROUTINE(kWalkerKindStart, 77, not_taken(0x80123234), label(0x80123268), not_taken(0x80123274), label(0x801232C4),
             label(0x80123304), 0x8012330C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjAnimBank, kWalkerBank);
        STORE8(r[A0] + kObjGroundMode, 0);
        STORE8(r[A0] + kObjHitLock, 0);
        RUN(1);
        STORE8(r[A0] + kObjDamageClass, kWalkerRow);
        STORE32(r[A0] + kObjVy, 0);
        RUN(1);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * kWalkerBank);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kBankPaletteTable + kWalkerBank);
        STORE8(r[A0] + kObjKindPalette, r[V0]);
        STORE8(r[A0] + kObjPalette, r[V0]);
        r[V1] = LOAD8U(r[A0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x80123268);
    NOT_TAKEN(0x80123234)
        RUN(1);
        STORE8(r[A0] + kObjState, kWalkerStateWalker);
        RUN(1);
        STORE8(r[A0] + kObjDrawLayer, 6);
        STORE8(r[A0] + kObjSecondLife, kWalkerSecondLife);
        RUN(1);
        STORE8(r[A0] + kObjFirstLife, kWalkerFirstLife);
        RUN(1);
        STORE8(r[A0] + kObjContactDamage, kWalkerDamage);
        RUN(1);
        STORE32(r[A0] + kObjProbeBox, kWalkerProbeBox);
        RUN(2);
        r[A1] = 0;
        GOTO(0x80123304);
    LABEL(0x80123268)
        RUN(3);
        GOTO_IF(r[V1] != 1, 0x801232C4);
    NOT_TAKEN(0x80123274)
        RUN(1);
        STORE8(r[A0] + kObjDrawLayer, 7);
        RUN(1);
        STORE8(r[A0] + kObjLife, 6);
        RUN(1);
        STORE32(r[A0] + kObjHitbox, kWalkerContactBox);
        RUN(1);
        STORE32(r[A0] + kObjVx, 0xFFFF0000);
        RUN(1);
        STORE32(r[A0] + kObjVy, 0x4000);
        RUN(1);
        STORE8(r[A0] + kObjState, kWalkerStateTracker);
        STORE8(r[A0] + kObjContactDamage, kWalkerDamage);
        STORE8(r[A0] + kObjFlip, 0);
        STORE8(r[A0] + kObjStepSound, 0);
        STORE32(r[A0] + kObjAy, 0);
        RUN(1);
        STORE8(r[A0] + kObjCountdown, 37);
        RUN(2);
        r[A1] = 2;
        GOTO(0x80123304);
    LABEL(0x801232C4)
        RUN(1);
        STORE8(r[A0] + kObjDrawLayer, 5);
        RUN(1);
        STORE8(r[A0] + kObjState, kWalkerStateShot);
        STORE8(r[A0] + kObjContactDamage, 3);
        RUN(1);
        STORE8(r[A0] + kObjLife, 2);
        RUN(1);
        STORE32(r[A0] + kObjProbeBox, kWalkerShotBox);
        STORE32(r[A0] + kObjHitbox, kWalkerShotBox);
        r[V0] = LOAD8U(r[A0] + kObjFlip);
        RUN(2);
        STORE32(r[A0] + kObjVx, r[V0] != 0 ? 0x20000u : 0xFFFE0000u);
        RUN(2);
        r[A1] = 4;
    LABEL(0x80123304)
        RUN(2);
        CALL(kObjAnimSet, 0x8012330C);
    RESUME(0x8012330C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The walker's frame (32-byte frame: s0, s1, ra): its sub-state's handler, the map, the first
// zone with its life, then the second with its own; a hit flashes the palette for the frame.
GAME_ROUTINE(kLedgeWalkerUpdate, 91, 0x80123354, 0x8012335C, 0x80123378, not_taken(0x80123390), 0x801233A4, 0x801233B0,
             0x801233BC, 0x801233F4, label(0x801233FC), 0x8012341C, not_taken(0x80123434), 0x80123448, 0x80123454,
             0x80123460, 0x80123474, 0x80123480)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        ENEMY_DISPATCH(kObjSubState, kLedgeWalkerSteps, 0x80123354);
    RESUME(0x80123354)
        THROWN_CALL(kObjMapCollide, 0, 0x8012335C);
    RESUME(0x8012335C)
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kWalkerFirstZone);
        r[V0] = LOAD8U(r[S0] + kObjFirstLife);
        STORE8(r[S0] + kObjLife, r[V0]);
        THROWN_CALL(kObjHitBySecondPool, 0, 0x80123378);
    RESUME(0x80123378)
        RUN(2);
        r[S1] = r[V0] & 0xFF;
        STORE8_OR_RUN(r[S1] != 0, r[S0] + kObjPalette, 0);
        RUN(3);
        GOTO_IF(r[S1] != kHitDestroyed, 0x801233FC);
    NOT_TAKEN(0x80123390)
        WALKER_MOVE_Y(kWalkerEffectsDrop);
        THROWN_CALL(kFxSpawnAt, 0, 0x801233A4);
    RESUME(0x801233A4)
        RUN(1);
        THROWN_CALL(kFxBurstRandom, 0, 0x801233B0);
    RESUME(0x801233B0)
        RUN(1);
        THROWN_CALL(kFxSpawnGroup, 0, 0x801233BC);
    RESUME(0x801233BC)
        // Into the flyer it leaves behind, 14 pixels above where the frame began, with the
        // second zone's life.
        RUN(1);
        STORE8(r[S0] + kObjState, kWalkerStateDiver);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 3);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        WALKER_MOVE_Y(0u - kWalkerEffectsRise);
        r[V0] = LOAD8U(r[S0] + kObjSecondLife);
        STORE8(r[S0] + kObjLife, r[V0]);
        RUN(1);
        THROWN_CALL(kObjAnimSet, 2, 0x801233F4);
    RESUME(0x801233F4)
        RUN(2);
        JUMP(kLedgeWalkerReturn);
    LABEL(0x801233FC)
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kWalkerSecondZone);
        r[V0] = LOAD8U(r[S0] + kObjLife);
        STORE8(r[S0] + kObjFirstLife, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjSecondLife);
        STORE8(r[S0] + kObjLife, r[V0]);
        THROWN_CALL(kObjHitBySecondPool, 0, 0x8012341C);
    RESUME(0x8012341C)
        RUN(2);
        r[S1] = r[V0] & 0xFF;
        STORE8_OR_RUN(r[S1] != 0, r[S0] + kObjPalette, 0);
        RUN(3);
        JUMP_IF(r[S1] != kHitDestroyed, kLedgeWalkerTouch);
    NOT_TAKEN(0x80123434)
        // Two sets of effects 30 pixels apart, the upper without its group.
        WALKER_MOVE_Y(kWalkerEffectsDrop);
        THROWN_CALL(kFxSpawnAt, 0, 0x80123448);
    RESUME(0x80123448)
        RUN(1);
        THROWN_CALL(kFxBurstRandom, 0, 0x80123454);
    RESUME(0x80123454)
        RUN(1);
        THROWN_CALL(kFxSpawnGroup, 0, 0x80123460);
    RESUME(0x80123460)
        WALKER_MOVE_Y(0u - kWalkerEffectsRise);
        THROWN_CALL(kFxSpawnAt, 0, 0x80123474);
    RESUME(0x80123474)
        RUN(1);
        THROWN_CALL(kFxBurstRandom, 0, 0x80123480);
    RESUME(0x80123480)
        THROWN_CALL(kObjFreeClearLink, 0, kLedgeWalkerExit);
    ROUTINE_END
}

// The released walker's way out.
GAME_ROUTINE(kLedgeWalkerExit, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP(kLedgeWalkerReturn);
    ROUTINE_END
}

// The contact: the contact hitbox, the second zone's life kept, the touch on the player.
GAME_ROUTINE(kLedgeWalkerTouch, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(r[S0] + kObjHitbox, kWalkerContactBox);
        r[V0] = LOAD8U(r[S0] + kObjLife);
        STORE8(r[S0] + kObjSecondLife, r[V0]);
        THROWN_CALL(kObjHitPlayer, 0, kLedgeWalkerReturn);
    ROUTINE_END
}

// The shared exit of the walker's frame.
GAME_ROUTINE(kLedgeWalkerReturn, 6)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
