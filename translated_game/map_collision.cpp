// The object against the tile map: after the object has moved, a horizontal phase probes
// three points of the box edge it moved towards (none when x did not change), then a vertical
// phase probes three points of the top edge (moving up) or the bottom edge (otherwise), from
// the position the side routines left. Each point's attribute picks a routine from the
// probe direction's table, called through the pc slot with the object and the scratchpad
// work area; the first routine that reports a stop ends the probe. The mirrored box centre
// is x - offset (not x - 1 - offset as for the hitbox).
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// A box offset applied to a position the way the flip bit says: negated when it is set.
constexpr u32 mirrored(u32 position, u32 flip, u8 bit, u32 offset)
{
    return (flip & bit) ? position - offset : position + offset;
}

} // namespace

// obj_map_collide: s0 the object, s1 the work area, s2 the probe box. 32-byte frame: s0 at
// +16, s1 at +20, s2 at +24, ra at +28. v0 is what the vertical probe left.
GAME_ROUTINE(kObjMapCollide, 186, not_taken(0x80106378), 0x80106388, label(0x80106390), not_taken(0x8010639C),
             0x801063AC, not_taken(0x801064BC), 0x801064CC, label(0x801064D4), 0x801064E0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = kMapProbeWork;
        STORE8(r[S0] + kObjMapContact, 0);
        r[S2] = LOAD32(r[S0] + kObjProbeBox);
        // The box centre of the horizontal phase.
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        r[A0] = LOAD8S(r[S2] + kBoxOffsetX);
        RUN(20);
        STORE16(r[S1] + kProbeCentreX, mirrored(r[V1], r[V0], kFlipX, r[A0]));
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        r[A0] = LOAD8S(r[S2] + kBoxOffsetY);
        RUN(20);
        r[A1] = mirrored(r[V1], r[V0], kFlipY, r[A0]);
        STORE16(r[S1] + kProbeSecond, r[A1]);
        // The side-probe line: trailing end, centre, leading end moved in by the inset.
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        r[V0] = LOAD16S(r[S0] + kObjPrevY);
        r[A2] = LOAD8S(r[S2] + kBoxHalfHeight);
        r[A3] = LOAD8S(r[S2] + kBoxInset);
        RUN(20);
        if (signed_less(r[V1], r[V0])) {
            r[T0] = r[A1] + r[A2];
            r[T1] = r[A1] - r[A2] + r[A3];
        } else {
            r[T0] = r[A1] - r[A2];
            r[T1] = r[A1] + r[A2] - r[A3];
        }
        STORE16(r[S1] + kProbeFirst, r[T0]);
        STORE16(r[S1] + kProbeThird, r[T1]);
        STORE8(r[S0] + kObjSideProbe, 0);
        r[V1] = LOAD16S(r[S0] + kObjPrevX);
        r[V0] = LOAD16S(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF(!signed_less(r[V1], r[V0]), 0x80106390);
    NOT_TAKEN(0x80106378)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = r[S2];
        CALL(kMapProbeRight, 0x80106388);
    RESUME(0x80106388)
        RUN(2);
        GOTO(0x801063AC);
    LABEL(0x80106390)
        RUN(3);
        GOTO_IF(!signed_less(r[V0], r[V1]), 0x801063AC);
    NOT_TAKEN(0x8010639C)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = r[S2];
        CALL(kMapProbeLeft, 0x801063AC);
    RESUME(0x801063AC)
        // The box centre of the vertical phase, from the corrected position.
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        r[A0] = LOAD8S(r[S2] + kBoxOffsetX);
        RUN(20);
        r[A1] = mirrored(r[V1], r[V0], kFlipX, r[A0]);
        STORE16(r[S1] + kProbeSecond, r[A1]);
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        r[A0] = LOAD8S(r[S2] + kBoxOffsetY);
        RUN(20);
        STORE16(r[S1] + kProbeCentreY, mirrored(r[V1], r[V0], kFlipY, r[A0]));
        // The ends: the mirrored box probes its right end first.
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        r[A2] = LOAD8S(r[S2] + kBoxHalfWidth);
        RUN(11);
        if (r[V0] & kFlipX) {
            r[T0] = r[A1] + r[A2];
            r[T1] = r[A1] - r[A2];
        } else {
            r[T0] = r[A1] - r[A2];
            r[T1] = r[A1] + r[A2];
        }
        STORE16(r[S1] + kProbeFirst, r[T0]);
        STORE16(r[S1] + kProbeThird, r[T1]);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        r[V0] = LOAD16S(r[S0] + kObjPrevY);
        RUN(3);
        GOTO_IF(signed_less(r[V1], r[V0]), 0x801064D4);
    NOT_TAKEN(0x801064BC)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = r[S2];
        CALL(kMapProbeDown, 0x801064CC);
    RESUME(0x801064CC)
        RUN(2);
        GOTO(0x801064E0);
    LABEL(0x801064D4)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        r[A2] = r[S2];
        CALL(kMapProbeUp, 0x801064E0);
    RESUME(0x801064E0)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// A point's routine: the attribute map_tile_attr gave into W+16, reloaded, and the routine of
// that attribute in the probe's table (s3) called with the object and the work area (s0, s1).
#define PROBE_ROUTINE(back)                                                                                    \
    STORE8(r[S1] + kProbeAttr, r[V0]);                                                                         \
    r[V0] = LOAD8U(r[S1] + kProbeAttr);                                                                        \
    RUN(3);                                                                                                    \
    r[V0] = r[S3] + 4 * r[V0];                                                                                 \
    r[V0] = LOAD32(r[V0]);                                                                                     \
    RUN(3);                                                                                                    \
    r[A0] = r[S0];                                                                                             \
    r[A1] = r[S1];                                                                                             \
    CALL(r[V0], back)

// A point before the last: its routine (its lookup returning to `looked_up`, the routine to
// `called`), a stop going on at `stop`.
#define PROBE_POINT(looked_up, called, stop)                                                                   \
    RESUME(looked_up)                                                                                          \
        PROBE_ROUTINE(called);                                                                                 \
    RESUME(called)                                                                                             \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] != 0, stop)

