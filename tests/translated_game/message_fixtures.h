// What the message engine's tests share: the game image with the engine's tables, the
// window record's byte fields, a grid cell's address and a stream written as its byte
// values.
#pragma once

#include <initializer_list>
#include <string>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/game_mode_addresses.h"

namespace gametest::message {

// Blink table entries 4-7 and click entries past 3 are the game's data: any values do.
inline constexpr u8 kBlinkLengths[8] = {16, 16, 16, 16, 5, 6, 7, 9};
inline constexpr u8 kClicks[4] = {0, 58, 59, 41};
// What the tests fill the grid with, so that every store shows.
inline constexpr u16 kPrefill = 0x5555;

// The standard image with the blink and click tables and the three command tables.
inline GameImage message_image()
{
    GameImage image = GameImage::standard();
    image.bytes(game::kBlinkTable, std::string(reinterpret_cast<const char*>(kBlinkLengths), 8));
    image.bytes(game::kClickTable, std::string(reinterpret_cast<const char*>(kClicks), 4));
    std::string group0, group1;
    for (u32 routine : {game::kMessageBackspace, game::kMessageScrollSet, game::kMessageScrollSet,
                        game::kMessageScrollSet, game::kMessageScrollSet, game::kMessageClearCommand,
                        game::kMessageEndCommand, game::kMessageFiller})
        group0 += le32(routine);
    for (u32 routine : {game::kMessagePause, game::kMessageColour, game::kMessageSpeed, game::kMessageFrameMove,
                        game::kMessageSignal, game::kMessageClick})
        group1 += le32(routine);
    image.bytes(game::kCommandTable0, group0);
    image.bytes(game::kCommandTable1, group1);
    image.bytes(game::kCommandTable2, le32(game::kMessageLocate));
    return image;
}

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
