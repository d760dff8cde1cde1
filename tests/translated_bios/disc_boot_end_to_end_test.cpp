// The boot from a disc end to end with the real routines behind every kernel call: the
// synthetic image (bootable_image.h) booted from the reset vector with a disc xorriso makes
// in the test in the CD-ROM model, as an ISO, as cue+bin and as a CHD chdman makes. The
// kernel is laid out and set up by its own routines, the devices installed (console, CD,
// memory card), the intro skipped (or entered), SYSTEM.CNF read through the CD device, and
// the mipsel-built TEST.EXE loaded and started. What no translated routine serves (the boot
// and disc failure report, the kernel's TTY ring calls, the card find mode) runs from the
// mipsel instructions the image's ROM holds for it, interpreted: nothing is stood in but
// the executable's entry where a test ends there, and the failure report's halt loop. The
// booted program (guest/boot_program.c) uses the BIOS as a program does and writes what it
// saw into a block the test reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "runtime/guest_code/bios_code_dispatch.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/tools/psxexe_run/bios_boot.h"
#include "tests/tools/psxexe_run/exe_machine.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "tests/translated_bios/guest/boot_program.h"
#include "tests/translated_bios/guest/card_status.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/cd_file_system_addresses.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/shell_addresses.h"
#include "translated_bios/shell_music_addresses.h"
#include "translated_bios/tty_line_log.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kA0 = 4, kA1 = 5;
constexpr u32 kBootFailureClass = 0x42;
constexpr u32 kFrames = 600;
constexpr const char* kConfig = "BOOT = cdrom:\\TEST.EXE;1 dz argument\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFE00\r\n";
constexpr u32 kConfiguredStack = 0x801FFE00;

std::string file_bytes(const std::filesystem::path& path)
{
    const auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string guest_exe(const std::string& name)
{
    return file_bytes(test_support::guest_dir() / (name + ".exe"));
}

// A guest program's symbols, from nm's list beside it.
std::map<std::string, u32> guest_symbols(const std::string& name)
{
    std::map<std::string, u32> out;
    std::istringstream in(file_bytes(test_support::guest_dir() / (name + ".sym")));
    std::string value, kind, symbol;
    while (in >> value >> kind >> symbol)
        out[symbol] = static_cast<u32>(std::stoul(value, nullptr, 16));
    return out;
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
        // The boot or disc failure report runs as the image has it and then stays in its
        // loop (still taking interrupts): the run ends there. A boot failure never returns;
        // a disc failure on the way to the executable is as much the end of this test.
        m.stand_in(kernel_bodies().boot_failure_halt, stopping());
        psx_bios_hle_configure(0, 1);
        m.intercept_bios_calls = true;
    }
    ~DiscBootEndToEnd() override { psx_bios_hle_configure(0, 0); }

    // The codes the failure report was called with since the last forget_failures(): class
    // 'B' the boot's, any other a disc failure's.
    std::vector<u32> failures(bool boot) const
    {
        std::vector<u32> out;
        const std::vector<Dispatch> reports = m.calls_to(kernel_bodies().boot_failure);
        for (size_t i = failures_from_; i < reports.size(); ++i)
            if ((reports[i].a[0] == kBootFailureClass) == boot)
                out.push_back(reports[i].a[1]);
        return out;
    }
    std::vector<u32> boot_failures() const { return failures(true); }
    std::vector<u32> disc_failures() const { return failures(false); }
    void forget_failures() { failures_from_ = m.calls_to(kernel_bodies().boot_failure).size(); }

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
    size_t failures_from_ = 0;
};

bool has_row(u32 pc)
{
    u32 count = 0;
    const PsxBiosDispatchEntry* rows = psx_bios_dispatch_table(&count);
    const u32 key = psx_bios_dispatch_key(pc);
    for (u32 i = 0; i < count; ++i)
        if (rows[i].address == key)
            return true;
    return false;
}

// Every entry of the three tables in the image either names a routine this build carries,
// or keeps its marker word (no routine: a call of it ends the run at once), or names one of
// the seven bodies the image's ROM holds as instructions.
TEST_F(DiscBootEndToEnd, EveryTableEntryNamesATranslatedRoutineAMarkerOrABodyOfTheImage)
{
    const SyntheticImage image = bootable_image();
    const KernelBodies& k = kernel_bodies();
    const std::vector<u32> bodies = {k.boot_failure, k.ring_put, k.input_scan, k.ring_take,
                                     k.io_abort, k.set_find_mode, k.get_find_mode};
    struct Table {
        u32 ram, entries, marker;
    };
    u32 routines = 0, interpreted = 0;
    for (const Table& t : {Table{kA0TableTemplate, 192, 0xA0A00000}, Table{kB0Table, 96, 0xB0B00000},
                           Table{kC0Table, 32, 0xC0C00000}}) {
        for (u32 n = 0; n < t.entries; ++n) {
            const u32 word = image.word_at(0xBFC1E4D4 + (t.ram - kKernelRam) + 4 * n);
            if (word == (t.marker | n))
                continue;
            if (std::find(bodies.begin(), bodies.end(), word) != bodies.end()) {
                EXPECT_FALSE(has_row(word)) << std::hex << "0x" << word;
                EXPECT_NE(image.word_at(word), 0u) << std::hex << "0x" << word << " holds an instruction";
                ++interpreted;
                continue;
            }
            EXPECT_TRUE(has_row(word)) << std::hex << "table 0x" << t.ram << " entry 0x" << n << ": 0x" << word;
            ++routines;
        }
    }
    EXPECT_GT(routines, 150u);
    EXPECT_EQ(interpreted, bodies.size());
    // The root-counter services among them, by the numbers the libraries call.
    for (u32 n = 2; n <= 6; ++n)
        EXPECT_TRUE(has_row(image.word_at(0xBFC1E4D4 + (kB0Table - kKernelRam) + 4 * n))) << "B0:0" << n << "h";
}

