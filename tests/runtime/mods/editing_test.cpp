// Editing the selection: package and feature switches with their requirements, versions,
// option values and resource paths, and removing an installed version.
#include <gtest/gtest.h>

#include "tests/runtime/mods/mod_test_support.h"

using namespace DUREzavorV4;
using mod_test::header;
using mod_test::kAnyTarget;

namespace fs = std::filesystem;

namespace {

// Feature a requires b with b's mode = fast; b requires c; d requires a feature that
// does not exist in this version; e is independent with two ordered integers.
const std::string kChain = mod_test::mode_option("b") + R"(
[[feature]]
id = "a"
name = "A"
[[feature]]
id = "b"
name = "B"
[[feature]]
id = "c"
name = "C"
[[feature]]
id = "e"
name = "E"
[[option]]
feature = "e"
id = "min"
label = "Minimum"
type = "integer"
min = 0
max = 9
default = 1
[[option]]
feature = "e"
id = "max"
label = "Maximum"
type = "integer"
min = 0
max = 9
default = 5
[[constraint]]
feature = "a"
kind = "requires_feature"
requires_feature = "b"
requires_option = "mode"
requires_value = "fast"
[[constraint]]
feature = "b"
kind = "requires_feature"
requires_feature = "c"
[[constraint]]
feature = "e"
kind = "ordered_integer"
direction = "nondecreasing"
options = ["min", "max"]
[[resource]]
feature = "e"
id = "art"
label = "Art"
[[resource]]
feature = "e"
id = "pack"
label = "Pack"
format = "directory"
)";

// The package id is fixed to "chain", so the tests of other packages ask feature_enabled directly.
bool on(const ModPackageManager& m, const std::string& feature)
{
    return m.feature_enabled("chain", feature);
}

// Gives the tests two kinds of package in a store on disk: "chain", whose switches and options
// belong to named features, and "legacy", which declares no feature and is switched as a whole.
// Edits go through the manager, and the results are read back through its getters or straight from
// its selections.
class ModEditing : public ::testing::Test {
protected:
    // Installing comes first and reload() last; a test that installs further packages calls
    // reload() again before it uses them.
    void SetUp() override
    {
        store.install("chain", "1.0.0", header("chain") + kAnyTarget + kChain);
        // Of the two legacy versions just this one declares the option level (0 to 4). A test that
        // sets it has to select 1.0.0 first, and 1.1.0 shows what becomes of the stored value
        // under a version without the option.
        store.install("legacy", "1.0.0",
                      header("legacy") + kAnyTarget +
                          "[[option]]\nid = \"level\"\nlabel = \"L\"\ntype = \"integer\"\nmin = 0\nmax = 4\ndefault = 0\n");
        store.install("legacy", "1.1.0", header("legacy", "1.1.0") + kAnyTarget);
        store.reload();
    }
    mod_test::Store store;
    // A reference into store, so store has to stay declared above it: members are initialised in
    // the order of their declaration.
    ModPackageManager& m = store.manager();
    // Shared by all calls of a test. A successful edit does not clear it, so its text means
    // something only right after a refusal.
    std::string error;
};

} // namespace

TEST_F(ModEditing, RequirementsPropagate)
{
    ASSERT_TRUE(m.set_feature_enabled("chain", "a", true, &error)) << error;
    EXPECT_TRUE(on(m, "a") && on(m, "b") && on(m, "c")) << "one step switches the whole chain on";
    // The requirement carries a value as well as a feature: switching a on also writes the mode
    // that a needs into b's options.
    EXPECT_EQ(m.feature_option_value("chain", "b", "mode"), "fast");
    for (const char* f : {"a", "b", "c"})
        EXPECT_TRUE(m.selections.at("chain").features.at(f).enabled_set) << f;

    // Changing what a requires switches a off, and only a.
    ASSERT_TRUE(m.set_feature_option("chain", "b", "mode", "slow", &error)) << error;
    EXPECT_FALSE(on(m, "a"));
    // enabled_set says that an on/off choice is stored, not that the feature is on. Here a is off
    // and the flag is still true, which tells this state from one never chosen.
    EXPECT_TRUE(m.selections.at("chain").features.at("a").enabled_set);
    EXPECT_TRUE(on(m, "b") && on(m, "c"));

    // Switching c off cascades through b to nothing else; a was already off.
    ASSERT_TRUE(m.set_feature_enabled("chain", "a", true, &error)) << error;
    // By now a is on again, so switching b off has a dependent to take down. Switching on follows
    // requirements forwards (a, b, c); switching off follows them backwards, from b to a, and does
    // not reach c.
    ASSERT_TRUE(m.set_feature_enabled("chain", "b", false, &error)) << error;
    EXPECT_FALSE(on(m, "a")) << "a requires b";
    EXPECT_FALSE(on(m, "b"));
    EXPECT_TRUE(on(m, "c")) << "what b required stays as it was";
}

