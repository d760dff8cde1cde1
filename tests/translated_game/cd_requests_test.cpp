// The task-time side of the CD request layer with the CD library stood in by doubles that
// answer as a case says: the start-up's clear and its commands, the file lookup's entry
// (file numbers used whole), the two request starts (the seek wait, what each clears and
// keeps, the position it builds) and the streamed read start (the drain, a refused Setmode
// and a refused ReadN, the callbacks installed before the state is set), one path's cycles
// and the resume points of the read start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/cd_request_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;

std::string bcd_position(u32 sector)
{
    const u32 n = sector + 150;
    const auto bcd = [](u32 v) { return static_cast<char>((v / 10) << 4 | v % 10); };
    return std::string{bcd(n / 4500), bcd(n / 75 % 60), bcd(n % 75)};
}

TEST(CdStreamInit, ClearsTheRecordByteByByteAndSetsTheDataModeUntilTheLibraryStarts)
{
    GameMachine g;
    g.m.fill(kCdImageX, kCdRequestBlock + kCdRequestBlockBytes + 8 - kCdImageX, 0xC3);
    Answers lib{{0, 0, 1}}, setmode{{0, 1}};
    answer_from(g, kCdStartUp, lib);
    answer_from(g, kCdRetry, setmode);
    g.record_calls(kVsync);
    ASSERT_EQ(g.call(kCdStreamInit), End::Returned);
    std::string expected(kCdRequestBlockBytes, '\0');
    expected[kCdrDriveMode] = static_cast<char>(kCdDataMode);
    EXPECT_EQ(g.bytes(kCdRequestBlock, kCdRequestBlockBytes), expected);
    EXPECT_EQ(g.bytes(kCdImageX, kCdRequestBlock - kCdImageX), std::string(kCdRequestBlock - kCdImageX, '\xC3'))
        << "the image cursor and the mixing volumes below the record";
    EXPECT_EQ(g.bytes(kCdRequestBlock + kCdRequestBlockBytes, 8), std::string(8, '\xC3')) << "nothing past it";
    EXPECT_EQ(g.calls_of(kCdStartUp).size(), 3u);
    ASSERT_EQ(g.calls_of(kCdRetry).size(), 2u);
    for (const auto& c : g.calls_of(kCdRetry))
        EXPECT_EQ(std::vector<u32>(c.a, c.a + 3), (std::vector<u32>{kCdCmdSetmode, 0x80155529, 0}));
    ASSERT_EQ(g.calls_of(kVsync).size(), 1u);
    EXPECT_EQ(g.calls_of(kVsync)[0].a[0], 3u);
    EXPECT_EQ(g.m.sequence_of({kCdStartUp, kCdRetry, kVsync}),
              (std::vector<u32>{kCdStartUp, kCdStartUp, kCdStartUp, kCdRetry, kCdRetry, kVsync}));
}

TEST(CdFileLookup, CopiesTheEntryOfTheFileNumberUsedWhole)
{
    struct Case {
        u32 file;
        u32 entry;
    } cases[] = {
        {0, kCdFileTable},
        {5, kCdFileTable + 60},
        {138, 0x801375F4},              // the table's last entry, before the part handlers
        {0x15555556, kCdFileTable + 8}, // 12 x n past 2^32: the index is not masked
    };
    GameMachine g;
    constexpr u32 kRecord = 0x80120000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        g.put_word(c.entry, 0x11000000 + c.file);
        g.put_word(c.entry + 4, 0x22000000 + c.file);
        g.put_word(c.entry + 8, 0x33000000 + c.file);
        g.m.fill(kRecord, kCdRequestBlockBytes, 0x5A);
        ASSERT_EQ(g.call(kCdFileLookup, {c.file, kRecord}), End::Returned);
        EXPECT_EQ(g.word(kRecord + kCdrStartSector), 0x11000000 + c.file);
        EXPECT_EQ(g.word(kRecord + kCdrSize), 0x22000000 + c.file);
        EXPECT_EQ(g.word(kRecord + kCdrFileWord2), 0x33000000 + c.file);
        EXPECT_EQ(g.word(kRecord + kCdrRemaining), 0x5A5A5A5Au) << "nothing else written";
        EXPECT_EQ(g.word(kRecord + kCdrDest), 0x5A5A5A5Au);
    }
    // Fifteen instructions, three of them loads.
    g.time_loads(false);
    ASSERT_EQ(g.call(kCdFileLookup, {5, kRecord}), End::Returned);
    EXPECT_EQ(g.cycles(), 15u - 3u);
}

