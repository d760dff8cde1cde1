// Effect kind 61, all of bank 160, in three roles picked by +7: an overlay that follows a
// kind-86 parent exactly and obeys its command byte (show, hide, free); a sprite fixed 160
// right of the camera's x limit and 144 below its y limit that plays its animation, pauses
// hidden a random 1, 17, 33 or 49 frames after each pass and goes when tile layer 1 is
// switched off; and a blinking piece that falls with gravity up to 3 pixels a frame, lands on
// a line drawn from a table below the camera's y limit and goes at its landing animation's end.
#include "runtime/kit/translated_kit.h"
#include "translated_game/charge_and_ring_addresses.h"
#include "translated_game/effect_kind_steps.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kOverlayUpdate, 15, 0x801316F8)
{
    DISPATCH_BY(kObjState, kOverlayStates, 0x801316F8)
}

// State 0: bank 160's look, the subtype's layer, table byte and animation, the overlay shown,
// and the first state last.
GAME_ROUTINE(kOverlaySetUp, 37, 0x80131764)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        FX_SET_UP_FROM_ENTRY(kOverlayBank, kOverlayBankSlot, kOverlayBankPalette, kOverlaySetUps, 0xFF,
                             kOverlayTableByte, 0x80131764)
        STORE8(r[S0] + kOverlayHidden, 0);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = kOverlaySetUps + 4 * r[V0];
        r[V0] = LOAD8U(r[V1] + 2);
        STORE8(r[S0] + kObjState, r[V0]);
        RUN(2);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: gone with its kind-86 parent; otherwise the parent's whole position, flip byte and
// palette, the step, and the parent's command: 0-128 shows, 129 hides (both taken), 130 frees
// the overlay and is left for any other overlay of the parent, 131-254 are taken unheeded.
GAME_ROUTINE(kOverlayFollow, 72, not_taken(0x801317BC), not_taken(0x801317CC), 0x80131820, not_taken(0x80131834),
             not_taken(0x80131840), not_taken(0x8013184C), not_taken(0x80131858), label(0x80131868),
             label(0x80131874), label(0x8013187C), label(0x80131884), not_taken(0x80131890), 0x80131898,
             label(0x801318A0), 0x801318A8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kOverlayParent);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801318A0);
    NOT_TAKEN(0x801317BC)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != kOverlayParentKind, 0x801318A0);
    NOT_TAKEN(0x801317CC)
        r[V0] = LOAD32(r[V1] + kObjX);
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(r[V1] + kObjY);
        STORE32(r[S0] + kObjY, r[V0]);
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        STORE8(r[S0] + kObjFlip, r[V0]);
        r[V0] = LOAD8U(r[V1] + kObjPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(11);
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80131820)
        r[V1] = LOAD32(r[S0] + kOverlayParent);
        r[V0] = LOAD8U(r[V1] + kParentCommand);
        RUN(3);
        GOTO_IF(r[V0] == kCommandNone, 0x80131884);
    NOT_TAKEN(0x80131834)
        RUN(3);
        GOTO_IF(r[V0] < kCommandHide, 0x80131868);
    NOT_TAKEN(0x80131840)
        RUN(3);
        GOTO_IF(r[V0] == kCommandHide, 0x80131874);
    NOT_TAKEN(0x8013184C)
        RUN(3);
        GOTO_IF(r[V0] == kCommandFree, 0x801318A0);
    NOT_TAKEN(0x80131858)
        RUN(1);
        STORE8(r[V1] + kParentCommand, kCommandNone);
        RUN(2);
        GOTO(0x80131884);
    LABEL(0x80131868)
        STORE8(r[S0] + kOverlayHidden, 0);
        RUN(2);
        GOTO(0x8013187C);
    LABEL(0x80131874)
        RUN(1);
        STORE8(r[S0] + kOverlayHidden, 1);
    LABEL(0x8013187C)
        RUN(1);
        STORE8(r[V1] + kParentCommand, kCommandNone);
    LABEL(0x80131884)
        r[V0] = LOAD8U(r[S0] + kOverlayHidden);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x801318A8);
    NOT_TAKEN(0x80131890)
        CALL_AT(kObjVisibleUpdate, 0x80131898)
        RUN(2);
        GOTO(0x801318A8);
    LABEL(0x801318A0)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x801318A8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: placed and sounded on its first frame, which goes on at once; showing, the step,
