// Data shards on the real bus, clock and interrupt check: what a capture records from the
// bus's reports, what discards it, replay of a matching shard, and shard files, with a
// table of malformed files that must be refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/core/data_shards.h"
#include "runtime/machine/dma.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/disc/crc32.h"
#include "runtime/platform/byte_io.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/support/test_support.h"

using namespace testbios;
using namespace kit;
namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

constexpr u32 kKey = 0x800C4000;
constexpr u32 kRa = 0x80031000;
constexpr u32 kSp = 0x801FF000;

// Reads one counter back out of the JSON text. A quoted value is parsed as hex and a bare one as
// decimal, so `last_poison_key` can be compared with an address directly. An unknown name fails
// the test without stopping it and yields all ones.
u64 stat(const char* name)
{
    char buf[1024];
    ds_stats_json(buf, sizeof buf);
    const std::string text(buf);
    // The quotes and the colon are part of the search, so a name cannot match the tail of a longer
    // one, as `shards` otherwise could.
    const std::string field = std::string("\"") + name + "\":";
    const size_t at = text.find(field);
    EXPECT_NE(at, std::string::npos) << name;
    if (at == std::string::npos)
        return ~0ull;
    const char* p = text.c_str() + at + field.size();
    if (*p == '"')
        return std::strtoull(p + 1, nullptr, 16);
    return std::strtoull(p, nullptr, 10);
}

std::vector<DsRange> ranges(std::initializer_list<DsRange> list)
{
    return list;
}

// Ranges are compared as strings, so a failed expectation prints the offsets and lengths
// themselves. An empty list becomes "{}", which keeps "no range" visible in the message.
std::string text(const std::vector<DsRange>& v)
{
    std::string s;
    char buf[40];
    for (const DsRange& r : v) {
        std::snprintf(buf, sizeof buf, "{0x%X,%u}", r.offset, r.length);
        s += buf;
    }
    return s.empty() ? "{}" : s;
}

// Each test gets a fresh fixture and so its own empty directory. Tests drive the shards through
// call() and then look at the results with stat() and files().
class ShardTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // Both flags change what a capture does with an access: reads inside a handler or a DMA
        // transfer are not recorded, and a DMA write discards the capture. They are globals, so a
        // value left by an earlier test would alter this one.
        g_irq_check.in_exception = 0;
        g_dma_exec_depth = 0;
        ds_reset_for_tests();
        ds_set_enabled(1);
        ds_init(dir.path().c_str(), "GAME");
    }
    // The shards in memory, the loaded keys and the counters outlive a test otherwise.
    void TearDown() override { ds_reset_for_tests(); }

    // The directory under the root and game id given to ds_init() in SetUp. Shards written here by
    // hand are found by the loader.
    fs::path shard_dir() const { return dir.path() / "GAME" / "datashards"; }

    // One call of the function `key`: entered with a0-a3, run as `body` unless replayed,
    // then returned from. 1 when it was replayed.
    int call(u32 key, const std::array<u32, 4>& args, const std::function<void()>& body)
    {
        for (u32 i = 0; i < 4; ++i)
            ctx->gpr[A0 + i] = args[i];
        ctx->gpr[RA] = kRa;
        ctx->gpr[SP] = kSp;
        // Cleared so that a pc equal to kRa after a replay can only have been set by the replay.
        ctx->pc = 0;
        if (psx_datashard_enter(ctx, key))
            return 1;
        body();
        // The body may have changed ra or sp. Both get their entry values back, so the return is
        // made as a function going back to its caller would make it.
        ctx->gpr[RA] = kRa;
        ctx->gpr[SP] = kSp;
        psx_datashard_ret(ctx);
        return 0;
    }

    // Decodes every file in the shard directory and checks that its name is the key and the read
    // CRC, both as eight hex digits. The directory order is unspecified, so with several files a
    // caller has to pick by key or only count them.
    std::vector<DsShard> files() const
    {
        std::vector<DsShard> out;
        // With an error code, a directory that does not exist gives an empty iteration instead of
        // an exception, so "nothing was saved" comes back as an empty vector.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(shard_dir(), ec)) {
            std::vector<u8> bytes = read_file(e.path());
            DsShard s;
            EXPECT_TRUE(ds_decode(bytes.data(), bytes.size(), &s)) << e.path();
            char name[32];
            std::snprintf(name, sizeof name, "%08X_%08X.dss", s.key, s.read_crc);
            EXPECT_EQ(e.path().filename().string(), name);
            out.push_back(std::move(s));
        }
        return out;
    }

    TempDir dir;
};

