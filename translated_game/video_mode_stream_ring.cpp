// The video-mode word's setter and reader (the display and sound libraries test it: 0 the
// 60-Hz set-up, 1 the 50-Hz one; the whole word is returned), and the movie-stream ring's
// set-up: its base and slot count stored for the CD read layer, then the layer's stream
// reset, whose result is returned.
#include "runtime/core/translated_kit.h"
#include "translated_game/timing_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(800CEBCC, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kVideoModeWord);
        RUN(1);
        STORE32(kVideoModeWord, r[A0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(800CEBE4, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD32(kVideoModeWord);
        RUN(2);
        RETURN();
    ROUTINE_END
}

GAME_ROUTINE(800CEBF4, 12, 0x800CEC14)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        STORE32(kStreamRingBase, r[A0]);
        RUN(1);
        STORE32(kStreamRingCount, r[A1]);
        RUN(2);
        CALL(kStreamReset, 0x800CEC14);
    RESUME(0x800CEC14)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