TEST_F(DiscBootEndToEnd, FromResetToTheExecutablesEntryThroughTheRealKernel)
{
    test_support::TempDir tmp;
    const std::string exe = guest_exe("bios_boot_target");
    const auto iso = make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}});
    const u32 entry = le32(exe, 0x10);
    m.stand_in(entry, stopping());
    const End end = boot(iso);
    EXPECT_EQ(end, End::Stopped) << tail();
    EXPECT_TRUE(boot_failures().empty());
    EXPECT_TRUE(disc_failures().empty());
    const Dispatch* at = entry_dispatch(entry);
    ASSERT_NE(at, nullptr) << "the executable was entered from the execute routine";
    EXPECT_EQ(at->a[0], 1u);
    EXPECT_EQ(at->a[1], 0u);
    EXPECT_EQ(at->sp, kConfiguredStack);
    EXPECT_EQ(m.bytes(le32(exe, 0x18), le32(exe, 0x1C)), exe.substr(2048));

    // The kernel's set-up calls reached its own routines, in the boot's order (the second
    // group twice; the CD start sets the CD layer up itself, and the boot does once more).
    constexpr u32 kHeapInit = 0x25E0, kSyscallQueue = 0x207C, kHwEvents = 0x1CA0, kRootCounters = 0x1CE0;
    const std::vector<u32> setup = {kAdjustA0Table, kInstallExceptionVector, kSetDefaultExitRecord,
                                    devlayer::kInitDeviceLayer, kHeapInit, kSyscallQueue, kHwEvents,
                                    kRootCounters, cdfs::kCdStart, cdfs::kCdEventSetup};
    EXPECT_EQ(m.sequence_of(setup),
              (std::vector<u32>{kAdjustA0Table, kInstallExceptionVector, kSetDefaultExitRecord,
                                devlayer::kInitDeviceLayer, kHeapInit, kSyscallQueue, kHwEvents, kRootCounters,
                                cdfs::kCdStart, cdfs::kCdEventSetup, kHeapInit, kSyscallQueue, kHwEvents,
                                kRootCounters, cdfs::kCdEventSetup}));
    // The devices installed: the console, the CD-ROM and the memory card.
    std::vector<u32> names;
    for (u32 e = 0; e < 10; ++e)
        if (const u32 name = m.word(devlayer::kDeviceTable + devlayer::kDeviceBytes * e + devlayer::kDevName))
            names.push_back(name);
    EXPECT_EQ(names, (std::vector<u32>{devlayer::kConsoleName, kCdDeviceName, kCardDeviceName}));
    // SYSTEM.CNF's values, read through the CD device.
    EXPECT_EQ(m.word(kBootConfigThreads), 4u);
    EXPECT_EQ(m.word(kBootConfigEvents), 0x10u);
    EXPECT_EQ(m.word(kBootConfigStack), kConfiguredStack);
    EXPECT_EQ(m.text(kBootPath), "cdrom:\\TEST.EXE;1");
    EXPECT_EQ(m.text(kBootArguments), "dz argument");
    // The POST port: main's two codes, then the boot's 1-9, with the device layer's own
    // start-up codes (console kind 0) inside the kernel set-up.
    std::vector<u32> post;
    for (const DeviceWrite& w : m.device_writes())
        if ((w.address & 0x1FFFFFFF) == 0x1F802041)
            post.push_back(w.value);
    EXPECT_EQ(post, (std::vector<u32>{0x0F, 0x0E, 1, 2, 3, 4, 1, 3, 4, 5, 12, 12, 6, 2, 5, 6, 7, 8, 9}));
    // The boot's messages went out on the console.
    EXPECT_NE(tty_line_written().find("boot cdrom:\\TEST.EXE;1\r"), std::string::npos) << tty_line_written();
}

// The same disc as an ISO, as a raw-sector bin with its cue sheet and as a CHD of that
// dump: each boots to the executable's entry the same way.
class DiscFormats : public DiscBootEndToEnd, public ::testing::WithParamInterface<std::string> {};

TEST_P(DiscFormats, TheDiscBootsToTheExecutable)
{
    test_support::TempDir tmp;
    const std::string exe = guest_exe("bios_boot_target");
    std::filesystem::path disc = make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}});
    if (GetParam() != "iso")
        disc = make_cue(tmp, disc);
    if (GetParam() == "chd")
        disc = make_chd(tmp, disc);
    const u32 entry = le32(exe, 0x10);
    m.stand_in(entry, stopping());
    EXPECT_EQ(boot(disc), End::Stopped) << tail();
    EXPECT_TRUE(boot_failures().empty());
    EXPECT_TRUE(disc_failures().empty());
    const Dispatch* at = entry_dispatch(entry);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->sp, kConfiguredStack);
    EXPECT_EQ(m.bytes(le32(exe, 0x18), le32(exe, 0x1C)), exe.substr(2048));
}

INSTANTIATE_TEST_SUITE_P(AsDumped, DiscFormats, ::testing::Values("iso", "cue", "chd"),
                         [](const auto& info) { return info.param; });

