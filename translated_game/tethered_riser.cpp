// The tethered riser of bank 67 (effect kind 25). Variant 0 sits on its kind-32 parent, whose
// word +80 holds it, and sounds every eighth frame; when the parent reaches its state 2 it
// lets go and rises faster and faster, up to 4 pixels a frame, still sounding, until it leaves
// the screen. While tied it lives only as long as the parent is in use, of kind 32 and still
// holds it. Other variants play the animation their +2 picks and go at its last frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spark_effect_addresses.h"

using namespace kit;
using namespace game;

// tether_update: the state's handler, the step, then the tests that keep it drawn or free it.
// 32-byte frame, s0 the record and s1 the parent from +16, ra at +24.
GAME_ROUTINE(kTetherUpdate, 48, 0x8012CD60, 0x8012CD68, 0x8012CD7C, 0x8012CD84, 0x8012CD90, 0x8012CDA0, 0x8012CDB0,
             0x8012CDC0, 0x8012CDD0, 0x8012CDE0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        r[V0] = LOAD32(kTetherStates + 4 * r[V0]);
        RUN(4);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012CD60);
    RESUME(0x8012CD60)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012CD68)
        r[V1] = LOAD8U(r[S0] + kObjState);
        r[S1] = LOAD32(r[S0] + kObjTetherParent);
        RUN(3);
        GOTO_IF(r[V1] != kTetherRising, 0x8012CD90);
    RESUME(0x8012CD7C)
        r[A0] = r[S0];
        CALL_AT(kObjOnScreen, 0x8012CD84)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) == 0, 0x8012CDE0);
    RESUME(0x8012CD90)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        JUMP_IF(r[V0] != 0, kTetherShow);
    RESUME(0x8012CDA0)
        r[V0] = LOAD8U(r[S1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012CDD0);
    RESUME(0x8012CDB0)
        r[V0] = LOAD8U(r[S1] + kObjKind);
        RUN(3);
        GOTO_IF(r[V0] != kTetherParentKind, 0x8012CDD0);
    RESUME(0x8012CDC0)
        r[V0] = LOAD32(r[S1] + kObjHeldObject);
        RUN(3);
        JUMP_IF(r[V0] == r[S0], kTetherShow);
    RESUME(0x8012CDD0)
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        JUMP_IF(r[V0] == kTetherRising, kTetherShow);
    // The free; its a0 in the call's delay slot, an entry of its own.
    RESUME(0x8012CDE0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kTetherLeave);
    ROUTINE_END
}

GAME_ROUTINE(kTetherFreeSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[A0] = r[S0];
        FALL_THROUGH(kTetherLeave);
    ROUTINE_END
}

GAME_ROUTINE(kTetherLeave, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP(kTetherExit);
    ROUTINE_END
}

GAME_ROUTINE(kTetherShow, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, kTetherExit);
    ROUTINE_END
}

GAME_ROUTINE(kTetherExit, 6)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// tether_start (state 0): bank 67's look, no motion; variant 0 on layer 4 with animation 1 and
// its sound count, the others on layer 3 with the animation their +2 picks; then state 1. The
// record in a0 for the call, loaded in the branch's delay slot.
GAME_ROUTINE(kTetherStart, 42, 0x8012CE60, 0x8012CE70, 0x8012CE7C, 0x8012CE9C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kBank67);
        RUN(1);
        r[V0] = LOAD16U(kBank67Slot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        r[V0] = LOAD8U(r[S0] + kObjAnimBank);
        RUN(1);
        r[V1] = LOAD8U(kBankPaletteTable + r[V0]);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kObjPalette, r[V1]);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x8012CE7C);
    RESUME(0x8012CE60)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kTetherTiedLayer);
        RUN(2);
        r[A1] = 1;
        CALL(kObjAnimSet, 0x8012CE70);
    RESUME(0x8012CE70)
        RUN(2);
        STORE8(r[S0] + kObjTetherCount, kTetherSoundCount);
        GOTO(0x8012CE9C);
    RESUME(0x8012CE7C)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kTetherPlayLayer);
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(1);
        r[A1] = LOAD8U(kTetherAnims + r[V0]);
        RUN(3);
        CALL(kObjAnimSet, 0x8012CE9C);
    RESUME(0x8012CE9C)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The sound count: down by one a frame (8 bits), and from 0 back to 7 with sound 15. The count's
