// The room transition scrollers: invisible markers on the boundary between two rooms, kind 80
// on a vertical one (the player passes left or right), kind 81 on a horizontal one (up or
// down). Armed, a marker notes the side the player came from (a one-way marker armed from its
// far side frees itself); when the player comes close (kind 81 from below only while
// climbing) it pins the camera on the next room (both limits of the moving axis on the room's
// edge, the other axis frozen where it stands), holds the player and frees the main pool's
// ordinary objects; then, one step a frame, it moves the player through while the camera
// scrolls across, and on the camera's arrival loads the room's limit set, lets the player go
// and either frees itself or arms again for the way back.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_idioms.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/scene_marker_steps.h"
#include "translated_game/spawn_addresses.h"  // `player_release`
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kPlayerYFixed = kPlayerRecord + kObjY;
constexpr u32 kCameraYMode = kLayerRecord0 + kLayerYMode;
constexpr u32 kClimbFlag = kPlayerRecord + kPlayerOnLadder;
// The camera-limit pairs of the two axes, as `camera_limits_set` fills them.
constexpr u32 kLimitX1 = kLayerRecord0 + kLayerTargetXMax, kLimitX2 = kLayerRecord0 + kLayerTargetXMin;
constexpr u32 kLimitY1 = kLayerRecord0 + kLayerTargetYMax, kLimitY2 = kLayerRecord0 + kLayerTargetYMin;

} // namespace

// The handler of the record's state from `states`, a0 unchanged (ten instructions to the
// call's return, five to close).
#define ROOM_DISPATCH(states, ret)                                                                             \
    THROWN_OPEN();                                                                                             \
    r[V0] = LOAD8U(r[S0] + kObjState);                                                                         \
    RUN(2);                                                                                                    \
    r[V0] = LOAD32((states) + 4 * r[V0]);                                                                      \
    RUN(2);                                                                                                    \
    CALL(r[V0], ret);                                                                                          \
    RESUME(ret)                                                                                                \
        CLOSE_FRAME(24, 1)

GAME_ROUTINE(kHroomUpdate, 15, 0x8013218C)
{
    ROUTINE_BEGIN
        ROOM_DISPATCH(kHroomStates, 0x8013218C);
    ROUTINE_END
}

GAME_ROUTINE(kVroomUpdate, 15, 0x8013242C)
{
    ROUTINE_BEGIN
        ROOM_DISPATCH(kVroomStates, 0x8013242C);
    ROUTINE_END
}

// State 0, arming: the side flag, and a one-way marker armed from its far side freed.
#define ROOM_ARM_TAIL(side_test, free_at, exit)                                                       \
    r[V0] = LOAD8U(r[A0] + kObjParam);                                                                         \
    RUN(4);                                                                                                    \
    GOTO_IF((r[V0] & kRoomOneWay) == 0, exit);                                                                 \
    NOT_TAKEN(side_test)                                                                                       \
        r[V0] = LOAD8U(r[A0] + kRoomSide);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, exit);                                                                             \
    NOT_TAKEN(free_at)                                                                                         \
        RUN(2);                                                                                                \
        CALL(kObjFreeClearLink, exit);                                                                         \
    RESUME(exit)                                                                                               \
        CLOSE_RA_FRAME(24)

GAME_ROUTINE(kHroomArm, 28, not_taken(0x801321CC), label(0x801321D4), not_taken(0x801321E8), not_taken(0x801321F8),
             0x80132200)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        STORE8(r[A0] + kRoomSide, 0);
        RUN(1);
        r[V0] = LOAD16S(kPlayerXPixel);
        r[V1] = LOAD16S(r[A0] + kObjXPixel);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], r[V1]), 0x801321D4);
    NOT_TAKEN(0x801321CC)
        RUN(1);
        STORE8(r[A0] + kRoomSide, 1);
    LABEL(0x801321D4)
        ROOM_ARM_TAIL(0x801321E8, 0x801321F8, 0x80132200);
    ROUTINE_END
}

