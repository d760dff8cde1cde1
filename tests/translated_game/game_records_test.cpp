// The fixture builders of the game's records against bytes worked out by hand from the
// layouts, and the code words against the mipsel assembler's own encodings.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "guest/game_stub_words.h"
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/movie_decoder_addresses.h"
#include "translated_game/root_counter_addresses.h"

namespace {

using namespace gametest;

// The cast to u8 comes first because char may be signed, and a negative value would index outside
// the digits.
std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const u8 b = static_cast<u8>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(GameRecords, MatricesAndVectorsAreLaidOutLittleEndianAsTheLibraryReadsThem)
{
    GteMatrix m;
    // The values mix signs and unequal bytes, so a swapped byte order, a lost sign or two
    // exchanged elements would show up in the hex.
    m.m = {{{0x1000, -1, 0x0203}, {0x0405, 0x0607, -0x8000}, {0x7FFF, 0x0A0B, -2}}};
    m.pad = 0x1234;
    m.t = {1, -1, 0x01020304};
    // Nine elements take bytes 0 to 17 and the pad 18 to 19, so the translation starts
    // word-aligned at 20. The first literal ends at that point.
    EXPECT_EQ(hex(gte_matrix_bytes(m)), "0010FFFF0302050407060080FF7F0B0AFEFF3412"
                                        "01000000FFFFFFFF04030201");
    // The rotation registers: elements two to a word, the pad the high half of the fifth.
    EXPECT_EQ(gte_matrix_words(m), (std::array<u32, 5>{0xFFFF1000, 0x04050203, 0x80000607, 0x0A0B7FFF, 0x1234FFFE}));
    // The round trip checks the reader. Alone it could miss a mistake that writer and reader
    // share, which is why the bytes are compared first.
    EXPECT_EQ(gte_matrix_from(gte_matrix_bytes(m)), m);

    const GteShortVector s{-3, 0x0102, 0x7FFF, 9};
    EXPECT_EQ(hex(gte_vector_bytes(s)), "FDFF0201FF7F0900");
    EXPECT_EQ(gte_short_vector_from(gte_vector_bytes(s)), s);
    const GteLongVector l{-3, 0x40000000, 7};
    EXPECT_EQ(hex(gte_vector_bytes(l)), "FDFFFFFF0000004007000000");
    EXPECT_EQ(gte_long_vector_from(gte_vector_bytes(l)), l);
}

TEST(GameRecords, TheMatrixStackHoldsTwentyEntriesOfEightRegisters)
{
    GteMatrixStack stack;
    // An offset of 64 stands for two pushed entries. Entry 19 lies above it and must still survive
    // the conversion both ways.
    stack.offset = 64;
    stack.entries[0] = {1, 2, 3, 4, 5, 6, 7, 8};
    stack.entries[19] = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x10, 0x11};
    const std::string bytes = gte_matrix_stack_bytes(stack);
    // An assertion that stops the test, since the reads below depend on this length.
    ASSERT_EQ(bytes.size(), game::kGteMatrixStackLimit);
    EXPECT_EQ(read_le32(bytes, 0), 1u);
    EXPECT_EQ(read_le32(bytes, 28), 8u) << "translation z at +28";
    EXPECT_EQ(read_le32(bytes, 32), 0u) << "entry 1 is empty";
    EXPECT_EQ(read_le32(bytes, 19 * 32 + 16), 0xEu) << "register 4 of the last entry";
    // The offset is not among the entry bytes, so the reader is given it separately.
    EXPECT_EQ(gte_matrix_stack_from(64, bytes), stack);
}

TEST(GameRecords, RunLevelBuffersAndMovieFrames)
{
    // The command's low half says 0x40 words, though only three half-words follow. The builder
    // neither pads nor corrects this, so the reader has to be told the count.
    const RlBuffer b{0x38000040, {0x0405, 0x0001, 0xFE00}};
    EXPECT_EQ(hex(rl_buffer_bytes(b)), "40000038" "05040100" "00FE");
    const RlBuffer back = rl_buffer_from(rl_buffer_bytes(b), 3);
    EXPECT_EQ(back.command, b.command);
    EXPECT_EQ(back.halfwords, b.halfwords);

    // The first two fields are the halves of the decoder command, so they give the same four bytes
    // as the run-level buffer's command above. Version lands at +6 and the stream at +8.
    const MovieFrame f{0x0040, 0x3800, 1, 3, {0x0173, 0xCFF8}};
    const std::string bytes = movie_frame_bytes(f);
    EXPECT_EQ(hex(bytes), "4000" "0038" "0100" "0300" "7301" "F8CF");
    EXPECT_EQ(read_le16(bytes, game::kFrameVersion), 3u);
    EXPECT_EQ(read_le16(bytes, game::kFrameStream), 0x0173u);
}

