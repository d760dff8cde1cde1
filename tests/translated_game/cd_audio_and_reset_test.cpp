// The CD-audio track and the stream reset with the SPU layer and the CD library's command
// routines stood in (the position conversions are the library's own): the mixing bytes by
// volume and output mode, the play's set-up in its order with the end mark, a Play the drive
// keeps refusing given up after a thousand, the reports' callback over the end mark, the
// within-track reports, the playing bit and a drive error under Play; the stop; the reset's
// cleared record with the mixing bytes below it untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kRecord = kCdRequestBlock;
constexpr u32 kResult = 0x80120000; // a report's 8 bytes

// Packs a value from 0 to 99 as two decimal digits, tens in the high nibble: 42 gives 0x42. Above
// 99 the tens no longer fit in four bits.
char bcd(u32 v)
{
    return static_cast<char>((v / 10) << 4 | v % 10);
}
// The disc position of a sector as minute, second and frame, at 75 frames a second. The 150 added
// is the two-second offset of sector 0, so sector 30000 becomes 30150 and gives 06:42:00. The
// braces build the string from a list of characters, which keeps zero bytes that a C string would
// end at.
std::string position_of(u32 sector)
{
    const u32 n = sector + 150;
    return std::string{bcd(n / 4500), bcd(n / 75 % 60), bcd(n % 75)};
}

// Copies the first n recorded arguments so that one comparison covers them together; n must stay
// within the recorded array.
std::vector<u32> args(const GameMachine::GuestCall& c, u32 n)
{
    return std::vector<u32>(c.a, c.a + n);
}

// A machine with the routines under the audio code replaced by recorders. Tests with several cases
// build a new one for each, so `.at(0)` and the call counts refer to that case alone.
struct Audio {
    Audio()
    {
        for (u32 callee : {kSpuMainVolume, kSpuInputSwitch, kSpuInputVolume, kCdMix, kCdSetReadyCallback, kVsync})
            g.record_calls(callee);
        g.record_calls(kCdRetry, 0, 1);
        g.record_calls(kCdRetryComplete, 0, 1);
        // A file table entry takes 12 bytes, the first sector in its first word and the size in
        // bytes in its second. The size here is 7500 raw sectors of 2352 bytes, or 100 seconds of
        // audio.
        g.put_word(kCdFileTable + 12 * kCdAudioTrackFile, 30000);
        g.put_word(kCdFileTable + 12 * kCdAudioTrackFile + 4, 2352 * 7500);
    }
    GameMachine g;
};

