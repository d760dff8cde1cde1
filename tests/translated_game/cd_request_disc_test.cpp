// The game's CD request layer end to end on the CD-ROM controller model, with a disc xorriso
// made: the request record started by its own start-up on the CD library's, a direct load and
// two code modules read into RAM byte for byte, and a streamed file of typed parts (copies,
// image tiles, a sound-bank body, an empty part, a part of a kind that has no handler) whose
// every part lands where its kind sends it, polled to its end as the game polls; a lid opened
// under a streamed request and under a direct load, and the reads restarted until they
// deliver the whole file. The drive's events come through the kernel, the game's interrupt
// manager and the CD library's interrupt-time driver into the layer's callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/cdrom/cdrom.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_game/cd_request_rig.h"
#include "tests/translated_game/cd_rig.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kCopyTable = 0x80120000;  // the caller's copy destinations
constexpr u32 kImageTable = 0x80120100; // the caller's image positions
constexpr u32 kCopyDest[4] = {0x80130000, 0x80131000, 0x80132000, 0x80133000};
constexpr u32 kLoadDest = 0x80140000;
constexpr u32 kBankVariable = 0x80120200; // the game's u16 that receives the bank number
constexpr u32 kBankHeader = 0x80120300;
constexpr u32 kBankSpu = 0x1000;
constexpr u16 kBank = 5;
constexpr u32 kPolls = 20000;

std::string data_of(size_t size, u32 seed)
{
    const std::vector<u8> b = disc_test::pseudo_random(size, seed);
    return std::string(b.begin(), b.end());
}

std::string words_of(const std::vector<u32>& words)
{
    std::string out;
    for (u32 w : words)
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(w >> (8 * i));
    return out;
}

std::string padded(std::string s)
{
    s.resize((s.size() + 2047) / 2048 * 2048 + (s.empty() ? 2048 : 0), '\0');
    return s;
}

struct Part {
    u32 kind;
    std::string data;
};

// A streamed file: the header sector, then each part in whole sectors (one at least).
std::string streamed_file(u32 tag, const std::vector<Part>& parts)
{
    std::vector<u32> header{static_cast<u32>(parts.size()), tag};
    for (const Part& p : parts) {
        header.push_back(p.kind);
        header.push_back(static_cast<u32>(p.data.size()));
    }
    std::string out = padded(words_of(header));
    for (const Part& p : parts)
        out += padded(p.data);
    return out;
}

// What the sound library's bank routines do, as far as the request layer sees it: the header
// opens, the body's pieces are counted down and kept, the transfers end at once.
struct BankLibrary {
    explicit BankLibrary(GameMachine& g) : g_(g)
    {
        g.record_calls(kBankOpenAt, 0, 0, [this](CPUState* c) {
            body.clear();
            left = size;
            c->gpr[kV0] = opens_fail ? 0xFFFF : c->gpr[5] & 0xFFFF;
        });
        g.record_calls(kBankBodyTransferPiece, 0, 0, [this](CPUState* c) {
            const u32 n = std::min(c->gpr[5], left);
            body += g_.bytes(c->gpr[4], n);
            left -= n;
            c->gpr[kV0] = left == 0 ? c->gpr[6] & 0xFFFF : 0xFFFE;
        });
        g.record_calls(kSpuTransferSyncEntry, 0, 1);
        g.record_calls(kSpuTransferMethod);
    }
    GameMachine& g_;
    u32 size = 0, left = 0;
    bool opens_fail = false;
    std::string body;
};

