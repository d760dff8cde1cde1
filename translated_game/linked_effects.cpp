// The linked effect (effect kind 15) and its spawner. The spawner puts an effect at an offset
// from its parent and keeps which parent it belongs to (the record's address, and its bank and
// parameter as they were, so that a parent record freed and taken again by another object is
// seen). The parameter byte chooses the rest: following the parent and obeying a status byte
// another object owns, a one-shot or running animation with a start delay or a pause at each
// end, leaving or staying off screen, the window's margin.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/linked_effect_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"

using namespace kit;
using namespace game;

// fx_linked_spawn: a0 the parent, a1 the status byte's address, a2 and a3 the offsets (16-bit),
// the sound and animation bytes at the caller's sp+16 and sp+20; v0 the record or 0. 48-byte
// frame, s0-s5 from +16: s0 the animation, s1-s4 the arguments, s5 the sound. The parameter
// byte is left as the free record had it.
GAME_ROUTINE(kLinkedEffectSpawn, 68, 0x8012C144, 0x8012C150, 0x8012C158, 0x8012C1F0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 6);
        RUN(3);
        r[S1] = r[A0];
        r[S2] = r[A1];
        r[S3] = r[A2];
        r[S5] = LOAD8U(r[SP] + 64);
        r[S0] = LOAD8U(r[SP] + 68);
        RUN(2);
        r[S4] = r[A3];
        CALL(kObjAllocFx, 0x8012C144);
    RESUME(0x8012C144)
        RUN(3);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x8012C1F0);
    RESUME(0x8012C150)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kKindLinked;
    RESUME(0x8012C158)
        STORE8(r[V0] + kObjKind, r[V1]);
        RUN(2);
        STORE32(r[V0] + kLinkOffsetX, signed_half(r[S3]));
        STORE8(r[V0] + kObjState, 0);
        RUN(2);
        STORE32(r[V0] + kLinkOffsetY, signed_half(r[S4]));
        STORE8(r[V0] + kLinkSound, r[S5]);
        STORE8(r[V0] + kLinkAnim, r[S0]);
        STORE8(r[V0] + kLinkDelay, 0);
        STORE32(r[V0] + kLinkParent, r[S1]);
        STORE32(r[V0] + kLinkStatus, r[S2]);
        r[V1] = LOAD8U(r[S1] + kObjAnimBank);
        STORE8(r[V0] + kLinkParentBank, r[V1]);
        r[A0] = LOAD8U(r[S1] + kObjParam);
        STORE8(r[V0] + kLinkParentParam, r[A0]);
        STORE8(r[V0] + kLinkPaletteBase, 0);
        STORE8(r[V0] + kObjAnimBank, r[V1]);
        r[A0] = LOAD8U(r[S1] + kObjFlip);
        STORE8(r[V0] + kObjFlip, r[A0]);
        r[A0] = LOAD8U(r[S1] + kObjDrawLayer);
        STORE8(r[V0] + kObjDrawLayer, r[A0]);
        r[A0] = LOAD16U(r[S1] + kObjXPixel);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[A0] + r[S3]);
        r[A0] = LOAD16U(r[S1] + kObjYPixel);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[A0] + r[S4]);
        RUN(9);
    RESUME(0x8012C1F0)
        CLOSE_FRAME(48, 6);
    ROUTINE_END
}

