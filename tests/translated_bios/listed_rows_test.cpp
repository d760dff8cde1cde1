// The dispatch rows the translated BIOS's table really holds, against the rows its
// routines' descriptions name (tests/data/translated_bios/dispatch-rows.txt, kept by hand
// apart from the routines, so that a routine that leaves out a resume point or returns to
// the wrong address cannot make its own expectation). The differences the build still has
// are listed per source file in dispatch-rows-known-gaps.txt, which must match exactly: a
// gap that is closed has to leave the list, a new one fails, so the list can only shrink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/guest_routines.h"
#include "runtime/core/psx_bios_backend.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/table_keys.h"
#include "translated_bios/routine_set.h"

namespace {

using biostest::BiosMachine;

constexpr u32 kKernelEnd = biostest::kKeyKernelEnd;
constexpr u32 kShellRam = biostest::kKeyShellRam;
constexpr u32 kShellRomPhys = biostest::kKeyShellRomPhys;
constexpr u32 kShellBytes = biostest::kKeyShellBytes;

u32 key_of(u32 address)
{
    return biostest::table_key_of(address);
}

enum class Area { Kernel, Shell, Rom };

Area area_of(u32 key)
{
    if (key < kKernelEnd)
        return Area::Kernel;
    if (key - kShellRomPhys < kShellBytes)
        return Area::Shell;
    return Area::Rom;
}

std::string hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// A key in the form the listing writes addresses: ROM code in kseg1, the kernel by its RAM
// address, the intro shell where it runs.
std::string address_of(u32 key)
{
    if (area_of(key) == Area::Kernel)
        return hex(key);
    if (area_of(key) == Area::Shell)
        return hex(key - kShellRomPhys + kShellRam + 0x80000000);
    return hex(key | 0xA0000000);
}

// ---- The listed rows ----

struct ListedBody {
    std::string file;
    bool has_entry = false;
    std::set<u32> rows;  // keys of the resume and return rows named for it
    int count = -1;      // the number of resume rows a description gives, or -1
    bool open = false;   // further rows are not checked
};

struct Listing {
    std::map<u32, ListedBody> bodies;  // by the key of the entry
    std::map<std::string, u32> totals; // "rows all", "bodies kernel", ...
    std::vector<std::string> errors;   // lines that do not parse or do not fit
};

u32 parse_number(const std::string& text, bool* ok)
{
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(text, &used, 0);
        *ok = used == text.size() && v <= 0xFFFFFFFFul;
        return static_cast<u32>(v);
    } catch (...) {
        *ok = false;
        return 0;
    }
}

Listing parse_listing(std::istream& in)
{
    Listing l;
    std::string line;
    std::map<u32, u32> owner;  // row key -> body key, each row listed once
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string first, kind, routine, file, more;
        fields >> first >> kind >> routine >> file;
        const std::string where = "line " + std::to_string(n) + ": " + line;
        if (file.empty() || (fields >> more)) {
            l.errors.push_back(where + " (four fields expected)");
            continue;
        }
        if (kind == "rows" || kind == "bodies" || kind == "resumes") {
            bool ok = false;
            const u32 v = parse_number(first, &ok);
            if (!ok || (routine != "all" && routine != "kernel" && routine != "shell") || file != "-")
                l.errors.push_back(where);
            else
                l.totals[kind + " " + routine] = v;
            continue;
        }
        bool ok = false;
        const u32 body_key = key_of(parse_number(routine, &ok));
        if (!ok) {
            l.errors.push_back(where + " (routine)");
            continue;
        }
        ListedBody& body = l.bodies[body_key];
        if (!body.file.empty() && body.file != file)
            l.errors.push_back(where + " (the routine is in " + body.file + ")");
        body.file = file;
        if (kind == "count") {
            const u32 v = parse_number(first, &ok);
            if (!ok || body.count >= 0)
                l.errors.push_back(where + " (count)");
            body.count = static_cast<int>(v);
        } else if (kind == "open" && first == "-") {
            body.open = true;
        } else if (kind == "entry" || kind == "resume" || kind == "return") {
            const u32 key = key_of(parse_number(first, &ok));
            if (!ok) {
                l.errors.push_back(where + " (address)");
                continue;
            }
            if (kind == "entry") {
                if (key != body_key)
                    l.errors.push_back(where + " (an entry is its own routine)");
                body.has_entry = true;
            } else {
                body.rows.insert(key);
            }
            if (!owner.emplace(key, body_key).second)
                l.errors.push_back(where + " (listed twice)");
        } else {
            l.errors.push_back(where + " (kind)");
        }
    }
    for (const auto& [key, body] : l.bodies) {
        if (!body.has_entry)
            l.errors.push_back(hex(key) + ": rows listed for a routine with no entry line");
        if (body.count >= 0 && static_cast<size_t>(body.count) <= body.rows.size())
            l.errors.push_back(hex(key) + ": a count that does not exceed the rows listed");
        if (body.count >= 0 && body.open)
            l.errors.push_back(hex(key) + ": both counted and open");
    }
    return l;
}

