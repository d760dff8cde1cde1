// The attached effect (kind 43 of the effect pool), a sprite of bank 123 riding on the record
// its word +28 names: its kind routine, which runs the handler of its state from the game's
// table; its set-up from its variant's entry (layer, animation and the state it goes on in);
// and its three states: sitting on the parent (freed with it, with its +85, or at a script
// entry whose byte is set), sitting on it with a one-pixel shimmer on odd frames facing the way
// the player faces (freed with the parent, its +85 or the player's in-use byte), and holding an
// offset from it mirrored by its facing for one pass of the animation.
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/owner_bound_effect_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kAttachedFx, 15, 0x8012FEEC)
{
    DISPATCH_BY(kObjState, kAttachedFxStates, 0x8012FEEC)
}

// State 0: bank, slot, palette, the entry's layer and animation, and the entry's state last;
// neither stepped nor drawn in this frame.
GAME_ROUTINE(kAttachedFxSetUp, 33, 0x8012FF50)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kAttachedFxBank);
        RUN(1);
        r[V0] = LOAD16U(kAttachedFxSlot);
        RUN(1);
        r[V1] = LOAD8U(kAttachedFxPalette);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjPalette, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] = kAttachedFxVariants + 4 * r[V1];
        r[A1] = LOAD8U(r[V0] + 0);
        r[V1] = LOAD8U(r[V0] + 1);
        STORE8(r[S0] + kObjDrawLayer, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012FF50);
    RESUME(0x8012FF50)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] = LOAD8U(kAttachedFxVariants + 4 * r[V0] + 2);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0]);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: the parent's position words (and, for variant 0, its flip byte) copied; freed when
// the parent is free or has +85 set, or when the current script entry's byte is set, before
// this frame's step; otherwise stepped and drawn.
GAME_ROUTINE(kAttachedFxSit, 40, not_taken(0x8012FFB8), label(0x8012FFC4), not_taken(0x8012FFD0), not_taken(0x8012FFDC),
             not_taken(0x8012FFEC), 0x8012FFF4, 0x8012FFFC, label(0x80130004), 0x8013000C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        r[A0] = LOAD32(r[V1] + kObjX);
        r[A1] = LOAD32(r[V1] + kObjY);
        STORE32(r[S0] + kObjX, r[A0]);
        STORE32(r[S0] + kObjY, r[A1]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012FFC4);
    NOT_TAKEN(0x8012FFB8)
        r[V0] = LOAD8U(r[V1] + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
    LABEL(0x8012FFC4)
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80130004);
    NOT_TAKEN(0x8012FFD0)
        r[V0] = LOAD8U(r[V1] + kParentGone);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80130004);
    NOT_TAKEN(0x8012FFDC)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80130004);
    NOT_TAKEN(0x8012FFEC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012FFF4);
    RESUME(0x8012FFF4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012FFFC);
    RESUME(0x8012FFFC)
        RUN(2);
        GOTO(0x8013000C);
    LABEL(0x80130004)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8013000C);
    RESUME(0x8013000C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: x integer the parent's (unsigned) + bit 0 of the frame counter's half-word, the
// fraction kept; y word the parent's; the player's flip byte; freed with the parent, its +85 or
// the player's in-use byte 0; otherwise stepped and drawn.
GAME_ROUTINE(kAttachedFxShimmer, 44, not_taken(0x80130078), not_taken(0x80130088), not_taken(0x8013009C), 0x801300A4,
             0x801300AC, label(0x801300B4), 0x801300BC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        r[A0] = LOAD16U(r[V1] + kObjXPixel);
        RUN(1);
        r[V0] = LOAD16U(kPlayFrameCounter);
        RUN(3);
        r[V0] = r[A0] + (r[V0] & 1);
        STORE16(r[S0] + kObjXPixel, r[V0]);
        r[A0] = LOAD32(r[V1] + kObjY);
        RUN(1);
        r[A1] = LOAD8U(kPlayerRecord + kObjFlip);
        STORE32(r[S0] + kObjY, r[A0]);
        STORE8(r[S0] + kObjFlip, r[A1]);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801300B4);
    NOT_TAKEN(0x80130078)
        r[V0] = LOAD8U(r[V1] + kParentGone);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801300B4);
    NOT_TAKEN(0x80130088)
        RUN(1);
        r[V0] = LOAD8U(kPlayerRecord + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x801300B4);
    NOT_TAKEN(0x8013009C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x801300A4);
    RESUME(0x801300A4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x801300AC);
    RESUME(0x801300AC)
        RUN(2);
        GOTO(0x801300BC);
    LABEL(0x801300B4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801300BC);
    RESUME(0x801300BC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: while the current script entry's byte is 0, the parent's position plus the offset
// words +20/+24 (x minus the offset while the parent is mirrored) and its flip byte; the
// parent itself is never tested. Stepped, freed at the end mark, drawn otherwise.
GAME_ROUTINE(kAttachedFxOffset, 45, not_taken(0x801300F8), not_taken(0x80130114), label(0x8013011C), label(0x80130120),
             label(0x80130140), 0x80130148, not_taken(0x80130158), 0x80130160, label(0x80130168), 0x80130170)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kObjParent);
        RUN(1);
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80130140);
    NOT_TAKEN(0x801300F8)
        r[A0] = LOAD8U(r[V1] + kObjFlip);
        r[V0] = LOAD32(r[V1] + kObjX);
        r[A1] = LOAD32(r[S0] + kObjVx);
        RUN(2);
        r[A2] = r[A0] & kFlipX;
        RUN(2);
        GOTO_IF(r[A2] != 0, 0x8013011C);
    NOT_TAKEN(0x80130114)
        RUN(2);
        r[V0] += r[A1];  // in the jump's delay slot
        GOTO(0x80130120);
    LABEL(0x8013011C)
        RUN(1);
        r[V0] -= r[A1];
    LABEL(0x80130120)
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(r[V1] + kObjY);
        r[A1] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        r[V0] += r[A1];
        STORE32(r[S0] + kObjY, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[A0]);
    LABEL(0x80130140)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x80130148);
    RESUME(0x80130148)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x80130168);
    NOT_TAKEN(0x80130158)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80130160);
    RESUME(0x80130160)
        RUN(2);
        GOTO(0x80130170);
    LABEL(0x80130168)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80130170);
    RESUME(0x80130170)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
