// The comparison of a dispatch table with a listing of its rows kept by hand apart from the
// routines (tests/data/translated_bios/dispatch-rows.txt for the BIOS,
// tests/data/translated_game/dispatch-rows.txt for the game): the listing's lines parsed and
// checked, and the differences between the table's rows and the listing named one a line,
// as the listed-rows tests of both report them.
//
// A listing has one row a line, "ADDRESS KIND ROUTINE FILE": an entry (KIND entry, ADDRESS
// the routine itself), a resume point (resume) or a call's return address (return) of the
// body whose entry ROUTINE is, in FILE; "N count ROUTINE FILE" gives a body N resume rows
// (those listed among them), "- open ROUTINE FILE" leaves its further rows unchecked, and
// "N rows|bodies|resumes AREA -" states a total of the table, AREA "all" or one of the
// form's named areas.
#pragma once

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/guest_routines.h"

namespace listedrows {

// How a table keys and names its addresses: the key of a listed address, the area of a key
// (an index of `areas`, or areas.size() for what no named area holds) and the form in which
// a difference writes a key.
struct Form {
    u32 (*key_of)(u32 address);
    std::vector<std::string> areas;  // the areas with totals of their own
    u32 (*area_of)(u32 key);
    std::string (*address_of)(u32 key);
};

struct ListedBody {
    std::string file;
    bool has_entry = false;
    std::set<u32> rows;  // keys of the resume and return rows named for it
    int count = -1;      // the number of resume rows a description gives, or -1
    bool open = false;   // further rows are not checked
};

struct Listing {
    std::map<u32, ListedBody> bodies;   // by the key of the entry
    std::map<std::string, u32> totals;  // "rows all", "bodies kernel", ...
    std::vector<std::string> errors;    // lines that do not parse or do not fit
};

Listing parse_listing(std::istream& in, const Form& form);
Listing listing_of(const std::string& text, const Form& form);

// A row of the table: its key and the key of the entry of the body it runs.
struct TableRow {
    u32 key;
    u32 body;
    bool operator==(const TableRow&) const = default;
};

// Each difference is one line "FILE WHAT ADDRESS [NUMBER]", sorted; a row of a body no line
// names has the file "-".
std::vector<std::string> differences(const Listing& listing, const std::vector<TableRow>& rows, const Form& form);

// A copy of a table's rows with one planted change: a row taken out, one added, or one in
// the place of the row of `key`.
std::vector<TableRow> without_row(std::vector<TableRow> rows, u32 key);
std::vector<TableRow> with_row(std::vector<TableRow> rows, TableRow extra);
std::vector<TableRow> replacing_row(std::vector<TableRow> rows, u32 key, TableRow by);

// The key of the body each function of a routine set runs (its entry's key, for a
// specialised resume entry too).
std::map<PsxTranslatedFn, u32> bodies_of(const PsxRoutineSet& set, u32 (*key_of)(u32 address));
// A table's row of `key` running `function`: with the body that function runs (a function
// no routine declares counts as a body of its own).
TableRow table_row(u32 key, PsxTranslatedFn function, const std::map<PsxTranslatedFn, u32>& body_of);
// The rows of a dispatch table of `count` entries made from a routine set, `key` giving an
// entry's key.
template <typename Entry, typename Key>
std::vector<TableRow> table_rows_of(const PsxRoutineSet& set, u32 (*key_of)(u32 address), const Entry* table, u32 count,
                                    Key key)
{
    const std::map<PsxTranslatedFn, u32> body_of = bodies_of(set, key_of);
    std::vector<TableRow> rows;
    for (u32 i = 0; i < count; ++i)
        rows.push_back(table_row(key(table[i]), table[i].function, body_of));
    return rows;
}

// The lines of a known-gaps file that name row differences (not the "call" lines).
std::vector<std::string> known_row_gaps(const std::string& path);
// What `found` has that `known` has not and the other way round, as a report to print;
// empty when the two are the same.
std::string unexpected_differences(const std::vector<std::string>& found, std::vector<std::string> known);

std::string hex(u32 v);

} // namespace listedrows