class Loader {
public:
    explicit Loader(const std::map<std::string, std::string>& files) : files_(files)
    {
        disc_ = make_cd_disc(tmp_.path(), files);
        GameImage image = GameImage::standard();
        u32 n = 0;
        for (const auto& [name, bytes] : files) {
            number_[name] = n;
            image.words(kCdFileTable + kCdFileEntryBytes * n,
                        {sector_of(bytes), static_cast<u32>(bytes.size()), 0x1000 + n});
            ++n;
        }
        image.words(kCdPartHandlers, {kCdPartCopy, kCdPartImage, kCdPartBank});
        image.words(kCdSlotHandlers, {kCdSlotCopy, kCdSlotImage, kCdSlotBank, kCdSlotCopy});
        image.words(kCdBankRecords, {kBank | 0xAB000000u, kBankVariable, kBankHeader, kBankSpu});
        g = std::make_unique<GameMachine>(image);
        spu_init();
        cdrom_init(disc_.iso.string().c_str());
        EXPECT_EQ(g->call(kCdStreamInit, {}, {}, 600), End::Returned);
        g->put_word(kCdCopyTargets, kCopyTable);
        g->put_word(kCdImageTargets, kImageTable);
        for (u32 i = 0; i < 4; ++i)
            g->put_word(kCopyTable + 4 * i, kCopyDest[i]);
    }

    u32 file(const std::string& name) const { return number_.at(name); }

    // The first sector xorriso gave the file.
    u32 sector_of(const std::string& bytes) const
    {
        const std::string first = padded(bytes).substr(0, 2048);
        for (size_t at = 0; at + 2048 <= disc_.sectors.size(); at += 2048)
            if (std::string(disc_.sectors.begin() + at, disc_.sectors.begin() + at + 2048) == first)
                return static_cast<u32>(at / 2048);
        ADD_FAILURE() << "the file is not on the disc";
        return 0;
    }

    // The game's wait: the machine steps, the poll after each; the VRAM upload list taken as
    // the vertical blank takes it (each entry's tile read at once, the list emptied). `at`
    // runs before each step with the poll's number. Returns the polls made, kPolls if the
    // load never finished.
    u32 wait(const std::function<void(u32)>& at = {})
    {
        for (u32 poll = 0; poll < kPolls; ++poll) {
            if (at)
                at(poll);
            psx_advance_cycles(kCdSectorCyclesSingle / 8);
            psx_devices_service_to_now();
            EXPECT_EQ(g->call(kCdRequestDone, {}, {}, 600), End::Returned);
            const u32 done = g->r[kV0];
            const u32 count = static_cast<u8>(g->bytes(kVramUploadCount, 1)[0]);
            for (u32 i = 0; i < count; ++i) {
                const u32 e = kVramUploadList + 12 * i;
                EXPECT_EQ(g->half(e + 8), 64u);
                EXPECT_EQ(g->half(e + 10), 16u);
                tiles.push_back({{g->half(e + 4), g->half(e + 6)}, g->bytes(g->word(e), 2048)});
            }
            g->put_bytes(kVramUploadCount, std::string(1, '\0'));
            if (done == 1)
                return poll;
        }
        return kPolls;
    }

    std::unique_ptr<GameMachine> g;
    std::vector<std::pair<std::pair<u32, u32>, std::string>> tiles;

private:
    test_support::TempDir tmp_;
    std::map<std::string, std::string> files_;
    std::map<std::string, u32> number_;
    CdDisc disc_;
};

// The start-up leaves the record cleared but for the data mode.
TEST(CdRequestDisc, TheStartUpLeavesTheRecordClearWithTheDataMode)
{
    Loader l(std::map<std::string, std::string>{{"A.BIN", "a"}});
    std::string expected(kCdRequestBlockBytes, '\0');
    expected[kCdrDriveMode] = static_cast<char>(kCdDataMode);
    EXPECT_EQ(l.g->bytes(kCdRequestBlock, kCdRequestBlockBytes), expected);
}

