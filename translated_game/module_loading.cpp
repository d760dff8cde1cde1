// The code-module loader: the module booked (its number and entry address) before its file
// is started as a direct load into the module area above the game's image. The module's code
// has no translation of its own: the dispatcher runs whatever bytes the load has left there.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_request_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kModuleLoad, 21, 0x800FC690)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(6);
        r[V1] = 4 * r[A0];
        r[T0] = LOAD32(kModuleFiles + r[V1]);
        r[V0] = LOAD32(kModuleEntries + r[V1]);
        STORE8(kModuleCurrent, r[A0]);
        STORE32(kModuleEntry, r[V0]);
        RUN(6);
        r[A0] = r[T0];
        r[A1] = kModuleArea;
        CALL(kCdFileLoad, 0x800FC690);
    RESUME(0x800FC690)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
