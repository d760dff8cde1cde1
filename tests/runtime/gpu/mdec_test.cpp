// The MDEC: pictures encoded by the test-side encoder decode back within a stated error in
// both colour depths, the vector path equals the reference path bit for bit, DMA pacing and
// status follow the decoder's state, and the snapshot section refuses what it cannot hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/gpu/mdec.h"
#include "runtime/gpu/mdec_diag.h"
#include "tests/runtime/gpu/mdec_encoder.h"

namespace {

// Writes here carry commands and their parameters, and reads return decoded output.
constexpr u32 kData = 0x1F801820;
// Writes here set reset and DMA enable bits, and reads return the status word.
constexpr u32 kControl = 0x1F801824;

// The word count is merged in without a mask, so one too large for its field would spill into the
// flag bits.
u32 decode_command(u32 depth, u32 words, u32 extra = 0)
{
    return (MDEC_CMD_DECODE << MDEC_CMD_SHIFT) | (depth << MDEC_CMD_DEPTH_SHIFT) | extra | words;
}

// Drives the decoder through its ports. The decoder, its kernel overrides and the cycle counter
// are global, so the fixture puts them back to a known state around each test.
class Mdec : public ::testing::Test {
protected:
    // The overrides are cleared before mdec_init because initialisation checks the kernels in
    // force at that moment and may fall back to the reference path.
    void SetUp() override
    {
        psx_cycle_count = 50'000'000;
        mdec_test_set_vector_kernels(nullptr);
        mdec_test_force_reference_path(false);
        mdec_init();
    }
    // gtest runs this even when an ASSERT has left the test body early, so a broken or recording
    // kernel cannot reach the next test.
    void TearDown() override
    {
        mdec_test_set_vector_kernels(nullptr);
        mdec_test_force_reference_path(false);
    }

    static void send(const std::vector<u32>& words)
    {
        for (u32 w : words)
            mdec_write(kData, w);
    }

    // Unpacks each word from its low byte up, so 0x04030201 gives 1, 2, 3, 4. The size is a
    // multiple of 4 whatever the decoder held.
    static std::vector<u8> drain()
    {
        std::vector<u8> out;
        while (mdec_dma_read_ready()) {
            const u32 w = mdec_dma_read_word();
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<u8>(w >> (8 * i)));
        }
        return out;
    }

    // Sends both tables needed for decoding. mdec_init resets them, so a test that initialises
    // again must call this again.
    static void upload_tables(const mdec_test::Quantisation& q)
    {
        std::vector<u32> words = {(MDEC_CMD_SET_QUANT << MDEC_CMD_SHIFT) | MDEC_CMD_QUANT_COLOR};
        // With the colour flag the command takes 128 bytes, luma first and then chroma, as 32
        // words.
        u8 bytes[128];
        std::memcpy(bytes, q.luma, 64);
        std::memcpy(bytes + 64, q.chroma, 64);
        for (int i = 0; i < 32; ++i) {
            u32 w;
            std::memcpy(&w, bytes + 4 * i, 4);
            words.push_back(w);
        }
        send(words);
        std::vector<u32> scale = {MDEC_CMD_SET_SCALE << MDEC_CMD_SHIFT};
        const std::vector<u16> m = mdec_test::scale_matrix();
        // Two matrix entries share a word, the earlier one in the low half. They go out with row =
        // frequency; the decoder stores them transposed and shifted right by 3.
        for (int i = 0; i < 32; ++i)
            scale.push_back(m[2 * i] | (static_cast<u32>(m[2 * i + 1]) << 16));
        send(scale);
    }

    // The decoder's output of one decode command, through the ports.
    static std::vector<u8> decode(u32 depth, const std::vector<u16>& stream, u32 extra = 0)
    {
        // The command's count covers only the packed parameter words, including any padding
        // halfword, and not the command word itself.
        const std::vector<u32> words = mdec_test::to_words(stream);
        std::vector<u32> all = {decode_command(depth, static_cast<u32>(words.size()), extra)};
        all.insert(all.end(), words.begin(), words.end());
        send(all);
        return drain();
    }
};

// Macroblocks in raster order back to a picture of 8-bit RGB.
std::vector<u8> assemble(const std::vector<u8>& out, int width, int height, bool depth24)
{
    std::vector<u8> rgb(static_cast<size_t>(width) * height * 3);
    const int per_row = width / 16;
    // 256 pixels at three bytes or at two bytes each.
    const size_t mb_bytes = depth24 ? 768 : 512;
    // The division leaves out a trailing partial macroblock. The output must not hold more
    // macroblocks than the picture, because the destination is sized from width and height alone.
    for (size_t mb = 0; mb < out.size() / mb_bytes; ++mb) {
        // In a picture 160 wide there are 10 macroblocks per row, so number 11 starts at x = 16, y
        // = 16.
        const int mx = static_cast<int>(mb % per_row) * 16, my = static_cast<int>(mb / per_row) * 16;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                u8* dst = &rgb[(static_cast<size_t>(my + y) * width + mx + x) * 3];
                if (depth24) {
                    std::memcpy(dst, &out[mb * mb_bytes + (y * 16 + x) * 3], 3);
                } else {
                    // A 15-bit pixel is stored low byte first, with red in the lowest five bits,
                    // then green, then blue.
                    const u32 p = out[mb * mb_bytes + (y * 16 + x) * 2] | (out[mb * mb_bytes + (y * 16 + x) * 2 + 1] << 8);
                    for (int c = 0; c < 3; ++c) {
                        const u32 v = (p >> (5 * c)) & 31;
                        dst[c] = static_cast<u8>(v * 8);  // the decoder rounds each byte to the nearest eighth
                    }
                }
            }
        }
    }
    return rgb;
}