// The two starts after a drive that seeks twice: three status calls, then each clears what
// it clears (the streamed start its flags, tag and bank count; the direct load only the
// state), takes the entry, builds the position and starts its read with the record.
TEST(CdRequestStarts, WaitForTheSeekAndClearWhatTheirKindClears)
{
    struct Case {
        const char* what;
        u32 start, begin;
        bool streamed;
    } cases[] = {
        {"streamed", kCdRequestStart, kCdStreamReadBegin, true},
        {"direct", kCdFileLoad, kCdDirectReadBegin, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine g;
        g.put_word(kCdFileTable + 12 * 7, 4321);
        g.put_word(kCdFileTable + 12 * 7 + 4, 9000);
        g.put_word(kCdFileTable + 12 * 7 + 8, 77);
        g.put_word(kCdReadState, 2);
        g.put_word(kCdStreamTag, 0xAAAA);
        put_byte(g, kCdRequestBlock + kCdrBankPending, 3);
        put_byte(g, kCdRequestBlock + kCdrErrorFlags, 0x11);
        Answers status{{0x42, 0x40, 0x02}};
        answer_from(g, kCdDriveStatus, status);
        g.record_calls(c.begin, 0, 0, [&](CPUState*) {});
        ASSERT_EQ(g.call(c.start, {7, 0x80140000}), End::Returned);
        EXPECT_EQ(g.calls_of(kCdDriveStatus).size(), 3u);
        for (const auto& s : g.calls_of(kCdDriveStatus))
            EXPECT_EQ(s.a[0], kCdRequestBlock);
        ASSERT_EQ(g.calls_of(c.begin).size(), 1u);
        EXPECT_EQ(g.calls_of(c.begin)[0].a[0], kCdRequestBlock);
        EXPECT_EQ(g.word(kCdReadState), 0u);
        EXPECT_EQ(record_word(g, kCdrStartSector), 4321u);
        EXPECT_EQ(record_word(g, kCdrSize), 9000u);
        EXPECT_EQ(record_word(g, kCdrFileWord2), 77u);
        EXPECT_EQ(g.bytes(kCdRequestBlock + kCdrPos, 3), bcd_position(4321));
        EXPECT_EQ(g.word(kCdStreamTag), c.streamed ? 0u : 0xAAAAu);
        EXPECT_EQ(record_byte(g, kCdrBankPending), c.streamed ? 0u : 3u);
        EXPECT_EQ(record_byte(g, kCdrErrorFlags), c.streamed ? 0u : 0x11u) << "the direct start clears it itself";
        if (!c.streamed) {
            EXPECT_EQ(record_word(g, kCdrDest), 0x80140000u);
            EXPECT_EQ(record_word(g, kCdrDestStart), 0x80140000u);
        }
    }
}

// The streamed read start: the counters reset and nothing else, the seek waited for, two
// pending events drained, Setmode refused once (back to the seek wait), the callbacks
// installed before the state is 1, ReadN refused once (Setloc again).
TEST(CdStreamReadBegin, ResetsOnlyTheCountersAndRepeatsRefusedCommands)
{
    GameMachine g;
    constexpr u32 kRecord = kCdRequestBlock;
    for (u32 f : {kCdrSectorsSeen, kCdrQueueTaken, kCdrQueueAdded})
        g.put_word(kRecord + f, 9);
    g.put_word(kCdBytesLoaded, 9);
    put_byte(g, kRecord + kCdrQueueBusy, 1);
    put_byte(g, kRecord + kCdrQueueRead, 5);
    put_byte(g, kRecord + kCdrQueueWrite, 6);
    put_byte(g, kRecord + kCdrErrorFlags, 0x04);
    g.put_word(kRecord + kCdrQueueKind + 4 * 5, 0x101);
    Answers status{{0x40, 0x02}}, drain{{1, 1, 0}}, commands{{0, 1, 1, 0, 1, 1}}, ready_set{{0}}, done_set{{0}};
    answer_from(g, kCdDriveStatus, status);
    answer_from(g, kCdReadyWaitEntry, drain);
    answer_from(g, kCdRetry, commands, [&] { return g.word(kCdReadState); });
    answer_from(g, kCdSetReadyCallback, ready_set, [&] { return g.word(kCdReadState); });
    answer_from(g, kCdSetSyncCallback, done_set);
    ASSERT_EQ(g.call(kCdStreamReadBegin, {kRecord}), End::Returned);
    for (u32 f : {kCdrSectorsSeen, kCdrQueueTaken, kCdrQueueAdded})
        EXPECT_EQ(g.word(kRecord + f), 0u) << f;
    EXPECT_EQ(g.word(kCdBytesLoaded), 0u);
    EXPECT_EQ(record_byte(g, kCdrQueueBusy), 0u);
    EXPECT_EQ(record_byte(g, kCdrQueueRead), 5u);
    EXPECT_EQ(record_byte(g, kCdrQueueWrite), 6u);
    EXPECT_EQ(record_byte(g, kCdrErrorFlags), 0x04u);
    EXPECT_EQ(g.word(kRecord + kCdrQueueKind + 4 * 5), 0x101u);
    EXPECT_EQ(g.word(kCdReadState), kCdReadRunning);
    // Setmode refused, Setmode, Setloc, ReadN refused, Setloc, ReadN.
    std::vector<std::vector<u32>> issued;
    for (const auto& c : g.calls_of(kCdRetry))
        issued.push_back({c.a[0], c.a[1], c.a[2]});
    const std::vector<u32> setmode{kCdCmdSetmode, kRecord + kCdrDriveMode, 0}, setloc{kCdCmdSetloc, kRecord, 0},
        readn{6, 0, 0};
    EXPECT_EQ(issued, (std::vector<std::vector<u32>>{setmode, setmode, setloc, readn, setloc, readn}));
    EXPECT_EQ(commands.seen, (std::vector<u32>{0, 0, 1, 1, 1, 1})) << "the state set after the callbacks";
    EXPECT_EQ(ready_set.seen, (std::vector<u32>{0}));
    EXPECT_EQ(g.calls_of(kCdDriveStatus).size(), 3u) << "the seek wait again after the refused Setmode";
    EXPECT_EQ(g.calls_of(kCdReadyWaitEntry).size(), 4u) << "two events and none, then none";
    for (const auto& c : g.calls_of(kCdReadyWaitEntry))
        EXPECT_EQ(std::vector<u32>(c.a, c.a + 2), (std::vector<u32>{1, 0}));
    ASSERT_EQ(g.calls_of(kCdSetReadyCallback).size(), 1u);
    EXPECT_EQ(g.calls_of(kCdSetReadyCallback)[0].a[0], kCdStreamSectorCb);
    ASSERT_EQ(g.calls_of(kCdSetSyncCallback).size(), 1u);
    EXPECT_EQ(g.calls_of(kCdSetSyncCallback)[0].a[0], kCdCommandDoneCb);
}

// The read starts' resume points: an interrupt at each block start leaves what the run
// without it left.
TEST(CdReadBegins, ResumePointsLeaveWhatTheRunLeft)
{
    GameMachine g;
    Answers status{{0x40, 0x02}}, drain{{1, 0}}, commands{{0, 1, 0, 1, 1}};
    const auto run = [&](size_t i) {
        g.forget_calls();
        answer_from(g, kCdDriveStatus, status);
        answer_from(g, kCdReadyWaitEntry, drain);
        answer_from(g, kCdRetry, commands);
        g.record_calls(kCdSetReadyCallback);
        g.record_calls(kCdSetSyncCallback);
        g.m.fill(kCdRequestBlock, kCdRequestBlockBytes, 0);
        g.put_word(kCdRequestBlock + kCdrSize, 1234);
        g.put_word(kCdRequestBlock + kCdrDestStart, 0x80150000);
        EXPECT_EQ(g.call(i == 0 ? kCdStreamReadBegin : kCdDirectReadBegin, {kCdRequestBlock}), End::Returned);
        std::string out = g.bytes(kCdRequestBlock, kCdRequestBlockBytes) + g.bytes(kCdReadState, 4);
        out += std::to_string(g.calls_of(kCdRetry).size()) + "," + std::to_string(g.calls_of(kCdReadyWaitEntry).size());
        return out;
    };
    const std::vector<u32> starts{0x800FBA68, 0x800FBA74, 0x800FBA80, 0x800FBA8C, 0x800FBAA4, 0x800FBABC,
                                  0x800FBAC8, 0x800FBAD0, 0x800FBAE0, 0x800FBAFC, 0x800FB854, 0x800FB860,
                                  0x800FB878, 0x800FB890, 0x800FB89C, 0x800FB8A4, 0x800FB8B4, 0x800FB8D0};
    EXPECT_EQ(check_resumes(g, starts, 2, run), std::vector<u32>{});
}

} // namespace
