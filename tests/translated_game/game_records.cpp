/*
 * Turns the tests' plain record structs into the little-endian byte images that guest memory
 * holds, and reads such images back into structs. Nearly all of it rests on le16 and le32 for
 * writing and on read_le16 and read_le32 for reading, with larger records built from smaller ones,
 * such as a drawing environment from rectangles and packet words. Writers append fields in memory
 * order, so the order of the appends is the layout itself. Readers mostly check the whole size
 * first through need, which ends the process on short input. Other functions build instruction
 * words, linked packet lists and tile or sprite data from compact descriptions. No state is kept
 * between calls.
 */
#include "tests/translated_game/game_records.h"

#include <cstdio>
#include <cstdlib>

#include "translated_game/controller_object_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/movie_decoder_addresses.h"

namespace gametest {

namespace {

// MIPS register numbers, shifted into the register fields of the instruction words built below.
constexpr u32 kT1 = 9, kT2 = 10, kA0 = 4, kRa = 31;

// Sets a lower bound only: longer input is accepted and its tail ignored. Callers reading at an
// offset pass offset plus size as the count. It aborts instead of reporting a test failure, so no
// reader has to return a half-filled record.
void need(const std::string& bytes, u32 count, const char* what)
{
    if (bytes.size() < count) {
        std::fprintf(stderr, "game records: %s needs %u bytes, got %zu\n", what, count, bytes.size());
        std::abort();
    }
}

// Keeps the low half in two's complement: -1 gives 0xFFFF. A value outside 16 bits is cut
// silently, 0x12345 to 0x2345, and so does not survive a round trip.
u16 bits16(i32 v)
{
    return static_cast<u16>(static_cast<u32>(v) & 0xFFFF);
}

} // namespace

// Low byte first: 0x1234 becomes 34 12. The braced list makes a string of exactly two characters,
// so zero bytes are kept and do not end it.
std::string le16(u16 value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string le32(u32 value)
{
    return le16(static_cast<u16>(value)) + le16(static_cast<u16>(value >> 16));
}

// The casts to u8 matter where char is signed: a byte of 0x80 or more would otherwise sign-extend
// and set the bits of the high byte.
u16 read_le16(const std::string& bytes, u32 at)
{
    need(bytes, at + 2, "a half-word");
    return static_cast<u16>(static_cast<u8>(bytes[at]) | static_cast<u8>(bytes[at + 1]) << 8);
}

u32 read_le32(const std::string& bytes, u32 at)
{
    return read_le16(bytes, at) | static_cast<u32>(read_le16(bytes, at + 2)) << 16;
}

// ---- gte_matrix ----

std::array<u32, 5> gte_matrix_words(const GteMatrix& matrix)
{
    // Nine elements row by row and the pad make ten half-words, paired with the even one in the
    // low half. Word 1 thus holds m[0][2] low and m[1][0] high, crossing a row, and word 4 holds
    // m[2][2] with the pad above it.
    std::array<u16, 10> halves{};
    for (u32 i = 0; i < 9; ++i)
        halves[i] = bits16(matrix.m[i / 3][i % 3]);
    halves[9] = bits16(matrix.pad);
    std::array<u32, 5> words{};
    for (u32 w = 0; w < 5; ++w)
        words[w] = halves[2 * w] | static_cast<u32>(halves[2 * w + 1]) << 16;
    return words;
}

// The packed five words take 20 bytes, and the translation follows as full 32-bit words.
std::string gte_matrix_bytes(const GteMatrix& matrix)
{
    std::string out;
    for (u32 word : gte_matrix_words(matrix))
        out += le32(word);
    for (i32 t : matrix.t)
        out += le32(static_cast<u32>(t));
    return out;
}

GteMatrix gte_matrix_from(const std::string& bytes)
{
    need(bytes, game::kGteMatrixBytes, "a gte_matrix");
    GteMatrix m;
    // The casts to i16 restore the sign: a stored 0xF000 reads back as -4096.
    for (u32 i = 0; i < 9; ++i)
        m.m[i / 3][i % 3] = static_cast<i16>(read_le16(bytes, 2 * i));
    m.pad = static_cast<i16>(read_le16(bytes, game::kGteMatrixPad));
    for (u32 i = 0; i < 3; ++i)
        m.t[i] = static_cast<i32>(read_le32(bytes, game::kGteMatrixTranslation + 4 * i));
    return m;
}

// ---- gte_vector ----

std::string gte_vector_bytes(const GteShortVector& v)
{
    // The short form carries its pad as a fourth half-word; the long form below is three words
    // with none.
    return le16(bits16(v.x)) + le16(bits16(v.y)) + le16(bits16(v.z)) + le16(bits16(v.pad));
}

std::string gte_vector_bytes(const GteLongVector& v)
{
    return le32(static_cast<u32>(v.x)) + le32(static_cast<u32>(v.y)) + le32(static_cast<u32>(v.z));
}

GteShortVector gte_short_vector_from(const std::string& bytes)
{
    need(bytes, game::kGteShortVectorBytes, "a short gte_vector");
    return GteShortVector{static_cast<i16>(read_le16(bytes, 0)), static_cast<i16>(read_le16(bytes, 2)),
                          static_cast<i16>(read_le16(bytes, 4)), static_cast<i16>(read_le16(bytes, 6))};
}

GteLongVector gte_long_vector_from(const std::string& bytes)
{
    need(bytes, game::kGteLongVectorBytes, "a long gte_vector");
    return GteLongVector{static_cast<i32>(read_le32(bytes, 0)), static_cast<i32>(read_le32(bytes, 4)),
                         static_cast<i32>(read_le32(bytes, 8))};
}

// ---- The matrix stack ----

std::string gte_stack_entry_bytes(const GteRegisterSet& registers)
{
    return words_bytes(registers.data(), registers.size());
}

// Writes each entry whatever the stack's offset is. The offset itself is not part of these bytes,
// which is why gte_matrix_stack_from takes it as a separate argument.
std::string gte_matrix_stack_bytes(const GteMatrixStack& stack)
{
    std::string out;
    for (const GteRegisterSet& e : stack.entries)
        out += gte_stack_entry_bytes(e);
    return out;
}

GteMatrixStack gte_matrix_stack_from(i32 offset, const std::string& entries)
{
    need(entries, game::kGteMatrixStackLimit, "the matrix stack");
    GteMatrixStack stack;
    stack.offset = offset;
    // Entries above the current offset are read too, so a test can compare the parts of the stack
    // not in use.
    for (u32 e = 0; e < game::kGteMatrixStackDepth; ++e)
        for (u32 w = 0; w < 8; ++w)
            stack.entries[e][w] = read_le32(entries, game::kGteMatrixBytes * e + 4 * w);
    return stack;
}

// ---- Code ----

std::string words_bytes(const u32* words, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += le32(words[i]);
    return out;
}

std::string exception_patch_bytes(const ExceptionPatch& words)
{
    return words_bytes(words.data(), words.size());
}

// Encodes addiu t2, zero, vector; jr t2; addiu t1, zero, number; nop. The third instruction sits
// in the jump's delay slot, so t1 holds the function number before the first instruction at the
// vector runs. For vector 0xA0 the first two words are 0x240A00A0 and 0x01400008.
std::array<u32, 4> kernel_call_stub_words(u32 vector, u32 number)
{
    const u32 addiu_t2 = 0x24000000 | kT2 << 16 | (vector & 0xFFFF);
    const u32 jr_t2 = kT2 << 21 | 0x08;
    const u32 addiu_t1 = 0x24000000 | kT1 << 16 | (number & 0xFFFF);
    return {addiu_t2, jr_t2, addiu_t1, 0};
}

// Encodes addiu a0, zero, function; syscall; jr ra; nop. The function number must be in a0 before
// the syscall traps, and the final nop fills the delay slot of the return. Function 1 gives
// 0x24040001 as the first word.
std::array<u32, 4> critical_section_words(u32 function)
{
    const u32 addiu_a0 = 0x24000000 | kA0 << 16 | (function & 0xFFFF);
    const u32 syscall = 0x0000000C;
    const u32 jr_ra = kRa << 21 | 0x08;
    return {addiu_a0, syscall, jr_ra, 0};
}

// ---- mdec_rl_buffer and movie_frame ----

std::string rl_buffer_bytes(const RlBuffer& buffer)
{
    std::string out = le32(buffer.command);
    for (u16 h : buffer.halfwords)
        out += le16(h);
    return out;
}

// The caller gives the number of half-words; it is not worked out from the command word.
RlBuffer rl_buffer_from(const std::string& bytes, u32 halfwords)
{
    need(bytes, game::kRlData + 2 * halfwords, "a run-level buffer");
    RlBuffer b;
    b.command = read_le32(bytes, game::kRlCommand);
    for (u32 i = 0; i < halfwords; ++i)
        b.halfwords.push_back(read_le16(bytes, game::kRlData + 2 * i));
    return b;
}

// Four header half-words put the stream at byte 8.
std::string movie_frame_bytes(const MovieFrame& frame)
{
    std::string out = le16(frame.length_words) + le16(frame.command_high) + le16(frame.quant_scale) +
                      le16(frame.version);
    for (u16 unit : frame.stream)
        out += le16(unit);
    return out;
}

// ---- gpu_packet and ordering_table ----

u32 gpu_tag(u32 link, u32 length)
{
    // The length goes in the top byte and the masked link below it: link 0x80012340 with length 4
    // gives 0x04012340. A length over 255 wraps, so 256 is stored as 0.
    return (length & 0xFF) << 24 | (link & game::kPacketLinkMask);
}

// The tag takes packet.length as given, without comparing it with the number of words that follow.
std::string gpu_packet_bytes(const GpuPacket& packet)
{
    std::string out = le32(gpu_tag(packet.link, packet.length));
    for (u32 w : packet.words)
        out += le32(w);
    return out;
}

// The count of words comes from the caller, not from the tag's length. The link comes back masked,
// so the address bits dropped by gpu_tag are not restored.
GpuPacket gpu_packet_from(const std::string& bytes, u32 words)
{
    need(bytes, 4 + 4 * words, "a gpu_packet");
    const u32 tag = read_le32(bytes, 0);
    GpuPacket p{tag & game::kPacketLinkMask, tag >> 24, {}};
    for (u32 i = 0; i < words; ++i)
        p.words.push_back(read_le32(bytes, 4 + 4 * i));
    return p;
}

// Follows a packet list through the word callback, from start up to and including the packet whose
// link is the end marker. The limit on packets ends the walk even when the list loops; a limit of
// 0 reads nothing. Entries of length 0, such as empty ordering table slots, are returned with no
// words.
std::vector<SentPacket> packet_chain(const std::function<u32(u32)>& word, u32 start, u32 most)
{
    std::vector<SentPacket> out;
    u32 at = start | 0x80000000;
    while (out.size() < most) {
        const u32 tag = word(at);
        SentPacket p{at, {}};
        for (u32 i = 0; i < (tag >> 24); ++i)
            p.words.push_back(word(at + 4 + 4 * i));
        out.push_back(p);
        if ((tag & game::kPacketLinkMask) == game::kPacketEndMarker)
            break;
        // Links leave out the top address byte, so the cached-segment base is put back before the
        // next read.
        at = (tag & game::kPacketLinkMask) | 0x80000000;
    }
    return out;
}

// Builds a cleared table of zero-length tags. For three entries at 0x80100000, the forward links
// are 0x100004, 0x100008 and end; the reverse ones are end, 0x100000 and 0x100004.
std::string ordering_table_bytes(u32 table, u32 entries, bool reverse, u32 end)
{
    std::string out;
    for (u32 i = 0; i < entries; ++i) {
        // The terminating entry is the highest one going forward and entry 0 in reverse, where a
        // link to i - 1 would point before the table.
        const bool last = reverse ? i == 0 : i + 1 == entries;
        out += le32(gpu_tag(last ? end : table + 4 * (reverse ? i - 1 : i + 1), 0));
    }
    return out;
}

// ---- vram_rect, draw_env, disp_env ----

std::string vram_rect_bytes(const VramRect& rect)
{
    return le16(bits16(rect.x)) + le16(bits16(rect.y)) + le16(bits16(rect.w)) + le16(bits16(rect.h));
}

VramRect vram_rect_from(const std::string& bytes, u32 at)
{
    need(bytes, at + game::kRectBytes, "a vram_rect");
    return VramRect{static_cast<i16>(read_le16(bytes, at)), static_cast<i16>(read_le16(bytes, at + 2)),
                    static_cast<i16>(read_le16(bytes, at + 4)), static_cast<i16>(read_le16(bytes, at + 6))};
}

std::string draw_env_bytes(const DrawEnv& env)
{
    // The fields before the packet take 28 bytes: clip 8, offsets 4, window 8, page 2 and six
    // single bytes.
    std::string out = vram_rect_bytes(env.clip) + le16(bits16(env.offset_x)) + le16(bits16(env.offset_y)) +
                      vram_rect_bytes(env.window) + le16(env.page);
    for (u8 b : {env.dither, env.displayed_area, env.background, env.red, env.green, env.blue})
        out.push_back(static_cast<char>(b));
    out += words_bytes(env.packet.data(), env.packet.size());
    return out;
}

DrawEnv draw_env_from(const std::string& bytes)
{
    // This one check also covers the direct bytes[...] reads below, which have no bounds check of
    // their own.
    need(bytes, game::kDrawEnvBytes, "a draw_env");
    DrawEnv env;
    env.clip = vram_rect_from(bytes, game::kDrawEnvClip);
    env.offset_x = static_cast<i16>(read_le16(bytes, game::kDrawEnvOffsetX));
    env.offset_y = static_cast<i16>(read_le16(bytes, game::kDrawEnvOffsetY));
    env.window = vram_rect_from(bytes, game::kDrawEnvTextureWindow);
    env.page = read_le16(bytes, game::kDrawEnvTexturePage);
    env.dither = static_cast<u8>(bytes[game::kDrawEnvDither]);
    env.displayed_area = static_cast<u8>(bytes[game::kDrawEnvDisplayedArea]);
    env.background = static_cast<u8>(bytes[game::kDrawEnvBackground]);
    env.red = static_cast<u8>(bytes[game::kDrawEnvRed]);
    env.green = static_cast<u8>(bytes[game::kDrawEnvGreen]);
    env.blue = static_cast<u8>(bytes[game::kDrawEnvBlue]);
    for (u32 i = 0; i < env.packet.size(); ++i)
        env.packet[i] = read_le32(bytes, game::kDrawEnvPacket + 4 * i);
    return env;
}

std::string disp_env_bytes(const DispEnv& env)
{
    std::string out = vram_rect_bytes(env.display) + le16(bits16(env.screen_x)) + le16(bits16(env.screen_y)) +
                      le16(bits16(env.screen_w)) + le16(bits16(env.screen_h));
    for (u8 b : {env.interlace, env.colour24, env.video_mode, env.reserved})
        out.push_back(static_cast<char>(b));
    return out;
}

DispEnv disp_env_from(const std::string& bytes)
{
    need(bytes, game::kDispEnvBytes, "a disp_env");
    DispEnv env;
    env.display = vram_rect_from(bytes, game::kDispEnvDisplay);
    env.screen_x = static_cast<i16>(read_le16(bytes, game::kDispEnvScreenX));
    env.screen_y = static_cast<i16>(read_le16(bytes, game::kDispEnvScreenY));
    env.screen_w = static_cast<i16>(read_le16(bytes, game::kDispEnvScreenWidth));
    env.screen_h = static_cast<i16>(read_le16(bytes, game::kDispEnvScreenHeight));
    env.interlace = static_cast<u8>(bytes[game::kDispEnvInterlace]);
    env.colour24 = static_cast<u8>(bytes[game::kDispEnv24Bit]);
    env.video_mode = static_cast<u8>(bytes[game::kDispEnvVideoMode]);
    env.reserved = static_cast<u8>(bytes[game::kDispEnvReserved]);
    return env;
}

// ---- text_stream ----

TextStream text_stream_from(const std::string& bytes)
{
    need(bytes, game::kTextStreamBytes, "a text_stream");
    TextStream s;
    s.background_tag = read_le32(bytes, 0);
    s.red = static_cast<u8>(bytes[4]);
    s.green = static_cast<u8>(bytes[5]);
    s.blue = static_cast<u8>(bytes[6]);
    s.background_code = static_cast<u8>(bytes[game::kStreamBackgroundCode]);
    // Reads x, y, width and height as four consecutive half-words starting at the stream's x.
    s.area = vram_rect_from(bytes, game::kStreamX);
    for (u32 i = 0; i < 3; ++i)
        s.draw_mode[i] = read_le32(bytes, game::kStreamDrawMode + 4 * i);
    s.capacity = static_cast<i32>(read_le32(bytes, game::kStreamCapacity));
    s.sprites = read_le32(bytes, game::kStreamSprites);
    s.buffer = read_le32(bytes, game::kStreamBuffer);
    s.count = static_cast<i32>(read_le32(bytes, game::kStreamCount));
    s.no_wrap = static_cast<i32>(read_le32(bytes, game::kStreamNoWrap));
    return s;
}

// Builds a 2048-byte sector: a 32-byte header, then 2016 bytes of data. The channel takes bits 10
// to 14 of the second half-word, so channel 3 gives 0x0C00 and 33 wraps to 1. Longer data is cut
// and shorter data is padded with zeros.
std::string stream_sector_bytes(const StreamSector& sector)
{
    std::string out = le16(sector.identifier) + le16(static_cast<u16>((sector.channel & 31) << 10)) +
                      le16(sector.index) + le16(sector.count) + le32(sector.frame);
    // Header bytes without a field get a value that tells their position, 0xCC at byte 12 up to
    // 0xDF at byte 31, so a read from the wrong offset shows up.
    for (u32 i = 12; i < 32; ++i)
        out.push_back(static_cast<char>(0xC0 + i));
    // Must follow the filler, since the string has to reach byte 16 first. It swaps four bytes for
    // four, so later offsets stay put.
    out.replace(16, 4, le16(sector.width) + le16(sector.height));
    out += sector.data.substr(0, 2016);
    out.resize(2048, '\0');
    return out;
}

// The same seed gives the same bytes on each run. The multiplier is odd, so different seeds start
// from different 32-bit states.
std::string stream_data(u32 seed)
{
    std::string out(2016, '\0');
    u32 x = seed * 2654435761u + 1;
    for (char& c : out) {
        // The top byte is used because the low bits of a generator modulo 2^32 repeat after short
        // periods.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// Four bytes an entry, with no terminator added: a script that needs an end entry must have it in
// the list.
std::string anim_script_bytes(const std::vector<AnimEntry>& entries)
{
    std::string out;
    for (const AnimEntry& e : entries)
        out += le16(e.frame) + std::string{static_cast<char>(e.duration), static_cast<char>(e.param)};
    return out;
}

std::string spawn_entry_bytes(const SpawnEntry& entry)
{
    return std::string{static_cast<char>(entry.flag), static_cast<char>(entry.kind), static_cast<char>(entry.param),
                       static_cast<char>(entry.routine)} +
           le16(static_cast<u16>(entry.x)) + le16(static_cast<u16>(entry.y));
}

// Turns rows of characters into a two-level map: a block map 32 blocks wide, whose bytes pick
// blocks of 16 by 16 tile words. Tile column 20, row 3 goes to block map entry 1 and word 4 + 16 *
// 3 = 52 of that block. Columns must stay below 512, and block numbers must fit a byte. Rows may
// differ in length; cells past a row's end keep their initial word.
TileMap tile_map_of(const std::vector<std::string>& rows, const std::vector<std::pair<char, u16>>& words)
{
    TileMap map;
    // Block 0 is reserved, so that a 0 in the block map can mean that no block has been assigned
    // yet.
    map.blocks.push_back({});
    for (size_t ty = 0; ty < rows.size(); ++ty)
        for (size_t tx = 0; tx < rows[ty].size(); ++tx) {
            u16 word = 0;
            bool found = false;
            // The search does not stop at a match, so the last pair wins if a character is listed
            // twice. The separate found flag is needed because 0 is a valid tile word.
            for (const auto& [c, w] : words)
                if (c == rows[ty][tx]) {
                    word = w;
                    found = true;
                }
            if (!found) {
                std::fprintf(stderr, "game records: tile map character '%c' has no tile word\n", rows[ty][tx]);
                std::abort();
            }
            u8& block = map.block_map[(tx / 16) + 32 * (ty / 16)];
            if (block == 0) {
                // The number is taken before the push, when the size equals the new block's index.
                // The reference into block_map stays valid, as only the blocks vector grows.
                block = static_cast<u8>(map.blocks.size());
                map.blocks.push_back({});
            }
            map.blocks[block][(tx % 16) + 16 * (ty % 16)] = word;
        }
    return map;
}

std::string block_map_bytes(const TileMap& map)
{
    return std::string(map.block_map.begin(), map.block_map.end());
}

std::string block_store_bytes(const TileMap& map)
{
    std::string out;
    for (const auto& block : map.blocks)
        for (u16 word : block)
            out += le16(word);
    return out;
}

// Only the last byte of each four-byte descriptor is set; tile_descriptor_bytes fills all four.
std::string tile_desc_bytes(const TileMap& map)
{
    std::string out;
    for (u8 attr : map.attrs)
        out += std::string(3, '\0') + std::string(1, static_cast<char>(attr));
    return out;
}

// Writes a table of piece count and list offset for each frame, then the piece lists. Offsets
// count from the start of the bank, so the table's own size is added: frames of 3 and 1 pieces
// give (3, 8) and (1, 20). Offsets are 16 bits, which limits the bank's size. An empty frame gets
// count 0 and the offset where the next list begins.
std::string sprite_bank_bytes(const std::vector<std::vector<SpritePiece>>& frames)
{
    std::string table, pieces;
    const u32 lists = 4 * static_cast<u32>(frames.size());
    for (const std::vector<SpritePiece>& frame : frames) {
        table += le16(static_cast<u16>(frame.size())) + le16(static_cast<u16>(lists + pieces.size()));
        for (const SpritePiece& p : frame)
            pieces += le16(p.code) + static_cast<char>(p.dx) + static_cast<char>(p.dy);
    }
    return table + pieces;
}

// Vertices are 8 bytes apart from byte 8: x, y, then u and v. The half-word after the first
// vertex's u and v is the clut and the one after the second's is the page; those after the other
// two are not read. The input must hold at least 38 bytes.
TexturedQuad textured_quad_from(const std::string& bytes)
{
    TexturedQuad q;
    q.tag = read_le32(bytes, 0);
    q.r = static_cast<u8>(bytes[4]);
    q.g = static_cast<u8>(bytes[5]);
    q.b = static_cast<u8>(bytes[6]);
    q.command = static_cast<u8>(bytes[7]);
    for (u32 i = 0; i < 4; ++i) {
        q.x[i] = static_cast<i16>(read_le16(bytes, 8 + 8 * i));
        q.y[i] = static_cast<i16>(read_le16(bytes, 10 + 8 * i));
        q.u[i] = static_cast<u8>(bytes[12 + 8 * i]);
        q.v[i] = static_cast<u8>(bytes[13 + 8 * i]);
    }
    q.clut = read_le16(bytes, 14);
    q.page = read_le16(bytes, 22);
    return q;
}

// ---- Tile maps: descriptors and blocks of the layer drawing ----
std::string tile_descriptor_bytes(const std::vector<TileDescriptor>& descriptors)
{
    std::string out;
    for (const TileDescriptor& d : descriptors)
        out += std::string{static_cast<char>(d.cell), static_cast<char>(d.slot), static_cast<char>(d.clut),
                           static_cast<char>(d.attribute)};
    return out;
}

std::string tile_block_bytes(const TileBlock& block)
{
    std::string out;
    for (u16 entry : block)
        out += le16(entry);
    return out;
}

// Eight single bytes, then eight half-words: 24 bytes in all. Note that y_second is stored ahead
// of y_first.
std::string area_record_bytes(const AreaRecord& a)
{
    std::string out{static_cast<char>(a.entry_count), static_cast<char>(a.depth),         static_cast<char>(a.x_mode),
                    static_cast<char>(a.layer1),      static_cast<char>(a.layer2),        static_cast<char>(a.tile_anim_set),
                    static_cast<char>(a.palette_cycle_set), static_cast<char>(a.layer_set)};
    for (u16 h : {a.player_x, a.player_y, a.camera_x, a.camera_y, a.x_low, a.x_high, a.y_second, a.y_first})
        out += le16(h);
    return out;
}

// Builds a 32-byte entry. The four limits are stored in the order 20, 18, 24, 22, so sorting them
// by name would change the layout.
std::string zone_entry_bytes(const ZoneEntry& z)
{
    std::string out;
    for (i16 h : {z.door_x, z.top})
        out += le16(static_cast<u16>(h));
    out += '\x5A';  // +4, not the controller's
    for (u8 b : {z.depth, z.x_mode, z.layer1, z.layer2, z.area[0], z.area[1], z.area[2]})
        out += static_cast<char>(b);
    for (i16 h : {z.room_x, z.room_y, z.camera_x, z.camera_y, z.limit20, z.limit18, z.limit24, z.limit22})
        out += le16(static_cast<u16>(h));
    out += static_cast<char>(z.done_list);
    out += static_cast<char>(z.cd_file);
    out += le16(static_cast<u16>(z.return_camera_x));
    return out;
}

// The routine addresses as consecutive words, 52 bytes in all. A routine's position is its index,
// so the order must be kept.
std::string door_zone_tables_bytes()
{
    using namespace game;
    std::string out;
    for (u32 routine : {kDoorZoneStart, kDoorZoneState1, kDoorRoomInRun, kDoorRoomRun, kDoorReturnRun,
                        kDoorRoomBlackout, kDoorRoomBuild, kDoorRoomOpened, kDoorRoomWait, kDoorRoomObjectWait,
                        kDoorRoomLeave, kDoorReturn, kDoorReturnDone})
        out += le32(routine);
    return out;
}

} // namespace gametest
