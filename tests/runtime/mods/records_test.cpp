// The shared rules of the mod records and the file helpers: the identifier rule, the
// canonical integer, option values, lookups, record copies, whole-file reads, safe
// package-relative names and digests.
#include <gtest/gtest.h>

#include <unistd.h>

#include "runtime/disc/psx_sha256.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_records.h"
#include "tests/support/test_support.h"

using namespace DUREzavorV4;

// The cases draw the rule: 1 to 96 characters, taken from lower-case ASCII letters, digits, dot,
// hyphen and underscore, with no dot at either end. Doubled dots inside are allowed, and so is a
// leading hyphen, underscore or digit.
TEST(ModRecords, IdentifierRule)
{
    const struct {
        std::string id;
        bool valid;
    } cases[] = {
        {"a", true},           {"psx.cd-speed", true}, {"my_mod-2", true},        {"a..b", true},
        {"-x", true},          {"_x", true},           {"007", true},             {std::string(96, 'z'), true},
        {"", false},           {std::string(97, 'z'), false}, {".a", false},      {"a.", false},
        {"A", false},          {"a b", false},         {"a/b", false},            {"caf\xc3\xa9", false},
        {"a\\b", false},       {"Psx.bezel", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valid_id(c.id), c.valid) << "id \"" << c.id << "\"";
}

// Canonical means that each number has exactly one accepted spelling, so equal values always have
// equal text. A plus sign, leading zeros, a negative zero and surrounding spaces are refused for
// that reason. One above INT64_MAX is refused too, not wrapped or cut to the limit.
TEST(ModRecords, CanonicalInteger)
{
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", true, 0},
        {"-7", true, -7},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"+5", false, 0},
        {"05", false, 0},
        {"-0", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"5.0", false, 0},
    };
    for (const auto& c : cases) {
        // A marker that no case uses as its result: a refused text must leave the output variable
        // as it was.
        int64_t value = 12345;
        EXPECT_EQ(parse_canonical_int64(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
    }
}

TEST(ModRecords, OptionValues)
{
    // From 0 to 10 in steps of 5 the valid values are 0, 5 and 10. So 3 is refused for the step,
    // 15 and -5 for the range, and "05" and "+5" for their spelling although they mean 5.
    ModOption integer;
    integer.type = ModOptionType::integer;
    integer.min = 0;
    integer.max = 10;
    integer.step = 5;
    // No type is set, so the true and false cases also show that a new option is a boolean.
    ModOption boolean;
    ModOption choice;
    choice.type = ModOptionType::choice;
    // Each pair is a value and its label. Only the value is matched, with case respected, so
    // "fast" is valid and the label "Fast" is not.
    choice.choices = {{"fast", "Fast"}, {"slow", "Slow"}};
    ModOption wide;  // a range whose distance overflows a signed difference
    wide.type = ModOptionType::integer;
    wide.min = INT64_MIN;
    wide.max = INT64_MAX;
    // The distance from the minimum to the maximum is 2^64 - 1, which fits only an unsigned 64-bit
    // number. Both ends have to be accepted.
    wide.step = 1;

    const struct {
        const ModOption* option;
        const char* text;
        bool valid;
    } cases[] = {
        {&integer, "0", true},     {&integer, "5", true},      {&integer, "10", true},   {&integer, "3", false},
        {&integer, "15", false},   {&integer, "05", false},    {&integer, "+5", false},  {&integer, "5.0", false},
        {&integer, "-5", false},   {&boolean, "true", true},   {&boolean, "false", true}, {&boolean, "TRUE", false},
        {&boolean, "1", false},    {&choice, "fast", true},    {&choice, "Fast", false}, {&choice, "", false},
        {&wide, "9223372036854775807", true}, {&wide, "-9223372036854775808", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valid_option_value(*c.option, c.text), c.valid) << c.text;

    ModOption no_step = integer;
    // With a step of 0 even the minimum itself is refused, although it needs no step to be
    // reached.
    no_step.step = 0;
    EXPECT_FALSE(valid_option_value(no_step, "0"));
}

TEST(ModRecords, LookupsAndCopies)
{
    ModPackage package;
    EXPECT_EQ(package.format_version, 0);
    EXPECT_EQ(package.resolver, "declarative");
    EXPECT_EQ(package.save_compatibility, "shared");
    EXPECT_TRUE(package.root.empty() && package.features.empty() && package.options.empty());

    package.features = {{"a", "A", "", "", "General", false, false, false}, {"b", "B", "", "", "General", true, false, false}};
    ModOption option;
    option.feature = "a";
    option.id = "speed";
    package.options.push_back(option);
    ModPatch patch;
    // The condition maps an option id to the value it must have; it is here to give the copy below
    // a nested map to change.
    patch.conditions["speed"] = "1";
    package.patches.push_back(patch);

    ASSERT_NE(find_feature(package, "b"), nullptr);
    // Only b was built with this flag set, so the check also shows that the lookup returned the
    // right feature.
    EXPECT_TRUE(find_feature(package, "b")->default_enabled);
    EXPECT_EQ(find_feature(package, "c"), nullptr);
    EXPECT_NE(find_option(package, "a", "speed"), nullptr);
    EXPECT_EQ(find_option(package, "b", "speed"), nullptr) << "the same option id under another feature";

    // A copy has to own its options, patches and nested condition maps. The changes made to it
    // must not show in the source, which is checked afterwards.
    ModPackage copy = package;
    copy.options[0].id = "changed";
    copy.patches[0].conditions["speed"] = "2";
    copy.features.pop_back();
    EXPECT_EQ(package.options[0].id, "speed");
    EXPECT_EQ(package.patches[0].conditions.at("speed"), "1");
    EXPECT_EQ(package.features.size(), 2u);

    ModResolution plan;
    // A new plan counts as failed until something resolves it, so an untouched one cannot be taken
    // for a plan that is ready to apply.
    EXPECT_FALSE(plan.ok);
    EXPECT_TRUE(plan.fingerprint.empty() && plan.writes.empty() && plan.errors.empty() && plan.diagnostics.empty());
}

TEST(ModFiles, ReadFile)
{
    test_support::TempDir dir;
    // Starts with content, so that reading the empty file proves the old bytes are cleared. An
    // empty file is a success, not an error.
    std::vector<uint8_t> bytes{1, 2, 3};
    std::string error;

    test_support::write_file(dir / "empty", "", 0);
    EXPECT_TRUE(read_file(dir / "empty", bytes, &error)) << error;
    EXPECT_TRUE(bytes.empty());

    test_support::write_file(dir / "data", "abc", 3);
    EXPECT_TRUE(read_file(dir / "data", bytes, &error));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));

    EXPECT_FALSE(read_file(dir / "missing", bytes, &error));
    EXPECT_EQ(error, "cannot open " + (dir / "missing").string());

    // A directory can be opened but not read, hence a different message from the one for a missing
    // file.
    EXPECT_FALSE(read_file(dir.path(), bytes, &error));
    EXPECT_EQ(error, "cannot read " + dir.path().string());

    // Exactly the limit is read; one byte more is refused before anything is read.
    const auto sparse = [&](const char* name, off_t size) {
        const auto path = dir / name;
        test_support::write_file(path, "", 0);
        // Extending an empty file with truncate gives it the full length without writing the data,
        // so a file at the limit takes hardly any disk space on file systems that support holes.
        EXPECT_EQ(::truncate(path.c_str(), size), 0);
        return path;
    };
    EXPECT_TRUE(read_file(sparse("limit", off_t(kModFileLimit)), bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), kModFileLimit);
    bytes.clear();
    // Asks for the large buffer to be released before the next case; clear alone would keep its
    // capacity.
    bytes.shrink_to_fit();
    EXPECT_FALSE(read_file(sparse("over", off_t(kModFileLimit) + 1), bytes, &error));
    EXPECT_EQ(error, "archive is too large");
}

