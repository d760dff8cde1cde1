// The resolution of the installed packages and the user's selection into a mod plan:
// activation, validation and dependency order; expansion of patches, overlays, plugins,
// resources and derived discs; collisions; the canonical text and fingerprint.
#include <gtest/gtest.h>

#include "runtime/mods/mod_canonical.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_registry.h"
#include "tests/runtime/mods/mod_test_support.h"

using namespace DUREzavorV4;
using mod_test::digest;
using mod_test::header;
using mod_test::kAnyTarget;

namespace fs = std::filesystem;

namespace {

// Plans below are resolved for this game, executable and disc. A target matches by naming them or
// by using "*" for the game; the cases for another disc use digest('0'), and those for another
// game use OTHER.
const std::string kGame = "SLUS-00001";
const std::string kExe = digest('e');
const std::string kDisc = digest('d');

// One manifest to install. The body follows the header directly, so top-level keys such as
// conflicts and resolver have to open it: in TOML a key placed after a table header belongs to
// that table.
struct Installed {
    std::string id;
    std::string version;
    std::string body;  // everything after the header
};

// With default_enabled the package joins the plan without a state file. kFeatureOff leaves the key
// out, so its package stays inactive when no state turns it on.
const std::string kFeatureOn = "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n";
const std::string kFeatureOff = "[[feature]]\nid = \"f\"\nname = \"F\"\n";

// The range text comes back unchanged in the error, as in "app requires lib ^1.0.0". The default
// "*" serves the cases where only the presence, state or order of the dependency matters.
std::string dependency(const std::string& id, const std::string& range = "*")
{
    return "[[dependency]]\nid = \"" + id + "\"\nversion = \"" + range + "\"\n";
}

// A store with the packages and the state file, scanned and loaded.
class Plan {
public:
    // Packages are written first, then the state file, and reload comes last because it reads both
    // into the manager. An empty state writes no file, so activation rests on the defaults alone.
    // Tests that later change a manifest or the state file have to reload again before they
    // resolve.
    Plan(const std::vector<Installed>& packages, const std::string& state)
    {
        for (const Installed& p : packages)
            store_.install(p.id, p.version, header(p.id, p.version) + p.body);
        if (!state.empty())
            test_support::write_file(store_.root() / "state.toml", state.data(), state.size());
        store_.reload();
    }
    ModResolution resolve(const std::string& disc = kDisc) { return store_.manager().resolve(kGame, kExe, disc); }
    mod_test::Store& store() { return store_; }

private:
    mod_test::Store store_;
};

// The plan holds pointers to packages in dependency order; as ids, a whole order can be compared
// at once. A failed plan gives an empty list, because it keeps no packages.
std::vector<std::string> ids(const ModResolution& plan)
{
    std::vector<std::string> out;
    for (const ModPackage* p : plan.packages)
        out.push_back(p->id);
    return out;
}

// The text starts with a newline and has no format_version, so it has to be appended to a state
// that already opens with one.
std::string feature_state(const std::string& package, bool enabled)
{
    return "\n[[feature]]\npackage_id = \"" + package + "\"\nid = \"f\"\nenabled = " + (enabled ? "true" : "false") + "\n";
}

} // namespace