// A direct load: the file's bytes at the destination, whole words (the last word's three
// bytes beyond the end are the sector's padding), nothing past them; the record as the load
// left it, the callbacks removed and the state complete.
TEST(CdRequestDisc, ADirectLoadReadsTheFileIntoRam)
{
    const std::string file = data_of(5 * 2048 + 5, 11);
    Loader l({{"FILE.BIN", file}, {"OTHER.BIN", data_of(3000, 12)}});
    l.g->m.fill(kLoadDest, 6 * 2048, 0xA5);
    ASSERT_EQ(l.g->call(kCdFileLoad, {l.file("FILE.BIN"), kLoadDest}), End::Returned);
    EXPECT_EQ(l.g->word(kCdReadState), kCdReadRunning);
    ASSERT_LT(l.wait(), kPolls);
    EXPECT_EQ(l.g->bytes(kLoadDest, static_cast<u32>(file.size())), file);
    EXPECT_EQ(l.g->bytes(kLoadDest + static_cast<u32>(file.size()), 3), std::string(3, '\0'));
    EXPECT_EQ(l.g->bytes(kLoadDest + static_cast<u32>(file.size()) + 3, 4), std::string(4, '\xA5'));
    EXPECT_EQ(l.g->word(kCdReadState), kCdReadComplete);
    EXPECT_EQ(l.g->word(kCdBytesLoaded), 6 * 2048u);
    EXPECT_EQ(l.g->word(kCdRequestBlock + kCdrRemaining), 0u);
    EXPECT_EQ(l.g->word(kCdRequestBlock + kCdrDest), kLoadDest + static_cast<u32>(file.size() + 3));
    EXPECT_EQ(l.g->word(kCdRequestBlock + kCdrFileWord2), 0x1000 + l.file("FILE.BIN"));
    EXPECT_EQ(l.g->word(kCdReadyCallback), 0u);
    EXPECT_EQ(l.g->word(kCdSyncCallback), 0u);
}

// Two modules loaded one after the other at the module area: each booked before its first
// sector, the second shorter one leaving the first one's tail; the code in the area runs as
// the bytes the last load left there.
TEST(CdRequestDisc, CodeModulesLoadAtTheirAddressAndTheirCodeRuns)
{
    // li v0, value; jr ra; nop, at the module's entry word 4, then the module's data.
    const auto module = [](u32 value, size_t size, u32 seed) {
        std::string m = words_of({0, 0, 0, 0, 0x24020000 | value, 0x03E00008, 0});
        m += data_of(size - m.size(), seed);
        return m;
    };
    const std::string first = module(0x1111, 3000, 21), second = module(0x2222, 1000, 22);
    Loader l({{"MOD3.BIN", first}, {"MOD4.BIN", second}});
    for (u32 i = 0; i < kModules; ++i) {
        l.g->put_word(kModuleFiles + 4 * i, i == 4 ? l.file("MOD4.BIN") : l.file("MOD3.BIN"));
        l.g->put_word(kModuleEntries + 4 * i, kModuleArea + 0x10 + 4 * i);
    }
    dirty_ram_mark_executable_range(kModuleArea & kRamMask, 0x1000);
    struct Case {
        u32 module;
        const std::string& bytes;
        u32 returns;
    } cases[] = {{3, first, 0x1111}, {4, second, 0x2222}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        l.g->forget_calls();
        ASSERT_EQ(l.g->call(kModuleLoad, {c.module}), End::Returned);
        EXPECT_EQ(static_cast<u8>(l.g->bytes(kModuleCurrent, 1)[0]), c.module);
        EXPECT_EQ(l.g->word(kModuleEntry), kModuleArea + 0x10 + 4 * c.module);
        ASSERT_LT(l.wait(), kPolls);
        EXPECT_EQ(l.g->bytes(kModuleArea, static_cast<u32>(c.bytes.size())), c.bytes);
        ASSERT_EQ(l.g->call(kModuleArea + 0x10), End::Returned) << "the module's code, interpreted";
        EXPECT_EQ(l.g->r[kV0], c.returns);
    }
    EXPECT_EQ(l.g->bytes(kModuleArea + 1000, 2000), first.substr(1000)) << "the first module's tail";
}

