// A tile-map scene for the game's layer drawing: three layers' block maps over a shared block
// store and tile descriptors (game_records.h), the stage's texture-page variant, the fade
// flags, 4-bit texture pages and palettes uploaded to VRAM, and the frame they are drawn in
// (an ordering table cleared in the current frame record, the drawing area set and filled).
// Its picture is the tests' own: every layer composed from the same maps, tiles, texels and
// palettes at its position, pixel by pixel, without guest code or the GPU model.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_oracle.h"

namespace gametest {

struct TileScene {
    std::array<std::vector<u8>, 3> maps;  // 32 x 32 block numbers each
    std::vector<TileBlock> blocks;
    std::vector<TileDescriptor> descriptors;
    u8 page_variant = 2;  // the byte the page table is indexed by
    u8 page_base = 1;     // the table's byte there: added to every slot's page
    u8 fade_flags = 0;

    // Three layers over six blocks of empty, set-A and set-B tiles on slots 0-2 with CLUT
    // offsets in both palette rows.
    static TileScene standard();

    // The maps, blocks, descriptors, page table byte, variant and fade flags into RAM.
    void put(GameMachine& g) const;
    // The texture pages of slots 0-3 and the palettes (unfaded rows 484-485, faded 492-493)
    // into VRAM, through GP0.
    void upload() const;

    // The tests' texture: the 4-bit index of texel (u, v) of slot s's page (0 shows nothing).
    static u8 texel(u32 slot, u32 u, u32 v);
    // The palette colour at VRAM (x, row); every 16th (index 0) is 0, transparent.
    static u16 palette_colour(u32 x, u32 row);
    // The texture page value of slot s.
    u32 page(u32 slot) const { return page_base + 0x18u + slot; }

    // The tiles of a layer that go into its depth's two ordering-table entries: set A (the
    // entry behind), set B (the one in front) or both.
    enum class Tiles { SetA, SetB, Both };
    // Layer k drawn over `picture` at scroll (x, y) into the 320 x 240 area at VRAM (0, 0):
    // what its sprites of `tiles` leave, empty tiles and transparent texels keeping what was there.
    void compose(gpu::Picture& picture, u32 layer, i16 x, i16 y, Tiles tiles = Tiles::Both) const;
};

inline constexpr u32 kSceneWidth = 320, kSceneHeight = 240;

// The frame the routines draw into: frame_index b and frame_current its record, the record's
// ordering table cleared (forward, entry 0 drawn first), the drawing area 320 x 240 at (0, 0)
// with no offset, and the area filled with `background`.
void start_tile_frame(GameMachine& g, u32 b, u16 background);
// The current record's ordering table walked from entry 0 and every packet's words written to
// GP0, as the GPU library's drawing of the table sends them.
u32 send_tile_frame(const GameMachine& g);
// The camera's and the two layers' mode tables as the game's data holds them (every row).
void put_layer_mode_tables(GameMachine& g);
// Layer k's record cleared, then its enable byte, mode, depth selector and position set.
void put_layer(GameMachine& g, u32 k, u8 enable, u8 mode, u8 depth, i16 x, i16 y);
// The scroll of the frame-by-frame scenes: the camera follows the player (x-mode 0, y-mode 0)
// with its limits already at their targets (x within [0, 400], y within [0, 1000], the dead
// zone [40, 160]), layer 1 at half its speed from just short of the map's wrap edge, layer 2
// drifting 23 a frame and wrapping within [0x100, 0x150]; the player walks 60, 37 a frame from
// (200, 300), so that the camera reaches its x limit and layer 1 crosses the wrap edge.
struct ScrollPath {
    i32 px = 200, py = 300;                         // the player
    i32 cx = 40, cy = 200, l1x = 0, l1y = 0, l2x = 0x100;  // the layers' positions
    bool held = false, wrapped = false, crossed_edge = false;

    // The mode tables and the three layers' records (layer 0 the camera) into RAM.
    static void put(GameMachine& g);
    // The player moved on (its last position kept as the previous one) and the positions the
    // scroll driver should then leave worked out by the tests' own arithmetic.
    void step(GameMachine& g);
};

// A word of the scratchpad at `offset` (the tile routines' context), read and written directly.
u32 scratch_word(u32 offset);
void put_scratch_word(u32 offset, u32 value);

// A textured 16 x 16 sprite as the GPU receives it, with the page of the draw-mode packet
// heading its chain.
struct TileSprite {
    i16 x, y;
    u8 u, v;
    u16 clut;
    bool semi;
    u32 page;
    u32 colour;  // r, g, b
    bool operator==(const TileSprite&) const = default;
};
std::string text_of(const TileSprite& s);
// The sprites of ordering-table entry n of the current record, in drawing order.
std::vector<TileSprite> entry_sprites(const GameMachine& g, u32 n);
// The pixels of the 320 x 240 area that differ from `picture` (and the first of them).
u32 area_differences(const gpu::Picture& picture, std::string* first);

} // namespace gametest