GAME_ROUTINE(kVroomArm, 32, not_taken(0x8013247C), label(0x80132484), not_taken(0x80132498), not_taken(0x801324A8),
             0x801324B0)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        STORE8(r[A0] + kRoomSide, 0);
        STORE8(r[A0] + kRoomClimbTrigger, 0);
        RUN(1);
        r[V0] = signed_half(LOAD16U(kPlayerYPixel));
        r[V1] = LOAD16S(r[A0] + kObjYPixel);
        RUN(6);
        GOTO_IF(!signed_less(r[V0], r[V1]), 0x80132484);
    NOT_TAKEN(0x8013247C)
        RUN(1);
        STORE8(r[A0] + kRoomSide, 1);
    LABEL(0x80132484)
        ROOM_ARM_TAIL(0x80132498, 0x801324A8, 0x801324B0);
    ROUTINE_END
}

// v0 = |a - b|, the difference and its negation each taken as a signed half (the difference
// loads and `rest` instructions to its branch's delay slot, the negation three, falling into
// `abs`).
#define ROOM_DISTANCE(a, b, neg, abs, rest)                                                                   \
    r[V0] = LOAD16U(a);                                                                                        \
    RUN(1);                                                                                                    \
    r[V1] = LOAD16U(b);                                                                                        \
    RUN(rest);                                                                                                 \
    r[V0] = signed_half(r[V0] - r[V1]);                                                                        \
    GOTO_IF(static_cast<i32>(r[V0]) >= 0, abs);                                                                \
    NOT_TAKEN(neg)                                                                                             \
        RUN(3);                                                                                                \
        r[V0] = signed_half(0u - r[V0]);                                                                       \
    LABEL(abs)

// The trigger's tail: the player's hold released first when its +103 flag is up, then held,
// and the main pool's ordinary objects freed (eleven instructions, the calls returning to
// `skip`, `after_hold` and `after_purge`, which the caller opens).
#define ROOM_HOLD_AND_PURGE(release_at, skip, after_hold, after_purge)                                         \
    RUN(1);                                                                                                    \
    r[V0] = LOAD8U(kPlayerRecord + kPlayerByte103);                                                            \
    RUN(3);                                                                                                    \
    GOTO_IF(r[V0] == 0, skip);                                                                                 \
    NOT_TAKEN(release_at)                                                                                      \
        RUN(2);                                                                                                \
        CALL(kPlayerReleaseHold, skip);                                                                        \
    RESUME(skip)                                                                                               \
        RUN(2);                                                                                                \
        CALL(kPlayerSetHold, after_hold);                                                                      \
    RESUME(after_hold)                                                                                         \
        RUN(2);                                                                                                \
        CALL(kObjPurgeMain, after_purge)