// A streamed file of six parts: a copy of 3000 bytes, an image part of ten tiles from y 128
// (eight down to the column's end, then the next column's top), a bank body of 5000 bytes in
// three pieces, an empty copy part (one sector dropped), a part of a kind past the handlers
// (its sector dropped, the request going on) and a copy of 100 bytes. Every part lands byte
// for byte where its kind sends it and the request ends with the queue drained.
TEST(CdRequestDisc, AStreamedRequestDeliversEachPartToItsHandler)
{
    const std::string copy1 = data_of(3000, 31), image = data_of(10 * 2048, 32), body = data_of(5000, 33),
                      last = data_of(100, 34);
    const std::string stream = streamed_file(
        0x5A5A1234,
        {{0x0001, copy1}, {0x0102, image}, {0x0200, body}, {0x0000, ""}, {0x0300, data_of(2048, 35)}, {0x0003, last}});
    Loader l({{"STREAM.BIN", stream}});
    l.g->put_half(kImageTable + 8, 640);
    l.g->put_half(kImageTable + 10, 128);
    BankLibrary bank(*l.g);
    bank.size = static_cast<u32>(body.size());
    for (u32 d : kCopyDest)
        l.g->m.fill(d, 4096, 0xA5);
    ASSERT_EQ(l.g->call(kCdRequestStart, {l.file("STREAM.BIN")}), End::Returned);
    ASSERT_LT(l.wait(), kPolls);

    EXPECT_EQ(l.g->bytes(kCopyDest[1], 3000), copy1);
    EXPECT_EQ(l.g->bytes(kCopyDest[1] + 3000, 4), std::string(4, '\xA5')) << "whole words: 3000 is one";
    EXPECT_EQ(l.g->bytes(kCopyDest[0], 4), std::string(4, '\xA5')) << "the empty part writes nothing";
    EXPECT_EQ(l.g->bytes(kCopyDest[3], 100), last) << "the request went on past the refused part";
    EXPECT_EQ(l.g->bytes(kCopyDest[3] + 100, 4), std::string(4, '\xA5'));
    const auto positions = tile_positions(640, 128, 10);
    ASSERT_EQ(l.tiles.size(), positions.size());
    for (u32 i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.tiles[i].first, positions[i]);
        EXPECT_EQ(l.tiles[i].second, image.substr(2048 * i, 2048));
    }
    EXPECT_EQ(positions[8], (std::pair<u32, u32>{704, 0}));
    ASSERT_EQ(l.g->calls_of(kBankOpenAt).size(), 1u);
    const auto& open = l.g->calls_of(kBankOpenAt)[0];
    EXPECT_EQ(open.a[0], kBankHeader);
    EXPECT_EQ(open.a[1], kBank);
    EXPECT_EQ(open.a[2], kBankSpu);
    EXPECT_EQ(bank.body, body);
    std::vector<u32> pieces;
    for (const auto& c : l.g->calls_of(kBankBodyTransferPiece)) {
        pieces.push_back(c.a[1]);
        EXPECT_EQ(c.a[2], kBank);
    }
    EXPECT_EQ(pieces, (std::vector<u32>{2048, 2048, 904}));
    EXPECT_EQ(l.g->half(kBankVariable), kBank);
    EXPECT_EQ(l.g->bytes(kCdRequestBlock + kCdrBankPending, 1)[0], 0);
    EXPECT_EQ(l.g->word(kCdStreamTag), 0x5A5A1234u);
    EXPECT_EQ(l.g->word(kCdRequestBlock + kCdrPartIndex), 6u);
    EXPECT_EQ(l.g->word(kCdBytesLoaded), 19 * 2048u) << "the header and 18 sectors of parts";
    EXPECT_EQ(l.g->word(kCdRequestBlock + kCdrQueueAdded), 13u) << "ten tiles and three pieces";
    EXPECT_EQ(l.g->word(kCdRequestBlock + kCdrQueueTaken), 13u);
    EXPECT_EQ(l.g->word(kCdRequestBlock + kCdrRestartCount), 0u);
    EXPECT_EQ(l.g->word(kCdReadyCallback), 0u);
}

