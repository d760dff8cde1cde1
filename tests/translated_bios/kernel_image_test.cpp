// The kernel image and call tables: the image copied and the data area cleared, the A0
// table from its template and the trampolines from theirs (all from the synthetic image),
// the A0 table's adjustment, the table services around a double of the caller inspection,
// the exit-record setters and constants, and the report of an unresolved kernel call.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/machine/memory.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;

constexpr u32 kV0 = 2;

TEST(KernelImage, BootLaysOutTheImageTablesAndTrampolines)
{
    // Filling with 0xEE first makes each result visible: copied words and cleared bytes both
    // differ from it, and untouched memory still shows it.
    const SyntheticImage& image = SyntheticImage::standard();
    BiosMachine m;
    m.fill(0x80, 0x50, 0xEE);
    m.fill(kKernelRam, kKernelRamEnd - kKernelRam, 0xEE);
    // The extra 4 bytes put one filled word just past the data area, so a clear that runs too far
    // is caught below.
    m.fill(kKernelDataStart, kKernelDataEnd - kKernelDataStart + 4, 0xEE);

    ASSERT_EQ(m.call(kKernelImageSetup, {}, 60), End::Returned);
    for (u32 at = kKernelRam; at < kKernelRamEnd; at += 4)
        ASSERT_EQ(m.word(at), image.word_at(kKernelImageRom + (at - kKernelRam))) << std::hex << at;
    EXPECT_EQ(m.bytes(kKernelDataStart, kKernelDataEnd - kKernelDataStart),
              std::string(kKernelDataEnd - kKernelDataStart, '\0'));
    EXPECT_EQ(m.word(kKernelDataEnd), 0xEEEEEEEEu) << "the data area's length from the ROM word";
    EXPECT_EQ(m.word(kC0Table + 4 * 0x1F), 0xC0C0001Fu) << "the C0 table comes with the image";
    EXPECT_EQ(m.word(kB0Table + 4 * 0x5F), 0xB0B0005Fu) << "the B0 table comes with the image";
    ASSERT_EQ(m.calls_to(kBlockFill).size(), 1u);
    // The fill sees the test's own return address, not one inside the setup routine, so it goes
    // straight back to the caller of the setup.
    EXPECT_EQ(m.calls_to(kBlockFill)[0].ra, kSentinel) << "a tail jump";

    ASSERT_EQ(m.call(kA0TableFill), End::Returned);
    for (u32 i = 0; i < 192; ++i)
        ASSERT_EQ(m.word(kA0Table + 4 * i), m.word(kA0TableTemplate + 4 * i)) << i;
    // The loop only compares two places in machine memory, and those could match while both hold
    // the wrong bytes. This literal ties the table to the synthetic image.
    EXPECT_EQ(m.word(kA0Table + 4 * 5), 0xA0A00005u);

    ASSERT_EQ(m.call(kInstallCallVectors), End::Returned);
    // Pairs of ROM template and RAM destination; each trampoline is four words, or 16 bytes.
    const u32 templates[][2] = {{kA0Template, kA0Vector}, {kB0Template, kB0Vector}, {kC0Template, kC0Vector}};
    for (const auto& t : templates)
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(m.word(t[1] + 4 * i), image.word_at(t[0] + 4 * i)) << std::hex << t[1];
    EXPECT_EQ(m.word(kExceptionStub), 0xEEEEEEEEu) << "the exception trampoline waits for its own routine";

    ASSERT_EQ(m.call(kInstallExceptionVector), End::Returned);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m.word(kExceptionStub + 4 * i), image.word_at(kExceptionTemplate + 4 * i));
}

TEST(KernelImage, A0TableAdjustedFromTheB0Table)
{
    // Each entry carries its table in the top digit and its index in the low bits, so a moved
    // entry shows where it came from: 0xB0000032 is B0 entry 0x32.
    BiosMachine m;
    for (u32 i = 0; i < 192; ++i)
        m.put_word(kA0Table + 4 * i, 0xA0000000 | i);
    for (u32 i = 0; i < 96; ++i)
        m.put_word(kB0Table + 4 * i, 0xB0000000 | i);
    ASSERT_EQ(m.call(kAdjustA0Table), End::Returned);
    EXPECT_EQ(m.r[kV0], kA0Table);
    // Together with the run at 0x3B below, this takes 14 consecutive B0 entries: 0x32 to 0x3B go
    // to A0 entries 0 to 9, and 0x3C to 0x3F go to A0 entries 0x3B to 0x3E.
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(m.word(kA0Table + 4 * i), 0xB0000032 + i) << i;
    EXPECT_EQ(m.word(kA0Table + 4 * 0x0A), 0xA000000Au) << "entry 0x0A unchanged";
    EXPECT_EQ(m.word(kA0Table + 4 * 0x0B), 0xA000000Bu | 1) << "bit 0 set";
    EXPECT_EQ(m.word(kA0Table + 4 * 0x3A), 0xA000003Au);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m.word(kA0Table + 4 * (0x3B + i)), 0xB000003C + i);
    EXPECT_EQ(m.word(kA0Table + 4 * 0x3F), 0xA000003Fu);

    m.put_word(kA0Table + 4 * 0x0B, 0x80001235);
    ASSERT_EQ(m.call(kAdjustA0Table), End::Returned);
    EXPECT_EQ(m.word(kA0Table + 4 * 0x0B), 0x80001235u) << "bit 0 already set";
}

