// Effect kind 32, the trail: a leader that moves or animates and a chain of followers, each
// of which shows one frame late what its predecessor showed (hidden ones only carry the delay
// on), with the one-shot the staged leader drops. The kind routine runs the state's handler
// and queues every live record that is not hidden, wherever it is; state 0 sets a record up
// by its subtype through the set-up table of the game's data; the append routine puts a new
// record behind a given one, always further up the pool, so that a predecessor is updated
// before its follower in every frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/pickup_steps.h"
#include "translated_game/trail_and_kind34_addresses.h"

using namespace kit;
using namespace game;

// The state's handler (unbounded), then the draw for a record still in use and not hidden.
GAME_ROUTINE(kFxTrailUpdate, 23, 0x8012DAE0, 0x8012DAEC, 0x8012DAF8)
{
    ROUTINE_BEGIN
        CALL_STATE_ROUTINE(kFxTrailStates, 0x8012DAE0);
    RESUME(0x8012DAE0)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        JUMP_IF(r[V0] == 0, kFxTrailUpdateExit);
    RESUME(0x8012DAEC)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        JUMP_IF((r[V0] & kFxTrailHidden) != 0, kFxTrailUpdateExit);
    RESUME(0x8012DAF8)
        RUN(4);
        r[A0] = r[S0];
        r[V0] = 1;
        FALL_THROUGH(kFxTrailDrawTail);
    ROUTINE_END
}

// +5 := 1 in the queue call's delay slot; back at the exit, the next entry.
GAME_ROUTINE(kFxTrailDrawTail, 2)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE8(r[S0] + kObjVisible, r[V0]);
        CALL(kObjDrawQueue, kFxTrailUpdateExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxTrailUpdateExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: bank, slot, palette and layer by the subtype, then its set-up entry (subtypes 10
// and 11 have none), which stores its next state through the common end; the frame the
// set-up leaves in +51 is what a follower appended this frame reads. v1 the subtype, a1 the
// bank.
GAME_ALIAS_BODY(kFxTrailSetUp, 154,
                (kFxTrailSetUpRest, kFxTrailSetUp0, kFxTrailSetUp2, kFxTrailSetUp1, kFxTrailSetUp3, kFxTrailSetUp4, kFxTrailSetUp7,
                 kFxTrailSetUp6, kFxTrailSetUp5, kFxTrailSetUp8, kFxTrailSetUp9),
                0x8012DB8C, 0x8012DBA4, 0x8012DBA8, 0x8012DBDC, 0x8012DC1C, 0x8012DC48, 0x8012DC54, 0x8012DC5C,
                0x8012DC64, 0x8012DCBC, 0x8012DCC8, 0x8012DCD0, 0x8012DCD8, 0x8012DCE0, 0x8012DCE8, 0x8012DCF0,
                0x8012DCF8, 0x8012DD48)
{
    ALIAS_BODY_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[V1] &= kFxTrailSubtypeMask;
        RUN(2);
        r[A1] = LOAD8U(kFxTrailBanks + r[V1]);
        STORE8(r[S0] + kObjAnimBank, r[A1]);
        RUN(3);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * r[A1]);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(2);
    ALIAS_ENTRY(kFxTrailSetUpRest)
        r[V0] = LOAD8U(kBankPaletteTable + r[A1]);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kFxTrailLayers + r[V1]);
        STORE8(r[S0] + kObjDrawLayer, r[V0]);
        RUN(3);
        GOTO_IF(r[V1] >= kFxTrailSetUpCount, 0x8012DBA8);
    RESUME(0x8012DB8C)
        RUN(3);
        r[V0] = LOAD32(kFxTrailSetUps + 4 * r[V1]);
        RUN(2);
        JUMP(r[V0]);
    // The entries come here with their next state in v0.
    RESUME(0x8012DBA4)
        STORE8(r[S0] + kObjState, r[V0]);
    RESUME(0x8012DBA8)
        r[V0] = LOAD8U(r[S0] + kObjFrame);
        STORE8(r[S0] + kFxTrailPrevFrame, r[V0]);
        CLOSE_FRAME(24, 1);
    ALIAS_ENTRY(kFxTrailSetUp0)
        STORE8(r[S0] + kFxTrailSignal, 0);
        RUN(1);
        STORE8(r[S0] + kFxTrailCountdown, kFxTrailStartDelay);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSet, 0x8012DBDC);
    RESUME(0x8012DBDC)
        RUN(4);
        r[V0] = 1;
        GOTO(0x8012DBA4);
    // Palette + 2, then on into subtype 1's + 4.
    ALIAS_ENTRY(kFxTrailSetUp2)
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(2);
        STORE8(r[S0] + kObjPalette, (r[V0] + 2) & 0xFF);
    ALIAS_ENTRY(kFxTrailSetUp1)
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, (r[V0] + 4) & 0xFF);
        RUN(2);
        r[V0] = 2;
        GOTO(0x8012DBA4);
    ALIAS_ENTRY(kFxTrailSetUp3)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 1;
        CALL(kObjAnimSet, 0x8012DC1C);
    RESUME(0x8012DC1C)
        RUN(4);
        r[V0] = 4;
        GOTO(0x8012DBA4);
    // Runs left at 10 pixels a frame from the entry +57 of its animation, two followers behind.
    ALIAS_ENTRY(kFxTrailSetUp4)
        RUN(1);
        STORE32(r[S0] + kObjVx, kFxTrailRunSpeed);
        STORE32(r[S0] + kObjVy, 0);
        r[A2] = LOAD8U(r[S0] + kFxTrailParam);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSetAt, 0x8012DC48);
    RESUME(0x8012DC48)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 6;
        CALL(kFxTrailAppend, 0x8012DC54);
    RESUME(0x8012DC54)
        RUN(2);
        r[A0] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8012DC64);
    RESUME(0x8012DC5C)
        RUN(2);
        r[A1] = 7;
        CALL(kFxTrailAppend, 0x8012DC64);
    RESUME(0x8012DC64)
        RUN(7);
        r[V0] = 3;
        GOTO(0x8012DBA4);
    // Palette + 1, then on into subtype 6's + 1.
    ALIAS_ENTRY(kFxTrailSetUp7)
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(2);
        STORE8(r[S0] + kObjPalette, (r[V0] + 1) & 0xFF);
    ALIAS_ENTRY(kFxTrailSetUp6)
        r[V0] = LOAD8U(r[S0] + kObjPalette);
        RUN(1);
        STORE8(r[S0] + kObjPalette, (r[V0] + 1) & 0xFF);
        RUN(2);
        r[V0] = 2;
        GOTO(0x8012DBA4);
    // Rises at 10 pixels a frame, four followers behind; a failed append ends the chain.
    ALIAS_ENTRY(kFxTrailSetUp5)
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjVy, kFxTrailRiseSpeed);
        r[A2] = LOAD8U(r[S0] + kFxTrailParam);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSetAt, 0x8012DCBC);
    RESUME(0x8012DCBC)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 6;
        CALL(kFxTrailAppend, 0x8012DCC8);
    RESUME(0x8012DCC8)
        RUN(2);
        r[A0] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8012DCF8);
    RESUME(0x8012DCD0)
        RUN(2);
        r[A1] = 6;
        CALL(kFxTrailAppend, 0x8012DCD8);
    RESUME(0x8012DCD8)
        RUN(2);
        r[A0] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8012DCF8);
    RESUME(0x8012DCE0)
        RUN(2);
        r[A1] = 6;
        CALL(kFxTrailAppend, 0x8012DCE8);
    RESUME(0x8012DCE8)
        RUN(2);
        r[A0] = r[V0];
        GOTO_IF(r[V0] == 0, 0x8012DCF8);
    RESUME(0x8012DCF0)
        RUN(2);
        r[A1] = 7;
        CALL(kFxTrailAppend, 0x8012DCF8);
    RESUME(0x8012DCF8)
        RUN(2);
        r[V0] = 5;
        GOTO(0x8012DBA4);
    // The arc: placed at (97, 208), thrown right and down, slowed and pulled up.
    ALIAS_ENTRY(kFxTrailSetUp8)
        RUN(1);
        STORE8(r[S0] + kObjPalette, 1);
        RUN(1);
        STORE16(r[S0] + kObjXPixel, static_cast<u16>(kFxTrailArcX));
        RUN(1);
        STORE16(r[S0] + kObjYPixel, static_cast<u16>(kFxTrailArcY));
        RUN(2);
        STORE32(r[S0] + kObjVx, kFxTrailArcVx);
        RUN(1);
        STORE32(r[S0] + kObjVy, kFxTrailArcVy);
        RUN(1);
        STORE32(r[S0] + kObjAx, kFxTrailArcAccel);
        STORE32(r[S0] + kObjAy, kFxTrailArcAccel);
        STORE8(r[S0] + kFxTrailSignal, 0);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = 1;
        CALL(kObjAnimSet, 0x8012DD48);
    RESUME(0x8012DD48)
        RUN(4);
        r[V0] = 6;
        GOTO(0x8012DBA4);
    ALIAS_ENTRY(kFxTrailSetUp9)
        RUN(1);
        STORE8(r[S0] + kObjPalette, 20);
        RUN(11);
        r[V0] = 2;
        GOTO(0x8012DBA4);
    ROUTINE_END
}

