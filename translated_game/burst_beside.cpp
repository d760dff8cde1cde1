// The random effect burst beside its object (`fx_burst_random_offset`): the burst of
// `fx_burst_random` — three pieces of parameter 4, then 1 to 4 (plus a1) pieces whose
// parameter a draw picks from the burst table — with every piece a2's low half of pixels
// beside the object (the other side while the object is mirrored), the x kept to 16 bits.
// One guest routine of sixteen fragments, each falling through into the next; its loops go
// back to a fragment's entry. s0 the object, s1 the count, s2 the offset, s3 and s4 the two
// loops' counts, s5 the piece, s6 and s7 hold 1 and 4.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/pickup_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kFrameBytes = 56;

} // namespace

#define BURST_SAVE_(i) STORE32(r[SP] + 16 + 4 * (i), r[S0 + (i)]);
#define BURST_LOAD_(i) r[S0 + (i)] = LOAD32(r[SP] + 16 + 4 * (i));

GAME_ROUTINE(kFxBurstOffset, 3)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrameBytes;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        FALL_THROUGH(kFxBurstOffsetSave);
    ROUTINE_END
}

// The other saves, the arguments kept, the count's draw.
GAME_ROUTINE(kFxBurstOffsetSave, 16, 0x8012A75C)
{
    ROUTINE_BEGIN
        STORE32(r[SP] + 24, r[S2]);
        STORE32(r[SP] + 28, r[S3]);
        STORE32(r[SP] + 32, r[S4]);
        STORE32(r[SP] + 36, r[S5]);
        STORE32(r[SP] + 40, r[S6]);
        STORE32(r[SP] + 44, r[S7]);
        STORE32(r[SP] + 48, r[RA]);
        RUN(2);
        r[S0] = r[A0];
        r[S1] = r[A1];
        RUN(2);
        r[S2] = r[A2];  // its low half is what the sums keep
        CALL(kRngNext, 0x8012A75C);
    RESUME(0x8012A75C)
        RUN(3);
        r[S1] = r[S1] + (r[V0] & 3) + 1;
        RUN(2);
        r[S6] = 1;
        r[S7] = kBurstFixedParam;
        FALL_THROUGH(kFxBurstOffsetCounts);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetCounts, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[S3] = 0;
        r[S4] = 0;
        FALL_THROUGH(kFxBurstOffsetFixed);
    ROUTINE_END
}

// A fixed piece; a full pool ends the fixed part at once.
GAME_ROUTINE(kFxBurstOffsetFixed, 14, 0x8012A780, 0x8012A78C, 0x8012A7AC)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kObjAllocFx, 0x8012A780);
    RESUME(0x8012A780)
        RUN(1);
        r[S5] = r[V0];
        r[T0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        JUMP_IF(r[V0] == 0, kFxBurstOffsetRandom);
    RESUME(0x8012A78C)
        STORE8(r[S5] + kObjInUse, r[S6]);
        STORE8(r[S5] + kObjKind, r[S6]);
        STORE8(r[S5] + kObjParam, r[S7]);
        r[T1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(4);
        // Beside it, the sum in the branch's delay slot; the mirrored side replaces it.
        r[V0] = r[T1] + r[S2];
        JUMP_IF((r[T0] & kFlipX) == 0, kFxBurstOffsetFixedNext);
    RESUME(0x8012A7AC)
        RUN(1);
        r[V0] = r[T1] - r[S2];
        FALL_THROUGH(kFxBurstOffsetFixedNext);
    ROUTINE_END
}

// Its x and y; three of them. The y's store is the loop branch's delay slot.
GAME_ROUTINE(kFxBurstOffsetFixedNext, 4)
{
    ROUTINE_BEGIN
        STORE16(r[S5] + kObjXPixel, r[V0]);
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        r[S3] += 1;
        RUN(1);
        DELAY_IN_NEXT(STORE16(r[S5] + kObjYPixel, r[V1]));
        JUMP_IF(r[S3] < kBurstFixedPieces, kFxBurstOffsetFixed);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetFixedY, 1)
{
    ROUTINE_BEGIN
        STORE16(r[S5] + kObjYPixel, r[V1]);
        FALL_THROUGH(kFxBurstOffsetRandom);
    ROUTINE_END
}

// The random part while its count is below the drawn one; a full pool ends the burst.
GAME_ROUTINE(kFxBurstOffsetRandom, 9, not_taken(0x8012A7CC), 0x8012A7D4, 0x8012A7DC)
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[S4] == r[S1], kFxBurstOffsetRestore);
    NOT_TAKEN(0x8012A7CC)
        RUN(2);
        CALL(kObjAllocFx, 0x8012A7D4);
    RESUME(0x8012A7D4)
        RUN(1);
        r[S5] = r[V0];
        RUN(1);
        JUMP_IF(r[V0] == 0, kFxBurstOffsetRestore);
    RESUME(0x8012A7DC)
        STORE8(r[S5] + kObjInUse, r[S6]);
        STORE8(r[S5] + kObjKind, r[S6]);
        RUN(1);
        FALL_THROUGH(kFxBurstOffsetDraw);
    ROUTINE_END
}

