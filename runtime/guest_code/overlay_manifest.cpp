/*
 * Reads the text manifest that names a library's guest functions with their code ranges, and tests
 * those ranges against guest RAM. A path goes through parse_manifest to parse_manifest_text, which
 * feeds each line to a LineParser and hands the entries over once the collected set passes its
 * checks. The other public functions take entries or bare range arrays: one checks form alone, one
 * walks the instructions now in RAM, and one hashes the same bytes. The last two answer for RAM as
 * it stands at the call, so a later write to that code makes their result stale.
 */
#include "runtime/guest_code/overlay_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/machine/memory.h"
#include "runtime/disc/crc32.h"
#include "runtime/platform/hex_text.h"

namespace {

constexpr char kProvenancePrefix[] = "# psxtavrix overlay provenance ";
constexpr size_t kProvenancePrefixLen = sizeof kProvenancePrefix - 1;
// The prefix is 31 characters and "hosted-v1" is 9, so a hosted line has nothing between the two;
// an orphan line may.
constexpr size_t kProvenanceHostedLen = 40;

// The carriage return counts as a blank, so the fields of a line ending in CR LF still parse. Line
// feeds are gone by then, split off by parse_manifest_text.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool only_blanks(const char* p)
{
    for (; *p != '\0'; ++p) {
        if (!is_blank(*p))
            return false;
    }
    return true;
}

bool ends_with(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A range of RAM offsets fit for the delay-slot walk.
bool range_in_ram(u32 start, u32 length)
{
    // The RAM test on r comes before the subtraction, so kRamSize - r cannot wrap. A start of
    // 0x801FFFF0 gives r = 0x1FFFF0 and allows at most 0x10 bytes.
    u32 r = start & kPhysMask;
    return (start & 3) == 0 && (length & 3) == 0 && length >= 4 && r < kRamSize && length <= kRamSize - r;
}

// The mask drops the two low bits and wraps the offset into RAM, so the four-byte read stays
// inside the buffer whatever r is.
u32 ram_word(u32 r)
{
    u32 w;
    std::memcpy(&w, memory_get_ram_ptr() + (r & (kRamSize - 4)), 4);
    return w;
}

// Branch means the next word is a delay slot that must be checked; Forbidden fails the whole set
// of ranges at once.
enum class Transfer { None, Branch, Forbidden };

// What an instruction word means to the delay-slot check.
Transfer classify(u32 w)
{
    u32 op = w >> 26;
    if (op == 0) {
        // Register jumps: 0x03E00008 (jr ra) has opcode 0 and function 8, so it is a Branch.
        u32 funct = w & 0x3F;
        return funct == 8 || funct == 9 ? Transfer::Branch : Transfer::None;
    }
    if (op == 1) {
        // Opcode 1 keeps its condition in the rt field; 0, 1, 16 and 17 are bltz, bgez, bltzal and
        // bgezal.
        u32 rt = (w >> 16) & 31;
        return rt == 0 || rt == 1 || rt == 16 || rt == 17 ? Transfer::Branch : Transfer::Forbidden;
    }
    if (op >= 2 && op <= 7)
        return Transfer::Branch;
    if (op >= 16 && op <= 19 && ((w >> 21) & 31) == 8)
        return Transfer::Forbidden;  // coprocessor branch
    if (op >= 20 && op <= 23)
        return Transfer::Forbidden;  // branch-likely forms
    return Transfer::None;
}

bool in_some_range(u32 r, const u32* starts, const u32* lengths, int count)
{
    for (int i = 0; i < count; ++i) {
        u32 s = starts[i] & kPhysMask;
        if (r >= s && r - s < lengths[i])
            return true;
    }
    return false;
}

// Once set, invalid stays set, yet later lines are still read, so a pair id that follows a defect
// is still found.
struct LineParser {
    ParsedManifest* out;
    bool invalid = false;
    bool seen_pair = false;
    int provenance_lines = 0;

    void line(const std::string& text)
    {
        std::string body = text;
        if (!body.empty() && body.back() == '\r')
            body.pop_back();
        if (body.size() > static_cast<size_t>(kManifestMaxLine)) {
            invalid = true;
            return;
        }
        // A NUL would end the c_str() scan below early and hide the rest of the line, so it spoils
        // the manifest, as does a non-ASCII byte.
        for (unsigned char c : text) {
            if (c == 0 || c >= 0x80) {
                invalid = true;
                return;
            }
        }
        if (body.size() > 30 && body.compare(0, kProvenancePrefixLen, kProvenancePrefix) == 0) {
            // A second provenance line turns the result to -1 even if it repeats the first;
            // neither case makes the manifest invalid.
            if (++provenance_lines > 1)
                out->provenance = -1;
            else if (body.size() == kProvenanceHostedLen && ends_with(body, "hosted-v1"))
                out->provenance = 1;
            else if (ends_with(body, "orphan-v1"))
                out->provenance = 2;
            else
                out->provenance = -1;
            return;
        }
        const char* p = text.c_str();
        while (is_blank(*p))
            ++p;
        char kind = *p;
        // The letter must stand alone: "F 80010000 1234ABCD" is a record, while "Function" is
        // skipped.
        if ((kind != 'F' && kind != 'P' && kind != 'R') || !(p[1] == '\0' || is_blank(p[1])))
            return;  // a comment
        ++p;
        if (kind == 'P') {
            u64 id;
            if (seen_pair || !manifest_hex_field(&p, 16, &id) || !only_blanks(p)) {
                invalid = true;
                return;
            }
            seen_pair = true;
            out->pair_id = id;
            out->has_pair = true;
            return;
        }
        u64 a, b;
        if (!manifest_hex_field(&p, 8, &a) || !manifest_hex_field(&p, 8, &b) || !only_blanks(p)) {
            // A malformed R before the first F passes as a comment; after one, or on an F line,
            // the defect is fatal.
            if (kind == 'F' || !out->entries.empty())
                invalid = true;
            return;
        }
        if (kind == 'F') {
            ManifestEntry e{};
            // 0x00010000, 0x80010000 and 0xA0010000 all become 0x80010000. Range starts are stored
            // below as written, so their readers mask them.
            e.entry = (static_cast<u32>(a) & kPhysMask) | 0x80000000u;
            e.crc = static_cast<u32>(b);
            e.present = 1;
            out->entries.push_back(e);
            return;
        }
        if (out->entries.empty())
            return;  // a range before any function
        ManifestEntry& e = out->entries.back();
        if (e.nranges >= kManifestMaxRanges || b == 0) {
            invalid = true;
            return;
        }
        e.range_start[e.nranges] = static_cast<u32>(a);
        e.range_len[e.nranges] = static_cast<u32>(b);
        ++e.nranges;
    }
};

bool entries_consistent(const std::vector<ManifestEntry>& entries)
{
    // Duplicates are found by physical entry: sorting puts equal values side by side for
    // adjacent_find.
    std::vector<u32> seen;
    seen.reserve(entries.size());
    for (const ManifestEntry& e : entries) {
        if (e.nranges < 1)
            return false;
        bool holds_entry = false;
        const u32 entry = e.entry & kPhysMask;
        for (int i = 0; i < e.nranges; ++i) {
            u32 s = e.range_start[i] & kPhysMask;
            u32 n = e.range_len[i];
            if (s >= kRamSize || n > kRamSize - s)
                return false;
            if (entry >= s && entry - s < n)
                holds_entry = true;
        }
        if (!holds_entry)
            return false;
        seen.push_back(entry);
    }
    std::sort(seen.begin(), seen.end());
    return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
}

} // namespace

// The cursor and *out change only on success. Leading zeros count as digits, so "080010000" fails
// with a limit of 8; 16 digits just fill the u64.
bool manifest_hex_field(const char** cursor, int max_digits, u64* out)
{
    const char* p = *cursor;
    while (is_blank(*p))
        ++p;
    u64 value = 0;
    int digits = 0;
    for (int v; (v = hex_digit_value(*p)) >= 0; ++p) {
        if (++digits > max_digits)
            return false;
        value = (value << 4) | static_cast<u64>(v);
    }
    if (digits == 0 || !(*p == '\0' || is_blank(*p)))
        return false;
    *out = value;
    *cursor = p;
    return true;
}

bool parse_manifest_text(const char* text, size_t size, ParsedManifest* out)
{
    *out = ParsedManifest{};
    ParsedManifest parsed;
    parsed.entries.reserve(1024);
    LineParser parser{&parsed};
    size_t begin = 0;
    while (begin < size) {
        const void* nl = std::memchr(text + begin, '\n', size - begin);
        // A last line without a line feed runs to the end of the text, and begin then passes size
        // and ends the loop.
        size_t end = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - text) : size;
        parser.line(std::string(text + begin, end - begin));
        begin = end + 1;
    }
    // The pair id is known as soon as its line was read, valid manifest or not.
    out->pair_id = parsed.pair_id;
    out->has_pair = parsed.has_pair;
    // This test must come first, since back() on an empty vector is undefined.
    if (parsed.entries.empty())
        return false;
    if (parser.invalid || !man_structurally_valid(&parsed.entries.back()))
        return false;
    if (!entries_consistent(parsed.entries))
        return false;
    out->entries = std::move(parsed.entries);
    out->provenance = parsed.provenance;
    return true;
}

