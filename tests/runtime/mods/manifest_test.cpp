// The manifest reader: what a manifest.toml becomes, and the one message for the first
// rule it breaks, in reading order.
#include <gtest/gtest.h>

#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_manifest.h"
#include "tests/runtime/mods/mod_test_support.h"

using namespace DUREzavorV4;
using mod_test::header;
using mod_test::kAnyTarget;

namespace {

// The feature that the option, patch, overlay and plugin tables below name as their owner. A case
// that needs an unknown feature names g instead, which exists only where a case declares it.
const char* kFeature = "[[feature]]\nid = \"f\"\nname = \"F\"\n";

// Integer "level" 0-255, choice "mode" (fast/slow, default slow), boolean "on", of feature f.
const std::string kOptions = mod_test::level_option("f") + R"(
[[option]]
feature = "f"
id = "on"
label = "On"
type = "boolean"
)" + mod_test::mode_option("f");

// A feature-style manifest: header keys, then more top-level keys, then tables.
std::string featured(int fv, const std::string& tables, const std::string& top = "")
{
    // top has to stand before the first table: in TOML a bare key after a [[...]] header belongs
    // to that table, so a source_url placed later would land in the target. tables comes last and
    // may open tables of its own.
    return header("pkg", "1.0.0", fv) + top + kAnyTarget + kFeature + kOptions + tables;
}

// A manifest without a [[feature]] table. The reader then makes up one feature with the id legacy,
// as HeaderValues checks, so options given here need no valid feature key.
std::string legacy(int fv, const std::string& tables, const std::string& top = "")
{
    return header("pkg", "1.0.0", fv) + top + kAnyTarget + tables;
}

// body is written straight into the [[patch]] table, so its plain keys come first and a sub-table
// such as [patch.replace_from] last. Such a sub-table attaches to the latest [[patch]], which is
// why cases put an extra option table before this text and not inside it.
std::string patch(const std::string& body)
{
    return "[[patch]]\nfeature = \"f\"\n" + body;
}

// A guard of four zero bytes at an aligned address, without a replacement: cases add replace,
// replace_from or fields. Four bytes is the limit the range cases work against: a u16le at offset
// 3 would end at 5.
const std::string kMainPatch = "target = \"main_exe\"\naddress = 0x80010000\nexpected = \"00000000\"\n";
// lui $t0, 0x1234 ; ori $t0, $t0, 0x5678
const std::string kLuiOri = "expected = \"34 12 08 3c 78 56 08 35\"\n";

// One manifest and the message expected for it. A text with one fault checks that rule; a text
// with two checks which rule is reported first.
struct Case {
    const char* what;
    std::string manifest;
    std::string message;  // "" when the manifest is accepted
};

// All cases share one temporary folder that gets no payload or delta files, so a case that refers
// to one needs the folder the overlay test prepares. A mismatch is reported with the case's what,
// and the remaining cases still run.
void run(const std::vector<Case>& cases)
{
    test_support::TempDir dir;
    for (const Case& c : cases)
        EXPECT_EQ(mod_test::read_manifest_text(dir.path(), c.manifest), c.message) << c.what;
}

} // namespace

TEST(ModManifest, HeaderTargetsAndFeatures)
{
    const std::string t = kAnyTarget;
    // The second format 6 case breaks two rules and gets the link message, so author links are
    // checked before the version number. The duplicate link has a different URL: the name alone
    // decides. An empty target array gives the same message as no target at all, but feature = []
    // is an error although leaving the key out makes a legacy package. The version ../../x is
    // refused, so a version cannot carry a path.
    run({
        {"minimal legacy manifest", legacy(1, ""), ""},
        {"format 0", legacy(0, ""), "unsupported format_version"},
        {"format 6", legacy(6, ""), "unsupported format_version"},
        {"format 6 with a bad author link reports the link",
         header("pkg", "1.0.0", 6) + "[[author_link]]\nname = \"a\"\nurl = \"ftp://x\"\n" + t,
         "author link URL must use http or https"},
        {"empty author link name", header() + "[[author_link]]\nname = \"\"\nurl = \"https://x\"\n" + t,
         "empty or duplicate author link name"},
        {"duplicate author link name",
         header() + "[[author_link]]\nname = \"a\"\nurl = \"https://x\"\n[[author_link]]\nname = \"a\"\nurl = \"http://y\"\n" + t,
         "empty or duplicate author link name"},
        {"empty author link url", header() + "[[author_link]]\nname = \"a\"\nurl = \"\"\n" + t,
         "author link URL must use http or https"},
        {"source url", legacy(5, "", "source_url = \"ftp://x\"\n"), "source URL must use http or https"},
        {"package id", header("Pkg") + t, "invalid package id"},
        {"two-part version", header("pkg", "1.0") + t, "invalid semantic version"},
        {"climbing version", header("pkg", "../../x") + t, "invalid semantic version"},
        {"empty name", "format_version = 5\nid = \"pkg\"\nversion = \"1.0.0\"\nname = \"\"\n" + t, "package name is empty"},
        {"resolver", legacy(5, "", "resolver = \"magic\"\n"), "resolver must be declarative or builtin:<id>"},
        {"bare builtin resolver", legacy(5, "", "resolver = \"builtin:\"\n"), ""},
        {"save compatibility", legacy(5, "", "save_compatibility = \"private\"\n"),
         "save_compatibility must be shared or isolated"},
        {"empty game id", header() + "[[target]]\ngame_id = \"\"\n", "target game_id is empty"},
        {"no target", header(), "package has no [[target]] entries"},
        {"empty target array", header() + "target = []\n", "package has no [[target]] entries"},
        {"dependency id", legacy(5, "[[dependency]]\nid = \"Lib\"\n"), "invalid dependency id"},
        {"conflict id", legacy(5, "", "conflicts = [\"ok\", \"Bad\"]\n"), "invalid conflict id"},
        {"empty feature array", header() + "feature = []\n" + t, "package has no [[feature]] entries"},
        {"duplicate feature", featured(5, "[[feature]]\nid = \"f\"\nname = \"Again\"\n"), "invalid or duplicate feature id"},
        {"feature id", featured(5, "[[feature]]\nid = \".g\"\nname = \"G\"\n"), "invalid or duplicate feature id"},
        {"feature name", featured(5, "[[feature]]\nid = \"g\"\nname = \"\"\n"), "feature name is empty"},
    });

    // A missing required key fails with the TOML library's message, not one of ours.
    test_support::TempDir dir;
    // There is no name key at all here, unlike the empty name in the table above, which has a
    // message of its own.
    const std::string missing = mod_test::read_manifest_text(
        dir.path(), "format_version = 5\nid = \"pkg\"\nversion = \"1.0.0\"\n" + t);
    // The wording belongs to the TOML library, so only the name of the missing key is looked for.
    EXPECT_NE(missing.find("name"), std::string::npos) << missing;
    EXPECT_EQ(missing.find("package name is empty"), std::string::npos) << missing;
    // Text that is not TOML at all must still lead the user to the file at fault, so the message
    // has to mention it.
    EXPECT_NE(mod_test::read_manifest_text(dir.path(), "id = [").find("manifest.toml"), std::string::npos);
}

