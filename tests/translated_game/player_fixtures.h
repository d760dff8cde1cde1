// What the tests of the player's states and helpers share: the record cleared or put in a play
// state, its fields read directly, one argument of every call a double kept, a call with a
// case's arguments, and the doubles of the map's attribute lookup and the hitbox overlap that
// answer from the case's own map or overlap and keep every call's arguments.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_game/object_fixtures.h"
#include "translated_game/hit_solid_addresses.h"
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

inline i32 s16_at(const GameMachine& g, u32 address)
{
    return static_cast<i16>(g.half(address));
}

inline i32 s32_at(const GameMachine& g, u32 address)
{
    return static_cast<i32>(g.word(address));
}

// A call with the case's arguments (at most four).
inline End call_with(GameMachine& g, u32 entry, const std::vector<u32>& a)
{
    const auto at = [&](size_t i) { return i < a.size() ? a[i] : 0u; };
    return g.call(entry, {at(0), at(1), at(2), at(3)});
}

// map_tile_attr answering attr(x, y) for the pixel position it is asked about.
inline void answer_tile_attr(GameMachine& g, std::function<u32(i32, i32)> attr)
{
    g.record_calls(game::kMapTileAttr, 0, 0, [attr](CPUState* ctx) {
        ctx->gpr[2] = attr(static_cast<i32>(ctx->gpr[4]), static_cast<i32>(ctx->gpr[5]));
    });
}

// hitbox_overlap answering `overlap`.
inline void answer_overlap(GameMachine& g, bool overlap)
{
    g.record_calls(game::kHitboxOverlap, 0, overlap ? 1 : 0);
}

} // namespace gametest
