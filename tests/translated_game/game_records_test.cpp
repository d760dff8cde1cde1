// The fixture builders of the game's records against bytes worked out by hand from the
// layouts, and the code words against the mipsel assembler's own encodings.
#include <gtest/gtest.h>

#include <string>

#include "guest/game_stub_words.h"
#include "tests/translated_game/game_image.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/gte_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/movie_decoder_addresses.h"
#include "translated_game/root_counter_addresses.h"

namespace {

using namespace gametest;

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
    m.m = {{{0x1000, -1, 0x0203}, {0x0405, 0x0607, -0x8000}, {0x7FFF, 0x0A0B, -2}}};
    m.pad = 0x1234;
    m.t = {1, -1, 0x01020304};
    EXPECT_EQ(hex(gte_matrix_bytes(m)), "0010FFFF0302050407060080FF7F0B0AFEFF3412"
                                        "01000000FFFFFFFF04030201");
    // The rotation registers: elements two to a word, the pad the high half of the fifth.
    EXPECT_EQ(gte_matrix_words(m), (std::array<u32, 5>{0xFFFF1000, 0x04050203, 0x80000607, 0x0A0B7FFF, 0x1234FFFE}));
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
    stack.offset = 64;
    stack.entries[0] = {1, 2, 3, 4, 5, 6, 7, 8};
    stack.entries[19] = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 0x10, 0x11};
    const std::string bytes = gte_matrix_stack_bytes(stack);
    ASSERT_EQ(bytes.size(), game::kGteMatrixStackLimit);
    EXPECT_EQ(read_le32(bytes, 0), 1u);
    EXPECT_EQ(read_le32(bytes, 28), 8u) << "translation z at +28";
    EXPECT_EQ(read_le32(bytes, 32), 0u) << "entry 1 is empty";
    EXPECT_EQ(read_le32(bytes, 19 * 32 + 16), 0xEu) << "register 4 of the last entry";
    EXPECT_EQ(gte_matrix_stack_from(64, bytes), stack);
}

TEST(GameRecords, RunLevelBuffersAndMovieFrames)
{
    const RlBuffer b{0x38000040, {0x0405, 0x0001, 0xFE00}};
    EXPECT_EQ(hex(rl_buffer_bytes(b)), "40000038" "05040100" "00FE");
    const RlBuffer back = rl_buffer_from(rl_buffer_bytes(b), 3);
    EXPECT_EQ(back.command, b.command);
    EXPECT_EQ(back.halfwords, b.halfwords);

    const MovieFrame f{0x0040, 0x3800, 1, 3, {0x0173, 0xCFF8}};
    const std::string bytes = movie_frame_bytes(f);
    EXPECT_EQ(hex(bytes), "4000" "0038" "0100" "0300" "7301" "F8CF");
    EXPECT_EQ(read_le16(bytes, game::kFrameVersion), 3u);
    EXPECT_EQ(read_le16(bytes, game::kFrameStream), 0x0173u);
}

TEST(GameRecords, AnimationScriptsAndSpawnEntries)
{
    EXPECT_EQ(hex(anim_script_bytes({{0x8012, 3, 2}, {0xFFFE, 0, 0xFF}})), "1280" "03" "02" "FEFF" "00" "FF");
    EXPECT_EQ(hex(spawn_entry_bytes({0x80, 9, 3, 0xFF, -2, 0x1234})), "80" "09" "03" "FF" "FEFF" "3412");
}

// The builders' instruction words are the assembler's for the same instructions.
TEST(GameRecords, StubAndWrapperWordsAreTheAssemblersEncodings)
{
    using namespace guest_words;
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

// The standard image: filler at routines' ranges only, the code the descriptions give as
// instructions, and the data records at their addresses.
TEST(GameImage, StandardImageHoldsTheCodeAndDataOfTheAreas)
{
    const GameImage image = GameImage::standard();
    for (const game::KernelCallStub& s : game::kKernelCallStubs) {
        const auto words = kernel_call_stub_words(s.vector, s.number);
        for (u32 i = 0; i < 4; ++i)
            ASSERT_EQ(image.word_at(s.entry + 4 * i), words[i]) << std::hex << "stub 0x" << s.entry << " word " << i;
    }
    EXPECT_EQ(image.word_at(game::kEnterCriticalSection + 4), 0x0000000Cu) << "syscall";
    EXPECT_EQ(image.word_at(game::kLeaveCriticalSection), critical_section_words(2)[0]);
    EXPECT_EQ(image.word_at(game::kRcntRegsPtr), 0x1F801100u);
    EXPECT_EQ(image.word_at(game::kRcntIrqBits + 8), 0x40u);
    EXPECT_EQ(image.word_at(game::kIoMdecControl), 0x1F801824u);
    EXPECT_EQ(image.word_at(game::kIoDmaControl), 0x1F8010F0u);
    EXPECT_EQ(image.word_at(game::kMdecQuantPacket), 0x40000001u);
    EXPECT_EQ(image.word_at(game::kMdecScalePacket), 0x60000000u);
    EXPECT_EQ(image.word_at(game::kVlcOutputLimit), game::kVlcNoLimit);
    EXPECT_EQ(image.word_at(game::kGteSinCosTable), 0x10000000u) << "sine 0, cosine 1.0";
    EXPECT_EQ(image.bytes_at(game::kGteMatrixUnderflowText, 4), "dz: ");
    EXPECT_EQ(image.word_at(game::kGteMatrixStackOffset), 0u);
    // Between them, where no routine and no record lies, the image is zero.
    EXPECT_EQ(image.word_at(0x800C0400), 0u);
    // The filler is a reserved instruction that names its own word.
    EXPECT_EQ(filler_word(0x800C0108), 0x7C030042u);
}

} // namespace
