// The main pool's straight shot, which the gunner fires: it flies at speed 512 in the 8-bit
// direction its spawner left in +4, hands on to state 2 after 120 frames and ends when it
// leaves the view, when the shots test answers 1 or when it touches the player. Beside it the
// routine that plays out whatever animation a record has and frees it on the end-marked frame.
//
// The routines lie back to back, each range running to the next routine's entry; s0 holds the
// record across calls.
#include "runtime/kit/translated_kit.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

// The set-up: its fields, animation 2 of bank 2, the flight time and its sound, then the
// velocity from the direction byte.
GAME_ROUTINE(kStraightShotStart, 38, 0x801227D4, 0x801227E4, 0x801227F4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(1);
        r[S0] = r[A0];
        RUN(1);
        STORE8(r[S0] + kObjState, 1);
        STORE8(r[S0] + kObjLife, 1);
        RUN(2);
        STORE32(r[S0] + kObjHitbox, kStraightShotHitbox);
        RUN(1);
        STORE8(r[S0] + kObjAnimBank, kStraightShotBank);
        RUN(1);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * kStraightShotBank);
        STORE16(r[S0] + kObjVramSlot, r[V0]);
        RUN(1);
        STORE8(r[S0] + kObjDrawLayer, kStraightShotLayer);
        RUN(1);
        STORE8(r[S0] + kObjContactDamage, kStraightShotDamage);
        STORE8(r[S0] + kObjDamageClass, kStraightShotDamage);
        RUN(1);
        r[V0] = LOAD8U(kBankPaletteTable + kStraightShotBank);
        STORE8(r[S0] + kObjPalette, r[V0]);
        RUN(2);
        r[A0] = r[S0];
        r[A1] = kStraightShotAnim;
        CALL(kObjAnimSet, 0x801227D4);
    RESUME(0x801227D4)
        RUN(1);
        STORE8(r[S0] + kObjCountdown, kStraightShotFlight);
        RUN(2);
        r[A0] = kSfxStraightShot;
        CALL(kSfxPlay, 0x801227E4);
    RESUME(0x801227E4)
        r[A2] = LOAD8U(r[S0] + kObjByte4);
        RUN(3);
        r[A0] = r[S0];
        r[A1] = kStraightShotSpeed;
        CALL(kObjSetVelocityDir, 0x801227F4);
    RESUME(0x801227F4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// A frame of flight: the move, the flight time (state 2 on the run that stores 0), the view,
// then the shots test (only its answer 1 ends the shot) and the touch on the player.
GAME_ROUTINE(kStraightShotUpdate, 29, 0x8012281C, 0x80122848, not_taken(0x80122858), 0x80122860,
             not_taken(0x8012286C), 0x80122874)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjMove, 0x8012281C);
    RESUME(0x8012281C)
        r[V0] = LOAD8U(r[S0] + kObjCountdown);
        RUN(1);
        r[V0] = (r[V0] - 1) & 0xFF;
        STORE8(r[S0] + kObjCountdown, r[V0]);
        RUN(5);
        STORE8_OR_RUN(r[V0] == 0, r[S0] + kObjState, 2);
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x80122848);
    RESUME(0x80122848)
        r[V0] = LOAD8U(r[S0] + kObjVisible);
        RUN(3);
        JUMP_IF(r[V0] == 0, kStraightShotFree);
    NOT_TAKEN(0x80122858)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitBySecondPool, 0x80122860);
    RESUME(0x80122860)
        RUN(3);
        JUMP_IF(r[V0] == kHitEndsShot, kStraightShotFree);
    NOT_TAKEN(0x8012286C)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitPlayer, 0x80122874);
    RESUME(0x80122874)
        RUN(2);
        JUMP_IF(r[V0] == 0, kStraightShotReturn);
        FALL_THROUGH(kStraightShotFree);
    ROUTINE_END
}

// The release: the record freed, back through the shared exit.
GAME_ROUTINE(kStraightShotFree, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, kStraightShotReturn);
    ROUTINE_END
}

// The exit of the flight's frame.
GAME_ROUTINE(kStraightShotReturn, 5)
{
    ROUTINE_BEGIN
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}

// One animation step; on the end-marked frame the record is freed, else its visibility kept.
GAME_ROUTINE(kAnimPlayOut, 20, 0x801228AC, not_taken(0x801228B8), 0x801228C4, label(0x801228CC), 0x801228D4)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x801228AC);
    RESUME(0x801228AC)
        r[V0] = LOAD16S(r[S0] + kObjFrame);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) >= 0, 0x801228CC);
    NOT_TAKEN(0x801228B8)
        RUN(3);
        r[A0] = r[S0];
        CALL(kObjFree, 0x801228C4);
    RESUME(0x801228C4)
        RUN(2);
        GOTO(0x801228D4);
    LABEL(0x801228CC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjVisibleUpdate, 0x801228D4);
    RESUME(0x801228D4)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