TEST_F(ShardTest, AReadThenAWriteBecomeOneRangeEachAndAFile)
{
    put_word(0x80010000, 0x11223344);
    // Read right before the call, since the recorded cost is compared for equality with the whole
    // distance the counter moved.
    const u64 c0 = psx_get_cycle_count();
    EXPECT_EQ(call(kKey, {1, 2, 3, 4},
                   [&] {
                       const u32 v = ctx->read_word(0x80010000);
                       ctx->write_word(0x80010004, v + 1);
                       ctx->gpr[V0] = 0x55;
                       ctx->gpr[T9] = 0x99;
                       ctx->hi = 7;
                       ctx->lo = 8;
                       psx_advance_cycles(300);
                   }),
              0);
    EXPECT_EQ(stat("captures_ok"), 1u);
    EXPECT_EQ(stat("recording"), 0u);
    const std::vector<DsShard> got = files();
    ASSERT_EQ(got.size(), 1u);
    const DsShard& s = got[0];
    EXPECT_EQ(s.key, kKey);
    EXPECT_EQ((std::array<u32, 4>{s.args[0], s.args[1], s.args[2], s.args[3]}), (std::array<u32, 4>{1, 2, 3, 4}));
    // Ranges hold offsets, not guest addresses: 0x80010000 is 0x10000 into RAM. The data holds the
    // bytes in memory order, so the written 0x11223345 appears as 45 33 22 11.
    EXPECT_EQ(text(s.read_ranges), text(ranges({{0x10000, 4}})));
    EXPECT_EQ(text(s.write_ranges), text(ranges({{0x10004, 4}})));
    EXPECT_EQ(s.read_data, (std::vector<u8>{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(s.write_data, (std::vector<u8>{0x45, 0x33, 0x22, 0x11}));
    EXPECT_EQ(s.read_crc, crc32_compute(s.read_data.data(), 4));
    // The register array starts at r1, so V0 sits at index V0 - 1. It is not a plain run up to
    // r31: r25 is at 16, followed by hi at 17 and lo at 18.
    EXPECT_EQ(s.regs[V0 - 1], 0x55u);
    EXPECT_EQ(s.regs[16], 0x99u) << "r25";
    EXPECT_EQ(s.regs[17], 7u);
    EXPECT_EQ(s.regs[18], 8u);
    EXPECT_EQ(s.cycles, psx_get_cycle_count() - c0);
    // A lower bound only, because the bus accesses in the body may cost cycles beyond the 300
    // advanced by hand.
    EXPECT_GE(s.cycles, 300u);
}

TEST_F(ShardTest, TheCaptureRecordsWhatTheBusReports)
{
    struct Case {
        const char* name;
        std::function<void(CPUState*)> body;
        std::vector<DsRange> reads, writes;
    };
    // Offsets 0 to 0x1FFFFF are RAM and the scratchpad follows at 0x200000. So 0x00610000 folds to
    // 0x10000, and 0x9F8003FC becomes 0x200000 + 0x3FC. A half-word at 0x1FFFFE ends exactly where
    // the scratchpad begins, yet the two stay separate ranges. A word the function wrote first is
    // no input, so reading it back adds no read range.
    const std::vector<Case> cases = {
        {"a word written, then read back", [](CPUState* c) { c->write_word(0x80010000, 1); c->read_word(0x80010000); },
         {}, {{0x10000, 4}}},
        {"half-words are reported, bytes are not",
         [](CPUState* c) { c->read_half(0x80010002); c->read_byte(0x80010005); c->write_byte(0x80010006, 1); },
         {{0x10002, 2}}, {}},
        {"KSEG1 and the RAM mirrors are one offset",
         [](CPUState* c) { c->read_word(0xA0010000); c->read_word(0x00610000); }, {{0x10000, 4}}, {}},
        {"neighbours join across a page",
         [](CPUState* c) { c->read_word(0x80011000); c->read_word(0x80010FFC); }, {{0x10FFC, 8}}, {}},
        {"the end of RAM never joins the scratchpad",
         [](CPUState* c) { c->read_half(0x801FFFFE); c->read_half(0x1F800000); },
         {{0x1FFFFE, 2}, {0x200000, 2}}, {}},
        {"the scratchpad by its physical address", [](CPUState* c) { c->write_word(0x9F8003FC, 1); }, {},
         {{0x2003FC, 4}}},
        {"the BIOS ROM is ignored", [](CPUState* c) { c->read_word(0xBFC00100); }, {}, {}},
        {"nothing inside a handler or a DMA read",
         [](CPUState* c) {
             g_irq_check.in_exception = 1;
             c->read_word(0x80020000);
             c->write_word(0x80020004, 1);
             g_irq_check.in_exception = 0;
             // Only a read is tried here: a write during a DMA transfer is not ignored but
             // discards the capture, as the next test shows.
             g_dma_exec_depth = 1;
             c->read_word(0x80020008);
             g_dma_exec_depth = 0;
         },
         {}, {}},
    };
    u32 key = 0x800D0000;
    for (const Case& c : cases) {
        // Every case passes the same arguments, so each needs a key of its own; otherwise an
        // earlier case's shard could match and its body would not run.
        key += 4;
        std::memset(g_psx_memory.ram, 0, 0x30000);
        const u64 shards = stat("shards");
        call(key, {0, 0, 0, 0}, [&] { c.body(ctx); });
        ASSERT_EQ(stat("shards"), shards + 1) << c.name;
        for (const DsShard& s : files()) {
            // The directory still holds the files of the earlier cases.
            if (s.key != key)
                continue;
            EXPECT_EQ(text(s.read_ranges), text(c.reads)) << c.name;
            EXPECT_EQ(text(s.write_ranges), text(c.writes)) << c.name;
        }
    }
}

TEST_F(ShardTest, WhatTheCaptureCannotReplayDiscardsIt)
{
    struct Case {
        const char* name;
        std::function<void(CPUState*)> body;
        const char* reason;
    };
    // In the last case the full RAM read and the full RAM write come to 2 MiB each, and the four
    // scratchpad bytes take the sum past 4 MiB.
    const std::vector<Case> cases = {
        {"a device register", [](CPUState* c) { c->read_word(0x1F801100); }, "poison_mmio"},
        {"an expansion area", [](CPUState* c) { c->write_half(0x1F000000, 1); }, "poison_mmio"},
        {"a DMA transfer's write",
         [](CPUState* c) {
             g_dma_exec_depth = 1;
             c->write_word(0x80020000, 1);
             g_dma_exec_depth = 0;
         },
         "poison_dma"},
        {"a thread switch", [](CPUState*) { ds_note_thread_switch(); }, "poison_thread"},
        {"the same function entered again", [](CPUState* c) { psx_datashard_enter(c, 0x800E0000); }, "poison_stale"},
        {"more than 4 MiB touched",
         [](CPUState*) {
             ds_note_read(0x80000000, kDsRamBytes);
             ds_note_write(0x80000000, kDsRamBytes);
             ds_note_read(0x1F800000, 4);
         },
         "poison_budget"},
    };
    const u64 shards = stat("shards");
    const u64 ok = stat("captures_ok");
    // One key serves all cases: a discarded capture leaves no shard behind, so the next call with
    // equal arguments still runs its body.
    for (const Case& c : cases) {
        const u64 poisoned = stat("captures_poisoned");
        const u64 reason = stat(c.reason);
        call(0x800E0000, {0, 0, 0, 0}, [&] { c.body(ctx); });
        EXPECT_EQ(stat("captures_poisoned"), poisoned + 1) << c.name;
        EXPECT_EQ(stat(c.reason), reason + 1) << c.name;
        EXPECT_EQ(stat("last_poison_key"), 0x800E0000u) << c.name;
        EXPECT_EQ(stat("recording"), 0u) << c.name;
    }
    EXPECT_EQ(stat("shards"), shards);
    EXPECT_TRUE(files().empty());

    // Another function called inside the capture belongs to it.
    put_word(0x80020000, 5);
    call(0x800E0100, {0, 0, 0, 0}, [&] {
        // The inner entry reports "not replayed" and starts no capture of its own. It has no
        // matching return here, and the outer return still completes the outer capture.
        EXPECT_EQ(psx_datashard_enter(ctx, 0x800E0200), 0);
        ctx->read_word(0x80020000);
    });
    // Compared with the count from before the loop, so this also shows that none of the discarded
    // captures was counted as good.
    EXPECT_EQ(stat("captures_ok"), ok + 1);
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(files()[0].key, 0x800E0100u);
}

TEST_F(ShardTest, AMatchingShardIsReplayedInsteadOfTheFunction)
{
    constexpr u32 kIn = 0x80020000;
    constexpr u32 kOut = 0x80020100;
    int runs = 0;
    auto body = [&] {
        ++runs;
        // With 5 at kIn and a0 = 1 this stores 5 * 2 + 1 = 11, the value the replay has to
        // reproduce.
        ctx->write_word(kOut, ctx->read_word(kIn) * 2 + ctx->gpr[A0]);
        ctx->gpr[V0] = 0x77;
        ctx->gpr[T0] = 0x88;
        psx_advance_cycles(500);
    };
    put_word(kIn, 5);
    const u64 replays = stat("replays");
    const u64 replayed_bytes = stat("bytes_replayed");
    const u64 credited = stat("cyc_credited");
    const u64 verify_fail = stat("verify_fail");
    const u64 shards = stat("shards");
    EXPECT_EQ(call(kKey, {1, 0, 0, 0}, body), 0);
    const u64 recorded = files().at(0).cycles;

    // The results of the recording run are wiped, so the values checked below can only come from
    // the replay.
    put_word(kOut, 0);
    ctx->gpr[V0] = 0;
    ctx->gpr[T0] = 0;
    // Forgets the pages marked dirty so far. It comes after the store to kOut above, so a mark
    // found afterwards was made by the replayed write.
    dirty_ram_reset_for_boot();
    const u64 c0 = psx_get_cycle_count();
    EXPECT_EQ(call(kKey, {1, 0, 0, 0}, body), 1);
    EXPECT_EQ(runs, 1) << "replayed, not run";
    EXPECT_EQ(word(kOut), 11u);
    EXPECT_EQ(ctx->gpr[V0], 0x77u);
    EXPECT_EQ(ctx->gpr[T0], 0x88u);
    EXPECT_EQ(ctx->pc, kRa);
    EXPECT_EQ(psx_get_cycle_count() - c0, recorded);
    EXPECT_EQ(stat("replays"), replays + 1);
    EXPECT_EQ(stat("bytes_replayed"), replayed_bytes + 4);
    EXPECT_EQ(stat("cyc_credited"), credited + recorded);
    EXPECT_EQ(dirty_ram_is_dirty(kOut & kRamMask), 1) << "replayed RAM writes reach the code-page bookkeeping";

    EXPECT_EQ(call(kKey, {2, 0, 0, 0}, body), 0) << "other arguments";
    EXPECT_EQ(runs, 2);
    put_word(kIn, 6);
    EXPECT_EQ(call(kKey, {1, 0, 0, 0}, body), 0) << "a read byte changed";
    // One failure over both calls: a shard with other arguments is passed over without being
    // counted, and only changed read data counts as a failed verification.
    EXPECT_EQ(stat("verify_fail"), verify_fail + 1);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(stat("shards"), shards + 3) << "each run recorded a shard of its own";
    EXPECT_EQ(files().size(), 2u) << "files are named by key and read data: the two with a0 = 1 and 2 share one";
    put_word(kIn, 5);
    EXPECT_EQ(call(kKey, {1, 0, 0, 0}, body), 1) << "the first shard still matches";

    ds_set_enabled(0);
    EXPECT_EQ(call(kKey, {1, 0, 0, 0}, body), 0) << "off: every call runs";
}

// A shard made by hand, as a later run finds it on disk: it writes `out` when `in` holds
// 0xCAFEF00D.
DsShard disk_shard(u32 key, u64 cycles)
{
    // The data vectors are the ranges' bytes laid end to end: AA BB goes to RAM at 0x20000, CC DD
    // to scratchpad offset 0x10. To match, a caller must pass a0 = 3 and zeros in a1 to a3.
    DsShard s;
    s.key = key;
    s.args[0] = 3;
    s.read_ranges = {{0x20010, 4}};
    s.read_data = {0x0D, 0xF0, 0xFE, 0xCA};
    s.write_ranges = {{0x20000, 2}, {0x200010, 2}};
    s.write_data = {0xAA, 0xBB, 0xCC, 0xDD};
    s.regs[V0 - 1] = 0x1234;
    s.cycles = cycles;
    s.read_crc = crc32_compute(s.read_data.data(), s.read_data.size());
    return s;
}

void put_file(const fs::path& dir, const char* name, const std::vector<u8>& bytes)
{
    write_file(dir / name, bytes.data(), bytes.size());
}

TEST_F(ShardTest, ShardsOnDiskAreReplayedWithTheirCyclesInPieces)
{
    struct Case {
        u64 cycles;
        u64 checks;
    };
    // 5000 cycles are credited as 2048 + 2048 + 904, hence three checks; 4096 is exactly two
    // pieces with no empty third; zero cycles bring no check at all.
    const Case cases[] = {{5000, 3}, {4096, 2}, {1, 1}, {0, 0}};
    u32 key = 0x800C5000;
    for (const Case& c : cases) {
        key += 4;
        char name[32];
        // The second half of the name is not this shard's read CRC, and the loader takes the file
        // all the same. The file has to exist before the key's first call, which is when the key's
        // files are read.
        std::snprintf(name, sizeof name, "%08X_00000000.dss", key);
        put_file(shard_dir(), name, ds_encode(disk_shard(key, c.cycles)));
        put_word(0x80020010, 0xCAFEF00D);
        put_word(0x80020000, 0);
        const u64 c0 = psx_get_cycle_count();
        // A check that delivers nothing ends in one of two fast exits, each with its own counter,
        // so the sum counts the checks whichever exit they take.
        const u64 checks0 = g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits;
        ASSERT_EQ(call(key, {3, 0, 0, 0}, [] { FAIL() << "the shard was not replayed"; }), 1) << c.cycles;
        EXPECT_EQ(psx_get_cycle_count() - c0, c.cycles);
        EXPECT_EQ(g_irq_check.fast_none_exits + g_irq_check.fast_sr_exits - checks0, c.checks)
            << c.cycles << ": one interrupt check after each piece of at most 2048";
        EXPECT_EQ(word(0x80020000), 0xBBAAu);
        EXPECT_EQ(g_psx_memory.scratchpad[0x10], 0xCC);
        EXPECT_EQ(g_psx_memory.scratchpad[0x11], 0xDD);
        EXPECT_EQ(ctx->gpr[V0], 0x1234u);
    }
}

TEST(ShardFile, MalformedFilesAreRefused)
{
    const std::vector<u8> good = ds_encode(disk_shard(0x800C6000, 10));
    DsShard s;
    ASSERT_TRUE(ds_decode(good.data(), good.size(), &s));
    EXPECT_EQ(text(s.write_ranges), text(ranges({{0x20000, 2}, {0x200010, 2}})));

    constexpr size_t kReadRange = kDsFixedBytes;           // the read range
    // Skips the one read range (8 bytes: offset, then length) and its 4 bytes of data.
    constexpr size_t kWriteRange = kDsFixedBytes + 8 + 4;  // the first write range
    // Overwrites one little-endian word in a copy of the good file, so each refusal comes down to
    // that single field.
    auto with = [&](size_t at, u32 value) {
        std::vector<u8> b = good;
        LeWriter(b.data() + at).u32(value);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    std::vector<u8> truncated(good.begin(), good.end() - 1);
    std::vector<u8> longer = good;
    longer.push_back(0);
    std::vector<u8> header_only(good.begin(), good.begin() + kDsHeaderBytes);
    // Offset 12 is the upper half of the 64-bit cycle count, so writing 1 there makes it 2^32 +
    // 10. The read range moved to kDsRamBytes - 2 is 4 bytes long and would lie half in RAM, half
    // in the scratchpad. In the last case 0x20000 + 0xFFFFFFFF wraps to 0x1FFFF in 32 bits, which
    // would pass a plain comparison with the limit.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"the header alone", header_only},
        {"truncated by one byte", truncated},
        {"one byte too many", longer},
        {"wrong magic", with(0, 0x32534450)},
        {"a cycle count past 2^32 - 1 (hours of replay)", with(12, 1)},
        {"a read count of 0xFFFFFFFF", with(16, 0xFFFFFFFF)},
        {"a write count larger than its data", with(20, 3)},
        {"a read length past the tracked space", with(24, kDsSpaceBytes + 1)},
        {"a write length of 0xFFFFFFFF", with(28, 0xFFFFFFFF)},
        {"a read range beyond the scratchpad", with(kReadRange, kDsSpaceBytes)},
        {"a read range across the end of RAM", with(kReadRange, kDsRamBytes - 2)},
        {"a write range into the device registers' offsets", with(kWriteRange, 0x1F801810)},
        {"a write range of length 0", with(kWriteRange + 4, 0)},
        {"write range lengths that do not add up", with(kWriteRange + 4, 1)},
        {"a range whose end wraps around", with(kWriteRange + 4, 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        DsShard out;
        // A marker value: it survives only if a refused decode writes nothing to its output.
        out.key = 0xABCD;
        EXPECT_FALSE(ds_decode(c.bytes.data(), c.bytes.size(), &out)) << c.name;
        EXPECT_EQ(out.key, 0xABCDu) << c.name << ": the output stays untouched";
    }
}

TEST_F(ShardTest, TheLoaderSkipsFilesThatDoNotFit)
{
    const u32 key = 0x800C7000;
    const std::vector<u8> good = ds_encode(disk_shard(key, 10));
    put_file(shard_dir(), "800C7000_00000001.dss", std::vector<u8>(good.begin(), good.end() - 3));
    std::vector<u8> magic = good;
    magic[0] ^= 1;
    put_file(shard_dir(), "800C7000_00000002.dss", magic);
    put_file(shard_dir(), "800C7000_00000003.dss", ds_encode(disk_shard(key + 4, 10)));  // another key inside
    put_file(shard_dir(), "800C7000_00000004.bin", good);                                  // not a shard name
    // The hand-made shard's input is in place, so it would replay if any of the four files were
    // accepted. The body reads a different word, which lets the run's own shard be invalidated
    // separately below.
    put_word(0x80020010, 0xCAFEF00D);
    put_word(0x80020020, 1);
    auto body = [&] { ctx->read_word(0x80020020); };
    const u64 shards = stat("shards");
    EXPECT_EQ(call(key, {3, 0, 0, 0}, body), 0) << "nothing usable";
    EXPECT_EQ(stat("shards"), shards + 1) << "only the shard of that run";

    put_word(0x80020020, 2);  // the run's own shard no longer matches
    put_file(shard_dir(), "800C7000_00000005.dss", good);
    EXPECT_EQ(call(key, {3, 0, 0, 0}, body), 0) << "a key's files are read once";
    put_file(shard_dir(), "800C7008_00000000.dss", ds_encode(disk_shard(key + 8, 10)));
    EXPECT_EQ(call(key + 8, {3, 0, 0, 0}, body), 1) << "another key's file is read at its first entry";
}

TEST_F(ShardTest, AGameIdThatIsNotOneNameKeepsShardsInMemory)
{
    TempDir other;
    // Replaces the directory set up by the fixture. Joined to the root as it stands, this id would
    // name a sibling of `other`, which is the path checked below.
    ds_init(other.path().c_str(), "../escape");
    put_word(0x80020000, 1);
    auto body = [&] { ctx->read_word(0x80020000); };
    call(kKey, {0, 0, 0, 0}, body);
    EXPECT_FALSE(fs::exists(other.path().parent_path() / "escape"));
    EXPECT_TRUE(fs::is_empty(other.path()));
    EXPECT_EQ(call(kKey, {0, 0, 0, 0}, body), 1) << "the shard still replays from memory";
}

} // namespace