TEST_F(ModEditing, RequirementCycleAndMissingFeature)
{
    const char* cycle = R"(
[[feature]]
id = "a"
name = "A"
[[feature]]
id = "b"
name = "B"
[[constraint]]
feature = "a"
kind = "requires_feature"
requires_feature = "b"
[[constraint]]
feature = "b"
kind = "requires_feature"
requires_feature = "a"
)";
    store.install("cycle", "1.0.0", header("cycle") + kAnyTarget + cycle);
    store.reload();
    // Each feature needs the other, so following the requirements has to stop at one already
    // visited, or this call would never return.
    ASSERT_TRUE(m.set_feature_enabled("cycle", "a", true, &error)) << error;
    EXPECT_TRUE(m.feature_enabled("cycle", "a") && m.feature_enabled("cycle", "b"));

    // The requirement names a feature the chosen version does not have: a hand-made
    // store record, since the reader would refuse such a manifest.
    ModPackage& package = m.packages.at("cycle").at("1.0.0");
    package.constraints[1].requires_feature = "gone";
    // The first half of the test left both features on. Without dropping that selection, the check
    // below that b is off could not tell what the refused call had stored.
    m.selections.erase("cycle");
    EXPECT_FALSE(m.set_feature_enabled("cycle", "b", true, &error));
    // The message names b, the feature that holds the bad requirement, and not the missing one.
    EXPECT_EQ(error, "b: has an invalid feature requirement");
    EXPECT_FALSE(m.feature_enabled("cycle", "b")) << "nothing is stored on a refusal";
    EXPECT_EQ(m.selections.count("cycle"), 1u) << "the entry itself is created";
}

TEST_F(ModEditing, ConstraintsGuardValues)
{
    // The defaults satisfy the constraint (1 <= 5), so e can be switched on without setting a
    // value.
    ASSERT_TRUE(m.set_feature_enabled("chain", "e", true, &error)) << error;
    // 7 is within the option's own range of 0 to 9; it is refused because maximum is still 5.
    EXPECT_FALSE(m.set_feature_option("chain", "e", "min", "7", &error));
    EXPECT_EQ(error, "chain/e: Minimum must be less than or equal to Maximum");
    EXPECT_EQ(m.feature_option_value("chain", "e", "min"), "1") << "the stored value stays";
    ASSERT_TRUE(m.set_feature_enabled("chain", "e", false, &error)) << error;
    EXPECT_TRUE(m.set_feature_option("chain", "e", "min", "7", &error)) << "a switched-off feature's constraints do not apply";
    // The check put off while e was off is made now: the stored minimum 7 exceeds the maximum 5,
    // so e stays off until one of them changes.
    EXPECT_FALSE(m.set_feature_enabled("chain", "e", true, &error));
    EXPECT_EQ(error, "chain/e: Minimum must be less than or equal to Maximum");

    // Feature e is off here, yet its values are still checked one by one: 10 is past the maximum
    // of 9, and 01 is refused for its spelling although it reads as 1. Being switched off lifts
    // the constraints between options, not the rules for a single value.
    const struct {
        const char* feature;
        const char* option;
        const char* value;
        const char* message;
    } refusals[] = {
        {"e", "min", "10", "invalid feature option value"},
        {"e", "min", "01", "invalid feature option value"},
        {"e", "none", "1", "unknown feature option"},
        {"z", "min", "1", "unknown feature option"},
    };
    for (const auto& r : refusals) {
        EXPECT_FALSE(m.set_feature_option("chain", r.feature, r.option, r.value, &error)) << r.value;
        EXPECT_EQ(error, r.message);
    }
    EXPECT_FALSE(m.set_feature_enabled("chain", "z", true, &error));
    EXPECT_EQ(error, "unknown package feature");
    // A package without features can be read under its own id as the feature name, as
    // PackageLevelEdits does, but the feature setters refuse that name. Its edits go through
    // set_enabled and set_option.
    EXPECT_FALSE(m.set_feature_enabled("legacy", "legacy", true, &error)) << "the implicit feature";
    EXPECT_EQ(error, "unknown package feature");
    EXPECT_FALSE(m.set_feature_option("legacy", "legacy", "level", "1", &error));
    EXPECT_EQ(error, "unknown feature option");
}

