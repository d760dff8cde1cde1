// The ring controller (effect kind 96): state 0 builds a ring of up to six main-pool members
// of kind 44 at the offsets of its table from the camera-limit anchor, linked in allocation
// order with the last pointing back to the head; the later states turn the command byte other
// code writes into the members' order codes: the select phase orders one member by number,
// the line phase waits for the first member beyond a line drawn from the reference x, and the
// finish orders all and releases the controller once no kind-31 object is left.
//
// A ring needs a head: when the main pool had no room at all there is none, and the handlers
// then order no member (the walks would otherwise write through a null link into low RAM).
// A command of 0 in the select phase would name member 0xFFFFFFFF, a walk of four billion
// steps; it is taken as no command.
#include "runtime/kit/translated_kit.h"
#include "translated_game/charge_and_ring_addresses.h"
#include "translated_game/homing_and_burst_addresses.h"  // kFollowerPermission, cleared by the build
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

// The head: the frame, the state x 4 and the table's upper half for the tail.
GAME_ROUTINE(kRingUpdate, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(3);
        r[AT] = kRingStates & 0xFFFF0000u;
        r[V0] <<= 2;
        FALL_THROUGH(kRingDispatch);
    ROUTINE_END
}

GAME_ROUTINE(kRingDispatch, 9, 0x80132D84)
{
    ROUTINE_BEGIN
        RUN(1);
        r[AT] += r[V0];
        r[V0] = LOAD32(r[AT] + (kRingStates & 0xFFFFu));
        RUN(3);
        CALL(r[V0], 0x80132D84);
    RESUME(0x80132D84)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 0. 40-byte frame, s0-s4 from +16: s0 the controller, s1 the offset's index, s2 the
// head, s3 the member made last, s4 the offset entry.
GAME_ROUTINE(kRingBuild, 63, label(0x80132DD0), 0x80132DD8, not_taken(0x80132DE0), not_taken(0x80132E24),
             label(0x80132E30), label(0x80132E34), label(0x80132E38), not_taken(0x80132E4C), not_taken(0x80132E54),
             label(0x80132E58))
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 5);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(kFollowerPermission, 0);
        RUN(3);
        r[S1] = 0;
        r[S2] = 0;
        r[S3] = 0;
        RUN(2);
        r[S4] = kRingOffsets;
    LABEL(0x80132DD0)
        CALL_AT(kObjAlloc, 0x80132DD8)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x80132E38);
    NOT_TAKEN(0x80132DE0)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjKind, kRingMemberKind);
        RUN(1);
        STORE8(r[V0] + kObjParam, kRingMemberParam);
        RUN(1);
        r[A0] = LOAD16U(kRingAnchorX);
        r[A1] = LOAD16U(r[S4] + 0);
        RUN(1);
        STORE16(r[V0] + kObjXPixel, r[A0] + r[A1]);
        STORE32(r[V0] + kRingOwner, r[S0]);
        r[A0] = LOAD16U(kRingAnchorY);
        r[A1] = LOAD16U(r[S4] + 2);
        RUN(1);
        STORE16(r[V0] + kObjYPixel, r[A0] + r[A1]);
        RUN(2);
        GOTO_IF(r[S2] != 0, 0x80132E30);
    NOT_TAKEN(0x80132E24)
        RUN(3);
        r[S2] = r[V0];
        GOTO(0x80132E34);
    LABEL(0x80132E30)
        STORE32(r[S3] + kRingNext, r[V0]);
    LABEL(0x80132E34)
        RUN(1);
        r[S3] = r[V0];
    LABEL(0x80132E38)
        RUN(2);
        r[S1] += 1;
        r[S4] += 4;
        RUN(3);
        GOTO_IF(r[S1] < kRingMembers, 0x80132DD0);
    NOT_TAKEN(0x80132E4C)
        RUN(2);
        GOTO_IF(r[S3] == 0, 0x80132E58);
    NOT_TAKEN(0x80132E54)
        STORE32(r[S3] + kRingNext, r[S2]);
    LABEL(0x80132E58)
        STORE32(r[S0] + kRingHead, r[S2]);
        STORE8(r[S0] + kRingCommand, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        CLOSE_FRAME(40, 5);
    ROUTINE_END
}

