// The drive's command set as a guest driver sees it: both answers of every command, and
// when they reach the interrupt controller.
#include <gtest/gtest.h>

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

// One row is a single command given to a freshly booted drive. The two answers are compared byte
// for byte, and their cycles are compared exactly, not within a tolerance.
struct CommandCase {
    const char* name;
    // True boots the data disc. False boots with no disc, where the same command code may answer
    // quite differently.
    bool disc;
    u8 cmd;
    Bytes params;
    Bytes first;
    u8 first_irq;
    Bytes second;       // empty with second_irq 0: no second answer
    // The test branches on this field alone. With 0 here it requires silence and never looks at
    // second or delay.
    u8 second_irq;
    u32 delay;          // cycles from the command to the second answer
};

// Replies are compared as text so that a mismatch prints readable bytes: {0x02, 0x10} becomes "02
// 10 " with a trailing space. The buffer of four holds two digits, the space and the terminator.
std::string hex_bytes(const Bytes& b)
{
    std::string s;
    char t[4];
    for (u8 v : b) {
        std::snprintf(t, sizeof t, "%02X ", v);
        s += t;
    }
    return s;
}

// The lead-out of the data disc as GetTD answers it.
Bytes lead_out_answer(u8 stat)
{
    // Disc positions run 150 sectors (two seconds) ahead of the LBA, with 75 sectors to a second
    // and 4500 to a minute. An image of 300 sectors gives p = 450, so the answer is minute 00,
    // second 06. The leftover sectors are dropped because the answer has no frame byte.
    const int p = int(images().data_sectors) + 150;
    return {stat, bcd(p / 4500), bcd(p % 4500 / 75)};
}

