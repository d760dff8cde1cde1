// A scene of sprite objects for the object drawing's tests and bench: the sprite banks, the
// objects in their draw lists (and the player), the frame record's ordering table cleared as
// a forward chain, the texture page and palettes put into VRAM and the drawing area set by
// GP0 words, the finished table walked and sent to the GPU as the DMA's linked list would,
// and the tests' own picture of the frame: each piece's cell painted from the texture and
// palette by the flips and mirrors, in the depth order the lists give, clipped to the area.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"

namespace gametest::sprites {

// The scratchpad, where the drawing keeps its context (the harness's readers see RAM only).
inline u8* scratch_at(u32 address)
{
    return memory_get_scratchpad_ptr() + (address & 0x3FF);
}
inline u16 scratch_half(u32 address)
{
    return static_cast<u16>(scratch_at(address)[0] | scratch_at(address)[1] << 8);
}
inline u32 scratch_word(u32 address)
{
    return scratch_half(address) | static_cast<u32>(scratch_half(address + 2)) << 16;
}
inline std::string scratch_bytes(u32 address, u32 count)
{
    return std::string(reinterpret_cast<const char*>(scratch_at(address)), count);
}
inline void put_scratch_half(u32 address, u16 value)
{
    scratch_at(address)[0] = static_cast<u8>(value);
    scratch_at(address)[1] = static_cast<u8>(value >> 8);
}

// Where the scene's texture lies: tiles from 0x1500 are page 0x15 (VRAM x 320, y 256).
inline constexpr u16 kSceneSlot = 0x1500;
inline constexpr u32 kPageX = 320, kPageY = 256;
inline constexpr u32 kPaletteRow = 480;
inline constexpr u32 kAreaWidth = 320, kAreaHeight = 240;
inline constexpr u32 kPlayerList = 13;  // the player, in no list

struct SceneObject {
    u32 list;  // 0-12, or kPlayerList
    i32 x, y;
    u8 attr, flip, bank;
    u16 frame;
    u16 slot = kSceneSlot;
};

struct Scene {
    std::vector<std::vector<std::vector<SpritePiece>>> banks;  // bank, frame, pieces
    std::vector<SceneObject> objects;                          // in queueing order
    u16 view_x = 0, view_y = 0;
};

// The texel index of (u, v) in the scene's page and the colour of index i of palette column
// c of row r (index 0 transparent).
u8 texel_index(u32 u, u32 v);
u16 palette_colour(u32 row, u32 column, u32 index);

// A rectangle of VRAM written through GP0 (a CPU-to-VRAM copy), rows of `w` pixels.
void upload_vram(u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels);
// 4-bit texels `wide` across and `rows` down at VRAM (x, y), texel (u, v) of the rectangle
// taking index(u, v).
void upload_texels4(u32 x, u32 y, u32 wide, u32 rows, const std::function<u8(u32, u32)>& index);
// VRAM through GP0: the page, the four palette rows, the drawing area and offset of buffer b
// with its background filled.
void upload_scene_vram();
void set_drawing_buffer(u32 buffer, u16 background);

// The scene into guest RAM: banks, records, lists and counts, the view, `frame_index` and the
// buffer's table cleared.
void put_scene(GameMachine& g, const Scene& scene, u32 buffer);
// The objects alone: their records, the lists and counts, the player's visibility, the view.
void put_objects(GameMachine& g, const Scene& scene);
// Buffer b made the one being built (`frame_index`, `frame_current`), its table cleared.
void clear_table(GameMachine& g, u32 buffer);
// Where object i's record lies.
u32 record_of_object(const Scene& scene, size_t i);
// 64 objects of `pieces` 16 x 16 pieces each (frame 0 of bank 0), spread over the 13 lists
// and the player, some flipped, all within the area with the view at 0.
Scene sixty_four_objects(u32 pieces);
// The table of buffer b sent to GP0 from entry 0; returns the packets sent.
u32 draw_table(GameMachine& g, u32 buffer);

// The lists the frame's passes put at one ordering-table entry: lists 11 and 10 behind
// (entry 1), lists 9-2 with list 12 and the player (entry 3), lists 1 and 0 in front (entry 6).
enum class ObjectDepth { Back, Middle, Front, All };
// The pieces of the objects at `depth`, back to front, each opaque texel handed to `put` at
// its area position (x, y), clipped to the area.
void paint_objects(const Scene& scene, ObjectDepth depth, const std::function<void(u32, u32, u16)>& put);
// The picture of buffer b's area as the frame should leave it.
std::vector<u16> expected_area(const Scene& scene, u16 background);
// The area as VRAM holds it.
std::vector<u16> vram_area(u32 buffer);
// The pixels of two pictures of the area that differ, the first of them described in `first`.
u32 differences(const std::vector<u16>& got, const std::vector<u16>& want, std::string* first);

} // namespace gametest::sprites