TEST(CdAudioPlay, MixesTheVolumeByOutputModeAndStartsTheTrack)
{
    // Mode 0 puts the volume in the first and third mixing bytes and zero in the others; the other
    // modes tested put half of it, rounded down, in all four (127 gives 63). The volume is cut to
    // a byte first, so 0x1FF acts as 255.
    struct Case {
        u32 volume;
        u8 mode;
        u8 mix[4];
    } cases[] = {
        {127, 0, {127, 0, 127, 0}},     {127, 1, {63, 63, 63, 63}},   {255, 0, {255, 0, 255, 0}},
        {255, 2, {127, 127, 127, 127}}, {0x1FF, 0, {255, 0, 255, 0}}, // the low eight bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " mode " << int(c.mode));
        Audio a;
        GameMachine& g = a.g;
        put_byte(g, kSoundOutputMode, c.mode);
        // The completion poll answers 2 at once, so a single Play is expected below.
        g.record_calls(kCdSyncWaitEntry, 0, 2);
        u8 mode_at_setmode = 0;
        // Samples the record's mode byte while Setmode is being issued. A check made only after
        // the return would also pass if the byte were stored too late for the command.
        g.record_calls(kCdRetry, 0, 1, [&](CPUState*) { mode_at_setmode = record_byte(g, kCdrDriveMode); });
        ASSERT_EQ(g.call(kCdAudioPlay, {c.volume}), End::Returned);
        const u32 v = c.volume & 0xFF;
        EXPECT_EQ(args(g.calls_of(kSpuMainVolume).at(0), 2), (std::vector<u32>{127, 127}));
        EXPECT_EQ(args(g.calls_of(kSpuInputSwitch).at(0), 3), (std::vector<u32>{0, 0, 1}));
        // The input volume is the whole volume in every mode; the halving affects the mixing bytes
        // alone.
        EXPECT_EQ(args(g.calls_of(kSpuInputVolume).at(0), 3), (std::vector<u32>{0, v, v}));
        EXPECT_EQ(g.bytes(kCdAudioMix, 4), std::string(reinterpret_cast<const char*>(c.mix), 4));
        EXPECT_EQ(g.calls_of(kCdMix).at(0).a[0], kCdAudioMix);
        EXPECT_EQ(g.calls_of(kCdSetReadyCallback).at(0).a[0], kCdAudioReadyCb);
        EXPECT_EQ(args(g.calls_of(kCdRetry).at(0), 3), (std::vector<u32>{kCdCmdSetmode, 0x80155529, 0}));
        EXPECT_EQ(mode_at_setmode, kCdAudioMode);
        EXPECT_EQ(g.calls_of(kVsync).at(0).a[0], 3u);
        // 7500 sectors less the 75 of the last second leave 7425, so the mark is sector 37425.
        EXPECT_EQ(record_word(g, kCdrAudioEnd), 30000u + 7425u) << "one second before the end";
        EXPECT_EQ(g.bytes(kRecord + kCdrPos, 3), position_of(30000));
        ASSERT_EQ(g.calls_of(kCdRetryComplete).size(), 1u);
        EXPECT_EQ(args(g.calls_of(kCdRetryComplete)[0], 3), (std::vector<u32>{3, kRecord, 0}));
        EXPECT_EQ(args(g.calls_of(kCdSyncWaitEntry).at(0), 2), (std::vector<u32>{1, 0}));
        EXPECT_EQ(byte_of(g, kCdAudioState), 1u);
        // The list must match exactly, so this also shows that none of these routines is called
        // twice. The callback is in place before Play is issued.
        EXPECT_EQ(g.m.sequence_of({kSpuMainVolume, kSpuInputSwitch, kSpuInputVolume, kCdMix, kCdSetReadyCallback,
                                   kCdRetry, kVsync, kCdRetryComplete}),
                  (std::vector<u32>{kSpuMainVolume, kSpuInputSwitch, kSpuInputVolume, kCdMix, kCdSetReadyCallback,
                                    kCdRetry, kVsync, kCdRetryComplete}));
    }
}

// A Play answered with the drive's error is issued again, up to a thousand in all; the state
// is 1 whatever the last answer.
TEST(CdAudioPlay, AnErrorAnsweredPlayIsIssuedAgainAThousandTimesAtMost)
{
    // 999 errors and then a completion: the last permitted Play succeeds. The count is 1000 here
    // and also when every answer is an error, so neither one more nor one fewer attempt would
    // pass.
    std::vector<u32> last_accepted(999, 5);
    last_accepted.push_back(2);
    struct Case {
        std::vector<u32> answers; // the completion poll's, the last one repeated
        size_t plays;
    } cases[] = {{{5, 5, 2}, 3}, {{5}, 1000}, {last_accepted, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size());
        Audio a;
        Answers polls{c.answers};
        answer_from(a.g, kCdSyncWaitEntry, polls);
        // The larger frame limit leaves room for the thousand attempts.
        ASSERT_EQ(a.g.call(kCdAudioPlay, {127}, {}, 2000), End::Returned);
        EXPECT_EQ(a.g.calls_of(kCdRetryComplete).size(), c.plays);
        EXPECT_EQ(byte_of(a.g, kCdAudioState), 1u);
    }
}

