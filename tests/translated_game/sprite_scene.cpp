/*
 * Lays a scene of sprite objects into guest RAM and VRAM, and separately works out the picture it
 * should leave. The texture and palette formulas serve both the upload and the painter, so
 * changing one changes both sides together. The drawing buffer has to be set up before the
 * ordering table is sent, because the packets are clipped and offset by it and land on its
 * background. The pixels read back from VRAM can then be compared with the painted picture.
 */
#include "tests/translated_game/sprite_scene.h"

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"

namespace gametest::sprites {

using namespace game;

namespace {

// A bank's encoded bytes must fit in 0x800; banks are written in ascending order, so a longer one
// loses its tail to the next.
constexpr u32 kBankSpacing = 0x800;

// Back to front: entry 1 (lists 11, 10), entry 3 (9, 8, 7, 6, 12, the player, 5, 4, 3, 2),
// entry 6 (1, 0); within a list the object queued last is drawn first.
const u32 kListsBackToFront[] = {11, 10, 9, 8, 7, 6, 12, kPlayerList, 5, 4, 3, 2, 1, 0};
// Where each depth's lists start and end in that order.
constexpr size_t kDepthStart[] = {0, 2, 12, 0}, kDepthEnd[] = {2, 12, 14, 14};

} // namespace

// The pixel count must equal w * h, since the GPU takes that many halfwords as data before it
// reads commands again. Two pixels share a word, the first in the low half, and an odd count is
// padded with 0.
void upload_vram(u32 x, u32 y, u32 w, u32 h, const std::vector<u16>& pixels)
{
    gpu_write_gp0(0xA0000000);
    gpu_write_gp0(x | y << 16);
    gpu_write_gp0(w | h << 16);
    for (size_t i = 0; i < pixels.size(); i += 2)
        gpu_write_gp0(pixels[i] | static_cast<u32>(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16);
}

u8 texel_index(u32 u, u32 v)
{
    // The hash runs from 0 to 31 and is folded to 4 bits: (1, 0) gives 7, while (3, 0) gives 21,
    // then 105 & 15 = 9. Only hashes 0 and 16 end as index 0.
    const u32 h = (u * 7 + v * 13 + (u >> 3) * (v >> 2)) & 0x1F;
    return static_cast<u8>(h < 16 ? h : (h * 5) & 15);  // index 0 now and then: transparent
}

u16 palette_colour(u32 row, u32 column, u32 index)
{
    if (index == 0)
        return 0;
    // Red is odd for every index from 1 to 15, so an opaque texel never gets colour 0, which the
    // painter treats as transparent. Row 1, column 2, index 3 gives 7, 7, 5, or 0x14E7.
    return static_cast<u16>(((index * 2 + 1) & 0x1F) | ((column * 3 + row) & 0x1F) << 5 | ((index + column) & 0x1F) << 10);
}

void upload_texels4(u32 x, u32 y, u32 wide, u32 rows, const std::function<u8(u32, u32)>& index)
{
    std::vector<u16> words;
    for (u32 v = 0; v < rows; ++v)
        for (u32 w = 0; w < wide / 4; ++w) {
            u16 word = 0;
            // The leftmost texel goes in the low bits: indices 1, 2, 3, 4 make 0x4321. An index
            // above 15 would spill into its neighbour, and a width that is no multiple of 4 loses
            // its remainder.
            for (u32 n = 0; n < 4; ++n)
                word |= static_cast<u16>(index(4 * w + n, v) << (4 * n));
            words.push_back(word);
        }
    upload_vram(x, y, wide / 4, rows, words);
}

void upload_scene_vram()
{
    upload_texels4(kPageX, kPageY, 256, 256, texel_index);
    std::vector<u16> palettes;
    for (u32 row = 0; row < 4; ++row)
        for (u32 column = 0; column < 16; ++column)
            for (u32 i = 0; i < 16; ++i)
                palettes.push_back(palette_colour(row, column, i));
    upload_vram(0, kPaletteRow, 256, 4, palettes);
}

void set_drawing_buffer(u32 buffer, u16 background)
{
    const u32 top = kAreaHeight * buffer;
    gpu_write_gp0(0xE3000000 | top << 10);
    gpu_write_gp0(0xE4000000 | (kAreaWidth - 1) | (top + kAreaHeight - 1) << 10);
    gpu_write_gp0(0xE5000000 | top << 11);
    // The fill takes 8 bits per channel, so each 5-bit channel is shifted up by 3. Bit 15 is not
    // carried, so a background with it set would not match the expected picture.
    gpu_write_gp0(0x02000000 | (background & 0x1F) << 3 | ((background >> 5) & 0x1F) << 11 | ((background >> 10) & 0x1F) << 19);
    gpu_write_gp0(top << 16);
    gpu_write_gp0(kAreaWidth | kAreaHeight << 16);
}

u32 record_of_object(const Scene& scene, size_t i)
{
    // Main pool records go by scene index, so a player entry leaves its index unused there.
    return scene.objects[i].list == kPlayerList ? kPlayerRecord : record_of(kPoolMain, static_cast<u32>(i));
}

void put_scene(GameMachine& g, const Scene& scene, u32 buffer)
{
    for (u32 b = 0; b < scene.banks.size(); ++b) {
        g.put_word(kSpriteBankOffsets + 4 * b, kBankSpacing * b);
        g.put_bytes(kSpriteBankData + kBankSpacing * b, sprite_bank_bytes(scene.banks[b]));
    }
    put_objects(g, scene);
    put_byte(g, kFrameIndex, static_cast<u8>(buffer));
    put_byte(g, kFadeFlags, 0);
    clear_table(g, buffer);
}

void put_objects(GameMachine& g, const Scene& scene)
{
    u8 counts[kDrawLists] = {};
    // Hidden first, so a scene without a player entry does not show one left from an earlier
    // scene.
    put_byte(g, kPlayerRecord + kObjVisible, 0);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& o = scene.objects[i];
        const u32 rec = record_of_object(scene, i);
        g.put_half(rec + kObjXPixel, static_cast<u16>(o.x));
        g.put_half(rec + kObjYPixel, static_cast<u16>(o.y));
        put_byte(g, rec + kObjPalette, o.attr);
        put_byte(g, rec + kObjFlip, o.flip);
        put_byte(g, rec + kObjAnimBank, o.bank);
        g.put_half(rec + kObjVramSlot, o.slot);
        g.put_half(rec + kObjFrame, o.frame);
        if (o.list == kPlayerList) {
            put_byte(g, rec + kObjVisible, 1);
            continue;
        }
        g.put_word(kDrawListArrays[o.list] + 4 * counts[o.list]++, rec);
    }
    for (u32 l = 0; l < kDrawLists; ++l)
        put_byte(g, kDrawListCounts + l, counts[l]);
    g.put_half(kObjViewX, scene.view_x);
    g.put_half(kObjViewY, scene.view_y);
}

Scene sixty_four_objects(u32 pieces)
{
    Scene s;
    std::vector<SpritePiece> frame;
    // Pieces form rows of four: piece 5 lies at dx -16, dy 0 with code 0x55. Above 36 pieces dy no
    // longer fits its signed byte.
    for (u32 i = 0; i < pieces; ++i)
        frame.push_back({static_cast<u16>(0x11 * i), static_cast<i8>(16 * (i % 4) - 32), static_cast<i8>(16 * (i / 4) - 16)});
    s.banks = {{frame}};
    for (u32 i = 0; i < 64; ++i)
        s.objects.push_back({i == 63 ? kPlayerList : i % 13, static_cast<i32>(20 + (i * 37) % 280),
                             static_cast<i32>(30 + (i * 53) % 180), static_cast<u8>(i % 13),
                             static_cast<u8>((i & 3) << 6), 0, 0});
    return s;
}

void clear_table(GameMachine& g, u32 buffer)
{
    const u32 record = kFrameRecord0 + kFrameRecordBytes * buffer;
    const u32 table = record + kFrameOrderingTable;
    put_byte(g, kFrameIndex, static_cast<u8>(buffer));
    g.put_word(kFrameCurrent, record);
    // Each entry is an empty packet, length 0 in the top byte, linked to the next; the last holds
    // the end mark 0xFFFFFF.
    for (u32 e = 0; e < kFrameTableEntries; ++e)
        g.put_word(table + 4 * e, e + 1 < kFrameTableEntries ? (table + 4 * e + 4) & 0x00FFFFFF : 0x00FFFFFF);
}

u32 draw_table(GameMachine& g, u32 buffer)
{
    u32 p = kFrameRecord0 + kFrameRecordBytes * buffer + kFrameOrderingTable;
    u32 packets = 0;
    // The bound ends the walk even if a damaged chain loops.
    for (u32 guard = 0; guard < 4096; ++guard) {
        const u32 tag = g.word(p);
        const u32 words = tag >> 24;
        for (u32 i = 0; i < words; ++i)
            gpu_write_gp0(g.word(p + 4 + 4 * i));
        packets += words != 0 ? 1 : 0;
        // Tested after the words are sent, so a packet that carries the end mark is still drawn.
        if ((tag & 0x00FFFFFF) == 0x00FFFFFF)
            break;
        p = 0x80000000 | (tag & 0x00FFFFFF);
    }
    return packets;
}

void paint_objects(const Scene& scene, ObjectDepth depth, const std::function<void(u32, u32, u16)>& put)
{
    auto paint = [&](const SceneObject& o) {
        const i32 sx = static_cast<i16>(o.x - scene.view_x), sy = static_cast<i16>(o.y - scene.view_y);
        for (const SpritePiece& p : scene.banks[o.bank][o.frame & 0x7FFF]) {
            // The object's flip and the piece's own mirror bit cancel when both are set.
            const bool mirror_x = ((p.code >> 8) ^ o.flip) & 0x40, mirror_y = ((p.code >> 8) ^ o.flip) & 0x80;
            // A flip reflects the whole cell about the object's point: dx -32 covers sx - 32 to sx
            // - 17, and flipped sx + 16 to sx + 31.
            const i32 left = (o.flip & 0x40) ? sx - p.dx - 16 : sx + p.dx;
            const i32 top = (o.flip & 0x80) ? sy - p.dy - 16 : sy + p.dy;
            const u32 tile = static_cast<u16>(o.slot + (p.code & 0x3FF));
            const u32 ul = (tile & 15) * 16, vt = tile & 0xF0;
            // A cell at the page's edge that the mirroring would cross loses its last column
            // (or row): the texel past the edge does not exist.
            const i32 width = (mirror_x ? ul == 0 : ul == 240) ? 15 : 16;
            const i32 height = (mirror_y ? vt == 0 : vt == 240) ? 15 : 16;
            // Attribute 0 ignores the piece's palette bits. Otherwise 0x25 with piece bits 2 gives
            // column 7, row 2; the sum must stay below 16, as only 16 columns are uploaded.
            const u32 column = o.attr == 0 ? 0 : (o.attr & 15) + ((p.code >> 11) & 3);
            const u32 row = o.attr == 0 ? 0 : (o.attr >> 4) & 3;
            for (i32 j = 0; j < height; ++j)
                for (i32 k = 0; k < width; ++k) {
                    const i32 x = left + k, y = top + j;
                    if (x < 0 || y < 0 || x >= static_cast<i32>(kAreaWidth) || y >= static_cast<i32>(kAreaHeight))
                        continue;
                    const u32 u = mirror_x ? ul + 15 - k : ul + k, v = mirror_y ? vt + 15 - j : vt + j;
                    const u16 colour = palette_colour(row, column, texel_index(u, v));
                    if (colour != 0)
                        put(static_cast<u32>(x), static_cast<u32>(y), colour);
                }
        }
    };
    // The enum's value indexes the depth bounds, so both must keep the same order: Middle is 1 and
    // covers positions 2 to 11.
    const auto d = static_cast<size_t>(depth);
    for (size_t l = kDepthStart[d]; l < kDepthEnd[d]; ++l)
        for (size_t i = scene.objects.size(); i-- > 0;)
            if (scene.objects[i].list == kListsBackToFront[l])
                paint(scene.objects[i]);
}

std::vector<u16> expected_area(const Scene& scene, u16 background)
{
    std::vector<u16> area(kAreaWidth * kAreaHeight, background);
    paint_objects(scene, ObjectDepth::All, [&](u32 x, u32 y, u16 colour) { area[y * kAreaWidth + x] = colour; });
    return area;
}

std::vector<u16> vram_area(u32 buffer)
{
    std::vector<u16> area;
    for (u32 y = 0; y < kAreaHeight; ++y)
        for (u32 x = 0; x < kAreaWidth; ++x)
            area.push_back(gpu_vram_peek(x, kAreaHeight * buffer + y));
    return area;
}

u32 differences(const std::vector<u16>& got, const std::vector<u16>& want, std::string* first)
{
    u32 wrong = 0;
    // Only the first mismatch is described: index 645 reads "5,2". A size difference adds one to
    // the count but leaves the text untouched.
    for (u32 i = 0; i < got.size() && i < want.size(); ++i)
        if (got[i] != want[i] && wrong++ == 0)
            *first = std::to_string(i % kAreaWidth) + "," + std::to_string(i / kAreaWidth) + ": " + std::to_string(got[i]) +
                     " instead of " + std::to_string(want[i]);
    return wrong + static_cast<u32>(got.size() != want.size());
}

} // namespace gametest::sprites
