// The one-shot effect and the burst pieces of bank 2. The one-shot effect sets itself up on its
// first frame (its sound panned by position), animates, and goes at its animation's end mark
// or out of view. A burst piece runs its state's routine and, on every second frame by its
// effect-pool slot's parity against the frame counter, offers itself for drawing and goes when
// out of view; its start picks the animation and the next state from its parameter byte and
// throws it with three random draws (flip, sideways speed and sign, upward speed).
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/thrown_object_addresses.h"

using namespace kit;
using namespace game;

// fx_oneshot.
GAME_ROUTINE(kFxOneShot, 46, 0x8012A210, 0x8012A248, 0x8012A250, 0x8012A25C, 0x8012A264, 0x8012A274, 0x8012A27C,
             0x8012A28C, 0x8012A294)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012A25C);
    RESUME(0x8012A210)
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kOneShotLayer);
        STORE8(r[S0] + kObjAnimBank, 2);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot2);
        RUN(1);
        r[V1] = LOAD8U(kBankPalette2);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjPalette, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = 0;
        CALL(kObjAnimSet, 0x8012A248);
    RESUME(0x8012A248)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012A250)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kSfxOneShot;
        CALL(kSfxPlayPanned, 0x8012A25C);
    RESUME(0x8012A25C)
        r[A0] = r[S0];
        CALL_AT(kObjAnimStep, 0x8012A264)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(signed_less(r[V0], 0), 0x8012A28C);
    RESUME(0x8012A274)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012A27C)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012A294);
    RESUME(0x8012A28C)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012A294)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// fx_burst_piece: the state routine by +1 (unbounded), then on alternate frames the window;
// the in-use byte is not read after the state routine.
GAME_ROUTINE(kFxBurstPiece, 33, 0x8012A2DC, 0x8012A300, 0x8012A308, 0x8012A318, 0x8012A320)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(4);
        r[V0] = kBurstPieceStates + 4 * r[V0];
        r[V0] = LOAD32(r[V0]);
        RUN(3);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012A2DC);
    RESUME(0x8012A2DC)
        RUN(1);
        r[V0] = LOAD8U(kFxUpdateIndex);
        RUN(1);
        r[V1] = LOAD8U(kPlayFrameCounter);
        RUN(5);
        GOTO_IF(((r[V0] ^ r[V1]) & 1) == 0, 0x8012A320);
    RESUME(0x8012A300)
        r[A0] = r[S0];
        CALL_AT(kObjVisibleUpdate, 0x8012A308)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012A320);
    RESUME(0x8012A318)
        r[A0] = r[S0];
        CALL_AT(kObjFree, 0x8012A320)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        FALL_THROUGH(kFxBurstPieceExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstPieceExit, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// fx_burst_piece_start (state 0): the look, animation +7 + 4 and state +7 + 1 (a1 and the
// store carry them), then the three draws.
GAME_ROUTINE(kFxBurstPieceStart, 14)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kBurstPieceLayer);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, 2);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        r[V0] = LOAD16U(kBankSlot2);
        r[A1] = r[V1] + 4;
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V1] + 1);
        FALL_THROUGH(kFxPieceLook);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceLook, 17, 0x8012A38C, 0x8012A394, 0x8012A3A0)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD8U(kBankPalette2);
        RUN(1);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(4);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012A38C);
    RESUME(0x8012A38C)
        CALL_AT(kRngNext, 0x8012A394)
        RUN(2);
        STORE8(r[S0] + kObjFlip, r[V0] & 0xC0);
        CALL(kRngNext, 0x8012A3A0);
    // The sideways speed's sign from bit 15; the draw masked to 15 bits in the branch's delay
    // slot, either way.
    RESUME(0x8012A3A0)
        RUN(2);
        r[V1] = r[V0] & 0x8000;
        RUN(2);
        r[V0] &= 0x7FFF;
        JUMP_IF(r[V1] == 0, kFxPieceNegative);
        FALL_THROUGH(kFxPiecePositive);
    ROUTINE_END
}

// The delay-slot word entered on its own: the masking, on into the positive way.
GAME_ROUTINE(kFxPieceMaskSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] &= 0x7FFF;
        FALL_THROUGH(kFxPiecePositive);
    ROUTINE_END
}

GAME_ROUTINE(kFxPiecePositive, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] <<= 3;
        JUMP(kFxPieceVy);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceNegative, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = 0u - (r[V0] << 3);
        FALL_THROUGH(kFxPieceVy);
    ROUTINE_END
}

// vx stored in the draw's delay slot; the upward speed 3 pixels a frame and up to just under 4
// more, and the gravity.
GAME_ROUTINE(kFxPieceVy, 11, 0x8012A3C8)
{
    ROUTINE_BEGIN
        RUN(1);
        STORE32(r[S0] + kObjVx, r[V0]);
        CALL(kRngNext, 0x8012A3C8);
    RESUME(0x8012A3C8)
        RUN(3);
        STORE32(r[S0] + kObjVy, kPieceVyBase + ((r[V0] & 0x7FFF) << 3));
        RUN(1);
        STORE32(r[S0] + kObjAy, kPickupGravity);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(1);
        FALL_THROUGH(kFxPieceExit);
    ROUTINE_END
}

GAME_ROUTINE(kFxPieceExit, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