// The reports under play, around an end mark of 40000.
TEST(CdAudioReadyCb, FollowsTheReportsAndPausesPastTheEndMark)
{
    // A start_after of 12345 is the value seeded below, so it means the record's sector was left
    // alone. The mark itself still plays on: 40000 does not pause, 40001 does. The playing bit,
    // 0x80 in status, moves state 1 to 2 even for a within-track report, whose position is
    // otherwise ignored although 40005 lies past the mark.
    struct Case {
        const char* what;
        u32 code;
        u8 status, byte4;
        u32 sector;
        u8 last_command;
        u8 state_before, state_after;
        u32 start_after;
        bool pauses, replays;
    } cases[] = {
        {"a report before the mark", 1, 0x80, 0, 39000, 3, 1, 2, 39000, false, false},
        {"a report at the mark", 1, 0x80, 0, 40000, 3, 2, 2, 40000, false, false},
        {"the first beyond it", 1, 0x80, 0, 40001, 3, 2, 3, 40001, true, false},
        {"straight from 1 to 3", 1, 0x80, 0, 40001, 3, 1, 3, 40001, true, false},
        {"within the track", 1, 0x80, 0x80, 40005, 3, 1, 2, 12345, false, false},
        {"not playing: no 2, still a report", 1, 0x00, 0, 39000, 3, 1, 1, 39000, false, false},
        {"not playing, past the mark", 1, 0x00, 0, 40010, 3, 1, 3, 40010, true, false},
        {"an error under Play", 5, 0x80, 0, 0, 3, 2, 2, 12345, false, true},
        {"an error under Pause", 5, 0x00, 0, 0, 9, 2, 2, 12345, false, false},
        {"another code", 2, 0x00, 0, 0, 3, 2, 2, 12345, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Audio a;
        GameMachine& g = a.g;
        g.put_word(kRecord + kCdrAudioEnd, 40000);
        g.put_word(kRecord + kCdrStartSector, 12345);
        put_byte(g, kCdAudioState, c.state_before);
        // The last command decides what an error does: under 3, Play, the track is started again,
        // under 9 nothing is issued.
        put_byte(g, kCdCommand, c.last_command);
        const u32 n = c.sector + 150;
        // Seconds in BCD reach 0x59 at most, which leaves bit 7 free for the within-track flag.
        // Sector 40005 is 08:55:30, so with the flag its seconds byte is 0xD5.
        g.put_bytes(kResult, std::string{static_cast<char>(c.status), 0, 0, bcd(n / 4500),
                                         static_cast<char>(bcd(n / 75 % 60) | c.byte4), bcd(n % 75), 0, 0});
        ASSERT_EQ(g.call(kCdAudioReadyCb, {c.code, kResult}), End::Returned);
        EXPECT_EQ(byte_of(g, kCdAudioState), c.state_after);
        EXPECT_EQ(record_word(g, kCdrStartSector), c.start_after);
        // The counts are asserted, not just expected, because the lines below index the first
        // call.
        ASSERT_EQ(g.calls_of(kCdRetry).size(), c.pauses ? 1u : 0u);
        ASSERT_EQ(g.calls_of(kCdSetReadyCallback).size(), c.pauses ? 1u : 0u);
        if (c.pauses) {
            EXPECT_EQ(args(g.calls_of(kCdRetry)[0], 3), (std::vector<u32>{kCdCmdPause, 0, 0}));
            EXPECT_EQ(g.calls_of(kCdSetReadyCallback)[0].a[0], 0u) << "no more reports";
        }
        ASSERT_EQ(g.calls_of(kCdRetryComplete).size(), c.replays ? 1u : 0u);
        if (c.replays) {
            EXPECT_EQ(args(g.calls_of(kCdRetryComplete)[0], 3), (std::vector<u32>{3, kRecord, 0}));
            // The replay position is rebuilt from the stored sector: 12345 gives 02:46:45.
            EXPECT_EQ(g.bytes(kRecord + kCdrPos, 3), position_of(12345)) << "from the last absolute position";
        }
    }
}

// A within-track report with the playing bit: entry, the playing store, the code test, the
// report's test and the way out: 25 instructions, five of them loads.
TEST(CdAudioReadyCb, AWithinTrackReportCostsItsBlocks)
{
    Audio a;
    a.g.put_bytes(kResult, std::string{'\x80', 0, 0, 0, '\x80', 0, 0, 0});
    a.g.time_loads(false);
    // The first call brings the code into the instruction cache, so the second is measured without
    // line refills.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(a.g.call(kCdAudioReadyCb, {1, kResult}), End::Returned);
    // Each pair is a block's start and the address just past its end; the gap from 0x800FC894 to
    // 0x800FC8D4 is code this report skips. With loads untimed the five loads drop out of the 25
    // instructions, leaving 20 cycles.
    const u64 path =
        instructions_of({{kCdAudioReadyCb, 0x800FC884}, {0x800FC884, 0x800FC894}, {0x800FC8D4, 0x800FC8E8}});
    EXPECT_EQ(a.g.cycles(), path - 5);
}

TEST(CdAudioStop, RemovesTheCallbackPausesAndRestoresTheDataMode)
{
    Audio a;
    GameMachine& g = a.g;
    // State and drive mode start at their playing values, so the values checked afterwards must
    // come from the stop itself.
    put_byte(g, kCdAudioState, 2);
    put_byte(g, kRecord + kCdrDriveMode, kCdAudioMode);
    ASSERT_EQ(g.call(kCdAudioStop), End::Returned);
    EXPECT_EQ(g.calls_of(kCdSetReadyCallback).at(0).a[0], 0u);
    // The stop sends its Pause through kCdRetryComplete, while the ready callback sends its own
    // through kCdRetry.
    EXPECT_EQ(args(g.calls_of(kCdRetryComplete).at(0), 3), (std::vector<u32>{kCdCmdPause, 0, 0}));
    EXPECT_EQ(args(g.calls_of(kCdRetry).at(0), 3), (std::vector<u32>{kCdCmdSetmode, 0x80155529, 0}));
    EXPECT_EQ(record_byte(g, kCdrDriveMode), kCdDataMode);
    EXPECT_EQ(g.calls_of(kVsync).at(0).a[0], 3u);
    EXPECT_EQ(byte_of(g, kCdAudioState), 0u);
    EXPECT_EQ(g.m.sequence_of({kCdSetReadyCallback, kCdRetryComplete, kCdRetry, kVsync}),
              (std::vector<u32>{kCdSetReadyCallback, kCdRetryComplete, kCdRetry, kVsync}));
}

// Both callbacks gone before the Pause; the record zero but for the data mode, the bytes
// below it kept, both states 0.
TEST(CdStreamReset, StopsTheDriveAndClearsTheRecord)
{
    Audio a;
    GameMachine& g = a.g;
    g.record_calls(kCdSetSyncCallback);
    // One pattern runs from the image fields below the record to four bytes past its end, so a
    // clear that starts too low or runs too far shows up as a changed byte.
    g.m.fill(kCdImageX, kCdRequestBlock + kCdRequestBlockBytes + 4 - kCdImageX, 0x6B);
    g.put_word(kCdReadState, 1);
    put_byte(g, kCdAudioState, 3);
    // The first Pause is refused and the second accepted, which is why kCdRetryComplete stands
    // twice in the expected sequence.
    Answers pause{{0, 1}};
    answer_from(g, kCdRetryComplete, pause);
    ASSERT_EQ(g.call(kCdStreamReset), End::Returned);
    EXPECT_EQ(g.calls_of(kCdSetReadyCallback).at(0).a[0], 0u);
    EXPECT_EQ(g.calls_of(kCdSetSyncCallback).at(0).a[0], 0u);
    EXPECT_EQ(g.m.sequence_of({kCdSetReadyCallback, kCdSetSyncCallback, kCdRetryComplete, kCdRetry, kVsync}),
              (std::vector<u32>{kCdSetReadyCallback, kCdSetSyncCallback, kCdRetryComplete, kCdRetryComplete, kCdRetry,
                                kVsync}));
    // Setting the drive mode must survive the clear: if the record were zeroed after the mode was
    // stored, this byte would read 0.
    std::string expected(kCdRequestBlockBytes, '\0');
    expected[kCdrDriveMode] = static_cast<char>(kCdDataMode);
    EXPECT_EQ(g.bytes(kRecord, kCdRequestBlockBytes), expected);
    EXPECT_EQ(g.bytes(kCdAudioMix, 4), std::string(4, '\x6B'));
    EXPECT_EQ(g.bytes(kCdImageX, 12), std::string(12, '\x6B'));
    EXPECT_EQ(g.bytes(kRecord + kCdRequestBlockBytes, 4), std::string(4, '\x6B')) << "nothing past the record";
    EXPECT_EQ(g.word(kCdReadState), 0u);
    EXPECT_EQ(byte_of(g, kCdAudioState), 0u);
}

} // namespace
