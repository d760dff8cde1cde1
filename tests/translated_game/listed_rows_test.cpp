// The game's dispatch rows as its declarations make them (the table gathered from the routine
// set, runtime/guest_code/game_dispatch.cpp), against the rows the routines' descriptions
// name (tests/data/translated_game/dispatch-rows.txt, kept by hand apart from the routines,
// so that a routine that leaves out a resume point, declares one at the wrong address or
// serves another routine's cannot make its own expectation). The program links the game's
// routines alone: its table is the game's.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/guest_code/game_dispatch.h"
#include "tests/support/test_support.h"
#include "tests/translated_bios/listed_rows.h"

namespace {

using namespace listedrows;

constexpr u32 kLow29 = 0x1FFFFFFF;

u32 key_of(u32 address)
{
    return address & kLow29;
}

u32 no_named_area(u32)
{
    return 0;
}

std::string address_of(u32 key)
{
    return hex(key | 0x80000000);
}

const Form kForm{key_of, {}, no_named_area, address_of};

std::vector<TableRow> table_rows()
{
    u32 count = 0;
    const PsxGameDispatchEntry* table = psx_game_dispatch_table(&count);
    return table_rows_of(psx_game_routines, key_of, table, count,
                         [](const PsxGameDispatchEntry& e) { return key_of(e.guest_pc); });
}

Listing listing()
{
    const std::string path = (test_support::data_dir() / "translated_game" / "dispatch-rows.txt").string();
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return parse_listing(in, kForm);
}

TEST(GameRows, TheListingIsWellFormed)
{
    const Listing l = listing();
    for (const std::string& e : l.errors)
        ADD_FAILURE() << e;
    EXPECT_GE(l.bodies.size(), 91u) << "the listing was read";
    for (const auto& [key, body] : l.bodies) {
        EXPECT_TRUE(psx_game_address_in_text(key)) << address_of(key) << " lies outside the game's text";
        for (u32 row : body.rows)
            EXPECT_TRUE(psx_game_address_in_text(row)) << address_of(row) << " lies outside the game's text";
    }
}

TEST(GameRows, TheTableHoldsExactlyTheListedRows)
{
    const Listing l = listing();
    ASSERT_TRUE(l.errors.empty()) << l.errors.front();
    const std::vector<TableRow> rows = table_rows();
    ASSERT_FALSE(rows.empty()) << "the game's table was read";
    const std::string report = unexpected_differences(differences(l, rows, kForm), {});
    EXPECT_TRUE(report.empty()) << "the game's table and the listing differ:\n" << report;
}

// The comparison finds a row of the real table taken out, one added and one moved (to the
// next word, and to another routine), each by its file and address.
TEST(GameRows, ARowRemovedAddedOrMovedIsFound)
{
    const Listing l = listing();
    ASSERT_TRUE(l.errors.empty()) << l.errors.front();
    const std::vector<TableRow> table = table_rows();
    constexpr u32 kDecode = 0x000D8040, kPollHead = 0x000D7DDC, kPoll = 0x000D7DAC, kOutputPoll = 0x000D7E44;
    auto without = [&](u32 key) { return without_row(table, key); };
    auto with = [&](TableRow extra) { return with_row(table, extra); };
    auto moved = [&](u32 key, TableRow to) { return replacing_row(table, key, to); };
    struct Case {
        const char* what;
        std::vector<TableRow> rows;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a resume row taken out", without(0x000D8330), {"movie_vlc.cpp missing 0x800D8330"}},
        {"a return row taken out", without(0x000D7E0C), {"movie_decoder.cpp missing 0x800D7E0C"}},
        {"an entry row taken out", without(0x000D7A5C), {"movie_decoder.cpp missing 0x800D7A5C"}},
        {"a row added inside a routine", with({0x000D8334, kDecode}), {"movie_vlc.cpp extra 0x800D8334"}},
        {"a routine added", with({0x000C0B30, 0x000C0B30}), {"- extra 0x800C0B30"}},
        {"a loop head a word late", moved(kPollHead, {kPollHead + 4, kPoll}),
         {"movie_decoder.cpp extra 0x800D7DE0", "movie_decoder.cpp missing 0x800D7DDC"}},
        {"a row served by another routine", moved(kPollHead, {kPollHead, kOutputPoll}),
         {"movie_decoder.cpp extra 0x800D7DDC", "movie_decoder.cpp missing 0x800D7DDC"}},
    };
    ASSERT_EQ(differences(l, table, kForm), std::vector<std::string>{});
    for (const Case& c : cases)
        EXPECT_EQ(differences(l, c.rows, kForm), c.expected) << c.what;
}

} // namespace
