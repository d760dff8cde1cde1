// The stage-select screen the tests lay out in the game's tables.
#pragma once

#include <string>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"

namespace gametest {

// The test's screen: 14 positions, rows 0-2 of four (p = 4 * row + column) and the pair 12,
// 13 below columns 0 and 1; Left and Right wrap within a row; Up from the top row and Down
// from the bottom ones wrap to the other end of the column. Position p shows selection p,
// but 11 the special choice 14; the bytes for positions 14 and 15 show 15 (no choice).
// Selection s of 1-8 decides by stage record 8 - s.
struct Neighbours {
    u8 up, down, left, right;
};

inline Neighbours neighbours(u8 p)
{
    if (p >= 12)
        return {static_cast<u8>(p - 4), static_cast<u8>(p - 12), static_cast<u8>(25 - p), static_cast<u8>(25 - p)};
    const u8 row = p / 4, col = p % 4;
    const u8 up = static_cast<u8>(row > 0 ? p - 4 : (col < 2 ? 12 + col : 8 + col));
    const u8 down = static_cast<u8>(row < 2 ? p + 4 : (col < 2 ? 12 + col : col));
    return {up, down, static_cast<u8>(row * 4 + (col + 3) % 4), static_cast<u8>(row * 4 + (col + 1) % 4)};
}

constexpr u8 selection_at(u8 p)
{
    return p == 11 ? 14 : p >= 14 ? 15 : p;
}

inline void lay_screen(GameMachine& g)
{
    for (u8 p = 0; p < 14; ++p) {
        const Neighbours n = neighbours(p);
        const char entry[4] = {static_cast<char>(n.up), static_cast<char>(n.down), static_cast<char>(n.left),
                               static_cast<char>(n.right)};
        g.put_bytes(game::kCursorNeighbourTable + 4 * p, std::string(entry, 4));
    }
    for (u8 p = 0; p < 16; ++p)
        put_byte(g, game::kCursorSelectionTable + p, selection_at(p));
    for (u8 s = 1; s <= 8; ++s)
        put_byte(g, game::kSelectionRecordTable + s, static_cast<u8>(8 - s));
    // What a cursor of -1 reads, as an unsigned index.
    put_byte(g, game::kCursorSelectionTable + 255, 0x42);
}

} // namespace gametest
