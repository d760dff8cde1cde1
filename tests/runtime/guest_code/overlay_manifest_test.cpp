// The .ranges manifest parser, the structural check of a function's ranges, the delay-slot
// check over RAM, the code CRC, the cache's library names and the path questions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/disc/crc32.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_manifest.h"
#include "runtime/guest_code/overlay_path_canon.h"

namespace {

// Passes the length along with the bytes, so a NUL inside the text reaches the parser and does not
// end the string early.
bool parse(const std::string& text, ParsedManifest* out)
{
    return parse_manifest_text(text.data(), text.size(), out);
}

// Builds one function with the given number of 4-byte ranges, one every 8 bytes, so that no two
// touch and the count alone decides the verdict. With 16 ranges the last line is "R 80100078 4";
// the entry 80100000 lies in the first range.
std::string repeat_ranges(int count)
{
    std::string text = "F 80100000 1234\n";
    for (int i = 0; i < count; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "R %08X 4\n", 0x80100000u + 8u * static_cast<u32>(i));
        text += line;
    }
    return text;
}

// Ends in a space, so a case appends the value directly.
const std::string kProvenance = "# psxtavrix overlay provenance ";

// The text is a std::string because some cases are joined from pieces and one holds a NUL.
struct ManifestCase {
    const char* name;
    std::string text;
    bool valid;
};

// A refusal covers the whole manifest: "a second function without ranges" starts with a good
// function, and its entries must still come out empty.
TEST(OverlayManifest, TextsAcceptedAndRefused)
{
    // Numbers are hexadecimal, so the range at 801FFFF8 of length 10 ends at physical 0x200008, 8
    // bytes past RAM. Entries are compared after conversion to KSEG0, which makes 80100000 and
    // 00100000 duplicates. The line limit counts the "#" but not the line ending: "#" plus 127
    // characters passes even with CRLF. The NUL case gives its length, 29, because a std::string
    // made from the bare literal would stop at the NUL and lose the byte under test.
    const std::vector<ManifestCase> cases = {
        {"one function", "F 80100000 DEADBEEF\nR 80100000 10\n", true},
        {"CRLF lines, comments and blanks", "# made by hand\r\n\r\n  F\t80100000 1\r\nR 80100000 8\r\nFx 1 2\n", true},
        {"range before any function is ignored", "R zz\nF 80100000 1\nR 80100000 8\n", true},
        {"sixteen ranges", repeat_ranges(16), true},
        {"seventeen ranges", repeat_ranges(17), false},
        {"function without ranges", "F 80100000 1\n", false},
        {"a second function without ranges", "F 80100000 1\nR 80100000 8\nF 80100010 1\n", false},
        {"entry outside its ranges", "F 80100020 1\nR 80100000 8\n", false},
        {"no function at all", "# nothing\nP 12\n", false},
        {"second P line", "P 1\nP 2\nF 80100000 1\nR 80100000 8\n", false},
        {"P of 17 digits", "P 11112222333344445\nF 80100000 1\nR 80100000 8\n", false},
        {"P with trailing text", "P 12 x\nF 80100000 1\nR 80100000 8\n", false},
        {"F of 9 digits", "F 180100000 1\nR 80100000 8\n", false},
        {"F with a bad number", "F 8010000g 1\nR 80100000 8\n", false},
        {"R of length 0", "F 80100000 1\nR 80100000 0\n", false},
        {"R with trailing text", "F 80100000 1\nR 80100000 8 9\n", false},
        {"range ending past 2 MiB", "F 801FFFF8 1\nR 801FFFF8 10\n", false},
        {"two functions with one entry", "F 80100000 1\nR 80100000 8\nF 00100000 2\nR 80100000 8\n", false},
        {"last function with a misaligned entry", "F 80100002 1\nR 80100000 8\n", false},
        {"a line of 129 characters", "F 80100000 1\nR 80100000 8\n#" + std::string(128, 'x') + "\n", false},
        {"a line of 128 characters", "F 80100000 1\nR 80100000 8\n#" + std::string(127, 'x') + "\r\n", true},
        {"a byte above 0x7F", "F 80100000 1\nR 80100000 8\n# caf\xC3\xA9\n", false},
        {"a NUL byte", std::string("F 80100000 1\nR 80100000 8\n#\0x\n", 29), false},
    };
    for (const ManifestCase& c : cases) {
        ParsedManifest m;
        EXPECT_EQ(parse(c.text, &m), c.valid) << c.name;
        if (c.valid)
            EXPECT_FALSE(m.entries.empty()) << c.name;
        else
            EXPECT_TRUE(m.entries.empty()) << c.name;
    }
}

