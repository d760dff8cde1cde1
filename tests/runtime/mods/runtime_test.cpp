// The mod runtime's state record and the provider getters the launcher lists mods with,
// the plugin reads of the committed plan, the store of one main-executable write into
// guest RAM, and command-line quoting.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/mods/mod_plugin_api.h"
#include "runtime/mods/mod_runtime.h"
#include "tests/runtime/mods/mod_test_support.h"
#include "tests/support/core_power_on.h"

using namespace DUREzavorV4;
using mod_test::filled;
using mod_test::header;
using mod_test::untouched;
using mod_test::kAnyTarget;

namespace {

// Loads the global runtime state from a store whose packages differ in what the getters have to
// handle: big is pinned below its highest version, legacy declares no feature, and missing has a
// selection for a version that is not installed. Nothing is resolved or committed here; tests that
// need diagnostics or a plan set those fields by hand.
class ModProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string links;
        // Ten links against the eight a launcher record can hold, so the getters have to cut the
        // list.
        for (int i = 0; i < 10; ++i)
            links += "[[author_link]]\nname = \"link" + std::to_string(i) + "\"\nurl = \"https://x/" + std::to_string(i) + "\"\n";
        const std::string long_name(200, 'N');
        // Both features have an option called tint, and g's is declared first although f is the
        // first feature. Lookups by package and by feature therefore find different ones.
        store.install("big", "1.2.0",
                      "format_version = 5\nid = \"big\"\nversion = \"1.2.0\"\nname = \"" + long_name +
                          "\"\nauthor = \"Pat\"\nlicense = \"MIT\"\nsource_url = \"https://src\"\n" + links + kAnyTarget +
                          "[[feature]]\nid = \"f\"\nname = \"F\"\ndefault_enabled = true\n"
                          "[[feature]]\nid = \"g\"\nname = \"G\"\nauthor = \"Gee\"\nhidden = true\ngroup = \"Look\"\n"
                          "[[option]]\nfeature = \"g\"\nid = \"tint\"\nlabel = \"Tint\"\ntype = \"choice\"\ndefault = \"red\"\n"
                          "[[option.choice]]\nvalue = \"red\"\nlabel = \"Red\"\n[[option.choice]]\nvalue = \"blue\"\nlabel = \"Blue\"\n"
                          "[[option]]\nfeature = \"f\"\nid = \"tint\"\nlabel = \"Other tint\"\ntype = \"choice\"\ndefault = \"x\"\n"
                          "[[option.choice]]\nvalue = \"x\"\nlabel = \"X\"\n"
                          "[[resource]]\nfeature = \"g\"\nid = \"a\"\nlabel = \"A\"\n[[resource]]\nfeature = \"g\"\nid = \"b\"\nlabel = \"B\"\n");
        // The higher version is installed but not selected, and its one feature is off by default.
        store.install("big", "1.10.0", header("big", "1.10.0") + kAnyTarget + "[[feature]]\nid = \"f\"\nname = \"F\"\n");
        store.install("legacy", "1.0.0", header("legacy") + kAnyTarget);
        store.install("missing", "1.0.0", header("missing") + kAnyTarget);
        const std::string selection = "format_version = 2\n[[package]]\nid = \"big\"\nversion = \"1.2.0\"\n"
                                      "[[package]]\nid = \"missing\"\nversion = \"2.0.0\"\n";
        test_support::write_file(store.root() / "state.toml", selection.data(), selection.size());
        // The state outlives a single test, so it starts from a fresh object. The root has to be
        // set before the scan reads it, and the state file is loaded last, once the packages are
        // known.
        state() = RuntimeMods();
        state().manager.set_root(store.root());
        std::string error;
        ASSERT_TRUE(state().manager.scan(&error)) << error;
        ASSERT_TRUE(state().manager.load_state(&error)) << error;
    }
    // Drops what a test put into the global state, including the current plugin pointer, before
    // the store goes away with the fixture.
    void TearDown() override { state() = RuntimeMods(); }

    mod_test::Store store;
};

} // namespace

