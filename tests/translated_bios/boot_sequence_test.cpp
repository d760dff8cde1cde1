// The boot from the reset vector to the boot executable's first instruction on the
// synthetic image: the kernel laid out and set up, the intro shell entered (or answered at
// once by the intro skip), SYSTEM.CNF read, the kernel set up again, user RAM cleared, the
// mipsel-built executable loaded and entered with the registers and the stack the boot
// gives. The file calls, the formatted print, the kernel's own set-up calls and the CD-ROM
// start and set-up are the recording doubles of boot_doubles.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/boot_doubles.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kA0 = 4, kA1 = 5, kGp = 28, kSp = 29, kFp = 30, kRa = 31;
constexpr u32 kSr = 12;
constexpr u32 kSrIec = 1, kSrIm10 = 0x400;
constexpr const char* kConfig = "BOOT = cdrom:\\TEST.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";
constexpr const char* kExeName = "cdrom:\\TEST.EXE;1";
constexpr u32 kFrames = 60;

std::string target_exe()
{
    const auto bytes = test_support::read_file(test_support::guest_dir() / "bios_boot_target.exe");
    return std::string(bytes.begin(), bytes.end());
}

u32 le32(const std::string& s, size_t at)
{
    u32 v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

struct Entered {
    bool seen = false;
    u32 a0, a1, sp, fp, gp, ra, sr;
};

class Boot : public ::testing::Test {
protected:
    Boot() : m(boot_image()), d(m), exe(target_exe())
    {
        m.fill(0x10000, 0x1E0000, 0xA5);  // whatever user RAM held
        m.fill(0xF000, 0x100, 0xA5);
        m.ctx->cop0[kSr] = 0x00400000;
        entry = le32(exe, 0x10);
        text = le32(exe, 0x18);
        size = le32(exe, 0x1C);
        // Right after the shell (or its skip): the shell image is in RAM then. User RAM is
        // cleared later in the boot.
        Double cd_start = returning();
        cd_start.action = [this](CPUState*) {
            const SyntheticImage image = boot_image();
            const std::string shell(reinterpret_cast<const char*>(image.data().data()) + (kShellRom & 0xFFFFF),
                                    kShellBytesToCopy);
            shell_copied = m.bytes(kShellRun, kShellBytesToCopy) == shell;
        };
        m.stand_in(kCdromStart, cd_start);
    }
    ~Boot() override { psx_bios_hle_configure(0, 0); }

    // The executable's entry stops the run and keeps what it was entered with.
    void stop_at_entry()
    {
        Double at = stopping();
        at.action = [this](CPUState* ctx) {
            const u32* g = ctx->gpr;
            seen = {true, g[kA0], g[kA1], g[kSp], g[kFp], g[kGp], g[kRa], ctx->cop0[kSr]};
        };
        m.stand_in(entry, at);
    }

    std::vector<u32> post_codes() const
    {
        std::vector<u32> out;
        for (const DeviceWrite& w : m.device_writes())
            if ((w.address & 0x1FFFFFFF) == (kPostPort & 0x1FFFFFFF))
                out.push_back(w.value);
        return out;
    }

    BiosMachine m;
    BootDoubles d;
    std::string exe;
    u32 entry = 0, text = 0, size = 0;
    Entered seen;
    bool shell_copied = false;
};

TEST_F(Boot, FromResetToTheExecutablesEntry)
{
    d.add_file("cdrom:SYSTEM.CNF;1", kConfig);
    d.add_file(kExeName, exe);
    stop_at_entry();
    ASSERT_EQ(m.run(kResetVector, kFrames), End::Stopped);
    EXPECT_TRUE(d.failures.empty());

    // The entry: a0 = 1, a1 = 0, the configured stack with size 0, the header's gp, the
    // execute routine's resume point as ra, interrupts off with SR bit 10 set.
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.a0, 1u);
    EXPECT_EQ(seen.a1, 0u);
    EXPECT_EQ(seen.sp, 0x801FFF00u);
    EXPECT_EQ(seen.fp, 0x801FFF00u);
    EXPECT_EQ(seen.gp, le32(exe, 0x14));
    EXPECT_EQ(seen.ra, kExecuteReturn);
    EXPECT_EQ(seen.sr & kSrIec, 0u) << "interrupts off";
    EXPECT_EQ(seen.sr & kSrIm10, kSrIm10) << "bit 10 set by the start wrapper";

    // Loaded where the header says; the record's stack replaced by the configuration's.
    EXPECT_EQ(m.bytes(text, size), exe.substr(2048));
    EXPECT_EQ(m.word(kBootRecord + kRecEntry), entry);
    EXPECT_EQ(m.word(kBootRecord + kRecStackBase), 0x801FFF00u);
    EXPECT_EQ(m.word(kBootRecord + kRecStackSize), 0u);
    const u32 bss = le32(exe, 0x28), bss_size = le32(exe, 0x2C);
    ASSERT_GT(bss_size, 0u);
    EXPECT_EQ(m.bytes(bss, bss_size), std::string(bss_size, '\0')) << "the bss cleared";

    // User RAM cleared from 0x10000 up to the boot's stack; the kernel below untouched.
    EXPECT_EQ(m.word(0x100000), 0u);
    EXPECT_EQ(m.word(0x1F0000), 0u);
    EXPECT_EQ(m.word(0xF000), 0xA5A5A5A5u);

    // POST codes: main's two, then 1-9 in order, and nothing else.
    EXPECT_EQ(post_codes(), (std::vector<u32>{0x0F, 0x0E, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The kernel set-up calls in the order of the boot, twice the second group.
    std::vector<u32> setup;
    for (u32 i = 0; i < std::size(kSetupCalls); ++i)
        setup.push_back(setup_double(i));
    setup.push_back(kShellRun);
    setup.push_back(kCdromStart);
    setup.push_back(kCdromSetup);
    const std::vector<u32> order = {setup_double(0), setup_double(1), setup_double(2), setup_double(3),
                                    setup_double(4), setup_double(5), setup_double(6), setup_double(7),
                                    kShellRun,       kCdromStart,     setup_double(4), setup_double(5),
                                    setup_double(6), setup_double(7), kCdromSetup};
    EXPECT_EQ(m.sequence_of(setup), order);
    const Dispatch heap = m.calls_to(setup_double(4)).at(0);
    EXPECT_EQ(heap.a[0], kKernelHeap);
    EXPECT_EQ(heap.a[1], kKernelHeapBytes);
    EXPECT_EQ(m.calls_to(setup_double(3)).at(0).a[0], 0u) << "C0:12h with the word main cleared";
    EXPECT_EQ(m.calls_to(setup_double(6)).at(0).a[0], 3u);
    EXPECT_EQ(m.calls_to(setup_double(7)).at(0).a[0], 1u);

    // The shell: copied, entered once with a0 = 7, back into the boot.
    ASSERT_EQ(m.calls_to(kShellRun).size(), 1u);
    EXPECT_EQ(m.calls_to(kShellRun)[0].a[0], kShellArgument);
    EXPECT_TRUE(shell_copied) << "the shell image was in RAM when the boot went on";

    // The files: the configuration, then the executable, each closed.
    EXPECT_EQ(d.opened, (std::vector<std::string>{"cdrom:SYSTEM.CNF;1", kExeName}));
    EXPECT_EQ(d.closed.size(), 2u);
    EXPECT_EQ(m.word(kBootConfigThreads), 4u);
    EXPECT_EQ(m.word(kBootConfigEvents), 0x10u);
    EXPECT_EQ(m.word(kBootConfigStack), 0x801FFF00u);

    // The display turned on just before the start.
    bool display_on = false;
    for (const DeviceWrite& w : m.device_writes())
        display_on = display_on || (w.address == kGpuControl && w.value == kGpuDisplayOn);
    EXPECT_TRUE(display_on);
    const auto info = d.prints_of(kExeInfoFormat);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].a1, entry);
    EXPECT_EQ(info[0].a2, text);
    EXPECT_EQ(info[0].a3, size);
}

// The calls whose return addresses the routines' descriptions name, each with the return
// it must have in a boot. The ones the build still returns elsewhere are listed as
// "FILE call CALLEE RETURN" in tests/data/translated_bios/dispatch-rows-known-gaps.txt;
// that list must be exact, so a mended call leaves it.
TEST_F(Boot, NamedCallsReturnWhereTheirDescriptionsSay)
{
    struct Named {
        const char* file;
        const char* what;  // the callee as the known gaps name it
        u32 callee;
        bool last;  // the callee's last call in the boot, else its first
        u32 ret;
    };
    const Named named[] = {
        {"reset_startup.cpp", "0xBFC0912C", kStartRoutine, false, 0xBFC00380},
        {"boot_sequence.cpp", "C0:12h", setup_double(3), false, 0xBFC06D30},
        {"boot_sequence.cpp", "0xBFC074DC", kShellStart, false, 0xBFC06EA8},
        {"boot_sequence.cpp", "0xBFC02FB8", kCdromStart, false, 0xBFC06EBC},
        {"boot_sequence.cpp", "0xBFC02E70", kCdromSetup, true, 0xBFC0704C},  // the second kernel set-up's
    };
    d.add_file("cdrom:SYSTEM.CNF;1", kConfig);
    d.add_file(kExeName, exe);
    stop_at_entry();
    ASSERT_EQ(m.run(kResetVector, kFrames), End::Stopped);

    std::vector<std::string> found;
    for (const Named& n : named) {
        const std::vector<Dispatch> calls = m.calls_to(n.callee);
        ASSERT_FALSE(calls.empty()) << std::hex << "0x" << n.callee << " was called";
        const u32 ra = (n.last ? calls.back() : calls.front()).ra;
        char line[96];
        std::snprintf(line, sizeof line, "%s call %s 0x%08X", n.file, n.what, n.ret);
        if (ra != n.ret)
            found.push_back(line);
    }
    std::vector<std::string> known;
    std::istringstream gaps(
        [] {
            const auto bytes =
                test_support::read_file(test_support::data_dir() / "translated_bios" / "dispatch-rows-known-gaps.txt");
            return std::string(bytes.begin(), bytes.end());
        }());
    for (std::string line; std::getline(gaps, line);)
        if (line.find(" call ") != std::string::npos && line[0] != '#')
            known.push_back(line);
    std::sort(found.begin(), found.end());
    std::sort(known.begin(), known.end());
    EXPECT_EQ(found, known) << "the named calls that return elsewhere differ from the known gaps";
}

TEST_F(Boot, TheIntroSkipAnswersTheShellEntryOnce)
{
    d.add_file("cdrom:SYSTEM.CNF;1", kConfig);
    d.add_file(kExeName, exe);
    stop_at_entry();
    psx_bios_hle_configure(0, 1);
    m.intercept_bios_calls = true;
    psx_hle_set_recording(true);  // the answer read from the interception's records
    const u64 before = psx_hle_ring_seq();
    const End end = m.run(kResetVector, kFrames);
    psx_hle_set_recording(false);
    ASSERT_EQ(end, End::Stopped);
    EXPECT_TRUE(seen.seen) << "the boot reached the executable";
    EXPECT_TRUE(m.calls_to(kShellRun).size() == 1) << "the shell entry was dispatched";
    u32 answered = 0;
    for (u64 n = before; n < psx_hle_ring_seq(); ++n) {
        const PsxHleRecord* rec = psx_hle_ring_entry(n);
        if (rec != nullptr && rec->outcome == kHleOutcomeIntroAnswered)
            ++answered;
    }
    EXPECT_EQ(answered, 1u) << "answered by the interception, not by the shell";
    EXPECT_TRUE(shell_copied) << "the image is still copied";
    EXPECT_EQ(post_codes(), (std::vector<u32>{0x0F, 0x0E, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Boot, WithoutSystemCnfTheDefaultExecutableBoots)
{
    d.add_file(std::string(kBootDeviceValue) + kDefaultExeValue, exe);
    stop_at_entry();
    ASSERT_EQ(m.run(kResetVector, kFrames), End::Stopped);
    EXPECT_EQ(d.opened, (std::vector<std::string>{"cdrom:SYSTEM.CNF;1", "cdrom:PSX.EXE;1"}));
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.sp, kDefaultStackValue);
    EXPECT_EQ(m.word(kBootArguments), 0u);
}

TEST_F(Boot, AMissingExecutableIsBootFailure38A)
{
    d.add_file("cdrom:SYSTEM.CNF;1", kConfig);
    EXPECT_EQ(m.run(kResetVector, kFrames), End::Stopped);
    EXPECT_EQ(d.failures, (std::vector<u32>{kFailLoad}));
    EXPECT_TRUE(d.prints_of(kExeInfoFormat).empty()) << "nothing loaded is printed";
}

TEST_F(Boot, ATruncatedExecutableHeaderIsBootFailure38A)
{
    d.add_file("cdrom:SYSTEM.CNF;1", kConfig);
    d.add_file(kExeName, exe.substr(0, 1000));
    EXPECT_EQ(m.run(kResetVector, kFrames), End::Stopped);
    EXPECT_EQ(d.failures, (std::vector<u32>{kFailLoad}));
    EXPECT_EQ(d.closed.size(), 2u) << "the executable closed too";
}

TEST_F(Boot, ACutPathSimplyFailsToOpen)
{
    d.add_file("cdrom:SYSTEM.CNF;1", "BOOT = cdrom:\\" + std::string(300, 'L') + ".EXE;1\n");
    ASSERT_EQ(m.run(kResetVector, kFrames), End::Stopped);
    EXPECT_EQ(d.failures, (std::vector<u32>{kFailLoad}));
    ASSERT_EQ(d.opened.size(), 2u);
    EXPECT_EQ(d.opened[1].size(), 127u);
}

TEST_F(Boot, AnExecutableThatReturnsIsBootFailure38C)
{
    d.add_file("cdrom:SYSTEM.CNF;1", kConfig);
    d.add_file(kExeName, exe);
    m.stand_in(entry, returning());
    ASSERT_EQ(m.run(kResetVector, kFrames), End::Stopped);
    EXPECT_EQ(d.failures, (std::vector<u32>{kFailReturned}));
    EXPECT_EQ(d.prints_of(kExeReturnedFormat).size(), 1u);
}

TEST_F(Boot, TheExecutableRuns)
{
    d.add_file("cdrom:SYSTEM.CNF;1", kConfig);
    d.add_file(kExeName, exe);
    // What the CD-ROM's DMA tells the dispatcher on the console: the text read is code.
    dirty_ram_mark_executable_range(text & kRamMask, size);
    EXPECT_EQ(m.run(kResetVector, kFrames), End::OutOfTime) << "the program parks after main";
    EXPECT_TRUE(d.failures.empty());
    std::map<std::string, u32> symbols;
    const auto sym = test_support::read_file(test_support::guest_dir() / "bios_boot_target.sym");
    std::istringstream in(std::string(sym.begin(), sym.end()));
    std::string value, kind, name;
    while (in >> value >> kind >> name)
        symbols[name] = static_cast<u32>(std::stoul(value, nullptr, 16));
    ASSERT_TRUE(symbols.count("boot_target_result"));
    const u32 result = symbols["boot_target_result"];
    EXPECT_EQ(m.word(result), 0x600DB007u);
    EXPECT_EQ(m.word(result + 4), 0x5EED5EEDu) << "its data came with the text";
    EXPECT_EQ(m.word(result + 8), 0u);
    EXPECT_EQ(m.word(symbols["guest_exit_status"]), 7u);
}

} // namespace
