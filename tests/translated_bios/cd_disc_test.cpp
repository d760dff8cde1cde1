// The CD-ROM device end to end: a disc made by xorriso in the test (nested folders, a file
// over several sectors, names at the lengths the caches hold and past them, version
// suffixes) in the machine's CD-ROM model, installed in the device table by its installer
// and started as the boot starts it (the events, the driver's records, the drive's Init and
// the mount), then used by an interpreted program built with the mipsel compiler through
// the operation words of the device's table entry: open, reads in whole sectors, a seek,
// close and directory searches, with the bytes read compared to the source files. The kernel CD driver, the event blocks and the interrupt
// path underneath are the translated ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/cdrom/cdrom.h"
#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/cd_disc_images.h"
#include "tests/translated_bios/device_layer_fixture.h"
#include "tests/translated_bios/kernel_machine.h"
#include "translated_bios/cd_driver_addresses.h"
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
namespace cdfs = virezazi::cdfs;
namespace devlayer = virezazi::devlayer;

constexpr u32 kV0 = 2, kGp = 28, kRegA1 = 5;
constexpr u32 kReportStandIn = 0xBFC7E800;
constexpr u32 kNames = 0x80180000;     // the texts the program is given
constexpr u32 kBuffers = 0x80100000;   // 64 KiB for each file job
constexpr u32 kSeekBuffers = 0x80190000;
constexpr u32 kFrames = 4000;

// struct file_job and struct search_job of guest/cd_files.c, in words.
enum FileJob : u32 {
    kJobName, kJobBuffer, kJobChunk, kJobSeek, kJobSeekBuffer, kJobOpened, kJobSize, kJobStart, kJobUnit, kJobError,
    kJobReads, kJobTotal, kJobLast, kJobSeekRead, kJobClosed, kJobSeekPosition, kJobWords
};
constexpr u32 kSearchBytes = 4 + 4 + 16 * 20 + 16 * 4;

const std::string kBig = [] {
    std::string s;
    for (u32 i = 0; i < 10000; ++i)
        s += char((i * 13 + i / 251) & 0xFF);
    return s;
}();
const std::string kThirty = "FOLDER_NAME_OF_THIRTY_LETTERS1";

const Files kFiles = {
    {"ABCDEFGH.TXT", "eight and three\n"},
    {"DIR1/BIG.BIN", kBig},
    {"DIR1/SUB2/DEEP3/FILE.TXT", "three folders down\n"},
    {"DIR1/SUB2/NOTE.TXT", "a note\n"},
    {kThirty + "/A.TXT", "in a long folder\n"},
    {kThirty + "/A_NAME_LONGER_THAN_FIFTEEN.TXT", "too long to be cached\n"},
};

struct FileCase {
    std::string name;
    u32 chunk;
    std::string contents;  // empty: not found
    u32 seek = 0;
};

