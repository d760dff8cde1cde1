// The bound hitbox (second-pool kind 3): an extra hit area an owner object takes. It has no
// picture; it sits on its owner's position every frame, takes its hitbox by its parameter,
// switches its hit flag by the owner's state and frees itself once the owner is gone, has
// changed kind or no longer carries the stamp it was set up with.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/thrown_object_addresses.h"
#include "translated_game/thrown_object_steps.h"

using namespace kit;
using namespace game;

namespace {

constexpr u8 kHitColumn = 3;

// What the parameter's rule makes of the hit flag (`flag` for parameters of no rule) and
// whether it lets the record go, by the owner's state.
constexpr u32 hit_flag_of(u32 param, u32 owner_state, u32 flag)
{
    switch (param) {
    case 0:
        return owner_state == 6 || owner_state == 4 || owner_state == 8 ? 0 : 1;
    case 1:
    case 2:
    case 3:
        return 0;
    default:
        return flag;
    }
}

constexpr bool lets_go(u32 param, u32 owner_state)
{
    return (param == 1 && owner_state != 3) || (param == 2 && owner_state >= 3);
}

} // namespace

// The state's routine, then the owner's checks: in use, of the kind the parameter names, with
// the stamp of this frame's loop index.
GAME_ROUTINE(kBoundHitboxFrame, 41, 0x801169C8, not_taken(0x801169D4), not_taken(0x801169E4), not_taken(0x80116A00),
             label(0x80116A14), 0x80116A1C)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        THROWN_DISPATCH(kObjState, kBoundHitboxStates, 0x801169C8);
    RESUME(0x801169C8)
        r[V0] = LOAD8U(r[S0] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80116A1C);
    NOT_TAKEN(0x801169D4)
        r[V1] = LOAD32(r[S0] + kObjOwner);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80116A14);
    NOT_TAKEN(0x801169E4)
        r[V1] = LOAD32(r[S0] + kObjOwner);
        r[A1] = LOAD8U(r[V1] + kObjKind);
        r[V0] = LOAD8U(r[S0] + kObjParam);
        r[V0] = LOAD8U(kBoundHitboxOwnerKinds + r[V0]);
        RUN(3);
        GOTO_IF(r[A1] != r[V0], 0x80116A14);
    NOT_TAKEN(0x80116A00)
        r[V1] = LOAD32(r[S0] + kObjOwner);
        r[A1] = LOAD8U(r[V1] + kOwnerStamp);
        r[V0] = LOAD8U(kFxUpdateIndex);
        RUN(2);
        GOTO_IF(r[A1] == r[V0], 0x80116A1C);
    LABEL(0x80116A14)
        THROWN_CALL(kObjFree, 0, 0x80116A1C);
    RESUME(0x80116A1C)
        RUN(5);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: on the owner, inactive for its first frame, still, its hitbox by its parameter,
// and the owner stamped with this frame's loop index.
GAME_ROUTINE(kBoundHitboxSetUp, 25)
{
    ROUTINE_BEGIN
        r[V1] = LOAD32(r[A0] + kObjOwner);
        RUN(1);
        STORE8(r[A0] + kObjState, 1);
        r[V0] = LOAD32(r[V1] + kObjX);
        STORE32(r[A0] + kObjX, r[V0]);
        RUN(1);
        STORE8(r[A0] + kObjHitLock, 1);
        RUN(1);
        STORE8(r[A0] + kObjDamageClass, kHitColumn);
        STORE32(r[A0] + kObjVx, 0);
        STORE32(r[A0] + kObjAx, 0);
        STORE32(r[A0] + kObjVy, 0);
        STORE32(r[A0] + kObjAy, 0);
        r[V0] = LOAD8U(r[A0] + kObjParam);
        RUN(4);
        STORE32(r[A0] + kObjHitbox, kBoundHitboxes + 4 * r[V0]);
        r[V0] = LOAD32(r[V1] + kObjY);
        STORE32(r[A0] + kObjY, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kFxUpdateIndex);
        RUN(1);
        STORE8(r[V1] + kOwnerStamp, r[V0]);
        RETURN();
    ROUTINE_END
}

// States 1-4: the parameter's rule on the hit flag and the owner's state, then on the
// owner's position (into a freed record too).
GAME_ROUTINE(kBoundHitboxRun, 63, not_taken(0x80116B38), 0x80116B40)
{
    ROUTINE_BEGIN
        THROWN_OPEN();
        r[A1] = LOAD8U(r[S0] + kObjParam);
        r[V1] = LOAD32(r[S0] + kObjOwner);
        r[A2] = LOAD8U(r[V1] + kObjState);
        r[V0] = LOAD8U(r[S0] + kObjHitLock);
        RUN(25);
        STORE8(r[S0] + kObjHitLock, hit_flag_of(r[A1], r[A2], r[V0]));
        RUN(2);
        GOTO_IF(!lets_go(r[A1], r[A2]), 0x80116B40);
    NOT_TAKEN(0x80116B38)
        THROWN_CALL(kObjFree, 0, 0x80116B40);
    RESUME(0x80116B40)
        r[V1] = LOAD32(r[S0] + kObjOwner);
        r[V0] = LOAD32(r[V1] + kObjX);
        STORE32(r[S0] + kObjX, r[V0]);
        r[V0] = LOAD32(r[V1] + kObjY);
        STORE32(r[S0] + kObjY, r[V0]);
        RUN(15);
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
