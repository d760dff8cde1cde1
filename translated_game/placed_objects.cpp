// The placed objects of effect kind 26: everything about their look comes from their variant's
// entry (bank, animation, layer and flags, and the margin set of two windows around the
// camera). Each frame they run their state's routine, are drawn when inside the drawing window
// and go when outside the keeping window, freed so that their spawn entry may make them again
// when the variant asks for it. The two window tests beside them take separate horizontal and
// vertical margins.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/table_object_addresses.h"

using namespace kit;
using namespace game;

// placed_update: the state's routine, then the drawing window by the margin set's first two
// bytes and the keeping window by its last two. The variant entry (s1) and the margin set (s2)
// are kept across the calls.
GAME_ROUTINE(kPlacedUpdate, 60, 0x8012D030, 0x8012D070, 0x8012D090, 0x8012D09C, 0x8012D0B0, 0x8012D0B8,
             0x8012D0C0, 0x8012D0C8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(4);
        r[V0] = kPlacedStates + 4 * r[V0];
        r[V0] = LOAD32(r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012D030);
    RESUME(0x8012D030)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[S1] = kPlacedVariants + 4 * r[V0];
        r[V0] = LOAD8U(r[S1] + 3);
        RUN(4);
        r[S2] = kPlacedMargins + 4 * r[V0];
        r[A1] = LOAD8U(r[S2] + 0);
        r[A2] = LOAD8U(r[S2] + 1);
        RUN(4);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdateXy, 0x8012D070);
    RESUME(0x8012D070)
        r[A1] = LOAD8U(r[S2] + 2);
        r[A2] = LOAD8U(r[S2] + 3);
        RUN(6);
        r[A0] = r[S0];
        CALL(kObjInViewXy, 0x8012D090);
    RESUME(0x8012D090)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x8012D0C8);
    RESUME(0x8012D09C)
        r[V0] = LOAD8U(r[S1] + 2);
        RUN(4);
        GOTO_IF((r[V0] & kPlacedSpawnAgain) == 0, 0x8012D0C0);
    RESUME(0x8012D0B0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x8012D0B8);
    RESUME(0x8012D0B8)
        RUN(2);
        GOTO(0x8012D0C8);
    RESUME(0x8012D0C0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012D0C8);
    RESUME(0x8012D0C8)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// placed_start: the look from the variant entry, speeds and flip cleared, the animation, and
// state 1 stored last.
GAME_ROUTINE(kPlacedStart, 43, 0x8012D174)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = kPlacedVariants + 4 * r[V0];
        r[V0] = LOAD8U(r[V1] + 0);
        STORE8(r[S0] + kObjAnimBank, r[V0]);
        RUN(3);
        r[A1] = LOAD16U(kBankVramSlotTable + 2 * r[V0]);
        STORE16(r[S0] + kObjVramSlot, r[A1]);
        RUN(2);
        r[A2] = LOAD8U(kBankPaletteTable + r[V0]);
        STORE8(r[S0] + kObjFlip, 0);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kObjPalette, r[A2]);
        r[V0] = LOAD8U(r[V1] + 2);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, r[V0] & kPlacedLayerMask);
        r[A1] = LOAD8U(r[V1] + 1);
        RUN(8);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012D174);
    RESUME(0x8012D174)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// placed_animate: a step only for a variant whose flags byte has bit 7.
GAME_ROUTINE(kPlacedAnimate, 18, 0x8012D1C0, 0x8012D1C8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(3);
        r[V0] = LOAD8U(kPlacedVariantFlags + 4 * r[V0]);
        RUN(5);
        GOTO_IF((r[V0] & kPlacedAnimated) == 0, 0x8012D1C8);
    RESUME(0x8012D1C0)
        CALL_AT(kObjAnimStep, 0x8012D1C8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// obj_visible_update_xy: the drawing window, its bounds strict. Its left and top edges are
// the camera less the margins kept to 16 bits; it is 320 plus twice the horizontal margin
// wide and, since the vertical margin is added only once, 320 plus that margin high.
GAME_ROUTINE(kObjVisibleUpdateXy, 39, 0x8012D20C, 0x8012D224, 0x8012D248, 0x8012D25C, 0x8012D264)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        STORE8(r[A0] + kObjVisible, 0);
        RUN(2);
        r[A1] &= 0xFF;
        r[A2] &= 0xFF;
        r[V1] = LOAD16U(kCameraX);
        RUN(3);
        r[V1] = signed_half(r[V1] - r[A1]);
        r[T0] = LOAD16S(r[A0] + kObjXPixel);
        RUN(3);
        GOTO_IF(!signed_less(r[V1], r[T0]), 0x8012D264);
    RESUME(0x8012D20C)
        RUN(6);
        GOTO_IF(!signed_less(r[T0], r[V1] + 2 * r[A1] + kViewWidth), 0x8012D264);
    RESUME(0x8012D224)
        r[V1] = LOAD16U(kCameraY);
        RUN(3);
        r[V1] = signed_half(r[V1] - r[A2]);
        r[T0] = LOAD16S(r[A0] + kObjYPixel);
        RUN(4);
        GOTO_IF(!signed_less(r[V1], r[T0]), 0x8012D264);
    RESUME(0x8012D248)
        RUN(5);
        r[V0] = 1;
        GOTO_IF(!signed_less(r[T0], r[V1] + r[A2] + kViewWidth), 0x8012D264);
    RESUME(0x8012D25C)
        RUN(1);
        STORE8(r[A0] + kObjVisible, r[V0]);
        CALL(kObjDrawQueue, 0x8012D264);
    RESUME(0x8012D264)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// obj_in_view_xy: a leaf; 1 inside the 320 x 240 view widened by the margins on every side,
// bounds strict, tested left, right, top, bottom.
GAME_ROUTINE(kObjInViewXy, 25, 0x8012D294, 0x8012D2A8, 0x8012D2C4, 0x8012D2D0)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16S(kCameraX);
        r[T0] = LOAD16S(r[A0] + kObjXPixel);
        RUN(6);
        r[A1] &= 0xFF;
        r[A2] &= 0xFF;
        r[V0] = signed_less(r[V1] - r[A1], r[T0]) ? 1 : 0;
        GOTO_IF(r[V0] == 0, 0x8012D2D0);
    RESUME(0x8012D294)
        RUN(4);
        r[V0] = signed_less(r[T0], r[V1] + kViewWidth + r[A1]) ? 1 : 0;
        r[V1] = LOAD16S(kCameraY);  // in the branch's delay slot
        GOTO_IF(r[V0] == 0, 0x8012D2D0);
    RESUME(0x8012D2A8)
        r[T0] = LOAD16S(r[A0] + kObjYPixel);
        RUN(6);
        r[V0] = signed_less(r[V1] - r[A2], r[T0]) ? 1 : 0;
        GOTO_IF(r[V0] == 0, 0x8012D2D0);
    RESUME(0x8012D2C4)
        RUN(3);
        r[V0] = signed_less(r[T0], r[V1] + kViewHeight + r[A2]) ? 1 : 0;
    RESUME(0x8012D2D0)
        RUN(2);
        RETURN();
    ROUTINE_END
}
