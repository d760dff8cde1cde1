// What the tests of the player's states share: the record cleared or put in a play state, and
// one argument of every call a double kept.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "translated_game/player_addresses.h"

namespace gametest {

inline constexpr u32 kP = game::kPlayerRecord;

// The record as the scene reset leaves it: all its bytes 0.
inline void clear_player(GameMachine& g)
{
    g.put_bytes(kP, std::string(game::kPlayerRecordBytes, '\0'));
}

// The record in use, in play (top state 2), in action state `state`, everything else 0.
inline void player_in_state(GameMachine& g, u8 state)
{
    clear_player(g);
    put_byte(g, kP + game::kObjInUse, 1);
    put_byte(g, kP + game::kPlayerTopState, game::kTopPlay);
    put_byte(g, kP + game::kPlayerState, state);
}

// Argument `arg` (0-3: a0-a3) of each call, in order.
inline std::vector<u32> args_of(const std::vector<GameMachine::GuestCall>& calls, int arg)
{
    std::vector<u32> out;
    for (const auto& c : calls)
        out.push_back(c.a[arg]);
    return out;
}

} // namespace gametest
