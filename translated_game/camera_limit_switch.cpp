// The camera-limit side switch (kind 77): an invisible marker on one axis (its parameter's bit
// 7: y, else x) that remembers the side of it the player was on when the camera limits were
// last set and, on each crossing, loads the limit set of the new side from its pair in
// `camswitch_sets`. Its first on-screen frame only records the side; off screen it is freed
// with its spawn entry's byte cleared before anything else, and its side is forgotten.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

// The marker's and the player's coordinate, each read as a half and sign-extended.
#define CAMSWITCH_COORDS(field, player)                                                                        \
    r[V1] = signed_half(LOAD16U(r[S0] + (field)));                                                             \
    RUN(1);                                                                                                    \
    r[V0] = signed_half(LOAD16U(player));                                                                      \
    RUN(4)

GAME_ROUTINE(kCameraLimitSwitch, 74, 0x80132050, not_taken(0x8013205C), 0x80132064, label(0x8013206C),
             not_taken(0x80132080), label(0x801320A8), label(0x801320C4), not_taken(0x801320DC), label(0x801320E8),
             not_taken(0x80132100), 0x80132144, label(0x80132150))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjOnScreen, 0x80132050);
    RESUME(0x80132050)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x8013206C);
    NOT_TAKEN(0x8013205C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x80132064);
    RESUME(0x80132064)
        RUN(2);
        GOTO(0x80132150);
    LABEL(0x8013206C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[V0] &= 0x80;
        GOTO_IF(r[V0] != 0, 0x801320A8);
    NOT_TAKEN(0x80132080)
        CAMSWITCH_COORDS(kObjXPixel, kPlayerXPixel);
        RUN(3);
        GOTO(0x801320C4);
    LABEL(0x801320A8)
        CAMSWITCH_COORDS(kObjYPixel, kPlayerYPixel);
    LABEL(0x801320C4)
        // v1 = the side: 1 when the marker's coordinate is the smaller.
        RUN(2);
        r[V1] = signed_less(r[V1], r[V0]) ? 1 : 0;
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801320E8);
    NOT_TAKEN(0x801320DC)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kMarkerSideSet, r[V1]);
    LABEL(0x801320E8)
        STORE8(r[S0] + kMarkerSide, r[V1]);
        r[V0] = LOAD8U(r[S0] + kMarkerSideSet);
        r[V1] = LOAD8U(r[S0] + kMarkerSide);
        RUN(3);
        GOTO_IF(r[V0] == r[V1], 0x80132150);
    NOT_TAKEN(0x80132100)
        // The new side's set number out of the marker's pair.
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(6);
        r[V0] = kCamswitchSets + 4 * (r[V0] & 0x7F);
        r[A0] = LOAD8U(r[S0] + kMarkerSide);
        RUN(6);
        r[V0] += 2 * r[A0];
        r[A0] = LOAD16S(r[V0]);
        RUN(2);
        CALL(kCameraLimitsSet, 0x80132144);
    RESUME(0x80132144)
        r[V0] = LOAD8U(r[S0] + kMarkerSide);
        RUN(1);
        STORE8(r[S0] + kMarkerSideSet, r[V0]);
    LABEL(0x80132150)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
