// One fixture builder per kind of guest record the game's routines take or keep: the
// record's fields in, its guest bytes out (little-endian, as a std::string the machine and
// the image take), and for the records a routine writes, the fields read back from bytes.
// The layouts are the game library's (translated_game/*_addresses.h); every later game
// area adds its kinds here.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace gametest {

// ---- Little-endian pieces ----
std::string le16(u16 value);
std::string le32(u32 value);
u16 read_le16(const std::string& bytes, u32 at);
u32 read_le32(const std::string& bytes, u32 at);

// ---- `gte_matrix` (32 bytes) ----
struct GteMatrix {
    std::array<std::array<i16, 3>, 3> m{};  // 4.12 fixed point
    i16 pad = 0;
    std::array<i32, 3> t{};
    bool operator==(const GteMatrix&) const = default;
};
std::string gte_matrix_bytes(const GteMatrix& matrix);
GteMatrix gte_matrix_from(const std::string& bytes);  // 32 bytes
// The five words of the rotation part as the GTE's rotation registers take them: word i
// holds elements 2i (low half) and 2i+1 (high half), word 4 m[2][2] and the pad.
std::array<u32, 5> gte_matrix_words(const GteMatrix& matrix);

// ---- `gte_vector` ----
struct GteShortVector {
    i16 x = 0, y = 0, z = 0, pad = 0;
    bool operator==(const GteShortVector&) const = default;
};
struct GteLongVector {
    i32 x = 0, y = 0, z = 0;
    bool operator==(const GteLongVector&) const = default;
};
std::string gte_vector_bytes(const GteShortVector& v);  // 8 bytes
std::string gte_vector_bytes(const GteLongVector& v);   // 12 bytes
GteShortVector gte_short_vector_from(const std::string& bytes);
GteLongVector gte_long_vector_from(const std::string& bytes);

// ---- The GTE matrix stack ----
// The GTE's rotation and translation registers (control registers 0-7) as a push saves
// them: register 4 as its low 16 bits, zero-extended.
using GteRegisterSet = std::array<u32, 8>;
// The stack's offset word and its 20 entries (640 bytes), each laid out as a gte_matrix of
// the registers. Entries above the offset keep what they held.
struct GteMatrixStack {
    i32 offset = 0;  // 32 x the number of entries when only the routines change it
    std::array<GteRegisterSet, 20> entries{};
    bool operator==(const GteMatrixStack&) const = default;
};
std::string gte_matrix_stack_bytes(const GteMatrixStack& stack);  // the 640 bytes of entries
GteMatrixStack gte_matrix_stack_from(i32 offset, const std::string& entries);
std::string gte_stack_entry_bytes(const GteRegisterSet& registers);

// ---- The exception-handler patch: 14 words of code ----
using ExceptionPatch = std::array<u32, 14>;
std::string exception_patch_bytes(const ExceptionPatch& words);

// ---- Kernel-call stubs and critical-section wrappers: instruction words ----
// t2 := vector; jr t2; t1 := number; nop.
std::array<u32, 4> kernel_call_stub_words(u32 vector, u32 number);
// a0 := function; syscall; jr ra; nop (1 enters, 2 leaves).
std::array<u32, 4> critical_section_words(u32 function);
std::string words_bytes(const u32* words, size_t count);

// ---- `mdec_rl_buffer` ----
struct RlBuffer {
    u32 command = 0;              // low half: the data length in words
    std::vector<u16> halfwords;   // DC, AC and end-of-block half-words
};
std::string rl_buffer_bytes(const RlBuffer& buffer);
RlBuffer rl_buffer_from(const std::string& bytes, u32 halfwords);

// ---- `movie_frame` ----
struct MovieFrame {
    u16 length_words = 0;   // the decoder command's low half
    u16 command_high = 0;   // its high half
    u16 quant_scale = 0;
    u16 version = 0;
    std::vector<u16> stream;  // 16-bit units, each read from bit 15 down
};
std::string movie_frame_bytes(const MovieFrame& frame);

// ---- `anim_entry` (an animation script is a run of them) ----
struct AnimEntry {
    u16 frame = 0;     // bit 15 the end mark; after an end-marked entry, the loop count
    u8 duration = 0;   // 0 lasts 256 steps
    u8 param = 0;
};
std::string anim_script_bytes(const std::vector<AnimEntry>& entries);

// ---- `spawn_entry` ----
struct SpawnEntry {
    u8 flag = 0, kind = 0, param = 0, routine = 0;  // routine 0xFF ends the list
    i16 x = 0, y = 0;
};
std::string spawn_entry_bytes(const SpawnEntry& entry);


// ---- `gpu_packet` ----
// A tag (the next packet's low 24 bits, the length byte) and its command words.
struct GpuPacket {
    u32 link = 0x00FFFFFF;
    u32 length = 0;
    std::vector<u32> words;  // the words after the tag (not necessarily `length` of them)
    bool operator==(const GpuPacket&) const = default;
};
u32 gpu_tag(u32 link, u32 length);
std::string gpu_packet_bytes(const GpuPacket& packet);
GpuPacket gpu_packet_from(const std::string& bytes, u32 words);
// The packets of a chain as DMA channel 2 walks it from `start`: each packet's address
// (bit 31 set) and the words it sends, up to the end marker or `most` packets.
struct SentPacket {
    u32 address;
    std::vector<u32> words;
};
std::vector<SentPacket> packet_chain(const std::function<u32(u32)>& word, u32 start, u32 most = 4096);

