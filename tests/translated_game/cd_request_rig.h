// What the CD request layer's tests share: the record's bytes read and written, the game's
// handler tables laid out as the game image holds them, and a double that answers from a
// list (one value a call, the last repeated) and keeps what each call saw.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/cd_request_addresses.h"

namespace gametest {

inline u8 byte_of(const GameMachine& g, u32 address)
{
    return static_cast<u8>(g.bytes(address, 1)[0]);
}
inline void put_byte(GameMachine& g, u32 address, u8 value)
{
    g.put_bytes(address, std::string(1, static_cast<char>(value)));
}
inline u32 record_word(const GameMachine& g, u32 field)
{
    return g.word(game::kCdRequestBlock + field);
}
inline u8 record_byte(const GameMachine& g, u32 field)
{
    return byte_of(g, game::kCdRequestBlock + field);
}

// The VRAM position of each 64 x 16 tile of an image part that starts at (x, y): down a
// column of 256 lines until the tile at the column's line 240, then the next column's top.
std::vector<std::pair<u32, u32>> tile_positions(u32 x, u32 y, u32 tiles);

// The image with the game's part and slot handler tables.
GameImage cd_request_image();

// A double at `callee` whose v0 is values[i] at its i-th call (the last one repeated); `seen`
// (if any) is read at each call, and what it gives is kept in order.
struct Answers {
    std::vector<u32> values;
    std::vector<u32> seen = {};
};
void answer_from(GameMachine& g, u32 callee, Answers& answers, std::function<u32()> seen = {});

} // namespace gametest
