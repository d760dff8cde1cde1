// The per-frame routines of second-pool kinds 7 to 13: each runs the routine its kind's state
// table gives for the record's state byte. Kinds 7, 8, 9 and 13 do nothing more; kinds 10 and
// 11 are then queued for drawing while in use (never freed off screen); kind 12 first counts
// its frame and afterwards gives up an off-screen shot with its claim and the live count.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/homing_and_burst_addresses.h"

using namespace kit;
using namespace game;

// The state routine of `table`, with a0 the record, returning to `ret`.
#define STATE_ROUTINE_CALL(table, ret)                                                                     \
    r[V0] = LOAD8U(r[A0] + kObjState);                                                                     \
    RUN(3);                                                                                                \
    r[V0] = LOAD32((table) + 4 * r[V0]);                                                                   \
    RUN(2);                                                                                                \
    CALL(r[V0], ret)

// Kinds 7, 8, 9 and 13: the state routine and nothing else.
#define STATE_DISPATCH_ONLY(table, ret)                                                                    \
    ROUTINE_BEGIN                                                                                          \
        OPEN_RA_FRAME(24);                                                                                 \
        STATE_ROUTINE_CALL(table, ret);                                                                    \
    RESUME(ret)                                                                                            \
        RUN(2);                                                                                            \
        CLOSE_RA_FRAME(24);                                                                                \
    ROUTINE_END

GAME_ROUTINE(kAccelFlierFrame, 15, 0x801180A0)
{
    STATE_DISPATCH_ONLY(kAccelFlierStates, 0x801180A0)
}

GAME_ROUTINE(kLobFlierFrame, 15, 0x801182E0)
{
    STATE_DISPATCH_ONLY(kLobFlierStates, 0x801182E0)
}

GAME_ROUTINE(kFollowerFrame, 15, 0x801184C8)
{
    STATE_DISPATCH_ONLY(kFollowerStates, 0x801184C8)
}

GAME_ROUTINE(kKind13Frame, 15, 0x801195A4)
{
    STATE_DISPATCH_ONLY(kKind13States, 0x801195A4)
}

// Kinds 10 and 11: the state routine, then the visibility step while the record is in use.
#define STATE_DISPATCH_DRAWN(table, ret, visible, done)                                                    \
    ROUTINE_BEGIN                                                                                          \
        OPEN_FRAME(24, 1);                                                                                 \
        RUN(1);                                                                                            \
        r[S0] = r[A0];                                                                                     \
        STATE_ROUTINE_CALL(table, ret);                                                                    \
    RESUME(ret)                                                                                            \
        r[V0] = LOAD8U(r[S0] + kObjInUse);                                                                 \
        RUN(2);                                                                                            \
        GOTO_IF(r[V0] == 0, done);                                                                         \
    NOT_TAKEN(visible)                                                                                     \
        RUN(2);                                                                                            \
        r[A0] = r[S0];                                                                                     \
        CALL(kObjVisibleUpdate, done);                                                                     \
    RESUME(done)                                                                                           \
        RUN(3);                                                                                            \
        CLOSE_FRAME(24, 1);                                                                                \
    ROUTINE_END

GAME_ROUTINE(kHitSpriteFrame, 24, 0x80118B58, not_taken(0x80118B64), 0x80118B6C)
{
    STATE_DISPATCH_DRAWN(kHitSpriteStates, 0x80118B58, 0x80118B64, 0x80118B6C)
}

GAME_ROUTINE(kAnchorLineFrame, 24, 0x80118CF0, not_taken(0x80118CFC), 0x80118D04)
{
    STATE_DISPATCH_DRAWN(kAnchorLineStates, 0x80118CF0, 0x80118CFC, 0x80118D04)
}

// Kind 12: the frame counter raised first; after the state routine, a shot still in use and
// not visible gives back its target's claim (never below 0) and the live count (no test at
// 0) and goes.
GAME_ROUTINE(kHomingShotFrame, 49, 0x801191F0, not_taken(0x801191FC), 0x80119204, not_taken(0x80119210),
             not_taken(0x8011921C), not_taken(0x80119228), label(0x80119230), 0x80119248)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[S0] + kHomingShotClock);
        RUN(1);
        STORE8(r[S0] + kHomingShotClock, r[V0] + 1);
        STATE_ROUTINE_CALL(kHomingShotStates, 0x801191F0);
    RESUME(0x801191F0)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80119248);
    NOT_TAKEN(0x801191FC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80119204);
    RESUME(0x80119204)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80119248);
    NOT_TAKEN(0x80119210)
        r[V1] = LOAD32(r[S0] + kObjTarget);
        RUN(2);
        GOTO_IF(r[V1] == 0, 0x80119230);
    NOT_TAKEN(0x8011921C)
        r[V0] = LOAD8U(r[V1] + kObjTargetCount);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80119230);
    NOT_TAKEN(0x80119228)
        RUN(1);
        STORE8(r[V1] + kObjTargetCount, r[V0] - 1);
    LABEL(0x80119230)
        RUN(1);
        r[V0] = LOAD8U(kHomingShotLive);
        RUN(1);
        STORE8(kHomingShotLive, r[V0] - 1);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80119248);
    RESUME(0x80119248)
        RUN(8);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
