// The launcher's mod provider, used as the launcher uses it: through the table of
// function pointers and its fixed C records. Options with their current values and
// disabled state, resources with their status, diagnostics naming the other party, the
// changes (and what they leave in the error text and the preview plan), install, and the
// two commits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "runtime/mods/mod_provider.h"
#include "runtime/mods/mod_runtime.h"
#include "tests/runtime/mods/mod_disc_support.h"
#include "tests/runtime/mods/mod_test_support.h"

using namespace DUREzavorV4;
using mod_test::filled;
using mod_test::header;
using mod_test::untouched;
namespace fs = std::filesystem;

namespace {


// The tests index into this manifest by declaration order, so entries must not be moved. Under
// feature f, fast is option 0 and level is option 1; under g, mode is option 0, yet it is option 2
// when counted over the whole package. The resources of f are art at 0 and dir at 1.
const char* const kManifest = R"(
[[target]]
game_id = "*"
[[feature]]
id = "f"
name = "F"
default_enabled = true
[[feature]]
id = "g"
name = "G"
[[option]]
feature = "f"
id = "fast"
label = "Fast"
type = "boolean"
default = false
[[option]]
feature = "f"
id = "level"
label = "Level"
description = "How much"
group = "Tuning"
type = "integer"
min = -5
max = 50
step = 5
default = 10
disabled_by = "fast"
[[option]]
feature = "g"
id = "mode"
label = "Mode"
type = "choice"
default = "slow"
[[option.choice]]
value = "fast"
label = "Fast"
[[option.choice]]
value = "slow"
label = "Slow"
[[resource]]
feature = "f"
id = "art"
label = "Artwork"
file_patterns = "*.png"
file_description = "PNG images"
required = true
[[resource]]
feature = "f"
id = "dir"
label = "Folder"
format = "directory"
)";

// Every test here runs against the process-wide runtime state and a store holding two packages:
// pkg, which declares features, and old, which declares none. The provider table is the route for
// changes; state() is read directly only where the table does not show the preview, or to make the
// manager scan again.
class Provider : public ::testing::Test {
protected:
    // The order matters: the state is emptied, the packages are written to the store, and only
    // then is the runtime initialized on that store. Packages written later are not known until a
    // scan, as the collision test does itself.
    void SetUp() override
    {
        state() = RuntimeMods();
        store.install("pkg", "1.0.0", header("pkg") + kManifest);
        // This package has no feature table, so its options are reached either at package level or
        // through a feature id of "legacy". Its rate option is disabled by turbo, which gives the
        // package-level getters a disabled state to report.
        store.install("old", "1.0.0",
                      header("old") + "[[target]]\ngame_id = \"*\"\n"
                                      "[[option]]\nid = \"turbo\"\nlabel = \"Turbo\"\ntype = \"boolean\"\ndefault = false\n"
                                      "[[option]]\nid = \"rate\"\nlabel = \"Rate\"\ntype = \"integer\"\nmin = 1\nmax = 9\n"
                                      "default = 2\ndisabled_by = \"turbo\"\n");
        std::string error;
        ASSERT_TRUE(mod_runtime_initialize(store.root(), "G", 0x80010000, "", &error)) << error;
        p = mod_runtime_launcher_provider();
    }
    // The state is global, so without this reset the next test in the same binary would start with
    // these packages and their changed values.
    void TearDown() override { state() = RuntimeMods(); }

    // Reads one option through the feature getter, or through the package getter when feature is
    // null. A new pre-filled record is used for every call, so a value seen in it was written by
    // that very call and not left from an earlier one.
    TavrixLauncherCModOption option(const char* package, const char* feature, int index)
    {
        auto record = filled<TavrixLauncherCModOption>();
        const int found = feature ? p->feature_option_get(p->user, package, feature, index, &record)
                                  : p->option_get(p->user, package, index, &record);
        EXPECT_EQ(found, 1) << package << "/" << (feature ? feature : "-") << " #" << index;
        return record;
    }