// Kind 80, state 1: within 17 pixels of the player horizontally, the trigger; else the
// off-screen test.
GAME_ROUTINE(kHroomWait, 69, not_taken(0x80132250), label(0x8013225C), not_taken(0x80132268), 0x80132270,
             not_taken(0x8013227C), 0x80132284, label(0x8013228C), not_taken(0x801322C8), label(0x801322CC),
             not_taken(0x801322F8), 0x80132300, 0x80132308, 0x80132310)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        ROOM_DISTANCE(r[S0] + kObjXPixel, kPlayerXPixel, 0x80132250, 0x8013225C, 9);
        RUN(3);
        GOTO_IF(signed_less(r[V0], kRoomHTriggerDistance), 0x8013228C);
    NOT_TAKEN(0x80132268)
        MARKER_FREE_OFF_SCREEN(0x80132270, 0x8013227C, 0x80132284);
        RUN(2);
        GOTO(0x80132310);
    LABEL(0x8013228C)
        // The trigger: state 2, the vertical scroll frozen, the view pinned on the next room.
        RUN(1);
        STORE8(r[S0] + kObjState, 2);
        RUN(2);
        r[V0] = LOAD16S(kCameraY);
        RUN(3);
        STORE8(kCameraYMode, 2);
        STORE16(kLimitY1, r[V0]);
        STORE16(kLimitY2, r[V0]);
        r[V0] = LOAD8U(r[S0] + kRoomSide);
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801322CC);
    NOT_TAKEN(0x801322C8)
        RUN(1);
        r[V1] -= kRoomViewWidth;
    LABEL(0x801322CC)
        RUN(4);
        STORE16(kLimitX1, r[V1]);
        STORE16(kLimitX2, r[V1]);
        ROOM_HOLD_AND_PURGE(0x801322F8, 0x80132300, 0x80132308, 0x80132310);
    RESUME(0x80132310)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 81, state 1, in four pieces: the off-screen test, the way from below (climbing and
// level with or above the marker), the distance test; the climb flag's test; the trigger; the
// return.
GAME_ROUTINE(kVroomWait, 43, 0x801324D4, not_taken(0x801324E0), 0x801324E8, label(0x801324F0),
             not_taken(0x80132500), not_taken(0x80132514), not_taken(0x8013252C), label(0x80132534),
             not_taken(0x80132554), label(0x80132560))
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kObjOnScreen, 0x801324D4);
    RESUME(0x801324D4)
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x801324F0);
    NOT_TAKEN(0x801324E0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFreeClearLink, 0x801324E8);
    RESUME(0x801324E8)
        RUN(2);
        JUMP(kVroomWaitReturn);
    LABEL(0x801324F0)
        r[V0] = LOAD8U(r[S0] + kRoomSide);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x80132534);
    NOT_TAKEN(0x80132500)
        RUN(1);
        r[V0] = LOAD8U(kClimbFlag);
        RUN(3);
        JUMP_IF(r[V0] == 0, kVroomWaitReturn);
    NOT_TAKEN(0x80132514)
        RUN(1);
        r[V0] = LOAD16S(kPlayerYPixel);
        r[V1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(3);
        JUMP_IF(signed_less(r[V1], r[V0]), kVroomWaitReturn);
    NOT_TAKEN(0x8013252C)
        RUN(1);
        STORE8(r[S0] + kRoomClimbTrigger, 1);
    LABEL(0x80132534)
        ROOM_DISTANCE(r[S0] + kObjYPixel, kPlayerYPixel, 0x80132554, 0x80132560, 5);
        RUN(3);
        JUMP_IF(signed_less(r[V0], kRoomVTriggerDistance), kVroomWaitTrigger);
        FALL_THROUGH(kVroomWaitClimbTest);
    ROUTINE_END
}

GAME_ROUTINE(kVroomWaitClimbTest, 3)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kRoomClimbTrigger);
        RUN(2);
        JUMP_IF(r[V0] == 0, kVroomWaitReturn);
        FALL_THROUGH(kVroomWaitTrigger);
    ROUTINE_END
}

// The trigger: state 2, the horizontal scroll frozen, the view pinned on the next room.
GAME_ROUTINE(kVroomWaitTrigger, 39, not_taken(0x801325CC), label(0x801325D0), not_taken(0x801325FC), 0x80132604,
             0x8013260C)
{
    ROUTINE_BEGIN
        RUN(3);
        STORE8(r[S0] + kObjState, 2);
        STORE8(r[S0] + kRoomClimbTrigger, 0);
        RUN(3);
        r[V0] = signed_half(LOAD16U(kCameraX));
        RUN(2);
        STORE8(kCameraYMode, 2);
        STORE16(kLimitX1, r[V0]);
        STORE16(kLimitX2, r[V0]);
        r[V0] = LOAD8U(r[S0] + kRoomSide);
        RUN(2);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x801325D0);
    NOT_TAKEN(0x801325CC)
        RUN(1);
        r[V1] -= kRoomViewHeight;
    LABEL(0x801325D0)
        RUN(4);
        STORE16(kLimitY1, r[V1]);
        STORE16(kLimitY2, r[V1]);
        ROOM_HOLD_AND_PURGE(0x801325FC, 0x80132604, 0x8013260C, 0x80132614);
    ROUTINE_END
}

