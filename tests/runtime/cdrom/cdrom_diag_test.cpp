// The drive's own records: trace ring, histories, last sector, bursts, timing records and
// their statistics, the state record and the netplay command log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/machine_hooks.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "tests/runtime/cdrom/cdrom_fixture.h"
#include "tests/runtime/cdrom/cdrom_rig.h"
#include "runtime/cdrom/cdrom_hooks.h"

using namespace cdrig;

namespace {

using Bytes = std::vector<u8>;

const cdrom_test::CdromImages& images()
{
    return cdrom_test::cdrom_images();
}

// Adds the 150 sectors (two seconds) that lie before LBA 0, then splits by 4500 and 75: LBA 17
// becomes 167 and is sent as 00:02:17 in BCD. The ASSERT ends only this helper on failure, so the
// calling test runs on with the old position.
void setloc_lba(int lba)
{
    const int a = lba + 150;
    ASSERT_EQ(command(CD_CMD_SETLOC, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}).irq, CD_INT_ACKNOWLEDGE);
}

std::string stats()
{
    // The return value is the text's length and the string is cut by it, so nothing here depends
    // on a terminating zero.
    char buffer[2048];
    const int n = cdrom_timing_stats_json(buffer, sizeof buffer);
    return std::string(buffer, size_t(n));
}

TEST(CdromDiag, TraceRingKeepsTheNewest65536Entries)
{
    // The boot leaves one entry, the reset with sequence number 0, and the loop adds 65536 more. A
    // slot is the sequence number modulo 65536, so number 65536 overwrites the reset in slot 0
    // while slot 1 still holds number 1.
    boot(images().data_cue.string());
    const CdromTraceEntry* trace = nullptr;
    ASSERT_EQ(cdrom_debug_get_trace(&trace), 1u);  // the reset
    for (int i = 0; i < 65536; ++i)
        cdrom_read(0x1F801800);
    EXPECT_EQ(cdrom_debug_get_trace(&trace), 65537u);
    EXPECT_EQ(trace[0].seq, 65536u);
    EXPECT_EQ(trace[0].kind, 'R');
    EXPECT_EQ(trace[1].seq, 1u);
    cdrom_debug_clear_trace();
    EXPECT_EQ(cdrom_debug_get_trace(nullptr), 0u);
    // The pointer from before the clear still serves: clearing wipes the ring's entries in place
    // as well as setting the total to 0.
    EXPECT_EQ(trace[0].seq, 0u);
}

// The event trace is its reader's: with it off the drive answers, delivers and raises
// exactly as with it on, keeps its other records, and writes no trace entry.
TEST(CdromDiag, EventTraceOnlyWhileItsReaderIsOn)
{
    struct Outcome {
        std::vector<Reply> replies;
        std::vector<Bytes> sectors;
        std::vector<u64> raises;
        u64 end_cycle, commands, sector_records, trace_total;
    };
    // Plays one fixed script from a fresh boot, so two runs can differ only by the tracing switch.
    // The switch is set after the boot and the trace cleared after that, because the boot's reset
    // has already written an entry that would spoil the count of 0 expected with tracing off.
    auto run_drive = [](bool tracing) {
        boot(images().data_cue.string());
        cdrom_debug_set_tracing(tracing);
        cdrom_debug_clear_trace();
        Outcome o;
        o.replies.push_back(command(CD_CMD_SETMODE, {0x80}));
        const int a = 5 + 150;
        o.replies.push_back(command(CD_CMD_SETLOC, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}));
        o.replies.push_back(command(CD_CMD_READN));
        for (int i = 0; i < 3; ++i) {
            o.replies.push_back(await(1000000));
            request_data(true);
            o.sectors.push_back(port_sector());
            request_data(false);
        }
        o.replies.push_back(command(CD_CMD_PAUSE));
        o.replies.push_back(await(40000000));
        for (const Raise& r : rec.raises)
            o.raises.push_back(r.cycle);
        o.end_cycle = now();
        o.commands = cdrom_debug_get_command_history(nullptr);
        o.sector_records = cdrom_debug_get_sector_history(nullptr);
        o.trace_total = cdrom_debug_get_trace(nullptr);
        return o;
    };
    const Outcome on = run_drive(true);
    const Outcome off = run_drive(false);
    // The switch outlives a boot, and other tests read the trace without turning it on, so it goes
    // back on before the checks, where a failing ASSERT would end the test early.
    cdrom_debug_set_tracing(true);
    EXPECT_GT(on.trace_total, 40u) << "every port access and event of the run";
    EXPECT_EQ(off.trace_total, 0u);
    ASSERT_EQ(off.replies.size(), on.replies.size());
    for (size_t i = 0; i < on.replies.size(); ++i) {
        EXPECT_EQ(off.replies[i].irq, on.replies[i].irq) << "reply " << i;
        EXPECT_EQ(off.replies[i].bytes, on.replies[i].bytes) << "reply " << i;
        EXPECT_EQ(off.replies[i].raised_at, on.replies[i].raised_at) << "reply " << i;
    }
    // Replies 0 to 2 answer SETMODE, SETLOC and READN, so number 3 is the first sector's
    // interrupt. This and the size check below make sure that data really flowed, as two equally
    // empty runs would also compare equal.
    EXPECT_EQ(on.replies[3].irq, CD_INT_DATA_READY);
    EXPECT_EQ(on.sectors[0].size(), 2048u);
    EXPECT_EQ(off.sectors, on.sectors);
    EXPECT_EQ(off.raises, on.raises);
    EXPECT_EQ(off.end_cycle, on.end_cycle);
    EXPECT_EQ(off.commands, on.commands) << "the command history is always taken";
    EXPECT_EQ(off.sector_records, on.sector_records);
    EXPECT_GT(off.sector_records, 0u);
}