// A disc without SYSTEM.CNF boots the default executable, cdrom:PSX.EXE;1, with the
// default configuration and no arguments.
TEST_F(DiscBootEndToEnd, WithoutSystemCnfTheDefaultExecutableBoots)
{
    test_support::TempDir tmp;
    const std::string exe = guest_exe("bios_boot_target");
    const auto iso = make_iso(tmp, {{"PSX.EXE", exe}});
    const u32 entry = le32(exe, 0x10);
    m.stand_in(entry, stopping());
    EXPECT_EQ(boot(iso), End::Stopped) << tail();
    EXPECT_TRUE(boot_failures().empty());
    const Dispatch* at = entry_dispatch(entry);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->sp, kDefaultStackValue);
    EXPECT_EQ(m.text(kBootPath), std::string(kBootDeviceValue) + kDefaultExeValue);
    EXPECT_EQ(m.word(kBootConfigThreads), kDefaultThreadsValue);
    EXPECT_EQ(m.word(kBootConfigEvents), kDefaultEventsValue);
    EXPECT_EQ(m.word(kBootArguments), 0u);
}

// An executable whose header is cut short, and one the disc does not hold: the load fails
// and the boot ends in boot failure 0x38A, with nothing entered.
class FailedLoad : public DiscBootEndToEnd, public ::testing::WithParamInterface<std::string> {};

TEST_P(FailedLoad, IsBootFailure38A)
{
    const std::string exe = guest_exe("bios_boot_target");
    test_support::TempDir tmp;
    Files files = {{"SYSTEM.CNF", kConfig}};
    if (GetParam() == "truncated")
        files.push_back({"TEST.EXE", exe.substr(0, 1000)});
    EXPECT_EQ(boot(make_iso(tmp, files)), End::Stopped) << tail();
    EXPECT_EQ(boot_failures(), (std::vector<u32>{kFailLoad}));
    EXPECT_TRUE(disc_failures().empty());
    EXPECT_EQ(entry_dispatch(le32(exe, 0x10)), nullptr);
    // The image's report printed it before it halted.
    EXPECT_NE(tty_line_written().find("system error B 38a\r"), std::string::npos) << tty_line_written();
}

