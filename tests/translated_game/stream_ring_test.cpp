// The movie-stream ring: the take and release of whole frames by the slot-status protocol
// (wrap markers, taken frames, counts of 0 and below), the records' clear, the reset through
// the ring's set-up, the parameters, the start and stop with their calls and register
// writes, the frame completion and the position query on the library's own conversions;
// and the sector-ready handler fed sectors from a memory image (the ring's placement, the
// order and identity checks, the start-frame wait, the end of the range, the wrap to slot
// 0, the ring full, the deferral, the drive's status), with a frame bigger than the ring
// and a frame whose later sectors claim more dropped before anything is written past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/translated_game/cd_drive_data.h"
#include "tests/translated_game/cd_rig.h"
#include "tests/translated_game/game_records.h"
#include "translated_bios/tty_line_log.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/stream_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using Access = ScriptedDrive::Access;

constexpr u32 kV0 = 2;
constexpr u32 kRing = 0x80100000;
constexpr u32 kSlots = 8;
constexpr u32 kOut = 0x80120000;            // where the take puts its two addresses
constexpr u32 kUntouched = 0x5A5A5A5A;
constexpr u32 kFrameCallbackAt = 0x80160000;
constexpr u32 kEndCallbackAt = 0x80160100;

u32 record(u32 slot)
{
    return kRing + kStreamRecordBytes * slot;
}

u32 data_slot(u32 slot)
{
    return kRing + kStreamRecordBytes * kSlots + kStreamSlotBytes * slot;
}

constexpr u32 kRingEnd = kRing + kStreamSectorBytes * kSlots;

// The ring set up through the library's own set-up (which resets it) with every slot's
// status given, the rest of each record and the bytes past the ring marked.
void lay_ring(GameMachine& g, const std::vector<u16>& statuses)
{
    g.m.fill(kRing, kRingEnd - kRing, 0);  // nothing an earlier case left
    ASSERT_EQ(g.call(kStreamRingSetUp, {kRing, kSlots}), End::Returned);
    for (u32 i = 0; i < kSlots; ++i) {
        g.put_half(record(i), i < statuses.size() ? statuses[i] : 0);
        g.put_half(record(i) + 2, 0x7777);
    }
    g.m.fill(kRingEnd, 64, 0xEE);
}

std::vector<u16> statuses(const GameMachine& g)
{
    std::vector<u16> out;
    for (u32 i = 0; i < kSlots; ++i)
        out.push_back(g.half(record(i)));
    return out;
}