class CdDisc : public ::testing::Test, protected KernelMachine {
protected:
    void start(const std::vector<u8>& disc)
    {
        using namespace virezazi;
        iso_bytes = disc;
        cdrom_init((dir / "disc.iso").c_str());
        m.set_kernel_call(kA0Vector, cdfs::kCallInitHardware, kCdInitHardware);
        m.set_kernel_call(kA0Vector, cdfs::kCallAsyncSeek, kCdAsyncSeek);
        m.set_kernel_call(kA0Vector, cdfs::kCallAsyncGetStatus, kCdAsyncGetStatus);
        m.set_kernel_call(kA0Vector, cdfs::kCallAsyncRead, kCdAsyncRead);
        m.set_kernel_call(kA0Vector, cdfs::kCallEnqueueCdHandlers, cdfs::kEnqueueCdHandlers);
        m.set_kernel_call(kA0Vector, cdfs::kCallSystemError, kReportStandIn);
        m.set_kernel_call(kB0Vector, cdfs::kCallOpenEvent, kOpenEvent);
        m.set_kernel_call(kB0Vector, cdfs::kCallCloseEvent, kCloseEvent);
        m.set_kernel_call(kB0Vector, cdfs::kCallTestEvent, kTestEvent);
        m.set_kernel_call(kB0Vector, cdfs::kCallEnableEvent, kEnableEvent);
        Double report;
        report.action = [this](CPUState* ctx) { reports.push_back(ctx->gpr[kRegA1]); };
        m.stand_in(kReportStandIn, report);
        // The boot's start: interrupts held off until the event set-up leaves the
        // critical section.
        m.ctx->cop0[12] &= ~1u;
        ASSERT_EQ(m.call(cdfs::kCdStart, {}, kFrames), End::Returned);
        ASSERT_EQ(m.r[kV0], 1u) << "the disc is mounted";
        ASSERT_EQ(m.word(cdfs::kPathTableCount), path_table(disc).size());
        // The device as the start-up installs it: the device layer's tables, then the CD-ROM
        // installer (A0:96h's routine) handing its template to the registry.
        route_device_layer_calls(m, false);
        ASSERT_EQ(m.call(devlayer::kInitDeviceLayer, {0}, kFrames), End::Returned);
        ASSERT_EQ(m.call(cdfs::kAddCdDevice, {}, kFrames), End::Returned);
        ASSERT_EQ(m.r[kV0], 1u) << "installed";
        u32 device = 0;
        for (u32 e = 0; e < devlayer::kDevices && device == 0; ++e) {
            const u32 record = devlayer::kDeviceTable + devlayer::kDeviceBytes * e;
            if (m.word(record + devlayer::kOpOpen) == cdfs::kCdOpen)
                device = record;
        }
        ASSERT_NE(device, 0u) << "a device-table entry with the template's operations";
        EXPECT_EQ(m.word(device + devlayer::kDevFlags), 0x14u);
        EXPECT_EQ(m.word(device + devlayer::kOpStreamRead), cdfs::kCdRead);
        program = load_guest_program("bios_cd_files");
        dirty_ram_mark_executable_range(program.text & 0x1FFFFF, program.size);
        m.put_word(program.symbol("device"), device);
    }

    u32 text(const std::string& s)
    {
        const u32 at = kNames + next_text;
        m.put_text(at, s);
        next_text += (static_cast<u32>(s.size()) + 4) & ~3u;
        return at;
    }

    void run_program()
    {
        m.r[kGp] = program.gp;
        ASSERT_EQ(m.call(program.symbol("run"), {}, kFrames), End::Returned);
    }

    u32 job(u32 index, FileJob field) const { return m.word(program.symbol("files") + 4 * (kJobWords * index + field)); }
    void set_job(u32 index, FileJob field, u32 value) { m.put_word(program.symbol("files") + 4 * (kJobWords * index + field), value); }

    // The names and sizes a search job found.
    std::vector<std::pair<std::string, u32>> found(u32 index) const
    {
        const u32 s = program.symbol("searches") + kSearchBytes * index;
        std::vector<std::pair<std::string, u32>> out;
        for (u32 i = 0; i < m.word(s + 4); ++i)
            out.emplace_back(m.text(s + 8 + 20 * i), m.word(s + 8 + 320 + 4 * i));
        return out;
    }

    test_support::TempDir dir;
    std::vector<u8> iso_bytes;
    GuestProgram program;
    std::vector<u32> reports;
    u32 next_text = 0;
};

