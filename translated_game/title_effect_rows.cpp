// Two steps of the title screen's set-up: a run of effect objects, one for each value of a
// range taken from a table of signed-byte pairs (a full effect pool skips a value and goes
// on), and the default contents of the three layer records.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// fx_row_spawn(a0 pair): s0 the value, s1 the last; a record taken gets in-use 1, kind 11
// and the value as its parameter.
GAME_ROUTINE(kFxRowSpawn, 30, label(0x800FF790), kFxRowSpawnAfterAlloc, not_taken(0x800FF7A0), label(0x800FF7B0),
             label(0x800FF7C0))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(3);
        r[V0] = kFxPairTable + 2 * r[A0];
        r[S0] = LOAD8S(r[V0]);
        r[S1] = LOAD8S(r[V0] + 1);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[S1]) < static_cast<i32>(r[S0]), 0x800FF7C0);
    LABEL(0x800FF790)
        RUN(2);
        CALL(kObjAllocFx, kFxRowSpawnAfterAlloc);
    RESUME(kFxRowSpawnAfterAlloc)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x800FF7B0);
    NOT_TAKEN(0x800FF7A0)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kFxRowKind;
        STORE8(r[V0] + kObjKind, r[V1]);
        STORE8(r[V0] + kObjParam, r[S0]);
    LABEL(0x800FF7B0)
        RUN(4);
        r[S0] += 1;
        GOTO_IF(!(static_cast<i32>(r[S1]) < static_cast<i32>(r[S0])), 0x800FF790);
    LABEL(0x800FF7C0)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// layers_default_set: the title's layers, all stores in one run; fields not named keep their
// values.
GAME_ROUTINE(kLayersDefaultSet, 32)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 1;
        STORE8(kLayerRecord0 + kLayerEnable, r[V0]);
        STORE8(kLayerRecord0 + kLayerMode, r[V0]);
        STORE8(kLayerRecord0 + kLayerDepth, r[V0]);
        RUN(2);
        r[V1] = 256;
        r[A0] = 768;
        STORE16(kLayerRecord0 + kLayerX, r[V1]);
        STORE16(kLayerRecord0 + kLayerY, r[A0]);
        STORE16(kLayerRecord0 + kLayerDeadTop, 0);
        STORE16(kLayerRecord0 + kLayerDeadBottom, 0);
        RUN(1);
        r[A1] = 0x1F00;
        STORE16(kLayerRecord0 + kLayerTargetXMax, r[A1]);
        STORE16(kLayerRecord0 + kLayerTargetXMin, r[V1]);
        STORE16(kLayerRecord0 + kLayerTargetYMax, r[A0]);
        STORE16(kLayerRecord0 + kLayerTargetYMin, r[A0]);
        STORE16(kLayerRecord0 + kLayerXMax, r[A1]);
        STORE16(kLayerRecord0 + kLayerXMin, r[V1]);
        STORE16(kLayerRecord0 + kLayerYMax, r[A0]);
        STORE16(kLayerRecord0 + kLayerYMin, r[A0]);
        RUN(1);
        r[A2] = 11;
        STORE16(kLayerRecord0 + kLayerVx, r[A2]);
        STORE16(kLayerRecord0 + kLayerVy, 0);
        STORE8(kLayerRecord1 + kLayerEnable, r[V0]);
        STORE8(kLayerRecord1 + kLayerMode, 0);
        RUN(2);
        r[A3] = 128;
        r[T0] = 384;
        STORE16(kLayerRecord1 + kLayerBaseX, r[A3]);
        STORE16(kLayerRecord1 + kLayerBaseY, r[T0]);
        STORE8(kLayerRecord2 + kLayerEnable, 0);
        RUN(2);
        RETURN();
    ROUTINE_END
}