// ---- Take ----
TEST(StreamTake, HandsOutACompleteFrameAtTheReadSlot)
{
    struct Case {
        const char* what;
        std::vector<u16> before;
        u32 read_slot, end_frame;
        u32 v0, slot;               // slot handed out
        std::vector<u16> after;
        u32 read_after;
    } cases[] = {
        {"a complete frame", {0, 0, 2, 3, 0}, 2, 0, 0, 2, {0, 0, 4, 3, 0}, 2},
        {"a taken frame", {0, 0, 4, 3, 0}, 2, 0, 1, 0, {0, 0, 4, 3, 0}, 2},
        {"a stored sector", {0, 0, 3}, 2, 0, 1, 0, {0, 0, 3}, 2},
        {"a free slot", {}, 2, 0, 1, 0, {}, 2},
        {"a wrap marker, no end frame: it stays", {2, 3, 0, 0, 0, 1}, 5, 0, 0, 0, {4, 3, 0, 0, 0, 1}, 0},
        {"a wrap marker with an end frame: removed", {2, 3, 0, 0, 0, 1}, 5, 0xFFFFFFFF, 0, 0, {4, 3, 0, 0, 0, 0}, 0},
        {"a wrap marker before a free slot 0", {0, 0, 0, 0, 0, 1}, 5, 7, 1, 0, {0, 0, 0, 0, 0, 0}, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_ring(g, c.before);
        g.put_word(kStreamReadSlot, c.read_slot);
        g.put_word(kStreamEndFrame, c.end_frame);
        g.put_word(kOut, kUntouched);
        g.put_word(kOut + 4, kUntouched);
        ASSERT_EQ(g.call(kStreamTake, {kOut, kOut + 4}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        std::vector<u16> after = c.after;
        after.resize(kSlots, 0);
        EXPECT_EQ(statuses(g), after);
        EXPECT_EQ(g.word(kStreamReadSlot), c.read_after);
        EXPECT_EQ(g.word(kOut), c.v0 == 0 ? data_slot(c.slot) : kUntouched);
        EXPECT_EQ(g.word(kOut + 4), c.v0 == 0 ? record(c.slot) : kUntouched);
    }
}

// ---- Release ----
TEST(StreamRelease, FreesATakenFramesSlotsAndMovesTheReadSlotPastThem)
{
    struct Case {
        const char* what;
        std::vector<u16> before;
        u32 slot, offset;   // the address given: slot's data + offset
        u16 count;          // the record's sector count
        u32 v0;
        std::vector<u16> after;
        u32 read_after;
    } cases[] = {
        {"three sectors", {0, 4, 3, 3, 2}, 1, 0, 3, 0, {0, 0, 0, 0, 2}, 4},
        {"an address inside the slot", {0, 4, 3, 3, 2}, 1, 100, 3, 0, {0, 0, 0, 0, 2}, 4},
        {"ending before the last slot", {0, 0, 0, 0, 0, 4, 3, 0}, 5, 0, 2, 0, {}, kSlots - 1},
        {"not taken", {0, 2, 3, 3}, 1, 0, 3, 1, {0, 2, 3, 3}, 9},
        {"a later slot of a taken frame", {0, 4, 3, 3}, 2, 0, 3, 1, {0, 4, 3, 3}, 9},
        {"no sectors", {0, 4, 3}, 1, 0, 0, 0, {0, 4, 3}, 1},
        {"a negative count", {0, 4, 3}, 1, 0, 0xFFFE, 0, {0, 4, 3}, 1},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_ring(g, c.before);
        for (u32 i = 0; i < kSlots; ++i)
            g.put_half(record(i) + kStreamSectorCount, c.count);
        g.put_word(kStreamReadSlot, 9);
        ASSERT_EQ(g.call(kStreamRelease, {data_slot(c.slot) + c.offset}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.v0);
        std::vector<u16> after = c.after;
        after.resize(kSlots, 0);
        EXPECT_EQ(statuses(g), after);
        EXPECT_EQ(g.word(kStreamReadSlot), c.read_after);
        EXPECT_EQ(g.half(record(1) + 2), 0x7777) << "only the status halves";
    }
}

// The release's loop in guest cycles, loads untimed: every sector more of the frame costs one
// pass of the status store, the steps and the test; the slot's division and the rest the same.
TEST(StreamRelease, EachSectorFreedCostsOnePass)
{
    GameMachine g;
    g.time_loads(false);
    const u64 pass = instructions_of({{0x800D14C0, 0x800D14D4}});
    u64 one = 0;
    for (u16 count : {1, 2, 3, 5}) {
        SCOPED_TRACE(count);
        for (int warm = 0; warm < 2; ++warm) {
            lay_ring(g, {0, 0, 4, 3, 3, 3, 3, 3});
            for (u32 i = 0; i < kSlots; ++i)
                g.put_half(record(i) + kStreamSectorCount, count);
            ASSERT_EQ(g.call(kStreamRelease, {data_slot(2)}), End::Returned);
        }
        EXPECT_EQ(g.r[kV0], 0u);
        EXPECT_EQ(g.word(kStreamReadSlot), 2u + count);
        for (u32 i = 2; i < 8; ++i)
            EXPECT_EQ(g.half(record(i) + kStreamStatus), i < 2u + count ? 0 : (i == 2 ? 4 : 3)) << i;
        if (count == 1)
            one = g.cycles();
        EXPECT_EQ(g.cycles() - one, (count - 1) * pass);
    }
}

// ---- The records' clear and the reset ----
TEST(StreamRecords, TheClearWritesTheFirstWordOfEachRecordOnly)
{
    struct Case {
        u32 first, count;
    } cases[] = {{0, 0}, {2, 3}, {0, kSlots}, {7, 1}};
    GameMachine g;
    for (const Case& c : cases) {
        lay_ring(g, std::vector<u16>(kSlots, 3));
        ASSERT_EQ(g.call(kStreamClearRecords, {c.first, c.count}), End::Returned);
        for (u32 i = 0; i < kSlots; ++i) {
            const bool cleared = i >= c.first && i < c.first + c.count;
            EXPECT_EQ(g.word(record(i)), cleared ? 0u : 0x77770003u) << c.first << "+" << c.count << " slot " << i;
        }
        EXPECT_EQ(g.bytes(kRingEnd, 4), std::string(4, '\xEE'));
    }
    // In guest cycles, loads untimed: the count's test; the offset's set-up and a pass a record
    // (the ring's base read afresh: one load); the return.
    g.time_loads(false);
    for (u32 count : {0u, 1u, 4u, kSlots}) {
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kStreamClearRecords, {0, count}), End::Returned);
        EXPECT_EQ(g.cycles(), instructions_of({{kStreamClearRecords, 0x800D1530}, {0x800D1558, kStreamClearRecords + 4 * 14}}) +
                                  (count != 0 ? instructions_of({{0x800D1530, 0x800D1538}}) : 0) +
                                  count * (instructions_of({{0x800D1538, 0x800D1558}}) - 1))
            << count;
    }
}

TEST(StreamRecords, TheSetUpResetsTheRingAndTheAssembly)
{
    GameMachine g;
    ASSERT_EQ(g.call(kStreamRingSetUp, {kRing, kSlots}), End::Returned);
    for (u32 i = 0; i < kSlots + 1; ++i)
        g.put_word(record(i), 0x01600003);
    for (u32 word : {kStreamReadSlot, kStreamFrameSlot, kStreamWriteSlot, kStreamLastPending, kStreamDeferred,
                     kStreamCurFrame})
        g.put_word(word, 5);
    g.put_half(kStreamNextSector, 5);
    g.m.forget_log();
    ASSERT_EQ(g.call(kStreamRingSetUp, {kRing, kSlots}), End::Returned);
    for (u32 word : {kStreamReadSlot, kStreamFrameSlot, kStreamWriteSlot, kStreamLastPending, kStreamDeferred,
                     kStreamCurFrame})
        EXPECT_EQ(g.word(word), 0u) << std::hex << word;
    EXPECT_EQ(g.half(kStreamNextSector), 0u);
    for (u32 i = 0; i < kSlots; ++i)
        EXPECT_EQ(g.word(record(i)), 0u) << i;
    EXPECT_EQ(g.word(record(kSlots)), 0x01600003u) << "the first data slot's word is no record";
    const auto clears = g.m.calls_to(kStreamClearRecords);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].a[0], 0u);
    EXPECT_EQ(clears[0].a[1], kSlots);
}

// ---- Parameters ----
TEST(StreamParameters, StoreTheRangeAndCallbacksAndClearTheAssembly)
{
    GameMachine g;
    lay_ring(g, {2, 3});
    for (u32 word : {kStreamMemSource, kStreamChannel, kStreamNextChannel, kStreamCurFrame, kStreamWaitStart})
        g.put_word(word, 9);
    g.put_half(kStreamNextSector, 9);
    ASSERT_EQ(g.call(kStreamParameters, {0x17, 12, 0xFFFFFFFF, kFrameCallbackAt}, {kEndCallbackAt}), End::Returned);
    EXPECT_EQ(g.word(kStreamWaitStart), 1u);
    EXPECT_EQ(g.word(kStreamStartFrame), 12u);
    EXPECT_EQ(g.word(kStreamEndFrame), 0xFFFFFFFFu);
    EXPECT_EQ(g.word(kStreamFrameCallback), kFrameCallbackAt);
    EXPECT_EQ(g.word(kStreamEndCallback), kEndCallbackAt);
    EXPECT_EQ(g.word(kStreamDecoderSync), 1u) << "mode bit 0 alone";
    for (u32 word : {kStreamMemSource, kStreamChannel, kStreamNextChannel, kStreamCurFrame})
        EXPECT_EQ(g.word(word), 0u) << std::hex << word;
    EXPECT_EQ(g.half(kStreamNextSector), 0u);
    std::vector<u16> after{2, 3};
    after.resize(kSlots, 0);
    EXPECT_EQ(statuses(g), after) << "the slots untouched";
    const auto range = g.m.calls_to(kStreamSetRange);
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].a[0], 1u);
}