TEST(GameRecords, AnimationScriptsAndSpawnEntries)
{
    // 0x8012 is frame 0x12 with the end mark in bit 15, so the frame field of the entry after it,
    // 0xFFFE, is in the loop count's place.
    EXPECT_EQ(hex(anim_script_bytes({{0x8012, 3, 2}, {0xFFFE, 0, 0xFF}})), "1280" "03" "02" "FEFF" "00" "FF");
    EXPECT_EQ(hex(spawn_entry_bytes({0x80, 9, 3, 0xFF, -2, 0x1234})), "80" "09" "03" "FF" "FEFF" "3412");
}

// The builders' instruction words are the assembler's for the same instructions.
TEST(GameRecords, StubAndWrapperWordsAreTheAssemblersEncodings)
{
    using namespace guest_words;
    // Turns a label's guest address into an index into the assembled words and copies four from
    // there. A label 16 bytes past the base gives words 4 to 7.
    auto assembled = [](u32 address) {
        std::array<u32, 4> w{};
        for (u32 i = 0; i < 4; ++i)
            w[i] = game_stub_words[(address - game_stub_words_address) / 4 + i];
        return w;
    };
    EXPECT_EQ(kernel_call_stub_words(0xA0, 0x3F), assembled(game_stub_words_stub_a0_3f));
    EXPECT_EQ(kernel_call_stub_words(0xB0, 0x07), assembled(game_stub_words_stub_b0_07));
    EXPECT_EQ(kernel_call_stub_words(0xC0, 0x0A), assembled(game_stub_words_stub_c0_0a));
    EXPECT_EQ(critical_section_words(1), assembled(game_stub_words_enter_critical));
    EXPECT_EQ(critical_section_words(2), assembled(game_stub_words_leave_critical));
}