// Each case gets a store of its own, so nothing carries over to the next. Unless the state pins a
// version, the highest installed one is taken: with lib 1.2.0 and 2.0.0, app's ^1.0.0 fails, while
// pinning lib to 1.2.0 resolves it. Target and conflict checks pass over packages that are off,
// yet a pinned version that is not installed is an error even for a package with nothing switched
// on.
TEST(ModResolve, ActivationValidationAndOrder)
{
    const std::string t = kAnyTarget;
    const std::string lib = t + kFeatureOn;
    const struct {
        const char* what;
        std::vector<Installed> packages;
        // Empty means that no state file is written; otherwise this is the whole text of
        // state.toml, beginning with its format_version.
        std::string state;
        // The full list, in order. Problems are gathered instead of stopping at the first, so the
        // last case expects the missing dependency zz ahead of the conflict with b.
        std::vector<std::string> errors;
        // Ids in plan order: a dependency before its user, otherwise by id. With b needing a and c
        // standing alone, that is a, b, c. The list is empty for a failed plan and also for a
        // valid one with nothing active.
        std::vector<std::string> order;
    } cases[] = {
        {"a range that holds", {{"lib", "1.2.0", lib}, {"app", "1.0.0", t + dependency("lib", "^1.0.0") + kFeatureOn}}, "", {}, {"lib", "app"}},
        {"the highest version breaks the range",
         {{"lib", "1.2.0", lib}, {"lib", "2.0.0", lib}, {"app", "1.0.0", t + dependency("lib", "^1.0.0") + kFeatureOn}}, "",
         {"app requires lib ^1.0.0"}, {}},
        {"the chosen version keeps the range",
         {{"lib", "1.2.0", lib}, {"lib", "2.0.0", lib}, {"app", "1.0.0", t + dependency("lib", "^1.0.0") + kFeatureOn}},
         "format_version = 2\n[[package]]\nid = \"lib\"\nversion = \"1.2.0\"\n", {}, {"lib", "app"}},
        {"an exact range", {{"lib", "1.2.0", lib}, {"app", "1.0.0", t + dependency("lib", ">=1.3.0") + kFeatureOn}}, "",
         {"app requires lib >=1.3.0"}, {}},
        {"the dependency switched off", {{"lib", "1.0.0", lib}, {"app", "1.0.0", t + dependency("lib") + kFeatureOn}},
         "format_version = 2\n" + feature_state("lib", false), {"app requires enabled package lib"}, {}},
        {"conflicts", {{"a", "1.0.0", "conflicts = [\"b\"]\n" + t + kFeatureOn}, {"b", "1.0.0", lib}}, "", {"a conflicts with b"}, {}},
        {"a conflict that is off", {{"a", "1.0.0", "conflicts = [\"b\"]\n" + t + kFeatureOn}, {"b", "1.0.0", t + kFeatureOff}}, "", {}, {"a"}},
        {"a cycle", {{"a", "1.0.0", t + dependency("b") + kFeatureOn}, {"b", "1.0.0", t + dependency("a") + kFeatureOn}}, "",
         {"dependency cycle includes a"}, {}},
        {"dependencies first, then by id",
         {{"b", "1.0.0", t + dependency("a") + kFeatureOn}, {"a", "1.0.0", lib}, {"c", "1.0.0", lib}}, "", {}, {"a", "b", "c"}},
        {"a chosen version that is gone, though switched off", {{"x", "1.0.0", t}},
         "format_version = 2\n[[package]]\nid = \"x\"\nversion = \"9.9.9\"\n", {"selected package/version is not installed: x"}, {}},
        {"a legacy package without a selection is off", {{"x", "1.0.0", t}}, "", {}, {}},
        {"another disc", {{"x", "1.0.0", "[[target]]\ngame_id = \"*\"\ndisc_sha256 = \"" + digest('0') + "\"\n" + kFeatureOn}}, "",
         {"package does not target this game/image: x"}, {}},
        {"another disc, switched off", {{"x", "1.0.0", "[[target]]\ngame_id = \"*\"\ndisc_sha256 = \"" + digest('0') + "\"\n" + kFeatureOff}},
         "", {}, {}},
        {"the second target fits",
         {{"x", "1.0.0", "[[target]]\ngame_id = \"OTHER\"\n[[target]]\ngame_id = \"" + kGame + "\"\nexe_sha256 = \"" + kExe +
                             "\"\ndisc_sha256 = \"" + kDisc + "\"\n" + kFeatureOn}},
         "", {}, {"x"}},
        {"another game", {{"x", "1.0.0", "[[target]]\ngame_id = \"OTHER\"\n" + kFeatureOn}}, "", {"package does not target this game/image: x"}, {}},
        {"a stored value the option cannot hold",
         {{"x", "1.0.0", t + kFeatureOn + "[[option]]\nfeature = \"f\"\nid = \"level\"\nlabel = \"L\"\ntype = \"integer\"\nmin = 0\nmax = 3\ndefault = 0\n"}},
         "format_version = 2\n[[feature]]\npackage_id = \"x\"\nid = \"f\"\nenabled = true\n[feature.values]\nlevel = \"7\"\n",
         {"x/f: invalid value for level"}, {}},
        {"a resolver that is not built in", {{"x", "1.0.0", "resolver = \"builtin:nope\"\n" + lib}}, "",
         {"x: built-in resolver is unavailable: nope"}, {}},
        {"a constraint the selection breaks",
         {{"x", "1.0.0", t + kFeatureOn +
                             "[[option]]\nfeature = \"f\"\nid = \"lo\"\nlabel = \"Low\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 0\n"
                             "[[option]]\nfeature = \"f\"\nid = \"hi\"\nlabel = \"High\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 9\n"
                             "[[constraint]]\nfeature = \"f\"\nkind = \"ordered_integer\"\ndirection = \"nondecreasing\"\noptions = [\"lo\", \"hi\"]\n"}},
         "format_version = 2\n[[feature]]\npackage_id = \"x\"\nid = \"f\"\nenabled = true\n[feature.values]\nlo = 5\nhi = 4\n",
         {"x/f: Low must be less than or equal to High"}, {}},
        {"every problem at once",
         {{"a", "1.0.0", "conflicts = [\"b\"]\n" + t + dependency("zz") + kFeatureOn}, {"b", "1.0.0", lib}}, "",
         {"a requires enabled package zz", "a conflicts with b"}, {}},
    };
    for (const auto& c : cases) {
        Plan plan(c.packages, c.state);
        const ModResolution result = plan.resolve();
        EXPECT_EQ(result.errors, c.errors) << c.what;
        // Errors and ok have to agree: a failed plan names at least one error. Later tests count
        // on this when they print errors[0] after a failed ok check.
        EXPECT_EQ(result.ok, c.errors.empty()) << c.what;
        EXPECT_EQ(ids(result), c.order) << c.what;
        // A plan has a fingerprint exactly when it is ok; the valid cases with no active package
        // have one as well.
        EXPECT_EQ(result.fingerprint.empty(), !result.ok) << c.what;
    }
}

namespace {

// Options of feature f: integer "level" (0-255, default 0), choice "mode" (default
// slow), integer "steps" (0-100 by 10).
const std::string kPatchOptions = mod_test::level_option("f") + R"(
[[option]]
feature = "f"
id = "steps"
label = "Steps"
type = "integer"
min = 0
max = 100
step = 10
default = 0
)" + mod_test::mode_option("f");

