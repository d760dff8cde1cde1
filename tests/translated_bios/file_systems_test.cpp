// The BIOS's file systems end to end, as a game uses them: an interpreted program built with
// the mipsel compiler makes the A0/B0 file calls through a library stub (open, read, seek,
// write, close, rename, erase, first and next file, printf) on "cdrom:" files of a disc made
// by xorriso in the test and on "bu00:" files of a memory card made byte by byte, and the
// console's output goes to the log. Underneath run the translated device layer (start-up,
// the CD-ROM and card installers, the registry, path parsing and descriptors), the CD device
// over the disc file system, the kernel CD driver and the CD-ROM controller model with the
// interrupts through the kernel's exception path, and the card file system over the
// memory-card model's card file. The card's sector calls to the SIO driver are answered by
// the card rig over the model (the driver's own path needs its serial exchange and report
// events, which this harness does not run).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/cdrom/cdrom.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/card_rig.h"
#include "tests/translated_bios/cd_disc_images.h"
#include "tests/translated_bios/device_layer_fixture.h"
#include "tests/translated_bios/kernel_machine.h"
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/tty_line_log.h"

namespace {

using namespace biostest;
namespace cdfs = virezazi::cdfs;
namespace cardfs = virezazi::cardfs;
namespace devlayer = virezazi::devlayer;

constexpr u32 kA0 = 0xA0, kB0 = 0xB0, kC0 = 0xC0;
constexpr u32 kRegA0 = 4, kRegA1 = 5, kRegT1 = 9, kRegV0 = 2, kGp = 28;
constexpr u32 kReportStandIn = 0xBFC7E800;
constexpr u32 kFindModeStandIn = 0xBFC7EA00;
constexpr u32 kTexts = 0x80180000;
constexpr u32 kEntries = 0x80184000;  // a 40-byte directory entry per search row
constexpr u32 kBuffers = 0x80100000;
constexpr u32 kFrames = 6000;
constexpr u32 kMinus1 = 0xFFFFFFFF;
constexpr u32 kFromRow = 0xFEED0000;  // guest/file_session.c: the result of an earlier row
constexpr u32 kRowWords = 7;          // vector, number, a0-a3, result
constexpr u32 kMaxRows = 64;

u32 row(u32 n) { return kFromRow | n; }

const std::string kBig = [] {
    std::string s;
    for (u32 i = 0; i < 10000; ++i)
        s += char((i * 29 + i / 509) & 0xFF);
    return s;
}();

// Names at the limits: "NINECHARS.TXT;1" is the longest identifier the directory cache holds
// (15), one more is invisible; "\DIR1\SUB2\DEEP3\FOUR\ABCDEFG.TXT" with its ";1" and end
// just fills the open's 36-byte name buffer, one character more does not.
const Files kDisc = {
    {"ABCDEFGH.TXT", "eight and three\n"},
    {"DIR1/BIG.BIN", kBig},
    {"DIR1/NINECHARS.TXT", "nine before the dot\n"},
    {"DIR1/TENCHARSXX.TXT", "ten before the dot\n"},
    {"DIR1/SUB2/NOTE.TXT", "a note\n"},
    {"DIR1/SUB2/DEEP3/FOUR/ABCDEFG.TXT", "four folders down\n"},
    {"DIR1/SUB2/DEEP3/FOUR/ABCDEFGH.TXT", "one character too far\n"},
};

std::string card_data(u32 bytes, u32 seed)
{
    std::string s;
    for (u32 i = 0; i < bytes; ++i)
        s += char((i * 7 + seed + i / 128) & 0xFF);
    return s;
}

class FileSystems : public ::testing::Test, protected KernelMachine {
protected:
    struct Row {
        u32 vector, number;
        u32 a[4];
    };