// store in the branch's delay slot; `ret` is where the sound's call comes back, after `call`
// instructions of its block beside the count's store.
#define TETHER_SOUND_COUNT(sounded, ret, call)                                                                 \
    r[V0] = LOAD8U(r[S0] + kObjTetherCount);                                                                   \
    RUN(3);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    r[V1] = r[V0] - 1;                                                                                         \
    STORE8(r[S0] + kObjTetherCount, r[V1]);                                                                    \
    GOTO_IF(r[V0] != 0, ret);                                                                                  \
    RESUME(sounded)                                                                                            \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjTetherCount, kTetherSoundCount);                                                        \
    RUN(call);                                                                                                 \
    r[A0] = r[S0];                                                                                             \
    r[A1] = kTetherSound;                                                                                      \
    CALL(kSfxPlayPanned, ret)

// tether_follow (state 1): variant 0 takes its parent's position while the parent is in use and
// of kind 32, and begins the rise at the parent's state 2; the others go at the last frame.
// The record into s0 in the first branch's delay slot.
GAME_ROUTINE(kTetherFollow, 52, 0x8012CED0, 0x8012CEE8, 0x8012CEF8, 0x8012CF20, 0x8012CF30, 0x8012CF44, 0x8012CF54,
             0x8012CF5C, 0x8012CF70, 0x8012CF78)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(2);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x8012CF5C);
    RESUME(0x8012CED0)
        r[V1] = LOAD32(r[S0] + kObjTetherParent);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012CF30);
    RESUME(0x8012CEE8)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(3);
        r[A0] = kTetherParentKind;
        GOTO_IF(r[V0] != r[A0], 0x8012CF30);
    // The parent's words, then its state; the rise's ay in the branch's delay slot.
    RESUME(0x8012CEF8)
        r[V0] = LOAD32(r[V1] + kObjX);
        RUN(1);
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(r[V1] + kObjY);
        RUN(1);
        STORE32(r[S0] + kObjY, r[V0]);
        r[V0] = LOAD8U(r[V1] + kObjState);
        RUN(3);
        r[A0] = kTetherRising;
        r[V1] = kTetherRiseAy;
        GOTO_IF(r[V0] != r[A0], 0x8012CF30);
    RESUME(0x8012CF20)
        STORE32(r[S0] + kObjAy, r[V1]);
        STORE32(r[S0] + kObjVy, 0);
        STORE8(r[S0] + kObjState, r[A0]);
        RUN(1);
    RESUME(0x8012CF30)
        TETHER_SOUND_COUNT(0x8012CF44, 0x8012CF54, 2);
    RESUME(0x8012CF54)
        RUN(2);
        GOTO(0x8012CF78);
    RESUME(0x8012CF5C)
        r[V0] = LOAD16U(r[S0] + kObjFrame);
        RUN(4);
        GOTO_IF((r[V0] & 0x8000) == 0, 0x8012CF78);
    RESUME(0x8012CF70)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012CF78)
        CLOSE_FRAME_SHORT(24, 1);
    ROUTINE_END
}

// tether_rise (state 2): the move, vy held at 4 pixels a frame once past it (its value loaded
// in the branch's delay slot), and the sound count.
GAME_ROUTINE(kTetherRise, 27, 0x8012CF9C, 0x8012CFB0, 0x8012CFB8, 0x8012CFCC, 0x8012CFE0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMoveAccel, 0x8012CF9C);
    RESUME(0x8012CF9C)
        r[V1] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        RUN(2);
        r[V0] = kTetherRiseLimit;
        GOTO_IF(!signed_less(kTetherRiseLimit, r[V1]), 0x8012CFB8);
    RESUME(0x8012CFB0)
        STORE32(r[S0] + kObjVy, r[V0]);
        STORE32(r[S0] + kObjAy, 0);
    RESUME(0x8012CFB8)
        TETHER_SOUND_COUNT(0x8012CFCC, 0x8012CFE0, 3);
    RESUME(0x8012CFE0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
