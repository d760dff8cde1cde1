// The owner-bound effect's (kind 42) working states 2-9. States 2 and 3 wait on a kind-59
// owner (variant 1 until its sub-state 5; variant 3 while it stands in state 4 short of
// sub-state 3), play a closing animation and hand over to a successor of variant 8; state 4
// scatters three kind-59 objects and a kind-6 effect once its owner lets go; state 5 and state 9
// fall until the tile under them has an attribute and play a landing animation out; states 6-8
// stay while their owner holds and go (at once, after a linger or after a closing animation).
#include "runtime/kit/translated_kit.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/owner_bound_effect_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The owner's kind and variant as the upper half of its word at +4 holds them.
constexpr u32 owner_pair(u8 kind, u8 variant)
{
    return static_cast<u32>(kind | variant << 8);
}

} // namespace

// The owner (word +60, kept in v1) tested as states 4 and 6 test it: to `fails` when it is free
// or not kind 59 of `variant` (its kind and variant as the upper half of its word at +4); the
// pair's test is the block at `pair`.
#define BOUND_OWNER_TEST(variant, fails, pair)                                                                 \
        r[V1] = LOAD32(r[S0] + kObjFxOwner);                                                                   \
        RUN(1);                                                                                                \
        r[V0] = LOAD8U(r[V1] + kObjInUse);                                                                     \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] == 0, fails);                                                                            \
    NOT_TAKEN(pair)                                                                                            \
        r[A0] = LOAD32(r[V1] + kObjByte4);                                                                     \
        RUN(4);                                                                                                \
        r[A1] = owner_pair(kBoundOwnerKind, variant);                                                          \
        GOTO_IF((r[A0] >> 16) != r[A1], fails);

// States 2 and 3: the animation stepped, then the waiting steps that follow in the next entry
// (jumped to, on this frame) while +2 is 0, else the shared closing step called.
#define BOUND_STATE_BODY(stepped, to_close, closing, closed, waiting)                                          \
    ROUTINE_BEGIN                                                                                              \
        OPEN_OBJECT_FRAME();                                                                                   \
        RUN(2);                                                                                                \
        CALL(kObjAnimStep, stepped);                                                                           \
    RESUME(stepped)                                                                                            \
        r[V0] = LOAD8U(r[S0] + kObjSubState);                                                                  \
        RUN(3);                                                                                                \
        GOTO_IF(r[V0] != 0, closing);                                                                          \
    NOT_TAKEN(to_close)                                                                                        \
        RUN(2);                                                                                                \
        JUMP(waiting);                                                                                         \
    LABEL(closing)                                                                                             \
        RUN(3);                                                                                                \
        r[A0] = r[S0];                                                                                         \
        CALL(kOwnerFxSucceed, closed);                                                                         \
    RESUME(closed)                                                                                             \
        CLOSE_FRAME(24, 1);                                                                                    \
    ROUTINE_END

GAME_ROUTINE(kOwnerFxWaitFive, 20, 0x8012F63C, not_taken(0x8012F64C), label(0x8012F654), 0x8012F660)
{
    BOUND_STATE_BODY(0x8012F63C, 0x8012F64C, 0x8012F654, 0x8012F660, kOwnerFxWaitFiveLoad)
}

// State 2's wait: the owner and its in-use byte, with the values its test compares built in a1
// (kind 59 and variant 1 as the word's upper half), t0 (the mask) and a2 (sub-state 5).
GAME_ROUTINE(kOwnerFxWaitFiveLoad, 8)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(r[S0] + kObjFxOwner);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(5);
        r[A1] = owner_pair(kBoundOwnerKind, 1) << 16;
        r[T0] = 0xFFFF0000u;
        r[A2] = 5;
        FALL_THROUGH(kOwnerFxWaitFiveTest);
    ROUTINE_END
}

