// The movie decoder and its variable-length decoder: frames of the tests' own code (a few
// macroblocks of known coefficients) decoded into run-level buffers, with and without the
// output limit; a whole frame through the MDEC model by DMA into RAM against the tests' own
// inverse transform; and the library's resets, sends, waits with their time-out, table copies
// and callback registrations.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/translated_game/interrupt_callbacks.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/movie_oracle.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/movie_decoder_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using biostest::returning_v0;

constexpr u32 kV0 = 2, kSp = 29, kSr = 12;
constexpr u32 kFrame = 0x80100000;
constexpr u32 kRl = 0x80110000;
constexpr u32 kPixels = 0x80120000;
constexpr u32 kMdecCommand = 0x1F801820, kMdecControl = 0x1F801824;

// The run-level buffer the decoder left: the command word and `halfwords` half-words.
RlBuffer decoded(const GameMachine& g, size_t halfwords)
{
    return rl_buffer_from(g.bytes(kRl, 4 + 2 * static_cast<u32>(halfwords)), static_cast<u32>(halfwords));
}

// Whole frames of both codings (and the version field 0xFFFF, which codes differences as 3
// does) decode into the run-level buffer the encoder worked out; the end sets status bit 17.
TEST(MovieVlc, FramesOfKnownCoefficientsDecodeIntoTheirRunLevelBuffers)
{
    struct Case {
        u16 version, coding, quant;
    } cases[] = {{2, 2, 4}, {3, 3, 4}, {0xFFFF, 3, 63}, {0, 0, 1}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        movie::EncodedFrame e = movie::encode_frame(movie::sample_blocks(c.coding), c.quant, c.coding);
        e.frame.version = c.version;
        g.put_bytes(kFrame, movie_frame_bytes(e.frame));
        g.m.fill(kRl, 0x1000, 0xCC);
        const u32 sr = g.ctx->cop0[kSr] & ~0x20000u;
        g.ctx->cop0[kSr] = sr;
        ASSERT_EQ(g.call(kVlcDecode, {kFrame, kRl}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        const RlBuffer got = decoded(g, e.expected.halfwords.size());
        EXPECT_EQ(got.command, e.expected.command);
        EXPECT_EQ(got.halfwords, e.expected.halfwords);
        EXPECT_EQ(g.half(kRl + 4 + 2 * static_cast<u32>(e.expected.halfwords.size())), 0xCCCCu) << "nothing more";
        EXPECT_EQ(g.ctx->cop0[kSr], sr | 0x20000u);
    }
}

// A frame whose first ten bits are the end marker: the command word and 65 end-of-blocks.
TEST(MovieVlc, AnEmptyFrameIsItsCommandAnd65EndsOfBlock)
{
    GameMachine g;
    for (const auto& [version, marker] : {std::pair<u16, u16>{2, 0x1FF}, {3, 0x3FF}}) {
        MovieFrame frame{32, 0x3800, 1, version, {static_cast<u16>(marker << 6), 0, 0}};
        g.put_bytes(kFrame, movie_frame_bytes(frame));
        ASSERT_EQ(g.call(kVlcDecode, {kFrame, kRl}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        const RlBuffer got = decoded(g, kRlTrailingEnds);
        EXPECT_EQ(got.command, 0x38000020u);
        EXPECT_EQ(got.halfwords, std::vector<u16>(kRlTrailingEnds, kRlEndOfBlock)) << version;
    }
}

// The limit: a decode stops right after the first DC half-word at 4n bytes or more from the
// buffer's start, a continuation writes on right after it and allows 4n bytes more; the whole
// buffer is the same as without a limit. The limit setter stays translated after it changed
// the word it is entered at.
TEST(MovieVlc, TheOutputLimitSpreadsADecodeOverCalls)
{
    GameMachine g;
    const movie::EncodedFrame e = movie::encode_frame(movie::sample_blocks(3), 4, 3);
    g.put_bytes(kFrame, movie_frame_bytes(e.frame));
    const std::vector<u16>& h = e.expected.halfwords;
    // The byte offsets of the DC half-words.
    std::vector<u32> dc{4};
    for (size_t i = 0; i + 1 < h.size() - kRlTrailingEnds; ++i)
        if (h[i] == kRlEndOfBlock)
            dc.push_back(4 + 2 * static_cast<u32>(i + 1));

    constexpr u32 n = 5;  // words: a stop after 20 bytes and more
    ASSERT_EQ(g.call(kVlcSetLimit, {n}), End::Returned);
    EXPECT_EQ(g.r[kV0], kVlcNoLimit);
    EXPECT_EQ(g.word(kVlcOutputLimit), 2 * n);
    EXPECT_EQ(psx_game_text_native_ok(kVlcSetLimit), 1) << "its code is unchanged";

    std::vector<u32> stops;
    ASSERT_EQ(g.call(kVlcDecode, {kFrame, kRl}), End::Returned);
    while (g.r[kV0] == 1 && stops.size() < 100) {
        const u32 at = g.word(kVlcResumeState + kVlcResumeOutput) - kRl;
        stops.push_back(at);

        ASSERT_EQ(g.call(kVlcDecode, {0, 0xDEAD0000}), End::Returned);

    }
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(decoded(g, h.size()).halfwords, h) << "the same buffer as in one call";
    ASSERT_GE(stops.size(), 3u);
    // Each stop follows the first DC half-word at the limit's bytes past where the call began.
    u32 begin = 0;
    for (u32 stop : stops) {
        u32 expected = 0;
        for (u32 d : dc)
            if (d >= begin + 4 * n) {
                expected = d;
                break;
            }
        ASSERT_NE(expected, 0u);
        EXPECT_EQ(stop, expected + 2) << "the saved output is past that DC half-word";
        begin = stop;
    }

    // 0 and 1 mean no limit; the old limit comes back as it is stored.
    ASSERT_EQ(g.call(kVlcSetLimit, {0}), End::Returned);
    EXPECT_EQ(g.r[kV0], 2 * n);
    EXPECT_EQ(g.word(kVlcOutputLimit), kVlcNoLimit);
    ASSERT_EQ(g.call(kVlcSetLimit, {64}), End::Returned);
    ASSERT_EQ(g.call(kVlcSetLimit, {1}), End::Returned);
    EXPECT_EQ(g.r[kV0], 128u);
    EXPECT_EQ(g.word(kVlcOutputLimit), kVlcNoLimit);
}

// Interrupted at any of its 46 block starts and resumed there, the decoder writes the same
// buffer, returns the same and leaves the same saved state as without the interrupt, over
// frames of both codings, empty frames and a decode the output limit spreads over calls (at
// the first arrival at a start, and at the third, inside the loops).
TEST(MovieVlc, ResumedAtEachBlockStartTheDecodeIsTheSame)
{
    GameMachine g;
    struct Case {
        u16 version, coding, quant;
        bool empty;
        u32 limit;  // words, 0: none
    } cases[] = {
        {2, 2, 4, false, 0}, {3, 3, 4, false, 0}, {0xFFFF, 3, 63, false, 0}, {2, 2, 1, true, 0},
        {3, 3, 1, true, 0},  {3, 3, 4, false, 5}, {2, 2, 4, false, 7},
    };
    std::vector<std::string> frames;
    for (const Case& c : cases) {
        if (c.empty) {
            const u16 marker = c.version < 3 ? 0x1FF : 0x3FF;
            frames.push_back(movie_frame_bytes(MovieFrame{32, 0x3800, c.quant, c.version, {static_cast<u16>(marker << 6), 0, 0}}));
            continue;
        }
        movie::EncodedFrame e = movie::encode_frame(movie::sample_blocks(c.coding), c.quant, c.coding);
        e.frame.version = c.version;
        frames.push_back(movie_frame_bytes(e.frame));
    }
    const auto run = [&](size_t i) {
        g.put_bytes(kFrame, frames[i]);
        g.m.fill(kRl, 0x1000, 0xCC);
        g.m.fill(kVlcResumeState, 40, 0);
        g.put_word(kVlcOutputLimit, cases[i].limit == 0 ? kVlcNoLimit : 2 * cases[i].limit);
        g.ctx->cop0[kSr] &= ~0x20000u;
        std::string left;
        u32 frame = kFrame;
        for (int calls = 0; calls < 200; ++calls) {
            const End end = g.call(kVlcDecode, {frame, kRl});
            left += std::to_string(static_cast<int>(end)) + " v0 " + std::to_string(g.r[kV0]) +
                    g.bytes(kVlcResumeState, 40) + ";";
            if (g.r[kV0] != 1)
                break;
            frame = 0;
        }
        g.put_word(kVlcOutputLimit, kVlcNoLimit);
        return left + g.bytes(kRl, 0x1000) + std::to_string(g.ctx->cop0[kSr] & 0x20000);
    };
    const std::vector<u32> starts{
        0x800D8060, 0x800D8098, 0x800D80D4, 0x800D80D8, 0x800D80F4, 0x800D80FC, 0x800D8108, 0x800D8114,
        0x800D8118, 0x800D8138, 0x800D814C, 0x800D8158, 0x800D815C, 0x800D816C, 0x800D817C, 0x800D8188,
        0x800D8190, 0x800D819C, 0x800D81A4, 0x800D81A8, 0x800D81C4, 0x800D81CC, 0x800D81D8, 0x800D81EC,
        0x800D81FC, 0x800D8204, 0x800D8210, 0x800D822C, 0x800D8240, 0x800D8250, 0x800D826C, 0x800D8270,
        0x800D8284, 0x800D8294, 0x800D82A4, 0x800D82AC, 0x800D82B4, 0x800D82C4, 0x800D82CC, 0x800D82D8,
        0x800D82E4, 0x800D82EC, 0x800D82F4, 0x800D8318, 0x800D8320, 0x800D8330};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
    // At the third arrival: all but the blocks a frame runs once (its start, the choice of
    // the version-3 coding, the stream's first load, the end's loop set-up and the status).
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run, 3),
              (std::vector<u32>{0x800D8098, 0x800D80D4, 0x800D80D8, 0x800D8318, 0x800D8330}));
}

// With the callback manager installed, the vertical blanks that come while frames are decoded
// are taken inside the decoder, at its block starts, through the kernel's exception entry and
// the manager's dispatcher; every decode leaves the same buffer as without them.
TEST(MovieVlc, VerticalBlanksTakenInsideTheDecodeChangeNothing)
{
    GameMachine g;
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    const movie::EncodedFrame e = movie::encode_frame(movie::sample_blocks(3), 4, 3);
    g.put_bytes(kFrame, movie_frame_bytes(e.frame));
    u32 inside = 0;
    for (int i = 0; i < 2000 && inside < 3; ++i) {
        g.m.fill(kRl, 0x1000, 0xCC);
        const u64 deliveries = g_irq_deliver_count;
        ASSERT_EQ(g.call(kVlcDecode, {kFrame, kRl}), End::Returned);
        ASSERT_EQ(g.r[kV0], 0u);
        ASSERT_EQ(decoded(g, e.expected.halfwords.size()).halfwords, e.expected.halfwords) << "decode " << i;
        if (g_irq_deliver_count != deliveries && g_exception_real_epc - kVlcDecode < kVlcDecodeBytes)
            ++inside;
    }
    EXPECT_EQ(inside, 3u) << "blanks taken inside the decoder";
}

// The library's reset of mode 0, which installs the callback manager first.
void reset_with_tables(GameMachine& g)
{
    ASSERT_EQ(g.call(kMovieReset, {kMovieResetFull}), End::Returned);
    ASSERT_EQ(g.half(kManagerState + kInstalled), 1u) << "the manager installed";
    ASSERT_EQ(g.call(kMovieInputWait), End::Returned);
    ASSERT_EQ(g.r[kV0], 0u) << "the tables went in";
}

// A frame decoded by the library, its run-level buffer sent by DMA channel 0 and the pixels
// received by DMA channel 1 into RAM: the tests' own dequantisation, inverse transform and
// colour conversion of the same coefficients, at both depths.
TEST(MovieFrame, DecodedThroughTheMdecIntoRamAsTheInverseTransformGivesIt)
{
    struct Case {
        const char* what;
        u32 mode;
        movie::OutputFormat format;
        u32 bytes_per_macroblock;
    } cases[] = {
        {"15-bit", 0, {movie::Depth::Bits15, false, false}, 512},
        {"15-bit with bit 15", 2, {movie::Depth::Bits15, true, false}, 512},
        {"24-bit", 1, {movie::Depth::Bits24, false, false}, 768},
    };
    GameMachine g;
    reset_with_tables(g);
    const movie::EncodedFrame e = movie::encode_frame(movie::sample_blocks(3), 4, 3);
    g.put_bytes(kFrame, movie_frame_bytes(e.frame));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(g.call(kMovieReset, {kMovieResetKeepTables}), End::Returned);
        ASSERT_EQ(g.call(kVlcDecode, {kFrame, kRl}), End::Returned);
        ASSERT_EQ(g.r[kV0], 0u);
        const u32 bytes = 3 * c.bytes_per_macroblock;
        g.m.fill(kPixels, bytes + 64, 0xEE);
        ASSERT_EQ(g.call(kMovieSend, {kRl, c.mode}), End::Returned);
        ASSERT_EQ(g.call(kMovieReceive, {kPixels, bytes / 4}), End::Returned);
        ASSERT_EQ(g.call(kMovieOutputWait), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u) << "the pixels came";
        const std::vector<u8> expected = movie::decode_pixels(e.expected.halfwords, movie::standard_tables(), c.format);
        ASSERT_EQ(expected.size(), bytes);
        const std::string got = g.bytes(kPixels, bytes);
        for (u32 i = 0; i < bytes; ++i)
            ASSERT_EQ(static_cast<u8>(got[i]), expected[i]) << "byte " << i;
        EXPECT_EQ(g.bytes(kPixels + bytes, 4), std::string(4, '\xEE'));
    }
}

// The pixels received in slices of one macroblock, as a movie player takes them: the first
// asked for by the caller, each next one by DMA channel 1's completion callback (guest code,
// set through the decoder's callback setter on the installed manager) from inside the
// interrupt, with the receive routine; every slice lands where the inverse transform puts it.
TEST(MovieFrame, Channel1sCompletionCallbackAsksForTheNextSliceFromTheInterrupt)
{
    constexpr u32 kSliceWords = 128;  // one 15-bit macroblock
    constexpr u32 kSlices = 3;
    GameMachine g;
    reset_with_tables(g);
    InterruptCallbacks p(g);
    const movie::EncodedFrame e = movie::encode_frame(movie::sample_blocks(3), 4, 3);
    g.put_bytes(kFrame, movie_frame_bytes(e.frame));
    ASSERT_EQ(g.call(kMovieReset, {kMovieResetKeepTables}), End::Returned);
    ASSERT_EQ(g.call(kVlcDecode, {kFrame, kRl}), End::Returned);
    g.m.fill(kPixels, 4 * kSliceWords * kSlices + 64, 0xEE);
    p.put("receive", kMovieReceive);
    p.put("slice_next", kPixels + 4 * kSliceWords);
    p.put("slice_words", kSliceWords);
    p.put("slices_left", kSlices - 1);
    ASSERT_EQ(g.call(kMovieOutputCallback, {p.address("slice_callback")}), End::Returned);
    const u64 deliveries = g_irq_deliver_count;
    ASSERT_EQ(g.call(kMovieReceive, {kPixels, kSliceWords}), End::Returned);
    ASSERT_EQ(g.call(kMovieSend, {kRl, 0}), End::Returned);
    for (int i = 0; i < 64 && p.word("slices_done") < kSlices; ++i)
        ASSERT_EQ(g.call(kMovieOutputWait), End::Returned);
    EXPECT_EQ(p.word("slices_done"), kSlices);
    EXPECT_EQ(p.word("slices_left"), 0u);
    EXPECT_GE(g_irq_deliver_count - deliveries, kSlices) << "each slice's completion an interrupt";
    const std::vector<u8> expected = movie::decode_pixels(e.expected.halfwords, movie::standard_tables(),
                                                          {movie::Depth::Bits15, false, false});
    ASSERT_EQ(expected.size(), 4 * kSliceWords * kSlices);
    const std::string got = g.bytes(kPixels, 4 * kSliceWords * kSlices);
    for (u32 i = 0; i < expected.size(); ++i)
        ASSERT_EQ(static_cast<u8>(got[i]), expected[i]) << "byte " << i;
    EXPECT_EQ(g.bytes(kPixels + 4 * kSliceWords * kSlices, 4), std::string(4, '\xEE'));
}

TEST(MovieLibrary, ResetsWriteTheirRegistersInOrder)
{
    GameMachine g;
    g.m.stand_in(kMovieSendPacket, returning_v0(0));
    ASSERT_EQ(g.call(kMovieReset, {kMovieResetFull}), End::Returned);
    // The manager installed (its own writes first), then the decoder reset.
    EXPECT_EQ(g.half(kManagerState + kInstalled), 1u);
    EXPECT_EQ(g.m.calls_to(kInstallCallbackManager).at(0).a[0], 0u);
    EXPECT_EQ(g.m.sequence_of({kInstallCallbackManager, kMovieDecoderReset}),
              (std::vector<u32>{kInstallCallbackManager, kMovieDecoderReset}));
    const std::vector<DeviceWrite> reset{
        {kMdecControl, 0x80000000, 4}, {0x1F801088, 0, 4}, {0x1F801098, 0, 4}, {kMdecControl, 0x60000000, 4}};
    const std::vector<DeviceWrite>& writes = g.m.device_writes();
    ASSERT_GE(writes.size(), reset.size());
    EXPECT_EQ(std::vector<DeviceWrite>(writes.end() - static_cast<std::ptrdiff_t>(reset.size()), writes.end()), reset);
    for (size_t i = 0; i + reset.size() < writes.size(); ++i)
        EXPECT_TRUE(writes[i].address != kMdecControl && writes[i].address != 0x1F801088 &&
                    writes[i].address != 0x1F801098)
            << "only the install's writes before the decoder's: " << i;
    const auto sends = g.m.calls_to(kMovieSendPacket);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].a[0], kMdecQuantPacket);
    EXPECT_EQ(sends[0].a[1], kMdecPacketDataWords);
    EXPECT_EQ(sends[1].a[0], kMdecScalePacket);

    // Mode 1: the same registers, no packet, no install.
    g.m.forget_log();
    ASSERT_EQ(g.call(kMovieReset, {kMovieResetKeepTables}), End::Returned);
    EXPECT_EQ(g.m.device_writes(), reset);
    EXPECT_TRUE(g.m.calls_to(kMovieSendPacket).empty());
    EXPECT_TRUE(g.m.calls_to(kInstallCallbackManager).empty());

    // Any other mode: the message, nothing else.
    g.m.stand_in(kPrintfStub, returning_v0(0x77));
    for (u32 mode : {2u, 0xFFFFFFFFu}) {
        g.m.forget_log();
        ASSERT_EQ(g.call(kMovieDecoderReset, {mode}), End::Returned);
        EXPECT_TRUE(g.m.device_writes().empty());
        ASSERT_EQ(g.m.calls_to(kPrintfStub).size(), 1u);
        EXPECT_EQ(g.m.calls_to(kPrintfStub)[0].a[0], kMovieBadModeText);
        EXPECT_EQ(g.r[kV0], 0x77u);
    }
}

