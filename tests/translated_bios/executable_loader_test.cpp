// The executable loader on a PS-X EXE built with the mipsel cross compiler (served by the
// file doubles): the header read and its length check, by name, the text image loaded to
// its address, a truncated header and a missing file; the execute routine's bss clear,
// stack, registers and return; load-and-execute's name normalisation and its fallback.
#include <gtest/gtest.h>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/boot_doubles.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

// These are o32 general register numbers, used to index both m.r and the gpr array of a CPUState.
constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kS0 = 16, kGp = 28, kSp = 29, kFp = 30, kRa = 31;
// This one indexes the coprocessor 0 registers, so it goes with cop0[] and not with m.r.
constexpr u32 kSr = 12;
// Where the tests keep the 60-byte record: a copy of header bytes 0x10-0x4B, so the header's text
// address at 0x18 lands 8 bytes into it.
constexpr u32 kRecord = 0x80120000;
constexpr const char* kExeName = "cdrom:\\TEST.EXE;1";

std::string target_exe()
{
    const auto bytes = test_support::read_file(test_support::guest_dir() / "bios_boot_target.exe");
    return std::string(bytes.begin(), bytes.end());
}

// The u8 cast has to come before the widening: where char is signed, a byte such as 0x80 would
// extend to 0xFFFFFF80 and overwrite the higher bytes in the OR.
u32 le32(const std::string& s, size_t at)
{
    return u32(u8(s[at])) | u32(u8(s[at + 1])) << 8 | u32(u8(s[at + 2])) << 16 | u32(u8(s[at + 3])) << 24;
}

// The file doubles are built from the machine, so m must stay declared before files: members are
// constructed in declaration order and destroyed in reverse.
class Loader : public ::testing::Test {
protected:
    Loader() : m(boot_image()), files(m)
    {
        m.install_kernel_calls();
        // The fill runs one word past the record. It shows both a record that was left alone and a
        // copy that went on after byte 60.
        m.fill(kRecord, kRecordBytes + 4, 0xCC);
    }

    BiosMachine m;
    BootDoubles files;
};

