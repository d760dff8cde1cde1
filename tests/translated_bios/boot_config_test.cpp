// The boot configuration file as the boot reads it: SYSTEM.CNF served by the file doubles,
// the boot run from its entry up to the CD-ROM layer set-up that follows the configuration,
// and the thread count, event count, stack top, boot path and argument text it leaves in
// kernel RAM. The path and the argument text stay inside their buffers whatever the line.
#include <gtest/gtest.h>

#include <string>

#include "runtime/machine/cpu_state.h"
#include "tests/translated_bios/boot_doubles.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

// The file double looks names up by exact match, so this must be, character for character, the
// name the boot opens.
constexpr const char* kConfigPath = "cdrom:SYSTEM.CNF;1";
// A marker is needed because the empty string is a case of its own: a file that exists and holds
// nothing.
constexpr const char* kNoFile = "\x01";  // the case has no configuration file

// The cases fill this by position, threads before events, which is the reverse of the setter's
// argument order.
struct Outcome {
    u32 threads, events, stack;
    std::string path, arguments;
};

// Everything is copied out of the run, since the machine and its doubles are gone once boot_with
// returns.
struct ConfigRun {
    Outcome outcome;
    std::vector<u32> byte_stores_past;  // byte stores past the path's and the argument's buffers
    std::vector<u32> failures;
    std::vector<Print> key_prints;
    size_t opens = 0;
    bool stopped = false;
};

// Each call boots a new machine from the boot entry, so no configuration survives from one case to
// the next. The text is served as the configuration file, and the run ends at the first routine
// after the configuration has been applied.
ConfigRun boot_with(const std::string& config)
{
    BiosMachine m(boot_image());
    BootDoubles d(m);
    if (config != kNoFile)
        d.add_file(kConfigPath, config);
    // This replaces the returning double that BootDoubles put at the same address, so it has to
    // come after that constructor.
    m.stand_in(kCdromSetup, stopping());
    ConfigRun run;
    m.on_store = [&](u32 address, u32, u32 width) {
 const u32 p = address & 0x1FFFFFFF;
        // One unsigned comparison checks both ends: a pc 4 bytes below kBootSequence gives
        // 0xFFFFFFFC, which is not below 0x800. Stores by code outside that range do not count.
        const bool by_boot = g_debug_last_store_pc - kBootSequence < 0x800;
        const bool past_path = p >= kGuardBuffer && p < kBootConfig;
        // kBootArgumentsLast is still inside the buffer, hence the strict comparison; the watched
        // bytes run from the one after it to 0x20F.
        const bool past_arguments = p > kBootArgumentsLast && p < 0x210;
        // The texts are stored byte by byte, so wider stores into these ranges are other data and
        // are let through.
        if (width == 1 && by_boot && (past_path || past_arguments))
            run.byte_stores_past.push_back(p);
    };
    // A run that returns or uses up its 20 frames leaves stopped false, and the outcome then means
    // nothing.
    run.stopped = m.call(kBootEntry, {}, 20) == End::Stopped;
    run.outcome = {m.word(kBootConfigThreads), m.word(kBootConfigEvents), m.word(kBootConfigStack), m.text(kBootPath),
                   m.text(kBootArguments)};
    run.failures = d.failures;
    run.key_prints = d.prints_of(kKeyValueFormat);
    run.opens = d.opened.size();
    return run;
}