// ---- Start and stop ----
TEST(StreamStart, SetsTheModeInstallsTheCallbacksAndReads)
{
    constexpr u32 kKept = 0x80107000;
    struct Case {
        u32 mode;
        bool installs;
        u32 data_only;
        u32 read_result;
    } cases[] = {
        {0x1C8, true, 1, 1},
        {0x1E8, true, 0, 1},
        {0x0C8, false, 7, 1},
        {0x1C8, true, 1, 0},
    };
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        g.forget_calls();
        std::vector<u32> parameters;
        g.record_calls(kCdRetry, 0, 0, [&](CPUState* ctx) {
            parameters.push_back(ctx->gpr[5] != 0 ? g.bytes(ctx->gpr[5], 1)[0] & 0xFF : 0x100);
            ctx->gpr[kV0] = ctx->gpr[4] == kStreamCmdReadS ? c.read_result : 1;
        });
        g.record_calls(kCdSetDmaCallback);
        g.put_word(kStreamDataOnly, 7);
        g.put_word(kCdReadyCallback, kKept);
        ASSERT_EQ(g.call(kStreamStart, {c.mode}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.read_result);
        const auto& retries = g.calls_of(kCdRetry);
        ASSERT_EQ(retries.size(), 2u);
        EXPECT_EQ(retries[0].a[0], kCdCmdSetmode);
        EXPECT_EQ(retries[0].a[2], 0u);
        EXPECT_EQ(retries[1].a[0], kStreamCmdReadS);
        EXPECT_EQ(retries[1].a[1], 0u);
        EXPECT_EQ(retries[1].a[2], 0u);
        EXPECT_EQ(parameters, (std::vector<u32>{c.mode & 0xFF, 0x100}));
        EXPECT_EQ(g.word(kStreamDataOnly), c.data_only);
        EXPECT_EQ(g.word(kCdReadyCallback), c.installs ? kStreamDataReady : kKept);
        ASSERT_EQ(g.calls_of(kCdSetDmaCallback).size(), c.installs ? 1u : 0u);
        if (c.installs) {
            EXPECT_EQ(g.calls_of(kCdSetDmaCallback)[0].a[0], kStreamFrameDone);
        }
    }
}

TEST(StreamStop, RemovesBothCallbacksAndTheRequestInOneCriticalSection)
{
    GameMachine g;
    g.record_calls(kCdSetDmaCallback);
    g.put_word(kCdReadyCallback, kStreamDataReady);
    lay_ring(g, {2, 3});
    ScriptedDrive d;
    g.forget_calls();
    ASSERT_EQ(g.call(kStreamStop), End::Returned);
    EXPECT_EQ(g.m.sequence_of({kEnterCriticalSection, kCdSetDmaCallback, kCdSetReadyCallback, kLeaveCriticalSection}),
              (std::vector<u32>{kEnterCriticalSection, kCdSetDmaCallback, kCdSetReadyCallback, kLeaveCriticalSection}));
    EXPECT_EQ(g.calls_of(kCdSetDmaCallback).at(0).a[0], 0u);
    EXPECT_EQ(g.word(kCdReadyCallback), 0u);
    EXPECT_EQ(d.log, (std::vector<Access>{{'W', 0, 0, 0}, {'W', 3, 0, 0}}));
    std::vector<u16> after{2, 3};
    after.resize(kSlots, 0);
    EXPECT_EQ(statuses(g), after) << "the ring untouched";
}

// ---- Frame completion and the position query ----
TEST(StreamFrameDone, MarksTheFrameKeepsItsPositionAndCallsBack)
{
    for (u32 callback : {kFrameCallbackAt, 0u}) {
        SCOPED_TRACE(callback);
        GameMachine g;
        lay_ring(g, {0, 0, 3, 3, 3});
        g.record_calls(kFrameCallbackAt);
        g.put_word(kStreamFrameSlot, 2);
        g.put_word(kStreamWriteSlot, 5);
        g.put_word(kStreamLastPending, 1);
        g.put_word(kStreamFrameCallback, callback);
        g.put_bytes(record(2) + kStreamRawAddress, bytes_of({0x00, 0x02, 0x17, 0x02}));
        g.put_word(record(2) + kStreamFrameNumber, 0x00030029);
        ASSERT_EQ(g.call(kStreamFrameDone), End::Returned);
        EXPECT_EQ(g.half(record(2)), kSlotFrame);
        EXPECT_EQ(g.half(record(3)), kSlotStored);
        EXPECT_EQ(g.bytes(kStreamLastPos, 4), bytes_of({0x00, 0x02, 0x17, 0x02}));
        EXPECT_EQ(g.word(kStreamLastFrame), 0x00030029u);
        EXPECT_EQ(g.word(kStreamFrameSlot), 5u);
        EXPECT_EQ(g.word(kStreamLastPending), 0u);
        EXPECT_EQ(g.calls_of(kFrameCallbackAt).size(), callback != 0 ? 1u : 0u);
    }
}

u32 bcd(u32 v)
{
    return (v / 10) << 4 | v % 10;
}