    test_support::TempDir dir;
    mod_test::Store store;
    // Null until SetUp has initialized the runtime and fetched the table.
    const TavrixLauncherCModProvider* p = nullptr;
};

TEST(ModProviderTable, TheSlotsTheLauncherReads)
{
    const TavrixLauncherCModProvider* p = mod_runtime_launcher_provider();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, mod_runtime_launcher_provider()) << "one static table";
    EXPECT_EQ(p->user, nullptr);
    EXPECT_EQ(p->package_extension, nullptr);
    EXPECT_EQ(p->package_file_description, nullptr);
    EXPECT_EQ(p->failed_package_count, nullptr);
    EXPECT_EQ(p->failed_package_get, nullptr);
    EXPECT_EQ(p->reserved[0], nullptr);
    EXPECT_EQ(p->reserved[1], nullptr);
    // The table is read as a plain array of pointers, which works only while every member is one
    // pointer wide. Adding or moving a member shifts the slot numbers, so this loop and its two
    // exceptions guard the binary layout that the launcher relies on.
    const void* const* slots = reinterpret_cast<const void* const*>(p);
    for (int slot = 1; slot <= 27; ++slot) {
        // Slots 22 and 23 are the only ones in the range that may be null; the launcher must be
        // able to call any other.
        if (slot != 22 && slot != 23) {
            EXPECT_NE(slots[slot], nullptr) << "slot " << slot;
        }
    }

    // With nothing installed every count is 0 and no getter fills anything.
    state() = RuntimeMods();
    EXPECT_EQ(p->package_count(p->user), 0);
    EXPECT_EQ(p->feature_count(p->user), 0);
    auto package = filled<TavrixLauncherCModPackage>();
    auto option = filled<TavrixLauncherCModOption>();
    auto resource = filled<TavrixLauncherCModResource>();
    auto diagnostic = filled<TavrixLauncherCModDiagnostic>();
    EXPECT_EQ(p->package_get(p->user, 0, &package), 0);
    EXPECT_EQ(p->option_get(p->user, "pkg", 0, &option), 0);
    EXPECT_EQ(p->feature_option_get(p->user, "pkg", "f", 0, &option), 0);
    EXPECT_EQ(p->feature_resource_get(p->user, "pkg", "f", 0, &resource), 0);
    EXPECT_EQ(p->diagnostic_get(p->user, "pkg", "f", 0, &diagnostic), 0);
    // One check after all the getters is enough: each record was filled with a pattern, and a
    // getter that returns 0 must not have written a single field, even when the same option record
    // went through two of them.
    EXPECT_TRUE(untouched(package) && untouched(option) && untouched(resource) && untouched(diagnostic));
    // Comparing with an empty string also fails on a null pointer, so the error getter has to
    // return a string even when nothing has gone wrong.
    EXPECT_STREQ(p->error(p->user), "");
}

