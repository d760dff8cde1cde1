// The attached effects of kind 16, bank 27. Variant 0 belongs to a parent record: each frame it
// takes the parent's point plus its offset (mirrored with the parent) and the parent's flip,
// goes as soon as the parent is free or holds another kind or +7, and its owner hides or
// removes it through a control byte whose address it was given. Variant 1 is placed at an
// offset from its parent and plays its animation once. Both are offered for drawing on the
// odd counts of the play frame counter only; with layer 0 in x-mode 1 both move with it.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/pickup_steps.h"
#include "translated_game/spark_effect_addresses.h"

using namespace kit;
using namespace game;

// fx_attached_update: the state's handler, the layer's shift, the drawing of the frame and the
// removal byte's free. The frame counter's bit stays in v0 for the two variants' tests.
GAME_ROUTINE(kFxAttachedUpdate, 73, 0x8012C5FC, 0x8012C610, 0x8012C640, 0x8012C658, 0x8012C660, 0x8012C678,
             0x8012C688, 0x8012C690, 0x8012C698, 0x8012C6A0, 0x8012C6A8, 0x8012C6B0, 0x8012C6B8, 0x8012C6C0,
             0x8012C6D0, 0x8012C6D8)
{
    ROUTINE_BEGIN
        CALL_STATE_ROUTINE(kAttachedStates, 0x8012C5FC);
    RESUME(0x8012C5FC)
        RUN(1);
        r[V0] = LOAD8U(kLayer0XMode);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x8012C640);
    RESUME(0x8012C610)
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[A0] = LOAD16U(kLayer0ShiftX);
        RUN(2);
        STORE16(r[S0] + kObjXPixel, r[V0] + r[A0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        r[A0] = LOAD16U(kLayer0ShiftY);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[A0]);
        RUN(2);
    RESUME(0x8012C640)
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] &= 1;
        GOTO_IF(r[V1] != 0, 0x8012C698);
    // Attached: drawn on an odd frame while the parent's byte +67 is 0 and +2 is not 1.
    RESUME(0x8012C658)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012C6C0);
    RESUME(0x8012C660)
        r[V0] = LOAD32(r[S0] + kObjAttachParent);
        RUN(1);
        r[V0] = LOAD8U(r[V0] + kObjHidesAttached);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012C6C0);
    RESUME(0x8012C678)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] == kAttachedHidden, 0x8012C6C0);
    RESUME(0x8012C688)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012C690)
        RUN(2);
        GOTO(0x8012C6C0);
    // Placed: on an odd frame drawn, and freed off screen.
    RESUME(0x8012C698)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012C6C0);
    RESUME(0x8012C6A0)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012C6A8)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012C6B0)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012C6C0);
    RESUME(0x8012C6B8)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012C6C0)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != kAttachedRemove, 0x8012C6D8);
    RESUME(0x8012C6D0)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012C6D8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_attached_start (state 0): bank 27's look on layer 3, the state the variant + 1, and the
// animation the variant; the palette's store in the call's delay slot, an entry of its own.
GAME_ROUTINE(kFxAttachedStart, 18)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjAnimBank, kBank27);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(2);
        STORE8(r[A0] + kObjState, r[V0] + 1);
        RUN(1);
        r[V0] = LOAD16U(kBank27Slot);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[A0] + kObjDrawLayer, kAttachedLayer);
        RUN(1);
        r[V1] = LOAD8U(kBank27Palette);
        r[A1] = LOAD8U(r[A0] + kObjParam);
        RUN(1);
        STORE8(r[A0] + kObjPalette, r[V1]);
        CALL(kObjAnimSet, kFxAttachedStartExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxAttachedStartSlot, 1)
{
    ROUTINE_BEGIN
        STORE8(r[A0] + kObjPalette, r[V1]);
        FALL_THROUGH(kFxAttachedStartExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxAttachedStartExit, 4)
{
    ROUTINE_BEGIN
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// fx_attached_follow (state 1): the parent check, with 2 for the removal byte loaded in the
// first branch's delay slot; the owner's control byte into +2; then the flip. The parent stays
// in v1 through the fragments.
GAME_ROUTINE(kFxAttachedFollow, 22, 0x8012C768, 0x8012C77C, 0x8012C78C, 0x8012C798)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjAttachParent);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        const u32 in_use = r[V0];
        r[V0] = kAttachedRemove;
        JUMP_IF(in_use == 0, kFxAttachedRemove);
    RESUME(0x8012C768)
        r[A0] = LOAD16U(r[V1] + kObjKind);
        r[A1] = LOAD16U(r[S0] + kObjAttachKindWord);
        RUN(3);
        JUMP_IF(r[A0] != r[A1], kFxAttachedRemove);
    RESUME(0x8012C77C)
        r[V0] = LOAD32(r[S0] + kObjAttachControl);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012C798);
    RESUME(0x8012C78C)
        r[V0] = LOAD8U(r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjSubState, r[V0]);
    RESUME(0x8012C798)
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        FALL_THROUGH(kFxAttachedPlace);
    ROUTINE_END
}

