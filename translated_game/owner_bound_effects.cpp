// The owner-bound effect (kind 42 of the effect pool): its kind routine, which runs the handler
// of its state from the game's table; its first frame, which takes bank 109, the draw layer and
// animation of its variant's entry, runs the entry's set-up (a phase-locked start, a companion
// of variant 4, a velocity or a draw layer from a table, a random hop) and stores the entry's
// working state last; and state 1, which plays its opening animation out, loops a second one
// while its kind-58 owner stays in sub-state 2, then plays a closing one and goes.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/owner_bound_effect_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kOwnerFx, 15, 0x8012F200)
{
    DISPATCH_BY(kObjState, kOwnerFxStates, 0x8012F200)
}

// State 0: the bank's slot and palette, the entry's layer and animation; its set-up (slot 10 +
// the index, none for 255) called from the table; then the entry's state, read again.
GAME_ROUTINE(kOwnerFxSetUp, 44, 0x8012F264, not_taken(0x8012F284), 0x8012F29C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kOwnerFxBank);
        RUN(1);
        r[V0] = LOAD16U(kOwnerFxSlot);
        RUN(1);
        r[V1] = LOAD8U(kOwnerFxPalette);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjPalette, r[V1]);
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] = kOwnerFxVariants + kOwnerFxEntryBytes * r[V1];
        r[A1] = LOAD8U(r[V0] + kOwnerFxVariantAnim);
        r[V1] = LOAD8U(r[V0] + kOwnerFxVariantLayer);
        STORE8(r[S0] + kObjDrawLayer, r[V1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012F264);
    RESUME(0x8012F264)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V1] = kOwnerFxVariants + kOwnerFxEntryBytes * r[V0];
        r[V1] = LOAD8U(r[V1] + kOwnerFxVariantSetUp);
        RUN(3);
        r[V0] = kOwnerFxNoSetUp;
        GOTO_IF(r[V1] == r[V0], 0x8012F29C);
    NOT_TAKEN(0x8012F284)
        RUN(3);
        r[V0] = LOAD32(kOwnerFxSetUps + 4 * r[V1]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012F29C);
    RESUME(0x8012F29C)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(1);
        r[V0] = LOAD8U(kOwnerFxVariants + kOwnerFxEntryBytes * r[V0] + kOwnerFxVariantState);
        STORE8(r[S0] + kObjState, r[V0]);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Set-up 0: the animation state 0 started, placed n = +57 ticks in at three ticks a frame:
// frame n / 3 (the compiled division, the high word of n x 0xAAAAAAAB shifted by 1) and the
// timer 3 - n mod 3. n is kept in s1 across the call; the quotient is worked out again after.
GAME_ROUTINE(kOwnerFxPhaseStart, 20, 0x8012F2F8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD8U(r[A0] + kObjFxPhase);
        RUN(2);
        r[V0] = 0xAAAAAAABu;
        MULTU(r[S1], r[V0]);
        r[A1] = LOAD8U(r[A0] + kObjAnimNumber);
        r[V0] = MFHI();
        RUN(2);
        r[V0] >>= 1;
        RUN(1);
        r[A2] = r[V0] & 0xFF;
        CALL(kObjAnimSetAt, 0x8012F2F8);
    RESUME(0x8012F2F8)
        RUN(2);
        r[V0] = 0xAAAAAAABu;
        MULTU(r[S1], r[V0]);
        r[V0] = MFHI();
        RUN(2);
        r[V0] >>= 1;
        r[V1] = r[V0] << 1;
        FALL_THROUGH(kOwnerFxPhaseTimer);
    ROUTINE_END
}

GAME_ROUTINE(kOwnerFxPhaseTimer, 11)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V1] += r[V0];
        r[V1] = r[S1] - r[V1];
        RUN(2);
        r[V0] = 3 - r[V1];
        STORE8(r[S0] + kObjFrameTimer, r[V0]);
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// Set-up 1: a companion of variant 4 in the first free record after this one (none when the
// pool has no room there), at this record's position, facing and owner.
GAME_ROUTINE(kOwnerFxCompanion, 30, 0x8012F354, not_taken(0x8012F360), label(0x8012F3A0))
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(2);
        CALL(kObjAllocFxAfter, 0x8012F354);
    RESUME(0x8012F354)
        RUN(3);
        r[V1] = r[V0];
        GOTO_IF(r[V1] == 0, 0x8012F3A0);
    NOT_TAKEN(0x8012F360)
        RUN(1);
        r[V0] = 1;
        STORE8(r[V1] + kObjInUse, r[V0]);
        RUN(1);
        r[V0] = kOwnerFxKind;
        STORE8(r[V1] + kObjKind, r[V0]);
        RUN(1);
        r[V0] = kOwnerFxCompanionVariant;
        STORE8(r[V1] + kObjParam, r[V0]);
        r[A0] = LOAD32(r[S0] + kObjX);
        r[A1] = LOAD32(r[S0] + kObjY);
        RUN(1);
        STORE32(r[V1] + kObjX, r[A0]);
        STORE32(r[V1] + kObjY, r[A1]);
        r[A0] = LOAD8U(r[S0] + kObjFlip);
        r[A1] = LOAD32(r[S0] + kObjFxOwner);
        RUN(1);
        STORE8(r[V1] + kObjFlip, r[A0]);
        STORE32(r[V1] + kObjFxOwner, r[A1]);
    LABEL(0x8012F3A0)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// Set-up 2: vx and vy from the velocity entry of +58 in 1/256 pixels, gravity 0x4000; vx turned