// fx_trail_append: the first free record from a0 on, below the pool's end, made a kind-32
// record of subtype a1 at a0's position and frame, linked to a0; v0 it, or 0.
GAME_ROUTINE(kFxTrailAppend, 33, label(0x8012E294), not_taken(0x8012E2A4), label(0x8012E2B4), label(0x8012E2BC))
{
    ROUTINE_BEGIN
        RUN(5);
        r[V1] = kPoolFx.end();
        r[V0] = r[A0];
        GOTO_IF(r[A0] >= r[V1], 0x8012E2B4);
    LABEL(0x8012E294)
        r[T0] = LOAD8U(r[V0] + kObjInUse);
        RUN(3);
        GOTO_IF(r[T0] == 0, 0x8012E2BC);
    NOT_TAKEN(0x8012E2A4)
        RUN(4);
        r[V0] += kPoolFx.record_bytes;
        GOTO_IF(r[V0] < r[V1], 0x8012E294);
    LABEL(0x8012E2B4)
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x8012E2BC)
        RUN(3);
        STORE8(r[V0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[V0] + kObjKind, kFxTrailKind);
        STORE8(r[V0] + kObjParam, r[A1]);
        r[T0] = LOAD32(r[A0] + kObjX);
        RUN(1);
        STORE32(r[V0] + kObjX, r[T0]);
        r[T0] = LOAD32(r[A0] + kObjY);
        RUN(1);
        STORE32(r[V0] + kObjY, r[T0]);
        STORE32(r[V0] + kFxTrailLink, r[A0]);
        r[T0] = LOAD16U(r[A0] + kObjFrame);
        RUN(2);
        STORE16(r[V0] + kObjFrame, r[T0]);
        RETURN();
    ROUTINE_END
}