// The entries land in [feature.values], the last table of the text, so they have to be plain key =
// value lines, each with its own newline.
std::string values(const std::string& package, const std::string& entries)
{
    return "format_version = 2\n[[feature]]\npackage_id = \"" + package + "\"\nid = \"f\"\nenabled = true\n[feature.values]\n" +
           entries;
}

// The body lands inside the [[patch]] table: plain keys such as expected, order or when_option
// have to come before any subtable it opens, like [patch.replace_from]. Several results can be
// joined, and the joining order is their manifest order.
std::string patch(const std::string& body, const std::string& address = "0x80010000")
{
    return "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = " + address + "\n" + body;
}

// A dense write prints as guard>replacement, for instance 00000000>01000000. A sparse one has no
// dense bytes, so its fields follow the > directly: 0000000000> 0=09 3=aa owns offsets 0 and 3 of
// a five-byte guard. The address is not part of the text.
std::string line(const ModResolution::Write& w)
{
    std::string text = hex_bytes(w.expected) + ">" + hex_bytes(w.bytes);
    for (const auto& f : w.fields)
        text += " " + std::to_string(f.offset) + "=" + hex_bytes(f.bytes);
    return text;
}

} // namespace

// A patch yields no write when its condition fails or when the encoded bytes equal the guard. With
// omit_when_default it is the option's default that drops the write instead. So level = 5 over a
// guard of 05 gives nothing in the first form and 05>05 in the second.
TEST(ModResolve, PatchExpansion)
{
    const std::string pkg = std::string(kAnyTarget) + kFeatureOn + kPatchOptions;
    // The words are little-endian: 34120a3c is 0x3c0a1234 and 78564a35 is 0x354a5678, so each
    // instruction keeps its 16-bit immediate in its first two bytes. The encoding splits a value
    // over the two: 171 is 0x000000ab, giving 0000 for lui and ab00 for ori, while the opcode and
    // register bytes stay as in the guard.
    const std::string lui_ori = "expected = \"34120a3c78564a35\"\n";  // lui t2 ; ori t2, t2
    const struct {
        const char* what;
        std::string patches;
        std::string values;  // feature f's stored values
        // Expected writes as line() prints them, sorted by the patch's order key and then by place
        // in the manifest: the two patches with order = 5 follow the one without the key, though
        // one of them is declared first. In the addend case 2 + 256 is 0x0102, stored as 02 01
        // from offset 1, which turns aabbccdd into aa0201dd.
        std::vector<std::string> writes;
    } cases[] = {
        {"a literal", patch("expected = \"00000000\"\nreplace = \"01000000\"\n"), "", {"00000000>01000000"}},
        {"a condition that holds by default", patch("expected = \"00\"\nreplace = \"01\"\nwhen_option = \"mode\"\nwhen_value = \"slow\"\n"), "", {"00>01"}},
        {"a condition the choice breaks", patch("expected = \"00\"\nreplace = \"01\"\nwhen_option = \"mode\"\nwhen_value = \"slow\"\n"),
         "mode = \"fast\"\n", {}},
        {"when_integer", patch("expected = \"00\"\nreplace = \"01\"\n[patch.when_integer]\noption = \"steps\"\nop = \"ge\"\nvalue = 30\n"),
         "steps = 40\n", {"00>01"}},
        {"when_integer below", patch("expected = \"00\"\nreplace = \"01\"\n[patch.when_integer]\noption = \"steps\"\nop = \"ge\"\nvalue = 30\n"),
         "steps = 20\n", {}},
        {"order first, then manifest order",
         patch("expected = \"00\"\nreplace = \"01\"\norder = 5\n") + patch("expected = \"00\"\nreplace = \"01\"\n", "0x80020000") +
             patch("expected = \"00\"\nreplace = \"02\"\norder = 5\n", "0x80030000"),
         "", {"00>01", "00>01", "00>02"}},
        {"u16 with an addend", patch("expected = \"aabbccdd\"\n[patch.replace_from]\noption = \"level\"\nencoding = \"u16le\"\noffset = 1\naddend = 256\n"),
         "level = 2\n", {"aabbccdd>aa0201dd"}},
        {"omitted at its default", patch("expected = \"00\"\n[patch.replace_from]\noption = \"level\"\nencoding = \"u8\"\nomit_when_default = true\n"),
         "", {}},
        {"encoding to the guard gives nothing", patch("expected = \"05\"\n[patch.replace_from]\noption = \"level\"\nencoding = \"u8\"\n"),
         "level = 5\n", {}},
        {"encoding to the guard, kept as a choice", patch("expected = \"05\"\n[patch.replace_from]\noption = \"level\"\nencoding = \"u8\"\nomit_when_default = true\n"),
         "level = 5\n", {"05>05"}},
        {"a MIPS pair", patch(lui_ori + "[patch.replace_from]\noption = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"), "level = 171\n",
         {"34120a3c78564a35>00000a3cab004a35"}},
        {"sparse fields, sorted, the unchanged one left out",
         patch("expected = \"0000000000\"\n[[patch.fields]]\noffset = 3\nreplace = \"aa\"\n[[patch.fields]]\noffset = 0\noption = \"level\"\nencoding = \"u8\"\n"
               "[[patch.fields]]\noffset = 1\noption = \"steps\"\nencoding = \"u8\"\n"),
         "level = 9\n", {"0000000000> 0=09 3=aa"}},
        {"a sparse patch that changes nothing", patch("expected = \"00\"\n[[patch.fields]]\noption = \"level\"\nencoding = \"u8\"\n"), "", {}},
        {"a sparse MIPS field", patch(lui_ori + "[[patch.fields]]\noption = \"level\"\nencoding = \"mips_lui_ori_u32\"\n"), "level = 255\n",
         {"34120a3c78564a35> 0=0000 4=ff00"}},
    };
    for (const auto& c : cases) {
        // No stored values means no state file at all: the options take their defaults and f is on
        // through default_enabled.
        Plan plan({{"p", "1.0.0", pkg + c.patches}}, c.values.empty() ? "" : values("p", c.values));
        const ModResolution result = plan.resolve();
        // A failed plan keeps no writes, which would look right to the cases that expect none, so
        // ok is checked before the lists are compared.
        ASSERT_TRUE(result.ok) << c.what << ": " << (result.errors.empty() ? "" : result.errors[0]);
        std::vector<std::string> writes;
        for (const auto& w : result.writes)
            writes.push_back(line(w));
        EXPECT_EQ(writes, c.writes) << c.what;
    }

    // A value the encoding cannot hold (a record changed behind the reader's back).
    Plan plan({{"p", "1.0.0", pkg + patch("expected = \"00\"\n[patch.replace_from]\noption = \"level\"\nencoding = \"u8\"\n") +
                                  patch("expected = \"0000\"\n[[patch.fields]]\noption = \"level\"\nencoding = \"u8\"\n", "0x80020000")}},
              values("p", "level = 256\n"));
    // A reference into the loaded records, so resolve sees the change made below. A reload after
    // it would read the manifest again and undo the change.
    ModPackage& stored = plan.store().manager().packages.at("p").at("1.0.0");
    // options[0] is level, as kPatchOptions puts it first. Raising its limit from 255 to 300 lets
    // the stored 256 pass the range check and reach the u8 encoder, which holds at most 255.
    stored.options[0].max = 300;
    const ModResolution result = plan.resolve();
    EXPECT_FALSE(result.ok);
    // Both patches report, one through the dense path and one through the sparse path, so a failed
    // encoding does not end the expansion.
    EXPECT_EQ(result.errors, (std::vector<std::string>{"p/f: could not encode replace_from option level",
                                                       "p/f: could not encode sparse field option level"}));
    // One bad patch empties the whole plan; no partial list of writes is left that could be
    // applied.
    EXPECT_TRUE(result.writes.empty() && result.packages.empty());
}

