// The boot from a disc end to end with the real routines behind every kernel call: the
// synthetic image (bootable_image.h) booted from the reset vector with a disc xorriso makes
// in the test in the CD-ROM model, as an ISO, as cue+bin and as a CHD chdman makes. The
// kernel is laid out and set up by its own routines, the devices installed (console, CD,
// memory card), the intro skipped, SYSTEM.CNF read through the CD device, and the
// mipsel-built TEST.EXE loaded and started. The program then uses the BIOS as a program
// does and writes what it saw into a block the test reads.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/code_pages.h"
#include "runtime/disc/cdrom.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/tty_line_log.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kA0 = 4, kA1 = 5;
constexpr u32 kBootFailureClass = 0x42;
constexpr u32 kFrames = 600;
constexpr const char* kConfig = "BOOT = cdrom:\\TEST.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";

std::string file_bytes(const std::filesystem::path& path)
{
    const auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string guest_exe(const std::string& name)
{
    return file_bytes(test_support::guest_dir() / (name + ".exe"));
}

std::map<std::string, u32> guest_symbols(const std::string& name)
{
    std::map<std::string, u32> symbols;
    std::istringstream in(file_bytes(test_support::guest_dir() / (name + ".sym")));
    std::string value, kind, symbol;
    while (in >> value >> kind >> symbol)
        symbols[symbol] = static_cast<u32>(std::stoul(value, nullptr, 16));
    return symbols;
}

u32 le32(const std::string& s, size_t at)
{
    u32 v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// An ISO made by xorriso of these files.
std::filesystem::path make_iso(const test_support::TempDir& tmp, const Files& files)
{
    const auto root = tmp / "root";
    std::filesystem::create_directories(root);
    for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories((root / name).parent_path());
        test_support::write_file(root / name, bytes.data(), bytes.size());
    }
    const auto iso = tmp / "boot.iso";
    std::string log;
    EXPECT_TRUE(disc_test::run_tool("xorriso -as mkisofs -quiet -V DZBOOT -o " + disc_test::shell_quote(iso) + " " +
                                        disc_test::shell_quote(root),
                                    &log))
        << log;
    return iso;
}

// The same disc as a Mode 2 raw-sector bin with its cue sheet, the way a disc is dumped.
std::filesystem::path make_cue(const test_support::TempDir& tmp, const std::filesystem::path& iso)
{
    const auto user = test_support::read_file(iso);
    const std::vector<uint8_t> raw = disc_test::mode2_form1_sectors(user);
    const auto bin = tmp / "boot.bin";
    test_support::write_file(bin, raw.data(), raw.size());
    const std::string cue = "FILE \"boot.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
    const auto path = tmp / "boot.cue";
    test_support::write_file(path, cue.data(), cue.size());
    return path;
}

std::filesystem::path make_chd(const test_support::TempDir& tmp, const std::filesystem::path& cue)
{
    const auto chd = tmp / "boot.chd";
    std::string log;
    EXPECT_TRUE(disc_test::run_tool("chdman createcd -i " + disc_test::shell_quote(cue) + " -o " +
                                        disc_test::shell_quote(chd),
                                    &log))
        << log;
    return chd;
}

class DiscBootEndToEnd : public ::testing::Test {
protected:
    DiscBootEndToEnd() : m(bootable_image())
    {
        tty_line_clear();
        m.fill(0x10000, 0x1E0000, 0xA5);  // whatever user RAM held
        m.ctx->cop0[12] = 0x00400000;
        // The boot or disc failure report, which no translated routine serves: it stops the
        // run with its class and code (a boot failure never returns; a disc failure on the
        // way to the executable is as much the end of this test).
        Double report = stopping();
        report.action = [this](CPUState* ctx) {
            if (ctx->gpr[kA0] == kBootFailureClass)
                boot_failures.push_back(ctx->gpr[kA1]);
            else
                disc_failures.push_back(ctx->gpr[kA1]);
        };
        m.stand_in(kSystemErrorStandIn, report);
        // The kernel's TTY ring calls, which no translated routine serves either. Nothing
        // is ever received on the serial line here, so only the input scan is called, once
        // per turn of the TTY's wait loops; the others stop the run.
        m.stand_in(kInputScanStandIn, returning_v0(0));
        // The card's find mode, kept here: C0:1Ah sets it, C0:1Dh answers it.
        Double set_mode;
        set_mode.action = [this](CPUState* ctx) { find_mode = ctx->gpr[kA0]; };
        m.stand_in(kSetFindModeStandIn, set_mode);
        Double get_mode;
        get_mode.action = [this](CPUState* ctx) { ctx->gpr[2] = find_mode; };
        m.stand_in(kGetFindModeStandIn, get_mode);
        for (u32 at : {kRingPutStandIn, kRingTakeStandIn, kIoAbortStandIn}) {
            Double d = stopping();
            d.action = [this, at](CPUState*) { unexpected.push_back(at); };
            m.stand_in(at, d);
        }
        psx_bios_hle_configure(0, 1);
        m.intercept_bios_calls = true;
    }
    ~DiscBootEndToEnd() override { psx_bios_hle_configure(0, 0); }

    // Runs from the reset vector until a boot failure is reported, the program's entry
    // stops the run or the frames run out.
    End boot(const std::filesystem::path& disc, u32 frames = kFrames)
    {
        cdrom_init(disc.c_str());
        EXPECT_TRUE(cdrom_has_disc()) << disc;
        return m.run(kResetVector, frames);
    }

    // The dispatch of the executable's entry from the execute routine, if there was one.
    const Dispatch* entry_dispatch(u32 entry) const
    {
        for (const Dispatch& d : m.dispatches())
            if (d.pc == (entry & 0x1FFFFFFF) && d.ra == kExecuteReturn)
                return &d;
        return nullptr;
    }

    // The last dispatches, for a run that ended where it should not have.
    std::string tail(size_t n = 24) const
    {
        std::ostringstream out;
        const auto& log = m.dispatches();
        for (size_t i = log.size() > n ? log.size() - n : 0; i < log.size(); ++i)
            out << std::hex << "\n  pc " << log[i].pc << " ra " << log[i].ra << " a0 " << log[i].a[0] << " a1 "
                << log[i].a[1];
        return out.str();
    }

    BiosMachine m;
    std::vector<u32> boot_failures, disc_failures, unexpected;
    u32 find_mode = 0;
};

TEST_F(DiscBootEndToEnd, FromResetToTheExecutablesEntryThroughTheRealKernel)
{
    test_support::TempDir tmp;
    const std::string exe = guest_exe("bios_boot_target");
    const auto iso = make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}});
    const u32 entry = le32(exe, 0x10);
    m.stand_in(entry, stopping());
    const End end = boot(iso);
    EXPECT_EQ(end, End::Stopped) << tail();
    EXPECT_TRUE(boot_failures.empty());
    EXPECT_TRUE(disc_failures.empty());
    const Dispatch* at = entry_dispatch(entry);
    ASSERT_NE(at, nullptr) << "the executable was entered from the execute routine";
    EXPECT_EQ(at->a[0], 1u);
    EXPECT_EQ(at->a[1], 0u);
    EXPECT_EQ(at->sp, 0x801FFF00u);
    EXPECT_EQ(m.bytes(le32(exe, 0x18), le32(exe, 0x1C)), exe.substr(2048));
}

