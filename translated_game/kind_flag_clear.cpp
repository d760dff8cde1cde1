// The per-kind flag clear the special record's steps call when it starts its action: the
// flag byte of the record's kind goes to 0 (the kind is not tested; kinds 0-3 have bytes).
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/selection_menu_addresses.h"
#include "translated_game/stage_opening_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kKindFlagClear, 6)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0] + kObjKind);
        RUN(4);
        STORE8(kFourWayFlags + r[V0], 0);
        RETURN();
    ROUTINE_END
}
