// Read streams: every sector of real images by the data port and by DMA, the cadence of
// data-ready interrupts, held and lost interrupts, whole-sector mode and stream
// continuation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "tests/runtime/cdrom/cdrom_fixture.h"
#include "tests/runtime/cdrom/cdrom_rig.h"

using namespace cdrig;

namespace {

using Bytes = std::vector<u8>;

const cdrom_test::CdromImages& images()
{
    return cdrom_test::cdrom_images();
}

void setloc_lba(int lba)
{
    const int a = lba + 150;
    ASSERT_EQ(command(CD_CMD_SETLOC, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}).irq, CD_INT_ACKNOWLEDGE);
}

Bytes user_data(int lba)
{
    const auto& f = images();
    return Bytes(f.iso_bytes.begin() + long(lba) * 2048, f.iso_bytes.begin() + long(lba + 1) * 2048);
}

Bytes raw_tail(const Bytes& raw, int lba)
{
    return Bytes(raw.begin() + long(lba) * 2352 + 12, raw.begin() + long(lba + 1) * 2352);
}

enum class Path { Port, Dma };

struct ReadCase {
    const char* name;
    bool raw_image;
    u8 mode;
    u8 cmd;
    Path path;
};

// Reads the whole disc with one stream and compares every sector with the image.
TEST(CdromRead, EverySectorOfTheDiscByPortAndByDmaEqualsTheImage)
{
    const auto& f = images();
    const ReadCase cases[] = {
        {"raw image, ReadN, port", true, 0x80, CD_CMD_READN, Path::Port},
        {"raw image, ReadS, DMA", true, 0x80, CD_CMD_READS, Path::Dma},
        {"raw image, whole sectors, DMA", true, 0xA0, CD_CMD_READN, Path::Dma},
        {"ISO image, ReadN, DMA", false, 0x80, CD_CMD_READN, Path::Dma},
        {"ISO image, whole sectors, port", false, 0xA0, CD_CMD_READS, Path::Port},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        boot((c.raw_image ? f.data_cue : f.iso).string());
        ASSERT_EQ(command(CD_CMD_SETMODE, {c.mode}).irq, CD_INT_ACKNOWLEDGE);
        setloc_lba(0);
        Reply start = command(c.cmd);
        ASSERT_EQ(start.bytes, (Bytes{0x22}));
        u64 previous_raise = 0;
        for (int lba = 0; lba < int(f.data_sectors); ++lba) {
            SCOPED_TRACE("LBA " + std::to_string(lba));
            ASSERT_TRUE(wait_irq(1000000));
            ASSERT_EQ(flag(), CD_INT_DATA_READY);
            const u64 raised = rec.raises.back().cycle;
            if (lba == 0)
                EXPECT_EQ(raised, start.raised_at - kPresent + kSector1x + kPresent);
            else
                EXPECT_EQ(raised - previous_raise, kSector2x);
            previous_raise = raised;
            request_data(true);
            const Bytes got = c.path == Path::Port ? port_sector() : dma_sector();
            request_data(false);
            Bytes want;
            if (!(c.mode & CD_MODE_WHOLE_SECTOR)) {
                want = user_data(lba);
            } else if (c.raw_image) {
                want = raw_tail(f.data_raw, lba);
            } else {
                const int a = lba + 150;
                want = {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75), 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
                const Bytes user = user_data(lba);
                want.insert(want.end(), user.begin(), user.end());
            }
            ASSERT_EQ(got.size(), want.size());
            ASSERT_TRUE(got == want) << "sector content differs";
            Reply r = take();
            EXPECT_EQ(r.bytes, (Bytes{0x22}));
        }
        ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    }
}

TEST(CdromRead, DmaOfAUserDataSectorMovesFiveHundredTwelveWordsThenZero)
{
    boot(images().data_cue.string());
    EXPECT_EQ(cdrom_dma_sector_word_count(), 512);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0xA0}).irq, CD_INT_ACKNOWLEDGE);
    EXPECT_EQ(cdrom_dma_sector_word_count(), 585);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(16);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    EXPECT_EQ(cdrom_dma_sector_word_count(), 512);
    // Without the want-data bit DMA sees nothing.
    EXPECT_EQ(cdrom_dma_ready(), 0);
    EXPECT_EQ(cdrom_dma_read(), 0u);
    request_data(true);
    const Bytes got = dma_sector();
    EXPECT_EQ(got.size(), 2048u);
    EXPECT_TRUE(got == user_data(16));
    // A second transfer finds the sector used up: it waits in flight and moves nothing.
    dma_begin();
    run(2000);
    EXPECT_TRUE(dma_in_flight());
    EXPECT_EQ(cdrom_dma_ready(), 0);
    EXPECT_EQ(cdrom_dma_read(), 0u);
    EXPECT_TRUE(dma_end().empty());
    // Clearing the want-data bit rewinds the sector; setting it again reads it anew.
    request_data(false);
    request_data(true);
    const Bytes again = port_sector();
    EXPECT_TRUE(again == user_data(16));
    EXPECT_EQ(rd(2), 0);  // exhausted: 0
}