// Closing starts for a free owner, another kind or variant, or sub-state 5: animation
// (2 x variant + 12) & 0xFE and +2 = 1; drawn either way.
GAME_ROUTINE(kOwnerFxWaitFiveTest, 27, not_taken(0x8012F69C), not_taken(0x8012F6B0), label(0x8012F6C0), 0x8012F6DC,
             label(0x8012F6E4), 0x8012F6EC)
{
    ROUTINE_BEGIN
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012F6C0);
    NOT_TAKEN(0x8012F69C)
        r[A0] = LOAD32(r[V1] + kObjByte4);
        RUN(4);
        GOTO_IF((r[A0] & r[T0]) != r[A1], 0x8012F6C0);
    NOT_TAKEN(0x8012F6B0)
        r[V0] = LOAD8U(r[V1] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != r[A2], 0x8012F6E4);
    LABEL(0x8012F6C0)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[A1] = ((r[V0] << 1) + 524) & 0xFE;
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012F6DC);
    RESUME(0x8012F6DC)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjSubState, r[V0]);
    LABEL(0x8012F6E4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012F6EC);
    RESUME(0x8012F6EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The closing step of states 2 and 3: drawn until the closing animation shows its end mark;
// then a successor of variant 8 in the first free record (its +58 from bits 0 and 1 of this
// record's: 0, 2 or 1), and this record freed, successor or not.
GAME_ROUTINE(kOwnerFxSucceed, 49, not_taken(0x8012F720), 0x8012F728, label(0x8012F730), 0x8012F738,
             not_taken(0x8012F744), not_taken(0x8012F78C), not_taken(0x8012F79C), label(0x8012F7A0), label(0x8012F7A4),
             0x8012F7B0)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(signed_less(r[V0], 0), 0x8012F730);
    NOT_TAKEN(0x8012F720)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012F728);
    RESUME(0x8012F728)
        RUN(2);
        GOTO(0x8012F7B0);
    LABEL(0x8012F730)
        RUN(2);
        CALL(kObjAllocFx, 0x8012F738);
    RESUME(0x8012F738)
        RUN(3);
        r[V1] = 1;
        GOTO_IF(r[V0] == 0, 0x8012F7A4);
    NOT_TAKEN(0x8012F744)
        STORE8(r[V0] + kObjInUse, r[V1]);
        RUN(1);
        r[V1] = kOwnerFxKind;
        STORE8(r[V0] + kObjKind, r[V1]);
        RUN(1);
        r[V1] = kOwnerFxSuccessorVariant;
        STORE8(r[V0] + kObjParam, r[V1]);
        r[A0] = LOAD32(r[S0] + kObjX);
        r[A1] = LOAD32(r[S0] + kObjY);
        RUN(1);
        STORE32(r[V0] + kObjX, r[A0]);
        STORE32(r[V0] + kObjY, r[A1]);
        r[A0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[V0] + kObjFlip, r[A0]);
        r[A0] = LOAD8U(r[S0] + kObjFxSelector);
        RUN(2);
        r[A1] = r[A0] & 1;
        RUN(2);
        r[V1] = 0;  // in the branch's delay slot
        GOTO_IF(r[A1] == 0, 0x8012F7A0);
    NOT_TAKEN(0x8012F78C)
        RUN(2);
        r[A0] &= 2;
        r[V1] = 2;
        RUN(2);
        GOTO_IF(r[A0] != 0, 0x8012F7A0);
    NOT_TAKEN(0x8012F79C)
        RUN(1);
        r[V1] = 1;
    LABEL(0x8012F7A0)
        STORE8(r[V0] + kObjFxSelector, r[V1]);
    LABEL(0x8012F7A4)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012F7B0);
    RESUME(0x8012F7B0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

GAME_ROUTINE(kOwnerFxWaitStand, 20, 0x8012F7DC, not_taken(0x8012F7EC), label(0x8012F7F4), 0x8012F800)
{
    BOUND_STATE_BODY(0x8012F7DC, 0x8012F7EC, 0x8012F7F4, 0x8012F800, kOwnerFxWaitStandSteps)
}

// State 3's opening (to the end mark, then animation 22 for variant 4, else 23, and +3 = 1) and
// wait (while the owner is in use, kind 59 variant 3, in state 4 and short of sub-state 3);
// the closing animation is 24 for variant 4, else 12, with +2 = 1. Drawn in every case.
GAME_ROUTINE(kOwnerFxWaitStandSteps, 58, not_taken(0x8012F824), not_taken(0x8012F834), not_taken(0x8012F844),
             label(0x8012F848), 0x8012F850, label(0x8012F85C), not_taken(0x8012F874), not_taken(0x8012F890),
             not_taken(0x8012F8A4), label(0x8012F8B8), not_taken(0x8012F8CC), label(0x8012F8D0), 0x8012F8D8,
             label(0x8012F8E0), 0x8012F8E8)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012F85C);
    NOT_TAKEN(0x8012F824)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012F8E0);
    NOT_TAKEN(0x8012F834)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = 4;
        r[A1] = 22;  // in the branch's delay slot
        GOTO_IF(r[V0] == r[V1], 0x8012F848);
    NOT_TAKEN(0x8012F844)
        RUN(1);
        r[A1] = 23;
    LABEL(0x8012F848)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012F850);
    RESUME(0x8012F850)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kObjByte3, r[V0]);  // in the jump's delay slot
        GOTO(0x8012F8E0);
    LABEL(0x8012F85C)
        r[V1] = LOAD32(r[S0] + kObjFxOwner);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012F8B8);
    NOT_TAKEN(0x8012F874)
        r[A0] = LOAD32(r[V1] + kObjByte4);
        RUN(6);
        r[A1] = owner_pair(kBoundOwnerKind, 3);
        GOTO_IF((r[A0] >> 16) != r[A1], 0x8012F8B8);
    NOT_TAKEN(0x8012F890)
        r[V0] = LOAD8U(r[V1] + kObjState);
        RUN(4);
        r[A1] = 4;
        GOTO_IF(r[V0] != r[A1], 0x8012F8B8);
    NOT_TAKEN(0x8012F8A4)
        r[V0] = LOAD8U(r[V1] + kObjSubState);
        RUN(4);
        r[A1] = 3;
        GOTO_IF(r[V0] != r[A1], 0x8012F8E0);
    LABEL(0x8012F8B8)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(4);
        r[V1] = 4;
        r[A1] = 24;  // in the branch's delay slot
        GOTO_IF(r[V0] == r[V1], 0x8012F8D0);
    NOT_TAKEN(0x8012F8CC)
        RUN(1);
        r[A1] = 12;
    LABEL(0x8012F8D0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012F8D8);
    RESUME(0x8012F8D8)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjSubState, r[V0]);
    LABEL(0x8012F8E0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012F8E8);
    RESUME(0x8012F8E8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 4: drawn while its owner (kind 59, variant 3) is in use short of sub-state 3. Then
// three tries at a main-pool object (kind 59, a variant from the table by a draw, x the
// effect's + a draw & 63 - 32, y + a draw & 15 - 7, +95 by which side of the effect its x word
// lies), a kind-6 effect 25 to 32 pixels to a random side (bank 109, its layer one less at
// random), and the effect freed. 32-byte frame: s0 the effect, s1 the count and then the
// distance and the kind-6 effect, s2 the new object.
GAME_ROUTINE(kOwnerFxScatter, 109, 0x8012F91C, not_taken(0x8012F934), not_taken(0x8012F948), not_taken(0x8012F958),
             0x8012F960, label(0x8012F968), label(0x8012F96C), 0x8012F974, not_taken(0x8012F97C), 0x8012F990,
             0x8012F9A8, 0x8012F9C4, label(0x8012F9EC), not_taken(0x8012F9FC), 0x8012FA04, 0x8012FA18,
             not_taken(0x8012FA28), label(0x8012FA30), label(0x8012FA34), 0x8012FA4C, not_taken(0x8012FA58),
             0x8012FA7C, label(0x8012FA8C), 0x8012FA94)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        RUN(1);
        r[S0] = r[A0];
        RUN(2);
        CALL(kObjAnimStep, 0x8012F91C);
    RESUME(0x8012F91C)
        BOUND_OWNER_TEST(3, 0x8012F968, 0x8012F934)
    NOT_TAKEN(0x8012F948)
        r[V0] = LOAD8U(r[V1] + kObjSubState);
        RUN(3);
        r[A1] = 3;
        GOTO_IF(r[V0] == r[A1], 0x8012F968);
    NOT_TAKEN(0x8012F958)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012F960);
    RESUME(0x8012F960)
        RUN(2);
        GOTO(0x8012FA94);
    LABEL(0x8012F968)
        RUN(1);
        r[S1] = 0;
    LABEL(0x8012F96C)
        RUN(2);
        CALL(kObjAlloc, 0x8012F974);
    RESUME(0x8012F974)
        RUN(2);
        r[S2] = r[V0];  // in the branch's delay slot
        GOTO_IF(r[S2] == 0, 0x8012F9EC);
    NOT_TAKEN(0x8012F97C)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S2] + kObjInUse, r[V0]);
        RUN(2);
        r[V0] = kBoundOwnerKind;
        STORE8(r[S2] + kObjKind, r[V0]);  // in the call's delay slot
        CALL(kRngNext, 0x8012F990);
    RESUME(0x8012F990)
        RUN(3);
        r[V0] = LOAD8U(kOwnerFxScatterVariants + (r[V0] & 7));
        RUN(1);
        STORE8(r[S2] + kObjParam, r[V0]);  // in the call's delay slot
        CALL(kRngNext, 0x8012F9A8);
    RESUME(0x8012F9A8)
        r[V1] = LOAD16U(r[S0] + kObjXPixel);
        RUN(3);
        r[V0] = r[V1] + (r[V0] & 63) - 32;
        STORE16(r[S2] + kObjXPixel, r[V0]);
        RUN(1);
        STORE8(r[S2] + kObjFlip, 0);  // in the call's delay slot
        CALL(kRngNext, 0x8012F9C4);
    RESUME(0x8012F9C4)
        r[V1] = LOAD16U(r[S0] + kObjYPixel);
        RUN(3);
        r[V0] = r[V1] + (r[V0] & 15) - 7;
        STORE16(r[S2] + kObjYPixel, r[V0]);
        r[V0] = LOAD32(r[S2] + kObjX);
        r[V1] = LOAD32(r[S0] + kObjX);
        RUN(2);
        r[V0] = (signed_less(r[V0], r[V1]) ? 1 : 0) + 6;
        STORE8(r[S2] + kScatterSide, r[V0]);
    LABEL(0x8012F9EC)
        RUN(4);
        r[S1] += 1;
        GOTO_IF(signed_less(r[S1], kScatterCount), 0x8012F96C);
    NOT_TAKEN(0x8012F9FC)
        RUN(2);
        CALL(kRngNext, 0x8012FA04);
    RESUME(0x8012FA04)
        RUN(3);
        r[S1] = 32 - (r[V0] & 7);
        RUN(2);
        CALL(kRngNext, 0x8012FA18);
    RESUME(0x8012FA18)
        r[A0] = LOAD16U(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF((r[V0] & 1) == 0, 0x8012FA30);
    NOT_TAKEN(0x8012FA28)
        RUN(2);
        r[A0] -= r[S1];  // in the jump's delay slot
        GOTO(0x8012FA34);
    LABEL(0x8012FA30)
        RUN(1);
        r[A0] += r[S1];
    LABEL(0x8012FA34)
        RUN(2);
        r[A0] = signed_half(r[A0]);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(1);
        r[A2] = kScatterFxParam;
        RUN(2);
        CALL(kFxSpawnXy, 0x8012FA4C);
    RESUME(0x8012FA4C)
        RUN(3);
        r[S1] = r[V0];
        r[V0] = kOwnerFxBank;  // in the branch's delay slot
        GOTO_IF(r[S1] == 0, 0x8012FA8C);
    NOT_TAKEN(0x8012FA58)
        STORE8(r[S1] + kObjAnimBank, r[V0]);
        RUN(1);
        r[V0] = 1;
        STORE8(r[S1] + kObjFxParam, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kOwnerFxPalette);
        RUN(1);
        STORE8(r[S1] + kObjPalette, r[V0]);
        RUN(2);
        CALL(kRngNext, 0x8012FA7C);
    RESUME(0x8012FA7C)
        r[V1] = LOAD8U(r[S0] + kObjDrawLayer);
        RUN(2);
        r[V1] -= r[V0] & 1;
        STORE8(r[S1] + kObjDrawLayer, r[V1]);
    LABEL(0x8012FA8C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012FA94);
    RESUME(0x8012FA94)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}

