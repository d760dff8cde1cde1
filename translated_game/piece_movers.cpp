// The burst pieces' movers (their states 1 to 6): one gravity move a frame, three of them
// stepping the animation first, and in five of them a landing on ground (a map attribute of 16
// or more under a piece that is not rising) that sends the piece back up at half its speed in
// state 6, where it falls on without a further bounce. The position is not corrected.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// The frame (24 bytes, s0 then ra), the record into s0 in the first call's delay slot.
#define MOVER_OPEN(first, ret)                                                                                 \
    OPEN_FRAME(24, 1);                                                                                         \
    RUN(2);                                                                                                    \
    r[S0] = r[A0];                                                                                             \
    CALL(first, ret)

// The landing test's answer in v0; the bounce state rides in v1 from the branch's delay slot
// (`branch`: GOTO_IF to a block of the routine, JUMP_IF to another host function).
#define MOVER_TEST(branch, exit)                                                                               \
    RUN(2);                                                                                                    \
    r[V1] = kPieceBounced;                                                                                     \
    branch(r[V0] == 0, exit)

// The bounce: state 6, then vy negated and halved (an arithmetic shift).
#define MOVER_STATE_AND_LOAD()                                                                                 \
    STORE8(r[S0] + kObjState, r[V1]);                                                                          \
    r[V1] = LOAD32(r[S0] + kObjVy)
#define MOVER_HALVE(lead)                                                                                      \
    RUN(lead);                                                                                                 \
    STORE32(r[S0] + kObjVy, static_cast<u32>(static_cast<i32>(0u - r[V1]) >> 1))

// func_8012A3F8 (state 1): the animation, the move, the landing.
GAME_ROUTINE(kPieceFallStep, 13, 0x8012A40C, 0x8012A414, 0x8012A41C, 0x8012A424)
{
    ROUTINE_BEGIN
        MOVER_OPEN(kObjAnimStep, 0x8012A40C);
    RESUME(0x8012A40C)
        r[A0] = r[S0];
        CALL_AT(kObjMoveGravity, 0x8012A414)
        r[A0] = r[S0];
        CALL_AT(kObjLandTest, 0x8012A41C)
        MOVER_TEST(JUMP_IF, kPieceFallStepExit);
    RESUME(0x8012A424)
        MOVER_STATE_AND_LOAD();
        FALL_THROUGH(kPieceFallStepBounce);
    ROUTINE_END
}

GAME_ROUTINE(kPieceFallStepBounce, 3)
{
    ROUTINE_BEGIN
        MOVER_HALVE(2);
        FALL_THROUGH(kPieceFallStepExit);
    ROUTINE_END
}

GAME_ROUTINE(kPieceFallStepExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// func_8012A44C (state 3): the move and the landing; the branch's delay-slot word is an entry
// of its own.
GAME_ROUTINE(kPieceFall, 9, 0x8012A460, 0x8012A468)
{
    ROUTINE_BEGIN
        MOVER_OPEN(kObjMoveGravity, 0x8012A460);
    RESUME(0x8012A460)
        r[A0] = r[S0];
        CALL_AT(kObjLandTest, 0x8012A468)
        MOVER_TEST(JUMP_IF, kPieceFallExit);
        FALL_THROUGH(kPieceFallBounce);
    ROUTINE_END
}

GAME_ROUTINE(kPieceFallSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V1] = kPieceBounced;
        FALL_THROUGH(kPieceFallBounce);
    ROUTINE_END
}

GAME_ROUTINE(kPieceFallBounce, 5)
{
    ROUTINE_BEGIN
        MOVER_STATE_AND_LOAD();
        MOVER_HALVE(2);
        FALL_THROUGH(kPieceFallExit);
    ROUTINE_END
}

GAME_ROUTINE(kPieceFallExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// func_8012A498 (state 2) and func_8012A538 (state 5): the move and the landing, one host
// function each.
#define MOVER_ONE_FUNCTION(first, at_land, at_test, at_bounce, at_close)                                       \
    ROUTINE_BEGIN                                                                                              \
        MOVER_OPEN(first, at_land);                                                                            \
    RESUME(at_land)                                                                                            \
        r[A0] = r[S0];                                                                                         \
        CALL_AT(kObjLandTest, at_test)                                                                         \
        MOVER_TEST(GOTO_IF, at_close);                                                                                \
    RESUME(at_bounce)                                                                                          \
        MOVER_STATE_AND_LOAD();                                                                                \
        MOVER_HALVE(2);                                                                                        \
    RESUME(at_close)                                                                                           \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END

GAME_ROUTINE(kPieceFallB, 19, 0x8012A4AC, 0x8012A4B4, 0x8012A4BC, 0x8012A4D0)
{
    MOVER_ONE_FUNCTION(kObjMoveGravity, 0x8012A4AC, 0x8012A4B4, 0x8012A4BC, 0x8012A4D0)
}

GAME_ROUTINE(kPieceFallC, 19, 0x8012A54C, 0x8012A554, 0x8012A55C, 0x8012A570)
{
    MOVER_ONE_FUNCTION(kObjMoveGravity, 0x8012A54C, 0x8012A554, 0x8012A55C, 0x8012A570)
}

// func_8012A4E4 (state 4): the animation, the move and the landing, one host function.
GAME_ROUTINE(kPieceFallStepB, 21, 0x8012A4F8, 0x8012A500, 0x8012A508, 0x8012A510, 0x8012A524)
{
    ROUTINE_BEGIN
        MOVER_OPEN(kObjAnimStep, 0x8012A4F8);
    RESUME(0x8012A4F8)
        r[A0] = r[S0];
        CALL_AT(kObjMoveGravity, 0x8012A500)
        r[A0] = r[S0];
        CALL_AT(kObjLandTest, 0x8012A508)
        MOVER_TEST(GOTO_IF, 0x8012A524);
    RESUME(0x8012A510)
        MOVER_STATE_AND_LOAD();
        MOVER_HALVE(2);
    RESUME(0x8012A524)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// func_8012A584 (state 6): the animation and the move, never a bounce.
GAME_ROUTINE(kPieceFallNoBounce, 12, 0x8012A598, 0x8012A5A0)
{
    ROUTINE_BEGIN
        MOVER_OPEN(kObjAnimStep, 0x8012A598);
    RESUME(0x8012A598)
        r[A0] = r[S0];
        CALL_AT(kObjMoveGravity, 0x8012A5A0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// obj_land_test: 0 for a rising object (the map not read), else whether the tile attribute under
// its whole-pixel point is 16 or more. ra alone in a 24-byte frame.
GAME_ROUTINE(kObjLandTest, 18, 0x8012A5D0, 0x8012A5E0, 0x8012A5EC)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        r[V1] = LOAD32(r[A0] + kObjVy);
        RUN(4);
        r[V0] = 0;
        GOTO_IF(signed_less(0, r[V1]), 0x8012A5EC);
    RESUME(0x8012A5D0)
        r[A1] = LOAD16S(r[A0] + kObjYPixel);
        r[A0] = LOAD16S(r[A0] + kObjXPixel);
        RUN(2);
        CALL(kMapTileAttr, 0x8012A5E0);
    RESUME(0x8012A5E0)
        RUN(3);
        r[V0] = (r[V0] & 0xFF) >= kLandingAttr ? 1 : 0;
    RESUME(0x8012A5EC)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