TEST(StreamPosition, GivesTheSectorAfterTheLastFramesFirst)
{
    constexpr u32 kRecord = 0x80108001;
    struct Case {
        u32 data_only, sector;
    } cases[] = {{0, 0}, {0, 74}, {0, 4499 - 150}, {0, 123456}, {1, 100}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        const u32 n = c.sector + 150;
        g.put_bytes(kStreamLastPos, bytes_of({static_cast<int>(bcd(n / 4500)), static_cast<int>(bcd(n / 75 % 60)),
                                              static_cast<int>(bcd(n % 75)), 0x02}));
        g.put_word(kStreamLastFrame, 0x4321);
        g.put_word(kStreamDataOnly, c.data_only);
        g.put_word(kRecord - 1, kUntouched);
        ASSERT_EQ(g.call(kStreamPosition, {kRecord}), End::Returned);
        if (c.data_only != 0) {
            EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
            EXPECT_EQ(g.word(kRecord - 1), kUntouched);
            continue;
        }
        EXPECT_EQ(g.r[kV0], 0x4321u);
        const u32 next = n + 1;
        EXPECT_EQ(g.bytes(kRecord, 3), bytes_of({static_cast<int>(bcd(next / 4500)), static_cast<int>(bcd(next / 75 % 60)),
                                                 static_cast<int>(bcd(next % 75))}));
    }
}

// ---- The sector-ready handler on a memory image of sectors ----

constexpr u32 kImage = 0x80130000;  // the memory source
constexpr u32 kDecoderControl = 0x80120100;

struct Fed {
    StreamSector sector;
    u32 code;  // stream_event after it (0: left as it was, 0x55 beforehand)
};

struct HandlerCase {
    const char* what;
    u32 start_frame, end_frame;
    u32 write_slot;                 // frame slot the same
    std::vector<u16> before;        // statuses
    std::vector<Fed> fed;
    std::vector<u16> after;
    u32 write_after, frame_after;
    u32 frames_done, ends;          // frame and end callback calls
    std::vector<u32> stored;        // data slots that hold the fed sector's data, in feeding order
};

StreamSector sector(u32 frame, u16 index, u16 count, u16 channel = 0, u16 identifier = 0x0160)
{
    return {identifier, channel, index, count, frame, stream_data(frame * 64 + index)};
}

const HandlerCase kHandlerCases[] = {
    {"a frame in order", 0, 0xFFFFFFFF, 0, {}, {{sector(1, 0, 3), 10}, {sector(1, 1, 3), 10}, {sector(1, 2, 3), 10}},
     {2, 3, 3}, 3, 3, 1, 0, {0, 1, 2}},
    {"a frame after another", 0, 0xFFFFFFFF, 3, {4, 3, 3}, {{sector(2, 0, 2), 10}, {sector(2, 1, 2), 10}},
     {4, 3, 3, 2, 3}, 5, 5, 1, 0, {3, 4}},
    {"a frame moved to slot 0", 0, 0xFFFFFFFF, 5, {}, {{sector(7, 0, 3), 10}, {sector(7, 1, 3), 10},
     {sector(7, 2, 3), 10}}, {2, 3, 3, 0, 0, 1}, 3, 3, 1, 0, {0, 1, 2}},
    {"no room: slot 0 taken", 0, 0xFFFFFFFF, 5, {4}, {{sector(7, 0, 3), 9}, {sector(7, 1, 3), 6},
     {sector(7, 2, 3), 6}}, {4}, 5, 5, 0, 0, {}},
    {"the pass ends without an end frame", 0, 0, 6, {}, {{sector(7, 0, 3), 8}}, {0, 0, 0, 0, 0, 0, 1}, 6, 6, 0, 1,
     {}},
    {"a sector out of order", 0, 0xFFFFFFFF, 2, {}, {{sector(3, 0, 3), 10}, {sector(3, 2, 3), 6}}, {}, 2, 2, 0, 0,
     {}},
    {"another frame's sector", 0, 0xFFFFFFFF, 0, {}, {{sector(3, 0, 3), 10}, {sector(4, 1, 3), 6}}, {}, 0, 0, 0, 0,
     {}},
    {"a frame number with a low half of 0", 0, 0xFFFFFFFF, 0, {}, {{sector(0x10000, 0, 2), 10},
     {sector(0x20000, 1, 2), 10}}, {2, 3}, 2, 2, 1, 0, {0, 1}},
    {"the start-frame wait", 5, 0xFFFFFFFF, 0, {}, {{sector(3, 0, 2), 0}, {sector(4, 0, 2), 0},
     {sector(5, 1, 2), 6}, {sector(5, 0, 2), 10}, {sector(5, 1, 2), 10}}, {2, 3}, 2, 2, 1, 0, {0, 1}},
    {"the end of the range", 0, 3, 1, {4}, {{sector(3, 0, 2), 7}}, {4}, 1, 1, 0, 1, {}},
    {"another channel", 0, 0xFFFFFFFF, 0, {}, {{sector(1, 0, 1, 2), 5}}, {}, 0, 0, 0, 0, {}},
    {"not a stream sector", 0, 0xFFFFFFFF, 0, {}, {{sector(1, 0, 1, 0, 0x0161), 5}}, {}, 0, 0, 0, 0, {}},
    {"the ring full", 0, 0xFFFFFFFF, 1, {0, 4}, {{sector(1, 0, 1), 4}}, {0, 4}, 1, 1, 0, 0, {}},
    // Beyond what the ring holds: dropped before a byte lands past it.
    {"a frame bigger than the ring", 0, 0xFFFFFFFF, 0, {}, {{sector(1, 0, kSlots), 9}, {sector(1, 1, kSlots), 6}},
     {}, 0, 0, 0, 0, {}},
    {"a frame of no sectors", 0, 0xFFFFFFFF, 6, {}, {{sector(1, 0, 0), 9}}, {}, 6, 6, 0, 0, {}},
    {"later sectors claiming more", 0, 0xFFFFFFFF, 5, {}, {{sector(1, 0, 2), 10}, {sector(1, 1, 5), 10},
     {sector(1, 2, 5), 6}, {sector(1, 3, 5), 6}}, {}, 5, 5, 0, 0, {}},
};