    // The boot's order: the device layer's start-up (C0:12h, installing the CD-ROM and card
    // devices, the card's directory loaded), then the CD's start and the disc's mount.
    void boot(const Files& disc, const CardImage& card)
    {
        using namespace virezazi;
        iso = make_iso(dir, disc);
        cdrom_init((dir / "disc.iso").c_str());
        route_device_layer_calls(m, false);
        route_device_installers(m);
        m.set_kernel_call(kA0, cdfs::kCallInitHardware, kCdInitHardware);
        m.set_kernel_call(kA0, cdfs::kCallAsyncSeek, kCdAsyncSeek);
        m.set_kernel_call(kA0, cdfs::kCallAsyncGetStatus, kCdAsyncGetStatus);
        m.set_kernel_call(kA0, cdfs::kCallAsyncRead, kCdAsyncRead);
        m.set_kernel_call(kA0, cdfs::kCallEnqueueCdHandlers, cdfs::kEnqueueCdHandlers);
        m.set_kernel_call(kA0, cdfs::kCallSystemError, kReportStandIn);
        m.set_kernel_call(kB0, cdfs::kCallOpenEvent, kOpenEvent);
        m.set_kernel_call(kB0, cdfs::kCallCloseEvent, kCloseEvent);
        m.set_kernel_call(kB0, cdfs::kCallTestEvent, kTestEvent);
        m.set_kernel_call(kB0, cdfs::kCallEnableEvent, kEnableEvent);
        Double report;
        report.action = [this](CPUState* ctx) { reports.push_back(ctx->gpr[kRegA1]); };
        m.stand_in(kReportStandIn, report);
        // The kernel's find mode (C0:1Ah sets it, C0:1Dh reads it), which the card's
        // directory search consults.
        m.set_kernel_call(kC0, cardfs::kC0SetFindMode, kFindModeStandIn);
        m.set_kernel_call(kC0, cardfs::kC0GetFindMode, kFindModeStandIn);
        Double mode;
        mode.action = [this](CPUState* ctx) {
            if (ctx->gpr[kRegT1] == cardfs::kC0SetFindMode)
                find_mode = ctx->gpr[kRegA0];
            ctx->gpr[kRegV0] = find_mode;
        };
        m.stand_in(kFindModeStandIn, mode);
        rig = std::make_unique<CardRig>(m, &card, nullptr, CardRig::Route::Table);

        program = load_guest_program("bios_file_session");
        dirty_ram_mark_executable_range(program.text & 0x1FFFFF, program.size);
        tty_line_clear();
        m.ctx->cop0[12] &= ~1u;
        const std::vector<u32> up = session({{kC0, 0x12, {0}}});
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0], 1u) << "the start-up ends with the card device installed";
        ASSERT_EQ(m.call(cdfs::kCdStart, {}, kFrames), End::Returned);
        ASSERT_EQ(m.r[kRegV0], 1u) << "the disc is mounted";
    }

    u32 text(const std::string& s)
    {
        const u32 at = kTexts + next_text;
        m.put_text(at, s);
        next_text += (static_cast<u32>(s.size()) + 4) & ~3u;
        return at;
    }
    static u32 entry(u32 n) { return kEntries + 64 * n; }

    // Runs the rows in one go from the guest program; their results.
    std::vector<u32> session(const std::vector<Row>& rows)
    {
        EXPECT_LE(rows.size(), kMaxRows);
        const u32 table = program.symbol("rows");
        for (u32 i = 0; i < rows.size(); ++i) {
            const u32 words[kRowWords] = {rows[i].vector, rows[i].number, rows[i].a[0], rows[i].a[1],
                                          rows[i].a[2],   rows[i].a[3],   0xDEADBEEF};
            for (u32 w = 0; w < kRowWords; ++w)
                m.put_word(table + 4 * (kRowWords * i + w), words[w]);
        }
        m.put_word(program.symbol("row_count"), static_cast<u32>(rows.size()));
        m.r[kGp] = program.gp;
        EXPECT_EQ(m.call(program.symbol("run_session"), {}, kFrames), End::Returned);
        EXPECT_EQ(m.word(program.symbol("rows_done")), rows.size());
        std::vector<u32> out;
        for (u32 i = 0; i < rows.size(); ++i)
            out.push_back(m.word(table + 4 * (kRowWords * i + kRowWords - 1)));
        return out;
    }

    // The names a search's rows filled, up to the first row that answered 0. The card's
    // searches answer the entry they filled, the CD's a non-zero address of their own.
    enum class Answer { Entry, NonZero };
    std::vector<std::string> listed(const std::vector<u32>& results, u32 first, u32 count, Answer answer) const
    {
        std::vector<std::string> out;
        for (u32 i = first; i < first + count && results[i] != 0; ++i) {
            if (answer == Answer::Entry) {
                EXPECT_EQ(results[i], entry(i)) << "a search answers the entry it filled";
            }
            out.push_back(m.text(entry(i)));
        }
        return out;
    }

    test_support::TempDir dir;
    std::vector<u8> iso;
    GuestProgram program;
    std::unique_ptr<CardRig> rig;
    std::vector<u32> reports;
    u32 find_mode = 0;
    u32 next_text = 0;
};