// The flip copied and the x offset, negated in 8 bits under a mirrored parent, then
// sign-extended and added to the parent's x.
GAME_ROUTINE(kFxAttachedPlace, 13, 0x8012C7B8, 0x8012C7BC)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjFlip, r[V0]);
        r[A0] = LOAD8U(r[S0] + kObjAttachDx);
        RUN(5);
        r[V0] &= kFlipX;
        GOTO_IF(r[V0] == 0, 0x8012C7BC);
    RESUME(0x8012C7B8)
        RUN(1);
        r[A0] = 0u - r[A0];
    RESUME(0x8012C7BC)
        RUN(2);
        r[A0] = static_cast<u32>(static_cast<i32>(static_cast<i8>(r[A0])));
        r[V0] = LOAD16U(r[V1] + kObjXPixel);
        RUN(2);
        r[V0] += r[A0];
        FALL_THROUGH(kFxAttachedPlaceY);
    ROUTINE_END
}

// The x stored, the y the parent's plus the signed offset; on to the step with the y's store
// in the jump's delay slot (an entry of its own).
GAME_ROUTINE(kFxAttachedPlaceY, 7)
{
    ROUTINE_BEGIN
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[A0] = LOAD8S(r[S0] + kObjAttachDy);
        r[V0] = LOAD16U(r[V1] + kObjYPixel);
        RUN(2);
        r[V0] += r[A0];
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0]);
        JUMP(kFxAttachedStep);
    ROUTINE_END
}

GAME_ROUTINE(kFxAttachedYSlot, 1)
{
    ROUTINE_BEGIN
        STORE16(r[S0] + kObjYPixel, r[V0]);
        FALL_THROUGH(kFxAttachedRemove);
    ROUTINE_END
}

// The removal byte from v0 (2 on the parent check's way).
GAME_ROUTINE(kFxAttachedRemove, 1)
{
    ROUTINE_BEGIN
        STORE8(r[S0] + kObjSubState, r[V0]);
        FALL_THROUGH(kFxAttachedStep);
    ROUTINE_END
}

GAME_ROUTINE(kFxAttachedStep, 6, 0x8012C7F8)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012C7F8)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// fx_attached_play_out (state 2): the step, and the removal byte 2 once the last frame's last
// tick is shown (the 2 loaded in the branch's delay slot).
GAME_ROUTINE(kFxAttachedPlayOut, 19, 0x8012C81C, 0x8012C82C, 0x8012C83C, 0x8012C840)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x8012C81C);
    RESUME(0x8012C81C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012C840);
    RESUME(0x8012C82C)
        r[V0] = LOAD8U(r[S0] + kObjFrameTimer);
        RUN(3);
        const u32 timer = r[V0];
        r[V0] = kAttachedRemove;
        GOTO_IF(timer != 1, 0x8012C840);
    RESUME(0x8012C83C)
        STORE8(r[S0] + kObjSubState, r[V0]);
    RESUME(0x8012C840)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_attach: a0 the parent, a1 the control byte's address, a2 and a3 the offsets (their low
// bytes). 40-byte frame, s0-s3 the arguments from +16; v0 the effect, or 0 from a full pool.
GAME_ROUTINE(kFxAttach, 12, 0x8012C880)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        RUN(2);
        r[S3] = r[A3];
        CALL(kObjAllocFx, 0x8012C880);
    RESUME(0x8012C880)
        RUN(1);
        r[V1] = 1;
        FALL_THROUGH(kFxAttachBody);
    ROUTINE_END
}

GAME_ROUTINE(kFxAttachBody, 26, 0x8012C88C, 0x8012C8C8, 0x8012C8CC)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012C8CC);
    RESUME(0x8012C88C)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjKind, kAttachedKind);
        STORE8(r[V0] + kObjParam, 0);
        STORE32(r[V0] + kObjAttachParent, r[S0]);
        STORE32(r[V0] + kObjAttachControl, r[S1]);
        r[A0] = LOAD8U(r[S0] + kObjKind);
        RUN(1);
        STORE8(r[V0] + kObjAttachKindWord, r[A0]);
        STORE8(r[V0] + kObjAttachDx, r[S2]);
        STORE8(r[V0] + kObjAttachDy, r[S3]);
        r[A0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
    RESUME(0x8012C8C8)
        STORE8(r[V0] + kObjAttachKindWord + 1, r[A0]);
    RESUME(0x8012C8CC)
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}

// fx_attached_spawn_at: a0 the parent, a1 the x offset (its low half, signed, mirrored with the
// parent), a2 the y offset (added whole). 32-byte frame, s0-s2 the arguments from +16; v0 the
// effect, or 0 from a full pool.
GAME_ROUTINE(kFxAttachedSpawnAt, 43, 0x8012C910, 0x8012C91C, 0x8012C924, 0x8012C948, 0x8012C954, 0x8012C95C,
             0x8012C97C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        RUN(2);
        r[S2] = r[A2];
        CALL(kObjAllocFx, 0x8012C910);
    RESUME(0x8012C910)
        RUN(3);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x8012C97C);
    RESUME(0x8012C91C)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kAttachedKind;
    RESUME(0x8012C924)
        STORE8(r[V0] + kObjKind, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjParam, 1);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        r[A1] = signed_half(r[S1]);
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        GOTO_IF((r[V1] & kFlipX) != 0, 0x8012C954);
    RESUME(0x8012C948)
        RUN(3);
        r[A0] += r[A1];
        GOTO(0x8012C95C);
    RESUME(0x8012C954)
        RUN(2);
        r[A0] -= r[A1];
    RESUME(0x8012C95C)
        STORE16(r[V0] + kObjXPixel, r[A0]);
        r[A1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[V0] + kObjYPixel, r[A1] + r[S2]);
        r[A1] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[V0] + kObjFlip, r[A1]);
        RUN(1);
    RESUME(0x8012C97C)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