// An executable whose text image would not fit user RAM (larger than RAM, here) is refused
// as one that does not load: boot failure 0x38A, and nothing of it is read over the kernel.
TEST_F(DiscBootEndToEnd, AnExecutableThatDoesNotFitIsBootFailure38A)
{
    std::string exe = guest_exe("bios_boot_target");
    for (u32 i = 0; i < 4; ++i)
        exe[0x1C + i] = static_cast<char>(0x00300000u >> (8 * i));  // 3 MiB of text
    test_support::TempDir tmp;
    EXPECT_EQ(boot(make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}})), End::Stopped) << tail();
    EXPECT_EQ(boot_failures(), (std::vector<u32>{kFailLoad}));
    EXPECT_EQ(entry_dispatch(le32(exe, 0x10)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Executable, FailedLoad, ::testing::Values("truncated", "missing"),
                         [](const auto& info) { return info.param; });

} // namespace
namespace {

// Without the intro skip the boot runs the intro shell whole: copied to 0x80030000 and
// entered once with a0 = 7, its frames drawn and shown (display enabled, one fill a field),
// its music module loaded and played through the SPU on root counter 1's ticks, the disc
// identified, and after its end sequence (five seconds at 50 Hz, the found frame being
// early) it returns into the boot, which goes on with POST 8, the CD start, SYSTEM.CNF and
// the executable, entered as with the skip.
// The intro's pictures by the frame drawn, as CRC-32 of the 640x480 picture at the top
// left of VRAM: the same as the shell's run alone gives (shell_intro_run_test.cpp).
const std::map<u32, u32> kGoldenFrames = {
    {20, 0xD6D31EA4},   // the turning square
    {75, 0xA4B0C311},   // the end's colours, the outline flash
    {104, 0x5E51409C},  // the lit cube turning
    {249, 0xC656B350},  // black
};

u32 picture_crc()
{
    std::vector<u16> out;
    out.reserve(640 * 480);
    for (u32 y = 0; y < 480; ++y)
        for (u32 x = 0; x < 640; ++x)
            out.push_back(gpu_vram_peek(x, y));
    return crc32_compute(out.data(), out.size() * 2);
}

TEST_F(DiscBootEndToEnd, WithoutTheSkipTheWholeIntroRunsAndTheBootReachesTheExecutable)
{
    psx_bios_hle_configure(0, 0);
    m.intercept_bios_calls = false;
    test_support::TempDir tmp;
    const std::string exe = guest_exe("bios_boot_target");
    const u32 entry = le32(exe, 0x10);
    struct Entered {
        bool seen = false;
        u32 gp = 0, fp = 0, sr = 0;
    } entered;
    Double at_entry = stopping();
    at_entry.action = [&](CPUState* ctx) { entered = {true, ctx->gpr[28], ctx->gpr[30], ctx->cop0[12]}; };
    m.stand_in(entry, at_entry);

    // What the guest stores while the POST port says the shell runs (7), kept by kind.
    constexpr u32 kPost = 0x1F802041, kGp0 = 0x1F801810, kGp1 = 0x1F801814;
    constexpr u32 kKeyOnLow = 0x1F801D88, kKeyOnHigh = 0x1F801D8A;
    u32 post = 0, shell_from = 0, shell_to = 0, display_on = 0, fills = 0, key_ons = 0, voice_writes = 0;
    u32 channels_loaded = 0, frame_counter = 0, end_steps = 0, fps = 0;
    std::map<u32, u32> picture_crcs;  // by the frame drawn
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    m.on_store = [&](u32 address, u32 value, u32 width) {
        const u32 p = address & 0x1FFFFFFF;
        using namespace virezazi::shell;
        // Frame c's picture is complete when the next pass counts frame c + 1.
        if (width == 4 && p == (kFrameCounter & 0x1FFFFFFF) && post == 7) {
            frame_counter = value;
            if (value >= 2 && kGoldenFrames.count(value - 2) != 0)
                picture_crcs[value - 2] = picture_crc();
        }
        if (width == 4 && p == (kEndSteps & 0x1FFFFFFF) && post == 7)
            end_steps = value;
        if (width == 4 && p == (kFps & 0x1FFFFFFF) && post == 7)
            fps = value;
        if (p == kPost) {
            post = value;
            if (value == 7)
                shell_from = m.frames_run();
            if (value == 8)
                shell_to = m.frames_run();
            return;
        }
        if (post != 7)
            return;
        if (p == kGp1 && value == 0x03000000)
            ++display_on;
        if (p == kGp0 && value >> 24 == 0x02)
            ++fills;
        if (width == 2 && (p == kKeyOnLow || p == kKeyOnHigh) && value != 0)
            ++key_ons;
        if (width == 2 && p >= 0x1F801C00 && p < 0x1F801C00 + 16 * 24)
            ++voice_writes;
        if (width == 4 && p == (virezazi::shell::kMusicChannels & 0x1FFFFFFF))
            channels_loaded = std::max(channels_loaded, value);
    };
    const End end = boot(make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}}), 3000);
    m.on_store = nullptr;
    ASSERT_EQ(end, End::Stopped) << tail();
    EXPECT_TRUE(boot_failures().empty());
    EXPECT_TRUE(disc_failures().empty());

    // The shell: copied, entered once with a0 = 7, and back at its caller's return point.
    const auto shell = m.calls_to(kShellRun);
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0].a[0], kShellArgument);
    const auto& log = m.dispatches();
    size_t shell_at = 0, back_at = 0, cd_start_at = 0, entry_at = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].pc == (kShellRun & 0x1FFFFFFF) && shell_at == 0)
            shell_at = i;
        else if (shell_at != 0 && back_at == 0 && log[i].pc == (shell[0].ra & 0x1FFFFFFF))
            back_at = i;
        else if (back_at != 0 && cd_start_at == 0 && log[i].pc == (cdfs::kCdStart & 0x1FFFFFFF))
            cd_start_at = i;
        else if (log[i].pc == (entry & 0x1FFFFFFF) && log[i].ra == kExecuteReturn)
            entry_at = i;
    }
    ASSERT_NE(back_at, 0u) << "the shell returned to the boot sequence";
    EXPECT_EQ(log[back_at].sp, shell[0].sp) << "with its stack given back";
    EXPECT_LT(back_at, cd_start_at);
    EXPECT_LT(cd_start_at, entry_at);
    // In between, only the shell's code ran, and the kernel's and the ROM's it calls (its
    // print, its critical sections) or that the interrupts take.
    u32 in_shell = 0, elsewhere = 0;
    for (size_t i = shell_at; i < back_at; ++i) {
        const u32 pc = log[i].pc;
        if (pc >= 0x30000 && pc < 0x30000 + kShellBytesToCopy)
            ++in_shell;
        else if (pc >= 0x10000 && pc < 0x1FC00000)
            ++elsewhere;
    }
    EXPECT_GT(in_shell, 1000000u);
    EXPECT_EQ(elsewhere, 0u) << "no other user-RAM code";

    // Its run, with the disc found within the first second: 50 Hz (the region byte 'E'),
    // the end sequence's 4 fps + 1 steps, the return on frame 5 fps + 1, one fill a frame,
    // shown with the display enabled, in as many of the machine's fields (and a few for the
    // start-up's waits); the frames' pictures those of the shell's own run.
    const u32 fields = shell_to - shell_from;
    EXPECT_EQ(fps, 50u);
    EXPECT_EQ(frame_counter, 5 * 50u + 1);
    EXPECT_EQ(end_steps, 4 * 50u + 1);
    EXPECT_EQ(fills, 5 * 50u + 1);
    EXPECT_GE(fields, fills);
    EXPECT_LT(fields, fills + 10) << fields;
    EXPECT_EQ(display_on, 1u);
    EXPECT_EQ(picture_crcs, kGoldenFrames);
    const std::string tty = tty_line_written();
    const size_t start_text = tty.find("durezavor synthetic intro\r");
    const size_t found_text = tty.find("durezavor synthetic intro: disc found\r");
    EXPECT_NE(start_text, std::string::npos) << tty;
    EXPECT_NE(found_text, std::string::npos) << tty;
    EXPECT_LT(start_text, found_text);
    EXPECT_LT(found_text, tty.find("boot cdrom:\\TEST.EXE;1\r"));
    // Its music: the module's four channels loaded, its voices reset and written, and one
    // sequencer tick per tempo period (125: 50 a second) over the intro's guest seconds
    // (the machine's fields are 60 Hz ones). The fixture's tune keys channel 0 on every
    // fourth row and channel 1 every eighth, at speed 6 (a row every sixth tick, the first
    // tick a row's), each key-on a write of its own.
    EXPECT_EQ(channels_loaded, 4u);
    const u32 ticks = static_cast<u32>(m.calls_to(virezazi::shell::kMusicSequencer).size());
    EXPECT_NEAR(ticks, fields * 50 / 60, 3u);
    const u32 rows = (ticks + 5) / 6;
    EXPECT_EQ(key_ons, (rows + 3) / 4 + (rows + 7) / 8) << ticks;
    EXPECT_GT(voice_writes, 24u * 8 + key_ons);

    // The executable, entered as the start wrapper and the execute routine leave it.
    const Dispatch* at = entry_dispatch(entry);
    ASSERT_NE(at, nullptr) << "the executable was entered from the execute routine";
    EXPECT_EQ(at->a[0], 1u);
    EXPECT_EQ(at->a[1], 0u);
    EXPECT_EQ(at->sp, kConfiguredStack);
    ASSERT_TRUE(entered.seen);
    EXPECT_EQ(entered.fp, kConfiguredStack);
    EXPECT_EQ(entered.gp, le32(exe, 0x14));
    EXPECT_EQ(entered.sr & 1u, 0u) << "interrupts off";
    EXPECT_EQ(entered.sr & 0x400u, 0x400u) << "bit 10 set by the start wrapper";
    EXPECT_EQ(m.bytes(le32(exe, 0x18), le32(exe, 0x1C)), exe.substr(2048));
    std::vector<u32> posts;
    for (const DeviceWrite& w : m.device_writes())
        if ((w.address & 0x1FFFFFFF) == kPost)
            posts.push_back(w.value);
    EXPECT_EQ(posts, (std::vector<u32>{0x0F, 0x0E, 1, 2, 3, 4, 1, 3, 4, 5, 12, 12, 6, 2, 5, 6, 7, 8, 9}));
}

} // namespace

