// The boot from a disc end to end with the real routines behind every kernel call: the
// synthetic image (bootable_image.h) booted from the reset vector with a disc xorriso makes
// in the test in the CD-ROM model, as an ISO, as cue+bin and as a CHD chdman makes. The
// kernel is laid out and set up by its own routines, the devices installed (console, CD,
// memory card), the intro skipped (or entered), SYSTEM.CNF read through the CD device, and
// the mipsel-built TEST.EXE loaded and started. The program then uses the BIOS as a program
// does and writes what it saw into a block the test reads. What no translated routine
// serves (the boot and disc failure report, the kernel's TTY ring calls, the card find
// mode) is stood in here, at the addresses bootable_image.h names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/disc/cdrom.h"
#include "runtime/disc/crc32.h"
#include "runtime/gpu/gpu.h"
#include "runtime/render/gpu_render.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/tools/psxexe_run/bios_boot.h"
#include "tests/tools/psxexe_run/exe_machine.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/bootable_image.h"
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

// Every entry of the three tables in the image either names a routine this build carries
// or keeps its marker word (no routine: a call of it ends the run at once), or names one of
// the test's stand-ins for what no routine serves.
TEST_F(DiscBootEndToEnd, EveryTableEntryNamesATranslatedRoutineAMarkerOrAStandIn)
{
    const SyntheticImage image = bootable_image();
    const std::vector<u32> stand_ins = {kSystemErrorStandIn, kRingPutStandIn, kInputScanStandIn, kRingTakeStandIn,
                                        kIoAbortStandIn, kSetFindModeStandIn, kGetFindModeStandIn};
    struct Table {
        u32 ram, entries, marker;
    };
    u32 routines = 0;
    for (const Table& t : {Table{kA0TableTemplate, 192, 0xA0A00000}, Table{kB0Table, 96, 0xB0B00000},
                           Table{kC0Table, 32, 0xC0C00000}}) {
        for (u32 n = 0; n < t.entries; ++n) {
            const u32 word = image.word_at(0xBFC1E4D4 + (t.ram - kKernelRam) + 4 * n);
            if (word == (t.marker | n) || std::find(stand_ins.begin(), stand_ins.end(), word) != stand_ins.end())
                continue;
            EXPECT_TRUE(has_row(word)) << std::hex << "table 0x" << t.ram << " entry 0x" << n << ": 0x" << word;
            ++routines;
        }
    }
    EXPECT_GT(routines, 150u);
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
    EXPECT_TRUE(boot_failures.empty());
    EXPECT_TRUE(disc_failures.empty());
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
    EXPECT_TRUE(boot_failures.empty());
    EXPECT_TRUE(disc_failures.empty());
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
    EXPECT_TRUE(boot_failures.empty());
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
    EXPECT_EQ(boot_failures, (std::vector<u32>{kFailLoad}));
    EXPECT_TRUE(disc_failures.empty());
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
    EXPECT_TRUE(boot_failures.empty());
    EXPECT_TRUE(disc_failures.empty());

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

// psxexe-run's BIOS mode on this image: the boot runs through the real kernel set-up until
// the first call of what no translated routine serves, the kernel's console input scan
// (C0:16h, which the TTY device calls in its wait loops), and ends there with the call
// named.
TEST(DiscBootPsxexeRun, EndsAtTheFirstKernelCallNoRoutineServes)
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
    const exe_run::BootResult r = exe_run::boot_bios(ctx, backend, bytes, 300, true);
    ASSERT_EQ(r.kind, exe_run::BootResult::kUntranslated) << r.message;
    const std::string message = r.message;
    EXPECT_NE(message.find("no translated routine at 0xBFC7E330"), std::string::npos) << message;
    EXPECT_NE(message.find("last kernel call C0:16h"), std::string::npos) << message;
}

} // namespace

namespace {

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
            ASSERT_EQ(boot_failures, (std::vector<u32>{kFailLoad}));
            boot_failures.clear();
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
    EXPECT_TRUE(boot_failures.empty());
    EXPECT_TRUE(disc_failures.empty());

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