TEST_F(ModProvider, Packages)
{
    EXPECT_EQ(provider_package_count(nullptr), 3) << "every installed id, even one without a selected version";
    // Prefilled, so a field the getter leaves alone can be told from one it writes as zero; the
    // checks of the reserved fields depend on this.
    auto record = filled<TavrixLauncherCModPackage>();
    ASSERT_EQ(provider_package_get(nullptr, 0, &record), 1);
    EXPECT_STREQ(record.id, "big");
    EXPECT_STREQ(record.version, "1.2.0");
    EXPECT_EQ(std::string(record.name), std::string(127, 'N')) << "cut like snprintf";
    EXPECT_EQ(record.author_link_count, 8);
    EXPECT_STREQ(record.author_links[7].name, "link7");
    EXPECT_STREQ(record.author_links[7].url, "https://x/7");
    EXPECT_STREQ(record.license, "MIT");
    // The manifest gives a source_url but no name for it, so this label is supplied on the
    // getter's side.
    EXPECT_STREQ(record.source_name, "Project page");
    EXPECT_EQ(record.reserved_text[0], 0);
    // The pinned 1.2.0 is the version described, and its feature f is on by default.
    EXPECT_EQ(record.enabled, 1u);
    EXPECT_EQ(record.disabled, 0u);
    // Counts the tint of both features; the feature record of g counts only its own.
    EXPECT_EQ(record.option_count, 2u);
    EXPECT_EQ(record.reserved, 0u);

    ASSERT_EQ(provider_package_get(nullptr, 1, &record), 1);
    EXPECT_STREQ(record.id, "legacy");
    EXPECT_EQ(record.enabled, 0u);
    EXPECT_EQ(record.disabled, 1u);

    // Index 2 is missing: it is counted as an installed id but has no record, since its selected
    // 2.0.0 is not there. A caller looping up to the count has to expect such a refusal, which
    // leaves the output as it was.
    for (int index : {2, 3, -1}) {
        auto refused = filled<TavrixLauncherCModPackage>();
        EXPECT_EQ(provider_package_get(nullptr, index, &refused), 0) << index;
        EXPECT_TRUE(untouched(refused)) << index;
    }
    EXPECT_EQ(provider_package_get(nullptr, 0, nullptr), 0);
}

TEST_F(ModProvider, Versions)
{
    EXPECT_EQ(provider_version_count(nullptr, "big"), 2);
    EXPECT_EQ(provider_version_count(nullptr, "nothing"), 0);
    EXPECT_EQ(provider_version_count(nullptr, nullptr), 0);
    TavrixLauncherCModVersion first{};
    TavrixLauncherCModVersion second{};
    ASSERT_EQ(provider_version_get(nullptr, "big", 0, &first), 1);
    ASSERT_EQ(provider_version_get(nullptr, "big", 1, &second), 1);
    // The third character decides, 1 before 2, so 1.10.0 is listed ahead of 1.2.0 although it is
    // the higher version.
    EXPECT_STREQ(first.version, "1.10.0") << "text order";
    EXPECT_EQ(first.selected, 0u);
    EXPECT_EQ(first.disabled, 1u);
    EXPECT_STREQ(second.version, "1.2.0");
    EXPECT_EQ(second.selected, 1u);
    EXPECT_EQ(second.disabled, 0u) << "selected with a feature on";
    auto refused = filled<TavrixLauncherCModVersion>();
    EXPECT_EQ(provider_version_get(nullptr, "big", 2, &refused), 0);
    EXPECT_TRUE(untouched(refused));
}