// ---- State 5: a piece falling with a speed limit ----

// Falling: gravity while vy is above -0x5C000, else vy = -0x60000 and a plain move; the
// animation stepped; the landing test follows in the next entry with a0, a1 = x, y.
GAME_ROUTINE(kOwnerFxFall, 23, not_taken(0x8012FAD0), not_taken(0x8012FAE0), 0x8012FAEC, label(0x8012FAF4), 0x8012FAFC,
             0x8012FB04)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        r[V1] = kOwnerFxFallLimit;
        JUMP_IF(r[V0] != 0, kOwnerFxFallLanded);
    NOT_TAKEN(0x8012FAD0)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(3);
        r[V1] = signed_less(r[V1], r[V0]) ? 1 : 0;
        r[A0] = r[S0];  // in the branch's delay slot
        GOTO_IF(r[V1] != 0, 0x8012FAF4);
    NOT_TAKEN(0x8012FAE0)
        RUN(2);
        r[V0] = kOwnerFxFallFastest;
        STORE32(r[S0] + kObjVy, r[V0]);  // in the call's delay slot
        CALL(kObjMove, 0x8012FAEC);
    RESUME(0x8012FAEC)
        RUN(2);
        GOTO(0x8012FAFC);
    LABEL(0x8012FAF4)
        RUN(2);
        CALL(kObjMoveGravity, 0x8012FAFC);
    RESUME(0x8012FAFC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012FB04);
    RESUME(0x8012FB04)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        FALL_THROUGH(kOwnerFxFallLanding);
    ROUTINE_END
}

