// Kind 55: a particle of bank 127 that drifts down at a limited speed and swings from side to
// side, reversing its sideways speed and turning round at random intervals, until it leaves
// the camera's window. Its flip flags start as the low byte of v1 as the effect-pool update
// leaves it (the record's x), its weight (the fall's gravity) from +50 before its animation
// starts, and its first swing comes on its set-up frame.
#include "runtime/kit/translated_kit.h"
#include "translated_game/marker_and_particle_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/guest_frames.h"

using namespace kit;
using namespace game;

// s1 holds the sideways speed and s2 the fall's extra across the set-up's draws.
GAME_ROUTINE(kSwayingParticle, 132, not_taken(0x80130D84), 0x80130DB4, 0x80130DC0, 0x80130DCC,
             not_taken(0x80130DDC), label(0x80130DF0), label(0x80130DFC), not_taken(0x80130E18), label(0x80130E1C),
             0x80130E40, 0x80130E50, label(0x80130E5C), 0x80130E64, not_taken(0x80130E74), label(0x80130E7C),
             not_taken(0x80130E90), label(0x80130E98), not_taken(0x80130EA8), label(0x80130EB0), 0x80130EC8,
             not_taken(0x80130EE4), label(0x80130EE8), 0x80130EF4, label(0x80130F2C), 0x80130F34,
             not_taken(0x80130F3C), 0x80130F44, label(0x80130F4C), 0x80130F54)
{
    ROUTINE_BEGIN
        OPEN_FRAME(32, 3);
        r[V0] = LOAD8U(r[A0] + kObjState);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[V0] != 0, 0x80130E5C);
    NOT_TAKEN(0x80130D84)
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kSwayBank);
        RUN(1);
        r[V0] = LOAD16U(kSwayBankSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        STORE8(r[S0] + kObjFlip, r[V1]);
        RUN(1);
        r[V0] = LOAD8U(kSwayBankPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(3);
        CALL(kRngNext, 0x80130DB4);
    RESUME(0x80130DB4)
        RUN(3);
        r[S1] = r[V0] & 0x7F00;
        CALL(kRngNext, 0x80130DC0);
    RESUME(0x80130DC0)
        RUN(3);
        r[S2] = r[V0] & 0x3C00;
        CALL(kRngNext, 0x80130DCC);
    RESUME(0x80130DCC)
        r[V1] = LOAD8U(r[S0] + kObjParam);
        RUN(3);
        r[V0] &= 0x40;
        r[A0] = r[S1] >> 4;
        GOTO_IF(r[V1] == r[V0], 0x80130DF0);
    NOT_TAKEN(0x80130DDC)
        STORE32(r[S0] + kObjVx, r[S1]);
        RUN(1);
        STORE32(r[S0] + kObjAx, 0 - r[A0]);
        RUN(2);
        GOTO(0x80130DFC);
    LABEL(0x80130DF0)
        RUN(1);
        STORE32(r[S0] + kObjVx, 0 - r[S1]);
        STORE32(r[S0] + kObjAx, r[A0]);
    LABEL(0x80130DFC)
        RUN(2);
        STORE32(r[S0] + kObjVy, kSwayStartVy);
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        r[V1] = kSwayLightAy;
        GOTO_IF(r[V0] != 0, 0x80130E1C);
    NOT_TAKEN(0x80130E18)
        RUN(1);
        r[V1] = kSwayHeavyAy;
    LABEL(0x80130E1C)
        STORE32(r[S0] + kObjAy, r[V1]);
        STORE8(r[S0] + kObjPartMark, 0);
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(2);
        STORE32(r[S0] + kObjVy, r[V0] + r[S2]);
        STORE16(r[S0] + kObjSwingTimer, 0);
        RUN(2);
        CALL(kRngNext, 0x80130E40);
    RESUME(0x80130E40)
        RUN(4);
        r[A0] = r[S0];
        r[A1] = kSwayAnim + (r[V0] & 3);
        CALL(kObjAnimSet, 0x80130E50);
    RESUME(0x80130E50)
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        STORE8(r[S0] + kObjState, r[V0] + 1);
    LABEL(0x80130E5C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMoveAccel, 0x80130E64);
    // The fall's limit by the parameter byte the animation left.
    RESUME(0x80130E64)
        r[V0] = LOAD8U(r[S0] + kObjFrameParam);
        RUN(3);
        r[V1] = kSwayLightLimit;
        GOTO_IF(r[V0] != 0, 0x80130E7C);
    NOT_TAKEN(0x80130E74)
        RUN(2);
        r[V1] = kSwayHeavyLimit;
    LABEL(0x80130E7C)
        r[V0] = LOAD32(r[S0] + kObjVy);
        RUN(4);
        GOTO_IF(signed_less(r[V1], r[V0]), 0x80130E98);
    NOT_TAKEN(0x80130E90)
        STORE32(r[S0] + kObjVy, r[V1]);
        STORE32(r[S0] + kObjAy, 0);
    LABEL(0x80130E98)
        r[V0] = signed_half(LOAD16U(r[S0] + kObjSwingTimer));
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x80130EB0);
    NOT_TAKEN(0x80130EA8)
        RUN(1);
        STORE16(r[S0] + kObjSwingTimer, r[V0] - 1);
        GOTO(0x80130F2C);
    LABEL(0x80130EB0)
        r[V0] = LOAD8U(r[S0] + kObjFlip);
        RUN(1);
        STORE8(r[S0] + kObjFlip, r[V0] ^ kFlipX);
        RUN(3);
        CALL(kRngNext, 0x80130EC8);
    RESUME(0x80130EC8)
        RUN(1);
        r[S1] = r[V0] & 0x7F00;
        r[V0] = LOAD32(r[S0] + kObjVx);
        RUN(2);
        r[V0] = 0 - r[V0];
        STORE32(r[S0] + kObjVx, r[V0]);
        RUN(2);
        r[V1] = r[S1] >> 8;
        GOTO_IF(!signed_less(0, r[V0]), 0x80130EE8);
    NOT_TAKEN(0x80130EE4)
        RUN(1);
        r[V1] = 0 - r[V1];
    LABEL(0x80130EE8)
        STORE32(r[S0] + kObjAx, r[V1]);
        RUN(2);
        CALL(kRngNext, 0x80130EF4);
    // The remainder keeps the draw's sign; the compiled division's zero and overflow guards
    // (never taken: the divisor is 180) run straight through.
    RESUME(0x80130EF4)
        RUN(1);
        DIV(r[V0], kSwayTimerSpread);
        RUN(9);
        r[V0] = MFHI();
        RUN(1);
        STORE16(r[S0] + kObjSwingTimer, r[V0] + kSwayTimerBase);
    LABEL(0x80130F2C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjOnScreen, 0x80130F34);
    RESUME(0x80130F34)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x80130F4C);
    NOT_TAKEN(0x80130F3C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80130F44);
    RESUME(0x80130F44)
        RUN(2);
        GOTO(0x80130F54);
    LABEL(0x80130F4C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80130F54);
    RESUME(0x80130F54)
        CLOSE_FRAME(32, 3);
    ROUTINE_END
}
