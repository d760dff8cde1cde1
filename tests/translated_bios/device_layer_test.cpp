// The device layer's tables, registry, path parser, directory search and format services,
// descriptor sweeps, device flag query, piece output and ROM font lookup, run through the
// dispatch loop on the synthetic image. Devices are doubles whose operations record their
// calls (device_layer_fixture.h); the string compare, block copy and cache flush the
// routines reach through A0 are the translated ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/device_layer_fixture.h"
#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/service_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;
using namespace virezazi::devlayer;

// MIPS register numbers, used as indices into the machine's registers.
constexpr u32 kV0 = 2;
constexpr u32 kA0 = 4;
constexpr u32 kT1 = 9;
constexpr u32 kS0 = 16;
constexpr u32 kSp = 29;
constexpr u32 kPaths = 0x80180000;
constexpr u32 kNames = 0x80181000;
constexpr u32 kEntry = 0x80182000;
constexpr u32 kResultDevice = 0x80183000;
constexpr u32 kResultUnit = 0x80183004;
constexpr u32 kTemplate = 0x80184000;
// Put in result words before a call, so that a word the routine failed to write cannot pass for a
// stored 0.
constexpr u32 kNoAnswer = 0xDEADBEEF;

// A mode of 0 marks a free descriptor; the allocator looks at nothing else in these tests.
u32 mode_of(const BiosMachine& m, u32 number)
{
    return m.word(descriptor_address(number) + kFdMode);
}

// The mask keeps the low 29 address bits, so a write counts whichever memory segment the routine
// used to reach the port. The codes come out in the order written.
std::vector<u32> boot_codes(const BiosMachine& m)
{
    std::vector<u32> out;
    for (const DeviceWrite& w : m.device_writes())
        if ((w.address & 0x1FFFFFFF) == (kBootStatusPort & 0x1FFFFFFF))
            out.push_back(w.value);
    return out;
}

// ---- Tables and descriptors ----

TEST(DeviceTable, DescriptorByNumberTakesTheNumberUnsigned)
{
    // Records are 0x2C bytes apart: number 15 gives 0x6238 + 15 * 0x2C = 0x64CC. 16 is the first
    // number past the table, and 0xFFFFFFFF would slip through a signed comparison as -1.
    const std::pair<u32, u32> cases[] = {{0, 0x6238}, {1, 0x6264}, {15, 0x64CC}, {16, 0}, {0xFFFFFFFF, 0}};
    BiosMachine m;
    for (const auto& [number, record] : cases) {
        SCOPED_TRACE(number);
        ASSERT_EQ(m.call(kDescriptorByNumber, {number}), End::Returned);
        EXPECT_EQ(m.r[kV0], record);
    }
}

TEST(DeviceTable, AllocationGivesTheFirstFreeRecordAndLeavesItUnmarked)
{
    BiosMachine m;
    m.put_word(descriptor_address(0) + kFdMode, kModeRead);
    m.put_word(descriptor_address(1) + kFdMode, kModeWrite);
    // The second pass must give the same record, 0x6238 + 2 * 0x2C = 0x6290, because allocation
    // reserves nothing. A caller has to set the mode before the next allocation.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(m.call(kAllocDescriptor), End::Returned);
        EXPECT_EQ(m.r[kV0], 0x6290u);
        EXPECT_EQ(mode_of(m, 2), 0u);
    }
}

TEST(DeviceTable, AllocationWithEveryRecordBusyPrintsAbortsAndThenAnswers0)
{
    BiosMachine m;
    route_device_layer_calls(m);
    PrintRecorder prints(m);
    for (u32 n = 0; n < kDescriptors; ++n)
        m.put_word(descriptor_address(n) + kFdMode, 0x2);
    // The abort double returns, which lets the routine reach the 0 it answers after the abort.
    ASSERT_EQ(m.call(kAllocDescriptor), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    ASSERT_EQ(prints.messages().size(), 1u);
    EXPECT_EQ(prints.messages()[0].format, kFatalFormat);
    EXPECT_EQ(prints.messages()[0].a1, kFatalArgument);
    const auto aborts = m.calls_to(kIoAbortDouble);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].a[0], 1u);
    EXPECT_EQ(m.r[kSp], kStack);
}

