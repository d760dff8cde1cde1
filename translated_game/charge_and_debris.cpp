// Effect kind 57, one kind in four roles picked by the subtype in the low seven bits of +7:
// a sprite held at an offset from its parent while the parent keeps its kind and variant; a
// charge that drops to the floor line below the camera's y limit, lands with a shake, rests,
// ticks and bursts into five debris pieces of this kind and an effect group; a debris piece
// thrown under gravity that bounces once on the first solid tile under its probe point; and a
// sprite riding 16 pixels below the player. State 0 takes the role's first state, layer,
// animation and table index from the set-up table and prepares the role's own fields.
#include "runtime/kit/translated_kit.h"
#include "translated_game/charge_and_ring_addresses.h"
#include "translated_game/effect_kind_steps.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kChargeUpdate, 15, 0x80130F9C)
{
    DISPATCH_BY(kObjState, kChargeStates, 0x80130F9C)
}

// State 0: bank 149's look, the subtype's set-up entry (layer, index, animation, then the
// first state), then the role's own set-up: subtype 0 the parent-synchronised sprite, 2-6
// the debris, any other the attachment only when its first state is 1.
GAME_ROUTINE(kChargeSetUp, 60, 0x80131018, not_taken(0x80131044), not_taken(0x80131054), not_taken(0x80131060),
             0x80131068, label(0x80131070), 0x80131078, label(0x80131080), 0x80131088)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(4);
        FX_SET_UP_FROM_ENTRY(kChargeBank, kChargeBankSlot, kChargeBankPalette, kChargeSetUps, kChargeSubtypeMask,
                             kChargeIndex, 0x80131018)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[V0] &= kChargeSubtypeMask;
        r[V1] = kChargeSetUps + 4 * r[V0];
        r[T0] = LOAD8U(r[V1] + 2);
        STORE8(r[S0] + kObjState, r[T0]);
        RUN(4);
        r[A0] = r[S0];
        GOTO_IF(r[V0] == 0, 0x80131070);
    NOT_TAKEN(0x80131044)
        RUN(4);
        GOTO_IF(r[V0] - 2 < 5, 0x80131080);
    NOT_TAKEN(0x80131054)
        RUN(3);
        GOTO_IF(r[T0] != 1, 0x80131088);
    NOT_TAKEN(0x80131060)
        CALL_AT(kChargeAttachSetUp, 0x80131068)
        RUN(2);
        GOTO(0x80131088);
    LABEL(0x80131070)
        CALL_AT(kChargeSubtype0SetUp, 0x80131078)
        RUN(2);
        GOTO(0x80131088);
    LABEL(0x80131080)
        CALL_AT(kChargeDebrisSetUp, 0x80131088)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The attachment entry of +56: bank and its VRAM slot, the palette byte (255: the bank's own),
// the parent's expected kind and variant and the offsets from it.
GAME_ROUTINE(kChargeAttachSetUp, 44, not_taken(0x801310FC), label(0x8013110C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kChargeIndex);
        RUN(5);
        r[V1] = kChargeAttach + kChargeAttachBytes * r[V0];
        r[T0] = LOAD8U(r[V1] + 0);
        STORE8(r[A0] + kObjAnimBank, r[T0]);
        RUN(3);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[T0]);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        r[T1] = LOAD8U(r[V1] + 1);
        RUN(7);
        STORE8(r[A0] + kObjPalette, r[T1]);
        RUN(2);
        GOTO_IF(r[T1] != 255, 0x8013110C);
    NOT_TAKEN(0x801310FC)
        RUN(2);
        r[V0] = LOAD8U(kBankPaletteTable + r[T0]);
        STORE8(r[A0] + kObjPalette, r[V0]);
    LABEL(0x8013110C)
        r[V0] = LOAD8U(r[V1] + 2);
        STORE8(r[A0] + kChargeParentKind, r[V0]);
        r[V0] = LOAD8U(r[V1] + 3);
        STORE8(r[A0] + kChargeParentParam, r[V0]);
        r[V0] = LOAD8U(r[V1] + 4);
        STORE8(r[A0] + kChargeOffsetX, r[V0]);
        r[V0] = LOAD8U(r[V1] + 5);
        STORE8(r[A0] + kChargeOffsetY, r[V0]);
        RUN(8);
        RETURN();
    ROUTINE_END
}