TEST_F(Provider, OptionsWithTheirValuesAndWhatSwitchesThemOff)
{
    // Index 1 counts within feature f only, where fast comes first at index 0.
    TavrixLauncherCModOption level = option("pkg", "f", 1);
    EXPECT_STREQ(level.id, "level");
    EXPECT_STREQ(level.label, "Level");
    EXPECT_STREQ(level.description, "How much");
    EXPECT_STREQ(level.group, "Tuning");
    EXPECT_STREQ(level.value, "10");
    EXPECT_STREQ(level.default_value, "10");
    EXPECT_EQ(level.type, uint32_t(TAVRIX_LAUNCHER_MOD_OPTION_INTEGER));
    EXPECT_EQ(level.minimum, -5);
    EXPECT_EQ(level.maximum, 50);
    EXPECT_EQ(level.step, 5);
    // A choice count of 0 goes with a type that has no choices; mode below, a choice option,
    // reports its two.
    EXPECT_EQ(level.choice_count, 0);
    EXPECT_EQ(level.disabled, 0u);
    EXPECT_EQ(level.reserved, 0u) << "what is not filled reads as zero";
    TavrixLauncherCModOption mode = option("pkg", "g", 0);
    EXPECT_STREQ(mode.value, "slow");
    EXPECT_EQ(mode.type, uint32_t(TAVRIX_LAUNCHER_MOD_OPTION_CHOICE));
    EXPECT_EQ(mode.choice_count, 2);

    // The index of the package-level getter counts every option of the version.
    EXPECT_STREQ(option("pkg", nullptr, 2).id, "mode");
    // The refusals cover the first index past each end, 3 for the three options of pkg and 2 for
    // the two of f, then a negative index and a null package. The record is shared, so one check
    // at the end proves that none of them wrote to it.
    auto record = filled<TavrixLauncherCModOption>();
    EXPECT_EQ(p->option_get(p->user, "pkg", 3, &record), 0);
    EXPECT_EQ(p->feature_option_get(p->user, "pkg", "f", 2, &record), 0);
    EXPECT_EQ(p->feature_option_get(p->user, "pkg", "f", -1, &record), 0);
    EXPECT_EQ(p->feature_option_get(p->user, nullptr, "f", 0, &record), 0);
    EXPECT_TRUE(untouched(record));

    // The user switches the controlling option on: the next read shows the other one off.
    ASSERT_EQ(p->feature_set_option(p->user, "pkg", "f", "fast", "true"), 1);
    // Being disabled is only reported and does not block a change: level is set after fast has
    // switched it off. The value 25 is accepted because it lies between -5 and 50 and is six steps
    // of 5 above the minimum.
    ASSERT_EQ(p->feature_set_option(p->user, "pkg", "f", "level", "25"), 1);
    EXPECT_STREQ(option("pkg", "f", 0).value, "true");
    EXPECT_EQ(option("pkg", "f", 1).disabled, 1u);
    EXPECT_STREQ(option("pkg", "f", 1).value, "25");
    EXPECT_STREQ(option("pkg", nullptr, 1).value, "10") << "a feature's value is not the package's";

    // A package without features keeps its values at package level, under its one feature.
    ASSERT_EQ(p->feature_set_option(p->user, "old", "legacy", "turbo", "true"), 1);
    EXPECT_STREQ(option("old", nullptr, 0).value, "true");
    EXPECT_EQ(option("old", nullptr, 1).disabled, 1u);
    EXPECT_EQ(option("old", "legacy", 1).disabled, 1u);
    // The value was written through the feature and is now changed through the package-level
    // setter. Both reach the same stored value, so the option it controls is enabled again.
    ASSERT_EQ(p->set_option(p->user, "old", "turbo", "false"), 1);
    EXPECT_EQ(option("old", nullptr, 1).disabled, 0u);

    // A value the option refuses changes nothing and leaves the reason.
    EXPECT_EQ(p->feature_set_option(p->user, "pkg", "f", "level", "51"), 0);
    EXPECT_STRNE(p->error(p->user), "");
    // 51 is one above the maximum. The value must still be 25, the last accepted one, and not the
    // default of 10.
    EXPECT_STREQ(option("pkg", "f", 1).value, "25");
    EXPECT_EQ(p->feature_set_option(p->user, "pkg", "f", "level", nullptr), 0);
}

