/*
 * Turns the text listing into bodies, rows and totals, and sets it against table rows to give
 * sorted one-line differences. The parser gathers errors and goes on, so a caller has to look at
 * the errors before relying on a comparison. Table rows are built from a map of function to body,
 * and both sides meet only by equal keys, so they need the same Form. The last step weighs the
 * differences found against a file of known ones and reports changes in either direction.
 */
#include "tests/translated_bios/listed_rows.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace listedrows {

namespace {

// Base 0 lets the prefix choose: 0x is hexadecimal and a leading 0 octal, so "010" gives 8. Text
// left over after the number, as in "0xBFC0100G", clears ok, yet the value read so far is still
// returned, so ok has to be checked before the value is used.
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

bool total_area(const Form& form, const std::string& area)
{
    return area == "all" || std::find(form.areas.begin(), form.areas.end(), area) != form.areas.end();
}

} // namespace

// The zero padding to eight digits makes the text order of addresses their numeric order, which
// the sorted differences show.
std::string hex(u32 v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

Listing parse_listing(std::istream& in, const Form& form)
{
    Listing l;
    std::string line;
    std::map<u32, u32> owner;  // row key -> body key, each row listed once
    // n counts skipped lines too, so an error names the line's place in the file.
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
        // Totals are taken first because their third field is an area name, which would fail as a
        // routine address below. "2 resumes kernel -" is stored as totals["resumes kernel"] = 2.
        if (kind == "rows" || kind == "bodies" || kind == "resumes") {
            bool ok = false;
            const u32 v = parse_number(first, &ok);
            if (!ok || !total_area(form, routine) || file != "-")
                l.errors.push_back(where);
            else
                l.totals[kind + " " + routine] = v;
            continue;
        }
        bool ok = false;
        // key_of runs before ok is examined, so it must accept whatever value a failed parse
        // leaves.
        const u32 body_key = form.key_of(parse_number(routine, &ok));
        if (!ok) {
            l.errors.push_back(where + " (routine)");
            continue;
        }
        // Any line naming a routine creates its body, so a resume line may come before the entry
        // line. That is why the entry and count checks wait until the whole listing is read.
        ListedBody& body = l.bodies[body_key];
        if (!body.file.empty() && body.file != file)
            l.errors.push_back(where + " (the routine is in " + body.file + ")");
        body.file = file;
        if (kind == "count") {
            const u32 v = parse_number(first, &ok);
            // The count starts at -1, so a value of 0 or more here means a second count line.
            if (!ok || body.count >= 0)
                l.errors.push_back(where + " (count)");
            body.count = static_cast<int>(v);
        } else if (kind == "open" && first == "-") {
            body.open = true;
        } else if (kind == "entry" || kind == "resume" || kind == "return") {
            const u32 key = form.key_of(parse_number(first, &ok));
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
            // emplace keeps the first owner, so a key is refused the second time whether it
            // returns as entry, resume or return, and under whichever body.
            if (!owner.emplace(key, body_key).second)
                l.errors.push_back(where + " (listed twice)");
        } else {
            l.errors.push_back(where + " (kind)");
        }
    }
    for (const auto& [key, body] : l.bodies) {
        if (!body.has_entry)
            l.errors.push_back(hex(key) + ": rows listed for a routine with no entry line");
        // A count equal to the listed rows would say nothing more than the rows do: with two rows
        // listed, 2 is refused and 3 accepted.
        if (body.count >= 0 && static_cast<size_t>(body.count) <= body.rows.size())
            l.errors.push_back(hex(key) + ": a count that does not exceed the rows listed");
        if (body.count >= 0 && body.open)
            l.errors.push_back(hex(key) + ": both counted and open");
    }
    return l;
}

Listing listing_of(const std::string& text, const Form& form)
{
    std::istringstream in(text);
    return parse_listing(in, form);
}

