// The harness's own game routines (harness_routines.h), a few lines each in the kit's form.
#include "tests/translated_game/harness_routines.h"

#include "runtime/kit/translated_kit.h"

using namespace kit;

GAME_ROUTINE(800F0700, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[V0] = r[A0] + r[A1];
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(800F0740, 10, 0x800F0754)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 8;
        STORE32(r[SP] + 4, r[RA]);
        RUN(3);
        CALL(gametest::kFixtureSum, 0x800F0754);
    RESUME(0x800F0754)
        r[RA] = LOAD32(r[SP] + 4);
        RUN(4);
        r[V0] += 1;
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}