// The handler's doubles: the drive library's data-side poll answering kind 1 with the case's
// status byte, the two callbacks recorded; the ring laid; the assembly idle; the memory
// image as the source.
struct HandlerRig {
    HandlerRig(GameMachine& g, const HandlerCase& c, u8 status = 0x22, u32 kind = 1) : g(g)
    {
        g.record_calls(kCdReadyWaitEntry, 0, kind, [&g, status](CPUState* ctx) {
            g.put_bytes(ctx->gpr[5], bytes_of({status, 0, 0, 0, 0, 0, 0, 0}));
        });
        g.record_calls(kFrameCallbackAt);
        g.record_calls(kEndCallbackAt);
        lay_ring(g, c.before);
        g.put_word(kStreamWriteSlot, c.write_slot);
        g.put_word(kStreamFrameSlot, c.write_slot);
        g.put_word(kStreamReadSlot, 0);
        g.put_word(kStreamWaitStart, 1);
        g.put_word(kStreamStartFrame, c.start_frame);
        g.put_word(kStreamEndFrame, c.end_frame);
        g.put_word(kStreamFrameCallback, kFrameCallbackAt);
        g.put_word(kStreamEndCallback, kEndCallbackAt);
        g.put_word(kStreamDataOnly, 1);
        g.put_word(kStreamDecoderSync, 0);
        g.put_word(kStreamMemSource, kImage);
        g.put_word(kStreamMemIndex, 0);
        g.put_word(kStreamEvent, 0x55);
        g.put_word(kStreamChannel, 0);
        g.put_word(kStreamNextChannel, 0);
        g.forget_calls();
    }
    // One sector event: the sector laid where the memory image's index points.
    void feed(const StreamSector& s)
    {
        g.put_bytes(kImage + kStreamSectorBytes * g.word(kStreamMemIndex), stream_sector_bytes(s));
        ASSERT_EQ(g.call(kStreamSectorReady), End::Returned);
    }
    GameMachine& g;
    ScriptedDrive drive;
};

TEST(StreamSectorReady, PlacesSectorsFrameByFrame)
{
    GameMachine g;
    for (const HandlerCase& c : kHandlerCases) {
        SCOPED_TRACE(c.what);
        HandlerRig rig(g, c);
        u32 expected_code = 0x55;
        for (size_t i = 0; i < c.fed.size(); ++i) {
            rig.feed(c.fed[i].sector);
            if (c.fed[i].code != 0)
                expected_code = c.fed[i].code;
            EXPECT_EQ(g.word(kStreamEvent), expected_code) << "sector " << i;
        }
        std::vector<u16> after = c.after;
        after.resize(kSlots, 0);
        EXPECT_EQ(statuses(g), after);
        EXPECT_EQ(g.word(kStreamWriteSlot), c.write_after);
        EXPECT_EQ(g.word(kStreamFrameSlot), c.frame_after);
        EXPECT_EQ(g.word(kStreamLastPending), 0u);
        EXPECT_EQ(g.calls_of(kFrameCallbackAt).size(), c.frames_done);
        EXPECT_EQ(g.calls_of(kEndCallbackAt).size(), c.ends);
        // Each accepted sector's data in its slot; the first stored one's header in its record.
        size_t k = 0;
        for (const Fed& f : c.fed) {
            if (f.code != kStreamAcceptedCode || k >= c.stored.size())
                continue;
            const u32 slot = c.stored[k++];
            EXPECT_EQ(g.bytes(data_slot(slot), kStreamSlotBytes), f.sector.data) << "slot " << slot;
            EXPECT_EQ(g.half(record(slot) + kStreamSectorIndex), f.sector.index);
            EXPECT_EQ(g.word(record(slot) + kStreamFrameNumber), f.sector.frame);
        }
        EXPECT_EQ(k, c.stored.size());
        EXPECT_EQ(g.bytes(kRingEnd, 64), std::string(64, '\xEE')) << "nothing past the ring";
    }
}

// An interrupt at any block start of the handler leaves what the run without it left. The
// starts left out are those of the drive's own paths (the decoder's output busy, a status
// that forbids the read, whole sectors, the transfers by DMA), which the disc's stream runs.
TEST(StreamSectorReady, EveryBlockStartResumes)
{
    GameMachine g;
    const auto run = [&](size_t i) {
        const HandlerCase& c = kHandlerCases[i];
        HandlerRig rig(g, c);
        for (const Fed& f : c.fed)
            rig.feed(f.sector);
        std::string left = g.bytes(kRing, kStreamRecordBytes * kSlots) + g.bytes(kStreamWriteSlot, 12);
        left += std::to_string(g.word(kStreamEvent)) + " " + std::to_string(g.calls_of(kFrameCallbackAt).size()) +
                " " + std::to_string(g.calls_of(kEndCallbackAt).size());
        for (u32 slot = 0; slot < kSlots; ++slot)
            left += g.bytes(data_slot(slot), 16);
        return left;
    };
    const std::vector<u32> starts{
        0x800D1670, 0x800D1684, 0x800D16A4, 0x800D16B8, 0x800D16C8, 0x800D16D4, 0x800D16E8, 0x800D16F0, 0x800D171C,
        0x800D1724, 0x800D179C, 0x800D17F4, 0x800D1808, 0x800D1828, 0x800D1830, 0x800D1858, 0x800D1864, 0x800D1878,
        0x800D18D0, 0x800D18E0, 0x800D18F0, 0x800D18FC, 0x800D1904, 0x800D1914, 0x800D1930, 0x800D1948, 0x800D195C,
        0x800D196C, 0x800D198C, 0x800D19A8, 0x800D19B0, 0x800D19D4, 0x800D19E0, 0x800D1A00, 0x800D1A2C, 0x800D1A34,
        0x800D1A3C, 0x800D1A5C, 0x800D1A70, 0x800D1A8C, 0x800D1A94, 0x800D1A9C, 0x800D1AB4, 0x800D1AC0, 0x800D1B18,
        0x800D1B28, 0x800D1B74, 0x800D1BA0, 0x800D1BBC, 0x800D1BD0, 0x800D1BE8, 0x800D1C08, 0x800D1C1C, 0x800D1C40,
        0x800D1C60, 0x800D1C70, 0x800D1C94, 0x800D1CA8, 0x800D1CC8, 0x800D1D00, 0x800D1D10, 0x800D1D18, 0x800D1D2C,
        0x800D1D40, 0x800D1D4C, 0x800D1D54, 0x800D1D64, 0x800D1D78, 0x800D1D7C, 0x800D1D88, 0x800D1D98, 0x800D1DA8,
        0x800D1DB0, 0x800D1DCC};
    EXPECT_EQ(check_resumes(g, starts, std::size(kHandlerCases), run),
              (std::vector<u32>{0x800D1684, 0x800D16A4, 0x800D16E8, 0x800D179C, 0x800D1830, 0x800D1B74, 0x800D1C1C,
                                0x800D1CA8}));
}