// The send: the mode's two command bits, then the packet sent with the data length, the
// command word's low half zero-extended (up to 0xFFFF words), as the buffer-length routine
// answers it.
TEST(MovieLibrary, SendingSetsTheCommandBitsAndProgramsChannel0)
{
    GameMachine g;
    struct Case {
        u32 command, mode, sent;
    } cases[] = {
        {0x30000040, 0, 0x38000040}, {0x38000040, 3, 0x32000040}, {0x38000040, 1, 0x30000040},
        {0x30000040, 2, 0x3A000040}, {0x30007FFF, 0, 0x38007FFF}, {0x30008000, 0, 0x38008000},
        {0x3800FFFF, 3, 0x3200FFFF},
    };
    g.record_calls(kMovieSendPacket);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.command << " mode " << c.mode);
        g.put_word(kRl, c.command);
        g.forget_calls();
        ASSERT_EQ(g.call(kMovieSend, {kRl, c.mode}), End::Returned);
        EXPECT_EQ(g.word(kRl), c.sent);
        ASSERT_EQ(g.calls_of(kMovieSendPacket).size(), 1u);
        EXPECT_EQ(g.calls_of(kMovieSendPacket)[0].a[0], kRl);
        EXPECT_EQ(g.calls_of(kMovieSendPacket)[0].a[1], c.sent & 0xFFFF) << "the data length";
        ASSERT_EQ(g.call(kMovieBufferLength, {kRl}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.sent & 0xFFFF);
    }
}