// ---- The table's rows ----

struct TableRow {
    u32 key;
    u32 body;  // the key of the entry of the body the row runs
};

// Each difference is one line "FILE WHAT ADDRESS [NUMBER]", sorted; a row of a body no line
// names has the file "-".
std::vector<std::string> differences(const Listing& listing, const std::vector<TableRow>& rows)
{
    std::set<std::string> out;
    std::map<u32, u32> row_body;
    std::map<u32, std::vector<u32>> rows_of;  // body -> its resume rows
    u32 bodies[3] = {}, resumes[3] = {};
    for (const TableRow& r : rows) {
        row_body[r.key] = r.body;
        const int a = static_cast<int>(area_of(r.key));
        if (r.key == r.body)
            ++bodies[a];
        else {
            ++resumes[a];
            rows_of[r.body].push_back(r.key);
        }
    }
    auto file_of = [&](u32 body) {
        auto it = listing.bodies.find(body);
        return it == listing.bodies.end() ? std::string("-") : it->second.file;
    };
    for (const auto& [key, body] : listing.bodies) {
        auto at = row_body.find(key);
        if (at == row_body.end() || at->second != key)
            out.insert(body.file + " missing " + address_of(key));
        size_t present = 0;
        for (u32 k : body.rows) {
            auto it = row_body.find(k);
            if (it != row_body.end() && it->second == key)
                ++present;
            else
                out.insert(body.file + " missing " + address_of(k));
        }
        std::vector<u32> unlisted;
        for (u32 k : rows_of[key])
            if (body.rows.count(k) == 0)
                unlisted.push_back(k);
        if (body.open)
            continue;
        // Without a count the listed rows are all the body has; with one, rows no line names
        // make up the number, and only rows past it are extra.
        const size_t want = body.count >= 0 ? static_cast<size_t>(body.count) : present;
        const size_t have = present + unlisted.size();
        if (have < want)
            out.insert(body.file + " short " + address_of(key) + " " + std::to_string(want - have));
        else if (have > want)
            for (u32 k : unlisted)
                out.insert(body.file + " extra " + address_of(k));
    }
    for (const TableRow& r : rows)
        if (listing.bodies.count(r.body) == 0)
            out.insert(file_of(r.body) + " extra " + address_of(r.key));

    // The descriptions' totals: what a body of no list still has to bring.
    auto total = [&](const char* what, u32 have) {
        auto it = listing.totals.find(what);
        if (it == listing.totals.end() || it->second == have)
            return;
        const std::string name(what);
        const std::string kind = name.substr(0, name.find(' ')), where = name.substr(name.find(' ') + 1);
        if (have < it->second)
            out.insert("total short " + kind + "-" + where + " " + std::to_string(it->second - have));
        else
            out.insert("total over " + kind + "-" + where + " " + std::to_string(have - it->second));
    };
    const u32 all_bodies = bodies[0] + bodies[1] + bodies[2], all_resumes = resumes[0] + resumes[1] + resumes[2];
    total("rows all", all_bodies + all_resumes);
    total("bodies all", all_bodies);
    total("resumes all", all_resumes);
    total("rows kernel", bodies[0] + resumes[0]);
    total("bodies kernel", bodies[0]);
    total("resumes kernel", resumes[0]);
    total("rows shell", bodies[1] + resumes[1]);
    total("bodies shell", bodies[1]);
    total("resumes shell", resumes[1]);
    return {out.begin(), out.end()};
}