TEST_F(Provider, ResourcesAndTheirStatus)
{
    EXPECT_EQ(p->feature_resource_count(p->user, "pkg", "f"), 2);
    auto art = filled<TavrixLauncherCModResource>();
    ASSERT_EQ(p->feature_resource_get(p->user, "pkg", "f", 0, &art), 1);
    EXPECT_STREQ(art.id, "art");
    EXPECT_STREQ(art.label, "Artwork");
    EXPECT_STREQ(art.file_patterns, "*.png");
    EXPECT_STREQ(art.file_description, "PNG images");
    EXPECT_STREQ(art.format, "file");
    EXPECT_EQ(art.required, 1u);
    EXPECT_STREQ(art.path, "");
    // A required resource without a path is no error at this point: the getter succeeds, with an
    // empty path, this status and valid at 0.
    EXPECT_STREQ(art.status, "Not selected");
    EXPECT_EQ(art.valid, 0u);

    mod_disc::write_text(dir / "bezel.png", "png");
    fs::create_directories(dir / "pictures");
    // Fetches the record anew on each call, so that every check sees the status as it is on disk
    // at that moment.
    const auto read = [&](int index) {
        auto record = filled<TavrixLauncherCModResource>();
        EXPECT_EQ(p->feature_resource_get(p->user, "pkg", "f", index, &record), 1);
        return record;
    };
    // The file and the folder are created before the paths are set, because the setter checks that
    // the path is of the kind the resource asks for.
    ASSERT_EQ(p->feature_resource_set_path(p->user, "pkg", "f", "art", (dir / "bezel.png").c_str()), 1)
        << p->error(p->user);
    ASSERT_EQ(p->feature_resource_set_path(p->user, "pkg", "f", "dir", (dir / "pictures").c_str()), 1)
        << p->error(p->user);
    EXPECT_STREQ(read(0).path, (dir / "bezel.png").c_str());
    EXPECT_STREQ(read(0).status, "Selected");
    EXPECT_EQ(read(0).valid, 1u);
    EXPECT_STREQ(read(1).status, "Selected");
    EXPECT_STREQ(read(1).format, "directory");
    EXPECT_EQ(read(1).valid, 1u);
    // What the user chose has changed kind, or is gone, since it was chosen.
    fs::remove(dir / "bezel.png");
    // A directory now has the name of the chosen file, and a file will take the name of the chosen
    // folder. Both paths still exist, so a test for mere existence would pass them; the getter has
    // to check the kind again on every read, and reports the wrong kind with the same text as a
    // missing path.
    fs::create_directories(dir / "bezel.png");
    fs::remove(dir / "pictures");
    mod_disc::write_text(dir / "pictures", "now a file");
    for (int index : {0, 1}) {
        EXPECT_STREQ(read(index).status, "Selected path is missing") << index;
        EXPECT_EQ(read(index).valid, 0u) << index;
    }
    // Now nothing at all has that name, which gives the same status as the wrong kind did.
    fs::remove(dir / "pictures");
    EXPECT_STREQ(read(1).status, "Selected path is missing");
    // The store refuses a path of the wrong kind, and keeps its reason for the launcher.
    EXPECT_EQ(p->feature_resource_set_path(p->user, "pkg", "f", "art", dir.path().c_str()), 0);
    EXPECT_STREQ(p->error(p->user), "selected resource path is not a file");
    auto record = filled<TavrixLauncherCModResource>();
    // Feature f has resources 0 and 1, so 2 is past the end, and g has none, so even 0 is refused.
    EXPECT_EQ(p->feature_resource_get(p->user, "pkg", "f", 2, &record), 0);
    EXPECT_EQ(p->feature_resource_get(p->user, "pkg", "g", 0, &record), 0);
    EXPECT_TRUE(untouched(record));
    EXPECT_EQ(p->feature_resource_set_path(p->user, "pkg", "f", "none", "/x"), 0);
    EXPECT_STRNE(p->error(p->user), "");
}