TEST(MovieLibrary, APacketGoesByChannel0InWholeBlocks)
{
    GameMachine h;
    h.m.stand_in(kMovieInputWaitBody, returning_v0(0));
    h.put_word(kRl, 0x30000000);
    for (const auto& [words, blocks] : {std::pair<u32, u32>{100, 0x00030020}, {31, 0x20}}) {
        h.m.forget_log();
        ASSERT_EQ(h.call(kMovieSendPacket, {kRl, words}), End::Returned);
        const auto& w = h.m.device_writes();
        ASSERT_EQ(w.size(), 5u);
        EXPECT_EQ(w[0].address, 0x1F8010F0u);
        EXPECT_EQ(w[0].value & 0x88, 0x88u);
        EXPECT_EQ(w[1], (DeviceWrite{0x1F801080, kRl + 4, 4}));
        EXPECT_EQ(w[2], (DeviceWrite{0x1F801084, blocks, 4}));
        EXPECT_EQ(w[3], (DeviceWrite{kMdecCommand, 0x30000000, 4}));
        EXPECT_EQ(w[4], (DeviceWrite{0x1F801088, 0x01000201, 4}));
        h.call(kMovieReset, {kMovieResetKeepTables});
    }
}

// The receive: after the output wait (whatever it answers), DPCR gets both channels' enables,
// channel 1 is stopped, then given the destination and whole blocks of 32 words, and started
// from the device; the forwarder passes its arguments on as they came.
TEST(MovieLibrary, ReceivingStopsChannel1ThenProgramsAndStartsIt)
{
    GameMachine g;
    struct Case {
        u32 words, blocks, wait_result;
    } cases[] = {{384, 0x000C0020, 0}, {31, 0x20, 0}, {0xFFFF, 0x07FF0020, 0xFFFFFFFF}, {0x12345, 0x091A0020, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words");
        g.record_calls(kMovieOutputWaitBody, 0, c.wait_result);
        const u32 dpcr = psx_read_word(0x1F8010F0);
        ASSERT_EQ(g.call(kMovieStartOutput, {kPixels, c.words}), End::Returned);
        EXPECT_EQ(g.calls_of(kMovieOutputWaitBody).size(), 1u);
        const std::vector<DeviceWrite> expected{{0x1F8010F0, dpcr | 0x88, 4},
                                                {0x1F801098, 0, 4},
                                                {0x1F801090, kPixels, 4},
                                                {0x1F801094, c.blocks, 4},
                                                {0x1F801098, 0x01000200, 4}};
        EXPECT_EQ(g.device_writes(), expected);
        EXPECT_EQ(g.r[kSp], kStack);
        ASSERT_EQ(g.call(kMovieReset, {kMovieResetKeepTables}), End::Returned);
    }
    g.record_calls(kMovieStartOutput);
    ASSERT_EQ(g.call(kMovieReceive, {kPixels, 0x180, 0x33}), End::Returned);
    ASSERT_EQ(g.calls_of(kMovieStartOutput).size(), 1u);
    const GameMachine::GuestCall& call = g.calls_of(kMovieStartOutput)[0];
    EXPECT_EQ(call.a[0], kPixels);
    EXPECT_EQ(call.a[1], 0x180u);
    EXPECT_EQ(call.ra, 0x800D7AF4u);
}

// The two waits: their register through its slot (here a RAM word of the test's), the name
// each passes to the report, and the blocks of their poll loop (the head and the re-read of
// the register, as the declaration places them).
struct Wait {
    const char* what;
    u32 body, slot, busy, name;
    Block head, reread, entry, exit;
    u32 report_return;
};
const Wait kWaits[] = {
    {"input", kMovieInputWaitBody, kIoMdecControl, 0x20000000, kMovieInputName, {0x800D7DDC, 0x800D7DFC},
     {0x800D7E14, 0x800D7E34}, {0x800D7DAC, 0x800D7DD8}, {0x800D7E34, 0x800D7E44}, 0x800D7E0C},
    {"output", kMovieOutputWaitBody, kIoDma1Control, 0x01000000, kMovieOutputName, {0x800D7E74, 0x800D7E94},
     {0x800D7EAC, 0x800D7ECC}, {0x800D7E44, 0x800D7E70}, {0x800D7ECC, 0x800D7EDC}, 0x800D7EA4},
};
constexpr u32 kRegisterWord = 0x80130000;

// Entered at its poll loop's head with `passes` left in the countdown of its frame (here at
// the stack): the report and v0 = -1 once the countdown reaches -1.
void run_poll(GameMachine& g, const Wait& w, u32 passes)
{
    g.put_word(kStack + 16, passes);
    g.put_word(kStack + 24, kSentinel);
    g.forget_calls();
    ASSERT_EQ(g.call(w.head.start), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    ASSERT_EQ(g.calls_of(kMovieTimeOutReport).size(), 1u);
    EXPECT_EQ(g.calls_of(kMovieTimeOutReport)[0].a[0], w.name);
    EXPECT_EQ(g.calls_of(kMovieTimeOutReport)[0].ra, w.report_return);
    EXPECT_EQ(g.r[kSp], kStack + 32);
}

// Cycles with loads untimed: an idle wait runs its first block and its exit (three loads:
// the slot, the register, ra); a busy pass runs the loop's head and the re-read (four
// loads: the countdown twice, the slot, the register), so eight more passes cost eight
// times those blocks' instructions less four.
TEST(MovieLibrary, AWaitsPathsCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kMovieTimeOutReport);
    for (const Wait& w : kWaits) {
        SCOPED_TRACE(w.what);
        g.put_word(w.slot, kRegisterWord);
        g.put_word(kRegisterWord, ~w.busy);
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(w.body), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.cycles(), instructions_of({w.entry, w.exit}) - 3);
        EXPECT_EQ(g.word(kStack - 32 + 16), kMovieWaitCountdown) << "one reading";

        g.put_word(kRegisterWord, w.busy);
        run_poll(g, w, 2);
        run_poll(g, w, 2);
        const u64 two = g.cycles();
        run_poll(g, w, 10);
        EXPECT_EQ(g.cycles() - two, 8 * (instructions_of({w.head, w.reread}) - 4));
    }
}