TEST(CdromDiag, TimingRecordsAndTheirStatistics)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(0);
    // The reset comes after the setup commands, so the statistics cover only the read. Record
    // numbers need not restart at 0 with it, which is why the total is taken as the number of the
    // first record to come.
    cdrom_timing_reset();
    const u64 first = cdrom_timing_total();
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    // Most of the texts sought below end in a comma, so that a count of 5 cannot match 50. The
    // data span is four gaps of 225792 cycles between five sectors, 903168 in all, and the read
    // start of 451584 is two such gaps.
    const std::string s = stats();
    // At console timing every sector comes exactly when due and is raised 5000 cycles later.
    for (const char* member :
         {"\"stream_starts\":1,", "\"records\":5,", "\"dropped\":0,", "\"data_sectors\":5,", "\"schedule_exact\":5,",
          "\"schedule_early\":0,", "\"schedule_late\":0,", "\"late_bins\":[5,0,0,0,0]", "\"irq_armed\":5,",
          "\"arm_delay_max\":0,", "\"intc_exposed\":5,", "\"exposure_delay_avg\":5000,",
          "\"exposure_over_1x_sector\":0,", "\"pended\":0,", "\"read_start_count\":1,",
          "\"read_start_cycles\":451584,", "\"pause_count\":1,", "\"data_span_cycles\":903168,"})
        EXPECT_NE(s.find(member), std::string::npos) << member << " in " << s;
    // The writer gives bare members without the enclosing braces, so the text starts with the
    // quote of the first name.
    EXPECT_EQ(s.front(), '"');
    EXPECT_NE(s.back(), '}');
    CdromTimingRecord r;
    ASSERT_EQ(cdrom_timing_record(first, &r), 1);
    EXPECT_EQ(r.lba, 0);
    EXPECT_EQ(r.flags, kCdTimingDataDelivered | kCdTimingInt1Set | kCdTimingInt1Raised);
    EXPECT_EQ(r.raised_cycle - r.set_cycle, kPresent);
    // Five sectors made the records first to first + 4, so first + 5 is one past the newest and is
    // refused.
    EXPECT_EQ(cdrom_timing_record(first + 5, &r), 0);
    char tiny[8];
    // A null buffer or a size of zero yields 0. A buffer that is too small yields a value below
    // its size, so the result can never be used as a length that runs past the buffer.
    EXPECT_EQ(cdrom_timing_stats_json(nullptr, 100), 0);
    EXPECT_EQ(cdrom_timing_stats_json(tiny, 0), 0);
    EXPECT_LT(cdrom_timing_stats_json(tiny, sizeof tiny), int(sizeof tiny));
}