TEST(BootConfig, SystemCnfLines)
{
    // 200 characters are more than the 127 that fit before the terminator. With the 7 characters
    // of "cdrom:\" in front, 120 of the letters remain.
    const std::string long_path(200, 'A');
    const std::string long_arguments(200, 'b');
    // The defaults hold only when the file is absent or empty. Once there is any text, a key that
    // is not found gives 0, not its default.
    const Outcome defaults = {kDefaultThreadsValue, kDefaultEventsValue, kDefaultStackValue,
                              std::string(kBootDeviceValue) + kDefaultExeValue, ""};
    struct Case {
        const char* what;
        std::string text;
        Outcome want;
    };
    // Numbers are hexadecimal, so "EVENT = 10" gives 0x10, and one stray character makes the whole
    // value 0, as in "1G". Keys count only at the very start of a line, which is why the indented
    // EVENT gives 0. In the last case EVENT starts at byte 8 + 3000 + 1 = 3009, beyond the 2,048
    // bytes that are read.
    const Case cases[] = {
        {"the usual file", "BOOT = cdrom:\\TEST.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n",
         {4, 0x10, 0x801FFF00, "cdrom:\\TEST.EXE;1", ""}},
        {"the boot line last, no line end", "TCB = 4\nEVENT = 10\nSTACK = 801FFF00\nBOOT = cdrom:\\TEST.EXE;1",
         {4, 0x10, 0x801FFF00, "cdrom:\\TEST.EXE;1", ""}},
        {"odd spacing: tabs, none, a key indented",
         "BOOT=cdrom:\\TEST.EXE;1\t\nTCB\t=\t8\n  EVENT = 20\nSTACK=\t801fff00\n",
         {8, 0, 0x801FFF00, "cdrom:\\TEST.EXE;1", ""}},
        {"arguments after the path", "BOOT = cdrom:\\TEST.EXE;1 arg1  arg2\nTCB = 2\n",
         {2, 0, 0, "cdrom:\\TEST.EXE;1", "arg1  arg2"}},
        {"only the boot line: missing keys leave 0", "BOOT = cdrom:\\TEST.EXE;1\n",
         {0, 0, 0, "cdrom:\\TEST.EXE;1", ""}},
        {"no boot line: the path stays empty", "TCB = 4\nEVENT = 10\n", {4, 0x10, 0, "", ""}},
        {"the boot key as a prefix", "BOOTX = cdrom:\\A.EXE\n", {0, 0, 0, "", ""}},
        {"anything but the equals sign after the key", "BOOT : cdrom:\\A.EXE\n", {0, 0, 0, "", ""}},
        {"the value on the next line", "TCB =\n  6\n", {6, 0, 0, "", ""}},
        {"a hexadecimal prefix is a stray character", "TCB = 0x4\nEVENT = 1F\n", {0, 0x1F, 0, "", ""}},
        {"upper and lower case digits", "EVENT = aB\nSTACK = Ab\n", {0, 0xAB, 0xAB, "", ""}},
        {"the characters just past the digits and letters are stray", "TCB = 1:\nEVENT = 1G\nSTACK = 1g\n",
         {0, 0, 0, "", ""}},
        {"the characters just before them are stray", "TCB = 1/\nEVENT = 1@\nSTACK = 1`\n", {0, 0, 0, "", ""}},
        {"a key in mid-line is not one", "x TCB = 4\nTCB = 5\n", {5, 0, 0, "", ""}},
        {"carriage returns alone end lines", "BOOT = cdrom:\\T.EXE;1\rTCB = 3\r", {3, 0, 0, "cdrom:\\T.EXE;1", ""}},
        {"a long path is cut to its buffer", "BOOT = cdrom:\\" + long_path + "\nTCB = 1\n",
         {1, 0, 0, ("cdrom:\\" + long_path).substr(0, 127), ""}},
        {"long arguments are cut to 127", "BOOT = cdrom:\\T.EXE " + long_arguments + "\n",
         {0, 0, 0, "cdrom:\\T.EXE", long_arguments.substr(0, 127)}},
        {"a path that fills its buffer, then arguments", "BOOT = " + long_path + " x\n",
         {0, 0, 0, long_path.substr(0, 127), "x"}},
        {"no file: the defaults and path B", kNoFile, defaults},
        {"an empty file: the defaults and path B", "", defaults},
        {"a file of more than 2,048 bytes is cut", "TCB = 9\n" + std::string(3000, '#') + "\nEVENT = 4\n",
         {9, 0, 0, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigRun run = boot_with(c.text);
        ASSERT_TRUE(run.stopped) << "the boot reached the CD-ROM layer set-up";
        // The failure double stops the run too, so a stopped run alone does not prove that the
        // set-up was reached; the empty list does.
        EXPECT_TRUE(run.failures.empty());
        EXPECT_EQ(run.outcome.threads, c.want.threads);
        EXPECT_EQ(run.outcome.events, c.want.events);
        EXPECT_EQ(run.outcome.stack, c.want.stack);
        EXPECT_EQ(run.outcome.path, c.want.path);
        EXPECT_EQ(run.outcome.arguments, c.want.arguments);
        EXPECT_TRUE(run.byte_stores_past.empty()) << "nothing written past the path or the argument text";
    }
}

TEST(BootConfig, EachKeyFoundIsPrintedWithItsValue)
{
    const ConfigRun run = boot_with("TCB = 4\nEVENT = 10\nSTACK = 801FFF00\n");
    // An assertion, not an expectation, because the loop below indexes three entries.
    ASSERT_EQ(run.key_prints.size(), 3u);
    const u32 keys[] = {kThreadsKey, kEventsKey, kStackKey};
    const u32 values[] = {4, 0x10, 0x801FFF00};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(run.key_prints[i].a1, keys[i]);
        EXPECT_EQ(run.key_prints[i].a2, values[i]);
    }
    // The stray "x" leaves the thread count unstored, and the print goes with the store.
    EXPECT_TRUE(boot_with("TCB = x\n").key_prints.empty()) << "a value not stored is not printed";
}

} // namespace