namespace {

// psxexe-run's BIOS mode on this image: the boot runs through the real kernel set-up, the
// image's own instructions for the calls no routine serves interpreted (the console input
// scan C0:16h first, which the TTY device calls in its wait loops, each routine named once),
// to the executable's first instruction.
TEST(DiscBootPsxexeRun, BootsThroughTheImagesOwnCodeToTheExecutable)
{
    test_support::TempDir tmp;
    const std::string exe = guest_exe("bios_boot_target");
    const auto iso = make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}});
    const SyntheticImage image = bootable_image();
    const PsxBiosBackend& backend = synthetic_backend(image);
    std::vector<uint8_t> bytes(image.data().begin(), image.data().end());
    CPUState* ctx = exe_run::build_machine();
    std::string error;
    ASSERT_TRUE(exe_run::insert_disc(iso.string(), error)) << error;
    testing::internal::CaptureStdout();
    const exe_run::BootResult r = exe_run::boot_bios(ctx, backend, bytes, 300, true);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r.kind, exe_run::BootResult::kEntered) << r.message;
    EXPECT_EQ(r.entry, le32(exe, 0x10));
    const KernelBodies& k = kernel_bodies();
    ASSERT_FALSE(bios_code_entries().empty());
    EXPECT_EQ(bios_code_entries()[0].pc, k.input_scan) << "the first console print's wait";
    EXPECT_EQ(bios_code_entries()[0].kernel_call, 0xC016u);
    EXPECT_EQ(r.interpreted, bios_code_entries().size());
    char line[160];
    std::snprintf(line, sizeof line,
                  "durezavor: BIOS code at 0x%08X (ROM, kernel call C0:16h) has no translated routine: it runs "
                  "interpreted from the image\n",
                  k.input_scan);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // One line per routine, however often it runs.
    size_t lines = 0;
    for (size_t at = log.find("durezavor: BIOS code at "); at != std::string::npos;
         at = log.find("durezavor: BIOS code at ", at + 1))
        ++lines;
    EXPECT_EQ(lines, bios_code_entries().size());
}

// Two boots in a row on one machine, as when the console is reset with a disc in the
// drive: the first disc boots to its executable's entry, then the reset (RAM keeps what it
// held) with the same disc still in the drive, or with another put in, and the second boot
// runs from the reset vector through the real kernel to the executable of the disc now in
// the drive. The reset comes between two runs (also after a first boot that failed, its
// disc holding no executable), or from inside the running machine (at the first
// executable's entry) through the scheduler's resume at a pc, the way the machine goes on
// elsewhere after a state load.
struct SecondBootCase {
    const char* name;
    bool other_disc;
    bool inside_the_run;
    bool first_fails = false;
};

void PrintTo(const SecondBootCase& c, std::ostream* out)
{
    *out << c.name;
}

class SecondBoot : public DiscBootEndToEnd, public ::testing::WithParamInterface<SecondBootCase> {};

TEST_P(SecondBoot, AfterAResetTheDiscInTheDriveBootsAgain)
{
    const SecondBootCase& c = GetParam();
    test_support::TempDir tmp, other_tmp;  // one folder per disc
    const std::string exe = guest_exe("bios_boot_target");
    Files first_files = {{"SYSTEM.CNF", kConfig}};
    if (!c.first_fails)
        first_files.push_back({"TEST.EXE", exe});
    const auto first = make_iso(tmp, first_files);
    // The other disc: no SYSTEM.CNF, and another program as PSX.EXE.
    const std::string other_exe = guest_exe("bios_boot_program");
    const std::filesystem::path other = c.other_disc ? make_iso(other_tmp, {{"PSX.EXE", other_exe}}) : "";
    const char* second_disc = c.other_disc ? other.c_str() : nullptr;
    const std::string& second_exe = c.other_disc ? other_exe : exe;
    const u32 entry = le32(exe, 0x10);
    const u32 second_entry = le32(second_exe, 0x10);

    size_t before = 0;  // the dispatches of the first boot
    if (c.inside_the_run) {
        u32 entries = 0;
        Double at_entry = stopping();
        at_entry.action = [&](CPUState*) {
            if (entries++ != 0)
                return;
            before = m.dispatches().size();
            tty_line_clear();
            m.reset(second_disc);
            psx_scheduler_resume_at(kResetVector);
        };
        m.stand_in(entry, at_entry);
        if (second_entry != entry)  // both programs may be linked at one address
            m.stand_in(second_entry, stopping());
        EXPECT_EQ(boot(first, 2 * kFrames), End::Stopped) << tail();
        ASSERT_EQ(entries, second_entry != entry ? 1u : 2u);
    } else {
        m.stand_in(entry, stopping());
        ASSERT_EQ(boot(first), End::Stopped) << tail();
        if (c.first_fails) {
            ASSERT_EQ(boot_failures(), (std::vector<u32>{kFailLoad}));
            forget_failures();
        } else {
            ASSERT_NE(entry_dispatch(entry), nullptr);
        }
        m.stand_in(second_entry, stopping());
        before = m.dispatches().size();
        tty_line_clear();
        m.reset(second_disc);
        EXPECT_TRUE(cdrom_has_disc());
        EXPECT_EQ(m.run(kResetVector, kFrames), End::Stopped) << tail();
    }
    EXPECT_TRUE(boot_failures().empty());
    EXPECT_TRUE(disc_failures().empty());

    const auto& log = m.dispatches();
    ASSERT_GT(log.size(), before);
    EXPECT_EQ(log[before].pc, kResetVector & 0x1FFFFFFF) << "the second boot starts at the reset vector";
    std::vector<Dispatch> entered;
    for (size_t i = before; i < log.size(); ++i)
        if (log[i].pc == (second_entry & 0x1FFFFFFF) && log[i].ra == kExecuteReturn)
            entered.push_back(log[i]);
    ASSERT_EQ(entered.size(), 1u) << tail();
    EXPECT_EQ(entered[0].sp, c.other_disc ? kDefaultStackValue : kConfiguredStack);
    EXPECT_EQ(m.bytes(le32(second_exe, 0x18), le32(second_exe, 0x1C)), second_exe.substr(2048));
    EXPECT_EQ(m.text(kBootPath), c.other_disc ? std::string(kBootDeviceValue) + kDefaultExeValue : "cdrom:\\TEST.EXE;1");
    EXPECT_EQ(m.text(kBootArguments), c.other_disc ? "" : "dz argument");
    EXPECT_NE(tty_line_written().find(c.other_disc ? "boot cdrom:PSX.EXE;1\r" : "boot cdrom:\\TEST.EXE;1\r"),
              std::string::npos)
        << tty_line_written();
}