// Packages a and b bring one patch each, and the plan compares them byte by byte where their
// ranges overlap. The guards have to agree on the shared bytes, and bytes that both own have to be
// equal. Overlap alone is no collision, and addresses are compared within one target only:
// 0x80010000 in main_exe and in disc_user are different places.
TEST(ModResolve, Collisions)
{
    const std::string pkg = std::string(kAnyTarget) + kFeatureOn;
    const auto at = [](const char* address, const std::string& body) {
        return "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = " + std::string(address) + "\n" + body;
    };
    const struct {
        const char* what;
        // Patch text for package a and package b. Neither depends on the other, so a comes first
        // by id; b is then the one reported and a the one it ran into.
        std::string a, b;
        // Writes left in the plan. Two identical writes merge into one; writes that only agree on
        // a shared byte both stay, as with 0102 at 0x80010000 and 02 at 0x80010001.
        size_t writes;
        // The reported range ends one past the last byte. In the guard case a covers 0x80010000 to
        // 0x80010003 and b starts at 0x80010002. There both guards hold 00, but at 0x80010003 a
        // expects 00 and b expects 11. The replacements differ at that byte too, and still only
        // the guard is reported.
        std::vector<std::string> errors;
    } cases[] = {
        {"the same write twice", at("0x80010000", "expected = \"0000\"\nreplace = \"0101\"\n"),
         at("0x80010000", "expected = \"0000\"\nreplace = \"0101\"\n"), 1, {}},
        {"the same bytes under another guard", at("0x80010000", "expected = \"00000000\"\nreplace = \"01000000\"\n"),
         at("0x80010002", "expected = \"0011\"\nreplace = \"0011\"\n"), 0,
         {"b/f has an incompatible guard at main_exe:0x80010003-0x80010004 with a/f"}},
        {"owned bytes that differ", at("0x80010000", "expected = \"0000\"\nreplace = \"0102\"\n"),
         at("0x80010001", "expected = \"00\"\nreplace = \"03\"\n"), 0, {"b/f collides at main_exe:0x80010001-0x80010002 with a/f"}},
        {"owned bytes that agree", at("0x80010000", "expected = \"0000\"\nreplace = \"0102\"\n"),
         at("0x80010001", "expected = \"00\"\nreplace = \"02\"\n"), 2, {}},
        {"a shared guard with disjoint owned bytes",
         at("0x80010000", "expected = \"00000000\"\n[[patch.fields]]\noffset = 0\nreplace = \"aa\"\n"),
         at("0x80010000", "expected = \"00000000\"\n[[patch.fields]]\noffset = 2\nreplace = \"bb\"\n"), 2, {}},
        {"one disc view against another", at("0x80010000", "expected = \"00\"\nreplace = \"01\"\n"),
         "[[patch]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 0x80010000\nexpected = \"11\"\nreplace = \"02\"\n", 2, {}},
    };
    for (const auto& c : cases) {
        Plan plan({{"a", "1.0.0", pkg + c.a}, {"b", "1.0.0", pkg + c.b}}, "");
        const ModResolution result = plan.resolve();
        EXPECT_EQ(result.errors, c.errors) << c.what;
        EXPECT_EQ(result.ok ? result.writes.size() : 0u, c.writes) << c.what;
        if (!c.errors.empty()) {
            ASSERT_EQ(result.diagnostics.size(), 1u) << c.what;
            const auto& d = result.diagnostics[0];
            // The diagnostic repeats the error text and adds both parties as separate fields, so a
            // reader can match it to a feature without parsing the message.
            EXPECT_EQ(d.message, c.errors[0]);
            EXPECT_EQ(d.package + "/" + d.feature + " " + d.other_package + "/" + d.other_feature, "b/f a/f") << c.what;
        }
    }
}