// fx_linked_update: the palette, the state's handler, then the screen test (unless kept off
// screen) and, for an effect that follows its parent, the parent's test, the status byte, the
// parent's position plus the offsets and its flips toggled by the status, and the drawing the
// status allows. 32-byte frame, s0 the record, s1 the status.
GAME_ROUTINE(kFxLinkedUpdate, 96, 0x8012C23C, 0x8012C260, 0x8012C274, 0x8012C298, 0x8012C2A8, 0x8012C2BC,
             0x8012C2C4, 0x8012C2CC, 0x8012C2E0, 0x8012C2EC, 0x8012C2F4, 0x8012C304, 0x8012C308,
             not_taken(0x8012C310), label(0x8012C314), 0x8012C348, 0x8012C354, 0x8012C35C, 0x8012C364,
             0x8012C368, 0x8012C370, 0x8012C378, 0x8012C380)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kLinkPaletteBase);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012C260);
    RESUME(0x8012C23C)
        r[A1] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(3);
        r[V0] = LOAD8U(kBankPaletteTable + r[A1]);
        RUN(4);
    RESUME(0x8012C260)
        RUN(3);
        STORE8(r[S0] + kObjPalette, r[V0] + (r[V1] & kLinkPaletteAdd));
        r[V0] = LOAD8U(r[S0] + kObjState);
    RESUME(0x8012C274)
        RUN(2);
        r[V0] = LOAD32(kLinkedStateTable + 4 * r[V0]);
        RUN(6);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012C298);
    RESUME(0x8012C298)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012C380);
    RESUME(0x8012C2A8)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[A0] = r[S0];
        GOTO_IF((r[V0] & kLinkKeepOffScreen) != 0, 0x8012C2CC);
    RESUME(0x8012C2BC)
        CALL_AT(kObjOnScreen, 0x8012C2C4)
        RUN(2);
        GOTO_IF((r[V0] & 0xFF) == 0, 0x8012C378);
    RESUME(0x8012C2CC)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        r[A1] = LOAD32(r[S0] + kLinkParent);
        RUN(3);
        GOTO_IF((r[V0] & kLinkAttached) != 0, 0x8012C2EC);
    RESUME(0x8012C2E0)
        RUN(3);
        GOTO(0x8012C368);
    RESUME(0x8012C2EC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFxLinkedParentOk, 0x8012C2F4);
    RESUME(0x8012C2F4)
        r[A0] = LOAD32(r[S0] + kLinkStatus);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012C378);
    RESUME(0x8012C304)
        RUN(1);
        r[S1] = 0;
    // The status byte, when there is one.
    RESUME(0x8012C308)
        RUN(2);
        GOTO_IF(r[A0] == 0, 0x8012C314);
    NOT_TAKEN(0x8012C310)
        r[S1] = LOAD8U(r[A0]);
    LABEL(0x8012C314)
        r[V0] = LOAD32(r[S0] + kLinkParent);
        r[A0] = LOAD16U(r[V0] + kObjXPixel);
        r[A1] = LOAD16U(r[S0] + kLinkOffsetX);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, r[A0] + r[A1]);
        r[A0] = LOAD16U(r[V0] + kObjYPixel);
        r[A1] = LOAD16U(r[S0] + kLinkOffsetY);
        RUN(1);
        STORE16(r[S0] + kObjYPixel, r[A0] + r[A1]);
        r[A0] = LOAD8U(r[V0] + kObjFlip);
        RUN(2);
        STORE8(r[S0] + kObjFlip, r[A0] ^ (r[S1] & kLinkStatusFlips));
    // By the status's low nibble: drawn (0, 4), drawn with palette 0 (3), freed (2), else hidden.
    RESUME(0x8012C348)
        RUN(3);
        r[V0] = r[S1] & kLinkStatusMode;
        GOTO_IF(r[V0] == kLinkShown || r[V0] == kLinkHeld, 0x8012C368);
    RESUME(0x8012C354)
        RUN(2);
        GOTO_IF(r[V0] == kLinkFreed, 0x8012C378);
    RESUME(0x8012C35C)
        RUN(2);
        GOTO_IF(r[V0] != kLinkPalette0, 0x8012C380);
    RESUME(0x8012C364)
        STORE8(r[S0] + kObjPalette, 0);
    RESUME(0x8012C368)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFxLinkedShow, 0x8012C370);
    RESUME(0x8012C370)
        RUN(2);
        GOTO(0x8012C380);
    RESUME(0x8012C378)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012C380);
    RESUME(0x8012C380)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// fx_linked_start (state 0): the bank's slot, the animation, the sound when there is one, then
