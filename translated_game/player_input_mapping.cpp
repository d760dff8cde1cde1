// Controller 1's held buttons made the player's logical buttons once a play frame: the
// direction pad passes through, each of the seven configured masks raises its logical bit when
// any of its pad bits is held (several masks may share a bit), and the player's held, previous
// and newly pressed words move on. Pad bits no mask names never reach the player.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

// One configuration entry, without a branch: its mask tested against the pad (a0) and its bit
// ORed into the held word (v0) when any is set.
#define MAP_BUTTON(i)                                                                                          \
    r[V1] = LOAD16U(kOptionBlock + 2 * (i));                                                                   \
    RUN(5);                                                                                                    \
    r[V0] |= (r[V1] & r[A0]) != 0 ? kButtonConfigBits[i] : 0;

// pad_to_player_input: the words from the record's held word (+88): previous = the old held
// word, new = the bits held now and not before.
GAME_ROUTINE(kPadToPlayerInput, 63)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A0] = LOAD16U(kPad1Held);
        RUN(2);
        r[V0] = r[A0] & kPadDirections;
        REPEAT(7, MAP_BUTTON)
        RUN(3);
        r[V1] = LOAD16U(kPlayerRecord + kPlayerPadHeld);
        RUN(5);
        STORE16(kPlayerRecord + kPlayerPadHeld, r[V0]);
        RUN(1);
        STORE16(kPlayerRecord + kPlayerPadPrevious, r[V1]);
        RUN(3);
        STORE16(kPlayerRecord + kPlayerPadPressed, (r[V1] ^ r[V0]) & r[V0]);
        RETURN();
    ROUTINE_END
}