// The words of the program's report (guest/boot_program.c), in its order.
enum Report : u32 {
    kStep, kPrinted, kFd, kRead1, kSeek, kRead2, kClose, kMissing, kHeapA, kHeapB, kHeapC, kHeapZero, kEvent,
    kTestBefore, kTestAfter, kTestAgain, kHandled, kThread, kThreadRan, kBack, kPadStart, kButtons, kCardInit,
    kCardCreate, kCardWriteFd, kCardWritten, kCardReadFd, kCardRead, kCardSame, kDone,
};
constexpr u32 kProgramDone = 0xBFC7E3F0;  // where the program ends

class BootProgram : public DiscBootEndToEnd {
protected:
    BootProgram() : exe(guest_exe("bios_boot_program")), symbols(guest_symbols("bios_boot_program"))
    {
        data = std::string(6000, '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>((i * 31 + i / 509) & 0xFF);
        std::filesystem::create_directories(tmp / "cards");
        memcard_init((tmp / "cards").c_str());
        sio_set_pad_connected(0, 1);
        m.stand_in(kProgramDone, stopping());
    }
    ~BootProgram() override
    {
        // The cards are written back before their folder goes, and unbound.
        memcard_flush_all();
        MemcardConfig none{};
        memcard_init_slots(nullptr, &none);
    }

    // The card in port 0 as its file holds it.
    std::string card_file()
    {
        memcard_flush_all();
        return file_bytes(tmp / "cards" / "card1.mcd");
    }

    std::filesystem::path disc()
    {
        return make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}, {"DATA/FILE.BIN", data}});
    }

    u32 report(Report r) const { return m.word(symbols.at("report") + 4 * r); }

    test_support::TempDir tmp;
    std::string exe, data;
    std::map<std::string, u32> symbols;
};

