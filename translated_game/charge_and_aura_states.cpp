// Kind 34's states 1-9: the sinking mote drawn on odd frames, the empty state, the sprite on
// a fixed bearing from its home point whose radius grows once its parent signals, the charge
// held at its parent's attach point that counts down and bursts into two effect groups, the
// sprite glued to its parent (blinking for variants 5 and 6), the finale, the aura that rides
// on the player while its watched record holds it, and the watcher that bursts when the
// watched counter reaches its own number. Each draws or frees its record itself.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/trail_and_kind34_addresses.h"

using namespace kit;
using namespace game;

// State 1: moved and stepped every frame, queued on odd frames; freed at its end mark or
// once out of the widened window.
GAME_ROUTINE(kKind34Mote, 30, 0x8012E65C, 0x8012E664, 0x8012E678, 0x8012E680, 0x8012E690, 0x8012E698,
             0x8012E6A0, 0x8012E6A8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        CALL_AT(kObjMove, 0x8012E65C)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012E664)
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(3);
        GOTO_IF((r[V0] & 1) == 0, 0x8012E680);
    RESUME(0x8012E678)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012E680)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(signed_less(r[V0], 0), 0x8012E6A0);
    RESUME(0x8012E690)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012E698)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012E6A8);
    RESUME(0x8012E6A0)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012E6A8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kKind34Idle, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// State 3: the parent's signal (a live kind-31 parent with a non-zero +94) starts the flight
// for good; in flight the radius grows 6 a frame (a byte: it wraps). The position is the sine
// pair of the bearing around the home point, the home point added to the integer parts only.
GAME_ROUTINE(kKind34Orbit, 66, 0x8012E6E4, 0x8012E6F4, 0x8012E700, 0x8012E708, 0x8012E714, 0x8012E724, 0x8012E72C,
             0x8012E740, 0x8012E75C, 0x8012E790, 0x8012E798, 0x8012E7A0, 0x8012E7B0, 0x8012E7B8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kKind34Parent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012E708);
    RESUME(0x8012E6E4)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != kKind34ParentKind, 0x8012E708);
    RESUME(0x8012E6F4)
        r[V0] = LOAD8U(r[V1] + kKind34ParentSignal);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012E708);
    RESUME(0x8012E700)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
    RESUME(0x8012E708)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012E724);
    RESUME(0x8012E714)
        r[V0] = LOAD8U(r[S0] + kKind34Radius);
        RUN(2);
        STORE8(r[S0] + kKind34Radius, (r[V0] + kKind34RadiusStep) & 0xFF);
    RESUME(0x8012E724)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012E72C)
        r[A0] = LOAD8U(r[S0] + kKind34Angle);
        r[A1] = LOAD8U(r[S0] + kKind34Radius);
        RUN(3);
        r[A2] = 0;
        CALL(kSinScaled, 0x8012E740);
    RESUME(0x8012E740)
        RUN(1);
        STORE32(r[S0] + kObjX, 0u - r[V0]);
        r[A0] = LOAD8U(r[S0] + kKind34Angle);
        r[A1] = LOAD8U(r[S0] + kKind34Radius);
        RUN(3);
        r[A0] += 64;
        r[A2] = 0;
        CALL(kSinScaled, 0x8012E75C);
    RESUME(0x8012E75C)
        STORE32(r[S0] + kObjY, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kKind34HomeX);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V0] + r[V1]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        r[V1] = LOAD16U(r[S0] + kKind34HomeY);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[V1]);
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012E790)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012E798)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012E7B0);
    RESUME(0x8012E7A0)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012E7B8);
    RESUME(0x8012E7B0)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012E7B8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: attached (+2 = 0) or counting down.
GAME_ROUTINE(kKind34Charge, 16, 0x8012E7E4, 0x8012E7EC, 0x8012E7F4, 0x8012E7FC)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012E7F4);
    RESUME(0x8012E7E4)
        RUN(2);
        CALL(kKind34ChargeHeld, 0x8012E7EC);
    RESUME(0x8012E7EC)
        RUN(2);
        GOTO(0x8012E7FC);
    RESUME(0x8012E7F4)
        RUN(2);
        CALL(kKind34ChargeCount, 0x8012E7FC);
    RESUME(0x8012E7FC)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Attached: the end-frame sound once (by the frame the last step left), freed with a parent