TEST_F(ModProvider, FeaturesChoicesResourcesAndDiagnostics)
{
    EXPECT_EQ(provider_feature_count(nullptr), 3) << "big's two features and legacy's implicit one; missing has none";
    // The fields are message, resource, the reporting package and feature, then the other package
    // and feature. The getters read them from the preview, not from the committed plan.
    state().preview.diagnostics = {{"first", "r", "big", "g", "other", "x"}, {"second", "r", "other", "x", "big", "g"},
                                   {"third", "r", "big", "f", "big", "g"}};
    auto record = filled<TavrixLauncherCModFeature>();
    // Indexes run through the packages in turn: big's f and g are 0 and 1, and legacy's implicit
    // feature is 2.
    ASSERT_EQ(provider_feature_get(nullptr, 1, &record), 1);
    EXPECT_STREQ(record.id, "g");
    EXPECT_STREQ(record.package_id, "big");
    EXPECT_STREQ(record.version, "1.2.0");
    EXPECT_STREQ(record.author, "Gee");
    EXPECT_STREQ(record.group, "Look");
    // g declares no links or source of its own and shows those of its package.
    EXPECT_EQ(record.author_link_count, 8);
    EXPECT_STREQ(record.source_url, "https://src");
    // Three diagnostics involve big/g; the record carries one message and takes the first.
    EXPECT_STREQ(record.diagnostic, "first");
    EXPECT_EQ(record.has_diagnostic, 1u);
    EXPECT_EQ(record.enabled, 0u);
    EXPECT_EQ(record.hidden, 1u);
    EXPECT_EQ(record.option_count, 1u);
    EXPECT_EQ(record.camera_controls | record.reserved1, 0u) << "no feature of this program drives a camera";

    ASSERT_EQ(provider_feature_get(nullptr, 0, &record), 1);
    EXPECT_STREQ(record.author, "Pat") << "the package's author when the feature names none";
    EXPECT_EQ(record.enabled, 1u);
    EXPECT_STREQ(record.diagnostic, "third");
    ASSERT_EQ(provider_feature_get(nullptr, 2, &record), 1);
    EXPECT_STREQ(record.id, "legacy");
    EXPECT_EQ(record.has_diagnostic, 0u);
    auto refused = filled<TavrixLauncherCModFeature>();
    EXPECT_EQ(provider_feature_get(nullptr, 3, &refused), 0);
    EXPECT_TRUE(untouched(refused));

    // big/g is the reporting side in the first entry and the other side in the next two, and both
    // sides count.
    EXPECT_EQ(provider_diagnostic_count(nullptr, "big", "g"), 3) << "a diagnostic naming the feature twice counts once";
    EXPECT_EQ(provider_diagnostic_count(nullptr, "other", "x"), 2);
    EXPECT_EQ(provider_diagnostic_count(nullptr, "big", "f"), 1);
    EXPECT_EQ(provider_diagnostic_count(nullptr, "big", nullptr), 0);

    TavrixLauncherCModChoice choice{};
    ASSERT_EQ(provider_feature_choice_get(nullptr, "big", "g", "tint", 1, &choice), 1);
    EXPECT_STREQ(choice.value, "blue");
    EXPECT_STREQ(choice.label, "Blue");
    // This lookup goes by package alone. g's tint is declared ahead of f's, so its choices are
    // found, and index 2 is past its two.
    ASSERT_EQ(provider_choice_get(nullptr, "big", "tint", 0, &choice), 1);
    EXPECT_STREQ(choice.value, "red") << "the first option of that id, whatever its feature";
    EXPECT_EQ(provider_choice_get(nullptr, "big", "tint", 2, &choice), 0);
    EXPECT_EQ(provider_feature_choice_get(nullptr, "big", "f", "tint", 1, &choice), 0);
    EXPECT_EQ(provider_feature_choice_get(nullptr, "missing", "legacy", "tint", 0, &choice), 0);

    EXPECT_EQ(provider_feature_resource_count(nullptr, "big", "g"), 2);
    EXPECT_EQ(provider_feature_resource_count(nullptr, "big", "f"), 0);
    EXPECT_EQ(provider_feature_resource_count(nullptr, "missing", "legacy"), 0);

    state().last_error = "cannot do that";
    EXPECT_STREQ(provider_error(nullptr), "cannot do that");
}

