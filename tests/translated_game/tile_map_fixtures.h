// What the tests of the tile map and its collision share: a map built by the record builder
// put in place, the three tile routine tables filled for the attributes a case uses, an
// object with its probe box, and the scratchpad work area read and written directly.
#pragma once

#include <cstring>
#include <string>

#include "runtime/machine/memory.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {

inline void put_tile_map(GameMachine& g, const TileMap& map)
{
    g.put_bytes(game::kBlockMap, block_map_bytes(map));
    g.put_bytes(game::kBlockStore, block_store_bytes(map));
    g.put_bytes(game::kTileDescTable, tile_desc_bytes(map));
}

// The routines of attribute `attr` in the side, up and down tables.
inline void put_tile_routines(GameMachine& g, u32 attr, u32 side, u32 up, u32 down)
{
    g.put_word(game::kSideTileRoutines + 4 * attr, side);
    g.put_word(game::kUpTileRoutines + 4 * attr, up);
    g.put_word(game::kDownTileRoutines + 4 * attr, down);
}

// The work area (guest 0x1F800000), byte by byte.
inline void put_work(u32 offset, const std::string& bytes)
{
    std::memcpy(&g_psx_memory.scratchpad[offset], bytes.data(), bytes.size());
}
inline std::string work_bytes(u32 offset, u32 count)
{
    return std::string(reinterpret_cast<const char*>(&g_psx_memory.scratchpad[offset]), count);
}
inline u16 work_half(u32 offset)
{
    return static_cast<u16>(g_psx_memory.scratchpad[offset] | g_psx_memory.scratchpad[offset + 1] << 8);
}

// `probe_box`: half-width, half-height, x offset, y offset, side-probe inset.
inline std::string probe_box_bytes(i8 w, i8 h, i8 ox, i8 oy, i8 inset)
{
    return std::string{static_cast<char>(w), static_cast<char>(h), static_cast<char>(ox), static_cast<char>(oy),
                       static_cast<char>(inset)};
}

} // namespace gametest