TEST(CdromDiag, TimingRecordsOlderThan4096AreGone)
{
    boot(images().data_cue.string());
    // These three calls raise the delivery rate so that thousands of sectors pass quickly. They
    // change settings that a boot does not put back, so the end of the test restores speed 1 and
    // rate 32, the values the burst test expects to find.
    cdrom_set_instant_rate(4096);
    cdrom_set_game_speed(0);
    cdrom_notify_game_started();
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(0);
    cdrom_timing_reset();
    const u64 first = cdrom_timing_total();
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    for (int i = 0; i < 4100; ++i)
        ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    const u64 total = cdrom_timing_total();
    // More than 4100 is allowed, since further sectors may arrive before PAUSE takes effect. The
    // later checks therefore count back from the total: with exactly 4100 records, the first four
    // are gone and "dropped" is 4.
    ASSERT_GE(total - first, 4100u);
    CdromTimingRecord r;
    EXPECT_EQ(cdrom_timing_record(first, &r), 0);
    // Both sides of the edge: total - 4096 is the oldest record still held, and the one before it
    // has been overwritten. The sequence check shows that the slot holds the record asked for and
    // not a newer one.
    EXPECT_EQ(cdrom_timing_record(total - 4097, &r), 0);
    EXPECT_EQ(cdrom_timing_record(total - 4096, &r), 1);
    EXPECT_EQ(r.seq, total - 4096);
    const std::string s = stats();
    EXPECT_NE(s.find("\"records\":" + std::to_string(total - first) + ","), std::string::npos) << s;
    EXPECT_NE(s.find("\"dropped\":" + std::to_string(total - first - 4096) + ","), std::string::npos) << s;
    cdrom_set_game_speed(1);
    cdrom_set_instant_rate(32);
}

TEST(CdromDiag, BurstsSplitAfterThirtyFramesWithoutData)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(0);
    // The total counts on across tests, so only its growth is compared.
    const u32 before = cdrom_get_burst_total();
    s_frame_count = 500;
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    // The gap is measured from the burst's latest sector, not from its first: 530 - 500 is 30 and
    // stays in the burst, while 561 - 530 is 31 and opens another.
    s_frame_count = 530;  // 30 frames later: the same burst
    ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    s_frame_count = 561;  // 31 frames later: a new one
    ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    // The frame counter is a global that this test drives by hand, so it is put back to 0 once the
    // read has stopped.
    s_frame_count = 0;
    EXPECT_EQ(cdrom_get_burst_total(), before + 2);
    CdromBurst b[3];
    // Bursts come newest first, so b[0] is the one opened at frame 561. The result is the number
    // written and never exceeds the capacity passed in, as the calls with 0 and 1 below show.
    ASSERT_EQ(cdrom_get_bursts(b, 2), 2);
    EXPECT_EQ(b[0].first_frame, 561u);
    EXPECT_EQ(b[0].sectors, 1u);
    EXPECT_EQ(b[1].first_frame, 500u);
    EXPECT_EQ(b[1].last_frame, 530u);
    EXPECT_EQ(b[1].sectors, 2u);
    EXPECT_EQ(b[1].divisor, 1);
    EXPECT_EQ(b[1].rate, 32);
    EXPECT_EQ(cdrom_get_bursts(b, 0), 0);
    EXPECT_EQ(cdrom_get_bursts(b, 1), 1);
}