// The GPU library's records: a packet's tag (link low, length high) and words, ordering
// tables in both directions, a chain as the DMA walks it, and the environment and stream
// records at their offsets.
TEST(GameRecords, PacketsTablesAndEnvironmentsOfTheGpuLibrary)
{
    // Only the low 24 bits of the link are kept, so the 0x80 drops out and the length 9 takes the
    // top byte.
    EXPECT_EQ(gpu_tag(0x801CF490, 9), 0x091CF490u);
    EXPECT_EQ(hex(gpu_packet_bytes({0x123456, 2, {0xE1000015, 0x02FF0000}})), "56341202" "150000E1" "0000FF02");
    EXPECT_EQ(gpu_packet_from(gpu_packet_bytes({0xFFFFFF, 3, {1, 2, 3}}), 3), (GpuPacket{0xFFFFFF, 3, {1, 2, 3}}));
    // Forward, entry 0 links to 0x100004 and entry 1 to 0x100008, and the last takes the low 24
    // bits of the end address. The zero top bytes are the lengths.
    EXPECT_EQ(hex(ordering_table_bytes(0x80100000, 3, false, 0x800DB100)), "04001000" "08001000" "00B10D00");
    // In reverse the first entry holds the end link and each later one points to the entry before
    // it, so a walk has to start at the last entry.
    EXPECT_EQ(hex(ordering_table_bytes(0x80100000, 3, true, 0x800DB100)), "00B10D00" "00001000" "04001000");
    // The first tag has length 0 and links to 0x100010. The second has length 2 and the end marker
    // 0xFFFFFF. Since the lookup uses at(), reading any other address throws and fails the test.
    const std::map<u32, u32> words = {{0x80100000, 0x00100010}, {0x80100010, 0x02FFFFFF},
                                      {0x80100014, 0xAA}, {0x80100018, 0xBB}};
    // The start is given without bit 31 while the map's keys have it, so the walk must set the bit
    // before it reads.
    const std::vector<SentPacket> chain = packet_chain([&](u32 a) { return words.at(a); }, 0x100000);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].address, 0x80100000u);
    // A zero-length packet sends nothing but still appears in the chain.
    EXPECT_TRUE(chain[0].words.empty());
    EXPECT_EQ(chain[1].words, (std::vector<u32>{0xAA, 0xBB}));

    EXPECT_EQ(hex(vram_rect_bytes({-1, 2, 320, 240})), "FFFF02004001F000");
    DrawEnv d;
    d.clip = {1, 2, 3, 4};
    d.offset_x = -5;
    d.window = {6, 7, 8, 9};
    d.page = 0x000A;
    d.dither = 1, d.displayed_area = 2, d.background = 3, d.red = 4, d.green = 5, d.blue = 6;
    d.packet[0] = 0x06FFFFFF;
    const std::string env = draw_env_bytes(d);
    ASSERT_EQ(env.size(), game::kDrawEnvBytes);
    // The fields before the packet take 28 bytes, so the first 32 end with packet word 0, here
    // 0x06FFFFFF.
    EXPECT_EQ(hex(env.substr(0, 32)), "0100020003000400" "FBFF0000" "0600070008000900" "0A00" "010203040506" "FFFFFF06");
    EXPECT_EQ(draw_env_from(env), d);
    // Initialised in declaration order: the display rectangle, four screen values, then interlace
    // 1, colour24 0, video mode 5 and reserved 7.
    const DispEnv e{{0, 240, 320, 240}, -2, 3, 256, 0, 1, 0, 5, 7};
    EXPECT_EQ(hex(disp_env_bytes(e)), "0000F0004001F000FEFF03000001000001000507");
    EXPECT_EQ(disp_env_from(disp_env_bytes(e)), e);

    // The records offer only a reader for a text stream, so its fields are placed by hand at their
    // offsets: area at 8, capacity at 28, buffer at 36, no_wrap at 44.
    std::string stream(48, '\0');
    // The explicit length is needed because the literal starts with zero bytes, which would
    // otherwise end the string at once.
    stream.replace(0, 8, std::string("\x00\x00\x00\x03\x01\x02\x03\x62", 8));
    stream.replace(8, 8, vram_rect_bytes({32, 16, 256, 200}));
    stream.replace(28, 4, le32(64));
    stream.replace(36, 4, le32(0x800F0D70));
    stream.replace(44, 4, le32(1));
    const TextStream t = text_stream_from(stream);
    EXPECT_EQ(t.background_tag, 0x03000000u);
    EXPECT_EQ(t.background_code, 0x62);
    EXPECT_EQ(t.blue, 3);
    EXPECT_EQ(t.area, (VramRect{32, 16, 256, 200}));
    EXPECT_EQ(t.capacity, 64);
    EXPECT_EQ(t.buffer, 0x800F0D70u);
    EXPECT_EQ(t.no_wrap, 1);
}

// The standard image: filler at routines' ranges only, the code the descriptions give as
// instructions, and the data records at their addresses.
TEST(GameRecords, ATileMapPictureFillsTheBlocksItTouches)
{
    // 17 columns and 17 rows: blocks (0, 0), (1, 0), (0, 1) and (1, 1), numbered as first met.
    std::vector<std::string> rows(17, std::string(17, '.'));
    // Column 16 is the first column of the second block across, so this tile is entry 0 of block
    // (1, 0).
    rows[0][16] = '#';
    rows[16][0] = 'o';
    rows[16][16] = '#';
    const TileMap map = tile_map_of(rows, {{'.', 0}, {'#', 0x3001}, {'o', 2}});
    // The four blocks touched, plus block 0, which stands for the rest of the map.
    ASSERT_EQ(map.blocks.size(), 5u);
    // The map index is bx + 32 x by, so block (1, 1) is found at 33. Row 0 reaches columns 0 and
    // 16 before row 16 is seen, which gives the numbers 1 to 4 in this order.
    EXPECT_EQ(map.block_map[0], 1);
    EXPECT_EQ(map.block_map[1], 2);
    EXPECT_EQ(map.block_map[32], 3);
    EXPECT_EQ(map.block_map[33], 4);
    EXPECT_EQ(map.block_map[2], 0);
    EXPECT_EQ(map.blocks[2][0], 0x3001);
    EXPECT_EQ(map.blocks[3][0], 2);
    EXPECT_EQ(map.blocks[4][0], 0x3001);
    EXPECT_EQ(map.blocks[1][15], 0);
    const std::string store = block_store_bytes(map);
    ASSERT_EQ(store.size(), 5u * 512);
    // A block is 512 bytes, so block 2 starts at byte 1024 with its top-left tile.
    EXPECT_EQ(read_le16(store, 2 * 512), 0x3001);
    EXPECT_EQ(block_map_bytes(map).size(), 1024u);
    TileMap attrs;
    attrs.attrs[5] = 0xC7;
    const std::string desc = tile_desc_bytes(attrs);
    ASSERT_EQ(desc.size(), 16384u);
    // Descriptor 5 starts at byte 20 and its attribute is the last of its four bytes. The length
    // is given because the expected string begins with zeros.
    EXPECT_EQ(desc.substr(20, 4), std::string("\0\0\0\xC7", 4));
}