// Subtype 0: the attachment, then the animation state 0 started, begun again from the
// attachment's bank at the parent's frame index.
GAME_ROUTINE(kChargeSubtype0SetUp, 15, 0x80131164, 0x80131178)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        CALL_AT(kChargeAttachSetUp, 0x80131164)
        r[V0] = LOAD32(r[S0] + kChargeParent);
        r[A1] = LOAD8U(r[S0] + kObjAnimNumber);
        r[A2] = LOAD8U(r[V0] + kParentFrameIndex);
        r[A0] = r[S0];
        CALL_AT(kObjAnimSetAt, 0x80131178)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// The debris entry of +56: the velocity in 1/256 pixel, gravity, the probe point, and the
// running animation restarted at the frame whose index is the entry's.
GAME_ROUTINE(kChargeDebrisSetUp, 28, 0x801311E8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kChargeIndex);
        RUN(3);
        r[V1] = kChargeDebrisTable + kChargeDebrisBytes * r[V0];
        r[V0] = LOAD16S(r[V1] + 0);
        RUN(1);
        STORE32(r[S0] + kObjVx, r[V0] << 8);
        RUN(1);
        STORE32(r[S0] + kObjAy, kChargeDebrisGravity);
        r[V0] = LOAD16S(r[V1] + 2);
        RUN(1);
        STORE32(r[S0] + kObjVy, r[V0] << 8);
        r[V0] = LOAD8U(r[V1] + 4);
        STORE8(r[S0] + kChargeOffsetX, r[V0]);
        r[V0] = LOAD8U(r[V1] + 6);
        STORE8(r[S0] + kChargeOffsetY, r[V0]);
        r[A1] = LOAD8U(r[S0] + kObjAnimNumber);
        r[A2] = LOAD8U(r[S0] + kChargeIndex);
        r[A0] = r[S0];
        CALL_AT(kObjAnimSetAt, 0x801311E8)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// ---- State 1: the attached sprite ----

// Gone with its parent, or when the parent's record holds another kind or variant; otherwise
// the parent's flip byte and its position moved by the offsets (x mirrored with the parent).
GAME_ROUTINE(kChargeAttached, 39, not_taken(0x80131218), not_taken(0x80131228), not_taken(0x80131238),
             not_taken(0x80131254), label(0x80131260), label(0x80131264))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kChargeParent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        JUMP_IF(r[V0] == 0, kChargeAttachedFree);
    NOT_TAKEN(0x80131218)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        r[A1] = LOAD8U(r[S0] + kChargeParentKind);
        RUN(2);
        JUMP_IF(r[V0] != r[A1], kChargeAttachedFree);
    NOT_TAKEN(0x80131228)
        r[V0] = LOAD8U(r[V1] + kObjParam);
        r[A1] = LOAD8U(r[S0] + kChargeParentParam);
        RUN(2);
        JUMP_IF(r[V0] != r[A1], kChargeAttachedFree);
    NOT_TAKEN(0x80131238)
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        STORE8(r[S0] + kObjFlip, r[V0]);
        r[A1] = LOAD8S(r[S0] + kChargeOffsetX);
        r[A2] = LOAD16U(r[V1] + kObjXPixel);
        RUN(3);
        GOTO_IF((r[V0] & kFlipX) == 0, 0x80131260);
    NOT_TAKEN(0x80131254)
        RUN(3);
        r[A2] -= r[A1];
        GOTO(0x80131264);
    LABEL(0x80131260)
        RUN(1);
        r[A2] += r[A1];
    LABEL(0x80131264)
        STORE16(r[S0] + kObjXPixel, r[A2]);
        r[V0] = LOAD16U(r[V1] + kObjYPixel);
        r[A1] = LOAD8S(r[S0] + kChargeOffsetY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[A1]);
        RUN(7);
        r[A0] = r[S0];
        FALL_THROUGH(kChargeAttachedStep);
    ROUTINE_END
}

// The step; an entry with a parameter byte ends the sprite undrawn.
GAME_ROUTINE(kChargeAttachedStep, 6, 0x8013129C)
{
    ROUTINE_BEGIN
        CALL_AT(kObjAnimStep, 0x8013129C)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        r[A0] = r[S0];
        JUMP_IF(r[V0] == 0, kChargeAttachedDraw);
        FALL_THROUGH(kChargeAttachedFree);
    ROUTINE_END
}

GAME_ROUTINE(kChargeAttachedFree, 4, 0x801312B4)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x801312B4)
        RUN(2);
        JUMP(kChargeAttachedExit);
    ROUTINE_END
}

GAME_ROUTINE(kChargeAttachedDraw, 2)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        RUN(2);
        CALL(kObjVisibleUpdate, kChargeAttachedExit);
    ROUTINE_END
}

