// A movie stream read from a disc xorriso made: the CD library started on its own start-up,
// the ring set up and its parameters set as the game's movie start does, the drive placed at
// the stream file and started with the game's mode; the drive's sectors come through the
// kernel, the manager's dispatcher, the interrupt-time driver, the stream's data callback,
// the sector handler and the DMA start, each frame's last sector's transfer end through the
// manager's DMA layer into the frame completion; the reader takes and releases whole frames
// between the machine's steps. Every frame arrives whole and in order, the frame bigger
// than the ring is dropped and nothing lands past the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/machine/psx_cycles.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/sound/spu.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/cd_rig.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/stream_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kRing = 0x80100000;
constexpr u32 kSlots = 8;
constexpr u32 kRingEnd = kRing + kStreamSectorBytes * kSlots;
constexpr u32 kOut = 0x80120000;
constexpr u32 kPosition = 0x80120010;
constexpr u32 kGameMode = 0x1C8;  // the callbacks, 2048-byte sectors, double speed
constexpr u32 kSteps = 6000;

struct Frame {
    u32 number;
    u16 sectors;
};

std::string frame_data(const Frame& f)
{
    std::string out;
    for (u16 k = 0; k < f.sectors; ++k)
        out += stream_data(f.number * 64 + k);
    return out;
}

TEST(StreamFromDisc, FramesArriveWholeAndInOrderAndAFrameBiggerThanTheRingIsDropped)
{
    const std::vector<Frame> frames{{1, 3}, {2, 2}, {3, kSlots + 1}, {4, 4}, {5, 1}};
    std::string stream;
    for (const Frame& f : frames)
        for (u16 k = 0; k < f.sectors; ++k)
            stream += stream_sector_bytes({0x0160, 0, k, f.sectors, f.number, stream_data(f.number * 64 + k)});
    test_support::TempDir tmp;
    const CdDisc disc = make_cd_disc(tmp.path(), {{"README.TXT", "a movie follows\r\n"}, {"MOVIE.STR", stream}});
    const u32 first = first_sector_of(disc, stream);
    ASSERT_LT(first * 2048, disc.sectors.size()) << "the stream is on the disc";

    GameMachine g;
    spu_init();
    cdrom_init(disc.iso.string().c_str());
    ASSERT_EQ(g.call(kCdStartUp, {}, {}, 600), End::Returned);
    ASSERT_EQ(g.r[kV0], 1u);
    ASSERT_EQ(g.call(kStreamRingSetUp, {kRing, kSlots}), End::Returned);
    ASSERT_EQ(g.call(kStreamParameters, {0, 0, 0xFFFFFFFF, 0}, {0}), End::Returned);
    g.m.fill(kRingEnd, 256, 0xEE);
    ASSERT_EQ(g.call(kCdSectorToPosition, {first, kPosition}), End::Returned);
    ASSERT_EQ(g.call(kCdRetry, {kCdCmdSetloc, kPosition, 0}), End::Returned);
    ASSERT_EQ(g.r[kV0], 1u);
    ASSERT_EQ(g.call(kStreamStart, {kGameMode}), End::Returned);
    ASSERT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(g.word(kStreamDataOnly), 1u);

    // The reader: a step of the machine, then a take; a frame taken is read and released.
    std::vector<u32> taken;
    std::vector<u32> codes;
    for (u32 step = 0; step < kSteps && taken.size() < 4; ++step) {
        psx_advance_cycles(kCdSectorCyclesSingle / 8);
        psx_devices_service_to_now();
        ASSERT_EQ(g.call(kStreamTake, {kOut, kOut + 4}), End::Returned);
        if (codes.empty() || codes.back() != g.word(kStreamEvent))
            codes.push_back(g.word(kStreamEvent));
        if (g.r[kV0] != 0)
            continue;
        const u32 data = g.word(kOut), record = g.word(kOut + 4);
        const u32 number = g.word(record + kStreamFrameNumber);
        const u16 count = g.half(record + kStreamSectorCount);
        taken.push_back(number);
        SCOPED_TRACE(number);
        ASSERT_LE(data + kStreamSlotBytes * count, kRingEnd);
        const Frame* f = nullptr;
        for (const Frame& each : frames)
            if (each.number == number)
                f = &each;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(count, f->sectors);
        EXPECT_EQ(g.bytes(data, kStreamSlotBytes * count), frame_data(*f));
        ASSERT_EQ(g.call(kStreamRelease, {data}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
    }
    EXPECT_EQ(taken, (std::vector<u32>{1, 2, 4, 5})) << "the frame of nine sectors dropped";
    EXPECT_EQ(g.bytes(kRingEnd, 256), std::string(256, '\xEE')) << "nothing past the ring";
    // The big frame's first sector had no room, its others came out of order.
    const auto at = [&](u32 code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    EXPECT_TRUE(at(kStreamNoRoomCode));
    EXPECT_TRUE(at(kStreamOutOfOrderCode));

    ASSERT_EQ(g.call(kStreamStop), End::Returned);
    EXPECT_EQ(g.word(kCdReadyCallback), 0u);
}

} // namespace