CardImage formatted_card()
{
    CardImage card;
    card.format();
    return card;
}

TEST_F(FileSystems, CdromFilesOpenReadSeekCloseAndSearchThroughTheFileCalls)
{
    boot(kDisc, formatted_card());
    const u32 big = kBuffers, seek = kBuffers + 0x4000, small = kBuffers + 0x5000;
    m.fill(kBuffers, 0x10000, 0xEE);
    const std::vector<Row> rows = {
        /* 0 */ {kB0, 0x32, {text("cdrom:\\dir1\\big.bin"), devlayer::kModeRead}},
        /* 1 */ {kB0, 0x34, {row(0), big, 3 * 2048}},
        /* 2 */ {kB0, 0x34, {row(0), big + 3 * 2048, 4 * 2048}},  // the rest: the file ends first
        /* 3 */ {kB0, 0x34, {row(0), big + 10000, 2048}},         // the end is off a sector
        /* 4 */ {kB0, 0x33, {row(0), 4096, 0}},
        /* 5 */ {kB0, 0x34, {row(0), seek, 2048}},
        /* 6 */ {kB0, 0x36, {row(0)}},
        /* 7 */ {kB0, 0x32, {text("cdrom:\\DIR1\\SUB2\\DEEP3\\FOUR\\ABCDEFG.TXT"), devlayer::kModeRead}},
        /* 8 */ {kB0, 0x34, {row(7), small, 2048}},
        /* 9 */ {kB0, 0x36, {row(7)}},
        /* 10 */ {kB0, 0x32, {text("cdrom:\\DIR1\\SUB2\\DEEP3\\FOUR\\ABCDEFGH.TXT"), devlayer::kModeRead}},
        /* 11 */ {kB0, 0x32, {text("cdrom:\\DIR1\\NINECHARS.TXT;1"), devlayer::kModeRead}},
        /* 12 */ {kB0, 0x34, {row(11), small + 0x800, 2048}},
        /* 13 */ {kB0, 0x36, {row(11)}},
        /* 14 */ {kB0, 0x32, {text("cdrom:\\DIR1\\TENCHARSXX.TXT;1"), devlayer::kModeRead}},
        /* 15 */ {kB0, 0x32, {text("cdrom:\\ABCDEFGH.TXT;2"), devlayer::kModeRead}},  // no such version
        /* 16 */ {kB0, 0x32, {text("cdrom:\\ABCDEFGH.TXT;1"), devlayer::kModeRead}},
        /* 17 */ {kB0, 0x34, {row(16), small + 0x1000, 2048}},
        /* 18 */ {kB0, 0x36, {row(16)}},
        // Searches: a folder's every name, then names of one shape at the top.
        /* 19 */ {kB0, 0x42, {text("cdrom:\\DIR1\\*"), entry(19)}},
        /* 20 */ {kB0, 0x43, {entry(20)}},
        /* 21 */ {kB0, 0x43, {entry(21)}},
        /* 22 */ {kB0, 0x43, {entry(22)}},
        /* 23 */ {kB0, 0x43, {entry(23)}},
        /* 24 */ {kB0, 0x43, {entry(24)}},
        /* 25 */ {kB0, 0x42, {text("cdrom:\\????????.TXT;1"), entry(25)}},
        /* 26 */ {kB0, 0x43, {entry(26)}},
        /* 27 */ {kB0, 0x43, {entry(27)}},
        /* 28 */ {kB0, 0x43, {entry(28)}},
        /* 29 */ {kB0, 0x42, {text("cdrom:\\DIR1\\SUB2\\*"), entry(29)}},
        /* 30 */ {kB0, 0x43, {entry(30)}},
        /* 31 */ {kB0, 0x43, {entry(31)}},
        /* 32 */ {kB0, 0x43, {entry(32)}},
    };
    const std::vector<u32> r = session(rows);
    ASSERT_EQ(r.size(), rows.size());

    EXPECT_EQ(r[0], 2u) << "the console streams hold descriptors 0 and 1";
    EXPECT_EQ(r[1], 3u * 2048);
    EXPECT_EQ(r[2], 10000u - 3 * 2048);
    EXPECT_EQ(r[3], kMinus1) << "reads are whole sectors: the file's end left the position off one";
    EXPECT_TRUE(m.bytes(big, 10000) == kBig) << "the file's bytes";
    EXPECT_EQ(r[4], 4096u);
    EXPECT_EQ(r[5], 2048u);
    EXPECT_TRUE(m.bytes(seek, 2048) == kBig.substr(4096, 2048)) << "the sector sought";
    EXPECT_EQ(r[6], r[0]);

    EXPECT_EQ(r[7], 2u) << "closed descriptors are taken again";
    EXPECT_EQ(r[8], 18u);
    EXPECT_EQ(m.bytes(small, 18), "four folders down\n");
    EXPECT_EQ(r[9], r[7]);
    EXPECT_EQ(r[10], kMinus1) << "a name one character past the open's buffer";
    EXPECT_EQ(r[11], 2u);
    EXPECT_EQ(r[12], 20u);
    EXPECT_EQ(m.bytes(small + 0x800, 20), "nine before the dot\n");
    EXPECT_EQ(r[14], kMinus1) << "a 16-character identifier is not cached";
    EXPECT_EQ(r[15], kMinus1) << "only version 1 is on the disc";
    EXPECT_EQ(r[16], 2u);
    EXPECT_EQ(r[17], 16u);
    EXPECT_EQ(m.bytes(small + 0x1000, 16), "eight and three\n");

    using Names = std::vector<std::string>;
    // A folder's records in disc order, its parent first (the 0x01 identifier). The
    // pattern's 20 characters count its folders: "\DIR1\" leaves 14 for a name, so the
    // 15-character NINECHARS.TXT;1 (which opens) is not matched; "\DIR1\SUB2\" leaves 9,
    // past NOTE.TXT;1.
    const Answer cd = Answer::NonZero;
    EXPECT_EQ(listed(r, 19, 6, cd), (Names{"\x01", "BIG.BIN;1", "SUB2"}));
    EXPECT_EQ(r[22], 0u) << "the search ends";
    EXPECT_EQ(r[23], 0u) << "and stays ended";
    EXPECT_EQ(m.word(entry(20) + devlayer::kEntrySize), 10000u);
    EXPECT_EQ(listed(r, 25, 4, cd), (Names{"\x01", "ABCDEFGH.TXT;1", "DIR1"})) << "'?' also stands for a name's end";
    EXPECT_EQ(m.word(entry(26) + devlayer::kEntrySize), 16u);
    EXPECT_EQ(listed(r, 29, 4, cd), (Names{"\x01", "DEEP3"}));
    EXPECT_EQ(r[31], 0u);
    EXPECT_EQ(reports, std::vector<u32>{}) << "no disc failure reported";
}

