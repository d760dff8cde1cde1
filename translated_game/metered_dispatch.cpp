// The metered object's two dispatchers: its per-frame routine runs the routine of its state
// byte from the state table, and its state 0 runs the set-up step of its sub-state byte from
// the set-up table. Everything else is the state routines' own.
#include "runtime/kit/translated_kit.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/object_state_dispatch.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kMeteredUpdate, 15, 0x80125A90)
{
    DISPATCH_BY(kObjState, kMeteredStateTable, 0x80125A90)
}

GAME_ROUTINE(kMeteredBegin, 15, 0x80125ACC)
{
    DISPATCH_BY(kObjSubState, kMeteredSetupTable, 0x80125ACC)
}