// ---- `ordering_table` ----
// n zero-length entries from `table`, forward (entry i links to i + 1) or reverse, the last
// one linked to `end` (an address whose low 24 bits are kept).
std::string ordering_table_bytes(u32 table, u32 entries, bool reverse, u32 end);

// ---- `vram_rect` ----
struct VramRect {
    i16 x = 0, y = 0, w = 0, h = 0;
    bool operator==(const VramRect&) const = default;
};
std::string vram_rect_bytes(const VramRect& rect);
VramRect vram_rect_from(const std::string& bytes, u32 at = 0);

// ---- `draw_env` (92 bytes) ----
struct DrawEnv {
    VramRect clip;
    i16 offset_x = 0, offset_y = 0;
    VramRect window;
    u16 page = 0;
    u8 dither = 0, displayed_area = 0, background = 0, red = 0, green = 0, blue = 0;
    std::array<u32, 16> packet{};
    bool operator==(const DrawEnv&) const = default;
};
std::string draw_env_bytes(const DrawEnv& env);
DrawEnv draw_env_from(const std::string& bytes);

// ---- `disp_env` (20 bytes) ----
struct DispEnv {
    VramRect display;
    i16 screen_x = 0, screen_y = 0, screen_w = 0, screen_h = 0;
    u8 interlace = 0, colour24 = 0, video_mode = 0, reserved = 0;
    bool operator==(const DispEnv&) const = default;
};
std::string disp_env_bytes(const DispEnv& env);
DispEnv disp_env_from(const std::string& bytes);

// ---- `text_stream` (48 bytes, as the library keeps one) ----
struct TextStream {
    u32 background_tag = 0;
    u8 red = 0, green = 0, blue = 0, background_code = 0;
    VramRect area;
    std::array<u32, 3> draw_mode{};
    i32 capacity = 0;
    u32 sprites = 0, buffer = 0;
    i32 count = 0, no_wrap = 0;
    bool operator==(const TextStream&) const = default;
};
TextStream text_stream_from(const std::string& bytes);
// ---- The sound banks: `bank_header` with its `program_record`s and `tone_record`s ----
struct BankTone {
    u8 priority = 0, mode = 0, volume = 127, pan = 64, center = 60, fine = 0, low = 0, high = 127;
    std::array<u8, 4> aux{};  // +8 to +11
    u8 bend_down = 0, bend_up = 0;
    std::array<u8, 2> gap{};  // +14, +15: no field
    u16 env1 = 0, env2 = 0, aux20 = 0, sample = 1;
    std::array<u8, 8> tail{};  // +24 to +31: no field
    bool operator==(const BankTone&) const = default;
};
std::string tone_record_bytes(const BankTone& tone);  // 32 bytes
BankTone tone_record_from(const std::string& bytes);
struct BankProgram {
    u8 volume = 127, aux2 = 0, aux3 = 0, pan = 64, spare = 0;
    u16 aux6 = 0;
    std::vector<BankTone> tones;  // `tone_count` is their number (at most 16)
};
struct BankHeader {
    u8 mark = 0x70;                     // byte +0
    i32 version = 5;
    u8 master_volume = 127;
    std::vector<BankProgram> programs;  // the rest of the program table empty
    u8 last_sample = 0;                 // +22
    std::vector<u16> sizes;             // the sample-size table's entries (in units), the rest 0
    i32 tone_blocks = -1;               // +18; -1: one block per program with tones
};
// The program limit (128 or 64) and the header's size (its tone area as the blocks at +18).
u32 bank_program_limit(const BankHeader& header);
u32 bank_header_bytes_size(const BankHeader& header);
// The header's bytes: the program records' +8 to +15 hold 0xEE (the open writes what it
// uses of them), a program's tone block its tones in a block of 16 (the rest zero).
std::string bank_header_bytes(const BankHeader& header);
// The byte sizes of the samples (entries 0 to `last_sample`).
std::vector<u32> bank_sample_bytes(const BankHeader& header);

// ---- `spu_block` (the SPU block table's entries) ----
struct SpuBlock {
    u32 word = 0, size = 0;
    bool operator==(const SpuBlock&) const = default;
};
std::string spu_blocks_bytes(const std::vector<SpuBlock>& blocks);
std::vector<SpuBlock> spu_blocks_from(const std::string& bytes);

// ---- `reverb_regs` and `reverb_attr` ----
struct ReverbRegs {
    u32 mask = 0;
    std::array<u16, 32> values{};
    bool operator==(const ReverbRegs&) const = default;
};
std::string reverb_regs_bytes(const ReverbRegs& regs);  // 68 bytes
ReverbRegs reverb_regs_from(const std::string& bytes);
struct ReverbAttr {
    u32 mask = 0;
    u32 type = 0;
    u16 depth_left = 0, depth_right = 0;
    u32 delay = 0, feedback = 0;
};
std::string reverb_attr_bytes(const ReverbAttr& attr);  // 20 bytes

