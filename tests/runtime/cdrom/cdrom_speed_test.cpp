// Faster-than-console reading: the disc speed divisor, instant mode, warm routes and the
// post-load boost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/machine/machine_hooks.h"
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

// Adds the 150-frame lead before splitting into BCD minute, second and frame: LBA 3000 becomes
// 3150, or 00:42:00.
void setloc_lba(int lba)
{
    const int a = lba + 150;
    ASSERT_EQ(command(CD_CMD_SETLOC, {bcd(a / 4500), bcd(a / 75 % 60), bcd(a % 75)}).irq, CD_INT_ACKNOWLEDGE);
}

// Boots the data disc with the game's speed in force and the instant budget given.
void boot_at_speed(int divisor, int budget = 32, const std::string& image = images().data_cue.string())
{
    // The order matters. A boot leaves the drive at divisor 1, and cdrom_set_game_speed only
    // stores the game's divisor; it takes effect with cdrom_notify_game_started, which returns the
    // value now in force.
    boot(image);
    cdrom_set_instant_rate(budget);
    cdrom_set_game_speed(divisor);
    EXPECT_EQ(cdrom_notify_game_started(), divisor);
}

i32 read_delay_now()
{
    CdromDebugState s;
    return cdrom_debug_snapshot(&s)->read_delay;
}