// round while the record faces left (bit 0x40 of +37 clear).
GAME_ROUTINE(kOwnerFxTableVelocity, 27, not_taken(0x8012F408), label(0x8012F418))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjFxSelector);
        RUN(4);
        r[V1] = kOwnerFxVelocities + 4 * r[V0];
        r[V0] = LOAD16S(r[V1]);
        RUN(2);
        r[V0] <<= 8;
        STORE32(r[A0] + kObjVx, r[V0]);
        RUN(1);
        r[V0] = kOwnerFxGravity;
        STORE32(r[A0] + kObjAy, r[V0]);
        r[V0] = LOAD16S(r[V1] + 2);
        RUN(2);
        r[V0] <<= 8;
        STORE32(r[A0] + kObjVy, r[V0]);
        r[V0] = LOAD8U(r[A0] + kObjFlip);
        RUN(5);
        r[V0] &= kFlipX;
        GOTO_IF(r[V0] != 0, 0x8012F418);
    NOT_TAKEN(0x8012F408)
        r[V0] = LOAD32(r[A0] + kObjVx);
        RUN(2);
        r[V0] = 0u - r[V0];
        STORE32(r[A0] + kObjVx, r[V0]);
    LABEL(0x8012F418)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Set-up 3: the entry's layer byte kept in +58 and used as an index: the draw layer becomes
// byte 3 of that entry of the table at 0x8015200C.
GAME_ROUTINE(kOwnerFxTableLayer, 11)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjDrawLayer);
        RUN(1);
        STORE8(r[A0] + kObjFxSelector, r[V0]);
        RUN(4);
        r[V0] = kOwnerFxTriples + 4 * (r[V0] & 0xFF);
        r[V0] = LOAD8U(r[V0] + kOwnerFxTripleLayer);
        RUN(2);
        STORE8(r[A0] + kObjDrawLayer, r[V0]);  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// Set-up 4: a random hop: vy up to 0x7F00, gravity, vx up to 0xFF00, turned round while the
// record faces left.
GAME_ROUTINE(kOwnerFxHop, 24, 0x8012F460, 0x8012F478, not_taken(0x8012F490), label(0x8012F494))
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];  // in the call's delay slot
        CALL(kRngNext, 0x8012F460);
    RESUME(0x8012F460)
        RUN(2);
        r[V0] = (r[V0] & 0x7F) << 8;
        STORE32(r[S0] + kObjVy, r[V0]);
        RUN(2);
        r[V0] = kOwnerFxGravity;
        STORE32(r[S0] + kObjAy, r[V0]);  // in the call's delay slot
        CALL(kRngNext, 0x8012F478);
    RESUME(0x8012F478)
        r[V1] = LOAD8U(r[S0] + kObjFlip);
        RUN(2);
        r[V0] = (r[V0] & 0xFF) << 8;
        RUN(1);
        r[V1] &= kFlipX;
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x8012F494);
    NOT_TAKEN(0x8012F490)
        RUN(1);
        r[V0] = 0u - r[V0];
    LABEL(0x8012F494)
        STORE32(r[S0] + kObjVx, r[V0]);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// ---- State 1 ----

// The opening or looping step while +2 is 0, else the closing step; then offered for drawing,
// whatever the step did (also in the frame that freed it).
GAME_ROUTINE(kOwnerFxLoop, 21, not_taken(0x8012F4CC), 0x8012F4D4, label(0x8012F4DC), 0x8012F4E4, 0x8012F4EC)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjSubState);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012F4DC);
    NOT_TAKEN(0x8012F4CC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kOwnerFxLoopStep, 0x8012F4D4);
    RESUME(0x8012F4D4)
        RUN(2);
        GOTO(0x8012F4E4);
    LABEL(0x8012F4DC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kOwnerFxLoopClosing, 0x8012F4E4);
    RESUME(0x8012F4E4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012F4EC);
    RESUME(0x8012F4EC)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// The opening/looping step: a 32-byte frame (s0 the record, s1 the owner, read before the