// A wait returns 0 at once while the decoder is idle; while it stays busy it gives up after
// its countdown with the three prints and the reset, and returns -1.
TEST(MovieLibrary, WaitsAndTheirTimeOut)
{
    GameMachine g;
    ASSERT_EQ(g.call(kMovieInputWait), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.word(kStack - 24 - 32 + 16), kMovieWaitCountdown) << "the countdown in the body's frame";
    ASSERT_EQ(g.call(kMovieOutputWait), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);

    g.m.stand_in(kPrintfStub, returning_v0(0));
    g.guest_store_word(kMdecControl, 0x80000000);
    g.guest_store_word(kMdecCommand, 0x30000040);  // a decode waiting for its 64 words
    g.m.forget_log();
    ASSERT_EQ(g.call(kMovieInputWait, {}, {}, 600), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
    const auto prints = g.m.calls_to(kPrintfStub);
    ASSERT_EQ(prints.size(), 3u);
    EXPECT_EQ(prints[0].a[0], kMovieTimeOutFormat);
    EXPECT_EQ(prints[0].a[1], kMovieInputName);
    EXPECT_EQ(prints[1].a[0], kMovieDmaStateFormat);
    EXPECT_EQ(prints[2].a[0], kMovieStatusFormat);
    EXPECT_EQ(prints[2].a[3], 1u) << "the busy bit";
    const auto& w = g.m.device_writes();
    ASSERT_EQ(w.size(), 4u) << "only the reset";
    EXPECT_EQ(w[0], (DeviceWrite{kMdecControl, 0x80000000, 4}));
    EXPECT_EQ(w[3], (DeviceWrite{kMdecControl, 0x60000000, 4}));
    EXPECT_EQ(g.word(kStack - 24 - 32 + 16), 0xFFFFFFFFu) << "counted down to -1";
}

// The time-out report reads the registers through their slots (here RAM words of the
// test's) and prints every bit and address it names with its own format: the name; the
// busy bits and memory addresses of both channels; seven status bits, bit 31 inverted.
// Then the reset of mode 1 through the same slots, and v0 = 0.
TEST(MovieLibrary, TheTimeOutReportPrintsWhatItReadsAndResets)
{
    struct Case {
        u32 status, control0, control1, address0, address1;
    } cases[] = {
        {0x80000000, 0x01000201, 0x00000000, 0x80110004, 0x80120000},
        {0x00000000, 0x00000000, 0x01000200, 0x00000001, 0x00000002},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {0x5A800000, 0xFEFFFFFF, 0x01000000, 0x00000000, 0x801FFFFC},  // bits 30, 28, 27, 25, 23
        {0x24000000, 0x01000000, 0xFEFFFFFF, 0x12345678, 0x9ABCDEF0},  // bits 29, 26
    };
    GameMachine g;
    constexpr u32 kWords = 0x80130000;
    const u32 slots[] = {kIoMdecControl, kIoDma0Control, kIoDma1Control, kIoDma0Address, kIoDma1Address};
    for (u32 i = 0; i < 5; ++i)
        g.put_word(slots[i], kWords + 4 * i);
    g.record_calls(kPrintfStub, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "status " << c.status);
        const u32 values[] = {c.status, c.control0, c.control1, c.address0, c.address1};
        for (u32 i = 0; i < 5; ++i)
            g.put_word(kWords + 4 * i, values[i]);
        g.forget_calls();
        g.r[16] = 0x5050;
        ASSERT_EQ(g.call(kMovieTimeOutReport, {kMovieOutputName}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.r[16], 0x5050u) << "s0 kept";
        EXPECT_EQ(g.r[kSp], kStack);
        auto bit = [](u32 v, u32 n) { return (v >> n) & 1; };
        const auto& prints = g.calls_of(kPrintfStub);
        ASSERT_EQ(prints.size(), 3u);
        EXPECT_EQ(prints[0].a[0], kMovieTimeOutFormat);
        EXPECT_EQ(prints[0].a[1], kMovieOutputName);
        EXPECT_EQ(std::vector<u32>(prints[1].a, prints[1].a + 4),
                  (std::vector<u32>{kMovieDmaStateFormat, bit(c.control0, 24), bit(c.control1, 24), c.address0}));
        EXPECT_EQ(prints[1].stack[0], c.address1);
        EXPECT_EQ(std::vector<u32>(prints[2].a, prints[2].a + 4),
                  (std::vector<u32>{kMovieStatusFormat, bit(c.status, 31) ^ 1, bit(c.status, 30), bit(c.status, 29)}));
        EXPECT_EQ(prints[2].stack,
                  (std::vector<u32>{bit(c.status, 28), bit(c.status, 27), bit(c.status, 25), bit(c.status, 23)}));
        EXPECT_EQ((std::vector<u32>{prints[0].ra, prints[1].ra, prints[2].ra}),
                  (std::vector<u32>{0x800D7EF8, 0x800D7F54, 0x800D7FA8}));
        // The reset went through the slots: the decoder's word last 0x60000000, both
        // channels stopped.
        EXPECT_EQ(g.word(kWords), 0x60000000u);
        EXPECT_EQ(g.word(kWords + 4), 0u);
        EXPECT_EQ(g.word(kWords + 8), 0u);
        EXPECT_TRUE(g.device_writes().empty());
    }
}

TEST(MovieLibrary, TablesAndCallbacks)
{
    GameMachine g;
    // Out: both quantisation tables and the scale table, 256 bytes.
    g.m.fill(kPixels, 260, 0xEE);
    ASSERT_EQ(g.call(kMovieCopyTables, {kPixels}), End::Returned);
    EXPECT_EQ(g.r[kV0], kPixels);
    EXPECT_EQ(g.bytes(kPixels, 128), g.image().bytes_at(kMdecQuantLuma, 128));
    EXPECT_EQ(g.bytes(kPixels + 128, 128), g.image().bytes_at(kMdecScaleTable, 128));
    EXPECT_EQ(g.bytes(kPixels + 256, 4), std::string(4, '\xEE'));

    // In: 128 bytes into the quantisation packet, then both packets sent.
    g.m.stand_in(kMovieSendPacket, returning_v0(0));
    std::string tables;
    for (u32 i = 0; i < 128; ++i)
        tables.push_back(static_cast<char>(i + 1));
    g.put_bytes(kFrame, tables);
    ASSERT_EQ(g.call(kMovieSetQuantTables, {kFrame}), End::Returned);
    EXPECT_EQ(g.r[kV0], kFrame);
    EXPECT_EQ(g.bytes(kMdecQuantLuma, 128), tables);
    EXPECT_EQ(g.bytes(kMdecScalePacket, 4), g.image().bytes_at(kMdecScalePacket, 4));
    const auto sends = g.m.calls_to(kMovieSendPacket);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].a[0], kMdecQuantPacket);
    EXPECT_EQ(sends[1].a[0], kMdecScalePacket);

    // The completion callbacks of channels 0 and 1 through the installed manager: the old one
    // back, the channel's interrupt on while it has one.
    ASSERT_EQ(g.call(kInstallCallbackManager), End::Returned);
    constexpr u32 kFirst = 0x80170A00, kSecond = 0x80170A10;
    for (const auto& [routine, channel] : {std::pair<u32, u32>{kMovieInputCallback, 0}, {kMovieOutputCallback, 1}}) {
        SCOPED_TRACE(channel);
        for (const auto& [callback, old] : {std::pair<u32, u32>{kFirst, 0}, {kSecond, kFirst}, {0, kSecond}}) {
            ASSERT_EQ(g.call(routine, {callback}), End::Returned);
            EXPECT_EQ(g.r[kV0], old);
            const auto set = g.m.calls_to(kSetDmaCallback).back();
            EXPECT_EQ(set.a[0], channel);
            EXPECT_EQ(set.a[1], callback);
            EXPECT_EQ(g.word(kDmaCallbacks + 4 * channel), callback);
            const u32 dicr = psx_read_word(0x1F8010F4);
            EXPECT_EQ(dicr & kDicrMasterEnable, kDicrMasterEnable);
            EXPECT_EQ((dicr >> (kDicrEnableShift + channel)) & 1, callback != 0 ? 1u : 0u);
        }
    }
}

} // namespace