TEST(ModManifest, HeaderValues)
{
    test_support::TempDir dir;
    ModPackage p;
    // This is an ASSERT because the lines after it use p, which means nothing unless the manifest
    // was accepted. The source_url has no source_name beside it, so the link gets a stock name.
    ASSERT_EQ(mod_test::read_manifest_text(dir.path(),
                                           legacy(2, "", "author = \"Me\"\ndescription = \"Does things\"\n"
                                                         "source_url = \"https://example.org\"\n"),
                                           &p),
              "");
    EXPECT_EQ(p.source_name, "Project page");
    EXPECT_EQ(p.root, dir.path());
    // With no [[feature]] table the package itself becomes its single feature, and the name,
    // author and description are carried over from the header. The size is asserted first because
    // features[0] needs an element.
    ASSERT_EQ(p.features.size(), 1u);
    EXPECT_EQ(p.features[0].id, "legacy");
    EXPECT_TRUE(p.features[0].legacy);
    EXPECT_EQ(p.features[0].name, "Package pkg");
    EXPECT_EQ(p.features[0].author, "Me");
    EXPECT_EQ(p.features[0].description, "Does things");
    EXPECT_EQ(p.targets.size(), 1u);
    EXPECT_EQ(p.resolver, "declarative");

    // An explicit source_name takes the place of the stock one. The dependency gives just an id,
    // so its version falls back to *.
    ASSERT_EQ(mod_test::read_manifest_text(
                  dir.path(), legacy(5, "[[dependency]]\nid = \"lib\"\n", "source_name = \"Home\"\nsource_url = \"http://x\"\n"),
                  &p),
              "");
    EXPECT_EQ(p.source_name, "Home");
    ASSERT_EQ(p.dependencies.size(), 1u);
    EXPECT_EQ(p.dependencies[0].version, "*");
}

TEST(ModManifest, Options)
{
    // feature comes after body so that most cases can leave it out; the one that passes g finds no
    // such feature. kOptions already takes the ids level, mode and on, so a fresh option is called
    // x and the duplicate case reuses level.
    const auto option = [](const std::string& body, const std::string& feature = "f") {
        return "[[option]]\nfeature = \"" + feature + "\"\nlabel = \"X\"\n" + body;
    };
    // An integer default must lie between min and max and a whole number of steps from min. With
    // min 0, max 10 and step 3, the default 9 is three steps up and accepted, while 10 is in
    // bounds but one past a step. A step of 0 is refused. disabled_by may name an option declared
    // further down, so it can only be resolved once the feature's options are all known. An empty
    // choice list has no values, so even an empty default is not declared.
    run({
        {"unknown feature", featured(5, option("id = \"x\"\ntype = \"boolean\"\n", "g")), "option references unknown feature"},
        {"duplicate option", featured(5, option("id = \"level\"\ntype = \"boolean\"\n")), "invalid or duplicate option id"},
        {"option id", featured(5, option("id = \"X\"\ntype = \"boolean\"\n")), "invalid or duplicate option id"},
        {"boolean default", featured(5, option("id = \"x\"\ntype = \"boolean\"\ndefault = \"yes\"\n")),
         "boolean default must be true or false"},
        {"choice default", featured(5, option("id = \"x\"\ntype = \"choice\"\ndefault = \"c\"\n[[option.choice]]\nvalue = \"a\"\nlabel = \"A\"\n")),
         "choice default is not declared"},
        {"choice list empty", featured(5, option("id = \"x\"\ntype = \"choice\"\ndefault = \"\"\nchoice = []\n")),
         "choice default is not declared"},
        {"integer on a step", featured(5, option("id = \"x\"\ntype = \"integer\"\nmin = 0\nmax = 10\nstep = 3\ndefault = 9\n")), ""},
        {"integer off a step", featured(5, option("id = \"x\"\ntype = \"integer\"\nmin = 0\nmax = 10\nstep = 3\ndefault = 10\n")),
         "invalid integer bounds/default"},
        {"integer bounds", featured(5, option("id = \"x\"\ntype = \"integer\"\nmin = 5\nmax = 4\ndefault = 5\n")),
         "invalid integer bounds/default"},
        {"integer step", featured(5, option("id = \"x\"\ntype = \"integer\"\nmin = 0\nmax = 4\nstep = 0\ndefault = 0\n")),
         "invalid integer bounds/default"},
        {"integer below", featured(5, option("id = \"x\"\ntype = \"integer\"\nmin = 0\nmax = 4\ndefault = -1\n")),
         "invalid integer bounds/default"},
        {"type", featured(5, option("id = \"x\"\ntype = \"float\"\n")), "unknown option type"},
        {"disabled_by itself", featured(5, option("id = \"x\"\ntype = \"boolean\"\ndisabled_by = \"x\"\n")),
         "option disabled_by references itself"},
        {"disabled_by a choice", featured(5, option("id = \"x\"\ntype = \"boolean\"\ndisabled_by = \"mode\"\n")),
         "option disabled_by must name a boolean option in the same feature"},
        {"disabled_by declared later",
         featured(5, option("id = \"x\"\ntype = \"boolean\"\ndisabled_by = \"y\"\n") + option("id = \"y\"\ntype = \"boolean\"\n")), ""},
        {"legacy option ignores its feature key",
         legacy(5, "[[option]]\nfeature = \"nowhere\"\nid = \"x\"\nlabel = \"X\"\ntype = \"boolean\"\n"), ""},
    });

    test_support::TempDir dir;
    ModPackage p;
    // b1 writes its default as a TOML boolean and b2 as a string. Both are accepted without a
    // message, so the difference shows only in the stored value.
    ASSERT_EQ(mod_test::read_manifest_text(
                  dir.path(),
                  featured(5, option("id = \"b1\"\ntype = \"boolean\"\ndefault = true\n") +
                                  option("id = \"b2\"\ntype = \"boolean\"\ndefault = \"true\"\n")),
                  &p),
              "");
    // The result of find_option is dereferenced without a check, so the ids used here must be ones
    // the manifest declares.
    EXPECT_EQ(find_option(p, "f", "b1")->default_value, "false") << "a TOML boolean is not the string default";
    EXPECT_EQ(find_option(p, "f", "b2")->default_value, "true");
    EXPECT_EQ(find_option(p, "f", "level")->step, 1);
    EXPECT_EQ(find_option(p, "f", "mode")->choices.size(), 2u);
    // on names no group in kOptions, so this is the group an option gets by default.
    EXPECT_EQ(find_option(p, "f", "on")->group, "General");
}