// animation steps); the step returns into the tests that follow.
GAME_ROUTINE(kOwnerFxLoopStep, 8)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 2);
        RUN(1);
        r[S0] = r[A0];
        r[S1] = LOAD32(r[A0] + kObjFxOwner);
        RUN(2);
        CALL(kObjAnimStep, kOwnerFxLoopTest);
    ROUTINE_END
}

// Opening: at the end-marked frame the loop animation (8 for variant 0, else 11) and +3 = 1.
// Looping: the owner's +82, then its in-use byte; its kind against 58 follows in the next
// entry, with v0 = 58 and v1 = the kind.
GAME_ROUTINE(kOwnerFxLoopTest, 27, not_taken(0x8012F530), not_taken(0x8012F540), not_taken(0x8012F554),
             label(0x8012F558), 0x8012F560, label(0x8012F56C), not_taken(0x8012F57C))
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjByte3);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x8012F56C);
    NOT_TAKEN(0x8012F530)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        JUMP_IF(!signed_less(r[V0], 0), kOwnerFxLoopStepExit);
    NOT_TAKEN(0x8012F540)
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(2);
        r[A1] = 8;
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012F558);
    NOT_TAKEN(0x8012F554)
        RUN(1);
        r[A1] = 11;
    LABEL(0x8012F558)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012F560);
    RESUME(0x8012F560)
        RUN(2);
        r[V0] = 1;
        STORE8(r[S0] + kObjByte3, r[V0]);  // in the jump's delay slot
        JUMP(kOwnerFxLoopStepExit);
    LABEL(0x8012F56C)
        r[V0] = LOAD8U(r[S1] + kOwnerLetGo);
        RUN(3);
        JUMP_IF(r[V0] != 0, kOwnerFxLoopClose);
    NOT_TAKEN(0x8012F57C)
        r[A1] = LOAD8U(r[S1] + kObjInUse);
        r[V1] = LOAD8U(r[S1] + kObjKind);
        RUN(2);
        r[V0] = kLoopOwnerKind;  // in the branch's delay slot
        JUMP_IF(r[A1] == 0, kOwnerFxLoopClose);
        FALL_THROUGH(kOwnerFxLoopOwnerKind);
    ROUTINE_END
}

// The owner's kind against 58, then its sub-state against 2: either way out closes the loop.
GAME_ROUTINE(kOwnerFxLoopOwnerKind, 7, not_taken(0x8012F594))
{
    ROUTINE_BEGIN
        RUN(2);
        JUMP_IF(r[V1] != r[V0], kOwnerFxLoopClose);
    NOT_TAKEN(0x8012F594)
        r[V0] = LOAD8U(r[S1] + kObjSubState);
        RUN(2);
        r[V1] = 2;
        RUN(2);
        JUMP_IF(r[V0] == r[V1], kOwnerFxLoopStepExit);
        FALL_THROUGH(kOwnerFxLoopClose);
    ROUTINE_END
}

// The closing animation (9 for variant 0, else 12) and +2 = 1.
GAME_ROUTINE(kOwnerFxLoopClose, 9, not_taken(0x8012F5B8), label(0x8012F5BC), 0x8012F5C4)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[A1] = 9;  // in the branch's delay slot
        GOTO_IF(r[V0] == 0, 0x8012F5BC);
    NOT_TAKEN(0x8012F5B8)
        RUN(1);
        r[A1] = 12;
    LABEL(0x8012F5BC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012F5C4);
    RESUME(0x8012F5C4)
        RUN(1);
        r[V0] = 1;
        STORE8(r[S0] + kObjSubState, r[V0]);
        FALL_THROUGH(kOwnerFxLoopStepExit);
    ROUTINE_END
}

GAME_ROUTINE(kOwnerFxLoopStepExit, 6)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(32, 2);
    ROUTINE_END
}

// The closing step: its own frame; freed once the closing animation shows its end mark.
GAME_ROUTINE(kOwnerFxLoopClosing, 16, 0x8012F5F8, not_taken(0x8012F608), 0x8012F610)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];  // in the call's delay slot
        CALL(kObjAnimStep, 0x8012F5F8);
    RESUME(0x8012F5F8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(3);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012F610);
    NOT_TAKEN(0x8012F608)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012F610);
    RESUME(0x8012F610)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