TEST_F(Provider, ChangesRefreshThePreviewOnceADiscIsKnown)
{
    // Both packages change the same single byte, one to 01 and the other to 02. With different
    // replacements for one address they cannot both be applied, which is the collision this test
    // needs.
    const std::string patch = "[[patch]]\nfeature = \"f\"\ntarget = \"main_exe\"\naddress = 0x80010000\n";
    store.install("one", "1.0.0", header("one") + "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n" +
                                      patch + "expected = \"00\"\nreplace = \"01\"\n");
    store.install("two", "1.0.0", header("two") + "[[target]]\ngame_id = \"*\"\n[[feature]]\nid = \"f\"\nname = \"F\"\n" +
                                      patch + "expected = \"00\"\nreplace = \"02\"\n");
    // The runtime was initialized in SetUp, before these two packages were written, so the manager
    // has to scan the store again to find them.
    state().manager.scan();
    // Feature f of pkg is enabled by default. It is switched off so that the collision is the one
    // thing that can make the commit below fail.
    ASSERT_EQ(p->feature_enable(p->user, "pkg", "f", 0), 1) << "(its required resource is not chosen)";

    // Before any commit the preview stays empty, whatever changes.
    ASSERT_EQ(p->feature_enable(p->user, "one", "f", 1), 1);
    ASSERT_EQ(p->feature_enable(p->user, "two", "f", 1), 1);
    // Not ok and yet without errors is the mark of a plan that was never resolved. Diagnostics
    // come from the preview, so their count is 0 although the two enabled features already clash.
    EXPECT_FALSE(state().preview.ok);
    EXPECT_TRUE(state().preview.errors.empty());
    EXPECT_EQ(p->diagnostic_count(p->user, "one", "f"), 0);

    // The launcher's commit fails on the collision; its diagnostics name the other party.
    mod_disc::write(dir / "disc.iso", mod_disc::Bytes(2048 * 4, 0));
    // The image is four zeroed blocks of 2048 bytes, 8192 in all. The commit fails, but the disc
    // stays known afterwards, which is what lets the next change resolve a preview.
    EXPECT_EQ(p->commit(p->user, (dir / "disc.iso").c_str()), 0);
    // The end of the range is exclusive: one byte written at 0x80010000 is shown as
    // 0x80010000-0x80010001.
    EXPECT_STREQ(p->error(p->user), "two/f collides at main_exe:0x80010000-0x80010001 with one/f");
    EXPECT_EQ(p->diagnostic_count(p->user, "one", "f"), 1);
    EXPECT_EQ(p->diagnostic_count(p->user, "two", "f"), 1);
    auto diagnostic = filled<TavrixLauncherCModDiagnostic>();
    // One collision is reported under both features. The message keeps the same order for both,
    // while the other-party fields depend on who is asked about: two when asking for one, and one
    // when asking for two.
    ASSERT_EQ(p->diagnostic_get(p->user, "one", "f", 0, &diagnostic), 1);
    EXPECT_EQ(diagnostic.severity, 2u);
    EXPECT_STREQ(diagnostic.message, "two/f collides at main_exe:0x80010000-0x80010001 with one/f");
    EXPECT_STREQ(diagnostic.resource, "main_exe:0x80010000-0x80010001");
    EXPECT_STREQ(diagnostic.other_package, "two");
    EXPECT_STREQ(diagnostic.other_feature, "f");
    ASSERT_EQ(p->diagnostic_get(p->user, "two", "f", 0, &diagnostic), 1);
    EXPECT_STREQ(diagnostic.other_package, "one");
    auto feature = filled<TavrixLauncherCModFeature>();
    int index = 0;
    // The list runs over the features of all packages, so the entry is looked up by package id and
    // no position is assumed.
    while (p->feature_get(p->user, index, &feature) && std::strcmp(feature.package_id, "one") != 0)
        ++index;
    EXPECT_EQ(feature.has_diagnostic, 1u);
    EXPECT_EQ(p->diagnostic_get(p->user, "one", "f", 1, &diagnostic), 0);

    // Switching one off is a change: the preview is resolved again, without the collision.
    ASSERT_EQ(p->feature_enable(p->user, "two", "f", 0), 1);
    // The text left by the failed commit is gone, because a change that succeeds empties it.
    EXPECT_STREQ(p->error(p->user), "");
    EXPECT_TRUE(state().preview.ok);
    EXPECT_EQ(p->diagnostic_count(p->user, "one", "f"), 0);
    ASSERT_EQ(p->commit(p->user, (dir / "disc.iso").c_str()), 1) << p->error(p->user);
    // The fingerprint is a SHA-256 in hexadecimal, 32 bytes at two characters each, and exists
    // only once a commit has succeeded.
    EXPECT_EQ(mod_runtime_fingerprint().size(), 64u);

    // The netplay commit drops the plan and always succeeds.
    EXPECT_EQ(p->commit_netplay(p->user, "ignored"), 1);
    // The plan of the successful commit is gone, so its fingerprint is empty again. The argument
    // need not name an existing disc.
    EXPECT_EQ(mod_runtime_fingerprint(), "");
    EXPECT_STREQ(p->error(p->user), "");
}