// The drive's own paths, which the memory image does not run: the decoder's output busy, a
// status that forbids the read, whole sectors (the raw address read from the data port), and
// the header and data moved by channel 3 from the drive's data, a frame's last sector and
// one that is not, with the decoder's output synchronised and not. An interrupt at each of
// their block starts leaves what the run without it left: the ring, the slots' data, the
// event code, the deferral and what the drive was asked for.
TEST(StreamSectorReady, TheDrivesOwnPathsResume)
{
    struct Case {
        const char* what;
        u8 status;
        u32 data_only, decoder_sync, decoder_busy;
        u16 index, count;
    } cases[] = {
        {"the decoder's output busy", 0x22, 1, 1, 1, 0, 2},
        {"the status forbids it", 0x26, 1, 0, 0, 0, 2},
        {"a whole last sector by DMA, the decoder synchronised", 0x22, 0, 1, 0, 0, 1},
        {"a frame's first sector by DMA", 0x22, 1, 0, 0, 0, 2},
    };
    const HandlerCase ring{"", 0, 0xFFFFFFFF, 0, {}, {}, {}, 0, 0, 0, 0, {}};
    GameMachine g;
    g.put_word(kStreamDma1ControlPtr, kDecoderControl);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        HandlerRig rig(g, ring, c.status);
        g.put_word(kStreamMemSource, 0);
        g.put_word(kStreamDataOnly, c.data_only);
        g.put_word(kStreamDecoderSync, c.decoder_sync);
        g.put_word(kDecoderControl, c.decoder_busy != 0 ? kCdDmaBusy : 0);
        g.put_word(kStreamDeferred, 0);
        const std::string bytes = stream_sector_bytes(sector(1, c.index, c.count));
        for (u32 at = 0; at < bytes.size(); at += 4)
            rig.drive.data.push_back(static_cast<u8>(bytes[at]) | static_cast<u8>(bytes[at + 1]) << 8 |
                                     static_cast<u8>(bytes[at + 2]) << 16 | static_cast<u32>(static_cast<u8>(bytes[at + 3])) << 24);
        EXPECT_EQ(g.call(kStreamSectorReady), End::Returned);
        // The data transfer is not waited for: the machine runs until the drive is empty.
        for (int step = 0; step < 64 && rig.drive.data_left() != 0 && g.word(kStreamEvent) == kStreamAcceptedCode; ++step) {
            psx_advance_cycles(4096);
            psx_devices_service_to_now();
        }
        std::string left = g.bytes(kRing, kRingEnd - kRing + 64) + g.bytes(kStreamWriteSlot, 12);
        left += " " + std::to_string(g.word(kStreamEvent)) + " " + std::to_string(g.word(kStreamDeferred)) + " " +
                std::to_string(g.word(kStreamLastPending)) + " " + std::to_string(rig.drive.data_left());
        for (const Access& a : rig.drive.log)
            left += std::string{a.kind, static_cast<char>('0' + a.reg), static_cast<char>(a.index), static_cast<char>(a.value)};
        return left;
    };
    // The paths as the cases run them, without an interrupt.
    run(0);
    EXPECT_EQ(g.word(kStreamEvent), kStreamDeferredCode);
    EXPECT_EQ(g.word(kStreamDeferred), 1u);
    run(1);
    EXPECT_EQ(g.word(kStreamEvent), kStreamStatusBitCode);
    run(2);
    EXPECT_EQ(g.bytes(data_slot(0), kStreamSlotBytes), stream_data(64)) << "the data by channel 3";
    EXPECT_EQ(g.half(record(0) + kStreamSectorCount), 1u);
    EXPECT_EQ(g.word(kStreamLastPending), 1u) << "the frame's last in flight";
    EXPECT_EQ(check_resumes(g, {0x800D1684, 0x800D16A4, 0x800D16E8, 0x800D179C, 0x800D1830, 0x800D1B74, 0x800D1C1C,
                                0x800D1CA8},
                            std::size(cases), run),
              std::vector<u32>{});
}

// Turned away before the sector is read: a frame's last still in flight, the decoder's output
// busy (deferred), a drive error, a status that forbids the read; the drive's request
// register untouched in each, the ring unchanged.
TEST(StreamSectorReady, TurnsEventsAwayBeforeReading)
{
    struct Case {
        const char* what;
        u32 last_pending, decoder_sync, decoder_busy;
        u32 kind;
        u8 status;
        u32 code, deferred, mem_index;
    } cases[] = {
        {"a frame's last in flight", 1, 0, 0, 1, 0x22, 0x55, 0, 0},
        {"the decoder's output busy", 0, 1, 1, 1, 0x22, 1, 1, 1},
        {"the decoder's output idle", 0, 1, 0, 1, 0x22, 10, 0, 1},
        {"a drive error", 0, 0, 0, 5, 0x22, 0x55, 0, 0},
        {"the status forbids it", 0, 0, 0, 1, 0x26, 3, 0, 0},
    };
    const HandlerCase ring{"", 0, 0xFFFFFFFF, 0, {}, {}, {}, 0, 0, 0, 0, {}};
    GameMachine g;
    g.put_word(kStreamDma1ControlPtr, kDecoderControl);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlerRig rig(g, ring, c.status, c.kind);
        g.put_word(kStreamLastPending, c.last_pending);
        g.put_word(kStreamDecoderSync, c.decoder_sync);
        g.put_word(kDecoderControl, c.decoder_busy != 0 ? kCdDmaBusy : 0);
        g.put_word(kStreamDeferred, 0);
        rig.drive.log.clear();
        rig.feed(sector(1, 0, 2));
        EXPECT_EQ(g.word(kStreamEvent), c.code);
        EXPECT_EQ(g.word(kStreamDeferred), c.deferred);
        EXPECT_EQ(g.word(kStreamMemIndex), c.mem_index);
        const bool read = c.code == kStreamAcceptedCode;
        EXPECT_EQ(rig.drive.log.empty(), !read) << "the drive asked for the sector only when it is read";
        EXPECT_EQ(g.half(record(0)), read ? kSlotStored : kSlotFree);
        EXPECT_EQ(g.m.calls_to(kCdReadyWaitEntry).size(), c.last_pending != 0 || c.deferred != 0 ? 0u : 1u);
    }
}

