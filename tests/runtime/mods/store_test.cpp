// The package store (scan and the selected-version queries) and the selection file.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/runtime/mods/mod_test_support.h"

using namespace DUREzavorV4;
using mod_test::header;
using mod_test::kAnyTarget;

namespace fs = std::filesystem;

namespace {

// The manifest has one option and no [[feature]] table; the tests reach that option through the
// feature id "legacy". Its default is 3 within 0..9, so a query that finds no stored value must
// answer "3".
std::string legacy_manifest(const std::string& id, const std::string& version)
{
    return header(id, version) + kAnyTarget +
           "[[option]]\nid = \"level\"\nlabel = \"Level\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = 3\n";
}

// Feature "f" takes its default from default_on, while "g" leaves default_enabled out and is
// expected to be off. The option id "a.b" holds a dot on purpose: the state writer has to quote
// such a key.
std::string feature_manifest(const std::string& id, const std::string& version, bool default_on = true)
{
    return header(id, version) + kAnyTarget + "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = " +
           (default_on ? "true" : "false") +
           "\n[[feature]]\nid = \"g\"\nname = \"G\"\n"
           "[[option]]\nfeature = \"f\"\nid = \"a.b\"\nlabel = \"AB\"\ntype = \"boolean\"\n"
           "[[resource]]\nfeature = \"f\"\nid = \"art\"\nlabel = \"Art\"\n";
}

std::string read_text(const fs::path& path)
{
    const auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(ModStore, ScanAndSelectedVersion)
{
    mod_test::Store store;
    auto& m = store.manager();
    EXPECT_TRUE(m.scan()) << "no packages folder: an empty store";
    EXPECT_TRUE(m.packages.empty());
    EXPECT_EQ(m.selected_package("lib"), nullptr);

    // By text "1.2.0" would sort last of the three, so picking 1.10.0 proves that the parts
    // compare as numbers and that a release ranks above its own rc1.
    for (const char* v : {"1.2.0", "1.10.0", "1.10.0-rc1"})
        store.install("lib", v, legacy_manifest("lib", v));
    // Both texts parse to 1.0.0 and are stored as separate versions. The tie is broken by text,
    // where '0' comes before '1', so "01.0.0" is selected.
    for (const char* v : {"1.0.0", "01.0.0"})
        store.install("eq", v, legacy_manifest("eq", v));
    // The bracket is never closed, so the manifest does not parse. Such a package is left out
    // while the others still load.
    store.install("broken", "1.0.0", "not toml [");
    // A version folder without a manifest must not leave an id with an empty version map behind.
    fs::create_directories(store.root() / "packages" / "empty" / "1.0.0");
    // The path is relative to the version folder, so the file lands in packages/lib, where the
    // scan expects version folders and has to step over it.
    store.add_file("lib", "1.2.0", "../stray.txt", "a plain file beside the versions");
    store.install("target", "1.0.0", feature_manifest("target", "1.0.0"));
    // A symbolic link in the store that names a folder is scanned like the folder.
    const fs::path elsewhere = store.root() / "elsewhere";
    // The real folder is called "elsewhere" and lies outside packages; the manifest id has to
    // match the name of the link, "linked".
    fs::create_directories(elsewhere / "1.0.0");
    const std::string linked = legacy_manifest("linked", "1.0.0");
    test_support::write_file(elsewhere / "1.0.0" / "manifest.toml", linked.data(), linked.size());
    fs::create_directory_symlink(elsewhere, store.root() / "packages" / "linked");
    // The manager's earlier scan saw an empty store, so the folders written since then are not
    // known to it until this reload.
    store.reload();
    EXPECT_EQ(m.packages.count("linked"), 1u);

    EXPECT_EQ(m.packages.count("broken"), 0u) << "an unreadable manifest is skipped";
    EXPECT_EQ(m.packages.count("empty"), 0u);
    // This is an ASSERT because the next line dereferences the result; a null here must stop the
    // test.
    ASSERT_NE(m.selected_package("lib"), nullptr);
    EXPECT_EQ(m.selected_package("lib")->version, "1.10.0");
    EXPECT_EQ(m.selected_package("eq")->version, "01.0.0") << "equal versions: the text that sorts first";
    // Packages are keyed by id and then by the version text, and root is the version folder
    // itself.
    EXPECT_EQ(m.packages.at("lib").at("1.2.0").root, store.root() / "packages" / "lib" / "1.2.0");

    // A selection naming a version that is not there finds nothing (no fallback).
    m.selections["lib"].version = "2.0.0";
    // The package is switched on so that the false answer below can come only from the missing
    // version, not from the switch.
    m.selections["lib"].enabled = true;
    EXPECT_EQ(m.selected_package("lib"), nullptr);
    EXPECT_FALSE(m.feature_enabled("lib", "legacy"));
    // With no package found there is no declaration to take a default from, so the answer is empty
    // and not "3".
    EXPECT_EQ(m.feature_option_value("lib", "legacy", "level"), "");
    // The same selection, still enabled, now names an installed version. An explicit choice wins
    // over the highest version, 1.10.0.
    m.selections["lib"].version = "1.2.0";
    EXPECT_EQ(m.selected_package("lib")->version, "1.2.0");
    EXPECT_TRUE(m.feature_enabled("lib", "legacy"));
    EXPECT_EQ(m.feature_option_value("lib", "legacy", "level"), "3");
    // Until here the answer was the manifest default "3"; a stored value takes its place.
    m.selections["lib"].options["level"] = "7";
    EXPECT_EQ(m.feature_option_value("lib", "legacy", "level"), "7");

    // Without a selection: a legacy package is off, a feature-style one follows its defaults.
    EXPECT_FALSE(m.feature_enabled("eq", "legacy"));
    // No selection exists for "target": "f" is on by its default, "g" has no default and is off,
    // and "h" is not declared at all, which also counts as off.
    EXPECT_TRUE(m.feature_enabled("target", "f"));
    EXPECT_FALSE(m.feature_enabled("target", "g"));
    EXPECT_FALSE(m.feature_enabled("target", "h"));
    EXPECT_EQ(m.selected_feature("target", "g")->name, "G");
    // The resource is declared, but no path has been chosen for it, so the result is an empty path
    // and not an error.
    EXPECT_TRUE(m.feature_resource_path("target", "f", "art").empty());
    EXPECT_EQ(m.selections.count("target"), 0u) << "queries never create a selection";
}

// Folder names and manifest must agree on id and version. Unlike a manifest that does not parse,
// which is skipped, a mismatch makes the whole scan fail.
TEST(ModStore, ScanFailures)
{
    {
        mod_test::Store store;
        const fs::path folder = store.install("foo", "1.0.0", legacy_manifest("bar", "1.0.0"));
        std::string error;
        EXPECT_FALSE(store.manager().scan(&error));
        EXPECT_EQ(error, "package path does not match manifest id/version: " + (folder / "manifest.toml").string());
    }
    {
        mod_test::Store store;
        // Here the id agrees and the version differs. Calling rfind with position 0 tests whether
        // the text starts with the prefix, which leaves the path out of the comparison.
        store.install("foo", "1.0.0", legacy_manifest("foo", "1.0.1"));
        std::string error;
        EXPECT_FALSE(store.manager().scan(&error));
        EXPECT_EQ(error.rfind("package path does not match manifest id/version: ", 0), 0u) << error;
    }
    if (::geteuid() != 0) {  // permissions mean nothing to root
        mod_test::Store store;
        store.install("foo", "1.0.0", legacy_manifest("foo", "1.0.0"));
        const fs::path id_dir = store.root() / "packages" / "foo";
        // Mode 0 stops the scan from listing the versions below "foo". The checks that follow are
        // EXPECTs, so even when one fails the test goes on to restore the mode.
        ASSERT_EQ(::chmod(id_dir.c_str(), 0), 0);
        std::string error;
        EXPECT_FALSE(store.manager().scan(&error));
        EXPECT_EQ(error.rfind("cannot scan packages: ", 0), 0u) << error;
        ::chmod(id_dir.c_str(), 0755);
    }
}

TEST(ModState, SaveAndLoad)
{
    // Both packages are installed and scanned before saving, because what is written depends on
    // the manifests: the default of a feature, and whether a package is installed at all.
    mod_test::Store store;
    store.install("legacy", "1.0.0", legacy_manifest("legacy", "1.0.0"));
    store.install("feat", "1.0.0", feature_manifest("feat", "1.0.0"));
    store.reload();
    auto& m = store.manager();

    ModSelection& legacy = m.selections["legacy"];
    legacy.enabled = true;
    legacy.version = "1.0.0";
    legacy.options["level"] = "5";
    // This reference is read again after "gone" has been inserted and the state saved, so
    // selections must not move its elements when it grows.
    ModSelection& feat = m.selections["feat"];
    // The text mixes characters that need escaping with a raw tab. The option is declared boolean,
    // yet the stored text is not held against that type. Neither enabled nor enabled_set is given
    // for "f", which makes it an entry that just holds values.
    feat.features["f"].options["a.b"] = "line\nbreak \"quoted\" back\\slash \x01 tab\t";
    feat.features["f"].resources["art"] = "/art/\xe3\x81\x82.png";
    feat.features["g"].enabled = true;
    feat.features["g"].enabled_set = true;
    m.selections["gone"].enabled = true;  // a legacy package that is not installed
    m.selections["gone"].version = "3.0.0";
    m.selections["gone"].options["x"] = "1";

    std::string error;
    ASSERT_TRUE(m.save_state(&error)) << error;
    const std::string text = read_text(store.root() / "state.toml");
    EXPECT_EQ(text.rfind("format_version = 2\n", 0), 0u);
    EXPECT_NE(text.find("\"a.b\" = "), std::string::npos) << "a key with a dot is quoted";
    // The value is written as a quoted string although the option is an integer, and a key without
    // a dot stays bare.
    EXPECT_NE(text.find("[package.values]\nlevel = \"5\"\n"), std::string::npos);
    // The blank line right after the version shows that neither an enabled key nor a values table
    // was written for "gone".
    EXPECT_NE(text.find("id = \"gone\"\nversion = \"3.0.0\"\n\n"), std::string::npos)
        << "no package-level state for a package that is not installed";
    for (const auto& entry : fs::directory_iterator(store.root()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A second manager on the same folder starts without selections, so what is checked below
    // comes from the file and not from memory.
    ModPackageManager reloaded(store.root());
    ASSERT_TRUE(reloaded.scan(&error)) << error;
    ASSERT_TRUE(reloaded.load_state(&error)) << error;
    EXPECT_TRUE(reloaded.selections.at("legacy").enabled);
    EXPECT_EQ(reloaded.selections.at("legacy").options.at("level"), "5");
    const ModFeatureSelection& f = reloaded.selections.at("feat").features.at("f");
    // feat still points into the first manager, so the loaded bytes are compared with the text set
    // before saving.
    EXPECT_EQ(f.options.at("a.b"), feat.features["f"].options["a.b"]) << "every byte survives the round trip";
    EXPECT_EQ(f.resources.at("art"), "/art/\xe3\x81\x82.png");
    // "f" had no explicit choice before the save. Its manifest default, true, was written out, so
    // after loading it counts as one.
    EXPECT_TRUE(f.enabled) << "a value-only entry is saved with the manifest's default";
    EXPECT_TRUE(f.enabled_set);
    EXPECT_TRUE(reloaded.selections.at("feat").features.at("g").enabled);
    EXPECT_FALSE(reloaded.selections.at("gone").enabled) << "package-level state of a missing package is not kept";
    EXPECT_TRUE(reloaded.selections.at("gone").options.empty());
}

TEST(ModState, LoadRules)
{
    // A row is one complete state file. The message is the middle of the expected error, between
    // the path and the note about the moved file. The rejected ids "Bad", "F" and "Art" have
    // capitals, while the accepted ones are lower case.
    const struct {
        const char* what;
        const char* text;
        const char* message;  // "" accepted
    } cases[] = {
        {"format 3", "format_version = 3\n", "unsupported state format_version"},
        {"package id", "format_version = 2\n[[package]]\nid = \"Bad\"\n", "invalid state package id"},
        {"float value", "format_version = 2\n[[package]]\nid = \"p\"\n[package.values]\nx = 0.5\n", "state option values must be scalar"},
        {"feature identity", "format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"F\"\nenabled = true\n", "invalid state feature identity"},
        {"feature array value", "format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\n[feature.values]\nx = [1]\n",
         "state feature option values must be scalar"},
        {"resource id", "format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\n[feature.resources]\nArt = \"x\"\n",
         "invalid state feature resource id"},
        {"resource path", "format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\nenabled = true\n[feature.resources]\nart = 1\n",
         "state feature resource paths must be strings"},
        {"format 1 ignores feature tables", "format_version = 1\n[[feature]]\nid = \"F\"\n", ""},
    };
    // A fresh store for each row keeps the name state.toml.bad free; otherwise the file would be
    // moved to a numbered name and the exact error text would differ.
    for (const auto& c : cases) {
        mod_test::Store store;
        test_support::write_file(store.root() / "state.toml", c.text, std::strlen(c.text));
        std::string error;
        const bool ok = store.manager().load_state(&error);
        const fs::path path = store.root() / "state.toml";
        if (!*c.message) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(error, path.string() + ": " + c.message + " (the file was moved to " + path.string() + ".bad)") << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what;
        EXPECT_EQ(read_text(path.string() + ".bad"), c.text) << c.what << ": the user's file is kept whole";
    }

    mod_test::Store store;
    // Wrongly typed package keys are tolerated: enabled = 1 leaves it off and version = 3 leaves
    // it empty. Scalar option values become text instead, so 3 is read as "3" and true as "true".
    const char* text = "format_version = 2\n[[package]]\nid = \"p\"\nenabled = 1\nversion = 3\n[package.values]\nn = 3\nb = true\n"
                       "[[package]]\nid = \"q\"\nenabled = true\n"
                       "[[feature]]\npackage_id = \"q\"\nid = \"f\"\nenabled = false\n"
                       "[[package]]\nid = \"q\"\n"
                       "[[feature]]\npackage_id = \"r\"\nid = \"f\"\nenabled = true\n";
    test_support::write_file(store.root() / "state.toml", text, std::strlen(text));
    std::string error;
    ASSERT_TRUE(store.manager().load_state(&error)) << error;
    const auto& s = store.manager().selections;
    EXPECT_FALSE(s.at("p").enabled) << "an integer is not a boolean";
    EXPECT_TRUE(s.at("p").version.empty());
    EXPECT_EQ(s.at("p").options.at("n"), "3");
    EXPECT_EQ(s.at("p").options.at("b"), "true");
    // The second "q" entry has no enabled key, so the flag falls back to off. The feature entry
    // standing between the two survives, since replacing the package happens first.
    EXPECT_FALSE(s.at("q").enabled) << "a later [[package]] entry replaces the earlier one";
    EXPECT_TRUE(s.at("q").features.at("f").enabled_set) << "features are read after every package entry";
    EXPECT_TRUE(s.at("r").features.at("f").enabled) << "a feature entry creates its package's selection";

    // A missing required key is the library's message; the file is kept aside all the same.
    const char* missing = "format_version = 2\n[[feature]]\npackage_id = \"p\"\nid = \"f\"\n";
    // This is the first rejected file in this store, so it gets the plain .bad name, and the later
    // check reads it back from there.
    test_support::write_file(store.root() / "state.toml", missing, std::strlen(missing));
    EXPECT_FALSE(store.manager().load_state(&error));
    EXPECT_NE(error.find("enabled"), std::string::npos) << error;

    // A second bad file does not replace the first one kept aside.
    test_support::write_file(store.root() / "state.toml", "oops", 4);
    EXPECT_FALSE(store.manager().load_state(&error));
    EXPECT_NE(error.find("state.toml.bad.2"), std::string::npos) << error;
    EXPECT_EQ(read_text(store.root() / "state.toml.bad"), missing);

    fs::remove(store.root() / "state.toml");
    // The earlier successful load left p, q and r in memory. A load without a file must succeed
    // and still leave selections empty.
    EXPECT_TRUE(store.manager().load_state(&error)) << "no file: nothing selected";
    EXPECT_TRUE(store.manager().selections.empty());
}

TEST(ModState, SaveFailures)
{
    test_support::TempDir dir;
    test_support::write_file(dir / "file", "x", 1);
    // The parent of "mods" is a regular file, so the folder cannot be created, whatever rights the
    // user has.
    ModPackageManager blocked(dir / "file" / "mods");
    std::string error;
    EXPECT_FALSE(blocked.save_state(&error));
    EXPECT_EQ(error.rfind("cannot create mods directory: ", 0), 0u) << error;

    ModPackageManager occupied(dir.path());
    // A folder occupies the name of the state file, so the finished file cannot take its place;
    // the failed save must leave that folder alone.
    fs::create_directory(dir / "state.toml");
    EXPECT_FALSE(occupied.save_state(&error));
    EXPECT_EQ(error.rfind("cannot publish state: ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory(dir / "state.toml"));

    EXPECT_EQ(quote_toml("a\"b\\c\nd\re"), "\"a\\\"b\\\\c\\nd\\re\"");
    EXPECT_EQ(quote_toml("\xc3\xa9\t"), "\"\xc3\xa9\t\"");
    EXPECT_EQ(quote_toml(std::string("\x01\x7f", 2)), "\"\\u0001\\u007F\"");
}
