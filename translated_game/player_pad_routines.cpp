// The player's pad routines that no translated code calls (code the game loads at run time
// reaches them): a query that condenses the pad words into a code 0-4 and a nudge that moves a
// record by 4 whole pixels per held direction; and the empty hook of the player update.
#include "runtime/kit/translated_kit.h"
#include "translated_game/player_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u16 kPadButtons = 0x00F0;
constexpr u32 kNudge = 4;

// 3 a direction pressed from rest, 2 one pressed while another was held, 0 none; 1 more for a
// newly pressed button of bits 4-7.
constexpr u32 pad_code(u32 previous, u32 pressed)
{
    const bool new_direction = (pressed & kPadAnyDirection) != 0;
    const u32 r = (previous & kPadAnyDirection) != 0 ? (new_direction ? 2 : 0) : (new_direction ? 3 : 0);
    return r + ((pressed & kPadButtons) != 0 ? 1 : 0);
}

} // namespace

// player_pad_nudge: a0 = record. Each direction test reads the held word afresh; only the
// integer halves move, with 16-bit wrap.
#define NUDGE_AXIS(test, move, next, bit, field, op)                                                                 \
    LABEL(test)                                                                                                \
        r[V0] = LOAD16U(r[A0] + kPlayerPadHeld);                                                               \
        RUN(5);                                                                                                \
        GOTO_IF((r[V0] & (bit)) == 0, next);                                                                   \
    NOT_TAKEN(move)                                                                                            \
        r[V0] = LOAD16U(r[A0] + (field));                                                                      \
        RUN(1);                                                                                                \
        STORE16(r[A0] + (field), r[V0] op kNudge);

GAME_ROUTINE(kPlayerPadNudge, 38, not_taken(0x801117D0), label(0x801117DC), not_taken(0x801117F4), label(0x80111800),
             not_taken(0x80111818), label(0x80111824), not_taken(0x8011183C), label(0x80111848))
{
    ROUTINE_BEGIN
        r[V0] = LOAD16U(r[A0] + kPlayerPadHeld);
        RUN(5);
        GOTO_IF((r[V0] & kPadUp) == 0, 0x801117DC);
    NOT_TAKEN(0x801117D0)
        r[V0] = LOAD16U(r[A0] + kObjYPixel);
        RUN(1);
        STORE16(r[A0] + kObjYPixel, r[V0] - kNudge);
    NUDGE_AXIS(0x801117DC, 0x801117F4, 0x80111800, kPadDown, kObjYPixel, +)
    NUDGE_AXIS(0x80111800, 0x80111818, 0x80111824, kPadLeft, kObjXPixel, -)
    NUDGE_AXIS(0x80111824, 0x8011183C, 0x80111848, kPadRight, kObjXPixel, +)
    LABEL(0x80111848)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_update_hook: returns at once.
GAME_ROUTINE(kPlayerUpdateHook, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        RETURN();
    ROUTINE_END
}

// player_pad_query: v0 = the code of the player's previous and newly pressed pad words.
GAME_ROUTINE(kPlayerPadQuery, 29)
{
    ROUTINE_BEGIN
        r[V1] = LOAD16U(kPlayerRecord + kPlayerPadPrevious);
        r[A0] = LOAD16U(kPlayerRecord + kPlayerPadPressed);
        RUN(27);
        r[V0] = pad_code(r[V1], r[A0]);
        RETURN();
    ROUTINE_END
}