// A double-speed ReadN from lba up to the raise of its first INT1, left set: the cycle of
// that raise.
void read_to_first_int1(int lba, u64* first)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(lba);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    *first = rec.raises.back().cycle;
}

TEST(CdromRead, AGuestThatLeavesDataReadySetLosesSectorsAndGetsTheNewest)
{
    u64 first = 0;
    read_to_first_int1(20, &first);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    CdromDebugState before;
    cdrom_debug_snapshot(&before);
    // INT1 stays set for two more sector periods: LBA 21 is held, LBA 22 replaces it.
    run_until(first - kPresent + 2 * kSector2x + 10);
    CdromDebugState held;
    cdrom_debug_snapshot(&held);
    EXPECT_EQ(held.int1_pended - before.int1_pended, 2u);
    EXPECT_EQ(held.int1_lost - before.int1_lost, 1u);
    EXPECT_EQ(held.pending_dataready, 1);
    EXPECT_EQ(rec.raises.size(), 4u);  // Setmode, Setloc, ReadN, first INT1
    Reply r = take();
    const u64 acked = now();
    EXPECT_EQ(r.irq, CD_INT_DATA_READY);
    // The held INT1 follows 500 cycles after the acknowledge, then its presentation delay.
    ASSERT_TRUE(wait_irq(100000));
    EXPECT_EQ(rec.raises.back().cycle, acked + kHeld + kPresent);
    request_data(true);
    EXPECT_TRUE(port_sector() == user_data(22));
    request_data(false);
    take();
    CdromDebugState after;
    cdrom_debug_snapshot(&after);
    EXPECT_EQ(after.pending_dataready, 0);
}

// A guest that writes the acknowledge again before the held INT1 is delivered (a handler
// acknowledging twice) neither moves the delivery nor gets it twice.
TEST(CdromRead, AnAcknowledgeWrittenTwiceWhileAnInt1IsHeldKeepsItsDelivery)
{
    u64 first = 0;
    read_to_first_int1(20, &first);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    run_until(first - kPresent + kSector2x + 10);  // LBA 21 arrives and is held
    CdromDebugState held;
    cdrom_debug_snapshot(&held);
    ASSERT_EQ(held.pending_dataready, 1);
    ASSERT_EQ(take().irq, CD_INT_DATA_READY);
    const u64 acked = now();
    const size_t raises = rec.raises.size();
    for (u64 later : {200u, 150u}) {
        run(later);
        wr(0, 1);
        wr(3, 0x1F);  // the flag is already clear
    }
    ASSERT_TRUE(wait_irq(100000));
    EXPECT_EQ(rec.raises.back().cycle, acked + kHeld + kPresent) << "scheduled by the first acknowledge only";
    EXPECT_EQ(rec.raises.size(), raises + 1);
    request_data(true);
    EXPECT_TRUE(port_sector() == user_data(21));
    request_data(false);
    Reply r = take();
    EXPECT_EQ(r.irq, CD_INT_DATA_READY);
    CdromDebugState after;
    cdrom_debug_snapshot(&after);
    EXPECT_EQ(after.pending_dataready, 0);
    // Nothing more until the next sector of the stream.
    run_until(acked + kSector2x - 1000);
    EXPECT_EQ(rec.raises.size(), raises + 1);
}

TEST(CdromRead, SectorsDuringDmaAreExposedWithoutAnInterrupt)
{
    u64 first = 0;
    read_to_first_int1(30, &first);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // A channel-3 transfer in flight while INT1 is still set: without the want-data bit it
    // waits for words.
    dma_begin();
    run_until(first - kPresent + kSector2x + 10);
    ASSERT_TRUE(dma_in_flight());
    CdromDebugState s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.pending_dataready, 0);
    EXPECT_EQ(rec.raises.size(), 4u);  // Setmode, Setloc, ReadN, LBA 30's INT1
    // LBA 31 replaced LBA 30 in the sector buffer; the waiting transfer takes it.
    request_data(true);
    EXPECT_TRUE(dma_end() == user_data(31));
}

TEST(CdromRead, ReadAfterSetlocToTheNextSectorContinuesTheStream)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(40);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);  // LBA 40
    const u64 lba40 = rec.raises.back().cycle;
    setloc_lba(41);
    ASSERT_EQ(command(CD_CMD_READN).bytes, (Bytes{0x22}));
    // No new start delay: LBA 41 arrives one period after LBA 40.
    ASSERT_TRUE(wait_irq(1000000));
    EXPECT_EQ(rec.raises.back().cycle - lba40, kSector2x);
    request_data(true);
    EXPECT_TRUE(port_sector() == user_data(41));
    request_data(false);
    take();
    // A Setloc anywhere else restarts with the start delay.
    setloc_lba(60);
    const u64 issued = now();
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    EXPECT_EQ(rec.raises.back().cycle, issued + kSector1x + kPresent);
    request_data(true);
    EXPECT_TRUE(port_sector() == user_data(60));
}

TEST(CdromRead, UnreadableSectorsArriveAsZeros)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(int(images().data_sectors) + 100);  // past the end of the image
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    EXPECT_EQ(flag(), CD_INT_DATA_READY);
    request_data(true);
    EXPECT_EQ(port_sector(), Bytes(2048, 0));
}

} // namespace