// The table of the running machine, each row with the body it runs (a specialised resume
// entry runs its body's code from the resume point).
std::vector<TableRow> table_rows()
{
    std::map<PsxTranslatedFn, u32> body_of;
    for (const PsxRoutineLink* l = psx_routines_VireZAZI.links; l != nullptr; l = l->next) {
        const PsxRoutineDecl& d = *l->decl;
        body_of[d.function] = key_of(d.entry);
        for (u32 e = 0; d.specialised != nullptr && e < d.specialised->count; ++e)
            body_of[d.specialised->items[e].function] = key_of(d.entry);
    }
    u32 count = 0;
    const PsxBiosDispatchEntry* table = psx_bios_dispatch_table(&count);
    std::vector<TableRow> rows;
    for (u32 i = 0; i < count; ++i) {
        auto it = body_of.find(table[i].function);
        // A row whose function no routine declares counts as a body of its own.
        rows.push_back({table[i].address, it == body_of.end() ? table[i].address : it->second});
    }
    return rows;
}

// The known gaps of the rows (the file also lists the named calls that return elsewhere,
// which the boot's test checks).
std::vector<std::string> known_row_gaps(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#' && line.find(" call ") == std::string::npos)
            lines.push_back(line);
    return lines;
}

std::string data_file(const char* name)
{
    return (test_support::data_dir() / "translated_bios" / name).string();
}

// ---- The comparison on small listings ----

Listing listing_of(const std::string& text)
{
    std::istringstream in(text);
    return parse_listing(in);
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
    auto without = [&](u32 key) {
        std::vector<TableRow> r;
        for (const TableRow& t : exact)
            if (t.key != key)
                r.push_back(t);
        return r;
    };
    auto with = [&](TableRow extra) {
        std::vector<TableRow> r = exact;
        r.push_back(extra);
        return r;
    };
    auto moved = [&](u32 key, u32 body) {
        std::vector<TableRow> r = exact;
        for (TableRow& t : r)
            if (t.key == key)
                t.body = body;
        return r;
    };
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
    const Listing l = parse_listing(in);
    for (const std::string& e : l.errors)
        ADD_FAILURE() << e;
    // The listing's own sums stay within the descriptions' totals.
    u32 bodies[3] = {}, resumes[3] = {};
    for (const auto& [key, body] : l.bodies) {
        const int a = static_cast<int>(area_of(key));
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
    const Listing l = parse_listing(in);
    ASSERT_TRUE(l.errors.empty()) << l.errors.front();
    const std::vector<TableRow> rows = table_rows();
    ASSERT_GT(rows.size(), 3000u) << "the running machine's table was read";

    const std::vector<std::string> found = differences(l, rows);
    std::vector<std::string> known = known_row_gaps(data_file("dispatch-rows-known-gaps.txt"));
    std::sort(known.begin(), known.end());
    std::vector<std::string> added, closed;
    std::set_difference(found.begin(), found.end(), known.begin(), known.end(), std::back_inserter(added));
    std::set_difference(known.begin(), known.end(), found.begin(), found.end(), std::back_inserter(closed));
    std::ostringstream report;
    for (const std::string& s : added)
        report << "  new difference: " << s << "\n";
    for (const std::string& s : closed)
        report << "  no longer a difference (take it out of the known gaps): " << s << "\n";
    EXPECT_TRUE(added.empty() && closed.empty())
        << "the table and the listing differ otherwise than the known gaps say:\n"
        << report.str() << "the differences as they are now, one per line, for the known gaps:\n"
        << [&] {
               std::string all;
               for (const std::string& s : found)
                   all += s + "\n";
               return all;
           }();
}

} // namespace
