// The walker kind's shot (state 3): it flies on at the speed its start gave it and bursts
// into an effect on the first frame the player's shots use up its life, it hits the player or
// the map stops it (a contact bit of the upper four).
#include "runtime/kit/translated_kit.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {
constexpr u8 kStoppingContacts = 0xF0;
constexpr u32 kHitPlayerDone = 2;
} // namespace

GAME_ROUTINE(kBurstShotUpdate, 33, 0x80123BB0, 0x80123BB8, 0x80123BC0, 0x80123BC8, not_taken(0x80123BD4), 0x80123BDC,
             not_taken(0x80123BE8), label(0x80123BFC), 0x80123C04, 0x80123C0C)
{
    ROUTINE_BEGIN
        OPEN_FRAME(24, 1);
        RUN(2);
        r[S0] = r[A0];
        CALL(kObjAnimStep, 0x80123BB0);
    RESUME(0x80123BB0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMove, 0x80123BB8);
    RESUME(0x80123BB8)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjMapCollide, 0x80123BC0);
    RESUME(0x80123BC0)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitBySecondPool, 0x80123BC8);
    RESUME(0x80123BC8)
        RUN(3);
        GOTO_IF(r[V0] == kHitDestroyed, 0x80123BFC);
    NOT_TAKEN(0x80123BD4)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjHitPlayer, 0x80123BDC);
    RESUME(0x80123BDC)
        RUN(3);
        GOTO_IF(r[V0] == kHitPlayerDone, 0x80123BFC);
    NOT_TAKEN(0x80123BE8)
        r[V0] = LOAD8U(r[S0] + kObjMapContact);
        RUN(4);
        GOTO_IF((r[V0] & kStoppingContacts) == 0, 0x80123C0C);
    LABEL(0x80123BFC)
        RUN(2);
        r[A0] = r[S0];
        CALL(kFxSpawnAt, 0x80123C04);
    RESUME(0x80123C04)
        RUN(2);
        r[A0] = r[S0];
        CALL(kObjFree, 0x80123C0C);
    RESUME(0x80123C0C)
        CLOSE_FRAME(24, 1);
    ROUTINE_END
}