// A round trip: encode, decode through the ports, reassemble and compare with the source. Size and
// counters are checked as well, so a failure can be told apart as lost data or as poor accuracy.
TEST_F(Mdec, encoded_pictures_decode_within_the_stated_error_in_both_depths)
{
    const mdec_test::Quantisation q = mdec_test::make_quantisation(1);
    // One upload serves all four decodes, since a decode command leaves the tables in place.
    upload_tables(q);
    // The stated error: a picture with hard colour edges loses most to 4:2:0 chroma; a smooth
    // one must come back nearly whole (15-bit output adds its own rounding to 5 bits).
    struct Case {
        const char* name;
        mdec_test::Image picture;
        u32 depth;
        double min_psnr;
    } cases[] = {
        {"edges, 24-bit", mdec_test::make_test_picture(160, 112), MDEC_DEPTH_24BIT, 31.0},
        {"edges, 15-bit", mdec_test::make_test_picture(160, 112), MDEC_DEPTH_15BIT, 30.0},
        {"smooth, 24-bit", mdec_test::make_smooth_picture(160, 112), MDEC_DEPTH_24BIT, 44.0},
        {"smooth, 15-bit", mdec_test::make_smooth_picture(160, 112), MDEC_DEPTH_15BIT, 37.0},
    };
    // 10 * 7 = 70 macroblocks, hence 420 blocks when no padding is added.
    const size_t macroblocks = (160 / 16) * (112 / 16);
    for (const Case& c : cases) {
        const bool is24 = c.depth == MDEC_DEPTH_24BIT;
        const std::vector<u16> stream = mdec_test::encode_colour(c.picture, q);
        const std::vector<u8> out = decode(c.depth, stream);
        ASSERT_EQ(out.size(), macroblocks * (is24 ? 768 : 512)) << c.name;
        EXPECT_EQ(mdec_state().decode_macroblocks, macroblocks) << c.name;
        // An odd stream is padded with 0xFE00, which starts a Cr block that the data ends in.
        const bool padded = stream.size() % 2 != 0;
        EXPECT_EQ(mdec_state().decode_blocks, macroblocks * 6 + (padded ? 1 : 0)) << c.name;
        EXPECT_EQ(mdec_state().decode_stop_reason, padded ? MDEC_STOP_AFTER_CR : MDEC_STOP_DATA_USED) << c.name;
        const std::vector<u8> rgb = assemble(out, 160, 112, is24);
        const double db = mdec_test::psnr(rgb.data(), c.picture.rgb.data(), rgb.size());
        std::printf("%s: PSNR %.2f dB against the source picture (stated minimum %.1f dB)\n", c.name, db, c.min_psnr);
        EXPECT_GE(db, c.min_psnr) << c.name;
    }
    // The clock has not moved since the last decode, so even the shortest window still counts it.
    EXPECT_TRUE(mdec_recently_active(0));
}

// Each stream is decoded twice with the same tables, command and flags, and only the path differs.
// The output must be identical, not just close.
TEST_F(Mdec, the_vector_path_equals_the_reference_path_bit_for_bit)
{
    const mdec_test::Image picture = mdec_test::make_test_picture(128, 64);
    for (int qscale : {1, 6, 31}) {
        const mdec_test::Quantisation q = mdec_test::make_quantisation(qscale);
        upload_tables(q);
        const std::vector<u16> stream = mdec_test::encode_colour(picture, q);
        for (u32 extra : {0u, MDEC_CMD_SIGNED, MDEC_CMD_BIT15, MDEC_CMD_SIGNED | MDEC_CMD_BIT15}) {
            // At 8-bit depth the same colour stream is read as a plain sequence of monochrome
            // blocks, which exercises the third output format without another encoder.
            for (u32 depth : {MDEC_DEPTH_24BIT, MDEC_DEPTH_15BIT, MDEC_DEPTH_8BIT}) {
                // The previous round left the reference path forced, so it has to be released
                // before the fast decode.
                mdec_test_force_reference_path(false);
                const std::vector<u8> fast = decode(depth, stream, extra);
                mdec_test_force_reference_path(true);
                const std::vector<u8> reference = decode(depth, stream, extra);
                // Two empty results would compare equal and prove nothing.
                ASSERT_FALSE(fast.empty());
                EXPECT_EQ(fast, reference) << "depth " << depth << " flags 0x" << std::hex << extra << " qscale "
                                           << std::dec << qscale;
            }
        }
    }
}

// Calls the kernels directly, with values that a decoded stream would seldom or never produce.
TEST_F(Mdec, idct_kernels_agree_on_extreme_coefficients_and_scale_tables)
{
    // A fixed seed repeats the same sequence, so a reported round number can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> any(-32768, 32767);
    alignas(16) i16 c[64], s[64];
    alignas(16) i8 a[64], b[64];
    for (int round = 0; round < 2000; ++round) {
        // Kind 0 sets every coefficient to the minimum, kind 1 fills only every seventh one, kind
        // 2 is random throughout, and kind 3 sets the whole scale table to the minimum.
        const int kind = round % 4;
        for (int i = 0; i < 64; ++i) {
            c[i] = static_cast<i16>(kind == 0 ? -32768 : kind == 1 ? (i % 7 == 0 ? any(rng) : 0) : any(rng));
            s[i] = static_cast<i16>(kind == 3 ? -32768 : any(rng));
        }
        mdec_idct_block_sse2(c, s, a);
        mdec_idct_block_reference(c, s, b);
        ASSERT_EQ(0, std::memcmp(a, b, 64)) << "round " << round;
    }
    // Every luma and chroma value: four red-difference values per row step.
    i8 y[8], cb[4], cr[4];
    u8 fast[24], reference[24];
    for (int v = -128; v < 128; ++v) {
        for (int b = -128; b < 128; ++b) {
            // Each step covers r0 to r0 + 3, so the loop visits all 256 values in 64 steps.
            for (int r0 = -128; r0 < 128; r0 += 4) {
                // Odd pixels take v and even ones 127 - v, wrapped into an i8, so both kinds of
                // position see all 256 luma values.
                for (int i = 0; i < 8; ++i)
                    y[i] = static_cast<i8>(i % 2 ? v : 127 - v);
                for (int i = 0; i < 4; ++i) {
                    cb[i] = static_cast<i8>(b);
                    cr[i] = static_cast<i8>(r0 + i);
                }
                // Mirroring the luma flips its parity, so each luma and Cb pair meets both modes.
                // With Cb 0, luma 10 is unsigned at odd pixels (v = 10) and signed at even ones (v
                // = 117).
                const bool sign = ((v ^ b) & 1) != 0;
                mdec_encode_row24_sse2(y, cb, cr, sign, fast);
                mdec_encode_row24_reference(y, cb, cr, sign, reference);
                ASSERT_EQ(0, std::memcmp(fast, reference, 24)) << "Y " << v << " Cb " << b << " Cr from " << r0;
            }
        }
    }
}

