// The BIOS main program and its neighbours: main down to the boot sequence (the real
// volume clear, hooks, boot entry and its string routines on the way), the routine after
// main, the expansion-port hooks with and without a matching hook, the boot configuration
// record, the exit path, and the boot's volume clear and failure report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kT1 = 9, kS0 = 16, kSp = 29;
constexpr u32 kHookCode = 0x80050000;  // where a hook's entry word sends the guest

// The mask drops the segment bits, so 0xBF802041 and 0x1F802041 count as one address; lo and hi
// are physical, with hi itself left out. The writes keep the order the guest made them in.
std::vector<DeviceWrite> writes_to(const BiosMachine& m, u32 lo, u32 hi)
{
    std::vector<DeviceWrite> out;
    for (const DeviceWrite& w : m.device_writes())
        if ((w.address & 0x1FFFFFFF) >= lo && (w.address & 0x1FFFFFFF) < hi)
            out.push_back(w);
    return out;
}

// Main runs for real with its callees, and only the boot sequence is stood in for. The stopping
// double freezes the machine at that routine's first instruction, so the stack frames, registers
// and argument buffers can be read exactly as the boot sequence would receive them.
TEST(BiosMain, RunsDownToTheBootSequenceWithItsTwoPaths)
{
    BiosMachine m;
    // The three words start with values other than the ones expected later (0, 0xFF and 0), so the
    // checks can pass only if main has stored over them.
    m.put_word(kLowWord64, 0x11);
    m.put_word(kLowWord68, 0x22);
    m.put_word(kDeviceSetupArgument, 0x33);
    m.stand_in(kBootSequence, stopping());
    // A recognisable s0: main has to save it before using the register, and the marker is looked
    // for in its frame below.
    m.r[kS0] = 0x5050;
    ASSERT_EQ(m.call(kBiosMain, {0, 0, 0}), End::Stopped);

    const DeviceWrite post_start{kPostPort, kPostMainStart, 1};
    const DeviceWrite post_hooked{kPostPort, kPostMainHooked, 1};
    // The whole log is compared, with widths and order, so one extra device write, or a half-word
    // store done as two bytes, fails the test.
    EXPECT_EQ(m.device_writes(), (std::vector<DeviceWrite>{post_start,
                                                            {kSpuReverbVolumeRight, 0, 2},
                                                            {kSpuReverbVolumeLeft, 0, 2},
                                                            {kSpuMainVolumeRight, 0, 2},
                                                            {kSpuMainVolumeLeft, 0, 2},
                                                            post_hooked}))
        << "POST 0x0F, the SPU silenced, POST 0x0E, nothing more before the boot sequence";
    EXPECT_EQ(m.word(kLowWord64), 0u);
    EXPECT_EQ(m.word(kLowWord68), 0xFFu);
    EXPECT_EQ(m.word(kDeviceSetupArgument), 0u);
    // The log holds resume points as well as entries; narrowing it to these five addresses leaves
    // the order of the calls and shows that each was reached once.
    EXPECT_EQ(m.sequence_of({kSpuVolumesOff, kPreBootHook, kReturnAtOnce, kBootEntry, kBootSequence}),
              (std::vector<u32>{kSpuVolumesOff, kPreBootHook, kReturnAtOnce, kBootEntry, kBootSequence}));
    // The return address inside main. A hook that runs is entered with this same value, which the
    // test of the returning hook relies on.
    EXPECT_EQ(m.calls_to(kPreBootHook).at(0).ra, 0xBFC00180u);
    EXPECT_EQ(m.calls_to(kBootEntry).at(0).ra, kAfterMain);
    // Main's frame is 24 bytes, so with sp = 0x801FF000 at the call it starts at 0x801FEFE8; ra
    // lies at 0x801FEFFC and s0 at 0x801FEFF8.
    EXPECT_EQ(m.word(kStack - 24 + 20), kSentinel) << "main's frame: ra at +20";
    EXPECT_EQ(m.word(kStack - 24 + 16), 0x5050u) << "and s0 at +16";

    const Dispatch boot = m.calls_to(kBootSequence).at(0);
    // The boot entry's frame lies directly below main's 24 bytes. Matching sp against it also
    // shows that every routine called on the way has given its stack back.
    const u32 frame = kStack - 24 - kBootEntryFrame;
    EXPECT_EQ(boot.sp, frame);
    EXPECT_EQ(boot.a[0], frame + kBootPathA);
    EXPECT_EQ(boot.a[1], frame + kBootPathB);
    // Both paths are built in the boot entry's own frame, each the device text joined to a file
    // name: A names the configuration file, B the default executable.
    EXPECT_EQ(m.text(boot.a[0]), std::string(kBootDeviceValue) + kConfigFileValue);
    EXPECT_EQ(m.text(boot.a[1]), std::string(kBootDeviceValue) + kDefaultExeValue);
    EXPECT_EQ(boot.ra, kBootConfigSet) << "the next routine's entry";
    EXPECT_EQ(m.word(frame + kBootEntryFrame - 4), kAfterMain) << "the boot entry's saved ra";
}