// The lead-out rows depend on the size of the data image, so the table is built when the test
// calls it. Row order carries no meaning, since each row gets its own boot.
std::vector<CommandCase> command_table()
{
    // Second answer of GetID with the data disc: four bytes starting with the status, then four
    // ASCII letters.
    const Bytes sceA = {0x02, 0x00, 0x20, 0x00, 'S', 'C', 'E', 'A'};
    std::vector<CommandCase> t = {
        // Drive with the data disc: status 0x02 (motor on), idle, mode 0.
        {"Getstat", true, 0x01, {}, {0x02}, 3, {}, 0, 0},
        {"Setloc", true, 0x02, {0x00, 0x02, 0x00}, {0x02}, 3, {}, 0, 0},
        {"PlayDataTrack", true, 0x03, {0x01}, {0x03, 0x10}, 5, {}, 0, 0},
        {"PlayAtDataPosition", true, 0x03, {}, {0x82}, 3, {}, 0, 0},
        {"ReadN", true, 0x06, {}, {0x22}, 3, {0x22}, 1, 903168},
        {"ReadS", true, 0x1B, {}, {0x22}, 3, {0x22}, 1, 903168},
        {"MotorOnWhileOn", true, 0x07, {}, {0x03, 0x20}, 5, {}, 0, 0},
        {"Stop", true, 0x08, {}, {0x02}, 3, {0x00}, 2, 30000},
        {"PauseIdle", true, 0x09, {}, {0x02}, 3, {0x02}, 2, 5000},
        {"Init", true, 0x0A, {}, {0x02}, 3, {0x02}, 2, 0x20000},
        {"Mute", true, 0x0B, {}, {0x02}, 3, {}, 0, 0},
        {"Demute", true, 0x0C, {}, {0x02}, 3, {}, 0, 0},
        {"Setfilter", true, 0x0D, {0x01, 0x02}, {0x02}, 3, {}, 0, 0},
        {"Setmode", true, 0x0E, {0x80}, {0x02}, 3, {}, 0, 0},
        {"Getparam", true, 0x0F, {}, {0x02, 0x00, 0x00, 0x00, 0x00}, 3, {}, 0, 0},
        {"GetlocLBeforeAnyRead", true, 0x10, {}, {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, 3, {}, 0, 0},
        {"GetlocPBeforeAnyRead", true, 0x11, {}, {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 3, {}, 0, 0},
        {"GetTNOneTrack", true, 0x13, {}, {0x02, 0x01, 0x01}, 3, {}, 0, 0},
        {"GetTDLeadOut", true, 0x14, {0xAA}, lead_out_answer(0x02), 3, {}, 0, 0},
        {"GetTDZero", true, 0x14, {0x00}, lead_out_answer(0x02), 3, {}, 0, 0},
        {"GetTDNoParameter", true, 0x14, {}, lead_out_answer(0x02), 3, {}, 0, 0},
        {"GetTDTrack1", true, 0x14, {0x01}, {0x02, 0x00, 0x02}, 3, {}, 0, 0},
        {"SeekLNear", true, 0x15, {}, {0x42}, 3, {0x22}, 2, 2048},
        {"SeekPNear", true, 0x16, {}, {0x42}, 3, {0x22}, 2, 2048},
        {"TestVersion", true, 0x19, {0x20}, {0x94, 0x09, 0x19, 0xC0}, 3, {}, 0, 0},
        {"TestOther", true, 0x19, {0x04}, {0x02}, 3, {}, 0, 0},
        {"TestNoParameter", true, 0x19, {}, {0x02}, 3, {}, 0, 0},
        {"GetID", true, 0x1A, {}, {0x02}, 3, sceA, 2, 33868},
        {"ReadTOC", true, 0x1E, {}, {0x02}, 3, {0x02}, 2, 30000000},
        // Without a disc: status 0x10 (shell open).
        {"NoDiscGetstat", false, 0x01, {}, {0x10}, 3, {}, 0, 0},
        {"NoDiscPlay", false, 0x03, {}, {0x11}, 5, {}, 0, 0},
        {"NoDiscReadN", false, 0x06, {}, {0x11}, 5, {}, 0, 0},
        {"NoDiscReadS", false, 0x1B, {}, {0x11}, 5, {}, 0, 0},
        {"NoDiscMotorOn", false, 0x07, {}, {0x10}, 3, {0x12}, 2, 30000},
        {"NoDiscInit", false, 0x0A, {}, {0x10}, 3, {0x10}, 2, 0x20000},
        {"NoDiscGetTN", false, 0x13, {}, {0x10, 0x01, 0x01}, 3, {}, 0, 0},
        {"NoDiscGetTD", false, 0x14, {0x01}, {0x11, 0x80}, 5, {}, 0, 0},
        {"NoDiscSeekL", false, 0x15, {}, {0x15}, 5, {}, 0, 0},
        {"NoDiscGetID", false, 0x1A, {}, {0x10}, 3, {0x18, 0x80}, 5, 33868},
    };
    // Codes without a handler: [stat OR 1] with INT5 and nothing after.
    for (u8 code : {0x00, 0x04, 0x05, 0x12, 0x17, 0x18, 0x1C, 0x1D, 0x1F, 0x20, 0x50, 0xFF})
        t.push_back({"Unknown", true, code, {}, {0x03}, 5, {}, 0, 0});
    return t;
}

// Rows expect an idle drive in mode 0, while commands such as Stop, Setmode or ReadN leave it in
// another state. Booting for each row keeps one row from changing the next one's answer.
void boot_for(const CommandCase& c)
{
    if (c.disc)
        boot(images().data_cue.string());
    else
        boot_without_disc();
}

// Drives the ports directly so that the cycle of the command write itself is known. Both answers
// are then checked against that cycle.
TEST(CdromCommands, EveryCommandAnswersAndTimesAsTheTableSays)
{
    for (const CommandCase& c : command_table()) {
        // The rows for codes without a handler all share one name, so only the code tells them
        // apart in a failure message.
        SCOPED_TRACE(std::string(c.name) + " code " + hex_bytes({c.cmd}));
        boot_for(c);
        // Index 0 makes register 2 the parameter port and register 1 the command port. The
        // parameters have to be in before the command byte, because writing that byte issues the
        // command.
        wr(0, 0);
        for (u8 p : c.params)
            wr(2, p);
        // Taken after the parameter writes and right before the command write, so no other port
        // access counts towards the expected delay.
        const u64 issued = now();
        wr(1, c.cmd);
        Reply first = await(100000);
        EXPECT_EQ(first.irq, c.first_irq);
        EXPECT_EQ(hex_bytes(first.bytes), hex_bytes(c.first));
        EXPECT_EQ(first.raised_at, issued + kPresent);
        // The first answer has been taken by now. This cycle matters when the guest acknowledges
        // later than the second answer is due.
        const u64 acked = now();
        if (c.second_irq == 0) {
            // Long enough to expose a stray follow-up of the usual kind: a read's first sector,
            // for instance, comes after 903168 cycles.
            run(2000000);
            EXPECT_FALSE(irq_line_set()) << "an answer nobody asked for";
            continue;
        }
        // The extra million cycles is only a limit for the wait. The exact cycle is checked below.
        Reply second = await(u64(c.delay) + 1000000);
        EXPECT_EQ(second.irq, c.second_irq);
        EXPECT_EQ(hex_bytes(second.bytes), hex_bytes(c.second));
        // Due `delay` after the command, delivered once INT3 is acknowledged, then the
        // presentation delay.
        EXPECT_EQ(second.raised_at, std::max(issued + c.delay, acked) + kPresent);
    }
}

TEST(CdromCommands, SecondAnswerWaitsForTheGuestToAcknowledgeTheFirst)
{
    boot(images().data_cue.string());
    // Sent without taking the answer, so INT3 stays set and holds back the second answer, which
    // the command table puts at 33868 cycles.
    send(CD_CMD_GETID);
    ASSERT_TRUE(wait_irq(10000));
    run(100000);  // INT3 left set well past the second answer's due cycle
    EXPECT_EQ(rec.raises.size(), 1u);
    Reply first = take();
    const u64 acked = now();
    EXPECT_EQ(flag(), CD_INT_COMPLETE);  // delivered within the acknowledge write
    Reply second = await(100000);
    EXPECT_EQ(second.bytes.size(), 8u);
    // The due cycle passed long ago, so only the acknowledge counts. The flag shows the answer at
    // once, but the interrupt line follows after the presentation delay.
    EXPECT_EQ(second.raised_at, acked + kPresent);
}

// Targets are BCD minute, second, sector: 00:02:17 is 2 x 75 + 17 - 150 = LBA 17. A distance of 17
// takes the long delay, while 16 and 0 take the short one.
TEST(CdromCommands, SeekTakesTheFarDelayBeyondSixteenSectors)
{
    struct Case {
        Bytes target;
        u32 delay;
    };
    // The reference is the previous seek target (LBA 0) while no sector has been read.
    const Case cases[] = {{{0x00, 0x02, 0x17}, 1806336}, {{0x00, 0x02, 0x16}, 2048}, {{0x00, 0x02, 0x00}, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex_bytes(c.target));
        boot(images().data_cue.string());
        ASSERT_EQ(command(CD_CMD_SETLOC, {0x00, 0x02, 0x00}).irq, CD_INT_ACKNOWLEDGE);
        ASSERT_EQ(command(CD_CMD_SEEKL).irq, CD_INT_ACKNOWLEDGE);
        // The first seek must finish before the next command. A new command would cancel its
        // second answer, or that answer could be mistaken for the one being measured.
        ASSERT_EQ(await(3000000).irq, CD_INT_COMPLETE);
        ASSERT_EQ(command(CD_CMD_SETLOC, {c.target[0], c.target[1], c.target[2]}).irq, CD_INT_ACKNOWLEDGE);
        const u64 issued = now();
        ASSERT_EQ(command(CD_CMD_SEEKL).irq, CD_INT_ACKNOWLEDGE);
        const u64 acked = now();
        Reply done = await(3000000);
        EXPECT_EQ(done.irq, CD_INT_COMPLETE);
        // The short delay of 2048 cycles may run out before the guest has acknowledged INT3, hence
        // the later of the two cycles.
        EXPECT_EQ(done.raised_at, std::max(issued + c.delay, acked) + kPresent);
    }
}

// The third target, 66:42:00, is 66 x 4500 + 42 x 75 - 150 = LBA 300000. A product cut to 32 bits
// would give 4188865408 / 4500 = 930858 instead of 2839733, so the answer would come millions of
// cycles early.
TEST(CdromCommands, PauseDelayFollowsTheReadPositionInSixtyFourBits)
{
    struct Case {
        const char* name;
        Bytes target;
        u8 mode;
        u32 delay;
    };
    const Case cases[] = {
        {"LBA 0 single speed", {0x00, 0x02, 0x00}, 0x00, 2 * 1124584},
        {"LBA 0 double speed", {0x00, 0x02, 0x00}, 0x80, 1124584},
        // 300000 x 42596 passes 2^32; the delay is 300000 x 42596 / 4500 + 1124584, doubled.
        {"LBA 300000 single speed", {0x66, 0x42, 0x00}, 0x00, 2 * (2839733 + 1124584)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(images().data_cue.string());
        ASSERT_EQ(command(CD_CMD_SETMODE, {c.mode}).irq, CD_INT_ACKNOWLEDGE);
        ASSERT_EQ(command(CD_CMD_SETLOC, {c.target[0], c.target[1], c.target[2]}).irq, CD_INT_ACKNOWLEDGE);
        ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
        // Pause follows the read's acknowledge directly, before a first sector is due, so the
        // position in the formula is still the Setloc target.
        const u64 issued = now();
        Reply first = command(CD_CMD_PAUSE);
        EXPECT_EQ(first.bytes, (Bytes{0x02}));  // reading bit cleared before answering
        Reply second = await(u64(c.delay) + 1000000);
        EXPECT_EQ(second.irq, CD_INT_COMPLETE);
        // Even the shortest delay here, 1124584 cycles, outlasts the acknowledge, so the delay
        // alone sets the cycle.
        EXPECT_EQ(second.raised_at, issued + c.delay + kPresent);
    }
}

// Stop has to complete first: with the motor running, MotorOn is refused with INT5 and schedules
// nothing that could be cancelled.
TEST(CdromCommands, ANewCommandCancelsTheScheduledSecondAnswer)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_STOP).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(await(100000).bytes, (Bytes{0x00}));  // motor off
    ASSERT_EQ(command(CD_CMD_MOTORON).bytes, (Bytes{0x00}));
    ASSERT_EQ(command(CD_CMD_MUTE).irq, CD_INT_ACKNOWLEDGE);
    run(1000000);
    EXPECT_FALSE(irq_line_set());
    // The status byte is still 0x00, so the cancelled MotorOn did not turn the motor on either.
    EXPECT_EQ(command(CD_CMD_GETPARAM).bytes, (Bytes{0x00, 0x00, 0x00, 0x00, 0x00}));
    const CdromTraceEntry* trace = nullptr;
    const u64 n = cdrom_debug_get_trace(&trace);
    bool cancelled = false;
    for (u64 i = 0; i < n; ++i)
        cancelled |= trace[i].kind == 'X' && trace[i].val == CD_CMD_MOTORON;
    // Silence alone could also mean that nothing was ever scheduled. The trace entry carrying the
    // MotorOn code shows that an answer was dropped.
    EXPECT_TRUE(cancelled);
}

TEST(CdromCommands, SettersNeedTheirParameters)
{
    boot(images().data_cue.string());
    // These values differ from those in the short commands below, so a partly applied setter would
    // show.
    ASSERT_EQ(command(CD_CMD_SETMODE, {0xA8}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETFILTER, {0x01, 0x05}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETLOC, {0x00, 0x03, 0x00}).irq, CD_INT_ACKNOWLEDGE);
    // Too few parameters: answered, nothing changed.
    EXPECT_EQ(command(CD_CMD_SETMODE).bytes, (Bytes{0x02}));
    EXPECT_EQ(command(CD_CMD_SETFILTER, {0x09}).bytes, (Bytes{0x02}));
    EXPECT_EQ(command(CD_CMD_SETLOC, {0x00, 0x04}).bytes, (Bytes{0x02}));
    // Status, mode, a zero byte, then the filter's file and channel. File 0x01 shows that the lone
    // 0x09 was not taken.
    EXPECT_EQ(command(CD_CMD_GETPARAM).bytes, (Bytes{0x02, 0xA8, 0x00, 0x01, 0x05}));
    // 00:03:00 is 225 sectors from the start of the count, less 150, so LBA 75.
    EXPECT_EQ(cdrom_get_setloc_lba(), 3 * 75 - 150);
    // Mute and Demute leave the status alone.
    EXPECT_EQ(command(CD_CMD_MUTE).bytes, (Bytes{0x02}));
    CdromDebugState state;
    EXPECT_EQ(cdrom_debug_snapshot(&state)->cd_muted, 1);
    EXPECT_EQ(command(CD_CMD_DEMUTE).bytes, (Bytes{0x02}));
    EXPECT_EQ(cdrom_debug_snapshot(&state)->cd_muted, 0);
    // With no buffer to fill, the snapshot returns null, where otherwise its result can be
    // dereferenced.
    EXPECT_EQ(cdrom_debug_snapshot(nullptr), nullptr);
}

TEST(CdromCommands, TracksOfATwoTrackDisc)
{
    const auto& f = images();
    boot(f.two_track_cue.string());
    EXPECT_EQ(command(CD_CMD_GETTN).bytes, (Bytes{0x02, 0x01, 0x02}));
    const int lead_out = f.two_track_sectors + 150;
    const int track2 = f.track2_start + 150;
    EXPECT_EQ(command(CD_CMD_GETTD, {0x00}).bytes, (Bytes{0x02, bcd(lead_out / 4500), bcd(lead_out % 4500 / 75)}));
    EXPECT_EQ(command(CD_CMD_GETTD, {0x01}).bytes, (Bytes{0x02, 0x00, 0x02}));
    // Track 2 is reported at its INDEX 01, not at the start of its pregap.
    EXPECT_EQ(command(CD_CMD_GETTD, {0x02}).bytes, (Bytes{0x02, bcd(track2 / 4500), bcd(track2 % 4500 / 75)}));
    // Play track 2 is accepted (audio); Play of track 3 does not exist.
    EXPECT_EQ(command(CD_CMD_PLAY, {0x03}).bytes, (Bytes{0x03, 0x10}));
    // Kept last because an accepted Play changes the status to 0x82. The refusal above expects the
    // idle status plus the error bit, 0x02 | 0x01.
    EXPECT_EQ(command(CD_CMD_PLAY, {0x02}).bytes, (Bytes{0x82}));
}

TEST(CdromCommands, GetlocReportsTheLastSectorRead)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETMODE, {0x80}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_SETLOC, {0x00, 0x02, 0x10}).irq, CD_INT_ACKNOWLEDGE);  // LBA 10
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);
    ASSERT_EQ(await(1000000).irq, CD_INT_DATA_READY);  // LBA 11 read
    ASSERT_EQ(command(CD_CMD_PAUSE).irq, CD_INT_ACKNOWLEDGE);
    // Getloc must wait for this answer, since another command would cancel a Pause still under
    // way.
    ASSERT_EQ(await(5000000).irq, CD_INT_COMPLETE);
    // Absolute 00:02:11; Mode 2 Form 1 data: submode 0x08.
    EXPECT_EQ(command(CD_CMD_GETLOCL).bytes, (Bytes{0x00, 0x02, 0x11, 0x02, 0x00, 0x00, 0x08, 0x00}));
    // Track 01 and index 01, then the position within the track, 00:00:11, and the absolute one,
    // 00:02:11. They differ by the two seconds before LBA 0.
    EXPECT_EQ(command(CD_CMD_GETLOCP).bytes, (Bytes{0x01, 0x01, 0x00, 0x00, 0x11, 0x00, 0x02, 0x11}));
}

