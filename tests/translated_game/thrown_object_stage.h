// What the thrown objects' tests share: a stage of 16-pixel tiles (18 columns, rows 6-9 as the
// case draws them over a floor in rows 10 and 11, '#' a solid tile of attribute 50, 'x' a tile
// of attribute 63 solid from above, the camera at the map's corner) and bank 9's animation
// scripts in free RAM.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/tile_map_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/thrown_object_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {

inline constexpr u8 kThrownSolid = 50, kThrownDetonating = 63;
inline constexpr i32 kThrownFloorTop = 160, kThrownFloorRowCentre = 152;
inline constexpr u32 kThrownScriptList = 0x80070000;  // bank 9's list, then its scripts
inline constexpr u32 kThrownScripts = 0x80070100;

inline std::vector<std::string> thrown_map(const std::vector<std::string>& rows_6_to_9,
                                           const std::string& floor = std::string(18, '#'))
{
    std::vector<std::string> rows(6, std::string(18, '.'));
    rows.insert(rows.end(), rows_6_to_9.begin(), rows_6_to_9.end());
    rows.push_back(floor);
    rows.push_back(std::string(18, '#'));
    return rows;
}

inline std::vector<std::string> open_rows()
{
    return std::vector<std::string>(4, std::string(18, '.'));
}

// The map, its tile routines and the camera; bank 9's animations as `scripts` lists them, each
// script 128 bytes apart.
inline void put_thrown_stage(GameMachine& g, const std::vector<std::string>& rows,
                             const std::vector<std::pair<u32, std::vector<AnimEntry>>>& scripts)
{
    TileMap map = tile_map_of(rows, {{'.', 0}, {'#', 1}, {'x', 2}});
    map.attrs[1] = kThrownSolid;
    map.attrs[2] = kThrownDetonating;
    put_tile_map(g, map);
    for (u32 a = 0; a < game::kTileAttrs; ++a)
        put_tile_routines(g, a, game::kTileOpenSide, game::kTileOpenUp, game::kTileOpenDown);
    put_tile_routines(g, kThrownSolid, game::kTileSolidSide, game::kTileSolidUp, game::kTileSolidDown);
    put_tile_routines(g, kThrownDetonating, game::kTileOpenSide, game::kTileOpenUp, game::kTileSolidDown);
    g.put_half(game::kLayerRecord0 + game::kLayerX, 0);
    g.put_half(game::kLayerRecord0 + game::kLayerY, 0);
    g.put_word(game::kAnimBankTable + 4 * game::kThrownBank, kThrownScriptList);
    for (u32 i = 0; i < scripts.size(); ++i) {
        const u32 at = kThrownScripts + 128 * i;
        g.put_word(kThrownScriptList + 4 * scripts[i].first, at);
        g.put_bytes(at, anim_script_bytes(scripts[i].second));
    }
}

// An enemy of the main pool for the game's second-pool hit test: in use, visible, hit-testable,
// at (x, y) with a hitbox of 6 pixels each way and `life`, of damage class 1, whose row of the
// damage table answers `code` to the column `column` and no effect to every other.
inline constexpr u32 kThrownEnemy = 0x8015B174 + 96 * 3;
inline void put_thrown_enemy(GameMachine& g, i32 x, i32 y, u8 life, u32 column, u8 code)
{
    using namespace game;
    constexpr u32 kBox = 0x801E0000, kRow = 0x801E0100;
    g.put_bytes(kBox, std::string{6, 6, 0, 0});
    put_byte(g, kThrownEnemy + kObjInUse, 1);
    g.put_half(kThrownEnemy + kObjXPixel, static_cast<u16>(x));
    g.put_half(kThrownEnemy + kObjYPixel, static_cast<u16>(y));
    g.put_word(kThrownEnemy + kObjHitbox, kBox);
    put_byte(g, kThrownEnemy + kObjVisible, 1);
    put_byte(g, kThrownEnemy + kObjHitLock, 0);
    put_byte(g, kThrownEnemy + kObjLife, life);
    put_byte(g, kThrownEnemy + kObjDamageClass, 1);
    g.put_word(kDamageTable + 4, kRow);
    g.put_bytes(kRow, std::string(16, static_cast<char>(kDamageNoEffect)));
    put_byte(g, kRow + column, code);
    put_byte(g, kGlobalHitFlag, 0);
}

} // namespace gametest