// The first entry is written as a physical address and comes back as 0x80100000, while the range
// start 00100040 keeps its physical form. Code that compares the two has to bring them to one form
// first.
TEST(OverlayManifest, FieldsOfAValidManifest)
{
    ParsedManifest m;
    ASSERT_TRUE(parse("P 00ABCDEF01234567\nF 00100000 DEADBEEF\nR 80100000 10\nR 00100040 8\n"
                      "F 80100044 1\nR 80100040 8\n",
                      &m));
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_TRUE(m.has_pair);
    EXPECT_EQ(m.pair_id, 0x00ABCDEF01234567ull);
    EXPECT_EQ(m.provenance, 0);
    const ManifestEntry& e = m.entries[0];
    EXPECT_EQ(e.entry, 0x80100000u) << "the entry is kept in its KSEG0 form";
    EXPECT_EQ(e.crc, 0xDEADBEEFu);
    EXPECT_EQ(e.present, 1u);
    ASSERT_EQ(e.nranges, 2);
    EXPECT_EQ(e.range_start[1], 0x00100040u) << "a range start is kept as written";
    EXPECT_EQ(e.range_len[0], 0x10u);
    EXPECT_EQ(m.entries[1].entry, 0x80100044u);
}

// The function has no ranges, so the text is refused, but the P line before it was already read. A
// caller may use the pair id after a false return, though not the entries.
TEST(OverlayManifest, PairIdIsKnownEvenWhenTheManifestIsRefused)
{
    ParsedManifest m;
    EXPECT_FALSE(parse("P 77\nF 80100000 1\n", &m));
    EXPECT_TRUE(m.has_pair);
    EXPECT_EQ(m.pair_id, 0x77u);
    EXPECT_TRUE(m.entries.empty());
}

// Provenance never decides whether the manifest is valid: each case must parse. No line gives 0;
// an unknown value or a repeated line gives -1. The value is matched exactly, so a trailing space
// makes it unknown, while the CR of a CRLF ending is dropped first.
TEST(OverlayManifest, Provenance)
{
    const std::string body = "F 80100000 1\nR 80100000 8\n";
    struct Case {
        std::string lines;
        i32 provenance;
    } cases[] = {
        {"", 0},
        {kProvenance + "hosted-v1\n", 1},
        {kProvenance + "hosted-v1\r\n", 1},
        {kProvenance + "hosted-v1 \n", -1},
        {kProvenance + "orphan-v1\n", 2},
        {kProvenance + "something\n", -1},
        {kProvenance + "hosted-v1\n" + kProvenance + "hosted-v1\n", -1},
    };
    for (const Case& c : cases) {
        ParsedManifest m;
        ASSERT_TRUE(parse(c.lines + body, &m)) << c.lines;
        EXPECT_EQ(m.provenance, c.provenance) << c.lines;
    }
}

// Leading blanks are skipped and count as consumed: "  1f " moves the cursor by 4, two blanks and
// two digits, and stops before the trailing space. Too many digits refuse the field instead of
// cutting it short, and blanks alone are no number.
TEST(OverlayManifest, HexField)
{
    struct Case {
        const char* text;
        int digits;
        bool ok;
        u64 value;
        size_t consumed;
    } cases[] = {
        {"  1f ", 8, true, 0x1F, 4},  {"\tABCDEF01", 8, true, 0xABCDEF01, 9}, {"123456789", 8, false, 0, 0},
        {"12g", 8, false, 0, 0},      {"", 8, false, 0, 0},                   {"   ", 8, false, 0, 0},
        {"FFFFFFFFFFFFFFFF", 16, true, ~0ull, 16},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        u64 value = 0;
        EXPECT_EQ(manifest_hex_field(&cursor, c.digits, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.consumed) << c.text;
        } else {
            EXPECT_EQ(cursor, c.text) << "a refused field leaves the cursor: " << c.text;
        }
    }
}

// Fills the record directly, so the structural check can be given values that the parser would
// refuse. The value-initialised e starts nranges at 0, and nranges then serves as the next free
// index; the list must fit the record's arrays.
ManifestEntry entry(u32 at, std::vector<std::pair<u32, u32>> ranges)
{
    ManifestEntry e{};
    e.entry = at;
    e.present = 1;
    for (auto [s, n] : ranges) {
        e.range_start[e.nranges] = s;
        e.range_len[e.nranges] = n;
        ++e.nranges;
    }
    return e;
}