// State 1: command 1 starts the select phase, 17 and 18 the line phase (its status cleared);
// then the finish check, whose result is the handler's.
GAME_ROUTINE(kRingIdle, 22, not_taken(0x80132EA8), label(0x80132EB0), not_taken(0x80132EC0), label(0x80132EC8),
             label(0x80132ED0), 0x80132ED8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        r[V1] = LOAD8U(r[A0] + kRingCommand);
        RUN(1);
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[V0] = 2;
        GOTO_IF(r[V1] != kCmdSelect, 0x80132EB0);
    NOT_TAKEN(0x80132EA8)
        RUN(2);
        GOTO(0x80132EC8);
    LABEL(0x80132EB0)
        RUN(4);
        r[V0] = 3;
        GOTO_IF(r[V1] - kCmdLineLeft >= 2, 0x80132ED0);
    NOT_TAKEN(0x80132EC0)
        RUN(1);
        STORE8(kRingLineStatus, 0);
    LABEL(0x80132EC8)
        STORE8(r[A0] + kObjState, r[V0]);
        STORE8(r[A0] + kObjSubState, 0);
    LABEL(0x80132ED0)
        CALL_AT(kRingFinishCheck, 0x80132ED8)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// State 2: the finish check, then the select step of +2.
GAME_ROUTINE(kRingSelectPhase, 21, 0x80132EFC, not_taken(0x80132F04), 0x80132F28)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kRingFinishCheck, 0x80132EFC);
    RESUME(0x80132EFC)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80132F28);
    NOT_TAKEN(0x80132F04)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        r[V0] = LOAD32(kRingSelectSteps + 4 * r[V0]);
        RUN(4);
        r[A0] = r[S0];
        CALL(r[V0], 0x80132F28);
    RESUME(0x80132F28)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kRingSelectBegin, 15, 0x80132F54)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A1] = kOrderSelect;
        CALL(kRingOrderAll, 0x80132F54);
    RESUME(0x80132F54)
        RUN(1);
        STORE8(r[S0] + kRingCommand, kRingWaiting);
        RUN(1);
        STORE8(r[S0] + kObjSubState, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Sub-state 1: a waiting command does nothing, 16 ends the phase, any other orders member
// max(1, command - 1) counted round the ring from the head and marks the command waiting.
GAME_ROUTINE(kRingSelectMember, 29, not_taken(0x80132F88), not_taken(0x80132F94), label(0x80132FA0),
             not_taken(0x80132FAC), label(0x80132FBC), label(0x80132FD0), label(0x80132FE4))
{
    ROUTINE_BEGIN
        r[T0] = LOAD8U(r[A0] + kRingCommand);
        RUN(3);
        GOTO_IF((r[T0] & kRingWaiting) != 0 || r[T0] == 0, 0x80132FE4);
    NOT_TAKEN(0x80132F88)
        RUN(3);
        r[A1] = r[T0] - 1;
        GOTO_IF(r[T0] != kCmdSelectEnd, 0x80132FA0);
    NOT_TAKEN(0x80132F94)
        RUN(2);
        STORE8(r[A0] + kObjSubState, 2);
        RETURN();
    LABEL(0x80132FA0)
        r[V1] = LOAD32(r[A0] + kRingHead);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80132FE4);
    NOT_TAKEN(0x80132FAC)
        RUN(4);
        r[V0] = 1;
        GOTO_IF(!(r[V0] < r[A1]), 0x80132FD0);
    LABEL(0x80132FBC)
        r[V1] = LOAD32(r[V1] + kRingNext);
        RUN(4);
        r[V0] += 1;
        GOTO_IF(r[V0] < r[A1], 0x80132FBC);
    LABEL(0x80132FD0)
        RUN(1);
        STORE8(r[V1] + kRingOrder, kOrderMember);
        RUN(2);
        STORE8(r[A0] + kRingCommand, r[T0] | kRingWaiting);
        RETURN();
    LABEL(0x80132FE4)
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(kRingSelectEnd, 14, 0x80133004)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        r[A1] = kOrderSelectEnd;
        CALL(kRingOrderAll, 0x80133004);
    RESUME(0x80133004)
        STORE8(r[S0] + kRingCommand, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 3: the finish check, then the aim (sub-state 0) or the wait.
GAME_ROUTINE(kRingLinePhase, 22, 0x80133038, not_taken(0x80133040), not_taken(0x8013304C), 0x80133058,
             label(0x80133060), 0x80133068)
{
    ROUTINE_BEGIN
        THROWN_OPEN_CALL(kRingFinishCheck, 0x80133038);
    RESUME(0x80133038)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80133068);
    NOT_TAKEN(0x80133040)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x80133060);
    NOT_TAKEN(0x8013304C)
        RUN(3);
        CALL(kRingLineAim, 0x80133058);
    RESUME(0x80133058)
        RUN(2);
        GOTO(0x80133068);
    LABEL(0x80133060)
        CALL_AT(kRingLineWait, 0x80133068)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

namespace {

// Whether x (sign-extended) lies right of the line `offset` from the reference: 80 left of it
// for command 17, 80 right for 18.
constexpr bool beyond_line(u32 x, u32 reference, i32 offset)
{
    return signed_less(static_cast<u32>(static_cast<i32>(reference) + offset), x);
}

} // namespace

// Sub-state 0: the first of six ring positions from the head beyond the command's line is
// the target (sub-state 1); none sets the line status to 255 and goes back to idle.
GAME_ROUTINE(kRingLineAim, 44, label(0x801330A0), not_taken(0x801330B0), label(0x801330C0), not_taken(0x801330CC),
             label(0x801330DC), label(0x801330EC), label(0x8013311C))
{
    ROUTINE_BEGIN
        STORE32(r[A0] + kRingTarget, 0);
        r[T2] = LOAD8U(r[A0] + kRingCommand);
        r[T3] = LOAD16S(r[A0] + kRingReferenceX);
        r[V1] = LOAD32(r[A0] + kRingHead);
        RUN(1);
        r[T0] = kRingMembers;
        RUN(4);
        GOTO_IF(r[V1] == 0, 0x801330EC);
    LABEL(0x801330A0)
        r[T1] = LOAD16S(r[V1] + kObjXPixel);
        RUN(3);
        GOTO_IF(r[T2] != kCmdLineLeft, 0x801330C0);
    NOT_TAKEN(0x801330B0)
        RUN(4);
        GOTO_IF(beyond_line(r[T1], r[T3], -kRingLineReach), 0x8013311C);
    LABEL(0x801330C0)
        RUN(3);
        GOTO_IF(r[T2] != kCmdLineRight, 0x801330DC);
    NOT_TAKEN(0x801330CC)
        RUN(4);
        GOTO_IF(beyond_line(r[T1], r[T3], kRingLineReach), 0x8013311C);
    LABEL(0x801330DC)
        RUN(1);
        r[T0] -= 1;
        r[V1] = LOAD32(r[V1] + kRingNext);
        RUN(2);
        GOTO_IF(r[T0] != 0, 0x801330A0);
    LABEL(0x801330EC)
        RUN(2);
        STORE8(kRingLineStatus, kRingNoTarget);
        STORE8(r[A0] + kRingCommand, 0);
        RUN(7);
        STORE8(r[A0] + kObjState, 1);
        RETURN();
    LABEL(0x8013311C)
        STORE32(r[A0] + kRingTarget, r[V1]);
        RUN(2);
        STORE8(r[A0] + kObjSubState, 1);
        RETURN();
    ROUTINE_END
}

// Sub-state 1: once the target is on or past the command's line, order 4 into it, idle again,
// and keep the member after it in +16; other commands wait.
GAME_ROUTINE(kRingLineWait, 27, not_taken(0x80133144), label(0x80133154), label(0x8013315C), not_taken(0x80133168),
             label(0x80133178))
{
    ROUTINE_BEGIN
        r[T2] = LOAD8U(r[A0] + kRingCommand);
        r[T3] = LOAD16S(r[A0] + kRingReferenceX);
        r[V1] = LOAD32(r[A0] + kRingTarget);
        RUN(2);
        r[T1] = LOAD16S(r[V1] + kObjXPixel);
        GOTO_IF(r[T2] != kCmdLineLeft, 0x8013315C);
    NOT_TAKEN(0x80133144)
        RUN(4);
        GOTO_IF(!beyond_line(r[T1], r[T3], -kRingLineReach), 0x80133178);
    LABEL(0x80133154)
        RUN(2);
        RETURN();
    LABEL(0x8013315C)
        RUN(3);
        GOTO_IF(r[T2] != kCmdLineRight, 0x80133154);
    NOT_TAKEN(0x80133168)
        RUN(4);
        GOTO_IF(beyond_line(r[T1], r[T3], kRingLineReach), 0x80133154);
    LABEL(0x80133178)
        RUN(1);
        STORE8(r[V1] + kRingOrder, kOrderLine);
        STORE8(r[A0] + kRingCommand, 0);
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        r[V0] = LOAD32(r[V1] + kRingNext);
        RUN(1);
        STORE32(r[A0] + kRingTarget, r[V0]);
        RETURN();
    ROUTINE_END
}

// State 4: order 5 to all once, then the controller released in the first frame no kind-31
// main-pool object is left.
GAME_ROUTINE(kRingFinishPhase, 26, not_taken(0x801331B4), 0x801331C0, label(0x801331D0), 0x801331DC,
             not_taken(0x801331E4), 0x801331EC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x801331D0);
    NOT_TAKEN(0x801331B4)
        RUN(3);
        r[A1] = kOrderFinish;
        CALL(kRingOrderAll, 0x801331C0);
    RESUME(0x801331C0)
        STORE8(r[S0] + kRingCommand, 0);
        RUN(2);
        STORE8(r[S0] + kObjSubState, 1);
        GOTO(0x801331EC);
    LABEL(0x801331D0)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kRingWaitKind;
        CALL(kObjListKind, 0x801331DC);
    RESUME(0x801331DC)
        RUN(2);
        r[A0] = r[S0];
        GOTO_IF(r[V0] != 0, 0x801331EC);
    NOT_TAKEN(0x801331E4)
        CALL_AT(kObjFree, 0x801331EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Command 19 moves to state 4 (v0 1); anything else changes nothing (v0 0).
GAME_ROUTINE(kRingFinishCheck, 10, not_taken(0x80133210), label(0x80133220))
{
    ROUTINE_BEGIN
        r[V1] = LOAD8U(r[A0] + kRingCommand);
        RUN(3);
        r[V0] = 0;
        GOTO_IF(r[V1] != kCmdFinish, 0x80133220);
    NOT_TAKEN(0x80133210)
        RUN(1);
        STORE8(r[A0] + kObjState, 4);
        STORE8(r[A0] + kObjSubState, 0);
        RUN(1);
        r[V0] = 1;
    LABEL(0x80133220)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// a1's low byte into +82 of six successive ring positions from the head.
GAME_ROUTINE(kRingOrderAll, 10, label(0x80133238), label(0x80133248))
{
    ROUTINE_BEGIN
        r[V0] = LOAD32(r[A0] + kRingHead);
        RUN(3);
        r[V1] = kRingMembers;
        GOTO_IF(r[V0] == 0, 0x80133248);
    LABEL(0x80133238)
        STORE8(r[V0] + kRingOrder, r[A1]);
        RUN(2);
        r[V1] -= 1;
        r[V0] = LOAD32(r[V0] + kRingNext);
        GOTO_IF(r[V1] != 0, 0x80133238);
    LABEL(0x80133248)
        RUN(2);
        RETURN();
    ROUTINE_END
}