std::vector<std::string> differences(const Listing& listing, const std::vector<TableRow>& rows, const Form& form)
{
    // The set both sorts the lines and drops repeats; unexpected_differences depends on that
    // order.
    std::set<std::string> out;
    std::map<u32, u32> row_body;
    std::map<u32, std::vector<u32>> rows_of;  // body -> its resume rows
    // Per area, the last one for what no named area holds.
    std::vector<u32> bodies(form.areas.size() + 1), resumes(form.areas.size() + 1);
    for (const TableRow& r : rows) {
        row_body[r.key] = r.body;
        // An area index past the named ones is clamped to the extra last slot, so the vectors are
        // never indexed out of range.
        const u32 a = std::min<u32>(form.area_of(r.key), static_cast<u32>(form.areas.size()));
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
        // The entry must be present and run its own body; an entry key served by another body
        // counts as missing.
        auto at = row_body.find(key);
        if (at == row_body.end() || at->second != key)
            out.insert(body.file + " missing " + form.address_of(key));
        size_t present = 0;
        for (u32 k : body.rows) {
            auto it = row_body.find(k);
            if (it != row_body.end() && it->second == key)
                ++present;
            else
                out.insert(body.file + " missing " + form.address_of(k));
        }
        std::vector<u32> unlisted;
        for (u32 k : rows_of[key])
            if (body.rows.count(k) == 0)
                unlisted.push_back(k);
        // This comes after the missing checks, so an open body still has to have the rows listed
        // for it.
        if (body.open)
            continue;
        // Without a count the listed rows are all the body has; with one, rows no line names
        // make up the number, and only rows past it are extra.
        const size_t want = body.count >= 0 ? static_cast<size_t>(body.count) : present;
        // With a count of 4, one listed row present and three unlisted make 4 and pass. A fifth
        // row names all four unlisted ones, as nothing tells which is the surplus.
        const size_t have = present + unlisted.size();
        if (have < want)
            out.insert(body.file + " short " + form.address_of(key) + " " + std::to_string(want - have));
        else if (have > want)
            for (u32 k : unlisted)
                out.insert(body.file + " extra " + form.address_of(k));
    }
    // The loop above visits listed bodies only, so rows of other bodies are picked up here, resume
    // rows included.
    for (const TableRow& r : rows)
        if (listing.bodies.count(r.body) == 0)
            out.insert(file_of(r.body) + " extra " + form.address_of(r.key));

    // The descriptions' totals: what a body of no list still has to bring.
    auto total = [&](const std::string& kind, const std::string& where, u32 have) {
        // A total the listing does not state is not checked.
        auto it = listing.totals.find(kind + " " + where);
        if (it == listing.totals.end() || it->second == have)
            return;
        if (have < it->second)
            out.insert("total short " + kind + "-" + where + " " + std::to_string(it->second - have));
        else
            out.insert("total over " + kind + "-" + where + " " + std::to_string(have - it->second));
    };
    u32 all_bodies = 0, all_resumes = 0;
    // This runs over the extra slot as well, so the "all" totals include rows outside the named
    // areas.
    for (size_t a = 0; a < bodies.size(); ++a) {
        all_bodies += bodies[a];
        all_resumes += resumes[a];
    }
    total("rows", "all", all_bodies + all_resumes);
    total("bodies", "all", all_bodies);
    total("resumes", "all", all_resumes);
    for (size_t a = 0; a < form.areas.size(); ++a) {
        total("rows", form.areas[a], bodies[a] + resumes[a]);
        total("bodies", form.areas[a], bodies[a]);
        total("resumes", form.areas[a], resumes[a]);
    }
    return {out.begin(), out.end()};
}

std::vector<TableRow> without_row(std::vector<TableRow> rows, u32 key)
{
    std::erase_if(rows, [key](const TableRow& r) { return r.key == key; });
    return rows;
}

std::vector<TableRow> with_row(std::vector<TableRow> rows, TableRow extra)
{
    rows.push_back(extra);
    return rows;
}

// Every row with the key is replaced in place; if none has it, the copy comes back unchanged.
std::vector<TableRow> replacing_row(std::vector<TableRow> rows, u32 key, TableRow by)
{
    for (TableRow& r : rows)
        if (r.key == key)
            r = by;
    return rows;
}

std::map<PsxTranslatedFn, u32> bodies_of(const PsxRoutineSet& set, u32 (*key_of)(u32 address))
{
    std::map<PsxTranslatedFn, u32> body_of;
    for (const PsxRoutineLink* l = set.links; l != nullptr; l = l->next) {
        const PsxRoutineDecl& d = *l->decl;
        body_of[d.function] = key_of(d.entry);
        // A routine may have no specialised entries; the null test comes first in the condition,
        // so the count is read only when they exist.
        for (u32 e = 0; d.specialised != nullptr && e < d.specialised->count; ++e)
            body_of[d.specialised->items[e].function] = key_of(d.entry);
    }
    return body_of;
}

// If a resume point runs an undeclared function, its row becomes {key, key}: differences then
// counts it as a body, reports it missing from the body that lists it, and as extra under "-"
// unless it is listed as an entry.
TableRow table_row(u32 key, PsxTranslatedFn function, const std::map<PsxTranslatedFn, u32>& body_of)
{
    auto it = body_of.find(function);
    return {key, it == body_of.end() ? key : it->second};
}

// A file that cannot be opened gives an empty list, so every difference found then shows up as
// new.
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

std::string unexpected_differences(const std::vector<std::string>& found, std::vector<std::string> known)
{
    // set_difference needs both ranges sorted. The known lines may stand in any order in their
    // file and are sorted here, while found must arrive sorted. Repeats count: a line known twice
    // but found once is still reported as closed.
    std::sort(known.begin(), known.end());
    std::vector<std::string> added, closed;
    std::set_difference(found.begin(), found.end(), known.begin(), known.end(), std::back_inserter(added));
    std::set_difference(known.begin(), known.end(), found.begin(), found.end(), std::back_inserter(closed));
    if (added.empty() && closed.empty())
        return {};
    std::ostringstream report;
    for (const std::string& s : added)
        report << "  new difference: " << s << "\n";
    for (const std::string& s : closed)
        report << "  no longer a difference (take it out of the known gaps): " << s << "\n";
    report << "the differences as they are now, one per line, for the known gaps:\n";
    for (const std::string& s : found)
        report << s << "\n";
    return report.str();
}

} // namespace listedrows