TEST(ModManifest, ResourcesAndConstraints)
{
    const std::string resource = "[[resource]]\nfeature = \"f\"\nid = \"art\"\nlabel = \"Art\"\n";
    // The defaults, 4 for a and 2 for b, are the point of this text. Listed as a, b they break a
    // nondecreasing constraint, since 4 is not <= 2, and satisfy a nonincreasing one. The message
    // names the options by their labels, First and Second, not by their ids.
    const std::string ints = R"(
[[option]]
feature = "f"
id = "a"
label = "First"
type = "integer"
min = 0
max = 9
default = 4
[[option]]
feature = "f"
id = "b"
label = "Second"
type = "integer"
min = 0
max = 9
default = 2
)";
    const auto ordered = [](const std::string& rest) {
        return "[[constraint]]\nfeature = \"f\"\nkind = \"ordered_integer\"\n" + rest;
    };
    // The constraint belongs to f and asks for g, so g is declared here as well. This g has no
    // options, which makes requires_option = "mode" unknown: the name is looked up in g and not in
    // f, where it exists.
    const auto requires_g = [](const std::string& rest) {
        return "[[feature]]\nid = \"g\"\nname = \"G\"\n[[constraint]]\nfeature = \"f\"\nkind = \"requires_feature\"\n" + rest;
    };
    // Each version rule is tried with the last format that is refused: 4 for resources, 2 for
    // constraints, 3 for requires_feature. The format 2 text names options a and b that it does
    // not declare, yet gets the version message, so the version is checked before the options are
    // looked up. A misspelled kind in format 3 is reported as unknown, not as a matter of version.
    // Resources and options have separate ids, so a resource may be called level.
    run({
        {"resources before format 5", featured(4, resource), "resources require format_version 5"},
        {"resource feature", featured(5, "[[resource]]\nfeature = \"g\"\nid = \"art\"\nlabel = \"Art\"\n"),
         "resource references unknown feature"},
        {"duplicate resource", featured(5, resource + resource), "invalid or duplicate resource id"},
        {"resource label", featured(5, "[[resource]]\nfeature = \"f\"\nid = \"art\"\nlabel = \"\"\n"), "resource label is empty"},
        {"resource format", featured(5, resource + "format = \"zip\"\n"), "resource format must be file or directory"},
        {"resource sharing an option's id", featured(5, "[[resource]]\nfeature = \"f\"\nid = \"level\"\nlabel = \"L\"\n"), ""},
        {"constraints before format 3", featured(2, ordered("direction = \"nondecreasing\"\noptions = [\"a\", \"b\"]\n")),
         "constraints require format_version 3"},
        {"constraint feature", featured(5, "[[constraint]]\nfeature = \"g\"\nkind = \"ordered_integer\"\n"),
         "constraint references unknown feature"},
        {"direction", featured(5, ints + ordered("direction = \"up\"\noptions = [\"a\", \"b\"]\n")),
         "ordered_integer direction must be nondecreasing or nonincreasing"},
        {"one option", featured(5, ints + ordered("direction = \"nonincreasing\"\noptions = [\"a\"]\n")),
         "ordered_integer requires at least two options"},
        {"choice option", featured(5, ints + ordered("direction = \"nonincreasing\"\noptions = [\"a\", \"mode\"]\n")),
         "ordered_integer must reference same-feature integer options"},
        {"repeated option", featured(5, ints + ordered("direction = \"nonincreasing\"\noptions = [\"a\", \"a\"]\n")),
         "ordered_integer contains a duplicate option"},
        {"defaults out of order", featured(5, ints + ordered("direction = \"nondecreasing\"\noptions = [\"a\", \"b\"]\n")),
         "constraint defaults are invalid: First must be less than or equal to Second"},
        {"defaults in order", featured(5, ints + ordered("direction = \"nonincreasing\"\noptions = [\"a\", \"b\"]\n")), ""},
        {"requires_feature in format 3", featured(3, requires_g("requires_feature = \"g\"\n")),
         "requires_feature constraints require format_version 4"},
        {"required feature unknown", featured(4, requires_g("requires_feature = \"h\"\n")),
         "requires_feature references unknown feature"},
        {"required option alone", featured(4, requires_g("requires_feature = \"g\"\nrequires_option = \"x\"\n")),
         "requires_feature option constraint requires both requires_option and requires_value"},
        {"required option of the other feature", featured(4, requires_g("requires_feature = \"g\"\nrequires_option = \"mode\"\nrequires_value = \"fast\"\n")),
         "requires_feature references unknown option"},
        {"misspelled kind in format 3", featured(3, "[[constraint]]\nfeature = \"f\"\nkind = \"ordered\"\n"), "unknown constraint kind"},
    });

    // A required option value must be one the required feature's option can hold.
    const std::string g_mode = R"(