// state 1 with the countdown for a positive start delay, else state 2.
GAME_ROUTINE(kFxLinkedStart, 32, 0x8012C3C8, 0x8012C3D8, 0x8012C3E0, 0x8012C3F0, 0x8012C3F8, 0x8012C400)
{
    ROUTINE_BEGIN
        OPEN_ARGS_FRAME();
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(2);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[V0]);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[A1] = LOAD8U(r[S0] + kLinkAnim);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012C3C8);
    RESUME(0x8012C3C8)
        r[A1] = LOAD8U(r[S0] + kLinkSound);
        RUN(3);
        r[A0] = r[S0];
        GOTO_IF(r[A1] == 0, 0x8012C3E0);
    RESUME(0x8012C3D8)
        RUN(2);
        CALL(kSfxPlayPanned, 0x8012C3E0);
    RESUME(0x8012C3E0)
        r[V1] = LOAD8S(r[S0] + kLinkDelay);
        RUN(3);
        r[V0] = 1;
        GOTO_IF(!signed_less(0, r[V1]), 0x8012C3F8);
    RESUME(0x8012C3F0)
        RUN(1);
        STORE8(r[S0] + kLinkCountdown, r[V1]);  // in the jump's delay slot
        GOTO(0x8012C400);
    RESUME(0x8012C3F8)
        RUN(2);
        r[V0] = 2;
    RESUME(0x8012C400)
        STORE8(r[S0] + kObjState, r[V0]);
        CLOSE_ARGS_FRAME();
    ROUTINE_END
}

// fx_linked_delay (states 1 and 3): the countdown; at 0, state 2 (stored in the branch's way
// on). The animation is not stepped while it waits.
GAME_ROUTINE(kFxLinkedDelay, 10, 0x8012C434, 0x8012C438)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kLinkCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[A0] + kLinkCountdown, r[V0]);
        RUN(4);
        r[V1] = 2;
        GOTO_IF(r[V0] != 0, 0x8012C438);
    RESUME(0x8012C434)
        STORE8(r[A0] + kObjState, r[V1]);
    RESUME(0x8012C438)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// fx_linked_play (state 2): at the animation's end a one-shot effect goes; a running one with a
// negative +60 enters state 3 for the pause and still steps in this update. A following effect
// restarts its animation while the status asks for it and holds it in status 4 and 5.
// 32-byte frame, s0 the record.
GAME_ROUTINE(kFxLinkedPlay, 33, 0x8012C454, 0x8012C45C, 0x8012C470, 0x8012C478, 0x8012C480, 0x8012C490,
             0x8012C4A0, 0x8012C4B4)
{
    ROUTINE_BEGIN
        OPEN_ARGS_FRAME();
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimDone, 0x8012C454);
    RESUME(0x8012C454)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012C490);
    RESUME(0x8012C45C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        GOTO_IF((r[V0] & kLinkRepeat) != 0, 0x8012C480);
    RESUME(0x8012C470)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012C478);
    RESUME(0x8012C478)
        RUN(2);
        JUMP(kFxLinkedPlayExit);
    // The pause: the countdown -(+60) and state 3, only for a negative +60.
    RESUME(0x8012C480)
        r[V1] = LOAD8S(r[S0] + kLinkDelay);
        RUN(1);
        STORE8_OR_RUN(signed_less(r[V1], 0), r[S0] + kLinkCountdown, 0u - r[V1]);
        STORE8_OR_RUN(signed_less(r[V1], 0), r[S0] + kObjState, 3);
    RESUME(0x8012C490)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[A0] = r[S0];
        JUMP_IF((r[V0] & kLinkAttached) == 0, kFxLinkedPlayStep);
    RESUME(0x8012C4A0)
        r[A1] = LOAD32(r[S0] + kLinkStatus);
        RUN(4);
    // No status address: status 0 (in the branch's delay slot).
    RESUME(0x8012C4B4)
        RUN(4);
        r[V0] = 0;
        JUMP_IF(r[A1] == 0, kFxLinkedPlayTests);
        FALL_THROUGH(kFxLinkedPlayStatus);
    ROUTINE_END
}

