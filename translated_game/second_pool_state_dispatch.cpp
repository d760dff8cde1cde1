// The per-frame routines of second-pool kinds 7 to 11 and 13 (kind 12's is the homing shot's
// own): each runs the routine its kind's state table gives for the record's state byte. Kinds
// 7, 8, 9 and 13 do nothing more; kinds 10 and 11 are then queued for drawing while in use
// (never freed off screen).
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
