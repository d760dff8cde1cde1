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
#include "translated_game/pickup_steps.h"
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
        CALL_STATE_ROUTINE(kBurstPieceStates, 0x8012A2DC);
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

// fx_burst_random: a0 the parent, a1 the count's addend. Three pieces of parameter 4 on the
// parent's point, then n = a1 + (a draw & 3) + 1 pieces (compared unsigned) whose parameter a
// draw picks from the table; a full pool ends the part it meets. 40-byte frame, s0-s3 from +16:
// s0 the parent, s1 n, s2 the random pieces made, s3 the fixed ones, then the piece.
GAME_ROUTINE(kFxBurstRandom, 74, 0x8012A628, 0x8012A640, 0x8012A648, not_taken(0x8012A650), 0x8012A654, 0x8012A678,
             0x8012A67C, label(0x8012A684), 0x8012A68C, 0x8012A694, 0x8012A698, 0x8012A6A0, not_taken(0x8012A6A8),
             0x8012A6AC, 0x8012A6B8, 0x8012A6E8, 0x8012A6EC, not_taken(0x8012A6F8), 0x8012A6FC)
{
    ROUTINE_BEGIN
        OPEN_FRAME(40, 4);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        r[S1] = r[A1];
        RUN(1);
        r[S3] = 0;
        RUN(2);
        CALL(kRngNext, 0x8012A628);
    RESUME(0x8012A628)
        RUN(6);
        r[S1] = r[S1] + (r[V0] & 3) + 1;
    RESUME(0x8012A640)
        CALL_AT(kObjAllocFx, 0x8012A648)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x8012A684);
    NOT_TAKEN(0x8012A650)
        STORE8(r[V0] + kObjInUse, r[V1]);
    RESUME(0x8012A654)
        STORE8(r[V0] + kObjKind, r[V1]);
        RUN(1);
        STORE8(r[V0] + kObjParam, kBurstFixedParam);
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        r[A1] = LOAD16U(r[S0] + kObjYPixel);
        STORE16(r[V0] + kObjXPixel, r[A0]);
        STORE16(r[V0] + kObjYPixel, r[A1]);
        RUN(1);
        r[S3] += 1;
        RUN(1);
        r[V1] = r[S3] < kBurstFixedPieces ? 1 : 0;
    RESUME(0x8012A678)
        RUN(1);
    RESUME(0x8012A67C)
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8012A640);
    // The random part, tried once even after the fixed part found the pool full.
    LABEL(0x8012A684)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x8012A6FC);
    RESUME(0x8012A68C)
        RUN(2);
        r[S2] = 0;
    RESUME(0x8012A694)
        RUN(1);
    RESUME(0x8012A698)
        CALL_AT(kObjAllocFx, 0x8012A6A0)
        RUN(2);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x8012A6FC);
    NOT_TAKEN(0x8012A6A8)
        STORE8(r[V0] + kObjInUse, r[V1]);
    RESUME(0x8012A6AC)
        STORE8(r[V0] + kObjKind, r[V1]);
        RUN(2);
        r[S3] = r[V0];
        CALL(kRngNext, 0x8012A6B8);
    RESUME(0x8012A6B8)
        RUN(3);
        r[V0] = LOAD8U(kBurstParams + (r[V0] & 15));
        RUN(1);
        STORE8(r[S3] + kObjParam, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(1);
        STORE16(r[S3] + kObjXPixel, r[V0]);
        r[V0] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        STORE16(r[S3] + kObjYPixel, r[V0]);
    RESUME(0x8012A6E8)
        RUN(1);
        r[S2] += 1;
    RESUME(0x8012A6EC)
        RUN(3);
        GOTO_IF(r[S2] < r[S1], 0x8012A698);
    NOT_TAKEN(0x8012A6F8)
        RUN(1);
    RESUME(0x8012A6FC)
        RUN(2);
        CLOSE_FRAME(40, 4);
    ROUTINE_END
}