TEST_F(Loader, TheHeaderReadTakesOnlyAFullHeader)
{
    const std::string exe = target_exe();
    ASSERT_GT(exe.size(), 2048u);
    struct Case {
        const char* what;
        size_t bytes;
        u32 result;
    };
    // The limit is 2,048 bytes exactly: one byte less gives 0, while anything longer gives 1
    // because the call asks for no more than the header.
    const Case cases[] = {
        {"2,047 bytes: short", 2047, 0},
        {"exactly 2,048 bytes", 2048, 1},
        {"the whole executable", exe.size(), 1},
        {"empty", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled again for each case: after a successful one the record holds header bytes, and
        // the empty file after it must be seen to write nothing.
        m.fill(kRecord, kRecordBytes + 4, 0xCC);
        files.add_file("f", exe.substr(0, c.bytes));
        m.put_text(0x80130000, "f");
        // The doubles go on collecting from call to call, so both lists are emptied to count this
        // call alone.
        files.reads.clear();
        files.closed.clear();
        ASSERT_EQ(m.call(kHeaderByName, {0x80130000, kRecord}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        ASSERT_EQ(files.reads.size(), 1u);
        EXPECT_EQ(files.reads[0].buffer, kHeaderBuffer);
        EXPECT_EQ(files.reads[0].count, 2048u);
        EXPECT_EQ(files.closed.size(), 1u) << "closed either way";
        if (c.result == 1)
            EXPECT_EQ(m.bytes(kRecord, kRecordBytes), exe.substr(0x10, kRecordBytes)) << "bytes 0x10-0x4B";
        else
            EXPECT_EQ(m.bytes(kRecord, kRecordBytes), std::string(kRecordBytes, '\xCC')) << "record untouched";
        EXPECT_EQ(m.word(kRecord + kRecordBytes), 0xCCCCCCCCu) << "60 bytes, no more";
    }
}

// Loading by name and reading the header by name both give 0 when the open fails. The opened list
// holds failed attempts too, hence one entry per call.
TEST_F(Loader, AMissingFileIsNotRead)
{
    m.put_text(0x80130000, kExeName);
    ASSERT_EQ(m.call(kHeaderByName, {0x80130000, kRecord}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    ASSERT_EQ(m.call(kLoadByName, {0x80130000, kRecord}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(files.opened, (std::vector<std::string>{kExeName, kExeName}));
    EXPECT_TRUE(files.reads.empty());
    EXPECT_TRUE(files.closed.empty()) << "nothing to close";
    EXPECT_EQ(m.bytes(kRecord, kRecordBytes), std::string(kRecordBytes, '\xCC'));
}

TEST_F(Loader, LoadsTheBuiltExecutableToItsTextAddress)
{
    const std::string exe = target_exe();
    const u32 text = le32(exe, 0x18), size = le32(exe, 0x1C);
    // The file is the 2,048-byte header followed directly by the text, which is why substr(2048)
    // below is the whole text image.
    ASSERT_EQ(exe.size(), 2048u + size);
    files.add_file(kExeName, exe);
    m.put_text(0x80130000, kExeName);
    // Overwriting the destination first makes sure the comparison below passes on loaded bytes and
    // not on something that was there before.
    m.fill(text, size, 0xA5);
    ASSERT_EQ(m.call(kLoadByName, {0x80130000, kRecord}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(m.bytes(text, size), exe.substr(2048)) << "the text image";
    EXPECT_EQ(m.bytes(kRecord, kRecordBytes), exe.substr(0x10, kRecordBytes));
    EXPECT_EQ(m.bytes(kHeaderBuffer, 2048), exe.substr(0, 2048)) << "the header buffer keeps the header";
    // Two reads in this order: the header into its fixed buffer, then the text straight to the
    // address the header names, with the size it gives.
    ASSERT_EQ(files.reads.size(), 2u);
    EXPECT_EQ(files.reads[1].buffer, text);
    EXPECT_EQ(files.reads[1].count, size);
    EXPECT_EQ(files.closed.size(), 1u);
    EXPECT_EQ(m.calls_to(kCacheFlush).size(), 1u) << "the new text is fetched afresh";
}

TEST_F(Loader, ATruncatedHeaderFailsAndClosesTheFile)
{
    // 1,500 bytes is short of the 2,048 needed, so the load stops after the first read; the
    // record, the text and the instruction cache are left as they were.
    files.add_file(kExeName, target_exe().substr(0, 1500));
    m.put_text(0x80130000, kExeName);
    ASSERT_EQ(m.call(kLoadByName, {0x80130000, kRecord}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(files.reads.size(), 1u) << "no text read";
    EXPECT_EQ(files.closed.size(), 1u);
    EXPECT_EQ(m.bytes(kRecord, kRecordBytes), std::string(kRecordBytes, '\xCC'));
    EXPECT_TRUE(m.calls_to(kCacheFlush).empty());
}

TEST_F(Loader, AShortTextIsNotReported)
{
    const std::string exe = target_exe();
    // The last 100 bytes of text are cut off and the result is still 1. A result of 1 therefore
    // says that the header was good and its text range accepted, not that the whole text arrived.
    files.add_file(kExeName, exe.substr(0, exe.size() - 100));
    m.put_text(0x80130000, kExeName);
    ASSERT_EQ(m.call(kLoadByName, {0x80130000, kRecord}), End::Returned);
    EXPECT_EQ(m.r[kV0], 1u) << "the text size the header gives exceeds the file";
}

// A header whose text image would not fit user RAM (it would wrap round RAM or land on the
// kernel) fails the load after the header: nothing read to it, the file closed. The edges
// that fit load.
TEST_F(Loader, ATextThatDoesNotFitUserRamIsRefused)
{
    struct Case {
        const char* what;
        u32 text, size, result;
    };
    // User RAM runs from 0x80010000 up to 0x80200000. The edge case 0x801FF000 + 0x1000 ends
    // exactly at 0x80200000 and loads; with size 0x2000 it would end at 0x80201000 and is refused.
    // 0xA0010000 is the uncached view of the same RAM, so it counts as the first user byte.
    const Case cases[] = {
        {"larger than RAM", 0x80010000, 0x00300000, 0},
        {"past the end of RAM", 0x801FF000, 0x2000, 0},
        {"over the kernel", 0x80008000, 0x100, 0},
        {"in a RAM mirror past 2 MiB", 0x80200000, 0x100, 0},
        {"in the BIOS ROM", 0xBFC00000, 0x100, 0},
        {"up to the last byte of RAM", 0x801FF000, 0x1000, 1},
        {"from the first byte of user RAM, uncached", 0xA0010000, 0x100, 1},
    };
    const std::string exe = target_exe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string header = exe.substr(0, 2048);
        // Patches text address and size into the header in little-endian order: 0x801FF000 becomes
        // the bytes 00 F0 1F 80.
        for (u32 i = 0; i < 4; ++i) {
            header[0x18 + i] = static_cast<char>(c.text >> (8 * i));
            header[0x1C + i] = static_cast<char>(c.size >> (8 * i));
        }
        // The body is capped at 0x4000 bytes so that the 3 MiB case needs no 3 MiB string. Both
        // accepted cases are smaller than the cap and get their full text.
        files.add_file(kExeName, header + std::string(c.size < 0x4000 ? c.size : 0x4000, '\x5A'));
        m.put_text(0x80130000, kExeName);
        files.reads.clear();
        files.closed.clear();
        ASSERT_EQ(m.call(kLoadByName, {0x80130000, kRecord}), End::Returned);
        EXPECT_EQ(m.r[kV0], c.result);
        EXPECT_EQ(files.reads.size(), c.result == 1 ? 2u : 1u) << "the text is read only when it fits";
        EXPECT_EQ(files.closed.size(), 1u);
    }
}

// ---- Execute ----

class Execute : public Loader {
protected:
    static constexpr u32 kEntry = 0x80140000;
    static constexpr u32 kBss = 0x80150000;

    Execute()
    {
        // The smallest program that returns: the jump and an empty delay slot. The 8 bytes marked
        // executable below are these two instructions, given as an offset into RAM.
        m.put_word(kEntry, 0x03E00008);  // jr ra
        m.put_word(kEntry + 4, 0);
        dirty_ram_mark_executable_range(kEntry & kRamMask, 8);
        // Sixteen bytes of the fill lie before the bss and 48 from its start on, so clearing too
        // early or too far shows up.
        m.fill(kBss - 16, 64, 0xEE);
        record(0, 0, 0);
    }

    // Writes the record fields the tests depend on, with entry, gp and bss address fixed; a stack
    // base of 0 means that the record gives no stack.
    void record(u32 bss_size, u32 stack_base, u32 stack_size)
    {
        m.put_word(kRecord + kRecEntry, kEntry);
        m.put_word(kRecord + kRecGp, 0x80123400);
        m.put_word(kRecord + kRecBss, kBss);
        m.put_word(kRecord + kRecBssSize, bss_size);
        m.put_word(kRecord + kRecStackBase, stack_base);
        m.put_word(kRecord + kRecStackSize, stack_size);
    }

    u32 cleared_words() const
    {
        u32 n = 0;
        // Counts zero words from the start of the bss. The bound of 12 is the 48 filled bytes;
        // past them the memory was not prepared and a zero would mean nothing.
        while (n < 12 && m.word(kBss + 4 * n) == 0)
            ++n;
        return n;
    }
};

TEST_F(Execute, ClearsTheBssInWordsRoundedUp)
{
    struct Case {
        u32 size, words;
    };
    // Sizes round up to whole words: 6 bytes clear 2 words, 1 byte clears 1, and 0 clears none.
    // 0xFFFFFFFC is -4 as a signed number and clears a single word instead of running on through
    // memory.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{4, 1}, Case{6, 2}, Case{16, 4}, Case{0xFFFFFFFC, 1}}) {
        SCOPED_TRACE(c.size);
        m.fill(kBss - 16, 64, 0xEE);
        record(c.size, 0, 0);
        ASSERT_EQ(m.call(kExecute, {kRecord, 0, 0}), End::Returned);
        EXPECT_EQ(cleared_words(), c.words);
        EXPECT_EQ(m.word(kBss - 4), 0xEEEEEEEEu) << "nothing before the bss";
    }
}

TEST_F(Execute, EntersWithTheRecordsStackAndTheCallersArguments)
{
    struct Seen {
        u32 a0, a1, sp, fp, gp, ra;
    } seen{};
    struct Case {
        const char* what;
        u32 base, size, sp;
    };
    // The base decides: with base 0 the size of 0x100 is ignored and the caller's stack stays.
    // Otherwise sp and fp both become the sum, as in 0x801F0000 + 0x800 = 0x801F0800.
    const Case cases[] = {
        {"no stack base: the caller's sp and fp", 0, 0x100, kStack},
        {"base + size", 0x801FFF00, 0, 0x801FFF00},
        {"base + size, both given", 0x801F0000, 0x800, 0x801F0800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record(0, c.base, c.size);
        // The double ends the run at the program's first instruction, so the registers are caught
        // exactly as the execute routine hands them over.
        Double entry = stopping();
        entry.action = [&](CPUState* ctx) {
            const u32* g = ctx->gpr;
            seen = {g[kA0], g[kA1], g[kSp], g[kFp], g[kGp], g[kRa]};
        };
        m.stand_in(kEntry, entry);
        // With no stack base the caller's fp passes through. Setting it equal to the caller's sp
        // lets one expected value serve for both registers.
        m.r[kFp] = kStack;
        ASSERT_EQ(m.call(kExecute, {kRecord, 0x11111111, 0x22222222}), End::Stopped);
        EXPECT_EQ(seen.a0, 0x11111111u) << "a0 = the caller's a1";
        EXPECT_EQ(seen.a1, 0x22222222u) << "a1 = the caller's a2";
        EXPECT_EQ(seen.sp, c.sp);
        EXPECT_EQ(seen.fp, c.sp);
        EXPECT_EQ(seen.gp, 0x80123400u);
        EXPECT_EQ(seen.ra, kExecuteReturn);
    }
}

TEST_F(Execute, AReturningProgramGetsTheCallersRegistersBack)
{
    // The record's stack and gp differ from the caller's, so the checks below hold only if the
    // values are put back after the program returns.
    record(0, 0x801F0000, 0x800);
    m.r[kS0] = 0x50505050;
    m.r[kGp] = 0x80077770;
    m.r[kFp] = 0x801FE000;
    ASSERT_EQ(m.call(kExecute, {kRecord, 1, 0}), End::Returned) << "back at the sentinel through the saved ra";
    EXPECT_EQ(m.r[kV0], 1u);
    EXPECT_EQ(m.r[kSp], kStack);
    EXPECT_EQ(m.r[kFp], 0x801FE000u);
    EXPECT_EQ(m.r[kGp], 0x80077770u);
    EXPECT_EQ(m.r[kS0], 0x50505050u);
    // The caller's ra and sp are found in the record afterwards; the program runs on another
    // stack, so the record is where they can be picked up again.
    EXPECT_EQ(m.word(kRecord + kRecSavedRa), kSentinel);
    EXPECT_EQ(m.word(kRecord + kRecSavedSp), kStack);
}

// ---- Load and execute ----

TEST(LoadAndExecute, NormalisesTheNameAndRefusesOneThatDoesNotFit)
{
    struct Case {
        const char* name;
        const char* opened;  // "" when refused without opening
    };
    // What follows the colon is put in upper case, and ";1" is added when the name has no version.
    // A name without a colon keeps its case, as def.exe does. The longest that fits is 7
    // characters of "cdrom:\\", 22 letters, ".EXE" and ";1", which makes 35, and 36 with the NUL;
    // one letter more is refused before any open.
    const Case cases[] = {
        {"abc:def.exe", "abc:DEF.EXE;1"},
        {"def.exe", "def.exe;1"},
        {"abc:x;2", "abc:X;2"},
        {"cdrom:\\test.exe;1", "cdrom:\\TEST.EXE;1"},
        {"cdrom:\\ABCDEFGHIJKLMNOPQRSTUV.EXE", "cdrom:\\ABCDEFGHIJKLMNOPQRSTUV.EXE;1"},  // 36 bytes with the NUL
        {"cdrom:\\ABCDEFGHIJKLMNOPQRSTUVW.EXE", ""},  // the suffix does not fit
        {"cdrom:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.EXE;1", ""},  // the name alone does not fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each name, because the loader is cut off in the middle of its run and
        // leaves the old one in that state.
        BiosMachine mm(boot_image());
        BootDoubles f(mm);
        mm.install_kernel_calls();
        mm.put_text(0x80130000, c.name);
        mm.put_word(kLoaderRecord + kRecStackBase, 0x801E0000);
        mm.r[kS0] = 0x50505050;
        EXPECT_EQ(mm.call(kLoadAndExecute, {0x80130000, 0x801F0000, 0x100}, 2), End::OutOfTime) << "never returns";
        std::vector<std::string> expected;
        if (*c.opened != 0)
            expected.push_back(c.opened);
        // The fallback is opened after the first name failed or was refused, so it comes last in
        // the list in every case.
        expected.push_back(mm.text(0));  // the fallback: name address 0
        EXPECT_EQ(f.opened, expected);
        EXPECT_EQ(f.formats(), (std::vector<u32>{kLoadFailedMessage, kFallbackMessage, kGiveUpMessage}));
        // The routine's frame is 80 bytes, with s0 at offset 52 and ra at 76. A name written
        // beyond its buffer would run into these saved registers.
        EXPECT_EQ(mm.word(kStack - 80 + 76), kSentinel) << "the saved ra after the 36-byte buffer is intact";
        EXPECT_EQ(mm.word(kStack - 80 + 52), 0x50505050u) << "and s0 saved before it";
        EXPECT_EQ(mm.ctx->cop0[kSr] & 1, 1u) << "interrupts enabled by the loader";
        EXPECT_EQ(mm.word(kLoaderStackBase), 0x801E0000u) << "the stack fields kept, refused or not";
    }
}

TEST_F(Loader, LoadAndExecuteRunsTheProgramAndThenTheFallback)
{
    const std::string exe = target_exe();
    const u32 entry = le32(exe, 0x10);
    files.add_file("cdrom:\\TEST.EXE;1", exe);
    files.add_file(m.text(0), exe);  // the fallback name
    m.put_word(kLoaderRecord + kRecStackBase, 0x801E0000);
    m.put_word(kLoaderRecord + kRecStackSize, 0x40);
    m.put_text(0x80130000, "cdrom:\\test.exe");
    std::vector<u32> stacks;
    // The program returns at once, which is what sends the loader on to the fallback.
    Double program = returning_v0(0);
    program.action = [&](CPUState* ctx) { stacks.push_back(ctx->gpr[kSp]); };
    m.stand_in(entry, program);
    EXPECT_EQ(m.call(kLoadAndExecute, {0x80130000, 0x801F0000, 0x100}, 2), End::OutOfTime);
    // First the caller's 0x801F0000 + 0x100, then the record's earlier 0x801E0000 + 0x40. The
    // stack fields must outlive the first load, although that load fills the record from the
    // header.
    EXPECT_EQ(stacks, (std::vector<u32>{0x801F0100, 0x801E0040})) << "the given stack, then the one saved before";
    EXPECT_EQ(m.word(kLoaderStackBase), 0x801E0000u);
    EXPECT_EQ(m.word(kLoaderStackSize), 0x40u);
    // No load-failed message this time, since the first load worked; the fallback message carries
    // 0, the address of the fallback name.
    EXPECT_EQ(files.formats(), (std::vector<u32>{kFallbackMessage, kGiveUpMessage}));
    EXPECT_EQ(files.prints_of(kFallbackMessage).at(0).a1, 0u);
}

} // namespace