// gone or not of kind 31; else at the attach point the parent's frame parameter picks
// (mirrored with it; the table is not range-tested), and into the countdown at the parent's
// signal (counting from it) or its state 4 (counting from 1). t0/t1 the offset, v1 the parent.
GAME_ROUTINE(kKind34ChargeHeld, 77, 0x8012E82C, 0x8012E838, 0x8012E844, 0x8012E84C, 0x8012E864, 0x8012E874,
             0x8012E8B0, 0x8012E8B8, 0x8012E8BC, 0x8012E8E0, 0x8012E8EC, 0x8012E900, 0x8012E90C, 0x8012E914,
             0x8012E91C, 0x8012E924, 0x8012E92C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012E84C);
    RESUME(0x8012E82C)
        r[V0] = LOAD8U(r[S0] + kKind34Sounded);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012E84C);
    RESUME(0x8012E838)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34ChargeSound;
        CALL(kSfxPlayPanned, 0x8012E844);
    RESUME(0x8012E844)
        RUN(1);
        STORE8(r[S0] + kKind34Sounded, 1);
    RESUME(0x8012E84C)
        r[V1] = LOAD32(r[S0] + kKind34Parent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(4);
        GOTO_IF(r[V0] == 0, 0x8012E924);
    RESUME(0x8012E864)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != kKind34ParentKind, 0x8012E924);
    RESUME(0x8012E874)
        r[V0] = LOAD8U(r[V1] + kObjFrameParam);
        RUN(1);
        r[V0] = kKind34AttachOffsets + 2 * ((r[V0] & 0x7F) - 1);
        RUN(6);
        r[T0] = LOAD8S(r[V0]);
        r[T1] = LOAD8S(r[V0] + 1);
        r[A1] = LOAD8U(r[V1] + kObjFlip);
        r[V0] = LOAD16S(r[V1] + kObjXPixel);
        RUN(3);
        GOTO_IF((r[A1] & kFlipX) == 0, 0x8012E8B8);
    RESUME(0x8012E8B0)
        RUN(2);
        r[V0] -= r[T0];
        GOTO(0x8012E8BC);
    RESUME(0x8012E8B8)
        RUN(1);
        r[V0] += r[T0];
    RESUME(0x8012E8BC)
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[V1] + kObjYPixel);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[T1]);
        r[V0] = LOAD8U(r[V1] + kKind34ParentSignal);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012E8EC);
    RESUME(0x8012E8E0)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kKind34Count, r[V0]);
    RESUME(0x8012E8EC)
        r[V0] = LOAD8U(r[V1] + kObjState);
        RUN(4);
        GOTO_IF(r[V0] != kKind34ParentBurstState, 0x8012E90C);
    RESUME(0x8012E900)
        RUN(1);
        STORE8(r[S0] + kKind34Count, 1);
        STORE8(r[S0] + kObjSubState, 1);
    RESUME(0x8012E90C)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012E914)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012E91C)
        RUN(2);
        GOTO(0x8012E92C);
    RESUME(0x8012E924)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012E92C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Countdown: stepped and drawn while the count lasts (no longer following the parent); at 0
// the two groups, the bank's palette back and the finale, undrawn this frame.
GAME_ROUTINE(kKind34ChargeCount, 29, 0x8012E968, 0x8012E974, 0x8012E980, 0x8012E99C, 0x8012E9A4, 0x8012E9AC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kKind34Count);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kKind34Count, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012E9A4);
    RESUME(0x8012E968)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34BurstGroup;
        CALL(kFxSpawnGroup, 0x8012E974);
    RESUME(0x8012E974)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34BurstGroup2;
        CALL(kFxSpawnGroup, 0x8012E980);
    RESUME(0x8012E980)
        RUN(1);
        r[V0] = LOAD8U(kKind34Palette);
        RUN(2);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kKind34Finale, 0x8012E99C);
    RESUME(0x8012E99C)
        RUN(2);
        JUMP(kKind34ChargeCountExit);
    RESUME(0x8012E9A4)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012E9AC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, kKind34ChargeCountExit);
    ROUTINE_END
}