// Installs kernels with one wrong bit and expects mdec_init to notice, log a message and switch to
// the reference path, after which decoding gives the same bytes as before.
TEST_F(Mdec, a_start_up_cross_check_mismatch_reports_and_decodes_with_the_reference)
{
    const mdec_test::Quantisation q = mdec_test::make_quantisation(2);
    const mdec_test::Image picture = mdec_test::make_test_picture(32, 32);
    upload_tables(q);
    const std::vector<u8> good = decode(MDEC_DEPTH_24BIT, mdec_test::encode_colour(picture, q));

    // Only the last sample is altered, so the check has to compare the whole block to find it. A
    // lambda without captures converts to the plain function pointer that MdecKernels holds.
    const MdecKernels broken_idct = {
        [](const i16* c, const i16* s, i8* out) {
            mdec_idct_block_sse2(c, s, out);
            out[63] ^= 1;
        },
        mdec_encode_row24_sse2};
    const MdecKernels broken_colour = {mdec_idct_block_sse2, [](const i8* y, const i8* cb, const i8* cr, bool sign, u8* out) {
                                           mdec_encode_row24_sse2(y, cb, cr, sign, out);
                                           out[5] ^= 0x10;
                                       }};
    for (const MdecKernels* broken : {&broken_idct, &broken_colour}) {
        // The kernels must be set before mdec_init, which is where they are compared with the
        // reference.
        mdec_test_set_vector_kernels(broken);
        testing::internal::CaptureStderr();
        mdec_init();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("durezavor: MDEC: the vector"), std::string::npos) << log;
        EXPECT_TRUE(mdec_using_reference_path());
        // The kernels are replaced as a set: the IDCT falls back to the reference even when only
        // the colour kernel was wrong.
        EXPECT_EQ(mdec_active_kernels().idct, &mdec_idct_block_reference);
        // mdec_init has put the unit tables back, so without this upload the output could not
        // match the earlier decode.
        upload_tables(q);
        EXPECT_EQ(decode(MDEC_DEPTH_24BIT, mdec_test::encode_colour(picture, q)), good);
    }
    // With the override gone, a fresh start must print nothing and return to the vector path.
    mdec_test_set_vector_kernels(nullptr);
    testing::internal::CaptureStderr();
    mdec_init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(mdec_using_reference_path());
}

TEST_F(Mdec, start_up_leaves_an_idle_decoder_with_unit_tables)
{
    const MdecState& s = mdec_state();
    EXPECT_EQ(s.quant_luma[0], 1);
    EXPECT_EQ(s.quant_chroma[63], 1);
    for (i16 v : s.scale_table)
        EXPECT_EQ(v, 0);
    // The low 16 bits hold the missing word count minus one, so nothing missing shows as 0xFFFF.
    // Bits 26 and 25 together are depth 3, the 15-bit format.
    EXPECT_EQ(mdec_read(kControl), 0x8604FFFFu);  // empty, 15-bit, block 4, nothing missing
    EXPECT_FALSE(mdec_using_reference_path());
    EXPECT_FALSE(mdec_recently_active(30));
    // -1 stands for no colour decode yet, which also makes the activity query false for a wide
    // window.
    EXPECT_EQ(mdec_color_age_cycles(), -1);
}

// ---- DMA pacing and status ----

