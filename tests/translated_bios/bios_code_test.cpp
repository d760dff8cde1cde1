// BIOS code that no translated routine covers, run interpreted from the image's own bytes
// through the real dispatch loop (instruction words made by the mipsel assembler,
// guest/bios_code_probe.s): in the ROM, in the kernel's RAM copy and in the intro shell's,
// a loop inside one routine, a call into translated code and back, a run that reaches a
// translated routine's entry in sequence and hands over to it; each routine named once in
// the log. Where no code can be (blank or erased ROM, a RAM copy whose bytes are no longer
// the image's, an address outside the image) the tier declines and changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "guest/bios_code_probe.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/guest_code/bios_code_dispatch.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/library_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi;
using namespace guest_words;

constexpr u32 kV0 = 2;
constexpr u32 kKernelRomImage = 0xBFC1E4D4;
constexpr u32 kKernelGap = 0x500;          // no translated kernel routine starts below 0x540
constexpr u32 kShellRom = 0xBFC0A500, kShellRam = 0x80030000;
constexpr u32 kShellBytes = 0x13D44;
constexpr u32 kTwiceBytes = bios_code_probe_twice_plus_one_end - bios_code_probe_twice_plus_one;
constexpr u32 kProbeBytes = 16;  // what the tier compares at an entry

// A place of the intro shell whose 16 bytes the standard image leaves zero (data of the
// shell's routines lies elsewhere) and where no translated routine has a row.
u32 shell_spot()
{
    static const u32 spot = [] {
        const SyntheticImage image = SyntheticImage::standard();
        for (u32 at = kShellBytes - kProbeBytes; at >= 0x100; at -= kProbeBytes) {
            bool zero = true;
            for (u32 i = 0; i < kProbeBytes; i += 4)
                zero = zero && image.word_at(kShellRom + at + i) == 0;
            if (zero)
                return at;
        }
        return 0u;
    }();
    return spot;
}

u32 probe_word(u32 address)
{
    return bios_code_probe[(address - bios_code_probe_address) / 4];
}

std::vector<u32> twice_words()
{
    std::vector<u32> words;
    for (u32 at = bios_code_probe_twice_plus_one; at < bios_code_probe_twice_plus_one_end; at += 4)
        words.push_back(probe_word(at));
    return words;
}

SyntheticImage probe_image()
{
    SyntheticImage image = SyntheticImage::standard();
    for (u32 at = 0; at < sizeof bios_code_probe; at += 4)
        EXPECT_EQ(image.word_at(bios_code_probe_address + at), 0u) << "the probe's place is free";
    image.words(bios_code_probe_address, std::vector<u32>(std::begin(bios_code_probe), std::end(bios_code_probe)));
    for (u32 at = 0; at < kProbeBytes; at += 4)
        EXPECT_EQ(image.word_at(kKernelRomImage + (kKernelGap - 0x500) + at), 0u);
    image.words(kKernelRomImage + (kKernelGap - 0x500), twice_words());
    image.words(kShellRom + shell_spot(), twice_words());
    image.word(kLength - 4, probe_word(bios_code_probe_set_v0));
    image.words(0xBFC7E800, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    return image;
}

class BiosCode : public ::testing::Test {
protected:
    BiosCode() : m(probe_image())
    {
        m.copy_kernel_image();
        const SyntheticImage image = probe_image();
        std::string shell;
        for (u32 at = 0; at < kProbeBytes; ++at)
            shell.push_back(static_cast<char>(image.data()[(kShellRom & 0x7FFFF) + shell_spot() + at]));
        m.put_bytes(kShellRam + shell_spot(), shell);
    }

    u32 call(u32 entry, std::initializer_list<u32> args)
    {
        EXPECT_EQ(m.call(entry, args), End::Returned) << std::hex << "0x" << entry;
        EXPECT_EQ(m.r[29], kStack);
        return m.r[kV0];
    }

    BiosMachine m;
};

TEST_F(BiosCode, RomKernelAndShellCodeRunsInterpretedAndEachRoutineIsNamedOnce)
{
    ASSERT_FALSE(psx_bios_row_at(bios_code_probe_rom_sum));
    ASSERT_FALSE(psx_bios_row_at(kKernelGap));
    ASSERT_NE(shell_spot(), 0u);
    for (u32 at = 0; at < kTwiceBytes; at += 4)
        ASSERT_FALSE(psx_bios_row_at(kShellRam + shell_spot() + at));
    testing::internal::CaptureStdout();
    EXPECT_EQ(call(bios_code_probe_rom_sum, {10}), 55u);
    EXPECT_EQ(call(bios_code_probe_rom_sum, {3}), 6u);
    m.put_text(0x80100000, "seven!!");
    EXPECT_EQ(call(bios_code_probe_rom_calls, {0x80100000}), 107u) << "the translated strlen, then + 100";
    EXPECT_EQ(m.calls_to(kLength).size(), 1u);
    EXPECT_EQ(call(0x80000000 | kKernelGap, {20}), 41u);
    EXPECT_EQ(call(kShellRam + shell_spot(), {-1u}), 0xFFFFFFFFu);
    const std::string log = testing::internal::GetCapturedStdout();

    const std::vector<u32> want = {bios_code_probe_rom_sum, bios_code_probe_rom_calls, 0x80000000 | kKernelGap,
                                   kShellRam + shell_spot()};
    std::vector<u32> entries;
    for (const BiosCodeEntry& e : bios_code_entries()) {
        entries.push_back(e.pc);
        EXPECT_EQ(e.kernel_call, 0u) << "reached by no kernel call";
    }
    EXPECT_EQ(entries, want) << "entries only: not the loop's head, not the return from strlen";
    const char* areas[] = {"ROM", "ROM", "kernel", "intro shell"};
    for (size_t i = 0; i < want.size(); ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "durezavor: BIOS code at 0x%08X (%s) has no translated routine: it runs interpreted from "
                      "the image\n",
                      want[i], areas[i]);
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(want.size())) << log;
}

TEST_F(BiosCode, ARunThatReachesATranslatedRoutineHandsOverToIt)
{
    ASSERT_FALSE(psx_bios_row_at(kLength - 4));
    m.put_text(0x80100000, "four");
    EXPECT_EQ(call(kLength - 4, {0x80100000}), 4u) << "v0 = 99 interpreted, then the translated strlen";
    ASSERT_EQ(m.calls_to(kLength).size(), 1u);
    EXPECT_EQ(m.calls_to(kLength)[0].ra, kSentinel) << "reached in sequence, not called";
}

TEST_F(BiosCode, WhereNoCodeCanBeTheTierDeclinesAndChangesNothing)
{
    struct Case {
        const char* what;
        u32 pc;
    };
    m.put_word(kKernelGap + 4, 0x24420001);  // the kernel's RAM copy no longer the image's
    const Case cases[] = {
        {"blank ROM", 0xBFC7E000},
        {"erased ROM", 0xBFC7E800},
        {"a misaligned ROM address", bios_code_probe_rom_sum + 2},
        {"a changed RAM copy", 0x80000000 | kKernelGap},
        {"user RAM", 0x80100000},
        {"no memory", 0x1F000000},
    };
    const size_t before = bios_code_entries().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.ctx->pc = 0x1234;
        m.r[kV0] = 0x5555;
        EXPECT_EQ(bios_code_dispatch(m.ctx, c.pc, 0), 0);
        EXPECT_EQ(m.ctx->pc, 0x1234u);
        EXPECT_EQ(m.r[kV0], 0x5555u);
    }
    EXPECT_EQ(bios_code_entries().size(), before);
}

} // namespace