// Each block builds its own store. A plugin id may be claimed by one package only, repeats within
// one feature are merged, and at most one derived disc may be active, which is counted after the
// conditions are settled.
TEST(ModResolve, PluginsResourcesOverlaysAndDiscs)
{
    const std::string t = kAnyTarget;
    // Text appended to the result still falls into this [[plugin]] table; that is how the second
    // block gives one entry order = -1.
    const auto plugin = [](const char* id, const char* feature = "f") {
        return "[[plugin]]\nfeature = \"" + std::string(feature) + "\"\nid = \"" + id + "\"\n";
    };
    {
        // a names psx.pgxp twice and b once, yet a single error is expected: a's own repeat is
        // merged, and only b clashes.
        Plan plan({{"a", "1.0.0", t + kFeatureOn + plugin("psx.pgxp") + plugin("psx.pgxp")},
                   {"b", "1.0.0", t + kFeatureOn + plugin("psx.pgxp")}},
                  "");
        const ModResolution result = plan.resolve();
        EXPECT_EQ(result.errors, (std::vector<std::string>{"b/f collides at plugin:psx.pgxp with a/f"}));
        ASSERT_EQ(result.diagnostics.size(), 1u);
        EXPECT_EQ(result.diagnostics[0].resource, "plugin:psx.pgxp");
    }
    {
        // Three entries become two plugins. The -1 moves psx.pgxp ahead of psx.cd-speed, although
        // it is declared later, because entries without the key sort after it.
        Plan plan({{"a", "1.0.0", t + kFeatureOn + plugin("psx.cd-speed") + plugin("psx.pgxp") + "order = -1\n" + plugin("psx.pgxp")}}, "");
        const ModResolution result = plan.resolve();
        ASSERT_TRUE(result.ok) << result.errors[0];
        ASSERT_EQ(result.plugins.size(), 2u) << "the same plugin twice in one feature is one plugin, silently";
        EXPECT_EQ(result.plugins[0].id, "psx.pgxp") << "order first";
        EXPECT_EQ(result.plugins[1].id, "psx.cd-speed");
    }
    {
        // Only art is marked required. extra is left unselected as well and must not show up among
        // the errors.
        const std::string resources = "[[resource]]\nfeature = \"f\"\nid = \"art\"\nlabel = \"Art\"\nrequired = true\n"
                                      "[[resource]]\nfeature = \"f\"\nid = \"extra\"\nlabel = \"Extra\"\n";
        // The unknown plugin id does not stop the resource check, so both errors appear, the
        // plugin's first.
        Plan plan({{"a", "1.0.0", t + kFeatureOn + plugin("not.here") + resources}}, "");
        EXPECT_EQ(plan.resolve().errors, (std::vector<std::string>{"a/f: trusted plugin is unavailable: not.here",
                                                                   "a/f: required resource not selected: art"}));
    }
    {
        // The text ends inside the [[derived_disc]] table, so the when_option and when_value lines
        // appended in the loop below become its condition.
        const std::string delta = "[[derived_disc]]\npatch = \"d.vcdiff\"\npatch_sha256 = \"" + digest('1') +
                                  "\"\noutput_size = 700\noutput_sha256 = \"" + digest('2') + "\"\n";
        // The option names no feature and these manifests declare none, so it belongs to the
        // implicit legacy feature. No value is stored for it, so its default of true decides the
        // conditions.
        const std::string lang = "[[option]]\nid = \"lang\"\nlabel = \"L\"\ntype = \"boolean\"\ndefault = \"true\"\n";
        // Starts empty because the packages need a delta file beside the manifest, which the
        // constructor has no way to add.
        Plan plan({}, "");
        for (const char* id : {"a", "b", "c"}) {
            plan.store().add_file(id, "1.0.0", "d.vcdiff", "delta");
            plan.store().install(id, "1.0.0", header(id) + t + lang + delta + "when_option = \"lang\"\nwhen_value = \"" +
                                                  (std::string(id) == "c" ? "false" : "true") + "\"\n");
        }
        // A package without declared features is off unless it is selected, so each of the three
        // is enabled at package level. Otherwise no provider would be active and there would be
        // nothing to report.
        const std::string state = "format_version = 2\n[[package]]\nid = \"a\"\nenabled = true\n[[package]]\nid = \"b\"\nenabled = true\n"
                                  "[[package]]\nid = \"c\"\nenabled = true\n";
        test_support::write_file(plan.store().root() / "state.toml", state.data(), state.size());
        plan.store().reload();
        EXPECT_EQ(plan.resolve().errors, (std::vector<std::string>{"more than one derived-disc provider is active: a, b"}))
            << "c's condition does not hold";
    }
}

