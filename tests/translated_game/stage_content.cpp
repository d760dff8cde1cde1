#include "tests/translated_game/stage_content.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/player_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/aimer_and_variant_addresses.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/second_pool_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/scene_marker_addresses.h"
#include "translated_game/spawn_addresses.h"
#include "translated_game/stage_opening_addresses.h"
#include "translated_game/stage_animation_addresses.h"
#include "translated_game/tile_map_addresses.h"

namespace gametest {

using namespace game;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "stage content: %s\n", what.c_str());
    std::abort();
}

std::string padded(std::string s)
{
    const size_t sectors = s.empty() ? 1 : (s.size() + 2047) / 2048;
    s.resize(sectors * 2048, '\0');
    return s;
}

// ---- The map ----
// '.' open, '#' solid, 'x' lethal (solid from above, deadly to stand on).
const std::vector<std::string>& stage_picture()
{
    static const std::vector<std::string> rows = [] {
        std::vector<std::string> r(16, std::string(64, '.'));
        for (u32 row = 10; row < 16; ++row)
            r[row] = std::string(64, '#');
        for (i32 x = kContentPitLeft; x <= kContentPitRight; x += 16)
            r[10][x / 16] = 'x';
        // Walls at both ends.
        for (u32 row = 0; row < 10; ++row)
            r[row][0] = r[row][63] = '#';
        return r;
    }();
    return rows;
}

// Tile words (= descriptors): 1 solid, 2 lethal. Their cells in the tile texture: cell 1 and
// cell 2 of the texture's top row.
constexpr u16 kSolidTile = 1, kLethalTile = 2;
constexpr u8 kSolidAttr = 1, kLethalAttr = 63;

TileMap stage_map()
{
    return tile_map_of(stage_picture(), {{'.', 0}, {'#', kSolidTile}, {'x', kLethalTile}});
}

std::string descriptor_bytes()
{
    std::vector<TileDescriptor> d(4096);
    d[kSolidTile] = {.cell = 0x01, .slot = 0, .clut = 0, .attribute = kSolidAttr};
    d[kLethalTile] = {.cell = 0x02, .slot = 0, .clut = 1, .attribute = kLethalAttr};
    return tile_descriptor_bytes(d);
}

// ---- Banks ----
constexpr u8 kPlayerBank = 0;
constexpr u8 kEnemyBank = 1;
constexpr u8 kPickupBank = 2;
constexpr u8 kExitBank = 3;
constexpr u8 kSignBank = 2;  // the opening sign's pieces
constexpr u8 kShotBank = 9;  // the player's straight shots
constexpr u32 kSignBurstAnimation = 20;
constexpr u32 kBanks = 128;
constexpr u32 kAnimations = 48;  // per bank: animation n plays frames 16 n and 16 n + 1
constexpr u32 kPlayerFrameIndices = 16 * kAnimations;
constexpr u8 kAnimTicks = 4;

// The animation scripts of every bank the stage uses, loaded at 0x8009E000: for each bank a
// list of kAnimations script words, then the scripts.
constexpr u32 kScriptArea = 0x8009E000;
constexpr u32 kScriptBytes = 12;
constexpr u8 kScriptBanks[] = {kPlayerBank, kEnemyBank, kPickupBank, kExitBank, kShotBank, kOnceBank};
u32 script_list(u32 i)
{
    return kScriptArea + i * (4 * kAnimations + kScriptBytes * kAnimations);
}

std::string script_area()
{
    std::string out;
    for (u32 i = 0; i < std::size(kScriptBanks); ++i) {
        const u32 list = script_list(i);
        std::string words, scripts;
        for (u32 n = 0; n < kAnimations; ++n) {
            words += le32(list + 4 * kAnimations + kScriptBytes * n);
            const u16 frame = static_cast<u16>(16 * n);
            // A two-frame loop: frame 16 n, then 16 n + 1 end-marked, looping for ever. The
            // opening sign's burst (bank 2's animation 20) is one end-marked frame, so that
            // every piece bursts in the frame the last one gives the signal.
            if (kScriptBanks[i] == kSignBank && n == kSignBurstAnimation)
                scripts += anim_script_bytes({{static_cast<u16>(0x8000 | frame), kAnimTicks, 0}, {0, 0, 0}, {0, 0, 0}});
            else
                scripts += anim_script_bytes(
                    {{frame, kAnimTicks, 0}, {static_cast<u16>(0x8000 | (frame + 1)), kAnimTicks, 0}, {0, 0, 0}});
        }
        out += words + scripts;
    }
    return out;
}