bool parse_manifest(const char* path, ParsedManifest* out)
{
    *out = ParsedManifest{};
    // O_NOFOLLOW refuses a symbolic link as the last path component, and fstat then examines the
    // opened file itself, so a rename in between cannot swap it.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    std::string text;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[16384];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0)
            ok = false;
        else if (n == 0)
            break;
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok)
        return false;
    return parse_manifest_text(text.data(), text.size(), out);
}

int man_structurally_valid(const ManifestEntry* e)
{
    if (e == nullptr || e->present == 0 || e->nranges < 1 || e->nranges > kManifestMaxRanges)
        return 0;
    // One mask tests both segment and alignment: 0x80010000 passes, while 0xA0010000, 0x80200000
    // and 0x80010002 fail.
    if ((e->entry & 0xFFE00003u) != 0x80000000u)
        return 0;
    bool holds_entry = false;
    for (int i = 0; i < e->nranges; ++i) {
        u32 s = e->range_start[i], n = e->range_len[i];
        if ((s & 0xFFE00003u) != 0x80000000u || (n & 3) != 0 || n < 4)
            return 0;
        u32 r = s & kPhysMask;
        if (n > kRamSize - r)
            return 0;
        for (int j = 0; j < i; ++j) {
            u32 t = e->range_start[j] & kPhysMask, m = e->range_len[j];
            // Ranges are half-open, so one ending at 0x10010 may touch another starting there.
            if (r < t + m && t < r + n)
                return 0;
        }
        u32 entry = e->entry & kPhysMask;
        // The entry may be the last word of a range: start 0x10000 with length 0x10 accepts up to
        // 0x1000C.
        if (entry >= r && entry <= r + n - 4)
            holds_entry = true;
    }
    return holds_entry ? 1 : 0;
}