// The DMA channel start: the channel's interrupt enable set by a flag of 1 only (DICR's third
// byte, the rest kept), the channel enabled, its address and block control, started once the
// drive has data; then the transfer ends with the drive's words in RAM.
TEST(StreamDmaStart, ProgramsTheChannelAndStartsItOnTheDrivesData)
{
    constexpr u32 kDest = 0x80140000;
    struct Case {
        u32 flag;
        bool enabled_before, enabled_after;
    } cases[] = {{1, false, true}, {0, true, false}, {2, true, false}, {1, true, true}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        g.guest_store_byte(0x1F8010F6, c.enabled_before ? 0x08 : 0x00);
        ScriptedDrive d;
        for (u32 i = 0; i < kStreamHeaderWords; ++i)
            d.data.push_back(0xD0000000 + 0x1111 * i + c.flag);
        const u32 dicr = psx_read_word(0x1F8010F4);
        const u32 dpcr = psx_read_word(0x1F8010F0);
        g.m.fill(kDest, 64, 0x33);
        g.m.forget_log();
        ASSERT_EQ(g.call(kStreamDmaStart, {kCdDmaChannel, kDest, 0, kStreamHeaderWords}, {kCdDmaStartToMemory, c.flag, 0}),
                  End::Returned);
        std::vector<biostest::DeviceWrite> others;
        for (const biostest::DeviceWrite& w : g.device_writes())
            if ((w.address & ~3u) != 0x1F801800)
                others.push_back(w);
        const u32 byte = ((dicr >> 16) & 0xFF & ~0x08u) | (c.enabled_after ? 0x08 : 0);
        EXPECT_EQ(others, (std::vector<biostest::DeviceWrite>{{0x1F8010F6, byte, 1},
                                                              {0x1F8010F0, dpcr | kCdDpcrChannel3, 4},
                                                              {0x1F8010B0, kDest, 4},
                                                              {0x1F8010B4, kStreamHeaderWords, 4},
                                                              {0x1F8010B8, kCdDmaStartToMemory, 4}}));
        // The library's own wait for the end of the transfer, then the words.
        ASSERT_EQ(g.call(kCdDmaWaitBody, {0}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        for (u32 i = 0; i < kStreamHeaderWords; ++i)
            EXPECT_EQ(g.word(kDest + 4 * i), d.data[i]) << i;
        EXPECT_EQ(g.word(kDest + 4 * kStreamHeaderWords), 0x33333333u);
    }
}

// A channel found busy: read again up to 65,536 times; still busy, the message with the
// control word it last read, and the channel set up and started all the same (the drive's
// words land at the new address); busy for a while only, no message. Channel 3 is kept
// busy by a start the disabled channel never carries out, or by a transfer of its own that
// the drive's first words end during the reads.
TEST(StreamDmaStart, ABusyChannelIsReadAgainThenReportedAndStartedAnyway)
{
    constexpr u32 kEarlier = 0x80140000, kDest = 0x80140100;
    struct Case {
        const char* what;
        bool enabled;  // channel 3 in DPCR while the earlier start waits
        bool message;
    } cases[] = {{"busy throughout", false, true}, {"idle after a while", true, false}};
    GameMachine g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDrive d;
        for (u32 i = 0; i < 2 * kStreamHeaderWords; ++i)
            d.data.push_back(0xB0000000 + 0x0101 * i);
        g.m.fill(kEarlier, 64, 0x33);
        g.m.fill(kDest, 64, 0x33);
        const u32 dpcr = psx_read_word(0x1F8010F0);
        g.guest_store_word(0x1F8010F0, c.enabled ? dpcr | kCdDpcrChannel3 : dpcr & ~kCdDpcrChannel3);
        g.guest_store_word(0x1F8010B0, kEarlier);
        g.guest_store_word(0x1F8010B4, kStreamHeaderWords);
        g.guest_store_word(0x1F8010B8, kCdDmaStartToMemory);
        const u32 busy_control = psx_read_word(0x1F8010B8);
        ASSERT_NE(busy_control & kCdDmaBusy, 0u);
        virezazi::tty_line_clear();
        g.m.forget_log();
        g.r[16] = 0x1616;
        g.r[20] = 0x2020;
        ASSERT_EQ(g.call(kStreamDmaStart, {kCdDmaChannel, kDest, 0, kStreamHeaderWords}, {kCdDmaStartToMemory, 0, 0}, 60),
                  End::Returned);
        EXPECT_EQ(g.r[16], 0x1616u);
        EXPECT_EQ(g.r[20], 0x2020u);
        EXPECT_EQ(g.r[29], kStack);
        const std::string tty = virezazi::tty_line_written();
        const std::string line = printed_line(kStreamDmaBusyFormatValue, busy_control);
        EXPECT_EQ(tty.find(line) != std::string::npos, c.message) << tty;
        EXPECT_EQ(g.m.calls_to(kPrintfStub).size(), c.message ? 1u : 0u);
        // The set-up as a channel found idle has it.
        std::vector<biostest::DeviceWrite> dma;
        for (const biostest::DeviceWrite& w : g.device_writes())
            if (w.address >= 0x1F8010B0 && w.address <= 0x1F8010F6)
                dma.push_back(w);
        ASSERT_EQ(dma.size(), 5u);
        EXPECT_EQ(dma[1], (biostest::DeviceWrite{0x1F8010F0, (c.enabled ? dpcr | kCdDpcrChannel3 : dpcr & ~kCdDpcrChannel3) |
                                                                 kCdDpcrChannel3, 4}));
        EXPECT_EQ(dma[2], (biostest::DeviceWrite{0x1F8010B0, kDest, 4}));
        EXPECT_EQ(dma[3], (biostest::DeviceWrite{0x1F8010B4, kStreamHeaderWords, 4}));
        EXPECT_EQ(dma[4], (biostest::DeviceWrite{0x1F8010B8, kCdDmaStartToMemory, 4}));
        ASSERT_EQ(g.call(kCdDmaWaitBody, {0}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
        // Busy throughout: the earlier start never ran and the new one took the first words.
        const u32 first = c.enabled ? kStreamHeaderWords : 0;
        for (u32 i = 0; i < kStreamHeaderWords; ++i) {
            EXPECT_EQ(g.word(kDest + 4 * i), d.data[first + i]) << i;
            EXPECT_EQ(g.word(kEarlier + 4 * i), c.enabled ? d.data[i] : 0x33333333u) << i;
        }
        EXPECT_EQ(g.word(kDest + 4 * kStreamHeaderWords), 0x33333333u);
        g.guest_store_word(0x1F8010F0, dpcr);
    }
}

// A busy channel's reads in guest cycles, loads untimed, the message stood in (at no cost):
// busy throughout costs more than idle at once by the reads' set-up, 65,536 passes of the
// read again (one load), its test and the count's test, and the message's block (the
// control word's load); the rest of the start is the same path. Between the calls the
// channel is stopped by a control word of 0 rather than waited for, so that no other code
// evicts the two paths' lines from the instruction cache.
TEST(StreamDmaStart, TheBusyReadsCost65536Passes)
{
    constexpr u32 kEarlier = 0x80140000, kDest = 0x80140100;
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kPrintfStub);
    const u32 dpcr = psx_read_word(0x1F8010F0);
    const auto start = [&](bool busy) {
        ScriptedDrive d;
        for (u32 i = 0; i < 2 * kStreamHeaderWords; ++i)
            d.data.push_back(0xB0000000 + 0x0101 * i);
        g.forget_calls();
        g.guest_store_word(0x1F8010F0, busy ? dpcr & ~kCdDpcrChannel3 : dpcr | kCdDpcrChannel3);
        if (busy) {
            g.guest_store_word(0x1F8010B0, kEarlier);
            g.guest_store_word(0x1F8010B4, kStreamHeaderWords);
            g.guest_store_word(0x1F8010B8, kCdDmaStartToMemory);
        }
        EXPECT_EQ(psx_read_word(0x1F8010B8) & kCdDmaBusy, busy ? kCdDmaBusy : 0u);
        EXPECT_EQ(g.call(kStreamDmaStart, {kCdDmaChannel, kDest, 0, kStreamHeaderWords}, {kCdDmaStartToMemory, 0, 0}, 60),
                  End::Returned);
        const u64 cycles = g.cycles();
        EXPECT_EQ(g.calls_of(kPrintfStub).size(), busy ? 1u : 0u);
        if (busy) {
            EXPECT_EQ(g.calls_of(kPrintfStub)[0].a[1] & kCdDmaBusy, kCdDmaBusy) << "the control word read last";
        }
        g.guest_store_word(0x1F8010B8, 0);
        return cycles;
    };
    u64 cycles[2] = {};
    for (bool busy : {false, true})
        for (int warm = 0; warm < 2; ++warm)
            cycles[busy] = start(busy);
    EXPECT_EQ(cycles[1] - cycles[0], instructions_of({{0x800D2040, 0x800D2048}}) +
                                         kStreamDmaBusySpins * (instructions_of({{0x800D2048, 0x800D2068}}) - 1) +
                                         instructions_of({{0x800D2068, 0x800D2078}}) - 1);
    g.guest_store_word(0x1F8010F0, dpcr);
}

// The word copy in guest cycles, loads untimed: the entry and the count's test, one pass per
// word (the source word's load untimed), and the return.
TEST(StreamWordCopy, EachWordIsOnePass)
{
    GameMachine g;
    g.time_loads(false);
    for (u32 words : {0u, 1u, 8u, kStreamSlotWords}) {
        SCOPED_TRACE(words);
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kStreamWordCopy, {0x80140000, 0x80150000, words, 1}), End::Returned);
        EXPECT_EQ(g.cycles(), instructions_of({{kStreamWordCopy, 0x800D1FC4}, {0x800D1FE0, 0x800D1FE8}}) +
                                  words * (instructions_of({{0x800D1FC4, 0x800D1FE0}}) - 1));
        EXPECT_EQ(g.r[kV0 + 1], words) << "v1 the words copied";
    }
}

// The word copy: the count's words in ascending order, none for 0.
TEST(StreamWordCopy, CopiesTheCountsWords)
{
    GameMachine g;
    for (u32 words : {0u, 1u, 8u, kStreamSlotWords}) {
        SCOPED_TRACE(words);
        g.m.fill(0x80140000, 4 * kStreamSlotWords + 8, 0x11);
        const std::string source = stream_data(words) + std::string(8, '\x22');
        g.put_bytes(0x80150000, source);
        ASSERT_EQ(g.call(kStreamWordCopy, {0x80140000, 0x80150000, words, 1}), End::Returned);
        EXPECT_EQ(g.bytes(0x80140000, 4 * words), source.substr(0, 4 * words));
        EXPECT_EQ(g.bytes(0x80140000 + 4 * words, 4), std::string(4, '\x11'));
    }
}

} // namespace