TEST_F(Mdec, dma_in_is_held_while_output_waits_and_status_follows)
{
    // The enable bits are set first because the status shows the data requests only for enabled
    // directions.
    mdec_write(kControl, MDEC_CTRL_DMA_IN | MDEC_CTRL_DMA_OUT);
    const mdec_test::Quantisation q = mdec_test::make_quantisation(1);
    upload_tables(q);
    const mdec_test::Image picture = mdec_test::make_test_picture(32, 16);  // two macroblocks
    const std::vector<u32> words = mdec_test::to_words(mdec_test::encode_colour(picture, q));

    // Two decode commands back to back in one channel-0 buffer.
    std::vector<u32> buffer;
    for (int i = 0; i < 2; ++i) {
        buffer.push_back(decode_command(MDEC_DEPTH_24BIT, static_cast<u32>(words.size())));
        buffer.insert(buffer.end(), words.begin(), words.end());
    }
    // The parameters plus the command word, which is also where the second command starts in the
    // buffer.
    const u32 per_command = static_cast<u32>(words.size()) + 1;

    // The command word alone: collecting, all parameter words missing.
    EXPECT_EQ(mdec_dma_write_words(buffer.data(), 1), 1u);
    u32 status = mdec_read(kControl);
    EXPECT_TRUE(status & MDEC_STAT_BUSY);
    EXPECT_TRUE(status & MDEC_STAT_DATA_IN_REQ);
    // The field is one less than the number of words still to come.
    EXPECT_EQ(status & MDEC_STAT_REMAINING_MASK, words.size() - 1);
    EXPECT_EQ((status >> MDEC_STAT_DEPTH_SHIFT) & 3, MDEC_DEPTH_24BIT);
    EXPECT_TRUE(mdec_dma_write_ready());

    // The rest stops where the first command's output appears.
    const u32 taken = mdec_dma_write_words(buffer.data() + 1, static_cast<u32>(buffer.size()) - 1);
    // One word was taken by the earlier call, so together both calls consume exactly the first
    // command. The second stays in the buffer although the caller offered it.
    EXPECT_EQ(taken + 1, per_command);
    EXPECT_FALSE(mdec_dma_write_ready());
    EXPECT_TRUE(mdec_dma_read_ready());
    status = mdec_read(kControl);
    EXPECT_FALSE(status & MDEC_STAT_OUT_EMPTY);
    EXPECT_TRUE(status & MDEC_STAT_IN_FULL);
    EXPECT_TRUE(status & MDEC_STAT_DATA_OUT_REQ);
    EXPECT_FALSE(status & MDEC_STAT_DATA_IN_REQ);
    EXPECT_FALSE(status & MDEC_STAT_BUSY);
    // While output waits, the decoder takes none of the offered words, so the caller can offer
    // them again later.
    EXPECT_EQ(mdec_dma_write_words(buffer.data() + per_command, 4), 0u);

    // Channel 1 drains it as the controller would, word by word while the MDEC is ready.
    std::vector<u32> first(2 * 768 / 4);
    u32 moved = 0;
    // The bound on moved protects the buffer should the decoder stay ready for too long.
    while (mdec_dma_read_ready() && moved < first.size())
        first[moved++] = mdec_dma_read_word();
    EXPECT_EQ(moved, first.size());
    EXPECT_FALSE(mdec_dma_read_ready());
    EXPECT_TRUE(mdec_dma_write_ready());
    EXPECT_EQ(mdec_state().dma_out_words, first.size());
    EXPECT_EQ(mdec_state().dma_read_underflows, 0u);

    // Channel 0 goes on with the second command, which decodes the same picture.
    EXPECT_EQ(mdec_dma_write_words(buffer.data() + per_command, per_command), per_command);
    // The 16 spare words show that a block read stops at the end of the output: 400 are asked for
    // and 384 are returned.
    std::vector<u32> second(first.size() + 16);
    EXPECT_EQ(mdec_dma_read_words(second.data(), static_cast<u32>(second.size())), first.size());
    second.resize(first.size());
    EXPECT_EQ(first, second);
    EXPECT_GE(mdec_get_decode_count(), 2u);

    mdec_debug_dma_in_end(0x80100000, 1234);
    MdecDebugState dbg{};
    mdec_debug_get_state(&dbg);
    // The debug state repeats the count passed to the call above, not the number of words this
    // test moved.
    EXPECT_EQ(dbg.dma_in_words, 1234u);
    // The macroblock count belongs to the latest command alone; two commands did not add up to
    // four.
    EXPECT_EQ(dbg.decode_macroblocks, 2u);
    EXPECT_EQ(dbg.last_status, mdec_state().last_status);
}

TEST_F(Mdec, reset_discards_output_and_keeps_the_tables)
{
    const mdec_test::Quantisation q = mdec_test::make_quantisation(3);
    upload_tables(q);
    // The low halfword comes first: a DC word of level 16, then the end marker in the high half.
    // This yields one 64-byte block that is left unread.
    send({decode_command(MDEC_DEPTH_8BIT, 1), 0xFE000000u | 0x0010});
    ASSERT_TRUE(mdec_dma_read_ready());
    mdec_write(kControl, MDEC_CTRL_RESET | MDEC_CTRL_DMA_IN | MDEC_CTRL_DMA_OUT);
    EXPECT_FALSE(mdec_dma_read_ready());
    // Bit 28 is the input request, present because the same write that resets also enables input
    // DMA.
    EXPECT_EQ(mdec_read(kControl), 0x9604FFFFu);  // bits 31, 28, 26, 25, 18, 15-0
    EXPECT_EQ(mdec_state().quant_luma[5], q.luma[5]);
    // Parameter 8 (row 1, column 0) lands at index 1 because the table is stored transposed: 32138
    // >> 3 = 4017.
    EXPECT_EQ(mdec_state().scale_table[1], static_cast<i16>(mdec_test::scale_matrix()[8]) >> 3);
    // Writing 0 withdraws both DMA enables, and the input request leaves the status with them.
    mdec_write(kControl, 0);
    EXPECT_EQ(mdec_read(kControl), 0x8604FFFFu);
}

// Covers a decode command with a count of 0 and the command codes 0, 5 and 7. None of them may
// wait for parameters or count as a decode.
TEST_F(Mdec, commands_without_parameters_only_change_what_the_status_shows)
{
    struct Case {
        u32 word;
        u32 status_bits;
    } cases[] = {
        {decode_command(MDEC_DEPTH_24BIT, 0), MDEC_DEPTH_24BIT << MDEC_STAT_DEPTH_SHIFT},
        {(0u << 29) | MDEC_CMD_SIGNED | (1u << 27), MDEC_STAT_SIGNED | (1u << MDEC_STAT_DEPTH_SHIFT)},
        {(5u << 29) | MDEC_CMD_BIT15, MDEC_STAT_BIT15},
        {(7u << 29) | (3u << 27), 3u << MDEC_STAT_DEPTH_SHIFT},
    };
    const u32 decodes = mdec_get_decode_count();
    // The cases run on one decoder without a reset, so a flag left over from the previous command
    // would show up in the next status.
    for (const Case& c : cases) {
        mdec_write(kData, c.word);
        EXPECT_EQ(mdec_state().command, c.word);
        EXPECT_FALSE(mdec_state().busy);
        EXPECT_EQ(mdec_read(kControl), MDEC_STAT_OUT_EMPTY | (4u << 16) | 0xFFFF | c.status_bits)
            << "command 0x" << std::hex << c.word;
    }
    EXPECT_EQ(mdec_get_decode_count(), decodes);
}

