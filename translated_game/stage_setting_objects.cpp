// The stage setting objects: effect-pool kinds that only change scene-wide settings. Kind 85
// latches its parameter into the game's status byte once the gate byte reads zero; kind 86
// sets the scroll modes of the three tile layers (the camera's automatic scroll for
// parameters 1 and 2, layer 1's wrapping drift always, layer 2's unless the parameter is 0 or
// 3), each layer only when it is not in that mode already; kind 87 switches tile layer 0's
// drawing depth between its parameter's two fields as the player crosses its line (bit 7: the
// y axis), and lives until it leaves the screen; kind 89 sets the tile renderer's texture-page
// selector. All but kind 87 act once and free themselves without clearing their spawn
// entry's byte.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/scene_marker_steps.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kLayer0Mode = kLayerRecord0 + kLayerMode;
constexpr u32 kLayer1Mode = kLayerRecord1 + kLayerMode;
constexpr u32 kLayer2Mode = kLayerRecord2 + kLayerMode;
constexpr u32 kLayer0Depth = kLayerRecord0 + kLayerDepth;
constexpr u8 kCameraAutoscrollMode = 1, kWrapDriftMode = 3;
constexpr u32 kWrapUpperBound = 0x1D00, kWrapLowerBound = 0x0100;

} // namespace

// Kind 85: waits, a test a frame, while the gate byte is up.
GAME_ROUTINE(kStatusParamLatch, 14, not_taken(0x80132734), kStatusLatchAfterFree)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V1] = LOAD8U(kStatusGate);
        RUN(2);
        r[V0] = r[V1];
        r[V1] = LOAD8U(r[A0] + kObjParam);  // in the branch's delay slot
        GOTO_IF(r[V0] != 0, kStatusLatchAfterFree);
    NOT_TAKEN(0x80132734)
        STORE8(kGameStatusByte, r[V1]);
        RUN(2);
        CALL(kObjFree, kStatusLatchAfterFree);
    RESUME(kStatusLatchAfterFree)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// Layer 1's wrapping drift bounds, in the order it takes them.
#define LAYER1_WRAP_BOUNDS()                                                                      \
    RUN(1);                                                                                                    \
    STORE16(kLayerRecord1 + kLayerWrapUpper, kWrapUpperBound);                                                 \
    RUN(1);                                                                                                    \
    STORE16(kLayerRecord1 + kLayerWrapSubtract, 0x1000);                                                       \
    RUN(1);                                                                                                    \
    STORE16(kLayerRecord1 + kLayerWrapLower, kWrapLowerBound);                                                 \
    STORE16(kLayerRecord1 + kLayerWrapAdd, 0x1000)

// Kind 86: a0 keeps the record and a1 the parameter throughout.
GAME_ROUTINE(kLayerScrollSetup, 108, not_taken(0x80132770), not_taken(0x8013277C), label(0x80132798),
             not_taken(0x801327A4), label(0x801327BC), not_taken(0x801327CC), not_taken(0x80132810), label(0x8013282C),
             not_taken(0x80132838), label(0x80132854), label(0x8013286C), not_taken(0x8013287C), not_taken(0x80132884),
             not_taken(0x80132890), not_taken(0x801328E0), label(0x801328E4), label(0x801328E8), kLayerScrollAfterFree)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8U(kLayer0Mode);
        r[A1] = LOAD8U(r[A0] + kObjParam);
        RUN(3);
        GOTO_IF(r[V0] == kCameraAutoscrollMode, 0x801327BC);
    NOT_TAKEN(0x80132770)
        RUN(3);
        GOTO_IF(r[A1] != 1, 0x80132798);
    NOT_TAKEN(0x8013277C)
        RUN(2);
        STORE8(kLayer0Mode, kCameraAutoscrollMode);
        RUN(2);
        STORE16(kLayerRecord0 + kLayerVx, 4);
        STORE16(kLayerRecord0 + kLayerVy, 0);
    LABEL(0x80132798)
        RUN(3);
        GOTO_IF(r[A1] != 2, 0x801327BC);
    NOT_TAKEN(0x801327A4)
        RUN(2);
        STORE8(kLayer0Mode, kCameraAutoscrollMode);
        STORE16(kLayerRecord0 + kLayerVx, 1);
        STORE16(kLayerRecord0 + kLayerVy, 0);
        RUN(1);
    LABEL(0x801327BC)
        r[V0] = LOAD8U(kLayer1Mode);
        RUN(3);
        GOTO_IF(r[V0] == kWrapDriftMode, 0x8013286C);
    NOT_TAKEN(0x801327CC)
        RUN(1);
        STORE8(kLayer1Mode, kWrapDriftMode);
        LAYER1_WRAP_BOUNDS();
        RUN(8);
        GOTO_IF(r[A1] != 3, 0x8013282C);
    NOT_TAKEN(0x80132810)
        RUN(3);
        STORE16(kLayerRecord1 + kLayerDrift, 0xFFFF);
        RUN(2);
        STORE16(kLayerRecord1 + kLayerBaseY, 0x1500);
        GOTO(0x8013286C);
    LABEL(0x8013282C)
        RUN(3);
        GOTO_IF(r[A1] != 2, 0x80132854);
    NOT_TAKEN(0x80132838)
        RUN(3);
        STORE16(kLayerRecord1 + kLayerDrift, 2);
        RUN(2);
        STORE16(kLayerRecord1 + kLayerBaseY, 0x0F00);
        GOTO(0x8013286C);
    LABEL(0x80132854)
        RUN(2);
        STORE16(kLayerRecord1 + kLayerDrift, 0xFFFF);
        RUN(2);
        STORE16(kLayerRecord1 + kLayerBaseY, 0x0700);
    LABEL(0x8013286C)
        r[V0] = LOAD8U(kLayer2Mode);
        RUN(3);
        GOTO_IF(r[V0] == kWrapDriftMode, 0x801328E8);
    NOT_TAKEN(0x8013287C)
        RUN(2);
        GOTO_IF(r[A1] == 0, 0x801328E8);
    NOT_TAKEN(0x80132884)
        RUN(3);
        GOTO_IF(r[A1] == 3, 0x801328E8);
    NOT_TAKEN(0x80132890)
        // Layer 2 holds its own y of the moment.
        r[V0] = LOAD16U(kLayerRecord2 + kLayerY);
        RUN(1);
        STORE8(kLayer2Mode, kWrapDriftMode);
        RUN(1);
        STORE16(kLayerRecord2 + kLayerWrapUpper, kWrapUpperBound);
        RUN(1);
        STORE16(kLayerRecord2 + kLayerWrapLower, kWrapLowerBound);
        RUN(1);
        STORE16(kLayerRecord2 + kLayerWrapSubtract, 0x1C00);
        STORE16(kLayerRecord2 + kLayerWrapAdd, 0x1C00);
        STORE16(kLayerRecord2 + kLayerBaseY, r[V0]);
        RUN(9);
        r[V1] = 2;
        GOTO_IF(r[A1] != 1, 0x801328E4);
    NOT_TAKEN(0x801328E0)
        RUN(1);
        r[V1] = 1;
    LABEL(0x801328E4)
        STORE16(kLayerRecord2 + kLayerDrift, r[V1]);
    LABEL(0x801328E8)
        RUN(2);
        CALL(kObjFree, kLayerScrollAfterFree);
    RESUME(kLayerScrollAfterFree)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// The object's and the player's coordinate on the parameter's axis.
