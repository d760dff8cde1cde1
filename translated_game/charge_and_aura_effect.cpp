// Effect kind 34 on bank 86: the kind routine (its state's handler, which draws or frees the
// record itself), state 0's common set-up and the set-ups of its eleven variants, picked by
// +7 from the game's table. Each stores its next state last, so a record is neither moved
// nor drawn on its first frame; variant 1 has nothing to set up and stays in state 0.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/trail_and_kind34_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kKind34Update, 15, 0x8012E330)
{
    DISPATCH_BY(kObjState, kKind34States, 0x8012E330)
}

// State 0: bank 86's look, then the variant's set-up (unbounded).
GAME_ROUTINE(kKind34SetUp, 23, 0x8012E38C)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjAnimBank, kKind34Bank);
        RUN(1);
        r[V0] = LOAD16U(kKind34Slot);
        RUN(1);
        r[V1] = LOAD8U(kKind34Palette);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        STORE8(r[A0] + kObjPalette, r[V1]);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(5);
        r[V0] = LOAD32(kKind34SetUps + 4 * r[V0]);
        RUN(2);
        CALL(r[V0], 0x8012E38C);
    RESUME(0x8012E38C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The set-ups' last block: the next state, the frame closed (7 instructions).
#define KIND34_NEXT_STATE(state)                                                                               \
    RUN(1);                                                                                                    \
    STORE8(r[S0] + kObjState, (state));                                                                        \
    CLOSE_FRAME(24, 1)

// Variant 0, the mote: a random draw kept in +56, sinking 0.375 pixel a frame.
GAME_ROUTINE(kKind34SetUpMote, 23, 0x8012E3B4, 0x8012E3DC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        CALL_AT(kRngNext, 0x8012E3B4)
        STORE8(r[S0] + kKind34Count, r[V0] & 15);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 4);
        STORE8(r[S0] + kObjFlip, 0);
        STORE32(r[S0] + kObjVx, 0);
        RUN(1);
        STORE32(r[S0] + kObjVy, kKind34MoteVy);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34MoteAnim;
        CALL(kObjAnimSet, 0x8012E3DC);
    RESUME(0x8012E3DC)
        KIND34_NEXT_STATE(1);
    ROUTINE_END
}

GAME_ROUTINE(kKind34SetUpNone, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Variant 2: glued to its parent, never blinking.
GAME_ROUTINE(kKind34SetUpGlued, 17, 0x8012E428)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 5);
        STORE8(r[S0] + kKind34Angle, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34GlueAnim;
        CALL(kObjAnimSet, 0x8012E428);
    RESUME(0x8012E428)
        KIND34_NEXT_STATE(5);
    ROUTINE_END
}

// Variant 3: the radius and bearing from the low bytes of the spawn position's words, the
// home point from their integer parts; two random flip bits.
GAME_ROUTINE(kKind34SetUpOrbit, 28, 0x8012E484, 0x8012E498)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjX);
        r[V1] = LOAD8U(r[S0] + kObjY);
        STORE8(r[S0] + kKind34Radius, r[V0]);
        STORE8(r[S0] + kKind34Angle, r[V1]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[S0] + kKind34HomeX, r[V0]);
        STORE16(r[S0] + kKind34HomeY, r[V1]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 4);
        CALL_AT(kRngNext, 0x8012E484)
        RUN(1);
        STORE8(r[S0] + kObjFlip, (r[V0] & 3) << 6);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34OrbitAnim;
        CALL(kObjAnimSet, 0x8012E498);
    RESUME(0x8012E498)
        KIND34_NEXT_STATE(3);
    ROUTINE_END
}

// Variant 4: the charge, its palette 4 past the bank's.
GAME_ROUTINE(kKind34SetUpCharge, 18, 0x8012E4E0)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 5);
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        STORE8(r[S0] + kObjPalette, (r[V0] + 4) & 0xFF);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kKind34ChargeAnim;
        CALL(kObjAnimSet, 0x8012E4E0);
    RESUME(0x8012E4E0)
        KIND34_NEXT_STATE(4);
    ROUTINE_END
}

// Variants 5 and 6: glued and blinking, in the parent's palette; animation +7 + 57.
GAME_ROUTINE(kKind34SetUpBlink, 20, 0x8012E530)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD32(r[S0] + kKind34Parent);
        RUN(1);
        STORE8(r[S0] + kKind34Angle, 1);
        STORE8(r[S0] + kKind34Count, 0);
        r[V1] = LOAD8U(r[V1] + kObjPalette);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        STORE8(r[S0] + kObjPalette, r[V1]);
        RUN(2);
        r[A1] = r[V0] + kKind34BlinkAnimBase;
        CALL(kObjAnimSet, 0x8012E530);
    RESUME(0x8012E530)
        KIND34_NEXT_STATE(5);
    ROUTINE_END
}

// Variant 7, and the finale states 4 and 7 start: unflipped on layer 4, animation 64, state 6.
GAME_ROUTINE(kKind34Finale, 16, 0x8012E570)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 4);
        RUN(2);
        r[A1] = kKind34FinaleAnim;
        CALL(kObjAnimSet, 0x8012E570);
    RESUME(0x8012E570)
        KIND34_NEXT_STATE(6);
    ROUTINE_END
}

// Variant 8: the aura.
GAME_ROUTINE(kKind34SetUpAura, 15, 0x8012E5AC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 5);
        RUN(2);
        r[A1] = kKind34AuraAnim;
        CALL(kObjAnimSet, 0x8012E5AC);
    RESUME(0x8012E5AC)
        KIND34_NEXT_STATE(7);
    ROUTINE_END
}

// Variants 9 and 10: layer 7 and palette + 5 for 9, layer 5 and + 4 for 10; one random flip bit.
GAME_ROUTINE(kKind34SetUpWatch, 31, 0x8012E5E4, 0x8012E5FC, 0x8012E610, 0x8012E618, 0x8012E628)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        GOTO_IF(r[V0] != 9, 0x8012E5FC);
    RESUME(0x8012E5E4)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 7);
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(2);
        STORE8(r[S0] + kObjPalette, (r[V0] + 5) & 0xFF);
        GOTO(0x8012E610);
    RESUME(0x8012E5FC)
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, 5);
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, (r[V0] + 4) & 0xFF);
    RESUME(0x8012E610)
        CALL_AT(kRngNext, 0x8012E618)
        RUN(1);
        STORE8(r[S0] + kObjFlip, (r[V0] & 1) << 6);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kKind34WatchAnim;
        CALL(kObjAnimSet, 0x8012E628);
    RESUME(0x8012E628)
        KIND34_NEXT_STATE(8);
    ROUTINE_END
}