// An option's value follows the manager's current selection, while a resource path comes from the
// committed plan. When a value cannot be given or does not fit, the checked buffers come back as
// an empty string, not a shortened one.
TEST_F(ModProvider, PluginReadsOfTheCommittedPlan)
{
    char buffer[8];
    // A filler other than zero shows that the call itself emptied the buffer.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(psx_mod_option_value("big", "g", "tint", buffer, sizeof buffer), 0) << "no plan committed";
    EXPECT_EQ(buffer[0], 0);

    state().active = true;
    state().committed.ok = true;
    EXPECT_EQ(psx_mod_option_value("big", "g", "tint", buffer, 3), 0) << "\"red\" needs four bytes";
    EXPECT_EQ(buffer[0], 0);
    ASSERT_EQ(psx_mod_option_value("big", "g", "tint", buffer, 4), 1);
    EXPECT_STREQ(buffer, "red");
    std::string error;
    // No new plan is committed after this change, yet the next read returns blue.
    ASSERT_TRUE(state().manager.set_feature_option("big", "g", "tint", "blue", &error)) << error;
    ASSERT_EQ(psx_mod_option_value("big", "g", "tint", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "blue");
    EXPECT_EQ(psx_mod_option_value("big", "g", "none", buffer, sizeof buffer), 0) << "an empty value";
    EXPECT_EQ(psx_mod_option_value(nullptr, "g", "tint", buffer, sizeof buffer), 0);
    EXPECT_EQ(psx_mod_option_value("big", "g", "tint", buffer, 0), 0);

    state().committed.resources = {{"big", "g", "a", "/a.png"}};
    state().committed.plugins = {{"psx.bezel", "big", "g"}};
    EXPECT_EQ(psx_mod_current_resource_path("a", buffer, sizeof buffer), 0) << "outside a plugin callback";
    // Points into committed.plugins, so that vector must not change while the pointer is in use.
    // The call below passes only a resource id; the plugin says which package and feature it
    // belongs to.
    state().current_plugin = &state().committed.plugins[0];
    ASSERT_EQ(psx_mod_current_resource_path("a", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "/a.png");
    // b is declared in the manifest but has no entry among the committed resources.
    EXPECT_EQ(psx_mod_current_resource_path("b", buffer, sizeof buffer), 0);
    EXPECT_EQ(psx_mod_current_resource_path("", buffer, sizeof buffer), 0);
    EXPECT_EQ(psx_mod_current_resource_path("a", buffer, 6), 0) << "no room for the NUL";
}

TEST(ModRuntime, StateDefaults)
{
    // Other tests use the same object, so it is reset before its defaults are checked.
    state() = RuntimeMods();
    const RuntimeMods& s = state();
    EXPECT_EQ(&s, &state());
    EXPECT_TRUE(s.manager.root.empty() && s.manager.packages.empty() && s.manager.selections.empty());
    EXPECT_FALSE(s.committed.ok || s.preview.ok);
    EXPECT_TRUE(s.raw_write_index.empty() && s.user_write_index.empty() && s.raw_overlay_index.empty() &&
                s.user_overlay_index.empty());
    EXPECT_TRUE(s.game_id.empty() && s.last_error.empty() && s.exe_sha256.empty() && s.disc_sha256.empty());
    EXPECT_TRUE(s.disc_path.empty() && s.derived_disc_path.empty());
    EXPECT_EQ(s.entry_address, 0u);
    EXPECT_FALSE(s.active || s.entry_handled || s.disc_patches_enabled || s.disc_rejected);
    EXPECT_EQ(s.current_plugin, nullptr);
    EXPECT_EQ(provider_package_count(nullptr), 0);
    EXPECT_EQ(provider_feature_count(nullptr), 0);
}

TEST(ModRuntime, ApplyMainWrite)
{
    CPUState ctx{};
    core_rig::power_on(&ctx, nullptr);
    const u32 zero[kPageBitmapWords] = {};
    // Clears the dirty map, so the bits read later come from the write under test.
    dirty_ram_set_bitmap_words(zero, kPageBitmapWords);

    ModResolution::Write dense{ModPatchTarget::main_exe, 0x80010000, {0, 0, 0, 0}, {1, 2, 3, 4}, {}, "p", "f"};
    apply_main_write(dense);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(psx_read_byte(0x80010000 + i), i + 1) << "byte " << i;
    // 0x80010000 is physical 0x10000; with 4 KB pages that is page 0x10, bit 16 of the first
    // 32-bit word.
    EXPECT_EQ(dirty_ram_get_bitmap_word(0), 1u << 0x10) << "physical page 0x10 marked";

    // Sparse: only the fields are stored, even when the dense bytes are there too.
    dirty_ram_set_bitmap_words(zero, kPageBitmapWords);
    // This uncached address maps to physical 0x23FFE, two bytes before a page ends. The field at
    // offset 6 lands at 0x24004, on the next page, so both pages have to be marked. The reads
    // below use the cached address of the same RAM.
    ModResolution::Write sparse{ModPatchTarget::main_exe, 0xA0023FFE, {0, 0, 0, 0, 0, 0, 0, 0}, {9, 9, 9, 9, 9, 9, 9, 9},
                                {{0, {0xAA}}, {6, {0xBB, 0xCC}}}, "p", "f"};
    apply_main_write(sparse);
    EXPECT_EQ(psx_read_byte(0x80023FFE), 0xAAu);
    // Offset 1 lies between the fields; a 9 here would mean that the dense bytes had been stored.
    EXPECT_EQ(psx_read_byte(0x80023FFF), 0u);
    EXPECT_EQ(psx_read_byte(0x80024004), 0xBBu);
    EXPECT_EQ(psx_read_byte(0x80024005), 0xCCu);
    // Pages 0x23 and 0x24 are 35 and 36, so they are bits 3 and 4 of the second word.
    EXPECT_EQ(dirty_ram_get_bitmap_word(1), (1u << (0x23 - 32)) | (1u << (0x24 - 32)));
}

// On Windows a backslash is special only in front of a quote, so a path without blanks passes
// unchanged. Inside added quotes, backslashes at the end are doubled to keep the closing quote a
// delimiter. Two backslashes before an inner quote become five: each is doubled, and one more
// escapes the quote. Tab and vertical tab call for quoting like a space; a carriage return does
// not.
TEST(ModRuntime, QuoteWindowsArgument)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"C:\\path\\file.bin", "C:\\path\\file.bin"},
        {"with space", "\"with space\""},
        {"dir with space\\", "\"dir with space\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
        {"vt\vx", "\"vt\vx\""},
        {"cr\rx", "cr\rx"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote_windows_argument(c.in), c.out) << c.in;
}