INSTANTIATE_TEST_SUITE_P(OnOneMachine, SecondBoot,
                         ::testing::Values(SecondBootCase{"same_disc", false, false},
                                           SecondBootCase{"other_disc", true, false},
                                           SecondBootCase{"other_disc_after_a_failed_boot", true, false, true},
                                           SecondBootCase{"same_disc_inside_the_run", false, true},
                                           SecondBootCase{"other_disc_inside_the_run", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The booted program (guest/boot_program.c) from an xorriso disc that also holds a
// 100,000-byte data file and a second executable, with a memory card in port 0 and a pad
// holding cross: each result the program reports is checked against what this test
// expects, from its own C library, CRC-32, heap arithmetic and files.
class BootProgram : public DiscBootEndToEnd {
protected:
    static constexpr u16 kHeldButtons = 0xBFFF;  // cross pressed (active low)

    BootProgram()
        : exe(guest_exe("bios_boot_program")), second(guest_exe("bios_second_program")),
          symbols(guest_symbols("bios_boot_program"))
    {
        data = std::string(BOOT_DATA_BYTES, '\0');
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>((i * 31 + i / 509) & 0xFF);
        std::filesystem::create_directories(tmp / "cards");
        memcard_init((tmp / "cards").c_str());
        sio_set_pad_connected(0, 1);
        sio_set_pad_state(kHeldButtons);
        // The program stores its done mark last and then stays in its loop: the run ends at
        // that store (before it is made).
        const u32 done = (symbols.at("report") + 4 * R_DONE) & 0x1FFFFFFF;
        m.on_store = [this, done](u32 address, u32 value, u32 width) {
            if (width == 4 && (address & 0x1FFFFFFF) == done && value == BOOT_DONE) {
                finished = true;
                m.stop();
            }
        };
    }
    ~BootProgram() override
    {
        m.on_store = nullptr;
        // The cards are written back before their folder goes, and unbound.
        memcard_flush_all();
        MemcardConfig none{};
        memcard_init_slots(nullptr, &none);
        sio_set_pad_state(0xFFFF);
    }

    // The card in port 0 as its file holds it.
    std::string card_file()
    {
        memcard_flush_all();
        return file_bytes(tmp / "cards" / "card1.mcd");
    }

    std::filesystem::path disc()
    {
        return make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}, {"DATA/FILE.BIN", data},
                              {"SECOND.EXE", second}});
    }

    u32 report(u32 word) const { return m.word(symbols.at("report") + 4 * word); }

    test_support::TempDir tmp;
    std::string exe, second, data;
    std::map<std::string, u32> symbols;
    bool finished = false;
};

struct Format {
    const char* text;
    u32 value;
    const char* string;
};
#define BOOT_FORMAT_ROW(f, i, s) Format{f, static_cast<u32>(i), s},
const Format kFormats[] = {BOOT_FORMATS(BOOT_FORMAT_ROW)};
#undef BOOT_FORMAT_ROW