// The sprite banks at 0x80078000: every bank's frame n is one 16 x 16 piece centred on the
// object; the offsets table names each bank's start.
std::string sprite_banks()
{
    std::vector<std::vector<SpritePiece>> frames(16 * kAnimations);
    for (auto& f : frames)
        f = {{0, -8, -8}};
    return sprite_bank_bytes(frames);
}

std::string bank_palettes()
{
    std::string p(kBanks, '\0');
    p[kPlayerBank] = 0x21;
    p[kEnemyBank] = 0x22;
    p[kPickupBank] = 0x23;
    p[kExitBank] = 0x24;
    return p;
}

// Bank b's slot: the sprite sheet's cell row b % 4 (slot codes: bits 8-11 the texture page
// across, bits 4-7 the cell row, bits 0-3 the cell column).
u16 bank_slot(u32 bank)
{
    return static_cast<u16>(kSpriteSheetSlot + 0x10 * (bank % 4));
}

std::string bank_slots()
{
    std::string s;
    for (u32 b = 0; b < kBanks; ++b)
        s += le16(bank_slot(b));
    return s;
}

// The sprite sheet: four rows of sixteen 16 x 16 cells, 4-bit, one sector a row (as the
// image parts upload it, a 64 x 16 strip of VRAM). Every cell a frame with a border of
// colour 1 round colour 2 + its row, so that each bank's sprite shows solid in its own
// palette row. The player's cell is replaced by the player's own image each frame it changes.
std::string sprite_sheet_pixels()
{
    std::string out;
    for (u32 row = 0; row < 4; ++row) {
        std::vector<u8> px(256 * 16);
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 256; ++x) {
                const u32 cx = x % 16;
                px[256 * y + x] = static_cast<u8>(y == 0 || y == 15 || cx == 0 || cx == 15 ? 1 : 2 + row);
            }
        for (size_t i = 0; i < px.size(); i += 2)
            out += static_cast<char>(px[i] | px[i + 1] << 4);
    }
    return out;  // 4 x 2048 bytes
}

// The player's images (image set 0): every frame index shows image 1, the first 16 x 16 cell
// of the player's sprite images (request 113's), one unit; image 0 is the slot's state
// before the first upload.
std::string player_frame_images()
{
    return std::string(kPlayerFrameIndices, '\x01');
}

// ---- Colours ----
u16 rgb(u32 r, u32 g, u32 b)
{
    return static_cast<u16>((r & 31) | (g & 31) << 5 | (b & 31) << 10);
}

// The cycling colours: two 16-colour blocks the palette cycle alternates in row 1.
std::string colour_bank()
{
    std::string out;
    for (u32 block = 0; block < 2; ++block)
        for (u32 i = 0; i < 16; ++i)
            out += le16(i == 0 ? 0 : rgb(block ? 31 : 8, block ? 8 : 31, 8 + i));
    return out;
}

// ---- The spawn table ----
std::vector<SpawnEntry> spawn_entries()
{
    return {
        {.flag = 0, .kind = kContentEnemyKind, .param = 0, .routine = 0, .x = kContentEnemyX, .y = kContentEnemyY},
        {.flag = 0, .kind = kContentPickupKind, .param = kContentPickupVariant, .routine = 0, .x = kContentPickupX,
         .y = kContentPickupY},
        {.flag = 0, .kind = kContentMarkerKind, .param = kContentRestartArea, .routine = 3, .x = kContentMarkerX,
         .y = kContentMarkerY},
        {.flag = 0, .kind = kContentExitKind, .param = kOncePlacedVariant, .routine = 0, .x = kContentExitX,
         .y = kContentExitY},
        {.flag = 0, .kind = 0, .param = 0, .routine = 0xFF, .x = 0, .y = 0},
    };
}

// The second part's: the stage's end point alone, a setting object that latches the part's
// exit value 1 (the stage finished, not a part to go on in) as soon as it is spawned.
std::vector<SpawnEntry> second_spawn_entries()
{
    return {
        {.flag = 0, .kind = kContentStageEndKind, .param = kContentStageEndExit, .routine = 3, .x = kContentStageEndX,
         .y = kContentStageEndY},
        {.flag = 0, .kind = 0, .param = 0, .routine = 0xFF, .x = 0, .y = 0},
    };
}