[[feature]]
id = "g"
name = "G"
[[option]]
feature = "g"
id = "mode"
label = "Mode"
type = "boolean"
[[constraint]]
feature = "f"
kind = "requires_feature"
requires_feature = "g"
requires_option = "mode"
)";
    // f has a choice called mode that accepts fast, but g's own mode is a boolean. The value is
    // judged by g's option, so fast is refused and true accepted.
    run({
        {"invalid required value", featured(4, g_mode + "requires_value = \"fast\"\n"), "requires_feature references invalid option value"},
        {"valid required value", featured(4, g_mode + "requires_value = \"true\"\n"), ""},
    });

    test_support::TempDir dir;
    ModPackage p;
    // The art resource gives format and required the wrong TOML types, an integer and a string.
    // Neither is an error: they read as file and not required. The second table uses folder, which
    // passes the check that refused zip and is not turned into directory.
    ASSERT_EQ(mod_test::read_manifest_text(dir.path(),
                                           featured(5, resource + "format = 5\nrequired = \"yes\"\n" +
                                                           "[[resource]]\nfeature = \"f\"\nid = \"dir\"\nlabel = \"D\"\nformat = \"folder\"\n"),
                                           &p),
              "");
    ASSERT_EQ(p.resources.size(), 2u);
    EXPECT_EQ(p.resources[0].format, "file");
    EXPECT_FALSE(p.resources[0].required);
    EXPECT_EQ(p.resources[1].format, "folder") << "stored as written";
}

// A patch has a guard, the expected bytes, and exactly one source of new bytes: a literal, an
// option's value, or a list of fields. Even an empty fields array counts as a form. The MIPS
// encoding needs a guard that is a linked LUI/ORI pair: 34 12 08 3c is the little-endian word
// 0x3C081234, which loads register 8. In the refused guard with 28 35, the word 0x35285678 reads
// register 9 instead, so the ORI does not continue what the LUI began.
TEST(ModManifest, Patches)
{
    // Its maximum is one more than a byte can hold, so it fails as u8 where level's 0-255 just
    // fits.
    const std::string big = "[[option]]\nfeature = \"f\"\nid = \"big\"\nlabel = \"B\"\ntype = \"integer\"\nmin = 0\nmax = 256\ndefault = 0\n";
    // The header opens a sub-table of the patch, so this text has to come after all of the patch's
    // plain keys.
    const auto from = [](const std::string& rest) { return "[patch.replace_from]\n" + rest; };
    // Four bytes at user offset 2046 end at 2050 and cross the 2048-byte sector; at 2044 they end
    // exactly on the boundary and fit. Target disc means the raw stream, where 2046 is well inside
    // a 2352-byte sector. In guest memory, four bytes at 0xFFFFFFFC reach the very end of the
    // 32-bit space and a fifth is too many. Offset 8796093022208 is 2048 * 2^32, so its sector
    // index no longer fits in 32 bits. The guard "_ _" holds only separators and so counts as
    // empty.
    run({
        {"patch feature", featured(5, "[[patch]]\nfeature = \"g\"\n" + kMainPatch + "replace = \"01000000\"\n"),
         "patch references unknown feature"},
        {"target", featured(5, patch("target = \"cdrom\"\noffset = 0\nexpected = \"00\"\nreplace = \"01\"\n")),
         "patch target must be main_exe, disc_raw, or disc_user"},
        {"address", featured(5, patch("target = \"main_exe\"\naddress = -1\nexpected = \"00\"\nreplace = \"01\"\n")),
         "patch address is negative"},
        {"offset", featured(5, patch("target = \"disc\"\noffset = -1\nexpected = \"00\"\nreplace = \"01\"\n")),
         "patch offset is negative"},
        {"empty guard", featured(5, patch("target = \"disc\"\noffset = 0\nexpected = \"_ _\"\nreplace = \"\"\n")),
         "patch expected must be non-empty hex"},
        {"odd guard", featured(5, patch("target = \"disc\"\noffset = 0\nexpected = \"000\"\nreplace = \"01\"\n")),
         "patch expected must be non-empty hex"},
        {"no form", featured(5, patch(kMainPatch)), "patch requires exactly one of replace, replace_from, or fields"},
        {"two forms", featured(5, patch(kMainPatch + "replace = \"01000000\"\nfields = []\n")),
         "patch requires exactly one of replace, replace_from, or fields"},
        {"replace length", featured(5, patch(kMainPatch + "replace = \"010000\"\n")),
         "patch expected/replace must be equal-length non-empty hex"},
        {"user sector crossed", featured(5, patch("target = \"disc_user\"\noffset = 2046\nexpected = \"00000000\"\nreplace = \"01000000\"\n")),
         "disc patch may not cross a sector boundary"},
        {"user sector kept", featured(5, patch("target = \"disc_user\"\noffset = 2044\nexpected = \"00000000\"\nreplace = \"01000000\"\n")), ""},
        {"raw sector kept", featured(5, patch("target = \"disc\"\noffset = 2046\nexpected = \"00000000\"\nreplace = \"01000000\"\n")), ""},
        {"last guest word", featured(5, patch("target = \"main_exe\"\naddress = 0xFFFFFFFC\nexpected = \"00000000\"\nreplace = \"01000000\"\n")), ""},
        {"past the guest space", featured(5, patch("target = \"main_exe\"\naddress = 0xFFFFFFFC\nexpected = \"0000000000\"\nreplace = \"0100000000\"\n")),
         "main_exe patch exceeds 32-bit guest address space"},
        {"sector index", featured(5, patch("target = \"disc_user\"\noffset = 8796093022208\nexpected = \"00\"\nreplace = \"01\"\n")),
         "disc patch LBA exceeds runtime index range"},
        {"replace_from in format 1", featured(1, patch(kMainPatch + from("option = \"level\"\nencoding = \"u8\"\n"))),
         "replace_from requires format_version 2"},
        {"replace_from key", featured(5, patch(kMainPatch + from("option = \"level\"\nencoding = \"u8\"\nbogus = 1\n"))),
         "replace_from has unknown field: bogus"},
        {"replace_from offset", featured(5, patch(kMainPatch + from("option = \"level\"\nencoding = \"u8\"\noffset = -1\n"))),
         "replace_from offset must not be negative"},
        {"replace_from encoding", featured(5, patch(kMainPatch + from("option = \"level\"\nencoding = \"u64le\"\n"))),
         "replace_from encoding is unsupported"},
        {"omit_when_default in format 2", featured(2, patch(kMainPatch + from("option = \"level\"\nencoding = \"u8\"\nomit_when_default = true\n"))),
         "typed MIPS encodings and omit_when_default require format_version 3"},
        {"replace_from choice option", featured(5, patch(kMainPatch + from("option = \"mode\"\nencoding = \"u8\"\n"))),
         "replace_from must reference a same-feature integer option"},
        {"replace_from beyond guard", featured(5, patch(kMainPatch + from("option = \"level\"\nencoding = \"u16le\"\noffset = 3\n"))),
         "replace_from value exceeds expected byte range"},
        {"u8 fits 0-255", featured(5, patch(kMainPatch + from("option = \"level\"\nencoding = \"u8\"\n"))), ""},
        {"u8 and 256", featured(5, big + patch(kMainPatch + from("option = \"big\"\nencoding = \"u8\"\n"))),
         "replace_from option range/addend does not fit encoding"},
        {"u8 and a negative addend", featured(5, patch(kMainPatch + from("option = \"level\"\nencoding = \"u8\"\naddend = -1\n"))),
         "replace_from option range/addend does not fit encoding"},
        {"mips on the disc", featured(5, patch("target = \"disc\"\noffset = 0\n" + kLuiOri + from("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"))),
         "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without an addend"},
        {"mips unaligned", featured(5, patch("target = \"main_exe\"\naddress = 0x80010002\n" + kLuiOri + from("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"))),
         "typed MIPS LUI/ORI encoding requires one aligned complete main_exe instruction pair at offset zero without an addend"},
        {"mips pair", featured(5, patch("target = \"main_exe\"\naddress = 0x80010000\n" + kLuiOri + from("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"))), ""},
        {"mips lui into r0", featured(5, patch("target = \"main_exe\"\naddress = 0x80010000\nexpected = \"34 12 00 3c 78 56 00 34\"\n" + from("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"))),
         "typed MIPS encoding guard is not a linked LUI/ORI register pair"},
        {"mips ori from another register", featured(5, patch("target = \"main_exe\"\naddress = 0x80010000\nexpected = \"34 12 08 3c 78 56 28 35\"\n" + from("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"))),
         "typed MIPS encoding guard is not a linked LUI/ORI register pair"},
        {"mips in format 2", featured(2, patch("target = \"main_exe\"\naddress = 0x80010000\n" + kLuiOri + from("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"))),
         "typed MIPS encodings and omit_when_default require format_version 3"},
    });
}

