// The sparks of kind 24 and their spawner. A spark is put at its spawning object's point with
// that object's flip flags; its variant picks its animation and palette addend from two game
// tables (variant 0 takes bank 2's palette byte as it is). Variant 7 flies: on its first frame
// it takes the flip flags of its quadrant, a direction in that quadrant from one draw, a speed
// and a light gravity, and for 20 frames drops a trail spark of variant 6 every fourth frame;
// every other variant plays its animation in place and goes at its last frame or out of view.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spark_effect_addresses.h"

using namespace kit;
using namespace game;

// fx_spark_update.
GAME_ROUTINE(kFxSparkUpdate, 76, 0x8012CB2C, 0x8012CB3C, 0x8012CB58, 0x8012CB80, 0x8012CB94, 0x8012CB9C, 0x8012CBA4,
             0x8012CBC4, 0x8012CBCC, 0x8012CBE0, 0x8012CBE8, 0x8012CBF0, 0x8012CBF8, 0x8012CC08, 0x8012CC10,
             0x8012CC20, 0x8012CC28)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V1] != kSparkFlying, 0x8012CBF0);
    // The start's 1 for the state byte loaded in the branch's delay slot, either way.
    RESUME(0x8012CB2C)
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        r[V1] = 1;
        GOTO_IF(r[V0] != 0, 0x8012CB94);
    RESUME(0x8012CB3C)
        STORE8(r[S0] + kObjState, r[V1]);
        r[V0] = LOAD8U(r[S0] + kObjSparkQuadrant);
        RUN(2);
        r[V0] = LOAD8U(kSparkFlips + r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0]);
        CALL(kRngNext, 0x8012CB58);
    // The direction: 64 a quadrant, 24 into it and up to 15 more; the speed in the call's
    // delay slot.
    RESUME(0x8012CB58)
        RUN(1);
        r[V1] = LOAD8U(r[S0] + kObjSparkQuadrant);
        RUN(4);
        r[A2] = ((r[V1] << 6) + (r[V0] & 15) + 24) & 0xFF;
        STORE8(r[S0] + kObjSparkQuadrant, r[A2]);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSparkSpeed;
        CALL(kObjSetVelocityDir, 0x8012CB80);
    RESUME(0x8012CB80)
        RUN(1);
        STORE32(r[S0] + kObjAy, kSparkGravity);
        STORE32(r[S0] + kObjAx, 0);
        RUN(1);
        STORE8(r[S0] + kObjSparkLife, kSparkLife);
    RESUME(0x8012CB94)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012CB9C)
        r[A0] = r[S0];
        CALL_AT(kObjMoveGravity, 0x8012CBA4)
        r[V0] = LOAD8U(r[S0] + kObjSparkLife);
        RUN(2);
        r[V0] -= 1;
        STORE8(r[S0] + kObjSparkLife, r[V0]);
        RUN(4);
        GOTO_IF((r[V0] & 0xFF) == 0, 0x8012CC20);
    RESUME(0x8012CBC4)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012CBCC)
        r[V0] = LOAD8U(r[S0] + kObjSparkLife);
        RUN(4);
        r[A0] = r[S0];
        GOTO_IF((r[V0] & 3) != 0, 0x8012CC28);
    RESUME(0x8012CBE0)
        RUN(2);
        r[A1] = kSparkTrail;
        CALL(kFxKind24Spawn, 0x8012CBE8);
    RESUME(0x8012CBE8)
        RUN(2);
        GOTO(0x8012CC28);
    RESUME(0x8012CBF0)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012CBF8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(signed_less(r[V0], 0), 0x8012CC20);
    RESUME(0x8012CC08)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012CC10)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012CC28);
    RESUME(0x8012CC20)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012CC28)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_spark_spawn: a0 the spawning object, a1 the variant (its low byte). 32-byte frame, s0-s2
// from +16: s0 the object, s1 the variant, s2 the spark; v0 the spark, or 0 from a full pool.
GAME_ROUTINE(kFxKind24Spawn, 59, 0x8012CC5C, 0x8012CC68, 0x8012CCBC, 0x8012CCD8, 0x8012CCE0, 0x8012CD00, 0x8012CD08,
             0x8012CD0C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S1] = r[A1] & 0xFF;
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAllocFx, 0x8012CC5C);
    RESUME(0x8012CC5C)
        RUN(3);
        r[S2] = r[V0];
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x8012CD0C);
    RESUME(0x8012CC68)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjKind, kSparkKind);
        STORE8(r[V0] + kObjParam, r[S1]);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        STORE16(r[V0] + kObjXPixel, r[V1]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[V0] + kObjYPixel, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjDrawLayer, kSparkLayer);
        RUN(1);
        STORE8(r[V0] + kObjAnimBank, kBank41);
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        STORE8(r[V0] + kObjFlip, r[V1]);
        RUN(1);
        r[V1] = LOAD16U(kBank41Slot);
        STORE16(r[V0] + kObjVramSlot, r[V1]);
        RUN(4);
        GOTO_IF(r[S1] == 0, 0x8012CCD8);
    // Bank 41's byte and the variant's addend, summed in the jump's delay slot.
    RESUME(0x8012CCBC)
        RUN(2);
        r[V1] = LOAD8U(kSparkPalettes + r[S1]);
        RUN(1);
        r[V0] = LOAD8U(kBank41Palette);
        RUN(2);
        r[V0] += r[V1];
        GOTO(0x8012CCE0);
    RESUME(0x8012CCD8)
        RUN(1);
        r[V0] = LOAD8U(kBankPalette2);
    RESUME(0x8012CCE0)
        STORE8(r[S2] + kObjPalette, r[V0]);
        RUN(2);
        r[A1] = LOAD8U(kSparkAnims + r[S1]);
        RUN(4);
        r[A0] = r[S2];
    RESUME(0x8012CD00)
        RUN(2);
        CALL(kObjAnimSet, 0x8012CD08);
    RESUME(0x8012CD08)
        RUN(1);
        r[V0] = r[S2];
    RESUME(0x8012CD0C)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