// A backslash counts as a separator just like a slash, so "a\b" passes while "..\x" and "\a" do
// not. A parent step is refused wherever it stands, even in "a/../b", which would stay inside the
// package. The last part has to be a real name, so "a/" and "a/." fail although "./a" is accepted.
// Control characters, a drive colon and names above 512 characters are refused.
TEST(ModFiles, SafeArchiveName)
{
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"manifest.toml", true}, {"data/overlay.bin", true}, {"./a", true},      {"a//b", true},
        {"a\\b", true},          {std::string(512, 'n'), true},
        {"", false},             {"../b", false},            {"a/../b", false},   {"a/../../b", false},
        {"a/..", false},         {"a/b/..", false},          {"a/", false},       {"a/.", false},
        {".", false},            {"/a", false},              {"\\a", false},      {"C:a", false},
        {"..\\x", false},        {"a\\..\\b", false},        {"a\nb", false},     {std::string("a\0b", 3), false},
        {"a\x7f", false},        {std::string(513, 'n'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe_archive_name(c.name), c.safe) << "name \"" << c.name << "\"";
}

TEST(ModFiles, Digests)
{
    // SHA-256 of no bytes, as FIPS 180-4 gives it.
    EXPECT_EQ(fingerprint_text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(fingerprint_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::vector<uint8_t> bytes{0x0A, 0xFF};
    // Digits are lower case and every byte gives two of them, so 0x0A becomes "0a" with its
    // leading zero.
    EXPECT_EQ(hex_bytes(bytes), "0aff");
    // The byte and string overloads must agree on the same content. The explicit length makes the
    // string exactly these two bytes.
    EXPECT_EQ(fingerprint_text(bytes), fingerprint_text(std::string("\x0a\xff", 2)));
    EXPECT_TRUE(is_sha256_text(fingerprint_text("x")));
    // Upper-case digits are refused even at the right length, so a digest has one spelling and can
    // be compared as text.
    EXPECT_FALSE(is_sha256_text(std::string(64, 'A')));
    EXPECT_FALSE(is_sha256_text(std::string(63, 'a')));
}