TEST_F(CdDisc, AProgramOpensReadsSeeksClosesAndSearchesFilesOfAnXorrisoDisc)
{
    start(make_iso(dir, kFiles));
    const FileCase cases[] = {
        {"\\dir1\\big.bin", 3 * 2048, kBig, 4096},
        {"\\DIR1\\BIG.BIN;1", 2048, kBig, 8192},
        {"\\DIR1\\SUB2\\DEEP3\\FILE.TXT;1", 2048, "three folders down\n"},
        {"\\abcdefgh.txt", 8 * 2048, "eight and three\n"},
        {"\\" + kThirty + "\\A.TXT", 2048, ""},  // 37 characters: no room in the open's name buffer
        {"\\" + kThirty + "\\A_NAME_LONGER_THAN_FIFTEEN.TXT", 2048, ""},
        {"\\DIR1\\NOPE.BIN", 2048, ""},
        {"NOTE.TXT", 2048, "a note\n"},  // relative to the directory the program changes to
    };
    const u32 count = sizeof cases / sizeof cases[0];
    for (u32 i = 0; i < count; ++i) {
        const FileCase& c = cases[i];
        m.fill(kBuffers + 0x10000 * i, 0x4000, 0xEE);
        set_job(i, kJobName, text(c.name));
        set_job(i, kJobBuffer, kBuffers + 0x10000 * i);
        set_job(i, kJobChunk, c.chunk);
        set_job(i, kJobSeek, c.seek);
        set_job(i, kJobSeekBuffer, c.seek != 0 ? kSeekBuffers + 0x800 * i : 0);
    }
    m.put_word(program.symbol("file_count"), count);
    m.put_word(program.symbol("chdir_path"), text("\\dir1\\sub2"));
    const std::string patterns[] = {"\\DIR1\\*", "\\????????.TXT;1", "\\" + kThirty.substr(0, 6) + "*", "*"};
    for (u32 i = 0; i < 4; ++i)
        m.put_word(program.symbol("searches") + kSearchBytes * i, text(patterns[i]));
    m.put_word(program.symbol("search_count"), 4);

    run_program();
    EXPECT_EQ(m.word(program.symbol("chdir_result")), 1u);
    EXPECT_EQ(m.text(cdfs::kCurrentDirectory), "\\DIR1\\SUB2");
    for (u32 i = 0; i < count; ++i) {
        const FileCase& c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.contents.empty()) {
            EXPECT_EQ(job(i, kJobOpened), 0xFFFFFFFFu);
            EXPECT_EQ(job(i, kJobError), cdfs::kErrNoFile);
            continue;
        }
        ASSERT_EQ(job(i, kJobOpened), 0u);
        EXPECT_EQ(job(i, kJobSize), c.contents.size());
        EXPECT_EQ(job(i, kJobUnit), m.word(cdfs::kDiscSignature));
        EXPECT_EQ(job(i, kJobTotal), c.contents.size());
        EXPECT_EQ(job(i, kJobReads), (c.contents.size() + c.chunk - 1) / c.chunk);
        EXPECT_TRUE(m.bytes(kBuffers + 0x10000 * i, static_cast<u32>(c.contents.size())) == c.contents) << "the bytes of the file";
        // Whole sectors are read: what follows the file in its last sector came too.
        const u32 end = job(i, kJobStart) * 2048 + static_cast<u32>(c.contents.size());
        const u32 tail = (2048 - c.contents.size() % 2048) % 2048;
        EXPECT_EQ(m.bytes(kBuffers + 0x10000 * i + static_cast<u32>(c.contents.size()), tail),
                  std::string(iso_bytes.begin() + end, iso_bytes.begin() + end + tail));
        EXPECT_EQ(job(i, kJobClosed), 0u);
        if (c.seek != 0) {
            // The sector at the position sought; the last one accounts for the file's end.
            const u32 left = std::min<u32>(2048, static_cast<u32>(c.contents.size()) - c.seek);
            EXPECT_EQ(job(i, kJobSeekRead), left);
            EXPECT_TRUE(m.bytes(kSeekBuffers + 0x800 * i, left) == c.contents.substr(c.seek, left)) << "the sought sector";
            EXPECT_EQ(job(i, kJobSeekPosition), c.seek + left);
        }
    }

    using Found = std::vector<std::pair<std::string, u32>>;
    EXPECT_EQ(found(0), (Found{{"\x01", 2048}, {"BIG.BIN;1", 10000}, {"SUB2", 2048}}));
    // '?' also stands for the end of a name.
    EXPECT_EQ(found(1), (Found{{"\x01", 2048}, {"ABCDEFGH.TXT;1", 16}, {"DIR1", 2048}}));
    EXPECT_EQ(found(2), Found{}) << "the thirty-character folder's record is not cached";
    // A pattern without a folder is relative to the current directory.
    EXPECT_EQ(found(3), (Found{{"\x01", 2048}, {"DEEP3", 2048}, {"NOTE.TXT;1", 7}}));
    EXPECT_EQ(reports, std::vector<u32>{}) << "no disc failure reported";

    // The long folder's file, from inside the folder.
    for (u32 f = 0; f < kJobWords; ++f)
        set_job(0, static_cast<FileJob>(f), 0);
    set_job(0, kJobName, text("a.txt"));
    set_job(0, kJobBuffer, kBuffers);
    set_job(0, kJobChunk, 2048);
    m.put_word(program.symbol("file_count"), 1);
    m.put_word(program.symbol("search_count"), 0);
    m.put_word(program.symbol("chdir_path"), text("\\" + kThirty));
    run_program();
    EXPECT_EQ(m.word(program.symbol("chdir_result")), 1u);
    ASSERT_EQ(job(0, kJobOpened), 0u);
    EXPECT_EQ(m.bytes(kBuffers, job(0, kJobTotal)), "in a long folder\n");
    EXPECT_EQ(reports, std::vector<u32>{});
}