// Landing where the tile under it has an attribute: animation 6 and +2 = 1.
GAME_ROUTINE(kOwnerFxFallLanding, 10, 0x8012FB14, not_taken(0x8012FB1C), 0x8012FB28)
{
    ROUTINE_BEGIN
        RUN(2);
        CALL(kMapTileAttr, 0x8012FB14);
    RESUME(0x8012FB14)
        RUN(2);
        JUMP_IF(r[V0] == 0, kOwnerFxFallDraw);
    NOT_TAKEN(0x8012FB1C)
        RUN(1);
        r[A0] = r[S0];
        RUN(2);
        r[A1] = 6;
        CALL(kObjAnimSet, 0x8012FB28);
    RESUME(0x8012FB28)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kObjSubState, r[V0]);  // in the jump's delay slot
        JUMP(kOwnerFxFallDraw);
    ROUTINE_END
}

// Landed: freed at the landing animation's end mark, whatever the frame counter says.
GAME_ROUTINE(kOwnerFxFallLanded, 6, 0x8012FB3C)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012FB3C);
    RESUME(0x8012FB3C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        JUMP_IF(signed_less(r[V0], 0), kOwnerFxFallFree);
        FALL_THROUGH(kOwnerFxFallDraw);
    ROUTINE_END
}

// Only on frames whose counter is odd: offered for drawing, and freed once off screen.
GAME_ROUTINE(kOwnerFxFallDraw, 12, not_taken(0x8012FB64), 0x8012FB6C, 0x8012FB74)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kPlayFrameCounter);
        RUN(4);
        JUMP_IF((r[V0] & 1) == 0, kOwnerFxFallExit);
    NOT_TAKEN(0x8012FB64)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012FB6C);
    RESUME(0x8012FB6C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjOnScreen, 0x8012FB74);
    RESUME(0x8012FB74)
        RUN(2);
        JUMP_IF(r[V0] != 0, kOwnerFxFallExit);
        FALL_THROUGH(kOwnerFxFallFree);
    ROUTINE_END
}