// The payload is seven bytes. At offset 100 it covers 100 to 106, with O at 100, V at 101, E at
// 102 and R at 103, and the collisions below follow from these positions. Identical overlays
// merge; any other overlap has to agree byte by byte.
TEST(ModResolve, Overlays)
{
    const std::string payload = "OVERLAY";
    const std::string target = "[[target]]\ngame_id = \"*\"\ndisc_sha256 = \"" + kDisc + "\"\n";
    // The digest is computed from the payload, so the manifest fits the file until the file is
    // rewritten. extra comes last because it may open a subtable such as [overlay.when_feature].
    const auto overlay = [&](const char* offset, const std::string& extra = "") {
        return "[[overlay]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = " + std::string(offset) +
               "\nfile = \"data/o.bin\"\nsha256 = \"" + fingerprint_text(payload) + "\"\n" + extra;
    };
    // Writes the payload and the manifest but does not reload, so several packages can be added
    // before a single scan.
    const auto package = [&](mod_test::Store& store, const std::string& id, const std::string& body) {
        store.add_file(id, "1.0.0", "data/o.bin", payload);
        store.install(id, "1.0.0", header(id) + target + kFeatureOn + body);
    };
    {
        Plan plan({}, "");
        package(plan.store(), "a", overlay("100") + "[[patch]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 102\nexpected = \"00\"\nreplace = \"45\"\n");
        package(plan.store(), "b", overlay("100"));
        package(plan.store(), "c", overlay("103", "[overlay.when_feature]\npackage = \"a\"\nfeature = \"f\"\nenabled = false\n"));
        // Until this call the manager knows none of the three packages. c's overlay at 103 would
        // put O where a's has R, a collision if its condition held.
        plan.store().reload();
        ModResolution result = plan.resolve();
        ASSERT_TRUE(result.ok) << result.errors[0];
        ASSERT_EQ(result.overlays.size(), 1u) << "the same overlay twice is kept once; c waits for a/f to be off";
        EXPECT_EQ(std::string(result.overlays[0].data.begin(), result.overlays[0].data.end()), payload);
        EXPECT_EQ(result.writes.size(), 1u) << "the write's byte agrees with the overlay (E)";

        // The payload changed after installation; a write that disagrees with an overlay.
        plan.store().add_file("b", "1.0.0", "data/o.bin", "CHANGED");
        // CHANGED is as long as OVERLAY, so the size gives nothing away and the digest has to
        // tell. There is no reload in between: resolve itself notices the changed file.
        result = plan.resolve();
        EXPECT_EQ(result.errors, (std::vector<std::string>{"b/f: overlay payload changed after installation"}));
        // Puts b's payload back, so the errors of the next plan come from the moved write alone.
        plan.store().add_file("b", "1.0.0", "data/o.bin", payload);
        // Installs a afresh with its patch moved from 102 to 101, where the payload holds V (0x56)
        // and not the 0x45 being written. The manifest itself changes this time, hence the reload.
        plan.store().install("a", "1.0.0", header("a") + target + kFeatureOn + overlay("100") +
                                               "[[patch]]\nfeature = \"f\"\ntarget = \"disc_user\"\noffset = 101\nexpected = \"00\"\nreplace = \"45\"\n");
        plan.store().reload();
        // a is reported against itself, so an overlay and a write of the same feature get no
        // exemption. b's overlay is reported too, although it duplicates a's.
        result = plan.resolve();
        // Both overlays disagree with the write at 101 (0x65): 'V' against 'E'.
        EXPECT_EQ(result.errors, (std::vector<std::string>{"a/f collides at disc_user:0x65-0x66 with a/f",
                                                           "b/f collides at disc_user:0x65-0x66 with a/f"}));
    }
    {
        // a covers 100 to 106 and b covers 98 to 104, so they share 100 to 104. At 100 a has O
        // while b is already at its third letter, E; 100 is 0x64.
        Plan plan({}, "");
        package(plan.store(), "a", overlay("100"));
        package(plan.store(), "b", overlay("98"));
        plan.store().reload();
        const ModResolution result = plan.resolve();
        EXPECT_EQ(result.errors, (std::vector<std::string>{"b/f collides at disc_user:0x64-0x65 with a/f"}))
            << "the first differing byte of the common range";
    }
}

