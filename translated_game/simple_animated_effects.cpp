// Two effect kinds that show one animation and go: bank 6's effect (kind 7), whose parameter
// is its animation number and whose parameter 2 moves, drops its accelerations on the way and
// ends at the stage's y-line; and the table-driven effect (kind 10), whose bank, animation and
// palette addend three game tables give by its parameter. Both set themselves up on their
// first frame; the first ends at its script's end mark or out of view, the second at a frame
// word of 0 or below or when not visible.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spark_effect_addresses.h"

using namespace kit;
using namespace game;

// fx_bank6_anim: the set-up (state 0) and, later, the move of parameter 2 with its two drops,
// the step and the screen test; the y-line test of the moving one here, the end mark's in the
// next routine. Every way ends at the visibility call of kFxBank6Show.
GAME_ROUTINE(kFxBank6Anim, 62, 0x8012BA6C, 0x8012BAA8, 0x8012BAB0, 0x8012BAC0, 0x8012BAC8, 0x8012BADC, 0x8012BAE0,
             0x8012BAF0, 0x8012BAF4, 0x8012BAFC, 0x8012BB04, 0x8012BB0C, 0x8012BB1C, 0x8012BB38, 0x8012BB40)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012BAB0);
    RESUME(0x8012BA6C)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank6);
        RUN(1);
        r[V0] = LOAD16U(kBank6Slot);
        STORE8(r[S0] + kObjFlip, 0);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(1);
        r[V1] = LOAD8U(kBankPaletteTable + r[V0]);
        STORE8(r[S0] + kObjPalette, r[V1]);
        r[A1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012BAA8);
    RESUME(0x8012BAA8)
        RUN(2);
        JUMP(kFxBank6Show);
    RESUME(0x8012BAB0)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != kBank6Moving, 0x8012BAF4);
    RESUME(0x8012BAC0)
        r[A0] = r[S0];
        CALL_AT(kObjMoveAccel, 0x8012BAC8)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(4);
        GOTO_IF(!signed_less(kBank6RiseLimit, r[V0]), 0x8012BAE0);
    RESUME(0x8012BADC)
        STORE32(r[S0] + kObjAy, 0);
    RESUME(0x8012BAE0)
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012BAF4);
    RESUME(0x8012BAF0)
        STORE32(r[S0] + kObjAx, 0);
    RESUME(0x8012BAF4)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012BAFC)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012BB04)
        // Off screen: the free, on to the visibility call.
        RUN(2);
        JUMP_IF(r[V0] == 0, kFxBank6Free);
    RESUME(0x8012BB0C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        JUMP_IF(r[V0] != kBank6Moving, kFxBank6EndTest);
    RESUME(0x8012BB1C)
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        RUN(1);
        r[V1] = LOAD16S(kSurfaceLineY);
        RUN(4);
        r[V1] += kBank6LineMargin;
        JUMP_IF(!signed_less(r[V0], r[V1]), kFxBank6Show);
    RESUME(0x8012BB38)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012BB40)
        // On to the visibility call, the end mark's load in the jump's delay slot.
        RUN(1);
        DELAY_IN_NEXT(r[V0] = LOAD16S(r[S0] + kObjFrame));
        JUMP(kFxBank6Show);
    ROUTINE_END
}

// The end mark: a frame word below 0 frees the record.
GAME_ROUTINE(kFxBank6EndTest, 3)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        JUMP_IF(!signed_less(r[V0], 0), kFxBank6Show);
        FALL_THROUGH(kFxBank6Free);
    ROUTINE_END
}

GAME_ROUTINE(kFxBank6Free, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kFxBank6Show);
    ROUTINE_END
}

// The visibility call every frame, a freed record's too, and the return.
GAME_ROUTINE(kFxBank6Show, 7, 0x8012BB60)
{
    ROUTINE_BEGIN
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012BB60)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_table_anim: the set-up from the three tables with one visibility call; later frames the
// step, the end at a frame word of 0 or below, then the visibility call and the free when it
// left the record invisible.
GAME_ROUTINE(kFxTableAnim, 63, 0x8012BE6C, 0x8012BEEC, 0x8012BEF4, 0x8012BEFC, 0x8012BF04, 0x8012BF14, 0x8012BF1C,
             0x8012BF2C, 0x8012BF34)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012BEFC);
    RESUME(0x8012BE6C)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V0] = LOAD8U(kTableAnimBanks + r[V1]);
        STORE8(r[S0] + kObjAnimBank, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(3);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V0]);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kTableAnimLayer);
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(2);
        r[V0] = LOAD8U(kBankPaletteTable + r[V0]);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V1] = LOAD8U(kTableAnimPalettes + r[V1]);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A1] = LOAD8U(kTableAnimNumbers + r[V1]);
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012BEEC);
    RESUME(0x8012BEEC)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012BEF4)
        RUN(2);
        GOTO(0x8012BF34);
    RESUME(0x8012BEFC)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012BF04)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(static_cast<i32>(r[V0]) <= 0, 0x8012BF2C);
    RESUME(0x8012BF14)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012BF1C)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012BF34);
    RESUME(0x8012BF2C)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012BF34)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
