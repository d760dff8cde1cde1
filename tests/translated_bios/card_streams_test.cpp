// The memory card's stream read and write on files of cards built frame by frame: which card
// sectors a transfer moves (runs within a block, the chain between blocks, broken sectors
// standing in), what it leaves in the descriptor and returns, how a write asks for the card's
// status and relocates what the card reports as failed, where a transfer ends at the file's
// end, and how an asynchronous transfer starts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/translated_bios/card_ops_rig.h"
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::cardfs;

constexpr u32 kV0 = 2;
constexpr u32 kNone = 0xFFFFFFFFu;
constexpr u32 kFd = 0x80120000;
constexpr u32 kBuffer = 0x80130000;

std::string frame_data(u32 frame)
{
    std::string f(kFrameBytes, '\0');
    for (u32 i = 0; i < kFrameBytes; ++i)
        f[i] = static_cast<char>(frame * 7 + i * 13 + 1);
    return f;
}

std::string buffer_data(u32 bytes, u32 seed)
{
    std::string b(bytes, '\0');
    for (u32 i = 0; i < bytes; ++i)
        b[i] = static_cast<char>((i * 29 + seed) ^ (i >> 7));
    return b;
}

std::vector<u32> range(u32 from, u32 count)
{
    std::vector<u32> v;
    for (u32 i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}
std::vector<u32> operator+(std::vector<u32> a, const std::vector<u32>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A card in the unit's slot holding a file of `size` bytes whose chain is entries 2, 5, 7
// (as many of them as `chain_blocks`), every frame of the card holding distinct bytes; a
// descriptor open on it at position 0.
struct StreamRig : CardOpsRig {
    u32 unit;
    explicit StreamRig(u32 unit_ = 0, u32 size = 3 * kBlockBytes, u32 chain_blocks = 3) : unit(unit_)
    {
        Card& c = card();
        for (u32 f = 64; f < 1024; ++f)
            c.frames[f] = frame_data(f);
        const u32 chain[] = {2, 5, 7};
        for (u32 i = 0; i < chain_blocks; ++i) {
            const u16 next = i + 1 < chain_blocks ? static_cast<u16>(chain[i + 1]) : 0xFFFF;
            const u32 state = i == 0 ? kStateFirst : i + 1 < chain_blocks ? kStateMiddle : kStateLast;
            c.dir(chain[i], Card::entry(state, i == 0 ? size : 0, next, i == 0 ? "DATA" : ""));
        }
        EXPECT_TRUE(load(unit));
        descriptor(kFd, unit);
        m.put_word(kFd + kFdSize, size);
        m.put_word(kFd + kFdStart, 2);
        m.put_word(kFd + 40, 3);
    }
    Card& card() { return cards[unit >> 4]; }
    u32 port() const { return unit >> 4; }
    std::vector<u32> reads() const
    {
        std::vector<u32> out;
        for (const auto& [kind, f] : cards[unit >> 4].log)
            if (kind == 'R')
                out.push_back(f);
        return out;
    }
    u32 transfer(u32 routine, u32 position, u32 length, u32 mode = 0)
    {
        m.put_word(kFd + kFdPosition, position);
        m.put_word(kFd + ops::kFdMode, mode | 2);
        EXPECT_EQ(m.call(routine, {kFd, kBuffer, length}), End::Returned);
        EXPECT_EQ(m.r[29], kStack);
        return m.r[kV0];
    }
    u32 read(u32 position, u32 length, u32 mode = 0) { return transfer(ops::kStreamRead, position, length, mode); }
    u32 write(u32 position, u32 length, u32 mode = 0) { return transfer(ops::kStreamWrite, position, length, mode); }
    u32 position() const { return field(kFd, kFdPosition); }
    u32 error() const { return field(kFd, kFdError); }
    u32 sync_error() const { return m.word(ops::kSyncError + 4 * port()); }
};

TEST(CardStreamRead, ReadsABlockInOneRun)
{
    for (u32 unit : {0x00u, 0x10u}) {
        SCOPED_TRACE(unit);
        StreamRig rig(unit);
        EXPECT_EQ(rig.read(0, kBlockBytes), kBlockBytes);
        EXPECT_EQ(rig.reads(), range(192, 64));
        EXPECT_EQ(rig.position(), kBlockBytes);
        EXPECT_EQ(rig.error(), 0u);
        EXPECT_EQ(rig.m.bytes(kBuffer, kBlockBytes), rig.file_bytes(unit, 2, 64));
        EXPECT_TRUE(rig.cards[1 - (unit >> 4)].log.empty());
    }
}

TEST(CardStreamRead, RunsFollowTheChainBetweenBlocks)
{
    StreamRig rig;
    rig.m.fill(kBuffer + 7680, 16, 0x99);
    EXPECT_EQ(rig.read(1280, 7680), 7680u);
    EXPECT_EQ(rig.reads(), range(64 * 3 + 10, 54) + range(64 * 6, 6));
    EXPECT_EQ(rig.position(), 1280u + 7680u);
    EXPECT_EQ(rig.m.bytes(kBuffer, 7680), rig.file_bytes(0, 2, 70).substr(1280));
    EXPECT_EQ(rig.m.bytes(kBuffer + 7680, 16), std::string(16, '\x99'));
    EXPECT_EQ(rig.m.word(kPortState), 0u);
}

TEST(CardStreamRead, EntryChecksAndPartialLengths)
{
    struct Case {
        const char* what;
        u32 position, length, port_state, sync_error;
        u32 result, error, moved, state_after;
    };
    const Case cases[] = {
        {"position inside a sector", 100, 128, 0, 0, kNone, ops::kErrInvalid, 0, 0},
        {"position at the size", 3 * kBlockBytes, 128, 0, 0, kNone, ops::kErrInvalid, 0, 0},
        {"port busy", 0, 128, 2, 0, kNone, 0x77, 0, 2},
        {"length 200: one sector", 0, 200, 0, 0, 0, 0, 1, 0},
        {"length 200 after an earlier failure", 0, 200, 0, 3, static_cast<u32>(-3), 0, 1, 0},
        {"length 0", 128, 0, 0, 0, 0, 0, 0, 0},
        {"negative length", 128, static_cast<u32>(-256), 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamRig rig;
        rig.m.put_word(kFd + kFdError, 0x77);
        rig.m.put_word(kPortState, c.port_state);
        rig.m.put_word(ops::kSyncError, c.sync_error);
        EXPECT_EQ(rig.read(c.position, c.length), c.result);
        EXPECT_EQ(rig.error(), c.error);
        EXPECT_EQ(rig.reads().size(), c.moved);
        EXPECT_EQ(rig.position(), c.position + 128 * c.moved);
        EXPECT_EQ(rig.m.word(kPortState), c.state_after);
        EXPECT_EQ(rig.sync_error(), c.sync_error) << "never cleared";
    }
}

TEST(CardStreamRead, FailuresCountOnlyWholeRuns)
{
    struct Case {
        const char* what;
        u32 frame, code;  // code 0: the driver refuses the frame
        u32 result, position, sync_error, moved;
    };
    const Case cases[] = {
        {"time-out on the third sector of the second run", 64 * 6 + 2, 2, static_cast<u32>(-2), kBlockBytes, 2, 67},
        {"error in the first run", 192 + 5, 1, static_cast<u32>(-1), 0, 1, 6},
        {"new card", 192, 3, static_cast<u32>(-3), 0, 3, 1},
        {"the fourth flag", 64 * 6, 4, static_cast<u32>(-4), kBlockBytes, 4, 65},
        {"refused sector", 64 * 6 + 1, 0, 0, kBlockBytes, 0, 65},  // the refused one is not logged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamRig rig;
        if (c.code == 0)
            rig.card().refuse.insert(c.frame);
        else
            rig.card().fail_at[c.frame] = c.code;
        EXPECT_EQ(rig.read(0, kBlockBytes + 5 * 128), c.result);
        EXPECT_EQ(rig.position(), c.position);
        EXPECT_EQ(rig.sync_error(), c.sync_error);
        EXPECT_EQ(rig.reads().size(), c.moved);
        EXPECT_EQ(rig.error(), 0u);
        EXPECT_EQ(rig.m.word(kPortState), 0u);
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(rig.m.word(kEventFlags + 4 * i), 0u) << "reset by the wait";
    }
}

TEST(CardStreams, BrokenSectorsStandInBothWays)
{
    for (u32 routine : {ops::kStreamRead, ops::kStreamWrite}) {
        StreamRig rig;
        rig.card().broken(4, 194);
        rig.card().broken(9, 194);
        ASSERT_TRUE(rig.load(0));
        const std::string data = buffer_data(384, 5);
        rig.m.put_bytes(kBuffer, data);
        EXPECT_EQ(rig.transfer(routine, 0, 384), 384u);
        const char kind = routine == ops::kStreamRead ? 'R' : 'W';
        EXPECT_EQ(rig.card().log, (std::vector<std::pair<char, u32>>{{kind, 192}, {kind, 193}, {kind, 40}}));
        if (routine == ops::kStreamWrite) {
            EXPECT_EQ(rig.card().frames[40], data.substr(256, 128));
            EXPECT_EQ(rig.card().frames[194], frame_data(194)) << "the broken sector is not written";
        } else {
            EXPECT_EQ(rig.m.bytes(kBuffer + 256, 128), rig.card().frames[40]);
        }
    }
}

TEST(CardStreams, TransfersEndAtTheFilesEnd)
{
    {
        StreamRig rig(0, 2 * kBlockBytes, 3);  // the chain is longer than the size
        EXPECT_EQ(rig.read(kBlockBytes, 3 * kBlockBytes), kBlockBytes) << "the bytes up to the end";
        EXPECT_EQ(rig.reads(), range(64 * 6, 64));
        EXPECT_EQ(rig.position(), 2 * kBlockBytes);
        EXPECT_EQ(rig.error(), 0u);
    }
    {
        StreamRig rig(0, 3 * kBlockBytes, 2);  // the chain ends before the size does
        rig.m.put_bytes(kBuffer, buffer_data(3 * kBlockBytes, 9));
        EXPECT_EQ(rig.write(0, 3 * kBlockBytes), 2 * kBlockBytes);
        EXPECT_EQ(rig.card().written(), range(192, 64) + range(384, 64));
        EXPECT_EQ(rig.position(), 2 * kBlockBytes);
        EXPECT_EQ(rig.status_units.size(), 2u);
    }
    {
        StreamRig rig(0x10, 2 * kBlockBytes, 3);
        EXPECT_EQ(rig.read(kBlockBytes + 128 * 60, kBlockBytes, ops::kModeAsync), 0u);
        EXPECT_EQ(rig.m.word(ops::kOpRemaining + 4), 4u) << "cut at the file's end";
        EXPECT_EQ(rig.reads(), (std::vector<u32>{64 * 6 + 60}));
    }
    {
        StreamRig rig(0x10, 3 * kBlockBytes, 2);
        EXPECT_EQ(rig.read(2 * kBlockBytes, 128, ops::kModeAsync), 0u);
        EXPECT_TRUE(rig.reads().empty()) << "no sector past the chain";
        EXPECT_EQ(rig.error(), 0u);
        EXPECT_EQ(rig.m.word(kIoDone), 1u);
        EXPECT_EQ(rig.finishes, (std::vector<std::pair<u32, u32>>{{1, ops::kSpecDone}}));
        EXPECT_EQ(rig.m.word(kPortState + 4), 0u);
    }
}

TEST(CardStreamWrite, WritesRunsAndAsksForTheStatusAfterEach)
{
    StreamRig rig(0x10);
    const std::string data = buffer_data(7680, 3);
    rig.m.put_bytes(kBuffer, data);
    EXPECT_EQ(rig.write(1280, 7680), 7680u);
    EXPECT_EQ(rig.card().written(), range(64 * 3 + 10, 54) + range(64 * 6, 6));
    EXPECT_EQ(rig.file_bytes(0x10, 2, 70).substr(1280), data);
    EXPECT_EQ(rig.card().frames[64 * 3 + 9], frame_data(64 * 3 + 9));
    EXPECT_EQ(rig.card().frames[64 * 6 + 6], frame_data(64 * 6 + 6));
    EXPECT_EQ(rig.status_units, (std::vector<u32>{0x10, 0x10}));
    EXPECT_EQ(rig.position(), 1280u + 7680u);
    EXPECT_TRUE(rig.relocations.empty());
    EXPECT_EQ(rig.m.word(kPortState + 4), 0u);
}

TEST(CardStreamWrite, ReportedFailuresRelocateTheSectorTheyName)
{
    const std::string data = buffer_data(5 * 128, 11);
    struct Case {
        const char* what;
        std::function<void(StreamRig&)> setup;
        u32 result, position, sync_error;
        std::vector<u32> frames;  // relocated
        std::vector<u32> data_sectors;  // the buffer's sector each relocation carried
    };
    const Case cases[] = {
        {"the write before the third",
         [](StreamRig& r) { r.card().fail_at[194] = 4; }, 640, 640, 0, {193}, {1}},
        {"the write before, standing in for a broken sector",
         [](StreamRig& r) {
             r.card().broken(2, 193);
             EXPECT_TRUE(r.load(0));
             r.card().fail_at[194] = 4;
         },
         640, 640, 0, {38}, {1}},
        {"the run's last, by the status request", [](StreamRig& r) { r.status_codes = {4}; }, 640, 640, 0, {196}, {4}},
        {"a failed relocation", [](StreamRig& r) {
             r.card().fail_at[194] = 4;
             r.relocate_result = 0;
         },
         kNone, 0, 1, {193}, {1}},
        {"on the run's first sector nothing of ours", [](StreamRig& r) { r.card().fail_at[192] = 4; },
         static_cast<u32>(-4), 0, 4, {}, {}},
        {"an error after the status request", [](StreamRig& r) { r.status_codes = {2}; }, static_cast<u32>(-2), 0, 2,
         {}, {}},
        {"the status request refused", [](StreamRig& r) { r.status_result = 0; }, 0, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamRig rig;
        c.setup(rig);
        rig.m.put_bytes(kBuffer, data);
        EXPECT_EQ(rig.write(0, 640), c.result);
        EXPECT_EQ(rig.position(), c.position);
        EXPECT_EQ(rig.sync_error(), c.sync_error);
        ASSERT_EQ(rig.relocations.size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(rig.relocations[i].unit, 0u);
            EXPECT_EQ(rig.relocations[i].frame, c.frames[i]);
            EXPECT_EQ(rig.relocations[i].bytes, data.substr(128 * c.data_sectors[i], 128));
        }
        EXPECT_EQ(rig.m.word(kPortState), 0u);
    }
}

TEST(CardStreams, AsynchronousStartRecordsTheTransfer)
{
    for (u32 routine : {ops::kStreamRead, ops::kStreamWrite}) {
        SCOPED_TRACE(routine == ops::kStreamRead ? "read" : "write");
        StreamRig rig(0x10);
        rig.card().broken(0, 64 * 6 + 1);
        ASSERT_TRUE(rig.load(0x10));
        EXPECT_EQ(rig.transfer(routine, kBlockBytes + 128, 1000, ops::kModeAsync), 0u);
        EXPECT_EQ(rig.error(), 0u);
        EXPECT_EQ(rig.m.word(kPortState + 4), routine == ops::kStreamRead ? 2u : 3u);
        EXPECT_EQ(rig.m.word(ops::kOpIndex + 4), 65u);
        EXPECT_EQ(rig.m.word(ops::kOpRemaining + 4), 7u);
        EXPECT_EQ(rig.m.word(ops::kOpBuffer + 4), kBuffer);
        EXPECT_EQ(rig.m.word(ops::kOpDescriptor + 4), kFd);
        EXPECT_EQ(rig.m.word(ops::kOpSector + 4), 36u) << "the broken first sector's replacement";
        EXPECT_EQ(rig.card().log, (std::vector<std::pair<char, u32>>{{routine == ops::kStreamRead ? 'R' : 'W', 36}}));
        EXPECT_EQ(rig.position(), kBlockBytes + 128) << "the completion steps move it";
        EXPECT_TRUE(rig.finishes.empty());
        EXPECT_EQ(rig.m.word(ops::kOpRemaining), 0u) << "the other port's words stay";

        // A second transfer while this one is pending is refused and changes nothing.
        rig.m.put_word(kFd + kFdError, 0x55);
        EXPECT_EQ(rig.transfer(routine, 0, 128, ops::kModeAsync), kNone);
        EXPECT_EQ(rig.transfer(routine, 0, 128), kNone);
        EXPECT_EQ(rig.error(), 0x55u);
        EXPECT_EQ(rig.card().log.size(), 1u);
        EXPECT_EQ(rig.m.word(ops::kOpIndex + 4), 65u);
    }
}

TEST(CardStreams, AsynchronousStartsThatEndAtOnce)
{
    {
        StreamRig rig;
        rig.m.put_word(kIoDone, 0);
        EXPECT_EQ(rig.read(0, 100, ops::kModeAsync), 0u) << "no whole sector";
        EXPECT_EQ(rig.error(), 0u);
        EXPECT_EQ(rig.m.word(kIoDone), 1u);
        EXPECT_EQ(rig.finishes, (std::vector<std::pair<u32, u32>>{{0, ops::kSpecDone}}));
        EXPECT_EQ(rig.m.word(kPortState), 0u);
        EXPECT_TRUE(rig.reads().empty());
    }
    {
        StreamRig rig;
        rig.card().refuse.insert(192);
        EXPECT_EQ(rig.write(0, 128, ops::kModeAsync), kNone);
        EXPECT_EQ(rig.error(), kErrBusy);
        EXPECT_EQ(rig.m.word(kPortState), 0u) << "the port is released";
        rig.card().refuse.clear();
        EXPECT_EQ(rig.write(0, 128, ops::kModeAsync), 0u) << "and takes the next transfer";
    }
}

} // namespace
