// The restart-point marker (kind 68): an invisible marker that, once the player reaches its
// line in its direction, writes its number into the stage's restart point and is removed for
// good; waiting, it is freed with its spawn entry's byte cleared once off screen, so that it
// can come back. The coordinates are sign-extended and compared unsigned, so a negative one
// ranks above every other. A marker whose number the restart point already holds is removed
// at once. Direction sub-types above 3 test as sub-type 0 (the compare chain falls through to
// its first test).
#include "runtime/kit/translated_kit.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/scene_marker_steps.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

// One direction's test: v0 = 1 while the marker is not reached (`first` below `second`, the
// sign-extended halves compared unsigned), then on to the restart point's check (six
// instructions).
#define RESTART_TEST(first, second, check)                                                                     \
    RUN(1);                                                                                                    \
    r[V0] = LOAD16S(first);                                                                                    \
    r[V1] = LOAD16S(second);                                                                                   \
    RUN(3);                                                                                                    \
    r[V0] = r[V0] < r[V1] ? 1 : 0;                                                                             \
    GOTO_IF(r[V0] != 0, check)

GAME_ROUTINE(kRestartMarker, 79, not_taken(0x80131E00), label(0x80131E20), not_taken(0x80131E30),
             not_taken(0x80131E38), not_taken(0x80131E40), not_taken(0x80131E58), label(0x80131E60),
             not_taken(0x80131E78), label(0x80131E80), not_taken(0x80131E98), label(0x80131EA0),
             label(0x80131EB8), label(0x80131EC4), not_taken(0x80131EDC), 0x80131EE4, label(0x80131EEC),
             0x80131EF4, not_taken(0x80131F00), 0x80131F08)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80131E20);
    NOT_TAKEN(0x80131E00)
        // The first frame: its direction and number out of the parameter.
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = r[V0] >> 4;
        r[V0] &= 0x0F;
        STORE8(r[S0] + kMarkerDirection, r[V1]);
        STORE8(r[S0] + kMarkerNumber, r[V0]);
    LABEL(0x80131E20)
        r[V0] = LOAD8U(r[S0] + kMarkerDirection);
        RUN(3);
        r[V1] = 2;
        GOTO_IF(r[V0] == 1, 0x80131E60);
    NOT_TAKEN(0x80131E30)
        RUN(2);
        r[V1] = 3;
        GOTO_IF(r[V0] == 2, 0x80131E80);
    NOT_TAKEN(0x80131E38)
        RUN(2);
        GOTO_IF(r[V0] == r[V1], 0x80131EA0);
    NOT_TAKEN(0x80131E40)
        RESTART_TEST(kPlayerXPixel, r[S0] + kObjXPixel, 0x80131EC4);  // reached moving right
    NOT_TAKEN(0x80131E58)
        RUN(2);
        GOTO(0x80131EB8);
    LABEL(0x80131E60)
        RESTART_TEST(r[S0] + kObjXPixel, kPlayerXPixel, 0x80131EC4);  // moving left
    NOT_TAKEN(0x80131E78)
        RUN(2);
        GOTO(0x80131EB8);
    LABEL(0x80131E80)
        RESTART_TEST(kPlayerYPixel, r[S0] + kObjYPixel, 0x80131EC4);  // moving down
    NOT_TAKEN(0x80131E98)
        RUN(2);
        GOTO(0x80131EB8);
    LABEL(0x80131EA0)
        RESTART_TEST(r[S0] + kObjYPixel, kPlayerYPixel, 0x80131EC4);  // moving up
    LABEL(0x80131EB8)
        r[V0] = LOAD8U(r[S0] + kMarkerNumber);
        RUN(1);
        STORE8(kRestartPoint, r[V0]);
    LABEL(0x80131EC4)
        // Reached now or before: removed with its spawn entry still marked.
        RUN(1);
        r[V0] = LOAD8U(kRestartPoint);
        r[V1] = LOAD8U(r[S0] + kMarkerNumber);
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x80131EEC);
    NOT_TAKEN(0x80131EDC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80131EE4);
    RESUME(0x80131EE4)
        RUN(2);
        GOTO(0x80131F08);
    LABEL(0x80131EEC)
        MARKER_FREE_OFF_SCREEN(0x80131EF4, 0x80131F00, 0x80131F08);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