TEST(CdromDiag, LastSectorCopyAndSectorHistory)
{
    const auto& f = images();
    boot(f.data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(17);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    // Waits for the interrupt without reading the data port, so the sector is still whole in its
    // slot: available, with its position at 0.
    ASSERT_TRUE(wait_irq(1000000));
    u8 out[200];
    CdromLastSectorInfo info;
    // The copy is cut at the sector's end: from offset 2000 only 48 of the 100 bytes asked for
    // remain. An offset of 2048, a negative one or a null target copies nothing.
    EXPECT_EQ(cdrom_debug_copy_last_sector(2000, 100, out, &info), 48);
    EXPECT_TRUE(Bytes(out, out + 48) == Bytes(f.iso_bytes.begin() + 17 * 2048 + 2000, f.iso_bytes.begin() + 18 * 2048));
    EXPECT_EQ(info.lba, 17);
    EXPECT_EQ(info.size, 2048);
    EXPECT_EQ(info.slot_available, 1);
    EXPECT_EQ(info.slot_pos, 0);
    EXPECT_EQ(info.slot_size, 2048);
    EXPECT_EQ(info.mode, 0x80);
    // The disc is a MODE2/2352 track, so the full raw sector is at hand besides the 2048 bytes of
    // user data.
    EXPECT_EQ(info.have_raw, 1);
    EXPECT_EQ(cdrom_debug_copy_last_sector(2048, 10, out, nullptr), 0);
    EXPECT_EQ(cdrom_debug_copy_last_sector(-1, 10, out, nullptr), 0);
    EXPECT_EQ(cdrom_debug_copy_last_sector(0, 10, nullptr, nullptr), 0);
    const CdromSectorHistoryEntry* h = nullptr;
    const u64 n = cdrom_debug_get_sector_history(&h);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(h[0].lba, 17);
    EXPECT_EQ(h[0].bytes, 2048u);
    EXPECT_EQ(h[0].delivered, 1);
    EXPECT_EQ(h[0].raw_mode, 2);
    EXPECT_EQ(h[0].xa_submode, 0x08);
    // An entry keeps only the first 128 bytes of the sector, though its byte count gives the full
    // 2048.
    EXPECT_EQ(h[0].kept, 128);
    EXPECT_TRUE(Bytes(h[0].head, h[0].head + 128) ==
                Bytes(f.iso_bytes.begin() + 17 * 2048, f.iso_bytes.begin() + 17 * 2048 + 128));
    cdrom_debug_clear_sector_history();
    EXPECT_EQ(cdrom_debug_get_sector_history(nullptr), 0u);
    // The delivered LBA is kept apart from the history, so clearing the history does not lose it.
    EXPECT_EQ(cdrom_get_delivered_lba(), 17);
}

TEST(CdromDiag, XaSectorsShowInTheSectorHistoryAsAudio)
{
    const auto& f = images();
    boot(f.xa_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0xC0}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(f.xa_first_lba);
    ASSERT_EQ(command(CD_CMD_READS).irq, CD_INT_ACKNOWLEDGE);
    // Long enough for the first sector and too short for a second, so the history holds exactly
    // one entry. An XA audio sector raises no data interrupt to wait for, hence the fixed run of
    // cycles.
    run(kSector1x + 100);
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    const CdromSectorHistoryEntry* h = nullptr;
    ASSERT_EQ(cdrom_debug_get_sector_history(&h), 1u);
    EXPECT_EQ(h[0].xa_audio, 1);
    EXPECT_EQ(h[0].delivered, 0);
    // The sector went to the audio decoder and not to the data port, so it counts as skipped and
    // not as delivered. File, submode and coding are those the fixture wrote into the subheader of
    // channel 0.
    EXPECT_EQ(h[0].skipped, 1);
    EXPECT_EQ(h[0].xa_file, 1);
    EXPECT_EQ(h[0].xa_submode, 0x64);
    EXPECT_EQ(h[0].xa_coding, 0x01);
    const CdromTraceEntry* trace = nullptr;
    // The total can bound the loop only because this short run makes fewer than 65536 entries;
    // beyond that the ring has wrapped and the total exceeds its size.
    const u64 n = cdrom_debug_get_trace(&trace);
    bool decoded = false;
    for (u64 i = 0; i < n; ++i)
        decoded |= trace[i].kind == 'A' && trace[i].val == (1u << 24 | 0u << 16 | 0x01u << 8 | ((2352u >> 5) & 0xFF));
    // The decode entry packs file 1, channel 0, coding 01 and the raw size in units of 32 bytes:
    // 2352 >> 5 is 73, or 0x49, which makes 0x01000149.
    EXPECT_TRUE(decoded);
}

TEST(CdromDiag, StateRecordAndCounters)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(3);
    const u64 fires = cdrom_get_dataready_fires();
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    EXPECT_EQ(cdrom_get_dataready_fires(), fires + 1);
    CdromDebugState s;
    cdrom_debug_snapshot(&s);
    EXPECT_EQ(s.stat_reg, 0x22);
    EXPECT_EQ(s.mode_reg, 0x80);
    EXPECT_EQ(s.irq_flag, 1);
    EXPECT_EQ(s.disc_present, 1);
    EXPECT_EQ(s.reading, 1);
    EXPECT_EQ(s.read_cmd, CD_CMD_READN);
    // LBA 3 was sent as 00:02:03. The seek target keeps that position while the read position has
    // already moved on to sector 4.
    EXPECT_EQ(s.seek_sec, 2);
    EXPECT_EQ(s.seek_sect, 3);
    EXPECT_EQ(s.read_sect, 4);  // the next sector to read
    EXPECT_EQ(s.sector_size, 2048);
    EXPECT_EQ(s.sector_available, 1);
    EXPECT_EQ(s.response_count, 1);
    EXPECT_EQ(s.last_sector_lba, 3);
    EXPECT_EQ(s.disc_speed_divisor, 1);
    // Bit 2 of the interrupt status is the CD-ROM's, so the pending INT1 has also reached the
    // interrupt controller.
    EXPECT_EQ(s.i_stat & 4u, 4u);
    EXPECT_EQ(s.read_hold_cycles, 0u);
    const CdromTraceEntry* trace = nullptr;
    // Equal totals show that taking the snapshot writes no trace entry of its own.
    EXPECT_EQ(s.trace_seq, cdrom_debug_get_trace(&trace));
    // The data port read past the sector while a newer one waits counts a starvation.
    request_data(true);
    port_sector();
    take();
    run(kSector2x);  // the next sector comes, unacknowledged INT1 is fine
    CdromDebugState t;
    cdrom_debug_snapshot(&t);
    EXPECT_EQ(t.ring_starved, s.ring_starved);
}

