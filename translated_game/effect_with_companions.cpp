// The effect with companions (effect kind 12) of bank 37: its parameter packs the draw layer
// (high nibble) and the animation (low nibble); with bit 0x04 set it takes two later records of
// the effect pool as companions at its own position in its first update, and frees itself
// when not even the first can be had. Every record plays its animation and goes, with its
// spawn link cleared, in the first update that finds it off screen.
#include "runtime/kit/translated_kit.h"
#include "translated_game/effect_kind_steps.h"
#include "translated_game/guest_frames.h"
#include "translated_game/linked_effect_addresses.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// fx_trio_update: the start while the state is 0 (a record it freed returns at once; a record
// already running arrives at the in-use test with its non-zero state in v0), then the step,
// the drawing window and the screen test.
GAME_ROUTINE(kFxTrioUpdate, 16, not_taken(0x8012BF60), 0x8012BF68, 0x8012BF70, not_taken(0x8012BF78), 0x8012BF80)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8012BF70);
    NOT_TAKEN(0x8012BF60)
        CALL_AT(kFxTrioStart, 0x8012BF68)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(1);
    RESUME(0x8012BF70)
        RUN(2);
        r[A0] = r[S0];
        JUMP_IF(r[V0] == 0, kFxTrioUpdateExit);
    NOT_TAKEN(0x8012BF78)
        CALL_AT(kObjAnimStep, 0x8012BF80)
        RUN(2);
        r[A0] = r[S0];
        FALL_THROUGH(kFxTrioUpdateShow);
    ROUTINE_END
}

GAME_ROUTINE(kFxTrioUpdateShow, 8, 0x8012BF90, 0x8012BF98, 0x8012BFA0)
{
    ROUTINE_BEGIN
        SHOWN_OR_RELEASED(0x8012BF90, 0x8012BF98, 0x8012BFA0, kFxTrioUpdateExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxTrioUpdateExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_trio_start: bank 37 and its slot and palette byte, the state up by one, no flips, the
// layer p >> 4 and animation p & 0x0F; with bit 0x04 the two companions, the first with the
// same layer and animation 8 + (p & 1), the second, searched from the first, with animation
// p & 3, neither asking for more.
GAME_ROUTINE(kFxTrioStart, 3)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        FALL_THROUGH(kFxTrioStartFields);
    ROUTINE_END
}

GAME_ROUTINE(kFxTrioStartFields, 16)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S0] = r[A0];
        STORE8(r[S0] + kObjAnimBank, kTrioBank);
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0] + 1);
        r[V0] = LOAD16U(kTrioSlot);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        r[V0] = LOAD8U(kTrioPalette);
        RUN(2);
        r[A1] = r[V1] & 0x0F;
        r[V1] >>= 4;
        FALL_THROUGH(kFxTrioStartAnim);
    ROUTINE_END
}

GAME_ROUTINE(kFxTrioStartAnim, 16, 0x8012C018, 0x8012C02C, 0x8012C034, 0x8012C040)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjDrawLayer, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        STORE8(r[S0] + kObjPalette, r[V0]);  // in the call's delay slot
        CALL(kObjAnimSet, 0x8012C018);
    RESUME(0x8012C018)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[A0] = r[S0];
        JUMP_IF((r[V0] & kTrioCompanions) == 0, kFxTrioStartExit);
    RESUME(0x8012C02C)
        CALL_AT(kFxCloneAfter, 0x8012C034)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        JUMP_IF(r[V0] == 0, kFxTrioStartFree);
    RESUME(0x8012C040)
        RUN(2);
        r[V1] = ((r[V1] & 0xF1) + 8) & 0xFF;
        FALL_THROUGH(kFxTrioStartSecond);
    ROUTINE_END
}

GAME_ROUTINE(kFxTrioStartSecond, 12, 0x8012C058, 0x8012C064)
{
    ROUTINE_BEGIN
        STORE8(r[V0] + kObjParam, r[V1]);
        RUN(3);
        r[A0] = r[V0];
        CALL(kFxCloneAfter, 0x8012C058);
    RESUME(0x8012C058)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        JUMP_IF(r[V0] == 0, kFxTrioStartExit);
    RESUME(0x8012C064)
        RUN(4);
        STORE8(r[V0] + kObjParam, r[V1] & 0xF3);  // in the jump's delay slot
        JUMP(kFxTrioStartExit);
    ROUTINE_END
}

// No first companion: the record removes itself.
GAME_ROUTINE(kFxTrioStartFree, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, kFxTrioStartExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxTrioStartExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_clone_after (a leaf): the first free record from a0 up to the pool's end, taken as a
// kind-12 record at a0's position; 0 when there is none.
GAME_ROUTINE(kFxCloneAfter, 29, 0x8012C0AC, 0x8012C0B8, 0x8012C0C8, 0x8012C0EC, 0x8012C0FC, 0x8012C100)
{
    ROUTINE_BEGIN
        RUN(6);
        r[V1] = kPoolFx.end();
        r[V0] = r[A0];
        GOTO_IF(r[A0] >= r[V1], 0x8012C100);
    RESUME(0x8012C0AC)
        r[T0] = LOAD8U(r[V0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[T0] != 0, 0x8012C0EC);
    RESUME(0x8012C0B8)
        RUN(1);
        r[T0] = 1;
        STORE8(r[V0] + kObjInUse, r[T0]);
        RUN(1);
        r[T0] = kKindTrio;
        STORE8(r[V0] + kObjKind, r[T0]);
    RESUME(0x8012C0C8)
        r[A1] = LOAD32(r[A0] + kObjX);
        RUN(1);
        STORE32(r[V0] + kObjX, r[A1]);
        r[A1] = LOAD32(r[A0] + kObjY);
        RUN(1);
        STORE32(r[V0] + kObjY, r[A1]);
        RUN(3);
        RETURN();
    RESUME(0x8012C0EC)
        RUN(4);
        r[V0] += kPoolFx.record_bytes;
        GOTO_IF(r[V0] < r[V1], 0x8012C0AC);
    RESUME(0x8012C0FC)
        RUN(1);
    RESUME(0x8012C100)
        RUN(2);
        r[V0] = 0;
        RETURN();
    ROUTINE_END
}