// The shell opened under an open file: reads are refused while the drive reports it, and
// once the lid is down again with the same disc the file reads on (the mount finds the
// signature the file was opened with).
TEST_F(CdDisc, AnOpenShellMakesTheDeviceBusyUntilTheDiscIsBack)
{
    start(make_iso(dir, kFiles));
    constexpr u32 kFd = 0x80120000, kName = 0x80120100, kBuffer = 0x80130000;
    m.fill(kFd, 44, 0);
    m.put_text(kName, "\\DIR1\\BIG.BIN");
    ASSERT_EQ(m.call(cdfs::kCdOpen, {kFd, kName, 1}, kFrames), End::Returned);
    ASSERT_EQ(m.r[kV0], 0u);
    debug_force_cd_reinsert();
    ASSERT_EQ(m.call(cdfs::kCdRead, {kFd, kBuffer, 2048}, kFrames), End::Returned);
    EXPECT_EQ(m.r[kV0], 0xFFFFFFFFu);
    EXPECT_EQ(m.word(kFd + cdfs::kFdError), cdfs::kErrBusy);
    EXPECT_EQ(m.word(kFd + cdfs::kFdPosition), 0u);
    u32 status = 0xFFFFFFFF;
    for (u32 n = 0; n < 40000 && (status == 0xFFFFFFFF || (status & cdfs::kShellOpenBit) != 0); ++n) {
        ASSERT_EQ(m.call(cdfs::kSyncStatus, {}, kFrames), End::Returned);
        status = m.r[kV0];
    }
    ASSERT_EQ(status & cdfs::kShellOpenBit, 0u) << "the lid is down again";
    m.fill(kBuffer, 2048, 0xEE);
    ASSERT_EQ(m.call(cdfs::kCdRead, {kFd, kBuffer, 2048}, kFrames), End::Returned);
    EXPECT_EQ(m.r[kV0], 2048u);
    EXPECT_TRUE(m.bytes(kBuffer, 2048) == kBig.substr(0, 2048));
}

// Without a disc the start reports the drive's failures and the mount fails; the device's
// operations answer with their errors.
TEST_F(CdDisc, NoDiscMountsNothing)
{
    using namespace virezazi;
    cdrom_init("/nonexistent/no-disc.cue");
    m.set_kernel_call(kA0Vector, cdfs::kCallInitHardware, kCdInitHardware);
    m.set_kernel_call(kA0Vector, cdfs::kCallAsyncSeek, kCdAsyncSeek);
    m.set_kernel_call(kA0Vector, cdfs::kCallAsyncGetStatus, kCdAsyncGetStatus);
    m.set_kernel_call(kA0Vector, cdfs::kCallAsyncRead, kCdAsyncRead);
    m.set_kernel_call(kA0Vector, cdfs::kCallEnqueueCdHandlers, cdfs::kEnqueueCdHandlers);
    m.set_kernel_call(kA0Vector, cdfs::kCallSystemError, kReportStandIn);
    m.set_kernel_call(kB0Vector, cdfs::kCallOpenEvent, kOpenEvent);
    m.set_kernel_call(kB0Vector, cdfs::kCallTestEvent, kTestEvent);
    m.set_kernel_call(kB0Vector, cdfs::kCallEnableEvent, kEnableEvent);
    Double report;
    report.action = [this](CPUState* ctx) { reports.push_back(ctx->gpr[kRegA1]); };
    m.stand_in(kReportStandIn, report);
    m.ctx->cop0[12] &= ~1u;
    ASSERT_EQ(m.call(cdfs::kCdStart, {}, 20000), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 0x0Cu) << "the seek to the volume descriptor failed";
    EXPECT_EQ(m.word(cdfs::kPathTableCount), 0u);
}

} // namespace