// A side probe: px from the box centre and the half-width (`PX`, signed 16 bits) in s2, the
// correction `CORRECTION(px)`; the points at W+8, W+10, W+12 as y. 48-byte frame: s0-s3 at
// +16 to +28, ra at +32. `px_run` instructions form px and the correction; then the
// block starts: the returns of the lookups and routine calls, the second and third points'
// lookups and the end.
#define SIDE_PROBE(entry, length, px_run, PX, CORRECTION, back1, back2, second, back3, back4, third, back5,    \
                   done)                                                                                       \
    GAME_ROUTINE(entry, length, back1, back2, not_taken(second), back3, back4, not_taken(third), back5, done)  \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            OPEN_FRAME(48, 4);                                                                                 \
            RUN(2);                                                                                            \
            r[S0] = r[A0];                                                                                     \
            r[S1] = r[A1];                                                                                     \
            r[V0] = LOAD16S(r[S1] + kProbeCentreX);                                                            \
            r[V1] = LOAD8S(r[A2] + kBoxHalfWidth);                                                             \
            RUN(px_run);                                                                                       \
            r[S2] = sext16(PX);                                                                                \
            STORE16(r[S1] + kProbeCorrection, CORRECTION(r[S2]));                                              \
            RUN(2);                                                                                            \
            r[S3] = kSideTileRoutines;                                                                         \
            r[A1] = LOAD16S(r[S1] + kProbeFirst);                                                              \
            RUN(2);                                                                                            \
            r[A0] = r[S2];                                                                                     \
            CALL(kMapTileAttr, back1);                                                                         \
        PROBE_POINT(back1, back2, done);                                                                       \
        NOT_TAKEN(second)                                                                                      \
            r[A1] = LOAD16S(r[S1] + kProbeSecond);                                                             \
            RUN(2);                                                                                            \
            r[A0] = r[S2];                                                                                     \
            CALL(kMapTileAttr, back3);                                                                         \
        PROBE_POINT(back3, back4, done);                                                                       \
        NOT_TAKEN(third)                                                                                       \
            r[A1] = LOAD16S(r[S1] + kProbeThird);                                                              \
            RUN(2);                                                                                            \
            r[A0] = r[S2];                                                                                     \
            CALL(kMapTileAttr, back5);                                                                         \
        RESUME(back5)                                                                                          \
            PROBE_ROUTINE(done);                                                                               \
        RESUME(done)                                                                                           \
            r[V0] = LOAD8U(r[S1] + kProbeAttr);                                                                \
            RUN(1);                                                                                            \
            STORE8(r[S0] + kObjSideProbe, r[V0]);                                                              \
            RUN(2);                                                                                            \
            CLOSE_FRAME(48, 4);                                                                                \
        ROUTINE_END                                                                                            \
    }

// map_probe_right: px = centre + half-width; the correction ~(px & 15), -1 to -16, puts the
// right edge on the last column before px's tile.
#define RIGHT_PX (r[V0] + r[V1])
#define RIGHT_CORRECTION(px) (~((px) & 15))
SIDE_PROBE(kMapProbeRight, 72, 6, RIGHT_PX, RIGHT_CORRECTION, 0x80106554, 0x80106578, 0x80106580, 0x8010658C, 0x801065B0, 0x801065B8, 0x801065C4, 0x801065E8)

// map_probe_left: px = centre - half-width; the correction 16 - (px & 15), 1 to 16, puts the
// left edge on the first column of the next tile.
#define LEFT_PX (r[V0] - r[V1])
#define ROW_CORRECTION(p) (16 - ((p) & 15))
SIDE_PROBE(kMapProbeLeft, 73, 7, LEFT_PX, ROW_CORRECTION, 0x80106678, 0x8010669C, 0x801066A4, 0x801066B0, 0x801066D4, 0x801066DC, 0x801066E8, 0x8010670C)