GAME_ROUTINE(kVroomWaitReturn, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2's arrival: on the camera's reaching the first limit of the moving axis, the exit
// set of the side the record's flag names, the vertical scroll back to its ordinary mode, the
// player let go, and the one-way marker freed (which clears the flag too) or the other armed
// again; both ways on to the step at `step` (forty instructions).
#define ROOM_ARRIVAL(camera, limit, exit_sets, at_limit, after_limits, after_release, free_at, after_free, rearm,   \
                     step)                                                                                     \
    THROWN_OPEN();                                                                                             \
    RUN(1);                                                                                                    \
    r[V0] = LOAD16S(camera);                                                                                   \
    r[V1] = LOAD16S(limit);                                                                                    \
    RUN(4);                                                                                                    \
    GOTO_IF(r[V0] != r[V1], step);                                                                             \
    NOT_TAKEN(at_limit)                                                                                        \
        r[V0] = LOAD8U(r[S0] + kObjParam);                                                                     \
        r[V1] = LOAD8U(r[S0] + kRoomSide);                                                                     \
        RUN(10);                                                                                               \
        r[V0] = (exit_sets) + 4 * (r[V0] & 0x7F) + 2 * r[V1];                                                  \
        r[A0] = LOAD16S(r[V0]);                                                                                \
        RUN(2);                                                                                                \
        CALL(kCameraLimitsSet, after_limits);                                                                  \
    RESUME(after_limits)                                                                                       \
        RUN(1);                                                                                                \
        STORE8(kCameraYMode, 0);                                                                               \
        RUN(2);                                                                                                \
        CALL(kPlayerRelease, after_release);                                                                   \
    RESUME(after_release)                                                                                      \
        r[V0] = LOAD8U(r[S0] + kObjParam);                                                                     \
        RUN(4);                                                                                                \
        GOTO_IF((r[V0] & kRoomOneWay) == 0, rearm);                                                            \
    NOT_TAKEN(free_at)                                                                                         \
        RUN(2);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kObjFreeClearLink, after_free);                                                                   \
    RESUME(after_free)                                                                                         \
        RUN(2);                                                                                                \
        GOTO(step);                                                                                            \
    LABEL(rearm)                                                                                               \
        STORE8(r[S0] + kObjState, 0);                                                                          \
    LABEL(step)

// Kind 80, state 2: the player's x one pixel a frame the way the flag names (the fraction
// left), then its animation step.
GAME_ROUTINE(kHroomScroll, 56, not_taken(0x80132350), 0x8013238C, 0x8013239C, not_taken(0x801323B0), 0x801323B8,
             label(0x801323C0), label(0x801323C4), not_taken(0x801323D8), label(0x801323E0), label(0x801323E4),
             0x801323F0)
{
    ROUTINE_BEGIN
        ROOM_ARRIVAL(kCameraX, kLimitX1, kHroomExitSets, 0x80132350, 0x8013238C, 0x8013239C, 0x801323B0, 0x801323B8,
                     0x801323C0, 0x801323C4);
        r[V0] = LOAD8U(r[S0] + kRoomSide);
        RUN(1);
        r[A0] = LOAD16U(kPlayerXPixel);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801323E0);
    NOT_TAKEN(0x801323D8)
        RUN(2);
        r[A0] -= 1;
        GOTO(0x801323E4);
    LABEL(0x801323E0)
        RUN(1);
        r[A0] += 1;
    LABEL(0x801323E4)
        STORE16(kPlayerXPixel, r[A0]);
        RUN(2);
        CALL(kPlayerAnimTick, 0x801323F0);
    RESUME(0x801323F0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Kind 81, state 2: the player's 16.16 y a pixel down or a pixel and a quarter up a frame.
GAME_ROUTINE(kVroomScroll, 60, not_taken(0x80132654), 0x80132690, 0x801326A0, not_taken(0x801326B4), 0x801326BC,
             label(0x801326C4), label(0x801326C8), not_taken(0x801326DC), label(0x801326EC), label(0x801326F4),
             0x80132704)
{
    ROUTINE_BEGIN
        ROOM_ARRIVAL(kCameraY, kLimitY1, kVroomExitSets, 0x80132654, 0x80132690, 0x801326A0, 0x801326B4, 0x801326BC,
                     0x801326C4, 0x801326C8);
        r[V0] = LOAD8U(r[S0] + kRoomSide);
        RUN(1);
        r[A0] = LOAD32(kPlayerYFixed);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801326EC);
    NOT_TAKEN(0x801326DC)
        RUN(4);
        r[A1] = kRoomUpStep;
        GOTO(0x801326F4);
    LABEL(0x801326EC)
        RUN(2);
        r[A1] = kRoomDownStep;
    LABEL(0x801326F4)
        RUN(1);
        r[A0] += r[A1];
        STORE32(kPlayerYFixed, r[A0]);
        RUN(2);
        CALL(kPlayerAnimTick, 0x80132704);
    RESUME(0x80132704)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