// ---- The image-side records the stage needs, away from the game's tables ----
constexpr u32 kRecordsArea = 0x80146000;
constexpr u32 kAreaList = kRecordsArea;                   // stage 0's area words
constexpr u32 kAreaRecords = kRecordsArea + 0x10;         // two area records
constexpr u32 kTileAnimSetList = kRecordsArea + 0x50;     // stage 0's tile-animation set words
constexpr u32 kTileAnimEntries = kRecordsArea + 0x60;     // set 0: three unused entries
constexpr u32 kCycleSetList = kRecordsArea + 0x80;        // stage 0's palette-cycle set words
constexpr u32 kCycleSequenceList = kRecordsArea + 0x90;   // set 0's four sequences
constexpr u32 kCycleSequences = kRecordsArea + 0xA0;      // sequence 0, then the empty one
constexpr u32 kLayerSetList = kRecordsArea + 0xC0;        // stage 0's layer set words
constexpr u32 kLayerSetRecord = kRecordsArea + 0xD0;      // set 0: layers 1 and 2 in mode 0
constexpr u32 kOnceFlags = kRecordsArea + 0xE0;           // the once-only pickup's flag bytes by variant
constexpr u32 kEnemyDamageRowBytes = kRecordsArea + 0xF0;  // the enemy's damage row
constexpr u32 kPlayerImageEntries = kRecordsArea + 0x100;  // image set 0's entries
constexpr u32 kPlayerFrameImages = kRecordsArea + 0x200;   // image set 0's image by frame index
constexpr u8 kEnemyDamageRow = 3;

AreaRecord area(i32 player_x, i32 player_y, i32 camera_x)
{
    return {.entry_count = 0, .depth = 0, .x_mode = 0, .layer1 = 0, .layer2 = 0, .tile_anim_set = 0,
            .palette_cycle_set = 0, .layer_set = 0, .player_x = static_cast<u16>(player_x),
            .player_y = static_cast<u16>(player_y), .camera_x = static_cast<u16>(camera_x), .camera_y = 16,
            .x_low = 0, .x_high = 64 * 16 - 320, .y_second = 16, .y_first = 16};
}

// The stage data file's chunk destinations, and request 113's four of its own before them.
const std::vector<u32> kStageChunks = {0x8016EF34, 0x8016F334, 0x8016F734, 0x80190040, 0x8015EA88, 0x80078000,
                                       0x8015CE08, 0x80170348, 0x80159F64, 0x8015A064, 0x801C2B3C, 0x801AE840,
                                       0x8016D408, 0x8016DC0C, 0x8016E40C, 0x801AE040, 0x801C3384, 0x80060000,
                                       0x800A0000, 0x8009E000, 0x8015B06C, 0x8005E000};
const std::vector<u32> kCommonChunks = {0x80078000, 0x80020000, 0x8018FC40, 0x80054000};
// The image chunks, whose VRAM positions the parameters give.
constexpr u32 kTileImageChunk = 0;
constexpr u32 kSpriteSheetChunk = 2;  // (1 is the title picture's)

u32 chunk_of(u32 destination)
{
    for (u32 i = 0; i < kStageChunks.size(); ++i)
        if (kStageChunks[i] == destination)
            return i;
    fail("no chunk goes to that address");
}

} // namespace

std::string streamed_file(u32 tag, const std::vector<StreamPart>& parts)
{
    std::vector<u32> header{static_cast<u32>(parts.size()), tag};
    for (const StreamPart& p : parts) {
        header.push_back(p.kind);
        header.push_back(static_cast<u32>(p.data.size()));
    }
    if (4 * header.size() > 2048)
        fail("too many parts for the header sector");
    std::string out = padded(words_bytes(header.data(), header.size()));
    for (const StreamPart& p : parts)
        out += padded(p.data);
    return out;
}

std::string stage_block_map()
{
    return block_map_bytes(stage_map());
}

std::string stage_tile_blocks()
{
    return block_store_bytes(stage_map());
}