TEST(GameImage, StandardImageHoldsTheCodeAndDataOfTheAreas)
{
    const GameImage image = GameImage::standard();
    for (const game::KernelCallStub& s : game::kKernelCallStubs) {
        const auto words = kernel_call_stub_words(s.vector, s.number);
        // Asserting here ends the test at the first wrong word instead of reporting every later
        // stub too.
        for (u32 i = 0; i < 4; ++i)
            ASSERT_EQ(image.word_at(s.entry + 4 * i), words[i]) << std::hex << "stub 0x" << s.entry << " word " << i;
    }
    EXPECT_EQ(image.word_at(game::kEnterCriticalSection + 4), 0x0000000Cu) << "syscall";
    EXPECT_EQ(image.word_at(game::kLeaveCriticalSection), critical_section_words(2)[0]);
    EXPECT_EQ(image.word_at(game::kRcntRegsPtr), 0x1F801100u);
    // The third word of the table: bit 6 is the interrupt bit of root counter 2.
    EXPECT_EQ(image.word_at(game::kRcntIrqBits + 8), 0x40u);
    EXPECT_EQ(image.word_at(game::kIoMdecControl), 0x1F801824u);
    EXPECT_EQ(image.word_at(game::kIoDmaControl), 0x1F8010F0u);
    // The decoder's command number is in the top three bits: 2 loads the quantisation tables, with
    // bit 0 set to include the colour table, and 3 in the next check loads the scale table.
    EXPECT_EQ(image.word_at(game::kMdecQuantPacket), 0x40000001u);
    EXPECT_EQ(image.word_at(game::kMdecScalePacket), 0x60000000u);
    EXPECT_EQ(image.word_at(game::kVlcOutputLimit), game::kVlcNoLimit);
    // Sine is in the low half and cosine in the high half. In 4.12 fixed point 0x1000 is 1.0.
    EXPECT_EQ(image.word_at(game::kGteSinCosTable), 0x10000000u) << "sine 0, cosine 1.0";
    EXPECT_EQ(image.bytes_at(game::kGteMatrixUnderflowText, 4), "dz: ");
    EXPECT_EQ(image.word_at(game::kGteMatrixStackOffset), 0u);
    // Calls into the driver go through two levels, a pointer to the table and then a slot in it,
    // so both are checked.
    EXPECT_EQ(image.word_at(game::kGpuDriverPtr), game::kGpuDriverTable);
    EXPECT_EQ(image.word_at(game::kGpuDriverTable + game::kSlotEnqueue), game::kGpuEnqueue);
    EXPECT_EQ(image.word_at(game::kGpuDriverTable + game::kSlotSync), game::kGpuSync);
    EXPECT_EQ(image.word_at(game::kGpuDpcrPtr), 0x1F8010F0u);
    EXPECT_EQ(image.word_at(game::kOtTerminator), game::kOtTerminatorTag);
    // The table has one routine address per character, counted from kPrintConvFirst. The entry for
    // 'q' leads to the tail routine.
    EXPECT_EQ(image.word_at(game::kPrintConvTable + 4 * ('d' - game::kPrintConvFirst)), game::kGpuPrintDecimal);
    EXPECT_EQ(image.word_at(game::kPrintConvTable + 4 * ('q' - game::kPrintConvFirst)), game::kGpuPrintTail);
    // Between them, where no routine and no record lies, the image is zero.
    EXPECT_EQ(image.word_at(0x800C0400), 0u);
    // The filler is a reserved instruction that names its own word.
    EXPECT_EQ(filler_word(0x800C0108), 0x7C030042u);
}

} // namespace