// Fields are several small writes at offsets within one guard, each a literal or an option's
// value. They must stay inside the guard and may not share a byte. when_integer compares an
// integer option with a constant and needs format 4, as fields do.
TEST(ModManifest, SparseFieldsAndPredicates)
{
    // Each call adds one more entry to the latest patch, so a case can chain two of them to make
    // them overlap.
    const auto field = [](const std::string& rest) { return "[[patch.fields]]\n" + rest; };
    // Eight bytes of guard that hold a real LUI/ORI pair, in contrast to kMainPatch, whose four
    // zero bytes are too short for one.
    const std::string pair_patch = "target = \"main_exe\"\naddress = 0x80010000\n" + kLuiOri;
    // This field owns bytes 0-1 and 4-5 of the guard, the little-endian immediates of the two
    // instructions. A literal at offset 5 therefore overlaps the ORI immediate, while offset 2,
    // the register byte 0x08 of the LUI, is free for another field.
    const std::string mips_field = field("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n");
    // Used after replace, since a plain key that follows this header belongs to when_integer. That
    // is how not = true becomes an unknown field of it.
    const auto when = [](const std::string& rest) { return "[patch.when_integer]\n" + rest; };
    // The selectable values are 0, 10, 20 and so on up to 100. The step is what makes equality and
    // order differ: eq 15 could not be true for a value the user can pick and is refused, while gt
    // 15 separates 10 from 20 and is accepted. The bounds hold for order as well, so lt 101 is
    // refused.
    const std::string levels = "[[option]]\nfeature = \"f\"\nid = \"steps\"\nlabel = \"S\"\ntype = \"integer\"\nmin = 0\nmax = 100\nstep = 10\ndefault = 0\n";
    // replace makes a field literal; option, encoding or addend make it dynamic. Having both
    // kinds, or neither, is refused, and an addend alone is an incomplete dynamic field. The end
    // of a field counts, not just its offset: two bytes at offset 3 end at 5, past the guard's
    // four. level with an addend of 1 can reach 256, which does not fit u8. Literals at 0-1 and at
    // 1 share byte 1 and so overlap.
    run({
        {"fields in format 3", featured(3, patch(kMainPatch + field("replace = \"01\"\n"))), "sparse patch fields require format_version 4"},
        {"no fields", featured(5, patch(kMainPatch + "fields = []\n")), "sparse patch fields must not be empty"},
        {"field key", featured(5, patch(kMainPatch + field("replace = \"01\"\nsize = 1\n"))), "sparse patch field has unknown field: size"},
        {"field offset", featured(5, patch(kMainPatch + field("offset = -2\nreplace = \"01\"\n"))), "sparse patch field offset must not be negative"},
        {"addend alone", featured(5, patch(kMainPatch + field("addend = 1\n"))), "sparse dynamic field requires option and encoding"},
        {"literal and addend", featured(5, patch(kMainPatch + field("replace = \"01\"\naddend = 1\n"))),
         "sparse patch field requires exactly one of literal replace or option encoding"},
        {"neither form", featured(5, patch(kMainPatch + field("offset = 1\n"))),
         "sparse patch field requires exactly one of literal replace or option encoding"},
        {"field encoding", featured(5, patch(kMainPatch + field("option = \"level\"\nencoding = \"u24\"\n"))), "sparse dynamic field encoding is unsupported"},
        {"field option", featured(5, patch(kMainPatch + field("option = \"on\"\nencoding = \"u8\"\n"))),
         "sparse dynamic field must reference a same-feature integer option"},
        {"field range", featured(5, patch(kMainPatch + field("option = \"level\"\nencoding = \"u8\"\naddend = 1\n"))),
         "sparse dynamic field option range/addend does not fit encoding"},
        {"field past guard", featured(5, patch(kMainPatch + field("offset = 3\noption = \"level\"\nencoding = \"u16le\"\n"))),
         "sparse patch field exceeds expected guard"},
        {"literal past guard", featured(5, patch(kMainPatch + field("offset = 3\nreplace = \"0102\"\n"))), "sparse patch field exceeds expected guard"},
        {"empty literal", featured(5, patch(kMainPatch + field("replace = \"\"\n"))), "sparse patch literal field must be non-empty hex"},
        {"mips field short guard", featured(5, patch(kMainPatch + field("option = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"))),
         "sparse typed MIPS field requires an aligned linked main_exe LUI/ORI guard without an addend"},
        {"mips field and a literal in its ORI immediate", featured(5, patch(pair_patch + mips_field + field("offset = 5\nreplace = \"ff\"\n"))),
         "sparse patch fields overlap"},
        {"mips field and a byte of the LUI it does not own", featured(5, patch(pair_patch + mips_field + field("offset = 2\noption = \"level\"\nencoding = \"u8\"\n"))), ""},
        {"two literals", featured(5, patch(kMainPatch + field("offset = 0\nreplace = \"0102\"\n") + field("offset = 1\nreplace = \"03\"\n"))),
         "sparse patch fields overlap"},
        {"when_integer in format 3", featured(3, levels + patch(kMainPatch + "replace = \"01000000\"\n" + when("option = \"steps\"\nop = \"eq\"\nvalue = 10\n"))),
         "when_integer requires format_version 4"},
        {"when_integer key", featured(5, levels + patch(kMainPatch + "replace = \"01000000\"\n" + when("option = \"steps\"\nop = \"eq\"\nvalue = 10\nnot = true\n"))),
         "when_integer has unknown field: not"},
        {"when_integer op", featured(5, levels + patch(kMainPatch + "replace = \"01000000\"\n" + when("option = \"steps\"\nop = \"==\"\nvalue = 10\n"))),
         "when_integer op must be eq, ne, lt, le, gt, or ge"},
        {"when_integer option", featured(5, levels + patch(kMainPatch + "replace = \"01000000\"\n" + when("option = \"mode\"\nop = \"eq\"\nvalue = 10\n"))),
         "when_integer must reference a same-feature integer option"},
        {"when_integer bounds", featured(5, levels + patch(kMainPatch + "replace = \"01000000\"\n" + when("option = \"steps\"\nop = \"lt\"\nvalue = 101\n"))),
         "when_integer value is outside option bounds"},
        {"equality between steps", featured(5, levels + patch(kMainPatch + "replace = \"01000000\"\n" + when("option = \"steps\"\nop = \"eq\"\nvalue = 15\n"))),
         "when_integer equality value is not selectable"},
        {"order between steps", featured(5, levels + patch(kMainPatch + "replace = \"01000000\"\n" + when("option = \"steps\"\nop = \"gt\"\nvalue = 15\n"))), ""},
    });

    test_support::TempDir dir;
    ModPackage p;
    // The guard mixes upper and lower case, an underscore, a space and a tab written as a TOML
    // escape, and must still read as four bytes. The first patch sets its own order, which may be
    // negative; the second leaves it out.
    ASSERT_EQ(mod_test::read_manifest_text(dir.path(),
                                           featured(5, patch("target = \"disc\"\noffset = 16\nexpected = \"DE_AD be\\tEF\"\nreplace = \"00 00 00 00\"\norder = -3\n") +
                                                           patch(pair_patch + mips_field)),
                                           &p),
              "");
    ASSERT_EQ(p.patches.size(), 2u);
    EXPECT_EQ(p.patches[0].target, ModPatchTarget::disc_raw);
    EXPECT_EQ(p.patches[0].expected, (ModBytes{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(p.patches[0].order, -3);
    EXPECT_EQ(p.patches[1].order, 1) << "the position among the patch tables";
    ASSERT_EQ(p.patches[1].fields.size(), 1u);
    EXPECT_EQ(p.patches[1].fields[0].encoding, ModValueEncoding::mips_lui_ori_u32);
}

// A patch can name its conditions in two ways, the when_option/when_value pair and the when table.
// The reader takes both together, and naming one option in both is an error only if the values
// differ.
TEST(ModManifest, Conditions)
{
    // A complete literal patch, so that only the condition added to it can be at fault. The cases
    // write when as an inline table, which keeps it a plain key of this patch.
    const std::string base = kMainPatch + "replace = \"01000000\"\n";
    // Condition values are text, even for an integer option, and must be values the option can
    // hold: 256 is one past level's maximum. The plugin case has when_value without when_option,
    // the mirror of the first case, and is refused by the same rule with its own message.
    run({
        {"when_option alone", featured(5, patch(base + "when_option = \"mode\"\n")),
         "patch condition requires both when_option and when_value"},
        {"same value twice", featured(5, patch(base + "when_option = \"mode\"\nwhen_value = \"fast\"\nwhen = { mode = \"fast\" }\n")), ""},
        {"conflicting values", featured(5, patch(base + "when_option = \"mode\"\nwhen_value = \"fast\"\nwhen = { mode = \"slow\" }\n")),
         "patch has conflicting conditions for mode"},
        {"unknown option", featured(5, patch(base + "when = { speed = \"1\" }\n")), "patch references unknown option"},
        {"invalid value", featured(5, patch(base + "when = { level = \"256\" }\n")), "patch condition has invalid option value"},
        {"plugin condition", featured(5, "[[plugin]]\nfeature = \"f\"\nid = \"psx.pgxp\"\nwhen_value = \"x\"\n"),
         "plugin condition requires both when_option and when_value"},
    });

    test_support::TempDir dir;
    ModPackage p;
    // on is written first, yet mode ends up in when_option: the pair repeats the condition whose
    // id sorts first, not the first one in the text. conditions holds both.
    ASSERT_EQ(mod_test::read_manifest_text(dir.path(), featured(5, patch(base + "when = { on = \"true\", mode = \"fast\" }\n")), &p), "");
    EXPECT_EQ(p.patches[0].conditions.size(), 2u);
    EXPECT_EQ(p.patches[0].when_option, "mode") << "the smallest option id";
    EXPECT_EQ(p.patches[0].when_value, "fast");
    // A bare true is refused here, unlike in a boolean option's default, where it is accepted and
    // reads as false. Only the refusal is checked, not its wording.
    EXPECT_NE(mod_test::read_manifest_text(dir.path(), featured(5, patch(base + "when = { on = true }\n"))), "")
        << "a condition value of another TOML type";
}

// These tables point at files beside the manifest, so the test fills its own folder and loops over
// the cases itself. run would read them in a folder without those files.
TEST(ModManifest, OverlaysPluginsAndDerivedDiscs)
{
    test_support::TempDir dir;
    const std::string payload = "PAYLOAD!";
    test_support::write_file(dir / "payload.bin", payload.data(), payload.size());
    // The case that uses this file gives the right hash for empty content, so the emptiness alone
    // must cause the refusal.
    test_support::write_file(dir / "empty.bin", "", 0);
    // One byte that is no VCDIFF data. A manifest that names it is still accepted, so the reader
    // does not decode the delta.
    test_support::write_file(dir / "delta.vcdiff", "x", 1);
    const std::string sha = fingerprint_text(payload);
    const std::string disc_target = "[[target]]\ngame_id = \"G\"\ndisc_sha256 = \"" + mod_test::digest('d') + "\"\n";
    // extra_target is added behind a target that has its disc hash, so the case with game H shows
    // that a single target without one is enough to refuse the overlays.
    const auto overlays = [&](const std::string& tables, int fv = 5, const std::string& extra_target = "") {
        return header("pkg", "1.0.0", fv) + disc_target + extra_target + kFeature + kOptions + tables;
    };
    // The payload hash is left to rest, because several cases spoil it. rest goes last so that it
    // can end in the when_feature sub-table.
    const auto overlay = [&](const std::string& rest, const std::string& file = "payload.bin") {
        return "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 4096\nfile = \"" + file + "\"\n" + rest;
    };
    // Computed from the payload itself, so a case that uses it with payload.bin passes the
    // checksum and can fail only on the rule it is about.
    const std::string good = "sha256 = \"" + sha + "\"\n";
    // The package and feature named here are not declared by the manifest, and that is accepted,
    // while the upper-case id Other is refused: the form of the ids is checked, not their
    // existence. Since the header opens a table, the version key that one case appends becomes an
    // unknown field of when_feature and not of the overlay.
    const std::string when_feature = "[overlay.when_feature]\npackage = \"other\"\nfeature = \"x\"\nenabled = false\n";
    // output_size is not written here, so each case has to supply it through rest.
    const auto derived = [&](const std::string& rest, const std::string& patch = "delta.vcdiff") {
        return "[[derived_disc]]\npatch = \"" + patch + "\"\npatch_sha256 = \"" + mod_test::digest('a') +
               "\"\noutput_sha256 = \"" + mod_test::digest('b') + "\"\n" + rest;
    };
    // The overlay with feature g has no other key, so the owner is checked before the target is
    // read. A hash must be well formed and must also match the payload. Target disc, which a patch
    // accepts, is refused for an overlay. Overlays need a feature-style manifest, and even an
    // empty overlay array is refused in a legacy one; derived discs are the reverse. A missing
    // payload is reported with its full path, a missing delta with the path as the manifest wrote
    // it.
    const std::vector<Case> cases = {
        {"accepted overlay", overlays(overlay(good + "expected_sha256 = \"" + mod_test::digest('e') + "\"\n" + when_feature)), ""},
        {"overlay in a legacy manifest", legacy(5, "", "overlay = []\n"), "disc overlays require explicit [[feature]] ownership"},
        {"overlay feature", overlays("[[overlay]]\nfeature = \"g\"\n"), "overlay references unknown feature"},
        {"overlay on \"disc\"", overlays("[[overlay]]\nfeature = \"f\"\ntarget = \"disc\"\n"), "overlay target must be disc_raw or disc_user"},
        {"overlay offset", overlays("[[overlay]]\nfeature = \"f\"\ntarget = \"disc_raw\"\noffset = -1\n"), "overlay offset is negative"},
        {"overlay climbing out", overlays(overlay(good, "../payload.bin")), "overlay file path is unsafe"},
        {"overlay absolute", overlays(overlay(good, "/etc/passwd")), "overlay file path is unsafe"},
        {"upper-case stock hash", overlays(overlay(good + "expected_sha256 = \"" + std::string(64, 'E') + "\"\n")),
         "overlay hashes must be lowercase SHA-256"},
        {"short payload hash", overlays(overlay("sha256 = \"abc\"\n")), "overlay hashes must be lowercase SHA-256"},
        {"missing payload", overlays(overlay(good, "gone.bin")), "cannot open " + (dir / "gone.bin").string()},
        {"empty payload", overlays(overlay("sha256 = \"" + fingerprint_text("") + "\"\n", "empty.bin")), "overlay payload is empty"},
        {"changed payload", overlays(overlay("sha256 = \"" + mod_test::digest('0') + "\"\n")), "overlay payload checksum failed"},
        {"when_feature in format 3", overlays(overlay(good + when_feature), 3), "overlay when_feature requires format_version 4"},
        {"when_feature key", overlays(overlay(good + when_feature + "version = \"1\"\n")), "overlay when_feature has unknown field: version"},
        {"when_feature id", overlays(overlay(good + "[overlay.when_feature]\npackage = \"Other\"\nfeature = \"x\"\nenabled = true\n")),
         "overlay when_feature references an invalid id"},
        {"a target without the disc hash", overlays(overlay(good), 5, "[[target]]\ngame_id = \"H\"\n"),
         "feature disc overlays require an exact disc_sha256 on every [[target]]"},
        {"plugin in a legacy manifest", legacy(5, "[[plugin]]\nfeature = \"legacy\"\nid = \"psx.pgxp\"\n"), "plugins require explicit [[feature]] ownership"},
        {"plugin in format 4", featured(4, "[[plugin]]\nfeature = \"f\"\nid = \"psx.pgxp\"\n"), "plugins require format_version 5"},
        {"plugin feature", featured(5, "[[plugin]]\nfeature = \"g\"\nid = \"psx.pgxp\"\n"), "plugin references unknown feature"},
        {"plugin id", featured(5, "[[plugin]]\nfeature = \"f\"\nid = \"psx/pgxp\"\n"), "invalid plugin id"},
        {"unknown plugin is the resolution's business", featured(5, "[[plugin]]\nfeature = \"f\"\nid = \"not.built.in\"\n"), ""},
        {"derived disc in a feature-style manifest", featured(5, derived("output_size = 1\n")),
         "derived_disc is a legacy conversion artifact and may not be used by feature-style packages"},
        {"derived disc kind", legacy(5, derived("output_size = 1\nkind = \"bsdiff\"\n")), "derived_disc kind must be vcdiff"},
        {"derived disc path", legacy(5, derived("output_size = 1\n", "../delta.vcdiff")), "derived_disc patch path is unsafe"},
        {"derived disc hashes", legacy(5, "[[derived_disc]]\npatch = \"delta.vcdiff\"\npatch_sha256 = \"A\"\noutput_size = 1\noutput_sha256 = \"b\"\n"),
         "derived_disc hashes must be lowercase SHA-256"},
        {"derived disc size", legacy(5, derived("output_size = 0\n")), "derived_disc output_size must be positive"},
        {"derived disc delta missing", legacy(5, derived("output_size = 1\n", "sub/none.vcdiff")),
         "derived_disc patch asset is missing: sub/none.vcdiff"},
        {"derived disc condition on a package option",
         legacy(5, "[[option]]\nid = \"lang\"\nlabel = \"L\"\ntype = \"boolean\"\n" + derived("output_size = 1\nwhen_option = \"lang\"\nwhen_value = \"true\"\n")), ""},
        {"derived disc condition on an unknown option", legacy(5, derived("output_size = 1\nwhen = { lang = \"true\" }\n")),
         "derived_disc references unknown option"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mod_test::read_manifest_text(dir.path(), c.manifest), c.message) << c.what;

    ModPackage p;
    // The second [[overlay]] header ends the first one's when_feature table, so the condition
    // belongs to the first overlay alone.
    ASSERT_EQ(mod_test::read_manifest_text(dir.path(), overlays(overlay(good + when_feature) + overlay(good + "order = 9\n")), &p), "");
    ASSERT_EQ(p.overlays.size(), 2u);
    // The manifest wrote just payload.bin; the package holds it joined to the manifest's folder,
    // with the size measured from the file.
    EXPECT_EQ(p.overlays[0].file, dir / "payload.bin");
    EXPECT_EQ(p.overlays[0].size, payload.size());
    EXPECT_TRUE(p.overlays[0].has_when_feature);
    EXPECT_FALSE(p.overlays[0].when_feature_enabled);
    // This overlay has no when_feature table, so true is simply what the field holds by default.
    EXPECT_TRUE(p.overlays[1].when_feature_enabled);
    EXPECT_EQ(p.overlays[0].order, 0);
    EXPECT_EQ(p.overlays[1].order, 9);
}

// Calls the helpers directly, which also reaches inputs the manifests above do not, such as ranges
// at the limits of int64_t.
TEST(ModManifest, ValueRules)
{
    ModBytes bytes;
    // Empty text is valid hex for no bytes at all. That a patch's guard may not be empty is
    // therefore a separate rule, not something this helper enforces.
    EXPECT_TRUE(parse_hex_bytes("", bytes));
    EXPECT_TRUE(bytes.empty());
    // Underscores, spaces and line breaks are skipped and letters may be in either case. Six
    // digits remain, which make three bytes.
    EXPECT_TRUE(parse_hex_bytes("0a_FF \n10", bytes));
    EXPECT_EQ(bytes, (ModBytes{0x0A, 0xFF, 0x10}));
    // Three digits leave half a byte over, and a blank does not pad it.
    EXPECT_FALSE(parse_hex_bytes("0a f", bytes));
    // A 0x prefix is not skipped: x is no hex digit, so the text is refused.
    EXPECT_FALSE(parse_hex_bytes("0x10", bytes));

    // Both min + addend and max + addend must fit. 1..256 with -1 becomes 0..255 and fits u8,
    // while 0..255 with -1 starts at -1 and does not. The MIPS pair holds 32 bits, so 0xFFFFFFFF +
    // 1 is too large. In the last two rows the plain int64_t sum would overflow, which is
    // undefined in C++, so the answer must not depend on computing it that way.
    const struct {
        int64_t min, max;
        ModValueEncoding encoding;
        int64_t addend;
        bool fits;
    } ranges[] = {
        {0, 255, ModValueEncoding::u8, 0, true},          {0, 256, ModValueEncoding::u8, 0, false},
        {0, 255, ModValueEncoding::u8, -1, false},        {1, 256, ModValueEncoding::u8, -1, true},
        {0, 65535, ModValueEncoding::u16le, 0, true},     {0, 0xFFFFFFFF, ModValueEncoding::u32le, 0, true},
        {0, 0xFFFFFFFF, ModValueEncoding::mips_lui_ori_u32, 1, false},
        {0, INT64_MAX, ModValueEncoding::u32le, 1, false}, {INT64_MIN, 0, ModValueEncoding::u32le, -1, false},
    };
    for (const auto& r : ranges)
        EXPECT_EQ(option_range_fits_encoding(r.min, r.max, r.encoding, r.addend), r.fits) << r.min << ".." << r.max;

    // As little-endian words these are 0x3C081234 and 0x35085678. Register 8 is the target of the
    // LUI and both source and target of the ORI, which is what links the two.
    const uint8_t linked[8] = {0x34, 0x12, 0x08, 0x3c, 0x78, 0x56, 0x08, 0x35};
    // The same shape with register 0 in all three places. On MIPS that register always reads as
    // zero, so the pair cannot build a value and is refused although the registers match.
    const uint8_t into_zero[8] = {0x34, 0x12, 0x00, 0x3c, 0x78, 0x56, 0x00, 0x34};
    EXPECT_TRUE(linked_lui_ori_pair(linked));
    EXPECT_FALSE(linked_lui_ori_pair(into_zero));
}