GAME_ROUTINE(kKind34ChargeCountExit, 4)
{
    ROUTINE_BEGIN
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// State 5: on the parent's exact position and facing while its slot holds the kind and +7
// the record expects (a reused slot of the same pair is followed on); blinking drawn on
// every other frame, from the second.
GAME_ROUTINE(kKind34Follow, 47, 0x8012E9E8, 0x8012EA00, 0x8012EA2C, 0x8012EA3C, 0x8012EA54, 0x8012EA5C, 0x8012EA64,
             0x8012EA6C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kKind34Parent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012EA64);
    RESUME(0x8012E9E8)
        r[V0] = LOAD32(r[V1] + 4);
        r[A1] = LOAD32(r[S0] + kKind34Count);
        RUN(4);
        GOTO_IF((r[V0] >> 16) != (r[A1] >> 16), 0x8012EA64);
    RESUME(0x8012EA00)
        r[V0] = LOAD32(r[V1] + kObjX);
        RUN(1);
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(r[V1] + kObjY);
        RUN(1);
        STORE32(r[S0] + kObjY, r[V0]);
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012EA2C)
        r[V0] = LOAD8U(r[S0] + kKind34Angle);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012EA54);
    RESUME(0x8012EA3C)
        r[V0] = LOAD8U(r[S0] + kKind34Count);
        RUN(1);
        r[V0] = (r[V0] + 1) & 0xFF;
        STORE8(r[S0] + kKind34Count, r[V0]);
        RUN(3);
        GOTO_IF((r[V0] & 1) != 0, 0x8012EA6C);
    RESUME(0x8012EA54)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012EA5C)
        RUN(2);
        GOTO(0x8012EA6C);
    RESUME(0x8012EA64)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012EA6C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 6: to its end mark, then freed; queued in both cases.
GAME_ROUTINE(kKind34FinaleState, 18, 0x8012EA98, 0x8012EAA4, 0x8012EAAC, 0x8012EAB4)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        CALL_AT(kObjAnimStep, 0x8012EA98)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012EAAC);
    RESUME(0x8012EAA4)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012EAAC)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012EAB4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 7: on the player (its whole position words and facing) while the player is in use
// and the watched record's hold flag is set; else the sound, group 26 twice, the bank's
// palette and the finale, undrawn this frame.
GAME_ROUTINE(kKind34Aura, 48, 0x8012EAE8, 0x8012EAFC, 0x8012EB24, 0x8012EB2C, 0x8012EB34, 0x8012EB40, 0x8012EB4C,
             0x8012EB58, 0x8012EB74)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        r[V0] = LOAD8U(kPlayerRecord + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012EB34);
    RESUME(0x8012EAE8)
        r[V1] = LOAD32(r[S0] + kKind34Parent);
        r[V0] = LOAD8U(r[V1] + kKind34ParentHold);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012EB34);
    RESUME(0x8012EAFC)
        RUN(1);
        r[V0] = LOAD32(kPlayerRecord + kObjX);
        r[V1] = LOAD32(kPlayerRecord + kObjY);
        r[A1] = LOAD8U(kPlayerRecord + kObjFlip);
        RUN(1);
        STORE32(r[S0] + kObjX, r[V0]);
        STORE32(r[S0] + kObjY, r[V1]);
        STORE8(r[S0] + kObjFlip, r[A1]);
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012EB24)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012EB2C)
        RUN(2);
        GOTO(0x8012EB74);
    RESUME(0x8012EB34)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34AuraSound;
        CALL(kSfxPlayPanned, 0x8012EB40);
    RESUME(0x8012EB40)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34BurstGroup;
        CALL(kFxSpawnGroup, 0x8012EB4C);
    RESUME(0x8012EB4C)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34BurstGroup;
        CALL(kFxSpawnGroup, 0x8012EB58);
    RESUME(0x8012EB58)
        RUN(2);
        r[V0] = LOAD8U(kKind34Palette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kKind34Finale, 0x8012EB74);
    RESUME(0x8012EB74)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// States 8 and 9: shown, never stepped, until the watched counter equals the record's own
// number; then group 26 and freed at once (the watched record's in-use byte is not read).
GAME_ROUTINE(kKind34Watch, 24, 0x8012EBB0, 0x8012EBBC, 0x8012EBC4, 0x8012EBCC, 0x8012EBD4)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kKind34Parent);
        r[V0] = LOAD8U(r[S0] + kKind34HomeX);
        r[V1] = LOAD8U(r[V1] + kKind34ParentSignal);
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x8012EBCC);
    RESUME(0x8012EBB0)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34BurstGroup;
        CALL(kFxSpawnGroup, 0x8012EBBC);
    RESUME(0x8012EBBC)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012EBC4)
        RUN(2);
        GOTO(0x8012EBD4);
    RESUME(0x8012EBCC)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012EBD4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