TEST_F(FileSystems, MemoryCardFilesCreateWriteReadRenameSearchAndEraseThroughTheFileCalls)
{
    // A formatted card with one file of one block (entry 0, frames 64-127) and a broken
    // sector listed in the block the new file will take: sector 130 stands in replacement
    // frame 36.
    CardImage card = formatted_card();
    const std::string old_data = card_data(8192, 3);
    card.dir(0, CardImage::entry(cardfs::kStateFirst, 8192, 0xFFFF, "BESLUS-00000OLD"));
    for (u32 f = 0; f < 64; ++f)
        card.frames[64 + f] = old_data.substr(128 * f, 128);
    card.broken(0, 130);
    const CardImage before = card;
    boot(kDisc, card);
    EXPECT_EQ(m.bytes(cardfs::entry_address(0, 0), 32), card.frames[1].substr(0, 32)) << "the start-up loaded the card";

    const std::string data = card_data(2 * 8192, 77);
    const u32 source = kBuffers, back = kBuffers + 0x8000, piece = kBuffers + 0xC000;
    m.put_bytes(source, data);
    m.fill(back, 0x4000, 0xEE);
    const u32 create = (2u << 16) | cardfs::kModeCreate | devlayer::kModeWrite;
    const std::vector<Row> rows = {
        /* 0 */ {kB0, 0x32, {text("bu00:BESLUS-00001GAME"), create}},
        /* 1 */ {kB0, 0x35, {row(0), source, 2 * 8192}},
        /* 2 */ {kB0, 0x36, {row(0)}},
        /* 3 */ {kB0, 0x32, {text("bu00:BESLUS-00001GAME"), devlayer::kModeRead}},
        /* 4 */ {kB0, 0x34, {row(3), back, 2 * 8192}},
        /* 5 */ {kB0, 0x33, {row(3), 8192 + 256, 0}},
        /* 6 */ {kB0, 0x34, {row(3), piece, 256}},
        /* 7 */ {kB0, 0x36, {row(3)}},
        /* 8 */ {kB0, 0x32, {text("bu00:BESLUS-00001GAME"), create}},  // exists
        /* 9 */ {kB0, 0x44, {text("bu00:BESLUS-00001GAME"), text("bu00:BESLUS-00001SAVE")}},
        /* 10 */ {kB0, 0x42, {text("bu00:BESLUS-0000?SAVE"), entry(10)}},
        /* 11 */ {kB0, 0x43, {entry(11)}},
        /* 12 */ {kB0, 0x42, {text("bu00:*"), entry(12)}},
        /* 13 */ {kB0, 0x43, {entry(13)}},
        /* 14 */ {kB0, 0x43, {entry(14)}},
        /* 15 */ {kB0, 0x42, {text("bu00:BESLUS-00000*"), entry(15)}},
        /* 16 */ {kB0, 0x43, {entry(16)}},
        /* 17 */ {kB0, 0x42, {text("bu00:BESLUS-00001GAME"), entry(17)}},  // renamed away
        /* 18 */ {kB0, 0x45, {text("bu00:BESLUS-00001SAVE")}},
        /* 19 */ {kB0, 0x42, {text("bu00:*"), entry(19)}},
        /* 20 */ {kB0, 0x43, {entry(20)}},
        /* 21 */ {kB0, 0x32, {text("bu00:BESLUS-00001SAVE"), devlayer::kModeRead}},
    };
    const std::vector<u32> r = session(rows);
    ASSERT_EQ(r.size(), rows.size());
    EXPECT_EQ(r[0], 2u);
    EXPECT_EQ(r[1], 2u * 8192);
    EXPECT_EQ(r[2], r[0]);
    EXPECT_EQ(r[3], 2u);
    EXPECT_EQ(r[4], 2u * 8192);
    EXPECT_TRUE(m.bytes(back, 2 * 8192) == data) << "the bytes read back";
    EXPECT_EQ(r[5], 8192u + 256);
    EXPECT_EQ(r[6], 256u);
    EXPECT_TRUE(m.bytes(piece, 256) == data.substr(8192 + 256, 256)) << "after the seek";
    EXPECT_EQ(r[7], r[3]);
    EXPECT_EQ(r[8], kMinus1);
    EXPECT_EQ(r[9], 1u) << "renamed";

    using Names = std::vector<std::string>;
    EXPECT_EQ(listed(r, 10, 2, Answer::Entry), Names{"BESLUS-00001SAVE"});
    EXPECT_EQ(m.word(entry(10) + devlayer::kEntrySize), 2u * 8192);
    EXPECT_EQ(listed(r, 12, 3, Answer::Entry), (Names{"BESLUS-00000OLD", "BESLUS-00001SAVE"}));
    EXPECT_EQ(r[14], 0u);
    EXPECT_EQ(listed(r, 15, 2, Answer::Entry), Names{"BESLUS-00000OLD"});
    EXPECT_EQ(r[17], 0u) << "the old name is gone";
    EXPECT_EQ(r[18], 1u) << "erased";
    EXPECT_EQ(listed(r, 19, 2, Answer::Entry), Names{"BESLUS-00000OLD"});
    EXPECT_EQ(r[21], kMinus1);
    EXPECT_EQ(m.word(devlayer::kLastFileError), devlayer::kErrNoFile);

    // The card file, frame by frame: the new file's two directory frames (its entry renamed,
    // then erased), its data in blocks 2 and 3 with sector 130's frame in replacement frame
    // 36 (the broken frame itself untouched), and nothing else changed.
    const std::string image = rig->image(0x00);
    ASSERT_EQ(image.size(), 1024u * 128);
    auto frame = [&](u32 f) { return image.substr(128 * f, 128); };
    // The entries' state, size (the first's), next and name up to its end; the rest of a
    // name field and bytes 32-126 hold what the write-back's buffer held.
    const std::string first = CardImage::entry(cardfs::kStateDeletedFirst, 2 * 8192, 2, "BESLUS-00001SAVE");
    const std::string last = CardImage::entry(0xA3, 0, 0xFFFF);
    EXPECT_EQ(frame(2).substr(0, 27), first.substr(0, 27));
    EXPECT_EQ(frame(3).substr(0, 4), last.substr(0, 4));
    EXPECT_EQ(frame(3).substr(8, 2), last.substr(8, 2));
    for (u32 f : {2u, 3u}) {
        u8 x = 0;
        for (u32 n = 0; n < 127; ++n)
            x ^= static_cast<u8>(frame(f)[n]);
        EXPECT_EQ(x, static_cast<u8>(frame(f)[127])) << "directory frame " << f << "'s checksum";
    }
    for (u32 f = 0; f < 128; ++f) {
        const u32 sector = 128 + f;
        const std::string want = data.substr(128 * f, 128);
        if (sector == 130) {
            EXPECT_TRUE(frame(36) == want) << "the broken sector's data in its replacement frame";
            EXPECT_TRUE(frame(130) == before.frames[130]) << "the broken frame is never written";
        } else {
            EXPECT_TRUE(frame(sector) == want) << "frame " << sector;
        }
    }
    EXPECT_TRUE(frame(63) == before.frames[0]) << "the start-up's load wrote the header's copy";
    for (u32 f = 0; f < 1024; ++f) {
        if (f == 2 || f == 3 || f == 36 || f == 63 || (f >= 128 && f < 256))
            continue;
        EXPECT_TRUE(frame(f) == before.frames[f]) << "frame " << f << " unchanged";
    }
}