int ranges_delay_slots_hashed(const u32* starts, const u32* lengths, int count)
{
    if (count < 1 || count > kManifestMaxRanges)
        return 0;
    // Every range is checked before the walk, which relies on aligned starts and on ends within
    // RAM.
    for (int i = 0; i < count; ++i) {
        if (!range_in_ram(starts[i], lengths[i]))
            return 0;
    }
    for (int i = 0; i < count; ++i) {
        const u32 s = starts[i] & kPhysMask;
        for (u32 r = s; r < s + lengths[i]; r += 4) {
            Transfer t = classify(ram_word(r));
            if (t == Transfer::Forbidden)
                return 0;
            if (t == Transfer::None)
                continue;
            // The slot may lie in a different range from its branch, as when the branch is the
            // last word of one and the next range continues there.
            const u32 slot = r + 4;
            if (slot > 0x1FFFFC || !in_some_range(slot, starts, lengths, count))
                return 0;
            const u32 w = ram_word(slot);
            const u32 op = w >> 26;
            const u32 funct = w & 0x3F;
            // Wider than classify: any opcode 1 word is refused in a slot, whatever its rt field.
            if ((op == 0 && (funct == 8 || funct == 9)) || (op >= 1 && op <= 7) ||
                (op >= 16 && op <= 19 && ((w >> 21) & 31) == 8) || (op >= 20 && op <= 23))
                return 0;
        }
    }
    return 1;
}

// The CRC runs on across ranges without restarting, so their order matters. Parts outside RAM are
// left out without an error, and a count of 0 gives 0.
u32 overlay_code_crc(const u32* starts, const u32* lengths, int count)
{
    const u8* ram = memory_get_ram_ptr();
    u32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) {
        u32 r = starts[i] & kPhysMask;
        if (r >= kRamSize)
            continue;
        u32 n = lengths[i] <= kRamSize - r ? lengths[i] : kRamSize - r;
        crc = crc32_update(crc, ram + r, n);
    }
    return ~crc;
}