// The lid opened after a few sectors of a streamed request: the drive's error event fails
// the request, the next poll restarts it (until the drive takes the read again), and the
// restarted read delivers the whole file, header first; the queue's indices agree.
TEST(CdRequestDisc, AReadErrorUnderAStreamedRequestIsRecovered)
{
    const std::string copy = data_of(4 * 2048, 41), image = data_of(6 * 2048, 42);
    const std::string stream = streamed_file(7, {{0x0100, image}, {0x0002, copy}});
    Loader l({{"STREAM.BIN", stream}});
    l.g->put_half(kImageTable, 128);
    l.g->put_half(kImageTable + 2, 256);
    l.g->m.fill(kCopyDest[2], 5 * 2048, 0xA5);
    ASSERT_EQ(l.g->call(kCdRequestStart, {l.file("STREAM.BIN")}), End::Returned);
    bool opened = false;
    ASSERT_LT(l.wait([&](u32) {
        if (!opened && l.g->word(kCdRequestBlock + kCdrSectorsSeen) >= 4) {
            debug_force_cd_reinsert();
            opened = true;
        }
    }),
              kPolls);
    ASSERT_TRUE(opened);
    EXPECT_GE(l.g->word(kCdRequestBlock + kCdrRestartCount), 1u);
    EXPECT_EQ(l.g->bytes(kCopyDest[2], static_cast<u32>(copy.size())), copy);
    EXPECT_EQ(l.g->bytes(kCopyDest[2] + static_cast<u32>(copy.size()), 4), std::string(4, '\xA5'));
    // The tiles of the last run, in order, from (128, 256): six down the lower half's column.
    ASSERT_GE(l.tiles.size(), 6u);
    const auto positions = tile_positions(128, 256, 6);
    for (u32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const auto& t = l.tiles[l.tiles.size() - 6 + i];
        EXPECT_EQ(t.first, positions[i]);
        EXPECT_EQ(t.second, image.substr(2048 * i, 2048));
    }
    EXPECT_EQ(l.g->bytes(kCdRequestBlock + kCdrQueueRead, 1), l.g->bytes(kCdRequestBlock + kCdrQueueWrite, 1));
    EXPECT_EQ(l.g->bytes(kCdRequestBlock + kCdrErrorFlags, 1)[0], 0);
    EXPECT_EQ(l.g->word(kCdReadState), kCdReadComplete);
}

// The lid opened under a direct load: the data-ready callback starts the load over, and the
// file is written again from the destination it was given, never past its end.
TEST(CdRequestDisc, ADirectLoadRestartedAfterAReadErrorWritesNothingPastItsDestination)
{
    const std::string file = data_of(6 * 2048, 51);
    Loader l({{"FILE.BIN", file}});
    l.g->m.fill(kLoadDest, 8 * 2048, 0xA5);
    ASSERT_EQ(l.g->call(kCdFileLoad, {l.file("FILE.BIN"), kLoadDest}), End::Returned);
    bool opened = false;
    u32 restarts_seen = 0;
    ASSERT_LT(l.wait([&](u32) {
        if (!opened && l.g->word(kCdBytesLoaded) >= 3 * 2048) {
            debug_force_cd_reinsert();
            opened = true;
        }
        if (opened && l.g->word(kCdBytesLoaded) == 0)
            ++restarts_seen;
    }),
              kPolls);
    ASSERT_TRUE(opened);
    EXPECT_GT(restarts_seen, 0u) << "the load started over";
    EXPECT_EQ(l.g->bytes(kLoadDest, static_cast<u32>(file.size())), file);
    EXPECT_EQ(l.g->bytes(kLoadDest + static_cast<u32>(file.size()), 2 * 2048), std::string(2 * 2048, '\xA5'));
    EXPECT_EQ(l.g->word(kCdBytesLoaded), 6 * 2048u);
}

} // namespace