TEST_F(ModEditing, PackageLevelEdits)
{
    // The rows run in order on one store and build on each other: the first selects 1.0.0, the
    // version that has level, and the option rows depend on it. Moving or removing a row can
    // change the results of later ones.
    const struct {
        const char* what;
        bool ok;
        std::function<bool(std::string*)> edit;
        const char* message;
    } cases[] = {
        {"select an installed version", true, [&](std::string* e) { return m.select_version("legacy", "1.0.0", e); }, ""},
        {"enable a legacy package", true, [&](std::string* e) { return m.set_enabled("legacy", true, e); }, ""},
        {"enable a feature-style package", false, [&](std::string* e) { return m.set_enabled("chain", true, e); },
         "feature-style packages must be enabled per feature"},
        {"enable a package not installed", false, [&](std::string* e) { return m.set_enabled("ghost", true, e); }, "package is not installed"},
        {"package option", true, [&](std::string* e) { return m.set_option("legacy", "level", "4", e); }, ""},
        {"package option value", false, [&](std::string* e) { return m.set_option("legacy", "level", "5", e); }, "invalid option value"},
        {"unknown package option", false, [&](std::string* e) { return m.set_option("legacy", "speed", "1", e); }, "unknown package option"},
        {"option of a feature-style package", false, [&](std::string* e) { return m.set_option("chain", "mode", "fast", e); },
         "feature-style package options must name a feature"},
        {"select a version not installed", false, [&](std::string* e) { return m.select_version("legacy", "9.9.9", e); },
         "package version is not installed"},
    };
    for (const auto& c : cases) {
        // The marker shows both sides of the contract: a successful edit leaves the caller's
        // string alone, and a refusal replaces it.
        error = "untouched";
        EXPECT_EQ(c.edit(&error), c.ok) << c.what;
        EXPECT_EQ(error, c.ok ? "untouched" : c.message) << c.what;
    }
    EXPECT_TRUE(m.selections.at("legacy").enabled);
    // Still 4, the highest value allowed: the refused 5 did not overwrite it.
    EXPECT_EQ(m.feature_option_value("legacy", "legacy", "level"), "4");

    // A selection naming a version that is gone leaves the package with no selected version.
    m.selections["legacy"].version = "0.1.0";
    // Even switching off needs the selected version to exist. The message differs from that for an
    // unknown id, since legacy itself is still installed.
    EXPECT_FALSE(m.set_enabled("legacy", false, &error));
    EXPECT_EQ(error, "package/version is not installed");
    EXPECT_FALSE(m.set_option("legacy", "level", "1", &error));
    EXPECT_EQ(error, "package/version is not installed");
    // This call checks the version asked for and not the one selected before, so it is the way out
    // of a selection whose version is gone.
    ASSERT_TRUE(m.select_version("legacy", "1.1.0", &error));
    // Version 1.1.0 has no option level, yet the value stays in the selection.
    EXPECT_EQ(m.selections.at("legacy").options.at("level"), "4") << "choices survive a version change";
}