// ---- A movie stream's sector (2048 bytes: the 32-byte stream header, 2016 of frame data) ----
struct StreamSector {
    u16 identifier = 0x0160;
    u16 channel = 0;        // into bits 10-14 of the halfword at 2
    u16 index = 0;          // within its frame
    u16 count = 1;          // the frame's sectors
    u32 frame = 1;
    std::string data;       // the frame data, padded with zeros to 2016 bytes
    // The picture's size in pixels at 16 and 18 (a movie's header); the rest of the header's
    // bytes are 0xC0 + their offset, which these defaults keep.
    u16 width = 0xD1D0, height = 0xD3D2;
};
std::string stream_sector_bytes(const StreamSector& sector);
// The frame data of a sector made by a seed (the tests tell slots apart by it).
std::string stream_data(u32 seed);

// ---- The collision tile map: `block_map`, `block_store`, `tile_desc_table` ----
// A map drawn as rows of characters, one a tile from the map's top-left corner, each
// character standing for a tile attribute. Tile word t names descriptor t, whose attribute
// byte (byte 3) is `attrs[t]`; the picture's characters get the tile words `words` gives
// them. Blocks the picture touches get block numbers from 1 up in the order they are first
// met; every other block of the map is block 0, whose tiles are word 0.
struct TileMap {
    std::array<u8, 1024> block_map{};            // block column bx + 32 x block row by
    std::vector<std::array<u16, 256>> blocks;    // the store from block 0: 16 x 16 tile words
    std::array<u8, 4096> attrs{};                // byte 3 of each descriptor
};
TileMap tile_map_of(const std::vector<std::string>& rows, const std::vector<std::pair<char, u16>>& words);
std::string block_map_bytes(const TileMap& map);    // 1024 bytes
std::string block_store_bytes(const TileMap& map);  // 512 bytes a block
std::string tile_desc_bytes(const TileMap& map);    // 16 KiB: bytes 0-2 of each descriptor 0

// ---- A sprite bank: the frame table (piece count, piece-list offset), then the piece lists ----
struct SpritePiece {
    u16 code;  // bits 0-9 tile, 11-12 palette step, 14 and 15 the texture's mirror
    i8 dx, dy;
};
std::string sprite_bank_bytes(const std::vector<std::vector<SpritePiece>>& frames);

// ---- A textured four-point polygon packet (40 bytes; vertices top-left, top-right,
// bottom-left, bottom-right) ----
struct TexturedQuad {
    u32 tag = 0;
    u8 r = 0, g = 0, b = 0, command = 0;
    i16 x[4] = {}, y[4] = {};
    u8 u[4] = {}, v[4] = {};
    u16 clut = 0, page = 0;
};
TexturedQuad textured_quad_from(const std::string& bytes);
// ---- Tile maps: `tile_descriptor` (4 bytes) and a `tile_block` (16 x 16 `tile_entry`s) ----
struct TileDescriptor {
    u8 cell = 0;       // u / 16 in the low nibble, v / 16 in the high one
    u8 slot = 0;       // texture-page slot in bits 0-2
    u8 clut = 0;       // CLUT offset: bits 0-3 in 16-colour steps, bits 4-5 in rows
    u8 attribute = 0;  // collision
};
std::string tile_descriptor_bytes(const std::vector<TileDescriptor>& descriptors);
using TileBlock = std::array<u16, 256>;  // row-major: tile row r, column c at 16 r + c
std::string tile_block_bytes(const TileBlock& block);

// ---- `area_record` (24 bytes: a stage area's camera, layers, player start and set-up numbers) ----
struct AreaRecord {
    u8 entry_count = 0, depth = 0, x_mode = 0, layer1 = 0, layer2 = 0;
    u8 tile_anim_set = 0, palette_cycle_set = 0, layer_set = 0;
    u16 player_x = 0, player_y = 0, camera_x = 0, camera_y = 0;
    u16 x_low = 0, x_high = 0, y_second = 0, y_first = 0;  // the camera's bounds in the record's order
};
std::string area_record_bytes(const AreaRecord& area);

// ---- The door-zone controller's data: `zone_table` entries (32 bytes) and its handler tables ----
struct ZoneEntry {
    i16 door_x = 0, top = 0;
    u8 depth = 0, x_mode = 0, layer1 = 0, layer2 = 0, area[3] = {};
    i16 room_x = 0, room_y = 0, camera_x = 0, camera_y = 0;
    i16 limit20 = 0, limit18 = 0, limit24 = 0, limit22 = 0;  // the layer 0 fields they go to
    u8 done_list = 0, cd_file = 0;
    i16 return_camera_x = 0;
};
std::string zone_entry_bytes(const ZoneEntry& zone);
// The state table and the sub-state tables of states 2, 3 and 4, back to back from
// kDoorStateTable, holding the controller's routines.
std::string door_zone_tables_bytes();

} // namespace gametest