std::string stage_palette()
{
    // The tile layers' colours are the second half (from entry 1024, the CLUT row the tile
    // drawing starts at): row 64 the ground's (0 clear, 1 the ground, 2 its edge, 3 a dark
    // fleck), row 65 the lethal tiles' (the palette cycle changes it). The first half is the
    // sprites': rows 1-63.
    std::vector<u16> c(2048, 0);
    c[kTileColours + 1] = rgb(12, 9, 4);
    c[kTileColours + 2] = rgb(20, 16, 8);
    c[kTileColours + 3] = rgb(4, 3, 1);
    for (u32 i = 1; i < 16; ++i)
        c[kTileColours + 16 + i] = rgb(31, 4 + i, 0);
    for (u32 row = 1; row < 64; ++row)
        for (u32 i = 1; i < 16; ++i)
            c[16 * row + i] = rgb(row / 2, 31 - i, i * 2 + (row & 1));  // each row its own colours
    std::string out;
    for (u16 v : c)
        out += le16(v);
    return out;
}

std::string stage_spawn_table()
{
    std::string out;
    for (const SpawnEntry& e : spawn_entries())
        out += spawn_entry_bytes(e);
    return out;
}

std::string stage_second_spawn_table()
{
    std::string out;
    for (const SpawnEntry& e : second_spawn_entries())
        out += spawn_entry_bytes(e);
    return out;
}

std::string stage_tile_pixels()
{
    // A 4-bit texture of 256 x 16 pixels (one strip of 64 VRAM units): cell 0 clear, cell 1
    // the ground (colour 1 with an edge of colour 2 along its top and a fleck of 3), cell 2 the
    // lethal tile (a zigzag of colours 1-15 of its palette row).
    std::vector<u8> px(256 * 16, 0);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x) {
            px[256 * y + 16 + x] = y < 2 ? 2 : ((x * 7 + y * 3) % 11 == 0 ? 3 : 1);
            px[256 * y + 32 + x] = static_cast<u8>(1 + (x + (y & 1 ? 8 : 0)) % 15);
        }
    std::string out;
    for (size_t i = 0; i < px.size(); i += 2)
        out += static_cast<char>(px[i] | px[i + 1] << 4);
    return out;  // 2048 bytes
}

StageModule stage_module(const std::filesystem::path& guest_dir)
{
    StageModule m;
    std::ifstream bin(guest_dir / "stage_module.bin", std::ios::binary);
    if (!bin)
        fail("no " + (guest_dir / "stage_module.bin").string());
    std::stringstream bytes;
    bytes << bin.rdbuf();
    m.bytes = bytes.str();
    std::ifstream sym(guest_dir / "stage_module.sym");
    std::string line;
    while (std::getline(sym, line)) {
        std::istringstream in(line);
        std::string address, type, name;
        if (in >> address >> type >> name && name == "module_frame")
            m.frame_entry = static_cast<u32>(std::stoul(address, nullptr, 16));
    }
    if (m.frame_entry == 0)
        fail("the module's symbol list names no module_frame");
    return m;
}

u32 stage_chunk_of(u32 destination)
{
    return chunk_of(destination);
}

std::vector<StageFile> stage_files(const StageModule& module)
{
    // Request 113: the player's sprite images (chunk 1 of its own table).
    std::string player_pixels;
    for (u32 i = 0; i < 4096; ++i)
        player_pixels += static_cast<char>(0x11 * (1 + i % 15));
    const std::string common = streamed_file(0x434F4D31, {{0x0001, player_pixels}});

    const auto copy = [](u32 destination, std::string data) {
        return StreamPart{chunk_of(destination), std::move(data)};
    };
    // The two parts' files differ in their spawn tables alone.
    const auto part_file = [&](u32 tag, const std::string& spawns) {
        return streamed_file(
            tag, {
                     copy(kBlockMap, stage_block_map()),
                     copy(kLoadedTileBlocks, stage_tile_blocks()),
                     copy(kTileDescTable, descriptor_bytes()),
                     copy(kSpriteBankData, sprite_banks()),
                     copy(kSpriteBankOffsets, std::string(4 * kBanks, '\0')),
                     copy(kBankVramSlotTable, bank_slots()),
                     copy(kBankPaletteTable, bank_palettes()),
                     copy(kLoadedPalette, stage_palette()),
                     copy(kSpawnList, spawns),
                     copy(kColourBank, colour_bank()),
                     copy(kScriptArea, script_area()),
                     {0x0100 | kTileImageChunk, stage_tile_pixels()},
                     {0x0100 | kSpriteSheetChunk, sprite_sheet_pixels()},
                 });
    };
    return {{kCommonDataFile, "COMMON.DAT", common},
            {kStageDataFile, "STAGE00.DAT", part_file(0x53544730, stage_spawn_table())},
            {kStageSecondDataFile, "STAGE00B.DAT", part_file(0x53544731, stage_second_spawn_table())},
            {kStageModuleFile, "STAGE01.MOD", module.bytes}};
}

