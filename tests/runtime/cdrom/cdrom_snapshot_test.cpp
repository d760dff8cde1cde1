// The drive's snapshot section: a stored format that must survive a move to another
// machine, and outside input that must never be partly applied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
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

// SETLOC takes minute, second and frame in BCD, counted from 150 frames before LBA 0. For LBA 12,
// a is 162, which gives 00:02:12. The ASSERT leaves only this helper when it fails; the calling
// test carries on.
void setloc_lba(int lba)
{
    const int a = lba + 150;
    ASSERT_EQ(command(CD_CMD_SETLOC, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}).irq, CD_INT_ACKNOWLEDGE);
}

Bytes body()
{
    Bytes b(cdrom_snapshot_bytes());
    cdrom_snapshot_write(b.data());
    return b;
}

// Fields are packed without padding, so a 32-bit value can sit at an odd offset such as 17 or
// 4781; memcpy avoids an unaligned access. Nothing checks the range: offset + 4 must not pass the
// end of the body.
void put32(Bytes& b, size_t offset, u32 v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

u32 get32(const Bytes& b, size_t offset)
{
    u32 v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

// A drive in the middle of things: a read stream with INT1 set and raised, part of the
// sector taken by the port, a queued command, parameters in the FIFO.
void busy_drive()
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETFILTER, {0x01, 0x03}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(12);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    request_data(true);
    // These reads leave the slot position at 100 of 2048, so the body holds a sector that is only
    // partly taken.
    for (int i = 0; i < 100; ++i)
        rd(2);
    // Index 0 must be selected first, so that port 2 takes parameters and port 1 takes commands.
    // The three bytes before SETLOC are queued with it; 0x77 is written after the command and
    // therefore stays alone in the FIFO.
    wr(0, 0);
    wr(2, 0x00);
    wr(2, 0x02);
    wr(2, 0x20);
    wr(1, CD_CMD_SETLOC);  // queued behind INT1
    wr(2, 0x77);
    // Far less than the 225792 cycles of a double-speed sector, so no second sector arrives and
    // the field values other tests expect from this state hold.
    run(3000);
}

TEST(CdromSnapshot, BodyRestoresAtAnotherClockWithTheSameDistances)
{
    // The total is pinned as a literal because bodies already stored have this length and the
    // reader refuses any other.
    EXPECT_EQ(cdrom_snapshot_bytes(), 4931u);
    struct Scenario {
        const char* name;
        void (*setup)();
    };
    const Scenario scenarios[] = {
        {"read stream with queued command", busy_drive},
        {"second answer scheduled, INT3 not yet raised",
         [] {
             boot(images().data_cue.string());
             send(CD_CMD_GETID);
             run(1000);
         }},
        {"CD-DA playing",
         [] {
             boot(images().two_track_cue.string());
             ASSERT_EQ(command(CD_CMD_PLAY, {0x02}).irq, CD_INT_ACKNOWLEDGE);
             // The extra 777 cycles stop the drive inside a sector, so a partly elapsed period has
             // to be carried too.
             run(5 * kSector1x + 777);
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        s.setup();
        const Bytes a = body();
        // Moving the clock between write and read is what gives the comparison its force. An
        // absolute cycle number in the body, or a distance not rebased on the new clock, would
        // make the second body differ from the first.
        set_clock(now() + 987654321);
        ASSERT_EQ(cdrom_snapshot_read(a.data(), u32(a.size())), 1);
        const Bytes b = body();
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << "offset " << i;
    }
    // The distances are really there: GetID's answer 32868 cycles ahead, INT3 4000.
    boot(images().data_cue.string());
    send(CD_CMD_GETID);
    run(1000);
    // The command is 1000 cycles old here, so the stored values are what remains: INT3 is due 5000
    // cycles after the command and GetID's second answer 33868 after it.
    const Bytes g = body();
    EXPECT_EQ(get32(g, 17), 4000u);
    EXPECT_EQ(get32(g, 4896), 32868u);
    EXPECT_EQ(get32(g, 4781), 0u);  // the frame stamp is not carried
}

// A guest that plays on from a moment: it takes every data sector and records what it
// saw, relative to that moment.
struct Observed {
    // Cycles are stored relative to the start of play_on, so runs that began at different clocks
    // can be compared directly.
    std::vector<std::pair<u64, i32>> raises;
    std::vector<Bytes> sectors;
    std::vector<i16> audio;
    std::vector<int> pushes;
    bool operator==(const Observed&) const = default;
};

// Runs the guest for the given number of cycles from now. The recorder's current sizes are noted
// first, and only what is added after them goes into the result. The loop condition also keeps the
// unsigned remainder passed to wait_irq from wrapping below zero.
Observed play_on(u64 cycles)
{
    const u64 from = now();
    const size_t raise_base = rec.raises.size();
    const size_t audio_base = rec.audio.size();
    const size_t push_base = rec.audio_pushes.size();
    Observed o;
    while (now() < from + cycles) {
        if (!wait_irq(from + cycles - now()))
            break;
        // The sector is drained before the acknowledge, while its INT1 is still set. Other
        // interrupts are only acknowledged; their raises still show up in the recording.
        if (flag() == CD_INT_DATA_READY) {
            request_data(true);
            o.sectors.push_back(port_sector());
            request_data(false);
        }
        take();
    }
    for (size_t i = raise_base; i < rec.raises.size(); ++i)
        o.raises.push_back({rec.raises[i].cycle - from, rec.raises[i].detail});
    o.audio.assign(rec.audio.begin() + long(audio_base), rec.audio.end());
    o.pushes.assign(rec.audio_pushes.begin() + long(push_base), rec.audio_pushes.end());
    return o;
}

TEST(CdromSnapshot, ARestoredStreamContinuesAsTheUninterruptedOne)
{
    const auto& f = images();
    boot(f.xa_cue.string());
    ASSERT_EQ(command(CD_CMD_SETFILTER, {0x01, 0x02}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0xC8}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(f.xa_first_lba);
    ASSERT_EQ(command(CD_CMD_READS).irq, CD_INT_ACKNOWLEDGE);
    // Two data sectors in: the 18900 Hz stereo stream has history to carry.
    for (int taken = 0; taken < 2;) {
        ASSERT_TRUE(wait_irq(5000000));
        if (flag() == CD_INT_DATA_READY)
            ++taken;
        take();
    }
    // Stops partway through a sector period, so the restored stream has to resume from a partial
    // countdown.
    run(30000);
    ASSERT_EQ(cdrom_xa_stream_active(), 1);
    // The body must be taken before the reference run, because play_on moves the drive forward.
    const Bytes saved = body();
    const u64 span = 20ull * kSector2x;
    const Observed uninterrupted = play_on(span);
    // Two empty recordings would compare equal, so the reference run must first prove that it
    // delivered sectors and audio.
    ASSERT_GE(uninterrupted.sectors.size(), 3u);
    ASSERT_GE(uninterrupted.pushes.size(), 3u);

    boot(f.xa_cue.string(), 555555555);  // another machine, another clock
    ASSERT_EQ(cdrom_snapshot_read(saved.data(), u32(saved.size())), 1);
    const Observed restored = play_on(span);
    EXPECT_EQ(restored.raises, uninterrupted.raises);
    EXPECT_EQ(restored.sectors, uninterrupted.sectors);
    EXPECT_EQ(restored.pushes, uninterrupted.pushes);
    EXPECT_TRUE(restored.audio == uninterrupted.audio);
}

TEST(CdromSnapshot, AHeldDataReadyArrivesOnlyAfterTheNextAcknowledge)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(30);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    run(kSector2x);  // LBA 31 held behind the unacknowledged INT1
    // With INT1 still set, the sector that finished during this period could not be announced and
    // is marked as pending instead.
    CdromDebugState s;
    ASSERT_EQ(cdrom_debug_snapshot(&s)->pending_dataready, 1);
    const Bytes saved = body();

    boot(images().data_cue.string(), 3000000000ull);
    ASSERT_EQ(cdrom_snapshot_read(saved.data(), u32(saved.size())), 1);
    // The drive's body does not carry the interrupt controller's status bit. Without setting it
    // here, the restored INT1 flag would stand without its line.
    g_psx_bus.i_stat |= 1u << kCdLine;  // as the interrupt controller's section restores it
    const u64 raises = rec.raises.size();
    run(100000);  // less than what is left of the sector period
    EXPECT_EQ(rec.raises.size(), raises);
    EXPECT_EQ(flag(), CD_INT_DATA_READY);
    take();
    const u64 acked = now();
    ASSERT_TRUE(wait_irq(100000));
    // The held interrupt is timed from the acknowledge, not from when its sector was read: kHeld
    // first, then the usual kPresent.
    EXPECT_EQ(rec.raises.back().cycle, acked + kHeld + kPresent);
    request_data(true);
    const Bytes got = port_sector();
    const auto& iso = images().iso_bytes;
    // The data must be that of LBA 31, bytes 63488 to 65535 of the image, which shows that the
    // held sector itself came through the restore.
    EXPECT_TRUE(got == Bytes(iso.begin() + 31 * 2048, iso.begin() + 32 * 2048));
}

TEST(CdromSnapshot, ABodyTakenWithTheLidOpenReopensItForTwoSeconds)
{
    boot(images().data_cue.string());
    debug_force_cd_reinsert();
    ASSERT_EQ(await(100000).bytes, (Bytes{0x11, 0x08}));
    const Bytes saved = body();
    boot(images().data_cue.string(), 77777777);
    ASSERT_EQ(cdrom_has_disc(), 1);
    ASSERT_EQ(cdrom_snapshot_read(saved.data(), u32(saved.size())), 1);
    EXPECT_EQ(cdrom_has_disc(), 0);
    // The two runs bracket the closing of the lid: still open 20000 cycles before kLidOpen has
    // passed since the restore, closed 20000 cycles after.
    run(kLidOpen - 20000);
    EXPECT_EQ(cdrom_has_disc(), 0);
    run(40000);
    EXPECT_EQ(cdrom_has_disc(), 1);
    // Status bit 0x10 reports that the lid was open and stays set after it closes. The first
    // GETSTAT returns it together with the motor bit 0x02 and clears it, so the second returns
    // 0x02 alone.
    EXPECT_EQ(command(CD_CMD_GETSTAT).bytes, (Bytes{0x12}));
    EXPECT_EQ(command(CD_CMD_GETSTAT).bytes, (Bytes{0x02}));
}

TEST(CdromSnapshot, MalformedBodiesAreRefusedAndChangeNothing)
{
    busy_drive();
    const Bytes good = body();
    struct Bad {
        const char* field;
        size_t offset;
        int width;  // 1 or 4
        u32 value;
    };
    // Each entry spoils one field of an otherwise good body. Many values sit just past a limit: 17
    // for a 16-byte FIFO, 2341 for the 2340-byte sector buffer, -151 where time 00:00:00 is LBA
    // -150, and 0 and 4097 around the instant budget's 1 to 4096.
    const Bad bad[] = {
        {"index_reg", 0, 1, 4},
        {"irq_enable", 3, 1, 0x20},
        {"irq_flag", 4, 1, 0x20},
        {"latched flag", 5, 4, 2},
        {"param_count 17", 37, 4, 17},
        {"param_count -1", 37, 4, 0xFFFFFFFF},
        {"response_read", 57, 4, 17},
        {"response_count", 61, 4, 0x80000000},
        {"last_sector_lba", 4757, 4, u32(-151)},
        {"last_sector_size", 4761, 4, 2341},
        {"have_raw", 4786, 1, 2},
        {"setloc_lba", 4795, 4, 1u << 25},
        {"setloc_seek_far", 4799, 4, 2},
        {"reading", 4803, 4, 3},
        {"read_min", 4807, 4, 0x10000},
        {"read_sec", 4811, 4, 256},
        {"read_sect", 4815, 4, 0xFFFFFFFF},
        {"cd_muted", 4827, 1, 2},
        {"cdda_playing", 4828, 4, 2},
        {"cdda_track", 4832, 4, 100},
        {"cdda_lba", 4836, 4, 0x2000000},
        {"cdda_data_end_pending", 4844, 4, 5},
        {"left history", 4856, 4, 40000},
        {"right history older", 4868, 4, u32(-40000)},
        {"xa_stream_active", 4875, 4, 2},
        {"divisor", 4879, 4, u32(-1)},
        {"game divisor", 4883, 4, u32(-4)},
        {"instant budget 0", 4887, 4, 0},
        {"instant budget 4097", 4887, 4, 4097},
        {"pending active", 4892, 4, 2},
        {"pending phase", 4900, 4, 7},
        {"queued count", 4921, 4, 17},
        {"queued valid", 4925, 4, 9},
        {"pending_dataready", 4929, 1, 2},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.field);
        Bytes body_bytes = good;
        if (b.width == 1)
            body_bytes[b.offset] = u8(b.value);
        else
            put32(body_bytes, b.offset, b.value);
        EXPECT_EQ(cdrom_snapshot_read(body_bytes.data(), u32(body_bytes.size())), 0);
        // Comparing the whole state catches a reader that stores early fields before it rejects a
        // later one. It also keeps each entry independent of the ones before it.
        EXPECT_TRUE(body() == good);
    }
    for (u32 size : {0u, 4930u, 4932u}) {
        Bytes sized = good;
        // An empty vector may return a null data pointer. Keeping at least one byte tests size 0
        // with a valid pointer, apart from the null case below.
        sized.resize(std::max<u32>(size, 1));
        EXPECT_EQ(cdrom_snapshot_read(sized.data(), size), 0);
        EXPECT_TRUE(body() == good);
    }
    EXPECT_EQ(cdrom_snapshot_read(nullptr, 4931), 0);
    cdrom_snapshot_write(nullptr);  // nothing to write into: nothing happens
    EXPECT_TRUE(body() == good);
}

TEST(CdromSnapshot, InconsistentSlotCountsAreRepaired)
{
    busy_drive();
    struct Case {
        i32 pos;
        i32 size;
        i32 want_pos;
        i32 want_size;
    };
    // These bodies are accepted, unlike the malformed ones. A size outside the buffer (3000 or -1)
    // empties the slot, so both values become 0. With a usable size, a position past the end (2100
    // of 2048) or below zero only goes back to 0.
    const Case cases[] = {{100, 3000, 0, 0}, {2100, 2048, 0, 2048}, {-5, 2048, 0, 2048}, {7, -1, 0, 0}};
    for (const Case& c : cases) {
        Bytes b = body();
        put32(b, 2405, u32(c.pos));
        put32(b, 2413, u32(c.size));
        ASSERT_EQ(cdrom_snapshot_read(b.data(), u32(b.size())), 1);
        CdromDebugState s;
        cdrom_debug_snapshot(&s);
        EXPECT_EQ(s.sector_pos, c.want_pos) << c.pos << "/" << c.size;
        EXPECT_EQ(s.sector_size, c.want_size) << c.pos << "/" << c.size;
    }
}

} // namespace

namespace {

// A round trip still passes when writer and reader move a field together, so the literal offsets
// here are what ties the layout to bodies already stored.
TEST(CdromSnapshot, FieldsSitWhereTheStoredFormatPutsThem)
{
    busy_drive();
    const Bytes b = body();
    struct Field {
        const char* name;
        size_t offset;
        int width;
        u32 value;
    };
    // The values follow from busy_drive. The seek position stays at 00:02:12 while the read
    // position is already at frame 13. The queued bytes 00 02 20 read as 0x00200200 because the
    // lowest byte comes first.
    const Field fields[] = {
        {"index_reg", 0, 1, 0},
        {"stat_reg", 1, 1, 0x22},
        {"request_reg", 2, 1, 0x80},
        {"irq_enable", 3, 1, 0x1F},
        {"irq_flag", 4, 1, 1},
        {"latched", 5, 4, 1},
        {"first parameter", 21, 1, 0x77},
        {"param_count", 37, 4, 1},
        {"response byte", 41, 1, 0x22},
        {"response_read", 57, 4, 0},
        {"response_count", 61, 4, 1},
        {"slot pos", 2405, 4, 100},
        {"slot unread", 2409, 4, 1},
        {"slot size", 2413, 4, 2048},
        {"last_sector_lba", 4757, 4, 12},
        {"last_sector_size", 4761, 4, 2048},
        {"last_sector_mode", 4785, 1, 0x80},
        {"have_raw", 4786, 1, 1},
        {"raw mode", 4787, 1, 2},
        {"submode", 4790, 1, 0x08},
        {"seek_min", 4792, 1, 0},
        {"seek_sec", 4793, 1, 2},
        {"seek_sect", 4794, 1, 12},
        {"setloc_lba", 4795, 4, 12},
        {"reading", 4803, 4, 1},
        {"read_sec", 4811, 4, 2},
        {"read_sect", 4815, 4, 13},
        {"mode_reg", 4819, 1, 0x80},
        {"read_cmd", 4820, 1, CD_CMD_READN},
        {"filter_file", 4825, 1, 1},
        {"filter_channel", 4826, 1, 3},
        {"xa_stream_file", 4872, 1, 0xFF},
        {"divisor", 4879, 4, 1},
        {"game divisor", 4883, 4, 1},
        {"instant budget", 4887, 4, 32},
        {"queued cmd", 4904, 1, CD_CMD_SETLOC},
        {"queued params", 4905, 4, 0x00200200},
        {"queued count", 4921, 4, 3},
        {"queued valid", 4925, 4, 1},
        {"pending_dataready", 4929, 1, 0},
    };
    for (const Field& f : fields) {
        const u32 got = f.width == 1 ? b[f.offset] : get32(b, f.offset);
        EXPECT_EQ(got, f.value) << f.name << " at offset " << f.offset;
    }
    const auto& iso = images().iso_bytes;
    // The slot's buffer at 65 and the last-sector buffer at 2417 both hold LBA 12, bytes 24576 to
    // 26623 of the image.
    EXPECT_TRUE(Bytes(b.begin() + 65, b.begin() + 65 + 2048) == Bytes(iso.begin() + 12 * 2048, iso.begin() + 13 * 2048));
    EXPECT_TRUE(Bytes(b.begin() + 2417, b.begin() + 2417 + 2048) == Bytes(iso.begin() + 12 * 2048, iso.begin() + 13 * 2048));
}

} // namespace