TEST(CdromDiag, NetplayCommandLogWhenItsSwitchIsOn)
{
    boot(images().data_cue.string());
    // One vertical blank after boot and 1234 cycles more: the interrupt controller's
    // distance from it is what the line shows.
    run(kVblank + 1234);
    // Taken before the command and expected unchanged as cyc in the log, so no machine time may
    // pass between here and the command being issued.
    const u64 issued = now();
    rec.bisect_active = 1;
    testing::internal::CaptureStderr();
    command(CD_CMD_SETLOC, {0x00, 0x02, 0x05});
    command(CD_CMD_GETTN);
    const std::string log = testing::internal::GetCapturedStderr();
    rec.bisect_active = 0;
    // The line already carries the response and interrupt flag 3, so it is written once the
    // command has been answered. Its lba is derived from the seek position: 00:02:05 is 2 * 75 + 5
    // - 150 = 5.
    EXPECT_NE(log.find("durezavor: rb cd-cmd ISSUE sim=7 cyc=" + std::to_string(issued) +
                       " csv=1234 cmd=02 n=3 params=00,02,05 stat=02 rn=1 resp=02 irq_f=03 mode=00 reading=0 "
                       "pend=0/0 pend_cmd=00 seek=00:02:05 lba=5 rMSF=00:00:00 tracks=0 td_lba=-1 resim=0\n"),
              std::string::npos)
        << log;
    // GETTN takes no parameters, shown as a dash, and answers with three bytes: the status, then
    // the first and last track, both 01 on this disc.
    EXPECT_NE(log.find("cmd=13 n=0 params=- stat=02 rn=3 resp=02,01,01"), std::string::npos) << log;
    EXPECT_NE(log.find("tracks=1 td_lba=-1"), std::string::npos) << log;
}

TEST(CdromDiag, CommandHistoryRecordsTheDriveAroundEachCommand)
{
    boot(images().data_cue.string());
    command(CD_CMD_SETMODE, {0x80});
    const CdromCommandHistoryEntry* h = nullptr;
    ASSERT_EQ(cdrom_debug_get_command_history(&h), 1u);
    EXPECT_EQ(h[0].kind, 'C');
    EXPECT_EQ(h[0].cmd, CD_CMD_SETMODE);
    EXPECT_EQ(h[0].param_count, 1);
    EXPECT_EQ(h[0].params[0], 0x80);
    // Parameter places the command did not use read as zero and hold no leftovers.
    EXPECT_EQ(h[0].params[1], 0);
    // The entry shows the drive after the command took effect: the new mode is in place and the
    // acknowledge, interrupt 3, is pending.
    EXPECT_EQ(h[0].mode, 0x80);
    EXPECT_EQ(h[0].irq_flag, 3);
    EXPECT_GT(h[0].cycle, kBootCycle - 1);
    cdrom_debug_clear_command_history();
    EXPECT_EQ(cdrom_debug_get_command_history(nullptr), 0u);
}

// The controller's own hooks while no owner filled them: the event ring answers translated
// code (1), the command log is off.
TEST(CdromHooks, UnfilledHooksAnswerNone)
{
    // The table for "none" holds callable functions, so the hooks are called here with no null
    // check.
    const CdromHooks none = cdrom_hooks_none();
    EXPECT_EQ(none.event_ring_record(5, 1), 1) << "the mode recorded: translated code";
    EXPECT_EQ(none.command_log_enabled(), 0);
    EXPECT_EQ(none.command_log_tick(), 0u);
}

} // namespace