// The error word is reached through a pointer in RAM, so the test points it at an address of its
// own choosing. The word after it holds a marker, which shows that the clear is one word wide.
TEST(BiosMain, TheRoutineAfterMainClearsTheErrorWord)
{
    BiosMachine m;
    m.put_word(kErrnoPointer, 0x80100010);
    m.put_word(0x80100010, 0x1234);
    m.put_word(0x80100014, 0x5678);
    ASSERT_EQ(m.call(kAfterMain), End::Returned);
    EXPECT_EQ(m.word(0x80100010), 0u);
    EXPECT_EQ(m.word(0x80100014), 0x5678u);
}

// Memory at the start of expansion region 1, where the mods map their guest memory area: a
// row of the bus, zeroed, for as long as the rig lives.
struct ExpansionMemory {
    // The bus row points straight at this array, so whatever the guest or the test stores in the
    // region lands here, and the array has to outlive the row.
    u8 bytes[0x100] = {};
    ExpansionMemory()
    {
        // Rows are cleared first so that this one stands alone.
        memory_rows_clear();
        EXPECT_EQ(memory_row_add(MemoryRow{kPhysMask, 0x1F000000, sizeof bytes, bytes, false}), 0);
    }
    // The row must go before the array does, or the bus would keep a pointer to dead memory for
    // the next test.
    ~ExpansionMemory() { memory_rows_clear(); }
};

// Expansion region 1 holds what a test puts there (the memory the rig above maps there).
void put_expansion(u32 address, const std::string& bytes)
{
    // The stores go through the bus because put_bytes writes RAM only. The loop runs by size, not
    // up to a zero byte, so a terminator inside the string is stored too.
    for (size_t i = 0; i < bytes.size(); ++i)
        psx_write_byte(address + static_cast<u32>(i), static_cast<u8>(bytes[i]));
}