TEST_F(ModEditing, ResourcePaths)
{
    test_support::write_file(store.root() / "art.png", "png", 3);
    // Feature e was never switched on in this test; a path can be chosen beforehand.
    EXPECT_TRUE(m.set_feature_resource_path("chain", "e", "art", store.root() / "art.png", &error)) << error;
    EXPECT_EQ(m.feature_resource_path("chain", "e", "art"), store.root() / "art.png");
    EXPECT_FALSE(m.selections.at("chain").features.at("e").enabled_set) << "the on/off state is not touched";
    // The resource pack is declared with the directory format, so it takes a folder, while art,
    // declared without a format, takes a file.
    EXPECT_TRUE(m.set_feature_resource_path("chain", "e", "pack", store.root(), &error)) << error;

    // A missing file gets the same message as a folder given for a file, since neither is a file;
    // an empty path has a message of its own.
    const struct {
        const char* resource;
        fs::path path;
        const char* message;
    } refusals[] = {
        {"art", store.root(), "selected resource path is not a file"},
        {"pack", store.root() / "art.png", "selected resource path is not a directory"},
        {"art", store.root() / "missing.png", "selected resource path is not a file"},
        {"art", fs::path(), "resource path is empty"},
        {"none", store.root() / "art.png", "unknown feature resource"},
    };
    for (const auto& r : refusals) {
        EXPECT_FALSE(m.set_feature_resource_path("chain", "e", r.resource, r.path, &error)) << r.path;
        EXPECT_EQ(error, r.message) << r.path;
    }
    // Resources are looked up within the named feature: the id art and the file are both valid,
    // but art belongs to e.
    EXPECT_FALSE(m.set_feature_resource_path("chain", "a", "art", store.root() / "art.png", &error));
    EXPECT_EQ(error, "unknown feature resource") << "a resource of another feature";
}

TEST_F(ModEditing, RemoveVersion)
{
    const std::string lib_v1 = header("lib", "1.0.0") + kAnyTarget;
    store.install("lib", "1.0.0", lib_v1);
    store.install("lib", "1.1.0", header("lib", "1.1.0") + kAnyTarget);
    // The feature is on by default, so app counts as active, and its dependency holds, without any
    // selection being made for it.
    store.install("app", "1.0.0",
                  header("app") + kAnyTarget + "[[dependency]]\nid = \"lib\"\nversion = \"^1.0.0\"\n"
                                                "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n");
    store.reload();

    EXPECT_FALSE(m.remove_version("lib", "1.0.0", &error)) << "another installed version would do, but the range takes this one";
    EXPECT_EQ(error, "cannot remove a version required by app");
    // With its one feature off, app is no longer active and its dependency stops protecting lib
    // 1.0.0.
    ASSERT_TRUE(m.set_feature_enabled("app", "f", false, &error)) << error;
    EXPECT_TRUE(m.remove_version("lib", "1.0.0", &error)) << error;
    EXPECT_FALSE(fs::exists(store.root() / "packages" / "lib" / "1.0.0"));
    EXPECT_TRUE(fs::exists(store.root() / "packages" / "lib" / "1.1.0"));
    EXPECT_FALSE(m.remove_version("lib", "1.0.0", &error));
    EXPECT_EQ(error, "package version is not installed");

    // Legacy is on and 1.0.0 is its selected version, which makes that version active. Switching
    // the package off is enough to lift the refusal; the selection need not move.
    ASSERT_TRUE(m.set_enabled("legacy", true, &error));
    ASSERT_TRUE(m.select_version("legacy", "1.0.0", &error));
    EXPECT_FALSE(m.remove_version("legacy", "1.0.0", &error));
    EXPECT_EQ(error, "cannot remove an active package version");
    ASSERT_TRUE(m.set_enabled("legacy", false, &error));
    EXPECT_TRUE(m.remove_version("legacy", "1.0.0", &error)) << error;
    // There is no fallback to 1.1.0, although it is still installed; a new version has to be
    // selected explicitly.
    EXPECT_EQ(m.selected_package("legacy"), nullptr) << "the selection still names the removed version";
    EXPECT_EQ(m.selections.at("legacy").version, "1.0.0");

    // The last version can go while a selection for the id remains, because that selection is
    // switched off and names another version.
    EXPECT_TRUE(m.remove_version("legacy", "1.1.0", &error)) << error;
    EXPECT_EQ(m.packages.count("legacy"), 0u) << "an id without versions goes";
    EXPECT_TRUE(fs::exists(store.root() / "packages" / "legacy")) << "its folder stays";
}