TEST_F(Mdec, table_commands_fill_the_quantisation_and_scale_tables)
{
    std::vector<u32> quant = {MDEC_CMD_SET_QUANT << MDEC_CMD_SHIFT};  // luminance only
    // Byte n of the table gets the value n, four to a word with the lowest index in the low byte.
    for (u32 i = 0; i < 16; ++i)
        quant.push_back((4 * i) | ((4 * i + 1) << 8) | ((4 * i + 2) << 16) | ((4 * i + 3) << 24));
    send(quant);
    EXPECT_FALSE(mdec_state().busy);
    // The chroma table starts as all ones, so finding i there shows that a luminance-only command
    // fills both tables.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(mdec_state().quant_luma[i], i);
        EXPECT_EQ(mdec_state().quant_chroma[i], i);
    }
    std::vector<u32> scale = {MDEC_CMD_SET_SCALE << MDEC_CMD_SHIFT};
    for (u32 i = 0; i < 32; ++i) {
        // halfword 2i = -1, halfword 2i+1 = 8 * (2i + 1)
        scale.push_back(0xFFFFu | ((8u * (2 * i + 1)) << 16));
    }
    send(scale);
    // Stored values are the parameters shifted right by 3 with the sign kept: -1 stays -1, and
    // parameter 11 (88, row 1, column 3) is 11 at index 25.
    for (u32 i = 0; i < 64; ++i) {
        const u32 r = i / 8, c = i % 8;
        const i16 want = i % 2 ? static_cast<i16>(i) : i16{-1};
        EXPECT_EQ(mdec_state().scale_table[8 * c + r], want) << "parameter " << i;
    }
}

// ---- Run-length edge cases ----

class MdecBlocks : public Mdec {
protected:
    // The base set-up comes first because its mdec_init would overwrite the tables loaded here.
    void SetUp() override
    {
        Mdec::SetUp();
        upload_tables(mdec_test::make_quantisation(1));
    }

    // The samples the decoder must give for one block of these coefficients (array order).
    static std::vector<u8> expected(const std::vector<std::pair<int, i16>>& coeffs)
    {
        // Positions not listed stay zero, so an empty list describes a block with no coefficients
        // at all.
        alignas(16) i16 c[64] = {};
        for (auto [index, v] : coeffs)
            c[index] = v;
        alignas(16) i8 samples[64];
        // Uses the scale table now in the decoder, so the result is right only while the tables
        // from SetUp are loaded.
        mdec_idct_block_reference(c, mdec_state().scale_table, samples);
        std::vector<u8> out(64);
        // Samples are -128..127, and unsigned output shifts them to 0..255.
        for (int i = 0; i < 64; ++i)
            out[i] = static_cast<u8>(samples[i] + 128);
        return out;
    }
};

// Decodes short hand-made streams as monochrome and compares the first 64 bytes with what the
// reference IDCT gives for the expected coefficients.
TEST_F(MdecBlocks, block_streams_at_their_edges)
{
    const mdec_test::Quantisation q = mdec_test::make_quantisation(1);
    const int q0 = q.luma[0];
    // A level-0 code at each of the 63 AC positions: one such coefficient alone vanishes in
    // the IDCT's rounding, 63 stray +-8s together would not.
    std::vector<u16> zero_levels(64, 0);
    // A DC word with qscale 8 and level 0; the 63 zeros after it are codes of run 0 and level 0.
    zero_levels[0] = 8 << 10;
    // DC is level * Q[0] * 16 moved 8 toward zero: 10 * 2 * 16 - 8 = 312. The coefficient array is
    // the transpose of zigzag_order's layout, so stream position 1 is index 8. A run of 61 leads
    // to position 62, which is 62 in that layout and 55 here.
    struct Case {
        const char* what;
        std::vector<u16> stream;
        std::vector<std::pair<int, i16>> coeffs;  // array index, dequantised value
    } cases[] = {
        {"end markers before the DC word are skipped", {0xFE00, 0xFE00, (2 << 10) | 10, 0xFE00},
         {{0, static_cast<i16>(10 * q0 * 16 - 8)}}},
        {"a negative DC rounds toward zero by 8", {(1 << 10) | 0x3F6, 0xFE00}, {{0, static_cast<i16>(-10 * q0 * 16 + 8)}}},
        {"the first AC coefficient goes to array index 8",
         {(8 << 10) | 0, (0 << 10) | 4, 0xFE00},
         {{8, static_cast<i16>(((4 * q.luma[1] * 8) >> 3) * 16 - 8)}}},
        {"an AC level of 0 stores 0 without the rounding step", {(8 << 10) | 0, (0 << 10) | 0, 0xFE00}, {}},
        {"AC levels of 0 at every position store nothing", zero_levels, {}},
        {"a run past position 63 ends the block without storing", {(8 << 10) | 0, (61 << 10) | 5, (1 << 10) | 7, 0xFE00},
         {{55, static_cast<i16>(((5 * q.luma[62] * 8) >> 3) * 16 - 8)}}},
        {"a lone end marker at the end is a DC word of level -512", {0xFE00}, {{0, static_cast<i16>(std::max(-512 * q0 * 16 + 8, -16384))}}},
    };
    for (const Case& c : cases) {
        std::vector<u16> stream = c.stream;
        if (stream.size() % 2)
            stream.push_back(0xFE00);  // padding: whatever it decodes to comes after the first block
        const std::vector<u8> out = decode(MDEC_DEPTH_8BIT, stream);
        // This has to stop the test, since a shorter output would make the begin() + 64 below
        // invalid.
        ASSERT_GE(out.size(), 64u) << c.what;
        EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 64), expected(c.coeffs)) << c.what;
    }
}

