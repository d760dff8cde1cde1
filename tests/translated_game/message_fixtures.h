// What the message engine's tests share: the window record's byte fields, a grid cell's
// address and a stream written as its byte values.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/translated_game/game_machine.h"
#include "translated_game/game_mode_addresses.h"

namespace gametest::message {

inline u8 field(GameMachine& g, u32 offset)
{
    return static_cast<u8>(g.bytes(game::kMessageWindow + offset, 1)[0]);
}

inline void put_field(GameMachine& g, u32 offset, u8 value)
{
    g.put_bytes(game::kMessageWindow + offset, std::string(1, static_cast<char>(value)));
}

inline u32 cell(u32 row, u32 column)
{
    return game::kTextGrid + 2 * game::kTextCells * row + 2 * column;
}

inline std::string stream(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

} // namespace gametest::message