// The draw that picks its parameter.
GAME_ROUTINE(kFxBurstOffsetDraw, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kRngNext, 0x8012A7F0);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetPiece, 17, 0x8012A7FC, 0x8012A808, not_taken(0x8012A830))
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] = LOAD8U(kBurstParams + (r[V0] & 15));
    RESUME(0x8012A7FC)
        STORE8(r[S5] + kObjParam, r[V0]);
        RUN(2);
    RESUME(0x8012A808)
        r[T0] = LOAD8U(r[S0] + kObjFlip);
        r[T1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(6);
        r[V0] = r[T1] + r[S2];
        RUN(2);
        JUMP_IF((r[T0] & kFlipX) == 0, kFxBurstOffsetX);
    NOT_TAKEN(0x8012A830)
        // The mirrored side: this word is also the next entry's.
        RUN(1);
        r[V0] = r[T1] - r[S2];
        FALL_THROUGH(kFxBurstOffsetX);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetMirror, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = r[T1] - r[S2];
        FALL_THROUGH(kFxBurstOffsetX);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetX, 1)
{
    ROUTINE_BEGIN
        STORE16(r[S5] + kObjXPixel, r[V0]);
        FALL_THROUGH(kFxBurstOffsetNext);
    ROUTINE_END
}

// Its y, the next while the count is below the drawn one; the y's store is the branch's
// delay slot.
GAME_ROUTINE(kFxBurstOffsetNext, 4)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(1);
        r[S4] += 1;
        RUN(2);
        DELAY_IN_NEXT(STORE16(r[S5] + kObjYPixel, r[V1]));
        JUMP_IF(r[S4] != r[S1], kFxBurstOffsetRandom);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetY, 1)
{
    ROUTINE_BEGIN
        STORE16(r[S5] + kObjYPixel, r[V1]);
        FALL_THROUGH(kFxBurstOffsetRestore);
    ROUTINE_END
}

// The saved registers back, the frame released.
GAME_ROUTINE(kFxBurstOffsetRestore, 4)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 48);
        r[S7] = LOAD32(r[SP] + 44);
        r[S6] = LOAD32(r[SP] + 40);
        r[S5] = LOAD32(r[SP] + 36);
        FALL_THROUGH(kFxBurstOffsetRestoreMore);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetRestoreMore, 5)
{
    ROUTINE_BEGIN
        r[S4] = LOAD32(r[SP] + 32);
        r[S3] = LOAD32(r[SP] + 28);
        r[S2] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        FALL_THROUGH(kFxBurstOffsetReturn);
    ROUTINE_END
}

GAME_ROUTINE(kFxBurstOffsetReturn, 6)
{
    ROUTINE_BEGIN
        RUN(6);
        r[SP] += kFrameBytes;
        RETURN();
    ROUTINE_END
}