// Two conditions must hold before a hook runs: the image's word at the reset vector and the whole
// id text. Each case that expects no run breaks just one of them, and the hook routine must still
// return to its caller.
TEST(BiosMain, ExpansionHooksRunOnlyAMatchingHookOnAnImageThatAsksForIt)
{
    struct Case {
        const char* what;
        u32 hook;
        u32 id;
        u32 entry;
        bool image_asks;  // the word at 0xBFC00000 is 0xBFC00000
        std::string id_text;
        bool runs;
    };
    // The terminator is part of what the guest compares, so it is added by hand: std::string built
    // from a C string leaves it out. The case ending in "!" has every character right and fails on
    // that byte alone.
    const std::string match = std::string(kExpansionIdValue) + std::string(1, '\0');
    const Case cases[] = {
        {"pre-boot, the user's image", kPreBootHook, kPreBootHookId, kPreBootHookEntry, false, match, false},
        {"pre-boot, a matching hook", kPreBootHook, kPreBootHookId, kPreBootHookEntry, true, match, true},
        {"pre-boot, one byte differs", kPreBootHook, kPreBootHookId, kPreBootHookEntry, true,
         std::string(kExpansionIdValue).substr(0, 5) + "X", false},
        {"pre-boot, no terminator", kPreBootHook, kPreBootHookId, kPreBootHookEntry, true,
         std::string(kExpansionIdValue) + "!", false},
        {"post-boot, a matching hook", kPostBootHook, kPostBootHookId, kPostBootHookEntry, true, match, true},
        {"post-boot, the user's image", kPostBootHook, kPostBootHookId, kPostBootHookEntry, false, match, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image is a new local in each pass, so a word patched for one case does not carry
        // over to the next.
        SyntheticImage image = SyntheticImage::standard();
        if (c.image_asks)
            image.word(kResetVector, kResetVector);
        BiosMachine m(image);
        ExpansionMemory expansion;
        put_expansion(c.id, c.id_text);
        // The entry word holds the hook's address, not code; the guest loads it and jumps there,
        // where the double waits.
        psx_write_word(c.entry, kHookCode);
        m.stand_in(kHookCode, returning_v0(0x77));
        ASSERT_EQ(m.call(c.hook), End::Returned);
        ASSERT_EQ(m.calls_to(kHookCode).size(), c.runs ? 1u : 0u);
        if (c.runs) {
            EXPECT_EQ(m.calls_to(kHookCode)[0].ra, kSentinel) << "ra unchanged: the hook returns to the caller";
        }
    }
}

TEST(BiosMain, APreBootHookThatReturnsLetsMainGoOn)
{
    // The image's word is patched so that main's own hook call finds the expansion hook enabled.
    BiosMachine m(SyntheticImage::standard().word(kResetVector, kResetVector));
    ExpansionMemory expansion;
    put_expansion(kPreBootHookId, std::string(kExpansionIdValue) + std::string(1, '\0'));
    psx_write_word(kPreBootHookEntry, kHookCode);
    m.stand_in(kHookCode, returning());
    m.stand_in(kBootEntry, stopping());
    ASSERT_EQ(m.call(kBiosMain), End::Stopped);
    ASSERT_EQ(m.calls_to(kHookCode).size(), 1u);
    // The hook routine jumps to the hook without linking, so the hook returns straight into main
    // and not to the hook routine.
    EXPECT_EQ(m.calls_to(kHookCode)[0].ra, 0xBFC00180u);
    // The range is a single byte, the POST port, which leaves the volume writes out of the
    // comparison.
    EXPECT_EQ(writes_to(m, 0x1F802041, 0x1F802042),
              (std::vector<DeviceWrite>{{kPostPort, kPostMainStart, 1}, {kPostPort, kPostMainHooked, 1}}));
}

TEST(BootConfig, TheGetterGivesBackWhatTheSetterStored)
{
    // The zeros and 0xFFFFFFFF show that the routines pass 32-bit values through as given, with no
    // clamping. Each row gets a fresh machine, so nothing is left over from the row before.
    const u32 values[][3] = {{16, 4, 0x801FFF00}, {0, 0, 0}, {0xFFFFFFFF, 1, 0x80200000}};
    for (const auto& v : values) {
        BiosMachine m;
        ASSERT_EQ(m.call(kBootConfigSet, {v[0], v[1], v[2]}), End::Returned);
        // The events come first in the arguments, the threads second; the distinct values 16 and 4
        // would expose a swap.
        EXPECT_EQ(m.word(kBootConfigThreads), v[1]) << "thread count from a1";
        EXPECT_EQ(m.word(kBootConfigEvents), v[0]) << "event count from a0";
        EXPECT_EQ(m.word(kBootConfigStack), v[2]);
        // The getter takes three addresses to store to, in the setter's order: events, threads,
        // stack.
        ASSERT_EQ(m.call(kBootConfigGet, {0x80100000, 0x80100004, 0x80100008}), End::Returned);
        EXPECT_EQ(m.word(0x80100000), v[0]);
        EXPECT_EQ(m.word(0x80100004), v[1]);
        EXPECT_EQ(m.word(0x80100008), v[2]);
    }
}

// The exit path walks two parallel tables, functions and arguments, with the count in a byte. In
// the third case the count is 3 until the first handler sets it to 1; the index is then 1, no
// longer below the count, so the walk ends after argument 0xA1.
TEST(ExitPath, RunsTheExitHandlersThenTerminatesWithTheStatus)
{
    struct Case {
        const char* what;
        u8 count;
        bool handler_lowers_count;  // the first handler sets the count byte to 1
        std::vector<u32> arguments_seen;
    };
    const Case cases[] = {
        {"no handler", 0, false, {}},
        {"two handlers in order", 2, false, {0xA1, 0xA2}},
        {"the count is read again after each call", 3, true, {0xA1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosMachine m;
        const u32 handlers[] = {0x80060000, 0x80060100, 0x80060200};
        for (u32 i = 0; i < 3; ++i) {
            m.put_word(kExitHandlerFunctions + 4 * i, handlers[i]);
            m.put_word(kExitHandlerArguments + 4 * i, 0xA1 + i);
            Double d = returning();
            // The count is a byte but put_word stores words, so the value is shifted to its byte
            // lane in the little-endian word: at offset 2 within the word, 1 becomes 0x00010000.
            // The other three bytes of that word become 0.
            if (c.handler_lowers_count && i == 0)
                d.action = [&m](CPUState*) { m.put_word(kExitHandlerCount & ~3u, 1u << 8 * (kExitHandlerCount & 3)); };
            m.stand_in(handlers[i], d);
        }
        m.put_word(kExitHandlerCount & ~3u, static_cast<u32>(c.count) << 8 * (kExitHandlerCount & 3));
        m.stand_in(kTerminate, stopping());
        ASSERT_EQ(m.call(kExitPath, {0x2A}), End::Stopped);
        std::vector<u32> seen;
        // Walking the full log keeps the order across different handlers, which calls_to, asking
        // for one address at a time, could not show. The shared ra means that all of them are
        // called from one place, the loop.
        for (const Dispatch& d : m.dispatches())
            for (u32 h : handlers)
                if (d.pc == (h & 0x1FFFFFFF)) {
                    seen.push_back(d.a[0]);
                    EXPECT_EQ(d.ra, 0xBFC000CCu);
                }
        EXPECT_EQ(seen, c.arguments_seen);
        const Dispatch terminate = m.calls_to(kTerminate).at(0);
        EXPECT_EQ(terminate.a[0], 0x2Au) << "the status, kept in the caller's argument slot";
        // At entry sp is kStack, and the first argument's home slot is the word at sp. The status
        // has to wait in memory because the handler calls may overwrite a0.
        EXPECT_EQ(m.word(kStack), 0x2Au);
        EXPECT_EQ(terminate.ra, kBiosMain) << "the next routine's entry: terminate is not expected back";
    }
}

// Run alone here, the routine must make the same four writes that the main test finds between the
// two POST marks.
TEST(BootSupport, VolumeClearStoresFourZeroHalfWords)
{
    BiosMachine m;
    ASSERT_EQ(m.call(kSpuVolumesOff), End::Returned);
    EXPECT_EQ(m.device_writes(), (std::vector<DeviceWrite>{{kSpuReverbVolumeRight, 0, 2},
                                                            {kSpuReverbVolumeLeft, 0, 2},
                                                            {kSpuMainVolumeRight, 0, 2},
                                                            {kSpuMainVolumeLeft, 0, 2}}));
}

TEST(BootSupport, FailureReportMarksThePostPortAndCallsA0A1)
{
    BiosMachine m;
    m.install_kernel_calls();
    // The entry is set after the layout so that the layout cannot put its own value over it.
    m.set_kernel_call(kA0Vector, kBootFailureCall, 0x80070000);
    m.stand_in(0x80070000, stopping());
    ASSERT_EQ(m.call(kBootFailure, {0x387}), End::Stopped);
    EXPECT_EQ(m.device_writes(), (std::vector<DeviceWrite>{{kPostPort, kPostMainStart, 1}}));
    // The caller's code moves along one register: 0x387 arrives in a0 and is passed on in a1,
    // behind the failure class.
    const Dispatch report = m.calls_to(0x80070000).at(0);
    EXPECT_EQ(report.a[0], kBootFailureClass);
    EXPECT_EQ(report.a[1], 0x387u);
    EXPECT_EQ(report.ra, kHandlerChainSetup) << "the next routine: the report must not return";
    // A call through a vector carries its function number in t1, and the dispatcher picks the
    // table entry by it.
    EXPECT_EQ(m.r[kT1], kBootFailureCall);
    EXPECT_EQ(m.calls_to(kA0Vector).size(), 1u) << "through the A0 vector";
    EXPECT_EQ(m.word(kStack - 24 + 20), kSentinel);
}

} // namespace
