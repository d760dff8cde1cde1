// Effect kind 35, the sprite that rides above its owner (a kind-47 record that keeps the
// sprite's address at its +76 and steers its showing through the sprite's +60): the state's
// handler, then the owner checks and the showing byte decide whether it is freed, hidden or
// offered for drawing. It stands 26 pixels above the owner and one more for every 16 of the
// owner's byte +50.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/object_idioms.h"
#include "translated_game/object_state_dispatch.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/table_object_addresses.h"

using namespace kit;
using namespace game;

namespace {
constexpr u32 kRiderBankSlot = kBankVramSlotTable + 2 * kRiderBank;
constexpr u32 kRiderBankPalette = kBankPaletteTable + kRiderBank;

// The owner's y with the lift taken off its whole pixels (16-bit arithmetic).
constexpr u32 lifted(u32 y_pixel, u32 owner_lift_byte)
{
    return (y_pixel - ((owner_lift_byte >> 4) + kRiderLift)) & 0xFFFF;
}
} // namespace

// The owner's position words copied whole, then the lift taken off the whole pixels of y:
// the set-up and the follow state place the sprite alike (11 instructions).
#define RIDE_ABOVE_OWNER()                                                                                     \
    r[V1] = LOAD32(r[S0] + kRiderOwner);                                                                       \
    r[V0] = LOAD32(r[V1] + kObjX);                                                                             \
    STORE32(r[S0] + kObjX, r[V0]);                                                                             \
    r[V0] = LOAD32(r[V1] + kObjY);                                                                             \
    STORE32(r[S0] + kObjY, r[V0]);                                                                             \
    r[T0] = LOAD8U(r[V1] + kOwnerLiftByte);                                                                    \
    RUN(2);                                                                                                    \
    r[V0] = LOAD16U(r[S0] + kObjYPixel);                                                                       \
    RUN(1);                                                                                                    \
    STORE16(r[S0] + kObjYPixel, lifted(r[V0], r[T0]))

// The kind routine: the frame and the state byte, on into the scaling and the dispatch.
GAME_ROUTINE(kRiderSprite, 6)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kObjState);
        RUN(1);
        FALL_THROUGH(kRiderSpriteScale);
    ROUTINE_END
}

GAME_ROUTINE(kRiderSpriteScale, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[V0] <<= 2;
        r[V1] = kRiderStates & 0xFFFF0000;
        FALL_THROUGH(kRiderSpriteDispatch);
    ROUTINE_END
}

// The handler, then the owner: in use, of kind 47 and keeping this record at +76, or the
// record goes; showing byte 3 leaves it undrawn, 0 frees it.
GAME_ROUTINE(kRiderSpriteDispatch, 36, 0x8012EC18, 0x8012EC28, 0x8012EC3C, 0x8012EC4C, 0x8012EC5C, 0x8012EC68,
             0x8012EC70, 0x8012EC78, 0x8012EC84)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(r[V1] + (kRiderStates & 0xFFFF) + r[V0]);
        RUN(2);
        r[A0] = r[S0];
        CALL(r[V0], 0x8012EC18);
    RESUME(0x8012EC18)
        r[V1] = LOAD32(r[S0] + kRiderOwner);
        r[V0] = LOAD8U(r[V1] + kObjInUse);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x8012EC78);
    RESUME(0x8012EC28)
        r[V0] = LOAD8U(r[V1] + kObjKind);
        RUN(4);
        GOTO_IF(r[V0] != kRiderOwnerKind, 0x8012EC78);
    RESUME(0x8012EC3C)
        r[V0] = LOAD32(r[V1] + kOwnerRider);
        RUN(3);
        GOTO_IF(r[V0] != r[S0], 0x8012EC78);
    RESUME(0x8012EC4C)
        r[V0] = LOAD8U(r[S0] + kRiderShow);
        RUN(3);
        GOTO_IF(r[V0] == kRiderHidden, 0x8012EC84);
    RESUME(0x8012EC5C)
        r[V0] = LOAD8U(r[S0] + kRiderShow);
        RUN(2);
        GOTO_IF(r[V0] == kRiderRemove, 0x8012EC78);
    RESUME(0x8012EC68)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x8012EC70);
    RESUME(0x8012EC70)
        RUN(2);
        GOTO(0x8012EC84);
    RESUME(0x8012EC78)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFree, 0x8012EC84);
    RESUME(0x8012EC84)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 0: bank 84's look, layer 8, speeds and flip cleared, state 1 and the sub-state bytes
// cleared, placed above the owner, and animation 2 (parameter 0) or 3.
GAME_ROUTINE(kRiderSpriteSetUp, 50, 0x8012ED40, 0x8012ED44, 0x8012ED4C)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kRiderBank);
        RUN(1);
        r[V0] = LOAD16U(kRiderBankSlot);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kRiderBankPalette);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kRiderLayer);
        STORE32(r[S0] + kObjVx, 0);
        STORE32(r[S0] + kObjAx, 0);
        STORE32(r[S0] + kObjVy, 0);
        STORE32(r[S0] + kObjAy, 0);
        STORE8(r[S0] + kObjFlip, 0);
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjSubState, 0);
        STORE8(r[S0] + kObjByte3, 0);
        STORE8(r[S0] + kObjByte4, 0);
        RIDE_ABOVE_OWNER();
        r[V0] = LOAD8U(r[S0] + kObjParam);
        RUN(6);
        r[A1] = kRiderAnimPlain;
        GOTO_IF(r[V0] == 0, 0x8012ED44);
    RESUME(0x8012ED40)
        RUN(1);
        r[A1] = kRiderAnimOther;
    RESUME(0x8012ED44)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimSet, 0x8012ED4C);
    RESUME(0x8012ED4C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 1: nothing at all while the showing byte is 0 (the tail frees it); else placed above
// the owner, and stepped unless the script's last frame shows with showing byte 2, which
// turns it to 3 instead.
GAME_ROUTINE(kRiderSpriteFollow, 35, 0x8012ED7C, 0x8012EDA8, 0x8012EDB4, 0x8012EDC4, 0x8012EDD0, 0x8012EDD8)
{
    ROUTINE_BEGIN
        OPEN_OBJECT_FRAME();
        r[V0] = LOAD8U(r[S0] + kRiderShow);
        RUN(2);
        GOTO_IF(r[V0] == kRiderRemove, 0x8012EDD8);
    RESUME(0x8012ED7C)
        RIDE_ABOVE_OWNER();
    RESUME(0x8012EDA8)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(!signed_less(r[V0], 0), 0x8012EDD0);
    RESUME(0x8012EDB4)
        r[V0] = LOAD8U(r[S0] + kRiderShow);
        RUN(3);
        GOTO_IF(r[V0] != kRiderFinish, 0x8012EDD0);
    RESUME(0x8012EDC4)
        RUN(2);
        STORE8(r[S0] + kRiderShow, kRiderHidden);
        GOTO(0x8012EDD8);
    RESUME(0x8012EDD0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjAnimStep, 0x8012EDD8);
    RESUME(0x8012EDD8)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// State 2: nothing; the kind routine's tail still runs.
GAME_ROUTINE(kRiderSpriteIdle, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}
