// The tile routines the three tile routine tables hold for open and solid tiles, and the
// climbing floor tile: a routine is called for one probe point with the object in a0 and the
// probe work area in a1, may move the object by the probe's correction and returns non-zero
// when the point stops the probe. Positions change as halfwords (the fraction is kept).
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// The three open routines: the same two instructions at three entries, each in front of the
// solid routine of its direction.
#define TILE_OPEN(entry)                                                                                       \
    GAME_ROUTINE(entry, 2)                                                                                     \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            RUN(2);                                                                                            \
            r[V0] = 0;                                                                                         \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

TILE_OPEN(kTileOpenSide)
TILE_OPEN(kTileOpenUp)
TILE_OPEN(kTileOpenDown)

// tile_solid_side: x += the correction; pushed right (0x20) when it is positive, else pushed
// left (0x10), a correction of 0 included.
GAME_ROUTINE(kTileSolidSide, 18, not_taken(0x80106A14), label(0x80106A28), label(0x80106A38))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kObjXPixel);
        r[V1] = LOAD16S(r[A1] + kProbeCorrection);
        RUN(2);
        r[V0] += r[V1];
        STORE16(r[A0] + kObjXPixel, r[V0]);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V1]) <= 0, 0x80106A28);
    NOT_TAKEN(0x80106A14)
        r[V0] = LOAD8U(r[A0] + kObjMapContact);
        RUN(3);
        r[V0] |= kContactPushedRight;
        STORE8(r[A0] + kObjMapContact, r[V0]);
        GOTO(0x80106A38);
    LABEL(0x80106A28)
        r[V0] = LOAD8U(r[A0] + kObjMapContact);
        RUN(2);
        r[V0] |= kContactPushedLeft;
        STORE8(r[A0] + kObjMapContact, r[V0]);
    LABEL(0x80106A38)
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// tile_solid_up: y += the correction.
GAME_ROUTINE(kTileSolidUp, 7)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kObjYPixel);
        r[V1] = LOAD16U(r[A1] + kProbeCorrection);
        RUN(2);
        STORE16(r[A0] + kObjYPixel, r[V0] + r[V1]);
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// tile_solid_down: y = y - the correction + the extension.
GAME_ROUTINE(kTileSolidDown, 8)
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kObjYPixel);
        r[V1] = LOAD16U(r[A1] + kProbeCorrection);
        r[A2] = LOAD16U(r[A1] + kProbeExtension);
        RUN(2);
        r[V0] = r[V0] - r[V1] + r[A2];
        STORE16(r[A0] + kObjYPixel, r[V0]);
        RUN(2);
        r[V0] = 1;
        RETURN();
    ROUTINE_END
}

// The call of the down-table routine of the attribute in v0 with (s0, s1).
#define CALL_DOWN_ROUTINE(back)                                                                                \
    RUN(2);                                                                                                    \
    r[V0] = kDownTileRoutines + 4 * r[V0];                                                                     \
    r[V0] = LOAD32(r[V0]);                                                                                     \
    RUN(3);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    r[A1] = r[S1];                                                                                             \
    CALL(r[V0], back)

// tile_down_climb, written for attribute 60: an end point lands as a solid floor; the centre
// point in follow mode lifts the object one tile and hands the tile above to its own down
// routine; in exact mode the object lands, then the box bottom under the centre is looked up
// again and dispatched unless it is another attribute-60 tile. Always 1. 32-byte frame: s0 at
// +16, s1 at +20, ra at +24; s0 the object, s1 the work area.
GAME_ROUTINE(kTileDownClimb, 76, not_taken(0x80106AB4), 0x80106ABC, label(0x80106AC4), not_taken(0x80106AD4),
             0x80106B04, 0x80106B24, label(0x80106B2C), 0x80106B38, 0x80106B7C, not_taken(0x80106B8C), 0x80106BA4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD8U(r[A1] + kProbeCentreFlag);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80106AC4);
    NOT_TAKEN(0x80106AB4)
        RUN(2);
        CALL(kTileSolidDown, 0x80106ABC);
    RESUME(0x80106ABC)
        RUN(2);
        GOTO(0x80106BA4);
    LABEL(0x80106AC4)
        r[V0] = LOAD8U(r[S0] + kObjGroundMode);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80106B2C);
    NOT_TAKEN(0x80106AD4)
        // Follow ground: one tile row up for the object and the probe point.
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(2);
        STORE16(r[S0] + kObjYPixel, r[V0] - kTilePixels);
        r[V0] = LOAD16U(r[S1] + kProbeDownY);
        RUN(2);
        STORE16(r[S1] + kProbeDownY, r[V0] - kTilePixels);
        r[A0] = LOAD16S(r[S1] + kProbeSecond);
        r[A1] = LOAD16S(r[S1] + kProbeDownY);
        RUN(2);
        CALL(kMapTileAttr, 0x80106B04);
    RESUME(0x80106B04)
        STORE8(r[S1] + kProbeAttr, r[V0]);
        RUN(1);
        CALL_DOWN_ROUTINE(0x80106B24);
    RESUME(0x80106B24)
        RUN(2);
        GOTO(0x80106BA4);
    LABEL(0x80106B2C)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kTileSolidDown, 0x80106B38);
    RESUME(0x80106B38)
        // Exact: the box bottom from the centre the probe used, looked up again.
        STORE16(r[S1] + kProbeExtension, 0);
        r[V0] = LOAD32(r[S0] + kObjProbeBox);
        r[V1] = LOAD16S(r[S1] + kProbeCentreY);
        r[V0] = LOAD8S(r[V0] + kBoxHalfHeight);
        RUN(2);
        r[V0] += r[V1];
        STORE16(r[S1] + kProbeDownY, r[V0]);
        RUN(5);
        r[V0] = (r[V0] & 15) + 1;
        STORE16(r[S1] + kProbeCorrection, r[V0]);
        r[A0] = LOAD16S(r[S1] + kProbeSecond);
        r[A1] = LOAD16S(r[S1] + kProbeDownY);
        RUN(2);
        CALL(kMapTileAttr, 0x80106B7C);
    RESUME(0x80106B7C)
        STORE8(r[S1] + kProbeAttr, r[V0]);
        RUN(3);
        GOTO_IF(r[V0] == kTileAttrClimb, 0x80106BA4);
    NOT_TAKEN(0x80106B8C)
        CALL_DOWN_ROUTINE(0x80106BA4);
    RESUME(0x80106BA4)
        r[V0] = 1;
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}