void add_stage_image_data(GameImage& image, const StageModule& module)
{
    // The request layer's part handlers.
    image.words(kCdPartHandlers, {kCdPartCopy, kCdPartImage, kCdPartBank});
    image.words(kCdSlotHandlers, {kCdSlotCopy, kCdSlotImage, kCdSlotBank, kCdSlotCopy});
    // The chunk tables and the image chunk's position.
    std::vector<u32> common = kCommonChunks;
    common.insert(common.end(), kStageChunks.begin(), kStageChunks.end());
    image.words(kCommonChunkTable, common);
    // The parameters are the image chunks' alone (the words after them are other tables).
    image.halves(kStageChunkParams + 4 * kTileImageChunk,
                 {static_cast<u16>(kContentTileVramX), static_cast<u16>(kContentTileVramY)});
    image.halves(kStageChunkParams + 4 * kSpriteSheetChunk,
                 {static_cast<u16>(kContentSpriteVramX), static_cast<u16>(kContentSpriteVramY)});
    // The player's image set 0.
    image.word(kFrameImageTables, kPlayerFrameImages);
    image.word(kImageEntryTables, kPlayerImageEntries);
    image.bytes(kPlayerFrameImages, player_frame_images());
    image.words(kPlayerImageEntries, {0, 1u << 24 | 0});

    // The stage's requests, music and y line (no water: the line below everything).
    image.word(kStageFirstRequests + 4 * kContentStage, kStageDataFile);
    image.word(kStageSecondRequests + 4 * kContentStage, kStageSecondDataFile);
    image.halves(kStageYLines + 4 * kContentStage, {0x7FFF, 0x7FFF});
    image.bytes(kStageFirstMusic + kContentStage, std::string(1, static_cast<char>(kStageMusic)));
    image.bytes(kStageSecondMusic + kContentStage, std::string(1, static_cast<char>(kStageMusic)));
    image.word(kModuleFiles + 4 * kContentModule, kStageModuleFile);
    image.word(kModuleEntries + 4 * kContentModule, module.frame_entry);
    // The objects' draw lists: the arrays where the renderer reads them, each list's capacity
    // (plain) 32, but the last's 24: its array ends where the second pool begins.
    image.words(kDrawListPtrs, std::vector<u32>(std::begin(kDrawListArrays), std::end(kDrawListArrays)));
    std::string caps(kDrawLists, '\x20');
    caps[kDrawLists - 1] = static_cast<char>((kPoolP2.base - kDrawListArrays[kDrawLists - 1]) / 4);
    image.bytes(kDrawListCaps, caps);
    // The effects' pan gains (plain): full on the near side of the middle, falling by a
    // sixteenth a step toward the far side; the middle's pan, the effects', full on both.
    std::vector<u16> gains;
    for (u32 p = 0; p < 32; ++p)
        gains.push_back(static_cast<u16>(std::min<u32>(0x7FFF, 0x800 * (p + 1) - 1)));
    image.halves(kSfxPanTable, gains);

    // The areas: 0 the stage's start, 1 the restart point short of the pit.
    image.word(kStageAreaTable + 4 * kContentStage, kAreaList);
    image.words(kAreaList, {kAreaRecords, kAreaRecords + 24});
    image.bytes(kAreaRecords, area_record_bytes(area(kContentStartX, kContentStartY, 0)));
    image.bytes(kAreaRecords + 24, area_record_bytes(area(kContentRestartX, kContentRestartY, kContentRestartX - 160)));

    // Tile animations: none. Palette cycles: sequence 0 alternates the lethal tiles' row between the colour
    // bank's two blocks every 16 frames; sequences 1-3 are empty.
    image.word(kTileAnimTables + 4 * kContentStage, kTileAnimSetList);
    image.word(kTileAnimSetList, kTileAnimEntries);
    image.bytes(kTileAnimEntries, std::string(3 * kTileEntryBytes, '\0'));
    image.word(kPaletteCycleTables + 4 * kContentStage, kCycleSetList);
    image.word(kCycleSetList, kCycleSequenceList);
    const u32 empty = kCycleSequences + 12;
    image.words(kCycleSequenceList, {kCycleSequences, empty, empty, empty});
    constexpr char kLethalRow = static_cast<char>(kTileColours / 16 + 1);
    image.bytes(kCycleSequences, std::string{kLethalRow, 0, 1, 15, kLethalRow, 1, 1, 15,
                                             static_cast<char>(kCycleLoopMark), 2, 0, 0,
                                             static_cast<char>(kCycleLoopMark), 0, 0, 0});

    // The spawn allocators.
    image.words(kSpawnAllocTable, {kObjAlloc, kObjAlloc, kObjAllocP4, kObjAllocFx, kObjAllocSmall});
    // The kinds: bank, life, damage, damage class.
    const auto kind = [&](u8 k, u8 bank, u8 life, u8 damage, u8 damage_class) {
        image.bytes(kObjKindTable + kObjKindEntryBytes * k,
                    std::string{static_cast<char>(bank), static_cast<char>(life), static_cast<char>(damage),
                                static_cast<char>(damage_class)});
    };
    kind(kContentEnemyKind, kEnemyBank, 3, 4, kEnemyDamageRow);
    kind(kContentPickupKind, kPickupBank, 1, 0, 0);
    kind(kContentExitKind, kExitBank, 1, 0, 0);
    image.word(kKindTableFx + 4 * kContentMarkerKind, kRestartMarker);
    image.word(kKindTableFx + 4 * kContentStageEndKind, kStatusParamLatch);

    // The player: its tables, boxes and animation bank; every bank's script list.
    image.words(kPlayerTopStates, player_top_state_routines());
    image.words(kPlayerEntranceSteps, player_entrance_step_routines());
    image.words(kPlayerActionStates, player_action_state_routines());
    const std::string box = std::string{6, 12, 0, 0, 2};
    const std::string low = std::string{6, 6, 0, 6, 2};
    // The collision boxes are five bytes (the last the side-probe inset), the hit boxes four.
    image.bytes(kPlayerCollisionBox, box);
    image.bytes(kPlayerHitBox, box.substr(0, 4));
    image.bytes(kPlayerCollisionBoxLow, low);
    image.bytes(kPlayerHitBoxLow, low.substr(0, 4));
    for (u32 i = 0; i < std::size(kScriptBanks); ++i)
        image.word(kAnimBankTable + 4 * kScriptBanks[i], script_list(i));

    // The player's straight shots: the second pool's kinds 0 and 1, their states as the
    // game's tables hold them, their boxes (4 pixels each way).
    image.words(kKindTableP2, {kShot1Frame, kShot2Frame});
    image.words(kShot1States, {kShot1SetUp, kShot1Flight, kShot1Struck, kShot1Code129, kShot1Defeated});
    image.words(kShot2States, {kShot2SetUp, kShot2Flight, kShot2Struck, kShot2Code129, kShot2Defeated});
    image.bytes(kShot1Hitbox, std::string{4, 4, 0, 0});
    image.bytes(kShot2HitboxB, std::string{4, 4, 0, 0});
    image.bytes(kShot2HitboxA, std::string{4, 4, 0, 0});
    // The enemy, the bobbing target: its states and defeat outcomes as the game's tables hold
    // them, its boxes by size (8 pixels each way) and its damage row (every attack counted as
    // a hit).
    image.words(kBobbingTargetStates, {kBobbingTargetStart, kBobbingTargetBob, kBobbingTargetDefeat,
                                       kBobbingTargetRecoil, kBobbingTargetFall});
    image.words(kBobbingTargetVariants, {kDefeatDropRoll, kDefeatSpawnKind14, kDefeatDrop5Debris});
    for (u32 size = 0; size < 4; ++size)
        image.bytes(kBobbingTargetHitboxes + 4 * size, std::string{8, 8, 0, 0});
    image.word(kDamageTable + 4 * kEnemyDamageRow, kEnemyDamageRowBytes);
    image.bytes(kEnemyDamageRowBytes, std::string(16, static_cast<char>(kDamageRepelled)));

    // The pickup: its states as the game's table holds them, its animations by variant and
    // its boxes (4 pixels each way).
    image.words(kPickupStates, {kPickupStart, kPickupLifeSmall, kPickupLifeLarge, kPickupLevelSmall, kPickupLevelLarge,
                                kPickupCounterUp, kPickupLevelsFull, kPickupAllFull});
    image.bytes(kPickupAnims, std::string{3, 5, 7, 9, 11, 13});
    std::string boxes;
    for (u32 v = 0; v < 7; ++v)
        boxes += std::string{4, 4, 0, 0, 2};
    image.bytes(kPickupBoxes, boxes);
    // The exit, the once-only pickup of the placed variant: its states, the flag byte of each
    // variant (kept here) and its box.
    image.words(kOnceStates, {kOncePickupInit, kOncePickupFall});
    image.words(kOnceFlagTable, {kOnceFlags, kOnceFlags + 1, kOnceFlags + 2, kOnceFlags + 3});
    image.bytes(kOnceFlags, std::string(4, '\0'));
    image.bytes(kOnceBox, std::string{4, 4, 0, 0, 2});

    // The stage's opening sign: the 51 third-pool pieces the stage start makes (kind 3), their
    // state routines as the game's table holds them, their places (three rows of 17, 16
    // pixels apart) and start delays (a piece a frame).
    image.word(kKindTableP3 + 4 * 3, 0x8011A7F8);
    image.words(0x801392A8, {0x8011A8A8, 0x8011A97C, 0x8011A9D0, 0x8011AA5C, 0x8011AB00});
    std::string offsets, delays;
    for (u32 i = 0; i < 51; ++i) {
        offsets += static_cast<char>(16 * (i % 17) - 120);
        offsets += static_cast<char>(16 * (i / 17));
        delays += static_cast<char>(1 + i);
    }
    image.bytes(0x8013920C, offsets);
    image.bytes(0x80139274, delays);
    for (u32 i = 0; i <= 64; ++i)
        image.half(kQuarterSineTable + 2 * i, quarter_sine_entry(i));

    // The status displays' sprite lists: one 16 x 16 sprite each (x, y, u, v, palette), then
    // the end mark.
    const auto sprite_list = [&](u32 at, u16 x, u16 y, u8 u) {
        image.bytes(at, le16(x) + le16(y) + std::string{static_cast<char>(u), 0, 0, 0} +
                            std::string{0, 0, 0, 0, 0, 0, 0, static_cast<char>(kSpriteListEnd)});
    };
    sprite_list(kHudLifeList, 16, 16, 0);
    sprite_list(kHudLevelList, 16, 32, 16);
    sprite_list(kHudTargetList, 280, 16, 32);
    sprite_list(kHudCounterList, 280, 32, 48);

    // The camera's and the background layers' mode routines, as the game's tables hold them,
    // and the area's layer record (both layers in mode 0, no offsets).
    image.words(kCameraXModeTable, {kCameraTrackPlayer, kCameraAutoscroll});
    image.words(kCameraYModeTable, {kCameraClamp, kCameraClamp, kCameraClampSlope3, kCameraClampSlope4});
    image.words(kLayer1ModeTable, {0x80102560, 0x801025BC, 0x801025F0, 0x80102650, 0x801026DC, 0x80102740, 0x801027A4,
                                   0x801027EC, 0x80102840, 0x801028A8, 0x801028FC, 0x80102950});
    image.words(kLayer2ModeTable, {0x801029F8, 0x80102A4C, 0x80102A80, 0x80102AD4, 0x80102B48, 0x80102BA0, 0x80102BFC,
                                   0x80102C50, 0x80102CB4, 0x80102D08, 0x80102D70, 0x80102DC4, 0x80102DD8, 0x80102E24});
    image.word(kAreaLayerTable + 4 * kContentStage, kLayerSetList);
    image.word(kLayerSetList, kLayerSetRecord);
    image.bytes(kLayerSetRecord, std::string(16, '\0'));

    // The tile routines: open everywhere but the solid and the lethal tiles.
    std::vector<u32> side(kTileAttrs, kTileOpenSide), up(kTileAttrs, kTileOpenUp), down(kTileAttrs, kTileOpenDown);
    side[kSolidAttr] = kTileSolidSide;
    up[kSolidAttr] = kTileSolidUp;
    down[kSolidAttr] = kTileSolidDown;
    down[kLethalAttr] = kTileSolidDown;
    image.words(kSideTileRoutines, side);
    image.words(kUpTileRoutines, up);
    image.words(kDownTileRoutines, down);
}

} // namespace gametest