// Dequantisation at its edges, read at the IDCT's input (a value one off, or 8 off, is lost
// in the samples): each case with the DC quantiser Q[0] it needs (Q[1] is 8), the rounding
// step of a level of +-1, a quantiser of 0 (DC: Q[0] = 0; AC: qscale 0) giving level << 5,
// and the clamp to -16384..16383 of DC and AC values.
std::vector<std::array<i16, 64>> s_idct_inputs;

// Puts a recording kernel in place of the IDCT, so the dequantised coefficients can be compared
// exactly before rounding hides small differences.
TEST_F(MdecBlocks, dequantisation_at_its_edges)
{
    // A kernel is a plain function pointer and cannot capture, so the recording goes to the global
    // vector. It still runs the real IDCT, so that the start-up comparison passes.
    const MdecKernels recording = {
        [](const i16* c, const i16* scale, i8* out) {
            std::array<i16, 64> block;
            std::copy(c, c + 64, block.begin());
            s_idct_inputs.push_back(block);
            mdec_idct_block_sse2(c, scale, out);
        },
        mdec_encode_row24_sse2};
    mdec_test_set_vector_kernels(&recording);
    mdec_init();
    // If the start-up check had rejected the recording kernel, the reference would be active and
    // nothing would be recorded.
    ASSERT_EQ(mdec_active_kernels().idct, recording.idct);

    // Levels are 10-bit two's complement: 0x3FF is -1, 0x1FF is 511 and 0x200 is -512.
    constexpr u16 kMinus1 = 0x3FF, kMinus3 = 0x3FD, kMinus5 = 0x3FB, kMax = 0x1FF, kMin = 0x200;
    // Worked values: DC level 1 with Q[0] = 2 is 1 * 2 * 16 - 8 = 24. AC level 1 with Q[1] = 8 and
    // qscale 1 is 1 * 16 - 8 = 8. DC level 511 with Q[0] = 4 would be 32696 and is cut to 16383,
    // while 511 << 5 = 16352 just fits.
    struct Case {
        const char* what;
        u8 q0;
        std::vector<u16> stream;  // a DC word and at most one AC code, the end marker follows
        int index;                // array index of the value
        i16 value;
    } const cases[] = {
        {"a DC of level 1 rounds down by 8", 2, {(1 << 10) | 1}, 0, 24},
        {"a DC of level -1 rounds up by 8", 2, {(1 << 10) | kMinus1}, 0, -24},
        {"a DC with Q[0] = 0 is level << 5", 0, {(1 << 10) | 5}, 0, 160},
        {"a negative DC with Q[0] = 0 is level << 5", 0, {(1 << 10) | kMinus5}, 0, -160},
        {"a DC with Q[0] = 0 and level -512 is -16384", 0, {(1 << 10) | kMin}, 0, -16384},
        {"a DC with Q[0] = 0 and level 511 is 16352", 0, {(1 << 10) | kMax}, 0, 16352},
        {"a DC above 16383 is clamped", 4, {(1 << 10) | kMax}, 0, 16383},
        {"a DC below -16384 is clamped", 4, {(1 << 10) | kMin}, 0, -16384},
        {"an AC of level 1 rounds down by 8", 2, {(1 << 10) | 0, 1}, 8, 8},
        {"an AC of level -1 rounds up by 8", 2, {(1 << 10) | 0, kMinus1}, 8, -8},
        {"an AC with qscale 0 is level << 5", 2, {0, 4}, 8, 128},
        {"a negative AC with qscale 0 is level << 5", 2, {0, kMinus3}, 8, -96},
        {"an AC above 16383 is clamped", 2, {(63 << 10) | 0, kMax}, 8, 16383},
        {"an AC below -16384 is clamped", 2, {(63 << 10) | 0, kMin}, 8, -16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mdec_test::Quantisation q = mdec_test::make_quantisation(1);
        // Only the DC quantiser varies; Q[1] stays 8 for the AC cases.
        q.luma[0] = c.q0;
        upload_tables(q);
        std::vector<u16> stream = c.stream;
        stream.push_back(0xFE00);
        if (stream.size() % 2)
            stream.push_back(0xFE00);  // padding: whatever it decodes to comes after the first block
        // Drops blocks recorded by earlier cases or during initialisation, so that entry 0 is the
        // first block of this stream.
        s_idct_inputs.clear();
        decode(MDEC_DEPTH_8BIT, stream);
        ASSERT_FALSE(s_idct_inputs.empty());
        // The whole array is compared, so a value stored at a wrong index fails too.
        std::array<i16, 64> want{};
        want[size_t(c.index)] = c.value;
        EXPECT_EQ(s_idct_inputs[0], want);
    }
}

// A block ends as soon as position 63 is filled, before its end marker is read. The next block
// then meets that marker ahead of its DC word and has to skip it.
TEST_F(MdecBlocks, a_block_that_fills_position_63_leaves_its_end_marker_to_the_next_block)
{
    std::vector<u16> stream = {(8 << 10) | 0};
    for (int k = 1; k <= 63; ++k)
        stream.push_back(1);  // run 0, level 1 at every position
    stream.push_back(0xFE00);
    stream.push_back((8 << 10) | 3);
    stream.push_back(2);
    stream.push_back(0xFE00);
    const std::vector<u8> out = decode(MDEC_DEPTH_8BIT, stream);
    EXPECT_EQ(out.size(), 128u);
    EXPECT_EQ(mdec_state().decode_blocks, 2u);
    // The stream has 68 halfwords, an even number, so no padding is added and the position must
    // reach exactly its end.
    EXPECT_EQ(mdec_state().decode_input_pos, stream.size());
}

TEST_F(MdecBlocks, colour_data_that_ends_inside_a_macroblock_drops_it_and_says_where)
{
    // Six blocks would complete the macroblock, so 1 to 5 cover each place where it can break off.
    for (u32 blocks = 1; blocks <= 5; ++blocks) {
        std::vector<u16> stream;
        for (u32 b = 0; b < blocks; ++b) {
            stream.push_back((1 << 10) | 4);
            stream.push_back(0xFE00);
        }
        // Moves the clock beyond the shortest activity window, so the check below can only be
        // satisfied by this round's decode.
        psx_cycle_count += 1'000'000;
        const std::vector<u8> out = decode(MDEC_DEPTH_15BIT, stream);
        EXPECT_TRUE(out.empty()) << blocks << " blocks";
        // Relies on the stop reasons being numbered consecutively in block order: three blocks
        // give MDEC_STOP_AFTER_CR + 2.
        EXPECT_EQ(mdec_state().decode_stop_reason, MDEC_STOP_AFTER_CR + blocks - 1);
        EXPECT_EQ(mdec_state().decode_macroblocks, 0u);
        EXPECT_TRUE(mdec_recently_active(0));  // a colour decode all the same
    }
    // Monochrome depths give one byte per pixel for 4-bit as for 8-bit.
    const std::vector<u8> mono4 = decode(MDEC_DEPTH_4BIT, {(1 << 10) | 4, 0xFE00});
    const std::vector<u8> mono8 = decode(MDEC_DEPTH_8BIT, {(1 << 10) | 4, 0xFE00});
    EXPECT_EQ(mono4.size(), 64u);
    EXPECT_EQ(mono4, mono8);
}

TEST_F(Mdec, activity_window_after_a_colour_decode)
{
    psx_cycle_count = 1'000'000;
    // A DC word of level 4 and an end marker form a lone Cr block. No pixels come out, yet the
    // decode still starts the activity window.
    send({decode_command(MDEC_DEPTH_15BIT, 1), 0xFE000004});
    drain();
    // The window includes its last cycle: an age of 169,344 still counts and one cycle more does
    // not.
    psx_cycle_count = 1'000'000 + 169'344;
    EXPECT_TRUE(mdec_recently_active(0));
    EXPECT_EQ(mdec_color_age_cycles(), 169'344);
    psx_cycle_count = 1'000'000 + 169'345;
    EXPECT_FALSE(mdec_recently_active(0));
    // A larger argument widens the window, so the same age counts again.
    EXPECT_TRUE(mdec_recently_active(1));
    // An age measured backwards would be negative, or huge if unsigned, so it is treated as no
    // known colour decode.
    psx_cycle_count = 999'999;  // the clock behind the decode (a restored earlier state)
    EXPECT_FALSE(mdec_recently_active(30));
    EXPECT_EQ(mdec_color_age_cycles(), -1);
}

// A length that is not a multiple of 4 shows how the last, partial word is filled.
TEST_F(Mdec, output_reads_return_what_is_left_then_underflow)
{
    // Six bytes of output, made through the snapshot section.
    std::vector<u8> snap(mdec_snapshot_bytes());
    mdec_snapshot_write(snap.data());
    // An idle decoder has no input halfwords, so the output bytes follow directly after the
    // header.
    snap.resize(kMdecSnapshotHeaderBytes + 6);
    const u32 six = 6;
    // The output byte count sits at offset 328 and has to agree with the six bytes appended.
    std::memcpy(&snap[328], &six, 4);
    const u8 bytes[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(&snap[kMdecSnapshotHeaderBytes], bytes, 6);
    ASSERT_TRUE(mdec_snapshot_read(snap.data(), snap.size()));
    EXPECT_EQ(mdec_read(kData), 0x04030201u);
    // Only two bytes were left, and the upper half of the word is filled with zeros.
    EXPECT_EQ(mdec_read(kData), 0x00000605u);
    // Draining the output sets both size and position back to 0.
    EXPECT_EQ(mdec_state().output_size, 0u);
    EXPECT_EQ(mdec_state().output_pos, 0u);
    EXPECT_EQ(mdec_read(kData), 0u);
    EXPECT_EQ(mdec_state().dma_read_underflows, 1u);
    // All three reads are counted, including the one that found nothing and returned 0.
    EXPECT_EQ(mdec_state().dma_out_words, 3u);
}

// ---- Snapshot ----

std::vector<u8> snapshot()
{
    // The size depends on the input and output held at the moment, so it is asked for just before
    // writing.
    std::vector<u8> s(mdec_snapshot_bytes());
    mdec_snapshot_write(s.data());
    return s;
}

TEST_F(Mdec, a_snapshot_mid_command_resumes_to_the_same_output)
{
    const mdec_test::Quantisation q = mdec_test::make_quantisation(2);
    upload_tables(q);
    const std::vector<u32> words = mdec_test::to_words(mdec_test::encode_colour(mdec_test::make_test_picture(48, 16), q));
    const u32 cmd = decode_command(MDEC_DEPTH_15BIT, static_cast<u32>(words.size()));
    send({cmd});
    // Stopping halfway leaves the command collecting, with part of its input stored and no output
    // yet.
    send(std::vector<u32>(words.begin(), words.begin() + words.size() / 2));
    const std::vector<u8> saved = snapshot();
    // Each stored input halfword adds two bytes, and there is no output to add more.
    EXPECT_EQ(saved.size(), kMdecSnapshotHeaderBytes + 2 * mdec_state().input_count);
    send(std::vector<u32>(words.begin() + words.size() / 2, words.end()));
    const std::vector<u8> straight = drain();

    // The tables are lost here as well and are not uploaded again, so equal output below also
    // proves that the snapshot carries them.
    mdec_init();  // everything lost
    ASSERT_TRUE(mdec_snapshot_read(saved.data(), saved.size()));
    // Saving again right after loading must give the same bytes, which shows that no saved field
    // is dropped or altered by the load.
    EXPECT_EQ(snapshot(), saved);
    send(std::vector<u32>(words.begin() + words.size() / 2, words.end()));
    EXPECT_EQ(drain(), straight);
}

TEST_F(Mdec, a_snapshot_made_before_any_colour_decode_reads_as_recent_activity)
{
    const std::vector<u8> saved = snapshot();
    u64 age = 0;
    // The age of the last colour decode is a 64-bit value at offset 332.
    std::memcpy(&age, &saved[332], 8);
    // The section has no marker for "never" and stores an age of 1000 cycles instead, which loads
    // as a recent decode.
    EXPECT_EQ(age, 1000u);
    ASSERT_TRUE(mdec_snapshot_read(saved.data(), saved.size()));
    const u64 loaded_at = psx_cycle_count;
    EXPECT_TRUE(mdec_recently_active(0));
    // The load already counts 1000 cycles of age, so the window for argument 2 closes that much
    // earlier after loading.
    psx_cycle_count = loaded_at + 169'344 + 2 * 338'688 - 1000;
    EXPECT_TRUE(mdec_recently_active(2));
    psx_cycle_count += 1;
    EXPECT_FALSE(mdec_recently_active(2));
}

TEST_F(Mdec, a_refused_snapshot_changes_nothing)
{
    // A decoder with state worth keeping: tables, a partial command and waiting output.
    const mdec_test::Quantisation q = mdec_test::make_quantisation(4);
    upload_tables(q);
    // One block of 64 bytes is decoded and left waiting as output.
    send({decode_command(MDEC_DEPTH_8BIT, 1), 0xFE000010});
    // The port accepts a command even while output waits. One of its ten words arrives, so two
    // input halfwords are held.
    send({decode_command(MDEC_DEPTH_24BIT, 10), 0x12345678});
    const std::vector<u8> good = snapshot();
    ASSERT_GT(good.size(), kMdecSnapshotHeaderBytes);

    // Each call starts from a fresh copy of the accepted snapshot, so a case differs from it in
    // one field only.
    auto with_u32 = [&](size_t offset, u32 value) {
        std::vector<u8> s = good;
        std::memcpy(&s[offset], &value, 4);
        return s;
    };
    // Offset 8 holds the expected halfwords, 20 here with 2 received: 1 is fewer than received,
    // and 2 would leave nothing to wait for. Offset 48 is the read position, and 65 lies beyond
    // the 64 bytes of output. A command can ask for at most 65,535 words, so 0x20000 halfwords is
    // out of reach.
    struct Case {
        const char* what;
        std::vector<u8> body;
    } cases[] = {
        {"wrong version", with_u32(0, 2)},
        {"shorter than the header", std::vector<u8>(good.begin(), good.begin() + 339)},
        {"too many input halfwords", with_u32(324, 4'194'305)},
        {"too many output bytes", with_u32(328, 8'388'609)},
        {"output shorter than its read position", with_u32(48, 65)},
        {"body shorter than its counts", std::vector<u8>(good.begin(), good.end() - 1)},
        {"more received than the command expects", with_u32(8, 1)},
        {"a collecting command that misses nothing", with_u32(8, 2)},
        {"a command expecting more than any command can", with_u32(8, 0x20000)},
        {"an output depth that does not exist", [&] {
             std::vector<u8> s = good;
             s[62] = 4;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(mdec_snapshot_read(c.body.data(), c.body.size())) << c.what;
        // Comparing the full snapshot shows that the checks finish before the decoder is touched,
        // even when the bad field comes late in the section.
        EXPECT_EQ(snapshot(), good) << c.what;
    }
    EXPECT_FALSE(mdec_snapshot_read(nullptr, 1000));
    // The largest sizes the section allows are taken.
    std::vector<u8> big = with_u32(328, 8'388'608);
    // 2 * 2 is the size in bytes of the two input halfwords that precede the output.
    big.resize(kMdecSnapshotHeaderBytes + 2 * 2 + 8'388'608);
    EXPECT_TRUE(mdec_snapshot_read(big.data(), big.size()));
    EXPECT_EQ(mdec_state().output_size, 8'388'608u);
}

// Damages random header bytes and runs the decoder on whatever the reader lets through. There is
// no expected output; the rule tested is that accepted state can be worked with.
TEST_F(Mdec, any_accepted_snapshot_leaves_a_decoder_that_runs)
{
    upload_tables(mdec_test::make_quantisation(2));
    send({decode_command(MDEC_DEPTH_8BIT, 1), 0xFE000010});
    send({decode_command(MDEC_DEPTH_24BIT, 10), 0x12345678});
    const std::vector<u8> good = snapshot();
    std::mt19937 rng(99);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<u8> body = good;
        // One to four bytes change per round, few enough that a useful share of the snapshots
        // still passes.
        for (int k = 0; k < 1 + round % 4; ++k)
            body[rng() % kMdecSnapshotHeaderBytes] = static_cast<u8>(rng());
        // A refusal leaves the decoder as the previous round had it, so there is nothing new to
        // run.
        if (!mdec_snapshot_read(body.data(), body.size()))
            continue;
        ++accepted;
        // Whatever was accepted must take parameters, decode and drain without going astray.
        mdec_read(kControl);
        // The random bits touch only the ten level bits of each halfword, so its top six bits stay
        // 63. Read as a command, such a word has code 7, which takes no parameters.
        for (int w = 0; w < 24; ++w)
            mdec_write(kData, 0xFE00FE00u ^ static_cast<u32>(rng() & 0x03FF03FF));
        drain();
        // After the drain this read finds no full supply of output and exercises the empty case.
        mdec_read(kData);
    }
    // Without this floor, a reader that refused nearly everything would pass the test with hardly
    // any state exercised.
    EXPECT_GT(accepted, 100);
}

TEST_F(Mdec, debug_events_are_an_empty_ring)
{
    MdecTraceEvent events[4];
    EXPECT_EQ(mdec_debug_get_event_total(), 0u);
    // Asking for 100 events into room for 4 still gives 0, because nothing is recorded.
    EXPECT_EQ(mdec_debug_copy_events(0, 100, events, 4), 0u);
    // A null destination has to be accepted; the check is simply that the call returns.
    mdec_debug_get_state(nullptr);
}

} // namespace