GAME_ROUTINE(kFxLinkedPlayNoStatus, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = 0;
        FALL_THROUGH(kFxLinkedPlayStatus);
    ROUTINE_END
}

GAME_ROUTINE(kFxLinkedPlayStatus, 1)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A1]);
        FALL_THROUGH(kFxLinkedPlayTests);
    ROUTINE_END
}

// The status in v0: 0x20 restarts the animation; nibble 4 or 5 holds it.
GAME_ROUTINE(kFxLinkedPlayTests, 13, 0x8012C4D8, 0x8012C4E4, 0x8012C4EC)
{
    ROUTINE_BEGIN
        RUN(4);
        GOTO_IF((r[V0] & kLinkStatusRestart) == 0, 0x8012C4EC);
    RESUME(0x8012C4D8)
        r[A1] = LOAD8U(r[S0] + kLinkAnim);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012C4E4);
    RESUME(0x8012C4E4)
        RUN(2);
        JUMP(kFxLinkedPlayExit);
    RESUME(0x8012C4EC)
        RUN(4);
        r[V0] &= kLinkStatusMode;
        r[A0] = r[S0];
        JUMP_IF(r[V0] == kLinkHeld || r[V0] == kLinkHiddenHeld, kFxLinkedPlayExit);
        FALL_THROUGH(kFxLinkedPlayStep);
    ROUTINE_END
}

GAME_ROUTINE(kFxLinkedPlayStep, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kObjAnimStep, kFxLinkedPlayExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxLinkedPlayExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_ARGS_FRAME();
    ROUTINE_END
}

// fx_linked_parent_ok (a leaf): -1 for an effect that does not follow; 0 when the parent word
// is 0, the parent is free, or its bank or parameter is no longer what the spawn saw; else 1.
GAME_ROUTINE(kFxLinkedParentOk, 26, 0x8012C530, 0x8012C538, 0x8012C548, 0x8012C55C, 0x8012C574, 0x8012C578)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(5);
        GOTO_IF((r[V0] & kLinkAttached) != 0, 0x8012C538);
    RESUME(0x8012C530)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    RESUME(0x8012C538)
        RUN(4);
        r[V0] = 0;
        GOTO_IF(r[A1] == 0, 0x8012C578);
    RESUME(0x8012C548)
        r[T2] = LOAD8U(r[A1] + kObjInUse);
        r[T0] = LOAD8U(r[A1] + kObjAnimBank);
        r[T1] = LOAD8U(r[A0] + kLinkParentBank);
        RUN(2);
        GOTO_IF(r[T2] == 0, 0x8012C578);
    RESUME(0x8012C55C)
        r[T2] = LOAD8U(r[A1] + kObjParam);
        r[V1] = LOAD8U(r[A0] + kLinkParentParam);
        RUN(4);
        GOTO_IF(r[T0] != r[T1] || r[T2] != r[V1], 0x8012C578);
    RESUME(0x8012C574)
        RUN(1);
        r[V0] = 1;
    RESUME(0x8012C578)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// fx_linked_show: the drawing window, with the margin +58 when the parameter asks for it.
GAME_ROUTINE(kFxLinkedShow, 18, 0x8012C59C, 0x8012C5A8, 0x8012C5B0, 0x8012C5B8)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(4);
        GOTO_IF((r[V0] & kLinkUseMargin) == 0, 0x8012C5B0);
    RESUME(0x8012C59C)
        r[A1] = LOAD16S(r[A0] + kLinkMargin);
        RUN(2);
        CALL(kObjVisibleUpdateMargin, 0x8012C5A8);
    RESUME(0x8012C5A8)
        RUN(2);
        GOTO(0x8012C5B8);
    RESUME(0x8012C5B0)
        RUN(2);
        CALL(kObjVisibleUpdate, 0x8012C5B8);
    RESUME(0x8012C5B8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