// The three resolvers end in three ways: success with writes, failure without a message and
// failure with one. The plan checks the writes it is handed and supplies a message when a failing
// resolver gave none.
TEST(ModResolve, BuiltinResolvers)
{
    // The registry is shared by the whole process, so names left by another test could make a
    // registration below fail.
    mod_clear_builtin_resolvers_for_tests();
    int calls = 0;
    // The lambda holds a reference to calls, so it must not stay registered once this test has
    // returned; the clear at the end removes it.
    ASSERT_TRUE(mod_register_builtin_resolver("emit", [&](const ModPackage& p, const ModSelection&, const ModBuiltinResolverContext& context,
                                                            std::vector<ModResolution::Write>& writes, std::vector<std::string>&) {
        ++calls;
        // The set of active packages is settled before resolvers run, and it includes the
        // resolver's own package.
        EXPECT_EQ(context.active_packages->count(p.id), 1u);
        writes.push_back({ModPatchTarget::main_exe, 0x80010000, {0}, {1}, {}, p.id, "f"});
        // Two guard bytes stand against one replacement byte, with no sparse fields. The resolver
        // still returns true, so rejecting this is left to the plan.
        writes.push_back({ModPatchTarget::main_exe, 0x80010010, {0, 0}, {1}, {}, p.id, "f"});  // malformed
        return true;
    }));
    // Fails without adding an error, so the plan reports "q: built-in resolver failed" itself.
    ASSERT_TRUE(mod_register_builtin_resolver("quiet", [](auto&&...) { return false; }));
    // Its own message is enough; no generic failure line is expected beside it.
    ASSERT_TRUE(mod_register_builtin_resolver("loud", [](const ModPackage&, const ModSelection&, const ModBuiltinResolverContext&,
                                                         std::vector<ModResolution::Write>&, std::vector<std::string>& errors) {
        errors.push_back("loud: no");
        return false;
    }));
    EXPECT_FALSE(mod_register_builtin_resolver("emit", [](auto&&...) { return true; })) << "the first one stays";
    // A name with a capital letter is refused, and so is an empty function.
    EXPECT_FALSE(mod_register_builtin_resolver("Bad", [](auto&&...) { return true; }));
    EXPECT_FALSE(mod_register_builtin_resolver("empty", ModBuiltinResolver()));

    const std::string body = std::string(kAnyTarget) + kFeatureOn;
    Plan plan({{"e", "1.0.0", "resolver = \"builtin:emit\"\n" + body},
               {"l", "1.0.0", "resolver = \"builtin:loud\"\n" + body},
               {"q", "1.0.0", "resolver = \"builtin:quiet\"\n" + body}},
              "");
    const ModResolution result = plan.resolve();
    // Package e alone names emit, and the refused second registration under that name must not
    // have replaced the counting one.
    EXPECT_EQ(calls, 1);
    // e comes before l and q in the plan, yet its error is last: emitted writes are checked after
    // the resolvers have run.
    EXPECT_EQ(result.errors, (std::vector<std::string>{"loud: no", "q: built-in resolver failed", "e/f: resolver emitted invalid write"}));
    mod_clear_builtin_resolvers_for_tests();
}