GAME_ROUTINE(kOwnerFxFallFree, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kOwnerFxFallExit);
    ROUTINE_END
}

GAME_ROUTINE(kOwnerFxFallExit, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- States 6-9 ----

// State 6: freed once its owner is free, not kind 59 variant 6, or has +88 set with +90 equal
// to the effect's +59; drawn otherwise.
GAME_ROUTINE(kOwnerFxMatch, 37, 0x8012FBB0, not_taken(0x8012FBC8), not_taken(0x8012FBDC), not_taken(0x8012FBEC),
             label(0x8012FC00), 0x8012FC08, label(0x8012FC10), 0x8012FC18)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        CALL(kObjAnimStep, 0x8012FBB0);
    RESUME(0x8012FBB0)
        BOUND_OWNER_TEST(6, 0x8012FC00, 0x8012FBC8)
    NOT_TAKEN(0x8012FBDC)
        r[V0] = LOAD8U(r[V1] + kOwnerMatchSet);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012FC10);
    NOT_TAKEN(0x8012FBEC)
        r[V0] = LOAD8U(r[V1] + kOwnerMatchValue);
        r[A0] = LOAD8U(r[S0] + kObjFxMatch);
        RUN(3);
        GOTO_IF(r[V0] != r[A0], 0x8012FC10);
    LABEL(0x8012FC00)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012FC08);
    RESUME(0x8012FC08)
        RUN(2);
        GOTO(0x8012FC18);
    LABEL(0x8012FC10)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012FC18);
    RESUME(0x8012FC18)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 7: the opening to its end mark, then animation 32 with +56 = +59 + 1; the wait until