// An asynchronous read through the file calls: the read starts the first sector and answers
// at once; the card's reports then run the file system's completion steps in the handler
// (as the driver's report would reach it), which move the rest, advance the position and
// deliver the card's event and the descriptor's. The card is opened without its header
// check (mode 0x8000, as asynchronous users open it).
TEST_F(FileSystems, AnAsynchronousCardReadEndsInTheCompletionSteps)
{
    CardImage card = formatted_card();
    const std::string old_data = card_data(8192, 5);
    card.dir(0, CardImage::entry(cardfs::kStateFirst, 8192, 0xFFFF, "BESLUS-00000OLD"));
    for (u32 f = 0; f < 64; ++f)
        card.frames[64 + f] = old_data.substr(128 * f, 128);
    boot(kDisc, card);
    constexpr u32 kCardEvent = 6, kDescriptorEvent = 7;
    event(kCardEvent, cardfs::kSwEventClass, cardfs::kSpecDone, virezazi::kEventEnabled);
    event(kDescriptorEvent, 2, cardfs::kSpecDone, virezazi::kEventEnabled);  // descriptor 2's class
    const u32 buffer = kBuffers;
    m.fill(buffer, 8192, 0xEE);
    rig->requests.clear();
    const std::vector<u32> r = session({
        {kB0, 0x32, {text("bu00:BESLUS-00000OLD"), cardfs::kModeNoCheck | devlayer::kModeRead}},
        {kB0, 0x34, {row(0), buffer, 4 * 128}},
    });
    ASSERT_EQ(r[0], 2u);
    EXPECT_EQ(r[1], 0u) << "started";
    EXPECT_EQ(rig->requests, (std::vector<CardRig::Request>{{'R', 0x00, 64}})) << "only the first sector so far";
    EXPECT_NE(m.word(cardfs::kPortState), 0u) << "the port is busy with it";
    EXPECT_EQ(event_status(kCardEvent), virezazi::kEventEnabled);

    EXPECT_EQ(rig->pump_all(), 4u) << "one report per sector";
    EXPECT_EQ(rig->requests, (std::vector<CardRig::Request>{{'R', 0, 64}, {'R', 0, 65}, {'R', 0, 66}, {'R', 0, 67}}));
    EXPECT_TRUE(m.bytes(buffer, 4 * 128) == old_data.substr(0, 4 * 128)) << "the sectors' bytes";
    EXPECT_EQ(m.bytes(buffer + 4 * 128, 4), std::string(4, '\xEE')) << "and no more";
    EXPECT_EQ(m.word(cardfs::kPortState), 0u) << "the port idle again";
    // The steps advance the position for each sector but the last (the console's read does).
    EXPECT_EQ(m.word(devlayer::descriptor_address(2) + devlayer::kFdPosition), 3u * 128);
    EXPECT_EQ(event_status(kCardEvent), virezazi::kEventDelivered);
    EXPECT_EQ(event_status(kDescriptorEvent), virezazi::kEventDelivered);
    EXPECT_EQ(session({{kB0, 0x36, {2}}})[0], 2u) << "closed once idle";
}

TEST_F(FileSystems, TheConsoleDevicesOutputReachesTheLog)
{
    boot(kDisc, formatted_card());
    testing::internal::CaptureStdout();
    const std::vector<u32> r = session({
        {kA0, 0x3F, {text("saved %d of %s\n"), 2, text("bu00:")}},
        {kB0, 0x3F, {text("from\tthe disc\n")}},
        {kB0, 0x35, {1, text("written\n"), 8}},  // straight to the console's descriptor
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r[0], 17u) << "the formatter's count";
    EXPECT_NE(out.find("tty: saved 2 of bu00:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tty: from    the disc\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tty: written\n"), std::string::npos) << out;
}

} // namespace