TEST(DeviceTable, StartUpPreparesTheTablesAndOpensTheConsoleStreamsForKinds0And1)
{
    struct Case {
        u32 kind;
        u32 installer;  // 0: no console
        std::vector<u32> codes;
    };
    // The codes are the values written to the boot status port. Without a console the 5, the two
    // 12s and the 6 drop out, while 1, 3, 4 and the closing 2 remain.
    const Case cases[] = {
        // The console's open writes 12 for each of its two streams.
        {0, kTtyInstallA, {1, 3, 4, 5, 12, 12, 6, 2}},
        {1, kTtyInstallB, {1, 3, 4, 5, 12, 12, 6, 2}},
        {2, 0, {1, 3, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        BiosMachine m;
        route_device_layer_calls(m);
        // Stale modes, numbers and a stale search descriptor show that start-up resets them itself
        // and does not depend on cleared memory.
        for (u32 n = 0; n < kDescriptors; ++n) {
            m.put_word(descriptor_address(n) + kFdMode, 7);
            m.put_word(descriptor_address(n) + kFdNumber, 0x55);
        }
        m.put_word(kSearchDescriptor, 0x6290);
        // The word is set and read back first, so the 0 expected after start-up proves a reset.
        ASSERT_EQ(m.call(kSetDeviceLayerWord, {7}), End::Returned);
        ASSERT_EQ(m.call(kGetDeviceLayerWord), End::Returned);
        EXPECT_EQ(m.r[kV0], 7u);

        ASSERT_EQ(m.call(kInitDeviceLayer, {c.kind}), End::Returned);
        EXPECT_EQ(m.word(kDescriptorTableWord), kDescriptorTable);
        // 16 descriptors of 0x2C bytes make 0x2C0. The device table's end, 0x6238, is also where
        // descriptor 0 begins, so the two tables touch.
        EXPECT_EQ(m.word(kDescriptorTableSizeWord), 0x2C0u);
        EXPECT_EQ(m.word(kDeviceTableWord), kDeviceTable);
        EXPECT_EQ(m.word(kDeviceTableEndWord), 0x6238u);
        EXPECT_EQ(m.word(kConsoleKind), c.kind);
        EXPECT_EQ(m.word(kSearchDescriptor), 0u);
        EXPECT_EQ(m.word(kDeviceLayerWord), 0u);
        for (u32 n = 0; n < kDescriptors; ++n) {
            EXPECT_EQ(m.word(descriptor_address(n) + kFdNumber), n);
            // Descriptor 0 is opened with mode 1 and descriptor 1 with mode 2, hence n + 1 below.
            const bool console = c.installer != 0 && n < 2;
            // The console's open marks its descriptors for the poll sweep.
            EXPECT_EQ(mode_of(m, n), console ? ((n + 1) | kModePolled) : 0u) << n;
        }
        if (c.installer != 0) {
            const u32 device = m.word(descriptor_address(1) + kFdDevice);
            EXPECT_EQ(m.word(device + kDevName), kConsoleName);
            EXPECT_EQ(m.calls_to(c.installer).size(), 1u);
        }
        EXPECT_EQ(boot_codes(m), c.codes);
        EXPECT_EQ(m.calls_to(kCdInstallerDouble).size(), 1u);
        const auto card = m.calls_to(kCardInstallerDouble);
        ASSERT_EQ(card.size(), 1u);
        EXPECT_EQ(card[0].ra, kSentinel) << "the card device's installer is a tail call";
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST(DeviceTable, IoAbortLongJumpsIntoTheSavedContext)
{
    BiosMachine m;
    // The saved context holds the return address first, the stack pointer second and s0 to s7 in
    // words 3 to 10. The sentinel as return address makes the jump end the call as a normal
    // return. The stack pointer is then the saved 0x801FE000, not kStack, and the argument 5 comes
    // back in v0.
    const u32 words[12] = {kSentinel, 0x801FE000, 0x801FE100, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x8000F000};
    for (u32 i = 0; i < 12; ++i)
        m.put_word(kIoAbortContext + 4 * i, words[i]);
    ASSERT_EQ(m.call(kIoAbortRoutine, {5}), End::Returned);
    EXPECT_EQ(m.r[kV0], 5u);
    EXPECT_EQ(m.r[kSp], 0x801FE000u);
    EXPECT_EQ(m.r[kS0], 0x10u);
    EXPECT_EQ(m.r[23], 0x17u);
}

// ---- Paths and the registry ----

struct PathCase {
    const char* path;
    const char* device_part;
    u32 unit;
    u32 file_part;  // offset into the path
};

TEST(DevicePaths, TheParserSplitsDevicePartUnitAndFilePart)
{
    const PathCase cases[] = {
        {"  ab10:xyz", "ab", 0x10, 7},  // leading spaces skipped, unit digits hexadecimal
        {"ab:", "ab", 0, 3},            // no unit, an empty file part
        {"a9b:", "a", 0x90, 4},         // the letter after the digit counts as 0
        {"ab", "ab", 0, 2},             // no colon: the whole path, the file part its end
        {"ab00:F", "ab", 0, 5},
        {"ab1:c:d", "ab", 1, 4},        // the first colon ends the device part
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        BiosMachine m;
        route_device_layer_calls(m);
        // With both "ab" and "a" installed, a part cut one character short or long finds the wrong
        // device or none, and the record check below shows it.
        DoubleDevice ab(m, 0, kNames, "ab", 0);
        DoubleDevice a(m, 1, kNames + 16, "a", 0);
        m.put_text(kPaths, c.path);
        m.put_word(kResultDevice, kNoAnswer);
        m.put_word(kResultUnit, kNoAnswer);
        m.r[kS0] = 0x5050;
        ASSERT_EQ(m.call(kParseDevicePath, {kPaths, kResultDevice, kResultUnit}), End::Returned);
        EXPECT_EQ(m.r[kV0], kPaths + c.file_part);
        EXPECT_EQ(m.word(kResultUnit), c.unit);
        EXPECT_EQ(m.word(kResultDevice), std::string(c.device_part) == "a" ? a.record() : ab.record());
        // The parser must look the device up once. The name is read from memory after the call, at
        // the address the lookup was given, and has to be the part without spaces, unit digits or
        // colon.
        const auto lookups = m.calls_to(kFindDevice);
        ASSERT_EQ(lookups.size(), 1u);
        EXPECT_EQ(m.text(lookups[0].a[0]), c.device_part);
        EXPECT_EQ(m.r[kS0], 0x5050u);
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST(DevicePaths, AnUnknownDeviceGivesMinus1AfterTheMessagesAndTheDeviceListAndStillStoresTheUnit)
{
    BiosMachine m;
    route_device_layer_calls(m);
    PrintRecorder prints(m);
    DoubleDevice ab(m, 0, kNames, "ab", 0);
    // Entry 1 stays free between the two devices, so the list must pass over a gap: two heading
    // messages and two devices make the four expected.
    DoubleDevice cd(m, 2, kNames + 16, "cd", 0);
    m.put_text(kPaths, "zz10:f");
    ASSERT_EQ(m.call(kParseDevicePath, {kPaths, kResultDevice, kResultUnit}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0xFFFFFFFFu);
    EXPECT_EQ(m.word(kResultDevice), 0u);
    // The unit is stored although the lookup failed, so a caller has to judge by the returned -1
    // or the device word and not by the unit.
    EXPECT_EQ(m.word(kResultUnit), 0x10u);
    const auto& p = prints.messages();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].format, kNoDeviceFormat);
    EXPECT_EQ(m.text(p[0].a1), "zz");
    EXPECT_EQ(p[1].format, kKnownDevicesText);
    EXPECT_EQ(p[2].format, kListFormat);
    EXPECT_EQ(p[2].a1, kNames);
    EXPECT_EQ(p[2].a2, kNames) << "the double devices describe themselves by their name";
    EXPECT_EQ(p[3].format, kListFormat);
    EXPECT_EQ(p[3].a1, kNames + 16);
}

TEST(DevicePaths, ADevicePartLongerThanItsBufferIsCutThereAndNothingAroundTheFrameChanges)
{
    BiosMachine m;
    route_device_layer_calls(m);
    // 31 characters is what the parser keeps of a longer part, so a device of exactly that name is
    // found by the cut text.
    const std::string name(31, 'q');
    DoubleDevice q(m, 0, kNames, name, 0);
    // The digit is at offset 60 and the colon at 61, so the file part starts at 62: the scan for
    // the colon goes on past the cut, though the characters are no longer stored.
    m.put_text(kPaths, std::string(60, 'q') + "7:file");
    // These words lie at and above the caller's stack pointer, where a copy running over the end
    // of the parser's frame would land.
    for (u32 i = 0; i < 8; ++i)
        m.put_word(kStack + 4 * i, 0xA5A50000 + i);
    m.r[kS0] = 0x1111;
    m.r[17] = 0x2222;
    m.r[18] = 0x3333;
    ASSERT_EQ(m.call(kParseDevicePath, {kPaths, kResultDevice, kResultUnit}), End::Returned);
    EXPECT_EQ(m.r[kV0], kPaths + 62);
    EXPECT_EQ(m.word(kResultDevice), q.record());
    EXPECT_EQ(m.word(kResultUnit), 0u) << "the digit lay past the part that was kept";
    EXPECT_EQ(m.r[kS0], 0x1111u);
    EXPECT_EQ(m.r[17], 0x2222u);
    EXPECT_EQ(m.r[18], 0x3333u);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(m.word(kStack + 4 * i), 0xA5A50000 + i);
}

TEST(DeviceRegistry, AddFillsTheFirstFreeEntryRunsItsInitAndRefusesWhenTheTableIsFull)
{
    BiosMachine m;
    route_device_layer_calls(m);
    PrintRecorder prints(m);
    constexpr u32 kInit = 0x80185000;
    constexpr u32 kShutdown = 0x80185010;
    // The answer 0x77 differs from the 1 that adding and removing give, so passing an operation's
    // own answer through would be noticed.
    m.stand_in(kInit, returning_v0(0x77));
    m.stand_in(kShutdown, returning_v0(0x77));
    // Every word gets a different value, so a word copied to the wrong place shows. Word 1, the
    // flags, becomes 0x1001.
    for (u32 i = 0; i < kDeviceBytes / 4; ++i)
        m.put_word(kTemplate + 4 * i, 0x1000 + i);
    m.put_word(kTemplate + kOpInit, kInit);
    m.put_word(kTemplate + kOpShutdown, kShutdown);
    // Runs one time more than the table has entries. The last add must answer 0 and, by the counts
    // after the loop, neither call init nor flush the cache.
    for (u32 i = 0; i <= kDevices; ++i) {
        m.put_text(kNames + 16 * i, std::string("dev") + static_cast<char>('a' + i));
        m.put_word(kTemplate + kDevName, kNames + 16 * i);
        ASSERT_EQ(m.call(kAddDeviceRoutine, {kTemplate}), End::Returned);
        EXPECT_EQ(m.r[kV0], i < kDevices ? 1u : 0u) << i;
    }
    EXPECT_EQ(m.calls_to(kInit).size(), kDevices);
    EXPECT_EQ(m.calls_to(kCacheFlush).size(), kDevices);
    for (u32 i = 0; i < kDevices; ++i) {
        EXPECT_EQ(m.word(kDeviceTable + kDeviceBytes * i + kDevName), kNames + 16 * i);
        // The name word is left out because the template's name changed on each pass; the 76 bytes
        // after it must be equal in every entry.
        EXPECT_EQ(m.bytes(kDeviceTable + kDeviceBytes * i + 4, 76), m.bytes(kTemplate + 4, 76));
    }

    // "devd" was the fourth device added, so it sits in entry 3. Removal frees an entry by
    // clearing its name word alone.
    m.put_text(kPaths, "devd");
    ASSERT_EQ(m.call(kRemoveDevice, {kPaths}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    const auto shutdowns = m.calls_to(kShutdown);
    ASSERT_EQ(shutdowns.size(), 1u);
    EXPECT_EQ(shutdowns[0].a[0], kPaths);
    EXPECT_EQ(m.word(kDeviceTable + kDeviceBytes * 3 + kDevName), 0u);
    EXPECT_EQ(m.word(kDeviceTable + kDeviceBytes * 3 + kDevFlags), 0x1001u) << "the rest of the entry stays";

    m.put_text(kPaths, "nothing");
    ASSERT_EQ(m.call(kRemoveDevice, {kPaths}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_TRUE(prints.messages().empty());

    // Text slot 20 lies beyond the names written by the loop, so no installed device's name is
    // overwritten.
    m.put_word(kTemplate + kDevName, kNames + 16 * 20);
    m.put_text(kNames + 16 * 20, "devb");  // a second device of an installed name
    ASSERT_EQ(m.call(kAddDeviceRoutine, {kTemplate}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(m.word(kDeviceTable + kDeviceBytes * 3 + kDevName), kNames + 16 * 20) << "the freed entry reused";
    // "devb" now names entries 1 and 3. The lookup goes up from the first entry, so the later
    // device is hidden as long as entry 1 holds the name.
    m.put_text(kPaths, "devb:");
    ASSERT_EQ(m.call(kParseDevicePath, {kPaths, kResultDevice, kResultUnit}), End::Returned);
    EXPECT_EQ(m.word(kResultDevice), kDeviceTable + kDeviceBytes * 1) << "the lower entry of the name wins";
}

// ---- Directory search and format ----

TEST(DirectorySearch, FirstFileTakesDescriptor2WithConsoleStreamsOpenAndKeepsIt)
{
    BiosMachine m;
    route_device_layer_calls(m);
    DoubleDevice con(m, 0, kNames, "con", 0);
    DoubleDevice rd(m, 1, kNames + 16, "rd", 0);
    // Both console streams are busy, so the first free descriptor is number 2, at 0x6290.
    open_by_hand(m, 0, kModeRead, con);
    open_by_hand(m, 1, kModeWrite, con);
    rd.answer(kOpFirstFile, kEntry);
    m.put_text(kPaths, "rd1:A*");
    // The first pass allocates the search descriptor and the second finds it in kSearchDescriptor,
    // so the allocator is called once for two searches.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(m.call(kFirstFile, {kPaths, kEntry}), End::Returned);
        EXPECT_EQ(m.r[kV0], kEntry);
        EXPECT_EQ(m.word(kSearchDescriptor), 0x6290u);
        const auto firsts = rd.calls(kOpFirstFile);
        ASSERT_EQ(firsts.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(firsts.back().a[0], 0x6290u);
        // "rd1:" is four characters, so the device receives the pattern "A*" without its device
        // part; the unit 1 goes into the descriptor.
        EXPECT_EQ(firsts.back().a[1], kPaths + 4);
        EXPECT_EQ(firsts.back().a[2], kEntry);
        EXPECT_EQ(m.word(0x6290 + kFdUnit), 1u);
        EXPECT_EQ(m.word(0x6290 + kFdDevice), rd.record());
        // The search never marks its descriptor open. kSearchDescriptor is what keeps it from one
        // search to the next.
        EXPECT_EQ(mode_of(m, 2), 0u);
    }
    EXPECT_EQ(m.calls_to(kAllocDescriptor).size(), 1u) << "later searches keep the descriptor";
}

TEST(DirectorySearch, AFailedFirstFileLeavesNextFileOnTheLastSearchThatWorked)
{
    BiosMachine m;
    route_device_layer_calls(m);
    PrintRecorder prints(m);
    DoubleDevice rd(m, 0, kNames, "rd", 0);
    rd.answer(kOpFirstFile, kEntry);
    rd.answer(kOpNextFile, 0);
    m.put_text(kPaths, "rd:*");
    m.put_text(kPaths + 16, "zz:*");
    ASSERT_EQ(m.call(kFirstFile, {kPaths, kEntry}), End::Returned);
    // The second search fails in the path parser, before the descriptor's device is replaced, so
    // "rd" is still there for the next-file call.
    ASSERT_EQ(m.call(kFirstFile, {kPaths + 16, kEntry}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kLastFileError), kErrNoDevice);
    // Changed only now, so kEntry + 1 can come from no call but the one below.
    rd.answer(kOpNextFile, kEntry + 1);
    ASSERT_EQ(m.call(kNextFile, {kEntry}), End::Returned);
    EXPECT_EQ(m.r[kV0], kEntry + 1);
    const auto nexts = rd.calls(kOpNextFile);
    ASSERT_EQ(nexts.size(), 1u);
    EXPECT_EQ(nexts[0].a[0], 0x6238u);
    EXPECT_EQ(nexts[0].a[1], kEntry);
}

TEST(DirectorySearch, NextFileWithNoSearchToContinueAnswers0WithError9)
{
    // None begun, and one whose descriptor never got a device (its first search named an
    // unknown device).
    for (bool failed_first : {false, true}) {
        SCOPED_TRACE(failed_first);
        BiosMachine m;
        route_device_layer_calls(m);
        PrintRecorder prints(m);
        if (failed_first) {
            m.put_text(kPaths, "zz:*");
            ASSERT_EQ(m.call(kFirstFile, {kPaths, kEntry}), End::Returned);
            // The failed search has already stored its descriptor. Next-file must therefore check
            // the descriptor's device as well as kSearchDescriptor, or it would call through an
            // empty device word.
            ASSERT_EQ(m.word(kSearchDescriptor), 0x6238u);
        }
        // Clears the error the failed search left, so the value checked below is next-file's own.
        m.put_word(kLastFileError, 0);
        const size_t dispatches = m.dispatches().size();
        ASSERT_EQ(m.call(kNextFile, {kEntry}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(m.word(kLastFileError), kErrBadDescriptor);
        EXPECT_EQ(m.dispatches().size(), dispatches + 2) << "the routine and the return, nothing called";
    }
}

TEST(DirectorySearch, SearchAndFormatWithNoFreeDescriptorFailWith24)
{
    // Both services take the path first, so one call serves for the two; the second argument
    // matters to the search alone.
    for (u32 service : {kFirstFile, kFormatDevice}) {
        BiosMachine m;
        route_device_layer_calls(m);
        PrintRecorder prints(m);
        DoubleDevice rd(m, 0, kNames, "rd", 0);
        for (u32 n = 0; n < kDescriptors; ++n)
            m.put_word(descriptor_address(n) + kFdMode, 1);
        m.put_text(kPaths, "rd:*");
        ASSERT_EQ(m.call(service, {kPaths, kEntry}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(m.word(kLastFileError), kErrNoDescriptor);
        // No descriptor is recorded on failure, and the device is never reached.
        EXPECT_EQ(m.word(kSearchDescriptor), 0u);
        EXPECT_TRUE(rd.calls().empty());
    }
}

TEST(FormatDevice, LeavesEveryDescriptorAsItWasWhetherTheFormatSucceedsOrNot)
{
    struct Case {
        const char* what;
        const char* path;
        u32 answer, error;
        u32 result, last_error;
    };
    // The device answers 0 for success, which the service turns into 1. On a refusal the service
    // answers 0 and copies the descriptor's error to kLastFileError. The 0x99 put there beforehand
    // must survive a successful format.
    const Case cases[] = {
        {"formatted", "rd2:", 0, 0, 1, 0x99},
        {"refused", "rd2:", 1, kErrBusy, 0, kErrBusy},
        {"unknown device", "zz:", 0, 0, 0, kErrNoDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        route_device_layer_calls(m);
        PrintRecorder prints(m);
        DoubleDevice rd(m, 0, kNames, "rd", 0);
        open_by_hand(m, 0, kModeRead, rd);
        open_by_hand(m, 3, kModeWrite, rd);
        // Reports the error as a device does, through the descriptor passed in a0, and then
        // answers.
        rd.on(kOpFormat, [&c](CPUState* ctx) {
            BiosMachine::current()->put_word(ctx->gpr[kA0] + kFdError, c.error);
            ctx->gpr[kV0] = c.answer;
        });
        m.put_word(kLastFileError, 0x99);
        m.put_text(kPaths, c.path);
        // Taken before the call, so the descriptor borrowed for the format must be free again
        // afterwards and the open ones unchanged.
        std::vector<u32> modes;
        for (u32 n = 0; n < kDescriptors; ++n)
            modes.push_back(mode_of(m, n));
        ASSERT_EQ(m.call(kFormatDevice, {kPaths}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(m.word(kLastFileError), c.last_error);
        for (u32 n = 0; n < kDescriptors; ++n)
            EXPECT_EQ(mode_of(m, n), modes[n]) << n;
        const auto formats = rd.calls(kOpFormat);
        if (c.last_error != kErrNoDevice) {
            ASSERT_EQ(formats.size(), 1u);
            // Descriptors 0 and 3 are open, so the format borrows number 1, the first free one.
            EXPECT_EQ(formats[0].a[0], descriptor_address(1));
            EXPECT_EQ(m.word(descriptor_address(1) + kFdUnit), 2u);
        } else {
            EXPECT_TRUE(formats.empty());
        }
    }
}

// ---- Sweeps, the flag query, the piece output ----

TEST(DescriptorSweep, ThePollCommandGoesToTheFlaggedDescriptorsInOrder)
{
    for (bool flagged : {false, true}) {
        SCOPED_TRACE(flagged);
        BiosMachine m;
        route_device_layer_calls(m);
        DoubleDevice rd(m, 0, kNames, "rd", 0);
        open_by_hand(m, 3, flagged ? (kModePolled | 1) : 1, rd);
        // Descriptor 5 is open but never flagged, so the sweep has to pass it over in both rounds.
        open_by_hand(m, 5, 2, rd);
        open_by_hand(m, 9, flagged ? (kModePolled | 2) : 2, rd);
        ASSERT_EQ(m.call(kPollFlaggedDescriptors), End::Returned);
        const auto controls = m.calls_to(kFileControl);
        if (!flagged) {
            EXPECT_TRUE(controls.empty());
            continue;
        }
        ASSERT_EQ(controls.size(), 2u);
        EXPECT_EQ(controls[0].a[0], 3u);
        EXPECT_EQ(controls[1].a[0], 9u);
        for (const Dispatch& d : controls) {
            EXPECT_EQ(d.a[1], kControlPoll);
            EXPECT_EQ(d.a[2], 0u);
        }
        // The command goes through the file-control call and on to the device, once for each
        // flagged descriptor.
        EXPECT_EQ(rd.calls(kOpControl).size(), 2u);
    }
}

TEST(DescriptorSweep, CloseAllClosesEachOpenDescriptorSetsTheConsoleUpAgainAndExits)
{
    BiosMachine m;
    route_device_layer_calls(m);
    DoubleDevice rd(m, 0, kNames, "rd", 0);
    open_by_hand(m, 2, 1, rd);
    open_by_hand(m, 5, 2, rd);
    // Kind 2 has no console, so setting it up again opens no stream and both descriptors stay
    // closed.
    m.put_word(kConsoleKind, 2);
    ASSERT_EQ(m.call(kCloseAllAndExit, {7}), End::Returned);
    const auto closes = rd.calls(kOpClose);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].a[0], descriptor_address(2));
    EXPECT_EQ(closes[1].a[0], descriptor_address(5));
    EXPECT_EQ(mode_of(m, 2), 0u);
    EXPECT_EQ(mode_of(m, 5), 0u);
    EXPECT_EQ(m.word(kLastFileError), kErrBadDescriptor) << "descriptor 15 was free";
    // The sweep tries all 16 descriptors, free or not: 16 closes, one console set-up and one exit
    // make 18. Closing a free one only sets the error.
    EXPECT_EQ(m.sequence_of({kFileClose, kConsoleSetup, kExitDouble}).size(), 18u);
    EXPECT_EQ(m.sequence_of({kConsoleSetup, kExitDouble}), (std::vector<u32>{kConsoleSetup, kExitDouble}));
    const auto exits = m.calls_to(kExitDouble);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].a[0], 7u);
    // The exit call carries the original return address, so it is a jump and the routine does not
    // come back from it.
    EXPECT_EQ(exits[0].ra, kSentinel);
}

TEST(DescriptorSweep, TheDeviceFlagQueryAnswersBit1OfTheDevicesFlags)
{
    // 0x2 has bit 1 set and 0x5 (binary 101) does not. All bits set must still give 1 and not the
    // masked value 2. Number 16 has no record and answers 0.
    const std::pair<u32, u32> cases[] = {{0x2, 1}, {0x5, 0}, {0xFFFFFFFF, 1}};
    for (const auto& [flags, answer] : cases) {
        BiosMachine m;
        DoubleDevice rd(m, 0, kNames, "rd", flags);
        open_by_hand(m, 4, 1, rd);
        ASSERT_EQ(m.call(kDescriptorDeviceFlag, {4}), End::Returned);
        EXPECT_EQ(m.r[kV0], answer) << flags;
        ASSERT_EQ(m.call(kDescriptorDeviceFlag, {16}), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
    }
}

TEST(ConsoleOutput, ThePieceWriterSendsEachByteSignExtendedToB0Putchar)
{
    BiosMachine m;
    std::vector<std::pair<u32, u32>> sent;
    Double d;
    d.action = [&sent](CPUState* ctx) { sent.push_back({ctx->gpr[kA0], ctx->gpr[kT1]}); };
    // The double sits on the B0 vector itself, so it sees the call number in t1 and the character
    // in a0 before any table lookup.
    m.stand_in(kB0Vector, d);
    // The literal is split because c is a hexadecimal digit and would otherwise join the escape.
    // Byte 0xE9 has its top bit set and arrives as 0xFFFFFFE9.
    m.put_bytes(kPaths, std::string("a\xE9" "c"));
    ASSERT_EQ(m.call(kConsoleWriteBuffer, {kPaths, 3, 0}), End::Returned);
    EXPECT_EQ(sent, (std::vector<std::pair<u32, u32>>{{0x61, 0x3D}, {0xFFFFFFE9, 0x3D}, {0x63, 0x3D}}));
    sent.clear();
    ASSERT_EQ(m.call(kConsoleWriteBuffer, {kPaths, 0, 0}), End::Returned);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(m.r[kSp], kStack);
}

// ---- ROM font ----

TEST(RomFont, GlyphAddressesFollowTheRunTable)
{
    struct Case {
        u32 code;
        u32 block;  // 0: outside both blocks
        u32 index;
    };
    // An index is the run's first index plus the distance from its first code. From 0x8180 at 63,
    // code 0x81B7 gives 63 + 55 = 118; the next code starts a new run at 108. The cases take the
    // codes on both sides of each block's limits, and 0x9872 is the last one accepted.
    const Case cases[] = {
        {0x8140, kFontBlock1, 0},    {0x8141, kFontBlock1, 1},    {0x817E, kFontBlock1, 62},
        {0x817F, kFontBlock1, 63},   // between two runs: the earlier run goes on
        {0x8180, kFontBlock1, 63},   {0x81B7, kFontBlock1, 118},  {0x81B8, kFontBlock1, 108},
        {0x824F, kFontBlock1, 116},  {0x8340, kFontBlock1, 180},  {0x84BE, kFontBlock1, 406},
        {0x889F, kFontBlock2, 400},  {0x88FC, kFontBlock2, 493},  {0x8940, kFontBlock2, 494},
        {0x9040, kFontBlock2, 1500}, {0x9871, kFontBlock2, 3597}, {0x9872, kFontBlock2, 4000},
        {0x00018140, kFontBlock1, 0},  // the upper half ignored
        {0x813F, 0, 0}, {0x84BF, 0, 0}, {0x889E, 0, 0}, {0x9873, 0, 0}, {0x0000, 0, 0}, {0xFFFF, 0, 0},
    };
    BiosMachine m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m.r[kS0] = 0x4242;
        ASSERT_EQ(m.call(kFontGlyphAddress, {c.code}), End::Returned);
        // The index counts from the block's own address in both blocks, so the second block's
        // first code, 0x889F, lies 400 glyphs in. A code outside the blocks gives -1.
        EXPECT_EQ(m.r[kV0], c.block != 0 ? c.block + kGlyphBytes * c.index : 0xFFFFFFFFu);
        EXPECT_EQ(m.r[kS0], 0x4242u);
        EXPECT_EQ(m.r[kSp], kStack);
    }
}

TEST(RomFont, TheIndexIs0OutsideTheIndexedCodes)
{
    // The index routine checks just the outer limits: 0x84BF, which the address routine refuses,
    // still gets 406 + 1 = 407. An index of 0 is also what 0x8140 gives, so it does not by itself
    // mean an unknown code.
    const std::pair<u32, u32> cases[] = {{0x813F, 0}, {0x9873, 0}, {0x8141, 1}, {0x84BF, 407}, {0x9872, 4000}};
    BiosMachine m;
    for (const auto& [code, index] : cases) {
        ASSERT_EQ(m.call(kSjisGlyphIndex, {code}), End::Returned);
        EXPECT_EQ(m.r[kV0], index) << code;
    }
}

} // namespace