// the owner is free or sets +82; then +59 + 1 frames (a byte count) and freed.
GAME_ROUTINE(kOwnerFxLinger, 54, 0x8012FC44, not_taken(0x8012FC50), not_taken(0x8012FC5C), 0x8012FC68,
             label(0x8012FC84), not_taken(0x8012FC90), not_taken(0x8012FCA8), label(0x8012FCB4), label(0x8012FCC0),
             not_taken(0x8012FCD8), 0x8012FCE0, label(0x8012FCE8), 0x8012FCF0)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        CALL(kObjAnimStep, 0x8012FC44);
    RESUME(0x8012FC44)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012FC84);
    NOT_TAKEN(0x8012FC50)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012FCE8);
    NOT_TAKEN(0x8012FC5C)
        RUN(1);
        r[A0] = r[S0];
        RUN(2);
        r[A1] = 32;
        CALL(kObjAnimSet, 0x8012FC68);
    RESUME(0x8012FC68)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjSubState, r[V0]);
        STORE8(r[S0] + kObjByte3, 0);
        r[V0] = LOAD8U(r[S0] + kObjFxMatch);
        RUN(2);
        r[V0] += 1;
        STORE8(r[S0] + kObjFxCountdown, r[V0]);  // in the jump's delay slot
        GOTO(0x8012FCE8);
    LABEL(0x8012FC84)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012FCC0);
    NOT_TAKEN(0x8012FC90)
        r[V1] = LOAD32(r[S0] + kObjFxOwner);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012FCB4);
    NOT_TAKEN(0x8012FCA8)
        r[V0] = LOAD8U(r[V1] + kOwnerLetGo);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012FCE8);
    LABEL(0x8012FCB4)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kObjByte3, r[V0]);  // in the jump's delay slot
        GOTO(0x8012FCE8);
    LABEL(0x8012FCC0)
        r[V0] = LOAD8U(r[S0] + kObjFxCountdown);
        RUN(1);
        r[V0] -= 1;
        STORE8(r[S0] + kObjFxCountdown, r[V0]);
        RUN(3);
        GOTO_IF((r[V0] & 0xFF) != 0, 0x8012FCE8);
    NOT_TAKEN(0x8012FCD8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012FCE0);
    RESUME(0x8012FCE0)
        RUN(2);
        GOTO(0x8012FCF0);
    LABEL(0x8012FCE8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012FCF0);
    RESUME(0x8012FCF0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 8: the entry of +58 (taken before the step, kept in s1): the opening to its end mark,
// then the entry's waiting animation; the wait until the owner is free or its +82 equals the
// entry's byte 2; the entry's closing animation to its end mark, then freed.
GAME_ROUTINE(kOwnerFxTriple, 61, 0x8012FD30, not_taken(0x8012FD3C), not_taken(0x8012FD48), 0x8012FD54,
             label(0x8012FD64), not_taken(0x8012FD74), not_taken(0x8012FD8C), label(0x8012FDA0), 0x8012FDAC,
             label(0x8012FDB8), not_taken(0x8012FDC8), 0x8012FDD0, label(0x8012FDD8), 0x8012FDE0)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[V0] = LOAD8U(r[A0] + kObjFxSelector);
        RUN(3);
        r[S1] = kOwnerFxTriples + 4 * r[V0];
        RUN(2);
        CALL(kObjAnimStep, 0x8012FD30);
    RESUME(0x8012FD30)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012FD64);
    NOT_TAKEN(0x8012FD3C)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012FDD8);
    NOT_TAKEN(0x8012FD48)
        r[A1] = LOAD8U(r[S1] + 0);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012FD54);
    RESUME(0x8012FD54)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjSubState, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjByte3, 0);  // in the jump's delay slot
        GOTO(0x8012FDD8);
    LABEL(0x8012FD64)
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012FDB8);
    NOT_TAKEN(0x8012FD74)
        r[V1] = LOAD32(r[S0] + kObjFxOwner);
        RUN(1);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x8012FDA0);
    NOT_TAKEN(0x8012FD8C)
        r[V0] = LOAD8U(r[V1] + kOwnerLetGo);
        r[V1] = LOAD8U(r[S1] + 2);
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x8012FDD8);
    LABEL(0x8012FDA0)
        r[A1] = LOAD8U(r[S1] + 1);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012FDAC);
    RESUME(0x8012FDAC)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kObjByte3, r[V0]);  // in the jump's delay slot
        GOTO(0x8012FDD8);
    LABEL(0x8012FDB8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012FDD8);
    NOT_TAKEN(0x8012FDC8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012FDD0);
    RESUME(0x8012FDD0)
        RUN(2);
        GOTO(0x8012FDE0);
    LABEL(0x8012FDD8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012FDE0);
    RESUME(0x8012FDE0)
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// State 9: a piece falling under gravity without a limit until the tile under it has an
// attribute; landing, animation 29, or 27 within 16 pixels of the view limit's left or past
// 304 from it; freed at the landing animation's end mark; drawn otherwise.
GAME_ROUTINE(kOwnerFxDrop, 50, 0x8012FE10, not_taken(0x8012FE1C), 0x8012FE24, 0x8012FE34, not_taken(0x8012FE3C),
             0x8012FE48, not_taken(0x8012FE60), label(0x8012FE70), 0x8012FE7C, label(0x8012FE84), 0x8012FE8C,
             label(0x8012FE94), not_taken(0x8012FEA4), 0x8012FEAC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        CALL(kObjAnimStep, 0x8012FE10);
    RESUME(0x8012FE10)
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x8012FE94);
    NOT_TAKEN(0x8012FE1C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveGravity, 0x8012FE24);
    RESUME(0x8012FE24)
        r[A0] = LOAD16S(r[S0] + kObjXPixel);
        r[A1] = LOAD16S(r[S0] + kObjYPixel);
        RUN(2);
        CALL(kMapTileAttr, 0x8012FE34);
    RESUME(0x8012FE34)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012FE84);
    NOT_TAKEN(0x8012FE3C)
        RUN(1);
        r[A0] = r[S0];
        RUN(2);
        r[A1] = 29;
        CALL(kObjAnimSet, 0x8012FE48);
    RESUME(0x8012FE48)
        RUN(1);
        r[V0] = LOAD16S(kOwnerFxViewLimit);
        r[V1] = LOAD16S(r[S0] + kObjXPixel);
        RUN(3);
        GOTO_IF(signed_less(r[V1], r[V0] + 16), 0x8012FE70);
    NOT_TAKEN(0x8012FE60)
        RUN(4);
        GOTO_IF(!signed_less(r[V0] + 304, r[V1]), 0x8012FE7C);
    LABEL(0x8012FE70)
        RUN(1);
        r[A0] = r[S0];
        RUN(2);
        r[A1] = 27;
        CALL(kObjAnimSet, 0x8012FE7C);
    RESUME(0x8012FE7C)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjSubState, r[V0]);
    LABEL(0x8012FE84)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012FE8C);
    RESUME(0x8012FE8C)
        RUN(2);
        GOTO(0x8012FEAC);
    LABEL(0x8012FE94)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012FE84);
    NOT_TAKEN(0x8012FEA4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012FEAC);
    RESUME(0x8012FEAC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