TEST(CdromLid, ReinsertionOpensTheLidForTwoSeconds)
{
    boot(images().data_cue.string());
    send(CD_CMD_GETSTAT);
    ASSERT_TRUE(wait_irq(10000));
    // The lid opens while INT3 is still set: its INT5 waits for the acknowledge.
    debug_force_cd_reinsert();
    EXPECT_EQ(cdrom_has_disc(), 0);
    run(20000);
    EXPECT_EQ(flag(), CD_INT_ACKNOWLEDGE);
    Reply getstat = take();
    // The status is the one from before the lid opened, without the shell bit: a waiting answer is
    // not rewritten.
    EXPECT_EQ(getstat.bytes, (Bytes{0x02}));
    const u64 acked = now();
    Reply lid = await(100000);
    EXPECT_EQ(lid.irq, CD_INT_ERROR);
    // 0x11 is the shell bit 0x10 with the error bit 0x01. The motor bit 0x02 is gone.
    EXPECT_EQ(lid.bytes, (Bytes{0x11, 0x08}));
    EXPECT_EQ(lid.raised_at, acked + kPresent);
    // Commands that need the disc refuse while it is open.
    EXPECT_EQ(command(CD_CMD_READN).bytes, (Bytes{0x11}));
    run(kLidOpen);
    EXPECT_EQ(cdrom_has_disc(), 1);
    // The shell bit shows once after the lid closed.
    EXPECT_EQ(command(CD_CMD_GETSTAT).bytes, (Bytes{0x12}));
    // The Getstat before this one used up the shell bit, so the order of the two matters.
    EXPECT_EQ(command(CD_CMD_GETSTAT).bytes, (Bytes{0x02}));
}

TEST(CdromLid, ReinsertionWithNoInterruptSetAnswersAtOnce)
{
    boot(images().data_cue.string());
    ASSERT_EQ(command(CD_CMD_SETLOC, {0x00, 0x02, 0x00}).irq, CD_INT_ACKNOWLEDGE);
    ASSERT_EQ(command(CD_CMD_READN).irq, CD_INT_ACKNOWLEDGE);
    // Both answers so far have been taken, so no flag holds back the INT5 and its delay counts
    // from the opening itself.
    const u64 opened = now();
    debug_force_cd_reinsert();
    Reply lid = await(100000);
    EXPECT_EQ(lid.bytes, (Bytes{0x11, 0x08}));
    EXPECT_EQ(lid.raised_at, opened + kPresent);
    // The read stopped: no data arrives.
    run(3000000);
    // The wait covers more than three times the 903168 cycles to a first sector, so a read still
    // running would have raised INT1.
    EXPECT_FALSE(irq_line_set());
    EXPECT_EQ(cdrom_data_read_active(), 0);
}

} // namespace