TEST_F(BootProgram, TheProgramUsesTheBiosAsAProgramDoes)
{
    const End end = boot(disc(), 1200);
    EXPECT_EQ(end, End::Stopped) << "step " << report(kStep) << tail();
    EXPECT_TRUE(boot_failures.empty());
    EXPECT_TRUE(disc_failures.empty());
    EXPECT_TRUE(unexpected.empty());
    EXPECT_EQ(report(kDone), 0xD0D0D0D0u) << "the program ran to its end; last step " << report(kStep);

    // printf through A0:3Fh, the console device and the TTY line.
    EXPECT_EQ(report(kPrinted), 19u);
    EXPECT_NE(tty_line_written().find("boot program 42 ok\r"), std::string::npos) << tty_line_written();

    // The disc file, read through the CD device: 4096 bytes, then 2048 from 2048 on.
    EXPECT_LT(report(kFd), 16u);
    EXPECT_EQ(report(kRead1), 4096u);
    EXPECT_EQ(m.bytes(symbols.at("first_read"), 4096), data.substr(0, 4096));
    EXPECT_EQ(report(kSeek), 2048u);
    EXPECT_EQ(report(kRead2), 2048u);
    EXPECT_EQ(m.bytes(symbols.at("second_read"), 2048), data.substr(2048, 2048));
    EXPECT_EQ(report(kMissing), 0xFFFFFFFFu);

    // The heap: two blocks in the program's area, the calloc block zeroed.
    const u32 heap = symbols.at("heap_area") & 0x1FFFFFFF;
    for (Report r : {kHeapA, kHeapB, kHeapC}) {
        EXPECT_GE(report(r) & 0x1FFFFFFF, heap) << r;
        EXPECT_LT(report(r) & 0x1FFFFFFF, heap + 0x4000) << r;
    }
    EXPECT_NE(report(kHeapA), report(kHeapB));
    EXPECT_EQ(report(kHeapZero), 1u);

    // Events: not delivered, delivered, taken; the handler event's function ran once.
    EXPECT_EQ(report(kEvent) & 0xFFFF0000u, 0xF1000000u);
    EXPECT_EQ(report(kTestBefore), 0u);
    EXPECT_EQ(report(kTestAfter), 1u);
    EXPECT_EQ(report(kTestAgain), 0u);
    EXPECT_EQ(report(kHandled), 1u);

    // The second thread ran and switched back.
    EXPECT_EQ(report(kThread) & 0xFF000000u, 0xFF000000u);
    EXPECT_EQ(report(kThreadRan), 0x7EAD0002u);
    EXPECT_EQ(report(kBack), 1u);

    // The pad: the driver started and keeps the button word.
    EXPECT_EQ(report(kPadStart), 2u);
    EXPECT_NE(report(kButtons), 0x12345678u);

    // The memory card: created, 256 bytes written and read back.
    EXPECT_LT(report(kCardCreate), 16u);
    EXPECT_EQ(report(kCardWritten), 256u);
    EXPECT_EQ(report(kCardRead), 256u);
    EXPECT_EQ(report(kCardSame), 1u);
    // On the card: the file's directory frame (first block in use, one block, its name)
    // and its data in the block's first two frames.
    const std::string card = card_file();
    ASSERT_EQ(card.size(), 131072u);
    EXPECT_EQ(le32(card, 128), 0x51u);
    EXPECT_EQ(le32(card, 128 + 4), 8192u);
    EXPECT_EQ(card.substr(128 + 10, 19), std::string("BESLUS-00000DZBOOT\0", 19));
    std::string written(256, '\0');
    for (u32 i = 0; i < 256; ++i)
        written[i] = static_cast<char>(i * 7 + 3);
    EXPECT_EQ(card.substr(64 * 128, 256), written);
}

} // namespace
