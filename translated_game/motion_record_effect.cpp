// The motion effect of effect kind 6: its first update copies the speed and acceleration of
// the motion record its parameter picks and gives it one of two built-in looks (or keeps the
// bank it came with); every update steps its animation, moves it, shifts it with layer 0 while
// it follows that layer, and frees it at its animation's end mark (or a frame word of 0) or
// out of the drawing window.
#include "runtime/kit/translated_kit.h"
#include "translated_game/linked_effect_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"

using namespace kit;
using namespace game;

// motion_fx_update. v1 carries the record number from the copy to the look's test.
GAME_ROUTINE(kMotionFxUpdate, 108, 0x8012B8BC, 0x8012B924, 0x8012B944, 0x8012B950, 0x8012B97C, 0x8012B99C,
             0x8012B9A4, 0x8012B9AC, 0x8012B9B4, 0x8012B9C4, 0x8012B9D8, 0x8012BA08, 0x8012BA18, 0x8012BA20,
             0x8012BA30, 0x8012BA38)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012B9A4);
    // The set-up: state 1, the motion record's four words.
    RESUME(0x8012B8BC)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjState, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(5);
        r[V1] = r[V0] & kMotionRecordMask;
        r[T0] = kMotionRecordTable + kMotionRecordBytes * r[V1];
        r[T1] = LOAD32(r[T0]);
        STORE32(r[S0] + kObjVx, r[T1]);
        r[T1] = LOAD32(r[T0] + 4);
        STORE32(r[S0] + kObjVy, r[T1]);
        r[T1] = LOAD32(r[T0] + 8);
        STORE32(r[S0] + kObjAx, r[T1]);
        r[T1] = LOAD32(r[T0] + 12);
        STORE32(r[S0] + kObjAy, r[T1]);
        RUN(10);
        GOTO_IF((r[V0] & kMotionKeepLook) == 0, 0x8012B944);
    // Bit 7: the bank it came with, its slot, and the animation in +56.
    RESUME(0x8012B924)
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(3);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V0]);
        r[A1] = LOAD8U(r[S0] + kMotionAnimByte);
        RUN(1);
        STORE16(r[S0] + kObjVramSlot, r[V0]);  // in the jump's delay slot
        GOTO(0x8012B99C);
    RESUME(0x8012B944)
        RUN(3);
        GOTO_IF(r[V1] != kMotionRecordBig, 0x8012B97C);
    // Record 4: bank 40, bank 2's palette byte plus one, animation 5.
    RESUME(0x8012B950)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kMotionBigBank);
        r[V0] = LOAD8U(kMotionBank2Palette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 1);
        r[V0] = LOAD16U(kMotionBank40Slot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(4);
        r[A1] = kMotionBigAnim;
        GOTO(0x8012B99C);
    // Any other record: bank 2 with its own palette byte, animation 14.
    RESUME(0x8012B97C)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kMotionSmallBank);
        r[V0] = LOAD8U(kMotionBank2Palette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        r[V0] = LOAD16U(kMotionBank2Slot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
        r[A1] = kMotionSmallAnim;
    RESUME(0x8012B99C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012B9A4);
    // Every update: the step and the move.
    RESUME(0x8012B9A4)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012B9AC)
        r[A0] = r[S0];
        CALL_AT(kObjMoveAccel, 0x8012B9B4)
        r[V0] = LOAD8U(r[S0] + kMotionFollowLayer);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012BA08);
    RESUME(0x8012B9C4)
        r[V0] = LOAD8U(kLayerRecord0 + kLayerMode);
        RUN(4);
        GOTO_IF(r[V0] != kLayerFollowMode, 0x8012BA08);
    // Layer 0's shift on the whole-pixel halves (16-bit sums).
    RESUME(0x8012B9D8)
        RUN(2);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(kLayerRecord0 + kLayerVx);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + r[V1]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        r[V1] = LOAD16U(kLayerRecord0 + kLayerVy);
        RUN(3);
        STORE16(r[S0] + kObjYPixel, r[V0] + r[V1]);
    // A frame word of 0 or with the end mark frees it, before that frame is drawn.
    RESUME(0x8012BA08)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(0, r[V0]), 0x8012BA30);
    RESUME(0x8012BA18)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012BA20)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012BA38);
    RESUME(0x8012BA30)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012BA38)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