// and on the last tick of the end-marked entry a random pause; paused, the countdown, whose
// end steps the animation into its next pass with the sound. Gone when layer 1 is off;
// drawn while showing.
GAME_ROUTINE(kScreenSprite, 83, not_taken(0x801318D8), 0x80131938, not_taken(0x80131944), 0x8013194C,
             not_taken(0x80131958), not_taken(0x80131968), 0x80131970, label(0x80131990), not_taken(0x801319A8),
             0x801319B0, 0x801319BC, label(0x801319C0), not_taken(0x801319D0), not_taken(0x801319DC), 0x801319E4,
             label(0x801319EC), 0x801319F4)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80131938);
    NOT_TAKEN(0x801318D8)
        RUN(1);
        r[V0] = LOAD8U(kOverlayBankPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 1);
        RUN(1);
        r[V0] = LOAD16U(kCameraXLimit);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[V0] + kScreenSpriteRight);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
        r[V0] = LOAD16U(kCameraYLimit);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[V0] + kScreenSpriteBelow);
        RUN(7);
        THROWN_CALL(kSfxPlayPanned, kSfxScreenSprite, 0x80131938);
    RESUME(0x80131938)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x80131990);
    NOT_TAKEN(0x80131944)
        CALL_AT(kObjAnimStep, 0x8013194C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x801319C0);
    NOT_TAKEN(0x80131958)
        r[V0] = LOAD8U(r[S0] + kObjFrameTimer);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x801319C0);
    NOT_TAKEN(0x80131968)
        CALL_AT(kRngNext, 0x80131970)
        RUN(3);
        STORE8(r[S0] + kOverlayTableByte, (r[V0] & 3) * 16 + 1);
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        GOTO(0x801319C0);
    LABEL(0x80131990)
        r[V0] = LOAD8U(r[S0] + kOverlayTableByte);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kOverlayTableByte, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801319C0);
    NOT_TAKEN(0x801319A8)
        CALL_AT(kObjAnimStep, 0x801319B0)
        RUN(1);
        THROWN_CALL(kSfxPlayPanned, kSfxScreenSprite, 0x801319BC);
    RESUME(0x801319BC)
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x801319C0)
        RUN(1);
        r[V0] = LOAD8U(kLayerRecord1 + kLayerEnable);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] == 0, 0x801319EC);
    NOT_TAKEN(0x801319D0)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801319F4);
    NOT_TAKEN(0x801319DC)
        CALL_AT(kObjVisibleUpdate, 0x801319E4)
        RUN(2);
        GOTO(0x801319F4);
    LABEL(0x801319EC)
        CALL_AT(kObjFree, 0x801319F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: its first frame sets the fall (vy, gravity, look) and draws the landing line; then
// the step, the fall under gravity held at 3 pixels a frame, the landing animation once y
// reaches the line, and the end at its end mark; drawn on odd frames throughout.
GAME_ROUTINE(kFallingPiece, 67, not_taken(0x80131A24), 0x80131A54, label(0x80131A7C), 0x80131A84,
             not_taken(0x80131A90), not_taken(0x80131AA8), 0x80131AB0, label(0x80131AB8), 0x80131AC8,
             not_taken(0x80131ADC), 0x80131AE8, label(0x80131AF8), not_taken(0x80131B04), 0x80131B0C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80131A7C);
    NOT_TAKEN(0x80131A24)
        RUN(1);
        STORE32(r[S0] + kObjVy, kPieceStartVy);
        STORE32(r[S0] + kObjVx, 0);
        RUN(1);
        STORE32(r[S0] + kObjAy, kPieceGravity);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        r[V0] = LOAD8U(kOverlayBankPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0] + 1);
        CALL_AT(kRngNext, 0x80131A54)
        RUN(3);
        r[V0] = LOAD16S(kOverlayLandings + 2 * (r[V0] & 15));
        RUN(1);
        r[V1] = LOAD16U(kCameraYLimit);
        STORE16(r[S0] + kOverlayLandLine, r[V1] + r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        STORE8(r[S0] + kObjByte3, 0);
    LABEL(0x80131A7C)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x80131A84)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x80131AF8);
    NOT_TAKEN(0x80131A90)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(5);
        GOTO_IF(!signed_less(kPieceGravityUntil, r[V0]), 0x80131AB8);
    NOT_TAKEN(0x80131AA8)
        CALL_AT(kObjMoveGravity, 0x80131AB0)
        RUN(2);
        GOTO(0x80131AC8);
    LABEL(0x80131AB8)
        RUN(1);
        STORE32(r[S0] + kObjVy, kPieceFallLimit);
        CALL_AT(kObjMove, 0x80131AC8)
        r[V0] = LOAD16S(r[S0] + kObjYPixel);
        r[V1] = LOAD16S(r[S0] + kOverlayLandLine);
        RUN(3);
        JUMP_IF(signed_less(r[V0], r[V1]), kFallingPieceBlink);
    NOT_TAKEN(0x80131ADC)
        RUN(1);
        THROWN_CALL(kObjAnimSet, kPieceLandAnim, 0x80131AE8);
    RESUME(0x80131AE8)
        RUN(1);
        STORE8(r[S0] + kObjByte3, 1);
        RUN(2);
        JUMP(kFallingPieceBlink);
    LABEL(0x80131AF8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        JUMP_IF(!signed_less(r[V0], 0), kFallingPieceBlink);
    NOT_TAKEN(0x80131B04)
        CALL_AT(kObjFree, 0x80131B0C)
        RUN(2);
        JUMP(kFallingPieceExit);
    ROUTINE_END
}

// The jump's delay-slot word entered on its own: on into the blinking draw.
GAME_ROUTINE(kFallingPieceSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        FALL_THROUGH(kFallingPieceBlink);
    ROUTINE_END
}

GAME_ROUTINE(kFallingPieceBlink, 8, not_taken(0x80131B2C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(4);
        JUMP_IF((r[V0] & 1) == 0, kFallingPieceExit);
    NOT_TAKEN(0x80131B2C)
        r[A0] = r[S0];
        RUN(2);
        CALL(kObjVisibleUpdate, kFallingPieceExit);
    ROUTINE_END
}

GAME_ROUTINE(kFallingPieceExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
