// The CD-audio volume of a movie's sound: a fade up from 0 to the movie's level, a fade down
// from it, and a level set at once. Each step writes the four mixing bytes (stereo: each input
// to its own side only; mono: both inputs to both sides at half the level) and hands them to
// the CD library, one volume command a step with no wait between them. The output setting is
// read once on entry and holds for the whole call.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/movie_playback_addresses.h"

using namespace kit;
using namespace game;

// The pattern for the step value in s0: mono, each byte half of it (an arithmetic shift).
#define MIX_MONO                                                                                           \
        RUN(3);                                                                                            \
        r[V0] = static_cast<u32>(static_cast<i32>(r[S0]) >> 1);                                            \
        STORE8(kMovieCdMix + 0, r[V0]);                                                                    \
        RUN(1);                                                                                            \
        STORE8(kMovieCdMix + 1, r[V0]);                                                                    \
        RUN(1);                                                                                            \
        STORE8(kMovieCdMix + 2, r[V0]);                                                                    \
        RUN(1);                                                                                            \
        STORE8(kMovieCdMix + 3, r[V0]);
// Stereo: the value on each input's own side, nothing across.
#define MIX_STEREO                                                                                         \
        RUN(2);                                                                                            \
        STORE8(kMovieCdMix + 0, r[S0]);                                                                    \
        RUN(1);                                                                                            \
        STORE8(kMovieCdMix + 1, 0);                                                                        \
        RUN(1);                                                                                            \
        STORE8(kMovieCdMix + 2, r[S0]);                                                                    \
        RUN(1);                                                                                            \
        STORE8(kMovieCdMix + 3, 0);

// a0 the new level: stored, and its pattern applied at once.
GAME_ROUTINE(kMovieCdVolumeSet, 34, not_taken(0x800FDE58), label(0x800FDE74), label(0x800FDE9C), 0x800FDEA8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(2);
        r[V1] = LOAD8U(kSoundOutputMode);
        RUN(1);
        STORE8(kMovieCdLevel, r[A0]);
        RUN(3);
        GOTO_IF(r[V1] != 0, 0x800FDE74);
    NOT_TAKEN(0x800FDE58)
        RUN(2);
        r[V0] = r[A0] & 0xFF;
        STORE8(kMovieCdMix + 0, r[V0]);
        STORE8(kMovieCdMix + 1, 0);
        STORE8(kMovieCdMix + 2, r[V0]);
        RUN(1);
        STORE8(kMovieCdMix + 3, 0);  // in the jump's delay slot
        GOTO(0x800FDE9C);
    LABEL(0x800FDE74)
        // Mono: half the whole register, a logical shift, so that bit 8 comes down into the byte.
        RUN(6);
        r[V0] = (r[A0] >> 1) & 0xFF;
        STORE8(kMovieCdMix + 0, r[V0]);
        STORE8(kMovieCdMix + 1, r[V0]);
        STORE8(kMovieCdMix + 2, r[V0]);
        STORE8(kMovieCdMix + 3, r[V0]);
    LABEL(0x800FDE9C)
        RUN(3);
        r[A0] = kMovieCdMix;
        CALL(kCdMix, 0x800FDEA8);
    RESUME(0x800FDEA8)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The levels 0, 2, 4, ... while the level (read again each step) is not below the value.
GAME_ROUTINE(kMovieCdFadeIn, 56, 0x800FDED8, not_taken(0x800FDEE0), label(0x800FDF10), label(0x800FDF40),
             0x800FDF50, not_taken(0x800FDF80))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S1] = LOAD8U(kSoundOutputMode);
        RUN(2);
        r[S0] = 0;
    RESUME(0x800FDED8)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800FDF10);
    NOT_TAKEN(0x800FDEE0)
        MIX_MONO
        RUN(2);
        GOTO(0x800FDF40);
    LABEL(0x800FDF10)
        MIX_STEREO
        RUN(3);
    LABEL(0x800FDF40)
        RUN(4);
        r[A0] = kMovieCdMix;
        CALL(kCdMix, 0x800FDF50);
    RESUME(0x800FDF50)
        RUN(2);
        r[S0] += 2;
        r[V0] = LOAD8U(kMovieCdLevel);
        RUN(9);
        GOTO_IF(!(static_cast<i32>(r[V0]) < static_cast<i32>(r[S0])), 0x800FDED8);
    NOT_TAKEN(0x800FDF80)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// From the level down by 2 while the value is not negative.
GAME_ROUTINE(kMovieCdFadeOut, 48, 0x800FDFBC, not_taken(0x800FDFC4), label(0x800FDFF4), label(0x800FE018),
             0x800FE028, not_taken(0x800FE040))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 16, r[S0]);
        RUN(1);
        r[S1] = LOAD8U(kSoundOutputMode);
        RUN(1);
        r[S0] = LOAD8U(kMovieCdLevel);
        RUN(1);
    RESUME(0x800FDFBC)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800FDFF4);
    NOT_TAKEN(0x800FDFC4)
        MIX_MONO
        RUN(2);
        GOTO(0x800FE018);
    LABEL(0x800FDFF4)
        MIX_STEREO
    LABEL(0x800FE018)
        RUN(4);
        r[A0] = kMovieCdMix;
        CALL(kCdMix, 0x800FE028);
    RESUME(0x800FE028)
        RUN(1);
        r[S0] -= 2;
        RUN(5);
        GOTO_IF(static_cast<i32>(r[S0]) >= 0, 0x800FDFBC);
    NOT_TAKEN(0x800FE040)
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

#undef MIX_MONO
#undef MIX_STEREO