std::string c_library_text(const Format& f)
{
    char out[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    if (f.string != nullptr)
        std::snprintf(out, sizeof out, f.text, f.string);
    else
        std::snprintf(out, sizeof out, f.text, f.value);
#pragma GCC diagnostic pop
    return out;
}

TEST_F(BootProgram, TheProgramUsesTheBiosAsAProgramDoes)
{
    const End end = boot(disc(), 1500);
    ASSERT_EQ(end, End::Stopped) << "step " << report(R_STEP) << tail();
    EXPECT_TRUE(boot_failures().empty());
    EXPECT_TRUE(disc_failures().empty());
    ASSERT_TRUE(finished) << "the program ran to its end; last step " << report(R_STEP);
    EXPECT_EQ(report(R_SR) & 1u, 0u) << "entered with interrupts off";

    // printf through A0:3Fh, the console device and the TTY line: each format's count and
    // text as the C library makes them (the console writes a line feed as a carriage return).
    std::string printed;
    for (u32 i = 0; i < BOOT_FORMAT_COUNT; ++i) {
        const std::string want = c_library_text(kFormats[i]);
        EXPECT_EQ(report(R_PRINTED_FIRST + i), want.size()) << kFormats[i].text;
        printed += want;
    }
    std::replace(printed.begin(), printed.end(), '\n', '\r');
    EXPECT_NE(tty_line_written().find(printed), std::string::npos) << tty_line_written();

    // The disc file, read through the CD device in pieces, and after a seek.
    EXPECT_LT(report(R_FD), 16u);
    EXPECT_EQ(report(R_PIECES), (BOOT_DATA_BYTES + BOOT_PIECE - 1) / BOOT_PIECE);
    EXPECT_EQ(report(R_READ_TOTAL), static_cast<u32>(BOOT_DATA_BYTES));
    EXPECT_EQ(report(R_READ_LAST), static_cast<u32>(BOOT_DATA_BYTES % BOOT_PIECE));
    EXPECT_EQ(report(R_FILE_CRC), crc32_compute(data.data(), data.size()));
    EXPECT_EQ(report(R_SEEK), static_cast<u32>(BOOT_SEEK));
    EXPECT_EQ(report(R_SEEK_READ), static_cast<u32>(BOOT_SEEK_BYTES));
    EXPECT_EQ(report(R_SEEK_CRC), crc32_compute(data.data() + BOOT_SEEK, BOOT_SEEK_BYTES));
    EXPECT_EQ(report(R_MISSING), 0xFFFFFFFFu);

    // The heap, by its own rules: best fit in address order, blocks of (n + 15) & ~7 bytes
    // with an 8-byte header, a released block reused whole, a growth that cannot stay in
    // place moved behind the last block.
    const u32 head = (symbols.at("heap_area") + 7) & ~7u;
    EXPECT_EQ(report(R_HEAP_A), head + 8);
    EXPECT_EQ(report(R_HEAP_B), head + 112 + 8);
    EXPECT_EQ(report(R_HEAP_AGAIN), report(R_HEAP_A)) << "the released block fits exactly";
    EXPECT_EQ(report(R_HEAP_C), head + 112 + 208 + 8);
    EXPECT_EQ(report(R_HEAP_ZERO), 1u);
    EXPECT_EQ(report(R_HEAP_GROWN), head + 112 + 208 + 136 + 8);
    EXPECT_EQ(report(R_HEAP_KEPT), 1u);

    // Events: the vertical blank's, delivered once and taken; root counter 2's, by a
    // waited event and by a handler event called on each of three interrupts.
    EXPECT_EQ(report(R_VBLANK_EVENT) & 0xFFFF0000u, 0xF1000000u);
    EXPECT_EQ(report(R_VBLANK_BEFORE), 0u);
    EXPECT_EQ(report(R_VBLANK_SEEN), 1u);
    EXPECT_EQ(report(R_VBLANK_AGAIN), 0u);
    EXPECT_EQ(report(R_RCNT_SET), 1u);
    EXPECT_EQ(report(R_RCNT_EVENT) & 0xFFFF0000u, 0xF1000000u);
    EXPECT_EQ(report(R_RCNT_START), 1u);
    EXPECT_EQ(report(R_RCNT_SEEN), 1u);
    EXPECT_EQ(report(R_RCNT_HANDLED), 3u);
    EXPECT_EQ(report(R_RCNT_STOP), 1u);
    EXPECT_EQ(report(R_RCNT_RESET), 1u);
    EXPECT_LT(report(R_RCNT_COUNT), 0x100u) << "counted from 0 again";

    // The second thread ran twice and switched back each time.
    EXPECT_EQ(report(R_THREAD) & 0xFF000000u, 0xFF000000u);
    EXPECT_EQ(report(R_THREAD_FIRST), 0x7EAD0001u);
    EXPECT_EQ(report(R_THREAD_SECOND), 2 * 0x7EAD0001u);
    EXPECT_EQ(report(R_THREAD_BACK), 2u);
    EXPECT_EQ(report(R_THREAD_CLOSE), 1u);

    // The pad: the driver started and keeps the held buttons in the word's low half.
    EXPECT_EQ(report(R_PAD_START), 2u);
    EXPECT_EQ(report(R_BUTTONS) & 0xFFFFu, static_cast<u32>((kHeldButtons >> 8) | ((kHeldButtons & 0xFF) << 8)));

    // The memory card: created, 256 bytes written and read back, erased.
    EXPECT_LT(report(R_CARD_CREATE), 16u);
    EXPECT_EQ(report(R_CARD_WRITTEN), static_cast<u32>(BOOT_CARD_BYTES));
    EXPECT_EQ(report(R_CARD_READ), static_cast<u32>(BOOT_CARD_BYTES));
    EXPECT_EQ(report(R_CARD_SAME), 1u);
    EXPECT_EQ(report(R_CARD_ERASE), 1u);
    EXPECT_EQ(report(R_CARD_GONE), 0xFFFFFFFFu);
    // On the card: the file's directory frame, deleted (first block, one block, its name),
    // and its data in the block's first two frames.
    const std::string card = card_file();
    ASSERT_EQ(card.size(), 131072u);
    EXPECT_EQ(le32(card, 128), 0xA1u);
    EXPECT_EQ(le32(card, 128 + 4), 8192u);
    EXPECT_EQ(card.substr(128 + 10, 19), std::string("BESLUS-00000DZBOOT\0", 19));
    std::string written(BOOT_CARD_BYTES, '\0');
    for (u32 i = 0; i < BOOT_CARD_BYTES; ++i)
        written[i] = static_cast<char>(i * 7 + 3);
    EXPECT_EQ(card.substr(64 * 128, BOOT_CARD_BYTES), written);

    // The second executable: loaded to its text address, started with the arguments, back.
    EXPECT_EQ(report(R_LOAD), 1u);
    EXPECT_EQ(report(R_EXEC), 1u);
    EXPECT_EQ(report(R_SECOND_VALUE), BOOT_SECOND_ARGUMENT);
    EXPECT_EQ(report(R_SECOND_MARK), BOOT_SECOND_MARK);
    EXPECT_EQ(m.bytes(le32(second, 0x18), le32(second, 0x1C)), second.substr(2048));

    // The calls no translated routine serves ran as the image's instructions: the console
    // input scan (in every TTY wait) and the card's find mode, each named once.
    const KernelBodies& k = kernel_bodies();
    std::map<u32, u32> entries;
    for (const BiosCodeEntry& e : bios_code_entries())
        EXPECT_TRUE(entries.emplace(e.pc, e.kernel_call).second) << std::hex << "0x" << e.pc << " twice";
    EXPECT_EQ(entries[k.input_scan], 0xC016u);
    EXPECT_EQ(entries[k.set_find_mode], 0xC01Au);
    EXPECT_EQ(entries[k.get_find_mode], 0xC01Du);
    EXPECT_GT(m.calls_to(k.get_find_mode).size(), 1u);
}

} // namespace