TEST_F(Provider, InstallSelectAndRemove)
{
    EXPECT_EQ(p->install(p->user, (dir / "none.psxmod").c_str()), 0);
    // The error must name the archive, so that the launcher can tell the user which file failed.
    EXPECT_NE(std::string(p->error(p->user)).find("none.psxmod"), std::string::npos) << p->error(p->user);
    EXPECT_EQ(p->install(p->user, nullptr), 0);

    // Two versions of a package, made with Python's zipfile.
    for (const char* version : {"1.0.0", "2.0.0"}) {
        const std::string manifest = header("zipped", version) + "[[target]]\ngame_id = \"*\"\n";
        const fs::path manifest_file = dir / "manifest.toml";
        mod_disc::write_text(manifest_file, manifest);
        // Starts as a failure, so a status that was never filled in cannot pass for a successful
        // run.
        int status = -1;
        // The second argument of write sets the name inside the archive, so the manifest lies at
        // its root whatever the temporary path is. Each archive is named after its version, while
        // the one manifest file is overwritten in each round.
        test_support::run_command("python3 -c \"import sys, zipfile; zipfile.ZipFile(sys.argv[1], 'w').write(sys.argv[2], "
                                  "'manifest.toml')\" '" +
                                      (dir / (std::string(version) + ".psxmod")).string() + "' '" + manifest_file.string() +
                                      "'",
                                  &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(p->install(p->user, (dir / (std::string(version) + ".psxmod")).c_str()), 1) << p->error(p->user);
        EXPECT_STREQ(p->error(p->user), "");
    }
    // Versions do not add to this count: pkg, old and zipped make 3, although zipped has two
    // versions installed.
    EXPECT_EQ(p->package_count(p->user), 3);
    EXPECT_EQ(p->version_count(p->user, "zipped"), 2);
    auto version = filled<TavrixLauncherCModVersion>();
    ASSERT_EQ(p->version_get(p->user, "zipped", 1, &version), 1);
    EXPECT_STREQ(version.version, "2.0.0");
    EXPECT_EQ(version.selected, 1u) << "an installed version becomes the selected one";

    // Selecting the older version has to move the mark away from 2.0.0, which the last install had
    // selected.
    ASSERT_EQ(p->select(p->user, "zipped", "1.0.0"), 1) << p->error(p->user);
    ASSERT_EQ(p->version_get(p->user, "zipped", 0, &version), 1);
    EXPECT_EQ(version.selected, 1u);
    // The version removed is not the selected one, so 1.0.0 remains as the only version and the
    // package can still be enabled below.
    ASSERT_EQ(p->remove(p->user, "zipped", "2.0.0"), 1) << p->error(p->user);
    EXPECT_EQ(p->version_count(p->user, "zipped"), 1);
    EXPECT_EQ(p->remove(p->user, "zipped", "9.9.9"), 0);
    EXPECT_STRNE(p->error(p->user), "");
    EXPECT_EQ(p->enable(p->user, "zipped", 1), 1);
    EXPECT_STREQ(p->error(p->user), "") << "a success empties the error text";
    EXPECT_EQ(p->enable(p->user, nullptr, 1), 0);
}

} // namespace
