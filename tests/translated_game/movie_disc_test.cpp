// A short movie played from a disc xorriso made: frames of the tests' own encoder as stream
// sectors of a movie file, the file's first sector in the game's file table, then the game's
// movie start (the ring, the decoder, the CD-audio input and fades, the drive's filter, seek,
// position report and stream) and one loop turn after another, everything real down to the
// drive, MDEC and GPU models: the sectors through the stream layer into the ring, each frame
// expanded, fed to the MDEC a turn later, its columns delivered by DMA channel 1 and uploaded
// into VRAM from the decoder's completion callback. Each turn's picture in VRAM equals the
// tests' own inverse transform of the frame the turn before took; the stream layer counts
// every frame; after the last frame the turn finds no next one; the drive model's CD volumes
// are the fade-in's last step while it plays and the fade-out's after the stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/gpu/gpu.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/cd_rig.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/movie_oracle.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/interrupt_addresses.h"
#include "translated_game/movie_playback_addresses.h"
#include "translated_game/stream_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kMovieNumber = 3;
constexpr u16 kWidth = 32, kHeight = 32;  // two columns of two macroblocks
constexpr u32 kFrames = 5;
constexpr u32 kPictureY = 256;            // display record 1's drawing area, where the pictures go

// Frame n: four macroblocks of known coefficients, DC levels of its own.
movie::EncodedFrame frame_of(u32 n)
{
    std::vector<movie::Block> blocks = movie::sample_blocks(3);
    const std::vector<movie::Block> more(blocks.begin(), blocks.begin() + 6);
    blocks.insert(blocks.end(), more.begin(), more.end());
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i].dc += static_cast<i32>(7 * n) - static_cast<i32>(i % 5);
    return movie::encode_frame(blocks, static_cast<u16>(1 + n), 3);
}

std::vector<u16> picture_of(const movie::EncodedFrame& e)
{
    return movie::vram_picture_24(e, kWidth, kHeight);
}

u32 differing_units(const std::vector<u16>& picture)
{
    const u32 width = 24 * (kWidth / 16);
    u32 wrong = 0;
    for (u32 y = 0; y < kHeight; ++y)
        for (u32 x = 0; x < width; ++x)
            wrong += gpu_vram_peek(x, kPictureY + y) != picture[y * width + x] ? 1 : 0;
    return wrong;
}

TEST(MovieFromDisc, AShortMoviePlaysIntoVramWithItsCdAudioVolume)
{
    std::vector<movie::EncodedFrame> frames;
    std::string stream;
    for (u32 n = 1; n <= kFrames; ++n) {
        frames.push_back(frame_of(n));
        const u16 sectors = static_cast<u16>(1 + n % 2);
        std::string bytes = movie_frame_bytes(frames.back().frame);
        ASSERT_LE(bytes.size(), 2016u);
        bytes.resize(2016 * sectors, '\0');
        for (u16 k = 0; k < sectors; ++k) {
            StreamSector s{kStreamIdentifier, 0, k, sectors, n, bytes.substr(2016 * k, 2016)};
            s.width = kWidth - 4;  // rounded to 32 by the take
            s.height = kHeight;
            stream += stream_sector_bytes(s);
        }
    }
    test_support::TempDir tmp;
    const CdDisc disc = make_cd_disc(tmp.path(), {{"README.TXT", "a movie follows\r\n"}, {"MOVIE.STR", stream}});
    const u32 first = first_sector_of(disc, stream);
    ASSERT_LT(first * 2048, disc.sectors.size()) << "the movie is on the disc";

    // The GPU, the SPU and the drive models real; the vertical sync and the callback manager too.
    GpuMachine g;
    g.m.take_out(kVsync);
    g.m.take_out(kInstallCallbackManager);
    g.m.take_out(kSetDmaCallback);
    spu_init();
    cdrom_init(disc.iso.string().c_str());
    ASSERT_EQ(g.call(kCdStartUp, {}, {}, 600), End::Returned);
    ASSERT_EQ(g.r[kV0], 1u);
    ASSERT_EQ(g.call(kGpuReset, {0}), End::Returned);
    g.m.fill(0x80010000, 0x68000 + 4 * 12 * kHeight * 2, 0);

    // The game's tables and the player's parameters (as the listed start sets them).
    g.put_word(kCdFileTable + kCdFileEntryBytes * kMovieNumber, first);
    g.put_half(kFrameRecord0 + 2, 0);
    g.put_half(kFrameRecord1 + 2, kPictureY);
    g.put_bytes(kFrameIndex, "\0");
    // An end frame past what the stream's frames and count reach: the movie runs to its last
    // frame (the end tests have their own cases).
    g.put_half(kMovieEndFrame, kFrames + 2);
    g.put_half(kMovieFrameCount, 1);
    g.put_bytes(kMovieRgb24, "\x01");
    g.put_bytes(kMovieWholeFrame, "\0");
    g.put_bytes(kMovieCdLevel, "\x7F");
    g.put_bytes(kSoundOutputMode, "\0");

    ASSERT_EQ(g.call(kMovieStart, {kMovieNumber}, {}, 900), End::Returned);
    ASSERT_EQ(g.r[kV0], 0u) << "streaming";
    EXPECT_EQ(g.half(kMovieSliceRect + 4), 24u);
    EXPECT_EQ(g.half(kMovieSliceRect + 6), kHeight);
    EXPECT_EQ(g.word(kMovieSliceWords), 12u * kHeight);
    // Stereo at 127: the fade-in's last step, each input on its own side (the model keeps
    // left to left, left to right, right to left, right to right).
    const u8* vol = cdrom_detail::g_cdrom.cd_decode_vol;
    EXPECT_EQ((std::vector<u8>{vol[0], vol[1], vol[2], vol[3]}), (std::vector<u8>{126, 0, 0, 126}));

    // Each turn takes the next frame and shows the one the turn before took.
    std::vector<u32> shown;
    for (u32 turn = 1; turn <= kFrames + 1; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_EQ(g.call(kMovieDecodeFrame, {}, {}, 900), End::Returned);
        const u32 result = g.r[kV0];
        if (result == 2)
            break;  // no next frame: nothing fed
        ASSERT_EQ(result, 0u);
        ASSERT_EQ(g.call(kGpuSyncFront, {0}), End::Returned);
        EXPECT_EQ(g.word(kMovieSlicesLeft), 0u);
        EXPECT_EQ(g.word(g.word(kMovieFrameHeader) + kMovieHeaderNumber), turn + 1) << "the frame taken";
        EXPECT_EQ(differing_units(picture_of(frames[turn - 1])), 0u) << "the picture of frame " << turn;
        shown.push_back(turn);
    }
    EXPECT_EQ(shown, (std::vector<u32>{1, 2, 3, 4})) << "frame 5 taken last, its picture never produced";
    EXPECT_EQ(g.half(kMovieFrameCount), 1 + kFrames) << "every frame counted by the stream's callback";
    EXPECT_NE(picture_of(frames[2]), picture_of(frames[3])) << "the frames' pictures differ";

    ASSERT_EQ(g.call(kMovieStop, {}, {}, 900), End::Returned);
    EXPECT_EQ((std::vector<u8>{vol[0], vol[1], vol[2], vol[3]}), (std::vector<u8>{1, 0, 0, 1})) << "faded out";
    EXPECT_EQ(g.word(kCdReadyCallback), 0u);
}

} // namespace