TEST(KernelImage, TableServicesAnswerTheirTableWhateverTheInspectionSays)
{
    BiosMachine m;
    m.stand_in(kCallerInspection, returning_v0(0x1234));
    struct Case {
        u32 service, selector, table;
    };
    for (const Case& c : {Case{kB0TableService, 0, kB0Table}, Case{kC0TableService, 1, kC0Table}}) {
        ASSERT_EQ(m.call(c.service), End::Returned);
        EXPECT_EQ(m.r[kV0], c.table);
        const Dispatch inspection = m.calls_to(kCallerInspection).back();
        EXPECT_EQ(inspection.a[0], kSentinel) << "the caller's return address";
        EXPECT_EQ(inspection.a[1], c.selector);
        // Register 29 is the stack pointer, which must be back at its starting value after the
        // nested call.
        EXPECT_EQ(m.r[29], kStack) << "the frame closed";
    }
}

TEST(KernelImage, ExitRecordSettersAndConstants)
{
    BiosMachine m;
    ASSERT_EQ(m.call(kSetDefaultExitRecord), End::Returned);
    EXPECT_EQ(m.word(kExitRecordPointer), kDefaultExitRecord);
    EXPECT_EQ(m.r[kV0], kDefaultExitRecord);
    ASSERT_EQ(m.call(kSetExitRecord, {0x80050000}), End::Returned);
    EXPECT_EQ(m.word(kExitRecordPointer), 0x80050000u);
    EXPECT_EQ(m.r[kV0], 0u);
    // Zero is stored like any other pointer; it does not bring the default record back.
    ASSERT_EQ(m.call(kSetExitRecord, {0}), End::Returned);
    EXPECT_EQ(m.word(kExitRecordPointer), 0u);

    // The word cleared lies 0x18 bytes into the record whose address is passed as the argument.
    m.put_word(0x80050018, 0x55);
    m.r[kV0] = 0x4321;
    ASSERT_EQ(m.call(kClearErrorWord, {0x80050000}), End::Returned);
    EXPECT_EQ(m.word(0x80050018), 0u);
    EXPECT_EQ(m.r[kV0], 0x4321u) << "v0 as it was";

    for (u32 routine : {kReturnZero1, kReturnZero2}) {
        // A nonzero v0 beforehand shows that the zero comes from the routine.
        m.r[kV0] = 7;
        ASSERT_EQ(m.call(routine), End::Returned);
        EXPECT_EQ(m.r[kV0], 0u);
    }
    ASSERT_EQ(m.call(kReturnVectorAddress), End::Returned);
    EXPECT_EQ(m.r[kV0], 0xBFC00080u);
}

TEST(KernelImage, UnresolvedCallReportsTheFirstThreadAndHalts)
{
    BiosMachine m;
    constexpr u32 kTcb = 0x80060000;
    m.put_word(kThreadTableWord, kTcb);
    // Each word holds 0x1000 plus its own index, so a printed value gives its offset: 136 bytes is
    // word 34, printed as 0x1022.
    for (u32 i = 0; i < 48; ++i)
        m.put_word(kTcb + 4 * i, 0x1000 + i);  // r_n at +8 + 4n is 0x1002 + n
    // Coprocessor register 8 holds the bad virtual address. The report must read it live, since
    // the value differs from the pattern in the control block.
    m.ctx->cop0[8] = 0xBADBAD00;
    std::vector<u32> fifths;
    Double print;
    // The fifth argument lies on the stack at sp + 16, above the four slots reserved for a0 to a3.
    // It is read during the call, because later prints reuse the same place.
    print.action = [&](CPUState* ctx) { fifths.push_back(m.word(ctx->gpr[29] + 16)); };
    m.stand_in(kCompactPrint, print);
    // The routine ends in a loop, so running out of the 3-frame limit is the expected end.
    EXPECT_EQ(m.call(kUnresolvedCall, {0x200, 0x99, 0x80012345}, 3), End::OutOfTime) << "it never returns";

    const auto prints = m.calls_to(kCompactPrint);
    ASSERT_EQ(prints.size(), 12u);
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(prints[i].a[0], kUnresolvedFormats[i]) << i;
    EXPECT_EQ(prints[0].a[1], 0x200u);
    EXPECT_EQ(prints[0].a[2], 0x99u);
    EXPECT_EQ(prints[0].a[3], 0x80012345u);
    EXPECT_EQ(prints[1].a[1], 0x1000u + 136 / 4) << "exception PC";
    EXPECT_EQ(prints[1].a[2], 0x1000u + 148 / 4) << "status";
    EXPECT_EQ(prints[1].a[3], 0x1000u + 152 / 4) << "cause";
    EXPECT_EQ(fifths[1], 0xBADBAD00u) << "the bad virtual address";
    // Each row prints four registers, the last as the stack argument. Row 1 covers r4 to r7: a1 is
    // 0x1006, a3 is 0x1008 and the fifth is 0x1009.
    for (u32 row = 0; row < 8; ++row) {
        EXPECT_EQ(prints[2 + row].a[1], 0x1002u + 4 * row) << "r" << 4 * row;
        EXPECT_EQ(prints[2 + row].a[3], 0x1004u + 4 * row);
        EXPECT_EQ(fifths[2 + row], 0x1005u + 4 * row);
    }
    EXPECT_EQ(prints[10].a[1], 0x1000u + 136 / 4);
    EXPECT_EQ(prints[10].a[2], 0x1000u + 140 / 4) << "HI";
    bool halted = false;
    // The whole log is searched, so the test does not depend on where the halt write falls among
    // other device writes.
    for (const DeviceWrite& w : m.device_writes())
        halted |= w == DeviceWrite{kHaltPort, 0, 1};
    EXPECT_TRUE(halted) << "the zero byte to 0x1F802081";
    EXPECT_EQ(m.dispatches().back().pc, 0x1FC05E00u) << "the last dispatch: back from the last print, then the loop";
}

} // namespace
