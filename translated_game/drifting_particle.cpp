// The drifting particle (effect kind 18) of bank 43. Its first frame draws a sideways speed
// under a pixel a frame, a side bit that with its parameter byte picks the speed's sign and
// gives its flip, and a starting frame among animation 4's first four; every frame the
// parameter byte of its current animation frame makes it fall (gravity, its speed held near
// 1.7 pixels a frame) or glide (braked, then a very slow rise). It counts its own frames and
// on the odd ones offers itself for drawing and goes when off screen.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_idioms.h"
#include "translated_game/spark_effect_addresses.h"

using namespace kit;
using namespace game;

// fx_drift_update. 32-byte frame, s0 the record, s1 the drawn speed from +16, ra at +24.
GAME_ROUTINE(kFxDriftUpdate, 93, 0x8012C9BC, 0x8012C9EC, 0x8012C9F8, 0x8012CA08, 0x8012CA10, 0x8012CA14, 0x8012CA38,
             0x8012CA48, 0x8012CA50, 0x8012CA58, 0x8012CA68, 0x8012CA80, 0x8012CA90, 0x8012CAA4, 0x8012CAA8,
             0x8012CAB0, 0x8012CAC4, 0x8012CACC, 0x8012CAD4, 0x8012CADC, 0x8012CAE4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012CA50);
    RESUME(0x8012C9BC)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank43);
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0] + 1);
        RUN(1);
        r[V0] = LOAD16U(kBank43Slot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kBank43Palette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        CALL(kRngNext, 0x8012C9EC);
    // The speed kept in s1 in the second draw's delay slot.
    RESUME(0x8012C9EC)
        RUN(3);
        r[S1] = (r[V0] & 0xFF) << 8;
        CALL(kRngNext, 0x8012C9F8);
    // The side bit against +7; the frame count cleared in the branch's delay slot, either way.
    RESUME(0x8012C9F8)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V0] &= 1;
        STORE8(r[S0] + kObjDriftFrames, 0);
        GOTO_IF(r[V0] != r[V1], 0x8012CA10);
    RESUME(0x8012CA08)
        RUN(2);
        r[V1] = 0u - r[S1];
        GOTO(0x8012CA14);
    RESUME(0x8012CA10)
        RUN(1);
        r[V1] = r[S1];
    // vx, the start speeds and the flip, the last in the third draw's delay slot.
    RESUME(0x8012CA14)
        STORE32(r[S0] + kObjVx, r[V1]);
        RUN(2);
        STORE32(r[S0] + kObjVy, kDriftStartVy);
        RUN(1);
        STORE32(r[S0] + kObjAy, kDriftFallAy);
        RUN(2);
        STORE8(r[S0] + kObjFlip, r[V0] << 6);
        CALL(kRngNext, 0x8012CA38);
    RESUME(0x8012CA38)
        RUN(4);
        r[A2] = r[V0] & 3;
        r[A1] = kDriftAnim;
        r[A0] = r[S0];
        CALL(kObjAnimSetAt, 0x8012CA48);
    RESUME(0x8012CA48)
        RUN(1);
        STORE8(r[S0] + kObjFrameTimer, 1);
    RESUME(0x8012CA50)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012CA58)
        // The frame's parameter byte: 0 glides. The glide's ay is loaded in the delay slot.
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        r[V1] = kDriftGlideAy;
        GOTO_IF(r[V0] == 0, 0x8012CA90);
    // Falling: the gravity back, and vy at or below the hold limit held there.
    RESUME(0x8012CA68)
        RUN(1);
        STORE32(r[S0] + kObjAy, kDriftFallAy);
        r[V1] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        r[V0] = signed_less(r[V1], kDriftFallHold + 1) ? 1 : 0;
    RESUME(0x8012CA80)
        RUN(4);
        r[V1] = kDriftFallHeld;
        GOTO_EITHER(r[V0] == 0, 0x8012CAA8, 0x8012CAA4);
    // Gliding: the rise's ay, and vy from -0xE00 up set to 0 (the 0 in the branch's delay slot).
    RESUME(0x8012CA90)
        STORE32(r[S0] + kObjAy, r[V1]);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        r[V1] = 0;
        GOTO_IF(signed_less(r[V0], kDriftGlideAy), 0x8012CAA8);
    RESUME(0x8012CAA4)
        STORE32(r[S0] + kObjVy, r[V1]);
    RESUME(0x8012CAA8)
        r[A0] = r[S0];
        CALL_AT(kObjMoveGravity, 0x8012CAB0)
        // Drawn and tested on the odd counts of its own frames.
        r[V0] = LOAD8U(r[S0] + kObjDriftFrames);
        RUN(4);
        r[A0] = r[S0];
        GOTO_IF((r[V0] & 1) == 0, 0x8012CAE4);
    RESUME(0x8012CAC4)
        CALL_AT(kObjVisibleUpdate, 0x8012CACC)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012CAD4)
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x8012CAE4);
    RESUME(0x8012CADC)
        CALL_AT(kObjFree, 0x8012CAE4)
        r[V0] = LOAD8U(r[S0] + kObjDriftFrames);
        RUN(2);
        STORE8(r[S0] + kObjDriftFrames, r[V0] + 1);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