GAME_ROUTINE(kChargeAttachedExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- State 2: the falling charge ----

// The phase of +2, then drawn while still in use (the burst frees it).
GAME_ROUTINE(kChargeFalling, 25, not_taken(0x801312FC), 0x80131304, label(0x8013130C), 0x80131314,
             not_taken(0x80131320), 0x80131328)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(4);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x8013130C);
    NOT_TAKEN(0x801312FC)
        CALL_AT(kChargeFallPhase, 0x80131304)
        RUN(2);
        GOTO(0x80131314);
    LABEL(0x8013130C)
        CALL_AT(kChargeFusePhase, 0x80131314)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] == 0, 0x80131328);
    NOT_TAKEN(0x80131320)
        CALL_AT(kObjVisibleUpdate, 0x80131328)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Phase 0: six pixels down a frame (the fraction kept) until the floor line 144 below the
// camera's y limit; there the landing message, y on the line, the shake, the landing
// animation and its sound; then the landing animation to its end mark, which starts the rest.
GAME_ROUTINE(kChargeFallPhase, 57, not_taken(0x80131358), not_taken(0x80131380), 0x801313A8, 0x801313B4,
             label(0x801313C4), 0x801313CC, not_taken(0x801313D8), 0x801313EC, label(0x8013140C))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x801313C4);
    NOT_TAKEN(0x80131358)
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        r[V0] += kChargeFall;
        STORE16(r[S0] + kObjYPixel, r[V0]);
        RUN(1);
        r[V1] = LOAD16S(kCameraYLimit);
        RUN(3);
        r[V1] += kChargeFloorBelow;
        RUN(2);
        GOTO_IF(signed_less(signed_half(r[V0]), r[V1]), 0x8013140C);
    NOT_TAKEN(0x80131380)
        r[V0] = LOAD32(r[S0] + kChargeParent);
        RUN(1);
        STORE8(r[V0] + kParentMessage, 1);
        STORE16(r[S0] + kObjYPixel, r[V1]);
        RUN(2);
        STORE16(kCameraShakeV, kChargeShake);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kChargeLandAnim, 0x801313A8);
    RESUME(0x801313A8)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxChargeLand, 0x801313B4);
    RESUME(0x801313B4)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        GOTO(0x8013140C);
    LABEL(0x801313C4)
        CALL_AT(kObjAnimStep, 0x801313CC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8013140C);
    NOT_TAKEN(0x801313D8)
        RUN(1);
        STORE8(r[S0] + kChargeIndex, kChargeRest);
        RUN(1);
        THROWN_CALL(kObjAnimSet, kChargeRestAnim, 0x801313EC);
    RESUME(0x801313EC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
        RUN(5);
    LABEL(0x8013140C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Phase 1: the rest countdown with animation 3's first frame held, then animation 5 with its
// tick sound at each entry that carries a parameter byte; at its end mark the burst: the
// burst message and a shake, five debris pieces (subtypes 2-6 on the charge's position, as
// far as the pool holds them), effect group 52, the burst sound, and the charge freed.
// 32-byte frame, s0 the charge, s1 the piece count.
GAME_ROUTINE(kChargeFusePhase, 77, not_taken(0x80131440), not_taken(0x80131458), 0x80131464, label(0x80131474),
             0x8013147C, not_taken(0x80131488), 0x80131494, label(0x80131498), not_taken(0x801314A4),
             label(0x801314C0), 0x801314C8, not_taken(0x801314D0), label(0x801314F8), not_taken(0x80131508),
             0x80131528, 0x80131534, 0x8013153C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x80131474);
    NOT_TAKEN(0x80131440)
        r[V0] = LOAD8U(r[S0] + kChargeIndex);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kChargeIndex, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8013153C);
    NOT_TAKEN(0x80131458)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kChargeTickAnim, 0x80131464);
    RESUME(0x80131464)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        GOTO(0x8013153C);
    LABEL(0x80131474)
        CALL_AT(kObjAnimStep, 0x8013147C)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80131498);
    NOT_TAKEN(0x80131488)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxChargeTick, 0x80131494);
    RESUME(0x80131494)
        STORE8(r[S0] + kObjFrameParam, 0);
    LABEL(0x80131498)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8013153C);
    NOT_TAKEN(0x801314A4)
        r[V0] = LOAD32(r[S0] + kChargeParent);
        RUN(1);
        STORE8(r[V0] + kParentMessage, 2);
        RUN(2);
        STORE16(kCameraShakeV, kChargeShake);
        RUN(1);
        r[S1] = 0;
    LABEL(0x801314C0)
        CALL_AT(kObjAllocFx, 0x801314C8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801314F8);
    NOT_TAKEN(0x801314D0)
        RUN(1);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kChargeKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, r[S1] + kChargeFirstPiece);
        r[V1] = LOAD32(r[S0] + kObjX);
        STORE32(r[V0] + kObjX, r[V1]);
        r[V1] = LOAD32(r[S0] + kObjY);
        STORE32(r[V0] + kObjY, r[V1]);
    LABEL(0x801314F8)
        RUN(1);
        r[S1] += 1;
        RUN(3);
        GOTO_IF(r[S1] < kChargePieces, 0x801314C0);
    NOT_TAKEN(0x80131508)
        RUN(6);
        THROWN_CALL(kFxSpawnGroup, kChargeGroup, 0x80131528);
    RESUME(0x80131528)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxChargeBurst, 0x80131534);
    RESUME(0x80131534)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8013153C)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// ---- State 3: a debris piece ----