#define DEPTH_COORDS(field, player)                                                                            \
    r[V1] = LOAD16S(r[S0] + (field));                                                                          \
    RUN(1);                                                                                                    \
    r[V0] = LOAD16S(player);                                                                                   \
    RUN(4)

// Kind 87: "beyond" is the object's coordinate below the player's; the first call only
// records the side.
GAME_ROUTINE(kLayerDepthTrigger, 75, not_taken(0x80132920), label(0x80132944), label(0x80132960),
             not_taken(0x80132980), label(0x8013298C), not_taken(0x801329AC), not_taken(0x801329C4), label(0x801329D8),
             label(0x801329E8), label(0x801329FC), kDepthTriggerAfterOnScreen, not_taken(0x80132A10),
             kDepthTriggerAfterFree)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        GOTO_IF((r[V0] & 0x80) != 0, 0x80132944);
    NOT_TAKEN(0x80132920)
        DEPTH_COORDS(kObjXPixel, kPlayerXPixel);
        RUN(2);
        GOTO(0x80132960);
    LABEL(0x80132944)
        DEPTH_COORDS(kObjYPixel, kPlayerYPixel);
    LABEL(0x80132960)
        RUN(4);
        r[V1] = signed_less(r[V1], r[V0]) ? 1 : 0;
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8013298C);
    NOT_TAKEN(0x80132980)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kMarkerSideSet, r[V1]);
    LABEL(0x8013298C)
        STORE8(r[S0] + kMarkerSide, r[V1]);
        r[V0] = LOAD8U(r[S0] + kMarkerSideSet);
        RUN(6);
        GOTO_IF(r[V0] == r[V1], 0x801329FC);
    NOT_TAKEN(0x801329AC)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(5);
        GOTO_IF(r[V1] == 0, 0x801329D8);
    NOT_TAKEN(0x801329C4)
        RUN(5);
        r[V0] &= 7;
        GOTO(0x801329E8);
    LABEL(0x801329D8)
        RUN(4);
        r[V0] = (r[V0] & 0x70) >> 4;
    LABEL(0x801329E8)
        RUN(3);
        STORE8(kLayer0Depth, r[V0]);
        STORE8(r[S0] + kMarkerSideSet, r[V1]);
    LABEL(0x801329FC)
        MARKER_FREE_OFF_SCREEN(kDepthTriggerAfterOnScreen, 0x80132A10, kDepthTriggerAfterFree);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 89.
GAME_ROUTINE(kTexturePageSelectSet, 11, kTexturePageAfterFree)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(1);
        STORE8(kTexturePageSelector, r[V0]);
        RUN(2);
        CALL(kObjFree, kTexturePageAfterFree);
    RESUME(kTexturePageAfterFree)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
