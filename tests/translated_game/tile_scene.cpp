/*
 * Builds a repeatable tile scene for layer drawing tests and works out separately what the screen
 * should show. One set of descriptors, blocks and maps is written to guest memory by put and read
 * pixel by pixel by compose, while upload fills VRAM from the same texel and palette functions
 * that compose evaluates, so the drawn area and the picture can be compared directly. A frame runs
 * in order: start_tile_frame sets the current record, empties its ordering table and clears the
 * screen, the code under test links its packets, and send_tile_frame passes them to the GPU.
 * ScrollPath plays a player's movement against three layer records and keeps its own expected
 * positions beside them.
 */
#include "tests/translated_game/tile_scene.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "runtime/gpu/gpu.h"
#include "runtime/machine/memory.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {

using namespace game;

namespace {

// Mixes a number into 16 bits with no stored state, so the same argument gives the same tile,
// texel or colour in every run. The scene data and the expected picture both depend on that.
u16 hash16(u32 v)
{
    v ^= v >> 7;
    v *= 0x9E3779B1u;
    v ^= v >> 15;
    return static_cast<u16>(v);
}

// GP0 A0h: a rectangle of halfwords into VRAM.
void upload_rect(u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels)
{
    // The GPU takes position and size with the vertical part in the high half, then the pixels two
    // to a word, the left one in the low half. An odd count is padded with 0 to fill the last
    // word.
    gpu_write_gp0(0xA0000000);
    gpu_write_gp0(y << 16 | x);
    gpu_write_gp0(h << 16 | w);
    for (size_t i = 0; i < pixels.size(); i += 2)
        gpu_write_gp0(static_cast<u32>(pixels[i]) | static_cast<u32>(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16);
}

} // namespace

TileScene TileScene::standard()
{
    TileScene s;
    // Descriptor 0 is reachable only as set B (entry 0x1000); the others name cells, slots 0-2
    // and CLUT offsets 0-3 in rows 0 and 1.
    for (u32 i = 0; i < 40; ++i)
        s.descriptors.push_back({static_cast<u8>(hash16(i * 3 + 1)), static_cast<u8>(i % 3 | (i & 8) << 1),
                                 static_cast<u8>((i / 3) % 4 | ((i / 5) % 2) << 4), static_cast<u8>(i)});
    // Block 0 empty; blocks 1-5 a mix of empty, set-A and set-B (some semi-transparent) tiles.
    s.blocks.push_back(TileBlock{});
    for (u32 b = 1; b < 6; ++b) {
        TileBlock block{};
        for (u32 t = 0; t < 256; ++t) {
            const u16 h = hash16(b * 1000 + t);
            if (h % 7 == 0)
                continue;
            // 1 + h % 39 gives 1 to 39, which stays inside the 40 descriptors and leaves out
            // descriptor 0. The set and semi-transparency choices come from bits 8 and 9 of the
            // same hash.
            block[t] = static_cast<u16>(1 + h % 39) | (h & 0x100 ? kTileSetB : 0) | (h & 0x200 ? kTileSemiTransparent : 0);
        }
        block[17] = kTileSetB;  // descriptor 0 in set B
        s.blocks.push_back(block);
    }
    for (u32 k = 0; k < 3; ++k) {
        s.maps[k].resize(kBlockMapBytes);
        // The remainder by 6 names one of the six blocks built above; adding or removing blocks
        // means changing it too, or compose's checked lookup throws on a missing block.
        for (u32 i = 0; i < kBlockMapBytes; ++i)
            s.maps[k][i] = static_cast<u8>(hash16(k * 4096 + i) % 6);
    }
    return s;
}

void TileScene::put(GameMachine& g) const
{
    for (u32 k = 0; k < 3; ++k)
        g.put_bytes(kBlockMap + kBlockMapStride * k, std::string(maps[k].begin(), maps[k].end()));
    for (u32 b = 0; b < blocks.size(); ++b)
        g.put_bytes(kBlockStore + kBlockBytes * b, tile_block_bytes(blocks[b]));
    g.put_bytes(kTileDescTable, tile_descriptor_bytes(descriptors));
    // Writes the one page table entry that page_variant selects; the rest of the table keeps what
    // it held.
    g.put_bytes(kTilePageTable + page_variant, std::string(1, static_cast<char>(page_base)));
    g.put_bytes(kTilePageVariant, std::string(1, static_cast<char>(page_variant)));
    g.put_bytes(kFadeFlags, std::string(1, static_cast<char>(fade_flags)));
}

// The colour index, 0 to 15, of a texel at u, v of a page slot. Slot, v and u occupy separate bits
// of the hash argument, so two texels share an argument only if they are the same texel.
u8 TileScene::texel(u32 slot, u32 u, u32 v)
{
    return static_cast<u8>(hash16(slot * 65536 + v * 256 + u) & 15);
}

// The first colour of each 16-entry palette is 0, which the GPU treats as transparent. The others
// have bit 0 set so that they can't become 0 by chance, and bit 15 clear, so a textured pixel is
// drawn opaque even in a semi-transparent sprite. That is why compose can ignore a tile's
// semi-transparency flag.
u16 TileScene::palette_colour(u32 x, u32 row)
{
    if (x % 16 == 0)
        return 0;
    return static_cast<u16>((hash16(row * 1024 + x) & 0x7FFF) | 1);
}

void TileScene::upload() const
{
    for (u32 slot = 0; slot < 4; ++slot) {
        // The low four bits of the page count steps of 64 halfwords across VRAM and bit 4 picks
        // the lower half: page 0x1A gives x 640, y 256.
        const u32 px = (page(slot) & 15) * 64, py = (page(slot) >> 4 & 1) * 256;
        std::vector<u16> pixels;
        for (u32 v = 0; v < 256; ++v)
            for (u32 x = 0; x < 64; ++x) {
                u16 h = 0;
                // Four 4-bit texels share a halfword, the leftmost in the lowest bits, so 64
                // halfwords hold a row of 256 texels.
                for (u32 n = 0; n < 4; ++n)
                    h |= static_cast<u16>(texel(slot, 4 * x + n, v) << 4 * n);
                pixels.push_back(h);
            }
        upload_rect(px, py, 64, 256, pixels);
    }
    // Two pairs of neighbouring rows, since a descriptor's CLUT bit 4 moves one row down from the
    // base that the fade flag selects. The 64 colours of a row are the four palettes of CLUT
    // offsets 0-3.
    for (u32 row : {484u, 485u, 492u, 493u}) {
        std::vector<u16> pixels;
        for (u32 x = 0; x < 64; ++x)
            pixels.push_back(palette_colour(x, row));
        upload_rect(0, row, 64, 1, pixels);
    }
}

// Draws one layer into the expected picture by plain lookup per pixel, with x, y the map position
// of the screen's top left corner. Empty tiles, tiles of the set not asked for and colour 0 leave
// the picture as it was, so layers must be composed from back to front.
void TileScene::compose(gpu::Picture& picture, u32 layer, i16 x, i16 y, Tiles tiles) const
{
    const u32 base = fade_flags >> layer & 1 ? kClutFaded : kClutUnfaded;
    for (u32 sy = 0; sy < kSceneHeight; ++sy)
        for (u32 sx = 0; sx < kSceneWidth; ++sx) {
            const i32 mx = x + static_cast<i32>(sx);
            const u32 my = static_cast<u32>(y + static_cast<i32>(sy)) & 8191;  // block rows wrap at 32
            const i32 column = mx >> 8;
            // The column isn't wrapped: map x -1 in block row 1 reads byte 31, the end of row 0. A
            // position whose index falls outside the map makes at() throw instead of giving a
            // wrong picture.
            const u8 block = maps[layer].at(32 * (my >> 8) + column);
            const u16 entry = blocks.at(block)[16 * (my >> 4 & 15) + (mx >> 4 & 15)];
            if (entry == kTileEmpty || (tiles != Tiles::Both && ((entry & kTileSetB) != 0) != (tiles == Tiles::SetB)))
                continue;
            const TileDescriptor& d = descriptors.at(entry & kTileIndexMask);
            // The cell's low digit is the tile's column in the page and its high digit the row:
            // cell 0x23 starts at u 48, v 32.
            const u32 index = texel(d.slot & 7, (d.cell & 15) * 16 + (mx & 15), (d.cell & 0xF0) + (my & 15));
            // Bits 4-5 of the CLUT byte are shifted to bits 6-7, where a CLUT number counts rows;
            // the low six bits count steps of 16 colours.
            const u32 clut = base + (d.clut & 15) + ((d.clut & 0x30) << 2);
            const u16 colour = palette_colour((clut & 63) * 16 + index, clut >> 6);
            if (colour != 0)
                picture.set(sx, sy, colour);
        }
}

// Makes frame record b current with a freshly linked ordering table, then resets the GPU's drawing
// area, offset and texture window and fills the scene with the background. Both send_tile_frame
// and entry_sprites find the table through the current record set here.
void start_tile_frame(GameMachine& g, u32 b, u16 background)
{
    g.put_bytes(kFrameIndex, std::string(1, static_cast<char>(b)));
    const u32 record = kFrameRecord0 + kFrameRecordBytes * b;
    g.put_word(kFrameCurrent, record);
    g.put_bytes(record + kFrameOrderingTable,
                ordering_table_bytes(record + kFrameOrderingTable, kFrameTableEntries, false, 0x00FFFFFF));
    gpu_write_gp0(0xE3000000);
    // The bottom right corner of the drawing area is inclusive, hence the - 1 on both sizes.
    gpu_write_gp0(0xE4000000 | (kSceneHeight - 1) << 10 | (kSceneWidth - 1));
    gpu_write_gp0(0xE5000000);
    gpu_write_gp0(0xE2000000);
    // The fill command takes 8 bits per channel, so each 5-bit channel moves to the top of its
    // byte: 0x7FFF becomes 0xF8F8F8, and the GPU drops the low three bits again when it stores the
    // pixel.
    const u32 bgr = (background & 31) << 3 | (background >> 5 & 31) << 11 | (background >> 10 & 31) << 19;
    gpu_write_gp0(0x02000000 | bgr);
    gpu_write_gp0(0);
    gpu_write_gp0(kSceneHeight << 16 | kSceneWidth);
}

// Follows the chain from the table's first entry and sends the packets in link order, which is the
// drawing order. The result is the number of command words sent.
u32 send_tile_frame(const GameMachine& g)
{
    const u32 record = g.word(kFrameCurrent);
    const std::vector<SentPacket> packets =
        packet_chain([&](u32 a) { return g.word(a); }, record + kFrameOrderingTable);
    u32 words = 0;
    for (const SentPacket& p : packets)
        for (u32 w : p.words) {
            gpu_write_gp0(w);
            ++words;
        }
    return words;
}

void put_layer_mode_tables(GameMachine& g)
{
    g.put_word(kCameraXModeTable, kCameraTrackPlayer);
    g.put_word(kCameraXModeTable + 4, kCameraAutoscroll);
    const u32 y_modes[] = {kCameraClamp, kCameraClampSlope3, kCameraClamp, kCameraClampSlope4};
    for (u32 i = 0; i < 4; ++i)
        g.put_word(kCameraYModeTable + 4 * i, y_modes[i]);
    const u32 layer1[] = {0x80102560, 0x801025BC, 0x801025F0, 0x80102650, 0x801026DC, 0x80102740,
                          0x801027A4, 0x801027EC, 0x80102840, 0x801028A8, 0x801028FC, 0x80102950};
    for (u32 i = 0; i < 12; ++i)
        g.put_word(kLayer1ModeTable + 4 * i, layer1[i]);
    const u32 layer2[] = {0x801029F8, 0x80102A4C, 0x80102A80, 0x80102AD4, 0x80102B48, 0x80102BA0, 0x80102BFC,
                          0x80102C50, 0x80102CB4, 0x80102D08, 0x80102D70, 0x80102DC4, 0x80102DD8, 0x80102E24};
    for (u32 i = 0; i < 14; ++i)
        g.put_word(kLayer2ModeTable + 4 * i, layer2[i]);
}

// Clears the whole record before setting the common fields, so limits, bases and wrap values must
// be written after this call.
void put_layer(GameMachine& g, u32 k, u8 enable, u8 mode, u8 depth, i16 x, i16 y)
{
    const u32 rec = kLayerRecord0 + kLayerRecordBytes * k;
    g.m.fill(rec, kLayerRecordBytes, 0);
    put_byte(g, rec + kLayerEnable, enable);
    put_byte(g, rec + kLayerMode, mode);
    put_byte(g, rec + kLayerDepth, depth);
    g.put_half(rec + kLayerX, static_cast<u16>(x));
    g.put_half(rec + kLayerY, static_cast<u16>(y));
}

// Sets up the path's start. The bounds, bases, drift and wrap distances written here appear again
// as plain numbers in step, so the two must change together.
void ScrollPath::put(GameMachine& g)
{
    put_layer_mode_tables(g);
    put_layer(g, 0, 1, 0, 2, 40, 200);
    g.put_half(kLayerRecord0 + kLayerDeadTop, 40);
    g.put_half(kLayerRecord0 + kLayerDeadBottom, 160);
    for (auto [target, current, value] : {std::tuple{kLayerTargetXMax, kLayerXMax, 400},
                                          {kLayerTargetXMin, kLayerXMin, 0},
                                          {kLayerTargetYMax, kLayerYMax, 1000},
                                          {kLayerTargetYMin, kLayerYMin, 0}}) {
        // Target and current limits start equal.
        g.put_half(kLayerRecord0 + target, static_cast<u16>(value));
        g.put_half(kLayerRecord0 + current, static_cast<u16>(value));
    }
    put_layer(g, 1, 1, 0, 1, 0, 0);
    g.put_half(kLayerRecord1 + kLayerBaseX, 16);
    g.put_half(kLayerRecord1 + kLayerBaseY, 8000);
    put_layer(g, 2, 1, 3, 0, 0x100, 0);
    g.put_half(kLayerRecord2 + kLayerBaseY, 48);
    g.put_half(kLayerRecord2 + kLayerWrapUpper, 0x150);
    g.put_half(kLayerRecord2 + kLayerWrapLower, 0x100);
    g.put_half(kLayerRecord2 + kLayerWrapSubtract, 0x40);
    g.put_half(kLayerRecord2 + kLayerWrapAdd, 0x40);
    g.put_half(kLayerRecord2 + kLayerDrift, 23);
}

// Moves the player by one frame and works out where the layers should then be. The old position is
// stored as the previous one before px and py advance.
void ScrollPath::step(GameMachine& g)
{
    g.put_half(kPlayerRecord + kObjPrevX, static_cast<u16>(px));
    g.put_half(kPlayerRecord + kObjPrevY, static_cast<u16>(py));
    px += 60;
    py += 37;
    g.put_half(kPlayerRecord + kObjXPixel, static_cast<u16>(px));
    g.put_half(kPlayerRecord + kObjYPixel, static_cast<u16>(py));

    cx = std::clamp(px - 160, 0, 400);
    held = held || px - 160 > 400;
    // The inner clamp keeps the player 40 to 160 pixels below the camera's top: with cy 200 and py
    // 380 the camera moves to 220. The limits come last, so at the map's ends they win over the
    // dead zone.
    cy = std::clamp(std::clamp(cy, py - 160, py - 40), 0, 1000);  // kept in the dead zone, then limited
    l2x += 23;
    // From 0x100 the fourth step reaches 348, past 336, and falls back to 284.
    if (l2x > 0x150) {
        l2x -= 0x40;
        wrapped = true;
    }
    l1x = 16 + cx / 2;
    l1y = 8000 + cy / 2;
    // Stays set once the visible rows of layer 1 have run over the 8192 wrap, which shows that the
    // path did reach that case.
    crossed_edge = crossed_edge || (l1y & 8191) + static_cast<i32>(kSceneHeight) > 8192;
}

// Assembles the word from bytes, lowest first, so the offset needn't be aligned and the host's
// byte order doesn't matter.
u32 scratch_word(u32 offset)
{
    const u8* p = memory_get_scratchpad_ptr() + offset;
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

void put_scratch_word(u32 offset, u32 value)
{
    u8* p = memory_get_scratchpad_ptr() + offset;
    for (u32 i = 0; i < 4; ++i)
        p[i] = static_cast<u8>(value >> 8 * i);
}

std::string text_of(const TileSprite& s)
{
    return "(" + std::to_string(s.x) + "," + std::to_string(s.y) + " uv " + std::to_string(s.u) + "," +
           std::to_string(s.v) + " clut " + std::to_string(s.clut) + (s.semi ? " semi" : "") + " page " +
           std::to_string(s.page) + " colour " + std::to_string(s.colour) + ")";
}

// Collects the 16 by 16 sprites linked at ordering table entry n, stopping where the chain reaches
// entry n + 1. Each sprite carries the page last set within this entry, or 0xFFFF if none was set
// before it.
std::vector<TileSprite> entry_sprites(const GameMachine& g, u32 n)
{
    const u32 table = g.word(kFrameCurrent) + kFrameOrderingTable;
    std::vector<TileSprite> out;
    u32 page = 0xFFFF;
    for (const SentPacket& p : packet_chain([&](u32 a) { return g.word(a); }, table + 4 * n)) {
        // Compared in the low 21 bits, the extent of the 2 MB main RAM, so segment bits in either
        // address make no difference.
        if ((p.address & 0x1FFFFF) == ((table + 4 * (n + 1)) & 0x1FFFFF))
            break;
        if (p.words.size() == 2 && p.words[0] >> 24 == 0xE1)
            page = p.words[0] & 0x1FF;
        // The mask drops the semi-transparency bit, letting both 0x7C and 0x7E through; that bit
        // is then kept in the sprite.
        if (p.words.size() == 3 && (p.words[0] >> 24 & 0xFD) == 0x7C)
            out.push_back({static_cast<i16>(p.words[1]), static_cast<i16>(p.words[1] >> 16),
                           static_cast<u8>(p.words[2]), static_cast<u8>(p.words[2] >> 8),
                           static_cast<u16>(p.words[2] >> 16), (p.words[0] >> 25 & 1) != 0, page,
                           p.words[0] & 0xFFFFFF});
    }
    return out;
}

// Counts the scene's pixels that differ between VRAM and the picture, and describes the first in
// row order if first isn't null. The counter is tested before the pointer, so counting goes on
// without a string.
u32 area_differences(const gpu::Picture& picture, std::string* first)
{
    u32 wrong = 0;
    for (u32 y = 0; y < kSceneHeight; ++y)
        for (u32 x = 0; x < kSceneWidth; ++x)
            if (gpu_vram_peek(x, y) != picture.at(x, y) && wrong++ == 0 && first)
                *first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(gpu_vram_peek(x, y)) +
                         " instead of " + std::to_string(picture.at(x, y));
    return wrong;
}

} // namespace gametest
