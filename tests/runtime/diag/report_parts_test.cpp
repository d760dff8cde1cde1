// The pieces the reports are made of, and one report written in this process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_machine.h"
#include "runtime/diag/fatal/diag_text.h"
#include "tests/runtime/diag/json_probe.h"
#include "tests/support/test_support.h"

namespace {

// A control_as of 0 drops control characters, any other value replaces them. The text in empty_as
// stands in when nothing is left to print.
std::string quoted(const char* text, size_t max, char control_as = 0, const char* empty_as = nullptr)
{
    char buffer[256];
    DiagText out(buffer, sizeof buffer);
    out.quoted(text, max, control_as, empty_as);
    return std::string(out.data(), out.size());
}

TEST(DiagText, EscapingFollowsTheReportRules)
{
    // The large limits, 383 and 639, are far above these short texts, so here they cut nothing.
    EXPECT_EQ(quoted("a\"b\\c", 383), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(quoted("tab\there", 383), "\"tabhere\"") << "control characters are dropped from the reason";
    EXPECT_EQ(quoted("tab\there", 639, ' '), "\"tab here\"") << "and become a space in the autocompile reason";
    // All three characters are control characters and are dropped, which leaves nothing and brings
    // in the substitute.
    EXPECT_EQ(quoted("\x01\x02\t", 383, 0, "(unknown)"), "\"(unknown)\"");
    // The limit counts characters after escaping. The letters use 3 of the 4, and the escaped
    // quote needs 2, so it is left out whole.
    EXPECT_EQ(quoted("abc\"", 4), "\"abc\"") << "an escape is never cut in two";
    EXPECT_EQ(quoted(nullptr, 10), "\"\"");
}

TEST(DiagText, AnAppendThatDoesNotFitIsDropped)
{
    // Eight bytes hold seven characters and the terminator. After "abc" the five letters of
    // "defgh" do not fit, and neither do the 12 characters of a quoted 32-bit number.
    char buffer[8];
    DiagText out(buffer, sizeof buffer);
    EXPECT_TRUE(out.str("abc"));
    EXPECT_FALSE(out.str("defgh"));
    EXPECT_STREQ(out.data(), "abc");
    EXPECT_TRUE(out.hex32(0) == false);
    // A refused append leaves the text usable: the four digits bring it to seven characters, which
    // fills the buffer exactly.
    EXPECT_TRUE(out.u64(1234));
    EXPECT_STREQ(out.data(), "abc1234");
}

TEST(DiagText, NumbersAndTimestamps)
{
    char buffer[128];
    DiagText out(buffer, sizeof buffer);
    // The 32-bit and 64-bit forms are padded to 8 and 16 digits, the plain hex form is not, and
    // all three carry their own quotes so they can be placed in JSON directly.
    out.hex32(0x800C0B3C);
    out.ch(' ');
    out.hex(0x1F);
    out.ch(' ');
    out.hex64(0xABC);
    out.ch(' ');
    out.i64(-42);
    out.ch(' ');
    out.fixed1(16666.66);
    EXPECT_STREQ(out.data(), "\"0x800C0B3C\" \"0x1F\" \"0x0000000000000ABC\" -42 16666.7");
    // The dates cover the epoch, the leap day of 2000 (a century year that does have one), an
    // ordinary time and the last second of a year.
    const std::pair<int64_t, const char*> stamps[] = {{0, "1970-01-01T00:00:00Z"},
                                                      {951782400, "2000-02-29T00:00:00Z"},
                                                      {1766118896, "2025-12-19T04:34:56Z"},
                                                      {4102444799, "2099-12-31T23:59:59Z"}};
    for (const auto& [seconds, text] : stamps) {
        char stamp[32];
        diag_utc_timestamp(seconds, stamp);
        EXPECT_STREQ(stamp, text);
    }
}

// Guest memory is little-endian, so the bytes are placed one by one and the result does not depend
// on the host: 0x0C040000 becomes 00 00 04 0C.
void put_le32(u8* p, u32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = u8(v >> (8 * i));
}

std::string peek(u32 address, u32 length)
{
    char buffer[4096];
    // Writing starts at offset 0, so the returned position is also the length of the text.
    const int n = hb_append_ram_peek(buffer, 0, sizeof buffer, address, length);
    return std::string(buffer, size_t(n));
}

TEST(RamPeek, ClippedToTheScratchpadAndRamAndNeverOutside)
{
    ASSERT_NE(memory_get_scratchpad_ptr(), nullptr);
    // One marked byte near or at an edge of each area shows which bytes a peek really read.
    memory_get_scratchpad_ptr()[0x3F0] = 0xAB;
    memory_get_ram_ptr()[0x10] = 0xCD;
    memory_get_ram_ptr()[0x1FFFFF] = 0xEF;
    // The scratchpad is 0x400 bytes long, so from 0x3F0 only 16 of the 64 bytes asked for remain:
    // "ab" and 15 zero bytes, 30 digits.
    EXPECT_EQ(peek(0x1F8003F0, 64), "{\"addr\":\"0x1F8003F0\",\"len\":16,\"hex\":\"ab" + std::string(30, '0') + "\"}");
    EXPECT_EQ(peek(0x80200010, 2), "{\"addr\":\"0x80200010\",\"len\":2,\"hex\":\"cd00\"}") << "a RAM mirror";
    // This is the last byte of the 2 MB RAM. The peek stops there and does not go on into the
    // mirror, although a peek that starts in the mirror is answered.
    EXPECT_EQ(peek(0x801FFFFF, 8), "{\"addr\":\"0x801FFFFF\",\"len\":1,\"hex\":\"ef\"}");
    // An address outside both areas still gives a complete object, with its address, length 0 and
    // empty hex.
    EXPECT_EQ(peek(0x1F000000, 8), "{\"addr\":\"0x1F000000\",\"len\":0,\"hex\":\"\"}");
    EXPECT_EQ(peek(0xBFC00000, 8), "{\"addr\":\"0xBFC00000\",\"len\":0,\"hex\":\"\"}");
}

std::string jal_peek(u32 ra)
{
    char buffer[8192];
    DiagText out(buffer, sizeof buffer);
    diag_append_ram_peeks(out, ra, 0, "");
    // The peeks are appended as bare members, so braces are added to make them an object the
    // parser accepts.
    const std::string text = "{" + std::string(out.data(), out.size()) + "}";
    return diag_test::json_text_value(text, "[d['jal_target']['addr'], d['jal_target']['len'], d['s0']['addr']]");
}

TEST(RamPeek, TheCallBeforeRaIsFollowedOnlyWhenItIsAJump)
{
    u8* ram = memory_get_ram_ptr();
    // The return address of a jal is 8 past it, beyond the delay slot, so 0x80010008 leads back to
    // 0x80010000, RAM offset 0x10000. The target field 0x40000 times 4 is 0x100000, and the top
    // four bits of the address make it 0x80100000.
    put_le32(ram + 0x10000, 0x0C040000);  // jal 0x80100000
    EXPECT_EQ(jal_peek(0x80010008), "[\"0x80100000\",64,\"0x00000000\"]");
    put_le32(ram + 0x10000, 0x08040000);  // j
    EXPECT_EQ(jal_peek(0x80010008), "[\"0x80100000\",64,\"0x00000000\"]");
    put_le32(ram + 0x10000, 0x27BDFFE8);  // addiu sp, sp, -24
    EXPECT_EQ(jal_peek(0x80010008), "[\"0x00000000\",0,\"0x00000000\"]");
    // Stepping back 8 from 4 would wrap below zero, so no instruction is read and the target stays
    // empty.
    EXPECT_EQ(jal_peek(4), "[\"0x00000000\",0,\"0x00000000\"]") << "nothing to decode below 8";
}

TEST(UnknownDispatch, TheHistogramCountsEachPhysicalAddressOnce)
{
    // The counters last for the whole process and other tests add to them, so the checks are made
    // against the values found here.
    const u64 before = crash_trace_unknown_seq_get();
    const int unique = crash_trace_unknown_unique_count();
    // Both calls name physical address 0x77700, once through the cached segment and once through
    // the uncached one. They share one histogram row but keep separate entries, each with the
    // address as it was called.
    psx_unknown_dispatch_record(0x80077700, 0x00077700, 1, 2, 3);
    psx_unknown_dispatch_record(0xA0077700, 0x00077700, 4, 5, 6);
    EXPECT_EQ(crash_trace_unknown_seq_get(), before + 2);
    EXPECT_EQ(crash_trace_unknown_count_of(0x00077700), 2u);
    EXPECT_EQ(crash_trace_unknown_unique_count(), unique + 1);
    const UnknownDispatchEntry e = crash_trace_unknown_get(u32(before + 1));
    EXPECT_EQ(e.addr, 0xA0077700u);
    EXPECT_EQ(e.ra, 4u);
}

TEST(BiosCalls, TheHistogramCountsEachTableAndNumber)
{
    psx_bioscall_record(0xB0, 0x12, 0x80001000, 0, 0, 0, 0, 0);
    psx_bioscall_record(0xB0, 0x12, 0x80001000, 0, 0, 0, 0, 0);
    psx_bioscall_record(0xA0, 0x12, 0x80002000, 0, 0, 0, 0, 0);
    EXPECT_EQ(crash_trace_bioscall_count_of(0xB0, 0x12), 2u);
    EXPECT_EQ(crash_trace_bioscall_count_of(0xA0, 0x12), 1u);
    EXPECT_EQ(crash_trace_bioscall_count_of(0xC0, 0x12), 0u);
    // This is an absolute count, so it holds only while no earlier test in the process has
    // recorded a BIOS call.
    EXPECT_EQ(crash_trace_bioscall_unique_count(), 2);
    EXPECT_EQ(crash_trace_bioscall_get(u32(crash_trace_bioscall_seq_get() - 1)).table, 0xA0u);
}

// A report written here: no CPU registered, 70 unknown dispatches (the newest 50 shown),
// a reason of control characters only.
TEST(RunReport, WithoutACpuAndWithManyUnknownDispatches)
{
    test_support::TempDir dir;
    test_support::ScopedCwd cwd(dir.path());
    diag_register_cpu(nullptr);
    // Sequence numbers go on from earlier tests, so the expected ones are built from this start.
    const u64 before = crash_trace_unknown_seq_get();
    for (u32 i = 0; i < 70; ++i)
        psx_unknown_dispatch_record(0x80090000 + 4 * i, 0x90000 + 4 * i, i, 0, 0);
    psx_crash_trace_dump("\x01\x02", nullptr);
    // Of 70 records the newest 50 are listed, so the first has sequence before + 20. The last was
    // made with i = 69, and 0x80090000 + 4 * 69 is 0x80090114. Without a CPU the return address is
    // taken as 0.
    EXPECT_EQ(diag_test::json_probe(dir / "psx_last_run_report.json",
                                    {"d['reason']", "d['cpu']", "d['ram_peeks']['ra']['addr']",
                                     "d['unknown_dispatch_tail']['count']",
                                     "d['unknown_dispatch_tail']['entries'][0]['seq']",
                                     "d['unknown_dispatch_tail']['entries'][-1]['addr']",
                                     "d['unknown_dispatch_tail']['total']", "d['dirty_block_tail']['count']"}),
              (std::vector<std::string>{"\"(unknown)\"", "null", "\"0x00000000\"", "50",
                                        std::to_string(before + 20), "\"0x80090114\"", std::to_string(before + 70),
                                        "0"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "psx_last_run_report.json.tmp"));
}

} // namespace
