// The movie path chained whole: frames of the tests' own encoder laid out as stream sectors,
// each frame's sectors placed in the ring by the sector-ready handler from a memory image of
// sectors, the frame taken whole by the ring's reader, its bit stream expanded by the
// variable-length decoder into a run-level buffer, its ring slots released, the buffer sent to
// the MDEC model by DMA channel 0 and the pixels received by channel 1 into RAM; every picture
// equal to the tests' own inverse transform of what the encoder coded, a frame of more sectors
// than the ring holds dropped on the way and nothing written past the ring. The kernel's
// services (memcpy, memset, the critical sections) run on the translated kernel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/movie_oracle.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/movie_decoder_addresses.h"
#include "translated_game/stream_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kRing = 0x80100000;
constexpr u32 kSlots = 6;
constexpr u32 kRingEnd = kRing + kStreamSectorBytes * kSlots;
constexpr u32 kImage = 0x80110000;  // the memory image of sectors
constexpr u32 kOut = 0x80130000;    // where the take puts its two addresses
constexpr u32 kRl = 0x80131000;
constexpr u32 kPixels = 0x80140000;

struct MovieStreamFrame {
    u32 number;
    u16 sectors;
    movie::EncodedFrame encoded;
};

// Frame n: the sample macroblocks with DC levels of its own, so that no two pictures agree.
movie::EncodedFrame frame_of(u32 n)
{
    std::vector<movie::Block> blocks = movie::sample_blocks(3);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i].dc += static_cast<i32>(5 * n) - static_cast<i32>(i % 3);
    return movie::encode_frame(blocks, static_cast<u16>(2 + n), 3);
}

std::vector<StreamSector> sectors_of(const MovieStreamFrame& f)
{
    std::string bytes = movie_frame_bytes(f.encoded.frame);
    EXPECT_LE(bytes.size(), kStreamSlotBytes * f.sectors);
    bytes.resize(kStreamSlotBytes * f.sectors, '\0');
    std::vector<StreamSector> out;
    for (u16 k = 0; k < f.sectors; ++k)
        out.push_back({kStreamIdentifier, 0, k, f.sectors, f.number, bytes.substr(kStreamSlotBytes * k, kStreamSlotBytes)});
    return out;
}

TEST(MovieStream, FramesThroughTheRingTheDecoderAndTheMdecGiveTheInverseTransformsPictures)
{
    std::vector<MovieStreamFrame> frames;
    for (const auto& [number, sectors] : std::vector<std::pair<u32, u16>>{{1, 2}, {2, 1}, {3, kSlots + 1}, {4, 3}, {5, 2}})
        frames.push_back({number, sectors, frame_of(number)});

    GameMachine g;
    // The decoder's tables in, the ring set up and its parameters as the game's movie start
    // sets them: from frame 0, no end, no callbacks.
    ASSERT_EQ(g.call(kMovieReset, {kMovieResetFull}), End::Returned);
    ASSERT_EQ(g.call(kMovieInputWait), End::Returned);
    ASSERT_EQ(g.r[kV0], 0u);
    g.m.fill(kRing, kRingEnd - kRing, 0);
    ASSERT_EQ(g.call(kStreamRingSetUp, {kRing, kSlots}), End::Returned);
    ASSERT_EQ(g.call(kStreamParameters, {0, 0, 0xFFFFFFFF, 0}, {0}), End::Returned);
    g.m.fill(kRingEnd, 256, 0xEE);
    // The drive's data side answers every event as a sector with a status that lets it be read;
    // the sectors come from the memory image.
    g.record_calls(kCdReadyWaitEntry, 0, 1, [&g](CPUState* ctx) { g.put_bytes(ctx->gpr[5], std::string("\x22\0\0\0\0\0\0\0", 8)); });
    g.put_word(kStreamDataOnly, 1);  // as the start's mode 0x1C8 leaves it
    g.put_word(kStreamMemSource, kImage);
    g.put_word(kStreamMemIndex, 0);

    std::vector<u32> pictures;
    for (const MovieStreamFrame& f : frames) {
        SCOPED_TRACE(f.number);
        const std::vector<StreamSector> sectors = sectors_of(f);
        for (const StreamSector& s : sectors) {
            g.put_bytes(kImage + kStreamSectorBytes * g.word(kStreamMemIndex), stream_sector_bytes(s));
            ASSERT_EQ(g.call(kStreamSectorReady), End::Returned);
        }
        ASSERT_EQ(g.call(kStreamTake, {kOut, kOut + 4}), End::Returned);
        if (f.sectors > kSlots) {
            EXPECT_EQ(g.r[kV0], 1u) << "nothing to take: the frame was dropped";
            EXPECT_EQ(g.word(kStreamEvent), kStreamOutOfOrderCode);
            continue;
        }
        ASSERT_EQ(g.r[kV0], 0u);
        const u32 data = g.word(kOut), record = g.word(kOut + 4);
        EXPECT_EQ(g.word(record + kStreamFrameNumber), f.number);
        ASSERT_LE(data + kStreamSlotBytes * f.sectors, kRingEnd);

        // Expanded into the run-level buffer, the slots released, the buffer decoded.
        g.m.fill(kRl, 0x1000, 0xCC);
        ASSERT_EQ(g.call(kVlcDecode, {data, kRl}), End::Returned);
        ASSERT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(rl_buffer_from(g.bytes(kRl, 4 + 2 * static_cast<u32>(f.encoded.expected.halfwords.size())),
                                 static_cast<u32>(f.encoded.expected.halfwords.size()))
                      .halfwords,
                  f.encoded.expected.halfwords);
        ASSERT_EQ(g.call(kStreamRelease, {data}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);

        const std::vector<u8> expected =
            movie::decode_pixels(f.encoded.expected.halfwords, movie::standard_tables(), {movie::Depth::Bits24, false, false});
        const u32 bytes = static_cast<u32>(expected.size());
        g.m.fill(kPixels, bytes + 64, 0xEE);
        ASSERT_EQ(g.call(kMovieReset, {kMovieResetKeepTables}), End::Returned);
        ASSERT_EQ(g.call(kMovieSend, {kRl, 1}), End::Returned);
        ASSERT_EQ(g.call(kMovieReceive, {kPixels, bytes / 4}), End::Returned);
        ASSERT_EQ(g.call(kMovieOutputWait), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u) << "the pixels came";
        const std::string got = g.bytes(kPixels, bytes);
        u32 differing = 0;
        for (u32 i = 0; i < bytes; ++i)
            differing += static_cast<u8>(got[i]) != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "bytes of the picture";
        EXPECT_EQ(g.bytes(kPixels + bytes, 4), std::string(4, '\xEE'));
        pictures.push_back(f.number);
    }
    EXPECT_EQ(pictures, (std::vector<u32>{1, 2, 4, 5})) << "the frame bigger than the ring dropped";
    EXPECT_EQ(g.bytes(kRingEnd, 256), std::string(256, '\xEE')) << "nothing past the ring";
    ASSERT_EQ(g.call(kStreamTake, {kOut, kOut + 4}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u) << "every frame taken";
    // The pictures differ from frame to frame: a stale buffer would not pass.
    EXPECT_NE(movie::decode_pixels(frames[0].encoded.expected.halfwords, movie::standard_tables(), {}),
              movie::decode_pixels(frames[1].encoded.expected.halfwords, movie::standard_tables(), {}));
}

} // namespace