// Ranges are half-open: 16 bytes at 80100000 hold an entry at 8010000C but not one at 80100010.
// The check is stricter than the parser about addresses, since a range start in physical form is
// refused here though a manifest may contain one.
TEST(OverlayManifest, StructuralCheck)
{
    struct Case {
        const char* name;
        ManifestEntry e;
        int valid;
    } cases[] = {
        {"one range", entry(0x80100000, {{0x80100000, 16}}), 1},
        {"entry on the last word", entry(0x8010000C, {{0x80100000, 16}}), 1},
        {"entry just past the range", entry(0x80100010, {{0x80100000, 16}}), 0},
        {"entry in the second range", entry(0x80100104, {{0x80100000, 16}, {0x80100100, 8}}), 1},
        {"overlapping ranges", entry(0x80100000, {{0x80100000, 16}, {0x8010000C, 8}}), 0},
        {"length not a multiple of 4", entry(0x80100000, {{0x80100000, 6}}), 0},
        {"physical range start", entry(0x80100000, {{0x00100000, 16}}), 0},
        {"KSEG1 entry", entry(0xA0100000, {{0x80100000, 16}}), 0},
        {"misaligned entry", entry(0x80100002, {{0x80100000, 16}}), 0},
        {"range past 2 MiB", entry(0x801FFFF0, {{0x801FFFF0, 32}}), 0},
        {"no ranges", entry(0x80100000, {}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(man_structurally_valid(&c.e), c.valid) << c.name;
    // The same record as the passing "one range" case, so only the cleared present flag can cause
    // the 0.
    ManifestEntry absent = entry(0x80100000, {{0x80100000, 16}});
    absent.present = 0;
    EXPECT_EQ(man_structurally_valid(&absent), 0);
}

// R3000 words for the delay-slot cases.
constexpr u32 kNop = 0x00000000;
// jr ra, the usual function return; like every R3000 jump it also executes the word after it.
constexpr u32 kJrRa = 0x03E00008;
constexpr u32 kAddiu = 0x24420001;   // addiu v0, v0, 1
constexpr u32 kBeq = 0x10000003;     // beq zero, zero, +3
constexpr u32 kBeql = 0x50000003;    // beql zero, zero, +3
// In REGIMM the rt field selects the branch: 0 is bltz and 1 is bgez, so 2 is neither of the plain
// forms.
constexpr u32 kBltzl = 0x04020003;   // REGIMM rt 2
constexpr u32 kBc0f = 0x41000003;    // bc0f
// j with target field 0x40000, which is 0x100000 after the shift by 2.
constexpr u32 kJ = 0x08040000;

// Copies straight into the RAM array without going over the bus. The address is a plain RAM
// offset, with no segment bits, and the words must end inside RAM.
void put_ram(u32 physical, const std::vector<u32>& words)
{
    std::memcpy(memory_get_ram_ptr() + physical, words.data(), words.size() * 4);
}

// Code passes when the word after each branch also lies in one of the ranges, so the CRC covers
// it. That may be another range, and the list need not be in address order: in the third case jr
// sits in {0, 4} and its slot in {4, 4}. A jump inside a delay slot and the branch kinds outside
// the plain set are refused even when their slot is covered.
TEST(OverlayManifest, DelaySlotCheck)
{
    constexpr u32 kAt = 0x00120000;
    struct Case {
        const char* name;
        std::vector<u32> words;
        std::vector<std::pair<u32, u32>> ranges;  // offsets from kAt, lengths
        int ok;
    } cases[] = {
        {"plain function", {kAddiu, kJrRa, kNop}, {{0, 12}}, 1},
        {"branch as the last word", {kAddiu, kAddiu, kJrRa}, {{0, 12}}, 0},
        {"delay slot in the other range", {kJrRa, kAddiu, kAddiu, kNop}, {{8, 8}, {0, 4}, {4, 4}}, 1},
        {"jump in a delay slot", {kBeq, kJ, kNop}, {{0, 12}}, 0},
        {"branch-likely", {kBeql, kNop}, {{0, 8}}, 0},
        {"REGIMM with another rt", {kBltzl, kNop}, {{0, 8}}, 0},
        {"coprocessor branch", {kBc0f, kNop}, {{0, 8}}, 0},
        {"jr with its slot outside", {kJrRa}, {{0, 4}}, 0},
        {"misaligned range", {kNop, kNop}, {{2, 4}}, 0},
    };
    for (const Case& c : cases) {
        // Only the case's own words are written. The lone jr is therefore followed by the nop left
        // from the case before, and its 0 comes from the slot being outside the ranges, not from
        // what RAM holds there.
        put_ram(kAt, c.words);
        std::vector<u32> starts, lengths;
        for (auto [off, len] : c.ranges) {
            // The check takes KSEG0 addresses: offset 8 becomes 0x80120008.
            starts.push_back(0x80000000u | (kAt + off));
            lengths.push_back(len);
        }
        EXPECT_EQ(ranges_delay_slots_hashed(starts.data(), lengths.data(), static_cast<int>(starts.size())), c.ok)
            << c.name;
    }
    // The last word of the 2 MiB: its delay slot would be at 0x80200000.
    const u32 start = 0x801FFFFC, length = 4;
    put_ram(0x1FFFFC, {kJrRa});
    EXPECT_EQ(ranges_delay_slots_hashed(&start, &length, 1), 0) << "a delay slot past the end of RAM";
}

// The higher address is listed first on purpose, so a CRC taken in address order would not match.
TEST(OverlayManifest, CodeCrcCoversTheRangesInOrder)
{
    const std::vector<u32> a = {0x11111111, 0x22222222}, b = {0x33333333};
    put_ram(0x130000, a);
    put_ram(0x130100, b);
    const u32 starts[] = {0x80130100, 0x80130000};
    const u32 lengths[] = {4, 8};
    // The expected input is one run of 12 bytes in list order, 33333333 then 11111111 22222222,
    // under a single CRC and not one per range.
    std::vector<u8> bytes(12);
    std::memcpy(bytes.data(), b.data(), 4);
    std::memcpy(bytes.data() + 4, a.data(), 8);
    EXPECT_EQ(overlay_code_crc(starts, lengths, 2), crc32_compute(bytes.data(), bytes.size()));
}

// A name is two fields of eight hex digits, optionally a third, then ".so". Digits may be in
// either case but the extension may not. The third field is not returned, yet a bad digit in it,
// or an empty field after the underscore, still refuses the name.
TEST(OverlayCacheNames, LibraryNames)
{
    struct Case {
        const char* name;
        int ok;
        u32 region, tag;
    } cases[] = {
        {"0001A000_1F2E3D4C.so", 1, 0x0001A000, 0x1F2E3D4C},
        {"0001a000_1f2e3d4c_0000ABCD.so", 1, 0x0001A000, 0x1F2E3D4C},
        {"0001A000_1F2E3D4C.SO", 0, 0, 0},
        {"0001A000-1F2E3D4C.so", 0, 0, 0},
        {"0001A000_1F2E3D4C_.so", 0, 0, 0},
        {"0001A000_1F2E3D4C_0000ABCG.so", 0, 0, 0},
        {"0001A000_1F2E3D4C.dll", 0, 0, 0},
        {"0001A00G_1F2E3D4C.so", 0, 0, 0},
    };
    for (const Case& c : cases) {
        u32 region = 0, tag = 0;
        EXPECT_EQ(psx_overlay_cache_name_parse(c.name, &region, &tag), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(region, c.region) << c.name;
            EXPECT_EQ(tag, c.tag) << c.name;
        }
    }
}

// A root matches only at a component boundary, so /cachex is not in /cache; slashes at its end are
// ignored, and the root itself does not count as inside.
TEST(OverlayPaths, RootContainmentAndComponents)
{
    struct Case {
        const char* path;
        const char* root;
        int inside;
    } cases[] = {
        {"/cache/game/a.so", "/cache", 1},  {"/cache/game/a.so", "/cache///", 1}, {"/cachex/a.so", "/cache", 0},
        {"/cache", "/cache", 0},            {"/other/a.so", "/cache", 0},         {"/a.so", "/", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cache_path_has_root(c.path, c.root), c.inside) << c.path << " in " << c.root;
    // Components compare whole and without regard to case: GCC matches gcc, but gccx and tcc2
    // match neither name.
    EXPECT_EQ(path_component_eq("/cache/game/GCC/linux-x64/x.so", "gcc"), 1);
    EXPECT_EQ(path_component_eq("/cache/gccx/tcc2/x.so", "gcc"), 0);
    EXPECT_EQ(path_component_eq("/cache/gccx/tcc2/x.so", "tcc"), 0);
    EXPECT_EQ(cache_path_equal("/a/b.so", "/a/b.so"), 1);
    EXPECT_EQ(cache_path_equal("/a/b.so", "/a/B.so"), 0) << "file names are case-sensitive here";
}

} // namespace