TEST(CdromSpeed, DataReadsScaleWithTheDivisorAndWaitForTheGuest)
{
    struct Case {
        const char* name;
        int divisor;
        int budget;
        u8 mode;
        i32 start;
        i32 period;
    };
    // The start delay at console speed is two sector periods, and a divisor divides both numbers:
    // 451584 / 4 = 112896 and 225792 / 4 = 56448. Instant mode uses 564480 / budget for both, so
    // 32 gives 17640, while 4096 would give 137 and is raised to the floor of 500.
    const Case cases[] = {
        {"console, double speed", 1, 32, 0x80, 451584, 225792},
        {"console, single speed", 1, 32, 0x00, 903168, 451584},
        {"4x, double speed", 4, 32, 0x80, 112896, 56448},
        {"2x, single speed", 2, 32, 0x00, 451584, 225792},
        {"instant, budget 32", 0, 32, 0x80, 17640, 17640},
        {"instant, budget 4096 floors at 500", 0, 4096, 0x80, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot_at_speed(c.divisor, c.budget);
        ASSERT_EQ(command(CD_CMD_SETMODE, {c.mode}).irq, CD_INT_ACKNOWLEDGE);
        setloc_lba(5);
        // The command is sent and acknowledged in separate steps, because the expected sector time
        // counts from one or the other depending on the divisor.
        const u64 issued = now();
        send(CD_CMD_READN);
        EXPECT_EQ(read_delay_now(), c.start);
        ASSERT_TRUE(wait_irq(10000));
        take();
        const u64 acked = now();
        ASSERT_TRUE(wait_irq(2000000));
        CdromTimingRecord first;
        // Sequence numbers start at 0, so the newest record is the total minus one.
        ASSERT_EQ(cdrom_timing_record(cdrom_timing_total() - 1, &first), 1);
        // The next sector is one period away; at console timing it has been counting down
        // since, faster it waits for the guest's acknowledge.
        EXPECT_EQ(read_delay_now(), c.period - (c.divisor == 1 ? i32(now() - first.actual_cycle) : 0));
        EXPECT_EQ(first.lba, 5);
        // At console timing the start delay runs from the command; faster, the drive also
        // waits while the guest holds the acknowledge.
        EXPECT_EQ(first.actual_cycle, (c.divisor == 1 ? issued : acked) + u64(c.start));
        request_data(true);
        EXPECT_EQ(port_sector().size(), 2048u);
        take();
    }
}

TEST(CdromSpeed, AStalledGuestHoldsAnAcceleratedReadForAtMostOneConsolePeriod)
{
    boot_at_speed(4);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(5);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_TRUE(wait_irq(1000000));
    CdromTimingRecord first;
    ASSERT_EQ(cdrom_timing_record(cdrom_timing_total() - 1, &first), 1);
    CdromDebugState before;
    cdrom_debug_snapshot(&before);
    // INT1 is left unacknowledged on purpose. The accelerated read waits for the guest for up to
    // one console period, 225792 cycles, then counts its own 56448 and reads on. The extra 16384
    // is the tolerance also used in the bounds below.
    run(kSector2x + 56448 + 16384);  // INT1 left set
    CdromDebugState after;
    cdrom_debug_snapshot(&after);
    EXPECT_GT(after.accel_consumer_waits, before.accel_consumer_waits);
    // The second sector finishes while INT1 is still set, so its interrupt is held back, and
    // exactly once.
    EXPECT_EQ(after.int1_pended - before.int1_pended, 1u);
    CdromTimingRecord second;
    ASSERT_EQ(cdrom_timing_record(first.seq + 1, &second), 1);
    // The expected gap is 225792 + 56448 = 282240 cycles, accepted from 265856 to 298624.
    EXPECT_GE(second.actual_cycle - first.actual_cycle, u64(kSector2x) + 56448 - 16384);
    EXPECT_LE(second.actual_cycle - first.actual_cycle, u64(kSector2x) + 56448 + 16384);
}

TEST(CdromSpeed, AudioStreamsKeepConsoleTimingInInstantMode)
{
    const auto& f = images();
    boot_at_speed(0, 32, f.xa_cue.string());
    ASSERT_EQ(command(CD_CMD_SETFILTER, {0x01, 0x00}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0xC8}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(f.xa_first_lba);
    const u64 issued = now();
    ASSERT_EQ(command(CD_CMD_READS).irq, CD_INT_ACKNOWLEDGE);
    // Taken after the command's INT3 but long before the first sector is due at 451584 cycles, so
    // no record of this read is missed.
    const u64 first_seq = cdrom_timing_total();
    // One start delay and six periods after it give seven sectors. The 100 extra cycles, and those
    // already spent on the command, are too few for an eighth.
    run(kSector1x + 6 * kSector2x + 100);
    std::vector<u64> actual;
    for (u64 seq = first_seq; seq < cdrom_timing_total(); ++seq) {
        CdromTimingRecord r;
        ASSERT_EQ(cdrom_timing_record(seq, &r), 1);
        actual.push_back(r.actual_cycle);
    }
    ASSERT_EQ(actual.size(), 7u);
    EXPECT_EQ(actual[0], issued + kSector1x);
    for (size_t i = 1; i < actual.size(); ++i)
        EXPECT_EQ(actual[i] - actual[i - 1], kSector2x);
    // The motor answer keeps console timing too while the stream plays (instant would be
    // 17640).
    ASSERT_EQ(cdrom_xa_stream_active(), 1);
    // An interrupt still set would make the drive queue STOP instead of starting it, and no
    // pending answer would be visible yet.
    if (flag() != 0)
        take();
    send(CD_CMD_STOP);
    CdromDebugState s;
    EXPECT_EQ(cdrom_debug_snapshot(&s)->pending_delay, 30000);
    EXPECT_EQ(s.pending_cmd, CD_CMD_STOP);
}

TEST(CdromSpeed, MotorAndSeekAnswersScaleOutsideAudio)
{
    struct Case {
        const char* name;
        int divisor;
        u8 cmd;
        bool far_seek;
        u32 delay;
    };
    // Stop takes 30000 cycles at console speed and a far seek 1806336, so 4x gives 7500 and
    // 451584. Instant mode replaces either with 564480 / 32 = 17640, which for Stop is longer than
    // the 4x delay.
    const Case cases[] = {
        {"Stop at 4x", 4, CD_CMD_STOP, false, 7500},
        {"Stop instant", 0, CD_CMD_STOP, false, 17640},
        {"far SeekL at 4x", 4, CD_CMD_SEEKL, true, 451584},
        {"far SeekP at 2x", 2, CD_CMD_SEEKP, true, 903168},
        {"near SeekL at 4x", 4, CD_CMD_SEEKL, false, 512},
        {"far SeekL instant", 0, CD_CMD_SEEKL, true, 17640},
        {"Pause is never scaled", 4, CD_CMD_PAUSE, false, 5000},
        {"Init is never scaled", 0, CD_CMD_INIT, false, 0x20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot_at_speed(c.divisor);
        if (c.far_seek)
            setloc_lba(3000);
        const u64 issued = now();
        ASSERT_EQ(command(c.cmd).irq, CD_INT_ACKNOWLEDGE);
        const u64 acked = now();
        Reply done = await(3000000);
        EXPECT_EQ(done.irq, CD_INT_COMPLETE);
        // The second answer cannot be presented before the first is acknowledged. The near seek's
        // 512 cycles are over by then, so its time counts from the acknowledge; a far seek is
        // still running and counts from the command.
        EXPECT_EQ(done.raised_at, std::max(issued + c.delay, acked) + kPresent);
    }
}

TEST(CdromSpeed, SettersClampAndTheGameDivisorWaitsForTheGame)
{
    boot(images().data_cue.string());
    // Out-of-range budgets are pulled to the nearest end of 1 to 4096 rather than refused.
    cdrom_set_instant_rate(0);
    EXPECT_EQ(cdrom_get_instant_rate(), 1);
    cdrom_set_instant_rate(5000);
    EXPECT_EQ(cdrom_get_instant_rate(), 4096);
    cdrom_set_instant_rate(32);
    cdrom_set_game_speed(4);
    CdromDebugState s;
    EXPECT_EQ(cdrom_debug_snapshot(&s)->disc_speed_divisor, 1);  // the boot keeps console timing
    EXPECT_EQ(cdrom_notify_game_started(), 4);
    EXPECT_EQ(cdrom_debug_snapshot(&s)->disc_speed_divisor, 4);
    // Unlike the game divisor, this one applies at once, and cdrom_init drops it back to console
    // speed.
    cdrom_set_speed(2);
    EXPECT_EQ(cdrom_debug_snapshot(&s)->disc_speed_divisor, 2);
    cdrom_init(nullptr);
    EXPECT_EQ(cdrom_debug_snapshot(&s)->disc_speed_divisor, 1);
    // Puts the stored game divisor back to console speed for whatever runs later in this process.
    cdrom_set_game_speed(1);
}

std::string warm_stats()
{
    char buffer[1024];
    const int n = cdrom_warm_route_stats_json(buffer, sizeof buffer);
    return std::string(buffer, size_t(n));
}

TEST(CdromWarmRoute, ArmActivateAdvanceAndMismatch)
{
    // SETLOC alone drives the route. Its arm position 1000 arms it, the first entry 1010 then
    // activates it, and later entries advance it. A position that is not next in line ends it.
    boot(images().data_cue.string());
    const i32 entries[] = {1010, 1020};
    cdrom_register_warm_route(1000, entries, 2, 64);
    EXPECT_NE(warm_stats().find("\"configured\":1,\"enabled\":1,\"armed\":0,\"active\":0,\"routes\":1,"
                                "\"active_route\":-1,\"arm_lba\":1000,\"route_entries\":2,\"next_entry\":0,\"rate\":64,"
                                "\"matches\":0,\"mismatches\":0"),
              std::string::npos)
        << warm_stats();
    // The first entry alone does nothing.
    setloc_lba(1010);
    EXPECT_NE(warm_stats().find("\"armed\":0,\"active\":0"), std::string::npos);
    EXPECT_NE(warm_stats().find("\"mismatches\":0"), std::string::npos);
    setloc_lba(1000);
    EXPECT_NE(warm_stats().find("\"armed\":1,\"active\":0"), std::string::npos);
    setloc_lba(1010);
    EXPECT_NE(warm_stats().find("\"armed\":0,\"active\":1,\"routes\":1,\"active_route\":0"), std::string::npos);
    EXPECT_NE(warm_stats().find("\"next_entry\":1,\"rate\":64,\"matches\":1"), std::string::npos);
    setloc_lba(1010);  // the same position again changes nothing
    setloc_lba(1020);
    EXPECT_NE(warm_stats().find("\"next_entry\":2"), std::string::npos);
    setloc_lba(1030);
    EXPECT_NE(warm_stats().find("\"active\":0,\"routes\":1,\"active_route\":-1"), std::string::npos);
    // Matches counts activations and not steps: reaching 1020 advanced next_entry but left it at
    // 1. Position 1030 comes after the last entry and still counts as a mismatch.
    EXPECT_NE(warm_stats().find("\"matches\":1,\"mismatches\":1"), std::string::npos);
    // No buffer: nothing written, the size comes back.
    EXPECT_EQ(cdrom_warm_route_stats_json(nullptr, 77), 77);
}

TEST(CdromWarmRoute, AnActiveRouteSetsTheDataRateAndWaitsForTheGuest)
{
    boot(images().data_cue.string());
    const i32 entries[] = {20, 40};
    cdrom_register_warm_route(10, entries, 2, 64);
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(10);
    setloc_lba(20);
    send(CD_CMD_READN);
    EXPECT_EQ(read_delay_now(), 564480 / 64);  // console divisor, but the route's budget
    // While INT3 is set the route's read does not count down, and the horizon ignores it.
    run(20000);
    EXPECT_EQ(read_delay_now(), 564480 / 64);
    // The read is waiting for the guest and nothing else is scheduled, so the horizon stays at the
    // limit passed in.
    EXPECT_EQ(cdrom_cycles_to_irq(0xFFFFFFFF), 0xFFFFFFFFu);
    take();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    }
    const std::string stats = warm_stats();
    EXPECT_NE(stats.find("\"sectors\":3"), std::string::npos) << stats;
    EXPECT_EQ(stats.find("\"consumer_waits\":0,"), std::string::npos) << stats;
    CdromBurst bursts[2];
    ASSERT_GE(cdrom_get_bursts(bursts, 2), 1);
    EXPECT_EQ(bursts[0].rate, 64);
    // The burst records divisor 0, as instant mode would, although the disc divisor itself was
    // never changed.
    EXPECT_EQ(bursts[0].divisor, 0);
    cdrom_warm_route_set_enabled(0);
    EXPECT_NE(warm_stats().find("\"enabled\":0,\"armed\":0,\"active\":0"), std::string::npos);
}

TEST(CdromWarmRoute, RegistrationRefusesBadRoutes)
{
    boot(images().data_cue.string());
    const i32 one[] = {5};
    // The vector really holds 65 entries, so this call is refused for its count alone. A count of
    // 0, a null list and a negative arm position are refused as well, each with otherwise valid
    // arguments.
    std::vector<i32> many(65, 7);
    cdrom_register_warm_route(1, one, 0, 10);
    cdrom_register_warm_route(1, many.data(), 65, 10);
    cdrom_register_warm_route(1, nullptr, 1, 10);
    cdrom_register_warm_route(-1, one, 1, 10);
    EXPECT_NE(warm_stats().find("\"configured\":0,\"enabled\":0,\"armed\":0,\"active\":0,\"routes\":0"),
              std::string::npos);
    // The table holds 16 routes, so the seventeenth registration is dropped.
    for (int i = 0; i < 17; ++i)
        cdrom_register_warm_route(100 + i, one, 1, 9000);
    EXPECT_NE(warm_stats().find("\"routes\":16"), std::string::npos);
    EXPECT_NE(warm_stats().find("\"rate\":4096"), std::string::npos);  // clamped
    cdrom_init(nullptr);
    EXPECT_NE(warm_stats().find("\"routes\":0"), std::string::npos);
}

TEST(CdromBoost, ALoadedStateGetsItsDriveAnswersWithinAFewThousandCycles)
{
    boot(images().data_cue.string());
    setloc_lba(0);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);  // second answer 2249168 cycles ahead
    // The probe output is switched on only around the boost call and is removed again, so later
    // tests do not print it.
    setenv("PSX_POST_LOAD_PROBE", "1", 1);
    testing::internal::CaptureStderr();
    const u64 loaded = now();
    cdrom_accelerate_after_savestate();
    const std::string probe = testing::internal::GetCapturedStderr();
    unsetenv("PSX_POST_LOAD_PROBE");
    EXPECT_NE(probe.find("cdrom: savestate clamped pending cmd=0x09 delay "), std::string::npos) << probe;
    EXPECT_NE(probe.find(" -> 4096\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("cdrom: savestate boost armed for 180 vblanks (delay cap 4096)\n"), std::string::npos)
        << probe;
    EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 180);
    EXPECT_EQ(cdrom_savestate_cd_wait_active(), 1);
    Reply done = await(100000);
    EXPECT_EQ(done.irq, CD_INT_COMPLETE);
    // Counted from the load, the capped answer comes after 4096 cycles plus kPresent instead of
    // the 2249168 it had left.
    EXPECT_EQ(done.raised_at, loaded + 4096 + kPresent);
    EXPECT_EQ(cdrom_savestate_cd_wait_active(), 0);
    // A read started during the boost is capped at every vertical blank.
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    // The cap is not applied when a command starts a read, so the full delay stands until the next
    // vertical blank lowers it.
    EXPECT_GT(read_delay_now(), 4096);
    cdrom_savestate_boost_vblank();
    EXPECT_EQ(read_delay_now(), 4096);
    EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 179);
    // More calls than the 179 blanks left, to show that the counter stops at 0 and does not go
    // negative.
    for (int i = 0; i < 200; ++i)
        cdrom_savestate_boost_vblank();
    EXPECT_EQ(cdrom_savestate_boost_vblanks_remaining(), 0);
    EXPECT_EQ(cdrom_savestate_cd_wait_active(), 0);
}

TEST(CdromLoad, LoadDetectionOutlastsTheReadByThirtyFrames)
{
    boot(images().data_cue.string());
    // The frame counter is shared and set by hand here. The read is last active at frame 1000, so
    // frame 1030 is still inside the 30-frame tail and 1031 is the first one outside it.
    s_frame_count = 1000;
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    setloc_lba(0);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    EXPECT_EQ(cdrom_load_in_progress(), 1);
    ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(await(5000000).irq, CD_INT_COMPLETE);
    EXPECT_EQ(cdrom_load_in_progress(), 1);
    s_frame_count = 1030;
    EXPECT_EQ(cdrom_load_in_progress(), 1);
    s_frame_count = 1031;
    EXPECT_EQ(cdrom_load_in_progress(), 0);
    // Reset so that later tests do not start from this frame number.
    s_frame_count = 0;
}

} // namespace
