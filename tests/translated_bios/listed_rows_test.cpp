// The dispatch rows the translated BIOS's table really holds, against the rows its
// routines' descriptions name (tests/data/translated_bios/dispatch-rows.txt, kept by hand
// apart from the routines, so that a routine that leaves out a resume point or returns to
// the wrong address cannot make its own expectation). The differences the build still has
// are listed per source file in dispatch-rows-known-gaps.txt, which must match exactly: a
// gap that is closed has to leave the list, a new one fails, so the list can only shrink.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/guest_routines.h"
#include "runtime/core/psx_bios_backend.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/listed_rows.h"
#include "tests/translated_bios/table_keys.h"
#include "translated_bios/routine_set.h"

namespace {

using biostest::BiosMachine;
using namespace listedrows;

constexpr u32 kKernelEnd = biostest::kKeyKernelEnd;
constexpr u32 kShellRam = biostest::kKeyShellRam;
constexpr u32 kShellRomPhys = biostest::kKeyShellRomPhys;
constexpr u32 kShellBytes = biostest::kKeyShellBytes;

u32 key_of(u32 address)
{
    return biostest::table_key_of(address);
}

enum Area : u32 { kKernel, kShell, kRom };

u32 area_of(u32 key)
{
    if (key < kKernelEnd)
        return kKernel;
    if (key - kShellRomPhys < kShellBytes)
        return kShell;
    return kRom;
}

// A key in the form the listing writes addresses: ROM code in kseg1, the kernel by its RAM
// address, the intro shell where it runs.
std::string address_of(u32 key)
{
    if (area_of(key) == kKernel)
        return hex(key);
    if (area_of(key) == kShell)
        return hex(key - kShellRomPhys + kShellRam + 0x80000000);
    return hex(key | 0xA0000000);
}

const Form kForm{key_of, {"kernel", "shell"}, area_of, address_of};

// The table of the running machine, each row with the body it runs (a specialised resume
// entry runs its body's code from the resume point).
std::vector<TableRow> table_rows()
{
    u32 count = 0;
    const PsxBiosDispatchEntry* table = psx_bios_dispatch_table(&count);
    return table_rows_of(psx_routines_VireZAZI, key_of, table, count,
                         [](const PsxBiosDispatchEntry& e) { return e.address; });
}

std::string data_file(const char* name)
{
    return (test_support::data_dir() / "translated_bios" / name).string();
}

// ---- The comparison on small listings ----

Listing listing_of(const std::string& text)
{
    return listedrows::listing_of(text, kForm);
}

std::vector<std::string> differences(const Listing& listing, const std::vector<TableRow>& rows)
{
    return listedrows::differences(listing, rows, kForm);
}

TEST(ListedRows, TheComparisonNamesEachKindOfDifference)
{
    // Two ROM bodies, one kernel body; the kernel addresses are written as they run.
    const std::string listed = "0xBFC01000 entry 0xBFC01000 a.cpp\n"
                               "0xBFC01010 resume 0xBFC01000 a.cpp\n"
                               "0xBFC01020 return 0xBFC01000 a.cpp\n"
                               "0xBFC02000 entry 0xBFC02000 b.cpp\n"
                               "0xBFC02008 resume 0xBFC02000 b.cpp\n"
                               "4 count 0xBFC02000 b.cpp\n"
                               "0x00000540 entry 0x00000540 k.cpp\n"
                               "0x00000548 resume 0x00000540 k.cpp\n";
    const Listing l = listing_of(listed);
    ASSERT_TRUE(l.errors.empty()) << l.errors.front();
    const std::vector<TableRow> exact = {{0x1FC01000, 0x1FC01000}, {0x1FC01010, 0x1FC01000}, {0x1FC01020, 0x1FC01000},
                                         {0x1FC02000, 0x1FC02000}, {0x1FC02008, 0x1FC02000}, {0x1FC02010, 0x1FC02000},
                                         {0x1FC02018, 0x1FC02000}, {0x1FC02020, 0x1FC02000}, {0x540, 0x540},
                                         {0x548, 0x540}};
    EXPECT_EQ(differences(l, exact), std::vector<std::string>{});

    struct Case {
        const char* what;
        std::vector<TableRow> rows;
        std::vector<std::string> expected;
    };
    auto without = [&](u32 key) { return without_row(exact, key); };
    auto with = [&](TableRow extra) { return with_row(exact, extra); };
    auto moved = [&](u32 key, u32 body) { return replacing_row(exact, key, {key, body}); };
    const Case cases[] = {
        {"a return address without its row", without(0x1FC01020), {"a.cpp missing 0xBFC01020"}},
        {"a body without its entry row", without(0x540), {"k.cpp missing 0x00000540"}},
        {"a row at a place no description names", with({0x1FC01018, 0x1FC01000}), {"a.cpp extra 0xBFC01018"}},
        {"a counted body one row short", without(0x1FC02018), {"b.cpp short 0xBFC02000 1"}},
        {"a counted body one row over", with({0x1FC0201C, 0x1FC02000}),
         {"b.cpp extra 0xBFC02010", "b.cpp extra 0xBFC02018", "b.cpp extra 0xBFC0201C", "b.cpp extra 0xBFC02020"}},
        {"a listed point served by another body", moved(0x1FC01010, 0x1FC02000),
         {"a.cpp missing 0xBFC01010", "b.cpp extra 0xBFC01010", "b.cpp extra 0xBFC02010", "b.cpp extra 0xBFC02018",
          "b.cpp extra 0xBFC02020"}},
        {"a body no line names", with({0x1FC03000, 0x1FC03000}), {"- extra 0xBFC03000"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(differences(l, c.rows), c.expected) << c.what;

    // An open body takes any further row; the totals count every row of an area.
    const Listing open = listing_of(listed + "- open 0xBFC01000 a.cpp\n1 bodies kernel -\n2 resumes kernel -\n");
    ASSERT_TRUE(open.errors.empty()) << open.errors.front();
    EXPECT_EQ(differences(open, with({0x1FC01018, 0x1FC01000})), std::vector<std::string>{"total short resumes-kernel 1"});
}

TEST(ListedRows, ALineThatDoesNotFitIsRefused)
{
    const char* bad[] = {
        "0xBFC01000 entry 0xBFC01000\n",                                                   // three fields
        "0xBFC01000 entry 0xBFC01000 a.cpp x\n",                                           // five
        "0xBFC01000 stub 0xBFC01000 a.cpp\n",                                              // no such kind
        "0xBFC0100G entry 0xBFC01000 a.cpp\n",                                             // not a number
        "0xBFC01004 entry 0xBFC01000 a.cpp\n",                                             // an entry of another
        "0xBFC01010 resume 0xBFC01000 a.cpp\n",                                            // no entry line
        "0xBFC01000 entry 0xBFC01000 a.cpp\n0xBFC01010 resume 0xBFC01000 b.cpp\n",         // two files
        "0xBFC01000 entry 0xBFC01000 a.cpp\n0xBFC01010 resume 0xBFC01000 a.cpp\n"
        "0xBFC01010 return 0xBFC01000 a.cpp\n",                                            // twice
        "0xBFC01000 entry 0xBFC01000 a.cpp\n0xBFC01010 resume 0xBFC01000 a.cpp\n"
        "1 count 0xBFC01000 a.cpp\n",                                                      // count not above
        "12 rows rom -\n",                                                                 // no such area
    };
    for (const char* text : bad)
        EXPECT_FALSE(listing_of(text).errors.empty()) << text;
}

// ---- The real table ----

TEST(ListedRows, TheListingIsWellFormed)
{
    std::ifstream in(data_file("dispatch-rows.txt"));
    ASSERT_TRUE(in) << data_file("dispatch-rows.txt");
    const Listing l = parse_listing(in, kForm);
    for (const std::string& e : l.errors)
        ADD_FAILURE() << e;
    // The listing's own sums stay within the descriptions' totals.
    u32 bodies[3] = {}, resumes[3] = {};
    for (const auto& [key, body] : l.bodies) {
        const u32 a = area_of(key);
        ++bodies[a];
        resumes[a] += body.count >= 0 ? static_cast<u32>(body.count) : static_cast<u32>(body.rows.size());
    }
    EXPECT_LE(bodies[0], l.totals.at("bodies kernel"));
    EXPECT_LE(resumes[0], l.totals.at("resumes kernel"));
    EXPECT_LE(bodies[1], l.totals.at("bodies shell"));
    EXPECT_LE(resumes[1], l.totals.at("resumes shell"));
    EXPECT_LE(bodies[0] + bodies[1] + bodies[2], l.totals.at("bodies all"));
    EXPECT_LE(resumes[0] + resumes[1] + resumes[2], l.totals.at("resumes all"));
    EXPECT_EQ(l.totals.at("rows all"), l.totals.at("bodies all") + l.totals.at("resumes all"));
    EXPECT_GT(l.bodies.size(), 600u) << "the listing was read";
}

TEST(ListedRows, TheTableDiffersFromTheListingOnlyByTheKnownGaps)
{
    BiosMachine m;
    std::ifstream in(data_file("dispatch-rows.txt"));
    ASSERT_TRUE(in);
    const Listing l = parse_listing(in, kForm);
    ASSERT_TRUE(l.errors.empty()) << l.errors.front();
    const std::vector<TableRow> rows = table_rows();
    ASSERT_GT(rows.size(), 3000u) << "the running machine's table was read";

    const std::string report =
        unexpected_differences(differences(l, rows), known_row_gaps(data_file("dispatch-rows-known-gaps.txt")));
    EXPECT_TRUE(report.empty()) << "the table and the listing differ otherwise than the known gaps say:\n" << report;
}

} // namespace