// The move under gravity, with the record taken into s0 in the call's delay slot, which is
// the word the next entry starts at.
GAME_ROUTINE(kChargeDebris, 5)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjMoveGravity, kChargeDebrisRest);
    ROUTINE_END
}

GAME_ROUTINE(kChargeDebrisSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S0] = r[A0];
        FALL_THROUGH(kChargeDebrisRest);
    ROUTINE_END
}

// Falling and not yet bounced: a solid tile under the probe point sends it up at half its
// speed (the shift rounds toward minus infinity before the negation). Drawn every frame, or
// on odd frames with the blink bit; freed out of the widened camera window.
GAME_ROUTINE(kChargeDebrisRest, 53, not_taken(0x80131574), not_taken(0x80131580), 0x801315C4, not_taken(0x801315CC),
             label(0x801315E4), not_taken(0x801315F4), label(0x80131608), 0x80131610, 0x80131618,
             not_taken(0x80131620), 0x80131628)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801315E4);
    NOT_TAKEN(0x80131574)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x801315E4);
    NOT_TAKEN(0x80131580)
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        r[V0] = LOAD8S(r[S0] + kChargeOffsetX);
        r[A1] = LOAD16U(r[S0] + kObjYPixel);
        r[V1] = LOAD8S(r[S0] + kChargeOffsetY);
        RUN(11);
        r[A0] = signed_half(r[A0] + r[V0]);
        r[A1] = signed_half(r[A1] + r[V1]);
        CALL_AT(kMapTileAttr, 0x801315C4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801315E4);
    NOT_TAKEN(0x801315CC)
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        r[V0] = 0u - static_cast<u32>(static_cast<i32>(r[V0]) >> 1);
        STORE32(r[S0] + kObjVy, r[V0]);
    LABEL(0x801315E4)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[A0] = r[S0];
        GOTO_IF((r[V0] & kChargeBlink) == 0, 0x80131608);
    NOT_TAKEN(0x801315F4)
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(3);
        GOTO_IF((r[V0] & 1) == 0, 0x80131610);
    LABEL(0x80131608)
        CALL_AT(kObjVisibleUpdate, 0x80131610)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x80131618)
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x80131628);
    NOT_TAKEN(0x80131620)
        CALL_AT(kObjFree, 0x80131628)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- State 4: the rider ----

// The step, then gone without a player or at the end mark; otherwise 16 pixels below the
// player with the player's flip byte, and drawn.
GAME_ROUTINE(kChargeRider, 36, 0x80131654, not_taken(0x80131664), not_taken(0x80131670), 0x801316A8,
             label(0x801316B0), 0x801316B8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        CALL_AT(kObjAnimStep, 0x80131654)
        RUN(1);
        r[V0] = LOAD8U(kPlayerRecord + kObjInUse);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] == 0, 0x801316B0);
    NOT_TAKEN(0x80131664)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(signed_less(r[V0], 0), 0x801316B0);
    NOT_TAKEN(0x80131670)
        RUN(1);
        r[V0] = LOAD16U(kPlayerRecord + kObjXPixel);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(kPlayerRecord + kObjYPixel);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + kRiderBelow);
        r[V0] = LOAD8U(kPlayerRecord + kObjFlip);
        STORE8(r[S0] + kObjFlip, r[V0]);
        RUN(4);
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x801316A8)
        RUN(2);
        GOTO(0x801316B8);
    LABEL(0x801316B0)
        CALL_AT(kObjFree, 0x801316B8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