namespace {

// The card status request of a booted program (guest/card_status.c): A0:ABh on port 0,
// answered by one of the card file system's request events. With no card in the port the
// card never acknowledges and the driver's next vertical blank times the request out; with
// a card file the card answers and the request finishes. The field of each store the
// program makes is noted, so the answer's delay is known.
class CardStatusProgram : public DiscBootEndToEnd {
protected:
    CardStatusProgram() : exe(guest_exe("bios_card_status")), symbols(guest_symbols("bios_card_status"))
    {
        const u32 base = symbols.at("report") & 0x1FFFFFFF;
        m.on_store = [this, base](u32 address, u32 value, u32 width) {
            const u32 at = address & 0x1FFFFFFF;
            if (width != 4 || at < base || at >= base + 4 * C_WORDS)
                return;
            // From the program's first step on (before it, the start-up code clears the report).
            if (at == base + 4 * C_STEP && value == 1)
                started = true;
            if (started)
                field_of[(at - base) / 4] = psx_get_cycle_count() / kFieldCycles;
            if (at == base + 4 * C_DONE && value == CARD_STATUS_DONE) {
                finished = true;
                m.stop();
            }
        };
    }
    ~CardStatusProgram() override
    {
        m.on_store = nullptr;
        memcard_flush_all();
        MemcardConfig none{};
        memcard_init_slots(nullptr, &none);
    }

    End boot_the_program()
    {
        return boot(make_iso(tmp, {{"SYSTEM.CNF", kConfig}, {"TEST.EXE", exe}}), 900);
    }

    u32 report(u32 word) const { return m.word(symbols.at("report") + 4 * word); }

    static constexpr u64 kFieldCycles = 564480;
    test_support::TempDir tmp;
    std::string exe;
    std::map<std::string, u32> symbols;
    std::map<u32, u64> field_of;
    bool started = false;
    bool finished = false;
};

TEST_F(CardStatusProgram, WithNoCardTheRequestTimesOut)
{
    MemcardConfig none{};
    memcard_init_slots(nullptr, &none);
    const End end = boot_the_program();
    ASSERT_TRUE(finished) << "step " << report(C_STEP) << " end " << int(end) << tail();
    EXPECT_NE(report(C_REQUEST), 0u) << "the request was started";
    EXPECT_EQ(report(C_OUTCOME), 2u) << "the time-out event (0xF4000001, 0x0100)";
    EXPECT_EQ(report(C_OUTCOMES), 1u << 2) << "and no other";
    EXPECT_LE(field_of[C_OUTCOMES] - field_of[C_REQUEST], 3u) << "answered within a few fields";
    EXPECT_EQ(field_of.count(C_CREATE), 0u) << "no file call without a card";
}

TEST_F(CardStatusProgram, WithACardFileTheRequestFinishesAndTheFileCallsWork)
{
    std::filesystem::create_directories(tmp / "cards");
    memcard_init((tmp / "cards").c_str());
    const End end = boot_the_program();
    ASSERT_TRUE(finished) << "step " << report(C_STEP) << " end " << int(end) << tail();
    EXPECT_NE(report(C_REQUEST), 0u);
    EXPECT_EQ(report(C_OUTCOME), 0u) << "the finished event (0xF4000001, 0x0004)";
    EXPECT_EQ(report(C_OUTCOMES), 1u) << "and no other";
    EXPECT_LE(field_of[C_OUTCOMES] - field_of[C_REQUEST], 3u) << "answered within a few fields";

    EXPECT_LT(report(C_CREATE), 16u);
    EXPECT_EQ(report(C_WRITTEN), static_cast<u32>(CARD_STATUS_BYTES));
    EXPECT_EQ(report(C_READ), static_cast<u32>(CARD_STATUS_BYTES));
    EXPECT_EQ(report(C_SAME), 1u) << "read back byte for byte";
    EXPECT_EQ(report(C_ERASE), 1u);
    EXPECT_EQ(report(C_GONE), 0xFFFFFFFFu);
    // The card file: the file's directory frame (deleted, one block, its name) and its bytes
    // in the block's first three frames.
    memcard_flush_all();
    const std::string card = file_bytes(tmp / "cards" / "card1.mcd");
    ASSERT_EQ(card.size(), 131072u);
    EXPECT_EQ(le32(card, 128), 0xA1u);
    EXPECT_EQ(card.substr(128 + 10, 19), std::string("BESLUS-00000DZCARD\0", 19));
    std::string written(CARD_STATUS_BYTES, '\0');
    for (u32 i = 0; i < CARD_STATUS_BYTES; ++i)
        written[i] = static_cast<char>(i * 13 + 5);
    EXPECT_EQ(card.substr(64 * 128, CARD_STATUS_BYTES), written);
}

} // namespace
