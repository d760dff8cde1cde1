// The movie decoder and its variable-length decoder: frames of the tests' own code (a few
// macroblocks of known coefficients) decoded into run-level buffers, with and without the
// output limit; a whole frame through the MDEC model by DMA into RAM against the tests' own
// inverse transform; and the library's resets, sends, waits with their time-out, table copies
// and callback registrations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/guest_code/game_dispatch.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/movie_oracle.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/movie_decoder_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using biostest::DeviceWrite;
using biostest::returning_v0;

constexpr u32 kV0 = 2, kSr = 12;
constexpr u32 kFrame = 0x80100000;
constexpr u32 kRl = 0x80110000;
constexpr u32 kPixels = 0x80120000;
constexpr u32 kInstallCallbackManager = 0x800CE0EC;
constexpr u32 kSetDmaCallback = 0x800CE14C;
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

// The library's reset of mode 0, with the callback manager installed first.
void reset_with_tables(GameMachine& g)
{
    g.m.stand_in(kInstallCallbackManager, returning_v0(0));
    ASSERT_EQ(g.call(kMovieReset, {kMovieResetFull}), End::Returned);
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

TEST(MovieLibrary, ResetsWriteTheirRegistersInOrder)
{
    GameMachine g;
    size_t writes_at_install = 99;
    biostest::Double install = returning_v0(0);
    install.action = [&](CPUState*) { writes_at_install = g.m.device_writes().size(); };
    g.m.stand_in(kInstallCallbackManager, install);
    g.m.stand_in(kMovieSendPacket, returning_v0(0));
    ASSERT_EQ(g.call(kMovieReset, {kMovieResetFull}), End::Returned);
    EXPECT_EQ(writes_at_install, 0u) << "installed before any device access";
    const std::vector<DeviceWrite> reset{
        {kMdecControl, 0x80000000, 4}, {0x1F801088, 0, 4}, {0x1F801098, 0, 4}, {kMdecControl, 0x60000000, 4}};
    EXPECT_EQ(g.m.device_writes(), reset);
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

// The send: the mode's two command bits, then the command word by register and the data by
// DMA channel 0 in whole blocks of 32 words.
TEST(MovieLibrary, SendingSetsTheCommandBitsAndProgramsChannel0)
{
    GameMachine g;
    struct Case {
        u32 command, mode, sent;
    } cases[] = {
        {0x30000040, 0, 0x38000040}, {0x38000040, 3, 0x32000040}, {0x38000040, 1, 0x30000040}, {0x30000040, 2, 0x3A000040}};
    g.m.stand_in(kMovieSendPacket, returning_v0(0));
    for (const Case& c : cases) {
        g.put_word(kRl, c.command);
        ASSERT_EQ(g.call(kMovieSend, {kRl, c.mode}), End::Returned);
        EXPECT_EQ(g.word(kRl), c.sent) << std::hex << c.command << " mode " << c.mode;
        EXPECT_EQ(g.m.calls_to(kMovieSendPacket).back().a[1], 0x40u) << "the data length";
    }
    ASSERT_EQ(g.call(kMovieBufferLength, {kRl}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0x40u);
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

    // The completion callbacks of channels 0 and 1 through the manager.
    g.m.stand_in(kSetDmaCallback, returning_v0(0x1234));
    for (const auto& [routine, channel] : {std::pair<u32, u32>{kMovieInputCallback, 0}, {kMovieOutputCallback, 1}}) {
        ASSERT_EQ(g.call(routine, {0x800C1000}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0x1234u);
        const auto set = g.m.calls_to(kSetDmaCallback).back();
        EXPECT_EQ(set.a[0], channel);
        EXPECT_EQ(set.a[1], 0x800C1000u);
    }
}

} // namespace