// map_probe_up: py = centre y - half-height in s2, the correction 16 - (py & 15); the points
// W+8, W+10, W+12 as x. A stop sets the ceiling bit. Frame as the side probes'.
GAME_ROUTINE(kMapProbeUp, 79, 0x8010679C, 0x801067C0, not_taken(0x801067C8), 0x801067D4, 0x801067F8,
             not_taken(0x80106800), 0x8010680C, 0x80106830, label(0x80106838), label(0x80106848))
{
    ROUTINE_BEGIN
        OPEN_FRAME(48, 4);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD16S(r[S1] + kProbeCentreY);
        r[V1] = LOAD8S(r[A2] + kBoxHalfHeight);
        RUN(7);
        r[S2] = sext16(r[V0] - r[V1]);
        STORE16(r[S1] + kProbeCorrection, ROW_CORRECTION(r[S2]));
        RUN(2);
        r[S3] = kUpTileRoutines;
        r[A0] = LOAD16S(r[S1] + kProbeFirst);
        RUN(2);
        r[A1] = r[S2];
        CALL(kMapTileAttr, 0x8010679C);
    PROBE_POINT(0x8010679C, 0x801067C0, 0x80106838);
    NOT_TAKEN(0x801067C8)
        r[A0] = LOAD16S(r[S1] + kProbeSecond);
        RUN(2);
        r[A1] = r[S2];
        CALL(kMapTileAttr, 0x801067D4);
    PROBE_POINT(0x801067D4, 0x801067F8, 0x80106838);
    NOT_TAKEN(0x80106800)
        r[A0] = LOAD16S(r[S1] + kProbeThird);
        RUN(2);
        r[A1] = r[S2];
        CALL(kMapTileAttr, 0x8010680C);
    RESUME(0x8010680C)
        PROBE_ROUTINE(0x80106830);
    RESUME(0x80106830)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80106848);
    LABEL(0x80106838)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(2);
        STORE8(r[S0] + kObjMapContact, r[V0] | kContactCeiling);
    LABEL(0x80106848)
        r[V0] = LOAD8U(r[S1] + kProbeAttr);
        RUN(1);
        STORE8(r[S0] + kObjVerticalProbe, r[V0]);
        RUN(2);
        CLOSE_FRAME(48, 4);
    ROUTINE_END
}

// map_probe_down: py = centre y + half-height, 4 further in follow-ground mode (+67 = 0) with
// the extension 4, else the extension 0; the correction (py & 15) + 1. The centre point first
// with W+17 = 1, then the two ends with W+17 = 0; a stop sets the floor bit. 40-byte frame:
// s0-s3 at +16 to +28, ra at +32.
GAME_ROUTINE(kMapProbeDown, 93, not_taken(0x801068B0), label(0x801068B4), 0x80106910, 0x80106934,
             not_taken(0x8010693C), 0x80106950, 0x80106974, not_taken(0x8010697C), 0x8010698C, 0x801069B0,
             label(0x801069B8), label(0x801069C8))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = LOAD8U(r[S0] + kObjGroundMode);
        RUN(4);
        r[S3] = kDownTileRoutines;
        r[V1] = 0;
        GOTO_IF(r[V0] != 0, 0x801068B4);
    NOT_TAKEN(0x801068B0)
        RUN(1);
        r[V1] = 4;
    LABEL(0x801068B4)
        STORE16(r[S1] + kProbeExtension, r[V1]);
        r[V0] = LOAD16S(r[S1] + kProbeCentreY);
        r[A3] = LOAD8S(r[A2] + kBoxHalfHeight);
        RUN(10);
        r[V0] = r[V0] + r[A3] + r[V1];
        STORE16(r[S1] + kProbeDownY, r[V0]);
        RUN(2);
        STORE16(r[S1] + kProbeCorrection, (r[V0] & 15) + 1);
        RUN(1);
        STORE8(r[S1] + kProbeCentreFlag, 1);
        r[A0] = LOAD16S(r[S1] + kProbeSecond);
        r[A1] = LOAD16S(r[S1] + kProbeDownY);
        RUN(2);
        CALL(kMapTileAttr, 0x80106910);
    PROBE_POINT(0x80106910, 0x80106934, 0x801069B8);
    NOT_TAKEN(0x8010693C)
        STORE8(r[S1] + kProbeCentreFlag, 0);
        r[A0] = LOAD16S(r[S1] + kProbeFirst);
        r[A1] = LOAD16S(r[S1] + kProbeDownY);
        RUN(2);
        CALL(kMapTileAttr, 0x80106950);
    PROBE_POINT(0x80106950, 0x80106974, 0x801069B8);
    NOT_TAKEN(0x8010697C)
        r[A0] = LOAD16S(r[S1] + kProbeThird);
        r[A1] = LOAD16S(r[S1] + kProbeDownY);
        RUN(2);
        CALL(kMapTileAttr, 0x8010698C);
    RESUME(0x8010698C)
        PROBE_ROUTINE(0x801069B0);
    RESUME(0x801069B0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x801069C8);
    LABEL(0x801069B8)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(2);
        STORE8(r[S0] + kObjMapContact, r[V0] | kContactFloor);
    LABEL(0x801069C8)
        r[V0] = LOAD8U(r[S1] + kProbeAttr);
        STORE8(r[S0] + kObjVerticalProbe, r[V0]);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}