// The exact text is fixed here because the fingerprint is its digest: a change of format would
// change the fingerprints of unchanged plans. alpha covers the implicit legacy feature with a
// dense write; beta covers named features with a sparse write, an overlay, a plugin and a
// resource.
TEST(ModResolve, CanonicalTextAndFingerprint)
{
    const std::string payload = "PAY";
    const std::string disc_target = "[[target]]\ngame_id = \"*\"\ndisc_sha256 = \"" + kDisc + "\"\n";
    Plan plan({}, "");
    mod_test::Store& store = plan.store();
    // No [[feature]] is declared, so the options and the patch fall to the feature legacy. mute
    // gives no default and comes out as false.
    store.install("alpha", "2.0.0",
                  header("alpha", "2.0.0") + kAnyTarget +
                      "[[option]]\nid = \"speed\"\nlabel = \"S\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 1\n"
                      "[[option]]\nid = \"mute\"\nlabel = \"M\"\ntype = \"boolean\"\n"
                      "[[patch]]\ntarget = \"main_exe\"\naddress = 0x80010000\nexpected = \"00004024\"\n"
                      "[patch.replace_from]\noption = \"speed\"\nencoding = \"u8\"\n");
    store.add_file("beta", "1.0.0", "o.bin", payload);
    // The feature off stays disabled, but it and its option n still have to appear in the text.
    store.install("beta", "1.0.0",
                  header("beta") + disc_target + "[[feature]]\nid = \"on\"\nname = \"On\"\ndefault_enabled = true\n"
                      "[[feature]]\nid = \"off\"\nname = \"Off\"\n"
                      "[[option]]\nfeature = \"on\"\nid = \"tint\"\nlabel = \"T\"\ntype = \"choice\"\ndefault = \"red\"\n"
                      "[[option.choice]]\nvalue = \"red\"\nlabel = \"Red\"\n[[option.choice]]\nvalue = \"blue\"\nlabel = \"Blue\"\n"
                      "[[option]]\nfeature = \"off\"\nid = \"n\"\nlabel = \"N\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 4\n"
                      "[[patch]]\nfeature = \"on\"\ntarget = \"disc_raw\"\noffset = 0x1000\nexpected = \"00112233\"\n"
                      "[[patch.fields]]\noffset = 1\nreplace = \"ab\"\n"
                      "[[overlay]]\nfeature = \"on\"\ntarget = \"disc_user\"\noffset = 0\nfile = \"o.bin\"\nsha256 = \"" +
                      fingerprint_text(payload) + "\"\n"
                      "[[plugin]]\nfeature = \"on\"\nid = \"psx.bezel\"\n"
                      "[[resource]]\nfeature = \"on\"\nid = \"artwork\"\nlabel = \"Art\"\n");
    test_support::write_file(store.root() / "art.png", "png", 3);
    // alpha is selected at package level, with its values under [package.values], and beta through
    // its feature. speed is stored as a string, which an integer option accepts.
    const std::string state = "format_version = 2\n[[package]]\nid = \"alpha\"\nenabled = true\n[package.values]\nspeed = \"3\"\n"
                              "[[feature]]\npackage_id = \"beta\"\nid = \"on\"\nenabled = true\n[feature.values]\ntint = \"blue\"\n"
                              "[feature.resources]\nartwork = \"" + (store.root() / "art.png").string() + "\"\n";
    test_support::write_file(store.root() / "state.toml", state.data(), state.size());
    store.reload();

    const ModResolution result = plan.resolve();
    ASSERT_TRUE(result.ok) << result.errors[0];
    // Packages come in plan order, each with its features and options in manifest order, disabled
    // ones included; then writes, overlays, plugins and resources. Addresses are hexadecimal
    // without 0x. speed = 3 turns the first guard byte 00 into 03. The resource line records the
    // selected path, not the file's contents.
    const std::string expected = "source_disc=" + kDisc + "\n"
                                 "alpha@2.0.0\n"
                                 "feature:legacy=enabled\n"
                                 "feature:legacy:speed=3\n"
                                 "feature:legacy:mute=false\n"
                                 "beta@1.0.0\n"
                                 "feature:on=enabled\n"
                                 "feature:on:tint=blue\n"
                                 "feature:off=disabled\n"
                                 "feature:off:n=4\n"
                                 "main_exe@80010000:00004024>03004024:alpha:legacy\n"
                                 "sparse_disc_raw@1000:guard=00112233:owned=1=ab,:beta:on\n"
                                 "disc_user_overlay@0:" + fingerprint_text(payload) + "::beta:on\n"
                                 "plugin:psx.bezel:beta:on\n"
                                 "resource:beta:on:artwork=" + (store.root() / "art.png").string() + "\n";
    EXPECT_EQ(canonical_resolution(result.packages, store.manager().selections, result.writes, result.overlays,
                                   result.derived_discs, result.plugins, result.resources, kDisc),
              expected);
    // An independent digest of the expected text.
    test_support::write_file(store.root() / "expected.txt", expected.data(), expected.size());
    // Starts at a failing value, so a command that did not run cannot pass for success.
    int status = -1;
    // sha256sum prints 64 hex digits and then the file name, so the first 64 characters are the
    // digest. The host needs that tool for this test.
    const std::string sum = test_support::run_command("sha256sum '" + (store.root() / "expected.txt").string() + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(result.fingerprint, sum.substr(0, 64));
    EXPECT_EQ(plan.resolve().fingerprint, result.fingerprint) << "the same inputs, the same name";

    // Any change of a choice or of the order changes the name.
    ModResolution::Plugin extra{"psx.pgxp", "beta", "on"};
    auto plugins = result.plugins;
    plugins.insert(plugins.begin(), extra);
    const std::string one = canonical_resolution(result.packages, store.manager().selections, result.writes, result.overlays,
                                                 result.derived_discs, plugins, result.resources, kDisc);
    // The same two plugins in the other order: the text lists them as given and does not sort
    // them, so plugin order is part of a plan's identity.
    std::swap(plugins[0], plugins[1]);
    const std::string other = canonical_resolution(result.packages, store.manager().selections, result.writes, result.overlays,
                                                   result.derived_discs, plugins, result.resources, kDisc);
    EXPECT_NE(fingerprint_text(one), fingerprint_text(other));
    std::string error;
    ASSERT_TRUE(store.manager().set_feature_option("beta", "on", "tint", "red", &error)) << error;
    // No patch, overlay or plugin here depends on tint, so the feature:on:tint line alone changes
    // the fingerprint.
    EXPECT_NE(plan.resolve().fingerprint, result.fingerprint);

    // Without any selection every feature shows its default and every option its default.
    ModSelectionMap none;
    // The packages still come from the plan, but no selection is passed. legacy shows disabled
    // because nothing enables it by default, on shows enabled through default_enabled, and speed
    // falls back from 3 to 1.
    const std::string defaults = canonical_resolution(result.packages, none, {}, {}, {}, {}, {}, "");
    EXPECT_EQ(defaults, "source_disc=\nalpha@2.0.0\nfeature:legacy=disabled\nfeature:legacy:speed=1\nfeature:legacy:mute=false\n"
                        "beta@1.0.0\nfeature:on=enabled\nfeature:on:tint=red\nfeature:off=disabled\nfeature:off:n=4\n");
    // The arguments are the first and last byte, both inclusive, while the printed end is
    // exclusive; equal arguments therefore give a range of one byte.
    EXPECT_EQ(overlap_resource(ModPatchTarget::main_exe, 0x80010000, 0x80010000), "main_exe:0x80010000-0x80010001");
    EXPECT_EQ(overlap_resource(ModPatchTarget::disc_raw, 0, 0), "disc_raw:0x0-0x1");
}
